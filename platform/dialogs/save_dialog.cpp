#include "dialogs/save_dialog.h"

#include <QApplication>
#include <optional>

#include "ui/application.h"
#include "os/machine.h"
#include "dialogs/save_form.h"
#include "dialogs/save_name.h"
#include "os/uiscript.h"

namespace pel::dialogs {
namespace {

// The folder names are taken from: the initial directory when it is a path,
// else the current directory.
dospath::FullPath folderOf(const std::string& dir) {
  if (!dir.empty()) {
    if (Result<dospath::FullPath> full = machine::resolve(dir)) return *full;
  }
  return machine::current().dirOf(machine::current().drive);
}

}  // namespace

std::string SaveDialog::scriptedAnswer() {
  const dospath::FullPath here = folderOf(m_initDir);
  while (std::optional<std::string> line = uiscript::takeAnswer()) {
    if (line->empty()) return {};
    // A name the flags refuse, or no name at all, is passed over as a person
    // would type again; a file that is there is replaced as if Yes was
    // answered; a folder named whole is taken as it is.
    const SaveName checked = checkSaveName(*line, here, m_flags & ~save::OverwritePrompt);
    if (checked.kind == SaveName::Kind::Chosen || checked.kind == SaveName::Kind::Folder) return checked.path;
  }
  return {};
}

std::string SaveDialog::shownAnswer() {
  // FIXME: without a display connection there is no dialog to show; the
  // answer is Cancel until a helper process can show it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  SaveForm dialog(*this);
  const std::string answer = dialog.run();
  if (!answer.empty()) m_filterIndex = dialog.filterIndex();
  return answer;
}

std::string SaveDialog::showSave() {
  const std::string title = m_title.empty() ? std::string("Save As") : m_title;
  const std::string answer = uiscript::scripted() ? scriptedAnswer() : shownAnswer();
  m_fileName = answer;
  if (!answer.empty() && (m_flags & save::NoChangeDir) == 0) {
    // The classic dialog leaves its folder current; a failure here leaves the
    // directories as they were, which is all a program could see of it.
    if (Result<dospath::FullPath> full = machine::resolve(answer); full && !full->parts.empty()) {
      dospath::FullPath folder = *full;
      folder.parts.pop_back();
      if (machine::chDir(folder.text())) (void)machine::chDrive(folder.text());
    }
  }
  uiscript::log({{"kind", std::string("savedialog")},
                 {"program", ui::Application::exists() ? ui::Application::instance().program() : std::string()},
                 {"title", title},
                 {"initdir", m_initDir},
                 {"filter", m_filter},
                 {"flags", static_cast<std::int64_t>(m_flags)},
                 {"answer", answer}});
  return answer;
}

}  // namespace pel::dialogs

#include "store_form.h"

#include <cstdio>

#include "ui/application.h"
#include "os/codepage.h"
#include "os/files.h"
#include "link.h"
#include "os/machine.h"
#include "os/shell.h"
#include "dialogs/msgbox.h"

namespace pelstore {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;

StoreForm::StoreForm() {
  m_form.setCaption("Store Under (1.0 Beta 4)");
  m_form.setBorderStyle(ui::BorderStyle::FixedSingle);
  m_form.setMaxButton(false);
  m_form.setIcon(":/floppy.png");
  m_text2.setMultiLine(true);
  m_form.onLoad = [this] { load(); };
}

void StoreForm::load() {
  // 2054: ask before replacing a file, no read-only box, the folder must exist.
  m_commonDialog1.setFlags(dialogs::save::OverwritePrompt | dialogs::save::HideReadOnly | dialogs::save::PathMustExist);
  m_commonDialog1.setDialogTitle("Store Under");
  m_commonDialog1.setFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  m_commonDialog1.setFilterIndex(1);
  // Where the program began, unless the program that started it named the
  // folder of the document (a document window's keys, a save on close).
  const std::string given = pel::shell::dialogFolder();
  m_commonDialog1.setInitDir(given.empty() ? pel::machine::curDir() : given);
  m_text1.setText(m_commonDialog1.showSave());
  if (m_text1.text().empty()) {
    ui::Application::end();
    return;
  }

  // The link comes before the file: when the editor is not there, the chosen
  // file is neither created nor changed.
  if (pel::Status s = pel::link::fetchText(m_text2); !s) {
    fail(s.error());
    return;
  }
  // A window its load cut at 32,767 bytes is written over the very file it
  // was cut from only when the user says so.
  const std::string document = m_text2.text();
  if (pel::Status s = pel::link::readCut(m_text2); !s) {
    fail(s.error());
    return;
  }
  const std::string cutFrom = m_text2.text();
  m_text2.setText(document);
  if (!cutFrom.empty() && pel::files::sameFile(cutFrom, m_text1.text()) &&
      dialogs::msgBox(cutQuestion(m_text1.text()), dialogs::Buttons::YesNo | dialogs::Icon::Exclamation | dialogs::DefaultButton::Second) !=
          dialogs::Answer::Yes) {
    ui::Application::end();
    return;
  }
  // The text exactly as the editor holds it, nothing appended; the file
  // appears whole or keeps its old content.
  if (pel::Status s = pel::files::replaceContents(m_text1.text(), pel::codepage::toBytes(document)); !s) {
    fail(s.error());
    return;
  }
  // The receipt tells the editor the document is safe on disk, so that it may
  // close a window handed over for a save on close. The file is written
  // whatever becomes of it: an editor without a receipt box (285) takes
  // none; one gone since the fetch leaves the save unfinished (status 1),
  // with nothing more for us to do.
  if (pel::Status s = pel::link::confirmSaved(m_text2, m_text1.text());
      !s && s.number() != pel::err::ForeignApplicationRefused) {
    std::fprintf(stderr, "pelstore: %s was written, but the editor did not take the receipt (error %d).\n",
                 m_text1.text().c_str(), s.number());
    ui::Application::end(1);
    return;
  }
  ui::Application::end(0);
}

void StoreForm::fail(const pel::Error& e) {
  if (pel::link::editorMissing(e.number)) {
    dialogs::msgBox(NotOpenMessage, dialogs::Buttons::Ok);  // titled with the program's title
  } else {
    dialogs::msgBox(CannotSaveMessage, dialogs::Buttons::Ok | dialogs::Icon::Exclamation, CannotSaveTitle);
  }
  ui::Application::end(1);
}

}  // namespace pelstore

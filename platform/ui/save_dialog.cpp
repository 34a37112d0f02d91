#include "save_dialog.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <functional>
#include <optional>

#include "application.h"
#include "machine.h"
#include "msgbox.h"
#include "qt_convert.h"
#include "uiscript.h"

namespace pel::ui {
namespace {

QString fromHost(const std::string& host) { return QFile::decodeName(QByteArray::fromStdString(host)); }
std::string toHost(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0;
}

std::string parentOf(const std::string& host) {
  std::size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// The current directories with `dir` (a DOS path) made current, to resolve
// names the way the dialog's folder would; as they are when `dir` is no path.
dospath::CurrentDirs currentAt(const std::string& dir) {
  dospath::CurrentDirs here = machine::current();
  if (dir.empty()) return here;
  if (Result<dospath::FullPath> full = machine::resolve(dir)) {
    here.drive = full->drive;
    here.dirs[static_cast<std::size_t>(full->drive - 'A')] = full->parts;
  }
  return here;
}

dospath::CurrentDirs currentAt(const dospath::FullPath& dir) {
  dospath::CurrentDirs here = machine::current();
  here.drive = dir.drive;
  here.dirs[static_cast<std::size_t>(dir.drive - 'A')] = dir.parts;
  return here;
}

// The descriptions of a classic filter, "Text Files (*.txt)|*.txt|..." ->
// "Text Files (*.txt)", ...
QStringList descriptionsOf(const std::string& filter) {
  QStringList parts = qt::str(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) out << parts[i].trimmed();
  return out;
}

// A classic filter as Qt's name filters: each description followed by its
// patterns in parentheses (the dialog shows only the description). The
// classic "*.*" is every name, which is "*" to Qt; ";" separates patterns.
QStringList nameFilters(const std::string& filter) {
  QStringList parts = qt::str(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
      if (!p.isEmpty()) patterns << p;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

// Qt's dialog with the classic checks on OK, and names typed as DOS paths
// ("..\letter.txt", "D:\DOCS\a.txt") taken as such.
class ClassicSaveDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  std::function<std::string(const std::string&)> refusal;

  void accept() override {
    QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit) {
      const QString typed = edit->text();
      if (typed.contains(QLatin1Char('\\')) || (typed.size() >= 2 && typed[1] == QLatin1Char(':'))) {
        const dospath::FullPath here = machine::dosPath(toHost(directory().absolutePath()));
        if (std::optional<dospath::FullPath> full = dospath::resolve(qt::str(typed), currentAt(here))) {
          if (Result<std::string> host = machine::hostPath(*full)) edit->setText(fromHost(*host));
        }
      }
    }
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && refusal) {
      const std::string why = refusal(toHost(files.first()));
      if (!why.empty()) {
        msgBox(why, mb::OkOnly | mb::Exclamation, qt::str(windowTitle()));
        return;  // the dialog stays for another name
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

std::string SaveDialog::refusal(const std::string& host) const {
  if (isFolder(host)) return {};  // the dialog opens a folder named whole
  const std::string name = machine::dosPath(host).text();
  if ((m_flags & save::PathMustExist) && !isFolder(parentOf(host))) {
    return name + "\nPath does not exist.\nCheck the path and try again.";
  }
  if ((m_flags & save::FileMustExist) && !exists(host)) {
    return name + "\nFile not found.\nPlease verify the correct file name was given.";
  }
  return {};
}

std::string SaveDialog::scriptedAnswer() {
  const dospath::CurrentDirs here = currentAt(m_initDir);
  while (std::optional<std::string> line = uiscript::takeAnswer()) {
    if (line->empty()) return {};
    std::optional<dospath::FullPath> full = dospath::resolve(*line, here);
    if (!full) continue;
    Result<std::string> host = machine::hostPath(*full);
    if (!host || !refusal(*host).empty()) continue;
    return full->text();
  }
  return {};
}

std::string SaveDialog::shownAnswer() {
  // FIXME: without a display connection there is no dialog to show; the
  // answer is Cancel until a helper process can show it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  ClassicSaveDialog dialog(QApplication::activeWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_flags & save::OverwritePrompt) == 0);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setWindowTitle(qt::str(m_title.empty() ? std::string("Save As") : m_title));
  dialog.refusal = [this](const std::string& host) { return refusal(host); };

  std::string start;
  if (!m_initDir.empty()) {
    Result<std::string> host = machine::hostPathOf(m_initDir);
    if (host && isFolder(*host)) start = *host;
  }
  if (start.empty()) {
    Result<std::string> host = machine::hostPathOf(machine::curDir());
    if (host) start = *host;
  }
  if (!start.empty()) dialog.setDirectory(fromHost(start));

  const QStringList filters = nameFilters(m_filter);
  const QStringList descriptions = descriptionsOf(m_filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const qsizetype index = m_filterIndex >= 1 && m_filterIndex <= filters.size() ? m_filterIndex - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!m_fileName.empty()) {
    QString offered = qt::str(m_fileName);
    if (m_fileName.find_first_of("\\/:") != std::string::npos) {
      if (std::optional<dospath::FullPath> full = dospath::resolve(m_fileName, currentAt(m_initDir))) {
        if (Result<std::string> host = machine::hostPath(*full)) offered = fromHost(*host);
      }
    }
    dialog.selectFile(offered);
  }

  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  // The dialog names the chosen filter by what it shows, its description.
  const QString chosen = dialog.selectedNameFilter().simplified();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (chosen == filters[i].simplified() || chosen == descriptions[i].simplified()) {
      m_filterIndex = static_cast<int>(i) + 1;
      break;
    }
  }
  return machine::dosPath(toHost(files.first())).text();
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
                 {"program", Application::exists() ? Application::instance().program() : std::string()},
                 {"title", title},
                 {"initdir", m_initDir},
                 {"filter", m_filter},
                 {"flags", static_cast<std::int64_t>(m_flags)},
                 {"answer", answer}});
  return answer;
}

}  // namespace pel::ui

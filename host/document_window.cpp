#include "document_window.h"

#include <algorithm>

#include "ui/application.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "dialog_folder.h"
#include "editor.h"
#include "os/file_identity.h"
#include "os/files.h"
#include "os/machine.h"
#include "dialogs/msgbox.h"
#include "os/shell.h"
#include "window_keys.h"

namespace pelhost {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;

DocumentWindow::Running::Running(DocumentWindow& window) : m_window(window) { ++m_window.m_running; }

DocumentWindow::Running::~Running() {
  if (--m_window.m_running == 0 && m_window.onIdle) m_window.onIdle();
}

template <typename F>
auto DocumentWindow::handler(F f) {
  return [this, f] {
    Running running(*this);
    return f();
  };
}

DocumentWindow::DocumentWindow(DocumentHost& host, std::string path)
    : m_host(host), m_id(host.newWindowId()), m_path(std::move(path)) {
  m_form.setCaption("Pelmora");
  m_form.setBorderStyle(ui::BorderStyle::Sizable);
  m_form.setBounds({3240, 1395, 7365, 5820});
  m_form.setBackColor(ui::color::WindowBackground);
  m_form.setForeColor(ui::color::WindowText);
  m_form.setFont({"MS Sans Serif", 8.25, true});
  m_form.setIcon(":/pelhost.png");
  m_text1.setBounds({0, 0, 7335, 5415});
  m_text1.setMultiLine(true);
  m_text1.setVerticalScrollBar(true);
  m_text1.setFont({"Courier New", 9.75, false});
  m_text1.setAccessibleNameFromCaption();
  // "file not found" stands over the window it was shown for.
  m_form.setShownForItsLoadBoxes(true);

  m_form.onLoad = handler([this] { load(); });
  m_form.onResize = handler([this] { resize(); });
  m_form.onCloseRequest = handler([this] { return closeRequest(); });
  m_text1.onChange = handler([this] {
    m_changed = true;
    m_host.windowChanged(m_id);
  });
  m_text1.onClick = handler([this] { m_lastUpdated = pel::clock::timeOfDay(); });
  for (auto& [key, run] : windowKeys(*this)) m_form.addKey(key, handler(run));
  m_text1.onFilesDropped = [this](const std::vector<std::string>& paths) {
    Running running(*this);
    for (const std::string& path : paths) m_host.openDropped(path);
  };
}

void DocumentWindow::show() {
  Running running(*this);
  m_form.show();
}

void DocumentWindow::unload() {
  Running running(*this);
  m_form.unload();
}

void DocumentWindow::minimize() {
  Running running(*this);
  m_form.setWindowState(ui::WindowState::Minimized);
}

void DocumentWindow::stampMostRecent() {
  m_lastUpdated = std::max(pel::clock::timeOfDay(), m_host.newestStampExcept(this) + 1);
}

void DocumentWindow::load() {
  m_lastUpdated = pel::clock::timeOfDay();
  m_host.windowOpened(*this);
  if (m_restored) {
    loadRestored();
  } else {
    if (m_path.empty()) m_path = m_host.pathWithoutCommand(*this);
    if (m_path.empty()) {
      m_form.setCaption(UntitledCaption);
    } else {
      loadFile();
    }
    m_savedText = std::make_shared<const std::string>(text());
  }
  m_host.loadEnded();
}

// A window back from the journal: its caption and text as they were, marked
// changed by the text's change event; the file is not read.
void DocumentWindow::loadRestored() {
  m_form.setCaption(m_restored->caption);
  m_identity = m_restored->identity;
  m_cut = m_restored->cut;
  m_text1.setText(m_restored->text);
  m_changed = true;
  m_restored.reset();
}

void DocumentWindow::noteIdentity() {
  std::optional<pel::files::Identity> identity = pel::files::identityOf(caption());
  m_identity = identity ? pel::files::identityText(*identity) : std::string();
}

void DocumentWindow::noteSaved(std::shared_ptr<const std::string> written) {
  noteIdentity();
  m_savedText = std::move(written);
  m_host.windowChanged(m_id);
}

// Opens the pending path. While the first-time flag is set a failing step is
// passed over (the window is captioned untitled and the next step runs), so a
// missing file named on the command line is created empty; otherwise the
// first failure shows "file not found" and ends the load. A window closed
// while that box was up (by the close timer, say) stops there and is left as
// it was closed.
void DocumentWindow::loadFile() {
  const std::string path = fullPath(m_path);
  pel::files::File file;
  long long fileSize = 0;

  auto failed = [this] {
    if (m_host.passOverLoadFailures()) {
      m_form.setCaption(UntitledCaption);
      return false;  // go on with the next step
    }
    dialogs::msgBox("file not found", dialogs::Buttons::Ok, "Error");
    if (!isOpen()) return true;
    m_form.setCaption(UntitledCaption);
    return true;  // the load ends here
  };

  m_text1.setText("");
  if (auto probe = pel::files::openInput(path); !probe) {
    if (failed()) return;
  }
  if (auto opened = pel::files::openRandom(path); opened) {
    file = std::move(*opened);
  } else if (failed()) {
    return;
  }
  std::size_t read = 0;
  if (auto record = file.readRecord(1, LoadLength); record) {
    std::copy(record->begin(), record->end(), m_loadBuffer.begin());
    read = record->size();
    if (auto size = file.size(); size) fileSize = *size;
  } else if (failed()) {
    return;
  }
  // Every byte read is shown, a NUL byte too (the code page carries it as a
  // character of its own), so that a save writes back the file as it was.
  m_text1.setText(pel::codepage::toText(std::string_view(m_loadBuffer.data(), read)));
  m_form.setCaption(path);
  file.close();
  noteIdentity();
  m_cut = fileSize > static_cast<long long>(LoadLength);
  warnIfCut(fileSize);
}

// A path that does not name both its drive and its root ("notes.txt",
// "..\notes.txt", "\notes.txt", "C:notes.txt") names the file it names from
// the editor's current drive and folders now, as the file is opened: the
// caption, to which a save writes, is that file's full path, whatever folder
// is current when the save runs. A full path is kept as it was written; text
// that is no path stays as it is and fails to open.
std::string DocumentWindow::fullPath(const std::string& path) {
  if (pel::dospath::isFullyQualified(path)) return path;
  pel::Result<pel::dospath::FullPath> full = pel::machine::resolve(path);
  return full ? full->text() : path;
}

void DocumentWindow::warnIfCut(long long fileSize) {
  if (fileSize <= static_cast<long long>(LoadLength)) return;
  dialogs::msgBox("This file is longer than 32767 bytes. Only its first 32767 bytes are shown. Save will not "
             "write this window over the file, as the rest of it would be lost; store under can write the "
             "text to another file.",
             dialogs::Buttons::Ok | dialogs::Icon::Exclamation, MessageTitle);
}

void DocumentWindow::resize() {
  // A window made too small for the box leaves the box as it was.
  ui::Twips w = m_form.width() - 100;
  ui::Twips h = m_form.height() - 400;
  if (w < 0 || h < 0) return;
  m_text1.setBounds({0, 0, w, h});
}

bool DocumentWindow::closeRequest() {
  // The hand-off file for `save` holds one empty line after every close request.
  // It is never written through a link: the current folder may be shared.
  pel::Status handOff = [] {
    auto f = pel::files::openOutputNoLinks("file2.tmp");
    if (!f) return f.status();
    return f->printLine("");
  }();
  // A hand-off file that cannot be written (a link or another user's file in
  // its place, a folder we may not write) is told, and the close goes on as
  // ever: a save goes through the link and needs no file2.tmp. While a box
  // of this request is up, the close timer may close this very window (its
  // save on close came through): the request then has nothing left to do,
  // neither a second count nor a save of a window that is gone.
  if (!handOff) {
    dialogs::msgBox("Pelmora could not write file2.tmp in " + pel::machine::curDir() + " (" +
                   pel::errorMessage(handOff.number()) + ").",
               dialogs::Buttons::Ok | dialogs::Icon::Exclamation, MessageTitle);
    if (!isOpen()) return true;
  }

  if (m_changed) {
    dialogs::Answer a = dialogs::msgBox(
        "The document appears to have been changed. Do you\r\n want to save the current changes?",
        dialogs::Buttons::YesNoCancel | dialogs::Icon::Exclamation, "Document Changed");
    if (!isOpen()) return true;
    if (a == dialogs::Answer::Yes) return answerYes();
    if (a != dialogs::Answer::No) return true;
  }
  if (m_host.windowClosing(m_id)) ui::Application::end();
  return false;
}

// Yes: the window stays open and `save` is started to write it. The window is
// stamped as the most recent one, and its save on close begins: until its
// text has been fetched the content and name commands describe it, even when
// another window is clicked into meanwhile, and only it is closed once the
// program that wrote it has sent its receipt.
bool DocumentWindow::answerYes() {
  stampMostRecent();
  // A Save dialog the save needs (an untitled window) opens in the
  // document's folder, never among the hand-off files.
  auto started = pel::shell::start("save.exe", pel::shell::WindowStyle::NormalFocus,
                                   pel::shell::DialogFolder{dialogFolderFor(caption())});
  if (!started) {
    dialogs::msgBox("Pelmora could not start save.exe (" + pel::errorMessage(started.number()) +
                   "). The document stays open and unsaved.",
               dialogs::Buttons::Ok | dialogs::Icon::Exclamation, MessageTitle);
    return true;
  }
  m_host.saveOnCloseStarted(m_id, caption() == UntitledCaption, *started);
  return true;
}

}  // namespace pelhost

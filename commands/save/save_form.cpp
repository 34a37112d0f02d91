#include "save_form.h"

#include <cstdio>

#include "app/application.h"
#include "app/clipboard.h"
#include "app/msgbox.h"
#include "os/codepage.h"
#include "os/files.h"
#include "line_bytes.h"
#include "link.h"
#include "replace_check.h"
#include "start_pelstore.h"

namespace save {
namespace {

using pel::Status;
namespace app = pel::app;
namespace files = pel::files;
namespace link = pel::link;

const char* const kHandOffFile = "file2.tmp";
const char* const kMarkerFile = "file1.tmp";

}  // namespace

SaveForm::SaveForm() {
  m_timer1.onTick = [this] { tick(); };
}

void SaveForm::load() {
  // Ticks come only while one of the waits below is still waiting.
  m_timer1.setEnabled(true);
  if (Status s = link::fetchText(m_text1); !s) return failure(s.number());
  m_keptText = m_text1.takeText();
  if (Status s = link::fetchName(m_text1); !s) return failure(s.number());
  const std::string caption = m_text1.text();
  if (caption == link::Untitled) {
    pel::Result<int> started = startPelstore("pelstore");
    if (!started) return failure(started.number());
    // The editor learns which program goes on with its save on close. An
    // editor without the item (285) goes on as it was.
    (void)link::handOver(m_text1, *started);
    return app::Application::end(0);
  }
  // A window its load cut at 32,767 bytes is never written over its file:
  // the rest of the file would be lost.
  if (Status s = link::readCut(m_text1); !s) return failure(s.number());
  if (!m_text1.text().empty()) return refuseCut(caption);
  // A file another program wrote since the window noted it is replaced only
  // when the user says so.
  // The document is written from the reply as it came, converted only where
  // the code page changes it (line_bytes.h).
  const LineBytes bytes(std::move(m_keptText));
  pel::Result<bool> changed = changedByAnother(m_text1, caption, bytes.pieces());
  if (!changed) return failure(changed.number());
  if (*changed && !askReplace(caption)) return app::Application::end(1);
  // The file appears whole or not at all: a failure part way keeps what it held.
  if (Status s = files::replaceContents(caption, bytes.pieces()); !s) return failure(s.number());
  // The receipt lets the editor close the window it asked to be saved. When it
  // cannot be sent, the document is still saved and the window only stays
  // open: no box, but the status says that the save was not whole. An editor
  // without a receipt box (285) takes none, and the save is whole.
  if (Status s = link::confirmSaved(m_text1, caption); !s && s.number() != pel::err::ForeignApplicationRefused) {
    std::fprintf(stderr, "save: %s was written, but the editor did not take the receipt (error %d).\n",
                 caption.c_str(), s.number());
    return app::Application::end(1);
  }
  app::Application::end(0);
}

void SaveForm::refuseCut(const std::string& path) {
  m_timer1.setEnabled(false);  // as in failure(): the box stays until answered
  app::msgBox(cutMessage(path));
  app::Application::end(1);
}

bool SaveForm::askReplace(const std::string& path) {
  m_timer1.setEnabled(false);  // as in failure(): the box stays until answered
  using app::Buttons, app::Icon, app::DefaultButton;
  return app::msgBox(changedMessage(path), Buttons::YesNo | Icon::Exclamation | DefaultButton::Second) == app::Answer::Yes;
}

void SaveForm::failure(int number) {
  // The box stays until the user has read and answered it, and the program
  // ends after it: a tick handled while it is up could end the program under
  // the box (a missing file2.tmp does at the first tick) or act on the
  // hand-off file after the user was told nothing was saved. So Timer1 stops
  // here; the ticks during the link waits before have run as ever.
  m_timer1.setEnabled(false);
  app::msgBox(link::fetchFailureMessage(number));
  app::Application::end(1);
}

void SaveForm::tick() {
  // Only the user's own file2.tmp of one name counts: the folder may be one
  // others write, and their file2.tmp, or a link, would aim the write below
  // at a file of their choosing. Such a file, like a missing one, leaves
  // nothing to do, as CR LF does, and the load event goes on: ending here
  // would end a save still waiting for a busy or slow editor with nothing
  // written and nothing said.
  pel::Result<files::File> in = files::openInputOwnNoLinks(kHandOffFile);
  if (!in) return;
  pel::Result<std::string> bytes = in->readAll();
  in->close();
  if (!bytes) return;
  const std::string handOff = pel::codepage::toText(*bytes);
  m_text1.setText(handOff);
  if (handOff.starts_with(link::Untitled)) {
    const bool started = startPelstore("pelstore.exe").ok();
    return closingSteps(started);
  }
  if (handOff == "\r\n") return;
  // The clipboard is read only here, where its text is written: a tick that
  // finds nothing to do does not touch the display. The write follows no
  // link another user planted in a shared folder (files::replaceContents).
  const LineBytes line(pel::dde::HeldText(app::clipboardText()));
  const bool written = files::replaceContents(handOff, line.pieces()).ok();
  if (written) app::clearClipboard();
  closingSteps(written);
}

void SaveForm::closingSteps(bool done) {
  // Never through a link: the current folder may be shared.
  pel::Result<files::File> marker = files::openOutputNoLinks(kMarkerFile);
  if (!marker) {
    const int n = marker.number();
    app::msgBox("Run-time error '" + std::to_string(n) + "':\r\n\r\n" + pel::errorMessage(n));
  }
  app::Application::end(done && marker ? 0 : 1);
}

}  // namespace save

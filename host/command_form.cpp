#include "command_form.h"

#include "dialogs/msgbox.h"
#include "document_window.h"
#include "ui/screen.h"

namespace pelhost {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;

CommandForm::CommandForm(Editor& editor) : m_editor(editor) {
  m_form.setBorderStyle(ui::BorderStyle::None);
  m_form.setControlBox(false);
  m_form.setMinButton(false);
  m_form.setMaxButton(false);
  m_form.setShowInTaskbar(false);
  m_form.setIcon(":/pelhost.png");
  m_commandBox.setVisible(false);
  m_replyBox.setVisible(false);
  m_replyBox.setMultiLine(true);
  m_receiptBox.setVisible(false);
  m_cutNotice.setVisible(false);
  m_roomNotice.setVisible(false);
  m_handOverBox.setVisible(false);
  m_identityNotice.setVisible(false);
  // The notices are the editor's to write: a poke would tell the programs
  // that read them something untrue.
  m_link.setReadOnlyItem("Text4");
  m_link.setReadOnlyItem("Text5");
  m_link.setReadOnlyItem("Text7");
  m_picture.setStretch(true);

  m_form.onLoad = [this] { load(); };
  m_form.onResize = [this] { resize(); };
  // The command form lives as long as the process: closing it would cut the link.
  m_form.onCloseRequest = [] { return true; };
  m_commandBox.onChange = [this] { m_editor.dispatch(m_commandBox.text()); };
  m_replyBox.onChange = [this] { m_closeTimer.restart(); };
  m_receiptBox.onChange = [this] { receipt(); };
  m_handOverBox.onChange = [this] { handOver(); };
  m_splashTimer.onTick = [this] { splashTick(); };
  m_closeTimer.onTick = [this] { closeTick(); };
  m_editor.listen(static_cast<LinkListener*>(this));
}

CommandForm::~CommandForm() { m_editor.listen(static_cast<LinkListener*>(nullptr)); }

void CommandForm::reply(const std::string& text) { m_replyBox.setText(text); }
void CommandForm::replyTextOf(DocumentWindow& window) { m_replyBox.setTextOf(window.textBox()); }
void CommandForm::cutNotice(const std::string& caption) { m_cutNotice.setText(caption); }
void CommandForm::identityNotice(const std::string& identity) { m_identityNotice.setText(identity); }
void CommandForm::roomNotice(int room) { m_roomNotice.setText(std::to_string(room)); }

// A dropped file opens as a poke of its path does. A command box that holds
// that path already (the same file dropped or opened last) is nudged first,
// as `pelmora` does, so that the path changes the box and opens again.
void CommandForm::openDropped(const std::string& path) {
  if (m_commandBox.text() == path) m_commandBox.setText("?");
  m_commandBox.setText(path);
}

void CommandForm::start() {
  m_form.show();
  m_splashTimer.setEnabled(true);
  m_editor.startUp();
  if (pel::Status s = m_link.start(); !s) {
    dialogs::msgBox("Pelmora could not offer its command link (" + s.error().detail +
                   "). The editor works, but the other Pelmora programs cannot reach it.",
               dialogs::Buttons::Ok | dialogs::Icon::Exclamation, MessageTitle);
  } else if (m_link.waitsForName()) {
    dialogs::msgBox(QueuedNotice, dialogs::Buttons::Ok | dialogs::Icon::Information, MessageTitle);
  }
}

// The splash: the picture stretched over a square of half the screen height,
// centred on the screen.
void CommandForm::load() {
  m_picture.setPicture(":/splash.bmp");
  ui::Twips sw = ui::screenWidth();
  ui::Twips sh = ui::screenHeight();
  m_form.setBounds({(sw - sh / 2) / 2, sh / 4, sh / 2, sh / 2});
}

void CommandForm::resize() { m_picture.setBounds({0, 0, m_form.width(), m_form.height()}); }

void CommandForm::splashTick() {
  m_editor.dispatch(m_commandBox.text());
  m_form.hide();
  m_splashTimer.setEnabled(false);
  m_editor.firstWindowOpened();
}

// A receipt counts once: the box is emptied at once, so that the next receipt
// for the same path changes it again. One that confirms no save on close
// under way changes nothing else.
void CommandForm::receipt() {
  if (m_receiptBox.text().empty()) return;
  const bool confirmed = m_editor.receipt(m_receiptBox.text());
  m_receiptBox.setText("");
  if (confirmed) m_closeTimer.restart();
}

// A hand-over counts once, as a receipt does; one that no save on close
// awaits (another program's, a Start-menu save's) changes nothing.
void CommandForm::handOver() {
  if (m_handOverBox.text().empty()) return;
  m_editor.handOver(m_handOverBox.text(), caller());
  m_handOverBox.setText("");
}

std::optional<int> CommandForm::caller() const {
  return m_callerForTesting ? m_callerForTesting() : m_link.callerProcess();
}

void CommandForm::closeTick() {
  m_editor.closeSavedWindows();
  m_closeTimer.setEnabled(false);
}

}  // namespace pelhost

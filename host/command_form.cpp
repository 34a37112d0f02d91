#include "command_form.h"

#include "dialogs/msgbox.h"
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
  m_text2.setVisible(false);
  m_text1.setVisible(false);
  m_text1.setMultiLine(true);
  m_text3.setVisible(false);
  m_text4.setVisible(false);
  m_text5.setVisible(false);
  m_text6.setVisible(false);
  m_text7.setVisible(false);
  // The notices are the editor's to write: a poke would tell the programs
  // that read them something untrue.
  m_link.setReadOnlyItem("Text4");
  m_link.setReadOnlyItem("Text5");
  m_link.setReadOnlyItem("Text7");
  m_image1.setStretch(true);

  m_form.onLoad = [this] { load(); };
  m_form.onResize = [this] { resize(); };
  // The command form lives as long as the process: closing it would cut the link.
  m_form.onCloseRequest = [] { return true; };
  m_text2.onChange = [this] { m_editor.dispatch(m_text2.text()); };
  m_text1.onChange = [this] { m_timer2.restart(); };
  m_text3.onChange = [this] { receipt(); };
  m_text6.onChange = [this] { handOver(); };
  m_timer1.onTick = [this] { splashTick(); };
  m_timer2.onTick = [this] { closeTick(); };
  m_editor.whoCalls = [this] { return caller(); };
  m_editor.setReply = [this](const std::string& reply) { m_text1.setText(reply); };
  m_editor.openDropped = [this](const std::string& path) { openDropped(path); };
  m_editor.setCutNotice = [this](const std::string& path) { m_text4.setText(path); };
  m_editor.setRoomNotice = [this](int room) { m_text5.setText(std::to_string(room)); };
  m_editor.setIdentityNotice = [this](const std::string& identity) { m_text7.setText(identity); };
}

// A dropped file opens as a poke of its path does. A command box that holds
// that path already (the same file dropped or opened last) is nudged first,
// as `pelmora` does, so that the path changes the box and opens again.
void CommandForm::openDropped(const std::string& path) {
  if (m_text2.text() == path) m_text2.setText("?");
  m_text2.setText(path);
}

void CommandForm::start() {
  m_form.show();
  m_timer1.setEnabled(true);
  m_editor.firstTime = true;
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
  m_image1.setPicture(":/splash.bmp");
  ui::Twips sw = ui::screenWidth();
  ui::Twips sh = ui::screenHeight();
  m_form.setBounds({(sw - sh / 2) / 2, sh / 4, sh / 2, sh / 2});
}

void CommandForm::resize() { m_image1.setBounds({0, 0, m_form.width(), m_form.height()}); }

void CommandForm::splashTick() {
  m_editor.dispatch(m_text2.text());
  m_form.hide();
  m_timer1.setEnabled(false);
  if (m_editor.onFirstWindowOpened) m_editor.onFirstWindowOpened();
}

// A receipt counts once: the box is emptied at once, so that the next receipt
// for the same path changes it again. One that confirms no save on close
// under way changes nothing else.
void CommandForm::receipt() {
  if (m_text3.text().empty()) return;
  const bool confirmed = m_editor.receipt(m_text3.text());
  m_text3.setText("");
  if (confirmed) m_timer2.restart();
}

// A hand-over counts once, as a receipt does; one that no save on close
// awaits (another program's, a Start-menu save's) changes nothing.
void CommandForm::handOver() {
  if (m_text6.text().empty()) return;
  m_editor.handOver(m_text6.text(), caller());
  m_text6.setText("");
}

std::optional<int> CommandForm::caller() const {
  return m_callerForTesting ? m_callerForTesting() : m_link.callerProcess();
}

void CommandForm::closeTick() {
  m_editor.closeSavedWindows();
  m_timer2.setEnabled(false);
}

}  // namespace pelhost

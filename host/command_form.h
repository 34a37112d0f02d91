#pragma once
// The command form, Form2: the splash window at start-up, then the hidden
// source of the command link. Its command box (item "text2") runs the
// dispatcher on every change; its reply box (item "text1") arms the close
// timer; its receipt box (item "text3") takes the confirmation of a program
// that has written a fetched document, and arms the close timer too; its cut
// box (item "text4") tells whether the window a command described holds only
// the first 32,767 bytes of its file; its room box (item "text5") how many
// more document windows can open. The cut and room boxes are read by request
// only: a poke of either is refused. Its hand-over box (item "text6") takes
// the process id of the pelstore a save program started for an untitled
// window's save on close. Its identity box (item "text7", read only too) the
// identity of the described window's file as the window noted it.

#include <functional>
#include <optional>

#include "editor.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/link_source.h"
#include "ui/textbox.h"
#include "ui/timer.h"

namespace pelhost {

// What an editor started while another one runs tells its user: the other
// editor keeps the link's name until it ends.
inline constexpr const char* QueuedNotice =
    "Another Pelmora editor is already running. The Pelmora commands of the Start menu "
    "(save, store under, open, blank page) reach that editor until it ends. The documents "
    "of this editor are saved to their own files when you close their windows.";

class CommandForm : private LinkListener {
 public:
  explicit CommandForm(Editor& editor);
  ~CommandForm() override;
  CommandForm(const CommandForm&) = delete;
  CommandForm& operator=(const CommandForm&) = delete;

  // Start-up: shows the splash and starts serving the link.
  void start();

  // For tests.
  pel::ui::Form& form() { return m_form; }
  pel::ui::TextBox& commandBox() { return m_commandBox; }
  pel::ui::TextBox& replyBox() { return m_replyBox; }
  pel::ui::TextBox& receiptBox() { return m_receiptBox; }
  pel::ui::TextBox& cutBox() { return m_cutNotice; }
  pel::ui::TextBox& handOverBox() { return m_handOverBox; }
  // Who pokes the boxes, in place of the link's caller.
  void setCallerForTesting(std::function<std::optional<int>()> caller) { m_callerForTesting = std::move(caller); }
  pel::ui::Timer& splashTimer() { return m_splashTimer; }
  pel::ui::Timer& closeTimer() { return m_closeTimer; }
  pel::ui::Image& picture() { return m_picture; }

 private:
  void load();
  void resize();
  void splashTick();
  void closeTick();
  void receipt();
  void handOver();
  // What the editor tells the link (editor_listeners.h).
  std::optional<int> caller() const override;
  void reply(const std::string& text) override;
  void replyTextOf(DocumentWindow& window) override;
  void cutNotice(const std::string& caption) override;
  void identityNotice(const std::string& identity) override;
  void roomNotice(int room) override;
  void openDropped(const std::string& path) override;

  Editor& m_editor;
  pel::ui::Form m_form{"Form2"};
  pel::ui::TextBox m_commandBox{m_form, "Text2", "?IsFirstTime"};
  pel::ui::TextBox m_replyBox{m_form, "Text1"};
  pel::ui::TextBox m_receiptBox{m_form, "Text3"};
  pel::ui::TextBox m_cutNotice{m_form, "Text4"};
  pel::ui::TextBox m_roomNotice{m_form, "Text5", "10"};
  pel::ui::TextBox m_handOverBox{m_form, "Text6"};
  pel::ui::TextBox m_identityNotice{m_form, "Text7"};
  pel::ui::Image m_picture{m_form, "Image1"};
  pel::ui::Timer m_splashTimer{4000, false};
  pel::ui::Timer m_closeTimer{1000, false};
  pel::ui::LinkSource m_link{"Pelhost", "Form2", m_form};
  std::function<std::optional<int>()> m_callerForTesting;
};

}  // namespace pelhost

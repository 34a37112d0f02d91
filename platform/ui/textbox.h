#pragma once
// A text box: its text, its change event (also for text set by the program and
// by the link, never for text set to what it already holds), its click event,
// and, on the client side of the command link, the link settings and actions.
//
// The box holds its text as the program gave it; a multi-line box shows CR LF,
// a lone LF and a lone CR as line breaks and hands each back as it was, while a
// line break the user types is CR LF. Only characters the system code page can
// hold can be typed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "dde/link_carrier.h"
#include "rules/result.h"

class QString;

namespace pel::ui {

using pel::LinkMode;

class TextBox : public Control, public LinkCarrier {
 public:
  TextBox(Form& form, std::string name, std::string text = {});
  ~TextBox() override;

  std::string text() const override;
  void setText(std::string_view text) override;
  // Sets the text another box holds, as that box holds it: the text is
  // shared, not converted or copied (a paste of many MB costs nothing
  // here). The change event fires as for setText.
  void setTextOf(const TextBox& other);

  void setMultiLine(bool on) { m_multiLine = on; }
  void setVerticalScrollBar(bool on) { m_vScroll = on; }
  void setLocked(bool on);
  bool drawsWithFormColours() const override { return false; }

  std::function<void()> onChange;
  std::function<void()> onClick;
  // Files dropped onto a multi-line box, their DOS paths ("Z:\\tmp\\a.txt"),
  // run from the event loop after the drop; set before the form is shown.
  std::function<void(const std::vector<std::string>&)> onFilesDropped;

  enum class Direction { Forward, Backward };
  // Selects the next occurrence of `what` after the selection (Forward) or the
  // one before it (Backward) in a shown multi-line box, going round past the
  // end or the start; letter case ignored. False when the text holds none
  // (the selection stays). Neither the text nor its change event is touched.
  bool findText(std::string_view what, Direction direction);
  // The text selected, as the box holds it.
  std::string selText() const;

  // The client side of the command link, carried by this box.
  void setLinkTopic(std::string topic) override { m_linkTopic = std::move(topic); }
  void setLinkItem(std::string item) override { m_linkItem = std::move(item); }
  const std::string& linkTopic() const { return m_linkTopic; }
  const std::string& linkItem() const { return m_linkItem; }
  // Link time-out in tenths of a second, as the classic property counts it.
  void setLinkTimeout(int tenths) { m_linkTimeoutTenths = tenths; }
  // Mode 2 opens the conversation (282 when no application answers); 0 closes it.
  Status setLinkMode(LinkMode mode) override;
  LinkMode linkMode() const { return m_linkMode; }
  // Sends this box's text to the item.
  Status linkPoke() override;
  // Replaces this box's text with the item's (its change event fires).
  Status linkRequest() override;

  // For the layer: the text without conversion.
  QString qtext() const;
  void setQText(const QString& text);

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;
  void syncModel() override;

 private:
  void changed();

  struct State;
  std::unique_ptr<State> m;
  bool m_multiLine = false;
  bool m_vScroll = false;
  bool m_locked = false;
  std::string m_linkTopic;
  std::string m_linkItem;
  LinkMode m_linkMode = LinkMode::None;
  int m_linkTimeoutTenths = 0;  // 0: the link's own default
};

}  // namespace pel::ui

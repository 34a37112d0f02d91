// A person's focus and clicks on the editor's windows, through xdotool.
//
// Every document window opens at the same place, and two clicks at one point
// of the screen within the double-click time are one double click to the
// editor, also when they land in two windows: the second would select the
// word under it, and the next key would replace that word. So a click never
// lands where the one before it did, however soon it comes.
#pragma once

#include <string>

#include "xdo.h"

namespace pel::test {

class WindowClicks {
 public:
  explicit WindowClicks(const Xdo& xdo) : m_xdo(xdo) {}

  // The window raised and given the keyboard.
  void focus(const std::string& window) const {
    m_xdo.run({"windowraise", QString::fromStdString(window)});
    m_xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  }
  // A click into the window's text, below the text, so that the caret goes to
  // its end.
  void clickInto(const std::string& window) {
    focus(window);
    const QString at = m_clicks++ % 2 == 0 ? "60" : "100";
    m_xdo.run({"mousemove", "--window", QString::fromStdString(window), at, at, "click", "1"});
  }

 private:
  const Xdo& m_xdo;
  int m_clicks = 0;
};

}  // namespace pel::test

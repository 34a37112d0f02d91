#pragma once
// How far a save on close has come, the classic step counter. A Yes to
// "Document Changed" sets it: 5 for a window with a file, -1 for an untitled
// one. Every dispatched command moves it one step, -1 -> 1 -> 2 -> 3 -> 4 -> 5,
// so that the three commands of `save` and the two of `pelstore` carry an
// untitled window from -1 to 5: the pelstore handed the save over fetches at 5,
// and only that fetch awaits the receipt that lets the close timer close the
// window (save_on_close.h). Nothing moves it away from 5 but a later Yes.

#include <optional>

namespace pelhost {

class SaveProgress {
 public:
  static constexpr int Titled = 5;
  static constexpr int Untitled = -1;

  std::optional<int> value() const { return m_value; }
  void set(int v) { m_value = v; }
  bool complete() const { return m_value == 5; }

  // One dispatched command: at most one step.
  void advance() {
    if (!m_value) return;
    switch (*m_value) {
      case 4: m_value = 5; break;
      case 3: m_value = 4; break;
      case 2: m_value = 3; break;
      case 1: m_value = 2; break;
      case -1: m_value = 1; break;
      default: break;
    }
  }

 private:
  std::optional<int> m_value;
};

}  // namespace pelhost

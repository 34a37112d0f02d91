#pragma once
// The save on close under way, and the windows it has saved: which window a
// Yes to "Document Changed" asked to be saved, how far the fetches of its text
// have come, and which windows the close timer may close because a program
// has confirmed writing them. Windows are named by their number
// (DocumentWindow::id), never by address: a window that has gone is never
// taken for a newer one.
//
//   Yes on W                       W's save begins: content and name commands
//                                  describe W until its text has been fetched
//   the save program ends before its own fetches
//                                  the save is over; nothing will close
//   W with a file: its content, then its name right after
//                                  the receipt of exactly that path is awaited
//   W untitled: its content and name ("--UNTITLED--"), then a content fetch
//   of W that completes the save progress (pelstore's)
//                                  a receipt of any path (the file chosen) is
//                                  awaited
//   any command while awaited      the program that fetched did not confirm:
//                                  nothing will close
//   the receipt                    the next close timer tick closes W, if W
//                                  still holds the text that was written
//
// A later Yes starts the save of its own window; a save already awaiting its
// receipt, or already confirmed, goes on.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelhost {

class SaveOnClose {
 public:
  // A window and the text of it that a program fetched to write.
  struct Fetched {
    int window = 0;
    std::string text;
  };

  // A Yes for this window, once `save` has been started as process `program`.
  void start(int window, bool untitled, int program) { m_fetching = Fetching{window, untitled, false, program}; }

  // The program started for the save under way, while its own fetches (the
  // content and the name) are still to come.
  std::optional<int> program() const {
    if (!m_fetching || m_fetching->named) return std::nullopt;
    return m_fetching->program;
  }

  // That program has ended before its fetches (killed, crashed): the save is
  // over. Commands describe the most recent window again, and the window
  // stays open with its changes.
  void programEnded() {
    if (m_fetching && !m_fetching->named) m_fetching.reset();
  }

  // The window whose text is still to be fetched for its save, if any: the
  // content and name commands describe it whichever window was clicked since.
  std::optional<int> window() const {
    if (!m_fetching) return std::nullopt;
    return m_fetching->window;
  }

  // Every dispatched command, before it runs.
  void commandArrived() { m_awaited.reset(); }

  // A content command answered with this window's text; `progressComplete`:
  // the save progress stands at its final step after it.
  void contentFetched(const Fetched& f, bool progressComplete) {
    if (!m_fetching || m_fetching->window != f.window || !m_fetching->untitled) return;
    if (m_fetching->named && progressComplete) await(f, std::nullopt);
  }

  // A name command answered right after a content command, for the same
  // window: `f` is what that content command fetched.
  void nameFetched(const Fetched& f, const std::string& caption) {
    if (!m_fetching || m_fetching->window != f.window) return;
    if (m_fetching->untitled) {
      m_fetching->named = true;
      return;
    }
    await(f, caption);
  }

  // A receipt: the path a program wrote. True when it confirms the save that
  // awaited it.
  bool receipt(const std::string& path) {
    if (!m_awaited || (m_awaited->path && *m_awaited->path != path)) return false;
    m_saved.push_back(std::move(m_awaited->fetched));
    m_awaited.reset();
    return true;
  }

  // The windows confirmed since the last tick, with the text that was written.
  std::vector<Fetched> takeSaved() { return std::exchange(m_saved, {}); }

 private:
  struct Fetching {
    int window;
    bool untitled;
    bool named;  // untitled: its name has been fetched, pelstore comes next
    int program;  // the process id of the save program started
  };
  struct Awaited {
    Fetched fetched;
    std::optional<std::string> path;  // the path the receipt must name, if any
  };

  void await(const Fetched& f, std::optional<std::string> path) {
    m_awaited = Awaited{f, std::move(path)};
    m_fetching.reset();
  }

  std::optional<Fetching> m_fetching;
  std::optional<Awaited> m_awaited;
  std::vector<Fetched> m_saved;
};

}  // namespace pelhost

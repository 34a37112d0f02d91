#pragma once
// The save on close under way, and the windows it has saved: which window a
// Yes to "Document Changed" asked to be saved, how far the fetches of its text
// have come, and which windows the close timer may close because a program
// has confirmed writing them. Windows are named by their number
// (DocumentWindow::id), never by address: a window that has gone is never
// taken for a newer one. Programs are named by their process id, as the
// link tells who calls.
//
//   Yes on W                       W's save begins: content and name commands
//                                  describe W until its text has been fetched
//   the save program ends before its own fetches
//                                  the save is over; nothing will close
//   W with a file: its content, then its name right after
//                                  the receipt of exactly that path is awaited
//   W untitled: its content and name ("--UNTITLED--")
//                                  the save program starts pelstore and hands
//                                  the save over to it (its process id); from
//                                  then on only pelstore's own content fetch
//                                  describes W, every other program's the
//                                  most recent window
//   save ends without handing over, or pelstore ends (its dialog cancelled,
//   killed) before its fetch       the save is over; W stays open with its
//                                  changes; nothing will close
//   pelstore's content fetch of W, completing the save progress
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

#include "os/process_watch.h"

namespace pelhost {

class SaveOnClose {
 public:
  // A window and the text of it that a program fetched to write.
  struct Fetched {
    int window = 0;
    std::string text;
  };

  // A Yes for this window, once `save` has been started as process `program`.
  void start(int window, bool untitled, int program) {
    m_fetching = Fetching{window, untitled, false, program, std::nullopt};
  }

  // The save program started for the save under way, while it holds the
  // save: until its fetches are done, and for an untitled window until it
  // has handed the save over to pelstore.
  std::optional<int> program() const {
    if (!m_fetching || m_fetching->store) return std::nullopt;
    return m_fetching->program;
  }

  // That program has ended while it held the save (killed, crashed before its
  // fetches; or it never handed an untitled window over): the save is over.
  // Commands describe the most recent window again, and the window stays
  // open with its changes.
  void programEnded() {
    if (m_fetching && !m_fetching->store) m_fetching.reset();
  }

  // The save program (`caller`) hands an untitled window's save over to the
  // pelstore it started, process `store`. Taken only from the program that
  // holds the save, after its name fetch, and only for a child of it.
  bool handOver(int store, std::optional<int> caller) {
    if (!m_fetching || !m_fetching->untitled || !m_fetching->named || m_fetching->store) return false;
    if (!caller || *caller != m_fetching->program) return false;
    pel::Result<pel::ProcessWatch> watch = pel::ProcessWatch::childOf(store, m_fetching->program);
    if (!watch) return false;
    m_fetching->store.emplace(std::move(*watch));
    return true;
  }

  // Whether pelstore has the save: only then does it matter who calls.
  bool handedOver() const { return m_fetching && m_fetching->store; }

  // pelstore has ended before its fetch (its dialog cancelled, killed): the
  // save is over, as above. Asked at every command.
  void forgetEndedStore() {
    if (m_fetching && m_fetching->store && m_fetching->store->hasEnded()) m_fetching.reset();
  }

  // The window a content or name command from `caller` describes for the save
  // under way, if any: while the save program fetches, every command's, so
  // that a click elsewhere changes nothing; once pelstore has the save, only
  // pelstore's own. Any other command describes the most recent window.
  std::optional<int> window(std::optional<int> caller = std::nullopt) const {
    if (!m_fetching) return std::nullopt;
    if (!m_fetching->named) return m_fetching->window;
    if (fromStore(caller)) return m_fetching->window;
    return std::nullopt;
  }

  // Every dispatched command, before it runs.
  void commandArrived() { m_awaited.reset(); }

  // A content command from `caller` answered with this window's text;
  // `progressComplete`: the save progress stands at its final step after it.
  void contentFetched(const Fetched& f, bool progressComplete, std::optional<int> caller = std::nullopt) {
    if (!m_fetching || m_fetching->window != f.window || !m_fetching->untitled) return;
    if (fromStore(caller) && progressComplete) await(f, std::nullopt);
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
    std::optional<pel::ProcessWatch> store;  // the pelstore it handed over to
  };
  struct Awaited {
    Fetched fetched;
    std::optional<std::string> path;  // the path the receipt must name, if any
  };

  bool fromStore(std::optional<int> caller) const {
    return m_fetching && m_fetching->store && caller && *caller == m_fetching->store->pid();
  }

  void await(const Fetched& f, std::optional<std::string> path) {
    m_awaited = Awaited{f, std::move(path)};
    m_fetching.reset();
  }

  std::optional<Fetching> m_fetching;
  std::optional<Awaited> m_awaited;
  std::vector<Fetched> m_saved;
};

}  // namespace pelhost

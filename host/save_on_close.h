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
// receipt, or already confirmed, goes on, and so does one handed over to a
// pelstore: each pelstore's fetch describes the window handed to it, with
// its own count of the steps, whatever saves began after it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/process_watch.h"
#include "save_progress.h"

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
    m_fetching = Fetching{window, untitled, false, program};
  }

  // The save program started for the save under way, while it holds the
  // save: until its fetches are done, and for an untitled window until it
  // has handed the save over to pelstore.
  std::optional<int> program() const {
    if (!m_fetching) return std::nullopt;
    return m_fetching->program;
  }

  // That program has ended while it held the save (killed, crashed before its
  // fetches; or it never handed an untitled window over): the save is over.
  // Commands describe the most recent window again, and the window stays
  // open with its changes.
  void programEnded() { m_fetching.reset(); }

  // The save program (`caller`) hands an untitled window's save over to the
  // pelstore it started, process `store`. Taken only from the program that
  // holds the save, after its name fetch, and only for a child of it.
  // `progress`: the save progress as the hand-over finds it; from then on
  // the save counts its own steps.
  bool handOver(int store, std::optional<int> caller, std::optional<int> progress) {
    if (!m_fetching || !m_fetching->untitled || !m_fetching->named) return false;
    if (!caller || *caller != m_fetching->program) return false;
    pel::Result<pel::ProcessWatch> watch = pel::ProcessWatch::childOf(store, m_fetching->program);
    if (!watch) return false;
    SaveProgress steps;
    if (progress) steps.set(*progress);
    m_handedOver.push_back(HandedOver{m_fetching->window, std::move(*watch), steps});
    m_fetching.reset();
    return true;
  }

  // Whether a pelstore has a save: only then does it matter who calls.
  bool handedOver() const { return !m_handedOver.empty(); }

  // A pelstore has ended before its fetch (its dialog cancelled, killed):
  // its save is over, as above. Asked at every command.
  void forgetEndedStore() {
    std::erase_if(m_handedOver, [](const HandedOver& h) { return h.store.hasEnded(); });
  }

  // The window a content or name command from `caller` describes for the save
  // under way, if any: while the save program fetches, every command's, so
  // that a click elsewhere changes nothing; once pelstore has the save, only
  // pelstore's own. Any other command describes the most recent window.
  std::optional<int> window(std::optional<int> caller = std::nullopt) const {
    if (const HandedOver* h = storeOf(caller)) return h->window;
    if (m_fetching && !m_fetching->named) return m_fetching->window;
    return std::nullopt;
  }

  // Every dispatched command, before it runs.
  void commandArrived() {
    m_awaited.reset();
    for (HandedOver& h : m_handedOver) h.steps.advance();
  }

  // A content command from `caller` answered with this window's text. The
  // pelstore handed the window over fetches it at its save's final step.
  void contentFetched(const Fetched& f, std::optional<int> caller = std::nullopt) {
    const HandedOver* h = storeOf(caller);
    if (!h || h->window != f.window || !h->steps.complete()) return;
    std::erase_if(m_handedOver, [h](const HandedOver& other) { return &other == h; });
    await(f, std::nullopt);
  }

  // A name command answered right after a content command, for the same
  // window: `f` is what that content command fetched.
  void nameFetched(const Fetched& f, const std::string& caption) {
    if (!m_fetching || m_fetching->window != f.window) return;
    if (m_fetching->untitled) {
      m_fetching->named = true;
      return;
    }
    m_fetching.reset();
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
  // An untitled window's save that its save program handed over to pelstore.
  struct HandedOver {
    int window;
    pel::ProcessWatch store;
    SaveProgress steps;
  };
  struct Awaited {
    Fetched fetched;
    std::optional<std::string> path;  // the path the receipt must name, if any
  };

  // The save handed over to `caller`, when it is a pelstore that has one.
  const HandedOver* storeOf(std::optional<int> caller) const {
    if (!caller) return nullptr;
    for (const HandedOver& h : m_handedOver) {
      if (h.store.pid() == *caller) return &h;
    }
    return nullptr;
  }

  void await(const Fetched& f, std::optional<std::string> path) {
    m_awaited = Awaited{f, std::move(path)};
  }

  std::optional<Fetching> m_fetching;
  std::vector<HandedOver> m_handedOver;
  std::optional<Awaited> m_awaited;
  std::vector<Fetched> m_saved;
};

}  // namespace pelhost

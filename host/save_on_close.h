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
// Each save is at one stage (`Stage`): Fetching, Named (untitled: the save
// program is to hand it over), HandedOver, AwaitingReceipt, Confirmed. At
// most one save is Fetching or Named (the save program's), at most one
// AwaitingReceipt; any number are HandedOver. The classic step counter
// (save_progress.h) is the newest save's; a handed-over save counts its own.
//
// A later Yes starts the save of its own window; a save already awaiting its
// receipt, or already confirmed, goes on, and so does one handed over to a
// pelstore: each pelstore's fetch describes the window handed to it, with
// its own count of the steps, whatever saves began after it.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/process_watch.h"
#include "save_progress.h"

namespace pelhost {

class SaveOnClose {
 public:
  // Where one save has come.
  enum class Stage {
    Fetching,         // the save program fetches: every command describes its window
    Named,            // untitled: its name has been fetched, pelstore is to be handed it
    HandedOver,       // a pelstore has it and counts its own steps to its fetch
    AwaitingReceipt,  // its text was fetched to be written; the next command ends the wait
    Confirmed,        // a receipt came: the next close timer tick closes its window
  };

  // A window and the text of it that a program fetched to write. The text
  // is the content command's answer, made once and never changed: the
  // command that follows, the save under way and the receipt all hold the
  // same bytes, so that a paste of many MB is not copied for each of them.
  struct Fetched {
    int window = 0;
    std::shared_ptr<const std::string> text;
  };

  // A Yes for this window, once `save` has been started as process `program`.
  // The save progress starts at its last step for a window with a file, at
  // its first for an untitled one.
  void start(int window, bool untitled, int program) {
    dropHeld();
    m_progress.set(untitled ? SaveProgress::Untitled : SaveProgress::Titled);
    Save s;
    s.stage = Stage::Fetching;
    s.window = window;
    s.untitled = untitled;
    s.program = program;
    m_saves.push_back(std::move(s));
  }

  // How far the newest save has come (the classic step counter).
  std::optional<int> progress() const { return m_progress.value(); }

  // The save program started for the save under way, while it holds the
  // save: until its fetches are done, and for an untitled window until it
  // has handed the save over to pelstore.
  std::optional<int> program() const {
    const Save* s = held();
    if (!s) return std::nullopt;
    return s->program;
  }

  // That program has ended while it held the save (killed, crashed before its
  // fetches; or it never handed an untitled window over): the save is over.
  // Commands describe the most recent window again, and the window stays
  // open with its changes.
  void programEnded() { dropHeld(); }

  // The save program (`caller`) hands an untitled window's save over to the
  // pelstore it started, process `store`. Taken only from the program that
  // holds the save, after its name fetch, and only for a child of it. From
  // then on the save counts its own steps, from where the progress is.
  bool handOver(int store, std::optional<int> caller) {
    Save* s = held();
    if (!s || s->stage != Stage::Named) return false;
    if (!caller || *caller != s->program) return false;
    pel::Result<pel::ProcessWatch> watch = pel::ProcessWatch::childOf(store, s->program);
    if (!watch) return false;
    s->stage = Stage::HandedOver;
    s->store.emplace(std::move(*watch));
    s->steps = m_progress;
    return true;
  }

  // Whether a pelstore has a save: only then does it matter who calls.
  bool handedOver() const {
    return std::ranges::any_of(m_saves, [](const Save& s) { return s.stage == Stage::HandedOver; });
  }

  // A pelstore has ended before its fetch (its dialog cancelled, killed):
  // its save is over, as above. Asked at every command.
  void forgetEndedStore() {
    std::erase_if(m_saves, [](const Save& s) { return s.stage == Stage::HandedOver && s.store->hasEnded(); });
  }

  // The window a content or name command from `caller` describes for the save
  // under way, if any: while the save program fetches, every command's, so
  // that a click elsewhere changes nothing; once pelstore has the save, only
  // pelstore's own. Any other command describes the most recent window.
  std::optional<int> window(std::optional<int> caller = std::nullopt) const {
    if (const Save* s = storeOf(caller)) return s->window;
    if (const Save* s = held(); s && s->stage == Stage::Fetching) return s->window;
    return std::nullopt;
  }

  // Every dispatched command, before it runs: one step of the progress, and
  // of each handed-over save's; a save awaiting its receipt waits no more.
  void commandArrived() {
    m_progress.advance();
    std::erase_if(m_saves, [](const Save& s) { return s.stage == Stage::AwaitingReceipt; });
    for (Save& s : m_saves) {
      if (s.stage == Stage::HandedOver) s.steps.advance();
    }
  }

  // A content command from `caller` answered with this window's text. The
  // pelstore handed the window over fetches it at its save's final step.
  void contentFetched(const Fetched& f, std::optional<int> caller = std::nullopt) {
    Save* s = storeOf(caller);
    if (!s || s->window != f.window || !s->steps.complete()) return;
    await(*s, f, std::nullopt);
  }

  // A name command answered right after a content command, for the same
  // window: `f` is what that content command fetched.
  void nameFetched(const Fetched& f, const std::string& caption) {
    Save* s = held();
    if (!s || s->window != f.window) return;
    if (s->untitled) {
      s->stage = Stage::Named;
      return;
    }
    await(*s, f, caption);
  }

  // A receipt: the path a program wrote. True when it confirms the save that
  // awaited it.
  bool receipt(const std::string& path) {
    auto it = std::ranges::find(m_saves, Stage::AwaitingReceipt, &Save::stage);
    if (it == m_saves.end() || (it->path && *it->path != path)) return false;
    // Confirmed saves keep the order of their receipts.
    Save confirmed = std::move(*it);
    m_saves.erase(it);
    confirmed.stage = Stage::Confirmed;
    m_saves.push_back(std::move(confirmed));
    return true;
  }

  // The windows confirmed since the last tick, with the text that was written.
  std::vector<Fetched> takeSaved() {
    std::vector<Fetched> saved;
    for (const Save& s : m_saves) {
      if (s.stage == Stage::Confirmed) saved.push_back(Fetched{s.window, s.text});
    }
    std::erase_if(m_saves, [](const Save& s) { return s.stage == Stage::Confirmed; });
    return saved;
  }

  // The stage of the newest save of this window still under way or
  // confirmed, if any.
  std::optional<Stage> stageOf(int window) const {
    for (auto it = m_saves.rbegin(); it != m_saves.rend(); ++it) {
      if (it->window == window) return it->stage;
    }
    return std::nullopt;
  }

 private:
  struct Save {
    Stage stage = Stage::Fetching;
    int window = 0;
    bool untitled = false;
    int program = 0;                        // the process id of the save program started
    std::optional<pel::ProcessWatch> store; // HandedOver: the pelstore that has it
    SaveProgress steps;                     // HandedOver: its own count of the steps
    std::shared_ptr<const std::string> text;  // AwaitingReceipt, Confirmed: the text fetched
    std::optional<std::string> path;        // AwaitingReceipt: the path the receipt must name, if any
  };

  // The save the save program holds: Fetching or Named.
  const Save* held() const {
    auto it = std::ranges::find_if(m_saves, [](const Save& s) { return s.stage == Stage::Fetching || s.stage == Stage::Named; });
    return it == m_saves.end() ? nullptr : &*it;
  }
  Save* held() { return const_cast<Save*>(std::as_const(*this).held()); }
  void dropHeld() {
    std::erase_if(m_saves, [](const Save& s) { return s.stage == Stage::Fetching || s.stage == Stage::Named; });
  }

  // The save handed over to `caller`, when it is a pelstore that has one.
  const Save* storeOf(std::optional<int> caller) const {
    if (!caller) return nullptr;
    for (const Save& s : m_saves) {
      if (s.stage == Stage::HandedOver && s.store->pid() == *caller) return &s;
    }
    return nullptr;
  }
  Save* storeOf(std::optional<int> caller) { return const_cast<Save*>(std::as_const(*this).storeOf(caller)); }

  // `s` has been fetched to be written: it awaits the receipt, in place of
  // any save that awaited one before.
  void await(Save& s, const Fetched& f, std::optional<std::string> path) {
    Save awaited = std::move(s);
    m_saves.erase(m_saves.begin() + (&s - m_saves.data()));
    std::erase_if(m_saves, [](const Save& other) { return other.stage == Stage::AwaitingReceipt; });
    awaited.stage = Stage::AwaitingReceipt;
    awaited.text = f.text;
    awaited.path = std::move(path);
    m_saves.push_back(std::move(awaited));
  }

  SaveProgress m_progress;
  std::vector<Save> m_saves;
};

}  // namespace pelhost

#include "print/ahead.h"

#include <system_error>
#include <thread>

#include "print/server_watch.h"
#include "print/window_face.h"

namespace pel::print::Ahead {
namespace {

struct State {
  std::unique_ptr<WindowFace> face;
  std::thread lister;
  std::unique_ptr<Printers> printers;
};

// Never destroyed: a program that ends while the server is still asked
// leaves the question unanswered, not the thread to be joined.
State& state() {
  static State* s = new State;
  return *s;
}

void listPrinters() {
  const ServerWatch::Guard guard;
  state().printers = std::make_unique<Printers>();
}

}  // namespace

void start(const ui::Font& font) {
  State& s = state();
  if (s.face) return;
  s.face = std::make_unique<WindowFace>(font.name, font.bold);
  try {
    s.lister = std::thread(listPrinters);
  } catch (const std::system_error&) {
    // Asked for when needed instead.
  }
}

std::unique_ptr<Printers> printers() {
  State& s = state();
  if (!s.lister.joinable()) return nullptr;
  s.lister.join();
  return std::move(s.printers);
}

const FontFile* face() { return state().face ? state().face->file() : nullptr; }

std::string faceFamily() { return state().face ? state().face->family() : std::string(); }

}  // namespace pel::print::Ahead

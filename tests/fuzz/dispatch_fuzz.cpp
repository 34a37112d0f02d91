// The dispatcher fed arbitrary command texts and poke sequences: a fresh
// editor per input, its command form poked as the link pokes it, its timers
// ticked, its document windows clicked, typed into and closed.
//
// The input is a sequence of steps separated by NUL bytes (a poke's data end
// at a NUL anyway). A step whose first byte is one of the step codes below is
// that step, with the rest of the step as its data; any other step is a
// command, poked into the command box ("text2"), so a corpus of plain
// commands reads as it is.
//
//   01 data   poke the reply box ("text1"; arms the close timer)
//   02 data   poke the receipt box ("text3")
//   03        the splash timer ticks
//   04        the close timer ticks
//   05 k      a click into window k (slot k % 11), one second later than the last
//   06 k text the user's text in window k
//   07 k      a close request for window k (its close button)
//   08        the code page switches
//   09 a b text a command of the text repeated to (a + 256 b) * 4 bytes, so
//             that short inputs make commands of up to 256 KB
//   0A k keys  keys typed into window k from the start of its text: CR is
//             Return, 08 Backspace, 7F Delete, 01 Left, 02 Right, a printable
//             ASCII character itself (other bytes are passed over)
//   0B n cmds  commands that come over the link while the next message box is
//             up: the commands of `cmds` (split at 01 bytes), n + 1 times over
//             (so that short inputs bring thousands)
//
// Every poke goes through the link server's call gate (dde/call_gate.h), as
// the link's calls do: a poke that comes while a handler runs (inside its
// box) is held and handled after it. Message boxes are answered with their
// default button by the target itself, which delivers the commands of the
// last 0B step while the box is up. A handler must never run inside another
// one, and a box never opens inside a box opened inside a box.
//
// After every step the registry must hold no more than ten open windows, the
// window count must be the number of open windows, and a content or name
// command must reply what the most recent window holds. Typed keys must leave
// the text a model of the box predicts: the text as lines and line breaks,
// each break kept as it was (CR LF, LF, CR ...) and a typed one CR LF. Keys
// that move over or delete a character are typed only where every character
// around is ASCII or a break, where a character and a caret position are one.

#include <QString>
#include <QTest>
#include <functional>
#include <optional>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/boxes.h"
#include "app/msgbox.h"
#include "dde/call_gate.h"
#include "dde/topic_object.h"
#include "editor_harness.h"

namespace {

using pel::codepage::CodePage;
using pelhost::DocumentWindow;
using pelhost::Registry;

pel::fuzz::EditorHarness* g_harness = nullptr;

// The link's gate over every poke; the commands the next box's wait brings.
using Poke = std::function<void()>;
pel::dde::CallGate<Poke>* g_gate = nullptr;
std::vector<std::string> g_arriving;
int g_boxDepth = 0;
int g_heldThisStep = 0;
bool g_inHandler = false;

// A poke as a call of the link: handled now, or held while a handler runs.
void viaLink(Poke poke) {
  if (g_gate->handling()) ++g_heldThisStep;
  // A call beyond the gate's bound is refused, as the server refuses it.
  (void)g_gate->take(std::move(poke), 0, [](const Poke& p) {
    PEL_FUZZ_CHECK(!g_inHandler, "a link handler ran inside another one");
    g_inHandler = true;
    p();
    g_inHandler = false;
    return true;
  });
}

void pokeCommand(std::string_view command) {
  viaLink([command = std::string(command)] { g_harness->poke(g_harness->form->commandBox(), command); });
}

// Every message box: while it is up, the commands of the last 0B step come
// over the link; then it takes its default button.
class BoxesWhileCommandsArrive : public pel::app::Boxes {
 public:
  pel::Result<pel::app::Answer> ask(const pel::app::Box& box) override {
    ++g_boxDepth;
    PEL_FUZZ_CHECK(g_boxDepth <= 2, std::to_string(g_boxDepth) + " boxes inside each other");
    std::vector<std::string> arriving;
    arriving.swap(g_arriving);
    for (const std::string& command : arriving) pokeCommand(command);
    --g_boxDepth;
    return box.byDefault;
  }
};

DocumentWindow* window(std::string_view data) {
  if (data.empty()) return nullptr;
  const int slot = static_cast<unsigned char>(data.front()) % (Registry::Slots + 1);
  return g_harness->editor->docs().at(slot);
}

void checkRegistry() {
  const pelhost::Editor& e = *g_harness->editor;
  PEL_FUZZ_CHECK(e.docs().openCount() <= Registry::Slots, std::to_string(e.docs().openCount()) + " open windows");
  PEL_FUZZ_CHECK(e.docs().lastIndex() >= 0 && e.docs().lastIndex() <= Registry::Slots,
                 "last index " + std::to_string(e.docs().lastIndex()));
  // The window count is the windows loaded and not closed since: the program
  // ends when it drops below one, so it must never part from the open windows.
  PEL_FUZZ_CHECK(e.windowCount() == e.docs().openCount(),
                 "window count " + std::to_string(e.windowCount()) + ", open " + std::to_string(e.docs().openCount()));
}

// The text of a box as the user edits it: characters (one code unit, or a
// surrogate pair) and line breaks.
std::vector<QString> units(const QString& text) {
  std::vector<QString> out;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype n = 1;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') n = 2;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) n = 2;
    out.push_back(text.sliced(i, n));
    i += n;
  }
  return out;
}

bool isBreak(const QString& u) {
  return u == u"\r\n" || u == u"\r" || u == u"\n" || u == u"\u2029" || u == u"\uFDD0" || u == u"\uFDD1";
}

// ASCII or a break: no neighbour can join it into one character.
bool isSimple(const std::vector<QString>& text, std::ptrdiff_t i) {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(text.size())) return true;
  const QString& u = text[static_cast<std::size_t>(i)];
  return isBreak(u) || (u.size() == 1 && u[0].unicode() >= 0x20 && u[0].unicode() < 0x7F);
}

QString joined(const std::vector<QString>& text) {
  QString out;
  for (const QString& u : text) out += u;
  return out;
}

void type(DocumentWindow& w, std::string_view keys) {
  QWidget* edit = w.textBox().widget();
  if (!edit) return;
  std::vector<QString> model = units(w.textBox().qtext());
  const QString before = joined(model);
  std::ptrdiff_t caret = 0;
  const auto size = [&] { return static_cast<std::ptrdiff_t>(model.size()); };
  QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
  for (char k : keys) {
    switch (k) {
      case '\r':
        QTest::keyClick(edit, Qt::Key_Return);
        model.insert(model.begin() + caret++, QStringLiteral("\r\n"));
        break;
      case '\x08':
        if (caret > 0 && isSimple(model, caret - 2) && isSimple(model, caret - 1) && isSimple(model, caret)) {
          QTest::keyClick(edit, Qt::Key_Backspace);
          model.erase(model.begin() + --caret);
        }
        break;
      case '\x7F':
        if (caret < size() && isSimple(model, caret - 1) && isSimple(model, caret) && isSimple(model, caret + 1)) {
          QTest::keyClick(edit, Qt::Key_Delete);
          model.erase(model.begin() + caret);
        }
        break;
      case '\x01':
        if (caret > 0 && isSimple(model, caret - 2) && isSimple(model, caret - 1) && isSimple(model, caret)) {
          QTest::keyClick(edit, Qt::Key_Left);
          --caret;
        }
        break;
      case '\x02':
        if (caret < size() && isSimple(model, caret - 1) && isSimple(model, caret) && isSimple(model, caret + 1)) {
          QTest::keyClick(edit, Qt::Key_Right);
          ++caret;
        }
        break;
      default:
        if (k >= 0x20 && k < 0x7F) {
          QTest::keyClick(edit, k);
          model.insert(model.begin() + caret++, QString(QChar(k)));
        }
        break;
    }
  }
  const QString expected = joined(model);
  const QString held = w.textBox().qtext();
  if (held != expected) {
    pel::fuzz::fail("typed keys gave other text than the box's model",
                    "held \"" + held.toStdString() + "\", expected \"" + expected.toStdString() + "\"");
  }
  PEL_FUZZ_CHECK(held == before || w.changed(), "the text changed without the change flag");
}

void step(std::string_view s, CodePage& cp, int& clock) {
  auto& h = *g_harness;
  const unsigned char code = s.empty() ? 0 : static_cast<unsigned char>(s.front());
  const std::string_view data = s.empty() ? s : s.substr(1);
  switch (code) {
    case 0x01:
      viaLink([&h, text = std::string(data)] { h.poke(h.form->replyBox(), text); });
      break;
    case 0x02:
      viaLink([&h, text = std::string(data)] { h.poke(h.form->receiptBox(), text); });
      break;
    case 0x03:
      if (h.form->splashTimer().onTick) h.form->splashTimer().onTick();
      break;
    case 0x04:
      if (h.form->closeTimer().onTick) h.form->closeTimer().onTick();
      break;
    case 0x05:
      if (DocumentWindow* w = window(data); w && w->isOpen() && w->textBox().onClick) {
        clock = (clock + 1) % 86400;
        pel::clock::setTimeOfDayForTesting(clock);
        w->textBox().onClick();
      }
      break;
    case 0x06:
      if (DocumentWindow* w = window(data); w && w->isOpen()) h.poke(w->textBox(), data.substr(1));
      break;
    case 0x07:
      if (DocumentWindow* w = window(data); w && w->isOpen()) w->unload();
      break;
    case 0x08:
      cp = cp == CodePage::Utf8 ? CodePage::Windows1252 : CodePage::Utf8;
      pel::codepage::setSystemForTesting(cp);
      break;
    case 0x09:
      if (data.size() > 2) {
        const std::size_t wanted = (static_cast<unsigned char>(data[0]) + 256u * static_cast<unsigned char>(data[1])) * 4u;
        const std::string_view unit = data.substr(2);
        std::string command;
        command.reserve(wanted);
        while (command.size() < wanted) command.append(unit.substr(0, wanted - command.size()));
        pokeCommand(command);
      }
      break;
    case 0x0A:
      if (DocumentWindow* w = window(data); w && w->isOpen()) type(*w, data.substr(1));
      break;
    case 0x0B:
      if (!data.empty()) {
        const int times = static_cast<unsigned char>(data[0]) + 1;
        std::vector<std::string> commands;
        for (std::string_view rest = data.substr(1);;) {
          const std::size_t cut = rest.find('\x01');
          commands.emplace_back(rest.substr(0, cut));
          if (cut == std::string_view::npos) break;
          rest = rest.substr(cut + 1);
        }
        g_arriving.clear();
        for (int i = 0; i < times; ++i) g_arriving.insert(g_arriving.end(), commands.begin(), commands.end());
      }
      break;
    default: {
      const std::string command(s);
      g_heldThisStep = 0;
      pokeCommand(command);
      // Calls held meanwhile ran after it and may have changed the reply.
      if (g_heldThisStep == 0 && (command == "?GetActiveFormContents" || command == "?GetFileName")) {
        // The reply is what the scan found; the scan keeps its window in slot 0.
        const DocumentWindow* w = h.editor->docs().at(0);
        const std::string expected =
            !w || !w->isOpen() ? std::string() : command == "?GetFileName" ? w->caption() : w->text();
        if (h.form->replyBox().text() != expected && w && w->isOpen()) {
          pel::fuzz::fail("the reply is not the most recent window's", command);
        }
      }
      break;
    }
  }
  checkRegistry();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_harness = new pel::fuzz::EditorHarness;
  g_gate = new pel::dde::CallGate<Poke>(pel::dde::TopicObject::kMaxHeldCalls, 0);
  // The boxes are answered here, not from the answer seam's script.
  ::unsetenv("PELMORA_UI_SCRIPT");
  static BoxesWhileCommandsArrive boxes;
  pel::app::installBoxes(&boxes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  CodePage cp = CodePage::Utf8;
  int clock = 10 * 3600;
  g_harness->begin(cp);
  g_arriving.clear();
  std::size_t pos = 0;
  while (pos <= in.size()) {
    std::size_t end = in.find('\0', pos);
    if (end == std::string_view::npos) end = in.size();
    step(in.substr(pos, end - pos), cp, clock);
    pos = end + 1;
  }
  g_harness->end();
  return 0;
}

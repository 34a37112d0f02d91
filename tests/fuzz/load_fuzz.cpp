// The load sequence fed arbitrary file contents and sizes: the bytes are
// written to a file of the sandbox, its path is poked into a fresh editor's
// command box, and the window that opens must show them.
//
// The input: a flags byte (bit 0: Windows-1252 instead of UTF-8; bit 1: the
// path relative to the current directory; bit 2: the name in other letter
// case than on disk; bits 3 to 5: how the size reads), two bytes of a size,
// and the rest, repeated up to that size (a size of 0 takes the rest as it
// is). The size is near the 32767 bytes a window loads (32704..32959) when
// bits 3 to 5 are 6, anything up to 64 KB when they are 7, else up to 8 KB:
// a short input stands for a file of any size, and most files lay out
// quickly.
//
// What must hold: the window's caption is the path poked, a relative one as
// the full DOS path it names from the current folder (C:\work); its text is the
// first 32767 bytes, NULs and all, in the code page; that text turns back
// into exactly those bytes (a save writes back what was loaded); the user is
// told when, and only when, the file was longer; and the content command
// replies the text.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "editor_harness.h"

namespace {

using pel::codepage::CodePage;

pel::fuzz::EditorHarness* g_harness = nullptr;
std::string g_log;

std::string readAndEmpty(const std::string& path) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_harness = new pel::fuzz::EditorHarness;
  g_log = g_harness->sandbox.host("log");
  g_harness->sandbox.writeFile(g_log, "");
  ::setenv("PELMORA_UI_LOG", g_log.c_str(), 1);
  g_harness->sandbox.keepAsBaseline();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return -1;
  const unsigned flags = data[0];
  const std::size_t field = data[1] | static_cast<std::size_t>(data[2]) << 8;
  const unsigned sizing = flags >> 3 & 7;
  const std::size_t wanted = sizing == 7 ? field : sizing == 6 ? 32704 + data[1] : field & 0x1FFF;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::string bytes;
  if (wanted == 0 || rest.empty()) {
    bytes = rest;
  } else {
    bytes.reserve(wanted);
    while (bytes.size() < wanted) bytes.append(rest.substr(0, wanted - bytes.size()));
  }
  const CodePage cp = flags & 1 ? CodePage::Windows1252 : CodePage::Utf8;
  const std::string path = flags & 2 ? (flags & 4 ? "DOC.TXT" : "doc.txt") : (flags & 4 ? "C:\\WORK\\DOC.TXT" : "C:\\work\\doc.txt");

  auto& h = *g_harness;
  h.begin(cp);
  h.sandbox.writeFile(h.sandbox.host("drive_c/work/doc.txt"), bytes);
  readAndEmpty(g_log);
  h.editor->loadEnded();  // as after the first window's load
  h.poke(h.form->commandBox(), path);

  const pelhost::DocumentWindow* w = h.editor->docs().at(1);
  PEL_FUZZ_CHECK(w && w->isOpen(), "no window for " + path);
  const std::string caption = flags & 2 ? "C:\\work\\" + path : path;
  PEL_FUZZ_CHECK(w->caption() == caption, "caption " + w->caption());
  std::string_view loaded(bytes);
  loaded = loaded.substr(0, pelhost::DocumentWindow::LoadLength);
  const std::string text = w->text();
  PEL_FUZZ_CHECK(text == pel::codepage::toText(loaded, cp), "text of " + std::to_string(bytes.size()) + " bytes");
  PEL_FUZZ_CHECK(pel::codepage::toBytes(text, cp) == loaded, "bytes of " + std::to_string(bytes.size()) + " bytes");

  const std::string log = readAndEmpty(g_log);
  const bool told = log.find("longer than 32767 bytes") != std::string::npos;
  PEL_FUZZ_CHECK(told == (bytes.size() > pelhost::DocumentWindow::LoadLength),
                 std::to_string(bytes.size()) + " bytes, log: " + log);

  h.poke(h.form->commandBox(), "?GetActiveFormContents");
  PEL_FUZZ_CHECK(h.form->replyBox().text() == text, "reply of " + std::to_string(bytes.size()) + " bytes");
  h.end();
  return 0;
}

// The Windows command-line parsing of the shell part: pel::shell::find on
// arbitrary command lines, against a root of the fuzzer's own with stand-in
// programs (empty files with execute permission) in the places the search
// looks: the current directory, C:\WINDOWS\SYSTEM, C:\WINDOWS, a PATH folder,
// and folders whose names hold blanks. Nothing is ever started: find() only
// looks.
//
// What find() answers must be one of: 53 (no program), 70 (a file that cannot
// be run), or a regular executable file inside the root with the rest of the
// command line, blanks at its start dropped, as the argument. findProgram()
// on the same text answers 53, 70, or exactly the file the text names as a
// DOS path, never one at a prefix of it.
//
// Command lines with many blanks: an input whose first byte is 1 to 8 stands
// for the rest repeated 2^(8 + that byte) times, up to a megabyte (a few
// bytes such as "x " become a line of hundreds of thousands of blanks), so
// that a search whose work grows faster than the line shows as a hang.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/machine.h"
#include "sandbox.h"
#include "os/shell.h"

namespace {

pel::fuzz::Sandbox& sandbox() {
  static pel::fuzz::Sandbox* s = [] {
    auto* box = new pel::fuzz::Sandbox;
    for (const char* folder : {"drive_c/Program Files/Sub Dir", "drive_c/windows/system", "drive_c/bin",
                               "drive_c/work/folder.exe", "drive_c/work/sub"}) {
      box->makeFolder(box->host(folder));
    }
    for (const char* program :
         {"drive_c/Program Files/Sub Dir/app name.exe", "drive_c/Program Files/Sub.exe", "drive_c/Program.exe",
          "drive_c/windows/system/sys.exe", "drive_c/windows/win.exe", "drive_c/windows/save.exe",
          "drive_c/bin/onpath.exe", "drive_c/bin/noext", "drive_c/work/here.exe", "drive_c/work/sub/deep.exe",
          "drive_c/work/store under.exe", "drive_c/work/a.b.exe"}) {
      box->writeFile(box->host(program), "", 0755);
    }
    box->writeFile(box->host("drive_c/work/data.exe"), "", 0644);
    box->writeFile(box->host("drive_c/bin/data.txt"), "", 0644);
    // Only C: is a drive, so a PATH folder outside it could not be reached
    // anyway; the empty entry is passed over.
    const std::string path = box->host("drive_c/bin") + "::" + box->host("drive_c/missing");
    ::setenv("PATH", path.c_str(), 1);
    box->keepAsBaseline();
    return box;
  }();
  return *s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox();
  return 0;
}

// The command line an input stands for (see above).
std::string commandLineOf(std::string_view input) {
  constexpr std::size_t kLongest = 1 << 20;
  if (input.size() < 2 || input[0] < 1 || input[0] > 8) return std::string(input);
  const std::string_view unit = input.substr(1);
  const std::size_t times = std::min(std::size_t{1} << (8 + input[0]), kLongest / unit.size());
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A command line is text: it ends at its NUL, as it does on the link.
  const std::string expanded = commandLineOf(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view line = expanded;
  line = line.substr(0, line.find('\0'));
  sandbox().reset();

  const std::string exactWhere = "program path \"" + std::string(line.substr(0, 200)) + "\"";
  pel::Result<std::string> exact = pel::shell::findProgram(line);
  if (!exact) {
    PEL_FUZZ_CHECK(exact.number() == 53 || exact.number() == 70, exactWhere);
  } else {
    pel::Result<std::string> named = pel::machine::hostPathOf(line);
    PEL_FUZZ_CHECK(named && *named == *exact, exactWhere + " -> " + *exact);
    PEL_FUZZ_CHECK(::access(exact->c_str(), X_OK) == 0, exactWhere + " -> " + *exact);
  }

  const std::string where = "command line \"" + std::string(line.substr(0, 200)) + "\"";
  pel::Result<pel::shell::Found> found = pel::shell::find(line);
  if (!found) {
    PEL_FUZZ_CHECK(found.number() == 53 || found.number() == 70, where);
    return 0;
  }
  const std::string& program = found->program;
  const std::string& arguments = found->arguments;
  struct stat st {};
  PEL_FUZZ_CHECK(::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode), where + " -> " + program);
  PEL_FUZZ_CHECK(::access(program.c_str(), X_OK) == 0, where + " -> " + program);
  PEL_FUZZ_CHECK(program.rfind(sandbox().root() + "/drive_c/", 0) == 0, where + " -> " + program);
  // The argument is what follows the program's name: a tail of the line,
  // without blanks at its start.
  PEL_FUZZ_CHECK(arguments.empty() || !isBlank(arguments.front()), where + " -> [" + arguments + "]");
  PEL_FUZZ_CHECK(arguments.size() < line.size() && line.ends_with(arguments), where + " -> [" + arguments + "]");
  return 0;
}

// The listener of files.h (os/file_events.h): each call that writes a file
// tells it the file's host path, each that removes files their folder's;
// a call that fails, reads or changes no file tells it nothing.

#include "os/file_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/files.h"
#include "temp_root.h"

namespace pel::files {
namespace {

using pel::test::TempRoot;

// Every event, as "written <path>" or "removed <folder>".
class Recorder final : public FileEvents {
 public:
  // The view is copied into a string of its own, so the record holds good after the call that
  // reported it has returned.
  void written(std::string_view hostPath) override { heard.push_back("written " + std::string(hostPath)); }
  void removed(std::string_view hostFolder) override { heard.push_back("removed " + std::string(hostFolder)); }
  std::vector<std::string> heard;
};

// Registers the recorder once the starting files exist. The listener is a plain pointer that the
// file calls share, so it has to be taken away before the recorder goes.
class FileEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.writeFile(root.host("drive_c/a.txt"), "abc");
    root.writeFile(root.host("drive_c/dir/b.exe"), "b");
    root.writeFile(root.host("drive_c/dir/c.exe"), "c");
    setFileEvents(&recorder);
  }
  void TearDown() override { setFileEvents(nullptr); }
  TempRoot root;
  Recorder recorder;
};

TEST_F(FileEventsTest, EachCallTellsWhatItWroteOrRemoved) {
  const std::string c = root.host("drive_c");
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::vector<std::string> heard;
  };
  // The rows share one disk and run in order: "open for input" needs the out.txt an earlier row
  // made, and "remove" comes after the replacement of the same a.txt. Kill deletes b.exe, c.exe
  // and the copied new.exe, yet tells their folder once. The path told is the host's spelling, so
  // A.TXT is heard as a.txt.
  const std::vector<Case> cases = {
      {"copy", [] { return copy("C:\\a.txt", "C:\\dir\\new.exe").ok(); }, {"written " + c + "/dir/new.exe"}},
      {"open for output", [] { return openOutput("C:\\out.txt").ok(); }, {"written " + c + "/out.txt"}},
      {"open for output, no links", [] { return openOutputNoLinks("C:\\own.txt").ok(); }, {"written " + c + "/own.txt"}},
      {"open for random", [] { return openRandom("C:\\rand.dat").ok(); }, {"written " + c + "/rand.dat"}},
      {"whole replacement", [] { return replaceContents("C:\\A.TXT", "new").ok(); }, {"written " + c + "/a.txt"}},
      {"kill", [] { return kill("C:\\dir\\*.exe").ok(); }, {"removed " + c + "/dir"}},
      {"remove", [] { return remove("C:\\a.txt").ok(); }, {"removed " + c}},
      {"open for input", [] { return openInput("C:\\out.txt").ok(); }, {}},
      {"make directory", [] { return mkDir("C:\\made").ok(); }, {}},
  };
  for (const Case& k : cases) {
    // Cleared for each row, so that an event belongs to the call just made.
    recorder.heard.clear();
    ASSERT_TRUE(k.call()) << k.name;
    EXPECT_EQ(recorder.heard, k.heard) << k.name;
  }
}

TEST_F(FileEventsTest, ACallThatFailsTellsNothing) {
  // One failing call of each kind; ASSERT_FALSE makes sure the silence checked below comes from a
  // failure and not from a call that worked.
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"copy of a missing file", [] { return copy("C:\\missing.txt", "C:\\dir\\x.exe").ok(); }},
      {"output into a missing folder", [] { return openOutput("C:\\nowhere\\x.exe").ok(); }},
      {"replacement of a folder", [] { return replaceContents("C:\\dir", "x").ok(); }},
      {"kill with no match", [] { return kill("C:\\dir\\*.com").ok(); }},
      {"remove of a folder", [] { return remove("C:\\dir").ok(); }},
  };
  for (const auto& [name, call] : cases) {
    recorder.heard.clear();
    ASSERT_FALSE(call()) << name;
    EXPECT_TRUE(recorder.heard.empty()) << name;
  }
}

TEST_F(FileEventsTest, WithNoListenerTheCallsStillWork) {
  // The recorder is still alive here, so its empty list shows that the calls went without a
  // listener and did not keep using the old pointer.
  setFileEvents(nullptr);
  ASSERT_TRUE(copy("C:\\a.txt", "C:\\dir\\d.exe"));
  ASSERT_TRUE(kill("C:\\dir\\d.exe"));
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_FALSE(fileExists("C:\\dir\\d.exe"));
}

}  // namespace
}  // namespace pel::files

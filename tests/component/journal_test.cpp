// What an editor starting takes of the journal that editors no longer running
// left behind: its own machine root's entries, read whole; an entry of another
// root is told by its first bytes alone and left where it is, whatever follows
// them, for an editor of that root.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "journal.h"
#include "journal_entry.h"

namespace {

namespace fs = std::filesystem;
using pelhost::encodeEntry;
using pelhost::Journal;

class JournalLeftBehind : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/pel-journal-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_state = folder;
    ::setenv("XDG_STATE_HOME", m_state.c_str(), 1);
    fs::create_directories(journalFolder());
    fs::permissions(journalFolder(), fs::perms::owner_all);
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(m_state);
  }
  std::string journalFolder() const { return m_state + "/pelmora"; }
  // An entry of an editor that ended (its lock file is there, held by nobody).
  void leave(const std::string& file, const std::string& bytes) const {
    std::ofstream(journalFolder() + "/1-dead.lock");
    std::ofstream(journalFolder() + "/" + file, std::ios::binary) << bytes;
    fs::permissions(journalFolder() + "/" + file, fs::perms::owner_read | fs::perms::owner_write);
  }

 private:
  std::string m_state;
};

TEST_F(JournalLeftBehind, AnEntryOfAnotherRootIsToldByItsHeadAndLeftWhereItIs) {
  leave("1-dead.w0001.entry", encodeEntry({"/mine", "--UNTITLED--", "", false, "my words"}));
  // Another root's entry whose text is cut short: read whole, it would be
  // unreadable and set aside, out of the reach of its own root's editor.
  const std::string theirs = encodeEntry({"/theirs", "--UNTITLED--", "", false, std::string(100000, 'x')});
  leave("1-dead.w0002.entry", theirs.substr(0, theirs.size() - 10));

  std::unique_ptr<Journal> journal = Journal::open();
  ASSERT_NE(journal, nullptr);
  const Journal::LeftBehind left = journal->takeLeftBehind("/mine", 10);
  ASSERT_EQ(left.taken.size(), 1u);
  EXPECT_EQ(left.taken[0].entry.text, "my words");
  EXPECT_EQ(left.waiting, 0);
  EXPECT_TRUE(left.setAside.empty()) << left.setAside.front();
  EXPECT_TRUE(fs::exists(journalFolder() + "/1-dead.w0002.entry")) << "left for an editor of its root";
  EXPECT_TRUE(fs::exists(journalFolder() + "/1-dead.lock")) << "its editor still keeps an entry";
}

TEST(JournalEntryHead, TheRootIsReadFromTheFirstBytes) {
  const std::string whole = encodeEntry({"/r/root", "--UNTITLED--", "", false, "text"});
  EXPECT_EQ(pelhost::entryRoot(whole), "/r/root");
  EXPECT_EQ(pelhost::entryRoot(whole.substr(0, whole.find("caption"))), "/r/root") << "the head alone";
  EXPECT_EQ(pelhost::entryRoot(whole.substr(0, 30)), std::nullopt) << "the root cut short";
  EXPECT_EQ(pelhost::entryRoot("Pelmora journal entry 2\nroot 1\n/\n"), std::nullopt) << "another heading";
  EXPECT_EQ(pelhost::entryRoot(encodeEntry({"", "c", "", false, ""})), std::nullopt) << "no root";
}

}  // namespace

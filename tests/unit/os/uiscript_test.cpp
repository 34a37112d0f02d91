/*
 * Scripted answers and logging are exercised through two environment variables, and the results
 * are checked both in return values and in the files on disk. The fixture gives each test a
 * temporary folder and the two paths in it; useScript writes the answers before setting its
 * variable, while useLog sets a path and creates nothing. The JSON tests need no fixture, because
 * jsonLine turns fields into text without a file. The last test forks children that inherit both
 * variables, so they compete for one script and append to one log, which the parent reads after
 * they have ended.
 */
#include "os/uiscript.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace uiscript = pel::uiscript;

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with "" does not tell an emptied file from a missing one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Splits at LF. A final line end adds no empty item: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A folder of the test's own with the two variables pointing into it; both
// variables are unset again when it ends.
class UiScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running with paths in a folder that
    // does not exist.
    ASSERT_TRUE(dir_.isValid());
    script_ = dir_.filePath("answers.txt").toStdString();
    log_ = dir_.filePath("ui.log").toStdString();
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left here would reach the next
    // test.
    unsetenv("PELMORA_UI_SCRIPT");
    unsetenv("PELMORA_UI_LOG");
  }
  void useScript(const std::string& content) {
    writeFile(script_, content);
    setenv("PELMORA_UI_SCRIPT", script_.c_str(), 1);
  }
  void useLog() { setenv("PELMORA_UI_LOG", log_.c_str(), 1); }

  QTemporaryDir dir_;
  std::string script_;
  std::string log_;
};

TEST_F(UiScript, AnswersAreTakenInOrderAndTheRestStaysInTheFile) {
  // The script mixes CR LF, LF, an empty line and a last line without an end. The first answer
  // must be "6" and not "6\r", so the CR goes with the line end.
  useScript("6\r\n7\n\nC:\\X\\a.txt");
  ASSERT_TRUE(uiscript::scripted());

  struct Step {
    // nullopt means that no line was left, which differs from the empty string that an empty line
    // gives.
    std::optional<std::string> answer;
    std::string left;
  };
  const Step steps[] = {
      {"6", "7\n\nC:\\X\\a.txt"},
      {"7", "\nC:\\X\\a.txt"},
      {"", "C:\\X\\a.txt"},  // an empty line is an answer: the empty string
      {"C:\\X\\a.txt", ""},  // the last line needs no line end
      {std::nullopt, ""},
  };
  int step = 0;
  for (const auto& s : steps) {
    ++step;
    EXPECT_EQ(uiscript::takeAnswer(), s.answer) << "answer " << step;
    EXPECT_EQ(readFile(script_), s.left) << "file after answer " << step;
  }
  // The lock file stays beside the script even after the last answer has been taken.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(script_ + ".lock")));
}

TEST_F(UiScript, AMissingScriptGivesNoAnswerAndIsNotCreated) {
  // The variable is set directly because useScript would create the very file that has to be
  // missing.
  setenv("PELMORA_UI_SCRIPT", script_.c_str(), 1);
  EXPECT_EQ(uiscript::takeAnswer(), std::nullopt);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(script_)));
}

TEST_F(UiScript, WithoutTheVariablesNothingIsTouched) {
  // Empty values count as unset; the lock would otherwise be ".lock" here.
  const QString previous = QDir::currentPath();
  // A file created under a relative name would now land in this empty folder and show in the
  // listing below.
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  setenv("PELMORA_UI_SCRIPT", "", 1);
  setenv("PELMORA_UI_LOG", "", 1);
  EXPECT_FALSE(uiscript::scripted());
  EXPECT_FALSE(uiscript::logging());
  EXPECT_EQ(uiscript::takeAnswer(), std::nullopt);
  uiscript::log({{"kind", std::string("msgbox")}, {"answer", std::int64_t{1}}});
  // Hidden is needed in the filter, since a name such as ".lock" is otherwise left out of the
  // listing.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
  // The current directory is shared by the process, so it is put back before the temporary folder
  // is removed.
  QDir::setCurrent(previous);
}

TEST_F(UiScript, LogLinesKeepTheFieldsInOrder) {
  useLog();
  uiscript::log({{"kind", std::string("msgbox")},
                 {"program", std::string("save")},
                 {"title", std::string("save")},
                 {"text", std::string("Save changes?")},
                 {"buttons", std::int64_t{51}},
                 {"answer", std::int64_t{6}}});
  uiscript::log({{"kind", std::string("savedialog")},
                 {"title", std::string("Store Under")},
                 {"initdir", std::string("C:\\X")},
                 {"flags", std::int64_t{2054}},
                 {"answer", std::string("C:\\X\\a.txt")}});
  // The raw text is compared because a parsed QJsonObject sorts its keys and would hide a change
  // of order. Integers stand without quotes, and each backslash is doubled.
  EXPECT_EQ(readFile(log_),
            "{\"kind\":\"msgbox\",\"program\":\"save\",\"title\":\"save\",\"text\":\"Save changes?\","
            "\"buttons\":51,\"answer\":6}\n"
            "{\"kind\":\"savedialog\",\"title\":\"Store Under\",\"initdir\":\"C:\\\\X\","
            "\"flags\":2054,\"answer\":\"C:\\\\X\\\\a.txt\"}\n");
}

struct EscapeRow {
  const char* row;
  // A std::string can hold the NUL of the "other controls" row, which is built with an explicit
  // length of 3; a plain C string would end there.
  std::string text;
  std::string json;  // the string literal in the line, quotes included
};

TEST(UiScriptJson, StringsAreEscapedAndParseBackToTheSameText) {
  const EscapeRow rows[] = {
      {"plain", "abc", "\"abc\""},
      {"empty", "", "\"\""},
      {"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslash", "C:\\X\\a.txt", "\"C:\\\\X\\\\a.txt\""},
      {"CR LF", "a\r\nb", "\"a\\r\\nb\""},
      {"tab", "a\tb", "\"a\\tb\""},
      {"other controls", std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"DEL passes", "\x7f", "\"\x7f\""},
      {"UTF-8 passes", "\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"byte carrier passes", "\xEF\x9E\x80", "\"\xEF\x9E\x80\""},
      {"slash is left alone", "a/b", "\"a/b\""},
  };
  for (const auto& r : rows) {
    const std::string line = uiscript::jsonLine({{"text", r.text}});
    // Two checks complement each other: this one fixes the exact spelling of the escapes, and the
    // parse below proves that a JSON reader gets the original text back.
    EXPECT_EQ(line, "{\"text\":" + r.json + "}") << r.row;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.row << ": " << line;
    EXPECT_EQ(doc.object().value("text").toString().toStdString(), r.text) << r.row;
  }
}

TEST(UiScriptJson, BytesOutsideUtf8StillGiveValidJson) {
  // The literal is split after \xFF because a following "b" would be read as another hex digit.
  // 0xFF never occurs in UTF-8 and 0xC3 lacks its second byte, so each becomes U+FFFD, the bytes
  // EF BF BD.
  const std::string line = uiscript::jsonLine({{"text", std::string("a\xFF" "b\xC3")}, {"n", std::int64_t{-5}}});
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
  EXPECT_EQ(doc.object().value("text").toString(), QString::fromUtf8("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
  EXPECT_EQ(doc.object().value("n").toInteger(), -5);
}

// Several processes share one script and one log, as the programs of a test
// do: every answer is taken by exactly one of them, and every log line
// arrives whole.
TEST_F(UiScript, ProcessesTakingAnswersAtOnceNeitherShareNorLoseOne) {
  std::string script;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // The number makes every answer distinct, so a count per text shows sharing or loss. Odd
    // answers carry quotes to put escaping under load, and every third line ends in CR LF.
    expected.push_back("answer " + std::to_string(i) + (i % 2 ? " with \"quotes\"" : ""));
    script += expected.back() + (i % 3 ? "\n" : "\r\n");
  }
  useScript(script);
  useLog();

  std::vector<pid_t> children;
  for (int child = 0; child < 6; ++child) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The loop tests whether an answer is present, not its content, so it ends when the script
      // has run out.
      while (auto answer = uiscript::takeAnswer()) {
        uiscript::log({{"child", std::int64_t{child}}, {"answer", *answer}});
      }
      // _exit ends the child here, without running the exit handlers or flushing the stdio buffers
      // copied from the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  // All children must have ended before the log is read, or lines still to be written would count
  // as lost.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::string, int> taken;
  for (const auto& line : lines(readFile(log_))) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    ++taken[doc.object().value("answer").toString().toStdString()];
  }
  for (const auto& answer : expected) {
    // Indexing adds a missing answer with the count 0, so a lost answer fails as 0 and a shared
    // one as 2 or more.
    EXPECT_EQ(taken[answer], 1) << answer;
  }
  for (const auto& [answer, times] : taken) {
    EXPECT_NE(std::find(expected.begin(), expected.end(), answer), expected.end())
        << "taken but never in the script: " << answer;
  }
  EXPECT_EQ(readFile(script_), "");
}

}  // namespace

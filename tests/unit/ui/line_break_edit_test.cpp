/*
 * Drives a LineBreakEdit with Qt events and checks that a line break keeps its kind, CR, LF or CR
 * LF, until an edit removes it. A typical test sets the text with setContent, places the caret
 * with putCaret, sends keys, input-method, clipboard or drag events, and compares content() with
 * the expected text, usually through shown() so that a failure spells out the breaks. The kFilter
 * table is shared by the typing, input-method, paste and drop tests. The code page set for testing
 * is not part of the widget, so the fixture sets it again before a test runs.
 */
#include "ui/line_break_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "os/codepage.h"

using pel::codepage::CodePage;
using pel::ui::LineBreakEdit;

namespace {

// One application for the whole program, on the platform CTest chooses
// (offscreen).
class Application : public ::testing::Environment {
 public:
  // Runs after main has started and before the first test, so the application exists before a
  // fixture builds its widget. QApplication keeps a reference to argc and uses argv for as long as
  // it lives, which is why they are static and not locals.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "line_break_edit_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  // Destroys the application while main is still running, not during the destruction of static
  // objects.
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
// The constant is there for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new Application);

// Text as the tests write it: a UTF-8 literal.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The text with its breaks spelled out, for failure messages.
std::string shown(const QString& text) {
  // Builds pure ASCII: whatever is not printable is written as its UTF-16 unit in hex, so U+0141
  // becomes <U+141>. A character outside the BMP comes out as its two surrogates.
  std::string out;
  for (QChar ch : text) {
    switch (ch.unicode()) {
      case '\r': out += "<CR>"; break;
      case '\n': out += "<LF>"; break;
      case '\t': out += "<TAB>"; break;
      default:
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7F) {
          out += "<U+" + QString::number(ch.unicode(), 16).toUpper().toStdString() + ">";
        } else {
          out += static_cast<char>(ch.unicode());
        }
    }
  }
  return out;
}

// Types characters as a keyboard with such keys would: one key press and
// release per character, carrying its text (QTest::keyClicks passes only
// Latin-1 through).
void typeText(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is sent as one key press, since half a pair is no character that a code
    // page could be asked about. The index then skips the second half.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString one = text.mid(i, n);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    i += n - 1;
  }
}

// Without an anchor this only moves the caret. With one, the anchor is placed first and the caret
// then moves away from it with KeepAnchor, so putCaret(e, 3, 1) selects positions 1 to 3 with the
// caret at 3.
void putCaret(LineBreakEdit& edit, int position, int anchor = -1) {
  QTextCursor c = edit.textCursor();
  c.setPosition(anchor < 0 ? position : anchor);
  if (anchor >= 0) c.setPosition(position, QTextCursor::KeepAnchor);
  edit.setTextCursor(c);
}

// GoogleTest builds a new fixture, and so a new widget, for each test: a read-only flag or an undo
// history does not carry over. The code page would, as the filter tests end on UTF-8, hence the
// reset in SetUp.
class LineBreakEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::codepage::setSystemForTesting(CodePage::Windows1252);
    edit.resize(300, 200);
    edit.show();
  }
  LineBreakEdit edit;
};

struct RoundTripRow {
  const char* row;
  const char* text;  // UTF-8
};

// Rows of text that must come back exactly, both as given and after an edit
// that leaves the text as it was (which reads it back from the document).
const RoundTripRow kRoundTrip[] = {
    {"mixed breaks", "a\r\nb\nc\rd"},
    {"empty", ""},
    {"only CR LF", "\r\n"},
    {"runs of breaks", "\n\n\r\r\n\r\n\n"},
    {"CR before CR LF", "a\r\r\nb"},
    {"LF CR is two breaks", "a\n\rb"},
    {"break at the end", "abc\r\n"},
    {"break at the start", "\nabc"},
    {"separators the layout breaks at", "x\xE2\x80\xA9y\xEF\xB7\x90z\xEF\xB7\x91w"},
    {"line separator", "a\xE2\x80\xA8" "b"},
    {"no-break space and tab", "a\xC2\xA0" "b\tc"},
    {"byte carriers and C1", "\xEF\x9E\x80\xEF\x9F\xBF\xC2\x81"},
    {"outside the code page", "\xC5\x81\xF0\x9F\x98\x80"},
    {"object replacement and form feed", "a\xEF\xBF\xBC" "b\x0C" "c"},
};

TEST_F(LineBreakEditTest, TextComesBackAsItWasGiven) {
  for (const auto& r : kRoundTrip) {
    edit.setContent(q(r.text));
    EXPECT_EQ(shown(edit.content()), shown(q(r.text))) << r.row;
  }
}

// Typing x and deleting it again changes the document, so content() can't simply hand back the
// string that setContent was given.
TEST_F(LineBreakEditTest, TextComesBackAfterAnEditThatUndoesItself) {
  for (const auto& r : kRoundTrip) {
    edit.setContent(q(r.text));
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "x");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(shown(edit.content()), shown(q(r.text))) << r.row;
  }
}

// One edit: before is set, the caret goes to position, keys runs, and the content must equal
// after. A row that needs a selection makes it inside keys, which overrides position.
struct EditRow {
  const char* row;
  const char* before;
  int position;  // where the caret goes before the keys
  std::function<void(LineBreakEdit&)> keys;
  const char* after;
};

void press(LineBreakEdit& e, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(&e, key, mods);
}

// A new break is CR LF whatever its neighbours are, and goes in front of the break that ended the
// line: Enter at 2 in "ab\rcd" gives "ab\r\n\rcd", where the old CR now ends the empty line.
TEST_F(LineBreakEditTest, EditsChangeExactlyTheBreaksTheyTouch) {
  // Positions count one per character and one per break: in "a\r\nb\nc\rd"
  // a is 0, b is 2, c is 4, d is 6.
  const EditRow rows[] = {
      {"Enter in a line ending with LF", "ab\ncd", 1, [](auto& e) { press(e, Qt::Key_Return); },
       "a\r\nb\ncd"},
      {"Enter at the end of a line ending with CR", "ab\rcd", 2, [](auto& e) { press(e, Qt::Key_Return); },
       "ab\r\n\rcd"},
      {"Enter at the start of a line after LF", "ab\ncd", 3, [](auto& e) { press(e, Qt::Key_Return); },
       "ab\n\r\ncd"},
      {"keypad Enter", "ab", 1, [](auto& e) { press(e, Qt::Key_Enter, Qt::KeypadModifier); }, "a\r\nb"},
      {"Shift+Enter is a break too", "ab", 1, [](auto& e) { press(e, Qt::Key_Return, Qt::ShiftModifier); },
       "a\r\nb"},
      {"Enter replaces the selection", "abcd", 3,
       [](auto& e) {
         putCaret(e, 3, 1);
         press(e, Qt::Key_Return);
       },
       "a\r\nd"},
      {"Backspace joins at LF", "a\r\nb\nc\rd", 4, [](auto& e) { press(e, Qt::Key_Backspace); }, "a\r\nbc\rd"},
      {"Backspace joins at CR LF", "a\r\nb\nc\rd", 2, [](auto& e) { press(e, Qt::Key_Backspace); }, "ab\nc\rd"},
      {"Delete joins at CR", "a\r\nb\nc\rd", 5, [](auto& e) { press(e, Qt::Key_Delete); }, "a\r\nb\ncd"},
      {"Backspace after an empty line", "a\n\rb", 3, [](auto& e) { press(e, Qt::Key_Backspace); }, "a\nb"},
      {"Delete in an empty line", "a\n\rb", 2, [](auto& e) { press(e, Qt::Key_Delete); }, "a\nb"},
      {"Backspace in an empty line", "a\n\rb", 2, [](auto& e) { press(e, Qt::Key_Backspace); }, "a\rb"},
      {"deleting a selection across breaks", "ab\ncd\ref\r\ngh", 1,
       [](auto& e) {
         // Selects "b\ncd\re", from 1 to 7. Both breaks inside go with it, and the CR LF after f
         // stays because it lies outside the selection.
         putCaret(e, 7, 1);
         press(e, Qt::Key_Delete);
       },
       "af\r\ngh"},
      {"a selection from the start of a line", "ab\ncd\ref", 3,
       [](auto& e) {
         // Selects "cd\r": the LF before the selection must remain as the end of the first line,
         // and not be replaced by the deleted line's CR.
         putCaret(e, 6, 3);
         press(e, Qt::Key_Delete);
       },
       "ab\nef"},
      {"typing into an empty LF line, then Enter", "a\n\nb", 2,
       [](auto& e) {
         // Position 2 is the empty second line. After x the text is "a\nx\nb"; Enter adds CR LF
         // after x, and y lands on the new line, which keeps the LF that the empty line had.
         QTest::keyClicks(&e, "x");
         press(e, Qt::Key_Return);
         QTest::keyClicks(&e, "y");
       },
       "a\nx\r\ny\nb"},
      {"Tab inserts a tab", "ab", 1, [](auto& e) { press(e, Qt::Key_Tab); }, "a\tb"},
      {"undo gives the LF back", "a\r\nb\nc\rd", 4,
       [](auto& e) {
         // Backspace at the start of c removes the LF. Undo must restore that kind of break, not
         // just any break, or the text would come back with CR LF there.
         press(e, Qt::Key_Backspace);
         press(e, Qt::Key_Z, Qt::ControlModifier);
       },
       "a\r\nb\nc\rd"},
      {"redo drops it again", "a\r\nb\nc\rd", 4,
       [](auto& e) {
         press(e, Qt::Key_Backspace);
         press(e, Qt::Key_Z, Qt::ControlModifier);
         press(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
       },
       "a\r\nbc\rd"},
      {"cut and paste keep the breaks", "a\nb\rc", 0,
       [](auto& e) {
         // Cuts "a\nb" and leaves "\rc". Pasted at the end, it must bring its LF along, and the CR
         // left behind must not change.
         putCaret(e, 3, 0);
         press(e, Qt::Key_X, Qt::ControlModifier);
         e.moveCursor(QTextCursor::End);
         press(e, Qt::Key_V, Qt::ControlModifier);
       },
       "\rca\nb"},
  };
  for (const auto& r : rows) {
    edit.setContent(q(r.before));
    putCaret(edit, r.position);
    r.keys(edit);
    EXPECT_EQ(shown(edit.content()), shown(q(r.after))) << r.row;
  }
}

TEST_F(LineBreakEditTest, CopyGivesTheBreaksAsTheyAre) {
  edit.setContent(q("a\nb\rc\r\nd"));
  // Position 1 is the LF and 6 is d, so the selection starts and ends with a break: both outer
  // breaks must reach the clipboard in their own kind.
  putCaret(edit, 6, 1);
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(shown(QApplication::clipboard()->text()), shown(q("\nb\rc\r\n")));
}

// typed is what the user tries to enter under code page cp, and kept is what may arrive in the
// box. Refused characters are dropped without a replacement, and their neighbours stay.
struct FilterRow {
  const char* row;
  CodePage cp;
  const char* typed;
  const char* kept;
};

// The byte carriers here are U+F780 and U+F7FF. They are refused under UTF-8 as well, although
// UTF-8 can encode them, so being encodable is not the whole rule.
const FilterRow kFilter[] = {
    {"L with stroke under 1252", CodePage::Windows1252, "a\xC5\x81" "b", "ab"},
    {"euro sign under 1252", CodePage::Windows1252, "a\xE2\x82\xAC" "b", "a\xE2\x82\xAC" "b"},
    {"emoji under 1252", CodePage::Windows1252, "a\xF0\x9F\x98\x80" "b", "ab"},
    {"byte carrier under 1252", CodePage::Windows1252, "a\xEF\x9E\x80" "b", "ab"},
    {"C1 control under 1252", CodePage::Windows1252, "a\xC2\x81" "b", "ab"},
    {"L with stroke under UTF-8", CodePage::Utf8, "a\xC5\x81" "b", "a\xC5\x81" "b"},
    {"emoji under UTF-8", CodePage::Utf8, "a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80" "b"},
    {"byte carrier under UTF-8", CodePage::Utf8, "a\xEF\x9F\xBF" "b", "ab"},
};

TEST_F(LineBreakEditTest, OnlyWhatTheCodePageHoldsCanBeTyped) {
  for (const auto& r : kFilter) {
    pel::codepage::setSystemForTesting(r.cp);
    edit.setContent(QString());
    typeText(&edit, q(r.typed));
    EXPECT_EQ(shown(edit.content()), shown(q(r.kept))) << r.row;
  }
}

TEST_F(LineBreakEditTest, OnlyWhatTheCodePageHoldsCanBeEnteredByAnInputMethod) {
  for (const auto& r : kFilter) {
    pel::codepage::setSystemForTesting(r.cp);
    edit.setContent(QString());
    // The composition is shown first and then committed, as an input method does. The content is
    // compared after the commit, so neither preedit text left behind nor a refused character in
    // the commit would go unnoticed.
    QInputMethodEvent preedit(q(r.typed), {});
    QApplication::sendEvent(&edit, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(q(r.typed));
    QApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(shown(edit.content()), shown(q(r.kept))) << r.row;
  }
}

TEST_F(LineBreakEditTest, PastedTextIsFilteredAndKeepsItsBreaks) {
  for (const auto& r : kFilter) {
    pel::codepage::setSystemForTesting(r.cp);
    // The brackets mark the place of insertion: pasted text must land between them, and the
    // closing one ends up on a line of its own after the pasted CR LF.
    edit.setContent(q("[]"));
    putCaret(edit, 1);
    QApplication::clipboard()->setText(q(r.typed) + q("\n-\r\n"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown(edit.content()), shown(q("[") + q(r.kept) + q("\n-\r\n]"))) << r.row;
  }
}

TEST_F(LineBreakEditTest, DroppedTextIsFilteredAndKeepsItsBreaks) {
  for (const auto& r : kFilter) {
    pel::codepage::setSystemForTesting(r.cp);
    edit.setContent(q("[]"));
    QMimeData data;
    data.setText(q(r.typed) + q("\n-\r\n"));
    // The drop lands where the caret would go for a click at that point: at
    // the end of the one line.
    const QPoint at = edit.cursorRect(edit.document()->find(q("]"))).center() + QPoint(40, 0);
    // The events follow the order of a real drag: enter, move, drop. They go to the viewport,
    // which is the widget under the mouse in a scroll area. They hold only a pointer to data, so
    // it must outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    EXPECT_EQ(shown(edit.content()), shown(q("[]") + q(r.kept) + q("\n-\r\n"))) << r.row;
  }
}

// The filter guards what the user enters, not setContent: U+0141 and U+F780 are both refused when
// typed under Windows-1252, but must come back here.
TEST_F(LineBreakEditTest, TextSetByTheProgramIsNotFiltered) {
  pel::codepage::setSystemForTesting(CodePage::Windows1252);
  edit.setContent(q("\xC5\x81\xEF\x9E\x80"));
  EXPECT_EQ(shown(edit.content()), shown(q("\xC5\x81\xEF\x9E\x80")));
}

// changes says whether action alters the text, and so whether contentChanged is expected exactly
// once or not at all.
struct SignalRow {
  const char* row;
  std::function<void(LineBreakEdit&)> action;
  bool changes;
};

TEST_F(LineBreakEditTest, ContentChangedOncePerChangeAndNeverForSetContent) {
  const SignalRow rows[] = {
      {"setContent", [](auto& e) { e.setContent(q("other\ntext")); }, false},
      {"typing a character", [](auto& e) { QTest::keyClicks(&e, "x"); }, true},
      {"typing a character the code page lacks", [](auto& e) { typeText(&e, q("\xC5\x81")); }, false},
      {"Enter", [](auto& e) { press(e, Qt::Key_Return); }, true},
      {"Backspace", [](auto& e) { press(e, Qt::Key_Backspace); }, true},
      {"Backspace at the start", [](auto& e) { e.moveCursor(QTextCursor::Start); press(e, Qt::Key_Backspace); },
       false},
      {"pasting several lines",
       [](auto& e) {
         // Four lines with three kinds of break arrive in one paste and must count as one change,
         // not one per line or per break.
         QApplication::clipboard()->setText(q("1\n2\r\n3\r4"));
         press(e, Qt::Key_V, Qt::ControlModifier);
       },
       true},
      {"moving the caret", [](auto& e) { press(e, Qt::Key_Left); }, false},
  };
  for (const auto& r : rows) {
    edit.setContent(q("ab\r\ncd"));
    putCaret(edit, 2);
    // The spy is attached after the text and caret are set, so it counts only what the action
    // causes.
    QSignalSpy spy(&edit, &LineBreakEdit::contentChanged);
    r.action(edit);
    EXPECT_EQ(spy.count(), r.changes ? 1 : 0) << r.row;
  }
}

TEST_F(LineBreakEditTest, UndoIsAChangeToo) {
  edit.setContent(q("ab"));
  edit.moveCursor(QTextCursor::End);
  QTest::keyClicks(&edit, "c");
  // Attached after the c is typed: the single signal expected is the one from the undo.
  QSignalSpy spy(&edit, &LineBreakEdit::contentChanged);
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(edit.content(), q("ab"));
}

TEST_F(LineBreakEditTest, SetContentForgetsTheUndoHistory) {
  edit.setContent(q("ab"));
  edit.moveCursor(QTextCursor::End);
  QTest::keyClicks(&edit, "c");
  // This must clear the history, or the Ctrl+Z below could bring back text from before the call.
  edit.setContent(q("new\n"));
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(shown(edit.content()), shown(q("new\n")));
}

// Return is worth testing apart from other keys because it inserts this class's own CR LF break,
// and that path must respect the read-only state too.
TEST_F(LineBreakEditTest, ALockedBoxTakesNoEnter) {
  edit.setContent(q("ab\ncd"));
  edit.setReadOnly(true);
  putCaret(edit, 1);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(shown(edit.content()), shown(q("ab\ncd")));
}

TEST_F(LineBreakEditTest, ClickedOnLeftButtonRelease) {
  edit.setContent(q("some text"));
  QSignalSpy spy(&edit, &LineBreakEdit::clicked);
  // The right button goes first, so the count must still be 0 before the left click raises it to
  // 1.
  QTest::mouseClick(edit.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(spy.count(), 0) << "right button";
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(spy.count(), 1) << "left button";
}

}  // namespace

// Find goes over the text as shown, each break one position whatever its
// kind, and a match never spans a break.
TEST_F(LineBreakEditTest, FindSelectsTheNextAndThePreviousGoingRound) {
  edit.setContent(q("ab\r\nAb\nx\rab"));  // "ab" at 0, "Ab" at 3, "ab" at 8
  putCaret(edit, 1);
  struct Step {
    bool backward;
    int start;
  };
  // The steps form a chain, each searching from the match the one before selected. From the caret
  // at 1, forward finds 3 (case is ignored), then 8, then wraps to 0; backward from 0 wraps to 8,
  // then finds 3 and 0.
  const Step steps[] = {{false, 3}, {false, 8}, {false, 0}, {true, 8}, {true, 3}, {true, 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(edit.findText(q("ab"), s.backward));
    EXPECT_EQ(edit.textCursor().selectionStart(), s.start) << (s.backward ? "backward" : "forward");
    EXPECT_EQ(edit.textCursor().selectionEnd(), s.start + 2);
  }
  // A search that finds nothing, or is given an empty text, returns false and leaves the selection
  // of the last step, which starts at 0.
  EXPECT_FALSE(edit.findText(q("b\r\nA"), false)) << "no match across a break";
  EXPECT_FALSE(edit.findText(q("zz"), true));
  EXPECT_FALSE(edit.findText(q(""), false));
  EXPECT_EQ(edit.textCursor().selectionStart(), 0) << "the selection stays";
  EXPECT_EQ(edit.content(), q("ab\r\nAb\nx\rab")) << "the text is untouched";
  // Selects everything: the three breaks count one each, so the text is 10 positions long although
  // CR LF takes two characters.
  putCaret(edit, 10, 0);
  EXPECT_EQ(shown(edit.selectedContent()), shown(q("ab\r\nAb\nx\rab"))) << "the selection keeps its breaks";
}

// A drop of files of this machine is handed on, once it takes files; every
// other drop is text.
TEST_F(LineBreakEditTest, ADropOfFilesIsHandedOnAndInsertsNothing) {
  struct Row {
    const char* row;
    bool takesFiles;
    QList<QUrl> urls;
    QList<QByteArray> handed;  // nothing: inserted as text
  };
  // The second address covers two rules: the host localhost counts as this machine, and %FF, which
  // is not valid UTF-8, must arrive as that very byte. This is why paths are handed on as
  // QByteArray and not as QString.
  const QList<QUrl> local = {QUrl::fromLocalFile(q("/tmp/a b.txt")), QUrl(q("file://localhost/tmp/%C3%A9%FF.txt"))};
  const Row rows[] = {
      {"files", true, local, {"/tmp/a b.txt", "/tmp/\xC3\xA9\xFF.txt"}},
      {"files, the box taking none", false, local, {}},
      {"an address of another machine", true, {QUrl(q("https://example.org/a.txt"))}, {}},
      {"a file of another host", true, {QUrl(q("file://server/share/a.txt"))}, {}},
      {"a file and an address", true, {local.front(), QUrl(q("https://example.org/"))}, {}},
  };
  for (const Row& r : rows) {
    edit.setContent(q(""));
    edit.setTakesFiles(r.takesFiles);
    QSignalSpy handed(&edit, &LineBreakEdit::filesDropped);
    QMimeData data;
    data.setUrls(r.urls);
    data.setText(q("as text"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    // A drop is handed on whole or not at all: one foreign address among local files makes the
    // entire drop text, with no signal for the local ones.
    if (r.handed.isEmpty()) {
      EXPECT_EQ(handed.count(), 0) << r.row;
      EXPECT_EQ(shown(edit.content()), "as text") << r.row;
    } else {
      ASSERT_EQ(handed.count(), 1) << r.row;
      // The first front() is the first emission, the second its first argument, which holds all
      // the paths in the order of the drop.
      EXPECT_EQ(handed.front().front().value<QList<QByteArray>>(), r.handed) << r.row;
      EXPECT_EQ(shown(edit.content()), "") << r.row;
    }
  }
  edit.setTakesFiles(false);
}

// Pasting files copied in a file manager stays a paste of their text.
TEST_F(LineBreakEditTest, PastingFilesIsPastingText) {
  edit.setContent(q(""));
  edit.setTakesFiles(true);
  // Allocated with new because the clipboard takes ownership in setMimeData, unlike the drop
  // events above, which only borrow their data.
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(q("/tmp/a.txt"))});
  data->setText(q("file:///tmp/a.txt"));
  QApplication::clipboard()->setMimeData(data);
  QSignalSpy handed(&edit, &LineBreakEdit::filesDropped);
  edit.paste();
  EXPECT_EQ(handed.count(), 0);
  EXPECT_EQ(shown(edit.content()), "file:///tmp/a.txt");
  edit.setTakesFiles(false);
}

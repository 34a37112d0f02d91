// The forms layer's controls on Qt's offscreen platform: labels, command
// buttons with the form's Enter and Escape and captions that fit, shapes, the
// drive, directory and file lists on a machine root of the test's own, the
// classic look, and the clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProxyStyle>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidget>

#include "list_filled.h"
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/clipboard.h"
#include "ui/command_button.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/file_list.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/look.h"
#include "os/machine.h"
#include "dialogs/msgbox.h"
#include "ui/shape.h"
#include "temp_root.h"
#include "ui/textbox.h"

namespace pel::ui {
namespace {

using pel::test::TempRoot;

// One Application serves every test of the program, built by the first call and never destroyed,
// so no teardown of it runs at exit. The argument count and vector are static because Qt expects
// them to stay valid for as long as the application object lives.
Application& app() {
  static int argc = 1;
  static char name[] = "ui_controls_test";
  static char* argv[] = {name, nullptr};
  static Application* a = new Application(argc, argv, "uitest", "UI Test");
  return *a;
}

// Any size the test gave the form earlier is replaced here. The wait for an active window matters
// because the focus and key checks depend on it. ASSERT_TRUE returns from this helper only: a
// failed wait marks the test as failed, but the calling test carries on.
void showForm(Form& form) {
  form.setBounds({0, 0, 9000, 6000});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.window()));
}

// A list's view, once its window's first reading of the folder has filled it
// (a file list's view holds a model of its names, a directory list's items).
QListView* viewOf(const Control& c) {
  auto* view = qobject_cast<QListView*>(c.widget());
  if (view) {
    EXPECT_TRUE(pel::test::waitForList(view)) << "the folder was never read";
  }
  return view;
}

QListWidget* dirViewOf(const DirList& c) {
  auto* view = qobject_cast<QListWidget*>(viewOf(c));
  EXPECT_NE(view, nullptr) << "a directory list shows items";
  return view;
}

std::vector<std::string> rowsOf(const Control& c) {
  std::vector<std::string> out;
  auto* view = viewOf(c);
  if (!view) return out;
  for (int i = 0; i < view->model()->rowCount(); ++i) {
    out.push_back(view->model()->index(i, 0).data().toString().toStdString());
  }
  return out;
}

// The match is exact, case included, so "docs" does not find "Docs". The result is a row of the
// widget, which in a directory list counts the ancestors too, and is therefore not the same number
// as listIndex(). No match gives -1, which rowCenter must not be handed.
int rowNamed(const Control& c, const std::string& text) {
  std::vector<std::string> rows = rowsOf(c);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == text) return static_cast<int>(i);
  }
  return -1;
}

QPoint rowCenter(const Control& c, int row) {
  auto* view = viewOf(c);
  return view->visualRect(view->model()->index(row, 0)).center();
}

// The first column of `rect` where something other than the white ground is drawn.
int firstInk(const QImage& image, const QRect& rect) {
  // A whole column is searched before the next one is tried, so the first hit is the leftmost
  // drawn column, whatever its height in the row. A rectangle that is white throughout gives -1.
  for (int x = rect.left(); x <= rect.right(); ++x) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      if (image.pixelColor(x, y) != QColor(Qt::white)) return x;
    }
  }
  return -1;
}

// One of the suite's list pictures, as drawn into resources/.
QImage listPicture(const char* name) {
  // QImage compares unequal when the formats differ, so the file is brought to ARGB32 here and
  // samePicture brings the icon's image to the same format.
  return QImage(QString(PEL_SOURCE_DIR "/resources/") + name + ".png").convertToFormat(QImage::Format_ARGB32);
}

// The icon is asked for 16 by 16, the size of the list drawings. An icon holding only a larger
// drawing would hand back a scaled one, and the exact comparison would fail.
bool samePicture(const QIcon& icon, const QImage& picture) {
  return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) == picture;
}

// Whether `picture` is painted somewhere inside `rect` of `shot`, as it is:
// each of its opaque pixels in place (its transparent ones show the ground).
bool paintsPicture(const QImage& shot, const QRect& rect, const QImage& picture) {
  // Tries each top left corner at which the picture still fits whole. QRect::bottom() is the last
  // row inside, hence the + 1: in a rectangle with rows 0 to 19, a picture 16 high is tried at
  // tops 0 to 4, since 4 + 16 <= 20.
  for (int top = rect.top(); top + picture.height() <= rect.bottom() + 1; ++top) {
    for (int left = rect.left(); left + picture.width() <= rect.right() + 1; ++left) {
      // The flag ends both inner loops at the first opaque pixel that differs, so most positions
      // cost only a few comparisons. A picture with no opaque pixel, or with no pixels, would
      // count as found at the first position, so callers have to make sure theirs is a real one.
      bool all = true;
      for (int y = 0; all && y < picture.height(); ++y) {
        for (int x = 0; all && x < picture.width(); ++x) {
          const QRgb p = picture.pixel(x, y);
          if (qAlpha(p) == 255 && shot.pixel(left + x, top + y) != p) all = false;
        }
      }
      if (all) return true;
    }
  }
  return false;
}

void clickRow(const Control& c, int row) {
  auto* view = viewOf(c);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(c, row));
}

// What the window system sends for a double-click: a click, then the second
// press as a double-click, and its release.
void doubleClickRow(const Control& c, int row) {
  auto* view = viewOf(c);
  const QPoint at = rowCenter(c, row);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// C: holds C:\docs with folders, files and hidden entries; D: is a disk with
// a label; E: is a drive whose medium is missing. The process starts in
// C:\docs.
class ListsTest : public ::testing::Test {
 protected:
  // The application comes first, then the folders and drives, and entering C:\docs comes last
  // because the folder has to exist by then. Lists made in a test start from that current
  // directory, which is why so many expectations begin at "c:" or "C:\docs".
  void SetUp() override {
    app();
    // The names mix upper and lower case on purpose: a plain byte order would put "Letters" and
    // "Reports" before "archive", so the expected order shows whether case is ignored. The names
    // with a leading dot are the hidden entries.
    for (const char* f : {"docs/Letters/Old", "docs/archive", "docs/Reports", "docs/.cache"}) {
      root.makeFolder(root.host(std::string("drive_c/") + f));
    }
    for (const char* f : {"docs/b.TXT", "docs/a.txt", "docs/Notes.ini", "docs/.secret.txt", "docs/Letters/dear.txt"}) {
      root.writeFile(root.host(std::string("drive_c/") + f), "x");
    }
    root.makeFolder(root.host("disk_d/Work"));
    root.writeFile(root.host("disk_d/plan.txt"), "x");
    root.addDrive('D', root.host("disk_d"));
    // The label is read from a file beside the drive's entry. Its line end is no part of the
    // label: the list is expected to show "d: [WORK]".
    root.writeFile(root.host("dosdevices/d:.label"), "WORK\n");
    // The folder no_medium is deliberately not created, which is what makes E: a drive without a
    // medium. A test puts the medium in simply by writing a file below it.
    root.addDrive('E', root.host("no_medium"));
    root.enter(root.host("drive_c/docs"));
  }

  // GoogleTest makes a new fixture for each test and builds its members before SetUp runs, so in
  // the first test the form exists before app() is called. Controls declared in a test body are
  // destroyed before the form, and the form before the root, as members go in reverse order.
  TempRoot root;
  Form form{"Form1"};
};

// SetUp adds only D: and E:, so c: and z: come with the root itself. E: is listed although its
// medium is missing. The entries are read once before the form is shown, and the combo box is
// compared with them afterwards.
TEST_F(ListsTest, DriveListShowsEachDriveWithItsLabel) {
  DriveList drives(form, "Drive1");
  std::vector<std::string> entries;
  for (int i = 0; i < drives.listCount(); ++i) entries.push_back(drives.list(i));
  EXPECT_EQ(entries, (std::vector<std::string>{"c:", "d: [WORK]", "e:", "z:"}));
  EXPECT_EQ(drives.drive(), "c:");
  showForm(form);
  auto* box = qobject_cast<QComboBox*>(drives.widget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText().toStdString(), "c:");
  EXPECT_EQ(box->itemText(1).toStdString(), "d: [WORK]");
}

// Only the letter at the start of the text counts: "d: [OTHER]" selects the entry "d: [WORK]" in
// spite of the wrong label. A text that names no drive gives an error, keeps the old drive and
// raises no event. Naming the current drive succeeds but raises no event either.
TEST_F(ListsTest, SetDriveTakesTheFirstLetter) {
  struct Row {
    const char* name;
    const char* text;
    int error;
    const char* drive;
    bool fires;
  };
  const Row rows[] = {
      {"a folder of D:", "D:\\Work", 0, "d: [WORK]", true},
      {"an entry's own text", "d: [OTHER]", 0, "d: [WORK]", true},
      {"a drive without a medium", "e", 0, "e:", true},
      {"the drive it is on", "C:", 0, "c:", false},
      {"no such drive", "q:", err::DeviceUnavailable, "c:", false},
      {"no letter", "", err::DeviceUnavailable, "c:", false},
      {"a digit", "1:", err::DeviceUnavailable, "c:", false},
  };
  // A new list for each row starts at c: again, so no row depends on the one before it.
  for (const Row& r : rows) {
    DriveList drives(form, "Drive1");
    bool fired = false;
    drives.onChange = [&] { fired = true; };
    Status s = drives.setDrive(r.text);
    EXPECT_EQ(s.number(), r.error) << r.name;
    EXPECT_EQ(drives.drive(), r.drive) << r.name;
    EXPECT_EQ(fired, r.fires) << r.name;
  }
}

TEST_F(ListsTest, DriveListFollowsTheUserAndSeesNewDrives) {
  DriveList drives(form, "Drive1");
  std::vector<std::string> seen;
  // The handler reads the drive back from the control, so the test also shows that the new value
  // is in place before onChange is called.
  drives.onChange = [&] { seen.push_back(drives.drive()); };
  showForm(form);
  drives.setFocus();
  QTest::keyClick(drives.widget(), Qt::Key_Down);
  EXPECT_EQ(seen, std::vector<std::string>{"d: [WORK]"});

  // This drive appears after the list was filled, so setDrive has to look at the machine again
  // instead of searching only the entries it already holds.
  root.makeFolder(root.host("disk_f"));
  root.addDrive('F', root.host("disk_f"));
  ASSERT_TRUE(drives.setDrive("f:"));
  EXPECT_EQ(drives.drive(), "f:");
  EXPECT_EQ(qobject_cast<QComboBox*>(drives.widget())->currentText().toStdString(), "f:");
}

TEST_F(ListsTest, DirListShowsAncestorsThenSubfolders) {
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  EXPECT_EQ(dirs.path(), "C:\\docs");
  EXPECT_EQ(dirs.listIndex(), -1);
  EXPECT_EQ(dirs.list(-1), "C:\\docs");
  EXPECT_EQ(dirs.list(-2), "C:\\");
  EXPECT_EQ(dirs.list(-3), "");
  EXPECT_EQ(dirs.list(0), "C:\\docs\\archive");
  EXPECT_EQ(dirs.list(2), "C:\\docs\\Reports");
  EXPECT_EQ(dirs.list(3), "");
  showForm(form);
  // Hidden folders stay out; the subfolders sort without regard to case.
  EXPECT_EQ(rowsOf(dirs), (std::vector<std::string>{"c:\\", "docs", "archive", "Letters", "Reports"}));
  auto* view = dirViewOf(dirs);
  EXPECT_EQ(view->currentRow(), 1) << "the current folder is selected";
  // Each ancestor steps right; the subfolders stand one step below the current folder.
  const QImage image = view->viewport()->grab().toImage();
  std::vector<int> starts;
  for (int row = 0; row < view->count(); ++row) starts.push_back(firstInk(image, view->visualItemRect(view->item(row))));
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  EXPECT_EQ(starts[2], starts[3]);
  EXPECT_EQ(starts[3], starts[4]);
}

// The path keeps the caller's spelling, short name included, apart from the drive letter, which
// becomes upper case. The rows instead show the names on the disk: "WINDOWS" appears as "windows"
// and "startm~1" as "Start Menu".
TEST_F(ListsTest, DirListShowsTheDisksNamesAndKeepsThePathAsWritten) {
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  showForm(form);
  ASSERT_TRUE(dirs.setPath("c:\\WINDOWS\\startm~1"));
  EXPECT_EQ(dirs.path(), "C:\\WINDOWS\\startm~1");
  EXPECT_EQ(rowsOf(dirs), (std::vector<std::string>{"c:\\", "windows", "Start Menu", "Programs"}));
}

TEST_F(ListsTest, DirListSetPath) {
  root.writeFile(root.host("drive_c/windows/x.txt"), "x");
  // Changing the directory on D: leaves C: as the current drive, so "d:" alone now means D:\Work
  // while new lists still start in C:\docs. The row with "d:\\" shows the difference: it asks for
  // the root.
  ASSERT_TRUE(machine::chDir("D:\\Work"));  // D:'s own current directory
  struct Row {
    const char* name;
    const char* text;
    int error;
    const char* path;
    bool fires;
  };
  const Row rows[] = {
      {"a subfolder by name", "Letters\\Old", 0, "C:\\docs\\Letters\\Old", true},
      {"the parent", "..", 0, "C:\\", true},
      {"a full path", "C:\\WINDOWS", 0, "C:\\WINDOWS", true},
      {"another drive's current directory", "d:", 0, "D:\\Work", true},
      {"an upper-case drive", "D:", 0, "D:\\Work", true},
      {"a drive list's entry", "d: [WORK]", 0, "D:\\Work", true},
      {"a folder that looks like a label", "d:[WORK]", err::PathNotFound, "C:\\docs", false},
      {"a drive's root", "d:\\", 0, "D:\\", true},
      {"the folder it shows", "c:\\DOCS", 0, "C:\\docs", false},
      {"a drive without a medium", "e:", err::DeviceUnavailable, "C:\\docs", false},
      {"a folder on it", "E:\\x", err::DeviceUnavailable, "C:\\docs", false},
      {"no such drive", "q:", err::DeviceUnavailable, "C:\\docs", false},
      {"a missing folder", "C:\\nope", err::PathNotFound, "C:\\docs", false},
      {"a file", "C:\\windows\\x.txt", err::PathNotFound, "C:\\docs", false},
  };
  // Each row gets a list that starts in C:\docs. With a shared list, relative texts such as ".."
  // would depend on the rows before them. A failed setPath must leave both the path and the event
  // untouched.
  for (const Row& r : rows) {
    DirList dirs(form, "Dir1");
    dirs.setBounds({100, 100, 3000, 3000});
    bool fired = false;
    dirs.onChange = [&] { fired = true; };
    Status s = dirs.setPath(r.text);
    EXPECT_EQ(s.number(), r.error) << r.name;
    EXPECT_EQ(dirs.path(), r.path) << r.name;
    EXPECT_EQ(fired, r.fires) << r.name;
  }
  EXPECT_EQ(machine::curDir(), "C:\\docs") << "a list never changes the current directory";
}

TEST_F(ListsTest, DirListMovesOnDoubleClickAndEnterOnly) {
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  CommandButton ok(form, "Command1", "OK");
  ok.setDefault(true);
  bool clicked = false;
  ok.onClick = [&] { clicked = true; };
  std::vector<std::string> changes;
  dirs.onChange = [&] { changes.push_back(dirs.path()); };
  showForm(form);

  clickRow(dirs, rowNamed(dirs, "Letters"));
  EXPECT_EQ(dirs.listIndex(), 1);
  EXPECT_EQ(dirs.path(), "C:\\docs") << "a single click only selects";

  doubleClickRow(dirs, rowNamed(dirs, "Letters"));
  EXPECT_EQ(dirs.path(), "C:\\docs\\Letters");
  EXPECT_EQ(rowsOf(dirs), (std::vector<std::string>{"c:\\", "docs", "Letters", "Old"}));
  EXPECT_EQ(dirs.listIndex(), -1);

  doubleClickRow(dirs, 0);
  EXPECT_EQ(dirs.path(), "C:\\");

  dirs.setFocus();
  auto* view = dirViewOf(dirs);
  view->setCurrentRow(rowNamed(dirs, "docs"));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(dirs.path(), "C:\\docs");
  EXPECT_FALSE(clicked) << "the directory list keeps Enter from the default button";
  EXPECT_EQ(changes, (std::vector<std::string>{"C:\\docs\\Letters", "C:\\", "C:\\docs"}));
}

// Follows a failure through three linked lists. Choosing E: makes the directory list fail, so it
// keeps its path and raises no event, and the file list therefore stays put as well. The handler
// then sets the drive list from the directory list's path, whose first letter is C. That is
// another change of drive made inside the handler, and it must not add a second error.
TEST_F(ListsTest, DriveWithoutMediumAndTheRecovery) {
  DriveList drives(form, "Drive1");
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  FileList files(form, "File1");
  files.setBounds({3200, 100, 3000, 3000});
  std::vector<int> errors;
  // The classic handlers: the directory list follows the drive, the file
  // list the directory; a drive that fails puts the drive list back.
  drives.onChange = [&] {
    Status s = dirs.setPath(drives.drive());
    if (!s) {
      errors.push_back(s.number());
      (void)drives.setDrive(dirs.path());
    }
  };
  dirs.onChange = [&] { (void)files.setFileName(dirs.path()); };
  showForm(form);

  // setDrive succeeds although the drive cannot be read, because the drive list checks only that
  // the drive exists. By the time it returns, the handler has already put the list back to c:.
  ASSERT_TRUE(drives.setDrive("e:"));
  EXPECT_EQ(errors, std::vector<int>{err::DeviceUnavailable});
  EXPECT_EQ(drives.drive(), "c:");
  EXPECT_EQ(dirs.path(), "C:\\docs");
  EXPECT_EQ(files.path(), "C:\\docs");

  root.writeFile(root.host("no_medium/disk.txt"), "x");  // the medium is in
  // The same call now goes through the whole chain. No directory was chosen on E:, so "e:" leads
  // to its root, and the error count stays at the one from the first attempt.
  ASSERT_TRUE(drives.setDrive("e:"));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(dirs.path(), "E:\\");
  EXPECT_EQ(files.path(), "E:\\");
  EXPECT_EQ(rowsOf(files), std::vector<std::string>{"disk.txt"});
}

// The lists show the suite's own pictures, not the style's or the desktop
// theme's: open folders for the path (the selected current folder too, not
// tinted by the highlight), closed ones for its subfolders, a floppy drive for
// A: and B:, a hard disk for the other drives.
TEST_F(ListsTest, ListsShowTheSuitesPictures) {
  const QImage open = listPicture("folder_open");
  const QImage closed = listPicture("folder_closed");
  const QImage floppy = listPicture("drive_floppy");
  const QImage hard = listPicture("drive_hard");
  for (const QImage* p : {&open, &closed, &floppy, &hard}) ASSERT_EQ(p->size(), QSize(16, 16));
  ASSERT_NE(open, closed);
  ASSERT_NE(floppy, hard);

  root.makeFolder(root.host("floppy"));
  root.addDrive('A', root.host("floppy"));
  DriveList drives(form, "Drive1");
  drives.setBounds({100, 3200, 3000, 315});
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  showForm(form);

  auto* view = dirViewOf(dirs);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(rowsOf(dirs), (std::vector<std::string>{"c:\\", "docs", "archive", "Letters", "Reports"}));
  const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < view->count(); ++row) {
    const QImage& expected = row < 2 ? open : closed;
    EXPECT_TRUE(samePicture(view->item(row)->icon(), expected)) << "row " << row;
    EXPECT_TRUE(paintsPicture(shot, view->visualItemRect(view->item(row)), expected)) << "row " << row;
  }
  ASSERT_TRUE(dirs.setPath("C:\\docs\\Letters"));
  EXPECT_TRUE(samePicture(view->item(1)->icon(), open)) << "docs is on the path now";
  EXPECT_TRUE(samePicture(view->item(3)->icon(), closed)) << "Old";

  auto* box = qobject_cast<QComboBox*>(drives.widget());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->itemText(0).toStdString(), "a:");
  for (int i = 0; i < box->count(); ++i) {
    EXPECT_TRUE(samePicture(box->itemIcon(i), i == 0 ? floppy : hard)) << box->itemText(i).toStdString();
  }
  const QImage boxShot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_TRUE(paintsPicture(boxShot, boxShot.rect(), hard)) << "c:, the current drive";
  EXPECT_FALSE(paintsPicture(boxShot, boxShot.rect(), floppy));
}

// The directory list marks the entry with the focus, as the other controls
// do: Tab into it draws a mark that stands out (not a shade of the
// highlight) on the current folder's row, and changes nothing else.
TEST_F(ListsTest, DirListShowsTheFocus) {
  TextBox text(form, "Text1");
  text.setBounds({100, 100, 3000, 300});
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 500, 3000, 2500});
  showForm(form);
  auto* view = dirViewOf(dirs);
  text.setFocus();
  ASSERT_TRUE(text.widget()->hasFocus());
  const QImage before = view->viewport()->grab().toImage();
  QTest::keyClick(text.widget(), Qt::Key_Tab);
  ASSERT_TRUE(view->hasFocus()) << "Tab goes to the directory list";
  const QImage after = view->viewport()->grab().toImage();
  ASSERT_EQ(before.size(), after.size());
  const QRect current = view->visualItemRect(view->item(rowNamed(dirs, "docs")));
  auto far = [](QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 64;
  };
  int markedInside = 0, changedOutside = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      if (!current.contains(x, y)) {
        ++changedOutside;
      } else if (far(before.pixel(x, y), after.pixel(x, y))) {
        ++markedInside;
      }
    }
  }
  EXPECT_GT(markedInside, 0) << "the current folder's row shows the focus";
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(ListsTest, FileListPatterns) {
  struct Row {
    const char* pattern;
    std::vector<std::string> files;
  };
  const Row rows[] = {
      {"*.*", {"a.txt", "b.TXT", "Notes.ini"}},
      {"*.txt", {"a.txt", "b.TXT"}},
      {"*.ini; *.TXT", {"a.txt", "b.TXT", "Notes.ini"}},
      {"n*", {"Notes.ini"}},
      {"?.txt", {"a.txt", "b.TXT"}},
      {"*.doc", {}},
  };
  FileList files(form, "File1");
  files.setBounds({3200, 100, 3000, 3000});
  EXPECT_EQ(files.pattern(), "*.*");
  showForm(form);
  for (const Row& r : rows) {
    files.setPattern(r.pattern);
    std::vector<std::string> model;
    for (int i = 0; i < files.listCount(); ++i) model.push_back(files.list(i));
    EXPECT_EQ(model, r.files) << r.pattern;
    EXPECT_EQ(rowsOf(files), r.files) << r.pattern;
  }
}

// One text can carry a folder, a pattern or a file name, alone or with a folder in front. A file
// name selects the entry in the disk's spelling, so "B.txt" gives "b.TXT". A name that is not
// listed is no error and selects nothing, while a bad drive or folder leaves path and pattern as
// they were.
TEST_F(ListsTest, FileListSetFileName) {
  struct Row {
    const char* name;
    const char* text;
    int error;
    const char* path;
    const char* pattern;
    const char* selected;
  };
  const Row rows[] = {
      {"a folder", "C:\\docs\\Letters", 0, "C:\\docs\\Letters", "*.*", ""},
      {"a relative folder", "Letters", 0, "C:\\docs\\Letters", "*.*", ""},
      {"a drive", "d:", 0, "D:\\", "*.*", ""},
      {"a pattern", "*.ini", 0, "C:\\docs", "*.ini", ""},
      {"a folder and a pattern", "D:\\*.txt", 0, "D:\\", "*.txt", ""},
      {"a file", "B.txt", 0, "C:\\docs", "*.*", "b.TXT"},
      {"a file in a folder", "C:\\docs\\Letters\\DEAR.TXT", 0, "C:\\docs\\Letters", "*.*", "dear.txt"},
      {"a file not listed", "none.txt", 0, "C:\\docs", "*.*", ""},
      {"a drive without a medium", "e:", err::DeviceUnavailable, "C:\\docs", "*.*", ""},
      {"a missing folder", "C:\\nope\\x.txt", err::PathNotFound, "C:\\docs", "*.*", ""},
  };
  for (const Row& r : rows) {
    FileList files(form, "File1");
    files.setBounds({3200, 100, 3000, 3000});
    Status s = files.setFileName(r.text);
    EXPECT_EQ(s.number(), r.error) << r.name;
    EXPECT_EQ(files.path(), r.path) << r.name;
    EXPECT_EQ(files.pattern(), r.pattern) << r.name;
    EXPECT_EQ(files.fileName(), r.selected) << r.name;
  }
}

TEST_F(ListsTest, FileListFollowsTheDirectoryList) {
  DirList dirs(form, "Dir1");
  dirs.setBounds({100, 100, 3000, 3000});
  FileList files(form, "File1");
  files.setBounds({3200, 100, 3000, 3000});
  // The pattern is set before the folder changes, so the test shows that a file name holding only
  // a folder replaces the path and keeps the pattern.
  files.setPattern("*.txt");
  bool pathChanged = false;
  files.onPathChange = [&] { pathChanged = true; };
  dirs.onChange = [&] { (void)files.setFileName(dirs.path()); };
  showForm(form);
  doubleClickRow(dirs, rowNamed(dirs, "Letters"));
  EXPECT_EQ(files.path(), "C:\\docs\\Letters");
  EXPECT_EQ(files.pattern(), "*.txt");
  EXPECT_TRUE(pathChanged);
  EXPECT_EQ(rowsOf(files), std::vector<std::string>{"dear.txt"});
}

// Uses the control's own entries and no widget, so it also works on a form that was never shown.
std::vector<std::string> entriesOf(const FileList& files) {
  std::vector<std::string> out;
  for (int i = 0; i < files.listCount(); ++i) out.push_back(files.list(i));
  return out;
}

// Counts from 0 up, so it gives the subfolders as full paths and leaves out the current folder and
// its ancestors, which have negative indices.
std::vector<std::string> entriesOf(const DirList& dirs) {
  std::vector<std::string> out;
  for (int i = 0; i < dirs.listCount(); ++i) out.push_back(dirs.list(i));
  return out;
}

// The thread waits for events once (a timer due at once ends the wait).
void waitOnce() {
  bool ticked = false;
  // The timer guarantees an event, so the wait cannot block for good. The lambda holds a reference
  // to a local variable, which is sound because the loop does not end before the lambda has run.
  QTimer::singleShot(0, [&] { ticked = true; });
  while (!ticked) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The lists of one moment read a folder once between them: what is made in the
// folder meanwhile shows after a refresh, or once the thread has waited.
TEST_F(ListsTest, ListsShareAReadingUntilTheThreadWaits) {
  waitOnce();
  FileList files(form, "File1");
  DirList dirs(form, "Dir1");
  // The folder is read on a thread; the reading is the folder as it was by
  // the time a list is first asked for its entries at the latest.
  ASSERT_EQ(files.listCount(), 3);
  root.writeFile(root.host("drive_c/docs/late.txt"), "x");
  root.makeFolder(root.host("drive_c/docs/Late"));
  const std::vector<std::string> before{"a.txt", "b.TXT", "Notes.ini"};
  FileList second(form, "File2");
  EXPECT_EQ(entriesOf(second), before);
  second.setPattern("*.txt");
  EXPECT_EQ(entriesOf(second), (std::vector<std::string>{"a.txt", "b.TXT"}));
  ASSERT_TRUE(files.setPath("C:\\DOCS"));
  EXPECT_EQ(entriesOf(files), before);
  EXPECT_EQ(dirs.listCount(), 3);

  second.refresh();
  EXPECT_EQ(entriesOf(second), (std::vector<std::string>{"a.txt", "b.TXT", "late.txt"}));
  dirs.refresh();
  EXPECT_EQ(entriesOf(dirs), (std::vector<std::string>{"C:\\docs\\archive", "C:\\docs\\Late", "C:\\docs\\Letters",
                                                      "C:\\docs\\Reports"}));

  root.writeFile(root.host("drive_c/docs/later.txt"), "x");
  waitOnce();
  ASSERT_TRUE(files.setPath("C:\\docs"));
  EXPECT_EQ(entriesOf(files), (std::vector<std::string>{"a.txt", "b.TXT", "late.txt", "later.txt", "Notes.ini"}));
}

// A program reads the folder its lists begin in while it starts: the lists
// made then list the folder as that reading found it; once the thread has
// waited, a list reads the folder anew.
TEST_F(ListsTest, ListsMadeAtStartShareTheReadingAhead) {
  waitOnce();
  std::shared_ptr<const FolderReading> ahead = readFolderAhead("");
  ASSERT_NE(ahead, nullptr);
  ASSERT_EQ(ahead->entries().size(), 8u) << "C:\\docs: four files and four folders";
  root.writeFile(root.host("drive_c/docs/late.txt"), "x");
  FileList files(form, "File1");
  DirList dirs(form, "Dir1");
  EXPECT_EQ(entriesOf(files), (std::vector<std::string>{"a.txt", "b.TXT", "Notes.ini"}));
  EXPECT_EQ(dirs.listCount(), 3);
  waitOnce();
  FileList later(form, "File2");
  EXPECT_EQ(entriesOf(later), (std::vector<std::string>{"a.txt", "b.TXT", "late.txt", "Notes.ini"}));

  ASSERT_NE(readFolderAhead("C:\\docs\\Letters"), nullptr);
  ASSERT_TRUE(files.setPath("C:\\docs\\Letters"));
  EXPECT_EQ(entriesOf(files), (std::vector<std::string>{"dear.txt"}));
  EXPECT_EQ(readFolderAhead("C:\\docs\\missing"), nullptr);
  EXPECT_EQ(readFolderAhead("C:\\docs\\a.txt"), nullptr);
}

// A folder of many names read before the window is made fills the view
// after the window's first frame: the view waits for that, then holds them
// all, and the list gives them at once.
TEST_F(ListsTest, ManyNamesReadAheadFillTheViewAfterTheFirstFrame) {
  for (int k = 0; k < 1500; ++k) root.writeFile(root.host("drive_c/many/n" + std::to_string(10000 + k) + ".txt"), "");
  waitOnce();
  std::shared_ptr<const FolderReading> ahead = readFolderAhead("C:\\many");
  ASSERT_NE(ahead, nullptr);
  ASSERT_EQ(ahead->entries().size(), 1500u);
  Form many("Form1");
  FileList files(many, "File1");
  files.setBounds({100, 100, 3000, 3000});
  ASSERT_TRUE(files.setPath("C:\\many"));
  many.setBounds({0, 0, 9000, 6000});
  many.show();
  EXPECT_TRUE(files.widget()->property("pelmoraReading").toBool()) << "the window is shown before the names";
  auto* view = viewOf(files);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->model()->rowCount(), 1500);
  EXPECT_EQ(view->model()->index(1499, 0).data().toString(), QString("n11499.txt"));
  EXPECT_EQ(files.listCount(), 1500);
}

// Each event is recorded with the selected file, which shows that the selection is made before the
// handler runs. A double-click gives one click and one dblclick, not two clicks. Enter goes on to
// the default button, unlike in the directory list.
TEST_F(ListsTest, FileListClickDoubleClickAndEnter) {
  FileList files(form, "File1");
  files.setBounds({3200, 100, 3000, 3000});
  CommandButton ok(form, "Command1", "OK");
  ok.setDefault(true);
  std::vector<std::string> events;
  files.onClick = [&] { events.push_back("click " + files.fileName()); };
  files.onDblClick = [&] { events.push_back("dblclick " + files.fileName()); };
  ok.onClick = [&] { events.push_back("ok " + files.fileName()); };
  showForm(form);
  EXPECT_EQ(files.fileName(), "");

  clickRow(files, 1);
  doubleClickRow(files, 2);
  files.setFocus();
  QTest::keyClick(files.widget(), Qt::Key_Return);
  EXPECT_EQ(events, (std::vector<std::string>{"click b.TXT", "click Notes.ini", "dblclick Notes.ini", "ok Notes.ini"}));
}

TEST_F(ListsTest, FileListKeysSelectTheEntryTheyLandOn) {
  struct Row {
    const char* name;
    std::vector<Qt::Key> keys;
    const char* selected;
  };
  // Taking the focus puts the focus mark on the first entry and selects nothing.
  const Row rows[] = {
      {"the focus alone", {}, ""},
      {"Home onto the marked entry", {Qt::Key_Home}, "a.txt"},
      {"Up at the top", {Qt::Key_Up}, "a.txt"},
      {"Down from the mark", {Qt::Key_Down}, "b.TXT"},
      {"End", {Qt::Key_End}, "Notes.ini"},
      {"End, then Home", {Qt::Key_End, Qt::Key_Home}, "a.txt"},
      // Typing a name's first letters, letter case aside, selects it.
      {"a name's first letters", {Qt::Key_N, Qt::Key_O}, "Notes.ini"},
      {"the first letter of a name in capitals", {Qt::Key_B}, "b.TXT"},
      {"the first letter of the marked entry", {Qt::Key_A}, "a.txt"},
      {"a letter no name starts with", {Qt::Key_X}, ""},
  };
  for (const Row& r : rows) {
    Form keyed("Form1");
    FileList files(keyed, "File1");
    files.setBounds({3200, 100, 3000, 3000});
    std::string clicked;
    files.onClick = [&] { clicked = files.fileName(); };
    showForm(keyed);
    (void)viewOf(files);
    files.setFocus();
    for (Qt::Key k : r.keys) QTest::keyClick(files.widget(), k);
    EXPECT_EQ(files.fileName(), r.selected) << r.name;
    EXPECT_EQ(clicked, r.selected) << r.name << ": the click event";
  }
}

// Holds no form, because some tests need two and others one with special settings. Each test
// builds its own after SetUp has made the application.
class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  TempRoot root;  // the directory list reads the machine
};

TEST_F(ButtonsTest, EnterEscapeAndAccessKeys) {
  Form form("Form1");
  TextBox text(form, "Text1");
  TextBox memo(form, "Text2");
  memo.setMultiLine(true);
  FileList files(form, "File1");
  CommandButton ok(form, "cmdOK", "OK");
  CommandButton cancel(form, "cmdCancel", "Cancel");
  CommandButton other(form, "cmdOther", "&Other");
  ok.setBounds({100, 100, 1200, 400});
  cancel.setBounds({1400, 100, 1200, 400});
  other.setBounds({2700, 100, 1200, 400});
  text.setBounds({100, 600, 2000, 300});
  memo.setBounds({100, 1000, 2000, 900});
  files.setBounds({2200, 600, 2000, 1300});
  ok.setDefault(true);
  cancel.setCancel(true);
  std::string clicked;
  ok.onClick = [&] { clicked += "ok;"; };
  cancel.onClick = [&] { clicked += "cancel;"; };
  other.onClick = [&] { clicked += "other;"; };
  showForm(form);

  struct Row {
    const char* name;
    Control* focus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* clicked;
  };
  // Who gets Enter depends on the focus: a button with the focus takes it for itself, otherwise it
  // goes to the default button, even from a multi-line box. Escape goes to the cancel button from
  // anywhere on the form. Without Alt the access key's letter clicks nothing.
  const Row rows[] = {
      {"Enter in a text box", &text, Qt::Key_Return, Qt::NoModifier, "ok;"},
      {"keypad Enter in a text box", &text, Qt::Key_Enter, Qt::KeypadModifier, "ok;"},
      {"Enter in a multi-line text box", &memo, Qt::Key_Return, Qt::NoModifier, "ok;"},
      {"Enter in a file list", &files, Qt::Key_Return, Qt::NoModifier, "ok;"},
      {"Enter on the default button", &ok, Qt::Key_Return, Qt::NoModifier, "ok;"},
      {"Enter on another button", &other, Qt::Key_Return, Qt::NoModifier, "other;"},
      {"Enter on the cancel button", &cancel, Qt::Key_Return, Qt::NoModifier, "cancel;"},
      {"Escape in a text box", &text, Qt::Key_Escape, Qt::NoModifier, "cancel;"},
      {"Escape on another button", &other, Qt::Key_Escape, Qt::NoModifier, "cancel;"},
      {"Alt and the access key", &text, Qt::Key_O, Qt::AltModifier, "other;"},
      {"the access key without Alt", &text, Qt::Key_O, Qt::NoModifier, ""},
  };
  for (const Row& r : rows) {
    clicked.clear();
    r.focus->setFocus();
    // keyClick sends the key straight to the widget it is given, focused or not, so the focus has
    // to be checked separately for the row to mean what it says.
    ASSERT_TRUE(r.focus->widget()->hasFocus()) << r.name;
    QTest::keyClick(r.focus->widget(), r.key, r.mods);
    EXPECT_EQ(clicked, r.clicked) << r.name;
  }
  text.setFocus();
  QTest::keyClick(text.widget(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(other.widget()->hasFocus()) << "the access key moves the focus to its button";
}

// A form has one default button, so giving the role to the second takes it from the first. The
// cancel role is separate: here Return clicks the second button and Escape the first. Both keep
// their roles when disabled or hidden, but no longer react.
TEST_F(ButtonsTest, RolesMoveAndLeaveWithTheButton) {
  Form form("Form1");
  TextBox text(form, "Text1");
  CommandButton first(form, "Command1", "First");
  CommandButton second(form, "Command2", "Second");
  std::string clicked;
  first.onClick = [&] { clicked += "first;"; };
  second.onClick = [&] { clicked += "second;"; };
  first.setDefault(true);
  second.setDefault(true);
  EXPECT_FALSE(first.isDefault());
  first.setCancel(true);
  showForm(form);
  EXPECT_TRUE(qobject_cast<QPushButton*>(second.widget())->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(first.widget())->isDefault());
  text.setFocus();

  QTest::keyClick(text.widget(), Qt::Key_Return);
  QTest::keyClick(text.widget(), Qt::Key_Escape);
  EXPECT_EQ(clicked, "second;first;");

  clicked.clear();
  second.setEnabled(false);
  first.setVisible(false);
  QTest::keyClick(text.widget(), Qt::Key_Return);
  QTest::keyClick(text.widget(), Qt::Key_Escape);
  second.click();
  EXPECT_EQ(clicked, "") << "a disabled or hidden button takes no key and no click";
}

// The button holds both roles on the first form, whose window stays open while the second one is
// active. Keys pressed on the second form, which has no buttons, must not reach it.
TEST_F(ButtonsTest, KeysStayOnTheirForm) {
  Form one("Form1");
  Form two("Form2");
  TextBox text(two, "Text1");
  CommandButton ok(one, "Command1", "OK");
  ok.setDefault(true);
  ok.setCancel(true);
  bool clicked = false;
  ok.onClick = [&] { clicked = true; };
  showForm(one);
  showForm(two);
  text.setFocus();
  QTest::keyClick(text.widget(), Qt::Key_Return);
  QTest::keyClick(text.widget(), Qt::Key_Escape);
  EXPECT_FALSE(clicked);
}

// click() runs the handler even though the form was never shown, and does not create the window on
// the way.
TEST_F(ButtonsTest, ClickWithoutAWindow) {
  Form form("Form1");
  CommandButton b(form, "Command1", "Go");
  bool clicked = false;
  b.onClick = [&] { clicked = true; };
  b.click();
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(form.hasWindow());
}

// Counts the paint events a widget receives.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  // Returning false passes the event on, so the widget still paints. The flag stays set until the
  // test clears it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

TEST_F(ButtonsTest, LabelCaptionPaintsAtOnce) {
  Form form("Form1");
  Label label(form, "Label1", "Waiting");
  label.setBounds({100, 100, 1500, 600});
  label.setBorderStyle(Label::Border::FixedSingle);
  // The lowest byte is red, then green, then blue, so 0x0000FFFF is red 255, green 255 and blue 0.
  label.setBackColor(0x0000FFFF);  // yellow
  showForm(form);
  // Handles the paint events left from showing the form before the watch is installed, so that
  // those cannot be taken for the repaint by setCaption.
  QApplication::processEvents();
  auto* w = qobject_cast<QLabel*>(label.widget());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(w->wordWrap());
  EXPECT_EQ(w->frameShape(), QFrame::Box);
  EXPECT_EQ(w->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

  PaintWatch watch;
  w->installEventFilter(&watch);
  // No event loop runs between the caption and the check, as in a handler
  // that goes on working.
  label.setCaption("Saving C:\\DOCS\\A LONG NAME.TXT now");
  EXPECT_TRUE(watch.painted) << "setCaption";
  EXPECT_EQ(w->text().toStdString(), "Saving C:\\DOCS\\A LONG NAME.TXT now");
  watch.painted = false;
  label.refresh();
  EXPECT_TRUE(watch.painted) << "refresh";

  // The back colour fills the inside; the border is drawn round it.
  QImage image = w->grab().toImage();
  // Three pixels in from the far corner lies inside the border, while pixel 0, 0 lies on it.
  EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), QColor(255, 255, 0));
  EXPECT_NE(image.pixelColor(0, 0), QColor(255, 255, 0));
}

// A form's back colour shows beside its controls, whether one of them draws
// with the form's colours (a label) or all draw with their own (text boxes,
// where the window paints its background itself).
TEST_F(ButtonsTest, AFormShowsItsBackColourBesideItsControls) {
  for (bool withLabel : {false, true}) {
    Form form("Form1");
    form.setBackColor(0x0000FFFF);  // yellow
    TextBox box(form, "Text1");
    box.setBounds({0, 0, 1500, 600});
    // The label is optional so that one loop covers both cases, and it is built in place only when
    // wanted. It is declared after the form and so goes before it.
    std::optional<Label> label;
    if (withLabel) label.emplace(form, "Label1", "a label");
    if (label) label->setBounds({0, 1000, 1500, 300});
    showForm(form);
    const QImage shot = form.window()->grab().toImage();
    // The bottom right corner is far from both controls, so only the form's background can be seen
    // there.
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(255, 255, 0))
        << (withLabel ? "with a label" : "text boxes only");
    EXPECT_NE(shot.pixelColor(20, 10), QColor(255, 255, 0)) << "the text box draws its own window colour";
  }
}

// Windows of one picture share one icon: it is decoded once, and what the
// window system is given from it is kept once.
TEST_F(ButtonsTest, WindowsOfOnePictureShareOneIcon) {
  const std::string picture = PEL_SOURCE_DIR "/resources/pelhost.png";
  Form first("Form1");
  Form second("Form1");
  first.setIcon(picture);
  second.setIcon(picture);
  showForm(first);
  showForm(second);
  EXPECT_FALSE(first.window()->windowIcon().isNull());
  // Equal cache keys mean that both QIcon objects share the same data. Two icons loaded separately
  // from one file would have different keys.
  EXPECT_EQ(first.window()->windowIcon().cacheKey(), second.window()->windowIcon().cacheKey());
}

// The control keeps the caption itself until there is a widget, which takes it over when the form
// is shown. A refresh before that has to do nothing.
TEST_F(ButtonsTest, LabelHiddenOrWithoutWindowKeepsItsCaption) {
  Form form("Form1");
  Label label(form, "Label1");
  label.setCaption("before the window");
  EXPECT_EQ(label.caption(), "before the window");
  label.refresh();  // nothing to paint yet
  showForm(form);
  EXPECT_EQ(qobject_cast<QLabel*>(label.widget())->text().toStdString(), "before the window");
}

TEST_F(ButtonsTest, ShapeIsAnOpaqueBar) {
  Form form("Form1");
  form.setBackColor(color::White);
  Shape bar(form, "Shape1");
  bar.setBounds({150, 150, 3000, 300});
  bar.setBackColor(color::Black);
  showForm(form);
  QImage image = bar.widget()->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 0, 0));
  EXPECT_EQ(bar.widget()->focusPolicy(), Qt::NoFocus);
  QImage whole = form.window()->grab().toImage();
  // The bar's corner lies between these two points, so the pair checks its position on the form as
  // well as its colour.
  EXPECT_EQ(whole.pixelColor(15, 15), QColor(0, 0, 0));
  EXPECT_EQ(whole.pixelColor(5, 5), QColor(255, 255, 255));
}

// The columns of `image` within `inside` (rows top..bottom) that hold dark
// ink: text, not the lighter bevel of a button, nor its frame outside (the
// style may draw it in the selection's colour, deep enough to pass for ink).
std::pair<int, int> inkColumns(const QImage& image, const QRect& inside, int top, int bottom) {
  int first = -1, last = -1;
  for (int x = inside.left(); x <= inside.right(); ++x) {
    for (int y = top; y <= bottom; ++y) {
      // One dark pixel is enough for a column to count, hence the break. Black text has a grey
      // value of 0 and the classic button face, C0C0C0, has 192, so 90 separates them. Without any
      // ink both results stay -1.
      if (qGray(image.pixel(x, y)) < 90) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

// A caption too wide for its button in the face the desktop has is drawn
// narrower, whole and clear of both edges; one that fits is drawn as it is.
TEST_F(ButtonsTest, CaptionsFitTheirButtons) {
  struct Row {
    const char* caption;
    Bounds bounds;
    bool narrowed;
  };
  // The first two buttons are equally wide, so it is the length of the caption alone that decides
  // which of them is narrowed.
  const Row rows[] = {
      {"&Yes! I'm ready to install this great program!", {120, 120, 3135, 495}, true},
      {"&No way! I'm not installing THIS program.", {120, 720, 3135, 495}, false},
      {"&Ok", {120, 1320, 1455, 615}, false},
  };
  for (const Row& r : rows) {
    Form form("Form1");
    CommandButton button(form, "Command1", r.caption);
    button.setBounds(r.bounds);
    showForm(form);
    auto* b = qobject_cast<QPushButton*>(button.widget());
    const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStyleOptionButton opt;
    opt.initFrom(b);
    // The style reports the area it keeps for the contents, so the frame is left out whatever its
    // width. The top and bottom rows of that area are left out as well when the ink is searched.
    const QRect inside = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const auto [first, last] = inkColumns(shot, inside, inside.top() + 1, inside.bottom() - 1);
    ASSERT_GE(first, 0) << r.caption;
    EXPECT_GT(first, inside.left()) << r.caption << ": clear of the left edge";
    EXPECT_LT(last, inside.right()) << r.caption << ": clear of the right edge";
    // The width is measured with the mnemonic flag so that the & is not counted, as it is not
    // drawn.
    const int natural = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
    if (r.narrowed) {
      // Guards the row itself: in a face where this caption fits as it is, the edge checks would
      // pass without any narrowing.
      EXPECT_GT(natural, inside.width()) << r.caption << ": the case is one that does not fit as it is";
    } else {
      // The ink covers last - first + 1 columns, and two more are allowed for blank space at the
      // ends of the text. Ink from column 20 to 57 is 38 wide and passes for a natural width of up
      // to 40.
      EXPECT_GE(last - first + 3, natural) << r.caption << ": drawn at its own width";
    }
  }
}

// The style the application's windows are drawn with, under the look's
// colours.
QString drawingStyle() {
  QStyle* style = QApplication::style();
  if (auto* proxy = qobject_cast<QProxyStyle*>(style)) style = proxy->baseStyle();
  return style->name().toLower();
}

// PELMORA_LOOK=classic: the era's style and colours; otherwise the desktop's.
// Either way the colours are the application's base palette, never a palette
// set as the program's own (each window would get a copy of its own).
TEST(LookTest, ClassicLookOnRequest) {
  app();
  ::unsetenv("PELMORA_LOOK");
  applyLook();
  const QString desktop = drawingStyle();
  const QPalette palette = QApplication::palette();
  applyLook();
  EXPECT_EQ(drawingStyle(), desktop) << "the desktop's own style by default, however often applied";
  EXPECT_EQ(QApplication::palette(), palette);
  EXPECT_EQ(QApplication::palette().resolveMask(), 0u) << "no colour set as the program's own";
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_SetPalette));

  ::setenv("PELMORA_LOOK", "classic", 1);
  applyLook();
  EXPECT_EQ(drawingStyle(), "windows");
  EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(QApplication::palette().resolveMask(), 0u) << "no colour set as the program's own";
  ::unsetenv("PELMORA_LOOK");
  applyLook();
  EXPECT_EQ(drawingStyle(), desktop);
  EXPECT_EQ(QApplication::palette(), palette);
}

TEST(ClipboardTest, TextAndClear) {
  app();
  QClipboard* c = QGuiApplication::clipboard();
  struct Row {
    const char* name;
    std::string text;
  };
  // The texts go in and must come back as UTF-8 byte for byte, with the carriage returns kept.
  const Row rows[] = {
      {"plain", "hello"},
      {"line breaks and accents", "Grüße\r\nà bientôt"},
      {"empty", ""},
  };
  for (const Row& r : rows) {
    c->setText(QString::fromStdString(r.text));
    EXPECT_EQ(clipboardText(), r.text) << r.name;
  }
  // Something has to be on the clipboard first, or the clearing would show nothing. The result is
  // checked through clipboardText() and through Qt's clipboard directly.
  c->setText("something");
  clearClipboard();
  EXPECT_EQ(clipboardText(), "");
  EXPECT_EQ(c->text(), QString());
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  c->setImage(picture);
  EXPECT_EQ(clipboardText(), "") << "a picture is no text";
}

}  // namespace
}  // namespace pel::ui

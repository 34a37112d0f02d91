// The Start-menu mirror through the calls that set up and empty Start-menu
// folders (files::copy, kill, openOutput, replaceContents), in a machine root
// and XDG folders of the test's own.

#include "desktop/start_menu_mirror.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/machine.h"
#include "rules/start_menu_mirror_format.h"
#include "desktop_validate.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace files = pel::files;
using pel::test::TempRoot;

// Sets an environment variable for the life of the object (nullptr: unset).
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may stop being valid once the variable changes. An unset variable leaves m_old empty, which is
  // kept apart from a variable set to the empty string.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts back exactly what was there, including the state of not being set at all. Objects on one
  // variable may be nested, as scopes end in reverse order and each one restores the value it
  // found.
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

// Lists files and subfolders alike. A folder that is missing or cannot be opened gives an empty
// list, so a check that nothing is left holds whether the folder was emptied or removed. The
// default suffix matches every name.
std::vector<std::string> namesIn(const std::string& folder, const std::string& suffix = "") {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n.ends_with(suffix)) out.push_back(n);
    }
    ::closedir(d);
  }
  // readdir promises no order, so sorting is what lets two lists be compared and makes front() the
  // same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// The keys of a desktop entry's [Desktop Entry] group, values as written.
std::map<std::string, std::string> keysOf(const std::string& text) {
  std::map<std::string, std::string> keys;
  bool inGroup = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline still counts: end becomes the size of the text, at moves one
    // past it, and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // The header of any other group turns reading off again, so keys of later groups cannot
      // overwrite those of the wanted one.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    // The split is at the first equals sign, as Exec values hold more of them: Exec=env
    // "PELMORA_ROOT=/r" gives the key Exec and the value env "PELMORA_ROOT=/r". Escapes stay
    // undecoded and blanks are not trimmed; if a key is repeated, the last one wins.
    if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// A submenu as the menu file lists it.
struct MenuNode {
  std::string directory;
  std::set<std::string> entries;
};

// Every submenu of the menu files, by its path below the application menu
// ("" for the application menu itself, "Accessories/Games").
std::map<std::string, MenuNode> menusIn(const std::string& folder) {
  // Reads each menu file as a stream, with path as the stack of open Menu elements and text as the
  // characters since the last start tag. Submenus of the same path in several files are merged
  // into one node. A node appears only once a Directory or Filename is met, so a Menu with neither
  // is not in the result.
  std::map<std::string, MenuNode> out;
  for (const std::string& name : namesIn(folder, ".menu")) {
    QFile f(QString::fromStdString(folder + "/" + name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader xml(&f);
    std::vector<std::string> path;
    std::string text;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement()) {
        text.clear();
        // The new level has an empty name until its Name element ends. A submenu's Name must
        // therefore come before its Directory, Filename and nested Menu elements, or these would
        // be filed under an incomplete path.
        if (xml.name() == u"Menu") path.emplace_back();
      }
      if (xml.isEndElement()) {
        const std::string joined = [&] {
          std::string p;
          // Starts at 1 to leave out the root menu's own name: a stack of Applications,
          // Accessories, Games gives "Accessories/Games", and a stack with the root alone gives
          // "".
          for (std::size_t i = 1; i < path.size(); ++i) p += (i > 1 ? "/" : "") + path[i];
          return p;
        }();
        if (xml.name() == u"Name") path.back() = text;
        if (xml.name() == u"Directory") out[joined].directory = text;
        if (xml.name() == u"Filename") out[joined].entries.insert(text);
        // Popping comes last, since the Name case above needs the level of its menu to be on the
        // stack still.
        if (xml.name() == u"Menu") path.pop_back();
      }
      // The reader may deliver the text of one element in several pieces, so they are joined.
      // Whitespace between elements gathers here too, and is dropped at the next start tag.
      if (xml.isCharacters()) text += xml.text().toString().toStdString();
    }
    // atEnd is also true after a parse error, so a malformed file ends the loop and is reported
    // here instead of passing as a short menu.
    EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
  }
  return out;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected content without a separate check.
std::string readAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class StartMenuMirror : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calls of files.h tell the mirror, as in a program that fills a
    // Start-menu folder.
    pel::start_menu::listenToFiles();
    for (const char* p : {"save.exe", "storeu~1.exe", "open.exe", "blankp~1.exe", "pelstore.exe", "a.exe"}) {
      root.writeFile(root.host(std::string("drive_c/medium/") + p), "#!/bin/sh\n");
      // Programs, as the desktop finds them (TryExec).
      fs::permissions(root.host(std::string("drive_c/medium/") + p), fs::perms::owner_exec, fs::perm_options::add);
    }
    root.writeFile(root.host("drive_c/medium/FirstTime.ini"), "");
    startMenu = fs::canonical(root.host("drive_c/windows/Start Menu")).string();
    applications = root.dataHome() + "/applications";
    directories = root.dataHome() + "/desktop-directories";
    menus = root.configHome() + "/menus/applications-merged";
    for (const char* prefix : {"", "lxde-", "xfce-", "gnome-", "kf5-"}) {
      menuFolders.push_back(root.configHome() + "/menus/" + prefix + "applications-merged");
    }
    icons = root.dataHome() + "/icons/hicolor/32x32/apps";
    root.enter(root.host("drive_c/medium"));
  }

  // The entries by their Name, each with its keys as written.
  std::map<std::string, std::map<std::string, std::string>> entries() {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const std::string& n : namesIn(applications, ".desktop")) {
      std::map<std::string, std::string> keys = keysOf(readAll(applications + "/" + n));
      EXPECT_FALSE(out.count(keys["Name"])) << "two entries named " << keys["Name"];
      keys["file"] = n;
      out[keys["Name"]] = keys;
    }
    return out;
  }
  std::set<std::string> entryNames() {
    std::set<std::string> out;
    for (const auto& [name, keys] : entries()) out.insert(name);
    return out;
  }
  // Every file of the mirror, by its place, with its content.
  std::map<std::string, std::string> mirrorFiles() {
    std::map<std::string, std::string> out;
    std::vector<std::string> folders{applications, directories, icons};
    folders.insert(folders.end(), menuFolders.begin(), menuFolders.end());
    for (const std::string& folder : folders) {
      for (const std::string& n : namesIn(folder)) out[folder + "/" + n] = readAll(folder + "/" + n);
    }
    return out;
  }
  // What setup does to the Start-menu folder, step by step.
  void install(const std::string& w = "C:\\WINDOWS") {
    (void)files::kill(w + "\\startm~1\\pelmora\\*.*");
    (void)files::mkDir(w + "\\startm~1\\Pelmora");
    ASSERT_TRUE(files::copy("save.exe", w + "\\startm~1\\Pelmora\\save.exe"));
    ASSERT_TRUE(files::copy("storeu~1.exe", w + "\\startm~1\\pelmora\\store under.exe"));
    ASSERT_TRUE(files::copy("FirstTime.ini", w + "\\startm~1\\Pelmora\\start.ini"));
    ASSERT_TRUE(files::copy("open.exe", w + "\\startm~1\\pelmora\\open.exe"));
    EXPECT_FALSE(files::copy("print.exe", w + "\\startm~1\\pelmora\\print.exe")) << "the medium has no print.exe";
    ASSERT_TRUE(files::copy("blankp~1.exe", w + "\\startm~1\\pelmora\\blank page.exe"));
  }
  // The application menu of a desktop (by its menu prefix) as
  // freedesktop.org's menu rules build it (python3-xdg over the desktop's own
  // root menu): "<submenu>\t<Name>" for each entry of ours it shows.
  std::string desktopMenu(const char* prefix) {
    const std::string rootMenu = std::string("/etc/xdg/menus/") + prefix + "applications.menu";
    EXPECT_TRUE(fs::is_regular_file(rootMenu)) << rootMenu << " is missing: run scripts/deps.sh";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_MENU_PREFIX", prefix);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(root.configHome()));
    env.insert("XDG_CONFIG_DIRS", "/etc/xdg");
    env.insert("XDG_DATA_HOME", QString::fromStdString(root.dataHome()));
    env.insert("XDG_DATA_DIRS", "/usr/share");
    p.setProcessEnvironment(env);
    // Debian's own Python, which python3-xdg is installed for.
    p.start("/usr/bin/python3", {PEL_SOURCE_DIR "/tests/unit/desktop/desktop_menu.py", "org.pelmora.StartMenu."});
    EXPECT_TRUE(p.waitForFinished(30000)) << prefix;
    EXPECT_EQ(p.exitCode(), 0) << prefix << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
  }
  std::string exec(const std::string& programHost) {
    return "env \"PELMORA_ROOT=" + root.root() + "\" \"" + programHost + "\"";
  }

  TempRoot root;
  std::string startMenu;
  std::string applications;
  std::string directories;
  std::string menus;
  // menus, and the folders the prefixed menus of the desktops merge.
  std::vector<std::string> menuFolders;
  std::string icons;
};

TEST_F(StartMenuMirror, ACopyIntoTheStartMenuByAnySpellingMakesTheEntryAndKillTakesItAway) {
  // Drive D: starts at the Windows directory, so D:\Start Menu is the very folder that
  // C:\WINDOWS\Start Menu names.
  root.addDrive('D', root.host("drive_c/windows"));
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  // The host path is put behind the drive letter and its slashes are turned round: /tmp/r/open.exe
  // would become Z:\tmp\r\open.exe.
  std::string zPath = "Z:" + root.host("drive_c/windows/Start Menu/Pelmora/open.exe");
  std::replace(zPath.begin(), zPath.end(), '/', '\\');
  struct Row {
    const char* name;
    std::string target;
    std::string kill;
  };
  // Copy and kill are mostly spelled differently within a row, so an entry made under one spelling
  // has to be found again under another. Patterns, single names and both kinds of slash occur on
  // the kill side.
  const std::vector<Row> rows = {
      {"the 8.3 alias", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe", "C:\\WINDOWS\\startm~1\\pelmora\\*.*"},
      {"the long name, other letter case", "c:\\windows\\START MENU\\PELMORA\\open.exe", "C:\\WINDOWS\\Start Menu\\Pelmora\\open.exe"},
      {"forward slashes", "C:/WINDOWS/Start Menu/Pelmora/open.exe", "C:/windows/startm~1/Pelmora/*.exe"},
      {"a doubled backslash", "C:\\WINDOWS\\\\startm~1\\pelmora\\open.exe", "C:\\WINDOWS\\\\startm~1\\pelmora\\*.*"},
      {"relative to the current directory", "..\\windows\\startm~1\\Pelmora\\open.exe", "..\\windows\\startm~1\\Pelmora\\o*.*"},
      {"through drive Z:", zPath, zPath},
      {"through another drive on the same folder", "D:\\Start Menu\\Pelmora\\open.exe", "D:\\startm~1\\pelmora\\open.exe"},
  };
  const std::string folder = startMenu + "/Pelmora";
  for (const Row& r : rows) {
    ASSERT_TRUE(files::copy("open.exe", r.target)) << r.name;
    const auto found = entries();
    ASSERT_EQ(entryNames(), std::set<std::string>{"open"}) << r.name;
    auto keys = found.at("open");
    EXPECT_EQ(keys["Type"], "Application") << r.name;
    EXPECT_EQ(keys["Icon"], "pelmora-window") << r.name;
    EXPECT_EQ(keys["Path"], folder) << r.name;
    EXPECT_EQ(keys["Exec"], exec(folder + "/open.exe")) << r.name;
    EXPECT_EQ(readAll(icons + "/pelmora-window.png"), readAll(PEL_SOURCE_DIR "/resources/window.png")) << r.name;

    const auto submenus = menusIn(menus);
    // The count is asserted first because at() would throw on a missing submenu and end the test
    // without naming the row.
    ASSERT_EQ(submenus.count("Pelmora"), 1u) << r.name;
    EXPECT_EQ(submenus.at("Pelmora").entries, std::set<std::string>{keys["file"]}) << r.name;
    const std::string directory = directories + "/" + submenus.at("Pelmora").directory;
    EXPECT_EQ(keysOf(readAll(directory))["Name"], "Pelmora") << r.name;
    EXPECT_EQ(keysOf(readAll(directory))["Type"], "Directory") << r.name;

    ASSERT_TRUE(files::kill(r.kill)) << r.name;
    // This also clears the ground for the next row, whose entry would otherwise be satisfied by
    // what this one left behind.
    EXPECT_EQ(mirrorFiles(), (std::map<std::string, std::string>{})) << r.name << ": nothing is left";
  }
}

TEST_F(StartMenuMirror, SetupsStepsGiveOneEntryPerProgramAndASecondInstallTheSameSet) {
  install();
  const std::string folder = startMenu + "/Pelmora";
  auto found = entries();
  EXPECT_EQ(entryNames(), (std::set<std::string>{"save", "store under", "open", "blank page"}));
  for (const char* name : {"save", "store under", "open", "blank page"}) {
    EXPECT_EQ(found[name]["Exec"], exec(folder + "/" + name + ".exe")) << name;
    EXPECT_EQ(found[name]["Path"], folder) << name;
    EXPECT_EQ(found[name]["Icon"], "pelmora-window") << name;
  }
  // The menu refers to entries by file name, not by Name, so the set of file names is what its
  // Filename elements must equal.
  std::set<std::string> ids;
  for (const auto& [name, keys] : found) ids.insert(keys.at("file"));
  EXPECT_EQ(menusIn(menus).at("Pelmora").entries, ids);

  const auto first = mirrorFiles();
  install();
  // The second install begins by deleting the programs and so takes the entries away before making
  // them again. Equal maps mean that file names and contents follow from the programs alone, not
  // from a counter or the order of changes.
  EXPECT_EQ(mirrorFiles(), first) << "a second install leaves the same files, each once";
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\pelmora\\open.exe"));
  EXPECT_EQ(mirrorFiles(), first) << "a copy over an entry changes nothing";

  // One program deleted by its alias: its entry goes, the menu lists the rest.
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\pelmora\\storeu~1.exe"));
  // The alias storeu~1.exe stands for "store under.exe" in this folder, so that entry is the one
  // to go.
  EXPECT_EQ(entryNames(), (std::set<std::string>{"save", "open", "blank page"}));
  ids.erase(found["store under"]["file"]);
  EXPECT_EQ(menusIn(menus).at("Pelmora").entries, ids);

  // What is left of the folder without programs takes the submenu away.
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\pelmora\\*.exe"));
  EXPECT_EQ(mirrorFiles(), (std::map<std::string, std::string>{}));
  // The pattern *.exe spares start.ini, so the folder still exists with a file in it. A submenu
  // hangs on programs being present, not on the folder being there or being empty.
  EXPECT_TRUE(fs::is_regular_file(folder + "/start.ini"));
}

// TryExec names what an entry comes to start, so the desktop hides the entry
// once that is gone: the program itself until start.ini names the install
// directory (setup2 writes it after setup's copies), then the launcher's
// program there, or for the other programs the helper that shows their
// boxes; and back to the program itself when start.ini is gone.
TEST_F(StartMenuMirror, EveryEntryTriesWhatItComesToStart) {
  install();
  const std::string folder = startMenu + "/Pelmora";
  for (const char* name : {"save", "store under", "open", "blank page"}) {
    EXPECT_EQ(entries()[name]["TryExec"], folder + "/" + name + ".exe") << name << ": start.ini is empty";
  }
  const std::string medium = fs::canonical(root.host("drive_c/medium")).string();
  ASSERT_TRUE(files::replaceContents("C:\\WINDOWS\\startm~1\\Pelmora\\start.ini", "c:\\MEDIUM"));
  const std::map<std::string, std::string> wanted = {{"save", "pelmodal"},
                                                     {"store under", "pelstore.exe"},
                                                     {"open", "pelpick.exe"},
                                                     {"blank page", "pelhost.exe"}};
  auto found = entries();
  for (const auto& [name, program] : wanted) {
    EXPECT_EQ(found[name]["TryExec"], medium + "/" + program) << name;
    EXPECT_EQ(found[name]["Exec"], exec(folder + "/" + name + ".exe")) << name << ": Exec is as it was";
  }
  // The desktop shows an entry while what it comes to start is there: the
  // medium here has pelstore.exe alone; without it (as after the suite's
  // package is removed) the menu shows none, though the copies stay.
  EXPECT_EQ(desktopMenu("lxde-"), "Pelmora\tstore under\n");
  fs::remove(medium + "/pelstore.exe");
  EXPECT_EQ(desktopMenu("lxde-"), "");
  EXPECT_TRUE(fs::is_regular_file(folder + "/store under.exe"));

  // A start.ini that names no folder the machine has: the program itself.
  ASSERT_TRUE(files::replaceContents("C:\\WINDOWS\\startm~1\\Pelmora\\start.ini", "Q:\\nowhere"));
  EXPECT_EQ(entries()["open"]["TryExec"], folder + "/open.exe");
}

// A desktop whose menu has a prefix (XDG_MENU_PREFIX) merges only the menu
// files of its own folder: each gets the same files, and the session's own
// prefix too when it is a plain name.
TEST_F(StartMenuMirror, EveryPrefixedMenuGetsTheSameMenuFiles) {
  ScopedEnv session("XDG_MENU_PREFIX", "mate-");
  install();
  // The plain folder serves as the model, keyed by bare file name so that the same map can be
  // compared with each other folder.
  const std::map<std::string, std::string> wanted = [&] {
    std::map<std::string, std::string> out;
    for (const std::string& n : namesIn(menus)) out[n] = readAll(menus + "/" + n);
    return out;
  }();
  // Without this, folders that are all empty would agree with each other and the comparison below
  // would prove nothing.
  ASSERT_FALSE(wanted.empty());
  std::vector<std::string> folders = menuFolders;
  folders.push_back(root.configHome() + "/menus/mate-applications-merged");
  for (const std::string& folder : folders) {
    std::map<std::string, std::string> there;
    for (const std::string& n : namesIn(folder)) there[n] = readAll(folder + "/" + n);
    EXPECT_EQ(there, wanted) << folder;
  }
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\pelmora\\*.*"));
  for (const std::string& folder : folders) EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << folder;

  // A prefix that would name another folder is no place of ours.
  for (const char* odd : {"../../evil-", "a/b-", ".hidden-", ""}) {
    // Hides "mate-" for one pass and gives it back at the end of the pass. Joined to the menus
    // folder, a prefix such as "../../evil-" would lead to a place beside the config folder,
    // outside the menus altogether.
    ScopedEnv prefix("XDG_MENU_PREFIX", odd);
    install();
    std::error_code ec;
    std::set<std::string> made;
    // Walks the whole temporary folder, so a merge folder made in an unexpected place below it is
    // found too.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root.folder(), ec)) {
      if (e.path().filename().string().ends_with("applications-merged")) made.insert(e.path().string());
    }
    // The mate- folder is expected although the prefix is now another: the kill above emptied it
    // but left the folder itself standing. An odd prefix may add no folder to this set.
    EXPECT_EQ(made, (std::set<std::string>(folders.begin(), folders.end()))) << odd;
    ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\pelmora\\*.*"));
  }
}

// The menus of three desktops as freedesktop.org's menu rules build them
// (python3-xdg over the desktops' own root menus, Debian's lxmenu-data,
// libgarcon-common and gnome-menus): "Pelmora" is a submenu of each with the
// four entries, and they are nowhere else.
TEST_F(StartMenuMirror, PelmoraIsASubmenuOfEachDesktopsMenu) {
  install();
  for (const char* prefix : {"lxde-", "xfce-", "gnome-"}) {
    const std::string listed = desktopMenu(prefix);
    EXPECT_EQ(listed,
              "Pelmora\tblank page\nPelmora\topen\nPelmora\tsave\nPelmora\tstore under\n")
        << prefix;
  }
}

TEST_F(StartMenuMirror, NestedFoldersAreNestedSubmenusAndProgramsIsTheMenuItself) {
  // The level named Programs is left out of the menu: notepad in Programs and help beside it both
  // land at the key "", and Programs\Accessories\Games becomes "Accessories/Games".
  root.makeFolder(root.host("drive_c/windows/Start Menu/Programs/Accessories/Games"));
  ASSERT_TRUE(files::copy("a.exe", "C:\\WINDOWS\\startm~1\\Programs\\Accessories\\Games\\solitaire.exe"));
  ASSERT_TRUE(files::copy("a.exe", "C:\\WINDOWS\\startm~1\\Programs\\notepad.exe"));
  ASSERT_TRUE(files::copy("a.exe", "C:\\WINDOWS\\startm~1\\help.exe"));
  ASSERT_TRUE(files::copy("pelstore.exe", "C:\\WINDOWS\\startm~1\\Programs\\Accessories\\pelstore.exe"));
  auto found = entries();
  EXPECT_EQ(found["pelstore"]["Icon"], "pelmora-floppy");
  EXPECT_EQ(found["solitaire"]["Path"], startMenu + "/Programs/Accessories/Games");
  EXPECT_EQ(readAll(icons + "/pelmora-floppy.png"), readAll(PEL_SOURCE_DIR "/resources/floppy.png"));

  // Not const, as operator[] is used on it: a submenu that is missing then reads as an empty node
  // and fails the comparison instead of throwing.
  auto submenus = menusIn(menus);
  EXPECT_EQ(submenus[""].entries, (std::set<std::string>{found["notepad"]["file"], found["help"]["file"]}));
  EXPECT_EQ(submenus["Accessories"].entries, std::set<std::string>{found["pelstore"]["file"]});
  EXPECT_EQ(submenus["Accessories/Games"].entries, std::set<std::string>{found["solitaire"]["file"]});
  EXPECT_EQ(keysOf(readAll(directories + "/" + submenus["Accessories/Games"].directory))["Name"], "Games");
  EXPECT_EQ(keysOf(readAll(directories + "/" + submenus["Accessories"].directory))["Name"], "Accessories");

  // Accessories keeps its submenu while Games has a program, and loses it
  // with the last one.
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\Programs\\Accessories\\*.*"));
  EXPECT_FALSE(fs::exists(icons + "/pelmora-floppy.png")) << "no entry names the floppy any more";
  submenus = menusIn(menus);
  EXPECT_EQ(submenus["Accessories/Games"].entries, std::set<std::string>{found["solitaire"]["file"]});
  // If the submenu had no directory file named, this path would be the folder itself, which is no
  // regular file, so the check fails in that case as well.
  EXPECT_TRUE(fs::is_regular_file(directories + "/" + submenus["Accessories"].directory));
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\Programs\\Accessories\\Games\\*.*"));
  submenus = menusIn(menus);
  // Asks with count, because operator[] would create the very node whose absence is being checked.
  EXPECT_EQ(submenus.count("Accessories"), 0u);
  EXPECT_EQ(submenus.count("Accessories/Games"), 0u);
  EXPECT_EQ(namesIn(directories), std::vector<std::string>{});
  EXPECT_EQ(entryNames(), (std::set<std::string>{"notepad", "help"}));
}

TEST_F(StartMenuMirror, ALinkToAProgramIsOneAndALinkToAFolderIsNotFollowed) {
  root.makeFolder(startMenu + "/Pelmora");
  // The link is made on the host, past the layer, so nothing is mirrored until the copy below. Its
  // entry carries the link's own name, "linked", not that of the target a.exe.
  ASSERT_EQ(::symlink(root.host("drive_c/medium/a.exe").c_str(), (startMenu + "/Pelmora/linked.exe").c_str()), 0);
  // Through "/" the walk would reach this very folder again, and all the host.
  ASSERT_EQ(::symlink("/", (startMenu + "/Pelmora/everything").c_str()), 0);
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  EXPECT_EQ(entryNames(), (std::set<std::string>{"open", "linked"}));
  EXPECT_EQ(menusIn(menus).count("Pelmora/everything"), 0u);
}

TEST_F(StartMenuMirror, CopiesOutsideTheStartMenuAndOtherFilesLeaveTheMenuAlone) {
  for (const char* folder : {"drive_c/windows/Start Menu Extra", "drive_c/Start Menu/Pelmora", "drive_c/windows/Pelmora"}) {
    root.makeFolder(root.host(folder));
  }
  // A program put there outside the layer: a look at the Start menu would
  // mirror it.
  root.writeFile(root.host("drive_c/windows/Start Menu/Pelmora/there.exe"), "");
  struct Row {
    const char* name;
    std::function<pel::Status()> call;
  };
  // The calls are stored and run one by one in the loop below. Their order matters for the last
  // row: the first row leaves open.exe in the Windows directory, so that kill has a file to match.
  const std::vector<Row> rows = {
      {"the Windows directory", [] { return files::copy("open.exe", "C:\\WINDOWS\\open.exe"); }},
      {"a sibling whose name begins like it", [] { return files::copy("open.exe", "C:\\WINDOWS\\Start Menu Extra\\open.exe"); }},
      {"a Start Menu outside the Windows directory", [] { return files::copy("open.exe", "C:\\Start Menu\\Pelmora\\open.exe"); }},
      {"a folder beside it", [] { return files::copy("open.exe", "C:\\WINDOWS\\Pelmora\\open.exe"); }},
      {"not a program", [] { return files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.ex"); }},
      {"start.ini", [] { return files::replaceContents("C:\\WINDOWS\\startm~1\\Pelmora\\start.ini", "C:\\cd"); }},
      {"a kill outside", [] { return files::kill("C:\\WINDOWS\\*.exe"); }},
  };
  for (const Row& r : rows) {
    // Each call has to succeed, or the missing folders would show only that nothing was done. The
    // folders are checked for existence, not for content: even an empty one would mean that a
    // mirror run had started writing.
    EXPECT_TRUE(r.call()) << r.name;
    EXPECT_FALSE(fs::exists(root.dataHome())) << r.name;
    EXPECT_FALSE(fs::exists(root.configHome())) << r.name;
  }
}

TEST_F(StartMenuMirror, EveryCallThatMakesAProgramFileMirrorsIt) {
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  struct Row {
    const char* name;
    std::function<pel::Status()> call;
  };
  // The two open calls are reduced to their status, so the opened result is a temporary that ends
  // with the return statement, before the entries are looked at.
  const std::vector<Row> rows = {
      {"copy", [] { return files::copy("a.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\made.exe"); }},
      {"open for output", [] { return files::openOutput("C:\\WINDOWS\\startm~1\\Pelmora\\made.exe").status(); }},
      {"open for random", [] { return files::openRandom("C:\\WINDOWS\\startm~1\\Pelmora\\made.exe").status(); }},
      {"whole replacement", [] { return files::replaceContents("C:\\WINDOWS\\startm~1\\Pelmora\\made.exe", "x"); }},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.call()) << r.name;
    EXPECT_EQ(entryNames(), std::set<std::string>{"made"}) << r.name;
    // All rows make the same file, so it has to go between them; otherwise an entry left by one
    // call would pass for the work of the next.
    ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\Pelmora\\made.exe")) << r.name;
    EXPECT_EQ(entryNames(), std::set<std::string>{}) << r.name;
  }
}

TEST_F(StartMenuMirror, TheSettingTurnsItOff) {
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  struct Row {
    const char* value;
    bool on;
  };
  // Only the exact value "0" turns the mirror off. Empty, "no" and unset all leave it on, so the
  // setting is not read as a general yes or no.
  for (const Row& r : {Row{"0", false}, Row{"1", true}, Row{"", true}, Row{"no", true}, Row{nullptr, true}}) {
    ScopedEnv setting("PELMORA_START_MENU_MIRROR", r.value);
    const std::string row = r.value ? std::string("\"") + r.value + "\"" : "unset";
    EXPECT_EQ(pel::start_menu::enabled(), r.on) << row;
    ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe")) << row;
    EXPECT_EQ(entryNames(), r.on ? std::set<std::string>{"open"} : std::set<std::string>{}) << row;
    ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\Pelmora\\*.*")) << row;
    EXPECT_EQ(entryNames(), std::set<std::string>{}) << row;
  }
  // Turned off, what is in the menu stays as it is.
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  // Stays in force to the end of the test, so the later sync() runs with the setting at "0" too:
  // the setting governs the calls that change files, not a direct sync().
  ScopedEnv off("PELMORA_START_MENU_MIRROR", "0");
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\Pelmora\\*.*"));
  EXPECT_EQ(entryNames(), std::set<std::string>{"open"});
  // sync() itself brings it up to date.
  ASSERT_TRUE(pel::start_menu::sync());
  EXPECT_EQ(entryNames(), std::set<std::string>{});
}

TEST_F(StartMenuMirror, OddNamesAreWrittenWithTheDesktopEntryEscapes) {
  const std::string folderName = "Tom & Jerry's 100% $HOME (games)";
  root.makeFolder(startMenu + "/" + folderName);
  const std::string folder = startMenu + "/" + folderName;
  // The same folder as a DOS path, for the rows made through the layer; the host path above serves
  // the others.
  const std::string f = "C:\\WINDOWS\\startm~1\\" + folderName + "\\";
  // Exec with the folder quoted: " ` $ \ get a backslash, % is doubled, and
  // then every backslash is doubled once more.
  const std::string execFolder = startMenu + "/Tom & Jerry's 100%% \\\\$HOME (games)";
  struct Row {
    std::string file;         // the program file in the folder
    bool throughLayer;        // made by files::copy, else on the host
    std::string name;         // Name as written
    std::string execProgram;  // the program in Exec as written, after the folder
  };
  // Name and Exec differ in depth: one backslash is two in Name, but four in Exec after quoting
  // and the second doubling. A newline is \n in both. Blanks at the ends are \s in Name only, as
  // in Exec they stand inside the quotes. An empty last field marks the row that must get no
  // entry.
  const std::vector<Row> rows = {
      {"store under.exe", true, "store under", "/store under.exe"},
      {"a `b` $c; (d) #e ~f 'g' &h=.exe", false, "a `b` $c; (d) #e ~f 'g' &h=", ""},
      {"50% off!.exe", true, "50% off!", "/50%% off!.exe"},
      {"Caf\xc3\xa9 \xe2\x82\xac.exe", true, "Caf\xc3\xa9 \xe2\x82\xac", "/Caf\xc3\xa9 \xe2\x82\xac.exe"},
      {"say \"hi\".exe", false, "say \"hi\"", "/say \\\\\"hi\\\\\".exe"},
      {"back\\slash.exe", false, "back\\\\slash", "/back\\\\\\\\slash.exe"},
      {"new\nline\ttab.exe", false, "new\\nline\\ttab", "/new\\nline\\ttab.exe"},
      {" blank .exe", false, "\\sblank\\s", "/ blank .exe"},
      {"UPPER.EXE", true, "UPPER", "/UPPER.EXE"},
  };
  for (const Row& r : rows) {
    if (r.throughLayer) {
      ASSERT_TRUE(files::copy("a.exe", f + r.file)) << r.file;
    } else {
      root.writeFile(folder + "/" + r.file, "#!/bin/sh\n");
    }
  }
  // Host files that are not named through the layer are mirrored with the next change.
  ASSERT_TRUE(files::copy("a.exe", f + "last.exe"));
  std::map<std::string, std::map<std::string, std::string>> byName;
  for (auto& [name, keys] : entries()) byName[keys["Name"]] = keys;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    if (r.execProgram.empty()) {
      EXPECT_EQ(byName.count(r.name), 0u) << "an \"=\" in the program's path: no entry";
      continue;
    }
    ASSERT_EQ(byName.count(r.name), 1u);
    auto& keys = byName[r.name];
    EXPECT_EQ(keys["Exec"], "env \"PELMORA_ROOT=" + root.root() + "\" \"" + execFolder + r.execProgram + "\"");
    EXPECT_EQ(keys["Path"], folder);
    EXPECT_EQ(keys["Icon"], "pelmora-window");
  }
  const auto submenus = menusIn(menus);
  ASSERT_EQ(submenus.count(folderName), 1u) << "the menu file holds the name as XML text";
  EXPECT_EQ(keysOf(readAll(directories + "/" + submenus.at(folderName).directory))["Name"], folderName);
}

// A folder's name is the key of its submenu in the menu file; what XML
// cannot hold in any form stands there as U+FFFD, so the file stays
// well-formed (menusIn fails on a reader's error), and the submenu's shown
// name, from its directory entry, is the folder's own.
TEST_F(StartMenuMirror, FolderNamesXmlCannotHoldKeepTheMenuFileWellFormed) {
  struct Row {
    const char* folder;
    const char* key;  // the submenu's <Name> as read back
  };
  // The literals are split after the escapes because a hex escape takes in every hex digit that
  // follows, and the c of "character" is one. The texts after the replaced characters differ, so
  // the keys stay distinct. An XML reader turns a raw carriage return into a newline, so getting
  // it back unchanged needs a character reference in the file.
  const Row rows[] = {
      {"non\xef\xbf\xbe" "character FFFE", "non\xef\xbf\xbd" "character FFFE"},
      {"non\xef\xbf\xbf" "character FFFF", "non\xef\xbf\xbd" "character FFFF"},
      {"\xef\xbf\xbe\xef\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"carriage\rreturn", "carriage\rreturn"},
      {"tab\there", "tab\there"},
      {"Games <& more>", "Games <& more>"},
  };
  // Names a DOS path cannot spell are made on the host; the next change
  // through the layer mirrors them.
  for (const Row& r : rows) root.writeFile(startMenu + "/" + r.folder + "/open.exe", "#!/bin/sh\n");
  root.makeFolder(startMenu + "/Pelmora");
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  const auto submenus = menusIn(menus);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.folder);
    ASSERT_EQ(submenus.count(r.key), 1u);
    // One entry under each key shows that no two folders were merged by the replacement.
    EXPECT_EQ(submenus.at(r.key).entries.size(), 1u);
    EXPECT_EQ(keysOf(readAll(directories + "/" + submenus.at(r.key).directory))["Name"],
              pel::start_menu::format::escapeValue(r.folder));
  }
}

TEST_F(StartMenuMirror, AProgramWhosePathCannotBeWrittenGetsNoEntryAndTheRestDo) {
  root.makeFolder(startMenu + "/Pelmora");
  // Three different obstacles: a control character, a byte that never occurs in UTF-8, and the
  // three-byte form of a surrogate, which UTF-8 forbids. They are in place before the copy, so the
  // same look at the folder meets them and the good program together.
  for (const char* name : {"bad\x01" "control.exe", "bad\xff" "byte.exe", "bad\xed\xa0\x80" "surrogate.exe"}) {
    root.writeFile(startMenu + "/Pelmora/" + name, "");
  }
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  EXPECT_EQ(entryNames(), std::set<std::string>{"open"});
}

TEST_F(StartMenuMirror, AnotherWindowsDirectoryIsGivenToTheProgramAndOnlyItsStartMenuCounts) {
  root.makeFolder(root.host("drive_c/other/Start Menu/Pelmora"));
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  ScopedEnv windows("PELMORA_WINDOWS_DIR", "C:\\OTHER");
  ASSERT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  // The copy itself succeeds, but with the Windows directory moved to C:\OTHER this folder is an
  // ordinary one.
  EXPECT_EQ(entryNames(), std::set<std::string>{});
  ASSERT_TRUE(files::copy("open.exe", "C:\\OTHER\\startm~1\\Pelmora\\open.exe"));
  const std::string program = fs::canonical(root.host("drive_c/other/Start Menu/Pelmora")).string() + "/open.exe";
  // The other Windows directory goes along as a second variable, because the program would
  // otherwise start with the default one. Its single backslash is doubled by the quoting and
  // doubled again as an entry value, which makes four in the file and eight in this literal.
  EXPECT_EQ(entries()["open"]["Exec"],
            "env \"PELMORA_ROOT=" + root.root() + "\" \"PELMORA_WINDOWS_DIR=C:\\\\\\\\OTHER\" \"" + program + "\"");
}

TEST_F(StartMenuMirror, FilesOfOthersAreLeftAloneAndKeepTheirIcons) {
  // An entry of another machine root's Start menu, and one of somebody else.
  const std::map<std::string, std::string> others = {
      {applications + "/org.pelmora.StartMenu.h00000000.Pelmora.open_2eexe.desktop",
       "[Desktop Entry]\nType=Application\nName=open\nIcon=pelmora-window\nExec=/bin/true\n"},
      {applications + "/other.desktop", "[Desktop Entry]\nType=Application\nName=other\nExec=/bin/true\n"},
      {menus + "/other.menu", "<Menu><Name>Applications</Name></Menu>\n"},
  };
  // Written before the install, so both the making and the clearing of the mirror run with these
  // files present.
  for (const auto& [path, text] : others) root.writeFile(path, text);
  install();
  ASSERT_TRUE(files::kill("C:\\WINDOWS\\startm~1\\pelmora\\*.*"));
  std::map<std::string, std::string> left = others;
  // The foreign entry names pelmora-window in its Icon key, so the picture is still in use after
  // this Start menu's own entries are gone. other.desktop names no icon and keeps none alive.
  left[icons + "/pelmora-window.png"] = readAll(PEL_SOURCE_DIR "/resources/window.png");
  EXPECT_EQ(mirrorFiles(), left) << "the icon stays while another Start menu's entry names it";
}

TEST_F(StartMenuMirror, AMenuThatCannotBeWrittenDoesNotFailTheCopy) {
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  // A plain file where the data folder should be stops folders from being made below it for any
  // user, whereas permission bits would not stop a test run as root.
  root.writeFile(root.folder() + "/a file", "");
  ScopedEnv data("XDG_DATA_HOME", (root.folder() + "/a file").c_str());
  EXPECT_TRUE(files::copy("open.exe", "C:\\WINDOWS\\startm~1\\Pelmora\\open.exe"));
  EXPECT_TRUE(fs::is_regular_file(startMenu + "/Pelmora/open.exe"));
  // The same failure that the copy passes over is reported by a direct sync(), so a caller who
  // asks for the mirror itself does learn of it.
  EXPECT_FALSE(pel::start_menu::sync());
}

TEST_F(StartMenuMirror, DesktopFileValidateAcceptsEveryFileWritten) {
  if (!pel::test::haveDesktopFileValidate()) GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils)";
  install();
  const std::string odd = startMenu + "/Programs/Tom & Jerry's 100% $HOME (games)";
  root.makeFolder(odd);
  for (const char* name : {"say \"hi\" `now` $x.exe", "back\\slash.exe", "new\nline.exe", " blank .exe",
                           "Caf\xc3\xa9.exe", "50% (off); #1 ~me|you.exe"}) {
    root.writeFile(odd + "/" + name, "");
  }
  // This copy does two jobs: it adds an entry with the other icon, and it is the change through
  // the layer that brings the host-made files above into the menu.
  ASSERT_TRUE(files::copy("pelstore.exe", "C:\\WINDOWS\\startm~1\\Programs\\Tom & Jerry's 100% $HOME (games)\\pelstore.exe"));
  std::vector<std::string> written;
  for (const std::string& n : namesIn(applications, ".desktop")) written.push_back(applications + "/" + n);
  for (const std::string& n : namesIn(directories, ".directory")) written.push_back(directories + "/" + n);
  // Checked before validating, since an entry that was dropped would not be in the list and could
  // not fail below. Names are compared as written, so one backslash in a file name appears as two,
  // four in this literal.
  ASSERT_EQ(entryNames(), (std::set<std::string>{"save", "store under", "open", "blank page", "say \"hi\" `now` $x",
                                                  "back\\\\slash", "new\\nline", "\\sblank\\s", "Caf\xc3\xa9",
                                                  "50% (off); #1 ~me|you", "pelstore"}));
  for (const std::string& path : written) {
    const pel::test::Validated v = pel::test::validateMirrorFile(path);
    EXPECT_EQ(v.status, 0) << path << "\n" << v.said;
    // An exit status of zero is not enough here: the output has to be empty as well, so a mere
    // hint also fails.
    EXPECT_EQ(v.said, "") << path << ": no error, warning or hint";
  }
}

}  // namespace

namespace pel::start_menu {
namespace {

// The same fixture under a second suite name, declared in this namespace so that isMirrorFile and
// Result need no qualification.
class MirrorFiles : public StartMenuMirror {};

TEST_F(MirrorFiles, AreTheEntriesDirectoryAndMenuOfThisStartMenuAndNoOthers) {
  install();
  // The full qualification is needed: inside the test the plain name would find the fixture's own
  // mirrorFiles(), which returns a map and includes the icons.
  Result<std::vector<std::string>> listed = pel::start_menu::mirrorFiles();
  ASSERT_TRUE(listed);
  std::set<std::string> got(listed->begin(), listed->end());
  std::set<std::string> want;
  // The icons folder is left out on purpose, as pictures are not counted among the files of one
  // Start menu.
  std::vector<std::string> folders{applications, directories};
  folders.insert(folders.end(), menuFolders.begin(), menuFolders.end());
  for (const std::string& folder : folders) {
    for (const std::string& n : namesIn(folder)) want.insert(folder + "/" + n);
  }
  EXPECT_EQ(got, want);
  // Four entries, one directory file and five menu folders make ten. The number guards the
  // comparison above, which would also hold if both sets were short by the same files.
  EXPECT_EQ(got.size(), 4u + 1u + menuFolders.size())
      << "four entries, the submenu's directory entry, its menu in every folder the desktops merge";
  for (const std::string& f : got) EXPECT_TRUE(isMirrorFile(f)) << f;

  const std::string entry = fs::path(namesIn(applications, ".desktop").front()).filename().string();
  struct Case {
    const char* name;
    std::string path;
  };
  // Folder and name both have to fit: a genuine entry name is refused in the root folder and among
  // the menus, and a file in the right folder is refused when its name belongs to another Start
  // menu or another program.
  const std::vector<Case> others = {
      {"another Start menu's entry", applications + "/org.pelmora.StartMenu.h00000000.Pelmora.save_2eexe.desktop"},
      {"a file of the desktop's own", applications + "/org.gnome.Terminal.desktop"},
      {"an entry's name in another folder", root.folder() + "/" + entry},
      {"a picture", icons + "/pelmora-window.png"},
      {"an entry's name among the menus", menus + "/" + entry},
  };
  for (const Case& c : others) EXPECT_FALSE(isMirrorFile(c.path)) << c.name;
}

}  // namespace
}  // namespace pel::start_menu

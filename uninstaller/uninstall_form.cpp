#include "uninstall_form.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/msgbox.h"
#include "command_line.h"
#include "desktop/start_menu_mirror.h"
#include "install_record/install_record.h"
#include "log_reading.h"
#include "os/files.h"
#include "os/pinned_removal.h"

namespace uninstaller {

namespace app = pel::app;
namespace files = pel::files;
namespace log = pel::uninstall_log;

namespace {

void endWith(const std::string& text, app::Icon icon, int status) {
  app::msgBox(text, app::Buttons::Ok | icon);
  app::Application::end(status);
}

bool exists(const std::string& path) {
  pel::Result<files::Facts> f = files::factsOf(path);
  return f && f->exists;
}

struct Plan {
  std::vector<const log::Entry*> files;
  std::vector<const log::Entry*> menu;
  std::vector<const log::Entry*> folders;
  std::vector<std::string> changed;
};

Plan planOf(const std::vector<log::Entry>& entries) {
  Plan p;
  for (const log::Entry& e : entries) {
    if (e.kind == log::Kind::Folder) {
      p.folders.push_back(&e);
    } else if (installer::stillAsRecorded(e)) {
      (e.kind == log::Kind::File ? p.files : p.menu).push_back(&e);
    } else if (e.kind == log::Kind::File && exists(e.path)) {
      // A file of the desktop menu that changed is the mirror's doing: it
      // keeps the menu in line with the Start-menu folder.
      p.changed.push_back(e.path);
    }
  }
  // The deepest folder first: a folder empties as those in it go.
  std::stable_sort(p.folders.begin(), p.folders.end(),
                   [](const log::Entry* a, const log::Entry* b) { return a->path.size() > b->path.size(); });
  return p;
}

std::string question(const Plan& p, const std::string& logPath) {
  std::string text = "Uninstall Pelmora? This removes what its install made:\r\n\r\n";
  for (const log::Entry* e : p.files) text += e->path + "\r\n";
  text += logPath + "\r\n";
  if (!p.menu.empty()) {
    text += std::to_string(p.menu.size()) + (p.menu.size() == 1 ? " file" : " files") +
            " of the desktop's application menu\r\n";
  }
  if (!p.folders.empty()) {
    text += "and then, once they are empty, the folders";
    for (std::size_t i = 0; i < p.folders.size(); ++i) text += (i ? ", " : " ") + p.folders[i]->path;
    text += "\r\n";
  }
  if (!p.changed.empty()) {
    text += "\r\nChanged since the install, so they stay:\r\n";
    for (const std::string& c : p.changed) text += c + "\r\n";
  }
  return text;
}

// Each removal, just before it is made, looks again at where the path leads
// now: still where the log's check found it (inside the machine root, or,
// for a file of the desktop menu, among the mirror's files), and reached
// through no link; then it removes exactly there (os/pinned_removal.h), so a
// folder swapped for a link while the question was up leads nowhere.
class Remover {
 public:
  Remover(const LogReading& reading, std::vector<std::string>& kept, bool& failed)
      : m_reading(reading), m_kept(kept), m_failed(failed) {}

  void file(const log::Entry& e) {
    const std::optional<std::string> at = checkedPlace(e.path, checkedPathOf(e), e.kind);
    if (!at) return;
    told(e.path, files::removeFilePinned(*at, [&](const files::Facts& f, std::string_view bytes) {
           return installer::matchesRecord(e, f, bytes);
         }), "changed since the install");
  }
  void log(const std::string& logPath) {
    const std::optional<std::string> at = checkedPlace(logPath, m_reading.logRealPath, log::Kind::File);
    if (!at) return;
    told(logPath, files::removeFilePinned(*at, [&](const files::Facts& f, std::string_view bytes) {
           return f.ownedByUser && bytes == m_reading.bytes;
         }), "written again since");
  }
  void folder(const log::Entry& e) {
    const std::optional<std::string> at = checkedPlace(e.path, checkedPathOf(e), e.kind);
    if (!at) return;
    told(e.path, files::removeFolderPinned(*at), "no folder now");
  }

 private:
  // What stays: as planned (it is not the install's any more), or because
  // its removal failed.
  enum class Kept { Stays, Failed };

  const std::string& checkedPathOf(const log::Entry& e) const {
    return m_reading.realPaths[static_cast<std::size_t>(&e - m_reading.entries.data())];
  }
  // Where the path leads now, when that is where it led when the log was
  // checked; otherwise it is kept, and why is told.
  std::optional<std::string> checkedPlace(const std::string& path, const std::string& checked, log::Kind kind) {
    pel::Result<files::Facts> now = files::factsOf(path);
    if (!now) {
      keep(path, pel::errorMessage(now.number()), Kept::Failed);
      return std::nullopt;
    }
    if (!now->exists) return std::nullopt;
    const bool where = kind == log::Kind::Menu ? pel::start_menu::isMirrorFile(now->realPath) : now->insideRoot;
    if (now->link || now->realPath != checked || !where) {
      keep(path, "reached through a link since the log was read", Kept::Stays);
      return std::nullopt;
    }
    return checked;
  }
  void told(const std::string& path, const pel::Result<files::Pinned>& r, const char* changed) {
    if (!r) return keep(path, pel::errorMessage(r.number()), Kept::Failed);
    switch (*r) {
      case files::Pinned::Removed:
      case files::Pinned::Missing: return;
      case files::Pinned::Changed: return keep(path, changed, Kept::Stays);
      case files::Pinned::ThroughLink: return keep(path, "reached through a link since the log was read", Kept::Stays);
      case files::Pinned::NotEmpty: return keep(path, "not empty", Kept::Stays);
    }
  }
  void keep(const std::string& path, const std::string& why, Kept kept) {
    m_kept.push_back(path + " (" + why + ")");
    if (kept == Kept::Failed) m_failed = true;
  }

  const LogReading& m_reading;
  std::vector<std::string>& m_kept;
  bool& m_failed;
};

}  // namespace

void UninstallForm::load(std::string_view commandLine) {
  const std::optional<std::string> logPath = logPathOf(commandLine);
  if (!logPath) {
    return endWith("The uninstaller is started with the log of an install: ST4UNST.EXE -n \"<folder>\\" +
                       std::string(installer::LogName) + "\". It was started with: " + std::string(commandLine),
                   app::Icon::Critical, 1);
  }
  const LogReading reading = readLog(*logPath);
  if (!reading.refusal.empty()) {
    return endWith("Pelmora cannot be uninstalled with the log " + *logPath + ": " + reading.refusal +
                       ". Nothing was removed.",
                   app::Icon::Critical, 1);
  }
  const Plan plan = planOf(reading.entries);
  if (app::msgBox(question(plan, *logPath), app::Buttons::YesNo | app::Icon::Question | app::DefaultButton::Second) !=
      app::Answer::Yes) {
    return app::Application::end(0);
  }

  std::vector<std::string> kept = plan.changed;
  for (std::string& k : kept) k += " (changed since the install)";
  bool failed = false;
  Remover remover(reading, kept, failed);
  for (const log::Entry* e : plan.files) remover.file(*e);
  // The log goes with the files it lists, unless an install has written it
  // again since it was read.
  remover.log(*logPath);
  for (const log::Entry* e : plan.folders) remover.folder(*e);
  // The desktop menu: the mirror brings it in line with what is left of the
  // Start-menu folder, so an entry of a file that stays stays with it. With
  // the mirror turned off, the files it wrote for this install are removed as
  // they are.
  if (pel::start_menu::enabled()) {
    (void)pel::start_menu::sync();
  } else {
    for (const log::Entry* e : plan.menu) remover.file(*e);
  }

  std::string text = "Pelmora has been uninstalled.";
  if (!kept.empty()) {
    text += "\r\n\r\nThese stay:\r\n";
    for (const std::string& k : kept) text += k + "\r\n";
  }
  endWith(text, failed ? app::Icon::Exclamation : app::Icon::Information, failed ? 1 : 0);
}

}  // namespace uninstaller

#include "uninstall_form.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/msgbox.h"
#include "command_line.h"
#include "desktop/start_menu_mirror.h"
#include "install_record.h"
#include "log_reading.h"
#include "os/files.h"

namespace uninstaller {

namespace app = pel::app;
namespace files = pel::files;
namespace log = pel::uninstall_log;

namespace {

void endWith(const std::string& text, int icon, int status) {
  app::msgBox(text, app::mb::OkOnly | icon);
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

}  // namespace

void UninstallForm::load(std::string_view commandLine) {
  const std::optional<std::string> logPath = logPathOf(commandLine);
  if (!logPath) {
    return endWith("The uninstaller is started with the log of an install: ST4UNST.EXE -n \"<folder>\\" +
                       std::string(installer::LogName) + "\". It was started with: " + std::string(commandLine),
                   app::mb::Critical, 1);
  }
  const LogReading reading = readLog(*logPath);
  if (!reading.refusal.empty()) {
    return endWith("Pelmora cannot be uninstalled with the log " + *logPath + ": " + reading.refusal +
                       ". Nothing was removed.",
                   app::mb::Critical, 1);
  }
  const Plan plan = planOf(reading.entries);
  if (app::msgBox(question(plan, *logPath), app::mb::YesNo | app::mb::Question | app::mb::DefaultButton2) !=
      app::Answer::Yes) {
    return app::Application::end(0);
  }

  std::vector<std::string> kept = plan.changed;
  for (std::string& k : kept) k += " (changed since the install)";
  bool failed = false;
  auto removeFile = [&](const log::Entry* e) {
    // Looked at again: the question may have been up for a while.
    if (!installer::stillAsRecorded(*e)) {
      if (exists(e->path)) kept.push_back(e->path + " (changed since the install)");
      return;
    }
    if (pel::Status s = files::remove(e->path); !s) {
      kept.push_back(e->path + " (" + pel::errorMessage(s.number()) + ")");
      failed = true;
    }
  };
  for (const log::Entry* e : plan.files) removeFile(e);
  // The log goes with the files it lists, unless an install has written it
  // again since it was read.
  pel::Result<files::File> again = files::openInput(*logPath);
  pel::Result<std::string> now = again ? again->readAll() : pel::Result<std::string>(again.error());
  if (again) again->close();
  if (now && *now == reading.bytes) {
    if (pel::Status s = files::remove(*logPath); !s) {
      kept.push_back(*logPath + " (" + pel::errorMessage(s.number()) + ")");
      failed = true;
    }
  } else if (exists(*logPath)) {
    kept.push_back(*logPath + " (written again since)");
  }
  for (const log::Entry* e : plan.folders) {
    pel::Result<files::Facts> f = files::factsOf(e->path);
    if (!f || !f->exists || !f->folder) continue;
    if (pel::Status s = files::rmDir(e->path); !s) kept.push_back(e->path + " (not empty)");
  }
  // The desktop menu: the mirror brings it in line with what is left of the
  // Start-menu folder (it has mostly done so as the entries went), so an
  // entry of a file that stays stays with it. With the mirror turned off,
  // the files it wrote for this install are removed as they are.
  if (pel::start_menu::enabled()) {
    (void)pel::start_menu::sync();
  } else {
    for (const log::Entry* e : plan.menu) {
      if (installer::stillAsRecorded(*e) && files::remove(e->path).ok()) continue;
      if (exists(e->path)) kept.push_back(e->path + " (changed since the install)");
    }
  }

  std::string text = "Pelmora has been uninstalled.";
  if (!kept.empty()) {
    text += "\r\n\r\nThese stay:\r\n";
    for (const std::string& k : kept) text += k + "\r\n";
  }
  endWith(text, failed ? app::mb::Exclamation : app::mb::Information, failed ? 1 : 0);
}

}  // namespace uninstaller

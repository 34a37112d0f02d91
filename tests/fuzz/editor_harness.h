#pragma once
// The editor host in-process for the fuzz targets: one application on Qt's
// offscreen platform for the whole run, and per input a fresh editor (module
// state and command form) in a reset sandbox, torn down again at the end of
// the input so that nothing carries over.
//
// Modal boxes answer at once: PELMORA_UI_SCRIPT names an empty file, so each
// box takes its default button. The end of the program (the last window
// closed) is only counted. The command link is never offered: the harness
// pokes the command form's boxes as the link would (setQText, the text a
// D-Bus string can carry).

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/application.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "command_form.h"
#include "editor.h"
#include "sandbox.h"
#include "os/shell.h"

namespace pel::fuzz {

class EditorHarness {
 public:
  EditorHarness() {
    const std::string script = sandbox.host("answers");
    sandbox.writeFile(script, "");
    ::setenv("PELMORA_UI_SCRIPT", script.c_str(), 1);
    ::unsetenv("PELMORA_UI_LOG");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "pelhost";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<pel::dialogs::Application>(argc, argv, "pelhost", "Pelhost");
    pel::dialogs::Application::setEndHandlerForTesting([](int) {});
    sandbox.keepAsBaseline();
    // A Yes to "Document Changed" starts save.exe. None is within reach of
    // the sandbox's one drive, so a fuzzer can never start a program.
    sandbox.reset();
    if (pel::shell::find("save.exe")) fail("save.exe is within the sandbox's reach");
  }

  // A fresh editor on a sandbox as it was made, the clock at 10:00:00.
  void begin(pel::codepage::CodePage cp) {
    sandbox.reset();
    pel::codepage::setSystemForTesting(cp);
    pel::clock::setTimeOfDayForTesting(10 * 3600);
    editor = std::make_unique<pelhost::Editor>("");
    form = std::make_unique<pelhost::CommandForm>(*editor);
    // Start-up without the link, as the component tests do it.
    form->form().show();
    editor->startUp();
  }

  void end() {
    form.reset();
    editor.reset();
    // Windows that went away leave objects for the event loop to delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // A poke of the command box ("text2"), as the link makes it: the data are a
  // D-Bus string, so they end at a NUL and arrive as UTF-8.
  // A poke sets the box's text as it came (the change event runs when it
  // differs from what the box held).
  void poke(pel::ui::TextBox& box, std::string_view data) {
    data = data.substr(0, data.find('\0'));
    const QString text = QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
    box.setQText(text);
    // The receipt box empties itself on its change event; every other box
    // keeps what it was given.
    if (&box != &form->receiptBox()) {
      if (box.qtext() != text) {
        fail("a poked box holds other text than it was given",
             box.name() + ": " + std::to_string(text.size()) + " characters given, " +
                 std::to_string(box.qtext().size()) + " held");
      }
    }
  }

  Sandbox sandbox;
  std::unique_ptr<pel::dialogs::Application> app;
  std::unique_ptr<pelhost::Editor> editor;
  std::unique_ptr<pelhost::CommandForm> form;
};

}  // namespace pel::fuzz

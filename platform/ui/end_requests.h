#pragma once
// What the desktop asks of a program with forms before it goes: SIGTERM (a
// kill, a shutdown), SIGHUP (its terminal or session gone), and the session
// manager's request to keep the program's data as the desktop session ends
// (Qt's session management, QGuiApplication::commitDataRequest).
//
// `keep` runs on the program's thread, from its event loop (also inside a
// message box that waits). After a signal the program then ends as that
// signal ends a program; after the session's request it goes on, and the
// session manager ends it as it will.

#include <functional>

namespace pel::ui {

enum class EndRequest { Signal, SessionEnd };

// Once per program, after its Application is made.
void onEndRequest(std::function<void(EndRequest)> keep);

}  // namespace pel::ui

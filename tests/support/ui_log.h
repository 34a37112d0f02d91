#pragma once
// What the programs wrote into the answer seam's log (PELMORA_UI_LOG): one
// JSON object a line, in the order the boxes, dialogs and stand-ins wrote
// them, each with its "kind" ("msgbox", "savedialog", "started"...) and the
// "program" that wrote it.
//
//   for (const QJsonObject& o : uiLogLinesOf(logPath, "pelstore")) ...
//   EXPECT_EQ(loggedBoxes(logPath), (std::vector<LoggedBox>{{"open", text, 16}}));

#include <QJsonObject>
#include <QJsonValue>
#include <ostream>
#include <string>
#include <vector>

namespace pel::test {

// Every line of the log, blank lines aside (none when there is no log).
std::vector<QJsonObject> uiLogLines(const std::string& path);
// The lines one program wrote ("pelstore", "setup2").
std::vector<QJsonObject> uiLogLinesOf(const std::string& path, const char* program);
// A field's text ("" when it is not a string).
std::string jsonText(const QJsonValue& value);

// A message box as the log tells it, for comparing in one go.
struct LoggedBox {
  std::string title;
  std::string text;
  int buttons = 0;
  bool operator==(const LoggedBox&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LoggedBox& b);

// The box of one "msgbox" line.
LoggedBox loggedBox(const QJsonObject& line);
// The message boxes of the log, in order (the other lines aside).
std::vector<LoggedBox> loggedBoxes(const std::string& path);

// The other half of the seam: the answers the boxes and dialogs take, one a
// line, in order (PELMORA_UI_SCRIPT), written afresh.
void writeUiScript(const std::string& path, const std::vector<std::string>& answers);

}  // namespace pel::test

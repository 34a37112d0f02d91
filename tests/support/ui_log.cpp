/*
 * Turns the log into JSON objects and writes the answer script. uiLogLines() reads the whole file
 * anew at each call, and the filters by program and by kind go through it, so a result holds what
 * was in the log at that moment.
 */
#include "ui_log.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QString>
#include <fstream>

namespace pel::test {

std::vector<QJsonObject> uiLogLines(const std::string& path) {
  std::vector<QJsonObject> out;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    // The newline that ends the last line leaves an empty piece after the split.
    if (line.trimmed().isEmpty()) continue;
    // A line that does not parse as an object still counts, as an empty one.
    out.push_back(QJsonDocument::fromJson(line).object());
  }
  return out;
}

std::vector<QJsonObject> uiLogLinesOf(const std::string& path, const char* program) {
  std::vector<QJsonObject> out;
  for (const QJsonObject& o : uiLogLines(path)) {
    if (o["program"].toString() == QLatin1String(program)) out.push_back(o);
  }
  return out;
}

std::string jsonText(const QJsonValue& value) { return value.toString().toStdString(); }

std::ostream& operator<<(std::ostream& os, const LoggedBox& b) {
  return os << "{title \"" << b.title << "\", buttons " << b.buttons << ", text \"" << b.text << "\"}";
}

LoggedBox loggedBox(const QJsonObject& line) {
  return {jsonText(line["title"]), jsonText(line["text"]), line["buttons"].toInt()};
}

std::vector<LoggedBox> loggedBoxes(const std::string& path) {
  std::vector<LoggedBox> out;
  for (const QJsonObject& o : uiLogLines(path)) {
    if (o["kind"] == "msgbox") out.push_back(loggedBox(o));
  }
  return out;
}

void writeUiScript(const std::string& path, const std::vector<std::string>& answers) {
  // Truncating drops the answers of an earlier script; an empty list leaves an empty file.
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& a : answers) out << a << "\n";
}

}  // namespace pel::test

#pragma once
// How the names of the command link map to the session bus:
//
//   application A   ->  well-known bus name  org.pelmora.dde.A   (Pelhost)
//   topic T         ->  object path          /T                  (/Form2)
//   the operations  ->  interface            org.pelmora.dde.Topic
//   a client's link topic string is "A|T"    ("Pelhost|Form2")
//
// Application and topic are taken as they are written (the bus tells letter
// case apart); items are matched without regard to case by the item source.
// An application name is one element of a bus name (letters, digits, "_" and
// "-", not starting with a digit), a topic one element of an object path
// (letters, digits and "_").

#include <QString>
#include <optional>

namespace pel::dde {

inline constexpr char kServicePrefix[] = "org.pelmora.dde.";
inline constexpr char kInterface[] = "org.pelmora.dde.Topic";
// The error a topic answers for an item it does not have.
inline constexpr char kUnknownItemError[] = "org.pelmora.dde.Error.UnknownItem";
// The default link time-out, the classic 50 tenths of a second.
inline constexpr int kDefaultTimeoutMs = 5000;

inline bool isValidApplication(const QString& application) {
  if (application.isEmpty() || application.front().isDigit()) return false;
  for (QChar c : application) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'_' || c == u'-';
    if (!ok) return false;
  }
  // A bus name is at most 255 characters, the prefix included.
  return application.size() + int(sizeof(kServicePrefix)) - 1 <= 255;
}

inline bool isValidTopic(const QString& topic) {
  if (topic.isEmpty()) return false;
  for (QChar c : topic) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'_';
    if (!ok) return false;
  }
  return true;
}

inline QString serviceName(const QString& application) {
  return QLatin1String(kServicePrefix) + application;
}
inline QString objectPath(const QString& topic) { return QLatin1Char('/') + topic; }

struct LinkTopic {
  QString application;
  QString topic;
};

// "Pelhost|Form2" -> {Pelhost, Form2}; nothing for any other form (no bar,
// more than one bar, an empty or invalid part).
inline std::optional<LinkTopic> parseLinkTopic(const QString& linkTopic) {
  qsizetype bar = linkTopic.indexOf(u'|');
  if (bar < 0 || linkTopic.indexOf(u'|', bar + 1) >= 0) return std::nullopt;
  LinkTopic t{linkTopic.left(bar), linkTopic.mid(bar + 1)};
  if (!isValidApplication(t.application) || !isValidTopic(t.topic)) return std::nullopt;
  return t;
}

}  // namespace pel::dde

#pragma once
// The link's names (link_names.h) for the Qt side of the link: the server and
// the Qt client take them as QString.

#include <QString>
#include <optional>

#include "link_names.h"

namespace pel::dde {

inline bool isValidApplication(const QString& application) {
  return isValidApplicationName(application.toStdString());
}
inline bool isValidTopic(const QString& topic) { return isValidTopicName(topic.toStdString()); }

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

#pragma once
// The link's names (link_names.h) for the Qt side of the link: the server and
// the Qt client take them as QString.

#include <QString>
#include <QStringView>
#include <optional>

#include "dde/link_names.h"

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

// How many bytes a text takes as UTF-8 on the bus (an unpaired surrogate
// counted as three, more than it takes).
inline long long utf8Length(QStringView text) {
  long long n = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
      n += 4;
      ++i;
    } else {
      n += 3;
    }
  }
  return n;
}

}  // namespace pel::dde

#pragma once
// The link's names (link_names.h) for the Qt side of the link: the server and
// the Qt client take them as QString.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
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
// counted as three, more than it takes). A text of many MB is counted on
// every request and poke of it: runs of ASCII are counted eight characters
// at a time, everything else character by character.
inline long long utf8Length(QStringView text) {
  const char16_t* p = text.utf16();
  const qsizetype size = text.size();
  constexpr std::uint64_t NotAscii = 0xFF80FF80FF80FF80ULL;  // per 16-bit character
  long long n = 0;
  qsizetype i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, p + i, sizeof a);
      std::memcpy(&b, p + i + 4, sizeof b);
      if (((a | b) & NotAscii) == 0) {
        n += 8;
        i += 8;
        continue;
      }
    }
    const char16_t c = p[i++];
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (QChar::isHighSurrogate(c) && i < size && QChar::isLowSurrogate(p[i])) {
      n += 4;
      ++i;
    } else {
      n += 3;
    }
  }
  return n;
}

}  // namespace pel::dde

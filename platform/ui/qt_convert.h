#pragma once
// Internal to the layer: the forms' units, colours, fonts and texts as Qt's.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>
#include <string_view>

#include "ui/types.h"

namespace pel::ui::qt {

inline QString str(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string str(const QString& s) { return s.toStdString(); }

// A colour of the forms: a system colour from the palette, or &H00BBGGRR.
QColor color(Color c, const QPalette& palette);
// The role a system colour plays, for palettes.
QFont font(const Font& f);
// "&Ok" keeps its ampersand: Qt marks access keys the same way.

}  // namespace pel::ui::qt

#include "ui/file_model.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "os/codepage.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// Every carrier of a byte a DOS name cannot hold starts with EF; a name
// without one is shown as it is.
bool shownAsItIs(std::string_view name) { return name.find('\xEF') == std::string_view::npos; }

QString shownText(std::string_view name) {
  return shownAsItIs(name) ? qt::str(name) : qt::str(codepage::shownOnDisk(name));
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the shown text of `name` starts with the ASCII text `start`, or
// nothing when the bytes cannot tell (the name is shown otherwise than it
// is, or a byte it starts with is not ASCII).
std::optional<bool> startsAsAscii(std::string_view name, const std::string& start, bool anyCase) {
  if (!shownAsItIs(name)) return std::nullopt;
  const std::size_t n = std::min(name.size(), start.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(name[i]) >= 0x80) return std::nullopt;
  }
  if (name.size() < start.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (anyCase ? lowerAscii(name[i]) != lowerAscii(start[i]) : name[i] != start[i]) return false;
  }
  return true;
}

}  // namespace

FileModel::FileModel(QObject* parent) : QAbstractListModel(parent), m_files(std::make_shared<const ShownFiles>()) {}

void FileModel::show(std::shared_ptr<const ShownFiles> files) {
  beginResetModel();
  m_files = std::move(files);
  endResetModel();
}

QModelIndex FileModel::index(int row, int column, const QModelIndex& parent) const {
  const bool held = row >= 0 && column == 0 && !parent.isValid() && static_cast<std::size_t>(row) < m_files->size();
  return held ? createIndex(row, 0) : QModelIndex();
}

int FileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_files->size());
}

QVariant FileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return shownText(m_files->name(static_cast<std::size_t>(index.row())));
}

Qt::ItemFlags FileModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount() || index.model() != this) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QModelIndexList FileModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                 Qt::MatchFlags flags) const {
  const bool plainSearch = role == Qt::DisplayRole && (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
                           value.metaType() == QMetaType::fromType<QString>() && start.isValid() &&
                           start.model() == this && start.column() == 0;
  const QString text = plainSearch ? value.toString() : QString();
  bool ascii = plainSearch;
  for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (!ascii) return QAbstractListModel::match(start, role, value, hits, flags);

  // As QAbstractItemModel::match searches: from `start` to the end, then
  // (with MatchWrap) from the first row up to `start`.
  const std::string bytes = text.toStdString();
  const Qt::CaseSensitivity cs = (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  QModelIndexList found;
  int from = start.row();
  int to = rowCount();
  for (int pass = 0; pass < ((flags & Qt::MatchWrap) ? 2 : 1); ++pass) {
    for (int r = from; r < to && (hits == -1 || found.size() < hits); ++r) {
      const std::string_view name = m_files->name(static_cast<std::size_t>(r));
      const std::optional<bool> quick = startsAsAscii(name, bytes, cs == Qt::CaseInsensitive);
      if (quick ? *quick : shownText(name).startsWith(text, cs)) found.append(index(r, 0));
    }
    from = 0;
    to = start.row();
  }
  return found;
}

}  // namespace pel::ui

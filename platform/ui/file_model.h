#pragma once
// Internal to the layer: a file list's names as its view's model. A name
// becomes a QString only when the view shows it or a search reads it, so a
// folder of 100,000 names fills its view without 100,000 items. Each row
// answers as a QListWidgetItem made from its name would (the name as the disk
// spells it for showing and for editing, the same flags), so that the view,
// its keyboard and its accessible names behave as with items.
//
// The keyboard's search by a name's first letters (match(), starting with,
// letter case aside) compares a plain ASCII name's bytes as they are, and
// makes the text of the others, with the answer Qt's own search would give.

#include <memory>

#include <QAbstractListModel>

#include "ui/shown_files.h"

namespace pel::ui {

class FileModel : public QAbstractListModel {
 public:
  explicit FileModel(QObject* parent);

  // Shows `files` instead of what the model held (a reset of the model).
  void show(std::shared_ptr<const ShownFiles> files);

  // As QAbstractListModel's, without asking rowCount() and columnCount()
  // again: the view lays out a large folder by asking for each row's index.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

 private:
  std::shared_ptr<const ShownFiles> m_files;
};

}  // namespace pel::ui

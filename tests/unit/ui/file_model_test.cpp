#include "ui/file_model.h"

#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <QStringListModel>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "os/codepage.h"
#include "temp_root.h"
#include "ui/folder_reading.h"
#include "ui/shown_files.h"

namespace pel::ui {
namespace {

using pel::test::TempRoot;

// A folder of names that show as they are, names shown otherwise than their
// text (a"b.txt, whose text holds a carrier), letters beyond ASCII in both
// cases, and the Kelvin sign, which Qt's search takes for a k.
class FileModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"alpha.txt", "Beta.txt", "beta2.txt", "a\"b.txt", "\xC3\x84rger.txt", "\xC3\xA4rger2.txt",
                             "\xE2\x84\xAA" "elvin.txt", "kilo.txt", "zz.txt", "a"}) {
      root.writeFile(root.host(std::string("drive_c/f/") + name), "");
    }
    auto reading = FolderReading::start(root.host("drive_c/f"), true);
    std::vector<std::uint32_t> rows(reading->entries().size());
    std::iota(rows.begin(), rows.end(), 0u);
    files = std::make_shared<const ShownFiles>(reading, rows);
    model.show(files);
    QStringList texts;
    for (std::size_t k = 0; k < files->size(); ++k) {
      texts.push_back(QString::fromStdString(codepage::shownOnDisk(files->name(k))));
    }
    items.setStringList(texts);
  }

  TempRoot root;
  std::shared_ptr<const ShownFiles> files;
  FileModel model{nullptr};
  QStringListModel items;  // the names as a list of items would show them
};

// Each row answers as an item made from the name as the disk spells it.
TEST_F(FileModelTest, RowsAnswerAsItemsOfTheirNames) {
  ASSERT_EQ(model.rowCount(), 10);
  for (int r = 0; r < model.rowCount(); ++r) {
    const QModelIndex index = model.index(r, 0);
    QListWidgetItem item(items.index(r, 0).data().toString());
    for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::DecorationRole, Qt::CheckStateRole,
                     Qt::AccessibleTextRole, Qt::FontRole}) {
      EXPECT_EQ(index.data(role), item.data(role)) << "row " << r << ", role " << role;
    }
    EXPECT_EQ(model.flags(index), item.flags()) << "row " << r;
  }
  QStringList shown;
  for (int r = 0; r < model.rowCount(); ++r) shown.push_back(model.index(r, 0).data().toString());
  EXPECT_TRUE(shown.contains("a\"b.txt")) << "a name's carrier is shown as the disk spells it";
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0) << "a row has no rows below it";
}

// The search by first letters finds what Qt's own search finds over the
// same texts: from every row, one hit or all, with and without wrapping,
// letter case aside or not.
TEST_F(FileModelTest, SearchFindsWhatQtsSearchFinds) {
  const char* const searches[] = {"", "a", "A", "al", "b", "BE", "beta2", "k", "K", "\xC3\xA4", "\xC3\x84rg",
                                  "a\"", "x", "zz.txtx", "a\"b.txt"};
  const Qt::MatchFlags kinds[] = {Qt::MatchStartsWith | Qt::MatchWrap, Qt::MatchStartsWith,
                                  Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive};
  const auto rows = [](const QModelIndexList& found) {
    std::vector<int> out;
    for (const QModelIndex& i : found) out.push_back(i.row());
    return out;
  };
  for (const char* search : searches) {
    for (Qt::MatchFlags kind : kinds) {
      for (int hits : {1, -1}) {
        for (int from = 0; from < model.rowCount(); ++from) {
          const QString text = QString::fromUtf8(search);
          EXPECT_EQ(rows(model.match(model.index(from, 0), Qt::DisplayRole, text, hits, kind)),
                    rows(items.match(items.index(from, 0), Qt::DisplayRole, text, hits, kind)))
              << "\"" << search << "\" from row " << from << ", flags " << kind.toInt() << ", hits " << hits;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pel::ui

// Every text of every window reads: rendered in-process (Qt's offscreen
// platform) under a light desktop (Fusion's own palette) and, as the test
// component_contrast_test_dark, under a dark one (qt6ct with its "darker"
// scheme and Fusion, as a user sets it up), each text reaches a contrast of
// 4.5:1 (WCAG AA) against what is behind it. A text's colour is found by
// rendering its control twice, with its text and without: the pixels that
// differ are the text, and the most contrasting of them against the same
// pixel without the text is its contrast (its glyphs' full colour; the edges
// are smoothed). So that the glyphs cover whole pixels, a text is drawn for
// the measure as full blocks (U+2588) in its place: a small face's strokes
// are narrower than a pixel, and a smoothed edge never shows the text's own
// colour. A text drawn in the colour behind it changes no pixel and
// has a contrast of 1.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStyledItemDelegate>

#include "list_filled.h"
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "command_form.h"
#include "dialogs/msgbox.h"
#include "dialogs/save_dialog.h"
#include "dialogs/save_form.h"
#include "editor.h"
#include "gui_support.h"
#include "open_form.h"
#include "os/machine.h"
#include "setup_form.h"
#include "temp_root.h"
#include "ui/fixed_colours.h"

namespace {

bool dark() {
  const char* p = std::getenv("PELMORA_TEST_PALETTE");
  return p && std::string(p) == "dark";
}

constexpr const char* kDarker = "/usr/share/qt6ct/colors/darker.conf";

// The desktop's palette, chosen before the application starts: for the dark
// one, qt6ct's configuration in a folder of the test's own.
class Desktop : public ::testing::Environment {
 public:
  void SetUp() override {
    if (dark()) {
      if (!std::ifstream(kDarker)) return;  // each test skips, saying why
      char pattern[] = "/tmp/pel-contrast-XXXXXX";
      m_config = ::mkdtemp(pattern);
      std::string folder = m_config + "/qt6ct";
      ::mkdir(folder.c_str(), 0700);
      std::ofstream(folder + "/qt6ct.conf") << "[Appearance]\ncolor_scheme_path=" << kDarker
                                            << "\ncustom_palette=true\nstyle=Fusion\n";
      const char* saved = std::getenv("XDG_CONFIG_HOME");
      setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
      setenv("QT_QPA_PLATFORMTHEME", "qt6ct", 1);
      pel::test::guiApp();
      if (saved) setenv("XDG_CONFIG_HOME", saved, 1); else unsetenv("XDG_CONFIG_HOME");
    } else {
      unsetenv("QT_QPA_PLATFORMTHEME");
      setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
      pel::test::guiApp();
    }
  }
  void TearDown() override {
    if (!m_config.empty()) {
      std::error_code ignored;  // a folder left in /tmp harms no later test
      std::filesystem::remove_all(m_config, ignored);
    }
  }

 private:
  std::string m_config;
};

[[maybe_unused]] const auto* const kDesktop = ::testing::AddGlobalTestEnvironment(new Desktop);

// The most contrasting pixel of `with` against `without` inside `area`; 1
// when no pixel differs.
double textContrast(const QImage& with, const QImage& without, const QRect& area) {
  double best = 1.0;
  const QRect r = area.intersected(with.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb a = with.pixel(x, y);
      const QRgb b = without.pixel(x, y);
      if (a != b) best = std::max(best, pel::ui::contrastRatio(QColor(a), QColor(b)));
    }
  }
  return best;
}

// A text of full blocks, as long as `text` (at least one).
QString blocks(const QString& text) { return QString(std::max<qsizetype>(1, std::min<qsizetype>(text.size(), 12)), QChar(0x2588)); }

struct Reading {
  std::string what;
  double contrast;
};

QImage shot(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws a view's rows as Qt's own delegate does, each with the text given:
// the texts of a view over a model that the test does not change (a file
// list's names), drawn in its colours, its selection and all.
class OtherTexts : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<QString(const QModelIndex&)> text;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = text(index);
  }
};

// The readings of a list view over a model, drawn with Qt's own delegate.
void modelReadings(QListView* list, const std::string& name, std::vector<Reading>& out) {
  QAbstractItemDelegate* own = list->itemDelegate();
  ASSERT_TRUE(own && typeid(*own) == typeid(QStyledItemDelegate)) << name << ": a delegate of its own";
  OtherTexts other(list);
  list->setItemDelegate(&other);
  other.text = [](const QModelIndex& i) { return blocks(i.data().toString()); };
  QImage with = shot(list->viewport());
  other.text = [](const QModelIndex&) { return QString(); };
  QImage without = shot(list->viewport());
  list->setItemDelegate(own);
  const QAbstractItemModel* model = list->model();
  for (int i = 0; i < model->rowCount(); ++i) {
    const QModelIndex index = model->index(i, 0);
    const QRect row = list->visualRect(index);
    if (!row.intersects(list->viewport()->rect())) continue;
    out.push_back({name + " \"" + index.data().toString().toStdString() + "\"" +
                       (list->selectionModel()->isSelected(index) ? " (selected)" : ""),
                   textContrast(with, without, row)});
  }
}

// Each text of `window` and its contrast.
std::vector<Reading> readings(QWidget* window) {
  std::vector<Reading> out;
  const std::string title = window->windowTitle().toStdString();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const std::string name = title + " / " + w->objectName().toStdString();
    if (auto* view = qobject_cast<QListView*>(w); view && !qobject_cast<QListWidget*>(w)) {
      EXPECT_TRUE(pel::test::waitForList(view)) << name << ": the folder was never read";
      modelReadings(view, name, out);
      continue;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
      EXPECT_TRUE(pel::test::waitForList(list)) << name << ": the folder was never read";
      std::vector<QString> texts;
      for (int i = 0; i < list->count(); ++i) {
        texts.push_back(list->item(i)->text());
        list->item(i)->setText(blocks(texts.back()));
      }
      QImage with = shot(list->viewport());
      for (int i = 0; i < list->count(); ++i) list->item(i)->setText(QString());
      QImage without = shot(list->viewport());
      for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setText(texts[static_cast<std::size_t>(i)]);
        const QRect row = list->visualItemRect(list->item(i));
        if (!row.intersects(list->viewport()->rect())) continue;
        out.push_back({name + " \"" + texts[static_cast<std::size_t>(i)].toStdString() + "\"" +
                           (list->item(i)->isSelected() ? " (selected)" : ""),
                       textContrast(with, without, row)});
      }
      continue;
    }
    std::function<void(const QString&)> set;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      text = label->text();
      set = [label](const QString& t) { label->setText(t); };
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
      text = button->text();
      set = [button](const QString& t) { button->setText(t); };
    } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty()) {
      text = edit->text();
      set = [edit](const QString& t) { edit->setText(t); };
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(w); area && !area->toPlainText().isEmpty()) {
      text = area->toPlainText();
      set = [area](const QString& t) { area->setPlainText(t); };
    } else if (auto* box = qobject_cast<QComboBox*>(w); box && box->currentIndex() >= 0) {
      text = box->currentText();
      const int index = box->currentIndex();
      set = [box, index](const QString& t) { box->setItemText(index, t); };
    } else {
      continue;
    }
    set(blocks(text));
    QImage with = shot(w);
    set(QString());
    QImage without = shot(w);
    set(text);
    out.push_back({name + " \"" + text.left(30).toStdString() + "\"", textContrast(with, without, with.rect())});
  }
  return out;
}

QWidget* windowTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == title) return w;
  }
  return nullptr;
}

class Contrast : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dark() && !std::ifstream(kDarker)) GTEST_SKIP() << "qt6ct is not installed: no dark desktop to try";
    const QPalette p = QApplication::palette();
    const double baseText = pel::ui::contrastRatio(p.color(QPalette::Base), Qt::black);
    // The desktop is what it says it is: the test would prove nothing on the
    // wrong one.
    if (dark()) {
      ASSERT_LT(baseText, 4.5) << "the dark desktop's fields are dark";
    } else {
      ASSERT_GT(baseText, 15.0) << "the light desktop's fields are light";
    }
    for (const char* f : {"drive_c/DOCS/A.TXT", "drive_c/DOCS/B.TXT", "drive_c/DOCS/LETTERS/DEAR.TXT"}) {
      root.writeFile(root.host(f), "text\r\n");
    }
    root.enter(root.host("drive_c/DOCS"));
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }

  void expectReadable(const QString& title) {
    QWidget* window = windowTitled(title);
    ASSERT_NE(window, nullptr) << title.toStdString() << " shows";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const std::vector<Reading> r = readings(window);
    EXPECT_FALSE(r.empty()) << title.toStdString() << " has texts";
    for (const Reading& reading : r) {
      EXPECT_GE(reading.contrast, 4.5) << reading.what << (dark() ? " on the dark desktop" : " on the light desktop");
    }
  }

  pel::test::TempRoot root;
};

TEST_F(Contrast, TheOpenWindow) {
  pelpick::OpenForm form;
  form.show();
  // A chosen file too: its name highlighted.
  QWidget* window = windowTitled("Open");
  ASSERT_NE(window, nullptr);
  auto* files = window->findChild<QListView*>("File1");
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(pel::test::waitForList(files));
  ASSERT_GT(files->model()->rowCount(), 0);
  files->selectionModel()->select(files->model()->index(0, 0), QItemSelectionModel::Select);
  expectReadable("Open");
}

TEST_F(Contrast, Setup) {
  setup::SetupForm form;
  form.form().show();
  expectReadable("Pelmora 1.0 setup");
}

TEST_F(Contrast, TheSaveDialog) {
  pel::dialogs::SaveDialog settings;
  settings.setDialogTitle("Store Under");
  settings.setFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  settings.setFilterIndex(1);
  pel::dialogs::SaveForm dialog(settings);
  dialog.fileName().setText("notes.txt");
  dialog.form().show();
  expectReadable("Store Under");
}

TEST_F(Contrast, TheDocumentWindow) {
  pel::test::ModalScript modal;
  pelhost::Editor editor("");
  pelhost::CommandForm command(editor);
  command.form().show();
  command.commandBox().setText("?");
  command.commandBox().setText("?IsFirstTime");
  ASSERT_NE(editor.docs().at(1), nullptr);
  editor.docs().at(1)->textBox().setText("Dear reader,\r\nthe text of a document.");
  expectReadable("--UNTITLED--");
  editor.docs().at(1)->textBox().setText("");
  editor.docs().at(1)->form().unload();
}

TEST_F(Contrast, AMessageBox) {
  bool looked = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    expectReadable("Document Changed");
    looked = true;
    QTest::keyClick(box, Qt::Key_Escape);
  });
  (void)pel::dialogs::showBox(pel::app::boxOf(
      "The document appears to have been changed. Do you\r\n want to save the current changes?",
      pel::dialogs::Buttons::YesNoCancel | pel::dialogs::Icon::Exclamation, "Document Changed"));
  EXPECT_TRUE(looked);
}

}  // namespace

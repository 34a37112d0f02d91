#include "ui/accessible_names.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <QWindow>

#include "ui/application_names.h"
#include "ui/form_window.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// A form's window: a dialog when it is shown as one (a modal form) or has a
// dialog's border, else a frame; its name is its caption (QAccessibleWidget
// names a window by its title).
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
  // The caption, minimized too (Qt names a minimized window by its icon text).
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
  QAccessible::Role role() const override {
    const QWidget* w = widget();
    return w->windowType() == Qt::Dialog || w->property("pelmoraDialog").toBool() ? QAccessible::Dialog
                                                                                : QAccessible::Window;
  }
};

// A drop-down list named by what it holds (or the label beside it), its
// value the entry it shows. Qt's own drop-down on Linux gives its entry as
// its name and leaves the name to a label, which the drive lists lack.
class ComboAccessible : public QAccessibleWidget {
 public:
  explicit ComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->currentText();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      box()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// The application: its name, the one people know the program by ("Pelmora
// Open" for pelpick.exe: application_names.h; the application name Qt holds
// is the desktop file ID, which every program of the suite shares), and as
// its children the top-level windows that are shown.
class ApplicationAccessible : public QAccessibleInterface {
 public:
  bool isValid() const override { return QCoreApplication::instance() != nullptr; }
  QObject* object() const override { return QCoreApplication::instance(); }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> shown = windows();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
  }
  int childCount() const override { return static_cast<int>(windows().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(windows().indexOf(qobject_cast<QWidget*>(child->object())));
  }
  QAccessibleInterface* focusChild() const override {
    QWidget* active = QApplication::activeWindow();
    return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? qt::str(applicationName()) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Application; }
  QAccessible::State state() const override { return {}; }

 private:
  static QList<QWidget*> windows() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::Desktop) shown.push_back(w);
    }
    return shown;
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (object == QCoreApplication::instance()) return new ApplicationAccessible;
  if (className == QLatin1String("pel::ui::FormWindow")) return new FormAccessible(static_cast<QWidget*>(object));
  if (className == QLatin1String("QWidget") && object->property("pelmoraSeparator").toBool()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
  }
  if (className == QLatin1String("QComboBox")) return new ComboAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    return true;
  }();
  (void)installed;
}

}  // namespace pel::ui

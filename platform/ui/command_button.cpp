#include "ui/command_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <vector>

#include "ui/form.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// Every command button alive, so that a form's default and cancel buttons can
// be found from a key pressed anywhere in its window.
std::vector<CommandButton*>& buttons() {
  static std::vector<CommandButton*> all;
  return all;
}

// A button that clicks at once on its access key (Qt's own button presses
// itself visibly and clicks a moment later), and whose caption is always
// shown whole: a caption too wide for the button in the face the desktop
// has (a substitute face is often wider than the one the form was designed
// in) is drawn in the same face narrowed just enough to fit.
class Button : public QPushButton {
 public:
  using QPushButton::QPushButton;

  // The face the caption is drawn in: the button's own, or that face
  // narrowed (a condensed face where the desktop has one, else the same
  // glyphs drawn narrower) to fit between the button's edges with a margin.
  QFont captionFont() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QFontMetrics fm(font());
    const int margin = std::max(2, fm.averageCharWidth() / 2);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).width() - 2 * margin;
    auto widthIn = [&](const QFont& f) { return QFontMetrics(f).size(Qt::TextShowMnemonic, text()).width(); };
    if (text().isEmpty() || widthIn(font()) <= room) return font();
    QFont narrow = font();
    for (int stretch = 99; stretch >= MinStretch; --stretch) {
      narrow.setStretch(stretch);
      if (widthIn(narrow) <= room) break;
    }
    return narrow;
  }

 protected:
  // Narrower than this a caption is no longer worth reading; it is cut.
  static constexpr int MinStretch = 60;

  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QFont face = captionFont();
    if (face != font()) {
      painter.setFont(face);
      opt.fontMetrics = QFontMetrics(face);
    }
    painter.drawControl(QStyle::CE_PushButton, opt);
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut) {
      auto* se = static_cast<QShortcutEvent*>(e);
      setFocus(Qt::ShortcutFocusReason);
      if (!se->isAmbiguous()) click();
      return true;
    }
    return QPushButton::event(e);
  }
};

// Takes Enter and Escape pressed in a form's window before the focused
// control does, and gives them to the form's default and cancel buttons.
class FormKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) return false;
    bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    bool escape = key->key() == Qt::Key_Escape;
    if (!enter && !escape) return false;
    auto* target = static_cast<QWidget*>(watched);
    // A focused command button takes Enter itself, and so does a control that
    // says it uses Enter (the directory list moves to its selected folder).
    if (enter && (qobject_cast<QPushButton*>(target) || target->property("pelmoraOwnEnter").toBool())) {
      return false;
    }
    QWidget* window = target->window();
    for (CommandButton* b : buttons()) {
      if (!(enter ? b->isDefault() : b->isCancel())) continue;
      if (!b->form().hasWindow() || b->form().window() != window) continue;
      QWidget* w = b->widget();
      if (!w || !w->isVisible() || !w->isEnabled()) continue;
      b->click();
      return true;
    }
    return false;
  }
};

void installFormKeys() {
  static QPointer<FormKeys> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new FormKeys(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

CommandButton::CommandButton(Form& form, std::string name, std::string caption)
    : Control(form, std::move(name)), m_caption(std::move(caption)) {
  buttons().push_back(this);
}

CommandButton::~CommandButton() { std::erase(buttons(), this); }

void CommandButton::setCaption(std::string caption) {
  m_caption = std::move(caption);
  if (auto* b = static_cast<QPushButton*>(widget())) b->setText(qt::str(m_caption));
}

void CommandButton::setDefault(bool on) {
  if (on) {
    for (CommandButton* other : buttons()) {
      if (other != this && &other->form() == &form() && other->m_default) other->setDefault(false);
    }
  }
  m_default = on;
  if (auto* b = static_cast<QPushButton*>(widget())) b->setDefault(on);
}

void CommandButton::setCancel(bool on) {
  if (on) {
    for (CommandButton* other : buttons()) {
      if (other != this && &other->form() == &form()) other->m_cancel = false;
    }
  }
  m_cancel = on;
}

void CommandButton::setEnabled(bool on) {
  m_enabled = on;
  if (QWidget* w = widget()) w->setEnabled(on);
}

void CommandButton::click() {
  if (!m_enabled) return;
  if (auto* b = static_cast<QPushButton*>(widget())) {
    b->click();  // its clicked signal runs the event
    return;
  }
  if (onClick) onClick();
}

QWidget* CommandButton::createWidget(QWidget* parent) {
  installFormKeys();
  auto* b = new Button(parent);
  // A focused button takes Enter, wherever it stands.
  b->setAutoDefault(true);
  QObject::connect(b, &QPushButton::clicked, b, [this] {
    if (onClick) onClick();
  });
  return b;
}

void CommandButton::syncWidget() {
  auto* b = static_cast<QPushButton*>(widget());
  b->setText(qt::str(m_caption));
  b->setDefault(m_default);
  b->setEnabled(m_enabled);
}

}  // namespace pel::ui

#include "dialogs/msgbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "ui/form.h"
#include "ui/qt_convert.h"
#include "ui/qt_translations.h"

namespace pel::dialogs {
namespace {

// The captions of the classic buttons; "&" marks the letter that answers. In
// a session of another language they read as the standard buttons of the
// desktop's own dialogs do (Qt's translations: "&Ja", "&Nein", "Abbrechen").
QString captionOf(Answer a) {
  switch (a) {
    case Answer::Ok: return ui::standardButtonText("OK", QStringLiteral("OK"));
    case Answer::Cancel: return ui::standardButtonText("Cancel", QStringLiteral("Cancel"));
    case Answer::Abort: return ui::standardButtonText("Abort", QStringLiteral("&Abort"));
    case Answer::Retry: return ui::standardButtonText("Retry", QStringLiteral("&Retry"));
    case Answer::Ignore: return ui::standardButtonText("Ignore", QStringLiteral("&Ignore"));
    case Answer::Yes: return ui::standardButtonText("&Yes", QStringLiteral("&Yes"));
    case Answer::No: return ui::standardButtonText("&No", QStringLiteral("&No"));
  }
  return QStringLiteral("OK");
}

std::optional<QStyle::StandardPixmap> pictureOf(Icon icon) {
  switch (icon) {
    case Icon::None: return std::nullopt;
    case Icon::Critical: return QStyle::SP_MessageBoxCritical;
    case Icon::Question: return QStyle::SP_MessageBoxQuestion;
    case Icon::Exclamation: return QStyle::SP_MessageBoxWarning;
    case Icon::Information: return QStyle::SP_MessageBoxInformation;
  }
  return std::nullopt;
}

// Line breaks as the programs write them (CR LF, or a lone CR or LF).
QString shownText(const std::string& text) {
  QString s = ui::qt::str(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// The classic message box: the icon, when it has one, left of the text; the
// buttons centred below, all of one width; the box as wide as its text, its
// buttons and its title need. Sizes follow the dialog font (the classic
// dialog units: a quarter of the average character's width across, an
// eighth of the line's height down), so the box scales with the resolution.
class ClassicBox : public QDialog {
 public:
  // Over the window it belongs to, when there is one (ui::Form::ownerWindow:
  // the window whose load or close request asks, else the one the user works
  // in): the box stays above it, and that window is active again once the
  // box is answered.
  explicit ClassicBox(const pel::app::Box& request)
      : QDialog(ui::Form::ownerWindow()), m_request(request), m_escape(escapeAnswer()), m_answer(request.byDefault) {
    setUpWindow();
    const Units units(font());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(units.across(10), units.down(10), units.across(10), units.down(7));
    grid->setHorizontalSpacing(units.across(10));
    grid->setVerticalSpacing(units.down(10));
    const int textColumn = addIcon(grid) ? 1 : 0;
    addText(grid, textColumn);
    grid->addLayout(buttonRow(units), 1, 0, 1, textColumn + 1);
    fixSize(grid);
  }

  Answer result() const { return m_answer; }

  // What the box needs across for its title to show whole in the window
  // manager's bar: the title in the bold face bars use, beside the window's
  // icon and the bar's buttons (window managers often show minimize and
  // maximize beside close, each about as wide as the bar is high), and the
  // bar's margins. Under Wayland the program draws the bar itself (Qt's
  // decoration), with the title centred across the whole bar and the icon
  // and three buttons at its ends: the title shows whole only when the box
  // is as wide as the title and twice the wider end.
  int titleWidth() const {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int bar = fm.height() + fm.height() / 2;
    const int title = fm.horizontalAdvance(windowTitle());
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
      return title + 2 * (3 * bar + fm.averageCharWidth()) + 3 * fm.averageCharWidth();
    }
    return title + 4 * bar + 3 * fm.averageCharWidth();
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
      if (m_escape) answer(*m_escape);
      e->accept();
      return;
    }
    // The underlined letter answers, with or without Alt.
    if ((mods == Qt::NoModifier || mods == Qt::AltModifier) && !e->text().isEmpty()) {
      const QChar letter = e->text().front().toLower();
      for (const auto& [a, b] : m_buttons) {
        const QString caption = b->text();
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < caption.size() && caption[amp + 1].toLower() == letter) {
          answer(a);
          e->accept();
          return;
        }
      }
    }
    QDialog::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (m_escape) answer(*m_escape);
  }

 private:
  // The dialog units of the box's font: a quarter of the average
  // character's width across, an eighth of the line's height down.
  struct Units {
    explicit Units(const QFont& font) {
      const QFontMetrics fm(font);
      x = std::max(1, fm.averageCharWidth());
      y = std::max(1, fm.height());
    }
    int across(int units) const { return units * x / 4; }
    int down(int units) const { return units * y / 8; }
    int x = 1;
    int y = 1;
  };

  void setUpWindow() {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // A box that Escape cannot answer has no close button either.
    if (m_escape) flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(ui::qt::str(m_request.title));
    setObjectName(QStringLiteral("pelmoraMessageBox"));
    setModal(true);
  }

  // The icon in the first column, when the box has one.
  bool addIcon(QGridLayout* grid) {
    const std::optional<QStyle::StandardPixmap> icon = pictureOf(m_request.style.icon);
    if (!icon) return false;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("icon"));
    picture->setPixmap(style()->standardIcon(*icon, nullptr, this).pixmap(size, size));
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(picture, 0, 0, Qt::AlignTop);
    return true;
  }

  void addText(QGridLayout* grid, int column) {
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(shownText(m_request.text));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long text wraps at five eighths of the screen's width.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().width() * 5 / 8 : 800;
    if (m_text->sizeHint().width() > limit) {
      m_text->setWordWrap(true);
      m_text->setFixedWidth(limit);
    }
    grid->addWidget(m_text, 0, column);
  }

  // The buttons centred in a row, all as wide as the widest caption needs
  // (at least 50 units), the default one focused.
  QHBoxLayout* buttonRow(const Units& units) {
    auto* row = new QHBoxLayout;
    row->setSpacing(units.across(4));
    row->addStretch(1);
    int buttonWidth = units.across(50);
    for (Answer a : m_request.answers) {
      auto* b = new QPushButton(captionOf(a), this);
      b->setAutoDefault(true);
      buttonWidth = std::max(buttonWidth, b->sizeHint().width());
      m_buttons.push_back({a, b});
      connect(b, &QPushButton::clicked, this, [this, a] { answer(a); });
      row->addWidget(b);
    }
    for (const auto& [a, b] : m_buttons) {
      b->setFixedSize(buttonWidth, std::max(units.down(14), b->sizeHint().height()));
      if (a == m_request.byDefault) {
        b->setDefault(true);
        b->setFocus(Qt::OtherFocusReason);
      }
    }
    row->addStretch(1);
    return row;
  }

  // As wide as the text, the buttons and the title need; as high as that
  // width makes the text.
  void fixSize(QGridLayout* grid) {
    grid->activate();
    const int width = std::max(grid->totalMinimumSize().width(), titleWidth());
    setFixedSize(width, grid->hasHeightForWidth() ? grid->totalHeightForWidth(width) : grid->totalMinimumSize().height());
  }

  // Escape takes Cancel where there is one, OK in an OK-only box, and in a
  // Yes/No box what it was given (No where No is the default), else nothing.
  std::optional<Answer> escapeAnswer() const {
    for (Answer a : m_request.answers) {
      if (a == Answer::Cancel) return a;
    }
    if (m_request.answers.size() == 1) return m_request.answers.front();
    return m_request.escape;
  }
  void answer(Answer a) {
    m_answer = a;
    done(QDialog::Accepted);
  }

  pel::app::Box m_request;
  std::optional<Answer> m_escape;
  Answer m_answer;
  QLabel* m_text = nullptr;
  std::vector<std::pair<Answer, QPushButton*>> m_buttons;
};

}  // namespace

Answer showBox(const pel::app::Box& request) {
  // The window the box stands over may go while it is up (a timer closes
  // it), and takes the box with it: the box then answers its default.
  QPointer<ClassicBox> box = new ClassicBox(request);
  box->exec();
  if (!box) return request.byDefault;
  const Answer answer = box->result();
  delete box;
  return answer;
}

}  // namespace pel::dialogs

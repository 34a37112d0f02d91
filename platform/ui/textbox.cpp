/*
 * Keeps a box's text in one of two places: in State while no widget exists, in the multi-line or
 * single-line editor once one does. qtext() reads whichever holds it, syncWidget() fills the
 * editor from State, and syncModel() takes the text back before the editor is let go. Typing and
 * setQText() with a differing text, a link request's answer included, reach changed(), which runs
 * onChange; linkPoke() sends what qtext() returns.
 */
#include "ui/textbox.h"

#include <QLineEdit>
#include <QObject>
#include <QString>

#include "dde/client.h"
#include "os/machine.h"
#include "ui/line_break_edit.h"
#include "ui/qt_convert.h"

namespace pel::ui {

struct TextBox::State {
  QString text;
  LineBreakEdit* edit = nullptr;
  QLineEdit* line = nullptr;
  std::unique_ptr<dde::Client> link;
  // What a drop hands on after it is over goes no further once the box has
  // gone: calls queued on this object go with it.
  QObject dropped;
};

TextBox::TextBox(Form& form, std::string name, std::string text) : Control(form, std::move(name)), m(new State) {
  m->text = qt::str(text);
}

TextBox::~TextBox() = default;

QString TextBox::qtext() const {
  if (m->edit) return m->edit->content();
  if (m->line) return m->line->text();
  return m->text;
}

void TextBox::setQText(const QString& text) {
  // An equal text stops here without onChange, so two boxes whose handlers copy each other with
  // setTextOf() come to rest: the copy back finds the text already there.
  if (text == qtext()) return;
  m->text = text;
  if (m->edit) m->edit->setContent(text);
  if (m->line) {
    QSignalBlocker block(m->line);
    m->line->setText(text);
  }
  changed();
}

std::string TextBox::text() const { return qt::str(qtext()); }
void TextBox::setText(std::string_view text) { setQText(qt::str(text)); }
void TextBox::setTextOf(const TextBox& other) { setQText(other.qtext()); }

void TextBox::setLocked(bool on) {
  m_locked = on;
  if (m->edit) m->edit->setReadOnly(on);
  if (m->line) m->line->setReadOnly(on);
}

void TextBox::changed() {
  if (onChange) onChange();
}

QWidget* TextBox::createWidget(QWidget* parent) {
  if (m_multiLine) {
    m->edit = new LineBreakEdit(parent);
    m->edit->setVerticalScrollBarPolicy(m_vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->edit->setLineWrapMode(m_vScroll ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QObject::connect(m->edit, &LineBreakEdit::contentChanged, m->edit, [this] { changed(); });
    QObject::connect(m->edit, &LineBreakEdit::clicked, m->edit, [this] {
      if (onClick) onClick();
    });
    // Read once, as the editor is made: a handler assigned to onFilesDropped later does not turn
    // the taking of files on.
    m->edit->setTakesFiles(static_cast<bool>(onFilesDropped));
    QObject::connect(m->edit, &LineBreakEdit::filesDropped, m->edit, [this](const QList<QByteArray>& files) {
      std::vector<std::string> paths;
      for (const QByteArray& host : files) paths.push_back(machine::dosPath(host.toStdString()).text());
      // The drop's source waits for its end: the files open afterwards, so
      // that a box a load shows cannot hold it.
      QMetaObject::invokeMethod(
          &m->dropped, [this, paths] { if (onFilesDropped) onFilesDropped(paths); }, Qt::QueuedConnection);
    });
    return m->edit;
  }
  m->line = new QLineEdit(parent);
  // textEdited comes from the user's editing, not from setText(), so setQText() does not run
  // onChange twice.
  QObject::connect(m->line, &QLineEdit::textEdited, m->line, [this] { changed(); });
  return m->line;
}

bool TextBox::findText(std::string_view what, Direction direction) {
  return m->edit && m->edit->findText(qt::str(what), direction == Direction::Backward);
}

std::string TextBox::selText() const {
  if (m->edit) return qt::str(m->edit->selectedContent());
  if (m->line) return qt::str(m->line->selectedText());
  return {};
}

void TextBox::syncWidget() {
  if (m->edit) {
    m->edit->setContent(m->text);
    m->edit->setReadOnly(m_locked);
  }
  if (m->line) {
    QSignalBlocker block(m->line);
    m->line->setText(m->text);
    m->line->setReadOnly(m_locked);
  }
}

void TextBox::syncModel() {
  // Has to come before the pointers are cleared: afterwards qtext() would return the older
  // m->text.
  m->text = qtext();
  m->edit = nullptr;
  m->line = nullptr;
}

Status TextBox::setLinkMode(LinkMode mode) {
  if (mode == LinkMode::None) {
    if (m->link) m->link->close();
    m_linkMode = mode;
    return {};
  }
  if (!m->link) m->link = std::make_unique<dde::Client>();
  // Tenths of a second to milliseconds: 50 becomes 5000. At zero or below no timeout is set on the
  // client.
  if (m_linkTimeoutTenths > 0) m->link->setTimeoutMs(m_linkTimeoutTenths * 100);
  Status s = m->link->open(qt::str(m_linkTopic), qt::str(m_linkItem));
  if (!s) return s;
  // Set only once open() has succeeded: after a failed first open the client exists but the mode
  // is still None, so linkPoke() and linkRequest() answer NoChannelOpen.
  m_linkMode = mode;
  return {};
}

Status TextBox::linkPoke() {
  if (!m->link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  return m->link->poke(qtext());
}

Status TextBox::linkRequest() {
  if (!m->link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  Result<QString> r = m->link->request();
  if (!r) return r.status();
  setQText(*r);
  return {};
}

}  // namespace pel::ui

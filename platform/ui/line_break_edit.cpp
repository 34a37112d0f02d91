#include "ui/line_break_edit.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>

#include "os/codepage.h"

// How the kinds of line breaks are kept. The document holds a line as a block
// and a break as the separator character between two blocks. Each separator
// carries the kind of its break in its character format (a user property;
// none means CR LF). The separator is the one thing that stays with a break
// through every edit: when a break is deleted its separator goes, whichever of
// the two blocks the document keeps (it keeps the second one when the first
// is empty), and undo and redo restore a separator with its format. A block's
// charFormat() is the format of the separator before it, so block n > 0
// tells the kind of the break between lines n-1 and n.
//
// Qt's own ways of making a break copy the format of the character before
// the caret, which may be a separator's; so every break the user makes goes
// through this file (Enter, paste, drop, input method) with the format its
// kind needs.

namespace pel::ui {
namespace {

constexpr int kBreakKind = QTextFormat::UserProperty + 0x7e1;

enum class Break : int { CrLf = 0, Lf, Cr, ParagraphSeparator, FrameStart, FrameEnd };

// The characters the text layout turns into a break on insertion.
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// The length of the break at i in text (0 for none) and its kind.
int breakAt(QStringView text, qsizetype i, Break& kind) {
  switch (text[i].unicode()) {
    case u'\r':
      if (i + 1 < text.size() && text[i + 1] == u'\n') {
        kind = Break::CrLf;
        return 2;
      }
      kind = Break::Cr;
      return 1;
    case u'\n': kind = Break::Lf; return 1;
    case kParagraphSeparator: kind = Break::ParagraphSeparator; return 1;
    case kFrameStart: kind = Break::FrameStart; return 1;
    case kFrameEnd: kind = Break::FrameEnd; return 1;
    default: return 0;
  }
}

QStringView breakText(Break kind) {
  switch (kind) {
    case Break::Lf: return u"\n";
    case Break::Cr: return u"\r";
    case Break::ParagraphSeparator: return u"\u2029";
    case Break::FrameStart: return u"\uFDD0";
    case Break::FrameEnd: return u"\uFDD1";
    case Break::CrLf: break;
  }
  return u"\r\n";
}

QTextCharFormat separatorFormat(Break kind) {
  QTextCharFormat format;
  if (kind != Break::CrLf) format.setProperty(kBreakKind, static_cast<int>(kind));
  return format;
}

bool containsBreak(QStringView text) {
  Break kind;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (breakAt(text, i, kind)) return true;
  }
  return false;
}

// Inserts text at c, each break in it as a separator of its kind. Runs of
// lines whose breaks are of one kind go in with one insertion, as plain text
// does: the cursor turns each U+2029 into a separator with the run's format.
// (The run's characters take that format too; only a separator's is read.)
void insertWithBreaks(QTextCursor& c, QStringView text) {
  QString run;
  run.reserve(text.size());
  Break runKind = Break::CrLf;
  bool runHasBreak = false;
  auto flush = [&] {
    if (!run.isEmpty()) c.insertText(run, separatorFormat(runKind));
    run.clear();
    runHasBreak = false;
  };
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size();) {
    Break kind;
    const int n = breakAt(text, i, kind);
    if (n == 0) {
      ++i;
      continue;
    }
    run.append(text.sliced(start, i - start));
    if (runHasBreak && kind != runKind) {
      flush();
    }
    if (!runHasBreak) runKind = kind;
    run.append(QChar(kParagraphSeparator));
    runHasBreak = true;
    i += n;
    start = i;
  }
  run.append(text.sliced(start));
  flush();
}

// The text without the characters the system code page cannot hold.
QString typeable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      if (codepage::canType(QChar::surrogateToUcs4(ch, text[i + 1]))) {
        out.append(ch);
        out.append(text[i + 1]);
      }
      ++i;
      continue;
    }
    if (codepage::canType(ch.unicode())) out.append(ch);  // a lone surrogate never can
  }
  return out;
}

// The host paths of a drop of files: every address a file of this machine
// (file:/path or file://localhost/path), the path as bytes, exactly as the
// file system spells it. Empty for anything else, which is dropped text.
QList<QByteArray> localFiles(const QMimeData* data) {
  QList<QByteArray> out;
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) return {};
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty() || path.contains('\0')) return {};
    out.push_back(path);
  }
  return out;
}

}  // namespace

LineBreakEdit::LineBreakEdit(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &LineBreakEdit::documentChanged);
}

void LineBreakEdit::setContent(const QString& text) {
  m_settingContent = true;
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);  // also forgets the history
  QTextCursor c(doc);
  c.beginEditBlock();
  c.select(QTextCursor::Document);
  c.removeSelectedText();
  c.setBlockCharFormat(QTextCharFormat());
  insertWithBreaks(c, text);
  c.endEditBlock();
  doc->setUndoRedoEnabled(true);
  doc->setModified(false);
  setTextCursor(QTextCursor(doc));
  m_settingContent = false;
  // Until the first edit the text is handed back as given, without a walk
  // through the document.
  m_content = text;
  m_contentValid = true;
}

QString LineBreakEdit::content() const {
  if (!m_contentValid) {
    m_content = textBetween(0, document()->characterCount() - 1);
    m_contentValid = true;
  }
  return m_content;
}

QString LineBreakEdit::textBetween(int from, int to) const {
  const QTextDocument* doc = document();
  // The raw text has one character per document position, every separator
  // as U+2029; each one becomes the break its format names. The kinds are
  // read once per format, not once per line.
  const QString raw = doc->toRawText();
  to = std::min(to, static_cast<int>(raw.size()));
  const QList<QTextFormat> formats = doc->allFormats();
  std::vector<signed char> kinds(static_cast<std::size_t>(formats.size()), -1);
  auto kindOf = [&](int index) {
    if (index < 0 || index >= formats.size()) return Break::CrLf;
    signed char& k = kinds[static_cast<std::size_t>(index)];
    if (k < 0) k = static_cast<signed char>(formats[index].intProperty(kBreakKind));
    return static_cast<Break>(k);
  };

  QString out;
  out.reserve(to - from + doc->blockCount());
  int start = from;
  for (QTextBlock b = doc->findBlock(from).next(); b.isValid(); b = b.next()) {
    const int separator = b.position() - 1;
    if (separator >= to) break;
    out += QStringView(raw).sliced(start, separator - start);
    out += breakText(kindOf(b.charFormatIndex()));
    start = separator + 1;
  }
  if (to > start) out += QStringView(raw).sliced(start, to - start);
  return out;
}

void LineBreakEdit::documentChanged(int /*position*/, int removed, int added) {
  if (m_settingContent || (removed == 0 && added == 0)) return;
  m_contentValid = false;
  emit contentChanged();
}

void LineBreakEdit::insertUserText(const QString& text) {
  const QString kept = typeable(text);
  if (kept.isEmpty()) return;
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  insertWithBreaks(c, kept);
  c.endEditBlock();
  setTextCursor(c);
  ensureCursorVisible();
}

void LineBreakEdit::keyPressEvent(QKeyEvent* e) {
  if (isReadOnly()) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && !(e->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
    // Also with Shift, which would otherwise give a line separator inside
    // the line, and with Ctrl, as in a multi-line edit of Windows.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertBlock(c.blockFormat(), separatorFormat(Break::CrLf));
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
    e->accept();
    return;
  }
  const QString text = e->text();
  if (text.isEmpty()) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  const QString kept = typeable(text);
  // A key whose text holds CR or LF (Ctrl+M, Ctrl+J) inserts nothing, as Qt
  // has it; one that gives a character the layout makes a break of goes in
  // as that break.
  if (kept.contains(QChar(kParagraphSeparator)) || kept.contains(QChar(kFrameStart)) ||
      kept.contains(QChar(kFrameEnd))) {
    insertUserText(kept);
    e->accept();
    return;
  }
  if (kept == text) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  if (kept.isEmpty()) {
    e->accept();  // the character is dropped, and the key goes no further
    return;
  }
  QKeyEvent filtered(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                     e->nativeModifiers(), kept, e->isAutoRepeat(), static_cast<quint16>(e->count()),
                     e->device());
  QPlainTextEdit::keyPressEvent(&filtered);
  e->setAccepted(filtered.isAccepted());
}

void LineBreakEdit::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  const QString kept = typeable(commit);
  if (kept == commit && !containsBreak(kept)) {
    QPlainTextEdit::inputMethodEvent(e);
    return;
  }
  const bool breaks = containsBreak(kept);
  QInputMethodEvent filtered(e->preeditString(), e->attributes());
  filtered.setCommitString(breaks ? QString() : kept, e->replacementStart(), e->replacementLength());
  QPlainTextEdit::inputMethodEvent(&filtered);
  if (breaks) insertUserText(kept);
  e->setAccepted(filtered.isAccepted());
}

void LineBreakEdit::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) insertUserText(source->text());
}

QString LineBreakEdit::selectedContent() const {
  const QTextCursor c = textCursor();
  return textBetween(c.selectionStart(), c.selectionEnd());
}

QMimeData* LineBreakEdit::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(selectedContent());
  return data;
}

void LineBreakEdit::mouseReleaseEvent(QMouseEvent* e) {
  QPlainTextEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) emit clicked();
}

void LineBreakEdit::dragEnterEvent(QDragEnterEvent* e) {
  if (m_takesFiles && !isReadOnly() && !localFiles(e->mimeData()).isEmpty()) {
    e->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dragEnterEvent(e);
}

void LineBreakEdit::dragMoveEvent(QDragMoveEvent* e) {
  if (m_takesFiles && !isReadOnly() && !localFiles(e->mimeData()).isEmpty()) {
    e->acceptProposedAction();
    return;
  }
  QPlainTextEdit::dragMoveEvent(e);
}

void LineBreakEdit::dropEvent(QDropEvent* e) {
  const QList<QByteArray> files = m_takesFiles && !isReadOnly() ? localFiles(e->mimeData()) : QList<QByteArray>();
  if (files.isEmpty()) {
    QPlainTextEdit::dropEvent(e);
    return;
  }
  e->acceptProposedAction();
  emit filesDropped(files);
}

bool LineBreakEdit::findText(const QString& what, bool backward) {
  if (what.isEmpty()) return false;
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextCursor found = document()->find(what, textCursor(), flags);
  if (found.isNull()) {
    QTextCursor round(document());
    if (backward) round.movePosition(QTextCursor::End);
    found = document()->find(what, round, flags);
  }
  if (found.isNull()) return false;
  setTextCursor(found);
  ensureCursorVisible();
  return true;
}

void LineBreakEdit::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
  // The menu's Unicode control characters (direction marks, joiners) would be
  // inserted past the code-page filter; offer them only where they can be
  // typed.
  if (!codepage::canType(0x200E)) {
    for (QAction* action : menu->actions()) {
      if (action->menu() && action->menu()->inherits("QUnicodeControlCharacterMenu")) {
        menu->removeAction(action);
      }
    }
  }
  menu->exec(e->globalPos());
}

}  // namespace pel::ui

#pragma once
// The editing widget behind the multi-line text boxes.
//
// The box hands back exactly the text it was given wherever the user has not
// edited it: CR LF, a lone LF and a lone CR each show as a line break and come
// back as they were, and so do the other characters the text layout would
// turn into a break (U+2029, U+FDD0, U+FDD1). A break the user types (Enter)
// is CR LF; pasted and dropped text keeps its own breaks.
//
// Only characters the system code page can hold can be typed, pasted, dropped
// or entered by an input method; others are dropped without a word, as the
// edit controls of Windows did, so that a save never turns a typed character
// into '?'. Text set by the program (setContent) is taken as it is.
//
// Use setContent() and content(), not setPlainText() and toPlainText(): those
// know nothing of the kinds of line breaks.
//
// Once setTakesFiles(true), a drop of files (every address a file of this
// machine) inserts nothing: filesDropped names them instead. Pasting stays as
// it is.

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QString>

namespace pel::ui {

class LineBreakEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LineBreakEdit(QWidget* parent = nullptr);

  // Replaces the text, its undo history and the selection (the caret goes to
  // the start). Emits no contentChanged: the owner reports its own change.
  void setContent(const QString& text);
  // The text with every line break as it was given or typed.
  QString content() const;
  // The selected text, its breaks as they are.
  QString selectedContent() const;

  void setTakesFiles(bool on) { m_takesFiles = on; }
  // Selects the next occurrence of `what` after the selection (or the one
  // before it, `backward`), going round past the end or the start; letter
  // case ignored. False, with the selection as it was, when there is none.
  bool findText(const QString& what, bool backward);

 signals:
  // Once for every change the user makes: typing, Enter, deleting, cutting,
  // pasting, dropping, undo and redo.
  void contentChanged();
  // The left mouse button went up over the text.
  void clicked();
  // Files were dropped onto the box (host paths, as the file system spells
  // them), while setTakesFiles is on.
  void filesDropped(const QList<QByteArray>& paths);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void documentChanged(int position, int removed, int added);
  // The text between two document positions, with its breaks as they are.
  QString textBetween(int from, int to) const;
  // Inserts text the user gave at the caret, in place of the selection.
  void insertUserText(const QString& text);

  mutable QString m_content;            // the whole text, while m_contentValid
  mutable bool m_contentValid = true;
  bool m_settingContent = false;
  bool m_takesFiles = false;
};

}  // namespace pel::ui

/*
 * Turns a Box request into a modal QMessageBox and the clicked button back into an Answer. showBox
 * adds a button for each answer, works out which one Escape stands for, runs the box, and then
 * looks for the clicked button among the answers. showBoxInProcess puts a check for widgets before
 * it.
 */
#include "msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "qt_convert.h"

namespace pel::ui {
namespace {

QMessageBox::StandardButton standardOf(Answer a) {
  switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// A box whose Escape key does only what the classic box does with it.
class ClassicBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool escapeAllowed = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Left to itself, QMessageBox would take the No button of a Yes/No box for Escape, so the key
    // is swallowed here.
    if (e->key() == Qt::Key_Escape && !escapeAllowed) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (!escapeAllowed) {
      e->ignore();
      return;
    }
    QMessageBox::closeEvent(e);
  }
};

}  // namespace

Answer showBox(const pel::app::Box& request) {
  const std::vector<Answer>& answers = request.answers;
  ClassicBox box;
  box.setWindowTitle(qt::str(request.title));
  box.setText(qt::str(request.text));
  switch (request.buttons & 0x70) {
    case mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case mb::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  QAbstractButton* escape = nullptr;
  for (Answer a : answers) {
    QPushButton* b = box.addButton(standardOf(a));
    if (a == request.byDefault) box.setDefaultButton(b);
    if (a == Answer::Cancel) escape = b;
  }
  // {Retry, Cancel} has Cancel as its escape and {Ok} its only button; {Yes, No} leaves null,
  // which blocks both Escape and closing.
  if (!escape && answers.size() == 1) escape = box.button(standardOf(answers.front()));
  box.escapeAllowed = escape != nullptr;
  if (escape) box.setEscapeButton(escape);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (Answer a : answers) {
    if (clicked == box.button(standardOf(a))) return a;
  }
  // Reached when no listed button was clicked; with an empty list the result is byDefault.
  return escape ? (answers.size() == 1 ? answers.front() : Answer::Cancel) : request.byDefault;
}

std::optional<Answer> showBoxInProcess(const pel::app::Box& box) {
  // The cast is null both without an application object and with one that is not a QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
  return showBox(box);
}

}  // namespace pel::ui

#include "msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "application.h"
#include "qt_convert.h"
#include "uiscript.h"

namespace pel::ui {
namespace {

std::vector<Answer> answersOf(int set) {
  switch (set) {
    case mb::OkCancel: return {Answer::Ok, Answer::Cancel};
    case mb::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case mb::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case mb::YesNo: return {Answer::Yes, Answer::No};
    case mb::RetryCancel: return {Answer::Retry, Answer::Cancel};
    default: return {Answer::Ok};
  }
}

Answer defaultOf(int buttons, const std::vector<Answer>& answers) {
  std::size_t index = (buttons & mb::DefaultButton3) ? 2 : (buttons & mb::DefaultButton2) ? 1 : 0;
  return index < answers.size() ? answers[index] : answers.front();
}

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

Answer showBox(const std::string& text, int buttons, const std::string& title, const std::vector<Answer>& answers,
               Answer byDefault) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return byDefault;
  ClassicBox box;
  box.setWindowTitle(qt::str(title));
  box.setText(qt::str(text));
  switch (buttons & 0x70) {
    case mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case mb::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  QAbstractButton* escape = nullptr;
  for (Answer a : answers) {
    QPushButton* b = box.addButton(standardOf(a));
    if (a == byDefault) box.setDefaultButton(b);
    if (a == Answer::Cancel) escape = b;
  }
  if (!escape && answers.size() == 1) escape = box.button(standardOf(answers.front()));
  box.escapeAllowed = escape != nullptr;
  if (escape) box.setEscapeButton(escape);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (Answer a : answers) {
    if (clicked == box.button(standardOf(a))) return a;
  }
  return escape ? (answers.size() == 1 ? answers.front() : Answer::Cancel) : byDefault;
}

}  // namespace

Answer msgBox(std::string_view text, int buttons, std::string_view title) {
  std::string shownTitle(title);
  std::string program;
  if (Application::exists()) {
    program = Application::instance().program();
    if (shownTitle.empty()) shownTitle = Application::instance().title();
  }
  std::vector<Answer> answers = answersOf(buttons & 0x0F);
  Answer byDefault = defaultOf(buttons, answers);
  Answer answer = byDefault;
  if (uiscript::scripted()) {
    if (std::optional<std::string> line = uiscript::takeAnswer()) {
      try {
        int n = std::stoi(*line);
        for (Answer a : answers) {
          if (static_cast<int>(a) == n) answer = a;
        }
      } catch (...) {
        // A line that is no number takes the default button.
      }
    }
  } else {
    answer = showBox(std::string(text), buttons, shownTitle, answers, byDefault);
  }
  uiscript::log({{"kind", std::string("msgbox")},
                 {"program", program},
                 {"title", shownTitle},
                 {"text", std::string(text)},
                 {"buttons", buttons},
                 {"answer", static_cast<int>(answer)}});
  return answer;
}

}  // namespace pel::ui

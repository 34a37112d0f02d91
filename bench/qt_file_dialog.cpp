// Qt's own file dialog in the current folder, as a plain Qt program shows it:
// the baseline of bench/first_frames.sh and bench/folders.sh.
//
//   qt_file_dialog open     QFileDialog::getOpenFileName
//   qt_file_dialog save     QFileDialog::getSaveFileName with the text filter
//
// With QT_DIALOG_EXPECT_ROWS=N the program also says when its list is
// complete: once the dialog's list view holds N rows, it prints
// "complete SECONDS" (CLOCK_MONOTONIC) on its standard output. The dialog
// shows its window first and fills its list after, on a thread; the rows are
// looked at every 2 ms.

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void sayWhenComplete(int rows) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(2);
  QObject::connect(timer, &QTimer::timeout, [timer, rows] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      auto* view = dialog ? dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")) : nullptr;
      if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < rows) continue;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("complete %.6f\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
      std::fflush(stdout);
      timer->stop();
    }
  });
  timer->start();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (const char* rows = std::getenv("QT_DIALOG_EXPECT_ROWS")) sayWhenComplete(std::atoi(rows));
  if (argc > 1 && std::strcmp(argv[1], "save") == 0) {
    QFileDialog::getSaveFileName(nullptr, "Qt save", QDir::currentPath(), "Text Files (*.txt);;All Files (*)");
  } else {
    QFileDialog::getOpenFileName(nullptr, "Qt open", QDir::currentPath());
  }
  return 0;
}

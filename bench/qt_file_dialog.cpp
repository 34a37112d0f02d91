// Qt's own file dialog in the current folder, as a plain Qt program shows it:
// the baseline of bench/first_frames.sh and bench/folders.sh.
//
//   qt_file_dialog open     QFileDialog::getOpenFileName
//   qt_file_dialog save     QFileDialog::getSaveFileName with the text filter

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "save") == 0) {
    QFileDialog::getSaveFileName(nullptr, "Qt save", QDir::currentPath(), "Text Files (*.txt);;All Files (*)");
  } else {
    QFileDialog::getOpenFileName(nullptr, "Qt open", QDir::currentPath());
  }
  return 0;
}

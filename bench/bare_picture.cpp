// The baseline of the editor's splash in bench/first_frames.sh: a bare Qt
// Widgets program that shows one picture stretched over a borderless window of
// the splash's size, as a plain Qt program would read and show it.
//
//   bare_picture PICTURE SIZE

#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QLabel label;
  label.setWindowFlags(Qt::FramelessWindowHint);
  label.setScaledContents(true);
  label.setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
  const int size = atoi(argv[2]);
  label.resize(size, size);
  label.show();
  return app.exec();
}

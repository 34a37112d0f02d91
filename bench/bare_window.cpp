// The baseline of bench/pick_startup.sh: a bare Qt Widgets program that shows
// one empty window of pelpick's size (193 x 373 pixels, the inside of "Open")
// and waits, so that both are timed alike from their start until the window
// is shown.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare window");
  window.resize(193, 373);
  window.show();
  return app.exec();
}

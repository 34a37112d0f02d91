// The baseline of bench/pick_startup.sh and bench/first_frames.sh: a bare Qt
// Widgets program that shows one empty window and waits, so that it is timed
// as the programs are, from its start until the window is shown and drawn.
// The size is pelpick's inside (193 x 373 pixels) unless given:
//
//   bare_window [WIDTH HEIGHT]

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare window");
  window.resize(argc > 2 ? atoi(argv[1]) : 193, argc > 2 ? atoi(argv[2]) : 373);
  window.show();
  return app.exec();
}

// Holds the clipboard of the display with a file's text (read as UTF-8)
// until it is ended, as a program a user copied from does, so that a
// benchmark can paste a large text into a window with Ctrl+V.
//
//   clipboard_owner FILE &     # prints "ready" once the clipboard is held

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: clipboard_owner FILE\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "clipboard_owner: cannot read %s\n", argv[1]);
    return 1;
  }
  QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

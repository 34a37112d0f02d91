// The baseline of bench/host_soak.sh: a bare Qt Widgets program that makes a
// top-level QPlainTextEdit, shows it until the window system has exposed it,
// closes it and deletes it, as many times as asked (1200 by default), and
// prints its anonymous resident memory (RssAnon of /proc/self/status, KiB)
// after the windows it is asked about:
//
//   bare_text_windows 1200 200 1000 1200
//   -> "200 29184" "1000 29200" "1200 29204", one line each

#include <QApplication>
#include <QPlainTextEdit>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

long rssAnonKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int windows = argc > 1 ? std::atoi(argv[1]) : 1200;
  std::set<int> marks;
  for (int i = 2; i < argc; ++i) marks.insert(std::atoi(argv[i]));
  for (int i = 1; i <= windows; ++i) {
    auto* edit = new QPlainTextEdit;
    edit->setWindowTitle("bare text window");
    edit->resize(491, 388);
    edit->show();
    while (!edit->windowHandle() || !edit->windowHandle()->isExposed()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    edit->close();
    delete edit;
    QApplication::processEvents();
    if (marks.count(i)) std::printf("%d %ld\n", i, rssAnonKiB());
    std::fflush(stdout);
  }
  return 0;
}

// Opening a 32767-byte file by a poke until its window is shown, beside the
// baseline of creating and showing a bare QPlainTextEdit of the same size with
// the same text in the same process. Both include the first paint.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "dialogs/application.h"
#include "command_form.h"
#include "editor.h"
#include "os/machine.h"

namespace {

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

std::string text() {
  std::string t;
  while (t.size() < 32767) t += "The quick brown fox jumps over the lazy dog.\r\n";
  t.resize(32767);
  return t;
}

std::string documentPath() {
  static std::string path = [] {
    std::string host = folder().filePath("doc.txt").toStdString();
    std::ofstream(host, std::ios::binary) << text();
    return pel::machine::dosPath(host).text();
  }();
  return path;
}

void BM_BarePlainTextEdit(benchmark::State& state) {
  QString t = QString::fromStdString(text());
  for (auto _ : state) {
    auto edit = std::make_unique<QPlainTextEdit>();
    // The size of a document window's text box (7265 x 5420 twips at 96 dpi).
    edit->resize(484, 361);
    edit->setPlainText(t);
    edit->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(edit.get());
  }
}
BENCHMARK(BM_BarePlainTextEdit)->Unit(benchmark::kMillisecond);

void BM_PokeOpensWindow(benchmark::State& state) {
  std::string path = documentPath();
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<pelhost::Editor>("");
    auto form = std::make_unique<pelhost::CommandForm>(*editor);
    editor->loadEnded();  // as after the first window's load
    state.ResumeTiming();
    form->commandBox().setText(path);
    QCoreApplication::processEvents();
    state.PauseTiming();
    form.reset();
    editor.reset();
    QCoreApplication::processEvents();
    // The windows go through the event loop (deleteLater), which a loop run
    // from here by processEvents() never reaches: without this, every
    // iteration's window stays, and each new one is dearer than the last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PokeOpensWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  static char name[] = "host_open_bench";
  static char* args[] = {name, nullptr};
  static int count = 1;
  pel::dialogs::Application app(count, args, "pelhost", "Pelhost");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

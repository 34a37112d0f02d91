// The program search of an unquoted command line against its length: lines of
// "x " (a blank every second character) from 4 KB to 1 MB, with no program at
// any prefix, the worst case for the prefix-by-prefix search; and a start.ini
// of the same shape as a launcher meets it, followed by "\pelstore.exe". The
// time per line stays flat once the line is longer than the search looks.
//
//   build/bench/shell_search_bench

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "os/shell.h"

namespace {

// A machine root of the benchmark's own, made on first use.
void ownRoot() {
  static QTemporaryDir dir;
  static bool set = [] {
    ::setenv("PELMORA_ROOT", (dir.path() + "/root").toLocal8Bit().constData(), 1);
    return true;
  }();
  (void)set;
}

std::string blanks(std::size_t bytes) {
  std::string line;
  while (line.size() < bytes) line += "x ";
  return line;
}

void BM_FindOverBlanks(benchmark::State& state) {
  ownRoot();
  const std::string line = blanks(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pel::shell::find(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindOverBlanks)->RangeMultiplier(4)->Range(4 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_FindStartIniPath(benchmark::State& state) {
  ownRoot();
  const std::string line = "C:\\" + blanks(static_cast<std::size_t>(state.range(0))) + "\\pelstore.exe";
  for (auto _ : state) benchmark::DoNotOptimize(pel::shell::find(line));
}
BENCHMARK(BM_FindStartIniPath)->RangeMultiplier(4)->Range(4 << 10, 64 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

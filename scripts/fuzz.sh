#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, and runs each of them:
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     # 30 s each by default, all targets
#   scripts/fuzz.sh 600                        # a longer run
#   scripts/fuzz.sh 20 dospath shell           # some targets only
#
# Each target starts from its seed corpus (tests/fuzz/corpus/<target>, read
# only) and what earlier runs found (build-fuzz/corpus/<target>, kept between
# runs). An input that crashes, hangs (10 s), leaks or breaks a check of the
# target is written to build-fuzz/findings/ and fails the run. Targets run side
# by side, as many at a time as there are cores (PELMORA_FUZZ_JOBS to choose).
# The figures of the run are in build-fuzz/fuzz-summary.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
seconds=${1:-30}
[ $# -gt 0 ] && shift
all=(codepage dospath shell dispatch load uninstall_log wire font_file)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
jobs=${PELMORA_FUZZ_JOBS:-$(nproc)}

"$here/scripts/deps.sh" --fuzz

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$here/tests/fuzz" -B "$build" "${generator[@]}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

# What the file-system part of a target leaves behind stays in here.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR" "$build/findings" "$build/logs"
mkdir -p "$TMPDIR" "$build/findings" "$build/logs"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$here/tests/sanitize/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)}

# The documents a window loads go up to 64 KB by the target's own size field,
# so no input needs more than a few KB. Inputs may take that length from the
# start (-len_control=0): the editor's targets run too few inputs a second for
# libFuzzer's slow growth of the length to get anywhere in a short run.
max_len() {
  case $1 in
    dispatch) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# Runs one target; its exit status goes to logs/<target>.status.
run_target() {
  local t=$1 status=0
  mkdir -p "$build/corpus/$t"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$(max_len "$t")" -len_control=0 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "$here/tests/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$t.status"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "fuzzing $t for $seconds s" >&2
  run_target "$t" &
done
wait

failed=0
summary=$build/fuzz-summary.txt
printf '%-10s %8s %12s %8s %8s  %s\n' target seconds executions exec/s corpus result >"$summary"
for t in "${targets[@]}"; do
  status=$(cat "$build/logs/$t.status" 2>/dev/null || echo "?")
  log=$build/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  result=ok
  if [ "$status" != 0 ]; then
    result="FAILED (exit $status; see $log)"
    failed=1
  fi
  printf '%-10s %8s %12s %8s %8s  %s\n' "$t" "$seconds" "${execs:-?}" "${rate:-?}" "$corpus" "$result" >>"$summary"
done
cat "$summary"
for f in "$build"/findings/*; do
  [ -e "$f" ] || continue
  echo "finding: $f" >&2
done
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    log=$build/logs/$t.log
    if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |fuzz check failed|deadly signal|ALARM' "$log"; then
      echo "---- $t" >&2
      grep -E -A40 '^==[0-9]+==ERROR|fuzz check failed|deadly signal|ALARM' "$log" | head -80 >&2
    fi
  done
fi
exit "$failed"

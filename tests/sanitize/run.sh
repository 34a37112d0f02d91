#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "sanitize" preset, into build-sanitize/): ./test.sh --sanitize [ctest args]
#
# Any report fails the run. A report in a test program ends it with an error, so
# ctest fails that test. The suite's real programs run as children of the
# end-to-end tests, which do not always look at how a child ended; so every
# report, from a test or a child, is also written to a file of one folder
# (log_path), and the run fails when that folder holds anything afterwards. The
# reports are printed then, each headed by the program it came from.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build-sanitize
logs=$build/sanitizer-reports

cd "$here"
cmake --preset sanitize >/dev/null
cmake --build "$build" --parallel "$(nproc)"

rm -rf "$logs"
mkdir -p "$logs"
# halt_on_error: the first report ends the process (UBSan reports are not
# recoverable in this build either). detect_leaks: leaks are reports too, less
# those of the system libraries listed in lsan.supp. log_exe_name: the report's
# file names the program. Processes the tests kill (SIGKILL) end without a leak
# check; every other end of an instrumented program is checked.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:log_exe_name=1:log_path=$logs/asan"
export LSAN_OPTIONS="suppressions=$here/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:log_exe_name=1:log_path=$logs/ubsan"

# As ./test.sh runs them: each test once, as many at once as memory holds (an
# instrumented test needs about twice as much).
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$("$here/tests/support/test_jobs.sh" 512)" --timeout 600 "$@" ||
  status=$?

reports=("$logs"/*)
if [ -e "${reports[0]}" ]; then
  echo >&2
  echo "Sanitizer reports (${#reports[@]} files in $logs):" >&2
  for r in "${reports[@]}"; do
    echo "---- $(basename "$r")" >&2
    cat "$r" >&2
  done
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"

#!/usr/bin/env bash
# Where the first frame's work goes: the processor instructions of the Open
# window (pelpick), the Save dialog (pelstore), the bare window, the Save
# dialog's widgets in plain Qt and Qt's save dialog, counted by valgrind's
# callgrind from the start of the process until its first frame is drawn (the
# end of its first QWidgetRepaintManager::paintAndFlush, where callgrind
# writes its first count), under a virtual display and a session bus of the
# script's own, in a folder of twelve files, as bench/first_frames.sh starts
# them. What runs later (a focused text box's caret blinking, Qt's dialog
# filling its list on threads) is not counted. Instructions do not depend on
# the machine's load, which the times in milliseconds do.
#
#   bench/first_frame_profile.sh [build-dir] [seconds]   # default: build, 15
#
# Each row is inclusive (a step with everything it calls). "fonts ahead" is
# the thread of fonts_ahead.h, beside the main thread; "first text's faces" is
# Qt's font lookup wherever it happens (in the Open window inside the first
# paint, so the two rows overlap there).
#
# Needs Xvfb, valgrind (apt-get install xvfb valgrind), a C++ compiler and
# pkg-config with Qt 6.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-15}
for p in pelpick.exe pelstore.exe; do
  [[ -x $build/medium/$p ]] || { echo "no $build/medium/$p: build it first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }

. "$here/common.sh"
bare=$(qt_program bare_window)
qt=$(qt_program qt_file_dialog)
plain=$(qt_program plain_save_dialog)

letters_desk

names=(bare pelpick pelstore plain qtsave)
commands=("$bare 452 272" "$build/medium/pelpick.exe" "$build/medium/pelstore.exe" "$plain" "$qt save")
profiled=()
for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  timeout -s INT "$seconds" valgrind --tool=callgrind --dump-after='QWidgetRepaintManager::paintAndFlush*' \
    --callgrind-out-file="$work/cg.${names[$i]}" \
    ${commands[$i]} >/dev/null 2>&1 &
  profiled+=("$!")
done
for p in "${profiled[@]}"; do wait "$p" || true; done

rows=(
  "PROGRAM TOTALS|in all"
  "_dl_start \[|the dynamic loader before main"
  "QApplication::QApplication\(|QApplication (display, plugins, style)"
  "FcInit \[|font configuration (FcInit)"
  "readFontsAhead\(\)::\{lambda\(\)#1\}> > >::_M_run\(\) \[|  of it on the fonts-ahead thread"
  "QFontDatabasePrivate::load\(|first text's faces (Qt's font lookup)"
  "QFontconfigDatabase::populateFontDatabase\(|  the font database (every installed face)"
  "QFontconfigDatabase::fallbacksForFamily\(|  fallback lists sorted by fontconfig"
  "QFontDatabasePrivate::loadEngine\(|  faces opened"
  "QWidgetRepaintManager::paintAndFlush\(|the first paint"
  "QSpiAccessibleBridge::QSpiAccessibleBridge\(|the accessibility bridge"
)
printf '%-45s' "millions of instructions"
for n in "${names[@]}"; do printf '%10s' "$n"; done
echo
for row in "${rows[@]}"; do
  pattern=${row%%|*}
  label=${row#*|}
  printf '%-45s' "$label"
  for n in "${names[@]}"; do
    v=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.$n.1" 2>/dev/null | grep -v "^Trigger" |
      grep -E "$pattern" | head -n1 | awk '{gsub(",", "", $1); print $1}' || true)
    if [[ -n $v ]]; then printf '%10.1f' "$(echo "$v / 1000000" | bc -l)"; else printf '%10s' "-"; fi
  done
  echo
done

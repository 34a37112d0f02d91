#!/usr/bin/env bash
# The editor over a long session, beside a bare Qt program doing the same, on
# a virtual display of the script's own (QT_QPA_PLATFORM=xcb, so that every
# window has its icon as a user sees it) and a private bus:
#   1. 1200 untitled windows opened through the link ("?", "?IsFirstTime")
#      and closed by a window manager's close request, one after the other,
#      the first window of the splash staying open, beside a bare
#      QPlainTextEdit top-level made, shown, closed and deleted 1200 times
#      (bench/bare_text_windows.cpp)
#   2. as a user works: 1200 windows of 32 KB documents (ten of them in
#      turn) opened through the link, a key typed into each, each closed by
#      a close request and "Document Changed" answered No with its key
#      In 1 and 2 the editor's RssAnon after window 1, 200, 1000 and 1200;
#      targets: growth from window 200 to window 1000 <= 1 MiB, and window
#      200 at most 2 MiB over window 1
#   3. the link: 20,000 calls (pokes of "?" and requests of text1) over 200
#      connections that came and went; RssAnon before and after, of the
#      editor and of the stand-in server (link_client_bench serve)
#
#   bench/host_soak.sh [build-dir] [windows]      # default: build, 1200 (at least 1000)
#
# Needs Xvfb, python3 with Xlib and dbus (apt-get install xvfb python3-xlib
# python3-dbus).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-1200}
((count >= 1000)) || { echo "the growth is measured from window 200 to window 1000: give at least 1000" >&2; exit 1; }
py=/usr/bin/python3
[[ -x $build/medium/pelhost.exe ]] || { echo "no $build/medium/pelhost.exe: build it first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
"$py" -c 'import Xlib, dbus' 2>/dev/null || { echo "python3-xlib or python3-dbus is missing" >&2; exit 1; }

. "$here/common.sh"

virtual_display
private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=xcb PELMORA_START_MENU_MIRROR=0
unset PELMORA_UI_SCRIPT PELMORA_UI_LOG
mkdir -p "$work/docs"
cd "$work/docs"

kib_at() { awk -v n="$1" '$1 == n {print $2}' "$2"; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }
verdict() { [ "$1" -le "$2" ] && echo ok || echo MISSED; }

# report WHO FILE [targets]: the RssAnon figures of FILE, with the targets
# judged when asked.
report() {
  local f=$2
  local first=$(($(kib_at 200 "$f") - $(kib_at 1 "$f"))) grow=$(($(kib_at 1000 "$f") - $(kib_at 200 "$f")))
  local line="$1: RssAnon $(mib "$(kib_at 1 "$f")") after window 1, $(mib "$(kib_at 200 "$f")") after 200, $(mib "$(kib_at 1000 "$f")") after 1000, $(mib "$(kib_at "$count" "$f")") after $count; 1 to 200: $first KiB"
  [[ ${3:-} ]] && line+=" (target <= 2048 KiB) $(verdict "$first" 2048)"
  line+="; 200 to 1000: $grow KiB"
  [[ ${3:-} ]] && line+=" (target <= 1024 KiB) $(verdict "$grow" 1024)"
  echo "$line"
}

# soak MODE ARGS...: a fresh editor driven by host_soak.py MODE; its figures
# land in $work/MODE.txt.
soak() {
  local mode=$1
  shift
  "$build/medium/pelhost.exe" 2>/dev/null &
  editor=$!
  pids+=("$editor")
  wait_for_name org.pelmora.dde.Pelhost
  # The splash passes and opens the first window, which stays open.
  "$py" "$here/host_soak.py" "$mode" "$editor" "$@" "$count" 1 200 1000 "$count" >"$work/$mode.txt"
  kill "$editor"
  wait "$editor" 2>/dev/null || true
}

echo "== 1. $count untitled windows opened and closed, RssAnon"
soak windows
"$build/bench/bare_text_windows" "$count" 1 200 1000 "$count" >"$work/bare.txt" 2>/dev/null
report editor "$work/windows.txt" targets
report bare "$work/bare.txt"

echo "== 2. $count windows of 32 KB documents, typed into, closed with No, RssAnon"
for d in $(seq 0 9); do
  awk -v d="$d" 'BEGIN { while (n + 40 <= 32000) { line = sprintf("line %05d of document %d, as a user might write it", n, d); printf "%s\r\n", line; n += length(line) + 2 } }' >"$work/docs/doc$d.txt"
done
soak documents "$work/docs"
report editor "$work/documents.txt" targets

echo "== 3. the link: 20,000 calls over 200 connections, RssAnon before and after"
"$build/medium/pelhost.exe" 2>/dev/null &
editor=$!
pids+=("$editor")
wait_for_name org.pelmora.dde.Pelhost
"$py" "$here/host_soak.py" link "$editor" 200 100 >"$work/link-editor.txt"
kill "$editor"
wait "$editor" 2>/dev/null || true
"$build/bench/link_client_bench" serve &
standin=$!
pids+=("$standin")
wait_for_name org.pelmora.dde.Pelhost
"$py" "$here/host_soak.py" link "$standin" 200 100 >"$work/link-standin.txt"
for who in editor standin; do
  f=$work/link-$who.txt
  before=$(kib_at 0 "$f")
  after=$(kib_at 20000 "$f")
  echo "link, $who: RssAnon $(mib "$before") before, $(mib "$after") after; growth $((after - before)) KiB"
done

#!/usr/bin/env bash
# save.exe of a 60 MB paste against the real editor, beside `cp` of the same
# bytes, in one hyperfine run:
#   - the editor shows a titled window (doc.txt) whose text a paste of 60 MB
#     replaced, as a user makes it: the text on the display's clipboard
#     (clipboard_owner), Ctrl+A and Ctrl+V typed into the window (xdotool)
#   - cp: `cp LINE copy.txt`, LINE the bytes save writes (the paste and
#     CR LF; the script checks that save's file equals it)
#   - save: one whole save run of that window (the editor's content command,
#     its reply of 60 MB, the write, the sync, the receipt)
#   - content command: one busctl poke of "?GetActiveFormContents" (the
#     editor makes its answer), beside one busctl poke of "?" (the cost of
#     the busctl process and a poke that changes nothing)
# and then the editor's resident memory (its peak, VmHWM, and RssAnon).
#
#   bench/save_editor.sh [build-dir] [before-build-dir]   # default: build
#
# Given a second build, its editor runs too, on a bus of its own, with the
# same paste, and its save is timed in the same run. Needs Xvfb, xdotool,
# dbus-daemon, busctl and hyperfine; about 1 GB of memory per editor.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
before=${2:+$(cd "$2" && pwd)}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 1; }
for p in "$build"/{medium/pelhost.exe,medium/save.exe,bench/clipboard_owner} \
  ${before:+"$before"/medium/pelhost.exe "$before"/medium/save.exe}; do
  [[ -x $p ]] || { echo "no $p: build it first" >&2; exit 1; }
done

. "$here/common.sh"

virtual_display
unset PELMORA_UI_SCRIPT PELMORA_UI_LOG PELMORA_LINK_TIMEOUT_MS
export QT_QPA_PLATFORM=xcb

bytes=60000000
document "$work/paste.txt" "$bytes"
{ cat "$work/paste.txt"; printf '\r\n'; } >"$work/paste.line"
"$build/bench/clipboard_owner" "$work/paste.txt" >"$work/clipboard" &
pids+=("$!")
for _ in $(seq 200); do grep -q ready "$work/clipboard" && break; sleep 0.05; done

# An editor of build $2 named $1 on a bus of its own, its window's text
# replaced by the paste; sets bus_$1 (the bus address) and editor_$1 (its pid).
start_editor() {
  local name=$1 b=$2 dir=$work/$1
  mkdir -p "$dir/root" "$dir/docs"
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$dir/address" 4>"$dir/pid" 2>/dev/null
  pids+=("$(cat "$dir/pid")")
  local address
  address=$(head -n1 "$dir/address")
  printf 'small\r\n' >"$dir/docs/doc.txt"
  printf '\r\n' >"$dir/docs/file2.tmp"
  (cd "$dir/docs" && exec env DBUS_SESSION_BUS_ADDRESS="$address" PELMORA_ROOT="$dir/root" \
    "$b/medium/pelhost.exe" "Z:$dir/docs/doc.txt" 2>/dev/null) &
  local editor=$!
  pids+=("$editor")
  local window=
  for _ in $(seq 200); do
    window=$(xdotool search --name "^Z:.*$name.docs.doc\\.txt\$" 2>/dev/null | head -n1) && [[ $window ]] && break
    sleep 0.05
  done
  [[ $window ]] || { echo "the $name editor's window did not open" >&2; exit 1; }
  sleep 0.5  # the splash has passed, the window has the keyboard
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" ctrl+a
  xdotool key --window "$window" ctrl+v
  local topic="busctl --address=$address call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic"
  for _ in $(seq 600); do
    $topic Poke ss text2 '?' >/dev/null
    $topic Poke ss text2 '?GetActiveFormContents' >/dev/null
    (($($topic Request s text1 | wc -c) > bytes)) && break
    sleep 0.2
  done
  (cd "$dir/docs" && DBUS_SESSION_BUS_ADDRESS=$address PELMORA_ROOT=$dir/root "$b/medium/save.exe")
  cmp -s "$dir/docs/doc.txt" "$work/paste.line" || { echo "the $name editor's save wrote other bytes" >&2; exit 1; }
  printf -v "bus_$name" '%s' "$address"
  printf -v "editor_$name" '%s' "$editor"
}

start_editor now "$build"
[[ $before ]] && start_editor before "$before"
cp "$work/paste.line" "$work/copy.txt"

runs=(-n cp -p true "cp $work/paste.line $work/copy.txt")
runs+=(-n "save now" -p true "env DBUS_SESSION_BUS_ADDRESS=$bus_now PELMORA_ROOT=$work/now/root $build/medium/save.exe")
[[ $before ]] && runs+=(-n "save before" -p true
  "env DBUS_SESSION_BUS_ADDRESS=$bus_before PELMORA_ROOT=$work/before/root $before/medium/save.exe")
for name in now ${before:+before}; do
  bus_var=bus_$name
  topic="busctl --address=${!bus_var} call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic"
  runs+=(-n "nudge $name" -p true "$topic Poke ss text2 ?")
  runs+=(-n "content command $name" -p "$topic Poke ss text2 ?" "$topic Poke ss text2 ?GetActiveFormContents")
done
cd "$work/now/docs"
hyperfine -N --warmup 1 --min-runs 10 --export-json "$work/editor.json" "${runs[@]}" >/dev/null

memory() { awk '/^(VmHWM|RssAnon)/ {printf "%s %.0f MiB; ", $1, $2 / 1024}' "/proc/$1/status"; }
python3 - "$work/editor.json" "$bytes" <<PY
import json, sys
from spread import hyperfine, ms
t = hyperfine(sys.argv[1])
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
cp = r["cp"]
print(f"a save of a {int(sys.argv[2]):,}-byte paste against the real editor:")
print(f"  cp: {ms(t['cp'])}")
for name in ("now", "before"):
    if f"save {name}" not in r:
        continue
    q = r[f"save {name}"] / cp
    print(f"  save {name}: {ms(t['save ' + name])}, {q:.2f}x cp (target <= 5) {'ok' if q <= 5 else 'MISSED'}")
    print(f"  content command {name}: {ms(t['content command ' + name])}, "
          f"{(r['content command ' + name] - r['nudge ' + name]) * 1000:.1f} ms over a nudge")
PY
echo "  the editor now: $(memory "$editor_now")"
[[ $before ]] && echo "  the editor before: $(memory "$editor_before")"
exit 0

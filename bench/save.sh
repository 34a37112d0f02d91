#!/usr/bin/env bash
# save.exe's figures against the running editor, each beside a baseline
# measured in the same run on the same private bus:
#   1. a whole save run on a titled window of 32767 bytes (three commands, two
#      replies, the write of 32769 bytes replaced whole and synced, the
#      receipt), against one `busctl call` process requesting the same
#      32767-byte text from the same editor (target: median ratio <= 1.5)
#   2. the same against a stand-in editor that answers at once
#      (save_standin_bench): save's own cost, apart from the editor's
#   3. peak memory of one save run (/usr/bin/time -v; target < 30 MiB), with
#      busctl's beside it
#   4. beside `cp` of the same bytes, against the stand-in: the 32767-byte
#      save (target: median ratio <= 2) and a save of a 60 MB document, as
#      a large paste makes it (target: median ratio <= 5, and save's peak
#      memory at most 1.5 times the text); beside them the same copy synced
#      (dd conv=fsync) and one bare request of the same text, the floors
#      that the sync and the link set
#
#   bench/save.sh [build-dir] [before-build-dir]   # default: build
#
# Given a second build, section 4 times its save too, side by side in the
# same run.
#
# Needs dbus-daemon, busctl, hyperfine (apt-get install hyperfine) and
# /usr/bin/time (apt-get install time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
before=${2:+$(cd "$2" && pwd)}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
for p in medium/pelhost.exe medium/save.exe bench/save_standin_bench bench/plain_request_bench; do
  [[ -x $build/$p ]] || { echo "no $build/$p: build it first" >&2; exit 1; }
done

. "$here/common.sh"

private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=offscreen PELMORA_UI_SCRIPT=$work/answers
unset PELMORA_UI_LOG PELMORA_LINK_TIMEOUT_MS
: >"$work/answers"
mkdir -p "$work/docs"
cd "$work/docs"
printf '\r\n' >file2.tmp


document "$work/docs/doc.txt" 32767
doc="Z:$work/docs/doc.txt"

save="$build/medium/save.exe"
busctl_cmd="busctl --address=$DBUS_SESSION_BUS_ADDRESS call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic Request s text1"

# One save (which must write the whole document), then both timed: busctl
# fetches the same 32767-byte text that save fetches.
compare() {
  local name=$1
  rm -f doc.txt
  "$save"
  [[ $(stat -c %s doc.txt 2>/dev/null) == 32769 ]] || { echo "save did not write the document" >&2; exit 1; }
  topic Poke ss text2 '?' >/dev/null
  topic Poke ss text2 '?GetActiveFormContents' >/dev/null
  hyperfine -N --warmup 20 --min-runs 200 --export-json "$work/$name.json" -n busctl "$busctl_cmd" -n save "$save" \
    >/dev/null
  python3 - "$work/$name.json" <<'PY'
import json, sys
from spread import hyperfine, ms
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t = hyperfine(sys.argv[1])
ours, base = r["save"], r["busctl"]
q = ours["median"] / base["median"]
print(f"save: median {ms(t['save'])}; busctl: median {ms(t['busctl'])}; "
      f"ratio {q:.2f} (target <= 1.5) {'ok' if q <= 1.5 else 'MISSED'}")
PY
}

start_editor "$doc"
topic Poke ss text2 '?' >/dev/null
topic Poke ss text2 '?GetFileName' >/dev/null
[[ $(topic Request s text1) == "s \"$doc\"" ]] || { echo "the editor did not open $doc" >&2; exit 1; }
cp doc.txt "$work/original.txt"

echo "== 1. a whole save run against one busctl call, both against the editor"
compare editor

echo "== 2. the same against a stand-in editor that answers at once"
kill "$editor"
wait "$editor" 2>/dev/null || true
"$build/bench/save_standin_bench" "$work/original.txt" "$doc" &
standin=$!
pids+=("$standin")
wait_for_name org.pelmora.dde.Pelhost
compare standin

echo "== 3. peak memory"
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
save_kb=$(peak "$save")
busctl_kb=$(peak $busctl_cmd)
python3 - "$save_kb" "$busctl_kb" <<'PY'
import sys
ours, base = int(sys.argv[1]) / 1024, int(sys.argv[2]) / 1024
print(f"save: {ours:.1f} MiB peak (target < 30) {'ok' if ours < 30 else 'MISSED'}; busctl: {base:.1f} MiB")
PY

echo "== 4. beside cp of the same bytes, against the stand-in"
# Each size in one hyperfine run, side by side:
#   cp        `cp LINE copy.txt`: the bytes save writes (the document and
#             CR LF), copied by the kernel onto an existing copy, which cp
#             empties and fills again in place; nothing synced. The target.
#   dd fsync  `dd if=LINE of=copy.txt conv=fsync`: the same copy, on the disk
#             before it ends, as save's file is before its receipt.
#   request   plain_request_bench: one request of the same text by the link's
#             own client in a process of its own, nothing written: what any
#             client of the link pays to fetch the text (the editor's reply
#             box is given the document before each run). For the small
#             document also 101 such requests in one process: beside the one,
#             what each further round trip through the bus costs (save makes
#             eleven, three of them to the bus itself).
#   before    the save of the build given second, when one is.
beside_cp() {
  local name=$1 bytes=$2 goal=$3
  pkill_standin
  "$build/bench/save_standin_bench" "$work/$name.txt" "$doc" &
  standin=$!
  pids+=("$standin")
  wait_for_name org.pelmora.dde.Pelhost
  "$save"
  [[ $(stat -c %s doc.txt) == $((bytes + 2)) ]] || { echo "save did not write the $name document" >&2; exit 1; }
  { cat "$work/$name.txt"; printf '\r\n'; } >"$work/$name.line"
  cmp -s doc.txt "$work/$name.line" || { echo "save wrote other bytes than cp copies" >&2; exit 1; }
  cp "$work/$name.line" copy.txt
  local fetch="busctl --address=$DBUS_SESSION_BUS_ADDRESS call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic Poke ss text2 ?GetActiveFormContents"
  local runs=(-n cp -p true "cp $work/$name.line $work/docs/copy.txt"
    -n "dd fsync" -p true "dd if=$work/$name.line of=$work/docs/copy.txt bs=1M conv=fsync status=none"
    -n request -p "$fetch" "$build/bench/plain_request_bench text1")
  ((bytes < 1000000)) && runs+=(-n "101 requests" -p "$fetch" "$build/bench/plain_request_bench text1 101")
  [[ $before ]] && runs+=(-n before -p true "$before/medium/save.exe")
  runs+=(-n save -p true "$save")
  hyperfine -N --warmup 2 --min-runs "$4" --export-json "$work/cp-$name.json" "${runs[@]}" >/dev/null
  "$save"
  local peak_kb before_kb=0 request_kb
  peak_kb=$(peak "$save")
  if [[ $before ]]; then before_kb=$(peak "$before/medium/save.exe"); fi
  $fetch >/dev/null
  request_kb=$(peak "$build/bench/plain_request_bench" text1)
  python3 - "$work/cp-$name.json" "$name" "$bytes" "$goal" "$peak_kb" "$before_kb" "$request_kb" <<'PY'
import json, sys
from spread import hyperfine, ms
t = hyperfine(sys.argv[1])
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
name, text, goal = sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
peak, before_peak, request_peak = (int(x) * 1024 for x in sys.argv[5:8])
def mib(b):
    return f"{b / 2**20:.1f} MiB, {b / text:.2f}x the text"
print(f"{name} ({text:,} bytes):")
print(f"  cp: {ms(t['cp'])}; dd fsync: {ms(t['dd fsync'])}; request: {ms(t['request'])}, {r['request'] / r['cp']:.2f}x cp")
if "101 requests" in r:
    trip = (r["101 requests"] - r["request"]) / 100
    print(f"  one more round trip: {trip * 1000:.3f} ms ({r['101 requests'] * 1000:.1f} ms for 101 requests)")
if "before" in r:
    print(f"  before: {ms(t['before'])}, {r['before'] / r['cp']:.2f}x cp; peak {mib(before_peak)}")
q = r["save"] / r["cp"]
print(f"  save: {ms(t['save'])}, {q:.2f}x cp (target <= {goal:g}) {'ok' if q <= goal else 'MISSED'}; "
      f"{r['save'] / r['dd fsync']:.2f}x dd fsync; {r['save'] / r['request']:.2f}x the request")
line = f"  save's peak {mib(peak)}; the request's peak {mib(request_peak)}"
if text > 10**6:
    line += f" (target <= 1.5x) {'ok' if peak <= 1.5 * text else 'MISSED'}"
print(line)
PY
}
pkill_standin() {
  if [[ ${standin:-} ]]; then kill "$standin" 2>/dev/null || true; wait "$standin" 2>/dev/null || true; fi
  standin=
}
cp "$work/original.txt" "$work/small.txt"
beside_cp small 32767 2 100
document "$work/large.txt" 60000000
beside_cp large 60000000 5 10
pkill_standin

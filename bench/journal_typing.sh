#!/usr/bin/env bash
# Typing into a 32 KB document with the journal on, beside the same typing
# with the journal off (PELMORA_JOURNAL=0): the real editor on a virtual
# display, keys from xdotool, the time from the first key until the window
# holds every character typed. Then, on a third run with the journal on, how
# often the journal was written while the keys came (its renames, counted by
# strace): at most once a second however fast the keys come.
#
#   bench/journal_typing.sh [build-dir] [characters]   # default: build, 3000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
chars=${2:-3000}
. "$here/common.sh"
letters_desk
doc=$work/docs/big.txt
python3 -c "import sys; sys.stdout.write(('x' * 62 + '\r\n') * 500)" >"$doc"  # 32000 bytes
keys=$(python3 -c "print('abcdefghij' * ($chars // 10))")

request_length() {
  gdbus call --session --dest org.pelmora.dde.Pelhost --object-path /Form2 --method org.pelmora.dde.Topic.Poke text2 '?' >/dev/null
  gdbus call --session --dest org.pelmora.dde.Pelhost --object-path /Form2 --method org.pelmora.dde.Topic.Poke text2 '?GetActiveFormContents' >/dev/null
  gdbus call --session --dest org.pelmora.dde.Pelhost --object-path /Form2 --method org.pelmora.dde.Topic.Request text1 | wc -c
}

# run MODE [strace]: prints the milliseconds the keys took to arrive.
run() {
  local mode=$1 trace=${2:-}
  rm -rf "$XDG_STATE_HOME"
  if [[ $mode == off ]]; then export PELMORA_JOURNAL=0; else unset PELMORA_JOURNAL; fi
  "$build/medium/pelhost.exe" "Z:$doc" & local editor=$!
  pids+=("$editor")
  wait_for_name org.pelmora.dde.Pelhost
  local window
  window=$(xdotool search --sync --onlyvisible --name 'big.txt$' | head -n1)
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 60 60 click 1
  local before
  before=$(request_length)
  if [[ -n $trace ]]; then
    strace -f -qq -e trace=rename,renameat,renameat2 -o "$work/renames" -p "$editor" & pids+=("$!")
    sleep 0.5  # strace attaches
  fi
  local start end
  start=$(date +%s%N)
  xdotool type --delay 1 "$keys"
  while (( $(request_length) < before + chars )); do sleep 0.02; done
  end=$(date +%s%N)
  sleep 1.2  # the journal's last write
  kill "$editor"; wait "$editor" 2>/dev/null || true
  echo $(( (end - start) / 1000000 ))
}

off=$(run off); on=$(run on)
off2=$(run off); on2=$(run on)
echo "typing $chars characters into 32 KB: journal off ${off} ms, ${off2} ms; on ${on} ms, ${on2} ms"
run on trace >/dev/null
writes=$(grep -c 'rename' "$work/renames" || true)
seconds=$(( (on + 999) / 1000 + 2 ))
echo "journal writes while typing: $writes over about $seconds s (at most one a second)"

#!/usr/bin/env bash
# A poke of a path that names its file by an 8.3 alias ("DOC000~3.TXT") in a
# folder of 10,000 long names, against a poke of a long name in the same
# folder, both answered by the real editor (QT_QPA_PLATFORM=offscreen) on a
# bus of the script's own. Each poke opens the file in a window: the time is
# that of the whole `busctl call` process, from its start until the editor has
# answered. Four of each, by turns, in one editor, and that three times (the
# editor holds at most ten windows).
#
#   bench/tilde_poke.sh [build-dir] [names]      # default: build, 10000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
names=${2:-10000}
[[ -x $build/medium/pelhost.exe ]] || { echo "no $build/medium/pelhost.exe: build it first" >&2; exit 1; }

. "$here/common.sh"
private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=offscreen PELMORA_UI_SCRIPT=$work/answers
: >"$work/answers"
mkdir -p "$work/big"
(cd "$work/big" && seq -f 'doc%06g.txt' 1 "$names" | xargs touch)
cd "$work"

samples=$work/samples
: >"$samples"
for round in 1 2 3; do
  start_editor
  for k in 1 2 3 4; do
    n=$((round * 4 + k - 4))
    for kind in alias long; do
      if [[ $kind == alias ]]; then path="Z:$work/big/DOC000~$n.TXT"; else path="Z:$work/big/doc00$((5000 + n)).txt"; fi
      start=$(date +%s%N)
      busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic \
        Poke ss text2 "$path" >/dev/null
      echo "$kind $(( ($(date +%s%N) - start) / 1000 ))" >>"$samples"
    done
  done
  kill "$editor"
  wait "$editor" 2>/dev/null || true
done
python3 - "$samples" "$names" <<'PY'
import statistics, sys
from spread import ms
s = {}
for line in open(sys.argv[1]):
    kind, us = line.split()
    s.setdefault(kind, []).append(int(us) / 1000)
a, l = statistics.median(s["alias"]), statistics.median(s["long"])
print(f"poke of a path by its 8.3 alias in {int(sys.argv[2]):,} names: median {ms(s['alias'], 1, 1)}, slowest "
      f"{max(s['alias']):.1f} (target <= 50 ms) {'ok' if a <= 50 else 'MISSED'}; by its long name: median "
      f"{ms(s['long'], 1, 1)}  [{len(s['alias'])} each]")
PY

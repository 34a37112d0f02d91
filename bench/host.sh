#!/usr/bin/env bash
# The editor host's figures, each beside a baseline measured in the same run:
#   1. a client process that opens the link, pokes once and requests once,
#      against one `busctl call` process, both against the running editor
#   2. a request whose reply is 10 MB, against two bare QtDBus processes
#      passing the same 10 MB over the same bus
#   3. opening a 32767-byte file by a poke until its window is shown, against
#      a bare QPlainTextEdit with the same text (in-process, Google Benchmark)
#   4. peak memory of the editor with ten windows of 32767 bytes each
#
#   bench/host.sh [build-dir]        # default: build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

. "$here/common.sh"

private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=offscreen PELMORA_UI_SCRIPT=$work/answers
: >"$work/answers"
mkdir -p "$work/docs"
cd "$work/docs"


start_editor

ratio() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import json, sys
from spread import hyperfine, ms
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t = hyperfine(sys.argv[1])
ours, base, target = r[sys.argv[2]], r[sys.argv[3]], float(sys.argv[4])
q = ours["median"] / base["median"]
print(f"{sys.argv[2]}: median {ms(t[sys.argv[2]])}; baseline {sys.argv[3]}: "
      f"{ms(t[sys.argv[3]])}; ratio {q:.2f} (target <= {target}) {'ok' if q <= target else 'MISSED'}")
PY
}

echo "== 1. client process against busctl"
client="$build/bench/link_client_bench"
busctl_cmd="busctl --address=$DBUS_SESSION_BUS_ADDRESS call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic Request s text1"
hyperfine -N --warmup 20 --min-runs 200 --export-json "$work/t1.json" -n busctl "$busctl_cmd" -n client "$client" >/dev/null
ratio "$work/t1.json" client busctl 1.5

echo "== 2. a 10 MB reply against two bare QtDBus processes"
"$client" fill 10000000
"$build/bench/bare_dbus_bench" serve 10000000 &
pids+=("$!")
wait_for_name org.pelmora.bench.Source
hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/t2.json" \
  -n bare "$build/bench/bare_dbus_bench fetch" -n editor "$client fetch" >/dev/null
ratio "$work/t2.json" editor bare 1.5

echo "== 3. opening a 32767-byte file by a poke, in-process"
"$build/bench/host_open_bench" --benchmark_repetitions=9 --benchmark_format=json 2>/dev/null >"$work/t3.json"
python3 - "$work/t3.json" <<'PY'
import statistics, sys
from spread import gbench, ms
ours, base = gbench(sys.argv[1], "BM_PokeOpensWindow"), gbench(sys.argv[1], "BM_BarePlainTextEdit")
q = statistics.median(ours) / statistics.median(base)
print(f"poke opens window: median {ms(ours, 1)}; bare QPlainTextEdit {ms(base, 1)}; "
      f"ratio {q:.2f} (target <= 1.5) {'ok' if q <= 1.5 else 'MISSED'}  [{len(ours)} repetitions]")
PY

echo "== 4. peak memory with ten windows of 32767 bytes"
kill "$editor"
wait "$editor" 2>/dev/null || true
python3 - <<'PY'
line = "The quick brown fox jumps over the lazy dog.\r\n"
for i in range(10):
    open(f"doc{i}.txt", "wb").write((line * 800)[:32767].encode())
PY
# The first document comes from the command line, the other nine by pokes.
start_editor "Z:$work/docs/doc0.txt"
for i in $(seq 1 9); do
  busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic \
    Poke ss text2 "Z:$work/docs/doc$i.txt" >/dev/null
done
sleep 1
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$editor/status")
echo "editor with ten windows of 32767 bytes: peak $((hwm / 1024)) MiB (target < 120 MiB) $([ "$hwm" -lt $((120 * 1024)) ] && echo ok || echo MISSED)"

#!/usr/bin/env bash
# The floor the bus sets on a request of 60 MB, beside `cp` of the same
# bytes: one Request of "Pelhost|Form2" text1 (the message save sends, the
# same reply type), through one private dbus-daemon, timed for each pair of
# ends in one hyperfine run per server:
#   servers  raw: bus_floor_bench serve-raw, which writes its answer from the
#            file's bytes itself (no library); libdbus: bus_floor_bench
#            serve-libdbus; standin: save_standin_bench, our dde::Server (the
#            editor's server, on QtDBus), which bench/save.sh times save against
#   clients  raw: bus_floor_bench fetch, which reads the body into one buffer;
#            plain: plain_request_bench, the link's own client (libdbus)
# With raw ends on both sides what is left is the daemon and the kernel.
#
#   bench/bus_floor.sh [build-dir]    # default: build
#
# Needs dbus-daemon, busctl and hyperfine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
for p in bench/bus_floor_bench bench/plain_request_bench bench/save_standin_bench; do
  [[ -x $build/$p ]] || { echo "no $build/$p: build it first" >&2; exit 1; }
done

. "$here/common.sh"

private_bus
document "$work/large.txt" 60000000
floor="$build/bench/bus_floor_bench"
for server in raw libdbus standin; do
  case $server in
    raw) "$floor" serve-raw "$work/large.txt" & ;;
    libdbus) "$floor" serve-libdbus "$work/large.txt" & ;;
    standin) "$build/bench/save_standin_bench" "$work/large.txt" 'Z:\doc.txt' & ;;
  esac
  pid=$!
  pids+=("$pid")
  wait_for_name org.pelmora.dde.Pelhost
  [[ $server == standin ]] && busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.pelmora.dde.Pelhost /Form2 \
    org.pelmora.dde.Topic Poke ss text2 '?GetActiveFormContents' >/dev/null
  "$floor" fetch text1 || { echo "the $server server did not answer" >&2; exit 1; }
  hyperfine -N --warmup 2 --min-runs 15 --export-json "$work/$server.json" \
    -n cp "cp $work/large.txt $work/copy.txt" -n raw "$floor fetch text1" \
    -n plain "$build/bench/plain_request_bench text1" >/dev/null 2>&1
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  python3 - "$work/$server.json" "$server" <<'PY'
import json, sys
from spread import hyperfine, ms
t = hyperfine(sys.argv[1])
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"{sys.argv[2]} server: cp {ms(t['cp'])}")
for client in ("raw", "plain"):
    print(f"  {client} client: {ms(t[client])}, {r[client] / r['cp']:.2f}x cp")
PY
done

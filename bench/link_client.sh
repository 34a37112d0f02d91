#!/usr/bin/env bash
# Times one whole client process of the command link against one `busctl call`
# process doing a single request, both against the same stand-in server on a
# private bus:
#   link_client_bench          open, poke, request, end (the goal: at most 1.5
#                              times busctl's wall time)
#   link_client_bench switch   the same with the item switch a command program
#                              makes between poke and request (one more open)
#
#   bench/link_client.sh [build-dir]      # default: build
#
# Needs dbus-daemon, busctl and hyperfine (apt-get install hyperfine).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/link_client_bench
[[ -x $bench ]] || { echo "no $bench: build the target link_client_bench first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

. "$here/common.sh"
private_bus

"$bench" serve &
pids+=("$!")
for _ in $(seq 100); do
  if busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus NameHasOwner s org.pelmora.dde.Pelhost 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.05
done

busctl_cmd="busctl --address=$DBUS_SESSION_BUS_ADDRESS call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic Request s text1"
$busctl_cmd >/dev/null
"$bench"
"$bench" switch

hyperfine -N --warmup 20 --min-runs 300 --export-json "$work/times.json" \
  -n busctl "$busctl_cmd" -n link_client_bench "$bench" -n "link_client_bench switch" "$bench switch"

python3 - "$work/times.json" <<'PY'
import json, sys
from spread import hyperfine, ms
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t = hyperfine(sys.argv[1])
base = r["busctl"]
for name in ("link_client_bench", "link_client_bench switch"):
    ours = r[name]
    print(f"{name}: median {ms(t[name])}, busctl: median {ms(t['busctl'])}: "
          f"ratio {ours['median']/base['median']:.2f} (means {ours['mean']/base['mean']:.2f})")
PY

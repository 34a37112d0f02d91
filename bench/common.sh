# What the benchmark scripts share; sourced, not run:
#
#   . "$here/common.sh"
#   private_bus          # a dbus-daemon of the run's own, DBUS_SESSION_BUS_ADDRESS exported
#   some_program & pids+=("$!")
#
# $work is a folder of the run's own; every process id in pids is ended, and
# the folder removed, when the script ends.

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

private_bus() {
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/address" 4>"$work/pid" 2>/dev/null
  pids+=("$(cat "$work/pid")")
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/address")
  export DBUS_SESSION_BUS_ADDRESS
}

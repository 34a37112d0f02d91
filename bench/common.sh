# What the benchmark scripts share; sourced, not run:
#
#   . "$here/common.sh"
#   private_bus          # a dbus-daemon of the run's own, DBUS_SESSION_BUS_ADDRESS exported
#   virtual_display      # an Xvfb of the run's own at 96 dpi, DISPLAY exported
#   wait_for_name NAME   # until NAME has an owner on the run's bus (10 s at most)
#   start_editor [ARG]   # the medium's editor on the run's bus ($editor), its splash passed
#   topic Poke ss text2 '?'   # a call to the editor's topic through busctl
#   document FILE BYTES  # lines of text ended by CR LF, cut at BYTES
#   letters_desk         # both of the above, a machine root and HOME of the run's own,
#                        # and $work/docs (twelve letters) made the current folder
#   some_program & pids+=("$!")
#
# The scripts' python reads the spread of samples with bench/spread.py
# (`from spread import ms`): every figure is a median with its quartiles.
#
# $work is a folder of the run's own; every process id in pids is ended, and
# the folder removed, when the script ends.

export PYTHONPATH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}
work=$(mktemp -d)
# The editor's journal of the run's own: what editors of other runs, or the
# user's, left behind is not the run's to read.
export XDG_STATE_HOME=$work/state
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

virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=("$!")
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
}

has_owner() {
  busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus NameHasOwner s "$1" 2>/dev/null | grep -q true
}

wait_for_name() { for _ in $(seq 200); do has_owner "$1" && return 0; sleep 0.05; done; return 1; }

bus() { busctl --address="$DBUS_SESSION_BUS_ADDRESS" "$@"; }
topic() { bus call org.pelmora.dde.Pelhost /Form2 org.pelmora.dde.Topic "$@"; }

# The editor of $build's medium, started with the arguments given, until its
# link is offered and its splash has passed and the first window opened.
start_editor() {
  "$build/medium/pelhost.exe" "$@" 2>/dev/null &
  editor=$!
  pids+=("$editor")
  wait_for_name org.pelmora.dde.Pelhost
  sleep 4.5  # the splash passes and the first window opens
}

# A document as the benchmarks type or paste it: one line of text ended by
# CR LF again and again, cut at BYTES.
document() {
  python3 - "$1" "$2" <<'PY'
import sys
line = b"The quick brown fox jumps over the lazy dog 0123456789.\r\n"
n = int(sys.argv[2])
open(sys.argv[1], "wb").write((line * (n // len(line) + 1))[:n])
PY
}

# The desk the start-up figures are taken on: a virtual display, a bus, a
# machine root and HOME of the run's own, no answer seam, and the current
# folder a few files as a user's would be.
letters_desk() {
  virtual_display
  private_bus
  export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=xcb HOME=$work/home
  mkdir -p "$HOME" "$work/docs"
  unset PELMORA_UI_SCRIPT PELMORA_UI_LOG
  for i in $(seq 1 12); do printf 'document %s\r\n' "$i" >"$work/docs/letter$i.txt"; done
  cd "$work/docs" || exit 1
}

# qt_program NAME: bench/NAME.cpp, a plain Qt Widgets program, compiled with
# -O2 into the build's bench/ folder when missing or older than its source;
# prints its path.
qt_program() {
  local out=$build/bench/$1
  if [[ ! -x $out || $here/$1.cpp -nt $out ]]; then
    mkdir -p "$build/bench"
    # shellcheck disable=SC2046
    ${CXX:-c++} -std=c++20 -O2 -fPIC -o "$out" "$here/$1.cpp" $(pkg-config --cflags --libs Qt6Widgets) >&2
  fi
  echo "$out"
}

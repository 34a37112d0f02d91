#!/usr/bin/env bash
# Builds Pelmora and starts the editor host on your display: ./run.sh [FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display to show the editor on (neither DISPLAY nor WAYLAND_DISPLAY
is set). Start it from a desktop session, or give it a virtual screen:
  Xvfb :99 -screen 0 1280x1024x24 -dpi 96 & DISPLAY=:99 ./run.sh
MSG
  exit 1
fi

# The editor takes its whole command line as one DOS path; a host path that
# starts at / is the same place on drive Z:.
args=()
if [ $# -gt 0 ]; then
  file="$*"
  case "$file" in
    /*) file="Z:$file" ;;
  esac
  args=("$file")
fi

editor="$here/build/medium/pelhost.exe"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus" ]; then
  exec dbus-run-session -- "$editor" "${args[@]}"
fi
exec "$editor" "${args[@]}"

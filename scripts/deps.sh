#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Pelmora.
# scripts/deps.sh --fuzz adds what scripts/fuzz.sh needs (clang's libFuzzer);
# scripts/deps.sh --bench adds the editors the benchmarks time ours beside
# (bench/handoff_frames.sh), which no test needs.
# As root it installs with apt-get; otherwise it prints the one line to run and
# fails, so that nothing half-works.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libdbus-1-dev
  dbus dbus-daemon dbus-bin
  xvfb xdotool x11-utils imagemagick python3 python3-xlib desktop-file-utils
  dpkg-dev lintian appstream binutils
  weston qt6-wayland
  python3-xdg lxmenu-data libgarcon-common gnome-menus
  fonts-liberation libxkbcommon-x11-0 libxcb-cursor0
  hyperfine time
  # print: libcups for its jobs; the tests' own print server (cupsd and its
  # filters), lpadmin, and pdftotext to read the pages printed.
  libcups2-dev cups cups-client poppler-utils
  # The desks the windows are tried under: a dark palette (qt6ct), a screen
  # reader's view (AT-SPI), a high-DPI X server (xrdb), a Wayland compositor.
  qt6ct at-spi2-core python3-pyatspi x11-xserver-utils
)
# scripts/fuzz.sh only: clang with libFuzzer and the sanitizer runtimes, and
# llvm-symbolizer for readable stacks.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi
# bench/handoff_frames.sh only: two editors of the desktop, a Qt one and a GTK one.
if [ "${1:-}" = "--bench" ]; then
  packages+=(featherpad mousepad)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Pelmora needs these Debian packages first. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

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
  # A window manager, where windows are minimized or raised.
  openbox
)
# The Debian package: its source package's Build-Depends beyond the above
# (debhelper; debian/control), autopkgtest for its own tests
# (tests/package/installed_run.sh), Qt's translations for the session's
# language, and the German locale's sources the test of a German session
# makes its locale from (localedef).
packages+=(debhelper autopkgtest qt6-translations-l10n locales)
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

# How long to wait for another run of the package manager (another apt-get,
# unattended upgrades) to let go of its locks, in seconds.
lock_wait=${PELMORA_APT_LOCK_WAIT:-900}

# apt-get, waiting for the package manager's locks instead of failing on them.
# DPkg::Lock::Timeout is apt's own wait for dpkg's lock; apt's lock of the
# package lists (update) and of its download cache (install) are not covered
# by it, so a run refused with one of those is tried again once the holder
# has let go, until lock_wait is over. Messages are read in the C locale.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) told=0 errors
  errors=$(mktemp)
  while :; do
    if LC_ALL=C apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    if grep -q '^E: Could not get lock' "$errors" && [ "$SECONDS" -lt "$deadline" ]; then
      if [ "$told" -eq 0 ]; then
        echo "Another package manager run holds its lock; waiting for it (up to ${lock_wait}s)..." >&2
        told=1
      fi
      while lock_held; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 1
      done
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return 1
  done
}

# Whether some process holds a lock on one of apt's lock files (/proc/locks
# names the locked files by device and inode).
lock_held() {
  local f inode
  for f in /var/lib/apt/lists/lock /var/cache/apt/archives/lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock; do
    inode=$(stat -c %i "$f" 2>/dev/null) || continue
    if grep -Eq " [0-9a-f]+:[0-9a-f]+:${inode} " /proc/locks; then
      return 0
    fi
  done
  return 1
}

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Pelmora needs these Debian packages first. Run:" >&2
  echo "  sudo apt-get -o DPkg::Lock::Timeout=900 install -y ${missing[*]}" >&2
  exit 1
fi

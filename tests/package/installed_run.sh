#!/usr/bin/env bash
# Runs the test suite of a build with the Debian package installed, without
# installing anything on this machine:
#
#   sudo tests/package/installed_run.sh [ctest arguments]
#
# The package is made from the build (build/, or $PELMORA_BUILD_DIR) and
# installed with apt-get into a throw-away root: an overlay of this machine's
# / whose changes go to a tmpfs, in a mount namespace of this script's own,
# so that nothing outside sees the package and everything goes when the
# script ends. ctest then runs in that root as ./test.sh runs it; the build's
# programs and tests must use the build's own programs although the
# installed suite sits in /usr/libexec/pelmora (docs/packaging.md).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELMORA_BUILD_DIR:-$here/build}
if [ "$(id -u)" -ne 0 ]; then
  echo "installed_run.sh needs root: it mounts an overlay of / in a mount namespace of its own" >&2
  exit 1
fi
jobs=$("$here/tests/support/test_jobs.sh")

# The folder the tmpfs is mounted on in the namespace; empty here, and gone
# afterwards.
scratch=$(mktemp -d /tmp/pel-installed-XXXXXX)
status=0
unshare --mount --propagation private bash -s "$scratch" "$build" "$jobs" "$@" <<'INSIDE' || status=$?
set -euo pipefail
scratch=$1 build=$2 jobs=$3
shift 3
mount -t tmpfs -o size=8g,mode=0755 tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root" "$scratch/out"
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/pelmora_*.deb)
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
for d in proc sys dev; do mount --rbind "/$d" "$scratch/root/$d"; done
cp "$deb" "$scratch/root/tmp/pelmora.deb"
# What the package depends on is on this machine already (the build needs
# it), so apt-get installs the package alone.
chroot "$scratch/root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/pelmora.deb
chroot "$scratch/root" dpkg -s pelmora | sed -n 's/^Status: /pelmora: /p'
chroot "$scratch/root" ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@"
INSIDE
rmdir "$scratch"
exit "$status"

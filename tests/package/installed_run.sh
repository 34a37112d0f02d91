#!/usr/bin/env bash
# Builds the Debian package from the source package and runs its own tests
# (debian/tests: the whole suite, built from the sources, with the package
# installed) with autopkgtest's null runner, without installing anything on
# this machine:
#
#   sudo tests/package/installed_run.sh
#
# Everything happens in a throw-away root: an overlay of this machine's /
# whose changes go to a tmpfs, in a mount namespace of this script's own, so
# that nothing outside sees the package or the builds, and everything goes
# when the script ends. autopkgtest installs the package there as on a test
# machine of Debian's; what its tests depend on is on this machine already
# (scripts/deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "installed_run.sh needs root: it mounts an overlay of / in a mount namespace of its own" >&2
  exit 1
fi

# The folder the tmpfs is mounted on in the namespace; empty here, and gone
# afterwards.
scratch=$(mktemp -d /tmp/pel-installed-XXXXXX)
status=0
unshare --mount --propagation private bash -s "$scratch" "$here" <<'INSIDE' || status=$?
set -euo pipefail
scratch=$1 here=$2
mount -t tmpfs -o size=12g,mode=0755 tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
for d in proc sys dev; do mount --rbind "/$d" "$scratch/root/$d"; done
mount -t tmpfs -o mode=1777 tmpfs "$scratch/root/tmp"
# The source tree where it lies, read-only: a checkout below /tmp would be
# hidden by the tmpfs above.
mkdir -p "$scratch/root$here"
mount --bind "$here" "$scratch/root$here"
mount -o remount,bind,ro "$scratch/root$here"
in_root() { chroot "$scratch/root" env DEBIAN_FRONTEND=noninteractive "$@"; }
in_root "$here/packaging/build_deb.sh" "$here" /tmp/pel-deb >"$scratch/deb.log" 2>&1 ||
  { tail -40 "$scratch/deb.log" >&2; exit 1; }
deb=$(cd "$scratch/root/tmp/pel-deb" && ls pelmora_*.deb)
tree=$(cd "$scratch/root/tmp/pel-deb" && ls -d pelmora-*/)
# The source package as it was before its build.
in_root sh -c "cd /tmp/pel-deb/$tree && debian/rules clean" >/dev/null
in_root autopkgtest --output-dir /tmp/pel-autopkgtest "/tmp/pel-deb/$deb" "/tmp/pel-deb/$tree" -- null
INSIDE
rmdir "$scratch"
exit "$status"

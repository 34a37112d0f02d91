#!/usr/bin/env bash
# Builds the Debian package from the source package in debian/, as a Debian
# build machine does, in a copy of the source tree so that the tree itself is
# left as it is:
#
#   packaging/build_deb.sh SOURCE WORK [OUT]
#
# copies the files of SOURCE (those git tracks or would track, as they are in
# the working tree; every file but build folders where SOURCE is no git
# checkout) to WORK/pelmora-<version>, runs `dpkg-buildpackage -us -uc -b`
# there, and copies what it made (the .deb files, .buildinfo and .changes)
# into OUT (default: WORK).
# SOURCE_DATE_EPOCH comes from debian/changelog (dh sets it), so the same
# sources give the same package wherever and whenever they are built.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$2
out=${3:-$2}
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
tree=$work/pelmora-$version

rm -rf "$work"
mkdir -p "$tree" "$out"
# The files as a fresh clone has them: their times are those of the copy.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done) |
    tar -C "$source" --null -T - -cf - | tar -C "$tree" -xmf -
else
  (cd "$source" && find . -path ./build -prune -o -path './build-*' -prune -o -path './obj-*' -prune -o \
     \( -type f -o -type l \) -print0) | tar -C "$source" --null -T - -cf - | tar -C "$tree" -xmf -
fi
jobs=${PEL_DEB_JOBS:-$(nproc)}
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs")
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
for f in "$work"/*_"$version"_"$arch".*; do
  [ "$(dirname "$f")" = "$(cd "$out" && pwd)" ] || cp "$f" "$out/"
done
echo "Built: $(cd "$out" && ls pelmora_"$version"_"$arch".deb)" >&2

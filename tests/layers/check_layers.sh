#!/usr/bin/env bash
# Fails when a file of the platform layer includes from a folder above its own.
#
# The folders of platform/, lowest first: each may include from its own folder
# and the folders before it, always naming the folder ("os/files.h"):
#
#   rules  os  desktop  dde  app  ui  dialogs  print  pelmodal
#
# rules/ includes only the C++ standard library besides other rules (no
# POSIX, Qt or D-Bus header); os/ and desktop/ include no Qt or D-Bus header.
# No include goes up.
#
#   tests/layers/check_layers.sh [PLATFORM_FOLDER]
set -euo pipefail
platform=${1:-$(cd "$(dirname "$0")/../../platform" && pwd)}
layers=(rules os desktop dde app ui dialogs print pelmodal)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
fault() { echo "$1"; faults=$((faults + 1)); }

cd "$platform"
while IFS= read -r file; do
  fault "$file: at the top of platform/, in no layer folder"
done < <(find . -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
while IFS= read -r file; do
  folder=${file%%/*}
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    fault "$file: in no layer folder (${layers[*]})"
    continue
  fi
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      if [[ $header != */* ]]; then
        # Only a header the build makes (the D-Bus adaptor) has no folder.
        [ -e "$folder/$header" ] && fault "$file: \"$header\" does not name its folder"
        continue
      fi
      theirs=$(rank "${header%%/*}")
      if [ "$theirs" -lt 0 ]; then
        fault "$file: \"$header\" is in no layer folder"
      elif [ ! -e "$header" ]; then
        fault "$file: \"$header\" does not exist"
      elif [ "$theirs" -gt "$own" ]; then
        fault "$file: \"$header\" is in ${header%%/*}/, above $folder/"
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [ "$folder" = rules ] && ! [[ $header =~ ^[a-z_]+$ ]]; then
        fault "$file: <$header> is not of the C++ standard library"
      elif [[ $folder = os || $folder = desktop ]] && [[ $header =~ ^(Q|dbus/) ]]; then
        fault "$file: <$header> is Qt or D-Bus"
      fi
    fi
  done < "$file"
done < <(find . -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the layers of platform/"
  exit 1
fi
echo "platform/: every include stays in its layer or below"

#!/usr/bin/env bash
# Fails when a file of the platform layer includes from a folder above its own,
# or a program from another program.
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
# Above the platform are the programs, each in its folder (host/,
# commands/save/, ..., listed in `programs` below), and the libraries beside
# them: link/ and each folder of shared/. A program includes only from
# platform/ (naming the layer's folder), link/ ("link.h"), the shared
# libraries (naming the library's folder: "start_menu/start_menu.h") and
# itself (a bare name); link/ and a shared library only from platform/,
# link/ and their own folder. A bare name that no folder of the tree holds is
# a header the build makes (resources, a D-Bus adaptor). Every folder with
# sources beside platform/, tests/ and bench/ is one of these.
#
#   tests/layers/check_layers.sh [PLATFORM_FOLDER]   (the tree is its parent)
set -euo pipefail
platform=${1:-$(cd "$(dirname "$0")/../../platform" && pwd)}
tree=$(cd "$platform/.." && pwd)
programs=(host commands/save commands/pick commands/store commands/print setup launchers installer uninstaller opener)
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

# The programs and the libraries beside them.
cd "$tree"
sources() { find "$1" -type f \( -name '*.h' -o -name '*.cpp' \) | sort; }
# The program or library folder a file of the tree belongs to ("" for none).
groupOf() {
  local file=$1 p
  for p in "${programs[@]}"; do
    [[ $file == "$p"/* ]] && { echo "$p"; return; }
  done
  [[ $file == link/* ]] && { echo link; return; }
  [[ $file =~ ^(shared/[^/]+)/ ]] && { echo "${BASH_REMATCH[1]}"; return; }
  echo ""
}
# Whether a bare header name is a file of some folder of the tree.
inTree() {
  [ -n "$(find "${groups[@]}" -type f -name "$1" -print -quit)" ]
}
groups=()
for top in */; do
  top=${top%/}
  case $top in platform | tests | bench) continue ;; esac
  [ -e "$top/CMakeCache.txt" ] && continue  # a build folder
  [ -n "$(sources "$top" | head -n 1)" ] && groups+=("$top")
done
while IFS= read -r file; do
  group=$(groupOf "$file")
  if [ -z "$group" ]; then
    fault "$file: in no program folder (${programs[*]}), nor link/ or a folder of shared/"
    continue
  fi
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    if [[ $header != */* ]]; then
      [ -e "$group/$header" ] || [ -e "link/$header" ] || ! inTree "$header" ||
        fault "$file: \"$header\" is another program's; code two programs share goes into shared/"
    elif [ -e "platform/$header" ] && [ "$(rank "${header%%/*}")" -ge 0 ]; then
      :
    elif [ -e "shared/$header" ] && [[ $header != */*/* ]]; then
      if [[ $group == shared/* && $group != "shared/${header%%/*}" ]]; then
        fault "$file: \"$header\" is another shared library's"
      elif [ "$group" = link ]; then
        fault "$file: \"$header\" is a shared library's, above link/"
      fi
    else
      fault "$file: \"$header\" is in neither a layer of platform/ nor a library of shared/"
    fi
  done < "$file"
done < <(for g in "${groups[@]}"; do sources "$g"; done)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the layers"
  exit 1
fi
echo "platform/: every include stays in its layer or below; every program includes only the platform, link/, shared/ and itself"

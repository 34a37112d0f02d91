#!/usr/bin/env bash
# print.exe's figures against `lp` of the same text, side by side in one run,
# on a print server of the run's own (cupsd in a folder of its own, a queue
# whose device is a file; the queue is stopped, so that no job is worked on
# while the others are timed: each client ends once the server holds its job):
#   1. print of a 32 KB document of the running editor's window (the fetch
#      over the link, the pages laid out, the PDF written and checked, the job
#      handed over), the print dialog answered by the answer seam (the steps
#      that print a person's answer of the printer's defaults too), against
#      `lp -d` of the same text as a file (target: median ratio <= 3)
#      and which libraries that print loads (no Qt on this path: the pages
#      are the print layer's own, the dialog's Qt part is not loaded)
#   2. print of a single word of 20 MB up to the question before its 2,946
#      pages (fetched from a stand-in editor that answers at once, the pages
#      laid out and counted, the question declined): target under 10 s
#
#   bench/print.sh [build-dir]        # default: build
#
# Needs cupsd and lp (apt-get install cups cups-client), dbus-daemon and
# hyperfine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
cupsd=$(PATH=/usr/sbin:/sbin:$PATH command -v cupsd) || { echo "cupsd is missing (apt-get install cups)" >&2; exit 1; }
command -v lp >/dev/null || { echo "lp is missing (apt-get install cups-client)" >&2; exit 1; }
for p in medium/pelhost.exe medium/print.exe bench/save_standin_bench; do
  [[ -x $build/$p ]] || { echo "no $build/$p: build it first" >&2; exit 1; }
done

. "$here/common.sh"

# The print server of the run's own.
cups=$work/cups
mkdir -p "$cups"/{etc,spool,cache,run,out}
chmod 755 "$work" "$cups"
if [[ $(id -u) == 0 ]]; then
  user="SystemGroup root"
else
  user="User $(id -un)
Group $(id -gn)
SystemGroup $(id -gn)"
fi
cat >"$cups/etc/cupsd.conf" <<EOF
Listen $cups/run/cups.sock
LogLevel warn
MaxJobs 0
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
cat >"$cups/etc/cups-files.conf" <<EOF
FileDevice Yes
ServerRoot $cups/etc
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/run
TempDir $cups/spool
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $cups/error_log
AccessLog $cups/access_log
PageLog $cups/page_log
$user
EOF
"$cupsd" -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" &
server=$!
pids+=("$server")
export CUPS_SERVER=$cups/run/cups.sock
for _ in $(seq 200); do lpstat -r >/dev/null 2>&1 && break; sleep 0.05; done
lpadmin -p pelq -E -v "file://$cups/out/pelq.pdf" -P "$here/../tests/support/print_server.ppd"
cupsdisable pelq

private_bus
export PELMORA_ROOT=$work/root QT_QPA_PLATFORM=offscreen PELMORA_UI_SCRIPT=$work/answers
unset PELMORA_UI_LOG PELMORA_LINK_TIMEOUT_MS PRINTER LPDEST
mkdir -p "$work/docs"
cd "$work/docs"

document "$work/docs/doc.txt" 32767
doc="Z:$work/docs/doc.txt"


start_editor "$doc"
topic Poke ss text2 '?' >/dev/null
topic Poke ss text2 '?GetFileName' >/dev/null
[[ $(topic Request s text1) == "s \"$doc\"" ]] || { echo "the editor did not open $doc" >&2; exit 1; }

print="$build/medium/print.exe"
echo pelq >"$work/answers"
"$print"
[[ $(lpstat -o pelq | wc -l) == 1 ]] || { echo "print did not hand its job over" >&2; exit 1; }

echo "== print of 32 KB against lp of the same text"
hyperfine -N --warmup 3 --runs 60 --export-json "$work/print.json" \
  --prepare "sh -c 'echo pelq > $work/answers'" \
  -n lp "lp -d pelq $work/docs/doc.txt" -n print "$print" >/dev/null
python3 - "$work/print.json" <<'PY'
import statistics, sys
from spread import hyperfine, ms
t = hyperfine(sys.argv[1])
q = statistics.median(t["print"]) / statistics.median(t["lp"])
print(f"print: median {ms(t['print'], digits=1)}; lp: median {ms(t['lp'], digits=1)}; "
      f"ratio {q:.2f} (target <= 3) {'ok' if q <= 3 else 'MISSED'}")
PY

echo pelq >"$work/answers"
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" "$print"
python3 - "$work"/loaded.* <<'PY'
import re, sys
names = sorted({m.group(1).rsplit('/', 1)[-1] for f in sys.argv[1:] for m in re.finditer(r"file=(\S+) \[0\];", open(f).read())})
qt = [n for n in names if n.startswith('libQt6') or n.startswith('pel_print_qt')]
print(f"print loaded {len(names)} libraries; Qt among them: {', '.join(qt) if qt else 'none'}")
PY

echo "== the pages of a single word of 20 MB"
# More than a window loads from a file: a stand-in of the editor that answers
# at once (save_standin_bench) holds it, in the running editor's place.
kill "$editor"
wait "$editor" 2>/dev/null || true
python3 -c "import sys; sys.stdout.write('x' * 20000000)" >"$work/word.txt"
"$build/bench/save_standin_bench" "$work/word.txt" 'C:\WORD.TXT' &
pids+=("$!")
wait_for_name org.pelmora.dde.Pelhost
printf 'file:%s\n7\n' "$work/word.pdf" >"$work/answers"
start=$(date +%s.%N)
code=0
"$print" || code=$?
end=$(date +%s.%N)
[[ $code == 1 && ! -e $work/word.pdf ]] || { echo "print did not stop at the question (status $code)" >&2; exit 1; }
python3 - "$start" "$end" <<'PY'
import sys
t = float(sys.argv[2]) - float(sys.argv[1])
print(f"print of a 20 MB word, to the question: {t:.2f} s (target < 10) {'ok' if t < 10 else 'MISSED'}")
PY

# The server ends before its folder is removed.
cancel -a pelq 2>/dev/null || true
kill "$server"
wait "$server" 2>/dev/null || true

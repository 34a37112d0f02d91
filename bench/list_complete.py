#!/usr/bin/python3
"""How long Qt's file dialog takes until its list is complete (every name of
the folder a row of its list view, so that the keyboard finds it), for
bench/folders.sh:

    list_complete.py RUNS ROWS COMMAND

COMMAND (bench/qt_file_dialog.cpp, open or save, or our pelpick.exe or
pelstore.exe, whose file list says the same under PELMORA_EXPECT_ROWS) is
started RUNS times with QT_DIALOG_EXPECT_ROWS=ROWS and PELMORA_EXPECT_ROWS=ROWS; each time is from its start until it says
"complete SECONDS" (CLOCK_MONOTONIC, the clock of time.monotonic()); then it
is ended. Prints the median with its quartiles, in ms.
"""
import os
import shlex
import subprocess
import sys
import time

from spread import ms

runs, rows, command = int(sys.argv[1]), sys.argv[2], sys.argv[3]
env = dict(os.environ, QT_DIALOG_EXPECT_ROWS=rows, PELMORA_EXPECT_ROWS=rows)
times = []
for _ in range(runs + 1):  # the first one warms the caches
    began = time.monotonic()
    p = subprocess.Popen(shlex.split(command), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    try:
        line = p.stdout.readline()
        if not line.startswith("complete "):
            raise SystemExit(f"{command}: ended before its list was complete")
        times.append(float(line.split()[1]) - began)
    finally:
        p.kill()
        p.wait()
print(ms(times[1:], digits=1))

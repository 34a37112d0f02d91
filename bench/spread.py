"""The spread of a benchmark's samples, printed beside its median, for the
scripts under bench/ (common.sh puts this folder on PYTHONPATH):

    from spread import ms, quartiles, hyperfine
    ms(samples)          # "12.30 ms (quartiles 11.90-12.80)", samples in seconds
    quartiles(samples)   # (q1, median, q3)
    hyperfine(path)      # {command: samples in seconds} of a hyperfine --export-json file
"""
import json
import statistics


def quartiles(samples):
    """The first quartile, the median and the third quartile."""
    s = sorted(samples)
    if len(s) < 2:
        return s[0], s[0], s[0]
    q1, q2, q3 = statistics.quantiles(s, n=4, method="inclusive")
    return q1, q2, q3


def ms(samples, scale=1000.0, digits=2):
    """The median of `samples` (seconds unless `scale` says otherwise) in ms,
    its quartiles beside it."""
    q1, q2, q3 = (x * scale for x in quartiles(samples))
    return f"{q2:.{digits}f} ms (quartiles {q1:.{digits}f}-{q3:.{digits}f})"


def hyperfine(path):
    """The samples (seconds) of each command of a hyperfine JSON export."""
    return {r["command"]: r["times"] for r in json.load(open(path))["results"]}


def gbench(path, name):
    """The repetitions of Google Benchmark `name` (real time, in its unit) in
    a --benchmark_format=json report with every repetition kept."""
    return [b["real_time"] for b in json.load(open(path))["benchmarks"]
            if b.get("run_name", b["name"]) == name and b.get("run_type", "iteration") == "iteration"]

"""Timing and output shared by the peer scripts: each script times its work a few times after
one warm-up call and prints one JSON line with the median seconds and what else it found."""
import json
import statistics
import time


def median_seconds(work, repeats=5):
    work()
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        work()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def report(**values):
    print(json.dumps(values), flush=True)

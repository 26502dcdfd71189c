"""Timing and output shared by the peer scripts: each script times its work a few times after
one warm-up call and prints one JSON line with the median seconds and what else it found; a
fit also times each run to its first evaluation at or below a target error."""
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


class FirstReach:
    """For a fit timed by median_seconds: the seconds from the start of each run to its first
    evaluation with an error at or below `target` (None: no target, or never reached)."""

    def __init__(self, target):
        self.target = target
        self.runs = []
        self.t0 = 0.0
        self.at = None

    def start(self):
        self.t0 = time.perf_counter()
        self.at = None

    def see(self, error):
        if self.target is not None and self.at is None and error <= self.target:
            self.at = time.perf_counter() - self.t0

    def end(self):
        self.runs.append(self.at)

    def median(self):
        """The median over the warm runs (the first one warms up)."""
        warm = [t for t in self.runs[1:] if t is not None]
        return statistics.median(warm) if warm else None

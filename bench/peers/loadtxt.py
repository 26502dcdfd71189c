#!/usr/bin/env python3
"""Peer of the text import: numpy.loadtxt of the listing that bench_text_import writes (the
path given), skipping its 20 header lines; two columns per row into single precision, as the
program stores them. Every call writes into fresh pages, as the program's import does: before
each (untimed) the last result goes and the heap gives its free memory back to the system
(malloc_trim), and transparent huge pages are off for this process (prctl PR_SET_THP_DISABLE,
which also overrides the hint NumPy gives for large arrays), so both sides fault in 4 KiB pages.
Reports the median seconds of the calls after the first, the median pages a call faulted in,
and the largest deviation of a value read from the decimal in the listing (read once more into
double, untimed), relative to the largest magnitude of its column."""
import ctypes
import resource
import statistics
import sys
import time

import numpy

from peer_common import report

PR_SET_THP_DISABLE = 41


def main(path):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_THP_DISABLE)")
    result = {}
    times, faults = [], []
    for call in range(4):
        result.clear()
        libc.malloc_trim(0)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        t0 = time.perf_counter()
        result["data"] = numpy.loadtxt(path, delimiter=",", skiprows=20, dtype=numpy.float32)
        t1 = time.perf_counter()
        after = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        assert result["data"].shape[1] == 2
        if call > 0:  # the first call warms up
            times.append(t1 - t0)
            faults.append(after - before)
    exact = numpy.loadtxt(path, delimiter=",", skiprows=20, dtype=numpy.float64)
    error = numpy.max(numpy.abs(result["data"].astype(numpy.float64) - exact), axis=0) / numpy.max(numpy.abs(exact), axis=0)
    report(seconds=statistics.median(times), faults=statistics.median(faults), max_rel_error=float(numpy.max(error)))


if __name__ == "__main__":
    main(sys.argv[1])

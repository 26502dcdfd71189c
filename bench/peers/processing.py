#!/usr/bin/env python3
"""Peers of the processing benchmarks on the same 1 Mi points as bench_processing's Fill, in
single precision as the program holds them:
  processing.py savgol [OUT]   scipy.signal.savgol_filter, 25 points, order 2, the ends on the
                               polynomial of the first and last full window
  processing.py fft [OUT]      the magnitude of scipy.fft.rfft of the points over their count
Each reports the median seconds of warm calls and, given OUT, saves its result there
(numpy .npy) for bench/compare.py to hold against a double-precision reference."""
import sys

import numpy
import scipy.fft
import scipy.signal

from peer_common import median_seconds, report

POINTS = 1 << 20


def points(n=POINTS):
    """The benchmark's points, rounded to single precision as the program stores them."""
    j = numpy.arange(n, dtype=numpy.int64)
    return (numpy.sin(j * 0.001) + 0.01 * (((j * 7919) % 101) - 50)).astype(numpy.float32)


def main(mode, out=None):
    y = points()
    result = {}
    if mode == "savgol":
        def work():
            result["y"] = scipy.signal.savgol_filter(y, 25, 2)
    elif mode == "fft":
        def work():
            result["y"] = numpy.abs(scipy.fft.rfft(y)) * numpy.float32(1.0 / len(y))
    else:
        sys.exit("unknown mode " + mode)
    seconds = median_seconds(work, repeats=9)
    if out:
        numpy.save(out, result["y"])
    report(seconds=seconds, dtype=str(result["y"].dtype))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)

#!/usr/bin/env python3
"""Peers of the processing benchmarks on the same 1 Mi points (bench_processing's Fill):
  processing.py savgol   scipy.signal.savgol_filter, 25 points, order 2
  processing.py fft      scipy.fft.rfft of the points and the magnitude of the spectrum
  processing.py fft65536 the same over 65,536 points (bench_run_fft)"""
import sys

import numpy
import scipy.fft
import scipy.signal

from peer_common import median_seconds, report


def points(n):
    j = numpy.arange(n, dtype=numpy.int64)
    return numpy.sin(j * 0.001) + 0.01 * (((j * 7919) % 101) - 50)


def main(mode):
    if mode == "savgol":
        y = points(1 << 20)
        report(seconds=median_seconds(lambda: scipy.signal.savgol_filter(y, 25, 2)))
    elif mode in ("fft", "fft65536"):
        y = points(1 << 20 if mode == "fft" else 65536)
        report(seconds=median_seconds(lambda: numpy.abs(scipy.fft.rfft(y)), repeats=9))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main(sys.argv[1])

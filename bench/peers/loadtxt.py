#!/usr/bin/env python3
"""Peer of the text import: numpy.loadtxt of the listing that bench_text_import writes (the
path given), skipping its 20 header lines; two columns per row into single precision, as the
program stores them. Reports the median seconds of warm reads and the largest deviation of a
value read from the decimal in the listing (read once more into double, untimed), relative to
the largest magnitude of its column."""
import sys

import numpy

from peer_common import median_seconds, report


def main(path):
    result = {}

    def load():
        result["data"] = numpy.loadtxt(path, delimiter=",", skiprows=20, dtype=numpy.float32)
        assert result["data"].shape[1] == 2

    seconds = median_seconds(load, repeats=3)
    exact = numpy.loadtxt(path, delimiter=",", skiprows=20, dtype=numpy.float64)
    error = numpy.max(numpy.abs(result["data"].astype(numpy.float64) - exact), axis=0) / numpy.max(numpy.abs(exact), axis=0)
    report(seconds=seconds, max_rel_error=float(numpy.max(error)))


if __name__ == "__main__":
    main(sys.argv[1])

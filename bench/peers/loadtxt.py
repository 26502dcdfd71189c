#!/usr/bin/env python3
"""Peer of the text import: numpy.loadtxt of the listing that bench_text_import writes (the
path given), skipping its 20 header lines; two columns of float64 per row."""
import sys

import numpy

from peer_common import median_seconds, report


def main(path):
    def load():
        data = numpy.loadtxt(path, delimiter=",", skiprows=20)
        assert data.shape[1] == 2

    report(seconds=median_seconds(load, repeats=3))


if __name__ == "__main__":
    main(sys.argv[1])

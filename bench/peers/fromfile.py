#!/usr/bin/env python3
"""Peer of the longest ".bin" open (BM_OpenLongestBinMemory): numpy.fromfile of the same file
(the path given), every byte into a new array. An array this large is far above the heap's
32 MiB mapping threshold, so each read gets fresh pages from the system, as the program's open
does in its fresh process. Reports the median seconds of the reads after the first and the
bytes read."""
import os
import sys

import numpy

from peer_common import median_seconds, report


def main(path):
    result = {}

    def read():
        result["data"] = numpy.fromfile(path, dtype=numpy.uint8)

    seconds = median_seconds(read)
    assert result["data"].size == os.path.getsize(path)
    report(seconds=seconds, bytes=int(result["data"].size))


if __name__ == "__main__":
    main(sys.argv[1])

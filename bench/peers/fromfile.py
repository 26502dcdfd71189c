#!/usr/bin/env python3
"""Peer of the longest ".bin" open (BM_OpenLongestBinMemory): numpy.fromfile of the same file
(the path given), every byte into a new array. An array this large is far above the heap's
32 MiB mapping threshold, so each read gets fresh pages from the system, as the program's open
does in its fresh child process. Transparent huge pages are turned off for this process before
anything is read (prctl PR_SET_THP_DISABLE, which also overrides the hint NumPy gives for large
arrays), as the program's child turns them off for itself: both sides read into 4 KiB pages.
Reports the median seconds of the reads after the first and the bytes read."""
import ctypes
import os
import sys

import numpy

from peer_common import median_seconds, report

PR_SET_THP_DISABLE = 41


def without_huge_pages():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_THP_DISABLE)")


def main(path):
    without_huge_pages()
    result = {}

    def read():
        result["data"] = numpy.fromfile(path, dtype=numpy.uint8)

    seconds = median_seconds(read)
    assert result["data"].size == os.path.getsize(path)
    report(seconds=seconds, bytes=int(result["data"].size))


if __name__ == "__main__":
    main(sys.argv[1])

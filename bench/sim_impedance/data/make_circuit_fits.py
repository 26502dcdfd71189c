#!/usr/bin/env python3
"""Writes the measured spectra of the circuit-fit benchmark beside randles_fit.csv: a
constant-phase element parallel to a charge-transfer resistance and a Warburg tail
(cpe_warburg_fit.csv), and two and three RC pairs in series with a resistance (rc2_fit.csv,
rc3_fit.csv), each with 1 % complex noise.

Run once from this folder; the CSVs are kept beside it, so the build needs no Python."""
import numpy


def cpe_warburg(w, rs, rct, yw, q, n):
    zw = (1 - 1j) / (yw * numpy.sqrt(2 * w))
    zq = 1 / (q * (1j * w) ** n)
    return rs + 1 / (1 / zq + 1 / (rct + zw))


def rc_chain(w, rs, *pairs):
    z = rs + 0j
    for r, c in zip(pairs[0::2], pairs[1::2]):
        z = z + 1 / (1 / r + 1j * w * c)
    return z


CASES = [
    ("cpe_warburg_fit.csv", 0.01, 1e5, 71, 102, lambda w: cpe_warburg(w, 20, 200, 5e-3, 2e-5, 0.85)),
    ("rc2_fit.csv", 0.01, 1e5, 61, 103, lambda w: rc_chain(w, 10, 50, 1e-6, 200, 1e-4)),
    ("rc3_fit.csv", 0.01, 1e5, 71, 104, lambda w: rc_chain(w, 5, 30, 1e-7, 100, 1e-5, 300, 1e-3)),
]

for name, low, high, count, seed, model in CASES:
    f = numpy.logspace(numpy.log10(low), numpy.log10(high), count)
    z_true = model(2 * numpy.pi * f)
    n1, n2 = numpy.random.default_rng(seed).standard_normal((2, count))
    z = z_true + 0.01 * numpy.abs(z_true) * (n1 + 1j * n2)
    with open(name, "w") as out:
        out.write("f,Zre,Zim\n")
        for fi, zi in zip(f, z):
            out.write("%.17g,%.17g,%.17g\n" % (fi, zi.real, zi.imag))

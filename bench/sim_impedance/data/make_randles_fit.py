#!/usr/bin/env python3
"""Writes randles_fit.csv: a Randles circuit (Rs 10 ohm, Rct 100 ohm, Cdl 1 uF) measured at
60 frequencies from 0.1 Hz to 100 kHz with 1 % complex noise, for the circuit-fit benchmark.

Run once from this folder; the CSV is kept beside it, so the build needs no Python."""
import numpy

f = numpy.logspace(-1, 5, 60)
w = 2 * numpy.pi * f
z_true = 10 + 1 / (1 / 100 + 1j * w * 1e-6)
n1, n2 = numpy.random.default_rng(101).standard_normal((2, 60))
z = z_true + 0.01 * numpy.abs(z_true) * (n1 + 1j * n2)

# The file is right when the error sum at the known optimum matches.
p = (10.018835, 100.02942, 1.000494e-6)
z_opt = p[0] + 1 / (1 / p[1] + 1j * w * p[2])
s = numpy.sum(numpy.abs(z_opt - z) ** 2 / numpy.abs(z) ** 2)
assert abs(s - 0.0145864337) < 1e-9, s

with open("randles_fit.csv", "w") as out:
    out.write("f,Zre,Zim\n")
    for fi, zi in zip(f, z):
        out.write("%.17g,%.17g,%.17g\n" % (fi, zi.real, zi.imag))

#!/usr/bin/env python3
"""Peers of the circuit benchmarks (bench_sim_impedance), on the spectra kept in
bench/sim_impedance/data:
  circuit.py eval        one evaluation of the Randles circuit over the 60-point spectrum
  circuit.py fit CASE    scipy.optimize.least_squares of the case's circuit to its spectrum
                         from the start values the program's fit starts from, minimising the
                         same sum of |Z - Zm|^2 / |Zm|^2 (CASE: randles, cpe_warburg, rc2, rc3)
The fit reports its seconds, its objective and its evaluations."""
import os
import sys

import numpy
from scipy.optimize import least_squares

from peer_common import median_seconds, report

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim_impedance", "data")


def randles(w, rs, rct, c):
    return rs + 1 / (1 / rct + 1j * w * c)


def cpe_warburg(w, rs, q, n, rct, yw):
    zw = (1 - 1j) / (yw * numpy.sqrt(2 * w))
    zq = 1 / (q * (1j * w) ** n)
    return rs + 1 / (1 / zq + 1 / (rct + zw))


def rc_chain(w, rs, *pairs):
    z = rs + 0j
    for r, c in zip(pairs[0::2], pairs[1::2]):
        z = z + 1 / (1 / r + 1j * w * c)
    return z


# Model, file and start values in the order of the program's circuit (circuit_fit_cases.cpp).
CASES = {
    "randles": (randles, "randles_fit.csv", [5, 50, 5e-6]),
    "cpe_warburg": (cpe_warburg, "cpe_warburg_fit.csv", [10, 1e-5, 0.8, 100, 1e-2]),
    "rc2": (rc_chain, "rc2_fit.csv", [5, 20, 3e-6, 100, 3e-4]),
    "rc3": (rc_chain, "rc3_fit.csv", [3, 15, 3e-7, 50, 3e-5, 150, 3e-3]),
}


def load(name):
    f, re, im = numpy.loadtxt(os.path.join(DATA, name), delimiter=",", skiprows=1, unpack=True)
    return 2 * numpy.pi * f, re + 1j * im


def fit(case):
    model, name, start = CASES[case]
    w, z = load(name)
    start = numpy.array(start, dtype=float)
    scale = numpy.abs(z)
    # Parameters relative to their start values, all positive; a CPE exponent at most 1.
    upper = numpy.full(len(start), numpy.inf)
    if model is cpe_warburg:
        upper[2] = 1 / start[2]

    def residuals(x):
        d = (model(w, *(x * start)) - z) / scale
        return numpy.concatenate([d.real, d.imag])

    result = {}

    def run():
        r = least_squares(residuals, numpy.ones(len(start)), bounds=(0, upper))
        result["r"] = r

    seconds = median_seconds(run, repeats=7)
    r = result["r"]
    report(seconds=seconds, objective=float(numpy.sum(r.fun ** 2)), evaluations=int(r.nfev + r.njev * len(start)),
           params=[float(v) for v in r.x * start])


def evaluate():
    w, _ = load("randles_fit.csv")

    def many():
        for _ in range(1000):
            randles(w, 10.0, 100.0, 1e-6)

    report(seconds=median_seconds(many) / 1000)


if __name__ == "__main__":
    if sys.argv[1] == "eval":
        evaluate()
    else:
        fit(sys.argv[2])

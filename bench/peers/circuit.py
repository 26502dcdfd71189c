#!/usr/bin/env python3
"""Peers of the circuit benchmarks (bench_sim_impedance), on the spectra kept in
bench/sim_impedance/data:
  circuit.py eval        one evaluation of the Randles circuit over the 60-point spectrum in
                         single precision, as the program computes it, with its largest
                         deviation from the same formula in double (relative to |Z|)
  circuit.py fit CASE [TARGET]
                         scipy.optimize.least_squares of the case's circuit to its spectrum
                         from the start values the program's fit starts from, minimising the
                         same sum of |Z - Zm|^2 / |Zm|^2 (CASE: randles, cpe_warburg, rc2, rc3),
                         with the closed-form Jacobian of the circuit (not differences)
The fit reports the median seconds of warm fits, its objective, its evaluations and its
Jacobians; with TARGET, also the median seconds until an evaluation first had an objective at
or below it."""
import os
import sys

import numpy
from scipy.optimize import least_squares

from peer_common import FirstReach, median_seconds, report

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


# The derivatives of each model's Z by each of its parameters, in the parameters' order.
def randles_grad(w, rs, rct, c):
    y = 1 / rct + 1j * w * c
    return [numpy.ones_like(y), 1 / (y * rct) ** 2, -1j * w / y ** 2]


def cpe_warburg_grad(w, rs, q, n, rct, yw):
    zw = (1 - 1j) / (yw * numpy.sqrt(2 * w))
    jwn = (1j * w) ** n
    a = q * jwn  # the CPE's admittance
    b = 1 / (rct + zw)  # the faradaic branch's admittance
    y2 = (a + b) ** 2
    return [numpy.ones_like(y2), -jwn / y2, -a * numpy.log(1j * w) / y2, b ** 2 / y2, -b ** 2 * zw / (yw * y2)]


def rc_chain_grad(w, rs, *pairs):
    out = [numpy.ones(len(w), dtype=complex)]
    for r, c in zip(pairs[0::2], pairs[1::2]):
        y = 1 / r + 1j * w * c
        out += [1 / (y * r) ** 2, -1j * w / y ** 2]
    return out


# Model, its derivatives, file and start values in the order of the program's circuit
# (circuit_fit_cases.cpp).
CASES = {
    "randles": (randles, randles_grad, "randles_fit.csv", [5, 50, 5e-6]),
    "cpe_warburg": (cpe_warburg, cpe_warburg_grad, "cpe_warburg_fit.csv", [10, 1e-5, 0.8, 100, 1e-2]),
    "rc2": (rc_chain, rc_chain_grad, "rc2_fit.csv", [5, 20, 3e-6, 100, 3e-4]),
    "rc3": (rc_chain, rc_chain_grad, "rc3_fit.csv", [3, 15, 3e-7, 50, 3e-5, 150, 3e-3]),
}


def load(name):
    f, re, im = numpy.loadtxt(os.path.join(DATA, name), delimiter=",", skiprows=1, unpack=True)
    return 2 * numpy.pi * f, re + 1j * im


def fit(case, target=None):
    model, grad, name, start = CASES[case]
    w, z = load(name)
    start = numpy.array(start, dtype=float)
    scale = numpy.abs(z)
    # Parameters relative to their start values, all positive; a CPE exponent at most 1.
    upper = numpy.full(len(start), numpy.inf)
    if model is cpe_warburg:
        upper[2] = 1 / start[2]

    reach = FirstReach(target)

    def residuals(x):
        d = (model(w, *(x * start)) - z) / scale
        d = numpy.concatenate([d.real, d.imag])
        reach.see(numpy.dot(d, d))
        return d

    def jacobian(x):
        # Rows as the residuals' (real parts, then imaginary), a column a scaled parameter.
        g = numpy.array(grad(w, *(x * start))) * start[:, None] / scale
        return numpy.concatenate([g.real, g.imag], axis=1).T

    result = {}

    def run():
        reach.start()
        result["r"] = least_squares(residuals, numpy.ones(len(start)), jac=jacobian, bounds=(0, upper))
        reach.end()

    seconds = median_seconds(run, repeats=7)
    r = result["r"]
    values = dict(seconds=seconds, objective=float(numpy.sum(r.fun ** 2)), evaluations=int(r.nfev),
                  jacobians=int(r.njev), params=[float(v) for v in r.x * start])
    if target is not None:
        values["seconds_to_target"] = reach.median()
    report(**values)


def evaluate():
    w, _ = load("randles_fit.csv")
    w32 = w.astype(numpy.float32)
    rs, rct, c = numpy.float32(10.0), numpy.float32(100.0), numpy.float32(1e-6)
    z = randles(w32, rs, rct, c)
    exact = randles(w, 10.0, 100.0, float(c))
    error = float(numpy.max(numpy.abs(z.astype(numpy.complex128) - exact) / numpy.abs(exact)))

    def many():
        for _ in range(1000):
            randles(w32, rs, rct, c)

    report(seconds=median_seconds(many) / 1000, max_rel_error=error, dtype=str(z.dtype))


if __name__ == "__main__":
    if sys.argv[1] == "eval":
        evaluate()
    else:
        fit(sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else None)

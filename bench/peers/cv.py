#!/usr/bin/env python3
"""Peers of the CV benchmarks: a NumPy implicit finite-difference simulator of A+e=B
(Butler-Volmer kinetics, equal diffusion coefficients, backward Euler on a uniform grid,
the surface concentration solved from the flux balance each step) and SciPy's least_squares
over it.
  cv.py sim         the reversible voltammogram of bench_sim_cv's BM_ReversibleCv
  cv.py fit FILE    the fit of the curve that bench_cv_fit wrote to FILE (QRX_CV_FIT_EXPORT),
                    minimising the program's own error: the measured current less the
                    charging current v Cdl, and the simulated current, each divided by its
                    largest magnitude, compared inside the fitting window. Free values: k_s
                    (searched as log10), E0, alpha and Cdl, from the program's start values.
                    Reports its seconds, its RMS error and its evaluations."""
import json
import sys

import numpy
from scipy.optimize import least_squares

from peer_common import median_seconds, report

F, R, T = 96485.3, 8.31451, 298.15
D = 1e-5  # cm2/s


class Simulator:
    """The current of A+e=B over the potentials `e` (V), one time step `dt` (s) per point, in
    units of the bulk concentration (the shape is what the fit compares)."""

    def __init__(self, e, dt, lam=1.0):
        self.e = numpy.asarray(e, dtype=float)
        self.dt = dt
        self.dx = numpy.sqrt(D * dt / lam)
        total = dt * len(self.e)
        m = int(numpy.ceil(6 * numpy.sqrt(D * total) / self.dx)) + 2
        # Interior nodes 1..m-1 of the implicit step; node m is the bulk.
        a = numpy.diag(numpy.full(m - 1, 1 + 2 * lam))
        a += numpy.diag(numpy.full(m - 2, -lam), 1) + numpy.diag(numpy.full(m - 2, -lam), -1)
        self.ainv = numpy.linalg.inv(a)
        self.w = self.ainv[:, 0] * lam  # the response of the interior to the surface value
        self.bulk = self.ainv[:, -1] * lam
        self.m = m

    def run(self, ks, e0, alpha, init_e):
        f = F / (R * T)
        # At equilibrium with the electrode at Init E: the oxidised fraction.
        c_bulk = 1 / (1 + numpy.exp(-f * (init_e - e0)))
        c = numpy.full(self.m - 1, c_bulk)
        h = self.dx / D
        eta = f * (self.e - e0)
        kf = ks * numpy.exp(-alpha * eta)
        kb = ks * numpy.exp((1 - alpha) * eta)
        w0 = self.w[0]
        out = numpy.empty(len(self.e))
        for i in range(len(self.e)):
            u = self.ainv @ c + self.bulk * c_bulk
            c0 = (u[0] + h * kb[i]) / (1 - w0 + h * (kf[i] + kb[i]))
            c = u + c0 * self.w
            out[i] = kf[i] * c0 - kb[i] * (1 - c0)
        return out


def reversible():
    # 0.5 V to -0.5 V and back at 1 mV, 0.1 V/s, E0 0 V.
    down = 0.5 - 0.001 * numpy.arange(1, 1001)
    e = numpy.concatenate([down, down[::-1][1:], [0.5]])
    sim = Simulator(e, 0.001 / 0.1)
    report(seconds=median_seconds(lambda: sim.run(1e4, 0.0, 0.5, 0.5)))


def fit(path):
    with open(path) as f:
        head = json.loads(f.readline())
        data = numpy.loadtxt(f, delimiter=",")
    e, sign, measured = data[:, 0], data[:, 1], data[:, 2]
    rate = head["scanRate"]
    sim = Simulator(e, head["sampleInterval"] / rate)
    window = (e > head["fitLow"]) & (e < head["fitHigh"])
    evaluations = [0]

    def residuals(x):
        evaluations[0] += 1
        ks, e0, alpha, cdl = 10 ** x[0], x[1], x[2], x[3]
        y = measured - sign * rate * cdl * 1e-6
        y = y / numpy.max(numpy.abs(y))
        s = sim.run(ks, e0, alpha, head["initE"])
        s = s / numpy.max(numpy.abs(s))
        return (y - s)[window]

    x0 = [numpy.log10(head["ks"]), head["e0"], head["alpha"], head["cdl"]]
    bounds = ([-10, -10, 0.26, 1e-6], [5, 10, 0.74, 1e6])
    result = {}

    def run():
        evaluations[0] = 0
        result["r"] = least_squares(residuals, x0, bounds=bounds, x_scale=[1, 0.01, 0.1, 1])

    seconds = median_seconds(run, repeats=3)
    r = result["r"]
    rms = float(numpy.sqrt(numpy.mean(r.fun ** 2)))
    report(seconds=seconds, rms=rms, evaluations=evaluations[0], ks=float(10 ** r.x[0]), e0=float(r.x[1]),
           alpha=float(r.x[2]), cdl=float(r.x[3]))


if __name__ == "__main__":
    if sys.argv[1] == "sim":
        reversible()
    else:
        fit(sys.argv[2])

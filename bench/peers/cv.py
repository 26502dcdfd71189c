#!/usr/bin/env python3
"""Peers of the CV benchmarks: a NumPy implicit finite-difference simulator of A+e=B
(Butler-Volmer kinetics, equal diffusion coefficients, so only A's profile is solved and B is
its complement) on an expanding grid, and SciPy's least_squares over it.
  cv.py sim [be|bdf2]
                    the reversible voltammogram of bench_sim_cv's BM_ReversibleCv: its
                    median seconds over warm repetitions, the cathodic peak current against
                    Randles-Sevcik (percent) and the peak separation (mV). "be" (the
                    default) steps as the program does, one backward-Euler step per point,
                    whose lag puts each peak part of a step late and widens the
                    separation; "bdf2" removes that lag
  cv.py fit FILE [TARGET]
                    the fit of the curve that bench_cv_fit wrote to FILE (QRX_CV_FIT_EXPORT),
                    minimising the program's own error: the measured current less the
                    charging current v Cdl, and the simulated current, each divided by its
                    largest magnitude, compared inside the fitting window. Free values: k_s
                    (searched as log10), E0, alpha and Cdl, from the program's start values.
                    Reports the median seconds of warm fits, its final RMS error and its
                    evaluations; with TARGET, also the median seconds until an evaluation
                    first had an RMS error at or below TARGET.

The grid: node 0 on the electrode, node i at h0 (g^i - 1) / (g - 1), the last node held at the
bulk value, deep enough for six diffusion lengths of the whole run. Each node owns the half of
the intervals beside it (the electrode node the half of its one interval), so the scheme
conserves the substance. Time: one step per point, backward Euler or BDF2.
The tridiagonal system is the same at every step except for the electrode row, whose kinetics
change with the potential: the Thomas algorithm runs once over the interior rows for every
unit right-hand side and for the two boundary couplings, and a step is then one product with
that inverse plus the electrode node's scalar flux balance."""
import json
import sys

import numpy
from scipy.optimize import least_squares

from peer_common import FirstReach, median_seconds, report

F, R, T = 96485.3, 8.31451, 298.15
D = 1e-5  # cm2/s
GROWTH = 1.1  # ratio of neighbouring intervals
FIRST = 0.1  # the first interval in units of sqrt(D dt)
RS_CONSTANT = 0.4463  # Randles-Sevcik, the peak of the reversible linear sweep


def thomas(lower, diag, upper, rhs):
    """Solves the tridiagonal system for every column of `rhs` at once (rhs is overwritten)."""
    n = len(diag)
    cp = numpy.empty(n)
    cp[0] = upper[0] / diag[0]
    rhs[0] /= diag[0]
    for i in range(1, n):
        den = diag[i] - lower[i - 1] * cp[i - 1]
        if i < n - 1:
            cp[i] = upper[i] / den
        rhs[i] = (rhs[i] - lower[i - 1] * rhs[i - 1]) / den
    for i in range(n - 2, -1, -1):
        rhs[i] -= cp[i] * rhs[i + 1]
    return rhs


class Simulator:
    """The current of A+e=B over the potentials `e` (V), one time step `dt` (s) per point,
    from equilibrium at `start` (V); concentrations in units of the bulk one."""

    def __init__(self, e, start, dt):
        self.e = numpy.asarray(e, dtype=float)
        self.start = start
        h0 = FIRST * numpy.sqrt(D * dt)
        depth = 6 * numpy.sqrt(D * dt * len(self.e))
        n = int(numpy.ceil(numpy.log(1 + depth / h0 * (GROWTH - 1)) / numpy.log(GROWTH)))
        x = h0 * (GROWTH ** numpy.arange(n + 1) - 1) / (GROWTH - 1)
        h = numpy.diff(x)
        self.nodes = n + 1
        share = numpy.empty(n)  # the length each node 0..n-1 owns
        share[0] = h[0] / 2
        share[1:] = (h[:-1] + h[1:]) / 2
        self.mass = share[0] / dt  # the electrode node's
        self.couple = D / h[0]  # electrode node to node 1
        # Interior nodes 1..n-1: step operator P (on the old values), response w to the
        # electrode value and z to the bulk value, for backward Euler (lead 1) and BDF2 (1.5).
        self.ops = {}
        for lead in (1.0, 1.5):
            k = n - 1
            rhs = numpy.zeros((k, k + 2))
            rhs[numpy.arange(k), numpy.arange(k)] = share[1:] / dt
            rhs[0, k] = D / h[0]
            rhs[-1, k + 1] = D / h[-1]
            out = thomas(-D / h[1:-1], lead * share[1:] / dt + D / h[:-1] + D / h[1:], -D / h[1:-1], rhs)
            self.ops[lead] = (numpy.ascontiguousarray(out[:, :k]), out[:, k].copy(), out[:, k + 1].copy())

    def run(self, ks, e0, alpha, scheme="be"):
        """The dimensionless reduction current kf cA - kb cB at the electrode, point by point,
        by backward Euler ("be") or by BDF2 after a first backward-Euler step ("bdf2")."""
        f = F / (R * T)
        eta = f * (self.e - e0)
        kf = (ks * numpy.exp(-alpha * eta)).tolist()
        kb = (ks * numpy.exp((1 - alpha) * eta)).tolist()
        bulk = 1 / (1 + numpy.exp(-f * (self.start - e0)))  # A's share at equilibrium at the start
        m, g = self.mass, self.couple
        out = [0.0] * len(kf)
        c = numpy.full(self.nodes - 2, bulk)
        c0 = bulk
        p, w, z = self.ops[1.0]
        zb, w0 = z * bulk, w[0]
        steps = len(kf) if scheme == "be" else 1
        for j in range(steps):
            u = p @ c
            u += zb
            kfj, kbj = kf[j], kb[j]
            previous, previous0 = c, c0
            c0 = (m * c0 + kbj + g * u[0]) / (m + g + kfj + kbj - g * w0)
            c = u + c0 * w
            out[j] = kfj * c0 - kbj * (1 - c0)
        # BDF2: (3 c' - 4 c + c_prev) / (2 dt).
        p, w, z = self.ops[1.5]
        zb, w0 = z * bulk, w[0]
        for j in range(steps, len(kf)):
            u = p @ (2 * c - 0.5 * previous)
            u += zb
            kfj, kbj = kf[j], kb[j]
            new0 = (m * (2 * c0 - 0.5 * previous0) + kbj + g * u[0]) / (1.5 * m + g + kfj + kbj - g * w0)
            previous, previous0 = c, c0
            c = u + new0 * w
            c0 = new0
            out[j] = kfj * c0 - kbj * (1 - c0)
        return numpy.array(out)


def parabolic_peak(e, i, first, last, sign):
    """The extreme of sign x current over points first..last-1 through the parabola of its
    largest point and the two beside it: (current, potential)."""
    b = first + int(numpy.argmax(sign * i[first:last]))
    y0, y1, y2 = i[b - 1], i[b], i[b + 1]
    d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)
    return y1 - 0.25 * (y0 - y2) * d, e[b] + d * (e[b + 1] - e[b])


def reversible(scheme):
    # 0.5 V to -0.5 V and back at 1 mV, 0.1 V/s, E0 0 V, 1 mM (1e-6 mol/cm3), 1 cm2.
    rate, conc = 0.1, 1e-6
    down = 0.5 - 0.001 * numpy.arange(1, 1001)
    e = numpy.concatenate([down, down[::-1][1:], [0.5]])
    sim = Simulator(e, 0.5, 0.001 / rate)
    result = {}

    def work():
        result["i"] = F * conc * sim.run(1e4, 0.0, 0.5, scheme)

    seconds = median_seconds(work)
    i = result["i"]
    ipc, epc = parabolic_peak(e, i, 1, 999, 1)
    _, epa = parabolic_peak(e, i, 1000, 1998, -1)
    theory = RS_CONSTANT * F * conc * numpy.sqrt(F * rate * D / (R * T))
    report(seconds=seconds, ip_vs_RS_pct=100 * (ipc / theory - 1), dEp_mV=1000 * (epa - epc), nodes=sim.nodes)


def fit(path, target=None):
    with open(path) as f:
        head = json.loads(f.readline())
        data = numpy.loadtxt(f, delimiter=",")
    e, sign, measured = data[:, 0], data[:, 1], data[:, 2]
    rate = head["scanRate"]
    sim = Simulator(e, head["initE"], head["sampleInterval"] / rate)
    window = (e > head["fitLow"]) & (e < head["fitHigh"])
    reach = FirstReach(target)
    state = {}

    def residuals(x):
        state["evaluations"] += 1
        ks, e0, alpha, cdl = 10 ** x[0], x[1], x[2], x[3]
        y = measured - sign * rate * cdl * 1e-6
        y = y / numpy.max(numpy.abs(y))
        s = sim.run(ks, e0, alpha)
        s = s / numpy.max(numpy.abs(s))
        d = (y - s)[window]
        reach.see(numpy.sqrt(numpy.mean(d ** 2)))
        return d

    x0 = [numpy.log10(head["ks"]), head["e0"], head["alpha"], head["cdl"]]
    bounds = ([-10, -10, 0.26, 1e-6], [5, 10, 0.74, 1e6])

    def run():
        state["evaluations"] = 0
        reach.start()
        state["r"] = least_squares(residuals, x0, bounds=bounds, x_scale=[1, 0.01, 0.1, 1])
        reach.end()

    seconds = median_seconds(run, repeats=3)
    r = state["r"]
    values = dict(seconds=seconds, rms=float(numpy.sqrt(numpy.mean(r.fun ** 2))), evaluations=state["evaluations"],
                  ks=float(10 ** r.x[0]), e0=float(r.x[1]), alpha=float(r.x[2]), cdl=float(r.x[3]))
    if target is not None:
        values["seconds_to_target"] = reach.median()
    report(**values)


if __name__ == "__main__":
    if sys.argv[1] == "sim":
        reversible(sys.argv[2] if len(sys.argv) > 2 else "be")
    else:
        fit(sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else None)

#!/usr/bin/python3
# Reference values for approach_theory_test.cpp and approach_fit_test.cpp, evaluated here in
# double precision straight from the approach curve formulas: the insulator formula, and the
# conductor curve with its coefficients interpolated between the five tabulated RG ratios
# (the test's code interpolates across bands with slopes instead). The last block replays
# the distance search in single precision to show that a 0.3-radius offset is found.
# Run: python3 approach_reference.py
import math, struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]

def ins(L, rg):
    if L <= 0: return 0.0
    m = 2.08 / rg ** 0.358
    return (m * (L - 0.145 / rg) + 1.585) / (m * (L + 0.0023 * rg) + 1.57 + math.log(rg) / L
            + (2 / (math.pi * rg)) * math.log(1 + math.pi * rg / (2 * L)))

NODES = [(1.1, 0.5882629, 0.6007009, 0.3872741, -0.869822),
         (1.5, 0.636836, 0.6677381, 0.3581836, -1.496865),
         (2.0, 0.6686604, 0.6973984, 0.3218171, -1.744691),
         (5.1, 0.72035, 0.75128, 0.26651, -1.62091),
         (10.0, 0.7449932, 0.7582943, 0.2353042, -1.683087)]
def coef(rg):
    for a, b in zip(NODES, NODES[1:]):
        if rg <= b[0] or b is NODES[-1]:
            t = (rg - a[0]) / (b[0] - a[0])
            return [a[k] + (b[k] - a[k]) * t for k in range(1, 5)]
def con(L, rg):
    k1, k2, k3, k4 = coef(rg)
    return k1 + k2 / L + k3 * math.exp(k4 / L)

for L in (0.5, 1, 9.99): print('ins rg10', L, '%.6f' % ins(L, 10))
for L in (0.1, 1, 10): print('con rg10', L, '%.6f' % con(L, 10))
for rg in (1.3, 1.75, 3.55, 7.55, 1.0):
    print('con rg', rg, ' '.join('%.7f' % con(L, rg) for L in (0.05, 0.4, 2.5)))
for rg in (1.1, 5.0):
    print('ins rg', rg, ' '.join('%.7f' % ins(L, rg) for L in (0.01, 0.4, 2.5)))
worst = 0
for q in range(50, 1001):
    L = 0.01 * q
    pub = 0.68 + 0.78377 / L + 0.3315 * math.exp(-1.0672 / L)
    worst = max(worst, abs(con(L, 10) / pub - 1))
print('worst rel dev vs published', worst)

def fit(X, Y, n, rg, sub, sim=False):
    # X, Y hold n normalised points (second halves copies)
    I = (lambda L: ins(L, rg)) if sub == 0 else (lambda L: con(L, rg))
    lo = 0.001 if sub == 0 else 0.01
    o = next((i for i in range(n) if X[i] >= 5.0), n - 1)
    Yr = Y[:]
    prev = 1e20; step = 1.0; d = 1; passes = 0
    while True:
        if sub == 1 and X[0] > 10: break
        passes += 1
        q = f32(I(X[o])); r = Yr[o]
        Ys = [f32(Yr[i] / Yr[o] * q) for i in range(n)]
        s = 0.0
        for i in range(o):
            s = f32(s + f32((f32(I(max(X[i], lo))) - Ys[i]) ** 2))
        if prev <= s:
            d = -d; step /= 2
        if step < 0.0001: break
        if not sim:
            X = [f32(x + d * step) for x in X]
            if sub == 1 and X[0] < 0.01:
                sh = 0.01 - X[0]; X = [f32(x + sh) for x in X]
        prev = s
    return X, passes

for sub in (0, 1):
    for rg in (5.0, 10.0, 1.5):
        n = 600
        L = [0.3 + 0.02 * k for k in range(n)]
        I = (lambda x: ins(x, rg)) if sub == 0 else (lambda x: con(x, rg))
        Y = [f32(2e-9 * I(l)) for l in L]
        X = [f32(l - 0.3) for l in L]
        Xf, p = fit(X, Y, n, rg, sub)
        print('sub', sub, 'rg', rg, 'shift', Xf[0], 'passes', p)

#!/usr/bin/python3
# Reference values for reference_values_test.cpp, computed with NumPy from the textbook
# definitions (least-squares polynomials over sliding windows, the trapezoid rule, the
# semi-integral's weight series, the zero-padded DFT, a plain least-squares polynomial under
# a peak). Run: /usr/bin/python3 reference_values.py > values.txt and paste the tables.
import numpy as np

IDX = [0, 1, 2, 3, 10, 31, 44, 45, 46, 47]

def fixture_a():
    i = np.arange(64)
    return 0.01, (np.sin(0.2 * i) + 0.05 * i).astype(np.float32).astype(np.float64)

def fixture_b():
    i = np.arange(48)
    x = (-0.5 + np.float32(0.01) * i.astype(np.float32)).astype(np.float32).astype(np.float64)
    y = (np.exp(-((x + 0.25) / 0.08) ** 2) + 0.3 * x).astype(np.float32).astype(np.float64)
    return x, 0.01 / 0.05, y  # LSV: the interval per second of scan

def sg(y, window, degree, deriv, h):
    # Each point from the least-squares polynomial of its centred window; the first and last
    # half window from the polynomial of the first and last full window.
    n, m = len(y), window // 2
    out = np.zeros(n)
    t = np.arange(-m, m + 1)
    def value(c, at):
        p = np.polynomial.polynomial.Polynomial(c)
        for _ in range(deriv):
            p = p.deriv()
        return p(at) / h ** deriv
    for k in range(n):
        centre = min(max(k, m), n - 1 - m)
        c = np.polynomial.polynomial.polyfit(t, y[centre - m:centre + m + 1], degree)
        out[k] = value(c, k - centre)
    return out

def trapezoid(y, h):
    out = np.zeros(len(y))
    out[1:] = h * np.cumsum(0.5 * (y[1:] + y[:-1]))
    return out

def semi_integral(y, h):
    n = len(y)
    w = np.ones(n)
    for k in range(1, n):
        w[k] = w[k - 1] * (2 * k - 1) / (2 * k)
    return np.array([np.sqrt(h) * sum(w[k - j] * y[j] for j in range(k + 1)) for k in range(n)])

def spectrum(y):
    L = 1
    while L < len(y):
        L *= 2
    return np.abs(np.fft.fft(np.concatenate([y, np.zeros(L - len(y))]))) / L

def baseline(x, y, lo, hi, degree):
    keep = ~((x > lo) & (x < hi))
    c = np.polynomial.polynomial.polyfit(x[keep], y[keep], degree)
    return np.polynomial.polynomial.polyval(x, c)

def row(name, values, idx):
    print('    {"%s", {%s}},' % (name, ", ".join("%.9g" % values[k] for k in idx)))

h, a = fixture_a()
x, hb, b = fixture_b()
print("// fixture A at", IDX)
row("A smooth 7", sg(a, 7, 2, 0, 1.0), IDX)
row("A derivative 1st 7", sg(a, 7, 2, 1, h), IDX)
row("A derivative 2nd 9", sg(a, 9, 2, 2, h), IDX)
row("A integration", trapezoid(a, h), IDX)
row("A semi-integral", semi_integral(a, h), IDX)
row("A spectrum", spectrum(a), IDX)
print("// fixture B at", IDX)
row("B derivative 1st 7", sg(b, 7, 2, 1, hb), IDX)
row("B integration", trapezoid(b, hb), IDX)
row("B semi-integral", semi_integral(b, hb), IDX)
row("B baseline degree 3", baseline(x, b, -0.4, -0.1, 3), IDX)

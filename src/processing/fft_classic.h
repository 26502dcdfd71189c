// The in-place radix-2 transform of the acquisition loops: bit reversal, then Danielson-Lanczos
// butterflies with the twiddle factors advanced by the double-precision recurrence, on two
// arrays (real and imaginary parts). The measured impedance of every AC point passes through
// it, so its rounding is part of the stored results: with `roundProducts` each butterfly's
// twiddle product is rounded to single precision before it is added, otherwise kept in double
// precision until the sum is stored.
#pragma once

namespace qrx::fft {

// Forward transform X[k] = sum x[j] e^(-2 pi i jk/n), unscaled, of re/im[0..n) in place. False
// (the arrays untouched) unless n is a power of two from 2 to 2^30.
bool DanielsonLanczosForward(float* re, float* im, int n, bool roundProducts);

} // namespace qrx::fft

// The in-place radix-2 transform of both engines: bit reversal, then Danielson-Lanczos
// butterflies with the twiddle factors advanced by the double-precision recurrence, on two
// arrays (real and imaginary parts). The acquisition loops (`CRunEngine::Fft`) round each
// butterfly's twiddle product to single precision before it is added: the measured impedance of
// every AC point passes through it, so that rounding is part of the stored results. The
// processing engine (`CProcEngine::Fft`) keeps the product in double precision until the sum is
// stored.
#pragma once

namespace qrx::fft {

// Forward transform X[k] = sum x[j] e^(-2 pi i jk/n), unscaled, of re/im[0..n) in place. False
// (the arrays untouched) unless n is a power of two from 2 to 2^30. `scratch` (n floats apart
// from re and im, or nullptr) speeds up the reordering of long transforms; the result is the
// same with or without it.
bool DanielsonLanczosForward(float* re, float* im, int n, bool roundProducts, float* scratch = nullptr);

} // namespace qrx::fft

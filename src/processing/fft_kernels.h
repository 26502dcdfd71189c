// Radix-2 transforms on split arrays (real parts in one array, imaginary parts in another),
// single precision with twiddle factors computed in double precision once per process.
// Forward transforms use the negative exponent: X[k] = sum x[j] e^(-2 pi i jk/n), unscaled.
#pragma once

namespace qrx::fft {

// Largest length the kernels transform: 2^30.
constexpr int kMaxLength = 1 << 30;

// Complex forward transform of re/im[0..n) in place, natural order in and out. n must be a
// power of two of at least 2. `scratch` (n floats, or nullptr) speeds up the reordering of
// long transforms. Returns false (data unchanged) when the twiddle table for n cannot be
// allocated.
bool ComplexForward(float* re, float* im, int n, float* scratch);

// Forward transform of the real values x[0..n) (n a power of two of at least 2): the full
// spectrum (bins 0..n-1, the upper half the mirror of the lower) into re/im[0..n). Runs a
// complex transform of half the length in `scratch` (n floats, not x, re or im). x may be re.
// Returns false (nothing written) without scratch or when the twiddle table cannot be
// allocated.
bool RealForward(const float* x, float* re, float* im, int n, float* scratch);

// Puts re/im[0..n) (n a power of two of at least 2) into bit-reversed order: element k goes to
// the position whose index has the bits of k reversed. With `scratch` (n floats, neither re nor
// im) long arrays go through it tile by tile; without it the pairs are swapped in place.
void BitReverse(float* re, float* im, int n, float* scratch);

} // namespace qrx::fft

#include "processing/fft_classic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "processing/fft_kernels.h"

namespace qrx::fft {

namespace {

// Blocks of this many points (16 KB of each array) run through every stage whose butterflies
// stay inside them before the next block is touched; longer stages then sweep the whole array.
constexpr int kBlock = 2048;
// Twiddle factors of a long stage are produced this many at a time.
constexpr int kChunk = 256;

// `count` butterflies between the elements of (ar, ai) and those of (br, bi) `count` apart, with
// the factors (wr, wi): the product t = b w in double precision, then rounded to single
// precision or not by `Round`; b = a - t, a = a + t. The four runs never overlap: said so, the
// loop vectorises.
template <bool Round>
inline void Stage(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const double* __restrict wr, const double* __restrict wi, int count)
{
    for (int q = 0; q < count; ++q) {
        const double tr = static_cast<double>(br[q]) * wr[q] - static_cast<double>(bi[q]) * wi[q];
        const double ti = static_cast<double>(bi[q]) * wr[q] + static_cast<double>(br[q]) * wi[q];
        if constexpr (Round) {
            const float trf = static_cast<float>(tr), tif = static_cast<float>(ti);
            br[q] = ar[q] - trf;
            bi[q] = ai[q] - tif;
            ar[q] += trf;
            ai[q] += tif;
        } else {
            br[q] = static_cast<float>(ar[q] - tr);
            bi[q] = static_cast<float>(ai[q] - ti);
            ar[q] = static_cast<float>(ar[q] + tr);
            ai[q] = static_cast<float>(ai[q] + ti);
        }
    }
}

// The factors of the stage with half-length h (butterflies h elements apart) as the recurrence
// gives them: w_0 = 1, w_{q+1} = w_q + w_q (cos(pi/h) - 1) + i w_q sin(pi/h), all in double
// precision, the angle's constants from its half-angle sine.
struct Recurrence {
    double wr = 1.0, wi = 0.0, wpr = 0.0, wpi = 0.0;
    explicit Recurrence(long long h)
    {
        const double theta = 6.28318530717959 / static_cast<double>(2 * h);
        const double half = std::sin(0.5 * theta);
        wpr = -2.0 * half * half;
        wpi = std::sin(theta);
    }
    void Next()
    {
        const double w = wr;
        wr = w * wpr - wi * wpi + wr;
        wi = wi * wpr + w * wpi + wi;
    }
};

// The factors of the stages h = from, 2 from, ... below `to`, stage h at [h, 2h) of wr/wi.
void FillFactors(double* wr, double* wi, int from, int to)
{
    for (int h = from; h < to; h *= 2) {
        Recurrence w(h);
        for (int q = 0; q < h; ++q) {
            wr[h + q] = w.wr;
            wi[h + q] = w.wi;
            w.Next();
        }
    }
}

// The stages h = from .. block / 2 of re/im[0..n), one block of `block` elements after another.
template <bool Round>
void StagesInBlocks(float* re, float* im, int n, int block, int from, const double* wr, const double* wi)
{
    for (int base = 0; base < n; base += block)
        for (int h = from; h < block; h *= 2)
            for (int b = base; b < base + block; b += 2 * h)
                Stage<Round>(re + b, im + b, re + b + h, im + b + h, &wr[h], &wi[h], h);
}

template <bool Round>
void Butterflies(float* re, float* im, int n)
{
    // Short stages, block by block, with the factors of every stage below half-length kBlock.
    const int block = std::min(n, kBlock);
    double tr[kBlock], ti[kBlock];
    FillFactors(tr, ti, 1, block);
    StagesInBlocks<Round>(re, im, n, block, 1, tr, ti);
    // Long stages over the whole array, their factors a chunk at a time.
    for (long long h = block; h < n; h *= 2) {
        Recurrence w(h);
        for (long long q0 = 0; q0 < h; q0 += kChunk) {
            const int count = static_cast<int>(std::min<long long>(kChunk, h - q0));
            for (int q = 0; q < count; ++q) {
                tr[q] = w.wr;
                ti[q] = w.wi;
                w.Next();
            }
            for (long long b = 0; b < n; b += 2 * h) {
                const auto a = static_cast<size_t>(b + q0);
                const auto c = a + static_cast<size_t>(h);
                Stage<Round>(re + a, im + a, re + c, im + c, tr, ti, count);
            }
        }
    }
}

} // namespace

bool DanielsonLanczosForward(float* re, float* im, int n, bool roundProducts, float* scratch)
{
    if (n < 2 || n > kMaxLength || (n & (n - 1)) != 0) return false;

    // The bit-reversed order (a permutation: how it is reached does not change a value).
    BitReverse(re, im, n, scratch);

    // The butterflies of each stage are independent of one another, so they may run in any
    // order: each one still meets the values and the factor it would meet stage by stage.
    if (roundProducts) Butterflies<true>(re, im, n);
    else Butterflies<false>(re, im, n);

    // The butterflies gave the transform with the positive exponent: mirror it.
    for (int k = 1; k < n / 2; ++k) {
        std::swap(re[k], re[n - k]);
        std::swap(im[k], im[n - k]);
    }
    return true;
}

} // namespace qrx::fft

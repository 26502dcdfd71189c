#include "processing/fft_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace qrx::fft {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Blocks of up to this many points (32 KB of floats) are finished stage by stage while they
// sit in the cache; larger blocks take one stage and split.
constexpr int kLeaf = 2048;

// Twiddle factors w = e^(-i pi m / h), m < h, of every stage half-length h (a power of two)
// up to `top`, stored stage by stage: the cosines of stage h at cos[h .. 2h), the imaginary
// parts (-sin) at sin[h .. 2h). A stage's factors lie side by side, so its butterflies read
// them in order.
struct Twiddles {
    int top = 0;
    std::vector<float> cos, sin;
};

std::mutex g_twiddleMutex;
std::shared_ptr<const Twiddles> g_twiddles;
// Tables are kept for later transforms up to this top stage (16 bytes per factor: 8 MB, a
// real transform of 1 Mi points); longer transforms build theirs and drop them afterwards.
constexpr int kKeptTop = 1 << 19;

std::shared_ptr<const Twiddles> BuildTwiddles(int half);

// The kept tables grow to the longest transform asked for and serve every shorter one.
std::shared_ptr<const Twiddles> TwiddlesFor(int half)
{
    std::lock_guard<std::mutex> lock(g_twiddleMutex);
    if (g_twiddles && g_twiddles->top >= half) return g_twiddles;
    auto t = BuildTwiddles(half);
    if (t && half <= kKeptTop) g_twiddles = t;
    return t;
}

std::shared_ptr<const Twiddles> BuildTwiddles(int half)
{
    std::shared_ptr<Twiddles> t;
    try {
        t = std::make_shared<Twiddles>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    try {
        t->cos.resize(2 * static_cast<size_t>(half));
        t->sin.resize(2 * static_cast<size_t>(half));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    t->top = half;
    // The top stage in double precision: exact sines and cosines every 64 factors, rotated
    // in between by exactly computed small angles (a few units in the last place of a double).
    constexpr int kCoarse = 64;
    double fineC[kCoarse], fineS[kCoarse];
    for (int r = 0; r < kCoarse; ++r) {
        fineC[r] = std::cos(kPi * r / half);
        fineS[r] = std::sin(kPi * r / half);
    }
    for (int base = 0; base < half; base += kCoarse) {
        const double bc = std::cos(kPi * base / half), bs = std::sin(kPi * base / half);
        for (int r = 0; r < kCoarse && base + r < half; ++r) {
            const double c = bc * fineC[r] - bs * fineS[r];
            const double s = bs * fineC[r] + bc * fineS[r];
            t->cos[half + base + r] = static_cast<float>(c);
            t->sin[half + base + r] = static_cast<float>(-s);
        }
    }
    for (int h = half / 2; h >= 1; h /= 2) {
        const int stride = half / h;
        for (int m = 0; m < h; ++m) {
            t->cos[h + m] = t->cos[half + m * stride];
            t->sin[h + m] = t->sin[half + m * stride];
        }
    }
    return t;
}

// One decimation-in-frequency stage over a block of 2h points.
inline void Stage(float* re_, float* im_, int h, const float* __restrict wr, const float* __restrict wi)
{
    // The four quarter-blocks and the factors never overlap: said so, the loop vectorises.
    float* __restrict re = re_;
    float* __restrict im = im_;
    float* __restrict re2 = re_ + h;
    float* __restrict im2 = im_ + h;
    for (int m = 0; m < h; ++m) {
        const float ar = re[m], ai = im[m], br = re2[m], bi = im2[m];
        re[m] = ar + br;
        im[m] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        re2[m] = dr * wr[m] - di * wi[m];
        im2[m] = dr * wi[m] + di * wr[m];
    }
}

// All stages of a block of n points (a power of two), output in bit-reversed order.
void Dif(float* re, float* im, int n, const Twiddles& t)
{
    if (n <= 1) return;
    if (n > kLeaf) {
        const int h = n / 2;
        Stage(re, im, h, &t.cos[h], &t.sin[h]);
        Dif(re, im, h, t);
        Dif(re + h, im + h, h, t);
        return;
    }
    for (int h = n / 2; h >= 4; h /= 2)
        for (int b = 0; b < n; b += 2 * h) Stage(re + b, im + b, h, &t.cos[h], &t.sin[h]);
    if (n >= 4) {
        // Half-length 2: factors 1 and -i.
        for (int b = 0; b < n; b += 4) {
            const float a0r = re[b], a0i = im[b], a1r = re[b + 1], a1i = im[b + 1];
            const float b0r = re[b + 2], b0i = im[b + 2], b1r = re[b + 3], b1i = im[b + 3];
            re[b] = a0r + b0r;
            im[b] = a0i + b0i;
            re[b + 1] = a1r + b1r;
            im[b + 1] = a1i + b1i;
            re[b + 2] = a0r - b0r;
            im[b + 2] = a0i - b0i;
            re[b + 3] = a1i - b1i; // (a1 - b1) times -i
            im[b + 3] = b1r - a1r;
        }
    }
    for (int b = 0; b < n; b += 2) {
        const float ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
        re[b] = ar + br;
        im[b] = ai + bi;
        re[b + 1] = ar - br;
        im[b + 1] = ai - bi;
    }
}

int Log2(int n)
{
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    return bits;
}

struct BitReverser {
    uint8_t table[256];
    BitReverser()
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r |= 1 << (7 - b);
            table[i] = static_cast<uint8_t>(r);
        }
    }
    // The lowest `bits` bits of k reversed.
    uint32_t operator()(uint32_t k, int bits) const
    {
        const uint32_t r = (uint32_t(table[k & 0xff]) << 24) | (uint32_t(table[(k >> 8) & 0xff]) << 16) |
                           (uint32_t(table[(k >> 16) & 0xff]) << 8) | uint32_t(table[k >> 24]);
        return bits == 0 ? 0 : r >> (32 - bits);
    }
};

const BitReverser& Reverser()
{
    static const BitReverser r;
    return r;
}

// dst[rev(i)] = src[i] for i < 2^bits. Long arrays go tile by tile (32 rows of 32 values on
// either side), so that every cache line read or written is used whole.
void BitReverseCopy(const float* __restrict src, float* __restrict dst, int bits)
{
    const BitReverser& rev = Reverser();
    constexpr int q = 5;
    constexpr int side = 1 << q;
    const int n = 1 << bits;
    if (bits < 2 * q + 2) {
        for (int i = 0; i < n; ++i) dst[rev(static_cast<uint32_t>(i), bits)] = src[i];
        return;
    }
    const int midBits = bits - 2 * q;
    const int shift = bits - q;
    int rq[side];
    for (int a = 0; a < side; ++a) rq[a] = static_cast<int>(rev(static_cast<uint32_t>(a), q));
    // The rows of a tile lie 2^shift apart, which maps them onto the same cache sets: the
    // tile goes through a local buffer, read row by row and written row by row.
    float tile[side][side];
    for (int m = 0; m < (1 << midBits); ++m) {
        const int rm = static_cast<int>(rev(static_cast<uint32_t>(m), midBits));
        for (int a = 0; a < side; ++a) {
            const float* row = src + ((a << shift) | (m << q));
            const int ra = rq[a];
            for (int c = 0; c < side; ++c) tile[c][ra] = row[c];
        }
        for (int c = 0; c < side; ++c) {
            float* out = dst + ((rq[c] << shift) | (rm << q));
            std::memcpy(out, tile[c], sizeof tile[c]);
        }
    }
}

void BitReverseInPlace(float* re, float* im, int n)
{
    const int bits = Log2(n);
    const BitReverser& rev = Reverser();
    for (int k = 1; k < n - 1; ++k) {
        const int r = static_cast<int>(rev(static_cast<uint32_t>(k), bits));
        if (k < r) {
            std::swap(re[k], re[r]);
            std::swap(im[k], im[r]);
        }
    }
}

} // namespace

void BitReverse(float* re, float* im, int n, float* scratch)
{
    if (!scratch) {
        BitReverseInPlace(re, im, n);
        return;
    }
    const int bits = Log2(n);
    BitReverseCopy(re, scratch, bits);
    std::memcpy(re, scratch, sizeof(float) * static_cast<size_t>(n));
    BitReverseCopy(im, scratch, bits);
    std::memcpy(im, scratch, sizeof(float) * static_cast<size_t>(n));
}

bool ComplexForward(float* re, float* im, int n, float* scratch)
{
    if (n < 2 || n > kMaxLength || (n & (n - 1)) != 0) return false;
    const auto t = TwiddlesFor(n / 2);
    if (!t) return false;
    Dif(re, im, n, *t);
    BitReverse(re, im, n, scratch);
    return true;
}

bool RealForward(const float* x, float* re, float* im, int n, float* scratch)
{
    if (n < 2 || n > kMaxLength || (n & (n - 1)) != 0 || !scratch) return false;
    const int M = n / 2;
    const auto t = TwiddlesFor(M);
    if (!t) return false;
    // z[m] = x[2m] + i x[2m+1], transformed at half the length in the scratch array, then
    // put in natural order into the lower halves of re and im.
    float* zr = scratch;
    float* zi = scratch + M;
    for (int m = 0; m < M; ++m) {
        zr[m] = x[2 * m];
        zi[m] = x[2 * m + 1];
    }
    Dif(zr, zi, M, *t);
    const int halfBits = Log2(M);
    BitReverseCopy(zr, re, halfBits);
    BitReverseCopy(zi, im, halfBits);
    zr = re;
    zi = im;

    // Split the half-length spectrum Z into the even and odd parts
    // E = (Z[k] + conj Z[M-k]) / 2 and O = -i (Z[k] - conj Z[M-k]) / 2; then
    // X[k] = E + w^k O and X[M-k] = conj(E - w^k O), w = e^(-2 pi i / n), and the upper half
    // mirrors the lower: X[n-k] = conj X[k].
    const double z0r = zr[0], z0i = zi[0];
    re[0] = static_cast<float>(z0r + z0i);
    im[0] = 0.0f;
    re[M] = static_cast<float>(z0r - z0i);
    im[M] = 0.0f;
    const float* wr = &t->cos[M];
    const float* wi = &t->sin[M];
    for (int k = 1; k <= M / 2; ++k) {
        const int a = k, b = M - k;
        const double ar = zr[a], ai = zi[a], br = zr[b], bi = -static_cast<double>(zi[b]);
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double dr = 0.5 * (ar - br), di = 0.5 * (ai - bi);
        const double orr = di, oi = -dr; // O = -i D
        const double c = wr[k], s = wi[k];
        const double tr = c * orr - s * oi, ti = c * oi + s * orr;
        const float xr = static_cast<float>(er + tr), xi = static_cast<float>(ei + ti);
        re[k] = xr;
        im[k] = xi;
        re[n - k] = xr;
        im[n - k] = -xi;
        if (k != M - k) {
            const float yr = static_cast<float>(er - tr), yi = static_cast<float>(-(ei - ti));
            re[M - k] = yr;
            im[M - k] = yi;
            re[n - (M - k)] = yr;
            im[n - (M - k)] = -yi;
        }
    }
    return true;
}

} // namespace qrx::fft

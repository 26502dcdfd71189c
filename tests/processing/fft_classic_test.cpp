// The shared transform of both engines against a plain, stage-by-stage transcription of its
// algorithm (bit reversal on 1-based interleaved positions, butterflies span by span with the
// twiddle recurrence, the mirror at the end): the blocked loop must give the same bits, with
// the products rounded to single precision and with them kept in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "processing/fft_classic.h"

namespace qrx {
namespace {

// The algorithm as written down: positions p = 1, 3, ... 2N - 1 address element (p - 1) / 2.
void PlainTransform(std::vector<float>& re, std::vector<float>& im, bool roundProducts)
{
    const long long n = static_cast<long long>(re.size());
    const long long nn = 2 * n;
    auto R = [&](long long p) -> float& { return re[static_cast<size_t>((p - 1) / 2)]; };
    auto I = [&](long long p) -> float& { return im[static_cast<size_t>((p - 1) / 2)]; };
    long long j = 1;
    for (long long i = 1; i < nn; i += 2) {
        if (j > i) {
            std::swap(R(j), R(i));
            std::swap(I(j), I(i));
        }
        long long m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    long long mmax = 2;
    while (nn > mmax) {
        const long long istep = 2 * mmax;
        const double theta = 6.28318530717959 / static_cast<double>(mmax);
        const double wtemp = std::sin(0.5 * theta);
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (long long m = 1; m < mmax; m += 2) {
            for (long long i = m; i <= nn; i += istep) {
                const long long k = i + mmax;
                const double tr = static_cast<double>(R(k)) * wr - static_cast<double>(I(k)) * wi;
                const double ti = static_cast<double>(I(k)) * wr + static_cast<double>(R(k)) * wi;
                if (roundProducts) {
                    const float a = static_cast<float>(tr), b = static_cast<float>(ti);
                    R(k) = R(i) - a;
                    I(k) = I(i) - b;
                    R(i) += a;
                    I(i) += b;
                } else {
                    R(k) = static_cast<float>(R(i) - tr);
                    I(k) = static_cast<float>(I(i) - ti);
                    R(i) = static_cast<float>(R(i) + tr);
                    I(i) = static_cast<float>(I(i) + ti);
                }
            }
            const double w = wr;
            wr = w * wpr - wi * wpi + wr;
            wi = wi * wpr + w * wpi + wi;
        }
        mmax = istep;
    }
    for (long long k = 1; k < n / 2; ++k) {
        std::swap(re[static_cast<size_t>(k)], re[static_cast<size_t>(n - k)]);
        std::swap(im[static_cast<size_t>(k)], im[static_cast<size_t>(n - k)]);
    }
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SharedFft, GivesTheBitsOfThePlainLoop)
{
    // Lengths below, at and above the block that runs its short stages together.
    for (int n : {2, 4, 8, 64, 2048, 4096, 65536}) {
        for (bool round : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << (round ? " rounded" : " double"));
            std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
            uint32_t seed = 77u + static_cast<uint32_t>(n);
            for (int j = 0; j < n; ++j) {
                seed = seed * 1664525u + 1013904223u;
                re[static_cast<size_t>(j)] = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
                seed = seed * 1664525u + 1013904223u;
                im[static_cast<size_t>(j)] = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0 * 3.0);
            }
            std::vector<float> pr = re, pi = im;
            PlainTransform(pr, pi, round);
            std::vector<float> scratch(static_cast<size_t>(n));
            for (float* s : {static_cast<float*>(nullptr), scratch.data()}) {
                std::vector<float> r = re, i = im;
                ASSERT_TRUE(fft::DanielsonLanczosForward(r.data(), i.data(), n, round, s));
                EXPECT_TRUE(SameBits(r, pr)) << (s ? "through scratch" : "in place");
                EXPECT_TRUE(SameBits(i, pi)) << (s ? "through scratch" : "in place");
            }
        }
    }
}

TEST(SharedFft, RoundingTheProductsChangesLowBitsOnly)
{
    // The two forms differ (the rounded products are part of the acquisition's results) but
    // only at single-precision level.
    const int n = 4096;
    std::vector<float> re(n), im(n, 0.0f);
    for (int j = 0; j < n; ++j) re[static_cast<size_t>(j)] = static_cast<float>(std::sin(0.37 * j) + 0.1 * j / n);
    std::vector<float> r1 = re, i1 = im, r2 = re, i2 = im;
    ASSERT_TRUE(fft::DanielsonLanczosForward(r1.data(), i1.data(), n, true));
    ASSERT_TRUE(fft::DanielsonLanczosForward(r2.data(), i2.data(), n, false));
    EXPECT_FALSE(SameBits(r1, r2));
    double worst = 0;
    for (int k = 0; k < n; ++k)
        worst =
            std::max(worst, std::hypot(static_cast<double>(r1[static_cast<size_t>(k)] - r2[static_cast<size_t>(k)]),
                                       static_cast<double>(i1[static_cast<size_t>(k)] - i2[static_cast<size_t>(k)])));
    EXPECT_LT(worst, 1e-3);
}

TEST(SharedFft, RefusesLengthsThatAreNotPowersOfTwo)
{
    std::vector<float> re{1, 2, 3, 4, 5, 6}, im(6, 0.0f);
    for (int n : {0, 1, 3, 6, -2}) {
        EXPECT_FALSE(fft::DanielsonLanczosForward(re.data(), im.data(), n, true)) << n;
        EXPECT_EQ(re, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    }
}

} // namespace
} // namespace qrx

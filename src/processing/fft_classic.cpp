#include "processing/fft_classic.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "processing/fft_kernels.h"

namespace qrx::fft {

bool DanielsonLanczosForward(float* re, float* im, int n, bool roundProducts)
{
    if (n < 2 || n > kMaxLength || (n & (n - 1)) != 0) return false;
    // Positions p = 1, 3, ... 2n - 1 of the interleaved form address element (p - 1) / 2.
    const auto at = [](long long p) { return static_cast<size_t>((p - 1) / 2); };
    const long long nn = 2LL * n;

    long long j = 1;
    for (long long i = 1; i < nn; i += 2) {
        if (j > i) {
            std::swap(re[at(j)], re[at(i)]);
            std::swap(im[at(j)], im[at(i)]);
        }
        long long m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }

    for (long long s = 2; nn > s;) {
        const long long step = 2 * s;
        const double theta = 6.28318530717959 / static_cast<double>(s);
        const double half = std::sin(0.5 * theta);
        const double wpr = -2.0 * half * half, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (long long m = 1; m < s; m += 2) {
            for (long long i = m; i <= nn; i += step) {
                const size_t a = at(i), b = at(i + s);
                const double tr = static_cast<double>(re[b]) * wr - static_cast<double>(im[b]) * wi;
                const double ti = static_cast<double>(im[b]) * wr + static_cast<double>(re[b]) * wi;
                if (roundProducts) {
                    const float trf = static_cast<float>(tr), tif = static_cast<float>(ti);
                    re[b] = re[a] - trf;
                    im[b] = im[a] - tif;
                    re[a] += trf;
                    im[a] += tif;
                } else {
                    re[b] = static_cast<float>(re[a] - tr);
                    im[b] = static_cast<float>(im[a] - ti);
                    re[a] = static_cast<float>(re[a] + tr);
                    im[a] = static_cast<float>(im[a] + ti);
                }
            }
            const double w = wr;
            wr = w * wpr - wi * wpi + wr;
            wi = wi * wpr + w * wpi + wi;
        }
        s = step;
    }

    // The butterflies gave the transform with the positive exponent: mirror it.
    for (int k = 1; k < n / 2; ++k) {
        std::swap(re[k], re[n - k]);
        std::swap(im[k], im[n - k]);
    }
    return true;
}

} // namespace qrx::fft

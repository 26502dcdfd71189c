#include "sim/impedance/element_impedance.h"

#include <cmath>

namespace qrx {

namespace {

constexpr double kHalfPi = 1.5707963268;
constexpr double kSqrt2 = 1.41421356;
constexpr float kHuge = 1e20f;

float Floor20(float v) { return v < 1e-20f ? 1e-20f : v; }

// Shared by the open and closed finite-length diffusion elements.
void Diffusion(CImpElement& e, float sqrtW, bool closed)
{
    const double x = double(sqrtW) * e.m_fValue[1] / std::sqrt(2.0);
    double u = 0, v = 0;
    ComplexTanhCoth(x, x, closed, u, v);
    double p = std::sqrt(2.0) * e.m_fValue[0] * double(sqrtW);
    if (p < 1e-20) p = 1e-20;
    e.m_fZRe = static_cast<float>((u + v) / p);
    e.m_fZIm = static_cast<float>((v - u) / p);
}

} // namespace

void ComplexTanhCoth(double x, double y, bool coth, double& re, double& im)
{
    double e;
    if (x > 154) e = std::exp(154.0);
    else if (x < -154) e = std::exp(-154.0);
    else e = std::exp(2 * x);
    if (e < 1e-20) e = 1e-20;
    const double c = 2 * std::cos(2 * y);
    double m = coth ? e + 1 / e - c : e + 1 / e + c;
    if (m >= 0 && m < 1e-20) m = 1e-20;
    if (m < 0 && m > -1e-20) m = -1e-20;
    re = (e - 1 / e) / m;
    const double s = 2 * std::sin(2 * y) / m;
    im = coth ? -s : s;
}

void ComputeElementImpedance(CImpElement& e, float w, float s)
{
    const float p0 = e.m_fValue[0];
    const float p1 = e.m_fValue[1];
    const float p2 = e.m_fValue[2];
    switch (e.m_nType) {
    case IMP_R:
        e.m_fZRe = p0;
        e.m_fZIm = 0;
        break;
    case IMP_C:
        e.m_fZRe = 0;
        e.m_fZIm = (w <= 1e-20f || p0 <= 1e-20f) ? -kHuge : -1.0f / (w * p0);
        break;
    case IMP_L:
        e.m_fZRe = 0;
        e.m_fZIm = w * p0;
        break;
    case IMP_W:
        if (s == 0 || p0 == 0) {
            e.m_fZRe = kHuge;
            e.m_fZIm = -kHuge;
        } else {
            e.m_fZRe = static_cast<float>(1.0 / (p0 * kSqrt2 * s));
            e.m_fZIm = -e.m_fZRe;
        }
        break;
    case IMP_Q: {
        const float wn = std::pow(w, p1);
        if (wn == 0 || p0 == 0) {
            e.m_fZRe = kHuge;
            e.m_fZIm = -kHuge;
        } else {
            const double d = double(p0) * wn;
            e.m_fZRe = static_cast<float>(std::cos(-p1 * kHalfPi) / d);
            e.m_fZIm = static_cast<float>(std::sin(-p1 * kHalfPi) / d);
        }
        break;
    }
    case IMP_CC: {
        const float wt = w * p2;
        const float x = wt <= 0 ? 0.0f : std::exp(p1 * std::log(wt));
        const double a = 1 + x * std::cos(p1 * kHalfPi);
        const double b = x * std::sin(p1 * kHalfPi);
        double d = a * a + b * b;
        if (d < 1e-20) d = 1e-20;
        e.m_fZRe = static_cast<float>(p0 * a / d);
        e.m_fZIm = static_cast<float>(-p0 * b / d);
        break;
    }
    case IMP_CD: {
        const float wt = w * p2;
        const float phi = std::atan(wt);
        const float m = Floor20(std::pow(1.0f + wt * wt, p1 / 2));
        e.m_fZRe = static_cast<float>(p0 * std::cos(double(p1) * phi) / m);
        e.m_fZIm = static_cast<float>(-p0 * std::sin(double(p1) * phi) / m);
        break;
    }
    case IMP_OFD: Diffusion(e, s, false); break;
    case IMP_FD: Diffusion(e, s, true); break;
    case IMP_GI: {
        // A rate constant of 0 would divide by zero: the angle is then that of jw alone.
        const float phi = p1 != 0 ? std::atan(w / p1) : (w > 0 ? float(kHalfPi) : 0.0f);
        const float m = Floor20(p0 * std::sqrt(std::sqrt(p1 * p1 + w * w)));
        e.m_fZRe = static_cast<float>(std::cos(phi / 2.0) / m);
        e.m_fZIm = static_cast<float>(-std::sin(phi / 2.0) / m);
        break;
    }
    default: break;
    }
}

} // namespace qrx

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "sim/impedance/element_impedance.h"

namespace qrx {
namespace {

using Cx = std::complex<double>;
const Cx j(0, 1);

CImpElement Make(int type, float p0, float p1 = 0, float p2 = 0)
{
    CImpElement e;
    ClearElement(e);
    PlaceElement(e, type);
    e.m_fValue[0] = p0;
    e.m_fValue[1] = p1;
    e.m_fValue[2] = p2;
    return e;
}

Cx Eval(CImpElement e, double w)
{
    const float wf = static_cast<float>(w);
    ComputeElementImpedance(e, wf, std::sqrt(wf));
    return {e.m_fZRe, e.m_fZIm};
}

void ExpectNear(Cx got, Cx want, double rel, const std::string& what)
{
    EXPECT_LE(std::abs(got - want), rel * std::abs(want) + 1e-12) << what << ": got " << got << " want " << want;
}

struct ClosedForm {
    const char* name;
    int type;
    float p0, p1, p2;
    Cx (*z)(double w, double p0, double p1, double p2);
};

const ClosedForm kForms[] = {
    {"R", IMP_R, 47.0f, 0, 0, [](double, double r, double, double) { return Cx(r); }},
    {"C", IMP_C, 2.2e-6f, 0, 0, [](double w, double c, double, double) { return 1.0 / (j * w * c); }},
    {"L", IMP_L, 0.01f, 0, 0, [](double w, double l, double, double) { return j * w * l; }},
    {"W", IMP_W, 3e-4f, 0, 0, [](double w, double y0, double, double) { return 1.0 / (y0 * std::sqrt(j * w)); }},
    {"Q", IMP_Q, 2e-5f, 0.8f, 0, [](double w, double y0, double n, double) { return 1.0 / (y0 * std::pow(j * w, n)); }},
    {"CC", IMP_CC, 500.0f, 0.7f, 0.02f,
     [](double w, double r, double a, double t) { return r / (1.0 + std::pow(j * w * t, a)); }},
    {"CD", IMP_CD, 500.0f, 0.7f, 0.02f,
     [](double w, double r, double a, double t) { return r / std::pow(1.0 + j * w * t, a); }},
    {"OFD", IMP_OFD, 1e-3f, 0.3f, 0,
     [](double w, double y0, double b, double) { return std::tanh(b * std::sqrt(j * w)) / (y0 * std::sqrt(j * w)); }},
    {"FD", IMP_FD, 1e-3f, 0.3f, 0,
     [](double w, double y0, double b, double) {
         return 1.0 / std::tanh(b * std::sqrt(j * w)) / (y0 * std::sqrt(j * w));
     }},
    {"GI", IMP_GI, 1e-3f, 20.0f, 0,
     [](double w, double y0, double k, double) { return 1.0 / (y0 * std::sqrt(k + j * w)); }},
};

TEST(ElementImpedance, EveryTypeMatchesItsClosedForm)
{
    for (const ClosedForm& f : kForms) {
        const CImpElement e = Make(f.type, f.p0, f.p1, f.p2);
        for (double w : {0.05, 3.7, 100.0, 6283.0, 2e5}) {
            ExpectNear(Eval(e, w), f.z(w, f.p0, f.p1, f.p2), 2e-5, std::string(f.name) + " at w=" + std::to_string(w));
        }
    }
}

TEST(ElementImpedance, GuardsAndLimits)
{
    // Capacitor at w = 0 or with C = 0; inductor at w = 0.
    EXPECT_EQ(Eval(Make(IMP_C, 1e-6f), 0), Cx(0, -1e20f));
    EXPECT_EQ(Eval(Make(IMP_C, 0), 10), Cx(0, -1e20f));
    EXPECT_EQ(Eval(Make(IMP_L, 1e-3f), 0), Cx(0, 0));
    // Warburg: Z' = -Z'' everywhere; Y0 = 0 is the guard value.
    for (double w : {0.01, 1.0, 1e4}) {
        const Cx z = Eval(Make(IMP_W, 1e-4f), w);
        EXPECT_FLOAT_EQ(z.real(), -z.imag());
    }
    EXPECT_EQ(Eval(Make(IMP_W, 0), 5), Cx(1e20f, -1e20f));
    // Q with n = 1 is a capacitor of C = Y0, with n = 0 a resistor of 1/Y0.
    ExpectNear(Eval(Make(IMP_Q, 1e-5f, 1.0f), 50), Eval(Make(IMP_C, 1e-5f), 50), 1e-6, "Q n=1");
    ExpectNear(Eval(Make(IMP_Q, 1e-2f, 0.0f), 50), Cx(100, 0), 1e-6, "Q n=0");
    // Cole-Cole with w tau <= 0 is R.
    EXPECT_EQ(Eval(Make(IMP_CC, 300, 0.5f, 0), 10), Cx(300, 0));
    // alpha = 1: both Cole forms are R in parallel with tau / R.
    for (int type : {IMP_CC, IMP_CD}) {
        const Cx want = 300.0 / (1.0 + j * 40.0 * 0.01);
        ExpectNear(Eval(Make(type, 300, 1.0f, 0.01f), 40), want, 1e-5, "alpha 1");
    }
    // Long diffusion layers tend to the Warburg of the same Y0; short ones to B/Y0 (open)
    // and a capacitance Y0 B (closed).
    const Cx warburg = Eval(Make(IMP_W, 1e-3f), 1e6);
    ExpectNear(Eval(Make(IMP_OFD, 1e-3f, 1000.0f), 1e6), warburg, 1e-5, "OFD long");
    ExpectNear(Eval(Make(IMP_FD, 1e-3f, 1000.0f), 1e6), warburg, 1e-5, "FD long");
    ExpectNear(Eval(Make(IMP_OFD, 1e-3f, 1e-3f), 1e-2), Cx(1.0, 0), 1e-4, "OFD short");
    ExpectNear(Eval(Make(IMP_FD, 1e-3f, 1e-3f), 1e-2), 1.0 / (j * 1e-2 * 1e-6), 1e-4, "FD short");
}

TEST(ElementImpedance, StaysFiniteOnDegenerateParameters)
{
    // A Gerischer element with k = 0 at w = 0, or Y0 = 0, would divide by zero.
    for (const CImpElement& e : {Make(IMP_GI, 1e-3f, 0), Make(IMP_GI, 0, 5), Make(IMP_CD, 0, 0, 0), Make(IMP_OFD, 0, 0),
                                 Make(IMP_FD, 0, 0), Make(IMP_Q, 0, 0.5f)}) {
        for (double w : {0.0, 1.0}) {
            const Cx z = Eval(e, w);
            EXPECT_TRUE(std::isfinite(z.real()) && std::isfinite(z.imag()))
                << "type " << e.m_nType << " w " << w << " gives " << z;
        }
    }
    ExpectNear(Eval(Make(IMP_GI, 1e-3f, 0), 100), 1.0 / (1e-3 * std::sqrt(j * 100.0)), 1e-5, "GI k=0");
}

TEST(ElementImpedance, UnknownTypeLeavesStoredValue)
{
    CImpElement e;
    e.m_nType = IMP_TERMINAL_LEFT;
    e.m_fZRe = 3;
    e.m_fZIm = 4;
    ComputeElementImpedance(e, 10, std::sqrt(10.0f));
    EXPECT_EQ(e.m_fZRe, 3);
    EXPECT_EQ(e.m_fZIm, 4);
}

TEST(ComplexTanhCoth, ClampsLargeArguments)
{
    double re, im;
    ComplexTanhCoth(500, 500, false, re, im);
    EXPECT_NEAR(re, 1, 1e-12);
    EXPECT_NEAR(im, 0, 1e-12);
    ComplexTanhCoth(-500, 1, true, re, im);
    EXPECT_NEAR(re, -1, 1e-12);
    // coth at 0 hits the 1e-20 floor instead of dividing by zero.
    ComplexTanhCoth(0, 0, true, re, im);
    EXPECT_TRUE(std::isfinite(re) && std::isfinite(im));
}

} // namespace
} // namespace qrx

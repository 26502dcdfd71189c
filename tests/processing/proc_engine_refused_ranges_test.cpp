// Ranges the engine refuses (a start before the first point, an end past the arrays, an end
// before the start) leave every array exactly as it was, for every range operation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {
namespace {

constexpr int kPoints = 32;

struct Operation {
    const char* name;
    std::function<void(CProcEngine&, int, int)> run;
};

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> ops = {
        {"FftSmooth", [](CProcEngine& e, int s, int t) { e.FftSmooth(s, t); }},
        {"FftNotchFilter", [](CProcEngine& e, int s, int t) { e.FftNotchFilter(s, t); }},
        {"FftInterpolate", [](CProcEngine& e, int s, int t) { e.FftInterpolate(s, t, 2); }},
        {"FourierSpectrum", [](CProcEngine& e, int s, int t) { e.FourierSpectrum(s, t); }},
        {"FftSemiDerivative", [](CProcEngine& e, int s, int t) { e.FftSemiDerivative(s, t); }},
        {"Smooth", [](CProcEngine& e, int s, int t) { e.Smooth(s, t); }},
        {"Derivative", [](CProcEngine& e, int s, int t) { e.Derivative(s, t); }},
        {"Integrate", [](CProcEngine& e, int s, int t) { e.Integrate(s, t); }},
        {"SemiIntegral", [](CProcEngine& e, int s, int t) { e.SemiIntegral(s, t); }},
        {"SemiIntegralConvolution", [](CProcEngine& e, int s, int t) { e.SemiIntegralConvolution(s, t); }},
        {"SgConvolve", [](CProcEngine& e, int s, int t) { e.SgConvolve(s, t); }},
        {"SmoothTail", [](CProcEngine& e, int s, int t) { e.SmoothTail(s, t); }},
        {"SmoothEnds", [](CProcEngine& e, int s, int t) { e.SmoothEnds(s, t); }},
    };
    return ops;
}

std::vector<float> Copy(const float* p) { return std::vector<float>(p, p + kPoints); }

TEST(ProcEngineRefusedRanges, LeaveTheDataUnchanged)
{
    struct Range {
        int start, end;
    };
    const Range refused[] = {{-1, 4}, {-2, 3}, {5, 3}, {9, 4}, {30, 40}, {0, kPoints + 1}, {-5, -1}};
    for (const Operation& op : Operations()) {
        for (Range r : refused) {
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(r.start) + ".." + std::to_string(r.end));
            CProcEngine e(kPoints);
            for (int j = 0; j < kPoints; ++j) {
                e.m_pX[j] = 0.01f * float(j);
                e.m_pY[j] = float((j * 7) % 5) - 1.5f;
                e.m_pRe[j] = 0.25f * float(j % 3);
                e.m_pIm[j] = -0.5f * float(j % 4);
            }
            e.m_nTechnique = 4;
            e.m_fInterval = 0.01f;
            e.m_nSmoothPoints = 5;
            e.m_nDerivPoints = 5;
            e.m_nDerivOrder = 1;
            e.m_nSgOrder = 2;
            e.m_nSgPoints = 5;
            const auto x = Copy(e.m_pX), y = Copy(e.m_pY), re = Copy(e.m_pRe), im = Copy(e.m_pIm);
            op.run(e, r.start, r.end);
            EXPECT_EQ(Copy(e.m_pX), x);
            EXPECT_EQ(Copy(e.m_pY), y);
            EXPECT_EQ(Copy(e.m_pRe), re);
            EXPECT_EQ(Copy(e.m_pIm), im);
        }
    }
}

} // namespace
} // namespace qrx

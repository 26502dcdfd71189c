// The fit mode at a stride s against the simulator's own run with the coarser step: a strided
// fit simulates every s-th measured point with the time step s x dE / v, which is exactly a
// simulation at the sample interval s x dE over the same potentials. What a strided fit finds
// apart from a stride-1 fit is the implicit method's discretisation at the coarser step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "tests/support/cv_fit_curves.h"

namespace qrx {
namespace {

using test::Mechanism;
using test::Scan;
using test::SimInput;
using test::Truth;
using test::Waveform;

constexpr double kD = test::kCvFitD, kT = test::kCvFitT;

// The fit mode over `e` (every point a measured potential) at `stride`, starting from the
// equilibrium at `eqE`; the dimensionless current at the strided points.
std::vector<float> FitMode(const Truth& t, const Scan& sc, const std::vector<double>& e, int stride, float eqE)
{
    CSimMechanismEditor ed = Mechanism(t, eqE);
    ed.ComputeEquilibriumConcentrations();
    const double sum = double(ed.m_mech.m_fEqConc[1]) + ed.m_mech.m_fEqConc[2];
    const double frac[kMaxSpecies + 1] = {0.0, ed.m_mech.m_fEqConc[1] / sum, ed.m_mech.m_fEqConc[2] / sum};
    const double rate[kMaxReactions + 1] = {0.0, t.ks}, e0[kMaxReactions + 1] = {0.0, t.e0};
    const double alpha[kMaxReactions + 1] = {0.0, t.alpha}, diff[kMaxSpecies + 1] = {0.0, kD, kD};
    std::vector<float> out(e.size(), 0.0f);
    CvFitModeInput in;
    in.species = 2;
    in.reactions = 1;
    in.table = ed.m_mech.m_reactionTable;
    in.rate = rate;
    in.e0OrKb = e0;
    in.alpha = alpha;
    in.diff = diff;
    in.tempK = kT;
    in.scanRate = sc.rate;
    in.sampleInterval = sc.interval;
    in.stride = stride;
    in.concSum = sum;
    in.initFrac = frac;
    in.potential = e.data();
    in.points = static_cast<int>(e.size());
    in.current = out.data();
    CCvSimulator sim;
    EXPECT_EQ(sim.RunFitMode(in), 1);
    return out;
}

// Fit mode at stride s over data measured at dE, beside a run at the interval s x dE. The run
// starts (s - 1) x dE above the data's Init E, so that its k-th point lies at the data's
// point k s (both walk the same path from Low E back); both start from the equilibrium at
// the run's Init E. Against the run the strided fit mode differs only by its grid (boxes
// planned for the point count), at the float resolution of the current. Against the data's
// own step it differs by the implicit step's first-order error, in proportion to the extra
// step (s - 1) x dE: the same deviation per volt of extra step in every row.
TEST(CvFitStride, StridedFitModeIsTheSimulationAtTheCoarserStep)
{
    struct Row {
        float interval;
        int stride;
    };
    const Row rows[] = {{0.002f, 2}, {0.002f, 3}, {0.002f, 4}, {0.001f, 2}, {0.001f, 4}};
    Truth t;
    t.cdl = 0.0f;
    double perVolt = 0.0; // deviation from stride 1 per volt of extra step, first row
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.interval << " V, stride " << row.stride);
        Scan fine;
        fine.interval = row.interval;
        const int n = static_cast<int>(std::lround(2 * (fine.highE - fine.lowE) / fine.interval));
        std::vector<double> e;
        std::vector<float> sign;
        Waveform(fine, n, e, sign);

        Scan coarse = fine;
        coarse.interval = row.interval * row.stride;
        coarse.initE = coarse.highE = fine.initE + (row.stride - 1) * row.interval;
        CCvSimulator run;
        run.SetInput(SimInput(t, coarse, 1));
        ASSERT_EQ(run.Run(nullptr), 1);

        const std::vector<float> strided = FitMode(t, fine, e, row.stride, coarse.initE);
        const std::vector<float> full = FitMode(t, fine, e, 1, coarse.initE);
        const float peak = *std::max_element(full.begin(), full.end());
        ASSERT_GT(peak, 0.1f);
        double toRun = 0.0, toFull = 0.0;
        int compared = 0;
        for (int k = 0; k < run.m_nPoints && k * row.stride < n; ++k) {
            const int h = k * row.stride;
            ASSERT_NEAR(run.m_pE[k], e[h], 1e-5) << k;
            toRun = std::max(toRun, std::fabs(double(strided[h]) - run.m_pI[k]) / peak);
            toFull = std::max(toFull, std::fabs(double(strided[h]) - full[h]) / peak);
            ++compared;
        }
        EXPECT_GT(compared, n / row.stride - 2);
        EXPECT_LT(toRun, 1e-5);
        const double extraStep = (row.stride - 1) * double(row.interval);
        if (perVolt == 0.0) perVolt = toFull / extraStep;
        EXPECT_NEAR(toFull / extraStep, perVolt, 0.1 * perVolt);
        EXPECT_GT(toFull, 100 * toRun);
    }
}

} // namespace
} // namespace qrx

// The Diffusive peak search on a simulated reversible linear sweep: one electron at 25 C
// gives |Ep - Ep/2| = 56.5 mV and the Randles-Sevcik height 0.4463 F A C sqrt(F v D / RT),
// 2.6865e-4 A for 1 mM, 1 cm2, D 1e-5 cm2/s and 0.1 V/s (computed outside the program).
#include <gtest/gtest.h>

#include <cmath>

#include "processing/proc_engine.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

TEST(CvPeakSearch, ReversibleSweepByTheDiffusiveMethod)
{
    testing_support::RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 1e4f;
    ed.m_mech.m_fSecond[1] = 0.0f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.initE = in.highE = 0.5f;
    in.lowE = -0.5f;
    in.initPolarity = 0.0f; // negative-going: reduction, cathodic currents positive
    in.segments = in.segmentsReq = 1.0f;
    in.scanRate = 0.1f;
    CCvSimulator sim;
    sim.SetInput(in);
    ASSERT_EQ(sim.Run(nullptr), 1);
    ASSERT_GT(sim.m_nPoints, 900);

    CProcEngine e(sim.m_nPoints);
    for (int k = 0; k < sim.m_nPoints; ++k) e.m_pX[k] = sim.m_pE[size_t(k)], e.m_pY[k] = sim.m_pI[size_t(k)];
    e.m_fInterval = 0.001f;
    e.m_nPeakMethod = 1;
    e.m_fScanDirection = 0.0f;
    e.m_nPolarity = 1;
    e.PeakSearch(0, sim.m_nPoints);
    ASSERT_EQ(e.m_nPeakCount, 1);
    EXPECT_NEAR(std::fabs(e.m_peakTable[0][0] - e.m_peakTable[2][0]), 0.0565, 0.001);
    EXPECT_NEAR(e.m_peakTable[1][0] / 2.6865e-4, 1.0, 0.01);
    // The area runs from the foot to the top: positive for a maximum.
    EXPECT_GT(e.m_peakTable[4][0], 0.0f);
}

} // namespace
} // namespace qrx

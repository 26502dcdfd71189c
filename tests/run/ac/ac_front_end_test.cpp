// The AC front end's choices against the values worked out by hand from its rules: potential
// range and gain, the sensitivity split by frequency, the RC filter and its settling wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "link/calibration_values.h"
#include "run/ac/ac_front_end.h"
#include "run/run_engine.h"

namespace qrx {
namespace {

// The code climbs from 0 to 5 as the potential shrinks, and close neighbours pin which side of a
// limit a value takes. Two inputs that both spell a limit can land differently once widened:
// 0.089f stays in the larger range, code 2, while 0.0089f drops to code 5.
TEST(AcFrontEnd, PotentialRangeAtTheBandEdges)
{
    // The floats widen above or below the double limits: 3.2767f is 3.27670002, 0.089f is
    // 0.0890000015, 0.045f is 0.0450000018, 0.0089f is 0.00889999978.
    const struct {
        float x;
        int code;
    } cases[] = {
        {6.0f, 0},   {3.2767f, 0}, {3.2766f, 1}, {0.58f, 2},  {0.0891f, 2}, {0.089f, 2},  {0.0889f, 3},
        {0.045f, 3}, {0.0445f, 4}, {0.0441f, 4}, {0.044f, 4}, {0.009f, 4},  {0.0089f, 5}, {0.0f, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(PotentialRangeFor(c.x), c.code) << c.x;
    // NaN fails every ordered comparison, so limit tests alone could drop it into the last range,
    // code 5, where 0.0f belongs. The result -1 keeps it apart from a real range.
    EXPECT_EQ(PotentialRangeFor(std::nanf("")), -1);
}

// In these rows the gain is ten to the number of stages switched on: 1, 1, 1 gives 1000 and 0, 1,
// 1 gives 100. A gain of 10 comes from s2 in some rows and from s3 in others, so the gain alone
// does not settle the choice.
TEST(AcFrontEnd, PotentialGainByBandModeAndPeak)
{
    const float peak1mV = static_cast<float>(0.001 / 0.707); // 1 mV rms
    const struct {
        float peak, hz;
        int mode;
        float gain;
        int s1, s2, s3;
    } cases[] = {
        {peak1mV, 10.0f, 0, 1000, 1, 1, 1},
        {peak1mV, 5000.0f, 0, 100, 0, 1, 1},
        {peak1mV, 50000.0f, 0, 100, 0, 1, 1},
        {peak1mV, 200000.0f, 0, 10, 0, 1, 0},
        {0.1f, 1000.0f, 0, 1, 0, 0, 0},
        {0.1f, 1000.0f, 1, 10, 0, 0, 1},
        {0.1f, 1000.0f, 2, 10, 0, 0, 1},
        {0.1f, 1000.0f, 7, 10, 0, 0, 1}, // other modes: lowest row
        {0.01f, 1000.0f, 0, 10, 0, 0, 1},
        {0.01f, 50000.0f, 0, 10, 0, 1, 0},
        {0.01f, 50.0f, 1, 100, 0, 1, 1},
        {0.2f, 10.0f, 1, 1, 0, 0, 0},
        // The widened limits: 100000.1f (100000.1016) is in the top band, 10000.1f (10000.0996)
        // and 100.00001f (100.0000076) fall below their limits.
        {0.001f, 100000.1f, 0, 10, 0, 1, 0},
        {0.001f, 10000.1f, 0, 100, 0, 1, 1},
        {0.01f, 10000.1f, 0, 10, 0, 0, 1},
        {0.1f, 100.00001f, 0, 10, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const StageChoice s = PotentialGainFor(c.peak, c.hz, c.mode);
        EXPECT_FLOAT_EQ(s.gain, c.gain) << c.peak << " V at " << c.hz << " Hz, mode " << c.mode;
        // Packs the three 0/1 flags as decimal digits, so one comparison covers them all: 0, 1, 0
        // becomes 10 and 0, 0, 1 becomes 1.
        EXPECT_EQ(s.s1 * 100 + s.s2 * 10 + s.s3, c.s1 * 100 + c.s2 * 10 + c.s3) << c.peak << " at " << c.hz;
    }
}

// The word holds the code in its low four bits and the stages as 16, 32 and 64. Index 5 at 150 kHz
// gives 51 = 3 + 16 + 32, at 5 kHz 68 = 4 + 64, and at 500 Hz plain 5.
TEST(AcFrontEnd, SensitivitySplitSingleFrequency)
{
    const struct {
        int index;
        float hz;
        int word;
    } cases[] = {
        {5, 150000.0f, 51}, {5, 50000.0f, 99}, {5, 5000.0f, 68},   {5, 500.0f, 5},    {12, 1e6f, 121}, {12, 0.01f, 121},
        {0, 1000.0f, 0},    {10, 0.5f, 73},    {3, 100000.0f, 34}, {3, 99999.0f, 3},  {7, 50.0f, 70},  {8, 0.5f, 8},
        {9, 5.0f, 103},     {11, 0.5f, 105},   {13, 1000.0f, 121}, {-1, 1000.0f, -1},
    };
    for (const auto& c : cases) {
        const GainSplit g = GainSplitFor(c.index, c.hz);
        EXPECT_EQ(g.Word(), c.word) << "index " << c.index << " at " << c.hz << " Hz";
        // Each stage stands in for one step of the code, so code and stages add up to the index at
        // whatever frequency. The sum tops out at 12 (code 9 and three stages), which is why index
        // 13 yields the word of 12; -1 passes through unchanged.
        EXPECT_EQ(g.code + g.s1 + g.s2 + g.s3, std::min(c.index, 12)) << "index " << c.index;
    }
}

// The FT split has its own frequency columns: index 5 takes 51 already at 20 kHz. A negative index
// becomes 0 here, whereas the single-frequency split hands -1 back.
TEST(AcFrontEnd, SensitivitySplitFt)
{
    const struct {
        int index;
        float hz;
        int word;
    } cases[] = {
        {2, 20000.0f, 33},
        {1, 20000.0f, 1},
        {1, 100.0f, 1},
        {1, 0.1f, 1},
        {0, 1e5f, 0},
        {-2, 100.0f, 0},
        {5, 20000.0f, 51},
        {5, 5.0f, 5},
        {5, 50.0f, 68},
        {9, 0.5f, 72},
        {11, 0.5f, 105},
        {12, 5.0f, 121},
        // 10000.1f widens to 10000.0996: the second column.
        {3, 10000.1f, 66},
    };
    for (const auto& c : cases) {
        const GainSplit g = GainSplitFtFor(c.index, c.hz);
        EXPECT_EQ(g.Word(), c.word) << "index " << c.index << " at " << c.hz << " Hz";
    }
}

// In these rows the RC code is the decade less the filter code, capped at 6: 0.05 Hz gives 10 - 9
// = 1, but 0.005 Hz with code 2 gives 6 instead of 9. The wait follows the sum of both codes, so
// the capped row adds up to 8 and needs only 5 ms.
TEST(AcFrontEnd, FilterDecadesRcCodesAndWaits)
{
    const struct {
        float hz;
        int code, decade, rc, sum;
        uint32_t ms;
        bool pumping;
    } cases[] = {
        {1000.0f, 3, 6, 3, 6, 5, false},       {0.05f, 9, 10, 1, 10, 30, false}, {0.005f, 2, 11, 6, 8, 5, false},
        {0.000005f, 0, 0, 0, 0, 5, false},     {2e5f, 3, 3, 0, 3, 5, false},     {0.0005f, 9, 12, 3, 12, 3000, true},
        {0.00005f, 9, 13, 4, 13, 30000, true}, {0.5f, 9, 9, 0, 9, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilterDecadeFor(c.hz), c.decade) << c.hz;
        const int rc = RcCodeFor(FilterDecadeFor(c.hz), c.code);
        EXPECT_EQ(rc, c.rc) << c.hz;
        EXPECT_EQ(rc + c.code, c.sum) << c.hz;
        const SettlingWait w = SettlingWaitFor(rc + c.code);
        EXPECT_EQ(w.ms, c.ms) << c.hz;
        EXPECT_EQ(w.pumping, c.pumping) << c.hz;
    }
    // From sum 10 to 15 the wait grows tenfold per step, 30 ms up to 3000 s; at 16 it is 0, not a
    // longer wait.
    EXPECT_EQ(SettlingWaitFor(11).ms, 300u);
    EXPECT_EQ(SettlingWaitFor(14).ms, 300000u);
    EXPECT_EQ(SettlingWaitFor(15).ms, 3000000u);
    EXPECT_EQ(SettlingWaitFor(16).ms, 0u);
    EXPECT_EQ(FilterCodeForShift(-3, 9), 0);
    EXPECT_EQ(FilterCodeForShift(1, 0), 6);
    EXPECT_EQ(FilterCodeForShift(-1, 3), 1);
}

TEST(AcFrontEnd, GainStagesStoredWithTheBoosterOption)
{
    CRunEngine e;
    e.ChooseGainStages(5, 150000.0f);
    // Slot 222 holds the whole word and slots 209 and 213 to 215 its parts: 51 = 3 + 16 + 32.
    EXPECT_EQ(e.m_block.I(222), 51);
    EXPECT_EQ(e.m_block.I(209), 3);
    EXPECT_EQ(e.m_block.I(213), 1);
    EXPECT_EQ(e.m_block.I(214), 1);
    EXPECT_EQ(e.m_block.I(215), 0);
    EXPECT_FLOAT_EQ(e.m_block.F(473), 1e-5f);

    // The mode stays set for all the calls below, so the plain split has to be checked first.
    e.m_nGainMode = 3;
    e.ChooseGainStages(0, 1000.0f);
    EXPECT_FLOAT_EQ(e.m_block.F(473), 0.2f);
    EXPECT_EQ(e.m_block.I(222), 0);
    e.ChooseGainStages(1, 1000.0f);
    EXPECT_FLOAT_EQ(e.m_block.F(473), 0.02f);
    // Index 0 already has word 0, so index 1 keeps code 0 and switches in the 64 stage, a tenth of
    // 0.2.
    EXPECT_EQ(e.m_block.I(222), 64);
    e.ChooseGainStages(5, 5000.0f); // 4 + 64, one code lower
    EXPECT_EQ(e.m_block.I(222), 67);
    // The FT path shifts the same way: index 1 gives 64 here but 1 in the plain FT split.
    e.ChooseGainStagesFt(1, 100.0f);
    EXPECT_EQ(e.m_block.I(222), 64);
    e.ChooseGainStagesFt(4, 100.0f);
    EXPECT_EQ(e.m_block.I(222), 3);
}

} // namespace
} // namespace qrx

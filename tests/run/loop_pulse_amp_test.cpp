// Differential, double differential and triple pulse amperometry and integrated pulse
// amperometric detection against the emulated instrument with a 10 kOhm resistor as the cell:
// the start command's words, the currents of every pulse (i = -E/R, cathodic positive), the
// cycle count and the closing ESC pair, averaging and compression of long runs, the time axis,
// overflow reports, and the ends by stop, silence, hang-up and garbage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "run/document_run_fixture.h"
#include "run/engine_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

constexpr double kOhm = 10000.0;
// One converter step at 1e-4 A/V.
constexpr double kStep = 10.0 / 32768.0 * 1e-4;

class Boxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        texts.push_back(r.text);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<std::string> texts;
    int beeps = 0;
};

// The E1 code of a potential on the 0.1 mV step, written out from the DAC's rule.
int32_t Code(double e) { return static_cast<int32_t>(e / 0.0001 + 32768.0 + 0.1); }

class PulseAmpLoopTest : public test::EngineOnResistorTest<Boxes> {
protected:
    // A fresh engine and a fresh emulator with the resistor, `scale` times faster than real
    // time.
    void Begin(double scale = 2000.0, bool stepped = false) { BeginOnResistor(kOhm, scale, stepped); }
    // The step potentials and times (block words 0.. and 12..) and the number of cycles.
    void Steps(std::vector<float> potentials, std::vector<float> times, float cycles)
    {
        float hi = e().m_fInitE, lo = e().m_fInitE;
        for (size_t k = 0; k < potentials.size(); ++k) {
            e().m_block.F(static_cast<int>(k)) = potentials[k];
            e().m_block.F(12 + static_cast<int>(k)) = times[k];
            hi = std::max(hi, potentials[k]);
            lo = std::min(lo, potentials[k]);
        }
        e().m_fHighE = hi;
        e().m_fLowE = lo;
        e().m_fSegments = cycles;
    }
    // The words of the last start command `code` (the instrument has it before any data).
    std::vector<uint16_t> Words(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) { return i.State().lastWords[code]; });
    }
    // The E1 word last set before the start command `code`.
    int LastE1Before(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int e1 = -1;
            for (const auto& f : i.Frames()) {
                if (f.code == code) break;
                if (f.code == CMD_SET_E1 && !f.words.empty()) e1 = f.words[0];
            }
            return e1;
        });
    }
    // The ESC bytes the instrument has heard, once it has heard `expected` of them (or the
    // hand-over between the threads gave up).
    int Aborts(int expected = 2)
    {
        auto aborts = [&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }); };
        Eventually([&] { return aborts() >= expected; });
        return aborts();
    }
    void RaiseAtPoint(int points, int32_t* flag)
    {
        auto done = std::make_shared<bool>(false);
        platform::SetEventPump([this, points, flag, done] {
            if (!*done && e().m_nPointCount >= points) {
                *flag = 1;
                *done = true;
            }
        });
    }
    // Timer slot k of the pulse start command: reload and prescale words.
    static std::pair<int, int> Slot(const std::vector<uint16_t>& w, int k)
    {
        return {w.at(9 + 4 * k), w.at(10 + 4 * k)};
    }
};

// ---- differential and double differential pulse amperometry ------------------------------------

TEST_F(PulseAmpLoopTest, DpaStoresBothPulseCurrentsPerCycleAndClosesAfterTheLast)
{
    Begin();
    e().m_fInitE = 0.0f;
    Steps({0.0f, 0.2f, 0.5f}, {0.0009f, 0.03f, 0.06f}, 20);
    e().RunDpa(nullptr);
    ASSERT_EQ(e().m_nPointCount, 20);
    const float P = 0.0009f + 0.03f + 0.06f;
    EXPECT_FLOAT_EQ(e().m_fSampleInterval, P);
    EXPECT_NEAR(e().m_fRunTimeParam, 20 * P, 1e-5);
    for (int k = 0; k < 20; ++k) {
        EXPECT_NEAR(e().XBuffer()[k], (k + 1) * P, 1e-5) << k;
        EXPECT_NEAR(e().XBuffer()[20 + k], (k + 1) * P, 1e-5) << k;
        EXPECT_NEAR(e().YBuffer()[k], -0.2 / kOhm, kStep) << k;
        EXPECT_NEAR(e().YBuffer()[20 + k], -0.5 / kOhm, kStep) << k;
    }
    const std::vector<uint16_t> w = Words(CMD_RUN_DPA);
    ASSERT_EQ(w.size(), 56u);
    EXPECT_EQ(w[0], Code(0.0));
    EXPECT_EQ(w[1], Code(0.2));
    EXPECT_EQ(w[2], Code(0.5));
    EXPECT_EQ(w[7], 0); // block word 296: one channel
    // A cleaning time of 0.0009 s is off, its slot still timed from it: 90000 ticks of
    // 10 ns, prescaled by 12.
    EXPECT_EQ(w[33], 0);
    EXPECT_EQ(Slot(w, 0), std::make_pair(65536 - 7500, 1));
    // Pulses in thirds: 0.01 s is 1e6 ticks, past the prescaler: divider 16, 62500 each.
    EXPECT_EQ(Slot(w, 1), std::make_pair(65536 - 62500, 2));
    EXPECT_EQ(w.at(11 + 4), 16);
    // N = (T / 3) / 2 us: 5000 and 10000 conversions.
    EXPECT_EQ(w[35], 5000);
    EXPECT_EQ(w[36], 0);
    EXPECT_EQ(w[37], 10000);
    // Without a quiet time and with a cleaning step the first potential is the cleaning one.
    EXPECT_EQ(LastE1Before(CMD_RUN_DPA), Code(0.0));
    EXPECT_EQ(Aborts(), 2);
}

TEST_F(PulseAmpLoopTest, FirstPotentialAndTheBiasBeyondTheDacsReach)
{
    struct Case {
        const char* name;
        float quiet, clean, high;
        double wantFirst, wantBias;
    };
    const Case cases[] = {
        {"quiet time: Init E", 0.5f, 0.05f, 0.4f, -0.1, 0.0},
        {"no cleaning: pulse E1", 0.0f, 0.0f, 0.4f, 0.2, 0.0},
        {"0.5 V beyond the reach", 0.0f, 0.05f, 3.2767f + 0.5f, 0.1 - 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        e().m_fInitE = -0.1f;
        e().m_fQuietTime = c.quiet;
        Steps({0.1f, 0.2f, c.high}, {c.clean, 0.03f, 0.03f}, 2);
        e().RunDpa(nullptr);
        ASSERT_EQ(e().m_nPointCount, 2);
        EXPECT_NEAR(e().m_block.F(458), c.wantFirst, 1e-5);
        EXPECT_NEAR(e().m_block.F(459), c.wantBias, 1e-5);
        const std::vector<uint16_t> w = Words(CMD_RUN_DPA);
        const double s = c.wantBias;
        EXPECT_NEAR(w[0], Code(0.1 - s), 1);
        EXPECT_NEAR(w[1], Code(0.2 - s), 1);
        EXPECT_NEAR(w[2], Code(c.high - s), 1);
        EXPECT_NEAR(LastE1Before(CMD_RUN_DPA), Code(c.wantFirst), 1);
    }
}

TEST_F(PulseAmpLoopTest, ALongPulseHoldsAtMostTheLargestConversionCount)
{
    // A third of 101 s holds 16,833,333 conversions of 2 us: the count stops at 16,776,960.
    Begin(20000.0);
    e().m_fInitE = 0.0f;
    Steps({0.0f, 0.1f, 0.3f}, {0.01f, 0.03f, 101.0f}, 1);
    e().RunDpa(nullptr);
    ASSERT_EQ(e().m_nPointCount, 1);
    const std::vector<uint16_t> w = Words(CMD_RUN_DPA);
    EXPECT_EQ(w[37] + 65536 * w[38], 16776960);
    EXPECT_NEAR(e().YBuffer()[1], -0.3 / kOhm, kStep);
}

TEST_F(PulseAmpLoopTest, TimeAxisGrowsToItsCapAndLongRunsReadEveryCycleExactly)
{
    struct Case {
        float cycles;
        double wantAxisPeriods;
    };
    // 399 cycles keep their axis; 2,000 start at 400 periods, double to 1,600 and then stop
    // at the run time plus ten periods; 10,000 cycles of 0.1 s read 10,000 points, not one
    // more.
    const Case cases[] = {{399, 399}, {2000, 2010}, {10000, 10010}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        Begin(20000.0);
        e().m_fInitE = 0.0f;
        Steps({0.0f, 0.1f, 0.3f}, {0.04f, 0.03f, 0.03f}, c.cycles);
        e().RunDpa(nullptr);
        EXPECT_EQ(e().m_nPointCount, static_cast<int>(c.cycles));
        EXPECT_NEAR(e().m_plot.m_fXMax, c.wantAxisPeriods * 0.1, 1e-2);
        EXPECT_NEAR(e().XBuffer()[e().m_nPointCount - 1], c.cycles * 0.1, 1e-2);
        EXPECT_EQ(Aborts(), 2);
    }
}

TEST_F(PulseAmpLoopTest, FullPartsAreCompressedIntoMeansOfPairsAtHalvesAndQuarters)
{
    // DPA: halves of 8 points; DDPA: quarters of 4. Twenty cycles then leave means of four
    // cycles; the stored times are those of each group's last cycle.
    struct Case {
        const char* name;
        bool ddpa;
        int wantPoints;
        std::vector<int> wantCycles;
        float wantInterval;
    };
    const Case cases[] = {
        {"DPA", false, 5, {4, 8, 12, 16, 20}, 4},
        // Quarters of 4: compressions after cycles 4, 8 and 16; then 2 points of 8 cycles
        // and the cycles 17..20 still being averaged.
        {"DDPA", true, 2, {8, 16}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        e().m_nMaxPoints = 16;
        e().m_fInitE = 0.0f;
        if (c.ddpa) Steps({0.0f, 0.1f, 0.2f, 0.0f, 0.3f, 0.4f}, {0.01f, 0.02f, 0.02f, 0.01f, 0.02f, 0.02f}, 20);
        else Steps({0.0f, 0.1f, 0.2f}, {0.04f, 0.03f, 0.03f}, 20);
        if (c.ddpa) e().RunDdpa(nullptr);
        else e().RunDpa(nullptr);
        ASSERT_EQ(e().m_nPointCount, c.wantPoints);
        EXPECT_NEAR(e().m_fSampleInterval, c.wantInterval * 0.1f, 1e-6);
        const int n = e().m_nPointCount;
        const int curves = c.ddpa ? 4 : 2;
        for (int p = 0; p < curves; ++p) {
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(e().XBuffer()[p * n + k], c.wantCycles[k] * 0.1, 1e-5) << p << " " << k;
                EXPECT_NEAR(e().YBuffer()[p * n + k], -0.1 * (p + 1) / kOhm, kStep) << p << " " << k;
            }
        }
    }
}

TEST_F(PulseAmpLoopTest, TwoChannelDpaStoresTheSecondCurrentAsMeanOrDifference)
{
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        Begin();
        e().m_bE2Scan = scan;
        e().m_fSens2 = 1e-4f;
        e().m_block.F(474) = 1e-4f;
        e().SetSensitivityIndex2(3); // 1e-4 A/V on the second converter
        e().SetE2(0.3f);
        e().m_fInitE = 0.0f;
        Steps({0.0f, 0.1f, 0.25f}, {0.04f, 0.03f, 0.03f}, 5);
        e().RunDpaDual(nullptr);
        ASSERT_EQ(e().m_nPointCount, 5);
        EXPECT_EQ(Words(CMD_RUN_DPA).at(7), scan ? 2 : 1);
        for (int k = 0; k < 5; ++k) {
            // Channel 1: the difference of the pulse currents.
            EXPECT_NEAR(e().YBuffer()[k], -(0.1 - 0.25) / kOhm, 2 * kStep) << k;
            EXPECT_NEAR(e().XBuffer()[5 + k], e().XBuffer()[k], 1e-6);
        }
        // The second electrode holds its potential: its two samples differ by nothing.
        if (scan) EXPECT_NEAR(e().YBuffer()[5], 0.0, 2 * kStep);
        else EXPECT_GT(std::fabs(e().YBuffer()[5]), 10 * kStep);
    }
}

TEST_F(PulseAmpLoopTest, OverflowsShowTheirTextsAndBeepOncePerRunOrChannel)
{
    // Both channels beyond the converter: two-channel DPA beeps once for both, two-channel
    // TPA once per channel.
    for (int tpa = 0; tpa < 2; ++tpa) {
        SCOPED_TRACE(tpa);
        Begin();
        e().m_nTechnique = tpa ? TECH_TPA : TECH_DPA;
        e().m_fIncrE = 0.0f;
        e().SetSensitivityIndex(7);  // 1e-7 A/V: 0.1 V over 10 kOhm is far beyond the range
        e().SetSensitivityIndex2(6); // 1e-7 A/V on the second converter
        e().SetE2(0.3f);
        e().m_fInitE = 0.0f;
        Steps({0.0f, 0.1f, 0.2f}, {0.04f, 0.03f, 0.03f}, 4);
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e().PrepareLivePlot(&dc);
        if (tpa) e().RunTpaDual(&dc);
        else e().RunDpaDual(&dc);
        ASSERT_EQ(e().m_nPointCount, 4);
        EXPECT_EQ(boxes_.beeps, tpa ? 2 : 1);
        const std::vector<std::string> texts = rec.Texts();
        auto shown = [&](const std::string& t) {
            for (const std::string& s : texts)
                if (s.rfind(t, 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(shown(tpa ? "Ch1 Overflow!" : "i1 Overflow!"));
        EXPECT_TRUE(shown(tpa ? "Ch2 Overflow!" : "i2 Overflow!"));
    }
}

TEST_F(PulseAmpLoopTest, StackedRowsShowTheCurrentAtThreeScalesWhileTheAxisGrows)
{
    // DPA in three full-width rows, DDPA in two rows of two columns; both pass the first end
    // of their time axis, so every pane is drawn again with the points so far.
    for (int ddpa = 0; ddpa < 2; ++ddpa) {
        SCOPED_TRACE(ddpa);
        Begin(20000.0);
        e().m_nTechnique = ddpa ? TECH_DDPA : TECH_DPA;
        e().m_fInitE = 0.0f;
        e().m_fSens2 = 1e-5f;
        if (ddpa) Steps({0.0f, 0.1f, 0.2f, 0.0f, 0.3f, 0.4f}, {0.01f, 0.02f, 0.02f, 0.01f, 0.02f, 0.02f}, 450);
        else Steps({0.0f, 0.1f, 0.2f}, {0.04f, 0.03f, 0.03f}, 450);
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e().PrepareLivePlot(&dc);
        e().m_block.I(179) = ddpa ? 2 : 3;
        if (ddpa) e().RunDdpa(&dc);
        else e().RunDpa(&dc);
        ASSERT_EQ(e().m_nPointCount, 450);
        EXPECT_NEAR(e().m_plot.m_fXMax, 460 * 0.1, 1e-3); // 400 periods, then the run time + 10
        const int rows = ddpa ? 2 : 3;
        for (int r = 0; r < rows; ++r) {
            const double scale = std::pow(10.0, 1 - r) * 1e-4;
            EXPECT_NEAR(e().m_fPaneYMax[r], scale, 1e-9) << r;
            EXPECT_NEAR(e().m_fPaneYMin[r], -scale, 1e-9) << r;
            // DDPA's right column shows channel 1 too.
            if (ddpa) {
                EXPECT_NEAR(e().m_fPaneYMax[3 + r], scale, 1e-9) << r;
            }
        }
        EXPECT_NEAR(e().YBuffer()[449], -0.1 / kOhm, kStep);
        EXPECT_EQ(e().m_szStatus.rfind(ddpa ? "t = +45.00s  i1 = +" : "t = +45.00s  i = +", 0), 0u) << e().m_szStatus;
    }
}

TEST_F(PulseAmpLoopTest, DdpaStoresFourPulseCurrentsFromSixSteps)
{
    Begin();
    e().m_fInitE = 0.0f;
    e().m_bOpenCircuit2 = 1;
    Steps({0.0f, 0.1f, 0.2f, 0.05f, 0.3f, 0.4f}, {0.01f, 0.03f, 0.03f, 0.005f, 0.03f, 0.06f}, 3);
    e().RunDdpa(nullptr);
    ASSERT_EQ(e().m_nPointCount, 3);
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e().YBuffer()[3 * p + k], -0.1 * (p + 1) / kOhm, kStep) << p;
    const std::vector<uint16_t> w = Words(CMD_RUN_DDPA);
    EXPECT_EQ(w[5], Code(0.4));
    EXPECT_EQ(w[7], 1);           // the second cleaning's open circuit
    EXPECT_EQ(w[33 + 6], 1);      // block word 280: the second cleaning is on
    EXPECT_EQ(w[33 + 10], 10000); // N4: 0.02 s of 2 us conversions
    // The second cleaning's slot is whole: 500000 ticks of 10 ns, prescaled by 12.
    EXPECT_EQ(Slot(w, 3), std::make_pair(65536 - 41666, 1));
}

// ---- triple pulse amperometry -----------------------------------------------------------------

TEST_F(PulseAmpLoopTest, TpaWithoutIncrementTimesItsStepsAndStartsAtTheFirstTimedOne)
{
    struct Case {
        float t1, t2;
        double first;
    };
    const Case cases[] = {{0.0005f, 0.0f, 0.1}, {0.0f, 0.02f, 0.2}, {0.0f, 0.0f, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t1 + 10 * c.t2);
        Begin();
        e().m_fIncrE = 0.0f;
        e().m_fInitE = 0.0f;
        Steps({0.1f, 0.2f, 0.3f}, {c.t1, c.t2, 0.03f}, 3);
        e().RunTpa(nullptr);
        ASSERT_EQ(e().m_nPointCount, 3);
        EXPECT_NEAR(e().YBuffer()[2], -0.3 / kOhm, kStep);
        const std::vector<uint16_t> w = Words(CMD_RUN_TPA);
        EXPECT_EQ(w[33], c.t1 >= 0.001f ? 1 : 0);
        EXPECT_EQ(w[35], c.t2 >= 0.001f ? 1 : 0);
        EXPECT_EQ(w[37], 5000); // N of the third step
        EXPECT_EQ(w[3], 0);     // no increment
        if (c.t1 > 0.0f) {
            EXPECT_EQ(Slot(w, 0), std::make_pair(65536 - 50000, 0));
        }
        EXPECT_EQ(LastE1Before(CMD_RUN_TPA), Code(c.first));
    }
}

TEST_F(PulseAmpLoopTest, TpaScanningE3PlotsAgainstPotentialInBothDirections)
{
    for (int down = 0; down < 2; ++down) {
        SCOPED_TRACE(down);
        Begin();
        e().m_nTechnique = TECH_TPA;
        e().m_fIncrE = 0.01f;
        e().m_fInitE = 0.0f;
        const float e3 = down ? 0.5f : 0.2f, final = down ? 0.2f : 0.5f;
        e().m_fFinalE = final;
        Steps({0.0f, 0.1f, e3}, {0.4f, 0.3f, 0.3f}, 1);
        e().RunTpa(nullptr);
        ASSERT_EQ(e().m_nPointCount, 30);
        EXPECT_NEAR(e().m_fRunTimeParam, 30.0, 1e-3);
        EXPECT_NEAR(e().XBuffer()[0], down ? 0.49 : 0.21, 1e-4);
        EXPECT_NEAR(e().XBuffer()[29], final, 1e-4);
        for (int k = 0; k < 30; ++k) EXPECT_NEAR(e().YBuffer()[k], -e().XBuffer()[k] / kOhm, 2 * kStep) << k;
        EXPECT_NEAR(e().m_plot.m_fXMin, 0.2, 1e-6);
        EXPECT_NEAR(e().m_plot.m_fXMax, 0.5, 1e-6);
        EXPECT_FLOAT_EQ(e().m_fSampleInterval, 0.01f);
        EXPECT_FLOAT_EQ(e().m_fInitPN, down ? 0.0f : 1.0f);
        // The increment: 100 DAC steps as a signed 16.16 count.
        const std::vector<uint16_t> w = Words(CMD_RUN_TPA);
        const int32_t count = static_cast<int32_t>(w[3] | (static_cast<uint32_t>(w[4]) << 16));
        EXPECT_EQ(count, (down ? -100 : 100) * 65536);
    }
}

TEST_F(PulseAmpLoopTest, TwoChannelTpaReadsChannelTwoFirstAndAveragesScannedPairs)
{
    Begin();
    e().m_nTechnique = TECH_TPA;
    e().m_nMaxPoints = 16; // halves of 8: compressed after the eighth point
    e().m_fIncrE = 0.01f;
    e().m_fFinalE = 0.3f;
    e().m_fSens2 = 1e-4f;
    e().m_block.F(474) = 1e-4f;
    e().SetSensitivityIndex2(3);
    e().SetE2(0.4f);
    e().m_fInitE = 0.0f;
    Steps({0.0f, 0.1f, 0.2f}, {0.04f, 0.03f, 0.03f}, 1);
    e().RunTpaDual(nullptr);
    // Ten cycles: the first eight become four pairs, the last two one more pair.
    ASSERT_EQ(e().m_nPointCount, 5);
    for (int k = 0; k < 5; ++k) {
        const double last = 0.2 + 0.02 * (k + 1);
        EXPECT_NEAR(e().XBuffer()[k], last, 1e-4) << k;
        // A pair's mean current lies half an increment before its last potential.
        EXPECT_NEAR(e().YBuffer()[k], -(last - 0.005) / kOhm, 2 * kStep) << k;
        EXPECT_NEAR(e().XBuffer()[5 + k], last, 1e-4) << k;
    }
    // Channel 2 (the second electrode at its own potential) is the second curve.
    EXPECT_GT(std::fabs(e().YBuffer()[5] - e().YBuffer()[0]), 10 * kStep);
}

// ---- integrated pulse amperometric detection ---------------------------------------------------

class IpadTest : public PulseAmpLoopTest {
protected:
    // Start E 0, Peak E 0.2, Return E 0, Hold E 0, Oxd E 0.1, Red E -0.1.
    // With `base`, Start E, Return E and Hold E move there.
    void Waveform(float scan, float cycles, float peak = 0.2f, float base = 0.0f)
    {
        e().m_fInitE = base;
        Steps({base, peak, base, base, 0.1f, -0.1f}, {0.02f, scan, scan, 0.02f, 0.01f, 0.01f}, cycles);
    }
};

TEST_F(IpadTest, TicksWindowMeanAndChargeOfEveryCycle)
{
    Begin(5000.0);
    Waveform(0.15f, 10);
    e().RunIpad(nullptr);
    ASSERT_EQ(e().m_nPointCount, 10);
    const float P = 0.02f + 0.15f + 0.15f + 0.02f + 0.01f + 0.01f;
    EXPECT_FLOAT_EQ(e().m_fSampleInterval, P);
    double sum = 0.0;
    // The window: 655 ticks at 0 V, two ramps of 9830 ticks between 0 and 0.2 V, 655 ticks at
    // 0 V: its mean potential is 0.2 V x 9830 / 20970.
    const double mean = 0.2 * 9830.0 / 20970.0;
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(e().XBuffer()[k], (k + 1) * P, 1e-5);
        EXPECT_NEAR(e().YBuffer()[k], -mean / kOhm, 3 * kStep) << k;
        sum += e().YBuffer()[k];
    }
    EXPECT_NEAR(e().m_block.F(71), P * sum, 1e-6 * std::fabs(P * sum));
    const std::vector<uint16_t> w = Words(CMD_RUN_IPAD);
    ASSERT_EQ(w.size(), 152u);
    EXPECT_EQ(w[72], 655);
    EXPECT_EQ(w[73], 9830);
    EXPECT_EQ(w[74], 9830);
    EXPECT_EQ(w[75], 655);
    EXPECT_EQ(w[115 + 21], 20970); // block word 288 in the sweep group
    EXPECT_EQ(w[84], Code(0.0));
    EXPECT_EQ(w[88], Code(0.1));
    EXPECT_EQ(w[89], Code(-0.1));
    EXPECT_EQ(w[115 + 15], 10); // cycles
    // The forward ramp: 2000 DAC steps over 9830.8 ticks, as a 16.16 count.
    const int32_t up = static_cast<int32_t>((static_cast<uint32_t>(w[49]) << 16) | w[61]);
    EXPECT_NEAR(up / 65536.0, 2000.0 / (0.15 / 1.5259e-5), 1e-4);
    const int32_t back = static_cast<int32_t>((static_cast<uint32_t>(w[50]) << 16) | w[62]);
    EXPECT_NEAR(back, -up, 1);
    EXPECT_EQ(Aborts(), 2);
}

TEST_F(IpadTest, SpansAndScanTimesThatCannotBeSentAreRefusedFirst)
{
    struct Case {
        const char* name;
        float scan, peak;
        bool runs;
        float wantStep;
        const char* text;
    };
    const Case cases[] = {
        {"a second's scan fits", 1.0f, 0.2f, true, 0.0001f, ""},
        {"a longer scan is cut by its word", 1.001f, 0.2f, false, 0.0001f, "Scan time should be at most 1 sec"},
        {"above 6.552 V: the coarse step", 0.02f, 6.6f, true, 0.0002f, ""},
        {"above 13.104 V: run error 18", 0.02f, 13.2f, false, 0.0001f,
         "The difference between all potentials (Init E, Final E, and Step E)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(5000.0);
        e().m_block.F(102) = 0.0001f;
        e().m_block.F(103) = 0.0001f * 32767.0f;
        e().m_fSens = 1e-3f;
        Waveform(c.scan, 2, c.peak);
        e().RunIpad(nullptr);
        EXPECT_EQ(Count(CMD_RUN_IPAD), c.runs ? 1 : 0);
        EXPECT_EQ(e().m_nPointCount, c.runs ? 2 : 0);
        EXPECT_FLOAT_EQ(e().m_block.F(102), c.wantStep);
        if (c.runs) {
            EXPECT_TRUE(boxes_.texts.empty());
        } else {
            ASSERT_EQ(boxes_.texts.size(), 1u);
            EXPECT_EQ(boxes_.texts[0].rfind(c.text, 0), 0u) << boxes_.texts[0];
            EXPECT_EQ(Count(CMD_SET_E1), 0);
        }
        if (c.wantStep > 0.00015f) {
            // The instrument's E1 range follows, so that Peak E is really 6.6 V.
            EXPECT_EQ(Words(CMD_SET_E_RANGE).at(0), 0);
            EXPECT_NEAR(e().m_block.F(459), 6.6 - 0.0002 * 32767, 1e-4);
        }
    }
}

TEST_F(IpadTest, TimeAxisDoublesWithoutCapAndOnlyTheMeanOverflowBeeps)
{
    struct Case {
        float cycles, peak, base;
        double wantAxisPeriods;
        int wantBeeps;
        bool windowText;
    };
    // 300 cycles keep their axis; 1,100 double it from 500 to 2,000 periods (a capped axis
    // would end at 1,110). A scan past the converter's range overflows the window's highest
    // reading but not the mean; a whole window past it overflows the mean too.
    const Case cases[] = {
        {300, 0.05f, 0.0f, 300, 0, false},
        {1100, 0.05f, 0.0f, 2000, 0, false},
        {3, 0.15f, 0.0f, 3, 0, true},
        {3, 1.5f, 0.5f, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles + c.peak);
        Begin(20000.0);
        e().m_nTechnique = TECH_IPAD;
        e().SetSensitivityIndex(6); // 1e-6 A/V: 0.1 V over 10 kOhm is 10 V
        e().m_block.F(473) = 1e-6f;
        e().m_fSens = 1e-6f;
        Waveform(0.02f, c.cycles, c.peak, c.base);
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e().PrepareLivePlot(&dc);
        e().RunIpad(&dc);
        ASSERT_EQ(e().m_nPointCount, static_cast<int>(c.cycles));
        const float P = 0.02f + 0.02f + 0.02f + 0.02f + 0.01f + 0.01f;
        EXPECT_NEAR(e().m_plot.m_fXMax, c.wantAxisPeriods * P, 1e-3);
        EXPECT_EQ(boxes_.beeps, c.wantBeeps);
        bool window = false;
        for (const std::string& s : rec.Texts()) window = window || s.rfind("Point 1 Overflow!  Max=10V  Min=", 0) == 0;
        EXPECT_EQ(window, c.windowText);
    }
}

// ---- stops and faults ---------------------------------------------------------------------------

TEST_F(IpadTest, StopBeforeTheFirstValueLeavesNoPoint)
{
    Begin(5.0);
    Waveform(0.2f, 5);
    // Stop is pressed once the instrument has its start command, before the first value.
    platform::SetEventPump([this] {
        if (Count(CMD_RUN_IPAD) > 0) g_bStopRequest = 1;
    });
    e().RunIpad(nullptr);
    platform::SetEventPump({});
    EXPECT_EQ(e().m_nPointCount, 0);
    EXPECT_EQ(Count(CMD_RUN_IPAD), 1);
}

// Silence, a hang-up and garbage in the middle of a cycle's data end the loop within the
// readers' deadline with the points so far. The instrument keeps the program's clock, so the
// fault lands inside the data however late the machine runs either side.
class PulseAmpFaultTest : public PulseAmpLoopTest {
protected:
    void RunFaults(int loop)
    {
        const char* kFaults[] = {"silent", "hang-up", "garbage"};
        for (int fault = 0; fault < 3; ++fault) {
            SCOPED_TRACE(kFaults[fault]);
            Begin(100.0, true);
            CRunEngine& e = this->e();
            e.m_fIncrE = 0.0f;
            for (int k = 0; k < 6; ++k) {
                e.m_block.F(k) = 0.1f * static_cast<float>(k);
                e.m_block.F(12 + k) = 0.03f;
            }
            e.m_fHighE = 0.5f;
            e.m_fSegments = 200;
            auto armed = std::make_shared<bool>(false);
            platform::SetEventPump([this, &e, fault, loop, armed] {
                // The garbage ends before the run does, so that the ESC pair is understood.
                if (*armed && fault == 2 && e.m_nPointCount >= 30) Emu(1).SetStreamGarbageAfter(-1);
                if (*armed || e.m_nPointCount < 12) return;
                *armed = true;
                // Three bytes into a cycle's first sum; IPAD: inside the window's highest reading.
                const long sent = static_cast<long>(Emu(1).Counts().sent) + (loop == 2 ? 17 : 23);
                if (fault == 0) Emu(1).SetStreamSilentAfter(sent);
                else if (fault == 1) Emu(1).SetStreamHangupAfter(sent);
                else Emu(1).SetStreamGarbageAfter(sent);
            });
            const uint32_t t0 = clock_.Now();
            if (loop == 0) e.RunDpa(nullptr);
            else if (loop == 1) e.RunTpaDual(nullptr);
            else e.RunIpad(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(*armed);
            EXPECT_LT(clock_.Now() - t0, 200000u);
            EXPECT_GE(e.m_nPointCount, 12);
            for (int k = 0; k < e.m_nPointCount; ++k) ASSERT_TRUE(std::isfinite(e.YBuffer()[k]));
            EXPECT_EQ(e.m_bLinkLost, fault < 2 ? 1 : 0);
        }
    }
};

TEST_F(PulseAmpFaultTest, Dpa) { RunFaults(0); }
TEST_F(PulseAmpFaultTest, TwoChannelTpa) { RunFaults(1); }
TEST_F(PulseAmpFaultTest, Ipad) { RunFaults(2); }

// ---- runs started by Run Experiment -------------------------------------------------------------

class PulseAmpRunsTest : public test::DocumentRunTest<Boxes> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (!HasFatalFailure()) StartOnResistor(kOhm);
    }
};

TEST_F(PulseAmpRunsTest, DpaRunsIntoTheDocumentAndLogsEveryCycle)
{
    ParamSet& p = Params(TECH_DPA);
    const float e[3] = {0.0f, 0.2f, 0.4f}, t[3] = {0.04f, 0.03f, 0.03f};
    for (int k = 0; k < 3; ++k) {
        p.m_fStepE[k] = e[k];
        p.m_fStepT[k] = t[k];
    }
    p.m_fSegments = 25;
    ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
    const ParamSet& d = doc_->m_presentParams;
    ASSERT_EQ(d.m_nPointCount, 25);
    EXPECT_NEAR(d.m_fSampleInterval, 0.1f, 1e-6);
    EXPECT_NEAR(d.m_fRunTime, 2.5f, 1e-5);
    EXPECT_NEAR(doc_->m_pXRaw[24], 2.5f, 1e-5);
    EXPECT_NEAR(doc_->m_pXRaw[25], 0.1f, 1e-5);
    // The two curves: the pulse currents; their difference is the signal shown.
    EXPECT_NEAR(std::fabs(doc_->m_pYRaw[10]), 0.2 / kOhm, 2 * kStep);
    EXPECT_NEAR(std::fabs(doc_->m_pYRaw[35]), 0.4 / kOhm, 2 * kStep);
    const std::vector<float> logged = test::RetrievedValues();
    ASSERT_EQ(logged.size(), 75u);
    EXPECT_NEAR(logged[72], 2.5f, 1e-5);
    EXPECT_FLOAT_EQ(logged[73], doc_->m_pYRaw[24]);
}

TEST_F(PulseAmpRunsTest, ScanningTpaAndIpadRunIntoTheDocument)
{
    {
        ParamSet& p = Params(TECH_TPA);
        const float e[3] = {0.0f, 0.1f, 0.2f}, t[3] = {0.4f, 0.3f, 0.3f};
        for (int k = 0; k < 3; ++k) {
            p.m_fStepE[k] = e[k];
            p.m_fStepT[k] = t[k];
        }
        p.m_fIncrE = 0.01f;
        p.m_fFinalE = 0.5f;
        p.m_fSegments = 1;
        ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
        const ParamSet& d = doc_->m_presentParams;
        ASSERT_EQ(d.m_nPointCount, 30);
        EXPECT_NEAR(doc_->m_pXRaw[0], 0.21f, 1e-4);
        EXPECT_NEAR(doc_->m_pXRaw[29], 0.5f, 1e-4);
        EXPECT_NEAR(d.m_fSampleInterval, 0.01f, 1e-7);
        EXPECT_FLOAT_EQ(d.m_fInitPN, 1.0f);
        // The retrieve file keeps the time before each current, not the potential.
        const std::vector<float> logged = test::RetrievedValues();
        ASSERT_EQ(logged.size(), 60u);
        EXPECT_NEAR(logged[0], 1.0f, 1e-5);
        EXPECT_NEAR(logged[58], 30.0f, 1e-3);
    }
    {
        ParamSet& p = Params(TECH_IPAD);
        const float e[6] = {0.0f, 0.2f, 0.0f, 0.0f, 0.1f, -0.1f};
        const float t[6] = {0.02f, 0.15f, 0.15f, 0.02f, 0.01f, 0.01f};
        for (int k = 0; k < 6; ++k) {
            p.m_fStepE[k] = e[k];
            p.m_fStepT[k] = t[k];
        }
        p.m_fSegments = 8;
        ASSERT_EQ(RunOnce(), 1) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
        const ParamSet& d = doc_->m_presentParams;
        ASSERT_EQ(d.m_nPointCount, 8);
        EXPECT_NEAR(doc_->m_pXRaw[0], 0.36f, 1e-5);
        EXPECT_NEAR(std::fabs(doc_->m_pYRaw[7]), 0.2 * 9830.0 / 20970.0 / kOhm, 3 * kStep);
    }
}

} // namespace
} // namespace qrx

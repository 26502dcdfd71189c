// DC offset compensation against the emulated instrument: the cell's DC leak and the
// converter's DC fault give the levels, the instrument's decoded state shows what was put on the
// offset output, and the frames show the order of the commands.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "run/run_engine.h"

namespace qrx {
namespace {

using test::Eventually;

class DcOffsetTest : public test::EmulatorPortsTest {
protected:
    void Start(double leakOhm, double dcFaultVolts, int hardwareOption = -1)
    {
        ResetCalibrationValues();
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = 0.0;
        o.ac.cell.leakOhm = leakOhm;
        o.ac.dcOffsetVolts = dcFaultVolts;
        o.ac.hardwareOption = hardwareOption;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        e_.m_nModel = kModelNumberSm00;
        e_.m_link.m_nModel = kModelNumberSm00;
        e_.m_block.F(73) = 1e-5f; // 10 us per conversion
        e_.m_nLineFrequency = 60;
        e_.SetRanges(1, 1);
        e_.SetERange(1);
        e_.CellOn();
    }
    void TearDown() override
    {
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
    }
    void Settle()
    {
        ASSERT_TRUE(Eventually([&] {
            uint8_t buf[256];
            size_t n = 0;
            CSerialLink link;
            do link.ReadAvailable(buf, sizeof buf, n);
            while (n > 0);
            return test::EmulatorSettled(Emu(1), *device_);
        }));
    }
    std::vector<uint16_t> Codes()
    {
        Settle();
        std::vector<uint16_t> codes;
        for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); }))
            codes.push_back(f.code);
        return codes;
    }
    // The codes sent since `from` frames.
    std::vector<uint16_t> CodesSince(size_t from)
    {
        const auto all = Codes();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    }
    double BiasVolts()
    {
        Settle();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.CurrentBiasVolts(); });
    }

    CRunEngine e_;
};

// The setting operations of the front end on the wire.
using AcFrontEndWireTest = DcOffsetTest;

// The host's sensitivity split read back through the instrument's current path.
class AcCurrentPathTest : public DcOffsetTest {
protected:
    struct Case {
        int index;
        float hz;
        bool ft;
        double ampsPerVolt; // 10^-index, or the booster's top ranges
    };
    // For each case: the split goes out (cell configuration word, option module), a DC current
    // through the cell's leak is summed by command 7 as the offset compensation sums it, and
    // that level times the host's amperes per volt must give the current back.
    void Check(const std::vector<Case>& cases)
    {
        // The host learns the option as a run does.
        e_.m_nGainMode = e_.QueryHardwareOption();
        e_.SetPotentials(1.0f, 0.0f);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "index " << c.index << " at " << c.hz << " Hz" << (c.ft ? " (FT)" : ""));
            // A leak that gives about 2 V at the converter's output.
            const double ohm = 1.0 / (2.0 * c.ampsPerVolt);
            const double amps = OnInstrument(1, [ohm](emulator::Instrument& i) {
                emulator::AcCellOptions o;
                o.spec = "r:1000";
                o.leakOhm = ohm;
                std::string error;
                EXPECT_TRUE(i.State().ac.cell.Configure(o, emulator::CellParams{}, error)) << error;
                return i.AppliedVolts() / ohm;
            });
            if (c.ft) e_.SetSensitivityForFrequencyFt(c.index, c.hz);
            else e_.SetSensitivityForFrequency(c.index, c.hz);
            EXPECT_FLOAT_EQ(e_.m_block.F(473), static_cast<float>(c.ampsPerVolt));
            float level = 0;
            ASSERT_TRUE(e_.ReadDcSum(e_.DcSumCount(), level));
            EXPECT_NEAR(level * e_.m_block.F(473) / amps, 1.0, 5e-3) << level << " V";
        }
    }
};

TEST_F(DcOffsetTest, SumCountFollowsTheMains)
{
    CRunEngine e;
    e.m_block.F(73) = 1e-5f;
    e.m_nLineFrequency = 60;
    EXPECT_EQ(e.DcSumCount(), 1666);
    e.m_nLineFrequency = 50;
    EXPECT_EQ(e.DcSumCount(), 2000);
    e.m_block.F(73) = 0.0f;
    EXPECT_EQ(e.DcSumCount(), 1);
}

TEST_F(DcOffsetTest, DisabledSendsNothing)
{
    Start(1000.0, 0.0);
    const size_t before = Codes().size();
    e_.m_bDcOffsetComp = 0;
    e_.m_bDcOverflow = 1;
    EXPECT_EQ(e_.CompensateDcOffset(), 0.0f);
    EXPECT_EQ(e_.m_bDcOverflow, 0);
    EXPECT_TRUE(CodesSince(before).empty());
}

TEST_F(DcOffsetTest, LeakThroughTheStagesIsCancelledAtTheConverterScale)
{
    Start(1000.0, 0.0);
    // 3 mV over 1 kOhm: 3 uA, 0.03 V at 1e-4 A/V, 3 V behind two x10 stages.
    e_.SetPotentials(0.003f, 0.0f);
    e_.m_block.I(209) = 4;
    e_.m_block.I(213) = 0;
    e_.m_block.I(214) = 1;
    e_.m_block.I(215) = 1;
    e_.SetCellConfig(4, 0, 1, 1);
    e_.m_bDcOffsetComp = 1;
    const size_t before = Codes().size();
    const float offset = e_.CompensateDcOffset();
    EXPECT_NEAR(offset, -0.03, 2e-3);
    EXPECT_EQ(e_.m_bDcOverflow, 0);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{7, 11, 120, 7, 120, 11}));
    EXPECT_NEAR(BiasVolts(), offset, 1e-3);
    // The residual now lies inside the dead band: one sum, the offset kept.
    const size_t again = Codes().size();
    EXPECT_EQ(e_.CompensateDcOffset(), offset);
    EXPECT_EQ(CodesSince(again), (std::vector<uint16_t>{7}));
}

TEST_F(DcOffsetTest, ConverterFaultCancelledAndOverflowReported)
{
    Start(0.0, 2.5);
    e_.m_block.I(209) = 4;
    e_.SetCellConfig(4, 0, 0, 0);
    e_.m_bDcOffsetComp = 1;
    EXPECT_NEAR(e_.CompensateDcOffset(), -2.5, 2e-3);
    EXPECT_EQ(e_.m_bDcOverflow, 0);

    // At its limit in the needed direction nothing is measured again.
    e_.m_fDcOffsetVolts = -10.0f;
    const size_t before = Codes().size();
    OnInstrument(1, [](emulator::Instrument& i) { i.State().ac.dcOffsetVolts = 12.0; });
    EXPECT_EQ(e_.CompensateDcOffset(), -10.0f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{7}));

    // A level beyond 9.9 V (the converter clips at 10 V): overflow, the output left at 0 V.
    e_.m_fDcOffsetVolts = 1.0f;
    EXPECT_EQ(e_.CompensateDcOffset(), 1.0f);
    EXPECT_EQ(e_.m_bDcOverflow, 1);
    EXPECT_NEAR(BiasVolts(), 0.0, 1e-3);
}

TEST_F(DcOffsetTest, DeadBandLimitAndOverflowEdges)
{
    // The converter's DC fault gives the level of both sums (it sits behind the stages). At
    // 50 Hz mains 2000 conversions are summed: the sums of these levels are whole numbers, so
    // 0.5 V reads as 0.5 V exactly.
    Start(0.0, 0.0);
    e_.m_nLineFrequency = 50;
    e_.m_block.I(209) = 4;
    e_.SetCellConfig(4, 0, 0, 0);
    e_.m_bDcOffsetComp = 1;
    const std::vector<uint16_t> once{7}, full{7, 11, 120, 7, 120, 11}, overflow{7, 11, 120, 7, 120};
    const struct {
        double level;
        float before;
        const std::vector<uint16_t>& codes;
        float after;
        int overflow;
    } cases[] = {
        {0.3, 0.25f, once, 0.25f, 0},     {-0.3, 0.25f, once, 0.25f, 0}, {0.5, 0.0f, full, -0.5f, 0},
        {-0.5, 0.0f, full, 0.5f, 0},      {-2.0, 10.0f, once, 10.0f, 0}, {2.0, -10.0f, once, -10.0f, 0},
        {-2.0, -10.0f, full, 2.0f, 0},    {9.9, 0.0f, full, -9.9f, 0},   {9.95, 0.7f, overflow, 0.7f, 1},
        {-12.0, 0.7f, overflow, 0.7f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " V with " << c.before << " V on the output");
        e_.SetIBias(0.0f);
        OnInstrument(1, [&c](emulator::Instrument& i) { i.State().ac.dcOffsetVolts = c.level; });
        e_.m_fDcOffsetVolts = c.before;
        const size_t before = Codes().size();
        EXPECT_NEAR(e_.CompensateDcOffset(), c.after, 1e-3);
        EXPECT_EQ(e_.m_bDcOverflow, c.overflow);
        EXPECT_EQ(CodesSince(before), c.codes);
        if (c.overflow) EXPECT_NEAR(BiasVolts(), 0.0, 1e-3);
        else if (c.codes.size() > 1) { EXPECT_NEAR(BiasVolts(), c.after, 1e-3); }
    }
}

TEST_F(DcOffsetTest, SilentInstrumentEndsTheSumAtItsDueTime)
{
    Start(0.0, 3.0);
    e_.m_block.I(209) = 4;
    e_.SetCellConfig(4, 0, 0, 0);
    e_.m_bDcOffsetComp = 1;
    e_.m_fDcOffsetVolts = 0.25f;
    Codes();
    // The link check of command 7 is answered, the sum is not.
    Emu(1).SetStreamSilentAfter(static_cast<long>(Emu(1).Counts().sent) + 2);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(e_.CompensateDcOffset(), 0.25f);
    const uint32_t spent = clock_.Now() - t0;
    // Due after twice 1666 conversions of 10 us plus 5 s.
    EXPECT_GE(spent, 5033u);
    EXPECT_LT(spent, 5033u + 500u);
    EXPECT_EQ(e_.m_bLinkLost, 1);
}

TEST_F(DcOffsetTest, StopDuringTheSumEndsItAtOnce)
{
    Start(0.0, 3.0);
    e_.m_block.I(209) = 4;
    e_.SetCellConfig(4, 0, 0, 0);
    e_.m_bDcOffsetComp = 1;
    Codes();
    Emu(1).SetStreamSilentAfter(static_cast<long>(Emu(1).Counts().sent) + 2);
    const uint32_t due = clock_.Now() + 50;
    platform::SetEventPump([this, due] {
        if (clock_.Now() >= due) g_bStopRequest = 1;
    });
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(e_.CompensateDcOffset(), 0.0f);
    EXPECT_LT(clock_.Now() - t0, 1000u); // the stop sequence, not the 5 s due time
    EXPECT_EQ(e_.m_block.I(172), 1);
    platform::SetEventPump({});
    g_bStopRequest = 0;
}

TEST_F(AcFrontEndWireTest, RangeResetsAFactorOutOfBounds)
{
    Start(0.0, 0.0);
    g_fERangeDacScale[0] = 1.2f;
    const size_t before = Codes().size();
    e_.SelectPotentialRange(0.3f);
    EXPECT_EQ(e_.m_block.I(270), 2);
    EXPECT_EQ(g_fERangeDacScale[0], 1.0f);
    EXPECT_FLOAT_EQ(e_.m_block.F(102), 0.65535f / 32768.0f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{74}));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().eRange; }), 2);
    // A calibrated factor within bounds is used.
    g_fERangeDacScale[2] = 1.05f;
    e_.SelectPotentialRange(0.0445f);
    EXPECT_EQ(e_.m_block.I(270), 4);
    EXPECT_FLOAT_EQ(e_.m_block.F(102), 1.05f * 0.05f / 32768.0f);
}

TEST_F(AcFrontEndWireTest, PotentialGainGoesOutByMode)
{
    Start(0.0, 0.0);
    e_.m_fAmplitude = 0.001f;
    e_.m_block.I(213) = 1; // the run's own current stages stay in the block
    e_.m_nImpMode = 0;
    size_t before = Codes().size();
    EXPECT_FLOAT_EQ(e_.SelectPotentialGain(0.0f, 10.0f), 1000.0f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{11, 8}));
    auto st = OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    EXPECT_EQ(st.gainStages, (std::array<uint16_t, 3>{1, 1, 1}));
    EXPECT_EQ(e_.m_block.I(213), 1);
    EXPECT_EQ(e_.m_block.I(214), 0);
    e_.m_nImpMode = 1;
    before = Codes().size();
    EXPECT_FLOAT_EQ(e_.SelectPotentialGain(0.1f, 200000.0f), 10.0f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{5, 123}));
    st = OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    EXPECT_EQ(st.eGainStages, (std::array<uint16_t, 3>{0, 1, 0}));
    EXPECT_EQ(st.e2Mode, 1);
    EXPECT_EQ(e_.m_block.I(217), 0);
}

TEST_F(AcFrontEndWireTest, SensitivityFilterAndRangeModule)
{
    Start(0.0, 0.0);
    size_t before = Codes().size();
    e_.SetSensitivityForFrequency(10, 0.5f); // code 9 with the 64-stage; decade 9, RC 0
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{120, 117}));
    auto st = OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    EXPECT_EQ(st.sensitivity, 9);
    EXPECT_EQ(st.gainStages, (std::array<uint16_t, 3>{0, 0, 1}));
    EXPECT_EQ(st.rcFilter, 0);
    EXPECT_EQ(e_.m_iSensIndex, 10);
    EXPECT_EQ(e_.m_iRcFilter, 0);

    e_.m_nGainMode = 22;
    before = Codes().size();
    e_.ChooseGainStages(9, 0.5f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{64}));
    EXPECT_EQ(e_.m_block.I(222), 3);
    st = OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    EXPECT_TRUE(st.ac.optionModuleIn);
    EXPECT_EQ(st.ac.optionWord1, 0);
    EXPECT_EQ(st.ac.optionWord2, 1);
    before = Codes().size();
    e_.ChooseGainStages(5, 0.5f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{65}));
    // FT: keyed on the index; 12 puts the third stage in with word 1 = 2.
    before = Codes().size();
    e_.SetSensitivityForFrequencyFt(12, 100.0f);
    EXPECT_EQ(CodesSince(before), (std::vector<uint16_t>{64, 120}));
    EXPECT_EQ(e_.m_block.I(222), 3 + 64);
    st = OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    EXPECT_EQ(st.ac.optionWord1, 2);
    EXPECT_EQ(st.ac.optionWord2, 1);
    // The module's 10^-11 A/V on code 3, the third stage making it 10^-12.
    EXPECT_NEAR(OnInstrument(1, [](emulator::Instrument& i) { return i.AmpsPerVolt(); }), 1e-11, 1e-17);
}

TEST_F(AcFrontEndWireTest, LongSettlingWaitsSeeStop)
{
    Start(0.0, 0.0);
    // 0.0005 Hz (decade 12) on resistor code 9: RC code 3, a 3 s settling wait.
    uint32_t t0 = clock_.Now();
    e_.SetFilterForFrequency(0.0005f, 9);
    EXPECT_GE(clock_.Now() - t0, 3100u); // the filter command's 100 ms, then 3 s
    EXPECT_LT(clock_.Now() - t0, 3400u);
    EXPECT_EQ(e_.m_iRcFilter, 3);
    Settle();
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().rcFilter; }), 3);

    const uint32_t due = clock_.Now() + 500;
    platform::SetEventPump([this, due] {
        if (clock_.Now() >= due) g_bStopRequest = 1;
    });
    t0 = clock_.Now();
    e_.SetFilterForFrequency(0.00005f, 9); // 30 s
    EXPECT_LT(clock_.Now() - t0, 700u);
    platform::SetEventPump({});
    g_bStopRequest = 0;
}

TEST_F(AcCurrentPathTest, WithoutOptions)
{
    Start(1000.0, 0.0);
    Check({{0, 1000.0f, false, 1.0},
           {5, 5000.0f, false, 1e-5},
           {5, 150000.0f, false, 1e-5},
           {10, 0.5f, false, 1e-10},
           {12, 0.5f, false, 1e-12},
           {7, 20000.0f, true, 1e-7},
           {11, 0.5f, true, 1e-11}});
}

TEST_F(AcCurrentPathTest, BoosterTopRangesAndTheLadderOneCodeLower)
{
    // With the booster index 0 is 0.2 A/V on code 0 and index 1 0.02 A/V on code 0 with the
    // third stage; every other index takes the code below its usual one and still reads
    // 10^-index A/V.
    Start(1000.0, 0.0, 3);
    Check({{0, 1000.0f, false, 0.2},
           {1, 1000.0f, false, 0.02},
           {2, 1000.0f, false, 0.01},
           {5, 5000.0f, false, 1e-5},
           {12, 0.5f, false, 1e-12},
           {0, 100.0f, true, 0.2},
           {1, 100.0f, true, 0.02},
           {4, 100.0f, true, 1e-4},
           {9, 0.5f, true, 1e-9}});
    EXPECT_EQ(e_.m_block.I(209), 7); // 8 + 64 in the FT table, one code lower
}

TEST_F(AcCurrentPathTest, RangeModuleTakesTheLowestRanges)
{
    // Option 22: from 10^-8 A/V down the module stands in for resistor codes 8 and 9 (on code
    // 3); an index whose split stays below code 8 leaves it as it is, a low index takes it out.
    Start(1000.0, 0.0, 22);
    Check({{8, 0.5f, false, 1e-8},
           {9, 0.5f, false, 1e-9},
           {10, 0.5f, false, 1e-10},
           {11, 0.5f, false, 1e-11},
           {12, 0.5f, false, 1e-12},
           {8, 5.0f, false, 1e-8},
           {5, 0.5f, false, 1e-5},
           {8, 100.0f, true, 1e-8},
           {9, 100.0f, true, 1e-9},
           {10, 100.0f, true, 1e-10},
           {11, 100.0f, true, 1e-11},
           {12, 100.0f, true, 1e-12},
           {6, 100.0f, true, 1e-6}});
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().ac.optionModuleIn; }));
}

} // namespace
} // namespace qrx

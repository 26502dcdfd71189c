// The data modes end to end: the emulated instrument encodes one point of a layout from its
// cell, the engine's readers take it off the link value by value in the layout's widths, and
// the values convert back into the cell's current, potential and auxiliary voltage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "emulator/data_encoder.h"
#include "link/data_mode.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using emulator::ChannelSignal;
using emulator::PointFeed;
using test::Eventually;

// The emulator's resistor cell (Ru 100 ohm, R 100 kohm) settled at the applied -0.5 V, and a
// second electrode at E2 = 0.3 V: currents E / (Ru + R), anodic positive.
constexpr double kApplied = -0.5, kE2 = 0.3, kCellOhms = 100100.0, kAux = 0.25;
constexpr double kCurrent1 = kApplied / kCellOhms, kCurrent2 = kE2 / kCellOhms;

class DataModeRoundTripTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        engine_.m_link.m_nModel = kModelNumberSm00;
        engine_.m_nTechnique = TECH_IT;
        for (int c = 0; c < 2; ++c) {
            engine_.m_block.F(106 + c) = 10.0f;
            engine_.m_block.F(74 + c) = 0.0f;
            engine_.m_block.F(76 + c) = 1.0f;
        }
        engine_.SetSensitivityIndex(5);
        engine_.SetPotentials(0.0f, static_cast<float>(kApplied));
        engine_.CellOn();
        ASSERT_TRUE(
            Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }); }));
        OnInstrument(1, [](emulator::Instrument& i) {
            emulator::InstrumentState& s = i.State();
            s.adcRanges = {1, 1}; // both converters on their 10 V range
            s.sensitivity2 = 5;   // 1e-6 A/V
            s.e2Mode = 0;
            // The program sends the E2 word as the negated potential.
            s.e2Code = static_cast<uint16_t>(std::lround(32768.0 - kE2 * 32767.0 / (10.0 * 1.02564)));
            return 0;
        });
        // The double layer charges within a millisecond of emulated time; until it has, the
        // cell draws the charging current.
        ASSERT_TRUE(Eventually([&] {
            return OnInstrument(1, [](emulator::Instrument& i) {
                return std::fabs(i.Cell().Current() - kCurrent1) < 1e-3 * std::fabs(kCurrent1);
            });
        }));
    }
    void TearDown() override
    {
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }

    // The instrument sends one group; waits until it is on the wire.
    void Send(const DataModeLayout& l, const PointFeed& feed, size_t bytes)
    {
        const uint64_t before = Emu(1).Counts().sent;
        OnInstrument(1, [&](emulator::Instrument& i) {
            emulator::SendDataGroup(i, l, feed);
            return 0;
        });
        ASSERT_TRUE(Eventually([&] { return Emu(1).Counts().sent >= before + bytes; }));
    }

    // Reads one group off the link and checks every value against the cell; returns the
    // one-byte values (sensitivity, status, dropped and overflow bytes) in stream order.
    std::vector<int> ReadAndCheck(const DataModeLayout& l, const PointFeed& feed)
    {
        std::vector<int> bytes;
        double perVolt[3] = {0.0, 1e-5, 1e-6}; // A/V by channel until a sensitivity byte says
        for (int k = 0; k < l.count; ++k) {
            const DataValue& v = l.values[static_cast<size_t>(k)];
            SCOPED_TRACE("value " + std::to_string(k));
            const float raw = engine_.ReadValue(nullptr, v.bytes);
            EXPECT_EQ(engine_.m_block.I(172), 0);
            if (v.kind != DataValueKind::Value) {
                bytes.push_back(static_cast<int>(raw));
                if (v.kind == DataValueKind::Sensitivity)
                    perVolt[v.channel] = std::pow(10.0, -(raw + (v.channel == 2 ? 1.0 : 0.0)));
                continue;
            }
            const float n = v.bytes > 2 ? static_cast<float>(feed.counts[v.divisor]) : 1.0f;
            const double volts = engine_.ValueToVolts(raw, v.channel, n);
            switch (v.channel == 2 ? feed.channel2 : feed.channel1) {
            case ChannelSignal::Current: // cathodic positive: -volts x A/V
                EXPECT_NEAR(-volts * perVolt[v.channel], -kCurrent1, 0.01 * std::fabs(kCurrent1));
                break;
            case ChannelSignal::SecondCurrent:
                EXPECT_NEAR(-volts * perVolt[v.channel], -kCurrent2, 0.01 * std::fabs(kCurrent2));
                break;
            case ChannelSignal::Potential: EXPECT_NEAR(-volts, kApplied, 0.002); break;
            case ChannelSignal::Auxiliary: EXPECT_NEAR(-volts, kAux, 0.002); break;
            case ChannelSignal::CellPotential: // the current-controlled signals are not fed here
            case ChannelSignal::CellCurrent: ADD_FAILURE() << "unexpected current-controlled signal"; break;
            }
        }
        return bytes;
    }

    std::vector<int> RoundTrip(DataLoop loop, int mode, const PointFeed& feed)
    {
        SCOPED_TRACE("loop " + std::to_string(static_cast<int>(loop)) + " mode " + std::to_string(mode));
        DataModeLayout l;
        EXPECT_TRUE(DataModeLayoutOf(loop, mode, &l));
        Send(l, feed, DataGroupBytes(l));
        std::vector<int> bytes = ReadAndCheck(l, feed);
        EXPECT_EQ(g_hComPort->BytesQueued(), 0);
        return bytes;
    }

    CRunEngine engine_;
};

PointFeed Feed(ChannelSignal one, ChannelSignal two, std::array<uint32_t, 5> counts = {1, 1, 1, 1, 1})
{
    PointFeed f;
    f.channel1 = one;
    f.channel2 = two;
    f.counts = counts;
    f.auxiliaryVolts = kAux;
    return f;
}

TEST_F(DataModeRoundTripTest, EveryWidthOfEveryNewLayoutCarriesTheCell)
{
    const auto cur = ChannelSignal::Current, second = ChannelSignal::SecondCurrent;
    const auto pot = ChannelSignal::Potential, aux = ChannelSignal::Auxiliary;
    const struct {
        DataLoop loop;
        int mode;
        PointFeed feed;
    } cases[] = {
        {DataLoop::CvTwoChannel, 42, Feed(cur, second)},
        {DataLoop::CvTwoChannel, 54, Feed(cur, second, {600, 1, 1, 1, 1})},
        {DataLoop::CvTwoChannelSwapped, 62, Feed(cur, second)},
        {DataLoop::CvTwoChannelSwapped, 65, Feed(cur, second, {100000, 1, 1, 1, 1})},
        {DataLoop::CvTwoChannelSwapped, 74, Feed(cur, second, {40000, 1, 1, 1, 1})},
        {DataLoop::ItTwoChannel, 23, Feed(cur, aux, {255, 1, 1, 1, 1})},
        {DataLoop::Acv, 1, Feed(cur, second, {1250, 1, 1, 1, 1})},
        {DataLoop::Ftacv, 0, Feed(cur, second)},
        {DataLoop::DpaTwoChannel, 0, Feed(cur, second, {1, 300, 70000, 1, 1})},
        {DataLoop::Ddpa, 1, Feed(cur, second, {1, 10, 300, 70000, 16776960})},
        {DataLoop::TpaTwoChannel, 0, Feed(cur, second, {1, 1, 512, 1, 1})},
        {DataLoop::Ipad, 0, Feed(cur, second, {5000, 1, 1, 1, 1})},
        {DataLoop::SsfSweep, 14, Feed(cur, aux, {5000, 1, 1, 1, 1})},
        {DataLoop::SsfStep, 3, Feed(cur, aux, {200, 1, 1, 1, 1})},
        {DataLoop::Step, 1, Feed(cur, aux)},
        {DataLoop::Cp, 1, Feed(pot, aux)},
        {DataLoop::Cp, 4, Feed(pot, aux, {60000, 1, 1, 1, 1})},
        {DataLoop::CpTwoChannel, 11, Feed(pot, aux)},
        {DataLoop::CpTwoChannel, 13, Feed(pot, aux, {255, 1, 1, 1, 1})},
        {DataLoop::CpTwoChannel, 19, Feed(pot, second, {65535, 1, 1, 1, 1})},
        {DataLoop::Cpcr, 3, Feed(pot, aux, {100, 1, 1, 1, 1})},
        {DataLoop::Istep, 4, Feed(pot, aux, {3000, 1, 1, 1, 1})},
        {DataLoop::Ecn, 5, Feed(cur, aux, {99000, 1, 1, 1, 1})},
        {DataLoop::EcnTwoChannel, 5, Feed(cur, pot, {49000, 1, 1, 1, 1})},
        {DataLoop::Be, 3, Feed(cur, aux, {10, 1, 1, 1, 1})},
        {DataLoop::BeAutoSensitivity, 5, Feed(cur, aux, {99700, 1, 1, 1, 1})},
        {DataLoop::Hmv, 0, Feed(cur, aux, {2000, 1, 1, 1, 1})},
        {DataLoop::SisecmSweep, 5, Feed(cur, aux, {70000, 1, 1, 1, 1})},
        {DataLoop::SisecmStep, 4, Feed(cur, aux, {1000, 1, 1, 1, 1})},
        {DataLoop::Lvdt, 0, Feed(cur, aux, {25000, 1, 1, 1, 1})},
        {DataLoop::LvdtSine, 0, Feed(cur, aux, {100, 1, 1, 1, 1})},
        {DataLoop::Smpl, 2, Feed(cur, aux, {256, 1, 1, 1, 1})},
    };
    for (const auto& c : cases) RoundTrip(c.loop, c.mode, c.feed);
}

TEST_F(DataModeRoundTripTest, SensitivityBytesReportTheRangeInForce)
{
    PointFeed f = Feed(ChannelSignal::Current, ChannelSignal::SecondCurrent, {40000, 1, 1, 1, 1});
    // Fixed ranges: the codes the program set.
    EXPECT_EQ(RoundTrip(DataLoop::CvTwoChannelSwapped, 74, f), (std::vector<int>{5, 5}));
    // The instrument ranging itself picks the most sensitive range that keeps the converter
    // within 8 V: about 5.0e-6 A needs 1e-6 A/V (5 V; 1e-7 A/V would give 50 V), code 6; about
    // 3.0e-6 A on channel 2 needs 1e-6 A/V there too, word 5.
    f.autoSensitivity = true;
    EXPECT_EQ(RoundTrip(DataLoop::CvTwoChannel, 54, f), (std::vector<int>{6, 5}));
    EXPECT_EQ(RoundTrip(DataLoop::BeAutoSensitivity, 4, f), (std::vector<int>{6}));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return static_cast<int>(i.State().sensitivity); }), 6);
}

TEST_F(DataModeRoundTripTest, StatusRecordsAndTheEndOfTheStream)
{
    PointFeed f = Feed(ChannelSignal::Potential, ChannelSignal::Auxiliary);
    f.status = 1;
    // Status, the byte to drop (0), the potential.
    EXPECT_EQ(RoundTrip(DataLoop::Cp, 1, f), (std::vector<int>{1, 0}));
    f.status = 3;
    EXPECT_EQ(RoundTrip(DataLoop::CpTwoChannel, 16, f), (std::vector<int>{3, 0}));
    // The end status comes alone.
    f.status = kDataEndStatus;
    DataModeLayout l;
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::CpTwoChannel, 14, &l));
    Send(l, f, 1);
    EXPECT_EQ(engine_.ReadByte(nullptr), kDataEndStatus);
    EXPECT_EQ(g_hComPort->BytesQueued(), 0);
}

TEST_F(DataModeRoundTripTest, TheOverflowByteTellsASaturatedConverter)
{
    DataModeLayout l;
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::Hmv, 0, &l));
    PointFeed f = Feed(ChannelSignal::Current, ChannelSignal::Auxiliary, {2000, 1, 1, 1, 1});
    EXPECT_EQ(RoundTrip(DataLoop::Hmv, 0, f), (std::vector<int>{0}));
    // At 1e-9 A/V the cell's 5e-6 A is far beyond the converter's 10 V.
    engine_.SetSensitivityIndex(9);
    ASSERT_TRUE(Eventually(
        [&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().sensitivity == 9; }); }));
    Send(l, f, DataGroupBytes(l));
    const float fast = engine_.ReadValue(nullptr, 5), slow = engine_.ReadValue(nullptr, 5);
    EXPECT_EQ(fast, slow);
    EXPECT_GT(std::fabs(engine_.ValueToVolts(fast, 1, 2000.0f)), 9.8f);
    EXPECT_EQ(engine_.ReadByte(nullptr), 1);
}

} // namespace
} // namespace qrx

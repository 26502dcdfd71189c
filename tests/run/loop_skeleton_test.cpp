// The acquisition skeleton of the DC loops, driven by a small loop of the plainest shape (one
// 2-byte conversion per point) against the emulated instrument with a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/data_mode.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// The screen shows the live plot at most this often.
constexpr uint32_t kDisplayIntervalMs = 40;

class LoopSkeletonTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        StartEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        engine_.m_link.m_nModel = kModelNumberSm00;
        engine_.m_nTechnique = TECH_IT;
        engine_.m_nDropCount = 0;
        engine_.m_fQuietTime = 0.0f;
        engine_.m_block.F(473) = 1e-6f;
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    void InstrumentSends(const std::vector<uint8_t>& bytes)
    {
        const uint64_t before = Emu(1).Counts().sent;
        OnInstrument(1, [&](emulator::Instrument& i) {
            i.Send(bytes);
            return 0;
        });
        ASSERT_TRUE(Eventually([&] { return Emu(1).Counts().sent >= before + bytes.size(); }));
    }
    int Count(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    // The loop: the prologue, then `points` points of one 2-byte conversion each, X the time;
    // the instrument sends `stream` once the prologue is over.
    void SmallLoop(int points, const std::vector<uint8_t>& stream = {})
    {
        if (engine_.RunPrologue(nullptr, false)) return;
        if (!stream.empty()) InstrumentSends(stream);
        for (int k = 0; k < points; ++k) {
            const float s = engine_.ReadValue(nullptr, 2);
            if (engine_.m_block.I(172)) return;
            const float v = engine_.ValueToVolts(s, 1, 1.0f);
            engine_.CheckOverflow(nullptr, v, 1);
            const float y = engine_.CurrentOfVolts(v, 1);
            if (engine_.FinishPoint(nullptr, k, 0.1f * static_cast<float>(k), y, "t")) return;
        }
    }

    CRunEngine engine_;
};

TEST_F(LoopSkeletonTest, StopDuringTheFirstReadLeavesNoPoint)
{
    engine_.XBuffer()[0] = 123.0f;
    const uint32_t due = clock_.Now() + 30;
    platform::SetEventPump([this, due] {
        if (clock_.Now() >= due) g_bStopRequest = 1;
    });
    SmallLoop(3);
    EXPECT_EQ(engine_.m_nPointCount, 0);
    EXPECT_EQ(engine_.XBuffer()[0], 123.0f);
    EXPECT_EQ(engine_.m_block.I(172), 1);
}

TEST_F(LoopSkeletonTest, ValuesBecomeCurrentsWithTheChosenSign)
{
    // 1 V below mid-scale on the 10 V range: 32768 - 3276.8 -> code 29491 (0x7333).
    engine_.m_bCathodicPositive = 1;
    SmallLoop(1, {0x33, 0x73});
    ASSERT_EQ(engine_.m_nPointCount, 1);
    const float cathodic = engine_.YBuffer()[0];
    const float volts = ((29491.0f - 32768.0f) * 10.0f / 32768.0f);
    EXPECT_FLOAT_EQ(cathodic, -volts * 1e-6f);
    engine_.m_bCathodicPositive = 0;
    engine_.m_nPointCount = 0;
    SmallLoop(1, {0x33, 0x73});
    ASSERT_EQ(engine_.m_nPointCount, 1);
    EXPECT_FLOAT_EQ(engine_.YBuffer()[0], -cathodic);
}

TEST_F(LoopSkeletonTest, OverflowBeepsOnceAndShowsItsTextEveryTime)
{
    EXPECT_FALSE(engine_.CheckOverflow(nullptr, 9.8f, 1)); // the limit itself is no overflow
    EXPECT_TRUE(engine_.CheckOverflow(nullptr, -9.81f, 1));
    EXPECT_EQ(boxes_.beeps, 1);
    engine_.m_szStatus.clear();
    EXPECT_TRUE(engine_.CheckOverflow(nullptr, 9.9f, 1));
    EXPECT_EQ(engine_.m_szStatus, "Overflow!");
    EXPECT_EQ(boxes_.beeps, 1);
    EXPECT_EQ(engine_.m_block.I(173), 1);
    // The second channel keeps its own record.
    EXPECT_TRUE(engine_.CheckOverflow(nullptr, 9.9f, 2, "Channel 2 overflow!"));
    EXPECT_EQ(boxes_.beeps, 2);
    EXPECT_EQ(engine_.m_block.I(174), 1);
}

TEST_F(LoopSkeletonTest, AFarCurrentIsStoredAsItIs)
{
    // Full negative scale: 10 V -> 1e-5 A, ten times the plot's range.
    engine_.m_bCathodicPositive = 1;
    engine_.m_plot.m_fYMin = -1e-6f;
    engine_.m_plot.m_fYMax = 1e-6f;
    SmallLoop(1, {0x00, 0x00});
    ASSERT_EQ(engine_.m_nPointCount, 1);
    EXPECT_FLOAT_EQ(engine_.YBuffer()[0], 1e-5f);
}

TEST_F(LoopSkeletonTest, MercuryDropsOnlyWhenCounted)
{
    SmallLoop(0);
    EXPECT_TRUE(Eventually([&] { return Count(CMD_CELL_ON) == 1; }));
    EXPECT_EQ(Count(CMD_MERCURY_DROP), 0);
    engine_.m_nDropCount = 2;
    const uint32_t t0 = clock_.Now();
    SmallLoop(0);
    EXPECT_GE(clock_.Now() - t0, 700u);
    EXPECT_TRUE(Eventually([&] { return Count(CMD_MERCURY_DROP) == 2; }));
}

TEST_F(LoopSkeletonTest, EveryWidthCarriesTheCellCurrent)
{
    // A resistor-like cell at -0.5 V: 0.5 / 100100 A (anodic sign negative) at 1e-5 A/V.
    engine_.m_bCathodicPositive = 1;
    engine_.m_block.F(473) = 1e-5f;
    engine_.SetSensitivityIndex(5);
    engine_.SetPotentials(0.0f, -0.5f);
    engine_.CellOn();
    ASSERT_TRUE(Eventually([&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }); }));
    const double model = 0.5 / 100100.0;
    // The double layer charges within a millisecond of emulated time; until it has, the cell
    // draws the charging current.
    ASSERT_TRUE(Eventually([&] {
        return OnInstrument(
            1, [&](emulator::Instrument& i) { return std::fabs(i.Cell().Current() + model) < 1e-3 * model; });
    }));
    for (int width : {2, 3, 4, 5}) {
        const uint32_t n = width == 3 ? 200 : 20000;
        OnInstrument(1, [&](emulator::Instrument& i) {
            i.SendConversionSum(0, n, width);
            return 0;
        });
        const float s = engine_.ReadValue(nullptr, width);
        const float v = engine_.ValueToVolts(s, 1, width == 2 ? 1.0f : static_cast<float>(n));
        EXPECT_NEAR(engine_.CurrentOfVolts(v, 1), model, 0.01 * model) << width;
    }
}

TEST_F(LoopSkeletonTest, AStatusLineAndTheLogOfABurstGoOutOnceTheyAreDue)
{
    // Points that come faster than the screen is shown write the newest status text at most
    // every display interval; the last point of the run, and a quiet line, put it out at once.
    const int32_t savedOption = g_appSettings.g_bSaveRetrieveData;
    g_appSettings.g_bSaveRetrieveData = 1;
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    engine_.m_block.I(180) = 9600;
    engine_.m_block.I(292) = 6;
    ASSERT_EQ(engine_.OpenRetrieveFile(), 1);
    const std::string path = platform::RetrievePath();
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const std::string& t : rec.Texts())
            if (t.rfind("point ", 0) == 0) out.push_back(t.substr(0, 8));
        return out;
    };
    clock_.Advance(100);
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(engine_.FinishPoint(&dc, k, float(k), 0.0f, "point " + std::to_string(k) + " "), 0);
    EXPECT_EQ(engine_.m_szStatus, "point 3 ");
    EXPECT_EQ(drawn(), (std::vector<std::string>{"point 0 "}));
    EXPECT_EQ(std::filesystem::file_size(path), 676u + 8u); // the first point went out with its text
    // The line falls quiet: a wait puts out the newest text and the logged values.
    clock_.Advance(kDisplayIntervalMs);
    engine_.UpdateRunDisplay(&dc);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"point 0 ", "point 3 "}));
    EXPECT_EQ(std::filesystem::file_size(path), 676u + 4u * 8u);
    // Point 4 is held back; point 5, the last, goes out at once with its values.
    ASSERT_EQ(engine_.FinishPoint(&dc, 4, 4.0f, 0.0f, "point 4 "), 0);
    ASSERT_EQ(engine_.FinishPoint(&dc, 5, 5.0f, 0.0f, "point 5 "), 0);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"point 0 ", "point 3 ", "point 5 "}));
    EXPECT_EQ(std::filesystem::file_size(path), 676u + 6u * 8u);
    engine_.CloseRetrieveFile();
    g_appSettings.g_bSaveRetrieveData = savedOption;
}

TEST(DataModes, LayoutsByLoopAndMode)
{
    DataModeLayout l;
    // CV mode 14: a sensitivity byte, then a 2-byte value, K times per point.
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::CvLsv, 14, &l));
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.values[0].kind, DataValueKind::Sensitivity);
    EXPECT_EQ(l.values[1].bytes, 2);
    EXPECT_TRUE(l.repeated);
    // Two-channel DPV with 4-byte sums: ch1 first, ch2 first, ch1 second, ch2 second.
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::DpvTwoChannel, 24, &l));
    ASSERT_EQ(l.count, 4);
    const int channels[] = {1, 2, 1, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(l.values[static_cast<size_t>(k)].channel, channels[k]);
        EXPECT_EQ(l.values[static_cast<size_t>(k)].bytes, 4);
    }
    EXPECT_TRUE(l.sums);
    // The fast time modes do not poll; one number means different streams in different loops.
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::It, 1, &l));
    EXPECT_FALSE(l.polls);
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::CvLsv, 1, &l));
    EXPECT_TRUE(l.afterSweep);
    ASSERT_TRUE(DataModeLayoutOf(DataLoop::Swv, 5, &l));
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.values[1].bytes, 5);
    EXPECT_FALSE(DataModeLayoutOf(DataLoop::It, 3, &l));
    EXPECT_FALSE(DataModeLayoutOf(DataLoop::CvLsv, 7, &l));
}

TEST(LoopSumCount, WidthAndCountFollowTheWindow)
{
    CRunEngine e;
    // A conversion period that is a power of two keeps every window below exact.
    const float t = 1.0f / 1024.0f;
    e.m_block.F(73) = t;
    const struct {
        double periods;
        int width;
        int64_t n;
    } cases[] = {
        {100, 3, 100},     {255, 3, 255},           {256, 4, 256},      {65535, 4, 65535},
        {65536, 5, 65536}, {16776960, 5, 16776960}, {5e7, 5, 16776960},
    };
    for (const auto& c : cases) {
        const float window = static_cast<float>(c.periods) * t;
        EXPECT_EQ(e.SetSumCount(window), c.width) << c.periods;
        const int64_t n = static_cast<int64_t>(e.m_block.I(289)) * 65536 + e.m_block.I(288);
        EXPECT_EQ(n, c.n) << c.periods;
        EXPECT_EQ(e.m_block.F(465), static_cast<float>(c.n));
    }
}

} // namespace
} // namespace qrx

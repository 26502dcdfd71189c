// The closed-loop controller's dialog driven headless against the emulated piezo stage: the
// presence query, the frames of each command, the sensor readings, the pauses of the
// converter settings and a link lost after the controller answered.
#include <gtest/gtest.h>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "link/template_layout.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/closed_loop_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;

TEST(ClosedLoopWords, SensorBytesRatesAndPauses)
{
    // (c x 65536 + b x 256 + a - 2^23) x 2 / 2^23.
    EXPECT_DOUBLE_EQ(PiezoSensorVolts(0, 0, 128), 0.0);
    EXPECT_NEAR(PiezoSensorVolts(255, 255, 255), 1.99999976, 1e-8);
    EXPECT_DOUBLE_EQ(PiezoSensorVolts(0, 0, 0), -2.0);
    // The converter's data-rate register codes of the listed rates.
    const int codes[16] = {0xF0, 0xE0, 0xD0, 0xC0, 0xB0, 0xA1, 0x92, 0x82,
                           0x72, 0x63, 0x53, 0x43, 0x33, 0x23, 0x13, 0x03};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(PiezoDataRateCode(k), codes[k]) << k;
    EXPECT_EQ(PiezoDataRatePauseMs(10), 100u);
    EXPECT_EQ(PiezoDataRatePauseMs(15), 1200u);
}

TEST(ClosedLoopDialogTemplate, ControlsStayApartInsideTheDialog)
{
    test::ExpectControlsApartInside(ClosedLoopDialogTemplate());
}

class ClosedLoopDialogTest : public test::EmulatorPortsTest {
protected:
    void Start(std::vector<std::string> stage)
    {
        emulator::EmulatorOptions o;
        o.stageSettings = std::move(stage);
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        host_.Install();
    }
    void Run(CCloseLp& d, DialogScript script)
    {
        script.Cancel();
        host_.QueueDialog(std::move(script));
        d.DoModal();
    }
    // The piezo control frames received: sub-code and value word.
    std::vector<std::pair<int, int>> Frames()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        std::vector<std::pair<int, int>> out;
        for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); }))
            if (f.code == kCmdPiezoControl && f.words.size() == 5) out.push_back({f.words[0], f.words[2]});
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    platform::ScriptedHost host_;
};

TEST_F(ClosedLoopDialogTest, AbsentControllerIsReportedAndAskedForAgain)
{
    Start({"controller = absent"});
    CCloseLp d;
    Run(d, DialogScript(kClosedLoopDialogId).SetText(kIdLoopTrackX, "50").Click(kIdLoopTrack).Click(kIdLoopStop));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Closed loop controller does not exist.",
                                                 "Closed loop controller does not exist."}));
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));
}

TEST_F(ClosedLoopDialogTest, TrackAndDacValues)
{
    Start({"homed = 1"});
    CCloseLp d;
    Run(d, DialogScript(kClosedLoopDialogId)
               .SetText(kIdLoopTrackX, "100")
               .SetText(kIdLoopTrackY, "0.5")
               .Click(kIdLoopTrack)
               .SetText(kIdLoopDacX, "10")
               .SetText(kIdLoopDacY, "5")
               .Click(kIdLoopSetDacs)
               .Click(kIdLoopStop));
    EXPECT_TRUE(Texts().empty());
    // One presence query; trunc(um x 1000 / 2); trunc(V x 65535 / 10); no-value frames keep
    // the last value.
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>>{
                            {0, 0}, {1, 50000}, {2, 250}, {3, 0}, {10, 0}, {4, 65535}, {5, 32767}, {6, 0}, {11, 0}}));
}

TEST_F(ClosedLoopDialogTest, SensorsReadThroughTheConverter)
{
    Start({"homed = 1"});
    CCloseLp d;
    std::string x;
    Run(d, DialogScript(kClosedLoopDialogId).Click(kIdLoopRead).Do([&](platform::Dialog& dlg) {
        x = dlg.GetItemText(kIdLoopReadX);
    }));
    const int64_t count =
        OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i).SensorCount(0); });
    const double volts = (static_cast<double>(count) - 8388608.0) * 2.0 / 8388608.0;
    EXPECT_NEAR(std::stod(x), volts, 1e-5);
    EXPECT_EQ(Frames().size(), 4u);
}

TEST_F(ClosedLoopDialogTest, SlowDataRateAndGainWaitForTheConverter)
{
    Start({"homed = 1"});
    CCloseLp d;
    uint32_t t0 = 0;
    Run(d, DialogScript(kClosedLoopDialogId)
               .Do([&](platform::Dialog&) { t0 = clock_.Now(); })
               .SelectText(kIdLoopDataRate, "2.5")
               .Select(kIdLoopGain, 7)
               .Check(kIdLoopHvFilter)
               .Click(kIdLoopSetRate));
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1], std::make_pair(12, 3));
    EXPECT_EQ(frames[2], std::make_pair(13, 7));
    EXPECT_EQ(frames[3], std::make_pair(14, 1));
    EXPECT_GE(clock_.Now() - t0, 1200u + 100 + 1200 + 100);
    const auto words = OnInstrument(1, [](emulator::Instrument& i) {
        const auto& s = emulator::ProbeStageOf(i);
        return std::make_tuple(s.adcRateCode, s.adcGainCode, s.hvFilter);
    });
    EXPECT_EQ(words, std::make_tuple(uint16_t{3}, uint16_t{7}, uint16_t{1}));
}

TEST_F(ClosedLoopDialogTest, LinkLostAfterTheControllerAnsweredIsReportedEveryTime)
{
    Start({"homed = 1"});
    CCloseLp d;
    Run(d, DialogScript(kClosedLoopDialogId)
               .Click(kIdLoopStop)
               .Do([&](platform::Dialog&) { d.m_nModel = kModelNumberWk60; })
               .Click(kIdLoopStop)
               .Click(kIdLoopRead)
               .Do([&](platform::Dialog&) { d.m_nModel = kModelNumberSm00; })
               .Click(kIdLoopStop));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Link failed.", "Link failed."}));
    EXPECT_EQ(Frames(), (std::vector<std::pair<int, int>>{{0, 0}, {11, 0}, {11, 0}}));
}

} // namespace
} // namespace qrx

// The search for the instrument on the COM ports, with emulated instruments on chosen COM
// numbers and the guarded search with the automatic-search option in the program's profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "link/emulator_ports.h"
#include "link/instrument_search.h"
#include "platform/clock/clock.h"
#include "platform/profile/profile.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

class TestSearchHost final : public InstrumentSearchHost, public PortOpenReporter {
public:
    int Model() const override { return kModelNumberSm00; }
    void SaveConfiguration() override
    {
        ++saves;
        savedPort = g_nComPort;
        if (onSave) onSave();
    }
    int OpenComPort() override { return OpenComPortForDocument(*this); }
    void SetLinkResult(int result) override { linkResult = result; }
    int ShowErrors() const override { return showErrors; }
    void SetShowErrors(int show) override
    {
        showErrors = show;
        showErrorsSeen.push_back(show);
    }
    void ShowError(int code) override { errors.push_back(code); }
    bool AutoSearchAtStartup() const override { return true; }

    int saves = 0, savedPort = 0, linkResult = -1, showErrors = 1;
    std::vector<int> errors, showErrorsSeen;
    std::function<void()> onSave;
};

class RecordingProgress final : public ScanProgress {
public:
    void ShowModeless() override { ++shown; }
    void SetProgress(int n, int count) override { steps.emplace_back(n, count); }
    void Destroy() override { ++destroyed; }
    int shown = 0, destroyed = 0;
    std::vector<std::pair<int, int>> steps;
};

class InstrumentSearchTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        g_bInstrumentDetected = 0;
        ini_ = std::string(std::getenv("QRX_HOME")) + "/qrx.ini";
        std::filesystem::remove(ini_);
        platform::Profile::ClearCache();
        option_ = std::make_unique<ProfileAutoScanOption>(ini_);
        SetAutoScanOption(option_.get());
    }
    void TearDown() override
    {
        SetAutoScanOption(nullptr);
        platform::SetEventPump({});
        g_bInstrumentDetected = 0;
        EmulatorPortsTest::TearDown();
    }
    int DisabledEntry() { return platform::Profile(ini_).GetProfileInt(kAutoScanSection, kAutoScanDisabledEntry, -1); }
    std::string OpenPath() const { return device_->openPath; }

    std::string ini_;
    std::unique_ptr<ProfileAutoScanOption> option_;
    TestSearchHost host_;
};

TEST_F(InstrumentSearchTest, ScanTriesEveryPortInOrderAndReportsProgress)
{
    StartEmulatorOn(3);
    StartEmulatorOn(5);
    int pumps = 0;
    platform::SetEventPump([&] { ++pumps; });
    RecordingProgress progress;
    std::vector<int> ports = {99};
    ScanComPorts(kModelNumberSm00, ports, &progress);
    EXPECT_EQ(ports, (std::vector<int>{99, 3, 5}));
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.destroyed, 1);
    ASSERT_EQ(progress.steps.size(), 12u);
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(progress.steps[n - 1], std::make_pair(n, 12));
    EXPECT_GE(pumps, 12);              // the window repaints between ports
    EXPECT_TRUE(boxes_.boxes.empty()); // port errors stay silent
}

TEST_F(InstrumentSearchTest, ChoosesTheAnsweringPort)
{
    struct Case {
        std::vector<int> instruments;
        int remembered;
        int chosen;
        bool box;
    } cases[] = {
        {{3}, 1, 3, false},    // one port: taken without a message
        {{3, 5}, 5, 5, false}, // the remembered port among several stays
        {{3, 5}, 1, 3, true},  // else the lowest, reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        for (auto& [port, emu] : emus_) emu->Stop();
        emus_.clear();
        for (int p : c.instruments) StartEmulatorOn(p);
        boxes_.boxes.clear();
        host_ = TestSearchHost();
        g_bInstrumentDetected = 0;
        g_nComPort = c.remembered;

        DetectInstrument(host_, nullptr);
        EXPECT_EQ(g_nComPort, c.chosen);
        EXPECT_EQ(host_.saves, 1);
        EXPECT_EQ(host_.savedPort, c.chosen);
        EXPECT_EQ(g_bInstrumentDetected, 1);
        EXPECT_EQ(host_.linkResult, 1);
        EXPECT_EQ(g_bLinkOk, 1);
        EXPECT_EQ(OpenPath(), PathOf(c.chosen));
        if (c.box) {
            ASSERT_EQ(boxes_.boxes.size(), 1u);
            EXPECT_EQ(boxes_.boxes[0].text,
                      "Instrument detected on COM 3.\n\nTo change COM ports, use the Setup > System command.");
        } else {
            EXPECT_TRUE(boxes_.boxes.empty());
        }
    }
}

TEST_F(InstrumentSearchTest, TheChosenPortIsOpenedEvenWhenCom12AnsweredLast)
{
    StartEmulatorOn(3);
    StartEmulatorOn(12);
    g_nComPort = 3;
    DetectInstrument(host_, nullptr);
    EXPECT_EQ(g_nComPort, 3);
    EXPECT_EQ(host_.linkResult, 1);
    EXPECT_EQ(OpenPath(), PathOf(3));
    // What goes out now reaches the instrument on COM3, not the one on COM12.
    const uint64_t before12 = Emu(12).BytesReceived();
    const uint64_t before3 = Emu(3).BytesReceived();
    CSerialLink link;
    link.m_nModel = kModelNumberSm00;
    EXPECT_EQ(link.Link(), 1);
    EXPECT_EQ(Received(3, before3 + 2).size(), before3 + 2);
    EXPECT_EQ(Emu(12).BytesReceived(), before12);

    // COM12 alone: the search reports the open link.
    for (auto& [port, emu] : emus_) emu->Stop();
    emus_.clear();
    StartEmulatorOn(12);
    host_ = TestSearchHost();
    g_nComPort = 1;
    DetectInstrument(host_, nullptr);
    EXPECT_EQ(g_nComPort, 12);
    EXPECT_EQ(host_.linkResult, 1);
    EXPECT_EQ(OpenPath(), PathOf(12));
}

TEST_F(InstrumentSearchTest, NoInstrumentReopensTheRememberedPort)
{
    g_nComPort = 2;
    DetectInstrument(host_, nullptr);
    EXPECT_EQ(g_nComPort, 2);
    EXPECT_EQ(host_.saves, 0);
    EXPECT_EQ(g_bInstrumentDetected, 0);
    EXPECT_EQ(host_.linkResult, 0);
    EXPECT_EQ(host_.errors, std::vector<int>{1}); // COM2 does not exist: the document's error

    // A port that exists but answers garbage counts as no instrument; the next search, once an
    // instrument is there, finds it.
    emulator::EmulatorOptions noisy;
    noisy.model = "Wk00"; // answers, but never acknowledges the Sm00 identification
    noisy.garbage = 5;
    StartEmulatorOn(4, noisy);
    host_ = TestSearchHost();
    DetectInstrument(host_, nullptr);
    EXPECT_EQ(g_nComPort, 2);
    EXPECT_EQ(g_bInstrumentDetected, 0);

    StartEmulatorOn(6);
    host_ = TestSearchHost();
    g_bLinkOk = 0;
    AutoDetectInstrument(host_, 0, 0, nullptr);
    EXPECT_EQ(g_nComPort, 6);
    EXPECT_EQ(g_bInstrumentDetected, 1);
}

TEST_F(InstrumentSearchTest, GuardedSearchHoldsTheOptionOffWhileItRuns)
{
    StartEmulatorOn(3);
    option_->SetAutoScanEnabled(true);
    int duringSearch = -1;
    host_.onSave = [&] { duringSearch = DisabledEntry(); };
    host_.showErrors = 1;
    const uint32_t t0 = clock_.Now();
    AutoDetectInstrument(host_, 1, 0, nullptr);
    EXPECT_EQ(duringSearch, 1);    // written as off while the search ran
    EXPECT_EQ(DisabledEntry(), 0); // and back on afterwards
    EXPECT_EQ(host_.showErrorsSeen, (std::vector<int>{0, 1}));
    EXPECT_EQ(host_.showErrors, 1);
    EXPECT_EQ(g_nComPort, 3);
    EXPECT_GE(clock_.Now() - t0, 500u);
}

TEST_F(InstrumentSearchTest, GuardedSearchSkips)
{
    StartEmulatorOn(3);
    struct Case {
        const char* why;
        int detected, linkOk, optionOn, force;
    } cases[] = {
        {"found before, not forced", 1, 0, 1, 0},
        {"link up", 0, 1, 1, 1},
        {"option off, run start", 0, 0, 0, 0},
        {"option off, hardware test", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        g_bInstrumentDetected = c.detected;
        g_bLinkOk = c.linkOk;
        option_->SetAutoScanEnabled(c.optionOn != 0);
        g_nComPort = 1;
        host_ = TestSearchHost();
        AutoDetectInstrument(host_, c.force, 1, nullptr);
        EXPECT_EQ(host_.linkResult, -1);
        EXPECT_EQ(g_nComPort, 1);
        EXPECT_EQ(Emu(3).BytesReceived(), 0u);
    }
    // Without the application's option object nothing searches either.
    SetAutoScanOption(nullptr);
    g_bInstrumentDetected = 0;
    g_bLinkOk = 0;
    AutoDetectInstrument(host_, 1, 1, nullptr);
    EXPECT_EQ(Emu(3).BytesReceived(), 0u);
}

TEST(AutoScanProgressWindow, ModelessWindowWithoutCloseItem)
{
    platform::ScriptedHost ui;
    ui.Install();
    CAutoScanProgress progress;
    progress.ShowModeless();
    EXPECT_TRUE(progress.IsModeless());
    EXPECT_TRUE(progress.IsOpen());
    EXPECT_FALSE(progress.CloseItemEnabled());
    progress.UserClose(); // ignored
    EXPECT_TRUE(progress.IsOpen());
    progress.SetProgress(4, 12);
    platform::Control bar = progress.Item(kAutoScanProgressBarId);
    EXPECT_EQ(bar.Kind(), platform::ControlKind::Progress);
    EXPECT_EQ(bar.GetRangeLow(), 1);
    EXPECT_EQ(bar.GetRangeHigh(), 12);
    EXPECT_EQ(bar.GetPos(), 4);
    progress.Destroy();
    progress.Destroy();
    EXPECT_FALSE(progress.IsModeless());
    ASSERT_EQ(ui.ModelessDialogs().size(), 1u);
    const platform::ModelessRecord& rec = ui.ModelessDialogs()[0];
    EXPECT_EQ(rec.templateId, kAutoScanProgressDialogId);
    EXPECT_EQ(rec.caption, "Connecting to instrument...");
    EXPECT_TRUE(rec.destroyed);
    // The pump after SetProgress saw the bar at 4 of 1..12.
    ASSERT_FALSE(rec.frames.empty());
    const platform::ControlState* shown = rec.frames.back().Find(kAutoScanProgressBarId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pos, 4);
}

TEST(AutoScanProgressWindow, WithoutHostNothingIsShownAndTheSearchStillAdvances)
{
    CAutoScanProgress progress;
    progress.ShowModeless();
    EXPECT_FALSE(progress.IsModeless());
    progress.SetProgress(12, 12);
    EXPECT_EQ(progress.Item(kAutoScanProgressBarId).GetPos(), 12);
    progress.Destroy();
}

TEST_F(InstrumentSearchTest, ProgressWindowRepaintsEveryPortAndGoesAtTheEnd)
{
    StartEmulatorOn(3);
    platform::ScriptedHost ui;
    ui.Install();
    CAutoScanProgress progress;
    std::vector<int> ports;
    ScanComPorts(kModelNumberSm00, ports, &progress);
    EXPECT_EQ(ports, std::vector<int>{3});
    EXPECT_FALSE(progress.IsModeless());
    ASSERT_EQ(ui.ModelessDialogs().size(), 1u);
    const platform::ModelessRecord& rec = ui.ModelessDialogs()[0];
    EXPECT_TRUE(rec.destroyed);
    // Positions the window showed at its pumps, repeats folded: every port in order.
    std::vector<int> seen;
    for (const platform::ModelessFrame& f : rec.frames) {
        const platform::ControlState* bar = f.Find(kAutoScanProgressBarId);
        ASSERT_NE(bar, nullptr);
        if (bar->rangeLow != 1 || bar->rangeHigh != 12) continue;
        if (seen.empty() || seen.back() != bar->pos) seen.push_back(bar->pos);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(ui.MessageBoxes().empty()); // port errors stay silent
}

} // namespace
} // namespace qrx

// Setup > System through the scripted host, with emulated instruments on pseudo-terminals:
// the port buttons and detection, Set Com Port, OK and Cancel, the write-back with its
// notices, the redraw after a convention change and the configuration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/system_dialog.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instrument_search.h"
#include "link/template_layout.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;
using platform::MbResult;

// The detection option in memory.
class MemoryAutoScan final : public AutoScanOption {
public:
    bool IsAutoScanEnabled() override { return enabled; }
    void SetAutoScanEnabled(bool on) override { enabled = on; }
    bool enabled = false;
};

// The document's port operations, counted.
class CountingServices final : public SystemPortServices {
public:
    explicit CountingServices(CLbDoc& doc) : inner_(doc) {}
    bool IsAutoScanEnabled() override { return inner_.IsAutoScanEnabled(); }
    void SetAutoScanEnabled(bool on) override { inner_.SetAutoScanEnabled(on); }
    void DetectInstrumentNow(int force, int showErrors) override
    {
        ++detections;
        inner_.DetectInstrumentNow(force, showErrors);
    }
    int ReopenComPort() override
    {
        ++reopens;
        return inner_.ReopenComPort();
    }
    int detections = 0;
    int reopens = 0;

private:
    DocumentPortServices inner_;
};

class SystemSetup : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        g_bInstrumentDetected = 0;
        g_appSettings = CAppSettings();
        g_bRunning = g_bCircuitEditorMode = 0;
        ResetCalibrationValues();
        dir_ = fs::path(std::getenv("QRX_TEST_TMP")) / ("system-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        doc_.m_nModel = kModelNumberSm00;
        doc_.SetConfigPaths(Cfg(), "");
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
        SetAutoScanOption(&autoScan_);
        SetSystemPortServices(&services_);
        host_.Install();
    }
    void TearDown() override
    {
        SetSystemPortServices(nullptr);
        SetAutoScanOption(nullptr);
        g_bInstrumentDetected = 0;
        g_appSettings = CAppSettings();
        ResetCalibrationValues();
        EmulatorPortsTest::TearDown();
        fs::remove_all(dir_);
    }
    std::string Cfg() const { return (dir_ / "qrx.cfg").string(); }
    // COM1 answers and is open with the link up.
    void LinkUpOnCom1()
    {
        StartEmulatorOn(1);
        g_nComPort = 1;
        ASSERT_EQ(doc_.OpenComPort(), 1);
        ASSERT_EQ(g_bLinkOk, 1);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    int32_t CfgInt(size_t offset) const
    {
        std::ifstream in(Cfg(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.size() < offset + 4) return -1;
        int32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v * 256 + static_cast<uint8_t>(bytes[offset + size_t(k)]);
        return v;
    }
    const platform::DialogRecord& LastDialog() const { return host_.Dialogs().back(); }

    fs::path dir_;
    CLbDoc doc_;
    MemoryAutoScan autoScan_;
    CountingServices services_{doc_};
    platform::ScriptedHost host_;
    int redraws_ = 0;
};

TEST(SystemSetupTemplate, ControlsStayApartInsideTheDialog)
{
    const platform::DialogTemplate t = SystemDialogTemplate();
    EXPECT_EQ(t.width, 344);
    EXPECT_EQ(t.height, 248);
    test::ExpectControlsApartInside(t);
}

TEST_F(SystemSetup, SetComPortWithNothingChangedClosesAndTheCommandReopens)
{
    LinkUpOnCom1();
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdSetComPort));
    doc_.OnSystem();
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_EQ(services_.reopens, 0); // nothing reopened inside the dialog
    EXPECT_EQ(services_.detections, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kPortChangeSuccessful}));
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Inform");
    EXPECT_EQ(g_bLinkOk, 1);
    // The port in the configuration file, at its offset.
    EXPECT_EQ(CfgInt(532), 1);
}

TEST_F(SystemSetup, SetComPortWithDetectionOnChecksThePresentPortWithoutScanning)
{
    LinkUpOnCom1();
    StartEmulatorOn(2);
    autoScan_.enabled = true;
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdSetComPort));
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_EQ(services_.detections, 1);
    EXPECT_EQ(Emu(2).BytesReceived(), 0u); // no scan while the link is up
    EXPECT_EQ(g_nComPort, 1);
    EXPECT_TRUE(autoScan_.enabled);
}

TEST_F(SystemSetup, OkWithDetectionDetectsOnceAndClosesEvenWhenNothingAnswers)
{
    // Nothing answers anywhere: the detection fails, OK closes anyway.
    autoScan_.enabled = true;
    host_.QueueDialog(DialogScript(kSystemDialogId).Ok());
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_EQ(services_.detections, 1);
    // After a successful Set Com Port, OK does not detect again.
    LinkUpOnCom1();
    services_.detections = 0;
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdSetComPort));
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_EQ(services_.detections, 1);
}

TEST_F(SystemSetup, DetectionThatFindsNothingSaysSoAndStaysOpen)
{
    autoScan_.enabled = true;
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdSetComPort).Cancel());
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDCANCEL);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), kCannotOpenComPort);
}

TEST_F(SystemSetup, CancelAfterAFailedSetPutsPortAndSpeedBackButNotTheLink)
{
    LinkUpOnCom1();
    g_bFastComPort = 1;
    // COM5 has no device: the open fails (its error box) and the dialog stays open.
    host_.QueueDialog(
        DialogScript(kSystemDialogId).Check(kIdComPort1 + 4).Check(kIdSpeedStandard).Click(kIdSetComPort).Cancel());
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDCANCEL);
    EXPECT_EQ(services_.reopens, 1);
    EXPECT_EQ(g_nComPort, 1);
    EXPECT_EQ(g_bFastComPort, 1);
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_FALSE(fs::exists(Cfg())); // Cancel writes nothing
}

TEST_F(SystemSetup, PortButtonsFollowTheDetectionBox)
{
    autoScan_.enabled = true;
    bool disabled = false, enabledAgain = false;
    host_.QueueDialog(DialogScript(kSystemDialogId)
                          .Do([&](platform::Dialog& d) { disabled = !d.Item(kIdComPort1 + 3).IsEnabled(); })
                          .Check(kIdAutoDetect, 0)
                          .Do([&](platform::Dialog& d) { enabledAgain = d.Item(kIdComPort1 + 3).IsEnabled(); })
                          .Cancel());
    doc_.OnSystem();
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(enabledAgain);
    EXPECT_TRUE(autoScan_.enabled); // Cancel keeps the option
}

TEST_F(SystemSetup, ADataLengthChangeAnnouncesTheRestartAndStillSaves)
{
    const int32_t length = g_nDataLength;
    host_.QueueDialog(DialogScript(kSystemDialogId).Select(kIdDataLength, 3).Ok());
    doc_.OnSystem();
    EXPECT_EQ(g_appSettings.g_nDataLengthIndex, 3);
    EXPECT_EQ(g_nDataLength, length); // the arrays keep their size until the next start
    ASSERT_EQ(Texts(), (std::vector<std::string>{kDataLengthChanged}));
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Inform");
    EXPECT_TRUE(fs::exists(Cfg()));
}

TEST_F(SystemSetup, AStoredLineFrequencyStaysUnlessAButtonIsClicked)
{
    g_appSettings.g_nLineFrequency = 55;
    int shown50 = -1;
    host_.QueueDialog(
        DialogScript(kSystemDialogId).Do([&](platform::Dialog& d) { shown50 = d.Item(kIdLine50Hz).GetCheck(); }).Ok());
    doc_.OnSystem();
    EXPECT_EQ(shown50, 1);
    EXPECT_EQ(g_appSettings.g_nLineFrequency, 55);
    host_.QueueDialog(DialogScript(kSystemDialogId).Check(kIdLine50Hz).Ok());
    doc_.OnSystem();
    EXPECT_EQ(g_appSettings.g_nLineFrequency, 50);
    host_.QueueDialog(DialogScript(kSystemDialogId).Check(kIdLine60Hz).Ok());
    doc_.OnSystem();
    EXPECT_EQ(g_appSettings.g_nLineFrequency, 60);
}

TEST_F(SystemSetup, RefusedWhileSomethingRuns)
{
    const std::function<void()> states[] = {[&] { doc_.m_bRunning = 1; }, [] { g_bRunning = 1; },
                                            [] { g_bCircuitEditorMode = 1; }};
    for (const auto& set : states) {
        set();
        doc_.OnSystem();
        doc_.m_bRunning = g_bRunning = g_bCircuitEditorMode = 0;
    }
    EXPECT_TRUE(host_.Dialogs().empty());
}

TEST_F(SystemSetup, AConventionChangeRedrawsAndLeavesTheBaselineMode)
{
    doc_.m_bBaselineMode = 1;
    doc_.m_bPresentDataPlot = 0;
    host_.QueueDialog(DialogScript(kSystemDialogId).Ok());
    doc_.OnSystem();
    EXPECT_EQ(redraws_, 0);
    EXPECT_EQ(doc_.m_bBaselineMode, 1);
    host_.QueueDialog(DialogScript(kSystemDialogId).Check(kIdAnodicPositive).Check(kIdCurrentDown).Ok());
    doc_.OnSystem();
    EXPECT_EQ(redraws_, 1);
    EXPECT_EQ(doc_.m_bBaselineMode, 0);
    EXPECT_EQ(doc_.m_bPresentDataPlot, 1);
    EXPECT_EQ(g_appSettings.g_bCathodicPositive, 0);
    EXPECT_EQ(g_appSettings.g_bCurrentAxisUp, 0);
    EXPECT_EQ(g_appSettings.g_bPotentialAxisLeft, 1);
}

TEST_F(SystemSetup, ANewPortIsOpenedAnnouncedAndStoredAtItsOffset)
{
    LinkUpOnCom1();
    StartEmulatorOn(3);
    host_.QueueDialog(DialogScript(kSystemDialogId)
                          .Check(kIdComPort1 + 2)
                          .Check(kIdSaveText)
                          .Check(kIdOverrideWarning)
                          .Click(kIdSetComPort));
    doc_.OnSystem();
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_EQ(g_nComPort, 3);
    EXPECT_EQ(g_appSettings.g_nComPort, 3);
    EXPECT_EQ(g_bLinkOk, 1);
    EXPECT_EQ(device_->openPath, PathOf(3));
    EXPECT_EQ(g_appSettings.g_bSaveTextAsWell, 1);
    EXPECT_EQ(g_appSettings.g_bOverrideWarning, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kPortChangeSuccessful}));
    EXPECT_EQ(CfgInt(532), 3);
}

TEST_F(SystemSetup, AdcCalibrationWarnsFirstAndCalibratesOnOk)
{
    LinkUpOnCom1();
    host_.AnswerMessageBox(MbResult::Cancel);
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdAdcCalibration).Cancel());
    doc_.OnSystem();
    EXPECT_EQ(Texts(), (std::vector<std::string>{kAdcCalibrationWarning}));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().calWrites; }), 0);

    host_.ClearRecords();
    host_.AnswerMessageBox(MbResult::Ok);
    host_.QueueDialog(DialogScript(kSystemDialogId).Click(kIdAdcCalibration).Cancel());
    doc_.OnSystem();
    EXPECT_EQ(Texts(), (std::vector<std::string>{kAdcCalibrationWarning, "ADC offset check and save successful"}));
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().calWrites; }), 1);
    EXPECT_NE(g_fAdcScale[0], 0.0f);
}

} // namespace
} // namespace qrx

// The document's thin instrument methods: the direct command path, the search with the
// configuration write, and the upload dialog's path hand-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/download_dialog.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/instrument_search.h"
#include "link/self_test_report.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

class DocInstrumentTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        g_bInstrumentDetected = 0;
        dir_ = fs::path(std::getenv("QRX_TEST_TMP")) / ("doc-instr-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        doc_.m_nModel = kModelNumberSm00;
        doc_.SetConfigPaths((dir_ / "qrx.cfg").string(), "");
        host_.Install();
    }
    void TearDown() override
    {
        SetAutoScanOption(nullptr);
        g_bInstrumentDetected = 0;
        EmulatorPortsTest::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    platform::ScriptedHost host_;
    CLbDoc doc_;
};

TEST_F(DocInstrumentTest, DirectCommandsKeepTheLinkResultAndTheAnswer)
{
    StartEmulatorOn(1);
    ASSERT_EQ(doc_.OpenComPort(), 1);
    doc_.m_nMuxChannelWord = 12;
    doc_.SendInstrumentCommand(CMD_SELECT_MUX_CHANNEL);
    EXPECT_EQ(doc_.m_nLinkResult, 1);
    EXPECT_EQ(doc_.m_nAnswerWord, 1);
    ASSERT_TRUE(test::Eventually(
        [&] { return OnInstrument(1, [](emulator::Instrument& i) { return i.State().muxChannel; }) == 12; }));
    doc_.m_nModel = kModelNumberWk60; // not the emulated model: the check fails
    doc_.SendInstrumentCommand(CMD_SET_OUTPUT_LINES);
    EXPECT_EQ(doc_.m_nLinkResult, 0);
}

TEST_F(DocInstrumentTest, SearchSavesTheChosenPortInTheConfiguration)
{
    StartEmulatorOn(3);
    g_nComPort = 1;
    ProfileAutoScanOption option(std::string(std::getenv("QRX_HOME")) + "/qrx.ini");
    SetAutoScanOption(&option);
    doc_.AutoDetectInstrument(0, 0);
    EXPECT_EQ(g_nComPort, 3);
    EXPECT_EQ(g_appSettings.g_nComPort, 3);
    EXPECT_EQ(doc_.m_nLinkResult, 1);
    EXPECT_TRUE(fs::exists(dir_ / "qrx.cfg"));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    // Found once: the next run start does not search again.
    g_bLinkOk = 0;
    const uint64_t before = Emu(3).BytesReceived();
    doc_.AutoDetectInstrument(0, 0);
    EXPECT_EQ(Emu(3).BytesReceived(), before);
}

TEST_F(DocInstrumentTest, HardwareTestRunsTheSelfTestWithTheDocumentsFlags)
{
    StartEmulatorOn(1);
    g_nComPort = 1;
    ASSERT_EQ(doc_.OpenComPort(), 1);
    std::string text;
    host_.QueueDialog(platform::DialogScript(kSelfTestReportDialogId)
                          .Do([&](platform::Dialog& d) { text = d.GetItemText(kSelfTestReportEditId); })
                          .Ok());
    doc_.m_bRunning = 1; // busy: nothing happens
    doc_.OnHardwareTest();
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
    doc_.m_bRunning = 0;
    // No calibration stored: the question is answered OK and the converters are calibrated on
    // the way; both flags are on as the document is built.
    doc_.OnHardwareTest();
    EXPECT_NE(text.find("Channel 2 offset test OK.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Galvanostat test OK.\r\n\r\nAnalog circuitry test OK.\r\n"), std::string::npos) << text;
}

TEST_F(DocInstrumentTest, UploadDialogTakesAndReturnsTheProgramPath)
{
    const std::string chosen = (dir_ / "new.hex").string();
    std::ofstream(chosen) << ":00000001FF\r\n";
    g_appSettings.g_strUploadFilePath = "/old/prog.hex";
    std::string shown;
    host_.AnswerOpenFile({chosen});
    host_.QueueDialog(platform::DialogScript(kDownloadDialogId)
                          .Do([&](platform::Dialog& d) { shown = d.GetItemText(kDownloadFileEditId); })
                          .Click(kDownloadBrowseId)
                          .Close());
    doc_.OnUpdateInstrumentProgram();
    EXPECT_EQ(shown, "/old/prog.hex");
    EXPECT_EQ(g_appSettings.g_strUploadFilePath, chosen);
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Update Flash Memory in the Instrument");
}

} // namespace
} // namespace qrx

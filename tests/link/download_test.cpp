// The instrument program upload dialog against the emulated instrument: the exact byte stream,
// the speed changes, the file check and every failure path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/download_dialog.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "link/program_file_check.h"
#include "link/program_upload.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A small program in Intel HEX text with CR LF line ends.
std::string SmallProgram()
{
    return ":10000000214601360121470136007EFE09D2190140\r\n"
           ":100010002146017E17C20001FF5F16002148011928\r\n"
           ":00000001FF\r\n";
}

class DownloadTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        dir_ = fs::path(std::getenv("QRX_TEST_TMP")) / ("download-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        host_.Install();
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        EmulatorPortsTest::TearDown();
    }
    // The instrument on COM1 at the configured speed, the port open as the document opens it.
    void Start(emulator::EmulatorOptions options = {})
    {
        options.baud = g_bFastComPort == 1 ? 115200 : 19200;
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Opens the dialog, types the path, presses "&Update", closes with OK; returns the dialog's
    // progress positions.
    std::vector<int> Update(const std::string& path)
    {
        std::vector<int> progress;
        host_.QueueDialog(platform::DialogScript(kDownloadDialogId)
                              .SetText(kDownloadFileEditId, path)
                              .Click(kDownloadUpdateId)
                              .Do([&](platform::Dialog& d) { progress = static_cast<CDownld&>(d).ProgressHistory(); })
                              .Ok());
        CDownld dialog;
        dialog.m_nModel = kModelNumberSm00;
        dialog.DoModal();
        return progress;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    Bytes Expected(const std::string& file) const
    {
        Bytes want = Handshake();
        for (uint8_t b : {0x6E, 0x00, 0x00, 0x00}) want.push_back(b);
        for (uint8_t b : kMemoryHandshakeBytes) want.push_back(b);
        want.insert(want.end(), file.begin(), file.end());
        return want;
    }
    Bytes Uploaded()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().uploadedProgram; });
    }

    fs::path dir_;
    platform::ScriptedHost host_;
};

TEST_F(DownloadTest, UploadsTheFileByteForByteAtTheDownloadSpeed)
{
    Start();
    const std::string file = SmallProgram();
    const std::string path = WriteFile("prog.hex", file);
    const std::vector<int> progress = Update(path);

    EXPECT_EQ(Received(1, Expected(file).size()), Expected(file));
    ASSERT_TRUE(test::Eventually([&] { return Uploaded().size() == file.size(); }));
    EXPECT_EQ(Uploaded(), Bytes(file.begin(), file.end()));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Upload successful."});
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Information");
    EXPECT_EQ(device_->speedChanges, (std::vector<int>{19200, 115200}));
    EXPECT_EQ(device_->Baud(), 115200);

    // Progress: 0 at the start, p * 100 / size + 1 after byte p, 100 at the end.
    const size_t size = file.size();
    ASSERT_EQ(progress.size(), size + 2);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress[1], 1);
    for (size_t p = 0; p < size; ++p) EXPECT_EQ(progress[p + 1], static_cast<int>(p * 100 / size + 1));
    EXPECT_EQ(progress.back(), 100);

    // The instrument left its download mode: the next link check is answered at 115200 baud.
    CSerialLink link;
    link.m_nModel = kModelNumberSm00;
    EXPECT_EQ(link.Link(), 1);
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().downloadMode; }));
}

TEST_F(DownloadTest, StandardSpeedNeverTouchesThePortAndFiftyBytesAreEnough)
{
    g_bFastComPort = 0;
    Start();
    const std::string file = ":" + std::string(47, '0') + "\r\n"; // 50 bytes
    ASSERT_EQ(file.size(), 50u);
    Update(WriteFile("small.hex", file));
    EXPECT_EQ(Received(1, Expected(file).size()), Expected(file));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Upload successful."});
    EXPECT_TRUE(device_->speedChanges.empty());
}

TEST_F(DownloadTest, RefusedFilesSendNothingAndKeepTheSpeed)
{
    Start();
    const std::string program = SmallProgram();
    std::string binary = program;
    binary[20] = static_cast<char>(0xC8);
    std::string big = program;
    while (big.size() <= kProgramImageCapacity) big += program;
    struct Case {
        std::string path;
        const char* text;
    } cases[] = {
        {WriteFile("short.hex", program.substr(0, 49)), "This is not a proper file."},
        {WriteFile("empty.hex", ""), "This is not a proper file."},
        {WriteFile("binary.hex", binary), "This is not a proper file."},
        {WriteFile("nomark.hex", "x" + program), "This is not a proper file."},
        {WriteFile("big.hex", big), DownloadErrorText(kProgramFileTooLarge)},
        {WriteFile("PROG.HEX", program), "File must have a .hex extension."},
        {"", "File must have a .hex extension."},
        {(dir_ / "missing.hex").string(),
         "Can not find the specified download file. Please use Browse to find the file."},
        {dir_.string() + "/folder.hex", "Can not open the specified download file. Please check the file name."},
    };
    fs::create_directories(dir_ / "folder.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host_.ClearRecords();
        Update(c.path);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
        EXPECT_EQ(host_.Beeps(), 1);
    }
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
    EXPECT_TRUE(device_->speedChanges.empty());
    EXPECT_EQ(device_->Baud(), 115200);
    // The port still works at its speed.
    CSerialLink link;
    link.m_nModel = kModelNumberSm00;
    EXPECT_EQ(link.Link(), 1);
}

TEST_F(DownloadTest, FailedLinkCheckStopsWithLinkFailed)
{
    Start();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.SetModel(*FindModelByNumber(kModelNumberWk60));
        return 0;
    });
    Update(WriteFile("prog.hex", SmallProgram()));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Link Failed."});
    EXPECT_TRUE(device_->speedChanges.empty());
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.State().uploadsStarted; }), 0);
}

TEST_F(DownloadTest, HandshakeFailuresStopBeforeTheFileAndRestoreTheSpeed)
{
    Start();
    const std::string path = WriteFile("prog.hex", SmallProgram());
    struct Case {
        int wrongEchoAt;
        bool noReady;
        const char* box;
    } cases[] = {
        {0, false, "Error 1."},
        {2, false, "Error 3."},
        {-1, true, "Error 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        host_.ClearRecords();
        device_->speedChanges.clear();
        OnInstrument(1, [&](emulator::Instrument& i) {
            i.State().uploadWrongEchoAt = c.wrongEchoAt;
            i.State().uploadNoReadyCode = c.noReady;
            return 0;
        });
        Update(path);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.box, "Failed to download."}));
        EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Information");
        EXPECT_EQ(host_.MessageBoxes()[0].request.icon, platform::MbIcon::None);
        EXPECT_TRUE(Uploaded().empty());
        EXPECT_EQ(device_->speedChanges, (std::vector<int>{19200, 115200}));
        EXPECT_EQ(device_->Baud(), 115200);
    }
}

TEST_F(DownloadTest, AByteThatDoesNotGoOutIsAFailure)
{
    Start();
    // A program larger than the pseudo-terminal's buffer, so the writes cannot all be queued
    // before the instrument hangs up in the middle of the program bytes.
    std::string file;
    while (file.size() < 120000) file += SmallProgram();
    Emu(1).SetHangupAfter(2 + 4 + 4 + 10);
    Update(WriteFile("prog.hex", file));
    const auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Failed to download.");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Upload successful."), 0);
}

// The upload itself needs no window: the function reports progress and returns a code, and
// shows nothing.
class RecordingProgress final : public UploadProgress {
public:
    void Started() override { events.push_back(-1); }
    void SetProgress(int percent) override { events.push_back(percent); }
    std::vector<int> events; // -1 for Started
};

TEST_F(DownloadTest, TheUploadRunsWithoutTheDialog)
{
    Start();
    const std::string file = SmallProgram();
    const Bytes image(file.begin(), file.end());
    RecordingProgress progress;
    CSerialLink link;
    const ProgramUploadResult result = UploadProgram(link, kModelNumberSm00, image, true, &progress);

    EXPECT_EQ(result.code, kUploadOk);
    EXPECT_FALSE(result.speedRestoreFailed);
    EXPECT_EQ(Received(1, Expected(file).size()), Expected(file));
    ASSERT_TRUE(test::Eventually([&] { return Uploaded().size() == file.size(); }));
    EXPECT_EQ(Uploaded(), image);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(device_->speedChanges, (std::vector<int>{19200, 115200}));
    ASSERT_EQ(progress.events.size(), file.size() + 2);
    EXPECT_EQ(progress.events.front(), -1);
    EXPECT_EQ(progress.events[1], 1);
    EXPECT_EQ(progress.events.back(), 100);
}

TEST_F(DownloadTest, TheUploadReturnsItsFailuresAsCodes)
{
    Start();
    const std::string file = SmallProgram();
    const Bytes image(file.begin(), file.end());
    CSerialLink link;

    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().uploadWrongEchoAt = 1;
        return 0;
    });
    ProgramUploadResult result = UploadProgram(link, kModelNumberSm00, image, true, nullptr);
    EXPECT_EQ(result.code, kUploadHandshakeFailed);
    EXPECT_EQ(result.handshakeStep, 2);
    EXPECT_EQ(device_->Baud(), 115200);

    // A model the instrument is not: no link, nothing sent, the speed untouched.
    device_->speedChanges.clear();
    RecordingProgress progress;
    result = UploadProgram(link, kModelNumberWk60, image, true, &progress);
    EXPECT_EQ(result.code, kUploadLinkFailed);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_TRUE(device_->speedChanges.empty());
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_TRUE(Uploaded().empty());
}

TEST_F(DownloadTest, BrowseTakesHexFilesOnlyAndTheCloseBoxKeepsThePath)
{
    Start();
    const std::string upper = WriteFile("PROG.HEX", SmallProgram());
    const std::string text = WriteFile("prog.txt", SmallProgram());
    host_.AnswerOpenFile({text});
    host_.AnswerOpenFile({upper});
    CDownld dialog;
    host_.QueueDialog(
        platform::DialogScript(kDownloadDialogId).Click(kDownloadBrowseId).Click(kDownloadBrowseId).Close());
    dialog.DoModal();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not a hex file."});
    EXPECT_EQ(dialog.m_strFilePath, upper);
    ASSERT_EQ(host_.FileDialogs().size(), 2u);
    EXPECT_EQ(host_.FileDialogs()[0].request.filters.at(0).patterns, "*.hex");
}

TEST(ProgramFileCheck, ImageRules)
{
    const std::string ok = SmallProgram();
    auto check = [](const std::string& s) {
        return CheckProgramImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(check(ok), kProgramFileOk);
    EXPECT_EQ(check(ok.substr(0, 50)), kProgramFileOk);
    EXPECT_EQ(check(ok.substr(0, 49)), kProgramFileImproper);
    std::string edge = ok;
    edge[5] = static_cast<char>(128); // 128 itself is allowed
    EXPECT_EQ(check(edge), kProgramFileOk);
    edge[5] = static_cast<char>(129);
    EXPECT_EQ(check(edge), kProgramFileImproper);
    EXPECT_EQ(check(std::string(kProgramImageCapacity, ':')), kProgramFileOk);
    EXPECT_EQ(check(std::string(kProgramImageCapacity + 1, ':')), kProgramFileTooLarge);
    EXPECT_EQ(CDownld::HexDigitValue('7'), 7);
    EXPECT_EQ(CDownld::HexDigitValue('F'), 15);
    EXPECT_EQ(CDownld::HexDigitValue('f'), -1);
}

} // namespace
} // namespace qrx

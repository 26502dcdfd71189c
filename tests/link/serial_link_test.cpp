// The byte layer: reads with deadlines, failed writes, and the two openers' error paths.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "link/link_fixture.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/fake_clock.h"
#include "platform/serial/pty.h"

namespace qrx {
namespace {

using test::LinkStateTest;

// Writes to the master end and waits until the bytes are queued at the program's end: the
// pseudo-terminal hands them over on its own time, and a loaded machine may take longer than
// the few real milliseconds a fake-clock read looks for them. The wait is on the terminal's
// own readiness (a second descriptor of the program's end, polled without a time limit; a
// test whose bytes never arrive is ended by ctest's time-out).
void MasterWrite(platform::PtyPair& pty, const std::vector<uint8_t>& bytes)
{
    const int before = ComPortDevice().BytesQueued();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty.MasterFd(), bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) FAIL() << "master write failed";
    }
    const int want = before + static_cast<int>(bytes.size());
    const int watch = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0) << pty.SlavePath();
    while (ComPortDevice().BytesQueued() < want) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
    }
    ::close(watch);
    EXPECT_GE(ComPortDevice().BytesQueued(), want) << "the bytes never reached the program's end";
}

// A port that the program opens on a bare pseudo-terminal: the test plays the instrument by
// writing to the master end.
class SerialLinkPtyTest : public LinkStateTest {
protected:
    void SetUp() override
    {
        LinkStateTest::SetUp();
        ASSERT_TRUE(pty_.Open());
        MapCom1(pty_.SlavePath());
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        ASSERT_EQ(g_bLinkOk, 1);
    }
    void TearDown() override
    {
        LinkStateTest::TearDown();
        pty_.Close();
    }
    platform::PtyPair pty_;
    platform::FakeClock clock_;
    platform::ScopedClock useClock_{clock_};
};

TEST_F(SerialLinkPtyTest, TimedReadOnSilentPortTimesOutAndNextReadClearsTheFlag)
{
    CSerialLink link;
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link.ReadByteTimed(500), 65535);
    EXPECT_EQ(link.m_bTimedOut, 1);
    EXPECT_GE(clock_.Now() - t0, 500u);
    MasterWrite(pty_, {0x42});
    EXPECT_EQ(link.ReadByteTimed(500), 0x42);
    EXPECT_EQ(link.m_bTimedOut, 0);
    EXPECT_EQ(link.m_byLastByte, 0x42);
}

TEST_F(SerialLinkPtyTest, TimedUInt16TellsRealFFFFFromTimeOut)
{
    CSerialLink link;
    bool failed = true;
    MasterWrite(pty_, {0xFF, 0xFF});
    EXPECT_EQ(link.ReadUInt16Timed(200, &failed), 65535.0f);
    EXPECT_FALSE(failed);
    EXPECT_EQ(link.ReadUInt16Timed(200, &failed), 65535.0f);
    EXPECT_TRUE(failed);
    EXPECT_EQ(link.m_bTimedOut, 1);
    // One byte then silence: the value is dropped, the failure reported.
    MasterWrite(pty_, {0x12});
    EXPECT_EQ(link.ReadUInt16Timed(200, &failed), 65535.0f);
    EXPECT_TRUE(failed);
}

TEST_F(SerialLinkPtyTest, MultiByteValuesAreLittleEndianAndConvertedToFloatOnce)
{
    CSerialLink link;
    bool failed = true;
    MasterWrite(pty_, {0x34, 0x12});
    EXPECT_EQ(link.ReadUInt16(&failed), 4660.0f);
    EXPECT_FALSE(failed);
    MasterWrite(pty_, {0x01, 0x00, 0x00, 0x01}); // 16,777,217
    EXPECT_EQ(link.ReadUInt32(), 16777216.0f);
    MasterWrite(pty_, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(link.ReadUInt48(), static_cast<float>(0x060504030201ull));
}

TEST_F(SerialLinkPtyTest, BlockingReadHasADeadline)
{
    CSerialLink link;
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link.ReadByte(), -1);
    EXPECT_EQ(link.m_bTimedOut, 1);
    EXPECT_EQ(clock_.Now() - t0, kBlockingReadDeadlineMs);
    bool failed = false;
    EXPECT_EQ(link.ReadUInt24(&failed), 65535.0f);
    EXPECT_TRUE(failed);
    EXPECT_EQ(link.WaitForByte(300), 0);
}

TEST_F(SerialLinkPtyTest, ReadAvailableNeverWritesPastCapacity)
{
    CSerialLink link;
    std::vector<uint8_t> in(300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
    MasterWrite(pty_, in);
    EXPECT_EQ(link.WaitForByte(1000), 300);
    std::vector<uint8_t> buf(100 + 8, 0xEE);
    size_t count = 0;
    link.ReadAvailable(buf.data(), 100, count);
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 100u);
    for (size_t i = 100; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(SerialLinkPtyTest, BytesReadAheadAreWaitingUntilAStopPurgesThemBeforeTheLinkCheck)
{
    // A run takes one byte of a burst; the port keeps the rest, which happen to be the
    // answers of a link check. They are there for the next read without any wait...
    CSerialLink link;
    MasterWrite(pty_, {0x10, kLinkSyncByte, kLinkAckByte, 0x11});
    EXPECT_EQ(link.ReadByte(), 0x10);
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link.WaitForByte(300), 3);
    EXPECT_EQ(clock_.Now(), t0);
    // ...until Stop purges the port: then nothing of them reaches the reader, and a link check
    // with a silent instrument fails instead of taking the stale bytes for its answers.
    ComPortDevice().Purge();
    EXPECT_EQ(link.WaitForByte(300), 0);
    EXPECT_EQ(link.Link(), 0);
    EXPECT_EQ(g_bLinkOk, 0);
}

TEST_F(SerialLinkPtyTest, HangUpEndsReadsAtOnceAndFailsWrites)
{
    CSerialLink link;
    pty_.CloseMaster();
    const uint32_t t0 = clock_.Now();
    EXPECT_EQ(link.ReadByte(), -1);
    EXPECT_EQ(link.m_lastRead, platform::ReadResult::HungUp);
    EXPECT_LT(clock_.Now() - t0, 100u);
    EXPECT_FALSE(link.WriteByte(0x01));
    EXPECT_EQ(link.m_bWriteFailed, 1);
    EXPECT_EQ(g_bLinkOk, 0);
    EXPECT_EQ(link.Link(), 0);
}

// A port whose steps can be made to fail.
class FakePort final : public platform::SerialDevice {
public:
    bool openOk = true, configureOk = true;
    std::string opened;
    int configuredBaud = 0;
    bool Open(const std::string& path) override
    {
        if (!openOk) return false;
        opened = path;
        open_ = true;
        return true;
    }
    bool Configure(int baud) override
    {
        configuredBaud = baud;
        return configureOk;
    }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return 0; }
    platform::ReadResult ReadByte(uint8_t&, uint32_t) override { return platform::ReadResult::TimedOut; }
    platform::ReadResult Read(uint8_t*, size_t, size_t& c, uint32_t) override
    {
        c = 0;
        return platform::ReadResult::TimedOut;
    }
    bool Write(const uint8_t*, size_t, uint32_t, size_t*) override { return open_; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    int Baud() const override { return configuredBaud; }
    const std::string& LastError() const override { return error; }
    std::string error; // what the system said of the failed step

private:
    bool open_ = false;
};

class Reporter : public PortOpenReporter {
public:
    void ShowError(int code) override { errors.push_back(code); }
    bool AutoSearchAtStartup() const override { return autoSearch; }
    std::vector<int> errors;
    bool autoSearch = false;
};

class PortOpenTest : public LinkStateTest {
protected:
    void SetUp() override
    {
        LinkStateTest::SetUp();
        auto p = std::make_unique<FakePort>();
        port_ = p.get();
        g_hComPort = std::move(p);
        MapCom1("/dev/fake-com1");
    }
    FakePort* port_ = nullptr;
    Reporter reporter_;
};

TEST_F(PortOpenTest, DocumentOpenConfiguresTheSpeedOfTheSetting)
{
    g_bFastComPort = 0;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 1);
    EXPECT_EQ(port_->opened, "/dev/fake-com1");
    EXPECT_EQ(port_->configuredBaud, 19200);
    EXPECT_EQ(g_bLinkOk, 1);
    EXPECT_EQ(g_bFirstPortOpen, 0);
    EXPECT_TRUE(reporter_.errors.empty());
    // With the link up nothing happens, even for another port number.
    g_nComPort = 3;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(port_->opened, "/dev/fake-com1");
}

TEST_F(PortOpenTest, SkipFlagIsOneShot)
{
    g_bSkipNextPortOpen = 1;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(port_->opened, "");
    EXPECT_EQ(g_bSkipNextPortOpen, 0);
    EXPECT_EQ(OpenComPortForDocument(reporter_), 1);
}

TEST_F(PortOpenTest, OpenFailureShowsTheBoxOnlyOnceAndOnlyWithoutAutoSearch)
{
    port_->openOk = false;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(reporter_.errors, (std::vector<int>{1, 1}));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Can not open COM port.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(boxes_.beeps, 0);

    ResetPortState();
    reporter_.autoSearch = true;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(g_bFirstPortOpen, 0);
}

TEST_F(PortOpenTest, PortNumberOutsideTheRangeIsAnOpenFailure)
{
    g_nComPort = 13;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(reporter_.errors, (std::vector<int>{1}));
}

TEST_F(PortOpenTest, FailedLineSettingsFailTheOpen)
{
    port_->configureOk = false;
    EXPECT_EQ(OpenComPortForDocument(reporter_), 0);
    EXPECT_EQ(reporter_.errors, (std::vector<int>{22}));
    EXPECT_EQ(g_bLinkOk, 0);

    CSerialLink link;
    EXPECT_EQ(link.OpenPort(), 0);
    EXPECT_EQ(g_bLinkOk, 0);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text, "SetCommState function failed. The system may still work.");
    EXPECT_EQ(boxes_.beeps, 1);
}

TEST_F(PortOpenTest, LinkOpenFailureShowsPortErrorFiveUnlessSilenced)
{
    port_->openOk = false;
    CSerialLink link;
    EXPECT_EQ(link.OpenPort(), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Can not open com port.");
    EXPECT_EQ(boxes_.boxes[0].icon, platform::MbIcon::Warning);
    link.m_bShowErrors = 0;
    EXPECT_EQ(link.OpenPort(), 0);
    EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// "Link failed." names the port and its device once: the system's reason, which names the
// device itself, says "it".
TEST_F(PortOpenTest, LinkFailedNamesTheDeviceOnce)
{
    struct Case {
        bool opens;
        std::string error, says;
    };
    const Case cases[] = {
        {false, "Cannot open /dev/fake-com1: No such file or directory.",
         "COM1 (/dev/fake-com1) could not be opened: No such file or directory."},
        {false, "/dev/fake-com1 is in use by another program.",
         "COM1 (/dev/fake-com1) could not be opened: it is in use by another program."},
        {true, "Cannot set /dev/fake-com1 to 115200 baud: Invalid argument.",
         "COM1 (/dev/fake-com1) could not be opened: Cannot set it to 115200 baud: Invalid argument."},
    };
    for (const Case& c : cases) {
        port_->openOk = c.opens;
        port_->configureOk = !c.opens;
        port_->error = c.error;
        CSerialLink link;
        EXPECT_EQ(link.Link(), 0);
        const std::string text = LinkFailedText();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("/dev/fake-com1"), text.rfind("/dev/fake-com1")) << text;
    }
}

} // namespace
} // namespace qrx

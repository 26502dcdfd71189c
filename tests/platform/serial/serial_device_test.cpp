#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/peer_clock.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/serial/pty.h"
#include "platform/serial/serial_device.h"

namespace qrx::platform {
namespace {

// A deadline that a call which waited it out in real time would not reach: ctest's time-out
// ends the test first.
constexpr uint32_t kLongDeadlineMs = test::PeerClock::kPastTheTimeOutMs;

// Writes everything to the (non-blocking) master end.
void MasterWrite(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        } else {
            FAIL() << "master write failed";
        }
    }
}

// A device opened and configured on the slave end of a fresh pty pair.
class SerialOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Open()) << pty.LastError();
        ASSERT_TRUE(device.Open(pty.SlavePath())) << device.LastError();
        ASSERT_TRUE(device.Configure(115200)) << device.LastError();
    }

    // Waits until the device holds `n` queued bytes: pty data lands asynchronously.
    void AwaitQueued(int n)
    {
        test::PeerClock::Await([&] { return device.BytesQueued() >= n; }, [] { std::this_thread::yield(); });
    }

    PtyPair pty;
    TermiosSerialDevice device;
};

TEST_F(SerialOverPty, RoundTripOf4000WordsBothWaysLosesNothing)
{
    std::vector<uint8_t> sent;
    for (uint32_t i = 0; i < 4000; ++i) {
        const uint16_t word = static_cast<uint16_t>(i * 7919u + 13u);
        sent.push_back(static_cast<uint8_t>(word & 0xFF));
        sent.push_back(static_cast<uint8_t>(word >> 8));
    }
    // The far side echoes every byte it receives.
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        const int fd = pty.MasterFd();
        uint8_t buf[512];
        while (!stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0) continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) MasterWrite(fd, std::vector<uint8_t>(buf, buf + n));
        }
    });

    std::vector<uint8_t> received;
    uint8_t in[300];
    const auto drain = [&](uint32_t timeout_ms) {
        size_t count = 0;
        const ReadResult r = device.Read(in, sizeof in, count, timeout_ms);
        EXPECT_TRUE(r == ReadResult::Ok || r == ReadResult::TimedOut) << device.LastError();
        received.insert(received.end(), in, in + count);
    };
    for (size_t off = 0; off < sent.size(); off += 256) {
        const size_t n = std::min<size_t>(256, sent.size() - off);
        // Room comes when the echo thread has read: however late a loaded machine runs it.
        ASSERT_TRUE(device.Write(sent.data() + off, n, kLongDeadlineMs)) << device.LastError();
        drain(0); // keep draining while writing: a pty holds only a few kilobytes
    }
    // The echo thread and the kernel move the rest in their own time: drained until every byte
    // is back, however long a loaded machine takes. A byte lost keeps the loop going until
    // ctest's time-out ends the test.
    while (received.size() < sent.size()) drain(100);
    stop = true;
    echo.join();
    EXPECT_EQ(device.Baud(), 115200);
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_EQ(received, sent);
}

TEST_F(SerialOverPty, TimedReadRunsOutOnFakeTimeWithoutRealWait)
{
    FakeClock clock(500);
    ScopedClock guard(clock);
    uint8_t byte = 0;
    uint8_t buf[8];
    size_t count = 99;
    EXPECT_EQ(device.ReadByte(byte, kLongDeadlineMs), ReadResult::TimedOut);
    EXPECT_EQ(device.Read(buf, sizeof buf, count, kLongDeadlineMs), ReadResult::TimedOut);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(device.ReadNoWait(byte), ReadResult::TimedOut);
    EXPECT_GE(clock.Now(), 500u + 2 * kLongDeadlineMs);

    // A byte that is there comes back at once, without moving fake time.
    MasterWrite(pty.MasterFd(), {0xA5});
    const uint32_t before = clock.Now();
    EXPECT_EQ(device.ReadByte(byte, 2200), ReadResult::Ok);
    EXPECT_EQ(byte, 0xA5);
    EXPECT_LT(clock.Now() - before, 100u);
}

TEST_F(SerialOverPty, HangUpEndsReadsAtOnce)
{
    pty.CloseMaster();
    uint8_t byte = 0;
    uint8_t buf[16];
    size_t count = 0;
    // Not the deadlines (on the real clock here): each call returns at the hang-up.
    EXPECT_EQ(device.ReadByte(byte, kLongDeadlineMs), ReadResult::HungUp);
    EXPECT_EQ(device.Read(buf, sizeof buf, count, kLongDeadlineMs), ReadResult::HungUp);
    EXPECT_EQ(device.ReadNoWait(byte), ReadResult::HungUp);
    EXPECT_FALSE(device.WriteByte(0x55, kLongDeadlineMs));
    EXPECT_FALSE(device.LastError().empty());
}

TEST_F(SerialOverPty, HangUpDuringAWaitEndsIt)
{
    uint8_t byte = 0;
    ReadResult r = ReadResult::Ok;
    std::thread closer([&] { pty.CloseMaster(); });
    r = device.ReadByte(byte, kLongDeadlineMs); // on the real clock: it ends at the hang-up
    closer.join();
    EXPECT_EQ(r, ReadResult::HungUp);
}

TEST_F(SerialOverPty, ReadStopsAtCapacityAndKeepsTheRestQueued)
{
    MasterWrite(pty.MasterFd(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    AwaitQueued(10);
    uint8_t buf[8];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    size_t count = 0;
    ASSERT_EQ(device.Read(buf, 4, count, 100), ReadResult::Ok);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(device.BytesQueued(), 6);
    ASSERT_EQ(device.Read(buf, sizeof buf, count, 100), ReadResult::Ok);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + count), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(device.Read(buf, 0, count, 100), ReadResult::Ok);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(device.Read(nullptr, 4, count, 100), ReadResult::Error);
    EXPECT_FALSE(device.Write(nullptr, 4, 100));
}

TEST_F(SerialOverPty, PurgeDropsQueuedInput)
{
    MasterWrite(pty.MasterFd(), {1, 2, 3});
    AwaitQueued(3);
    EXPECT_TRUE(device.Purge());
    EXPECT_EQ(device.BytesQueued(), 0);
    uint8_t byte;
    EXPECT_EQ(device.ReadNoWait(byte), ReadResult::TimedOut);
}

TEST_F(SerialOverPty, BytesReadAheadCountAsQueuedAndAPurgeDropsThem)
{
    // A single-byte read takes the whole burst off the line and keeps the rest in memory:
    // those bytes are still waiting for the reader, and a purge drops them with the line's.
    MasterWrite(pty.MasterFd(), {1, 2, 3, 4, 5, 6});
    AwaitQueued(6);
    uint8_t byte = 0;
    ASSERT_EQ(device.ReadByte(byte, 100), ReadResult::Ok);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(device.BytesQueued(), 5);
    ASSERT_EQ(device.ReadByte(byte, 100), ReadResult::Ok);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(device.BytesQueued(), 4);

    EXPECT_TRUE(device.Purge());
    EXPECT_EQ(device.BytesQueued(), 0);
    EXPECT_EQ(device.ReadNoWait(byte), ReadResult::TimedOut);
    MasterWrite(pty.MasterFd(), {9});
    AwaitQueued(1);
    EXPECT_EQ(device.BytesQueued(), 1);
    ASSERT_EQ(device.ReadByte(byte, 100), ReadResult::Ok);
    EXPECT_EQ(byte, 9);
}

TEST_F(SerialOverPty, PurgeKeepsBytesWrittenForTheFarSide)
{
    // A stop byte written just before the purge still reaches the instrument.
    ASSERT_TRUE(device.Write(std::vector<uint8_t>{27}.data(), 1, 100));
    EXPECT_TRUE(device.Purge());
    // The byte crosses to the master in the kernel's time. One the purge dropped never comes,
    // and ctest's time-out ends the test.
    test::PeerClock::Await(
        [&] {
            pollfd pfd{pty.MasterFd(), POLLIN, 0};
            return ::poll(&pfd, 1, 0) == 1;
        },
        [] { std::this_thread::yield(); });
    uint8_t byte = 0;
    ASSERT_EQ(::read(pty.MasterFd(), &byte, 1), 1);
    EXPECT_EQ(byte, 27);
}

TEST_F(SerialOverPty, WriteThatCannotFinishInTimeReportsFailure)
{
    FakeClock clock;
    ScopedClock guard(clock);
    // Nobody reads the master: the pty fills up and the rest cannot go out.
    std::vector<uint8_t> big(1 << 20, 0x42);
    size_t written = 0;
    bool done = true;
    done = device.Write(big.data(), big.size(), kLongDeadlineMs, &written);
    EXPECT_FALSE(done);
    EXPECT_LT(written, big.size());
    EXPECT_NE(device.LastError().find("Timed out"), std::string::npos) << device.LastError();
    EXPECT_GE(clock.Now(), kLongDeadlineMs);
}

TEST_F(SerialOverPty, LineIsRaw8N1WithoutFlowControl)
{
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(SerialOverPty, SpeedsAreThreeAndOthersRefused)
{
    const struct {
        int baud;
        speed_t code;
    } table[] = {{9600, B9600}, {19200, B19200}, {115200, B115200}};
    for (const auto& row : table) {
        for (bool onOpenPort : {false, true}) {
            ASSERT_TRUE(onOpenPort ? device.SetBaud(row.baud) : device.Configure(row.baud)) << device.LastError();
            termios tio{};
            ASSERT_EQ(::tcgetattr(pty.MasterFd(), &tio), 0);
            EXPECT_EQ(::cfgetospeed(&tio), row.code) << row.baud;
            EXPECT_EQ(tio.c_lflag & ICANON, 0u); // a speed change keeps the raw line
            EXPECT_EQ(device.Baud(), row.baud);
        }
    }
    // Queued input survives a speed change.
    MasterWrite(pty.MasterFd(), {7});
    AwaitQueued(1);
    ASSERT_TRUE(device.SetBaud(19200));
    EXPECT_EQ(device.BytesQueued(), 1);

    for (int bad : {1234, 0, -1, 38400, 57600}) {
        EXPECT_FALSE(device.Configure(bad)) << bad;
        EXPECT_FALSE(device.SetBaud(bad)) << bad;
        EXPECT_NE(device.LastError().find(std::to_string(bad)), std::string::npos) << device.LastError();
        EXPECT_EQ(device.Baud(), 19200);
    }
    EXPECT_FALSE(IsSupportedBaud(1234));
    EXPECT_TRUE(IsSupportedBaud(115200));
}

TEST(SerialDevice, SecondOpenerIsRefusedUntilTheFirstCloses)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::string link = std::string(base && *base ? base : "/tmp") + "/serial-excl-" + std::to_string(::getpid());
    ::mkdir(base && *base ? base : "/tmp", 0700);
    PtyPair pty;
    ASSERT_TRUE(pty.Open(link)) << pty.LastError();
    EXPECT_EQ(pty.DevicePath(), link);

    TermiosSerialDevice first, second;
    ASSERT_TRUE(first.Open(pty.SlavePath())) << first.LastError();
    EXPECT_FALSE(second.Open(link)); // the same device through the link
    EXPECT_NE(second.LastError().find("in use"), std::string::npos) << second.LastError();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsOpen());

    // Another process is refused as well.
    const pid_t child = ::fork();
    if (child == 0) {
        TermiosSerialDevice other;
        ::_exit(other.Open(link) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.Close();
    EXPECT_TRUE(second.Open(link)) << second.LastError();
    pty.Close();
    EXPECT_NE(::access(link.c_str(), F_OK), 0); // the link went with the pair
}

TEST(PtyPair, LinkReplacesAStaleLinkButNeverAFile)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::string dir = base && *base ? base : "/tmp";
    ::mkdir(dir.c_str(), 0700);
    const std::string link = dir + "/pty-link-" + std::to_string(::getpid());
    const std::string file = dir + "/pty-file-" + std::to_string(::getpid());
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink("/nonexistent/stale", link.c_str()), 0);
    {
        PtyPair pty;
        ASSERT_TRUE(pty.Open(link)) << pty.LastError();
        char target[256] = {};
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), pty.SlavePath());
    }
    EXPECT_NE(::access(link.c_str(), F_OK), 0);

    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
    PtyPair pty;
    EXPECT_FALSE(pty.Open(file));
    EXPECT_NE(pty.LastError().find(file), std::string::npos) << pty.LastError();
    EXPECT_EQ(pty.MasterFd(), -1);
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ::unlink(file.c_str());
}

TEST(SerialDevice, BadPathsAndClosedPortsGiveErrorsNotCrashes)
{
    TermiosSerialDevice device;
    uint8_t byte = 0;
    size_t count = 0;
    EXPECT_EQ(device.ReadByte(byte, 10), ReadResult::Error);
    EXPECT_EQ(device.Read(&byte, 1, count, 10), ReadResult::Error);
    EXPECT_FALSE(device.WriteByte(1, 10));
    EXPECT_FALSE(device.Purge());
    EXPECT_FALSE(device.Configure(19200));
    EXPECT_EQ(device.BytesQueued(), -1);
    EXPECT_FALSE(device.LastError().empty());

    EXPECT_FALSE(device.Open(""));
    EXPECT_FALSE(device.Open("/nonexistent/ttyS99"));
    EXPECT_NE(device.LastError().find("/nonexistent/ttyS99"), std::string::npos);
    EXPECT_FALSE(device.Open("/dev/null")); // not a terminal
    EXPECT_NE(device.LastError().find("not a serial device"), std::string::npos) << device.LastError();
    EXPECT_FALSE(device.IsOpen());
    device.Close(); // harmless when closed
}

} // namespace
} // namespace qrx::platform

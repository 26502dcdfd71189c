/*
 * Checks how a COM port number is resolved to a serial device path and how device files in a
 * folder are listed and ordered. Two tests fill a temporary folder with empty files and pass its
 * path in, so the results do not depend on the machine's real devices. Scoped guards set or clear
 * the QRX_COM variables and must stay alive while the lookups run.
 */
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/serial/com_port.h"

namespace qrx::platform {
namespace {

// A fresh folder under $QRX_TEST_TMP (or /tmp) standing in for /dev.
class FakeDevDir {
public:
    FakeDevDir()
    {
        const char* base = std::getenv("QRX_TEST_TMP");
        std::string root = base && *base ? base : "/tmp";
        ::mkdir(root.c_str(), 0700);
        std::string pattern = root + "/comdev-XXXXXX";
        // mkdtemp rewrites the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        EXPECT_NE(::mkdtemp(buf.data()), nullptr);
        path_ = buf.data();
    }
    ~FakeDevDir()
    {
        for (const auto& name : names_) ::unlink((path_ + "/" + name).c_str());
        ::rmdir(path_.c_str());
    }
    void Add(const std::string& name)
    {
        const int fd = ::open((path_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
        // A failed open returns here before the name is recorded, so the destructor unlinks only
        // names that were opened.
        ASSERT_GE(fd, 0);
        ::close(fd);
        names_.push_back(name);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> names_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied before setenv, which may invalidate the pointer from getenv. hadOld_ tells a
        // variable that was set but empty from an unset one.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (hadOld_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

TEST(ComPort, CandidatesAreUsbThenAcmThenBuiltInInNumericOrder)
{
    FakeDevDir dev;
    for (const char* name :
         {"ttyS1", "ttyS0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttySAC0", "tty1", "ttyS", "ttyUSBx", "console"})
        dev.Add(name);
    const std::string d = dev.Path() + "/";
    // Suffixes compare as numbers: 2 precedes 10, though a text sort would put ttyUSB10 first.
    // Names with a missing or non-numeric suffix, or another prefix such as ttySAC, are dropped.
    EXPECT_EQ(SerialDeviceCandidates(dev.Path()),
              (std::vector<std::string>{d + "ttyUSB2", d + "ttyUSB10", d + "ttyACM0", d + "ttyS0", d + "ttyS1"}));
    EXPECT_TRUE(SerialDeviceCandidates(dev.Path() + "/missing").empty());
}

TEST(ComPort, EnvironmentThenProfileThenDevices)
{
    FakeDevDir dev;
    dev.Add("ttyS0");
    dev.Add("ttyUSB0");
    dev.Add("ttyS1");
    ScopedEnv com3("QRX_COM3", "/tmp/emulator-pty");
    ScopedEnv com1("QRX_COM1", nullptr);
    ScopedEnv com2("QRX_COM2", ""); // empty counts as unset
    const ComPortLookup profile = [](int port) {
        return port == 3 || port == 2 ? std::string() : std::string("/dev/from-profile");
    };
    const ComPortLookup profile3 = [](int port) { return port == 3 ? std::string("/dev/profile3") : std::string(); };

    EXPECT_EQ(ComPortDevicePath(3, {}, dev.Path()), "/tmp/emulator-pty");
    EXPECT_EQ(ComPortDevicePath(3, profile, dev.Path()), "/tmp/emulator-pty");
    // The variable, set for one start, wins over the profile's entry.
    EXPECT_EQ(ComPortDevicePath(3, profile3, dev.Path()), "/tmp/emulator-pty");
    EXPECT_EQ(ComPortDevicePath(1, profile, dev.Path()), "/dev/from-profile");
    // With no variable or profile entry, port n takes the nth candidate of ttyUSB0, ttyS0, ttyS1.
    // Port 2 below gets ttyS0 because its empty variable and the empty profile answer both fall
    // through.
    EXPECT_EQ(ComPortDevicePath(1, {}, dev.Path()), dev.Path() + "/ttyUSB0");
    EXPECT_EQ(ComPortDevicePath(2, profile3, dev.Path()), dev.Path() + "/ttyS0");
    ScopedEnv com4("QRX_COM4", nullptr);
    EXPECT_EQ(ComPortDevicePath(4, {}, dev.Path()), ""); // only three devices
}

TEST(ComPort, PortNumbersOutsideOneToTwelveAreInvalid)
{
    ScopedEnv com0("QRX_COM0", "/dev/x0");
    ScopedEnv com13("QRX_COM13", "/dev/x13");
    const ComPortLookup anything = [](int) { return std::string("/dev/anything"); };
    // The profile answers for every port, so only the range check can make these results empty.
    for (int port : {-1, 0, 13, 100}) EXPECT_EQ(ComPortDevicePath(port, anything), "") << port;
    for (int port : {1, 12}) EXPECT_EQ(ComPortDevicePath(port, anything), "/dev/anything") << port;
}

} // namespace
} // namespace qrx::platform

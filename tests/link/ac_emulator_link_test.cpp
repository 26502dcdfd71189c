// The program's link against the emulated instrument's AC side on a pseudo-terminal: table
// uploads found in the emulator's dump, the held code, ESC cutting an answer, and answers
// that take their measuring time (in emulated time) without being taken for silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "emulator/emulator.h"
#include "link/command_frame.h"
#include "link/emulator_ports.h"
#include "link/link_fixture.h"
#include "link/protocol_constants.h"
#include "platform/serial/serial_device.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kPi = 3.14159265358979323846;

class AcLinkAgainstEmulator : public test::LinkStateTest {
protected:
    void StartEmulator(emulator::EmulatorOptions options)
    {
        options.model = "Sm00";
        emu_ = std::make_unique<emulator::Emulator>(options);
        ASSERT_TRUE(emu_->Start()) << emu_->LastError();
        MapCom1(emu_->DevicePath());
        auto device = std::make_unique<test::RecordingDevice>(platform::CreateSerialDevice());
        device_ = device.get();
        g_hComPort = std::move(device);
        clock_.SetSettled([this] { return test::EmulatorSettled(*emu_, *device_); });
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        link_.m_nModel = kModelNumberSm00;
    }
    void TearDown() override
    {
        if (emu_) emu_->Stop();
        test::LinkStateTest::TearDown();
    }
    int Send(uint16_t code, std::initializer_list<int64_t> words = {})
    {
        return SendCommand(link_, CommandSender::RunEngine, code, words);
    }
    // Command 53 on table 1 (4096 entries a period) at `hz` over `cycles` periods.
    void Send53(double hz, int cycles)
    {
        const double ticks = std::trunc(1.0 / (hz * 4096) * 1e8 + 0.001);
        ASSERT_LT(ticks, 65536);
        ASSERT_EQ(SendCommand(link_, CommandSender::RunEngine, 53,
                              {4096, 1024, cycles, 12, 0, static_cast<int64_t>(65536 - ticks), 0, 0, 0, 0, 65336, 0}),
                  1);
    }

    test::PeerClock clock_;
    platform::ScopedClock useClock_{clock_};
    std::unique_ptr<emulator::Emulator> emu_;
    test::RecordingDevice* device_ = nullptr;
    CSerialLink link_;
};

std::filesystem::path TempFile(const std::string& name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const auto dir = std::filesystem::path(base ? base : "/tmp") / "ac-link";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// The single-frequency table set of an amplitude (V rms) with the E1 step of its range.
std::vector<std::vector<uint16_t>> SingleFrequencySet(double rms, double step)
{
    const double a = rms / 0.70710677;
    std::vector<std::vector<uint16_t>> set;
    for (auto [period, count] : {std::pair<int, int>{4096, 4196}, {61440, 61440}}) {
        std::vector<uint16_t> t(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j)
            t[static_cast<size_t>(j)] =
                static_cast<uint16_t>(std::trunc(a * std::sin(2 * kPi * j / period) / step + 32768 + 0.001));
        set.push_back(std::move(t));
    }
    return set;
}

TEST_F(AcLinkAgainstEmulator, UploadedSetIsInTheDumpAndItsCodeIsHeld)
{
    emulator::EmulatorOptions o;
    o.timeScale = 1e6;
    o.ac.tableDumpPath = TempFile("dump.txt").string();
    o.logPath = TempFile("wire.log").string();
    StartEmulator(o);
    ASSERT_EQ(Send(67), 1);
    EXPECT_EQ(link_.ReadUInt16(), 65535.0f);
    // 0.7 V rms: code 29698 in range 1 (0.1 mV a step).
    const auto set = SingleFrequencySet(0.7, 0.0001);
    const uint16_t addresses[2] = {0, 4096};
    for (size_t t = 0; t < set.size(); ++t) {
        ASSERT_EQ(Send(CMD_LOAD_SINE_TABLE, {static_cast<int64_t>(set[t].size()), addresses[t], 29698}), 1);
        for (uint16_t w : set[t]) ASSERT_TRUE(link_.WriteWord(w));
        EXPECT_NE(link_.ReadByte(), -1) << "table " << t + 1;
    }
    ASSERT_EQ(Send(67), 1);
    EXPECT_EQ(link_.ReadUInt16(), 29698.0f);

    std::ifstream dump(o.ac.tableDumpPath);
    std::string line;
    std::getline(dump, line);
    EXPECT_EQ(line, "# held amplitude code 29698");
    std::map<size_t, uint16_t> words;
    while (std::getline(dump, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        size_t a = 0;
        unsigned w = 0;
        in >> a >> w;
        words[a] = static_cast<uint16_t>(w);
    }
    // Table 1 fills 0..4195, table 2 overwrites 4096.. with its own period.
    ASSERT_EQ(words.size(), 65536u);
    for (size_t j = 0; j < 4096; ++j) ASSERT_EQ(words[j], set[0][j]) << j;
    for (size_t j = 0; j < 61440; ++j) ASSERT_EQ(words[4096 + j], set[1][j]) << j;
    EXPECT_EQ(words[4096 + 15360], 32768 + 9899); // the positive peak: trunc(A / step + 32768.001)

    // The log names the uploads.
    emu_->Stop();
    std::ifstream log(o.logPath);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("table upload: 4196 words to address 0, amplitude code 29698"), std::string::npos);
    EXPECT_NE(text.find("table upload: 61440 words to address 4096, amplitude code 29698"), std::string::npos);
}

TEST_F(AcLinkAgainstEmulator, LogDecodesTheMeasurement)
{
    emulator::EmulatorOptions o;
    o.timeScale = 1e6;
    o.logPath = TempFile("measure.log").string();
    StartEmulator(o);
    Send53(10.0, 1);
    bool failed = true;
    link_.ReadUInt48(&failed);
    EXPECT_FALSE(failed);
    emu_->Stop();
    std::ifstream log(o.logPath);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("command 53: quarter sums at 10"), std::string::npos) << text;
    EXPECT_NE(text.find("quarter means ch. 1"), std::string::npos);
    EXPECT_NE(text.find("answer 50 bytes"), std::string::npos);
    EXPECT_NE(text.find("answer of command 53 sent"), std::string::npos);
}

TEST_F(AcLinkAgainstEmulator, FrozenCodeFaultAnswersNoSetHeld)
{
    emulator::EmulatorOptions o;
    o.ac.frozenCode = true;
    StartEmulator(o);
    ASSERT_EQ(Send(CMD_LOAD_SINE_TABLE, {2, 65534, 212}), 1);
    link_.WriteWord(32768);
    link_.WriteWord(32768);
    EXPECT_NE(link_.ReadByte(), -1);
    ASSERT_EQ(Send(67), 1);
    EXPECT_EQ(link_.ReadUInt16(), 65535.0f);
}

TEST_F(AcLinkAgainstEmulator, EscInTheMiddleOfAnAnswerCutsItsRest)
{
    emulator::EmulatorOptions o;
    o.ac.cell.spec = "r:1000";
    StartEmulator(o);
    ASSERT_EQ(Send(CMD_CELL_ON), 1);
    // A record of 2 x 2048 three-byte values: about a second on the line at 115200 baud.
    ASSERT_EQ(SendCommand(link_, CommandSender::RunEngine, 99,
                          {0, 0, 1, 1000, 0, 579, 0, 2048, 65516, 0, 1, 2, 1, 1, 100, 0, 0}),
              1);
    for (int k = 0; k < 300; ++k) ASSERT_NE(link_.ReadByte(), -1) << k;
    ASSERT_TRUE(link_.WriteByte(CTL_ABORT));
    ASSERT_TRUE(test::Eventually([&] { return !emu_->Counts().busy; }));
    int more = 0;
    while (link_.ReadByteTimed(100) != 65535) ++more;
    EXPECT_LT(300 + more, 2048 * 6 / 2) << "the answer ran on after ESC";
    EXPECT_EQ(emu_->WithInstrument([](emulator::Instrument& i) { return i.Cuts(); }), 1u);
    // The next command is served as usual.
    ASSERT_EQ(Send(67), 1);
    EXPECT_EQ(link_.ReadUInt16(), 65535.0f);
}

// The emulated seconds, on the wire log, at which command 53's frame was complete and at
// which its answer went out (-1 when missing).
std::pair<double, double> CommandAndAnswerSeconds(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line;
    double sent = -1, answered = -1;
    while (std::getline(log, line)) {
        std::istringstream in(line);
        double t = 0;
        std::string what;
        if (!(in >> t >> what)) continue;
        if (what == "#" && line.find("# frame code 53 ") != std::string::npos) sent = t;
        if (what == ">" && sent >= 0) {
            answered = t;
            break;
        }
    }
    return {sent, answered};
}

TEST_F(AcLinkAgainstEmulator, TimeScaleSetsHowLongAMeasurementTakes)
{
    // Thirty periods at 1 Hz take 30 s of the instrument's time at any scale: the wire log
    // stamps the command and the answer in that time. At 100 emulated ms per real ms that is
    // some 300 ms of real time, however late a loaded machine lets the answer go, and the read
    // that waits for it on the program's clock is no time-out: the measurement under way keeps
    // the emulator busy, so the program's clock does not move while it lasts.
    emulator::EmulatorOptions o;
    o.timeScale = 100;
    o.logPath = TempFile("scale.log").string();
    StartEmulator(o);
    const uint32_t fake0 = clock_.Now();
    Send53(1.0, 30);
    bool failed = true;
    link_.ReadUInt48(&failed);
    EXPECT_FALSE(failed);
    EXPECT_LT(clock_.Now() - fake0, kBlockingReadDeadlineMs);
    emu_->Stop();
    const auto [sent, answered] = CommandAndAnswerSeconds(o.logPath);
    ASSERT_GE(sent, 0.0);
    ASSERT_GE(answered, 0.0);
    EXPECT_GE(answered - sent, 29.9); // the log stamps in steps of 0.1 emulated s
}

} // namespace
} // namespace qrx

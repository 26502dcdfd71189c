// The emulator on its pseudo-terminal and the qrx-emulator program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "emulator/ac_cell.h"
#include "emulator/cell_model.h"
#include "emulator/emulator.h"
#include "emulator/loop_passes.h"
#include "link/protocol_constants.h"
#include "platform/serial/serial_device.h"

namespace qrx::emulator {
namespace {

// Follows the emulator's loop pass by pass (each pass reads, answers and sends what is due), so
// the wait keeps the emulator's pace however late the machine runs its thread; a condition
// that has not come after many passes ends a broken test.
bool Eventually(const std::function<bool()>& done)
{
    uint64_t seen = LoopPassCount();
    for (int pass = 0; pass < 5000; ++pass) {
        if (done()) return true;
        if (!WaitForLoopPass(seen)) break;
    }
    return done();
}

std::filesystem::path TempDir(const std::string& name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    auto dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("emulator-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string RunCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

std::string EmulatorProgram() { return QRX_EMULATOR_PROGRAM; }

TEST(EmulatorProgram, HelpDocumentsEveryOption)
{
    int status = -1;
    const std::string out = RunCommand(EmulatorProgram() + " --help", status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* opt : {"--link",
                            "--baud",
                            "--model",
                            "--time-scale",
                            "--log",
                            "--silent-after",
                            "--hangup-after",
                            "--garbage",
                            "--delay",
                            "--nernst",
                            "--refuse-checks",
                            "--cal-image",
                            "--cal-write-fault",
                            "--adc-offset",
                            "--adc-gain",
                            "QRX_COM1",
                            "--cell r:",
                            "--cell rc:",
                            "--cell randles:",
                            "--cell-imp",
                            "--cell-leak",
                            "--cell-noise",
                            "--hardware-option",
                            "--throttle-uploads",
                            "--table-dump",
                            "--answer-length-error",
                            "--dc-offset",
                            "--overload",
                            "--frozen-code",
                            "--rct-drift"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(EmulatorProgram, BadOptionsAreRefusedWithAMessage)
{
    for (const char* args :
         {"--bogus 1", "--baud 9601", "--model Xx99", "--time-scale -1", "--link", "--cal-write-fault 7",
          "--adc-gain 0", "--cell r:-5", "--cell rc:1000", "--cell lc:1,2", "--cell 1000", "--hardware-option 3.5",
          "--cell-imp", "--rct-drift x", "--rct-drift 0.5,", "--rct-drift 1,2,3"}) {
        int status = -1;
        RunCommand(EmulatorProgram() + " " + args + " 2>&1", status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
}

TEST(EmulatorProgram, ModelIsChosenByNameOrTableNumber)
{
    int status = -1;
    const std::string out = RunCommand(EmulatorProgram() + " --model Xx99 2>&1", status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    for (const InstrumentModel& m : kInstrumentModels) EXPECT_NE(out.find(m.name), std::string::npos) << out;

    int lastNumber = 0;
    for (const InstrumentModel& m : kInstrumentModels) lastNumber = std::max(lastNumber, m.number);
    struct Case {
        std::string text;
        const InstrumentModel* model;
    } cases[] = {
        {"Sm00", FindModelByName("Sm00")},
        {"sm20", FindModelByName("Sm20")},
        {std::to_string(kModelNumberWk60), FindModelByName("Wk60")},
        {std::to_string(lastNumber + 1), nullptr}, // a number outside the table
        {"", nullptr},
        {"Wk60x", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveModel(c.text), c.model) << c.text;
        EmulatorOptions o;
        bool help = false;
        std::string error;
        EXPECT_EQ(ParseEmulatorOptions({"--model", c.text}, o, help, error), c.model != nullptr) << c.text;
    }
}

TEST(Emulator, LinkPathLogAndLineSpeed)
{
    const auto dir = TempDir("log");
    EmulatorOptions o;
    o.linkPath = (dir / "tty").string();
    o.logPath = (dir / "wire.log").string();
    o.baud = 19200;
    Emulator emu(o);
    ASSERT_TRUE(emu.Start()) << emu.LastError();
    EXPECT_EQ(emu.DevicePath(), o.linkPath);

    auto port = platform::CreateSerialDevice();
    ASSERT_TRUE(port->Open(o.linkPath));
    ASSERT_TRUE(port->Configure(19200));
    const uint8_t sync = kLinkSyncByte;
    ASSERT_TRUE(port->Write(&sync, 1, 1000));
    uint8_t echo = 0;
    ASSERT_EQ(port->ReadByte(echo, 2000), platform::ReadResult::Ok);
    EXPECT_EQ(echo, kLinkSyncByte);

    // At the other speed the instrument hears only noise.
    ASSERT_TRUE(port->SetBaud(115200));
    ASSERT_TRUE(port->Write(&sync, 1, 1000));
    ASSERT_TRUE(Eventually([&] { return emu.BytesReceived() == 2; }));
    EXPECT_EQ(emu.WithInstrument([](Instrument& i) { return i.SyncCount(); }), 1);
    emu.Stop();

    std::ifstream in(o.logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("< A5"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("> A5"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("speed"), std::string::npos) << text.str();
    EXPECT_FALSE(std::filesystem::exists(o.linkPath));
}

TEST(Emulator, CalibrationOptionsSetTheMemoryAndTheConverters)
{
    const auto dir = TempDir("cal");
    const auto image = dir / "cal.bin";
    std::ofstream(image, std::ios::binary) << std::string("\x01\x02\x03", 3);
    bool help = false;
    std::string error;
    EmulatorOptions o;
    ASSERT_TRUE(ParseEmulatorOptions(
        {"--cal-image", image.string(), "--cal-write-fault", "3", "--adc-offset", "0.01", "--adc-gain", "1.02"}, o,
        help, error))
        << error;
    Emulator emu(o);
    ASSERT_TRUE(emu.Start()) << emu.LastError();
    emu.WithInstrument([](Instrument& i) {
        const InstrumentState& s = i.State();
        EXPECT_EQ(s.calibration[0], 1);
        EXPECT_EQ(s.calibration[2], 3);
        EXPECT_EQ(s.calibration[3], 0xFF); // beyond the image: erased
        EXPECT_EQ(s.calWriteFaultStep, 3);
        EXPECT_DOUBLE_EQ(s.adcOffsetVolts[3], 0.01);
        EXPECT_DOUBLE_EQ(s.adcGain[0], 1.02);
        return 0;
    });
    emu.Stop();
    std::filesystem::remove_all(dir);
}

TEST(Emulator, TimeScaleRunsEmulatedTimeFaster)
{
    EmulatorOptions o;
    o.timeScale = 1e5;
    Emulator emu(o);
    ASSERT_TRUE(emu.Start()) << emu.LastError();
    // A few real milliseconds are minutes of emulated time.
    EXPECT_TRUE(Eventually([&] { return emu.WithInstrument([](Instrument& i) { return i.NowMs(); }) > 60000.0; }));
}

// The drifting Rct of a Randles cell: (1 + H x hours) x 10^(V x E), the rest of the cell fixed.
TEST(AcCellDrift, RctGrowsWithTimeAndPotential)
{
    AcCell cell;
    AcCellOptions o;
    o.spec = "randles:100,1000,1e-6";
    o.rctPerHour = 0.5;
    o.rctDecadesPerVolt = 1.0;
    std::string error;
    ASSERT_TRUE(cell.Configure(o, CellParams{}, error)) << error;
    // At 1 mHz the capacitor is open: Z = Ru + Rct'.
    EXPECT_NEAR(cell.ImpedanceAt(0.001, 0.0, 0.0).real(), 1100.0, 1.0);
    EXPECT_NEAR(cell.ImpedanceAt(0.001, 0.0, 7200.0).real(), 100.0 + 2000.0, 2.0);
    EXPECT_NEAR(cell.ImpedanceAt(0.001, -1.0, 0.0).real(), 100.0 + 100.0, 0.5);
    EXPECT_NEAR(cell.ImpedanceAt(0.001, 0.5, 3600.0).real(), 100.0 + 1500.0 * std::sqrt(10.0), 5.0);
    // The configured cell is left as it was.
    EXPECT_NEAR(cell.Impedance(0.001).real(), 1100.0, 1.0);
    // Without a drift the two agree at every frequency.
    o.rctPerHour = o.rctDecadesPerVolt = 0.0;
    ASSERT_TRUE(cell.Configure(o, CellParams{}, error));
    EXPECT_EQ(cell.ImpedanceAt(1000.0, 0.7, 99999.0), cell.Impedance(1000.0));
}

TEST(CellModel, ChargesThroughRuAndSettlesOnTheDivider)
{
    CellParams divider;
    divider.ru = 100.0;
    divider.r = 1e5;
    divider.c = 1e-6;
    CellModel cell(divider);
    cell.Apply(1.0, true);
    EXPECT_NEAR(cell.Current(), 1.0 / 100.0, 1e-9); // uncharged capacitor: only Ru limits
    cell.SetReadingWindow(1e-6);                    // one reading at the end of the second
    cell.Advance(1.0);
    EXPECT_NEAR(cell.Current(), 1.0 / 100100.0, 1e-9);
    cell.Apply(1.0, false);
    EXPECT_EQ(cell.Current(), 0.0);
}

// The couple A + e = B at 0 V (1 mM, D = 1e-5 cm2/s, 0.01 cm2) against the closed forms of
// diffusion to a planar electrode, at 25 C.
constexpr double kFaraday = 96485.33212;
constexpr double kCoupleNfac = kFaraday * 0.01 * 1e-6; // n F A C, C in mol/cm3

CellParams CoupleCell()
{
    CellParams p;
    p.chemistry = NernstCouple(0.0);
    p.r = 1e12; // no leak
    p.c = 1e-9;
    return p;
}

TEST(CellModel, APotentialStepGivesCottrellHoweverTheTimeIsCut)
{
    // The same 1 s after a step from +0.3 V to -0.3 V, cut into 1 ms or 50 ms pieces (a time
    // scale of 1 or 20 with the same tick rate): i sqrt(t) = n F A C sqrt(D / pi).
    const double cottrell = kCoupleNfac * std::sqrt(1e-5 / M_PI);
    std::vector<double> readings[2];
    const double pieces[2] = {0.001, 0.05};
    for (int run = 0; run < 2; ++run) {
        CellModel cell(CoupleCell());
        cell.Apply(0.3, true);
        cell.Advance(5.0);
        cell.Apply(-0.3, true);
        double t = 0.0;
        for (int k = 1; k <= 10; ++k) {
            const double to = 0.1 * k;
            while (t < to - 1e-12) {
                const double h = std::min(pieces[run], to - t);
                cell.SetReadingWindow(0.0);
                cell.Advance(h);
                t += h;
            }
            // A reading of 2 us at the end, as one conversion.
            cell.SetReadingWindow(2e-6);
            cell.Advance(2e-6);
            t += 2e-6;
            readings[run].push_back(-cell.Current() * std::sqrt(t));
            EXPECT_NEAR(-cell.Current() * std::sqrt(t), cottrell, 0.02 * cottrell) << "t = " << t;
        }
    }
    for (size_t k = 0; k < readings[0].size(); ++k) EXPECT_NEAR(readings[0][k], readings[1][k], 0.005 * cottrell);
}

TEST(CellModel, AConstantCurrentReachesSandsTransitionTime)
{
    // Reducing A at 5 uA: tau = (n F A C)^2 pi D / (4 i^2), the potential then falls away.
    const double amps = 5e-6;
    const double tau = kCoupleNfac * kCoupleNfac * M_PI * 1e-5 / (4.0 * amps * amps);
    CellModel cell(CoupleCell());
    cell.Apply(0.3, true);
    cell.Advance(5.0);
    cell.DriveCurrent(-amps);
    double t = 0.0, transition = -1.0;
    const double dt = tau / 2000.0;
    // The transition: the potential 0.2 V below E0 (where the couple can carry no more).
    while (t < 2.0 * tau && transition < 0.0) {
        cell.Advance(dt);
        t += dt;
        if (cell.Potential() < -0.2) transition = t;
    }
    EXPECT_NEAR(transition, tau, 0.05 * tau);
    // A quarter of the way the potential follows the chronopotentiometric wave,
    // E = E0 + RT/F ln((sqrt(tau) - sqrt(t)) / sqrt(t)) (Ru x i is 0.5 mV).
    CellModel again(CoupleCell());
    again.Apply(0.3, true);
    again.Advance(5.0);
    again.DriveCurrent(-amps);
    again.Advance(tau / 4.0);
    const double wave =
        8.314462618 * 298.15 / kFaraday * std::log((std::sqrt(tau) - std::sqrt(tau / 4.0)) / std::sqrt(tau / 4.0)) -
        amps * 100.0;
    EXPECT_NEAR(again.Potential(), wave, 0.002);
}

TEST(CellModel, RefusesMechanismsAndValuesTheSimulatorDoesNotTake)
{
    struct Case {
        const char* mechanism;
        int reaction;
        double rate, second, alpha;
        char letter;
        double conc, diff;
    };
    const Case cases[] = {
        {"A + B", 0, 0, 0, 0.5, 0, 0, 0},             // not a reaction
        {"A = B", 0, 0, 0, 0.5, 0, 0, 0},             // no electron transfer
        {"A + e = B", 2, 1, 0, 0.5, 0, 0, 0},         // no reaction 2
        {"A + e = B", 1, -1, 0, 0.5, 0, 0, 0},        // negative rate
        {"A + e = B", 1, 1, 12, 0.5, 0, 0, 0},        // E0 beyond 10 V
        {"A + e = B", 1, 1, 0, 1.5, 0, 0, 0},         // alpha
        {"A + e = B", 0, 0, 0, 0.5, 'C', 1e-3, 1e-5}, // no species C
        {"A + e = B", 0, 0, 0, 0.5, 'A', 0.0, 1e-5},  // nothing in solution
        {"A + e = B", 0, 0, 0, 0.5, 'A', 1e-3, 0.0},  // D = 0
    };
    for (const Case& c : cases) {
        CellParams p;
        p.chemistry.mechanism = c.mechanism;
        if (c.reaction) p.chemistry.reactions.push_back({c.reaction, c.rate, c.second, c.alpha});
        if (c.letter) p.chemistry.species.push_back({c.letter, c.conc, c.diff});
        std::string error;
        EXPECT_FALSE(CheckCellParams(p, error)) << c.mechanism;
        EXPECT_FALSE(error.empty());
    }
    CellParams ok;
    ok.chemistry.mechanism = "A + e = B; B = C";
    ok.chemistry.reactions.push_back({2, 1.0, 0.0, 0.5});
    std::string error;
    EXPECT_TRUE(CheckCellParams(ok, error)) << error;
}

TEST(EmulatorProgram, ARefusedMechanismEndsTheStartWithTheReason)
{
    int status = -1;
    const std::string out = RunCommand(EmulatorProgram() + " --mechanism 'A + B' 2>&1", status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("Syntex error"), std::string::npos) << out;
    for (const char* args : {"--reaction 1", "--reaction x:1,2", "--species AB:1", "--area 0", "--nernst x"}) {
        RunCommand(EmulatorProgram() + " " + args + " 2>&1", status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
}

} // namespace
} // namespace qrx::emulator

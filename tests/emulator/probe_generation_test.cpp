// The probe-control generations of the emulator, driven by a script over the pseudo-terminal
// that builds every frame by hand (nothing of the program). Expected values come from the wire
// layouts and closed forms written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/probe_client.h"

namespace qrx::emulator {
namespace {

// Emulated ms per fake ms of the client: a 50 s approach is 50 steps of the clock.
constexpr double kFast = 1000.0;

EmulatorOptions GenerationOptions(const std::string& model, char generation, std::vector<std::string> settings,
                                  int stepperType, int stageLength, std::string logPath)
{
    EmulatorOptions o;
    o.model = model;
    o.probeGeneration = generation;
    o.stepperType = stepperType;
    o.stageLengthMm = stageLength;
    o.stageSettings = std::move(settings);
    o.timeScale = kFast;
    o.logPath = std::move(logPath);
    return o;
}

class GenClient : public ProbeClient {
public:
    GenClient(const std::string& model, char generation, std::vector<std::string> settings, int stepperType = 0,
              int stageLength = 25, std::string logPath = {})
        : ProbeClient(
              GenerationOptions(model, generation, std::move(settings), stepperType, stageLength, std::move(logPath)),
              100)
    {}
    // Generation B: a stage instruction behind 73 (device, command, 32-bit data).
    void Instruction(uint8_t device, uint8_t command, int32_t data)
    {
        const auto u = static_cast<uint32_t>(data);
        Frame(73, {static_cast<uint16_t>(device + 256 * command), static_cast<uint16_t>(u & 0xFFFF),
                   static_cast<uint16_t>(u >> 16)});
    }
};

// The six stepper words of a move (79 or 133): axis, distance and speed in the program's units
// (1 nm, doubled for type 2), control word.
std::vector<uint16_t> StepperWords(uint16_t axis, double um, double umPerS, uint16_t control, int type = 0)
{
    const double k = type == 2 ? 2000.0 : 1000.0;
    const auto d = static_cast<uint32_t>(um * k), v = static_cast<uint32_t>(umPerS * k);
    return {axis,
            static_cast<uint16_t>(d & 0xFFFF),
            static_cast<uint16_t>(d >> 16),
            static_cast<uint16_t>(v & 0xFFFF),
            static_cast<uint16_t>(v >> 16),
            control};
}

int32_t ReplyData(const Bytes& r) { return static_cast<int32_t>(r[2] | (r[3] << 8) | (r[4] << 16) | (r[5] << 24)); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// --- generation C -------------------------------------------------------------------------------

TEST(ProbeGenerationC, PositionWordsByStepperType)
{
    struct Case {
        int type;
        const char* stepper;
        uint16_t axis;
        uint32_t address, periods;
        double period, um;
    };
    // Type 0: 25000 um = 1562 periods of 16000 nm and 8000 nm (address 32768 + 2 x 8000);
    // -100 um = -7 periods and 12000 nm. Type 2: the controller counts twice the distance,
    // 50,000,000 nm = 5000 periods of 10000 nm.
    const Case cases[] = {
        {0, "stepper = 25000 0 0", 1, 48768, 1562, 16000, 25000},
        {0, "stepper = 0 -100 0", 2, 56768, 65529, 16000, -100},
        {2, "stepper = 0 0 25000", 3, 32768, 5000, 10000, 25000},
        {1, "stepper = 25000 0 0", 1, 32768, 2500, 10000, 25000},
    };
    for (const Case& k : cases) {
        GenClient c("Sm00", 'C', {k.stepper}, k.type);
        ASSERT_TRUE(c.Ready());
        const auto w = c.Position(k.axis);
        EXPECT_EQ(w, std::make_pair(k.address, k.periods)) << k.stepper << " type " << k.type;
        EXPECT_DOUBLE_EQ(PositionUm(w, k.period, k.type), k.um);
    }
}

// The touch calibration's settings: bias 3 V (word 3 x 32767 / 10 + 32768), cell on.
void BiasAndCellOn(GenClient& c)
{
    c.Frame(4, {42598});
    c.Frame(0, {4});
    c.Frame(2, {});
}

TEST(ProbeGenerationC, MoveToTheBoundaryStopsAtTheSurfaceOnlyWithBiasAndCell)
{
    // The probe 3000 um above an insulating plane at Z = 1000 um.
    GenClient c("Sm20", 'C', {"stepper = 0 0 -2000", "surface = 1000 insulator"});
    ASSERT_TRUE(c.Ready());
    // Without a bias the instrument cannot sense the touch: the whole 5000 um, answer 1.
    c.Frame(2, {});
    c.Frame(79, StepperWords(3, 5000, 100, 15));
    EXPECT_EQ(c.Read(1), Bytes{1});
    EXPECT_DOUBLE_EQ(PositionUm(c.Position(3), 16000, 0), 3000.0);
    // Back, then with the bias: contact at the surface after 3000 um (30 s at 100 um/s).
    c.Stage([](ProbeStage& s) {
        s.stepperNm[2] = -2000000;
        return 0;
    });
    BiasAndCellOn(c);
    const double t0 = c.NowMs();
    c.Frame(79, StepperWords(3, 5000, 100, 15));
    EXPECT_EQ(c.Read(1), Bytes{0});
    EXPECT_GE(c.NowMs() - t0, 30000.0);
    EXPECT_DOUBLE_EQ(PositionUm(c.Position(3), 16000, 0), 1000.0);
    // Moving away (control bit 0 clear) never touches.
    c.Frame(79, StepperWords(3, 100, 100, 14));
    EXPECT_EQ(c.Read(1), Bytes{1});
    EXPECT_DOUBLE_EQ(PositionUm(c.Position(3), 16000, 0), 900.0);
    // 137 after a reset answers nothing.
    c.Frame(137, {});
    EXPECT_TRUE(c.Quiet());
}

TEST(ProbeGenerationC, ExtendedAndRetractedApproachesDifferByTheRange)
{
    // The X touch calibration against the contact block at X = 30000 um: the piezo's range is
    // 86 um in these profiles.
    GenClient c("Sm20", 'C', {"stepper = 29000 0 0"});
    ASSERT_TRUE(c.Ready());
    BiasAndCellOn(c);
    auto approach = [&c]() {
        c.Frame(79, StepperWords(1, 5000, 100, 15));
        EXPECT_EQ(c.Read(1), Bytes{0});
        const double s = PositionUm(c.Position(1), 16000, 0);
        c.Stage([](ProbeStage& st) {
            st.stepperNm[0] = 29000000;
            return 0;
        });
        return s;
    };
    c.Stage([](ProbeStage& s) {
        EXPECT_DOUBLE_EQ(s.profile.rangeUm[0], 86.0);
        s.piezoUm[0] = 86.0;
        return 0;
    });
    const double extended = approach();
    c.Stage([](ProbeStage& s) {
        s.piezoUm[0] = 0.0;
        return 0;
    });
    const double retracted = approach();
    EXPECT_NEAR(retracted - extended, 86.0, 0.0005);
    EXPECT_NEAR(retracted, 30000.0, 0.0005);
    // Through the drive words of command 90 (sub-code 4, word V x 65535 / 10 truncated) the
    // piezo stands at (w x 10 / 65535 - 0.5) / 9 x 86 um: the difference follows the words.
    auto drive = [&c](double volts) {
        c.Frame(90, {4, 1, static_cast<uint16_t>(volts * 65535.0 / 10.0), 0, 0});
        return (std::floor(volts * 65535.0 / 10.0) * 10.0 / 65535.0 - 0.5) / 9.0 * 86.0;
    };
    const double p2 = drive(9.5);
    const double s1 = approach();
    const double p1 = drive(0.5);
    const double s2 = approach();
    EXPECT_NEAR(s2 - s1, p2 - p1, 0.001);
}

TEST(ProbeGenerationC, ControllerFaultAnswersTwo)
{
    GenClient c("Sm00", 'C', {"fault_answer33 = 1"});
    ASSERT_TRUE(c.Ready());
    BiasAndCellOn(c);
    c.Frame(79, StepperWords(3, 10, 100, 15));
    EXPECT_EQ(c.Read(1), Bytes{2});
    c.Frame(79, StepperWords(3, 10, 100, 15));
    EXPECT_EQ(c.Read(1), Bytes{1});
}

// The memory handshake before the eight image bytes, by hand.
void WriteImage(GenClient& c, uint16_t address, const Bytes& image)
{
    c.Frame(111, {address, 8});
    for (uint8_t b : kMemoryHandshakeBytes) {
        c.Write({b});
        EXPECT_EQ(c.Read(1), Bytes{b});
    }
    EXPECT_EQ(c.Read(1), Bytes{kMemoryReadyByte});
    c.Write(image);
    EXPECT_EQ(c.Read(1), Bytes{kMemoryDoneByte});
}

TEST(ProbeGenerationC, CalibrationImageBehindTheHandshakeAndItsFaults)
{
    GenClient c("Sm20", 'C', {});
    ASSERT_TRUE(c.Ready());
    const Bytes image{1, 2, 3, 4, 5, 6, 0x98, 0x21};
    WriteImage(c, 80, image);
    c.Frame(112, {80, 8});
    EXPECT_EQ(c.Read(8), image);
    // A wrong echo of handshake byte 3: bytes 1 and 2 come back, the third wrongly, and nothing
    // after it.
    c.Emu().WithInstrument([](Instrument& i) { return i.State().calWriteFaultStep = 3; });
    c.Frame(111, {88, 8});
    for (int k = 0; k < 3; ++k) {
        c.Write({kMemoryHandshakeBytes[k]});
        const Bytes echo = c.Read(1);
        ASSERT_EQ(echo.size(), 1u);
        if (k < 2) EXPECT_EQ(echo[0], kMemoryHandshakeBytes[k]);
        else EXPECT_NE(echo[0], kMemoryHandshakeBytes[k]);
    }
    EXPECT_TRUE(c.Quiet());
    // No ready byte after the four echoes.
    c.Emu().WithInstrument([](Instrument& i) { return i.State().calWriteFaultStep = 5; });
    c.Frame(111, {88, 8});
    for (uint8_t b : kMemoryHandshakeBytes) {
        c.Write({b});
        EXPECT_EQ(c.Read(1), Bytes{b});
    }
    EXPECT_TRUE(c.Quiet());
}

// --- generation B -------------------------------------------------------------------------------

TEST(ProbeGenerationB, StageInstructionsAndTheirReplies)
{
    GenClient c("Sm00", 'B', {});
    ASSERT_TRUE(c.Ready());
    // Move Relative by -10 microsteps on stage 1: the reply on arrival, with the new position
    // -10 x 0.09921875 um.
    c.Instruction(1, 21, -10);
    const Bytes r = c.Read(6);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 21);
    EXPECT_EQ(ReplyData(r), -10);
    EXPECT_NEAR(ReplyData(r) * 0.09921875, -0.99, 0.005);
    EXPECT_TRUE(c.Quiet());
    // Move Absolute 2519 microsteps (250 um) on stage 2 takes 250 / 4000 s and replies 2519.
    c.Instruction(2, 20, 2519);
    const Bytes a = c.Read(6);
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[1], 20);
    EXPECT_EQ(ReplyData(a), 2519);
    c.Stage([](ProbeStage& s) {
        EXPECT_EQ(s.chain[1].microsteps, 2519);
        EXPECT_NEAR(s.ProbeUm(1), 2519 * 0.09921875, 1e-3);
        return 0;
    });
    // Renumber to device 0: every stage renumbers, one reply.
    c.Instruction(0, 2, 0);
    EXPECT_EQ(c.Read(6).size(), 6u);
    EXPECT_TRUE(c.Quiet());
    // Reset answers nothing; Return Position then reads stage 1 where it was.
    c.Instruction(1, 0, 0);
    EXPECT_TRUE(c.Quiet());
    c.Instruction(1, 60, 0);
    const Bytes p = c.Read(6);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[1], 60);
    EXPECT_EQ(ReplyData(p), -10);
}

TEST(ProbeGenerationB, SilentAndCutStages)
{
    {
        GenClient c("Sm00", 'B', {"fault_stage_silent = 1"});
        ASSERT_TRUE(c.Ready());
        const double t0 = c.NowMs();
        c.Instruction(1, 60, 0);
        // No first byte within the program's reply wait of 16 s of emulated time.
        while (c.NowMs() - t0 < 16000.0) ASSERT_TRUE(c.Quiet(20));
    }
    {
        GenClient c("Sm00", 'B', {"fault_stage_cut = 1"});
        ASSERT_TRUE(c.Ready());
        c.Instruction(1, 60, 0);
        EXPECT_EQ(c.Read(1), Bytes{1});
        EXPECT_TRUE(c.Quiet());
    }
}

// 79 in generation B: repeat count, then the instruction's three words.
void RepeatToBoundary(GenClient& c, uint16_t count, uint8_t device, int32_t microsteps)
{
    const auto u = static_cast<uint32_t>(microsteps);
    c.Frame(79, {count, static_cast<uint16_t>(device + 256 * 21), static_cast<uint16_t>(u & 0xFFFF),
                 static_cast<uint16_t>(u >> 16)});
}

TEST(ProbeGenerationB, RepeatedInstructionToTheBoundary)
{
    // Stage Z at 17000 um counts away from the substrate: the probe's Z is -17000 um. With the
    // surface at -12500 um, 5000 steps of 1 um (10 microsteps) toward it stop at the surface.
    const std::string log =
        (std::filesystem::path(std::getenv("QRX_TEST_TMP")) / ("gen-b-" + std::to_string(::getpid()) + ".log"))
            .string();
    GenClient c("Sm00", 'B', {"stepper = 17000 17000 17000", "surface = -12500 insulator"}, 0, 25, log);
    ASSERT_TRUE(c.Ready());
    c.Frame(3, {1}); // the potential word of 10 V
    c.Frame(2, {});
    RepeatToBoundary(c, 5000, 3, -10);
    EXPECT_EQ(c.Read(1), Bytes{0});
    c.Stage([](ProbeStage& s) {
        // The first step that reaches the surface: within one step of 0.99 um past it.
        EXPECT_LE(s.DistanceUm(), 0.0);
        EXPECT_GT(s.DistanceUm(), -10 * 0.09921875);
        return 0;
    });
    // The surface 6 mm away: 5000 x 1 um without contact answers 1.
    c.Stage([](ProbeStage& s) {
        s.profile.surfaceZUm = s.ProbeUm(2) + 6000.0;
        return 0;
    });
    RepeatToBoundary(c, 5000, 3, -10);
    EXPECT_EQ(c.Read(1), Bytes{1});
    // A silent stage: answer 2.
    c.Stage([](ProbeStage& s) {
        s.profile.stageSilent = true;
        return 0;
    });
    RepeatToBoundary(c, 10, 3, -10);
    EXPECT_EQ(c.Read(1), Bytes{2});
    c.Stage([](ProbeStage& s) {
        s.profile.stageSilent = false;
        return 0;
    });
    // A 73 frame with count 4 (and a 79 with count 6) is logged and refused; the next
    // instruction is served.
    const int served = c.Stage([](ProbeStage& s) { return s.stageInstructions; });
    c.Frame(73, {1 + 256 * 60, 0, 0, 0});
    EXPECT_TRUE(c.Quiet());
    c.Frame(79, StepperWords(3, 10, 100, 15));
    EXPECT_TRUE(c.Quiet());
    EXPECT_EQ(c.Stage([](ProbeStage& s) { return s.stageInstructions; }), served);
    c.Instruction(1, 60, 0);
    EXPECT_EQ(c.Read(6).size(), 6u);
    c.Emu().Stop();
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("code 73 with count 4 refused, its table gives 3"), std::string::npos);
    EXPECT_NE(text.find("code 79 with count 6 refused, its table gives 4"), std::string::npos);
    EXPECT_NE(text.find("[generation B: stage instruction]"), std::string::npos);
    EXPECT_NE(text.find("Return Position"), std::string::npos);
}

// A frame line of the log names the frame from its generation's table only while the
// emulator serves generation B or C; with a stage of no generation it ends with the frame.
TEST(ProbeGenerationProgram, TheLogNamesFramesOnlyForAGeneration)
{
    for (const char generation : {'\0', 'C'}) {
        const std::string log = (std::filesystem::path(std::getenv("QRX_TEST_TMP")) /
                                 ("gen-names-" + std::to_string(::getpid()) + (generation ? "-C" : "-none") + ".log"))
                                    .string();
        GenClient c("Sm00", generation, {"surface = 1000 insulator"}, 0, 25, log);
        ASSERT_TRUE(c.Ready());
        c.Frame(2, {});
        EXPECT_TRUE(c.Quiet());
        c.Emu().Stop();
        const std::string text = ReadFile(log);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        if (generation) {
            EXPECT_NE(text.find("# frame code 2 count 0 [generation C: CMD_CELL_ON]\n"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("# frame code 2 count 0\n"), std::string::npos) << text;
            EXPECT_EQ(text.find("[generation"), std::string::npos) << text;
        }
    }
}

TEST(ProbeGenerationB, ImagesAreKeptOnePerAddress)
{
    GenClient c("Sm10", 'B', {});
    ASSERT_TRUE(c.Ready());
    // Sm10's controller answers its presence query with 90.
    c.Frame(90, {0, 0, 0, 0, 0});
    EXPECT_EQ(c.Read(1), Bytes{90});
    const Bytes x{1, 1, 1, 2, 2, 2, 0x98, 0x21}, y{3, 3, 3, 4, 4, 4, 0x99, 0x21}, z{5, 5, 5, 6, 6, 6, 0x9A, 0x21};
    WriteImage(c, 244, x);
    WriteImage(c, 246, y);
    WriteImage(c, 248, z);
    c.Frame(112, {244, 8});
    EXPECT_EQ(c.Read(8), x);
    c.Frame(112, {246, 8});
    EXPECT_EQ(c.Read(8), y);
    c.Frame(112, {248, 3});
    EXPECT_EQ(c.Read(3), (Bytes{5, 5, 5}));
    c.Stage([&](ProbeStage& s) {
        EXPECT_EQ(s.images.size(), 3u);
        return 0;
    });
}

TEST(ProbeGenerationB, SensorFaultsOfTheCalibrations)
{
    // A flat sensor spans less than 10000 counts between 0.5 V and 9.5 V; a drifting one reads
    // 6 % of its span high, beyond the 5 % the opening check allows.
    struct Case {
        const char* fault;
        double low, span, drift; // counts at 0, over the range, and the offset
    };
    // Default sensor counts 4388608 .. 12388608 over the range.
    const double span = 12388608.0 - 4388608.0;
    const Case cases[] = {
        {"fault_flat_sensor = 1", 4388608.0, 5000.0, 0.0},
        {"fault_sensor_drift = 6", 4388608.0, span, 0.06 * span},
    };
    for (const Case& k : cases) {
        GenClient c("Sm10", 'B', {k.fault});
        ASSERT_TRUE(c.Ready());
        // The drive word puts the piezo at (w x 10 / 65535 - 0.5) / 9 of its range.
        auto read = [&c, &k](double volts, double& expected) {
            const auto w = static_cast<uint16_t>(volts * 65535.0 / 10.0);
            expected = k.low + k.span * (w * 10.0 / 65535.0 - 0.5) / 9.0 + k.drift;
            c.Frame(90, {4, 1, w, 0, 0});
            c.Frame(90, {7, 0, 0, 0, 0});
            const Bytes b = c.Read(3);
            return b.size() == 3 ? static_cast<double>(b[0] | (b[1] << 8) | (b[2] << 16)) : -1.0;
        };
        double e1 = 0, e2 = 0;
        const double p1 = read(0.5, e1), p2 = read(9.5, e2);
        EXPECT_NEAR(p1, e1, 1.0) << k.fault;
        EXPECT_NEAR(p2, e2, 1.0) << k.fault;
        if (k.drift > 0) EXPECT_GT(std::abs(p1 - (e1 - k.drift)) / k.span, 0.05); // beyond the opening check's 5 %
        else EXPECT_LT(std::abs(p2 - p1), 10000.0);
    }
}

TEST(ProbeGenerationProgram, HelpListsTheOptionsAndBadValuesAreRefused)
{
    const std::string help = EmulatorHelpText();
    for (const char* opt : {"--probe-gen", "--stepper-type", "--stage-length", "fault_stage_silent", "fault_stage_cut",
                            "fault_flat_sensor", "fault_sensor_drift", "contact"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--probe-gen=B"}, true},      {{"--probe-gen", "C"}, true},     {{"--probe-gen=D"}, false},
        {{"--stepper-type=2"}, true},   {{"--stepper-type", "3"}, false}, {{"--stage-length=50"}, true},
        {{"--stage-length=40"}, false}, {{"--probe-gen-x=B"}, false},     {{"--probe-gen=A"}, true},
    };
    for (const Case& k : cases) {
        EmulatorOptions o;
        bool help2 = false;
        std::string error;
        EXPECT_EQ(ParseEmulatorOptions(k.args, o, help2, error), k.ok) << k.args[0];
    }
    EmulatorOptions o;
    bool h = false;
    std::string error;
    ASSERT_TRUE(ParseEmulatorOptions({"--probe-gen=B", "--stepper-type", "1", "--stage-length=50"}, o, h, error));
    EXPECT_EQ(o.probeGeneration, 'B');
    EXPECT_EQ(o.stepperType, 1);
    EXPECT_EQ(o.stageLengthMm, 50);
}

} // namespace
} // namespace qrx::emulator

// The piezo stage of the probe control of model Sm20: calibration images and ".pz" files, and
// the piezo stage control against the emulated stage of generation C, run in step with the
// fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/piezo_calibration_file.h"
#include "series/probe/piezo_stage_control.h"
#include "series/probe/probe_control_sm2c_dialog.h"
#include "support/save_modes.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// The golden file: header 112, 122; X 2000000 / 5600000 / 86.0 um, Y and Z the same readings
// with 120.0 and 160.0 um.
const std::vector<uint8_t> kGolden = {0x70, 0,    0,    0,    0x7a, 0,    0,    0,     //
                                      0x80, 0x84, 0x1e, 0x00, 0x73, 0x55, 0x98, 0x21,  // 8600
                                      0x80, 0x84, 0x1e, 0x00, 0x73, 0x55, 0xe0, 0x2e,  // 12000
                                      0x80, 0x84, 0x1e, 0x00, 0x73, 0x55, 0x80, 0x3e}; // 16000

// A file that cannot be opened yields an empty vector, so a missing file shows up as a failed
// comparison with the expected bytes.
std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates first, so the file holds exactly these bytes, and closes it on return, so the code
// under test can open it at once.
void WriteAll(const fs::path& p, const std::vector<uint8_t>& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(PiezoFile, GoldenFileAndItsImages)
{
    PiezoCalibrationFile f(kPiezoAddressesGenerationC);
    ASSERT_TRUE(f.Parse(kGolden));
    // Each point is three bytes, lowest first: 80 84 1e is 0x1E8480 = 2000000, and 00 73 55 is
    // 0x557300 = 5600000. The last two bytes, 98 21, are 0x2198 = 8600 hundredths of a micrometre.
    EXPECT_EQ(f.images[0].P1(), 2000000u);
    EXPECT_EQ(f.images[0].P2(), 5600000u);
    EXPECT_DOUBLE_EQ(f.images[0].RangeUm(), 86.0);
    EXPECT_FLOAT_EQ(f.RangeUm(0), 86.0f);
    EXPECT_FLOAT_EQ(f.RangeUm(1), 120.0f);
    EXPECT_FLOAT_EQ(f.RangeUm(2), 85.0f); // 160 um lies beyond 150: read back as 85
    // The replacement of 160 um by 85 happens on reading only; the image keeps its 16000, so
    // writing the file out again changes nothing.
    EXPECT_EQ(f.Bytes(), kGolden);
    EXPECT_EQ(PiezoCalibrationImage::Make(2000000, 5600000, 86.0).bytes,
              (std::array<uint8_t, 8>{0x80, 0x84, 0x1e, 0x00, 0x73, 0x55, 0x98, 0x21}));
    // 0.9 x 65536 x 65536 / 3600000 = 1073.74
    EXPECT_EQ(PiezoLoopGain(2000000, 5600000), 1073);
    // Two equal points have no span to divide by, and the gain is then 0.
    EXPECT_EQ(PiezoLoopGain(5, 5), 0);
    EXPECT_EQ(kPiezoAddressesGenerationB.at, (std::array<uint16_t, 3>{244, 246, 248}));
}

TEST(PiezoFile, RefusedFilesLeaveTheImagesAlone)
{
    // Gives a copy of the golden file with a single byte changed, so that each refusal has one
    // cause.
    auto with = [](size_t at, uint8_t v) {
        std::vector<uint8_t> b = kGolden;
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> shortFile(kGolden.begin(), kGolden.end() - 1);
    std::vector<uint8_t> flatY = kGolden; // Y: P2 = P1 + 9999
    // 9999 counts lie just under the minimum span.
    const uint32_t p2 = 2000000 + 9999;
    // Y's second point starts at byte 19: 8 bytes of header, 8 of X's image and 3 of Y's first
    // point. It is stored lowest byte first.
    flatY[19] = p2 & 0xFF, flatY[20] = (p2 >> 8) & 0xFF, flatY[21] = (p2 >> 16) & 0xFF;
    const std::vector<std::vector<uint8_t>> refused = {shortFile, with(4, 121), with(0, 113), flatY,
                                                       std::vector<uint8_t>(32, 0xFF)};
    for (const auto& b : refused) {
        PiezoCalibrationFile f(kPiezoAddressesGenerationC);
        EXPECT_FALSE(f.Parse(b)) << b.size();
        // In the flat Y file the X image is good and comes first. It must stay erased too, so
        // nothing may be taken over until the whole file has passed.
        for (const auto& im : f.images) EXPECT_TRUE(im.Erased());
    }
    std::vector<uint8_t> longer = kGolden;
    // Length is a minimum: 40 bytes are accepted and the surplus is ignored, while 31 are refused
    // above.
    longer.insert(longer.end(), 8, 0x11);
    PiezoCalibrationFile f(kPiezoAddressesGenerationC);
    EXPECT_TRUE(f.Parse(longer));
    // P2 below P1 by more than the minimum span is a calibration too.
    PiezoCalibrationImage down = PiezoCalibrationImage::Make(5600000, 2000000, 86.0);
    // The span counts by its size and not its sign: here it is -3600000.
    EXPECT_TRUE(down.Usable());
}

// A ".pz" save keeps the permissions of the file it replaces, and a new one gets those the
// umask gives any new file.
TEST(PiezoFile, SaveKeepsTheReplacedFilesPermissions)
{
    // The process number keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("pz_modes_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    PiezoCalibrationFile f(kPiezoAddressesGenerationC);
    ASSERT_TRUE(f.Parse(kGolden));
    testing::ExpectSaveKeepsModes(
        dir, [&](const std::string& path) { return f.Save(path); }, ".pz");
    fs::remove_all(dir);
}

TEST(PiezoFile, SavingOverALongerFileLeavesThirtyTwoBytes)
{
    const fs::path p = fs::temp_directory_path() / ("pz_save_" + std::to_string(::getpid()) + ".pz");
    // Eight bytes longer than a calibration file, so a save that merely wrote over the start would
    // leave a tail of 0xAB.
    WriteAll(p, std::vector<uint8_t>(40, 0xAB));
    PiezoCalibrationFile f(kPiezoAddressesGenerationC);
    ASSERT_TRUE(f.Parse(kGolden));
    ASSERT_TRUE(f.Save(p.string()));
    EXPECT_EQ(ReadAll(p), kGolden);
    // No helper file of this name may remain beside the saved one.
    EXPECT_FALSE(fs::exists(p.string() + ".new"));
    PiezoCalibrationFile g(kPiezoAddressesGenerationC);
    EXPECT_TRUE(g.Load(p.string()));
    fs::remove(p);
    bool unreadable = false;
    EXPECT_FALSE(g.Load(p.string(), &unreadable));
    // The flag separates a file that cannot be read, as this one just removed, from one whose
    // contents are refused.
    EXPECT_TRUE(unreadable);
}

// The error texts are typed out index by index in probe_error_texts_test.cpp.
TEST(PiezoWords, DriveWordsAndTheSpeedLimit)
{
    // The word is volts x 65535 / 10 with the fraction cut off; rounding would turn 3276.75 into
    // 3277. Calibration depends on these two words, as the sensor is read at 0.5 V and 9.5 V.
    EXPECT_EQ(PiezoDriveWord(0.5), 3276);  // 3276.75
    EXPECT_EQ(PiezoDriveWord(9.5), 62258); // 62258.25
    EXPECT_EQ(PiezoDriveWord(10.0), 65535);
    EXPECT_FLOAT_EQ(ProbeSm2CMaxSpeed(7), 1500.0f);
}

// ---- against the emulated stage ---------------------------------------------------------------

class PiezoStageTest : public test::EmulatorPortsTest {
protected:
    // Brings up an emulated Sm20 with a generation C stage and opens the link to it. The stage
    // takes its settings lines at this point, so later changes go through Stage or SetMemory.
    // calWriteFault picks a fault in programming the calibration memory; 0 leaves it working.
    void Start(std::vector<std::string> stage, int calWriteFault = 0)
    {
        emulator::EmulatorOptions o;
        o.calWriteFault = calWriteFault;
        o.model = "Sm20";
        o.probeGeneration = 'C';
        o.stageSettings = std::move(stage);
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        SetStepperMotorType(0);
        // These positions are globals and survive from one test to the next in the same process.
        // Zeroing them also proves that a value found after Open was read from the stage.
        g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 0;
        g_fPiezoPositionX = g_fPiezoPositionY = g_fPiezoPositionZ = 0;
        for (float& z : g_fPiezoZero) z = 0;
        // From here on message boxes, file dialogs and dialogs go to host_, where a test can
        // answer them and read them back.
        host_.Install();
    }
    void TearDown() override { EmulatorPortsTest::TearDown(); }
    // The frames since the last ClearFrames.
    std::vector<emulator::ReceivedFrame> Frames()
    {
        // Settle comes before each look at the instrument, so that the log is not copied while
        // frames are still on their way.
        Settle();
        auto all = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
        // The instrument's log is never emptied; the first mark_ entries are skipped instead. The
        // min keeps the erase within the log if the mark should lie beyond its end.
        all.erase(all.begin(), all.begin() + static_cast<long>(std::min(mark_, all.size())));
        return all;
    }
    // The first word of a frame serves as its sub-command: FramesOf(90, 15) gives the frames of
    // code 90 that begin with 15. Without sub every frame of the code counts, even one that has no
    // words.
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code, int sub = -1)
    {
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : Frames())
            if (f.code == code && (sub < 0 || (!f.words.empty() && f.words[0] == sub))) out.push_back(f);
        return out;
    }
    void ClearFrames()
    {
        Settle();
        // Frames() already leaves out what was skipped before, so its size is added to the mark:
        // after an opening of 11 frames the mark is 11, and 4 more make it 15.
        mark_ += Frames().size();
    }
    // Returns a copy, so a snapshot taken before an action can be compared with the memory after
    // it. The range from at to at + n must lie inside the calibration memory.
    std::vector<uint8_t> Memory(size_t at, size_t n)
    {
        Settle();
        return OnInstrument(1, [&](emulator::Instrument& i) {
            const auto& m = i.State().calibration;
            return std::vector<uint8_t>(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n));
        });
    }
    // Writes straight into the emulated memory without sending a frame, so a later count of
    // programming frames (code 111) sees only what the control sent.
    void SetMemory(size_t at, const std::vector<uint8_t>& b)
    {
        OnInstrument(1, [&](emulator::Instrument& i) {
            std::copy(b.begin(), b.end(), i.State().calibration.begin() + static_cast<long>(at));
            return 0;
        });
    }
    template <typename F>
    void Stage(F&& f)
    {
        OnInstrument(1, [&](emulator::Instrument& i) {
            f(emulator::ProbeStageOf(i));
            return 0;
        });
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        const auto& boxes = host_.MessageBoxes();
        // Starts at the mark that ClearTexts sets. The host's own records stay whole, and they
        // must not be cleared separately: boxMark_ would then point past newer boxes and hide
        // them.
        for (size_t k = boxMark_; k < boxes.size(); ++k) t.push_back(boxes[k].request.text);
        return t;
    }
    void ClearTexts() { boxMark_ = host_.MessageBoxes().size(); }
    platform::ScriptedHost host_;
    size_t mark_ = 0, boxMark_ = 0;
};

// The sensor ends equal the two points of the golden file, so an opened control holds P1 and P2
// that save to the same bytes.
const std::vector<std::string> kSensors = {"stepper = 1000 2000 3000", "sensor_x = 2000000 5600000",
                                           "sensor_y = 2000000 5600000", "sensor_z = 2000000 5600000"};

TEST_F(PiezoStageTest, OpeningReadsTheCalibrationsAndSendsTheGains)
{
    Start(kSensors);
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    std::vector<std::pair<int, std::vector<uint16_t>>> got;
    // Reduces the frames to code and words in the order received, so that a single comparison
    // covers order, number and contents.
    for (const auto& f : Frames()) got.emplace_back(f.code, f.words);
    using V = std::vector<uint16_t>;
    // The order matters: stepper positions come first, then two reads for each axis at 80, 88 and
    // 96, and last the gains, which are worked out from the sensor points.
    const std::vector<std::pair<int, V>> expected = {
        {134, V{1}},
        {134, V{2}},
        {134, V{3}},
        {90, V{0, 0, 0, 0, 0}},
        {112, V{80, 3}},
        {112, V{80, 8}},
        {112, V{88, 3}},
        {112, V{88, 8}},
        {112, V{96, 3}},
        {112, V{96, 8}},
        {90, V{11, 3, 1062, 1062, 1062}}, // 1073 x 0.99
    };
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(Texts().empty());
    // The stored ranges are 0: each axis takes 85 um; with the flag clear all count as calibrated.
    EXPECT_EQ(c.m_fRange, (std::array<float, 3>{85, 85, 85}));
    EXPECT_EQ(c.m_bCalibrated, (std::array<int, 3>{1, 1, 1}));
    // Taken from the sensor's settings, since the stage was given its points as sensor_y.
    EXPECT_FLOAT_EQ(c.m_fP2[1], 5600000.0f);
    // Start had set this to 0; the 3000 comes from the position read of the third stepper.
    EXPECT_DOUBLE_EQ(g_dStepperPositionZ, 3000.0);
}

TEST_F(PiezoStageTest, OpeningWithTheClosedLoopVerifiesEveryAxis)
{
    Start(kSensors);
    // The controller holds its targets from an earlier session.
    Stage([](emulator::ProbeStage& s) { s.tracking = true; });
    StepperControl stepper;
    PiezoStageControl c(stepper);
    // Must be set before Open, which verifies the axes only when the flag is on.
    c.m_bClosedLoop = 1;
    c.Open();
    EXPECT_TRUE(Texts().empty());
    // Each axis: its position read (15..17), then one round of target and sensor reading.
    for (int a = 0; a < 3; ++a) {
        ASSERT_EQ(FramesOf(90, 15 + a).size(), 1u) << a;
        const auto targets = FramesOf(90, 1 + a);
        ASSERT_EQ(targets.size(), 1u) << a;
        // At position 0 the target is P1: 2000000 = 0x1E8480; step word 6 x 256 + 64.
        EXPECT_EQ(targets[0].words, (std::vector<uint16_t>{static_cast<uint16_t>(1 + a), 3, 0x8480, 0x1E, 1600}));
        EXPECT_EQ(FramesOf(90, 7 + a).size(), 1u) << a;
    }
    const auto all = Frames();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().code, 90);
    // Sub-command 10 ends a verification that succeeded; it is missing when an axis fails.
    EXPECT_EQ(all.back().words[0], 10);
}

TEST_F(PiezoStageTest, AnUncontrolledPiezoFailsItsFiveRounds)
{
    // Every sensor reads 10 % of its span too high: no target is ever met.
    std::vector<std::string> stage = kSensors;
    stage.push_back("fault_sensor_drift = 10");
    Start(stage);
    Stage([](emulator::ProbeStage& s) { s.tracking = true; });
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.m_bClosedLoop = 1;
    c.Open();
    // X alone uses up its five rounds, one sensor reading in each.
    EXPECT_EQ(FramesOf(90, 7).size(), 5u);
    EXPECT_TRUE(FramesOf(90, 10).empty());
    // The whole opening shows a single box, not one for each round.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Piezo can not be controlled Properly. Please check if high power "
                                                 "supply is turned on and the sensor plug is connected."}));
}

TEST_F(PiezoStageTest, TargetsLimitsMoveButtonAndDriveWords)
{
    Start(kSensors);
    Stage([](emulator::ProbeStage& s) { s.tracking = true; });
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.m_bClosedLoop = 1;
    c.Open();
    ASSERT_TRUE(Texts().empty());
    // Drops the opening's frames, which already hold a target for X; the counts below would be off
    // by it.
    ClearFrames();
    // Beyond the range by more than 0.001 um: error 3, the old position kept, nothing sent.
    g_fPiezoPositionX = 10.0f;
    EXPECT_FALSE(c.SetPiezo(0, 85.002f));
    // 10 - 10.002 = -0.002 um, below the lower end by more than the tolerance of 0.001.
    EXPECT_FALSE(c.StepPiezo(0, -10.002f));
    EXPECT_FLOAT_EQ(g_fPiezoPositionX, 10.0f);
    EXPECT_TRUE(c.SetPiezo(0, 85.0005f)); // within 0.001 um
    // Three calls, one frame: only the accepted target was sent.
    EXPECT_EQ(FramesOf(90, 1).size(), 1u);
    EXPECT_EQ(Texts(), (std::vector<std::string>(2, "Piezo stage reaches its position limit.")));
    // The Move button: 80 um from 20 clips to 65, then 20 steps and the finish.
    ClearFrames();
    g_fPiezoPositionX = 20.0f;
    // 20 + 80 = 100 um would pass the end at 85, so 65 um are left, or 3.25 um for each of the 20
    // steps.
    c.m_fTravel[0] = 80.0f;
    c.OnMovePiezo(0);
    const auto steps = FramesOf(90, 1);
    ASSERT_EQ(steps.size(), 20u);
    // Steps on the way carry 4 x 256 + 16 = 1040; only the last one carries the 1600 that
    // verification uses.
    EXPECT_EQ(steps[0].words[4], 4 * 256 + 16);
    EXPECT_EQ(steps[19].words[4], 6 * 256 + 64);
    EXPECT_NEAR(g_fPiezoPositionX, 85.0f, 1e-3f);
    // Last target: 2000000 + 3600000 / 85 x 85 = 5600000, within a float's rounding.
    const uint32_t last = steps[19].words[2] + (uint32_t{steps[19].words[3]} << 16);
    // The target is split into two 16-bit words, the low half first, and is put together again
    // here.
    EXPECT_NEAR(static_cast<double>(last), 5600000.0, 1.0);
    EXPECT_EQ(Frames().back().words[0], 10);
    // The third box comes from the clipped move: it is reported, yet still carried out up to the
    // limit.
    EXPECT_EQ(Texts().size(), 3u);
    // Drive voltages.
    ClearFrames();
    c.SetPiezoVoltage(1, 0.5);
    c.SetPiezoVoltage(2, 9.5);
    // Drive frames use sub-command 4 plus the axis index, so Y is 5 and Z is 6.
    const auto y = FramesOf(90, 5), z = FramesOf(90, 6);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(y[0].words[1], 1);
    EXPECT_EQ(y[0].words[2], 3276);
    EXPECT_EQ(z[0].words[2], 62258);
    // The words 4 and 5 repeat the previous frame's (the last step's).
    EXPECT_EQ(z[0].words[4], 6 * 256 + 64);
}

TEST_F(PiezoStageTest, WithTheFlagClearMovesOnlyCountAndErasedAxesAreNotCalibrated)
{
    Start({"stepper = 1000 2000 3000", "calibration = erased"});
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    // One box for each axis, in the order X, Y, Z; the opening goes on after each of them.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No X piezo calibration data is stored. \nPlease calibrate.",
                                                 "No Y piezo calibration data is stored. \nPlease calibrate.",
                                                 "No Z piezo calibration data is stored. \nPlease calibrate."}));
    EXPECT_EQ(c.m_fRange, (std::array<float, 3>{85, 85, 85}));
    ClearFrames();
    c.m_fTravel[2] = 5.0f;
    // With the loop off the Move button leaves Z at 0 and sends nothing, although a travel of 5 um
    // is set.
    c.OnMovePiezo(2);
    // Setting a position directly does succeed: the 40 um are kept as Y's position, but no frame
    // goes out.
    EXPECT_TRUE(c.SetPiezo(1, 40.0f));
    EXPECT_FLOAT_EQ(g_fPiezoPositionY, 40.0f);
    EXPECT_FLOAT_EQ(g_fPiezoPositionZ, 0.0f);
    EXPECT_TRUE(FramesOf(90).empty());
}

TEST_F(PiezoStageTest, ABadStoredImageIsNoCalibrationAndNoTargetIsSent)
{
    Start(kSensors);
    // Both points are 2000000, so the span is 0. The bytes are not blank, which makes this a
    // different case from erased memory.
    SetMemory(88, {0x80, 0x84, 0x1e, 0x80, 0x84, 0x1e, 0x98, 0x21}); // Y: P2 = P1
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.m_bClosedLoop = 1;
    Stage([](emulator::ProbeStage& s) { s.tracking = true; });
    c.Open();
    // With the loop on, a bad image costs only its own axis the calibration; X and Z keep theirs.
    EXPECT_EQ(c.m_bCalibrated, (std::array<int, 3>{1, 0, 1}));
    EXPECT_TRUE(FramesOf(90, 2).empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No Y piezo calibration data is stored. \nPlease calibrate."}));
    // Moving the axis is refused with a text of its own, not the one about missing data that the
    // opening showed.
    EXPECT_FALSE(c.StepPiezo(1, 1.0f));
    EXPECT_EQ(Texts().back(), "Y piezo is not calibrated, please calibrate.");
}

class TouchCalibrationTest : public PiezoStageTest {
protected:
    // X stands 1000 um before its contact block at 30000 um; the piezo range is 86 um.
    void Start(std::vector<std::string> more = {})
    {
        std::vector<std::string> s = {"stepper = 29000 2000 3000", "contact = 30000 30000", "range_x = 86"};
        // Extra lines go after the common ones, so a test can add a fault to the same geometry.
        s.insert(s.end(), more.begin(), more.end());
        PiezoStageTest::Start(std::move(s));
    }
};

TEST_F(TouchCalibrationTest, TheFullRangeIsTheStepperTravelBetweenTheTouches)
{
    Start();
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    // The opening may show boxes and does send frames; both are dropped so that what follows
    // concerns the calibration alone.
    ClearTexts();
    ClearFrames();
    c.OnCalibrate(0);
    EXPECT_TRUE(Texts().empty()) << (Texts().empty() ? "" : Texts()[0]);
    // One frame of code 79 for each approach to the contact block, three in a full calibration.
    EXPECT_EQ(FramesOf(79).size(), 3u);
    // The opening does not give this figure, as it falls back to 85 um when no range is stored; 86
    // has to come from the measurement.
    EXPECT_NEAR(c.m_fRange[0], 86.0f, 0.01f);
    // Sensor counts at the drive words of 0.5 V and 9.5 V (3276 and 62258): the amplifier
    // puts 0.5 V at the sensor's low end (4388608) and 9.5 V at its high end (12388608).
    auto count = [](double word) {
        // word x 10 / 65535 turns the word back into volts, and 9 V span 8000000 counts. Word 3276
        // is 0.49989 V and gives 4388506; 62258 gives 12388574. Both fall slightly short of the
        // round ends because the words were cut down.
        return static_cast<uint32_t>(std::lround(4388608.0 + 8000000.0 * (word * 10.0 / 65535.0 - 0.5) / 9.0));
    };
    const std::vector<uint8_t> mem = Memory(80, 8);
    // Built from the range the control measured, so the bytes must match exactly; how good that
    // range is gets checked separately, with a tolerance.
    const PiezoCalibrationImage expected = PiezoCalibrationImage::Make(count(3276), count(62258), c.m_fRange[0]);
    EXPECT_EQ(mem, std::vector<uint8_t>(expected.bytes.begin(), expected.bytes.end()));
    // The last two bytes of the image hold the range in hundredths of a micrometre, low byte
    // first: 8600 is 86 um.
    EXPECT_NEAR((mem[6] | (mem[7] << 8)) / 100.0, 86.0, 0.02);
    EXPECT_EQ(c.m_bCalibrated[0], 1);
    // The end: bias back to 0 V (32768), the cell off.
    EXPECT_EQ(FramesOf(4).back().words[0], 32768);
    EXPECT_FALSE(FramesOf(1).empty());
}

TEST_F(TouchCalibrationTest, AFlatSensorWritesNothing)
{
    Start({"fault_flat_sensor = 1"});
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    ClearTexts();
    // Taken after Open, so the comparison covers the calibration alone.
    const std::vector<uint8_t> before = Memory(80, 8);
    c.OnCalibrate(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Closed Loop Controller ADC does not work properly."}));
    // Looks at the frames as well as the memory: programming the old contents again would leave
    // the bytes equal but still send code 111.
    EXPECT_TRUE(FramesOf(111).empty());
    EXPECT_EQ(Memory(80, 8), before);
}

TEST_F(TouchCalibrationTest, ASilentSecondApproachEndsAfterSixtySeconds)
{
    Start({"fault_silent_boundary = 2"});
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    ClearTexts();
    ClearFrames();
    // Read after the opening, so that only the time of the calibration counts. The wait passes on
    // the fake clock.
    const uint32_t t0 = clock_.Now();
    c.OnCalibrate(0);
    EXPECT_GE(clock_.Now() - t0, 60000u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No response for 60 seconds."}));
    // The second approach was sent and got no answer; a third must not follow.
    EXPECT_EQ(FramesOf(79).size(), 2u);
    EXPECT_TRUE(FramesOf(111).empty());
    // The end step: bias 0, the cell off, the stepper back.
    EXPECT_EQ(FramesOf(4).back().words[0], 32768);
    EXPECT_FALSE(FramesOf(1).empty());
}

class PiezoFileDialogTest : public PiezoStageTest {
protected:
    void SetUp() override
    {
        PiezoStageTest::SetUp();
        // The folder belongs to this process, and TearDown deletes it with everything in it.
        dir_ = fs::temp_directory_path() / ("pz_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        PiezoStageTest::TearDown();
    }
    fs::path dir_;
};

TEST_F(PiezoFileDialogTest, SaveThenLoadGivesTheInstrumentTheSameMemory)
{
    Start(kSensors);
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    // The points already agree with the golden file through kSensors; with these ranges the saved
    // file must equal it byte for byte.
    c.m_fRange = {86.0f, 120.0f, 160.0f};
    host_.AnswerSaveFile((dir_ / "stage").string()); // no extension: ".pz" added
    c.OnSaveToDisk();
    ASSERT_TRUE(Texts().empty());
    EXPECT_EQ(ReadAll(dir_ / "stage.pz"), kGolden);
    // The same name again: the file exists.
    host_.AnswerSaveFile((dir_ / "stage").string());
    c.OnSaveToDisk();
    EXPECT_EQ(Texts().back(), "File exists, please select from list directory.");
    // A foreign extension is refused instead of having ".pz" added to it.
    host_.AnswerSaveFile((dir_ / "stage.txt").string());
    c.OnSaveToDisk();
    EXPECT_EQ(Texts().back(), "File must have a .pz extension.");
    ClearTexts();

    // Three images of 8 bytes start at 80. With all of them erased, the contents found later can
    // only have come from the load.
    SetMemory(80, std::vector<uint8_t>(24, 0xFF));
    host_.AnswerOpenFile({(dir_ / "stage.pz").string()});
    c.OnLoadFromDisk();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Load from disk and save to FLASH successful."}));
    // The memory holds the images without the file's 8 header bytes, and Z keeps its stored 160
    // um.
    EXPECT_EQ(Memory(80, 24), std::vector<uint8_t>(kGolden.begin() + 8, kGolden.end()));
    // The control's own ranges are refreshed as well, and Z's 160 um comes back as 85.
    EXPECT_EQ(c.m_fRange, (std::array<float, 3>{86.0f, 120.0f, 85.0f}));
    EXPECT_FLOAT_EQ(g_fPiezoPositionX, 0.0f);
    // After programming the piezo is driven to 0.5 V, which is word 3276 and position 0.
    EXPECT_EQ(FramesOf(90, 4).back().words[2], 3276);
}

TEST_F(PiezoFileDialogTest, RefusedFilesProgramNothing)
{
    Start(kSensors);
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    const std::vector<uint8_t> before = Memory(80, 24);
    std::vector<uint8_t> header121 = kGolden;
    header121[4] = 121;
    // Three causes with one text: a byte too few, a wrong second header number, and good contents
    // under an extension that is not accepted.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"short.pz", std::vector<uint8_t>(kGolden.begin(), kGolden.begin() + 31)},
        {"old.PZ", header121},
        {"golden.bin", kGolden},
    };
    for (const auto& [name, bytes] : files) {
        ClearTexts();
        WriteAll(dir_ / name, bytes);
        host_.AnswerOpenFile({(dir_ / name).string()});
        c.OnLoadFromDisk();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Not a piezo file."})) << name;
    }
    EXPECT_TRUE(FramesOf(111).empty());
    EXPECT_EQ(Memory(80, 24), before);
}

TEST_F(PiezoStageTest, DialogOpensWithRangesAndHiddenFixedCalibration)
{
    Start(kSensors);
    CProbeSm2C d;
    std::string range, absolute;
    // Both start out opposite to what is expected, so a dialog script that never ran would fail
    // the checks below.
    bool dummyShown = true, calibShown = false;
    // The script is queued before DoModal, which returns only once the dialog has been closed; the
    // values are copied out while its items still exist.
    host_.QueueDialog(platform::DialogScript(kProbeSm2CTemplateId)
                          .Do([&](platform::Dialog& dlg) {
                              range = dlg.GetItemText(kIdSm2CRange[1]);
                              absolute = dlg.GetItemText(kIdSm2CStepperAbsolute[2]);
                              dummyShown = dlg.Item(kIdSm2CFixedCalibrateAll).IsVisible();
                              calibShown = dlg.Item(kIdSm2CCalibrate[0]).IsVisible();
                          })
                          .Cancel());
    d.DoModal();
    EXPECT_EQ(range, "85.0");
    EXPECT_EQ(absolute, "3000.000");
    EXPECT_FALSE(dummyShown);
    EXPECT_TRUE(calibShown);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PiezoStageTest, DialogAsksForTheResetWhenAStepperLiesBeyondTheTravel)
{
    // The stage's limits reach to 60000 so that it can stand at 50100, which the dialog takes as
    // beyond the travel.
    Start({"stepper = 50100 0 0", "limits = -1000 60000"});
    CProbeSm2C d;
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    host_.QueueDialog(platform::DialogScript(kProbeSm2CTemplateId).Cancel());
    d.DoModal();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Stage needs reset. Do you want to proceed?"}));
    // Cancel leaves the steppers where they are: no homing frame is sent.
    EXPECT_TRUE(FramesOf(STEPPER_HOME).empty());
}

TEST_F(PiezoFileDialogTest, AnAxisWithoutDataIsNeverSaved)
{
    Start(kSensors);
    // Erases Y's image alone, the second of the three.
    SetMemory(88, std::vector<uint8_t>(8, 0xFF));
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open(); // the flag clear: Y counts as calibrated all the same
    ASSERT_EQ(c.m_bCalibrated, (std::array<int, 3>{1, 1, 1}));
    ClearTexts();
    c.OnSaveToDisk();
    const std::string noY = "No Y piezo calibration data is stored. \nPlease calibrate.";
    // Both boxes come from the save, since those of the opening were cleared.
    EXPECT_EQ(Texts(), (std::vector<std::string>{noY, noY}));
    // The data are checked before a name is asked for, so no file dialog opens.
    EXPECT_TRUE(host_.FileDialogs().empty());
}

TEST_F(PiezoFileDialogTest, AFailedProgrammingStepEndsTheChain)
{
    Start(kSensors, 2); // a wrong echo of the second handshake byte
    StepperControl stepper;
    PiezoStageControl c(stepper);
    c.Open();
    ClearTexts();
    WriteAll(dir_ / "golden.pz", kGolden);
    host_.AnswerOpenFile({(dir_ / "golden.pz").string()});
    c.OnLoadFromDisk();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Error 2."}));
    // X only: the chain stops at its first failure; the piezos still go to 0.5 V.
    EXPECT_EQ(FramesOf(111).size(), 1u);
    // X and Z stand for the rest: even Z, whose image was never reached, is driven back to 0.5 V.
    EXPECT_EQ(FramesOf(90, 4).back().words[2], 3276);
    EXPECT_EQ(FramesOf(90, 6).back().words[2], 3276);
}

} // namespace
} // namespace qrx

// The motor macros against the emulated stage of generation C on a pseudo-terminal, on the
// fake clock: what the check refuses, which stepper frames a run sends, the loop counter, the
// delays, the stops, and the macro files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/dialogs/stepper_stage_fixture.h"
#include "run/secm/secm_positioners.h"
#include "series/probe/motor_macro.h"

namespace qrx {
namespace {

// Runs macro programs through MotorMacro and judges each run by what came out of it: the move
// frames the emulated stage received, the message boxes shown, the callback texts and the time
// passed on the fake clock. The tests built on this fixture first call Start with the stage's
// settings lines, then Run, then read back with FramesOf and Texts. The stepper position is a
// global that outlives a run, so a test that depends on it sets it or starts from a known stage.
// The check and file tests need no stage and install a ScriptedHost of their own.
class MotorMacroTest : public test::StepperStageTest {
protected:
    void Start(std::vector<std::string> stage, double timeScale = 50.0)
    {
        // This Start hides the base one, whose middle argument stays 0 here. A second argument
        // passed by a test is therefore the time scale, even when it is written as an integer.
        StepperStageTest::Start(std::move(stage), 0, timeScale);
    }
};

TEST(MotorMacroCheck, RefusesTheFirstFaultyLine)
{
    platform::ScriptedHost host;
    host.Install();
    struct Case {
        const char* program;
        std::string error; // empty: passes
    };
    // The passing program mixes both comment signs, blank lines and commands without a parameter.
    // Limits differ by command: "x: -100" passes while "xgoto: -5" is below its minimum of 0.
    // "SPEED=3000001" is one above the maximum, and its message quotes the line as typed, capitals
    // and "=" included.
    const Case cases[] = {
        {"speed: 500\nfor: 3\nx: -100 # back\nnext\ndelay: 0.5\n; a comment\n\nxhome\nend", ""},
        {"for: 0.5", "Error in line 1: for: 0.5\nParameter range between 1.000000 and 99999.000000."},
        {"x: 1\nxgoto: -5", "Error in line 2: xgoto: -5\nParameter range between 0.000000 and 50000000.000000."},
        {"x: 1\ny: 2\njump: 3", "Error in line 3: jump: 3\nInvalid command."},
        {"SPEED=3000001", "Error in line 1: SPEED=3000001\nParameter range between 1.000000 and 3000000.000000."},
    };
    for (const Case& k : cases) {
        // One host serves all the cases, so without this the count of one box below would include
        // those of earlier cases.
        host.ClearRecords();
        MotorMacro m;
        // An empty expected error doubles as the expected result: the check must succeed exactly
        // when no text is given.
        EXPECT_EQ(m.CheckAllLines(k.program), k.error.empty()) << k.program;
        if (k.error.empty()) {
            EXPECT_TRUE(host.MessageBoxes().empty());
            continue;
        }
        ASSERT_EQ(host.MessageBoxes().size(), 1u);
        EXPECT_EQ(host.MessageBoxes()[0].request.text, k.error);
        EXPECT_EQ(host.MessageBoxes()[0].request.caption, "Macro Error");
    }
}

TEST_F(MotorMacroTest, ForNextRunsTheBodyThreeTimesAndCountsDown)
{
    Start({"stepper = 1000 0 0"});
    MotorMacro m;
    std::vector<std::string> loops;
    // Hooked up before Run, because the counter texts are delivered while the macro is running.
    m.onLoopLeft = [&](const std::string& t) { loops.push_back(t); };
    m.Run("speed: 1000\nfor: 3\nx: 100\nnext\n");
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 3u);
    // Distances travel in thousandths of a micrometre: 100 um is sent as 100000.
    for (const auto& f : moves) EXPECT_EQ(W32(f, 1), 100000u);
    // Three passes give five texts: the full count, the count left after each pass, and nine
    // blanks that wipe the display at the end.
    EXPECT_EQ(loops, (std::vector<std::string>{"3", "2", "1", "0", std::string(9, ' ')}));
    // 1000 um from the stage's setting plus three moves of 100 um.
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1300.0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Macro command ends."}));
}

TEST_F(MotorMacroTest, SpeedBeforeAnySpeedLineAndInCapitals)
{
    Start({"stepper = 1000 1000 0"});
    MotorMacro m;
    // 1000 um at the default 200 um/s, then at 500 um/s set as "SPEED=500".
    m.Run("x: 1000\nSPEED=500 # fast\ny: 1000");
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 2u);
    // Speeds use the same factor of 1000 as distances, so the default of 200 um/s appears as
    // 200000.
    EXPECT_EQ(W32(moves[0], 3), 200000u);
    EXPECT_EQ(W32(moves[1], 3), 500000u);
}

TEST_F(MotorMacroTest, DelaysWaitWhatTheyTruncateTo)
{
    Start({});
    MotorMacro m;
    uint32_t t0 = clock_.Now();
    m.Run("delay: 0.5");
    // A delay of 0.5 returns in under 100 ms instead of after 500, whereas 1.5 below waits its
    // full 1500 ms.
    EXPECT_LT(clock_.Now() - t0, 100u);
    std::vector<std::string> status;
    // Set only after the first run, so status[0] belongs to the 1.5 delay.
    m.onStatus = [&](const std::string& t) { status.push_back(t); };
    t0 = clock_.Now();
    m.Run("delay: 1.5");
    EXPECT_GE(clock_.Now() - t0, 1500u);
    EXPECT_LT(clock_.Now() - t0, 1600u);
    ASSERT_GE(status.size(), 3u);
    // The 18 characters of the line are padded with 23 blanks to 41. The next text already shows
    // 1.4, the time left after the first tenth.
    EXPECT_EQ(status[0], "Line 1: delay: 1.5" + std::string(23, ' '));
    EXPECT_EQ(status[1], "Line 1: delay: 1.5 --- 1.4 ");
}

TEST_F(MotorMacroTest, TheLastLineLosesItsCommentToo)
{
    Start({"stepper = 1000 0 0"});
    MotorMacro m;
    // There is no line break after the last line, so its comment must be removed without one; the
    // move stays at 100 um.
    m.Run("speed: 1000\nx: 100 ;50");
    const auto moves = FramesOf(STEPPER_MOVE_BY_SPEED);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(W32(moves[0], 1), 100000u);
    EXPECT_DOUBLE_EQ(g_dStepperPositionX, 1100.0);
}

TEST_F(MotorMacroTest, FailuresStopTheMacro)
{
    struct Case {
        std::vector<std::string> stage;
        const char* program;
        bool cancelReset;
        std::string firstBox;
    };
    // Each program has a second command after the one that fails, so a macro that ran on would
    // show up in the frames or boxes.
    const Case cases[] = {
        // The position read of an "xgoto" gets no position: the macro stops.
        {{"homed = 0"}, "xgoto: 100\nx: 100", false, "No position data is available. Please reset the motor."},
        // A reset cancelled stops it before anything is sent.
        {{},
         "xreset\nx: 100",
         true,
         "Stepper motor will reset. Please make sure there are no electrodes and tip on the cell/sample holder."},
        // A silent controller mid-move: the deadline, ESC, error 14.
        {{"stepper_controller = silent"},
         "x: 100\nx: 100",
         false,
         "Improper communication with the motor controller, please check if the motor controller is on."},
        // A target beyond the travel is refused (error 7) and stops it.
        {{"stepper = 49990 0 0"}, "x: 100\ny: 100", false, "Stepper motor would exceed its position limit."},
    };
    for (const Case& k : cases) {
        Start(k.stage);
        // The answer has to be queued before Run, since the reset question comes up inside it.
        if (k.cancelReset) host_.AnswerMessageBox(platform::MbResult::Cancel);
        // The global would otherwise carry over from the case before. The prefix test includes "
        // =", so "stepper_controller = silent" does not match and gets 0; only the last case
        // starts at 49990, from where 100 um more is too far.
        g_dStepperPositionX = k.stage.empty() || k.stage[0].rfind("stepper =", 0) != 0 ? 0.0 : 49990.0;
        MotorMacro m;
        m.Run(k.program);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 2u) << k.program;
        EXPECT_EQ(texts[0], k.firstBox) << k.program;
        EXPECT_EQ(texts[1], "Macro command ends.");
        // One frame is allowed because the silent controller's first move does go out; a second
        // would mean that the macro continued.
        EXPECT_LE(FramesOf(STEPPER_MOVE_BY_SPEED).size(), 1u) << k.program;
        EXPECT_TRUE(FramesOf(STEPPER_HOME).empty());
        EXPECT_EQ(m.m_bRunning, 0);
        host_.ClearRecords();
    }
}

TEST(MotorMacroFiles, CountAboveTheBufferAndASavedMacroReadBack)
{
    platform::ScriptedHost host;
    host.Install();
    const std::filesystem::path dir = std::filesystem::path(std::getenv("QRX_TEST_TMP")) / "motor-macro";
    std::filesystem::create_directories(dir);
    // A count of 5000 is beyond the 4095-byte buffer; so is a negative one.
    for (uint32_t count : {5000u, 0xFFFFFFF0u}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read. As a signed number the second count is -16.
        std::ofstream(dir / "big.mcr", std::ios::binary)
            .write(reinterpret_cast<const char*>(&count), 4)
            .write(std::string(100, 'x').data(), 100);
        std::string text = "kept";
        EXPECT_FALSE(MotorMacro().ReadMacroFile((dir / "big.mcr").string(), text));
        EXPECT_EQ(text, "kept");
    }
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "Not a macro file.");
    // Two lines with a cp1252 character: 4 + n bytes, n the text with CR LF, read back equal.
    const std::string text = "x: 100 # \xC2\xB5m\nspeed: 500";
    const std::string path = (dir / "two").string();
    // A file left by an earlier run would make the save below fail, as an existing name without
    // extension is refused.
    std::filesystem::remove(path + ".mcr");
    ASSERT_TRUE(MotorMacro().SaveMacroFile(path, text));
    std::ifstream in(path + ".mcr", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The two-byte UTF-8 character shrinks to one byte and the line break grows to two, so both
    // forms are 23 bytes long. Size alone could not show the conversion, hence the comparison of
    // the bytes.
    const std::string ansi = "x: 100 # \xB5m\r\nspeed: 500";
    ASSERT_EQ(bytes.size(), 4 + ansi.size());
    // The count's lowest byte is enough for 23; the cast keeps a char from being taken as
    // negative.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), ansi.size());
    EXPECT_EQ(bytes.substr(4), ansi);
    std::string back;
    ASSERT_TRUE(MotorMacro().ReadMacroFile(path + ".mcr", back));
    EXPECT_EQ(back, text);
    // The same name without an extension again: error 9. With ".mcr", replaced only on OK.
    host.ClearRecords();
    EXPECT_FALSE(MotorMacro().SaveMacroFile(path, "x: 1"));
    EXPECT_EQ(host.MessageBoxes().at(0).request.text, "File exists, please select from list directory.");
    host.AnswerMessageBox(platform::MbResult::Cancel);
    EXPECT_FALSE(MotorMacro().SaveMacroFile(path + ".mcr", "x: 1"));
    // Cancel must leave the old contents in place, which only reading the file again can show.
    ASSERT_TRUE(MotorMacro().ReadMacroFile(path + ".mcr", back));
    EXPECT_EQ(back, text);
    host.AnswerMessageBox(platform::MbResult::Ok);
    EXPECT_TRUE(MotorMacro().SaveMacroFile(path + ".mcr", "x: 1"));
    ASSERT_TRUE(MotorMacro().ReadMacroFile(path + ".mcr", back));
    EXPECT_EQ(back, "x: 1");
    EXPECT_FALSE(MotorMacro().SaveMacroFile((dir / "m.txt").string(), "x: 1"));
}

} // namespace
} // namespace qrx

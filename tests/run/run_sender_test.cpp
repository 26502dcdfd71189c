// The run engine's command sender against the emulated instrument on a pseudo-terminal, with
// a fake clock: payload words of every code, 16-bit cuts, segment-count rounding, and the
// link check with its retries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "run/run_engine.h"

namespace qrx {
namespace {

using test::Eventually;

class RunSenderTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        // Measurements answer at once: only the words on the line matter here.
        emulator::EmulatorOptions options;
        options.timeScale = 1e6;
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    void Prepare(CRunEngine& e) { e.m_link.m_nModel = kModelNumberSm00; }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    // Waits until the instrument has read what was written and answered, then drops any
    // answer, so the next command starts on a quiet line.
    void Settle()
    {
        ASSERT_TRUE(Eventually([&] {
            uint8_t buf[256];
            size_t n = 0;
            CSerialLink link;
            do link.ReadAvailable(buf, sizeof buf, n);
            while (n > 0);
            return test::EmulatorSettled(Emu(1), *device_);
        }));
    }
    emulator::ReceivedFrame LastFrame()
    {
        Settle();
        const auto frames = Frames();
        EXPECT_FALSE(frames.empty());
        return frames.empty() ? emulator::ReceivedFrame{} : frames.back();
    }
};

TEST_F(RunSenderTest, SegmentCountRoundsInTheSweepGroupAndTruncatesInThePulseCommand)
{
    CRunEngine e;
    Prepare(e);
    e.m_fSegments = 2.9999995f;
    e.SendCommand(CMD_RUN_SWEEP);
    const auto sweep = LastFrame();
    ASSERT_EQ(sweep.words.size(), 37u);
    EXPECT_EQ(sweep.words[24], 3); // word 25 of the group
    e.SendCommand(CMD_RUN_PULSE);
    const auto pulse = LastFrame();
    ASSERT_EQ(pulse.code, CMD_RUN_PULSE);
    ASSERT_EQ(pulse.words.size(), 37u);
    EXPECT_EQ(pulse.words[24], 2);
}

TEST_F(RunSenderTest, CellsAboveSixteenBitsGoOutAsHalves)
{
    CRunEngine e;
    Prepare(e);
    e.m_block.I(209) = 0x12345;
    e.SendCommand(CMD_SET_SENSITIVITY);
    EXPECT_EQ(LastFrame().words, std::vector<uint16_t>{0x2345});
    e.m_block.I(264) = 0x0003ABCD;
    e.m_block.I(292) = -2; // two's complement: 0xFFFE, then 0xFFFF
    e.SendCommand(CMD_RUN_CA);
    e.SendControl(CTL_ABORT); // the instrument would step on for ever
    const auto f = LastFrame();
    ASSERT_EQ(f.words.size(), 37u);
    EXPECT_EQ(f.words[11], 0xABCD);
    EXPECT_EQ(f.words[12], 0x0003);
    EXPECT_EQ(f.words[15], 0xFFFE);
    EXPECT_EQ(f.words[16], 0xFFFF);
}

TEST_F(RunSenderTest, ExactBytesOfShortAndBareCodes)
{
    CRunEngine e;
    Prepare(e);
    e.m_block.I(291) = 9;
    e.m_block.I(290) = 100;
    std::vector<uint8_t> expected;
    auto expect = [&](std::initializer_list<uint8_t> frame) {
        for (uint8_t b : Handshake()) expected.push_back(b);
        expected.insert(expected.end(), frame);
    };
    e.SendCommand(CMD_READ_ADC_SUM);
    expect({0x07, 0x00, 0x02, 0x00, 0x09, 0x00, 0x64, 0x00});
    Settle();
    e.SendCommand(CMD_CELL_OFF);
    expect({0x01, 0x00, 0x00, 0x00});
    Settle();
    e.SendCommand(36);
    expect({36, 0});
    Settle();
    e.SendCommand(146);
    expect({146, 0});
    Settle();
    EXPECT_EQ(Emu(1).ReceivedBytes(), expected);
    EXPECT_EQ(e.m_block.I(171), 1);
}

TEST_F(RunSenderTest, StepFunctionCommandCarriesTheSweepGroupAfterTheTables)
{
    CRunEngine e;
    Prepare(e);
    for (int n = 392; n <= 457; ++n) e.m_block.I(n) = n;
    e.m_block.I(185) = 4185;
    e.SendCommand(CMD_RUN_STEP);
    const auto f = LastFrame();
    ASSERT_EQ(f.code, CMD_RUN_STEP);
    ASSERT_TRUE(f.hasCount);
    ASSERT_EQ(f.words.size(), 152u);
    EXPECT_EQ(f.words[48], 392); // after 12 timer triples of 4 words
    EXPECT_EQ(f.words[113], 457);
    EXPECT_EQ(f.words[114], 37);   // the 115th word
    EXPECT_EQ(f.words[115], 4185); // the group's first word
}

TEST_F(RunSenderTest, ElevenRefusedChecksSendNothing)
{
    CRunEngine e;
    Prepare(e);
    e.m_block.I(171) = 1;
    Emu(1).RefuseLinkChecks(11);
    const uint32_t t0 = clock_.Now();
    e.SendCommand(CMD_CELL_ON);
    const uint32_t spent = clock_.Now() - t0;
    EXPECT_EQ(e.m_block.I(171), 0);
    // Ten 200 ms waits between eleven checks, each of which waits out its 110 ms echo window.
    EXPECT_GE(spent, 10u * 200u + 11u * 110u);
    EXPECT_LE(spent, 10u * 200u + 11u * 110u + 50u);
    Settle();
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.RefusedLinkChecks(); }), 11);
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
    // Every byte the instrument saw was a link-check sync.
    for (uint8_t b : Emu(1).ReceivedBytes()) EXPECT_EQ(b, kLinkSyncByte);
}

// After a command found no instrument through all its checks, the run's later commands (a
// teardown's, a piezo's DAC word) check once each, and go out as soon as the instrument
// answers again.
TEST_F(RunSenderTest, AfterElevenRefusedChecksTheNextCommandsCheckOnce)
{
    CRunEngine e;
    Prepare(e);
    Emu(1).RefuseLinkChecks(13);
    e.SendCommand(CMD_CELL_ON);
    EXPECT_EQ(e.m_block.I(171), 0);
    const std::function<void()> later[] = {
        [&] { e.SendCommand(CMD_CELL_OFF); },
        [&] { e.SendPiezoDacWord(63, 30000); },
    };
    uint32_t t0 = 0;
    for (const auto& send : later) {
        t0 = clock_.Now();
        send();
        // One check, its 110 ms echo window waited out, no retry.
        EXPECT_EQ(e.m_block.I(171), 0);
        EXPECT_GE(clock_.Now() - t0, 110u);
        EXPECT_LT(clock_.Now() - t0, 200u + 110u);
    }
    EXPECT_EQ(OnInstrument(1, [](emulator::Instrument& i) { return i.RefusedLinkChecks(); }), 13);
    t0 = clock_.Now();
    e.SendCommand(CMD_CELL_ON);
    EXPECT_EQ(e.m_block.I(171), 1);
    EXPECT_LT(clock_.Now() - t0, 110u);
    // The instrument is back: one lost echo costs a retry, not the command.
    Emu(1).RefuseLinkChecks(1);
    t0 = clock_.Now();
    e.SendCommand(CMD_CELL_OFF);
    EXPECT_EQ(e.m_block.I(171), 1);
    EXPECT_GE(clock_.Now() - t0, 110u + kLinkRetryWaitMs);
    Settle();
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frames()[0].code, CMD_CELL_ON);
    EXPECT_EQ(Frames()[1].code, CMD_CELL_OFF);
}

// A run whose link was lost (a read that waited in vain, a hang-up) checks once a command while
// the instrument stays away, and the first check answered gives the later commands their
// retries back; the run still counts as one whose link was lost.
TEST_F(RunSenderTest, ARunWhoseLinkWasLostGetsItsRetriesBackOnceAnswered)
{
    CRunEngine e;
    Prepare(e);
    e.LoseLink();
    Emu(1).RefuseLinkChecks(1);
    uint32_t t0 = clock_.Now();
    e.SendCommand(CMD_CELL_ON);
    EXPECT_EQ(e.m_block.I(171), 0);
    EXPECT_LT(clock_.Now() - t0, 200u + 110u); // one check, no retry
    e.SendCommand(CMD_CELL_ON);
    EXPECT_EQ(e.m_block.I(171), 1);
    Emu(1).RefuseLinkChecks(1);
    t0 = clock_.Now();
    e.SendCommand(CMD_CELL_OFF);
    EXPECT_EQ(e.m_block.I(171), 1) << "a lost echo cost the command: no retries after the link came back";
    EXPECT_GE(clock_.Now() - t0, 110u + kLinkRetryWaitMs);
    Settle();
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frames()[0].code, CMD_CELL_ON);
    EXPECT_EQ(Frames()[1].code, CMD_CELL_OFF);
    EXPECT_EQ(e.m_bLinkLost, 1);
}

TEST_F(RunSenderTest, SuccessAtTheFifthRetrySendsOnce)
{
    CRunEngine e;
    Prepare(e);
    Emu(1).RefuseLinkChecks(5); // the first check and four retries
    e.SendCommand(CMD_CELL_ON);
    EXPECT_EQ(e.m_block.I(171), 1);
    Settle();
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0].code, CMD_CELL_ON);
    EXPECT_TRUE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
}

TEST_F(RunSenderTest, EngineBuiltAndDestroyedSendsNothing)
{
    {
        CRunEngine e;
    }
    Settle();
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Every code, against a second reading of the engine's payload table.
//
// Notation, one token per payload entry: N block word N; N:lh block word N low then high;
// A-B block words A to B; Tn n timer triples (332+i, 344+i, 356+i low and high); #v the word v;
// sweep the 37-word sweep group; seg/segt the segment count rounded/truncated; pn Init P/N;
// pol the polarographic flag; stir, ir, axis, scan, sub1, sub2, len, loop the engine's further
// sources. "-" is the count 0; codes absent go out bare.

const std::map<int, std::string> kPayloads = {
    {0, "209"},
    {1, "-"},
    {2, "-"},
    {3, "185"},
    {4, "187"},
    {5, "186 223"},
    {6, "231 232 233"},
    {7, "291 290"},
    {8, "213 214 215"},
    {9, "249 250"},
    {10, "291"},
    {11, "189"},
    {12, "288"},
    {13, "sweep"},
    {14, "185 178 293 294 pn"},
    {15, "sweep"},
    {16, "sweep"},
    {17, "sweep"},
    {18, "290"},
    {19, "185 187 203 204 197 198 209 213 T2 292 293 294 295 296 288 289 298 segt pn pol 299 317-324 #0"},
    {20, "sweep"},
    {21, "sweep"},
    {22, "sweep"},
    {23, "293 294 236"},
    {24, "sweep"},
    {25, "245 258 263 264:lh 288 297 292 317 318"},
    {26, "sweep"},
    {27, "sweep"},
    {28, "sweep"},
    {29, "sweep"},
    {30, "sweep"},
    {31, "-"},
    {32, "-"},
    {33, "stir"},
    {34, "stir"},
    {35, "-"},
    {38, "-"},
    {39, "-"},
    {40, "209"},
    {41, "-"},
    {43, "271"},
    {46, "ir"},
    {47, "-"},
    {48, "-"},
    {49, "-"},
    {50, "-"},
    {51, "sweep"},
    {52, "sweep"},
    {55, "sweep"},
    {56, "sweep"},
    {61, "sweep"},
    {53, "292 293 297 288 289 258 263 264:lh 286 259 324"},
    {54, "292 293 297 288 289 258 263 264:lh 286 259 324"},
    {58, "292 293 297 288 289 258 263 264:lh 286 259 324"},
    {59, "292 293 297 288 289 258 263 264:lh 286 259 324"},
    {57, "190"},
    {62, "-"},
    {63, "-"},
    {64, "326 325"},
    {65, "-"},
    {67, "-"},
    {68, "sweep"},
    {69, "197-202 295 296 pol T6 274-285 298 299 317-324 #0"},
    {70, "197-202 295 296 pol T6 274-285 298 299 317-324 #0"},
    {71, "197-202 295 296 pol T6 274-285 298 299 317-324 #0"},
    {72, "197 198 199 203 204 295 296 pol T4 288 289 298 299 317-324 #0"},
    {73, "197 198 296 288 289 258 263 264:lh"},
    {74, "270"},
    {75, "295 296 197 198 T3 loop 288 axis 327-331 #0"},
    {76, "295 296 197 198 T3 292 195 196 203 204 300 301 298 317 loop 288 258 263 264:lh axis 327-331 scan 205-208 #0"},
    {77, "295"},
    {78, "310-316 #0"},
    {80, "197 198 200 201 295 T2 292 195 196 203 204 300 301 298 317 318 loop axis 327-331"},
    {81, "T12 392-457 #37 sweep"},
    {82, "T12 392-457 #37 sweep"},
    {85, "T12 392-457 #37 sweep"},
    {88, "T12 392-457 #37 sweep"},
    {83, "243"},
    {84, "191"},
    {86, "272"},
    {87, "273"},
    {89, "290 axis"},
    {90, "sub1 sub2 304 305 306"},
    {91, "265"},
    {92, "267"},
    {93, "268"},
    {94, "266"},
    {95, "269"},
    {96, "288"},
    {97, "-"},
    {98, "245 240 239 241 242 243 244"},
    {99, "245 240 239 241 242 243 244 292 259 246 247 248 295 297 318 258 263"},
    {100, "245 240 239 241 242 243 244 292 295 297 258 263 264:lh 288 289 259"},
    {101, "-"},
    {102, "-"},
    {103, "185"},
    {111, "295 len"},
    {112, "295 len"},
    {116, "231"},
    {117, "232"},
    {118, "233"},
    {120, "222"},
    {121, "210"},
    {122, "225 226 227"},
    {123, "216 217 218"},
    {126, "234 235"},
    {128, "245 240 239 241 242 243 244"},
    {131, "axis 327-331"},
    {133, "axis 327-331"},
    {132, "axis 258 263 264:lh 327 328 329 331"},
    {134, "axis"},
    {139, "-"},
    {145, "251"},
};
const char* const kSweepGroup =
    "185 187 188 203 204 197 198 209 213 258 263 264:lh 286 287 292:lh 293 294 295 296 288 289 298 "
    "seg pn pol 299 317-324 #0";

// Distinct values: block word N holds 1000 + N, except the words sent in halves, which hold
// values above 16 bits.
int32_t CellValue(int n)
{
    if (n == 264 || n == 292 || (n >= 356 && n <= 367)) return 0x00050000 + n;
    return 1000 + n;
}

void Expand(const std::string& notation, std::vector<uint16_t>& out)
{
    std::istringstream in(notation);
    std::string t;
    auto word = [&out](int64_t v) { out.push_back(static_cast<uint16_t>(v & 0xFFFF)); };
    while (in >> t) {
        if (t == "-") continue;
        if (t == "sweep") Expand(kSweepGroup, out);
        else if (t == "seg") word(7); // 7.25 + 0.001
        else if (t == "segt") word(7);
        else if (t == "pn") word(1);
        else if (t == "pol") word(1);  // the flag holds 4: sent as 1
        else if (t == "stir") word(1); // the level holds 5: sent as 1
        else if (t == "ir") word(9);
        else if (t == "axis") word(3);
        else if (t == "scan") word(11);
        else if (t == "sub1") word(21);
        else if (t == "sub2") word(22);
        else if (t == "len") word(23);
        else if (t == "loop") word(1);
        else if (t[0] == '#') word(std::atoi(t.c_str() + 1));
        else if (t[0] == 'T') {
            for (int i = 0; i < std::atoi(t.c_str() + 1); ++i) {
                word(CellValue(332 + i));
                word(CellValue(344 + i));
                word(CellValue(356 + i));
                word(CellValue(356 + i) >> 16);
            }
        } else if (t.find(":lh") != std::string::npos) {
            const int n = std::atoi(t.c_str());
            word(CellValue(n));
            word(CellValue(n) >> 16);
        } else if (t.find('-') != std::string::npos) {
            const int a = std::atoi(t.c_str()), b = std::atoi(t.c_str() + t.find('-') + 1);
            for (int n = a; n <= b; ++n) word(CellValue(n));
        } else {
            word(CellValue(std::atoi(t.c_str())));
        }
    }
}

TEST_F(RunSenderTest, EveryCodeSendsItsPayloadWords)
{
    CRunEngine e;
    Prepare(e);
    for (int n = 0; n < ParamBlock::kCells; ++n)
        if (ParamBlock::Role(n) == CellRole::Int) e.m_block.I(n) = CellValue(n);
    e.m_fSegments = 7.25f;
    e.m_fInitPN = 1.0f;
    e.m_bPolarographic = 4;
    e.m_bStirLineLevel = 5;
    e.m_bIrCompHigh = 9;
    e.m_nSiBetweenRuns = 3;
    e.m_bProbeScan = 11;
    e.m_nPiezoSubCode1 = 21;
    e.m_nPiezoSubCode2 = 22;
    e.m_nCalibrationReadLength = 23;
    g_bClosedLoopPiezo = 1;

    for (int code = 0; code <= 145; ++code) {
        if (code == 110) continue; // puts the instrument into program download
        SCOPED_TRACE("code " + std::to_string(code));
        const size_t before = Frames().size();
        e.SendCommand(static_cast<uint16_t>(code));
        // The table's words follow command 23 outside the frame, as an upload sends them.
        if (code == CMD_LOAD_SINE_TABLE)
            for (int k = 0; k < CellValue(293); ++k) e.SendWord(32768);
        // So do the 200 rotation-table words after command 50.
        if (code == 50)
            for (int k = 0; k < 200; ++k) e.SendWord(32768);
        // A code that starts a measurement or a move would run for its (here arbitrary) time:
        // once the instrument has read the frame, ESC ends what it started.
        ASSERT_TRUE(Eventually([&] { return Emu(1).BytesReceived() >= device_->WrittenTo(Emu(1).DevicePath()); }));
        if (OnInstrument(1, [](emulator::Instrument& i) { return i.Producing(); })) {
            ASSERT_TRUE(CSerialLink().WriteByte(CTL_ABORT));
        }
        Settle();
        const auto frames = Frames();
        ASSERT_EQ(frames.size(), before + 1) << "code " << code;
        const emulator::ReceivedFrame& f = frames.back();
        EXPECT_EQ(f.code, code);
        const auto it = kPayloads.find(code);
        if (it == kPayloads.end()) {
            EXPECT_FALSE(f.hasCount) << "code " << code << " goes out bare";
            continue;
        }
        std::vector<uint16_t> expected;
        Expand(it->second, expected);
        EXPECT_TRUE(f.hasCount) << "code " << code;
        EXPECT_EQ(f.words, expected) << "code " << code;
        EXPECT_EQ(static_cast<int>(expected.size()),
                  PayloadCount(CommandSender::RunEngine, static_cast<uint16_t>(code)))
            << "code " << code;
    }
    g_bClosedLoopPiezo = 0;
}

TEST_F(RunSenderTest, CalibrationCheckReadsUntilAnOffsetIsLoaded)
{
    ResetCalibrationValues();
    // A stored first offset of 0.15 V is beyond its limit: it loads as 0.0, so the next run
    // reads the memory again; 0.05 V loads and ends the reading.
    auto store = [&](double volts) {
        const auto sum = static_cast<uint32_t>((32768.0 + volts / 10.0 * 32768.0) * 50000.0);
        OnInstrument(1, [&](emulator::Instrument& i) {
            for (int b = 0; b < 4; ++b) i.State().calibration[size_t(b)] = uint8_t(sum >> (8 * b));
            return 0;
        });
    };
    auto reads = [&] {
        Settle();
        int n = 0;
        for (const auto& f : Frames()) n += f.code == CMD_READ_CALIBRATION ? 1 : 0;
        return n;
    };
    store(0.15);
    CRunEngine first;
    first.m_nModel = kModelNumberSm00;
    first.CheckAdcCalibration();
    EXPECT_EQ(first.m_block.I(171), 1);
    EXPECT_EQ(g_fAdcOffset[0], 0.0f);
    const int afterFirst = reads();
    EXPECT_GT(afterFirst, 0);
    store(0.05);
    CRunEngine second;
    second.m_nModel = kModelNumberSm00;
    second.CheckAdcCalibration();
    EXPECT_NEAR(g_fAdcOffset[0], 0.05f, 1e-4);
    const int afterSecond = reads();
    EXPECT_GT(afterSecond, afterFirst);
    CRunEngine third;
    third.m_nModel = kModelNumberSm00;
    third.CheckAdcCalibration();
    EXPECT_EQ(reads(), afterSecond);
    ResetCalibrationValues();
}

} // namespace
} // namespace qrx

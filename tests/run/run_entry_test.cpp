// The run entry against the emulated instrument on a pseudo-terminal with a fake clock: the
// setup and teardown sequences, the dispatch to registered (recording) loops, the refusals
// and the failures of the link.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "run/retrieve_file.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::Eventually;

// What a loop saw when the run reached it.
struct LoopCall {
    RunLoop loop;
    int32_t twoChannel;
    int32_t liveMode;
};

// Answers every question box with `answer`.
class AnsweringBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return r.buttons == platform::MbButtons::OkCancel ? answer : platform::MbResult::Ok;
    }
    void Beep() override { events.push_back('b'); }
    std::vector<platform::MessageBoxRequest> boxes;
    std::string events;
    platform::MbResult answer = platform::MbResult::Ok;
};

// The idle teardown after a run that ended in its setup: cell off, potentials and current
// bias 0, capacitor off, iR range, gain stages, end of the rest measurement, ranges, the
// high-current flag.
const std::vector<uint16_t> kIdleTeardown = {1, 3, 4, 11, 39, 46, 8, 47, 9, 145};

class RunEntryTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded: no calibration read
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        g_bRotatorOn = 0;
        for (int k = 1; k < static_cast<int>(RunLoop::Count); ++k) {
            const auto id = static_cast<RunLoop>(k);
            RegisterRunLoop(id, [this, id](CRunEngine& e, platform::DeviceContext*) {
                calls_.push_back({id, e.m_bTwoChannel, e.m_nLiveMode});
                if (loopBody_) loopBody_(e);
            });
        }
    }
    void TearDown() override
    {
        for (int k = 1; k < static_cast<int>(RunLoop::Count); ++k) RegisterRunLoop(static_cast<RunLoop>(k), {});
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    void Begin(emulator::EmulatorOptions options = {})
    {
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // A fresh engine for one run: a CV from 0 to 0.5 V by default.
    std::unique_ptr<CRunEngine> Engine(int technique = TECH_CV)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = technique;
        e->m_fInitE = 0.0f;
        e->m_fHighE = 0.5f;
        e->m_fLowE = 0.0f;
        e->m_fFinalE = 0.5f;
        e->m_nSensIndex = 5;
        return e;
    }
    // The codes of the frames since the last mark.
    std::vector<uint16_t> Codes()
    {
        return OnInstrument(1, [this](emulator::Instrument& i) {
            std::vector<uint16_t> codes;
            for (size_t k = mark_; k < i.Frames().size(); ++k) codes.push_back(i.Frames()[k].code);
            return codes;
        });
    }
    // The words of the first frame of `code` since the last mark.
    std::vector<uint16_t> FirstWords(uint16_t code)
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [this, code](emulator::Instrument& i) {
            for (size_t k = mark_; k < i.Frames().size(); ++k)
                if (i.Frames()[k].code == code) return i.Frames()[k].words;
            return std::vector<uint16_t>{};
        });
    }
    // The codes from the emulator, once it has every frame the engine wrote.
    std::vector<uint16_t> SettledCodes()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return Codes();
    }
    // Frames from now on only.
    void ClearFrames()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        mark_ = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames().size(); });
    }
    emulator::InstrumentState State()
    {
        Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    void InstrumentSends(const std::vector<uint8_t>& bytes)
    {
        const uint64_t before = Emu(1).Counts().sent;
        OnInstrument(1, [&](emulator::Instrument& i) {
            i.Send(bytes);
            return 0;
        });
        ASSERT_TRUE(Eventually([&] { return Emu(1).Counts().sent >= before + bytes.size(); }));
    }

    AnsweringBoxes boxes_;
    std::vector<LoopCall> calls_;
    std::function<void(CRunEngine&)> loopBody_;
    float savedOffset_ = 0.0f;
    size_t mark_ = 0;
};

std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts)
{
    std::vector<uint16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The setup of a CV: information, second-electrode switches and stages, filters of both
// channels, sensitivity, gain stages, ranges, range flag, high-current flag, capacitor off;
// E range, E1, bias, current bias, connection check, iR compensation and its range; purge and
// stir off.
const std::vector<uint16_t> kCvSetup = {62, 86, 87, 122, 6,  126, 0,  8,  9,  43, 145,
                                        39, 74, 3,  4,   11, 12,  57, 46, 32, 34};
// Its teardown: cell off, sensitivity 1, potentials and current bias 0, second electrode idle,
// capacitor off, current bias, iR range, gain stages of both paths, rest measurement ended,
// ranges, high-current flag.
const std::vector<uint16_t> kCvTeardown = {1, 0, 3, 4, 11, 86, 87, 122, 39, 11, 46, 8, 123, 47, 9, 145};

TEST_F(RunEntryTest, CvSetupDispatchAndTeardown)
{
    Begin();
    auto e = Engine();
    EXPECT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].loop, RunLoop::Cv);
    EXPECT_EQ(SettledCodes(), Join({kCvSetup, kCvTeardown}));
    // The setup's words: the automatic filters of a 0.1 V/s sweep (150 Hz potential and signal
    // filters, the 32 Hz i/E filter 5 + 5 - 6 = 4 above the 1e-6 A/V converter; on the idle
    // second channel at stage 0 the relation is capped at 6), 1e-6 A/V (code 6) without gain stages,
    // both converters on 10 V, no range flag and no high current, the fine E range, E1 at
    // Init E 0 V, 50000 conversions for the connection check, no iR compensation.
    using Words = std::vector<uint16_t>;
    EXPECT_EQ(FirstWords(CMD_SET_FILTERS), (Words{5, 4, 5}));
    EXPECT_EQ(FirstWords(CMD_SET_FILTERS2), (Words{6, 5}));
    EXPECT_EQ(FirstWords(CMD_SET_SENSITIVITY), (Words{6}));
    EXPECT_EQ(FirstWords(CMD_SET_GAIN_STAGES), (Words{0, 0, 0}));
    EXPECT_EQ(FirstWords(CMD_SET_RANGES), (Words{1, 1}));
    EXPECT_EQ(FirstWords(43), (Words{0}));
    EXPECT_EQ(FirstWords(CMD_RUN_END), (Words{0}));
    EXPECT_EQ(FirstWords(CMD_SET_E_RANGE), (Words{1}));
    EXPECT_EQ(FirstWords(CMD_SET_E1), (Words{32768}));
    EXPECT_EQ(FirstWords(CMD_CHECK_CONNECTION), (Words{50000}));
    EXPECT_EQ(FirstWords(CMD_SET_IR_COMP), (Words{0}));
    // The information: 16 characters (the emulator's identity text "EMU" and the model number,
    // padded) and the version high byte first.
    ASSERT_EQ(g_strInstrumentInfo.size(), 16u);
    EXPECT_EQ(g_strInstrumentInfo, "EMU" + std::to_string(kModelNumberSm00) +
                                       std::string(13 - std::to_string(kModelNumberSm00).size(), ' '));
    EXPECT_EQ(g_nInstrumentProgramVersion, 0x0102);
    EXPECT_EQ(g_bInstrumentInfoRead, 1);
    const emulator::InstrumentState s = State();
    EXPECT_FALSE(s.cellOn);
    EXPECT_FALSE(s.setup.stabilizingCap);
    EXPECT_EQ(s.sensitivity, 1);
    EXPECT_EQ(s.setup.connectionChecks, 1);
    EXPECT_EQ(e->m_block.I(298), 0);

    // The next run reads no information while the text is kept; an empty text reads it again.
    ClearFrames();
    auto second = Engine();
    EXPECT_EQ(second->Run(nullptr), 1);
    const std::vector<uint16_t> codes = SettledCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 62), 0);
    g_strInstrumentInfo.clear();
    ClearFrames();
    auto third = Engine();
    EXPECT_EQ(third->Run(nullptr), 1);
    EXPECT_EQ(SettledCodes().front(), 62);
}

TEST_F(RunEntryTest, CvWithTheCellKeptOnReturnsToItsStart)
{
    Begin();
    auto e = Engine();
    e->m_fInitE = 0.2f;
    e->m_bKeepCellOn = 1;
    EXPECT_EQ(e->Run(nullptr), 1);
    // Back to the starting E1 and bias; capacitor off, rest measurement ended, ranges,
    // high-current flag.
    EXPECT_EQ(SettledCodes(), Join({kCvSetup, {3, 4, 39, 47, 9, 145}}));
    EXPECT_EQ(e->m_block.I(298), 1);
    EXPECT_NEAR(State().e1Code, 32768 + 2000, 1);
}

TEST_F(RunEntryTest, CpSetupWithTheStabilizingCapacitor)
{
    Begin();
    auto e = Engine(TECH_CP);
    e->m_fHighE = 1.0f;
    e->m_fLowE = -1.0f;
    EXPECT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].loop, RunLoop::Cp);
    // No connection check; capacitor on (38); the cell off with sensitivity 3 after the run.
    const std::vector<uint16_t> setup = {62, 86, 87, 122, 6, 126, 0, 8, 9, 43, 145, 38, 74, 3, 4, 11, 57, 46, 32, 34};
    // CP has no second electrode: its switches are left alone.
    const std::vector<uint16_t> teardown = {1, 0, 3, 4, 39, 11, 46, 8, 123, 47, 9, 145};
    EXPECT_EQ(SettledCodes(), Join({setup, teardown}));
    const emulator::InstrumentState s = State();
    EXPECT_EQ(s.sensitivity, 3);
    EXPECT_FALSE(s.setup.stabilizingCap);
    EXPECT_EQ(e->m_bGalvanostatic, 1);

    // In four-electrode mode the fourth electrode's switch opens after the run all the same.
    ClearFrames();
    auto four = Engine(TECH_CP);
    four->m_fHighE = 1.0f;
    four->m_fLowE = -1.0f;
    four->m_bFourElectrode = 1;
    EXPECT_EQ(four->Run(nullptr), 1);
    const std::vector<uint16_t> codes = SettledCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_SET_SWITCH_5), 1);
}

TEST_F(RunEntryTest, EachDispatchRowReachesItsLoopWithItsFlags)
{
    Begin();
    struct Row {
        int technique;
        std::function<void(CRunEngine&)> options;
        RunLoop loop;
        int32_t twoChannel;
        int32_t liveMode;
    };
    auto window = [](CRunEngine& e, float lo, float hi) {
        e.m_fInitE = lo;
        e.m_fFinalE = hi;
        e.m_fLowE = lo;
        e.m_fHighE = hi;
    };
    const std::vector<Row> rows = {
        {TECH_CV, [](CRunEngine&) {}, RunLoop::Cv, 0, 2},
        {TECH_CV,
         [](CRunEngine& e) {
             e.m_bSecondChannel = 1;
             e.m_bSwapElectrodes = 1;
         },
         RunLoop::CvDualSwapped, 1, 1},
        {TECH_LSV, [](CRunEngine& e) { e.m_bE2Offset = 1; }, RunLoop::CvDual, 1, 1},
        {TECH_CV, [](CRunEngine& e) { e.m_block.I(175) = 1; }, RunLoop::CvDual, 0, 1},
        {TECH_SCV, [](CRunEngine& e) { e.m_bE2Scan = 1; }, RunLoop::ScvDual, 1, 1},
        {TECH_CA, [](CRunEngine& e) { e.m_bE2Offset = 1; }, RunLoop::Ca, 0, 2}, // CA keeps no E2 offset
        {TECH_DPV, [](CRunEngine& e) { e.m_bSecondChannel = 1; }, RunLoop::PulseDual, 1, 1},
        {TECH_IT, [](CRunEngine& e) { e.m_bSecondElectrode = 1; }, RunLoop::AmperometryDual, 1, 1},
        {TECH_BE, [](CRunEngine& e) { e.m_bSecondElectrode = 1; }, RunLoop::Be, 0, 2}, // BE has one channel
        {TECH_IMP, [](CRunEngine& e) { e.m_nImpMode = 1; }, RunLoop::Impedance, 0, 1},
        {TECH_IMP,
         [](CRunEngine& e) {
             e.m_nImpMode = 1;
             e.m_nImpPointsPerDecade[10] = 99;
         },
         RunLoop::ImpedanceAscending, 0, 1},
        {TECH_CP,
         [&window](CRunEngine& e) {
             window(e, -1.0f, 1.0f);
             e.m_bTwoChannel = 1;
         },
         RunLoop::CpDual, 1, 1},
        {TECH_DDPA, [](CRunEngine& e) { e.m_block.F(0) = 0.5f; }, RunLoop::Ddpa, 1, 1},
        {TECH_SSF, [](CRunEngine& e) { e.m_block.I(175) = 1; }, RunLoop::SsfDual, 0, 2},
        {TECH_ECN, [](CRunEngine& e) { e.m_nNoiseMode = 2; }, RunLoop::EcnDual, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(RunLoopName(row.loop));
        calls_.clear();
        auto e = Engine(row.technique);
        e->m_nLiveMode = 2;
        row.options(*e);
        EXPECT_EQ(e->Run(nullptr), 1);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].loop, row.loop);
        EXPECT_EQ(calls_[0].twoChannel, row.twoChannel);
        EXPECT_EQ(calls_[0].liveMode, row.liveMode);
    }
}

TEST_F(RunEntryTest, ProbeRunsSetTheirFlagsAndHmvLeavesTheRotatorRunning)
{
    Begin();
    g_bProbeRun1 = g_bProbeRun2 = 0;
    auto secm = Engine(TECH_SECM);
    secm->m_fIncrDistance = 1.0f;
    secm->m_fXDistance = 10.0f;
    secm->m_fYDistance = 10.0f;
    secm->m_bSecondElectrode = 1;
    secm->m_nProbeScanKind = 3;
    EXPECT_EQ(secm->Run(nullptr), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].loop, RunLoop::SecmImagingImpedance);
    EXPECT_EQ(calls_[0].twoChannel, 1);
    EXPECT_EQ(g_bProbeRun1, 1);
    EXPECT_EQ(g_bProbeRun2, 1);
    EXPECT_EQ(State().setup.probeIdles, 1);
    g_bProbeRun1 = g_bProbeRun2 = 0;

    // A probe kind outside the table: no loop, the teardown at once.
    calls_.clear();
    auto none = Engine(TECH_PSC);
    none->m_nProbeScanKind = 7;
    EXPECT_EQ(none->Run(nullptr), 1);
    EXPECT_TRUE(calls_.empty());

    // The rotator ran during HMV: the teardown really turns it off.
    ClearFrames();
    auto hmv = Engine(TECH_HMV);
    hmv->m_fRdeRate = 100.0f;
    EXPECT_EQ(hmv->Run(nullptr), 1);
    const std::vector<uint16_t> codes = SettledCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_SET_RDE), 1);
    EXPECT_EQ(g_bRotatorOn, 0);
    EXPECT_EQ(State().rde, 32768);
}

// The run's end decides whether the retrieve file holds the run: one that logged values but
// kept no point leaves the retrieve file of the run before, byte for byte; one that keeps its
// points puts its own in its place, as does SSTEP (it drives the cell and measures no point)
// unless it lost its link.
TEST_F(RunEntryTest, TheRunsEndKeepsTheRetrieveFileOnlyForARunThatKeptItsData)
{
    Begin();
    const int32_t savedOption = g_appSettings.g_bSaveRetrieveData;
    g_appSettings.g_bSaveRetrieveData = 1;
    const std::string path = platform::RetrievePath();
    const std::string before = std::string("the run before") + std::string(2, '\0') + "\x7f";
    auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        int technique;
        int32_t points;
        bool linkLost;
        bool replaced;
    };
    const Case cases[] = {
        {"CV without a point", TECH_CV, 0, false, false},
        {"CV with points", TECH_CV, 3, false, true},
        {"SSTEP", TECH_SSTEP, 0, false, true},
        {"SSTEP that lost its link", TECH_SSTEP, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        loopBody_ = [&c](CRunEngine& e) {
            // Values logged as a loop logs its readings; whether they are points is the count's.
            for (int k = 0; k < 6; ++k) {
                const float v = 0.5f * float(k);
                e.LogValue(&v);
            }
            e.m_nPointCount = c.points;
            if (c.linkLost) e.LoseLink();
        };
        auto e = Engine(c.technique);
        EXPECT_EQ(e->Run(nullptr), 1);
        const std::string after = bytes();
        if (c.replaced) {
            EXPECT_NE(after, before);
            EXPECT_EQ(after.size(), size_t(4 * (kRetrieveHeaderWords + 6)));
        } else {
            EXPECT_TRUE(after == before) << "the retrieve file of the run before was replaced";
        }
        EXPECT_FALSE(std::ifstream(RetrieveFile::PendingPath(path)).good());
        EXPECT_FALSE(std::ifstream(RetrieveFile::ReplacedPath(path)).good());
    }
    loopBody_ = {};
    std::remove(path.c_str());
    g_appSettings.g_bSaveRetrieveData = savedOption;
}

TEST_F(RunEntryTest, TechniquesWithoutALoopGoStraightToTheTeardown)
{
    Begin();
    for (int t : {TECH_QCM, TECH_SONIC, TECH_ICHRG}) {
        SCOPED_TRACE(t);
        auto e = Engine(t);
        EXPECT_EQ(e->Run(nullptr), 1);
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RunEntryTest, SweepStepFunctionsKeepTheirPointsWithinTheBuffers)
{
    Begin();
    const int32_t saved = g_nDataLength;
    int32_t seen = 0;
    loopBody_ = [&seen](CRunEngine& e) { seen = e.m_nMaxPoints; };
    for (int32_t length : {256000, 65536}) {
        SCOPED_TRACE(length);
        g_nDataLength = length;
        auto e = Engine(TECH_SSF);
        e->m_block.F(48) = 0.1f;
        EXPECT_EQ(e->Run(nullptr), 1);
        EXPECT_EQ(seen, std::min(length, 131072));
    }
    g_nDataLength = saved;
}

TEST_F(RunEntryTest, ATechniqueWithoutItsLoopIsRefusedBeforeAnythingIsSent)
{
    Begin();
    RegisterRunLoop(RunLoop::Swv, {});
    auto e = Engine(TECH_SWV);
    EXPECT_EQ(e->Run(nullptr), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Square Wave Voltammetry (SWV) cannot be run by this version of the program.");
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(boxes_.events, "b");
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
}

TEST_F(RunEntryTest, RefusalsLeaveOnlyTheIdleTeardown)
{
    Begin();
    struct Refusal {
        const char* name;
        int technique;
        std::function<void(CRunEngine&)> in;
        const char* text;
    };
    const std::vector<Refusal> refusals = {
        {"CV window", TECH_CV, [](CRunEngine& e) { e.m_fHighE = e.m_fLowE = e.m_fInitE = 0.2f; },
         "High E and Low E should be at least 0.010V apart."},
        {"LSV span", TECH_LSV, [](CRunEngine& e) { e.m_fFinalE = 0.005f; },
         "Init E and Final E should be at least 0.010V apart."},
        {"SECM points", TECH_SECM,
         [](CRunEngine& e) {
             e.m_fIncrDistance = 10.0f;
             e.m_fXDistance = 5.0f;
         },
         "Minimum 2 points needed for X direction.\nPlease readjust distance or increment."},
        {"HMV rotation", TECH_HMV, [](CRunEngine& e) { e.m_fRdeRate = 20000.0f; },
         "Rotation rate exceeds maximum.\nPlease check rotation rate and modulation amplitude."},
    };
    g_strInstrumentInfo = "kept";
    g_bInstrumentInfoRead = 1;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ClearFrames();
        boxes_.boxes.clear();
        auto e = Engine(r.technique);
        r.in(*e);
        EXPECT_EQ(e->Run(nullptr), 0);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, r.text);
        // The second electrode's idle settings went out before the rules: then only the
        // idle teardown.
        EXPECT_EQ(SettledCodes(), Join({{86, 87, 122}, kIdleTeardown}));
    }
    EXPECT_TRUE(calls_.empty());
}

TEST_F(RunEntryTest, FilterSettlingWaitsForTheSlowestFilter)
{
    Begin();
    // The longest gap between two pumps of the run: the pumped wait sleeps in one piece.
    auto longestGap = [this](int filter) {
        std::vector<uint32_t> pumps;
        platform::SetEventPump([&] { pumps.push_back(clock_.Now()); });
        auto e = Engine();
        e->m_nPotentialFilter = filter;
        EXPECT_EQ(e->Run(nullptr), 1);
        platform::SetEventPump({});
        uint32_t gap = 0;
        for (size_t k = 1; k < pumps.size(); ++k) gap = std::max(gap, pumps[k] - pumps[k - 1]);
        return gap;
    };
    EXPECT_GE(longestGap(8), 10000u);
    EXPECT_LT(longestGap(5), 1000u);
}

TEST_F(RunEntryTest, ImpedanceWithAutomaticSensitivityInGainMode3)
{
    Begin();
    auto e = Engine(TECH_IMP);
    e->m_bAutoSens = 1;
    e->m_nGainMode = 3;
    e->m_nSensIndex = 8;
    EXPECT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].loop, RunLoop::ImpedanceFt);
    EXPECT_FLOAT_EQ(e->m_fSens, 0.01f);
    EXPECT_EQ(e->m_block.I(211), 2); // the code the setup sent, kept for the loops
    const std::vector<uint16_t> codes = SettledCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_SET_SINE_WAVE), 1); // the generator's reset
}

TEST_F(RunEntryTest, DiagnosticSamplingMakesNoLinkCheck)
{
    Begin();
    auto e = Engine(TECH_SMPL);
    e->m_bSmplDiagnostic = 1;
    EXPECT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].loop, RunLoop::SmplDiagnostic);
    EXPECT_EQ(Emu(1).BytesReceived(), 0u);
}

TEST_F(RunEntryTest, InitEFromACellAtRest)
{
    emulator::EmulatorOptions options;
    options.hasRestPotential = true;
    options.restPotential = 0.2;
    Begin(options);
    // Both converters on the 10 V range, as every run leaves them.
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().adcRanges = {1, 1};
        return 0;
    });
    auto e = Engine(TECH_IT);
    e->m_bInitEFromCell = 1;
    EXPECT_EQ(e->Run(nullptr), 1);
    EXPECT_NEAR(e->m_fInitE, 0.2f, 0.001f);
    // The connection check found the cell at the potential it was set to.
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RunEntryTest, ReferenceNotConnectedAsksWhetherToGoOn)
{
    Begin();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().setup.referenceDisconnected = true;
        return 0;
    });
    const char* question =
        "Reference or counter electrode may not be connected. Please check the connection.\n\nContinue to run?";
    // OK: the run goes on.
    auto ok = Engine();
    EXPECT_EQ(ok->Run(nullptr), 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, question);
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(boxes_.events, "b");
    EXPECT_EQ(calls_.size(), 1u);

    // Cancel: no loop, and the instrument ends idle.
    ClearFrames();
    boxes_.answer = platform::MbResult::Cancel;
    auto cancel = Engine();
    cancel->m_nSensIndex = 1; // 1e-2 A/V: the high-current flag goes on during the setup
    EXPECT_EQ(cancel->Run(nullptr), 0);
    EXPECT_EQ(calls_.size(), 1u);
    const std::vector<uint16_t> codes = SettledCodes();
    const std::vector<uint16_t> tail(codes.end() - static_cast<long>(kIdleTeardown.size()), codes.end());
    EXPECT_EQ(tail, kIdleTeardown);
    const emulator::InstrumentState s = State();
    EXPECT_FALSE(s.cellOn);
    EXPECT_EQ(s.setup.highCurrent, 0);
    EXPECT_EQ(s.setup.irCompHigh, 0);
    EXPECT_FALSE(s.setup.stabilizingCap);
    EXPECT_EQ(s.e1Code, 32768);
}

TEST_F(RunEntryTest, SilentInformationReadIsALinkFailure)
{
    Begin();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().selfTest.infoSilent = true;
        return 0;
    });
    const uint32_t t0 = clock_.Now();
    auto e = Engine();
    EXPECT_EQ(e->Run(nullptr), 0);
    EXPECT_LT(clock_.Now() - t0, 5000u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Link failed.", 0), 0u) << boxes_.boxes[0].text;
    EXPECT_TRUE(g_strInstrumentInfo.empty());
    EXPECT_EQ(SettledCodes(), Join({{62}, kIdleTeardown}));
    EXPECT_TRUE(calls_.empty());
}

TEST_F(RunEntryTest, SilentConnectionCheckIsALinkFailure)
{
    Begin();
    OnInstrument(1, [](emulator::Instrument& i) {
        i.State().setup.connectionCheckSilent = true;
        return 0;
    });
    const uint32_t t0 = clock_.Now();
    auto e = Engine();
    EXPECT_EQ(e->Run(nullptr), 0);
    EXPECT_LT(clock_.Now() - t0, 5000u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Link failed.", 0), 0u) << boxes_.boxes[0].text;
    const std::vector<uint16_t> codes = SettledCodes();
    const auto check = std::find(codes.begin(), codes.end(), CMD_CHECK_CONNECTION);
    ASSERT_NE(check, codes.end());
    EXPECT_EQ(std::vector<uint16_t>(check + 1, codes.end()), kIdleTeardown);
    EXPECT_FALSE(State().cellOn);
}

TEST_F(RunEntryTest, LivePlotMappingAndTheTeardownsBlankText)
{
    Begin();
    platform::RecordingBackend rec;
    platform::DeviceContext dc(rec);
    const int32_t savedW = g_nPlotWidth, savedH = g_nPlotHeight;
    g_nPlotWidth = 800;
    g_nPlotHeight = 600;
    auto e = Engine();
    EXPECT_EQ(e->Run(&dc), 1);
    g_nPlotWidth = savedW;
    g_nPlotHeight = savedH;
    EXPECT_EQ(e->m_nClientWidth, 800);
    EXPECT_EQ(dc.GetMapMode(), platform::MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetWindowExt().cx, 10000);
    EXPECT_EQ(dc.GetWindowExt().cy, 10000);
    EXPECT_EQ(dc.GetViewportOrg().y, 600);
    EXPECT_EQ(dc.GetViewportExt().cx, 800);
    EXPECT_EQ(dc.GetViewportExt().cy, -600);
    // The status lines below each other from the run font's metrics.
    platform::TextMetrics tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(e->m_block.I(180), tm.tmHeight + 3 * tm.tmExternalLeading);
    EXPECT_EQ(e->m_block.I(181), e->m_block.I(180) + tm.tmHeight + 4 * tm.tmExternalLeading);
    EXPECT_EQ(e->m_block.I(182), 10000 - 3 * tm.tmExternalLeading);
    // The remaining-time text is blanked at the end.
    const std::vector<std::string> texts = rec.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), std::string(49, ' '));
}

TEST_F(RunEntryTest, HangUpDuringTheSetupIsALinkFailure)
{
    Begin();
    g_strInstrumentInfo = "kept";
    g_bInstrumentInfoRead = 1;
    Emu(1).SetHangupAfter(40);
    const uint32_t t0 = clock_.Now();
    auto e = Engine();
    EXPECT_EQ(e->Run(nullptr), 0);
    EXPECT_LT(clock_.Now() - t0, 20000u);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes.back().text.rfind("Link failed.", 0), 0u) << boxes_.boxes.back().text;
    EXPECT_TRUE(calls_.empty());
}

TEST_F(RunEntryTest, ARunAfterAStopMidStreamReadsOnlyItsOwnValues)
{
    Begin();
    // The first run's loop takes two values of a stream that looks like link answers, then
    // stops: the rest is on its way when the instrument obeys.
    std::vector<uint8_t> stream;
    for (int k = 0; k < 50; ++k) stream.insert(stream.end(), {kLinkSyncByte, kLinkAckByte, 0x12, 0x34});
    loopBody_ = [&](CRunEngine& e) {
        InstrumentSends(stream);
        e.ReadValue(nullptr, 2);
        e.ReadValue(nullptr, 2);
        e.SendStopSequence();
    };
    auto first = Engine(TECH_IT);
    EXPECT_EQ(first->Run(nullptr), 1);

    // The next run's values are its own.
    std::vector<float> values;
    loopBody_ = [&](CRunEngine& e) {
        InstrumentSends({0x01, 0x80, 0x02, 0x80});
        values.push_back(e.ReadValue(nullptr, 2));
        values.push_back(e.ReadValue(nullptr, 2));
    };
    auto second = Engine(TECH_IT);
    EXPECT_EQ(second->Run(nullptr), 1);
    EXPECT_EQ(values, (std::vector<float>{32769.0f, 32770.0f}));
}

} // namespace
} // namespace qrx

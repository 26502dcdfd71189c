// File > Retrieve gives back what the run had, for every loop the dispatcher can choose for a
// technique of the chooser: beside the short runs with their defaults (retrieve_listing_test),
// each option that takes another loop or changes what a loop logs or keeps - a second channel,
// swapped electrodes, a second electrode, the auxiliary signal, the current control of
// chronopotentiometry, the impedance modes, a noise mode, holds past half the buffer, a storage
// interval above the reading interval, a sampling run's simulation. The run is listed, then
// retrieved and listed again: the listings are the same. One test holds the table to the
// dispatcher: every loop of every chooser technique is reached by its defaults or a row.
// The option table (run_option_rows.h) adds every option a chooser technique's dialog or a
// macro line sets: the retrieved data list as the run's own, the retrieved parameters are the
// run's, and the run lists no column of zeros as measured. A second test holds the option table
// to the dialogs: every option control of every chooser dialog is reached by a row that changes
// what the control copies.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/retrieve_format.h"
#include "emulator/instrument.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "run/retrieve_listing_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_executor.h"
#include "run/run_option_rows.h"
#include "run/short_runs.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// Rows of the option table that show a fault still open, each skipped with the fault named
// until it is mended, when its entry goes. Every other row passes.
const std::vector<test::PendingMend> kPendingMends = {
};
// Rows whose data come back but not every parameter the run used, skipped after their data
// checks with the fault named (none now: Retrieve restores the run's parameters).
const std::vector<test::PendingMend> kPendingParameters = {
};

// The buffers of the runs that fill them: a chronopotentiometry of more than 64 potentials
// with holds (or its auxiliary signal) halves them in the first 64 places, a run of 200 points
// of one curve at 128.
constexpr int32_t kSmallBuffers = 128;

struct Option {
    const char* name;
    int technique;
    std::function<void(CLbDoc&, ParamSet&)> apply;
    int32_t dataLength = 0; // the buffers' points, where the row needs fewer than the default
    // The points per curve at which the retrieve file says the run halves them (word 36),
    // where the row checks it; -1: not checked.
    int32_t compactAt = -1;
};

void Unchanged(CLbDoc&, ParamSet&) {}

void SecondChannel(CLbDoc&, ParamSet& p) { p.m_bSecondI = 1; }
void Swapped(CLbDoc&, ParamSet& p)
{
    p.m_bSecondI = 1;
    p.m_bSwapElectrodes = 1;
}
void SecondElectrode(CLbDoc&, ParamSet& p) { p.m_bElectrodeOn[1] = 1; }
void AuxSignal(CLbDoc&, ParamSet& p) { p.m_bAuxSignal = 1; }
// The couple's falling current over 200 s, read finely enough that the two points of a pair
// differ in the listing: a full buffer's later point is not the pair's mean.
void FallingCurrent(CLbDoc&, ParamSet& p)
{
    p.m_nSensIndex = 6; // 1e-7 A/V
    p.m_fSensitivity = 1e-7f;
    p.m_fSampleInterval = 1.0f;
    p.m_fRunTime = 200.0f;
}

const std::vector<Option>& Options()
{
    static const std::vector<Option> rows = {
        {"second channel", TECH_CV, SecondChannel},
        {"swapped electrodes", TECH_CV, Swapped},
        {"auxiliary signal", TECH_CV, AuxSignal},
        {"second channel", TECH_LSV, SecondChannel},
        {"swapped electrodes", TECH_LSV, Swapped},
        {"auxiliary signal", TECH_LSV, AuxSignal},
        {"second channel", TECH_SCV, SecondChannel},
        {"second channel", TECH_CA, SecondChannel},
        {"auxiliary signal", TECH_CA, AuxSignal},
        {"second channel", TECH_DPV, SecondChannel},
        {"second channel", TECH_NPV, SecondChannel},
        {"second channel", TECH_SWV, SecondChannel},
        {"second electrode", TECH_IT, SecondElectrode},
        {"auxiliary signal", TECH_IT, AuxSignal},
        {"second channel", TECH_DPA, SecondChannel},
        {"second channel", TECH_TPA, SecondChannel},
        {"auxiliary signal", TECH_SSF, AuxSignal},
        {"FT impedance", TECH_IMP, [](CLbDoc&, ParamSet& p) { p.m_nImpedanceMode = 0; }},
        {"impedance sweep", TECH_IMP, [](CLbDoc&, ParamSet& p) { p.m_nImpedanceMode = 1; }},
        {"impedance sweep ascending", TECH_IMP,
         [](CLbDoc&, ParamSet& p) {
             p.m_nImpedanceMode = 1;
             p.m_nImpPointsPerDecade[10] = 99;
         }},
        {"galvanostatic impedance", TECH_IMP, [](CLbDoc&, ParamSet& p) { p.m_nImpedanceMode = 2; }},
        // The auxiliary signal: the external voltage, or under current control the current.
        {"auxiliary signal", TECH_CP, AuxSignal},
        {"current control", TECH_CP, [](CLbDoc& doc, ParamSet&) { doc.m_bAuxCurrentControl = 1; }},
        // The potentials keep to the first half of the buffers: the run says it halves there.
        {"holds past half the buffer", TECH_CP, Unchanged, kSmallBuffers, kSmallBuffers / 2},
        // Full buffers: each loop halves its points by its own rule (the later point of a pair,
        // or the pair's mean; the auxiliary signal the latest value of a group).
        {"auxiliary signal past half the buffer", TECH_CP, AuxSignal, kSmallBuffers},
        {"a full buffer", TECH_IT, [](CLbDoc&, ParamSet&) {}, kSmallBuffers},
        {"a full buffer of a falling current", TECH_IT, FallingCurrent, kSmallBuffers},
        {"second electrode past half the buffer", TECH_IT,
         [](CLbDoc& doc, ParamSet& p) {
             SecondElectrode(doc, p);
             FallingCurrent(doc, p);
         },
         kSmallBuffers},
        {"a full buffer", TECH_OCPT, [](CLbDoc&, ParamSet&) {}, kSmallBuffers},
        {"potential noise", TECH_ECN, [](CLbDoc&, ParamSet& p) { p.m_nEcnMode = 1; }},
        {"current and potential noise", TECH_ECN, [](CLbDoc&, ParamSet& p) { p.m_nEcnMode = 2; }},
        // Readings every 10 ms, five of them to a stored point.
        {"storage interval of 0.05 s", TECH_BE, [](CLbDoc&, ParamSet& p) { p.m_fSampleInterval = 0.05f; }},
        {"simulation", TECH_SMPL, [](CLbDoc& doc, ParamSet&) { doc.m_bSimulation = 1; }},
    };
    return rows;
}

class RetrieveLoopTable : public test::RetrieveListingFixture, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        savedLength_ = g_nDataLength;
        RetrieveListingFixture::SetUp();
        // Each loop that runs is noted, and runs.
        for (int k = 1; k < int(RunLoop::Count); ++k) {
            const RunLoop id = RunLoop(k);
            const RunLoopFn* fn = FindRunLoop(id);
            if (!fn) continue;
            RunLoopFn inner = *fn;
            RegisterRunLoop(id, [this, id, inner](CRunEngine& e, platform::DeviceContext* dc) {
                ran_.push_back(id);
                inner(e, dc);
            });
        }
    }
    void TearDown() override
    {
        RegisterBuiltInRunLoops();
        g_nDataLength = savedLength_;
        RetrieveListingFixture::TearDown();
    }
    std::vector<RunLoop> ran_;
    int32_t savedLength_ = 0;
};

// The retrieved data set's points, extra points, channels and interval, as the run had them.
void ExpectSameShape(const ParamSet& p, const ParamSet& own)
{
    EXPECT_EQ(p.m_nPointCount, own.m_nPointCount);
    EXPECT_EQ(p.m_nExtraPoints, own.m_nExtraPoints);
    EXPECT_EQ(p.m_bSecondChannel, own.m_bSecondChannel);
    EXPECT_EQ(p.m_fSampleInterval, own.m_fSampleInterval);
}

// The loop the dispatcher chooses for the present set of `doc`, as a run fills its engine.
RunLoop PlannedLoop(CLbDoc& doc)
{
    CRunEngine e;
    FillEngineFromDocument(doc, e);
    return PlannedRunLoop(e).loop;
}

TEST_P(RetrieveLoopTable, TheRetrievedDataListAsTheRunsOwn)
{
    const Option& o = Options()[GetParam()];
    const int t = o.technique;
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    o.apply(*doc_, doc_->m_presentParams);
    if (o.dataLength > 0) g_nDataLength = o.dataLength;
    const RunLoop planned = PlannedLoop(*doc_);
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0], t == TECH_SMPL && doc_->m_bSimulation ? RunLoop::SmplDiagnostic : planned)
        << RunLoopName(ran_[0]);
    const ParamSet own = doc_->m_presentParams;
    ASSERT_GE(own.m_nPointCount, 4) << "the run made no data";
    if (o.dataLength > 0) {
        EXPECT_GT(own.m_fSampleInterval, 0.01f) << "the run did not halve its points";
    }
    if (o.compactAt >= 0) {
        std::ifstream in(platform::RetrievePath(), std::ios::binary);
        in.seekg(4 * kRetrieveCompactAtWord);
        unsigned char word[4] = {};
        in.read(reinterpret_cast<char*>(word), 4);
        ASSERT_TRUE(in) << "no retrieve file";
        EXPECT_EQ(int32_t(word[0] | word[1] << 8 | word[2] << 16 | uint32_t(word[3]) << 24), o.compactAt);
    }
    std::string runName, retrievedName;
    const std::vector<std::string> run = Listing(runName);
    doc_->m_bDataSaved = 1; // no question before the retrieve
    doc_->OnRetrieve();
    EXPECT_EQ(doc_->m_strTitleText, kRetrievedTitle);
    const std::vector<std::string> retrieved = Listing(retrievedName);
    const ParamSet& p = doc_->m_presentParams;
    ExpectSameShape(p, own);
    test::ExpectSameRows(run, retrieved);
}

// The option table: each row's run, retrieved.
class RetrieveOptionTable : public test::RetrieveListingFixture, public ::testing::WithParamInterface<size_t> {
protected:
    platform::ScriptedHost host_;
};

TEST_P(RetrieveOptionTable, TheRetrievedDataAndParametersAreTheRunsOwn)
{
    const test::RunOption& o = test::RunOptions().rows[GetParam()];
    if (const char* fault = test::PendingFault(kPendingMends, o.name)) GTEST_SKIP() << "pending: " << fault;
    const int t = o.technique;
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    host_.Install();
    std::string why;
    ASSERT_TRUE(test::ApplyRunOption(o, *doc_, host_, why)) << why;
    boxes_.boxes.clear();
    ASSERT_EQ(RunOnce(), 1);
    for (const platform::MessageBoxRequest& b : boxes_.boxes) ADD_FAILURE() << "message: " << b.text;
    const ParamSet own = doc_->m_presentParams;
    ASSERT_GE(own.m_nPointCount, 4) << "the run made no data";
    CParamSmD ownRecord = test::RecordOf(*doc_);
    std::string runName, retrievedName;
    const std::vector<std::string> run = Listing(runName);
    doc_->m_bDataSaved = 1; // no question before the retrieve
    boxes_.boxes.clear();
    doc_->OnRetrieve();
    for (const platform::MessageBoxRequest& b : boxes_.boxes) ADD_FAILURE() << "message: " << b.text;
    EXPECT_EQ(doc_->m_strTitleText, kRetrievedTitle);
    const std::vector<std::string> retrieved = Listing(retrievedName);
    const ParamSet& p = doc_->m_presentParams;
    ExpectSameShape(p, own);
    EXPECT_EQ(p.m_bAuxSignal, own.m_bAuxSignal);
    for (const std::string& c : test::ZeroColumnsNotInRun(run, retrieved))
        ADD_FAILURE() << "Retrieve shows " << c << " as 0 at every point";
    test::ExpectSameRows(run, retrieved);
    // The parameters the technique's dialog copies, as the run had them.
    CParamSmD back = test::RecordOf(*doc_);
    const std::vector<std::string> differing =
        test::DifferingFields(test::RunOptions().fields.at(t), back, ownRecord);
    if (const char* fault = test::PendingFault(kPendingParameters, o.name); fault && !differing.empty())
        GTEST_SKIP() << "pending: " << fault << ": " << differing.front();
    for (const std::string& f : differing) ADD_FAILURE() << "retrieved " << f << " of the run";
}

INSTANTIATE_TEST_SUITE_P(Options, RetrieveOptionTable, ::testing::ValuesIn(test::RunOptionIndexes()),
                         test::RunOptionName);

// Options whose rows the program's own rules decline on the short runs, and why.
const char* DeclinedByItsRule(int technique, const std::string& label)
{
    struct Declined {
        int technique;
        const char* label;
        const char* why;
    };
    static const Declined kDeclined[] = {
        {TECH_CV, "&Auto Sens if Scan Rate <= 0.01 V/s", "automatic sensitivity only up to 10 points a second"},
        {TECH_LSV, "&Auto Sens if Scan Rate <= 0.005 V/s", "automatic sensitivity only up to 5 points a second"},
        {TECH_CV, "Enable Final E", "the short run's Final E is its High E: the limits check drops the final segment"},
    };
    for (const Declined& d : kDeclined)
        if (d.technique == technique && label == d.label) return d.why;
    return nullptr;
}

// Every option control of every chooser technique's dialog is reached by a row of the option
// table: the program takes the row (the dialog closes with OK, the step acted) and the row
// changes the record field the control copies. Each macro line of the table is a line of the
// macro table.
TEST(RunOptionTableCoverage, EveryOptionControlOfEveryChooserDialogIsReached)
{
    const test::RunOptionTable& table = test::RunOptions();
    platform::ScriptedHost host;
    host.Install();
    size_t controls = 0;
    for (const auto& [t, list] : table.controls) {
        for (const test::OptionControl& c : list) {
            ++controls;
            SCOPED_TRACE("technique " + std::to_string(t) + ": " + c.label);
            bool reached = false;
            for (const test::RunOption& o : table.rows) {
                if (o.technique != t || o.source != test::OptionSource::Dialog || o.control.id != c.id) continue;
                CLbDoc doc;
                doc.m_nModel = kModelNumberSm00;
                test::SetUpShortRun(doc, t);
                CParamSmD before = test::RecordOf(doc);
                std::string why;
                EXPECT_TRUE(test::ApplyRunOption(o, doc, host, why)) << o.name << ": " << why;
                CParamSmD after = test::RecordOf(doc);
                const float *fb = c.record.Real(before), *fa = c.record.Real(after);
                const int *ib = c.record.Int(before), *ia = c.record.Int(after);
                if (!c.record.Named() || (fb && fa && *fb != *fa) || (ib && ia && *ib != *ia)) reached = true;
            }
            if (const char* why = DeclinedByItsRule(t, c.label)) {
                EXPECT_FALSE(reached) << "the option is now reached: its entry in kDeclined goes (" << why << ")";
                continue;
            }
            EXPECT_TRUE(reached) << "no row changes what the control copies";
        }
    }
    EXPECT_GT(controls, 0u) << "no dialog was read";
    for (const test::RunOption& o : table.rows) {
        if (o.source == test::OptionSource::Macro) {
            EXPECT_TRUE(FindMacroKeyword(o.line)) << o.line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, RetrieveLoopTable, ::testing::Range(size_t(0), Options().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             const Option& o = Options()[i.param];
                             std::string name = "technique" + std::to_string(o.technique) + "_";
                             for (const char* c = o.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

// The table reaches every loop the dispatcher has for a technique of the chooser: with the
// technique's defaults (the short runs) or with one of its rows. A loop the dispatcher gains
// without a row here fails this test.
TEST(RetrieveLoopTableCoverage, EveryLoopOfEveryChooserTechniqueIsRun)
{
    CLbDoc doc;
    std::map<int, std::set<RunLoop>> reached;
    for (int t : test::ChooserTechniques()) {
        test::SetUpShortRun(doc, t);
        reached[t].insert(PlannedLoop(doc));
    }
    for (const Option& o : Options()) {
        test::SetUpShortRun(doc, o.technique);
        o.apply(doc, doc.m_presentParams);
        reached[o.technique].insert(PlannedLoop(doc));
    }
    for (int t : test::ChooserTechniques())
        for (RunLoop loop : RunLoopsOf(t))
            EXPECT_TRUE(reached[t].count(loop)) << "technique " << t << ": " << RunLoopName(loop) << " is not run";
}

// A run stopped before its first point, alone or in a series, leaves the retrieve file of the
// run before: Retrieve gives back that run, not "No experimental data retrieved.".
class RetrieveAfterAStoppedRun : public test::RetrieveListingFixture {};

TEST_F(RetrieveAfterAStoppedRun, RetrieveGivesBackTheRunBefore)
{
    for (const bool series : {false, true}) {
        SCOPED_TRACE(series ? "in a series" : "alone");
        test::SetUpShortRun(*doc_, TECH_LSV);
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_GE(doc_->m_presentParams.m_nPointCount, 4);
        std::string name;
        const std::vector<std::string> before = Listing(name);

        // The next run is stopped as soon as it pumps its first events.
        test::SetUpShortRun(*doc_, TECH_CA);
        doc_->m_bSeriesRun = series ? 1 : 0;
        platform::SetEventPump([] { g_bStopRequest = 1; });
        RunOnce();
        platform::SetEventPump({});
        doc_->m_bSeriesRun = 0;

        boxes_.boxes.clear();
        doc_->m_bDataSaved = 1;
        doc_->OnRetrieve();
        for (const platform::MessageBoxRequest& b : boxes_.boxes) ADD_FAILURE() << b.text;
        EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
        test::ExpectSameRows(before, Listing(name));
    }
}

} // namespace
} // namespace qrx

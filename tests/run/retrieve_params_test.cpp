// File > Retrieve gives back every parameter the run had: each entry of the data-file record
// that the present set holds after the run holds the same after the run is retrieved, for the
// options that change how a run's parameters read back (step counts, impedance bands, the
// auxiliary signal of a loop that logs none). A retrieved impedance run, run again, measures
// the run's frequencies.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "document/retrieve_format.h"
#include "files/data_file_rec.h"
#include "files/retrieve_fixture.h"
#include "link/protocol_constants.h"
#include "platform/paths/paths.h"
#include "run/retrieve_listing_fixture.h"
#include "run/run_executor.h"
#include "run/short_runs.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

struct Case {
    std::string name;
    int technique;
    std::function<void(CLbDoc&, ParamSet&)> apply;
};

// Eight points a decade in every band (a new impedance experiment has twelve).
void EightADecade(ParamSet& p)
{
    for (int b = 0; b < 10; ++b) p.m_nImpPointsPerDecade[b] = 8;
}

std::vector<Case> Cases()
{
    std::vector<Case> rows;
    for (int t : test::ChooserTechniques()) rows.push_back({"defaults", t, [](CLbDoc&, ParamSet&) {}});
    // Chronoamperometry and chronocoulometry of 1 to 5 steps: each keeps its points per step.
    for (int t : {TECH_CA, TECH_CC})
        for (int steps = 1; steps <= 5; ++steps)
            rows.push_back({std::to_string(steps) + " steps", t, [steps](CLbDoc&, ParamSet& p) {
                                p.m_fSegments = float(steps);
                                p.m_fPulseWidth = 0.25f;
                            }});
    // Impedance bands of the run's own, in each mode.
    for (int mode = 0; mode <= 2; ++mode)
        rows.push_back({"8 points a decade, mode " + std::to_string(mode), TECH_IMP, [mode](CLbDoc&, ParamSet& p) {
                            p.m_nImpedanceMode = mode;
                            EightADecade(p);
                        }});
    // The auxiliary signal where the loop logs it and where it does not.
    for (int t : {TECH_CA, TECH_ISTEP, TECH_DPV})
        rows.push_back({"auxiliary signal", t, [](CLbDoc&, ParamSet& p) { p.m_bAuxSignal = 1; }});
    return rows;
}

// The record entries a parameter set holds, as a save writes them.
void RecordOf(const ParamSet& set, CDataFileRec& rec) { FillRecordFromParamSet(rec, set); }

template <typename A>
void Compare(const char* what, const A& run, const A& back, std::vector<std::string>& out)
{
    for (size_t k = 0; k < run.size(); ++k)
        if (std::bit_cast<uint32_t>(run[k]) != std::bit_cast<uint32_t>(back[k]))
            out.push_back(std::string(what) + " " + std::to_string(k) + ": run " + std::to_string(run[k]) +
                          ", retrieved " + std::to_string(back[k]));
}

// Word `k` of the retrieve file.
int32_t RetrieveWord(int k)
{
    std::ifstream in(platform::RetrievePath(), std::ios::binary);
    in.seekg(4 * k);
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    EXPECT_TRUE(in) << "no word " << k;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

class RetrieveParams : public test::RetrieveListingFixture, public ::testing::WithParamInterface<size_t> {};
class RetrieveParamsRerun : public test::RetrieveListingFixture {};

TEST_P(RetrieveParams, EveryRecordEntryComesBack)
{
    const Case c = Cases()[GetParam()];
    const int t = c.technique;
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    c.apply(*doc_, doc_->m_presentParams);
    RunOnce();
    const ParamSet own = doc_->m_presentParams;
    if (own.m_nPointCount < 1) GTEST_SKIP() << "no data";
    std::string name;
    const std::vector<std::string> runRows = Listing(name);
    // The run's file ends with its parameter block, which Retrieve holds to its count.
    EXPECT_GT(RetrieveWord(kRetrieveParamBlockWord), 0);
    doc_->m_bDataSaved = 1;
    doc_->OnRetrieve();
    ASSERT_EQ(doc_->m_strTitleText, kRetrievedTitle);
    // The data and the results the listing gives, then every parameter.
    test::ExpectSameRows(runRows, Listing(name));
    CDataFileRec run(0), back(0);
    RecordOf(own, run);
    RecordOf(doc_->m_presentParams, back);
    std::vector<std::string> diffs;
    Compare("opt", run.m_opt, back.m_opt, diffs);
    Compare("hdr", run.m_hdr, back.m_hdr, diffs);
    Compare("par", run.m_par, back.m_par, diffs);
    Compare("stepE", run.m_stepE, back.m_stepE, diffs);
    Compare("stepT", run.m_stepT, back.m_stepT, diffs);
    Compare("sweepFrom", run.m_sweepFrom, back.m_sweepFrom, diffs);
    Compare("sweepTo", run.m_sweepTo, back.m_sweepTo, diffs);
    Compare("sweepAux", run.m_sweepAux, back.m_sweepAux, diffs);
    Compare("segEnd", run.m_segEnd, back.m_segEnd, diffs);
    for (const std::string& d : diffs) ADD_FAILURE() << d;
}

INSTANTIATE_TEST_SUITE_P(Runs, RetrieveParams, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             const Case c = Cases()[i.param];
                             std::string name = "technique" + std::to_string(c.technique) + "_";
                             for (char ch : c.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The frequencies an impedance run measures: the X of its points.
std::vector<float> Frequencies(const CLbDoc& doc)
{
    const int n = doc.m_presentParams.m_nPointCount;
    return std::vector<float>(doc.m_pXRaw.begin(), doc.m_pXRaw.begin() + std::max(n, 0));
}

// A retrieved impedance run, run again, measures the frequencies of the run: its bands come
// back with it (as at start-up, when the last run is retrieved before anything else).
TEST_F(RetrieveParamsRerun, ARetrievedImpedanceRunRunAgainMeasuresTheRunsFrequencies)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE("impedance mode " + std::to_string(mode));
        test::SetUpShortRun(*doc_, TECH_IMP);
        ParamSet& p = doc_->m_presentParams;
        p.m_nImpedanceMode = mode;
        p.m_fLowFreq = 10.0f;
        p.m_fHighFreq = 10000.0f;
        EightADecade(p);
        ASSERT_EQ(RunOnce(), 1);
        const std::vector<float> first = Frequencies(*doc_);
        // The sweep: 8 a decade over three decades, both ends included.
        if (mode == 1) {
            EXPECT_EQ(first.size(), 25u);
        }
        ASSERT_GE(first.size(), 4u);
        // A new document on the same program base, as at the next start, retrieves the run.
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        doc_->m_nModel = kModelNumberSm00;
        InstallRunExecutor(*doc_);
        doc_->m_bDataSaved = 1;
        doc_->OnRetrieve();
        ASSERT_EQ(doc_->m_strTitleText, kRetrievedTitle);
        for (int b = 0; b < 10; ++b) EXPECT_EQ(doc_->m_presentParams.m_nImpPointsPerDecade[b], 8) << "band " << b;
        ASSERT_EQ(RunOnce(), 1);
        EXPECT_EQ(Frequencies(*doc_), first);
    }
}

// The auxiliary signal is the data's only where the run's loop logged it: the run's data,
// word 20 of its retrieve file (with a record that holds it) and the retrieved data claim it
// alike, and not where the loop logs another signal or none in its place.
struct AuxRow {
    const char* name;
    int technique;
    std::function<void(CLbDoc&, ParamSet&)> apply;
    int32_t logged; // the loop logs the auxiliary signal
};

void Aux(CLbDoc&, ParamSet& p) { p.m_bAuxSignal = 1; }
void AuxAndSecondChannel(CLbDoc&, ParamSet& p)
{
    p.m_bAuxSignal = 1;
    p.m_bSecondI = 1;
}

const std::vector<AuxRow>& AuxRows()
{
    static const std::vector<AuxRow> rows = {
        {"auxiliary signal", TECH_CV, Aux, 1},
        {"auxiliary signal and a second channel", TECH_CV, AuxAndSecondChannel, 0},
        {"auxiliary signal and a second channel", TECH_LSV, AuxAndSecondChannel, 0},
        {"auxiliary signal", TECH_CA, Aux, 1},
        {"auxiliary signal", TECH_IT, Aux, 1},
        {"auxiliary signal", TECH_SSF, Aux, 1},
        {"auxiliary signal", TECH_CP, Aux, 1},
        {"auxiliary signal under current control", TECH_CP,
         [](CLbDoc& doc, ParamSet& p) {
             p.m_bAuxSignal = 1;
             doc.m_bAuxCurrentControl = 1;
         },
         0},
        {"auxiliary signal", TECH_SCV, Aux, 0},
        {"auxiliary signal", TECH_DPV, Aux, 0},
        {"auxiliary signal", TECH_TPA, Aux, 0},
        {"auxiliary signal", TECH_ISTEP, Aux, 0},
    };
    return rows;
}

class RetrieveAuxSignal : public test::RetrieveListingFixture, public ::testing::WithParamInterface<size_t> {};

TEST_P(RetrieveAuxSignal, TheDataClaimTheSignalOnlyWhereTheLoopLoggedIt)
{
    const AuxRow& row = AuxRows()[GetParam()];
    const int t = row.technique;
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    row.apply(*doc_, doc_->m_presentParams);
    ASSERT_EQ(RunOnce(), 1);
    const ParamSet own = doc_->m_presentParams;
    ASSERT_GE(own.m_nPointCount, 4) << "the run made no data";
    EXPECT_EQ(own.m_bAuxSignal, row.logged) << "the run's data";
    EXPECT_EQ(RetrieveWord(20), row.logged) << "word 20 of the retrieve file";
    if (row.logged) {
        EXPECT_EQ(RetrieveWord(kRetrieveRecordValuesWord), 3) << "a record without the signal";
    }
    doc_->m_bDataSaved = 1;
    doc_->OnRetrieve();
    ASSERT_EQ(doc_->m_strTitleText, kRetrievedTitle);
    EXPECT_EQ(doc_->m_presentParams.m_bAuxSignal, row.logged) << "the retrieved data";
}

INSTANTIATE_TEST_SUITE_P(Runs, RetrieveAuxSignal, ::testing::Range(size_t(0), AuxRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             const AuxRow& r = AuxRows()[i.param];
                             std::string name = "technique" + std::to_string(r.technique) + "_";
                             for (const char* c = r.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Files made from the layout: the header words of a run record that describes its records.
std::map<int, uint32_t> Described(int32_t record, int32_t values, int32_t keep, std::map<int, uint32_t> more = {})
{
    more[kRetrieveRunRecordWord] = uint32_t(record);
    more[kRetrieveRecordValuesWord] = uint32_t(values);
    more[kRetrieveRecordKeepWord] = uint32_t(keep);
    return more;
}

// `count` records of `values` values: X = k, each curve c the value (c + 1) * 0.5 - k.
void PutRecords(test::WordFile& f, int count, int values)
{
    for (int k = 0; k < count; ++k) {
        f.F(float(k));
        for (int c = 1; c < values; ++c) f.F(float(c) * 0.5f - float(k));
    }
}

class RetrieveLayout : public test::RetrieveTest {
protected:
    // Data on display that no refused file may touch.
    void HoldData()
    {
        doc_->m_presentParams.m_nTechnique = TECH_LSV;
        doc_->m_presentParams.m_nPointCount = 3;
        doc_->m_bDataSaved = 1;
    }
};

struct Contradiction {
    const char* name;
    int32_t technique;
    std::map<int, uint32_t> header;
    int records, values;
    int tailWords; // words behind the records (hold currents)
};

// A file whose layout words contradict each other, the technique or the records shows what
// it does not hold (a curve of zeros, hold currents as points): it is refused as a file
// without a point, and the data on display stay.
TEST_F(RetrieveLayout, AFileThatContradictsItselfIsRefused)
{
    const int32_t thin = kRetrieveKeepThinning, mean = kRetrieveKeepAveraging;
    const Contradiction rows[] = {
        {"two channels in records of one curve", TECH_CV, Described(1, 2, thin, {{kRetrieveTwoChannelWord, 1}}), 10, 2, 0},
        {"an auxiliary signal in an older file of a loop without it", TECH_ISTEP, {{20, 1}}, 10, 2, 0},
        {"hold currents behind records of three values", TECH_CP,
         Described(2, 3, mean, {{20, 1}, {kRetrieveHoldCountWord, 3}}), 10, 3, 3},
        {"more hold currents than the file holds", TECH_CP, Described(2, 2, mean, {{kRetrieveHoldCountWord, 1000}}),
         10, 2, 0},
        {"hold currents of a run that holds none", TECH_IT, Described(2, 2, mean, {{kRetrieveHoldCountWord, 4}}), 10,
         2, 4},
        {"a parameter block beyond the file", TECH_CV, Described(2, 2, thin, {{kRetrieveParamBlockWord, 1000}}), 10,
         2, 0},
        {"a parameter block of a negative count", TECH_CV,
         Described(2, 2, thin, {{kRetrieveParamBlockWord, uint32_t(-1)}}), 10, 2, 0},
    };
    for (const Contradiction& row : rows) {
        SCOPED_TRACE(row.name);
        FreshDocument();
        HoldData();
        test::WordFile f;
        f.Header(row.technique, row.header);
        PutRecords(f, row.records, row.values);
        for (int k = 0; k < row.tailWords; ++k) f.F(1e-6f * float(k + 1));
        RetrieveFrom(f);
        EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 3);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"No experimental data retrieved."});
    }
}

// A retrieve file as the version before this one wrote it for a step-current run with the
// auxiliary signal on: word 20 claims the signal although the loop logs none, the run ended
// (word 27 is 2) and its records are of time and current (word 34 is 2), 5,000 of them. The
// width says what the records hold: the 5,000 points read, with no curve for the signal. So
// for a run that never ended (word 27 is 1), whose last record may be cut, and for a loop
// that logs no signal at all (potentiometric stripping). Where the records contradict the
// width (a word beyond the last whole record of a run that ended, a width no loop of the
// technique logs) the file is still refused.
TEST_F(RetrieveLayout, AnEarlierClaimOfASignalGivesWayToTheRecordWidth)
{
    constexpr int kRecords = 5000;
    const auto file = [](int32_t width, int extraWords, int32_t record = 2, int32_t technique = TECH_ISTEP) {
        test::WordFile f;
        f.Header(technique, Described(record, width, kRetrieveKeepAveraging,
                                      {{20, 1},
                                       {28, 1},
                                       {kRetrieveRecordGroupWord, 1},
                                       {77, test::FloatWord(0.01f)},
                                       {79, test::FloatWord(1e-4f)}}));
        for (int k = 0; k < kRecords; ++k) f.F(0.01f * float(k + 1)).F(1e-6f * float(k % 100 - 50));
        for (int k = 0; k < extraWords; ++k) f.F(0.0f);
        return f;
    };
    const struct {
        const char* name;
        int32_t record, extraWords, technique;
    } read[] = {
        {"a run that ended", 2, 0, TECH_ISTEP},
        {"a run that never ended", 1, 0, TECH_ISTEP},
        {"a run that never ended, cut inside its last record", 1, 1, TECH_ISTEP},
        {"potentiometric stripping", 2, 0, TECH_PSA},
        {"potentiometric stripping of a run that never ended", 1, 0, TECH_PSA},
    };
    for (const auto& row : read)
        for (bool fresh : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (fresh ? ", a fresh window" : ", a window with data"));
            FreshDocument();
            if (!fresh) HoldData();
            doc_->m_bDataSaved = 1;
            RetrieveFrom(file(2, row.extraWords, row.record, row.technique));
            EXPECT_TRUE(Boxes().empty());
            const ParamSet& p = doc_->m_presentParams;
            ASSERT_EQ(p.m_nTechnique, row.technique);
            ASSERT_EQ(p.m_nPointCount, kRecords);
            EXPECT_EQ(p.m_bAuxSignal, 0);
            const DataCurves c = CurvesOfDataSet(p);
            EXPECT_EQ(c.y, 1);
            EXPECT_EQ(c.z, 0);
            for (int k = 0; k < kRecords; ++k) {
                ASSERT_EQ(doc_->m_pXRaw[size_t(k)], 0.01f * float(k + 1)) << "point " << k;
                ASSERT_EQ(doc_->m_pYRaw[size_t(k)], 1e-6f * float(k % 100 - 50)) << "point " << k;
            }
        }
    const struct {
        const char* name;
        int32_t width;
        int extraWords;
    } refused[] = {
        {"a word beyond the last whole record", 2, 1},
        {"a width no loop of the technique logs", 4, 0},
    };
    for (const auto& row : refused)
        for (bool fresh : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (fresh ? ", a fresh window" : ", a window with data"));
            FreshDocument();
            if (!fresh) HoldData();
            doc_->m_bDataSaved = 1;
            const int32_t technique = doc_->m_presentParams.m_nTechnique;
            const int32_t points = doc_->m_presentParams.m_nPointCount;
            RetrieveFrom(file(row.width, row.extraWords));
            EXPECT_EQ(Boxes(), std::vector<std::string>{"No experimental data retrieved."});
            EXPECT_EQ(doc_->m_presentParams.m_nTechnique, technique);
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, points);
        }
}

// A chronoamperometry run that ended says its points per step: three steps of 7 points are 7
// a step, not half the points. A file of a run that never ended, or an older one, does not
// say: each of two steps gets half.
TEST_F(RetrieveLayout, ChronoamperometryKeepsThePointsPerStepTheRunSays)
{
    struct Row {
        const char* name;
        std::map<int, uint32_t> header;
        int32_t perStep;
    };
    const uint32_t three = test::FloatWord(3.0f);
    const Row rows[] = {
        {"a run that ended", Described(2, 2, kRetrieveKeepThinning, {{46, 7}, {76, three}}), 7},
        {"a run that never ended", Described(1, 2, kRetrieveKeepThinning, {{46, 0}, {76, three}}), 10},
        {"an older file", {{46, 7}, {76, three}}, 10},
    };
    for (const Row& row : rows)
        for (int32_t t : {TECH_CA, TECH_CC}) {
            SCOPED_TRACE(std::string(row.name) + ", technique " + std::to_string(t));
            FreshDocument();
            test::WordFile f;
            f.Header(t, row.header);
            PutRecords(f, 21, 2);
            doc_->m_bDataSaved = 1;
            RetrieveFrom(f);
            ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 21);
            EXPECT_EQ(doc_->m_presentParams.m_nPointsPerSegment, row.perStep);
        }
}

// The parameter block behind the records gives the run's parameters over the header's (the
// impedance bands, which the header has no place for, the points per step), and is none of
// the records; an entry that describes the data read (their points) is the retrieve's own.
TEST_F(RetrieveLayout, TheParameterBlockGivesTheRunsParameters)
{
    test::WordFile f;
    f.Header(TECH_IMP, Described(2, 3, kRetrieveKeepThinning, {{kRetrieveParamBlockWord, 13}, {53, 99}}));
    PutRecords(f, 8, 3);
    for (int b = 0; b < 11; ++b) f.I(kRetrieveParamHdr << kRetrieveParamKindShift | (62 + b)).I(12 + b);
    f.I(kRetrieveParamHdr << kRetrieveParamKindShift | 38).I(5000); // the point count: not taken
    f.I(kRetrieveParamPar << kRetrieveParamKindShift | 23).F(2.5f); // the quiet time
    doc_->m_bDataSaved = 1;
    RetrieveFrom(f);
    const ParamSet& p = doc_->m_presentParams;
    ASSERT_EQ(p.m_nPointCount, 8);
    for (int b = 0; b < 11; ++b) EXPECT_EQ(p.m_nImpPointsPerDecade[b], 12 + b) << "band " << b;
    EXPECT_EQ(p.m_fQuietTime, 2.5f);
    // The last record is the eighth, not a block entry read as one.
    EXPECT_EQ(doc_->m_pXRaw[7], 7.0f);
}

} // namespace
} // namespace qrx

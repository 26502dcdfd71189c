// A retrieve file whose layout words contradict its records is refused, and one file gets one
// answer in every window: the words that say how wide a record is (34) and how many entries
// the run's parameter block has (66), judged on the data set the file itself makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/retrieve_format.h"
#include "files/data_curves.h"
#include "files/retrieve_fixture.h"

namespace qrx::test {
namespace {

const char* const kNoData = "No experimental data retrieved.";
constexpr int32_t kThin = kRetrieveKeepThinning, kMean = kRetrieveKeepAveraging, kFixed = kRetrieveKeepFixed;

// The run record of a file that says how its records look: word 27 (1 a run that never ended,
// 2 one that did), the values a record (34) and how they were kept (35); `more` besides.
std::map<int, uint32_t> Described(int32_t record, int32_t values, int32_t keep, std::map<int, uint32_t> more = {})
{
    more[kRetrieveRunRecordWord] = uint32_t(record);
    more[kRetrieveRecordValuesWord] = uint32_t(values);
    more[kRetrieveRecordKeepWord] = uint32_t(keep);
    return more;
}

// A parameter block entry as the run writes it: where the value goes, then the value.
using Entry = std::pair<uint32_t, uint32_t>;
Entry ParEntry(uint32_t kind, uint32_t index, uint32_t value) { return {kind << kRetrieveParamKindShift | index, value}; }

// A small block of entries a run writes: the quiet time and the points per step.
std::vector<Entry> SmallBlock()
{
    return {ParEntry(kRetrieveParamHdr, 42, 7), ParEntry(kRetrieveParamPar, 23, FloatWord(2.5f))};
}

struct Layout {
    const char* name;
    int32_t technique;
    std::map<int, uint32_t> header;
    int records, values;        // the records written: X = k, curve c = (c + 1) / 2 - k
    std::vector<Entry> block = {}; // behind the records
    std::optional<int64_t> blockCount = std::nullopt; // word 66, where it is not the entries'
};

WordFile FileOf(const Layout& l)
{
    std::map<int, uint32_t> header = l.header;
    if (!l.block.empty() || l.blockCount)
        header[kRetrieveParamBlockWord] = uint32_t(l.blockCount.value_or(int64_t(l.block.size())));
    WordFile f;
    f.Header(l.technique, header);
    for (int k = 0; k < l.records; ++k) {
        f.F(float(k));
        for (int c = 1; c < l.values; ++c) f.F(float(c) * 0.5f - float(k));
    }
    for (const auto& [key, value] : l.block) f.I(int32_t(key)).I(int32_t(value));
    return f;
}

// The windows a file is retrieved in: a window of other data (LSV, 3 points, saved), and the
// same data with the layout words of another run left in its present set (noise of both
// kinds, both pulse currents, every electrode, a second channel, the auxiliary and QCM
// signals, extra points, processed data).
void PlainWindow(CLbDoc& d)
{
    ParamSet& p = d.m_presentParams;
    p.m_nTechnique = TECH_LSV;
    p.m_nPointCount = 3;
    d.m_bDataSaved = 1;
}

void WindowOfAnotherRun(CLbDoc& d)
{
    PlainWindow(d);
    ParamSet& p = d.m_presentParams;
    p.m_nEcnMode = 2;
    p.m_bDpaDual = 1;
    p.m_bDdpaFull = 1;
    std::fill(std::begin(p.m_bElectrodeOn), std::end(p.m_bElectrodeOn), 1);
    p.m_bSecondChannel = 1;
    p.m_bAuxSignal = 1;
    p.m_bQcm = 1;
    p.m_bQcmResistance = 1;
    p.m_bExtraData = 1;
    p.m_nExtraPoints = 2;
    p.m_nSecmMode = 3;
    std::fill(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), 1);
}

const std::pair<const char*, std::function<void(CLbDoc&)>> kWindows[] = {
    {"a plain window", PlainWindow},
    {"a window of another run's layout", WindowOfAnotherRun},
};

class RetrieveLayoutWords : public RetrieveTest {};

// Each technique family with a width word beyond what its records hold, or a block count
// that is not the block behind the records: refused in every window as a file without a
// point, the data on display kept.
TEST_F(RetrieveLayoutWords, ContradictingWordsAreRefusedInEveryWindow)
{
    const uint32_t two = 1; // word 32: the run records a second channel
    const Layout rows[] = {
        // Sweeps: a CV of one curve read three or four values a record would show a potential
        // of the next record as the current, and 400 points for 600.
        {"CV, 3 values of one curve", TECH_CV, Described(1, 3, kThin), 600, 2},
        {"CV, 4 values", TECH_CV, Described(1, 4, kThin), 600, 2},
        {"CV of two channels, 4 values", TECH_CV, Described(1, 4, kThin, {{kRetrieveTwoChannelWord, two}}), 60, 4},
        {"SCV, 3 values of one curve", TECH_SCV, Described(1, 3, kThin), 60, 3},
        // Steps and pulses.
        {"CA, 3 values of one curve", TECH_CA, Described(1, 3, kThin), 60, 3},
        {"DPV, 3 values of one curve", TECH_DPV, Described(1, 3, kThin), 60, 3},
        {"SWV of one channel, 7 values", TECH_SWV, Described(1, 7, kFixed), 60, 7},
        {"ACV, 7 values", TECH_ACV, Described(1, 7, kFixed), 60, 7},
        // Time techniques.
        {"i-t of one electrode, 3 values", TECH_IT, Described(1, 3, kMean), 60, 3},
        {"CP under current control, 4 values", TECH_CP, Described(2, 4, kMean, {{kRetrieveTwoChannelWord, two}}), 60,
         4},
        {"CP, 3 values without a second signal", TECH_CP, Described(1, 3, kMean), 60, 3},
        {"BE, 4 values", TECH_BE, Described(1, 4, kMean), 60, 4},
        {"ECN of one signal, 3 values", TECH_ECN, Described(1, 3, kMean), 60, 3},
        {"SSF without the auxiliary signal, 3 values", TECH_SSF, Described(1, 3, kThin), 60, 3},
        // Pulse amperometry: both pulse currents always, four of the double differential run.
        {"DPA, 4 values", TECH_DPA, Described(1, 4, kMean), 60, 4},
        {"DDPA, 7 values", TECH_DDPA, Described(1, 7, kMean), 60, 7},
        {"TPA of one channel, 3 values", TECH_TPA, Described(1, 3, kMean), 60, 3},
        // Impedance and LVDT.
        {"IMP, 4 values", TECH_IMP, Described(1, 4, kThin), 60, 4},
        {"LVDT, 4 values", TECH_LVDT, Described(1, 4, kThin), 60, 4},
        // Parameter block counts: the count reaches back into the records (a CA of 1000 points
        // would show 977 and read the rest as parameters), or leaves entries of the block to be
        // read as records.
        {"a block count of 1024 behind 1000 records", TECH_CA, Described(2, 2, kThin), 1000, 2, SmallBlock(), 1024},
        {"a block count one above its entries", TECH_CA, Described(2, 2, kThin), 60, 2, SmallBlock(), 3},
        {"a block count one below its entries", TECH_CA, Described(2, 2, kThin), 60, 2, SmallBlock(), 1},
        {"a block count of an older file's records", TECH_CV, {{kRetrieveRunRecordWord, 2}}, 60, 2, {}, 10},
        // Entries no run writes: a kind it has not, an index past its field.
        {"a block entry of kind 11", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(11, 0, 1)}},
        {"a block entry of kind 0", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(0, 23, 1)}},
        {"parameter 102", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamPar, 102, 1)}},
        {"step potential 20", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamStepE, 20, 1)}},
        // The segment ends have 12 entries: an index past them would be written past the table
        // (up to 128 KB beyond it).
        {"segment end 12", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamSegEnd, 12, 5)}},
        {"segment end 0x7FFF", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamSegEnd, 0x7FFF, 5)}},
        {"segment end 0xFFFF", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamSegEnd, 0xFFFF, 5)}},
        {"the E2 difference flag 1", TECH_CV, Described(2, 2, kThin), 60, 2, {ParEntry(kRetrieveParamE2Diff, 1, 1)}},
    };
    for (const Layout& row : rows)
        for (const auto& [window, prepare] : kWindows) {
            SCOPED_TRACE(std::string(row.name) + " in " + window);
            FreshDocument();
            prepare(*doc_);
            const int32_t partEnd = doc_->m_presentParams.m_nPartEnd[11];
            RetrieveFrom(FileOf(row));
            EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
            EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 3);
            EXPECT_EQ(doc_->m_presentParams.m_nPartEnd[11], partEnd);
        }
}

// Files that hold together are read alike in every window: the same points, curves and
// values, whatever layout words the data before left in the present set.
TEST_F(RetrieveLayoutWords, AFileThatHoldsTogetherReadsAlikeInEveryWindow)
{
    const uint32_t two = 1;
    std::vector<Entry> fullBlock = SmallBlock();
    const Layout rows[] = {
        // A noise file written before its run record described its records: two values, its
        // noise mode not read (a new experiment's, current noise).
        {"an older noise file of two values", TECH_ECN, {{kRetrieveNoiseModeWord, 2}}, 40, 2},
        {"noise of both kinds, 3 values", TECH_ECN, Described(1, 3, kMean, {{kRetrieveNoiseModeWord, 2}}), 40, 3},
        {"DPA of one channel, both pulse currents", TECH_DPA, Described(1, 3, kMean), 40, 3},
        {"DPA of two channels", TECH_DPA, Described(1, 3, kMean, {{kRetrieveTwoChannelWord, two}}), 40, 3},
        {"DDPA", TECH_DDPA, Described(1, 5, kMean), 40, 5},
        {"CV with its auxiliary signal", TECH_CV, Described(1, 3, kThin, {{20, 1}}), 40, 3},
        {"CP under current control", TECH_CP, Described(2, 3, kMean, {{kRetrieveTwoChannelWord, two}}), 40, 3},
        {"SWV of two channels", TECH_SWV, Described(1, 7, kFixed, {{kRetrieveTwoChannelWord, two}}), 40, 7},
        {"CA with its parameter block", TECH_CA, Described(2, 2, kThin), 40, 2, fullBlock},
        {"an older CV", TECH_CV, {}, 40, 2},
    };
    for (const Layout& row : rows) {
        struct Read {
            int32_t points = 0;
            DataCurves curves;
            std::vector<float> x, y;
        } reads[2];
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(std::string(row.name) + " in " + kWindows[w].first);
            FreshDocument();
            kWindows[w].second(*doc_);
            RetrieveFrom(FileOf(row));
            EXPECT_TRUE(Boxes().empty());
            const ParamSet& p = doc_->m_presentParams;
            ASSERT_EQ(p.m_nPointCount, row.records);
            Read& r = reads[w];
            r.points = p.m_nPointCount;
            r.curves = CurvesOfDataSet(p);
            const size_t n = size_t(r.points) * size_t(row.values - 1);
            r.x.assign(doc_->m_pXRaw.data(), doc_->m_pXRaw.data() + n);
            r.y.assign(doc_->m_pYRaw.data(), doc_->m_pYRaw.data() + n);
            // The last record's first curve, as the file holds it.
            EXPECT_EQ(doc_->m_pYRaw[size_t(row.records - 1)], 0.5f - float(row.records - 1));
        }
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reads[0].curves.y, reads[1].curves.y);
        EXPECT_EQ(reads[0].curves.z, reads[1].curves.z);
        EXPECT_EQ(reads[0].curves.w, reads[1].curves.w);
        EXPECT_EQ(reads[0].x, reads[1].x);
        EXPECT_EQ(reads[0].y, reads[1].y);
    }
}

// The parameter block has at most kRetrieveParamBlockMax entries: a count above it is no
// count a run writes, even with that many entries behind the records.
TEST_F(RetrieveLayoutWords, TheBlockCountIsHeldToItsMaximum)
{
    for (const int32_t entries : {kRetrieveParamBlockMax, kRetrieveParamBlockMax + 1}) {
        SCOPED_TRACE(entries);
        FreshDocument();
        PlainWindow(*doc_);
        const std::vector<Entry> block(size_t(entries), ParEntry(kRetrieveParamPar, 23, FloatWord(2.5f)));
        RetrieveFrom(FileOf({"", TECH_CV, Described(2, 2, kThin), 20, 2, block}));
        if (entries <= kRetrieveParamBlockMax) {
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 20);
            EXPECT_EQ(doc_->m_presentParams.m_fQuietTime, 2.5f);
        } else {
            EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
            EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
        }
    }
}

} // namespace
} // namespace qrx::test

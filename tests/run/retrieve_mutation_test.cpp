// File > Retrieve reads the records a retrieve file holds and nothing else, and takes the
// file's values only where they fit its records. A short run of each technique family is made
// against the emulated instrument with its retrieve file written; then words of the file are
// changed, one change at a time, and Retrieve reads the changed file in a fresh window and in
// the window of the run: each change is refused ("No experimental data retrieved.", the data
// on display kept) or reads as the run did (its listing row by row).
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/retrieve_format.h"
#include "link/protocol_constants.h"
#include "platform/paths/paths.h"
#include "run/retrieve_listing_fixture.h"
#include "run/run_executor.h"
#include "run/run_listing_support.h"
#include "run/short_runs.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// The words of a retrieve file.
class FileWords {
public:
    static FileWords Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FileWords f;
        for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
            uint32_t w = 0;
            for (int b = 0; b < 4; ++b) w |= uint32_t(static_cast<unsigned char>(bytes[k + size_t(b)])) << (8 * b);
            f.words.push_back(w);
        }
        return f;
    }
    void Write(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) out.put(char(w >> (8 * b) & 0xFF));
    }
    // The word of the parameter block's entry `kind`, `index`: its value; nullptr when the
    // block has none.
    uint32_t* BlockValue(uint32_t kind, uint32_t index)
    {
        const size_t entries = words[kRetrieveParamBlockWord];
        if (entries == 0 || 2 * entries > words.size()) return nullptr;
        const uint32_t key = kind << kRetrieveParamKindShift | index;
        for (size_t k = words.size() - 2 * entries; k + 1 < words.size(); k += 2)
            if (words[k] == key) return &words[k + 1];
        return nullptr;
    }
    std::vector<uint32_t> words;
};

enum class Outcome {
    Refused, // "No experimental data retrieved.", the data on display kept
    AsRun,   // the data list as the run's own
};

struct Mutation {
    std::string name;
    std::function<bool(FileWords&)> apply; // false where the file has no such word
    Outcome outcome;
};

uint32_t Int(int64_t v) { return uint32_t(int32_t(v)); }
uint32_t Float(float v) { return std::bit_cast<uint32_t>(v); }
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Mutation Word(std::string name, int word, uint32_t value, Outcome outcome)
{
    return {std::move(name),
            [=](FileWords& f) {
                f.words[size_t(word)] = value;
                return true;
            },
            outcome};
}

Mutation Entry(std::string name, uint32_t kind, uint32_t index, uint32_t value, Outcome outcome)
{
    return {std::move(name),
            [=](FileWords& f) {
                uint32_t* v = f.BlockValue(kind, index);
                if (v) *v = value;
                return v != nullptr;
            },
            outcome};
}

// The changes every run's file is put through: the run record without the end that counts the
// parameter block, and floats that are no number in the block (the header's stay, and they
// are the run's) or in the header under the block.
std::vector<Mutation> EveryFile()
{
    return {
        Word("no run record", kRetrieveRunRecordWord, Int(kRunRecordNone), Outcome::Refused),
        Word("the run record of a run's start", kRetrieveRunRecordWord, Int(kRunRecordStart), Outcome::Refused),
        Word("a run record never written", kRetrieveRunRecordWord, 7, Outcome::Refused),
        Word("a negative run record", kRetrieveRunRecordWord, Int(-2), Outcome::Refused),
        Entry("Init E no number in the block", kRetrieveParamPar, 0, Float(kNaN), Outcome::AsRun),
        Entry("Init E infinite in the block", kRetrieveParamPar, 0, Float(kInf), Outcome::AsRun),
        Entry("Sample Interval infinite in the block", kRetrieveParamPar, 12, Float(-kInf), Outcome::AsRun),
        Word("Init E no number in the header under the block", 67, Float(kNaN), Outcome::AsRun),
    };
}

// The changes of a step technique's file: its points per step and its steps, in the block
// (which the reader takes over the header) and in the header under the block.
std::vector<Mutation> StepFile()
{
    std::vector<Mutation> rows;
    for (int64_t perStep : {int64_t(-1), int64_t(0), int64_t(1), int64_t(1000000), int64_t(INT_MAX), int64_t(INT_MIN)})
        rows.push_back(
            Entry("points per step " + std::to_string(perStep), kRetrieveParamHdr, 42, Int(perStep), Outcome::Refused));
    for (float steps : {0.0f, -1.0f, 0.5f, 1e30f})
        rows.push_back(Entry("steps " + std::to_string(steps), kRetrieveParamPar, 10, Float(steps), Outcome::Refused));
    // A block value that is no number leaves the header's; the header's words give way to the
    // block's.
    rows.push_back(Entry("steps no number in the block", kRetrieveParamPar, 10, Float(kNaN), Outcome::AsRun));
    rows.push_back(Entry("steps infinite in the block", kRetrieveParamPar, 10, Float(kInf), Outcome::AsRun));
    rows.push_back(Word("points per step in the header", 46, Int(INT_MIN), Outcome::AsRun));
    return rows;
}

struct Family {
    const char* name;
    int technique;
    std::function<void(ParamSet&)> apply;
    bool steps; // a step technique: its step changes too
};

const std::vector<Family>& Families()
{
    static const std::vector<Family> rows = {
        {"sweep", TECH_CV, [](ParamSet&) {}, false},
        {"chronopotentiometry with holds", TECH_CP, [](ParamSet&) {}, false},
        {"noise of both signals", TECH_ECN, [](ParamSet& p) { p.m_nEcnMode = 2; }, false},
        {"three steps", TECH_CA, [](ParamSet& p) { p.m_fSegments = 3.0f; }, true},
        {"time base", TECH_IT, [](ParamSet&) {}, false},
    };
    return rows;
}

class RetrieveMutation : public test::RetrieveListingFixture, public ::testing::WithParamInterface<size_t> {
protected:
    std::vector<std::string> RowsOf(CLbDoc& doc)
    {
        std::string fileRow;
        return test::ListingRows(doc, platform::ProgramBase() + "/listing.txt", fileRow);
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_.boxes) texts.push_back(b.text);
        return texts;
    }
};

TEST_P(RetrieveMutation, EachChangeIsRefusedOrReadAsTheRun)
{
    const Family& family = Families()[GetParam()];
    const int t = family.technique;
    OnInstrument(1, [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    test::SetUpShortRun(*doc_, t);
    family.apply(doc_->m_presentParams);
    ASSERT_EQ(RunOnce(), 1);
    const ParamSet own = doc_->m_presentParams;
    ASSERT_GE(own.m_nPointCount, 4) << "the run made no data";
    const std::vector<std::string> runRows = RowsOf(*doc_);
    const std::string path = platform::RetrievePath();
    const FileWords original = FileWords::Read(path);
    ASSERT_EQ(int32_t(original.words[kRetrieveRunRecordWord]), kRunRecordEnd);
    ASSERT_GT(original.words[kRetrieveParamBlockWord], 0u) << "the run appended no parameter block";
    if (t == TECH_CP) {
        ASSERT_GT(original.words[kRetrieveHoldCountWord], 0u) << "the run held no limit";
    }
    const std::vector<float> runX(doc_->m_pXRaw.begin(), doc_->m_pXRaw.begin() + own.m_nPointCount);

    std::vector<Mutation> rows = EveryFile();
    if (family.steps)
        for (Mutation& m : StepFile()) rows.push_back(std::move(m));
    std::unique_ptr<CLbDoc> used = std::move(doc_);
    for (const Mutation& m : rows)
        for (bool fresh : {true, false}) {
            SCOPED_TRACE(m.name + (fresh ? ", a fresh window" : ", the run's window"));
            FileWords f = original;
            ASSERT_TRUE(m.apply(f)) << "the file has no such word";
            f.Write(path);
            std::unique_ptr<CLbDoc> made;
            if (fresh) {
                made = std::make_unique<CLbDoc>();
                ASSERT_TRUE(made->AllocateDataArrays(size_t(g_nDataLength)));
                made->m_nModel = kModelNumberSm00;
            }
            CLbDoc& doc = fresh ? *made : *used;
            const int32_t technique = doc.m_presentParams.m_nTechnique;
            const int32_t points = doc.m_presentParams.m_nPointCount;
            doc.m_bDataSaved = 1;
            boxes_.boxes.clear();
            doc.OnRetrieve();
            const ParamSet& p = doc.m_presentParams;
            if (m.outcome == Outcome::Refused) {
                EXPECT_EQ(Boxes(), std::vector<std::string>{"No experimental data retrieved."});
                EXPECT_EQ(p.m_nTechnique, technique);
                EXPECT_EQ(p.m_nPointCount, points);
                if (!fresh) {
                    for (int32_t i = 0; i < own.m_nPointCount; ++i)
                        ASSERT_EQ(doc.m_pXRaw[size_t(i)], runX[size_t(i)]) << "point " << i;
                }
                continue;
            }
            EXPECT_TRUE(Boxes().empty());
            ASSERT_EQ(doc.m_strTitleText, kRetrievedTitle);
            EXPECT_EQ(p.m_nPointCount, own.m_nPointCount);
            EXPECT_EQ(p.m_nExtraPoints, own.m_nExtraPoints);
            test::ExpectSameRows(runRows, RowsOf(doc));
        }
    doc_ = std::move(used);
}

INSTANTIATE_TEST_SUITE_P(Families, RetrieveMutation, ::testing::Range(size_t(0), Families().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             std::string name = "technique" + std::to_string(Families()[i.param].technique);
                             return name;
                         });

} // namespace
} // namespace qrx

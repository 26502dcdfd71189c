// File > Retrieve: the run's retrieve file read back into the present data.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <vector>

#include "files/retrieve_fixture.h"
#include "link/protocol_constants.h"

namespace qrx::test {
namespace {

constexpr int32_t N = kTestLength;
const char* const kNoData = "No experimental data retrieved.";

// `count` 2-value records: X = k, Y = 2k for k = 1 .. count.
WordFile TwoValueRun(int32_t technique, int32_t count, const std::map<int, uint32_t>& slots = {})
{
    WordFile f;
    f.Header(technique, slots);
    for (int32_t k = 1; k <= count; ++k) f.F(float(k)).F(float(2 * k));
    return f;
}

class RunRetrieve : public RetrieveTest {
protected:
    // A present set and data that tell whether anything changed.
    void MarkPresentData()
    {
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = TECH_DPV;
        g_nCurrentTechnique = TECH_DPV;
        p.m_nRunYear = 1999;
        p.m_nRunSecond = 59;
        p.m_fInitE = 0.3f;
        p.m_nPointCount = 5;
        p.m_strTechAbbrev = "DPV";
        doc_->m_strTitleText = "run 7";
        doc_->m_bDataSaved = 1;
        doc_->m_pXRaw[0] = 41.0f;
        doc_->m_pYRaw[1] = 42.0f;
        doc_->m_pXDisp[2] = 43.0f;
    }
    void ExpectPresentDataUnchanged(const ParamSet& before)
    {
        EXPECT_TRUE(doc_->m_presentParams == before);
        EXPECT_EQ(g_nCurrentTechnique, TECH_DPV);
        EXPECT_EQ(doc_->m_strTitleText, "run 7");
        EXPECT_EQ(doc_->m_bDataSaved, 1);
        EXPECT_EQ(doc_->m_pXRaw[0], 41.0f);
        EXPECT_EQ(doc_->m_pYRaw[1], 42.0f);
        EXPECT_EQ(doc_->m_pXDisp[2], 43.0f);
    }
};

TEST_F(RunRetrieve, AFileWithoutAWholePointIsError29AndChangesNothing)
{
    struct Case {
        const char* name;
        size_t cut; // bytes taken off a file of one whole 2-value record
    };
    const Case cases[] = {
        {"one value of the record", 4},
        {"header only, 676 bytes", 8},
        {"header cut short", 8 + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        MarkPresentData();
        const ParamSet before = doc_->m_presentParams;
        WordFile f = TwoValueRun(TECH_CV, 1);
        f.Cut(c.cut);
        RetrieveFrom(f);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
        ExpectPresentDataUnchanged(before);
    }
}

TEST_F(RunRetrieve, AMissingOrUnreadableFileIsError29)
{
    MarkPresentData();
    const ParamSet before = doc_->m_presentParams;
    doc_->OnRetrieve(); // no file
    // A folder of that name exists but cannot be read as a file.
    std::filesystem::create_directory(platform::RetrievePath());
    doc_->OnRetrieve();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kNoData, kNoData}));
    ExpectPresentDataUnchanged(before);
    EXPECT_EQ(doc_->m_retrieveFile, nullptr);
}

TEST_F(RunRetrieve, NothingHappensWhileBusyInTheEditorWithSwgOrWithoutTheMark)
{
    struct Case {
        const char* name;
        std::function<void(CLbDoc&)> set;
        int32_t mark;
    };
    const Case cases[] = {
        {"run busy", [](CLbDoc& d) { d.m_bRunning = 1; }, 105},
        {"circuit editor", [](CLbDoc&) { g_bCircuitEditorMode = 1; }, 105},
        {"present technique SWG", [](CLbDoc& d) { d.m_presentParams.m_nTechnique = TECH_SWG; }, 105},
        {"mark 104", [](CLbDoc&) {}, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        MarkPresentData();
        c.set(*doc_);
        const ParamSet before = doc_->m_presentParams;
        RetrieveFrom(TwoValueRun(TECH_CV, 10, {{0, uint32_t(c.mark)}}));
        EXPECT_TRUE(host_.MessageBoxes().empty());
        EXPECT_TRUE(doc_->m_presentParams == before);
        EXPECT_EQ(doc_->m_pXRaw[0], 41.0f);
        doc_->m_bRunning = 0;
        g_bCircuitEditorMode = 0;
    }
}

TEST_F(RunRetrieve, ThinningKeepsEveryRecordUntilFullThenEveryOther)
{
    struct Case {
        int32_t records;
        int32_t points;
        size_t cutBytes; // a cut-short last record is not a point
    };
    const Case cases[] = {{N - 1, N - 1, 0}, {N - 1, N - 1, 4}, {N, N / 2, 0}, {N + 2, N / 2 + 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, cut " << c.cutBytes);
        FreshDocument();
        WordFile f = TwoValueRun(TECH_CV, c.records + (c.cutBytes ? 1 : 0));
        f.Cut(c.cutBytes);
        RetrieveFrom(f);
        const ParamSet& p = doc_->m_presentParams;
        ASSERT_EQ(p.m_nPointCount, c.points);
        EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, c.points);
        EXPECT_EQ(p.m_nLastIndex, c.points);
        if (c.records < N) {
            EXPECT_EQ(doc_->m_pXRaw[size_t(c.points - 1)], float(c.points));
        } else {
            // Records 1, 3, 5 ... survive the halving.
            for (int32_t j : {0, 1, 1000, N / 2 - 1}) {
                EXPECT_EQ(doc_->m_pXRaw[size_t(j)], float(2 * j + 1));
                EXPECT_EQ(doc_->m_pYRaw[size_t(j)], float(4 * j + 2));
            }
        }
        if (c.records == N + 2) {
            EXPECT_EQ(doc_->m_pXRaw[N / 2], float(N + 2)); // record N + 1 skipped
        }
        EXPECT_EQ(doc_->m_pXDisp[0], doc_->m_pXRaw[0]);
        EXPECT_TRUE(host_.MessageBoxes().empty());
    }
    EXPECT_EQ(doc_->m_bDataSaved, 0);
    EXPECT_EQ(doc_->m_strTitleText, "Retrieved Data Unsaved");
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_CV);
    EXPECT_EQ(doc_->m_presentParams.m_nRunYear, 2026);
    EXPECT_EQ(doc_->m_presentParams.m_nRunSecond, 9);
}

TEST_F(RunRetrieve, AveragingMeansPairsWithTheLaterXAndDropsAnUnfinishedGroup)
{
    // CP without an auxiliary signal: 2-value records X = k, Y = 2k. N records halve at once
    // to N/2 points of two records each; two more make one point; a third (alone in its
    // group) and a fourth cut short are dropped.
    WordFile f = TwoValueRun(TECH_CP, N + 4);
    f.Cut(4);
    RetrieveFrom(f);
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, N / 2 + 1);
    for (int32_t j : {0, 1, 777, N / 2 - 1}) {
        EXPECT_EQ(doc_->m_pXRaw[size_t(j)], float(2 * j + 2));
        EXPECT_EQ(doc_->m_pYRaw[size_t(j)], float(4 * j + 3)); // mean of 2(2j+1) and 2(2j+2)
    }
    EXPECT_EQ(doc_->m_pXRaw[N / 2], float(N + 2));
    EXPECT_EQ(doc_->m_pYRaw[N / 2], float(2 * N + 3));
}

TEST_F(RunRetrieve, TheSecondCurveOfAnAveragingRunIsHalvedInStepAndPackedAfterTheFirst)
{
    // i-t with i2 recorded: X = k, curve 1 = k, curve 2 = -3k; capacity N/2, so N/2 records
    // halve to N/4 points.
    WordFile f;
    f.Header(TECH_IT, {{14, 1}});
    for (int32_t k = 1; k <= N / 2; ++k) f.F(float(k)).F(float(k)).F(float(-3 * k));
    RetrieveFrom(f);
    const int32_t n = N / 4;
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, n);
    EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, 1);
    for (int32_t j : {0, 5, n - 1}) {
        const float first = float(2 * j + 1), second = float(2 * j + 2);
        EXPECT_EQ(doc_->m_pXRaw[size_t(j)], second);
        EXPECT_EQ(doc_->m_pYRaw[size_t(j)], (first + second) / 2);
        EXPECT_EQ(doc_->m_pXRaw[size_t(n + j)], second);
        EXPECT_EQ(doc_->m_pYRaw[size_t(n + j)], -3 * (first + second) / 2);
    }
}

TEST_F(RunRetrieve, FixedRecordsStopAtTheirCapacityAndPackIntoBlocks)
{
    struct Case {
        const char* name;
        std::map<int, uint32_t> slots;
        int curves;
        int32_t capacity;
    };
    const Case cases[] = {
        {"SWV, three curves", {}, 3, N / 3},
        {"SWV with i2, six curves", {{13, 1}}, 6, N / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        WordFile f;
        f.Header(TECH_SWV, c.slots);
        // Curve c of record k holds (c + 1) * k.
        for (int32_t k = 1; k <= c.capacity + 5; ++k) {
            f.F(float(k));
            for (int v = 1; v <= c.curves; ++v) f.F(float(v * k));
        }
        RetrieveFrom(f);
        const int32_t n = c.capacity;
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, n);
        for (int v = 0; v < c.curves; ++v)
            for (int32_t i : {0, 1, n - 1}) {
                EXPECT_EQ(doc_->m_pXRaw[size_t(v * n + i)], float(i + 1)) << v << " " << i;
                EXPECT_EQ(doc_->m_pYRaw[size_t(v * n + i)], float((v + 1) * (i + 1))) << v << " " << i;
            }
    }
}

TEST_F(RunRetrieve, TheRecordWidthFollowsTheFileNotThePresentSet)
{
    // The widths are those each technique's loops log, as the header's channel flags choose
    // the loop: slot 13 a second channel, 14 a second electrode of i-t, 16 an E2 scan, 17 an
    // E2 difference scan, 20 the auxiliary signal.
    struct Case {
        const char* name;
        int32_t technique;
        int32_t presentFlag;
        std::map<int, uint32_t> slots;
        int values;
        int32_t secondCurve;
        bool accepted = true;
    };
    const Case cases[] = {
        {"two curves in the file, one in the present set", TECH_DPV, 0, {{13, 1}}, 3, 1},
        {"one curve in the file, two in the present set", TECH_DPV, 1, {}, 2, 0},
        {"E2 difference scan raises the flag for CV", TECH_CV, 0, {{17, 1}}, 3, 1},
        {"i2 of i-t does not widen DPV", TECH_DPV, 1, {{14, 1}}, 2, 0},
        {"CA logs its one curve with an E2 difference scan", TECH_CA, 0, {{17, 1}}, 2, 0},
        {"CA logs the auxiliary signal", TECH_CA, 0, {{20, 1}}, 3, 0},
        // A loop without the auxiliary signal logs two values; a file whose word 20 claims the
        // signal all the same contradicts its records and is refused.
        {"SCV logs no auxiliary signal", TECH_SCV, 0, {{20, 1}}, 2, 0, false},
        {"DNPV has one loop of one curve", TECH_DNPV, 0, {{13, 1}}, 2, 0},
        {"ACV has one loop of three curves", TECH_ACV, 0, {{13, 1}}, 4, 0},
        {"TPA logs a second current on two channels", TECH_TPA, 0, {{13, 1}}, 3, 1},
        {"TPA logs no auxiliary signal", TECH_TPA, 0, {{20, 1}}, 2, 0, false},
        {"LVDT logs the distance and V0", TECH_LVDT, 0, {}, 3, 0},
        // Files whose run record does not describe the records (written before it did).
        {"PSA logs no auxiliary signal", TECH_PSA, 0, {{20, 1}}, 2, 0, false},
        {"OCPT logs no auxiliary signal", TECH_OCPT, 0, {{20, 1}}, 2, 0, false},
        {"CP under current control says so at its end", TECH_CP, 0, {{27, 2}, {32, 1}}, 3, 1},
        {"CP of a run that never ended", TECH_CP, 0, {{27, 1}, {32, 1}}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        doc_->m_presentParams.m_bSecondChannel = c.presentFlag;
        WordFile f;
        f.Header(c.technique, c.slots);
        for (int32_t k = 1; k <= 12; ++k) {
            f.F(float(k)).F(float(10 * k));
            for (int v = 3; v <= c.values; ++v) f.F(float(-k * v));
        }
        RetrieveFrom(f);
        if (!c.accepted) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 0);
            continue;
        }
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 12);
        EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, c.secondCurve);
        EXPECT_EQ(doc_->m_pXRaw[11], 12.0f);
        EXPECT_EQ(doc_->m_pYRaw[11], 120.0f);
        for (int v = 3; v <= c.values; ++v) {
            EXPECT_EQ(doc_->m_pYRaw[size_t(12 * (v - 2) + 11)], float(-12 * v)) << "curve " << v - 1;
        }
    }
}

// The words 32, 34..36 and 63 of the run record, as a run that describes its records writes
// them (word 27 = 1).
std::map<int, uint32_t> Described(int32_t values, int32_t keep, int32_t compactAt = 0, int32_t group = 0,
                                  int32_t twoChannel = 0)
{
    return {{27, 1u},
            {32, uint32_t(twoChannel)},
            {34, uint32_t(values)},
            {35, uint32_t(keep)},
            {36, uint32_t(compactAt)},
            {63, uint32_t(group)}};
}

// The same words with the auxiliary signal recorded (word 20).
std::map<int, uint32_t> WithAux(std::map<int, uint32_t> words)
{
    words[20] = 1;
    return words;
}

// A file that describes its records is read as it says, whatever its technique and channel
// flags would have chosen: the width, the kind, and how the run kept its points. Each expected
// point is worked out by hand from the records below (X = k, curve v = v-th column).
TEST_F(RunRetrieve, AFileThatDescribesItsRecordsIsReadAsItSays)
{
    const int32_t mean = 3, thin = 2, fixed = 1;
    const int32_t latest1 = 1 << 8, latest2 = 1 << 9, laterOfPair = 1 << 16, negated1 = 1 << 24;
    struct Case {
        const char* name;
        int32_t technique;
        std::map<int, uint32_t> slots;
        int records;
        std::vector<std::vector<float>> want; // X, then each curve
        int32_t secondCurve;
    };
    // Records: X = k, Y1 = k, Y2 = -k (three values) for k = 1 .. records; two-value records
    // X = k, Y1 = k.
    const Case cases[] = {
        // Chronopotentiometry with the auxiliary current control: three values a record with no
        // auxiliary word in the header, and the second channel.
        {"CP logs three values under current control",
         TECH_CP,
         Described(3, mean | latest2, 0, 0, 1),
         3,
         {{1, 2, 3}, {1, 2, 3}, {-1, -2, -3}},
         1},
        // Bulk electrolysis: two readings a point at first, the charge the last of them, the
        // current their mean; 4 points fill the buffer and the later of each pair stays:
        // groups (1,2) (3,4) (5,6) (7,8) give X 2 4 6 8, halved to the points of X 4 and 8;
        // then groups of 4: (9..12) gives X 12, current -(9+10+11+12)/4.
        {"electrolysis keeps the last charge and the later point",
         TECH_BE,
         Described(3, mean | latest1 | laterOfPair, 4, 2),
         12,
         {{4, 8, 12}, {4, 8, 12}, {-3.5f, -7.5f, -10.5f}},
         0},
        // The auxiliary signal of chronopotentiometry: the latest of each group, pairs averaged
        // when its half of the buffer (4 points) fills: points 1..4, then X 2 4 with E 1.5 3.5
        // and V -1.5 -3.5; groups (5,6) (7,8) fill it again: X 4 8, E 2.5 6.5, V -2.5 -7; the
        // group (9,10) never finishes.
        {"the auxiliary signal keeps the latest value of a group",
         TECH_CP,
         WithAux(Described(3, mean | latest2, 4)),
         10,
         {{4, 8}, {2.5f, 6.5f}, {-2.5f, -7.0f}},
         0},
        // The run halves at 4 points where its technique's own rule would have room for more:
        // points 1..4 become X 2 4 (means 1.5 3.5), then (5,6) gives X 6, 5.5.
        {"the run's own compaction", TECH_CP, Described(2, mean, 4), 6, {{2, 4, 6}, {1.5f, 3.5f, 5.5f}}, 0},
        {"a current stored negated", TECH_ECN, Described(2, mean | negated1), 3, {{1, 2, 3}, {-1, -2, -3}}, 0},
        {"thinning as written", TECH_CV, Described(2, thin), 3, {{1, 2, 3}, {1, 2, 3}}, 0},
        // A.C. voltammetry logs three currents, here kept as the file says rather than fixed.
        {"thinned records of four values", TECH_ACV, Described(4, thin), 2, {{1, 2}, {1, 2}, {-1, -2}, {-2, -4}}, 0},
        {"fixed records of two values", TECH_CV, Described(2, fixed), 3, {{1, 2, 3}, {1, 2, 3}}, 0},
        // Counts the reader cannot take are none: its own capacity, one record a point.
        {"a compaction below two points", TECH_CP, Described(2, mean, 1, 0), 3, {{1, 2, 3}, {1, 2, 3}}, 0},
        {"a negative compaction and group", TECH_CP, Described(2, mean, -4, -2), 3, {{1, 2, 3}, {1, 2, 3}}, 0},
        {"a group beyond any run", TECH_CP, Described(2, mean, 0, INT32_MAX), 3, {{1, 2, 3}, {1, 2, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        const int values = int(c.slots.at(34));
        WordFile f;
        f.Header(c.technique, c.slots);
        for (int k = 1; k <= c.records; ++k) {
            f.F(float(k)).F(float(k));
            if (values >= 3) f.F(float(-k));
            if (values >= 4) f.F(float(-2 * k));
        }
        RetrieveFrom(f);
        const size_t n = c.want[0].size();
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, int32_t(n));
        EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, c.secondCurve);
        for (size_t v = 1; v < c.want.size(); ++v)
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(doc_->m_pXRaw[(v - 1) * n + i], c.want[0][i]) << "curve " << v << " point " << i;
                EXPECT_EQ(doc_->m_pYRaw[(v - 1) * n + i], c.want[v][i]) << "curve " << v << " point " << i;
            }
        EXPECT_TRUE(Boxes().empty());
    }
}

// A hostile file whose run record says the run halved its points beyond what the arrays hold
// (word 36): the reader keeps to its own capacity, so no record is written past the arrays;
// the points are those of a run that halved at that capacity.
TEST_F(RunRetrieve, AHalvingPointBeyondTheArraysIsTheReadersOwnCapacity)
{
    for (const int32_t compactAt : {N + 1, 2 * N, INT32_MAX}) {
        SCOPED_TRACE(compactAt);
        FreshDocument();
        WordFile f;
        f.Header(TECH_CP, Described(2, 3, compactAt)); // 3: the mean of each group
        for (int32_t k = 1; k <= N + 2; ++k) f.F(float(k)).F(float(2 * k));
        RetrieveFrom(f);
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, N / 2 + 1);
        for (int32_t j : {0, 1, N / 2 - 1}) {
            EXPECT_EQ(doc_->m_pXRaw[size_t(j)], float(2 * j + 2));
            EXPECT_EQ(doc_->m_pYRaw[size_t(j)], float(4 * j + 3));
        }
        EXPECT_EQ(doc_->m_pXRaw[size_t(N / 2)], float(N + 2));
        EXPECT_TRUE(Boxes().empty());
    }
}

// A record the file describes but no reader can place (a width of 1, 6 or beyond 7 values, a
// kind this program never writes) is no record: "No experimental data retrieved." rather than
// values read at a guessed width.
TEST_F(RunRetrieve, ARecordNoReaderCanPlaceGivesNoData)
{
    struct Case {
        int32_t values, keep;
    } const cases[] = {{1, 3}, {6, 3}, {8, 3}, {-3, 3}, {INT32_MAX, 2}, {2, 0}, {2, 4}, {2, 255}, {3, INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.values) + " values, keep " + std::to_string(c.keep));
        FreshDocument();
        RetrieveFrom(TwoValueRun(TECH_CP, 42, Described(c.values, c.keep)));
        EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
    }
}

// Word 27 says what the run record holds, compared by equality: a kind this program does not
// write reads as no run record (no instrument, no end, no record description), not as the
// fullest record.
TEST_F(RunRetrieve, AnUnknownRunRecordKindIsNoRunRecord)
{
    for (const int32_t kind : {3, 7, 255, INT32_MAX, -1}) {
        SCOPED_TRACE(kind);
        FreshDocument();
        std::map<int, uint32_t> slots = Described(3, 3);
        slots[27] = uint32_t(kind);
        slots[28] = 103u;
        slots[61] = FloatWord(3e-5f);
        for (int k = 0; k < 6; ++k) slots[163 + k] = uint32_t(k == 0 ? 2030 : 1);
        RetrieveFrom(TwoValueRun(TECH_DPV, 6, slots)); // DPV without flags: two values a record
        const ParamSet& p = doc_->m_presentParams;
        ASSERT_EQ(p.m_nPointCount, 6);
        EXPECT_EQ(doc_->m_pYRaw[5], 12.0f);
        EXPECT_EQ(p.m_nDataModel, 0);
        EXPECT_EQ(p.m_nRunYear, 2026);
        EXPECT_EQ(p.m_fDepositionCharge, 0.0f);
    }
}

// A chronopotentiometry run that held its limits writes its hold currents behind its last
// record, and the header of its end counts them; they come back behind the potentials, on the
// time axis of the second interval. A run that never ended counts none: the values are read as
// records, as in a file written before holds were kept; a count the file cannot hold is refused.
TEST_F(RunRetrieve, HoldCurrentsFollowTheLastRecordOfAChronopotentiometryRun)
{
    struct Case {
        const char* name;
        int32_t record, holds; // words 27 and 33
        int32_t points, extra;
    } const cases[] = {
        {"holds counted", 2, 3, 5, 3},
        {"a run that never ended counts none", 1, 3, 6, 0}, // 5 records and 3 values: 6 records
        // The header counts more holds than the file holds behind its header: the file
        // contradicts itself and is refused.
        {"more holds than values", 2, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        WordFile f =
            TwoValueRun(TECH_CP, 5, {{27, uint32_t(c.record)}, {33, uint32_t(c.holds)}, {62, FloatWord(0.25f)}});
        const float holds[3] = {-1e-6f, -2e-6f, -3e-6f};
        for (float h : holds) f.F(h);
        RetrieveFrom(f);
        const ParamSet& p = doc_->m_presentParams;
        ASSERT_EQ(p.m_nPointCount, c.points);
        if (c.points == 0) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
            continue;
        }
        EXPECT_EQ(p.m_nExtraPoints, c.extra);
        EXPECT_EQ(p.m_bExtraData, c.extra > 0 ? 1 : 0);
        EXPECT_EQ(doc_->m_pYRaw[4], 10.0f); // the fifth record
        for (int q = 0; q < c.extra; ++q) {
            EXPECT_EQ(doc_->m_pXRaw[size_t(5 + q)], 0.25f * float(q + 1)) << q;
            EXPECT_EQ(doc_->m_pYRaw[size_t(5 + q)], holds[q]) << q;
        }
    }
}

TEST_F(RunRetrieve, StepSweepSegmentCountsBecomeSegmentEnds)
{
    WordFile f;
    f.Header(TECH_SSF);
    for (int32_t count : {10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) f.I(count);
    for (int32_t k = 1; k <= 30; ++k) f.F(float(k)).F(0.5f);
    RetrieveFrom(f);
    const int32_t ends[12] = {10, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(doc_->m_presentParams.m_nPartEnd[k], ends[k]);
        EXPECT_EQ(doc_->m_displayedParams.m_nPartEnd[k], ends[k]);
    }
    EXPECT_EQ(doc_->m_presentParams.m_nDisplayMode, 14);
    EXPECT_EQ(doc_->m_displayedParams.m_nDisplayMode, 14);
    EXPECT_EQ(doc_->m_nDisplayMode, 14);
    EXPECT_EQ(doc_->m_nDisplayModeAlt, 14);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 30);

    // Counts are checked against the points the file holds: a negative count is none, and a
    // run stopped early ends its segments at its last point.
    WordFile g;
    g.Header(TECH_SSF);
    for (int32_t count : {10, -5, 40, INT32_MAX, 0, 0, 0, 0, 0, 0, 0, 0}) g.I(count);
    for (int32_t k = 1; k <= 30; ++k) g.F(float(k)).F(0.5f);
    doc_->m_bDataSaved = 1;
    RetrieveFrom(g);
    const int32_t cut[12] = {10, 10, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(doc_->m_presentParams.m_nPartEnd[k], cut[k]) << k;
}

TEST_F(RunRetrieve, SensitivitySnapsToItsDecadeAndPointsPerStepFollowTheCount)
{
    struct Case {
        int32_t technique;
        float sens;
        float snapped;
        int32_t index;
        int32_t records;
    };
    const Case cases[] = {
        {TECH_CV, 3e-6f, 1e-5f, 4, 4},
        {TECH_CV, 1e-14f, 1e-14f, 4, 4},
        {TECH_CV, 0.05f, 0.1f, 0, 4},
        {TECH_CA, 1e-3f, 1e-3f, 2, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sens);
        FreshDocument();
        RetrieveFrom(TwoValueRun(c.technique, c.records, {{37, 9}, {79, FloatWord(c.sens)}}));
        EXPECT_EQ(doc_->m_presentParams.m_fSensitivity, c.snapped);
        EXPECT_EQ(doc_->m_presentParams.m_nSensIndex, c.index);
        if (c.technique == TECH_CA) {
            EXPECT_EQ(doc_->m_presentParams.m_nPointsPerSegment, 50);
        }
    }
}

TEST_F(RunRetrieve, UnsavedDataAskFirstAndARefusalLeavesTheRunDate)
{
    RetrieveFrom(TwoValueRun(TECH_CV, 5));
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 5);
    ASSERT_TRUE(host_.MessageBoxes().empty());

    // A second Retrieve asks; Cancel keeps everything, the run date included.
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    const ParamSet before = doc_->m_presentParams;
    RetrieveFrom(TwoValueRun(TECH_LSV, 8, {{1, 2030}, {6, 33}}));
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Present data will be overridden!");
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Warning");
    EXPECT_TRUE(doc_->m_presentParams == before);

    // A technique this model does not offer: error 30, the run date stays.
    host_.ClearRecords();
    RetrieveFrom(TwoValueRun(23, 8, {{1, 2030}}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid technique for this model."});
    EXPECT_TRUE(doc_->m_presentParams == before);

    // OK replaces the data.
    host_.ClearRecords();
    host_.AnswerMessageBox(platform::MbResult::Ok);
    RetrieveFrom(TwoValueRun(TECH_LSV, 8, {{1, 2030}}));
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 8);
    EXPECT_EQ(doc_->m_presentParams.m_nRunYear, 2030);
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_LSV);
}

TEST_F(RunRetrieve, AnSwgRunStaysInThePresentSetUnshown)
{
    doc_->m_displayedParams.m_nTechnique = TECH_DPV;
    doc_->m_pXDisp[0] = 43.0f;
    doc_->m_strTitleText = "run 7";
    RetrieveFrom(TwoValueRun(TECH_SWG, 6, {{67, FloatWord(-0.25f)}}));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_SWG);
    EXPECT_EQ(doc_->m_presentParams.m_fInitE, -0.25f);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 6);
    EXPECT_EQ(doc_->m_displayedParams.m_nTechnique, TECH_DPV);
    EXPECT_EQ(doc_->m_pXDisp[0], 43.0f);
    EXPECT_EQ(doc_->m_pXRaw[5], 6.0f); // the raw arrays hold the run
    EXPECT_EQ(doc_->m_strTitleText, "Retrieval Unsaved");
    EXPECT_EQ(doc_->m_bDataSaved, 1);
    // With SWG the present technique, File > Retrieve does nothing.
    RetrieveFrom(TwoValueRun(TECH_CV, 6));
    EXPECT_EQ(doc_->m_presentParams.m_nTechnique, TECH_SWG);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(RunRetrieve, HeaderSlotsReachTheirFields)
{
    // A few slots of each kind, the technique names and the integer segment count of CV.
    RetrieveFrom(TwoValueRun(TECH_CV, 4,
                             {{8, 1},
                              {17, 1},
                              {45, 1},
                              {58, 7},
                              {76, FloatWord(3.9f)},
                              {114, FloatWord(0.12f)},
                              {127, FloatWord(6.0f)},
                              {150, FloatWord(-0.6f)},
                              {156, FloatWord(0.02f)},
                              {161, FloatWord(1.5f)},
                              {162, FloatWord(2.5f)},
                              {158, FloatWord(4.0f)}}));
    const ParamSet& p = doc_->m_presentParams;
    EXPECT_EQ(p.m_bPolarographic, 1);
    EXPECT_EQ(p.m_bE2DiffScan, 1);
    EXPECT_EQ(p.m_nSwitchBy, 1);
    EXPECT_EQ(p.m_nReservedD[1], 7);
    EXPECT_EQ(p.m_fSegments, 3.9f);
    EXPECT_EQ(p.m_nLastSegment, 3);
    EXPECT_EQ(p.m_fStepE[1], 0.12f);
    EXPECT_EQ(p.m_fStepT[5], 6.0f);
    EXPECT_EQ(p.m_fSegFinalE[5], -0.6f);
    EXPECT_EQ(p.m_fSegScanRate[5], 0.02f);
    EXPECT_EQ(p.m_fHighEHoldTime, 1.5f);
    EXPECT_EQ(p.m_fLowEHoldTime, 2.5f);
    EXPECT_EQ(p.m_fQcmInitFreq, 4.0f);
    EXPECT_EQ(p.m_strTechAbbrev, doc_->m_displayedParams.m_strTechAbbrev);
    EXPECT_FALSE(p.m_strTechAbbrev.empty());
}

// Where the data came from: always an experiment; the instrument, the source and the run's
// end from the run record where the file holds it. A file written before the record existed
// (zeros there) keeps its start as the date and names the program's own version only.
TEST_F(RunRetrieve, TheRunRecordGivesTheInstrumentTheSourceAndTheEnd)
{
    struct Case {
        const char* name;
        int32_t record;          // word 27
        int32_t model, ext, rom; // words 28..30 as written
        int32_t source;          // word 31
        int32_t wantSecond;      // the run date's second
        int32_t wantModel, wantDummy, wantFour;
        float wantCharge;
    } const cases[] = {
        {"older file", 0, 0, 0, 0, 0, 9, 0, 0, 0, 0.0f},
        {"run never ended", 1, 103, 5, 42, 3, 9, 103, 1, 1, 0.0f},
        {"run ended", 2, 103, 5, 42, 1, 40, 103, 1, 0, 3e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        doc_->m_presentParams.m_nDataModel = kModelNumberWk00; // the data shown before: none of it stays
        doc_->m_presentParams.m_bSourceExperiment = 0;
        doc_->m_presentParams.m_fDepositionCharge = 5e-6f;
        doc_->m_bDataSaved = 1;
        std::map<int, uint32_t> slots = {{27, uint32_t(c.record)}, {28, uint32_t(c.model)},
                                         {29, uint32_t(c.ext)},    {30, uint32_t(c.rom)},
                                         {31, uint32_t(c.source)}, {61, FloatWord(c.wantCharge)}};
        if (c.record == 2) {
            const int32_t end[6] = {2026, 3, 7, 14, 6, 40};
            for (int k = 0; k < 6; ++k) slots[163 + k] = uint32_t(end[k]);
        }
        RetrieveFrom(TwoValueRun(TECH_DPV, 5, slots));
        const ParamSet& p = doc_->m_presentParams;
        ASSERT_EQ(p.m_nPointCount, 5);
        EXPECT_EQ(p.m_bSourceExperiment, 1);
        EXPECT_EQ(p.m_bSourceSimulation, 0);
        EXPECT_EQ(p.m_nRunMinute, c.record == 2 ? 6 : 5);
        EXPECT_EQ(p.m_nRunSecond, c.wantSecond);
        EXPECT_EQ(p.m_nDataModel, c.wantModel);
        EXPECT_EQ(p.m_nModelSuffix, c.ext);
        EXPECT_EQ(p.m_nRomVersion, c.rom);
        EXPECT_EQ(p.m_bSourceDummy, c.wantDummy);
        EXPECT_EQ(p.m_bFourElectrode, c.wantFour);
        EXPECT_EQ(p.m_fDepositionCharge, c.wantCharge);
        // The displayed data are the run's: the listing names the same.
        EXPECT_EQ(doc_->m_displayedParams.m_bSourceExperiment, 1);
        EXPECT_EQ(doc_->m_displayedParams.m_nRunSecond, c.wantSecond);
    }
}

TEST_F(RunRetrieve, ANewDocumentSaysNothingWhenThereIsNothingToRetrieve)
{
    // What a new document finds (a fresh program base, a run that lost its link before its
    // first point, one that wrote half a record): nothing said and nothing changed. File >
    // Retrieve, asked for, says error 29 of each.
    struct Case {
        const char* name;
        long cut; // bytes taken off a file of one whole 2-value record; -1 no file
    };
    const Case cases[] = {{"no retrieve file", -1}, {"header only", 8}, {"half a record", 4}};
    SetRetrieveRestorer(nullptr);
    InstallRetrieveReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDocument();
        std::filesystem::remove(platform::RetrievePath());
        if (c.cut >= 0) {
            WordFile f = TwoValueRun(TECH_CV, 1);
            f.Cut(size_t(c.cut));
            f.WriteTo(platform::RetrievePath());
        }
        host_.ClearRecords();
        MarkPresentData();
        const ParamSet before = doc_->m_presentParams;
        GetRetrieveRestorer()->Restore(*doc_);
        EXPECT_TRUE(Boxes().empty());
        ExpectPresentDataUnchanged(before);
        doc_->OnRetrieve();
        EXPECT_EQ(Boxes(), std::vector<std::string>{kNoData});
        ExpectPresentDataUnchanged(before);
    }
    SetRetrieveRestorer(nullptr);
}

TEST_F(RunRetrieve, TheStartUpHookRunsRetrieve)
{
    SetRetrieveRestorer(nullptr);
    InstallRetrieveReader();
    ASSERT_TRUE(GetRetrieveRestorer());
    WordFile f = TwoValueRun(TECH_CV, 9);
    f.WriteTo(platform::RetrievePath());
    GetRetrieveRestorer()->Restore(*doc_);
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 9);
    SetRetrieveRestorer(nullptr);
}

} // namespace
} // namespace qrx::test

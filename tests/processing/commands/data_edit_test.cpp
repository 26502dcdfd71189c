// Data point removing and modifying, background subtraction and signal averaging on a
// document, with ".bin" files written as a save writes them.
#include <cmath>
#include <fstream>

#include "processing/commands/proc_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

class DataEdit : public ProcFixture {};

TEST_F(DataEdit, RemovingBeginningPointsOfSquareWaveDataShortensEachCurve)
{
    Fill(TECH_SWV, 100, 3, 0.0f, 0.01f, [](int c, int i) { return float(1000 * c + i); });
    host_.QueueDialog(DialogScript(kRemoveDialogId).SetText(kIdRemoveBegin, "10").Check(kIdProcOverride, 1).Ok());
    doc_->OnDataPointRemoving();
    EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 90);
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 90; j += 89) EXPECT_EQ(doc_->m_pYRaw[size_t(90 * c + j)], float(1000 * c + 10 + j));
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[11], 1);
    EXPECT_EQ(doc_->m_strTitleText, "Data Removing Unsaved");
}

TEST_F(DataEdit, RemovingHalfThePointsIsRefusedAndOneLessIsDone)
{
    struct Case {
        const char* begin;
        const char* end;
        bool refused;
    };
    const Case cases[] = {{"20", "30", true}, {"20", "29", false}, {"0", "50", true}, {"49", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begin) + "+" + c.end);
        Fill(TECH_IT, 100, 1, 0.0f, 0.01f, [](int, int i) { return float(i); });
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(kRemoveDialogId)
                              .SetText(kIdRemoveBegin, c.begin)
                              .SetText(kIdRemoveEnd, c.end)
                              .Check(kIdProcOverride, 1)
                              .Ok());
        doc_->OnDataPointRemoving();
        if (c.refused) {
            EXPECT_EQ(LastMessage(), "No more than 1/2 data points can be removed at a time.");
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 100);
        } else {
            EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 100 - std::stoi(c.begin) - std::stoi(c.end));
            EXPECT_EQ(doc_->m_pYRaw[0], float(std::stoi(c.begin)));
        }
    }
}

// The extra points behind the first curve (hold currents of chronopotentiometry, and the
// fourth signal of technique 43) stay the data's own when a command changes the point count:
// they follow the curve's new end, and a save stores them, not the curve's old tail.
TEST_F(DataEdit, CommandsThatChangeThePointCountKeepTheExtraPointsBehindTheCurve)
{
    struct Case {
        const char* name;
        int technique;
        DialogScript script;
        void (CLbDoc::*command)();
        int points;      // N afterwards
        float lastCurve; // Y of the last point of the curve afterwards
    };
    // Ten points off the beginning and five off the end of the present data.
    const DialogScript removeTenAndFive = DialogScript(kRemoveDialogId)
                                              .SetText(kIdRemoveBegin, "10")
                                              .SetText(kIdRemoveEnd, "5")
                                              .Check(kIdProcOverride, 1)
                                              .Ok();
    const Case cases[] = {
        {"removing", TECH_CP, removeTenAndFive, &CLbDoc::OnDataPointRemoving, 85, 94.0f},
        {"removing, technique 43", TECH_ICHRG, removeTenAndFive, &CLbDoc::OnDataPointRemoving, 85, 94.0f},
        {"interpolation", TECH_CP,
         DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0).Check(kIdProcOverride, 1).Ok(),
         &CLbDoc::OnInterpolation, 200, std::nanf("")},
    };
    const int n = 100, extra = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.technique, n, 1, 0.01f, 0.01f, [](int, int i) { return float(i); });
        ParamSet& p = doc_->m_presentParams;
        p.m_bExtraData = 1;
        p.m_nExtraPoints = extra;
        p.m_fRunResult1 = 0.5f; // the extra points' time step, as a run leaves it
        for (int j = 0; j < extra; ++j) {
            doc_->m_pXRaw[size_t(n + j)] = 0.5f * float(j + 1);
            doc_->m_pYRaw[size_t(n + j)] = 400.5f + float(j);
        }
        doc_->m_pWRaw.clear();
        if (c.technique == TECH_ICHRG)
            for (int i = 0; i < n + extra; ++i)
                doc_->m_pWRaw.push_back(i < n ? 1000.0f + float(i) : 2000.0f + float(i - n));
        doc_->m_displayedParams = p;
        std::copy(doc_->m_pXRaw.begin(), doc_->m_pXRaw.end(), doc_->m_pXDisp.begin());
        std::copy(doc_->m_pYRaw.begin(), doc_->m_pYRaw.end(), doc_->m_pYDisp.begin());
        host_.QueueDialog(c.script);
        (doc_.get()->*c.command)();
        const int m = c.points;
        ASSERT_EQ(p.m_nPointCount, m);
        if (!std::isnan(c.lastCurve)) {
            EXPECT_EQ(doc_->m_pYRaw[size_t(m - 1)], c.lastCurve);
        }
        for (int j = 0; j < extra; ++j) {
            EXPECT_EQ(doc_->m_pXRaw[size_t(m + j)], 0.5f * float(j + 1)) << j;
            EXPECT_EQ(doc_->m_pYRaw[size_t(m + j)], 400.5f + float(j)) << j;
        }
        if (c.technique == TECH_ICHRG) {
            ASSERT_EQ(doc_->m_pWRaw.size(), size_t(m + extra));
            EXPECT_EQ(doc_->m_pWRaw[0], 1010.0f);
            EXPECT_EQ(doc_->m_pWRaw[size_t(m - 1)], 1094.0f);
            EXPECT_EQ(doc_->m_pWRaw[size_t(m)], 2000.0f);
        }

        // Saved and read back: the extra points behind the new curve.
        const std::string path = (dir_ / "changed.bin").string();
        SavedBytes(*doc_, path);
        CDataFileRec back;
        back.m_bLoading = 1;
        back.m_hdr[4] = DATA_FILE_ID;
        back.m_strPath = path;
        ASSERT_EQ(back.OpenByName(), 1);
        ASSERT_EQ(back.m_hdr[38], m);
        ASSERT_EQ(back.m_hdr[39], extra);
        for (int j = 0; j < extra; ++j) EXPECT_EQ(back.m_pDataY[size_t(m + j)], 400.5f + float(j)) << j;
        if (c.technique == TECH_ICHRG) {
            EXPECT_EQ(back.m_pDataW[size_t(m + 1)], 2001.0f);
        }
    }
}

TEST_F(DataEdit, CyclicVoltammetryOffersOnlyTheEndingPoints)
{
    for (int tech : {TECH_CV, TECH_LSV}) {
        Fill(tech, 100, 1, 0.0f, 0.01f, [](int, int i) { return float(i); });
        bool beginEnabled = true;
        host_.QueueDialog(DialogScript(kRemoveDialogId)
                              .Do([&](platform::Dialog& d) { beginEnabled = d.Item(kIdRemoveBegin).IsEnabled(); })
                              .Cancel());
        doc_->OnDataPointRemoving();
        EXPECT_EQ(beginEnabled, tech != TECH_CV) << tech;
    }
}

TEST_F(DataEdit, ModifyingSquareWaveDataShowsTheChosenCurveAndEntersPointMoving)
{
    Fill(TECH_SWV, 40, 3, 0.0f, 0.01f, [](int c, int i) { return float(100 * c + i); });
    host_.QueueDialog(DialogScript(kModifyCcDialogId).Select(kIdModifyDataSet, 2).Ok());
    doc_->OnDataPointModifying();
    EXPECT_EQ(doc_->m_nModifyOption, 2);
    EXPECT_EQ(doc_->m_displayedParams.m_nFirstIndex, 80);
    EXPECT_EQ(doc_->m_displayedParams.m_nLastIndex, 120);
    EXPECT_EQ(doc_->m_pYDisp[85], 205.0f);
    EXPECT_EQ(doc_->m_bPointModifyMode, 1);
}

// The present data y = 1 averaged with files of y = 2 and y = 6 and one of another
// technique: (1 + 2 + 6) / 3, the odd file named and left out.
TEST_F(DataEdit, AveragingDividesByTheSetsThatMatched)
{
    auto flat = [](float v) {
        return [v](ProcFixture& f) { f.Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [v](int, int) { return v; }); };
    };
    const std::string a = WriteFile("a.bin", flat(2.0f));
    const std::string b = WriteFile("b.bin", flat(6.0f));
    const std::string odd = WriteFile(
        "odd.bin", [](ProcFixture& f) { f.Fill(TECH_CA, 50, 1, 0.0f, 0.01f, [](int, int) { return 100.0f; }); });
    Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; });
    host_.AnswerOpenFile({a, odd, b});
    doc_->OnSignalAveraging();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, odd + ": different type of experiment.");
    EXPECT_FLOAT_EQ(doc_->m_pYRaw[10], 3.0f);
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[14], 1);
    EXPECT_EQ(doc_->m_strTitleText, "Averaging Unsaved");
    EXPECT_EQ(host_.FileDialogs().at(0).request.title, "Signal Averaging");
}

// Among the chosen files, one that does not read and one gone since it was chosen: each is
// named once, with its path, and left out; the others are averaged. The files are the
// command's own: the plot selection that the overlay drawing reads stays as it was.
TEST_F(DataEdit, AveragingNamesAFileItCannotReadAndAveragesTheOthers)
{
    auto flat = [](float v) {
        return [v](ProcFixture& f) { f.Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [v](int, int) { return v; }); };
    };
    const std::string a = WriteFile("a.bin", flat(2.0f));
    const std::string broken = (dir_ / "broken.bin").string();
    std::ofstream(broken, std::ios::binary) << "not a data file at all, but long enough to be read as one";
    const std::string gone = (dir_ / "gone.bin").string();
    const std::string b = WriteFile("b.bin", flat(6.0f));
    Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; });
    const std::string overlay = WriteFile("overlay.bin", flat(9.0f));
    doc_->SetPlotSelection({overlay});
    host_.AnswerOpenFile({a, broken, gone, b});
    doc_->OnSignalAveraging();
    // (1 + 2 + 6) / 3: the two files that did not read count in neither sum nor divisor.
    EXPECT_FLOAT_EQ(doc_->m_pYRaw[10], 3.0f);
    EXPECT_EQ(doc_->m_strTitleText, "Averaging Unsaved");
    std::vector<std::string> texts;
    for (const auto& box : host_.MessageBoxes()) texts.push_back(box.request.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(texts[0].size() - broken.size() - 1), "\n" + broken);
    EXPECT_EQ(texts[1], "Can not open file for read.\n" + gone);
    EXPECT_EQ(doc_->m_selFiles, std::vector<std::string>{overlay});
}

// A file whose x lie elsewhere stops the averaging: the display shows the present data
// again, not the sums so far.
TEST_F(DataEdit, AveragingThatStopsLeavesThePresentDataOnDisplay)
{
    const std::string a =
        WriteFile("a.bin", [](ProcFixture& f) { f.Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int) { return 2.0f; }); });
    const std::string shifted = WriteFile("far.bin", [](ProcFixture& f) {
        f.Fill(TECH_IT, 50, 1, 0.05f, 0.01f, [](int, int) { return 2.0f; });
        f.doc_->m_presentParams.m_bProcessed[16] = 1; // x shifted by a math step: stored
    });
    Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; });
    host_.AnswerOpenFile({a, shifted});
    doc_->OnSignalAveraging();
    EXPECT_EQ(LastMessage(), "Different X data array.");
    EXPECT_EQ(doc_->m_pYDisp[10], 1.0f);
    EXPECT_EQ(doc_->m_pYRaw[10], 1.0f);
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[14], 0);
}

TEST_F(DataEdit, BackgroundShiftedByHalfAnIntervalIsSubtractedAndByThreeRefused)
{
    struct Case {
        float shift; // in sample intervals
        bool accepted;
    };
    for (const Case c : {Case{0.5f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.shift);
        const std::string path = WriteFile("bkg.bin", [&](ProcFixture& f) {
            f.Fill(TECH_IT, 60, 1, 0.01f * c.shift, 0.01f, [](int, int i) { return 0.5f * float(i); });
            f.doc_->m_presentParams.m_bProcessed[16] = 1; // x shifted by a math step: stored
        });
        Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int i) { return float(i); });
        host_.ClearRecords();
        host_.AnswerOpenFileWithCheck({path}, 1);
        doc_->OnBackgroundSubtraction();
        if (c.accepted) {
            EXPECT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
            EXPECT_FLOAT_EQ(doc_->m_pYRaw[40], 20.0f);
            EXPECT_EQ(doc_->m_presentParams.m_bProcessed[13], 1);
            EXPECT_EQ(doc_->m_strTitleText, "BkgndSub Unsaved");
        } else {
            EXPECT_EQ(LastMessage(), "Different X data array.");
            EXPECT_FLOAT_EQ(doc_->m_pYRaw[40], 40.0f);
        }
    }
    const platform::FileDialogRequest& r = host_.FileDialogs().back().request;
    EXPECT_EQ(r.title, "Background Subtraction");
    EXPECT_EQ(r.checkBox, "Override");
}

// Only the file has a second channel: the present data's second block is not touched, and
// a file of two channels is read at its own point count.
TEST_F(DataEdit, BackgroundSecondChannelCountsOnlyWhenBothHaveOne)
{
    for (int presentTwo : {0, 1}) {
        SCOPED_TRACE(presentTwo);
        const std::string path = WriteFile("two.bin", [](ProcFixture& f) {
            f.Fill(TECH_IT, 60, 2, 0.0f, 0.01f, [](int c, int) { return c == 0 ? 1.0f : 10.0f; });
            f.doc_->m_presentParams.m_bSecondChannel = 1;
        });
        Fill(TECH_IT, 50, 2, 0.0f, 0.01f, [](int c, int) { return c == 0 ? 5.0f : 50.0f; });
        doc_->m_presentParams.m_bSecondChannel = presentTwo;
        host_.AnswerOpenFileWithCheck({path}, 1);
        doc_->OnBackgroundSubtraction();
        EXPECT_FLOAT_EQ(doc_->m_pYRaw[10], 4.0f);
        EXPECT_FLOAT_EQ(doc_->m_pYRaw[60], presentTwo ? 40.0f : 50.0f);
    }
}

TEST_F(DataEdit, BadBackgroundFilesChangeNothing)
{
    const std::string garbage = (dir_ / "garbage.bin").string();
    std::ofstream(garbage, std::ios::binary) << std::string(300, '\x7f');
    const std::string other = WriteFile(
        "other.bin", [](ProcFixture& f) { f.Fill(TECH_CA, 60, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; }); });
    const std::string shorter = WriteFile(
        "short.bin", [](ProcFixture& f) { f.Fill(TECH_IT, 40, 1, 0.0f, 0.01f, [](int, int) { return 1.0f; }); });
    struct Case {
        std::string path;
        const char* message; // "" when the reader reports it
    };
    const Case cases[] = {{(dir_ / "x.txt").string(), "Not a binary file."},
                          {(dir_ / "missing.bin").string(), "Can not open file for read."},
                          {garbage, ""},
                          {other, "Not the same type of experiment."},
                          {shorter, "Different data length."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Fill(TECH_IT, 50, 1, 0.0f, 0.01f, [](int, int i) { return float(i); });
        const ZeroedFloatArray raw = doc_->m_pYRaw, disp = doc_->m_pYDisp;
        host_.ClearRecords();
        host_.AnswerOpenFileWithCheck({c.path}, 1);
        doc_->OnBackgroundSubtraction();
        if (*c.message) {
            EXPECT_EQ(LastMessage(), c.message);
        }
        EXPECT_EQ(doc_->m_pYRaw, raw);
        EXPECT_EQ(doc_->m_pYDisp, disp);
        EXPECT_EQ(doc_->m_presentParams.m_bProcessed[13], 0);
    }
}

} // namespace
} // namespace qrx

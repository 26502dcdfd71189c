// Analysis > Calibration Curve and Standard Addition on the scripted host: the points taken,
// the fits against values computed outside the program, the errors, Save and Read through
// the dialogs, and Plot turning the points into the displayed X-Y plot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "processing/analysis/calib_dialogs.h"
#include "processing/line_fit.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;

// Drives the calibration and standard addition dialogs with scripts and compares their fits,
// messages, files and plots with values worked out by hand or outside the program. Scripts and
// file answers are queued first and used up in order when the document's command opens the dialog.
// Callbacks inside a script read the dialog while it is open; after it closes, results are read
// from the document and from global memories. Those globals outlive a dialog, so they are cleared
// before each test, while within a test a later opening may depend on an earlier one.
class CalibDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "analysis" / "calib";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The first two globals hold what the dialogs last kept, and g_calibration the result
        // behind the plot. Left filled, they would carry values over into the next test.
        g_calibrationMemory = {};
        g_stdAdditionMemory = {};
        g_calibration = {};
        ASSERT_TRUE(doc_.AllocateDataArrays(2048));
        doc_.m_bShowErrors = 1;
    }
    // Joins the message boxes in the order shown, captions included. An empty string means that no
    // box appeared, which the tests use as their check for success.
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }
    // Types concentration/height pairs into rows 0.. of a dialog script.
    static DialogScript& Rows(DialogScript& s, const std::vector<std::pair<const char*, const char*>>& rows)
    {
        for (size_t k = 0; k < rows.size(); ++k) {
            s.SetText(IDC_CAL_CONC1 + int(k), rows[k].first);
            // The ids of the first five heights follow one another, but the sixth does not join
            // that run and needs its own constant. Row index 5 is therefore the last one this
            // helper can fill.
            s.SetText(k < 5 ? IDC_CAL_HEIGHT1 + int(k) : IDC_CAL_HEIGHT6, rows[k].second);
        }
        return s;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CLbDoc doc_;
};

TEST_F(CalibDialogs, CalibrationPointsFitAndErrors)
{
    // Standards 1, 2 and 4 filled, 3 all zero: two points only.
    DialogScript s1(IDD_CALIBRATION_CURVE);
    // The zero row ends the points, so (4, 8) is not reached even though it lies on the same line
    // y = 2x. Two points remain, one short of the three needed.
    Rows(s1, {{"1", "2"}, {"2", "4"}, {"0", "0"}, {"4", "8"}}).Click(IDC_CAL_CALCULATE).Cancel();
    host_.QueueDialog(s1);
    doc_.OnCalibrationCurve();
    EXPECT_EQ(Errors(), "[Calibration Curve Error] At least 3 data points for calibration curve.\n");

    // A zero standard 1 counts: (0,0.5), (1,2.5), (2,4.5) is y = 2x + 0.5; unknown 6.5 -> 3.
    host_.ClearRecords();
    CCalib* seen = nullptr;
    float slope = 0, intercept = 0, r = 0, conc = 0;
    DialogScript s2(IDD_CALIBRATION_CURVE);
    // A row of zero concentration ends the points only when its height is zero too and it is not
    // the first. Here the fourth row does so, leaving three points.
    Rows(s2, {{"0", "0.5"}, {"1", "2.5"}, {"2", "4.5"}, {"0", "0"}})
        .SetText(IDC_CAL_UNKNOWN_HEIGHT, "6.5")
        .Click(IDC_CAL_CALCULATE)
        .Do([&](platform::Dialog& d) {
            // The cast relies on the calibration script being run by a CCalib. The values are
            // copied out here because the checks below run after the dialog has closed.
            seen = static_cast<CCalib*>(&d);
            slope = seen->m_fSlope, intercept = seen->m_fIntercept, r = seen->m_fCorrelation;
            conc = seen->m_fUnknownConc;
            EXPECT_EQ(seen->m_nPoints, 3);
            EXPECT_EQ(d.GetItemText(IDC_CAL_UNKNOWN_CONC), "3");
        })
        .Ok();
    host_.QueueDialog(s2);
    doc_.OnCalibrationCurve();
    EXPECT_EQ(Errors(), "");
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 0.5f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(conc, 3.0f);
    // The next cases build on this value: they open the dialog again and expect to find 3 in the
    // concentration field.
    EXPECT_FLOAT_EQ(g_calibrationMemory.unknownConc, 3.0f) << "OK keeps the values";

    // A falling line, and an unknown of height 0, leave the concentration 0. Equal
    // concentrations are refused before any fit.
    struct Case {
        std::vector<std::pair<const char*, const char*>> rows;
        const char* unknown;
        const char* errors;
    } cases[] = {
        {{{"1", "3"}, {"2", "2"}, {"3", "1"}}, "2", ""},
        {{{"1", "1"}, {"2", "2"}, {"3", "3"}}, "0", ""},
        {{{"2", "1"}, {"2", "2"}, {"2", "3"}},
         "2",
         "[Calibration Curve Error] Plot will not work if all the X points are equal.\n"},
    };
    for (const Case& c : cases) {
        host_.ClearRecords();
        // Both start at -1, a value none of the cases expects, so a callback that did not run
        // cannot pass for a result of 0.
        float found = -1, before = -1;
        DialogScript s(IDD_CALIBRATION_CURVE);
        Rows(s, c.rows)
            .Do([&](platform::Dialog& d) { before = std::stof(d.GetItemText(IDC_CAL_UNKNOWN_CONC)); })
            .SetText(IDC_CAL_UNKNOWN_HEIGHT, c.unknown)
            .Click(IDC_CAL_CALCULATE)
            .Do([&](platform::Dialog& d) { found = std::stof(d.GetItemText(IDC_CAL_UNKNOWN_CONC)); })
            .Cancel();
        host_.QueueDialog(s);
        doc_.OnCalibrationCurve();
        EXPECT_EQ(Errors(), c.errors) << c.unknown;
        // A refused calculation leaves the field at its former 3, whereas one that goes through
        // without a usable answer writes 0. The two outcomes are thus told apart by the field
        // alone.
        EXPECT_EQ(found, *c.errors ? before : 0.0f) << c.unknown;
        // Holds in every round because each of these scripts ends with Cancel, which does not
        // store the values.
        EXPECT_EQ(before, 3.0f) << "the last result kept from the earlier opening";
    }
}

TEST_F(CalibDialogs, StandardAdditionAgainstAnOutsideFit)
{
    // Unknown 2, additions (1, 5) and (2, 6), the unknown's point weighted 1001 times:
    // slope 2.199760, r 0.983841, concentration 0.909190 (double precision, outside).
    float slope = 0, r = 0, conc = 0;
    // With weights 1001, 1 and 1 the sums are Sxy = 17 - 3 * 2013 / 1003 = 10.97906 and Sxx = 5 -
    // 9 / 1003 = 4.99103, which gives the slope 2.19976. The heavy weight pins the line close to
    // the unknown's point, and the concentration is the unknown's height over the slope, 2 /
    // 2.19976 = 0.90919.
    DialogScript s(IDD_STANDARD_ADDITION);
    s.SetText(IDC_CAL_UNKNOWN_HEIGHT, "2")
        .SetText(IDC_CAL_CONC1, "1")
        .SetText(IDC_CAL_HEIGHT1, "5")
        .SetText(IDC_CAL_CONC1 + 1, "2")
        .SetText(IDC_CAL_HEIGHT1 + 1, "6")
        .Click(IDC_CAL_CALCULATE)
        .Do([&](platform::Dialog& d) {
            auto& sa = static_cast<CStdadd&>(d);
            slope = sa.m_fSlope, r = sa.m_fCorrelation, conc = sa.m_fUnknownConc;
        })
        .Cancel();
    host_.QueueDialog(s);
    doc_.OnStandardAddition();
    EXPECT_EQ(Errors(), "");
    EXPECT_NEAR(slope, 2.199760, 2e-6);
    EXPECT_NEAR(r, 0.983841, 2e-6);
    EXPECT_NEAR(conc, 0.909190, 2e-6);

    struct Case {
        const char* unknown;
        std::vector<std::pair<const char*, const char*>> additions;
        // The message without its caption, which is added when the expected text is put together;
        // an empty text marks a case that must succeed.
        const char* errors;
        float slope;
    } cases[] = {
        {"0", {{"1", "5"}}, "Unknown peak height can not be zero.", 0},
        {"2", {}, "At least 2 data points for standard addition.", 0},
        {"2", {{"1", "5"}}, "", 3.0f}, // two points: (5 - 2) / 1, correlation 1
        {"2", {{"1", "1"}, {"2", "0.5"}}, "Slope should be greater than zero.", 0},
        {"2", {{"0", "5"}}, "The concentration of Addition 1 can not be zero.", 0},
        // Addition 2 empty ends the points after addition 1.
        {"2", {{"1", "4"}, {"0", "0"}, {"3", "9"}, {"4", "1"}}, "", 2.0f},
    };
    for (const Case& c : cases) {
        host_.ClearRecords();
        float got = -1, corr = -1, unknownConc = -1;
        DialogScript sc(IDD_STANDARD_ADDITION);
        // The unknown's height is part of the fit, as the point at concentration 0. That is why a
        // single addition is enough for a line, while an unknown alone is not.
        sc.SetText(IDC_CAL_UNKNOWN_HEIGHT, c.unknown);
        for (size_t k = 0; k < c.additions.size(); ++k)
            sc.SetText(IDC_CAL_CONC1 + int(k), c.additions[k].first)
                .SetText(IDC_CAL_HEIGHT1 + int(k), c.additions[k].second);
        sc.Click(IDC_CAL_CALCULATE)
            .Do([&](platform::Dialog& d) {
                auto& sa = static_cast<CStdadd&>(d);
                got = sa.m_fSlope, corr = sa.m_fCorrelation, unknownConc = sa.m_fUnknownConc;
            })
            .Cancel();
        host_.QueueDialog(sc);
        doc_.OnStandardAddition();
        const std::string expected = *c.errors ? std::string("[Standard Addition Error] ") + c.errors + "\n" : "";
        EXPECT_EQ(Errors(), expected) << c.errors;
        if (!*c.errors) {
            EXPECT_FLOAT_EQ(got, c.slope);
            // The cases that succeed have two points each, through which a rising line passes
            // exactly, so the correlation is 1.
            EXPECT_FLOAT_EQ(corr, 1.0f);
            // The concentration is the unknown's height over the slope: 2 / 3 for the addition (1,
            // 5) and 2 / 2 = 1 for (1, 4).
            EXPECT_FLOAT_EQ(unknownConc, 2.0f / c.slope);
        } else if (c.errors[0] == 'S') {
            // Reached by the message starting with "Slope" alone, as the other messages begin with
            // a different letter. There the calculation got as far as a slope before it was
            // refused.
            EXPECT_EQ(unknownConc, 0.0f) << "a falling line leaves the concentration 0";
        }
    }
}

TEST_F(CalibDialogs, SaveAndReadThroughTheDialogs)
{
    const std::string header = "0123456789";
    // As long as the text fields allow, so a character lost on the way to the file or back would
    // show.
    const std::string note(255, 'n');
    // Save under a name without extension: ".cal" is appended.
    host_.AnswerSaveFile((dir_ / "lead").string());
    host_.AnswerSaveFile((dir_ / "lead.txt").string());
    DialogScript s(IDD_CALIBRATION_CURVE);
    Rows(s, {{"1", "2"}, {"2", "4"}, {"3", "6.5"}})
        .SetText(IDC_CAL_UNKNOWN_HEIGHT, "5")
        .SetText(IDC_CAL_HEADER, header)
        .SetText(IDC_CAL_NOTE, note)
        .SetText(IDC_CAL_XTITLE, "Concentration")
        .SetText(IDC_CAL_YUNIT, "A")
        .Click(IDC_CAL_SAVE)
        .Click(IDC_CAL_SAVE) // another extension
        .Cancel();
    host_.QueueDialog(s);
    doc_.OnCalibrationCurve();
    EXPECT_EQ(Errors(), "[Calibration Curve Error] File must have a .cal extension.\n");
    const std::string saved = (dir_ / "lead.cal").string();
    ASSERT_TRUE(FileExists(saved));
    const std::optional<std::string> bytes = ReadFileBytes(saved, 1 << 16);
    ASSERT_TRUE(bytes);
    CalibFileContent c;
    // 100 is the id of a calibration file, and 101, further down, that of a standard addition
    // file. Parsing takes the expected id, so one kind cannot be read as the other.
    ASSERT_EQ(ParseCalibFile(*bytes, 100, c), CalibReadStatus::Ok);
    EXPECT_EQ(c.y[2], 6.5f);
    // The unknown's height has slot 9 in a calibration file, apart from the standards, which start
    // at slot 0.
    EXPECT_EQ(c.y[9], 5.0f);
    EXPECT_EQ(c.texts[kCalibHeader], header);
    EXPECT_EQ(c.texts[kCalibNote], note);
    EXPECT_EQ(c.texts[kCalibXTitle], "Concentration");

    // Read back into a fresh dialog: every field; a ".sa" file, a wrong id and a damaged file
    // are refused and leave the fields as they were.
    host_.ClearRecords();
    // The rest of the content stays valid and the name ends in .cal, so this file can be refused
    // for its id alone.
    c.fileId = 101;
    const std::string sa = (dir_ / "other.cal").string();
    std::ofstream(sa, std::ios::binary) << BuildCalibFile(c);
    const std::string shortFile = (dir_ / "short.cal").string();
    // Cutting the good file to its first 160 bytes gives one whose beginning is right but whose
    // content breaks off.
    std::ofstream(shortFile, std::ios::binary) << bytes->substr(0, 160);
    // Four answers for four presses of Read: another extension, the wrong id, the short file and
    // at last the good one. Their order must match the clicks in the script below.
    host_.AnswerOpenFile({(dir_ / "x.sa").string()});
    host_.AnswerOpenFile({sa});
    host_.AnswerOpenFile({shortFile});
    host_.AnswerOpenFile({saved});
    std::string afterBad, readHeader, readNote, height3;
    DialogScript r(IDD_CALIBRATION_CURVE);
    // A text of the user's own serves as the marker. It is read after the three refusals and must
    // still be there, before the good file replaces it.
    r.SetText(IDC_CAL_HEADER, "mine")
        .Click(IDC_CAL_READ)
        .Click(IDC_CAL_READ)
        .Click(IDC_CAL_READ)
        .Do([&](platform::Dialog& d) { afterBad = d.GetItemText(IDC_CAL_HEADER); })
        .Click(IDC_CAL_READ)
        .Do([&](platform::Dialog& d) {
            readHeader = d.GetItemText(IDC_CAL_HEADER);
            readNote = d.GetItemText(IDC_CAL_NOTE);
            height3 = d.GetItemText(IDC_CAL_HEIGHT1 + 2);
        })
        .Cancel();
    host_.QueueDialog(r);
    doc_.OnCalibrationCurve();
    // The three refusals share one wording, so their number matters as well: a file accepted by
    // mistake would leave a line out.
    EXPECT_EQ(Errors(), "[Calibration Curve Error] Not a calib data file.\n"
                        "[Calibration Curve Error] Not a calib data file.\n"
                        "[Calibration Curve Error] Not a calib data file.\n");
    EXPECT_EQ(afterBad, "mine");
    EXPECT_EQ(readHeader, header);
    EXPECT_EQ(readNote, note);
    EXPECT_EQ(height3, "6.5");

    // The standard addition file: id 101, the unknown in slot 0.
    host_.ClearRecords();
    host_.AnswerSaveFile((dir_ / "spike").string());
    DialogScript t(IDD_STANDARD_ADDITION);
    t.SetText(IDC_CAL_UNKNOWN_HEIGHT, "2")
        .SetText(IDC_CAL_CONC1, "1")
        .SetText(IDC_CAL_HEIGHT1, "5")
        .Click(IDC_CAL_SAVE)
        .Cancel();
    host_.QueueDialog(t);
    doc_.OnStandardAddition();
    const std::optional<std::string> saBytes = ReadFileBytes((dir_ / "spike.sa").string(), 1 << 16);
    ASSERT_TRUE(saBytes);
    ASSERT_EQ(ParseCalibFile(*saBytes, 101, c), CalibReadStatus::Ok);
    // The unknown is stored as a point of its own, height 2 at concentration 0, and the additions
    // follow from slot 1. This differs from the calibration file, where the unknown comes after
    // the standards.
    EXPECT_EQ(c.x[0], 0.0f);
    EXPECT_EQ(c.y[0], 2.0f);
    EXPECT_EQ(c.x[1], 1.0f);
    EXPECT_EQ(c.y[1], 5.0f);
}

TEST_F(CalibDialogs, PlotShowsThePointsAsAnXyPlot)
{
    DialogScript s(IDD_CALIBRATION_CURVE);
    // The script ends with Plot, with neither Ok nor Cancel after it.
    Rows(s, {{"1", "3"}, {"2", "5"}, {"3", "7"}})
        .SetText(IDC_CAL_UNKNOWN_HEIGHT, "9")
        .SetText(IDC_CAL_HEADER, "Pb")
        .SetText(IDC_CAL_XTITLE, "C")
        .Click(IDC_CAL_PLOT);
    host_.QueueDialog(s);
    doc_.OnCalibrationCurve();
    // A reference and not a copy, so the checks after the later dialogs see the parameters as they
    // are by then.
    const ParamSet& d = doc_.m_displayedParams;
    EXPECT_EQ(doc_.m_bXyPlot, 1);
    EXPECT_EQ(doc_.m_bCalibrationPlot, 1);
    EXPECT_EQ(doc_.m_bCalibOrigin, 1);
    EXPECT_EQ(doc_.m_bShowCalibResults, 1);
    // The three standards alone are plotted. The unknown has no point here, in contrast to the
    // standard addition plot further down.
    EXPECT_EQ(d.m_nPointCount, 3);
    EXPECT_EQ(d.m_nLastIndex, 3);
    EXPECT_EQ(doc_.m_pXDisp[2], 3.0f);
    EXPECT_EQ(doc_.m_pYDisp[2], 7.0f);
    EXPECT_EQ(d.m_strHeader, "Pb");
    EXPECT_EQ(d.m_strTitleX, "C");
    EXPECT_FLOAT_EQ(g_calibration.analyteConc, 4.0f); // (9 - 1) / 2

    // Equal concentrations: error 14 and the displayed data stay.
    host_.ClearRecords();
    DialogScript e(IDD_CALIBRATION_CURVE);
    Rows(e, {{"2", "3"}, {"2", "5"}, {"2", "7"}}).Click(IDC_CAL_PLOT);
    host_.QueueDialog(e);
    doc_.OnCalibrationCurve();
    // The caption is plain "Error" when Plot refuses the points, whereas Calculate names the
    // dialog in its caption for the same text.
    EXPECT_EQ(Errors(), "[Error] Plot will not work if all the X points are equal.\n");
    // The refused points had 2 here, so the 3 of the first plot shows that the displayed data was
    // not overwritten.
    EXPECT_EQ(doc_.m_pXDisp[2], 3.0f);

    // Standard addition: the line held at the unknown's height, x reaching back to -conc.
    host_.ClearRecords();
    DialogScript a(IDD_STANDARD_ADDITION);
    a.SetText(IDC_CAL_UNKNOWN_HEIGHT, "2")
        .SetText(IDC_CAL_CONC1, "1")
        .SetText(IDC_CAL_HEIGHT1, "5")
        .SetText(IDC_CAL_CONC1 + 1, "2")
        .SetText(IDC_CAL_HEIGHT1 + 1, "6")
        .Click(IDC_CAL_PLOT);
    host_.QueueDialog(a);
    doc_.OnStandardAddition();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(doc_.m_bStdAdditionPlot, 1);
    // Two additions and the unknown, which comes first at concentration 0.
    EXPECT_EQ(d.m_nPointCount, 3);
    EXPECT_EQ(doc_.m_pXDisp[0], 0.0f);
    EXPECT_EQ(doc_.m_pYDisp[0], 2.0f);
    EXPECT_NEAR(g_calibration.slope, 2.199760, 2e-6);
    // Exactly the unknown's height. The weighted fit itself would cross slightly higher, at about
    // 2.0004, so the line shown takes its slope from the fit but not its intercept.
    EXPECT_EQ(g_calibration.intercept, 2.0f);
    EXPECT_NEAR(g_calibration.analyteConc, 0.909190, 2e-6);
    // The concentration is also left in a global outside g_calibration, and the two must agree.
    EXPECT_NEAR(g_fAnalysisResult, 0.909190, 2e-6);
    // Plot stores the result in the dialog's memory too, so keeping values is not left to Ok
    // alone.
    EXPECT_NEAR(g_stdAdditionMemory.slope, 2.199760, 2e-6);
}

TEST_F(CalibDialogs, FieldsAndLimitsMatchTheLayout)
{
    // The dialogs' fields, typed a second time: editable numbers without range, six texts of
    // at most 255 characters.
    struct Expect {
        int id;
        platform::BindKind kind;
        size_t maxChars;
    };
    // The ids are written as numbers on purpose of comparison: using the named constants would let
    // a changed constant pass unnoticed.
    const std::vector<Expect> calib = {
        {1165, platform::BindKind::Float, 0}, {1170, platform::BindKind::Float, 0},
        {1172, platform::BindKind::Float, 0}, {1176, platform::BindKind::Float, 0},
        {367, platform::BindKind::Float, 0},  {368, platform::BindKind::Float, 0},
        {1171, platform::BindKind::Float, 0}, {1159, platform::BindKind::Float, 0},
        {1160, platform::BindKind::Float, 0}, {1177, platform::BindKind::Float, 0},
        {269, platform::BindKind::Text, 255}, {281, platform::BindKind::Text, 255},
        {260, platform::BindKind::Text, 255}, {498, platform::BindKind::Text, 255},
        {262, platform::BindKind::Text, 255}, {499, platform::BindKind::Text, 255},
    };
    // Neither dialog is opened. Their bindings can be listed once the objects are constructed.
    CCalib cal;
    CStdadd sa;
    for (const Expect& e : calib) {
        bool found = false;
        // Bindings are looked up by id, so their order in the list is free, and a missing field is
        // reported with its id.
        for (const platform::Binding& b : cal.GetBindings().List())
            if (b.controlId == e.id) {
                found = true;
                EXPECT_EQ(b.kind, e.kind) << e.id;
                EXPECT_FALSE(b.min.has_value()) << e.id;
                // The length limit is compared for text fields alone; the 0 given with the numeric
                // fields is a filler that is not checked.
                if (e.kind == platform::BindKind::Text) { EXPECT_EQ(b.maxChars, e.maxChars) << e.id; }
            }
        EXPECT_TRUE(found) << e.id;
    }
    for (int id : {1165, 1168, 1172, 1175, 368, 1171, 1159, 1177, 269, 281, 260, 498, 262, 499}) {
        bool found = false;
        for (const platform::Binding& b : sa.GetBindings().List()) found = found || b.controlId == id;
        EXPECT_TRUE(found) << id;
    }
    // These ids belong to the calibration dialog or to neither list above, and a control left over
    // from a shared layout would be caught here.
    for (int id : {1169, 1170, 1160, 1176, 367})
        EXPECT_FALSE(sa.HasControl(id)) << "the standard addition dialog has four additions and no intercept";
}

} // namespace
} // namespace qrx

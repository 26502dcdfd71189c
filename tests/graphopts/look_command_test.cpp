// Graphics > Color and Legend, Graphics > Font and the plot view's Axis Options with the real
// dialogs: what is stored and kept in the configuration file across a restart, Cancel leaving
// the file byte for byte, the display rebuilt or kept, and what the view then draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../document/test_support.h"
#include "../view/plot_mouse_fixture.h"
#include "document/config_file.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/dialogs/look_dialogs.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"
#include "view/mouse/axis_options.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::FontChoice;
using platform::GfxRecord;
using platform::ScriptedHost;

// Runs the Color and Legend, Font and Axis Options commands against scripted dialogs and checks
// what reaches g_appSettings, the document, the configuration file and the redraw hook. Answers
// and dialog scripts are queued on the host first, because the command that follows plays its
// modal dialog to the end before it returns. LookCommands calls the document's commands directly,
// while AxisOptionsDialog goes through the view's EditAxisOptions. Both fixtures save a
// configuration file in a fresh directory and count redraws through updateAllViews. The settings
// are global, so code that loads another set has to put the old one back.
class LookCommands : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // These flags are globals and outlive a test, so both are cleared here; with the circuit
        // editor mode set, the look commands open no dialog.
        g_bCircuitEditorMode = 0;
        g_bCvTimeDisplay = 0;
        host_.Install();
        dir_ = test::FreshTempDir();
        cfg_ = (dir_ / "qrx.cfg").string();
        doc_.SetConfigPaths(cfg_, "");
        // The file has to exist before a command runs, so that a test can compare its bytes with
        // what the command leaves behind.
        ASSERT_TRUE(doc_.SaveConfiguration(0));
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        // Stands in for the views: a command that redraws only raises the count, so no view or
        // surface is needed.
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
    }
    void TearDown() override
    {
        // WithoutDataOkStoresAndShowsNothingAndARunRefuses ends with this flag still set, and it
        // would block the dialogs of later tests.
        g_bCircuitEditorMode = 0;
        DocumentTest::TearDown();
    }
    // Gives the document a curve of n points whose value is 1e-6 times the lambda's second
    // argument, then makes it the displayed data. The redraw count goes back to zero last, so a
    // test counts only what its own commands cause.
    void Cv(int n = 200)
    {
        test::FillSmallCv(doc_, n, -0.2f, 0.5f, [](float, float e) { return 1e-6f * e; });
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
        redraws_ = 0;
    }
    std::string Cfg() const { return test::ReadAll(cfg_); }
    // The settings a fresh document reads from the configuration file.
    CAppSettings ReadByAFreshDocument()
    {
        // Loading overwrites the global settings, so the current ones are set aside and restored
        // at the end. The reset to defaults in between matters: a value missing from the file
        // would otherwise still hold this run's value and pass as read.
        const CAppSettings mine = g_appSettings;
        g_appSettings = CAppSettings();
        CAppSettings read;
        {
            // The inner scope destroys the fresh document before the saved settings are put back.
            CLbDoc fresh;
            fresh.SetConfigPaths(cfg_, "");
            EXPECT_TRUE(fresh.LoadConfiguration());
            read = g_appSettings;
        }
        g_appSettings = mine;
        return read;
    }

    ScriptedHost host_;
    CLbDoc doc_;
    std::filesystem::path dir_;
    std::string cfg_;
    int redraws_ = 0;
};

TEST_F(LookCommands, EverySettingOfColorAndFontIsKeptAcrossARestart)
{
    Cv();
    // The choosers take these answers in the order of the Change clicks in the script: 200, 249,
    // 251, 253. Moving a click without its answer would give the colours to the wrong items.
    host_.AnswerColorEditingCustom(true, Rgb(0, 255, 0), 7, Rgb(7, 8, 9)); // curve 0
    host_.AnswerColor(true, Rgb(10, 20, 30));                              // background
    host_.AnswerColor(true, Rgb(40, 50, 60));                              // grid
    host_.AnswerColor(true, Rgb(70, 80, 90));                              // axis
    // Besides the four Change buttons, the script sets the legend of curve 0 (202), the size of
    // curve 1 (233) and the interval of curve 3 (255), so a mix-up of rows shows in the checks.
    host_.QueueDialog(DialogScript(142)
                          .Click(200)
                          .Click(249)
                          .Click(251)
                          .Click(253)
                          .SelectText(202, "Solid Circle")
                          .SelectText(233, "7")
                          .SelectText(255, "100")
                          .SelectText(262, "Dashed Line")
                          .SelectText(240, "4")
                          .SelectText(263, "Mono-Red")
                          .Ok());
    doc_.OnColorAndLegend();
    EXPECT_EQ(redraws_, 1);
    // The interval is kept as a code, the list position plus one: "100" is at position 11, which
    // gives 12. It lives in the document, so the comparison of settings at the end does not cover
    // it.
    EXPECT_EQ(doc_.m_nCurveInterval[3], 12);

    FontChoice f;
    f.face = "Liberation Sans";
    f.weight = 700;
    f.italic = true;
    f.pointSize = 14;
    f.color = Rgb(1, 1, 1);
    host_.AnswerFont(true, f);
    // Button 220 changes the font of the third row, index 2, and entry 0 of list 377 is " 90
    // degree", stored as rotation 0.
    host_.QueueDialog(DialogScript(153).Click(220).Select(377, 0).Ok());
    doc_.OnFont();
    EXPECT_EQ(redraws_, 2);

    const CAppSettings& s = g_appSettings;
    EXPECT_EQ(s.g_clrCurve[0], Rgb(0, 255, 0));
    EXPECT_EQ(s.g_clrCustom[7], Rgb(7, 8, 9));
    EXPECT_EQ(s.g_clrBackground, Rgb(10, 20, 30));
    EXPECT_EQ(s.g_clrGrid, Rgb(40, 50, 60));
    EXPECT_EQ(s.g_clrAxis, Rgb(70, 80, 90));
    // Legend, grid line and colour bar are stored as list positions counted from 0, so "Solid
    // Circle" is 3; size and thickness are stored as the number shown.
    EXPECT_EQ(s.g_nCurveLegend[0], 3);
    EXPECT_EQ(s.g_nCurveSize[1], 7);
    EXPECT_EQ(s.g_nGridLine, 2);
    EXPECT_EQ(s.g_nAxisThickness, 4);
    EXPECT_EQ(s.g_nColorBar, 3);
    EXPECT_EQ(s.g_fontGraph[2].FaceName(), "Liberation Sans");
    // 14 * 96 / 72 is 18.67, rounded to 19; the minus sign marks a character height, as usual in a
    // logical font.
    EXPECT_EQ(s.g_fontGraph[2].lfHeight, -19); // 14 points on a 96 dpi screen
    EXPECT_EQ(s.g_fontGraph[2].lfItalic, 1);
    EXPECT_EQ(s.g_nFontSize[2], 14);
    EXPECT_EQ(s.g_clrFont[2], Rgb(1, 1, 1));
    EXPECT_EQ(s.g_nYTitleRotation, 0);
    // Compares the whole settings structure, so a field that is not named above must also survive
    // the trip through the file.
    EXPECT_TRUE(ReadByAFreshDocument() == g_appSettings);
}

TEST_F(LookCommands, CancelAfterChangesLeavesSettingsAndFileByteForByte)
{
    Cv();
    const CAppSettings before = g_appSettings;
    const std::string file = Cfg();
    const int intervals[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    host_.AnswerColor(true, Rgb(1, 2, 3));
    // Before Cancel the script picks a colour, changes an interval and presses Default (207) and
    // Monochrome (1193), so the dialog's own copies differ widely from the settings and none of
    // them may leak out.
    host_.QueueDialog(DialogScript(142).Click(200).SelectText(206, "512").Click(207).Click(1193).Cancel());
    doc_.OnColorAndLegend();
    FontChoice f;
    f.face = "Courier New";
    host_.AnswerFont(true, f);
    host_.QueueDialog(DialogScript(153).Click(212).Click(207).Click(1193).Select(377, 0).Cancel());
    doc_.OnFont();
    EXPECT_TRUE(g_appSettings == before);
    EXPECT_EQ(Cfg(), file);
    EXPECT_TRUE(std::equal(intervals, intervals + 10, doc_.m_nCurveInterval));
    EXPECT_EQ(redraws_, 0);
}

TEST_F(LookCommands, WithoutDataOkStoresAndShowsNothingAndARunRefuses)
{
    // Cv() is not called here, so there is no curve to show: OK must still store and save the
    // settings, but neither redraw nor report an error.
    host_.QueueDialog(DialogScript(142).SelectText(240, "9").Ok());
    doc_.OnColorAndLegend();
    host_.QueueDialog(DialogScript(153).Select(377, 0).Ok());
    doc_.OnFont();
    EXPECT_EQ(g_appSettings.g_nAxisThickness, 9);
    EXPECT_EQ(ReadByAFreshDocument().g_nAxisThickness, 9);
    EXPECT_EQ(ReadByAFreshDocument().g_nYTitleRotation, 0);
    EXPECT_EQ(redraws_, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());

    doc_.m_bRunning = 1;
    doc_.OnColorAndLegend();
    doc_.OnFont();
    doc_.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc_.OnColorAndLegend();
    doc_.OnFont();
    // The two dialogs are those of the first half; the four calls made during a run and in the
    // circuit editor mode added none.
    EXPECT_EQ(host_.Dialogs().size(), 2u);
}

TEST_F(LookCommands, ASpecialDisplayKeepsItsDataAndAnEmptyDisplayIsReported)
{
    Cv();
    int prepares = 0;
    // The counter replaces the rebuilding of the display data, so the test sees whether a command
    // asks for it. In zoom mode the command must only redraw, because a rebuild would lose the
    // special display.
    doc_.m_hooks.prepareDisplayData = [&] { ++prepares; };
    doc_.m_bZoomMode = 1;
    host_.QueueDialog(DialogScript(142).Ok());
    doc_.OnColorAndLegend();
    EXPECT_EQ(prepares, 0);
    EXPECT_EQ(redraws_, 1);
    doc_.m_bZoomMode = 0;
    doc_.m_bPointModifyMode = 1;
    host_.QueueDialog(DialogScript(153).Ok());
    doc_.OnFont();
    // Unlike zoom mode, point-modify mode is left by the command, and the display data is then
    // prepared once.
    EXPECT_EQ(prepares, 1);
    EXPECT_EQ(doc_.m_bPointModifyMode, 0);
    EXPECT_EQ(redraws_, 2);

    // Present data whose display holds fewer than two points: error 37.
    doc_.m_hooks.prepareDisplayData = [this] {
        // Both modes are off by now, so the command does prepare the display. The hook leaves the
        // index range at 0 to 1, which brings the message and no third redraw.
        doc_.m_displayedParams.m_nFirstIndex = 0;
        doc_.m_displayedParams.m_nLastIndex = 1;
    };
    host_.QueueDialog(DialogScript(142).Ok());
    doc_.OnColorAndLegend();
    EXPECT_EQ(host_.LastMessageText(), "No data available.");
    EXPECT_EQ(redraws_, 2);
}

TEST_F(LookCommands, ProbeImageInInteractive3dEditsItsOwnGridAndBothColourBars)
{
    doc_.m_presentParams.m_nTechnique = 23;
    doc_.m_nPlotKind = 8;
    doc_.m_nProbeGridDensity = 3;
    // Differs from the density of 3 on purpose: the list opening at position 3 shows that it reads
    // m_nProbeGridDensity, and the 4 that remains at the end shows that the grid line setting was
    // not written.
    g_appSettings.g_nGridLine = 4;
    host_.QueueDialog(DialogScript(142)
                          .Do([](platform::Dialog& d) { EXPECT_EQ(d.Item(262).GetCurSel(), 3); })
                          .SelectText(262, "None")
                          .SelectText(263, "Mono-Green")
                          .Ok());
    doc_.OnColorAndLegend();
    EXPECT_EQ(doc_.m_nProbeGridDensity, 0);
    // "Mono-Green" is position 4 of the colour bar list, and the one choice goes both to the
    // document and to the settings.
    EXPECT_EQ(doc_.m_nSecmColorBar, 4);
    EXPECT_EQ(g_appSettings.g_nColorBar, 4);
    EXPECT_EQ(g_appSettings.g_nGridLine, 4);
}

// A CV drawn after Monochrome: curve, grid and axis pens are black.
TEST_F(LookCommands, CvAfterMonochromeIsDrawnWithBlackPens)
{
    Cv(400);
    platform::RecordingViewSurface surface({640, 480});
    CLbView view(doc_);
    view.Attach(&surface);
    doc_.m_hooks.updateAllViews = [&] { view.OnUpdate(); };
    const CAppSettings old = g_appSettings;
    host_.QueueDialog(DialogScript(142).Click(1193).Ok());
    doc_.OnColorAndLegend();
    // Drops what was recorded so far, so that the records below come only from the paint after the
    // command.
    surface.Recorder().Clear();
    surface.Paint();
    ASSERT_TRUE(view.m_lastPaint.drewPlot);
    int black = 0;
    for (const GfxRecord& r : surface.Recorder().Records()) {
        // A pixel is checked by its own colour, a polyline by the pen it was drawn with.
        if (r.kind == GfxRecord::Kind::Pixel) { EXPECT_NE(r.color, old.g_clrGrid); }
        if (r.kind != GfxRecord::Kind::Polyline) continue;
        EXPECT_NE(r.state.pen.color, old.g_clrCurve[0]);
        EXPECT_NE(r.state.pen.color, old.g_clrGrid);
        EXPECT_NE(r.state.pen.color, old.g_clrAxis);
        if (r.state.pen.color == Rgb(0, 0, 0)) ++black;
    }
    // The inequalities above would also hold for an empty picture, so several black polylines are
    // required as well.
    EXPECT_GT(black, 2);
    // The hook refers to the local view, which is destroyed before the document, so it must not
    // stay installed.
    doc_.m_hooks.updateAllViews = nullptr;
}

// ---- Axis Options through the plot view ----

class AxisOptionsDialog : public testing_mouse::PlotMouseTest {
protected:
    void SetUp() override
    {
        PlotMouseTest::SetUp();
        // EditAxisOptions gets its dialog from an installed factory; TearDown removes it again
        // because it is not part of the fixture and would otherwise reach later tests.
        InstallAxisOptionsDialog();
        dir_ = test::FreshTempDir();
        cfg_ = (dir_ / "qrx.cfg").string();
        doc_.SetConfigPaths(cfg_, "");
        ASSERT_TRUE(doc_.SaveConfiguration(0));
        doc_.m_hooks.updateAllViews = [this] { ++redraws_; };
    }
    void TearDown() override
    {
        SetAxisOptionsDialogFactory(nullptr);
        PlotMouseTest::TearDown();
    }
    std::filesystem::path dir_;
    std::string cfg_;
    int redraws_ = 0;
};

TEST_F(AxisOptionsDialog, EachAxisFillsItsOwnFields)
{
    ParamSet& p = doc_.m_presentParams;
    CAppSettings& s = g_appSettings;
    // Each X value differs from its Y partner, so a field filled from the wrong axis fails in one
    // of the two rows.
    p.m_bFreezeX = 1, p.m_bFreezeY = 0;
    p.m_fFreezeX[0] = -0.5f, p.m_fFreezeX[1] = 0.5f;
    p.m_fFreezeY[0] = 1.0f, p.m_fFreezeY[1] = 2.0f;
    s.g_bXGrid = 0, s.g_bYGrid = 1;
    doc_.m_bInvertX = 1, doc_.m_bInvertY = 0;
    p.m_bUserTitleX = 1, p.m_bUserTitleY = 0;
    p.m_strTitleX = "Potential", p.m_strTitleY = "Current";
    p.m_strUnitX = "V", p.m_strUnitY = "A";
    p.m_nLongDivX = 4, p.m_nLongDivY = 9;
    p.m_nShortTicksX = 2, p.m_nShortTicksY = 20;
    s.g_nXAxisLabelStyle = 1, s.g_nYAxisLabelStyle = 0;
    struct Row {
        int axis;
        int freeze, grid, invert, titleOn;
        const char *from, *to, *title, *unit;
        int longDiv, shortTicks, style;
    };
    const Row rows[] = {{1, 1, 0, 1, 1, "-0.5", "0.5", "Potential", "V", 4, 2, 1},
                        {2, 0, 1, 0, 0, "1", "2", "Current", "A", 9, 20, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.axis);
        host_.QueueDialog(DialogScript(1035)
                              .Do([&r](platform::Dialog& d) {
                                  EXPECT_EQ(d.Item(253).GetCheck(), r.freeze);
                                  EXPECT_EQ(d.Item(245).GetCheck(), r.grid);
                                  EXPECT_EQ(d.Item(251).GetCheck(), r.invert);
                                  EXPECT_EQ(d.Item(259).GetCheck(), r.titleOn);
                                  EXPECT_EQ(d.GetItemText(254), r.from);
                                  EXPECT_EQ(d.GetItemText(255), r.to);
                                  EXPECT_EQ(d.GetItemText(260), r.title);
                                  EXPECT_EQ(d.GetItemText(498), r.unit);
                                  EXPECT_EQ(d.Item(377).GetCurSel(), r.longDiv);
                                  EXPECT_EQ(d.Item(441).GetCurSel(), r.shortTicks);
                                  // The radio index counts from button 201, so 1 for the X axis is
                                  // the second button, "Engineering".
                                  EXPECT_EQ(d.GetRadioIndex(201), r.style);
                              })
                              .Cancel());
        view_.EditAxisOptions(r.axis);
    }
    EXPECT_EQ(host_.Dialogs().size(), 2u);
    // Point-modify mode opens nothing.
    doc_.m_bPointModifyMode = 1;
    view_.EditAxisOptions(1);
    EXPECT_EQ(host_.Dialogs().size(), 2u);
}

TEST_F(AxisOptionsDialog, AGridColourAloneRewritesTheFileAndRedraws)
{
    doc_.m_nPlotKind = 2; // a data selection of the graph options stays chosen
    const std::string before = test::ReadAll(cfg_);
    host_.AnswerColor(true, Rgb(0, 200, 0));
    host_.QueueDialog(DialogScript(1035).Click(257).Ok());
    view_.EditAxisOptions(2);
    EXPECT_NE(test::ReadAll(cfg_), before);
    CAppSettings read;
    DocConfigValues values;
    // Decodes the file into local structures, which leaves the global settings alone and shows
    // that the colour was really written.
    ASSERT_EQ(ReadConfigBytes(test::ReadAll(cfg_), read, values), CfgReadResult::Read);
    EXPECT_EQ(read.g_clrGrid, Rgb(0, 200, 0));
    EXPECT_EQ(redraws_, 1);
    EXPECT_EQ(doc_.m_nPlotKind, 2);
    EXPECT_EQ(doc_.m_presentParams.m_nDisplayMode, 2);
}

TEST_F(AxisOptionsDialog, LimitsAsTypedTitleKeepsTheZoomFreezeLeavesIt)
{
    doc_.m_bZoomed = 1;
    doc_.m_bZoomMode = 1;
    // The limits run from high to low and the area is zero: both must be taken over as typed,
    // neither swapped nor refused.
    host_.QueueDialog(DialogScript(1035)
                          .SetText(254, "0.7")
                          .SetText(255, "-0.1")
                          .SetText(520, "0")
                          .Check(259)
                          .SetText(260, "E")
                          .SelectText(378, " 90 degree")
                          .Ok());
    view_.EditAxisOptions(1);
    const ParamSet& p = doc_.m_presentParams;
    EXPECT_FLOAT_EQ(p.m_fFreezeX[0], 0.7f);
    EXPECT_FLOAT_EQ(p.m_fFreezeX[1], -0.1f);
    EXPECT_EQ(p.m_fElectrodeArea, 0.0f);
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "E");
    EXPECT_EQ(doc_.m_bZoomed, 1);
    EXPECT_EQ(g_appSettings.g_nYTitleRotation, 0); // taken on the selection change
    // The first pass changed limits and title and kept the zoom; ticking the freeze box is what
    // ends it. The reference p still points into the document, so it shows the new value.
    host_.QueueDialog(DialogScript(1035).Check(253).Ok());
    view_.EditAxisOptions(1);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(p.m_bFreezeX, 1);
}

} // namespace
} // namespace qrx

// The zoom box, the axis drag and Axis Options through mouse scripts. The plot's X axis
// runs 0..0.75 over the frame 2000..9500 (X = (x - 2000) / 10000) and Y 0..7.5e-6
// (Y = (y - 2000) x 1e-9); the expected ranges are worked out by hand from the drag rules.
#include "plot_mouse_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/command.h"
#include "view/mouse/axis_options.h"

namespace qrx::testing_mouse {
namespace {

using platform::GfxRecord;

class ZoomDragTest : public PlotMouseTest {
protected:
    void Zoom(int x0, int y0, int x1, int y1)
    {
        Send(MouseMessage::MouseMove, x0, y0);
        Send(MouseMessage::LButtonDown, x0, y0);
        Send(MouseMessage::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2, platform::MK_LBUTTON);
        Send(MouseMessage::MouseMove, x1, y1, platform::MK_LBUTTON);
        Send(MouseMessage::LButtonUp, x1, y1);
    }
    // A drag along the X band (y = 1700) or the Y band (x = 1700).
    void DragX(int from, int to)
    {
        Send(MouseMessage::MouseMove, from, 1700);
        Send(MouseMessage::LButtonDown, from, 1700);
        Send(MouseMessage::MouseMove, to, 1700, platform::MK_LBUTTON);
        Send(MouseMessage::LButtonUp, to, 1700);
    }
    void DragY(int from, int to)
    {
        Send(MouseMessage::MouseMove, 1700, from);
        Send(MouseMessage::LButtonDown, 1700, from);
        Send(MouseMessage::MouseMove, 1700, to, platform::MK_LBUTTON);
        Send(MouseMessage::LButtonUp, 1700, to);
    }
    void ExpectX(float lo, float hi)
    {
        EXPECT_NEAR(view_.m_fXMin, lo, 1e-6);
        EXPECT_NEAR(view_.m_fXMax, hi, 1e-6);
    }
};

TEST_F(ZoomDragTest, BoxGivesTheSameRangesInBothDirections)
{
    doc_.m_bZoomMode = 1;
    doc_.m_displayedParams.m_nLongDivX = 5;
    Zoom(3000, 3000, 6000, 7000);
    ExpectX(0.1f, 0.4f);
    EXPECT_NEAR(view_.m_fYMin, 1e-6, 1e-12);
    EXPECT_NEAR(view_.m_fYMax, 5e-6, 1e-12);
    EXPECT_EQ(doc_.m_bZoomed, 1);
    EXPECT_EQ(doc_.m_displayedParams.m_nLongDivX, 0);
    EXPECT_EQ(doc_.m_bZoomMode, 1); // the mode stays on

    Layout();
    doc_.m_bZoomed = 0;
    Zoom(6000, 7000, 3000, 3000);
    ExpectX(0.1f, 0.4f);
    EXPECT_NEAR(view_.m_fYMin, 1e-6, 1e-12);
    EXPECT_NEAR(view_.m_fYMax, 5e-6, 1e-12);

    // A release outside the frame is clamped onto its edges.
    Layout();
    Zoom(3000, 3000, 9900, 9900);
    ExpectX(0.1f, 0.75f);
    EXPECT_NEAR(view_.m_fYMax, 7.5e-6, 1e-12);
}

TEST_F(ZoomDragTest, BoxIsDrawnAndErasedInNotMode)
{
    doc_.m_bZoomMode = 1;
    Zoom(3000, 3000, 6000, 7000);
    int lines = 0;
    for (const GfxRecord& r : surface_.Recorder().Records())
        if (r.kind == GfxRecord::Kind::Polyline) {
            ++lines;
            EXPECT_EQ(r.state.rop2, platform::R2_NOT);
        }
    // Each box is four sides: the first move draws one, the second erases it and draws
    // another, the release erases that.
    EXPECT_EQ(lines, 4 * 4);
    // A press outside the frame starts nothing.
    Send(MouseMessage::LButtonDown, 1000, 5000);
    EXPECT_EQ(view_.m_bDragging, 0);
}

TEST_F(ZoomDragTest, TooSmallABoxIsDropped)
{
    doc_.m_bZoomMode = 1;
    doc_.m_displayedParams.m_nShortTicksY = 3;
    // X from 0.5 to 0.50075 over the frame: x = 2400 gives 0.50004.
    Layout(0.5f, 0.50075f, 0.0f, 7.5e-6f);
    Zoom(2000, 3000, 2400, 7000);
    EXPECT_NEAR(view_.m_fZoomX[0], 0.5, 2e-7);
    EXPECT_NEAR(view_.m_fZoomX[1], 0.50004, 2e-7);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_FLOAT_EQ(view_.m_fXMin, 0.5f);
    EXPECT_FLOAT_EQ(view_.m_fXMax, 0.50075f);
    // The ticks become automatic all the same.
    EXPECT_EQ(doc_.m_displayedParams.m_nShortTicksY, 0);
}

TEST_F(ZoomDragTest, AxisDragKeepsTheEdgeTheTableNames)
{
    struct Case {
        const char* name;
        int from, to;
        bool reversed;
        float lo, hi;
    } cases[] = {
        // right half to left half: the right edge's 0.75 stays; 0.75 - 1500/4500 x 0.75
        {"right half to left half", 8000, 5000, false, 0.5f, 0.75f},
        // right half to beyond the right end: the left edge stays; 6000/7800 x 0.75
        {"right half past the right end", 8000, 9800, false, 0.0f, 0.75f * 6000 / 7800},
        // both left of the frame: the right edge stays; 0.75 - 8500/9000 x 0.75
        {"left of the frame", 1000, 500, false, 0.75f - 0.75f * 8500 / 9000, 0.75f},
        // left half to right half: the right edge stays; 0.75 - 4500/1500 x 0.75
        {"left half to right half", 5000, 8000, false, -1.5f, 0.75f},
        // reversed: keeping the left edge's value (the maximum) moves the minimum
        {"reversed, left edge kept", 8000, 9800, true, 0.75f - 0.75f * 6000 / 7800, 0.75f},
        {"reversed, right edge kept", 8000, 5000, true, 0.0f, 0.25f},
    };
    for (const Case& c : cases) {
        Layout();
        doc_.m_bZoomed = 0;
        doc_.m_bInvertX = c.reversed ? 1 : 0;
        doc_.m_displayedParams.m_nLongDivY = 4;
        DragX(c.from, c.to);
        EXPECT_NEAR(view_.m_fXMin, c.lo, 1e-6) << c.name;
        EXPECT_NEAR(view_.m_fXMax, c.hi, 1e-6) << c.name;
        EXPECT_EQ(doc_.m_bZoomed, 1) << c.name;
        EXPECT_EQ(doc_.m_displayedParams.m_nLongDivY, 0) << c.name;
    }
    // The Y axis the same way: upper half to lower half keeps the top.
    Layout();
    doc_.m_bInvertX = 0;
    DragY(8000, 5000);
    EXPECT_NEAR(view_.m_fYMin, 7.5e-6 - 7.5e-6 * 1500 / 4500, 1e-12);
    EXPECT_NEAR(view_.m_fYMax, 7.5e-6, 1e-12);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ZoomDragTest, DragsThatCannotScaleChangeNothing)
{
    struct Case {
        const char* name;
        int from, to;
        bool message;
    } cases[] = {
        {"beyond the left to beyond the right", 1000, 9800, true},
        {"beyond the right to beyond the left", 9800, 1000, true},
        {"shorter than the threshold", 8000, 8020, false},
        // Releases on the edge whose value stays leave no span to scale by.
        {"beyond the right onto the left edge", 9800, 2000, false},
        {"left half onto the right edge", 3000, 9500, false},
    };
    for (const Case& c : cases) {
        Layout();
        doc_.m_bZoomed = 0;
        host_.ClearRecords();
        DragX(c.from, c.to);
        EXPECT_FLOAT_EQ(view_.m_fXMin, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(view_.m_fXMax, 0.75f) << c.name;
        EXPECT_EQ(doc_.m_bZoomed, 0) << c.name;
        EXPECT_EQ(view_.m_bDragging, 0) << c.name;
        ASSERT_EQ(host_.MessageBoxes().size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(host_.MessageBoxes()[0].request.text, "No axis operation is taken for the range selected.");
            EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error");
        }
    }
    // A release after the pointer left the band completes nothing.
    Layout();
    Send(MouseMessage::MouseMove, 8000, 1700);
    Send(MouseMessage::LButtonDown, 8000, 1700);
    Send(MouseMessage::MouseMove, 5000, 5000, platform::MK_LBUTTON);
    Send(MouseMessage::LButtonUp, 5000, 5000);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_FLOAT_EQ(view_.m_fXMin, 0.0f);
}

// The Axis Options dialog with answers from the test.
class ScriptedAxisOptions : public COptionXBase {
public:
    std::function<int(COptionXBase&)> answer;
    int DoModal() override { return answer(*this); }
};

class AxisOptionsTest : public ZoomDragTest {
protected:
    void SetUp() override
    {
        ZoomDragTest::SetUp();
        const char* home = std::getenv("QRX_HOME");
        cfg_ = std::string(home ? home : ".") + "/axis_options_test.cfg";
        std::remove(cfg_.c_str());
        doc_.m_strCfgPath = cfg_;
        doc_.m_cfgStatus.m_szFullName.clear();
        SetAxisOptionsDialogFactory([this] {
            auto dlg = std::make_unique<ScriptedAxisOptions>();
            dlg->answer = [this](COptionXBase& d) {
                ++shown_;
                seen_ = std::make_unique<ScriptedAxisOptions>();
                static_cast<COptionXBase&>(*seen_) = d;
                return answer_(d);
            };
            return dlg;
        });
    }
    void TearDown() override
    {
        SetAxisOptionsDialogFactory(nullptr);
        ZoomDragTest::TearDown();
    }

    std::string cfg_;
    int shown_ = 0;
    std::unique_ptr<ScriptedAxisOptions> seen_;
    std::function<int(COptionXBase&)> answer_ = [](COptionXBase&) { return platform::IDOK; };
};

TEST_F(AxisOptionsTest, TitleChangeKeepsTheZoomAndIsWrittenToTheConfiguration)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_fFreezeX[0] = -0.2f, p.m_fFreezeX[1] = 0.8f;
    p.m_strTitleX = "E";
    doc_.m_bZoomed = 1;
    answer_ = [](COptionXBase& d) {
        d.m_bTitleOn = 1;
        d.m_strTitle = "Potential";
        d.m_strUnit = "mV";
        d.m_strReferenceElectrode = "Ag/AgCl";
        return platform::IDOK;
    };
    // Double click on the X band.
    Send(MouseMessage::LButtonDblClk, 5000, 1700);
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(seen_->m_nAxis, 1);
    EXPECT_FLOAT_EQ(seen_->m_fFrom, -0.2f);
    EXPECT_FLOAT_EQ(seen_->m_fTo, 0.8f);
    EXPECT_EQ(seen_->m_strTitle, "E");
    EXPECT_EQ(doc_.m_bZoomed, 1);
    EXPECT_EQ(p.m_bUserTitleX, 1);
    EXPECT_EQ(doc_.m_displayedParams.m_bUserTitleX, 1);
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "Potential");
    EXPECT_EQ(doc_.m_displayedParams.m_strUnitX, "mV");
    EXPECT_EQ(doc_.m_displayedParams.m_strRefElectrode, "Ag/AgCl");
    EXPECT_FLOAT_EQ(doc_.m_displayedParams.m_fFreezeX[1], 0.8f);
    EXPECT_TRUE(std::filesystem::exists(cfg_));
    EXPECT_EQ(doc_.m_bPlotReady, 1);
}

TEST_F(AxisOptionsTest, FreezeSwitchDropsTheZoomAndCancelChangesNothing)
{
    doc_.m_bZoomed = 1;
    answer_ = [](COptionXBase& d) {
        d.m_bFreeze = 1;
        d.m_strTitle = "ignored";
        return platform::IDCANCEL;
    };
    view_.EditAxisOptions(2);
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(seen_->m_nAxis, 2);
    EXPECT_EQ(doc_.m_bZoomed, 1);
    EXPECT_EQ(doc_.m_presentParams.m_bFreezeY, 0);
    EXPECT_FALSE(std::filesystem::exists(cfg_));

    answer_ = [](COptionXBase& d) {
        d.m_bFreeze = 1;
        return platform::IDOK;
    };
    view_.EditAxisOptions(2);
    EXPECT_EQ(doc_.m_bZoomed, 0);
    EXPECT_EQ(doc_.m_presentParams.m_bFreezeY, 1);
}

TEST_F(AxisOptionsTest, NothingOpensInTheMarkingModesOrForAnotherAxis)
{
    doc_.m_bPointModifyMode = 1;
    view_.EditAxisOptions(1);
    doc_.m_bPointModifyMode = 0;
    doc_.m_bBaselineMode = 1;
    view_.EditAxisOptions(2);
    doc_.m_bBaselineMode = 0;
    view_.EditAxisOptions(0);
    view_.EditAxisOptions(3);
    EXPECT_EQ(shown_, 0);
    // A double click in the frame is not an axis.
    Send(MouseMessage::LButtonDblClk, 5000, 5000);
    EXPECT_EQ(shown_, 0);
}

TEST_F(ZoomDragTest, WithoutTheDialogAxisOptionsIsGreyedAndADoubleClickOpensNothing)
{
    SetAxisOptionsDialogFactory(nullptr);
    platform::CmdUI ui(33121);
    ASSERT_TRUE(view_.UpdateCommand(ui));
    EXPECT_FALSE(ui.Enabled());
    Send(MouseMessage::LButtonDblClk, 5000, 1700);
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

} // namespace
} // namespace qrx::testing_mouse

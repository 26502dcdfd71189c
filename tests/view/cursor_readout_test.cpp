// The cursor readout: its words per technique and plot kind (expected strings written from
// the formats by hand, with the three-digit exponent where a format prints the value
// itself), the text drawn through the recording device context, the lock crosses that
// the first two moves after a paint leave out and a paint forgets, and the blanking.
#include "plot_mouse_fixture.h"

#include <functional>

namespace qrx::testing_mouse {
namespace {

using platform::GfxRecord;

struct ReadoutCase {
    const char* name;
    int tech, kind;
    std::function<void(CLbDoc&)> set;
    float x, y, f;
    const char* expected;
};

TEST_F(PlotMouseTest, ReadoutWordsFollowTechniqueAndPlotKind)
{
    const auto none = [](CLbDoc&) {};
    const ReadoutCase cases[] = {
        {"CV default", 0, 0, none, 0.1234f, 1.23e-6f, 0, "E=0.1234V  i=1.230e-6A  "},
        {"CV second current", 0, 0, [](CLbDoc& d) { d.m_displayedParams.m_bQcm = 1; }, 0.1234f, 1.23e-6f, 0,
         "E=0.1234V  i=1.230e-006A  "},
        {"CV second charge", 0, 0,
         [](CLbDoc& d) { d.m_displayedParams.m_bQcm = 1, d.m_displayedParams.m_nChannelShown = 1; }, 0.1234f, 1.23e-6f,
         0, "E=0.1234V  Q=1.230e-006C  "},
        {"CV second frequency", 0, 0,
         [](CLbDoc& d) { d.m_displayedParams.m_bQcm = 1, d.m_displayedParams.m_nChannelShown = 2; }, 0.1234f, 12.5f, 0,
         "E=0.1234V  dF=12.50Hz  "},
        {"CV aux voltage", 0, 0, [](CLbDoc& d) { d.m_displayedParams.m_bAuxSignal = 1; }, 0.1234f, 0.5f, 0,
         "E=0.1234V  V=0.5000V  "},
        {"CV aux voltage and second resistance", 0, 0,
         [](CLbDoc& d) {
             d.m_displayedParams.m_bAuxSignal = 1, d.m_displayedParams.m_bQcm = 1;
             d.m_displayedParams.m_nChannelShown = 8;
         },
         0.1234f, 3.5f, 0, "E=0.1234V  dR=3.5 Ohm  "},
        {"CV second quantity without words", 0, 0,
         [](CLbDoc& d) { d.m_displayedParams.m_bQcm = 1, d.m_displayedParams.m_nChannelShown = 5; }, 0.1234f, 1.0f, 0,
         ""},
        {"LSV power", 1, 0, [](CLbDoc& d) { d.m_displayedParams.m_nChannelShown = 3; }, 0.1234f, 1.23e-6f, 0,
         "E=0.1234V  P=1.2300e-006W  "},
        {"LSV current control", 1, 0,
         [](CLbDoc& d) { d.m_displayedParams.m_bSecondI = 1, d.m_displayedParams.m_bAuxSignal = 1; }, 0.1234f, 1.23e-6f,
         0, "E=0.1234V  i=1.230e-6A  "},
        {"Tafel kind 1", 3, 1, none, -5.5f, 0.25f, 0, "log(i/A)=-5.5000  E=0.2500V  "},
        {"i-t below 1 s", 11, 0, none, 0.5f, 1.23e-6f, 0, "t=5.00000e-001s  i=1.230e-6A  "},
        {"i-t at 1 s", 11, 0, none, 1.0f, 1.23e-6f, 0, "t=1.000s  i=1.230e-6A  "},
        {"i-t charge", 44, 1, none, 2.5f, 1.23e-6f, 0, "t=2.50s  Q=1.230e-006C  "},
        {"impedance", 14, 0, none, 30.25f, -12.5f, 1000.0f, "x=3.025e+1  y=-1.250e+1  "},
        {"impedance 3-D", 14, 14, none, 30.25f, -12.5f, 1000.0f, ""},
        {"impedance lock", 14, 0, [](CLbDoc&) { g_appSettings.g_bCursorLocked = 1; }, 30.25f, -12.5f, 1000.0f,
         "Freq=1.000e+003  Z\"=-1.250e+1  Z'=3.025e+1  "},
        {"CP", 15, 6, none, 2.5f, 12.5f, 0, "t=2.500e+0s  E=12.5000V  "},
        {"CP second signal", 15, 6, [](CLbDoc& d) { d.m_presentParams.m_bQcm = 1; }, 2.5f, 12.5f, 0,
         "t=2.50s  dF=12.50Hz  "},
        {"TPA without increment", 19, 0, none, 0.1234f, 1.23e-6f, 0, "t=0.12s  i=1.230e-6A  "},
        {"SSF odd kind, voltage", 27, 14, [](CLbDoc& d) { d.m_nPlotKind2 = 1; }, 0.1234f, 1.23e-6f, 0,
         "t=1.234e-1s  V=1.230e-6V  "},
        {"ECN both, impedance spectrum", 37, 5, [](CLbDoc& d) { d.m_displayedParams.m_nEcnMode = 2; }, 0.1234f,
         1.23e-6f, 0, "log Freq=0.12  Log Z=1.230e-6  "},
        {"LVDT voltage", 40, 1, none, 0.1234f, 1.23e-6f, 0, "Time=0.1s  Voltage=0.000001V  "},
        {"a technique without its own words", 6, 3, none, 0.1234f, 1.23e-6f, 0, "E=0.1234V  i=1.230e-6A  "},
        {"X-Y plot", 0, 0, [](CLbDoc& d) { d.m_bXyPlot = 1; }, 0.1234f, 1.23e-6f, 0, "X=1.234e-1  Y=1.230e-6  "},
    };
    for (const ReadoutCase& c : cases) {
        CLbDoc& doc = doc_;
        doc.m_displayedParams = ParamSet();
        doc.m_presentParams = ParamSet();
        doc.m_bXyPlot = 0;
        doc.m_nPlotKind2 = 0;
        g_appSettings.g_bCursorLocked = 0;
        SetTechnique(c.tech, c.kind);
        c.set(doc);
        EXPECT_EQ(view_.ReadoutText(c.x, c.y, c.f), c.expected) << c.name;
    }
}

TEST_F(PlotMouseTest, ReadoutIsWrittenAtTheLineHeightInTheNumericalFont)
{
    g_appSettings.g_clrFont[5] = platform::RGB(10, 20, 30);
    // (3234, 3230) in the frame: X = 0.75 x 1234 / 7500, Y = 7.5e-6 x 1230 / 7500.
    Send(MouseMessage::MouseMove, 3234, 3230);
    const auto& records = surface_.Recorder().Records();
    ASSERT_EQ(Texts().size(), 1u);
    const GfxRecord& text = records.back();
    EXPECT_EQ(text.text.text, "E=0.1234V  i=1.230e-6A  ");
    EXPECT_GT(view_.m_nLineHeight, 0);
    EXPECT_EQ(text.logical.front(), (Point{100, view_.m_nLineHeight}));
    EXPECT_EQ(text.text.color, platform::RGB(10, 20, 30));
    EXPECT_EQ(view_.m_nReadoutLength, 24);
    EXPECT_GE(surface_.Shows(), 1); // on screen at once
}

TEST_F(PlotMouseTest, LockCrossesSkipTwoMovesAfterAPaintAndEraseThemselves)
{
    g_appSettings.g_bCursorLocked = 1;
    const auto notLines = [](const GfxRecord& r) { return r.kind != GfxRecord::Kind::Polyline; };
    const auto lines = [&] {
        std::vector<GfxRecord> out;
        for (const GfxRecord& r : surface_.Recorder().Records())
            if (!notLines(r)) out.push_back(r);
        return out;
    };
    Send(MouseMessage::MouseMove, 4000, 5000);
    Send(MouseMessage::MouseMove, 4000, 5000);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(lines().empty());

    // The third move: the cross at the nearest point (0.25, 2e-6) -> (4500, 4000), in R2_NOT,
    // 100 units across and (int)(1.5 x 100) up and down.
    Send(MouseMessage::MouseMove, 4000, 5000);
    auto drawn = lines();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].logical, (std::vector<Point>{{4400, 4000}, {4600, 4000}}));
    EXPECT_EQ(drawn[1].logical, (std::vector<Point>{{4500, 3850}, {4500, 4150}}));
    for (const GfxRecord& r : drawn) EXPECT_EQ(r.state.rop2, platform::R2_NOT);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "E=0.2500V  i=2.000e-6A  ");

    // The next move erases the old cross before drawing the new one.
    surface_.Recorder().Clear();
    Send(MouseMessage::MouseMove, 6100, 5000); // nearest 0.5 -> (7000, 5000)
    drawn = lines();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].logical.front(), (Point{4400, 4000}));
    EXPECT_EQ(drawn[2].logical.front(), (Point{6900, 5000}));

    // A paint forgets the cross: the two moves after it show nothing, then a cross is drawn
    // without erasing the forgotten one.
    view_.m_nMoveCount = 2;
    surface_.Paint();
    EXPECT_EQ(view_.m_bCursorMarkDrawn, 0);
    Layout();
    surface_.Recorder().Clear();
    Send(MouseMessage::MouseMove, 4000, 5000);
    Send(MouseMessage::MouseMove, 4000, 5000);
    EXPECT_TRUE(lines().empty());
    Send(MouseMessage::MouseMove, 4000, 5000);
    EXPECT_EQ(lines().size(), 2u);

    // Leaving the frame erases it.
    surface_.Recorder().Clear();
    Send(MouseMessage::MouseMove, 9800, 5000);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_EQ(view_.m_bCursorMarkDrawn, 0);
}

TEST_F(PlotMouseTest, LeavingTheFrameBlanksTheReadoutWithTheBackground)
{
    g_appSettings.g_clrBackground = platform::RGB(250, 240, 230);
    Send(MouseMessage::MouseMove, 3234, 3230);
    ASSERT_GT(view_.m_nReadoutLength, 0);
    surface_.Recorder().Clear();
    Send(MouseMessage::MouseMove, 9800, 5000);
    const auto& records = surface_.Recorder().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, GfxRecord::Kind::FillRect);
    EXPECT_EQ(records[0].color, platform::RGB(250, 240, 230));
    EXPECT_EQ(records[0].logical.front(), (Point{100, view_.m_nLineHeight}));
    EXPECT_EQ(records[0].logical.back().y, 0);
    EXPECT_EQ(view_.m_nReadoutLength, 0);
}

} // namespace
} // namespace qrx::testing_mouse

// Annotations through the Insert Text dialog: a double click in the frame opens it, the
// scripted host answers it. The fixture's plot maps X = (x - 2000) / 10000 and
// Y = (y - 2000) x 1e-9.
#include "plot_mouse_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "view/mouse/insert_text_dialog.h"

namespace qrx::testing_mouse {
namespace {

using platform::DialogScript;

class InsertTextTest : public PlotMouseTest {
protected:
    void SetUp() override
    {
        PlotMouseTest::SetUp();
        g_bInsertTextShown = 1;
        doc_.m_textLabels = CLbDoc::TextLabels{};
    }
    void DoubleClick(int x, int y) { Send(MouseMessage::LButtonDblClk, x, y); }
    void Place(int x, int y, const std::string& text)
    {
        host_.QueueDialog(DialogScript(IDD_INSERT_TEXT).SetText(IDC_INSTEXT_TEXT, text).Ok());
        DoubleClick(x, y);
    }
    CLbDoc::TextLabels& T() { return doc_.m_textLabels; }
};

TEST_F(InsertTextTest, NearbyDoubleClickEditsAndAnotherPlotKindAdds)
{
    Place(5000, 5000, "first");
    ASSERT_EQ(T().count, 1);
    EXPECT_EQ(T().text[0], "first");
    EXPECT_NEAR(T().c[0], 0.3, 1e-6);
    EXPECT_NEAR(T().d[0], 3e-6, 1e-12);
    EXPECT_EQ(T().a[0], 0.0f);

    // Within 200 units both ways: the same annotation, its values in the dialog.
    std::string shown;
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT)
                          .Do([&](platform::Dialog& d) { shown = d.GetItemText(IDC_INSTEXT_TEXT); })
                          .SetText(IDC_INSTEXT_TEXT, "edited")
                          .Ok());
    DoubleClick(5150, 4850);
    EXPECT_EQ(shown, "first");
    ASSERT_EQ(T().count, 1);
    EXPECT_EQ(T().text[0], "edited");
    // The reach is x - 200 <= px < x + 200: a click 200 units right of it finds it, 200
    // units left of it does not.
    Place(4800, 5000, "second");
    EXPECT_EQ(T().count, 2);

    // The same spot under another plot kind adds one of that kind.
    doc_.m_nPlotKind = 1;
    Place(5000, 5000, "other kind");
    ASSERT_EQ(T().count, 3);
    EXPECT_EQ(T().a[2], 1.0f);
}

TEST_F(InsertTextTest, EmptyNewTextAddsNothingButStoresTheSettings)
{
    const char* home = std::getenv("QRX_HOME");
    const std::filesystem::path cfg = std::filesystem::path(home ? home : ".") / "insert_text_test.cfg";
    std::filesystem::remove(cfg);
    doc_.m_strCfgPath = cfg.string();
    doc_.m_cfgStatus.m_szFullName.clear();
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT).Click(IDC_INSTEXT_MONOCHROME).Check(IDC_INSTEXT_SHOWN, 0).Ok());
    g_appSettings.g_clrFont[6] = 0x00123456;
    DoubleClick(5000, 5000);
    EXPECT_EQ(T().count, 0);
    EXPECT_EQ(g_appSettings.g_clrFont[6], 0u);
    EXPECT_EQ(g_bInsertTextShown, 0);
    EXPECT_TRUE(std::filesystem::exists(cfg)) << cfg;
    g_bInsertTextShown = 1;
}

TEST_F(InsertTextTest, EraseThenOkDeletesAndMovesTheLaterRowsDown)
{
    Place(3000, 3000, "a");
    Place(5000, 5000, "b");
    Place(7000, 7000, "c");
    ASSERT_EQ(T().count, 3);
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT).SetText(IDC_INSTEXT_ROTATION, "45").Click(IDC_INSTEXT_ERASE).Ok());
    DoubleClick(5000, 5000);
    ASSERT_EQ(T().count, 2);
    EXPECT_EQ(T().text[0], "a");
    EXPECT_EQ(T().text[1], "c");
    EXPECT_NEAR(T().c[1], 0.5, 1e-6);
    EXPECT_EQ(T().b[1], 0.0f);

    // Cancel changes nothing.
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT).Click(IDC_INSTEXT_ERASE).Cancel());
    DoubleClick(3000, 3000);
    EXPECT_EQ(T().count, 2);
}

TEST_F(InsertTextTest, RotationIsZeroTo360)
{
    bool stillOpen = false;
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT)
                          .SetText(IDC_INSTEXT_TEXT, "turned")
                          .SetText(IDC_INSTEXT_ROTATION, "361")
                          .Ok()
                          .Do([&](platform::Dialog& d) { stillOpen = d.IsOpen(); })
                          .SetText(IDC_INSTEXT_ROTATION, "360")
                          .Ok());
    DoubleClick(5000, 5000);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(T().count, 1);
    EXPECT_EQ(T().b[0], 360.0f);
}

TEST_F(InsertTextTest, FontButtonsFillTheStyleTexts)
{
    std::string face, size, style;
    int64_t swatch = -1;
    platform::FontChoice chosen;
    chosen.face = "DejaVu Sans";
    chosen.pointSize = 9;
    chosen.pointTenths = 95;
    chosen.weight = 600;
    chosen.italic = true;
    chosen.color = 0x0000FF00;
    host_.AnswerFont(true, chosen);
    std::string changedStyle;
    host_.QueueDialog(DialogScript(IDD_INSERT_TEXT)
                          .Click(IDC_INSTEXT_DEFAULT)
                          .Do([&](platform::Dialog& d) {
                              face = d.GetItemText(IDC_INSTEXT_FACE);
                              size = d.GetItemText(IDC_INSTEXT_SIZE);
                              style = d.GetItemText(IDC_INSTEXT_STYLE);
                              swatch = d.Item(IDC_INSTEXT_SWATCH).GetFillColor();
                          })
                          .Click(IDC_INSTEXT_CHANGE)
                          .Do([&](platform::Dialog& d) { changedStyle = d.GetItemText(IDC_INSTEXT_STYLE); })
                          .Ok());
    DoubleClick(5000, 5000);
    EXPECT_EQ(face, "Arial Narrow");
    EXPECT_EQ(size, "6");
    EXPECT_EQ(style, "Regular");
    EXPECT_EQ(swatch, 0x00800080); // purple
    EXPECT_EQ(changedStyle, "Demibold Italic");
    const LogFontRecord& lf = g_appSettings.g_fontGraph[7];
    EXPECT_EQ(lf.FaceName(), "DejaVu Sans");
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(g_appSettings.g_nFontSize[6], 9); // 95 tenths
    EXPECT_EQ(g_appSettings.g_clrFont[6], 0x0000FF00u);
}

TEST(InsertTextDialog, StyleTexts)
{
    struct Case {
        int weight;
        int italic;
        const char* text;
    };
    const Case cases[] = {{400, 0, "Regular"},         {499, 1, "Italic"}, {500, 0, "Demibold"},
                          {699, 1, "Demibold Italic"}, {700, 0, "Bold"},   {900, 1, "Bold Italic"}};
    for (const Case& c : cases) {
        LogFontRecord lf;
        lf.lfWeight = c.weight;
        lf.lfItalic = uint8_t(c.italic);
        EXPECT_EQ(CInstext::StyleText(lf), c.text) << c.weight;
    }
}

TEST_F(InsertTextTest, FiftyFirstTextIsRefused)
{
    for (int i = 0; i < 50; ++i) {
        T().a[i] = 0;
        T().c[i] = 0.7f; // all far from the click
        T().d[i] = 7e-6f;
        T().text[i] = "t" + std::to_string(i);
    }
    T().count = 50;
    host_.QueueDialog(
        DialogScript(IDD_INSERT_TEXT).SetText(IDC_INSTEXT_TEXT, "one too many").Click(IDC_INSTEXT_MONOCHROME).Ok());
    g_appSettings.g_clrFont[6] = 0x00123456;
    DoubleClick(3000, 3000);
    EXPECT_EQ(T().count, 50);
    EXPECT_EQ(T().text[49], "t49");
    EXPECT_FALSE(host_.LastMessageText().empty());
    EXPECT_EQ(g_appSettings.g_clrFont[6], 0u); // the shared settings are still taken
}

TEST_F(InsertTextTest, NothingOpensInTheCorrectingModesOrUnderTheCursorLock)
{
    doc_.m_bBaselineMode = 1;
    view_.InsertTextAt(5000, 5000);
    doc_.m_bBaselineMode = 0;
    g_appSettings.g_bCursorLocked = 1;
    view_.InsertTextAt(5000, 5000);
    EXPECT_TRUE(host_.Dialogs().empty());
}

} // namespace
} // namespace qrx::testing_mouse

// The three dialogs of the plot's look driven headless: their controls, exchange and lists
// against the tests' own transcription, the list choices as stored values, the colour and font
// choosers with their custom colours and sizes, Default and Monochrome.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graphopts/dialogs/look_dialogs.h"
#include "platform/scripted/scripted_host.h"
#include "view/mouse/font_chooser.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::FontChoice;
using platform::ScriptedHost;

// Plays scripts against the Axis Options, Color Selection and Font Selection dialogs without a
// display. A test fills the dialog's members, queues chooser answers and a script on the host,
// calls DoModal and then checks the members, which take the edited values on OK. Controls are
// inspected from steps inside the script, while the dialog is open. The tables of ids, lists and
// captions are expected values written out here rather than taken from the dialogs, so a change to
// a dialog must be repeated in them. The style names and the mapping between font items and
// settings are tested without opening a dialog.
class LookDialogs : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    // Items of list `id` while the dialog is open.
    static std::vector<std::string> Items(Dialog& d, int id)
    {
        std::vector<std::string> v;
        platform::Control c = d.Item(id);
        for (int i = 0; i < c.GetCount(); ++i) v.push_back(c.GetItemText(i));
        return v;
    }
    // Hands out queued answers in order and records each chooser as it was opened, so tests can
    // also check the colour, font and custom table passed in.
    ScriptedHost host_;
};

// ---- the tests' own transcription ----

std::vector<std::string> Count(int from, int to)
{
    // Both ends are included: Count(1, 3) gives "1", "2", "3". If from is greater than to, the
    // result is empty.
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}
// "Auto" takes position 0, so the position of every other entry equals its number of divisions:
// position 7 is "7".
const std::vector<std::string> kDivisions = [] {
    std::vector<std::string> v{"Auto"};
    for (auto& s : Count(1, 20)) v.push_back(s);
    return v;
}();
// The position is the stored grid style, from 0 for "Point" to 5 for "Solid Line".
const std::vector<std::string> kGrid = {"Point",        "Dotted Line",     "Dashed Line",
                                        "DashDot Line", "DashDotDot Line", "Solid Line"};
// The leading blank keeps this order in a sorted list: a blank sorts before the digit 2, whereas
// "90 degree" would land after "270 degree" and exchange the two stored values.
const std::vector<std::string> kRotation = {" 90 degree", "270 degree"};
// The position is the stored legend code: "Solid Line" is 0, "Solid Circle" 3 and "Asterisk" 14.
const std::vector<std::string> kSymbols = {"Solid Line",     "Point",          "Frame Circle",  "Solid Circle",
                                           "Frame Square",   "Solid Square",   "Frame Diamond", "Solid Diamond",
                                           "Frame Triangle", "Solid Triangle", "Frame Star",    "Solid Star",
                                           "Normal Cross",   "Diagonal Cross", "Asterisk"};
// The steps are irregular, so the dialog stores the position plus one instead of the number: "1"
// is code 1, "100" at position 11 is code 12.
const std::vector<std::string> kIntervals = {"1",  "2",  "4",   "5",   "8",   "10",  "16",  "20", "32",
                                             "50", "64", "100", "128", "200", "256", "500", "512"};
// Replaces kGrid in list 262 when the technique is 23 and the display is 8; the position is again
// the stored value, with "None" as 0.
const std::vector<std::string> kDensity = {"None", "Sparse", "Generic", "Dense"};
const std::vector<std::string> kColorBars = {"Multi-color", "Two Color",  "Mono-Grey",
                                             "Mono-Red",    "Mono-Green", "Mono-Blue"};

// Colour and Legend rows: swatch, Change, Legend, Size, Interval.
const int kCurveIds[10][5] = {{198, 200, 202, 203, 206}, {199, 201, 221, 233, 241}, {204, 213, 222, 231, 254},
                              {205, 214, 223, 232, 255}, {242, 215, 224, 234, 256}, {243, 216, 225, 235, 257},
                              {244, 217, 226, 236, 258}, {245, 218, 228, 237, 259}, {246, 219, 229, 238, 260},
                              {247, 220, 230, 239, 261}};
// Font Selection rows: face, style, size, swatch, Change.
const int kFontIds[6][5] = {{209, 210, 211, 234, 212}, {213, 214, 215, 235, 216}, {217, 218, 219, 236, 220},
                            {221, 222, 223, 237, 224}, {225, 226, 227, 238, 228}, {229, 230, 231, 239, 232}};

// Writes the bindings as one line of text in the order they were made: control id, a letter for
// the kind, and for a text its maximum length. "484:t32" is a text of up to 32 characters in
// control 484. An unexpected kind becomes a question mark and so fails the comparison.
std::string Describe(const Dialog& d)
{
    std::ostringstream s;
    for (const platform::Binding& b : d.GetBindings().List()) {
        s << b.controlId << ':';
        switch (b.kind) {
        case platform::BindKind::Check: s << 'c'; break;
        case platform::BindKind::Float: s << 'f'; break;
        case platform::BindKind::Text: s << 't' << b.maxChars; break;
        case platform::BindKind::ComboIndex: s << 'l'; break;
        case platform::BindKind::Radio: s << 'r'; break;
        default: s << '?'; break;
        }
        // A range is added as [min,max]. The expected string for Axis Options has none, so a limit
        // newly put on a number there would fail the test.
        if (b.HasRange()) s << '[' << *b.min << ',' << *b.max << ']';
        s << ' ';
    }
    return s.str();
}

TEST_F(LookDialogs, TemplatesMatchTheTestsOwnTableOfIdsLimitsAndLists)
{
    {
        COptionX d;
        EXPECT_EQ(d.TemplateId(), 1035);
        EXPECT_EQ(d.Template().caption, "Axis Options");
        EXPECT_EQ(Describe(d), "530:c 483:c 253:c 245:c 251:c 259:c 484:t32 255:f 254:f 260:t60 498:t10 201:r 377:l "
                               "441:l 520:f ");
        // These controls do not appear in the string above because they have no binding. That
        // includes the lists 240, 262 and 378, whose values still have to be stored, as
        // AxisOptionsListsStoreTheirValues checks.
        for (int id : {209, 210, 211, 213, 214, 215, 234, 235, 240, 250, 252, 256, 257, 262, 378, 212, 216, 202, 1, 2})
            EXPECT_TRUE(d.HasControl(id)) << id;
        const std::map<int, std::string> captions = {{530, "C&urrent Density"}, {483, "E &vs Reference Electrode"},
                                                     {253, "&Freeze:"},         {245, "&Grid"},
                                                     {251, "&Invert"},          {259, "&Title:"},
                                                     {201, "Scientific"},       {202, "Engineering"},
                                                     {212, "Change"},           {216, "Change"},
                                                     {256, "Change"},           {257, "Change"}};
        for (auto& [id, text] : captions) EXPECT_EQ(d.Template().Find(id)->caption, text) << id;
        // The thickness list starts at 1, so the member is given a value that has an entry.
        d.m_nAxisThickness = 1;
        // The lists are read in a script step because their items are there only while the dialog
        // is open; Cancel then ends the modal loop.
        host_.QueueDialog(DialogScript(1035)
                              .Do([](Dialog& dlg) {
                                  EXPECT_EQ(Items(dlg, 377), kDivisions);
                                  EXPECT_EQ(Items(dlg, 441), kDivisions);
                                  EXPECT_EQ(Items(dlg, 240), Count(1, 10));
                                  EXPECT_EQ(Items(dlg, 262), kGrid);
                                  EXPECT_EQ(Items(dlg, 378), kRotation);
                              })
                              .Cancel());
        d.DoModal();
    }
    {
        CColor d;
        EXPECT_EQ(d.TemplateId(), 142);
        EXPECT_EQ(d.Template().caption, "Color Selection");
        for (auto& row : kCurveIds)
            for (int id : row) EXPECT_TRUE(d.HasControl(id)) << id;
        for (int id : {250, 251, 262, 248, 249, 252, 253, 240, 263, 1, 2, 57670, 207, 1193})
            EXPECT_TRUE(d.HasControl(id)) << id;
        EXPECT_EQ(d.Template().Find(207)->caption, "&Default");
        EXPECT_EQ(d.Template().Find(1193)->caption, "&Monochrome");
        EXPECT_EQ(d.Template().Find(57670)->caption, "&Help");
        // Apart from labels, buttons and group boxes the dialog may hold only drop-down lists, so
        // no value can be typed and a stored code comes from a list entry.
        for (const auto& c : d.Template().controls)
            if (c.kind != platform::ControlKind::Static && c.kind != platform::ControlKind::PushButton &&
                c.kind != platform::ControlKind::GroupBox) {
                EXPECT_EQ(c.kind, platform::ControlKind::DropList) << c.id;
            }
        // Sizes and interval codes both count from 1, so 0 would have no entry in either list.
        std::fill(std::begin(d.m_nSize), std::end(d.m_nSize), 1);
        std::fill(std::begin(d.m_nInterval), std::end(d.m_nInterval), 1);
        host_.QueueDialog(DialogScript(142)
                              .Do([](Dialog& dlg) {
                                  for (auto& row : kCurveIds) {
                                      EXPECT_EQ(Items(dlg, row[2]), kSymbols);
                                      EXPECT_EQ(Items(dlg, row[3]), Count(1, 32));
                                      EXPECT_EQ(Items(dlg, row[4]), kIntervals);
                                  }
                                  EXPECT_EQ(Items(dlg, 262), kGrid);
                                  EXPECT_EQ(Items(dlg, 263), kColorBars);
                                  EXPECT_EQ(Items(dlg, 240), Count(1, 10));
                              })
                              .Cancel());
        d.DoModal();
    }
    {
        CFontDlg d;
        EXPECT_EQ(d.TemplateId(), 153);
        EXPECT_EQ(d.Template().caption, "Font Selection");
        for (auto& row : kFontIds)
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(d.HasControl(row[i])) << row[i];
                // The face, style and size boxes are shown, not edited.
                if (i < 3) { EXPECT_FALSE(d.Template().Find(row[i])->enabled) << row[i]; }
            }
        // A sorted list puts its entries in its own order, whatever order they are added in, so
        // the check of the items below depends on this style as well as on the texts.
        EXPECT_TRUE(d.Template().Find(377)->style & platform::kStyleSort);
        for (int id : {1, 2, 57670, 207, 1193}) EXPECT_TRUE(d.HasControl(id)) << id;
        host_.QueueDialog(DialogScript(153).Do([](Dialog& dlg) { EXPECT_EQ(Items(dlg, 377), kRotation); }).Cancel());
        d.DoModal();
    }
}

// ---- Axis Options ----

TEST_F(LookDialogs, AxisOptionsListsStoreTheirValues)
{
    struct Row {
        int list;
        int position;
        // A pointer to member lets one loop check a different field of the dialog in each row.
        int COptionXBase::*member;
        int stored;
    };
    // The first and last entries show where each list starts. Thickness stores the position plus
    // one, so positions 0 and 9 give 1 and 10; the other lists store the position itself.
    const std::vector<Row> rows = {
        {377, 0, &COptionXBase::m_nLongDivisions, 0},  {377, 20, &COptionXBase::m_nLongDivisions, 20},
        {441, 0, &COptionXBase::m_nShortTicks, 0},     {441, 20, &COptionXBase::m_nShortTicks, 20},
        {240, 0, &COptionXBase::m_nAxisThickness, 1},  {240, 9, &COptionXBase::m_nAxisThickness, 10},
        {262, 5, &COptionXBase::m_nGridLine, 5},       {378, 0, &COptionXBase::m_nYTitleRotation, 0},
        {378, 1, &COptionXBase::m_nYTitleRotation, 1},
    };
    for (const Row& r : rows) {
        COptionX d;
        d.m_nAxisThickness = 3;
        // Starts from the opposite rotation, so selecting position 0 or 1 in list 378 has to
        // change the member and cannot pass by keeping its old value.
        d.m_nYTitleRotation = r.position == 0 ? 1 : 0;
        host_.QueueDialog(DialogScript(1035).Select(r.list, r.position).Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK);
        EXPECT_EQ(d.*r.member, r.stored) << r.list << " at " << r.position;
    }
    // A stored thickness of 3 opens with "3" selected; stored divisions open at their entry.
    COptionX d;
    d.m_nAxisThickness = 3;
    d.m_nLongDivisions = 7;
    d.m_nShortTicks = 0;
    d.m_nYTitleRotation = 0;
    host_.QueueDialog(DialogScript(1035)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.Item(240).GetItemText(dlg.Item(240).GetCurSel()), "3");
                              EXPECT_EQ(dlg.Item(377).GetItemText(dlg.Item(377).GetCurSel()), "7");
                              EXPECT_EQ(dlg.Item(441).GetItemText(dlg.Item(441).GetCurSel()), "Auto");
                              EXPECT_EQ(dlg.Item(378).GetItemText(dlg.Item(378).GetCurSel()), " 90 degree");
                          })
                          .Ok());
    d.DoModal();
    // OK without a change must give back the same value. A wrong offset in only one direction
    // would move the thickness by one each time the dialog is used.
    EXPECT_EQ(d.m_nAxisThickness, 3);
}

TEST_F(LookDialogs, AxisOptionsColoursUseTheCustomColoursAndFontsShowTheirStyle)
{
    COptionX d;
    d.m_crGrid = Rgb(64, 128, 0);
    d.m_crAxis = Rgb(0, 0, 128);
    // Every slot gets its own grey, so a shifted or partly copied table shows up, for instance in
    // slot 15.
    for (int i = 0; i < 16; ++i) d.m_crCustom[i] = Rgb(i, i, i);
    d.m_lfLabel.lfWeight = 600;
    d.m_lfLabel.SetFaceName("Arial Narrow");
    d.m_nLabelSize = 11;
    d.m_lfTitle.lfWeight = 700;
    d.m_lfTitle.lfItalic = 1;
    d.m_lfTitle.SetFaceName("Times New Roman");
    d.m_nTitleSize = 16;
    // The three answers belong to the clicks on 257, 256 and 216 in that order: grid accepted,
    // axis cancelled, title font accepted.
    host_.AnswerColorEditingCustom(true, Rgb(1, 2, 3), 4, Rgb(9, 9, 9)); // grid
    host_.AnswerColor(false, Rgb(7, 7, 7));                              // axis: cancelled
    FontChoice f;
    f.face = "Courier New";
    f.weight = 400;
    f.italic = true;
    f.pointSize = 10;
    // The chooser reports 10.5 points in tenths beside a whole size of 10; both the size box and
    // the stored size must show 10.
    f.pointTenths = 105;
    f.color = Rgb(200, 0, 0);
    host_.AnswerFont(true, f);
    host_.QueueDialog(DialogScript(1035)
                          .Do([](Dialog& dlg) {
                              // The first step sees the dialog as opened: the style text comes
                              // from weight and italic, so 600 reads "Demibold" and 700 with
                              // italic "Bold Italic", and the size box shows m_nLabelSize.
                              EXPECT_EQ(dlg.GetItemText(209), "Arial Narrow");
                              EXPECT_EQ(dlg.GetItemText(210), "Demibold");
                              EXPECT_EQ(dlg.GetItemText(211), "11");
                              EXPECT_EQ(dlg.GetItemText(214), "Bold Italic");
                              EXPECT_EQ(dlg.Item(250).GetFillColor(), Rgb(64, 128, 0));
                          })
                          .Click(257)
                          .Click(256)
                          .Click(216)
                          .Do([](Dialog& dlg) {
                              // Swatches and font boxes must follow an accepted choice at once,
                              // before OK is pressed.
                              EXPECT_EQ(dlg.Item(250).GetFillColor(), Rgb(1, 2, 3));
                              EXPECT_EQ(dlg.Item(235).GetFillColor(), Rgb(200, 0, 0));
                              EXPECT_EQ(dlg.GetItemText(213), "Courier New");
                              EXPECT_EQ(dlg.GetItemText(214), "Italic");
                              EXPECT_EQ(dlg.GetItemText(215), "10");
                          })
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    ASSERT_EQ(host_.ColorDialogs().size(), 2u);
    EXPECT_TRUE(host_.ColorDialogs()[0].full);
    EXPECT_EQ(host_.ColorDialogs()[0].initial, Rgb(64, 128, 0));
    EXPECT_EQ(host_.ColorDialogs()[0].customIn[15], Rgb(15, 15, 15));
    EXPECT_EQ(host_.ColorDialogs()[1].customIn[4], Rgb(9, 9, 9)); // the edited table goes on
    EXPECT_EQ(d.m_crGrid, Rgb(1, 2, 3));
    // The cancelled chooser offered another colour, which must not be taken.
    EXPECT_EQ(d.m_crAxis, Rgb(0, 0, 128));
    EXPECT_EQ(d.m_crCustom[4], Rgb(9, 9, 9));
    EXPECT_EQ(d.m_nTitleSize, 10); // 10.5 points
    EXPECT_EQ(d.m_crTitle, Rgb(200, 0, 0));
    EXPECT_EQ(d.m_lfTitle.FaceName(), "Courier New");
    EXPECT_EQ(d.m_lfTitle.lfItalic, 1);
    EXPECT_EQ(d.m_lfTitle.lfWeight, 400);
    ASSERT_EQ(host_.FontDialogs().size(), 1u);
    // The font chooser has to open on the title's former face and size, so the user starts from
    // the current choice.
    EXPECT_EQ(host_.FontDialogs()[0].face, "Times New Roman");
    EXPECT_EQ(host_.FontDialogs()[0].pointSize, 16);
}

TEST_F(LookDialogs, AxisOptionsKeepsReversedLimitsAndAZeroArea)
{
    COptionX d;
    d.m_nAxisThickness = 1;
    // Control 254 is the start of the range, 255 its end and 520 the electrode area; a descending
    // range and a zero area both pass OK unchanged.
    host_.QueueDialog(DialogScript(1035).SetText(254, "0.8").SetText(255, "-0.2").SetText(520, "0").Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_FLOAT_EQ(d.m_fFrom, 0.8f);
    EXPECT_FLOAT_EQ(d.m_fTo, -0.2f);
    EXPECT_EQ(d.m_fElectrodeArea, 0.0f);
    // Texts beyond their limits are refused with the framework's message; the dialog stays.
    COptionX e;
    // Cancel must follow OK in the script because the refused text keeps the dialog open; the
    // result IDCANCEL proves that OK did not close it.
    host_.QueueDialog(DialogScript(1035).SetText(254, "x").Ok().Cancel());
    EXPECT_EQ(e.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host_.LastMessageText(), "Enter a number.");
}

TEST(LookStyleNames, WeightAndItalicGiveTheStyleText)
{
    struct Row {
        int weight;
        int italic;
        const char* name;
    };
    // The weights sit on both sides of the limits: up to 499 is regular, 500 to 699 is demibold,
    // from 700 on is bold. Italic is appended to the weight's name, except that a regular weight
    // with italic reads just "Italic".
    const Row rows[] = {{499, 0, "Regular"},  {400, 1, "Italic"},   {500, 1, "Demibold Italic"},
                        {600, 0, "Demibold"}, {699, 0, "Demibold"}, {700, 1, "Bold Italic"},
                        {700, 0, "Bold"},     {900, 0, "Bold"}};
    for (const Row& r : rows) {
        LogFontRecord lf;
        lf.lfWeight = r.weight;
        lf.lfItalic = uint8_t(r.italic);
        EXPECT_EQ(FontStyleName(lf), r.name) << r.weight << " " << r.italic;
    }
}

// ---- Color and Legend ----

void FillColor(CColor& d, const CAppSettings& s)
{
    // Legend 3, size 5 and interval 2 differ from the values Default sets, 0, 1 and 1, so the
    // tests can tell a reset row from one that was kept.
    for (int i = 0; i < 10; ++i) {
        d.m_crCurve[i] = s.g_clrCurve[i];
        d.m_nLegend[i] = 3;
        d.m_nSize[i] = 5;
        d.m_nInterval[i] = 2;
    }
    d.m_crBackground = Rgb(1, 1, 1);
    d.m_crGrid = Rgb(2, 2, 2);
    d.m_crAxis = Rgb(3, 3, 3);
    d.m_nGridStyle = 3;
    d.m_nThickness = 4;
    d.m_nColorBar = 2;
    // Each slot has its own red value, 10 to 25, so a changed or moved custom colour is noticed.
    for (int i = 0; i < 16; ++i) d.m_crCustom[i] = Rgb(10 + i, 0, 0);
}

TEST_F(LookDialogs, ColorListsStoreCodesAndTheIntervalCodeIsTheViewsStep)
{
    CColor d;
    FillColor(d, CAppSettings());
    // Takes the interval from row 3, the size from row 9 and the legend from row 0, so a list
    // wired to the wrong curve is caught.
    host_.QueueDialog(DialogScript(142)
                          .SelectText(kCurveIds[3][4], "100")
                          .SelectText(kCurveIds[9][3], "32")
                          .SelectText(kCurveIds[0][2], "Asterisk")
                          .SelectText(240, "10")
                          .SelectText(262, "Solid Line")
                          .SelectText(263, "Mono-Blue")
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_nInterval[3], 12);
    // Ties the dialog to the view: the code 12 written here must be read there as a step of 100
    // points. A change to the interval list needs the same change in the view's table.
    EXPECT_EQ(CLbView::PointIntervalStep(d.m_nInterval[3]), 100);
    // Sizes are stored as the number shown, because their list runs from 1 without gaps.
    EXPECT_EQ(d.m_nSize[9], 32);
    EXPECT_EQ(d.m_nLegend[0], 14);
    EXPECT_EQ(d.m_nThickness, 10);
    EXPECT_EQ(d.m_nGridStyle, 5);
    EXPECT_EQ(d.m_nColorBar, 5);
    EXPECT_EQ(d.m_nInterval[2], 2); // untouched rows keep theirs
}

TEST_F(LookDialogs, ColorDefaultTwiceKeepsTheListsAndTheCustomColours)
{
    CColor d;
    FillColor(d, CAppSettings());
    // FillColor copies the curve colours from fresh settings, so they are overwritten here;
    // otherwise Default might find its own colours already in place and the test would prove
    // nothing.
    for (ColorRef& c : d.m_crCurve) c = Rgb(5, 5, 5);
    // The second press is the point of the test: if Default filled the lists again without
    // emptying them, the symbols would number 30 instead of 15.
    host_.QueueDialog(DialogScript(142)
                          .Click(207)
                          .Click(207)
                          .Do([](Dialog& dlg) {
                              for (auto& row : kCurveIds) {
                                  EXPECT_EQ(dlg.Item(row[2]).GetCount(), 15);
                                  EXPECT_EQ(dlg.Item(row[3]).GetCount(), 32);
                                  EXPECT_EQ(dlg.Item(row[4]).GetCount(), 17);
                                  EXPECT_EQ(dlg.Item(row[2]).GetCurSel(), 0);
                                  EXPECT_EQ(dlg.Item(row[4]).GetCurSel(), 0);
                              }
                              EXPECT_EQ(dlg.Item(240).GetCount(), 10);
                              EXPECT_EQ(dlg.Item(262).GetCount(), 6);
                              EXPECT_EQ(dlg.Item(263).GetCount(), 6);
                              EXPECT_EQ(dlg.Item(262).GetCurSel(), 0);
                              EXPECT_EQ(dlg.Item(263).GetCurSel(), 2); // the colour bar stays
                              EXPECT_EQ(dlg.Item(198).GetFillColor(), Rgb(255, 0, 0));
                          })
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    // The default colours of the curves, transcribed.
    const ColorRef curves[10] = {Rgb(255, 0, 0),   Rgb(0, 0, 255),  Rgb(128, 0, 0),   Rgb(0, 128, 0),
                                 Rgb(0, 0, 128),   Rgb(0, 255, 0),  Rgb(128, 128, 0), Rgb(128, 0, 128),
                                 Rgb(0, 128, 128), Rgb(0, 192, 192)};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d.m_crCurve[i], curves[i]) << i;
        EXPECT_EQ(d.m_nLegend[i], 0);
        EXPECT_EQ(d.m_nSize[i], 1);
        EXPECT_EQ(d.m_nInterval[i], 1);
    }
    EXPECT_EQ(d.m_crBackground, Rgb(255, 255, 255));
    EXPECT_EQ(d.m_crGrid, Rgb(64, 128, 0));
    EXPECT_EQ(d.m_crAxis, Rgb(0, 0, 128));
    EXPECT_EQ(d.m_nGridStyle, 0);
    EXPECT_EQ(d.m_nThickness, 1);
    EXPECT_EQ(d.m_nColorBar, 2);
    // Default resets the dialog's colours and styles but not the user's custom colours, which must
    // come out as FillColor set them.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.m_crCustom[i], Rgb(10 + i, 0, 0));
}

// Monochrome paints curves, grid and axes black on a white background. Legends, sizes, intervals,
// grid style, thickness and colour bar must keep the values from FillColor, which is why those are
// not default values.
TEST_F(LookDialogs, ColorMonochromeChangesColoursOnly)
{
    CColor d;
    FillColor(d, CAppSettings());
    host_.QueueDialog(DialogScript(142).Click(1193).Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d.m_crCurve[i], Rgb(0, 0, 0));
        EXPECT_EQ(d.m_nLegend[i], 3);
        EXPECT_EQ(d.m_nSize[i], 5);
        EXPECT_EQ(d.m_nInterval[i], 2);
    }
    EXPECT_EQ(d.m_crBackground, Rgb(255, 255, 255));
    EXPECT_EQ(d.m_crGrid, Rgb(0, 0, 0));
    EXPECT_EQ(d.m_crAxis, Rgb(0, 0, 0));
    EXPECT_EQ(d.m_nGridStyle, 3);
    EXPECT_EQ(d.m_nThickness, 4);
    EXPECT_EQ(d.m_nColorBar, 2);
}

TEST_F(LookDialogs, ColorSecmImageOffersTheDensitiesAndDefaultsToSparseMultiColour)
{
    CColor d;
    FillColor(d, CAppSettings());
    // Technique 23 and display 8 together switch list 262 from grid styles to densities, so the
    // stored 3 now means "Dense" and not "DashDot Line".
    d.m_nTechnique = 23;
    d.m_nSecmDisplay = 8;
    d.m_nGridStyle = 3;
    host_.QueueDialog(DialogScript(142)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(Items(dlg, 262), kDensity);
                              EXPECT_EQ(dlg.Item(262).GetCurSel(), 3);
                          })
                          .Click(207)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.Item(262).GetItemText(dlg.Item(262).GetCurSel()), "Sparse");
                              EXPECT_EQ(dlg.Item(263).GetItemText(dlg.Item(263).GetCurSel()), "Multi-color");
                          })
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    // In this display Default gives density 1, "Sparse", and also resets the colour bar to 0,
    // whereas for the ordinary plot it leaves the colour bar alone.
    EXPECT_EQ(d.m_nGridStyle, 1);
    EXPECT_EQ(d.m_nColorBar, 0);
    // Another display choice, or another technique: the grid styles.
    for (auto [tech, display] : {std::pair{23, 7}, std::pair{0, 8}}) {
        CColor e;
        FillColor(e, CAppSettings());
        e.m_nTechnique = tech;
        e.m_nSecmDisplay = display;
        host_.QueueDialog(DialogScript(142).Do([](Dialog& dlg) { EXPECT_EQ(Items(dlg, 262), kGrid); }).Cancel());
        e.DoModal();
    }
}

TEST_F(LookDialogs, ColorChangeButtonsPickIntoTheirRowWithTheCustomColours)
{
    CColor d;
    FillColor(d, CAppSettings());
    // One answer per Change click, in the order 200, 249, 253; the first also edits custom colour
    // 0, which must be in the dialog's table after OK.
    host_.AnswerColorEditingCustom(true, Rgb(0, 255, 0), 0, Rgb(1, 2, 3)); // curve 0
    host_.AnswerColor(false, Rgb(9, 9, 9));                                // background: cancelled
    host_.AnswerColor(true, Rgb(4, 5, 6));                                 // axis
    host_.QueueDialog(DialogScript(142)
                          .Click(200)
                          .Click(249)
                          .Click(253)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.Item(198).GetFillColor(), Rgb(0, 255, 0));
                              // The cancelled background keeps its swatch, and the later axis
                              // choice must not end up in its row.
                              EXPECT_EQ(dlg.Item(248).GetFillColor(), Rgb(1, 1, 1));
                              EXPECT_EQ(dlg.Item(252).GetFillColor(), Rgb(4, 5, 6));
                          })
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_crCurve[0], Rgb(0, 255, 0));
    EXPECT_EQ(d.m_crBackground, Rgb(1, 1, 1));
    EXPECT_EQ(d.m_crAxis, Rgb(4, 5, 6));
    EXPECT_EQ(d.m_crCustom[0], Rgb(1, 2, 3));
    ASSERT_EQ(host_.ColorDialogs().size(), 3u);
    for (const auto& c : host_.ColorDialogs()) EXPECT_TRUE(c.full);
    // FillColor took the curve colours from fresh settings, so the chooser for curve 0 has to open
    // with that same colour.
    EXPECT_EQ(host_.ColorDialogs()[0].initial, CAppSettings().g_clrCurve[0]);
    EXPECT_EQ(host_.ColorDialogs()[1].initial, Rgb(1, 1, 1));
}

// ---- Font Selection ----

TEST_F(LookDialogs, FontItemsMapOntoTheSettingsOnce)
{
    // Item 5 (numbers) is font record 6 but colour and size 5; the others share their index.
    CAppSettings s;
    // Each record gets its own height and each colour and size its own number, so a wrong index is
    // visible in the value: height -106 can only come from record 6.
    for (int i = 0; i < 8; ++i) s.g_fontGraph[i].lfHeight = -100 - i;
    for (int i = 0; i < 7; ++i) {
        s.g_clrFont[i] = Rgb(i, 0, 0);
        s.g_nFontSize[i] = 20 + i;
    }
    CFontDlg d;
    d.TakeFrom(s);
    // Gives the font record behind each dialog item. Record 5 is skipped, while colours and sizes
    // use the item number directly.
    const int record[6] = {0, 1, 2, 3, 4, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.m_lf[i].lfHeight, -100 - record[i]) << i;
        EXPECT_EQ(d.m_crColor[i], Rgb(i, 0, 0)) << i;
        EXPECT_EQ(d.m_nSize[i], 20 + i) << i;
    }
    // Changes only the last item, the one whose font index differs from its colour and size index,
    // so a single shared index in GiveTo would be caught.
    d.m_lf[5].lfHeight = -7;
    d.m_crColor[5] = Rgb(0, 0, 77);
    d.m_nSize[5] = 77;
    // Starts as a copy of the settings, so the entries that GiveTo does not write can be checked
    // for being left as they were.
    CAppSettings out = s;
    d.GiveTo(out);
    EXPECT_EQ(out.g_fontGraph[6].lfHeight, -7);
    EXPECT_EQ(out.g_fontGraph[5].lfHeight, -105); // the run text keeps its font
    EXPECT_EQ(out.g_clrFont[5], Rgb(0, 0, 77));
    EXPECT_EQ(out.g_nFontSize[5], 77);
    EXPECT_EQ(out.g_clrFont[6], s.g_clrFont[6]); // the inserted text keeps its colour and size
    EXPECT_EQ(out.g_nFontSize[6], s.g_nFontSize[6]);
}

TEST_F(LookDialogs, FontChangeDefaultAndMonochrome)
{
    CAppSettings s;
    s.g_nYTitleRotation = 0;
    // Size 30, grey colour and the face "Nothing" occur in no default, so they mark whatever a
    // button has left untouched.
    for (int i = 0; i < 7; ++i) {
        s.g_clrFont[i] = Rgb(50, 50, 50);
        s.g_nFontSize[i] = 30;
        s.g_fontGraph[i].SetFaceName("Nothing");
    }
    CFontDlg d;
    d.TakeFrom(s);
    FontChoice f;
    f.face = "Liberation Serif";
    f.weight = 500;
    f.italic = true;
    f.pointSize = 10;
    f.pointTenths = 105;
    f.color = Rgb(1, 2, 3);
    // The first answer goes to button 232, the last item, and the second to button 212, the first
    // item, where the same choice is cancelled and must leave face and colour alone.
    host_.AnswerFont(true, f);
    host_.AnswerFont(false, f); // cancelled: the item stays
    host_.QueueDialog(DialogScript(153)
                          .Click(232)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.GetItemText(229), "Liberation Serif");
                              EXPECT_EQ(dlg.GetItemText(230), "Demibold Italic");
                              EXPECT_EQ(dlg.GetItemText(231), "10");
                              EXPECT_EQ(dlg.Item(239).GetFillColor(), Rgb(1, 2, 3));
                          })
                          .Click(212)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.GetItemText(209), "Nothing");
                              EXPECT_EQ(dlg.Item(234).GetFillColor(), Rgb(50, 50, 50));
                          })
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    // The chooser gave 105 tenths beside a whole size of 10, and the whole size is what is kept.
    EXPECT_EQ(d.m_nSize[5], 10);
    EXPECT_EQ(d.m_crColor[5], Rgb(1, 2, 3));
    EXPECT_EQ(d.m_lf[5].lfWeight, 500);

    // Default: the fonts, sizes and colours of the table, not the rotation.
    struct Item {
        const char* face;
        int height, weight, pitch, size;
        ColorRef colour;
    };
    // The heights follow from the sizes at 96 dpi: 11 points are 14.67 and give -15, 16 points are
    // 21.33 and give -21, 8 points are 10.67 and give -11. A changed default size therefore needs
    // its height changed with it.
    const Item table[6] = {
        {"Arial Narrow", -15, 400, 34, 11, Rgb(0, 0, 128)}, {"Times New Roman", -21, 700, 18, 16, Rgb(0, 128, 0)},
        {"Arial", -16, 700, 34, 12, Rgb(0, 128, 128)},      {"Arial", -11, 400, 34, 8, Rgb(128, 0, 0)},
        {"Arial", -11, 400, 34, 8, Rgb(0, 0, 255)},         {"Courier New", -16, 700, 50, 12, Rgb(128, 0, 128)}};
    CFontDlg e;
    e.TakeFrom(s);
    host_.QueueDialog(DialogScript(153).Click(207).Ok());
    ASSERT_EQ(e.DoModal(), platform::IDOK);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.m_lf[i].FaceName(), table[i].face);
        EXPECT_EQ(e.m_lf[i].lfHeight, table[i].height);
        EXPECT_EQ(e.m_lf[i].lfWeight, table[i].weight);
        EXPECT_EQ(e.m_lf[i].lfPitchAndFamily, table[i].pitch);
        EXPECT_EQ(e.m_lf[i].lfOutPrecision, 3);
        EXPECT_EQ(e.m_lf[i].lfClipPrecision, 2);
        EXPECT_EQ(e.m_lf[i].lfQuality, 1);
        EXPECT_EQ(e.m_nSize[i], table[i].size);
        EXPECT_EQ(e.m_crColor[i], table[i].colour);
    }
    // The rotation came in as 0 through TakeFrom, and Default must hand it back unchanged.
    EXPECT_EQ(e.m_nRotation, 0);

    // Monochrome: the colours only.
    CFontDlg m;
    m.TakeFrom(s);
    // The rotation is chosen after Monochrome in the same run, so the test also shows that the
    // button does not disturb a later choice; entry 1 is "270 degree".
    host_.QueueDialog(DialogScript(153).Click(1193).Select(377, 1).Ok());
    ASSERT_EQ(m.DoModal(), platform::IDOK);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.m_crColor[i], Rgb(0, 0, 0));
        // Sizes and faces still carry the marks set at the top of the test, so Monochrome touched
        // nothing but the colours.
        EXPECT_EQ(m.m_nSize[i], 30);
        EXPECT_EQ(m.m_lf[i].FaceName(), "Nothing");
    }
    EXPECT_EQ(m.m_nRotation, 1);
}

} // namespace
} // namespace qrx

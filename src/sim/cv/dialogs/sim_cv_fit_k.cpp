// The fitting parameter dialog (see sim_cv_fit_k.h).
#include "sim/cv/dialogs/sim_cv_fit_k.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/cv/dialogs/cv_sim_dialogs.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"

namespace qrx {

using namespace sim_cv_fit_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {
// Builds the fitting dialog at its full size of 14 reaction rows and cuts it down on opening to
// the rows in use. The template creates every control, most of them hidden. OnInitDialog then
// marks the dependent rows, fills the skip list, binds the members, shows what the current
// reactions need, and finally resizes the frame and the window and moves the lower lines. The
// template, the height rule and that last move share the layout constants below, so they have to
// change together.
constexpr unsigned kTab = platform::kStyleTabStop;
// Created hidden; OnInitDialog shows the ones that the reaction rows, the skip choices and the
// current mode call for.
constexpr unsigned kHiddenTab = platform::kStyleTabStop | platform::kStyleHidden;
constexpr int kPitch = 14;
constexpr int kRowsTop = 16;
// The frame reaches 2 below the last row shown.
constexpr int FrameBottom(int rows) { return kRowsTop + kPitch * rows + 2; }
// Under the frame: the error and window line, the capacitance and skip line, the buttons.
constexpr int kLineGap = 6;
constexpr int kLinePitch = 18;
constexpr int kButtonHeight = 14;
constexpr int kBottomMargin = 6;
// 6 + 2 x 18 + 14 + 6 = 62 dialog units from the bottom of the frame to the bottom of the dialog.
constexpr int kBelowFrame = kLineGap + 2 * kLinePitch + kButtonHeight + kBottomMargin;
// Designed so that the height rule, (h / 19) x (k + 6) in pixels, gives at least one row
// pitch a row also after the rounding to pixels, and its six further rows hold what lies
// under the frame.
constexpr int kDesignedHeight = 19 * kPitch + 10;
// With no rows the frame ends at 16 + 0 + 2 = 18, and 18 + 62 = 80 stays within 6 x 14 - 2 = 82. A
// larger line pitch or button height stops the build here instead of overlapping the rows.
static_assert(FrameBottom(0) + kBelowFrame <= 6 * kPitch - 2, "the lines under the frame fit the rule's six rows");
} // namespace

// Takes one nineteenth of the designed height as the unit and allots one unit a row plus six. The
// division is whole, so 276 gives a unit of 14 and drops the remainder of 10.
int SimCvFitKHeight(int designed, int reactions)
{
    // Below five reactions one spare row is added, so four and five reactions get the same height:
    // from 276, both give 14 x (5 + 6) = 154.
    const int k = reactions < 5 ? reactions + 1 : reactions;
    return (designed / 19) * (k + 6);
}

platform::DialogTemplate SimCvFitKTemplate()
{
    namespace k = sim_param_ids;
    platform::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "CV Fitting Parameter";
    t.width = 380;
    // 19 x 14 + 10 = 276, which is also where the full layout ends: the frame at 214 plus the 62
    // below it. The two agree only for a row pitch of 14.
    t.height = kDesignedHeight;
    auto& c = t.controls;
    c.push_back(MakeControl(kFrame, ControlKind::GroupBox, "Potentials and Rate Constants",
                            {4, 4, 372, FrameBottom(kRows) - 4}, platform::kStyleHidden));
    for (int i = 0; i < kRows; ++i) {
        const int y = kRowsTop + kPitch * i;
        c.push_back(MakeControl(k::kEquationLabel[i], ControlKind::Static, "", {8, y + 2, 62, 10}));
        c.push_back(MakeControl(k::kFirstLabel[i], ControlKind::Static, "", {72, y + 2, 18, 10}));
        c.push_back(MakeControl(k::kFirstEdit[i], ControlKind::Edit, "", {92, y, 50, 12}, kHiddenTab));
        c.push_back(MakeControl(kFixFirst[i], ControlKind::CheckBox, "Fix", {144, y + 1, 24, 10}, kHiddenTab));
        c.push_back(MakeControl(k::kSecondLabel[i], ControlKind::Static, "", {170, y + 2, 18, 10}));
        c.push_back(MakeControl(k::kSecondEdit[i], ControlKind::Edit, "", {190, y, 50, 12}, kHiddenTab));
        // Lies on the same spot as the second edit; OnInitDialog shows one or the other for each
        // row in use.
        c.push_back(MakeControl(k::kDetermined[i], ControlKind::Static, "Determined", {190, y + 2, 50, 10},
                                platform::kStyleHidden));
        c.push_back(MakeControl(kFixSecond[i], ControlKind::CheckBox, "Fix", {242, y + 1, 24, 10}, kHiddenTab));
        c.push_back(MakeControl(k::kThirdLabel[i], ControlKind::Static, "", {268, y + 2, 22, 10}));
        c.push_back(MakeControl(kThirdEdit[i], ControlKind::Edit, "", {292, y, 50, 12}, kHiddenTab));
        c.push_back(MakeControl(kFixThird[i], ControlKind::CheckBox, "Fix", {344, y + 1, 24, 10}, kHiddenTab));
    }
    const int y = FrameBottom(kRows) + kLineGap;
    c.push_back(MakeControl(kErrorLabel, ControlKind::Static, "Error", {8, y + 2, 30, 10}));
    c.push_back(MakeControl(kError, ControlKind::Edit, "", {40, y, 50, 12}, kTab));
    c.push_back(MakeControl(kFitLowLabel, ControlKind::Static, "Fit_el(v)", {96, y + 2, 34, 10}));
    c.push_back(MakeControl(kFitLow, ControlKind::Edit, "", {132, y, 44, 12}, kTab));
    c.push_back(MakeControl(kFitHighLabel, ControlKind::Static, "Fit_eh(v)", {182, y + 2, 34, 10}));
    c.push_back(MakeControl(kFitHigh, ControlKind::Edit, "", {218, y, 44, 12}, kTab));
    c.push_back(MakeControl(kSkipOne, ControlKind::Static, "Skip = 1", {268, y + 2, 40, 10}, platform::kStyleHidden));
    c.push_back(MakeControl(kSkipLabel, ControlKind::Static, "Skip", {268, y + 2, 20, 10}, platform::kStyleHidden));
    c.push_back(MakeControl(kSkipList, ControlKind::DropList, "", {290, y, 40, 60}, kHiddenTab));
    const int y2 = y + kLinePitch;
    const int y3 = y2 + kLinePitch;
    // The dimensionless texts and the capacitance controls share this line, and OnInitDialog shows
    // just one of the two sets.
    c.push_back(MakeControl(kDimensionlessLabel, ControlKind::Static, "Dimensionless", {8, y2 + 2, 60, 10},
                            platform::kStyleHidden));
    c.push_back(
        MakeControl(kCurrentLabel, ControlKind::Static, "Current", {70, y2 + 2, 40, 10}, platform::kStyleHidden));
    c.push_back(MakeControl(kCapacitanceLabel, ControlKind::Static, "Capacitance(uF)", {8, y2 + 2, 60, 10},
                            platform::kStyleHidden));
    c.push_back(MakeControl(kCapacitance, ControlKind::Edit, "", {70, y2, 50, 12}, kHiddenTab));
    c.push_back(MakeControl(kFixLabel, ControlKind::Static, "Fix", {124, y2 + 2, 14, 10}, platform::kStyleHidden));
    c.push_back(MakeControl(kFixCapacitance, ControlKind::CheckBox, "", {140, y2 + 1, 12, 10}, kHiddenTab));
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {260, y3, 50, kButtonHeight},
                            platform::kStyleDefault | platform::kStyleGroup | kTab));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {318, y3, 50, kButtonHeight}, kTab));
    return t;
}

CSimCvFit_K::CSimCvFit_K() : platform::Dialog(SimCvFitKTemplate())
{
    // Takes the skip over as soon as it is picked, as a 0-based list index: the entry "3" is index
    // 2.
    OnChange(kSkipList, [this] { m_nSkip = Item(kSkipList).GetCurSel(); });
}

// Ties every row to its members, including rows that stay hidden. It reads m_bDependent, the
// potential bounds and m_nSkipChoices while it runs, so all of them must be set before the call.
void CSimCvFit_K::BuildBindings()
{
    namespace k = sim_param_ids;
    platform::Bindings& b = Bind();
    // Drops the bindings of an earlier opening, whose ranges may belong to other dependent rows or
    // bounds.
    b.Clear();
    for (int r = 1; r <= kRows; ++r) {
        // The control tables start at 0 and the value arrays at 1, so row 1 pairs control 0 with
        // m_fRate[1].
        const int i = r - 1;
        b.Float(k::kFirstEdit[i], &m_fRate[r]);
        // A dependent reaction's second value follows from the others: any value stands.
        if (m_bDependent[r]) b.Float(k::kSecondEdit[i], &m_fSecond[r]);
        else b.Float(k::kSecondEdit[i], &m_fSecond[r], -10.0f, 10.0f);
        b.Float(kThirdEdit[i], &m_fAlpha[r], 0.0f, 1.0f);
        b.Check(kFixFirst[i], &m_bFix[r][0]).Check(kFixSecond[i], &m_bFix[r][1]).Check(kFixThird[i], &m_bFix[r][2]);
    }
    b.Float(kError, &m_fError, 1e-10f, 0.1f)
        .Float(kFitLow, &m_fFitLow, m_fLowBound, m_fHighBound)
        .Float(kFitHigh, &m_fFitHigh, m_fLowBound, m_fHighBound)
        .Check(kFixCapacitance, &m_bFixCapacitance)
        .Float(kCapacitance, &m_fCapacitance, 0.0f, 1000000.0f);
    // With a single choice the list stays hidden and empty, so m_nSkip is left as the caller set
    // it.
    if (m_nSkipChoices > 1) b.ComboIndex(kSkipList, &m_nSkip);
}

bool CSimCvFit_K::OnInitDialog()
{
    namespace k = sim_param_ids;
    // Flags from an earlier opening are cleared first; otherwise a row that is no longer dependent
    // would still show "Determined".
    for (int r = 0; r <= kRows; ++r) m_bDependent[r] = 0;
    for (int i = 1; i <= m_nDependent && i <= kRows; ++i)
        if (m_dependent[i] >= 1 && m_dependent[i] <= kRows) m_bDependent[m_dependent[i]] = 1;

    const int choices = std::clamp(m_nSkipChoices, 1, 4);
    if (choices == 1) {
        Item(kSkipOne).Show(true);
    } else {
        Item(kSkipLabel).Show(true);
        platform::Control list = Item(kSkipList);
        for (int n = 1; n <= choices; ++n) list.AddString(std::to_string(n));
        list.Show(true);
    }
    if (m_bDimensionless) {
        Item(kDimensionlessLabel).Show(true);
        Item(kCurrentLabel).Show(true);
    } else {
        for (int id : {kCapacitanceLabel, kFixLabel, kFixCapacitance, kCapacitance}) Item(id).Show(true);
    }

    // Must follow the marking of dependent rows, which decides the range of each second value, and
    // the filling of the skip list, which needs its entries before an index can be selected. It
    // must precede the base call, which loads the bound values into the controls.
    BuildBindings();
    Dialog::OnInitDialog();

    const int rows = std::clamp(m_nReactions, 0, kRows);
    for (int r = 1; r <= rows; ++r) {
        const int i = r - 1;
        // A text that fills all 8 characters has no terminating zero, so the length is bounded.
        const std::string text(m_szReactions[r], strnlen(m_szReactions[r], 8));
        SetItemText(k::kEquationLabel[i], SpacedReaction(text));
        Item(k::kFirstEdit[i]).Show(true);
        Item(kFixFirst[i]).Show(true);
        // The third character tells the kinds apart: "A+e=B" has an e there and gets ko, Eo and
        // alpha, while "A=B" has a B and gets kf and kb only. The size test covers empty and short
        // texts.
        const bool electron = text.size() > 2 && (text[2] == 'e' || text[2] == 'E');
        if (electron) {
            SetItemText(k::kFirstLabel[i], "ko");
            SetItemText(k::kSecondLabel[i], "Eo");
            SetItemText(k::kThirdLabel[i], "alpha");
            Item(kThirdEdit[i]).Show(true);
            Item(kFixThird[i]).Show(true);
        } else {
            SetItemText(k::kFirstLabel[i], "kf");
            SetItemText(k::kSecondLabel[i], "kb");
        }
        if (m_bDependent[r]) {
            Item(k::kDetermined[i]).Show(true);
        } else {
            Item(k::kSecondEdit[i]).Show(true);
            Item(kFixSecond[i]).Show(true);
        }
    }
    // The empty labels of the rows not used go out of the way of the lines moved up below.
    for (int i = rows; i < kRows; ++i)
        for (int id : {k::kEquationLabel[i], k::kFirstLabel[i], k::kSecondLabel[i], k::kThirdLabel[i]})
            Item(id).Show(false);
    // The frame encloses the rows shown.
    platform::Control frame = Item(kFrame);
    platform::PixelRect box = frame.GetRect();
    // The height is measured from the frame's own top, so the pixel position of the bottom is
    // converted first and box.y taken off after.
    box.height = DluToPixelY(FrameBottom(rows)) - box.y;
    frame.SetRect(box);
    frame.Show(true);

    platform::PixelRect rect = GetWindowRect();
    rect.height = SimCvFitKHeight(rect.height, rows);
    m_nHeight = rect.height;
    SetWindowRect(rect);

    // What lies below the rows keeps its margin to the bottom of the window: the room the
    // height rule leaves over (a row below five rows, a few pixels from the rounding) stays
    // between the frame and the error line, not under the buttons. It never moves up into
    // the frame.
    const int below = DluToPixelY(FrameBottom(kRows) + kBelowFrame);
    // Take one pixel per unit and 3 rows: the window is 14 x 10 = 140 high, so the first term is
    // 276 - 140 = 136 and the second 14 x 11 = 154, and the lines rise by 136. With all 14 rows
    // the first term is 276 - 280 = -4, and the lines move down by 4.
    const int lift = std::min(below - rect.height, DluToPixelY(kPitch * (kRows - rows)));
    // Everything below the frame has to be in this list, hidden or not; a control left out would
    // keep its designed place while the window shrinks around it.
    for (int id : {kErrorLabel, kError, kFitLowLabel, kFitLow, kFitHighLabel, kFitHigh, kSkipOne, kSkipLabel, kSkipList,
                   kDimensionlessLabel, kCurrentLabel, kCapacitanceLabel, kCapacitance, kFixLabel, kFixCapacitance,
                   static_cast<int>(platform::IDOK), static_cast<int>(platform::IDCANCEL)}) {
        platform::Control control = Item(id);
        platform::PixelRect place = control.GetRect();
        place.y -= lift;
        control.SetRect(place);
    }
    return true;
}

} // namespace qrx

// The sweep and concentration dialogs of the CV simulation (see cv_sim_dialogs.h).
#include "sim/cv/dialogs/cv_sim_dialogs.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cstring>

namespace qrx {

using namespace cv_sim_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {

constexpr unsigned kEditStyle = platform::kStyleTabStop;
// The segments the sweep dialog accepts, and the simulation's own.
constexpr int kMinSegments = 1, kMaxSegments = 1000000, kDefaultSegments = 2;

// Places OK with its left edge at x and Cancel 60 units further right, which leaves a 10-unit gap
// between the two 50-unit buttons.
void AddOkCancel(platform::DialogTemplate& t, int x, int y)
{
    t.controls.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {x, y, 50, 14},
                                     platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    t.controls.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {x + 60, y, 50, 14},
                                     platform::kStyleTabStop));
}

// Builds both concentration dialogs from one layout. With `diffusion` false the D column is never
// created, so its kRowDiff ids must not be looked up or bound; CSimConcBase carries the same flag
// for that reason.
platform::DialogTemplate ConcTemplate(int id, const char* caption, bool diffusion)
{
    platform::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.width = diffusion ? 326 : 256;
    t.height = 240;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "Reactions", {8, 8, 80, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Species", {100, 8, 30, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, diffusion ? "Conc/M" : "Conc/(mol/cm2)", {134, 8, 60, 10}));
    if (diffusion) c.push_back(MakeControl(-1, ControlKind::Static, "D/(cm2/s)", {200, 8, 60, 10}));
    // The reaction rows start out empty and have ids of their own, unlike the headings with id -1,
    // because ShowReactionRow fills them by id.
    for (int r = 1; r <= kReactionRows; ++r)
        c.push_back(MakeControl(kFirstReactionRow + r - 1, ControlKind::Static, "", {8, 8 + 14 * r, 86, 10}));
    for (int s = 1; s <= 9; ++s) {
        // The label offset of 2 makes species row s start at 8 + 14 * s, level with reaction row
        // s: both first rows are at 22.
        const int y = 6 + 14 * s;
        c.push_back(MakeControl(kRowLabel[s], ControlKind::Static, "", {100, y + 2, 30, 10}));
        // The edit fields for all nine species are created hidden, and LayOut shows those the
        // mechanism uses.
        c.push_back(
            MakeControl(kRowConc[s], ControlKind::Edit, "", {134, y, 60, 12}, kEditStyle | platform::kStyleHidden));
        if (diffusion)
            c.push_back(
                MakeControl(kRowDiff[s], ControlKind::Edit, "", {200, y, 60, 12}, kEditStyle | platform::kStyleHidden));
    }
    // OK and Cancel stand at the top right: the dialog shrinks to its rows.
    const int buttonsX = diffusion ? 268 : 200;
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {buttonsX, 8, 50, 14},
                            platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {buttonsX, 26, 50, 14},
                            platform::kStyleTabStop));
    return t;
}

} // namespace

// The height is the larger need of the two columns, taken as fractions of the designed height so
// that it works in any unit. 7/12 covers 3 species or 5 reactions, and each further row adds 1/13
// or 1/18. Multiplying before the integer division keeps the fractions: for 240, 5 species and 2
// reactions, the species side needs 140 + 480 / 13 = 176 and the reaction side 140, giving 176.
int ConcDialogHeight(int designed, int species, int reactions)
{
    const int h = designed;
    int rowsHeight = 7 * h / 12;
    if (species > 3) rowsHeight += (species - 3) * h / 13;
    int reactionsHeight = 7 * h / 12;
    if (reactions > 5) reactionsHeight += (reactions - 5) * h / 18;
    return std::max(rowsHeight, reactionsHeight);
}

// Puts a space after each character, the last one included: "A+B" becomes "A + B ".
std::string SpacedReaction(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        out += ch;
        out += ' ';
    }
    return out;
}

// ---------------------------------------------------------------- sweep parameters

platform::DialogTemplate CvSimTemplate()
{
    platform::DialogTemplate t;
    t.id = kCvSimTemplate;
    t.caption = "Cyclic Voltammetry Simulator Parameters";
    t.width = 200;
    t.height = 150;
    auto& c = t.controls;
    struct Row {
        int id;
        const char* label;
    };
    const Row rows[] = {
        {kInitE, "&Init E (V) ........................"}, {kHighE, "&High E (V) ....................."},
        {kLowE, "&Low E (V) ......................"},     {kScanRate, "Scan &Rate (V/s) ..........."},
        {kSegments, "S&weep Segments .........."},        {kSampleInterval, "Sa&mple Interval (V) ........"},
    };
    // Six rows of 16 units put the polarity row at 106, so it ends above the buttons at 128.
    // Another row means moving the buttons and raising the height.
    int y = 10;
    for (const Row& r : rows) {
        c.push_back(MakeControl(-1, ControlKind::Static, r.label, {10, y + 2, 110, 10}));
        c.push_back(MakeControl(r.id, ControlKind::Edit, "", {124, y, 66, 12}, kEditStyle));
        y += 16;
    }
    c.push_back(MakeControl(-1, ControlKind::Static, "Initial Scan &Polarity........", {10, y + 2, 110, 10}));
    c.push_back(MakeControl(kPolarity, ControlKind::DropList, "", {124, y, 66, 40}, kEditStyle));
    AddOkCancel(t, 40, 128);
    return t;
}

// Brings a stored segment count into the range the edit field is bound to. Anything below 1,
// including the fallback 0, becomes the default 2 rather than the minimum 1, while 5000000 is cut
// to 1000000.
int CCvSim::SegmentsToOffer(double segments)
{
    const int n = platform::TruncOr<int>(segments, 0);
    if (n < kMinSegments) return kDefaultSegments;
    return std::min(n, kMaxSegments);
}

CCvSim::CCvSim() : platform::Dialog(CvSimTemplate())
{
    Bind()
        .Int(kSegments, &m_nSegments, kMinSegments, kMaxSegments)
        .Float(kHighE, &m_fHighE, -10.0f, 10.0f)
        .Float(kInitE, &m_fInitE, -10.0f, 10.0f)
        .Float(kLowE, &m_fLowE, -10.0f, 10.0f)
        .Float(kSampleInterval, &m_fSampleInterval, 0.001f, 0.05f)
        .Float(kScanRate, &m_fScanRate, 1e-6f, 1e7f)
        .ComboIndex(kPolarity, &m_nPolarity);
}

bool CCvSim::OnInitDialog()
{
    // The order of the strings matters: index 0 is Negative and 1 is Positive, the same coding as
    // CvSimInput::initPolarity.
    platform::Control polarity = Item(kPolarity);
    polarity.AddString("Negative");
    polarity.AddString("Positive");
    return Dialog::OnInitDialog();
}

// ---------------------------------------------------------------- concentrations

platform::DialogTemplate SimConcTemplate()
{
    return ConcTemplate(kConcTemplate, "Concentration and Diffusion Coefficients", true);
}

platform::DialogTemplate SimSurfaceConcTemplate()
{
    return ConcTemplate(kSurfaceTemplate, "Surface Concentration", false);
}

CSimConcBase::CSimConcBase(platform::DialogTemplate t, bool diffusion)
    : platform::Dialog(std::move(t)), diffusion_(diffusion)
{}

// Takes its input from members: m_nReactions is the 1-based row to write and m_strWork its text,
// so LayOut sets both before each call. The range check keeps the id within the reaction rows.
void CSimConcBase::ShowReactionRow()
{
    if (m_nReactions < 1 || m_nReactions > kReactionRows) return;
    SetItemText(kFirstReactionRow + m_nReactions - 1, SpacedReaction(m_strWork));
}

void CSimConcBase::LayOut()
{
    const int species = std::clamp(m_nSpecies, 0, 9);
    for (int s = 1; s <= species; ++s) {
        SetItemText(kRowLabel[s], std::string(1, m_szSpecies[s]) + ":");
        Item(kRowConc[s]).Show(true);
        if (diffusion_) Item(kRowDiff[s]).Show(true);
    }
    // The reaction list ends at the first empty row.
    m_nReactions = 0;
    for (int r = 0; r < kReactionRows; ++r) {
        // The reaction texts lie in one flat buffer of 8-byte rows, so row index 2 starts at byte
        // 16. The bounded length allows a row that fills all 8 bytes without a terminator.
        const char* row = m_szReactions + 8 * r;
        m_strWork.assign(row, strnlen(row, 8));
        if (m_strWork.empty()) break;
        ++m_nReactions;
        ShowReactionRow();
    }
    platform::PixelRect rect = GetWindowRect();
    // The current window height serves as the designed height, so LayOut must run once per opened
    // window: with few rows a second pass would reduce 140 to 81.
    rect.height = ConcDialogHeight(rect.height, species, m_nReactions);
    m_nHeight = rect.height;
    SetWindowRect(rect);
}

CSimC0::CSimC0() : CSimConcBase(SimConcTemplate(), true)
{
    platform::Bindings& b = Bind();
    b.Float(kRowConc[1], &m_fConc[1], 0.0f, 10.0f).Float(kRowConc[2], &m_fConc[2], 0.0f, 10.0f);
    // All nine rows are bound whatever the mechanism, since the species count is first read in
    // LayOut.
    for (int s = 1; s <= 9; ++s) b.Float(kRowDiff[s], &m_fDiff[s], 0.0f, 0.001f);
    for (int s = 3; s <= 9; ++s) b.Float(kRowConc[s], &m_fConc[s], 0.0f, 10.0f);
}

bool CSimC0::OnInitDialog()
{
    // The base call comes first because LayOut changes the dialog's controls and window rectangle.
    Dialog::OnInitDialog();
    LayOut();
    return true;
}

CSimC1::CSimC1() : CSimConcBase(SimSurfaceConcTemplate(), false)
{
    platform::Bindings& b = Bind();
    // Only concentrations are bound, as this template has no diffusion fields; the upper limit is
    // 1 mol/cm2, against 10 mol/L in the diffusive dialog.
    for (int s = 1; s <= 9; ++s) b.Float(kRowConc[s], &m_fConc[s], 0.0f, 1.0f);
}

bool CSimC1::OnInitDialog()
{
    Dialog::OnInitDialog();
    LayOut();
    return true;
}

} // namespace qrx

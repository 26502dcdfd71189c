// The Data Proc dialogs: templates first, then each class's bindings and handlers.
#include "processing/commands/proc_dialogs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "techniques/technique_id.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::MakeControl;

// Lays out the processing dialogs and connects their controls to plain member fields. Template
// functions place the controls through Builder; each constructor passes its template to the base
// dialog, then binds controls by id and attaches handlers. The caller fills the members before
// DoModal and reads them after OK. Handlers step in where one value limits another, where the
// technique restricts a choice, or where a button closes the dialog with a flag set. Control ids
// repeat from one dialog to another, so a template and its constructor have to use the same
// constants.
constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

// A template under construction with the makers every dialog here uses.
struct Builder {
    platform::DialogTemplate t;
    Builder(int id, const char* caption, int width, int height)
    {
        t.id = id;
        t.caption = caption;
        t.width = width;
        t.height = height;
    }
    // Controls are stored in call order. RemoveDialogTemplate depends on this when it changes the
    // field it has just added through back().
    void Add(int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style,
             std::vector<std::string> items = {})
    {
        platform::ControlTemplate c = MakeControl(id, kind, std::move(caption), r, style);
        c.items = std::move(items);
        t.controls.push_back(std::move(c));
    }
    // The text sits 2 units below the given y, so a label and a 12-unit field placed with the same
    // y line up. Labels share the id -1 with group boxes and so cannot be addressed one by one.
    void Label(const char* caption, int x, int y, int w) { Add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}, 0); }
    void Edit(int id, int x, int y, int w) { Add(id, ControlKind::Edit, "", {x, y, w, 12}, kTab | kGroup); }
    void Check(int id, const char* caption, int x, int y, int w)
    {
        Add(id, ControlKind::CheckBox, caption, {x, y, w, 10}, kTab | kGroup);
    }
    void Group(const char* caption, int x, int y, int w, int h)
    {
        Add(-1, ControlKind::GroupBox, caption, {x, y, w, h}, 0);
    }
    // A radio group: the buttons one below the other from (x, y), 12 units apart.
    void Radios(int firstId, std::initializer_list<const char*> captions, int x, int y, int w,
                std::vector<int> ids = {})
    {
        // Without `ids` the buttons are numbered upwards from firstId. With `ids` that list is
        // used instead and firstId is ignored; it needs at least one entry per caption, because
        // the index is not checked.
        int k = 0;
        for (const char* c : captions) {
            const int id = ids.empty() ? firstId + k : ids[size_t(k)];
            // Only the first button carries the group style, so the buttons after it join its
            // group instead of each starting a new one.
            Add(id, ControlKind::RadioButton, c, {x, y + 12 * k, w, 10}, kTab | (k == 0 ? kGroup : 0u));
            ++k;
        }
    }
    void List(int id, int x, int y, int w, std::vector<std::string> items)
    {
        Add(id, ControlKind::DropList, "", {x, y, w, 80}, kTab | kGroup | platform::kStyleVScroll, std::move(items));
    }
    void Override(int x, int y, int w = 110) { Check(kIdProcOverride, "&Override Present Data", x, y, w); }
    // OK, Cancel and Help in a column at the right edge.
    platform::DialogTemplate Buttons(int x, int y)
    {
        Add(platform::IDOK, ControlKind::PushButton, "OK", {x, y, 50, 14}, kTab | kGroup | platform::kStyleDefault);
        Add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {x, y + 18, 50, 14}, kTab);
        Add(platform::ID_HELP, ControlKind::PushButton, "&Help", {x, y + 36, 50, 14}, kTab);
        // This returns a copy of the template, so Buttons has to be the last call: a control added
        // to the builder afterwards would not be in the result.
        return t;
    }
};

const char* const kDerivOrders[] = {"1st Order Derivative", "2nd Order Derivative", "3rd Order Derivative",
                                    "4th Order Derivative", "5th Order Derivative"};
// Window lengths are odd, from 5 to 49, which makes 23 list entries with indexes 0 to 22.
constexpr int kMinWindow = 5, kMaxWindow = 49;

// The inverse of 2 * index + kMinWindow, which the bindings use to get the length back. 7 points
// give (7 - 5) / 2 = 1; an even 8 also gives 1 and so shows as 7. Lengths outside the range land
// on the first or last entry.
int WindowIndex(int points) { return std::clamp((points - kMinWindow) / 2, 0, (kMaxWindow - kMinWindow) / 2); }

} // namespace

// Entry i is the length 2 * i + 5. The step of 2 is repeated in WindowIndex and in the smoothing
// and derivative bindings, so all of them have to change together.
std::vector<std::string> LeastSquarePointItems()
{
    std::vector<std::string> items;
    for (int p = kMinWindow; p <= kMaxWindow; p += 2) items.push_back(std::to_string(p));
    return items;
}

// The position of a name is the data set number that CModifyCC stores, so the order matters. A
// technique sent to CModifyCC needs at least one name here: ShowDataPointModifyingDialog uses the
// size minus 1 as the upper limit of a clamp that starts at 0.
std::vector<std::string> ModifyDataSetItems(int technique)
{
    switch (technique) {
    case TECH_SWV: return {"Difference", "Forward", "Reverse"};
    case TECH_ACV:
    case TECH_SHACV: return {"Absolute", "In Phase", "Out-of-Phase"};
    case TECH_BE: return {"Charge - time", "Current - time"};
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_IMPE: return {"Real Impedance", "Imag Impedance"};
    default: return {};
    }
}

// ---- templates ----------------------------------------------------------------------------

platform::DialogTemplate SmoothDialogTemplate()
{
    Builder b(kSmoothDialogId, "Smoothing", 230, 120);
    b.Radios(kIdSmoothLeastSquares, {"Least &Square Smoothing", "Fourier &Transform Smoothing"}, 10, 10, 150);
    b.Label("&Least Square Point:", 10, 40, 90);
    b.List(kIdLeastSquarePoints, 104, 40, 50, LeastSquarePointItems());
    b.Label("&FT Cutoff (1/s or 1/V):", 10, 58, 90);
    b.Edit(kIdSmoothCutoff, 104, 58, 50);
    b.Check(kIdSmoothAfterRun, "Smooth After &Run", 10, 80, 110);
    b.Override(10, 96);
    return b.Buttons(170, 10);
}

platform::DialogTemplate DerivDialogTemplate()
{
    Builder b(kDerivDialogId, "Derivative", 250, 90);
    b.Label("&Derivative Order:", 10, 10, 70);
    b.List(kIdDerivOrder, 84, 10, 100, {std::begin(kDerivOrders), std::end(kDerivOrders)});
    b.Label("&Least Square Point:", 10, 30, 70);
    b.List(kIdLeastSquarePoints, 84, 30, 50, LeastSquarePointItems());
    b.Override(10, 60);
    return b.Buttons(192, 10);
}

platform::DialogTemplate IntegDialogTemplate()
{
    Builder b(kIntegDialogId, "Integration", 190, 64);
    b.Override(10, 12);
    return b.Buttons(132, 6);
}

platform::DialogTemplate ConvoDialogTemplate()
{
    Builder b(kConvoDialogId, "Semi-derivative and Semi-integral", 200, 74);
    b.Group("Order Selection", 6, 4, 120, 40);
    b.Radios(kIdSemiDerivative, {"Semi-&Derivative", "Semi-&Integral"}, 14, 16, 100);
    b.Override(10, 54);
    return b.Buttons(142, 6);
}

platform::DialogTemplate InsertDialogTemplate()
{
    Builder b(kInsertDialogId, "Interpolation", 210, 64);
    b.Label("&Data Insertion Density:", 10, 10, 84);
    // Entry s stands for the factor 2 << s; CInsert converts in both directions by that rule, so
    // the entries must stay consecutive powers of two.
    b.List(kIdInsertDensity, 96, 10, 44, {"x2", "x4", "x8", "x16", "x32", "x64"});
    b.Override(10, 40);
    return b.Buttons(152, 6);
}

platform::DialogTemplate MathOpDialogTemplate()
{
    Builder b(kMathOpDialogId, "Math Operation", 250, 150);
    b.Group("Operation", 6, 4, 90, 120);
    b.Radios(kIdMathAddition,
             {"&Addition", "&Subtraction", "&Multiplication", "Di&vision", "&Exponential", "&Logarithm", "S&quare",
              "Square Roo&t", "&Reciprocal"},
             12, 14, 80);
    b.Group("Data Array", 102, 4, 80, 50);
    b.Radios(kIdMathArrayX, {"&X Data Array", "&Y Data Array", "Y&2 Data Array"}, 108, 14, 70,
             {kIdMathArrayX, kIdMathArrayY, kIdMathArrayY2});
    b.Label("&Operand for Add, Sub, Mul, Div:", 102, 62, 80);
    b.Edit(kIdMathOperand, 102, 76, 80);
    b.Override(6, 130);
    return b.Buttons(192, 6);
}

platform::DialogTemplate FtDialogTemplate()
{
    Builder b(kFtDialogId, "Fourier Spectrum", 250, 110);
    b.Group("X Scale", 6, 4, 70, 52);
    b.Radios(kIdFtNthComp, {"&nth comp", "1/&sec (Hz)", "1 / &V"}, 12, 14, 60);
    b.Group("Y Scale", 82, 4, 70, 40);
    b.Radios(kIdFtLinear, {"&Linear", "Lo&garithmic"}, 88, 14, 60);
    b.Group("Y Expression", 6, 60, 146, 26);
    // These three stand side by side, which Radios cannot do, so they are added one by one with
    // consecutive ids and the group style on the first alone.
    b.Add(kIdFtMagnitude, ControlKind::RadioButton, "Magnitude", {12, 72, 44, 10}, kTab | kGroup);
    b.Add(kIdFtMagnitude + 1, ControlKind::RadioButton, "Real", {60, 72, 40, 10}, kTab);
    b.Add(kIdFtMagnitude + 2, ControlKind::RadioButton, "Imag", {104, 72, 40, 10}, kTab);
    b.Override(6, 94);
    return b.Buttons(192, 6);
}

platform::DialogTemplate BaselineDialogTemplate()
{
    Builder b(kBaselineDialogId, "Baseline Correction", 190, 64);
    b.Override(10, 12);
    return b.Buttons(132, 6);
}

platform::DialogTemplate RemoveDialogTemplate()
{
    Builder b(kRemoveDialogId, "Data Point Removing", 230, 72);
    b.Label("Remove &Beginning Points...", 10, 10, 100);
    b.Edit(kIdRemoveBegin, 112, 10, 50);
    b.t.controls.back().enabled = false; // OnInitDialog enables it where it applies
    b.Label("Remove &Ending Points...", 10, 28, 100);
    b.Edit(kIdRemoveEnd, 112, 28, 50);
    b.Override(10, 52);
    return b.Buttons(172, 6);
}

platform::DialogTemplate ModifyCvDialogTemplate()
{
    Builder b(kModifyCvDialogId, "Data Point Modifying", 200, 64);
    b.Label("Segment:", 10, 10, 40);
    b.Edit(kIdModifySegment, 54, 10, 50);
    b.Override(10, 40);
    return b.Buttons(142, 6);
}

platform::DialogTemplate ModifyCcDialogTemplate()
{
    Builder b(kModifyCcDialogId, "Data Point Modifying", 220, 64);
    b.Label("D&ata Set:", 10, 10, 40);
    // The list starts empty because its names depend on the technique; CModifyCC::OnInitDialog
    // fills it.
    b.List(kIdModifyDataSet, 54, 10, 96, {});
    b.Override(10, 40);
    return b.Buttons(162, 6);
}

platform::DialogTemplate ModifyGeDialogTemplate()
{
    Builder b(kModifyGeDialogId, "Data Point Modifying", 190, 64);
    b.Override(10, 12);
    return b.Buttons(132, 6);
}

platform::DialogTemplate BaseCorrDialogTemplate()
{
    Builder b(kBaseCorrDialogId, "Baseline Fitting & Subtraction", 300, 176);
    b.Group("Two Sides of Peak Foot", 6, 4, 150, 100);
    for (int k = 0; k < 5; ++k) {
        // Rows start at 16, 33, 50, 67 and 84; the last one ends at 96, inside the group box,
        // which ends at 104.
        const int y = 16 + 17 * k;
        b.Label("From", 12, y, 20);
        b.Edit(kIdBaseFrom[k], 34, y, 46);
        b.Label("To", 86, y, 12);
        b.Edit(kIdBaseTo[k], 100, y, 46);
    }
    b.Group("Baseline Fitting Algorithm and Orders", 6, 108, 150, 62);
    b.Label("Baseline Fitting Orders:", 12, 120, 90);
    b.Edit(kIdBaseOrder, 104, 120, 40);
    b.Radios(kIdBaseOrthogonal, {"Orthogonal L.S.", "Least Square"}, 12, 138, 120);
    b.Group("Save to Override Original Data", 162, 4, 130, 52);
    b.Radios(kIdBaseNoAction, {"No Action", "Difference", "Baseline"}, 170, 14, 110);
    b.Add(kIdBaseViewBaseline, ControlKind::PushButton, "View Baseline", {162, 64, 62, 14}, kTab | kGroup);
    b.Add(kIdBaseViewDifference, ControlKind::PushButton, "View Difference", {230, 64, 62, 14}, kTab);
    return b.Buttons(242, 100);
}

// ---- CSmooth ------------------------------------------------------------------------------

CSmooth::CSmooth() : platform::Dialog(SmoothDialogTemplate())
{
    Bind().Radio(kIdSmoothLeastSquares, &m_nMode);
    Bind().ComboIndex(
        kIdLeastSquarePoints, [this] { return WindowIndex(m_nPoints); },
        [this](int i) { m_nPoints = 2 * i + kMinWindow; });
    // The lower limit leaves out 0, so a cutoff accepted by this field is positive.
    Bind().Float(kIdSmoothCutoff, &m_fCutoff, 0.00001f, 10000.0f);
    Bind().Check(kIdSmoothAfterRun, &m_bAfterRun);
    Bind().Check(kIdProcOverride, &m_bOverride);
    // Keeps m_nPoints in step with the list as soon as the selection changes. A negative index
    // means that nothing is selected and leaves the length alone.
    OnChange(kIdLeastSquarePoints, [this] {
        const int i = Item(kIdLeastSquarePoints).GetCurSel();
        if (i >= 0) m_nPoints = 2 * i + kMinWindow;
    });
}

// ---- CDeriv -------------------------------------------------------------------------------

CDeriv::CDeriv() : platform::Dialog(DerivDialogTemplate())
{
    Bind().ComboIndex(
        kIdDerivOrder, [this] { return std::clamp(m_nOrder - 1, 0, 4); }, [this](int i) { m_nOrder = i + 1; });
    Bind().ComboIndex(
        kIdLeastSquarePoints, [this] { return WindowIndex(m_nPoints); },
        [this](int i) { m_nPoints = 2 * i + kMinWindow; });
    Bind().Check(kIdProcOverride, &m_bOverride);
    // Either list can break the rule between order and window, so both handlers store their new
    // value first and then call KeepWindowAboveOrder, which compares the two members.
    OnChange(kIdDerivOrder, [this] {
        const int i = Item(kIdDerivOrder).GetCurSel();
        if (i >= 0) m_nOrder = i + 1;
        KeepWindowAboveOrder();
    });
    OnChange(kIdLeastSquarePoints, [this] {
        const int i = Item(kIdLeastSquarePoints).GetCurSel();
        if (i >= 0) m_nPoints = 2 * i + kMinWindow;
        KeepWindowAboveOrder();
    });
}

bool CDeriv::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    return true;
}

// Among the list choices only order 5 with a window of 5 conflicts, and a single step of 2
// resolves it by giving 7. The list selection is moved too, so that it shows the length now held
// in m_nPoints.
void CDeriv::KeepWindowAboveOrder()
{
    if (m_nOrder >= m_nPoints) {
        m_nPoints = std::min(m_nPoints + 2, kMaxWindow);
        Item(kIdLeastSquarePoints).SetCurSel(WindowIndex(m_nPoints));
    }
}

// ---- CInteg, CConvo, CInsert ----------------------------------------------------------------

CInteg::CInteg() : platform::Dialog(IntegDialogTemplate()) { Bind().Check(kIdProcOverride, &m_bOverride); }

CConvo::CConvo() : platform::Dialog(ConvoDialogTemplate())
{
    Bind().Radio(kIdSemiDerivative, &m_nMode);
    Bind().Check(kIdProcOverride, &m_bOverride);
}

CInsert::CInsert() : platform::Dialog(InsertDialogTemplate())
{
    Bind().ComboIndex(
        kIdInsertDensity,
        [this] {
            // Finds the first entry whose factor reaches m_nFactor, stopping at the last one. 8
            // passes 2 and 4 and stops at s = 2, \"x8\"; 10 would show as \"x16\", and anything
            // above 64 as \"x64\".
            int s = 0;
            while (s < 5 && (2 << s) < m_nFactor) ++s;
            return s;
        },
        [this](int s) { m_nFactor = 2 << std::clamp(s, 0, 5); });
    Bind().Check(kIdProcOverride, &m_bOverride);
}

// ---- CMathOp ------------------------------------------------------------------------------

CMathOp::CMathOp() : platform::Dialog(MathOpDialogTemplate())
{
    Bind().Radio(kIdMathAddition, &m_nOperation);
    Bind().Radio(kIdMathArrayX, &m_nArray);
    Bind().Float(kIdMathOperand, &m_fOperand);
    Bind().Check(kIdProcOverride, &m_bOverride);
}

// ---- CFt ----------------------------------------------------------------------------------

int32_t CFt::XScaleForTechnique(int technique, int32_t wanted)
{
    switch (technique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_CA:
    case TECH_CC:
    case TECH_IT:
    case TECH_BE:
    case TECH_IMPT:
    case TECH_SMPL:
    case TECH_FTACV:
    case TECH_ACTB: return 1;
    case TECH_TAFEL:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_IMPE: return 2;
    default: return wanted;
    }
}

CFt::CFt() : platform::Dialog(FtDialogTemplate())
{
    // Only the expression and the override are bound directly. The scales go through command
    // handlers, because a click on an x scale may have to end on a different button.
    Bind().Radio(kIdFtMagnitude, &m_nExpression);
    Bind().Check(kIdProcOverride, &m_bOverride);
    OnCommand(kIdFtNthComp, [this] {
        m_nXScale = 0;
        ShowXScale();
    });
    OnCommand(kIdFtPerSecond, [this] {
        const int t = m_nTechnique;
        // Techniques that cannot use 1/s are sent to 1/V. The range test relies on the numeric
        // order of the technique ids: those from TECH_DPV to TECH_SHACV must stay together, and an
        // id inserted between them would be redirected as well.
        m_nXScale = (t == TECH_TAFEL || (t >= TECH_DPV && t <= TECH_SHACV) || t == TECH_IMPE) ? 2 : 1;
        ShowXScale();
    });
    OnCommand(kIdFtPerVolt, [this] {
        const int t = m_nTechnique;
        // The opposite redirection, for a shorter list than XScaleForTechnique has: TECH_CV opens
        // on 1/s, but a click on 1/V is kept, while TECH_CA goes back to 1/s.
        m_nXScale = (t == TECH_CA || t == TECH_CC || t == TECH_BE || t == TECH_IMPT) ? 1 : 2;
        ShowXScale();
    });
    OnCommand(kIdFtLinear, [this] { m_nYScale = 0; });
    OnCommand(kIdFtLog, [this] { m_nYScale = 1; });
}

// Sets all three marks from m_nXScale, so after a redirected click the mark leaves the clicked
// button and appears on the scale really in use.
void CFt::ShowXScale()
{
    for (int k = 0; k < 3; ++k) CheckItem(kIdFtNthComp + k, m_nXScale == k ? 1 : 0);
}

bool CFt::OnInitDialog()
{
    // The scale is settled from the technique before anything is shown, so the caller has to set
    // m_nTechnique before DoModal. The marks of both scales are set by hand after the base call,
    // since no binding covers them.
    m_nXScale = XScaleForTechnique(m_nTechnique, m_nXScale);
    platform::Dialog::OnInitDialog();
    ShowXScale();
    CheckItem(kIdFtLinear, m_nYScale == 0 ? 1 : 0);
    CheckItem(kIdFtLog, m_nYScale == 1 ? 1 : 0);
    return true;
}

// ---- CBaseline, CRemove, CModify* -----------------------------------------------------------

CBaseline::CBaseline() : platform::Dialog(BaselineDialogTemplate()) { Bind().Check(kIdProcOverride, &m_bOverride); }

CRemove::CRemove() : platform::Dialog(RemoveDialogTemplate())
{
    // Each count is limited on its own. The dialog does not know the length of the data, so
    // whether enough points remain is for the caller to decide.
    Bind().Int(kIdRemoveBegin, &m_nBegin, 0, 4096);
    Bind().Int(kIdRemoveEnd, &m_nEnd, 0, 4096);
    Bind().Check(kIdProcOverride, &m_bOverride);
}

bool CRemove::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    // A cyclic voltammogram loses points only at its end: its start sets the segments.
    EnableItem(kIdRemoveBegin, m_nTechnique != TECH_CV);
    return true;
}

CModifyCV::CModifyCV() : platform::Dialog(ModifyCvDialogTemplate())
{
    // Segments count from 1, and the limits match the clamp that ShowDataPointModifyingDialog
    // applies before opening the dialog.
    Bind().Int(kIdModifySegment, &m_nSegment, 1, 32767);
    Bind().Check(kIdProcOverride, &m_bOverride);
}

CModifyCC::CModifyCC() : platform::Dialog(ModifyCcDialogTemplate())
{
    Bind().Check(kIdProcOverride, &m_bOverride);
    // The list has no index binding, so this handler is what carries the user's choice into
    // m_nDataSet; without a change the value given by the caller stays.
    OnChange(kIdModifyDataSet, [this] {
        const int i = Item(kIdModifyDataSet).GetCurSel();
        if (i >= 0) m_nDataSet = i;
    });
}

bool CModifyCC::OnInitDialog()
{
    // The names go in first, because the template's list is empty and the selection set below
    // needs an entry to point to.
    Item(kIdModifyDataSet).SetItems(ModifyDataSetItems(m_nTechnique));
    platform::Dialog::OnInitDialog();
    Item(kIdModifyDataSet).SetCurSel(m_nDataSet);
    return true;
}

CModifyGE::CModifyGE() : platform::Dialog(ModifyGeDialogTemplate()) { Bind().Check(kIdProcOverride, &m_bOverride); }

// The request is written only after OK, so Cancel leaves it as it was. What dataSet means depends
// on the technique: a segment counted from 1 for the sweep form, a curve counted from 0 for the
// list form, and for the general form it is neither read nor changed.
int ShowDataPointModifyingDialog(ModifyRequest& r)
{
    switch (r.technique) {
    case TECH_CV:
    case TECH_TAFEL: {
        CModifyCV dlg;
        dlg.m_bOverride = r.override;
        // A request still holding 0, which is a valid curve number but not a segment, opens on
        // segment 1.
        dlg.m_nSegment = std::clamp(r.dataSet, 1, 32767);
        if (dlg.DoModal() != platform::IDOK) return 0;
        r.override = dlg.m_bOverride;
        r.dataSet = dlg.m_nSegment;
        return 1;
    }
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_BE:
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_IMPE: {
        CModifyCC dlg;
        dlg.m_bOverride = r.override;
        dlg.m_nTechnique = r.technique;
        // Brings a number left from another technique into this one's list: with the two names of
        // TECH_BE, 2 becomes 1.
        dlg.m_nDataSet = std::clamp(r.dataSet, 0, int(ModifyDataSetItems(r.technique).size()) - 1);
        if (dlg.DoModal() != platform::IDOK) return 0;
        r.override = dlg.m_bOverride;
        r.dataSet = dlg.m_nDataSet;
        return 1;
    }
    default: {
        CModifyGE dlg;
        dlg.m_bOverride = r.override;
        if (dlg.DoModal() != platform::IDOK) return 0;
        r.override = dlg.m_bOverride;
        return 1;
    }
    }
}

// ---- CBaseCorr ----------------------------------------------------------------------------

CBaseCorr::CBaseCorr() : platform::Dialog(BaseCorrDialogTemplate())
{
    for (int k = 0; k < 5; ++k) {
        // Peak k keeps its From at 2k and its To at 2k + 1, so the third row (k = 2) fills
        // elements 4 and 5.
        Bind().Float(kIdBaseFrom[k], &m_fRange[2 * k], -10.0f, 10.0f);
        Bind().Float(kIdBaseTo[k], &m_fRange[2 * k + 1], -10.0f, 10.0f);
    }
    Bind().Int(kIdBaseOrder, &m_nOrder, 1, 9);
    Bind().Radio(kIdBaseOrthogonal, &m_nAlgorithm);
    Bind().Radio(kIdBaseNoAction, &m_nAction);
    OnCommand(kIdBaseViewBaseline, [this] {
        // The flag has to be set before OnOK, which may close the dialog and hand the members to
        // the caller. It is taken back if the dialog stays open, so that a later plain OK is not
        // read as a request to view.
        m_bViewBaseline = 1;
        OnOK();
        if (IsOpen()) m_bViewBaseline = 0; // a field was refused: the dialog stays
    });
    OnCommand(kIdBaseViewDifference, [this] {
        // Works like the baseline button. If both flags start at 0, no more than one of them is
        // set when the dialog closes.
        m_bViewDifference = 1;
        OnOK();
        if (IsOpen()) m_bViewDifference = 0;
    });
}

} // namespace qrx

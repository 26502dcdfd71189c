// The two Peak Definition dialogs: templates, exchange, the handlers of the shape buttons and
// the two lists, and the edit of a PeakDefinition record.
#include "processing/analysis/peak_definition.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/dialog_template.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

// One table gives both the texts of the threshold list and, through PeakThresholdValue, their
// currents, so list position k and value k cannot drift apart. The values fall from entry 0, 1e-3
// A, through entry 18, 1e-9 A, to entry 27, 1e-12 A; stored indexes rely on this order.
const std::array<const char*, kPeakThresholdCount>& PeakThresholdTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<const char*, kPeakThresholdCount> texts = {
        "1.e-003", "5.e-004", "2.e-004", "1.e-004", "5.e-005", "2.e-005", "1.e-005", "5.e-006", "2.e-006", "1.e-006",
        "5.e-007", "2.e-007", "1.e-007", "5.e-008", "2.e-008", "1.e-008", "5.e-009", "2.e-009", "1.e-009", "5.e-010",
        "2.e-010", "1.e-010", "5.e-011", "2.e-011", "1.e-011", "5.e-012", "2.e-012", "1.e-012",
    };
    return texts;
}

// Index 18 reads "1.e-009" and gives 1e-9f. No entry is itself zero, so a result of 0 can only
// mean an index outside the list.
float PeakThresholdValue(int index)
{
    if (index < 0 || index >= kPeakThresholdCount) return 0.0f;
    // The text names the current; strtod reads it exactly and the cast rounds to nearest.
    return float(std::strtod(PeakThresholdTexts()[size_t(index)], nullptr));
}

// The captions and the search range are in volts here, and the shape buttons exist only in this
// dialog. The ids of the report boxes and of the width edit are shared with the time-based dialog.
platform::DialogTemplate PeakScanDialogTemplate()
{
    using namespace platform;
    DialogTemplate t;
    t.id = IDD_PEAK_DEFINITION_SCAN;
    t.caption = "Peak Definition";
    t.width = 250;
    t.height = 96;
    const unsigned tab = kStyleTabStop;
    // The group style on Gaussian starts the radio group and the one on the first check box ends
    // it, so the three shapes exclude each other. Their ids must stay consecutive and in this
    // order, because CPeakGE::OnInitDialog finds the button by adding the method to the first id.
    t.controls = {
        MakeControl(-1, ControlKind::GroupBox, "Peak Shape", {8, 6, 80, 60}),
        MakeControl(IDC_PEAK_GAUSSIAN, ControlKind::RadioButton, "&Gaussian", {16, 18, 64, 10}, tab | kStyleGroup),
        MakeControl(IDC_PEAK_DIFFUSIVE, ControlKind::RadioButton, "&Diffusive", {16, 32, 64, 10}),
        MakeControl(IDC_PEAK_SIGMOIDAL, ControlKind::RadioButton, "&Sigmoidal", {16, 46, 64, 10}),
        MakeControl(-1, ControlKind::GroupBox, "Report", {96, 6, 90, 60}),
        MakeControl(IDC_PEAK_REPORT_POTENTIAL, ControlKind::CheckBox, "Peak or wave &potential", {102, 16, 82, 10},
                    tab | kStyleGroup),
        MakeControl(IDC_PEAK_REPORT_HALF, ControlKind::CheckBox, "&Half peak potential", {102, 28, 82, 10}, tab),
        MakeControl(IDC_PEAK_REPORT_CURRENT, ControlKind::CheckBox, "Peak or wave &current", {102, 40, 82, 10}, tab),
        MakeControl(IDC_PEAK_REPORT_AREA, ControlKind::CheckBox, "Peak &area", {102, 52, 82, 10}, tab),
        MakeControl(-1, ControlKind::Static, "Peak or wave search potential &range (V) ....................",
                    {8, 78, 170, 8}),
        MakeControl(IDC_PEAK_MIN_WIDTH, ControlKind::Edit, "", {180, 76, 40, 12}, tab),
        MakeControl(IDOK, ControlKind::PushButton, "OK", {194, 8, 50, 14}, tab | kStyleDefault),
        MakeControl(IDCANCEL, ControlKind::PushButton, "Cancel", {194, 26, 50, 14}, tab),
        MakeControl(ID_HELP, ControlKind::PushButton, "&Help", {194, 44, 50, 14}, tab),
    };
    return t;
}

// The shared ids carry other meanings here: the potential option is captioned "Retention Time",
// the half-peak option is a width instead of a potential, and the width edit takes seconds. One
// PeakDefinition flag therefore serves both kinds of data.
platform::DialogTemplate PeakTimeDialogTemplate()
{
    using namespace platform;
    DialogTemplate t;
    t.id = IDD_PEAK_DEFINITION_TIME;
    t.caption = "Peak Definition";
    t.width = 250;
    t.height = 140;
    const unsigned tab = kStyleTabStop;
    // The two drop lists have no texts yet; CPeakIt::OnInitDialog adds them. Their heights of 120
    // and 40 measure the opened list, which is why they reach past the dialog's height of 140.
    t.controls = {
        MakeControl(-1, ControlKind::GroupBox, "Report", {8, 6, 176, 40}),
        MakeControl(IDC_PEAK_REPORT_POTENTIAL, ControlKind::CheckBox, "Retention Time", {14, 16, 80, 10},
                    tab | kStyleGroup),
        MakeControl(IDC_PEAK_REPORT_CURRENT, ControlKind::CheckBox, "Peak &current", {14, 30, 80, 10}, tab),
        MakeControl(IDC_PEAK_REPORT_AREA, ControlKind::CheckBox, "Peak &area", {100, 16, 80, 10}, tab),
        MakeControl(IDC_PEAK_REPORT_HALF, ControlKind::CheckBox, "&Half peak width", {100, 30, 80, 10}, tab),
        MakeControl(-1, ControlKind::Static, "Minimum Half Peak Width (s) .......", {8, 56, 120, 8}),
        MakeControl(IDC_PEAK_MIN_WIDTH, ControlKind::Edit, "", {130, 54, 54, 12}, tab),
        MakeControl(-1, ControlKind::Static, "Maximum Half Peak Width (s) ......", {8, 74, 120, 8}),
        MakeControl(IDC_PEAK_MAX_WIDTH, ControlKind::Edit, "", {130, 72, 54, 12}, tab),
        MakeControl(-1, ControlKind::Static, "Peak Current Threshold (A) ........", {8, 92, 120, 8}),
        MakeControl(IDC_PEAK_THRESHOLD, ControlKind::DropList, "", {130, 90, 54, 120}, tab | kStyleVScroll),
        MakeControl(-1, ControlKind::Static, "Peak Current Polarity .......................", {8, 110, 120, 8}),
        MakeControl(IDC_PEAK_POLARITY, ControlKind::DropList, "", {130, 108, 54, 40}, tab),
        MakeControl(IDOK, ControlKind::PushButton, "OK", {194, 8, 50, 14}, tab | kStyleDefault),
        MakeControl(IDCANCEL, ControlKind::PushButton, "Cancel", {194, 26, 50, 14}, tab),
        MakeControl(ID_HELP, ControlKind::PushButton, "&Help", {194, 44, 50, 14}, tab),
    };
    return t;
}

CPeakGE::CPeakGE() : platform::Dialog(PeakScanDialogTemplate())
{
    // The peak shape is left out of the binding: the click handlers below write m_nMethod at once,
    // even if the dialog is then cancelled. EditPeakDefinition copies it only after OK, so a
    // cancelled click does not reach the record.
    Bind()
        .Check(IDC_PEAK_REPORT_POTENTIAL, &m_bReportPotential)
        .Check(IDC_PEAK_REPORT_HALF, &m_bReportHalfPeak)
        .Check(IDC_PEAK_REPORT_CURRENT, &m_bReportCurrent)
        .Check(IDC_PEAK_REPORT_AREA, &m_bReportArea)
        .Float(IDC_PEAK_MIN_WIDTH, &m_fRange, 0.01f, 2.0f);
    // The shape is kept as the buttons are clicked.
    OnCommand(IDC_PEAK_GAUSSIAN, [this] { m_nMethod = 0; });
    OnCommand(IDC_PEAK_DIFFUSIVE, [this] { m_nMethod = 1; });
    OnCommand(IDC_PEAK_SIGMOIDAL, [this] { m_nMethod = 2; });
}

// Since the shape is not bound, its button has to be marked here, after the base class has set up
// the dialog.
bool CPeakGE::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    // Method 1 gives 201 + 1 = 202, the Diffusive button. A value outside 0..2 marks no button and
    // stays in m_nMethod until the user clicks one, so OK alone does not change it.
    if (m_nMethod >= 0 && m_nMethod <= 2)
        CheckRadioButton(IDC_PEAK_GAUSSIAN, IDC_PEAK_SIGMOIDAL, IDC_PEAK_GAUSSIAN + m_nMethod);
    return focus;
}

CPeakIt::CPeakIt() : platform::Dialog(PeakTimeDialogTemplate())
{
    // Each width is held to its own limits only. Whether the minimum lies below the maximum is
    // settled after OK, in EditPeakDefinition.
    Bind()
        .Check(IDC_PEAK_REPORT_POTENTIAL, &m_bReportPotential)
        .Check(IDC_PEAK_REPORT_CURRENT, &m_bReportCurrent)
        .Check(IDC_PEAK_REPORT_AREA, &m_bReportArea)
        .Check(IDC_PEAK_REPORT_HALF, &m_bReportHalfPeak)
        .Float(IDC_PEAK_MIN_WIDTH, &m_fMinWidth, 0.001f, 1e3f)
        .Float(IDC_PEAK_MAX_WIDTH, &m_fMaxWidth, 0.001f, 1e3f);
    // The lists are not bound; their members follow the selection as it changes. A list the user
    // leaves alone keeps the index it was given, even one that names no entry.
    OnChange(IDC_PEAK_THRESHOLD, [this] { m_nThresholdIndex = Item(IDC_PEAK_THRESHOLD).GetCurSel(); });
    OnChange(IDC_PEAK_POLARITY, [this] { m_nPolarity = Item(IDC_PEAK_POLARITY).GetCurSel(); });
}

// Fills both lists before selecting in them, since a selection needs its entry to exist.
bool CPeakIt::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    platform::Control polarity = Item(IDC_PEAK_POLARITY);
    polarity.ResetContent();
    // The position in this list is the stored polarity, 0 for Reduction and 1 for Oxidation, so
    // the order of the two calls must not change.
    polarity.AddString("Reduction");
    polarity.AddString("Oxidation");
    platform::Control threshold = Item(IDC_PEAK_THRESHOLD);
    threshold.ResetContent();
    // Added in table order, so the selected position can go straight to PeakThresholdValue.
    for (const char* text : PeakThresholdTexts()) threshold.AddString(text);
    polarity.SetCurSel(m_nPolarity);
    threshold.SetCurSel(m_nThresholdIndex);
    return focus;
}

// The record is copied into a dialog and back only after OK. Options that the chosen dialog does
// not show keep their values: the shape for time-based data; the maximum width, the threshold with
// its index and the polarity for a potential scan.
int EditPeakDefinition(PeakDefinition& def)
{
    // The technique and the potential increment together decide which dialog opens; neither is
    // changed here.
    if (PeakDefinitionTimeBased(def.technique, def.incrE)) {
        CPeakIt dlg;
        dlg.m_bReportPotential = def.reportPotential;
        dlg.m_bReportCurrent = def.reportCurrent;
        dlg.m_bReportArea = def.reportArea;
        dlg.m_bReportHalfPeak = def.reportHalfPeak;
        dlg.m_fMinWidth = def.minWidth;
        dlg.m_fMaxWidth = def.maxWidth;
        dlg.m_nThresholdIndex = def.thresholdIndex;
        dlg.m_nPolarity = def.polarity;
        if (dlg.DoModal() != platform::IDOK) return 0;
        def.reportPotential = dlg.m_bReportPotential;
        def.reportCurrent = dlg.m_bReportCurrent;
        def.reportArea = dlg.m_bReportArea;
        def.reportHalfPeak = dlg.m_bReportHalfPeak;
        def.minWidth = dlg.m_fMinWidth;
        def.maxWidth = dlg.m_fMaxWidth;
        def.thresholdIndex = dlg.m_nThresholdIndex;
        def.polarity = dlg.m_nPolarity;
        // Limits entered the wrong way round are swapped; the maximum keeps a tenth above
        // the minimum.
        if (def.maxWidth < def.minWidth) std::swap(def.minWidth, def.maxWidth);
        // Widths entered as 5 and 2 have become 2 and 5, and 2.2 is not above 5, so they stay.
        // Widths of 3 and 3 are not swapped, but 3.3 exceeds 3 and the maximum becomes 3.3. The
        // product is computed in double and rounded only when stored.
        if (def.minWidth * 1.1 > def.maxWidth) def.maxWidth = float(def.minWidth * 1.1);
        // A threshold that lies between entries moves to the entry the list shows. For 3e-9 A,
        // CLbDoc::OnPeakDefinition passes index 17, the nearest by ratio, and OK stores 2e-9 A.
        if (def.thresholdIndex >= 0 && def.thresholdIndex < kPeakThresholdCount)
            def.threshold = PeakThresholdValue(def.thresholdIndex);
        return 1;
    }
    // A potential scan keeps its search range in minWidth, the field that holds the minimum half
    // peak width for time-based data.
    CPeakGE dlg;
    dlg.m_nMethod = def.method;
    dlg.m_bReportPotential = def.reportPotential;
    dlg.m_bReportHalfPeak = def.reportHalfPeak;
    dlg.m_bReportCurrent = def.reportCurrent;
    dlg.m_bReportArea = def.reportArea;
    dlg.m_fRange = def.minWidth;
    if (dlg.DoModal() != platform::IDOK) return 0;
    def.method = dlg.m_nMethod;
    def.reportPotential = dlg.m_bReportPotential;
    def.reportHalfPeak = dlg.m_bReportHalfPeak;
    def.reportCurrent = dlg.m_bReportCurrent;
    def.reportArea = dlg.m_bReportArea;
    def.minWidth = dlg.m_fRange;
    return 1;
}

} // namespace qrx

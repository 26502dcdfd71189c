// The filter dialogs (see filter_dialogs.h): lists and specs first, then the templates, the
// row dialog, 433's own class and the document's command.
#include "cell/filter_dialogs.h"

#include <algorithm>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace filter_ids;
using K = platform::ControlKind;
using R = FilterRule;

namespace {

// Shows, row by row, the filter a measurement would use beside the list from which the user picks
// one. A spec gives each row its controls, its list and two rules, one for the selection 0
// (Automatic) and one for a manual choice; the template is laid out from the same spec.
// CFilterRows copies the run's parameters into a CFilterCalc when it opens, then turns a selection
// into an index by rule and shows that list entry. The rows share this one model, and some rules
// read what an earlier row left in it. The document's command fills the dialog from the present
// parameters and stores the selections unless it is cancelled.
constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup | platform::kStyleTabStop;

// Starts a decade higher than IeFilterList, so the same cut-off sits one place further on: 32K Hz
// is entry 3 here and entry 2 there. AutoIePlusOne makes up for this.
const std::vector<std::string>& PwIeList()
{
    static const std::vector<std::string> list = {"Automatic", "None",   "320K Hz", "32K Hz",
                                                  "3200 Hz",   "320 Hz", "32 Hz",   "3.2 Hz"};
    return list;
}

// The places match the codes 1..4 of AutoSignalFilterSm, with 0 for Automatic.
const std::vector<std::string>& SmList()
{
    static const std::vector<std::string> list = {"Automatic", "None", "150 Hz", "15 Hz", "1.5 Hz"};
    return list;
}

// These rules can return another index than the one picked; Selection hands back the choice
// itself.
bool IsManualIeRule(R rule) { return rule == R::ManualIe || rule == R::ManualIe2 || rule == R::ManualIeUnstaged; }

} // namespace

// The place in the list is the filter code and also the number kept in the parameters, so entries
// must not be moved or inserted.
const std::vector<std::string>& PotentialFilterList()
{
    static const std::vector<std::string> list = {"Automatic", "None",  "150K Hz", "15K Hz", "1500 Hz",
                                                  "150 Hz",    "15 Hz", "1.5 Hz",  "0.15 Hz"};
    return list;
}

const std::vector<std::string>& IeFilterList()
{
    static const std::vector<std::string> list = {"Automatic", "None",   "32K Hz",  "3200 Hz", "320 Hz",
                                                  "32 Hz",     "3.2 Hz", "0.32 Hz", "0.032 Hz"};
    return list;
}

// Row order is part of the contract: row k reads and writes m_nSelection[k], which OnFilterSetting
// exchanges with m_nFilter[k].
const FilterDialogSpec& FilterSelectionSpec()
{
    static const FilterDialogSpec spec = {
        kTemplateId,
        "Filter Selection",
        {
            {kPotentialEdit, kPotentialCombo, "&Potential Filter:", &PotentialFilterList(), R::AutoPotential,
             R::Selection},
            {kIeEdit, kIeCombo, "&i/E Conv Filter:", &IeFilterList(), R::AutoIe, R::ManualIe},
            {kSignalEdit, kSignalCombo, "&Signal Filter:", &PotentialFilterList(), R::AutoSignal, R::Selection},
            {kIe2Edit, kIe2Combo, "&2nd i/E Filter:", &IeFilterList(), R::AutoIe2, R::ManualIe2},
            {kSignal2Edit, kSignal2Combo, "2nd Signal &Filter:", &PotentialFilterList(), R::AutoSignal2, R::Selection},
        },
    };
    return spec;
}

// The control ids are mere slots here: 708 shows the i/E filter in the potential controls, so a
// row must be told by its position and rules, not by its ids. In 152 and 477 the unstaged row
// stands after the i/E row because its rules read the relation that row computes.
const std::vector<FilterDialogSpec>& OtherSeriesFilterSpecs()
{
    // The rows keep these pointers for good, which works because both lists are static.
    const auto* pot = &PotentialFilterList();
    const auto* ie = &IeFilterList();
    static const std::vector<FilterDialogSpec> specs = {
        {151,
         "Filter Selection",
         {{kPotentialEdit, kPotentialCombo, "&Potential Filter:", pot, R::AutoPotential, R::Selection},
          {kIeEdit, kIeCombo, "&i/E Conv Filter:", ie, R::AutoIe, R::ManualIe},
          {kSignalEdit, kSignalCombo, "&Signal Filter:", pot, R::AutoSignal, R::Selection}}},
        {152,
         "Filter Selection",
         {{kPotentialEdit, kPotentialCombo, "&Potential Filter:", pot, R::AutoPotential, R::Selection},
          {kIeEdit, kIeCombo, "i/E Conv &1 Filter:", ie, R::AutoIe, R::ManualIe},
          {kSignalEdit, kSignalCombo, "i/E Conv &2 Filter:", ie, R::AutoIeUnstaged, R::ManualIeUnstaged}}},
        {477,
         "Filter Setting",
         {{kIeEdit, kIeCombo, "i/E Conv &1 Filter:", ie, R::AutoIe, R::ManualIe},
          {kSignalEdit, kSignalCombo, "i/E Conv &2 Filter:", ie, R::AutoIeUnstaged, R::ManualIeUnstaged}}},
        {581,
         "Filter Setting",
         {{kIeEdit, kIeCombo, "&i/E Conv Filter:", ie, R::AutoIe, R::ManualIe},
          {kSignalEdit, kSignalCombo, "&Signal Filter:", pot, R::AutoSignal, R::Selection}},
         true},
        // Users read "Filter Setting" here too.
        {450,
         "Filter Setting",
         {{kPwIeEdit, kPwIeCombo, "i/E Conv &1 Filter:", &PwIeList(), R::AutoIePlusOne, R::Selection},
          {kSignalEdit, kSignalCombo, "&Signal Filter:", pot, R::AutoSignal, R::Selection}}},
        {306,
         "Filter Selection",
         {{kIeEdit, kIeCombo, "i/E Conv &1 Filter:", &SmList(), R::AutoSignalSm, R::Selection},
          {kSignalEdit, kSignalCombo, "i/E Conv &2 Filter:", &SmList(), R::AutoSignalSm, R::Selection}}},
        {546,
         "Filter Selection",
         {{kIeEdit, kIeCombo, "i/E Conv &1 Filter:", pot, R::AutoSignal, R::Selection},
          {kSignalEdit, kSignalCombo, "i/E Conv &2 Filter:", pot, R::AutoSignal, R::Selection}}},
        {708,
         "Filter Selection",
         {{kPotentialEdit, kPotentialCombo, "&i/E Conv Filter:", ie, R::AutoIe, R::ManualIe},
          {kIeEdit, kIeCombo, "&Signal Filter:", pot, R::AutoSignal, R::Selection},
          {kSignalEdit, kSignalCombo, "&2nd i/E Filter:", ie, R::AutoIe2, R::ManualIe2},
          {kIe2Edit, kIe2Combo, "2nd Signal &Filter:", pot, R::AutoSignal, R::Selection}}},
        {679, "Filter Setting", {{kPotentialEdit, kPotentialCombo, "Filter 1-8:", ie, R::AutoSignal, R::Selection}}},
    };
    return specs;
}

// Each row takes 34 units and the buttons follow the last one, so the height comes from the spec:
// five rows bring y from 8 to 178 and the height to 200.
platform::DialogTemplate FilterDialogTemplate(const FilterDialogSpec& spec)
{
    platform::DialogTemplate t;
    t.id = spec.templateId;
    t.caption = spec.caption;
    t.width = 236;
    auto add = [&t](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        t.controls.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    int y = 8;
    for (const FilterRowSpec& row : spec.rows) {
        add(-1, K::GroupBox, row.label, 8, y, 220, 30);
        add(row.editId, K::Edit, "", 16, y + 12, 70, 12, kGroup | platform::kStyleReadOnly);
        add(-1, K::Static, "Selection:", 96, y + 14, 40, 10);
        add(row.comboId, K::DropList, "", 138, y + 12, 82, 120, kGroup);
        // Relies on the drop list being the control added last; nothing may be added between the
        // two lines.
        t.controls.back().items = *row.list;
        y += 34;
    }
    if (spec.lineNotch) {
        add(kLineNotch, K::CheckBox, "Line Freq Notch Filter", 8, y, 120, 10, kGroup);
        y += 16;
    }
    add(platform::IDOK, K::PushButton, "OK", 8, y + 2, 64, 14, platform::kStyleDefault | kGroup);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 86, y + 2, 64, 14, kTab);
    add(platform::ID_HELP, K::PushButton, "&Help", 164, y + 2, 64, 14, kTab);
    t.height = y + 22;
    return t;
}

CFilterRows::CFilterRows(const FilterDialogSpec& spec) : platform::Dialog(FilterDialogTemplate(spec)), spec_(spec)
{
    // One selection per row, so code that fills m_nSelection by a fixed count needs a spec with at
    // least that many rows.
    m_nSelection.assign(spec_.rows.size(), 0);
    m_strEffective.assign(spec_.rows.size(), std::string());
    // k is captured by value because the handlers run long after the loop has ended.
    for (size_t k = 0; k < spec_.rows.size(); ++k) OnChange(spec_.rows[k].comboId, [this, k] { OnSelectionChange(k); });
    if (spec_.lineNotch) Bind().Check(kLineNotch, &m_bLineNotch);
}

// Returns -1 when no rule applies and the selection itself is the index. The i/E rules also change
// stages and relations in m_filterCalc, so calling them is more than a query.
int CFilterRows::RunRule(FilterRule rule)
{
    CFilterCalc& f = m_filterCalc;
    switch (rule) {
    case R::Selection: return -1;
    case R::AutoPotential: return f.AutoPotentialFilter();
    case R::AutoSignal: return f.AutoSignalFilter();
    case R::AutoSignal2: return f.AutoSignalFilter2();
    case R::AutoSignalSm: return f.AutoSignalFilterSm();
    case R::AutoIe: return f.AutoIeFilter();
    case R::AutoIePlusOne: return f.AutoIeFilter() + 1;
    case R::AutoIe2: return f.AutoIeFilter2();
    case R::AutoIeUnstaged: return f.AutoIeFilterUnstaged();
    case R::ManualIe: return f.ManualIeFilter();
    case R::ManualIe2: return f.ManualIeFilter2();
    case R::ManualIeUnstaged: return f.ManualIeFilterUnstaged();
    }
    return -1;
}

int CFilterRows::EffectiveIndex(size_t row)
{
    const FilterRowSpec& spec = spec_.rows[row];
    const int selection = m_nSelection[row];
    // The manual rules take their choice from the model, so it has to be stored there before
    // RunRule. With sensitivity index 2 in gain mode 0 the stage is normally 3, and a pick of 8
    // (0.032 Hz) comes back as 4 (320 Hz).
    switch (spec.manualRule) {
    case R::ManualIe: m_filterCalc.m_nIeFilterSel1 = selection; break;
    case R::ManualIe2: m_filterCalc.m_nIeFilterSel2 = selection; break;
    case R::ManualIeUnstaged: m_filterCalc.m_nIeFilterSelAlt = selection; break;
    default: break;
    }
    const FilterRule rule = selection != 0 ? spec.manualRule : spec.autoRule;
    const int index = RunRule(rule);
    return index < 0 ? selection : index;
}

void CFilterRows::ShowRow(size_t row, int index)
{
    const std::vector<std::string>& list = *spec_.rows[row].list;
    // An index can run past the list: AutoIePlusOne may give 9, while its list ends at 7. The last
    // entry is shown then.
    const int at = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    m_strEffective[row] = list[static_cast<size_t>(at)];
    SetItemText(spec_.rows[row].editId, m_strEffective[row]);
}

bool CFilterRows::OnInitDialog()
{
    // The base class goes first, before the controls are used below.
    const bool focus = Dialog::OnInitDialog();
    CFilterCalc& f = m_filterCalc;
    f.m_nTechnique = m_nTechnique;
    f.m_nSensIndex1 = m_nSensIndex1;
    f.m_nSensIndex2 = m_nSensIndex2;
    f.m_nChannelMode2 = m_nChannelMode2;
    f.m_nChannelMode1 = m_nChannelMode1;
    f.m_fScanRate = m_fScanRate;
    f.m_fScanRateCh1 = m_fScanRateCh1;
    f.m_fPulseWidth = m_fPulseWidth;
    f.m_fPulseWidth2 = m_fPulseWidth2;
    f.m_fSampleWidth = m_fSampleWidth;
    f.m_fPeriod = m_fPeriod;
    f.m_fFrequency = m_fFrequency;
    f.m_fSampleInterval = m_fSampleInterval;
    f.m_fSampleIntervalCh1 = m_fSampleIntervalCh1;
    f.m_fSampleTime = m_fSampleTime;
    f.m_fIncrTime = m_fIncrTime;
    f.m_fRunTime = m_fRunTime;
    // Every step time, IPAD's fourth included.
    for (size_t k = 0; k < 6; ++k) f.m_fStepTime[k] = m_fStepTime[k];
    for (size_t row = 0; row < spec_.rows.size(); ++row) {
        const int count = static_cast<int>(spec_.rows[row].list->size());
        // A stored number may not fit this row's list, so it is brought into range before it is
        // used as a selection.
        m_nSelection[row] = std::clamp(m_nSelection[row], 0, count - 1);
        Item(spec_.rows[row].comboId).SetCurSel(m_nSelection[row]);
    }
    // A second pass in row order, after the selections are settled, so that an unstaged row finds
    // the relation of the i/E row above it.
    for (size_t row = 0; row < spec_.rows.size(); ++row) ShowRow(row, EffectiveIndex(row));
    return focus;
}

void CFilterRows::OnSelectionChange(size_t row)
{
    const int selection = Item(spec_.rows[row].comboId).GetCurSel();
    if (selection < 0) return;
    // Stored first because EffectiveIndex reads the selection from here. The manual i/E rules
    // return 1..8, so replacing it by their result below cannot turn a manual choice into 0,
    // Automatic.
    m_nSelection[row] = selection;
    const int index = EffectiveIndex(row);
    // A choice the converter stage cannot carry is kept as the index really used; the box
    // keeps showing what the user picked.
    if (selection != 0 && IsManualIeRule(spec_.rows[row].manualRule)) m_nSelection[row] = index;
    ShowRow(row, index);
}

// Has five rows, as many as OnFilterSetting copies in and out.
CFilterBpB::CFilterBpB() : CFilterRows(FilterSelectionSpec()) {}

// ---- 433 ----------------------------------------------------------------------------------

platform::DialogTemplate FilterMuTemplate()
{
    platform::DialogTemplate t;
    t.id = 433;
    t.caption = "Filter Setting";
    t.width = 200;
    t.height = 84;
    auto add = [&t](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        t.controls.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    add(-1, K::GroupBox, "Cutoff Frequency Setting", 8, 8, 184, 48);
    add(kMuAutomatic, K::CheckBox, "Automatic Setting", 16, 20, 100, 10, kGroup);
    // Just the first radio button starts a group, which puts 1600 Hz and 16 Hz in one set; the OK
    // button starts the next.
    add(kMuHigh, K::RadioButton, "1600 Hz", 16, 36, 60, 10, kGroup);
    add(kMuLow, K::RadioButton, "16 Hz", 90, 36, 60, 10);
    add(platform::IDOK, K::PushButton, "OK", 8, 62, 56, 14, platform::kStyleDefault | kGroup);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 72, 62, 56, 14, kTab);
    add(platform::ID_HELP, K::PushButton, "&Help", 136, 62, 56, 14, kTab);
    return t;
}

CFilterMu::CFilterMu() : platform::Dialog(FilterMuTemplate())
{
    OnCommand(kMuAutomatic, [this] {
        // The handler flips the state and Show draws it. Switching automatic off leaves the
        // cut-off at the value it had.
        m_bAutomatic = m_bAutomatic ? 0 : 1;
        if (m_bAutomatic) m_nCutoff = AutomaticCutoff();
        Show();
    });
    // The cut-off is the offset of the id, 0 for 1600 Hz and 1 for 16 Hz, so the two ids must be
    // consecutive. While automatic is on, a click changes nothing and Show puts the mark back.
    OnCommandRange(kMuHigh, kMuLow, [this](int id) {
        if (!m_bAutomatic) m_nCutoff = id - kMuHigh;
        Show();
    });
}

// Slow measurements get 16 Hz (1), others 1600 Hz (0). The limits are widened on purpose: as a
// float, 0.1 is slightly above and 0.01 slightly below its decimal value, so exact limits compared
// in double would miss both.
int CFilterMu::AutomaticCutoff() const
{
    if ((m_nTechnique == TECH_CV || m_nTechnique == TECH_LSV) && static_cast<double>(m_fScanRate) <= 0.10001) return 1;
    if (m_nTechnique == TECH_IT && static_cast<double>(m_fSampleInterval) >= 0.009999) return 1;
    return 0;
}

void CFilterMu::Show()
{
    CheckItem(kMuAutomatic, m_bAutomatic ? 1 : 0);
    CheckRadioButton(kMuHigh, kMuLow, kMuHigh + m_nCutoff);
}

bool CFilterMu::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    // In automatic mode the cut-off is worked out anew, whatever value was set before opening.
    if (m_bAutomatic) m_nCutoff = AutomaticCutoff();
    Show();
    return focus;
}

// ---- the command ----------------------------------------------------------------------------

void CLbDoc::OnFilterSetting()
{
    // The command does nothing during a run or in circuit editor mode, so the selections cannot
    // change under a measurement.
    if (m_bRunning || g_bCircuitEditorMode) return;
    const ParamSet& p = m_presentParams;
    CFilterBpB dlg;
    const int t = p.m_nTechnique;
    dlg.m_nTechnique = t;
    dlg.m_nSensIndex1 = p.m_nSensIndex;
    dlg.m_nSensIndex2 = p.m_nSensIndex2;
    dlg.m_fScanRate = dlg.m_fScanRateCh1 = p.m_fScanRate;
    dlg.m_fPulseWidth = p.m_fPulseWidth;
    dlg.m_fPulseWidth2 = p.m_fPulseWidth2;
    dlg.m_fSampleWidth = p.m_fSampleWidth;
    dlg.m_fPeriod = p.m_fPulsePeriod;
    dlg.m_fFrequency = p.m_fFrequency;
    dlg.m_fSampleInterval = dlg.m_fSampleIntervalCh1 = p.m_fSampleInterval;
    dlg.m_fSampleTime = p.m_fSampleInterval;
    dlg.m_fRunTime = p.m_fRunTime;
    dlg.m_fIncrTime = p.m_fIncrTime;
    for (size_t k = 0; k < 6; ++k) dlg.m_fStepTime[k] = p.m_fStepT[k];
    for (size_t k = 0; k < 5; ++k) dlg.m_nSelection[k] = p.m_nFilter[k];
    // The shorter of the two pulses decides. This and the cases below overwrite the general values
    // copied above, so they have to come after them.
    if (t == TECH_DNPV) dlg.m_fPulseWidth = std::min(p.m_fPulseWidth, p.m_fPulseWidth2);
    // The fastest segment decides, since it needs the highest cut-off.
    if (t == TECH_SSF) dlg.m_fScanRate = *std::max_element(std::begin(p.m_fSegScanRate), std::end(p.m_fSegScanRate));
    // The sweep and time-based runs read the time-based interval (the same field here).
    if (t == TECH_SSTEP) {
        // The shortest pulse: step time less its sample width over steps 2, 4 and 6.
        dlg.m_fPulseWidth = std::min({p.m_fStepT[1] - p.m_fSegScanRate[1], p.m_fStepT[3] - p.m_fSegScanRate[3],
                                      p.m_fStepT[5] - p.m_fSegScanRate[5]});
    }
    if (t == TECH_SISECM) {
        // Channel 1 of the model measures the probe (the document's channel 2).
        dlg.m_nChannelMode2 = p.m_nScanDirection;
        dlg.m_nChannelMode1 = m_nSmplChannel;
        // Entry 0 of each array goes to the plain fields, which the model reads for channel 2, and
        // entry 1 to the Ch1 fields; the sensitivity indexes are crossed in the same way.
        dlg.m_fSampleInterval = p.m_fStepT[0];
        dlg.m_fSampleIntervalCh1 = p.m_fStepT[1];
        dlg.m_fScanRate = p.m_fSegScanRate[0];
        dlg.m_fScanRateCh1 = p.m_fSegScanRate[1];
        dlg.m_nSensIndex1 = p.m_nSensIndex2;
        dlg.m_nSensIndex2 = p.m_nSensIndex;
    }
    if (dlg.DoModal() == platform::IDCANCEL) return;
    // A 0 is stored as 0, so an automatic filter stays automatic and follows later parameter
    // changes, while a changed manual i/E choice is stored as the index really used.
    for (size_t k = 0; k < 5; ++k) m_presentParams.m_nFilter[k] = dlg.m_nSelection[k];
}

} // namespace qrx

// Control > Filter Setting: the Filter Selection dialog (521) over the five front-end filter
// selections of the present set, and the filter dialogs of the other series, which this build
// never opens. Each row of a filter dialog is a read-only edit showing the filter a run would
// really use and a list of the choices (Automatic, None, the cut-offs); the text follows the
// choice at once, computed by the filter and gain model (cell/filter_calc.h). Nothing is sent
// to the instrument.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cell/filter_calc.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace filter_ids {
inline constexpr int kTemplateId = 521; // "Filter Selection"
inline constexpr int kPotentialEdit = 314, kIeEdit = 315, kSignalEdit = 316, kIe2Edit = 320, kSignal2Edit = 322;
inline constexpr int kPotentialCombo = 317, kIeCombo = 318, kSignalCombo = 319, kIe2Combo = 321, kSignal2Combo = 323;
inline constexpr int kLineNotch = 1369; // CFilterQzA: "Line Freq Notch Filter"
inline constexpr int kPwIeEdit = 1217, kPwIeCombo = 1216;
inline constexpr int kMuAutomatic = 450, kMuHigh = 201, kMuLow = 202;
} // namespace filter_ids

// The lists of choices, index = selection value.
const std::vector<std::string>& PotentialFilterList(); // "Automatic", "None", "150K Hz" .. "0.15 Hz"
const std::vector<std::string>& IeFilterList();        // "Automatic", "None", "32K Hz" .. "0.032 Hz"

// What a row shows for a selection of 0 (automatic) or a nonzero one (manual).
enum class FilterRule {
    Selection,        // the selection itself
    AutoPotential,    // CFilterCalc::AutoPotentialFilter
    AutoSignal,       // AutoSignalFilter
    AutoSignal2,      // AutoSignalFilter2
    AutoSignalSm,     // AutoSignalFilterSm
    AutoIe,           // AutoIeFilter
    AutoIePlusOne,    // AutoIeFilter + 1 (the list one decade higher)
    AutoIe2,          // AutoIeFilter2
    AutoIeUnstaged,   // AutoIeFilterUnstaged
    ManualIe,         // ManualIeFilter (the model's channel-1 selection)
    ManualIe2,        // ManualIeFilter2 (the channel-2 selection)
    ManualIeUnstaged, // ManualIeFilterUnstaged (the alternative selection)
};

struct FilterRowSpec {
    int editId;
    int comboId;
    const char* label;
    const std::vector<std::string>* list;
    FilterRule autoRule;
    FilterRule manualRule;
};

struct FilterDialogSpec {
    int templateId;
    const char* caption;
    std::vector<FilterRowSpec> rows;
    bool lineNotch = false; // a "Line Freq Notch Filter" check box, stored only
};

// The spec of the dialog in use and of the ten of the other series (by template id: 151,
// 152, 477, 581, 450, 306, 546, 708, 679; 433 has no rows and its own class).
const FilterDialogSpec& FilterSelectionSpec();
const std::vector<FilterDialogSpec>& OtherSeriesFilterSpecs();
platform::DialogTemplate FilterDialogTemplate(const FilterDialogSpec& spec);

// A filter dialog of rows: the setup copy its opener fills, the selections in row order, and
// the texts of the effective filters.
class CFilterRows : public platform::Dialog {
public:
    explicit CFilterRows(const FilterDialogSpec& spec);

    bool OnInitDialog() override;

    // The opener's copy of the setup.
    int m_nTechnique = 0;
    int m_nSensIndex1 = 0, m_nSensIndex2 = 0;
    int m_nChannelMode2 = 0, m_nChannelMode1 = 0;
    float m_fScanRate = 0.1f, m_fScanRateCh1 = 0.1f;
    float m_fPulseWidth = 0.05f, m_fPulseWidth2 = 0.05f;
    float m_fSampleWidth = 0.0167f;
    float m_fPeriod = 0.2f;
    float m_fFrequency = 50.0f;
    float m_fRunTime = 400.0f;
    float m_fSampleTime = 0.001f; // the time-based sample interval
    float m_fSampleInterval = 0.001f, m_fSampleIntervalCh1 = 0.001f;
    float m_fIncrTime = 0.01f;
    std::array<float, 6> m_fStepTime{0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f};
    // One selection per row, in row order (0 automatic).
    std::vector<int> m_nSelection;
    // The effective filter's text per row.
    std::vector<std::string> m_strEffective;
    int m_bLineNotch = 0;
    CFilterCalc m_filterCalc;

    // The effective index a row shows for its present selection (the rules run on the model).
    int EffectiveIndex(size_t row);

private:
    void OnSelectionChange(size_t row);
    void ShowRow(size_t row, int index);
    int RunRule(FilterRule rule);

    FilterDialogSpec spec_;
};

// Dialog 521 with the document's five rows (potential, i/E, signal, 2nd i/E, 2nd signal).
class CFilterBpB : public CFilterRows {
public:
    CFilterBpB();
};

// Dialog 433 "Filter Setting" of the other series: an automatic flag and a choice of two
// cut-offs (index 0 the "1600 Hz" button, 1 the "16 Hz" one); no filter model.
platform::DialogTemplate FilterMuTemplate();
class CFilterMu : public platform::Dialog {
public:
    CFilterMu();
    bool OnInitDialog() override;

    int m_nTechnique = 0;
    float m_fScanRate = 0.1f;
    float m_fSampleInterval = 0.001f;
    int m_bAutomatic = 1;
    int m_nCutoff = 0;

    // The automatic choice: the slow cut-off for slow sweeps and slowly sampled i-t.
    int AutomaticCutoff() const;

private:
    void Show();
};

} // namespace qrx

// What every technique parameter dialog shares: the template builder (labels with their
// fields, check boxes, radio groups, the OK / Cancel / Help row), the sensitivity lists and
// the two "Electrode 2" groups of the two-channel dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

inline constexpr int kIdHelpButton = 57670;

// Sensitivity list items of list `which` (0, 1 or 2); empty for any other value.
std::vector<std::string> SensitivityListItems(int which);

// Builds a dialog template row by row in tab order. Rows are laid out top to bottom in one
// column: a label and its field side by side, check boxes and radio buttons alone.
class TechniqueTemplateBuilder {
public:
    TechniqueTemplateBuilder(int id, std::string caption, int width, int height);

    TechniqueTemplateBuilder& Edit(int id, const std::string& label);
    TechniqueTemplateBuilder& List(int id, const std::string& label);   // drop-down list
    TechniqueTemplateBuilder& Check(int id, const std::string& caption);
    // A radio group: the first button starts the group.
    TechniqueTemplateBuilder& Radios(const std::vector<std::pair<int, std::string>>& buttons);
    TechniqueTemplateBuilder& Group(const std::string& caption);
    // "OK", "Cancel" and "&Help".
    TechniqueTemplateBuilder& Buttons();

    // The template, grown where the rows need more room than its size gives.
    platform::DialogTemplate Build() const;

private:
    void Add(platform::ControlTemplate c);
    platform::DialogTemplate tmpl_;
    int y_ = 7;
};

// Base of the technique dialogs: a modal dialog whose members the caller sets before
// DoModal and reads after OK.
class CTechniqueDialog : public platform::Dialog {
public:
    using platform::Dialog::Dialog;

protected:
    // Fills the combo box `id` with sensitivity list `which` and selects `position`.
    void FillSensitivityList(int id, int which, int position);
    // Fills the polarity list with "Negative" / "Positive" and selects `position`.
    void FillPolarityList(int id, int position);
};

// The "Electrode 2" radio group of the two-channel sweep dialogs: radios 201..204 (Off,
// Constant E, Scan, Diff Scan), the potential field 522 and the differential field 1257.
struct Electrode2Radio {
    int m_nE2Mode = -1;
    int m_bE2On = 0;
    int m_bE2Scan = 0;
    int m_bE2DiffScan = 0;

    // From the three flags: the last set flag wins.
    void DeriveMode();
    // A click on button `mode` (0..3): that mode's flag alone is set.
    void Choose(int mode);
    // Checks the radio of the mode and enables the two fields.
    void Show(platform::Dialog& dialog) const;
    void Connect(platform::Dialog& dialog);
};

// The "Electrode 2" check boxes of the bipotentiostat-series dialogs: the potential field 522
// is enabled exactly while box 538 ("Scan" / "Step") is clear.
void ShowElectrode2Scan(platform::Dialog& dialog, int scan);

} // namespace qrx

// What every technique parameter dialog shares: the template builder (labels with their
// fields, check boxes, radio groups, the OK / Cancel / Help row), the sensitivity lists and
// the two "Electrode 2" groups of the two-channel dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

// Sensitivity list items of list `which` (0, 1 or 2); empty for any other value.
std::vector<std::string> SensitivityListItems(int which);

// Builds a dialog template row by row in tab order. Rows run top to bottom in the current
// column: a label and its field side by side (the field at the column's right edge, the label
// sized to its text), check boxes alone, radio buttons side by side. A group box encloses the
// rows up to EndGroup (or the next group, column change or the buttons); Columns(n) splits
// the dialog into n side-by-side columns until EndColumns. The OK / Cancel / Help row sits at
// the template's foot, below every row, whatever its place in tab order; the dialog grows
// where the rows need more room than its size gives, never shrinks.
class TechniqueTemplateBuilder {
public:
    TechniqueTemplateBuilder(int id, std::string caption, int width, int height);

    // A label and its field; without a label, a field beside the radio button just placed
    // (an edit field inside a radio group), else a field alone at the column's right edge.
    TechniqueTemplateBuilder& Edit(int id, const std::string& label);
    // A drop-down list; `items` are the template's own (dialog-init) items.
    TechniqueTemplateBuilder& List(int id, const std::string& label, std::vector<std::string> items = {});
    TechniqueTemplateBuilder& Check(int id, const std::string& caption);
    // A radio group: the first button starts the group.
    TechniqueTemplateBuilder& Radios(const std::vector<std::pair<int, std::string>>& buttons);
    // One radio button; `first` starts a new group on a new line, later ones follow it.
    TechniqueTemplateBuilder& Radio(int id, const std::string& caption, bool first);
    // A second field on the row of the last Edit: both fields narrow, this one at the
    // column's right edge, the first one a head's width to its left.
    TechniqueTemplateBuilder& EditBeside(int id);
    // Heads over rows of EditBeside: `label` over the labels, `fields` over the two fields.
    TechniqueTemplateBuilder& Heads(const std::string& label, const std::vector<std::string>& fields);
    // A push button of the dialog's own on a row of its own.
    TechniqueTemplateBuilder& Button(int id, const std::string& caption);
    // A line of static text (a column head).
    TechniqueTemplateBuilder& Text(const std::string& caption);
    TechniqueTemplateBuilder& Group(const std::string& caption);
    TechniqueTemplateBuilder& EndGroup();
    TechniqueTemplateBuilder& Columns(int count);
    TechniqueTemplateBuilder& NextColumn();
    TechniqueTemplateBuilder& EndColumns();
    // "OK", "Cancel" and "&Help"; `defaultId` is the default push button (0: none).
    TechniqueTemplateBuilder& Buttons(int defaultId = platform::IDOK);

    // The template, grown where the rows need more room than its size gives.
    platform::DialogTemplate Build() const;

private:
    void Add(platform::ControlTemplate c);
    void EndRadioLine();
    platform::DialogTemplate tmpl_;
    int y_ = 7;
    int left_ = 0; // current column, including the group indent
    int width_ = 0;
    int groupIndex_ = -1; // open group box, -1 none
    int groupTop_ = 0;
    int columnsTop_ = -1; // Columns: top of the row of columns, -1 outside
    int columnsBottom_ = 0;
    int columnsLeft_ = 0;
    int columnsWidth_ = 0;
    int columnWidth_ = 0;
    int radioX_ = -1;             // next radio button's x on the current line, -1 none open
    int right_ = 0;               // rightmost edge of any row
    std::vector<size_t> buttons_; // indexes of the button row's controls
};

// Estimated width in dialog units of a caption in the dialog font (mnemonic marks removed):
// a little wider than the fonts the hosts use, so that a rectangle of this width holds it.
int CaptionWidthDlu(const std::string& caption);

// One member of a dialog as its callers name it: a real or whole number, or an array of
// `length` of them; the pointers point into the dialog (null for an element no row names).
struct DialogMember {
    std::string name;
    bool real = false;
    int length = 1;
    std::vector<float*> reals;
    std::vector<int*> ints;
};

// What a dialog's table says of one row, for checks that hold a dialog against a second
// transcription: the control (-1 for a member no control exchanges), the member's name
// ("name[i]" for an array element), the list it loads, and its states at open.
struct FieldFacts {
    int id = -1;
    std::string name;
    std::string list; // "" none; a list name; or "selector v:list, ..., else:list"
    bool hidden = false;
    bool disabled = false;
    char checkStyle = '2'; // check boxes: '2' two-state, '3' three-state, 'p' set by the program
};

// Base of the technique dialogs: a modal dialog whose members the caller sets before
// DoModal and reads after OK.
class CTechniqueDialog : public platform::Dialog {
public:
    using platform::Dialog::Dialog;

    // The members the dialog's rows name (none for a dialog without names).
    virtual std::vector<DialogMember> Members() { return {}; }
    // The facts of the dialog's rows in row order (none for a dialog without a table).
    virtual std::vector<FieldFacts> Fields() const { return {}; }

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

} // namespace qrx

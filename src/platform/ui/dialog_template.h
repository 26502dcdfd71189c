// A dialog as data: the template lists the controls with their ids, kinds, captions,
// rectangles in dialog units, styles, initial list items (the dialog-init list) and
// enabled state. Hosts build their windows from it; the dialog object keeps the state.
#pragma once

#include <string>
#include <vector>

namespace qrx::platform {

enum class ControlKind {
    Static,   // label text
    Edit,     // one-line (or multi-line) text field
    DropList, // drop-down list without an edit field
    Combo,    // drop-down combo with an edit field
    CheckBox,
    RadioButton, // a group starts at a button with the Group style
    PushButton,
    ListBox,
    ListView, // report-style list with columns and full-row selection
    Tree,
    GroupBox,
    Progress,   // progress bar: a range and a position
    HScrollBar, // horizontal scroll bar: a range and a thumb position; the dialog moves it
};

// Control styles (bit flags).
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleGroup = 1u << 0,   // first control of a group (radio groups, tab groups)
    kStyleDefault = 1u << 1, // default push button (Enter)
    kStyleTabStop = 1u << 2,
    kStyleMultiline = 1u << 3,
    kStyleReadOnly = 1u << 4,
    kStylePassword = 1u << 5,
    kStyleSort = 1u << 6,     // list and combo items kept sorted
    kStyleTriState = 1u << 7, // check box with an indeterminate state (2)
    kStyleHidden = 1u << 8,   // created invisible
    kStyleNumber = 1u << 9,   // edit accepts digits only
    kStyleRight = 1u << 10,   // right-aligned text
    kStyleCenter = 1u << 11,  // centred text
    kStyleVScroll = 1u << 12,
    kStyleExtendedSel = 1u << 13,  // list box: several items can be selected
    kStyleHScroll = 1u << 14,      // multi-line edit: long lines scroll sideways, never wrap
    kStyleNoHeader = 1u << 15,     // list view: no column header above the rows
    kStyleFixedFont = 1u << 16,    // multi-line edit: a fixed-pitch font, so columns of text line up
    kStyleProgramCheck = 1u << 17, // check box whose state only the program sets: a click just notifies
    // Read-only edit: letters typed in it go to the type-ahead of the dialog's list view or
    // tree that is shown (a title box that names the list's choice).
    kStyleTypeAhead = 1u << 18,
};

struct DluRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = 0; // -1 (or 0) for labels nobody addresses
    ControlKind kind = ControlKind::Static;
    std::string caption; // "&" marks the mnemonic
    DluRect rect;
    unsigned style = kStyleNone;
    std::vector<std::string> items; // dialog-init list of combos and list boxes,
                                    // column titles of a list view
    bool enabled = true;
};

// One control of a template, the way every dialog's template builder writes them.
ControlTemplate MakeControl(int id, ControlKind kind, std::string caption, DluRect rect, unsigned style = kStyleNone);

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int width = 0; // dialog units
    int height = 0;
    std::vector<ControlTemplate> controls; // in tab order
    std::string fontName = "MS Shell Dlg";
    int fontPointSize = 8;

    const ControlTemplate* Find(int controlId) const;
};

// Dialog units to pixels: x * avgCharWidth / 4 and y * charHeight / 8, rounded to nearest
// with halves away from zero. Non-positive font metrics give 0.
int DluToPixelsX(int dlu, int avgCharWidth);
int DluToPixelsY(int dlu, int charHeight);

// Removes the "&" mnemonic markers ("&&" stays as one "&").
std::string StripMnemonic(const std::string& caption);

} // namespace qrx::platform

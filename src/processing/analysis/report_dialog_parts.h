// The pieces that the Data File Report and Time Dependence dialogs share: the builder their
// templates are written with, report texts with CR LF line ends as they go to disk and to the
// report window, their error box, and the confirmation of the report name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog_template.h"

namespace qrx::report_dialog {

inline constexpr unsigned kTab = platform::kStyleTabStop;
inline constexpr unsigned kGroup = platform::kStyleGroup;

// A dialog template filled control by control: labels 9 DLU high, two below the row's top;
// edits 12 high; push buttons 56 x 14.
struct TemplateBuilder {
    platform::DialogTemplate t;
    void Add(int id, platform::ControlKind kind, std::string caption, platform::DluRect r, unsigned style = 0,
             std::vector<std::string> items = {})
    {
        platform::ControlTemplate c = platform::MakeControl(id, kind, std::move(caption), r, style);
        c.items = std::move(items);
        t.controls.push_back(std::move(c));
    }
    void Label(const char* caption, int x, int y, int w)
    {
        Add(-1, platform::ControlKind::Static, caption, {x, y + 2, w, 9});
    }
    void Edit(int id, int x, int y, int w) { Add(id, platform::ControlKind::Edit, "", {x, y, w, 12}, kTab | kGroup); }
    void Button(int id, const char* caption, int x, int y, unsigned style = 0)
    {
        Add(id, platform::ControlKind::PushButton, caption, {x, y, 56, 14}, kTab | style);
    }
};

// `text` with a CR before every LF.
std::string WithCrLf(const std::string& text);

// The definition file a dialog reads and saves: what its "Not a ... file." calls it, its
// extension, and the caption of the dialog's error box.
struct DefinitionFileKind {
    const char* name;      // "report", "time dependence"
    const char* extension; // "rep", "td"
    const char* caption;   // "Data File Report Error", "Time Dependence Error"
};
// Beeps and shows the dialog's error `code` in a box: 1 a slope not above zero, 2 equal peak
// potentials, 3 no data file chosen, 4 too many points, 5 no usable data file, 7 not a file
// of the kind, 8 a wrong extension; other codes show an empty box.
void ShowDefinitionDialogError(int code, const DefinitionFileKind& kind);

// Before a report is written: with no name, whether to go on without saving; with a name whose
// ".txt" exists, whether to override it. True to go on.
bool ConfirmReportName(const std::string& reportName);

} // namespace qrx::report_dialog

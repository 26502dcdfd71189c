/*
 * Turns line feeds into CR LF pairs and puts up the error and confirmation boxes for the report
 * dialogs, keeping no state between calls.
 */
#include "processing/analysis/report_dialog_parts.h"

#include "document/doc_messages.h"
#include "document/file_io.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx::report_dialog {

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Expects bare LF line ends: a text that already has CR LF would come out with two CRs.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void ShowDefinitionDialogError(int code, const DefinitionFileKind& kind)
{
    std::string text;
    switch (code) {
    case 1: text = "Slope can not be zero or negative."; break;
    case 2: text = "Ep From and Ep To can not be the same."; break;
    case 3: text = "No data file selected."; break;
    case 4: text = "Exceeds the maximum allowed points."; break;
    case 5: text = "No proper data files are found."; break;
    case 7: text = std::string("Not a ") + kind.name + " file."; break;
    case 8: text = std::string("File must have a .") + kind.extension + " extension."; break;
    default: break;
    }
    platform::Beep();
    platform::MessageBox(text, kind.caption, platform::MbButtons::Ok, platform::MbIcon::Warning);
}

bool ConfirmReportName(const std::string& reportName)
{
    if (reportName.empty() &&
        !AskWarningYesNo("Report name is not given, Report will not be saved.\nDo you still want to continue?"))
        return false;
    // Tests the same path, name plus ".txt", that CReport::OnReport writes afterwards. At most one
    // of the two questions is asked, and a No to either stops the report.
    if (!reportName.empty() && FileExists(reportName + ".txt") &&
        !AskWarningYesNo("Report name exists, Do you want to override?"))
        return false;
    return true;
}

} // namespace qrx::report_dialog

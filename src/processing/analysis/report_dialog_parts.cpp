#include "processing/analysis/report_dialog_parts.h"

#include "document/file_io.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx::report_dialog {

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool AskYesNo(const char* text)
{
    platform::Beep();
    return platform::MessageBox(text, "Warning", platform::MbButtons::YesNo, platform::MbIcon::Warning) ==
           platform::MbResult::Yes;
}

bool ConfirmReportName(const std::string& reportName)
{
    if (reportName.empty() &&
        !AskYesNo("Report name is not given, Report will not be saved.\nDo you still want to continue?"))
        return false;
    if (!reportName.empty() && FileExists(reportName + ".txt") &&
        !AskYesNo("Report name exists, Do you want to override?"))
        return false;
    return true;
}

} // namespace qrx::report_dialog

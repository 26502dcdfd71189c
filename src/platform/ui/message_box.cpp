#include "platform/ui/message_box.h"

namespace qrx::platform {

namespace {
MessageBoxHost* g_host = nullptr;
std::string& Title()
{
    static std::string title = "QRX";
    return title;
}

} // namespace

MbResult DefaultMessageBoxAnswer(const MessageBoxRequest& r)
{
    static const MbResult kOk[] = {MbResult::Ok};
    static const MbResult kOkCancel[] = {MbResult::Ok, MbResult::Cancel};
    static const MbResult kYesNo[] = {MbResult::Yes, MbResult::No};
    static const MbResult kYesNoCancel[] = {MbResult::Yes, MbResult::No, MbResult::Cancel};
    static const MbResult kRetryCancel[] = {MbResult::Retry, MbResult::Cancel};
    static const MbResult kAbortRetryIgnore[] = {MbResult::Abort, MbResult::Retry, MbResult::Ignore};
    const MbResult* list = kOk;
    int n = 1;
    switch (r.buttons) {
    case MbButtons::Ok: break;
    case MbButtons::OkCancel:
        list = kOkCancel;
        n = 2;
        break;
    case MbButtons::YesNo:
        list = kYesNo;
        n = 2;
        break;
    case MbButtons::YesNoCancel:
        list = kYesNoCancel;
        n = 3;
        break;
    case MbButtons::RetryCancel:
        list = kRetryCancel;
        n = 2;
        break;
    case MbButtons::AbortRetryIgnore:
        list = kAbortRetryIgnore;
        n = 3;
        break;
    }
    int i = (r.defaultButton >= 0 && r.defaultButton < n) ? r.defaultButton : 0;
    return list[i];
}

void SetMessageBoxHost(MessageBoxHost* host) { g_host = host; }
MessageBoxHost* GetMessageBoxHost() { return g_host; }

MbResult ShowMessageBox(const MessageBoxRequest& request)
{
    MessageBoxRequest r = request;
    if (r.caption.empty()) r.caption = Title();
    return g_host ? g_host->Show(r) : DefaultMessageBoxAnswer(r);
}

MbResult MessageBox(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon,
                    int defaultButton)
{
    return ShowMessageBox({text, caption, buttons, icon, defaultButton});
}

void Beep()
{
    if (g_host) g_host->Beep();
}

const std::string& ApplicationTitle() { return Title(); }
void SetApplicationTitle(const std::string& title) { Title() = title; }

} // namespace qrx::platform

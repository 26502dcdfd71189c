// Message boxes and beeps, answered by whichever host is installed: the Qt host shows real
// boxes; the scripted host used by tests answers from a queue and records every box shown.
#pragma once

#include <string>

namespace qrx::platform {

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MbIcon { None, Error, Warning, Information, Question };
// The answer, with fixed numeric values (macros and settings compare against them).
enum class MbResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string text;
    std::string caption; // empty: the application's title
    MbButtons buttons = MbButtons::Ok;
    MbIcon icon = MbIcon::None;
    int defaultButton = 0; // 0-based index among the buttons
};

MbResult ShowMessageBox(const MessageBoxRequest& request);

// The answer of a box that nobody answers: its default button (the first one when the
// default index is out of range).
MbResult DefaultMessageBoxAnswer(const MessageBoxRequest& request);

// Convenience form: ShowMessageBox({text, caption, buttons, icon}).
MbResult MessageBox(const std::string& text, const std::string& caption, MbButtons buttons = MbButtons::Ok,
                    MbIcon icon = MbIcon::None, int defaultButton = 0);

// The default system beep (MessageBeep(0) / MessageBeep(-1)); hosts may record or sound it.
void Beep();

// The host that shows boxes and sounds beeps. Without one, boxes are not shown and answer
// with their default button.
class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual MbResult Show(const MessageBoxRequest& request) = 0;
    virtual void Beep() = 0;
};
void SetMessageBoxHost(MessageBoxHost* host); // not owned; nullptr removes it
MessageBoxHost* GetMessageBoxHost();

// The application's title, used as caption when a request leaves it empty.
const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

} // namespace qrx::platform

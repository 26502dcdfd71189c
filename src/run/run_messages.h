// The numbered messages of a run (RunErrorCode 1..50) and the positioner limit messages. The
// reporters that show them are CRunEngine::ShowRunError and CRunEngine::ShowLimitMessage.
#pragma once

namespace qrx {

// Run messages: the run entry raises most of them while it checks the parameters, some loops
// and the probe runs the others. Codes 26..32 have no text.
enum RunErrorCode : int {
    kRunErrorLinkFailed = 1,
    kRunErrorNoMemory = 5,
    kRunErrorFirst = 1,
    kRunErrorLast = 50,
};

// The text of run message `code`; "" for a code without one (26..32, or outside 1..50).
const char* RunErrorText(int code);
// The text of limit message `code` (1 forward, 2 reverse, 3 zero position); "" otherwise.
const char* LimitMessageText(int code);

} // namespace qrx

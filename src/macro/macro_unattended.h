// Unattended series: a macro named on the command line with QRX_UNATTENDED set runs without
// anybody at the screen. Every message box is then written to the standard error stream and
// takes its default button ("mbox" too), and the program closes in order once the macro has
// stopped. While any macro runs, SIGINT and SIGTERM act as Stop Run; once the macro has
// stopped the program closes in order.
#pragma once

#include <string>

#include "platform/ui/termination.h"

namespace qrx {

class CLbDoc;

// True when QRX_UNATTENDED is set to anything but "" or "0".
bool UnattendedMode();

// Puts a message-box host in front of the installed one: boxes are written to stderr as
// "<caption>: <text>" and answered with their default button; beeps go to the host behind.
// Idempotent.
void InstallUnattendedMessageBoxes();
// Removes it again (tests).
void RemoveUnattendedMessageBoxes();

// The termination handler of a running macro, for the scope of one run of the run loop: a
// request sets Stop Run's flags and asks the program to close (g_bMacroQuitRequested, exit
// code 128 + signal) once the macro has stopped.
class MacroTerminationScope {
public:
    explicit MacroTerminationScope(CLbDoc& doc);
    ~MacroTerminationScope();
    MacroTerminationScope(const MacroTerminationScope&) = delete;
    MacroTerminationScope& operator=(const MacroTerminationScope&) = delete;

private:
    platform::TerminationHandler previous_;
};

// Writes the trace line of "disp" to stderr when QRX_TRACE is set to anything but "" or "0".
void MacroTrace(const std::string& text);

} // namespace qrx

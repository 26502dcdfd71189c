// The numbered messages of a run (RunErrorCode 1..50) and the positioner limit messages. The
// reporters that show them are CRunEngine::ShowRunError and CRunEngine::ShowLimitMessage.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

// Set by the macro runner while a macro file executes: run messages then go to the live
// plot's message line instead of a box, so the macro goes on.
extern int32_t g_bMacroRunning;
// Why the last run broke off when no box said it (during a macro the reason goes to the live
// plot's message line only); the run executor clears it when a run starts, and a macro that
// stops for the failed run names it.
extern std::string g_strRunFailure;

// Run messages: the run entry raises most of them while it checks the parameters, some loops
// and the probe runs the others. Codes 26..32 have no text.
enum RunErrorCode : int {
    kRunErrorLinkFailed = 1,
    kRunErrorNoMemory = 5,
    kRunErrorNoData = 51, // the instrument fell silent in the middle of a run
    // 52: AC voltammetry's frequency beyond what the instrument paces (ac_voltammetry.h)
    kRunErrorFirst = 1,
    kRunErrorLast = 52,
};

// The text of run message `code`; "" for a code without one (26..32, or outside 1..50).
const char* RunErrorText(int code);
// The text of run message `code` as a box shows it: "Link failed." with the port, its device
// and what to check, naming `model` as the main window's title does; RunErrorText otherwise.
std::string RunErrorMessage(int code, int32_t model);
// Said after a broken run's message when the run's closing commands could not reach the
// instrument: the cell-off among them, and (the run kept points) any of them.
inline constexpr const char* kCellMayBeOnText =
    "The run ended without reaching the instrument: the cell may still be on.";
inline constexpr const char* kEndNotConfirmedText =
    "The instrument did not confirm the run's end, so the run's data may hold values it did not send.";

// Why an impedance sweep from `low` to `high` Hz measured no point: a range whose Low
// Frequency is not below its High Frequency holds no frequency to measure (the parameter check
// exchanges them; a macro's "fl" and "fh" lines set them as they are). "" for a range that
// holds frequencies.
std::string EmptyFrequencyRangeText(float low, float high);

// The text of limit message `code` (1 forward, 2 reverse, 3 zero position); "" otherwise.
const char* LimitMessageText(int code);

} // namespace qrx

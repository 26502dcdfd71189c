// The macro interpreter: the state the document keeps for a running macro (CMacroRunState),
// the run loop (CLbDoc::RunMacroText), one line (CLbDoc::ExecuteMacroLine) and the table of
// keyword handlers that the line dispatches on.
//
// The run loop takes the text in g_appSettings.g_strMacroText line by line. Before every line
// it pumps the user-interface events, which is where Stop Run and the experiment that "run"
// requested are carried out; a requested experiment is waited for before the next line
// (bounded: one that never starts within kMacroRunStartDeadlineMs fails the macro). A run
// ends when the text is used up, a line returns 0 or Stop Run was used (also between lines);
// it then clears g_bStopRequest, m_bRunFailed, m_bStopRequested and g_bMacroRunning.
//
// Loops: "for" (label 0) and "fora".."forj" (labels 1..10) save the rest of the main text as
// the loop body and "next".."nextj" restart it; one open loop per label (error 28 otherwise).
// Subroutines: "call" name searches the whole text for "sub" name (names compare exactly)
// and runs the lines after it up to "ret", at most kMacroMaxCallDepth levels deep; a missing
// sub, a sub without ret and an eleventh level stop the run with a "Macro Error" box.
//
// Handlers: every keyword of the command table (macro_commands.h) that acts has a handler,
// registered with RegisterMacroCommand by this file and by the flow, parameter and cell
// command files beside it; a table keyword without one stops the run with a message naming
// it, a command that is no keyword is ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrx {

class CLbDoc;
class StartupMacroHost;

inline constexpr int kMacroLoopLabels = 11;
inline constexpr int kMacroMaxCallDepth = 10;
// A run requested by "run" that no paint has started after this long fails the macro.
inline constexpr uint32_t kMacroRunStartDeadlineMs = 20000;

// Messages of the executor's own stops (caption "Macro Error").
inline constexpr const char* kMacroCallsTooDeep = "Subroutine calls are nested more than 10 levels deep.";
inline constexpr const char* kMacroRunNotStarted = "The experiment could not be started.";
// "The experiment of line N ("text") failed.", then the run's `reason` in a line of its own
// when it has one, then "Macro command is terminated."; `lineText` is cut to 200 bytes.
std::string MacroRunFailedText(int lineNumber, const std::string& lineText, const std::string& reason);

class CMacroRunState {
public:
    // Program text still to run: element 0 the main text, 1..10 the call levels.
    std::string m_strProgram[kMacroMaxCallDepth + 1];
    std::string m_strLine;      // the line being executed
    std::string m_strCommand;   // its command
    std::string m_strParameter; // its parameter: as parsed for the first group, else reduced
    float m_fValue = 0.0f;      // the reduced parameter's number
    std::string m_strScanLine;  // the line scanned by "call" and "sub"
    std::string m_strScanCommand;
    std::string m_strScanParameter;
    int32_t m_bLoopActive[kMacroLoopLabels] = {};
    int32_t m_bLoopRecord[kMacroLoopLabels] = {};
    int32_t m_bLoopReplay[kMacroLoopLabels] = {};
    int32_t m_nLoopRemaining[kMacroLoopLabels] = {};
    int32_t m_nLoopIteration[kMacroLoopLabels] = {};
    int32_t m_nCallDepth = 0;
    int32_t m_bCallPending = 0;
    int32_t m_bReturnPending = 0;
    // The loop bodies saved during one run of the run loop.
    std::string m_strLoopBody[kMacroLoopLabels];
    // The run stopped at an "end" line (a planned end, not a failure).
    int32_t m_bEndReached = 0;
    // The line being executed, counted from 1 in the text as it was started (loop bodies and
    // subroutines keep the numbers of their lines in that text).
    int32_t m_nLineNumber = 0;
    // The last "run" line: its number and text, and whether its experiment is still to end.
    int32_t m_nRunLineNumber = 0;
    std::string m_strRunLine;
    int32_t m_bRunPending = 0;
    // An experiment of this macro failed ("Link failed.", no data): the macro stops, at once
    // when the run left no data, else before its next "run" or at its end, so that the lines
    // between may save what was measured; it then counts as stopped, not ended.
    int32_t m_bRunFailed = 0;
    int32_t m_bRunFailureShown = 0;
    // Why that experiment broke off, when no box of the run said it (g_strRunFailure); the
    // macro's own message names it.
    std::string m_strRunFailure;
    // The size of the started text and where each of its lines ends (its line feed).
    size_t m_nTextSize = 0;
    std::vector<size_t> m_lineEnds;
    // The start-up replay's way into the interpreter (lb_doc_macro.cpp).
    std::shared_ptr<StartupMacroHost> m_startupHost;

    // The loop suffix of the open labels: "_J%i" .. "_A%i" for labels 10..1, then "_%i" for
    // label 0; "" when none is open.
    std::string LoopSuffix() const;
    bool AnyLoopOpen() const;
    // After a failed experiment: shows once which "run" line failed and why ("Macro Error")
    // and returns true; false while no experiment of this macro failed.
    bool StopForFailedRun();
};

// The document's macro state, made on first use.
CMacroRunState& MacroState(CLbDoc& doc);

// A keyword's action on the document: nonzero to go on with the next line, 0 to stop the run.
using MacroCommandHandler = std::function<int(CLbDoc& doc, CMacroRunState& state)>;

// Registers (or replaces) the handler of `keyword` (any letter case). A raw handler gets the
// parameter as parsed (trimmed); the others the reduced parameter and its value.
void RegisterMacroCommand(std::string_view keyword, MacroCommandHandler handler, bool rawParameter = false);
// True when the keyword has a handler.
bool HasMacroCommandHandler(std::string_view keyword);
// The keywords that do nothing in test mode ("macrotest").
bool IsSkippedInTestMode(std::string_view keyword);

// Whole numbers from a line's value: "rounded" = value + 0.001 truncated toward zero,
// "truncated" = value truncated toward zero; values beyond the int range saturate.
int32_t MacroRounded(float value);
int32_t MacroTruncated(float value);

// The path that "save" and "tsave" write, in the macro's own spelling (backslashes kept):
// the parameter without its blanks, cut before the first "." of its last component unless
// that "." begins it; the folder put before a relative name; then the loop suffix and the
// extension.
std::string MacroTargetName(const std::string& folder, const std::string& parameter, const std::string& suffix,
                            const std::string& extension);
// The folder of "folder": blanks trimmed, one trailing backslash or slash dropped.
std::string MacroFolderFromParameter(const std::string& parameter);

// Runs g_appSettings.g_strMacroText (CLbDoc::RunMacroText). 1 when it ran to its end, 0 when
// a line or Stop Run stopped it.
int RunMacro(CLbDoc& doc);
// Executes state.m_strLine (CLbDoc::ExecuteMacroLine).
int ExecuteMacroLine(CLbDoc& doc);

// Program-wide end requests of a macro: "forcequit: doitnowplz" or a termination signal
// during a macro. The program closes in order once the macro has stopped, with this code.
extern int32_t g_bMacroQuitRequested;
extern int32_t g_nMacroExitCode;

// The impedance sensitivity code of a value: the parameter record's decade index of it (with
// the document's model and technique) plus 2.
int32_t ImpedanceSensitivityIndex(CLbDoc& doc, float value);

// The handler families (macro_flow_commands.cpp, macro_param_commands.cpp); RunMacro
// registers them once.
void RegisterFlowMacroCommands();
void RegisterParameterMacroCommands();
// The cell, run-option, multiplexer, output-line, purge, stir, delay and wait commands
// (macro_cell_commands.cpp).
void RegisterCellMacroCommands();

} // namespace qrx

#include "macro/macro_executor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "macro/macro_checker.h"
#include "macro/macro_commands.h"
#include "macro/macro_line.h"
#include "macro/macro_unattended.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/run_messages.h"

namespace qrx {

int32_t g_bMacroQuitRequested = 0;
int32_t g_nMacroExitCode = 0;

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct HandlerEntry {
    MacroCommandHandler handler;
    bool raw = false;
};

std::unordered_map<std::string, HandlerEntry>& Handlers()
{
    static std::unordered_map<std::string, HandlerEntry> handlers;
    return handlers;
}

void RegisterLoopAndCallCommands();

void EnsureBuiltinHandlers()
{
    static bool done = false;
    if (done) return;
    done = true;
    RegisterLoopAndCallCommands();
    RegisterFlowMacroCommands();
    RegisterParameterMacroCommands();
    RegisterCellMacroCommands();
}

void MacroErrorBox(const std::string& text)
{
    platform::Beep();
    platform::MessageBox(text, "Macro Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Takes the text before the first line feed of `text` into `line` and removes it with its
// line feed; false when the text holds no line feed (nothing taken).
bool TakeLine(std::string& text, std::string& line)
{
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) return false;
    line = text.substr(0, lf);
    text.erase(0, lf + 1);
    return true;
}

// The events of the user-interface thread, then the experiment that "run" requested: it runs
// in the plot view's paint, which the pump serves. A request that no paint starts within the
// deadline (no window to paint in) is dropped and counts as a failed run.
void PumpBeforeLine(CLbDoc& doc)
{
    doc.PumpMessages();
    if (!doc.m_bRunning) return;
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    while (doc.m_bRunning) {
        if (!doc.m_bRunStarted && platform::TicksSince(start) > kMacroRunStartDeadlineMs) {
            doc.m_bRunning = 0;
            g_bRunning = 0;
            doc.m_bRunFailed = 1;
            MacroErrorBox(kMacroRunNotStarted);
            break;
        }
        clock.Sleep(5);
        doc.PumpMessages();
    }
}

bool StopWanted(const CLbDoc& doc) { return doc.m_bStopRequested != 0 || g_bMacroQuitRequested != 0; }

// The experiment of the last "run" line has ended in the pump before this line: a failure
// is remembered, and stops the macro here when the run left no data (a following "save"
// would write the old data under the new name). False when the macro must stop.
bool AfterPendingRun(CLbDoc& doc, CMacroRunState& s)
{
    if (!s.m_bRunPending || doc.m_bRunning) return true;
    s.m_bRunPending = 0;
    if (!doc.m_bRunFailed || doc.m_bStopRequested) return true;
    s.m_bRunFailed = 1;
    s.m_strRunFailure = g_strRunFailure;
    return doc.m_bRunDataKept != 0;
}

// Executes the state's line with its stop checks; false when the run must end.
bool RunLine(CLbDoc& doc)
{
    PumpBeforeLine(doc);
    if (StopWanted(doc) || !AfterPendingRun(doc, MacroState(doc))) return false;
    const int goOn = ExecuteMacroLine(doc);
    return goOn != 0 && !StopWanted(doc);
}

// The number of the line just taken from `remaining` (a suffix of the started text).
void NoteLineTaken(CMacroRunState& s, const std::string& remaining, bool hadLineFeed)
{
    if (!hadLineFeed) {
        s.m_nLineNumber = static_cast<int32_t>(s.m_lineEnds.size()) + 1;
        return;
    }
    if (remaining.size() + 1 > s.m_nTextSize) return; // not a part of the started text
    const size_t lineFeed = s.m_nTextSize - remaining.size() - 1;
    const auto it = std::lower_bound(s.m_lineEnds.begin(), s.m_lineEnds.end(), lineFeed);
    s.m_nLineNumber = static_cast<int32_t>(it - s.m_lineEnds.begin()) + 1;
}

// ---------------------------------------------------------------- loops and subroutines

int ForCommand(CLbDoc& doc, CMacroRunState& s, int label)
{
    s.m_nLoopRemaining[label] = MacroRounded(s.m_fValue);
    if (s.m_bLoopActive[label]) {
        doc.ShowError(28);
        return 0;
    }
    s.m_nLoopIteration[label] = 1;
    s.m_bLoopActive[label] = 1;
    s.m_bLoopRecord[label] = 1;
    return 1;
}

int NextCommand(CMacroRunState& s, int label)
{
    --s.m_nLoopRemaining[label];
    ++s.m_nLoopIteration[label];
    s.m_bLoopReplay[label] = 1;
    if (s.m_nLoopRemaining[label] <= 0) {
        s.m_bLoopActive[label] = 0;
        s.m_bLoopReplay[label] = 0;
    }
    return 1;
}

void ParseScanLine(CMacroRunState& s)
{
    ParsedMacroLine p;
    SplitMacroLine(s.m_strScanLine, p);
    s.m_strScanCommand = p.command;
    s.m_strScanParameter = p.parameter;
}

int CallCommand(CLbDoc&, CMacroRunState& s)
{
    if (s.m_nCallDepth >= kMacroMaxCallDepth) {
        MacroErrorBox(kMacroCallsTooDeep);
        return 0;
    }
    const int level = ++s.m_nCallDepth;
    s.m_strProgram[level] = g_appSettings.g_strMacroText;
    while (TakeLine(s.m_strProgram[level], s.m_strScanLine)) {
        ParseScanLine(s);
        if (MacroKeywordEquals(s.m_strScanCommand, "sub") && s.m_strScanParameter == s.m_strParameter) {
            s.m_bCallPending = 1;
            return 1;
        }
    }
    // The whole text was searched: the subroutine does not exist.
    s.m_strProgram[level].clear();
    --s.m_nCallDepth;
    MacroErrorBox(kCallMissingSub);
    return 0;
}

int SubCommand(CLbDoc&, CMacroRunState& s)
{
    // Inside a subroutine a "sub" line means the running one has no "ret" before the next.
    if (s.m_nCallDepth > 0) {
        MacroErrorBox(kSubRetNotPaired);
        return 0;
    }
    // Reached in the main text: the body is skipped up to and including its "ret".
    while (TakeLine(s.m_strProgram[0], s.m_strScanLine)) {
        ParseScanLine(s);
        if (MacroKeywordEquals(s.m_strScanCommand, "ret")) break;
    }
    return 1;
}

int RetCommand(CLbDoc&, CMacroRunState& s)
{
    // At the main level a "ret" has nothing to return from and is ignored.
    if (s.m_nCallDepth > 0) s.m_bReturnPending = 1;
    return 1;
}

void RegisterLoopAndCallCommands()
{
    for (int label = 0; label < kMacroLoopLabels; ++label) {
        const std::string suffix = label == 0 ? std::string() : std::string(1, char('a' + label - 1));
        RegisterMacroCommand("for" + suffix, [label](CLbDoc& d, CMacroRunState& s) { return ForCommand(d, s, label); });
        RegisterMacroCommand("next" + suffix, [label](CLbDoc&, CMacroRunState& s) { return NextCommand(s, label); });
    }
    RegisterMacroCommand("call", CallCommand, true);
    RegisterMacroCommand("sub", SubCommand, true);
    RegisterMacroCommand("ret", RetCommand, true);
}

// The run loop proper; true when the text ran to its end.
bool RunLoop(CLbDoc& doc, CMacroRunState& s)
{
    for (;;) {
        // Loop head: a "for" just executed saves the rest of the main text as its body; a
        // "next" with iterations left restarts it.
        for (int l = 0; l < kMacroLoopLabels; ++l)
            if (s.m_bLoopRecord[l]) s.m_strLoopBody[l] = s.m_strProgram[0];
        for (int l = 0; l < kMacroLoopLabels; ++l)
            if (s.m_bLoopReplay[l] && s.m_bLoopActive[l]) s.m_strProgram[0] = s.m_strLoopBody[l];
        s.m_nCallDepth = 0;

        if (!TakeLine(s.m_strProgram[0], s.m_strLine)) {
            // The remainder after the last line feed (empty for texts that end with one).
            s.m_strLine = s.m_strProgram[0];
            s.m_strProgram[0].clear();
            NoteLineTaken(s, s.m_strProgram[0], false);
            return RunLine(doc);
        }
        NoteLineTaken(s, s.m_strProgram[0], true);
        if (!RunLine(doc)) return false;
        if (!s.m_bCallPending) continue;

        // The subroutine loop: the call levels run until each has returned.
        while (s.m_nCallDepth > 0) {
            s.m_bCallPending = 0;
            std::string& text = s.m_strProgram[s.m_nCallDepth];
            if (!TakeLine(text, s.m_strLine)) {
                // The text ended inside the subroutine: it has no "ret".
                MacroErrorBox(kSubRetNotPaired);
                return false;
            }
            NoteLineTaken(s, text, true);
            if (!RunLine(doc)) return false;
            if (s.m_bCallPending) continue;
            if (s.m_bReturnPending) {
                s.m_bReturnPending = 0;
                --s.m_nCallDepth;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------- run state

std::string CMacroRunState::LoopSuffix() const
{
    std::string out;
    char part[32];
    for (int l = kMacroLoopLabels - 1; l >= 1; --l) {
        if (!m_bLoopActive[l]) continue;
        std::snprintf(part, sizeof part, "_%c%i", char('A' + l - 1), m_nLoopIteration[l]);
        out += part;
    }
    if (m_bLoopActive[0]) {
        std::snprintf(part, sizeof part, "_%i", m_nLoopIteration[0]);
        out += part;
    }
    return out;
}

std::string MacroRunFailedText(int lineNumber, const std::string& lineText, const std::string& reason)
{
    std::string text = "The experiment of line " + std::to_string(lineNumber) + " (\"" + lineText.substr(0, 200) +
                       "\") failed.\n";
    if (!reason.empty()) text += reason + "\n";
    return text + "Macro command is terminated.";
}

bool CMacroRunState::StopForFailedRun()
{
    if (!m_bRunFailed) return false;
    if (!m_bRunFailureShown) {
        m_bRunFailureShown = 1;
        MacroErrorBox(MacroRunFailedText(m_nRunLineNumber, m_strRunLine, m_strRunFailure));
    }
    return true;
}

bool CMacroRunState::AnyLoopOpen() const
{
    for (int l = 0; l < kMacroLoopLabels; ++l)
        if (m_bLoopActive[l]) return true;
    return false;
}

CMacroRunState& MacroState(CLbDoc& doc)
{
    if (!doc.m_macroState) doc.m_macroState = std::make_shared<CMacroRunState>();
    return *doc.m_macroState;
}

// ---------------------------------------------------------------- handler table

void RegisterMacroCommand(std::string_view keyword, MacroCommandHandler handler, bool rawParameter)
{
    // The built-in handlers first, so that a later registration replaces one of them.
    EnsureBuiltinHandlers();
    Handlers()[Lower(keyword)] = HandlerEntry{std::move(handler), rawParameter};
}

bool HasMacroCommandHandler(std::string_view keyword)
{
    EnsureBuiltinHandlers();
    return Handlers().count(Lower(keyword)) != 0;
}

bool IsSkippedInTestMode(std::string_view keyword)
{
    static const std::unordered_set<std::string> skipped = {"save", "tsave", "run",  "purge", "stir",  "delay",
                                                            "wait", "mch",   "mchn", "mrcon", "mrcoff"};
    return skipped.count(Lower(keyword)) != 0;
}

int32_t MacroRounded(float value) { return MacroTruncated(value + 0.001f); }

// A line's value is a finite decimal or an infinity (never "nan"): both saturate.
int32_t MacroTruncated(float value) { return platform::TruncInt(value); }

std::string MacroFolderFromParameter(const std::string& parameter)
{
    size_t b = 0, e = parameter.size();
    while (b < e && parameter[b] == ' ') ++b;
    while (e > b && parameter[e - 1] == ' ') --e;
    std::string folder = parameter.substr(b, e - b);
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

std::string MacroTargetName(const std::string& folder, const std::string& parameter, const std::string& suffix,
                            const std::string& extension)
{
    size_t b = 0, e = parameter.size();
    while (b < e && parameter[b] == ' ') ++b;
    while (e > b && parameter[e - 1] == ' ') --e;
    std::string base = parameter.substr(b, e - b);
    // The name is cut in its last component only, so a folder whose name holds a "." stays
    // whole; a name that starts with "." is kept as it is ('.bin' gives '.bin.bin').
    const size_t lastSep = base.find_last_of("\\/");
    const size_t nameStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    const size_t dot = base.find('.', nameStart);
    if (dot != std::string::npos && dot != nameStart) base.erase(dot);
    const bool absolute = !base.empty() && (base[0] == '\\' || base[0] == '/' || HasDriveLetter(base));
    if (!folder.empty() && !absolute) base = folder + "\\" + base;
    return base + suffix + extension;
}

// ---------------------------------------------------------------- the run loop and one line

int RunMacro(CLbDoc& doc)
{
    EnsureBuiltinHandlers();
    CMacroRunState& s = MacroState(doc);
    g_bMacroRunning = 1;
    MacroTerminationScope termination(doc);
    for (int l = 0; l < kMacroLoopLabels; ++l) {
        s.m_bLoopActive[l] = 0;
        s.m_bLoopRecord[l] = 0;
        s.m_bLoopReplay[l] = 0;
        s.m_strLoopBody[l].clear();
    }
    s.m_bCallPending = 0;
    s.m_bReturnPending = 0;
    s.m_nCallDepth = 0;
    s.m_bEndReached = 0;
    s.m_nLineNumber = 0;
    s.m_nRunLineNumber = 0;
    s.m_strRunLine.clear();
    s.m_bRunPending = 0;
    s.m_bRunFailed = 0;
    s.m_bRunFailureShown = 0;
    s.m_strRunFailure.clear();
    for (std::string& level : s.m_strProgram) level.clear();
    s.m_strProgram[0] = g_appSettings.g_strMacroText;
    const std::string& text = s.m_strProgram[0];
    s.m_lineEnds.clear();
    for (size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1)) s.m_lineEnds.push_back(k);
    s.m_nTextSize = text.size();

    // A failed experiment makes the macro a stopped one, whichever line ended it.
    const bool finished = RunLoop(doc, s) && !s.m_bRunFailed;
    s.StopForFailedRun();

    // Open loops and call levels are dropped with the run.
    for (std::string& level : s.m_strProgram) level.clear();
    s.m_nCallDepth = 0;
    g_bStopRequest = 0;
    doc.m_bRunFailed = 0;
    doc.m_bStopRequested = 0;
    g_bMacroRunning = 0;
    return finished ? 1 : 0;
}

int ExecuteMacroLine(CLbDoc& doc)
{
    EnsureBuiltinHandlers();
    CMacroRunState& s = MacroState(doc);
    for (int l = 0; l < kMacroLoopLabels; ++l) {
        s.m_bLoopRecord[l] = 0;
        s.m_bLoopReplay[l] = 0;
    }
    ParsedMacroLine parsed;
    SplitMacroLine(s.m_strLine, parsed);
    s.m_strCommand = parsed.command;
    s.m_strParameter = parsed.parameter;
    s.m_fValue = 0.0f;
    if (s.m_strCommand.empty()) return 1;

    const std::string keyword = Lower(s.m_strCommand);
    if (doc.m_bMacroTestMode && IsSkippedInTestMode(keyword)) return 1;

    const auto it = Handlers().find(keyword);
    if (it == Handlers().end() || !it->second.raw) {
        s.m_strParameter = ReduceInterpreterParameter(parsed.parameter);
        s.m_fValue = ReadMacroNumber(s.m_strParameter);
    }
    if (it != Handlers().end()) return it->second.handler(doc, s);
    return 1; // not a keyword (every keyword has its handler): the checker rejects such lines
}

} // namespace qrx

// The motor macros (motor_macro.h).
#include "series/probe/motor_macro.h"

#include <cmath>
#include <cstdio>

#include "document/file_io.h"
#include "macro/macro_file.h"
#include "macro/macro_line.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

namespace {

// The size counts the terminating zero, so snprintf cuts a status text at 99 characters.
constexpr size_t kStatusChars = 100;

// Both bounds belong to the range: a "delay" of 360000 passes and 360001 is refused.
struct Range {
    const char* keyword;
    double low, high;
};
// The keywords with a checked parameter.
constexpr Range kRanges[] = {
    {"x", -50000000, 50000000}, {"y", -50000000, 50000000}, {"z", -50000000, 50000000},
    {"xgoto", 0, 50000000},     {"ygoto", 0, 50000000},     {"zgoto", 0, 50000000},
    {"speed", 1, 3000000},      {"delay", 0.1, 360000},     {"for", 1, 99999},
};
// These keywords pass the check whatever parameter follows them, because CheckLine returns before
// it reads one.
constexpr const char* kPlainKeywords[] = {"xhome",  "yhome", "zhome", "xreset", "yreset",
                                          "zreset", "next",  "beep",  "end"};

// Null means no range is known. CheckLine has already let the plain keywords through by then, so
// for it null means an invalid command.
const Range* RangeOf(const std::string& keyword)
{
    for (const Range& r : kRanges)
        if (MacroKeywordEquals(keyword, r.keyword)) return &r;
    return nullptr;
}

bool IsPlain(const std::string& keyword)
{
    for (const char* k : kPlainKeywords)
        if (MacroKeywordEquals(keyword, k)) return true;
    return false;
}

// Empty lines and lines whose keyword starts with "\", "/", ";" or "-" do nothing.
bool IsBlankOrComment(const std::string& keyword)
{
    // The empty test has to come first, since the later ones read keyword[0].
    return keyword.empty() || keyword[0] == '\\' || keyword[0] == '/' || keyword[0] == ';' || keyword[0] == '-';
}

// Lines at each line feed; the last piece without one is the last line.
std::vector<std::string> Lines(const std::string& program)
{
    // Empty lines are kept as empty strings, so index + 1 is the line number the user counts in
    // the editor. "x 5\n\nend" gives three entries, and "end\n" gives one because nothing follows
    // its line feed.
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf; (lf = program.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(program.substr(at, lf - at));
    if (at < program.size()) lines.push_back(program.substr(at));
    return lines;
}

// "mcr" with a dot-less name: the last path component has no extension.
std::string Extension(const std::string& path) { return PathExtension(path); }

} // namespace

// Codes 7, 8, 9, 25 and 28 ignore the line number and text, so they can be raised when no line is
// being checked. An unlisted code gives an empty string.
std::string MotorMacroErrorText(int code, int line, const std::string& text, double low, double high)
{
    char head[64];
    std::snprintf(head, sizeof head, "Error in line %i: ", line);
    const std::string lineHead = std::string(head) + text + "\n";
    char buf[160];
    switch (code) {
    case 1: std::snprintf(buf, sizeof buf, "Parameter range between %f and %f.", low, high); return lineHead + buf;
    case 2: return lineHead + "Parameter should be <p> or <n>.";
    case 3: return lineHead + "Invalid command.";
    case 4: return lineHead + "Filename has to be provided.";
    case 6: return lineHead + "Invalid technique for this model.";
    case 7: return "Not a macro file.";
    case 8: return "File must have a .mcr extension.";
    case 9: return "File exists, please select from list directory.";
    case 10: return lineHead + "Parameter should be <x>, <y> or <z>.";
    case 11: return lineHead + "Parameter should be <i> or <E>.";
    case 25: return "Macro command is running. Please wait or stop macro command.";
    case 28: return "Only one layer of For...Next loop is allowed.\nMacro command is terminated.";
    default: return {};
    }
}

// The number and text come from m_nLine and checkedLine_, so both must be set before a code that
// quotes a line is reported. Only CheckLine sets checkedLine_. During a run it still holds the
// last line checked, and the codes raised there, 25 and 28, do not quote it.
void MotorMacro::ReportError(int code, double low, double high) const
{
    platform::Beep();
    platform::MessageBox(MotorMacroErrorText(code, m_nLine, checkedLine_, low, high), "Macro Error",
                         platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void MotorMacro::SetLoopLeft(int n) const
{
    if (onLoopLeft) onLoopLeft(std::to_string(n));
}

bool MotorMacro::CheckLine(const std::string& text)
{
    ParsedMacroLine p;
    SplitMacroLine(text, p);
    // Stored before the first possible error, so that the box quotes this line and not the one
    // before.
    checkedLine_ = p.line;
    if (p.status != MacroLineStatus::Ok) {
        ReportError(3);
        return false;
    }
    if (IsBlankOrComment(p.command) || IsPlain(p.command)) return true;
    const Range* r = RangeOf(p.command);
    if (!r) {
        ReportError(3);
        return false;
    }
    // The number is judged only for keywords with a range. RunCommand reads the parameter again
    // from the line, so nothing parsed here is carried into the run.
    const double v = ReadMacroNumber(ReduceNumericParameter(p.parameter));
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(v >= r->low && v <= r->high)) {
        ReportError(1, r->low, r->high);
        return false;
    }
    return true;
}

bool MotorMacro::CheckAllLines(const std::string& program)
{
    // Counting restarts for each check and goes up before CheckLine, so errors name lines from 1.
    // The first fault ends the check, which gives one box per attempt. How "for" and "next" pair
    // up is not looked at here; a nested "for" shows only in the run.
    m_nLine = 0;
    for (const std::string& line : Lines(program)) {
        ++m_nLine;
        if (!CheckLine(line)) return false;
    }
    return true;
}

void MotorMacro::Run(const std::string& editorText)
{
    // A run stays inside this call while its delays pump messages, so a second Run can arrive
    // before the first has returned.
    if (m_bRunning) {
        ReportError(25);
        return;
    }
    // The text buffer holds 4095 bytes.
    const std::string program = Utf8Prefix(editorText, kMotorMacroTextLimit);
    // The whole program is checked before the first command, so a typo in the last line keeps
    // every motor still. Check and run use the same shortened text, so their line numbers agree.
    if (!CheckAllLines(program)) return;
    const std::vector<std::string> lines = Lines(program);
    // The stop flag is cleared before m_bRunning is set. Stop acts only while m_bRunning is set,
    // so a request made during the run is not wiped out here.
    m_bInLoop = m_bStopRequested = 0;
    m_bRunning = 1;
    m_nLine = 0;
    for (size_t i = 0; i < lines.size() && !m_bStopRequested;) {
        // Must be set before RunCommand, which takes the loop start from it on a "for" line.
        m_nLine = static_cast<int>(i) + 1;
        ParsedMacroLine p;
        SplitMacroLine(lines[i], p);
        char buf[kStatusChars];
        std::snprintf(buf, sizeof buf, "Line %d: %s", m_nLine, p.line.c_str());
        m_status = buf;
        // The padding goes only to the display. m_status stays unpadded because a delay appends
        // its remaining seconds to it.
        if (onStatus) onStatus(m_status + std::string(23, ' '));
        const int go = RunCommand(lines[i]);
        // Both tests are needed: a failed motor line and "end" set the stop flag but still return
        // 1, while a nested "for" returns 0 without setting it.
        if (!go || m_bStopRequested) break;
        // A "next" with repetitions left goes back to the loop's first line.
        i = go == 2 ? loopStart_ : i + 1;
    }
    // Reached after a normal end, a stop and a failure alike, so the closing box appears in all
    // three cases. The flags are already clear while that box is open.
    m_bStopRequested = m_bRunning = 0;
    platform::MessageBox("Macro command ends.", "Info", platform::MbButtons::Ok, platform::MbIcon::None);
    if (onStatus) onStatus(std::string(30, ' '));
    if (onLoopLeft) onLoopLeft(std::string(9, ' '));
}

// Returns 1 to go on with the next line, 2 to jump to loopStart_ and 0 to end the run. Lines that
// match no branch, such as blank ones and comments, return 1.
int MotorMacro::RunCommand(const std::string& line)
{
    ParsedMacroLine p;
    SplitMacroLine(line, p);
    const std::string& k = p.command;
    const float v = ReadMacroNumber(ReduceInterpreterParameter(p.parameter));
    auto is = [&k](const char* word) { return MacroKeywordEquals(k, word); };
    if (is("x") || is("y") || is("z")) {
        // MoveBy and MoveTo count axes from 1, whereas HomeAxis and ResetAxis below count from 0.
        MoveBy(is("x") ? 1 : is("y") ? 2 : 3, v);
    } else if (is("xgoto") || is("ygoto") || is("zgoto")) {
        MoveTo(is("xgoto") ? 1 : is("ygoto") ? 2 : 3, v);
    } else if (is("speed")) {
        m_fSpeed = v;
    } else if (is("xhome") || is("yhome") || is("zhome")) {
        HomeAxis(is("xhome") ? 0 : is("yhome") ? 1 : 2);
    } else if (is("xreset") || is("yreset") || is("zreset")) {
        ResetAxis(is("xreset") ? 0 : is("yreset") ? 1 : 2);
    } else if (is("end")) {
        m_bStopRequested = 1;
    } else if (is("delay")) {
        if (platform::TruncHeld<int>(v) == 0) return 1;
        if (m_bStopRequested) return 0;
        // Seconds become milliseconds: 2.5 gives 2500. The largest checked delay, 360000 s, gives
        // 360000000, which fits 32 bits.
        const uint32_t total = platform::RoundHeld<uint32_t>(static_cast<double>(v) * 1000.0);
        const uint32_t t0 = platform::GetClock().TickCount();
        uint32_t shown = t0;
        while (platform::TicksSince(t0) < total) {
            // Messages are handled during this wait, which lets the Stop button set the flag
            // tested next.
            platform::SleepPumping(1);
            // Returning 1 is enough here, because Run tests the stop flag itself after each
            // command.
            if (m_bStopRequested) return 1;
            // The countdown is redrawn about ten times a second, not on every 1 ms pass.
            if (platform::TicksSince(shown) >= 100) {
                shown = platform::GetClock().TickCount();
                char buf[kStatusChars + 32];
                std::snprintf(buf, sizeof buf, "%s --- %.1f ", m_status.c_str(),
                              (total - platform::TicksSince(t0)) / 1000.0);
                if (onStatus) onStatus(buf);
            }
        }
    } else if (is("for")) {
        if (m_bInLoop) {
            ReportError(28);
            return 0;
        }
        // The small addition keeps a value just under a whole number from losing a repetition:
        // 2.9995 becomes 3.0005 and counts as 3.
        m_nLoopsLeft = platform::TruncHeld<int>(v + 0.001f);
        m_bInLoop = 1;
        loopStart_ = static_cast<size_t>(m_nLine); // the line after "for" (lines count from 1)
        SetLoopLeft(m_nLoopsLeft);
    } else if (is("next")) {
        // Counted down after the body has run, so "for 3" goes 2, 1, 0: two jumps back and three
        // passes in all.
        --m_nLoopsLeft;
        SetLoopLeft(m_nLoopsLeft);
        if (m_bInLoop && m_nLoopsLeft > 0) return 2;
        // Leaving the loop clears the flag, so a later "for" may start a new loop.
        m_bInLoop = 0;
    }
    return 1;
}

// The control lives for this one move, so model and speed are copied into it each time. A failure
// is passed on through the stop flag, not by a return value.
void MotorMacro::MoveBy(int axis, float um)
{
    StepperControl c;
    c.m_nModel = m_nModel;
    c.m_fSpeed = m_fSpeed;
    c.m_bMaxSpeed = 0;
    c.MoveStepper(axis, um);
    if (c.MoveFailed()) m_bStopRequested = 1;
}

// An absolute target is turned into a relative move: at 3000 with a target of 5000 the stepper is
// told to move 2000.
void MotorMacro::MoveTo(int axis, float um)
{
    StepperControl c;
    c.m_nModel = m_nModel;
    c.ReadStepperPosition(axis);
    // Without a valid position the difference below would have no sound starting point, so the
    // macro stops before anything moves.
    if (!c.m_bLinkOk || !c.m_bPositionValid) {
        m_bStopRequested = 1;
        return;
    }
    c.m_fSpeed = m_fSpeed;
    c.m_bMaxSpeed = 0;
    platform::SleepPumping(5);
    c.MoveStepper(axis, um - StepperPositionOf(axis));
    // A move that failed after a good read stops the macro as well.
    if (c.MoveFailed()) m_bStopRequested = 1;
}

void MotorMacro::HomeAxis(int axis)
{
    // A line for an axis with homing disabled is passed over without a message, and the macro goes
    // on.
    if (!m_bHomeEnable[static_cast<size_t>(axis)]) return;
    StepperControl c;
    c.m_nModel = m_nModel;
    // The enable array counts axes from 0, while HomeStepper is given 1 to 3 like MoveStepper.
    c.HomeStepper(axis + 1, 0);
    if (!c.m_bLinkOk || !c.m_bPositionValid) m_bStopRequested = 1;
}

void MotorMacro::ResetAxis(int axis)
{
    StepperControl c;
    c.m_nModel = m_nModel;
    // The axis is passed on counted from 0, without the + 1 that HomeAxis adds.
    c.m_nAxisChoice = axis;
    c.ResetStage();
    if (!c.m_bLinkOk || !c.m_bPositionValid) m_bStopRequested = 1;
}

bool MotorMacro::ReadMacroFile(const std::string& path, std::string& text) const
{
    // The extension is tested before the file is opened, and it later selects how the bytes are
    // decoded: with the leading count for ".mcr", as bare text otherwise.
    const std::string ext = Extension(path);
    if (!IsMacroExtension(ext)) {
        ReportError(7);
        return false;
    }
    // A file larger than a count, the text and a little slack is no macro of this size.
    const auto bytes = ReadFileBytes(path, kMotorMacroTextLimit + 4 + 1);
    if (!bytes) {
        platform::MessageBox("Can not open file for read.", "Error", platform::MbButtons::Ok, platform::MbIcon::None);
        return false;
    }
    if (DecodeMacroFile(*bytes, IsMcrExtension(ext), text, kMotorMacroTextLimit) != MacroFileStatus::Ok) {
        ReportError(7);
        return false;
    }
    return true;
}

bool MotorMacro::SaveMacroFile(std::string path, const std::string& text) const
{
    const std::string ext = Extension(path);
    // "scan" becomes "scan.mcr". If that file exists the save is refused, not offered as a
    // replacement, because the user never typed the full name. A name given with ".mcr" leads to
    // the question below instead.
    if (ext.empty()) {
        path += ".mcr";
        if (FileExists(path)) {
            ReportError(9);
            return false;
        }
    } else if (!IsMcrExtension(ext)) {
        ReportError(8);
        return false;
    } else if (FileExists(path) && platform::MessageBox(path + " already exists.\nDo you want to replace it?",
                                                        "Warning", platform::MbButtons::OkCancel,
                                                        platform::MbIcon::Question) != platform::MbResult::Ok) {
        return false;
    }
    bool lossy = false;
    std::string ansi = MacroTextToAnsi(Utf8Prefix(text, kMotorMacroTextLimit), lossy);
    // The limit applies to the converted bytes as well, since these are what the file holds and
    // what ReadMacroFile later measures against the same limit.
    if (ansi.size() > kMotorMacroTextLimit) ansi.resize(kMotorMacroTextLimit);
    if (int error = 0; !WriteFileAtomically(path, EncodeMacroFile(ansi, true), &error)) {
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, error), "Error",
                             platform::MbButtons::Ok, platform::MbIcon::None);
        return false;
    }
    return true;
}

} // namespace qrx

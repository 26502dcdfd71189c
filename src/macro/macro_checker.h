// The macro checker: three passes over a macro text that stop a bad macro at a readable
// message before it runs, rather than halfway through an unattended series.
//
//   1. CheckAllLines: every line is split (macro_line.h) and its command and parameter are
//      checked against the command table (macro_commands.h);
//   2. CheckLoops: the for and next lines of the eleven loop labels pair and nest;
//   3. CheckSubroutines: sub and ret pair, names are unique, every call names a sub.
//
// Each pass returns 1 when it accepts the whole text, else 0 after one message box with
// the caption "Macro Error" and the warning icon. Coded errors (ReportError, codes 1-14)
// beep and quote the line; the loop and subroutine messages do not.
//
// The folder and file-name checks touch the file system only through a MacroFileProbe:
// a folder is writable when a file of a fresh unique name can be created in it (it is
// removed again), and a target that does not exist must be creatable (it is removed
// again); existing files are never opened for writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "macro/macro_line.h"

namespace qrx {

// What the checker asks of the file system. Paths are as the macro writes them: "\" and
// "/" both separate folders; a path that starts with a drive letter ("c:") names nothing
// that can be written here.
class MacroFileProbe {
public:
    virtual ~MacroFileProbe() = default;
    // A new file can be made in the folder.
    virtual bool FolderWritable(const std::string& folder) = 0;
    // Something of that name exists.
    virtual bool Exists(const std::string& path) = 0;
    // A file of that name can be created (it does not exist yet).
    virtual bool CanCreate(const std::string& path) = 0;
};

// The probe on the real file system.
MacroFileProbe& DiskMacroFileProbe();

// A macro path as a path of this system: backslashes become slashes.
std::string MacroPathToSystemPath(const std::string& path);
// True when the path starts with a drive letter and a colon.
bool HasDriveLetter(const std::string& path);

// The checker's message texts, without the line part.
inline constexpr const char* kLoopsNotPaired = "For...Next loop are not paired.";
inline constexpr const char* kLoopsNotPairedProperly = "For...Next loop are not paired properly.";
inline constexpr const char* kSubWithoutName = "Subroutine without a name.";
inline constexpr const char* kSubRetNotPaired = "sub and ret are not paired.";
inline constexpr const char* kSubNameTwice = "Different subroutine can not have same name.";
inline constexpr const char* kCallWithoutName = "Call without a subroutine name.";
inline constexpr const char* kCallMissingSub = "Called subroutine does not exist.";

class CMacroChecker {
public:
    explicit CMacroChecker(MacroFileProbe* probe = nullptr);
    virtual ~CMacroChecker() = default;

    // The three passes in order; 1 when all accept.
    int CheckMacro(const std::string& text);
    int CheckAllLines(const std::string& text);
    int CheckLoops(const std::string& text);
    int CheckSubroutines(const std::string& text);

    // Splits m_strLine and checks it; 1 when accepted, else 0 after the message.
    int CheckCommand();
    // Splits m_strLine into m_strCommand, m_strParameter, m_bHasSeparator, m_bHasNumber;
    // m_strLine becomes the line without its comment.
    void ParseLine();
    // Splits m_strLine; the loop token of its command: "for" 11, "fora".."forj" 1..10,
    // "next" -11, "nexta".."nextj" -1..-10, anything else 0.
    int GetLoopToken();
    // 1 when the line has a separator, a digit and min <= m_fValue <= max; else error 13
    // (no separator or no digit) or error 1 and 0.
    int CheckRange(float min, float max);
    // 1 when the parameter holds no digit; else error 14 and 0.
    int CheckNoParameter();
    // Beeps and shows the message of `code`; min and max are used by code 1 only.
    void ReportError(int code, float min = 0.0f, float max = 0.0f);
    // The text ReportError shows.
    std::string ErrorText(int code, float min = 0.0f, float max = 0.0f) const;

    // Checker state (see the passes above).
    std::string m_strWork; // the text under check, one line feed appended
    std::string m_strLine;
    std::string m_strCommand;
    std::string m_strParameter; // after the numeric step: its reduction
    int32_t m_bHasSeparator = 0;
    int32_t m_bHasNumber = 0;
    float m_fValue = 0.0f;
    int32_t m_nLineNumber = 0;
    int32_t m_bFileOverride = 0; // a fileoverride line came earlier in this pass
    std::string m_strFolder;     // the macro folder: handed in, replaced by folder lines
    std::string m_strTargetPath; // the file a save, tsave or file line would write

protected:
    // Message box of the loop and subroutine passes: no beep, no line number.
    void ReportPassError(const char* text);

private:
    void BeginPass(const std::string& text);
    // Takes the next line into m_strLine; false when the text is used up.
    bool NextLine();
    int CheckFolder();
    int CheckTarget(const std::string& extension);
    int CheckTechnique();

    MacroFileProbe* probe_;
    MacroLineStatus lineStatus_ = MacroLineStatus::Ok;
    size_t workPos_ = 0; // where the next line of m_strWork starts
    bool workDone_ = true;
    std::vector<int> loopTokens_;
    std::vector<std::string> subNames_;
};

} // namespace qrx

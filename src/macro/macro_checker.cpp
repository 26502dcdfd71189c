#include "macro/macro_checker.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

#include "macro/macro_commands.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

constexpr const char* kCaption = "Macro Error";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Creates `path` only when nothing of that name exists, and removes it again.
bool CreateAndRemove(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

class DiskProbe final : public MacroFileProbe {
public:
    bool FolderWritable(const std::string& folder) override
    {
        if (HasDriveLetter(folder)) return false;
        std::string dir = MacroPathToSystemPath(folder);
        if (!dir.empty() && dir.back() != '/') dir += '/';
        // A name nobody uses, so a user's own file is never touched.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::string probe =
                dir + ".qrx-folder-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    bool Exists(const std::string& path) override
    {
        if (HasDriveLetter(path)) return false;
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(MacroPathToSystemPath(path), ec));
    }
    bool CanCreate(const std::string& path) override
    {
        if (HasDriveLetter(path)) return false;
        return CreateAndRemove(MacroPathToSystemPath(path));
    }
};

bool StartsWithRemarkSign(const std::string& command)
{
    return !command.empty() && (command[0] == '/' || command[0] == '\\' || command[0] == ';' || command[0] == '-');
}

} // namespace

MacroFileProbe& DiskMacroFileProbe()
{
    static DiskProbe probe;
    return probe;
}

std::string MacroPathToSystemPath(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool HasDriveLetter(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

CMacroChecker::CMacroChecker(MacroFileProbe* probe) : probe_(probe ? probe : &DiskMacroFileProbe()) {}

// ---------------------------------------------------------------- reading the text

void CMacroChecker::BeginPass(const std::string& text)
{
    m_strWork = text;
    m_strWork += '\n';
    m_nLineNumber = 0;
    workPos_ = 0;
    workDone_ = false;
}

bool CMacroChecker::NextLine()
{
    if (workDone_) return false;
    const size_t lf = m_strWork.find('\n', workPos_);
    ++m_nLineNumber;
    if (lf == std::string::npos) {
        // The remainder after the last line feed: always empty, checked as a blank line.
        m_strLine.assign(m_strWork, workPos_);
        workDone_ = true;
        return true;
    }
    m_strLine.assign(m_strWork, workPos_, lf - workPos_);
    workPos_ = lf + 1;
    return true;
}

void CMacroChecker::ParseLine()
{
    ParsedMacroLine parsed;
    SplitMacroLine(m_strLine, parsed);
    m_strLine = std::move(parsed.line);
    m_strCommand = std::move(parsed.command);
    m_strParameter = std::move(parsed.parameter);
    m_bHasSeparator = parsed.hasSeparator;
    m_bHasNumber = parsed.hasNumber;
    lineStatus_ = parsed.status;
}

// ---------------------------------------------------------------- passes

int CMacroChecker::CheckMacro(const std::string& text)
{
    return CheckAllLines(text) && CheckLoops(text) && CheckSubroutines(text);
}

int CMacroChecker::CheckAllLines(const std::string& text)
{
    // A fileoverride line counts from where it stands in this text, never from an earlier check.
    m_bFileOverride = 0;
    BeginPass(text);
    while (NextLine())
        if (!CheckCommand()) return 0;
    return 1;
}

int CMacroChecker::GetLoopToken()
{
    ParseLine();
    static const char* const kLabels = "abcdefghij";
    for (int sign : {1, -1}) {
        const std::string_view base = sign > 0 ? "for" : "next";
        if (MacroKeywordEquals(m_strCommand, base)) return 11 * sign;
        if (m_strCommand.size() == base.size() + 1 &&
            MacroKeywordEquals(std::string_view(m_strCommand).substr(0, base.size()), base)) {
            char label = m_strCommand.back();
            if (label >= 'A' && label <= 'Z') label = char(label - 'A' + 'a');
            for (int i = 0; i < 10; ++i)
                if (kLabels[i] == label) return (i + 1) * sign;
        }
    }
    return 0;
}

int CMacroChecker::CheckLoops(const std::string& text)
{
    loopTokens_.clear();
    BeginPass(text);
    while (NextLine())
        if (const int token = GetLoopToken()) loopTokens_.push_back(token);
    if (loopTokens_.empty()) return 1;
    if (loopTokens_.size() % 2 != 0) {
        ReportPassError(kLoopsNotPaired);
        return 0;
    }
    long sum = 0;
    for (int t : loopTokens_) sum += t;
    if (sum != 0) {
        ReportPassError(kLoopsNotPairedProperly);
        return 0;
    }
    // Remove innermost pairs: each next must close the loop opened just before it.
    std::vector<int> open;
    for (int t : loopTokens_) {
        if (t > 0) {
            open.push_back(t);
            continue;
        }
        if (open.empty() || open.back() != -t) {
            ReportPassError(kLoopsNotPairedProperly);
            return 0;
        }
        open.pop_back();
    }
    if (!open.empty()) {
        ReportPassError(kLoopsNotPairedProperly);
        return 0;
    }
    return 1;
}

int CMacroChecker::CheckSubroutines(const std::string& text)
{
    subNames_.clear();
    int depth = 0;
    BeginPass(text);
    while (NextLine()) {
        ParseLine();
        if (MacroKeywordEquals(m_strCommand, "sub")) {
            if (m_strParameter.empty()) {
                ReportPassError(kSubWithoutName);
                return 0;
            }
            if (++depth > 1) {
                ReportPassError(kSubRetNotPaired);
                return 0;
            }
            subNames_.push_back(m_strParameter);
        } else if (MacroKeywordEquals(m_strCommand, "ret")) {
            if (--depth < 0) {
                ReportPassError(kSubRetNotPaired);
                return 0;
            }
        }
    }
    if (depth != 0) {
        ReportPassError(kSubRetNotPaired);
        return 0;
    }
    std::unordered_set<std::string> names;
    for (const std::string& name : subNames_)
        if (!names.insert(name).second) {
            ReportPassError(kSubNameTwice);
            return 0;
        }
    BeginPass(text);
    while (NextLine()) {
        ParseLine();
        if (!MacroKeywordEquals(m_strCommand, "call")) continue;
        if (m_strParameter.empty()) {
            ReportPassError(kCallWithoutName);
            return 0;
        }
        if (!names.count(m_strParameter)) {
            ReportPassError(kCallMissingSub);
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- one line

int CMacroChecker::CheckCommand()
{
    ParseLine();
    if (lineStatus_ == MacroLineStatus::SeparatorInFirstColumn) {
        ReportError(3);
        return 0;
    }
    const MacroKeyword* k = FindMacroKeyword(m_strCommand);
    if (k && !k->interpreterOnly) {
        switch (k->kind) {
        case MacroArg::Text: return 1;
        case MacroArg::Folder: return CheckFolder();
        case MacroArg::FileName: return CheckTarget(k->extension);
        case MacroArg::Subroutine: return 1; // the subroutine pass checks names
        default: break;
        }
    }

    // The numeric step.
    m_strParameter = ReduceNumericParameter(m_strParameter);
    m_bHasNumber = HasDigit(m_strParameter) ? 1 : 0;
    m_fValue = ReadMacroNumber(m_strParameter);

    if (k && !k->interpreterOnly) {
        switch (k->kind) {
        case MacroArg::Range: return CheckRange(k->min, k->max);
        case MacroArg::NoNumber:
            if (k->keyword == "fileoverride") m_bFileOverride = 1;
            return CheckNoParameter();
        case MacroArg::Words:
            if (!MacroWordMatches(*k, m_strParameter)) {
                ReportError(k->wordError);
                return 0;
            }
            return CheckNoParameter();
        case MacroArg::Technique: return CheckTechnique();
        default: return 1;
        }
    }
    if (m_strCommand.empty()) return CheckNoParameter(); // a blank or comment line
    if (StartsWithRemarkSign(m_strCommand)) return 1;
    ReportError(3);
    return 0;
}

int CMacroChecker::CheckFolder()
{
    std::string folder = m_strParameter;
    if (folder.empty()) {
        // A folder line must name a folder.
        ReportError(13);
        return 0;
    }
    // One trailing separator goes, unless it is all there is ("/" stays the root).
    if (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
    m_strFolder = folder;
    if (probe_->FolderWritable(m_strFolder)) return 1;
    ReportError(12);
    return 0;
}

int CMacroChecker::CheckTarget(const std::string& extension)
{
    // The name ends at the first "." of its last component (unless that "." starts it).
    std::string name = m_strParameter;
    const size_t lastSep = name.find_last_of("/\\");
    const size_t componentStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    const size_t dot = name.find('.', componentStart);
    if (dot != std::string::npos && dot > componentStart) name.erase(dot);
    if (name.empty()) {
        ReportError(4);
        return 0;
    }
    // A relative name lies in the macro folder; an absolute one is used as it is, as the
    // line that writes it does.
    const bool absolute = IsSeparator(name[0]) || HasDriveLetter(name);
    if (absolute || m_strFolder.empty()) m_strTargetPath = name;
    else if (IsSeparator(m_strFolder.back())) m_strTargetPath = m_strFolder + name;
    else m_strTargetPath = m_strFolder + "/" + name;
    m_strTargetPath += extension;
    m_strTargetPath = MacroPathToSystemPath(m_strTargetPath);

    if (probe_->Exists(m_strTargetPath)) {
        if (m_bFileOverride) return 1;
        ReportError(5);
        return 0;
    }
    if (probe_->CanCreate(m_strTargetPath)) return 1;
    if (absolute) {
        // The folder to blame is the one the name gives, not the macro folder.
        const std::string saved = m_strFolder;
        const size_t cut = name.find_last_of("/\\");
        m_strFolder = cut == 0 ? name.substr(0, 1) : name.substr(0, cut);
        ReportError(12);
        m_strFolder = saved;
        return 0;
    }
    ReportError(12);
    return 0;
}

int CMacroChecker::CheckTechnique()
{
    CTechName tech;
    tech.m_strAbbrev = m_strParameter;
    if (tech.CodeFromAbbreviation() && IsSelectableTechnique(tech.m_nId)) return 1;
    ReportError(6);
    return 0;
}

int CMacroChecker::CheckRange(float min, float max)
{
    if (!m_bHasSeparator || !m_bHasNumber) {
        ReportError(13);
        return 0;
    }
    if (min <= m_fValue && m_fValue <= max) return 1;
    ReportError(1, min, max);
    return 0;
}

int CMacroChecker::CheckNoParameter()
{
    if (!m_bHasNumber) return 1;
    ReportError(14);
    return 0;
}

// ---------------------------------------------------------------- messages

std::string CMacroChecker::ErrorText(int code, float min, float max) const
{
    const std::string linePart = platform::Format("Error in line %i: %s\n", m_nLineNumber, m_strLine.c_str());
    switch (code) {
    case 1: return linePart + platform::Format("Parameter range between %f and %f.", double(min), double(max));
    case 2: return linePart + "Parameter should be <p> or <n>.";
    case 3: return linePart + "Invalid command.";
    case 4: return linePart + "Filename has to be provided.";
    case 5: return linePart + platform::Format("File %s already exists.", m_strTargetPath.c_str());
    case 6: return linePart + "Invalid technique for this model.";
    case 7: return "Not a macro file.";
    case 8: return "File must have the extension .mcr or .txt";
    case 9: return "File exists, please select from list directory.";
    case 10: return linePart + "Parameter should be <x>, <y> or <z>.";
    case 11: return linePart + "Parameter should be <i> or <E>.";
    case 12: return linePart + platform::Format("File folder %s invalid.", m_strFolder.c_str());
    case 13: return linePart + "The command should have a parameter but not found.";
    case 14: return linePart + "The command should not have a parameter.";
    default: return linePart;
    }
}

void CMacroChecker::ReportError(int code, float min, float max)
{
    platform::Beep();
    platform::MessageBox(ErrorText(code, min, max), kCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CMacroChecker::ReportPassError(const char* text)
{
    platform::MessageBox(text, kCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace qrx

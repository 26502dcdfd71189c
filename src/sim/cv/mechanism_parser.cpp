// The mechanism language: one reaction per line, single-letter species, "e" the electron.
#include <cctype>
#include <string>

#include "platform/ui/message_box.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx {

namespace {

bool IsSign(char c) { return c == '+' || c == '-' || c == '='; }
bool IsPlusMinus(char c) { return c == '+' || c == '-'; }
bool IsElectron(char c) { return c == 'e' || c == 'E'; }
bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}
bool IsKept(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsSign(c); }

} // namespace

std::string CSimMechanism::ReactionText(int r) const
{
    if (r < 1 || r > kMaxReactions) return {};
    const char* p = m_szReactions + (r - 1) * kReactionTextLen;
    std::string s;
    for (int i = 0; i < kReactionTextLen && p[i] != 0; ++i) s += p[i];
    return s;
}

int ClassifyKeptLine(const std::string& s, int lineNo)
{
    const int n = static_cast<int>(s.size());
    int equals = 0, plusMinus = 0;
    bool electron = false;
    for (int i = 0; i < n; ++i) {
        if (IsElectron(s[i])) {
            if (i != 2) return kErrSyntax; // the electron stands only in X+e=Y / X-e=Y
            electron = true;
        }
        if (s[i] == '=') ++equals;
        if (IsPlusMinus(s[i])) ++plusMinus;
    }
    auto at = [&](int i) -> char { return i < n ? s[i] : '\0'; };

    if (n == 0 && lineNo == 1) return kErrEmptyLine;
    if (equals != 1) return kErrSyntax;
    if (electron && plusMinus > 1) return kErrSyntax;
    if (at(1) == '=') {
        for (int i = 2; i < n; ++i)
            if (SameLetter(s[i], s[0])) return kErrBothSides;
    }
    if (at(3) == '=') {
        for (int i = 4; i < n; ++i)
            if (SameLetter(s[i], s[0])) return kErrBothSides;
        for (int i = 4; i < n; ++i)
            if (SameLetter(s[i], s[2])) return kErrBothSides;
    }
    if (IsSign(s[0])) return kErrSyntax;
    if (n == 1) return kErrIncomplete;
    if (!IsSign(s[1])) return kErrOneLetter;
    if (n == 2) return kErrIncomplete;
    if (IsSign(s[2])) return kErrSyntax;
    // "A=e" names an electron transfer without a product: not a mechanism step.
    if (n == 3) return electron ? kErrSyntax : 0;
    if (s[3] == '+' && IsPlusMinus(s[1])) return kErrOrder;
    if (s[3] != '+' && s[3] != '=') return kErrOneLetter;
    if (n == 4) return kErrIncomplete;
    if (IsSign(s[4])) return kErrSyntax;
    // "A=e+B" would be tabled as A+e=B, the reverse of what was typed: only X+e=Y and X-e=Y.
    if (n == 5) return (electron && s[1] == '=') ? kErrSyntax : 0;
    if (s[5] != '+') return kErrOneLetter;
    if (IsElectron(s[2])) return kErrSyntax;
    if (s[3] == '+') return kErrOrder;
    if (n == 6) return kErrIncomplete;
    if (IsSign(s[6])) return kErrSyntax;
    if (n == 7) return 0;
    if (IsPlusMinus(s[7])) return kErrOrder;
    if (s[7] == '=') return kErrSyntax;
    return kErrOneLetter;
}

std::string CSimMechanismEditor::EditErrorText(int code) const
{
    std::string line = m_strLine;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string head = "Error in line " + std::to_string(m_mech.m_nErrorLine) + ": " + line + "\n";
    const std::string num = std::to_string(m_mech.m_nErrorLine);
    switch (code) {
    case kErrSyntax: return head + "Syntex error.";
    case kErrOneLetter: return head + "Species should be represented by one letter.";
    case kErrOrder: return head + "No higher than 2nd order reactions.";
    case kErrEmptyLine: return head + "This line is empty.";
    case kErrIncomplete: return head + "Incomplete equation.";
    case kErrNoElectron: return "At least one electron transfer is required.";
    case kErrBothSides: return head + "The same species can not appear at both sides.";
    case kErrTooManySpecies: return "No more than 9 species are allowed.";
    case kErrNotSimFile: return "Not a simulation file.";
    case kErrFileExists: return "File exists, please select from list directory.";
    case kErrSimExtension: return "File must have a .sim extension.";
    case kErrSamePair: return "Error in line " + num + ".\nSame two species can not appear more than once.";
    case kErrNegativeRate:
        return "Negative rate constant appears in equation " + num + ".\nPlease check the kinetic parameters.";
    case kErrPotentialRange:
        return "Potential is beyond the -10V to +10V range in equation " + num +
               ".\nPlease check the kinetic parameters.";
    case kErrZeroTotal: return "Total concentration is zero, please check the concentration.";
    case kErrTooManyReactions: return "No more than 13 reactions are allowed.";
    default: return {};
    }
}

void CSimMechanismEditor::ShowEditError(int code)
{
    m_nLastError = code;
    if (m_bQuiet) return;
    if (m_bShowEachOnce && code >= 0 && code < 32) {
        if (m_nShownCodes & (1u << code)) return;
        m_nShownCodes |= 1u << code;
    }
    platform::Beep();
    platform::MessageBox(EditErrorText(code), kEditErrorCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
}

int CSimMechanismEditor::ParseEquation()
{
    CSimMechanism& m = m_mech;
    m.m_nErrorLine = m_nLine;
    std::string kept;
    for (char c : m_strLine)
        if (IsKept(c)) kept += c;

    // Walk the kept characters: the electron must be the third; every other letter is a
    // species, new letters taking the next slot (a tenth species is refused by the caller).
    bool electron = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        if (IsSign(c)) continue;
        if (IsElectron(c)) {
            if (i != 2) {
                ShowEditError(kErrSyntax);
                return 0;
            }
            electron = true;
            continue;
        }
        bool known = false;
        for (int s = 1; s <= m.m_nSpecies && s <= 10; ++s)
            if (SameLetter(m.m_szSpecies[s], c)) known = true;
        if (!known) {
            ++m.m_nSpecies;
            if (m.m_nSpecies <= 10) m.m_szSpecies[m.m_nSpecies] = c;
        }
    }
    if (electron) ++m.m_nEtCount;

    // The whole kept text is checked; only a valid line (at most 7 characters) is stored.
    const int code = ClassifyKeptLine(kept, m_nLine);
    if (code != 0) {
        ShowEditError(code);
        return 0;
    }
    if (m_nLine >= 1 && m_nLine <= kMaxReactions) {
        char* slot = m.m_szReactions + (m_nLine - 1) * kReactionTextLen;
        for (int i = 0; i < kReactionTextLen; ++i) slot[i] = i < static_cast<int>(kept.size()) ? kept[i] : 0;
    }
    return 1;
}

int CSimMechanismEditor::ParseMechanism()
{
    CSimMechanism& m = m_mech;
    for (char& c : m.m_szSpecies) c = 0;
    for (char& c : m.m_szReactions) c = 0;
    m.m_nSpecies = 0;
    m.m_nEtCount = 0;
    m_nLine = 0;

    std::string text = m.m_strText;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();

    size_t pos = 0;
    for (;;) {
        const size_t lf = text.find('\n', pos);
        const bool last = lf == std::string::npos;
        ++m_nLine;
        if (last && pos >= text.size()) { // an empty last line is not counted
            m.m_nReactions = m_nLine - 1;
            break;
        }
        m_strLine = last ? text.substr(pos) : text.substr(pos, lf - pos);
        // A fourteenth reaction does not fit the record: refuse before storing anything of it.
        if (m_nLine > kMaxReactions) {
            m.m_nErrorLine = m_nLine;
            ShowEditError(kErrTooManyReactions);
            return 0;
        }
        if (last) m.m_nReactions = m_nLine;
        if (!ParseEquation()) return 0;
        if (last) break;
        pos = lf + 1;
    }
    if (m.m_nEtCount == 0) {
        ShowEditError(kErrNoElectron);
        return 0;
    }
    if (m.m_nSpecies >= 10) {
        ShowEditError(kErrTooManySpecies);
        return 0;
    }
    BuildReactionTable();

    const auto& t = m.m_reactionTable;
    auto isSpecies = [](int v) { return v != 0 && v != kElectronTaken && v != kElectronGiven; };
    auto samePair = [](int a, int b, int c, int d) { return (a == c && b == d) || (a == d && b == c); };
    for (int i = 1; i <= m.m_nReactions; ++i) {
        for (int side = 0; side < 2; ++side) {
            const int a = t[i][side == 0 ? 1 : 3];
            const int b = t[i][side == 0 ? 2 : 4];
            if (!isSpecies(b)) continue;
            for (int j = i + 1; j <= m.m_nReactions; ++j) {
                if (samePair(a, b, t[j][1], t[j][2]) || samePair(a, b, t[j][3], t[j][4])) {
                    m.m_nErrorLine = j;
                    m_strLine.clear();
                    ShowEditError(kErrSamePair);
                    return 0;
                }
            }
        }
    }
    return 1;
}

void CSimMechanismEditor::BuildReactionTable()
{
    CSimMechanism& m = m_mech;
    for (auto& row : m.m_reactionTable)
        for (int& v : row) v = 0;
    auto index = [&](char c) {
        for (int s = 1; s <= m.m_nSpecies && s <= 10; ++s)
            if (SameLetter(m.m_szSpecies[s], c)) return s;
        return 0;
    };
    const int count = m.m_nReactions < kMaxReactions ? m.m_nReactions : kMaxReactions;
    for (int r = 1; r <= count; ++r) {
        const std::string s = m.ReactionText(r);
        if (s.empty()) break;
        int* row = m.m_reactionTable[r];
        const size_t n = s.size();
        bool electron = false;
        for (char c : s) electron = electron || IsElectron(c);
        if (electron) {
            if (n != 5) continue;
            row[1] = index(s[0]);
            row[2] = s[1] == '-' ? kElectronGiven : kElectronTaken;
            row[3] = index(s[4]);
        } else if (n >= 3 && s[1] == '=') {
            row[1] = index(s[0]);
            row[3] = index(s[2]);
            if (n == 5) row[4] = index(s[4]);
        } else if (n >= 5 && s[3] == '=') {
            row[1] = index(s[0]);
            row[2] = index(s[2]);
            row[3] = index(s[4]);
            if (n == 7) row[4] = index(s[6]);
        }
    }
}

} // namespace qrx

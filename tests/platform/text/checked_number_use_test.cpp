// A parameter stored as a float (a field of the parameter record, read from a ".bin" file, the
// retrieve file or a text import) may be NaN, an infinity or far beyond any integer. Wherever
// the program turns one into an integer (a display form, a command, a dialog, the printer, a
// run), it does so through platform/text/checked_number.h. This test reads the sources and
// names every place that converts such a field to an integer type some other way: a
// functional cast (`int(p.m_fSegments)`), a static_cast, a C-style cast or lround/lrint.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with comments, string and character literals blanked out (line breaks kept), so a
// cast named in a comment or a message is not taken for code.
std::string CodeOnly(const std::string& t)
{
    std::string out = t;
    size_t i = 0;
    const size_t n = t.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        if (t.compare(i, 2, "//") == 0) {
            const size_t e = t.find('\n', i);
            blank(i, e == std::string::npos ? n : e);
            i = e == std::string::npos ? n : e;
        } else if (t.compare(i, 2, "/*") == 0) {
            const size_t e = t.find("*/", i + 2);
            const size_t end = e == std::string::npos ? n : e + 2;
            blank(i, end);
            i = end;
        } else if (t[i] == 'R' && i + 1 < n && t[i + 1] == '"' && (i == 0 || !std::isalnum((unsigned char)t[i - 1]))) {
            const size_t open = t.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + t.substr(i + 2, open - i - 2) + "\"";
            const size_t e = t.find(close, open);
            const size_t end = e == std::string::npos ? n : e + close.size();
            blank(i, end);
            i = end;
        } else if (t[i] == '"' || (t[i] == '\'' && !(i > 0 && std::isxdigit((unsigned char)t[i - 1])))) {
            // A quote after a hex digit is a digit separator (0x7fff'ffff).
            const char q = t[i];
            size_t k = i + 1;
            while (k < n && t[k] != q && t[k] != '\n') k += t[k] == '\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The float fields of the parameter record, read from its declaration.
std::set<std::string> ParameterFloatFields(const fs::path& header)
{
    std::set<std::string> names;
    const std::string code = CodeOnly(ReadAll(header));
    static const std::regex decl(R"(\bfloat\s+(m_f\w+))");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), decl); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

// An integer type as a cast names it: one of the fixed-width names, or words of the built-in
// integer types (unsigned long long).
bool IsIntegerType(const std::string& t)
{
    static const std::set<std::string> kNamed = {"size_t",  "ptrdiff_t", "int8_t",   "int16_t",  "int32_t",
                                                 "int64_t", "uint8_t",   "uint16_t", "uint32_t", "uint64_t",
                                                 "intptr_t", "uintptr_t"};
    static const std::set<std::string> kWords = {"unsigned", "signed", "long", "short", "int", "char"};
    std::string s = t;
    for (const char* prefix : {"std::", "::"})
        if (s.rfind(prefix, 0) == 0) s = s.substr(std::string(prefix).size());
    if (kNamed.count(s)) return true;
    std::istringstream words(s);
    std::string w;
    bool any = false;
    while (words >> w) {
        if (!kWords.count(w)) return false;
        any = true;
    }
    return any;
}

size_t SkipSpace(const std::string& c, size_t i)
{
    while (i < c.size() && std::isspace((unsigned char)c[i])) ++i;
    return i;
}

// The end (one past) of a bracketed group opening at c[i].
size_t GroupEnd(const std::string& c, size_t i)
{
    int depth = 0;
    for (size_t k = i; k < c.size(); ++k) {
        if (c[k] == '(' || c[k] == '[' || c[k] == '{') ++depth;
        if (c[k] == ')' || c[k] == ']' || c[k] == '}') {
            if (--depth == 0) return k + 1;
        }
    }
    return c.size();
}

// The operand of a C-style cast starting at c[i]: a bracketed group, or a name with member
// accesses, subscripts and calls.
size_t OperandEnd(const std::string& c, size_t i)
{
    i = SkipSpace(c, i);
    if (i < c.size() && c[i] == '(') return GroupEnd(c, i);
    size_t k = i;
    while (k < c.size()) {
        const char ch = c[k];
        if (std::isalnum((unsigned char)ch) || ch == '_' || ch == '.') ++k;
        else if (ch == ':' && k + 1 < c.size() && c[k + 1] == ':') k += 2;
        else if (ch == '-' && k + 1 < c.size() && c[k + 1] == '>') k += 2;
        else if (ch == '[' || ch == '(') k = GroupEnd(c, k);
        else break;
    }
    return k;
}

struct Finding {
    std::string where;
    std::string text;
};

bool IsWordChar(char ch) { return std::isalnum((unsigned char)ch) || ch == '_'; }

// Every conversion to an integer type in `code` whose operand names one of `fields`: code is
// read word by word (a regular expression over the whole tree would take a minute).
std::vector<Finding> UncheckedCasts(const std::string& file, const std::string& code, const std::set<std::string>& fields)
{
    std::vector<Finding> found;
    auto namesField = [&](size_t from, size_t to) {
        for (size_t k = from; k + 3 <= to; ++k) {
            if (code.compare(k, 3, "m_f") != 0 || (k > 0 && IsWordChar(code[k - 1]))) continue;
            size_t e = k;
            while (e < code.size() && IsWordChar(code[e])) ++e;
            if (e <= to && fields.count(code.substr(k, e - k))) return true;
        }
        return false;
    };
    auto report = [&](size_t at, size_t end) {
        const size_t line = size_t(std::count(code.begin(), code.begin() + long(at), '\n')) + 1;
        std::string text = code.substr(at, std::min<size_t>(end - at, 120));
        for (char& ch : text)
            if (ch == '\n') ch = ' ';
        found.push_back({file + ":" + std::to_string(line), text});
    };
    auto wordAt = [&](size_t i) {
        size_t e = i;
        while (e < code.size() && IsWordChar(code[e])) ++e;
        return code.substr(i, e - i);
    };
    static const std::set<std::string> kRounding = {"lround", "lroundf", "lroundl", "llround", "llroundf", "llroundl",
                                                    "lrint",  "lrintf",  "lrintl",  "llrint",  "llrintf",  "llrintl"};
    static const std::set<std::string> kTypeWords = {"unsigned", "signed", "long", "short", "int", "char"};

    size_t i = 0;
    while (i < code.size()) {
        if (!IsWordChar(code[i]) || (i > 0 && IsWordChar(code[i - 1])) || std::isdigit((unsigned char)code[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        std::string word = wordAt(i);
        i += word.size();
        if (word == "static_cast") {
            const size_t lt = SkipSpace(code, i);
            if (lt >= code.size() || code[lt] != '<') continue;
            const size_t gt = code.find('>', lt);
            if (gt == std::string::npos) break;
            std::string type = code.substr(lt + 1, gt - lt - 1);
            for (char& ch : type)
                if (std::isspace((unsigned char)ch)) ch = ' ';
            while (!type.empty() && type.front() == ' ') type.erase(type.begin());
            while (!type.empty() && type.back() == ' ') type.pop_back();
            const size_t open = SkipSpace(code, gt + 1);
            if (open >= code.size() || code[open] != '(' || !IsIntegerType(type)) continue;
            const size_t end = GroupEnd(code, open);
            if (namesField(open, end)) report(start, end);
            continue;
        }
        if (kRounding.count(word)) {
            const size_t open = SkipSpace(code, i);
            if (open >= code.size() || code[open] != '(') continue;
            const size_t end = GroupEnd(code, open);
            if (namesField(open, end)) report(start, end);
            continue;
        }
        // A type of one or more words (unsigned long, int64_t), as a functional or C-style cast.
        std::string type = word;
        size_t after = i;
        if (kTypeWords.count(word)) {
            for (;;) {
                const size_t next = SkipSpace(code, after);
                if (next >= code.size() || !kTypeWords.count(wordAt(next))) break;
                type += " " + wordAt(next);
                after = next + wordAt(next).size();
            }
        }
        if (!IsIntegerType(type)) continue;
        i = after;
        const bool qualified = start >= 5 && code.compare(start - 5, 5, "std::") == 0;
        const char before = start > 0 ? code[start - 1] : ' ';
        const size_t next = SkipSpace(code, after);
        if (next < code.size() && code[next] == '(' &&
            (qualified || !(IsWordChar(before) || before == ':' || before == '.' || before == '>'))) {
            const size_t end = GroupEnd(code, next);
            if (namesField(next, end)) report(qualified ? start - 5 : start, end);
            continue;
        }
        size_t b = qualified ? start - 5 : start;
        while (b > 0 && std::isspace((unsigned char)code[b - 1])) --b;
        if (b > 0 && code[b - 1] == '(' && next < code.size() && code[next] == ')') {
            const size_t end = OperandEnd(code, next + 1);
            if (end > next + 1 && namesField(next + 1, end)) report(b - 1, end);
        }
    }
    return found;
}

TEST(CheckedNumberUse, NoParameterFloatBecomesAnIntegerUnchecked)
{
    const char* root = std::getenv("QRX_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const fs::path src = fs::path(root) / "src";
    const std::set<std::string> fields = ParameterFloatFields(src / "document" / "param_set.h");
    // The record's fields the conversions are about; an empty set would make the check vacuous.
    ASSERT_TRUE(fields.count("m_fSegments") && fields.count("m_fInitPN") && fields.count("m_fTolerance"));

    std::vector<Finding> all;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        if (entry.path().filename() == "checked_number.h") continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        for (Finding& f : UncheckedCasts(rel, CodeOnly(ReadAll(entry.path())), fields)) all.push_back(std::move(f));
    }
    std::string message;
    for (const Finding& f : all) message += "  " + f.where + ": " + f.text + "\n";
    EXPECT_TRUE(all.empty()) << "A parameter's float becomes an integer without CheckedTrunc, TruncOr or TruncInt "
                                "(platform/text/checked_number.h):\n"
                             << message;
}

// The scanner itself, over a few lines of code: each unchecked form is found once, and checked
// conversions, other members and casts named only in comments or texts are not.
TEST(CheckedNumberUse, ScannerFindsEachForm)
{
    const std::set<std::string> fields = {"m_fSegments", "m_fInitPN", "m_fTolerance"};
    const std::string code = CodeOnly(R"cpp(
int a = int(p.m_fSegments);
int b = static_cast<int32_t>(e.m_fInitPN);
int64_t c = std::max<int64_t>(x, int64_t(std::max(d.m_fTolerance, 0.0f)));
long d = std::lround(p.m_fSegments);
int e = (int)p.m_fSegments;
int f = (int)(p.m_fInitPN + 0.5f);
int g = platform::TruncInt(p.m_fInitPN);
int h = platform::TruncOr<int>(p.m_fSegments, 1);
int i = int(m_fAspect * 100.0f);
float j = p.m_fStep[size_t(k)];
// int(p.m_fSegments) in a comment
const char* s = "int(p.m_fSegments)";
)cpp");
    const std::vector<Finding> found = UncheckedCasts("x.cpp", code, fields);
    std::vector<std::string> lines;
    for (const Finding& f : found) lines.push_back(f.where);
    EXPECT_EQ(lines, (std::vector<std::string>{"x.cpp:2", "x.cpp:3", "x.cpp:4", "x.cpp:5", "x.cpp:6", "x.cpp:7"}));
}

} // namespace

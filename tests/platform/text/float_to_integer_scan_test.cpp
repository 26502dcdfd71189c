// A floating-point value converted to an integer that cannot hold it (NaN, an infinity, a
// value beyond the type) is undefined behaviour; a number read from a file may be any of
// these. Every such conversion in src/ therefore goes through platform/text/checked_number.h.
// This test finds the conversions by type, not by name: clang-query parses every source file
// of src/ as the build compiles it (the build's compile_commands.json) and names each
// conversion of a floating-point value to an integer type there, written or implicit
// (`int n = x;`, `static_cast<int>(x)`, `int(x)`, `(int)x`, `n += x`, `std::lround(x)`),
// outside checked_number.h itself.
//
// The standard library is parsed once into a precompiled header for all files (a file that
// cannot use it is parsed without). Files are parsed side by side, one clang-query per file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// What clang-query looks for. A written cast of a floating value to an integer type holds an
// implicit FloatingToIntegral conversion, so one kind of node finds written and implicit
// conversions alike; a compound assignment (`n += x`) converts without such a node, and the
// rounding functions convert inside the library.
const char* const kQuery =
    "set traversal AsIs\n"
    "set bind-root false\n"
    "set output diag\n"
    "match expr(unless(isExpansionInSystemHeader()), anyOf("
    "implicitCastExpr(hasCastKind(\"CK_FloatingToIntegral\")).bind(\"conversion\"), "
    "binaryOperator(isAssignmentOperator(), unless(hasOperatorName(\"=\")), hasLHS(hasType(isInteger())), "
    "hasRHS(hasType(realFloatingPointType()))).bind(\"compound\"), "
    "callExpr(callee(functionDecl(hasAnyName(\"lround\", \"lroundf\", \"lroundl\", \"llround\", \"llroundf\", "
    "\"llroundl\", \"lrint\", \"lrintf\", \"lrintl\", \"llrint\", \"llrintf\", \"llrintl\", \"qRound\", "
    "\"qRound64\", \"qFloor\", \"qCeil\")))).bind(\"rounding\")))\n";

// The standard headers most files include (the build's own precompiled header holds the same).
const char* const kCommonHeaders[] = {"algorithm", "array",       "cmath",      "cstddef",  "cstdint",    "cstdio",
                                      "cstdlib",   "cstring",     "filesystem", "fstream",  "functional", "iterator",
                                      "limits",    "map",         "memory",     "optional", "set",        "sstream",
                                      "string",    "string_view", "utility",    "vector"};

struct Unit {
    fs::path file;
    std::vector<std::string> args; // the compiler's arguments without the file, the output and the build's own PCH
};

struct Finding {
    std::string file;
    int line = 0;
    int column = 0;
    std::string kind;
    std::string text;
    bool operator<(const Finding& o) const
    {
        return std::tie(file, line, column, kind) < std::tie(o.file, o.line, o.column, o.kind);
    }
};

struct ScanResult {
    std::vector<Finding> findings;     // sorted, each once
    std::vector<std::string> failures; // files clang could not parse
};

// ---- compile_commands.json ----

// The string starting at the quote j[i]; i ends after the closing quote.
std::string JsonString(const std::string& j, size_t& i)
{
    std::string out;
    for (++i; i < j.size() && j[i] != '"'; ++i) {
        if (j[i] != '\\' || i + 1 >= j.size()) {
            out += j[i];
            continue;
        }
        const char e = j[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
            const unsigned code = unsigned(std::stoul(j.substr(i + 1, 4), nullptr, 16));
            out += code < 0x80 ? char(code) : '?';
            i += 4;
            break;
        }
        default: out += e;
        }
    }
    ++i;
    return out;
}

// A command line split as the shell splits it (quotes and backslashes).
std::vector<std::string> ShellWords(const std::string& s)
{
    std::vector<std::string> words;
    std::string w;
    bool any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (any) words.push_back(w);
            w.clear();
            any = false;
        } else if (c == '\'') {
            any = true;
            for (++i; i < s.size() && s[i] != '\''; ++i) w += s[i];
        } else if (c == '"') {
            any = true;
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size() && std::string("\"\\$`").find(s[i + 1]) != std::string::npos) ++i;
                w += s[i];
            }
        } else if (c == '\\' && i + 1 < s.size()) {
            any = true;
            w += s[++i];
        } else {
            any = true;
            w += c;
        }
    }
    if (any) words.push_back(w);
    return words;
}

// The compiler arguments a parse needs: the build's precompiled header (the build compiler's own
// format), its output, sanitizers, debug information, optimisation and position independence
// (which would not match the shared precompiled header) left out.
std::vector<std::string> ParseArguments(const std::vector<std::string>& command, const std::string& file)
{
    std::vector<std::string> out;
    for (size_t i = 1; i < command.size(); ++i) {
        const std::string& a = command[i];
        if (a == "-o" || a == "-include" || a == "-MF" || a == "-MT" || a == "-MQ") {
            ++i;
            continue;
        }
        // clang's own form of the precompiled header: -Xclang -include-pch -Xclang <file>.
        if (a == "-Xclang" && i + 3 < command.size() && command[i + 2] == "-Xclang" &&
            (command[i + 1] == "-include-pch" || command[i + 1] == "-include")) {
            i += 3;
            continue;
        }
        if (a == "-c" || a == file || a == "-Winvalid-pch" || a == "-MD" || a == "-MMD" || a == "-fPIC" ||
            a == "-fPIE" || a.rfind("-fsanitize", 0) == 0 || a.rfind("-fno-sanitize", 0) == 0 ||
            a.rfind("-g", 0) == 0 || a.rfind("-O", 0) == 0 || a.rfind("-W", 0) == 0)
            continue;
        out.push_back(a);
    }
    return out;
}

// The units of compile_commands.json whose file lies below `below`, each once.
std::vector<Unit> UnitsBelow(const fs::path& database, const fs::path& below)
{
    const std::string j = ReadAll(database);
    std::vector<Unit> units;
    std::set<fs::path> seen;
    const std::string prefix = below.lexically_normal().generic_string() + "/";
    size_t i = 0;
    while ((i = j.find('{', i)) != std::string::npos) {
        std::map<std::string, std::string> fields;
        ++i;
        while (i < j.size() && j[i] != '}') {
            if (j[i] != '"') {
                ++i;
                continue;
            }
            const std::string key = JsonString(j, i);
            while (i < j.size() && j[i] != '"' && j[i] != '}') ++i;
            if (i < j.size() && j[i] == '"') fields[key] = JsonString(j, i);
        }
        fs::path file = fields["file"];
        if (file.is_relative()) file = fs::path(fields["directory"]) / file;
        file = file.lexically_normal();
        if (file.generic_string().rfind(prefix, 0) != 0 || !seen.insert(file).second) continue;
        units.push_back({file, ParseArguments(ShellWords(fields["command"]), fields["file"])});
    }
    return units;
}

// ---- running clang-query ----

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The output (stdout and stderr) of a shell command and whether it exited with 0.
std::pair<std::string, bool> Run(const std::string& command)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return {"cannot start: " + command, false};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int status = pclose(p);
    return {out, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// A program of the LLVM installation clang-query belongs to (the precompiled header must come
// from the same clang), else from the path.
std::string ToolBeside(const std::string& query, const std::string& name)
{
    std::error_code ec;
    const fs::path real = fs::canonical(query, ec);
    if (!ec && fs::exists(real.parent_path() / name)) return (real.parent_path() / name).string();
    return name;
}

std::string ClangQuery()
{
    const char* env = std::getenv("QRX_CLANG_QUERY");
    if (env && *env) return env;
#ifdef QRX_CLANG_QUERY_DEFAULT
    if (fs::exists(QRX_CLANG_QUERY_DEFAULT)) return QRX_CLANG_QUERY_DEFAULT;
#endif
    for (const char* name : {"/usr/bin/clang-query", "/usr/bin/clang-query-14", "/usr/lib/llvm-14/bin/clang-query"})
        if (fs::exists(name)) return name;
    return "";
}

// The findings of one clang-query output whose file lies below `root`, except `exempt`: the
// matches, and the compiler's float-conversion warnings inside the library (a template such as
// std::copy or std::fill that converts the values it is given), each named at the place below
// `root` that asked for the template.
void Collect(const std::string& out, const fs::path& root, const fs::path& exempt, std::vector<Finding>& found)
{
    static const std::regex note(R"re(^(.+):([0-9]+):([0-9]+): note: "(\w+)" binds here$)re");
    static const std::regex warning(R"re(^(.+):[0-9]+:[0-9]+: warning: (.*) \[-Wfloat-conversion\]$)re");
    static const std::regex requested(R"re(^(.+):([0-9]+):([0-9]+): note: in instantiation of .* requested here$)re");
    static const std::regex next(R"re(^.+:[0-9]+:[0-9]+: (warning|error): |^Match #|^[0-9]+ match)re");
    const std::string prefix = root.lexically_normal().generic_string() + "/";
    const auto below = [&](const fs::path& file) {
        return file.generic_string().rfind(prefix, 0) == 0 && file != exempt;
    };
    std::istringstream lines(out);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, warning) && !below(fs::path(m[1].str()).lexically_normal())) {
            const std::string what = m[2].str();
            // The notes that follow lead from the library's line out to the code that asked.
            const std::streampos after = lines.tellg();
            while (std::getline(lines, line) && !std::regex_search(line, next)) {
                if (!std::regex_match(line, m, requested)) continue;
                const fs::path file = fs::path(m[1].str()).lexically_normal();
                if (!below(file)) continue;
                found.push_back({fs::relative(file, root).generic_string(), std::stoi(m[2].str()),
                                 std::stoi(m[3].str()), "library", what});
                break;
            }
            lines.clear();
            lines.seekg(after);
            continue;
        }
        if (!std::regex_match(line, m, note)) continue;
        const fs::path file = fs::path(m[1].str()).lexically_normal();
        std::string text;
        std::getline(lines, text);
        if (file.generic_string().rfind(prefix, 0) != 0 || file == exempt) continue;
        text.erase(0, text.find_first_not_of(" \t"));
        found.push_back({fs::relative(file, root).generic_string(), std::stoi(m[2].str()), std::stoi(m[3].str()),
                         m[4].str(), text});
    }
}

// The cores this process may run on: its affinity mask, which a pinned run (taskset, a
// container's CPU set) narrows below the machine's count.
unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Every conversion in the units whose place lies below `root` (a header counts once, whichever
// units include it), outside `exempt`.
ScanResult Scan(const std::vector<Unit>& units, const fs::path& root, const fs::path& exempt, const fs::path& scratch)
{
    ScanResult result;
    const std::string query = ClangQuery();
    if (query.empty()) {
        result.failures.push_back("clang-query is not installed (scripts/setup installs it: clang-tools)");
        return result;
    }
    fs::create_directories(scratch);
    const fs::path queryFile = scratch / "float_to_integer.query";
    std::ofstream(queryFile) << kQuery;

    // The precompiled standard headers, made with the first unit's language standard.
    std::string standard = "-std=c++20";
    if (!units.empty())
        for (const std::string& a : units.front().args)
            if (a.rfind("-std=", 0) == 0) standard = a;
    const fs::path header = scratch / "common.hxx";
    const fs::path pch = scratch / "common.pch";
    {
        std::ofstream h(header);
        for (const char* name : kCommonHeaders) h << "#include <" << name << ">\n";
    }
    const bool havePch = Run(Quoted(ToolBeside(query, "clang++")) + " " + standard + " -w -x c++-header " +
                             Quoted(header.string()) + " -o " + Quoted(pch.string()))
                             .second;

    // Units of one set of arguments go to one clang-query together: starting the program (the
    // LLVM libraries it loads and relocates) costs several times what the parse of a file does.
    // A batch that fails is parsed again file by file, so a failure names its own file.
    constexpr size_t kFilesPerQuery = 8;
    std::map<std::vector<std::string>, std::vector<const Unit*>> byArgs;
    for (const Unit& u : units) byArgs[u.args].push_back(&u);
    std::vector<std::vector<const Unit*>> batches;
    for (const auto& [args, list] : byArgs)
        for (size_t k = 0; k < list.size(); k += kFilesPerQuery)
            batches.emplace_back(list.begin() + std::ptrdiff_t(k),
                                 list.begin() + std::ptrdiff_t(std::min(k + kFilesPerQuery, list.size())));
    const auto broken = [](const std::pair<std::string, bool>& r) {
        return !r.second || r.first.find(": error:") != std::string::npos ||
               r.first.find("Error while processing") != std::string::npos;
    };
    // clang-query over `batch`, with the shared precompiled header when there is one.
    const auto parse = [&](const std::vector<const Unit*>& batch, bool withPch) {
        std::string command = Quoted(query) + " -f " + Quoted(queryFile.string());
        for (const Unit* u : batch) command += " " + Quoted(u->file.string());
        command += " --";
        for (const std::string& a : batch.front()->args) command += " " + Quoted(a);
        // Warnings off but the float conversions, in the library's headers too: those name the
        // place in our code that instantiated the template.
        command += " -Wno-everything -Wfloat-conversion -Wsystem-headers -ftemplate-backtrace-limit=0";
        if (withPch) command += " -include-pch " + Quoted(pch.string());
        return Run(command);
    };

    std::mutex mutex;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next++) < batches.size();) {
            const std::vector<const Unit*>& batch = batches[k];
            std::vector<std::pair<const Unit*, std::pair<std::string, bool>>> outputs;
            auto together = parse(batch, havePch);
            if (!broken(together)) {
                outputs.push_back({nullptr, together});
            } else {
                for (const Unit* u : batch) {
                    auto alone = havePch ? parse({u}, true) : parse({u}, false);
                    if (broken(alone) && havePch) alone = parse({u}, false);
                    outputs.push_back({u, alone});
                }
            }
            std::vector<Finding> found;
            std::vector<std::string> failed;
            for (const auto& [u, r] : outputs) {
                Collect(r.first, root, exempt, found);
                if (broken(r)) failed.push_back(u->file.string() + ":\n" + r.first.substr(0, 2000));
            }
            std::lock_guard<std::mutex> lock(mutex);
            result.failures.insert(result.failures.end(), failed.begin(), failed.end());
            result.findings.insert(result.findings.end(), found.begin(), found.end());
        }
    };
    // One clang-query a core this process may run on (QRX_SCAN_JOBS sets another number).
    unsigned workers = std::max(1u, std::min(UsableCores(), 16u));
    if (const char* jobs = std::getenv("QRX_SCAN_JOBS"); jobs && std::atoi(jobs) > 0)
        workers = unsigned(std::atoi(jobs));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    std::sort(result.findings.begin(), result.findings.end());
    result.findings.erase(std::unique(result.findings.begin(), result.findings.end(),
                                      [](const Finding& a, const Finding& b) { return !(a < b) && !(b < a); }),
                          result.findings.end());
    return result;
}

std::string Listed(const std::vector<Finding>& findings)
{
    std::string s;
    for (const Finding& f : findings)
        s += "  " + f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + " (" + f.kind +
             "): " + f.text + "\n";
    return s;
}

fs::path Scratch(const std::string& name)
{
    const char* tmp = std::getenv("QRX_TEST_TMP");
    return fs::path(tmp ? tmp : "/tmp") / (name + "-" + std::to_string(getpid()));
}

// The scan over a few lines of code: each kind of conversion is found once, on its line, and a
// conversion through the checked functions, integer and floating conversions that stay what
// they are, and the exempt file are not.
TEST(FloatToIntegerScan, FindsEachForm)
{
    const char* root = std::getenv("QRX_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const fs::path dir = Scratch("float-to-integer-forms");
    fs::create_directories(dir);
    const fs::path file = dir / "forms.cpp";
    std::ofstream(file) << R"cpp(#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "platform/text/checked_number.h"
template <class T> T Twice(double x) { return x * 2; }
int Forms(double d, float f, int* a, std::vector<int>& v)
{
    int i = d;
    int j = static_cast<int>(d);
    int k = int(f) + int64_t(d * 2);
    int l = (int)d;
    long m = std::lround(d);
    i += d;
    a[0] = f * 2;
    v.push_back(f);
    return i + j + k + l + int(m) + Twice<int>(d);
}
void Library(const float* f, double d, int* a)
{
    std::copy(f, f + 2, a);
    std::fill_n(a, 2, d);
}
int Checked(double d, float f, long n)
{
    double x = n;
    float y = d;
    bool b = d;
    return qrx::platform::TruncInt(d) + qrx::platform::TruncOr<int>(f, 0) + int(x + y + b) * 0;
}
)cpp";
    const Unit unit{file, {"-std=c++20", "-I" + (fs::path(root) / "src").string()}};
    const ScanResult r = Scan({unit}, dir, fs::path(root) / "src/platform/text/checked_number.h", dir / "scan");
    ASSERT_TRUE(r.failures.empty()) << r.failures.front();
    std::vector<std::string> got;
    for (const Finding& f : r.findings) got.push_back(std::to_string(f.line) + " " + f.kind);
    EXPECT_EQ(got, (std::vector<std::string>{"6 conversion", "9 conversion", "10 conversion", "11 conversion",
                                             "11 conversion", "12 conversion", "13 rounding", "14 compound",
                                             "15 conversion", "16 conversion", "21 library", "22 library",
                                             "29 conversion"}))
        << Listed(r.findings);
    fs::remove_all(dir);
}

// The units of src/ are scanned in slices (every kSlices-th unit), each slice a case of its own,
// so that the ctest shards of this program take a slice each and side by side.
constexpr int kSlices = 6;

class FloatToIntegerScanSlice : public ::testing::TestWithParam<int> {};

TEST_P(FloatToIntegerScanSlice, EveryConversionInSrcIsChecked)
{
    const char* root = std::getenv("QRX_SOURCE_DIR");
    const char* build = std::getenv("QRX_BINARY_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(build, nullptr);
    const fs::path database = fs::path(build) / "compile_commands.json";
    ASSERT_TRUE(fs::exists(database)) << database << " (CMAKE_EXPORT_COMPILE_COMMANDS)";
    const fs::path src = fs::weakly_canonical(fs::path(root) / "src");
    const std::vector<Unit> all = UnitsBelow(database, src);
    // Every source file of src/ the build compiles; a handful would make the check vacuous.
    ASSERT_GT(all.size(), 100u);
    std::vector<Unit> units;
    for (size_t k = size_t(GetParam()); k < all.size(); k += kSlices) units.push_back(all[k]);
    const fs::path scratch = Scratch("float-to-integer-src-" + std::to_string(GetParam()));
    const ScanResult r = Scan(units, fs::weakly_canonical(root), src / "platform/text/checked_number.h", scratch);
    fs::remove_all(scratch);
    std::string failures;
    for (const std::string& f : r.failures) failures += f + "\n";
    EXPECT_TRUE(r.failures.empty()) << "clang could not parse:\n" << failures;
    EXPECT_TRUE(r.findings.empty())
        << "A floating-point value becomes an integer without CheckedTrunc, TruncOr, TruncInt or TruncHeld "
           "(platform/text/checked_number.h):\n"
        << Listed(r.findings);
}

INSTANTIATE_TEST_SUITE_P(Src, FloatToIntegerScanSlice, ::testing::Range(0, kSlices));

} // namespace

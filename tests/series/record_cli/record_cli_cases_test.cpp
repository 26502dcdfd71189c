// Every case of the record program's catalogue (the qrx_record_cli_case lines of this folder),
// run through the program's entry point in this one process: each case's output must match
// its regular expression as ctest would match it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "series/record_cli/record_cli.h"
#include "techniques/param_check_environment.h"

namespace qrx {
namespace {

struct CliCase {
    std::string name;
    std::string expected;
    std::vector<std::string> args;
};

std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

std::vector<CliCase> ReadCases()
{
    std::ifstream in(QRX_RECORD_CLI_CASES);
    std::vector<CliCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cells(line);
        while (std::getline(cells, field, '\t')) fields.push_back(Unescape(field));
        if (fields.size() < 2) {
            ADD_FAILURE() << "bad case line: " << line;
            continue;
        }
        cases.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return cases;
}

// CMake's regular expressions as ECMAScript: a "." outside brackets matches any character,
// newlines included; "^" and "$" anchor at the ends of the whole output, as there.
std::regex FromCMakeRegex(const std::string& cmake)
{
    std::string out;
    bool inBracket = false;
    for (std::size_t i = 0; i < cmake.size(); ++i) {
        const char c = cmake[i];
        if (c == '\\' && i + 1 < cmake.size()) {
            out += c;
            out += cmake[++i];
        } else if (inBracket) {
            out += c;
            if (c == ']') inBracket = false;
        } else if (c == '[') {
            out += c;
            inBracket = true;
            if (i + 1 < cmake.size() && cmake[i + 1] == '^') out += cmake[++i];
            if (i + 1 < cmake.size() && cmake[i + 1] == ']') out += "\\]", ++i;
        } else if (c == '.') {
            out += "[\\s\\S]";
        } else {
            out += c;
        }
    }
    return std::regex(out, std::regex::ECMAScript);
}

// std::regex_search on a thread of a large stack: the library's matcher recurses once for every
// character a repeat takes, and over a long output an unoptimised, sanitized build outgrows the
// usual 8 MB stack.
bool SearchOnLargeStack(const std::string& text, const std::regex& re)
{
    struct Job {
        const std::string* text;
        const std::regex* re;
        bool found;
    } job{&text, &re, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(512) << 20);
    pthread_t thread;
    const auto search = [](void* p) -> void* {
        Job* j = static_cast<Job*>(p);
        j->found = std::regex_search(*j->text, *j->re);
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, search, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return std::regex_search(text, re);
    pthread_join(thread, nullptr);
    return job.found;
}

TEST(RecordCliCases, EveryCaseMatchesItsExpectedOutput)
{
    const std::vector<CliCase> cases = ReadCases();
    ASSERT_FALSE(cases.empty());
    for (const CliCase& c : cases) {
        SCOPED_TRACE("record_cli_" + c.name);
        ASSERT_FALSE(RecordCliWantsShow(c.args)) << "a case with a real dialog runs as its own process";
        // Each case starts from the settings a fresh program has.
        SetParamCheckEnvironment(ParamCheckEnvironment{});
        std::ostringstream out, err;
        RunRecordCli(c.args, out, err);
        const std::string output = out.str() + err.str();
        EXPECT_TRUE(SearchOnLargeStack(output, FromCMakeRegex(c.expected)))
            << "expected: " << c.expected << "\noutput:\n"
            << output;
    }
}

// The exit code: 0 after an operation that ran (Cancel included), 1 when the record reported
// a failure, 2 for a mistake in the command line.
TEST(RecordCliCases, ExitCodeSaysWhetherTheOperationFailed)
{
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"Toy", "check", "m_fInitE=0.5"}, 0},
        {{"Toy", "edit", "--dialog", "ok", "m_fInitE=0.2"}, 0},
        {{"Toy", "edit", "--dialog", "cancel"}, 0},
        {{"Sm", "edit", "m_iTechnique=31"}, 1},
        {{"SmB", "edit", "m_iTechnique=14"}, 1},
        {{"Nope", "check"}, 2},
        // The check refuses what the edit refuses, and only that.
        {{"Sm", "check", "m_iTechnique=31"}, 1},
        {{"SmB", "check", "m_iTechnique=14"}, 1},
        {{"Sm", "check", "m_iTechnique=0"}, 0},
        {{"Toy", "edit", "m_fNoSuchField=1"}, 2},
    };
    for (const Case& c : cases) {
        SetParamCheckEnvironment(ParamCheckEnvironment{});
        std::ostringstream out, err;
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(RunRecordCli(c.args, out, err), c.code) << line << "\n" << out.str() << err.str();
        // A refusal says why, the same way for both operations.
        if (c.code == 1) {
            EXPECT_NE(out.str().find("Invalid technique ID = "), std::string::npos) << line;
        }
    }
}

TEST(RecordCliCases, CMakeRegexDotsCrossLines)
{
    EXPECT_TRUE(std::regex_search("a\nb", FromCMakeRegex("a.b")));
    EXPECT_FALSE(std::regex_search("a.b", FromCMakeRegex("^b")));
    EXPECT_TRUE(std::regex_search("x = 1.5\n", FromCMakeRegex("x = 1\\.5\n")));
    EXPECT_FALSE(std::regex_search("x = 105\n", FromCMakeRegex("x = 1\\.5")));
    EXPECT_TRUE(std::regex_search("a.c", FromCMakeRegex("a[.]c")));
    EXPECT_FALSE(std::regex_search("abc", FromCMakeRegex("a[.]c")));
}

} // namespace
} // namespace qrx

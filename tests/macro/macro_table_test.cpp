// The program's command table against a second transcription of the keyword table, made by
// hand from the language's own table: family, parameter kind, bounds and keywords.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "macro/macro_commands.h"

namespace qrx {
namespace {

// Family | Accepts | Keywords, one row per line; the last line lists the switches.
const char* const kTable = R"TABLE(
| Remarks and display | text | "note", "header", "disp" |
| Version | no number | "rdvers" |
| Files | folder | "folder" |
| Files | file name | "save" (checked as a ".bin" file), "tsave" (checked as a ".txt" file), "file" (checked as typed, with no extension added) |
| Files | no number | "fileoverride" |
| Subroutines | subroutine name | "call", "sub" |
| Subroutines | no number | "ret" |
| Loops | 1 to 99999 | "for", "fora", "forb", "forc", "ford", "fore", "forf", "forg", "forh", "fori", "forj" |
| Loops | no number | "next", "nexta", "nextb", "nextc", "nextd", "nexte", "nextf", "nextg", "nexth", "nexti", "nextj" |
| Flow and messages | no number | "end", "run", "macrotest", "beep", "mbox", "wbox", "forcequit" |
| Flow and messages | 1 to 1000000 | "delay" |
| Flow and messages | 0 to 10000 | "wait" |
| Technique | technique token | "tech" |
| Potentials | -10 to 10 | "ei", "eh", "el", "ef", "ev1", "ev2", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "bepe", "depe", "quiete", "pce1", "pce2", "pce3", "es1" to "es12", "ei1" to "ei6", "ef1" to "ef6", "ep", "ep2", "siei", "siei2", "sief", "sief2", "siocp", "eioei", "eioef", "bce1a", "bce1b", "bce2a", "bce2b", "bce3a", "bce3b", "bce4a", "bce4b", "bce5a", "bce5b" |
| Potential steps | -1 to 1 | "eiincr", "efincr", "ehincr", "elincr", "e2incr", "e3incr", "e4incr", "e5incr", "e6incr", "e7incr", "e8incr" |
| Potential steps | -0.2 to 0.2 | "e2d", "sieiincr", "siei2incr", "siefincr", "sief2incr" |
| Scan | 1e-6 to 20000 | "v" |
| Scan | -1000 to 1000 | "vincr" |
| Scan | 0.001 to 0.25 | "incre" |
| Scan | 1 to 1e14 | "cl" |
| Scan | 2e-6 to 100 | "si" |
| Scan | p or n (error 2) | "pn" |
| Sensitivity | 1e-12 to 0.1 | "sens", "sens2" to "sens8" |
| Times | 0 to 1000000 | "qt" |
| Times | 0 to 100000 | "ht", "dept", "heht", "leht" |
| Times | 0 to 10000 | "deptincr", "st1" to "st12", "sidelay" |
| Times | 0.05 to 100000 | "tc", "ta" |
| Times | 0.001 to 500000 | "st" |
| Times | 1 to 100000 | "bept" |
| Times | 0 to 6400 | "pct1", "pct2", "pct3" |
| Pulses and sampling | 0.0001 to 1000 | "pw" |
| Pulses and sampling | 0 to 100 | "pwincr" |
| Pulses and sampling | 0.0001 to 10 | "pw1", "pw2", "v1" to "v6" |
| Pulses and sampling | 0.001 to 0.5 | "amp" |
| Pulses and sampling | 0 to 3600 | "modamp" |
| Pulses and sampling | 0.0001 to 50 | "sw" |
| Pulses and sampling | 0.01 to 50 | "prod" |
| Frequencies | 1e-5 to 100000 | "freq" |
| Frequencies | 1e-5 to 10000 | "fl" |
| Frequencies | 0.0001 to 1000000 | "fh" |
| Impedance | 1 to 1024 | "mt" |
| Impedance | 1 to 4096 | "cl1", "cl2" |
| Impedance | 1 to 256 | "cl3", "cl4" |
| Impedance | 1 to 16 | "cl5" |
| Impedance | 0 to 1 | "impsens0" to "impsens10" |
| Impedance | 0 to 100 | "ip1m", "ip100k", "ip10k", "ip1k", "ip100", "ip10", "ip1", "ip01", "ip001", "ip0001", "ip00001" |
| Impedance | 0 to 4 | "ibias" |
| Impedance | no number | "impft", "impsf", "impgs", "impautosens" |
| Currents | -2 to 2 | "i", "ia", "ic", "is1" to "is12" |
| Currents | 0 to 100 | "iratio" |
| Currents | 0 to 0.01 | "iabs" |
| Currents | 0 to 0.1 | "imin", "imax" |
| Rotating electrode | 0 to 10000 | "rpm" |
| Rotating electrode | 0 to 1000 | "rpmincr" |
| Rotating electrode | 0 to 100 | "rpmsqrt" |
| Rotating electrode | 0 to 10 | "rpmsqrtincr" |
| iR compensation | 0 to 1e9 | "mir" |
| Probe and positioners | 0 to 10000 | "withdraw" |
| Probe and positioners | -50000 to 50000 | "dist" |
| Probe and positioners | x, y or z (error 10) | "dir" |
| Probe and positioners | 0 to 10 | "tp", "tp2" |
| Probe and positioners | 0.1 to 50 | "td" |
| Probe and positioners | 0.001 to 100 | "incrdist" |
| Probe and positioners | 0.002 to 0.2 | "incrtime" |
| Probe and positioners | i, E, ci or imp (error 11) | "secmmode" |
| Probe and positioners | 5e-12 to 1e-8 | "ci" |
| Probe and positioners | 0.1 to 10 | "tol" |
| Probe and positioners | 0.01 to 50000 | "xdist", "ydist" |
| Probe and positioners | 0.0001 to 1 | "maxincr" |
| Probe and positioners | 0 to 1 | "conductor" |
| Surface interrogation | 1e-6 to 3 | "siv", "siv2" |
| Surface interrogation | 0.001 to 0.02 | "siswpsi", "siswpsi2" |
| Surface interrogation | 0.0005 to 10 | "sistpsi", "sistpsi2" |
| Surface interrogation | 0 to 50000 | "siqt", "siqt2" |
| Surface interrogation | 1 to 100 | "siseg", "siseg2" |
| Surface interrogation | 0.01 to 1000 | "sipw", "sipw2" |
| Surface interrogation | 0 to 1 | "siswpstp", "siswpstp2" |
| Purge and stir | 1 to 1000000 | "purge", "stir" |
| Multiplexer | 1 to 64 | "mch" |
| Trigger | 0 to 1 | "trigmode" |
| Output and input lines | 1 to 65535 | "o1ph", "o1pl", "o2ph", "o2pl", "o3ph", "o3pl", "o4ph", "o4pl", "o5ph", "o5pl" |
| Output and input lines | 0 to 65535 | "wlin1", "whin1", "wlin2", "whin2", "wlin3", "whin3" |
| Run abort | 0 to 100000 | "abortq" |
| Run abort | 0 to 2 | "abortigt", "abortilt" |
| Run abort | 0 to 1 | "abort10s" |
| Run abort | 1 to 3600 | "abortchgt" |
| Baseline settings | 1 to 19 | "bcorder" |
| Baseline settings | 0 to 1 | "bcalgor" |
| Filters | 0 to 8 | "flt1", "flt2", "flt3", "flt4", "flt5" |
| Peaks | 0.01 to 2 | "peakwidth" |
| Switches and actions | no number | the 153 keywords listed below |
Switches and actions (no number): "efon", "efoff", "pcon", "pcoff", "swapon", "swapoff", "ircompon", "ircompoff", "e1on", "e1off", "e2on", "e2off", "e2scan", "e2dscan", "i2on", "i2off", "e3on", "e3off", "e3scan", "e4on", "e4off", "e4scan", "e5on", "e5off", "e5scan", "e6on", "e6off", "e6scan", "e7on", "e7off", "e7scan", "e8on", "e8off", "e8scan", "e5gain1", "e5gain10", "e6gain1", "e6gain10", "e7gain1", "e7gain10", "e8gain1", "e8gain10", "e5dc", "e5ac", "e6dc", "e6ac", "e7dc", "e7ac", "e8dc", "e8ac", "sequential", "simultaneous", "tcprevt", "taprevt", "mchn", "mrcon", "mrcoff", "priot", "prioe", "cellon", "celloff", "4-e", "3-e", "dummyon", "dummyoff", "trigon", "trigoff", "smodeon", "smodeoff", "knockon", "knockoff", "initeon", "initeoff", "ecni", "ecne", "ecn2", "ecngain1", "ecngain10", "ecngain100", "ecngain1000", "iratioon", "iabson", "ilimiton", "ilimitoff", "epon", "epoff", "automotor", "stepper", "piezo", "xlong", "ylong", "originon", "originoff", "simanual", "ch1", "ch2", "ch3", "ch4", "ch5", "ch6", "ch7", "ch8", "chall", "purgeondep", "purgeoffdep", "purgeonprecond", "purgeoffprecond", "stirondep", "stiroffdep", "stironprecond", "stiroffprecond", "o1h", "o1l", "o2h", "o2l", "o3h", "o3l", "o4h", "o4l", "o5h", "o5l", "eio", "eief", "eiocenter", "eho", "elo", "efo", "fullcycleon", "fullcycleoff", "depeon", "depeoff", "quieteon", "quieteoff", "rdeon", "rdeoff", "rdedepositionon", "rdedepositionoff", "rdequieton", "rdequietoff", "rderunon", "rderunoff", "rdebetweenrunon", "rdebetweenrunoff", "autosens", "auxon", "auxoff", "qcmon", "qcmoff", "indcell", "onecell", "noabort", "abortov", "aflt".
)TABLE";

struct Expected {
    std::string family;
    MacroArg kind;
    float min = 0.0f, max = 0.0f;
    std::string extension;
    std::string words;
    int wordError = 0;
};

std::vector<std::string> Keywords(const std::string& list)
{
    std::vector<std::string> out;
    const std::regex item("\"([^\"]+)\"( to \"([^\"]+)\")?( \\(checked as (a \"([^\"]*)\" file|typed)[^)]*\\))?");
    for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (!m[3].matched) {
            out.push_back(m[1]);
            continue;
        }
        // "es1" to "es12": the common stem with the numbers in between.
        const std::regex numbered("([a-z]+)([0-9]+)");
        std::smatch a, b;
        const std::string first = m[1], last = m[3];
        EXPECT_TRUE(std::regex_match(first, a, numbered) && std::regex_match(last, b, numbered)) << first;
        for (int n = std::stoi(a[2]); n <= std::stoi(b[2]); ++n) out.push_back(a[1].str() + std::to_string(n));
    }
    return out;
}

std::map<std::string, Expected> Transcription()
{
    std::map<std::string, Expected> table;
    std::istringstream in(kTable);
    std::string line, switches;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        if (line.rfind("Switches and actions (no number):", 0) == 0) switches = line.substr(line.find(':') + 1);
        if (line.size() < 2 || line[0] != '|') continue;
        std::vector<std::string> cells;
        std::stringstream cellStream(line.substr(1));
        std::string cell;
        while (std::getline(cellStream, cell, '|')) cells.push_back(cell.substr(1, cell.size() - 2));
        if (cells.size() == 3 && cells[0] != "Family" && cells[0].find("---") == std::string::npos)
            rows.push_back(cells);
    }
    const std::regex range("(-?[0-9.e-]+) to (-?[0-9.e-]+)");
    const std::regex words("(.*) \\(error ([0-9]+)\\)");
    for (const auto& row : rows) {
        Expected e;
        e.family = row[0];
        const std::string& accepts = row[1];
        std::smatch m;
        if (accepts == "text") e.kind = MacroArg::Text;
        else if (accepts == "no number") e.kind = MacroArg::NoNumber;
        else if (accepts == "folder") e.kind = MacroArg::Folder;
        else if (accepts == "file name") e.kind = MacroArg::FileName;
        else if (accepts == "subroutine name") e.kind = MacroArg::Subroutine;
        else if (accepts == "technique token") e.kind = MacroArg::Technique;
        else if (std::regex_match(accepts, m, range)) {
            e.kind = MacroArg::Range;
            e.min = std::stof(m[1]);
            e.max = std::stof(m[2]);
        } else if (std::regex_match(accepts, m, words)) {
            e.kind = MacroArg::Words;
            std::string list = std::regex_replace(m[1].str(), std::regex(",| or "), " ");
            e.words = std::regex_replace(list, std::regex(" +"), " ");
            e.wordError = std::stoi(m[2]);
        } else {
            ADD_FAILURE() << "unknown kind " << accepts;
        }
        const std::string list = row[2].rfind("the 153", 0) == 0 ? switches : row[2];
        for (const std::string& k : Keywords(list)) {
            Expected one = e;
            if (e.kind == MacroArg::FileName) one.extension = k == "save" ? ".bin" : k == "tsave" ? ".txt" : "";
            EXPECT_TRUE(table.emplace(k, one).second) << "listed twice: " << k;
        }
    }
    return table;
}

TEST(MacroTable, EqualsTheTranscriptionKeywordByKeyword)
{
    const std::map<std::string, Expected> expected = Transcription();
    ASSERT_EQ(expected.size(), 451u); // the language's own count

    std::map<std::string, const MacroKeyword*> program;
    for (const MacroKeyword& k : MacroKeywords()) {
        if (!k.interpreterOnly) {
            EXPECT_TRUE(program.emplace(k.keyword, &k).second) << "twice: " << k.keyword;
        }
    }
    EXPECT_EQ(program.size(), expected.size());

    for (const auto& [name, e] : expected) {
        SCOPED_TRACE(name);
        const auto it = program.find(name);
        ASSERT_NE(it, program.end());
        const MacroKeyword& k = *it->second;
        EXPECT_EQ(k.family, e.family);
        EXPECT_EQ(k.kind, e.kind);
        EXPECT_EQ(k.min, e.min);
        EXPECT_EQ(k.max, e.max);
        EXPECT_EQ(k.extension, e.extension);
        EXPECT_EQ(k.words, e.words);
        EXPECT_EQ(k.wordError, e.wordError);
    }
    for (const auto& [name, k] : program) {
        EXPECT_TRUE(expected.count(name)) << "not in the language: " << name;
    }
}

TEST(MacroTable, InterpreterOnlyKeywordsAndLookup)
{
    std::vector<std::string> only;
    for (const MacroKeyword& k : MacroKeywords())
        if (k.interpreterOnly) only.push_back(k.keyword);
    EXPECT_EQ(only, (std::vector<std::string>{"pcon2", "pcoff2"}));

    ASSERT_NE(FindMacroKeyword("PCON2"), nullptr);
    EXPECT_TRUE(FindMacroKeyword("PCON2")->interpreterOnly);
    ASSERT_NE(FindMacroKeyword("SecmMode"), nullptr);
    EXPECT_EQ(FindMacroKeyword("SecmMode")->keyword, "secmmode");
    EXPECT_EQ(FindMacroKeyword("ei05"), nullptr);
    EXPECT_EQ(FindMacroKeyword(""), nullptr);
    // Each keyword's index is its position, for dispatch by index.
    int i = 0;
    for (const MacroKeyword& k : MacroKeywords()) EXPECT_EQ(k.index, i++);
}

TEST(MacroTable, WordListsCompareWithoutCase)
{
    const MacroKeyword& secm = *FindMacroKeyword("secmmode");
    for (const char* w : {"i", "E", "e", "CI", "Imp"}) EXPECT_TRUE(MacroWordMatches(secm, w)) << w;
    for (const char* w : {"", "x", "im", "i E"}) EXPECT_FALSE(MacroWordMatches(secm, w)) << w;
}

} // namespace
} // namespace qrx

#include "macro/macro_commands.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "macro/macro_line.h"

namespace qrx {

namespace {

// One row of keywords that take the same parameter; keywords are separated by blanks.
struct KeywordRow {
    const char* family;
    MacroArg kind;
    float min;
    float max;
    const char* detail; // FileName: the extension; Words: the words
    int wordError;      // Words
    const char* keywords;
};

// clang-format off
const KeywordRow kRows[] = {
    {"Remarks and display", MacroArg::Text, 0.0f, 0.0f, "", 0,
      "note header disp"},
    {"Version", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "rdvers"},
    {"Files", MacroArg::Folder, 0.0f, 0.0f, "", 0,
      "folder"},
    {"Files", MacroArg::FileName, 0.0f, 0.0f, ".bin", 0, "save"},
    {"Files", MacroArg::FileName, 0.0f, 0.0f, ".txt", 0, "tsave"},
    {"Files", MacroArg::FileName, 0.0f, 0.0f, "", 0, "file"},
    {"Files", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "fileoverride"},
    {"Subroutines", MacroArg::Subroutine, 0.0f, 0.0f, "", 0,
      "call sub"},
    {"Subroutines", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "ret"},
    {"Loops", MacroArg::Range, 1.0f, 99999.0f, "", 0,
      "for fora forb forc ford fore forf forg forh fori forj"},
    {"Loops", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "next nexta nextb nextc nextd nexte nextf nextg nexth nexti nextj"},
    {"Flow and messages", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "end run macrotest beep mbox wbox forcequit"},
    {"Flow and messages", MacroArg::Range, 1.0f, 1000000.0f, "", 0,
      "delay"},
    {"Flow and messages", MacroArg::Range, 0.0f, 10000.0f, "", 0,
      "wait"},
    {"Technique", MacroArg::Technique, 0.0f, 0.0f, "", 0,
      "tech"},
    {"Potentials", MacroArg::Range, -10.0f, 10.0f, "", 0,
      "ei eh el ef ev1 ev2 e2 e3 e4 e5 e6 e7 e8 bepe depe quiete pce1 pce2 pce3 es1 "
      "es2 es3 es4 es5 es6 es7 es8 es9 es10 es11 es12 ei1 ei2 ei3 ei4 ei5 ei6 ef1 "
      "ef2 ef3 ef4 ef5 ef6 ep ep2 siei siei2 sief sief2 siocp eioei eioef bce1a "
      "bce1b bce2a bce2b bce3a bce3b bce4a bce4b bce5a bce5b"},
    {"Potential steps", MacroArg::Range, -1.0f, 1.0f, "", 0,
      "eiincr efincr ehincr elincr e2incr e3incr e4incr e5incr e6incr e7incr e8incr"},
    {"Potential steps", MacroArg::Range, -0.2f, 0.2f, "", 0,
      "e2d sieiincr siei2incr siefincr sief2incr"},
    {"Scan", MacroArg::Range, 1e-6f, 20000.0f, "", 0,
      "v"},
    {"Scan", MacroArg::Range, -1000.0f, 1000.0f, "", 0,
      "vincr"},
    {"Scan", MacroArg::Range, 0.001f, 0.25f, "", 0,
      "incre"},
    {"Scan", MacroArg::Range, 1.0f, 1e14f, "", 0,
      "cl"},
    {"Scan", MacroArg::Range, 2e-6f, 100.0f, "", 0,
      "si"},
    {"Scan", MacroArg::Words, 0.0f, 0.0f, "p n", 2,
      "pn"},
    {"Sensitivity", MacroArg::Range, 1e-12f, 0.1f, "", 0,
      "sens sens2 sens3 sens4 sens5 sens6 sens7 sens8"},
    {"Times", MacroArg::Range, 0.0f, 1000000.0f, "", 0,
      "qt"},
    {"Times", MacroArg::Range, 0.0f, 100000.0f, "", 0,
      "ht dept heht leht"},
    {"Times", MacroArg::Range, 0.0f, 10000.0f, "", 0,
      "deptincr st1 st2 st3 st4 st5 st6 st7 st8 st9 st10 st11 st12 sidelay"},
    {"Times", MacroArg::Range, 0.05f, 100000.0f, "", 0,
      "tc ta"},
    {"Times", MacroArg::Range, 0.001f, 500000.0f, "", 0,
      "st"},
    {"Times", MacroArg::Range, 1.0f, 100000.0f, "", 0,
      "bept"},
    {"Times", MacroArg::Range, 0.0f, 6400.0f, "", 0,
      "pct1 pct2 pct3"},
    {"Pulses and sampling", MacroArg::Range, 0.0001f, 1000.0f, "", 0,
      "pw"},
    {"Pulses and sampling", MacroArg::Range, 0.0f, 100.0f, "", 0,
      "pwincr"},
    {"Pulses and sampling", MacroArg::Range, 0.0001f, 10.0f, "", 0,
      "pw1 pw2 v1 v2 v3 v4 v5 v6"},
    {"Pulses and sampling", MacroArg::Range, 0.001f, 0.5f, "", 0,
      "amp"},
    {"Pulses and sampling", MacroArg::Range, 0.0f, 3600.0f, "", 0,
      "modamp"},
    {"Pulses and sampling", MacroArg::Range, 0.0001f, 50.0f, "", 0,
      "sw"},
    {"Pulses and sampling", MacroArg::Range, 0.01f, 50.0f, "", 0,
      "prod"},
    {"Frequencies", MacroArg::Range, 1e-5f, 100000.0f, "", 0,
      "freq"},
    {"Frequencies", MacroArg::Range, 1e-5f, 10000.0f, "", 0,
      "fl"},
    {"Frequencies", MacroArg::Range, 0.0001f, 1000000.0f, "", 0,
      "fh"},
    {"Impedance", MacroArg::Range, 1.0f, 1024.0f, "", 0,
      "mt"},
    {"Impedance", MacroArg::Range, 1.0f, 4096.0f, "", 0,
      "cl1 cl2"},
    {"Impedance", MacroArg::Range, 1.0f, 256.0f, "", 0,
      "cl3 cl4"},
    {"Impedance", MacroArg::Range, 1.0f, 16.0f, "", 0,
      "cl5"},
    {"Impedance", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "impsens0 impsens1 impsens2 impsens3 impsens4 impsens5 impsens6 impsens7 "
      "impsens8 impsens9 impsens10"},
    {"Impedance", MacroArg::Range, 0.0f, 100.0f, "", 0,
      "ip1m ip100k ip10k ip1k ip100 ip10 ip1 ip01 ip001 ip0001 ip00001"},
    {"Impedance", MacroArg::Range, 0.0f, 4.0f, "", 0,
      "ibias"},
    {"Impedance", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "impft impsf impgs impautosens"},
    {"Currents", MacroArg::Range, -2.0f, 2.0f, "", 0,
      "i ia ic is1 is2 is3 is4 is5 is6 is7 is8 is9 is10 is11 is12"},
    {"Currents", MacroArg::Range, 0.0f, 100.0f, "", 0,
      "iratio"},
    {"Currents", MacroArg::Range, 0.0f, 0.01f, "", 0,
      "iabs"},
    {"Currents", MacroArg::Range, 0.0f, 0.1f, "", 0,
      "imin imax"},
    {"Rotating electrode", MacroArg::Range, 0.0f, 10000.0f, "", 0,
      "rpm"},
    {"Rotating electrode", MacroArg::Range, 0.0f, 1000.0f, "", 0,
      "rpmincr"},
    {"Rotating electrode", MacroArg::Range, 0.0f, 100.0f, "", 0,
      "rpmsqrt"},
    {"Rotating electrode", MacroArg::Range, 0.0f, 10.0f, "", 0,
      "rpmsqrtincr"},
    {"iR compensation", MacroArg::Range, 0.0f, 1e9f, "", 0,
      "mir"},
    {"Probe and positioners", MacroArg::Range, 0.0f, 10000.0f, "", 0,
      "withdraw"},
    {"Probe and positioners", MacroArg::Range, -50000.0f, 50000.0f, "", 0,
      "dist"},
    {"Probe and positioners", MacroArg::Words, 0.0f, 0.0f, "x y z", 10,
      "dir"},
    {"Probe and positioners", MacroArg::Range, 0.0f, 10.0f, "", 0,
      "tp tp2"},
    {"Probe and positioners", MacroArg::Range, 0.1f, 50.0f, "", 0,
      "td"},
    {"Probe and positioners", MacroArg::Range, 0.001f, 100.0f, "", 0,
      "incrdist"},
    {"Probe and positioners", MacroArg::Range, 0.002f, 0.2f, "", 0,
      "incrtime"},
    {"Probe and positioners", MacroArg::Words, 0.0f, 0.0f, "i E ci imp", 11,
      "secmmode"},
    {"Probe and positioners", MacroArg::Range, 5e-12f, 1e-8f, "", 0,
      "ci"},
    {"Probe and positioners", MacroArg::Range, 0.1f, 10.0f, "", 0,
      "tol"},
    {"Probe and positioners", MacroArg::Range, 0.01f, 50000.0f, "", 0,
      "xdist ydist"},
    {"Probe and positioners", MacroArg::Range, 0.0001f, 1.0f, "", 0,
      "maxincr"},
    {"Probe and positioners", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "conductor"},
    {"Surface interrogation", MacroArg::Range, 1e-6f, 3.0f, "", 0,
      "siv siv2"},
    {"Surface interrogation", MacroArg::Range, 0.001f, 0.02f, "", 0,
      "siswpsi siswpsi2"},
    {"Surface interrogation", MacroArg::Range, 0.0005f, 10.0f, "", 0,
      "sistpsi sistpsi2"},
    {"Surface interrogation", MacroArg::Range, 0.0f, 50000.0f, "", 0,
      "siqt siqt2"},
    {"Surface interrogation", MacroArg::Range, 1.0f, 100.0f, "", 0,
      "siseg siseg2"},
    {"Surface interrogation", MacroArg::Range, 0.01f, 1000.0f, "", 0,
      "sipw sipw2"},
    {"Surface interrogation", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "siswpstp siswpstp2"},
    {"Purge and stir", MacroArg::Range, 1.0f, 1000000.0f, "", 0,
      "purge stir"},
    {"Multiplexer", MacroArg::Range, 1.0f, 64.0f, "", 0,
      "mch"},
    {"Trigger", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "trigmode"},
    {"Output and input lines", MacroArg::Range, 1.0f, 65535.0f, "", 0,
      "o1ph o1pl o2ph o2pl o3ph o3pl o4ph o4pl o5ph o5pl"},
    {"Output and input lines", MacroArg::Range, 0.0f, 65535.0f, "", 0,
      "wlin1 whin1 wlin2 whin2 wlin3 whin3"},
    {"Run abort", MacroArg::Range, 0.0f, 100000.0f, "", 0,
      "abortq"},
    {"Run abort", MacroArg::Range, 0.0f, 2.0f, "", 0,
      "abortigt abortilt"},
    {"Run abort", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "abort10s"},
    {"Run abort", MacroArg::Range, 1.0f, 3600.0f, "", 0,
      "abortchgt"},
    {"Baseline settings", MacroArg::Range, 1.0f, 19.0f, "", 0,
      "bcorder"},
    {"Baseline settings", MacroArg::Range, 0.0f, 1.0f, "", 0,
      "bcalgor"},
    {"Filters", MacroArg::Range, 0.0f, 8.0f, "", 0,
      "flt1 flt2 flt3 flt4 flt5"},
    {"Peaks", MacroArg::Range, 0.01f, 2.0f, "", 0,
      "peakwidth"},
    {"Switches and actions", MacroArg::NoNumber, 0.0f, 0.0f, "", 0,
      "efon efoff pcon pcoff swapon swapoff ircompon ircompoff e1on e1off e2on e2off "
      "e2scan e2dscan i2on i2off e3on e3off e3scan e4on e4off e4scan e5on e5off "
      "e5scan e6on e6off e6scan e7on e7off e7scan e8on e8off e8scan e5gain1 e5gain10 "
      "e6gain1 e6gain10 e7gain1 e7gain10 e8gain1 e8gain10 e5dc e5ac e6dc e6ac e7dc "
      "e7ac e8dc e8ac sequential simultaneous tcprevt taprevt mchn mrcon mrcoff "
      "priot prioe cellon celloff 4-e 3-e dummyon dummyoff trigon trigoff smodeon "
      "smodeoff knockon knockoff initeon initeoff ecni ecne ecn2 ecngain1 ecngain10 "
      "ecngain100 ecngain1000 iratioon iabson ilimiton ilimitoff epon epoff "
      "automotor stepper piezo xlong ylong originon originoff simanual ch1 ch2 ch3 "
      "ch4 ch5 ch6 ch7 ch8 chall purgeondep purgeoffdep purgeonprecond "
      "purgeoffprecond stirondep stiroffdep stironprecond stiroffprecond o1h o1l o2h "
      "o2l o3h o3l o4h o4l o5h o5l eio eief eiocenter eho elo efo fullcycleon "
      "fullcycleoff depeon depeoff quieteon quieteoff rdeon rdeoff rdedepositionon "
      "rdedepositionoff rdequieton rdequietoff rderunon rderunoff rdebetweenrunon "
      "rdebetweenrunoff autosens auxon auxoff qcmon qcmoff indcell onecell noabort "
      "abortov aflt"},
};
// clang-format on

// Known to the interpreter, refused by the checker.
const char* const kInterpreterOnly[] = {"pcon2", "pcoff2"};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

struct Table {
    std::vector<MacroKeyword> keywords;
    std::unordered_map<std::string, size_t> byName;

    Table()
    {
        for (const KeywordRow& row : kRows) {
            std::string_view list = row.keywords;
            size_t pos = 0;
            while (pos < list.size()) {
                const size_t end = std::min(list.find(' ', pos), list.size());
                if (end > pos) {
                    MacroKeyword k;
                    k.keyword = std::string(list.substr(pos, end - pos));
                    k.family = row.family;
                    k.kind = row.kind;
                    k.min = row.min;
                    k.max = row.max;
                    if (row.kind == MacroArg::FileName) k.extension = row.detail;
                    if (row.kind == MacroArg::Words) k.words = row.detail;
                    k.wordError = row.wordError;
                    Add(std::move(k));
                }
                pos = end + 1;
            }
        }
        for (const char* name : kInterpreterOnly) {
            MacroKeyword k;
            k.keyword = name;
            k.family = "Switches and actions";
            k.kind = MacroArg::NoNumber;
            k.interpreterOnly = true;
            Add(std::move(k));
        }
    }

    void Add(MacroKeyword k)
    {
        k.index = int(keywords.size());
        byName.emplace(k.keyword, keywords.size());
        keywords.push_back(std::move(k));
    }
};

const Table& TheTable()
{
    static const Table table;
    return table;
}

} // namespace

std::span<const MacroKeyword> MacroKeywords() { return TheTable().keywords; }

const MacroKeyword* FindMacroKeyword(std::string_view command)
{
    const Table& t = TheTable();
    const auto it = t.byName.find(Lower(command));
    return it == t.byName.end() ? nullptr : &t.keywords[it->second];
}

bool MacroWordMatches(const MacroKeyword& keyword, std::string_view word)
{
    std::string_view list = keyword.words;
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t end = std::min(list.find(' ', pos), list.size());
        if (MacroKeywordEquals(list.substr(pos, end - pos), word)) return true;
        pos = end + 1;
    }
    return false;
}

} // namespace qrx

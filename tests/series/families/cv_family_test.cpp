// The cyclic voltammetry dialogs of the other series against a second transcription typed from
// their member tables (exchange order, kinds, ranges, members, lists), and the family's edge
// cases: scan-rate and segment limits, lists and their selector, QCM On against Auto Sens,
// Enable Final E, the eight-channel group, the two forms of the second electrode and the
// electrodes 2 to 8 with their All row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/cv_electrode_dialogs.h"
#include "series/dialogs/cv_single_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "techniques/dialog_transcript.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- the second transcription

// The ranges a class checks; each field not named keeps the typical member's.
struct Limits {
    // Half-width of the symmetric range for the potentials: the value 10 stands for -10 to 10.
    // Cell applies it to 134, 135, 149, 150 and, outside the multi-electrode classes, to 522.
    double e = 10;
    // Both ends belong to the range. The limit tests type 20000 and expect it to pass, then 20001
    // and expect a refusal.
    double rateLo = 1e-6, rateHi = 20000;
    double siLo = 0.001, siHi = 0.064;
    long segMax = 1000000;
    double diff = 0.2;    // differential E of the second form
    double electrode = 0; // electrode potentials and E2-8 (0: as the other potentials)
};

// The sensitivity lists as the family describes them: rows, first and last.
struct ListShape {
    // The row count also locates the last row, which is read at index rows - 1, so a wrong count
    // makes the last-row check fail as well.
    int rows;
    const char* first;
    const char* last;
};
// Built once, on the first call, and shared by the tests. Callers look names up with at(), which
// throws on an unknown name, so a misspelt list name in a transcript fails the test and does not
// pass unnoticed.
const std::map<std::string, ListShape>& Lists()
{
    // Counts follow from the steps. "decade" has one row per power of ten from 1e-1 to 1e-12,
    // hence 12. "1-2-5" has three rows for each of 11 decades plus the closing one, hence 34.
    // "short" stops two decades earlier: 9 * 3 + 1 = 28. Row texts are compared literally, so the
    // exponent style matters, as in "1.e-001" against "1.0e+1".
    static const std::map<std::string, ListShape> m = {
        {"1-2-5", {34, "1.e-001", "1.e-012"}},  {"0.2", {34, "2.e-001", "1.e-012"}},
        {"decade", {12, "1.e-001", "1.e-012"}}, {"0.2 decade", {12, "2.e-001", "1.e-012"}},
        {"Pw", {10, "2.e-001", "1.e-010"}},     {"ten", {10, "1.e-003", "1.e-012"}},
        {"Hh", {8, "1.e-002", "1.e-009"}},      {"seven", {7, "1.e-003", "1.e-009"}},
        {"Dt", {23, "1.e-003", "5.e-011"}},     {"Bt", {10, "1.0e+1", "1.0e-8"}},
        {"e2", {7, "1.e-001", "1.e-007"}},      {"short", {28, "1.e-001", "1.e-010"}},
    };
    return m;
}

// One row per dialog class. The order string does double duty: it lists which controls are
// exchanged and in what sequence, and Cell and MemberOf derive the kind, range and member name
// from each id in it.
struct CvTranscript {
    const char* className;
    int templateId;
    const char* caption;
    // Parsed by Ids, so the ids are separated by blanks. The sequence matters because the whole
    // exchange is compared as one string. Unbound also searches this text for 1257 to recognise
    // the second form of the second electrode.
    const char* order; // control ids in exchange order
    Limits limits;
    const char* sens;  // the list of 321
    // In the multi-electrode classes the same list also serves the sensitivity boxes of the
    // further electrodes and, where there is one, the All box 517.
    const char* sens2; // the list of 510 ("" none)
};

constexpr const char* kCv = "Cyclic Voltammetry Parameters";
constexpr const char* kFor = "Parameters for Cyclic Voltammetry";

const std::vector<CvTranscript>& Transcripts()
{
    // Limits are given by designated initialisers, which must follow the declaration order of the
    // struct; a field left out keeps its default. CCvPwA, for example, names rateHi and siLo only,
    // so its rate range is 1e-6 to 2000 and its sample interval 1e-6 to 0.064, while its
    // potentials stay at -10 to 10.
    static const std::vector<CvTranscript> t = {
        // Single-electrode classes.
        {"CCvWk", 144, kCv, "128 149 134 150 139 138 137 523 1069 436 321", {}, "1-2-5", ""},
        {"CCvWkA", 345, kCv, "523 1062 1069 128 149 134 150 139 138 137 436 321 1111", {.siLo = 1e-6}, "1-2-5", ""},
        {"CCvWkB", 522, kCv, "523 1062 1069 128 149 134 150 139 138 137 436 321 1111", {.siLo = 1e-6}, "1-2-5", ""},
        {"CCvWkC", 635, kCv, "523 1062 128 134 139 138 137 321 135 1461 149 150 436", {}, "decade", ""},
        {"CCvPw", 452, kCv, "523 1069 128 149 134 150 139 138 137 436 321", {.rateHi = 500}, "Pw", ""},
        {"CCvPwA",
         596,
         kCv,
         "523 1062 1069 128 149 134 150 139 138 137 436 321",
         {.rateHi = 2000, .siLo = 1e-6},
         "0.2",
         ""},
        {"CCvHh", 481, kCv, "128 149 134 150 139 138 137 1069 436 321", {.e = 2, .rateHi = 10}, "seven", ""},
        {"CCvHhA", 607, kCv, "128 149 134 150 139 138 137 1069 436 321", {.e = 2.4, .rateHi = 10}, "Hh", ""},
        {"CCvBt",
         857,
         kCv,
         "128 149 134 150 138 137 436 321 1744 1745 1746 1747 1748 1749 1750 1751 1752",
         {.e = 5, .rateHi = 0.005, .siLo = 0.0001, .siHi = 0.01, .segMax = 65535},
         "Bt",
         ""},
        {"CCvQz",
         363,
         kCv,
         "523 1069 321 128 149 134 150 139 138 137 436 1113",
         {.siHi = 0.05, .segMax = 10000},
         "1-2-5",
         ""},
        {"CCvQzA",
         582,
         kCv,
         "523 1062 1069 128 149 134 150 139 138 137 436 321 1111 1113",
         {.rateHi = 2000, .siLo = 1e-6},
         "1-2-5",
         ""},
        {"CCvQzB",
         773,
         kCv,
         "128 149 134 150 139 137 138 436 321 523 1062 1461 135 1113",
         {.rateHi = 10000, .siLo = 0.0001},
         "decade",
         ""},
        {"CCvDt00",
         188,
         "Cyclic Voltammetry Parameter",
         "128 149 134 150 139 138 137 1069 436 321",
         {.e = 2, .rateHi = 0.5},
         "Dt",
         ""},
        {"CCvDt00C",
         743,
         kCv,
         "128 149 134 150 139 137 138 436 321 523 1062 1461 135",
         {.rateHi = 5000, .siLo = 0.0001},
         "ten",
         ""},
        {"CCvSm00", 309, kCv, "128 149 134 150 139 137 138 1069 436 321", {.e = 3.275, .rateHi = 0.5}, "ten", ""},
        {"CCvSm00B", 547, kFor, "128 149 134 150 139 137 138 1069 436 321 1062 1111", {.rateHi = 30}, "ten", ""},
        {"CCvSm00C",
         721,
         kCv,
         "128 149 134 150 139 137 138 436 321 523 1062 1461 135",
         {.rateHi = 10000, .siLo = 0.0001},
         "decade",
         ""}, // m_nSensLadder 1 at construction
        // Classes with a second electrode, in its first form.
        {"CCvHh02",
         480,
         kCv,
         "521 128 522 149 134 150 139 138 137 538 1069 436 321 510",
         {.e = 2, .rateHi = 10},
         "seven",
         "seven"},
        {"CCvDt02",
         189,
         kCv,
         "521 128 522 149 134 150 139 138 137 538 1069 436 321 510",
         {.e = 2, .rateHi = 0.5},
         "Dt",
         "Dt"},
        {"CCvSm02",
         310,
         kCv,
         "521 538 128 522 149 134 150 139 138 137 1063 1069 436 321 510",
         {.e = 3.275, .rateHi = 25},
         "ten",
         "ten"},
        {"CCvBp",
         187,
         kCv,
         "128 522 149 134 150 139 138 137 523 521 1069 436 321 510",
         {.rateLo = 0.001, .rateHi = 10000},
         "decade",
         "e2"},
        {"CCvBpA",
         347,
         kCv,
         "523 1062 521 1069 128 522 149 134 150 139 138 137 436 321 510 1111",
         {.rateHi = 10000},
         "1-2-5",
         "short"},
        // The second form.
        {"CCvHh02A",
         603,
         kFor,
         "128 522 149 134 150 139 138 137 1069 436 321 510 1257 201",
         {.e = 2.4, .rateHi = 10},
         "Hh",
         "Hh"},
        {"CCvBpB",
         520,
         kCv,
         "523 1062 1069 128 149 134 150 139 138 137 436 321 1111 522 510 1257 201",
         {.siLo = 1e-6},
         "1-2-5",
         "1-2-5"},
        {"CCvBpC",
         636,
         kCv,
         "523 1062 128 134 139 138 137 436 321 522 510 1257 201 1461 135 149 150",
         {.diff = 0.4},
         "decade",
         "decade"},
        {"CCvDt02C",
         744,
         kCv,
         "128 522 149 134 150 139 138 137 436 321 510 1257 201 523 1062 1461 135",
         {.rateHi = 5000},
         "ten",
         "ten"},
        {"CCvDt02D",
         829,
         kCv,
         "128 522 149 134 150 139 138 137 436 321 510 1257 201 523 1062 1461 135 1063",
         {.rateHi = 5000, .siLo = 0.0001},
         "ten",
         "ten"},
        {"CCvSm02A",
         510,
         kCv,
         "128 522 149 134 150 139 138 137 1063 1069 436 321 510 1257 201",
         {.e = 3.275, .rateHi = 500, .siLo = 0.0002},
         "ten",
         "ten"},
        {"CCvSm02B",
         548,
         kFor,
         "128 522 149 134 150 139 138 137 1063 1069 436 321 510 1257 201 1062 1111",
         {.rateHi = 30},
         "ten",
         "ten"},
        {"CCvSm02C",
         722,
         kCv,
         "128 522 149 134 150 139 138 137 436 321 510 1257 201 523 1062 1461 135 1063",
         {.rateHi = 10000},
         "decade",
         "decade"},
        // Electrodes 2 to 8.
        {"CCvMu",
         425,
         kCv,
         "521 524 525 526 527 528 530 1069 1199 1200 1201 1202 1203 1204 1205 436 321 510 511 512 513 515 514 516 "
         "128 522 535 532 523 536 533 529 149 134 150 139 138 137 201 1012 531 1206 517 534",
         {.e = 3.276, .rateHi = 10, .siHi = 0.02, .electrode = 2},
         "seven",
         "seven"},
        {"CCvMuA",
         685,
         kCv,
         "521 524 525 526 527 528 530 1199 1200 1201 1202 1203 1204 1205 436 321 510 511 512 513 515 514 516 "
         "128 522 535 532 523 536 533 529 134 139 138 137 201 1012 1449 1461 135 149 150 531 1206 517 534",
         {.siHi = 0.02},
         "seven",
         "seven"},
        {"CCvFy",
         843,
         kCv,
         "521 524 525 526 527 528 530 1199 1200 1201 436 321 510 511 512 128 522 535 532 134 139 138 137 201 1012 "
         "1449 1461 135 149 150 1701 1697 1702 1698 1703 1699 1704 1700",
         {.siHi = 0.02},
         "seven",
         "seven"},
    };
    return t;
}

// Picks out the classes that give several ids another meaning. In them 523 is an electrode
// potential, whereas elsewhere it is the Auto Sens box, so Cell and MemberOf ask this before they
// use their general tables.
bool Multi(const CvTranscript& c)
{
    // rfind with position 0 can match only at the start, so this is a prefix test that takes in
    // both CCvMu and CCvMuA. CCvFy is compared in full.
    return std::string(c.className).rfind("CCvMu", 0) == 0 || std::string(c.className) == "CCvFy";
}

// The electrode boxes of the multi-electrode classes: potential, sensitivity, On, Scan.
constexpr int kPot[7] = {522, 535, 532, 523, 536, 533, 529};
// Indexed by electrode, not by exchange order. CCvMu and CCvMuA exchange 515 before 514, yet 514
// still belongs to index 4 and 515 to index 5.
constexpr int kSens[7] = {510, 511, 512, 513, 514, 515, 516};
// The ids skip 522, 523 and 529, which are potentials in kPot. The same index k in the four arrays
// must mean the same electrode, since the tests and MemberOf walk them together.
constexpr int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
// CCvFy has only the first three of these boxes, 1199 to 1201.
constexpr int kScan[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};

// Writes a range as the dialog description does, through the default stream format with its six
// significant digits. Range(-10, 10) gives "[-10,10]", and a lower limit of 1e-6 comes out as
// "1e-06". A change of precision here would break the string comparison for each class.
std::string Range(double lo, double hi)
{
    std::ostringstream s;
    s << '[' << float(lo) << ',' << float(hi) << ']';
    return s.str();
}

// Kind and range of control `id` in the transcription's notation.
std::string Cell(const CvTranscript& c, int id)
{
    // The letter in front tells the kind: i for an integer, f for a floating-point number, l for a
    // list, r for a radio group and c for a check box. Only i and f carry a range.
    const Limits& g = c.limits;
    // Zero means that the electrodes have no limit of their own. CCvMu sets 2, so its electrode
    // potentials take -2 to 2 while its other potentials take -3.276 to 3.276. CCvMuA leaves it at
    // 0 and gets -10 to 10 for both.
    const double el = g.electrode ? g.electrode : g.e;
    // Must come before the switch. For CCvMu, the switch would give 522 the range of the common
    // potentials, -3.276 to 3.276, and would take 523 for a check box.
    if (Multi(c)) {
        for (int k = 0; k < 7; ++k) {
            if (id == kPot[k]) return "f" + Range(-el, el);
            if (id == kSens[k]) return "l";
        }
        // The two value fields of the All row follow the electrodes they fill: the same potential
        // limit and the same kind of list.
        if (id == 534) return "f" + Range(-el, el);
        if (id == 517) return "l";
    }
    // Reached by the multi-electrode classes too, for the ids they share with the others, such as
    // the scan rate 137 and the segments 128.
    switch (id) {
    // The one integer field. std::to_string writes 1000000 in full, where the stream format used
    // in Range would turn it into 1e+06.
    case 128: return "i[1," + std::to_string(g.segMax) + "]";
    case 134:
    case 135:
    case 149:
    case 150:
    case 522: return "f" + Range(-g.e, g.e);
    case 137: return "f" + Range(g.rateLo, g.rateHi);
    case 138: return "f" + Range(g.siLo, g.siHi);
    case 139: return "f" + Range(0, 100000);
    case 1257: return "f" + Range(-g.diff, g.diff);
    case 436:
    case 321:
    case 510: return "l";
    case 201: return "r";
    // An id not listed above also ends up here as a check box. A mistyped id is caught by the
    // member comparison, because MemberOf answers "?" for ids it does not know.
    default: return "c";
    }
}

// Turns the order string into numbers and keeps their sequence and any duplicates. Reading ends at
// the first extraction that fails, normally the end of the string.
std::vector<int> Ids(const char* order)
{
    std::vector<int> ids;
    std::istringstream s(order);
    for (int id; s >> id;) ids.push_back(id);
    return ids;
}

// Control id -> member name, typed from the two member tables.
std::string MemberOf(const CvTranscript& c, int id)
{
    // Has to precede the plain table, which knows 510, 521, 522 and 523 under other names. For
    // CCvMu, id 523 is m_fElectrodeE[3]; for CCvWk it is m_bAutoSens.
    if (Multi(c)) {
        for (int k = 0; k < 7; ++k) {
            const std::string e = "[" + std::to_string(k) + "]";
            if (id == kPot[k]) return "m_fElectrodeE" + e;
            if (id == kSens[k]) return "m_nElectrodeSensIndex" + e;
            if (id == kOn[k]) return "m_bElectrodeOn" + e;
            if (id == kScan[k]) return "m_bElectrodeScan" + e;
        }
        // Two adjacent blocks of four ids, 1697 to 1700 and 1701 to 1704. CCvFy exchanges them in
        // pairs, 1701 then 1697, 1702 then 1698, but each block keeps its own index. The other two
        // classes have none of these ids in their order, so the test does not affect them.
        for (int j = 0; j < 4; ++j) {
            if (id == 1701 + j) return "m_bAcCoupling[" + std::to_string(j) + "]";
            if (id == 1697 + j) return "m_bGain10[" + std::to_string(j) + "]";
        }
        // Also looked up before the plain table, because 201 is the scan mode here and the mode of
        // the second electrode there. Ids not found fall through to the shared names.
        static const std::map<int, std::string> multi = {{1012, "m_bE1On"},        {1449, "m_bIndependentCell"},
                                                         {201, "m_nScanMode"},     {534, "m_fAllE"},
                                                         {517, "m_nAllSensIndex"}, {531, "m_bAllOn"},
                                                         {1206, "m_bAllScan"}};
        if (multi.count(id)) return multi.at(id);
    }
    // Eight consecutive ids for the eight channels, so 1746 is m_bApplyCh[2]. The All box 1752
    // lies just past the block and is in the plain table.
    if (id >= 1744 && id <= 1751) return "m_bApplyCh[" + std::to_string(id - 1744) + "]";
    static const std::map<int, std::string> plain = {
        {134, "m_fInitE"},         {149, "m_fHighE"},      {150, "m_fLowE"},        {135, "m_fFinalE"},
        {436, "m_nPolarity"},      {137, "m_fScanRate"},   {128, "m_nSegments"},    {138, "m_fSampleInterval"},
        {139, "m_fQuietTime"},     {321, "m_nSensIndex"},  {523, "m_bAutoSens"},    {1069, "m_bCompleteCycles"},
        {1461, "m_bEnableFinalE"}, {1062, "m_bAuxRecord"}, {1111, "m_bHighResAdc"}, {1113, "m_bQcmOn"},
        {1752, "m_bApplyAll"},     {522, "m_fE2"},         {510, "m_nSensIndex2"},  {521, "m_bE2On"},
        {538, "m_bE2Scan"},        {1257, "m_fDiffE"},     {201, "m_nE2Mode"},      {1063, "m_bSwapElectrodes"},
    };
    // The question mark stands for an id without a known name. It goes into the expected map,
    // where it disagrees with the name the dialog reports, so the gap shows up as a failure.
    return plain.count(id) ? plain.at(id) : "?";
}

// The members no control exchanges.
std::set<std::string> Unbound(const CvTranscript& c)
{
    // These members still appear among the dialog's fields, but without a control id, so they are
    // expected in a set of their own and not in the id map.
    const std::string name = c.className;
    if (name == "CCvBt") return {"m_nCurChannel"};
    if (name == "CCvSm00C") return {"m_nSensLadder"};
    // Control 1257 occurs in exactly the eight classes of the second form. There the radio group
    // 201 carries the mode, and the three flags behind it have no control of their own.
    if (std::string(c.order).find("1257") != std::string::npos) return {"m_bE2On", "m_bE2Scan", "m_bE2DiffScan"};
    return {};
}

TEST(CvFamily, EveryClassMatchesTheSecondTranscription)
{
    // The loop below checks only the rows it finds, so a row dropped from the table would go
    // unnoticed without this count. Adding a class means raising the number: 17 with a single
    // electrode, 5 of the first form, 8 of the second and 3 with several electrodes.
    ASSERT_EQ(Transcripts().size(), 33u);
    for (const CvTranscript& c : Transcripts()) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        // A fatal check, since the entry is dereferenced next. It leaves the whole test, so the
        // classes after a missing one are not examined in that run.
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        // The id is held twice, in the catalogue entry and in the dialog itself. Both are checked
        // because other tests queue their scripts under the catalogue's id.
        EXPECT_EQ(e->templateId, c.templateId);
        EXPECT_EQ(d->TemplateId(), c.templateId);
        EXPECT_EQ(d->Template().caption, c.caption);
        // One string for the whole exchange, with a blank between entries, so that order, kinds,
        // ranges and missing or extra controls are all settled by a single comparison. For CCvWkC
        // it starts "523:c 1062:c 128:i[1,1000000] 134:f[-10,10]".
        std::string exchange;
        std::map<int, std::string> members;
        for (int id : Ids(c.order)) {
            exchange += (exchange.empty() ? "" : " ") + std::to_string(id) + ":" + Cell(c, id);
            members[id] = MemberOf(c, id);
        }
        EXPECT_EQ(test::Describe(*d), exchange);
        std::map<int, std::string> named;
        std::set<std::string> unbound;
        for (const FieldFacts& f : d->Fields()) {
            // A negative id marks a field that no control exchanges. Keeping such fields apart
            // stops them from overwriting one another under the same key in the map.
            if (f.id < 0) unbound.insert(f.name);
            else named[f.id] = f.name;
        }
        // Equality of the maps works both ways: a control missing from the transcription fails
        // just as one missing from the dialog does.
        EXPECT_EQ(named, members);
        EXPECT_EQ(unbound, Unbound(c));
    }
}

// Every list a class loads, opened with its constructor values: polarity, 321, 510 and the
// electrode boxes, by rows, first and last.
TEST(CvFamily, ListsAreThoseOfTheMemberTables)
{
    // The scripted host has to be installed before a dialog runs, because DoModal is answered from
    // the scripts queued on it. One host serves the whole loop, with one script queued per dialog.
    ScriptedHost host;
    host.Install();
    for (const CvTranscript& c : Transcripts()) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        auto d = e->make();
        std::vector<std::pair<int, std::string>> boxes{{321, c.sens}};
        // Tests the first character, so the empty string means that there is no second list and
        // 510 is not looked up.
        if (*c.sens2) boxes.push_back({510, c.sens2});
        if (Multi(c)) {
            // CCvFy has seven On boxes but sensitivity boxes for three electrodes only, and no All
            // row.
            const int electrodes = std::string(c.className) == "CCvFy" ? 3 : 7;
            // Starts at 1 because the box of index 0 is 510, which was already added through sens2
            // above.
            for (int k = 1; k < electrodes; ++k) boxes.push_back({kSens[k], c.sens2});
            if (electrodes == 7) boxes.push_back({517, c.sens2});
        }
        // The script ends with Cancel, so the fields need not be brought into range first, as OK
        // would require. The lambda refers to boxes and c, which both outlive the DoModal call
        // that runs it.
        host.QueueDialog(DialogScript(c.templateId)
                             .Do([&](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(436).GetCount(), 2);
                                 EXPECT_EQ(dd.Item(436).GetItemText(0), "Negative");
                                 EXPECT_EQ(dd.Item(436).GetItemText(1), "Positive");
                                 for (const auto& [id, list] : boxes) {
                                     const ListShape& s = Lists().at(list);
                                     platform::Control box = dd.Item(id);
                                     EXPECT_EQ(box.GetCount(), s.rows) << id;
                                     EXPECT_EQ(box.GetItemText(0), s.first) << id;
                                     // The position comes from the transcription and not from the
                                     // box, so a list with surplus rows fails here too unless the
                                     // texts happen to agree.
                                     EXPECT_EQ(box.GetItemText(s.rows - 1), s.last) << id;
                                 }
                             })
                             .Cancel());
        d->DoModal();
    }
}

// ---------------------------------------------------------------- limits

// One class with every ranged field at its minimum and the given fields typed, then OK; ""
// expected: accepted.
struct Typed {
    const char* className;
    // Applied in this order after the minimums, so a later entry for the same control would
    // replace an earlier one.
    std::vector<std::pair<int, std::string>> typed;
    std::string expected;
};

// Runs each case through a fresh dialog, so no value carries over from one case to the next.
void ExpectTyped(const std::vector<Typed>& cases)
{
    ScriptedHost host;
    host.Install();
    for (const Typed& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        DialogScript script(e->templateId);
        // Brings the other ranged fields within their limits first, so that a refusal can only
        // come from the fields typed afterwards. The message compared below would otherwise belong
        // to some other field.
        script.Do([](Dialog& dd) { test::TypeMinimums(dd); });
        std::string what = c.className;
        // Set as the dialog would hold them: disabled edits too, which OK still checks.
        for (const auto& [id, text] : c.typed) {
            // The copies are made with init-captures because a lambda cannot portably capture
            // structured bindings by name before C++20. They also keep the step independent of the
            // loop variables, which are gone by the time the script runs.
            script.Do([id = id, text = text](Dialog& dd) { dd.SetItemText(id, text); });
            what += " " + std::to_string(id) + "=" + text;
        }
        // A refused OK leaves the dialog open, and Cancel then closes it. The result thus tells
        // the two outcomes apart: IDOK for accepted, IDCANCEL for refused.
        script.Ok().Cancel();
        // Drops the messages of the previous case, so that LastMessageText below cannot return an
        // old text that happens to match.
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        const int result = d->DoModal();
        if (c.expected.empty()) {
            EXPECT_EQ(result, platform::IDOK) << what << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << what;
            // Comparing the text and not just the refusal shows which limit was hit, since the
            // message quotes both ends of the range.
            EXPECT_EQ(host.LastMessageText(), c.expected) << what;
        }
    }
}

TEST(CvFamily, ScanRateAndSegmentLimitsAreInclusive)
{
    // Cases come in pairs around a limit: the limit itself passes and a value just beyond it is
    // refused. The messages write the exponent with three digits, 1e-006. CCvMu refuses 2.5 for
    // electrode 535, whose limit is 2, though 3.276 passes for 134; CCvMuA accepts the same 2.5
    // because its electrodes reach 10.
    std::vector<Typed> cases = {
        {"CCvWk", {{137, "20000"}}, ""},
        {"CCvWk", {{137, "20001"}}, "Enter a number between 1e-006 and 20000."},
        {"CCvQz", {{128, "10000"}}, ""},
        {"CCvQz", {{128, "10001"}}, "Enter an integer between 1 and 10000."},
        {"CCvBt", {{128, "65535"}}, ""},
        {"CCvBt", {{128, "65536"}}, "Enter an integer between 1 and 65535."},
        {"CCvBp", {{137, "0.0009"}}, "Enter a number between 0.001 and 10000."},
        {"CCvMu", {{134, "3.276"}}, ""},
        {"CCvMu", {{134, "3.277"}}, "Enter a number between -3.276 and 3.276."},
        {"CCvMu", {{535, "2.5"}}, "Enter a number between -2 and 2."},
        {"CCvMu", {{534, "-2.5"}}, "Enter a number between -2 and 2."},
        {"CCvMuA", {{535, "2.5"}}, ""},
        {"CCvSm00", {{149, "3.275"}}, ""},
        {"CCvSm00", {{149, "-3.276"}}, "Enter a number between -3.275 and 3.275."},
    };
    // Every other class takes a million segments.
    for (const CvTranscript& c : Transcripts())
        if (std::string(c.className) != "CCvQz" && std::string(c.className) != "CCvBt")
            cases.push_back({c.className, {{128, "1000000"}}, ""});
    ExpectTyped(cases);
}

TEST(CvFamily, DifferentialPotentialOfTheSecondForm)
{
    std::vector<Typed> cases = {
        {"CCvBpC", {{1257, "0.4"}}, ""},
        {"CCvBpC", {{1257, "-0.41"}}, "Enter a number between -0.4 and 0.4."},
        {"CCvBpC", {{1257, "0.41"}}, "Enter a number between -0.4 and 0.4."},
    };
    // These seven and CCvBpC are the classes of the second form. They keep the default limit of
    // 0.2, so 0.2 passes and 0.21 is refused.
    for (const char* name : {"CCvHh02A", "CCvBpB", "CCvDt02C", "CCvDt02D", "CCvSm02A", "CCvSm02B", "CCvSm02C"}) {
        cases.push_back({name, {{1257, "0.2"}}, ""});
        cases.push_back({name, {{1257, "0.21"}}, "Enter a number between -0.2 and 0.2."});
    }
    ExpectTyped(cases);
}

// ---------------------------------------------------------------- lists

TEST(CvFamily, PositionPastTheListOpensEmptyAndReturnsNone)
{
    ScriptedHost host;
    host.Install();
    // (position, shown selection, returned position) on the twelve rows of the decade ladder.
    const int cases[][3] = {{11, 11, 11}, {12, -1, -1}, {-1, -1, -1}};
    // Position 11 is the last of twelve rows and survives. Position 12 is the first one past the
    // end and shows no selection, just as -1 does.
    for (const auto& c : cases) {
        CCvWkC d;
        d.m_nSensIndex = c[0];
        host.QueueDialog(DialogScript(635)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCount(), 12);
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), c[1]) << c[0];
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        // The member is rewritten from the box on OK, so the 12 that went in comes back as -1 and
        // is not preserved.
        EXPECT_EQ(d.m_nSensIndex, c[2]) << c[0];
    }
}

TEST(CvFamily, Sm00CSelectorChoosesTheList)
{
    ScriptedHost host;
    host.Install();
    // (selector, rows, first row, second row)
    const std::tuple<int, int, const char*, const char*> cases[] = {
        {0, 10, "1.e-003", "1.e-004"},
        {1, 12, "1.e-001", "1.e-002"},
        {2, 12, "2.e-001", "1.e-002"},
        {3, 0, "", ""},
        {-1, 0, "", ""},
    };
    // Selector 0 gives the ten-row list, 1 the decade list that the class has after construction,
    // and 2 the decade list with 2.e-001 in place of its first row. Values outside 0 to 2 on
    // either side leave the box empty.
    for (const auto& [ladder, rows, first, second] : cases) {
        CCvSm00C d;
        // Set before DoModal, because the list is already expected to be filled when the first
        // script step looks at it.
        d.m_nSensLadder = ladder;
        // Position 0 exists in any list that is not empty, so the selection shown is 0 for the
        // valid selectors and -1 only where no rows were loaded.
        d.m_nSensIndex = 0;
        host.QueueDialog(DialogScript(721)
                             .Do([&, ladder = ladder, rows = rows, first = first, second = second](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCount(), rows) << ladder;
                                 EXPECT_EQ(dd.Item(321).GetItemText(0), first) << ladder;
                                 EXPECT_EQ(dd.Item(321).GetItemText(1), second) << ladder;
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), rows ? 0 : -1) << ladder;
                             })
                             .Cancel());
        d.DoModal();
    }
}

// ---------------------------------------------------------------- check boxes

TEST(CvFamily, QcmOnClearsAutoSensInQzOnly)
{
    ScriptedHost host;
    host.Install();
    // (class, Auto Sens after checking QCM On, Auto Sens after clicking it with QCM on)
    const std::tuple<const char*, int, int> cases[] = {{"CCvQz", 0, 0}, {"CCvQzA", 1, 0}, {"CCvQzB", 1, 0}};
    // Auto Sens starts checked in all three. In CCvQz the click on QCM On clears it at once, and
    // the next click on it has no effect. In the other two it stays at 1 after QCM On, and the
    // click toggles it to 0. Only the middle check tells the classes apart.
    for (const auto& [name, afterQcm, afterClick] : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        // The dialog is known here only by its base type, so the member is found by name. The
        // entries hold pointers into the dialog, which is why writing through ints[0] sets its
        // value before it opens.
        for (const DialogMember& m : d->Members())
            if (m.name == "m_bAutoSens") *m.ints[0] = 1;
        // Starts at a value that no case expects, so the comparison after the loop fails if the
        // dialog has no m_bAutoSens member.
        int returned = -1;
        host.QueueDialog(DialogScript(e->templateId)
                             .Click(1113)
                             .Do([&, name = name, afterQcm = afterQcm](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(523).GetCheck(), afterQcm) << name;
                                 EXPECT_EQ(dd.Item(1113).GetCheck(), 1) << name;
                             })
                             .Click(523) // Qz: stays clear; the others: cleared by the click
                             .Do([&, name = name, afterClick = afterClick](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(523).GetCheck(), afterClick) << name;
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
        for (const DialogMember& m : d->Members()) {
            if (m.name == "m_bAutoSens") returned = *m.ints[0];
            if (m.name == "m_bQcmOn") {
                EXPECT_EQ(*m.ints[0], 1) << name;
            }
        }
        EXPECT_EQ(returned, afterClick) << name;
    }
    // Qz: with QCM on, Auto Sens cannot be checked.
    CCvQz qz;
    // Covers the other way into the same state: QCM On is already set when the dialog opens, so
    // the rule cannot depend on a click on 1113 alone.
    qz.m_bQcmOn = 1;
    host.QueueDialog(DialogScript(363)
                         .Click(523)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(523).GetCheck(), 0);
                             test::TypeMinimums(dd);
                         })
                         .Ok());
    ASSERT_EQ(qz.DoModal(), platform::IDOK);
    // Checks the member as well as the box, since a cleared box would not help the caller if the
    // returned value were 1.
    EXPECT_EQ(qz.m_bAutoSens, 0);
}

TEST(CvFamily, EnableFinalEGovernsTheEditWhichIsStillChecked)
{
    ScriptedHost host;
    host.Install();
    // (class, Final E governed by Enable Final E)
    const std::pair<const char*, bool> cases[] = {{"CCvWkC", true},    {"CCvBpC", true},    {"CCvMuA", true},
                                                  {"CCvFy", true},     {"CCvQzB", false},   {"CCvDt00C", false},
                                                  {"CCvSm00C", false}, {"CCvDt02C", false}, {"CCvSm02C", false}};
    // In the governed classes, clearing the box disables the Final E edit; in the others the edit
    // stays enabled throughout. In both groups its range is still checked on OK.
    for (const auto& [name, governed] : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        DialogMember* enable = nullptr;
        // A copy is kept for the whole iteration because enable points into this vector. Iterating
        // over the result of Members() directly could leave that pointer dangling once the loop
        // ends.
        std::vector<DialogMember> members = d->Members();
        for (DialogMember& m : members)
            if (m.name == "m_bEnableFinalE") enable = &m;
        ASSERT_NE(enable, nullptr) << name;
        *enable->ints[0] = 1;
        host.ClearRecords();
        // Enable Final E was set to 1 above, so the edit has to be enabled at open in both groups.
        // The click on 1461 then clears the box, and only now do the groups differ.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name = name](Dialog& dd) { EXPECT_TRUE(dd.Item(135).IsEnabled()) << name; })
                             .Click(1461)
                             .Do([name = name, governed = governed](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(135).IsEnabled(), !governed) << name;
                                 test::TypeMinimums(dd);
                                 // 11 lies just outside the limit of 10 that all nine classes
                                 // share. The text is set directly, as a disabled edit takes no
                                 // typing.
                                 dd.SetItemText(135, "11");
                             })
                             .Ok()
                             .Cancel());
        EXPECT_EQ(d->DoModal(), platform::IDCANCEL) << name;
        EXPECT_EQ(host.LastMessageText(), "Enter a number between -10 and 10.") << name;
        // The member went in as 1 and reads 0 although the dialog was cancelled, so a caller must
        // not expect Cancel to restore it.
        EXPECT_EQ(*enable->ints[0], 0) << name;
    }
}

// ---------------------------------------------------------------- the eight channels

std::vector<int> Channels(Dialog& d)
{
    // Gives the check states in channel order, with index 0 for control 1744, ready to be compared
    // with a plain list of eight values.
    std::vector<int> v;
    for (int k = 0; k < 8; ++k) v.push_back(d.Item(1744 + k).GetCheck());
    return v;
}

TEST(CvFamily, BtChannelGroupPinsTheChannelBeingEdited)
{
    ScriptedHost host;
    host.Install();
    CCvBt d;
    // Channel index 2 corresponds to control 1746, the box that has to stay checked through all
    // the clicks below.
    d.m_nCurChannel = 2;
    DialogScript script(857);
    script.Do([](Dialog& dd) {
        EXPECT_EQ(Channels(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(dd.Item(321).GetCount(), 10); // the template's own list
        EXPECT_EQ(dd.Item(321).GetItemText(0), "1.0e+1");
        EXPECT_EQ(dd.Item(321).GetItemText(9), "1.0e-8");
        // The 4 is assigned to m_nSensIndex further down, after the script is built. That works
        // because the steps run only inside DoModal.
        EXPECT_EQ(dd.Item(321).GetCurSel(), 4);
    });
    // The pinned box refuses to be cleared: it is checked at open and still checked after a click
    // that would normally toggle it.
    script.Click(1746).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1746).GetCheck(), 1); });
    // Checks the seven remaining channels one at a time, without touching the All box, to show
    // that All follows once the last of them is set.
    for (int k : {0, 1, 3, 4, 5, 6, 7}) script.Click(1744 + k);
    script.Do([&d](Dialog& dd) {
        EXPECT_EQ(Channels(dd), std::vector<int>(8, 1));
        // The member is read while the dialog is still open, so the class has to update it on the
        // clicks and not only on OK. The lambda captures d by reference for this.
        EXPECT_EQ(d.m_bApplyAll, 1);
        EXPECT_EQ(dd.Item(1752).GetCheck(), 1);
    });
    // All is checked at this point, so the click clears it. The other seven channels go off, while
    // the pinned one stays.
    script.Click(1752).Do([&d](Dialog& dd) {
        EXPECT_EQ(Channels(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(dd.Item(1752).GetCheck(), d.m_bApplyAll);
    });
    // Control 1748 is channel index 4. Together with the pinned index 2 it gives the result
    // checked below, {0, 0, 1, 0, 1, 0, 0, 0}.
    script.Click(1748).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Ok();
    d.m_nSensIndex = 4;
    host.QueueDialog(std::move(script));
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_bApplyCh, (std::array<int, 8>{0, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(d.m_nSensIndex, 4);
}

// What the walker leaves to the family: the constructor values of the multi-electrode classes
// (the All sensitivity starts on its fourth row) and the channel group given values out of range.
TEST(CvFamily, ConstructorValuesOfTheAllRowAndChannelsOutOfRange)
{
    for (const char* name : {"CCvMu", "CCvMuA"}) {
        auto d = FindSeriesDialog(name)->make();
        for (const platform::Binding& b : d->GetBindings().List()) {
            // Lists and radio groups hold a position, for which -1 means that nothing is chosen.
            // The other integers start at 0.
            const bool none = b.kind == platform::BindKind::ComboIndex || b.kind == platform::BindKind::Radio;
            // A binding offers a number or an integer accessor according to its type. The one that
            // does not apply may be empty, and calling an empty std::function would throw, so each
            // is tested first.
            if (b.getNumber) {
                EXPECT_EQ(b.getNumber(), 0.0) << name << " " << b.controlId;
            }
            if (b.getInt) {
                // Control 517 is a list as well, so it has to be singled out before the general
                // rule would give it -1.
                EXPECT_EQ(b.getInt(), b.controlId == 517 ? 3 : none ? -1 : 0) << name << " " << b.controlId;
            }
        }
    }
    ScriptedHost host;
    host.Install();
    // (given, shown and returned for the pinned CH1, for the others)
    const int cases[][3] = {{5, 1, 0}, {2, 1, 0}, {1, 1, 1}};
    // Only the value 1 counts as checked: 5 and 2 come out as 0. The first channel shows 1 in all
    // three cases because it is the pinned one, whatever it was given.
    for (const auto& c : cases) {
        CCvBt d;
        d.m_bApplyCh.fill(c[0]);
        // Far past the ten rows of this list, so no row is selected, and OK returns -1 in place of
        // 99.
        d.m_nSensIndex = 99;
        host.QueueDialog(DialogScript(857)
                             .Do([&c](Dialog& dd) {
                                 std::vector<int> shown(8, c[2]);
                                 shown[0] = c[1];
                                 EXPECT_EQ(Channels(dd), shown) << c[0];
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), -1);
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        std::array<int, 8> back;
        back.fill(c[2]);
        back[0] = c[1];
        EXPECT_EQ(d.m_bApplyCh, back) << c[0];
        EXPECT_EQ(d.m_nSensIndex, -1);
    }
}

// The records read the eight channels back and set only the channel being edited.
TEST(CvFamily, BtCallerReadsTheChannelsThroughTheRunner)
{
    ScriptedHost host;
    host.Install();
    // The script does not type minimums, so the bag has to supply values that OK accepts: 2
    // segments within 1 to 65535, a sample interval of 0.001 within 0.0001 to 0.01 and a scan rate
    // of 0.001 within 1e-6 to 0.005.
    MemberBag bag{
        {"m_nCurChannel", {5}}, {"m_nSegments", {2}}, {"m_fSampleInterval", {0.001}}, {"m_fScanRate", {0.001}}};
    host.QueueDialog(DialogScript(857).Click(1744).Ok());
    ASSERT_EQ(RunSeriesDialog("CCvBt", bag), platform::IDOK) << host.LastMessageText();
    // The bag went in without this entry, so the runner must add members as well as update them.
    // Index 5 is the pinned channel and index 0 the box 1744 that was clicked.
    EXPECT_EQ(bag["m_bApplyCh"], (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0}));
}

// ---------------------------------------------------------------- the second electrode

const char* const kSecondForm[] = {"CCvHh02A", "CCvBpB",   "CCvBpC",   "CCvDt02C",
                                   "CCvDt02D", "CCvSm02A", "CCvSm02B", "CCvSm02C"};

TEST(CvFamily, SecondFormShowsTheModeOfTheFlagsAndReturnsThemUntouched)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : kSecondForm) {
        // On and differential scan together select the fourth radio button, index 3. m_bE2Scan is
        // left out on purpose of the input and must come back as 0.
        MemberBag bag{{"m_bE2On", {1}}, {"m_bE2DiffScan", {1}}};
        const int id = FindSeriesDialog(name)->templateId;
        host.QueueDialog(DialogScript(id)
                             .Do([name](Dialog& dd) {
                                 EXPECT_EQ(dd.GetRadioIndex(201), 3) << name;
                                 // In this mode the second electrode is set by the difference
                                 // 1257, so that edit is open and the potential 522 is closed.
                                 EXPECT_TRUE(dd.Item(1257).IsEnabled()) << name;
                                 EXPECT_FALSE(dd.Item(522).IsEnabled()) << name;
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, bag), platform::IDOK) << name << ": " << host.LastMessageText();
        EXPECT_EQ(bag["m_bE2On"], std::vector<double>{1}) << name;
        EXPECT_EQ(bag["m_bE2Scan"], std::vector<double>{0}) << name;
        EXPECT_EQ(bag["m_bE2DiffScan"], std::vector<double>{1}) << name;
    }
}

TEST(CvFamily, SecondFormScanClearsTheOtherFlagsAndStillChecksBothEdits)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : kSecondForm) {
        const int id = FindSeriesDialog(name)->templateId;
        // Scan: both edits disabled, yet an out-of-range potential is refused.
        MemberBag bag{{"m_bE2On", {1}}};
        // Needed for the count of message boxes below, which would otherwise include those of the
        // classes already run.
        host.ClearRecords();
        host.QueueDialog(DialogScript(id)
                             .Click(203)
                             .Do([name](Dialog& dd) {
                                 EXPECT_FALSE(dd.Item(522).IsEnabled()) << name;
                                 EXPECT_FALSE(dd.Item(1257).IsEnabled()) << name;
                                 test::TypeMinimums(dd);
                                 // The value 1 is outside both limits in use, 0.2 and the 0.4 of
                                 // CCvBpC, so one step fits all eight classes.
                                 dd.SetItemText(1257, "1");
                             })
                             .Ok()
                             .Do([name](Dialog& dd) { EXPECT_EQ(dd.FocusedId(), 1257) << name; })
                             .Do([](Dialog& dd) { dd.SetItemText(1257, "0"); })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, bag), platform::IDOK) << name;
        // Exactly one message: the first OK is refused, and the second, after 0 is typed, goes
        // through without another. This also shows that the dialog can be corrected after a
        // refusal.
        EXPECT_EQ(host.MessageBoxes().size(), 1u) << name;
        // The bag went in with this flag at 1. Choosing Scan clears it, so a caller finds just one
        // of the three flags set.
        EXPECT_EQ(bag["m_bE2On"], std::vector<double>{0}) << name;
        EXPECT_EQ(bag["m_bE2Scan"], std::vector<double>{1}) << name;
        EXPECT_EQ(bag["m_bE2DiffScan"], std::vector<double>{0}) << name;
    }
}

TEST(CvFamily, FirstFormScanBoxDisablesThePotential)
{
    ScriptedHost host;
    host.Install();
    // (class, has a Scan box)
    const std::pair<const char*, bool> cases[] = {
        {"CCvHh02", true}, {"CCvDt02", true}, {"CCvSm02", true}, {"CCvBp", false}, {"CCvBpA", false}};
    for (const auto& [name, scan] : cases) {
        const int id = FindSeriesDialog(name)->templateId;
        // Checked for all five classes, including the two without the box, before the loop skips
        // those.
        EXPECT_EQ(FindSeriesDialog(name)->make()->HasControl(538), scan) << name;
        if (!scan) continue;
        // Opens with Scan set, so the potential 522 must be disabled from the start. The click
        // then clears Scan, and the edit has to open again.
        MemberBag bag{{"m_bE2Scan", {1}}};
        host.QueueDialog(DialogScript(id)
                             .Do([name = name](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()) << name; })
                             .Click(538)
                             .Do([name = name](Dialog& dd) {
                                 EXPECT_TRUE(dd.Item(522).IsEnabled()) << name;
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, bag), platform::IDOK) << name;
        EXPECT_EQ(bag["m_bE2Scan"], std::vector<double>{0}) << name;
    }
}

TEST(CvFamily, SwapLabelsOfTheSecondElectrodeClasses)
{
    // The labels are compared character by character, trailing blanks included: the one of
    // CCvDt02D ends in two blanks and the one of CCvSm02C in one. A null label means that the
    // class must not have the control at all.
    const std::pair<const char*, const char*> cases[] = {
        {"CCvSm02", "Swap Electrode 1 and 2"},
        {"CCvSm02A", "Swap Electrode 1 and 2"},
        {"CCvSm02B", "Swap Electrode 1 and 2"},
        {"CCvDt02D", "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s  "},
        {"CCvSm02C", "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s "},
        {"CCvPwA", nullptr},
    };
    for (const auto& [name, label] : cases) {
        auto d = FindSeriesDialog(name)->make();
        // Yields a null pointer when the template has no such control, so both outcomes can be
        // checked, and the caption is read only after the fatal check below.
        const platform::ControlTemplate* c = d->Template().Find(1063);
        if (!label) {
            EXPECT_EQ(c, nullptr) << name;
            continue;
        }
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->caption, label) << name;
    }
    // The auxiliary recording label of CCvPwA, spelt right.
    auto pwa = FindSeriesDialog("CCvPwA")->make();
    EXPECT_EQ(pwa->Template().Find(1062)->caption, "Auxiliary Signal Recording if Scan Rate <= 0.25 V/s");
    auto bp = FindSeriesDialog("CCvBp")->make();
    // The ampersand is part of the stored caption; in Windows dialog texts it marks the access key
    // and is not displayed.
    EXPECT_EQ(bp->Template().Find(523)->caption, "&Auto Sens if Scan Rate <= 0.005 V/s");
    auto qz = FindSeriesDialog("CCvQz")->make();
    EXPECT_EQ(qz->Template().Find(1113)->caption, "QCM On if Scan Rate <= 1V/s");
}

// The scan-rate thresholds of the auxiliary recording (1062) and high resolution (1111) boxes
// ("" the class has no such box).
TEST(CvFamily, ThresholdsInTheCheckBoxLabels)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"CCvWk", "", ""},          {"CCvWkA", "0.5", "0.2"},  {"CCvWkB", "0.5", "0.5"}, {"CCvWkC", "0.25", ""},
        {"CCvPwA", "0.25", ""},     {"CCvQzA", "0.25", "0.5"}, {"CCvQzB", "0.25", ""},   {"CCvDt00C", "0.1", ""},
        {"CCvSm00B", "0.1", "0.5"}, {"CCvSm00C", "0.25", ""},  {"CCvBpA", "0.5", "0.2"}, {"CCvBpB", "0.5", "0.5"},
        {"CCvBpC", "0.25", ""},     {"CCvDt02C", "0.1", ""},   {"CCvDt02D", "0.1", ""},  {"CCvSm02B", "0.1", "0.5"},
        {"CCvSm02C", "0.25", ""},
    };
    for (const auto& [name, aux, hiRes] : cases) {
        auto d = FindSeriesDialog(name)->make();
        const platform::ControlTemplate* a = d->Template().Find(1062);
        const platform::ControlTemplate* h = d->Template().Find(1111);
        // Tests for a non-empty text. For an empty one the box must be absent, so a class that
        // gained the control by mistake would fail too.
        if (*aux) {
            ASSERT_NE(a, nullptr) << name;
            // The threshold is spliced in as text and not as a number, so "0.5" has to appear in
            // the label just as it is written in the table.
            EXPECT_EQ(a->caption, std::string("Auxiliary Signal Recording if Scan Rate <= ") + aux + " V/s") << name;
        } else {
            EXPECT_EQ(a, nullptr) << name;
        }
        if (*hiRes) {
            ASSERT_NE(h, nullptr) << name;
            EXPECT_EQ(h->caption, std::string("High Resolution ADC if Scan Rate <= ") + hiRes + " V/s") << name;
        } else {
            EXPECT_EQ(h, nullptr) << name;
        }
    }
}

// ---------------------------------------------------------------- electrodes 2 to 8

TEST(CvFamily, AllBoxesMirrorTheSevenElectrodesAtOpen)
{
    ScriptedHost host;
    host.Install();
    // (every electrode on, one scan clear) for both classes with the All row.
    for (int templateId : {425, 685}) {
        for (bool oneOff : {false, true}) {
            // Both branches need the same pointer type for the conditional to compile. The common
            // base also gives the test access to the electrode arrays of either class.
            auto d = templateId == 425 ? std::unique_ptr<CCvAllElectrodesDialog>(new CCvMu)
                                       : std::unique_ptr<CCvAllElectrodesDialog>(new CCvMuA);
            d->m_bElectrodeOn.fill(1);
            d->m_bElectrodeScan.fill(1);
            if (oneOff) {
                // One clear electrode is enough to clear each All box. Different indices are used
                // for On and Scan, so the two boxes cannot be following the same electrode.
                d->m_bElectrodeOn[6] = 0;
                d->m_bElectrodeScan[3] = 0;
            }
            host.QueueDialog(DialogScript(templateId)
                                 .Do([&](Dialog& dd) {
                                     EXPECT_EQ(dd.Item(531).GetCheck(), oneOff ? 0 : 1) << templateId;
                                     EXPECT_EQ(dd.Item(1206).GetCheck(), oneOff ? 0 : 1) << templateId;
                                     EXPECT_EQ(dd.Item(517).GetCurSel(), 3) << templateId;
                                     // Row 3 of the seven-row list, which starts at 1.e-003 and
                                     // falls by a decade per row, is 1.e-006.
                                     EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006") << templateId;
                                     // Control 523 is the potential of index 3, the electrode
                                     // whose Scan was cleared, so it is enabled only in the oneOff
                                     // case. Control 522 belongs to index 0, which scans in both
                                     // cases and stays disabled.
                                     EXPECT_EQ(dd.Item(523).IsEnabled(), oneOff) << templateId;
                                     EXPECT_FALSE(dd.Item(522).IsEnabled()) << templateId;
                                 })
                                 .Cancel());
            d->DoModal();
        }
    }
}

TEST(CvFamily, AllRowSetsTheSevenElectrodesAndKeepsTypedFields)
{
    ScriptedHost host;
    host.Install();
    for (int templateId : {425, 685}) {
        auto make = [templateId] {
            return templateId == 425 ? std::unique_ptr<CCvAllElectrodesDialog>(new CCvMu)
                                     : std::unique_ptr<CCvAllElectrodesDialog>(new CCvMuA);
        };
        // All On, then All Scan, then the All sensitivity, with a scan rate typed before.
        auto d = make();
        // One electrode is already on and another already scans. If the All boxes merely toggled
        // each electrode, these two would end up clear, and the checks below would fail.
        d->m_bElectrodeOn[2] = 1;
        d->m_bElectrodeScan[5] = 1;
        host.QueueDialog(DialogScript(templateId)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .SetText(137, "0.5")
                             .Click(531)
                             .Click(1206)
                             .Select(517, 5)
                             .Do([templateId](Dialog& dd) {
                                 // The scan rate was typed before the All clicks and not yet
                                 // committed. The handlers refresh the dialog, and the typed text
                                 // must survive that.
                                 EXPECT_EQ(dd.GetItemText(137), "0.5") << templateId;
                                 for (int k = 0; k < 7; ++k) {
                                     EXPECT_EQ(dd.Item(kOn[k]).GetCheck(), 1) << templateId << " " << k;
                                     EXPECT_EQ(dd.Item(kScan[k]).GetCheck(), 1) << templateId << " " << k;
                                     // With all seven scanning, none of the potentials can be
                                     // edited.
                                     EXPECT_FALSE(dd.Item(kPot[k]).IsEnabled()) << templateId << " " << k;
                                     EXPECT_EQ(dd.Item(kSens[k]).GetCurSel(), 5) << templateId << " " << k;
                                 }
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d->m_fScanRate, 0.5f);
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(d->m_bElectrodeOn[size_t(k)], 1);
            EXPECT_EQ(d->m_bElectrodeScan[size_t(k)], 1);
            EXPECT_EQ(d->m_nElectrodeSensIndex[size_t(k)], 5);
        }
        // Clearing All On turns all seven off; "^" fills the potentials, disabled ones too.
        auto e = make();
        // All seven on means that All On is checked at open, so the single click on 531 clears it
        // and turns the electrodes off.
        e->m_bElectrodeOn.fill(1);
        // Keeps the potential 535 disabled, to show that the fill reaches it all the same. The 1.5
        // is within the limits of both classes, 2 and 10.
        e->m_bElectrodeScan[1] = 1;
        host.QueueDialog(DialogScript(templateId)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .Click(531)
                             .SetText(534, "1.5")
                             .Click(1760)
                             .Do([templateId](Dialog& dd) {
                                 for (int k = 0; k < 7; ++k) EXPECT_EQ(dd.GetItemText(kPot[k]), "1.5") << templateId;
                                 EXPECT_FALSE(dd.Item(535).IsEnabled()) << templateId;
                             })
                             .Ok());
        ASSERT_EQ(e->DoModal(), platform::IDOK) << host.LastMessageText();
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(e->m_bElectrodeOn[size_t(k)], 0);
            // 1.5 is exactly representable as a float, so the values can be compared for equality
            // without a tolerance.
            EXPECT_EQ(e->m_fElectrodeE[size_t(k)], 1.5f);
        }
    }
}

TEST(CvFamily, FyHasThreeFullElectrodesAndFourWithCouplingAndGain)
{
    ScriptedHost host;
    host.Install();
    CCvFy d;
    // Index 1 is the potential 535, so that edit is disabled at open while its neighbour 532 stays
    // enabled.
    d.m_bElectrodeScan[1] = 1;
    host.QueueDialog(DialogScript(843)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(535).IsEnabled());
                             EXPECT_TRUE(dd.Item(532).IsEnabled());
                             // The ids cover the potentials and sensitivity boxes of indices 3 to
                             // 6, the first Scan box past the third electrode, and the whole All
                             // row with its fill button 1760.
                             for (int id : {523, 536, 533, 529, 513, 514, 515, 516, 517, 531, 1206, 534, 1760, 1202})
                                 EXPECT_FALSE(dd.HasControl(id)) << id;
                             test::TypeMinimums(dd);
                         })
                         .Click(1200)
                         .Click(1703)
                         .Click(1698)
                         .Click(530)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(535).IsEnabled()); })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // The click on 1200 cleared the Scan flag set before opening, which is also what enabled 535
    // again during the dialog.
    EXPECT_EQ(d.m_bElectrodeScan[1], 0);
    // Control 1703 is the third of the block starting at 1701, so index 2 is set. In the same way
    // 1698 sets index 1 of the gain block that starts at 1697.
    EXPECT_EQ(d.m_bAcCoupling, (std::array<int, 4>{0, 0, 1, 0}));
    EXPECT_EQ(d.m_bGain10, (std::array<int, 4>{0, 1, 0, 0}));
    // Control 530 is the On box of the last electrode. It exists here although that electrode has
    // no potential, sensitivity or Scan box.
    EXPECT_EQ(d.m_bElectrodeOn[6], 1);
}

} // namespace
} // namespace qrx

// The linear sweep voltammetry dialogs of the other series against a second transcription
// (their tables typed a second time), and the family's own behaviours: ranges and exchange order,
// the channel group, the Electrode 2 toggle and modes, the electrodes 2 to 8 and their All row.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/lsv_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialogs/list_catalogue.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- the second transcription

// One class as its member table gives it: the exchange order as control ids, the potential,
// electrode potential, scan rate and sample interval ranges, the lists of box 321 and of the
// electrode boxes, and the fields in template order ("-name" a member no control shows).
struct LsvClass {
    // Looked up by name in the series dialog catalogue, so it must match the catalogue's spelling
    // exactly.
    const char* name;
    int templateId;
    // The two expectation builders branch on kinds 3 and 4 alone. Kinds 0, 1 and 2 go through the
    // same code there and differ by the ids in their strings, so a new row of those kinds needs no
    // new branch.
    int kind; // 0 one electrode; 1 E2 On and Scan; 2 E2 On; 3 E2 modes; 4 electrodes 2 to 8
    // The order is significant and not just a layout detail: when two fields are out of range, the
    // one exchanged first is the one whose message appears. That is why 137 before 138 in CLsvQz
    // and 138 before 137 in CLsvWkA are both kept as they stand.
    const char* exchange;
    // Both are half-widths: the expected ranges are -e to e for boxes 134 and 135, and -e2 to e2
    // for box 522, box 541 and the other electrode potentials. Kind 0 rows give 0 for e2, which is
    // not read because they have none of those boxes.
    double e, e2;
    double rateLow, rateHigh;
    double sampleLow, sampleHigh;
    // Empty for CLsvBt. The expected field text then leaves out the angle brackets altogether, and
    // that dialog's rows are checked on the open control in a test of its own.
    const char* list;  // 321 (and 517 in kind 4)
    const char* list2; // the electrode boxes
    // Order counts here as well, since the words are turned into one string and compared whole. It
    // is independent of the exchange order above: the same ids appear in both, in different
    // sequences.
    const char* tab;
};

// The sensitivity lists by their names in the list catalogue's notation.
constexpr const char* k125 = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* k02 = "PwA list";
constexpr const char* kDecade = "decades 1.e-001 to 1.e-012";
constexpr const char* kPw = "Pw list";
constexpr const char* kHh = "decades 1.e-002 to 1.e-009";
constexpr const char* kSeven = "decades 1.e-003 to 1.e-009";
constexpr const char* kTen = "decades 1.e-003 to 1.e-012";
constexpr const char* kDt = "1-5-2 ladder 1.e-003 to 5.e-011";
constexpr const char* kBt = "";
constexpr const char* kE2Decades = "decades 1.e-001 to 1.e-007";
constexpr const char* kE2Ladder = "1-5-2 ladder 1.e-001 to 1.e-010";

// The table is a function-local static, built on the first call and shared afterwards. Its entries
// point at string literals, so they stay valid for the whole run and can be copied freely.
const std::vector<LsvClass>& Classes()
{
    static const std::vector<LsvClass> c = {
        // One working electrode.
        {"CLsvPw", 461, 0, "523 135 134 139 138 137 321 1114", 10, 0, 1e-06, 500, 0.001, 0.064, kPw, "",
         "134 135 137 138 139 321 1114 523"},
        {"CLsvPwA", 597, 0, "523 1062 135 134 139 138 137 321 1114", 10, 0, 1e-06, 2000, 1e-06, 0.064, k02, "",
         "134 135 137 138 139 321 1114 523 1062"},
        {"CLsvHh", 482, 0, "135 134 139 138 137 321", 2, 0, 1e-06, 10, 0.001, 0.064, kSeven, "",
         "134 135 137 138 139 321"},
        {"CLsvHhA", 608, 0, "135 134 139 138 137 321", 2.4, 0, 1e-06, 10, 0.001, 0.064, kHh, "",
         "134 135 137 138 139 321"},
        {"CLsvQz", 362, 0, "523 321 135 134 139 137 138 1113", 10, 0, 1e-06, 20000, 0.001, 0.05, k125, "",
         "134 135 137 138 139 321 523 1113"},
        {"CLsvQzA", 583, 0, "523 1062 135 134 139 138 137 321 1111 1113", 10, 0, 1e-06, 2000, 1e-06, 0.064, k125, "",
         "134 135 137 138 139 321 523 1062 1111 1113"},
        {"CLsvQzB", 774, 0, "523 1062 135 134 139 138 137 321 1114 1113", 10, 0, 1e-06, 20000, 1e-06, 0.064, kDecade,
         "", "134 135 137 138 139 321 1114 523 1062 1113"},
        {"CLsvWk", 163, 0, "523 135 134 139 138 137 321", 10, 0, 1e-06, 20000, 0.001, 0.064, k125, "",
         "134 135 137 138 139 321 523"},
        {"CLsvWkA", 346, 0, "523 1062 135 134 139 138 137 321 1111 1114", 10, 0, 1e-06, 20000, 1e-06, 0.064, k125, "",
         "134 135 137 138 139 321 1114 523 1062 1111"},
        {"CLsvWkB", 523, 0, "523 1062 135 134 139 138 137 321 1111 1114", 10, 0, 1e-06, 20000, 1e-06, 0.064, k125, "",
         "134 135 137 138 139 321 1114 523 1062 1111"},
        {"CLsvDt00", 205, 0, "135 134 139 138 137 321", 2, 0, 1e-06, 0.5, 0.001, 0.064, kDt, "",
         "134 135 137 138 139 321"},
        {"CLsvDt00C", 745, 0, "134 139 137 138 321 523 1062 135 1114", 10, 0, 1e-06, 500, 0.0001, 0.064, kTen, "",
         "134 135 137 138 139 321 523 1062 1114"},
        {"CLsvSm00", 317, 0, "135 134 139 138 137 321", 3.275, 0, 1e-06, 0.5, 0.001, 0.064, kTen, "",
         "134 135 137 138 139 321"},
        {"CLsvSm00B", 554, 0, "134 139 137 138 321 1062 135 1111", 10, 0, 1e-06, 10, 0.001, 0.064, kTen, "",
         "134 135 137 138 139 321 1062 1111"},
        {"CLsvSm00C", 719, 0, "134 139 137 138 321 523 1062 135", 10, 0, 0.001, 10000, 0.0001, 0.064, kDecade, "",
         "134 135 137 138 139 321 523 1062"},
        {"CLsvBt", 858, 0, "135 134 138 137 321 1744 1745 1746 1747 1748 1749 1750 1751 1752", 5, 0, 1e-06, 0.005,
         0.0002, 0.064, kBt, "", "134 135 137 138 321 1744 1745 1746 1747 1748 1749 1750 1751 1752 -m_nCurChannel"},
        // A second electrode, or electrodes 2 to 8.
        {"CLsvHh02", 483, 1, "521 538 522 135 134 139 138 137 321 510", 2, 2, 1e-06, 10, 0.001, 0.064, kSeven, kSeven,
         "134 135 137 138 139 321 522 510 521 538"},
        {"CLsvHh02A", 609, 1, "521 538 522 135 134 139 138 137 321 510", 2.4, 2.4, 1e-06, 10, 0.001, 0.064, kHh, kHh,
         "134 135 137 138 139 321 522 510 521 538"},
        {"CLsvDt02", 206, 1, "521 538 522 135 134 139 138 137 321 510", 2, 2, 1e-06, 0.5, 0.001, 0.064, kDt, kDt,
         "134 135 137 138 139 321 522 510 521 538"},
        {"CLsvSm02", 318, 1, "521 538 522 135 134 139 138 137 321 510", 3.275, 3.275, 1e-06, 0.5, 0.001, 0.064, kTen,
         kTen, "134 135 137 138 139 321 522 510 521 538"},
        {"CLsvBp", 204, 2, "521 522 135 134 139 138 137 321 510", 10, 10, 1e-06, 10000, 0.001, 0.064, kDecade,
         kE2Decades, "134 135 137 138 139 321 522 510 521"},
        {"CLsvBpA", 348, 2, "1062 521 522 135 134 139 138 137 321 510 523 1111", 10, 10, 1e-06, 10000, 0.001, 0.064,
         k125, kE2Ladder, "134 135 137 138 139 321 522 510 521 523 1062 1111"},
        {"CLsvBpB", 524, 3, "523 1062 135 134 139 138 137 321 1111 1114 522 510 1257 201", 10, 10, 1e-06, 20000, 1e-06,
         0.064, k125, k125, "134 135 137 138 139 321 522 1257 510 201 1114 523 1062 1111"},
        {"CLsvBpC", 647, 3, "523 1062 135 134 139 138 137 321 1114 522 510 1257 201", 10, 10, 1e-06, 20000, 1e-06,
         0.064, kDecade, kDecade, "134 135 137 138 139 321 522 1257 510 201 1114 523 1062"},
        {"CLsvDt02C", 746, 3, "522 134 139 138 137 321 510 1257 201 1062 135 1114 523", 10, 10, 1e-06, 500, 0.001,
         0.064, kTen, kTen, "134 135 137 138 139 321 522 1257 510 201 1114 523 1062"},
        {"CLsvDt02D", 830, 3, "522 134 139 138 137 321 510 1257 201 1062 135 1114 523 1063", 10, 10, 1e-06, 500, 0.0001,
         0.064, kTen, kTen, "134 135 137 138 139 321 522 1257 510 201 1063 1114 523 1062"},
        {"CLsvSm02B", 555, 3, "522 134 139 138 137 1063 321 510 1257 201 1062 135 1111", 10, 10, 1e-06, 100, 0.001,
         0.064, kTen, kTen, "134 135 137 138 139 321 522 1257 510 201 1062 1063 1111"},
        {"CLsvFy", 847, 4,
         "521 524 525 526 527 528 530 1199 1200 1201 321 510 511 512 522 535 532 135 134 139 138 137 201 1012 1449 "
         "1701 1697 1702 1698 1703 1699 1704 1700",
         10, 10, 1e-06, 10000, 0.001, 0.02, kSeven, kSeven,
         "134 135 137 138 139 321 1012 522 510 521 1199 535 511 524 1200 532 512 525 1201 1701 1697 526 1702 1698 527 "
         "1703 1699 528 1704 1700 530 1449 201"},
        {"CLsvMu", 426, 4,
         "521 524 525 526 527 528 530 1199 1200 1201 1202 1203 1204 1205 321 510 511 512 513 514 515 516 522 535 532 "
         "523 536 533 529 135 134 139 138 137 201 1012 531 1206 517 541",
         3.276, 2, 1e-06, 500, 0.001, 0.02, kSeven, kSeven,
         "134 135 137 138 139 321 1012 201 522 510 521 1199 535 511 524 1200 532 512 525 1201 523 513 526 1202 536 514 "
         "527 1203 533 515 528 1204 529 516 530 1205 541 517 531 1206"},
        {"CLsvMuA", 686, 4,
         "521 524 525 526 527 528 530 1199 1200 1201 1202 1203 1204 1205 321 510 511 512 513 514 515 516 522 535 532 "
         "523 536 533 529 135 134 139 138 137 201 1012 1449 531 1206 517 541",
         10, 10, 1e-06, 10000, 0.001, 0.02, kSeven, kSeven,
         "134 135 137 138 139 321 1012 1449 201 522 510 521 1199 535 511 524 1200 532 512 525 1201 523 513 526 1202 "
         "536 "
         "514 527 1203 533 515 528 1204 529 516 530 1205 541 517 531 1206"},
    };
    return c;
}

// Limits go through float first, as a range held in floats would, and are then printed with the
// stream's default six significant digits. The float nearest 0.064 is not exactly 0.064 but still
// prints as such, so Range(0.001, 0.064) gives [0.001,0.064].
std::string Range(double lo, double hi)
{
    std::ostringstream s;
    s << '[' << double(float(lo)) << ',' << double(float(hi)) << ']';
    return s.str();
}

// Electrodes 2 to 8 of kind 4, element k for electrode k + 2: potential, sensitivity, On, Scan.
constexpr int kE[7] = {522, 535, 532, 523, 536, 533, 529};
// One index k reads the same electrode in the four arrays. For k = 1, electrode 3, that is
// potential 535, sensitivity 511, On 524 and Scan 1200. Keep the arrays in step when changing any
// of them.
constexpr int kSens[7] = {510, 511, 512, 513, 514, 515, 516};
// The ids cannot be computed from the first one: 522 and 523 are potential boxes, and so is 529,
// which is why the row jumps from 528 to 530.
constexpr int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
constexpr int kScan[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};

// Takes a reference to an array of exactly seven, so an array of another length does not compile.
// The -1 for an id that is not there lets callers use the result both as a membership test and as
// a subscript.
int IndexOf(const int (&ids)[7], int id)
{
    for (int k = 0; k < 7; ++k)
        if (ids[k] == id) return k;
    return -1;
}

// Builds the text that test::Describe must give, one "id:kind" per control, where f is a number
// with its range, l a list, r a radio group and c a check box. CLsvHh starts "135:f[-2,2]
// 134:f[-2,2] 139:f[0,100000] 138:f[0.001,0.064]" and ends "321:l".
std::string ExpectedExchange(const LsvClass& c)
{
    std::istringstream in(c.exchange);
    std::string out;
    for (int id; in >> id;) {
        if (!out.empty()) out += ' ';
        out += std::to_string(id) + ':';
        // Some ids change meaning with the kind, so the electrode potentials are looked up for
        // kind 4 alone. Box 523 is the potential of electrode 5 there and takes the e2 range, but
        // in other kinds it is the Auto Sens check box and must come out as c.
        if (id == 134 || id == 135) out += 'f' + Range(-c.e, c.e);
        else if (id == 137) out += 'f' + Range(c.rateLow, c.rateHigh);
        else if (id == 138) out += 'f' + Range(c.sampleLow, c.sampleHigh);
        else if (id == 139) out += 'f' + Range(0, 100000);
        else if (id == 1257) out += 'f' + Range(-0.2, 0.2);
        else if (id == 541 || id == 522 || (c.kind == 4 && IndexOf(kE, id) >= 0)) out += 'f' + Range(-c.e2, c.e2);
        else if (id == 321 || id == 517 || IndexOf(kSens, id) >= 0) out += 'l';
        else if (id == 201) out += 'r';
        else out += 'c';
    }
    return out;
}

// Builds the text that test::DescribeFields must give: "id=member" in template order, joined by ";
// ", with the list's name in angle brackets where there is one. CLsvHh ends
// "321=m_nSensIndex<decades 1.e-003 to 1.e-009>".
std::string ExpectedFields(const LsvClass& c)
{
    // Holds the ids with one plain member name. The entries for 201, 521, 522 and 523 apply
    // outside kind 4, whose own branches catch those ids first. The lookup uses at(), which throws
    // for an id that no branch and no entry knows, so a mistyped id in the table fails the test
    // instead of giving an empty name.
    static const std::map<int, std::string> plain = {
        {134, "m_fInitE"},           {135, "m_fFinalE"},     {137, "m_fScanRate"},         {138, "m_fSampleInterval"},
        {139, "m_fQuietTime"},       {1114, "m_bOcpCenter"}, {523, "m_bAutoSens"},         {1062, "m_bAuxRecord"},
        {1111, "m_bHighResAdc"},     {1113, "m_bQcmOn"},     {1752, "m_bApplyAll"},        {522, "m_fE2"},
        {1257, "m_fDiffE"},          {521, "m_bE2On"},       {538, "m_bE2Scan"},           {201, "m_nE2Mode"},
        {1063, "m_bSwapElectrodes"}, {1012, "m_bE1On"},      {1449, "m_bIndependentCell"}, {541, "m_fAllE"},
        {531, "m_bAllOn"},           {1206, "m_bAllScan"},
    };
    auto element = [](const char* name, int k) { return std::string(name) + "[" + std::to_string(k) + "]"; };
    std::istringstream in(c.tab);
    std::string out;
    for (std::string word; in >> word;) {
        if (!out.empty()) out += "; ";
        // A member without a control has no id to print, so "-m_nCurChannel" becomes
        // "-=m_nCurChannel". This has to be handled before the word is converted to a number.
        if (word[0] == '-') {
            out += "-=" + word.substr(1);
            continue;
        }
        const int id = std::stoi(word);
        out += word + "=";
        // The order of the branches matters. The kind 4 tests must come before the shared ones, or
        // 510 would be named m_nSensIndex2 instead of m_nElectrodeSensIndex[0]. Ranges of ids
        // become subscripts by subtracting the first id, so 1746 gives m_bApplyCh[2]. The first
        // two channel boxes carry the suffix "3state" and the other six "program".
        if (id == 321) out += std::string("m_nSensIndex") + (*c.list ? "<" + std::string(c.list) + ">" : "");
        else if (c.kind == 4 && id == 201) out += "m_nScanMode";
        else if (c.kind == 4 && IndexOf(kE, id) >= 0) out += element("m_fElectrodeE", IndexOf(kE, id));
        else if (c.kind == 4 && IndexOf(kSens, id) >= 0)
            out += element("m_nElectrodeSensIndex", IndexOf(kSens, id)) + "<" + c.list2 + ">";
        else if (c.kind == 4 && IndexOf(kOn, id) >= 0) out += element("m_bElectrodeOn", IndexOf(kOn, id));
        else if (c.kind == 4 && IndexOf(kScan, id) >= 0) out += element("m_bElectrodeScan", IndexOf(kScan, id));
        else if (id == 517) out += std::string("m_nAllSensIndex<") + c.list + ">";
        else if (id >= 1701 && id <= 1704) out += element("m_bAcCoupling", id - 1701);
        else if (id >= 1697 && id <= 1700) out += element("m_bGain10", id - 1697);
        else if (id >= 1744 && id <= 1751)
            out += element("m_bApplyCh", id - 1744) + (id < 1746 ? " 3state" : " program");
        else if (id == 510) out += std::string("m_nSensIndex2<") + c.list2 + ">";
        else out += plain.at(id);
        // The electrode fields of the mode dialogs open disabled (mode Off).
        if (c.kind == 3 && (id == 522 || id == 1257)) out += " disabled";
    }
    // These three flags belong to the mode dialogs but have no control of their own there, since
    // the radio group at 201 stands for them. They follow the fields that have controls, so they
    // are appended after the loop.
    if (c.kind == 3) out += "; -=m_bE2On; -=m_bE2Scan; -=m_bE2DiffScan";
    return out;
}

// Walks the table and compares the catalogue entry, the caption, the exchange and the fields of
// each class. The EXPECT checks let the loop go on, so one run reports the differences of several
// classes together.
TEST(LsvFamily, EveryClassMatchesTheSecondTranscription)
{
    // Without this count, a row lost from the table would go unnoticed, because the loop would
    // just compare fewer classes.
    EXPECT_EQ(Classes().size(), 30u);
    for (const LsvClass& c : Classes()) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.name);
        // An ASSERT because the next line dereferences the entry. A name missing from the
        // catalogue therefore ends the test here, and the classes after it are not compared in
        // that run.
        ASSERT_NE(e, nullptr) << c.name;
        auto d = e->make();
        // The id is held in two places, the catalogue entry and the dialog itself, and both must
        // agree with the table.
        EXPECT_EQ(e->templateId, c.templateId) << c.name;
        EXPECT_EQ(d->TemplateId(), c.templateId) << c.name;
        // Every caption alike, CLsvBp's misspelt one corrected.
        EXPECT_EQ(d->Template().caption, "Linear Sweep Voltammetry Parameters") << c.name;
        EXPECT_EQ(test::Describe(*d), ExpectedExchange(c)) << c.name;
        EXPECT_EQ(test::DescribeFields(*d), ExpectedFields(c)) << c.name;
    }
}

// The lists, written out: count, first and last row, rows between.
TEST(LsvFamily, ListsHoldTheRowsTheyAreNamedFor)
{
    struct Case {
        const char* list;
        size_t count;
        std::vector<std::pair<size_t, const char*>> rows;
    };
    // The counts follow from the notation. A 1-5-2 ladder has three rows per decade plus the
    // closing one, so 1.e-001 to 1.e-012 is 11 * 3 + 1 = 34 rows, with 1.e-003 at row 6. The
    // ladder down to 5.e-011 has 7 * 3 + 1 rows to 1.e-010 and one more, 23 in all.
    const Case cases[] = {
        {k125, 34, {{0, "1.e-001"}, {1, "5.e-002"}, {6, "1.e-003"}, {31, "5.e-012"}, {33, "1.e-012"}}},
        {k02, 34, {{0, "2.e-001"}, {2, "4.e-002"}, {3, "1.e-002"}, {7, "5.e-004"}, {33, "1.e-012"}}},
        {kDecade, 12, {{0, "1.e-001"}, {11, "1.e-012"}}},
        {kPw, 10, {{0, "2.e-001"}, {1, "1.e-002"}, {9, "1.e-010"}}},
        {kHh, 8, {{0, "1.e-002"}, {7, "1.e-009"}}},
        {kSeven, 7, {{0, "1.e-003"}, {3, "1.e-006"}, {6, "1.e-009"}}},
        {kTen, 10, {{0, "1.e-003"}, {9, "1.e-012"}}},
        {kDt, 23, {{0, "1.e-003"}, {1, "5.e-004"}, {21, "1.e-010"}, {22, "5.e-011"}}},
        {kE2Decades, 7, {{0, "1.e-001"}, {6, "1.e-007"}}},
        {kE2Ladder, 28, {{0, "1.e-001"}, {27, "1.e-010"}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> items = ListItems(c.list);
        // The size has to be right before rows are read, since the subscripts below are not
        // checked and a short list would be read past its end.
        ASSERT_EQ(items.size(), c.count) << c.list;
        for (const auto& [k, text] : c.rows) EXPECT_EQ(items[k], text) << c.list << " row " << k;
    }
}

// The option boxes' captions: "id" or "id:threshold", the threshold being the scan rate the
// caption names.
TEST(LsvFamily, OptionBoxesCarryTheirCaptionsAndThresholds)
{
    // Controls are found by id, so the order of the boxes within a string does not matter. A box
    // with no colon has a caption without a threshold.
    const std::pair<const char*, const char*> cases[] = {
        {"CLsvPw", "1114 523:0.01"},
        {"CLsvPwA", "1114 523:0.01 1062:0.25"},
        {"CLsvQz", "523:0.01 1113:1"},
        {"CLsvQzA", "523:0.01 1062:0.25 1111:0.5 1113:0.25"},
        {"CLsvQzB", "1114 523:0.01 1062:0.25 1113:0.25"},
        {"CLsvWk", "523:0.01"},
        {"CLsvWkA", "1114 523:0.01 1062:0.5 1111:0.2"},
        {"CLsvWkB", "1114 523:0.01 1062:0.5 1111:0.5"},
        {"CLsvDt00C", "523:0.01 1062:0.1 1114"},
        {"CLsvSm00B", "1062:0.1 1111:0.5"},
        {"CLsvSm00C", "523:0.01 1062:0.1"},
        {"CLsvBpA", "523:0.01 1062:0.5 1111:0.2"},
        {"CLsvBpB", "1114 523:0.005 1062:0.5 1111:0.5"},
        {"CLsvBpC", "1114 523:0.005 1062:0.25"},
        {"CLsvDt02C", "1114 523:0.005 1062:0.1"},
        {"CLsvDt02D", "1063:25 1114 523:0.005 1062:0.1"},
        {"CLsvSm02B", "1062:0.1 1063 1111:0.5"},
    };
    for (const auto& [name, boxes] : cases) {
        auto d = FindSeriesDialog(name)->make();
        std::istringstream in(boxes);
        for (std::string word; in >> word;) {
            // For "523:0.01" this gives id 523 and text "0.01". For "1114" find returns npos, and
            // substr(0, npos) is then the whole word, so the id still converts and the threshold
            // stays empty.
            const size_t colon = word.find(':');
            const int id = std::stoi(word.substr(0, colon));
            const std::string t = colon == std::string::npos ? "" : word.substr(colon + 1);
            // The threshold is kept as text and pasted in as written, which avoids any question of
            // number formatting. An id that none of the lines below knows leaves the caption
            // empty, and the comparison then fails unless the control has no caption either.
            std::string caption;
            if (id == 523) caption = "&Auto Sens if Scan Rate <= " + t + " V/s";
            if (id == 1062) caption = "Auxiliary Signal Recording if Scan Rate <= " + t + " V/s";
            if (id == 1111) caption = "High Resolution ADC if Scan Rate <= " + t + " V/s";
            // CLsvQz writes its threshold without a space, "1V/s", while the other QCM boxes have
            // one. The captions are compared character by character, so the difference has to be
            // spelt out.
            if (id == 1113) caption = t == "1" ? "QCM on if Scan Rate <= 1V/s" : "QCM on if Scan Rate <= " + t + " V/s";
            if (id == 1114) caption = "&Open Circuit Potential as the Center Potential";
            // CLsvSm02B has the short caption and CLsvDt02D the long one. The long text is fixed,
            // "is" and the two trailing spaces included, so the 25 in the table merely selects it
            // and is not inserted.
            if (id == 1063)
                caption = t.empty() ? "Swap Electrode 1 and 2" : "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s  ";
            const platform::ControlTemplate* c = d->Template().Find(id);
            ASSERT_NE(c, nullptr) << name << " " << id;
            EXPECT_EQ(c->caption, caption) << name << " " << id;
        }
    }
}

// ---------------------------------------------------------------- ranges and exchange order

TEST(LsvFamily, FieldsAcceptAndRefuseAsTheirRangesSay)
{
    // CLsvQz and CLsvWkA have the same scan rate limits, so this one text serves the rows of both.
    const char* wkaRate = "Enter a number between 1e-006 and 20000.";
    const char* wkaSample = "Enter a number between 1e-006 and 0.064.";
    // Limits are inclusive: 20000, 0.064, 0.005 and the lower limit 0.001 pass, while the values
    // just beyond them are refused. CLsvMu shows its two limits apart, with 3.276 accepted in box
    // 134 and 2.1 refused in box 535. The 204 in the differential rows is the radio button three
    // after 201, Diff Scan, needed because box 1257 opens disabled.
    ExpectTyped({
        {"CLsvWkA", {{137, "20000"}}, ""},
        {"CLsvWkA", {{137, "20001"}}, wkaRate},
        {"CLsvWkA", {{138, "0.064"}}, ""},
        {"CLsvWkA", {{138, "0.0641"}}, wkaSample},
        // Both out of range: CLsvQz reports the scan rate, CLsvWkA the sample interval.
        {"CLsvQz", {{137, "20001"}, {138, "0.06"}}, wkaRate},
        {"CLsvWkA", {{137, "20001"}, {138, "0.0641"}}, wkaSample},
        {"CLsvBt", {{137, "0.006"}}, "Enter a number between 1e-006 and 0.005."},
        {"CLsvBt", {{137, "0.005"}}, ""},
        {"CLsvSm00C", {{137, "0.0005"}}, "Enter a number between 0.001 and 10000."},
        {"CLsvSm00C", {{137, "0.001"}}, ""},
        // Differential E, enabled by Diff Scan.
        {"CLsvBpB", {{1257, "0.2"}}, "", 204},
        {"CLsvBpB", {{1257, "0.21"}}, "Enter a number between -0.2 and 0.2.", 204},
        {"CLsvMu", {{535, "2.1"}}, "Enter a number between -2 and 2."},
        {"CLsvMu", {{134, "3.276"}}, ""},
        {"CLsvFy", {{138, "0.021"}}, "Enter a number between 0.001 and 0.02."},
    });
}

// ---------------------------------------------------------------- one electrode

std::vector<int> Channels(Dialog& d)
{
    // The eight channel boxes have consecutive ids from 1744, so element k is the box of channel k
    // + 1. The check states are kept as numbers, so whole rows can be compared and printed on
    // failure.
    std::vector<int> v;
    for (int k = 0; k < 8; ++k) v.push_back(d.Item(1744 + k).GetCheck());
    return v;
}

// The table has no list name for this class, so its eleven rows are checked on the control while
// the dialog is open.
TEST(LsvFamily, BtHasNoQuietTimeAndItsTemplatesList)
{
    ScriptedHost host;
    host.Install();
    CLsvBt d;
    // The last of the eleven rows, to show that a position at the very end of the list is still
    // selected on opening.
    d.m_nSensIndex = 10;
    // A script must be queued before DoModal, which plays it. The checks sit inside Do steps
    // because the controls are there to ask only while the dialog is open.
    host.QueueDialog(DialogScript(858)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.HasControl(139));
                             EXPECT_EQ(dd.Item(321).GetCount(), 11);
                             EXPECT_EQ(dd.Item(321).GetItemText(0), "1.0e+1");
                             EXPECT_EQ(dd.Item(321).GetItemText(10), "1.0e-9");
                             EXPECT_EQ(dd.Item(321).GetCurSel(), 10);
                         })
                         .Cancel());
    d.DoModal();
}

TEST(LsvFamily, BtPinsTheCurrentChannelAndAllFollowsTheChannels)
{
    ScriptedHost host;
    host.Install();
    // Element 2 is CH3, box 1746, matching the zero-based m_nCurChannel = 2 set below.
    const std::vector<int> onlyCh3{0, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<int> every(8, 1);
    CLsvBt d;
    // OK has to pass the range checks, so both values are chosen inside this class's narrow
    // limits: 1e-06 to 0.005 for the rate and 0.0002 to 0.064 for the interval.
    d.m_fScanRate = 0.001f;
    d.m_fSampleInterval = 0.001f;
    d.m_nCurChannel = 2;
    host.QueueDialog(DialogScript(858)
                         .Do([&](Dialog& dd) { EXPECT_EQ(Channels(dd), onlyCh3); })
                         .Click(1746)
                         .Do([&](Dialog& dd) { EXPECT_EQ(Channels(dd), onlyCh3); })
                         .Click(1752)
                         .Do([&](Dialog& dd) { EXPECT_EQ(Channels(dd), every); })
                         .Click(1752)
                         .Do([&](Dialog& dd) { EXPECT_EQ(Channels(dd), onlyCh3); })
                         .Click(1744)
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // The result of the whole sequence: the click on 1746 changes nothing, All ticks the eight
    // boxes, All again leaves CH3 alone, and the click on 1744 adds CH1. Hence elements 0 and 2
    // are set.
    EXPECT_EQ(std::vector<int>(d.m_bApplyCh.begin(), d.m_bApplyCh.end()), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0}));

    // The seven other channels ticked one by one: the All box shows what m_bApplyAll holds,
    // and the next click on it clears every channel but CH3.
    CLsvBt seven;
    seven.m_fScanRate = 0.001f;
    seven.m_fSampleInterval = 0.001f;
    seven.m_nCurChannel = 2;
    DialogScript script(858);
    // Channel 2 is left out because it is the current one and is ticked already when the dialog
    // opens.
    for (int k : {0, 1, 3, 4, 5, 6, 7}) script.Click(1744 + k);
    script.Do([&](Dialog& dd) {
        EXPECT_EQ(Channels(dd), every);
        // Box 1752 has not been clicked up to here. It is checked because the last of the seven
        // channels completed the set.
        EXPECT_EQ(dd.Item(1752).GetCheck(), 1);
    });
    script.Click(1752).Do([&](Dialog& dd) {
        EXPECT_EQ(Channels(dd), onlyCh3);
        EXPECT_EQ(dd.Item(1752).GetCheck(), 0);
    });
    script.Ok();
    host.QueueDialog(std::move(script));
    ASSERT_EQ(seven.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(seven.m_bApplyAll, 0);
    EXPECT_EQ(std::vector<int>(seven.m_bApplyCh.begin(), seven.m_bApplyCh.end()), onlyCh3);
}

TEST(LsvFamily, OpenCircuitCentreBoxOpensFromItsMemberAndReturnsItsState)
{
    ScriptedHost host;
    host.Install();
    // The first pass leaves the box alone and must return the 1 it was given; the second clicks
    // once and must return 0. Together they show that the value really travels both ways.
    for (bool click : {false, true}) {
        CLsvDt00C d;
        d.m_bOcpCenter = 1;
        DialogScript script(745);
        script.Do([](Dialog& dd) {
            test::TypeMinimums(dd);
            EXPECT_EQ(dd.Item(1114).GetCheck(), 1);
        });
        if (click) script.Click(1114);
        script.Ok();
        host.QueueDialog(std::move(script));
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d.m_bOcpCenter, click ? 0 : 1);
    }
}

// With eight rows the valid positions are 0 to 7, so 8 is the first one beyond. The box then opens
// with nothing selected, and OK writes -1 over the 8, so a caller must be ready for -1 in this
// member.
TEST(LsvFamily, SensitivityPositionBeyondTheListComesBackNone)
{
    ScriptedHost host;
    host.Install();
    CLsvHhA d; // eight rows
    d.m_nSensIndex = 8;
    host.QueueDialog(DialogScript(608)
                         .Do([](Dialog& dd) {
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(321).GetCount(), 8);
                             EXPECT_EQ(dd.Item(321).GetCurSel(), -1);
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_nSensIndex, -1);
}

// ---------------------------------------------------------------- Electrode 2

TEST(LsvFamily, ScanBoxDisablesTheSecondPotentialAndOneClickEnablesIt)
{
    ScriptedHost host;
    host.Install();
    // These are the four kind 1 classes, the ones with both an On box, 521, and a Scan box, 538.
    for (const char* name : {"CLsvHh02", "CLsvHh02A", "CLsvDt02", "CLsvSm02"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        ASSERT_NE(e, nullptr) << name;
        // The bag hands members to the dialog by name and brings them back the same way. Starting
        // with Scan set makes box 522 open disabled, and the single click on 538 clears the flag,
        // which the bag must show as 0 afterwards.
        MemberBag bag{{"m_bE2Scan", {1}}};
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 test::TypeMinimums(dd);
                                 EXPECT_FALSE(dd.Item(522).IsEnabled()) << name;
                             })
                             .Click(538)
                             .Do([name](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()) << name; })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, bag), platform::IDOK) << name << ": " << host.LastMessageText();
        EXPECT_EQ(bag["m_bE2Scan"][0], 0) << name;
    }
}

TEST(LsvFamily, ModeDialogsDeriveTheModeAndKeepTheFlagsTheCallerReads)
{
    ScriptedHost host;
    host.Install();
    // The five kind 3 classes. Their mode is worked out on opening from the separate flags passed
    // in, and the flags are what the caller reads back.
    for (const char* name : {"CLsvBpB", "CLsvBpC", "CLsvDt02C", "CLsvDt02D", "CLsvSm02B"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        ASSERT_NE(e, nullptr) << name;
        // On and Diff Scan set: Diff Scan wins, and OK without a click returns both flags.
        MemberBag both{{"m_bE2On", {1}}, {"m_bE2DiffScan", {1}}};
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 test::TypeMinimums(dd);
                                 // Radio positions count from 201, so 3 is button 204, Diff Scan.
                                 // In that mode the differential box 1257 is enabled and the
                                 // constant potential box 522 is not.
                                 EXPECT_EQ(dd.GetRadioIndex(201), 3) << name;
                                 EXPECT_TRUE(dd.Item(1257).IsEnabled()) << name;
                                 EXPECT_FALSE(dd.Item(522).IsEnabled()) << name;
                             })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, both), platform::IDOK) << name << ": " << host.LastMessageText();
        // The mode shown is a single choice, yet m_bE2On must come back as 1 next to
        // m_bE2DiffScan. Rebuilding the flags from the mode alone on an untouched OK would risk
        // losing one of them.
        EXPECT_EQ(both["m_bE2On"][0], 1) << name;
        EXPECT_EQ(both["m_bE2DiffScan"][0], 1) << name;

        // Constant E, then Off: every flag clear and both fields disabled.
        MemberBag off{{"m_bE2Scan", {1}}};
        // Going through Constant E, button 202, first proves that box 522 can be enabled, so
        // finding it disabled after Off is an effect of that click and not merely the opening
        // state.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .Click(202)
                             .Do([name](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()) << name; })
                             .Click(201)
                             .Do([name](Dialog& dd) {
                                 EXPECT_FALSE(dd.Item(522).IsEnabled()) << name;
                                 EXPECT_FALSE(dd.Item(1257).IsEnabled()) << name;
                             })
                             .Ok());
        ASSERT_EQ(RunSeriesDialog(name, off), platform::IDOK) << name << ": " << host.LastMessageText();
        // The bag went in with m_bE2Scan alone. The other names can be read here because the run
        // adds the dialog's members to the bag; indexing an entry that had not been filled would
        // be undefined.
        for (const char* flag : {"m_bE2On", "m_bE2Scan", "m_bE2DiffScan", "m_nE2Mode"})
            EXPECT_EQ(off[flag][0], 0) << name << " " << flag;
    }
}

// The two boxes use different lists in this class. Box 321 has twelve decades down to 1.e-012
// while box 510 stops after seven, so a position from 7 to 11 is valid in the first and out of
// range in the second.
TEST(LsvFamily, BpSecondElectrodeListEndsAtTenToTheMinusSeven)
{
    ScriptedHost host;
    host.Install();
    CLsvBp d;
    host.QueueDialog(DialogScript(204)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(510).GetCount(), 7);
                             EXPECT_EQ(dd.Item(510).GetItemText(6), "1.e-007");
                             EXPECT_EQ(dd.Item(321).GetItemText(11), "1.e-012");
                         })
                         .Cancel());
    d.DoModal();
}

// ---------------------------------------------------------------- electrodes 2 to 8

TEST(LsvFamily, FyDisablesThePotentialOfAScanningElectrode)
{
    ScriptedHost host;
    host.Install();
    CLsvFy d;
    d.m_bElectrodeScan[1] = 1; // electrode 3
    host.QueueDialog(DialogScript(847)
                         .Do([](Dialog& dd) {
                             // The neighbours 522 and 532, electrodes 2 and 4, must stay enabled:
                             // a Scan flag affects its own electrode's potential and no other.
                             EXPECT_TRUE(dd.Item(522).IsEnabled());
                             EXPECT_FALSE(dd.Item(535).IsEnabled());
                             EXPECT_TRUE(dd.Item(532).IsEnabled());
                             test::TypeMinimums(dd);
                         })
                         .Click(1200)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(535).IsEnabled()); })
                         .Click(1701) // AC Coupling and Gain 10 of electrode 5: plain boxes
                         .Click(1698)
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_bElectrodeScan[1], 0);
    // The subscript is the distance from the first id of each group: 1701 is element 0 of the AC
    // coupling boxes, and 1698 is element 1 of the gain boxes that start at 1697. The other
    // elements must stay 0.
    EXPECT_EQ(d.m_bAcCoupling, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(d.m_bGain10, (std::array<int, 4>{0, 1, 0, 0}));
}

TEST(LsvFamily, AllOnOpensCheckedWhenEveryElectrodeIsOnAndTwoClicksClearAndSet)
{
    ScriptedHost host;
    host.Install();
    CLsvMu d;
    // The seven flags are set, and m_bAllOn is not touched, so the checked state of box 531 on
    // opening has to come from the electrodes.
    d.m_bElectrodeOn.fill(1);
    // Reads through kOn because the ids have gaps. The row is compared as a whole after each
    // click: seven zeros, then seven ones.
    auto ons = [](Dialog& dd) {
        std::vector<int> v;
        for (int id : kOn) v.push_back(dd.Item(id).GetCheck());
        return v;
    };
    host.QueueDialog(DialogScript(426)
                         .Do([&](Dialog& dd) {
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(531).GetCheck(), 1);
                         })
                         .Click(531)
                         .Do([&](Dialog& dd) { EXPECT_EQ(ons(dd), std::vector<int>(7, 0)); })
                         .Click(531)
                         .Do([&](Dialog& dd) { EXPECT_EQ(ons(dd), std::vector<int>(7, 1)); })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_bElectrodeOn, (std::array<int, 7>{1, 1, 1, 1, 1, 1, 1}));
}

TEST(LsvFamily, CopyAllPotentialChecksItsEditAndCopiesOnlyAGoodValue)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        const char* typed;
        const char* message; // "" none
        float each;          // every electrode potential afterwards
    };
    // Box 541 accepts -2 to 2. The three rows are a good value, a number out of range and text
    // that is no number, each of the last two with its own message. After a refusal the electrodes
    // must still hold the 0.25 they started with.
    const Case cases[] = {
        {"1.5", "", 1.5f},
        {"2.5", "Enter a number between -2 and 2.", 0.25f},
        {"abc", "Enter a number.", 0.25f},
    };
    for (const Case& c : cases) {
        CLsvMu d;
        d.m_fElectrodeE.fill(0.25f);
        std::vector<std::string> shown;
        // The host is shared by the three passes, so its records are cleared here. Otherwise the
        // message count below would include the box from the pass before.
        host.ClearRecords();
        // The value is typed in box 541 and the copy is started by button 1760. The edits are read
        // inside the script because they are gone once the dialog has closed.
        host.QueueDialog(DialogScript(426)
                             .SetText(541, c.typed)
                             .Click(1760)
                             .Do([&shown](Dialog& dd) {
                                 for (int id : kE) shown.push_back(dd.GetItemText(id));
                             })
                             .Cancel());
        d.DoModal();
        if (*c.message) {
            ASSERT_EQ(host.MessageBoxes().size(), 1u) << c.typed;
            EXPECT_EQ(host.LastMessageText(), c.message) << c.typed;
        } else {
            EXPECT_TRUE(host.MessageBoxes().empty()) << c.typed << ": " << host.LastMessageText();
        }
        // The dialog was cancelled, so a 1.5 found here was stored by the button click itself and
        // did not wait for OK. Exact comparison is fine, as 1.5 and 0.25 are both exact in a
        // float.
        for (float v : d.m_fElectrodeE) EXPECT_EQ(v, c.each) << c.typed;
        const std::string text = c.each == 1.5f ? "1.5" : "0.25";
        EXPECT_EQ(shown, std::vector<std::string>(7, text)) << c.typed;
    }
}

TEST(LsvFamily, AllRowKeepsATypedInitialPotential)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CLsvMu", "CLsvMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        ASSERT_NE(e, nullptr);
        // The three controls of the All row: On, Scan and the sensitivity list. The list needs a
        // selection where the boxes need a click, hence the branch below.
        for (int click : {531, 1206, 517}) {
            auto d = e->make();
            DialogScript script(e->templateId);
            // The 0.7 is typed after the minimums so that they cannot replace it. At this point it
            // exists in the edit but has not been exchanged to the member, so a handler that
            // refreshed the whole dialog from its members would wipe it out. The test guards
            // against that.
            script.Do([](Dialog& dd) { test::TypeMinimums(dd); }).SetText(134, "0.7");
            if (click == 517) script.Select(517, 5);
            else script.Click(click);
            script.Do([&](Dialog& dd) { EXPECT_EQ(dd.GetItemText(134), "0.7") << name << " " << click; }).Cancel();
            host.ClearRecords();
            host.QueueDialog(std::move(script));
            d->DoModal();
            // A handler that validated the whole dialog could also raise a message box, so none
            // may appear.
            EXPECT_TRUE(host.MessageBoxes().empty()) << name << ": " << host.LastMessageText();
        }
    }
}

// The seven-row list starts at 1.e-003, so position 3 is 1.e-006. Box 517 already opens there, and
// the script therefore selects 0 first, which makes the later choice of 3 a real change.
TEST(LsvFamily, FourthAllSensitivitySetsEveryElectrodeBox)
{
    ScriptedHost host;
    host.Install();
    CLsvMuA d;
    host.QueueDialog(DialogScript(686)
                         .Do([](Dialog& dd) {
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(517).GetCurSel(), 3); // the constructor's position
                         })
                         .Select(517, 0)
                         .Select(517, 3)
                         .Do([](Dialog& dd) {
                             // Compares the text of the selected row as well as, further down, the
                             // stored position, so a box filled with a different list would be
                             // noticed even if its position were 3.
                             for (int id : kSens) {
                                 platform::Control c = dd.Item(id);
                                 EXPECT_EQ(c.GetItemText(c.GetCurSel()), "1.e-006") << id;
                             }
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_nElectrodeSensIndex, (std::array<int, 7>{3, 3, 3, 3, 3, 3, 3}));
}

} // namespace
} // namespace qrx

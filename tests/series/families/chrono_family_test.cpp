// The chronoamperometry, chronocoulometry and bulk electrolysis dialogs of the other series
// against a second transcription (their tables typed a second time), and the family's pins: step,
// potential and interval limits, the "All" row of the multi-channel dialogs, the second
// electrode's Step box, the list selectors and the sensitivity kept by selection.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/pulse_step_dialogs/chrono_be_dialogs.h"
#include "series/pulse_step_dialogs/chrono_ca_dialogs.h"
#include "series/pulse_step_dialogs/chrono_cc_dialogs.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- second transcription

std::string Num(double v)
{
    // A stream left at its defaults writes six significant digits and switches to an exponent for
    // small values, so 0.0002 stays "0.0002" while 2e-5 gets an exponent. The result is compared
    // as text with test::Describe, so a change of precision or format here would break the
    // comparison without a limit having changed.
    std::ostringstream s;
    s << v;
    return s.str();
}
// Gives a closed interval without spaces, such as "[-3.276,3.276]". NumberOfSteps searches the
// finished strings for such brackets, though those of the steps are built in Token.
std::string Range(double lo, double hi) { return "[" + Num(lo) + "," + Num(hi) + "]"; }

// The ranges of one class, as its class table gives them, typed a second time.
struct Limits {
    // The transcripts fill this struct by position: {10, 0, 320, 0.001, 2e-5, 10} means e = 10, e2
    // = 0, 320 steps, a pulse width from 0.001 and a sample interval from 2e-5 to 10. A field
    // inserted or moved here would silently shift the numbers of each such initializer.
    double e = 0;  // High, Init, Low (or Final) E
    double e2 = 0; // electrode potentials and E2-8
    // The lower bound is fixed at 1 in Token, so a class differs in its upper bound alone: 2, 32
    // or 320 in the tables below.
    int steps = 0; // 1..steps
    double pw = 0; // pulse width minimum (maximum 1000)
    // Lower and upper bound of the sample interval, control 138. Both vary by class, unlike the
    // pulse width, whose maximum is a constant in Token.
    double siLo = 0, siHi = 0;
};

// "id:kind[range]" for one control of a chronoamperometry or chronocoulometry dialog.
std::string Token(const Limits& l, int id)
{
    // The letter after the colon is the kind: i for an integer, f for a number, r for the radio
    // group, l for a list and c for a check box. With e = 10, id 134 becomes "134:f[-10,10]".
    const std::string s = std::to_string(id);
    switch (id) {
    case 128: return s + ":i[1," + std::to_string(l.steps) + "]";
    case 134:
    case 135:
    case 149:
    case 150: return s + ":f" + Range(-l.e, l.e);
    case 522:
    case 535:
    case 532:
    case 523:
    case 536:
    case 533:
    case 529:
    case 534: return s + ":f" + Range(-l.e2, l.e2);
    case 152: return s + ":f" + Range(l.pw, 1000);
    case 138: return s + ":f" + Range(l.siLo, l.siHi);
    case 139: return s + ":f[0,100000]";
    case 201: return s + ":r";
    default: break;
    }
    // Lists are 321, 436 and the run 510 to 517, which covers the electrode sensitivities and the
    // one of the All row.
    if (id == 321 || id == 436 || (id >= 510 && id <= 517)) return s + ":l";
    // An id not named above counts as a check box. A new numeric control therefore needs its own
    // case, or it would be described as ":c" without a range.
    return s + ":c";
}

std::string Exchange(const Limits& l, const std::vector<int>& ids)
{
    // The tokens keep the order of `ids`, which makes the order of the exchange part of what is
    // compared. That order decides which of two wrong values is reported first, as the CCcBp and
    // CCcWk cases further down show.
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : " ") + Token(l, id);
    return out;
}

// Template-order members of the chronoamperometry base template.
std::string CaBase(const std::string& sensList)
{
    // Each entry is "control=member", with the name of the list in angle brackets for a combo. The
    // order here is that of the template and differs from the exchange order: Init E leads here,
    // while the `base` exchange order starts with the steps.
    return "134=m_fInitE; 149=m_fHighE; 150=m_fLowE; 436=m_nInitPolarity<step polarity>; 128=m_nSteps; "
           "152=m_fPulseWidth; 138=m_fSampleInterval; 139=m_fQuietTime; 321=m_nSensitivity<" +
           sensList + ">";
}
// The "Electrode 2" group of the two-electrode dialogs, with its Step box inside or not.
std::string E2(const std::string& list, bool step538)
{
    // The parts start with "; " so they can be appended to a finished base. With step538 false no
    // Step entry is written; the hand-held dialogs then append their own 1233, and CCaBp, CCaBpA
    // and CCaDt02 have none.
    return "; 522=m_fE2; 510=m_nE2Sens<" + list + ">; 521=m_bE2On" + (step538 ? "; 538=m_bE2Step" : "");
}

// These names are more than labels: ListItems turns such a name into rows. This one runs 1.e-003,
// 1.e-004, 1.e-005, 1.e-006 and on to 1.e-009, seven rows, which is why index 3 means "1.e-006" in
// the tests of the All sensitivity.
const char* kDec3To9 = "decades 1.e-003 to 1.e-009";
const char* kDec2To9 = "decades 1.e-002 to 1.e-009";
const char* kDec1To12 = "decades 1.e-001 to 1.e-012";
const char* kDec3To12 = "decades 1.e-003 to 1.e-012";
// Three rows a decade and one closing row: the eleven decades from 1.e-001 to 1.e-012 give 11 * 3
// + 1 = 34 rows, the count that ListSelectorsAndLengths expects.
const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
const char* kDt = "1-5-2 ladder 1.e-003 to 5.e-011";

// Electrodes 2..8: controls by electrode, and the slot each sensitivity combo fills.
const int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
// This and the neighbouring arrays are indexed from 0 for electrode 2, so index k belongs to
// electrode k + 2. They must stay parallel, because ElectrodeFields reads them with one index.
const int kStep[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// The potential controls are not numbered in electrode order: index 2, electrode 4, is 532, and
// index 3, electrode 5, is 523.
const int kE[7] = {522, 535, 532, 523, 536, 533, 529};
const int kSensOfElectrode[7] = {510, 511, 512, 513, 514, 515, 516};
// Electrodes 6 and 7 are crossed: index 4 (electrode 6, combo 514) fills slot 5 and index 5
// (electrode 7, combo 515) fills slot 4. Sorting this array would make the transcripts disagree
// with the dialogs for these two.
const int kSlotOfElectrode[7] = {0, 1, 2, 3, 5, 4, 6};

// Builds the four entries of electrode k + 2. For k = 4, electrode 6, the result names
// 536=m_fElecE[4], 514=m_nElecSens[5], 527=m_bElecOn[4] and 1203=m_bElecStep[4]: the sensitivity
// alone uses the crossed slot.
std::string ElectrodeFields(int k)
{
    const std::string i = std::to_string(k);
    return "; " + std::to_string(kE[k]) + "=m_fElecE[" + i + "]; " + std::to_string(kSensOfElectrode[k]) +
           "=m_nElecSens[" + std::to_string(kSlotOfElectrode[k]) + "]<" + kDec3To9 + ">; " + std::to_string(kOn[k]) +
           "=m_bElecOn[" + i + "]; " + std::to_string(kStep[k]) + "=m_bElecStep[" + i + "]";
}
// Here k counts from electrode 5, while m_bElecOn counts from electrode 2, hence the offset of 3.
// For k = 2, electrode 7, the entries are 1703=m_bAcCoupling[2], 1699=m_bGain10[2] and
// 528=m_bElecOn[5].
std::string FyOuterFields(int k)
{
    const std::string i = std::to_string(k);
    return "; " + std::to_string(1701 + k) + "=m_bAcCoupling[" + i + "]; " + std::to_string(1697 + k) + "=m_bGain10[" +
           i + "]; " + std::to_string(kOn[k + 3]) + "=m_bElecOn[" + std::to_string(k + 3) + "]";
}
// The All row closes the field list of the Mu dialogs. FyFields does not append it, so the Fy
// transcripts have no All controls.
const char* kAllFields = "; 534=m_fAllE; 517=m_nAllSens<decades 1.e-003 to 1.e-009>; 531=m_bAllOn; 1206=m_bAllStep";

// Mu, Fy: base, E1 On, [Independent Cell], mode radios, electrodes, All.
std::string MuFields(const std::string& base, bool independentCell, const char* mode)
{
    // `mode` is the member behind the radio group 201, m_nStepMode in chronoamperometry and
    // m_nScanMode in chronocoulometry. The Independent Cell box stands before the radios and is
    // present in the MuA classes but not in the plain Mu ones.
    std::string s = base + "; 1012=m_bE1On" + (independentCell ? "; 1449=m_bIndependentCell" : "") + "; 201=" + mode;
    for (int k = 0; k < 7; ++k) s += ElectrodeFields(k);
    return s + kAllFields;
}
std::string FyFields(const std::string& base, const char* mode)
{
    // Three full electrodes (2 to 4) come first, then four reduced ones (5 to 8). Independent Cell
    // and the mode radios close the list here, whereas MuFields has them ahead of the electrodes.
    std::string s = base + "; 1012=m_bE1On";
    for (int k = 0; k < 3; ++k) s += ElectrodeFields(k);
    for (int k = 0; k < 4; ++k) s += FyOuterFields(k);
    return s + "; 1449=m_bIndependentCell; 201=" + mode;
}

// One expected dialog. `exchange` lists ids with kinds and ranges in exchange order, and `fields`
// pairs ids with members and lists in template order, so an error in a limit and an error in a
// binding show up in different strings.
struct Transcript {
    std::string className;
    int templateId;
    std::string caption, exchange, fields;
};

// `a` is taken by value, so the shared id lists of the tables stay unchanged when a class appends
// its own controls.
std::vector<int> Ids(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Transcript>& CaTranscripts()
{
    // The lambda runs once, on the first call, and the table then lives to the end of the program.
    // Callers may keep references into it.
    static const std::vector<Transcript> t = [] {
        const std::string cap = "Chronoamperometry Parameters", capFor = "Parameters for Chronoamperometry";
        // Appended where a class has the auxiliary signal box. Its place in the strings varies:
        // CCaPwA exchanges 1062 last, while the classes with auxFirst exchange it first.
        const std::string aux005 = "; 1062=m_bAuxSignal";
        const std::vector<int> base = {128, 149, 134, 150, 152, 139, 138, 436, 321};
        // Same controls as `base`, but polarity and sensitivity are exchanged ahead of the steps.
        // PwA, Qz and QzA use this order and append their option boxes behind it.
        const std::vector<int> polFirst = {436, 321, 128, 149, 134, 150, 152, 139, 138};
        const std::vector<int> auxFirst = {1062, 128, 149, 134, 150, 152, 139, 138, 436, 321};
        // Order of the two-electrode dialogs that exchange all boxes and lists before any number.
        // CCaDt02 uses it as it stands, and the two hand-held classes append their Step box 1233.
        const std::vector<int> hh02 = {521, 436, 321, 510, 128, 522, 149, 134, 150, 152, 139, 138};
        const std::vector<int> step538 = {1062, 128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538};
        // Within the sensitivity run 515 stands before 514, which is slot order: slot 4 belongs to
        // 515 and slot 5 to 514. The potentials that follow are in electrode order instead.
        const std::vector<int> mu = {521,  524, 525, 526, 527, 528, 530, 1199, 1200, 1201, 1202, 1203, 1204,
                                     1205, 436, 321, 510, 511, 512, 513, 515,  514,  516,  128,  522,  535,
                                     532,  523, 536, 533, 529, 149, 134, 150,  139,  138,  152,  201,  1012};
        // Steps and potentials stop at electrode 4 here. The tail holds the outer electrodes in
        // pairs, AC coupling before gain: 1701 with 1697 for electrode 5, up to 1704 with 1700 for
        // electrode 8.
        const std::vector<int> fy = {521, 524, 525,  526,  527,  528,  530,  1199, 1200, 1201, 436,  321,
                                     510, 511, 512,  128,  522,  535,  532,  149,  134,  150,  139,  138,
                                     152, 201, 1012, 1449, 1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700};
        // muL holds electrode 1 to 3.276 V but the others and the All potential to 2 V, so e and
        // e2 must not be merged. In muAL both are 10 V and the steps go up to 320.
        const Limits muL{3.276, 2, 32, 0.0002, 2e-5, 50}, muAL{10, 10, 320, 0.0001, 1e-6, 50};
        // A list that depends on a member is written as "selector value:list" pairs. Nothing
        // follows the last "else:", which stands for an empty list; ListSelectorsAndLengths checks
        // it with selector 5, where both combos have no rows.
        const std::string bpe = "m_nSensList 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
                                "2:2.e-001 and decades 1.e-002 to 1.e-012, else:";
        // Differs from `bpe` for selector 2 alone: 510 then starts at 1.e-001 while 321 starts at
        // 2.e-001. Both still have 12 rows, so a count would not tell them apart.
        const std::string bpe510 = "m_nSensList 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
                                   "2:decades 1.e-001 to 1.e-012, else:";
        // Each row gives the class, its template number, the caption, the exchange and the fields.
        // An entry "-=m_nSensList" is a member with no control number. Captions come in two
        // wordings, `cap` and `capFor`, and the rows keep whichever the dialog shows.
        return std::vector<Transcript>{
            {"CCaMu", 435, capFor, Exchange(muL, Ids(mu, {531, 1206, 517, 534})),
             MuFields(CaBase(kDec3To9), false, "m_nStepMode")},
            {"CCaMuA", 683, cap, Exchange(muAL, Ids(mu, {1449, 531, 1206, 517, 534})),
             MuFields(CaBase(kDec3To9), true, "m_nStepMode")},
            {"CCaFy", 841, cap, Exchange(muAL, fy), FyFields(CaBase(kDec3To9), "m_nStepMode")},
            {"CCaPw", 453, cap, Exchange({10, 0, 320, 0.001, 2e-5, 10}, base), CaBase("Pw list")},
            {"CCaPwA", 598, cap, Exchange({10, 0, 320, 0.0001, 5e-6, 10}, Ids(polFirst, {1062})),
             CaBase("PwA list") + aux005},
            {"CCaHh", 478, cap, Exchange({2, 0, 320, 0.001, 5e-5, 5}, base), CaBase(kDec3To9)},
            {"CCaHh02", 479, cap, Exchange({2, 2, 320, 0.001, 5e-5, 5}, Ids(hh02, {1233})),
             CaBase(kDec3To9) + E2(kDec3To9, false) + "; 1233=m_bE2Step"},
            {"CCaHhA", 605, cap, Exchange({2.4, 0, 320, 0.001, 1e-4, 5}, base), CaBase(kDec2To9)},
            {"CCaHh02A", 604, cap, Exchange({2.4, 2.4, 320, 0.001, 1e-4, 5}, Ids(hh02, {1233})),
             CaBase(kDec2To9) + E2(kDec2To9, false) + "; 1233=m_bE2Step"},
            {"CCaQz", 365, cap, Exchange({10, 0, 320, 0.0001, 5e-6, 10}, Ids(polFirst, {1113})),
             CaBase(kLadder) + "; 1113=m_bQcmOn"},
            {"CCaQzA", 584, cap, Exchange({10, 0, 320, 0.0001, 5e-6, 10}, Ids(polFirst, {1113, 1062})),
             CaBase(kLadder) + aux005 + "; 1113=m_bQcmOn"},
            {"CCaQzB", 776, cap, Exchange({10, 0, 320, 0.0001, 1e-6, 10}, Ids(auxFirst, {1113})),
             CaBase(kDec1To12) + aux005 + "; 1113=m_bQcmOn"},
            {"CCaWk", 138, cap, Exchange({10, 0, 2, 0.0001, 3e-6, 10}, {128, 149, 134, 150, 152, 139, 138, 321, 436}),
             CaBase(kLadder)},
            {"CCaWkA", 333, cap, Exchange({10, 0, 320, 0.0001, 2e-6, 10}, auxFirst), CaBase(kLadder) + aux005},
            {"CCaWkB", 526, cap, Exchange({10, 0, 320, 0.0001, 4e-7, 10}, auxFirst), CaBase(kLadder) + aux005},
            {"CCaBp", 182, cap,
             Exchange({10, 10, 2, 0.0001, 3e-6, 10}, {128, 522, 149, 134, 150, 152, 139, 138, 521, 436, 321, 510}),
             CaBase(kDec1To12) + E2("decades 1.e-001 to 1.e-007", false)},
            {"CCaBpA", 349, cap,
             Exchange({10, 10, 320, 0.0001, 2e-6, 10},
                      {1062, 521, 128, 522, 149, 134, 150, 152, 139, 138, 436, 321, 510}),
             CaBase(kLadder) + E2("1-5-2 ladder 1.e-001 to 1.e-010", false) + aux005},
            {"CCaBpB", 527, cap, Exchange({10, 10, 320, 0.0001, 4e-7, 10}, step538),
             CaBase(kLadder) + E2(kLadder, true) + aux005},
            {"CCaBpE", 895, cap,
             Exchange({10, 10, 320, 0.0001, 1e-6, 10},
                      {1062, 1063, 128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538}),
             CaBase(bpe) + E2(bpe510, true) + "; 1063=m_bSwapElectrodes" + aux005 + "; -=m_nSensList"},
            {"CCaDt", 183, cap, Exchange({2, 0, 2, 0.1, 0.005, 10}, base), CaBase(kDt)},
            {"CCaDt02", 370, cap, Exchange({2, 2, 2, 0.1, 0.005, 10}, hh02), CaBase(kDt) + E2(kDt, false)},
            {"CCaSm", 299, cap, Exchange({3.275, 0, 320, 0.1, 0.005, 10}, base), CaBase(kDec3To12)},
            {"CCaSm02", 502, capFor,
             Exchange({3.275, 3.275, 320, 0.1, 0.005, 10},
                      {128, 149, 134, 150, 152, 139, 138, 436, 321, 521, 510, 522, 538}),
             CaBase(kDec3To12) + E2(kDec3To12, true)},
            {"CCaSm00B", 556, cap, Exchange({10, 0, 320, 0.001, 2e-5, 10}, auxFirst), CaBase(kDec3To12) + aux005},
            {"CCaSm02B", 557, cap, Exchange({10, 10, 320, 0.001, 2e-5, 10}, step538),
             CaBase(kDec3To12) + E2(kDec3To12, true) + aux005},
        };
    }();
    return t;
}

// Chronocoulometry: template order Init E, Final E, steps, pulse width, sample interval, quiet
// time, sensitivity.
std::string CcBase(const std::string& list)
{
    // There is no polarity list, and a Final E takes the place of High E and Low E. Sample
    // interval and quiet time are in the same order as in CaBase.
    return "134=m_fInitE; 135=m_fFinalE; 128=m_nSteps; 152=m_fPulseWidth; 138=m_fSampleInterval; "
           "139=m_fQuietTime; 321=m_nSensitivity<" +
           list + ">";
}

const std::vector<Transcript>& CcTranscripts()
{
    static const std::vector<Transcript> t = [] {
        const std::string cap = "Chronocoulometry Parameters";
        // Order shared by the one-electrode classes except CCcBp and CCcBpA, which spell out their
        // own. The steps come first, so a wrong step count is reported before a wrong potential.
        const std::vector<int> single = {128, 135, 134, 152, 139, 138, 321};
        // Unlike the chronoamperometry order there is no 436, and Init E and Final E follow the
        // electrode potentials where High, Init and Low stand there. The crossed pair 515, 514 is
        // the same.
        const std::vector<int> mu = {521,  524, 525, 526, 527, 528, 530, 1199, 1200, 1201, 1202, 1203, 1204,
                                     1205, 321, 510, 511, 512, 513, 515, 514,  516,  128,  522,  535,  532,
                                     523,  536, 533, 529, 134, 135, 139, 138,  152,  201,  1012};
        const std::vector<int> fy = {521,  524,  525,  526,  527,  528,  530,  1199, 1200, 1201, 321, 510,
                                     511,  512,  128,  522,  535,  532,  134,  135,  139,  138,  152, 201,
                                     1012, 1449, 1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700};
        // The pulse width of CCcMu starts at 0.001, not at the 0.0002 of CCaMu; the other limits
        // of the two Mu classes agree. The MuA limits are the same in both techniques.
        const Limits muL{3.276, 2, 32, 0.001, 2e-5, 50}, muAL{10, 10, 320, 0.0001, 1e-6, 50};
        // CCcWkA chooses between two lists by m_nSensList, with the "else" branch filled, unlike
        // CCaBpE. Its selector therefore appears both in the list name and as a member without a
        // control.
        return std::vector<Transcript>{
            {"CCcMu", 436, "Parameters for Chronocoulometry", Exchange(muL, Ids(mu, {531, 1206, 517, 534})),
             MuFields(CcBase(kDec3To9), false, "m_nScanMode")},
            {"CCcMuA", 684, cap, Exchange(muAL, Ids(mu, {1449, 531, 1206, 517, 534})),
             MuFields(CcBase(kDec3To9), true, "m_nScanMode")},
            {"CCcFy", 842, cap, Exchange(muAL, fy), FyFields(CcBase(kDec3To9), "m_nScanMode")},
            {"CCcPw", 455, cap, Exchange({10, 0, 320, 0.001, 2e-5, 10}, single), CcBase("Pw list")},
            {"CCcHh", 486, cap, Exchange({2, 0, 320, 0.001, 5e-5, 10}, single), CcBase(kDec3To9)},
            {"CCcHhA", 606, cap, Exchange({2.4, 0, 320, 0.001, 1e-4, 5}, single), CcBase(kDec2To9)},
            {"CCcWk", 139, cap, Exchange({10, 0, 2, 0.0001, 3e-6, 10}, single), CcBase(kLadder)},
            {"CCcWkA", 334, cap, Exchange({10, 0, 320, 0.0001, 2e-6, 10}, single),
             CcBase("m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list") + "; -=m_nSensList"},
            {"CCcWkB", 513, "Parameters for Chronocoulometry", Exchange({10, 0, 320, 0.0001, 2e-6, 10}, single),
             CcBase("C or A/V ladder")},
            {"CCcBp", 185, cap, Exchange({10, 0, 2, 0.0001, 3e-6, 10}, {135, 134, 152, 139, 138, 128, 321}),
             CcBase(kDec1To12)},
            {"CCcBpA", 351, cap, Exchange({10, 0, 320, 0.0001, 2e-6, 10}, {321, 128, 135, 152, 139, 138, 134}),
             CcBase(kLadder)},
            {"CCcDt", 184, cap, Exchange({2, 0, 2, 0.1, 0.005, 10}, single), CcBase(kDt)},
            {"CCcSm", 308, cap, Exchange({3.275, 0, 2, 0.1, 0.005, 10}, single), CcBase(kDec3To12)},
            {"CCcSmB", 558, cap, Exchange({10, 0, 320, 0.001, 2e-5, 10}, single), CcBase("C or A/V decades")},
        };
    }();
    return t;
}

// Bulk electrolysis: exchange 503 504 134 477 138 (321 523); template order 134 477 138 503 504
// (321 523). CBeDt and CBeSm do not exchange 321.
Transcript Be(const char* name, int id, const char* caption, double preE, double e, double siLo, const char* list,
              bool exchanged, bool autoSens)
{
    // The ranges are written out here and not through Token, because ids mean other things in
    // these dialogs: 523 is the Auto Sens box, while Token would describe it as an electrode
    // potential. The preelectrolysis potential has its own limit, 3 V against 3.275 V in CBeSm.
    std::string ex = "503:f" + Range(-preE, preE) + " 504:f[0,100000] 134:f" + Range(-e, e) + " 477:f[0,100] 138:f" +
                     Range(siLo, 100);
    std::string fields = "134=m_fElectrolysisE; 477=m_fEndCurrentRatio; 138=m_fSampleInterval; 503=m_fPreelecE; "
                         "504=m_fPreelecTime";
    // Both conditions must hold for 321 to appear. For CBeDt and CBeSm a list name is passed with
    // `exchanged` false, so it leaves no trace in the strings; BulkElectrolysisSensitivity covers
    // how those two combos behave.
    if (list && exchanged) {
        ex += " 321:l";
        fields += std::string("; 321=m_nSensitivity<") + list + ">";
    }
    if (autoSens) {
        ex += " 523:c";
        fields += "; 523=m_bAutoSens";
    }
    return {name, id, caption, ex, fields};
}

const std::vector<Transcript>& BeTranscripts()
{
    static const std::vector<Transcript> t = [] {
        const char* cap = "Bulk Electrolysis with Coulometry Parameters";
        // Captions are compared exactly, so the differences among these rows matter: CBeQzA has
        // "coulometry" with a small c, and CBeSm lacks the word "Parameters".
        return std::vector<Transcript>{
            Be("CBePw", 454, cap, 10, 10, 0.01, nullptr, false, false),
            Be("CBePwA", 727, cap, 10, 10, 0.01, "PwA list", true, true),
            Be("CBeQzA", 726, "Bulk Electrolysis with coulometry Parameters", 10, 10, 0.01, kLadder, true, true),
            Be("CBeWk", 136, cap, 10, 10, 0.01, nullptr, false, false),
            Be("CBeDt", 181, cap, 2, 2, 0.1, kDt, false, false),
            Be("CBeSm", 307, "Bulk Electrolysis with Coulometry", 3, 3.275, 0.1, kDec3To12, false, false),
            Be("CBeSmB", 571, "Bulk Electrolysis Parameters", 10, 10, 0.1, kDec3To12, true, false),
        };
    }();
    return t;
}

std::vector<Transcript> AllTranscripts()
{
    // Starts from a copy of the first table, so the shared static tables are not extended when the
    // other two are appended.
    std::vector<Transcript> all = CaTranscripts();
    for (const auto* part : {&CcTranscripts(), &BeTranscripts()}) all.insert(all.end(), part->begin(), part->end());
    return all;
}

TEST(ChronoFamily, EveryClassMatchesTheSecondTranscription)
{
    const std::vector<Transcript> all = AllTranscripts();
    // The counts are pinned so that a row dropped from a table fails here, even if its class
    // vanished from the catalogue at the same time. They add up to 25 + 14 + 7 = 46.
    EXPECT_EQ(CaTranscripts().size(), 25u);
    EXPECT_EQ(CcTranscripts().size(), 14u);
    EXPECT_EQ(BeTranscripts().size(), 7u);
    // The family's 46 classes are in the catalogue, and no other class of these techniques.
    std::set<std::string> transcribed;
    for (const Transcript& t : all) transcribed.insert(t.className);
    // This loop goes from the catalogue to the tables and the next one from the tables to the
    // catalogue. Together they catch a class missing on either side.
    for (const TechniqueDialogEntry& e : SeriesDialogCatalogue()) {
        const std::string name = e.className;
        // rfind with position 0 can match only at the start of the name, so comparing with 0 is a
        // prefix test.
        if (name.rfind("CCa", 0) == 0 || name.rfind("CCc", 0) == 0 || name.rfind("CBe", 0) == 0) {
            EXPECT_TRUE(transcribed.count(name)) << name;
        }
    }
    for (const Transcript& t : all) {
        const TechniqueDialogEntry* e = FindSeriesDialog(t.className);
        // An ASSERT, since the entry is dereferenced right below. The first missing class ends the
        // test, while mismatched strings are reported for all classes.
        ASSERT_NE(e, nullptr) << t.className;
        auto d = e->make();
        // The number is checked twice because the catalogue entry and the dialog object each carry
        // one, and the scripts use either of them to address a dialog.
        EXPECT_EQ(e->templateId, t.templateId) << t.className;
        EXPECT_EQ(d->TemplateId(), t.templateId) << t.className;
        EXPECT_EQ(d->Template().caption, t.caption) << t.className;
        // Exchange and fields are separate checks: this one fails on a changed order, kind or
        // range, the next one on a changed binding, list name or template order.
        EXPECT_EQ(test::Describe(*d), t.exchange) << t.className;
        EXPECT_EQ(test::DescribeFields(*d), t.fields) << t.className;
    }
}

// Constructor values that are not the frame's: the "All" sensitivity at "1.e-006", CCaBpE's
// list selector at 1, the kept sensitivity of CBeDt and CBeSm at "1.e-003".
TEST(ChronoFamily, ConstructorExceptions)
{
    CCaMu mu;
    CCaMuA muA;
    CCcMu ccMu;
    CCcMuA ccMuA;
    // Index 3 in the list from 1.e-003 to 1.e-009 is "1.e-006". The electrode sensitivities start
    // at -1, no choice, so the All combo does not reflect them when a dialog is new.
    for (int v : {mu.m_nAllSens, muA.m_nAllSens, ccMu.m_nAllSens, ccMuA.m_nAllSens}) EXPECT_EQ(v, 3);
    for (int v : mu.m_nElecSens) EXPECT_EQ(v, -1);
    EXPECT_EQ(mu.m_nStepMode, -1);
    EXPECT_EQ(ccMuA.m_nScanMode, -1);
    EXPECT_EQ(mu.m_bAllOn + mu.m_bAllStep, 0);
    EXPECT_EQ(mu.m_fAllE, 0.0f);
    EXPECT_EQ(CCaBpE().m_nSensList, 1);
    EXPECT_EQ(CCcWkA().m_nSensList, 0);
    // 0 is the first row, "1.e-003", a real choice and not an unset value. The classes that
    // exchange the combo start at -1 instead, as the next checks show.
    EXPECT_EQ(CBeDt().m_nSensitivity, 0);
    EXPECT_EQ(CBeSm().m_nSensitivity, 0);
    EXPECT_EQ(CBeSmB().m_nSensitivity, -1);
    EXPECT_EQ(CBePwA().m_nSensitivity, -1);
    // The walker's defaults for the four multi-channel classes, the All sensitivity aside.
    for (CTechniqueDialog* d : std::initializer_list<CTechniqueDialog*>{&mu, &muA, &ccMu, &ccMuA})
        for (const platform::Binding& b : d->GetBindings().List()) {
            // 517 is the All sensitivity, which starts at 3 and would fail the general rule below.
            if (b.controlId == 517) continue;
            // For lists and radio groups 0 would be the first choice, so "nothing chosen" is -1.
            // For check boxes and integers the default is a plain 0.
            const bool none = b.kind == platform::BindKind::ComboIndex || b.kind == platform::BindKind::Radio;
            // A binding is read through whichever getter it has set, so both are tested before
            // being called. Walking the bindings covers the electrode arrays without naming each
            // member.
            if (b.getNumber) {
                EXPECT_EQ(b.getNumber(), 0.0) << b.controlId;
            }
            if (b.getInt) {
                EXPECT_EQ(b.getInt(), none ? -1 : 0) << b.controlId;
            }
        }
}

// ---------------------------------------------------------------- typed limits

TEST(ChronoFamily, NumberOfSteps)
{
    const char* two = "Enter an integer between 1 and 2.";
    const char* w320 = "Enter an integer between 1 and 320.";
    // Each class gets its largest allowed value, which must pass, and the next one, which must
    // give the message. The three class lists together hold the 39 chronoamperometry and
    // chronocoulometry classes once each.
    std::vector<Typed> cases;
    for (const char* c : {"CCaWk", "CCaBp", "CCaDt", "CCaDt02", "CCcWk", "CCcBp", "CCcDt", "CCcSm"}) {
        cases.push_back({c, {{128, "3"}}, two});
        cases.push_back({c, {{128, "2"}}, ""});
    }
    for (const char* c : {"CCaMu", "CCcMu"}) {
        cases.push_back({c, {{128, "33"}}, "Enter an integer between 1 and 32."});
        cases.push_back({c, {{128, "32"}}, ""});
    }
    for (const char* c :
         {"CCaMuA", "CCaFy",  "CCaPw",  "CCaPwA", "CCaHh",  "CCaHh02", "CCaHhA", "CCaHh02A", "CCaQz",    "CCaQzA",
          "CCaQzB", "CCaWkA", "CCaWkB", "CCaBpA", "CCaBpB", "CCaBpE",  "CCaSm",  "CCaSm02",  "CCaSm00B", "CCaSm02B",
          "CCcMuA", "CCcFy",  "CCcPw",  "CCcHh",  "CCcHhA", "CCcWkA",  "CCcWkB", "CCcBpA",   "CCcSmB"}) {
        cases.push_back({c, {{128, "320"}}, ""});
        cases.push_back({c, {{128, "321"}}, w320});
    }
    for (const auto* part : {&CaTranscripts(), &CcTranscripts()})
        for (const Transcript& t : *part) {
            // The closing bracket in the search text is needed: without it "128:i[1,2" might be
            // joined by longer numbers, and "128:i[1,32" would also match "128:i[1,320]" and
            // choose the wrong message.
            const bool two_ = t.exchange.find("128:i[1,2]") != std::string::npos;
            const bool w32 = t.exchange.find("128:i[1,32]") != std::string::npos;
            // The lower bound is tried on each transcribed class, with the expected message taken
            // from its transcript. The catalogue lookup is used directly, so each transcribed
            // class must be in the catalogue.
            cases.push_back({FindSeriesDialog(t.className)->className,
                             {{128, "0"}},
                             two_  ? two
                             : w32 ? "Enter an integer between 1 and 32."
                                   : w320});
        }
    ExpectTyped(cases);
}

TEST(ChronoFamily, PotentialsAndIntervals)
{
    // Each case opens a class with the given texts by control id and names the message expected;
    // an empty message means the input is accepted. Values exactly on a bound must pass, such as
    // "50" for 138 in CCaMu. Cases with two wrong values pin the exchange order: the message
    // belongs to the control exchanged first, whatever order they are typed in. Messages write
    // three exponent digits, "2e-006", while the typed texts use two.
    ExpectTyped({
        // Multi-channel: electrode 1 to 3.276 V, the others and E2-8 to 2 V; generation A 10 V.
        {"CCaMu", {{134, "3.276"}, {534, "2"}, {522, "2"}, {529, "-2"}}, ""},
        {"CCaMu", {{134, "3.3"}}, "Enter a number between -3.276 and 3.276."},
        {"CCaMu", {{534, "2.1"}}, "Enter a number between -2 and 2."},
        {"CCaMu", {{536, "2.1"}}, "Enter a number between -2 and 2."},
        {"CCaMuA", {{134, "10"}, {534, "10"}, {533, "-10"}}, ""},
        {"CCaMuA", {{534, "10.1"}}, "Enter a number between -10 and 10."},
        // Sample interval.
        {"CCaWkB", {{138, "4e-07"}}, ""},
        {"CCaBpB", {{138, "4e-07"}}, ""},
        {"CCaWkA", {{138, "4e-07"}}, "Enter a number between 2e-006 and 10."},
        {"CCaDt", {{138, "0.0049"}}, "Enter a number between 0.005 and 10."},
        {"CCaSm", {{138, "0.0049"}}, "Enter a number between 0.005 and 10."},
        {"CCaDt", {{138, "0.005"}}, ""},
        {"CCaMu", {{138, "50"}}, ""},
        {"CCaHh", {{138, "5.1"}}, "Enter a number between 5e-005 and 5."},
        {"CCaSm", {{134, "3.276"}}, "Enter a number between -3.275 and 3.275."},
        {"CCaSm02", {{522, "3.275"}}, ""},
        // Pulse width: the lower bound by class, 1000 the upper everywhere.
        {"CCaDt", {{152, "0.05"}}, "Enter a number between 0.1 and 1000."},
        {"CCaPw", {{152, "1000"}}, ""},
        {"CCaPw", {{152, "1001"}}, "Enter a number between 0.001 and 1000."},
        {"CCaQz", {{139, "100001"}}, "Enter a number between 0 and 100000."},
        // Chronocoulometry.
        {"CCcMu", {{134, "3.276"}}, ""},
        {"CCcSm", {{134, "3.276"}}, "Enter a number between -3.275 and 3.275."},
        {"CCcHh", {{134, "2.1"}}, "Enter a number between -2 and 2."},
        {"CCcDt", {{134, "2.1"}}, "Enter a number between -2 and 2."},
        {"CCcHhA", {{134, "2.1"}}, ""},
        {"CCcMuA", {{138, "1e-06"}}, ""},
        {"CCcFy", {{138, "1e-06"}}, ""},
        {"CCcMu", {{138, "1e-06"}}, "Enter a number between 2e-005 and 50."},
        {"CCcWkA", {{138, "1e-06"}}, "Enter a number between 2e-006 and 10."},
        {"CCcDt", {{138, "0.004"}}, "Enter a number between 0.005 and 10."},
        {"CCcHhA", {{138, "5.1"}}, "Enter a number between 0.0001 and 5."},
        {"CCcFy", {{138, "50"}}, ""},
        {"CCcDt", {{152, "0.05"}}, "Enter a number between 0.1 and 1000."},
        {"CCcSm", {{152, "0.05"}}, "Enter a number between 0.1 and 1000."},
        {"CCcPw", {{152, "0.05"}}, ""},
        // The orders of CCcBp and CCcBpA: the sample interval comes before the steps and
        // before Init E; elsewhere the steps come first.
        {"CCcBpA", {{134, "11"}, {138, "11"}}, "Enter a number between 2e-006 and 10."},
        {"CCcBp", {{128, "3"}, {138, "11"}}, "Enter a number between 3e-006 and 10."},
        {"CCcWk", {{128, "3"}, {138, "11"}}, "Enter an integer between 1 and 2."},
        // Bulk electrolysis.
        {"CBeSm", {{503, "2.5"}, {134, "3.2"}}, ""},
        {"CBeSm", {{503, "3.2"}}, "Enter a number between -3 and 3."},
        {"CBeDt", {{503, "2.5"}}, "Enter a number between -2 and 2."},
        {"CBeSm", {{134, "3.3"}}, "Enter a number between -3.275 and 3.275."},
        {"CBePw", {{138, "0.05"}}, ""},
        {"CBePwA", {{138, "0.05"}}, ""},
        {"CBeQzA", {{138, "0.05"}}, ""},
        {"CBeWk", {{138, "0.05"}}, ""},
        {"CBeDt", {{138, "0.05"}}, "Enter a number between 0.1 and 100."},
        {"CBeSm", {{138, "0.05"}}, "Enter a number between 0.1 and 100."},
        {"CBeSmB", {{138, "0.05"}}, "Enter a number between 0.1 and 100."},
        {"CBeWk", {{138, "100"}}, ""},
        {"CBeSmB", {{138, "101"}}, "Enter a number between 0.1 and 100."},
        {"CBeWk", {{477, "0"}, {504, "0"}}, ""},
        {"CBeDt", {{477, "100"}}, ""},
        {"CBePw", {{477, "-1"}}, "Enter a number between 0 and 100."},
        {"CBeSmB", {{477, "100.5"}}, "Enter a number between 0 and 100."},
        // Exchange order 503, 504, 134, 477, 138: the preelectrolysis potential is reported first.
        {"CBeWk", {{138, "0"}, {503, "11"}}, "Enter a number between -10 and 10."},
    });
}

// ---------------------------------------------------------------- electrodes 2..8 and All

// Runs `script` on dialog `d`, the host cleared of earlier messages.
template <class D>
int RunScript(ScriptedHost& host, D& d, DialogScript script)
{
    // Clearing first means LastMessageText afterwards belongs to this run. The script has to be
    // queued before DoModal. The dialog is taken by reference so that the caller can inspect its
    // members after it closes.
    host.ClearRecords();
    host.QueueDialog(std::move(script));
    return d.DoModal();
}

// Shared by the four Mu classes, which use the same member names and control ids. The two blocks
// work on separate dialog objects, so nothing left by the first reaches the second.
template <class D>
void ExpectAllRow(const char* what)
{
    // Adds the class name to each failure message, since the same checks run for four classes.
    SCOPED_TRACE(what);
    ScriptedHost host;
    host.Install();
    {
        // The All sensitivity opens on "1.e-006" whatever the electrodes hold; all seven Step
        // set at open check All Step and disable the seven potentials.
        D d;
        // The values of slots 4 and 5 differ on purpose: slot 4 holds 5 and slot 5 holds 6.
        // Electrode 6's combo must then show 6 and electrode 7's combo 5; equal values would hide
        // a swap.
        d.m_nElecSens = {0, 1, 2, 4, 5, 6, 0};
        d.m_bElecStep.fill(1);
        d.m_bElecOn.fill(1);
        // Index 3 is electrode 5. One electrode off is enough to leave All On unchecked at open,
        // in contrast to All Step, where all seven flags are set.
        d.m_bElecOn[3] = 0;
        RunScript(host, d,
                  DialogScript(d.TemplateId())
                      .Do([](Dialog& dd) {
                          EXPECT_EQ(dd.Item(517).GetCurSel(), 3);
                          EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006");
                          // All Step is derived from the electrodes when the dialog opens:
                          // m_bAllStep was left at its default of 0, yet the box is checked.
                          EXPECT_EQ(dd.Item(1206).GetCheck(), 1);
                          EXPECT_EQ(dd.Item(531).GetCheck(), 0); // electrode 5 is off
                          for (int id : kE) EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                          // Electrode 6's combo shows slot 5, electrode 7's slot 4.
                          EXPECT_EQ(dd.Item(514).GetCurSel(), 6);
                          EXPECT_EQ(dd.Item(515).GetCurSel(), 5);
                      })
                      .Click(1206)
                      .Do([](Dialog& dd) {
                          // Clicking the checked All Step box clears it, which must clear the
                          // seven Step boxes and give their potentials back.
                          for (int id : kE) EXPECT_TRUE(dd.Item(id).IsEnabled()) << id;
                          for (int id : kStep) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << id;
                      })
                      .Cancel());
        // The script ended with Cancel, yet the flags are 0 in the members: a click on All Step is
        // stored at once and does not wait for OK.
        for (int v : d.m_bElecStep) EXPECT_EQ(v, 0);
    }
    {
        // A typed Init E survives All Step, All On and the All sensitivity; "^" fills the
        // disabled potentials too; OK brings everything back.
        D d;
        // This stored value differs from the "0.7" typed later. A handler that refreshed the whole
        // dialog from its members would bring 0.1 back and be caught by the text checks.
        d.m_fInitE = 0.1f;
        d.m_bElecStep[2] = 1;
        // TypeMinimums runs first so that the values typed afterwards stay in place. With one
        // electrode stepping, the first click on All Step sets all and the second clears all,
        // electrode 4 included. The later click on 1201 turns electrode 4 on again, and that is
        // the state expected after OK.
        ASSERT_EQ(RunScript(host, d,
                            DialogScript(d.TemplateId())
                                .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                                .SetText(134, "0.7")
                                .Click(1206)
                                .Click(1206)
                                .Click(531)
                                .Select(517, 5)
                                .Do([](Dialog& dd) {
                                    // Checked before OK, while the member may still hold the old
                                    // value: what counts here is the text in the box after the All
                                    // handlers have run.
                                    EXPECT_EQ(dd.GetItemText(134), "0.7");
                                    for (int id : kSensOfElectrode) EXPECT_EQ(dd.Item(id).GetCurSel(), 5) << id;
                                })
                                .Click(1201) // electrode 4 steps: its potential is disabled
                                .SetText(534, "-1.5")
                                .Click(1760)
                                .Do([](Dialog& dd) {
                                    // 532 is electrode 4's potential, disabled by its Step box.
                                    // The next line expects "-1.5" in it all the same, so the copy
                                    // goes by control and not by enabled state.
                                    EXPECT_FALSE(dd.Item(532).IsEnabled());
                                    for (int id : kE) EXPECT_EQ(dd.GetItemText(id), "-1.5") << id;
                                    EXPECT_EQ(dd.GetItemText(134), "0.7");
                                })
                                .Ok()),
                  platform::IDOK)
            << host.LastMessageText();
        EXPECT_EQ(d.m_fInitE, 0.7f);
        // -1.5 has an exact float value, so plain equality is enough. Electrode 4's disabled
        // potential is among those read back.
        for (float v : d.m_fElecE) EXPECT_EQ(v, -1.5f);
        for (int v : d.m_bElecOn) EXPECT_EQ(v, 1);
        for (int v : d.m_nElecSens) EXPECT_EQ(v, 5);
        EXPECT_EQ(d.m_nAllSens, 5);
        // Index 2 is electrode 4, set again by the click on 1201; index 0 was cleared by the
        // second click on All Step and stays 0.
        EXPECT_EQ(d.m_bElecStep[2], 1);
        EXPECT_EQ(d.m_bElecStep[0], 0);
    }
}

TEST(ChronoFamily, AllRowOfTheMultiChannelDialogs)
{
    ExpectAllRow<CCaMu>("CCaMu");
    ExpectAllRow<CCaMuA>("CCaMuA");
    ExpectAllRow<CCcMu>("CCcMu");
    ExpectAllRow<CCcMuA>("CCcMuA");
}

// "^" with E2-8 out of range shows the range and copies nothing.
TEST(ChronoFamily, CopyToAllRefusesAnOutOfRangeValue)
{
    ScriptedHost host;
    host.Install();
    CCaMu d;
    // 0.5 lies within the 2 V limit and differs from both 0 and the refused 2.1, so a partial copy
    // or a reset would show.
    d.m_fElecE.fill(0.5f);
    RunScript(host, d,
              DialogScript(435)
                  .SetText(534, "2.1")
                  .Click(1760)
                  .Do([](Dialog& dd) {
                      // The refused value keeps the focus in its own box, and the first electrode
                      // still shows its old text. The check runs while the dialog is open, before
                      // Cancel could hide a change.
                      EXPECT_EQ(dd.FocusedId(), 534);
                      EXPECT_EQ(dd.GetItemText(522), "0.5");
                  })
                  .Cancel());
    // The message can only stem from the click on "^", because the script leaves with Cancel and
    // RunScript cleared earlier messages.
    EXPECT_EQ(host.LastMessageText(), "Enter a number between -2 and 2.");
    for (float v : d.m_fElecE) EXPECT_EQ(v, 0.5f);
}

// Fy: electrodes 2..4 step with their potentials; 5..8 have only On, AC Coupling and Gain 10.
template <class D>
void ExpectFy()
{
    ScriptedHost host;
    host.Install();
    D d;
    // Index 1 is electrode 3, so 535 must open disabled while 522, electrode 2, is enabled.
    d.m_bElecStep[1] = 1;
    // The clicks put the three Step boxes in different situations: 1199 goes on, 1200 goes off
    // from its stored 1, and 1201 goes on and off again. 1703, 1700 and 528 then set one option of
    // each kind on the outer electrodes.
    ASSERT_EQ(RunScript(host, d,
                        DialogScript(d.TemplateId())
                            .Do([](Dialog& dd) {
                                test::TypeMinimums(dd);
                                EXPECT_TRUE(dd.Item(522).IsEnabled());
                                EXPECT_FALSE(dd.Item(535).IsEnabled());
                                EXPECT_FALSE(dd.HasControl(523)); // no potential for electrode 5
                                EXPECT_FALSE(dd.HasControl(1202));
                            })
                            .Click(1199)
                            .Click(1200)
                            .Click(1201)
                            .Click(1201)
                            .Do([](Dialog& dd) {
                                // Only electrode 2 still steps here, so its potential is the one
                                // disabled. 532 being enabled shows that a second click undoes the
                                // first.
                                EXPECT_FALSE(dd.Item(522).IsEnabled());
                                EXPECT_TRUE(dd.Item(535).IsEnabled());
                                EXPECT_TRUE(dd.Item(532).IsEnabled());
                            })
                            .Click(1703)
                            .Click(1700)
                            .Click(528)
                            .Ok()),
              platform::IDOK)
        << host.LastMessageText();
    EXPECT_EQ(d.m_bElecStep[0], 1);
    EXPECT_EQ(d.m_bElecStep[1], 0);
    EXPECT_EQ(d.m_bElecStep[2], 0);
    // Index 2 counts from electrode 5, so control 1703 is electrode 7's AC coupling; gain index 3
    // is electrode 8. The On flag below belongs to electrode 7 as well but has index 5, counted
    // from electrode 2.
    EXPECT_EQ(d.m_bAcCoupling[2], 1);
    EXPECT_EQ(d.m_bGain10[3], 1);
    EXPECT_EQ(d.m_bElecOn[5], 1); // electrode 7
}

TEST(ChronoFamily, FyElectrodes)
{
    ExpectFy<CCaFy>();
    ExpectFy<CCcFy>();
}

// ---------------------------------------------------------------- second electrode

TEST(ChronoFamily, SecondElectrodeStepBoxDisablesItsPotential)
{
    ScriptedHost host;
    host.Install();
    // (class, Step box): 1233 in the hand-held two-electrode dialogs, 538 elsewhere.
    const std::pair<const char*, int> withStep[] = {{"CCaHh02", 1233}, {"CCaHh02A", 1233}, {"CCaBpB", 538},
                                                    {"CCaBpE", 538},   {"CCaSm02", 538},   {"CCaSm02B", 538}};
    // The dialogs are made through the catalogue and seen as their base type, so m_bE2Step is not
    // reachable as a member. The next loop finds it by name in Members() and sets it before the
    // dialog opens.
    for (const auto& [name, box] : withStep) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        for (const DialogMember& m : d->Members())
            if (m.name == "m_bE2Step") *m.ints[0] = 1;
        // `open` starts at true, the opposite of what is expected, so the check on it can pass
        // only if the script has run.
        bool open = true, clicked = true;
        // `box` and `name` are captured with initializers because they are structured bindings,
        // which C++17 lambdas cannot capture directly. The other locals are captured by reference,
        // which works since DoModal runs the script before they go out of scope.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&](Dialog& dd) { open = dd.Item(522).IsEnabled(); })
                             .Click(box)
                             .Do([&, box = box, name = name](Dialog& dd) {
                                 clicked = dd.Item(522).IsEnabled();
                                 EXPECT_EQ(dd.Item(box).GetCheck(), 0) << name;
                             })
                             .Cancel());
        d->DoModal();
        EXPECT_FALSE(open) << name;
        EXPECT_TRUE(clicked) << name;
    }
    // No Step box: the potential stays enabled.
    for (const char* name : {"CCaBp", "CCaBpA", "CCaDt02"}) {
        // For these three it is enough that neither Step control exists; no dialog has to be run.
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        EXPECT_FALSE(d->HasControl(538)) << name;
        EXPECT_FALSE(d->HasControl(1233)) << name;
    }
}

// ---------------------------------------------------------------- lists

TEST(ChronoFamily, ListSelectorsAndLengths)
{
    ScriptedHost host;
    host.Install();
    // CCaBpE: (selector, first of 321, first of 510, rows of each).
    const std::tuple<int, const char*, const char*, int> bpe[] = {
        {0, "1.e-003", "1.e-003", 10}, {1, "1.e-001", "1.e-001", 12}, {2, "2.e-001", "1.e-001", 12}, {5, "", "", 0}};
    // The last row uses selector 5, outside 0 to 2, to reach the empty "else" list. The empty
    // texts in it are never compared, because the script returns early when there are no rows.
    for (const auto& [sel, first321, first510, rows] : bpe) {
        CCaBpE d;
        // The selector is set before the dialog opens, since the combos are already filled when
        // the script's first step looks at them.
        d.m_nSensList = sel;
        d.m_nSensitivity = 1;
        d.m_nE2Sens = 1;
        const int result =
            RunScript(host, d,
                      DialogScript(895)
                          .Do([&, sel = sel, first321 = first321, first510 = first510, rows = rows](Dialog& dd) {
                              // The run ends with OK, which validates the dialog, so the numeric
                              // boxes need acceptable values first. An ASSERT inside this lambda
                              // leaves the lambda alone; the result is therefore asserted again
                              // after the run.
                              test::TypeMinimums(dd);
                              ASSERT_EQ(dd.Item(321).GetCount(), rows) << sel;
                              ASSERT_EQ(dd.Item(510).GetCount(), rows) << sel;
                              if (rows == 0) return;
                              EXPECT_EQ(dd.Item(321).GetItemText(0), first321) << sel;
                              EXPECT_EQ(dd.Item(510).GetItemText(0), first510) << sel;
                              EXPECT_EQ(dd.Item(321).GetItemText(rows - 1), "1.e-012") << sel;
                              EXPECT_EQ(dd.Item(510).GetItemText(rows - 1), "1.e-012") << sel;
                          })
                          .Ok());
        ASSERT_EQ(result, platform::IDOK) << host.LastMessageText();
        // With an empty list the stored choice 1 cannot be shown, and OK writes back -1. With 10
        // or 12 rows the choice 1 comes back unchanged.
        EXPECT_EQ(d.m_nSensitivity, sel == 5 ? -1 : 1) << sel;
        EXPECT_EQ(d.m_nE2Sens, sel == 5 ? -1 : 1) << sel;
    }
    // CCaBpA: 510 down to "1.e-010" in 28 rows, 321 down to "1.e-012" in 34.
    CCaBpA bpa;
    RunScript(host, bpa,
              DialogScript(349)
                  .Do([](Dialog& dd) {
                      // On the 1-5-2 ladder nine decades give 9 * 3 + 1 = 28 rows and eleven give
                      // 34, so the two combos of this dialog cannot share one list.
                      EXPECT_EQ(dd.Item(510).GetCount(), 28);
                      EXPECT_EQ(dd.Item(510).GetItemText(27), "1.e-010");
                      EXPECT_EQ(dd.Item(321).GetCount(), 34);
                      EXPECT_EQ(dd.Item(321).GetItemText(33), "1.e-012");
                  })
                  .Cancel());
    // CCaBp: 510 holds seven decades, 321 twelve.
    CCaBp bp;
    RunScript(host, bp,
              DialogScript(182)
                  .Do([](Dialog& dd) {
                      EXPECT_EQ(dd.Item(510).GetCount(), 7);
                      EXPECT_EQ(dd.Item(510).GetItemText(6), "1.e-007");
                      EXPECT_EQ(dd.Item(321).GetCount(), 12);
                  })
                  .Cancel());
    // CCcWkA's two lists differ in rows 0..2 only.
    std::vector<std::string> lists[2];
    for (int sel : {0, 1}) {
        CCcWkA d;
        d.m_nSensList = sel;
        RunScript(host, d,
                  DialogScript(334)
                      .Do([&](Dialog& dd) {
                          for (int k = 0; k < dd.Item(321).GetCount(); ++k)
                              lists[sel].push_back(dd.Item(321).GetItemText(k));
                      })
                      .Cancel());
    }
    // Sizes come first and as ASSERTs: the later checks index into the lists, and the std::equal
    // call takes no end for its second range.
    ASSERT_EQ(lists[0].size(), 34u);
    ASSERT_EQ(lists[1].size(), 34u);
    // The extra parentheses keep the commas of the expression from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<std::string>(lists[0].begin(), lists[0].begin() + 3)),
              (std::vector<std::string>{"1.e-001", "5.e-002", "2.e-002"}));
    EXPECT_EQ((std::vector<std::string>(lists[1].begin(), lists[1].begin() + 3)),
              (std::vector<std::string>{"2.e-001", "1.e-001", "4.e-002"}));
    // Row 3 is where the lists meet. Above it one runs 1.e-001, 5.e-002, 2.e-002 and the other
    // 2.e-001, 1.e-001, 4.e-002, so the same stored index 0 to 2 means a different sensitivity.
    EXPECT_EQ(lists[0][3], "1.e-002");
    EXPECT_TRUE(std::equal(lists[0].begin() + 3, lists[0].end(), lists[1].begin() + 3));
}

// The family's own lists, typed a second time in full.
TEST(ChronoFamily, ChargeOrCurrentLists)
{
    // 34 current rows from 1.e-1 to 1.e-12 A/V are followed by 10 charge rows from 1.e-6 to 1.e-9
    // C/V, 44 in all. The first charge row thus has index 34. Exponents are not padded with zeros
    // here, unlike in the other lists.
    const std::vector<std::string> ladder = {
        "1.e-1 A/V",  "5.e-2 A/V",  "2.e-2 A/V",  "1.e-2 A/V",  "5.e-3 A/V",  "2.e-3 A/V",  "1.e-3 A/V",  "5.e-4 A/V",
        "2.e-4 A/V",  "1.e-4 A/V",  "5.e-5 A/V",  "2.e-5 A/V",  "1.e-5 A/V",  "5.e-6 A/V",  "2.e-6 A/V",  "1.e-6 A/V",
        "5.e-7 A/V",  "2.e-7 A/V",  "1.e-7 A/V",  "5.e-8 A/V",  "2.e-8 A/V",  "1.e-8 A/V",  "5.e-9 A/V",  "2.e-9 A/V",
        "1.e-9 A/V",  "5.e-10 A/V", "2.e-10 A/V", "1.e-10 A/V", "5.e-11 A/V", "2.e-11 A/V", "1.e-11 A/V", "5.e-12 A/V",
        "2.e-12 A/V", "1.e-12 A/V", "1.e-6 C/V",  "5.e-7 C/V",  "2.e-7 C/V",  "1.e-7 C/V",  "5.e-8 C/V",  "2.e-8 C/V",
        "1.e-8 C/V",  "5.e-9 C/V",  "2.e-9 C/V",  "1.e-9 C/V"};
    // Ten current rows and four charge rows, so the charge part starts at index 10. A stored index
    // does not carry over between this list and the ladder.
    const std::vector<std::string> decades = {"1.e-3 A/V", "1.e-4 A/V", "1.e-5 A/V",  "1.e-6 A/V",  "1.e-7 A/V",
                                              "1.e-8 A/V", "1.e-9 A/V", "1.e-10 A/V", "1.e-11 A/V", "1.e-12 A/V",
                                              "1.e-6 C/V", "1.e-7 C/V", "1.e-8 C/V",  "1.e-9 C/V"};
    EXPECT_EQ(ListItems("C or A/V ladder"), ladder);
    EXPECT_EQ(ListItems("C or A/V decades"), decades);
    // Shows that a name of the "decades A to B" form gives both end values and one row for each
    // decade between them.
    EXPECT_EQ(ListItems("decades 1.e-001 to 1.e-007"),
              (std::vector<std::string>{"1.e-001", "1.e-002", "1.e-003", "1.e-004", "1.e-005", "1.e-006", "1.e-007"}));
}

// ---------------------------------------------------------------- bulk electrolysis

TEST(ChronoFamily, BulkElectrolysisSensitivity)
{
    ScriptedHost host;
    host.Install();
    // CBeDt and CBeSm open on "1.e-003"; a choice goes into the member at once, also when the
    // dialog is then cancelled, and OK does not read the combo again.
    for (const char* name : {"CBeDt", "CBeSm"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        // Points into the dialog object, so it is valid as long as `d` lives. It is used to read
        // the member after a run and to change it between two runs of the same dialog.
        int* sens = nullptr;
        for (const DialogMember& m : d->Members())
            if (m.name == "m_nSensitivity") sens = m.ints[0];
        ASSERT_NE(sens, nullptr) << name;
        // The first run ends with Cancel on purpose: finding 4 in the member afterwards proves
        // that the selection itself stored it.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), 0) << name;
                                 EXPECT_EQ(dd.Item(321).GetItemText(0), "1.e-003") << name;
                             })
                             .Select(321, 4)
                             .Cancel());
        d->DoModal();
        EXPECT_EQ(*sens, 4) << name;
        *sens = 2;
        // The member is 2 and the combo is moved to row 7 without a notification before OK. If OK
        // read the combo, the member would become 7; it must stay 2.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([](Dialog& dd) {
                                 // Needed for the OK below, which is asserted to succeed; the
                                 // first run left with Cancel and did not need it.
                                 test::TypeMinimums(dd);
                                 dd.Item(321).SetCurSel(7); // not through the user: no notification
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(*sens, 2) << name;
    }
    // The exchanged lists open with no choice by default.
    for (const char* name : {"CBePwA", "CBeQzA", "CBeSmB"}) {
        // These three bind the combo through the exchange, so the constructor's -1 is shown as no
        // selection, in contrast to the row 0 of CBeDt and CBeSm.
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) { EXPECT_EQ(dd.Item(321).GetCurSel(), -1) << name; })
                             .Cancel());
        d->DoModal();
    }
}

// ---------------------------------------------------------------- captions of the options

// The option boxes' texts per class, as the templates word them (misspellings of what users
// see corrected: "Inteval" in CCaPwA).
TEST(ChronoFamily, OptionTexts)
{
    const char* aux005 = "Auxiliary Signal Recording When Sample Interval >= 0.005 s";
    const char* qcm005 = "QCM On When Sample Interval >= 0.005 s";
    // Near-identical texts are deliberate: thresholds of 0.001, 0.005 and 0.01 s occur, and CCaBpA
    // says "if" where CCaWkA says "When". Merging them into one constant would lose these
    // differences.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"CCaPwA", 1062, aux005},
        {"CCaQz", 1113, "QCM On When Sample Interval >= 0.001 s"},
        {"CCaQzA", 1062, aux005},
        {"CCaQzA", 1113, qcm005},
        {"CCaQzB", 1113, qcm005},
        {"CCaWkA", 1062, "Auxiliary Signal Recording When Sample Interval >= 0.01 s"},
        {"CCaWkB", 1062, aux005},
        {"CCaSm00B", 1062, aux005},
        {"CCaBpA", 1062, "Auxiliary Signal Recording if Sample Interval >= 0.01 s"},
        {"CCaBpB", 1062, aux005},
        {"CCaSm02B", 1062, aux005},
        {"CCaBpE", 1063, "Swap electrodes when one step and one hold, and SI >=0.001s"},
        {"CCaBpE", 1062, aux005},
        {"CCaHh02", 1233, "Step"},
        {"CCaSm02", 538, "Step"},
        {"CCaMuA", 1449, "Independent Cell"},
        {"CCaFy", 1701, "AC Coupling"},
        {"CCaFy", 1700, "Gain 10"},
        {"CBePwA", 523, "&Auto Sens"},
    };
    for (const auto& [name, id, text] : cases) {
        // `d` has to stay alive while the control template found in it is used, so it is kept in a
        // variable and not made inside the expression.
        auto d = FindSeriesDialog(name)->make();
        const platform::ControlTemplate* c = d->Template().Find(id);
        ASSERT_NE(c, nullptr) << name << " " << id;
        // The raw caption is compared, so the ampersand that marks the shortcut key in "&Auto
        // Sens" is part of the expected text.
        EXPECT_EQ(c->caption, text) << name << " " << id;
    }
    // The multi-channel sensitivity slots: slot 4 is electrode 7's combo, slot 5 electrode 6's.
    EXPECT_EQ((std::vector<int>(std::begin(kElecSensSlotElectrode), std::end(kElecSensSlotElectrode))),
              (std::vector<int>{2, 3, 4, 5, 7, 6, 8}));
}

} // namespace
} // namespace qrx

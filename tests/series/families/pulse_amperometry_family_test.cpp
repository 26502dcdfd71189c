// The differential, double differential and triple pulse amperometry, integrated pulsed
// amperometric detection, special step and multi-potential step dialogs of the other series
// against a second transcription, typed a second time (exchange order, ranges,
// members, lists), the family's pins (ranges that set classes apart, the Open Circuit boxes,
// the step grids, the lists chosen by the caller, the fresh multi-channel dialog), and the
// count of the pulse and step dialogs in the series catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/pulse_step_dialogs/mps_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- the second transcription

// One exchanged control: kind f (float), i (whole), c (check), l (list), r (radio); its
// range (none when lo == hi), its member and the list it loads.
struct Field {
    int id;
    char kind;
    double lo = 0, hi = 0;
    // For an array member this text carries its index, as in "m_nElecSens[4]", so a control tied
    // to the wrong slot shows up as a mismatch.
    std::string member;
    std::string list = {};
};

// The five makers below fix the kind letter. Those for checks, lists and radios pass 0, 0, which
// ExpectedExchange takes as no range and prints as the bare id and kind.
Field Fl(int id, double lo, double hi, std::string m) { return {id, 'f', lo, hi, std::move(m)}; }
Field In(int id, double lo, double hi, std::string m) { return {id, 'i', lo, hi, std::move(m)}; }
Field Ck(int id, std::string m) { return {id, 'c', 0, 0, std::move(m)}; }
Field Ls(int id, std::string m, std::string list) { return {id, 'l', 0, 0, std::move(m), std::move(list)}; }
Field Rd(int id, std::string m) { return {id, 'r', 0, 0, std::move(m)}; }
// The index counts from 0 while the electrodes count from 2, so El("m_fElecE", 2) gives
// "m_fElecE[2]", the potential of electrode 4.
std::string El(const char* name, int k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

// One dialog class as the test expects it. The order of `fields` is the exchange order and is
// compared as such, while the member names are sorted first, so their order here does not matter.
struct Expected {
    const char* className;
    int templateId;
    const char* caption;
    std::vector<Field> fields;
    std::vector<std::string> members = {}; // members no control exchanges
};

using Fields = std::vector<Field>;
// Appends in order, which keeps the exchange order the builders spell out. The two arguments must
// be different vectors, because inserting a vector's own range into itself is undefined.
void Add(Fields& a, const Fields& b) { a.insert(a.end(), b.begin(), b.end()); }

// These texts are compared literally as part of ExpectedFields' strings, so a change of wording
// here counts as a different list.
const char* const kD39 = "decades 1.e-003 to 1.e-009";
const char* const kD29 = "decades 1.e-002 to 1.e-009";
const char* const kD312 = "decades 1.e-003 to 1.e-012";
const char* const kLad = "1-5-2 ladder 1.e-001 to 1.e-012";
const char* const kDtLad = "1-5-2 ladder 1.e-003 to 5.e-011";
const char* const kPw = "Pw list";
const char* const kByList = "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list";
const char* const kScales = "scales during run";

// Electrodes 2..8 of the differential pulse and step dialogs; the triple pulse On boxes.
const std::vector<int> kOn = {521, 524, 525, 526, 527, 528, 530};
// The triple pulse dialogs keep 524, 525 and 526 for the three durations, so their On boxes for
// electrodes 3, 4 and 8 sit at 540, 541 and 542. In the differential pulse dialogs 540 is an edit,
// m_fPulseT2.
const std::vector<int> kTpaOn = {521, 540, 541, 530, 527, 528, 542};
const std::vector<int> kStep = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// Indexed by slot, not by id: 515 comes before 514, so slot 4 (electrode 6) is 515 and slot 5
// (electrode 7) is 514. Sorting this list would swap the two.
const std::vector<int> kSensBySlot = {510, 511, 512, 513, 515, 514, 516};
// Also in slot order, electrodes 2 to 8. In the single-channel dialogs some of these ids mean
// something else: 522 and 535 are m_fPulseE1 and m_fPulseE2 there.
const std::vector<int> kE = {522, 535, 532, 523, 536, 533, 529};

// On boxes (onCount), Step boxes, 321 and the sensitivities of n electrodes.
Fields Block(const std::vector<int>& on, int onCount, int n)
{
    // `onCount` is separate from `n` because a three-electrode dialog may still exchange seven On
    // boxes: DpaMulti(3, ...) yields 7 On boxes, 3 Step boxes, the 321 list and 3 sensitivities,
    // 14 fields in all. Neither count may exceed 7, the length of the id tables.
    Fields f;
    for (int k = 0; k < onCount; ++k) f.push_back(Ck(on[size_t(k)], El("m_bElecOn", k)));
    for (int k = 0; k < n; ++k) f.push_back(Ck(kStep[size_t(k)], El("m_bElecStep", k)));
    f.push_back(Ls(321, "m_nSensitivity", kD39));
    for (int k = 0; k < n; ++k) f.push_back(Ls(kSensBySlot[size_t(k)], El("m_nElecSens", k), kD39));
    return f;
}
Fields Potentials(int n, double e)
{
    // The range is symmetrical, so n = 3 and e = 10 gives 522, 535 and 532, each from -10 to 10.
    Fields f;
    for (int k = 0; k < n; ++k) f.push_back(Fl(kE[size_t(k)], -e, e, El("m_fElecE", k)));
    return f;
}
Fields FyPairs()
{
    // The two boxes of a channel are exchanged together, so the ids alternate: 1701, 1697, 1702,
    // 1698 and so on up to 1704, 1700. Two separate loops would give another order and fail the
    // comparison.
    Fields f;
    for (int k = 0; k < 4; ++k) {
        f.push_back(Ck(1701 + k, El("m_bAcCoupling", k)));
        f.push_back(Ck(1697 + k, El("m_bGain10", k)));
    }
    return f;
}

// ---- differential pulse amperometry
Fields DpaCycles(double e, double cleanMax, double pulseMax, int cyclesMin, std::string list, bool trigger)
{
    // Dialogs that count cycles. Cleaning may last 0 s, while a pulse needs at least 0.01 s.
    // `cyclesMin` is a parameter because CDpaPw starts at 1 and the other classes built here at
    // 10.
    Fields f = {Ck(450, "m_bOpenCircuitClean"),        In(128, cyclesMin, 100000, "m_nCycles"),
                Fl(531, -e, e, "m_fCleaningE"),        Fl(522, -e, e, "m_fPulseE1"),
                Fl(535, -e, e, "m_fPulseE2"),          Fl(134, -e, e, "m_fInitE"),
                Fl(139, 0, 100000, "m_fQuietTime"),    Fl(524, 0, cleanMax, "m_fCleaningTime"),
                Fl(525, 0.01, pulseMax, "m_fPulseT1"), Fl(526, 0.01, pulseMax, "m_fPulseT2"),
                Ls(321, "m_nSensitivity", list),       Ls(377, "m_nScales", kScales)};
    // The trigger box has id 451 here and comes last, since 450 is already the Open Circuit box.
    // DpaRun has no such box and gives the same member id 450.
    if (trigger) f.push_back(Ck(451, "m_bExtTrigger"));
    return f;
}
Fields DpaRun(double e, double maxT, std::string list, bool trigger)
{
    // Dialogs with a running time (158) in place of a number of cycles. One `maxT` bounds the
    // cleaning time and both pulses: 20 s for CDpaHh and CDpaHhA, 32 s for CDpaDt and CDpaSm.
    Fields f;
    if (trigger) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, {Fl(531, -e, e, "m_fCleaningE"), Fl(522, -e, e, "m_fPulseE1"), Fl(535, -e, e, "m_fPulseE2"),
            Fl(134, -e, e, "m_fInitE"), Fl(139, 0, 100000, "m_fQuietTime"), Fl(158, 10, 100000, "m_fRunTime"),
            Fl(524, 0, maxT, "m_fCleaningTime"), Fl(525, 0.01, maxT, "m_fPulseT1"), Fl(526, 0.01, maxT, "m_fPulseT2"),
            Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    return f;
}
Fields DpaMulti(int n, double e, double elecE, double pulseMin, bool generationA, bool all)
{
    // All seven On boxes are exchanged even when n is 3. They occupy 524 to 526, so the durations
    // move to 534, 538 and 540, and the pulse potentials to 537 and 539, because 522 and 535
    // belong to electrodes.
    Fields f = Block(kOn, 7, n);
    f.push_back(Fl(531, -e, e, "m_fCleaningE"));
    // The other electrodes have a range of their own: CDpaMu allows 3.276 V for the first
    // electrode's potentials (e) but 2 V for these (elecE).
    Add(f, Potentials(n, elecE));
    Add(f, {Fl(134, -e, e, "m_fInitE"), Fl(537, -e, e, "m_fPulseE1"), Fl(539, -e, e, "m_fPulseE2"),
            Fl(139, 0, 100000, "m_fQuietTime"), Fl(158, 10, 100000, "m_fRunTime"), Fl(534, 0, 32, "m_fCleaningTime"),
            Fl(538, pulseMin, 32, "m_fPulseT1"), Fl(540, pulseMin, 32, "m_fPulseT2"), Ls(377, "m_nScales", kScales),
            Ck(1012, "m_bE1On")});
    // The mode radio is exchanged once, under 201, the first button of its group; the second
    // button, 202, therefore has no entry of its own.
    if (generationA) Add(f, {Rd(201, "m_nStepMode"), Ck(1449, "m_bIndependentCell")});
    // The All row repeats the electrode limits: its potential uses `elecE`, not `e`, so a value
    // accepted for the row is also in range for the seven edits it fills. The three-electrode
    // dialogs have no such row.
    if (all)
        Add(f, {Ck(542, "m_bAllOn"), Ck(1206, "m_bAllStep"), Ls(517, "m_nAllSens", kD39),
                Fl(541, -elecE, elecE, "m_fAllE")});
    if (n == 3) Add(f, FyPairs());
    return f;
}

// ---- double differential pulse amperometry
Fields DdpaPotentials(double e)
{
    // Two blocks of cleaning potential and pulse pair: 531, 522, 535 for the first and 532, 523,
    // 536 for the second. The initial potential and quiet time follow both blocks.
    return {Fl(531, -e, e, "m_fCleaningE"),  Fl(522, -e, e, "m_fPulseE1"),      Fl(535, -e, e, "m_fPulseE2"),
            Fl(532, -e, e, "m_fCleaningE2"), Fl(523, -e, e, "m_fPulseE3"),      Fl(536, -e, e, "m_fPulseE4"),
            Fl(134, -e, e, "m_fInitE"),      Fl(139, 0, 100000, "m_fQuietTime")};
}
Fields DdpaTimes(double cleanMax, double pulseMax)
{
    // Ids 524 to 529 run in step with the two blocks: cleaning, pulse, pulse, then the same again.
    // Both cleaning times start at 0 and the four pulses at 0.01 s.
    return {Fl(524, 0, cleanMax, "m_fCleaningTime"), Fl(525, 0.01, pulseMax, "m_fPulseT1"),
            Fl(526, 0.01, pulseMax, "m_fPulseT2"),   Fl(527, 0, cleanMax, "m_fCleaningTime2"),
            Fl(528, 0.01, pulseMax, "m_fPulseT3"),   Fl(529, 0.01, pulseMax, "m_fPulseT4")};
}
Fields DdpaCycles(double e, std::string list, bool trigger)
{
    // Each block has its own Open Circuit box, 450 for the first cleaning and 452 for the second,
    // which leaves 451 between them for the trigger.
    Fields f = {Ck(450, "m_bOpenCircuitClean"), Ck(452, "m_bOpenCircuitClean2"), In(128, 10, 100000, "m_nCycles")};
    Add(f, DdpaPotentials(e));
    Add(f, DdpaTimes(32, 32));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    if (trigger) f.push_back(Ck(451, "m_bExtTrigger"));
    return f;
}
// `trigger`: 0 none, 1 first, 2 after Pulse T4.
Fields DdpaRun(double e, double maxT, std::string list, int trigger)
{
    Fields f;
    if (trigger == 1) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, DdpaPotentials(e));
    // The minimum here is 1 s, against 10 s in DpaRun and TpaMiddle. The range test relies on that
    // difference when it leaves these classes out of its 9.9 s rows.
    f.push_back(Fl(158, 1, 100000, "m_fRunTime"));
    Add(f, DdpaTimes(maxT, maxT));
    // The same box and member as in case 1, at another place in the exchange. CDdpaDt uses this
    // case and CDdpaSm the first, so the two differ in order and not in ids.
    if (trigger == 2) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    return f;
}

// ---- triple pulse amperometry
Fields TpaMiddle(double e, double e2Id, double e3Id, double maxT, bool runTime)
{
    // The ids of the second and third potentials vary because the multi-channel dialogs use 522
    // and 535 for electrodes and pass 537 and 539 instead. The increment is limited to 0 to 0.02 V
    // whatever `e` is.
    Fields f = {Fl(531, -e, e, "m_fPotE1"),        Fl(int(e2Id), -e, e, "m_fPotE2"), Fl(int(e3Id), -e, e, "m_fPotE3"),
                Fl(135, -e, e, "m_fFinalE"),       Fl(134, -e, e, "m_fInitE"),       Fl(153, 0, 0.02, "m_fIncrE"),
                Fl(139, 0, 100000, "m_fQuietTime")};
    // Left out where the caller exchanges a number of cycles (128) instead; none of the triple
    // pulse builders yields both.
    if (runTime) f.push_back(Fl(158, 10, 100000, "m_fRunTime"));
    // The first two durations may be 0, while the third must last at least 0.01 s. The range test
    // checks both sides of this for each triple pulse class.
    Add(f, {Fl(524, 0, maxT, "m_fPotT1"), Fl(525, 0, maxT, "m_fPotT2"), Fl(526, 0.01, maxT, "m_fPotT3")});
    return f;
}
Fields TpaCycles(double e, std::string list, bool trigger)
{
    // The box at 450 sets m_bOpenCircuit here, not m_bOpenCircuitClean as in the differential
    // pulse dialogs, although it stands beside the same potential edit, 531.
    Fields f = {Ck(450, "m_bOpenCircuit"), In(128, 10, 100000, "m_nCycles")};
    Add(f, TpaMiddle(e, 522, 535, 32, false));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    if (trigger) f.push_back(Ck(451, "m_bExtTrigger"));
    return f;
}
Fields TpaRun(double e, double maxT, std::string list, bool trigger)
{
    Fields f;
    // As in DpaRun, the trigger takes id 450 and comes first, because a dialog with a running time
    // has no Open Circuit box to claim that id.
    if (trigger) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, TpaMiddle(e, 522, 535, maxT, true));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    return f;
}
Fields TpaMulti(int n, double e, double elecE, bool generationA, bool all)
{
    // Unlike DpaMulti, this passes n as the number of On boxes too. With n = 3 the block holds
    // only 521, 540 and 541, and the remaining four boxes come at the very end.
    Fields f = Block(kTpaOn, n, n);
    Add(f, Potentials(n, elecE));
    f.push_back(In(128, 10, 100000, "m_nCycles"));
    Add(f, TpaMiddle(e, 537, 539, 32, false));
    Add(f, {Ls(377, "m_nScales", kScales), Ck(1012, "m_bE1On")});
    if (generationA) Add(f, {Rd(201, "m_nScanMode"), Ck(1449, "m_bIndependentCell")});
    // The All row's On box and potential are 538 and 534 here, but 542 and 541 in DpaMulti, where
    // 538 and 534 are times. Ids cannot be carried over from one technique to the other.
    if (all)
        Add(f, {Ck(538, "m_bAllOn"), Ck(1206, "m_bAllStep"), Ls(517, "m_nAllSens", kD39),
                Fl(534, -elecE, elecE, "m_fAllE")});
    // Three boxes for each of four channels, in the order 1701, 1697, 527, then 1702, 1698, 528.
    // The On boxes 527 to 530 go to a separate array, m_bElecOn5to8, and not to m_bElecOn.
    if (n == 3)
        for (int k = 0; k < 4; ++k)
            Add(f, {Ck(1701 + k, El("m_bAcCoupling", k)), Ck(1697 + k, El("m_bGain10", k)),
                    Ck(527 + k, El("m_bElecOn5to8", k))});
    return f;
}

// ---- integrated pulsed amperometric detection, special step functions
const std::vector<int> kStepE6 = {1076, 1077, 1080, 1084, 1088, 1092};
// Potentials and durations are not neighbours by a fixed step: the first three pairs are
// 1076/1072, 1077/1075 and 1080/1081. The tables are therefore matched by index.
const std::vector<int> kStepT6 = {1072, 1075, 1081, 1085, 1089, 1093};
Fields Ipad()
{
    Fields f = {In(128, 5, 65535, "m_nCycles")};
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepE6[size_t(k)], -3.276, 3.276, El("m_fStepE", k)));
    // Steps 2 and 3 (k = 1 and 2, edits 1075 and 1081) need at least 0.15 s and the other four
    // 0.05 s, so 0.1 s is refused in two edits and accepted in four.
    for (int k = 0; k < 6; ++k)
        f.push_back(Fl(kStepT6[size_t(k)], k == 1 || k == 2 ? 0.15 : 0.05, 1, El("m_fStepTime", k)));
    Add(f, {Ls(321, "m_nSensitivity", kLad), Fl(139, 0, 100000, "m_fQuietTime"), Ls(377, "m_nScales", kScales)});
    return f;
}
Fields Sstep()
{
    // Cycles run from 10 to 128000 here, against 5 to 65535 in Ipad. Quiet time stands between the
    // potentials and the durations, so it splits the step table in two.
    Fields f = {In(128, 10, 128000, "m_nCycles"), Fl(134, -10, 10, "m_fInitE")};
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepE6[size_t(k)], -10, 10, El("m_fStepE", k)));
    f.push_back(Fl(139, 0, 100000, "m_fQuietTime"));
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepT6[size_t(k)], 0, 850, El("m_fStepTime", k)));
    f.push_back(Ls(321, "m_nSensitivity", kLad));
    // The three sample widths stop at 849.99, just below the 850 limit of the durations; typing
    // 850 is accepted in 1072 and refused in 1212.
    for (int k = 0; k < 3; ++k) f.push_back(Fl(1211 + k, 0, 849.99, El("m_fStepSampleWidth", k)));
    return f;
}

// ---- multi-potential steps: steps 7..12 on grid A or grid B ('6': six steps only)
std::vector<int> StepEs(char grid)
{
    // Steps 1 to 6 share their ids in all the grids. For '6' neither branch below applies and the
    // list stays at six entries.
    std::vector<int> v = kStepE6;
    // Grid A ends with 1096 as the potential of step 12 (index 11), while grid B has 1096 as the
    // duration of step 7. Both grids skip 1095, the sample interval.
    if (grid == 'A') v.insert(v.end(), {1078, 1079, 1083, 1087, 1091, 1096});
    if (grid == 'B') v.insert(v.end(), {1094, 1097, 1099, 1101, 1103, 1105});
    return v;
}
std::vector<int> StepTs(char grid)
{
    // Must give as many entries as StepEs for the same grid, 6 or 12, since an index stands for
    // the same step in both. In grid A, 1094 lands at index 10, the duration of step 11.
    std::vector<int> v = kStepT6;
    if (grid == 'A') v.insert(v.end(), {1073, 1082, 1086, 1090, 1094, 1097});
    if (grid == 'B') v.insert(v.end(), {1096, 1098, 1100, 1102, 1104, 1106});
    return v;
}
Fields StepTable(char grid, double e, double t1, double t2, bool timesOnly = false)
{
    Fields f;
    const auto es = StepEs(grid), ts = StepTs(grid);
    // StepSingle puts the quiet time between potentials and durations, so it writes the potentials
    // itself and asks for the durations alone; `e` then has no effect.
    if (!timesOnly)
        for (size_t k = 0; k < es.size(); ++k) f.push_back(Fl(es[k], -e, e, El("m_fStepE", int(k))));
    // Only the first two steps have minimums of their own. With t1 = 0.001 and t2 = 0, step 1
    // needs 0.001 s and steps 2 and later may be 0, which leaves an unused step without a
    // duration.
    for (size_t k = 0; k < ts.size(); ++k)
        f.push_back(Fl(ts[k], k == 0 ? t1 : k == 1 ? t2 : 0, 10000, El("m_fStepTime", int(k))));
    return f;
}
Fields StepSingle(char grid, double e, std::string list, bool electrode2 = false)
{
    // The cycles, the potentials and, through StepTable, the durations all depend on one grid
    // letter: '6' gives 6 + 6 step edits and 'B' gives 12 + 12, with the quiet time between the
    // halves.
    Fields f = {In(128, 1, 10000, "m_nCycles"), Fl(134, -e, e, "m_fInitE")};
    const auto es = StepEs(grid);
    for (size_t k = 0; k < es.size(); ++k) f.push_back(Fl(es[k], -e, e, El("m_fStepE", int(k))));
    f.push_back(Fl(139, 0, 100000, "m_fQuietTime"));
    Add(f, StepTable(grid, e, 0.001, 0, true));
    Add(f, {Fl(1095, 0.0001, 1, "m_fSampleInterval"), Ls(321, "m_nSensitivity", list)});
    // The second electrode's row comes after the sensitivity and has a fixed range of -10 to 10 V,
    // independent of `e`. Its ids 521, 522 and 510 are the ones electrode 2 has in the
    // multi-channel dialogs.
    if (electrode2)
        Add(f,
            {Ck(521, "m_bE2On"), Fl(522, -10, 10, "m_fE2"), Ls(510, "m_nE2Sens", "1-5-2 ladder 1.e-001 to 1.e-010")});
    return f;
}
Fields StepBt()
{
    // No initial potential and no quiet time here, and the table runs without a break: twelve
    // potentials, then twelve durations. Steps 1 and 2 last at least 1 s, steps 3 to 12 may be 0.
    Fields f = {In(128, 1, 10000, "m_nCycles")};
    Add(f, StepTable('B', 5, 1, 1));
    Add(f, {Fl(1095, 0.2, 500, "m_fSampleInterval"), Ls(321, "m_nSensitivity", "")});
    // Channel k has box 1744 + k, so the eight boxes end at 1751 and the box for all of them
    // follows at 1752.
    for (int k = 0; k < 8; ++k) f.push_back(Ck(1744 + k, El("m_bApplyCh", k)));
    f.push_back(Ck(1752, "m_bApplyAll"));
    return f;
}
Fields StepMulti(char grid, int n, double e, double elecE, double siLow, bool generationA, bool all)
{
    // Seven On boxes for any n, as in DpaMulti. All durations may be 0 here, the first one
    // included, whereas StepSingle asks for 0.001 s in step 1.
    Fields f = Block(kOn, 7, n);
    Add(f, Potentials(n, elecE));
    Add(f, StepTable(grid, e, 0, 0));
    // Initial potential and quiet time follow the step table in this dialog, and the cycles come
    // near the end, the reverse of StepSingle. `siLow` is 0.002 s for CStepMu and 0.0001 s for the
    // other two.
    Add(f, {Fl(134, -e, e, "m_fInitE"), Fl(139, 0, 100000, "m_fQuietTime"), Fl(1095, siLow, 1, "m_fSampleInterval"),
            In(128, 1, 10000, "m_nCycles"), Ck(1012, "m_bE1On")});
    if (generationA) Add(f, {Rd(201, "m_nScanMode"), Ck(1449, "m_bIndependentCell")});
    // The All On box is 531, an id that holds a cleaning or pulse potential in the pulse dialogs;
    // the All potential is 541, as in DpaMulti.
    if (all)
        Add(f, {Ck(531, "m_bAllOn"), Ck(1206, "m_bAllStep"), Ls(517, "m_nAllSens", kD39),
                Fl(541, -elecE, elecE, "m_fAllE")});
    if (n == 3) Add(f, FyPairs());
    return f;
}

const std::vector<Expected>& Classes()
{
    const char* dpa = "Differential Pulse Amperometry Parameters";
    const char* dpaFor = "Parameters for Differential Pulse Amperometry";
    const char* ddpa = "Double Differential Pulse Amperometry Parameters";
    const char* ddpaShort = "Double Differential Pulse Amperometry";
    const char* tpa = "Triple Pulse Amperometry Parameters";
    const char* tpaFor = "Parameters for Triple Pulse Amperometry";
    const char* mps = "Multi-Potential Steps Parameters";
    const char* mpsFor = "Parameters for Multi-Potential Steps";
    // Members a caller sets and no control shows. The selector belongs to the classes whose
    // sensitivity list depends on it: CDpaWk, CDdpaWk, CTpaWk, CStepWkB and CMps.
    const std::vector<std::string> sel = {"m_nSensList"};
    // Built once, at the first call, and shared by reference afterwards. The rows keep plain
    // pointers to class names and captions, which is sound because these are string literals; the
    // strings of `sel` are copied.
    static const std::vector<Expected> t = {
        {"CDpaMu", 442, dpaFor, DpaMulti(7, 3.276, 2, 0.03, false, true)},
        {"CDpaMuA", 689, dpa, DpaMulti(7, 10, 10, 0.01, true, true)},
        {"CDpaFy", 844, dpa, DpaMulti(3, 10, 10, 0.01, true, false)},
        {"CDpaPw", 457, dpa, DpaCycles(10, 32, 32, 1, kPw, false)},
        {"CDpaHh", 493, dpaFor, DpaRun(2, 20, kD39, false)},
        {"CDpaHhA", 624, dpa, DpaRun(2.4, 20, kD29, false)},
        {"CDpaWk", 194, dpa, DpaCycles(10, 32, 32, 10, kByList, false), sel},
        {"CDpaDt", 195, dpa, DpaRun(2, 32, kDtLad, true)},
        {"CDpaSm", 315, dpa, DpaRun(3.275, 32, kD312, true)},
        {"CDpaSmB", 568, dpa, DpaCycles(10, 32, 32, 10, kD312, true)},

        {"CDdpaPw", 456, ddpa, DdpaCycles(10, kPw, false)},
        {"CDdpaHh", 494, "Parameters for Double Differential Pulse Amperometry", DdpaRun(2, 20, kD39, 0)},
        {"CDdpaHhA", 625, ddpa, DdpaRun(2.4, 20, kD29, 0)},
        {"CDdpaWk", 191, ddpaShort, DdpaCycles(10, kByList, false), sel},
        {"CDdpaDt", 192, ddpa, DdpaRun(2, 32, kDtLad, 2)},
        {"CDdpaSm", 316, ddpa, DdpaRun(3.275, 32, kD312, 1)},
        {"CDdpaSmB", 569, ddpaShort, DdpaCycles(10, kD312, true)},

        {"CIpad", 515, "Parameters for Integrated Pulsed Amperometric Detection", Ipad()},
        // The caption's misspelling corrected.
        {"CSstep", 439, "Special Step Functions Parameters", Sstep()},

        {"CTpaMu", 443, tpaFor, TpaMulti(7, 3.276, 2, false, true)},
        {"CTpaMuA", 690, tpa, TpaMulti(7, 3.276, 10, true, true)},
        {"CTpaFy", 853, tpa, TpaMulti(3, 3.276, 2, true, false)},
        {"CTpaPw", 468, tpa, TpaCycles(10, kPw, false)},
        {"CTpaHh", 495, tpaFor, TpaRun(2, 20, kD39, false)},
        {"CTpaHhA", 626, tpa, TpaRun(2.4, 20, kD29, false)},
        {"CTpaWk", 217, tpa, TpaCycles(10, kByList, false), sel},
        {"CTpaDt", 218, tpa, TpaRun(2, 32, kDtLad, true)},
        {"CTpaSm", 324, tpa, TpaRun(3.275, 32, kD312, true)},
        {"CTpaSmB", 570, tpa, TpaCycles(10, kD312, true)},

        {"CStepMu", 445, mpsFor, StepMulti('6', 7, 3.276, 2, 0.002, false, true)},
        {"CStepMuA", 692, mps, StepMulti('A', 7, 10, 10, 0.0001, true, true)},
        {"CStepFy", 851, mps, StepMulti('A', 3, 10, 10, 0.0001, true, false)},
        {"CStepHhA", 627, mps, StepSingle('B', 2.4, kD29)},
        {"CStepBt", 889, mpsFor, StepBt(), {"m_nCurrentChannel"}},
        {"CStepWkB", 536, mps, StepSingle('B', 10, kByList), sel},
        {"CStepBpA", 509, mps, StepSingle('6', 10, kLad, true)},
        // The caption's misspelling corrected.
        {"CStepSmB", 576, mps, StepSingle('B', 10, kD312)},
        {"CMps", 361, mps,
         StepSingle('6', 10, "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, 1:decades 1.e-001 to 1.e-012, else:"),
         sel},
        {"CMpsPw", 465, "Multi-Potential Step Parameters", StepSingle('6', 10, kPw)},
    };
    return t;
}

std::string ExpectedExchange(const Expected& x)
{
    // Writes the fields as one line in exchange order, separated by spaces. The start of
    // TpaCycles(10, ...) becomes "450:c 128:i[10,100000] 531:f[-10,10]", so a swapped pair or a
    // changed limit alters the text.
    std::ostringstream s;
    for (size_t k = 0; k < x.fields.size(); ++k) {
        const Field& f = x.fields[k];
        if (k) s << ' ';
        s << f.id << ':' << f.kind;
        if (f.lo < f.hi && f.kind == 'i') s << '[' << (long long)f.lo << ',' << (long long)f.hi << ']';
        else if (f.lo < f.hi) s << '[' << double(float(f.lo)) << ',' << double(float(f.hi)) << ']';
    }
    return s.str();
}

std::vector<std::string> ExpectedFields(const Expected& x)
{
    // One text per control, such as "321=m_nSensitivity<Pw list>", with the angle brackets left
    // out when the field names no list.
    std::vector<std::string> out;
    for (const Field& f : x.fields)
        out.push_back(std::to_string(f.id) + "=" + f.member + (f.list.empty() ? "" : "<" + f.list + ">"));
    // A member without a control takes "-" in place of an id, giving "-=m_nSensList", which sorts
    // ahead of the texts that begin with a digit.
    for (const std::string& m : x.members) out.push_back("-=" + m);
    // Sorting takes the order out of this comparison, as ExpectedExchange already covers it.
    // Duplicates stay in, so a member listed twice still makes a difference.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PulseAmperometryDialogs, EveryClassMatchesTheSecondTranscription)
{
    const std::set<std::string> names =
        test::ExpectClassesMatch(Classes(), FindSeriesDialog, ExpectedExchange, ExpectedFields);
    // Pins the size of the table itself: 10 differential, 7 double differential, 2 others, 10
    // triple pulse and 10 step dialogs. A row lost from the table would otherwise mean one class
    // less to compare.
    EXPECT_EQ(names.size(), 39u);
    // The family adds exactly these classes to the catalogue.
    std::vector<TechniqueDialogEntry> added;
    AddPulseAmperometryFamily(added);
    std::set<std::string> addedNames;
    for (const TechniqueDialogEntry& e : added) addedNames.insert(e.className);
    EXPECT_EQ(addedNames, names);
    // The set above drops repeated names; this count of the raw entries catches a class that the
    // family adds twice.
    EXPECT_EQ(added.size(), 39u);
}

// ---------------------------------------------------------------- ranges

TEST(PulseAmperometryDialogs, RangesSetTheClassesApart)
{
    // Each row gives a class, the texts typed by control id and the message expected, which is
    // left empty where the values are in range. The limits quoted are those of the transcription
    // above, so a changed range needs both places changed.
    ExpectTyped({
        // Pulse times: the first multi-channel generation from 0.03 s, the others from 0.01 s.
        {"CDpaMu", {{538, "0.02"}}, "Enter a number between 0.03 and 32."},
        {"CDpaMu", {{540, "0.02"}}, "Enter a number between 0.03 and 32."},
        {"CDpaMuA", {{538, "0.01"}, {540, "0.01"}}, ""},
        {"CDpaFy", {{538, "0.01"}}, ""},
        {"CDpaPw", {{525, "0.01"}, {526, "0.01"}}, ""},
        {"CDpaSm", {{525, "0.009"}}, "Enter a number between 0.01 and 32."},
        // The hand-held series stop at 20 s, the others at 32 s.
        {"CDpaHh", {{524, "20.1"}}, "Enter a number between 0 and 20."},
        {"CDpaHhA", {{526, "20.5"}}, "Enter a number between 0.01 and 20."},
        {"CDpaDt", {{524, "32"}, {525, "32"}}, ""},
        {"CDdpaHh", {{529, "21"}}, "Enter a number between 0.01 and 20."},
        {"CDdpaHhA", {{527, "20.1"}}, "Enter a number between 0 and 20."},
        {"CDdpaSm", {{527, "32"}, {529, "32"}}, ""},
        {"CTpaHh", {{524, "20.1"}}, "Enter a number between 0 and 20."},
        {"CTpaHhA", {{526, "21"}}, "Enter a number between 0.01 and 20."},
        {"CTpaDt", {{526, "32"}}, ""},
        // Running time: from 10 s in the single and triple pulse dialogs, from 1 s in the
        // double ones.
        {"CDdpaHh", {{158, "1"}}, ""},
        {"CDdpaDt", {{158, "0.5"}}, "Enter a number between 1 and 100000."},
        {"CDdpaSm", {{158, "0.5"}}, "Enter a number between 1 and 100000."},
        // Cycles: 1 in the power series' single pulse dialog, 10 elsewhere.
        {"CDpaPw", {{128, "5"}}, ""},
        // Potentials.
        {"CDpaMu", {{134, "3.2"}}, ""},
        {"CDpaMu", {{535, "2.1"}}, "Enter a number between -2 and 2."},
        {"CDpaMu", {{541, "-2.1"}}, "Enter a number between -2 and 2."},
        {"CDpaMuA", {{535, "10"}, {541, "-10"}, {134, "10"}}, ""},
        {"CDdpaSm", {{536, "3.28"}}, "Enter a number between -3.275 and 3.275."},
        {"CDdpaHhA", {{532, "2.5"}}, "Enter a number between -2.4 and 2.4."},
        {"CTpaMuA", {{537, "3.3"}}, "Enter a number between -3.276 and 3.276."},
        {"CTpaMuA", {{522, "10"}, {534, "10"}}, ""},
        {"CTpaMu", {{134, "3.2"}}, ""},
        {"CTpaMu", {{522, "3.2"}}, "Enter a number between -2 and 2."},
        {"CTpaSm", {{531, "3.276"}}, "Enter a number between -3.275 and 3.275."},
        {"CTpaFy", {{531, "3.276"}}, ""},
        // Integrated pulsed detection and special steps.
        {"CIpad", {{128, "4"}}, "Enter an integer between 5 and 65535."},
        {"CIpad", {{128, "65536"}}, "Enter an integer between 5 and 65535."},
        {"CIpad", {{128, "65535"}}, ""},
        {"CIpad", {{1075, "0.1"}}, "Enter a number between 0.15 and 1."},
        {"CIpad", {{1081, "0.1"}}, "Enter a number between 0.15 and 1."},
        {"CIpad", {{1072, "0.1"}, {1085, "0.1"}, {1089, "0.1"}, {1093, "0.1"}}, ""},
        {"CIpad", {{1093, "1.1"}}, "Enter a number between 0.05 and 1."},
        {"CIpad", {{1092, "3.3"}}, "Enter a number between -3.276 and 3.276."},
        {"CSstep", {{1072, "850"}, {1093, "850"}, {1211, "849.99"}, {1213, "0"}, {1076, "10"}}, ""},
        {"CSstep", {{1212, "850"}}, "Enter a number between 0 and 849.99."},
        {"CSstep", {{128, "9"}}, "Enter an integer between 10 and 128000."},
        {"CSstep", {{128, "128000"}}, ""},
        // Multi-potential steps.
        {"CStepBt", {{1076, "5.1"}}, "Enter a number between -5 and 5."},
        {"CStepBt", {{1075, "0.5"}}, "Enter a number between 1 and 10000."},
        {"CStepHhA", {{1075, "0"}}, ""},
        {"CStepHhA", {{1072, "0"}}, "Enter a number between 0.001 and 10000."},
        {"CStepMu", {{1072, "0"}, {1076, "3.2"}}, ""},
        {"CStepMu", {{1095, "0.001"}}, "Enter a number between 0.002 and 1."},
        {"CStepMu", {{541, "3.2"}}, "Enter a number between -2 and 2."},
        {"CStepMuA", {{1095, "0.001"}, {1072, "0"}}, ""},
        {"CStepHhA", {{1076, "2.5"}}, "Enter a number between -2.4 and 2.4."},
        {"CStepBpA", {{522, "10"}}, ""},
        {"CMps", {{128, "10001"}}, "Enter an integer between 1 and 10000."},
        {"CStepFy", {{128, "0"}}, "Enter an integer between 1 and 10000."},
    });
    // Every class with a running time refuses 9.9 s where its minimum is 10 s; every class
    // with a minimum of 10 cycles refuses 9; every triple pulse class refuses a third
    // duration of 0 and an increment of 0.021 V.
    std::vector<Typed> every;
    // The eleven classes built by DpaMulti, DpaRun and TpaRun. The double differential dialogs are
    // missing on purpose, since their running time starts at 1 s and 9.9 would be accepted.
    for (const char* name : {"CDpaMu", "CDpaMuA", "CDpaFy", "CDpaHh", "CDpaHhA", "CDpaDt", "CDpaSm", "CTpaHh",
                             "CTpaHhA", "CTpaDt", "CTpaSm"})
        every.push_back({name, {{158, "9.9"}}, "Enter a number between 10 and 100000."});
    // CDpaPw is not listed because it starts at 1 cycle. CSstep also starts at 10, but its upper
    // limit of 128000 changes the message, so it has its own row above.
    for (const char* name : {"CDpaWk", "CDpaSmB", "CDdpaPw", "CDdpaWk", "CDdpaSmB", "CTpaPw", "CTpaWk", "CTpaSmB",
                             "CTpaMu", "CTpaMuA", "CTpaFy"})
        every.push_back({name, {{128, "9"}}, "Enter an integer between 10 and 100000."});
    for (const char* name :
         {"CTpaMu", "CTpaMuA", "CTpaFy", "CTpaPw", "CTpaHh", "CTpaHhA", "CTpaWk", "CTpaDt", "CTpaSm", "CTpaSmB"}) {
        // CTpaHh and CTpaHhA are picked out by the "Hh" in their names. Their durations end at 20
        // s, so the message for the same refused 0 quotes another upper limit.
        const bool handHeld = std::string(name).find("Hh") != std::string::npos;
        every.push_back({name,
                         {{526, "0"}},
                         handHeld ? "Enter a number between 0.01 and 20." : "Enter a number between 0.01 and 32."});
        // The counterpart of the row before: 0 is refused as the third duration and accepted for
        // the first two.
        every.push_back({name, {{524, "0"}, {525, "0"}}, ""});
        every.push_back({name, {{153, "0.021"}}, "Enter a number between 0 and 0.02."});
    }
    ExpectTyped(every);
}

// ---------------------------------------------------------------- Open Circuit during cleaning

// The members of a dialog by name.
std::map<std::string, DialogMember> MembersOf(CTechniqueDialog& d)
{
    // The entries are copies, but their `ints` and `reals` point into the dialog: the tests below
    // write through them before a run and read the result through them afterwards. The dialog must
    // therefore outlive the map. An unknown name yields a default entry through operator[], so
    // names must match exactly.
    std::map<std::string, DialogMember> m;
    for (DialogMember& x : d.Members()) m[x.name] = x;
    return m;
}

TEST(PulseAmperometryDialogs, OpenCircuitDisablesThePotentialOnlyWhereItShould)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        const char* className;
        int box;
        const char* member;
        int edit;  // the potential the box disables
        int other; // the other block's potential (0 none)
        // False for the three SmB classes: their box is ticked and stored like the others, yet the
        // potential stays open to typing.
        bool disables;
    };
    const Case cases[] = {
        {"CDpaPw", 450, "m_bOpenCircuitClean", 531, 0, true},
        {"CDpaWk", 450, "m_bOpenCircuitClean", 531, 0, true},
        {"CDpaSmB", 450, "m_bOpenCircuitClean", 531, 0, false},
        {"CDdpaPw", 450, "m_bOpenCircuitClean", 531, 532, true},
        {"CDdpaPw", 452, "m_bOpenCircuitClean2", 532, 531, true},
        {"CDdpaWk", 452, "m_bOpenCircuitClean2", 532, 531, true},
        {"CDdpaWk", 450, "m_bOpenCircuitClean", 531, 532, true},
        {"CDdpaSmB", 450, "m_bOpenCircuitClean", 531, 532, false},
        {"CDdpaSmB", 452, "m_bOpenCircuitClean2", 532, 531, false},
        {"CTpaPw", 450, "m_bOpenCircuit", 531, 0, true},
        {"CTpaWk", 450, "m_bOpenCircuit", 531, 0, true},
        {"CTpaSmB", 450, "m_bOpenCircuit", 531, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.box));
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        // At once: a click disables (or not) this block's potential and leaves the other's.
        auto d = e->make();
        // Scripts are queued before DoModal, which then plays them. The fields are filled before
        // the click so that OK finds values in range; otherwise the run would end in a range
        // message and not in IDOK.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_TRUE(dd.Item(c.edit).IsEnabled());
                                 test::TypeMinimums(dd);
                             })
                             .Click(c.box)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(c.box).GetCheck(), 1);
                                 EXPECT_EQ(dd.Item(c.edit).IsEnabled(), !c.disables);
                                 // In the double differential dialogs each box must act on its own
                                 // block alone: 450 may disable 531 but must leave 532 enabled,
                                 // and 452 the reverse.
                                 if (c.other) { EXPECT_TRUE(dd.Item(c.other).IsEnabled()); }
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
        // The tick has to reach the member as 1, because the second run below starts from this
        // same object.
        EXPECT_EQ(*MembersOf(*d)[c.member].ints[0], 1);
        // At the next opening, from the member; a second click enables it again.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(c.edit).IsEnabled(), !c.disables);
                                 if (c.other) { EXPECT_TRUE(dd.Item(c.other).IsEnabled()); }
                             })
                             .Click(c.box)
                             .Do([&c](Dialog& dd) { EXPECT_TRUE(dd.Item(c.edit).IsEnabled()); })
                             .Cancel());
        d->DoModal();
    }
}

// ---------------------------------------------------------------- lists

TEST(PulseAmperometryDialogs, SensitivityListsFollowTheCallersSelector)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        const char* className;
        int selector;
        int count;
        std::vector<std::pair<int, const char*>> rows; // (index, text)
    };
    // The counts follow from the lists: the 1-5-2 ladder from 1.e-001 to 1.e-012 has 3 x 11 + 1 =
    // 34 rows, the decades over the same span 12. Selectors 0 and 1 can both give 34, so the rows'
    // texts tell them apart. CMps has no list for 2 or -5.
    const Case cases[] = {
        {"CDpaWk", 0, 34, {{0, "1.e-001"}, {2, "2.e-002"}}},
        {"CDpaWk", 1, 34, {{0, "2.e-001"}, {2, "4.e-002"}}},
        {"CDdpaWk", 1, 34, {{0, "2.e-001"}}},
        {"CDdpaWk", 0, 34, {{0, "1.e-001"}}},
        {"CTpaWk", 0, 34, {{0, "1.e-001"}, {2, "2.e-002"}}},
        {"CTpaWk", 1, 34, {{0, "2.e-001"}, {2, "4.e-002"}}},
        {"CStepWkB", 1, 34, {{0, "2.e-001"}, {2, "4.e-002"}}},
        {"CStepWkB", 0, 34, {{0, "1.e-001"}, {2, "2.e-002"}}},
        {"CMps", 0, 34, {{0, "1.e-001"}, {1, "5.e-002"}}},
        {"CMps", 1, 12, {{0, "1.e-001"}, {11, "1.e-012"}}},
        {"CMps", 2, 0, {}},
        {"CMps", -5, 0, {}},
    };
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        // Both members are set before the run because the list is filled and its row chosen as the
        // dialog opens. The same map serves for the checks after OK.
        auto m = MembersOf(*d);
        *m["m_nSensList"].ints[0] = c.selector;
        *m["m_nSensitivity"].ints[0] = 0;
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCount(), c.count) << c.className << " " << c.selector;
                                 for (const auto& [index, text] : c.rows)
                                     EXPECT_EQ(dd.Item(321).GetItemText(index), text) << c.className;
                                 // Row 0 is chosen when the list has rows. An empty list has
                                 // nothing to select and reports -1, although the member asked for
                                 // 0.
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), c.count ? 0 : -1) << c.className;
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c.className;
        // With an empty list OK writes the -1 back, so the member does not keep its 0. A caller
        // must expect -1 after selectors such as 2 or -5.
        EXPECT_EQ(*m["m_nSensitivity"].ints[0], c.count ? 0 : -1) << c.className;
        EXPECT_EQ(*m["m_nSensList"].ints[0], c.selector) << c.className;
    }
    // The battery tester's list comes with its template: ten rows from "1.0e+1" to "1.0e-8".
    CStepBt bt;
    // The last of the ten rows, so the selection check also fails if the list is shorter or the
    // member is ignored at opening.
    bt.m_nSensitivity = 9;
    host.QueueDialog(DialogScript(889)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(321).GetCount(), 10);
                             EXPECT_EQ(dd.Item(321).GetItemText(0), "1.0e+1");
                             EXPECT_EQ(dd.Item(321).GetItemText(9), "1.0e-8");
                             EXPECT_EQ(dd.Item(321).GetCurSel(), 9);
                         })
                         .Cancel());
    bt.DoModal();
    // Scales during Run keeps "1", "2", "3".
    for (const char* name : {"CIpad", "CDpaHh", "CTpaSmB", "CDdpaDt"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 // ASSERT inside the lambda leaves just the lambda, not the test.
                                 // It keeps the loop below from reading rows that a shorter list
                                 // would not have.
                                 ASSERT_EQ(dd.Item(377).GetCount(), 3) << name;
                                 for (int k = 0; k < 3; ++k)
                                     EXPECT_EQ(dd.Item(377).GetItemText(k), std::to_string(k + 1)) << name;
                             })
                             .Cancel());
        d->DoModal();
    }
}

// ---------------------------------------------------------------- steps

TEST(PulseAmperometryDialogs, StepGridsPlaceStepsSevenToTwelve)
{
    ScriptedHost host;
    host.Install();
    // Edit 1094 is step 11's time in grid A and step 7's potential in grid B; 1096 the other
    // way round.
    struct Case {
        const char* className;
        int id;
        const char* member;
        int index;
    };
    // The index counts from 0, so 10 is step 11. It comes from the position in StepEs or StepTs:
    // in grid A 1094 is the fifth of the added durations, 6 + 4 = 10, while in grid B it is the
    // first added potential, index 6.
    const Case cases[] = {
        {"CStepMuA", 1094, "m_fStepTime", 10}, {"CStepFy", 1094, "m_fStepTime", 10},
        {"CStepMuA", 1096, "m_fStepE", 11},    {"CStepHhA", 1094, "m_fStepE", 6},
        {"CStepWkB", 1094, "m_fStepE", 6},     {"CStepSmB", 1096, "m_fStepTime", 6},
        {"CStepBt", 1094, "m_fStepE", 6},      {"CStepBt", 1106, "m_fStepTime", 11},
    };
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        auto d = e->make();
        // The minimums go in first; typed the other way round they would overwrite the probe. 1.25
        // lies inside the range of each edit probed, equals none of the minimums, and is exact in
        // float, so it can be compared with ==.
        host.QueueDialog(
            DialogScript(e->templateId).Do([](Dialog& dd) { test::TypeMinimums(dd); }).SetText(c.id, "1.25").Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c.className << ": " << host.LastMessageText();
        auto m = MembersOf(*d);
        ASSERT_EQ(m[c.member].length, 12) << c.className;
        // Compares in both directions: the probe must be at the expected index and at no other,
        // which catches a value that lands in the wrong step as well as one that is stored twice.
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(*m[c.member].reals[size_t(k)] == 1.25f, k == c.index) << c.className << " " << k;
    }
}

TEST(PulseAmperometryDialogs, FreshMultiChannelDialogsOpenBare)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CStepMu", "CStepMuA", "CDpaMu", "CTpaMu"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        // CTpaMu has its On boxes at other ids, so the loop over them below switches to kTpaOn;
        // the Step boxes, potentials and sensitivities share their ids with the other three
        // dialogs.
        const bool tpa = std::string(name) == "CTpaMu";
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name, tpa](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), -1) << name;
                                 for (int id : kSensBySlot) EXPECT_EQ(dd.Item(id).GetCurSel(), -1) << name << id;
                                 // The All list starts on a row of its own while the electrodes'
                                 // lists start with none chosen. Row 3 of the decades from 1.e-003
                                 // is 1.e-006.
                                 EXPECT_EQ(dd.Item(517).GetCurSel(), 3) << name;
                                 EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006") << name;
                                 for (int id : kE) EXPECT_TRUE(dd.Item(id).IsEnabled()) << name << id;
                                 for (int id : kStep) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << name << id;
                                 for (int id : tpa ? kTpaOn : kOn) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << name << id;
                                 EXPECT_EQ(dd.Item(1206).GetCheck(), 0) << name;
                             })
                             .Cancel());
        d->DoModal();
    }
    // Generation A and Fy open with neither mode button set.
    for (const char* name : {"CStepFy", "CTpaFy", "CDpaMuA", "CDpaFy", "CStepMuA", "CTpaMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 // Both buttons of the group are looked at, since the exchange
                                 // covers it through 201 alone and a selected 202 would not show
                                 // there.
                                 EXPECT_EQ(dd.Item(201).GetCheck(), 0) << name;
                                 EXPECT_EQ(dd.Item(202).GetCheck(), 0) << name;
                             })
                             .Cancel());
        d->DoModal();
    }
}

// Both generations keep what the user typed: an All click sets its seven elements and shows
// only them; All sensitivity reaches the slots of electrodes 6 and 7 too.
TEST(PulseAmperometryDialogs, AllRowSetsItsSevenAndKeepsTypedFields)
{
    ScriptedHost host;
    host.Install();
    struct Row {
        const char* className;
        // The All row's ids differ by technique: 542 and 541 for differential pulse, 538 and 534
        // for triple pulse, 531 and 541 for the steps. The other All controls, 1206, 517 and 1760,
        // are common to the six.
        int allOn, allE;
    };
    for (const Row& r : {Row{"CDpaMu", 542, 541}, Row{"CDpaMuA", 542, 541}, Row{"CTpaMu", 538, 534},
                         Row{"CTpaMuA", 538, 534}, Row{"CStepMu", 531, 541}, Row{"CStepMuA", 531, 541}}) {
        SCOPED_TRACE(r.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(r.className);
        auto d = e->make();
        host.ClearRecords();
        // The initial potential is typed before the All clicks, so a handler that reloaded the
        // dialog from its members would lose the 0.7. Row 4 is chosen because the list opens on 3
        // and a choice that has no effect would then be seen. The values 0.5 and 0.7 fit the
        // narrowest ranges, 2 V and 3.276 V.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .SetText(134, "0.7")
                             .Click(r.allOn)
                             .Click(1206)
                             .Select(517, 4)
                             .SetText(r.allE, "0.5")
                             .Click(1760)
                             .Do([](Dialog& dd) {
                                 EXPECT_EQ(dd.GetItemText(134), "0.7");
                                 // The edits must show the All value while disabled, before OK is
                                 // pressed; the members are checked separately after the run.
                                 for (int id : kE) {
                                     EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                                     EXPECT_EQ(dd.GetItemText(id), "0.5") << id;
                                 }
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
        auto m = MembersOf(*d);
        EXPECT_EQ(*m["m_fInitE"].reals[0], 0.7f);
        // Indices 4 and 5 matter most for the sensitivities, since those slots have the crossed
        // ids 515 and 514. One row missed there would leave a value other than 4.
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(*m["m_bElecOn"].ints[k], 1) << k;
            EXPECT_EQ(*m["m_bElecStep"].ints[k], 1) << k;
            EXPECT_EQ(*m["m_nElecSens"].ints[k], 4) << k;
            EXPECT_EQ(*m["m_fElecE"].reals[k], 0.5f) << k;
        }
    }
}

// ---------------------------------------------------------------- the channel group

TEST(PulseAmperometryDialogs, BatteryTesterKeepsItsChannelChosen)
{
    ScriptedHost host;
    host.Install();
    CStepBt d;
    // Channels count from 0, so 3 belongs to box 1744 + 3 = 1747. Its apply flag is cleared on the
    // next line, so that a tick at opening can come only from the current channel.
    d.m_nCurrentChannel = 3;
    d.m_bApplyCh[3] = 0;
    // One click on 1747 must not clear the current channel. The two clicks on 1752 tick all the
    // boxes and clear them again; the second has to spare 1747, leaving it as the single box
    // ticked.
    host.QueueDialog(DialogScript(889)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1747).GetCheck(), 1); })
                         .Click(1747)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1747).GetCheck(), 1); })
                         .Click(1752)
                         .Click(1752)
                         .Do([](Dialog& dd) {
                             for (int k = 0; k < 8; ++k) EXPECT_EQ(dd.Item(1744 + k).GetCheck(), k == 3 ? 1 : 0) << k;
                         })
                         .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // The kept tick is also stored: flag 3 goes in as 0 and comes out as 1, and the other seven
    // are 0.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(d.m_bApplyCh[size_t(k)], k == 3 ? 1 : 0) << k;
}

// ---------------------------------------------------------------- the catalogue

// The sweep, A.C. and other techniques' dialogs of the series catalogue.
constexpr size_t kSweepAndOtherDialogs = 117;

TEST(PulseAmperometryDialogs, CatalogueHoldsEveryPulseAndStepDialogOnce)
{
    // The pulse and step dialogs: the seven potentiometric stripping dialogs and the five
    // families.
    std::vector<TechniqueDialogEntry> pulseStep;
    // Each function appends to the same vector, so the entries of the five families gather in one
    // place. The stripping dialogs are not part of them and are added by name below.
    for (auto add :
         {AddChronoFamily, AddItOcptFamily, AddPulseVoltammetryFamily, AddCpSwvFamily, AddPulseAmperometryFamily})
        add(pulseStep);
    std::set<std::string> names;
    for (const TechniqueDialogEntry& e : pulseStep) names.insert(e.className);
    for (const char* psa : {"CPsaPw", "CPsaWk", "CPsaBp", "CPsaDt", "CPsaSm", "CPsaSmA", "CPsaSmB"}) names.insert(psa);
    // Distinct names, the seven stripping dialogs included, so the five families account for 197.
    // A new pulse or step class must raise this number.
    EXPECT_EQ(names.size(), 204u);
    // Among them the five that no record builds.
    for (const char* unbuilt : {"CCaBpE", "CCpPwA", "CDnpvBpB", "CDnpvBpC", "CPsaSmA"})
        EXPECT_EQ(names.count(unbuilt), 1u) << unbuilt;
    const auto& series = SeriesDialogCatalogue();
    // The lookup and the list are tested separately: finding a class by name does not by itself
    // prove that it stands in the series list, which the counts below depend on.
    for (const std::string& n : names) {
        const TechniqueDialogEntry* e = FindSeriesDialog(n);
        ASSERT_NE(e, nullptr) << n;
        EXPECT_TRUE(std::any_of(series.begin(), series.end(), [&n](const auto& s) { return n == s.className; })) << n;
    }
    // The rest of the series catalogue is the sweep, A.C. and other techniques' dialogs.
    const size_t others = size_t(
        std::count_if(series.begin(), series.end(), [&names](const auto& s) { return names.count(s.className) == 0; }));
    // Together with the loop above this proves that no pulse or step class is entered twice: each
    // name is present, so a second entry would make the list longer than names plus others.
    EXPECT_EQ(series.size(), names.size() + others);
    // With 204 names this sets the whole list at 321 entries. Adding a sweep or other dialog means
    // raising the constant, while a new pulse or step class missing from its family would be
    // counted here by mistake and fail.
    EXPECT_EQ(others, kSweepAndOtherDialogs);
    // No template id stands for two classes across the series and technique catalogues, and
    // the manual sensitivity dialog the two share is found by name.
    std::map<int, std::string> byId;
    for (const auto* catalogue : {&series, &TechniqueDialogCatalogue()})
        for (const TechniqueDialogEntry& e : *catalogue) {
            // emplace leaves an existing entry alone and returns it, so the first class met for an
            // id is the reference. The same class may appear again, in either catalogue, under
            // that id; a different class there fails.
            auto [it, fresh] = byId.emplace(e.templateId, e.className);
            if (!fresh) { EXPECT_EQ(it->second, e.className) << e.templateId; }
        }
    const TechniqueDialogEntry* manual = FindSeriesDialog("CImpSnsLxA");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->templateId, 674);
}

} // namespace
} // namespace qrx

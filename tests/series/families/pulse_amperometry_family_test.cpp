// The differential, double differential and triple pulse amperometry, integrated pulsed
// amperometric detection, special step and multi-potential step dialogs of the other series
// against a second transcription typed from their descriptions (exchange order, ranges,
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
#include "series/pulse_step_dialogs/pulse_step_families.h"
#include "series/pulse_step_dialogs/step_dialogs.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {
namespace {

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
    std::string member;
    std::string list = {};
};

Field Fl(int id, double lo, double hi, std::string m) { return {id, 'f', lo, hi, std::move(m)}; }
Field In(int id, double lo, double hi, std::string m) { return {id, 'i', lo, hi, std::move(m)}; }
Field Ck(int id, std::string m) { return {id, 'c', 0, 0, std::move(m)}; }
Field Ls(int id, std::string m, std::string list) { return {id, 'l', 0, 0, std::move(m), std::move(list)}; }
Field Rd(int id, std::string m) { return {id, 'r', 0, 0, std::move(m)}; }
std::string El(const char* name, int k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

struct Expected {
    const char* className;
    int templateId;
    const char* caption;
    std::vector<Field> fields;
    std::vector<std::string> members = {}; // members no control exchanges
};

using Fields = std::vector<Field>;
void Add(Fields& a, const Fields& b) { a.insert(a.end(), b.begin(), b.end()); }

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
const std::vector<int> kTpaOn = {521, 540, 541, 530, 527, 528, 542};
const std::vector<int> kStep = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
const std::vector<int> kSensBySlot = {510, 511, 512, 513, 515, 514, 516};
const std::vector<int> kE = {522, 535, 532, 523, 536, 533, 529};

// On boxes (onCount), Step boxes, 321 and the sensitivities of n electrodes.
Fields Block(const std::vector<int>& on, int onCount, int n)
{
    Fields f;
    for (int k = 0; k < onCount; ++k) f.push_back(Ck(on[size_t(k)], El("m_bElecOn", k)));
    for (int k = 0; k < n; ++k) f.push_back(Ck(kStep[size_t(k)], El("m_bElecStep", k)));
    f.push_back(Ls(321, "m_nSensitivity", kD39));
    for (int k = 0; k < n; ++k) f.push_back(Ls(kSensBySlot[size_t(k)], El("m_nElecSens", k), kD39));
    return f;
}
Fields Potentials(int n, double e)
{
    Fields f;
    for (int k = 0; k < n; ++k) f.push_back(Fl(kE[size_t(k)], -e, e, El("m_fElecE", k)));
    return f;
}
Fields FyPairs()
{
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
    Fields f = {Ck(450, "m_bOpenCircuitClean"),        In(128, cyclesMin, 100000, "m_nCycles"),
                Fl(531, -e, e, "m_fCleaningE"),        Fl(522, -e, e, "m_fPulseE1"),
                Fl(535, -e, e, "m_fPulseE2"),          Fl(134, -e, e, "m_fInitE"),
                Fl(139, 0, 100000, "m_fQuietTime"),    Fl(524, 0, cleanMax, "m_fCleaningTime"),
                Fl(525, 0.01, pulseMax, "m_fPulseT1"), Fl(526, 0.01, pulseMax, "m_fPulseT2"),
                Ls(321, "m_nSensitivity", list),       Ls(377, "m_nScales", kScales)};
    if (trigger) f.push_back(Ck(451, "m_bExtTrigger"));
    return f;
}
Fields DpaRun(double e, double maxT, std::string list, bool trigger)
{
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
    Fields f = Block(kOn, 7, n);
    f.push_back(Fl(531, -e, e, "m_fCleaningE"));
    Add(f, Potentials(n, elecE));
    Add(f, {Fl(134, -e, e, "m_fInitE"), Fl(537, -e, e, "m_fPulseE1"), Fl(539, -e, e, "m_fPulseE2"),
            Fl(139, 0, 100000, "m_fQuietTime"), Fl(158, 10, 100000, "m_fRunTime"), Fl(534, 0, 32, "m_fCleaningTime"),
            Fl(538, pulseMin, 32, "m_fPulseT1"), Fl(540, pulseMin, 32, "m_fPulseT2"), Ls(377, "m_nScales", kScales),
            Ck(1012, "m_bE1On")});
    if (generationA) Add(f, {Rd(201, "m_nStepMode"), Ck(1449, "m_bIndependentCell")});
    if (all)
        Add(f, {Ck(542, "m_bAllOn"), Ck(1206, "m_bAllStep"), Ls(517, "m_nAllSens", kD39),
                Fl(541, -elecE, elecE, "m_fAllE")});
    if (n == 3) Add(f, FyPairs());
    return f;
}

// ---- double differential pulse amperometry
Fields DdpaPotentials(double e)
{
    return {Fl(531, -e, e, "m_fCleaningE"),  Fl(522, -e, e, "m_fPulseE1"),      Fl(535, -e, e, "m_fPulseE2"),
            Fl(532, -e, e, "m_fCleaningE2"), Fl(523, -e, e, "m_fPulseE3"),      Fl(536, -e, e, "m_fPulseE4"),
            Fl(134, -e, e, "m_fInitE"),      Fl(139, 0, 100000, "m_fQuietTime")};
}
Fields DdpaTimes(double cleanMax, double pulseMax)
{
    return {Fl(524, 0, cleanMax, "m_fCleaningTime"), Fl(525, 0.01, pulseMax, "m_fPulseT1"),
            Fl(526, 0.01, pulseMax, "m_fPulseT2"),   Fl(527, 0, cleanMax, "m_fCleaningTime2"),
            Fl(528, 0.01, pulseMax, "m_fPulseT3"),   Fl(529, 0.01, pulseMax, "m_fPulseT4")};
}
Fields DdpaCycles(double e, std::string list, bool trigger)
{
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
    f.push_back(Fl(158, 1, 100000, "m_fRunTime"));
    Add(f, DdpaTimes(maxT, maxT));
    if (trigger == 2) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    return f;
}

// ---- triple pulse amperometry
Fields TpaMiddle(double e, double e2Id, double e3Id, double maxT, bool runTime)
{
    Fields f = {Fl(531, -e, e, "m_fPotE1"),        Fl(int(e2Id), -e, e, "m_fPotE2"), Fl(int(e3Id), -e, e, "m_fPotE3"),
                Fl(135, -e, e, "m_fFinalE"),       Fl(134, -e, e, "m_fInitE"),       Fl(153, 0, 0.02, "m_fIncrE"),
                Fl(139, 0, 100000, "m_fQuietTime")};
    if (runTime) f.push_back(Fl(158, 10, 100000, "m_fRunTime"));
    Add(f, {Fl(524, 0, maxT, "m_fPotT1"), Fl(525, 0, maxT, "m_fPotT2"), Fl(526, 0.01, maxT, "m_fPotT3")});
    return f;
}
Fields TpaCycles(double e, std::string list, bool trigger)
{
    Fields f = {Ck(450, "m_bOpenCircuit"), In(128, 10, 100000, "m_nCycles")};
    Add(f, TpaMiddle(e, 522, 535, 32, false));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    if (trigger) f.push_back(Ck(451, "m_bExtTrigger"));
    return f;
}
Fields TpaRun(double e, double maxT, std::string list, bool trigger)
{
    Fields f;
    if (trigger) f.push_back(Ck(450, "m_bExtTrigger"));
    Add(f, TpaMiddle(e, 522, 535, maxT, true));
    Add(f, {Ls(321, "m_nSensitivity", list), Ls(377, "m_nScales", kScales)});
    return f;
}
Fields TpaMulti(int n, double e, double elecE, bool generationA, bool all)
{
    Fields f = Block(kTpaOn, n, n);
    Add(f, Potentials(n, elecE));
    f.push_back(In(128, 10, 100000, "m_nCycles"));
    Add(f, TpaMiddle(e, 537, 539, 32, false));
    Add(f, {Ls(377, "m_nScales", kScales), Ck(1012, "m_bE1On")});
    if (generationA) Add(f, {Rd(201, "m_nScanMode"), Ck(1449, "m_bIndependentCell")});
    if (all)
        Add(f, {Ck(538, "m_bAllOn"), Ck(1206, "m_bAllStep"), Ls(517, "m_nAllSens", kD39),
                Fl(534, -elecE, elecE, "m_fAllE")});
    if (n == 3)
        for (int k = 0; k < 4; ++k)
            Add(f, {Ck(1701 + k, El("m_bAcCoupling", k)), Ck(1697 + k, El("m_bGain10", k)),
                    Ck(527 + k, El("m_bElecOn5to8", k))});
    return f;
}

// ---- integrated pulsed amperometric detection, special step functions
const std::vector<int> kStepE6 = {1076, 1077, 1080, 1084, 1088, 1092};
const std::vector<int> kStepT6 = {1072, 1075, 1081, 1085, 1089, 1093};
Fields Ipad()
{
    Fields f = {In(128, 5, 65535, "m_nCycles")};
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepE6[size_t(k)], -3.276, 3.276, El("m_fStepE", k)));
    for (int k = 0; k < 6; ++k)
        f.push_back(Fl(kStepT6[size_t(k)], k == 1 || k == 2 ? 0.15 : 0.05, 1, El("m_fStepTime", k)));
    Add(f, {Ls(321, "m_nSensitivity", kLad), Fl(139, 0, 100000, "m_fQuietTime"), Ls(377, "m_nScales", kScales)});
    return f;
}
Fields Sstep()
{
    Fields f = {In(128, 10, 128000, "m_nCycles"), Fl(134, -10, 10, "m_fInitE")};
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepE6[size_t(k)], -10, 10, El("m_fStepE", k)));
    f.push_back(Fl(139, 0, 100000, "m_fQuietTime"));
    for (int k = 0; k < 6; ++k) f.push_back(Fl(kStepT6[size_t(k)], 0, 850, El("m_fStepTime", k)));
    f.push_back(Ls(321, "m_nSensitivity", kLad));
    for (int k = 0; k < 3; ++k) f.push_back(Fl(1211 + k, 0, 849.99, El("m_fStepSampleWidth", k)));
    return f;
}

// ---- multi-potential steps: steps 7..12 on grid A or grid B ('6': six steps only)
std::vector<int> StepEs(char grid)
{
    std::vector<int> v = kStepE6;
    if (grid == 'A') v.insert(v.end(), {1078, 1079, 1083, 1087, 1091, 1096});
    if (grid == 'B') v.insert(v.end(), {1094, 1097, 1099, 1101, 1103, 1105});
    return v;
}
std::vector<int> StepTs(char grid)
{
    std::vector<int> v = kStepT6;
    if (grid == 'A') v.insert(v.end(), {1073, 1082, 1086, 1090, 1094, 1097});
    if (grid == 'B') v.insert(v.end(), {1096, 1098, 1100, 1102, 1104, 1106});
    return v;
}
Fields StepTable(char grid, double e, double t1, double t2, bool timesOnly = false)
{
    Fields f;
    const auto es = StepEs(grid), ts = StepTs(grid);
    if (!timesOnly)
        for (size_t k = 0; k < es.size(); ++k) f.push_back(Fl(es[k], -e, e, El("m_fStepE", int(k))));
    for (size_t k = 0; k < ts.size(); ++k)
        f.push_back(Fl(ts[k], k == 0 ? t1 : k == 1 ? t2 : 0, 10000, El("m_fStepTime", int(k))));
    return f;
}
Fields StepSingle(char grid, double e, std::string list, bool electrode2 = false)
{
    Fields f = {In(128, 1, 10000, "m_nCycles"), Fl(134, -e, e, "m_fInitE")};
    const auto es = StepEs(grid);
    for (size_t k = 0; k < es.size(); ++k) f.push_back(Fl(es[k], -e, e, El("m_fStepE", int(k))));
    f.push_back(Fl(139, 0, 100000, "m_fQuietTime"));
    Add(f, StepTable(grid, e, 0.001, 0, true));
    Add(f, {Fl(1095, 0.0001, 1, "m_fSampleInterval"), Ls(321, "m_nSensitivity", list)});
    if (electrode2)
        Add(f,
            {Ck(521, "m_bE2On"), Fl(522, -10, 10, "m_fE2"), Ls(510, "m_nE2Sens", "1-5-2 ladder 1.e-001 to 1.e-010")});
    return f;
}
Fields StepBt()
{
    Fields f = {In(128, 1, 10000, "m_nCycles")};
    Add(f, StepTable('B', 5, 1, 1));
    Add(f, {Fl(1095, 0.2, 500, "m_fSampleInterval"), Ls(321, "m_nSensitivity", "")});
    for (int k = 0; k < 8; ++k) f.push_back(Ck(1744 + k, El("m_bApplyCh", k)));
    f.push_back(Ck(1752, "m_bApplyAll"));
    return f;
}
Fields StepMulti(char grid, int n, double e, double elecE, double siLow, bool generationA, bool all)
{
    Fields f = Block(kOn, 7, n);
    Add(f, Potentials(n, elecE));
    Add(f, StepTable(grid, e, 0, 0));
    Add(f, {Fl(134, -e, e, "m_fInitE"), Fl(139, 0, 100000, "m_fQuietTime"), Fl(1095, siLow, 1, "m_fSampleInterval"),
            In(128, 1, 10000, "m_nCycles"), Ck(1012, "m_bE1On")});
    if (generationA) Add(f, {Rd(201, "m_nScanMode"), Ck(1449, "m_bIndependentCell")});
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
    const std::vector<std::string> sel = {"m_nSensList"};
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
    std::vector<std::string> out;
    for (const Field& f : x.fields)
        out.push_back(std::to_string(f.id) + "=" + f.member + (f.list.empty() ? "" : "<" + f.list + ">"));
    for (const std::string& m : x.members) out.push_back("-=" + m);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ActualFields(const CTechniqueDialog& d)
{
    std::vector<std::string> out;
    for (const FieldFacts& f : d.Fields()) {
        std::string s = (f.id < 0 ? std::string("-") : std::to_string(f.id)) + "=" + f.name;
        if (!f.list.empty()) s += "<" + f.list + ">";
        if (f.hidden) s += " hidden";
        if (f.disabled) s += " disabled";
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PulseAmperometryDialogs, EveryClassMatchesTheSecondTranscription)
{
    std::set<std::string> names;
    for (const Expected& x : Classes()) {
        SCOPED_TRACE(x.className);
        EXPECT_TRUE(names.insert(x.className).second);
        const TechniqueDialogEntry* e = FindSeriesDialog(x.className);
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        EXPECT_EQ(e->templateId, x.templateId);
        EXPECT_EQ(d->TemplateId(), x.templateId);
        EXPECT_EQ(d->Template().caption, x.caption);
        EXPECT_EQ(test::Describe(*d), ExpectedExchange(x));
        EXPECT_EQ(ActualFields(*d), ExpectedFields(x));
    }
    EXPECT_EQ(names.size(), 39u);
    // The family adds exactly these classes to the catalogue.
    std::vector<TechniqueDialogEntry> added;
    AddPulseAmperometryFamily(added);
    std::set<std::string> addedNames;
    for (const TechniqueDialogEntry& e : added) addedNames.insert(e.className);
    EXPECT_EQ(addedNames, names);
    EXPECT_EQ(added.size(), 39u);
}

} // namespace
} // namespace qrx

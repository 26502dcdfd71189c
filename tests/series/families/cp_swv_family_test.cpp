// Chronopotentiometry, square wave voltammetry, current ramp, multi-current steps and
// sonication dialogs of the other series: every class against a second transcription (its
// table typed a second time), and the pins of each family.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/pulse_step_dialogs/cp_dialogs.h"
#include "series/pulse_step_dialogs/current_step_dialogs.h"
#include "series/pulse_step_dialogs/swv_dialogs.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"
#include "techniques/param_check_environment.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::WideTranscript;

// ---------------------------------------------------------------- second transcription

// A bound as the exchange table shows it (kept in single precision).
std::string B(double v)
{
    // Narrowing to float before printing makes a typed bound take the same rounding as a bound
    // held in single precision. The stream's default six significant digits then hide the float's
    // tail: 0.1 becomes 0.100000001 as a float and still prints as "0.1".
    std::ostringstream s;
    s << double(float(v));
    return s.str();
}
// Builds the text of one real-number entry, so Fl(138, 0.0025, 32) gives "138:f[0.0025,32]". The
// result is compared as plain text, so spacing and bracket style are part of the expectation.
std::string Fl(int id, double lo, double hi) { return std::to_string(id) + ":f[" + B(lo) + "," + B(hi) + "]"; }
std::string In(int id, long lo, long hi)
{
    // Integers go through std::to_string and not through B, because a stream with six significant
    // digits would print 1000000 as "1e+06". In(128, 1, 1000000) gives "128:i[1,1000000]".
    return std::to_string(id) + ":i[" + std::to_string(lo) + "," + std::to_string(hi) + "]";
}
std::string Join(const std::vector<std::string>& parts, const char* sep)
{
    std::string s;
    // The separator goes in front of a part once the result holds text, so there is none at either
    // end and an empty list gives an empty string. An empty leading part would leave the result
    // empty and so add no separator after it.
    for (const std::string& p : parts) s += (s.empty() ? "" : sep) + p;
    return s;
}

// The expected description of one dialog class. The class name is the key for the catalogue
// lookup, exchange lists the controls in the order they are exchanged, and fields ties control ids
// to member names in template order. The two orders differ, so a change to one text does not imply
// the same change to the other.
struct Owned {
    std::string className;
    int templateId;
    std::string caption;
    std::string exchange;
    std::string fields;
};

// Chronopotentiometry: the exchange entries by id, then the class's order.
std::string CpExchange(double current, double siLo, double siHi, double e, double tLo, const std::vector<int>& order)
{
    // Holds an entry for each control a chronopotentiometry class may exchange, with the bounds
    // that vary passed in. The map only looks entries up by id; its sorted order never reaches the
    // output, which follows the order argument.
    std::map<int, std::string> at = {{128, In(128, 1, 1000000)},
                                     {149, Fl(149, -e, e)},
                                     {150, Fl(150, -e, e)},
                                     {449, Fl(449, -current, current)},
                                     {450, Fl(450, -current, current)},
                                     {138, Fl(138, siLo, siHi)},
                                     {524, Fl(524, tLo, 100000)},
                                     {525, Fl(525, tLo, 100000)},
                                     {377, "377:l"},
                                     {201, "201:r"},
                                     {1062, "1062:c"},
                                     {1113, "1113:c"},
                                     {1550, Fl(1550, 0, 100000)},
                                     {1551, Fl(1551, 0, 100000)}};
    std::vector<std::string> parts;
    // at() throws for an id that the table lacks, so a mistyped id in an order list stops the test
    // instead of silently dropping an entry.
    for (int id : order) parts.push_back(at.at(id));
    return Join(parts, " ");
}
// The nine entries shared by the plain classes, in their usual exchange order. The radio group 201
// is left out on purpose: CCpWk uses this list as it is, and its switching priority is not
// exchanged but set by the button clicks.
const std::vector<int> kNine = {128, 149, 150, 449, 450, 138, 524, 525, 377};
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b)
{
    // The first list is taken by value, so appending here changes a copy and kNine stays intact
    // for the next class.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Template order: currents, high E (hold), low E (hold), times, polarity, interval, segments,
// the priority radios, the auxiliary and QCM checks.
std::string CpFieldsText(bool holds, bool radio, bool aux, bool qcm)
{
    // The text follows the template, where each hold time stands directly after its potential,
    // while the exchange lists put 1550 and 1551 near the end. Flags add only the controls that
    // the class has.
    std::string s = "449=m_fCathodicCurrent; 450=m_fAnodicCurrent; 149=m_fHighE; ";
    if (holds) s += "1550=m_fHighEHoldTime; ";
    s += "150=m_fLowE; ";
    if (holds) s += "1551=m_fLowEHoldTime; ";
    s += "524=m_fCathodicTime; 525=m_fAnodicTime; 377=m_nInitPolarity<current polarity>; 138=m_fSampleInterval; "
         "128=m_nSegments";
    // The fixed part ends at the segments without a separator, so each optional piece brings its
    // own leading "; ". A piece added after these must do the same.
    if (radio) s += "; 201=m_nSwitchPriority";
    if (aux) s += "; 1062=m_bAuxSignal";
    if (qcm) s += "; 1113=m_bQcmOn";
    return s;
}
// The "Also apply to" group: CH1 and CH2 toggle themselves, CH3..CH8 are set by the dialog.
std::string Channels()
{
    // The result starts with "; " because it is appended to a finished field list. Index k maps to
    // control 1744 + k, so k = 2 gives "; 1746=m_bApplyCh[2] program". The closing "-=" entry
    // stands for a member that has no control id.
    std::string s;
    for (int k = 0; k < 8; ++k)
        s += "; " + std::to_string(1744 + k) + "=m_bApplyCh[" + std::to_string(k) + "]" +
             (k < 2 ? " 3state" : " program");
    return s + "; 1752=m_bApplyAll; -=m_nCurrentChannel";
}

// Square wave: the single order from the amplitude to the quiet time.
std::string SwvBlock(double e, double incr, double fLo, double fHi)
{
    // The order is amplitude, final potential, initial potential, frequency, increment, quiet
    // time. Amplitude and quiet time have the same limits for all callers, so only the potential,
    // increment and frequency limits are parameters.
    return Join({Fl(154, 0.001, 0.5), Fl(135, -e, e), Fl(134, -e, e), Fl(157, fLo, fHi), Fl(153, 0.001, incr),
                 Fl(139, 0, 100000)},
                " ");
}
std::string SwvSingleFields(const std::string& list)
{
    // Fields follow the template and start with the initial potential, unlike SwvBlock, which
    // starts with the amplitude. The list argument is the description of the sensitivity choices,
    // printed between angle brackets.
    return "134=m_fInitE; 135=m_fFinalE; 153=m_fIncrE; 154=m_fAmplitude; 157=m_fFrequency; 139=m_fQuietTime; "
           "321=m_nSensitivity<" +
           list + ">";
}
// Where the second electrode's entries stand in the exchange. With First, its two checks open the
// list and its potential 522 comes right after the amplitude; with Last, they follow the complete
// single-electrode block and its sensitivity list. The position matters because the first failing
// entry is the one reported.
enum class E2 { First, Last };
Owned SwvE2(const char* name, int id, double e, double incr, double fHi, double el, const std::string& list, E2 where)
{
    // Only the Last layout can use the block whole. In the First layout 522 falls inside it,
    // between 154 and 135, so that branch spells the entries out and has to keep the same limits
    // as SwvBlock.
    const std::string block = SwvBlock(e, incr, 1, fHi);
    std::string x;
    if (where == E2::First)
        x = "521:c 538:c " + Fl(154, 0.001, 0.5) + " " + Fl(522, -el, el) + " " + Fl(135, -e, e) + " " +
            Fl(134, -e, e) + " " + Fl(157, 1, fHi) + " " + Fl(153, 0.001, incr) + " " + Fl(139, 0, 100000) +
            " 321:l 510:l";
    else x = block + " 321:l 521:c 538:c " + Fl(522, -el, el) + " 510:l";
    // The field text is the same for both layouts, because the exchange position of the second
    // electrode does not alter its place in the template order.
    return {name, id, "Square Wave Voltammetry Parameters", x,
            SwvSingleFields(list) + "; 522=m_fE2; 510=m_nE2Sens<" + list + ">; 521=m_bE2On; 538=m_bE2Scan"};
}
Owned SwvSingle(const char* name, int id, double e, double incr, double fLo, double fHi, const std::string& list)
{
    // The lower frequency limit is a parameter here, while SwvE2 and SwvMulti fix it at 1: CSwvPw
    // goes down to 0.1.
    return {name, id, "Square Wave Voltammetry Parameters", SwvBlock(e, incr, fLo, fHi) + " 321:l",
            SwvSingleFields(list)};
}
Owned SwvMulti(const char* name, int id, const char* caption, double e, double fHi, double el, bool cell)
{
    const std::string list = "decades 1.e-003 to 1.e-009";
    std::vector<std::string> x;
    // The On ids are not consecutive: 529 is missing because it is the potential of the last
    // electrode, so the seventh check is 530. A counting loop would name a wrong control.
    for (int on : {521, 524, 525, 526, 527, 528, 530}) x.push_back(std::to_string(on) + ":c");
    for (int scan = 1199; scan <= 1205; ++scan) x.push_back(std::to_string(scan) + ":c");
    x.push_back("321:l");
    // 515 comes before 514 on purpose. The entries are exchanged by member slot, and 515 fills
    // slot 4 while 514 fills slot 5, which agrees with the slot table further down.
    for (int sens : {510, 511, 512, 513, 515, 514, 516}) x.push_back(std::to_string(sens) + ":l");
    // The potentials are listed by electrode, not by id, and take the electrode limit el. That
    // limit can be tighter than the one for the main potentials: CSwvMu has 2 here against 3.276
    // in its block.
    for (int pot : {522, 535, 532, 523, 536, 533, 529}) x.push_back(Fl(pot, -el, el));
    x.push_back(SwvBlock(e, 0.05, 1, fHi));
    x.push_back("1012:c");
    x.push_back("201:r");
    // The independent cell check exists only in the variant that passes cell, and it has to appear
    // in both texts, here after the scan mode and in the field list before it.
    if (cell) x.push_back("1449:c");
    x.push_back("531:c 1206:c 517:l");
    x.push_back(Fl(541, -el, el));
    std::string f = SwvSingleFields(list) + "; 1012=m_bE1On; ";
    if (cell) f += "1449=m_bIndependentCell; ";
    f += "201=m_nScanMode";
    // Electrode k's group: potential, sensitivity (slot of its combo), On, Scan.
    const int pot[7] = {522, 535, 532, 523, 536, 533, 529}, sens[7] = {510, 511, 512, 513, 514, 515, 516},
              slot[7] = {0, 1, 2, 3, 5, 4, 6}, on[7] = {521, 524, 525, 526, 527, 528, 530};
    // Index k is the electrode, and the sensitivity index is looked up separately because two
    // combos are crossed. For k = 4 the group reads 536=m_fElecE[4], 514=m_nElecSens[5],
    // 527=m_bElecOn[4] and 1203=m_bElecScan[4]; for k = 5 combo 515 goes to slot 4.
    for (int k = 0; k < 7; ++k) {
        const std::string i = std::to_string(k);
        f += "; " + std::to_string(pot[k]) + "=m_fElecE[" + i + "]; " + std::to_string(sens[k]) + "=m_nElecSens[" +
             std::to_string(slot[k]) + "]<" + list + ">; " + std::to_string(on[k]) + "=m_bElecOn[" + i + "]; " +
             std::to_string(1199 + k) + "=m_bElecScan[" + i + "]";
    }
    // The All row closes the list. Its controls write to members of their own, and its sensitivity
    // combo offers the same choices as the seven electrode combos.
    f += "; 541=m_fAllE; 517=m_nAllSens<" + list + ">; 531=m_bAllOn; 1206=m_bAllScan";
    return {name, id, caption, Join(x, " "), f};
}
Owned SwvFy()
{
    const std::string list = "decades 1.e-003 to 1.e-009";
    // Only three electrodes have a potential, a sensitivity and a Scan check. The other four have
    // just On, coupling and gain checks, which are exchanged in groups of three: 1701, 1697, 526
    // for the first of them, then 1702, 1698, 527.
    std::string x = "521:c 524:c 525:c 1199:c 1200:c 1201:c 321:l 510:l 511:l 512:l " + Fl(522, -10, 10) + " " +
                    Fl(535, -10, 10) + " " + Fl(532, -10, 10) + " " + SwvBlock(10, 0.05, 1, 100000) +
                    " 1012:c 201:r 1449:c 1701:c 1697:c 526:c 1702:c 1698:c 527:c 1703:c 1699:c 528:c 1704:c "
                    "1700:c 530:c";
    std::string f = SwvSingleFields(list) + "; 1012=m_bE1On";
    // The On table covers all seven electrodes although the potentials cover three. The first loop
    // uses entries 0 to 2 and the second continues at entry 3.
    const int pot[3] = {522, 535, 532}, on[7] = {521, 524, 525, 526, 527, 528, 530};
    for (int k = 0; k < 3; ++k) {
        const std::string i = std::to_string(k);
        // Here combo 510 + k goes straight to slot k. The crossing of 514 and 515 seen in SwvMulti
        // does not arise, since only 510 to 512 are present.
        f += "; " + std::to_string(pot[k]) + "=m_fElecE[" + i + "]; " + std::to_string(510 + k) + "=m_nElecSens[" + i +
             "]<" + list + ">; " + std::to_string(on[k]) + "=m_bElecOn[" + i + "]; " + std::to_string(1199 + k) +
             "=m_bElecScan[" + i + "]";
    }
    // The coupling and gain members count from 0 while the On members go on from 3. For j = 1 the
    // entries are 1702=m_bAcCoupling[1], 1698=m_bGain10[1] and 527=m_bElecOn[4].
    for (int j = 0; j < 4; ++j) {
        const std::string i = std::to_string(j);
        f += "; " + std::to_string(1701 + j) + "=m_bAcCoupling[" + i + "]; " + std::to_string(1697 + j) +
             "=m_bGain10[" + i + "]; " + std::to_string(on[3 + j]) + "=m_bElecOn[" + std::to_string(3 + j) + "]";
    }
    f += "; 1449=m_bIndependentCell; 201=m_nScanMode";
    return {"CSwvFy", 852, "Square Wave Voltammetry Parameters", x, f};
}

Owned Cpcr(const char* name, int id, double current, double siLo, double rateLo, double rateHi, bool intervalFirst)
{
    // The two potentials come first in all ramp classes, with fixed limits of 10. What varies is
    // whether the interval and the scan rate precede the currents or follow them, which decides
    // the message shown when both are wrong.
    const std::string e = Fl(149, -10, 10) + " " + Fl(150, -10, 10);
    const std::string currents = Fl(449, -current, current) + " " + Fl(450, -current, current);
    const std::string rest = Fl(138, siLo, 32) + " " + Fl(137, rateLo, rateHi);
    return {name, id, "Chronopotentiometry with Current Ramp Parameters",
            e + " " + (intervalFirst ? rest + " " + currents : currents + " " + rest),
            "449=m_fInitCurrent; 450=m_fFinalCurrent; 137=m_fCurrentScanRate; 149=m_fHighE; 150=m_fLowE; "
            "138=m_fSampleInterval"};
}
Owned Cpcs(const char* name, int id, const char* caption, double current, double t1, double tMax, double siLo,
           double siHi, double e, bool timesFirst, bool channels)
{
    // The control ids of the twelve steps follow no formula, so both tables are typed out. Entry n
    // of each table belongs to step n + 1, and the two must stay aligned because one index is used
    // for both.
    const int cur[12] = {1076, 1077, 1080, 1084, 1088, 1092, 1094, 1097, 1099, 1101, 1103, 1105};
    const int tim[12] = {1072, 1075, 1081, 1085, 1089, 1093, 1096, 1098, 1100, 1102, 1104, 1106};
    std::vector<std::string> currents, times;
    for (int n = 0; n < 12; ++n) {
        currents.push_back(Fl(cur[n], -current, current));
        // Only step 1 has a lower time limit above zero. The other eleven accept 0, so t1 must not
        // be applied to the whole row.
        times.push_back(Fl(tim[n], n == 0 ? t1 : 0, tMax));
    }
    const std::string tail = Fl(1095, siLo, siHi) + " " + Fl(149, -e, e) + " " + Fl(150, -e, e);
    // The cycle count is always first and the channel checks, if there are any, last. Between
    // them, timesFirst either puts the times, the interval and the potentials before the currents,
    // or puts the currents before all of these.
    std::string x = In(128, 1, 10000) + " ";
    if (timesFirst) x += Join(times, " ") + " " + tail + " " + Join(currents, " ");
    else x += Join(currents, " ") + " " + Join(times, " ") + " " + tail;
    std::string f;
    // The field list alternates current and time for each step, whatever the exchange order is, so
    // timesFirst plays no part here.
    for (int n = 0; n < 12; ++n)
        f += std::to_string(cur[n]) + "=m_fStepCurrent[" + std::to_string(n) + "]; " + std::to_string(tim[n]) +
             "=m_fStepTime[" + std::to_string(n) + "]; ";
    f += "149=m_fHighE; 150=m_fLowE; 128=m_nCycles; 1095=m_fSampleInterval";
    if (channels) {
        // The nine channel checks go into both texts together. Channels() begins with its own
        // separator, and the exchange text begins with a space for the same reason.
        x += " 1744:c 1745:c 1746:c 1747:c 1748:c 1749:c 1750:c 1751:c 1752:c";
        f += Channels();
    }
    return {name, id, caption, x, f};
}

const std::vector<Owned>& Transcripts()
{
    // The table is built once, by the lambda on the first call, and later calls return a reference
    // to the same vector. Building it inside the function also means that kNine is ready, because
    // the first call comes from a running test.
    static const std::vector<Owned> t = [] {
        const char* cp = "Chronopotentiometry Parameters";
        // Two orders that several classes share: the nine entries followed by the priority radios,
        // and the same with the auxiliary check 1062 in front. Classes with another order spell
        // theirs out in their own row.
        const std::vector<int> nineRadio = Cat(kNine, {201});
        const std::vector<int> auxFirst = Cat({1062}, nineRadio);
        std::vector<Owned> v = {
            {"CCpPw", 469, cp, CpExchange(2, 0.0025, 32, 10, 0.005, nineRadio),
             CpFieldsText(false, true, false, false)},
            {"CCpPwA", 600, cp, CpExchange(2, 0.0001, 32, 10, 0.005, auxFirst), CpFieldsText(false, true, true, false)},
            {"CCpQz", 377, cp,
             CpExchange(0.25, 0.0025, 32, 10, 0.005, {1113, 377, 128, 149, 150, 449, 450, 138, 524, 525}),
             CpFieldsText(false, false, false, true)},
            {"CCpQzA", 586, cp, CpExchange(0.25, 0.0001, 32, 10, 0.005, Cat({1062, 1113}, nineRadio)),
             CpFieldsText(false, true, true, true)},
            {"CCpQzB", 777, cp, CpExchange(0.25, 0.0001, 500, 10, 0.005, Cat(kNine, {1062, 201, 1550, 1551, 1113})),
             CpFieldsText(true, true, true, true)},
            {"CCpWk", 150, cp, CpExchange(2, 0.0025, 32, 10, 0.005, kNine), CpFieldsText(false, false, false, false)},
            {"CCpWka", 447, "Parameters of Chronopotentiometry", CpExchange(2, 0.0025, 32, 10, 0.005, auxFirst),
             CpFieldsText(false, true, true, false)},
            {"CCpWkB", 530, cp,
             CpExchange(2, 0.0001, 500, 10, 0.005, {1062, 128, 149, 150, 138, 524, 525, 377, 201, 449, 450}),
             CpFieldsText(false, true, true, false)},
            {"CCpWkC", 760, cp, CpExchange(2, 0.0001, 500, 10, 0.005, Cat(kNine, {1062, 201, 1550, 1551})),
             CpFieldsText(true, true, true, false)},
            {"CCpSmB", 572, cp, CpExchange(0.01, 0.0001, 32, 10, 0.005, auxFirst),
             CpFieldsText(false, true, true, false)},
            // Charging current 450 before discharging 449, discharge time 525 before charge 524.
            {"CCpBt", 802, cp,
             CpExchange(3, 0.2, 500, 5, 1, {128, 149, 150, 450, 449, 138, 525, 524, 377, 201, 1550, 1551}) +
                 " 1744:c 1745:c 1746:c 1747:c 1748:c 1749:c 1750:c 1751:c 1752:c",
             "449=m_fDischargingCurrent; 450=m_fChargingCurrent; 149=m_fHighE; 1550=m_fHighEHoldTime; 150=m_fLowE; "
             "1551=m_fLowEHoldTime; 524=m_fChargeTime; 525=m_fDischargeTime; 377=m_nInitPolarity; "
             "138=m_fSampleInterval; 128=m_nSegments; 201=m_nSwitchPriority" +
                 Channels()},
            SwvMulti("CSwvMu", 441, "Parameters for Square Wave Voltammetry", 3.276, 250, 2, false),
            SwvMulti("CSwvMuA", 687, "Square Wave Voltammetry Parameters", 10, 100000, 10, true),
            SwvSingle("CSwvPw", 466, 10, 0.05, 0.1, 10000, "Pw list"),
            SwvSingle("CSwvHh", 491, 2, 0.02, 1, 5000, "decades 1.e-003 to 1.e-009"),
            SwvE2("CSwvHh02", 492, 2, 0.04, 5000, 2, "decades 1.e-003 to 1.e-009", E2::First),
            SwvE2("CSwvHh02A", 619, 2.4, 0.04, 5000, 2.4, "decades 1.e-002 to 1.e-009", E2::First),
            SwvSingle("CSwvHhA", 618, 2.4, 0.02, 1, 5000, "decades 1.e-002 to 1.e-009"),
            SwvFy(),
            SwvE2("CSwvBpB", 535, 10, 0.05, 100000, 10, "1-5-2 ladder 1.e-001 to 1.e-012", E2::Last),
            SwvSingle("CSwvDt00", 215, 2, 0.02, 1, 40, "1-5-2 ladder 1.e-003 to 5.e-011"),
            SwvE2("CSwvDt02", 216, 2, 0.04, 40, 2, "1-5-2 ladder 1.e-003 to 5.e-011", E2::First),
            SwvSingle("CSwvSm00", 322, 3.275, 0.02, 1, 40, "decades 1.e-003 to 1.e-012"),
            SwvSingle("CSwvSm00B", 564, 10, 0.05, 1, 10000, "decades 1.e-003 to 1.e-012"),
            SwvE2("CSwvSm02", 323, 3.275, 0.02, 40, 3.275, "decades 1.e-003 to 1.e-012", E2::First),
            SwvE2("CSwvSm02B", 565, 10, 0.05, 10000, 10, "decades 1.e-003 to 1.e-012", E2::Last),
            Cpcr("CCpcrPw", 470, 2, 0.002, 1e-10, 0.1, false),
            Cpcr("CCpcrWk", 186, 2, 0.0001, 1e-10, 0.1, true),
            Cpcr("CCpcrSmB", 577, 0.005, 0.0001, 1e-12, 0.001, false),
            Cpcs("CCpcs", 512, "Multi-Current Steps Parameters", 2, 0.001, 10000, 0.0001, 1, 10, true, false),
            Cpcs("CCpcsBt", 890, "Parameters for Multi-Current Steps", 3, 1, 100000, 0.2, 500, 5, false, true),
            Cpcs("CCpcsSmB", 573, "Multi-Current Steps Parameters", 0.01, 0.001, 10000, 0.0001, 1, 10, false, false),
            {"CSonicWkB", 666, "Parameters for CP with Sonication",
             Join({Fl(458, -0.25, 0.25), Fl(138, 0.005, 1), Fl(524, 0.1, 30), Fl(525, 0.1, 30), Fl(526, 0.05, 25),
                   Fl(1392, 0, 100), In(128, 1, 65000), "201:r"},
                  " "),
             "458=m_fCurrent; 524=m_fOnTime; 525=m_fOffTime; 526=m_fSonicTime; 1392=m_fSonicIntensity; "
             "138=m_fSampleInterval; 128=m_nCycles; 201=m_nSonicOnWhen"},
        };
        // The analyzer and bipotentiostat classes: the list chosen by the caller's selector.
        Owned wk = SwvSingle("CSwvWk", 250, 10, 0.05, 1, 100000,
                             "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list");
        // The selector has no control, so it is added to the field text after the helper has built
        // the rest. The list description names the choice for each selector value, with "else" for
        // the remaining ones.
        wk.fields += "; -=m_nSensList";
        Owned bp = SwvSingle("CSwvBp", 214, 10, 0.05, 1, 100000,
                             "m_nSensList 1:decades 1.e-001 to 1.e-012, 2:1-5-2 ladder 1.e-001 to 1.e-012, else:");
        // The text after "else:" is blank because no list belongs to other selector values. The
        // sensitivity test below confirms it: selectors 0 and 3 give a combo with no rows.
        bp.fields += "; -=m_nSensList";
        v.push_back(wk);
        v.push_back(bp);
        return v;
    }();
    return t;
}

TEST(CpSwvFamily, EveryClassMatchesTheSecondTranscription)
{
    // The loop checks only the rows that are present, so a row lost from the table would go
    // unnoticed without this count. Adding a class means adding a row and raising the number.
    EXPECT_EQ(Transcripts().size(), 35u);
    for (const Owned& t : Transcripts()) {
        const TechniqueDialogEntry* e = FindSeriesDialog(t.className);
        // A fatal check, because the entry is dereferenced on the next line. The comparisons after
        // it are non-fatal, so one run shows all the differences of a class.
        ASSERT_NE(e, nullptr) << t.className;
        auto d = e->make();
        EXPECT_EQ(e->templateId, t.templateId) << t.className;
        // The template id is checked twice, once in the catalogue entry and once in the dialog it
        // makes, as the two could drift apart.
        EXPECT_EQ(d->TemplateId(), t.templateId) << t.className;
        EXPECT_EQ(d->Template().caption, t.caption) << t.className;
        // The texts are compared whole, so the order of the entries is tested along with ids and
        // limits. Swapping two exchanges would change which error the user sees first and fails
        // here.
        EXPECT_EQ(test::Describe(*d), t.exchange) << t.className;
        EXPECT_EQ(test::DescribeFields(*d), t.fields) << t.className;
    }
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// ---------------------------------------------------------------- typed values

const char* const kCpClasses[] = {"CCpPw",  "CCpPwA", "CCpQz",  "CCpQzA", "CCpQzB", "CCpWk",
                                  "CCpWka", "CCpWkB", "CCpWkC", "CCpSmB", "CCpBt"};

// Stands for the refusal that names each class's own upper frequency limit.
constexpr const char* kBelowLimit = "(below the class's limit)";

TEST(CpSwvFamily, ChronopotentiometryRangesAndFirstFailure)
{
    const char* segments = "Enter an integer between 1 and 1000000.";
    std::vector<Typed> cases;
    // Each class is tried at both ends of the segment range and one step outside them: 1 and
    // 1000000 are taken, 0 and 1000001 are refused.
    for (const char* c : kCpClasses) {
        cases.push_back({c, {{128, "0"}}, segments});
        cases.push_back({c, {{128, "1"}}, ""});
        cases.push_back({c, {{128, "1000000"}}, ""});
        cases.push_back({c, {{128, "1000001"}}, segments});
    }
    // With a bad storage interval and a bad current, the analyzer's generation B reports the
    // interval, every other class the current.
    const std::pair<const char*, const char*> firstBad[] = {
        {"CCpPw", "Enter a number between -2 and 2."},        {"CCpPwA", "Enter a number between -2 and 2."},
        {"CCpQz", "Enter a number between -0.25 and 0.25."},  {"CCpQzA", "Enter a number between -0.25 and 0.25."},
        {"CCpQzB", "Enter a number between -0.25 and 0.25."}, {"CCpWk", "Enter a number between -2 and 2."},
        {"CCpWka", "Enter a number between -2 and 2."},       {"CCpWkB", "Enter a number between 0.0001 and 500."},
        {"CCpWkC", "Enter a number between -2 and 2."},       {"CCpSmB", "Enter a number between -0.01 and 0.01."},
        {"CCpBt", "Enter a number between -3 and 3."},
    };
    // Both values are out of range in each class: 1000 exceeds the highest interval limit of 500,
    // and 5 exceeds the highest current limit of 3. The message therefore shows which control is
    // exchanged first. CCpWkB has 138 ahead of 449 and names the interval.
    for (const auto& [c, message] : firstBad) cases.push_back({c, {{138, "1000"}, {449, "5"}}, message});
    // The same value is given to classes with different limits to show that the limits are not
    // shared. A current of 0.02 fails in CCpSmB, limited to 0.01, and passes in CCpQz, limited to
    // 0.25.
    const std::vector<Typed> more = {
        {"CCpSmB", {{449, "0.02"}}, "Enter a number between -0.01 and 0.01."},
        {"CCpQz", {{449, "0.02"}}, ""},
        {"CCpQz", {{450, "0.3"}}, "Enter a number between -0.25 and 0.25."},
        {"CCpWk", {{450, "0.3"}}, ""},
        {"CCpBt", {{449, "3"}, {450, "-3"}}, ""},
        {"CCpBt", {{524, "0.5"}}, "Enter a number between 1 and 100000."},
        {"CCpBt", {{525, "0.5"}}, "Enter a number between 1 and 100000."},
        {"CCpBt", {{138, "0.1"}}, "Enter a number between 0.2 and 500."},
        {"CCpBt", {{149, "5.1"}}, "Enter a number between -5 and 5."},
        {"CCpWkC", {{1550, "100001"}}, "Enter a number between 0 and 100000."},
        {"CCpQzB", {{1551, "-1"}}, "Enter a number between 0 and 100000."},
        {"CCpPw", {{138, "0.002"}}, "Enter a number between 0.0025 and 32."},
        {"CCpWk", {{524, "0.004"}}, "Enter a number between 0.005 and 100000."},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    ExpectTyped(cases);
}

TEST(CpSwvFamily, ChronopotentiometryDefaultSegmentsAreRefused)
{
    ScriptedHost host;
    host.Install();
    for (const char* c : kCpClasses) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c);
        auto d = e->make();
        // Every field valid but the segments the constructor left at 0.
        host.ClearRecords();
        // The refused OK leaves the dialog open, so the script needs the Cancel to end it.
        // IDCANCEL as the result is thus part of the proof: an accepted 0 would have closed the
        // dialog with IDOK. Records are cleared for each class so that a message from the previous
        // one cannot satisfy the check.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([](Dialog& dd) {
                                 // Filling in the minimums makes all other fields valid and puts 1
                                 // in the segments. The 0 typed afterwards is then the only
                                 // possible cause of the refusal.
                                 test::TypeMinimums(dd);
                                 EXPECT_EQ(dd.GetItemText(128), "1");
                             })
                             .SetText(128, "0")
                             .Ok()
                             .Cancel());
        EXPECT_EQ(d->DoModal(), platform::IDCANCEL) << c;
        EXPECT_EQ(host.LastMessageText(), "Enter an integer between 1 and 1000000.") << c;
    }
}

TEST(CpSwvFamily, SwitchingPriorityRadios)
{
    ScriptedHost host;
    host.Install();
    // Bound groups: -1 opens with neither button and comes back -1.
    for (const char* c : kCpClasses) {
        const std::string name = c;
        // These two classes do not exchange 201, so they have no unset state of -1. They are
        // tested separately below.
        if (name == "CCpQz" || name == "CCpWk") continue;
        const TechniqueDialogEntry* e = FindSeriesDialog(c);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(201).GetCheck(), 0) << c;
                                 EXPECT_EQ(dd.Item(202).GetCheck(), 0) << c;
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        // The dialog is accepted without a click on the radios, so the -1 read back comes from the
        // unset group. It also shows that TypeMinimums leaves the two buttons alone.
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c << ": " << host.LastMessageText();
        for (const DialogMember& m : d->Members())
            if (m.name == "m_nSwitchPriority") { EXPECT_EQ(*m.ints[0], -1) << c; }
    }
    // Set by the clicks alone: "&Potential" at the default 0, 1 after "Tim&e"; the caller's
    // value comes back when nothing is clicked. There "&Potential" does not start a group,
    // yet the two buttons still exclude each other.
    EXPECT_FALSE(CCpQz().Template().Find(201)->style & platform::kStyleGroup);
    EXPECT_FALSE(CCpWk().Template().Find(201)->style & platform::kStyleGroup);
    EXPECT_TRUE(CCpWkB().Template().Find(201)->style & platform::kStyleGroup);
    // A value of 0 stands for no click at all. New dialogs are made on each pass so that the
    // default of 0 is tested each time and no choice carries over.
    for (int click : {0, 202, 201}) {
        CCpQz qz;
        CCpWk wk;
        EXPECT_EQ(qz.m_nSwitchPriority, 0);
        EXPECT_EQ(wk.m_nSwitchPriority, 0);
        // Both classes share the CpFields base, so one script and one set of checks can serve them
        // through base pointers.
        for (CTableDialog<CpFields>* d :
             {static_cast<CTableDialog<CpFields>*>(&qz), static_cast<CTableDialog<CpFields>*>(&wk)}) {
            // For the click on 201 the member starts at 1, otherwise the click would change
            // nothing. The dialog then opens with 201 clear, the click sets it and clears 202, and
            // the member comes back as 0.
            if (click == 201) d->m_nSwitchPriority = 1;
            DialogScript script(d->TemplateId());
            script.Do([click](Dialog& dd) {
                EXPECT_EQ(dd.Item(201).GetCheck(), click == 201 ? 0 : 1);
                test::TypeMinimums(dd);
            });
            if (click)
                script.Click(click).Do([click](Dialog& dd) {
                    EXPECT_EQ(dd.Item(201).GetCheck(), click == 201 ? 1 : 0);
                    EXPECT_EQ(dd.Item(202).GetCheck(), click == 202 ? 1 : 0);
                });
            host.QueueDialog(std::move(script.Ok()));
            ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
            // The result is 1 only after the click on 202. With no click the starting 0 returns,
            // and with the click on 201 the starting 1 has become 0.
            EXPECT_EQ(d->m_nSwitchPriority, click == 202 ? 1 : 0) << d->TemplateId() << " " << click;
        }
    }
}

TEST(CpSwvFamily, BatteryTesterChronopotentiometryPolarityAndChannels)
{
    ScriptedHost host;
    host.Install();
    CCpBt d;
    // Channel indexes count from 0, so 5 is the box with id 1744 + 5 = 1749. That box is expected
    // to be checked from the start and to survive the clearing below.
    d.m_nCurrentChannel = 5;
    // A polarity of 1 selects the second row. In this class the rows read Discharge and Charge, so
    // the combo has to open on Charge.
    d.m_nInitPolarity = 1;
    host.QueueDialog(DialogScript(802)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(377).GetCount(), 2);
                             EXPECT_EQ(dd.Item(377).GetItemText(0), "Discharge");
                             EXPECT_EQ(dd.Item(377).GetItemText(1), "Charge");
                             EXPECT_EQ(dd.Item(377).GetCurSel(), 1);
                             EXPECT_EQ(dd.Item(1749).GetCheck(), 1);
                             test::TypeMinimums(dd);
                         })
                         .Click(1752) // sets every channel
                         .Do([](Dialog& dd) {
                             for (int id = 1744; id <= 1751; ++id) EXPECT_EQ(dd.Item(id).GetCheck(), 1) << id;
                         })
                         .Click(1752) // clears all but the edited channel
                         .Do([](Dialog& dd) {
                             // The second click on the All box must not leave the group empty: the
                             // edited channel keeps its check while the other seven are cleared.
                             for (int id = 1744; id <= 1751; ++id)
                                 EXPECT_EQ(dd.Item(id).GetCheck(), id == 1749 ? 1 : 0) << id;
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // The members repeat what the boxes showed, with only index 5 set. All itself is 0 because it
    // was clicked twice.
    EXPECT_EQ(d.m_bApplyCh, (std::array<int, 8>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(d.m_bApplyAll, 0);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// Every class named here gets the common frequency and amplitude cases. Apart from CSwvPw, each
// also needs an entry in the map of refusal texts, so a new class has to be added in both places.
const char* const kSwvClasses[] = {"CSwvMu",   "CSwvMuA",  "CSwvPw",    "CSwvHh",   "CSwvHh02", "CSwvHh02A",
                                   "CSwvHhA",  "CSwvFy",   "CSwvWk",    "CSwvBp",   "CSwvBpB",  "CSwvDt00",
                                   "CSwvDt02", "CSwvSm00", "CSwvSm00B", "CSwvSm02", "CSwvSm02B"};

TEST(CpSwvFamily, SquareWaveFrequencyIncrementAndPotentialLimits)
{
    // Values are placed on and just past the limits, and repeated where classes differ. A
    // frequency of 41 fails in CSwvSm00, limited to 40, and passes in CSwvSm00B, limited to 10000.
    // In CSwvMu the electrode potential 522 stops at 2 while the initial potential 134 still
    // accepts 3.2.
    std::vector<Typed> cases = {
        {"CSwvMu", {{157, "250"}}, ""},
        {"CSwvMu", {{157, "251"}}, "Enter a number between 1 and 250."},
        {"CSwvDt00", {{157, "41"}}, "Enter a number between 1 and 40."},
        {"CSwvDt02", {{157, "41"}}, "Enter a number between 1 and 40."},
        {"CSwvSm00", {{157, "41"}}, "Enter a number between 1 and 40."},
        {"CSwvSm02", {{157, "41"}}, "Enter a number between 1 and 40."},
        {"CSwvHh", {{157, "5001"}}, "Enter a number between 1 and 5000."},
        {"CSwvSm00B", {{157, "10001"}}, "Enter a number between 1 and 10000."},
        {"CSwvSm00B", {{157, "41"}}, ""},
        {"CSwvPw", {{157, "10000"}}, ""},
        {"CSwvPw", {{157, "10001"}}, "Enter a number between 0.1 and 10000."},
        {"CSwvMuA", {{157, "100000"}}, ""},
        // incr E: twice the single-electrode limit in the two-electrode Hh and Dt classes.
        {"CSwvHh02", {{153, "0.04"}}, ""},
        {"CSwvHh02A", {{153, "0.04"}}, ""},
        {"CSwvDt02", {{153, "0.04"}}, ""},
        {"CSwvHh", {{153, "0.04"}}, "Enter a number between 0.001 and 0.02."},
        {"CSwvDt00", {{153, "0.04"}}, "Enter a number between 0.001 and 0.02."},
        {"CSwvSm02", {{153, "0.03"}}, "Enter a number between 0.001 and 0.02."},
        {"CSwvWk", {{153, "0.051"}}, "Enter a number between 0.001 and 0.05."},
        {"CSwvMu", {{522, "2.1"}}, "Enter a number between -2 and 2."},
        {"CSwvMu", {{134, "3.2"}}, ""},
        {"CSwvMuA", {{522, "2.1"}, {134, "3.2"}}, ""},
        {"CSwvSm00", {{134, "3.276"}}, "Enter a number between -3.275 and 3.275."},
        {"CSwvMu", {{134, "3.276"}}, ""},
        {"CSwvHh02A", {{522, "2.41"}}, "Enter a number between -2.4 and 2.4."},
        {"CSwvFy", {{532, "-10.1"}}, "Enter a number between -10 and 10."},
    };
    // Only the power potentiostat takes 0.1 Hz; every class takes an amplitude of 0.5 and
    // refuses 0.51.
    for (const char* c : kSwvClasses) {
        const bool pw = std::string(c) == "CSwvPw";
        // The refusal text depends on the class's upper limit, so a marker is stored for now and
        // replaced before the cases are run. CSwvPw is the exception because its range starts at
        // 0.1.
        cases.push_back({c, {{157, "0.1"}}, pw ? "" : kBelowLimit});
        cases.push_back({c, {{154, "0.5"}}, ""});
        cases.push_back({c, {{154, "0.51"}}, "Enter a number between 0.001 and 0.5."});
    }
    // The refusals of 0.1 Hz name each class's upper limit.
    const std::map<std::string, const char*> below = {
        {"CSwvMu", "Enter a number between 1 and 250."},     {"CSwvMuA", "Enter a number between 1 and 100000."},
        {"CSwvHh", "Enter a number between 1 and 5000."},    {"CSwvHh02", "Enter a number between 1 and 5000."},
        {"CSwvHh02A", "Enter a number between 1 and 5000."}, {"CSwvHhA", "Enter a number between 1 and 5000."},
        {"CSwvFy", "Enter a number between 1 and 100000."},  {"CSwvWk", "Enter a number between 1 and 100000."},
        {"CSwvBp", "Enter a number between 1 and 100000."},  {"CSwvBpB", "Enter a number between 1 and 100000."},
        {"CSwvDt00", "Enter a number between 1 and 40."},    {"CSwvDt02", "Enter a number between 1 and 40."},
        {"CSwvSm00", "Enter a number between 1 and 40."},    {"CSwvSm00B", "Enter a number between 1 and 10000."},
        {"CSwvSm02", "Enter a number between 1 and 40."},    {"CSwvSm02B", "Enter a number between 1 and 10000."},
    };
    // The cases are edited in place, hence the non-const reference. For CSwvMu the marker becomes
    // the text with 1 and 250. at() throws if a class has no entry, so the marker cannot reach the
    // comparison unnoticed.
    for (Typed& t : cases)
        if (t.expected == kBelowLimit) t.expected = below.at(t.className);
    ExpectTyped(cases);
}

TEST(CpSwvFamily, SquareWaveSensitivityListsFollowTheSelector)
{
    ScriptedHost host;
    host.Install();
    // (class, selector, rows, first row) of the lists, typed a second time.
    struct Case {
        const char* className;
        int selector;
        int count;
        const char* first;
    };
    // The row counts follow from the ranges. Decades from 1.e-001 to 1.e-012 make 12 rows. The
    // 1-5-2 ladder over the same span has three rows for each of the 11 decades plus the final
    // one, 34 in all.
    const Case cases[] = {{"CSwvWk", 0, 34, "1.e-001"}, {"CSwvWk", 1, 34, "2.e-001"}, {"CSwvWk", 7, 34, "2.e-001"},
                          {"CSwvBp", 1, 12, "1.e-001"}, {"CSwvBp", 2, 34, "1.e-001"}, {"CSwvBp", 0, 0, ""},
                          {"CSwvBp", 3, 0, ""}};
    for (const Case& c : cases) {
        // The two classes share the SwvFields base, which holds the selector and the sensitivity,
        // so one pointer type serves both.
        std::unique_ptr<CTableDialog<SwvFields>> d;
        if (std::string(c.className) == "CSwvWk") d = std::make_unique<CSwvWk>();
        else d = std::make_unique<CSwvBp>();
        // The selector has to be set before DoModal, because the combo is already filled when the
        // script first looks at it.
        d->m_nSensList = c.selector;
        // Starting from row 0 makes the empty list visible in the result: the member keeps 0 when
        // the list has rows and turns to -1 when it has none.
        d->m_nSensitivity = 0;
        host.QueueDialog(DialogScript(d->TemplateId())
                             .Do([&c](Dialog& dd) {
                                 // A fatal check inside a lambda ends only that lambda. It still
                                 // protects the next line, which reads row 0 and needs the count
                                 // to be right.
                                 ASSERT_EQ(dd.Item(321).GetCount(), c.count) << c.className << " " << c.selector;
                                 if (c.count) EXPECT_EQ(dd.Item(321).GetItemText(0), c.first);
                                 else EXPECT_EQ(dd.Item(321).GetCurSel(), -1);
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d->m_nSensitivity, c.count ? 0 : -1) << c.className << " " << c.selector;
        EXPECT_EQ(d->m_nSensList, c.selector); // input only
    }
    // The constructors choose different defaults. For CSwvBp the 1 matters, since selector 0 would
    // give it an empty list.
    EXPECT_EQ(CSwvWk().m_nSensList, 0);
    EXPECT_EQ(CSwvBp().m_nSensList, 1);
}

TEST(CpSwvFamily, MultiChannelSquareWaveAllRowAndSlots)
{
    ScriptedHost host;
    host.Install();
    // All On at open follows the seven On members; the All list opens at "1.e-006".
    for (int set : {7, 6}) {
        // With seven On members set the All On box opens checked, with six it opens clear. The
        // second pass shows that the box needs every electrode and not just one.
        CSwvMu d;
        // Row 3 of decades that start at 1.e-003 is 1.e-006: the rows run 1.e-003, 1.e-004,
        // 1.e-005, 1.e-006.
        EXPECT_EQ(d.m_nAllSens, 3);
        for (int k = 0; k < set; ++k) d.m_bElecOn[size_t(k)] = 1;
        host.QueueDialog(DialogScript(441)
                             .Do([set](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(531).GetCheck(), set == 7 ? 1 : 0);
                                 EXPECT_EQ(dd.Item(517).GetCurSel(), 3);
                                 EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006");
                             })
                             .Cancel());
        d.DoModal();
    }
    // The combo of "Electrode 6" moves slot 5; All Scan disables the seven potentials; "^"
    // fills them, disabled ones too; typed fields are kept through the All row.
    CSwvMu d;
    // All slots start at 1 so that the single change to 2 stands out, and a write to the wrong
    // slot would show in the array compared below.
    d.m_nElecSens.fill(1);
    // The order of the steps matters. The 0.7 is typed before the All row is used, so a refresh
    // that reloaded the boxes from the members would lose it. All Scan is clicked before the fill
    // button 1760, so the fill is tested on disabled boxes.
    host.QueueDialog(DialogScript(441)
                         .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                         .SetText(134, "0.7")
                         .Select(514, 2)
                         .Click(1206)
                         .Do([](Dialog& dd) {
                             for (int id : {522, 535, 532, 523, 536, 533, 529})
                                 EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                         })
                         .SetText(541, "0.5")
                         .Click(1760)
                         .Do([](Dialog& dd) {
                             for (int id : {522, 535, 532, 523, 536, 533, 529})
                                 EXPECT_EQ(dd.GetItemText(id), "0.5") << id;
                             EXPECT_EQ(dd.GetItemText(134), "0.7");
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // Combo 514 was set to row 2 and the change lands in index 5, not 4. This is the behaviour
    // behind the crossed slot table in SwvMulti.
    EXPECT_EQ(d.m_nElecSens, (std::array<int, 7>{1, 1, 1, 1, 1, 2, 1}));
    EXPECT_EQ(d.m_bElecScan, (std::array<int, 7>{1, 1, 1, 1, 1, 1, 1}));
    // The last electrode's box 529 was disabled when it was filled, yet its value is still read
    // back on OK.
    EXPECT_EQ(d.m_fElecE[6], 0.5f);
    EXPECT_EQ(d.m_fInitE, 0.7f);

    // All sensitivity sets every slot; clearing All Scan enables the potentials again.
    CSwvMuA a;
    // With all seven Scan members set, the All Scan box opens checked and the potentials open
    // disabled. The click on 1206 below therefore clears the scans instead of setting them.
    a.m_bElecScan.fill(1);
    host.QueueDialog(DialogScript(687)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(1206).GetCheck(), 1);
                             EXPECT_FALSE(dd.Item(536).IsEnabled());
                             test::TypeMinimums(dd);
                         })
                         .Select(517, 6)
                         .Click(1206)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(536).IsEnabled()); })
                         .Ok());
    ASSERT_EQ(a.DoModal(), platform::IDOK) << host.LastMessageText();
    // Row 6 is the last of the seven decades from 1.e-003 to 1.e-009. One choice in the All combo
    // replaces all seven slots, including the two whose combos are crossed.
    EXPECT_EQ(a.m_nElecSens, (std::array<int, 7>{6, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(a.m_bElecScan, (std::array<int, 7>{}));
}

TEST(CpSwvFamily, ScanChecksEnableTheirPotentials)
{
    ScriptedHost host;
    host.Install();
    // Check 1200 belongs to electrode 1, whose potential is 535. Three clicks set, clear and set
    // it again, so both directions of the enabling are seen and the member ends at 1. Box 522
    // belongs to electrode 0 and must stay enabled throughout.
    CSwvFy fy;
    host.QueueDialog(DialogScript(852)
                         .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                         .Click(1200)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(535).IsEnabled());
                             EXPECT_TRUE(dd.Item(522).IsEnabled());
                         })
                         .Click(1200)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(535).IsEnabled()); })
                         .Click(1200)
                         .Ok());
    ASSERT_EQ(fy.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(fy.m_bElecScan, (std::array<int, 3>{0, 1, 0}));
    // The two-electrode classes open 522 disabled when the caller set Scan.
    for (const char* c : {"CSwvHh02", "CSwvHh02A", "CSwvBpB", "CSwvDt02", "CSwvSm02", "CSwvSm02B"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c);
        auto d = e->make();
        // The catalogue makes dialogs of different classes, so the member is found by its name in
        // the member list and set through the stored pointer. This must happen before DoModal, as
        // the state at opening is what is tested.
        for (const DialogMember& m : d->Members())
            if (m.name == "m_bE2Scan") *m.ints[0] = 1;
        // The dialog opens with Scan already set, so the single click on 538 clears it and has to
        // enable the potential again. The script cancels because only the enabled state matters
        // here.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([c](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()) << c; })
                             .Click(538)
                             .Do([c](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()) << c; })
                             .Cancel());
        d->DoModal();
    }
}

// ---------------------------------------------------------------- ramp, steps, sonication

const int kStepTimes[12] = {1072, 1075, 1081, 1085, 1089, 1093, 1096, 1098, 1100, 1102, 1104, 1106};

TEST(CpSwvFamily, CurrentRampStepsAndSonicationRanges)
{
    // The cases with two bad fields reveal the exchange order. For CCpcs the times come first, so
    // a time of -1 in the last step wins over a current of 5 in the first; CCpcsSmB and CCpcsBt
    // exchange the currents first and report the current.
    std::vector<Typed> cases = {
        {"CCpcrSmB", {{449, "0.006"}}, "Enter a number between -0.005 and 0.005."},
        {"CCpcrPw", {{449, "0.006"}}, ""},
        {"CCpcrWk", {{449, "0.006"}}, ""},
        {"CCpcrSmB", {{137, "1e-12"}}, ""},
        {"CCpcrPw", {{137, "1e-12"}}, "Enter a number between 1e-010 and 0.1."},
        {"CCpcrWk", {{137, "1e-12"}}, "Enter a number between 1e-010 and 0.1."},
        {"CCpcrSmB", {{137, "0.002"}}, "Enter a number between 1e-012 and 0.001."},
        {"CCpcrPw", {{137, "0.002"}}, ""},
        {"CCpcrPw", {{138, "0.001"}}, "Enter a number between 0.002 and 32."},
        {"CCpcrWk", {{138, "0.001"}}, ""},
        {"CCpcrSmB", {{138, "0.001"}}, ""},
        // Both the storage interval and the initial current out of range.
        {"CCpcrWk", {{138, "33"}, {449, "3"}}, "Enter a number between 0.0001 and 32."},
        {"CCpcrPw", {{138, "33"}, {449, "3"}}, "Enter a number between -2 and 2."},
        {"CCpcrSmB", {{138, "33"}, {449, "3"}}, "Enter a number between -0.005 and 0.005."},
        // Step 1's time above 0; a bad time and a bad current report the one exchanged first.
        {"CCpcs", {{1072, "0"}}, "Enter a number between 0.001 and 10000."},
        {"CCpcsSmB", {{1072, "0"}}, "Enter a number between 0.001 and 10000."},
        {"CCpcsBt", {{1072, "0.9"}}, "Enter a number between 1 and 100000."},
        {"CCpcs", {{1106, "-1"}, {1076, "5"}}, "Enter a number between 0 and 10000."},
        {"CCpcsSmB", {{1106, "-1"}, {1076, "5"}}, "Enter a number between -0.01 and 0.01."},
        {"CCpcsBt", {{1106, "-1"}, {1076, "5"}}, "Enter a number between -3 and 3."},
        {"CCpcsSmB", {{1077, "0.02"}}, "Enter a number between -0.01 and 0.01."},
        {"CCpcs", {{1077, "0.02"}}, ""},
        {"CCpcsBt", {{1105, "2.5"}}, ""},
        {"CCpcs", {{1105, "2.5"}}, "Enter a number between -2 and 2."},
        {"CCpcsBt", {{1095, "0.1"}}, "Enter a number between 0.2 and 500."},
        {"CCpcs", {{150, "-10.5"}}, "Enter a number between -10 and 10."},
        {"CSonicWkB", {{458, "0.26"}}, "Enter a number between -0.25 and 0.25."},
        {"CSonicWkB", {{458, "-0.25"}}, ""},
        {"CSonicWkB", {{128, "65001"}}, "Enter an integer between 1 and 65000."},
        {"CSonicWkB", {{128, "65000"}}, ""},
        {"CSonicWkB", {{1392, "100.1"}}, "Enter a number between 0 and 100."},
        {"CSonicWkB", {{524, "0.05"}}, "Enter a number between 0.1 and 30."},
        {"CSonicWkB", {{525, "0.05"}}, "Enter a number between 0.1 and 30."},
        {"CSonicWkB", {{526, "0.05"}}, ""},
        {"CSonicWkB", {{138, "0.004"}}, "Enter a number between 0.005 and 1."},
    };
    for (const char* c : {"CCpcs", "CCpcsBt", "CCpcsSmB"}) {
        const char* cycles = "Enter an integer between 1 and 10000.";
        cases.push_back({c, {{128, "0"}}, cycles});
        cases.push_back({c, {{128, "10001"}}, cycles});
        cases.push_back({c, {{128, "1"}}, ""});
        cases.push_back({c, {{128, "10000"}}, ""});
        // Text that is no number gets a message of its own, without the range, so the parsing
        // failure can be told from a value outside the limits.
        cases.push_back({c, {{128, "x"}}, "Enter an integer."});
        // Steps 2 to 12 take a time of 0.
        Typed zeros{c, {}, ""};
        // The loop starts at 1 to leave out the first step, whose time must be above 0. All eleven
        // zeros go into one case, so a single step with a wrong lower limit makes it fail.
        for (int n = 1; n < 12; ++n) zeros.typed.push_back({kStepTimes[n], "0"});
        cases.push_back(zeros);
    }
    ExpectTyped(cases);
}

TEST(CpSwvFamily, CurrentStepsKeepAllTwelveSteps)
{
    ScriptedHost host;
    host.Install();
    const int currents[12] = {1076, 1077, 1080, 1084, 1088, 1092, 1094, 1097, 1099, 1101, 1103, 1105};
    CCpcs d;
    DialogScript script(512);
    script.Do([](Dialog& dd) { test::TypeMinimums(dd); });
    // Each step gets a current and a time of its own, so two swapped ids would show up as swapped
    // values. The largest current is 0.1 * 12 = 1.2, inside the limit of 2. The values are typed
    // after TypeMinimums, which would otherwise overwrite them.
    for (int n = 0; n < 12; ++n) {
        script.SetText(currents[n], std::to_string(0.1 * (n + 1)));
        script.SetText(kStepTimes[n], std::to_string(n + 1));
    }
    host.QueueDialog(std::move(script.Ok()));
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    for (int n = 0; n < 12; ++n) {
        // The current went through decimal text and back, while the expected value is a product in
        // single precision. The two may differ in the last bits, so the comparison allows for
        // rounding.
        EXPECT_FLOAT_EQ(d.m_fStepCurrent[size_t(n)], 0.1f * float(n + 1)) << n;
        EXPECT_FLOAT_EQ(d.m_fStepTime[size_t(n)], float(n + 1)) << n;
    }
}

// Marks channels as busy for as long as the object lives. The setting is global to the dialogs, so
// the destructor puts the previous one back and later tests do not see it, even when a fatal check
// leaves the block early.
struct BusyChannels {
    explicit BusyChannels(std::array<int, 8> busy)
    {
        // The saved member is initialized before the constructor body runs, so it holds the
        // environment as it was. Only a copy is changed, and its other settings are kept.
        ParamCheckEnvironment env = saved;
        env.channelBusy = busy;
        SetParamCheckEnvironment(env);
    }
    ~BusyChannels() { SetParamCheckEnvironment(saved); }
    ParamCheckEnvironment saved = CurrentParamCheckEnvironment();
};

std::vector<int> Checks(Dialog& d)
{
    std::vector<int> v;
    // GetCheck gives 0, 1 or 2, with 2 for the indeterminate state, so a whole row of boxes can be
    // compared at once in channel order.
    for (int k = 0; k < 8; ++k) v.push_back(d.Item(1744 + k).GetCheck());
    return v;
}

TEST(CpSwvFamily, CurrentStepsChannelGroup)
{
    ScriptedHost host;
    host.Install();
    {
        // All while set clears every channel but channel 3, which stays checked when clicked.
        CCpcsBt d;
        // Channel index 2 is box 1746. All is set by the caller as well, yet the dialog opens with
        // only the edited channel checked, so the stored All does not tick the other boxes.
        d.m_nCurrentChannel = 2;
        d.m_bApplyAll = 1;
        host.QueueDialog(DialogScript(890)
                             .Do([](Dialog& dd) {
                                 EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
                                 test::TypeMinimums(dd);
                             })
                             .Click(1752)
                             .Do([](Dialog& dd) {
                                 EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
                             })
                             .Click(1746)
                             .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1746).GetCheck(), 1); })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d.m_bApplyCh, (std::array<int, 8>{0, 0, 1, 0, 0, 0, 0, 0}));
    }
    {
        // Every channel ticked in turn sets All, box and member alike.
        CCpcsBt d;
        d.m_nCurrentChannel = 0;
        DialogScript script(890);
        script.Do([](Dialog& dd) { test::TypeMinimums(dd); });
        // The edited channel 0 is already checked and is skipped, because the seven other clicks
        // are enough to complete the group. The All box must then follow without being clicked.
        for (int k = 1; k < 8; ++k) script.Click(1744 + k);
        script.Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1752).GetCheck(), 1); });
        host.QueueDialog(std::move(script.Ok()));
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d.m_bApplyAll, 1);
    }
    {
        // A busy channel stays indeterminate and comes back as 2.
        BusyChannels busy({0, 0, 0, 1, 0, 0, 0, 0});
        // The busy state is in place before the dialog is constructed, so it applies from the
        // start. Index 3 is busy and index 1 is the edited channel.
        CCpcsBt d;
        d.m_nCurrentChannel = 1;
        // The click on the busy box 1747 has to be without effect: its state stays 2, and the
        // edited channel in box 1745 keeps its 1.
        host.QueueDialog(DialogScript(890)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .Click(1747)
                             .Do([](Dialog& dd) {
                                 EXPECT_EQ(Checks(dd), (std::vector<int>{0, 1, 0, 2, 0, 0, 0, 0}));
                             })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        EXPECT_EQ(d.m_bApplyCh[3], 2);
        EXPECT_EQ(d.m_bApplyCh[1], 1);
    }
}

TEST(CpSwvFamily, SonicationHasNoHelpAndNoChoiceByDefault)
{
    ScriptedHost host;
    host.Install();
    CSonicWkB d;
    // -1 means that neither button is chosen. The first run below shows the same value coming back
    // when the dialog is accepted without a click.
    EXPECT_EQ(d.m_nSonicOnWhen, -1);
    EXPECT_FALSE(d.HasControl(platform::ID_HELP));
    EXPECT_TRUE(d.HasControl(platform::IDOK));
    EXPECT_TRUE(d.HasControl(platform::IDCANCEL));
    host.QueueDialog(DialogScript(666)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(201).GetCheck(), 0);
                             EXPECT_EQ(dd.Item(202).GetCheck(), 0);
                             test::TypeMinimums(dd);
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_nSonicOnWhen, -1);
    // The same dialog object is opened a second time. The click on 202, the second button of the
    // group, stores index 1.
    host.QueueDialog(DialogScript(666).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Click(202).Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_nSonicOnWhen, 1);
}

} // namespace
} // namespace qrx

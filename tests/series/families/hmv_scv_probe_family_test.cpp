// The hydrodynamic modulation, staircase, sweep-step and scanning-probe dialogs of the other
// series against a second transcription (their tables typed a second time), and the family's own
// behaviours: ranges and exchange order, the list selectors, the Electrode 2 Scan box, the
// electrodes 2 to 8 with their All row, the radio groups, the hidden controls and Create New
// Pattern.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/hmv_dialogs.h"
#include "series/dialogs/pac_dialogs.h"
#include "series/dialogs/pxc_dialogs.h"
#include "series/dialogs/scv_dialogs.h"
#include "series/dialogs/secm_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/dialogs/spc_dialogs.h"
#include "series/dialogs/ssf_dialogs.h"
#include "series/record_bindings.h"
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

// One exchanged field: control id, kind (f real, i whole, l list, c check, r radio group), its
// range where it has one, and the member it exchanges.
struct Field {
    // The id is the control's number in that dialog's template, and the same number can serve
    // another purpose elsewhere: radio group 201 exchanges m_nStopMode in CPacSmB but m_nScanAxis
    // in CPxcSmB. A row can therefore not be carried from one class to another on the strength of
    // its id.
    int id;
    // Expected prints the letter as it stands, so it has to be the one test::Describe writes for
    // that kind of control; a wrong letter fails the comparison just as a wrong range does.
    char kind;
    // Both bounds are inclusive: the typed cases accept 0.02 for a field that ends at 0.02 and
    // refuse 0.021. Lists, check boxes and radio groups leave the two at 0, and Expected prints no
    // range for them.
    double lo, hi;
    // Compared as text with FieldFacts::name, so an element of an array has to be written the way
    // El builds it, for example "m_fStepE[3]".
    std::string member;
};
// These five builders fix the kind letter and leave the rest to the tables, so that a table row
// reads as one control. The name is taken by value and moved into the field, which lets a literal
// and a result of El be passed alike.
Field Fr(int id, double lo, double hi, std::string m) { return {id, 'f', lo, hi, std::move(m)}; }
Field Fi(int id, double lo, double hi, std::string m) { return {id, 'i', lo, hi, std::move(m)}; }
Field Fl(int id, std::string m) { return {id, 'l', 0, 0, std::move(m)}; }
Field Fc(int id, std::string m) { return {id, 'c', 0, 0, std::move(m)}; }
Field Fo(int id, std::string m) { return {id, 'r', 0, 0, std::move(m)}; }

// Classes() fills this by aggregate initialisation, so the order of the members here is the order
// of the values in its rows. A member moved or inserted here means going through that whole table.
struct Klass {
    const char* name;
    int templateId;
    const char* caption;
    // The order counts: Expected joins the rows into one string, so two swapped fields fail even
    // when their ids and ranges are right. The same order decides which of two bad fields the user
    // hears about first.
    std::vector<Field> exchange;      // in exchange order
    // A combo whose list depends on a member holds the selector text whole, not the list that
    // would be picked at run time. A combo forgotten here fails the test too, since the two maps
    // are compared for equality.
    std::map<int, std::string> lists; // combo id -> the list it loads (catalogue notation)
    // These are looked up among the dialog's Members(), where a caller can still reach them. That
    // they take no part in the exchange follows from the comparison of the exchanged members,
    // which has to match the typed table exactly.
    std::vector<std::string> unshown; // members no control exchanges
};

// The exchange table in the notation of test::Describe.
std::string Expected(const std::vector<Field>& fields)
{
    // Rows are joined by single spaces with none at the end: Fi(465, 1, 10, ...) gives
    // "465:i[1,10]" and Fl(321, ...) gives "321:l". The member name is not in this text, so the
    // test has to compare the names in a map of their own.
    std::ostringstream s;
    for (size_t k = 0; k < fields.size(); ++k) {
        const Field& f = fields[k];
        if (k) s << ' ';
        s << f.id << ':' << f.kind;
        // The bounds are stored as double but printed as integers, so they show no decimal point
        // or exponent however large they are.
        if (f.kind == 'i') s << '[' << (long long)f.lo << ',' << (long long)f.hi << ']';
        // The bound is narrowed to float and widened again, so the text shows what a float member
        // can hold. At the stream's default six significant digits 3.276 still prints as 3.276,
        // and 2550000 prints as 2.55e+06.
        if (f.kind == 'f') s << '[' << double(float(f.lo)) << ',' << double(float(f.hi)) << ']';
    }
    return s.str();
}

// The sensitivity lists by their names in the list catalogue's notation.
constexpr const char* k125 = "1-5-2 ladder 1.e-001 to 1.e-012";
// The ladder has three rows a decade and one for the closing decade. Down to 1.e-010 that is 9 * 3
// + 1 = 28 rows, against 11 * 3 + 1 = 34 for k125; the tests tell the two apart by these counts.
constexpr const char* k125To10 = "1-5-2 ladder 1.e-001 to 1.e-010";
// This list has as many rows as k125, 34, so a count cannot tell them apart. The tests look at the
// first row instead, which is 2.e-001 here and 1.e-001 there.
constexpr const char* k02 = "PwA list";
constexpr const char* kDecade = "decades 1.e-001 to 1.e-012";
// One row a decade with both ends included: from 1.e-003 to 1.e-012 that makes 12 - 3 + 1 = 10
// rows. The same sum gives 12 for kDecade, 8 for kHh and 7 for kSeven.
constexpr const char* kLow = "decades 1.e-003 to 1.e-012";
constexpr const char* kPw = "Pw list";
constexpr const char* kHh = "decades 1.e-002 to 1.e-009";
constexpr const char* kSeven = "decades 1.e-003 to 1.e-009";
// The text names the selecting member and the list for its values. It is compared character by
// character with what the dialog reports, so the spaces, the commas and the word "else" are part
// of the match.
const std::string kAltSelector = std::string("m_bAltSensLadder 0:") + k125 + ", else:" + k02;
// Nothing follows the last colon: with a selector other than 1 or 2 the combo gets no rows. The
// selector test sets the member to 3, finds a count of 0 and gets -1 back as the selection.
const std::string kLadderSelector = std::string("m_nSensLadder 1:") + kDecade + ", 2:" + k125 + ", else:";

// Both variants hold the same nine fields and differ in where the modulation frequency stands. The
// user sees the difference: with Incr E and the frequency both out of range, CHmvBp complains
// about the frequency and CHmvWk about Incr E. The two conditional lines must therefore stay
// apart.
std::vector<Field> Hmv(bool bp)
{
    std::vector<Field> f{Fr(154, 0, 3600, "m_fModAmplitude"), Fi(465, 1, 10, "m_nCycles"),
                         Fr(135, -10, 10, "m_fFinalE"), Fr(134, -10, 10, "m_fInitE")};
    if (bp) f.push_back(Fi(157, 1, 5, "m_nModFrequency"));
    f.push_back(Fr(153, 0.001, 0.02, "m_fIncrE"));
    f.push_back(Fr(139, 0, 100000, "m_fQuietTime"));
    f.push_back(Fr(155, 0, 10000, "m_fRotationRate"));
    if (!bp) f.push_back(Fi(157, 1, 5, "m_nModFrequency"));
    f.push_back(Fl(321, "m_nSensIndex"));
    return f;
}

// Staircase: Init and Final E -e..e, the step period up to `period`, Electrode 2 -e2..e2 (0 none).
std::vector<Field> Scv(double e, bool segments, double period, double e2)
{
    std::vector<Field> f;
    // The segment count goes in front of the potentials. A CScvWkA whose caller set nothing
    // therefore fails on 128, because 0 segments is below 1, while CScvWk, which has no such
    // field, gets past both potentials and fails on Incr E.
    if (segments) f.push_back(Fi(128, 1, 1000, "m_nSegments"));
    for (const Field& x : {Fr(135, -e, e, "m_fFinalE"), Fr(134, -e, e, "m_fInitE"), Fr(153, 0.001, 0.05, "m_fIncrE"),
                           Fr(156, 0.001, period, "m_fStepPeriod"), Fr(139, 0, 100000, "m_fQuietTime"),
                           Fr(155, 0.0001, 50, "m_fSamplingWidth"), Fl(321, "m_nSensIndex")})
        f.push_back(x);
    // The second electrode's four fields follow the first electrode's sensitivity list. Its
    // potential has a bound of its own, passed apart from `e`, although the two classes that have
    // this electrode pass the same number twice: 2.4 for CScvHh02A and 10 for CScvBpB.
    if (e2 > 0)
        for (const Field& x :
             {Fc(521, "m_bE2On"), Fc(538, "m_bE2Scan"), Fr(522, -e2, e2, "m_fE2"), Fl(510, "m_nSensIndex2")})
            f.push_back(x);
    return f;
}

// Sweep-step functions, as the member and common-field tables give them.
constexpr int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
// Index k in these arrays stands for electrode k + 2, so 1199 is the SSF box of electrode 2 and
// 1205 that of electrode 8. The four arrays are read side by side with one index and must keep the
// same order.
constexpr int kSsf[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
constexpr int kElSens[7] = {510, 511, 512, 513, 514, 515, 516};
// The ids do not rise with the electrode: index 1, electrode 3, is 535, while index 3, electrode
// 5, is 523. Sorting them would tie the potentials to the wrong elements of m_fElectrodeE.
constexpr int kElE[7] = {522, 535, 532, 523, 536, 533, 529};

// Writes one element of an array member, so that El("m_fStepE", 3) gives "m_fStepE[3]". The number
// is the index counted from 0, not the electrode or sequence number shown in the dialog.
std::string El(const char* name, int k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

// The four bounds in which the sweep-step classes differ; the other ranges of the common fields
// are fixed in SsfCommon. The values are passed by position, and two neighbours are both
// potentials, so a swap of the first two would compile without a word.
struct SsfRanges {
    // seqE bounds the sweep and step potentials on both sides of 0 and initE does the same for
    // Init E. rate is the upper end of the scan rates, but stepSi is the lower end of the step
    // sample interval.
    double seqE, initE, rate, stepSi;
};

// Builds the 34 fields that the four sweep-step classes share: five groups of six for the
// sequences, then four single fields. Member index k covers one sweep and the step after it, so
// six elements serve the twelve sequences of the dialog.
std::vector<Field> SsfCommon(const SsfRanges& g)
{
    // Position k holds the ids of the same sweep and step pair in these five arrays. The ids
    // follow no fixed stride: the first pair uses 1070, 1071, 1072 and 1076, the third runs from
    // 1078 to 1081, so a formula cannot replace the lists.
    const int finalE[6] = {1071, 1074, 1079, 1083, 1087, 1091};
    const int initE[6] = {1070, 1073, 1078, 1082, 1086, 1090};
    const int stepE[6] = {1076, 1077, 1080, 1084, 1088, 1092};
    const int stepTime[6] = {1072, 1075, 1081, 1085, 1089, 1093};
    const int rate[6] = {351, 352, 353, 354, 355, 356};
    std::vector<Field> f;
    // The exchange goes by quantity and not by sequence: six final potentials, then six initial
    // ones, then step potentials, step times and scan rates. One loop over k that pushed the five
    // kinds together would give another order and fail the comparison.
    for (int k = 0; k < 6; ++k) f.push_back(Fr(finalE[k], -g.seqE, g.seqE, El("m_fSweepFinalE", k)));
    for (int k = 0; k < 6; ++k) f.push_back(Fr(initE[k], -g.seqE, g.seqE, El("m_fSweepInitE", k)));
    for (int k = 0; k < 6; ++k) f.push_back(Fr(stepE[k], -g.seqE, g.seqE, El("m_fStepE", k)));
    for (int k = 0; k < 6; ++k) f.push_back(Fr(stepTime[k], 0, 10000, El("m_fStepTime", k)));
    for (int k = 0; k < 6; ++k) f.push_back(Fr(rate[k], 0.0001, g.rate, El("m_fScanRate", k)));
    f.push_back(Fr(134, -g.initE, g.initE, "m_fInitE"));
    f.push_back(Fr(139, 0, 100000, "m_fQuietTime"));
    f.push_back(Fr(1095, g.stepSi, 1, "m_fStepSampleInterval"));
    f.push_back(Fr(1094, 0.001, 0.05, "m_fSweepSampleInterval"));
    return f;
}

// Electrodes 2 to 8: the On flags, the first `full` electrodes' SSF flags, 321 and their
// sensitivities, their potentials -e..e; then the common fields and E1 On.
std::vector<Field> SsfElectrodes(int full, double e, const SsfRanges& g)
{
    // `full` is the number of electrodes with the complete set of controls. The On flags ignore it
    // and cover all seven electrodes, so with full = 3 electrodes 5 to 8 have an On box but no SSF
    // box, sensitivity list or potential in this part.
    std::vector<Field> f;
    for (int k = 0; k < 7; ++k) f.push_back(Fc(kOn[k], El("m_bElectrodeOn", k)));
    for (int k = 0; k < full; ++k) f.push_back(Fc(kSsf[k], El("m_bElectrodeScan", k)));
    f.push_back(Fl(321, "m_nSensIndex"));
    for (int k = 0; k < full; ++k) f.push_back(Fl(kElSens[k], El("m_nElectrodeSensIndex", k)));
    for (int k = 0; k < full; ++k) f.push_back(Fr(kElE[k], -e, e, El("m_fElectrodeE", k)));
    // The common fields come after the electrodes' own, and E1 On closes the group. SsfMu and
    // SsfFy append their further fields to the result, so a field added here lands ahead of theirs
    // in the exchange order.
    for (const Field& x : SsfCommon(g)) f.push_back(x);
    f.push_back(Fc(1012, "m_bE1On"));
    return f;
}

// Gives the table of CSsfMu, or with `a` that of CSsfMuA. Both have the complete controls for
// electrodes 2 to 8 and an All row; the flag changes the ranges, adds two controls and picks
// another id for the All potential.
std::vector<Field> SsfMu(bool a)
{
    const double e = a ? 10 : 2;
    // With `a` the sequence potentials reach 10 while Init E stays within 3.276, so 5 is accepted
    // as a step potential and 3.3 is refused as Init E. Without it both stop at 3.276, the scan
    // rate ends at 0.5 and the step sample interval starts at 0.002.
    std::vector<Field> f =
        SsfElectrodes(7, e, a ? SsfRanges{10, 3.276, 10, 0.0001} : SsfRanges{3.276, 3.276, 0.5, 0.002});
    // These two controls stand between E1 On and the All row in the exchange order, so they have
    // to be pushed before the loop below.
    if (a) {
        f.push_back(Fo(201, "m_nScanMode"));
        f.push_back(Fc(1449, "m_bIndependentCell"));
    }
    // The All potential has a different id in the two variants, 534 with `a` and 541 without, but
    // the same member. It shares the bound `e` with the electrodes' potentials, so a value that is
    // valid in the All row stays valid when it is copied down to them.
    for (const Field& x :
         {Fc(531, "m_bAllOn"), Fc(1206, "m_bAllScan"), Fl(517, "m_nAllSensIndex"), Fr(a ? 534 : 541, -e, e, "m_fAllE")})
        f.push_back(x);
    return f;
}

std::vector<Field> SsfFy()
{
    // Electrodes 2 to 4 have the complete controls here; 5 to 8 have their On boxes and the
    // coupling and gain boxes added below. The sequence potentials reach 10, but Init E stays
    // within 3.276 as in the other classes built on SsfElectrodes.
    std::vector<Field> f = SsfElectrodes(3, 10, {10, 3.276, 10, 0.0001});
    f.push_back(Fo(201, "m_nScanMode"));
    f.push_back(Fc(1449, "m_bIndependentCell"));
    // j counts electrodes 5 to 8 from 0. Coupling comes before gain for each electrode although
    // its ids are the higher ones, so the first turn gives 1701 and then 1697.
    for (int j = 0; j < 4; ++j) {
        f.push_back(Fc(1701 + j, El("m_bAcCoupling", j)));
        f.push_back(Fc(1697 + j, El("m_bGain10", j)));
    }
    return f;
}

// This class has one second electrode with members of its own instead of the electrode arrays. Its
// fields follow the common ones, the reverse of the order in SsfElectrodes, and neither E1 On nor
// a scan mode is exchanged.
std::vector<Field> SsfBpA()
{
    // The second value is 10 and not 3.276, which makes this the one sweep-step class where Init E
    // accepts 3.3.
    std::vector<Field> f = SsfCommon({10, 10, 10, 0.0001});
    for (const Field& x :
         {Fl(321, "m_nSensIndex"), Fc(521, "m_bE2On"), Fr(522, -10, 10, "m_fE2"), Fl(510, "m_nSensIndex2")})
        f.push_back(x);
    return f;
}

// Gives the combos of the classes with electrode arrays, which all load the seven-row list.
// SsfLists(7, true) names nine of them: 321, the seven of kElSens and the All list 517.
// SsfLists(3, false) names four.
std::map<int, std::string> SsfLists(int full, bool all)
{
    std::map<int, std::string> m{{321, kSeven}};
    for (int k = 0; k < full; ++k) m[kElSens[k]] = kSeven;
    if (all) m[517] = kSeven;
    return m;
}

// The probe and substrate electrodes and the pulse of the curve dialogs, in their classes' order.
std::vector<Field> Pac(bool b)
{
    // The flag widens the potentials as well as adding fields: CPacSm refuses a probe potential of
    // 3.3 and CPacSmB accepts it. The quiet time below starts at 1 in both variants, where the
    // scan curve accepts 0.
    const double e = b ? 10 : 3.276;
    std::vector<Field> f{Fc(521, "m_bE2On"),
                         Fr(477, 1, 1000, "m_fStopRatio"),
                         Fr(1043, 0.0001, b ? 10 : 1, "m_fMaxIncr"),
                         Fr(1006, -e, e, "m_fProbeE"),
                         Fr(1007, -e, e, "m_fSubstrateE"),
                         Fc(1259, "m_bPulseOn"),
                         Fr(1008, -e, e, "m_fPulseE"),
                         Fr(1260, 0, 10, "m_fPulseDuration"),
                         Fr(1261, 0.1, 50, "m_fPulseDelay"),
                         Fr(139, 1, 100000, "m_fQuietTime"),
                         Fr(1056, 0, 10000, "m_fWithdrawDist"),
                         Fc(523, "m_bI2On"),
                         Fr(1061, 0, 0.01, "m_fStopCurrent"),
                         Fl(321, "m_nSensIndex"),
                         Fl(510, "m_nSensIndex2")};
    // The additions go at the end, so the first fifteen fields keep one order in both classes.
    // Without `b` the stop mode is not exchanged: Classes() lists m_nStopMode as unshown for
    // CPacSm, and the radio group test shows that clicks set it there.
    if (b)
        for (const Field& x : {Fo(201, "m_nStopMode"), Fo(203, "m_nMotor"), Fr(1014, 0.001, 0.2, "m_fIncrTime"),
                               Fo(206, "m_nApproachSpeed"), Fc(1111, "m_bHighResAdc")})
            f.push_back(x);
    return f;
}

std::vector<Field> Pxc(bool b)
{
    // Not each bound widens with `b`. The longest increment time grows from 0.8 to 60, but the
    // smallest increment distance rises from 0.0001 to 0.001, so 0.0005 is accepted by CPxcSm and
    // refused by CPxcSmB.
    const double e = b ? 10 : 3.276;
    std::vector<Field> f{Fr(1006, -e, e, "m_fProbeE"),
                         Fr(139, 0, 100000, "m_fQuietTime"),
                         Fr(1007, -e, e, "m_fSubstrateE"),
                         Fc(521, "m_bE2On"),
                         Fc(1259, "m_bPulseOn"),
                         Fr(1008, -e, e, "m_fPulseE"),
                         Fr(1260, 0, 10, "m_fPulseDuration"),
                         Fr(1261, 0.1, 50, "m_fPulseDelay"),
                         Fr(1033, -50000, 50000, "m_fTravelDist"),
                         Fr(1014, 0.002, b ? 60 : 0.8, "m_fIncrTime"),
                         Fr(1013, b ? 0.001 : 0.0001, 100, "m_fIncrDist"),
                         Fc(523, "m_bI2On"),
                         Fr(1061, 0, 0.01, "m_fStopCurrent"),
                         Fr(1062, 0, 0.01, "m_fStopCurrentHigh"),
                         Fl(321, "m_nSensIndex"),
                         Fl(510, "m_nSensIndex2"),
                         Fo(1106, "m_nMode")};
    // Some group ids differ in meaning from those in Pac: 206 is the motor here and the approach
    // speed there, and 201 is the scan axis here and the stop mode there. The mode group 1106 is
    // exchanged in both variants and so belongs to the shared part above.
    if (b)
        for (const Field& x : {Fo(206, "m_nMotor"), Fo(204, "m_nStopMode"), Fo(201, "m_nScanAxis"),
                               Fr(1109, 0.01, 5, "m_fCurrentTolerance"), Fr(1043, 0.0001, 10, "m_fMaxIncr"),
                               Fr(1110, 5e-12, 1e-6, "m_fConstantCurrent"), Fc(1111, "m_bHighResAdc")})
            f.push_back(x);
    return f;
}

// X and Y differ in reach: 100000 is accepted as the X distance and refused as the Y distance. Max
// Incr starts at 0 in this class, so an untouched 0 passes, where SecmSmB asks for at least
// 0.0001.
std::vector<Field> SecmSm()
{
    // The current tolerance (1109) is hidden and not exchanged.
    return {Fr(1013, 0.0001, 100, "m_fIncrDist"),
            Fr(1014, 0.002, 0.8, "m_fIncrTime"),
            Fr(1006, -3.276, 3.276, "m_fProbeE"),
            Fr(1007, -3.276, 3.276, "m_fSubstrateE"),
            Fr(1010, -50000, 2550000, "m_fXDist"),
            Fr(1011, -50000, 50000, "m_fYDist"),
            Fc(521, "m_bE2On"),
            Fr(477, 1, 1000, "m_fStopRatio"),
            Fr(1043, 0, 1, "m_fMaxIncr"),
            Fr(139, 1, 100000, "m_fQuietTime"),
            Fr(1056, 0, 10000, "m_fWithdrawDist"),
            Fc(1059, "m_bReturnToOrigin"),
            Fr(1061, 0, 0.01, "m_fStopCurrent"),
            Fl(321, "m_nSensIndex"),
            Fl(510, "m_nSensIndex2"),
            Fc(1192, "m_bApproachFirst"),
            Fc(523, "m_bI2On")};
}

// Compared with SecmSm, fields leave as well as arrive. The stop ratio, withdraw distance, stop
// current and the box for approaching first are not exchanged here, while the current tolerance,
// the constant current, three radio groups and the high resolution box are. Max Incr moves towards
// the end.
std::vector<Field> SecmSmB()
{
    return {Fr(1013, 0.0001, 100, "m_fIncrDist"),
            Fr(1014, 0.002, 60, "m_fIncrTime"),
            Fr(1006, -10, 10, "m_fProbeE"),
            Fr(1007, -10, 10, "m_fSubstrateE"),
            Fr(1010, -50000, 2550000, "m_fXDist"),
            Fr(1011, -50000, 50000, "m_fYDist"),
            Fc(521, "m_bE2On"),
            Fr(139, 1, 100000, "m_fQuietTime"),
            Fc(1059, "m_bReturnToOrigin"),
            Fl(321, "m_nSensIndex"),
            Fl(510, "m_nSensIndex2"),
            Fr(1109, 0.01, 5, "m_fCurrentTolerance"),
            Fc(523, "m_bI2On"),
            Fo(201, "m_nLongAxis"),
            Fo(1106, "m_nMode"),
            Fo(203, "m_nMotor"),
            Fr(1043, 0.0001, 10, "m_fMaxIncr"),
            Fr(1110, 5e-12, 1e-6, "m_fConstantCurrent"),
            Fc(1111, "m_bHighResAdc")};
}

std::vector<Field> Spc(bool b)
{
    // One bound serves the two probe and the two substrate potentials. It is what separates the
    // classes when 5 is typed as the second probe potential: CScSm refuses it and CSpcSmB accepts
    // it.
    const double e = b ? 10 : 3.276;
    std::vector<Field> f{Fc(521, "m_bE2On"),
                         Fc(1059, "m_bReturnToOrigin"),
                         Fl(321, "m_nSensIndex"),
                         Fl(510, "m_nSensIndex2"),
                         Fr(1013, 0.0001, 100, "m_fIncrDist"),
                         Fr(1007, -e, e, "m_fSubstrateE"),
                         Fr(1009, -e, e, "m_fSubstrateE2"),
                         Fr(1010, -50000, 50000, "m_fXDist"),
                         Fr(1011, -50000, 50000, "m_fYDist"),
                         Fr(1006, -e, e, "m_fProbeE"),
                         Fr(539, -e, e, "m_fProbeE2"),
                         Fr(524, 0, 4000, "m_fHoldTime1"),
                         Fr(525, 0, 4000, "m_fHoldTime2"),
                         Fo(201, "m_nLongAxis")};
    // Apart from the bound `e`, the motor group is the one difference between the two tables, and
    // it is exchanged last.
    if (b) f.push_back(Fo(203, "m_nMotor"));
    return f;
}

// Both channels load the same ten-row list in the eight probe, imaging and conditioning classes,
// so one map serves them. A class whose second channel got another list would need a map of its
// own.
const std::map<int, std::string> kProbeLists{{321, kLow}, {510, kLow}};

// The typed table that the comparison test walks through. It is built on the first call and kept,
// so the reference stays valid for the rest of the run.
const std::vector<Klass>& Classes()
{
    static const char* hmv = "Hydrodynamic Modulation Voltammetry Parameters";
    static const char* scv = "Staircase Voltammetry Parameters";
    static const char* pac = "Probe Approach Curve Parameters";
    static const char* pxc = "Probe Scan Curve Parameters";
    static const char* secm = "Scanning Electrochemical Microscope Parameters";
    static const char* spc = "Surface Patterned Conditioning Parameters";
    // The names are the keys FindSeriesDialog looks up and must keep the spelling of the classes:
    // the patterned conditioning pair is CScSm and CSpcSmB. The captions need the same care, as
    // "Sweep-Step Functions Parameters" and "Sweep-Step Function Parameters" both occur.
    static const std::vector<Klass> c = {
        {"CHmvWk", 155, hmv, Hmv(false), {{321, kAltSelector}}, {"m_bAltSensLadder"}},
        {"CHmvBp", 199, hmv, Hmv(true), {{321, kLadderSelector}}, {"m_nSensLadder"}},
        {"CHmvSmB", 700, hmv, Hmv(false), {{321, kLow}}, {}},
        {"CScvPw", 464, scv, Scv(10, true, 2500, 0), {{321, kPw}}, {}},
        {"CScvHhA", 610, scv, Scv(2.4, true, 2500, 0), {{321, kHh}}, {}},
        {"CScvHh02A", 611, scv, Scv(2.4, true, 2500, 2.4), {{321, kHh}, {510, kHh}}, {}},
        {"CScvWk", 234, scv, Scv(10, false, 50, 0), {{321, k125}}, {}},
        {"CScvWkA", 342, scv, Scv(10, true, 2500, 0), {{321, kAltSelector}}, {"m_bAltSensLadder"}},
        {"CScvBp", 212, scv, Scv(10, false, 50, 0), {{321, kLadderSelector}}, {"m_nSensLadder"}},
        {"CScvBpB", 532, scv, Scv(10, true, 2500, 10), {{321, k125}, {510, k125}}, {}},
        {"CSsfMu", 444, "Parameters for Sweep-Step Functions", SsfMu(false), SsfLists(7, true), {}},
        {"CSsfMuA", 691, "Sweep-Step Functions Parameters", SsfMu(true), SsfLists(7, true), {}},
        {"CSsfFy", 850, "Sweep-Step Functions Parameters", SsfFy(), SsfLists(3, false), {}},
        {"CSsfBpA", 508, "Sweep-Step Function Parameters", SsfBpA(), {{321, k125}, {510, k125To10}}, {}},
        {"CPacSm", 303, pac, Pac(false), kProbeLists, {"m_nStopMode"}},
        {"CPacSmB", 550, pac, Pac(true), kProbeLists, {}},
        {"CPxcSm", 327, pxc, Pxc(false), kProbeLists, {"m_nStopMode", "m_nScanAxis"}},
        {"CPxcSmB", 551, pxc, Pxc(true), kProbeLists, {}},
        {"CSecmSm",
         298,
         secm,
         SecmSm(),
         kProbeLists,
         {"m_nEndMode", "m_nLongAxis", "m_nMode", "m_nSamplingScheme", "m_fCurrentTolerance"}},
        {"CSecmSmB", 552, secm, SecmSmB(), kProbeLists, {}},
        {"CScSm", 542, spc, Spc(false), kProbeLists, {"m_bNewPattern"}},
        {"CSpcSmB", 553, spc, Spc(true), kProbeLists, {"m_bNewPattern"}},
    };
    return c;
}

// For each class the catalogue entry is found, a dialog is made without being opened, and its
// facts are compared with the typed row: template and caption first, then the exchange as one
// string, then the members and lists by control id, and last the members that have no control.
TEST(HmvScvProbeFamily, EveryClassMatchesTheSecondTranscription)
{
    // A row dropped from the table would otherwise go unnoticed, since the loop checks just what
    // is there. The number has to be raised when a class is added.
    EXPECT_EQ(Classes().size(), 22u);
    for (const Klass& c : Classes()) {
        SCOPED_TRACE(c.name);
        const TechniqueDialogEntry* e = FindSeriesDialog(c.name);
        // This one is fatal because the entry is dereferenced next. It ends the whole test, so the
        // classes after a missing one are not reported in that run.
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        // The id is checked on the entry and again on the dialog. The other tests queue their
        // scripts under the entry's id, and a difference between the two would make those scripts
        // wait for a dialog that does not come.
        EXPECT_EQ(e->templateId, c.templateId);
        EXPECT_EQ(d->TemplateId(), c.templateId);
        EXPECT_EQ(d->Template().caption, c.caption);
        // One comparison covers ids, kinds, ranges and order. The full text on both sides appears
        // in a failure, which makes the first differing field easy to find.
        EXPECT_EQ(test::Describe(*d), Expected(c.exchange));
        // Each exchanged control binds the member the typed table names, and each list loads
        // its list.
        std::map<int, std::string> members, lists;
        for (const FieldFacts& f : d->Fields()) {
            // The typed table holds no negative ids, so facts that carry one are kept out of both
            // maps; letting them in would fail the comparison of the members.
            if (f.id < 0) continue;
            members[f.id] = f.name;
            // An empty text means that the control loads no list. Since such fields are left out,
            // a combo that lost its list shows up as a key missing from the map.
            if (!f.list.empty()) lists[f.id] = f.list;
        }
        // A map forgets the order and would merge a repeated id, but the string comparison above
        // has already dealt with both. What is new here is the tie between id and member name.
        std::map<int, std::string> expected;
        for (const Field& f : c.exchange) expected[f.id] = f.member;
        EXPECT_EQ(members, expected);
        EXPECT_EQ(lists, c.lists);
        // The members no control exchanges are still the callers'.
        std::set<std::string> names;
        for (const DialogMember& m : d->Members()) names.insert(m.name);
        for (const std::string& m : c.unshown) EXPECT_TRUE(names.count(m)) << m;
    }
}

// The lists, written out: count, first and last rows.
TEST(HmvScvProbeFamily, ListsHoldTheRowsTheyAreNamedFor)
{
    // The rows give positions counted from 0 with their exact text: the two ends of a list and,
    // for the uneven ones, some rows near the start where a wrong step would show.
    struct Case {
        const char* list;
        size_t count;
        std::vector<std::pair<size_t, const char*>> rows;
    };
    // In the 1-5-2 ladder three rows make a decade, so row 6 lies two decades below row 0: 1.e-001
    // becomes 1.e-003. The Pw list starts at 2.e-001 and then goes down by decades from 1.e-002,
    // which puts 1.e-010 at row 9.
    const Case cases[] = {
        {k125, 34, {{0, "1.e-001"}, {1, "5.e-002"}, {6, "1.e-003"}, {33, "1.e-012"}}},
        {k125To10, 28, {{0, "1.e-001"}, {27, "1.e-010"}}},
        {k02, 34, {{0, "2.e-001"}, {2, "4.e-002"}, {7, "5.e-004"}, {33, "1.e-012"}}},
        {kDecade, 12, {{0, "1.e-001"}, {11, "1.e-012"}}},
        {kLow, 10, {{0, "1.e-003"}, {9, "1.e-012"}}},
        {kPw, 10, {{0, "2.e-001"}, {1, "1.e-002"}, {9, "1.e-010"}}},
        {kHh, 8, {{0, "1.e-002"}, {7, "1.e-009"}}},
        {kSeven, 7, {{0, "1.e-003"}, {6, "1.e-009"}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> items = ListItems(c.list);
        // Fatal, because the rows below are read by index and a shorter list would be read past
        // its end.
        ASSERT_EQ(items.size(), c.count) << c.list;
        for (const auto& [k, text] : c.rows) EXPECT_EQ(items[k], text) << c.list << " row " << k;
    }
}

// ---------------------------------------------------------------- ranges and exchange order

TEST(HmvScvProbeFamily, FieldsAcceptAndRefuseAsTheirRangesSay)
{
    // These texts repeat the bounds in the dialog's own wording, so a row that uses one checks the
    // message along with the refusal. They are named here because several classes share them.
    const char* scvIncr = "Enter a number between 0.001 and 0.05.";
    const char* quiet1 = "Enter a number between 1 and 100000.";
    const char* sm = "Enter a number between -3.276 and 3.276.";
    // A row types values into a dialog and gives the message that must come up, an empty one
    // meaning that the input is accepted. Many rows work in pairs on either side of a bound or on
    // two variants of a class. A row with two bad fields shows the order: Incr E 0.5 with
    // frequency 6 brings the integer message in CHmvBp and the number message in CHmvWk.
    ExpectTyped({
        // Hydrodynamic modulation.
        {"CHmvWk", {{153, "0.02"}}, ""},
        {"CHmvWk", {{153, "0.021"}}, "Enter a number between 0.001 and 0.02."},
        {"CHmvBp", {{157, "5"}}, ""},
        {"CHmvBp", {{157, "6"}}, "Enter an integer between 1 and 5."},
        {"CHmvSmB", {{154, "0"}, {155, "0"}}, ""},
        {"CHmvWk", {{465, "11"}}, "Enter an integer between 1 and 10."},
        // CHmvBp checks the frequency before Incr E, CHmvWk after it.
        {"CHmvBp", {{153, "0.5"}, {157, "6"}}, "Enter an integer between 1 and 5."},
        {"CHmvWk", {{153, "0.5"}, {157, "6"}}, "Enter a number between 0.001 and 0.02."},
        // Staircase.
        {"CScvWkA", {{153, "0.001"}}, ""},
        {"CScvWkA", {{153, "0.05"}}, ""},
        {"CScvWkA", {{153, "0.0009"}}, scvIncr},
        {"CScvBp", {{153, "0.0009"}}, scvIncr},
        {"CScvPw", {{128, "0"}}, "Enter an integer between 1 and 1000."},
        {"CScvPw", {{128, "1000"}}, ""},
        {"CScvWk", {{156, "50"}}, ""},
        {"CScvWk", {{156, "50.1"}}, "Enter a number between 0.001 and 50."},
        {"CScvBp", {{156, "50.1"}}, "Enter a number between 0.001 and 50."},
        {"CScvWkA", {{156, "2500"}}, ""},
        {"CScvHh02A", {{156, "2500.1"}}, "Enter a number between 0.001 and 2500."},
        {"CScvHhA", {{134, "2.5"}}, "Enter a number between -2.4 and 2.4."},
        {"CScvBpB", {{522, "10"}}, ""},
        {"CScvHh02A", {{522, "2.5"}}, "Enter a number between -2.4 and 2.4."},
        // Sweep-step functions: CSsfMu alone has the narrow scan rate and sequence potentials.
        {"CSsfMu", {{351, "1"}}, "Enter a number between 0.0001 and 0.5."},
        {"CSsfMuA", {{351, "1"}}, ""},
        {"CSsfFy", {{351, "1"}}, ""},
        {"CSsfBpA", {{351, "1"}}, ""},
        {"CSsfMu", {{1092, "5"}}, sm},
        {"CSsfMuA", {{1092, "5"}}, ""},
        {"CSsfFy", {{1070, "5"}}, ""},
        {"CSsfBpA", {{1091, "5"}}, ""},
        {"CSsfMu", {{1095, "0.001"}}, "Enter a number between 0.002 and 1."},
        {"CSsfMuA", {{1095, "0.001"}}, ""},
        {"CSsfMu", {{536, "2.1"}}, "Enter a number between -2 and 2."},
        {"CSsfMuA", {{536, "2.1"}}, ""},
        {"CSsfMuA", {{134, "3.3"}}, sm},
        {"CSsfBpA", {{134, "3.3"}}, ""},
        {"CSsfFy", {{1093, "10000.5"}}, "Enter a number between 0 and 10000."},
        {"CSsfBpA", {{1094, "0.051"}}, "Enter a number between 0.001 and 0.05."},
        // The first sequence field that fails is the first in exchange order: Final E before Init E.
        {"CSsfBpA", {{1070, "11"}, {1091, "11"}}, "Enter a number between -10 and 10."},
        // Approach curve.
        {"CPacSm", {{139, "0"}}, quiet1},
        {"CPacSmB", {{139, "0"}}, quiet1},
        {"CPacSmB", {{139, "1"}}, ""},
        {"CPacSm", {{1006, "3.3"}}, sm},
        {"CPacSmB", {{1006, "3.3"}}, ""},
        {"CPacSm", {{1043, "5"}}, "Enter a number between 0.0001 and 1."},
        {"CPacSmB", {{1043, "5"}}, ""},
        {"CPacSm", {{477, "0"}}, "Enter a number between 1 and 1000.", 202},
        {"CPacSmB", {{477, "0"}}, "Enter a number between 1 and 1000.", 202},
        {"CPacSmB", {{1014, "0.21"}}, "Enter a number between 0.001 and 0.2."},
        // Scan curve.
        {"CPxcSm", {{1033, "-50000"}}, ""},
        {"CPxcSmB", {{1033, "-50000"}}, ""},
        {"CPxcSm", {{1033, "-50001"}}, "Enter a number between -50000 and 50000."},
        {"CPxcSm", {{1014, "1"}}, "Enter a number between 0.002 and 0.8."},
        {"CPxcSmB", {{1014, "1"}}, ""},
        {"CPxcSm", {{1013, "0.0005"}}, ""},
        {"CPxcSmB", {{1013, "0.0005"}}, "Enter a number between 0.001 and 100."},
        {"CPxcSmB", {{1110, "0"}}, "Enter a number between 5e-012 and 1e-006.", 1106},
        {"CPxcSm", {{139, "0"}}, ""},
        // Imaging.
        {"CSecmSm", {{139, "0"}}, quiet1},
        {"CSecmSmB", {{139, "0"}}, quiet1},
        {"CSecmSm", {{1010, "100000"}}, ""},
        {"CSecmSmB", {{1010, "100000"}}, ""},
        {"CSecmSm", {{1011, "100000"}}, "Enter a number between -50000 and 50000."},
        {"CSecmSmB", {{1011, "100000"}}, "Enter a number between -50000 and 50000."},
        {"CSecmSm", {{1043, "0"}}, ""},
        {"CSecmSmB", {{1043, "0"}}, "Enter a number between 0.0001 and 10."},
        {"CSecmSmB", {{1109, "5.1"}}, "Enter a number between 0.01 and 5."},
        // Patterned conditioning.
        {"CScSm", {{524, "4000"}}, ""},
        {"CScSm", {{524, "4000.5"}}, "Enter a number between 0 and 4000."},
        {"CSpcSmB", {{1010, "-50000"}}, ""},
        {"CSpcSmB", {{1010, "-50001"}}, "Enter a number between -50000 and 50000."},
        {"CScSm", {{539, "5"}}, sm},
        {"CSpcSmB", {{539, "5"}}, ""},
    });
}

// A dialog whose caller set nothing fails on the first field its defaults leave out of range,
// with the focus there.
TEST(HmvScvProbeFamily, UntouchedDefaultsFailOnTheirFirstField)
{
    // The host answers dialogs from queued scripts in place of a user. It has to be installed
    // before the first DoModal, and a script has to be queued before the dialog it is meant for is
    // opened.
    ScriptedHost host;
    host.Install();
    // The expected field follows from the exchange order and a value of 0. CScvWk accepts 0 for
    // both potentials and stops at Incr E, whose range starts at 0.001. CPacSm passes the
    // Electrode 2 box and stops at the stop ratio, whose range starts at 1.
    const std::tuple<const char*, int, const char*> cases[] = {
        // The amplitude's 0 is accepted; the cycles' 0 is not.
        {"CHmvWk", 465, "Enter an integer between 1 and 10."},
        {"CHmvBp", 465, "Enter an integer between 1 and 10."},
        {"CHmvSmB", 465, "Enter an integer between 1 and 10."},
        {"CScvWk", 153, "Enter a number between 0.001 and 0.05."},
        {"CScvWkA", 128, "Enter an integer between 1 and 1000."},
        {"CPacSm", 477, "Enter a number between 1 and 1000."},
    };
    for (const auto& [name, focus, message] : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        // It starts at 0, an id that no case expects, so a script that did not reach its reading
        // step fails the focus check.
        int focused = 0;
        // Clears what the previous case recorded, so that LastMessageText below cannot return an
        // older message of the same wording.
        host.ClearRecords();
        // OK is refused and leaves the dialog open, so the next step can still read the focus, and
        // Cancel then ends the dialog. If OK were accepted, DoModal would return IDOK and the
        // check below would fail.
        host.QueueDialog(
            DialogScript(e->templateId).Ok().Do([&focused](Dialog& dd) { focused = dd.FocusedId(); }).Cancel());
        EXPECT_EQ(d->DoModal(), platform::IDCANCEL) << name;
        EXPECT_EQ(host.LastMessageText(), message) << name;
        EXPECT_EQ(focused, focus) << name;
    }
}

// ---------------------------------------------------------------- lists chosen by the caller

TEST(HmvScvProbeFamily, SensitivityListsFollowTheCallersSelectors)
{
    ScriptedHost host;
    host.Install();
    // The selector is the name of the member that picks the list. The classes with a fixed list
    // leave it empty, and then no member matches and nothing is set.
    struct Case {
        const char* name;
        const char* selector;
        int value;
        int count;
        const char* first;
    };
    // The first row is needed beside the count, because both lists of m_bAltSensLadder have 34
    // rows and differ in starting at 1.e-001 or 2.e-001. A selector of 3 in the Bp classes stands
    // for the case without a list.
    const Case cases[] = {
        {"CHmvWk", "m_bAltSensLadder", 0, 34, "1.e-001"},
        {"CHmvWk", "m_bAltSensLadder", 1, 34, "2.e-001"},
        {"CHmvBp", "m_nSensLadder", 1, 12, "1.e-001"},
        {"CHmvBp", "m_nSensLadder", 2, 34, "1.e-001"},
        {"CHmvBp", "m_nSensLadder", 3, 0, ""},
        {"CHmvSmB", "", 0, 10, "1.e-003"},
        {"CScvWkA", "m_bAltSensLadder", 1, 34, "2.e-001"},
        {"CScvBp", "m_nSensLadder", 3, 0, ""},
        {"CScvPw", "", 0, 10, "2.e-001"},
    };
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.name);
        auto d = e->make();
        // Members() gives pointers into the dialog, so writing through ints[0] sets the member as
        // a caller would before opening it. It has to happen before DoModal, because the list is
        // chosen when the dialog opens.
        for (const DialogMember& m : d->Members()) {
            if (m.name == c.selector) *m.ints[0] = c.value;
            // Row 2 exists in each list that has rows here and differs from both 0 and -1. Getting
            // it back shows that the selection went into the combo and out again.
            if (m.name == "m_nSensIndex") *m.ints[0] = 2;
        }
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&](Dialog& dd) {
                                 // The fields need valid values first. The members a caller did
                                 // not set are 0, and some ranges, Incr E among them, do not
                                 // accept that, so OK would be refused.
                                 test::TypeMinimums(dd);
                                 EXPECT_EQ(dd.Item(321).GetCount(), c.count) << c.name << " " << c.value;
                                 if (c.count) {
                                     EXPECT_EQ(dd.Item(321).GetItemText(0), c.first) << c.name;
                                 }
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c.name << ": " << host.LastMessageText();
        // An empty list returns no selection.
        for (const DialogMember& m : d->Members())
            if (m.name == "m_nSensIndex") {
                // Where the list has rows the 2 set above comes back. Without rows nothing can be
                // selected, so the dialog overwrites the caller's 2 with -1; a caller must be
                // ready for that index.
                EXPECT_EQ(*m.ints[0], c.count ? 2 : -1) << c.name << " " << c.value;
            }
    }
}

// ---------------------------------------------------------------- Electrode 2 of the staircase

TEST(HmvScvProbeFamily, StaircaseScanBoxDisablesThePotentialWhichStaysChecked)
{
    ScriptedHost host;
    host.Install();
    CScvHh02A d;
    // With the Scan box on, the second electrode's own potential is not in use and its edit is
    // greyed. The exchange does not look at that state, which is what the rest of this block
    // shows.
    d.m_bE2Scan = 1;
    d.m_fE2 = 3; // out of range: still checked though disabled
    host.QueueDialog(DialogScript(611)
                         .Do([](Dialog& dd) {
                             // The 3 is typed after TypeMinimums, so that 522 holds it whatever
                             // that helper wrote into the field. The edit is greyed at this point;
                             // setting its text from the script works all the same.
                             test::TypeMinimums(dd);
                             dd.SetItemText(522, "3");
                             EXPECT_FALSE(dd.Item(522).IsEnabled());
                         })
                         .Ok()
                         .Click(538)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()); })
                         .Cancel());
    // OK is refused because 3 lies above 2.4, the dialog stays open, and the click on 538 then
    // clears the Scan box and enables the potential again. Cancel ends the run, so the message
    // left in the host is the one from that refusal.
    EXPECT_EQ(d.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between -2.4 and 2.4.");

    // The same box in the other class that has it, this time through to an accepted OK: the click
    // turns the caller's 1 into 0, and that is what comes back in the member.
    CScvBpB b;
    b.m_bE2Scan = 1;
    host.QueueDialog(DialogScript(532)
                         .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                         .Click(538)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()); })
                         .Ok());
    ASSERT_EQ(b.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(b.m_bE2Scan, 0);
}

// ---------------------------------------------------------------- sweep-step electrodes

TEST(HmvScvProbeFamily, SweepStepAllRowFollowsAndSetsTheElectrodes)
{
    ScriptedHost host;
    host.Install();
    // All seven On at open check the All box; six of seven leave it clear.
    for (int on : {7, 6}) {
        // Both classes with an All row are run for each count. With 6 it is index 6, electrode 8,
        // that stays off, so a check that looked at the first electrodes alone would not pass.
        for (const char* name : {"CSsfMu", "CSsfMuA"}) {
            const TechniqueDialogEntry* e = FindSeriesDialog(name);
            auto d = e->make();
            // Both classes keep the electrode arrays in SsfFields, and the cast to a reference
            // throws if a dialog is not one. The reference stays good while `d` owns the dialog.
            auto& f = dynamic_cast<SsfFields&>(*d);
            for (int k = 0; k < on; ++k) f.m_bElectrodeOn[size_t(k)] = 1;
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&](Dialog& dd) { EXPECT_EQ(dd.Item(531).GetCheck(), on == 7 ? 1 : 0) << name; })
                                 .Cancel());
            // The script's step holds references to `on` and `name`, so the dialog must run within
            // this turn of the loop, as it does here. The result is of no interest; the check sits
            // inside the step.
            d->DoModal();
        }
    }
    // The All list opens on its own member, whatever electrode 2 shows.
    {
        // The test sets electrode 2 to row 5 and leaves the All member alone. Seeing row 3 in 517
        // shows that the All list is filled from its own default and not from the first
        // electrode's value.
        CSsfMuA d;
        d.m_nElectrodeSensIndex[0] = 5;
        host.QueueDialog(DialogScript(691)
                             .Do([](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(517).GetCurSel(), 3);
                                 EXPECT_EQ(dd.Item(510).GetCurSel(), 5);
                             })
                             .Cancel());
        d.DoModal();
    }
    // "^" copies E2-8 into the seven potentials; the All list sets the seven lists; SSF of one
    // electrode disables its potential, the All SSF every potential.
    CSsfMu d;
    // The steps build on each other in one open dialog. The potentials are copied while their
    // edits are still enabled, one SSF box is then clicked to show that it greys just its own
    // edit, and the All SSF box greys the remaining ones.
    host.QueueDialog(DialogScript(444)
                         .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                         .SetText(541, "0.5")
                         .Click(1760)
                         .Do([](Dialog& dd) {
                             // The comparison is on the text of each edit: the button hands down
                             // what was typed, "0.5", and not the number in another format.
                             for (int id : kElE) EXPECT_EQ(dd.Item(id).GetText(), "0.5") << id;
                         })
                         .Select(517, 4)
                         .Do([](Dialog& dd) {
                             for (int id : kElSens) EXPECT_EQ(dd.Item(id).GetCurSel(), 4) << id;
                             EXPECT_TRUE(dd.Item(522).IsEnabled());
                         })
                         .Click(1199)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(522).IsEnabled());
                             EXPECT_TRUE(dd.Item(535).IsEnabled());
                         })
                         .Click(1206)
                         .Do([](Dialog& dd) {
                             for (int id : kElE) EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                         })
                         .Ok());
    // OK is accepted with the seven potentials greyed, and 0.5 is within the range of -2 to 2 that
    // this class sets for them.
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    for (int k = 0; k < 7; ++k) {
        // The potentials were greyed by the All SSF box when OK was clicked, and their values
        // still reach the members. The flag of electrode 2 was set by its own box before the All
        // box was used and must not be turned back by it.
        EXPECT_FLOAT_EQ(d.m_fElectrodeE[size_t(k)], 0.5f) << k;
        EXPECT_EQ(d.m_nElectrodeSensIndex[size_t(k)], 4) << k;
        EXPECT_EQ(d.m_bElectrodeScan[size_t(k)], 1) << k;
    }
}

TEST(HmvScvProbeFamily, SweepStepSequencesAreCaptionedAlike)
{
    // No dialog is opened here; the captions are read from the template, in the order in which it
    // lists its controls. A group box that is moved within the template therefore changes the
    // result even if its caption is right.
    CSsfFy d;
    std::vector<std::string> groups;
    for (const platform::ControlTemplate& c : d.Template().controls)
        if (c.kind == platform::ControlKind::GroupBox && c.caption.rfind("Sequence", 0) == 0)
            groups.push_back(c.caption);
    // Fatal, because the loop below reads twelve entries by index. Twelve sequences are six sweeps
    // and six steps, which matches the six elements of each sequence array in the exchange.
    ASSERT_EQ(groups.size(), 12u);
    // Odd numbers are sweeps and even ones steps, so the first box must read "Sequence 1: Sweep"
    // and the last "Sequence 12: Step".
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(groups[size_t(n - 1)], "Sequence " + std::to_string(n) + (n % 2 ? ": Sweep" : ": Step"));
}

TEST(HmvScvProbeFamily, SweepStepBpAOffersItsTwoLadders)
{
    // The first channel offers the ladder down to 1.e-012 and the second stops at 1.e-010, hence
    // 34 and 28 rows. The dialog is cancelled, so no field has to be given a valid value.
    ScriptedHost host;
    host.Install();
    CSsfBpA d;
    host.QueueDialog(DialogScript(508)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(321).GetCount(), 34);
                             EXPECT_EQ(dd.Item(510).GetCount(), 28);
                         })
                         .Cancel());
    d.DoModal();
}

// ---------------------------------------------------------------- probe radio groups

TEST(HmvScvProbeFamily, FirstGenerationRadioGroupsAreKeptByTheirClicks)
{
    ScriptedHost host;
    host.Install();
    // The stop mode of CPacSm has no entry in the exchange table. The member still decides which
    // button is checked at open, 201 for the value 0, and a click on 202 sets it to 1, so OK does
    // not need to read the group.
    CPacSm pac;
    EXPECT_EQ(pac.m_nStopMode, 0);
    host.QueueDialog(DialogScript(303)
                         .Do([](Dialog& dd) {
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(201).GetCheck(), 1);
                         })
                         .Click(202)
                         .Ok());
    ASSERT_EQ(pac.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(pac.m_nStopMode, 1);

    // Three separate groups are clicked in one run, and each click must change its own member
    // alone. Button 202 is the second of the long axis group and 1107 the second of the mode
    // group, so both give 1, and 208 does the same for m_nEndMode.
    CSecmSm secm;
    host.QueueDialog(
        DialogScript(298).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Click(208).Click(202).Click(1107).Ok());
    ASSERT_EQ(secm.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(secm.m_nEndMode, 1);
    EXPECT_EQ(secm.m_nLongAxis, 1);
    EXPECT_EQ(secm.m_nMode, 1);

    // The members start differently: the scan axis and stop mode at 0, but the mode at -1, which
    // means no button. The value is the position within the group, so button 203 in the group that
    // starts at 201 gives 2, and 205 in the group at 204 gives 1.
    CPxcSm pxc;
    EXPECT_EQ(pxc.m_nScanAxis, 0);
    EXPECT_EQ(pxc.m_nStopMode, 0);
    EXPECT_EQ(pxc.m_nMode, -1);
    host.QueueDialog(
        DialogScript(327).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Click(203).Click(205).Click(1107).Ok());
    ASSERT_EQ(pxc.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(pxc.m_nScanAxis, 2);
    EXPECT_EQ(pxc.m_nStopMode, 1);
    EXPECT_EQ(pxc.m_nMode, 1);

    // OK is accepted without a choice, so a caller who leaves m_nMotor at its default has to
    // expect -1 as a result.
    CPacSmB b; // -1: no motor button, and none comes back
    host.QueueDialog(DialogScript(550)
                         .Do([](Dialog& dd) {
                             test::TypeMinimums(dd);
                             for (int id : {203, 204, 205}) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << id;
                         })
                         .Ok());
    ASSERT_EQ(b.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(b.m_nMotor, -1);
}

// The hidden controls of CSecmSm are not exchanged: what the caller gave comes back.
TEST(HmvScvProbeFamily, SecmHiddenControlsKeepTheCallersValues)
{
    ScriptedHost host;
    host.Install();
    CSecmSm d;
    // 50 lies above the 5 that the later class accepts as its limit for this control. If the
    // hidden edit took part in the checks here, OK could be refused, so the accepted OK is part of
    // the proof.
    d.m_fCurrentTolerance = 50;
    d.m_nMode = 2;
    d.m_nSamplingScheme = 1;
    host.QueueDialog(DialogScript(298)
                         .Do([](Dialog& dd) {
                             // Mode 2 belongs to the third button, 1108, which is hidden in this
                             // dialog. The two visible buttons must both stay clear; checking one
                             // of them would suggest a mode that the caller did not ask for.
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(1106).GetCheck(), 0);
                             EXPECT_EQ(dd.Item(1107).GetCheck(), 0);
                             // The four controls are the third mode button, the tolerance edit and
                             // the two buttons 205 and 206. They have to be disabled as well as
                             // invisible.
                             for (int id : {1108, 1109, 205, 206}) {
                                 EXPECT_FALSE(dd.Item(id).IsVisible()) << id;
                                 EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                             }
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    // The values come back because nothing in the dialog writes to these members as long as no
    // mode button is clicked. The 2 in particular must not be replaced by -1 although no visible
    // button was checked.
    EXPECT_FLOAT_EQ(d.m_fCurrentTolerance, 50.0f);
    EXPECT_EQ(d.m_nMode, 2);
    EXPECT_EQ(d.m_nSamplingScheme, 1);
    // No label or box of them shows.
    for (const platform::ControlTemplate& c : d.Template().controls)
        EXPECT_TRUE(c.caption != "Current Tolerance (%) ..." && c.caption != "Data Sampling Scheme") << c.caption;

    // Generation B shows Constant Current selected.
    CSecmSmB b;
    // The group starts at 1106, so position 2 is button 1108. It is hidden in the earlier class
    // and checked here for the same member value.
    b.m_nMode = 2;
    host.QueueDialog(DialogScript(552).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1108).GetCheck(), 1); }).Cancel());
    b.DoModal();
}

// Click 1335 is tried in three situations: valid fields, one bad field, and no click at all before
// Cancel. The flag tells the caller that a new pattern was asked for, so the order of setting and
// checking matters to whoever reads it.
TEST(HmvScvProbeFamily, CreateNewPatternSetsItsFlagBeforeTheChecks)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CScSm", "CSpcSmB"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // Every field valid: the dialog ends as OK with the flag.
        {
            auto d = e->make();
            // The script has no OK step: the click on 1335 itself has to check the fields and end
            // the dialog with IDOK.
            host.QueueDialog(DialogScript(e->templateId).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Click(1335));
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            EXPECT_EQ(dynamic_cast<SpcFields&>(*d).m_bNewPattern, 1) << name;
        }
        // A bad field: the dialog stays open with the flag set, and a later OK reports it.
        {
            auto d = e->make();
            // -1 is neither of the flag's two values, so the check further down also fails if the
            // step that reads the flag is not reached.
            int flagWhileOpen = -1;
            auto& f = dynamic_cast<SpcFields&>(*d);
            // The number of message boxes is checked at the end of this block, so the records of
            // earlier dialogs have to go first.
            host.ClearRecords();
            // 4000.5 is just above the limit of 4000 for Hold Time 1, so the click on 1335 is
            // refused after it has set the flag. The next step reads the flag while the dialog is
            // still open and corrects the field, and OK then succeeds.
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([](Dialog& dd) {
                                     test::TypeMinimums(dd);
                                     dd.SetItemText(524, "4000.5");
                                 })
                                 .Click(1335)
                                 .Do([&](Dialog& dd) {
                                     flagWhileOpen = f.m_bNewPattern;
                                     dd.SetItemText(524, "4000");
                                 })
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            // One message comes from the refused click. A second would mean that OK still found
            // something wrong after the correction.
            EXPECT_EQ(host.MessageBoxes().size(), 1u) << name;
            EXPECT_EQ(flagWhileOpen, 1) << name;
            // The flag is not withdrawn by the refusal. A plain OK afterwards still returns it as
            // 1, so the caller makes the new pattern although the dialog was closed by the other
            // button.
            EXPECT_EQ(f.m_bNewPattern, 1) << name;
        }
        // Cancel reports no pattern.
        {
            auto d = e->make();
            // The fields need no values here, since Cancel goes through without the range checks
            // that would refuse the defaults.
            host.QueueDialog(DialogScript(e->templateId).Cancel());
            EXPECT_EQ(d->DoModal(), platform::IDCANCEL);
            EXPECT_EQ(dynamic_cast<SpcFields&>(*d).m_bNewPattern, 0) << name;
        }
    }
}

// ---------------------------------------------------------------- the whole subsystem

// The classes of the sweep, A.C., impedance, hydrodynamic, staircase, Tafel, sweep-step, probe,
// microbalance and square wave dialogs of the other series, by their class names.
const std::vector<std::string> kSweepAcAndProbeClasses = {
    "CAcvBp",    "CAcvDt2d",  "CAcvFy",    "CAcvHhA",  "CAcvMuA",    "CAcvQzB",   "CAcvQza",   "CAcvWk",    "CAcvWkB",
    "CCvBp",     "CCvBpA",    "CCvBpB",    "CCvBpC",   "CCvBt",      "CCvDt00",   "CCvDt00C",  "CCvDt02",   "CCvDt02C",
    "CCvDt02D",  "CCvFy",     "CCvHh",     "CCvHh02",  "CCvHh02A",   "CCvHhA",    "CCvMu",     "CCvMuA",    "CCvPw",
    "CCvPwA",    "CCvQz",     "CCvQzA",    "CCvQzB",   "CCvSm00",    "CCvSm00B",  "CCvSm00C",  "CCvSm02",   "CCvSm02A",
    "CCvSm02B",  "CCvSm02C",  "CCvWk",     "CCvWkA",   "CCvWkB",     "CCvWkC",    "CFtacvFy",  "CFtacvMuB", "CHmvBp",
    "CHmvSmB",   "CHmvWk",    "CImpEWk",   "CImpLxA",  "CImpSnsWkC", "CImpWk",    "CImpWkA",   "CImpWkB",   "CImpWkC",
    "CImpeWkB",  "CImpsnsWk", "CImptBp",   "CImptWk",  "CImptWkb",   "CLsvBp",    "CLsvBpA",   "CLsvBpB",   "CLsvBpC",
    "CLsvBt",    "CLsvDt00",  "CLsvDt00C", "CLsvDt02", "CLsvDt02C",  "CLsvDt02D", "CLsvFy",    "CLsvHh",    "CLsvHh02",
    "CLsvHh02A", "CLsvHhA",   "CLsvMu",    "CLsvMuA",  "CLsvPw",     "CLsvPwA",   "CLsvQz",    "CLsvQzA",   "CLsvQzB",
    "CLsvSm00",  "CLsvSm00B", "CLsvSm00C", "CLsvSm02", "CLsvSm02B",  "CLsvWk",    "CLsvWkA",   "CLsvWkB",   "CPacSm",
    "CPacSmB",   "CPxcSm",    "CPxcSmB",   "CQcm",     "CScSm",      "CScvBp",    "CScvBpB",   "CScvHh02A", "CScvHhA",
    "CScvPw",    "CScvWk",    "CScvWkA",   "CSecmSm",  "CSecmSmB",   "CShacvBp",  "CShacvHhA", "CShacvWk",  "CShacvWkB",
    "CSpcSmB",   "CSsfBpA",   "CSsfFy",    "CSsfMu",   "CSsfMuA",    "CSwg",      "CTafelPw",  "CTafelWk",  "CTafelWkA",
};

TEST(HmvScvProbeFamily, TheSweepAcAndProbeDialogsAreAllThereOnceWithTheirOwnTemplates)
{
    // The count guards against a name dropped from the list and the set below against one typed
    // twice. A doubled name would otherwise hide a missing one, as the total would still be 117.
    EXPECT_EQ(kSweepAcAndProbeClasses.size(), 117u);
    std::set<std::string> listed(kSweepAcAndProbeClasses.begin(), kSweepAcAndProbeClasses.end());
    EXPECT_EQ(listed.size(), 117u);
    // The check runs in one direction. Catalogue entries outside the list are passed over without
    // a failure, so a new dialog is covered here once its name is added to the list and both
    // counts are raised.
    std::set<std::string> found;
    for (const TechniqueDialogEntry& e : SeriesDialogCatalogue())
        if (listed.count(e.className)) found.insert(e.className);
    for (const std::string& name : kSweepAcAndProbeClasses) EXPECT_TRUE(found.count(name)) << name;
    // The manual sensitivity dialog the impedance records share with the technique dialogs.
    EXPECT_NE(test::Entry("CImpSnsLxA"), nullptr);
    // No template serves two classes, in either catalogue or across them.
    std::map<int, std::string> byTemplate;
    // The map is shared by the two catalogues, so a template id used in both is noticed as well as
    // one repeated within a single catalogue.
    for (const auto* catalogue : {&SeriesDialogCatalogue(), &TechniqueDialogCatalogue()})
        for (const TechniqueDialogEntry& e : *catalogue) {
            // emplace keeps the first class seen for an id and reports whether the entry is new.
            // Meeting the id again is accepted if the class name is the same, as for a dialog
            // listed in both catalogues; another name for the same template fails.
            const auto [it, fresh] = byTemplate.emplace(e.templateId, e.className);
            EXPECT_TRUE(fresh || it->second == e.className)
                << e.templateId << ": " << it->second << " and " << e.className;
        }
}

// The members the records of the other series name for each dialog, in the records' own
// notation (m_f a float, m_i a whole number, list or radio position, m_b a flag; a digit at the
// end the electrode), with the names the dialogs give them. Each resolves through the alias
// table to a member of the dialog's catalogue of the right kind: a float or not, one value or
// an array.
const std::vector<std::pair<const char*, const char*>>& RecordMembers()
{
    // The names of a dialog are separated by spaces and read back with a string stream. Adjacent
    // literals are joined without anything between them, so each piece but the last must end in a
    // space; without it two names would run together into one that cannot be resolved.
    static const std::vector<std::pair<const char*, const char*>> m = {
        {"CAcvFy",
         "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fPulsePeriod m_fQuietTime m_bSecondHarmonic "
         "m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
         "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 "
         "m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 "
         "m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CAcvHhA",
         "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fPulsePeriod m_fQuietTime m_bAutoSens m_iSensIndex"},
        {"CAcvMuA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fPulsePeriod m_fQuietTime "
                    "m_bIndependentCell m_iScanMode m_bSecondHarmonic m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                    "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 "
                    "m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                    "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                    "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CAcvQzB", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fPulsePeriod m_fQuietTime m_bAutoSens "
                    "m_bQcmOn m_iSensIndex m_iBiasCurrent"},
        {"CAcvQza", "m_iBiasCurrent m_bQcmOn m_bAutoSens m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE "
                    "m_fQuietTime m_fPulsePeriod m_iSensIndex"},
        {"CAcvWk",
         "m_bAutoSens m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE m_fQuietTime m_fPulsePeriod m_iSensIndex"},
        {"CAcvWkB", "m_iBiasCurrent m_bAutoSens m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE m_fQuietTime "
                    "m_fPulsePeriod m_iSensIndex"},
        {"CCvFy",
         "m_iSegments m_fInitE m_fFinalE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_bEnableFinalE "
         "m_iInitPolarity m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 "
         "m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 "
         "m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode "
         "m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CCvHh", "m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_bCompleteCycles "
                  "m_iSensIndex m_iInitPolarity"},
        {"CCvHh02", "m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2 m_fInitE m_fHighE m_fLowE m_fScanRate "
                    "m_fSampleInterval m_fQuietTime m_iSegments m_bCompleteCycles m_iSensIndex m_iInitPolarity"},
        {"CCvHh02A",
         "m_fPotential2 m_fDifferentialE m_iSensIndex2 m_bElectrodeOn2 m_bScan2 m_bDiffScan2 m_fInitE m_fHighE m_fLowE "
         "m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_bCompleteCycles m_iSensIndex m_iInitPolarity"},
        {"CCvHhA", "m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_bCompleteCycles "
                   "m_iSensIndex m_iInitPolarity"},
        {"CCvMu", "m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_iInitPolarity "
                  "m_bCompleteCycles m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 "
                  "m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                  "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                  "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 "
                  "m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCvMuA", "m_fInitE m_fFinalE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments "
                   "m_iInitPolarity m_bEnableFinalE m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex "
                   "m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                   "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                   "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                   "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCvPw", "m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_iSensIndex "
                  "m_iInitPolarity m_bAutoSens m_bCompleteCycles"},
        {"CCvPwA", "m_bAuxRecording m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments "
                   "m_iSensIndex m_iInitPolarity m_bAutoSens m_bCompleteCycles"},
        {"CCvQz", "m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments m_iSensIndex "
                  "m_iInitPolarity m_bAutoSens m_bQcmOn m_bCompleteCycles"},
        {"CCvQzA", "m_bAuxRecording m_bHighResolutionAdc m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval "
                   "m_fQuietTime m_iSegments m_iSensIndex m_iInitPolarity m_bAutoSens m_bQcmOn m_bCompleteCycles"},
        {"CCvQzB", "m_fInitE m_fHighE m_fLowE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments "
                   "m_bAutoSens m_bEnableFinalE m_bAuxRecording m_bQcmOn m_iInitPolarity m_iSensIndex"},
        {"CCvSm00C", "m_fInitE m_fHighE m_fLowE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments "
                     "m_bAutoSens m_bEnableFinalE m_bAuxRecording m_iInitPolarity m_iSensIndex"},
        {"CCvWk", "m_iSegments m_fHighE m_fInitE m_fLowE m_fQuietTime m_fSampleInterval m_fScanRate m_bAutoSens "
                  "m_bCompleteCycles m_iInitPolarity m_iSensIndex"},
        {"CCvWkA", "m_bAutoSens m_bAuxRecording m_bCompleteCycles m_bHighResolutionAdc m_iSegments m_fHighE m_fInitE "
                   "m_fLowE m_fQuietTime m_fSampleInterval m_fScanRate m_iInitPolarity m_iSensIndex"},
        {"CCvWkC", "m_fInitE m_fHighE m_fLowE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSegments "
                   "m_bAutoSens m_bAuxRecording m_bEnableFinalE m_iInitPolarity m_iSensIndex"},
        {"CFtacvFy",
         "m_iCycles m_fInitE m_fFinalE m_fFrequency m_fAmplitude m_fQuietTime m_iTotalDataPoints m_iPointsPerSine "
         "m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
         "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 "
         "m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 "
         "m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CFtacvMuB", "m_fInitE m_fFinalE m_fFrequency m_fAmplitude m_fQuietTime m_iCycles m_iTotalDataPoints "
                      "m_iPointsPerSine m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                      "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                      "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                      "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                      "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CHmvWk",
         "m_fAmplitude m_fFinalE m_fInitE m_fIncrE m_fQuietTime m_fRotationRate m_iCycles m_iFrequency m_iSensIndex"},
        {"CImpEWk", "m_fAmplitude m_fFinalE m_fFrequency m_fIncrE m_fInitE m_fQuietTime m_iBandCycles m_iImpSensIndex"},
        {"CImpLxA",
         "m_fInitE m_fHighFreq m_fLowFreq m_fAmplitude m_fQuietTime m_iBandPoints m_iImpSensIndex m_iBiasCurrent"},
        {"CImpWk",
         "m_fAmplitude m_fInitE m_fLowFreq m_fHighFreq m_fQuietTime m_iBandCycles m_bZeroCorrection m_iImpSensIndex"},
        {"CImpWkA", "m_fAmplitude m_fInitE m_fHighFreq m_fLowFreq m_fQuietTime m_iBandCycles m_iBandPoints m_bFtMode "
                    "m_iImpSensIndex"},
        {"CImpWkC", "m_fInitE m_fHighFreq m_fLowFreq m_fAmplitude m_fQuietTime m_iBandCycles m_iBandPoints "
                    "m_iBiasCurrent m_iImpSensIndex m_bFtMode"},
        {"CImptWk",
         "m_fAmplitude m_fFrequency m_fInitE m_fQuietTime m_fRunTime m_fSampleInterval m_iBandCycles m_iImpSensIndex"},
        {"CLsvFy", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_bElectrodeOn m_bElectrodeOn2 "
                   "m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 "
                   "m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 "
                   "m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 m_fPotential3 "
                   "m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CLsvHh", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSensIndex"},
        {"CLsvHh02", "m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2 m_fInitE m_fFinalE m_fScanRate "
                     "m_fSampleInterval m_fQuietTime m_iSensIndex"},
        {"CLsvHh02A", "m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2 m_fInitE m_fFinalE m_fScanRate "
                      "m_fSampleInterval m_fQuietTime m_iSensIndex"},
        {"CLsvHhA", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSensIndex"},
        {"CLsvMu", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iScanMode m_bElectrodeOn "
                   "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 "
                   "m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                   "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                   "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CLsvMuA",
         "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_bIndependentCell m_iScanMode m_bElectrodeOn "
         "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 "
         "m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
         "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
         "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CLsvPw",
         "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSensIndex m_bAutoSens m_bOcpCenter"},
        {"CLsvPwA", "m_bAuxRecording m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSensIndex "
                    "m_bAutoSens m_bOcpCenter"},
        {"CLsvQz", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_iSensIndex m_bAutoSens m_bQcmOn"},
        {"CLsvQzA", "m_bAuxRecording m_bHighResolutionAdc m_fInitE m_fFinalE m_fScanRate m_fSampleInterval "
                    "m_fQuietTime m_iSensIndex m_bAutoSens m_bQcmOn"},
        {"CLsvQzB", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_fQuietTime m_bAutoSens m_bAuxRecording "
                    "m_bQcmOn m_bOcpCenter m_iSensIndex"},
        {"CLsvWk", "m_fFinalE m_fInitE m_fQuietTime m_fSampleInterval m_fScanRate m_bAutoSens m_iSensIndex"},
        {"CLsvWkA", "m_bAutoSens m_bAuxRecording m_bHighResolutionAdc m_bOcpCenter m_fFinalE m_fInitE m_fQuietTime "
                    "m_fSampleInterval m_fScanRate m_iSensIndex"},
        {"CQcm", "m_fSampleInterval m_fRunTime"},
        {"CScvHh02A", "m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2 m_fInitE m_fFinalE m_fIncrE m_fSampleWidth "
                      "m_fPulsePeriod m_fQuietTime m_iSegments m_iSensIndex"},
        {"CScvHhA", "m_fInitE m_fFinalE m_fIncrE m_fSampleWidth m_fPulsePeriod m_fQuietTime m_iSegments m_iSensIndex"},
        {"CScvPw", "m_fInitE m_fFinalE m_fIncrE m_fSampleWidth m_fPulsePeriod m_fQuietTime m_iSegments m_iSensIndex"},
        {"CScvWk", "m_fFinalE m_fInitE m_fIncrE m_fPulsePeriod m_fQuietTime m_fSampleWidth m_iSensIndex"},
        {"CScvWkA", "m_iSegments m_fFinalE m_fInitE m_fIncrE m_fPulsePeriod m_fQuietTime m_fSampleWidth m_iSensIndex"},
        {"CShacvHhA",
         "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fPulsePeriod m_fQuietTime m_bAutoSens m_iSensIndex"},
        {"CShacvWk", "m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE m_fQuietTime m_fPulsePeriod m_iSensIndex"},
        {"CShacvWkB", "m_bAutoSens m_iBiasCurrent m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE m_fQuietTime "
                      "m_fPulsePeriod m_iSensIndex"},
        {"CSsfFy", "m_fSweepInitE m_fSweepFinalE m_fSweepScanRate m_fStepE m_fStepTime m_fInitE m_fSampleInterval "
                   "m_fStepSampleInterval m_fQuietTime m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 "
                   "m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 "
                   "m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 "
                   "m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex "
                   "m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CSsfMu", "m_fSweepInitE m_fSweepFinalE m_fSweepScanRate m_fStepE m_fStepTime m_fInitE m_fSampleInterval "
                   "m_fStepSampleInterval m_fQuietTime m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                   "m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 "
                   "m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 "
                   "m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 "
                   "m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CSsfMuA", "m_fSweepInitE m_fSweepFinalE m_fSweepScanRate m_fStepE m_fStepTime m_fInitE m_fSampleInterval "
                    "m_fStepSampleInterval m_fQuietTime m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex "
                    "m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                    "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                    "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                    "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CSwg", "m_fInitE m_fFinalE m_fFrequency m_fCycles"},
        {"CTafelPw", "m_fInitE m_fFinalE m_fPreelecTime m_fScanRate m_fQuietTime m_iSegments m_iSensIndex m_bAutoSens"},
        {"CTafelWk", "m_iSegments m_fFinalE m_fInitE m_fQuietTime m_fPreelecTime m_fScanRate"},
        {"CTafelWkA",
         "m_bAutoSens m_iSegments m_fFinalE m_fInitE m_fQuietTime m_fPreelecTime m_fScanRate m_iSensIndex"},
    };
    return m;
}

// Record name -> the dialog member names it may stand for, tried in order; "name[k]" is element
// k of an array member.
std::vector<std::string> Aliases(const std::string& r)
{
    // Holds the names that cannot be derived by a rule. The candidates are tried from the left and
    // the first that fits the dialog wins: m_fPulsePeriod becomes m_fStepPeriod in the staircase
    // dialogs, and the later names wait for dialogs without that member. m_bElectrodeOn without a
    // digit is electrode 1.
    static const std::map<std::string, std::vector<std::string>> fixed = {
        {"m_bElectrodeOn", {"m_bE1On"}},
        {"m_iInitPolarity", {"m_nPolarity"}},
        {"m_fPulsePeriod", {"m_fStepPeriod", "m_fSamplePeriod", "m_fPulsePeriod"}},
        {"m_fSampleWidth", {"m_fSamplingWidth", "m_fSampleWidth"}},
        {"m_fAmplitude", {"m_fAmplitude", "m_fModAmplitude"}},
        {"m_iFrequency", {"m_nModFrequency"}},
        {"m_fSweepScanRate", {"m_fScanRate"}},
        {"m_fSampleInterval", {"m_fSampleInterval", "m_fSweepSampleInterval"}},
        {"m_bHighResolutionAdc", {"m_bHighResAdc"}},
        {"m_bAuxRecording", {"m_bAuxRecord"}},
        {"m_bSecondHarmonic", {"m_bShacvCaption"}},
        {"m_fDifferentialE", {"m_fDiffE"}},
        {"m_fInitE", {"m_fInitE", "m_fStepEi"}},
        {"m_fFinalE", {"m_fFinalE", "m_fStepEf"}},
        {"m_fPreelecTime", {"m_fHoldTime"}},
        {"m_iBandCycles", {"m_nTimeCycles", "m_nCycles"}},
        {"m_iBandPoints", {"m_nPointsIndex", "m_nPoints"}},
        {"m_iImpSensIndex", {"m_nBandSens", "m_nSensIndex"}},
        {"m_iBiasCurrent", {"m_nBiasIndex"}},
        {"m_iCycles", {"m_nCycles", "m_nSegments"}},
        {"m_iPointsPerSine", {"m_nPointsPerSineIndex"}},
        {"m_iTotalDataPoints", {"m_nTotalPointsIndex"}},
    };
    std::vector<std::string> out;
    // The fixed names go to the front of the candidates. The electrode names, the record's own
    // spelling and the form with m_n follow in that order, so a fixed entry takes precedence over
    // the rules below.
    if (auto it = fixed.find(r); it != fixed.end()) out = it->second;
    // An electrode's member: the Electrode 2 group's own, or element k - 2 of the electrodes'.
    size_t digits = r.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(r[digits - 1]))) --digits;
    // After the loop `digits` is the position of the first trailing digit, or the full length if
    // there is none. m_iSensIndex3 splits into the stem "m_iSensIndex" and k = 3. As at least one
    // digit is left, stoi has something to read.
    if (digits < r.size()) {
        const std::string stem = r.substr(0, digits);
        const int k = std::stoi(r.substr(digits));
        // The first name of a pair is the member of a dialog with a single second electrode, the
        // second is the array of a dialog with several. m_bDiffScan has no array, so its candidate
        // becomes "[0]", whose empty name the test skips.
        static const std::map<std::string, std::pair<std::string, std::string>> electrode = {
            {"m_fPotential", {"m_fE2", "m_fElectrodeE"}},
            {"m_bElectrodeOn", {"m_bE2On", "m_bElectrodeOn"}},
            {"m_bScan", {"m_bE2Scan", "m_bElectrodeScan"}},
            {"m_iSensIndex", {"m_nSensIndex2", "m_nElectrodeSensIndex"}},
            {"m_bDiffScan", {"m_bE2DiffScan", ""}},
        };
        if (auto it = electrode.find(stem); it != electrode.end()) {
            // Electrode 2 can be stored either way, so m_fPotential2 gives m_fE2 and then
            // m_fElectrodeE[0]. From electrode 3 on just the array is offered: m_fPotential4 gives
            // m_fElectrodeE[2].
            if (k == 2) out.push_back(it->second.first);
            out.push_back(it->second.second + "[" + std::to_string(k - 2) + "]");
        }
        // Coupling and gain exist for electrodes 5 to 8 and their arrays start at 5, not at 2.
        // m_bGainTen7 therefore becomes m_bGain10[2], while m_bScan4 in the rule above becomes
        // m_bElectrodeScan[2].
        if (stem == "m_bAcCoupling" || stem == "m_bGainTen")
            out.push_back((stem == "m_bGainTen" ? std::string("m_bGain10") : stem) + "[" + std::to_string(k - 5) + "]");
    }
    out.push_back(r);
    // The records write m_i where the dialogs write m_n, so m_iSegments gives m_nSegments. It is
    // the last candidate, after the unchanged name.
    if (r.rfind("m_i", 0) == 0) out.push_back("m_n" + r.substr(3));
    return out;
}

// The records' arrays: the sweep-step sequences (six each) and the impedance bands.
size_t RecordLength(const std::string& r)
{
    // A record may give one name to a whole array. These five stand for six elements each, and
    // asking for the length keeps m_fSweepScanRate from settling on a dialog's single m_fScanRate.
    static const std::set<std::string> six = {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE",
                                              "m_fStepTime"};
    // The impedance dialogs keep these as a single value in some classes and as arrays of
    // different lengths in others, so the length is left open.
    static const std::set<std::string> bands = {"m_iImpSensIndex", "m_iBandPoints", "m_iBandCycles"};
    return six.count(r) ? 6 : bands.count(r) ? 0 : 1; // 0: one value or an array of any length
}

// For each record name the candidates of Aliases are tried in turn against the dialog's members
// until one agrees in name, kind and length. Nothing is opened or exchanged; the test shows that a
// record can find a place for each of its values.
TEST(HmvScvProbeFamily, EveryMemberTheRecordsNameResolvesToAMemberOfItsKind)
{
    for (const auto& [className, names] : RecordMembers()) {
        SCOPED_TRACE(className);
        const TechniqueDialogEntry* e = FindSeriesDialog(className);
        ASSERT_NE(e, nullptr);
        std::map<std::string, DialogMember> members;
        // The dialog is a temporary and gone after this loop. The copies are used for their name,
        // kind and length alone; the pointers in them must not be followed.
        for (DialogMember& m : e->make()->Members()) members[m.name] = m;
        std::istringstream in(names);
        for (std::string r; in >> r;) {
            // The prefix decides the kind: m_f is a float, and the others, whole numbers, list
            // positions and flags, count as not real. A whole number and a flag are therefore not
            // told apart here.
            const bool real = r.rfind("m_f", 0) == 0;
            const size_t length = RecordLength(r);
            std::string resolved;
            for (const std::string& alias : Aliases(r)) {
                // Without a bracket the position is npos, and substr then returns the whole alias
                // as the name.
                const size_t bracket = alias.find('[');
                const std::string name = alias.substr(0, bracket);
                auto it = members.find(name);
                // Three reasons to go on to the next candidate: the empty name that an electrode
                // pair without an array produces, a member the dialog does not have, and a member
                // of the other kind.
                if (name.empty() || it == members.end() || it->second.real != real) continue;
                if (bracket != std::string::npos) {
                    // stoi stops at the closing bracket, so "m_fElectrodeE[6]" gives 6. An element
                    // must lie inside the array: electrode 8 needs a length of at least 7.
                    if (std::stoi(alias.substr(bracket + 1)) >= it->second.length) continue;
                } else if (length != 0 && size_t(it->second.length) != length) {
                    // A name without an index must match the length in full. This is what keeps
                    // m_bElectrodeOn, which the records use for electrode 1, from resolving to the
                    // array of the other seven electrodes when m_bE1On is missing.
                    continue;
                }
                resolved = alias;
                break;
            }
            // It stays empty when no candidate fitted. The failure names the record's member, and
            // SCOPED_TRACE adds the class.
            EXPECT_FALSE(resolved.empty()) << r;
        }
    }
}

// The controls the records of the later generations name with their ids: "f134" a number
// edit of a float, "i128" of a whole number, "l321" a list, "c523" a check box.
const std::vector<std::pair<const char*, const char*>>& RecordControls()
{
    // The letter and the number belong together for one dialog only. 465 is a whole number, the
    // cycles, in CHmvWk and a float in CSwg, so a row has to be written from the dialog it names.
    // As above, pieces of a split literal must keep the space between two entries.
    static const std::vector<std::pair<const char*, const char*>> m = {
        {"CScvWkA", "f134 f135 f153 i128 f155 f156 f139 l321"},
        {"CTafelWkA", "f134 f135 f278 f137 f139 i128 l321 c523"},
        {"CAcvWkB", "f134 f135 f153 f154 f157 f156 f139 l321 l1338 c523"},
        {"CShacvWkB", "f134 f135 f153 f154 f157 f156 f139 l321 l1338 c523"},
        {"CHmvWk", "f134 f135 f153 f155 f154 f139 i157 i465 l321"},
        {"CImpWkB", "f134 f159 f469 f154 f139 f278 i466 i467 i468 i470 i471 l1068 l1071 l1072 l1073 l1074 l1338"},
        {"CImptWkb", "f134 f154 f157 f156 f158 f139 i465 l321 l1338"},
        {"CImpeWkB", "f134 f135 f153 f154 f157 f139 i465 l321 l1338"},
        {"CSwg", "f531 f522 f157 f465"},
        {"CImpWkC", "f134 f159 f469 f154 f139 i466 i467 i468 i470 i471 i1409 i279 i280 i281 i282 l1068 l1071 l1072 "
                    "l1073 l1074 l1079 l1078 l1077 l1076 l1075 l1338"},
        {"CCvBp", "f134 f149 f150 f137 i128 f138 f139 l321 l510 l436 c521 f522 c523 c1069"},
        {"CLsvBp", "f134 f135 f137 f138 f139 l321 l510 c521 f522"},
        {"CScvBp", "f134 f135 f153 f155 f156 f139 l321"},
        {"CTafelWk", "f134 f135 i128 f278 f137 f139"},
        {"CAcvBp", "f134 f135 f153 f154 f157 f156 f139 l321 c523"},
        {"CShacvBp", "f134 f135 f153 f154 f157 f156 f139 l321"},
        {"CHmvBp", "f134 f135 f153 f155 i157 f154 i465 f139 l321"},
        {"CImpWk", "f134 f159 f469 f154 f139 i466 i467 i468 i470 c450"},
        {"CImptBp", "f134 f154 f157 i465 f156 f158 f139 l321"},
        {"CImpEWk", "f134 f135 f153 f154 f157 i465 f139 l321"},
        {"CCvBpA", "f134 f149 f150 f137 i128 f138 f139 l321 l510 l436 c521 f522 c523 c1062 c1069 c1111"},
        {"CLsvBpA", "f134 f135 f137 f138 f139 l321 l510 c521 f522 c523 c1062 c1111"},
        {"CSsfBpA", "f1070 f1073 f1078 f1082 f1086 f1090 f134 f1071 f1074 f1079 f1083 f1087 f1091 f351 f352 f353 f354 "
                    "f355 f356 f1076 f1077 f1080 f1084 f1088 f1092 f1072 f1075 f1081 f1085 f1089 f1093 f1094 f1095 "
                    "f139 l321 l510 c521 f522"},
        {"CImpWkA", "f134 f159 f469 f154 f139 i466 i467 i468 i470 l1068 l1071 l1072 l1073"},
        {"CCvDt00", "f134 f149 f150 f137 i128 f138 f139 l321 l436 c1069"},
        {"CCvDt02", "f134 f149 f150 f137 i128 f138 f139 l321 l510 l436 c521 c538 f522 c1069"},
        {"CLsvDt00", "f134 f135 f137 f138 f139 l321"},
        {"CLsvDt02", "f134 f135 f137 f138 f139 l321 l510 c521 c538 f522"},
        {"CCvBpB", "f134 f149 f150 f137 f138 f139 f522 f1257 i128 l321 l436 l510 c523 c1062 c1069 c1111"},
        {"CLsvBpB", "f134 f135 f137 f138 f139 f522 f1257 l321 l510 c523 c1062 c1111 c1114"},
        {"CScvBpB", "f134 f135 f153 f155 f156 f139 f522 i128 l321 l510 c521 c538"},
        {"CCvBpC", "f134 f149 f150 f135 f137 f138 f139 f522 f1257 i128 l321 l436 l510 c523 c1062 c1461"},
        {"CLsvBpC", "f134 f135 f137 f138 f139 f522 f1257 l321 l510 c523 c1062 c1114"},
    };
    return m;
}

TEST(HmvScvProbeFamily, EveryControlTheRecordsNameIsExchangedAsItsKind)
{
    // The table is the part special to this family; the helper does the checking and is given the
    // class names and entries as they stand.
    test::ExpectControlsExchangedAsTheirKinds(RecordControls());
}

// The members the scanning-probe and hydrodynamic records name in words, per dialog, and the
// one table that turns those words into the dialogs' member names (m_f a float, m_n or m_b a
// whole number).
const std::map<std::string, std::vector<std::string>>& WordAliases()
{
    // The key is the phrase exactly as the records write it, capitals included, which is why
    // "Sensitivity Index" and "sensitivity index" both have a row. Unlike in Aliases, two names on
    // the right are not alternatives: "sensitivity indices of both channels" stands for both
    // members together.
    static const std::map<std::string, std::vector<std::string>> m = {
        {"Probe E", {"m_fProbeE"}},
        {"Probe E1", {"m_fProbeE"}},
        {"Probe E2", {"m_fProbeE2"}},
        {"Substrate E", {"m_fSubstrateE"}},
        {"Substrate E1", {"m_fSubstrateE"}},
        {"Substrate E2", {"m_fSubstrateE2"}},
        {"E1 Pulse On flag", {"m_bPulseOn"}},
        {"pulse E", {"m_fPulseE"}},
        {"pulse duration", {"m_fPulseDuration"}},
        {"delay time", {"m_fPulseDelay"}},
        {"E2 On flag", {"m_bE2On"}},
        {"E On flag", {"m_bE2On"}},
        {"substrate E On flag", {"m_bE2On"}},
        {"i2 On flag", {"m_bI2On"}},
        {"sensitivity indices of both channels", {"m_nSensIndex", "m_nSensIndex2"}},
        {"sensitivity index", {"m_nSensIndex"}},
        {"stop criterion", {"m_nStopMode"}},
        {"stop ratio (%)", {"m_fStopRatio"}},
        {"stop level (A)", {"m_fStopCurrent"}},
        {"Max Incr", {"m_fMaxIncr"}},
        {"Max Z Incr", {"m_fMaxIncr"}},
        {"Withdraw Distance", {"m_fWithdrawDist"}},
        {"Withdraw Dist", {"m_fWithdrawDist"}},
        {"Incr Time", {"m_fIncrTime"}},
        {"Incr Dist", {"m_fIncrDist"}},
        {"Quiet Time", {"m_fQuietTime"}},
        {"motor selection", {"m_nMotor"}},
        {"approach speed", {"m_nApproachSpeed"}},
        {"High Resolution ADC flag", {"m_bHighResAdc"}},
        {"travel distance", {"m_fTravelDist"}},
        {"lower and upper current limits (A)", {"m_fStopCurrent", "m_fStopCurrentHigh"}},
        {"scan direction", {"m_nScanAxis"}},
        {"mode", {"m_nMode"}},
        {"SECM mode", {"m_nMode"}},
        {"constant current (A)", {"m_fConstantCurrent"}},
        {"Current Tolerance (%)", {"m_fCurrentTolerance"}},
        {"X Distance", {"m_fXDist"}},
        {"Y Distance", {"m_fYDist"}},
        {"long travel direction", {"m_nLongAxis"}},
        {"data sampling scheme", {"m_nSamplingScheme"}},
        {"reposition criterion", {"m_nEndMode"}},
        {"end current ratio (%)", {"m_fStopRatio"}},
        {"end current level (A)", {"m_fStopCurrent"}},
        {"Return to Origin after Run flag", {"m_bReturnToOrigin"}},
        {"Approach Surface before Imaging flag", {"m_bApproachFirst"}},
        {"Hold Time 1", {"m_fHoldTime1"}},
        {"Hold Time 2", {"m_fHoldTime2"}},
        {"new-pattern member", {"m_bNewPattern"}},
        {"Init E", {"m_fInitE"}},
        {"Final E", {"m_fFinalE"}},
        {"Incr E", {"m_fIncrE"}},
        {"rotation rate", {"m_fRotationRate"}},
        {"modulation frequency", {"m_nModFrequency"}},
        {"modulation amplitude", {"m_fModAmplitude"}},
        {"number of cycles", {"m_nCycles"}},
        // The sweep dialogs' words.
        {"High E", {"m_fHighE"}},
        {"Low E", {"m_fLowE"}},
        {"Scan Rate", {"m_fScanRate"}},
        {"Segments", {"m_nSegments"}},
        {"sweep segments", {"m_nSegments"}},
        {"Sample Interval", {"m_fSampleInterval"}},
        {"Sensitivity Index", {"m_nSensIndex"}},
        {"Init P/N", {"m_nPolarity"}},
        {"initial scan polarity", {"m_nPolarity"}},
        {"Auto Sens flag", {"m_bAutoSens"}},
        {"Aux Recording flag", {"m_bAuxRecord"}},
        {"Auxiliary Signal Recording flag", {"m_bAuxRecord"}},
        {"Complete Cycles flag", {"m_bCompleteCycles"}},
        {"Scan Complete Cycles flag", {"m_bCompleteCycles"}},
        {"Enable Final E flag", {"m_bEnableFinalE"}},
        {"OCP Center flag", {"m_bOcpCenter"}},
        {"E2 Scan flag", {"m_bE2Scan"}},
        {"Diff Scan flag", {"m_bE2DiffScan"}},
        {"electrode 2 On flag", {"m_bE2On"}},
        {"electrode 2 Scan flag", {"m_bE2Scan"}},
        {"electrode 2 potential", {"m_fE2"}},
        {"Step E[1]", {"m_fE2"}},
        {"Differential E", {"m_fDiffE"}},
        {"Sensitivity Index 2", {"m_nSensIndex2"}},
        {"channel-2 sensitivity index", {"m_nSensIndex2"}},
        {"Swap Electrodes flag", {"m_bSwapElectrodes"}},
        {"Swap Electrode 1 and 2 flag", {"m_bSwapElectrodes"}},
        // The impedance dialog's words; ":n" an array of n.
        {"High Frequency", {"m_fHighFreq"}},
        {"Low Frequency", {"m_fLowFreq"}},
        {"Amplitude", {"m_fAmplitude"}},
        {"measurement mode above 100 Hz", {"m_nMeasureMode"}},
        {"Bias DC Current During Run", {"m_nBiasIndex"}},
        {"the eleven manual sensitivity indices", {"m_nBandSens:11"}},
        {"eleven points-per-decade values", {"m_nPoints:11"}},
        {"averages of the five ranges from 100K-1M Hz down to 10-100 Hz and of the 1-10 Hz range", {"m_fAvrgCycles:6"}},
        {"cycles of the five ranges below 1 Hz", {"m_nCycles:5"}},
        {"FT Mode flag", {"m_bFtMode"}},
        {"Impedance Sensitivity[0..9]", {"m_nBandSens:10"}},
    };
    return m;
}

TEST(HmvScvProbeFamily, EveryMemberTheRecordsNameInWordsResolves)
{
    // Phrases are separated by "; ", and a phrase may be split over two literals, so the space at
    // the end of a piece belongs to the text. Leaving it out would join two words and give a
    // phrase that the table does not hold.
    const std::string cvSm00 = "Init E; High E; Low E; Scan Rate; sweep segments; Sample Interval; Quiet Time; "
                               "sensitivity index; initial scan polarity; Scan Complete Cycles flag";
    const std::string cvDt00C =
        "Init E; High E; Low E; Final E; Init P/N; Scan Rate; Segments; Sample Interval; "
        "Quiet Time; Sensitivity Index; Auto Sens flag; Enable Final E flag; Aux Recording flag";
    const std::string lsvDt00C = "Init E; Final E; Scan Rate; Sample Interval; Quiet Time; Sensitivity Index; Auto "
                                 "Sens flag; Aux Recording flag; OCP Center flag";
    const std::string lsvSm00 = "Init E; Final E; Scan Rate; Sample Interval; Quiet Time; sensitivity index";
    // The texts from here to smB start with the separator, so they can be put behind any of the
    // full lists without further care. They cannot stand first.
    const std::string modes = "; E2 On flag; E2 Scan flag; Diff Scan flag";
    // Includes `modes`, so the two must not both be appended. CCvDt02C gets the 13 phrases of
    // cvDt00C and these 6, 19 in all, and CCvDt02D one more for the swap.
    const std::string e2Modes = modes + "; Step E[1]; Differential E; Sensitivity Index 2";
    const std::string smE2 = "; electrode 2 potential; channel-2 sensitivity index";
    const std::string smB = "; High Resolution ADC flag; Auxiliary Signal Recording flag";
    const std::string cvSm00C = "Init E; High E; Low E; Final E; initial scan polarity; Scan Rate; sweep segments; "
                                "Sample Interval; Quiet Time; sensitivity index; Auto Sens flag; Enable Final E flag; "
                                "Aux Recording flag";
    // Dialogs that share a record layout are composed from the strings above, so a change to one
    // of those strings reaches each class built from it. The others are written out in full.
    const std::vector<std::pair<std::string, std::string>> sweeps = {
        {"CCvWkB", "Init E; High E; Low E; Scan Rate; Segments; Sample Interval; Quiet Time; Sensitivity Index; Init "
                   "P/N; Auto Sens flag; Aux Recording flag; Complete Cycles flag; High Resolution ADC flag"},
        {"CLsvWkB", "Init E; Final E; Scan Rate; Sample Interval; Quiet Time; Sensitivity Index; Auto Sens flag; Aux "
                    "Recording flag; High Resolution ADC flag; OCP Center flag"},
        {"CCvWkC", "Init E; High E; Low E; Final E; Scan Rate; Segments; Sample Interval; Quiet Time; Sensitivity "
                   "Index; Init P/N; Auto Sens flag; Aux Recording flag; Enable Final E flag"},
        {"CCvDt00C", cvDt00C},
        {"CCvDt02C", cvDt00C + e2Modes},
        {"CCvDt02D", cvDt00C + e2Modes + "; Swap Electrodes flag"},
        {"CLsvDt00C", lsvDt00C},
        {"CLsvDt02C", lsvDt00C + e2Modes},
        {"CLsvDt02D", lsvDt00C + e2Modes + "; Swap Electrodes flag"},
        {"CAcvDt2d", "E2 On flag; E2 Scan flag; Step E[1]; Sensitivity Index 2"},
        {"CCvSm00", cvSm00},
        {"CCvSm02", cvSm00 + "; electrode 2 On flag; electrode 2 Scan flag" + smE2 + "; Swap Electrode 1 and 2 flag"},
        {"CLsvSm00", lsvSm00},
        {"CLsvSm02", lsvSm00 + "; electrode 2 On flag; electrode 2 Scan flag" + smE2},
        {"CCvSm00B", cvSm00 + smB},
        {"CCvSm02B", cvSm00 + smB + modes + smE2 + "; Differential E; Swap Electrode 1 and 2 flag"},
        {"CLsvSm00B", lsvSm00 + smB},
        {"CLsvSm02B", lsvSm00 + smB + modes + smE2 + "; Differential E; Swap Electrode 1 and 2 flag"},
        {"CCvSm00C", cvSm00C},
        {"CCvSm02C", cvSm00C + modes + smE2 + "; Differential E; Swap Electrodes flag"},
        {"CImpWkB", "FT Mode flag; Impedance Sensitivity[0..9]"},
        {"CImpWkC", "FT Mode flag; Impedance Sensitivity[0..9]"},
        {"CImpLxA", "Init E; High Frequency; Low Frequency; Amplitude; Quiet Time; measurement mode above 100 Hz; Bias "
                    "DC Current During Run; the eleven manual sensitivity indices; eleven points-per-decade values; "
                    "averages of the five ranges from 100K-1M Hz down to 10-100 Hz and of the 1-10 Hz range; cycles of "
                    "the five ranges below 1 Hz"},
    };
    std::vector<std::pair<std::string, std::string>> cases = sweeps;
    // Kept as pairs of literals and turned into strings when they are inserted into `cases`. The
    // separators are the same as in the sweep table, as one helper reads both.
    const std::pair<const char*, const char*> probes[] = {
        {"CSecmSm", "Probe E; Substrate E; substrate E On flag; i2 On flag; sensitivity indices of both channels; "
                    "X Distance; Y Distance; Incr Dist; Incr Time; long travel direction; SECM mode; data sampling "
                    "scheme; reposition criterion; end current ratio (%); end current level (A); Max Incr; Withdraw "
                    "Dist; Quiet Time; Current Tolerance (%); Return to Origin after Run flag; Approach Surface before "
                    "Imaging flag"},
        {"CPacSm", "Probe E; Substrate E; E1 Pulse On flag; pulse E; pulse duration; delay time; E2 On flag; i2 On "
                   "flag; sensitivity indices of both channels; stop criterion; stop ratio (%); stop level (A); Max "
                   "Incr; Withdraw Distance; Quiet Time"},
        {"CPxcSm", "Probe E; Substrate E; E1 Pulse On flag; pulse E; pulse duration; delay time; E2 On flag; i2 On "
                   "flag; sensitivity indices of both channels; travel distance; Incr Dist; Incr Time; Quiet Time; "
                   "lower and upper current limits (A); scan direction; stop criterion; mode"},
        {"CScSm", "Probe E1; Probe E2; Substrate E1; Substrate E2; E On flag; sensitivity indices of both channels; X "
                  "Distance; Y Distance; Incr Dist; Hold Time 1; Hold Time 2; long travel direction; Return to Origin "
                  "after Run flag; new-pattern member"},
        {"CHmvSmB", "Init E; Final E; Incr E; rotation rate; modulation frequency; modulation amplitude; number of "
                    "cycles; Quiet Time; sensitivity index"},
        {"CSecmSmB", "Probe E; Substrate E; E On flag; i2 On flag; sensitivity indices of both channels; X Distance; Y "
                     "Distance; Incr Dist; Incr Time; long travel direction; SECM mode; motor selection; Quiet Time; "
                     "constant current (A); Current Tolerance (%); Max Z Incr; Return to Origin after Run flag; High "
                     "Resolution ADC flag"},
        {"CPacSmB", "Probe E; Substrate E; E1 Pulse On flag; pulse E; pulse duration; delay time; E2 On flag; i2 On "
                    "flag; sensitivity indices of both channels; stop criterion; stop ratio (%); stop level (A); Max "
                    "Incr; Withdraw Distance; Incr Time; Quiet Time; motor selection; approach speed; High Resolution "
                    "ADC flag"},
        {"CPxcSmB", "Probe E; Substrate E; E1 Pulse On flag; pulse E; pulse duration; delay time; E2 On flag; i2 On "
                    "flag; sensitivity indices of both channels; travel distance; Incr Dist; Incr Time; Quiet Time; "
                    "lower and upper current limits (A); scan direction; stop criterion; mode; motor selection; "
                    "constant current (A); Current Tolerance (%); Max Z Incr; High Resolution ADC flag"},
        {"CSpcSmB",
         "Probe E1; Probe E2; Substrate E1; Substrate E2; E On flag; sensitivity indices of both channels; X "
         "Distance; Y Distance; Incr Dist; Hold Time 1; Hold Time 2; long travel direction; Return to "
         "Origin after Run flag; motor selection; new-pattern member"},
    };
    cases.insert(cases.end(), std::begin(probes), std::end(probes));
    // The sweep and probe dialogs go through one call and one word table, so a phrase has the same
    // meaning in both groups. An entry in WordAliases() changed for one dialog has to hold for the
    // others that use the phrase.
    test::ExpectWordsResolve(cases, WordAliases());
}

} // namespace
} // namespace qrx

// The A.C. voltammetry, manual sensitivity and impedance dialogs of the other series against a
// second transcription, their tables typed a second time; their lists against lists built here
// from the lists' own rules, and the family's own behaviours: ranges by class, list
// selectors, the second-harmonic caption, the Scan toggles, the Automatic box and "Manual".
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/ac_impedance_acv_dialogs.h"
#include "series/dialogs/ac_impedance_ftacv_dialogs.h"
#include "series/dialogs/ac_impedance_imp_dialogs.h"
#include "series/dialogs/ac_impedance_impt_dialogs.h"
#include "series/dialogs/ac_impedance_manual_sens_dialogs.h"
#include "series/dialogs/ac_impedance_multi_acv_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "techniques/dialog_transcript.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- second transcription

// Pieces typed once and shared by several classes below.
const std::string kAcvTop = "134=m_fInitE; 135=m_fFinalE; 153=m_fIncrE; 154=m_fAmplitude; 157=m_fFrequency; "
                            "156=m_fSamplePeriod; 139=m_fQuietTime; ";
// A field entry reads "control=member<list>; ". The trailing separator lets entries be joined with
// plain +, and the last one is cut off by Trim.
const std::string kAcvBias = "1338=m_nBiasIndex<A.C. bias current>; ";
// Stands for the 34 entries that Ladder(34) builds in the list test: 1.e-001, 5.e-002, 2.e-002,
// 1.e-002 and so on down to 1.e-012.
const std::string kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
// A list whose content depends on a member is written as the member name followed by "value:list"
// pairs. Here 0 loads the plain ladder and every other value loads the second list, so there is no
// value that leaves the box empty.
const std::string kAltLadder = "321=m_nSensIndex<m_bAltSensLadder 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list>; ";
// Unlike the entry above, "else:" is followed by nothing: a selector other than 1 or 2 loads no
// entries at all. The selector tests further down depend on that, expecting an empty box for 0 and
// 3.
const std::string kBpLadder = "321=m_nSensIndex<m_nSensLadder 1:decades 1.e-001 to 1.e-012, 2:1-5-2 ladder 1.e-001 to "
                              "1.e-012, else:>; ";
// Seven entries, so valid positions are 0 to 6. Position 3 is 1.e-006, which is what the All
// sensitivity list opens on by default.
const std::string kSeven = "decades 1.e-003 to 1.e-009";

// The electrode table: potential, sensitivity, On, Scan of electrodes 2 to 8.
const int kElectrode[7][4] = {{522, 510, 521, 1199}, {535, 511, 524, 1200}, {532, 512, 525, 1201},
                              {523, 513, 526, 1202}, {536, 514, 527, 1203}, {533, 515, 528, 1204},
                              {529, 516, 530, 1205}};

// Exchange of the electrode block: On 2..8, Scan and the first sensitivity, sensitivities
// 510 to 513, 515, 514, 516 and potentials of the first `n` electrodes.
std::string ElectrodeExchange(int n)
{
    // All seven On boxes are exchanged whatever n is, because the classes with three full
    // electrodes still have an On box for electrodes 5 to 8. The ids are not consecutive: 529 is
    // missing since it is the potential of electrode 8.
    std::string s = "521:c 524:c 525:c 526:c 527:c 528:c 530:c ";
    const char* scans[7] = {"1199", "1200", "1201", "1202", "1203", "1204", "1205"};
    // Only the first n electrodes have a Scan box: n = 3 gives "1199:c 1200:c 1201:c ".
    for (int k = 0; k < n; ++k) s += std::string(scans[k]) + ":c ";
    // The first electrode's sensitivity comes between the Scan boxes and the other sensitivities.
    // The whole exchange is compared as one string, so its place matters as much as its presence.
    s += "321:l ";
    // 515 precedes 514, so the exchange order here is not the electrode order; in the table above,
    // 514 belongs to electrode 6 and 515 to electrode 7. Any n other than 7 takes the
    // three-electrode text, so n must be 7 or 3 to agree with the Scan loop.
    s += n == 7 ? "510:l 511:l 512:l 513:l 515:l 514:l 516:l " : "510:l 511:l 512:l ";
    // The potentials do run in electrode order, 2 to 8, although their ids jump about. The
    // trailing space is kept because the callers append their own parameters directly.
    s += n == 7 ? "522:f[-10,10] 535:f[-10,10] 532:f[-10,10] 523:f[-10,10] 536:f[-10,10] 533:f[-10,10] 529:f[-10,10] "
                : "522:f[-10,10] 535:f[-10,10] 532:f[-10,10] ";
    return s;
}

// The fields of electrode box k (0: electrode 2): full, or AC Coupling, Gain 10 and On.
std::string ElectrodeBox(int k, bool full)
{
    // Index of the electrode arrays, where element 0 is electrode 2. Both forms of the box use it
    // for the On flag.
    const std::string i = "[" + std::to_string(k) + "]";
    if (!full) {
        // The coupling and gain arrays have four elements, for electrodes 5 to 8, so their index
        // is k - 3 while the On flag keeps k. The short form therefore needs k of at least 3. For
        // k = 4 the result is "1702=m_bAcCoupling[1]; 1698=m_bGain10[1]; 527=m_bElectrodeOn[4]; ".
        const std::string j = "[" + std::to_string(k - 3) + "]";
        return std::to_string(1701 + k - 3) + "=m_bAcCoupling" + j + "; " + std::to_string(1697 + k - 3) +
               "=m_bGain10" + j + "; " + std::to_string(kElectrode[k][2]) + "=m_bElectrodeOn" + i + "; ";
    }
    // The columns of the electrode table are read in the order potential, sensitivity, On, Scan.
    // For k = 0 this gives 522, 510, 521 and 1199, each bound to element 0 of its array.
    return std::to_string(kElectrode[k][0]) + "=m_fElectrodeE" + i + "; " + std::to_string(kElectrode[k][1]) +
           "=m_nElectrodeSensIndex" + i + "<" + kSeven + ">; " + std::to_string(kElectrode[k][2]) + "=m_bElectrodeOn" +
           i + "; " + std::to_string(kElectrode[k][3]) + "=m_bElectrodeScan" + i + "; ";
}

// Parameter column, E1 On, electrodes 2 to 4, Independent Cell, Scan Mode, electrodes 5 to 8.
std::string ElectrodeFields(const std::string& column, int n)
{
    // The parameter column comes first and is passed in with its own trailing separator, since the
    // A.C. and FT classes differ in it but share everything that follows.
    std::string s = column + "1012=m_bE1On; ";
    for (int k = 0; k < 3; ++k) s += ElectrodeBox(k, true);
    s += "1449=m_bIndependentCell; 201=m_nScanMode; ";
    // With n = 7 all four remaining boxes are full; with n = 3 none of them is, and they become
    // coupling, gain and On. The same n must be given to ElectrodeExchange for the two strings of
    // one class to describe the same dialog.
    for (int k = 3; k < 7; ++k) s += ElectrodeBox(k, k < n);
    return s;
}

// Writes one entry per array element under the same id. It is used with "-", which marks a member
// that has no control of its own: Elements("-", "m_nBandSens", 2) gives "-=m_nBandSens[0];
// -=m_nBandSens[1]; ".
std::string Elements(const char* id, const char* name, int n)
{
    std::string s;
    for (int k = 0; k < n; ++k) s += std::string(id) + "=" + name + "[" + std::to_string(k) + "]; ";
    return s;
}

// Removes the separators left at the end of a joined string, so that a row may end in a shared
// piece or in a literal without affecting the comparison. The emptiness test comes first because
// back() on an empty string is undefined.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == ';')) s.pop_back();
    return s;
}

// One dialog class as typed here by hand. The two long strings must have the form that
// test::Describe and test::DescribeFields produce, character for character apart from trailing
// spaces and semicolons.
struct Transcript {
    // Key for FindSeriesDialog, so the spelling and the case must be exact: CImptWkb and CImpeWkB
    // differ in style from their neighbours.
    const char* className;
    int templateId;
    const char* caption;
    // The controls in the order they are exchanged, as "id:kind" with the limits in brackets.
    // Check boxes are c, lists l, decimal fields f, integer fields i and radio groups r.
    std::string exchange;
    // The controls in the order of the dialog's fields, each with the member it is bound to,
    // followed by members without a control. This order is independent of the exchange order.
    std::string fields;
};

// Returns the table by reference. It is built on the first call and shared by later ones, so
// callers must not expect a fresh copy.
const std::vector<Transcript>& Transcripts()
{
    // The lambda is called on the spot, which keeps the shared pieces local to the construction
    // while the table itself stays const.
    static const std::vector<Transcript> t = [] {
        // The same column as in the one-electrode classes, but with the seven-entry list on 321
        // and no bias or Automatic entry.
        const std::string acvColumn = kAcvTop + "321=m_nSensIndex<" + kSeven + ">; ";
        // The field order differs from the exchange order in ftParams below: initial potential 134
        // is first here but comes after 135 there. The two must not be aligned with each other.
        const std::string ftColumn = "134=m_fInitE; 135=m_fFinalE; 157=m_fFrequency; 154=m_fAmplitude; "
                                     "1629=m_nTotalPointsIndex<total data points>; "
                                     "1630=m_nPointsPerSineIndex<data points per sine>; 128=m_nSegments; "
                                     "139=m_fQuietTime; 321=m_nSensIndex<" +
                                     kSeven + ">; ";
        // Coupling and gain boxes alternate electrode by electrode: 1701 with 1697, then 1702 with
        // 1698, and so on. No trailing space is needed because this piece ends the exchange of
        // both classes that use it.
        const std::string coupling = "1701:c 1697:c 1702:c 1698:c 1703:c 1699:c 1704:c 1700:c";
        // Shared by the two FT classes, which differ in what follows: the All row for seven
        // electrodes, the coupling boxes for three. The segment count is an integer field limited
        // to 1 and 2.
        const std::string ftParams = "1630:l 1629:l 154:f[0.001,0.5] 128:i[1,2] 135:f[-10,10] 134:f[-10,10] "
                                     "157:f[0.1,50] 139:f[0,100000] 1012:c 201:r 1449:c ";
        const std::string impUpper =
            "134=m_fInitE; 159=m_fHighFreq; 469=m_fLowFreq; 154=m_fAmplitude; 139=m_fQuietTime; ";
        // Four rows of a cycle count and its points list. The ids have gaps: 469 is the low
        // frequency and not a cycle count, so row 3 uses 470, and the lists go from 1068 to 1071.
        const std::string lowRows4 = "466=m_nCycles[0]; 1068=m_nPointsIndex[0]<points per decade>; 467=m_nCycles[1]; "
                                     "1071=m_nPointsIndex[1]<points per decade>; 468=m_nCycles[2]; "
                                     "1072=m_nPointsIndex[2]<points per decade>; 470=m_nCycles[3]; "
                                     "1073=m_nPointsIndex[3]<points per decade>; ";
        // The impedance dialogs hold their band sensitivities without controls; the values are
        // edited in the sub-dialog opened by Manual. The count is 9, 10 or 11 depending on the
        // class.
        auto bandSens = [](int n) { return Elements("-", "m_nBandSens", n); };
        // In the manual dialogs the ten bands do have controls, and band b is simply control 509 +
        // b, up to 518 for band 9. The text ends without a separator, so the rows that use it need
        // no Trim of their own.
        auto manual = [](const char* list) {
            std::string s;
            for (int b = 0; b < 10; ++b)
                s += std::to_string(509 + b) + "=m_nBandSens[" + std::to_string(b) + "]<" + list + ">; ";
            return s + "-=m_bAutoSens";
        };
        // These two column texts are plain character pointers. Something added to them must
        // already be a std::string, which is why some rows below wrap a literal in std::string
        // before the +.
        const char* imptFields = "134=m_fInitE; 154=m_fAmplitude; 157=m_fFrequency; 156=m_fSampleInterval; "
                                 "158=m_fRunTime; 465=m_nCycles; 139=m_fQuietTime; ";
        const char* impeFields = "134=m_fInitE; 135=m_fFinalE; 153=m_fIncrE; 154=m_fAmplitude; 157=m_fFrequency; "
                                 "465=m_nCycles; 139=m_fQuietTime; ";
        // 27 entries: "Automatic" at position 0, then the first 26 of the ladder. Position 1 is
        // therefore 1.e-001 and position 26 is 5.e-010.
        const std::string auto125 = "321=m_nSensIndex<Automatic and 1-5-2 ladder 1.e-001 to 5.e-010>";
        // The second electrode's list in CAcvDt2d has this content for each of the selector values
        // 0, 1 and 2. It still depends on the selector, because any other value leaves it empty.
        const std::string lowDecades = "decades 1.e-003 to 1.e-012";
        // Limits must be typed in the short form the description prints: 0.00001 is "1e-05" and
        // 2000000 is "2e+06", while 0.0001 and 100000 stay as they are. Similar rows differ in
        // single limits, for example the sample period from 0.1 in CAcvQza but from 1 in CAcvWk,
        // so a row should not be copied from its neighbour unchecked.
        return std::vector<Transcript>{
            // A.C. and second-harmonic A.C. voltammetry, one electrode.
            {"CAcvHhA", 622, "A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-2.4,2.4] 134:f[-2.4,2.4] 157:f[0.1,2000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[0.1,50]",
             kAcvTop + "321=m_nSensIndex<decades 1.e-002 to 1.e-009>; 523=m_bAutoSens"},
            {"CAcvQza", 834, "AC Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[0.1,50] 1338:l 1113:c",
             kAcvTop + kAcvBias + "321=m_nSensIndex<" + kLadder + ">; 523=m_bAutoSens; 1113=m_bQcmOn"},
            {"CAcvQzB", 835, "AC Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[0.1,50] 1338:l 1113:c",
             kAcvTop + kAcvBias + "321=m_nSensIndex<decades 1.e-001 to 1.e-012>; 523=m_bAutoSens; 1113=m_bQcmOn"},
            {"CAcvWk", 134, "A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[1,50]",
             kAcvTop + "321=m_nSensIndex<" + kLadder + ">; 523=m_bAutoSens"},
            {"CAcvWkB", 543, "A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[0.1,50] 1338:l",
             kAcvTop + kAcvBias + kAltLadder + "523=m_bAutoSens; -=m_bAltSensLadder"},
            {"CAcvBp", 180, "A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[1,50]",
             kAcvTop + kBpLadder + "523=m_bAutoSens; -=m_nSensLadder"},
            {"CAcvDt2d", 887, "AC Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[0.1,50] 1338:l 521:c 538:c 522:f[-10,10] 510:l",
             kAcvTop + kAcvBias +
                 "321=m_nSensIndex<m_nSensLadder 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
                 "2:2.e-001 and decades 1.e-002 to 1.e-012, else:>; 523=m_bAutoSens; 522=m_fE2; "
                 "510=m_nSensIndex2<m_nSensLadder 0:" +
                 lowDecades + ", 1:" + lowDecades + ", 2:" + lowDecades +
                 ", else:>; 521=m_bE2On; 538=m_bE2Scan; -=m_nSensLadder"},
            {"CShacvHhA", 623, "2nd Harmonic A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-2.4,2.4] 134:f[-2.4,2.4] 157:f[0.1,1000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[1,50]",
             kAcvTop + "321=m_nSensIndex<decades 1.e-002 to 1.e-010>; 523=m_bAutoSens"},
            {"CShacvWk", 237, "2nd Harmonic A.C. Voltammetry Parameters",
             "154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[1,1000] 153:f[0.001,0.05] 139:f[0,100000] "
             "321:l 156:f[1,50]",
             kAcvTop + "321=m_nSensIndex<" + kLadder + ">"},
            {"CShacvWkB", 529, "2nd Harmonic A.C. Voltammetry Parameters",
             "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,5000] 153:f[0.001,0.05] "
             "139:f[0,100000] 321:l 156:f[1,50] 1338:l",
             kAcvTop + kAcvBias + kAltLadder + "523=m_bAutoSens; -=m_bAltSensLadder"},
            {"CShacvBp", 213, "2nd Harmonic A.C. Voltammetry Parameters",
             "154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[1,1000] 153:f[0.001,0.05] 139:f[0,100000] "
             "321:l 156:f[1,50]",
             kAcvTop + kBpLadder + "-=m_nSensLadder"},
            // Multi-electrode A.C. voltammetry.
            {"CAcvMuA", 723, "AC Voltammetry Parameters",
             ElectrodeExchange(7) +
                 "534:f[-10,10] 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,8000] 153:f[0.001,0.05] "
                 "139:f[0,100000] 1012:c 201:r 1449:c 156:f[0.1,50] 1206:c 517:l 531:c",
             ElectrodeFields(acvColumn, 7) + "534=m_fAllE; 517=m_nAllSensIndex<" + kSeven +
                 ">; 531=m_bAllOn; 1206=m_bAllScan; -=m_bShacvCaption"},
            {"CAcvFy", 840, "AC Voltammetry Parameters",
             ElectrodeExchange(3) +
                 "154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
                 "139:f[0,100000] 1012:c 201:r 1449:c 156:f[0.1,50] " +
                 coupling,
             ElectrodeFields(acvColumn, 3) + "-=m_bShacvCaption"},
            // FT A.C. voltammetry; the caption of CFtacvFy spelt correctly.
            {"CFtacvMuB", 786, "FT AC Voltammetry Parameters",
             ElectrodeExchange(7) + ftParams + "531:c 1206:c 517:l 541:f[-10,10]",
             ElectrodeFields(ftColumn, 7) + "541=m_fAllE; 517=m_nAllSensIndex<" + kSeven +
                 ">; 531=m_bAllOn; 1206=m_bAllScan"},
            {"CFtacvFy", 846, "Fourier Transform AC Voltammetry Parameters", ElectrodeExchange(3) + ftParams + coupling,
             Trim(ElectrodeFields(ftColumn, 3))},
            // Manual sensitivity.
            {"CImpsnsWk", 157, "Manual Sensitivity Setting",
             "509:l 510:l 511:l 512:l 513:l 514:l 515:l 516:l 517:l 518:l",
             manual("Automatic and 1-5-2 ladder 1.e-001 to 5.e-010")},
            {"CImpSnsWkC", 665, "Manual Sensitivity Setting",
             "509:l 510:l 511:l 512:l 513:l 514:l 515:l 516:l 517:l 518:l", manual("band sensitivity")},
            // A.C. impedance.
            {"CImpLxA", 671, "A.C. Impedance Parameters",
             "154:f[1e-05,0.7] 134:f[-10,10] 159:f[0.0001,2e+06] 469:f[1e-05,100000] 139:f[0,100000] 466:i[1,25] "
             "467:i[1,25] 468:i[1,25] 470:i[1,16] 471:i[1,4] 1338:l 1429:i[0,100] 1428:i[0,100] 1427:i[0,100] "
             "1426:i[0,100] 1425:i[0,100] 1424:i[0,100] 1423:i[0,100] 1420:i[0,100] 1421:i[0,100] 1422:i[0,100] "
             "1419:i[0,100] 1409:f[1,256] 279:f[0.1,4] 280:f[0.1,4] 281:f[1,256] 283:f[0.1,4] 282:f[1,256] 201:r",
             impUpper +
                 "283=m_fAvrgCycles[0]; 1419=m_nPoints[0]; 279=m_fAvrgCycles[1]; 1420=m_nPoints[1]; "
                 "280=m_fAvrgCycles[2]; 1421=m_nPoints[2]; 281=m_fAvrgCycles[3]; 1422=m_nPoints[3]; "
                 "282=m_fAvrgCycles[4]; 1423=m_nPoints[4]; 1409=m_fAvrgCycles[5]; 1424=m_nPoints[5]; "
                 "466=m_nCycles[0]; 1425=m_nPoints[6]; 467=m_nCycles[1]; 1426=m_nPoints[7]; 468=m_nCycles[2]; "
                 "1427=m_nPoints[8]; 470=m_nCycles[3]; 1428=m_nPoints[9]; 471=m_nCycles[4]; 1429=m_nPoints[10]; "
                 "1338=m_nBiasIndex<bias current>; 201=m_nMeasureMode; " +
                 Trim(bandSens(11))},
            {"CImpWk", 156, "A.C. Impedance Parameters",
             "154:f[0.001,0.4] 466:i[1,4096] 467:i[1,4096] 468:i[1,256] 470:i[1,16] 134:f[-10,10] "
             "469:f[0.0001,10000] 159:f[0.001,100000] 139:f[0,100000] 450:c",
             impUpper +
                 "466=m_nCycles[0]; 467=m_nCycles[1]; 468=m_nCycles[2]; 470=m_nCycles[3]; 450=m_bZeroCorrection; " +
                 Trim(bandSens(9))},
            {"CImpWkA", 336, "A.C. Impedance Parameters",
             "154:f[0.0001,0.4] 466:i[1,25] 467:i[1,25] 468:i[1,25] 470:i[1,16] 134:f[-10,10] 159:f[0.001,100000] "
             "469:f[0.0001,10000] 139:f[0,100000] 1068:l 1071:l 1072:l 1073:l",
             impUpper + lowRows4 + "-=m_bFtMode; " + Trim(bandSens(9))},
            {"CImpWkB", 525, "A.C. Impedance Parameters",
             "154:f[0.0001,1.5] 466:i[1,25] 467:i[1,25] 468:i[1,25] 470:i[1,16] 471:i[1,4] 134:f[-10,10] "
             "159:f[0.001,100000] 469:f[1e-05,10000] 139:f[0,100000] 1068:l 1071:l 1072:l 1073:l 1074:l 1338:l "
             "278:f[1,10]",
             impUpper + "278=m_fTime1To100Hz; " + lowRows4 +
                 "471=m_nCycles[4]; 1074=m_nPointsIndex[4]<points per decade>; 1338=m_nBiasIndex<bias current>; "
                 "-=m_bFtMode; " +
                 Trim(bandSens(10))},
            {"CImpWkC", 664, "A.C. Impedance Parameters",
             "154:f[0.0001,1.5] 466:i[1,25] 467:i[1,25] 468:i[1,25] 470:i[1,16] 471:i[1,4] 134:f[-10,10] "
             "159:f[0.001,100000] 469:f[1e-05,10000] 139:f[0,100000] 1068:l 1071:l 1072:l 1073:l 1074:l 1338:l "
             "1409:i[1,100] 282:i[1,100] 279:i[1,100] 280:i[1,100] 281:i[1,100] 1079:l 1078:l 1075:l 1076:l 1077:l",
             impUpper +
                 "279=m_nTimeCycles[0]; 1075=m_nPointsIndex[0]<points per decade and 0>; 280=m_nTimeCycles[1]; "
                 "1076=m_nPointsIndex[1]<points per decade and 0>; 281=m_nTimeCycles[2]; "
                 "1077=m_nPointsIndex[2]<points per decade and 0>; 282=m_nTimeCycles[3]; "
                 "1078=m_nPointsIndex[3]<points per decade and 0>; 1409=m_nTimeCycles[4]; "
                 "1079=m_nPointsIndex[4]<points per decade and 0>; 466=m_nCycles[0]; "
                 "1068=m_nPointsIndex[5]<points per decade and 0>; 467=m_nCycles[1]; "
                 "1071=m_nPointsIndex[6]<points per decade and 0>; 468=m_nCycles[2]; "
                 "1072=m_nPointsIndex[7]<points per decade and 0>; 470=m_nCycles[3]; "
                 "1073=m_nPointsIndex[8]<points per decade and 0>; 471=m_nCycles[4]; "
                 "1074=m_nPointsIndex[9]<points per decade and 0>; 1338=m_nBiasIndex<bias current>; -=m_bFtMode; " +
                 Trim(bandSens(10))},
            // Impedance - time and impedance - potential.
            {"CImptWk", 133, "Impedance - Time Parameters",
             "154:f[0.001,0.25] 465:i[1,100] 134:f[-10,10] 157:f[0.0001,100000] 156:f[5,20000] 139:f[0,100000] "
             "158:f[100,500000] 321:l",
             imptFields + auto125},
            {"CImptWkb", 544, "Impedance - Time Parameters",
             "154:f[0.001,1.5] 465:i[1,100] 134:f[-10,10] 157:f[0.0001,100000] 156:f[2,20000] 139:f[0,100000] "
             "158:f[1,500000] 321:l 1338:l",
             imptFields + std::string("1338=m_nBiasIndex<bias current>; ") + auto125},
            {"CImptBp", 200, "Impedance - Time Parameters",
             "154:f[0.001,0.25] 465:i[1,100] 134:f[-10,10] 157:f[0.0001,100000] 139:f[0,100000] 158:f[100,500000] "
             "156:f[5,20000] 321:l",
             imptFields + std::string("321=m_nSensIndex<m_nSensLadder 1:Automatic and decades 1.e-001 to 1.e-007, "
                                      "2:Automatic and 1-5-2 ladder 1.e-001 to 1.e-012, else:>; -=m_nSensLadder")},
            {"CImpEWk", 352, "Impedance - Potential Parameters",
             "154:f[0.001,0.4] 135:f[-10,10] 134:f[-10,10] 157:f[0.0001,100000] 153:f[0.001,0.25] 139:f[0,100000] "
             "321:l 465:i[1,100]",
             impeFields + auto125},
            {"CImpeWkB", 545, "Impedance - Potential Parameters",
             "154:f[0.001,1.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.0001,100000] 153:f[0.001,0.25] 139:f[0,100000] "
             "321:l 465:i[1,100] 1338:l",
             impeFields + std::string("1338=m_nBiasIndex<bias current>; ") + auto125},
        };
    }();
    return t;
}

// Creates each class through the catalogue and compares its own description with the row typed
// here, covering control ids, exchange order, limits, member bindings and list names in two string
// comparisons.
TEST(AcImpedanceFamily, EveryClassMatchesTheSecondTranscription)
{
    // Without a fixed count, a row lost from the table would simply no longer be tested and the
    // loop would still pass. Adding a class means adding its row and raising this number.
    EXPECT_EQ(Transcripts().size(), 27u);
    for (const Transcript& t : Transcripts()) {
        // Puts the class name into any failure below, since the compared strings alone do not tell
        // which row they came from.
        SCOPED_TRACE(t.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(t.className);
        // An assertion and not an expectation, because the entry is dereferenced on the next line.
        // A class missing from the catalogue ends the test at that row.
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        // The template id is held both by the catalogue entry and by the dialog itself. The
        // scripts in the later tests are addressed by the entry's id, so the two have to agree.
        EXPECT_EQ(e->templateId, t.templateId);
        EXPECT_EQ(d->TemplateId(), t.templateId);
        EXPECT_EQ(d->Template().caption, t.caption);
        // Trim is applied to the expected text only. The description produced by the dialog must
        // therefore not end in a space or a semicolon.
        EXPECT_EQ(test::Describe(*d), Trim(t.exchange));
        EXPECT_EQ(test::DescribeFields(*d), Trim(t.fields));
    }
}

// ---------------------------------------------------------------- lists

// Lists built from their rules: "<m>.e-<three-digit exponent>".
std::string Sens(int mantissa, int exponent)
{
    // "1.e-001" takes seven characters and the terminator, well within the buffer; snprintf would
    // cut a longer text and not overrun it.
    char text[16];
    // The minus sign is part of the format, so the exponent is passed as a positive number:
    // Sens(5, 4) gives "5.e-004". An exponent of 0 gives "1.e-000", which the band sensitivity
    // list really contains.
    std::snprintf(text, sizeof text, "%d.e-%03d", mantissa, exponent);
    return text;
}
// Both ends are included: Decades(2, 9) has eight entries, from 1.e-002 to 1.e-009. If first is
// greater than last the result is empty.
std::vector<std::string> Decades(int first, int last)
{
    std::vector<std::string> v;
    for (int k = first; k <= last; ++k) v.push_back(Sens(1, k));
    return v;
}
// "1.e-001", "5.e-002", "2.e-002", "1.e-002", ... while `count` entries are wanted.
std::vector<std::string> Ladder(int count)
{
    std::vector<std::string> v;
    // Each pass adds exactly one entry, so k is also the position of the entry being built. A
    // count of 0 returns an empty list.
    for (int k = 0; int(v.size()) < count; ++k) {
        const int mantissa[3] = {1, 5, 2};
        // The exponent steps up one entry after each 1, so that 5, 2 and 1 share it. For k = 0 it
        // is 1 + 2/3 = 1, giving 1.e-001; for k = 1, 2 and 3 it is 2, giving 5.e-002, 2.e-002 and
        // 1.e-002; for k = 4 it is 1 + 6/3 = 3. The last of 34, k = 33, gives 1 + 35/3 = 12 and so
        // 1.e-012.
        const int exponent = 1 + (k + 2) / 3;
        v.push_back(Sens(mantissa[k % 3], exponent));
    }
    return v;
}
// The standard library has no + for vectors. The left side is taken by value and extended, so
// neither argument of the caller changes. Since the operands are standard types, the operator is
// found only because its users are in this same namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Puts "Automatic" in front and so moves every scale entry down by one position. Position 0 then
// means automatic, which is the value the band tests below rely on.
std::vector<std::string> Automatic(const std::vector<std::string>& v)
{
    return std::vector<std::string>{"Automatic"} + v;
}

// One list box checked for one value of the selector that decides its content.
struct ListCase {
    const char* className;
    const char* member; // the selector, "" none
    // Written into the selector before the dialog opens; it has no effect when no selector is
    // named.
    int value;
    int id;
    // The complete expected content in order. An empty vector demands an empty box and does not
    // mean that the check is skipped.
    std::vector<std::string> items;
};

// Opens each dialog under a script, reads the entries that are really in the box and compares them
// with lists computed from their rules. The descriptions compared earlier give only a list's name,
// so wrong entries would pass there.
TEST(AcImpedanceFamily, ListsHoldTheirDescribedEntriesForEverySelectorValue)
{
    const std::vector<std::string> ladder = Ladder(34);
    // The first seven entries are typed out and the remainder is taken from the plain ladder from
    // position 7, which is 5.e-004. Only positions 0 to 2 really differ: 2.e-001, 1.e-001 and
    // 4.e-002 instead of 1.e-001, 5.e-002 and 2.e-002. Both lists have 34 entries, so the same
    // position stays valid in either.
    const std::vector<std::string> alt =
        std::vector<std::string>{"2.e-001", "1.e-001", "4.e-002", "1.e-002", "5.e-003", "2.e-003", "1.e-003"} +
        std::vector<std::string>(ladder.begin() + 7, ladder.end());
    // Twelve entries like Decades(1, 12), from which it differs at position 0 only: 2.e-001
    // instead of 1.e-001.
    const std::vector<std::string> twoTenths = std::vector<std::string>{"2.e-001"} + Decades(2, 12);
    // The two bias lists are not interchangeable: position 1 is "Below 1 Hz" here but "Below 0.01
    // Hz" in the impedance list, and "On" is position 3 here and 4 there.
    const std::vector<std::string> acBias{"Off", "Below 1 Hz", "Below 100 Hz", "On"};
    const std::vector<std::string> impBias{"Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On"};
    // Descending, so a higher position means fewer points per decade. CImpWkC has a further "0" at
    // position 6.
    const std::vector<std::string> points{"12", "6", "4", "3", "2", "1"};
    // Every class with a selector appears with values that load a list, and most also with one
    // that loads none. Where two boxes of a class depend on the same selector, as in CAcvDt2d,
    // they are listed separately.
    const std::vector<ListCase> cases = {
        {"CAcvHhA", "", 0, 321, Decades(2, 9)},
        {"CShacvHhA", "", 0, 321, Decades(2, 10)},
        {"CAcvQza", "", 0, 321, ladder},
        {"CAcvQza", "", 0, 1338, acBias},
        {"CAcvQzB", "", 0, 321, Decades(1, 12)},
        {"CAcvWk", "", 0, 321, ladder},
        {"CShacvWk", "", 0, 321, ladder},
        {"CAcvWkB", "m_bAltSensLadder", 0, 321, ladder},
        {"CAcvWkB", "m_bAltSensLadder", 1, 321, alt},
        {"CShacvWkB", "m_bAltSensLadder", 1, 321, alt},
        {"CShacvWkB", "m_bAltSensLadder", 0, 321, ladder},
        {"CAcvBp", "m_nSensLadder", 1, 321, Decades(1, 12)},
        {"CAcvBp", "m_nSensLadder", 2, 321, ladder},
        {"CAcvBp", "m_nSensLadder", 3, 321, {}},
        {"CShacvBp", "m_nSensLadder", 0, 321, {}},
        {"CShacvBp", "m_nSensLadder", 2, 321, ladder},
        {"CAcvDt2d", "m_nSensLadder", 0, 321, Decades(3, 12)},
        {"CAcvDt2d", "m_nSensLadder", 1, 321, Decades(1, 12)},
        {"CAcvDt2d", "m_nSensLadder", 2, 321, twoTenths},
        {"CAcvDt2d", "m_nSensLadder", 3, 321, {}},
        {"CAcvDt2d", "m_nSensLadder", 1, 510, Decades(3, 12)},
        {"CAcvDt2d", "m_nSensLadder", 2, 510, Decades(3, 12)},
        {"CAcvDt2d", "m_nSensLadder", 3, 510, {}},
        {"CAcvDt2d", "", 0, 1338, acBias},
        {"CAcvMuA", "", 0, 517, Decades(3, 9)},
        {"CAcvFy", "", 0, 512, Decades(3, 9)},
        {"CFtacvMuB", "", 0, 1629, {"8192", "16384", "32768", "65536"}},
        {"CFtacvFy", "", 0, 1630, {"4", "8", "16", "32", "64", "128", "256"}},
        {"CImpsnsWk", "", 0, 518, Automatic(Ladder(26))},
        {"CImpSnsWkC", "", 0, 509, Automatic(Decades(0, 12))},
        {"CImpWkA", "", 0, 1073, points},
        {"CImpWkB", "", 0, 1074, points},
        {"CImpWkB", "", 0, 1338, impBias},
        {"CImpWkC", "", 0, 1075, points + std::vector<std::string>{"0"}},
        {"CImpLxA", "", 0, 1338, impBias},
        {"CImptWk", "", 0, 321, Automatic(Ladder(26))},
        {"CImpEWk", "", 0, 321, Automatic(Ladder(26))},
        {"CImptWkb", "", 0, 1338, impBias},
        {"CImptBp", "m_nSensLadder", 1, 321, Automatic(Decades(1, 7))},
        {"CImptBp", "m_nSensLadder", 2, 321, Automatic(ladder)},
        {"CImptBp", "m_nSensLadder", 0, 321, {}},
        {"CImptBp", "m_nSensLadder", 3, 321, {}},
    };
    // The lists' ends and lengths, written out.
    EXPECT_EQ(ladder.size(), 34u);
    // The expected lists are themselves computed, so a mistake in the rules could hide in them.
    // These literal checks fix both ends and the length before the lists are used to judge the
    // dialogs.
    EXPECT_EQ(ladder.back(), "1.e-012");
    // The last three entries are 5.e-012, 2.e-012 and 1.e-012, which shows that the ladder ends on
    // a complete group.
    EXPECT_EQ(ladder[ladder.size() - 3], "5.e-012");
    EXPECT_EQ(alt.size(), 34u);
    EXPECT_EQ(alt[7], "5.e-004");
    // With k = 25 the rule gives mantissa 5 and exponent 1 + 27/3 = 10, so 26 entries stop in the
    // middle of a group.
    EXPECT_EQ(Ladder(26).back(), "5.e-010");
    ScriptedHost host;
    // The host has to be installed before a dialog is opened, so that DoModal is served by a
    // queued script.
    host.Install();
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.id) + " " + c.member + " " +
                     std::to_string(c.value));
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        // The dialog is known here only by its base class, so the selector is set through the
        // member catalogue. This has to happen before DoModal, because the box is filled when the
        // dialog opens. The name must match exactly: one that matches nothing leaves the
        // constructor's value in place.
        for (const DialogMember& m : d->Members())
            if (m.name == c.member) *m.ints[0] = c.value;
        // Declared inside the loop so that it starts empty for each case. The script fills it by
        // reference while DoModal runs, well within its lifetime.
        std::vector<std::string> shown;
        // The entries are copied while the dialog is open, since the box exists only then. The
        // script ends with Cancel so that no field has to hold a valid value.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&](Dialog& dd) {
                                 for (int k = 0; k < dd.Item(c.id).GetCount(); ++k)
                                     shown.push_back(dd.Item(c.id).GetItemText(k));
                             })
                             .Cancel());
        d->DoModal();
        EXPECT_EQ(shown, c.items);
    }
}

// ---------------------------------------------------------------- ranges

// Fields typed against every other field at its minimum; "" expected: accepted.
struct Typed {
    // One attempt to close a dialog with OK.
    const char* className;
    // Pairs of control id and text, typed in this order. When a refusal is expected, the refused
    // field must be the first pair, because the focus is checked against it.
    std::vector<std::pair<int, std::string>> typed;
    // The full text of the message box, compared exactly, or an empty text when OK should close
    // the dialog.
    const char* expected;
};

// Runs each case in a new dialog, so values typed in one case cannot influence the next.
void ExpectTyped(const std::vector<Typed>& cases)
{
    ScriptedHost host;
    host.Install();
    for (const Typed& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        DialogScript script(e->templateId);
        // The minimums go in first because the constructor's values may themselves be out of
        // range. The case's own texts then overwrite single fields, so a refusal can be traced to
        // those.
        script.Do([](Dialog& dd) { test::TypeMinimums(dd); });
        std::string what = c.className;
        for (const auto& [id, text] : c.typed) {
            script.SetText(id, text);
            what += " " + std::to_string(id) + "=" + text;
        }
        int focus = 0;
        // These steps cover both outcomes. A refused OK leaves the dialog open, so the focus can
        // be read and Cancel ends it with IDCANCEL; an accepted OK closes it with IDOK.
        script.Ok().Do([&focus](Dialog& dd) { focus = dd.FocusedId(); }).Cancel();
        // Drops the messages of earlier cases, so that LastMessageText below cannot return one of
        // theirs.
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        const int result = d->DoModal();
        // Tests for an empty expected text by its first character. On an unexpected refusal the
        // message shown is printed, which names the limits that were applied.
        if (*c.expected == 0) {
            EXPECT_EQ(result, platform::IDOK) << what << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << what;
            EXPECT_EQ(host.LastMessageText(), c.expected) << what;
            // After a refusal the user should land in the field at fault, so the focus is part of
            // the expected behaviour and not just the message.
            EXPECT_EQ(focus, c.typed.front().first) << what;
        }
    }
}

// Checks the limits by what OK does. Typical pairs are the limit itself, accepted, and a value
// just past it, refused: 2000 and 2000.1 for CAcvHhA.
TEST(AcImpedanceFamily, FieldsAcceptAndRefuseAsTheirClassesRangesSay)
{
    const char* amplitude = "Enter a number between 0.001 and 0.5.";
    const char* period1 = "Enter a number between 1 and 50.";
    // One control id can have different rules in different classes: 1409 is a decimal field up to
    // 256 in CImpLxA but an integer field up to 100 in CImpWkC. The rows for 128 also fix how
    // integer fields read text: "1.5" is accepted, "3" is refused by range, and "x" gets a message
    // without any limits.
    std::vector<Typed> cases = {
        // The amplitude's inclusive limits, in every A.C. voltammetry class.
        {"CAcvWkB", {{154, "0.0009"}}, amplitude},
        {"CShacvWk", {{154, "0.0009"}}, amplitude},
        {"CAcvMuA", {{154, "0.0009"}}, amplitude},
        // Frequency caps by class.
        {"CAcvHhA", {{157, "2000"}}, ""},
        {"CAcvHhA", {{157, "2000.1"}}, "Enter a number between 0.1 and 2000."},
        {"CShacvHhA", {{157, "1000"}}, ""},
        {"CShacvHhA", {{157, "1000.1"}}, "Enter a number between 0.1 and 1000."},
        {"CShacvWk", {{157, "1000.1"}}, "Enter a number between 1 and 1000."},
        {"CShacvBp", {{157, "1000"}}, ""},
        {"CShacvWkB", {{157, "5000"}}, ""},
        {"CShacvWkB", {{157, "5000.1"}}, "Enter a number between 0.1 and 5000."},
        {"CAcvMuA", {{157, "8000"}}, ""},
        {"CAcvMuA", {{157, "8000.1"}}, "Enter a number between 0.1 and 8000."},
        {"CAcvFy", {{157, "10000"}}, ""},
        {"CAcvFy", {{157, "10000.1"}}, "Enter a number between 0.1 and 10000."},
        // 0.5 Hz: only the two second-harmonic classes from 1 Hz refuse it.
        {"CShacvWk", {{157, "0.5"}}, "Enter a number between 1 and 1000."},
        {"CShacvBp", {{157, "0.5"}}, "Enter a number between 1 and 1000."},
        {"CShacvWkB", {{157, "0.5"}}, ""},
        {"CAcvWkB", {{157, "0.5"}}, ""},
        // Sample period 0.5 s.
        {"CAcvWk", {{156, "0.5"}}, period1},
        {"CAcvBp", {{156, "0.5"}}, period1},
        {"CShacvHhA", {{156, "0.5"}}, period1},
        {"CShacvWk", {{156, "0.5"}}, period1},
        {"CShacvWkB", {{156, "0.5"}}, period1},
        {"CShacvBp", {{156, "0.5"}}, period1},
        {"CAcvWkB", {{156, "0.1"}}, ""},
        {"CAcvHhA", {{156, "0.5"}}, ""},
        {"CAcvDt2d", {{156, "0.1"}}, ""},
        {"CAcvMuA", {{156, "0.1"}}, ""},
        // Potentials of the Hh classes.
        {"CAcvHhA", {{134, "2.5"}}, "Enter a number between -2.4 and 2.4."},
        // FT A.C. voltammetry.
        {"CFtacvMuB", {{157, "50"}}, ""},
        {"CFtacvMuB", {{157, "50.1"}}, "Enter a number between 0.1 and 50."},
        {"CFtacvFy", {{157, "50.1"}}, "Enter a number between 0.1 and 50."},
        {"CFtacvMuB", {{128, "0"}}, "Enter an integer between 1 and 2."},
        {"CFtacvFy", {{128, "3"}}, "Enter an integer between 1 and 2."},
        {"CFtacvFy", {{128, "2"}}, ""},
        {"CFtacvMuB", {{128, "1.5"}}, ""},
        {"CFtacvMuB", {{128, "x"}}, "Enter an integer."},
        // A.C. impedance.
        {"CImpWkA", {{154, "0.4"}}, ""},
        {"CImpWkA", {{154, "0.41"}}, "Enter a number between 0.0001 and 0.4."},
        {"CImpLxA", {{159, "2000000"}}, ""},
        {"CImpWk", {{466, "4096"}, {468, "256"}}, ""},
        {"CImpWkA", {{466, "26"}}, "Enter an integer between 1 and 25."},
        {"CImpWkB", {{468, "26"}}, "Enter an integer between 1 and 25."},
        {"CImpWkC", {{466, "26"}}, "Enter an integer between 1 and 25."},
        {"CImpLxA", {{468, "26"}}, "Enter an integer between 1 and 25."},
        {"CImpWkB", {{278, "10.5"}}, "Enter a number between 1 and 10."},
        {"CImpWkC", {{1409, "101"}}, "Enter an integer between 1 and 100."},
        {"CImpLxA", {{283, "4.1"}}, "Enter a number between 0.1 and 4."},
        {"CImpLxA", {{1409, "256"}, {1419, "100"}}, ""},
        // Impedance - time and impedance - potential.
        {"CImptWk", {{156, "5"}}, ""},
        {"CImptWk", {{156, "4.9"}}, "Enter a number between 5 and 20000."},
        {"CImptWkb", {{156, "2"}}, ""},
        {"CImptWk", {{158, "99"}}, "Enter a number between 100 and 500000."},
        {"CImptBp", {{158, "99"}}, "Enter a number between 100 and 500000."},
        {"CImptWkb", {{158, "99"}}, ""},
        {"CImpEWk", {{153, "0.25"}}, ""},
        {"CImpEWk", {{153, "0.26"}}, "Enter a number between 0.001 and 0.25."},
        {"CImpeWkB", {{154, "1.5"}}, ""},
    };
    // The amplitude's limits pass in every class that has them at 0.001 and 0.5.
    for (const char* c : {"CAcvHhA", "CAcvQza", "CAcvQzB", "CAcvWk", "CAcvWkB", "CAcvBp", "CAcvDt2d", "CShacvHhA",
                          "CShacvWk", "CShacvWkB", "CShacvBp", "CAcvMuA", "CAcvFy", "CFtacvMuB", "CFtacvFy"})
        for (const char* v : {"0.001", "0.5"}) cases.push_back({c, {{154, v}}, ""});
    // The loop above has added 15 classes times 2 values, 30 rows, before this single call runs
    // the typed rows and the added ones together.
    ExpectTyped(cases);
}

// Presses OK without typing anything. The amplitude is the first control in the exchange of these
// five classes, so its refusal must come before any other field is looked at.
TEST(AcImpedanceFamily, ConstructorDefaultsFailOkOnTheAmplitudeFirst)
{
    ScriptedHost host;
    host.Install();
    const std::pair<const char*, const char*> cases[] = {
        {"CImpWk", "Enter a number between 0.001 and 0.4."},   {"CImpWkA", "Enter a number between 0.0001 and 0.4."},
        {"CImpWkB", "Enter a number between 0.0001 and 1.5."}, {"CImptWk", "Enter a number between 0.001 and 0.25."},
        {"CImpEWk", "Enter a number between 0.001 and 0.4."},
    };
    for (const auto& [name, message] : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        int focus = 0;
        host.ClearRecords();
        host.QueueDialog(
            DialogScript(e->templateId).Ok().Do([&focus](Dialog& dd) { focus = dd.FocusedId(); }).Cancel());
        EXPECT_EQ(d->DoModal(), platform::IDCANCEL) << name;
        // Exactly one box: the exchange stops at the first refused field and does not go on to
        // report the others.
        EXPECT_EQ(host.MessageBoxes().size(), 1u) << name;
        EXPECT_EQ(host.LastMessageText(), message) << name;
        EXPECT_EQ(focus, 154) << name;
    }
}

// ---------------------------------------------------------------- selectors and captions

TEST(AcImpedanceFamily, SelectorsThatLoadNothingOpenEmptyAndReturnNoChoice)
{
    ScriptedHost host;
    host.Install();
    // Takes the dialog by reference so that the caller can read the members back afterwards.
    // Several classes go through it, hence the base class and the separate template id.
    auto run = [&host](CTechniqueDialog& d, int templateId, std::vector<int> lists) {
        host.ClearRecords();
        host.QueueDialog(DialogScript(templateId)
                             .Do([lists](Dialog& dd) {
                                 // The other fields need valid values, otherwise OK would be
                                 // refused and the list index would not be shown to return.
                                 test::TypeMinimums(dd);
                                 for (int id : lists) EXPECT_EQ(dd.Item(id).GetCount(), 0) << id;
                             })
                             .Ok());
        EXPECT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    };
    CAcvBp bp;
    // 3 is outside the values 1 and 2 that load a list in this class.
    bp.m_nSensLadder = 3;
    bp.m_nSensIndex = 2;
    run(bp, 180, {321});
    // The position given by the caller cannot be shown in an empty box, and the exchange writes
    // back the box's state, which is -1 for no selection. The caller's 2 is lost by pressing OK.
    EXPECT_EQ(bp.m_nSensIndex, -1);
    CShacvBp shacv;
    shacv.m_nSensLadder = 3;
    shacv.m_nSensIndex = 0;
    run(shacv, 213, {321});
    EXPECT_EQ(shacv.m_nSensIndex, -1);
    CAcvDt2d dt;
    // Values 0 to 2 all load lists in this class, so 3 is the first that does not. It empties both
    // sensitivity boxes, and both indices come back as -1.
    dt.m_nSensLadder = 3;
    dt.m_nSensIndex = 1;
    dt.m_nSensIndex2 = 1;
    run(dt, 887, {321, 510});
    EXPECT_EQ(dt.m_nSensIndex, -1);
    EXPECT_EQ(dt.m_nSensIndex2, -1);
    CImptBp impt;
    // Here 0 is used instead of 3: this class knows 1 and 2, so values on either side of them load
    // nothing.
    impt.m_nSensLadder = 0;
    impt.m_nSensIndex = 0;
    run(impt, 200, {321});
    EXPECT_EQ(impt.m_nSensIndex, -1);
    // The FT point lists without a choice from their caller.
    CFtacvMuB ft;
    host.QueueDialog(DialogScript(786)
                         .Do([](Dialog& dd) {
                             // Setting the minimums makes OK pass but leaves these two lists
                             // without a selection. A list without a choice is therefore no reason
                             // for OK to be refused, and -1 is returned.
                             test::TypeMinimums(dd);
                             EXPECT_EQ(dd.Item(1629).GetCurSel(), -1);
                             EXPECT_EQ(dd.Item(1630).GetCurSel(), -1);
                         })
                         .Ok());
    ASSERT_EQ(ft.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(ft.m_nTotalPointsIndex, -1);
    EXPECT_EQ(ft.m_nPointsPerSineIndex, -1);
    // The caller's positions shown: 65536 and 256.
    CFtacvFy fy;
    // Positions and not values: 3 is the last of the four totals 8192, 16384, 32768 and 65536, and
    // 6 is the last of the seven counts from 4 to 256.
    fy.m_nTotalPointsIndex = 3;
    fy.m_nPointsPerSineIndex = 6;
    host.QueueDialog(DialogScript(846)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(1629).GetItemText(dd.Item(1629).GetCurSel()), "65536");
                             EXPECT_EQ(dd.Item(1630).GetItemText(dd.Item(1630).GetCurSel()), "256");
                         })
                         .Cancel());
    fy.DoModal();
}

TEST(AcImpedanceFamily, MultiElectrodeCaptionsFollowTheCallersSelector)
{
    ScriptedHost host;
    host.Install();
    // The value 2 is included on purpose. It gives the plain caption just like 0, so the selector
    // is compared with 1 and is not taken as "anything other than zero".
    const std::tuple<const char*, int, const char*> cases[] = {
        {"CAcvMuA", 1, "2nd Harmonic AC Voltammetry Parameters"},
        {"CAcvFy", 1, "2nd Harmonic AC Voltammetry Parameters"},
        {"CAcvMuA", 2, "AC Voltammetry Parameters"},
        {"CAcvFy", 2, "AC Voltammetry Parameters"},
        {"CAcvFy", 0, "AC Voltammetry Parameters"},
    };
    for (const auto& [name, selector, caption] : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        for (const DialogMember& m : d->Members())
            if (m.name == "m_bShacvCaption") *m.ints[0] = selector;
        std::string shown;
        // The caption is read from the open dialog, because the template's own caption is the
        // plain one whatever the selector says.
        host.QueueDialog(DialogScript(e->templateId).Do([&shown](Dialog& dd) { shown = dd.Caption(); }).Cancel());
        d->DoModal();
        EXPECT_EQ(shown, caption) << name << " " << selector;
    }
}

// ---------------------------------------------------------------- electrodes

TEST(AcImpedanceFamily, ElectrodesBindByElectrodeAndTheAllRowSetsThem)
{
    ScriptedHost host;
    host.Install();
    CAcvMuA d;
    // Each electrode gets a different position, so an exchanged pair shows up. Electrodes 6 and 7
    // are the ones at risk, as their controls 514 and 515 are exchanged in reverse order.
    d.m_nElectrodeSensIndex = {0, 1, 2, 3, 4, 5, 6}; // electrode 6 at 4, electrode 7 at 5
    // Element 1 is electrode 3, whose potential is control 535 and whose Scan box is 1200. A
    // scanning electrode has no fixed potential to enter, so 535 opens disabled.
    d.m_bElectrodeScan[1] = 1;
    d.m_bElectrodeOn.fill(1);
    host.QueueDialog(DialogScript(723)
                         .Do([](Dialog& dd) {
                             // Position 4 at 514 is element 4, electrode 6; position 5 at 515 is
                             // element 5, electrode 7.
                             EXPECT_EQ(dd.Item(514).GetCurSel(), 4);
                             EXPECT_EQ(dd.Item(515).GetCurSel(), 5);
                             // The All sensitivity opens on "1.e-006", the All On box marked.
                             EXPECT_EQ(dd.Item(517).GetItemText(dd.Item(517).GetCurSel()), "1.e-006");
                             // The All On box has no value set by this test; it is marked because
                             // all seven electrodes were switched on. The second dialog below
                             // shows the opposite case.
                             EXPECT_EQ(dd.Item(531).GetCheck(), 1);
                             EXPECT_FALSE(dd.Item(535).IsEnabled()); // electrode 3 scans
                             test::TypeMinimums(dd);
                         })
                         .Click(1200)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(535).IsEnabled()); })
                         .Select(517, 6)
                         .Click(1206)
                         .Do([](Dialog& dd) {
                             // One click on All Scan puts all seven electrodes into scanning,
                             // including electrode 3 whose Scan box had just been cleared, and so
                             // disables all seven potentials.
                             for (int id : {522, 535, 532, 523, 536, 533, 529})
                                 EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                         })
                         .SetText(534, "0.25")
                         .Click(1760)
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    for (int k = 0; k < 7; ++k) {
        // Position 6 was chosen in the All list alone, so finding it in elements that started at 0
        // to 5 proves that the choice was passed on to the electrodes' own lists.
        EXPECT_EQ(d.m_nElectrodeSensIndex[size_t(k)], 6) << k;
        EXPECT_EQ(d.m_bElectrodeScan[size_t(k)], 1) << k;
        // The text in 534 and the click on 1760 reach potentials that were disabled at the time.
        // 0.25 is exact in binary, and the comparison allows for float rounding in any case.
        EXPECT_FLOAT_EQ(d.m_fElectrodeE[size_t(k)], 0.25f) << k; // also the scanning electrodes
    }
    // One electrode off: the All On box opens clear.
    CAcvMuA off;
    off.m_bElectrodeOn.fill(1);
    // Element 6 is electrode 8. A single electrode off is enough to clear the All On box, so it
    // stands for "all are on" and not "some are on".
    off.m_bElectrodeOn[6] = 0;
    host.QueueDialog(DialogScript(723).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(531).GetCheck(), 0); }).Cancel());
    off.DoModal();
}

TEST(AcImpedanceFamily, SecondElectrodeScanTogglesItsPotential)
{
    ScriptedHost host;
    host.Install();
    CAcvDt2d d;
    // With the flag set beforehand, the potential 522 must be disabled as soon as the dialog opens
    // and not only after a click.
    d.m_bE2Scan = 1;
    d.m_nSensLadder = 1;
    host.QueueDialog(DialogScript(887)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(522).IsEnabled());
                             test::TypeMinimums(dd);
                             // Typed after the minimums, which would otherwise overwrite it. 11 is
                             // just outside the limits of -10 and 10.
                             dd.SetItemText(522, "11"); // disabled, still checked on OK
                         })
                         .Ok()
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.FocusedId(), 522); })
                         .Click(538)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()); })
                         .Cancel());
    // Clearing the records does not remove the queued script, so it can follow QueueDialog as long
    // as it comes before DoModal.
    host.ClearRecords();
    EXPECT_EQ(d.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between -10 and 10.");
    // The click on 538 changed the flag from 1 to 0 and the dialog was then cancelled, yet 0
    // remains. The Scan box writes its member at the click and does not wait for OK.
    EXPECT_EQ(d.m_bE2Scan, 0);
}

// ---------------------------------------------------------------- impedance

std::vector<int> Selections(Dialog& d, int first, int count)
{
    // Reads the selected positions of consecutive controls: first 509 and count 10 covers 509 to
    // 518. A box without a selection contributes -1. The dialog has to be open.
    std::vector<int> v;
    for (int k = 0; k < count; ++k) v.push_back(d.Item(first + k).GetCurSel());
    return v;
}

// The two manual dialogs use the same ten control ids but different lists, so a stored position
// has a meaning only together with the class it came from.
TEST(AcImpedanceFamily, ManualSensitivityListsMeanDifferentScalesAtOnePosition)
{
    ScriptedHost host;
    host.Install();
    CImpsnsWk wk;
    CImpSnsWkC wkc;
    std::string one, oneC;
    host.QueueDialog(DialogScript(157)
                         .Do([&one](Dialog& dd) {
                             one = dd.Item(509).GetItemText(1);
                             EXPECT_EQ(dd.Item(509).GetCurSel(), -1); // constructor: no choice
                         })
                         .Click(519)
                         .Do([](Dialog& dd) { EXPECT_EQ(Selections(dd, 509, 10), std::vector<int>(10, 0)); })
                         .Cancel());
    // Scripts are used in the order they were queued, so this one must be queued second, to match
    // the order of the two DoModal calls.
    host.QueueDialog(DialogScript(665).Do([&oneC](Dialog& dd) { oneC = dd.Item(509).GetItemText(1); }).Cancel());
    wk.DoModal();
    wkc.DoModal();
    // Position 1 differs by a factor of ten between the two: the ladder starts at 1.e-001, the
    // other list at 1.e-000.
    EXPECT_EQ(one, "1.e-001");
    EXPECT_EQ(oneC, "1.e-000");
}

// The Automatic box, control 508, is derived from the bands: it is ticked when they are all 0.
// These cases check both directions, the box following the bands and a click changing them.
TEST(AcImpedanceFamily, AutomaticBoxFollowsTheBands)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        const char* what;
        int band0;  // band 0's sensitivity before; the other bands 0
        int clicks; // clicks on the Automatic box
        // The state of the box before and after the clicks, and the value left in band 0 once the
        // dialog has closed.
        int shownAtOpen, shownAfter, band0After;
    };
    // A click on a ticked box leaves it ticked, because leaving automatic needs actual values,
    // which come from Manual. A click on a clear box ticks it and resets band 0 from 3 to 0. No
    // choice, -1, differs from 0 and so counts as manual.
    const Case cases[] = {
        {"all automatic", 0, 0, 1, 1, 0},     {"ticked box clicked", 0, 1, 1, 1, 0},
        {"one band fixed", 3, 0, 0, 0, 3},    {"no choice is manual", -1, 0, 0, 0, -1},
        {"clear box clicked", 3, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CImpWkB d;
        d.m_nBandSens[0] = c.band0;
        // -2 is not a state a check box can have, so a script step that did not run shows up as a
        // mismatch and cannot pass by accident.
        int shownAtOpen = -2, shownAfter = -2;
        DialogScript script(525);
        script.Do([&](Dialog& dd) { shownAtOpen = dd.Item(508).GetCheck(); });
        for (int k = 0; k < c.clicks; ++k) script.Click(508);
        script.Do([&](Dialog& dd) { shownAfter = dd.Item(508).GetCheck(); }).Cancel();
        host.QueueDialog(std::move(script));
        d.DoModal();
        EXPECT_EQ(shownAtOpen, c.shownAtOpen) << c.what;
        EXPECT_EQ(shownAfter, c.shownAfter) << c.what;
        // All cases end with Cancel, so the 0 in the last case shows that the click wrote the
        // bands at once.
        EXPECT_EQ(d.m_nBandSens[0], c.band0After) << c.what;
    }
}

TEST(AcImpedanceFamily, ManualHandsTheClassesBandsToItsSubDialog)
{
    ScriptedHost host;
    host.Install();
    // From CImpWk: nine bands; the tenth box opens empty and a choice there is not taken back.
    CImpWk wk;
    // Nine different values without a 0, so that the tenth box and the band reset by the script
    // can be told apart from the rest.
    wk.m_nBandSens = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The script for the outer dialog is queued first and the one for the sub-dialog second. The
    // click on 507 opens the sub-dialog, which takes the next script; the remaining steps of the
    // outer one run after it has closed.
    host.QueueDialog(
        DialogScript(156).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 0); }).Cancel());
    host.QueueDialog(DialogScript(157)
                         .Do([](Dialog& dd) {
                             // The sub-dialog has ten boxes but this class only nine bands, so the
                             // last box gets no value and opens at -1.
                             EXPECT_EQ(Selections(dd, 509, 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
                         })
                         .Select(518, 4)
                         .Select(509, 0)
                         .Ok());
    wk.DoModal();
    // Only band 0 changed: the choice of 4 in the tenth box has no band to go to. The outer dialog
    // was cancelled, so the bands were taken over when the sub-dialog closed with OK.
    EXPECT_EQ(std::vector<int>(wk.m_nBandSens.begin(), wk.m_nBandSens.end()),
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Manual, then Cancel in the sub-dialog: nothing changes.
    CImpWkA wka;
    wka.m_nBandSens[8] = 2;
    host.QueueDialog(
        DialogScript(336).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 0); }).Cancel());
    // The sub-dialog's Automatic sets its boxes to 0, but Cancel discards them. Band 8 keeps its
    // 2, and with it the outer box stays clear.
    host.QueueDialog(DialogScript(157).Click(519).Cancel());
    wka.DoModal();
    EXPECT_EQ(wka.m_nBandSens[8], 2);

    // Manual, the sub-dialog's Automatic and OK: every band 0, the box ticked.
    CImpWkC wkc;
    // All ten bands start as manual, so the ticked box and the zeros afterwards can only come from
    // the sub-dialog.
    wkc.m_nBandSens.fill(5);
    host.QueueDialog(
        DialogScript(664).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 1); }).Cancel());
    host.QueueDialog(DialogScript(665)
                         .Do([](Dialog& dd) { EXPECT_EQ(Selections(dd, 509, 10), std::vector<int>(10, 5)); })
                         .Click(519)
                         .Ok());
    wkc.DoModal();
    EXPECT_EQ(std::vector<int>(wkc.m_nBandSens.begin(), wkc.m_nBandSens.end()), std::vector<int>(10, 0));

    // Manual and OK with one band without a choice: a manual choice, the box clear, -1
    // handed back.
    CImpWkB wkb;
    // The other nine bands are 0. A single band without a choice is enough to make the whole
    // setting manual, even though no scale has been chosen for it.
    wkb.m_nBandSens[9] = -1;
    host.QueueDialog(
        DialogScript(525).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 0); }).Cancel());
    host.QueueDialog(DialogScript(157).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(518).GetCurSel(), -1); }).Ok());
    wkb.DoModal();
    EXPECT_EQ(wkb.m_nBandSens[9], -1);
    EXPECT_EQ(wkb.m_bAutoSens, 0);

    // CImpLxA: eleven bands into the technique dialogs' sub-dialog.
    CImpLxA lxa;
    // In this sub-dialog the ids do not follow the band numbers: band 10 appears at control 518,
    // and the choice made at control 520 comes back in band 0.
    lxa.m_nBandSens[10] = 13;
    host.QueueDialog(DialogScript(671).Click(507).Cancel());
    host.QueueDialog(
        DialogScript(674).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(518).GetCurSel(), 13); }).Select(520, 1).Ok());
    lxa.DoModal();
    EXPECT_EQ(lxa.m_nBandSens[0], 1);
    EXPECT_EQ(lxa.m_nBandSens[10], 13);
}

TEST(AcImpedanceFamily, MeasurementModesAndPointsBindAsDescribed)
{
    ScriptedHost host;
    host.Install();
    // CImpLxA with no mode ticks neither radio and returns -1.
    CImpLxA lxa;
    host.QueueDialog(DialogScript(671)
                         .Do([](Dialog& dd) {
                             // Controls 201 and 202 form one radio group. With the constructor's
                             // -1 neither is marked, and typing the minimums does not touch them,
                             // so -1 survives OK.
                             EXPECT_EQ(dd.Item(201).GetCheck(), 0);
                             EXPECT_EQ(dd.Item(202).GetCheck(), 0);
                             test::TypeMinimums(dd);
                         })
                         .Ok());
    ASSERT_EQ(lxa.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(lxa.m_nMeasureMode, -1);

    // CImpWkA: FT ticked for 1, a click on Single Freq. sets the flag to 0 at once.
    CImpWkA wka;
    // The flag and the radio position run in opposite directions: flag 1 marks the first button,
    // position 0, and a click on the second one, 202, sets the flag to 0. Cancel follows, so the
    // click itself stores the value.
    host.QueueDialog(DialogScript(336).Do([](Dialog& dd) { EXPECT_EQ(dd.GetRadioIndex(201), 0); }).Click(202).Cancel());
    wka.DoModal();
    EXPECT_EQ(wka.m_bFtMode, 0);

    // CImpWkC: each band's list binds its own element whatever the exchange order.
    CImpWkC wkc;
    // Elements 0 to 4 belong to controls 1075 to 1079 and elements 5 to 9 to 1068 and 1071 to
    // 1074. The values equal their own index where possible, so a wrong binding shows as a wrong
    // position.
    wkc.m_nPointsIndex = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1};
    host.QueueDialog(DialogScript(664)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(1075).GetCurSel(), 0);
                             EXPECT_EQ(dd.Item(1079).GetCurSel(), 4);
                             // Control 1071 is element 6, whose value 6 is the additional "0"
                             // entry; the six-entry list of the other classes has no such
                             // position.
                             EXPECT_EQ(dd.Item(1071).GetItemText(dd.Item(1071).GetCurSel()), "0");
                             EXPECT_EQ(dd.Item(1072).GetCurSel(), -1);
                             test::TypeMinimums(dd);
                         })
                         .Select(1077, 5)
                         .Ok());
    ASSERT_EQ(wkc.DoModal(), platform::IDOK) << host.LastMessageText();
    // The choice of 5 at 1077 changes element 2 alone. The elements at -1 come back unchanged,
    // since OK accepts lists without a choice.
    EXPECT_EQ(std::vector<int>(wkc.m_nPointsIndex.begin(), wkc.m_nPointsIndex.end()),
              (std::vector<int>{0, 1, 5, 3, 4, 5, 6, -1, -1, -1}));
}

TEST(AcImpedanceFamily, MemberCatalogueGivesEachClassItsOwnBandsAndElectrodes)
{
    // name -> length, "" when the class has no such member for its callers.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"CImpLxA", "m_nBandSens", 11},      {"CImpWk", "m_nBandSens", 9},      {"CImpWkA", "m_nBandSens", 9},
        {"CImpWkB", "m_nBandSens", 10},      {"CImpWkC", "m_nBandSens", 10},    {"CImpWk", "m_nCycles", 4},
        {"CImpWkA", "m_nPointsIndex", 4},    {"CImpWkB", "m_nPointsIndex", 5},  {"CImpWkC", "m_nPointsIndex", 10},
        {"CImpWkC", "m_nTimeCycles", 5},     {"CImpLxA", "m_nPoints", 11},      {"CImpLxA", "m_fAvrgCycles", 6},
        {"CAcvFy", "m_bElectrodeOn", 7},     {"CAcvFy", "m_bElectrodeScan", 3}, {"CFtacvFy", "m_bGain10", 4},
        {"CAcvMuA", "m_fElectrodeE", 7},     {"CImpsnsWk", "m_nBandSens", 10},  {"CImpWk", "m_bAutoSens", 0},
        {"CImpWkC", "m_bAutoSens", 0},       {"CAcvMuA", "m_bAcCoupling", 0},   {"CFtacvMuB", "m_bShacvCaption", 0},
        {"CFtacvMuB", "m_fSamplePeriod", 0}, {"CImpsnsWk", "m_bAutoSens", 1},
    };
    for (const auto& [className, name, length] : cases) {
        // Stays 0 when no member of that name is listed, which is what the cases with length 0
        // expect. A single value, like m_bAutoSens in CImpsnsWk, counts as length 1.
        int found = 0;
        for (const MemberInfo& m : SeriesDialogMembers(className))
            if (m.name == name) found = m.length;
        // For CAcvFy the lengths differ within one class: seven On flags but three Scan flags,
        // matching its three full electrode boxes. Code that loops over the electrodes has to take
        // the length from the member concerned.
        EXPECT_EQ(found, length) << className << "::" << name;
    }
}

// Fixes the starting values that differ between classes, since a caller who sets only some members
// gets these for the rest.
TEST(AcImpedanceFamily, ConstructorDefaultsOtherThanNone)
{
    CImpLxA lxa;
    EXPECT_EQ(std::vector<int>(lxa.m_nCycles.begin(), lxa.m_nCycles.end()), std::vector<int>(5, 1));
    EXPECT_EQ(std::vector<int>(lxa.m_nPoints.begin(), lxa.m_nPoints.end()), std::vector<int>(11, 10));
    EXPECT_EQ(std::vector<float>(lxa.m_fAvrgCycles.begin(), lxa.m_fAvrgCycles.end()), std::vector<float>(6, 1.0f));
    // Position 0 of the bias list, "Off". CImpWkC below starts at -1 instead, so its bias list
    // opens without a choice.
    EXPECT_EQ(lxa.m_nBiasIndex, 0);
    EXPECT_EQ(lxa.m_nMeasureMode, -1);
    // Agrees with the next check: the flag is 1 and all eleven bands are 0, the automatic setting.
    EXPECT_EQ(lxa.m_bAutoSens, 1);
    EXPECT_EQ(std::vector<int>(lxa.m_nBandSens.begin(), lxa.m_nBandSens.end()), std::vector<int>(11, 0));
    CImpWkC wkc;
    EXPECT_EQ(std::vector<int>(wkc.m_nCycles.begin(), wkc.m_nCycles.end()), std::vector<int>(5, 1));
    EXPECT_EQ(std::vector<int>(wkc.m_nTimeCycles.begin(), wkc.m_nTimeCycles.end()), std::vector<int>(5, 1));
    EXPECT_EQ(std::vector<int>(wkc.m_nPointsIndex.begin(), wkc.m_nPointsIndex.end()), std::vector<int>(10, -1));
    EXPECT_EQ(wkc.m_nBiasIndex, -1);
    EXPECT_EQ(wkc.m_bFtMode, 1);
    CImpWk wk;
    // 0 is below the minimum of 1 for these fields, unlike the 1 that CImpLxA and CImpWkC start
    // with. The caller has to supply cycle counts before OK can succeed untouched.
    EXPECT_EQ(std::vector<int>(wk.m_nCycles.begin(), wk.m_nCycles.end()), std::vector<int>(4, 0));
    CAcvMuA mu;
    // Position 3 of the seven-entry list is 1.e-006, the entry seen at opening in the electrode
    // test above. The electrodes' own lists start without a choice.
    EXPECT_EQ(mu.m_nAllSensIndex, 3);
    EXPECT_EQ(mu.m_nScanMode, -1);
    EXPECT_EQ(std::vector<int>(mu.m_nElectrodeSensIndex.begin(), mu.m_nElectrodeSensIndex.end()),
              std::vector<int>(7, -1));
    CFtacvMuB ft;
    EXPECT_EQ(ft.m_nAllSensIndex, 3);
    CImpsnsWk manual;
    EXPECT_EQ(manual.m_bAutoSens, 1);
    CAcvDt2d dt;
    // 1 is a value that loads a list, decades from 1.e-001 to 1.e-012, so this dialog opens with a
    // filled sensitivity box even if the caller sets no selector.
    EXPECT_EQ(dt.m_nSensLadder, 1);
    CImptBp bp;
    // Also a loading value: "Automatic" and the decades down to 1.e-007, eight entries in all.
    EXPECT_EQ(bp.m_nSensLadder, 1);
}

} // namespace
} // namespace qrx

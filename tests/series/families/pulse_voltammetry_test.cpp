// The differential pulse, differential normal pulse and normal pulse voltammetry dialogs of the
// other series against a second transcription, typed a second time (exchange order,
// ranges, members, lists), and the family's own pins: the All row of the multi-channel
// classes, the sensitivity slots of electrodes 6 and 7, the lists chosen by the caller, the
// ranges that set classes apart and the "Electrode 2" group.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/pulse_step_dialogs/dnpv_dialogs.h"
#include "series/pulse_step_dialogs/dpv_dialogs.h"
#include "series/pulse_step_dialogs/npv_dialogs.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- the second transcription

struct Range {
    // Both limits are inclusive: the range tests below accept "0.004" against a lower limit of
    // 0.004 and "5" against an upper limit of 5. The default {0, 0} stands for a field the class
    // does not have. It is harmless because ExpectedExchange prints a range only for ids present
    // in the exchange order.
    double lo = 0, hi = 0;
};

// One class as typed a second time: the exchange order by control id, the ranges of its
// fields and the list of its sensitivity combos.
struct Expected {
    // The key for FindSeriesDialog. The prefix also tells the technique: CDpv, CDnpv or CNpv.
    const char* className;
    int templateId;
    const char* caption;
    // Position matters here. With two bad fields it is the earlier id whose message appears, so
    // two layouts holding the same ids in a different order are different layouts.
    std::vector<int> order;
    // Half of a symmetric range: 3.276 stands for -3.276 to 3.276, applied to controls 134 and 135
    // alike.
    double e;          // Init E, Final E
    // CDpvMu and CNpvMu set this to 2, so their electrode potentials stop at 2 V although Init E
    // goes to 3.276 V. The other rows leave 0 and take the Init E limit.
    double electrodes; // electrode potentials (and E2-8); 0: as e
    Range amplitude, incr, period, width, sample;
    // Compared as a description of the list, not row by row, so the wording must agree to the
    // letter with the constants below.
    std::string list; // every sensitivity combo's list; "" when chosen by m_nSensList
    // Filled just for the classes that own m_nSensList. It then replaces `list` for control 321
    // and makes ExpectedFields add an entry for the selector itself.
    std::string selected = {};
};

// The first list is taken by value and extended as a copy, so the named layouts can be reused as
// building blocks without being changed.
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Electrodes 2..8: On, Scan; sensitivity combos bound to slots 0..6; potentials.
const std::vector<int> kOnIds = {521, 524, 525, 526, 527, 528, 530};
// In these four tables the position is the array index: kScanIds[0], control 1199, belongs to
// m_bElecScan[0], which is electrode 2. Sorting a table would silently bind controls to other
// electrodes in MemberOf.
const std::vector<int> kScanIds = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// 515 stands before 514 on purpose: slot 4 belongs to combo 515 and slot 5 to combo 514.
// ElectrodesSixAndSevenKeepTheirSlots checks the same crossing on the running dialogs.
const std::vector<int> kSensIds = {510, 511, 512, 513, 515, 514, 516};
// The ids are not in ascending order; slot 1 is control 535 and slot 3 is control 523. Read the
// electrode from the position, not from the id.
const std::vector<int> kEIds = {522, 535, 532, 523, 536, 533, 529};

// n must not exceed v.size(), as nothing checks it; the callers here pass 3 or 7 for tables of
// seven.
std::vector<int> First(const std::vector<int>& v, size_t n) { return {v.begin(), v.begin() + long(n)}; }

// The electrode block: On (7), Scan (n), 321, sensitivities (n), potentials (n).
std::vector<int> Block(size_t n)
{
    // The On boxes are not cut to n. Block(3) gives 521 524 525 526 527 528 530, then 1199 1200
    // 1201, 321, 510 511 512 and 522 535 532, which is why the Fy classes have seven On flags but
    // three scans, sensitivities and potentials. Control 321 sits inside the block, so the layouts
    // built on it must not add it again.
    return Cat(Cat(Cat(Cat(kOnIds, First(kScanIds, n)), {321}), First(kSensIds, n)), First(kEIds, n));
}

// Seven rows, one per decade; row 3 is "1.e-006", the row the All sensitivity combo opens on.
const char* const kD39 = "decades 1.e-003 to 1.e-009";
const char* const kD29 = "decades 1.e-002 to 1.e-009";
const char* const kD312 = "decades 1.e-003 to 1.e-012";
// Twelve rows, the count expected of CDpvBp and CNpvBp as constructed.
const char* const kD112 = "decades 1.e-001 to 1.e-012";
// Three rows per decade, 1 then 5 then 2 of the next lower one: 1.e-001, 5.e-002, 2.e-002, 1.e-002
// and so on. Eleven decades of three rows plus the closing 1.e-012 make the 34 rows checked in the
// selector test.
const char* const kLad = "1-5-2 ladder 1.e-001 to 1.e-012";
// Ends in the middle of a decade, on a 5 and not on a 1.
const char* const kDtLad = "1-5-2 ladder 1.e-003 to 5.e-011";

// The layout vectors are helpers for the table and are rebuilt on each call, while the table
// itself is built on the first call and returned by reference, so the reference stays valid for
// the whole run.
const std::vector<Expected>& Classes()
{
    // Differential pulse: the layouts of the class table.
    const std::vector<int> single = {154, 135, 134, 153, 156, 152, 139, 155, 321};
    // The same ids as `single` with the last two swapped: sensitivity is exchanged before the
    // sampling width 155.
    const std::vector<int> sensFirst = {154, 135, 134, 153, 156, 152, 139, 321, 155};
    // Without 155. The rows using this order carry `none` as their sampling range.
    const std::vector<int> noSw = {154, 135, 134, 153, 156, 152, 139, 321};
    // The second electrode is woven into the main fields: On and Scan first, its potential 522
    // right after the amplitude 154, its sensitivity 510 right after 321.
    const std::vector<int> e2First = {521, 538, 154, 522, 135, 134, 153, 156, 152, 139, 321, 510, 155};
    const std::vector<int> e2FirstNoSw = {521, 538, 154, 522, 135, 134, 153, 156, 152, 139, 321, 510};
    // The second electrode follows the main fields as one closed group, here in the order On,
    // Scan, potential, sensitivity.
    const std::vector<int> e2Last = Cat(single, {521, 538, 522, 510});
    // 321 is missing from the tail because Block(7) already holds it. The All row 531, 1206, 517,
    // 541 comes last, after the single electrodes it sums up.
    const std::vector<int> mu = Cat(Block(7), {154, 135, 134, 153, 156, 152, 139, 155, 1012, 531, 1206, 517, 541});
    // Differs from `mu` by 201 and 1449, the scan mode and the independent cell switch, placed
    // before the All row.
    const std::vector<int> muA =
        Cat(Block(7), {154, 135, 134, 153, 156, 152, 139, 155, 1012, 201, 1449, 531, 1206, 517, 541});
    // Coupling and gain alternate: 1701 with 1697 for the first pair, 1702 with 1698 for the
    // second. Grouping them by kind would be a different exchange order.
    const std::vector<int> fyTail = {1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700};
    // Three electrodes with scan, sensitivity and potential, and no All row; the coupling and gain
    // pairs take its place at the end.
    const std::vector<int> fy = Cat(Cat(Block(3), {154, 135, 134, 153, 156, 152, 139, 155, 1012, 201, 1449}), fyTail);
    // Differential normal pulse: one order, a class taking what it has.
    const std::vector<int> dn = {154, 135, 134, 153, 156, 157, 540, 139, 155, 321};
    // The open circuit switch 450 is exchanged ahead of the amplitude. `dnOc` and `dnOcE2` are the
    // two orders in this table that contain it.
    const std::vector<int> dnOc = Cat({450}, dn);
    const std::vector<int> dnE2 = Cat(dn, {521, 538, 522, 510});
    const std::vector<int> dnOcE2 = Cat(dnOc, {521, 538, 522, 510});
    // Normal pulse: orders A, B, C.
    const std::vector<int> a = {135, 134, 153, 156, 152, 139, 155, 321};
    // Relative to `a`, 321 and 155 change places; `c` then drops 155 altogether. Normal pulse has
    // no amplitude, so 154 appears in none of these orders.
    const std::vector<int> b = {135, 134, 153, 156, 152, 139, 321, 155};
    const std::vector<int> c = {135, 134, 153, 156, 152, 139, 321};
    // Unlike `e2First`, On, Scan and potential of the second electrode stay together at the front,
    // there being no amplitude to separate them; 510 still follows 321.
    const std::vector<int> hh02 = {521, 538, 522, 135, 134, 153, 156, 152, 139, 321, 510, 155};
    // Same front group as `hh02`, but with no 155 after it the order ends on 510.
    const std::vector<int> cE2 = Cat(Cat({521, 538, 522}, c), {510});
    const std::vector<int> aE2 = Cat(a, {521, 538, 522, 510});
    // `mu` without the amplitude 154; `npvMuA` and `npvFy` relate to `muA` and `fy` in the same
    // way.
    const std::vector<int> npvMu = Cat(Block(7), {135, 134, 153, 156, 152, 139, 155, 1012, 531, 1206, 517, 541});
    const std::vector<int> npvMuA =
        Cat(Block(7), {135, 134, 153, 156, 152, 139, 155, 1012, 201, 1449, 531, 1206, 517, 541});
    const std::vector<int> npvFy = Cat(Cat(Block(3), {135, 134, 153, 156, 152, 139, 155, 1012, 201, 1449}), fyTail);

    // The usual captions. A row whose dialog is titled differently carries its own text, for
    // instance CDnpvHh02, whose caption ends in a space, and CNpvHh02A, whose caption ends in
    // "Parameter".
    const char* dpv = "Differential Pulse Voltammetry Parameters";
    const char* dnpv = "Differential Normal Pulse Voltammetry Parameters";
    const char* npv = "Normal Pulse Voltammetry Parameters";
    // `amp5` admits negative amplitudes and zero, `amp1` starts at 0.001. `i05` and `i02` differ
    // in the upper limit of the potential increment, 0.05 against 0.02.
    const Range amp5{-0.5, 0.5}, amp1{0.001, 0.5}, i05{0.001, 0.05}, i02{0.001, 0.02};
    const Range none{};
    // A class needs one row here, and the total of 42 in the first test must follow when a row is
    // added or removed. Braces left out at the end of a row mean no selector, through the default
    // of `selected`.
    static const std::vector<Expected> t = {
        // class, IDD, caption, order, E, electrodes, amplitude, incr E, period, width, sampling, list
        {"CDpvMu", 437, dpv, mu, 3.276, 2, amp5, i05, {0.01, 50}, {0.005, 10}, {0.002, 10}, kD39},
        {"CDpvMuA", 681, dpv, muA, 10, 0, amp5, i05, {0.005, 50}, {0.001, 10}, {0.0001, 10}, kD39},
        {"CDpvPw", 459, dpv, single, 10, 0, amp5, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, "Pw list"},
        {"CDpvHh", 487, dpv, sensFirst, 2, 0, amp1, i02, {0.001, 100}, {0.001, 10}, {0.0001, 5}, kD39},
        {"CDpvHh02", 488, dpv, e2First, 2, 0, amp1, i02, {0.001, 100}, {0.001, 10}, {0.0001, 5}, kD39},
        {"CDpvHh02A", 613, dpv, e2First, 2.4, 0, amp1, i02, {0.001, 100}, {0.001, 10}, {0.0001, 5}, kD29},
        {"CDpvHhA", 612, dpv, sensFirst, 2.4, 0, amp1, i02, {0.001, 100}, {0.001, 10}, {0.0001, 5}, kD29},
        // The caption's misspelling corrected.
        {"CDpvFy", 845, dpv, fy, 10, 0, amp5, i05, {0.005, 50}, {0.001, 10}, {0.0001, 10}, kD39},
        {"CDpvWk",
         148,
         dpv,
         single,
         10,
         0,
         amp5,
         i05,
         {0.01, 50},
         {0.001, 10},
         {0.0001, 10},
         "",
         "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list"},
        {"CDpvBp",
         196,
         dpv,
         single,
         10,
         0,
         amp5,
         i05,
         {0.01, 50},
         {0.001, 10},
         {0.0001, 10},
         "",
         "m_nSensList 1:decades 1.e-001 to 1.e-012, 2:1-5-2 ladder 1.e-001 to 1.e-012, else:"},
        {"CDpvBpB", 531, dpv, e2Last, 10, 0, amp5, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, kLad},
        {"CDpvDt00", 197, dpv, noSw, 2, 0, amp1, i02, {0.04, 100}, {0.02, 10}, none, kDtLad},
        {"CDpvDt02", 198, dpv, e2FirstNoSw, 2, 0, amp1, i02, {0.04, 100}, {0.02, 10}, none, kDtLad},
        {"CDpvSm00",
         311,
         "Differential Pulse Voltammetry",
         noSw,
         3.275,
         0,
         amp1,
         i02,
         {0.04, 100},
         {0.02, 10},
         none,
         kD312},
        {"CDpvSm00B", 562, dpv, single, 10, 0, amp5, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, kD312},
        {"CDpvSm02", 312, dpv, e2FirstNoSw, 3.275, 0, amp1, i02, {0.004, 100}, {0.01, 10}, none, kD312},
        {"CDpvSm02B", 563, dpv, e2Last, 10, 0, amp5, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, kD312},

        {"CDnpvPw", 458, dnpv, dnOc, 10, 0, amp1, i05, {0.05, 50}, {0.01, 10}, {0.001, 0.5}, "Pw list"},
        {"CDnpvHh",
         497,
         "Parameters for Differential Normal Pulse Voltammetry",
         dn,
         2,
         0,
         amp1,
         i02,
         {0.001, 100},
         {0.0002, 10},
         {0.0001, 0.5},
         kD39},
        {"CDnpvHh02",
         498,
         "Differential Normal Pulse Voltammetry Parameters ",
         dnE2,
         2,
         0,
         amp1,
         i02,
         {0.001, 100},
         {0.0002, 10},
         {0.0001, 0.5},
         kD39},
        {"CDnpvHh2A", 617, dnpv, dnE2, 2.4, 0, amp1, i02, {0.001, 100}, {0.0002, 10}, {0.0001, 0.5}, kD29},
        {"CDnpvHhA",
         616,
         "Differential Normal Pulse Voltammetry",
         dn,
         2.4,
         0,
         amp1,
         i02,
         {0.001, 100},
         {0.0002, 10},
         {0.0001, 0.5},
         kD29},
        {"CDnpvWk",
         193,
         dnpv,
         dnOc,
         10,
         0,
         amp1,
         i05,
         {0.05, 50},
         {0.01, 10},
         {0.001, 0.5},
         "",
         "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list"},
        {"CDnpvBpB", 534, dnpv, dnOcE2, 10, 0, amp1, i05, {0.05, 50}, {0.01, 10}, {0.001, 0.5}, kLad},
        {"CDnpvBpC",
         660,
         "Differential Normal Pulse Voltammetry",
         dnOcE2,
         10,
         0,
         amp1,
         i05,
         {0.05, 50},
         {0.01, 10},
         {0.001, 0.5},
         kD112},

        {"CNpvPw", 462, npv, a, 10, 0, none, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, "Pw list"},
        {"CNpvHh", 489, npv, b, 2, 0, none, i02, {0.001, 100}, {0.0002, 10}, {0.0001, 5}, kD39},
        {"CNpvHhA", 614, npv, b, 2.4, 0, none, i02, {0.001, 100}, {0.0002, 10}, {0.0001, 5}, kD29},
        {"CNpvHh02", 490, npv, hh02, 2, 0, none, i02, {0.001, 100}, {0.0001, 10}, {0.0001, 5}, kD39},
        {"CNpvHh02A",
         615,
         "Normal Pulse Voltammetry Parameter",
         hh02,
         2.4,
         0,
         none,
         i02,
         {0.001, 100},
         {0.0002, 10},
         {0.0001, 5},
         kD29},
        {"CNpvWk",
         173,
         npv,
         a,
         10,
         0,
         none,
         i05,
         {0.01, 50},
         {0.001, 10},
         {0.0001, 10},
         "",
         "m_nSensList 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list"},
        {"CNpvBp",
         207,
         npv,
         a,
         10,
         0,
         none,
         i05,
         {0.01, 50},
         {0.001, 10},
         {0.0001, 10},
         "",
         "m_nSensList 1:decades 1.e-001 to 1.e-012, 2:1-5-2 ladder 1.e-001 to 1.e-012, else:"},
        {"CNpvBpB", 533, npv, aE2, 10, 0, none, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, kLad},
        {"CNpvDt00", 208, npv, c, 2, 0, none, i02, {0.02, 100}, {0.01, 10}, none, kDtLad},
        {"CNpvDt02", 209, npv, cE2, 2, 0, none, i02, {0.02, 100}, {0.01, 10}, none, kDtLad},
        {"CNpvSm00", 319, npv, c, 3.275, 0, none, i02, {0.02, 100}, {0.01, 10}, none, kD312},
        {"CNpvSm02", 320, npv, cE2, 3.275, 0, none, i02, {0.02, 100}, {0.01, 10}, none, kD312},
        {"CNpvSm00B",
         560,
         "Normal Pulse Voltammetry",
         a,
         10,
         0,
         none,
         i05,
         {0.01, 50},
         {0.001, 10},
         {0.0001, 10},
         kD312},
        {"CNpvSm02B", 561, npv, aE2, 10, 0, none, i05, {0.01, 50}, {0.001, 10}, {0.0001, 10}, kD312},
        {"CNpvMu",
         438,
         "Parameters for Normal Pulse Voltammetry",
         npvMu,
         3.276,
         2,
         none,
         i05,
         {0.01, 50},
         {0.005, 10},
         {0.002, 10},
         kD39},
        {"CNpvMuA", 682, npv, npvMuA, 10, 0, none, i05, {0.005, 50}, {0.001, 10}, {0.0001, 10}, kD39},
        {"CNpvFy", 848, npv, npvFy, 10, 0, none, i05, {0.005, 50}, {0.001, 10}, {0.0001, 10}, kD39},
    };
    return t;
}

bool In(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// The exchange table in the notation of test::Describe, from the transcription.
std::string ExpectedExchange(const Expected& x)
{
    // The three id lists here sort controls by kind and cover the ids of every layout. An id added
    // to a layout and not listed falls through to the field branch and, if no range is known for
    // it, comes out as "?".
    const std::vector<int> checks =
        Cat(Cat(kOnIds, kScanIds), {538, 450, 1012, 1449, 531, 1206, 1701, 1702, 1703, 1704, 1697, 1698, 1699, 1700});
    const std::vector<int> lists = {321, 510, 511, 512, 513, 514, 515, 516, 517};
    // 522 is in this list too, so the potential of a single second electrode goes through the same
    // branch as the seven electrode potentials; 541 is the shared one of the All row.
    const std::vector<int> electrodes = Cat(kEIds, {541});
    std::ostringstream s;
    // The limits pass through float before printing, since the dialog members are floats, and both
    // sides of the comparison must round alike. With the stream's default six digits 3.276 still
    // prints as 3.276, and 100000 prints in full, not as an exponent.
    auto range = [&s](Range r) { s << '[' << double(float(r.lo)) << ',' << double(float(r.hi)) << ']'; };
    // One token per control, separated by single blanks. CDpvMu starts "521:c 524:c", has
    // "522:f[-2,2]" in its electrode block and "134:f[-3.276,3.276]" further on.
    for (size_t k = 0; k < x.order.size(); ++k) {
        const int id = x.order[k];
        if (k) s << ' ';
        s << id << ':';
        if (In(checks, id)) s << 'c';
        else if (In(lists, id)) s << 'l';
        else if (id == 201) s << 'r';
        else {
            s << 'f';
            // A zero limit means "as Init E": in CDpvMuA control 541 gets [-10,10], in CDpvMu it
            // gets [-2,2].
            const double el = x.electrodes > 0 ? x.electrodes : x.e;
            if (id == 134 || id == 135) range({-x.e, x.e});
            else if (In(electrodes, id)) range({-el, el});
            else if (id == 154) range(x.amplitude);
            else if (id == 153) range(x.incr);
            else if (id == 156) range(x.period);
            else if (id == 152 || id == 157 || id == 540) range(x.width);
            else if (id == 155) range(x.sample);
            else if (id == 139) range({0, 100000});
            else s << "?";
        }
    }
    return s.str();
}

// The member each control exchanges, from the member tables.
std::string MemberOf(const Expected& x, int id)
{
    // Control 1012, the On switch of electrode 1, occurs only in the orders built on Block, so it
    // marks the multi-channel classes. The distinction is needed because 521, 522 and 510 exist in
    // both kinds of dialog but exchange different members: 522 is m_fE2 in one and m_fElecE[0] in
    // the other.
    const bool multi = In(x.order, 1012);
    // Ids whose member is the same wherever they occur, so they can be answered before looking at
    // the kind of class.
    static const std::map<int, std::string> plain = {
        {134, "m_fInitE"},       {135, "m_fFinalE"},      {153, "m_fIncrE"},
        {154, "m_fAmplitude"},   {152, "m_fPulseWidth"},  {157, "m_fPulseWidth1"},
        {540, "m_fPulseWidth2"}, {155, "m_fSampleWidth"}, {156, "m_fPulsePeriod"},
        {139, "m_fQuietTime"},   {321, "m_nSensitivity"}, {450, "m_bOpenCircuitInitE"},
        {1012, "m_bE1On"},       {201, "m_nScanMode"},    {1449, "m_bIndependentCell"},
        {531, "m_bAllOn"},       {1206, "m_bAllScan"},    {517, "m_nAllSens"},
        {541, "m_fAllE"}};
    if (auto it = plain.find(id); it != plain.end()) return it->second;
    if (!multi) {
        static const std::map<int, std::string> e2 = {
            {521, "m_bE2On"}, {538, "m_bE2Scan"}, {522, "m_fE2"}, {510, "m_nE2Sens"}};
        // at() throws for an id that is in neither map, so a mistyped id in a single-channel
        // layout stops the test instead of yielding an invented name.
        return e2.at(id);
    }
    // Turns a control into an array element by its position in the id table: 514 is found at index
    // 5 of kSensIds and becomes "m_nElecSens[5]". An empty result means the id is not in that
    // table.
    auto element = [id](const std::vector<int>& ids, const char* name) -> std::string {
        auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? "" : std::string(name) + "[" + std::to_string(it - ids.begin()) + "]";
    };
    // The id tables share no id, so the first hit is the sole one and the order of the rows is
    // free. The last two tables have four entries, which makes 1704 "m_bAcCoupling[3]" and 1700
    // "m_bGain10[3]".
    for (const auto& [ids, name] :
         std::vector<std::pair<std::vector<int>, const char*>>{{kOnIds, "m_bElecOn"},
                                                               {kScanIds, "m_bElecScan"},
                                                               {kSensIds, "m_nElecSens"},
                                                               {kEIds, "m_fElecE"},
                                                               {{1701, 1702, 1703, 1704}, "m_bAcCoupling"},
                                                               {{1697, 1698, 1699, 1700}, "m_bGain10"}})
        if (std::string s = element(ids, name); !s.empty()) return s;
    // Reached by a multi-channel id found in no table; the mark matches no real member, so the
    // comparison shows it.
    return "?";
}

// "id=member<list>" of every exchanged control and the selector, sorted.
std::vector<std::string> ExpectedFields(const Expected& x)
{
    // The result is sorted and says nothing about order; ExpectedExchange covers that.
    std::vector<std::string> out;
    for (int id : x.order) {
        std::string s = std::to_string(id) + "=" + MemberOf(x, id);
        // The selector's description goes to 321 alone. Other combos, ids 510 to 517, take the
        // fixed list, so CDpvMu yields "515=m_nElecSens[4]<decades 1.e-003 to 1.e-009>".
        if (id == 321 && !x.selected.empty()) s += "<" + x.selected + ">";
        else if ((id >= 510 && id <= 517) || id == 321) s += "<" + x.list + ">";
        out.push_back(s);
    }
    // The selector has no control of its own, hence "-" in place of an id.
    if (!x.selected.empty()) out.push_back("-=m_nSensList");
    // Sorted as text, not by number: "-" comes before the digits and "1012=" before "134=".
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PulseVoltammetryDialogs, EveryClassMatchesTheSecondTranscription)
{
    const std::set<std::string> names =
        test::ExpectClassesMatch(Classes(), FindSeriesDialog, ExpectedExchange, ExpectedFields);
    // 17 differential pulse, 8 differential normal pulse and 17 normal pulse classes. The set
    // holds distinct names, so replacing one class by a repeat of another lowers the count.
    EXPECT_EQ(names.size(), 42u);
}

// The member catalogue: the multi-channel arrays have seven entries, Fy's three (four for the
// coupling and gain switches).
TEST(PulseVoltammetryDialogs, ElectrodeArraysHaveTheirLengths)
{
    // Maps a member's name to its length. Looking up a name that is absent gives 0 through
    // operator[], which fails the comparisons with 7, 4, 3 or 1.
    auto lengths = [](const char* className) {
        std::map<std::string, int> out;
        for (const MemberInfo& m : SeriesDialogMembers(className)) out[m.name] = m.length;
        return out;
    };
    for (const char* name : {"CDpvMu", "CDpvMuA", "CNpvMu", "CNpvMuA"}) {
        auto m = lengths(name);
        for (const char* array : {"m_bElecOn", "m_bElecScan", "m_nElecSens", "m_fElecE"})
            EXPECT_EQ(m[array], 7) << name;
        EXPECT_EQ(m["m_nAllSens"], 1) << name;
    }
    for (const char* name : {"CDpvFy", "CNpvFy"}) {
        auto m = lengths(name);
        // Seven On flags beside three-element arrays; the exchange block of these classes is
        // uneven in the same way.
        EXPECT_EQ(m["m_bElecOn"], 7) << name;
        for (const char* array : {"m_bElecScan", "m_nElecSens", "m_fElecE"}) EXPECT_EQ(m[array], 3) << name;
        EXPECT_EQ(m["m_bAcCoupling"], 4) << name;
        EXPECT_EQ(m["m_bGain10"], 4) << name;
        // count() is used because operator[] would create the entry it is meant to find missing.
        EXPECT_EQ(m.count("m_bAllOn"), 0u) << name;
    }
}

// ---------------------------------------------------------------- ranges

TEST(PulseVoltammetryDialogs, RangesSetTheClassesApart)
{
    // Each row names a class, the texts typed by control id and the expected message; an empty
    // message means the entry is accepted. Many rows come in pairs that type the same value into
    // two classes, one on either side of a limit, so a range copied from a neighbouring class is
    // noticed.
    ExpectTyped({
        // The faster model 02 of the first microscope series.
        {"CDpvSm02", {{156, "0.004"}}, ""},
        {"CDpvSm00", {{156, "0.004"}}, "Enter a number between 0.04 and 100."},
        {"CDpvDt02", {{156, "0.004"}}, "Enter a number between 0.04 and 100."},
        {"CDpvSm02", {{152, "0.01"}}, ""},
        {"CDpvSm00", {{152, "0.01"}}, "Enter a number between 0.02 and 10."},
        {"CDpvHh", {{155, "5"}}, ""},
        {"CDpvHh", {{155, "5.1"}}, "Enter a number between 0.0001 and 5."},
        {"CDpvPw", {{155, "10"}}, ""},
        // The first multi-channel generation: electrodes -2..2 V, Init E -3.276..3.276 V.
        {"CDpvMu", {{535, "2.1"}}, "Enter a number between -2 and 2."},
        {"CDpvMu", {{134, "3.2"}}, ""},
        {"CDpvMu", {{134, "3.3"}}, "Enter a number between -3.276 and 3.276."},
        {"CDpvMuA", {{535, "2.1"}, {134, "3.2"}}, ""},
        {"CNpvMu", {{541, "2.1"}}, "Enter a number between -2 and 2."},
        // Amplitudes: negative in the ±10 V series, from 1 mV elsewhere.
        {"CDpvWk", {{154, "-0.5"}}, ""},
        {"CDpvHh", {{154, "-0.5"}}, "Enter a number between 0.001 and 0.5."},
        {"CDpvSm02", {{154, "0.0009"}}, "Enter a number between 0.001 and 0.5."},
        // Differential normal pulse: both widths one range.
        {"CDnpvHh", {{157, "0.0002"}, {540, "0.0002"}}, ""},
        {"CDnpvPw", {{157, "0.0099"}}, "Enter a number between 0.01 and 10."},
        {"CDnpvPw", {{540, "0.0099"}}, "Enter a number between 0.01 and 10."},
        {"CDnpvHh", {{155, "0.0001"}}, ""},
        {"CDnpvWk", {{155, "0.0001"}}, "Enter a number between 0.001 and 0.5."},
        // Normal pulse: model 02 of the hand-held series pulses from 0.1 ms.
        {"CNpvHh02", {{152, "0.0001"}}, ""},
        {"CNpvHh", {{152, "0.0001"}}, "Enter a number between 0.0002 and 10."},
        {"CNpvHh02A", {{152, "0.0001"}}, "Enter a number between 0.0002 and 10."},
        {"CNpvHh02A", {{152, "0.0002"}}, ""},
        // Two bad fields: the first in exchange order is reported (Final E before Init E).
        {"CNpvPw", {{134, "11"}, {135, "12"}}, "Enter a number between -10 and 10."},
        {"CNpvHh", {{155, "6"}, {152, "0.0001"}}, "Enter a number between 0.0002 and 10."},
    });
    // Every differential normal pulse class refuses a sampling width of 0.6 s and a negative
    // amplitude.
    std::vector<Typed> everywhere;
    // The eight classes of this technique share the 0.5 upper limit for sampling and the 0.001
    // lower limit for amplitude, but the message quotes both ends, so the lower sampling limit has
    // to be known as well.
    for (const char* name :
         {"CDnpvPw", "CDnpvHh", "CDnpvHh02", "CDnpvHh2A", "CDnpvHhA", "CDnpvWk", "CDnpvBpB", "CDnpvBpC"}) {
        // The four classes with "Hh" in their name sample from 0.0001, the other four from 0.001.
        const bool handHeld = std::string(name).find("Hh") != std::string::npos;
        everywhere.push_back(
            {name,
             {{155, "0.6"}},
             handHeld ? "Enter a number between 0.0001 and 0.5." : "Enter a number between 0.001 and 0.5."});
        // The ±10 V classes are included: CDpvWk takes a negative amplitude, CDnpvWk does not.
        everywhere.push_back({name, {{154, "-0.001"}}, "Enter a number between 0.001 and 0.5."});
    }
    ExpectTyped(everywhere);
}

// ---------------------------------------------------------------- lists chosen by the caller

TEST(PulseVoltammetryDialogs, SensitivityListsFollowTheCallersSelector)
{
    ScriptedHost host;
    host.Install();
    // `count` 0 with no rows describes a selector value for which the combo stays empty.
    struct Case {
        const char* className;
        int selector; // -1: the constructor's
        int count;
        std::vector<std::pair<int, const char*>> rows; // (index, text)
    };
    // In the Wk classes 0 picks the ladder and other values, 1 and 7 here, the second list, also
    // 34 rows long but starting at 2.e-001; so the texts have to be compared, not just the count.
    // In the Bp classes 1 and 2 have lists while 0 and 3 give none.
    const Case cases[] = {
        {"CDpvWk", -1, 34, {{0, "1.e-001"}, {1, "5.e-002"}, {33, "1.e-012"}}},
        {"CDpvWk", 1, 34, {{0, "2.e-001"}, {3, "1.e-002"}}},
        {"CDpvWk", 7, 34, {{0, "2.e-001"}, {3, "1.e-002"}}},
        {"CNpvWk", 0, 34, {{2, "2.e-002"}}},
        {"CNpvWk", 1, 34, {{2, "4.e-002"}}},
        {"CDnpvWk", 1, 34, {{0, "2.e-001"}}},
        {"CDnpvWk", 0, 34, {{0, "1.e-001"}}},
        {"CNpvBp", -1, 12, {{0, "1.e-001"}, {11, "1.e-012"}}},
        {"CDpvBp", -1, 12, {{0, "1.e-001"}, {11, "1.e-012"}}},
        {"CDpvBp", 2, 34, {{1, "5.e-002"}}},
        {"CNpvBp", 0, 0, {}},
        {"CDpvBp", 3, 0, {}},
    };
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        // A new dialog for each case, so that a selector of -1 really meets the constructor's
        // value and not one left by an earlier case.
        auto d = e->make();
        // These point into the dialog's own members, so values can be set before it opens and read
        // after it closes, as long as `d` lives.
        int* selector = nullptr;
        int* sens = nullptr;
        for (const DialogMember& m : d->Members()) {
            if (m.name == "m_nSensList") selector = m.ints[0];
            if (m.name == "m_nSensitivity") sens = m.ints[0];
        }
        ASSERT_NE(selector, nullptr);
        ASSERT_NE(sens, nullptr);
        if (c.selector >= 0) *selector = c.selector;
        // Kept before the dialog runs, to prove afterwards that the exchange left the selector
        // alone.
        const int shown = *selector;
        *sens = 0;
        // The script has to be queued before DoModal, which plays it.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&c, shown](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCount(), c.count) << c.className << " " << shown;
                                 for (const auto& [index, text] : c.rows)
                                     EXPECT_EQ(dd.Item(321).GetItemText(index), text) << c.className << " " << shown;
                                 // m_nSensitivity was set to 0, so the first row is selected if
                                 // there is one; with an empty list there is nothing to select and
                                 // the combo reports -1.
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), c.count ? 0 : -1) << c.className;
                                 // OK closes the dialog only when the fields pass their ranges, so
                                 // they are filled first; otherwise the IDOK check below would
                                 // fail for reasons unrelated to the list.
                                 test::TypeMinimums(dd);
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c.className;
        // An empty list comes back without a choice; the selector is the caller's alone.
        EXPECT_EQ(*sens, c.count ? 0 : -1) << c.className;
        EXPECT_EQ(*selector, shown) << c.className;
    }
}

// ---------------------------------------------------------------- electrodes 2 to 8

// The members of a dialog by name.
std::map<std::string, DialogMember> MembersOf(CTechniqueDialog& d)
{
    // The entries are copies, but their `ints` and `reals` still point into the dialog, so writing
    // through them changes it. The dialog must outlive the map. A misspelt name yields an empty
    // entry rather than an error, so names must be exact.
    std::map<std::string, DialogMember> m;
    for (DialogMember& x : d.Members()) m[x.name] = x;
    return m;
}

TEST(PulseVoltammetryDialogs, AllRowAtOpenFollowsTheElectrodes)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CDpvMu", "CDpvMuA", "CNpvMu", "CNpvMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // Seven and six electrodes on: the second case leaves just the last one off, the smallest
        // difference that must clear All On.
        for (int on : {7, 6}) {
            auto d = e->make();
            auto m = MembersOf(*d);
            for (size_t k = 0; k < 7; ++k) {
                *m["m_bElecOn"].ints[k] = k < size_t(on) ? 1 : 0;
                *m["m_nElecSens"].ints[k] = 5;
                *m["m_fElecE"].reals[k] = 0.5f;
            }
            // The electrodes were given sensitivity 5 and potential 0.5, values unlike those
            // expected of the All row, so a row that copied them would be caught.
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([on, name](Dialog& dd) {
                                     // All On is ticked when the seven flags are set; one missing
                                     // flag is enough to clear it.
                                     EXPECT_EQ(dd.Item(531).GetCheck(), on == 7 ? 1 : 0) << name << " " << on;
                                     EXPECT_EQ(dd.Item(1206).GetCheck(), 0) << name;
                                     // All sensitivity at "1.e-006" and E2-8 at 0 whatever the
                                     // electrodes hold.
                                     EXPECT_EQ(dd.Item(517).GetCurSel(), 3) << name;
                                     EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006") << name;
                                     EXPECT_EQ(dd.GetItemText(541), "0") << name;
                                 })
                                 .Cancel());
            d->DoModal();
        }
    }
    // The caller's All sensitivity is shown; every electrode scanning opens All Scan ticked
    // and the potentials disabled; clearing All Scan enables them again.
    CNpvMuA d;
    // Row 1 differs from row 3, which the loop above saw in a dialog left as constructed.
    d.m_nAllSens = 1;
    d.m_bElecScan.fill(1);
    host.QueueDialog(DialogScript(682)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(517).GetCurSel(), 1);
                             EXPECT_EQ(dd.Item(1206).GetCheck(), 1);
                             // The range check aside, a scanning electrode has no fixed potential
                             // to enter, so its field is disabled.
                             for (int id : kEIds) EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                         })
                         .Click(1206)
                         .Do([](Dialog& dd) {
                             for (int id : kEIds) EXPECT_TRUE(dd.Item(id).IsEnabled()) << id;
                             for (int id : kScanIds) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << id;
                         })
                         .Cancel());
    d.DoModal();
    // The dialog was cancelled and the flags are still cleared: the All Scan click writes to the
    // members at once and does not wait for OK.
    for (int v : d.m_bElecScan) EXPECT_EQ(v, 0);
}

// Both generations keep what the user typed: an All click sets its seven elements and shows
// only them.
TEST(PulseVoltammetryDialogs, AllRowKeepsTypedFieldsInBothGenerations)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CDpvMu", "CDpvMuA", "CNpvMu", "CNpvMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // `what` is the label in failure messages and also decides which array is checked at the
        // end, so the two places must use the same text.
        struct Act {
            const char* what;
            std::function<void(DialogScript&)> act;
        };
        // One action per column of the All row: sensitivity, On, Scan, and the "^" click that
        // hands the shared potential to the electrodes.
        const Act acts[] = {
            {"517", [](DialogScript& s) { s.Select(517, 4); }},
            {"531", [](DialogScript& s) { s.Click(531); }},
            {"1206",
             [](DialogScript& s) {
                 // Ticking All Scan ticks the seven Scan boxes and disables their potentials in
                 // the same step.
                 s.Click(1206).Do([](Dialog& dd) {
                     for (int id : kEIds) EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
                     for (int id : kScanIds) EXPECT_EQ(dd.Item(id).GetCheck(), 1) << id;
                 });
             }},
            {"^",
             [](DialogScript& s) {
                 // Electrode 2 is set to scan first, so its potential is disabled when control
                 // 1760 copies the 0.5. The check expects the copy to reach that field too, and
                 // the field to stay disabled.
                 s.Click(1199).SetText(541, "0.5").Click(1760).Do([](Dialog& dd) {
                     EXPECT_FALSE(dd.Item(522).IsEnabled());
                     for (int id : kEIds) EXPECT_EQ(dd.GetItemText(id), "0.5") << id;
                 });
             }},
        };
        for (const Act& a : acts) {
            SCOPED_TRACE(std::string(name) + " " + a.what);
            auto d = e->make();
            DialogScript script(e->templateId);
            // Init E is typed after the minimums, which would overwrite it otherwise. At this
            // point 0.7 exists in the control alone and not yet in the member, so an All click
            // that refreshed the whole dialog from its members would lose it.
            script.Do([](Dialog& dd) { test::TypeMinimums(dd); }).SetText(134, "0.7");
            a.act(script);
            script.Do([](Dialog& dd) { EXPECT_EQ(dd.GetItemText(134), "0.7"); }).Ok();
            // Clears what the previous run left, so the message printed on failure belongs to this
            // run.
            host.ClearRecords();
            host.QueueDialog(std::move(script));
            ASSERT_EQ(d->DoModal(), platform::IDOK) << host.LastMessageText();
            auto m = MembersOf(*d);
            // Compared with a float literal because the member is a float; the double 0.7 would
            // not be equal to it.
            EXPECT_EQ(*m["m_fInitE"].reals[0], 0.7f);
            const std::string what = a.what;
            for (size_t k = 0; k < 7; ++k) {
                // Row 4 was chosen in the All combo, and the seven slots must hold it after OK.
                if (what == "517") { EXPECT_EQ(*m["m_nElecSens"].ints[k], 4) << k; }
                if (what == "531") { EXPECT_EQ(*m["m_bElecOn"].ints[k], 1) << k; }
                if (what == "1206") { EXPECT_EQ(*m["m_bElecScan"].ints[k], 1) << k; }
                if (what == "^") { EXPECT_EQ(*m["m_fElecE"].reals[k], 0.5f) << k; }
            }
        }
    }
}

// The sensitivity slots follow the combos: electrode 6's combo 514 is slot 5, electrode 7's
// combo 515 slot 4.
TEST(PulseVoltammetryDialogs, ElectrodesSixAndSevenKeepTheirSlots)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CDpvMu", "CNpvMu", "CNpvMuA", "CDpvMuA"}) {
        // Each combo is tested in its own run. Changing both at once with the same text could not
        // show two crossed slots.
        for (const auto& [combo, slot] : {std::pair{514, 5}, std::pair{515, 4}}) {
            const TechniqueDialogEntry* e = FindSeriesDialog(name);
            auto d = e->make();
            int* sens[7] = {};
            for (const DialogMember& m : d->Members())
                if (m.name == "m_nElecSens")
                    for (size_t k = 0; k < 7; ++k) sens[k] = m.ints[k];
            // The last slot being set shows that the array was found, and guards the writes
            // through the pointers below.
            ASSERT_NE(sens[6], nullptr);
            // Distinct values 0 to 6, each a valid row of the seven-row list, make a swap of two
            // slots visible.
            for (int k = 0; k < 7; ++k) *sens[k] = k; // each slot shown in its own combo
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([](Dialog& dd) {
                                     EXPECT_EQ(dd.Item(514).GetCurSel(), 5);
                                     EXPECT_EQ(dd.Item(515).GetCurSel(), 4);
                                     test::TypeMinimums(dd);
                                 })
                                 .SelectText(combo, "1.e-005")
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name;
            // "1.e-005" is row 2. For combo 514 the slots must end as 0 1 2 3 4 2 6, for combo 515
            // as 0 1 2 3 2 5 6.
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(*sens[k], k == slot ? 2 : k) << name << " combo " << combo << " slot " << k;
        }
    }
}

TEST(PulseVoltammetryDialogs, FyExchangesCouplingAndGainElectrodeByElectrode)
{
    for (const char* name : {"CNpvFy", "CDpvFy"}) {
        auto d = FindSeriesDialog(name)->make();
        std::vector<int> last;
        // Reads the order from the dialog's bindings without opening it.
        for (const platform::Binding& b : d->GetBindings().List()) last.push_back(b.controlId);
        // Must come before the erase, since end() - 8 is not a valid position in a shorter list.
        ASSERT_GE(last.size(), 8u);
        last.erase(last.begin(), last.end() - 8);
        EXPECT_EQ(last, (std::vector<int>{1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700})) << name;
    }
    // Scan of electrodes 2 to 4 toggles their potentials.
    ScriptedHost host;
    host.Install();
    CNpvFy d;
    // Slot 1 is electrode 3, with Scan box 1200 and potential 535. The clicks below set slot 0 and
    // clear slot 1, so both directions are seen in one run and each must touch its own potential
    // alone.
    d.m_bElecScan[1] = 1;
    host.QueueDialog(DialogScript(848)
                         .Do([](Dialog& dd) {
                             EXPECT_TRUE(dd.Item(522).IsEnabled());
                             EXPECT_FALSE(dd.Item(535).IsEnabled());
                         })
                         .Click(1199)
                         .Click(1200)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(522).IsEnabled());
                             EXPECT_TRUE(dd.Item(535).IsEnabled());
                         })
                         .Cancel());
    d.DoModal();
    // As with All Scan, the flags hold the clicked state although the dialog was cancelled.
    EXPECT_EQ(d.m_bElecScan[0], 1);
    EXPECT_EQ(d.m_bElecScan[1], 0);
}

// ---------------------------------------------------------------- the "Electrode 2" group

TEST(PulseVoltammetryDialogs, SecondElectrodeOpensBareAndScanDisablesItsPotential)
{
    ScriptedHost host;
    host.Install();
    // The sixteen classes whose order contains control 538; the layouts differ in where the group
    // stands, not in how it behaves.
    for (const char* name :
         {"CDnpvHh02", "CDnpvHh2A", "CDnpvBpB", "CDnpvBpC", "CDpvHh02", "CDpvHh02A", "CDpvBpB", "CDpvDt02", "CDpvSm02",
          "CDpvSm02B", "CNpvHh02", "CNpvHh02A", "CNpvBpB", "CNpvDt02", "CNpvSm02", "CNpvSm02B"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(521).GetCheck(), 0) << name;
                                 EXPECT_EQ(dd.Item(538).GetCheck(), 0) << name;
                                 EXPECT_TRUE(dd.Item(522).IsEnabled()) << name;
                                 EXPECT_EQ(dd.GetItemText(522), "0") << name;
                                 // Nothing is selected although the next line shows that the list
                                 // has rows: the sensitivity of the second electrode is left for
                                 // the user to choose.
                                 EXPECT_EQ(dd.Item(510).GetCurSel(), -1) << name;
                                 EXPECT_GT(dd.Item(510).GetCount(), 0) << name;
                                 test::TypeMinimums(dd);
                                 // Typed after the minimums so that it is not overwritten, and
                                 // before the Scan click, which disables the field.
                                 dd.SetItemText(522, "0.25");
                             })
                             .Click(538)
                             .Do([name](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()) << name; })
                             .Ok());
        // The dialog closes with OK while 510 may still have no choice made by the user; the test
        // makes none.
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
        auto m = MembersOf(*d);
        EXPECT_EQ(*m["m_bE2Scan"].ints[0], 1) << name;
        // The disabled potential is still exchanged.
        EXPECT_EQ(*m["m_fE2"].reals[0], 0.25f) << name;
    }
    // "Open Circuit at Initial E" is stored through the exchange alone.
    for (const char* name : {"CDnpvPw", "CDnpvWk", "CDnpvBpB", "CDnpvBpC"}) {
        // The four classes whose exchange order starts with 450.
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId).Do([](Dialog& dd) { test::TypeMinimums(dd); }).Click(450).Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
        EXPECT_EQ(*MembersOf(*d)["m_bOpenCircuitInitE"].ints[0], 1) << name;
    }
    // Opened with Scan set, the potential starts disabled.
    CNpvDt02 d;
    // Set before opening, so the disabled state comes from the dialog's start and not from a
    // click.
    d.m_bE2Scan = 1;
    host.QueueDialog(DialogScript(209).Do([](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()); }).Cancel());
    d.DoModal();
    CDpvHh02A hh;
    hh.m_bE2Scan = 1;
    // The way back: clearing Scan enables the potential again, and the flag is 0 after Cancel
    // because the click stored it.
    host.QueueDialog(DialogScript(613)
                         .Do([](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()); })
                         .Click(538)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(522).IsEnabled()); })
                         .Cancel());
    hh.DoModal();
    EXPECT_EQ(hh.m_bE2Scan, 0);
}

} // namespace
} // namespace qrx

/*
 * Builds the tables and constructors of the current ramp, multi-current step and sonication
 * dialogs. CpcrTable and CpcsTable each expand a short class description into a table, while the
 * sonication table is written out once. The sequence of rows is the display order; the number
 * given to each row is its exchange position, computed from a few base values where classes
 * differ. The tables are function-local statics that the constructors pass on by reference.
 */
#include "series/pulse_step_dialogs/current_step_dialogs.h"

#include <string>
#include <vector>

#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/step_dialogs.h"

namespace qrx {

namespace {

constexpr int kIdInitCurrent = 449;
constexpr int kIdFinalCurrent = 450;
constexpr int kIdCurrentScanRate = 137;
constexpr int kIdCycles = 128;
constexpr int kIdStepsSampleInterval = 1095;
constexpr int kIdApplyCh1 = 1744;
constexpr int kIdApplyAll = 1752;
constexpr int kIdSonicCurrent = 458;
constexpr int kIdOnTime = 524;
constexpr int kIdOffTime = 525;
constexpr int kIdSonicTime = 526;
constexpr int kIdSonicIntensity = 1392;
constexpr int kIdCurrentOff = 201;
constexpr int kIdCurrentOn = 202;

// ---------------------------------------------------------------- current ramp

struct CpcrClass {
    int templateId;
    double current; // initial and final current -current..current
    double siLow;   // data storage interval siLow..32
    // Range of the current scan rate, in A/s.
    double rateLow, rateHigh;
    bool intervalAndRateFirst; // the storage interval and the scan rate exchanged before the currents
};

// Builds a ramp table whose display order is the same for each class; only the ranges and the
// exchange positions change.
DialogTable<CpcrFields> CpcrTable(const CpcrClass& c)
{
    using F = CpcrFields;
    using R = Rows<F>;
    // Exchange positions: high and low E first, then either the currents or the interval and rate.
    const int currents = c.intervalAndRateFirst ? 5 : 3, interval = c.intervalAndRateFirst ? 3 : 5;
    // Without the flag the currents take 3 and 4, the interval 5 and the rate 6; with it the
    // interval takes 3, the rate 4 and the currents 5 and 6. Either way 1..6 are used once each.
    return {c.templateId,
            "Chronopotentiometry with Current Ramp Parameters",
            232,
            99,
            {
                R::Real(kIdInitCurrent, "&Initial Current (A) ...................", -c.current, c.current, currents,
                        QRX_MEMBER(F, m_fInitCurrent)),
                R::Real(kIdFinalCurrent, "&Final Current (A) ....................", -c.current, c.current, currents + 1,
                        QRX_MEMBER(F, m_fFinalCurrent)),
                R::Real(kIdCurrentScanRate, "Current Scan Rate (A/s) .......", c.rateLow, c.rateHigh, interval + 1,
                        QRX_MEMBER(F, m_fCurrentScanRate)),
                R::Real(kIdHighE, "&High E Limit (V) .....................", -10, 10, 1, QRX_MEMBER(F, m_fHighE)),
                R::Real(kIdLowE, "&Low E Limit (V) .....................", -10, 10, 2, QRX_MEMBER(F, m_fLowE)),
                R::Real(kIdSampleInterval, "&Data Storage Intvl (sec) .......", c.siLow, 32, interval,
                        QRX_MEMBER(F, m_fSampleInterval)),
                R::Buttons(platform::IDOK),
            }};
}

// ---------------------------------------------------------------- multi-current steps

struct CpcsClass {
    int templateId;
    const char* caption;
    double current;            // step currents -current..current
    // The separate lower bound lets step 1 demand a real duration while later steps may be 0.
    double firstTime, maxTime; // step 1 time firstTime..maxTime, later steps 0..maxTime
    double siLow, siHigh;      // sample interval
    double e;                  // high and low E -e..e
    bool timesFirst;           // the times exchanged before the currents, the currents last
    bool channels;             // the battery tester's "Also apply to" group
};

// Builds a table of twelve current and time pairs, then the limits, cycles and interval, and for
// the battery tester the channel group.
DialogTable<CpcsFields> CpcsTable(const CpcsClass& c)
{
    using F = CpcsFields;
    using R = Rows<F>;
    // Exchange positions: the cycles, then the currents (2..13) and times (14..25), the
    // interval and the limits; or the cycles, times (2..13), interval, limits, currents (17..28).
    const int currentBase = c.timesFirst ? 17 : 2, timeBase = c.timesFirst ? 2 : 14, interval = c.timesFirst ? 14 : 26;
    // The first row opens the four columns that the loop below fills.
    DialogTable<F> t{c.templateId, c.caption, 530, 200, {R::Columns(4)}};
    auto& rows = t.rows;
    for (int n = 0; n < 12; ++n) {
        // Breaks before steps 4, 7 and 10 (n = 3, 6, 9), giving four columns of three steps. The
        // test for n > 0 prevents a break before step 1.
        if (n > 0 && n % 3 == 0) rows.push_back(R::NextColumn());
        rows.push_back(R::Group("Step " + std::to_string(n + 1)));
        // Both label variants, here and for the time, read the same apart from the number of dots.
        rows.push_back(R::Real(kStepLevelIds[n], n < 5 ? "Step i (A) .............." : "Step i (A) .............",
                               -c.current, c.current, currentBase + n, QRX_ELEMENT(F, m_fStepCurrent, n)));
        // In CpcsBtTable, for instance, step 1 accepts 1..100000 s and step 2 accepts 0..100000 s.
        rows.push_back(R::Real(kStepTimeIds[n], n < 6 ? "Step Time (s) ......." : "Step Time (s) ........",
                               n == 0 ? c.firstTime : 0, c.maxTime, timeBase + n, QRX_ELEMENT(F, m_fStepTime, n)));
        rows.push_back(R::EndGroup());
    }
    rows.push_back(R::EndColumns());
    rows.push_back(R::Columns(3));
    // The limits follow the interval in both orders: at 27 and 28 when the currents come first, at
    // 15 and 16 when the times do. The shorter captions go with the layout that also holds the
    // channel group.
    rows.push_back(R::Real(kIdHighE, c.channels ? "&High E Limit (V) :" : "&High E Limit (V) ....", -c.e, c.e,
                           interval + 1, QRX_MEMBER(F, m_fHighE)));
    rows.push_back(R::Real(kIdLowE, c.channels ? "&Low E Limit (V) :" : "&Low E Limit (V) .....", -c.e, c.e,
                           interval + 2, QRX_MEMBER(F, m_fLowE)));
    rows.push_back(R::NextColumn());
    rows.push_back(R::Whole(kIdCycles, c.channels ? "No. of Cycles ..." : "No. of Cycles .......", 1, 10000, 1,
                            QRX_MEMBER(F, m_nCycles)));
    rows.push_back(R::Real(kIdStepsSampleInterval, c.channels ? "Smpl Intv (s) ...." : "Smpl Intv (s) .........",
                           c.siLow, c.siHigh, interval, QRX_MEMBER(F, m_fSampleInterval)));
    // The third column opened above is filled only when this group exists.
    if (c.channels) {
        rows.push_back(R::NextColumn());
        rows.push_back(R::Group("Also apply to"));
        // Channels start at 29 because both exchange orders end at 28: with the low limit in one,
        // with the current of step 12 in the other. CH8 gets 36, so "All" is 37; a further field
        // in the orders would shift them all.
        for (int k = 0; k < 8; ++k)
            rows.push_back(
                R::Check(kIdApplyCh1 + k, "CH" + std::to_string(k + 1), 29 + k, QRX_ELEMENT(F, m_bApplyCh, k))
                    .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                    .As(RowRole::ChannelCheck));
        rows.push_back(R::Check(kIdApplyAll, "All", 37, QRX_MEMBER(F, m_bApplyAll)).As(RowRole::ChannelAll));
        rows.push_back(R::EndGroup());
    }
    rows.push_back(R::EndColumns());
    // Not a visible control: it supplies the number of the current channel to the dialog, and is
    // needed only with the channel group.
    if (c.channels) rows.push_back(R::Member(QRX_MEMBER(F, m_nCurrentChannel)).As(RowRole::CurrentChannel));
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

} // namespace

// Read by position: template 470, currents -2..2 A, interval from 0.002 s, rate 1e-10..0.1 A/s,
// currents exchanged before interval and rate.
const DialogTable<CpcrFields>& CpcrPwTable()
{
    static const auto t = CpcrTable({470, 2, 0.002, 1e-10, 0.1, false});
    return t;
}
// The one ramp table that exchanges the interval and the rate before the currents.
const DialogTable<CpcrFields>& CpcrWkTable()
{
    static const auto t = CpcrTable({186, 2, 0.0001, 1e-10, 0.1, true});
    return t;
}
// Narrower ranges: currents within 0.005 A and rates from 1e-12 to 0.001 A/s.
const DialogTable<CpcrFields>& CpcrSmBTable()
{
    static const auto t = CpcrTable({577, 0.005, 0.0001, 1e-12, 0.001, false});
    return t;
}

// The one step table that exchanges the times before the currents, which puts the currents at
// 17..28.
const DialogTable<CpcsFields>& CpcsTable()
{
    static const auto t =
        CpcsTable({512, "Multi-Current Steps Parameters", 2, 0.001, 10000, 0.0001, 1, 10, true, false});
    return t;
}
// Battery tester variant: currents up to 3 A, limits of 5 V, interval 0.2..500 s, and the channel
// group switched on.
const DialogTable<CpcsFields>& CpcsBtTable()
{
    static const auto t =
        CpcsTable({890, "Parameters for Multi-Current Steps", 3, 1, 100000, 0.2, 500, 5, false, true});
    return t;
}
// Shares the time, interval and potential ranges of CpcsTable's first class, 512, but limits the
// currents to 0.01 A and exchanges them before the times.
const DialogTable<CpcsFields>& CpcsSmBTable()
{
    static const auto t =
        CpcsTable({573, "Multi-Current Steps Parameters", 0.01, 0.001, 10000, 0.0001, 1, 10, false, false});
    return t;
}

const DialogTable<SonicFields>& SonicWkBTable()
{
    using F = SonicFields;
    using R = Rows<F>;
    // Positions are set by hand and differ from the display order: the sample interval is the
    // sixth row but is exchanged second, right after the current. The radio pair shares one member
    // and one position, 8.
    static const DialogTable<F> t{
        666,
        "Parameters for CP with Sonication",
        216,
        140,
        {
            R::Real(kIdSonicCurrent, "Current (A) .......................", -0.25, 0.25, 1, QRX_MEMBER(F, m_fCurrent)),
            R::Real(kIdOnTime, "On Timer (s) ....................", 0.1, 30, 3, QRX_MEMBER(F, m_fOnTime)),
            R::Real(kIdOffTime, "Off Timer (s) ....................", 0.1, 30, 4, QRX_MEMBER(F, m_fOffTime)),
            R::Real(kIdSonicTime, "Sonication Timer (s) ........", 0.05, 25, 5, QRX_MEMBER(F, m_fSonicTime)),
            R::Real(kIdSonicIntensity, "Sonication Intensity (%) ...", 0, 100, 6, QRX_MEMBER(F, m_fSonicIntensity)),
            R::Real(kIdSampleInterval, "Sample Interval (s) ..........", 0.005, 1, 2, QRX_MEMBER(F, m_fSampleInterval)),
            R::Whole(kIdCycles, "Number of Cycles ...........", 1, 65000, 7, QRX_MEMBER(F, m_nCycles)),
            R::Group("Sonication On When"),
            R::Radio(kIdCurrentOff, "Current Off", 8, QRX_MEMBER(F, m_nSonicOnWhen)),
            R::RadioNext(kIdCurrentOn, "Current On"),
            R::EndGroup(),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

namespace {

// The sonication template: OK and Cancel only.
platform::DialogTemplate SonicTemplate()
{
    platform::DialogTemplate tmpl = BuildTemplate(SonicWkBTable());
    // Removes the Help button by its id from the built template; the table is not touched, and
    // nothing happens if the id is absent.
    std::erase_if(tmpl.controls, [](const platform::ControlTemplate& c) { return c.id == platform::ID_HELP; });
    return tmpl;
}

} // namespace

CCpcrPw::CCpcrPw() : CTableDialog<CpcrFields>(CpcrPwTable()) {}
CCpcrWk::CCpcrWk() : CTableDialog<CpcrFields>(CpcrWkTable()) {}
CCpcrSmB::CCpcrSmB() : CTableDialog<CpcrFields>(CpcrSmBTable()) {}
CCpcs::CCpcs() : CTableDialog<CpcsFields>(CpcsTable()) {}
CCpcsBt::CCpcsBt() : CTableDialog<CpcsFields>(CpcsBtTable()) {}
CCpcsSmB::CCpcsSmB() : CTableDialog<CpcsFields>(CpcsSmBTable()) {}
// Passes its own template beside the table. SonicTemplate fetches the table itself, so the order
// in which the two arguments are evaluated does not matter.
CSonicWkB::CSonicWkB() : CTableDialog<SonicFields>(SonicWkBTable(), SonicTemplate()) {}

} // namespace qrx

/*
 * Builds the field tables of eight open circuit potential dialogs from one short description each.
 * A dialog's constructor asks its table function for the table, which OcptTable assembles on the
 * first call and a function-local static keeps for later dialogs. The order in which rows are
 * pushed is their sequence in the table, while the number given with a field is its place in the
 * data exchange, so the two can differ. The tables bind members of the same OcptFields, and a
 * class simply has no row for a member it does not use.
 */
#include "series/pulse_step_dialogs/ocpt_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = OcptFields;
using R = Rows<F>;
using Row = FieldRow<F>;

constexpr int kIdRunTime = 158;
constexpr int kIdQcmOn = 1113;
constexpr int kIdE1On = 1012;
// The On boxes need a lookup because their ids have a gap at 529; the coupling and gain ids are a
// base plus k.
constexpr int kOn5to8[4] = {526, 527, 528, 530};

enum class Extra { None, Qcm, Fy, Bt };

// Filled by position in the table functions below, so a field inserted before extra shifts the
// values that follow it. extra is last and has a default, which lets a class without extras leave
// it out.
struct OcptClass {
    int templateId;
    const char* caption;
    double high, low;     // the limits: -high..high, -low..low
    double siLow, siHigh; // siHigh 0: no sample interval
    double runLow;
    Extra extra = Extra::None;
};

// For template 496 the high limit accepts -5..5 and the low limit -2.4..2.4, at positions 1 and 2,
// followed by the sample interval at 3 and the run time at 4. The extras use fixed positions from
// 5 on, which continue this order only when the class has a sample interval.
DialogTable<F> OcptTable(const OcptClass& c)
{
    const bool si = c.siHigh > 0;
    // Exchange: high, low, sample interval, run time, then the extras; without a sample
    // interval the run time comes first.
    const int runOrder = si ? 4 : 1;
    const int limitsFrom = si ? 1 : 2;
    DialogTable<F> t{c.templateId, c.caption, 218, 75, {}};
    auto& rows = t.rows;
    rows.push_back(
        R::Real(kIdRunTime, "Run &Time (sec) ..............", c.runLow, 500000, runOrder, QRX_MEMBER(F, m_fRunTime)));
    if (si)
        rows.push_back(R::Real(kIdSampleInterval, "S&ample Interval (sec) .....", c.siLow, c.siHigh, 3,
                               QRX_MEMBER(F, m_fSampleInterval)));
    rows.push_back(
        R::Real(kIdHighE, "&High E Limit (V) ..............", -c.high, c.high, limitsFrom, QRX_MEMBER(F, m_fHighE)));
    rows.push_back(
        R::Real(kIdLowE, "&Low E Limit (V) ..............", -c.low, c.low, limitsFrom + 1, QRX_MEMBER(F, m_fLowE)));
    switch (c.extra) {
    case Extra::Fy:
        // Per electrode AC coupling, gain and On (5..16), then E1 On (17).
        rows.push_back(R::Check(kIdE1On, "E1 On", 17, QRX_MEMBER(F, m_bE1On)));
        // Each electrode takes three consecutive positions: k = 1 is electrode 6, with ids 1702,
        // 1698 and 527 at positions 8, 9 and 10. An even k starts a new pair of columns and an odd
        // k moves to its second column, so 5 sits beside 6 and 7 beside 8.
        for (int k = 0; k < 4; ++k) {
            if (k % 2 == 0) rows.insert(rows.end(), {R::EndColumns(), R::Columns(2)});
            else rows.push_back(R::NextColumn());
            rows.insert(rows.end(), {
                                        R::Group("Electrode " + std::to_string(k + 5)),
                                        R::Check(1701 + k, "AC Coupling", 5 + 3 * k, QRX_ELEMENT(F, m_bAcCoupling, k)),
                                        R::Check(1697 + k, "Gain 10", 6 + 3 * k, QRX_ELEMENT(F, m_bGain10, k)),
                                        R::Check(kOn5to8[k], "On", 7 + 3 * k, QRX_ELEMENT(F, m_bElecOn5to8, k)),
                                    });
        }
        rows.push_back(R::EndColumns());
        break;
    case Extra::Bt:
        rows.push_back(R::Group("Also apply to"));
        // CH1 to CH8 take ids 1744 to 1751 and positions 5 to 12, so All follows with 1752 and 13.
        for (int k = 0; k < 8; ++k)
            rows.push_back(R::Check(1744 + k, "CH" + std::to_string(k + 1), 5 + k, QRX_ELEMENT(F, m_bApplyCh, k))
                               .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                               .As(RowRole::ChannelCheck));
        rows.push_back(R::Check(1752, "All", 13, QRX_MEMBER(F, m_bApplyAll)).As(RowRole::ChannelAll));
        rows.push_back(R::EndGroup());
        break;
    default: break;
    }
    rows.push_back(R::Buttons(platform::IDOK));
    if (c.extra == Extra::Qcm)
        rows.push_back(R::Check(kIdQcmOn, "QCM On When SI >= 0.005 s", 5, QRX_MEMBER(F, m_bQcmOn)));
    // This row has neither a control id nor an exchange position; it only tells the table which
    // member holds the current channel.
    if (c.extra == Extra::Bt) rows.push_back(R::Member(QRX_MEMBER(F, m_nCurrentChannel)).As(RowRole::CurrentChannel));
    return t;
}

constexpr const char* kTimeParameters = "Open Circuit Potential - Time Parameters";
constexpr const char* kParametersFor = "Parameters for Open Circuit Potential - Time";

} // namespace

// The static is initialized once, even if first calls overlap, and lives until the program ends,
// so the returned reference stays valid for every dialog.
const DialogTable<F>& COcptPwTable()
{
    static const auto t = OcptTable({463, kTimeParameters, 10, 10, 0.002, 50, 1});
    return t;
}
const DialogTable<F>& COcptHhTable()
{
    static const auto t = OcptTable({496, kParametersFor, 5, 2.4, 0.002, 10, 1});
    return t;
}
const DialogTable<F>& COcptFyTable()
{
    static const auto t = OcptTable({849, kTimeParameters, 10, 10, 0.000001, 50, 0.001, Extra::Fy});
    return t;
}
const DialogTable<F>& COcptBtTable()
{
    static const auto t = OcptTable({856, "Open Circuit Potential Parameters", 5, 5, 0.2, 20, 10, Extra::Bt});
    return t;
}
const DialogTable<F>& COcptQzATable()
{
    static const auto t =
        OcptTable({759, "Parameters for Open Circuit Potential vs Time", 10, 10, 0.0025, 50, 1, Extra::Qcm});
    return t;
}
const DialogTable<F>& COcptQzbTable()
{
    static const auto t = OcptTable({833, kTimeParameters, 10, 10, 0.000001, 50, 0.001, Extra::Qcm});
    return t;
}
// A siHigh of 0 drops the sample interval row and leaves siLow unread; the run time then moves to
// position 1 and the limits to 2 and 3.
const DialogTable<F>& COcptWkTable()
{
    static const auto t = OcptTable({341, kTimeParameters, 10, 10, 0, 0, 0.1});
    return t;
}
const DialogTable<F>& COcptWkaTable()
{
    static const auto t = OcptTable({446, kParametersFor, 10, 10, 0.0025, 50, 1});
    return t;
}

COcptPw::COcptPw() : CTableDialog<F>(COcptPwTable()) {}
COcptHh::COcptHh() : CTableDialog<F>(COcptHhTable()) {}
COcptFy::COcptFy() : CTableDialog<F>(COcptFyTable()) {}
COcptBt::COcptBt() : CTableDialog<F>(COcptBtTable()) {}
COcptQzA::COcptQzA() : CTableDialog<F>(COcptQzATable()) {}
COcptQzb::COcptQzb() : CTableDialog<F>(COcptQzbTable()) {}
COcptWk::COcptWk() : CTableDialog<F>(COcptWkTable()) {}
COcptWka::COcptWka() : CTableDialog<F>(COcptWkaTable()) {}

} // namespace qrx

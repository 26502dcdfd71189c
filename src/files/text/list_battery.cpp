// The battery test listing: rows, turns, hold rows and the two summaries.
#include "files/text/list_battery.h"

#include <algorithm>
#include <cmath>

#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr double kSecondsPerHour = 3600.0;
// A potential this close to a limit at a turn is recorded as the limit.
constexpr double kLimitSnap = 0.02;

using platform::TruncInt;

} // namespace

// Sets the starting direction and turns the hold times into row counts. Discharge (state 0)
// carries a negative current from here on, charge a positive one, and that sign runs through the
// capacities and energies.
void CBatteryListing::SetUp()
{
    const ParamSet& d = l_.m_set;
    step_ = 1;
    cycle_ = 1;
    state_ = TruncInt(d.m_fInitPN);
    u_ = state_ == 0 ? -double(d.m_fCurrent) : state_ == 1 ? double(d.m_fCurrent2) : 0.0;
    holdHigh_ = holdLow_ = 0;
    // The hold currents are counted at their own step.
    const double holdStep = ExtraPointStep(d);
    if (l_.m_bCpHold && holdStep > 0) {
        const bool alt = l_.m_iTechnique == TECH_ICHRG;
        const double high = alt ? d.m_fHighEHoldTime : l_.m_fStepTime[2];
        const double low = alt ? d.m_fLowEHoldTime : l_.m_fStepTime[3];
        // The 0.1 catches a quotient that rounding left just under a whole number: 9.9999 gives
        // 10, while 9.5 still gives 9.
        holdHigh_ = std::max(0, TruncInt(high / holdStep + 0.1));
        holdLow_ = std::max(0, TruncInt(low / holdStep + 0.1));
    }
}

// Tells whether the step ends at point i, judged for the direction in state_. It changes nothing
// itself; Row makes the switch.
bool CBatteryListing::TurnTest(int i) const
{
    const ParamSet& d = l_.m_set;
    const int n = l_.m_iPointCount;
    // The last point closes the running step, so that step reaches the summaries too.
    if (i == n - 1) return true;
    const auto y = [&](int64_t k) { return double(l_.YAt(k)); };
    if (d.m_bSecondChannel) {
        // The recorded current changed sign.
        const double current = y(int64_t(n) + i);
        const bool cathodicPositive = l_.m_bCathodicPositive == 1;
        if (state_ == 0) return cathodicPositive ? current < 0 : current > 0;
        return cathodicPositive ? current > 0 : current < 0;
    }
    const double low = d.m_fLowE, high = d.m_fHighE;
    const double missing = y(0) - low;
    double dist[8];
    // dist[k] is how far the point k places back was from the limit this step runs to, so dist[0]
    // belongs to point i. Places at or before the first point take that point's distance from the
    // low limit.
    for (int k = 0; k < 8; ++k) {
        if (i > k) dist[k] = state_ == 0 ? y(i - k) - low : high - y(i - k);
        else dist[k] = missing;
    }
    const double slope = i > 0 ? y(i) - y(i - 1) : missing;
    double sum = 0;
    for (int k = 1; k < 8; ++k) sum += dist[k];
    const int c = l_.m_iCompareWithPrevious;
    if (state_ == 0) {
        // Near means the distance left is under a quarter of what was covered between 7 points and
        // 1 point back: dist[7] = 0.5 and dist[1] = 0.1 put the bound at 0.1 V.
        const bool near = dist[0] < (dist[7] - dist[1]) / 4;
        if (i > 0 && slope < 0 && near && 1.5 * dist[1] < dist[2]) return true;
        if (i > 0 && slope > 0 && near && dist[0] > sum / 10 && dist[2] > 2 * dist[1]) return true;
        // sum holds seven distances, so sum / 4 is 1.75 times their mean: after a steady 0.04 V, a
        // rise to more than 0.07 V from the limit is a turn.
        if (i > 0 && slope > 0 && dist[0] > sum / 4) return true;
        // An optional check, on only for settings above 10: the last change must reverse and
        // outweigh the whole change since c points back. A fall of 0.05 V followed by a rise of
        // 0.06 V ends the discharge.
        if (c > 10 && i > c) {
            const double a2 = y(i) - y(i - 1), a1 = y(i - 1) - y(i - c);
            if (a2 > 0 && a1 < 0 && a2 > -a1) return true;
        }
        return false;
    }
    const bool near = dist[0] < (dist[1] - dist[7]) / 4;
    if (i > 0 && slope < 0 && near && 1.5 * dist[1] < dist[2]) return true;
    if (i > 0 && slope < 0 && near && dist[0] > sum / 10 && dist[2] > 2 * dist[1]) return true;
    if (i > 0 && slope < 0 && dist[0] > sum / 4) return true;
    if (c > 10 && i > c) {
        const double a2 = y(i) - y(i - 1), a1 = y(i - 1) - y(i - c);
        if (a2 < 0 && a1 > 0 && a1 < -a2) return true;
    }
    return false;
}

void CBatteryListing::FormatRow()
{
    CListData& l = l_;
    const int s = l.m_iSigFigures;
    l.m_szLine = l.FormatFixedDigits(float(time_), 3);
    const auto fixed = [&](double v, int decimals) {
        l.AppendSeparator();
        l.m_szLine += l.FormatFixedDigits(float(v), decimals);
    };
    const auto exp = [&](double v, int decimals) {
        l.AppendSeparator();
        l.m_szLine += l.FormatExpDigits(float(v), decimals);
    };
    fixed(p_, 4);
    fixed(step_, 0);
    fixed(cycle_, 0);
    exp(u_, 3);
    exp(qc_, s);
    exp(qd_, s);
    exp(wc_, s);
    exp(wd_, s);
    fixed(v_, s);
}

// Emits its rows itself, since Row hands back only a single line. hold_ carries on from one turn
// to the next, so the recorded currents are used up in the order of the turns.
void CBatteryListing::HoldRows(int count, bool high)
{
    const ParamSet& d = l_.m_set;
    const double si = ExtraPointStep(d); // the hold currents' own step
    const int64_t base = l_.m_iPointCount;
    // The hold currents stand behind the n points in the order they were recorded; the
    // rows stop where the data end.
    for (int k = 0; k < count && uint64_t(base + hold_) < l_.DataLength(); ++k) {
        const double current = std::fabs(double(l_.ExtraYAt(hold_)));
        time_ += si;
        u_ = high ? current : -current;
        p_ = high ? d.m_fHighE : d.m_fLowE;
        if (high) {
            // Amperes times seconds over 3600 give Ah: 0.36 A for 10 s adds 0.001.
            qc_ += u_ * si / kSecondsPerHour;
            wc_ += p_ * u_ * si / kSecondsPerHour;
        } else {
            qd_ += u_ * si / kSecondsPerHour;
            wd_ += p_ * u_ * si / kSecondsPerHour;
        }
        v_ = 0;
        FormatRow();
        l_.EmitLine();
        ++hold_;
    }
}

// Closes a step with the potential and sums reached so far: Row calls it after any hold rows and
// before it takes in point i.
void CBatteryListing::Record(bool fromDischarge)
{
    const ParamSet& d = l_.m_set;
    const double low = d.m_fLowE, high = d.m_fHighE;
    // The limit the step ran to is tried first.
    const double first = fromDischarge ? low : high, second = fromDischarge ? high : low;
    if (std::fabs(p_ - first) < kLimitSnap) p_ = first;
    if (std::fabs(p_ - second) < kLimitSnap) p_ = second;
    Turn t;
    t.time = float(time_);
    t.potential = float(p_);
    t.step = step_;
    t.cycle = cycle_;
    t.current = float(u_);
    t.qc = float(qc_), t.qd = float(qd_), t.wc = float(wc_), t.wd = float(wd_);
    // The mean slope of the step; a step of no duration has none.
    double dv = 0, dt = 0;
    // The first step is measured from point 0, later ones from the previous turn, which is still
    // turns_.back() because the new one is pushed last. From 3.0 V at 100 s to 4.2 V at 1300 s the
    // slope is 0.001 V/s.
    if (turns_.empty()) {
        dv = p_ - double(l_.YAt(0));
        dt = time_;
    } else {
        dv = double(t.potential) - turns_.back().potential;
        dt = double(t.time) - turns_.back().time;
    }
    t.slope = dt != 0 ? float(dv / dt) : 0.0f;
    turns_.push_back(t);
}

// At a turn the order matters: hold rows, then Record, then the switch of state and the clearing
// of sums. Clearing first would record zeros.
bool CBatteryListing::Row(int i)
{
    const ParamSet& d = l_.m_set;
    const double si = d.m_fSampleInterval;
    const auto y = [&](int64_t k) { return double(l_.YAt(k)); };
    if (si != 0) {
        if (i > 0) v_ = (y(i) - y(i - 1)) / si;
        if (i > 1) v_ = std::fabs(y(i - 1) - y(i - 2)) / si;
    }
    bool held = false;
    if (TurnTest(i)) {
        if (state_ == 0) {
            if (l_.m_bCpHold) {
                HoldRows(holdLow_, false);
                held = true;
            }
            Record(true);
            ++step_;
            ++cycle_;
            u_ = d.m_fCurrent2;
            state_ = 1;
            qd_ = wd_ = qc_ = wc_ = 0;
        } else {
            if (l_.m_bCpHold) {
                HoldRows(holdHigh_, true);
                held = true;
            }
            Record(false);
            ++step_;
            u_ = -double(d.m_fCurrent);
            state_ = 0;
            // The charge sums stay, so the discharge turn that follows in the same cycle carries
            // both, and the cycle summary can take its sums from that turn alone.
            qd_ = wd_ = 0;
        }
    }
    if (held) return false;
    // state_ may have just switched, so a turning point counts toward the new step. The set
    // current is used, not a recorded one: 1 A over 36 s at 3.5 V is 0.01 Ah and 0.035 Wh,
    // negative on discharge.
    if (state_ == 0) {
        qd_ += -double(d.m_fCurrent) * si / kSecondsPerHour;
        wd_ += -double(d.m_fCurrent) * y(i) * si / kSecondsPerHour;
    } else {
        qc_ += si * double(d.m_fCurrent2) / kSecondsPerHour;
        wc_ += double(d.m_fCurrent2) * y(i) * si / kSecondsPerHour;
    }
    time_ += si;
    p_ = y(i);
    FormatRow();
    return true;
}

void CBatteryListing::Summaries()
{
    CListData& l = l_;
    const int s = l.m_iSigFigures;
    const auto emit = [&](const char* text) {
        l.m_szLine = text;
        l.EmitLine();
    };
    // The text may be the list's shared value buffer, so it must be appended before the next
    // number is formatted.
    const auto cell = [&](const std::string& text, bool first = false) {
        if (!first) l.AppendSeparator();
        l.m_szLine += text;
    };
    emit("");
    emit("");
    emit("Summary:");
    emit("Time/sec, Potential/V, Step, Cycle, Current/A, Charge Capacity (Ah), Discharge Capacity (Ah), Charge "
         "Energy (Wh), Discharge Energy (Wh), dV/dt(V/s), dt/dV(s/V)");
    for (const Turn& t : turns_) {
        l.m_szLine.clear();
        cell(l.FormatFixedDigits(t.time, 3), true);
        cell(l.FormatFixedDigits(t.potential, 4));
        cell(l.FormatFixedDigits(float(t.step), 0));
        cell(l.FormatFixedDigits(float(t.cycle), 0));
        cell(l.FormatExpDigits(t.current, 3));
        cell(l.FormatExpDigits(t.qc, s));
        cell(l.FormatExpDigits(t.qd, s));
        cell(l.FormatExpDigits(t.wc, s));
        cell(l.FormatExpDigits(t.wd, s));
        cell(l.FormatFixedDigits(t.slope, s));
        // A level step has no time per volt: the cell stays empty.
        cell(t.slope != 0.0f ? l.FormatFixedDigits(1.0f / t.slope, s) : std::string());
        l.EmitLine();
    }

    emit("");
    emit("");
    emit("Summary:");
    emit("Cycle, Charge Capacity (Ah), Discharge Capacity (Ah), Chrg_Q/Dis_Q, Charge Energy (Wh), Discharge Energy "
         "(Wh), Chrg_Wh/Dis_Wh, Chrg_E(V), Dis_E(V) ");
    for (size_t k = 0; k < turns_.size(); ++k) {
        const Turn& t = turns_[k];
        // Turns of one cycle stand side by side, and the last of them holds the cycle's sums. A
        // start on charge gives cycle 1 a charge and then a discharge turn, and the charge turn is
        // passed over here.
        if (k + 1 < turns_.size() && turns_[k + 1].cycle == t.cycle) continue;
        const float qc = t.qc, qd = t.qd, wc = t.wc, wd = t.wd;
        const float before = k > 0 ? turns_[k - 1].potential : 0.0f;
        l.m_szLine.clear();
        cell(l.FormatFixedDigits(float(t.cycle), 0), true);
        cell(qc != 0 ? l.FormatExpDigits(qc, s) : std::string());
        cell(qd != 0 ? l.FormatExpDigits(qd, s) : std::string());
        // Discharge sums carry a minus sign, hence the absolute value: 0.010 over -0.008 gives
        // 1.25.
        cell(qc != 0 && qd != 0 ? l.FormatFixedDigits(std::fabs(qc / qd), s) : std::string());
        cell(wc != 0 ? l.FormatExpDigits(wc, s) : std::string());
        cell(wd != 0 ? l.FormatExpDigits(wd, s) : std::string());
        cell(wc != 0 && wd != 0 ? l.FormatFixedDigits(std::fabs(wc / wd), s) : std::string());
        // Both sums are nonzero only on a discharge turn that follows its cycle's charge, so the
        // turn before holds the potential where that charge ended.
        cell(qc != 0 && qd != 0 ? l.FormatFixedDigits(before, s) : std::string());
        cell(l.FormatFixedDigits(t.potential, s));
        l.EmitLine();
    }
}

} // namespace qrx

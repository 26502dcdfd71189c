// The listing's data section: the column-title line, one row per listed point, and the
// segment and step lines between them.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "files/text/list_battery.h"
#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"

namespace qrx {

namespace {

// Writes the data section of a listing: a title line, then one line for each listed point, with
// segment and step headings between them. WriteData drives it: it clears the running charge, time
// and segment members, writes the title from WriteDataColumns, then has FormatDataRow build each
// row in m_szLine and emits it. Both helpers switch on the technique id and test the same signal
// flags, so a column added to or moved in one needs the same change in the other. Rows must be
// formatted in rising point order, because charge, time and segment number carry over from row to
// row. Some data sets leave early for a special body, and some get extra blocks after the rows.
constexpr float kPi = 3.1415927f;

using Items = std::vector<const char*>;

bool IsAnyOf(int32_t t, std::initializer_list<int32_t> ids)
{
    for (const int32_t id : ids)
        if (t == id) return true;
    return false;
}

// What the rows of a data set carry besides x and the first series.
struct Signals {
    // Second, aux and qcm say what kind of series is added to the first one, while qcmRes stands
    // for values held in an array of their own, m_pQcmResistance. The flags are independent, so
    // the order in which the titles test them decides which name wins.
    bool second, aux, qcm, qcmRes;
};

// Impedance titles: the x item, then three or five.
Items ImpedanceTitle(const char* x, bool threeColumns)
{
    // Three or five items must agree with putImpedance in FormatDataRow, which tests the same
    // option before it adds magnitude and phase.
    if (threeColumns) return {x, "Z'/ohm", "Z\"/ohm"};
    return {x, "Z'/ohm", "Z\"/ohm", "Z/ohm", "Phase/deg"};
}

// The items the default row adds after x and y0: y1 for a second series of any kind, and
// the QCM resistance.
void AppendDefaultRowItems(Items& items, const Signals& s)
{
    // The last item has to be the first series when this is called, since it is renamed in place:
    // "Potential/V, Current/A" becomes "Potential/V, i1/A, i2/A". The else chain adds one name at
    // most, because putDefault writes series 1 once however many of the three flags are set.
    if (s.second) items.back() = "i1/A", items.push_back("i2/A");
    else if (s.aux) items.push_back("Voltage/V");
    else if (s.qcm) items.push_back("Frequency/Hz");
    if (s.qcmRes) items.push_back("Resistance/ohm");
}

// The items a time row adds after x and y0 (chronoamperometry family): y1 for the second
// channel or the auxiliary signal, the QCM charge and frequency, the QCM resistance.
void AppendTimeRowItems(Items& items, const Signals& s, bool qcmCharge)
{
    if (s.second) items.push_back("i2/A");
    else if (s.aux) items.push_back("Voltage/V");
    // Not part of the else chain above: a time row writes series 1 once for the second or
    // auxiliary signal and again, after the charge, for the QCM frequency.
    if (s.qcm) {
        if (qcmCharge) items.push_back("Charge/C");
        items.push_back("Frequency/Hz");
    }
    if (s.qcmRes) items.push_back("Resistance/ohm");
}

} // namespace

// Builds the title line without emitting it. Each case lists its items in the order FormatDataRow
// puts the values, and the items are joined at the end. An empty result means that the technique's
// mode has no title, and WriteData then emits a blank line in its place.
std::string CListData::WriteDataColumns() const
{
    const ParamSet& p = m_set;
    const Signals s{p.m_bSecondChannel != 0, p.m_bAuxSignal != 0, p.m_bQcm != 0, p.m_bQcmResistance != 0};
    const bool charge = m_bCharge != 0;
    const int32_t t = m_iTechnique;
    Items items;
    // Kept apart from the items because they are bare pointers: a formatted text would be gone by
    // the time they are joined. This string lives until the end of the method.
    std::string phaseItem;

    switch (t) {
    case 0:
    case 1:
        // The rows carry the charge with either charge option, so the title does too.
        items = {"Potential/V", "Current/A"};
        // Each assignment that follows replaces the whole list, so the last flag that holds
        // decides the names. Charge and time are pushed only after that, which keeps them at the
        // end as in the rows.
        if (s.second) items = {"Potential/V", "i1/A", "i2/A"};
        if (s.aux) items = {"Potential/V", "Current/A", "Voltage/V"};
        if (s.qcm && !s.qcmRes) items = {"Potential/V", "Current/A", "Frequency/Hz"};
        if (s.qcm && s.qcmRes) items = {"Potential/V", "Current/A", "Frequency/Hz", "Resistance/ohm"};
        if ((charge || m_bChargeResetEverySegment) && m_bFirstChannel) items.push_back(s.second ? "Q1/C" : "Charge/C");
        if (m_bTime) items.push_back("Time/s");
        break;
    case 2:
    case 6:
    case 7:
    case 13:
    case 22:
        items = {"Potential/V", "Current/A"};
        if (s.second) items = {"Potential/V", "i1/A", "i2/A"};
        break;
    case 3:
        items = {"Potential/V", "Current/A", "log(i/A)"};
        if (m_bTime) items.push_back("Time/s");
        break;
    case 4:
    case 29:
    case 5:
    case 19:
    case 33:
    case 38: {
        // These are the two conditions under which WriteData calls WriteStepPairs or
        // WriteCurrentPairs, whose rows are one time and two currents.
        if (t == 29 && (m_iTextInt == 1234 || m_bProc[11])) {
            items = {"Time/sec", "Current 1/A", "Curren 2/A"};
            break;
        }
        const char* x = "Time/sec";
        // With a non-zero potential increment the x values of this technique are named as
        // potentials, otherwise as times.
        if (t == 19 && p.m_fIncrE != 0.0f) x = "Potential/V";
        if (t == 38) {
            // Sampling scheme forms the row of potentiometric stripping: a time charge
            // before the QCM frequency, no charge column of its own.
            items = {x, s.second || s.aux || s.qcm ? "i1/A" : "Current/A"};
            AppendTimeRowItems(items, s, true);
            break;
        }
        items = {x, s.second || s.aux || s.qcm ? "i1/A" : "Current/A"};
        // Replaces the list made just above, so the first series is named as a charge whatever
        // other signals are present. The added signals still follow it.
        if (t == 5) items = {x, "Charge/C"};
        AppendTimeRowItems(items, s, true);
        // This charge comes after the QCM items, and the row writes it there too. With QCM and the
        // charge option both on, the same running charge therefore stands in two columns.
        if (IsAnyOf(t, {4, 29}) && charge) items.push_back(s.second ? "Q1/C" : "Charge/C");
        break;
    }
    case 8:
        // Two channels: both difference currents, then channel 1's forward and reverse
        // currents, which its results are worked out of, where the data set holds them.
        if (s.second && m_bSwvForRev) items = {"Potential/V", "i1/A", "i2/A", "For(i/A)", "Rev(i/A)"};
        else if (s.second) items = {"Potential/V", "i1/A", "i2/A"};
        else items = {"Potential/V", "Diff(i/A)", "For(i/A)", "Rev(i/A)"};
        break;
    case 9:
    case 10:
        items = {"Potential/V", "Total(i/A)", "In-phase(i/A)", "Out-of-phase(i/A)"};
        if (s.qcm) items.push_back("QCM/Hz");
        if (s.qcmRes) items.push_back("QCM Res/ohm");
        // The extra column depends on the plot kind. Kinds 1 to 4 add one, the same range that
        // FormatDataRow tests before it computes the value; any other kind adds neither title nor
        // value.
        switch (m_iPlotKind) {
        case 1: phaseItem = platform::Format("%.1f_deg(i/A)", double(p.m_fPhase)); break;
        case 2: phaseItem = "Phase(deg)"; break;
        case 3: phaseItem = "Capacitance(F)"; break;
        case 4: phaseItem = "Resistance(Ohm)"; break;
        default: break;
        }
        break;
    case 11:
        items = {"Time/sec", "Current/A"};
        if (s.second) items = {"Time/sec", "i1/A", "i2/A"};
        if (s.aux) items = {"Time/sec", "i1/A", "Voltage/V"};
        if (s.qcm && !s.qcmRes) items = {"Time/sec", "i1/A", "Frequency/Hz"};
        if (s.qcm && s.qcmRes) items = {"Time/sec", "i1/A", "Frequency/Hz", "Resistance/ohm"};
        if (charge && m_bFirstChannel) items.push_back(s.second || s.aux ? "Q1/C" : "Charge/C");
        break;
    case 12: items = {"Time/sec", "Charge/C", "Current/A"}; break;
    case 14: items = ImpedanceTitle("Freq/Hz", m_b3ColumnImpedance); break;
    case 17: items = ImpedanceTitle("time/s", m_b3ColumnImpedance); break;
    case 28: items = ImpedanceTitle("Potential/V", m_b3ColumnImpedance); break;
    case 15:
    case 43:
        if (m_bBatteryCp) {
            items = {"Time/sec",
                     "Potential/V",
                     "Step",
                     "Cycle",
                     "Current/A",
                     "ChargeCapacity(Ah)",
                     "DischargeCapacity(Ah)",
                     "ChargeEnergy(Wh)",
                     "DischargeEnergy(Wh)",
                     "dV/dt(V/s)"};
            break;
        }
        [[fallthrough]];
    case 16:
    case 21:
    case 26:
    case 32:
        // The potential is not summed into a charge: the QCM rows carry the frequency alone.
        items = {"Time/sec", "Potential/V"};
        if (s.second) items.push_back("Current/A");
        else if (s.aux) items.push_back("Voltage/V");
        if (s.qcm) items.push_back("Frequency/Hz");
        if (s.qcmRes) items.push_back("Resistance/ohm");
        break;
    case 18:
        if (p.m_bDpaDual) items = {"Time/s", "Diff(i/A)", "For(i/A)", "Rev(i/A)"};
        else items = {"Time/sec", "Current/A"};
        if (s.second) items = {"Time/sec", "i1/A", "i2/A"};
        break;
    case 20:
        if (p.m_bDdpaFull) items = {"Time/s", "i1/A", "i2/A", "i3/A", "i4/A"};
        else {
            // Rows as chronoamperometry.
            items = {"Time/sec", s.second || s.aux || s.qcm ? "i1/A" : "Current/A"};
            AppendTimeRowItems(items, s, true);
        }
        break;
    // Returned as fixed text, so the separator setting has no effect on this title.
    case 24: return "Distance/um, Current/A";
    case 25:
        switch (p.m_nSecmMode) {
        case 0: items = {"Distance/um", "Current/A"}; break;
        case 1: items = {"Distance/um", "Potential/V"}; break;
        case 2: items = {"Distance/um", "Height/um"}; break;
        case 3: items = ImpedanceTitle("time/s", m_b3ColumnImpedance); break;
        default: return {};
        }
        if (p.m_nSecmMode <= 2) {
            // AppendDefaultRowItems renames the first series to "i1/A" when there is a second
            // channel. Here that series may be a potential or a height, so its name is saved and
            // put back: mode 1 gives "Distance/um, Potential/V, i2/A".
            const char* y0 = items[1];
            AppendDefaultRowItems(items, s);
            if (s.second) items[1] = y0, items[2] = "i2/A";
        }
        break;
    case 27:
        if (m_bTime) {
            items = {"Potential/V", "Time/sec", "i/A"};
            if (s.aux) items.push_back("Voltage/V");
            else if (s.second) items.push_back("i2/A");
            if (charge) items.push_back("Q1/C");
        } else if (s.second) {
            items = {"Potential/V", "i1/A", "i2/A__or__Time/sec", "i1/A", "i2/A"};
            if (charge) items.push_back("Q1/C");
        } else if (s.aux) {
            items = {"Potential/V", "Current/A", "Voltage/V__or__Time/sec", "Current/A", "Voltage/V"};
            if (charge) items.push_back("Charge/C");
        } else if (charge) {
            items = {"Potential/V", "i/A  or  Time/sec", "i/A", "Charge/C"};
        } else {
            items = {"Potential/V", "i/A__or__Time/sec", "i/A"};
        }
        break;
    case 30:
        if (!s.qcm) return {};
        items = {"Time/sec", "dF/Hz"};
        if (s.qcmRes) items.push_back("dR/ohm");
        break;
    case 31:
        items = {"Time/sec"};
        // One title for each step whose odd entry is positive, the test the row makes too. With
        // only the first and third steps sampled the titles are i1/A and i3/A, and the row fills
        // them from series 0 and 1.
        if (m_fStepRate[1] > 0) items.push_back("i1/A");
        if (m_fStepRate[3] > 0) items.push_back("i2/A");
        if (m_fStepRate[5] > 0) items.push_back("i3/A");
        break;
    case 34: items = {"X/um", "Y/um", "On/Off"}; break;
    case 37:
        switch (p.m_nEcnMode) {
        case 0: items = {"Time/sec", "Current/A"}; break;
        case 1: items = {"Time/sec", "Voltage/V"}; break;
        case 2: items = {"Time/sec", "Current/A", "Voltage/V"}; break;
        default: return {};
        }
        break;
    case 39:
        if (p.m_nScanDirection == 0) items = {"Potential/V", "i/A"};
        else if (p.m_nScanDirection == 1) items = {"Time/sec", "i/A"};
        else return {};
        AppendDefaultRowItems(items, s);
        break;
    case 40: items = {"Time/s", "Distance/um", "Voltage/V"}; break;
    case 42: items = {"Time/s", "Distance/um", "Current/V"}; break;
    case 36:
        items = {"Time/sec", "Potential/V"};
        AppendDefaultRowItems(items, s);
        // Puts back the name that AppendDefaultRowItems changed to "i1/A", since the first series
        // here is a potential.
        if (s.second) items[1] = "Potential/V";
        break;
    case 44:
        // A.C. amperometry forms the default row.
        items = {"Time/sec", "Current/A"};
        AppendDefaultRowItems(items, s);
        break;
    default:
        // Default row: probe imaging, square wave generator, FT A.C. voltammetry and any
        // other id.
        items = {"Potential/V", "Current/A"};
        AppendDefaultRowItems(items, s);
        break;
    }

    const char* sep = m_iSeparator == 3 ? ", " : GetSeparator(m_iSeparator);
    std::string line;
    for (size_t k = 0; k < items.size(); ++k) {
        if (k) line += sep;
        line += items[k];
    }
    if (!phaseItem.empty()) {
        line += sep;
        line += phaseItem;
    }
    return line;
}

// Builds the row of point i in m_szLine and leaves the emitting to the caller. Returns false when
// the point's segment is not to be listed. It also advances m_fRunCharge and m_fRunTime, so
// calling it twice for a point, or out of order, would spoil the sums of the rows that follow.
bool CListData::FormatDataRow(int i)
{
    const ParamSet& p = m_set;
    const int32_t t = m_iTechnique;
    const int n = m_iPointCount;
    const int interval = m_iTextInt > 0 ? m_iTextInt : 1;
    // An exponential number has one digit before its point, so four significant figures need three
    // after it.
    const int e = m_iSigFigures - 1;
    const bool first = m_bFirstChannel != 0;
    const bool second = p.m_bSecondChannel != 0, aux = p.m_bAuxSignal != 0;
    const bool qcm = p.m_bQcm != 0, qcmRes = p.m_bQcmResistance != 0;

    auto X = [&](int k) { return XAt(k); };
    // The series lie end to end, n values each: with n = 1000, point 5 of series 2 is value 2005.
    // The 64-bit product keeps a large count from overflowing.
    auto Y = [&](int series, int k) { return YAt(int64_t(series) * n + k); };
    // Reads 0 past the end of the resistance values, so an array that is short or empty still
    // fills its column.
    auto R = [&](int k) { return size_t(k) < m_pQcmResistance.size() ? m_pQcmResistance[size_t(k)] : 0.0f; };
    // The points since the previous listed one.
    const int from = std::max(0, i - interval + 1);
    auto addTimeCharge = [&]() {
        // Charge as a sum of rectangles, each current times the sample interval. It suits only
        // techniques whose sample interval is a time; the sweeps first divide theirs by a scan
        // rate.
        for (int k = from; k <= i; ++k) m_fRunCharge += double(Y(0, k)) * double(p.m_fSampleInterval);
    };

    bool started = false;
    auto put = [&](const std::string& text) {
        // The separator goes before each value but the first, so a row built through put has none
        // at its end. The cases that write m_szLine directly do end with one.
        if (started) AppendSeparator();
        started = true;
        m_szLine += text;
    };
    auto putE = [&](double v) { put(FormatExpDigits(float(v), e)); };
    auto putF = [&](double v, int d) { put(FormatFixedDigits(float(v), d)); };
    auto putImpedance = [&]() {
        const float zr = Y(0, i), zi = Y(1, i);
        putE(X(i));
        putE(zr);
        putE(zi);
        if (!m_b3ColumnImpedance) {
            // Magnitude and phase are worked out from the two parts: 3 and 4 give 5 and 53.1
            // degrees. atan2 needs no division, so a real part of 0 is no special case.
            putE(std::sqrt(double(zr) * zr + double(zi) * zi));
            putF(std::atan2(double(zi), double(zr)) * 180.0 / double(kPi), 1);
        }
    };
    auto putDefault = [&]() {
        putF(X(i), 3);
        if (first) putE(Y(0, i));
        if (second || aux || qcm) putE(Y(1, i));
        if (qcmRes) putF(R(i), 1);
    };

    m_szLine.clear();
    switch (t) {
    case 0:
    case 1: {
        // Leaves before the sums below, so the points of a segment outside the range add neither
        // charge nor time.
        if (m_iCvSegment < m_iSegmentFrom || m_iCvSegment > m_iSegmentTo) return false;
        // The sample interval of a sweep is a potential, and dividing by the scan rate makes it a
        // time: 0.001 V at 0.1 V/s is 0.01 s. A scan rate of 0 gives a step of 0, and charge and
        // time then stand still instead of becoming infinite.
        const double step = p.m_fScanRate != 0.0f ? double(p.m_fSampleInterval) / double(p.m_fScanRate) : 0.0;
        for (int k = from; k <= i; ++k) {
            m_fRunCharge += double(Y(0, k)) * step;
            m_fRunTime += step;
        }
        // Points closer than 1 mV need a fourth decimal to stay distinct. The limit lies just
        // under 0.001 so that an interval of exactly 1 mV still gets three.
        putF(X(i), p.m_fSampleInterval > 0.000999f ? 3 : 4);
        if (first) putE(Y(0, i));
        if (second || aux) putE(Y(1, i));
        if (qcm) putE(Y(1, i));
        if (qcmRes) putF(R(i), 1);
        if ((m_bCharge || m_bChargeResetEverySegment) && first) putE(m_fRunCharge);
        if (m_bTime) putE(m_fRunTime);
        break;
    }
    case 2:
    case 6:
    case 7:
    case 13:
    case 22:
        putF(X(i), 3);
        if (first) putE(Y(0, i));
        if (second) putE(Y(1, i));
        break;
    case 3: {
        const double step = p.m_fScanRate != 0.0f ? double(p.m_fSampleInterval) / double(p.m_fScanRate) : 0.0;
        for (int k = from; k <= i; ++k) m_fRunTime += step;
        float mag = std::fabs(Y(0, i));
        // The logarithm of 0 is minus infinity, so a zero current is listed as -20 in the log
        // column. The current column still shows the 0.
        if (mag == 0.0f) mag = 1e-20f;
        putF(X(i), 3);
        putE(Y(0, i));
        putE(std::log10(mag));
        if (m_bTime) putE(m_fRunTime);
        break;
    }
    case 4:
    case 5:
    case 19:
    case 27:
    case 29:
    case 33: {
        if (t == 27 && m_bTime) {
            const int seg = m_iSsfSegment;
            // Odd segments are sweeps and even ones are steps, each with its own table: segments
            // 1, 3 and 5 use rates 0, 1 and 2, while segments 2 and 4 use step potentials 0 and 1.
            // The clamps keep the index inside the table for any segment number.
            if (seg % 2 == 1) {
                const float rate = m_fStepRate[std::clamp((seg - 1) / 2, 0, 5)];
                for (int k = from; k <= i; ++k)
                    m_fRunTime += rate != 0.0f ? double(p.m_fSampleInterval) / double(rate) : 0.0;
                putE(X(i));
            } else {
                // In a step each point lasts m_fRunTime seconds, whereas a sweep point lasts the
                // sample interval divided by its rate.
                for (int k = from; k <= i; ++k) m_fRunTime += double(p.m_fRunTime);
                putE(m_fStepE[std::clamp(seg / 2 - 1, 0, 19)]);
            }
            putE(m_fRunTime);
        } else {
            putE(X(i));
        }
        if (first) putE(Y(0, i));
        if (second || aux) putE(Y(1, i));
        // One flag for both reasons to sum, so that the points are added once even when the QCM
        // column and the charge column are both written.
        const bool timeCharge = qcm || (IsAnyOf(t, {4, 29}) && m_bCharge);
        if (timeCharge) addTimeCharge();
        if (qcm) {
            putE(m_fRunCharge);
            putE(Y(1, i));
        }
        if (qcmRes) putF(R(i), 1);
        if (IsAnyOf(t, {4, 29}) && m_bCharge) putE(m_fRunCharge);
        if (t == 27 && m_bCharge) {
            const int seg = m_iSsfSegment;
            // The charge follows the same time per point as the time column: interval over rate in
            // a sweep, m_fRunTime in a step. A sweep whose rate is 0 adds nothing.
            double q = 0;
            for (int k = from; k <= i; ++k) {
                if (seg % 2 == 1) {
                    const float rate = m_fStepRate[std::clamp((seg - 1) / 2, 0, 5)];
                    q += rate != 0.0f ? double(Y(0, k)) * double(p.m_fSampleInterval) / double(rate) : 0.0;
                } else {
                    q += double(Y(0, k)) * double(p.m_fRunTime);
                }
            }
            m_fRunCharge += q;
            putE(m_fRunCharge);
        }
        break;
    }
    case 8:
        putF(X(i), 3);
        if (second) {
            putE(Y(0, i));
            // Series 1 and 2 are the forward and reverse currents of the first channel, so the
            // second channel's difference current is series 3.
            putE(Y(3, i));
            if (m_bSwvForRev) {
                putE(Y(1, i));
                putE(Y(2, i));
            }
        } else if (first) {
            putE(Y(0, i));
            putE(Y(1, i));
            putE(Y(2, i));
        }
        break;
    case 9:
    case 10: {
        const float pIn = Y(1, i), qOut = Y(2, i);
        putF(X(i), 3);
        putE(Y(0, i));
        putE(pIn);
        putE(qOut);
        // The first three series are the total, in-phase and out-of-phase currents, which puts the
        // QCM frequency in series 3 here and not in series 1.
        if (qcm) putE(Y(3, i));
        if (qcmRes) putF(R(i), 1);
        if (m_iPlotKind >= 1 && m_iPlotKind <= 4) {
            const double theta = std::atan2(double(qOut), double(pIn));
            const double m2 = double(pIn) * pIn + double(qOut) * qOut;
            const double pi = double(kPi);
            double v = 0;
            switch (m_iPlotKind) {
            // The component of the current along the chosen phase angle. An in-phase part of 3 and
            // an out-of-phase part of 4 give 3 at 0 degrees and 4 at 90 degrees.
            case 1: v = std::sqrt(m2) * std::cos(theta - double(p.m_fPhase) * pi / 180.0); break;
            case 2: v = -theta * 180.0 / pi; break;
            case 3: {
                // A zero divisor writes 0, never an infinity.
                const double q = qOut != 0.0f ? double(qOut) : 1e-20;
                const double d = double(p.m_fAmplitude) * 0.63662 * 2.0 * pi * double(p.m_fFrequency);
                v = d != 0.0 ? m2 / q / d : 0.0;
                if (!std::isfinite(v)) v = 0.0;
                break;
            }
            case 4:
                // Both tests are needed: the squared magnitude divided by the in-phase part is
                // itself a divisor, so a zero in either would divide by zero. The column then
                // shows 0.
                v = m2 != 0.0 && pIn != 0.0f ? double(p.m_fAmplitude) * 0.63662 / (m2 / double(pIn)) : 0.0;
                if (!std::isfinite(v)) v = 0.0;
                break;
            default: break;
            }
            putE(v);
        }
        break;
    }
    case 11:
        putE(X(i));
        if (first) putE(Y(0, i));
        if (second || aux) putE(Y(1, i));
        if (qcm) putE(Y(1, i));
        if (qcmRes) putF(R(i), 1);
        if (m_bCharge && first) {
            addTimeCharge();
            putE(m_fRunCharge);
        }
        break;
    case 12:
        putF(X(i), 3);
        putE(Y(0, i));
        putE(Y(1, i));
        break;
    case 14:
    case 17:
    case 28: putImpedance(); break;
    case 15:
    case 43:
    case 16:
    case 21:
    case 26:
    case 32:
        // Potential data: no charge column.
        putE(X(i));
        if (first) putE(Y(0, i));
        if (second || aux) putE(Y(1, i));
        if (qcm) putE(Y(1, i));
        if (qcmRes) putF(R(i), 1);
        break;
    case 38:
        putE(X(i));
        if (first) putE(Y(0, i));
        if (second || aux) putE(Y(1, i));
        if (qcm) {
            addTimeCharge();
            putE(m_fRunCharge);
            putE(Y(1, i));
        }
        if (qcmRes) putF(R(i), 1);
        break;
    case 18:
        putF(X(i), 3);
        if (second) {
            putE(Y(0, i));
            putE(Y(1, i));
        } else if (p.m_bDpaDual) {
            // The difference is not stored but taken here as series 1 minus series 0, so forward 2
            // and reverse 5 list as 3, 2, 5.
            putE(double(Y(1, i)) - double(Y(0, i)));
            putE(Y(0, i));
            putE(Y(1, i));
        } else {
            putE(Y(0, i));
        }
        break;
    case 20:
        if (p.m_bDdpaFull) {
            putF(X(i), 3);
            for (int k = 0; k < 4; ++k) putE(Y(k, i));
        } else {
            putE(X(i));
            if (first) putE(Y(0, i));
            if (second || aux) putE(Y(1, i));
            if (qcm) {
                addTimeCharge();
                putE(m_fRunCharge);
                putE(Y(1, i));
            }
            if (qcmRes) putF(R(i), 1);
        }
        break;
    case 25:
        if (p.m_nSecmMode == 3) putImpedance();
        else putDefault();
        break;
    case 30:
        putF(X(i), 3);
        putF(Y(0, i), 2);
        if (qcmRes) putF(R(i), 1);
        break;
    case 31: {
        // The data keep a curve for each sampled step, in the steps' order (a step that is not
        // sampled has none): the columns i1, i2 and i3 that the title names list those curves.
        m_szLine = FormatFixedDigits(X(i), 3);
        AppendSeparator();
        int curve = 0;
        for (int k = 0; k < 3; ++k) {
            if (!(m_fStepRate[2 * k + 1] > 0)) continue;
            m_szLine += FormatExpDigits(Y(curve++, i), e);
            AppendSeparator();
        }
        break;
    }
    case 37:
        putE(X(i));
        putE(Y(0, i));
        if (p.m_nEcnMode == 2) putE(Y(1, i));
        break;
    case 40:
    case 42:
        // These decimals are fixed, so the significant figures setting does not reach these rows.
        m_szLine = FormatFixedDigits(X(i), 3);
        AppendSeparator();
        m_szLine += FormatFixedDigits(Y(0, i), 1);
        AppendSeparator();
        m_szLine += FormatFixedDigits(Y(1, i), 6);
        AppendSeparator();
        break;
    default: putDefault(); break;
    }
    return true;
}

// Writes the whole section in a fixed order: head, then either one special body or the point rows,
// then the blocks that follow the rows. The head is written only if the memo, the parameters or
// the results are listed too; the rows do not depend on that.
void CListData::WriteData()
{
    const ParamSet& p = m_set;
    const int32_t t = m_iTechnique;
    const int n = m_iPointCount;
    const int interval = m_iTextInt > 0 ? m_iTextInt : 1;
    const bool head = m_bMemo || m_bParameters || m_bResults;
    const bool cv = t == 0 || t == 1;
    // The DigiSim layout of a file: its own header and rows, one segment throughout.
    const bool digiSimFile = cv && m_bDigiSim && !m_bToScreen;
    // These members are the state that the rows carry forward. Without the reset a second listing
    // from the same object would go on from the sums and segment of the first.
    m_fRunCharge = 0;
    m_fRunTime = 0;
    m_iCvSegment = 1;
    m_iSsfSegment = 1;

    // Stays null unless the battery layout is chosen, and the later tests select on that. One
    // object gets SetUp with the head, Row for each listed point and Summaries after the last.
    std::unique_ptr<CBatteryListing> battery;
    if ((t == 15 || t == 43) && m_bBatteryCp) battery = std::make_unique<CBatteryListing>(*this);

    // Three-column impedance data in a file carry no head at all.
    const bool threeColumnFile = !m_bToScreen && m_b3ColumnImpedance && (t == 14 || t == 17 || t == 28);
    if (head && !threeColumnFile) {
        if (digiSimFile) {
            WriteDigiSimHeader();
        } else if (t == 23 || t == 34) {
            // The probe image is the whole section.
            WriteSecmImage();
            return;
        } else {
            m_szLine = WriteDataColumns();
            EmitLine();
            m_szLine.clear();
            EmitLine();
        }
        // Later segments get their heading in the row loop when the one before them ends. The
        // first has no such point, so it is written here, and only if the listed range starts with
        // it.
        if (cv && !m_bDigiSim && m_bSegmentSeparator && m_iSegmentFrom <= 1) {
            m_szLine = "Segment 1:";
            EmitLine();
        }
        if ((t == 4 || t == 5) && m_bSegmentSeparator) {
            m_szLine = "Step 1:";
            EmitLine();
        }
        if (battery) battery->SetUp();
        if (t == 27 && m_iSsfSegmentEnd[1] - m_iSsfSegmentEnd[0] > 3 && m_bSegmentSeparator) {
            m_szLine = "Segment 1:";
            EmitLine();
        }
        if (t == 39) {
            m_szLine = "Substrate:";
            EmitLine();
        }
    }

    // A spectrum takes the place of the rows whatever the technique, so this comes before the
    // technique tests, and none of the blocks after the rows are written.
    if (m_bProc[15]) {
        WriteFourierSpectrum();
        return;
    }
    if (t == 29 && m_iTextInt == 1234) {
        WriteStepPairs();
        return;
    }
    if (t == 29 && m_bProc[11]) WriteCurrentPairs();

    float firstLength = 0;
    if (cv && p.m_fSampleInterval != 0.0f) {
        // The number of points in the first sweep, from the initial potential to the high or the
        // low limit by the starting direction. From 0 to 0.5 V at 1 mV it is 500.1; the added 0.1
        // keeps the truncation below at 500 when the float quotient comes out slightly under.
        firstLength = p.m_fInitPN != 0.0f ? (p.m_fHighE - p.m_fInitE) / p.m_fSampleInterval + 0.1f
                                          : (p.m_fInitE - p.m_fLowE) / p.m_fSampleInterval + 0.1f;
    }
    auto emitSeparatorLine = [&](const std::string& text) {
        m_szLine.clear();
        EmitLine();
        m_szLine = text;
        EmitLine();
    };

    // Starts at the last point of the first interval, so interval 5 lists points 4, 9, 14 and so
    // on. Points after the last full interval are not listed: 12 points give rows for 4 and 9.
    for (int i = interval - 1; i < n; i += interval) {
        if (digiSimFile) {
            if (m_iCvSegment >= m_iSegmentFrom && m_iCvSegment <= m_iSegmentTo) {
                FormatDigiSimRow(i);
                EmitLine();
            }
        } else if (battery) {
            if (battery->Row(i)) EmitLine();
        } else if (FormatDataRow(i)) {
            EmitLine();
        }
        if (cv && !digiSimFile && p.m_fSampleInterval != 0.0f) {
            const int s = m_iCvSegment;
            // Each later sweep spans the full range between the limits. With limits of 0.5 and
            // -0.5 V at 1 mV and a first sweep of 500 points, segment 2 ends at 1000 + 500.1 +
            // 0.001, truncated to 1500.
            const double b =
                s == 1 ? double(firstLength)
                       : double(float(s - 1) * (p.m_fHighE - p.m_fLowE) / p.m_fSampleInterval + firstLength + 0.001f);
            // A double outside the 64-bit range has no defined conversion to an integer, hence the
            // clamp. A value that is not finite becomes 0, which no point lies before, so the
            // segment does not change.
            const int64_t boundary =
                std::isfinite(b) ? platform::TruncHeld<int64_t>(std::clamp(b, -9.0e18, 9.0e18)) : 0;
            // True for the last listed point before the boundary, so the next row belongs to the
            // new segment: with boundary 500 that is point 499, for interval 1 and for interval
            // 10. The last test keeps a turn at the very end of the data from opening another
            // segment.
            if (boundary - interval <= i && i < boundary && i < n - 2 - interval) {
                ++m_iCvSegment;
                // The reset follows the row just emitted, so the old segment shows its full charge
                // and the next row starts from 0. The running time is left to go on.
                if (m_bChargeResetEverySegment) m_fRunCharge = 0;
                if (head && m_bSegmentSeparator && m_iCvSegment >= m_iSegmentFrom && m_iCvSegment <= m_iSegmentTo)
                    emitSeparatorLine(platform::Format("Segment %d:", m_iCvSegment));
            }
        }
        if (head && m_bSegmentSeparator && (t == 4 || t == 5)) {
            // The steps k whose end k * SP lies in (i, i + I]: the last listed point before it.
            // A step count that is no number lists no step ends; one beyond any run, every one.
            const int64_t steps = std::clamp<int64_t>(platform::TruncInt(p.m_fSegments + 0.001f), 0, 2000000000);
            const int64_t stepPoints = p.m_nPointsPerSegment;
            if (stepPoints > 0) {
                // The first step end beyond point i, and below it the last one within the next
                // interval. With 100 points per step, interval 10 and i = 99, both are 1 and the
                // heading is "Step 2:". Stopping at steps - 1 leaves no heading after the final
                // step.
                const int64_t from = std::max<int64_t>(1, (int64_t(i) + stepPoints) / stepPoints);
                const int64_t to = std::min<int64_t>(steps - 1, (int64_t(i) + interval) / stepPoints);
                for (int64_t k = from; k <= to; ++k)
                    if (k * stepPoints - interval <= i && i < k * stepPoints)
                        emitSeparatorLine(platform::Format("Step %d:", int(k + 1)));
            }
        }
        if (t == 27 && head) {
            if (m_bSegmentSeparator) {
                if (i == m_iSsfSegmentEnd[0] - 1 && m_iSsfSegmentEnd[0] > 3) emitSeparatorLine("Segment 2:");
                // Entry k is where segment k + 1 ends, so the heading written there names segment
                // k + 2.
                for (int k = 1; k <= 10; ++k)
                    if (m_iSsfSegmentEnd[k] - interval <= i && i < m_iSsfSegmentEnd[k] && i < n)
                        emitSeparatorLine(platform::Format("Segment %d:", k + 2));
            }
            if (i < m_iSsfSegmentEnd[0]) m_iSsfSegment = 1;
            // A segment takes in its start and not its end, so a segment without points, whose two
            // ends are equal, matches no point. The loop reads entries 0 to 11, which the array
            // must hold.
            for (int k = 1; k <= 11; ++k)
                if (m_iSsfSegmentEnd[k - 1] <= i && i < m_iSsfSegmentEnd[k]) m_iSsfSegment = k + 1;
        }
    }

    if (battery) battery->Summaries();
    // The battery layout leaves this block out, even when hold currents are present.
    if ((t == 15 || t == 43) && !m_bBatteryCp && m_bCpHold) WriteCpHoldList();
    if (t == 39) WriteProbeRows();
    if (t == 14 && m_bSrcFit) WriteFittedImpedance();
    // Has to come after the rows: it takes the drift out of m_pY in place, so values read from
    // that block afterwards are no longer the measured ones.
    if (t == 41) WriteFtAcvBlocks();
}

} // namespace qrx

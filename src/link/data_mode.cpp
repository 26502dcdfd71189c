#include "link/data_mode.h"

#include <cstddef>

namespace qrx {

namespace {

DataModeLayout Single(int bytes, int values = 1, bool sums = false)
{
    DataModeLayout l;
    l.count = static_cast<uint8_t>(values);
    for (int k = 0; k < values; ++k) l.values[static_cast<std::size_t>(k)] = {static_cast<uint8_t>(bytes), 1, false};
    l.sums = sums;
    return l;
}

// Each value of `one` followed by its channel-2 twin.
DataModeLayout Paired(DataModeLayout one)
{
    DataModeLayout l = one;
    l.count = 0;
    for (int k = 0; k < one.count && l.count + 1 < 4; ++k) {
        DataValue v = one.values[static_cast<std::size_t>(k)];
        v.channel = 1;
        l.values[l.count++] = v;
        v.channel = 2;
        l.values[l.count++] = v;
    }
    return l;
}

// Modes 3, 4 and 5 of the pulse, staircase, step and time loops: sums of that width.
bool SumMode(int mode, int values, DataModeLayout* out)
{
    if (mode < 3 || mode > 5) return false;
    *out = Single(mode, values, true);
    return true;
}

bool CvLayout(int mode, DataModeLayout* out)
{
    switch (mode) {
    case 0:
    case 1:
        *out = Single(2);
        out->afterSweep = true;
        return true;
    case 2:
        *out = Single(2);
        out->repeated = true;
        return true;
    case 3: *out = Single(2); return true;
    case 4:
    case 5:
    case 6:
        *out = Single(mode == 4 ? 4 : 5, 1, true);
        out->repeated = true;
        return true;
    case 14:
        out->count = 2;
        out->values[0] = {1, 1, true};
        out->values[1] = {2, 1, false};
        out->repeated = true;
        return true;
    default: return false;
    }
}

bool TimeLayout(int mode, bool it, DataModeLayout* out)
{
    switch (mode) {
    case 0:
    case 1:
        *out = Single(2);
        out->polls = false;
        return true;
    case 2:
        if (!it) return false;
        *out = Single(2);
        return true;
    case 3:
        if (it) return false;
        return SumMode(mode, 1, out);
    default: return SumMode(mode, 1, out);
    }
}

} // namespace

bool DataModeLayoutOf(DataLoop loop, int mode, DataModeLayout* out)
{
    DataModeLayout l;
    bool ok = false;
    switch (loop) {
    case DataLoop::CvLsv: ok = CvLayout(mode, &l); break;
    case DataLoop::CvTwoChannel:
        ok = mode >= 40 && mode != 43 && CvLayout(mode - 40, &l) && mode != 54;
        if (ok) l = Paired(l);
        break;
    case DataLoop::Tafel:
        if (mode == 14) ok = CvLayout(14, &l), l.repeated = false;
        else ok = (mode == 4 || mode == 5) && SumMode(mode, 1, &l);
        break;
    case DataLoop::Dpv: ok = SumMode(mode, 2, &l); break;
    case DataLoop::Npv: ok = SumMode(mode, 1, &l); break;
    case DataLoop::DpvTwoChannel:
        ok = SumMode(mode - 20, 2, &l);
        if (ok) l = Paired(l);
        break;
    case DataLoop::NpvTwoChannel:
        ok = SumMode(mode - 20, 1, &l);
        if (ok) l = Paired(l);
        break;
    case DataLoop::Scv:
        if (mode == 1) ok = true, l = Single(2);
        else ok = SumMode(mode, 1, &l);
        break;
    case DataLoop::ScvTwoChannel:
        if (mode == 21) ok = true, l = Paired(Single(2));
        else if ((ok = SumMode(mode - 20, 1, &l))) l = Paired(l);
        break;
    case DataLoop::Swv:
        if (mode == 0 || mode == 1) ok = true, l = Single(2, 2);
        else ok = SumMode(mode, 2, &l);
        break;
    case DataLoop::SwvTwoChannel:
        if (mode == 20 || mode == 21) ok = true, l = Paired(Single(2, 2));
        else if ((ok = SumMode(mode - 20, 2, &l))) l = Paired(l);
        break;
    case DataLoop::Ca:
        // Chronocoulometry through the charge integrator: one reading per point.
        if (mode >= 10 && mode <= 12) ok = true, l = Single(2);
        else ok = TimeLayout(mode, false, &l);
        break;
    case DataLoop::CaTwoChannel:
        if ((ok = mode >= 20 && mode != 22 && TimeLayout(mode - 20, false, &l))) l = Paired(l);
        break;
    case DataLoop::It: ok = TimeLayout(mode, true, &l); break;
    case DataLoop::ItTwoChannel:
        if ((ok = mode >= 20 && TimeLayout(mode - 20, true, &l))) l = Paired(l);
        break;
    }
    if (ok && out) *out = l;
    return ok;
}

} // namespace qrx

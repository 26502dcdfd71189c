#include "link/data_mode.h"

namespace qrx {

namespace {

using K = DataValueKind;

// Appends one value; values beyond the table's room are dropped (no layout needs them).
DataModeLayout& Add(DataModeLayout& l, int bytes, int channel = 1, K kind = K::Value, int divisor = 0)
{
    if (l.count >= kMaxDataValues) return l;
    l.values[l.count++] = {static_cast<uint8_t>(bytes), static_cast<uint8_t>(channel), kind,
                           static_cast<uint8_t>(divisor)};
    if (kind == K::Value && bytes > 2) l.sums = true;
    return l;
}

DataModeLayout Single(int bytes, int values = 1)
{
    DataModeLayout l;
    for (int k = 0; k < values; ++k) Add(l, bytes);
    return l;
}

// Each value of `one` followed by its channel-2 twin.
DataModeLayout Paired(const DataModeLayout& one)
{
    DataModeLayout l = one;
    l.count = 0;
    for (int k = 0; k < one.count; ++k) {
        const DataValue& v = one.values[static_cast<std::size_t>(k)];
        Add(l, v.bytes, 1, v.kind, v.divisor);
        Add(l, v.bytes, 2, v.kind, v.divisor);
    }
    return l;
}

// Modes 3, 4 and 5 of the pulse, staircase, step and time loops: sums of that width.
bool SumMode(int mode, int values, DataModeLayout* out)
{
    if (mode < 3 || mode > 5) return false;
    *out = Single(mode, values);
    return true;
}

// One sum of 3 or 4 bytes (modes 3 and 4 of the step sampling and the galvanostatic loops).
bool Sum34(int mode, DataModeLayout* out) { return mode >= 3 && mode <= 4 && SumMode(mode, 1, out); }

// Values recorded in the instrument and sent after the run: the loop reads them without
// polling Stop and Pause.
DataModeLayout PostRun(DataModeLayout l)
{
    l.afterSweep = true;
    l.polls = false;
    return l;
}

DataModeLayout Repeated(DataModeLayout l)
{
    l.repeated = true;
    return l;
}

// A sensitivity byte and a 4-byte sum for each channel.
DataModeLayout SensitivityPairs()
{
    DataModeLayout l;
    Add(l, 1, 1, K::Sensitivity);
    Add(l, 4, 1);
    Add(l, 1, 2, K::Sensitivity);
    Add(l, 4, 2);
    return l;
}

bool CvLayout(int mode, DataModeLayout* out)
{
    switch (mode) {
    case 0:
    case 1: *out = PostRun(Single(2)); return true;
    case 2: *out = Repeated(Single(2)); return true;
    case 3: *out = Single(2); return true;
    case 4:
    case 5:
    case 6: *out = Repeated(Single(mode == 4 ? 4 : 5)); return true;
    case 14: {
        DataModeLayout l;
        Add(l, 1, 1, K::Sensitivity);
        Add(l, 2, 1);
        *out = Repeated(l);
        return true;
    }
    default: return false;
    }
}

bool CvSwappedLayout(int mode, DataModeLayout* out)
{
    switch (mode) {
    case 60:
    case 61: *out = PostRun(Paired(Single(2))); return true;
    case 62: *out = Paired(Single(2)); return true;
    case 64:
    case 65: *out = Paired(Single(mode - 60)); return true;
    case 74: *out = SensitivityPairs(); return true;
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

// Four sums of the demodulation windows, then the highest and the lowest single reading.
DataModeLayout SineDemodulation()
{
    DataModeLayout l = Single(5, 4);
    Add(l, 2);
    Add(l, 2);
    return l;
}

// The chronopotentiometry record: a status byte, in the averaging modes a byte to drop, then
// the values (with a second channel, two of each width).
bool CpLayout(int mode, bool two, DataModeLayout* out)
{
    DataModeLayout l;
    Add(l, 1, 1, K::Status);
    int bytes = 0;
    if (!two) {
        switch (mode) {
        case 1: Add(l, 1, 1, K::Ignored), bytes = 2; break;
        case 2: bytes = 2; break;
        case 3:
        case 4: bytes = mode; break;
        default: return false;
        }
    } else {
        switch (mode) {
        case 11:
        case 16: Add(l, 1, 1, K::Ignored), bytes = 2; break;
        case 13:
        case 18: bytes = 3; break;
        case 14:
        case 19: bytes = 4; break;
        default: return false;
        }
    }
    Add(l, bytes, 1);
    if (two) Add(l, bytes, 2);
    l.polls = false;
    *out = l;
    return true;
}

// The loops whose sums have their own counts per pulse; their mode is a technique option.
bool PulseAmperometryLayout(DataLoop loop, int mode, DataModeLayout* out)
{
    if (mode != 0 && mode != 1) return false;
    DataModeLayout l;
    switch (loop) {
    case DataLoop::Dpa:
        Add(l, 5, 1, K::Value, 1);
        Add(l, 5, 1, K::Value, 2);
        break;
    case DataLoop::DpaTwoChannel:
        Add(l, 5, 1, K::Value, 1);
        Add(l, 5, 2, K::Value, 1);
        Add(l, 5, 1, K::Value, 2);
        Add(l, 5, 2, K::Value, 2);
        break;
    case DataLoop::Ddpa:
        for (int p = 1; p <= 4; ++p) Add(l, 5, 1, K::Value, p);
        break;
    case DataLoop::Tpa: Add(l, 5, 1, K::Value, 2); break;
    case DataLoop::TpaTwoChannel:
        Add(l, 5, 2, K::Value, 2);
        Add(l, 5, 1, K::Value, 2);
        break;
    default: return false;
    }
    *out = l;
    return true;
}

} // namespace

bool DataModeLayoutOf(DataLoop loop, int mode, DataModeLayout* out)
{
    DataModeLayout l;
    bool ok = false;
    switch (loop) {
    case DataLoop::CvLsv: ok = CvLayout(mode, &l); break;
    case DataLoop::CvTwoChannel:
        if (mode == 54) ok = true, l = Repeated(SensitivityPairs());
        else if ((ok = mode >= 40 && mode != 43 && mode != 54 && CvLayout(mode - 40, &l))) l = Paired(l);
        break;
    case DataLoop::CvTwoChannelSwapped: ok = CvSwappedLayout(mode, &l); break;
    case DataLoop::Tafel:
        if (mode == 14) ok = CvLayout(14, &l), l.repeated = false;
        else ok = (mode == 4 || mode == 5) && SumMode(mode, 1, &l);
        break;
    case DataLoop::Dpv: ok = SumMode(mode, 2, &l); break;
    case DataLoop::Npv: ok = SumMode(mode, 1, &l); break;
    case DataLoop::DpvTwoChannel:
        if ((ok = SumMode(mode - 20, 2, &l))) l = Paired(l);
        break;
    case DataLoop::NpvTwoChannel:
        if ((ok = SumMode(mode - 20, 1, &l))) l = Paired(l);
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
        // Chronocoulometry through the charge integrator: one reading per point, 10 and 11
        // as fast as modes 0 and 1.
        if (mode >= 10 && mode <= 12) ok = true, l = Single(2), l.polls = mode == 12;
        else ok = TimeLayout(mode, false, &l);
        break;
    case DataLoop::CaTwoChannel:
        if ((ok = mode >= 20 && mode != 22 && TimeLayout(mode - 20, false, &l))) l = Paired(l);
        break;
    case DataLoop::It: ok = TimeLayout(mode, true, &l); break;
    case DataLoop::Ocpt:
        if ((ok = TimeLayout(mode, true, &l))) l.polls = true;
        break;
    case DataLoop::ItTwoChannel:
        // The two-channel loop also has 3-byte sums (23), which the single loop never uses.
        if (mode == 23) ok = true, l = Paired(Single(3));
        else if ((ok = mode >= 20 && TimeLayout(mode - 20, true, &l))) l = Paired(l);
        break;
    case DataLoop::Acv:
    case DataLoop::LvdtSine:
        if ((ok = mode == 0 || (mode == 1 && loop == DataLoop::Acv))) l = SineDemodulation();
        break;
    case DataLoop::Ftacv:
        if ((ok = mode == 0 || mode == 1)) l = Single(2);
        break;
    case DataLoop::Dpa:
    case DataLoop::DpaTwoChannel:
    case DataLoop::Ddpa:
    case DataLoop::Tpa:
    case DataLoop::TpaTwoChannel: ok = PulseAmperometryLayout(loop, mode, &l); break;
    case DataLoop::Ipad:
        // The window's highest and lowest single reading, then its sum.
        ok = true;
        l = Single(2, 2);
        Add(l, 4);
        l.polls = false;
        break;
    case DataLoop::SsfSweep:
        switch (mode) {
        case 1: ok = true, l = PostRun(Single(2)); break;
        case 2: ok = true, l = Repeated(Single(2)); break;
        case 4: ok = true, l = Repeated(Single(4)); break;
        case 14: ok = true, l = Repeated(Paired(Single(4))); break; // current, auxiliary
        default: break;
        }
        break;
    case DataLoop::SsfStep:
        if (mode == 1) ok = true, l = PostRun(Single(2));
        else if (mode == 14) ok = true, l = Paired(Single(4));
        else ok = Sum34(mode, &l);
        break;
    case DataLoop::Step:
    case DataLoop::Cpcr:
    case DataLoop::Istep:
        // One value per point, no status byte: an average formed by the instrument or a sum.
        if (mode == 1 || (mode == 2 && loop != DataLoop::Step)) ok = true, l = Single(2);
        else ok = Sum34(mode, &l);
        if (ok && loop != DataLoop::Cpcr) l.polls = false;
        break;
    case DataLoop::Cp: ok = CpLayout(mode, false, &l); break;
    case DataLoop::CpTwoChannel: ok = CpLayout(mode, true, &l); break;
    case DataLoop::Ecn:
        if ((ok = mode == 5)) l = Single(5);
        break;
    case DataLoop::EcnTwoChannel: // the current, then the potential
        if ((ok = mode == 5)) l = Paired(Single(5));
        break;
    case DataLoop::Be: ok = SumMode(mode, 1, &l); break;
    case DataLoop::BeAutoSensitivity:
        if (mode >= 3 && mode <= 5) {
            ok = true;
            Add(l, 1, 1, K::Sensitivity);
            Add(l, mode);
        }
        break;
    case DataLoop::Hmv:
        // The sums over the fast and the slow halves of the modulation, then the overflow byte.
        ok = true;
        l = Single(5, 2);
        Add(l, 1, 1, K::Overflow);
        break;
    case DataLoop::SisecmSweep: ok = (mode == 2 || mode == 4 || mode == 5) && CvLayout(mode, &l); break;
    case DataLoop::SisecmStep:
        if ((ok = SumMode(mode, 1, &l))) l.polls = false;
        break;
    case DataLoop::Lvdt: ok = true, l = Single(5, 2); break;
    case DataLoop::Smpl:
        if ((ok = mode == 2)) l = Single(3), l.polls = false;
        break;
    }
    if (ok && out) *out = l;
    return ok;
}

std::size_t DataGroupBytes(const DataModeLayout& layout)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < layout.count && k < layout.values.size(); ++k) n += layout.values[k].bytes;
    return n;
}

} // namespace qrx

// The hardware test's own commands: the calibration memory's write behind the memory-
// programming handshake (with its faults), the CC test of the integrator capacitor and the
// DAC adjustments.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

// The data bytes go into the calibration memory from `address`; a memory that loses bytes
// (calWriteKeepBytes) keeps only the first ones and still reports completion.
void ProgramMemory(Instrument& ins, uint16_t address, uint16_t length)
{
    ProgramMemoryWith(ins, length, [&ins, address](uint32_t k, uint8_t b) {
        auto& st = ins.State();
        const size_t at = static_cast<size_t>(address) + k;
        const bool keep = st.calWriteKeepBytes < 0 || k < static_cast<uint32_t>(st.calWriteKeepBytes);
        if (keep && at < st.calibration.size()) st.calibration[at] = b;
    });
}

// The CC test: E1 (in its range) drives the integrator for the timer's time; the instrument
// answers the integrator's two extreme voltages as ADC 1 codes, the positive one first. The
// test circuit gives 2.5 V for 1 V over 5 ms.
void CcTest(Instrument& ins, const ReceivedFrame& f)
{
    auto& st = ins.State();
    ++st.ccTests;
    st.e1Code = W(f, 0);
    const double reload = W(f, 1);
    const int prescale = W(f, 2);
    const double count = static_cast<double>(W(f, 3)) + 65536.0 * W(f, 4);
    double ticks = 65536.0 - reload;
    if (prescale == 1 || prescale == 3) ticks *= 12.0;
    if (prescale >= 2) ticks *= count;
    const double volts = 2.5 * st.ccCapGain * ins.E1RangeVolts(st.e1Code) * (ticks * 1e-8) / 0.005;
    const uint16_t adc1Range = st.adcRanges[0];
    st.adcRanges[0] = 1; // the integrator is read at 10 V
    const auto high = static_cast<uint64_t>(ins.AdcCodeOf(0, volts));
    const auto low = static_cast<uint64_t>(ins.AdcCodeOf(0, -volts));
    st.adcRanges[0] = adc1Range;
    ins.SendUInt(high, 2);
    ins.SendUInt(low, 2);
}

} // namespace

void ProgramMemoryWith(Instrument& ins, uint16_t length, std::function<void(uint32_t, uint8_t)> store)
{
    ++ins.State().calWrites;
    auto step = std::make_shared<int>(0);
    auto received = std::make_shared<uint32_t>(0);
    ins.SetRawConsumer([&ins, step, received, length, store = std::move(store)](uint8_t b) {
        auto& st = ins.State();
        if (*step < 4) {
            if (b != kMemoryHandshakeBytes[*step]) return true; // wrong handshake: give up silently
            if (st.calWriteFaultStep == *step + 1) {
                ins.Send(static_cast<uint8_t>(b ^ 0x01));
                ins.Note("memory programming: fault, wrong echo of handshake byte " + std::to_string(*step + 1));
                return true;
            }
            ins.Send(b);
            if (++*step < 4) return false;
            if (st.calWriteFaultStep == 5) { // never ready
                ins.Note("memory programming: fault, no ready byte");
                return true;
            }
            ins.Send(kMemoryReadyByte);
            if (length > 0) return false;
        } else {
            store(*received, b);
            if (++*received < length) return false;
        }
        if (st.calWriteFaultStep != 6) ins.Send(kMemoryDoneByte);
        return true;
    });
}

void RegisterCalibrationHandlers(CommandRegistry& r)
{
    r.Register(CMD_WRITE_CALIBRATION,
               [](Instrument& i, const ReceivedFrame& f) { ProgramMemory(i, W(f, 0), W(f, 1)); });
    r.Register(CMD_CC_TEST, CcTest);
    r.Register(CMD_DAC_ADJUST, [](Instrument& i, const ReceivedFrame& f) {
        const size_t dac = W(f, 0);
        if (dac >= 4) return;
        if (W(f, 1) == 1) i.State().dacOffsetAdjust[dac] = W(f, 2);
        if (W(f, 1) == 3) i.State().dacFullScaleAdjust[dac] = W(f, 2);
    });
}

void StoreFactoryCalibration(Instrument& ins)
{
    constexpr double kSums = 50000.0; // conversions of every summed entry
    constexpr double kScaleVolts[4] = {9.0, 2.4, 9.0, 2.4};
    constexpr double kFineSpan[4] = {1.3, 1.984, 9.92, 1.984};
    auto& st = ins.State();
    std::fill(st.calibration.begin(), st.calibration.end(), 0xFF);
    auto put = [&st](int entry, double value) {
        const auto v = static_cast<uint32_t>(std::clamp(std::round(value), 0.0, 4294967295.0));
        for (int b = 0; b < 4; ++b)
            st.calibration[static_cast<size_t>(entry * 4 + b)] = static_cast<uint8_t>(v >> (8 * b));
    };
    // The code of `volts` on ADC `adc` at range 10 V (tenVolts) or 2.5 V, with its errors.
    auto code = [&st](int adc, bool tenVolts, double volts) {
        const size_t k = static_cast<size_t>(adc * 2 + (tenVolts ? 0 : 1));
        const double fullScale = tenVolts ? 10.0 : 2.5;
        return std::clamp(32768.0 + (volts * st.adcGain[k] + st.adcOffsetVolts[k]) / fullScale * 32768.0, 0.0, 65535.0);
    };
    // The sums of 0 V do not land exactly on mid-scale: the converter's noise leaves them a
    // count above, so the block reads as a calibration loaded (an offset of exactly 0 V would
    // be taken for none, and every run would read the block again).
    for (int k = 0; k < 4; ++k) {
        put(k, kSums * code(k / 2, k % 2 == 0, 0.0) + 1.0);
        put(k + 4, kSums * code(k / 2, k % 2 == 0, kScaleVolts[k]));
    }
    // The integrator swings 2.5 V each way (one conversion each, two zero bytes).
    put(8, std::round(code(0, true, 2.5)));
    put(9, std::round(code(0, true, -2.5)));
    for (int j = 0; j < 4; ++j) {
        put(10 + 2 * j, kSums * code(0, true, -kFineSpan[j] / 2.0));
        put(11 + 2 * j, kSums * code(0, true, kFineSpan[j] / 2.0));
    }
}

} // namespace qrx::emulator

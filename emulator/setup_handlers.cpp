// The codes a run's setup and teardown send around the plain settings: the connection check,
// which sums the potential channel at the applied potential with the cell off, and the
// switches and words the instrument keeps (stabilizing capacitor, range flag, iR range, the
// second electrode's scan and offset switches, the sine generator's reset, the probe stage's
// idle command, the high-current flag).
#include <algorithm>
#include <cmath>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

// Registers `mine` for `code` after the handler registered before it, if any (the sine
// generator's words are the AC handlers').
void Keep(CommandRegistry& r, uint16_t code, CommandHandler mine)
{
    const CommandHandler* found = r.Find(code);
    CommandHandler previous = found ? *found : CommandHandler();
    r.Register(code, [previous, mine = std::move(mine)](Instrument& i, const ReceivedFrame& f) {
        if (previous) previous(i, f);
        mine(i, f);
    });
}

} // namespace

void RegisterSetupHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_CHECK_CONNECTION, [](Instrument& i, F f) {
        // N conversions of the potential channel, which reads the potential negated. Without
        // the reference electrode the channel sits at its negative limit.
        SetupState& s = i.State().setup;
        ++s.connectionChecks;
        if (s.connectionCheckSilent) return;
        const double n = W(f, 0);
        const double code = s.referenceDisconnected ? 0.0 : i.AdcCodeOf(0, -i.AppliedVolts());
        const double sum = std::clamp(std::round(code * n), 0.0, 4294967295.0);
        i.SendUInt(static_cast<uint64_t>(sum), 4);
    });
    Keep(r, 38, [](Instrument& i, F) { i.State().setup.stabilizingCap = true; });
    Keep(r, 39, [](Instrument& i, F) { i.State().setup.stabilizingCap = false; });
    Keep(r, 43, [](Instrument& i, F f) { i.State().setup.range9Flag = W(f, 0); });
    Keep(r, 46, [](Instrument& i, F f) { i.State().setup.irCompHigh = W(f, 0); });
    Keep(r, CMD_SET_E2_SCAN, [](Instrument& i, F f) { i.State().setup.e2ScanSwitch = W(f, 0); });
    Keep(r, CMD_SET_E2_OFFSET, [](Instrument& i, F f) { i.State().setup.e2OffsetSwitch = W(f, 0); });
    Keep(r, CMD_SET_SINE_WAVE, [](Instrument& i, F) { ++i.State().setup.sineResets; });
    Keep(r, 139, [](Instrument& i, F) { ++i.State().setup.probeIdles; });
    Keep(r, CMD_RUN_END, [](Instrument& i, F f) { i.State().setup.highCurrent = W(f, 0); });
}

} // namespace qrx::emulator

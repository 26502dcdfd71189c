// The probe cell's impedance for the AC measurements with a probe stage: the solution
// resistance between the probe and the far electrodes scales with the inverse of the
// normalised approach current (the same hindered or regenerated path that sets the DC feedback
// current), and the probe's double-layer capacitance lies in series with it.
#include <algorithm>
#include <cmath>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"

namespace qrx::emulator {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kContactL = 0.02; // the closest normalised distance (the probe touches)

} // namespace

std::complex<double> ProbeStage::ProbeImpedance(double hz) const
{
    const double L = std::max(DistanceUm() / profile.probeRadiusUm, kContactL);
    const double it =
        ConductingAt(ProbeUm(0), ProbeUm(1)) ? ConductorApproachCurrent(L) : InsulatorApproachCurrent(L, profile.rg);
    std::complex<double> z(profile.rInfOhm / std::max(it, 1e-9), 0.0);
    if (profile.cdlFarad > 0 && hz > 0) z += std::complex<double>(0.0, -1.0 / (2.0 * kPi * hz * profile.cdlFarad));
    return z;
}

void RegisterProbeImpedanceHandlers(CommandRegistry& registry)
{
    // Code 83: the generator's amplitude code alone.
    registry.Register(83, [](Instrument& i, const ReceivedFrame& f) {
        if (!f.words.empty()) i.State().ac.generator[5] = f.words[0];
    });
    // Code 43 with the run-setup word 0 releases the held channel of a record above 100 kHz.
    const CommandHandler* kept = registry.Find(43);
    registry.Register(43, [old = kept ? *kept : CommandHandler{}](Instrument& i, const ReceivedFrame& f) {
        if (old) old(i, f);
        std::vector<uint8_t>& held = i.State().ac.heldRecord;
        if (held.empty() || f.words.empty() || f.words[0] != 0) return;
        i.Send(held);
        held.clear();
    });
}

} // namespace qrx::emulator

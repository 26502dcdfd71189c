#include "emulator/cell_model.h"

#include <algorithm>
#include <cmath>

namespace qrx::emulator {

namespace {
constexpr double kFoverRT = 96485.33212 / (8.314462618 * 298.15); // 1/V at 25 C
}

void CellModel::Advance(double seconds)
{
    if (seconds <= 0) return;
    // Exact step of the linear RC network: with the cell on, vc relaxes towards the divider
    // voltage E*R/(R+Ru) with tau = C*(Ru||R); off, it discharges through R.
    const double ru = std::max(p_.ru, 1e-6), r = std::max(p_.r, 1e-6), c = std::max(p_.c, 1e-15);
    double target = 0.0, tau = r * c;
    if (driven_) {
        // C dvc/dt = i - vc/R: towards i R with tau = R C (a pure ramp of i/C while R is large).
        if (p_.resistorOnly) return;
        target = i_ * r;
        const double x = seconds / tau;
        vc_ = x < 1e-6 ? vc_ + (i_ - vc_ / r) / c * seconds : target + (vc_ - target) * std::exp(-x);
        return;
    }
    if (on_) {
        target = e_ * r / (r + ru);
        tau = c * (ru * r / (ru + r));
    }
    vc_ = target + (vc_ - target) * std::exp(-seconds / tau);
}

double CellModel::FaradaicCurrentAt(double volts) const
{
    if (!p_.nernst) return 0.0;
    // Nernstian steady state: fraction reduced 1/(1+exp(F(E-E0)/RT)), centred at zero current.
    const double x = std::clamp((volts - p_.e0) * kFoverRT, -60.0, 60.0);
    return p_.limitingCurrent * (1.0 / (1.0 + std::exp(x)) - 0.5) * 2.0;
}

double CellModel::Current() const
{
    if (driven_) return i_;
    if (!on_) return 0.0;
    if (p_.resistorOnly) return e_ / std::max(p_.ru, 1e-6) - FaradaicCurrent();
    // The RC branch carries (E - vc)/Ru; the couple's reduction below E0 is cathodic (negative).
    return (e_ - vc_) / std::max(p_.ru, 1e-6) - FaradaicCurrent();
}

double CellModel::SettledCurrentAt(double volts) const
{
    if (!on_) return 0.0;
    if (p_.resistorOnly) return volts / std::max(p_.ru, 1e-6) - FaradaicCurrentAt(volts);
    return volts / (std::max(p_.ru, 1e-6) + std::max(p_.r, 1e-6)) - FaradaicCurrentAt(volts);
}

} // namespace qrx::emulator

#include "emulator/cell_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx::emulator {

namespace {

constexpr double kFoverRT = 96485.33212 / (8.314462618 * 298.15); // 1/V at 25 C
// Steps of the reactions: the first after a potential step is this short, the later ones a
// fixed part of the time since the step, at most the longest.
constexpr double kShortestStep = 1e-6;      // s
constexpr double kStepGrowth = 0.02;        // of the time since the last step
constexpr double kLongestStep = 0.01;       // s
constexpr double kStepChangeVolts = 1.5e-3; // a smaller move is a sweep, not a step
// The grid: its first box resolves the shortest step, its depth the diffusion of 1000 s.
constexpr double kGridSeconds = 1000.0;
constexpr double kFastK0 = 10.0; // cm/s: a couple whose rate is not given is reversible

double Ohms(double v) { return std::max(v, 1e-6); }

bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The simulator, stepped, for `chem`; null with the reason when the simulator refuses it.
std::unique_ptr<CCvSimulator> BuildReactions(const CellChemistry& chem, double& e0, std::string& error)
{
    std::string text = chem.mechanism;
    for (char& ch : text)
        if (ch == ';') ch = '\n';
    CSimMechanismEditor ed;
    ed.m_bQuiet = true;
    ed.m_mech.m_strText = text;
    if (!ed.ParseMechanism()) {
        error = "The mechanism \"" + chem.mechanism + "\" is refused: " + ed.EditErrorText(ed.m_nLastError);
        for (char& ch : error)
            if (ch == '\n') ch = ' ';
        return nullptr;
    }
    CSimMechanism& m = ed.m_mech;
    for (int r = 1; r <= m.m_nReactions; ++r) {
        m.m_fRate[r] = m.IsElectronTransfer(r) ? static_cast<float>(kFastK0) : 0.0f;
        m.m_fSecond[r] = 0.0f;
        m.m_fAlpha[r] = 0.5f;
    }
    for (const auto& rx : chem.reactions) {
        if (rx.number < 1 || rx.number > m.m_nReactions) {
            error = "The mechanism has no reaction " + std::to_string(rx.number) + ".";
            return nullptr;
        }
        const bool et = m.IsElectronTransfer(rx.number);
        if (!(rx.rate >= 0.0) || !(rx.rate <= 1e12) || (!et && !(rx.second >= 0.0 && rx.second <= 1e12))) {
            error = "Negative or too large rate constant in reaction " + std::to_string(rx.number) + ".";
            return nullptr;
        }
        if (et && !(std::fabs(rx.second) <= 10.0)) {
            error = "E0 of reaction " + std::to_string(rx.number) + " is beyond -10 V to +10 V.";
            return nullptr;
        }
        if (!(rx.alpha > 0.0 && rx.alpha < 1.0)) {
            error = "Alpha of reaction " + std::to_string(rx.number) + " must lie between 0 and 1.";
            return nullptr;
        }
        m.m_fRate[rx.number] = static_cast<float>(rx.rate);
        m.m_fSecond[rx.number] = static_cast<float>(rx.second);
        m.m_fAlpha[rx.number] = static_cast<float>(rx.alpha);
    }
    for (int s = 1; s <= m.m_nSpecies; ++s) {
        m.m_fConc[s] = s == 1 ? 0.001f : 0.0f; // the first species at 1 mM unless given
        m.m_fDiff[s] = 1e-5f;
    }
    bool concGiven = false;
    for (const auto& sp : chem.species) {
        int slot = 0;
        for (int s = 1; s <= m.m_nSpecies; ++s)
            if (SameLetter(m.m_szSpecies[s], sp.letter)) slot = s;
        if (slot == 0) {
            error = std::string("The mechanism has no species ") + sp.letter + ".";
            return nullptr;
        }
        if (!(sp.conc >= 0.0 && sp.conc <= 10.0) || !(sp.diff >= 1e-12 && sp.diff <= 1.0)) {
            error = std::string("Species ") + sp.letter + ": the concentration must lie in 0..10 mol/L and D in " +
                    "1e-12..1 cm2/s.";
            return nullptr;
        }
        if (!concGiven)
            for (int s = 1; s <= m.m_nSpecies; ++s) m.m_fConc[s] = 0.0f;
        concGiven = true;
        m.m_fConc[slot] = static_cast<float>(sp.conc);
        m.m_fDiff[slot] = static_cast<float>(sp.diff);
    }
    double total = 0.0, dmax = 0.0, dmin = 1.0;
    for (int s = 1; s <= m.m_nSpecies; ++s) {
        total += m.m_fConc[s];
        dmax = std::max<double>(dmax, m.m_fDiff[s]);
        dmin = std::min<double>(dmin, m.m_fDiff[s]);
    }
    if (!(total > 0.0)) {
        error = "Total concentration is zero, please check the concentration.";
        return nullptr;
    }
    if (!(chem.area > 0.0 && chem.area <= 1000.0) || !(chem.temperatureC > -50.0 && chem.temperatureC < 300.0)) {
        error = "The electrode area must lie in 0..1000 cm2 and the temperature in -50..300 C.";
        return nullptr;
    }
    CvSimInput in;
    in.SetMechanism(m);
    in.dimensionless = 0;
    in.surface = 0;
    in.area = static_cast<float>(chem.area);
    in.temperatureC = static_cast<float>(chem.temperatureC);
    auto sim = std::make_unique<CCvSimulator>();
    const double firstBox = 0.3 * std::sqrt(dmin * kShortestStep);
    const double depth = 6.0 * std::sqrt(dmax * kGridSeconds);
    if (!sim->BeginCellSteps(in, firstBox, depth)) {
        error = "The simulator cannot take the mechanism \"" + chem.mechanism + "\".";
        return nullptr;
    }
    e0 = 0.0;
    for (int r = 1; r <= m.m_nReactions; ++r)
        if (m.IsElectronTransfer(r)) {
            e0 = m.m_fSecond[r];
            break;
        }
    return sim;
}

} // namespace

CellChemistry NernstCouple(double e0)
{
    CellChemistry c;
    c.mechanism = "A + e = B";
    c.reactions.push_back({1, kFastK0, e0, 0.5});
    c.species.push_back({'A', 0.001, 1e-5});
    c.species.push_back({'B', 0.0, 1e-5});
    c.area = 0.01;
    return c;
}

bool CheckCellParams(const CellParams& p, std::string& error)
{
    if (p.chemistry.mechanism.empty()) {
        if (!p.chemistry.reactions.empty() || !p.chemistry.species.empty()) {
            error = "Reaction and species values need a mechanism (--mechanism).";
            return false;
        }
        return true;
    }
    double e0 = 0.0;
    return static_cast<bool>(BuildReactions(p.chemistry, e0, error));
}

CellModel::CellModel(const CellParams& p) { SetParams(p); }

CellModel::CellModel(const CellModel& o) { *this = o; }

CellModel& CellModel::operator=(const CellModel& o)
{
    if (this == &o) return *this;
    p_ = o.p_;
    sim_ = o.sim_ ? std::make_unique<CCvSimulator>(*o.sim_) : nullptr;
    e_ = o.e_;
    on_ = o.on_;
    vc_ = o.vc_;
    driven_ = o.driven_;
    i_ = o.i_;
    window_ = o.window_;
    reading_ = o.reading_;
    readingFresh_ = o.readingFresh_;
    charge_ = o.charge_;
    seconds_ = o.seconds_;
    sinceChange_ = o.sinceChange_;
    faradaic_ = o.faradaic_;
    e0_ = o.e0_;
    return *this;
}

CellModel::~CellModel() = default;

void CellModel::SetParams(const CellParams& p)
{
    p_ = p;
    sim_.reset();
    faradaic_ = 0.0;
    sinceChange_ = 0.0;
    readingFresh_ = false;
    if (p.chemistry.mechanism.empty()) return;
    std::string error;
    sim_ = BuildReactions(p.chemistry, e0_, error); // refused ones were reported at start
}

void CellModel::Changed()
{
    readingFresh_ = false;
    sinceChange_ = 0.0;
}

void CellModel::Apply(double volts, bool cell_on)
{
    if (driven_ || cell_on != on_) Changed();
    else if (volts != e_) {
        readingFresh_ = false;
        if (std::fabs(volts - e_) >= kStepChangeVolts) sinceChange_ = 0.0;
    }
    e_ = volts;
    on_ = cell_on;
    driven_ = false;
}

void CellModel::DriveCurrent(double amps)
{
    if (!driven_ || amps != i_) Changed();
    i_ = amps;
    driven_ = true;
}

void CellModel::Advance(double seconds)
{
    if (!(seconds > 0.0)) return;
    const double w = window_ > 0.0 && window_ < seconds ? window_ : seconds;
    const double windowStart = seconds - w;
    double t = 0.0, q = 0.0, qw = 0.0;
    while (t < seconds) {
        double h = seconds - t;
        if (sim_) h = std::min(h, std::clamp(kStepGrowth * sinceChange_, kShortestStep, kLongestStep));
        // A step never straddles the start of the reading window.
        if (t < windowStart && t + h > windowStart) h = windowStart - t;
        if (seconds - (t + h) < 1e-12 * seconds) h = seconds - t;
        const double mean = sim_ ? ReactionStep(h) : NetworkStep(h);
        q += mean * h;
        if (t >= windowStart - 1e-12 * seconds) qw += mean * h;
        t += h;
        sinceChange_ += h;
    }
    charge_ += q;
    seconds_ += seconds;
    reading_ = qw / w;
    readingFresh_ = true;
}

void CellModel::ReadSince(const Mark& m)
{
    const double dt = seconds_ - m.seconds;
    if (!(dt > 0.0)) return;
    reading_ = (charge_ - m.charge) / dt;
    readingFresh_ = true;
}

double CellModel::NetworkStep(double h)
{
    // Exact step of the linear RC network.
    const double ru = Ohms(p_.ru), r = Ohms(p_.r), c = std::max(p_.c, 1e-15);
    if (driven_) {
        // C dvc/dt = i - vc/R: towards i R with tau = R C (a pure ramp of i/C while R is large).
        if (p_.resistorOnly) return i_;
        const double target = i_ * r, x = h / (r * c);
        vc_ = x < 1e-6 ? vc_ + (i_ - vc_ / r) / c * h : target + (vc_ - target) * std::exp(-x);
        return i_;
    }
    if (!on_) {
        if (!p_.resistorOnly) vc_ *= std::exp(-h / (r * c));
        return 0.0;
    }
    if (p_.resistorOnly) return e_ / ru;
    // With the cell on, vc relaxes towards the divider voltage E R/(R+Ru) with tau = C (Ru||R);
    // the current (E - vc)/Ru averaged over the step.
    const double target = e_ * r / (r + ru), tau = c * (ru * r / (ru + r));
    const double x = h / tau;
    const double vc0 = vc_;
    vc_ = target + (vc0 - target) * std::exp(-x);
    const double settle = x > 1e-12 ? -std::expm1(-x) / x : 1.0; // mean of exp(-t/tau) over h
    return (e_ - target) / ru - (vc0 - target) * settle / ru;
}

double CellModel::FaradaicAnodic(double phi, double h) { return -sim_->CellStep(std::clamp(phi, -20.0, 20.0), h); }

double CellModel::ReactionStep(double h)
{
    // Implicit in the interface potential phi: what arrives through Ru (or is driven) charges
    // the double layer, leaks through R and feeds the reactions.
    const double r = Ohms(p_.r), c = std::max(p_.c, 1e-15);
    const double phi0 = vc_;
    if (on_ && !driven_ && (p_.resistorOnly || p_.ru < 1e-9)) {
        // The interface sits at the applied potential.
        faradaic_ = FaradaicAnodic(e_, h);
        vc_ = e_;
        if (p_.resistorOnly) return e_ / Ohms(p_.ru) + faradaic_;
        return c * (e_ - phi0) / h + e_ / r + faradaic_;
    }
    const bool potentiostat = on_ && !driven_;
    const double ru = Ohms(p_.ru);
    auto linear = [&](double phi) {
        const double in = driven_ ? i_ : potentiostat ? (e_ - phi) / ru : 0.0;
        return in - c * (phi - phi0) / h - phi / r;
    };
    const double slope = -((potentiostat ? 1.0 / ru : 0.0) + c / h + 1.0 / r);
    bool stepped = false;
    double lastX = 0.0, lastF = 0.0;
    auto g = [&](double phi) {
        if (stepped) sim_->UndoCellStep();
        stepped = true;
        lastX = phi;
        lastF = FaradaicAnodic(phi, h);
        return linear(phi) - lastF;
    };
    // The linear part alone gives a step past the root (the reactions only steepen the slope),
    // so the root lies between phi0 and that step; regula falsi (Illinois) within them.
    double a = phi0, ga = g(a);
    double b = a, gb = ga;
    if (ga != 0.0) {
        double step = -ga / slope;
        for (int k = 0; k < 40; ++k) {
            b = a + step;
            gb = g(b);
            if (gb == 0.0 || (gb < 0.0) != (ga < 0.0)) break;
            a = b; // still on the same side: go on further
            ga = gb;
            step *= 2.0;
        }
        for (int it = 0; it < 80 && gb != 0.0 && std::fabs(b - a) > 1e-9; ++it) {
            const double x = (a * gb - b * ga) / (gb - ga);
            const double gx = g(x);
            if ((gx < 0.0) == (gb < 0.0)) ga *= 0.5;
            else {
                a = b;
                ga = gb;
            }
            b = x;
            gb = gx;
        }
    }
    if (lastX != b) g(b);
    vc_ = std::clamp(b, -20.0, 20.0);
    faradaic_ = lastF;
    if (driven_) return i_;
    return potentiostat ? (e_ - vc_) / ru : 0.0;
}

double CellModel::InstantCurrent() const
{
    if (driven_) return i_;
    if (!on_) return 0.0;
    if (p_.resistorOnly) return e_ / Ohms(p_.ru) + (sim_ ? faradaic_ : 0.0);
    if (sim_ && p_.ru < 1e-9) return e_ / Ohms(p_.r) + faradaic_;
    return (e_ - vc_) / Ohms(p_.ru);
}

double CellModel::Current() const
{
    if (driven_) return i_;
    if (!on_) return 0.0;
    return readingFresh_ ? reading_ : InstantCurrent();
}

double CellModel::SettledCurrentAt(double volts) const
{
    if (!on_) return 0.0;
    const double base = p_.resistorOnly ? volts / Ohms(p_.ru) : volts / (Ohms(p_.ru) + Ohms(p_.r));
    if (!sim_) return base;
    // A steady sigmoid: fraction reduced 1/(1+exp(F(E-E0)/RT)), centred at zero current.
    const double x = std::clamp((volts - e0_) * kFoverRT, -60.0, 60.0);
    return base - p_.limitingCurrent * (1.0 / (1.0 + std::exp(x)) - 0.5) * 2.0;
}

} // namespace qrx::emulator

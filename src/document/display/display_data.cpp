// Display data preparation: the present data (raw arrays and present set) into the display
// arrays, the displayed header, the drawn range and the plot layout; and the same forms
// applied in place to an overlay or parallel file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "document/display/display_forms.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace display;

// When nonzero, PrepareDisplayData replaces the potentials of CV and LSV with times. The overlay
// preparation does not read it, so an overlay keeps its own X values.
int32_t g_bCvTimeDisplay = 0;

namespace display {

// The factor is negative, so a falling frequency comes out as a gain in mass. For f0 = 8e6 the
// divisor is 2 * 6.4e13 / 181093, about 7.07e8, and the factor about -1.41e-9. An f0 of zero gives
// minus infinity.
float QcmMassFactor(float f0) { return -1.0f / (f0 * 2.0f * f0 / 181093.0f); }

} // namespace display

namespace {

// The sign is dropped, and the floor replaces a value of exactly zero, not a small one: -1e-6
// gives -6, 0 with a floor of 1e-15 gives -15, and 1e-20 still gives -20.
float Log10Floor(float v, float floor)
{
    float a = std::fabs(v);
    if (a <= 0.0f) a = floor;
    return std::log10(a);
}

// Second-channel choice of the many techniques that keep the second channel in [n, 2n).
void ChannelChoice(FormContext& c)
{
    if (c.sel == 1) c.Show(c.n, 2 * c.n);
    else if (c.sel == 2) c.Show(0, 2 * c.n);
}

// Y = YR / A over the shown range (current density).
void DensityOverRange(FormContext& c)
{
    // Divides the source rather than Y, so a repeated call does no harm, but it wipes out whatever
    // a form has computed in Y; such forms use DensityInPlaceOverRange. The shown range must be
    // settled first, since it decides which points are divided.
    if (!c.cd) return;
    for (int64_t i = std::max<int64_t>(c.first, 0); i < c.End(c.last); ++i) c.y[i] = c.yr[i] / c.area;
}

// Y = Y / A over the shown range, applied to what the form has written.
void DensityInPlaceOverRange(FormContext& c)
{
    // Not repeatable: a second call would divide by the area twice. It belongs at the end of a
    // form, once the range covers the parts written.
    if (!c.cd) return;
    for (int64_t i = std::max<int64_t>(c.first, 0); i < c.End(c.last); ++i) c.y[i] /= c.area;
}

void DensityOfPart(FormContext& c, int64_t base)
{
    if (!c.cd) return;
    for (int64_t i = 0; i < c.Count(base, c.n); ++i) c.y[base + i] = c.yr[base + i] / c.area;
}

bool SecondPartD(const FormContext& c) { return c.d->m_bSecondChannel || c.d->m_bAuxSignal || c.d->m_bQcm; }

// Sums current times interval as rectangles, with the sample's own share included: currents 1, 2,
// 3 at dt = 0.1 give 0.1, 0.3, 0.6. It reads the source, so an earlier density step has no effect
// on the charge.
void RunningCharge(FormContext& c)
{
    float q = 0.0f;
    for (int64_t i = 0; i < c.Count(0, c.n); ++i) {
        q += c.yr[i] * c.dt;
        c.y[i] = q;
    }
}

void MassOfSecondPart(FormContext& c)
{
    for (int64_t i = 0; i < c.Count(c.n, c.n); ++i) c.y[c.n + i] = c.yr[c.n + i] * c.kQ;
}

void DefaultForm(FormContext& c)
{
    if (c.d->m_bSecondChannel) ChannelChoice(c);
    DensityOverRange(c);
}

void ChronoamperometryForms(FormContext& c)
{
    const int64_t n = c.n;
    const ParamSet& p = *c.p;
    DensityOfPart(c, 0);
    if (c.d->m_bSecondChannel) DensityOfPart(c, n);
    // An overlay stops at mode 5: modes 6 and 7 take values from the third array and leave an
    // overlay with the density step and the range [0, n).
    if (c.mode > (c.overlay ? 5 : 7)) return;
    const int64_t ns = std::max<int64_t>(c.ns, 0);
    const float twoStep = c.overlay ? 1.001f : 1.1f;
    switch (c.mode) {
    case 0:
        c.last = n;
        if (c.d->m_bSecondChannel) ChannelChoice(c);
        break;
    case 1: {
        c.last = std::min(n, ns);
        for (int64_t i = 0; i < c.End(c.last); ++i) c.x[i] = 1.0f / std::sqrt(c.xr[i]);
        if (c.d->m_fSegments > twoStep && ns > 0 && ns <= c.cap) {
            c.last = std::min(n, 2 * ns);
            // t1 is the time of the last point of the first step, and the second step is drawn
            // against 1/sqrt(t - t1) - 1/sqrt(t). With t1 = 1 and t = 1.25 that is 2 - 0.894 =
            // 1.106. The check on ns above keeps the index ns - 1 inside the array.
            const float t1 = c.xr[ns - 1];
            for (int64_t i = ns; i < c.End(c.last); ++i)
                c.x[i] = float(1.0 / std::sqrt(double(c.xr[i] - t1)) - 1.0f / std::sqrt(c.xr[i]));
        }
        break;
    }
    case 2:
        if (c.overlay) {
            c.Show(n, 2 * n);
        } else if (p.m_bAuxSignal || p.m_bQcm || p.m_bSecondChannel) {
            c.CopyXY(n, 2 * n);
            c.Show(n, 2 * n);
        } else {
            // The log of a zero current gets the floor of the Tafel form.
            c.last = n;
            // Works on Y rather than the source, so with current density on it is the log of the
            // density.
            for (int64_t i = 0; i < c.Count(0, n); ++i) c.y[i] = Log10Floor(c.y[i], 1e-15f);
        }
        break;
    case 3:
        if (p.m_bAuxSignal) {
            c.TwoPanel();
        } else if (p.m_bQcm) {
            MassOfSecondPart(c);
            c.Show(n, 2 * n);
        }
        break;
    case 4:
    case 5:
        if (c.mode == 5) MassOfSecondPart(c);
        c.Show(0, n);
        c.TwoPanel();
        break;
    case 6:
        for (int64_t i = 0; i < c.Count(0, n); ++i) c.y[i] = c.y2r[i];
        break;
    case 7:
        // The second part moves to the front and the third array takes its place; the first part
        // is not shown at all.
        for (int64_t i = 0; i < c.Count(n, n); ++i) {
            c.y[i] = c.yr[n + i];
            c.y[n + i] = c.y2r[i];
        }
        c.Show(0, n);
        c.TwoPanel();
        break;
    default: break;
    }
}

void ChronocoulometryForms(FormContext& c)
{
    const int64_t n = c.n;
    DensityOfPart(c, 0);
    if (c.mode == 0) {
        c.last = n;
    } else if (c.mode == 1) {
        const int64_t ns = std::max<int64_t>(c.ns, 0);
        c.last = std::min(n, ns);
        for (int64_t i = 0; i < c.End(c.last); ++i) c.x[i] = std::sqrt(c.xr[i]);
        if (c.d->m_fSegments > (c.overlay ? 1.001f : 1.1f) && ns > 0 && ns <= c.cap) {
            c.last = std::min(n, 2 * ns);
            const float t1 = c.xr[ns - 1];
            const double rootT1 = std::sqrt(double(t1));
            // Taken from Y after the density step, so it has the same unit as the charges it is
            // subtracted from. The second step is thus counted from the end of the first.
            const float q1 = c.y[ns - 1];
            for (int64_t i = ns; i < c.End(c.last); ++i) {
                // The expression is zero at t = t1, and with t1 = 1 and t = 1.25 it is 1 + 0.5 -
                // 1.118 = 0.382.
                c.x[i] = float(rootT1 + std::sqrt(double(c.xr[i] - t1)) - std::sqrt(c.xr[i]));
                c.y[i] = c.y[i] - q1;
            }
        }
    }
}

// Reads three parts of n points, and a second channel as a fourth at 3n. The curves are built in Y
// from the source, and the division by area comes last, when the range covers the parts written.
// If the arrays are too short for the parts, the copied Y is shown uncombined.
void SquareWaveForms(FormContext& c)
{
    const int64_t n = c.n;
    const bool second = !c.overlay && c.d->m_bSecondChannel;
    if (!c.Fits(second ? 4 : 3)) {
        DensityInPlaceOverRange(c);
        return;
    }
    if (second) {
        for (int64_t i = 0; i < c.Count(3 * n, n); ++i) {
            if (c.sel == 1) {
                c.y[i] = c.yr[3 * n + i];
            } else if (c.sel == 2) {
                c.y[i] = c.yr[i];
                c.y[n + i] = c.yr[3 * n + i];
            }
        }
        if (c.sel == 2) c.Show(0, 2 * n);
    } else {
        const int64_t m = c.Count(2 * n, n); // every part below 3n lies in the arrays
        switch (c.mode) {
        case 1:
            for (int64_t i = 0; i < m; ++i) c.y[i] = c.yr[n + i] + c.yr[2 * n + i];
            break;
        case 2:
            for (int64_t i = 0; i < m; ++i) c.y[i] = c.yr[n + i];
            break;
        case 3:
            if (c.overlay) {
                for (int64_t i = 0; i < m; ++i) c.y[i] = c.yr[2 * n + i];
            } else {
                for (int64_t i = 0; i < m; ++i) {
                    // The third part is walked from its last point to its first, X and Y alike, so
                    // a value keeps its own potential. For n = 3 the Y indices are 8, 7, 6 against
                    // X indices 2, 1, 0.
                    c.y[i] = c.yr[3 * n - 1 - i];
                    c.x[i] = c.xr[n - 1 - i];
                }
            }
            break;
        case 4:
            for (int64_t i = 0; i < m; ++i) {
                c.y[i] = c.yr[n + i];
                c.y[n + i] = c.yr[3 * n - 1 - i];
                // Reversing the second curve lets one range run out along the first and back along
                // the other without a jump in X.
                c.x[n + i] = c.xr[n - 1 - i];
            }
            c.last = 2 * n;
            break;
        case 5:
        case 6:
            for (int64_t i = 0; i < m; ++i) {
                c.y[i] = c.mode == 5 ? c.yr[i] : c.yr[n + i] + c.yr[2 * n + i];
                c.y[n + i] = c.yr[n + i];
                c.x[n + i] = c.xr[i];
                c.y[2 * n + i] = c.yr[3 * n - 1 - i];
                c.x[2 * n + i] = c.xr[n - 1 - i];
            }
            c.last = 3 * n;
            break;
        default: break;
        }
    }
    DensityInPlaceOverRange(c);
}

// One AC quantity of a channel with absolute current `abs`, in-phase part re and quadrature
// part im, by mode 0 to 4.
float AcQuantity(const FormContext& c, int32_t mode, float abs, float re, float im)
{
    // For re = 3 and im = 4 the magnitude is 5 and the angle 53.13 degrees: mode 1 with a phase of
    // 90 gives 5 * cos(-36.87) = 4, and mode 2 gives -53.13. Modes outside 1 to 4 return the
    // absolute current unchanged.
    const ParamSet& p = *c.p;
    const float m2 = re * re + im * im;
    switch (mode) {
    case 1: {
        const float ph = std::atan2(im, re);
        return std::cos(ph - p.m_fPhase / 180.0f * kPi) * std::sqrt(m2);
    }
    case 2: return std::atan2(im, re) * -180.0f / kPi;
    case 3: {
        // Keeps the division defined when im is zero; with re zero as well the result is 0 rather
        // than not-a-number.
        const float q = im == 0.0f ? 1e-20f : im;
        return m2 / q / (p.m_fAmplitude * 0.63662f * 2.0f * kPi * p.m_fFrequency);
    }
    // The same as amplitude * 0.63662 * re / m2. In this form a zero re with a nonzero im gives an
    // infinite inner quotient and a result of 0.
    case 4: return p.m_fAmplitude * 0.63662f / (m2 / re);
    default: return abs;
    }
}

void AcVoltammetryForms(FormContext& c)
{
    const int64_t n = c.n;
    const bool second = !c.overlay && c.d->m_bSecondChannel;
    const int64_t parts = second ? 6 : 3;
    // The parts are divided by the area in Y first, and the in-phase and quadrature values are
    // then read from Y, not from the source.
    for (int64_t i = 0; i < c.Count(0, parts * n); ++i) c.y[i] = c.Area(c.yr[i]);

    // Tells whether the second channel has in-phase and quadrature parts too, at 4n and 5n.
    // Without them its value at 3n is shown as it is, whatever the mode.
    const bool quadrature2 = c.d->m_bElectrodeScan[0] != 0;
    if (!second || c.sel == 0) {
        const int64_t m = c.Count(2 * n, n);
        for (int64_t i = 0; i < m; ++i) {
            const float re = c.y[n + i], im = c.y[2 * n + i];
            switch (c.mode) {
            // Modes 5 and 7 use a fourth part where the arrays reach that far. It is taken
            // straight from the source, without the division by area.
            case 5: c.y[i] = c.Count(3 * n + i, 1) ? c.yr[3 * n + i] : c.y[i]; break;
            case 6: c.y[i] = c.y2r[i]; break;
            case 7:
                if (c.Count(3 * n + i, 1)) c.y[n + i] = c.yr[3 * n + i];
                break;
            default:
                if (c.mode >= 0 && c.mode <= 4) c.y[i] = AcQuantity(c, c.mode, c.y[i], re, im);
                break;
            }
        }
        if (c.mode == 7) {
            c.Show(0, n);
            c.TwoPanel();
        }
        return;
    }
    const int64_t m = c.Count(5 * n, n);
    auto secondChannel = [&](int64_t i) {
        if (quadrature2 && c.mode >= 0 && c.mode <= 4)
            return AcQuantity(c, c.mode, c.y[3 * n + i], c.y[4 * n + i], c.y[5 * n + i]);
        return c.y[3 * n + i];
    };
    if (c.sel == 1) {
        for (int64_t i = 0; i < m; ++i)
            if (!quadrature2 || c.mode <= 4) c.y[i] = secondChannel(i);
    } else if (c.sel == 2) {
        for (int64_t i = 0; i < m; ++i) {
            // This must come before the next statement, which writes the second channel over y[n +
            // i], the in-phase part read here.
            if (c.mode >= 1 && c.mode <= 4) c.y[i] = AcQuantity(c, c.mode, c.y[i], c.y[n + i], c.y[2 * n + i]);
            c.y[n + i] = secondChannel(i);
        }
        c.Show(0, 2 * n);
    }
}

// With a second channel the mode plays no role, just the channel choice. Passing `charge` as
// false, as the probe scans do, leaves mode 1 with the data as copied.
void AmperometricForms(FormContext& c, bool charge)
{
    if (!c.d->m_bSecondChannel) {
        if (c.mode == 1 && charge) RunningCharge(c);
        else if (c.mode == 0) DensityOverRange(c);
    } else {
        ChannelChoice(c);
        DensityOverRange(c);
    }
}

void ITForms(FormContext& c)
{
    const int64_t n = c.n;
    if (c.d->m_bAuxSignal) {
        if (c.mode == 1) {
            if (!c.overlay) c.CopyXY(n, 2 * n);
            c.Show(n, 2 * n);
        } else if (c.mode == 2) {
            if (!c.overlay) c.CopyXY(0, 2 * n);
            c.Show(0, n);
            c.TwoPanel();
        }
        return;
    }
    if (c.d->m_bQcm) {
        switch (c.mode) {
        case 1: RunningCharge(c); break;
        case 2: c.Show(n, 2 * n); break;
        case 3: MassOfSecondPart(c), c.Show(n, 2 * n); break;
        case 4: c.Show(0, n), c.TwoPanel(); break;
        case 5: RunningCharge(c), c.Show(0, n), c.TwoPanel(); break;
        case 6: MassOfSecondPart(c), c.Show(0, n), c.TwoPanel(); break;
        // The two conversions do not disturb each other: charge is written to [0, n) and mass to
        // [n, 2n), and both read the source.
        case 7: RunningCharge(c), MassOfSecondPart(c), c.Show(0, n), c.TwoPanel(); break;
        case 8:
            if (!c.overlay)
                for (int64_t i = 0; i < c.Count(0, n); ++i) c.y[i] = c.y2r[i];
            break;
        case 9:
            if (!c.overlay) {
                for (int64_t i = 0; i < c.Count(n, n); ++i) {
                    c.y[i] = c.yr[n + i];
                    c.y[n + i] = c.y2r[i];
                }
                c.Show(0, n);
                c.TwoPanel();
            }
            break;
        default: break;
        }
        return;
    }
    AmperometricForms(c, true);
}

void BulkElectrolysisForms(FormContext& c)
{
    const int64_t n = c.n;
    for (int64_t i = 0; i < c.Count(n, n); ++i) {
        // The current lies in the second part, and modes 1 and 2 bring it to the front. For the
        // log, a zero current is drawn at -12 instead of minus infinity; a current of -1e-3 gives
        // -3.
        const float current = c.yr[n + i];
        if (c.mode == 1) c.y[i] = current;
        else if (c.mode == 2) c.y[i] = current == 0.0f ? -12.0f : std::log10(std::fabs(current));
    }
}

void DoublePulseForms(FormContext& c)
{
    const int64_t n = c.n;
    if (!c.p->m_bDpaDual) return;
    if (!c.Fits(2)) {
        DensityInPlaceOverRange(c);
        return;
    }
    if (!c.overlay && c.d->m_bSecondChannel) {
        ChannelChoice(c);
    } else {
        const int64_t m = c.Count(n, n);
        switch (c.mode) {
        case 0:
            for (int64_t i = 0; i < m; ++i) c.y[i] = c.yr[i] - c.yr[n + i];
            break;
        case 2:
            for (int64_t i = 0; i < m; ++i) c.y[i] = c.yr[n + i];
            break;
        case 3:
            // Both samples share the abscissa of the first.
            for (int64_t i = 0; i < m; ++i) {
                c.y[n + i] = c.yr[n + i];
                c.x[n + i] = c.x[i];
            }
            c.Show(0, 2 * n);
            break;
        default: break;
        }
    }
    DensityInPlaceOverRange(c);
}

void TriplePulseForms(FormContext& c)
{
    if (!c.d->m_bSecondChannel) return;
    ChannelChoice(c);
    DensityOverRange(c);
}

// Without m_bDdpaFull the data are treated as two channels of one part. With it there are four
// parts, called f1, r1, f2 and r2 in the loop, and the modes show a difference, a single part, a
// pair or all four.
void DifferentialDoublePulseForms(FormContext& c)
{
    const int64_t n = c.n;
    if (!c.p->m_bDdpaFull) {
        ChannelChoice(c);
        DensityOverRange(c);
        return;
    }
    if (!c.Fits(4)) {
        DensityInPlaceOverRange(c);
        return;
    }
    const int64_t m = n;
    int64_t parts = 1;
    for (int64_t i = 0; i < m; ++i) {
        const float f1 = c.yr[i], r1 = c.yr[n + i], f2 = c.yr[2 * n + i], r2 = c.yr[3 * n + i];
        switch (c.mode) {
        case 0: c.y[i] = f1 - r1; break;
        case 1: c.y[i] = f2 - r2; break;
        case 2: c.y[i] = f1 - r1, c.y[n + i] = f2 - r2, parts = 2; break;
        case 3: c.y[i] = f1; break;
        case 4: c.y[i] = r1; break;
        case 5: c.y[i] = f1, c.y[n + i] = r1, parts = 2; break;
        case 6: c.y[i] = f2; break;
        case 7: c.y[i] = r2; break;
        case 8: c.y[i] = f2, c.y[n + i] = r2, parts = 2; break;
        case 9:
            c.y[i] = f1, c.y[n + i] = r1, c.y[2 * n + i] = f2, c.y[3 * n + i] = r2;
            parts = 4;
            break;
        default: break;
        }
        // Every part shown is drawn against the times of the first.
        for (int64_t k = 1; k < parts; ++k) c.x[k * n + i] = c.x[i];
    }
    // Must agree with the parts written in the loop, since the density step goes by this range:
    // with n = 100, mode 2 fills [0, 200) and mode 9 [0, 400).
    if (c.mode == 2 || c.mode == 5 || c.mode == 8) c.last = 2 * n;
    if (c.mode == 9) c.last = 4 * n;
    DensityInPlaceOverRange(c);
}

void ProbeScanForms(FormContext& c)
{
    const int32_t secm = c.p->m_nSecmMode;
    if (secm == 3) {
        if (c.mode >= 0 && c.mode <= 6) ImpedanceTimeForms(c, false, true);
    } else if (secm == 4) {
        if (c.mode == 1) c.Show(c.n, 2 * c.n);
    } else if (secm >= 0 && secm <= 2) {
        AmperometricForms(c, false);
        // Widened after the channel choice, which would otherwise set the end again.
        if (c.p->m_bSourceFit) c.last = 2 * c.n;
    }
}

// The data are twelve consecutive stretches, sweeps at even and steps at odd numbers. Without a
// second channel the form either shows one stretch in its own X or packs several to the front,
// with X turned into a running time as soon as steps are included.
void StepSweepForms(FormContext& c)
{
    const int64_t n = c.n;
    const ParamSet& d = *c.d;
    const int64_t limit = std::min(n, c.cap);
    if (c.cd)
        for (int64_t i = 0; i < limit; ++i) c.y[i] /= c.area;

    int64_t ends[12];
    int64_t prev = 0;
    for (int s = 0; s < 12; ++s) {
        // Holding an end between the previous end and the limit keeps the stretches ordered and in
        // bounds whatever the set contains. Ends of 100, 150, 120 become 100, 150, 150, which
        // makes the third stretch empty.
        ends[s] = std::clamp<int64_t>(d.m_nPartEnd[s], prev, limit);
        prev = ends[s];
    }
    auto begin = [&](int s) { return s == 0 ? int64_t(0) : ends[s - 1]; };
    auto toTime = [&](int s, float v, float t0) {
        // A sweep's time is the distance from its start potential over its rate: 0.5 in a sweep
        // from 0.2 at rate 0.1 with t0 = 3 gives 6. The X of a step is already a time and is just
        // moved by t0.
        if (s % 2 == 0) return std::fabs(v - d.m_fSegInitE[s / 2]) / d.m_fSegScanRate[s / 2] + t0;
        return v + t0;
    };
    const bool second = c.p->m_bSecondChannel != 0;
    if (second) {
        if (!c.overlay) {
            float t = 0.0f;
            for (int s = 0; s < 12; ++s) {
                // t runs on through the loop while t0 stays at the last time of the previous
                // stretch, so the times join up. An empty stretch leaves t as it was.
                const float t0 = t;
                for (int64_t k = begin(s); k < ends[s]; ++k) {
                    c.x[k] = t = toTime(s, c.x[k], t0);
                    if (c.Count(n + k, 1)) c.x[n + k] = c.x[k];
                }
            }
        }
        if (c.sel == 0) c.Show(0, n);
        else if (c.sel == 1) c.Show(n, 2 * n);
        else if (c.sel == 2) c.Show(0, 2 * n);
    } else if (c.mode >= 0 && c.mode <= 11) {
        c.Show(begin(c.mode), ends[c.mode]);
    } else if (c.mode >= 12 && c.mode <= 14) {
        // Packing moves points forward only, so it works in place.
        int64_t j = 0;
        float t = 0.0f;
        for (int s = 0; s < 12; ++s) {
            const bool sweep = s % 2 == 0;
            // The skip comes before t0 is taken and t advanced, so a stretch left out adds no time
            // to the axis.
            if ((c.mode == 12 && !sweep) || (c.mode == 13 && sweep)) continue;
            const float t0 = t;
            for (int64_t k = begin(s); k < ends[s]; ++k, ++j) {
                c.x[j] = c.mode == 12 ? c.x[k] : (t = toTime(s, c.x[k], t0));
                c.y[j] = c.y[k];
            }
        }
        c.Show(0, j);
    }
    if (c.plotKind2 == 1) {
        for (int64_t i = std::max<int64_t>(c.first, 0); i < c.End(c.last); ++i)
            if (c.Count(n + i, 1)) c.x[n + i] = c.x[i];
        c.first += n;
        c.last += n;
    }
}

void QcmForms(FormContext& c)
{
    const int64_t n = c.n;
    if (c.overlay && c.mode != 1) return;
    for (int64_t i = 0; i < c.Count(n, n); ++i) {
        if (c.mode == 1) {
            c.y[i] = c.yr[i] * c.kQ;
        } else if (c.mode == 2) {
            c.y[i] = c.y2r[i];
        } else if (c.mode == 3) {
            // PrepareDisplayData does not copy a second part for this technique, so its X has to
            // be filled in here.
            c.x[n + i] = c.x[i];
            c.y[n + i] = c.y2r[i];
        }
    }
    if (c.mode == 3) {
        c.Show(0, n);
        c.TwoPanel();
    }
}

void MultiStepForms(FormContext& c)
{
    const ParamSet& d = *c.d;
    const int64_t n = c.n;
    int64_t g = 0;
    for (int k : {1, 3, 5})
        if (d.m_fSegScanRate[k] > 0.0f) ++g;
    // A part that does not exist gives the empty range [0, 0). With n = 50 and two positive rates,
    // mode 1 shows [50, 100), mode 2 nothing and mode 3 [0, 100).
    if (c.mode == 1) c.Show(g >= 2 ? n : 0, g >= 2 ? 2 * n : 0);
    else if (c.mode == 2) c.Show(g >= 3 ? 2 * n : 0, g >= 3 ? 3 * n : 0);
    else if (c.mode == 3) c.Show(0, g * n);
    // The later parts are shown from the data themselves.
    if (!c.overlay && c.first >= n) c.CopyXY(c.first, c.last);
    // Runs after the copy, which would put undivided values back.
    DensityOverRange(c);
}

void SecondRunForms(FormContext& c)
{
    if (c.mode != 1) return;
    if (!c.overlay) c.CopyXY(c.n, c.n + c.ne);
    c.Show(c.n, c.n + c.ne);
}

// Step 8 of the preparation: the form of the technique.
void ApplyForms(CLbDoc& doc, FormContext& c, int dataLength)
{
    const int32_t tech = c.p->m_nTechnique;
    switch (tech) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL: {
        if (c.overlay) {
            if (tech != TECH_TAFEL && c.d->m_bUnsegmented) break;
            DensityOfPart(c, 0);
            if (tech != TECH_TAFEL && c.d->m_bSecondChannel) DensityOfPart(c, c.n);
            // The range comes back through the index fields of a set: the displayed set for an
            // overlay, the present set otherwise. For an overlay the call works in place and
            // expects Y to be divided by the area already, so the density step comes first.
            doc.ComputeOverlayDisplayRange(c.d->m_nFirstSegment, c.d->m_nLastSegment);
            c.Show(c.d->m_nFirstIndex, c.d->m_nLastIndex);
        } else {
            if (tech == TECH_TAFEL) {
                if (c.cd)
                    for (int64_t i = 0; i < c.Count(0, c.n); ++i) c.y[i] /= c.area;
            } else {
                DensityOfPart(c, 0);
                if (c.d->m_bSecondChannel) DensityOfPart(c, c.n);
            }
            doc.ComputeDisplayRange(c.d->m_nFirstSegment, c.d->m_nLastSegment);
            c.Show(c.p->m_nFirstIndex, c.p->m_nLastIndex);
        }
        // The log is taken last, from the divided current, and over the whole data rather than the
        // shown range. Mode 1 then swaps the axes, which puts the log on X.
        if (tech == TECH_TAFEL && (c.mode == 0 || c.mode == 1)) {
            for (int64_t i = 0; i < c.Count(0, c.n); ++i) {
                c.y[i] = Log10Floor(c.y[i], 1e-15f);
                if (c.mode == 1) std::swap(c.x[i], c.y[i]);
            }
        }
        break;
    }
    case TECH_CA: ChronoamperometryForms(c); break;
    case TECH_CC: ChronocoulometryForms(c); break;
    case TECH_SWV: SquareWaveForms(c); break;
    case TECH_ACV:
    case TECH_SHACV: AcVoltammetryForms(c); break;
    case TECH_IT: ITForms(c); break;
    case TECH_BE: BulkElectrolysisForms(c); break;
    case TECH_IMP: ImpedanceForms(c); break;
    case TECH_IMPT: ImpedanceTimeForms(c, false, false); break;
    case TECH_IMPE: ImpedanceTimeForms(c, true, false); break;
    case TECH_CP:
    case TECH_PSA:
    case TECH_CPCR:
    case TECH_ISTEP:
    case TECH_OCPT:
    case TECH_ICHRG: DerivativeAndBatteryForms(c); break;
    case TECH_DPA: DoublePulseForms(c); break;
    case TECH_TPA: TriplePulseForms(c); break;
    case TECH_DDPA: DifferentialDoublePulseForms(c); break;
    case TECH_PAC:
        AmperometricForms(c, true);
        if (c.p->m_bSourceFit) c.last = 2 * c.n;
        break;
    case TECH_PSC: ProbeScanForms(c); break;
    case TECH_SSF: StepSweepForms(c); break;
    case TECH_QCM: QcmForms(c); break;
    case TECH_SSTEP: MultiStepForms(c); break;
    case TECH_ECN: NoiseForms(c, dataLength); break;
    case TECH_SISECM: SecondRunForms(c); break;
    case TECH_LVDT:
    case TECH_ZCCC:
        if (c.mode == 1) c.Show(c.n, 2 * c.n);
        break;
    case TECH_FTACV: FtacvForms(c, dataLength); break;
    default: DefaultForm(c); break;
    }
}

// The shortest array sets the limit, so an index below it is valid in the others too. The limit
// also stays within 32 bits because the range is stored as int32_t.
int64_t ArrayCap(std::initializer_list<const ZeroedFloatArray*> arrays)
{
    size_t cap = std::numeric_limits<size_t>::max();
    for (const ZeroedFloatArray* a : arrays) cap = std::min(cap, a->size());
    return int64_t(std::min<size_t>(cap, size_t(std::numeric_limits<int32_t>::max())));
}

// The shown range as the plot reads it: within the arrays, first not after last.
void StoreRange(ParamSet& d, const FormContext& c)
{
    // The end is settled first because it bounds the start: [100, 40) with a cap of 1000 becomes
    // the empty range [40, 40).
    const int64_t last = std::clamp<int64_t>(c.last, 0, c.cap);
    const int64_t first = std::clamp<int64_t>(c.first, 0, last);
    d.m_nFirstIndex = int32_t(first);
    d.m_nLastIndex = int32_t(last);
}

// Fields not listed here, such as m_bSecondChannel, m_bQcm or m_fSegments, keep what the displayed
// set already holds, and the forms read those as well. A further field that the forms should take
// from the present set has to be added to this list.
void CopyDisplayHeader(const ParamSet& p, ParamSet& d)
{
    d.m_nTechnique = p.m_nTechnique;
    d.m_nDisplayMode = p.m_nDisplayMode;
    d.m_nLongDivX = p.m_nLongDivX;
    d.m_nShortTicksX = p.m_nShortTicksX;
    d.m_nLongDivY = p.m_nLongDivY;
    d.m_nShortTicksY = p.m_nShortTicksY;
    d.m_nLongDiv3 = p.m_nLongDiv3;
    d.m_nShortTicks3 = p.m_nShortTicks3;
    d.m_nChannelShown = p.m_nChannelShown;
    d.m_bCurrentDensity = p.m_bCurrentDensity;
    d.m_nPeakShape = p.m_nPeakShape;
    d.m_nPeakPolarity = p.m_nPeakPolarity;
    d.m_fPeakRange = p.m_fPeakRange;
    d.m_fPeakWidthMax = p.m_fPeakWidthMax;
    d.m_fPeakThreshold = p.m_fPeakThreshold;
    d.m_fElectrodeArea = p.m_fElectrodeArea;
    d.m_fDepositionCharge = p.m_fDepositionCharge;
    d.m_fPhase = p.m_fPhase;
    d.m_nFirstSegment = p.m_nFirstSegment;
    d.m_nLastSegment = p.m_nLastSegment;
    d.m_nPointCount = p.m_nPointCount;
    d.m_nExtraPoints = p.m_nExtraPoints;
    d.m_nPointCount2 = p.m_nPointCount2;
    d.m_nPointCount3 = p.m_nPointCount3;
    // The display is made from the present data: a derivative, integral or semi-integral
    // that only the display showed (a command without override) goes with it.
    for (int k = 1; k <= 8; ++k) d.m_bProcessed[k] = p.m_bProcessed[k];
    d.m_nPointsPerSegment = p.m_nPointsPerSegment;
}

} // namespace

// Starts from a plain copy of the first part, adds a second part where the data have one, and lets
// the form of the technique rework the copy. The raw arrays are read but not written, so a later
// call starts from the same data.
void CLbDoc::PrepareDisplayData()
{
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    FormContext c;
    c.kQ = QcmMassFactor(p.m_fQcmFreq);
    // Has to come before the context is filled: mode, selection, area and the density flag are
    // read from the displayed set below.
    CopyDisplayHeader(p, d);

    c.xr = m_pXRaw.data(), c.yr = m_pYRaw.data(), c.y2r = m_pY2Raw.data();
    c.x = m_pXDisp.data(), c.y = m_pYDisp.data(), c.y2 = m_pY2Disp.data();
    c.cap = ArrayCap({&m_pXRaw, &m_pYRaw, &m_pY2Raw, &m_pXDisp, &m_pYDisp, &m_pY2Disp});
    c.p = &p;
    c.d = &d;
    c.n = std::max(p.m_nPointCount, 0);
    c.ns = std::max(p.m_nPointsPerSegment, 0);
    c.ne = std::max(p.m_nExtraPoints, 0);
    c.mode = d.m_nDisplayMode;
    c.sel = SelectionIndex(d.m_nChannelShown);
    c.area = d.m_fElectrodeArea;
    c.cd = d.m_bCurrentDensity != 0;
    c.dt = p.m_fSampleInterval;
    c.plotMode = &m_nPlotMode;
    c.plotKind2 = SelectionIndex(m_nPlotKind2);
    c.state = &m_pPointStateRaw;
    c.cathodicPositive = g_appSettings.g_bCathodicPositive;
    c.Show(0, c.n);

    if (c.n > 0) {
        const int32_t tech = p.m_nTechnique;
        const bool sweep = tech == TECH_CV || tech == TECH_LSV;
        // The interval of a sweep is a potential step, so dividing by the scan rate gives the time
        // per point: 0.001 at a rate of 0.1 makes 0.01, which is also the time of point 0.
        const float timeStep = p.m_fSampleInterval / p.m_fScanRate;
        c.CopyXY(0, c.n);
        if (sweep && g_bCvTimeDisplay)
            for (int64_t i = 0; i < c.Count(0, c.n); ++i) c.x[i] = timeStep * float(i + 1);
        if (tech != TECH_QCM && SecondPartD(c)) {
            c.CopyXY(c.n, 2 * c.n);
            if (sweep && g_bCvTimeDisplay)
                for (int64_t i = 0; i < c.Count(c.n, c.n); ++i) c.x[c.n + i] = timeStep * float(i + 1);
        }
        if (tech == TECH_LVDT || tech == TECH_ZCCC) c.CopyXY(c.n, 2 * c.n);
        if (!p.m_bProcessed[15]) ApplyForms(*this, c, int(c.cap));
    }
    StoreRange(d, c);
    // Called last, when the arrays and the range are complete, and also for an empty data set.
    if (m_hooks.prepareDisplayData) m_hooks.prepareDisplayData();
}

// The displayed set describes both the data and the choices here, so no header is copied and the
// forms see one set as p and d. The results replace the file's values in the display arrays, so a
// second call would start from converted data.
void CLbDoc::PrepareOverlayDisplayData()
{
    ParamSet& d = m_displayedParams;
    if (d.m_bProcessed[15]) return;
    FormContext c;
    c.kQ = QcmMassFactor(d.m_fQcmFreq);
    c.cap = ArrayCap({&m_pXDisp, &m_pYDisp, &m_pY2Disp});
    c.n = std::max(d.m_nPointCount, 0);
    c.ns = std::max(d.m_nPointsPerSegment, 0);
    c.ne = std::max(d.m_nExtraPoints, 0);
    c.Show(0, c.n);
    if (c.n == 0) {
        StoreRange(d, c);
        return;
    }

    // The forms read the file's values from a snapshot of the parts they use, so that a
    // value still needed is never one a form has already overwritten.
    int64_t extent = std::max({6 * c.n, c.n + c.ne});
    // The transform length of FT AC voltammetry (par 87) widens it; NaN (which passes std::clamp)
    // adds nothing.
    if (d.m_nTechnique == TECH_FTACV)
        extent = std::max(extent,
                          platform::TruncOr<int64_t>(std::clamp(double(d.m_fTolerance), 0.0, double(c.cap)), 0));
    extent = std::min(extent, c.cap);
    // Zero pages with what the arrays hold copied in: the snapshot costs the file's values.
    ZeroedFloatArray xs, ys, y2s;
    try {
        xs = ZeroedFloatArray(size_t(extent));
        ys = ZeroedFloatArray(size_t(extent));
        y2s = ZeroedFloatArray(size_t(extent));
        CopyHeldValues(m_pXDisp.data(), xs.data(), size_t(extent));
        CopyHeldValues(m_pYDisp.data(), ys.data(), size_t(extent));
        CopyHeldValues(m_pY2Disp.data(), y2s.data(), size_t(extent));
    } catch (const std::bad_alloc&) {
        // No form has touched the display arrays yet, so the file's data can be shown as they are
        // over [0, n).
        StoreRange(d, c);
        return;
    }
    // The forms must not read past the snapshot, which may be shorter than the display arrays. The
    // full length is put back after them, before the range is stored.
    c.cap = extent;
    c.xr = xs.data(), c.yr = ys.data(), c.y2r = y2s.data();
    c.x = m_pXDisp.data(), c.y = m_pYDisp.data(), c.y2 = m_pY2Disp.data();
    c.p = &d;
    c.d = &d;
    c.overlay = true;
    c.mode = d.m_nDisplayMode;
    c.sel = SelectionIndex(d.m_nChannelShown);
    c.area = d.m_fElectrodeArea;
    c.cd = d.m_bCurrentDensity != 0;
    c.dt = d.m_fSampleInterval;
    c.plotMode = &m_nPlotMode;
    c.plotKind2 = SelectionIndex(m_nPlotKind2);
    c.state = &m_pPointStateDisp;
    c.cathodicPositive = g_appSettings.g_bCathodicPositive;
    ApplyForms(*this, c, int(ArrayCap({&m_pXDisp, &m_pYDisp, &m_pY2Disp})));
    c.cap = ArrayCap({&m_pXDisp, &m_pYDisp, &m_pY2Disp});
    StoreRange(d, c);
}

} // namespace qrx

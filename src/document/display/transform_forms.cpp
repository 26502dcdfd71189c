// Display forms of impedance data, of the chronopotentiometric techniques (derivatives and
// battery capacity through the processing engine), of electrochemical noise spectra and of
// FT AC voltammetry harmonics.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "document/display/display_forms.h"
#include "processing/proc_engine.h"
#include "platform/text/checked_number.h"

namespace qrx::display {

namespace {

constexpr float kHuge = 1e20f;

float LogFloor(float v, float floor) { return std::log10(v <= 0.0f ? floor : v); }

// An engine of `length` points, or none when memory is short (the form then leaves the data).
std::unique_ptr<CProcEngine> MakeEngine(int length)
{
    try {
        auto engine = std::make_unique<CProcEngine>(std::max(length, 1));
        if (!engine->IsReady()) return nullptr;
        return engine;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// One impedance point in every quantity the forms use.
struct ZPoint {
    float re, im, ph, m2, yRe, yIm, yAbs;
    explicit ZPoint(float zr, float zi) : re(zr), im(zi), ph(-std::atan2(zi, zr)), m2(zr * zr + zi * zi)
    {
        // A zero impedance has no admittance: the forms put their own substitutes in.
        yRe = m2 == 0.0f ? 0.0f : zr / m2;
        yIm = m2 == 0.0f ? 0.0f : -zi / m2;
        yAbs = std::sqrt(yRe * yRe + yIm * yIm);
    }
};

// Writes the impedance form of one spectrum point into (xa, ya) and, for the forms with two
// curves, (xb, yb). Returns nothing; `two` tells whether the second pair was written.
void ImpedancePoint(int32_t mode, const ZPoint& z, float f, float& xa, float& ya, float& xb, float& yb)
{
    const float w = kTwoPi * f;
    switch (mode) {
    case 0: xa = z.re, ya = -z.im; break;
    case 1:
        xa = xb = std::log10(f);
        ya = LogFloor(std::sqrt(z.m2 <= 0.0f ? 1e-20f : z.m2), 1e-20f);
        yb = z.ph * 180.0f / kPi;
        break;
    case 2:
        xa = std::log10(f);
        ya = std::log10(std::sqrt(z.m2 <= 0.0f ? 1e-20f : z.m2));
        break;
    case 3: xa = std::log10(f), ya = z.ph * 180.0f / kPi; break;
    case 5: {
        const float zr = std::fabs(z.re == 0.0f ? 1e-20f : z.re);
        const float zi = std::fabs(z.im == 0.0f ? 1e-20f : z.im);
        xa = xb = std::log10(f);
        ya = std::log10(zi);
        yb = std::log10(zr);
        break;
    }
    case 6: xa = std::log10(f), ya = z.yAbs == 0.0f ? -20.0f : std::log10(z.yAbs); break;
    case 7:
        xa = z.m2 == 0.0f ? kHuge : z.yRe;
        ya = z.m2 == 0.0f ? kHuge : z.yIm;
        break;
    case 8:
        xa = xb = 1.0f / std::sqrt(w);
        ya = z.im;
        yb = z.re;
        break;
    case 9: xa = w * z.im, ya = z.re; break;
    case 10: xa = z.im / w, ya = z.re; break;
    case 11: xa = std::sqrt(w), ya = z.im == 0.0f ? kHuge : z.re / z.im; break;
    case 12:
        xa = z.re == 0.0f ? kHuge : 1.0f / (z.re * w);
        ya = z.im == 0.0f ? kHuge : 1.0f / (z.im * w);
        break;
    case 13:
        xa = z.m2 == 0.0f ? kHuge : z.yRe / w;
        ya = z.m2 == 0.0f ? kHuge : z.yIm / w;
        break;
    default: break;
    }
}

bool TwoCurveMode(int32_t mode) { return mode == 1 || mode == 5 || mode == 8; }

} // namespace

void ImpedanceForms(FormContext& c)
{
    const int32_t mode = c.mode;
    if (mode < 0 || mode > 13 || mode == 4) return; // 4, 14: three-dimensional forms
    const int64_t n = c.n;
    const bool fit = !c.overlay && c.p->m_bSourceFit;
    const bool two = TwoCurveMode(mode);
    // Parts written: the data's one or two curves, then the fit's.
    const int64_t curves = two ? 2 : 1;
    const int64_t partsRead = fit ? 4 : 2;
    const int64_t partsWritten = fit ? 2 * curves : curves;
    const int64_t m = c.Count((std::max(partsRead, partsWritten) - 1) * n, n);
    for (int64_t i = 0; i < m; ++i) {
        const float f = c.xr[i];
        const ZPoint z(c.yr[i], c.yr[n + i]);
        float xb = 0, yb = 0;
        ImpedancePoint(mode, z, f, c.x[i], c.y[i], xb, yb);
        if (two) c.x[n + i] = xb, c.y[n + i] = yb;
        if (fit) {
            const ZPoint zf(c.yr[2 * n + i], c.yr[3 * n + i]);
            const int64_t at = curves * n + i;
            float xfb = 0, yfb = 0;
            ImpedancePoint(mode, zf, f, c.x[at], c.y[at], xfb, yfb);
            if (two) c.x[at + n] = xfb, c.y[at + n] = yfb;
        }
    }
    if (mode == 1) c.TwoPanel();
    if (fit) c.last = (mode == 5 || mode == 8) ? 4 * n : 2 * n;
    else if (mode == 5 || mode == 8) c.last = 2 * n;
}

void ImpedanceTimeForms(FormContext& c, bool potential, bool probeCurve)
{
    const int32_t mode = c.mode;
    const int64_t n = c.n;
    const float w = kTwoPi * c.p->m_fFrequency;
    const bool secondCurve = mode == 5 || mode == 6 || mode == 11 || mode == 12;
    const int64_t m = c.Count(n, n);
    const float zFloor = potential ? 1e-20f : 0.001f;
    const float partFloor = potential ? 1e-20f : 1e-6f;
    (void)probeCurve; // the probe scan curve uses the impedance-time floors
    for (int64_t i = 0; i < m; ++i) {
        const float zr = c.yr[i], zi = c.yr[n + i];
        const ZPoint z(zr, zi);
        const float zAbs = std::sqrt(z.m2);
        const float cs = -1.0f / (w * (zi == 0.0f ? 1e-20f : zi));
        const float q = (w * zr * cs) * (w * zr * cs);
        float& y = c.y[i];
        switch (mode) {
        case 0: y = std::log10(zAbs <= 0.0f ? zFloor : zAbs); break;
        case 1: y = z.ph * 180.0f / kPi; break;
        case 2: y = zAbs; break;
        case 3:
        case 13: y = zr; break;
        case 4: y = zi; break;
        case 5: y = zi, c.y[n + i] = zr; break;
        case 6:
            y = std::log10(std::fabs(zi == 0.0f ? partFloor : zi));
            c.y[n + i] = std::log10(std::fabs(zr == 0.0f ? partFloor : zr));
            break;
        case 7: y = std::log10(z.yAbs == 0.0f ? 1e-20f : z.yAbs); break;
        case 8: y = z.yAbs; break;
        case 9: y = z.yRe; break;
        case 10: y = z.yIm; break;
        case 11: y = z.yIm, c.y[n + i] = z.yRe; break;
        case 12:
            y = std::log10(std::fabs(z.yIm == 0.0f ? 1e-20f : z.yIm));
            c.y[n + i] = std::log10(std::fabs(z.yRe == 0.0f ? 1e-20f : z.yRe));
            break;
        case 14: y = c.Area(cs); break;
        case 15: y = zr * (q + 1.0f) / q; break;
        case 16: y = c.Area(cs / (q + 1.0f)); break;
        case 17:
            if (potential) {
                const float cap = c.Area(cs);
                y = 1.0f / (cap * cap);
            }
            break;
        case 18:
            if (potential) {
                const float cap = c.Area(cs / (q + 1.0f));
                y = 1.0f / (cap * cap);
            }
            break;
        default: break;
        }
        if (secondCurve) c.x[n + i] = c.x[i];
    }
    if (secondCurve) c.last = 2 * n;
}

namespace {

// dE/dt into Y over [0, n), or with `inverse` dt/dE (positive, 1e12 where dE/dt is 0) with
// the potential as X. The derivative reads and writes the n points alone: the engine holds
// those, whatever the data length.
void DerivativeForm(FormContext& c, bool inverse)
{
    const int64_t n = std::max<int64_t>(std::min<int64_t>(c.n, c.cap), 0);
    auto engine = MakeEngine(int(n));
    if (!engine) return;
    engine->m_nTechnique = c.p->m_nTechnique;
    engine->m_nDerivPoints = 27;
    engine->m_nDerivOrder = 1;
    engine->m_fInterval = c.dt;
    std::copy(c.yr, c.yr + n, engine->m_pY);
    engine->Derivative(0, int(n));
    for (int64_t i = 0; i < n; ++i) {
        const float d = engine->m_pY[i];
        if (inverse) {
            c.y[i] = d == 0.0f ? 1e12f : std::fabs(1.0f / d);
            c.x[i] = c.yr[i];
        } else {
            c.y[i] = d;
        }
    }
}

constexpr float kAmpHoursPerAmpSecond = 1.0f / 3600.0f;

// The battery forms of CP: potential against capacity (3), capacity from zero (4) or time
// from zero (5), the state switching between discharge (0) and charge (1).
void BatteryForms(FormContext& c)
{
    const ParamSet& p = *c.p;
    const int64_t n = c.n;
    const bool measured = p.m_bSecondChannel != 0;
    const int64_t m = measured ? c.Count(n, n) : c.Count(0, n);
    const float* e = c.yr;
    const float L = p.m_fLowE, H = p.m_fHighE;
    int state = platform::TruncInt(p.m_fInitPN) != 0 ? 1 : 0;
    float q = 0.0f, t = 0.0f;
    for (int64_t i = 0; i < m; ++i) {
        bool switched = false, keepState = false;
        if (measured) {
            const float current = c.yr[n + i];
            const bool pos = c.cathodicPositive != 0;
            if (state == 0) switched = pos ? current < 0 : current > 0;
            else switched = pos ? current > 0 : current < 0;
        } else if (i >= 1) {
            const float slope = e[i] - e[i - 1];
            float v[8];
            for (int k = 0; k < 8; ++k) {
                if (i > k) v[k] = state == 0 ? e[i - k] - L : H - e[i - k];
                else v[k] = e[0] - L;
            }
            float s7 = 0.0f;
            for (int k = 1; k < 8; ++k) s7 += v[k];
            const bool flag = state == 0 ? v[0] < (v[7] - v[1]) / 4.0f : v[0] < (v[1] - v[7]) / 4.0f;
            const bool r1 = slope < 0 && flag && v[2] > 1.5f * v[1];
            const bool r2 = (state == 0 ? slope > 0 : slope < 0) && flag && v[0] > s7 / 10.0f && v[2] > 2.0f * v[1];
            const bool r3 = (state == 0 ? slope > 0 : slope < 0) && v[0] > s7 / 4.0f;
            if (r1 || r2 || r3) {
                switched = true;
                keepState = r1 && state == 0 && c.mode != 3;
            }
        }
        if (switched) {
            if (!keepState) state = 1 - state;
            if (c.mode != 3) q = t = 0.0f;
        }
        const float c0 = measured ? std::fabs(c.yr[n + i]) : p.m_fCurrent;
        const float c1 = measured ? std::fabs(c.yr[n + i]) : p.m_fCurrent2;
        const float mAh = (state == 0 ? c0 : c1) * c.dt * kAmpHoursPerAmpSecond * 1000.0f;
        if (c.mode == 3) q = state == 0 ? q - mAh : q + mAh;
        else if (c.mode == 4) q += mAh;
        else t += c.dt;
        c.x[i] = c.mode == 5 ? t : q;
    }
}

void ChronopotentiometryForms(FormContext& c)
{
    const ParamSet& p = *c.p;
    const int64_t n = c.n;
    switch (c.mode) {
    case 3:
    case 4:
    case 5: BatteryForms(c); break;
    case 6:
        if (p.m_bExtraData) {
            if (!c.overlay) c.CopyXY(n, n + c.ne);
            c.Show(n, n + c.ne);
        }
        break;
    case 7:
        if (p.m_bQcm) {
            for (int64_t i = 0; i < c.Count(n, n); ++i) c.y[n + i] = c.yr[n + i] * c.kQ;
            c.Show(n, 2 * n);
        }
        break;
    case 8:
    case 9:
        if (p.m_bQcm) {
            if (c.mode == 9)
                for (int64_t i = 0; i < c.Count(n, n); ++i) c.y[n + i] = c.yr[n + i] * c.kQ;
            c.Show(0, n);
            c.TwoPanel();
        }
        break;
    case 10:
    case 11:
        if (p.m_bAuxSignal || p.m_bSecondChannel) {
            if (!c.overlay) c.CopyXY(n, 2 * n);
            if (c.mode == 10) {
                c.Show(n, 2 * n);
            } else {
                c.Show(0, n);
                c.TwoPanel();
            }
        } else if (p.m_bQcmResistance && !c.overlay) {
            for (int64_t i = 0; i < c.Count(n, n); ++i) {
                if (c.mode == 10) {
                    c.y[i] = c.y2r[n + i];
                } else {
                    c.y[i] = c.yr[n + i];
                    c.y[n + i] = c.y2r[n + i];
                }
            }
            if (c.mode == 11) {
                c.Show(0, n);
                c.TwoPanel();
            }
        }
        break;
    default: break;
    }
}

void RampedCurrentForms(FormContext& c)
{
    const ParamSet& p = *c.p;
    if (p.m_nTechnique != TECH_CPCR || (c.mode != 3 && c.mode != 4)) return;
    const bool rising = p.m_fCurrent < p.m_fCurrent2;
    for (int64_t i = std::max<int64_t>(c.first, 0); i < c.End(c.last); ++i) {
        const float ramp = rising ? p.m_fCurrent + p.m_fScanRate * c.xr[i] : p.m_fCurrent - p.m_fScanRate * c.xr[i];
        if (c.mode == 3) {
            c.x[i] = c.Area(ramp);
        } else {
            c.x[i] = ramp;
            c.y[i] = std::fabs(c.y[i] * ramp);
            if (c.cd) c.x[i] /= c.area, c.y[i] /= c.area;
        }
    }
}

void OpenCircuitForms(FormContext& c)
{
    const int64_t n = c.n;
    if (!c.p->m_bQcm || c.mode < 3 || c.mode > (c.overlay ? 6 : 8)) return;
    const int64_t m = c.Count(n, n);
    switch (c.mode) {
    case 3: c.Show(n, 2 * n); break;
    case 4:
        for (int64_t i = 0; i < m; ++i) c.y[n + i] = c.yr[n + i] * c.kQ;
        c.Show(n, 2 * n);
        break;
    case 5: c.Show(0, n), c.TwoPanel(); break;
    case 6:
        for (int64_t i = 0; i < m; ++i) c.y[n + i] = c.yr[n + i] * c.kQ;
        c.Show(0, n);
        c.TwoPanel();
        break;
    case 7:
        for (int64_t i = 0; i < c.Count(0, n); ++i) c.y[i] = c.y2r[i];
        break;
    case 8:
        for (int64_t i = 0; i < m; ++i) {
            c.y[i] = c.yr[n + i];
            c.y[n + i] = c.y2r[i];
        }
        c.Show(0, n);
        c.TwoPanel();
        break;
    default: break;
    }
}

// The second CP id: capacity and time forms driven by the per-point states.
void StateCapacityForms(FormContext& c)
{
    const ParamSet& p = *c.p;
    const int64_t n = c.n;
    const float perPoint = c.dt * kAmpHoursPerAmpSecond * 1000.0f;
    const int64_t m = c.Count(0, n);
    if (c.mode == 3) {
        float q = 0.0f;
        for (int64_t i = 0; i < m; ++i) {
            const int32_t s = c.StateAt(i);
            if (s == 0) q -= p.m_fCurrent * perPoint;
            else if (s == 1) q += p.m_fCurrent2 * perPoint;
            c.x[i] = q;
        }
        for (int64_t i = 0; i < c.Count(n, c.ne); ++i) {
            const int32_t s = c.StateAt(n + i);
            const float amount = std::fabs(c.yr[n + i]) * perPoint;
            if (s == 2) q -= amount;
            else if (s == 3) q += amount;
            c.x[n + i] = q;
        }
    } else if (c.mode == 4 || c.mode == 5) {
        float q = 0.0f, t = 0.0f;
        int32_t previous = c.StateAt(0);
        for (int64_t i = 0; i < m; ++i) {
            const int32_t s = c.StateAt(i);
            if (s != previous) q = t = 0.0f;
            previous = s;
            q += (s == 0 ? p.m_fCurrent : p.m_fCurrent2) * perPoint;
            t += c.dt;
            c.x[i] = c.mode == 4 ? q : t;
        }
    } else if (c.mode == 6) {
        for (int64_t i = 0; i < c.Count(n, c.ne); ++i) c.y[n + i] = c.yr[n + i];
        c.Show(n, n + c.ne);
    }
}

} // namespace

void DerivativeAndBatteryForms(FormContext& c)
{
    const int32_t tech = c.p->m_nTechnique;
    if (c.mode == 1 || c.mode == 2) {
        DerivativeForm(c, c.mode == 2);
        return;
    }
    switch (tech) {
    case TECH_CP: ChronopotentiometryForms(c); break;
    case TECH_CPCR: RampedCurrentForms(c); break;
    case TECH_OCPT: OpenCircuitForms(c); break;
    case TECH_ICHRG: StateCapacityForms(c); break;
    default: break;
    }
}

namespace {

// The log spectrum of the part [part, part + n) of the data. Returns the points shown (half
// the transform length), or 0 when it could not be made. The log frequencies go into X, the
// log magnitudes into Y or, when given, into `magnitudes`.
int64_t NoiseSpectrum(FormContext& c, int dataLength, int64_t part, std::vector<float>* magnitudes)
{
    const int64_t n = c.n;
    if (c.Count(part, n) < n || n < 1) return 0;
    auto engine = MakeEngine(int(std::min<int64_t>(dataLength, c.cap)));
    if (!engine) return 0;
    engine->m_nTechnique = c.d->m_nTechnique;
    engine->m_nCount = int(n);
    engine->m_fInterval = c.d->m_fSampleInterval;
    engine->m_nSpectrumAxis = 1;
    engine->m_bSpectrumLog = 1;
    engine->m_nSpectrumPart = 0;
    std::copy(c.xr + part, c.xr + part + n, engine->m_pX);
    std::copy(c.yr + part, c.yr + part + n, engine->m_pY);
    engine->FourierSpectrum(0, int(n));
    // A transform that does not fit the engine's arrays leaves the data as they are.
    if (engine->m_nCount != CProcEngine::PaddedLength(int(n))) return 0;
    const int64_t half = std::min<int64_t>(engine->m_nCount / 2, c.cap);
    if (half < 1) return 0;
    for (int64_t i = 0; i < half; ++i) {
        float f = engine->m_pX[i];
        if (f == 0.0f && i + 1 < engine->m_nCount) f = engine->m_pX[i + 1] / 2.0f;
        c.x[i] = std::log10(f);
        if (magnitudes) (*magnitudes)[size_t(i)] = engine->m_pY[i];
        else c.y[i] = engine->m_pY[i];
    }
    c.d->m_nPointCount = int32_t(half);
    c.Show(0, half);
    c.d->m_nSpectrumOpt[0] = c.d->m_nSpectrumOpt[1] = c.d->m_nSpectrumOpt[2] = 1;
    return half;
}

} // namespace

void NoiseForms(FormContext& c, int dataLength)
{
    const int64_t n = c.n;
    const int32_t signals = c.d->m_nEcnMode;
    if (c.overlay) {
        if (signals == 0 || signals == 1) {
            c.d->m_nDisplayMode = signals;
        } else if (c.mode == 1) {
            c.Show(n, 2 * n);
        } else if (c.mode == 2) {
            c.Show(0, n);
            c.TwoPanel();
        }
        return;
    }
    if (signals == 0 || signals == 1) {
        if (c.mode == 1) NoiseSpectrum(c, dataLength, 0, nullptr);
        return;
    }
    switch (c.mode) {
    case 1: c.Show(n, 2 * n); break;
    case 2: c.Show(0, n), c.TwoPanel(); break;
    case 3: NoiseSpectrum(c, dataLength, 0, nullptr); break;
    case 4: NoiseSpectrum(c, dataLength, n, nullptr); break;
    case 5: {
        // The potential spectrum over the current spectrum: the noise impedance.
        std::vector<float> current, potential;
        try {
            current.resize(size_t(std::max<int64_t>(n, 1)));
            potential.resize(size_t(std::max<int64_t>(n, 1)));
        } catch (const std::bad_alloc&) {
            return;
        }
        const int64_t half = NoiseSpectrum(c, dataLength, 0, &current);
        if (half == 0 || NoiseSpectrum(c, dataLength, n, &potential) != half) return;
        for (int64_t i = 0; i < half; ++i) c.y[i] = potential[size_t(i)] - current[size_t(i)];
        break;
    }
    default: break;
    }
}

void FtacvForms(FormContext& c, int dataLength)
{
    const ParamSet& p = *c.p;
    const int64_t n = c.n;
    // The period (par 27) and the transform length (par 87); 0, which shows the data as acquired,
    // for a value that is no count of 1 .. 2e9.
    const int64_t M = platform::TruncOr<int64_t>(p.m_fRunTime, 0, 1, 1999999999);
    const int64_t L = platform::TruncOr<int64_t>(p.m_fTolerance, 0, 1, 1999999999);
    int32_t mode = c.mode;
    const bool harmonic = mode >= 3 && mode <= 14;
    const bool powerOfTwo = L >= 2 && (L & (L - 1)) == 0;
    const int64_t h = mode % 2 == 1 ? (mode - 1) / 2 : (mode - 2) / 2;
    // A period, a total or a transform length the forms cannot use shows the data as
    // acquired.
    const bool valid = M >= 1 && L >= M && L <= c.cap && (!harmonic || (powerOfTwo && h >= 1 && M / h >= 1)) &&
                       (mode != 15 || (p.m_fFrequency > 0.0f && std::isfinite(p.m_fFrequency)));
    if (mode >= 1 && mode <= 15 && !valid) mode = 0;

    c.Show(0, n);
    const bool twoRuns = p.m_fSegments == 2.0f;
    if (c.plotKind2 == 1 && !twoRuns) c.last = L / 2;
    else if (c.plotKind2 == 2 && !twoRuns) c.Show(n / 2, n);
    if (mode == 0 || mode > 15) return;

    const float runTime = p.m_fRunTime;
    // Averages per window of w samples over the first `limit` samples.
    auto cycles = [&](int64_t w, int64_t limit, const float* values, bool acPart, float xScale) {
        const int64_t count = limit / w;
        for (int64_t cyc = 0; cyc < count; ++cyc) {
            double xs = 0.0;
            float sum = 0.0f;
            for (int64_t k = cyc * w; k < cyc * w + w; ++k) xs += c.xr[k], sum += values[k];
            float value;
            if (acPart) {
                const float mean = sum / float(w);
                float dev = 0.0f;
                for (int64_t k = cyc * w; k < cyc * w + w; ++k) dev += std::fabs(values[k] - mean);
                value = dev / float(w);
                if (twoRuns && cyc > count / 2) value = -value;
            } else {
                value = sum / runTime;
            }
            c.x[cyc] = float(xs) / xScale;
            c.y[cyc] = value;
        }
        c.Show(0, count);
    };
    if (mode == 1 || mode == 2) {
        cycles(M, std::min(n, c.cap), c.yr, mode == 1, runTime);
        return;
    }

    auto engine = MakeEngine(int(std::min<int64_t>(dataLength, c.cap)));
    if (!engine) return;
    float* w = engine->m_pY;
    // The drift-free working copy of the current: the line through the means of the first
    // and last periods removed.
    float a = 0.0f, b = 0.0f;
    for (int64_t k = 0; k < M; ++k) a += c.yr[k] / float(M);
    for (int64_t k = L - M; k < L; ++k) b += c.yr[k] / float(M);
    for (int64_t k = 0; k < L; ++k) w[k] = c.yr[k] - a - float(k) * (b - a) / float(L);
    if (c.overlay)
        for (int64_t k = 0; k < L; ++k) c.y[k] = w[k];

    if (harmonic) {
        engine->FftBandFilter(int(L), int(h * (L / M)));
        if (mode % 2 == 1) {
            for (int64_t k = 0; k < L; ++k) c.y[k] = w[k];
        } else {
            const int64_t width = M / h;
            cycles(width, std::min(n, L), w, true, float(width));
        }
        return;
    }

    // Mode 15: the spectrum of the drift-free current.
    const float interval = 1.0f / (p.m_fFrequency * p.m_fRunTime);
    const int64_t points = std::min(n, c.cap);
    engine->m_nTechnique = p.m_nTechnique;
    engine->m_nCount = int(points);
    engine->m_fInterval = interval;
    engine->m_nSpectrumAxis = 1;
    engine->m_bSpectrumLog = 0;
    engine->m_nSpectrumPart = 0;
    for (int64_t k = 0; k < points; ++k) engine->m_pX[k] = float(k) * interval;
    for (int64_t k = L; k < points; ++k) w[k] = 0.0f;
    engine->FourierSpectrum(0, int(points));
    if (points < 1 || engine->m_nCount != CProcEngine::PaddedLength(int(points))) return;
    const int64_t N = std::min<int64_t>(engine->m_nCount, c.cap);
    for (int64_t k = 0; k < N; ++k) {
        c.x[k] = engine->m_pX[k];
        c.y[k] = engine->m_pY[k];
    }
    if (p.m_nSpectrumOpt[2] == 0 && N <= CProcEngine::kSpectrumPartsLimit)
        for (int64_t k = 0; k < N && 3 * N <= std::min<int64_t>(c.cap, engine->DataLength()); ++k) {
            c.y[N + k] = engine->m_pY[N + k];
            c.y[2 * N + k] = engine->m_pY[2 * N + k];
        }
    c.d->m_nPointCount = int32_t(N);
    c.Show(0, N);
    c.d->m_nSpectrumOpt[0] = 1;
    c.d->m_nSpectrumOpt[1] = 0;
    c.d->m_nSpectrumOpt[2] = 0;
}

} // namespace qrx::display

// Data Proc > Smooth, Derivatives, Integration, Semiinteg and Semideriv, Interpolation,
// Mathematical Operation and Fourier Spectrum: the options through the command's dialog, the
// present data through the processing engine part by part, the result into the display and,
// with override, into the present data.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

#include "document/app_settings.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "platform/ui/ui_host.h"
#include "processing/commands/proc_command_frame.h"
#include "processing/commands/proc_dialogs.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace proccmd {

bool Busy(const CLbDoc& doc) { return doc.m_bRunning != 0 || g_bCircuitEditorMode != 0; }

int ArrayLength(const CLbDoc& doc)
{
    const size_t n =
        std::min({doc.m_pXRaw.size(), doc.m_pYRaw.size(), doc.m_pXDisp.size(), doc.m_pYDisp.size(), size_t(INT32_MAX)});
    return int(n);
}

std::unique_ptr<CProcEngine> MakeEngine(int length)
{
    try {
        auto e = std::make_unique<CProcEngine>(std::max(length, 1));
        if (!e->IsReady()) return nullptr;
        return e;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CurveCount(int technique)
{
    switch (technique) {
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV: return 3;
    case TECH_BE:
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_IMPE: return 2;
    default: return 1;
    }
}

PresentCurves CurvesOfPresentData(const CLbDoc& doc)
{
    PresentCurves pc;
    pc.c = CurvesOfDataSet(doc.m_presentParams);
    const CLbDoc::ExtraPoints& apart = doc.m_extraApart;
    pc.extraBehind = pc.c.extra > 0 && apart.x.empty() && apart.y.empty() && apart.w.empty();
    return pc;
}

void KeepDataDescription(const ParamSet& from, ParamSet& to)
{
    CopyLayoutWords(from, to);
    std::copy(std::begin(from.m_bProcessed), std::end(from.m_bProcessed), std::begin(to.m_bProcessed));
}

void ClearPastPresentData(CLbDoc& doc, const PresentCurves& pc, int64_t n)
{
    const int64_t extra = pc.extraBehind ? pc.c.extra : 0;
    const auto clearFrom = [](ZeroedFloatArray& a, int64_t end) {
        if (end >= 0 && size_t(end) < a.size()) ZeroFloats(a.data() + end, a.size() - size_t(end));
    };
    clearFrom(doc.m_pXRaw, std::max(pc.c.x * n, n + (pc.c.extraX ? extra : 0)));
    clearFrom(doc.m_pYRaw, std::max(pc.c.y * n, n + (pc.c.extraY ? extra : 0)));
    // The third signal's array is the channel store's while it holds channel 1 (and the set
    // then has no third signal).
    if (pc.c.z > 0) clearFrom(doc.m_pY2Raw, pc.c.z * n);
}

float EngineInterval(const ParamSet& p)
{
    if ((p.m_nTechnique == TECH_CV || p.m_nTechnique == TECH_LSV) && p.m_fScanRate != 0.0f)
        return p.m_fSampleInterval / p.m_fScanRate;
    return p.m_fSampleInterval;
}

std::vector<Part> ProcessedParts(const ParamSet& p, Column column)
{
    const int n = std::max(p.m_nPointCount, 0);
    const bool two = p.m_bSecondChannel != 0;
    std::vector<Part> parts;
    auto add = [&parts](int64_t a, int64_t b, bool step = false) {
        if (b > a && a >= 0 && b <= INT32_MAX) parts.push_back({int(a), int(b), step});
    };
    switch (p.m_nTechnique) {
    case TECH_CA:
    case TECH_CC:
        add(0, n);
        if (two && column != Column::Semi) add(n, 2 * int64_t(n));
        break;
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
        for (int64_t c = 0; c < (two ? 6 : 3); ++c) add(c * n, (c + 1) * n);
        break;
    case TECH_IMPT:
    case TECH_IMPE:
        add(0, n);
        add(n, 2 * int64_t(n));
        break;
    case TECH_SSF:
        for (int k = 0; k < 12; ++k) {
            const int64_t first = k == 0 ? 0 : p.m_nPartEnd[k - 1];
            const int64_t last = std::min<int64_t>(p.m_nPartEnd[k], n);
            if (last - first <= 3) continue;
            const bool step = column == Column::Integration && k % 2 == 1;
            add(first, last, step);
            if (two && column == Column::Integration) add(first + n, last + n, step);
        }
        break;
    default:
        add(0, n);
        if (two) add(n, 2 * int64_t(n));
        break;
    }
    return parts;
}

void SetUnsavedName(CLbDoc& doc, const char* name)
{
    doc.m_strTitleText = name;
    doc.SetTitle(name);
    doc.m_bTitlePending = 1;
    doc.m_bDataSaved = 0;
}

bool ShowOrComplain(CLbDoc& doc)
{
    const ParamSet& d = doc.m_displayedParams;
    if (int64_t(d.m_nLastIndex) - d.m_nFirstIndex < 1) {
        doc.ShowError(37);
        return false;
    }
    doc.UpdateAllViews();
    return true;
}

void FinishCommand(CLbDoc& doc, bool override, const char* name, std::vector<int> flags, bool bothSets)
{
    // A command that found no data names nothing: there is no processed data set.
    if (override && doc.HasNoData()) {
        doc.ShowError(37);
        return;
    }
    doc.ResetPlotModes();
    if (override) {
        SetUnsavedName(doc, name);
        for (int f : flags) {
            doc.m_presentParams.m_bProcessed[f] = 1;
            if (bothSets) doc.m_displayedParams.m_bProcessed[f] = 1;
        }
        doc.PrepareDisplayData();
        if (bothSets)
            for (int f : flags) doc.m_displayedParams.m_bProcessed[f] = 1;
    } else if (bothSets) {
        // Only the display changed: the displayed set says what is shown (a derivative's Y
        // title, no peak results on it) while the present data and their history stay as
        // they were; the next display preparation takes the present history again.
        for (int f : flags) doc.m_displayedParams.m_bProcessed[f] = 1;
    }
    ShowOrComplain(doc);
}

} // namespace proccmd

using namespace proccmd;

namespace {

// The engine's y from the raw array; false (nothing changed) when memory is short.
std::unique_ptr<CProcEngine> EngineWithRawY(CLbDoc& doc, int length)
{
    auto e = MakeEngine(length);
    if (!e) return nullptr;
    CopyHeldValues(doc.m_pYRaw.data(), e->m_pY, size_t(length));
    return e;
}

// Step 5 of every engine command: the engine's y into the display, and into the raw data
// with override. Both copies take what the engine's y holds, so a command on n points costs n.
void TakeEngineY(CLbDoc& doc, const CProcEngine& e, int length, bool override)
{
    CopyHeldValues(e.m_pY, doc.m_pYDisp.data(), size_t(length));
    if (override) CopyHeldValues(e.m_pY, doc.m_pYRaw.data(), size_t(length));
}

// The commands that work part by part: the engine on the raw y, `apply` on every part of the
// column that lies within the arrays (the engine's interval set for it first), the result
// into the display and, with override, the raw data. False (nothing changed) when memory is
// short.
bool ApplyToParts(CLbDoc& doc, Column column, bool override,
                  const std::function<void(CProcEngine&, const Part&)>& apply)
{
    const int length = ArrayLength(doc);
    auto e = EngineWithRawY(doc, length);
    if (!e) return false;
    platform::WaitCursor wait;
    const ParamSet& p = doc.m_presentParams;
    e->m_nTechnique = p.m_nTechnique;
    e->m_fScanRate = p.m_fScanRate;
    for (const Part& part : ProcessedParts(p, column)) {
        if (part.end > length) break;
        e->m_fInterval = EngineInterval(p);
        apply(*e, part);
    }
    TakeEngineY(doc, *e, length, override);
    return true;
}

// How many new points the axis a reader computes for the interpolated data lies behind the
// data's own X: the old point j is new point j·F + shift of `axis` (0 where the axis starts
// with the first value, as a sweep does; F − 1 where it steps first, as a time axis does).
// -1 when neither holds.
int64_t AxisShift(const std::vector<float>& axis, const float* x, int64_t n, int64_t F)
{
    if (n < 2 || int64_t(axis.size()) < n * F) return -1;
    const double tol = 0.25 * std::fabs(double(x[1]) - double(x[0])) / double(F);
    if (!(tol > 0.0)) return -1;
    for (const int64_t shift : {int64_t(0), F - 1}) {
        bool all = true;
        for (int64_t j = 0; j < n && all; ++j)
            all = std::fabs(double(axis[size_t(j * F + shift)]) - double(x[j])) <= tol;
        if (all) return shift;
    }
    return -1;
}

// The M values of an interpolated curve moved `shift` places on, so that each lies at its
// time on the new axis; the first `shift`, before the first measured point, continue the
// curve's first step backwards.
void ShiftCurve(float* c, int64_t M, int64_t shift)
{
    if (shift <= 0 || M < shift + 2) return;
    std::copy_backward(c, c + (M - shift), c + M);
    const double first = c[shift], slope = double(c[shift + 1]) - double(c[shift]);
    for (int64_t k = 0; k < shift; ++k) c[k] = float(first - double(shift - k) * slope);
}

} // namespace

void CLbDoc::OnSmooth()
{
    if (Busy(*this)) return;
    CSmooth dlg;
    dlg.m_nMode = m_nSmoothMethod;
    dlg.m_nPoints = m_nSmoothPoints;
    dlg.m_fCutoff = m_fSmoothCutoff;
    dlg.m_bAfterRun = g_appSettings.g_bSmoothAfterRun;
    dlg.m_bOverride = m_bSmoothOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_nSmoothMethod = dlg.m_nMode;
    m_nSmoothPoints = dlg.m_nPoints;
    m_fSmoothCutoff = dlg.m_fCutoff;
    m_bSmoothOverride = dlg.m_bOverride;
    // The after-run option is a program setting: into the file at once, or a window made
    // later reads the one from before.
    if (g_appSettings.g_bSmoothAfterRun != dlg.m_bAfterRun) {
        g_appSettings.g_bSmoothAfterRun = dlg.m_bAfterRun;
        SaveConfiguration(0);
    }
    if (m_presentParams.m_nPointCount < 1) return;
    {
        platform::WaitCursor wait;
        SmoothSegments();
    }
    // SmoothSegments sets the present Smoothing flag itself.
    FinishCommand(*this, m_bSmoothOverride != 0, "Smooth Unsaved", {kHistSmoothing}, false);
}

void CLbDoc::OnDerivatives()
{
    if (Busy(*this)) return;
    CDeriv dlg;
    dlg.m_nOrder = m_nDerivOrder;
    dlg.m_nPoints = m_nDerivPoints;
    dlg.m_bOverride = m_bDerivOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_nDerivOrder = dlg.m_nOrder;
    m_nDerivPoints = dlg.m_nPoints;
    m_bDerivOverride = dlg.m_bOverride;
    const bool applied =
        ApplyToParts(*this, Column::Derivative, m_bDerivOverride != 0, [this](CProcEngine& e, const Part& part) {
            e.m_nDerivOrder = m_nDerivOrder;
            e.m_nDerivPoints = m_nDerivPoints;
            e.Derivative(part.start, part.end);
        });
    if (!applied) return;
    const int flag = kHistDerivative1 + std::clamp(m_nDerivOrder, 1, 5) - 1;
    FinishCommand(*this, m_bDerivOverride != 0, "Derivative Unsaved", {flag});
}

void CLbDoc::OnIntegration()
{
    if (Busy(*this)) return;
    CInteg dlg;
    dlg.m_bOverride = m_bIntegOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_bIntegOverride = dlg.m_bOverride;
    const bool applied =
        ApplyToParts(*this, Column::Integration, m_bIntegOverride != 0, [this](CProcEngine& e, const Part& part) {
            // Sweep-step data: sweeps integrate over the sample
            // interval, steps over their own.
            if (part.step) e.m_fInterval = m_presentParams.m_fSweepSampleInterval;
            e.Integrate(part.start, part.end);
        });
    if (!applied) return;
    FinishCommand(*this, m_bIntegOverride != 0, "Integration Unsaved", {kHistIntegration});
}

void CLbDoc::OnSemiintegSemideriv()
{
    if (Busy(*this)) return;
    CConvo dlg;
    dlg.m_nMode = m_nSemiMode;
    dlg.m_bOverride = m_bSemiOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_nSemiMode = dlg.m_nMode;
    m_bSemiOverride = dlg.m_bOverride;
    const bool applied =
        ApplyToParts(*this, Column::Semi, m_bSemiOverride != 0, [this](CProcEngine& e, const Part& part) {
            e.m_nSemiMode = m_nSemiMode;
            e.SemiIntegral(part.start, part.end);
        });
    if (!applied) return;
    FinishCommand(*this, m_bSemiOverride != 0, "Convolution Unsaved",
                  {m_nSemiMode == 1 ? kHistSemiIntegral : kHistSemiDerivative});
}

void CLbDoc::OnInterpolation()
{
    if (Busy(*this)) return;
    CInsert dlg;
    dlg.m_nFactor = m_nInterpFactor;
    dlg.m_bOverride = m_bInterpOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_nInterpFactor = dlg.m_nFactor;
    m_bInterpOverride = dlg.m_bOverride;

    const ParamSet& p = m_presentParams;
    const int tech = p.m_nTechnique;
    const int64_t F = std::clamp(m_nInterpFactor, 2, 64);
    const int64_t N = std::max(p.m_nPointCount, 0);
    const int64_t M = N * F;
    const PresentCurves pc = CurvesOfPresentData(*this);
    const DataCurves& cv = pc.c;
    const int length = ArrayLength(*this);
    const int64_t extra = pc.extraBehind ? cv.extra : 0;
    // Every curve and the extra points must fit the arrays and a data file of the data
    // length, or nothing changes.
    if (M > MostPointsPerCurve(cv, std::min<int64_t>(g_nDataLength, length)) || pc.MostCurves() * M > length) {
        ShowError(5);
        return;
    }
    if (N < 2) {
        ShowError(37);
        return;
    }
    auto e = MakeEngine(length);
    if (!e) return;
    if (!e->CanInterpolate(0, int(N), int(F))) {
        ShowError(5);
        return;
    }
    const bool override = m_bInterpOverride != 0;
    // The third and fourth signals, interpolated as the curve is; the present data take them
    // with override.
    std::vector<float> third, fourth;
    {
        platform::WaitCursor wait;
        e->m_nTechnique = tech;
        const auto interpolate = [&](const float* from, float* to) {
            std::copy_n(from, N, e->m_pY);
            e->FftInterpolate(0, int(N), int(F));
            std::copy_n(e->m_pY, M, to);
        };
        for (int64_t c = 0; c < cv.y; ++c) interpolate(m_pYRaw.data() + c * N, m_pYDisp.data() + c * M);
        if (override && cv.z > 0) {
            third.assign(size_t(cv.z * M), 0.0f);
            for (int64_t c = 0; c < cv.z; ++c) interpolate(m_pY2Raw.data() + c * N, third.data() + c * M);
        }
        if (override && cv.w > 0 && int64_t(m_pWRaw.size()) >= N) {
            fourth.assign(size_t(M), 0.0f);
            interpolate(m_pWRaw.data(), fourth.data());
            // The fourth signal of the extra points stays behind the new curve end.
            if (extra > 0 && cv.extraW && int64_t(m_pWRaw.size()) >= N + extra)
                fourth.insert(fourth.end(), m_pWRaw.begin() + N, m_pWRaw.begin() + N + extra);
        }
        ParamSet& d = m_displayedParams;
        d.m_nPointCount = int32_t(M);
        d.m_fSampleInterval = d.m_fSampleInterval / float(F);

        const double dx = double(m_pXRaw[1]) - double(m_pXRaw[0]);
        const double step = std::fabs(dx / double(F));
        const bool triangle = tech == TECH_CV || tech == TECH_SCV || tech == TECH_TAFEL;
        if (triangle) {
            // The triangle of a recorded sweep, point for point at the new density: it turns
            // back where it passes the high or the low potential.
            double x = double(m_pXRaw[0]) - dx / double(F);
            int dir = p.m_fInitPN > 0.0f ? 1 : -1;
            const double high = p.m_fHighE, low = p.m_fLowE;
            for (int64_t i = 0; i < M; ++i) {
                x += dir * step;
                if (x > high) {
                    x = 2.0 * high - x;
                    dir = -1;
                } else if (x < low) {
                    x = 2.0 * low - x;
                    dir = 1;
                }
                m_pXDisp[size_t(i)] = float(x);
            }
            for (int64_t c = 1; c < cv.x; ++c) std::copy_n(m_pXDisp.begin(), M, m_pXDisp.begin() + c * M);
        } else {
            // Each X curve steps from its own values (the same values where the curves share
            // their X, as the curves of square-wave or impedance data do).
            for (int64_t c = 0; c < cv.x; ++c) {
                const float* from = m_pXRaw.data() + c * N;
                float* to = m_pXDisp.data() + c * M;
                const double cdx = N > 1 ? double(from[1]) - double(from[0]) : dx;
                for (int64_t i = 0; i < M; ++i) to[i] = float(double(from[i / F]) + double(i % F) * cdx / double(F));
            }
        }
        // A data file that does not store X has its reader compute them: the new points are
        // placed on that axis (the step a reader takes divided by F as well), so the data
        // saved and opened again lie where they lie now. The extra points keep their own.
        ParamSet next = d;
        KeepDataDescription(p, next);
        next.m_nPointCount = int32_t(M);
        float* nextStep = ComputedXStep(next);
        const bool ownStep = nextStep != nullptr && nextStep != &next.m_fSampleInterval;
        if (ownStep) *nextStep /= float(F);
        const std::vector<float> axis = ReaderXAxis(next, M);
        const int64_t shift = axis.empty() ? -1 : AxisShift(axis, m_pXRaw.data(), N, F);
        if (shift >= 0) {
            if (float* step = ownStep ? ComputedXStep(d) : nullptr) *step /= float(F);
            for (int64_t c = 0; c < cv.y; ++c) ShiftCurve(m_pYDisp.data() + c * M, M, shift);
            for (int64_t c = 0; c < int64_t(third.size()) / std::max<int64_t>(M, 1); ++c)
                ShiftCurve(third.data() + c * M, M, shift);
            if (!fourth.empty()) ShiftCurve(fourth.data(), M, shift);
            for (int64_t c = 0; c < cv.x; ++c) std::copy(axis.begin(), axis.end(), m_pXDisp.begin() + c * M);
        }
        d.m_nFirstIndex = 0;
        d.m_nLastIndex = int32_t(tech == TECH_SWV ? 3 * M : M);
        // The extra points behind the curve stay as they were, behind its new end.
        if (extra > 0) {
            if (cv.extraX) std::copy_n(m_pXRaw.begin() + N, extra, m_pXDisp.begin() + M);
            if (cv.extraY) std::copy_n(m_pYRaw.begin() + N, extra, m_pYDisp.begin() + M);
        }
    }
    ResetPlotModes();
    if (override) {
        // The displayed set becomes the present one with its new count and interval; the words
        // that say which curves the arrays hold, and the history of what was done to them,
        // stay the present data's.
        const ParamSet before = m_presentParams;
        RestoreSetupFromData();
        KeepDataDescription(before, m_presentParams);
        ParamSet& np = m_presentParams;
        // The words that index points: the points of each step, the ends of the segments.
        if (tech == TECH_CA || tech == TECH_CC)
            np.m_nPointsPerSegment = int32_t(std::clamp<int64_t>(int64_t(before.m_nPointsPerSegment) * F, 0, M));
        if (tech == TECH_SSF)
            for (int k = 0; k < 12; ++k)
                np.m_nPartEnd[k] = int32_t(std::clamp<int64_t>(int64_t(before.m_nPartEnd[k]) * F, 0, M));
        if (cv.z > 0) std::copy(third.begin(), third.end(), m_pY2Raw.begin());
        if (!fourth.empty()) m_pWRaw = std::move(fourth);
        ClearPastPresentData(*this, pc, M);
        np.m_bProcessed[kHistInterpolation] = 1;
        // Points that could not be placed on the axis a reader computes keep their X, which
        // the data's file then stores.
        SettleDataSetX(*this);
        SetUnsavedName(*this, "Interpolation Unsaved");
        PrepareDisplayData();
    }
    ShowOrComplain(*this);
}

void CLbDoc::OnMathOperation()
{
    if (Busy(*this)) return;
    CMathOp dlg;
    dlg.m_nOperation = m_nMathOperation;
    dlg.m_nArray = m_nMathArray;
    dlg.m_fOperand = m_fMathOperand;
    dlg.m_bOverride = m_bMathOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_nMathOperation = dlg.m_nOperation;
    m_nMathArray = dlg.m_nArray;
    m_fMathOperand = dlg.m_fOperand;
    m_bMathOverride = dlg.m_bOverride;
    // Only division needs an operand other than 0; the other operations take it as it is
    // or ignore it.
    if (m_nMathOperation == 3 && m_fMathOperand == 0.0f) {
        m_fMathOperand = 1.0f;
        ShowError(0);
        return;
    }
    const ParamSet& p = m_presentParams;
    const int tech = p.m_nTechnique;
    const int64_t N = std::max(p.m_nPointCount, 0);
    const int64_t C = N * ((tech == TECH_SWV || tech == TECH_ACV || tech == TECH_SHACV)                      ? 3
                           : (tech == TECH_BE || tech == TECH_IMP || tech == TECH_IMPT || tech == TECH_IMPE) ? 2
                                                                                                             : 1);
    const int length = ArrayLength(*this);
    const int array = std::clamp(m_nMathArray, 0, 2);
    int64_t count = C, from = 0;
    if (array == 0 && p.m_bSecondChannel) count = 2 * C;
    if (array == 2) {
        if (!p.m_bSecondChannel) {
            ShowError(34);
            return;
        }
        from = C;
    }
    if (from + count > length) count = std::max<int64_t>(0, length - from);
    auto e = MakeEngine(length);
    if (!e) return;
    ZeroedFloatArray& rawSrc = array == 0 ? m_pXRaw : m_pYRaw;
    ZeroedFloatArray& disp = array == 0 ? m_pXDisp : m_pYDisp;
    {
        platform::WaitCursor wait;
        std::copy_n(rawSrc.begin() + from, count, e->m_pY);
        e->m_fMathConstant = m_fMathOperand;
        e->m_nCount = int(count);
        e->MathOperation(std::clamp(m_nMathOperation, 0, 8));
        std::copy_n(e->m_pY, count, disp.begin() + from);
        if (m_bMathOverride) std::copy_n(e->m_pY, count, rawSrc.begin() + from);
    }
    if (m_bMathOverride && array == 0) {
        // The X are stored from now on; what else describes them follows the new values.
        m_presentParams.m_bProcessed[kHistMathX] = 1;
        SettleDataSetX(*this);
    }
    std::vector<int> flags;
    if (array == 0) flags.push_back(kHistMathX);
    if (array == 1) flags.push_back(kHistMathY);
    FinishCommand(*this, m_bMathOverride != 0, "MathOp Unsaved", flags, false);
}

void CLbDoc::OnFourierSpectrum()
{
    if (Busy(*this)) return;
    ParamSet& p = m_presentParams;
    CFt dlg;
    dlg.m_nTechnique = p.m_nTechnique;
    dlg.m_nXScale = p.m_nSpectrumOpt[0];
    dlg.m_nYScale = p.m_nSpectrumOpt[1];
    dlg.m_nExpression = p.m_nSpectrumOpt[2];
    dlg.m_bOverride = m_bFtOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    p.m_nSpectrumOpt[0] = dlg.m_nXScale;
    p.m_nSpectrumOpt[1] = dlg.m_nYScale;
    p.m_nSpectrumOpt[2] = dlg.m_nExpression;
    m_bFtOverride = dlg.m_bOverride;

    const int length = ArrayLength(*this);
    const int N = std::clamp(p.m_nPointCount, 0, length);
    auto e = MakeEngine(length);
    if (!e) return;
    ParamSet& d = m_displayedParams;
    int L = 0;
    {
        platform::WaitCursor wait;
        e->m_nTechnique = p.m_nTechnique;
        e->m_nCount = N;
        e->m_fInterval = p.m_fSampleInterval;
        if (p.m_nTechnique == TECH_FTACV && p.m_fFrequency > 0.0f && p.m_fRunTime > 0.0f)
            e->m_fInterval = 1.0f / (p.m_fFrequency * p.m_fRunTime); // run time: points per sine
        e->m_fStepPeriod = p.m_fPulsePeriod;
        e->m_fScanRate = p.m_fScanRate;
        e->m_nSpectrumAxis = p.m_nSpectrumOpt[0];
        e->m_bSpectrumLog = p.m_nSpectrumOpt[1];
        e->m_nSpectrumPart = p.m_nSpectrumOpt[2];
        std::copy_n(m_pXRaw.begin(), N, e->m_pX);
        std::copy_n(m_pYRaw.begin(), N, e->m_pY);
        e->FourierSpectrum(0, N);
        L = N > 0 && e->m_nCount == CProcEngine::PaddedLength(N) ? std::min(e->m_nCount, length) : 0;
    }
    if (L < 1) {
        // No data, no spectrum: the data, their display and their name stay as they were.
        ShowError(37);
        return;
    }
    d.m_nPointCount = L;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = L;
    std::copy_n(p.m_nSpectrumOpt, 3, d.m_nSpectrumOpt);
    std::copy_n(e->m_pX, L, m_pXDisp.begin());
    std::copy_n(e->m_pY, L, m_pYDisp.begin());
    // The real and imaginary parts stay behind the magnitude where they fit; where they do
    // not, nothing of the data before stands in their place.
    const bool partsKept =
        p.m_nSpectrumOpt[2] == 0 && L <= CProcEngine::kSpectrumPartsLimit && int64_t(3) * L <= length;
    if (partsKept) std::copy_n(e->m_pY + L, 2 * L, m_pYDisp.begin() + L);
    else ZeroFloats(m_pYDisp.data() + L, size_t(std::min<int64_t>(int64_t(2) * L, length - L)));
    ResetPlotModes();
    if (m_bFtOverride) {
        // The spectrum of the first curve takes the place of the whole data set: a data file
        // stores its X and Y alone, so nothing else of the data before (further curves, the
        // third and fourth signals, the extra points) stays to be described or saved. The
        // history of the present data goes on.
        const std::vector<int32_t> history(std::begin(p.m_bProcessed), std::end(p.m_bProcessed));
        RestoreSetupFromData();
        // The data set is the spectrum's X and Y, as a data file keeps it; the parts stay in
        // the display.
        BeginNewDataSet(*this, size_t(std::max(d.m_nPointCount, 0)));
        std::copy(std::begin(history), std::end(history), p.m_bProcessed);
        SetUnsavedName(*this, "FT Unsaved");
        p.m_bProcessed[kHistSpectrum] = 1;
        d.m_bProcessed[kHistSpectrum] = 1;
        PrepareDisplayData();
    }
    if (int64_t(d.m_nLastIndex) - d.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    // The display holds a spectrum; the present data are one only with override (a save
    // of data that stayed as they were must not call them a spectrum).
    m_bFtShown = 1;
    d.m_bProcessed[kHistSpectrum] = 1;
    UpdateAllViews();
}

} // namespace qrx

// The document's side of the CV fit (see cv_fit_commands.h).
#include "sim/cv/cv_fit_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/ui_mode_flags.h"
#include "files/data_curves.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "sim/cv/dialogs/sim_cv_fit_k.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Shortest pause between two showings of the fit's drawing on screen.
constexpr uint32_t kShowIntervalMs = 30;

// A logical coordinate from a value that may lie far outside the plot, truncated toward zero
// and kept inside the int range.
int ToLogical(double v)
{
    if (std::isnan(v)) return 0;
    return platform::TruncHeld<int>(std::clamp(v, -1e9, 1e9));
}

bool IsElectronTransfer(const CCvFitEngine& e, int r) { return e.m_nReactionType[r] == 1 || e.m_nReactionType[r] == 2; }

bool IsDependent(const CCvFitEngine& e, int r)
{
    const int count = std::clamp(e.m_nDependentCount, 0, kMaxReactions);
    for (int k = 1; k <= count; ++k)
        if (e.m_nDependent[k] == r) return true;
    return false;
}

// The points of the present data that the arrays really hold.
int PresentPoints(const CLbDoc& doc)
{
    const size_t size = std::min({doc.m_pXRaw.size(), doc.m_pYRaw.size(), doc.m_pXDisp.size(), doc.m_pYDisp.size()});
    return static_cast<int>(std::clamp<long long>(doc.m_presentParams.m_nPointCount, 0, (long long)size));
}

bool IsNewData(const CLbDoc& doc, const CvFitSession& s, int n)
{
    const CCvFitEngine& e = s.engine;
    if (doc.m_strFilePath != s.loadedPath || e.m_nPoints != n || e.m_pMeasured.size() < size_t(n)) return true;
    return !std::equal(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + n, e.m_pMeasured.begin());
}

// Takes a new measured curve into the engine. False when the current has no range (or no
// point lies within +-1e20 A): nothing can be fitted.
bool LoadNewData(CLbDoc& doc, CCvFitEngine& e, int n)
{
    const ParamSet& p = doc.m_presentParams;
    e.m_bSurface = doc.m_nSimSystem;

    e.LoadMeasured(doc.m_pYRaw.data(), n);
    float largest = -1e20f, smallest = 1e20f;
    int maxIndex = -1, minIndex = -1;
    for (int i = 0; i < n; ++i) {
        const float y = doc.m_pYRaw[size_t(i)];
        if (y > largest) largest = y, maxIndex = i;
        if (y < smallest) smallest = y, minIndex = i;
    }
    e.m_nMaxIndex = maxIndex;
    e.m_nMinIndex = minIndex;
    if (maxIndex < 0 || minIndex < 0 || std::fabs(largest - smallest) < 1e-20f) return false;
    e.m_bInvert = doc.m_pXRaw[size_t(minIndex)] < doc.m_pXRaw[size_t(maxIndex)] ? 1 : 0;

    e.m_fInitE = p.m_fInitE;
    e.m_fHighE = e.m_fFitHigh = p.m_fHighE;
    e.m_fLowE = e.m_fFitLow = p.m_fLowE;
    e.m_fInitPolarity = p.m_fInitPN;
    e.m_fSegments = p.m_fSegments;
    e.m_fScanRate = p.m_fScanRate;
    e.m_fSampleInterval = p.m_fSampleInterval;
    e.m_bDimensionless = doc.m_bSimDimensionless;

    // The mechanism is fitted from equilibrium; the reactions come from the document after
    // its dialog.
    doc.m_bSimEquilibriumInit = 1;
    e.m_nReactions = 0;
    std::memset(e.m_szReactions, 0, sizeof e.m_szReactions);
    bool anyConc = false;
    for (int s = 1; s <= kMaxSpecies; ++s) anyConc = anyConc || doc.m_fSimConc[s] > 0.0f;
    if (!anyConc) doc.m_fSimConc[1] = 0.001f;
    e.m_bNewData = 1;
    return true;
}

// The mechanism after its dialog. False when there is none to fit (a system other than
// diffusive or surface-confined, no reaction, or an empty first reaction).
bool LoadMechanism(const CLbDoc& doc, CCvFitEngine& e)
{
    const int reactions = doc.m_nSimReactionCount;
    if ((doc.m_nSimSystem != 0 && doc.m_nSimSystem != 1) || reactions < 1 || doc.m_simReactionTable[0] == 0)
        return false;
    e.m_bSurface = doc.m_nSimSystem;
    e.m_nReactions = std::min(reactions, kMaxReactions);
    std::memset(e.m_szReactions, 0, sizeof e.m_szReactions);
    for (int r = 0; r < e.m_nReactions; ++r)
        for (int k = 0; k < kReactionTextLen; ++k)
            e.m_szReactions[r][k] = static_cast<char>(doc.m_simReactionTable[size_t(r * kReactionTextLen + k)]);
    e.m_nSpecies = std::clamp(doc.m_nSimSpeciesCount, 0, kMaxSpecies);
    std::memset(e.m_szSpecies, 0, sizeof e.m_szSpecies);
    for (int s = 0; s <= kMaxSpecies; ++s) e.m_szSpecies[s] = static_cast<char>(doc.m_simSpeciesTable[s]);
    if (e.m_bSurface == 0) {
        for (int s = 1; s <= kMaxSpecies; ++s) {
            float d = doc.m_fSimDiffCoef[s];
            if (!(d > 0.0f)) d = 5e-6f;
            if (d > 0.001f) d = 0.001f;
            if (d < 1e-20f) d = 1e-20f;
            e.m_dDiff[s] = d;
        }
    }
    e.m_dTempC = doc.m_fSimTemperature;
    e.m_dTempK = e.m_dTempC + 273.15;
    for (int r = 0; r <= kMaxReactions; ++r) {
        e.m_fStartRateConst[r] = doc.m_fSimRateConst[r];
        e.m_fStartE0OrKb[r] = doc.m_fSimE0K[r];
        e.m_fStartAlpha[r] = doc.m_fSimAlpha[r];
    }
    e.m_fStartCdl = doc.m_fSimCapacitance;
    // The values the check "the mechanism fits already" tries: the mechanism as its dialog
    // left it, on every run (values kept from an earlier load would make a fit of the same
    // data after a change of the mechanism take the old values without fitting).
    for (int r = 0; r <= kMaxReactions; ++r) {
        e.m_fMechRateConst[r] = doc.m_fSimRateConst[r];
        e.m_fMechE0OrKb[r] = doc.m_fSimE0K[r];
        e.m_fMechAlpha[r] = doc.m_fSimAlpha[r];
    }
    e.m_fMechCdl = doc.m_fSimCapacitance;
    e.m_bDimensionless = doc.m_bSimDimensionless;
    for (int s = 0; s <= kMaxSpecies; ++s) e.m_fInitConc[s] = s == 0 ? 0.0f : doc.m_fSimConc[s];
    return true;
}

// The plot view's mapping on the fit's DC, as the view drew the plot: logical 0..10000 on
// both axes over the viewport the view used.
void ApplyViewMapping(const CLbDoc& doc, CCvFitEngine& e, platform::DeviceContext& dc)
{
    const CLbDoc::CvFitState& fit = doc.m_cvFit;
    int orgX = fit.m_nPlotOrgX, orgY = fit.m_nPlotOrgY, extX = fit.m_nPlotExtX, extY = fit.m_nPlotExtY;
    if (extX <= 0 || extY <= 0) {
        orgX = 0;
        orgY = std::max(g_nPlotHeight, 1);
        extX = std::max(g_nPlotWidth, 1);
        extY = orgY;
    }
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(orgX, orgY);
    dc.SetViewportExt(extX, -extY);
    // The engine's own mapping after a change of the view size is 0.8 of its width and its
    // height (0.95 of it in the layout with a header) from the bottom-left corner; these sizes
    // give that same mapping.
    e.m_nViewWidth = std::max(1, platform::RoundHeld<int>(extX / 0.8));
    e.m_nViewHeight = orgY;
    e.m_bPrintLayout = extY != orgY ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------- the parameter dialog

int AskCvFitParameters(CvFitParameterValues& v)
{
    CSimCvFit_K d;
    d.m_nReactions = std::clamp(v.reactions, 0, kMaxReactions);
    d.m_nDependent = std::clamp(v.dependentCount, 0, kMaxReactions);
    for (int k = 1; k <= kMaxReactions; ++k) d.m_dependent[k] = v.dependent[k];
    for (int s = 1; s <= kMaxSpecies; ++s)
        if (v.speciesLetters[s] != 0) d.m_szSpecies[s] = v.speciesLetters[s];
    for (int r = 1; r <= kMaxReactions; ++r) {
        std::memcpy(d.m_szReactions[r], v.reactionTexts[r], kReactionTextLen);
        d.m_fRate[r] = v.rate[r];
        d.m_fSecond[r] = v.second[r];
        d.m_fAlpha[r] = v.alpha[r];
        for (int k = 0; k < 3; ++k) d.m_bFix[r][k] = v.fix[r][k];
    }
    d.m_fError = v.tolerance;
    d.m_fFitLow = v.fitLow;
    d.m_fFitHigh = v.fitHigh;
    d.m_fLowBound = v.lowBound;
    d.m_fHighBound = v.highBound;
    d.m_fCapacitance = v.capacitance;
    d.m_bFixCapacitance = v.fixCapacitance;
    d.m_nSkipChoices = std::clamp(v.skipChoices, 1, 4);
    d.m_nSkip = std::clamp(v.skipIndex, 0, d.m_nSkipChoices - 1);
    d.m_bDimensionless = v.dimensionless;

    // The fit shows the wait cursor; the dialog has the arrow.
    platform::SetCursor(platform::CursorShape::Arrow);
    const int result = d.DoModal();
    platform::SetCursor(platform::CursorShape::Wait);
    if (result != platform::IDOK) return 0;

    for (int r = 1; r <= kMaxReactions; ++r) {
        v.rate[r] = d.m_fRate[r];
        v.second[r] = d.m_fSecond[r];
        v.alpha[r] = d.m_fAlpha[r];
        for (int k = 0; k < 3; ++k) v.fix[r][k] = d.m_bFix[r][k];
    }
    v.tolerance = d.m_fError;
    v.fitLow = d.m_fFitLow;
    v.fitHigh = d.m_fFitHigh;
    v.capacitance = d.m_fCapacitance;
    v.fixCapacitance = d.m_bFixCapacitance;
    v.skipIndex = d.m_nSkip;
    return 1;
}

// ---------------------------------------------------------------- loading and storing

void MapMeasuredCurve(const CLbDoc& doc, CCvFitEngine& e)
{
    const CLbDoc::CvFitState& fit = doc.m_cvFit;
    e.m_fPlotLeftE = fit.m_fPlotLeftE;
    e.m_fPlotRightE = fit.m_fPlotRightE;
    e.m_fXScale = fit.m_fPlotXScale;
    e.m_fPlotBottomI = fit.m_fPlotBottomI;
    e.m_fYScale = fit.m_fPlotYScale;
    const size_t n = std::min({size_t(std::max(e.m_nPoints, 0)), e.m_pPlotX.size(), e.m_pPlotYMeasured.size(),
                               doc.m_pXRaw.size(), doc.m_pYRaw.size()});
    for (size_t i = 0; i < n; ++i) {
        e.m_pPlotX[i] = ToLogical((double(doc.m_pXRaw[i]) - e.m_fPlotLeftE) * e.m_fXScale) + 2000;
        e.m_pPlotYMeasured[i] = ToLogical((double(doc.m_pYRaw[i]) - e.m_fPlotBottomI) * e.m_fYScale) + 2000;
    }
}

void StoreCvFitResult(CLbDoc& doc, const CCvFitEngine& e)
{
    CLbDoc::CvFitState& fit = doc.m_cvFit;
    doc.m_presentParams.m_nDisplayMode = 0;
    doc.m_displayedParams.m_nDisplayMode = 0;
    doc.m_dCvFitError = e.m_dFitErr;

    fit.m_fittedSteps.clear();
    const int reactions = std::clamp(e.m_nReactions, 0, kMaxReactions);
    for (int r = 1; r <= reactions; ++r) {
        const bool transfer = IsElectronTransfer(e, r);
        const float rate = static_cast<float>(e.m_dRateConst[r]);
        float second = static_cast<float>(e.m_dE0OrKb[r]);
        // A potential this close to 0 V is 0; slow rate constants stay what the fit found.
        if (transfer && std::fabs(second) < 1e-5f) second = 0.0f;
        if (IsDependent(e, r)) second = 1e-8f; // follows from the other reactions
        doc.m_fSimRateConst[r] = rate;
        doc.m_fSimE0K[r] = second;
        if (transfer) doc.m_fSimAlpha[r] = static_cast<float>(e.m_dAlpha[r]);
        CLbDoc::CvFitState::FittedStep step;
        step.m_nKind = e.m_nReactionType[r];
        step.m_fRate = rate;
        step.m_fSecond = second;
        step.m_fAlpha = doc.m_fSimAlpha[r];
        step.m_bFixRate = e.m_bFixRateConst[r];
        step.m_bFixSecond = e.m_bFixE0OrKb[r];
        step.m_bFixAlpha = e.m_bFixAlpha[r];
        fit.m_fittedSteps.push_back(step);
    }
    doc.m_fSimCapacitance = static_cast<float>(e.m_dCdl);
    fit.m_fCapacitance = doc.m_fSimCapacitance;
    fit.m_bFixCapacitance = e.m_bFixCdl;
    fit.m_bNoCapacitance = e.m_bDimensionless;
    fit.m_fFitLimit[0] = e.m_fShownFitLow;
    fit.m_fFitLimit[1] = e.m_fShownFitHigh;

    // The fitted curve after the measured one, at the measured potentials.
    const size_t n = size_t(std::max(e.m_nPoints, 0));
    const size_t room = std::min({doc.m_pXRaw.size(), doc.m_pYRaw.size(), doc.m_pXDisp.size(), doc.m_pYDisp.size()});
    const size_t count = std::min(n, e.m_pSimulated.size());
    for (size_t i = 0; i < count && n + i < room; ++i) {
        doc.m_pXDisp[n + i] = doc.m_pXRaw[i];
        doc.m_pYDisp[n + i] = e.m_pSimulated[i];
        doc.m_pYRaw[n + i] = e.m_pSimulated[i];
    }
    doc.m_bCvFitCurve = 1;
}

// ---------------------------------------------------------------- the fit run

void RunCvFit(CLbDoc& doc, CvFitSession& s, platform::DeviceContext& dc)
{
    CCvFitEngine& e = s.engine;
    CLbDoc::CvFitState& fit = doc.m_cvFit;
    // A second fit while one runs (a nested paint, another window) changes nothing.
    if (g_nCvFitDepth > 0) return;

    const auto toIdle = [&] {
        e.m_bStop = 1;
        e.m_bFitRequested = 0;
        e.m_bFitting = 0;
        fit.m_bRequest = 0;
        fit.m_bStopRequest = 1;
        doc.m_bCvFitRunning = 0;
    };
    if (doc.m_nSimSystem != 0 && doc.m_nSimSystem != 1) {
        doc.ShowError(16);
        toIdle();
        return;
    }

    // One beep as the fit starts and one as it ends.
    platform::Beep();
    ++g_nCvFitDepth;
    g_strCvFitDocTitle = doc.GetTitle();
    fit.m_bRequest = 0;
    fit.m_bStopRequest = 0;
    doc.m_bCvFitRunning = 1;
    e.m_bFitRequested = 0;
    e.m_bFitting = 1;
    e.m_bNewData = 0;
    e.m_bStop = 0;
    const auto finish = [&] {
        g_strCvFitDocTitle.clear();
        --g_nCvFitDepth;
        toIdle();
        platform::SetCursor(platform::CursorShape::Arrow);
        doc.UpdateAllViews();
    };

    const int n = PresentPoints(doc);
    if (n < 1) {
        finish();
        return;
    }
    if (2 * size_t(n) > std::min(doc.m_pYRaw.size(), doc.m_pYDisp.size())) {
        platform::MessageBox(kCvFitTooLongText, kCvFitCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
        finish();
        return;
    }
    // The fitted curve is kept behind the measured one; a curve of the data's own there
    // stays what it is.
    if (CurvesOfDataSet(doc.m_presentParams).y > 1) {
        platform::MessageBox(kCvFitSecondCurveText, kCvFitCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
        finish();
        return;
    }
    if (IsNewData(doc, s, n)) {
        s.loadedPath = doc.m_strFilePath;
        if (!LoadNewData(doc, e, n)) {
            finish();
            return;
        }
    }
    // Every run takes the plot as it is now: an axis changed since the last fit moves the
    // curves with it.
    MapMeasuredCurve(doc, e);

    doc.EditCvMechanism(dc);
    if (!LoadMechanism(doc, e)) {
        finish();
        return;
    }

    doc.m_bCvFitCurve = 0;
    doc.m_dCvFitError = 1e40;
    ApplyViewMapping(doc, e, dc);
    e.m_bTooManyDependent = 0;
    platform::SetCursor(platform::CursorShape::Wait);
    const int result = s.runFit ? s.runFit(e, dc) : e.RunFit(dc);
    platform::SetCursor(platform::CursorShape::Arrow);
    platform::Beep();
    e.m_bFitting = 0;
    doc.m_bCvFitRunning = 0;
    if (e.m_bTooManyDependent)
        platform::MessageBox(kCvFitDependentText, kCvFitCaption, platform::MbButtons::Ok, platform::MbIcon::Warning);
    if (result == 1) StoreCvFitResult(doc, e);
    finish();
}

// ---------------------------------------------------------------- installation

std::shared_ptr<CvFitSession> InstallCvFitting(CLbDoc& doc)
{
    auto session = std::make_shared<CvFitSession>();
    CLbDoc* d = &doc;
    CCvFitEngine& e = session->engine;
    // What the fit drew so far (the measured curve, the window) is on screen under the dialog.
    e.m_askParameters = [d](CvFitParameterValues& v) {
        if (d->m_hooks.showDrawing) d->m_hooks.showDrawing();
        return AskCvFitParameters(v);
    };
    // Between evaluations: what the fit drew goes on screen (not more often than every
    // kShowIntervalMs), the events are handled, then a stop request of Esc, Stop Run or a
    // closed window reaches the engine.
    auto lastShown = std::make_shared<uint32_t>(platform::GetClock().TickCount() - kShowIntervalMs);
    e.m_pumpEvents = [d, &e, lastShown] {
        if (d->m_hooks.showDrawing && platform::TicksSince(*lastShown) >= kShowIntervalMs) {
            *lastShown = platform::GetClock().TickCount();
            d->m_hooks.showDrawing();
        }
        d->PumpMessages();
        if (d->m_cvFit.m_bStopRequest) e.m_bStop = 1;
    };
    doc.m_paintOps.runCvFit = [d, session](platform::DeviceContext& dc) { RunCvFit(*d, *session, dc); };
    doc.m_cvFit.drawFitRangeMarkers = [session](platform::DeviceContext& dc) {
        session->engine.DrawFitRangeMarkers(dc);
    };
    doc.m_cvFit.drawElapsedTime = [session](platform::DeviceContext& dc) { session->engine.DrawElapsedTime(dc, 0); };
    return session;
}

} // namespace qrx

// Data Proc > Baseline Fitting & Subtraction: peak ranges proposed from the shape of the
// data, a polynomial fitted through every displayed point outside them, and the baseline
// shown beside the curve, subtracted from it or put in its place.
#include <algorithm>
#include <cmath>
#include <vector>

#include "link/protocol_constants.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/commands/proc_command_frame.h"
#include "processing/commands/proc_commands.h"
#include "processing/commands/proc_dialogs.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace proccmd;

// The last proposal, kept so that a new one can be told from it. The ranges in the dialog are
// overwritten only when the proposal changes, so ranges edited by hand survive reopening the
// dialog on the same data.
float g_fLastBaselineSuggestion[10] = {};

namespace {

constexpr int kWindow = 16;
// Exceeding any of these three limits ends the search with no proposal at all rather than a
// shortened one.
constexpr int kMaxPeakPositions = 20;
constexpr size_t kMaxFootPoints = 200;
constexpr size_t kMaxPairs = 9;

// x truncated toward zero to a multiple of 0.001.
float Thousandths(float x) { return float(std::trunc(double(x) * 1000.0) / 1000.0); }

void BaselineError(const char* text)
{
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace

// Slides a window along the raw curve, collecting peak positions and foot points, then takes as a
// range each wide gap between neighbouring feet that holds a peak. Returns 0 without touching
// m_fBaselineRange when nothing usable is found, and 1 when a proposal exists, even if it equals
// the last one.
int CLbDoc::SuggestBaselineRanges()
{
    const ParamSet& p = m_presentParams;
    const int64_t n = std::clamp<int64_t>(p.m_nPointCount, 0, std::min(m_pXRaw.size(), m_pYRaw.size()));
    // The first pass needs kWindow points on both sides of at least one point, hence 33 points or
    // more.
    if (n < 2 * kWindow + 1) return 0;
    const float* x = m_pXRaw.data();
    const float* y = m_pYRaw.data();
    // The scan may run toward lower x; every later comparison of positions depends on this
    // direction. Equal end values give no direction, so nothing is proposed.
    const bool up = x[n - 1] > x[0];
    if (x[n - 1] == x[0]) return 0;
    int64_t biggest = 0;
    for (int64_t i = 1; i < n; ++i)
        if (std::fabs(y[i]) > std::fabs(y[biggest])) biggest = i;
    // The sign of the point of largest magnitude decides for the whole curve which way its peaks
    // point.
    const bool positive = y[biggest] > 0.0f;
    // p lies beyond o: below it for positive peaks, above it for negative ones.
    auto beyond = [&](int64_t q, int64_t o) { return positive ? y[q] < y[o] : y[q] > y[o]; };

    std::vector<float> peaks, feet;
    // 1.6 * 16 = 25.6, cut to 25: at least 26 of the 32 window points must agree. Point o lies in
    // its own window and counts as atOrAbove, so below reaches 31 at most.
    const int threshold = platform::TruncHeld<int>(1.6 * kWindow);
    int64_t lastTop = -100;
    for (int64_t o = kWindow; o <= n - kWindow - 1; ++o) {
        int below = 0, atOrAbove = 0;
        for (int64_t q = o - kWindow; q < o + kWindow; ++q) {
            if (beyond(q, o)) ++below;
            else ++atOrAbove;
        }
        if (below > threshold) {
            // Neighbouring points near one top all pass the test; hits at most 2 indices apart are
            // merged into one peak, which keeps the position of the last hit.
            if (!peaks.empty() && o - lastTop <= 2) {
                peaks.back() = Thousandths(x[o]);
            } else {
                if (peaks.size() >= size_t(kMaxPeakPositions)) return 0;
                peaks.push_back(Thousandths(x[o]));
            }
            lastTop = o;
        }
        if (atOrAbove > threshold) feet.push_back(Thousandths(x[o]));
    }
    const int half = kWindow / 2;
    const int halfThreshold = platform::TruncHeld<int>(1.6 * half);
    // The first pass stops 17 points before the end, so a half-width window looks for feet closer
    // to it, needing 13 of 16 points. Both passes can record the same point, and the list may then
    // step back in x; the gap test below drops such a step because its distance is not positive.
    for (int64_t o = std::max<int64_t>(n - 2 * kWindow, half); o <= n - half - 1; ++o) {
        int atOrAbove = 0;
        for (int64_t q = o - half; q < o + half; ++q)
            if (!beyond(q, o)) ++atOrAbove;
        if (atOrAbove > halfThreshold) feet.push_back(Thousandths(x[o]));
    }
    // Long flat data give foot points everywhere: such data propose nothing.
    if (peaks.empty() || feet.empty() || feet.size() > kMaxFootPoints) return 0;

    // Feet on a quiet stretch follow each other at about the sample interval. A larger gap means
    // points that were not feet: with an interval of 0.001, feet at 0.2 and 0.6 are 0.4 apart, far
    // over the gap of 0.002, and form a range if a peak lies between them.
    const double gap = 2.0 * std::fabs(double(p.m_fSampleInterval));
    std::vector<std::pair<float, float>> pairs;
    for (size_t j = 0; j + 1 < feet.size(); ++j) {
        const float a = feet[j], b = feet[j + 1];
        const double apart = up ? double(b) - a : double(a) - b;
        if (!(apart > gap)) continue;
        const bool holdsPeak = std::any_of(peaks.begin(), peaks.end(),
                                           [&](float pk) { return up ? (pk >= a && pk <= b) : (pk <= a && pk >= b); });
        if (holdsPeak) pairs.emplace_back(a, b);
    }
    if (pairs.size() > kMaxPairs) return 0;
    const float first = peaks.front();
    const bool insideFirst = !pairs.empty() && (up ? (first >= pairs[0].first && first <= pairs[0].second)
                                                   : (first <= pairs[0].first && first >= pairs[0].second));
    // Without a foot pair around the first peak, a range is made from its position alone: a peak
    // at 0.4 gives 0.2 to 0.6. At negative x the limits come out in descending order, which
    // OnBaselineFitting swaps.
    if (!insideFirst) pairs.insert(pairs.begin(), {first / 2.0f, 1.5f * first});

    float proposal[10] = {};
    // Only five ranges fit; further pairs are dropped, and unfilled places stay 0, 0, which marks
    // a range as unused.
    for (size_t k = 0; k < pairs.size() && k < 5; ++k) {
        proposal[2 * k] = pairs[k].first;
        proposal[2 * k + 1] = pairs[k].second;
    }
    bool differs = false;
    for (int k = 0; k < 10; ++k)
        if (std::fabs(double(proposal[k]) - g_fLastBaselineSuggestion[k]) > 1e-6) differs = true;
    if (differs) {
        std::copy(std::begin(proposal), std::end(proposal), g_fLastBaselineSuggestion);
        std::copy(std::begin(proposal), std::end(proposal), m_fBaselineRange);
    }
    return 1;
}

// Proposes ranges, takes the user's choices, lays out one curve, then fits and applies the
// baseline. The choices are stored before the checks, so values that are rejected still appear the
// next time. The checks all come before the loop that writes the baseline, so a refusal leaves the
// raw data unchanged.
void CLbDoc::OnBaselineFitting()
{
    if (Busy(*this)) return;
    SuggestBaselineRanges();
    CBaseCorr dlg;
    std::copy(std::begin(m_fBaselineRange), std::end(m_fBaselineRange), dlg.m_fRange);
    dlg.m_nOrder = m_nBaselineOrder;
    dlg.m_nAlgorithm = m_nBaselineMethod;
    dlg.m_nAction = m_nBaselineAction;
    if (dlg.DoModal() != platform::IDOK) return;
    std::copy(std::begin(dlg.m_fRange), std::end(dlg.m_fRange), m_fBaselineRange);
    m_nBaselineOrder = dlg.m_nOrder;
    m_nBaselineMethod = dlg.m_nAlgorithm;
    m_nBaselineAction = dlg.m_nAction;
    ResetPlotModes();

    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    // One curve: the first segment shown of a sweep, the plain difference of square waves.
    if (p.m_nTechnique == TECH_CV || p.m_nTechnique == TECH_SCV || p.m_nTechnique == TECH_TAFEL) {
        // The segment range is narrowed just for this call and put back afterwards; the display
        // mode changed for square waves below stays changed.
        const int32_t last = p.m_nLastSegment;
        p.m_nLastSegment = p.m_nFirstSegment;
        PrepareDisplayData();
        p.m_nLastSegment = last;
    } else {
        if (p.m_nTechnique == TECH_SWV && p.m_nDisplayMode >= 4) p.m_nDisplayMode = 2;
        PrepareDisplayData();
    }
    const int64_t length = ArrayLength(*this);
    const int64_t first = std::clamp<int64_t>(d.m_nFirstIndex, 0, length);
    // The displayed points are [first, last), with last exclusive; clamping it to at least first
    // keeps the count from going negative.
    const int64_t last = std::clamp<int64_t>(d.m_nLastIndex, first, length);
    if (last - first < 1) {
        if (m_nModel != kModelNumberHh90) ShowError(37);
        return;
    }

    float range[10];
    std::copy(std::begin(m_fBaselineRange), std::end(m_fBaselineRange), range);
    bool used[5];
    for (int k = 0; k < 5; ++k) {
        // Works on the local copy, so the stored ranges keep the order in which they were entered.
        // The tests below need ascending limits.
        if (range[2 * k] > range[2 * k + 1]) std::swap(range[2 * k], range[2 * k + 1]);
        used[k] = range[2 * k] != 0.0f || range[2 * k + 1] != 0.0f;
    }
    const double step = std::fabs(double(p.m_fSampleInterval));
    const double xa = m_pXDisp[size_t(first)], xb = m_pXDisp[size_t(last - 1)];
    // One sample step of slack at each end lets a range reach exactly to the first or last point
    // despite the strict comparisons: data from 0 to 1 with step 0.001 accept limits between
    // -0.001 and 1.001.
    const double xlo = std::min(xa, xb) - step, xhi = std::max(xa, xb) + step;
    for (int k = 0; k < 5; ++k) {
        if (used[k] && !(xlo < range[2 * k] && range[2 * k + 1] < xhi)) {
            BaselineError("Parameters beyond the limit.");
            return;
        }
    }

    auto e = MakeEngine(int(length));
    if (!e) return;
    const int64_t count = last - first;
    int fitPoints = 0;
    for (int64_t i = first; i < last; ++i) {
        const int64_t k = i - first;
        const float x = m_pXRaw[size_t(i)];
        // Every point goes into m_pX and m_pY, but only those outside the ranges go into m_pRe and
        // m_pIm, as x and y for the fit. A point exactly on a range limit is still fitted. Engine
        // indices start at 0, hence k beside i.
        e->m_pX[k] = x;
        e->m_pY[k] = m_pYRaw[size_t(i)];
        bool inside = false;
        for (int r = 0; r < 5 && !inside; ++r) inside = used[r] && range[2 * r] < x && x < range[2 * r + 1];
        if (!inside && fitPoints < e->TransformLength()) {
            e->m_pRe[fitPoints] = x;
            e->m_pIm[fitPoints] = m_pYRaw[size_t(i)];
            ++fitPoints;
        }
    }
    const int degree = std::clamp(m_nBaselineOrder, 1, CProcEngine::kMaxBaselineDegree);
    // A polynomial of degree d has d + 1 coefficients and needs at least as many points: 4 for a
    // cubic.
    if (fitPoints < degree + 1) {
        BaselineError("Not enough data points for baseline fitting.");
        return;
    }
    // Viewing the baseline takes precedence over viewing the difference. With neither chosen, the
    // action decides: 0 or less shows both curves, 1 subtracts, and other values replace the data
    // with the baseline.
    const bool showBoth = dlg.m_bViewBaseline || (!dlg.m_bViewDifference && m_nBaselineAction <= 0);
    // The baseline goes behind the curve: there must be room for it.
    if (showBoth && last + count > length) {
        BaselineError("The data arrays have no room to show the baseline beside the data.");
        return;
    }
    {
        platform::WaitCursor wait;
        e->m_nFitPoints = fitPoints;
        e->m_nCount = int(count);
        e->m_nSgOrder = degree;
        if (m_nBaselineMethod == 1) e->BestSubsetPolyFit();
        else e->OrthoPolyFit(fitPoints, degree);
    }

    for (int64_t i = first; i < last; ++i) {
        const int64_t k = i - first;
        const float base = e->m_pAux[k];
        if (showBoth) {
            // The baseline runs back from the curve's end, so that the line drawn from the
            // curve into it is a short step at the end and not a chord across the plot.
            const int64_t at = last + count - 1 - k;
            // With first 0 and last 100, k = 0 puts its baseline value at 199 and k = 99 at 100,
            // right behind the curve's last point.
            m_pYDisp[size_t(i)] = e->m_pY[k];
            m_pYDisp[size_t(at)] = base;
            m_pXDisp[size_t(at)] = e->m_pX[k];
        } else if (dlg.m_bViewDifference) {
            // The difference is only viewed: the raw data stay as they are, whereas the two
            // branches below change them together with the display.
            m_pYDisp[size_t(i)] -= base;
        } else if (m_nBaselineAction == 1) {
            m_pYDisp[size_t(i)] -= base;
            m_pYRaw[size_t(i)] -= base;
        } else {
            m_pYDisp[size_t(i)] = base;
            m_pYRaw[size_t(i)] = base;
        }
    }
    // The displayed range now spans the curve and the baseline behind it.
    if (showBoth) d.m_nLastIndex = int32_t(last + count);
    // The present data were replaced: closing asks before they are lost.
    if (!showBoth && !dlg.m_bViewDifference) m_bDataSaved = 0;
    UpdateAllViews();
}

} // namespace qrx

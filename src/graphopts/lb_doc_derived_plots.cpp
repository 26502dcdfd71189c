// Graphics > Peak Parameter Plot, Semilog Plot and Special Plots: plots of quantities derived
// from data files or from the present data, written into the display arrays (the present
// data stay as they are) and drawn as X-Y plots with an optional least-squares line.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "graphopts/derived_plots.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/ui/command.h"
#include "platform/ui/ui_host.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

bool AllEqual(const std::vector<float>& v)
{
    return v.empty() || std::all_of(v.begin(), v.end(), [&](float a) { return a == v.front(); });
}

// The points into the display arrays (as many as they hold) under `header` (an X-Y plot shown
// before must not leave its own header over them).
void ShowDerivedPoints(CLbDoc& doc, const std::vector<float>& x, const std::vector<float>& y, const std::string& header)
{
    const size_t n = std::min({x.size(), y.size(), doc.m_pXDisp.size(), doc.m_pYDisp.size()});
    std::copy_n(x.begin(), n, doc.m_pXDisp.begin());
    std::copy_n(y.begin(), n, doc.m_pYDisp.begin());
    ParamSet& d = doc.m_displayedParams;
    d.m_nPointCount = int32_t(n);
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = int32_t(n);
    d.m_strHeader = header;
}

void SetAxisTexts(CLbDoc& doc, const char* xTitle, const char* xUnit, const char* yTitle, const char* yUnit)
{
    ParamSet& d = doc.m_displayedParams;
    d.m_strTitleX = xTitle;
    d.m_strUnitX = xUnit;
    d.m_strTitleY = yTitle;
    d.m_strUnitY = yUnit;
}

} // namespace

void CLbDoc::CollectPeakParameters(const std::string& path, float eFrom, float eTo)
{
    m_fFoundPeakI = 0.0f;
    m_nFoundTechnique = -1;
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    // A file gone or unreadable since it was chosen is named once; the plot goes on with
    // the other files.
    if (!rec->ReadNamedFile(path)) return;
    ParamSet set;
    CopyRecordToParamSet(*rec, set);
    const int tech = rec->m_hdr[0];
    if (tech != TECH_CV && tech != TECH_LSV && tech != TECH_SCV) return;
    m_fFoundScanRate = set.m_fScanRate;
    m_fFoundRotation = set.m_fRdeRate;
    m_nFoundTechnique = tech;
    set.m_nTechnique = tech;

    const int count = std::clamp(rec->m_hdr[38], 0, rec->DataLength());
    const float* x = rec->m_pDataX.data();
    const float* y = rec->m_pDataY.data();
    if (m_bPeakTwoEs && (m_nPeakParamKind == 3 || m_nPeakParamKind == 4)) {
        // The current difference between the points nearest the two potentials.
        const auto nearest = [&](float e) {
            for (int i = 1; i + 1 < count; ++i) {
                const float here = std::fabs(x[i] - e);
                if (std::fabs(x[i - 1] - e) > here && std::fabs(x[i + 1] - e) > here) return i;
            }
            return 0;
        };
        const int a = nearest(eFrom), b = nearest(eTo);
        if (count > 0) m_fFoundPeakI = std::fabs(y[a] - y[b]);
        return;
    }
    const float lo = std::min(eFrom, eTo), hi = std::max(eFrom, eTo);
    CProcEngine e(std::max(count, 16));
    const int k = SearchPeakInWindow(e, x, y, set, AnalysedPeakRange(set, count), lo, hi, set.m_nPeakShape);
    if (k < 0) return;
    m_fFoundPeakE = e.m_peakTable[0][k];
    m_fFoundPeakI = e.m_peakTable[1][k];
}

void CLbDoc::OnPeakParameterPlot()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CIpV dlg;
    dlg.m_bLineFit = m_bPeakParamLineFit;
    dlg.m_fEFrom = m_fPeakEFrom;
    dlg.m_fETo = m_fPeakETo;
    dlg.m_bTwoEs = m_bPeakTwoEs;
    dlg.m_nPlotType = std::clamp(m_nPeakParamKind, 0, 4);
    dlg.m_strInitialFolder = g_appSettings.g_strDataFolder;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    m_bPeakParamLineFit = dlg.m_bLineFit;
    m_fPeakEFrom = dlg.m_fEFrom;
    m_fPeakETo = dlg.m_fETo;
    m_bPeakTwoEs = dlg.m_bTwoEs;
    m_nPeakParamKind = std::clamp(dlg.m_nPlotType, 0, 4);
    // The files are this plot's own: the overlay and parallel selection stays as it was.
    const std::vector<std::string> files = dlg.m_files;

    if (m_fPeakEFrom == m_fPeakETo) {
        ShowError(16);
        return;
    }
    if (!files.empty()) SetDataFolderFromPath(files.front());
    if (files.size() < 3) {
        ShowError(17);
        return;
    }
    const int type = m_nPeakParamKind;
    // As many points as files: there is no fixed limit.
    std::vector<float> xs, ys;
    for (const std::string& path : files) {
        CollectPeakParameters(path, m_fPeakEFrom, m_fPeakETo);
        const int t = m_nFoundTechnique;
        if ((type <= 2 && t != TECH_CV && t != TECH_LSV) ||
            (type >= 3 && ((t != TECH_CV && t != TECH_LSV && t != TECH_SCV) || m_fFoundRotation == 0.0f)) ||
            m_fFoundPeakI == 0.0f)
            continue;
        float x = 0, y = 0;
        if (!PeakParameterPoint(type, m_fFoundScanRate, m_fFoundRotation, m_fFoundPeakE, m_fFoundPeakI, x, y)) continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.size() < 3) {
        ShowError(18);
        return;
    }
    if (AllEqual(xs)) {
        ShowError(14);
        return;
    }
    if (AllEqual(ys)) {
        ShowError(15);
        return;
    }
    ShowDerivedPoints(*this, xs, ys, std::string());
    const PeakPlotType& pt = kPeakPlotTypes[size_t(type)];
    SetAxisTexts(*this, pt.xTitle, pt.xUnit, pt.yTitle, pt.yUnit);
    ResetPlotModes();
    m_bPeakParamPlot = 1;
    UpdateAllViews();
}

void CLbDoc::OnSemilogPlot()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CSemilog dlg;
    dlg.m_bLineFit = m_bSemilogLineFit;
    dlg.m_fEFrom = m_fSemilogEFrom;
    dlg.m_fETo = m_fSemilogETo;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    m_bSemilogLineFit = dlg.m_bLineFit;
    m_fSemilogEFrom = dlg.m_fEFrom;
    m_fSemilogETo = dlg.m_fETo;
    if (m_fSemilogEFrom == m_fSemilogETo) {
        ShowError(16);
        return;
    }
    const float lo = std::min(m_fSemilogEFrom, m_fSemilogETo), hi = std::max(m_fSemilogEFrom, m_fSemilogETo);
    m_fFoundPeakI = 0.0f;

    const ParamSet& p = m_presentParams;
    const int count = int(std::clamp<int64_t>(p.m_nPointCount, 0, int64_t(std::min(m_pXRaw.size(), m_pYRaw.size()))));
    PeakRange range = AnalysedPeakRange(p, count);
    if (p.m_nTechnique == TECH_SSF) {
        const ParamSet& d = m_displayedParams;
        range.first = std::clamp(d.m_nFirstIndex, 0, count);
        range.end = std::clamp(d.m_nLastIndex, range.first, count);
    }
    const float* x = m_pXRaw.data();
    const float* y = m_pYRaw.data();
    CProcEngine e(std::max(count, 16));
    // The wave's start and end come from the search for sigmoidal waves, whatever peak shape
    // the data set's own results use.
    const int k = SearchPeakInWindow(e, x, y, p, range, lo, hi, 2);
    if (k < 0) {
        ShowError(19);
        return;
    }
    m_fFoundPeakE = e.m_peakTable[0][k];
    m_fFoundPeakI = e.m_peakTable[1][k];
    const int s0 = std::clamp(e.m_iPeakTangentLeft[k], range.first, range.end - 1);
    const int s1 = std::clamp(e.m_iPeakTangentRight[k], s0, range.end - 1);
    const float E0 = x[s0], i0 = y[s0];
    const float d = std::fabs(p.m_fSampleInterval);
    float slope = d > 0 ? e.m_pRe[s0] / d : 0.0f;
    if (range.first + 1 < range.end && x[range.first] > x[range.first + 1]) slope = -slope;
    const float ip = m_fFoundPeakI;
    std::vector<float> xs, ys;
    for (int j = s0; j <= s1; ++j) {
        if (x[j] < lo || x[j] > hi) continue;
        float i = y[j] - i0 - (x[j] - E0) * slope;
        if (i == 0.0f) i = 1e-20f;
        float r = (ip - i) / i;
        if (!(r > 0.0f)) r = 1e-20f;
        xs.push_back(std::log10(r));
        ys.push_back(x[j]);
    }
    if (xs.empty()) {
        ShowError(19);
        return;
    }
    ShowDerivedPoints(*this, xs, ys, m_presentParams.m_strHeader);
    SetAxisTexts(*this, "log (id-i)/i", "", "Potential", "V");
    ResetPlotModes();
    m_bSemilogPlot = 1;
    UpdateAllViews();
}

void CLbDoc::OnSpecialPlots()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    const ParamSet& p = m_presentParams;
    if (p.m_nTechnique != TECH_LSV) return;
    const int count = int(std::clamp<int64_t>(p.m_nPointCount, 0, int64_t(std::min(m_pXRaw.size(), m_pYRaw.size()))));
    const float* x = m_pXRaw.data();
    const float* y = m_pYRaw.data();
    float e = 0.0f;
    if (!ZeroCurrentPotential(x, y, count, e)) {
        ShowError(25);
        e = 0.0f;
    }
    m_fZeroCurrentE = RoundToMillivolts(e);

    CPolarR dlg;
    dlg.m_fZeroCurrentE = m_fZeroCurrentE;
    dlg.m_fWindow = m_fPolarWindow;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    m_fZeroCurrentE = dlg.m_fZeroCurrentE;
    m_fPolarWindow = dlg.m_fWindow;

    const float E = m_fZeroCurrentE, W = m_fPolarWindow;
    float upper = E + W / 2, lower = E - W / 2;
    if (upper < lower) std::swap(upper, lower);
    if (p.m_fHighE < upper || p.m_fLowE > lower || W == 0.0f) {
        ShowError(23);
        return;
    }
    int start = 0, end = 0;
    const bool falling = count > 2 && x[2] < x[1];
    const auto firstWhere = [&](auto test) {
        for (int i = 0; i < count; ++i)
            if (test(x[i])) return i;
        return -1;
    };
    if (falling) {
        start = std::max(firstWhere([&](float v) { return v <= upper; }), 0);
        end = firstWhere([&](float v) { return v == lower; });
        if (end < 0) end = firstWhere([&](float v) { return v < lower; }) - 1;
    } else {
        start = std::max(firstWhere([&](float v) { return v >= lower; }), 0);
        end = firstWhere([&](float v) { return v == upper; });
        if (end < 0) end = firstWhere([&](float v) { return v > upper; }) - 1;
    }
    // Data that end inside the window run to their last point.
    if (end < 0) end = count - 1;
    std::vector<float> xs, ys;
    const bool density = p.m_bCurrentDensity && p.m_fElectrodeArea > 0;
    for (int i = start; i <= end && i < count; ++i) {
        xs.push_back(x[i]);
        ys.push_back(density ? y[i] / p.m_fElectrodeArea : y[i]);
    }
    if (xs.size() < 2) {
        ShowError(23);
        return;
    }
    ShowDerivedPoints(*this, xs, ys, m_presentParams.m_strHeader);
    ResetPlotModes();
    m_bSpecialPlot = 1;
    UpdateAllViews();
}

} // namespace qrx

// Analysis > Calibration Curve, Standard Addition and Special Analysis: the document's side
// of the three dialogs. The dialogs' contents live between uses in program-wide memories
// (calibration, standard addition) or in the document (corrosion); a Plot request becomes an
// X-Y plot of the points that the plot view draws with its fitted line and results.
#include <algorithm>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/text/checked_number.h"
#include "platform/ui/command.h"
#include "processing/analysis/calib_dialogs.h"
#include "processing/analysis/corrosion_dialog.h"
#include "processing/line_fit.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Whether the first n of the slots are all equal (a plot of them has no extent).
bool AllEqual(const std::array<float, kCalibSlots>& v, int n)
{
    n = std::clamp(n, 0, kCalibSlots);
    for (int k = 1; k < n; ++k)
        if (v[size_t(k)] != v[0]) return false;
    return true;
}

// A memory (CalibrationMemory, StdAdditionMemory) into its dialog: the standards, the unknown,
// the line's slope and correlation and the texts; the file dialogs open in the data folder.
template <class Memory, class Dialog>
void MemoryToDialog(const Memory& m, Dialog& dlg)
{
    dlg.m_fConc = m.conc;
    dlg.m_fHeight = m.height;
    dlg.m_fUnknownConc = m.unknownConc;
    dlg.m_fUnknownHeight = m.unknownHeight;
    dlg.m_fSlope = m.slope;
    dlg.m_fCorrelation = m.correlation;
    dlg.m_strNote = m.note;
    dlg.m_strXTitle = m.xTitle;
    dlg.m_strXUnit = m.xUnit;
    dlg.m_strYTitle = m.yTitle;
    dlg.m_strYUnit = m.yUnit;
    dlg.m_strHeader = m.header;
    dlg.m_strInitialFolder = g_appSettings.g_strDataFolder;
}

// After OK, the dialog's standards, unknown, slope and correlation back into the memory.
template <class Memory, class Dialog>
void KeepValues(Memory& m, const Dialog& dlg)
{
    m.conc = dlg.m_fConc;
    m.height = dlg.m_fHeight;
    m.unknownConc = dlg.m_fUnknownConc;
    m.unknownHeight = dlg.m_fUnknownHeight;
    m.slope = dlg.m_fSlope;
    m.correlation = dlg.m_fCorrelation;
}

// After OK, the dialog's texts back into the memory.
template <class Memory>
void KeepTexts(Memory& m, const CCalibDialogBase& dlg)
{
    m.note = dlg.m_strNote;
    m.xTitle = dlg.m_strXTitle;
    m.xUnit = dlg.m_strXUnit;
    m.yTitle = dlg.m_strYTitle;
    m.yUnit = dlg.m_strYUnit;
    m.header = dlg.m_strHeader;
}

// Standards that share one concentration (error 14) or one peak height (error 15) give no line
// to draw; 0 when they spread.
int SameStandardsError(const CCalibDialogBase& dlg)
{
    if (AllEqual(dlg.m_fX, dlg.m_nPoints)) return 14;
    if (AllEqual(dlg.m_fY, dlg.m_nPoints)) return 15;
    return 0;
}

} // namespace

// The points and texts of a calibration or standard-addition plot into the displayed set, the
// plot modes set to an X-Y calibration plot with `kind` (the origin included, or the standard
// addition) set too, and the views redrawn.
static void ShowCalibPlot(CLbDoc& doc, const CCalibDialogBase& dlg, int32_t CLbDoc::*kind)
{
    ParamSet& d = doc.m_displayedParams;
    const int n = int(std::min<size_t>(
        {size_t(std::clamp(dlg.m_nPoints, 0, kCalibSlots)), doc.m_pXDisp.size(), doc.m_pYDisp.size()}));
    std::copy_n(dlg.m_fX.begin(), n, doc.m_pXDisp.begin());
    std::copy_n(dlg.m_fY.begin(), n, doc.m_pYDisp.begin());
    d.m_strHeader = dlg.m_strHeader;
    d.m_strTitleX = dlg.m_strXTitle;
    d.m_strUnitX = dlg.m_strXUnit;
    d.m_strTitleY = dlg.m_strYTitle;
    d.m_strUnitY = dlg.m_strYUnit;
    d.m_nPointCount = n;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = n;
    doc.ResetPlotModes();
    doc.m_bXyPlot = 1;
    doc.m_bCalibrationPlot = 1;
    doc.*kind = 1;
    doc.UpdateAllViews();
}

void CLbDoc::OnCalibrationCurve()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CalibrationMemory& m = g_calibrationMemory;
    CCalib dlg;
    MemoryToDialog(m, dlg);
    dlg.m_fIntercept = m.intercept;
    if (dlg.DoModal() != platform::IDOK) return;
    const auto keep = [&] {
        KeepValues(m, dlg);
        m.intercept = dlg.m_fIntercept;
    };
    keep();
    KeepTexts(m, dlg);
    if (!dlg.m_bPlot) return;

    m_bShowCalibResults = 1;
    // Checked before any fit.
    if (const int error = SameStandardsError(dlg)) {
        ShowError(error);
        return;
    }
    dlg.FitLine();
    keep();
    g_calibration = {dlg.m_fSlope, dlg.m_fIntercept, dlg.m_fCorrelation, dlg.m_fUnknownConc};
    ShowCalibPlot(*this, dlg, &CLbDoc::m_bCalibOrigin);
}

void CLbDoc::OnStandardAddition()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    StdAdditionMemory& m = g_stdAdditionMemory;
    CStdadd dlg;
    MemoryToDialog(m, dlg);
    if (dlg.DoModal() != platform::IDOK) return;
    KeepValues(m, dlg);
    KeepTexts(m, dlg);
    if (!dlg.m_bPlot) return;

    m_bShowCalibResults = 1;
    if (const int error = SameStandardsError(dlg)) {
        ShowError(error);
        return;
    }
    if (!dlg.FitLine()) return; // Plot closed the dialog only after the same fit succeeded
    m.unknownConc = dlg.m_fUnknownConc;
    m.slope = dlg.m_fSlope;
    m.correlation = dlg.m_fCorrelation;
    m.intercept = dlg.m_fUnknownHeight;
    g_calibration = {m.slope, m.intercept, m.correlation, dlg.m_fUnknownConc};
    g_fAnalysisResult = dlg.m_fUnknownConc;
    ShowCalibPlot(*this, dlg, &CLbDoc::m_bStdAdditionPlot);
}

void CLbDoc::OnSpecialAnalysis()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    CCorr dlg;
    dlg.LoadValues(m_corrosion);
    dlg.m_fArea = p.m_fElectrodeArea;
    dlg.m_fInitE = d.m_fInitE;
    dlg.m_fFinalE = d.m_fFinalE;
    dlg.m_fSampleInterval = d.m_fSampleInterval;
    // The calculation needs currents. Tafel data are displayed as log10 |i| (and, in one
    // form, with the axes swapped), so their potentials and currents come from the present
    // arrays at the same indexes; other data as displayed.
    const bool tafel = d.m_nTechnique == TECH_TAFEL;
    const ZeroedFloatArray& E = tafel ? m_pXRaw : m_pXDisp;
    const ZeroedFloatArray& I = tafel ? m_pYRaw : m_pYDisp;
    const int n = int(std::clamp<long long>(d.m_nPointCount, 0, (long long)std::min(E.size(), I.size())));
    dlg.m_nPoints = n;
    dlg.m_nSegments = platform::TruncInt(p.m_fSegments);
    dlg.m_pE.assign(E.begin(), E.begin() + n);
    dlg.m_pI.assign(I.begin(), I.begin() + n);
    if (dlg.DoModal() != platform::IDOK) return;

    m_corrosion = dlg.Values();
    p.m_fElectrodeArea = dlg.m_fArea;
    const int indexes[5] = {dlg.m_nEeqIndex, dlg.m_nAnodicFirst, dlg.m_nAnodicLast, dlg.m_nCathodicFirst,
                            dlg.m_nCathodicLast};
    std::copy(std::begin(indexes), std::end(indexes), std::begin(m_nTafelIndex));
    // The lines are drawn from the equilibrium point with their signed log slopes (the
    // cathodic line falls toward the equilibrium potential).
    m_fTafelSlope[0] = dlg.m_fCathodicLogSlope;
    m_fTafelSlope[1] = dlg.m_fAnodicLogSlope;
    m_fTafelIntercept[0] = dlg.m_fCathodicIntercept;
    m_fTafelIntercept[1] = dlg.m_fAnodicIntercept;
    m_fLinPolR = dlg.m_fRp;
    m_fCorrCurrent = dlg.m_fIcorr;
    m_fCorrRateMilYear = dlg.m_fRateMilPerYear;
    m_fCorrRateAngsMin = dlg.m_fRateAngsPerMin;
    m_fCorrRateGramHour = dlg.m_fRateGramPerHour;
    m_bTafelAnalysis = 1;
    d.m_nFirstIndex = dlg.m_nStart;
    d.m_nLastIndex = dlg.m_nEnd;
    d.m_nPointCount = dlg.m_nEnd - dlg.m_nStart;
    ResetPlotModes();
    m_bCorrosionShown = 1;
    UpdateAllViews();
}

void RegisterDocumentAnalysisCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_CALIBRATION_CURVE, [d] { d->OnCalibrationCurve(); });
    target.OnCommand(ID_STANDARD_ADDITION, [d] { d->OnStandardAddition(); });
    target.OnCommand(ID_SPECIAL_ANALYSIS, [d] { d->OnSpecialAnalysis(); });
}

} // namespace qrx

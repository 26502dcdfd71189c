// Graphics > Peak Definition and Graphics > Manual Results: the document's commands over the
// peak options and the manual results mode.
#include <cmath>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/ui/command.h"
#include "processing/analysis/peak_definition.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The list entry the dialog opens on. The threshold of a data file or of a fresh document
// comes without its list position; an entry that does not name the threshold in use would
// replace it on OK although the user chose nothing, so the entry nearest to it is taken.
int NearestThresholdIndex(int index, float threshold)
{
    if (index >= 0 && index < kPeakThresholdCount && PeakThresholdValue(index) == threshold) return index;
    if (!(threshold > 0) || !std::isfinite(threshold)) return index;
    int best = index;
    double bestDistance = INFINITY;
    for (int k = 0; k < kPeakThresholdCount; ++k) {
        const double d = std::fabs(std::log(double(PeakThresholdValue(k)) / threshold));
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

} // namespace

void CLbDoc::OnPeakDefinition()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    CAppSettings& s = g_appSettings;

    PeakDefinition def;
    def.reportArea = s.g_bReportPeakArea;
    def.reportPotential = s.g_bReportPeakPotential;
    def.reportHalfPeak = s.g_bReportHalfPeak;
    def.reportCurrent = s.g_bReportPeakCurrent;
    def.technique = p.m_nTechnique;
    def.method = p.m_nPeakShape;
    def.thresholdIndex = NearestThresholdIndex(p.m_nPeakThresholdIndex, p.m_fPeakThreshold);
    def.polarity = p.m_nPeakPolarity;
    def.minWidth = p.m_fPeakRange;
    def.maxWidth = p.m_fPeakWidthMax;
    def.threshold = p.m_fPeakThreshold;
    def.incrE = p.m_fIncrE;
    const PeakDefinition before = def;

    if (!EditPeakDefinition(def)) return;

    p.m_nPeakShape = d.m_nPeakShape = def.method;
    p.m_nPeakPolarity = d.m_nPeakPolarity = def.polarity;
    p.m_nPeakThresholdIndex = def.thresholdIndex;
    s.g_bReportPeakArea = def.reportArea;
    s.g_bReportPeakPotential = def.reportPotential;
    s.g_bReportHalfPeak = def.reportHalfPeak;
    s.g_bReportPeakCurrent = def.reportCurrent;
    p.m_fPeakRange = d.m_fPeakRange = def.minWidth;
    p.m_fPeakWidthMax = d.m_fPeakWidthMax = def.maxWidth;
    p.m_fPeakThreshold = d.m_fPeakThreshold = def.threshold;
    // The report options are program settings, kept in the configuration file.
    SaveConfiguration(0);

    // A changed search option searches the automatic results again; report options only
    // choose lines and wait for the next paint, and marks made by hand stay as they are.
    const bool searchChanged = def.method != before.method || def.polarity != before.polarity ||
                               def.minWidth != before.minWidth || def.maxWidth != before.maxWidth ||
                               def.threshold != before.threshold;
    if (!m_bManualResultsMode && searchChanged) UpdateAllViews();
}

void CLbDoc::OnManualResults()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    ParamSet& p = m_presentParams;
    const ParamSet& d = m_displayedParams;
    const int32_t first = d.m_nFirstIndex, last = d.m_nLastIndex;
    const int32_t display = p.m_nDisplayMode;
    const int32_t wasHidden = m_bResultsShown;

    // The display marks are made on.
    switch (p.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL: {
        // One segment, the first displayed; the segment setting itself stays.
        const int32_t lastSegment = p.m_nLastSegment;
        p.m_nLastSegment = p.m_nFirstSegment;
        PrepareDisplayData();
        p.m_nLastSegment = lastSegment;
        break;
    }
    case TECH_CA:
    case TECH_CC:
        p.m_nDisplayMode = m_nPlotKind = 1;
        PrepareDisplayData();
        break;
    case TECH_CP:
    case TECH_PSA:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP:
    case TECH_ICHRG:
        p.m_nDisplayMode = m_nPlotKind = 2;
        PrepareDisplayData();
        break;
    default: PrepareDisplayData(); break;
    }
    if (d.m_nLastIndex - d.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    m_bZoomMode = 0;
    m_bZoomed = 0;
    m_bBaselineMode = 0;
    m_bPointModifyMode = 0;
    m_bManualResultsMode = m_bManualResultsMode ? 0 : 1;
    m_bResultsShown = m_bManualResultsMode;
    if (!m_bManualResultsMode) return;
    const bool unchanged = d.m_nFirstIndex == first && d.m_nLastIndex == last && p.m_nDisplayMode == display;
    if (!(unchanged && wasHidden)) UpdateAllViews();
}

void RegisterDocumentPeakCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_PEAK_DEFINITION, [d] { d->OnPeakDefinition(); });
    target.OnCommand(ID_MANUAL_RESULTS, [d] { d->OnManualResults(); });
}

} // namespace qrx

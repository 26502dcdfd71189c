#include "sim/cv/approach_curves.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/local_time.h"
#include "platform/ui/message_box.h"
#include "sim/cv/approach_fit.h"
#include "sim/cv/approach_theory.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr int kScanDirectionZ = 2;
constexpr int kFewestFitPoints = 10;
constexpr const char* kRgOutsideTableText =
    "The conductor approach curve is known for RG ratios from 1.1 to 10 only. Choose an RG ratio of 10 or less.";
constexpr const char* kNoReferenceText =
    "The approach curve cannot be scaled to the theory: the current at the reference distance is 0.";

void Refuse(CLbDoc& doc, const std::string& text)
{
    if (doc.m_bShowErrors == 0) return;
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// The bookkeeping of new computed or fitted approach data (the curve is in the raw arrays and
// the present set's point count is set): nothing runs any more, the data are stamped and
// described, then committed and shown as "Sim Unsaved".
void StoreApproachData(CLbDoc& doc, int simulated, int fitted)
{
    ParamSet& p = doc.m_presentParams;
    ClearRunControlFlags();
    doc.m_bCvSimRequested = 0;
    doc.m_bRunning = 0;
    g_bRunning = 0;

    const platform::LocalDateTime now = platform::LocalNow();
    p.SetRunDate(now);
    p.m_nRomVersion = g_nInstrumentProgramVersion;
    p.m_nProgramVersion = g_nProgramVersion;
    p.m_fSampleInterval = doc.m_pXRaw[2] - doc.m_pXRaw[1];
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = p.m_nPointCount;

    p.m_bSourceExperiment = 0;
    p.m_bSourceDummy = 0;
    p.m_bSourceSimulation = simulated;
    p.m_bSourceFit = fitted;
    std::fill(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), 0);
    // Not a sweep: no segments, the plain plot kind, automatic axis divisions.
    p.m_nFirstSegment = 0;
    p.m_nLastSegment = 0;
    p.m_nDisplayMode = 0;
    p.m_nLongDivX = p.m_nShortTicksX = p.m_nLongDivY = p.m_nShortTicksY = 0;
    p.m_nPeakShape = doc.m_nSimSystem == 0 ? 1 : 0; // diffusive, else Gaussian
    doc.m_bBaselineMode = 0;
    doc.m_bPointModifyMode = 0;
    doc.m_bManualResultsMode = 0;
    doc.m_bCvFitCurve = 0;

    doc.CommitSetupToData();
    NameUnsavedDataSet(doc, kSimUnsavedTitle);
    doc.m_bDataSaved = 0;
    doc.m_nPlotMode = 0;
    doc.PrepareDisplayData();
    platform::Beep();
    doc.UpdateAllViews();
}

// The tip and substrate settings dialog; false when it was cancelled or is not there.
bool ConfirmProbeSettings(CLbDoc& doc)
{
    const auto& dialog = doc.m_stateHooks.probeApproachSettings;
    return dialog && dialog() != platform::IDCANCEL;
}

} // namespace

bool SimulateApproachCurve(CLbDoc& doc)
{
    if (!ConfirmProbeSettings(doc)) return false;
    constexpr int n = kApproachCurvePoints;
    if (doc.m_pXRaw.size() < size_t(n) || doc.m_pYRaw.size() < size_t(n)) return false;

    const float rg = doc.m_fPacRg;
    const bool conductor = doc.m_nPacSubstrate == 1;
    ConductorCoefficients k;
    if (conductor) {
        const auto table = ConductorCoefficientsFor(rg);
        if (!table) {
            Refuse(doc, kRgOutsideTableText);
            return false;
        }
        k = *table;
    }
    const bool scaled = doc.m_bSimDimensionless == 0;
    const float a = doc.m_presentParams.m_fTipRadius;
    const float io = doc.m_fPacIo;
    // One curve: nothing of the data before stays in the arrays or the layout words.
    BeginNewDataSet(doc);
    for (int q = 0; q < n; ++q) {
        const float L = 0.01f * float(conductor ? q + 1 : q);
        float y = conductor ? ApproachCurveConductor(L, k) : ApproachCurveInsulator(L, rg);
        float x = L;
        if (scaled) {
            x *= a;
            y *= io;
        }
        doc.m_pXRaw[q] = x;
        doc.m_pYRaw[q] = y;
    }
    doc.m_presentParams.m_nPointCount = n;
    doc.m_presentParams.m_nScanDirection = kScanDirectionZ;
    StoreApproachData(doc, 1, 0);
    return true;
}

void FitApproachCurveData(CLbDoc& doc)
{
    const ParamSet& p = doc.m_presentParams;
    const int n = p.m_nPointCount;
    if (n < kFewestFitPoints) {
        doc.ShowError(37);
        return;
    }
    if (p.m_bSourceFit) {
        doc.ShowError(38);
        return;
    }
    if (p.m_nTechnique == TECH_PSC && p.m_nScanDirection != kScanDirectionZ) {
        doc.ShowError(39);
        return;
    }
    if (!ConfirmProbeSettings(doc)) return;

    // The theory goes behind the data, so the arrays must hold twice the points.
    const size_t room = std::min(doc.m_pXRaw.size(), doc.m_pYRaw.size());
    if (room < 2 * size_t(n)) {
        Refuse(doc, "The data have too many points to be fitted: the theory needs as many points again behind "
                    "them, and the data arrays hold " +
                        std::to_string(room) + " points.");
        return;
    }

    ApproachFitSettings s;
    s.tipRadius = p.m_fTipRadius;
    s.rg = doc.m_fPacRg;
    s.substrate = doc.m_nPacSubstrate;
    s.dimensionless = doc.m_bSimDimensionless;
    s.computedCurve = p.m_bSourceSimulation;
    const ApproachFitResult r = FitApproachCurve(std::span<float>(doc.m_pXRaw), std::span<float>(doc.m_pYRaw), n, s);
    switch (r.status) {
    case ApproachFitStatus::RgOutsideTable: Refuse(doc, kRgOutsideTableText); return;
    case ApproachFitStatus::NoReferenceScale: Refuse(doc, kNoReferenceText); return;
    case ApproachFitStatus::Fitted: break;
    }
    StoreApproachData(doc, 0, 1);
}

} // namespace qrx

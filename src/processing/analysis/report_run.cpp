/*
 * Takes one data file from disk to the numbers a report needs. LoadReportDataFile gives the
 * record, and ReportPeakSearch copies its reported part into an engine, transforms it if asked and
 * fills the peak table. ReportFilePeaks and TimeDepFilePoint each build their own engine, run that
 * search and pick the first peak in a window.
 */
#include "processing/analysis/report_run.h"

#include <algorithm>
#include <filesystem>

#include "document/app_settings.h"
#include "document/param_set.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "processing/proc_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

std::string UnnamedReportPath() { return (std::filesystem::path(platform::ProgramBase()) / "temp.txt").string(); }

bool IsReportedTechnique(int t)
{
    switch (t) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_HMV:
    case TECH_DNPV: return true;
    default: return false;
    }
}

std::unique_ptr<CDataFileRec> LoadReportDataFile(const std::string& path)
{
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    // One file of several chosen: one that is gone or does not read is named, and the
    // report goes on with the others.
    if (!rec->ReadNamedFile(path)) return nullptr;
    return rec;
}

bool ReportPeakSearch(const CDataFileRec& rec, int peakShape, int dataType, CProcEngine& e)
{
    ParamSet p;
    CopyRecordToParamSet(rec, p);
    const int tech = rec.m_hdr[0];
    if (!IsReportedTechnique(tech) || !e.IsReady()) return false;
    // The header's point count is held to both buffers: 5000 in the header with 4000 points in the
    // record gives 4000.
    const int count = std::clamp(rec.m_hdr[38], 0, std::min(rec.DataLength(), e.DataLength()));

    ReportRange r{0, count, p.m_fInitPN};
    if (tech == TECH_CV || tech == TECH_SCV)
        r = CvSegmentRange(p.m_nFirstSegment, p.m_fInitE, p.m_fHighE, p.m_fLowE, p.m_fSampleInterval, p.m_fInitPN,
                           count);

    e.m_nTechnique = tech;
    e.m_nPolarity = g_appSettings.g_bCathodicPositive;
    e.m_nPeakMethod = peakShape;
    e.m_fMinPeakWidth = p.m_fPeakRange;
    e.m_fMaxPeakWidth = p.m_fPeakWidthMax;
    e.m_fMinPeakHeight = p.m_fPeakThreshold;
    e.m_fScanDirection = r.direction;
    e.m_fInterval = p.m_fSampleInterval;
    // Cleared before the early return, so an empty range counts as a search that found no peaks,
    // not as a refused technique.
    e.m_nPeakCount = 0;
    if (r.end <= r.start) return true;

    // The points keep their record indices in the engine, which lets the transforms and the search
    // use the same start and end.
    std::copy(rec.m_pDataX.begin() + r.start, rec.m_pDataX.begin() + r.end, e.m_pX + r.start);
    std::copy(rec.m_pDataY.begin() + r.start, rec.m_pDataY.begin() + r.end, e.m_pY + r.start);
    // Only the copied part is transformed: a segment's transform starts at its own first point.
    if (dataType == 1) {
        // Mode 0 of SemiIntegral serves the semi-derivative and is given the scan rate as well as
        // the interval.
        e.m_nSemiMode = 0;
        e.m_fInterval = p.m_fSampleInterval;
        e.m_fScanRate = p.m_fScanRate;
        e.SemiIntegral(r.start, r.end);
    } else if (dataType == 2) {
        e.m_nDerivOrder = 1;
        e.m_nDerivPoints = 15;
        e.m_fInterval = p.m_fSampleInterval;
        e.Derivative(r.start, r.end);
    }
    e.PeakSearch(r.start, r.end);
    return true;
}

std::optional<std::array<float, 4>> ReportFilePeaks(const CDataFileRec& rec, const ReportSettings& s, int peakShape,
                                                    int dataType)
{
    // Room for at least 64 points: a record of 30 points gets an engine of 64, but only 30 are
    // copied and searched.
    CProcEngine e(std::max(std::clamp(rec.m_hdr[38], 0, rec.DataLength()), 64));
    if (!ReportPeakSearch(rec, peakShape, dataType, e)) return std::nullopt;
    std::array<float, 4> v{};
    const int n = std::clamp(s.species, 1, 4);
    for (int k = 0; k < n; ++k) {
        const int row = FirstPeakInWindow(e, s.sp[size_t(k)].epFrom, s.sp[size_t(k)].epTo);
        // A species without a peak keeps its 0, so the row stays complete; a height of -2e-6 is
        // stored as 2e-6.
        if (row >= 0) v[size_t(k)] = std::abs(e.m_peakTable[1][row]);
    }
    return v;
}

int64_t RecordRunStamp(const CDataFileRec& rec)
{
    return RunTimeStamp(rec.m_hdr[45], rec.m_hdr[46], rec.m_hdr[47], rec.m_hdr[48], rec.m_hdr[49], rec.m_hdr[50]);
}

std::optional<TimePoint> TimeDepFilePoint(const CDataFileRec& rec, float epFrom, float epTo, int peakShape,
                                          int dataType)
{
    CProcEngine e(std::max(std::clamp(rec.m_hdr[38], 0, rec.DataLength()), 64));
    if (!ReportPeakSearch(rec, peakShape, dataType, e)) return std::nullopt;
    const int row = FirstPeakInWindow(e, epFrom, epTo);
    // Unlike a report row, a missing peak gives no point at all, since a 0 would look like a
    // measured height. The sign of a found peak is kept.
    if (row < 0) return std::nullopt;
    return TimePoint{RecordRunStamp(rec), e.m_peakTable[1][row]};
}

} // namespace qrx

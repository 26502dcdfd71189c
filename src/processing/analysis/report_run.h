// The data-file side of Analysis > Data File Report and Analysis > Time Dependence: one
// ".bin" file loaded, its reported part transformed and searched for peaks, and its row or
// time point taken from the peak table; and the combining of numbered data files into one.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "processing/analysis/data_report.h"

namespace qrx {

class CDataFileRec;
class CProcEngine;

// The file a report without a name is written to: "temp.txt" in the program base, beside the
// program's other working files, rather than in whatever folder the program was started from
// (where it would overwrite a file of the user's of that name).
std::string UnnamedReportPath();

// The techniques a report takes: CV, LSV, SCV, DPV, NPV, SWV, ACV, SHACV, HMV and DNPV.
bool IsReportedTechnique(int technique);

// Loads a ".bin" data file; null when it cannot be opened or does not load (the data-file
// reader has then shown its own message).
std::unique_ptr<CDataFileRec> LoadReportDataFile(const std::string& path);

// The peak search over the reported part of a loaded data set: the whole curve, or for CV
// and SCV the first display segment with its own scan direction. `dataType` 1 takes the
// semi-derivative and 2 the first derivative of that part only before the search. The engine
// must hold at least the data set's point count. False (and no search) for a technique
// outside the report's list.
bool ReportPeakSearch(const CDataFileRec& rec, int peakShape, int dataType, CProcEngine& engine);

// The row values of a loaded data set: per species the absolute height of the first peak in
// its window, 0 when none; nothing for a technique outside the list.
std::optional<std::array<float, 4>> ReportFilePeaks(const CDataFileRec& rec, const ReportSettings& s, int peakShape,
                                                    int dataType);

// The time point of a loaded data set: its run time stamp and the signed height of the
// first peak in [min(a, b), max(a, b)]; nothing when there is no such peak or the technique
// is outside the list.
std::optional<TimePoint> TimeDepFilePoint(const CDataFileRec& rec, float epFrom, float epTo, int peakShape,
                                          int dataType);

// The run time stamp of a loaded data set (RunTimeStamp of its run date and time).
int64_t RecordRunStamp(const CDataFileRec& rec);

} // namespace qrx

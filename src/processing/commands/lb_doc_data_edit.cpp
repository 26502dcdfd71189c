// Data Proc > Linear Baseline Correction, Data Point Removing, Data Point Modifying,
// Background Subtraction and Signal Averaging: editing of the present data on the arrays
// themselves, without the processing engine.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "processing/commands/proc_command_frame.h"
#include "processing/commands/proc_dialogs.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace proccmd;

namespace {

// A data file read whole into a record, with its parameter set beside it.
struct ReadFile {
    std::unique_ptr<CDataFileRec> rec;
    ParamSet set;
};

enum class ReadResult { Ok, CannotOpen, Failed };

// Opens and reads a ".bin" file; CannotOpen says nothing (the caller does), Failed has been
// reported by the reader. A file without points counts as failed. `oneOfSeveral`: a file of
// several chosen, whose messages name it (also when it cannot be opened).
ReadResult ReadBinFile(const std::string& path, int32_t model, ReadFile& out, bool oneOfSeveral = false)
{
    out.rec = std::make_unique<CDataFileRec>();
    CDataFileRec& rec = *out.rec;
    rec.m_bLoading = 1;
    rec.m_hdr[1] = model;
    rec.m_hdr[4] = DATA_FILE_ID;
    if (oneOfSeveral) {
        if (!rec.ReadNamedFile(path) || rec.ReadFailed()) return ReadResult::Failed;
    } else {
        rec.m_strPath = path;
        if (!rec.OpenForRead(path)) return ReadResult::CannotOpen;
        platform::WaitCursor wait;
        if (!rec.TransferFile() || rec.ReadFailed()) return ReadResult::Failed;
    }
    CopyRecordToParamSet(rec, out.set);
    if (out.set.m_nPointCount < 1) return ReadResult::Failed;
    return ReadResult::Ok;
}

void CannotOpenForRead() { platform::MessageBox("Can not open file for read.", "Error"); }

// Index in a file of N' points per curve of present index i (N points per curve): the
// same curve or channel block, the same offset. -1 when it lies outside the file's arrays.
int64_t FileIndex(int64_t i, int64_t n, int64_t fileN, int64_t fileLength)
{
    const int64_t k = (i / n) * fileN + i % n;
    return k < fileLength ? k : -1;
}

// Every present x within two sample steps of the file's at the same place.
bool SameXArray(const CLbDoc& doc, const CDataFileRec& rec, int64_t count, int64_t n, int64_t fileN)
{
    const double dx = std::fabs(double(doc.m_pXRaw[1]) - double(doc.m_pXRaw[0]));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t k = FileIndex(i, n, fileN, rec.DataLength());
        if (k < 0) return false;
        const double x = doc.m_pXRaw[size_t(i)], fx = rec.m_pDataX[size_t(k)];
        if (!(std::fabs(x - fx) <= 2.0 * dx)) return false;
    }
    return true;
}

// The present data prepared for one curve (the first segment shown of a sweep, the plain
// difference of square-wave data).
void PrepareOneCurve(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    const int tech = p.m_nTechnique;
    if (tech == TECH_CV || tech == TECH_SCV || tech == TECH_TAFEL) {
        const int32_t last = p.m_nLastSegment;
        p.m_nLastSegment = p.m_nFirstSegment;
        doc.PrepareDisplayData();
        p.m_nLastSegment = last;
        return;
    }
    if (tech == TECH_SWV && p.m_nDisplayMode >= 4) p.m_nDisplayMode = 2;
    doc.PrepareDisplayData();
}

} // namespace

void CLbDoc::OnLinearBaselineCorrection()
{
    if (Busy(*this)) return;
    CBaseline dlg;
    dlg.m_bOverride = m_bBaselineOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    m_bBaselineOverride = dlg.m_bOverride;
    ResetPlotModes();
    PrepareOneCurve(*this);
    const ParamSet& d = m_displayedParams;
    if (int64_t(d.m_nLastIndex) - d.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    m_bZoomMode = 0;
    m_bBaselineMode = 1;
    UpdateAllViews();
}

void CLbDoc::OnDataPointRemoving()
{
    if (Busy(*this)) return;
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    CRemove dlg;
    dlg.m_nTechnique = p.m_nTechnique;
    dlg.m_bOverride = m_bRemoveOverride;
    if (dlg.DoModal() != platform::IDOK) return;
    const int64_t N = std::max(p.m_nPointCount, 0);
    d.m_nPointCount = int32_t(N);
    m_bRemoveOverride = dlg.m_bOverride;
    const int64_t b = p.m_nTechnique == TECH_CV ? 0 : dlg.m_nBegin;
    const int64_t e = dlg.m_nEnd;
    if (b == 0 && e == 0) return;
    if (b + e >= N / 2) {
        ShowError(13);
        return;
    }
    const bool override = m_bRemoveOverride != 0;
    const int64_t length = ArrayLength(*this);
    const PresentCurves pc = CurvesOfPresentData(*this);
    const DataCurves& cv = pc.c;
    // Every curve loses the same points: curve c keeps [c·n + b, c·n + b + M) at [c·M, ...).
    const auto compact = [&](float* a, int64_t curves, int64_t n, int64_t M) {
        for (int64_t c = 0; c < curves; ++c)
            if (c * n + b != c * M) std::copy(a + c * n + b, a + c * n + b + M, a + c * M);
    };
    if (!override) {
        // The display alone: its X and Y curves as the present data lay them out.
        const int64_t k = std::max<int64_t>(CurveCount(p.m_nTechnique), std::max(cv.x, cv.y));
        const int64_t n = std::min(N, length / k);
        const int64_t M = n - b - e;
        if (M < 1) {
            ShowError(13);
            return;
        }
        compact(m_pXDisp.data(), k, n, M);
        compact(m_pYDisp.data(), k, n, M);
        d.m_nPointCount = int32_t(M);
        d.m_nLastIndex = int32_t(M);
        if (p.m_nTechnique == TECH_SWV) {
            if (d.m_nDisplayMode == 4) d.m_nLastIndex = int32_t(2 * M);
            else if (d.m_nDisplayMode == 5 || d.m_nDisplayMode == 6) d.m_nLastIndex = int32_t(3 * M);
        }
        ResetPlotModes();
        UpdateAllViews();
        return;
    }
    // The present data: every curve of X, Y and the third signal, the fourth signal, and the
    // extra points behind the first curve, which follow its new end.
    const int64_t n = std::min(N, length / pc.MostCurves());
    const int64_t M = n - b - e;
    if (M < 1) {
        ShowError(13);
        return;
    }
    const int64_t extra = pc.extraBehind ? std::min(cv.extra, length - n) : 0;
    const auto moveExtra = [&](float* a) { std::copy(a + n, a + n + extra, a + M); };
    compact(m_pXRaw.data(), cv.x, n, M);
    compact(m_pYRaw.data(), cv.y, n, M);
    if (cv.z > 0) compact(m_pY2Raw.data(), cv.z, n, M);
    if (extra > 0) {
        if (cv.extraX) moveExtra(m_pXRaw.data());
        if (cv.extraY) moveExtra(m_pYRaw.data());
    }
    if (cv.w > 0 && int64_t(m_pWRaw.size()) >= n) {
        const int64_t wExtra = cv.extraW && int64_t(m_pWRaw.size()) >= n + extra ? extra : 0;
        compact(m_pWRaw.data(), 1, n, M);
        if (wExtra > 0) moveExtra(m_pWRaw.data());
        m_pWRaw.resize(size_t(M + wExtra));
    }
    ClearPastPresentData(*this, pc, M);
    p.m_nPointCount = int32_t(M);
    p.m_nLastIndex = int32_t(M);
    // The words that index points: the ends of the segments follow the points they end.
    if (p.m_nTechnique == TECH_SSF)
        for (int32_t& end : p.m_nPartEnd) end = int32_t(std::clamp<int64_t>(int64_t(end) - b, 0, M));
    if (e > 0 && p.m_nTechnique == TECH_SWV) {
        if (p.m_nDisplayMode == 4) p.m_nLastIndex = int32_t(2 * M);
        else if (p.m_nDisplayMode == 5 || p.m_nDisplayMode == 6) p.m_nLastIndex = int32_t(3 * M);
    }
    // The points' X are stored from now on; what else describes them follows the points kept.
    p.m_bProcessed[kHistRemoving] = 1;
    SettleDataSetX(*this);
    FinishCommand(*this, true, "Data Removing Unsaved", {kHistRemoving}, false);
}

void CLbDoc::OnDataPointModifying()
{
    if (Busy(*this)) return;
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    ModifyRequest r{m_bModifyOverride, p.m_nTechnique, m_nModifyOption};
    if (!ShowDataPointModifyingDialog(r)) return;
    const int tech = p.m_nTechnique;
    m_bModifyOverride = r.override;
    int32_t set = r.dataSet;
    if (tech == TECH_CV || tech == TECH_SCV || tech == TECH_TAFEL)
        set = std::clamp<int32_t>(set, 1, std::clamp(platform::TruncInt(p.m_fSegments), 1, 32767));
    m_nModifyOption = set;
    m_nModifyCurve = (tech == TECH_IMP || tech == TECH_IMPT || tech == TECH_IMPE) ? set : 0;

    const int32_t oldFirst = d.m_nFirstIndex, oldLast = d.m_nLastIndex;
    const int64_t length = ArrayLength(*this);
    const int64_t N = std::clamp<int64_t>(p.m_nPointCount, 0, length);
    d.m_nTechnique = tech;
    d.m_nDisplayMode = 0;
    d.m_nFirstSegment = d.m_nLastSegment = set;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = int32_t(N);
    d.m_nPointCount = int32_t(N);
    auto copyCurves = [&](int64_t curves) {
        const int64_t c = std::min(curves * N, length);
        std::copy_n(m_pXRaw.begin(), c, m_pXDisp.begin());
        std::copy_n(m_pYRaw.begin(), c, m_pYDisp.begin());
    };
    auto range = [&](int64_t a, int64_t b) {
        d.m_nFirstIndex = int32_t(std::min(a, length));
        d.m_nLastIndex = int32_t(std::min(b, length));
    };
    copyCurves(1);
    switch (tech) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL: {
        // The segment's index range, without leaving it in the present set.
        const ParamSet keep = p;
        ComputeDisplayRange(set, set);
        range(p.m_nFirstIndex, p.m_nLastIndex);
        p = keep;
        if (tech == TECH_TAFEL) d.m_nDisplayMode = 1;
        break;
    }
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
        copyCurves(3);
        set = std::clamp(set, 0, 2);
        range(set * N, (set + 1) * N);
        break;
    case TECH_BE:
        copyCurves(2);
        if (set == 1) range(N, 2 * N);
        d.m_nDisplayMode = set;
        break;
    case TECH_IMP:
        copyCurves(2);
        for (int64_t i = 0; i < N && N + i < length; ++i) {
            const int64_t at = set == 1 ? N + i : i;
            const double f = m_pXRaw[size_t(i)];
            const double v = set == 1 ? -double(m_pYRaw[size_t(N + i)]) : double(m_pYRaw[size_t(i)]);
            m_pXDisp[size_t(at)] = f > 0.0 ? float(std::log10(f)) : -3.0f;
            m_pYDisp[size_t(at)] = v > 0.0 ? float(std::log10(v)) : -3.0f;
        }
        if (set == 1) range(N, 2 * N);
        d.m_nDisplayMode = set == 1 ? 51 : 50;
        break;
    case TECH_IMPT:
    case TECH_IMPE:
        copyCurves(2);
        if (set == 1) range(N, 2 * N);
        d.m_nDisplayMode = set == 1 ? 51 : 50;
        break;
    default: break;
    }
    m_bZoomMode = 0;
    m_bBaselineMode = 0;
    m_bManualResultsMode = 0;
    m_bResultsShown = 0;
    m_bPresentDataPlot = 1;
    m_nPlotMode = 0;
    m_bPointModifyMode = 1;
    if (tech == TECH_IMP || tech == TECH_IMPT || tech == TECH_IMPE || d.m_nFirstIndex != oldFirst ||
        d.m_nLastIndex != oldLast)
        m_bZoomed = 0;
    UpdateAllViews();
}

void CLbDoc::OnBackgroundSubtraction()
{
    if (Busy(*this)) return;
    platform::FileDialogRequest request;
    request.title = "Background Subtraction";
    request.filters = {{"Data Files (*.bin)", "*.bin"}};
    request.initialFolder = g_appSettings.g_strDataFolder;
    request.initialName = "*.bin";
    request.checkBox = "Override";
    request.checkBoxState = m_bBkgndOverride;
    const platform::FileDialogResult answer = platform::RunFileDialog(request);
    if (!answer.ok || answer.paths.empty()) return;
    m_bBkgndOverride = answer.checkBoxState;
    const std::string& path = answer.paths.front();

    std::string ext;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "bin") {
        ShowError(6);
        return;
    }
    ReadFile file;
    switch (ReadBinFile(path, m_nModel, file)) {
    case ReadResult::CannotOpen: CannotOpenForRead(); return;
    case ReadResult::Failed: return;
    case ReadResult::Ok: break;
    }
    const ParamSet& p = m_presentParams;
    if (file.set.m_nTechnique != p.m_nTechnique) {
        ShowError(7);
        return;
    }
    const int64_t N = std::max(p.m_nPointCount, 0);
    const int64_t fileN = file.set.m_nPointCount;
    if (fileN < N) {
        ShowError(8);
        return;
    }
    const int64_t curves = CurveCount(p.m_nTechnique);
    int64_t C = N * curves;
    // A second channel is subtracted only when both data sets have one.
    if (curves == 1 && p.m_bSecondChannel && file.set.m_bSecondChannel) C *= 2;
    const int64_t length = ArrayLength(*this);
    C = std::min(C, length);
    if (N < 2 || !SameXArray(*this, *file.rec, C, N, fileN)) {
        ShowError(9);
        return;
    }
    const bool override = m_bBkgndOverride != 0;
    for (int64_t i = 0; i < C; ++i) {
        const size_t k = size_t(FileIndex(i, N, fileN, file.rec->DataLength()));
        m_pXDisp[size_t(i)] = file.rec->m_pDataX[k];
        m_pYDisp[size_t(i)] = m_pYRaw[size_t(i)] - file.rec->m_pDataY[k];
        if (override) m_pYRaw[size_t(i)] = m_pYDisp[size_t(i)];
    }
    FinishCommand(*this, override, "BkgndSub Unsaved", {kHistBackground}, false);
}

void CLbDoc::OnSignalAveraging()
{
    if (Busy(*this)) return;
    m_strFileDlgFilter = "Data Files (*.bin) |*.bin||";
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "Signal Averaging";
    // The files to average are this command's own: the plot selection stays as it was.
    std::vector<std::string> files;
    if (!BrowseDataFiles(files)) return;
    const ParamSet& p = m_presentParams;
    const int64_t length = ArrayLength(*this);
    const int64_t N = std::max(p.m_nPointCount, 0);
    const int64_t C = std::min(N * CurveCount(p.m_nTechnique), length);
    std::copy_n(m_pXRaw.begin(), C, m_pXDisp.begin());
    std::copy_n(m_pYRaw.begin(), C, m_pYDisp.begin());
    // A stop leaves the display as the present data show it, not half summed.
    auto abandon = [&] {
        std::copy_n(m_pYRaw.begin(), C, m_pYDisp.begin());
        UpdateAllViews();
    };
    int sets = 1;
    for (const std::string& path : files) {
        ReadFile file;
        // A file gone or unreadable since it was chosen is named once and left out of the
        // average, as a file of another kind is; the others are averaged.
        if (ReadBinFile(path, m_nModel, file, true) != ReadResult::Ok) continue;
        const auto skip = [&](uint32_t code) {
            const std::string keep = m_strFilePath;
            m_strFilePath = path;
            ShowError(code);
            m_strFilePath = keep;
        };
        if (file.set.m_nTechnique != p.m_nTechnique) {
            skip(10);
            continue;
        }
        if (file.set.m_nPointCount != N) {
            skip(11);
            continue;
        }
        if (N < 2 || !SameXArray(*this, *file.rec, C, N, N)) {
            abandon();
            ShowError(9);
            return;
        }
        const int64_t fileLength = file.rec->DataLength();
        for (int64_t i = 0; i < C && i < fileLength; ++i) m_pYDisp[size_t(i)] += file.rec->m_pDataY[size_t(i)];
        ++sets;
    }
    for (int64_t i = 0; i < C; ++i) m_pYDisp[size_t(i)] /= float(sets);
    const bool override = m_bAverageOverride != 0;
    if (override) std::copy_n(m_pYDisp.begin(), C, m_pYRaw.begin());
    FinishCommand(*this, override, "Averaging Unsaved", {kHistAveraging}, false);
}

} // namespace qrx

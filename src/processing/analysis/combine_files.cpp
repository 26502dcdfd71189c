/*
 * Joins numbered data files into one time series. Each file that opens is loaded in number order
 * and its samples are appended to two vectors, with times measured from a reference run. The last
 * accepted record then becomes the carrier of the result: its header and parameters are kept, its
 * own data is cleared and the collected points are copied in. Nothing is written until the loop
 * over the files has ended.
 */
#include "processing/analysis/combine_files.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "document/new_data_set.h"
#include "document/param_set.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "processing/analysis/report_run.h"

namespace qrx {

namespace {

bool CanOpen(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return bool(f);
}

} // namespace

std::string NumberedFileName(const std::string& base, int k) { return base + std::to_string(k) + ".bin"; }

// Stops at the fourth file that opens. A count of 3 succeeds only if files 0 to 3 all open, and a
// smaller count never does.
bool EnoughNumberedFiles(const std::string& base, int count)
{
    int found = 0;
    for (int k = 0; k <= count; ++k)
        if (CanOpen(NumberedFileName(base, k)) && ++found >= 4) return true;
    return false;
}

CombineOutcome CombineNumberedFiles(const std::string& base, int count, bool onePointPerFile)
{
    CombineOutcome out;
    out.path = base + ".bin";
    std::vector<float> t, v;
    std::unique_ptr<CDataFileRec> last;
    int64_t refStamp = 0;
    int refDate[6] = {};
    for (int k = 1; k <= count && !out.limitReached; ++k) {
        auto rec = std::make_unique<CDataFileRec>();
        rec->m_bLoading = 1;
        rec->m_hdr[4] = DATA_FILE_ID;
        const std::string path = NumberedFileName(base, k);
        rec->m_strPath = path;
        rec->m_bNameFileInErrors = true; // a numbered file that does not read is named
        if (!rec->OpenForRead(path)) continue;
        if (!rec->TransferFile()) {
            out.status = CombineOutcome::Status::LoadFailed;
            return out;
        }
        // The result is later copied into the last accepted record, so the total must fit that
        // record's data length as well as the fixed maximum.
        const int limit = std::min(kMaxCombinedPoints, rec->DataLength());
        const int n = std::clamp(rec->m_hdr[38], 0, rec->DataLength());
        const int64_t stamp = RecordRunStamp(*rec);
        if (t.empty()) {
            refStamp = stamp;
            for (int j = 0; j < 6; ++j) refDate[j] = rec->m_hdr[size_t(45 + j)];
        }
        const float dt = float(stamp - refStamp);
        if (onePointPerFile) {
            if (int(t.size()) + 1 > limit) {
                out.limitReached = true;
                break;
            }
            double sum = 0;
            for (int j = 0; j < n; ++j) sum += rec->m_pDataY[size_t(j)];
            t.push_back(dt);
            v.push_back(n > 0 ? float(sum / n) : 0.0f);
        } else {
            // A file goes in whole or not at all: with 65000 points held and a limit of 65534, a
            // file of 600 ends the loop.
            if (int(t.size()) + n > limit) {
                out.limitReached = true;
                break;
            }
            ParamSet p;
            CopyRecordToParamSet(*rec, p);
            for (int j = 0; j < n; ++j) {
                // With dt 120 and an interval of 0.5, point 3 lies at 121.5.
                t.push_back(dt + float(j) * p.m_fSampleInterval);
                v.push_back(rec->m_pDataY[size_t(j)]);
            }
        }
        // Reached only once the points are in, so a file refused at the limit never supplies the
        // header.
        last = std::move(rec);
    }
    if (!last) return out;

    ParamSet p;
    CopyRecordToParamSet(*last, p);
    const int n = int(t.size());
    p.m_nPointCount = n;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = n;
    p.m_fRunTime = n > 0 ? t.back() : 0.0f;
    // The combined file holds one curve of times and values: nothing of the last file's
    // further curves, signals or extra points, and a header that says so.
    ClearLayoutWords(p);
    p.m_bProcessed[15] = 0; // not a Fourier spectrum
    p.m_bProcessed[16] = 1; // X Math Operation
    p.m_nRunYear = refDate[0];
    p.m_nRunMonth = refDate[1];
    p.m_nRunDay = refDate[2];
    p.m_nRunHour = refDate[3];
    p.m_nRunMinute = refDate[4];
    p.m_nRunSecond = refDate[5];
    // Copies p into the record, so the run date, counts and marks must be set in p before this.
    FillRecordFromParamSet(*last, p);
    last->m_hdr[38] = n;
    // The arrays are cleared over their full length because the copies below fill only the first n
    // elements.
    std::fill(last->m_pDataX.begin(), last->m_pDataX.end(), 0.0f);
    std::fill(last->m_pDataY.begin(), last->m_pDataY.end(), 0.0f);
    std::fill(last->m_pDataZ.begin(), last->m_pDataZ.end(), 0.0f);
    std::fill(last->m_pDataW.begin(), last->m_pDataW.end(), 0.0f);
    last->m_extraX.clear();
    last->m_extraY.clear();
    last->m_extraW.clear();
    std::copy(t.begin(), t.end(), last->m_pDataX.begin());
    std::copy(v.begin(), v.end(), last->m_pDataY.begin());
    last->m_bLoading = 0;
    if (last->WriteByName(out.path) != CDataFileRec::WriteResult::Written) {
        out.status = CombineOutcome::Status::CannotWrite;
        out.error = last->m_nWriteError;
        return out;
    }
    out.status = CombineOutcome::Status::Written;
    out.points = n;
    return out;
}

} // namespace qrx

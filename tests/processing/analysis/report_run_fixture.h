// Data files for the report and time-dependence tests: Gaussian peaks of known height and
// potential written as ".bin" files with a chosen technique, run time and CV segment layout.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/param_set.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "techniques/technique_id.h"

namespace qrx::report_fixture {

struct Peak {
    double e, height, width; // potential (V), signed height (A), Gaussian sigma (V)
};

struct DataSet {
    int technique = TECH_DPV;
    int firstSegment = 1;
    float initPN = 0; // 0: the first sweep runs negative
    // Sweep potentials: one sweep from `from` to `to`, or for CV init 0.5, high 0.5, low -0.5
    // over `segments` segments.
    double from = 0.5, to = -0.5, step = 0.005;
    int segments = 1;
    std::vector<std::vector<Peak>> peaks; // per segment (the whole curve for other techniques)
    int date[6] = {2024, 5, 6, 10, 0, 0};
};

inline double Gauss(double x, double x0, double s) { return std::exp(-(x - x0) * (x - x0) / (2 * s * s)); }

inline std::string Write(const std::filesystem::path& path, const DataSet& d)
{
    ParamSet p;
    p.m_nTechnique = d.technique;
    p.m_bElectrodeOn[0] = 1;
    p.m_fSampleInterval = float(d.step);
    p.m_fIncrE = float(d.step); // pulse techniques rebuild their potentials from it
    p.m_fScanRate = 0.1f;
    p.m_fInitPN = d.initPN;
    p.m_nFirstSegment = d.firstSegment;
    p.m_nLastSegment = d.firstSegment;
    p.m_nRunYear = d.date[0];
    p.m_nRunMonth = d.date[1];
    p.m_nRunDay = d.date[2];
    p.m_nRunHour = d.date[3];
    p.m_nRunMinute = d.date[4];
    p.m_nRunSecond = d.date[5];
    std::vector<float> x, y;
    auto sweep = [&](double a, double b, const std::vector<Peak>& peaks) {
        const int n = int(std::lround(std::fabs(b - a) / d.step));
        const double dir = b > a ? 1 : -1;
        for (int k = 0; k < n; ++k) {
            const double e = a + dir * d.step * k;
            double v = 0;
            for (const Peak& pk : peaks) v += pk.height * Gauss(e, pk.e, pk.width);
            x.push_back(float(e));
            y.push_back(float(v));
        }
    };
    if (d.technique == TECH_CV) {
        p.m_fInitE = 0.5f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_fSegments = float(d.segments);
        for (int s = 0; s < d.segments; ++s) {
            const bool down = (s % 2 == 0) == (d.initPN == 0);
            sweep(down ? 0.5 : -0.5, down ? -0.5 : 0.5, d.peaks.at(size_t(s)));
        }
    } else {
        p.m_fInitE = float(d.from);
        p.m_fFinalE = float(d.to);
        p.m_fHighE = float(std::max(d.from, d.to));
        p.m_fLowE = float(std::min(d.from, d.to));
        sweep(d.from, d.to, d.peaks.empty() ? std::vector<Peak>{} : d.peaks[0]);
    }
    p.m_nPointCount = int(x.size());
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = p.m_nPointCount;
    CDataFileRec rec;
    FillRecordFromParamSet(rec, p);
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_hdr[5] = DATA_VERSION;
    for (size_t i = 0; i < x.size(); ++i) rec.m_pDataX[i] = x[i], rec.m_pDataY[i] = y[i];
    const std::string s = path.string();
    if (rec.SaveByName(s) != 1) return {};
    return s;
}

inline std::filesystem::path ScratchDir(const std::string& name)
{
    const char* root = std::getenv("QRX_TEST_TMP");
    auto dir = std::filesystem::path(root && *root ? root : "/tmp") / "analysis" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace qrx::report_fixture

// The data section's special bodies (Fourier spectrum, step pairs, current pairs) and the
// blocks after the rows (hold currents, probe rows, fitted impedance, the FT A.C.
// voltammetry periods and harmonics).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/result_engine.h"
#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr double kPi = 3.1415927;
// A spectrum longer than this keeps no real and imaginary parts.
constexpr int kLongSpectrumLimit = CResultEngine::kSpectrumPartsLimit;

using platform::TruncInt;

bool IsPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace

void CListData::WriteFourierSpectrum()
{
    const int n = m_iPointCount;
    const int64_t n64 = n;
    const int interval = std::max(m_iTextInt, 1);
    const int e = m_iSigFigures - 1;
    const bool shortForm = m_bFtSpectrumOnly || n > kLongSpectrumLimit;
    m_szLine = "FT Components";
    AppendSeparator();
    m_szLine += "FT Coefficients";
    if (!shortForm) {
        for (const char* item : {"Real", "Imaginary", "Phase"}) {
            AppendSeparator();
            m_szLine += item;
        }
    }
    EmitLine();
    m_szLine.clear();
    EmitLine();
    for (int i = interval - 1; i < n; i += interval) {
        m_szLine = FormatFixedDigits(XAt(i), 3);
        AppendSeparator();
        m_szLine += FormatExpDigits(YAt(i), e);
        if (!shortForm) {
            const float re = YAt(n64 + i), im = YAt(2 * n64 + i);
            AppendSeparator();
            m_szLine += FormatExpDigits(re, e);
            AppendSeparator();
            m_szLine += FormatExpDigits(im, e);
            AppendSeparator();
            m_szLine += FormatFixedDigits(float(-std::atan2(double(im), double(re)) * 180.0 / kPi), 1);
        }
        EmitLine();
    }
}

void CListData::WriteStepPairs()
{
    const int n = m_iPointCount;
    const int e = m_iSigFigures - 1;
    // The step lengths need the point spacing: none, no rows.
    if (n < 2) return;
    const double dt = double(XAt(1)) - double(XAt(0));
    if (!(dt > 0)) return;
    int64_t points[12];
    for (int k = 0; k < 12; ++k) {
        const double t = k < 6 ? m_fStepTime[k] : m_fStepTime2[k - 6];
        points[k] = std::max(0, TruncInt(t / dt + 0.001));
    }
    int64_t at = 0;
    for (;;) {
        const int64_t passStart = at;
        for (int k = 0; k < 12; k += 2) {
            if (points[k] <= 1) continue;
            at += points[k];
            if (at > n) return;
            const int64_t firstEnd = at - 1;
            at += points[k + 1];
            if (at > n) return;
            m_szLine = FormatExpDigits(XAt(at - 1), e);
            AppendSeparator();
            m_szLine += FormatExpDigits(YAt(firstEnd), e);
            AppendSeparator();
            m_szLine += FormatExpDigits(YAt(at - 1), e);
            EmitLine();
        }
        if (at == passStart) return;
    }
}

void CListData::WriteCurrentPairs()
{
    const int n = m_iPointCount;
    const int e = m_iSigFigures - 1;
    // Every whole pair once; a last point without its partner is not a pair.
    for (int i = 0; i + 1 < n; i += 2) {
        m_szLine = FormatExpDigits(XAt(i + 1), e);
        AppendSeparator();
        m_szLine += FormatExpDigits(YAt(i), e);
        AppendSeparator();
        m_szLine += FormatExpDigits(YAt(i + 1), e);
        EmitLine();
    }
}

void CListData::WriteCpHoldList()
{
    const ParamSet& d = m_set;
    // The hold currents keep their own step, whatever the points before them do: the step a
    // reader of the data's file takes.
    const double si = ExtraPointStep(d);
    const bool alt = m_iTechnique == TECH_ICHRG;
    const double high = alt ? d.m_fHighEHoldTime : m_fStepTime[2];
    const double low = alt ? d.m_fLowEHoldTime : m_fStepTime[3];
    const bool holds = si > 0 ? TruncInt(high / si + 0.1) != 0 || TruncInt(low / si + 0.1) != 0 : high > 0 || low > 0;
    if (!holds) return;
    m_szLine.clear();
    EmitLine();
    m_szLine = "Hold Time/sec, Current/A";
    EmitLine();
    // The count comes from the data set: the rows stop where the data end. Each hold current
    // is listed at its own time, the X the data set holds for it.
    const int64_t n = m_iPointCount;
    const int64_t held = m_extraY.empty() ? int64_t(YData().size()) - n : int64_t(m_extraY.size());
    const int64_t count = std::min<int64_t>(std::max(d.m_nExtraPoints, 0), held);
    for (int64_t j = 0; j < count; ++j) {
        m_szLine = FormatFixedDigits(ExtraXAt(j), 3);
        AppendSeparator();
        m_szLine += FormatExpDigits(ExtraYAt(j), 3);
        AppendSeparator();
        EmitLine();
    }
}

void CListData::WriteProbeRows()
{
    const ParamSet& d = m_set;
    const int interval = std::max(m_iTextInt, 1);
    const int e = m_iSigFigures - 1;
    if (m_bMemo || m_bParameters || m_bResults) {
        m_szLine = "Probe:";
        EmitLine();
        if (m_iProbeMode == 0 || m_iProbeMode == 1) {
            m_szLine = m_iProbeMode == 0 ? "Potential/V" : "Time/sec";
            AppendSeparator();
            m_szLine += "i/A";
            EmitLine();
        }
    }
    const int64_t n = m_iPointCount;
    const int64_t held = m_extraY.empty()
                             ? std::min(int64_t(XData().size()), int64_t(YData().size())) - n
                             : std::min<int64_t>(int64_t(m_extraY.size()),
                                                 m_extraX.empty() ? int64_t(XData().size()) - n
                                                                  : int64_t(m_extraX.size()));
    const int64_t count = std::min<int64_t>(std::max(d.m_nExtraPoints, 0), held);
    for (int64_t j = interval - 1; j < count; j += interval) {
        m_szLine = FormatFixedDigits(ExtraXAt(j), 3);
        AppendSeparator();
        m_szLine += FormatExpDigits(ExtraYAt(j), e);
        EmitLine();
    }
}

void CListData::WriteFittedImpedance()
{
    const int interval = std::max(m_iTextInt, 1);
    const int e = m_iSigFigures - 1;
    const int n = m_iPointCount;
    const int64_t n64 = n;
    m_szLine = "Fitting data: ";
    EmitLine();
    if (m_iImpFit_End == 0) m_iImpFit_End = n;
    // The fitted values stand beside the n measured points.
    const int end = std::min(m_iImpFit_End, n);
    for (int64_t i = int64_t(std::max(m_iImpFit_Be, 0)) + interval - 1; i < end; i += interval) {
        const float re = YAt(2 * n64 + i), im = YAt(3 * n64 + i);
        m_szLine = FormatExpDigits(XAt(i), e);
        AppendSeparator();
        m_szLine += FormatExpDigits(re, e);
        AppendSeparator();
        m_szLine += FormatExpDigits(im, e);
        if (!m_b3ColumnImpedance) {
            AppendSeparator();
            m_szLine += FormatExpDigits(float(std::sqrt(double(re) * re + double(im) * im)), e);
            AppendSeparator();
            m_szLine += FormatFixedDigits(float(-std::atan2(double(im), double(re)) * 180.0 / kPi), 1);
        }
        EmitLine();
    }
}

void CListData::WriteFtAcvBlocks()
{
    const ParamSet& d = m_set;
    const int n = m_iPointCount;
    const int e = m_iSigFigures - 1;
    const int r = TruncInt(d.m_fRunTime);
    const int64_t total = TruncInt(d.m_fTolerance);
    const int64_t blocks = int64_t(std::min({m_pX.size(), m_pY.size(), m_pPeriodX.size(), m_pPeriodY.size()}));
    // Periods of at least 6 points within the data, and a transform length that is a power
    // of two holding a period and lying within the data and the blocks: else no blocks.
    if (n > blocks || r < 6 || r > n || !IsPowerOfTwo(total) || total < r || total > std::min<int64_t>(n, blocks))
        return;
    const int N = int(total);
    CResultEngine engine(n);
    if (!engine.IsReady()) return;
    const bool twoSegments = d.m_fSegments == 2.0f;

    const auto block = [&](const char* heading, int periods) {
        m_szLine.clear();
        EmitLine();
        EmitLine();
        m_szLine = heading;
        EmitLine();
        m_szLine.clear();
        EmitLine();
        for (int q = 0; q < periods; ++q) {
            m_szLine = FormatFixedDigits(m_pPeriodX[size_t(q)], 3);
            AppendSeparator();
            m_szLine += FormatExpDigits(m_pPeriodY[size_t(q)], e);
            EmitLine();
        }
    };
    // The mean absolute deviation of each window of w values of `y`, negated past the middle
    // of a two-segment scan; x averaged over the window with divisor `xDivisor`.
    const auto periods = [&](const float* y, int w, double xDivisor) {
        const int count = n / w;
        for (int q = 0; q < count; ++q) {
            const int64_t from = int64_t(q) * w;
            double sx = 0, sy = 0;
            for (int j = 0; j < w; ++j) sx += m_pX[size_t(from + j)], sy += y[from + j];
            const double mean = sy / w;
            double dev = 0;
            for (int j = 0; j < w; ++j) dev += std::fabs(y[from + j] - mean);
            double v = dev / w;
            if (twoSegments && q > count / 2) v = -v;
            m_pPeriodX[size_t(q)] = float(sx / xDivisor);
            m_pPeriodY[size_t(q)] = float(v);
        }
        return count;
    };

    block("Absolute ACV data: E/V, i/A", periods(m_pY.data(), r, d.m_fRunTime));

    const int count = n / r;
    for (int q = 0; q < count; ++q) {
        double sx = 0, sy = 0;
        for (int j = 0; j < r; ++j) sx += m_pX[size_t(q) * r + j], sy += m_pY[size_t(q) * r + j];
        m_pPeriodX[size_t(q)] = float(sx / d.m_fRunTime);
        m_pPeriodY[size_t(q)] = float(sy / d.m_fRunTime);
    }
    block("DC Voltammetry data: E/V, i/A", count);

    // The drift: a line from the mean of the first period to the mean of the last one.
    double a = 0, b = 0;
    for (int j = 0; j < r; ++j) a += m_pY[size_t(j)] / double(r), b += m_pY[size_t(N - r + j)] / double(r);
    const double slope = (b - a) / N;
    for (int i = 0; i < N; ++i) m_pY[size_t(i)] = float(m_pY[size_t(i)] - a - i * slope);

    static const char* const kHeadings[6] = {
        "First harmonic ACV data: E/V, i/A",  "Second harmonic ACV data: E/V, i/A", "Third harmonic ACV data: E/V, i/A",
        "Fourth harmonic ACV data: E/V, i/A", "Fifth harmonic ACV data: E/V, i/A",  "Sixth harmonic ACV data: E/V, i/A",
    };
    for (int h = 1; h <= 6; ++h) {
        std::copy(m_pY.begin(), m_pY.begin() + N, engine.Y());
        std::fill(engine.Y() + N, engine.Y() + engine.DataLength(), 0.0f);
        engine.BandFilter(N, (N / r) * h);
        block(kHeadings[h - 1], periods(engine.Y(), r / h, r / h));
    }
}

} // namespace qrx

// The text import of the legacy layout, whose first line holds "Date:": four fixed opening
// lines (date, time, label, technique title), two free lines, parameter lines with their
// values in millivolts, milliseconds or V/s, then anything up to a "##" line, then the rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/data_file_rec.h"
#include "files/text/text_import_rules.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace textimport;

namespace {

constexpr const char* kMonths[24] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
                                     "Sep", "Oct", "Nov", "Dec", "JAN", "FEB", "MAR", "APR",
                                     "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct TitleRow {
    const char* title;
    int32_t id;
    int polarographic;
    int stripping;
    int oSquareWave;
};

constexpr TitleRow kTitles[] = {
    {"Cyclic Voltammetry", 0, 0, 0, 0},
    {"Linear Sweep Voltammetry", 1, 0, 0, 0},
    {"Linear Sweep Stripping Voltammetry", 1, 0, 1, 0},
    {"Rotating Disk Electrode", 1, 0, 0, 0},
    {"LSV with Logarithm of Current", 3, 0, 0, 0},
    {"Chronoamperometry", 4, 0, 0, 0},
    {"Chronocoulometry", 5, 0, 0, 0},
    {"Differential Pulse Voltammetry", 6, 0, 0, 0},
    {"Differential Pulse Polarography", 6, 1, 0, 0},
    {"Differential Pulse Stripping Voltammetry", 6, 0, 1, 0},
    {"Normal Pulse Voltammetry", 7, 0, 0, 0},
    {"Normal Pulse Polarography", 7, 1, 0, 0},
    {"Differential Normal Pulse Voltammetry", 22, 0, 0, 0},
    {"Differential Normal Pulse Polarography", 22, 1, 0, 0},
    {"Differential Normal Pulse Stripping Voltammetry", 22, 0, 1, 0},
    {"B Square Wave Voltammetry", 8, 0, 0, 0},
    {"B Square Wave Polarography", 8, 0, 0, 0},
    {"B Square Wave Stripping Voltammetry", 8, 0, 1, 0},
    {"O Square Wave Voltammetry", 8, 0, 0, 1},
    {"O Square Wave Stripping Voltammetry", 8, 0, 1, 1},
    {"A.C. Voltammetry", 9, 0, 0, 0},
    {"A.C. Polarography", 9, 1, 0, 0},
    {"Phase Selective A.C. Voltammetry", 9, 0, 0, 0},
    {"Phase Selective A.C. Polarography", 9, 1, 0, 0},
    {"Triangular Wave A.C. Voltammetry", 9, 0, 0, 0},
    {"Triangular Wave A.C. Polarography", 9, 1, 0, 0},
    {"Differential Triangular Wave A.C. Voltammetry", 9, 0, 0, 0},
    {"Differential Triangular Wave A.C. Polarography", 9, 1, 0, 0},
    {"Second Harmonic A.C. Voltammetry", 10, 0, 0, 0},
    {"Second Harmonic A.C. Polarography", 10, 1, 0, 0},
    {"Single Potential Time Base", 11, 0, 0, 0},
    {"Hydrodynamic Modulation", 13, 0, 0, 0},
    {"AC Impedance", 14, 0, 0, 0},
    {"Differential Pulse Time Base", 18, 0, 0, 0},
    {"Triple Pulse Time Base", 19, 0, 0, 0},
    {"Integrated Pulse Amperometric Detection", 33, 0, 0, 0},
};

enum class To {
    Par,      // m_par[index] := value × scale
    Segments, // segment count from a decimal integer
    InitE,    // initial potential; sweep-step functions: the segment's sweep start
    FinalE,   // final potential; sweep-step functions: the segment's sweep end
    ScanRate, // scan rate; sweep-step functions: the segment's sweep rate
    Rotation, // rotation rate, with the rotating-disk flag
    Polarity, // initial polarity := index
    DataSet,  // triple pulse data set := index
    SetE,     // potential of the data set
    SetT,     // time of the data set
    Segment,  // sweep-step segment index
    Skip,     // a line read and passed over
};

struct ParamRow {
    int32_t technique; // -1: every technique
    const char* label;
    int column;
    To to;
    int index;
    float scale;
};

// Technique rows first, then the general rows, each in the order they are tried.
const ParamRow kParams[] = {
    {13, "Modulation Frequency", 28, To::Par, 30, 1.0f},
    {19, "Init E", 14, To::Par, kParInitE, 1e-3f},
    {19, "Increment E", 19, To::Par, kParIncrE, 1e-3f},
    {19, "Data Set 1", 0, To::DataSet, 1, 1.0f},
    {19, "Data Set 2", 0, To::DataSet, 2, 1.0f},
    {19, "Data Set 3", 0, To::DataSet, 3, 1.0f},
    {19, "E (mV)", 9, To::SetE, 0, 1e-3f},
    {19, "Time (msec)", 14, To::SetT, 0, 1e-3f},
    {TECH_SSF, "Segment =", 10, To::Segment, 0, 1.0f},
    {-1, "Init E", 14, To::InitE, 0, 1e-3f},
    {-1, "Final E", 15, To::FinalE, 0, 1e-3f},
    {-1, "V (V/sec)", 12, To::ScanRate, 0, 1.0f},
    {-1, "V (mV/sec)", 13, To::ScanRate, 0, 1e-3f},
    {-1, "V (uV/sec)", 13, To::ScanRate, 0, 1e-6f},
    {-1, "High E", 14, To::Par, kParHighE, 1e-3f},
    {-1, "Low E", 13, To::Par, kParLowE, 1e-3f},
    {-1, "Number of Segments", 21, To::Segments, 0, 1.0f},
    {-1, "Init P/N = N", 0, To::Polarity, 0, 1.0f},
    {-1, "Init P/N = P", 0, To::Polarity, 1, 1.0f},
    {-1, "Step E (mV)", 14, To::Par, kParIncrE, 1e-3f},
    {-1, "Increment E (mV)", 19, To::Par, kParIncrE, 1e-3f},
    {-1, "Number of Cycles", 19, To::Par, kParSegments, 1.0f},
    {-1, "Number of Steps", 18, To::Par, kParSegments, 1.0f},
    {-1, "Sample Interval (mV)", 23, To::Par, kParSampleInterval, 1e-3f},
    {-1, "Sample Interval (msec)", 25, To::Par, kParSampleInterval, 1e-3f},
    {-1, "RDE Rate", 17, To::Par, 56, 1.0f},
    {-1, "Quiet Time", 19, To::Par, 23, 1.0f},
    {-1, "Sample Width", 22, To::Par, 26, 1e-3f},
    {-1, "Pulse Width", 21, To::Par, kParPulseWidth, 1e-3f},
    {-1, "Pulse Period", 22, To::Par, kParPulsePeriod, 1e-3f},
    {-1, "Dropping Time (msec)", 23, To::Par, kParPulsePeriod, 1e-3f},
    {-1, "A.C. Amplitude (mV)", 22, To::Par, 29, 1e-3f},
    {-1, "Pulse Amplitude (mV)", 23, To::Par, 29, 1e-3f},
    {-1, "S.W. Amplitude (mV)", 22, To::Par, 29, 1e-3f},
    {-1, "Modulation Amplitude", 29, To::Par, 29, 1.0f},
    {-1, "High Frequency", 22, To::Par, 37, 1.0f},
    {-1, "Low Frequency", 21, To::Par, 36, 1.0f},
    {-1, "Frequency Coverage", 0, To::Skip, 0, 1.0f},
    {-1, "Frequency", 17, To::Par, 30, 1.0f},
    {-1, "Phase Shift", 23, To::Par, 31, 1.0f},
    {-1, "Rotation Rate", 22, To::Rotation, 0, 1.0f},
    {-1, "Sampling Time (sec)", 22, To::Par, kParRunTime, 1.0f},
    {-1, "Deposit Time", 21, To::Par, 53, 1.0f},
    {-1, "Sensitivity", 20, To::Par, kParSensitivity, 1.0f},
    {-1, "UC R (ohm)", 13, To::Par, 55, 1.0f},
    {-1, "R (ohm)", 10, To::Par, 54, 1.0f},
    {-1, "Samples per Point", 0, To::Skip, 0, 1.0f},
};

const ParamRow* FindParamRow(std::string_view line, int32_t technique)
{
    for (const ParamRow& row : kParams)
        if ((row.technique < 0 || row.technique == technique) && line.find(row.label) != std::string_view::npos)
            return &row;
    return nullptr;
}

template <size_t N>
void SetEntry(std::array<float, N>& list, int k, float value)
{
    if (k >= 0 && k < int(N)) list[size_t(k)] = value;
}

void ApplyParamLine(CDataFileRec& rec, const ParamRow& row, std::string_view line)
{
    CDataFileRec::TextImportState& st = rec.m_textImport;
    const bool sweepStep = rec.m_hdr[kHdrTechnique] == TECH_SSF;
    const int seg = st.segmentIndex < 0 ? -1 : st.segmentIndex / 2;
    const float v = WindowFloat(line, size_t(row.column)) * row.scale;
    switch (row.to) {
    case To::Par: rec.m_par[size_t(row.index)] = v; break;
    case To::Segments: rec.m_par[kParSegments] = float(WindowInt(line, size_t(row.column), 10)); break;
    case To::InitE:
        if (sweepStep) SetEntry(rec.m_sweepFrom, seg, v);
        else rec.m_par[kParInitE] = v;
        break;
    case To::FinalE:
        if (sweepStep) SetEntry(rec.m_sweepTo, seg, v);
        else rec.m_par[kParFinalE] = v;
        break;
    case To::ScanRate:
        if (sweepStep) SetEntry(rec.m_sweepAux, seg, v);
        else rec.m_par[7] = v;
        break;
    case To::Rotation:
        rec.m_par[56] = v;
        rec.m_opt[kOptRotatingDisk] = 1;
        break;
    case To::Polarity: rec.m_par[kParInitPN] = float(row.index); break;
    case To::DataSet: st.dataSet = row.index; break;
    case To::SetE:
        if (st.dataSet > 0) SetEntry(rec.m_stepE, st.dataSet - 1, v);
        break;
    case To::SetT:
        if (st.dataSet > 0) SetEntry(rec.m_stepT, st.dataSet - 1, v);
        break;
    case To::Segment: {
        const int k = WindowInt(line, 10, 2);
        st.segmentIndex = k >= 1 && k <= 12 ? k - 1 : -1;
        break;
    }
    case To::Skip: break;
    }
}

} // namespace

void CDataFileRec::ParseLegacyTextFormat()
{
    TextImportState& st = m_textImport;
    m_hdr[kHdrModel] = 0;

    // Line 1: "Date: dd Mon yy" or with a four-digit year.
    const std::string date = m_strLine;
    int month = 0;
    for (int k = 0; k < 24 && month == 0; ++k)
        if (date.find(kMonths[k]) != std::string::npos) month = k % 12 + 1;
    if (month == 0) {
        ShowFileError(9);
        return;
    }
    int year = WindowInt(date, 13, 4);
    // Two-digit years: 91 to 99 are the 1990s, 0 to 90 this century.
    if (year >= 0 && year < 100) year += year < 91 ? 2000 : 1900;
    m_hdr[kHdrYear] = year;
    m_hdr[kHdrYear + 1] = month;
    m_hdr[kHdrYear + 2] = WindowInt(date, 6, 2);

    // Line 2: "Time: hh:mm:ss".
    ReadTextLine();
    if (m_strLine.find("Time:") == std::string::npos) {
        ShowFileError(9);
        return;
    }
    m_hdr[kHdrYear + 3] = WindowInt(m_strLine, 6, 2);
    m_hdr[kHdrYear + 4] = WindowInt(m_strLine, 9, 2);
    m_hdr[kHdrYear + 5] = WindowInt(m_strLine, 12, 2);

    // Line 3: "Label: " and the header text.
    ReadTextLine();
    if (m_strLine.find("Label:") == std::string::npos) {
        ShowFileError(9);
        return;
    }
    m_strHeader = CharsFrom(WithoutCr(m_strLine), 7, 200);

    // Line 4: the technique title.
    const TitleRow* match = ReadTechniqueTitle(*this, kTitles);
    if (!match) return;
    st.oSquareWave = match->oSquareWave;
    if (!AcceptTechnique(*this)) return;
    const int32_t t = m_hdr[kHdrTechnique];
    if (t == 19) m_par[kParIncrE] = 0.0f;

    ReadTextLine();
    ReadTextLine();

    // Parameters, to the first line without a label.
    bool ended = false;
    while (!m_opt[kOptEndOfFile]) {
        ReadTextLine();
        if (IsBlank(m_strLine)) continue;
        const ParamRow* row = FindParamRow(m_strLine, t);
        if (!row) {
            ended = true;
            break;
        }
        ApplyParamLine(*this, *row, m_strLine);
    }
    if (t == 18) {
        m_stepE[1] = m_par[kParInitE];
        m_stepE[2] = m_par[kParFinalE];
        m_stepT[1] = m_par[kParPulseWidth];
        m_stepT[2] = m_par[kParPulsePeriod] - m_par[kParPulseWidth];
    } else if (t == 19) {
        m_par[kParRunTime] = (m_stepT[0] + m_stepT[1] + m_stepT[2]) * m_par[kParSegments];
    }

    // Anything up to and including the "##" line, from the line that ended the parameters.
    bool marker = ended && m_strLine.find("##") != std::string::npos;
    while (!marker && !m_opt[kOptEndOfFile]) {
        ReadTextLine();
        marker = m_strLine.find("##") != std::string::npos;
    }
    if (!marker) m_opt[kOptEndOfFile] = 1; // no data section
    ParseLegacyTextSection();
}

void CDataFileRec::ParseLegacyTextSection()
{
    platform::WaitCursor wait;
    TextImportState& st = m_textImport;
    const int32_t t = m_hdr[kHdrTechnique];
    const int64_t L = m_nDataLength;
    const int want = t == TECH_IMP ? 3 : 2;
    const int64_t places = want == 3 ? L / 3 : L;
    int32_t n = 0;
    RowUnits units; // of each row's X as printed
    while (!m_opt[kOptEndOfFile]) {
        ReadTextLine();
        const std::string_view line = m_strLine;
        if (!StartsLikeRow(line)) continue;
        float v[3] = {0, 0, 0};
        int8_t unit = kNoUnit;
        if (RowNumbers(line, v, want, &unit) < want) continue; // a row short of numbers is no point
        if (HoldsNumberBeyondFloat(v, want)) {
            RefuseRowBeyondFloat(*this, int64_t(n) + 1);
            return;
        }
        if (n >= places) {
            st.refused = 1;
            break;
        }
        m_pDataX[size_t(n)] = v[0];
        units.unit.push_back(unit);
        m_pDataY[size_t(n)] = v[1];
        if (want == 3) m_pDataY[size_t(L / 3 + n)] = v[2];
        ++n;
    }
    // Square wave without its three curves and A.C. voltammetry copy the curve twice.
    const bool copiesTwice = (t == 8 && !st.oSquareWave) || t == 9 || t == 10;
    if (st.refused || (copiesTwice && 3 * int64_t(n) > L)) {
        RefuseData(*this);
        return;
    }
    m_hdr[kHdrPointCount] = n;

    // 1. Segment range and interval copies.
    CopySegmentsAndInterval(*this);

    // 2. Curve and data forms.
    if (t == 0 || t == 1) {
        m_hdr[kHdrCurveMode] = 1;
        m_hdr[kHdrDataForm] = 1;
    } else if (t == 3) {
        m_hdr[kHdrCurveMode] = 1;
        m_hdr[kHdrDataForm] = 0;
    } else if (t == 4 || t == 5) {
        PointsPerStep(*this, n);
    } else if (t == 7 || t == 13) {
        m_hdr[kHdrCurveMode] = 2;
    } else if (t == 9 || t == 10) {
        m_par[kParPulsePeriod] = float(WholePart(m_par[kParPulsePeriod] + 1.0f));
    } else if (IsOneOf(t, {6, 8, 11, 12}) || t > 13) {
        m_hdr[kHdrCurveMode] = 0;
    }

    // 3. Millivolts and milliseconds to volts and seconds.
    if ((t >= 0 && t <= 10) || t == 13) {
        for (int32_t i = 0; i < n; ++i) m_pDataX[size_t(i)] /= 1000.0f;
        for (int8_t& u : units.unit)
            if (u != kNoUnit) u = int8_t(u - 3);
    }

    // 4. The interval between the first two points.
    if (IsOneOf(t, {6, 7, 8, 9, 13, 22}) && m_pDataX.size() >= 2) m_par[kParSampleInterval] = m_pDataX[1] - m_pDataX[0];

    // 5. The potential range follows the initial and final potential.
    if (t != 0 && t != 4) PotentialRangeFromEnds(*this);

    // 6. Curves.
    if (t == 3) {
        for (int32_t i = 0; i < n; ++i) {
            const double v = std::pow(10.0, double(m_pDataY[size_t(i)]));
            m_pDataY[size_t(i)] = std::isfinite(v) && v <= 3.4e38 ? float(v) : 0.0f;
        }
    } else if (t == 8 && st.oSquareWave) {
        const int32_t third = n / 3;
        m_hdr[kHdrPointCount] = third;
        // The third curve was recorded backwards: turn it round in place.
        const auto at = std::ptrdiff_t(2 * third);
        std::reverse(m_pDataX.begin() + at, m_pDataX.begin() + at + third);
        std::reverse(m_pDataY.begin() + at, m_pDataY.begin() + at + third);
    } else if (copiesTwice) {
        const std::vector<float> y(m_pDataY.begin(), m_pDataY.begin() + n);
        FillBlock(*this, 1, n, y.data());
        FillBlock(*this, 2, n, y.data());
    } else if (t == TECH_IMP) {
        const std::vector<float> y(m_pDataY.begin() + std::ptrdiff_t(L / 3),
                                   m_pDataY.begin() + std::ptrdiff_t(L / 3 + n));
        FillBlock(*this, 1, n, y.data());
    } else if (t == 19) {
        const int32_t third = n / 3;
        m_hdr[kHdrPointCount] = third;
        const float timeScale = m_par[kParIncrE] == 0.0f ? m_stepT[0] + m_stepT[1] + m_stepT[2] : 1.0f;
        for (int32_t i = 0; i < third; ++i) {
            m_pDataY[size_t(i)] = m_pDataY[size_t(2 * third + i)];
            m_pDataX[size_t(i)] = m_pDataX[size_t(2 * third + i)] * timeScale;
            units.unit[size_t(i)] = units.unit[size_t(2 * third + i)];
        }
        units.scale = double(timeScale);
    }

    // The points' X as the data set's description gives them, where the rows say so: the
    // times of a time base take their interval from the rows, which the layout names nowhere.
    PlaceRowsOnDescribedAxis(*this, m_hdr[kHdrPointCount], units);

    // 7. Sensitivities to their decades; 8. done.
    textimport::NormaliseSensitivities(*this);
    m_bTextParsed = 1;
}

} // namespace qrx

#include "files/text/text_import_rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <memory>

#include "document/param_set.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/text/parse.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"

namespace qrx::textimport {

std::string_view WithoutCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

namespace {

// Bytes of the UTF-8 sequence that starts with `lead`.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Byte offset of character `chars` of `text` (text.size() when it has fewer).
size_t ByteOfChar(std::string_view text, size_t chars)
{
    size_t at = 0;
    while (chars > 0 && at < text.size()) {
        at += SequenceLength(static_cast<unsigned char>(text[at]));
        --chars;
    }
    return std::min(at, text.size());
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

} // namespace

std::string CharsFrom(std::string_view text, size_t column, size_t count)
{
    const size_t from = ByteOfChar(text, column);
    const std::string_view rest = text.substr(from);
    return std::string(rest.substr(0, ByteOfChar(rest, count)));
}

float DecimalFloat(std::string_view text)
{
    const std::optional<double> v = platform::ParseDouble(text);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > double(FLT_MAX)) return 0.0f;
    return static_cast<float>(*v);
}

float WindowFloat(std::string_view line, size_t column)
{
    if (column >= line.size()) return 0.0f;
    return DecimalFloat(line.substr(column, 10));
}

int WindowInt(std::string_view line, size_t column, size_t width)
{
    if (column >= line.size()) return 0;
    return platform::ParseInt(line.substr(column, width)).value_or(0);
}

int32_t WholePart(float value)
{
    if (!(value > -2.0e9f && value < 2.0e9f)) return 0;
    return static_cast<int32_t>(value);
}

int RowNumbers(std::string_view line, float* out, int want)
{
    size_t i = 0;
    int got = 0;
    while (got < want) {
        while (i < line.size() && !IsNumberChar(line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && IsNumberChar(line[j])) ++j;
        out[got++] = DecimalFloat(line.substr(i, j - i));
        i = j;
    }
    return got;
}

bool StartsLikeRow(std::string_view line)
{
    if (line.empty()) return false;
    const char c = line.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

bool IsOneOf(int32_t value, std::initializer_list<int32_t> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool AcceptTechnique(CDataFileRec& rec)
{
    const int32_t id = rec.m_hdr[kHdrTechnique];
    if (!IsSelectableTechnique(id)) {
        CDataFileRec::ShowFileError(5);
        rec.m_hdr[kHdrPointCount] = 0;
        rec.m_hdr[kHdrTechnique] = 0;
        return false;
    }
    CTechName name;
    name.m_nId = id;
    name.m_bPolarographic = rec.m_opt[kOptPolarographic];
    name.m_bStripping = rec.m_opt[kOptStripping];
    name.Describe();
    rec.m_strTechAbbrev = name.m_strAbbrev;
    rec.m_strTechName = name.m_strName;
    return true;
}

void CopySegmentsAndInterval(CDataFileRec& rec)
{
    rec.m_par[kParSegmentsCopy] = rec.m_par[kParSegments];
    rec.m_par[kParSampleIntervalCopy] = rec.m_par[kParSampleInterval];
    rec.m_hdr[kHdrFirstSegment] = 1;
    rec.m_hdr[kHdrLastSegment] = WholePart(rec.m_par[kParSegments]);
}

void PotentialRangeFromEnds(CDataFileRec& rec)
{
    const float init = rec.m_par[kParInitE], final = rec.m_par[kParFinalE];
    const bool rising = init < final;
    rec.m_par[kParHighE] = rising ? final : init;
    rec.m_par[kParLowE] = rising ? init : final;
    rec.m_par[kParInitPN] = rising ? 1.0f : 0.0f;
}

void PointsPerStep(CDataFileRec& rec, int32_t n)
{
    const int32_t steps = WholePart(rec.m_par[kParSegments]);
    rec.m_hdr[kHdrPointsPerStep] = steps >= 1 ? n / steps : n;
}

void NormaliseSensitivities(CDataFileRec& rec)
{
    CParamSmD p;
    p.m_nTechnique = rec.m_hdr[kHdrTechnique];
    p.m_fSensitivity = rec.m_par[kParSensitivity];
    p.m_fSensitivity2 = rec.m_par[kParSensitivity2];
    // A chronocoulometry listing names its charge ranges in C/V: 1e-6 to 1e-9 C/V are the
    // charge indexes 12 to 15.
    if (p.m_nTechnique == 5 && rec.m_textImport.chargeRange) {
        for (int k = 0; k < 4; ++k)
            if (std::fabs(p.m_fSensitivity - std::pow(10.0f, float(-6 - k))) <= 1e-3f * p.m_fSensitivity)
                p.m_nSensIndex = 12 + k;
    }
    p.SetSensitivityIndex();
    p.SetSensitivityIndex2();
    rec.m_hdr[kHdrSensIndex] = p.m_nSensIndex;
    rec.m_par[kParSensitivity] = p.m_fSensitivity;
    rec.m_hdr[kHdrSensIndex2] = p.m_nSensIndex2;
    rec.m_par[kParSensitivity2] = p.m_fSensitivity2;
}

void FillBlock(CDataFileRec& rec, int32_t block, int32_t n, const float* y)
{
    const size_t at = size_t(block) * size_t(n);
    std::copy_n(rec.m_pDataX.begin(), n, rec.m_pDataX.begin() + std::ptrdiff_t(at));
    std::copy_n(y, n, rec.m_pDataY.begin() + std::ptrdiff_t(at));
}

void RefuseData(CDataFileRec& rec)
{
    rec.m_hdr[kHdrPointCount] = 0;
    rec.m_bTextParsed = 0;
    CDataFileRec::ShowFileError(9);
}

double FirstNumberHalfUnit(std::string_view line)
{
    size_t end = 0;
    while (end < line.size() && IsNumberChar(line[end])) ++end;
    const std::string_view number = line.substr(0, end);
    const size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    int exponent = 0;
    if (e != std::string_view::npos) exponent = int(DecimalFloat(number.substr(e + 1)));
    const size_t dot = mantissa.find('.');
    const int decimals = dot == std::string_view::npos ? 0 : int(mantissa.size() - dot - 1);
    return 0.5 * std::pow(10.0, double(exponent - decimals));
}

void PlaceRowsOnDescribedAxis(CDataFileRec& rec, int32_t n, const std::vector<double>& halfUnits)
{
    if (n < 1 || halfUnits.size() < size_t(n) || rec.m_pDataX.size() < size_t(n)) return;
    auto set = std::make_unique<ParamSet>();
    CopyRecordToParamSet(rec, *set);
    const auto fits = [&](const std::vector<float>& axis) {
        if (axis.size() < size_t(n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            const double a = axis[size_t(i)];
            const double tolerance = halfUnits[size_t(i)] + 1e-6 * std::fabs(a);
            if (!(std::fabs(double(rec.m_pDataX[size_t(i)]) - a) <= tolerance)) return false;
        }
        return true;
    };
    // The interval a listing prints has fewer digits than the run's: the run's may lie a step of
    // single precision or two beside the one read. Of those, the interval whose axis prints as
    // every row did is the run's.
    const auto printsAsRows = [&](const std::vector<float>& axis) {
        if (axis.size() < size_t(n)) return false;
        for (int32_t i = 0; i < n; ++i)
            if (!(std::fabs(double(rec.m_pDataX[size_t(i)]) - double(axis[size_t(i)])) < halfUnits[size_t(i)]))
                return false;
        return true;
    };
    const float read = set->m_fSampleInterval;
    std::vector<float> axis = ReaderXOf(*set, n, 0).points;
    if (axis.empty()) return; // the data set's X are stored
    if (!printsAsRows(axis) && std::isfinite(read) && read > 0.0f) {
        float below = read, above = read;
        for (int k = 0; k < 2; ++k) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, 1.0f + 2.0f * above);
            for (float near : {below, above}) {
                set->m_fSampleInterval = near;
                std::vector<float> nearAxis = ReaderXOf(*set, n, 0).points;
                if (printsAsRows(nearAxis)) {
                    rec.m_par[kParSampleInterval] = rec.m_par[kParSampleIntervalCopy] = near;
                    std::copy_n(nearAxis.begin(), size_t(n), rec.m_pDataX.begin());
                    return;
                }
            }
        }
        set->m_fSampleInterval = read;
    }
    if (!fits(axis)) {
        const float fromRows = float(double(rec.m_pDataX[size_t(n - 1)]) / double(n));
        if (!(fromRows > 0.0f) || fromRows == set->m_fSampleInterval) return;
        set->m_fSampleInterval = fromRows;
        axis = ReaderXOf(*set, n, 0).points;
        if (!fits(axis)) return;
        rec.m_par[kParSampleInterval] = rec.m_par[kParSampleIntervalCopy] = fromRows;
    }
    std::copy_n(axis.begin(), size_t(n), rec.m_pDataX.begin());
}

} // namespace qrx::textimport

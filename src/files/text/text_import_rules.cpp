#include "files/text/text_import_rules.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "document/param_set.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "platform/text/parse.h"
#include "platform/ui/ui_host.h"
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

// What a character is to a data row: part of a number, a separator a listing writes, or else.
enum CharKind : uint8_t { kOther = 0, kNumberChar = 1, kPlainSeparator = 2 };
constexpr std::array<uint8_t, 256> kCharKinds = [] {
    std::array<uint8_t, 256> t{};
    for (const char c : std::string_view("0123456789.eE+-")) t[static_cast<unsigned char>(c)] = kNumberChar;
    for (const char c : std::string_view(", \t\r")) t[static_cast<unsigned char>(c)] = kPlainSeparator;
    return t;
}();

uint8_t KindOf(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

bool IsNumberChar(char c) { return KindOf(c) == kNumberChar; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Units a number's last digit may have: finer ones count as the finest, coarser ones give no
// unit. The table reaches a little below the finest, for a legacy row read in millivolts.
constexpr int kFinestUnit = -100;
constexpr int kCoarsestUnit = 38;
constexpr int kTableFrom = kFinestUnit - 8;

double PowerOfTen(int k)
{
    static const std::array<double, kCoarsestUnit - kTableFrom + 1> table = [] {
        std::array<double, kCoarsestUnit - kTableFrom + 1> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::pow(10.0, double(kTableFrom + int(i)));
        return t;
    }();
    return table[size_t(std::clamp(k, kTableFrom, kCoarsestUnit) - kTableFrom)];
}

// An exponent's digits beyond this change nothing: the number is then far outside any float.
constexpr int64_t kExponentCap = 100000;

// One number of a data row, `token` a run of number characters: its value as DecimalFloat
// reads it ([sign] digits [. digits] [(e|E) [sign] digits], the rest of the run ignored) and
// the unit of its last digit.
struct RowNumber {
    float value = 0.0f;
    int8_t unit = kNoUnit;
};

RowNumber ReadRowNumber(std::string_view token)
{
    const size_t n = token.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    const size_t start = i;
    size_t digits = 0, decimals = 0;
    uint64_t mantissa = 0; // the digits as one integer, while 19 of them fit
    // The power of ten of the first digit that is not 0, to tell a value too large for a
    // double from one too small.
    int64_t magnitude = 0;
    bool nonzero = false;
    for (; i < n && IsDigit(token[i]); ++i, ++digits) {
        if (digits < 19) mantissa = mantissa * 10 + uint64_t(token[i] - '0');
        if (nonzero) ++magnitude;
        else nonzero = token[i] != '0';
    }
    if (i < n && token[i] == '.')
        for (++i; i < n && IsDigit(token[i]); ++i, ++digits, ++decimals) {
            if (digits < 19) mantissa = mantissa * 10 + uint64_t(token[i] - '0');
            if (!nonzero && token[i] != '0') {
                nonzero = true;
                magnitude = -int64_t(decimals) - 1;
            }
        }
    if (digits == 0) return {};
    size_t end = i;
    int64_t exponent = 0;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        size_t j = i + 1;
        bool below = false;
        if (j < n && (token[j] == '+' || token[j] == '-')) below = token[j++] == '-';
        const size_t from = j;
        int64_t e = 0;
        for (; j < n && IsDigit(token[j]); ++j)
            if (e < kExponentCap) e = e * 10 + (token[j] - '0');
        // An exponent without digits is not part of the number ("1e" is 1).
        if (j > from) {
            end = j;
            exponent = below ? -e : e;
        }
    }
    // Both counts are capped (decimals by the line's length): the difference cannot overflow.
    const int64_t unit = exponent - int64_t(std::min<size_t>(decimals, size_t(kExponentCap)));
    RowNumber out;
    double v = 0.0;
    if (digits <= 19 && mantissa <= (uint64_t(1) << 53) && unit >= -22 && unit <= 22) {
        // The digits and the power of ten are both exact doubles: one multiplication or
        // division rounds the decimal correctly, as the full conversion would.
        v = unit < 0 ? double(mantissa) / PowerOfTen(int(-unit)) : double(mantissa) * PowerOfTen(int(unit));
    } else {
        const auto read = std::from_chars(token.data() + start, token.data() + end, v, std::chars_format::general);
        if (read.ec == std::errc::result_out_of_range) {
            // Too small for a double reads as a zero of its sign, too large as beyond a float.
            out.value = magnitude + exponent < 0 ? (negative ? -0.0f : 0.0f) : kBeyondFloat;
            return out;
        }
        if (read.ec != std::errc() || read.ptr != token.data() + end) return out;
    }
    if (!(std::fabs(v) <= double(FLT_MAX))) {
        out.value = kBeyondFloat;
        return out;
    }
    out.value = static_cast<float>(negative ? -v : v);
    if (unit <= kCoarsestUnit) out.unit = int8_t(std::max<int64_t>(unit, kFinestUnit));
    return out;
}

// Of `v` and the two steps of single precision on either side of it, nearest first, the first
// that `holds` (`v` itself only `withItself`); none when no one does.
template <class Holds>
std::optional<float> NearestStepWhere(float v, bool withItself, Holds holds)
{
    if (withItself && holds(v)) return v;
    float below = v, above = v;
    for (int k = 0; k < 2; ++k) {
        below = std::nextafter(below, -FLT_MAX);
        above = std::nextafter(above, FLT_MAX);
        for (const float near : {below, above})
            if (holds(near)) return near;
    }
    return std::nullopt;
}

} // namespace

double HalfUnit(int unit) { return unit == kNoUnit ? 0.0 : 0.5 * PowerOfTen(unit); }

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

int32_t WholePart(float value) { return platform::TruncOr<int32_t>(value, 0); }

float ListedWindowFloat(std::string_view line, size_t column)
{
    const float read = WindowFloat(line, column);
    if (column >= line.size()) return read;
    std::string_view text = line.substr(column, 10);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && IsNumberChar(text[end])) ++end;
    text = text.substr(0, end);
    if (!std::isfinite(read)) return read;
    return NearestStepWhere(read, true, [&](float v) { return ListedParameterValue(v) == text; }).value_or(read);
}

int RowNumbers(std::string_view line, float* out, int want, int8_t* firstUnit)
{
    size_t i = 0;
    int got = 0;
    while (got < want) {
        while (i < line.size() && !IsNumberChar(line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && IsNumberChar(line[j])) ++j;
        const RowNumber number = ReadRowNumber(line.substr(i, j - i));
        if (got == 0 && firstUnit) *firstUnit = number.unit;
        out[got++] = number.value;
        i = j;
    }
    return got;
}

int PlainRowNumbers(std::string_view line, float* out, int want, int8_t* firstUnit)
{
    if (!StartsLikeRow(line)) return -1;
    int got = 0;
    for (size_t i = 0; i < line.size();) {
        const uint8_t kind = KindOf(line[i]);
        if (kind == kPlainSeparator) {
            ++i;
            continue;
        }
        if (kind != kNumberChar) return -1;
        size_t j = i + 1;
        while (j < line.size() && IsNumberChar(line[j])) ++j;
        if (got < want) {
            const RowNumber number = ReadRowNumber(line.substr(i, j - i));
            if (got == 0 && firstUnit) *firstUnit = number.unit;
            out[got++] = number.value;
        }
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

void SweepStepSegmentEnds(CDataFileRec& rec, int32_t n)
{
    // The run's count of samples over a span: span / interval, a thousandth of a sample up.
    const auto samples = [](float span, float interval) {
        return platform::TruncOr<int64_t>(double(span) / double(interval) + 0.001, 0, 0, INT32_MAX);
    };
    const float sweepInterval = rec.m_par[kParSampleInterval], stepInterval = rec.m_par[kParRunTime];
    int64_t end = 0;
    size_t last = 0; // the last segment with points
    decltype(rec.m_segEnd) ends{};
    for (size_t s = 0; s < ends.size(); ++s) {
        const size_t j = s / 2;
        int64_t count = 0;
        if (s % 2 == 0) {
            const float span = std::fabs(rec.m_sweepTo[j] - rec.m_sweepFrom[j]);
            if (span >= 0.01f) count = samples(span, sweepInterval);
        } else {
            const float time = rec.m_stepT[j];
            if (!(time < 3.0f * stepInterval || time < 0.0009999f)) count = samples(time, stepInterval);
        }
        end = std::min<int64_t>(end + count, n);
        if (count > 0) last = s;
        ends[s] = int32_t(end);
    }
    // Parameters that plan no point leave the rows one segment, as a listing without them reads.
    if (end == 0) {
        rec.m_segEnd[0] = n;
        return;
    }
    for (size_t s = last; s < ends.size(); ++s) ends[s] = n;
    rec.m_segEnd = ends;
}

void RefuseData(CDataFileRec& rec)
{
    rec.m_hdr[kHdrPointCount] = 0;
    rec.m_bTextParsed = 0;
    CDataFileRec::ShowFileError(9);
}

bool HoldsNumberBeyondFloat(const float* values, int count)
{
    return std::any_of(values, values + count, [](float v) { return std::isnan(v); });
}

void RefuseRowBeyondFloat(CDataFileRec& rec, int64_t row)
{
    rec.m_hdr[kHdrPointCount] = 0;
    rec.m_bTextParsed = 0;
    platform::Beep();
    platform::MessageBox(std::string(CDataFileRec::FileErrorText(9)) + "\nData row " + std::to_string(row) +
                             " holds a number beyond the range of a float.",
                         "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void RefuseWithReason(CDataFileRec& rec, const std::string& reason)
{
    rec.m_hdr[kHdrPointCount] = 0;
    rec.m_bTextParsed = 0;
    platform::Beep();
    platform::MessageBox(std::string(CDataFileRec::FileErrorText(9)) + "\n" + reason, "Error", platform::MbButtons::Ok,
                         platform::MbIcon::Warning);
}

double FirstNumberHalfUnit(std::string_view line)
{
    float value;
    int8_t unit = kNoUnit;
    RowNumbers(line, &value, 1, &unit);
    return HalfUnit(unit);
}

namespace {

// How closely a row must lie on an axis.
enum class OnAxis {
    Prints, // the axis value prints as the row did
    Fits,   // within half the row's unit of the row as read
};

// Whether the axis value `a` lies on the row read as `x`, printed to `unit` and since scaled by
// `scale`. A row whose unit single precision keeps is the decimal it printed, to double
// precision: the axis value prints as the row did when it lies within half a unit of that
// decimal, a tie included (the run's value may lie half-way, and the listing rounds a tie
// either way). A row printed to finer digits than single precision holds is its float.
bool RowOnAxis(double a, float x, int8_t unit, double scale, OnAxis rule)
{
    const double h = HalfUnit(unit) * scale;
    if (rule == OnAxis::Fits) return std::fabs(double(x) - a) <= h;
    const double spacing = std::max(std::fabs(double(x)) * 0x1p-23, double(FLT_TRUE_MIN));
    if (scale != 1.0 || 2.0 * h < 4.0 * spacing) return std::fabs(double(x) - a) < h;
    const double printed = std::nearbyint(double(x) / (2.0 * h)) * (2.0 * h);
    return std::fabs(a - printed) <= h * (1.0 + 1e-8);
}

} // namespace

void PlaceRowsOnDescribedAxis(CDataFileRec& rec, int32_t n, const RowUnits& units)
{
    if (n < 1 || units.unit.size() < size_t(n) || rec.m_pDataX.size() < size_t(n)) return;
    if (!(std::isfinite(units.scale) && units.scale > 0.0)) return;
    // A row that gives no unit (no digit, a value beyond single precision) lies on no axis.
    if (std::find(units.unit.begin(), units.unit.begin() + n, kNoUnit) != units.unit.begin() + n) return;
    auto set = std::make_unique<ParamSet>();
    CopyRecordToParamSet(rec, *set);
    if (!ReaderComputesX(*set)) return; // the data set's X are stored
    const float* x = rec.m_pDataX.data();
    const auto rowsLie = [&](const std::vector<float>& axis, int32_t count, OnAxis rule) {
        if (axis.size() < size_t(count)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!RowOnAxis(double(axis[size_t(i)]), x[i], units.unit[size_t(i)], units.scale, rule)) return false;
        return true;
    };
    // The axis of `interval` when every row lies on it, else none: tried on the first rows
    // before it is computed in full, so an interval the rows leave at once costs nothing.
    const auto axisOf = [&](float interval, OnAxis rule) {
        set->m_fSampleInterval = interval;
        std::vector<float> axis;
        // 64 rows, then eight times as many each time: the axis that holds costs a seventh more
        // than its one computation, one the rows leave costs in proportion to the rows it holds.
        for (int32_t count = std::min<int32_t>(n, 64);; count = int32_t(std::min<int64_t>(n, 8 * int64_t(count)))) {
            axis = ReaderXOf(*set, count, 0).points;
            if (!rowsLie(axis, count, rule)) {
                axis.clear();
                return axis;
            }
            if (count == n) return axis;
        }
    };
    const float read = set->m_fSampleInterval;
    const auto take = [&](float interval, const std::vector<float>& axis) {
        if (interval != read) rec.m_par[kParSampleInterval] = rec.m_par[kParSampleIntervalCopy] = interval;
        std::copy_n(axis.begin(), size_t(n), rec.m_pDataX.begin());
    };
    // Of `interval` and the steps of single precision beside it, the first whose axis prints as
    // every row did.
    const auto printsNear = [&](float interval, bool withItself) {
        std::vector<float> axis;
        const auto prints = [&](float v) {
            axis = axisOf(v, OnAxis::Prints);
            return !axis.empty();
        };
        const std::optional<float> found = NearestStepWhere(interval, withItself, prints);
        if (found) take(*found, axis);
        return found.has_value();
    };
    if (std::vector<float> axis = axisOf(read, OnAxis::Prints); !axis.empty()) {
        take(read, axis);
        return;
    }
    if (std::isfinite(read) && read > 0.0f && printsNear(read, false)) return;
    if (std::vector<float> axis = axisOf(read, OnAxis::Fits); !axis.empty()) {
        take(read, axis);
        return;
    }
    // The interval of the rows: the last row's time over the number of rows.
    const float fromRows = float(double(x[n - 1]) / double(n));
    if (!(fromRows > 0.0f) || !std::isfinite(fromRows) || fromRows == read) return;
    if (printsNear(fromRows, true)) return;
    if (std::vector<float> axis = axisOf(fromRows, OnAxis::Fits); !axis.empty()) take(fromRows, axis);
}

} // namespace qrx::textimport

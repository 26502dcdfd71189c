// The rows of a listing in the program's own layout, read apart from the import, and the check
// that a record the import made holds them: every value of every row where the layout of its
// column title puts it, as the float the row's text gives.
//
// The listing writer prints a date line, the technique title, the header section (to the first
// blank line), the parameters, the results, then the column title, a blank line and one row
// per point, its numbers separated by commas; chronopotentiometry lists its hold currents
// under a title of their own behind the points. Only inputs of that shape are held against the
// record: a title the writer prints for the technique, nothing before it that the import takes
// as part of the data, and behind it rows of exactly the title's numbers, blank lines, the
// separator lines the writer prints between segments or steps, and an end ("Summary", or a
// section that FT A.C. voltammetry works out of its data). Any other input is left alone.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/data_file_rec.h"
#include "files/text/text_import_rules.h"
#include "techniques/technique_id.h"

namespace qrx::fuzz {

namespace listed {

// Where a column of the rows goes: curve block b of the record (Y at b * n + i), or nowhere.
inline constexpr int8_t kNotKept = -1;

// One column title the writer prints, the techniques it prints it for, and where the import keeps
// each number of the rows under it.
struct Layout {
    const char* title;
    std::initializer_list<int32_t> techniques;
    int columns;                // numbers per row, X first
    std::array<int8_t, 6> kept; // kept[k], k >= 1: the curve block of number k, or kNotKept
    int curves;                 // curve blocks the data keep; those no column fills hold 0
    int second;                 // the title names a second channel: 1, 0, or -1 either way
    int aux;                    // the title names the auxiliary signal
    int noiseMode;              // electrochemical noise: the signals it names; -1 other techniques
};

// Techniques by the column titles they share.
#define QRX_SWEEPS TECH_CV, TECH_LSV
#define QRX_STEPPED TECH_SCV, TECH_DPV, TECH_NPV, TECH_HMV, TECH_DNPV
#define QRX_DEFAULT_ROW TECH_SWG, TECH_FTACV
#define QRX_TIMED TECH_CA, TECH_STEP, TECH_TPA, TECH_IPAD, TECH_SMPL, TECH_DDPA
#define QRX_POTENTIAL_DATA TECH_CP, TECH_PSA, TECH_CPCR, TECH_OCPT, TECH_ISTEP

// Not kept, as the import leaves them out: the charge and time columns of the sweeps,
// sweep-step functions, chronoamperometry and the i-t curve (summed by the listing), Tafel's
// log(i/A) and A.C. voltammetry's phase column (worked out of the currents), the difference
// current of differential pulse amperometry's two samples (the second less the first), and an
// impedance's |Z| and phase (worked out of Z' and Z").
//
// Left out: the Z probe's current column, the QCM columns (their title is a
// parameter line to the import) and the techniques the import refuses.
inline const Layout kLayouts[] = {
    {"Potential/V, Current/A", {QRX_SWEEPS, QRX_STEPPED, QRX_DEFAULT_ROW, TECH_TPA}, 2, {0, 0}, 1, 0, 0, -1},
    {"Potential/V, Current/A, Charge/C", {QRX_SWEEPS}, 3, {0, 0, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, Current/A, Time/s", {QRX_SWEEPS}, 3, {0, 0, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, Current/A, Charge/C, Time/s", {QRX_SWEEPS}, 4, {0, 0, kNotKept, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, i1/A, i2/A", {QRX_SWEEPS, QRX_STEPPED, QRX_DEFAULT_ROW, TECH_TPA}, 3, {0, 0, 1}, 2, 1, 0, -1},
    {"Potential/V, i1/A, i2/A, Q1/C", {QRX_SWEEPS}, 4, {0, 0, 1, kNotKept}, 2, 1, 0, -1},
    {"Potential/V, i1/A, i2/A, Time/s", {QRX_SWEEPS}, 4, {0, 0, 1, kNotKept}, 2, 1, 0, -1},
    {"Potential/V, i1/A, i2/A, Q1/C, Time/s", {QRX_SWEEPS}, 5, {0, 0, 1, kNotKept, kNotKept}, 2, 1, 0, -1},
    {"Potential/V, Current/A, Voltage/V", {QRX_SWEEPS, QRX_DEFAULT_ROW}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Potential/V, Current/A, Voltage/V, Charge/C", {QRX_SWEEPS}, 4, {0, 0, 1, kNotKept}, 2, 0, 1, -1},
    {"Potential/V, Current/A, Voltage/V, Time/s", {QRX_SWEEPS}, 4, {0, 0, 1, kNotKept}, 2, 0, 1, -1},
    {"Potential/V, Current/A, Voltage/V, Charge/C, Time/s",
     {QRX_SWEEPS},
     5,
     {0, 0, 1, kNotKept, kNotKept},
     2,
     0,
     1,
     -1},
    {"Potential/V, i1/A, Voltage/V", {TECH_TPA}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Potential/V, Current/A, log(i/A)", {TECH_TAFEL}, 3, {0, 0, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, Current/A, log(i/A), Time/s", {TECH_TAFEL}, 4, {0, 0, kNotKept, kNotKept}, 1, 0, 0, -1},
    {"Time/sec, Current/A", {QRX_TIMED, TECH_IT, TECH_ACTB}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, Current/A, Charge/C", {TECH_CA, TECH_STEP, TECH_IT}, 3, {0, 0, kNotKept}, 1, 0, 0, -1},
    {"Time/sec, i1/A, i2/A", {QRX_TIMED, TECH_IT, TECH_ACTB, TECH_DPA}, 3, {0, 0, 1}, 2, 1, 0, -1},
    {"Time/sec, i1/A, i2/A, Q1/C", {TECH_CA, TECH_STEP, TECH_IT}, 4, {0, 0, 1, kNotKept}, 2, 1, 0, -1},
    {"Time/sec, i1/A, Voltage/V", {QRX_TIMED, TECH_IT}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Time/sec, i1/A, Voltage/V, Charge/C", {TECH_CA, TECH_STEP}, 4, {0, 0, 1, kNotKept}, 2, 0, 1, -1},
    {"Time/sec, i1/A, Voltage/V, Q1/C", {TECH_IT}, 4, {0, 0, 1, kNotKept}, 2, 0, 1, -1},
    {"Time/sec, Current/A, Voltage/V", {TECH_ACTB}, 3, {0, 0, 1}, 2, 0, 1, -1},
    // Differential pulse amperometry keeps a second curve whatever its rows give.
    {"Time/sec, Current/A", {TECH_DPA}, 2, {0, 0}, 2, 0, 0, -1},
    {"Time/s, Diff(i/A), For(i/A), Rev(i/A)", {TECH_DPA}, 4, {0, kNotKept, 0, 1}, 2, 0, 0, -1},
    // Double differential pulse amperometry's four currents: curves of one channel.
    {"Time/s, i1/A, i2/A, i3/A, i4/A", {TECH_DDPA}, 5, {0, 0, 1, 2, 3}, 4, 0, 0, -1},
    {"Time/sec, Charge/C", {TECH_CC}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, Charge/C, i2/A", {TECH_CC}, 3, {0, 0, 1}, 2, 1, 0, -1},
    {"Time/sec, Charge/C, Voltage/V", {TECH_CC}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Time/sec, Potential/V", {QRX_POTENTIAL_DATA}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, Potential/V, Current/A", {QRX_POTENTIAL_DATA}, 3, {0, 0, 1}, 2, 1, 0, -1},
    {"Time/sec, Potential/V, Voltage/V", {QRX_POTENTIAL_DATA}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Time/sec, Current/A", {TECH_ECN}, 2, {0, 0}, 1, 0, 0, 0},
    {"Time/sec, Voltage/V", {TECH_ECN}, 2, {0, 0}, 1, 0, 0, 1},
    {"Time/sec, Current/A, Voltage/V", {TECH_ECN}, 3, {0, 0, 1}, 2, 0, 0, 2},
    {"Potential/V, Diff(i/A), For(i/A), Rev(i/A)", {TECH_SWV}, 4, {0, 0, 1, 2}, 3, 0, 0, -1},
    // Two channels of square wave voltammetry: channel 2's current is the fourth curve.
    {"Potential/V, i1/A, i2/A", {TECH_SWV}, 3, {0, 0, 3}, 4, 1, 0, -1},
    {"Potential/V, i1/A, i2/A, For(i/A), Rev(i/A)", {TECH_SWV}, 5, {0, 0, 3, 1, 2}, 4, 1, 0, -1},
    // A.C. voltammetry reads the same rows with a second channel or without.
    {"Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A)",
     {TECH_ACV, TECH_SHACV},
     4,
     {0, 0, 1, 2},
     3,
     -1,
     0,
     -1},
    {"Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A), Phase(deg)",
     {TECH_ACV, TECH_SHACV},
     5,
     {0, 0, 1, 2, kNotKept},
     3,
     -1,
     0,
     -1},
    {"Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A), Capacitance(F)",
     {TECH_ACV, TECH_SHACV},
     5,
     {0, 0, 1, 2, kNotKept},
     3,
     -1,
     0,
     -1},
    {"Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A), Resistance(Ohm)",
     {TECH_ACV, TECH_SHACV},
     5,
     {0, 0, 1, 2, kNotKept},
     3,
     -1,
     0,
     -1},
    {"Time/sec, Charge/C, Current/A", {TECH_BE}, 3, {0, 0, 1}, 2, 0, 0, -1},
    {"Freq/Hz, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg", {TECH_IMP}, 5, {0, 0, 1, kNotKept, kNotKept}, 2, 0, 0, -1},
    {"time/s, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg", {TECH_IMPT}, 5, {0, 0, 1, kNotKept, kNotKept}, 2, 0, 0, -1},
    {"Potential/V, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg", {TECH_IMPE}, 5, {0, 0, 1, kNotKept, kNotKept}, 2, 0, 0, -1},
    // Special step functions name the currents of their sampled steps; the import keeps them in
    // the order of the columns.
    {"Time/sec, i1/A", {TECH_SSTEP}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, i2/A", {TECH_SSTEP}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, i3/A", {TECH_SSTEP}, 2, {0, 0}, 1, 0, 0, -1},
    {"Time/sec, i1/A, i2/A", {TECH_SSTEP}, 3, {0, 0, 1}, 2, 0, 0, -1},
    {"Time/sec, i1/A, i3/A", {TECH_SSTEP}, 3, {0, 0, 1}, 2, 0, 0, -1},
    {"Time/sec, i2/A, i3/A", {TECH_SSTEP}, 3, {0, 0, 1}, 2, 0, 0, -1},
    {"Time/sec, i1/A, i2/A, i3/A", {TECH_SSTEP}, 4, {0, 0, 1, 2}, 3, 0, 0, -1},
    {"Time/s, Distance/um, Voltage/V", {TECH_LVDT}, 3, {0, 0, 1}, 2, 0, 0, -1},
    // Sweep-step functions name X a potential or a time, by segment.
    {"Potential/V, i/A__or__Time/sec, i/A", {TECH_SSF}, 2, {0, 0}, 1, 0, 0, -1},
    {"Potential/V, i/A  or  Time/sec, i/A, Charge/C", {TECH_SSF}, 3, {0, 0, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, Current/A, Voltage/V__or__Time/sec, Current/A, Voltage/V", {TECH_SSF}, 3, {0, 0, 1}, 2, 0, 1, -1},
    {"Potential/V, Current/A, Voltage/V__or__Time/sec, Current/A, Voltage/V, Charge/C",
     {TECH_SSF},
     4,
     {0, 0, 1, kNotKept},
     2,
     0,
     1,
     -1},
    {"Potential/V, i1/A, i2/A__or__Time/sec, i1/A, i2/A", {TECH_SSF}, 3, {0, 0, 1}, 2, 1, 0, -1},
    {"Potential/V, i1/A, i2/A__or__Time/sec, i1/A, i2/A, Q1/C", {TECH_SSF}, 4, {0, 0, 1, kNotKept}, 2, 1, 0, -1},
    // The listing's "Time" switch: the run's time behind X, and the charge at the end.
    {"Potential/V, Time/sec, i/A", {TECH_SSF}, 3, {0, kNotKept, 0}, 1, 0, 0, -1},
    {"Potential/V, Time/sec, i/A, Q1/C", {TECH_SSF}, 4, {0, kNotKept, 0, kNotKept}, 1, 0, 0, -1},
    {"Potential/V, Time/sec, i/A, Voltage/V", {TECH_SSF}, 4, {0, kNotKept, 0, 1}, 2, 0, 1, -1},
    {"Potential/V, Time/sec, i/A, Voltage/V, Q1/C", {TECH_SSF}, 5, {0, kNotKept, 0, 1, kNotKept}, 2, 0, 1, -1},
    {"Potential/V, Time/sec, i/A, i2/A", {TECH_SSF}, 4, {0, kNotKept, 0, 1}, 2, 1, 0, -1},
    {"Potential/V, Time/sec, i/A, i2/A, Q1/C", {TECH_SSF}, 5, {0, kNotKept, 0, 1, kNotKept}, 2, 1, 0, -1},
};

#undef QRX_SWEEPS
#undef QRX_STEPPED
#undef QRX_DEFAULT_ROW
#undef QRX_TIMED
#undef QRX_POTENTIAL_DATA

inline const Layout* LayoutOf(int32_t technique, std::string_view title)
{
    for (const Layout& l : kLayouts) {
        if (title != l.title) continue;
        for (const int32_t t : l.techniques)
            if (t == technique) return &l;
    }
    return nullptr;
}

inline std::string_view WithoutCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

inline std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

inline bool StartsLikeRow(std::string_view line)
{
    return !line.empty() && ((line[0] >= '0' && line[0] <= '9') || line[0] == '-' || line[0] == '+');
}

inline bool Holds(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// A number as the listing prints it: [sign] digits [. digits] [e|E [sign] digits], a digit at
// least before the exponent. Its value as a double, and half the unit of its last digit.
struct Number {
    double value = 0.0;
    double halfUnit = 0.0;
};

inline std::optional<Number> ListedNumber(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0, decimals = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits, ++decimals;
    if (digits == 0) return std::nullopt;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool below = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) below = s[i++] == '-';
        size_t expDigits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits)
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        if (expDigits == 0) return std::nullopt;
        if (below) exponent = -exponent;
    }
    if (i != s.size() || decimals > 100000) return std::nullopt;
    const std::string text(s);
    Number n;
    n.value = std::strtod(text.c_str(), nullptr);
    n.halfUnit = 0.5 * std::pow(10.0, double(exponent - long(decimals)));
    return n;
}

// A data row of exactly `columns` numbers separated by commas (blanks beside them, and one comma
// at the end, as some layouts print it); none for any other line.
inline std::optional<std::vector<Number>> ListedRow(std::string_view line, int columns)
{
    if (!StartsLikeRow(line)) return std::nullopt;
    std::vector<Number> row;
    for (size_t at = 0;;) {
        const size_t comma = line.find(',', at);
        const std::string_view field =
            Trimmed(line.substr(at, comma == std::string_view::npos ? line.npos : comma - at));
        const bool last = comma == std::string_view::npos;
        if (field.empty() && last && !row.empty()) break; // the comma at the end
        const std::optional<Number> n = ListedNumber(field);
        if (!n) return std::nullopt;
        row.push_back(*n);
        if (last) break;
        at = comma + 1;
    }
    if (int(row.size()) != columns) return std::nullopt;
    return row;
}

// "Segment 2:", "Step 3:": the separator lines the writer prints between segments and steps;
// their number (one or two digits), or none for any other line.
inline std::optional<int> SeparatorLine(std::string_view line, std::string_view word)
{
    line = WithoutCr(line);
    if (line.substr(0, word.size()) != word) return std::nullopt;
    line.remove_prefix(word.size());
    if (line.size() < 3 || line.size() > 4 || line.front() != ' ' || line.back() != ':') return std::nullopt;
    int number = 0;
    for (const char c : line.substr(1, line.size() - 2)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// "Segment = 2": the parameter line of a sweep-step function's segment. The import reads it as
// a segment of none where it takes the line as part of its data.
inline bool SegmentParameterLine(std::string_view line)
{
    line = WithoutCr(line);
    const std::string_view label = "Segment = ";
    if (line.substr(0, label.size()) != label || line.size() == label.size()) return false;
    for (const char c : line.substr(label.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// The parameter lines the writer prints that start with a digit ("2nd E (V) = 0.5"): the
// numbers such a line gives where the import takes it as a data row (runs of digits, points,
// signs and exponent letters: "2", "E" and the value), 0 for any other line.
inline int DigitParameterLine(std::string_view line)
{
    struct Label {
        std::string_view text;
        int numbers;
    };
    line = WithoutCr(line);
    for (const Label& l :
         {Label{"2nd E (V) = ", 3}, Label{"1st Pulse Width (sec) = ", 4}, Label{"2nd Pulse Width (sec) = ", 4}})
        if (line.substr(0, l.text.size()) == l.text)
            return ListedNumber(line.substr(l.text.size())).has_value() ? l.numbers : 0;
    return 0;
}

[[noreturn]] inline void Fault() { std::abort(); }

// Whether the stored X of a row is the value the row gives: as read, or the data set's own axis
// value that prints as the row (the import puts the rows on the axis their description gives
// when every row prints so, and FT A.C. voltammetry on the ramp its run applied): within half
// the row's last digit, and the steps of single precision the decimal was read into.
inline bool XFromRow(float x, const Number& row)
{
    if (x == float(row.value)) return true;
    const double slack = row.halfUnit * (1.0 + 1e-6) + 3.0 * std::fabs(row.value) * 0x1p-23 + 1e-44;
    return std::isfinite(x) && std::fabs(double(x) - row.value) <= slack;
}

} // namespace listed

// Holds the record an import of `text` made against the text's rows; aborts where a value of a
// row is not where its layout puts it, or the record keeps a point no row gives.
inline void CheckListedRows(const CDataFileRec& rec, std::string_view text)
{
    using namespace listed;
    if (!rec.m_bTextParsed) return;
    std::vector<std::string_view> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        // The import ends the file at a line longer than it reads at once.
        if (end - at >= 65536) return;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 3 || Holds(lines[0], "Date:")) return; // the legacy layout
    const int32_t t = rec.m_hdr[textimport::kHdrTechnique];

    // The header section ends at the first blank line (fewer than two characters).
    size_t k = 2;
    for (; k < lines.size() && lines[k].size() >= 2; ++k) {}
    if (k >= lines.size() || (lines[k].size() == 1 && static_cast<unsigned char>(lines[k][0]) >= 0x80)) return;

    // The column title; nothing on the way that the import takes as data or as a sign of which
    // columns the rows hold.
    const Layout* layout = nullptr;
    int parameterRows = 0;    // the most numbers of a parameter line that starts with a digit
    bool secondNamed = false; // a line that may name a second channel ("Sens 2", "2nd E")
    for (++k; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        layout = LayoutOf(t, WithoutCr(line));
        if (layout) break;
        secondNamed = secondNamed || Holds(line, "Sens 2") || Holds(line, "2nd E");
        if (StartsLikeRow(line)) {
            const int numbers = DigitParameterLine(line);
            if (numbers == 0) return;
            parameterRows = std::max(parameterRows, numbers);
        }
        if (t == TECH_SSF && Holds(line, "Segment") && !SegmentParameterLine(line)) return;
        for (const char* sign :
             {"Summary", "Hold Time/sec, Current/A", "i2/A", "Voltage/V", "Time/sec", "Fitting data"})
            if (Holds(line, sign)) return;
    }
    if (!layout) return;
    // A parameter line that starts with a digit is a data row to the import where its
    // parameter section ended before the line (a line without a label): the import then takes
    // it first, so that the title is no sign of the rows' columns, and the points differ in
    // number from the rows listed or the columns named, which leaves the input alone. Unless
    // that line, as the first row, makes the import want more numbers of a row than the rows
    // give, so that it drops them all: special step functions take as many currents as their
    // first row gives, differential pulse amperometry three from a row of four, square wave
    // voltammetry four.
    if (parameterRows > 0 && (t == TECH_SSTEP || (parameterRows >= 4 && (t == TECH_DPA || t == TECH_SWV)))) return;

    // The rows behind the title, and chronopotentiometry's hold rows behind their own title.
    std::vector<std::vector<Number>> rows, holdRows;
    bool inHold = false;
    // Sweep-step functions: the segment ends their "Segment k:" lines name (segment k - 1 ends
    // where segment k starts, the last one named at the last point).
    std::array<int32_t, 12> segEnd{};
    int lastSegment = 0;
    for (++k; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (Trimmed(line).empty()) continue;
        if (StartsLikeRow(line)) {
            std::optional<std::vector<Number>> row = ListedRow(line, layout->columns);
            if (!row) return;
            (inHold ? holdRows : rows).push_back(std::move(*row));
            continue;
        }
        if (Holds(line, "Summary")) break;
        if (t == TECH_CP && layout->columns == 2 && !inHold && WithoutCr(line) == "Hold Time/sec, Current/A") {
            inHold = true;
            continue;
        }
        if ((t == TECH_CV || t == TECH_LSV) && SeparatorLine(line, "Segment")) continue;
        if (t == TECH_SSF) {
            const std::optional<int> segment = SeparatorLine(line, "Segment");
            if (!segment || *segment < 1 || *segment > 12) return;
            if (*segment >= 2) segEnd[size_t(*segment - 2)] = int32_t(rows.size());
            lastSegment = *segment;
            continue;
        }
        if ((t == TECH_CA || t == TECH_CC) && SeparatorLine(line, "Step")) continue;
        if (t == TECH_FTACV && !rows.empty()) {
            const std::string_view end = " data: E/V, i/A";
            const std::string_view title = Trimmed(line);
            if (title.size() > end.size() && title.substr(title.size() - end.size()) == end) break;
        }
        return;
    }

    // Chronopotentiometry with hold times keeps the hold rows behind the points of its first
    // curve; without, they are points as the others.
    const bool holds = t == TECH_CP && (rec.m_stepT[2] > 0.0f || rec.m_stepT[3] > 0.0f) && inHold;
    if (!holds)
        for (auto& row : holdRows) rows.push_back(std::move(row));
    const int64_t n = int64_t(rows.size()), held = holds ? int64_t(holdRows.size()) : 0;
    // The signals the title names. A second channel that only the parameters name ("Sens 2",
    // "2nd E") makes the import read every row as one of two channels' currents: a title of one
    // current then names columns the rows are not read as, and is left alone.
    const bool second = rec.m_opt[kOptSecondChannelData] != 0;
    if (layout->second == 0 && second) {
        if (secondNamed || parameterRows > 0) return;
        Fault();
    }
    const bool signals = (layout->second != 1 || second) &&
                         (second || (rec.m_opt[textimport::kOptAuxSignal] != 0) == (layout->aux != 0)) &&
                         (layout->noiseMode < 0 || rec.m_hdr[textimport::kHdrNoiseMode] == layout->noiseMode);
    const bool counts = rec.m_hdr[textimport::kHdrPointCount] == n && rec.m_hdr[textimport::kHdrHoldPoints] == held;
    if (!signals || !counts) {
        if (parameterRows > 0) return;
        Fault();
    }

    // Segment ends: none but those of sweep-step functions, which their rows give where they
    // name their segments (otherwise the parameters plan them).
    if (t != TECH_SSF) {
        for (const int32_t end : rec.m_segEnd)
            if (end != 0) Fault();
    } else if (lastSegment > 0) {
        segEnd[size_t(lastSegment - 1)] = int32_t(n);
        if (rec.m_segEnd != segEnd) Fault();
    }

    const auto& X = rec.m_pDataX;
    const auto& Y = rec.m_pDataY;
    const auto at = [&](int64_t block, int64_t i) {
        const int64_t index = block * n + i;
        if (index < 0 || size_t(index) >= X.size() || size_t(index) >= Y.size()) Fault();
        return size_t(index);
    };
    std::array<bool, 6> filled{};
    for (int c = 1; c < layout->columns; ++c)
        if (layout->kept[size_t(c)] != kNotKept) filled[size_t(layout->kept[size_t(c)])] = true;
    for (int64_t i = 0; i < n; ++i) {
        const std::vector<Number>& row = rows[size_t(i)];
        if (!XFromRow(X[at(0, i)], row[0])) Fault();
        for (int c = 1; c < layout->columns; ++c) {
            const int8_t block = layout->kept[size_t(c)];
            if (block == kNotKept) continue;
            if (Y[at(block, i)] != float(row[size_t(c)].value)) Fault();
            if (X[at(block, i)] != X[at(0, i)]) Fault();
        }
        for (int block = 1; block < layout->curves; ++block)
            if (!filled[size_t(block)] && Y[at(block, i)] != 0.0f) Fault();
    }
    for (int64_t j = 0; j < held; ++j) {
        const std::vector<Number>& row = holdRows[size_t(j)];
        if (X[at(0, n + j)] != float(row[0].value) || Y[at(0, n + j)] != float(row[1].value)) Fault();
    }
}

} // namespace qrx::fuzz

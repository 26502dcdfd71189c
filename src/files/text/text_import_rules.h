// Small rules shared by the two readers of the text import: lines, value windows, data rows,
// the technique test and the steps that finish a record. The readers themselves are members
// of CDataFileRec (text_import.cpp, text_import_own.cpp, text_import_legacy.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qrx {

class CDataFileRec;

namespace textimport {

// Record entries the import fills, by role.
enum Opt : int {
    kOptPolarographic = 0,
    kOptFourElectrode = 1,
    kOptExperiment = 2,
    kOptDummyCell = 3,
    kOptSimulation = 4,
    kOptFit = 5,
    kOptProcessing = 8, // 18 flags, 8..25
    kOptRefElectrode = 26,
    kOptStripping = 27,
    kOptDepositionE = 28, // the deposition is at a potential
    kOptRotatingDisk = 30,
    kOptPrecondition = 31,
    kOptSecondChannel = 36,
    kOptAuxSignal = 54,
    kOptHoldData = 55,
    kOptAutoSens = 59,
    kOptFinalE = 69,      // cyclic voltammetry ends at its Final E
    kOptCenterAtOcp = 70, // linear sweep about the open circuit potential
    kOptDdpaFull = 73,    // double differential pulse amperometry keeps its four currents
    kOptEndOfFile = 87,
};
enum Hdr : int {
    kHdrTechnique = 0,
    kHdrModel = 2,
    kHdrModelSuffix = 3,
    kHdrDataForm = 6,
    kHdrScanDirection = 14,
    kHdrFirstSegment = 17,
    kHdrLastSegment = 18,
    kHdrCurveMode = 19,
    kHdrSensIndex = 21,
    kHdrSensIndex2 = 22,
    kHdrNoiseMode = 29, // electrochemical noise: 0 current, 1 potential, 2 both
    kHdrPointCount = 38,
    kHdrHoldPoints = 39,
    kHdrPointsPerStep = 42,
    kHdrDisplayPoints = 44,
    kHdrYear = 45, // year, month, day, hour, minute, second: 45..50
    kHdrSwitchBy = 54,
    kHdrLongMove = 55,
    kHdrImpedanceMode = 77,
};
enum Par : int {
    kParInitE = 0,
    kParFinalE = 3,
    kParHighE = 4,
    kParLowE = 5,
    kParIncrE = 8,
    kParInitPN = 9,
    kParSegments = 10,
    kParTotalPoints = 87, // FT A.C. voltammetry
    kParE2 = 1,           // the second electrode's potential of the step techniques
    kParSubtEOn = 71,     // the substrate's "on" potential: E2 of the pulse amperometries
    kParSegmentsCopy = 11,
    kParSampleInterval = 12,
    kParHoldStep = 13, // the time step of the hold currents (extra points)
    kParSampleIntervalCopy = 14,
    kParSensitivity = 15,
    kParSensitivity2 = 16,
    kParPulseWidth = 24,
    kParRunTime = 27,
    kParResidue = 35, // bulk electrolysis: the current left after the preelectrolysis
    kParDepositionE = 51,
    kParDepositionTime = 53,
    kParPulsePeriod = 28,
    kParHighHold = 59,
    kParLowHold = 60,
    kParQcmReference = 96,
    kParQcmOffset = 97,
};

// The line without a carriage return at its end: files with bare line feeds read like CR LF.
std::string_view WithoutCr(std::string_view line);
// A line of fewer than two characters (empty, or a lone carriage return) is blank.
inline bool IsBlank(std::string_view line) { return line.size() < 2; }
// At most `count` characters (code points) of `text` from character `column`; "" when the line is
// shorter. Columns count characters, so texts after a non-ASCII letter stay in place.
std::string CharsFrom(std::string_view text, size_t column, size_t count);

// A 32-bit float from a decimal text, as the C library converts it (leading blanks, sign,
// digits, point, exponent; stops at the first character that does not fit). No number, "nan",
// "inf", hexadecimal and values outside the float range give 0.
float DecimalFloat(std::string_view text);
// The value window of a parameter line: at most 10 characters from `column`.
float WindowFloat(std::string_view line, size_t column);
// The value window of a parameter line the listing writes: the float that the listing prints
// as the window's number, of the value read and the steps of single precision beside it (a
// value just below 0.001 prints as "1e-3", which reads as a value above it); the value read
// when none prints so (a hand-written value).
float ListedWindowFloat(std::string_view line, size_t column);
// A decimal integer from at most `width` characters at `column`; 0 when there is none.
int WindowInt(std::string_view line, size_t column, size_t width);
// A float's whole part as an int, 0 for values that do not fit (NaN, infinities, beyond the
// int range).
int32_t WholePart(float value);

// The unit of a printed number's last digit, as its power of ten ("0.055": -3, "1.000e-2": -5),
// counted from the text: the exponent is read with a cap and the digits are counted, so no
// text overflows an integer. kNoUnit when the number has no digit, does not read as a
// single-precision value, or its unit lies beyond the single-precision range (no listing
// prints such a number). Units finer than 1e-100 count as 1e-100.
inline constexpr int8_t kNoUnit = 127;
// Half of 10^unit, from a table made once; 0 for kNoUnit.
double HalfUnit(int unit);

// A data row: numbers are runs of 0-9 . e E + -, anything else separates them. Reads up to
// `want` numbers into `out`, each as DecimalFloat reads it, except that a number too large for
// a float ("1e3000000000", "4e38") reads as NaN (kBeyondFloat), which no row's digits give
// otherwise: the readers refuse such a row (HoldsNumberBeyondFloat). Returns how many numbers
// the row holds (at most `want`). `firstUnit`, when given, receives the unit of the row's
// first number.
inline constexpr float kBeyondFloat = std::numeric_limits<float>::quiet_NaN();
int RowNumbers(std::string_view line, float* out, int want, int8_t* firstUnit = nullptr);
// Whether a line can be a data row: its first character is a digit, "-" or "+".
bool StartsLikeRow(std::string_view line);
// A line that holds nothing but a data row's characters (numbers and the separators a listing
// writes: comma, blank, tab, carriage return) carries no label: its numbers as RowNumbers reads
// them. -1 for any other line.
int PlainRowNumbers(std::string_view line, float* out, int want, int8_t* firstUnit = nullptr);
// Half a unit in the last digit of a data row's first number: how far the value listed may lie
// from the value printed ("0.055" 5e-4, "1.000e-2" 5e-6); 0 when the row gives none.
double FirstNumberHalfUnit(std::string_view line);

// The unit of each data row's X as printed, one byte a row, and the factor the reader has
// multiplied every row's X by since (a legacy time base's step time).
struct RowUnits {
    std::vector<int8_t> unit;
    double scale = 1.0;
};
// The first `n` X values of the record are the X its description gives (ReaderXOf) when every
// row prints as its described value would (within half its unit): they then take the
// description's values, which the listing printed to fewer digits. The interval read may have
// fewer digits than the run's: of it and the steps of single precision beside it, the one
// whose axis prints as every row did is the run's. A listing that names no interval, or one of
// fewer digits than the points' times need, still lists every time: the interval is then the
// last row's time over the number of rows, or a step of single precision beside it, if the
// rows lie on that axis. Otherwise nothing changes, and the document keeps the X values as
// read. The axis is computed in full once for the interval taken; the others are tried on the
// first rows first.
void PlaceRowsOnDescribedAxis(CDataFileRec& rec, int32_t n, const RowUnits& units);

bool IsOneOf(int32_t value, std::initializer_list<int32_t> set);

// The technique test: an id the technique chooser refuses shows file error 5 and leaves point
// count and technique 0 (false); otherwise the record's abbreviation and name come from the
// technique descriptor.
bool AcceptTechnique(CDataFileRec& rec);
// The technique line of a listing: the next line names the record's technique and is looked up
// in `titles` (rows of title, id, polarographic and stripping flags), whose row gives the
// technique id and sets the variant flags. Null, with file error 9, when no row has the title.
template <class Rec, class Row, size_t N>
const Row* ReadTechniqueTitle(Rec& rec, const Row (&titles)[N])
{
    rec.ReadTextLine();
    const std::string title(WithoutCr(rec.m_strLine));
    rec.m_strTechName = title;
    const Row* match = nullptr;
    for (const Row& row : titles)
        if (title == row.title) {
            match = &row;
            break;
        }
    if (!match) {
        Rec::ShowFileError(9);
        return nullptr;
    }
    rec.m_hdr[kHdrTechnique] = match->id;
    if (match->polarographic) rec.m_opt[kOptPolarographic] = 1;
    if (match->stripping) rec.m_opt[kOptStripping] = 1;
    return match;
}
// Segment count copy, sample interval copy and the shown segment range.
void CopySegmentsAndInterval(CDataFileRec& rec);
// High and low potential and initial polarity from the initial and final potential.
void PotentialRangeFromEnds(CDataFileRec& rec);
// Points per step: n per whole segment; n itself when the segment count is below 1.
void PointsPerStep(CDataFileRec& rec, int32_t n);
// Both sensitivities rounded to their decade with their index, as the parameter record does.
void NormaliseSensitivities(CDataFileRec& rec);
// Curve block `block` of n points takes the x values of block 0 and the y values `y` (n values).
void FillBlock(CDataFileRec& rec, int32_t block, int32_t n, const float* y);
// Sweep-step functions whose listing names no segment in its data: the end of each segment's
// points worked out from the parameters as the run plans them (a sweep from Init E to Final E
// at the sweep interval when it spans 10 mV or more, a step of its step time at the step
// interval when it lasts three intervals and 1 ms or more), within the n points read; rows
// beyond the plan belong to the last segment that has points.
void SweepStepSegmentEnds(CDataFileRec& rec, int32_t n);
// Ends an import whose data do not fit the arrays: file error 9, no points.
void RefuseData(CDataFileRec& rec);
// Whether one of the `count` numbers a row reader gave is a number beyond a float.
bool HoldsNumberBeyondFloat(const float* values, int count);
// The import refused for data row `row` (counted from 1), which holds a number beyond a float:
// no point taken, and file error 9 shown with the row's number.
void RefuseRowBeyondFloat(CDataFileRec& rec, int64_t row);

// Refuses the data with the file error and `reason`, the data's own cause, behind it.
void RefuseWithReason(CDataFileRec& rec, const std::string& reason);

} // namespace textimport
} // namespace qrx

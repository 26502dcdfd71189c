// The one checked conversion of a number read from a file or the wire into an integer, an
// index, a count, a size, a loop bound or an exponent. A value read from outside bytes may be
// NaN, an infinity, -0 or far beyond any integer; a plain int(x) of such a value is undefined
// behaviour. Every reader turns such a number into an integer only through these functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace qrx::platform {

// x truncated toward zero when x is finite and the truncated value lies within [lo, hi];
// otherwise none (the reader's refusal). -0 reads as 0.
template <class Int>
std::optional<Int> CheckedTrunc(double x, Int lo = std::numeric_limits<Int>::lowest(),
                                Int hi = std::numeric_limits<Int>::max())
{
    if (!std::isfinite(x)) return std::nullopt;
    const double t = std::trunc(x);
    // Compared as doubles: lo and hi of a 64-bit type round to the nearest double, so the bound
    // is taken one step inside where the double would not fit the type.
    const double dlo = double(lo);
    const double dhi = double(hi);
    if (t < dlo || t > dhi) return std::nullopt;
    if (t == dhi && dhi >= double(std::numeric_limits<Int>::max())) {
        if constexpr (sizeof(Int) >= 8) return std::nullopt;
    }
    return static_cast<Int>(t);
}

// The same with a default for a value that cannot be one (the reader's documented default).
template <class Int>
Int TruncOr(double x, Int fallback, Int lo = std::numeric_limits<Int>::lowest(),
            Int hi = std::numeric_limits<Int>::max())
{
    return CheckedTrunc<Int>(x, lo, hi).value_or(fallback);
}

// Truncation toward zero that saturates: NaN reads as 0, a value beyond int's range as the
// nearest end of it. For values whose sign or size decides a choice (a polarity, a state),
// never for a size or an index.
inline int TruncInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(std::trunc(x));
}

// Truncation toward zero held to Int's range: NaN reads as 0, a value beyond the range as the
// nearest end of it. For a value the program computes (a pixel, a tick, a timer word, a font
// size) rather than reads: the computation keeps it in range, and where it does not (a scale of
// NaN, an infinite extent) the conversion stays defined.
template <class Int>
Int TruncHeld(double x)
{
    if (std::isnan(x)) return 0;
    const double t = std::trunc(x);
    // The lowest end is exact as a double; the highest is exact or rounds up to a power of two,
    // so a whole number below it fits.
    if (t <= double(std::numeric_limits<Int>::lowest())) return std::numeric_limits<Int>::lowest();
    if (t >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
}

// The same after rounding half away from zero (std::lround's rounding).
template <class Int>
Int RoundHeld(double x)
{
    return TruncHeld<Int>(std::round(x));
}

} // namespace qrx::platform

// Where a number read from outside bytes becomes an integer, an index, a count, a size, a loop
// bound or a power of ten, and what a value out of range (not a number, an infinity, -0, beyond
// the target, a count larger than the file) gives there. A parameter kept as a float (a field of
// `ParamSet`) becomes an integer only through these functions, wherever that happens; the
// source check in tests/platform/text names any other cast of such a field. A value the program
// computes (a pixel, a tick, a timer word, a font size) becomes an integer through TruncHeld or
// RoundHeld: every conversion of a floating value to an integer in src/, written or implicit, goes
// through this file, and tests/platform/text/float_to_integer_scan_test.cpp finds any other by
// its types.
//
// | file: function | value | target | out of range gives |
// |---|---|---|---|
// | ".bin" files/data_file_rec.cpp: ReadString, TransferStringArray, AnsiText, ReservedBlock | W1 counts | sizes, loop bounds | checked against the bytes left and the buffer's maximum: file error, the read fails |
// | files/data_points.cpp: CDataFileRec::TransferPoints | header words 38, 39 (N, E) | loop bounds, sizes | cut to the data length with the warning; values beyond the bytes left fail the read |
// | files/data_points.cpp: FixOldVersion | par 10 of a version-1 file | header word 18 | TruncInt: saturates, NaN 0 |
// | files/data_points.cpp: FixOldVersion | Y of a version-2 technique-3 file | power of ten | a float power: 0 or an infinity, no integer |
// | files/data_points.cpp: ComputePointX | par 9 (Init P/N) | sweep direction | TruncInt; a direction other than 0 or 1 leaves X as it is |
// | files/data_points.cpp: ComputePointX | par 87 (technique 41) | the turning point (half of it) | TruncInt, halved |
// | files/data_file_blocks.cpp: circuit block | wire count, element word | loop bounds | within the circuit's maxima, else the read fails |
// | files/data_file_doc.cpp: FitImpedanceRangeToFrequencies (Open, Retrieve, text import, commands) | par 38 points per decade | index of the first decade | TruncOr<int64_t>(0): searched like an index outside the data, kept when no decade is found |
// | sim/impedance/lb_doc_circuit.cpp: OnCircuitSimulate | the displayed points per decade | simulation grid | TruncOr<int>(0): the simulation's own 12 |
// | sim/impedance/element_dialogs.cpp: CSIPar::PerDecadeToOffer (OnCircuitParam) | the simulation's or the displayed points per decade | dialog field | TruncOr<int>(0); below 1 the simulation's 12, else held to the dialog's 2..200 |
// | sim/cv/dialogs/cv_sim_dialogs.cpp: CCvSim::SegmentsToOffer (EditSweepParameters, CSimDlg::OnExpParam) | requested segments (par 11) | dialog field | TruncOr<int>(0); below 1 the simulation's 2, else at most the dialog's 1000000 |
// | sim/cv/cv_sim_commands.cpp, run/run_executor.cpp | segments (par 10) | last segment of the new data | TruncInt |
// | display forms document/display/transform_forms.cpp: BatteryForms (Open, Print Multiple Files, overlays) | par 9 (Init P/N) | battery state | TruncInt: NaN starts discharging |
// | document/display/transform_forms.cpp: FtacvForms | par 27 (period), par 87 (transform length) | counts, loop bounds | TruncOr<int64_t>(0) within 1..2e9: the data as acquired |
// | document/display/display_data.cpp: PrepareDisplayData | par 87 of FT AC voltammetry | extent of the forms' snapshot | held to 0..the arrays' length, NaN 0 |
// | graphopts/derived_plots.cpp: AnalysedPeakRange | segments | passes | rounded, TruncOr<int>(0): no range |
// | processing/commands/lb_doc_data_edit.cpp: OnDataPointModifying | segments | last segment to choose | TruncInt held to 1..32767 |
// | processing/analysis/lb_doc_analysis.cpp: OnSpecialAnalysis | segments | the dialog's segment count | TruncInt |
// | files/dialogs/text_form_dialog.cpp: SegmentCountForTo | segments | "To" field | 1..1000000, NaN 1 |
// | runs run/run_rules.cpp, run_settings.cpp, run/dc/loop_cp, loop_cv, loop_cv_dual, loop_scv, loop_hmv, loop_ssf, loop_sisecm | Init P/N, segments, sample interval, rotation rate | block words, pass counts | TruncInt |
// | run/dc/loop_ipad.cpp | segments | cycles | TruncOr<int64_t>(0) within 1..2e9 |
// | run/secm/*, run/dc/loop_sisecm.cpp | quiet time, delay | milliseconds | held to its range, then TruncOr<uint32_t>(0): NaN 0 |
// | retrieve files/lb_doc_retrieve.cpp: RestoreRunRecord | word 27 | run record kind | kind by equality: retrieve change |
// | files/lb_doc_retrieve.cpp: ReadHoldCurrents | word 33 hold count | size, seek | used only when 0 < count <= the words left; else no holds, the values read as records |
// | files/lb_doc_retrieve.cpp: RetrieveLastRun, RetrieveMultiElectrode | segments (par 10) | last segment | TruncInt |
// | files/lb_doc_retrieve.cpp: StoreSegmentEnds | SSF segment counts | segment ends | summed in 64 bits, held to the int range |
// | files/lb_doc_retrieve.cpp: RetrieveChannelFile | text length | bytes read and skipped | checked against the bytes left: "no data" |
// | files/retrieve_reader.cpp, retrieve_layout.cpp | record widths, slots | record form, indexes | widths from a fixed table by flags; slot indexes from fixed tables |
// | text import files/text/text_import_rules.cpp: FirstNumberHalfUnit | a row's exponent | power of ten | text import change |
// | files/text/text_import_rules.cpp: ReadRowNumber (RowNumbers, PlainRowNumbers) | a data row's number too large for a float | point value | NaN (kBeyondFloat): the row refused with its number, file error 9 |
// | files/text/text_import_rules.cpp: WholePart | segments, a "Segment" line's number | last segment, step count | 0 for NaN or beyond 2e9 |
// | files/text/text_import_rules.cpp: WindowInt | fixed-column integers (date, model, counts) | header words | ParseInt, else 0 |
// | files/text/text_import_own.cpp, text_import_legacy.cpp | row count | array index | refused when the curves of the rows exceed the data length |
// | ".xy" files/xy_file.cpp | pair count, text length | sizes | within the format's maxima and the bytes left: not an X-Y file |
// | ".sim" sim/cv/sim_file.cpp: ParseSimFile | text length | size | within the maximum and the bytes left: refused |
// | ".imp" sim/impedance/imp_file.cpp | wires, elements, links, ends, types | loop bounds, indexes | within the circuit's maxima: BadCounts |
// | ".cal" ".sa" ".rep" ".td" processing/analysis/definition_file.cpp: DefinitionTransfer::Text | text byte count | size | within twice the characters and the bytes left: Damaged |
// | ".cfg" document/config_file.cpp | face and text byte counts | sizes | within their maxima: Incomplete |
// | document/config_file.cpp, lb_doc.cpp: DataLengthForIndex | data length index | shift | 0..6, else the present length |
// | ".ini" platform/profile/profile.cpp: ParseProfileInt | digits | int | wraps modulo 2^32 as profile integers do (unsigned arithmetic) |
// | ".mcr" macro/macro_file.cpp: DecodeMacroFile | byte count | size | within the limit and the bytes left: not a macro file |
// | macro/macro_executor.cpp: MacroTruncated, MacroRounded | a line's value | int words, loop counts | TruncInt (a line's value is never NaN) |
// | start-up macro document/startup_replay.cpp | byte count | size | within the buffer and the bytes: TooLong, Truncated |
// | listings files/text/list_battery.cpp, list_results.cpp, list_data_blocks.cpp | Init P/N, segments, step times | state, point ranges | TruncInt |
// | files/text/list_data_section.cpp: CListData::WriteData | segments of CA, CC | step ends listed | TruncInt held to 0..2e9: none for NaN |
// | files/text/list_exchange.cpp, list_data_fill.cpp | image counts, segments | counts | 0 or 1 for NaN and out of range |
// | ".mpl" cell/mux_setup.cpp | the whole file | fixed fields | refused unless exactly the file's size |
// | ".pz" series/probe/piezo_calibration_file.cpp: PiezoLoopGain | two integer counts | loop gain | a finite double held to the int range |
// | Intel HEX link/program_file_check.cpp | file size | image size | within the image's capacity: refused |
// | wire link/stage_instruction.cpp: StageMicrostepsOf | distance | microsteps | NaN 0, held to the int range |
// | computed values across src/ (drawing, plots, timer words, dialogs' words) | a computed float | pixels, counts, words | TruncHeld, RoundHeld: NaN 0, held to the target's range |

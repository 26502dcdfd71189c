// The retrieve file's fixed numbers, shared by the run engine that writes it and the readers
// that restore the last run from it.
//
// A flat sequence of 4-byte little-endian words: a header of kRetrieveHeaderWords words whose
// first word is kRetrieveVersionMark, then the run's records until the file ends (a
// chronopotentiometry run that held its limits adds its hold currents after its last record,
// kRetrieveHoldCountWord).
//
// The header is written when the run starts. What a run learns or changes only while it goes
// on (the step and interval its loop chose, the residual current, the deposition charge, the
// time it ended) is written over the header when the run ends, in the words that
// kRetrieveRunEndRanges names; a run that never ended (the program stopped) leaves the values
// of its start. Once the run's data set is complete, its parameters follow as a block at the
// file's end (kRetrieveParamBlockWord). Words of the header's reserved blocks carry the run record below; files
// written before it hold 0 there (kRunRecordNone), and a reader then knows the run's
// instrument and its end as not known.
#pragma once

#include <cstdint>

namespace qrx {

inline constexpr int kRetrieveHeaderWords = 169;
inline constexpr int32_t kRetrieveVersionMark = 105;

// Word kRetrieveRunRecordWord says how much of the run record the header holds.
inline constexpr int kRetrieveRunRecordWord = 27;
inline constexpr int32_t kRunRecordNone = 0;  // an older file: no run record
inline constexpr int32_t kRunRecordStart = 1; // the run's instrument (written at its start)
inline constexpr int32_t kRunRecordEnd = 2;   // and the run's end
// Any other value of the word is no kind this program wrote: the file then reads as one
// without a run record.
inline constexpr bool IsRunRecordStart(int32_t record) { return record == kRunRecordStart || record == kRunRecordEnd; }
inline constexpr bool IsRunRecordEnd(int32_t record) { return record == kRunRecordEnd; }
// The run's instrument (int words, from kRunRecordStart on).
inline constexpr int kRetrieveModelWord = 28;             // instrument model number
inline constexpr int kRetrieveModelExtWord = 29;          // the model's generation letter
inline constexpr int kRetrieveInstrumentVersionWord = 30; // the instrument's program version
inline constexpr int kRetrieveSourceWord = 31;            // the bits below
inline constexpr int32_t kRetrieveSourceDummyCell = 1;    // measured on the internal dummy cell
inline constexpr int32_t kRetrieveSourceFourElectrode = 2;
// How the run's loop logs and keeps its records, written at the run's start (from
// kRunRecordStart on; a file whose kRetrieveRecordValuesWord is 0 does not say, and its reader
// takes the record's form from the technique and the channel flags).
inline constexpr int kRetrieveTwoChannelWord = 32;    // int: the run records a second channel
inline constexpr int kRetrieveRecordValuesWord = 34;  // int: 4-byte values per record (X first)
inline constexpr int kRetrieveRecordKeepWord = 35;    // int: the bits below
inline constexpr int kRetrieveCompactAtWord = 36;     // int: points per curve when the run halves them
inline constexpr int kRetrieveRecordGroupWord = 63;   // int: records per stored point at the start
inline constexpr int kRetrieveNoiseModeWord = 64;     // int: noise measured: 0 current, 1 potential, 2 both
inline constexpr int kRetrieveImpedanceModeWord = 65; // int: impedance: 0 FT, 1 sweep, 2 galvanostatic
// kRetrieveRecordKeepWord: the low byte says how the run keeps its records (one stored point
// per record up to its room; one in every s, s doubling when the room fills; the mean of every
// g, g doubling and neighbouring points averaged when the room fills); bit 8 + c says that
// curve c (0 the first after X) stores the group's latest value rather than its mean; bit 16
// that a full room keeps the later point of every pair rather than the pair's mean; bit 24 + c
// that curve c is stored negated.
inline constexpr int32_t kRetrieveKeepFixed = 1;
inline constexpr int32_t kRetrieveKeepThinning = 2;
inline constexpr int32_t kRetrieveKeepAveraging = 3;
inline constexpr int kRetrieveKeepLatestShift = 8;
inline constexpr int32_t kRetrieveKeepLaterOfPair = 1 << 16;
inline constexpr int kRetrieveKeepNegatedShift = 24;
inline constexpr int kRetrieveRecordMaxValues = 7;
// The run's end (from kRunRecordEnd on).
// int: the hold currents of a chronopotentiometry run that held its limits. That many floats
// follow the run's last record, written when the run ended: the currents as the run's data
// keep them, on the time axis of the second interval (kRetrieveSecondIntervalWord).
inline constexpr int kRetrieveHoldCountWord = 33;
inline constexpr int kRetrieveChargeWord = 61;         // float: the deposition charge (C)
inline constexpr int kRetrieveSecondIntervalWord = 62; // float: the second interval of a CP run
inline constexpr int kRetrieveEndDateWord = 163;       // six ints: year, month, day, hour, minute, second

// The run's parameters (from kRunRecordEnd on): int, the number of entries of the parameter
// block that the run appends behind everything else once its data set is complete, 0 for a
// file without one. Each entry is two words: where the value goes, as the parameter-set field
// of a data-file record entry (kind << 16 | index, the kinds below), then the value (an int32
// or a float32 by the kind). The block holds the run's parameters as its own data set has them,
// every one the header has no place for (the impedance bands, the points per step) included;
// a reader takes them over the header's values.
inline constexpr int kRetrieveParamBlockWord = 66;
inline constexpr int kRetrieveParamKindShift = 16;
inline constexpr uint32_t kRetrieveParamIndexMask = 0xFFFF;
// The most entries a block may have: every entry of a data-file record, with room to spare.
inline constexpr int32_t kRetrieveParamBlockMax = 1024;
enum RetrieveParamKind : uint32_t {
    kRetrieveParamOpt = 1,       // option word m_opt[index] (int)
    kRetrieveParamHdr = 2,       // header word m_hdr[index] (int)
    kRetrieveParamPar = 3,       // float parameter m_par[index]
    kRetrieveParamStepE = 4,     // step potential m_stepE[index] (float)
    kRetrieveParamStepT = 5,     // step time m_stepT[index] (float)
    kRetrieveParamSweepFrom = 6, // sweep segment start m_sweepFrom[index] (float)
    kRetrieveParamSweepTo = 7,   // sweep segment end m_sweepTo[index] (float)
    kRetrieveParamSweepAux = 8,  // further sweep segment value m_sweepAux[index] (float)
    kRetrieveParamSegEnd = 9,    // segment or step end m_segEnd[index] (int)
    kRetrieveParamE2Diff = 10,   // the E2 difference scan flag, which data files do not store (int)
};

// Header words a reader needs besides the ones it stores (float words).
inline constexpr int kRetrieveFinalEWord = 70;
inline constexpr int kRetrieveIncrEWord = 74;
// Triple pulse amperometry: the third step potential and the three step times, whose sum is
// the period of a cycle.
inline constexpr int kRetrieveTpaStepEWord = 120;
inline constexpr int kRetrieveTpaStepTimeWords[] = {116, 117, 124};

// The header words written again when the run ends, as first and last word of each range: the
// scan-reversed flag, the run record, the points per step, the run-end floats and every float
// parameter, and the end date. The words that decide the record width (13, 14, 16, 17, 20, 24,
// and the record's form from 32 on) keep the values the records were written with.
struct RetrieveWordRange {
    int first, last;
};
inline constexpr RetrieveWordRange kRetrieveRunEndRanges[] = {
    {15, 15}, {27, 36}, {46, 46}, {61, 66}, {67, 158}, {163, 168},
};

} // namespace qrx

// The retrieve file's layouts as their readers see them: where every header slot goes in the
// present parameter set, and which record form a run wrote after the header (as its run
// record describes it, or for a file written before it did, as the technique's loops write).
//
// Three layouts: the retrieve file of a run (kRetrieveHeaderWords header slots, written by the
// run engine), the multi-electrode retrieve file (kMultiElectrodeHeaderWords slots) and the
// per-channel retrieve file (its own short header, read in lb_doc_retrieve.cpp). All are flat
// 4-byte little-endian words; a slot is an int32 or a float32 by the field it goes to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "document/param_set.h"
#include "document/retrieve_format.h"
#include "techniques/technique_id.h"

namespace qrx {

inline constexpr int kMultiElectrodeHeaderWords = 185;
inline constexpr int kMultiElectrodeCount = 8;
// The point counts of the twelve segments that a step-sweep run writes before its records.
inline constexpr int kRetrieveSegmentCounts = 12;
// The records a run's first point may average at most, as a file says it.
inline constexpr size_t kMaxRetrieveGroup = size_t(1) << 20;

// The present-set field a header slot goes to, named by its data-file record entry.
enum class RetrieveTarget : uint8_t {
    None,       // reserved, or read by the caller itself: dropped here
    Opt,        // option word m_opt[index] (int)
    Hdr,        // header word m_hdr[index] (int)
    Par,        // float parameter m_par[index]
    StepE,      // step potential m_stepE[index] (float)
    StepT,      // step time m_stepT[index] (float)
    SweepFrom,  // sweep segment start potential m_sweepFrom[index] (float)
    SweepTo,    // sweep segment end potential m_sweepTo[index] (float)
    SweepAux,   // further sweep segment value m_sweepAux[index] (float)
    E2DiffScan, // the E2 difference scan flag, which data files do not store (int)
};

struct RetrieveSlot {
    RetrieveTarget target = RetrieveTarget::None;
    int16_t index = 0;
};

// Slot k of the run's retrieve file. Slots 0..7 (mark, run date and time, technique) are
// None: the reader handles them before it accepts the file.
const std::array<RetrieveSlot, kRetrieveHeaderWords>& RetrieveHeaderSlots();
// Slot k of the multi-electrode retrieve file; 0..7 as above, and slot 65 (the record
// layout word) is None too.
const std::array<RetrieveSlot, kMultiElectrodeHeaderWords>& MultiElectrodeHeaderSlots();

// Puts `word` (an int32 or float32 bit pattern, by the target) into the slot's field of `set`;
// a slot whose entry the set has no field for is dropped.
void StoreRetrieveSlot(ParamSet& set, RetrieveSlot slot, uint32_t word);

enum class RetrieveReadKind : uint8_t {
    Fixed,     // records into point slots 0, 1, 2 ... until the capacity is reached
    Thinning,  // one record kept in every s, s doubling whenever the capacity fills
    Averaging, // each group of g records averaged into one point, g doubling likewise
};

// What the records of a run look like: `values` 4-byte values each (X, then values - 1 curves).
struct RetrieveRecordForm {
    int values = 2;
    RetrieveReadKind kind = RetrieveReadKind::Thinning;
    // The run's second-curve flag: 0 unless the technique's channel flags in the header
    // raise it. The present set's flag plays no part, so a file reads with the width its run
    // wrote whatever the present settings are.
    int32_t secondCurve = 0;
    // CV, LSV and SCV keep the segment count as an integer besides the float parameter.
    bool integerSegmentCount = false;
    // SSF runs write the twelve segment point counts before the records.
    bool segmentCounts = false;
    // How the run kept its points, where the file says it (RetrieveReadPlan): the records of
    // its first point, the curves that keep their group's last value, the curves stored
    // negated, a full buffer keeping the later point of a pair, and the points a curve holds
    // when the run halves them (0: the reader's own capacity).
    size_t group = 1;
    uint32_t latestCurves = 0;
    uint32_t negatedCurves = 0;
    bool laterOfPair = false;
    size_t compactAt = 0;
    // The file describes its records (and the run's noise and impedance modes with them).
    bool described = false;
};

// The record form of a run's retrieve file: `header` holds its kRetrieveHeaderWords words.
// A file whose run record describes its records is read as it says (a width or a kind this
// reader cannot place gives `values` 0: no record is read); an older one by its technique and
// channel flags.
RetrieveRecordForm RetrieveRecordFormFor(TechniqueId technique, const uint32_t* header);

// The fewest 4-byte values a record of `technique` holds, X included, whatever the run's
// options: the values every loop of the technique logs (2 where the table has no row). A
// record wider than this and than the curves its data show holds values no loop logs.
int RetrieveNarrowestRecord(TechniqueId technique);

// The record form of one electrode in a multi-electrode file: `values` is the signal values
// per electrode (1, 2 or 3), besides the one X of the record.
RetrieveRecordForm MultiElectrodeFormFor(TechniqueId technique);

// Where curve c (0 .. curves-1) of a record with `curves` curves sits in a Y array of `length`
// points while reading, and how many points each curve can hold there (the capacity). Curve 0
// sits at 0. Curves 1..6 are the forms the files use; any other count gives capacity 0.
size_t RetrieveCurveOffset(int curves, int c, size_t length);
size_t RetrieveCapacity(int curves, size_t length);
// The same for the signals of one electrode of a multi-electrode file (1, 2 or 3 values).
size_t MultiElectrodeCurveOffset(int values, int c, size_t length);
size_t MultiElectrodeCapacity(int values, size_t length);

} // namespace qrx

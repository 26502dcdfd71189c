#include "files/retrieve_layout.h"

#include <bit>

#include "files/data_file_doc.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

using T = RetrieveTarget;

// A run of consecutive slots going to consecutive entries of one field.
struct SlotRun {
    int firstSlot;
    T target;
    int firstIndex;
    int count;
};

// The run's retrieve file, slot by slot (the run engine writes the same order).
constexpr SlotRun kRunHeader[] = {
    {8, T::Opt, 0, 1},   // polarographic mode
    {9, T::Opt, 28, 1},  // stripping: deposition potential
    {10, T::Opt, 31, 1}, // preconditioning
    {11, T::Opt, 59, 1}, // auto-sensitivity
    {12, T::Opt, 56, 1},
    {13, T::Opt, 34, 1}, // i2 recorded, sweep and pulse techniques
    {14, T::Opt, 35, 1}, // i2 recorded, i-t and probe techniques
    {15, T::Opt, 61, 1}, // X values stored
    {16, T::Opt, 45, 1}, // E2 scan
    {17, T::E2DiffScan, 0, 1},
    {18, T::Opt, 62, 1},
    {19, T::Opt, 63, 1},
    {20, T::Opt, 54, 1}, // auxiliary signal
    {21, T::Opt, 68, 1},
    {22, T::Opt, 69, 1}, // Final E enabled
    {23, T::Opt, 32, 1}, // preconditioning of electrode 2
    {24, T::Opt, 57, 1}, // QCM signal
    {25, T::Opt, 70, 1}, // Center E in use
    {26, T::Opt, 29, 1}, // stripping: quiet potential
    // 27..36 reserved
    {37, T::Hdr, 21, 1}, // sensitivity index
    {38, T::Hdr, 31, 5}, // filter words
    {43, T::Hdr, 38, 1}, // number of points
    {44, T::Hdr, 22, 1}, // second sensitivity index
    {45, T::Hdr, 54, 1}, // current switching polarity
    {46, T::Hdr, 42, 1}, // points per step
    {47, T::Hdr, 13, 1},
    {48, T::Hdr, 55, 1}, // long move axis
    {49, T::Hdr, 56, 2},
    {51, T::Hdr, 14, 1}, // scan direction
    {52, T::Hdr, 16, 1}, // end current criterion
    {53, T::Hdr, 62, 4},
    {57, T::Hdr, 58, 4}, // four further run options (the engine writes the run's values)
    // 61..66 reserved
    {67, T::Par, 0, 6},  // Init E, 2nd E, E2 Diff Scan E, Final E, High E, Low E
    {73, T::Par, 7, 4},  // Scan Rate, Incr E, Init P/N, segments
    {77, T::Par, 12, 1}, // Sample Interval
    {78, T::Par, 14, 2}, // technique-39 step, Sensitivity
    {80, T::Par, 23, 2}, // Quiet Time, Pulse Width
    {82, T::Par, 26, 6}, // Sample Width .. Phase
    {88, T::Par, 51, 1}, // Deposition E
    {89, T::Par, 53, 1}, // Deposition Time
    {90, T::Par, 36, 4}, // Low Frequency .. Meas Time
    {94, T::Par, 45, 5}, // cycles
    {99, T::Par, 54, 1},
    {100, T::Par, 56, 2}, // RDE Rate, Cathodic Current
    {102, T::Par, 32, 1}, // End Current Ratio
    {103, T::Par, 62, 6}, // preconditioning potentials and times
    {109, T::Par, 33, 3}, // preelectrolysis E, hold time, parameter
    {112, T::Par, 11, 1}, // segment count kept with the data
    {113, T::Par, 58, 1}, // Anodic Current
    {114, T::StepE, 1, 1},
    {115, T::Par, 16, 1}, // Sens 2
    {116, T::StepT, 0, 2},
    {118, T::Par, 52, 1}, // Quiet E
    {119, T::StepE, 0, 1},
    {120, T::StepE, 2, 4},
    {124, T::StepT, 2, 4},
    {128, T::Par, 25, 1}, // 2nd Pulse Width
    {129, T::Par, 68, 1}, // Probe E
    {130, T::Par, 70, 1}, // Subt. E
    {131, T::Par, 77, 6}, // probe distances and times
    {137, T::Par, 85, 2}, // end current level, parameter
    {139, T::SweepFrom, 0, 6},
    {145, T::SweepTo, 0, 6},
    {151, T::SweepAux, 0, 6},
    {157, T::Par, 6, 1},  // Center E
    {158, T::Par, 97, 1}, // QCM frequency offset
    {159, T::Par, 88, 2}, // two further run parameters
    {161, T::Par, 59, 2}, // High E Hold Time, Low E Hold Time
    // 163..168 reserved
};

// The multi-electrode retrieve file.
constexpr SlotRun kMultiHeader[] = {
    {8, T::Opt, 0, 1},
    {9, T::Opt, 28, 1},
    {10, T::Opt, 31, 1},
    {11, T::Opt, 59, 1},
    {12, T::Opt, 34, 2},
    {14, T::Opt, 61, 1},
    {15, T::Opt, 45, 1},
    {16, T::Opt, 62, 2},
    {18, T::Opt, 54, 1},
    {19, T::Opt, 68, 2},
    {21, T::Opt, 29, 1},
    {22, T::Opt, 64, 1},
    {23, T::Opt, 37, 8}, // current of electrode k recorded
    {31, T::Opt, 45, 7}, // electrode k scans, k = 2..8
    // 38..47 reserved
    {48, T::Hdr, 21, 8},
    {56, T::Hdr, 31, 5},
    {61, T::Hdr, 38, 1},
    {62, T::Hdr, 22, 1},
    {63, T::Hdr, 54, 1},
    {64, T::Hdr, 42, 1},
    // 65: record layout, read by the caller; 66..75 reserved
    {76, T::Par, 0, 1},
    {77, T::Par, 3, 3},
    {80, T::Par, 7, 4},
    {84, T::Par, 12, 1},
    {85, T::Par, 14, 9}, // 14 .. 22
    {94, T::Par, 23, 2},
    {96, T::Par, 26, 6}, // 26 .. 31
    {102, T::Par, 51, 1},
    {103, T::Par, 53, 1},
    {104, T::Par, 36, 4},
    {108, T::Par, 45, 5},
    {113, T::Par, 54, 1},
    {114, T::Par, 56, 2},
    {116, T::Par, 32, 1},
    {117, T::Par, 62, 6},
    {123, T::Par, 33, 3},
    {126, T::Par, 11, 1},
    {127, T::Par, 58, 1},
    {128, T::StepE, 1, 1},
    {129, T::Par, 16, 1},
    {130, T::StepT, 0, 2},
    {132, T::Par, 52, 1},
    {133, T::StepE, 0, 1},
    {134, T::StepE, 2, 18},
    {152, T::StepT, 2, 4},
    {156, T::Par, 25, 1},
    {157, T::SweepFrom, 0, 6},
    {163, T::SweepTo, 0, 6},
    {169, T::SweepAux, 0, 6},
    // 175..184 reserved
};

template <size_t N, size_t R>
constexpr std::array<RetrieveSlot, N> Expand(const SlotRun (&runs)[R])
{
    std::array<RetrieveSlot, N> slots{};
    for (const SlotRun& r : runs)
        for (int k = 0; k < r.count; ++k)
            slots[size_t(r.firstSlot + k)] = RetrieveSlot{r.target, int16_t(r.firstIndex + k)};
    return slots;
}

constexpr auto kRunSlots = Expand<kRetrieveHeaderWords>(kRunHeader);
constexpr auto kMultiSlots = Expand<kMultiElectrodeHeaderWords>(kMultiHeader);

template <size_t M>
void StoreIndexed(float (&field)[M], int index, uint32_t word)
{
    if (index >= 0 && size_t(index) < M) field[index] = std::bit_cast<float>(word);
}

// A row of the record-form table: the techniques it covers, the header slots that raise the
// second-curve flag, and the width without and with a second curve.
enum FlagSlot : uint8_t { kSlot13 = 1, kSlot14 = 2, kSlot16 = 4, kSlot17 = 8 };

struct FormRow {
    TechniqueId ids[7];
    uint8_t flagSlots;
    bool auxWidens;  // an auxiliary or QCM signal adds a curve
    bool flagWidens; // the second-curve flag adds curves
    int narrow, wide;
    RetrieveReadKind kind;
};

constexpr TechniqueId kEnd = -1;

// The widths are those the acquisition loops log: a row widens only where the run takes the
// loop that logs the further curve (the run's dispatch), so that a file reads with the width
// it was written with.
constexpr FormRow kFormRows[] = {
    // CV and LSV take their two-channel loop for any second-electrode mode or the auxiliary
    // signal.
    {{TECH_CV, TECH_LSV, kEnd}, kSlot13 | kSlot16 | kSlot17, true, true, 2, 3, RetrieveReadKind::Thinning},
    // CA takes it for a second channel, an E2 scan or the auxiliary signal; SCV, DPV and NPV
    // for a second channel or an E2 scan alone.
    {{TECH_CA, kEnd}, kSlot13 | kSlot16, true, true, 2, 3, RetrieveReadKind::Thinning},
    {{TECH_SCV, TECH_DPV, TECH_NPV, kEnd}, kSlot13 | kSlot16, false, true, 2, 3, RetrieveReadKind::Thinning},
    // Differential normal pulse has one loop, of one curve.
    {{TECH_DNPV, kEnd}, 0, false, false, 2, 2, RetrieveReadKind::Thinning},
    // The differential pulse amperometry loop logs both pulse currents of every cycle, with or
    // without a second channel: its records are always 3 values.
    {{TECH_DPA, kEnd}, kSlot13 | kSlot16, false, false, 3, 3, RetrieveReadKind::Thinning},
    {{TECH_SWV, kEnd}, kSlot13 | kSlot16, false, true, 4, 7, RetrieveReadKind::Fixed},
    // AC voltammetry has one loop: the magnitude, the in-phase and the quadrature current.
    {{TECH_ACV, TECH_SHACV, kEnd}, 0, false, false, 4, 4, RetrieveReadKind::Fixed},
    {{TECH_IT, kEnd}, kSlot14, true, true, 2, 3, RetrieveReadKind::Averaging},
    {{TECH_BE, kEnd}, 0, false, false, 3, 3, RetrieveReadKind::Averaging},
    {{TECH_IMP, TECH_IMPT, TECH_IMPE, kEnd}, 0, false, false, 3, 3, RetrieveReadKind::Thinning},
    // Chronopotentiometry logs its auxiliary signal (or, under current control, the current:
    // see RetrieveRecordFormFor) beside every potential; the other current-driven and
    // open-circuit loops always log two values.
    {{TECH_CP, kEnd}, 0, true, false, 2, 3, RetrieveReadKind::Averaging},
    {{TECH_PSA, TECH_CPCR, TECH_OCPT, TECH_ISTEP, TECH_IPAD, kEnd}, 0, false, false, 2, 2, RetrieveReadKind::Averaging},
    // Triple pulse amperometry logs a second current when it runs on two channels (a second
    // channel or an E2 scan), and no auxiliary signal.
    {{TECH_TPA, kEnd}, kSlot13 | kSlot16, false, true, 2, 3, RetrieveReadKind::Averaging},
    {{TECH_DDPA, kEnd}, 0, false, false, 5, 5, RetrieveReadKind::Averaging},
    {{TECH_ECN, kEnd}, 0, false, false, 2, 2, RetrieveReadKind::Averaging},
    // The LVDT loop logs the distance and the voltage V0 of every point.
    {{TECH_LVDT, kEnd}, 0, false, false, 3, 3, RetrieveReadKind::Thinning},
};

const FormRow* FindRow(TechniqueId technique)
{
    for (const FormRow& row : kFormRows)
        for (TechniqueId id : row.ids) {
            if (id == kEnd) break;
            if (id == technique) return &row;
        }
    return nullptr;
}

} // namespace

const std::array<RetrieveSlot, kRetrieveHeaderWords>& RetrieveHeaderSlots() { return kRunSlots; }

const std::array<RetrieveSlot, kMultiElectrodeHeaderWords>& MultiElectrodeHeaderSlots() { return kMultiSlots; }

void StoreRetrieveSlot(ParamSet& p, RetrieveSlot slot, uint32_t word)
{
    const int32_t asInt = std::bit_cast<int32_t>(word);
    const float asFloat = std::bit_cast<float>(word);
    switch (slot.target) {
    case T::None: break;
    case T::Opt:
        if (int32_t* v = OptTwin(p, slot.index)) *v = asInt;
        break;
    case T::Hdr:
        if (int32_t* v = HdrTwin(p, slot.index)) *v = asInt;
        break;
    case T::Par:
        if (float* v = ParTwin(p, slot.index)) *v = asFloat;
        break;
    case T::StepE: StoreIndexed(p.m_fStepE, slot.index, word); break;
    case T::StepT: StoreIndexed(p.m_fStepT, slot.index, word); break;
    case T::SweepFrom: StoreIndexed(p.m_fSegInitE, slot.index, word); break;
    case T::SweepTo: StoreIndexed(p.m_fSegFinalE, slot.index, word); break;
    case T::SweepAux: StoreIndexed(p.m_fSegScanRate, slot.index, word); break;
    case T::E2DiffScan: p.m_bE2DiffScan = asInt; break;
    }
}

namespace {

// The form the run record of `header` describes; false when it describes none (an older file,
// or no run record).
bool FormOfRunRecord(const uint32_t* header, RetrieveRecordForm& form)
{
    const auto I = [&](int word) { return std::bit_cast<int32_t>(header[word]); };
    if (!IsRunRecordStart(I(kRetrieveRunRecordWord)) || I(kRetrieveRecordValuesWord) == 0) return false;
    form.described = true;
    form.values = 0; // until the file's words are known to make a record
    const int32_t values = I(kRetrieveRecordValuesWord);
    const int32_t keep = I(kRetrieveRecordKeepWord);
    RetrieveReadKind kind;
    switch (keep & 0xFF) {
    case kRetrieveKeepFixed: kind = RetrieveReadKind::Fixed; break;
    case kRetrieveKeepThinning: kind = RetrieveReadKind::Thinning; break;
    case kRetrieveKeepAveraging: kind = RetrieveReadKind::Averaging; break;
    default: return true;
    }
    if (values < 2 || values > kRetrieveRecordMaxValues) return true;
    form.values = values;
    form.kind = kind;
    const uint32_t curves = (1u << (values - 1)) - 1u;
    form.latestCurves = (uint32_t(keep) >> kRetrieveKeepLatestShift) & 0xFFu & curves;
    form.negatedCurves = (uint32_t(keep) >> kRetrieveKeepNegatedShift) & 0xFFu & curves;
    form.laterOfPair = (keep & kRetrieveKeepLaterOfPair) != 0;
    form.secondCurve = I(kRetrieveTwoChannelWord) != 0 ? 1 : 0;
    // A count the reader cannot take is none: its own capacity, one record a point.
    form.compactAt = platform::TruncOr<size_t>(double(I(kRetrieveCompactAtWord)), 0, 2, SIZE_MAX);
    form.group = platform::TruncOr<size_t>(double(I(kRetrieveRecordGroupWord)), 1, 1, kMaxRetrieveGroup);
    return true;
}

} // namespace

RetrieveRecordForm RetrieveRecordFormFor(TechniqueId technique, const uint32_t* header)
{
    RetrieveRecordForm form;
    form.integerSegmentCount = technique == TECH_CV || technique == TECH_LSV || technique == TECH_SCV;
    if (technique == TECH_SSF) form.segmentCounts = true;
    if (FormOfRunRecord(header, form)) return form;
    const FormRow* row = FindRow(technique);
    if (!row) return form; // 2 values, thinning

    const auto set = [&](int slot) { return header[slot] != 0; };
    if (((row->flagSlots & kSlot13) && set(13)) || ((row->flagSlots & kSlot14) && set(14)) ||
        ((row->flagSlots & kSlot16) && set(16)) || ((row->flagSlots & kSlot17) && set(17)))
        form.secondCurve = 1;
    const bool auxOrQcm = set(20) || set(24);
    // A chronopotentiometry run under current control says so only at its end.
    const bool currentControl = technique == TECH_CP &&
                                IsRunRecordEnd(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord])) &&
                                set(kRetrieveTwoChannelWord);
    const bool wide = (row->auxWidens && (auxOrQcm || currentControl)) || (row->flagWidens && form.secondCurve);
    if (currentControl) form.secondCurve = 1;
    form.values = wide ? row->wide : row->narrow;
    form.kind = row->kind;
    // Double differential pulse amperometry shows its two differences as two curves, as the
    // run's own data do.
    if (technique == TECH_DDPA) form.secondCurve = 1;
    return form;
}

int RetrieveNarrowestRecord(TechniqueId technique)
{
    const FormRow* row = FindRow(technique);
    return row ? row->narrow : 2;
}

RetrieveRecordForm MultiElectrodeFormFor(TechniqueId technique)
{
    RetrieveRecordForm form;
    form.values = 1;
    form.kind = RetrieveReadKind::Fixed;
    form.integerSegmentCount = technique == TECH_CV || technique == TECH_LSV || technique == TECH_SCV;
    form.segmentCounts = technique == TECH_SSF;
    switch (technique) {
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV: form.values = 3; break;
    case TECH_IT:
    case TECH_CP:
    case TECH_PSA:
    case TECH_TPA:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP:
    case TECH_IPAD: form.kind = RetrieveReadKind::Averaging; break;
    case TECH_DPA:
        form.values = 2;
        form.kind = RetrieveReadKind::Averaging;
        break;
    default: break;
    }
    return form;
}

size_t RetrieveCurveOffset(int curves, int c, size_t n)
{
    switch (curves * 8 + c) {
    case 2 * 8 + 1: return n / 2;
    case 3 * 8 + 1: return n / 3;
    case 3 * 8 + 2: return 2 * n / 3;
    case 4 * 8 + 1: return n / 4;
    case 4 * 8 + 2: return n / 2;
    case 4 * 8 + 3: return 3 * n / 4;
    case 6 * 8 + 1: return n / 6;
    case 6 * 8 + 2: return 2 * n / 6;
    case 6 * 8 + 3: return n / 2;
    case 6 * 8 + 4: return n / 2 + n / 6;
    case 6 * 8 + 5: return n / 2 + 2 * n / 6;
    default: return 0;
    }
}

size_t RetrieveCapacity(int curves, size_t n)
{
    switch (curves) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n / 3;
    case 4: return n / 4;
    case 6: return n / 6;
    default: return 0;
    }
}

size_t MultiElectrodeCurveOffset(int values, int c, size_t n)
{
    if (values == 2 && c == 1) return n / 2;
    if (values == 3 && c == 1) return n / 3;
    if (values == 3 && c == 2) return 2 * n / 3;
    return 0;
}

size_t MultiElectrodeCapacity(int values, size_t n) { return values >= 1 && values <= 3 ? n / size_t(values) : 0; }

} // namespace qrx

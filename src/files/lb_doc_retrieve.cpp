// File > Retrieve: the last run's retrieve file becomes the present data, shown and unsaved;
// the same at start-up when "Save retrieve data during run" is on. Beside it the readers of
// the multi-electrode retrieve file and of the per-channel retrieve files.
//
// The file is read completely before the document changes: the run date, the technique and
// the header wait in locals, and the records go into the raw arrays only once each record was
// read whole. A file that yields no point therefore leaves the present set, its technique and
// the data as they were.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>

#include "commands/command_ids.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/retrieve_layout.h"
#include "files/retrieve_reader.h"
#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/text/codec.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "techniques/param_sm_c.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

constexpr uint32_t kErrorNoData = 29;    // "No experimental data retrieved."
constexpr uint32_t kErrorTechnique = 30; // "Invalid technique for this model."
constexpr const char* kReadingTitle = "Retrieval Unsaved";
constexpr int32_t kAllSegments = 14;
constexpr int kChannelTextField = 200;                 // bytes of the channel file's text field
constexpr int kChannelTextMax = kChannelTextField - 2; // room left for a terminator
constexpr int kChannelParamCount = 41;
constexpr uint32_t kStepCountPar = 10; // m_par 10: the steps of a step technique

// Closes the document's retrieve file when the call ends, however it ends.
class RetrieveFileScope {
public:
    explicit RetrieveFileScope(CLbDoc& doc) : doc_(doc) {}
    ~RetrieveFileScope() { Close(); }
    RetrieveFileScope(const RetrieveFileScope&) = delete;
    RetrieveFileScope& operator=(const RetrieveFileScope&) = delete;

    bool Open(const std::string& path)
    {
        Close();
        doc_.m_retrieveFile = std::fopen(path.c_str(), "rb");
        if (!doc_.m_retrieveFile) return false;
        // A folder or a device of that name opens but is no file to read.
        struct stat st {};
        if (::fstat(::fileno(doc_.m_retrieveFile), &st) != 0 || !S_ISREG(st.st_mode)) {
            Close();
            return false;
        }
        std::setvbuf(doc_.m_retrieveFile, nullptr, _IOFBF, size_t(1) << 16);
        return true;
    }
    void Close()
    {
        if (doc_.m_retrieveFile) std::fclose(doc_.m_retrieveFile);
        doc_.m_retrieveFile = nullptr;
    }

private:
    CLbDoc& doc_;
};

bool ReadWord(CLbDoc& doc, uint32_t& word) { return doc.ReadRetrieveValue(&word) == 4; }

bool ReadInt(CLbDoc& doc, int32_t& value) { return doc.ReadRetrieveValue(&value) == 4; }

// Reads `count` words; false when the file ended first (the rest stay as they were).
bool ReadWords(CLbDoc& doc, uint32_t* words, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        if (!ReadWord(doc, words[k])) return false;
    return true;
}

// Points a data array of the document may take: g_nDataLength, bounded by the arrays held.
size_t DataLength(const CLbDoc& doc)
{
    const size_t n = size_t(std::max<int32_t>(g_nDataLength, 0));
    return std::min({n, doc.m_pXRaw.size(), doc.m_pYRaw.size(), doc.m_pY2Raw.size()});
}

// A channel array of at least `n` points; false when memory is short.
bool EnsureLength(ZeroedFloatArray& a, size_t n)
{
    if (a.size() >= n) return true;
    try {
        a = ZeroedFloatArray(n); // zeros without writing a page
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// What the start of a retrieve file told before anything was changed.
struct RetrieveStart {
    int32_t date[6] = {}; // year, month, day, hour, minute, second
    TechniqueId technique = 0;
};

// The checks before a retrieve file is read: run, circuit editor and present technique; the
// file (error 29 when missing or unreadable, when the user asked for the retrieve); its mark;
// the technique (error 30); the question before unsaved data are replaced. True when the
// header may be read next.
bool BeginRetrieve(CLbDoc& doc, RetrieveFileScope& file, RetrieveStart& start, bool askedFor = true)
{
    if (doc.m_bRunning || g_bCircuitEditorMode || doc.m_presentParams.m_nTechnique == TECH_SWG) return false;
    const std::string path = platform::RetrievePath();
    if (!FileExists(path) || !file.Open(path)) {
        if (askedFor) doc.ShowError(kErrorNoData);
        return false;
    }
    int32_t mark = 0;
    if (!ReadInt(doc, mark) || mark != kRetrieveVersionMark) return false;
    for (int32_t& v : start.date) ReadInt(doc, v);
    ReadInt(doc, start.technique);
    if (!IsSelectableTechnique(start.technique)) {
        doc.ShowError(kErrorTechnique);
        return false;
    }
    return MayDropPresentData(doc, kDataOverriddenText);
}

// The run becomes the present technique: names, the defaults of a new experiment of it, the
// title while reading, and the run's date and time. The retrieve read its `curves` curves of
// `points` points into the front of the raw arrays already; the rest of the data before goes.
void AcceptTechnique(CLbDoc& doc, const RetrieveStart& start, int curves, size_t points)
{
    ParamSet& p = doc.m_presentParams;
    // The present flags, not the file's.
    doc.TakeTechniqueNames(start.technique, p.m_bPolarographic, p.m_bStripping);
    p.m_nTechnique = start.technique;
    g_nCurrentTechnique = start.technique;
    doc.ResetData();
    BeginNewDataSet(doc, size_t(std::max(curves, 1)) * points);
    NameUnsavedDataSet(doc, kReadingTitle);
    int32_t* date[6] = {&p.m_nRunYear, &p.m_nRunMonth, &p.m_nRunDay, &p.m_nRunHour, &p.m_nRunMinute, &p.m_nRunSecond};
    for (int k = 0; k < 6; ++k) *date[k] = start.date[k];
}

// Where the run's data came from, from the run record of the header: an experiment (runs
// alone write the retrieve file), on the instrument and the source the record names, and
// dated at the run's end as the run's own data are. A file without the record (written
// before it existed) names no instrument (model 0) and keeps the run's start as its date; one
// whose run never ended names its instrument and keeps its start. What the run measured at its
// end (the deposition charge) is the file's or none, never that of the data shown before.
void RestoreRunRecord(ParamSet& p, const std::array<uint32_t, kRetrieveHeaderWords>& header)
{
    const auto I = [&](int word) { return std::bit_cast<int32_t>(header[size_t(word)]); };
    const auto F = [&](int word) { return std::bit_cast<float>(header[size_t(word)]); };
    const int32_t record = I(kRetrieveRunRecordWord);
    p.m_bSourceExperiment = 1;
    p.m_bSourceSimulation = 0;
    p.m_bSourceFit = 0;
    p.m_nProgramVersion = g_nProgramVersion;
    // An older file names no instrument: model 0, as a data file that recorded none, rather
    // than the model of the data shown before.
    p.m_nDataModel = p.m_nModelSuffix = p.m_nRomVersion = 0;
    p.m_bSourceDummy = p.m_bFourElectrode = 0;
    p.m_fDepositionCharge = 0.0f;
    if (IsRunRecordStart(record)) {
        p.m_nDataModel = I(kRetrieveModelWord);
        p.m_nModelSuffix = I(kRetrieveModelExtWord);
        p.m_nRomVersion = I(kRetrieveInstrumentVersionWord);
        const int32_t source = I(kRetrieveSourceWord);
        p.m_bSourceDummy = (source & kRetrieveSourceDummyCell) ? 1 : 0;
        p.m_bFourElectrode = (source & kRetrieveSourceFourElectrode) ? 1 : 0;
    }
    if (IsRunRecordEnd(record)) {
        int32_t* date[6] = {&p.m_nRunYear, &p.m_nRunMonth,  &p.m_nRunDay,
                            &p.m_nRunHour, &p.m_nRunMinute, &p.m_nRunSecond};
        for (int k = 0; k < 6; ++k) *date[k] = I(kRetrieveEndDateWord + k);
        p.m_fDepositionCharge = F(kRetrieveChargeWord);
        if (p.m_nTechnique == TECH_CP) p.m_fRunResult1 = F(kRetrieveSecondIntervalWord);
    }
}

// The noise and impedance modes the run measured in, from a file that describes its records
// (a mode this program has not is none: the technique's default stays).
void RestoreRunModes(ParamSet& p, const std::array<uint32_t, kRetrieveHeaderWords>& header)
{
    const auto I = [&](int word) { return std::bit_cast<int32_t>(header[size_t(word)]); };
    const int32_t noise = I(kRetrieveNoiseModeWord), impedance = I(kRetrieveImpedanceModeWord);
    if (noise >= 0 && noise <= 2) p.m_nEcnMode = noise;
    if (impedance >= 0 && impedance <= 2) p.m_nImpedanceMode = impedance;
}

// The segment ends of a step-sweep run: entry k is the sum of the first k + 1 counts, within
// the `points` read (a count below 0 is none; a run stopped early counted points it never
// logged).
void StoreSegmentEnds(CLbDoc& doc, const std::array<uint32_t, kRetrieveSegmentCounts>& counts, size_t points)
{
    size_t sum = 0;
    for (int k = 0; k < kRetrieveSegmentCounts; ++k) {
        const size_t count =
            platform::TruncOr<size_t>(double(std::bit_cast<int32_t>(counts[size_t(k)])), 0, 0, SIZE_MAX);
        sum = std::min(sum + count, points);
        const auto end = int32_t(std::min<size_t>(sum, size_t(std::numeric_limits<int32_t>::max())));
        doc.m_presentParams.m_nPartEnd[k] = end;
        doc.m_displayedParams.m_nPartEnd[k] = end;
    }
    // The present selection and the document's display choice show every segment.
    doc.m_presentParams.m_nDisplayMode = kAllSegments;
    doc.m_nDisplayMode = doc.m_nDisplayModeAlt = kAllSegments;
}

// The end of a retrieve that found points: points per step (from the file where it says them,
// `stepPointsKnown`), then (but for SWG, whose data stay in the present set unshown) the display
// of the data as unsaved.
void FinishRetrieve(CLbDoc& doc, size_t points, bool stepPointsKnown = false)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nPointCount = int32_t(points);
    // A file that does not say how many points each step of chronoamperometry or
    // chronocoulometry took gives half the points to each of two steps.
    if ((p.m_nTechnique == TECH_CA || p.m_nTechnique == TECH_CC) && !stepPointsKnown)
        p.m_nPointsPerSegment = int32_t(points / 2);
    // The retrieved X are described as the run's own were: as its saved file gives them back.
    SettleDataSetX(doc);
    if (p.m_nTechnique == TECH_SWG) return;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = int32_t(points);
    doc.ResetPlotModes();
    doc.CommitSetupToData();
    doc.PrepareDisplayData();
    doc.m_bDataSaved = 0;
    doc.m_bImpRunCarryOver = 0; // the next impedance run sends its tables again
    NameUnsavedDataSet(doc, kRetrievedTitle);
    doc.UpdateAllViews();
}

// The records of a run's retrieve file into the raw arrays, packed into the multi-curve
// layout; the points stored.
size_t ReadRunRecords(CLbDoc& doc, const RetrieveRecordForm& form, size_t recordLimit)
{
    const size_t n = DataLength(doc);
    const int curves = form.values - 1;
    if (curves < 1 || curves > 6) return 0; // no record this reader can place
    RetrieveCurve to[6];
    size_t at[6] = {};
    for (int c = 0; c < curves; ++c) {
        at[c] = RetrieveCurveOffset(curves, c, n);
        to[c] = RetrieveCurve{doc.m_pYRaw.data(), at[c]};
    }
    RetrieveReadPlan plan;
    plan.kind = form.kind;
    plan.x = doc.m_pXRaw.data();
    plan.curves = to;
    plan.curveCount = curves;
    plan.capacity = RetrieveCapacity(curves, n);
    // The run halved its points at its own capacity; where the arrays hold that many, so
    // does the reader, and the points are the run's.
    if (form.compactAt >= 2 && form.compactAt <= plan.capacity) plan.capacity = form.compactAt;
    plan.recordLimit = recordLimit;
    plan.group = form.group;
    plan.latestCurves = form.latestCurves;
    plan.negatedCurves = form.negatedCurves;
    plan.laterOfPair = form.laterOfPair;
    const size_t points = ReadRetrieveRecords(doc, plan).points;
    if (curves > 1) PackRetrieveCurves(doc.m_pXRaw.data(), doc.m_pYRaw.data(), at, curves, points);
    return points;
}

// A triple pulse amperometry run that steps its third potential logs each cycle's time, while
// its data hold the potential of the cycle: the time t of cycle c is c times the period (the
// sum of the three step times), and the potential of cycle c is E3 moved c increments toward
// Final E. The `points` X values of each of the `curves` blocks become those potentials, as
// the run computed them.
void PlaceSteppedPotentials(CLbDoc& doc, const std::array<uint32_t, kRetrieveHeaderWords>& header, int curves,
                            size_t points)
{
    const auto F = [&](int word) { return std::bit_cast<float>(header[size_t(word)]); };
    const float incr = F(kRetrieveIncrEWord);
    if (incr == 0.0f) return; // against time: the logged X are the data's
    float period = 0.0f;
    for (int word : kRetrieveTpaStepTimeWords) period += F(word);
    if (!(period > 0.0f)) return;
    const float e3 = F(kRetrieveTpaStepEWord);
    const float direction = e3 < F(kRetrieveFinalEWord) ? 1.0f : -1.0f;
    for (int c = 0; c < std::max(curves, 1); ++c)
        for (size_t i = 0; i < points; ++i) {
            float& x = doc.m_pXRaw[size_t(c) * points + i];
            const double cycle = std::nearbyint(double(x) / double(period));
            x = e3 + direction * incr * float(cycle);
        }
}

// Entry k of a channel file's parameter table in the channel's slot; nullptr outside the
// table.
float* ChannelParam(ChannelSlot& s, int k)
{
    if (k == 15) return &s.m_fFurtherParams[0];
    if (k >= 38 && k <= 40) return &s.m_fFurtherParams[k - 37];
    if (k >= 2 && k <= 7) return &s.m_fStepE[k - 2];
    if (k >= 8 && k <= 13) return &s.m_fSegInitE[k - 8];
    if (k >= 24 && k <= 29) return &s.m_fStepT[k - 24];
    if (k >= 30 && k <= 35) return &s.m_fSegFinalE[k - 30];
    switch (k) {
    case 0: return &s.m_fInitE;
    case 1: return &s.m_fFinalE;
    case 14: return &s.m_fSampleInterval;
    case 16: return &s.m_fRunTime;
    case 17: return &s.m_fCurrent;
    case 18: return &s.m_fCurrent2;
    case 19: return &s.m_fHighE;
    case 20: return &s.m_fLowE;
    case 21: return &s.m_fScanRate;
    case 22: return &s.m_fHighEHoldTime;
    case 23: return &s.m_fLowEHoldTime;
    case 36: return &s.m_fInitPN;
    case 37: return &s.m_fSegments;
    default: return nullptr;
    }
}

void SkipWords(CLbDoc& doc, int count)
{
    uint32_t scratch = 0;
    for (int k = 0; k < count; ++k) ReadWord(doc, scratch);
}

// Bytes left in the open file from the present position.
int64_t BytesLeft(std::FILE* f)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end > here ? int64_t(end - here) : 0;
}

// The hold currents a run that ended counts behind its last record (0 for any other file).
size_t HoldCount(const std::array<uint32_t, kRetrieveHeaderWords>& header)
{
    if (!IsRunRecordEnd(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord]))) return 0;
    return platform::TruncOr<size_t>(double(std::bit_cast<int32_t>(header[kRetrieveHoldCountWord])), 0, 0, SIZE_MAX);
}

// Where entry `key` (kind << 16 | index) of a parameter block goes: the field of the present
// set and the entry of it. False for an entry the run never writes: a kind this program does
// not write, or an index past the entries of its field (the run writes every entry of a
// data-file record, and no other). The one bound of every entry a block stores.
struct BlockEntry {
    RetrieveTarget target = RetrieveTarget::None;
    bool segmentEnd = false; // m_nPartEnd[index], which the header has no slot for
    int16_t index = 0;
};

template <auto Field>
constexpr size_t kEntriesOf = std::extent_v<std::remove_reference_t<decltype(ParamSet{}.*Field)>>;

// Each kind a run writes: the field it goes to and the entries the field has.
struct BlockKind {
    uint32_t kind;
    RetrieveTarget target;
    size_t entries;
};
constexpr BlockKind kBlockKinds[] = {
    {kRetrieveParamOpt, RetrieveTarget::Opt, size_t(kDataOptCount)},
    {kRetrieveParamHdr, RetrieveTarget::Hdr, size_t(kDataHdrCount)},
    {kRetrieveParamPar, RetrieveTarget::Par, size_t(kDataParCount)},
    {kRetrieveParamStepE, RetrieveTarget::StepE, kEntriesOf<&ParamSet::m_fStepE>},
    {kRetrieveParamStepT, RetrieveTarget::StepT, kEntriesOf<&ParamSet::m_fStepT>},
    {kRetrieveParamSweepFrom, RetrieveTarget::SweepFrom, kEntriesOf<&ParamSet::m_fSegInitE>},
    {kRetrieveParamSweepTo, RetrieveTarget::SweepTo, kEntriesOf<&ParamSet::m_fSegFinalE>},
    {kRetrieveParamSweepAux, RetrieveTarget::SweepAux, kEntriesOf<&ParamSet::m_fSegScanRate>},
    {kRetrieveParamSegEnd, RetrieveTarget::None, kEntriesOf<&ParamSet::m_nPartEnd>},
    {kRetrieveParamE2Diff, RetrieveTarget::E2DiffScan, 1},
};

bool BlockEntryOf(uint32_t key, BlockEntry& entry)
{
    const uint32_t kind = key >> kRetrieveParamKindShift;
    const uint32_t index = key & kRetrieveParamIndexMask;
    for (const BlockKind& k : kBlockKinds) {
        if (k.kind != kind) continue;
        if (index >= k.entries) return false;
        entry.target = k.target;
        entry.segmentEnd = kind == kRetrieveParamSegEnd;
        entry.index = int16_t(index);
        return true;
    }
    return false;
}

bool IsBlockEntry(uint32_t key)
{
    BlockEntry entry;
    return BlockEntryOf(key, entry);
}

// The run's parameter block at the end of the file, as the header of a run that ended counts
// its entries (two words each); the file stays where it was. False when the count is not the
// block that follows: a count none the run can have written, more words than the file holds,
// an entry the run never writes (the count reaches back into the records), or an entry just
// before the block (the count leaves the block's first entries to be read as records). The
// file then contradicts itself.
bool ReadParamBlock(CLbDoc& doc, const std::array<uint32_t, kRetrieveHeaderWords>& header,
                    std::vector<uint32_t>& block)
{
    block.clear();
    if (!IsRunRecordEnd(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord]))) return true;
    const int32_t entries = std::bit_cast<int32_t>(header[kRetrieveParamBlockWord]);
    if (entries == 0) return true;
    if (entries < 0 || entries > kRetrieveParamBlockMax) return false;
    std::FILE* f = doc.m_retrieveFile;
    const long here = std::ftell(f);
    const size_t words = 2 * size_t(entries);
    const size_t left = size_t(BytesLeft(f) / 4);
    if (here < 0 || left < words) return false;
    // The pair before the block, where the data before it hold one.
    const size_t before = left >= words + 2 ? 2 : 0;
    bool whole = std::fseek(f, -long(4 * (words + before)), SEEK_END) == 0;
    std::vector<uint32_t> read(words + before);
    for (size_t k = 0; whole && k < read.size(); ++k) whole = ReadWord(doc, read[k]);
    whole = std::fseek(f, here, SEEK_SET) == 0 && whole;
    if (!whole) return false;
    if (before > 0 && IsBlockEntry(read[0])) return false;
    for (size_t k = before; k < read.size(); k += 2)
        if (!IsBlockEntry(read[k])) return false;
    block.assign(read.begin() + std::ptrdiff_t(before), read.end());
    return true;
}

// Whether entry (`kind`, `index`) of a parameter block goes into the present set: the
// entries that describe the data read (their technique, their points, the data version) are
// the retrieve's own.
bool TakesBlockEntry(uint32_t kind, uint32_t index)
{
    if (kind == kRetrieveParamHdr)
        switch (index) {
        case 0:  // technique
        case 5:  // data version
        case 38: // points
        case 39: // extra points
        case 40:
        case 41:
        case 43: // first and last display index
        case 44: return false;
        default: return true;
        }
    return !(kind == kRetrieveParamOpt && index == 55); // extra points held
}

// Whether the entries of a block kind hold floats (the others hold ints).
bool IsFloatKind(uint32_t kind)
{
    return kind >= kRetrieveParamPar && kind <= kRetrieveParamSweepAux;
}

// The float value of the block's entry `kind`, `index` that a reader takes: false where the
// block has none, or one that is no number or an infinity (no run writes one).
bool BlockFloat(const std::vector<uint32_t>& block, uint32_t kind, uint32_t index, float& value)
{
    const uint32_t key = kind << kRetrieveParamKindShift | index;
    for (size_t k = 0; k + 1 < block.size(); k += 2)
        if (block[k] == key && std::isfinite(std::bit_cast<float>(block[k + 1]))) {
            value = std::bit_cast<float>(block[k + 1]);
            return true;
        }
    return false;
}

// The run's parameters from its block over the values the header gave (the step ends as the
// run's data set keeps them, as its saved file does). A float that is no number or an
// infinity is none a run writes: the header's value stays.
void StoreParamBlock(ParamSet& p, const std::vector<uint32_t>& block)
{
    for (size_t k = 0; k + 1 < block.size(); k += 2) {
        BlockEntry entry;
        if (!BlockEntryOf(block[k], entry)) continue;
        const uint32_t kind = block[k] >> kRetrieveParamKindShift;
        if (!TakesBlockEntry(kind, uint32_t(entry.index))) continue;
        const uint32_t value = block[k + 1];
        if (IsFloatKind(kind) && !std::isfinite(std::bit_cast<float>(value))) continue;
        if (entry.segmentEnd) p.m_nPartEnd[entry.index] = std::bit_cast<int32_t>(value);
        else StoreRetrieveSlot(p, RetrieveSlot{entry.target, entry.index}, value);
    }
}

// The hold currents a chronopotentiometry run wrote behind its last record, as the header of
// a run that ended counts them. `records` becomes the number of point records before them;
// the file stays where the records begin. Empty when the file holds none (or fewer values
// than the header counts: those are then read as records, as a file without holds is).
std::vector<float> ReadHoldCurrents(CLbDoc& doc, TechniqueId technique,
                                    const std::array<uint32_t, kRetrieveHeaderWords>& header,
                                    const RetrieveRecordForm& form, size_t tailWords, size_t& records)
{
    records = SIZE_MAX;
    std::vector<float> holds;
    const size_t count = HoldCount(header);
    if (technique != TECH_CP || count == 0 || form.values != 2) return holds;
    std::FILE* f = doc.m_retrieveFile;
    const long here = std::ftell(f);
    const size_t left = size_t(BytesLeft(f) / 4);
    const size_t words = left > tailWords ? left - tailWords : 0;
    // Checked against what the file holds before it becomes a size.
    if (here < 0 || words < count) return holds;
    records = (words - count) / size_t(form.values);
    if (std::fseek(f, here + long(4 * (words - count)), SEEK_SET) != 0) return holds;
    holds.resize(count);
    for (float& h : holds)
        if (doc.ReadRetrieveValue(&h) < 4) {
            holds.clear();
            break;
        }
    std::fseek(f, here, SEEK_SET);
    if (holds.empty()) records = SIZE_MAX;
    return holds;
}

// The hold currents behind the `points` potentials, on the time axis of the run's second
// interval, as the run's own data keep them.
void PlaceHoldCurrents(CLbDoc& doc, const std::vector<float>& holds, size_t points)
{
    if (holds.empty()) return;
    ParamSet& p = doc.m_presentParams;
    const size_t room = std::min(DataLength(doc), doc.m_pXRaw.size());
    size_t placed = 0;
    for (size_t q = 0; q < holds.size() && points + q < room; ++q, ++placed) {
        doc.m_pXRaw[points + q] = float(q + 1) * p.m_fRunResult1;
        doc.m_pYRaw[points + q] = holds[q];
    }
    p.m_bExtraData = 1;
    p.m_nExtraPoints = int32_t(placed);
    doc.m_bCpCurrentPane = 1;
}

} // namespace

int CLbDoc::ReadRetrieveValue(void* value)
{
    if (!m_retrieveFile || !value) return 0;
    unsigned char b[4];
    const size_t got = fread_unlocked(b, 1, sizeof b, m_retrieveFile);
    if (got < sizeof b) return int(got);
    const uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    std::memcpy(value, &word, sizeof word);
    return 4;
}

namespace {

// The header slots that a file with a run record fills with the run's stored impedance words,
// not with the impedance bands their record entries are: such a file gives its bands in its
// parameter block, or not at all.
constexpr int kImpedanceWordSlots[] = {53, 54, 55, 56};

// The present set of a retrieved run: the header's slots, the record's second curve, the run
// record and modes, then the run's own parameter block over all of them.
void RestoreParameters(ParamSet& p, const std::array<uint32_t, kRetrieveHeaderWords>& header,
                       const RetrieveRecordForm& form, const std::vector<uint32_t>& block)
{
    const bool runRecord = IsRunRecordStart(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord]));
    const auto& slots = RetrieveHeaderSlots();
    for (size_t k = 8; k < slots.size(); ++k) {
        if (runRecord && std::find(std::begin(kImpedanceWordSlots), std::end(kImpedanceWordSlots), int(k)) !=
                             std::end(kImpedanceWordSlots))
            continue;
        StoreRetrieveSlot(p, slots[k], header[k]);
    }
    p.m_bSecondChannel = form.secondCurve;
    // The curves the pulse amperometry data show follow the file alone, as the run sets them
    // (not what the data before had): the second current of two channels; the four currents
    // of the double differential run only where its parameters say so.
    p.m_bDpaDual = p.m_nTechnique == TECH_DPA ? p.m_bSecondChannel : 0;
    p.m_bDdpaFull = 0;
    RestoreRunRecord(p, header);
    if (form.described) RestoreRunModes(p, header);
    StoreParamBlock(p, block);
}

// Whether a file says the run's points per step: a run that ended wrote them over its header,
// and its parameter block holds them.
bool SaysStepPoints(const std::array<uint32_t, kRetrieveHeaderWords>& header, const std::vector<uint32_t>& block)
{
    return !block.empty() || IsRunRecordEnd(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord]));
}

// Whether the steps of a chronoamperometry or chronocoulometry set fit `records` records, where
// the file says the points per step: every step holds at least one point and the steps fit
// the data arrays (the run plans its steps and its points per step within them), and the run
// logs no more records than its steps hold. A step count of the parameter block is a count of
// steps; one of the header that is none (below 1, as a file made without it holds) says
// nothing of the records.
bool StepsFitRecords(const CLbDoc& doc, const ParamSet& p, const std::vector<uint32_t>& block, size_t records)
{
    const double length = double(DataLength(doc));
    const int64_t perStep = p.m_nPointsPerSegment;
    if (perStep < 1 || double(perStep) > length) return false;
    const double steps = std::isfinite(p.m_fSegments) ? std::trunc(double(p.m_fSegments) + 0.001) : 0.0;
    float blockSteps = 0.0f;
    if (BlockFloat(block, kRetrieveParamPar, kStepCountPar, blockSteps) && steps < 1.0) return false;
    if (steps < 1.0) return true;
    return steps * double(perStep) <= length && double(records) <= steps * double(perStep);
}

// Why a file cannot be the record of a run: its layout words contradict each other, the
// technique or the records, so that what it would show is not all in it (a second channel
// or an auxiliary signal in records without a place for it, hold currents behind records of
// another width or beyond the file, a parameter block in a file whose run record has no end,
// the only record that counts one), or its records hold values that no curve of the data it
// makes shows and no loop of its technique logs (a width word beyond the records, which
// would read one record's potential as the next one's current), or its parameters do not fit
// its records (the points per step and the steps of a step technique). False when the file
// holds together; `block` is its parameter block. The file is judged on the data set it makes
// by itself, a new experiment of its technique with the file's words, whatever the window held
// before: one file gets one answer in every window.
//
// An auxiliary signal the file claims on records whose width holds none (as earlier versions
// wrote the claim for any loop) gives way to the width where the records agree with it: a run
// that ended left whole records; one that never ended may have stopped inside its last record,
// which is not read. `auxGivesWay` says so, and the data then claim no signal.
bool LayoutContradicts(CLbDoc& doc, TechniqueId technique, const std::array<uint32_t, kRetrieveHeaderWords>& header,
                       const RetrieveRecordForm& form, const std::vector<uint32_t>& block, bool& auxGivesWay)
{
    auxGivesWay = false;
    const int curves = form.values - 1;
    if (form.described && form.secondCurve && curves < 2) return true;
    // The count of the parameter block is written after the run's end alone: a block that
    // follows the records of a run without an end would read as further records.
    const bool ended = IsRunRecordEnd(std::bit_cast<int32_t>(header[kRetrieveRunRecordWord]));
    if (!ended && header[kRetrieveParamBlockWord] != 0) return true;
    const size_t holds = HoldCount(header);
    const size_t left = size_t(BytesLeft(doc.m_retrieveFile) / 4);
    if (holds > 0) {
        if (technique != TECH_CP || form.values != 2) return true;
        if (left < block.size() || left - block.size() < holds) return true;
    }
    // The words of the records: what the file holds before the parameter block and the hold
    // currents, after the segment counts.
    const size_t tail = block.size() + holds + (form.segmentCounts ? size_t(kRetrieveSegmentCounts) : 0);
    const size_t recordWords = left > tail ? left - tail : 0;
    // The layout words a new experiment leaves (the first electrode on and no other, no
    // processing, no second channel, auxiliary or QCM signal), then the file's.
    ParamSet made;
    made.m_nTechnique = technique;
    made.m_bElectrodeOn[0] = 1;
    RestoreParameters(made, header, form, block);
    DataCurves c = CurvesOfDataSet(made);
    const auto claimsMore = [&] { return c.y > std::max(curves, 0) || c.z > 0 || c.w > 0; };
    if (claimsMore() && made.m_bAuxSignal != 0 && form.described && curves >= 1 &&
        (!ended || recordWords % size_t(form.values) == 0)) {
        made.m_bAuxSignal = 0;
        c = CurvesOfDataSet(made);
        auxGivesWay = !claimsMore();
    }
    if (claimsMore()) return true;
    if (curves > std::max(c.y, RetrieveNarrowestRecord(technique) - 1)) return true;
    if ((technique == TECH_CA || technique == TECH_CC) && SaysStepPoints(header, block) && form.values > 0)
        return !StepsFitRecords(doc, made, block, recordWords / size_t(form.values));
    return false;
}

// The last run's data from the retrieve file. File > Retrieve is `askedFor`; a new document
// retrieves on its own and says nothing when there is nothing to retrieve (no file, or a file
// without a whole point): the user opening another file or starting afresh asked for none.
// A file that contradicts itself is refused as one without a point.
void RetrieveLastRun(CLbDoc& doc, bool askedFor)
{
    RetrieveFileScope file(doc);
    RetrieveStart start;
    if (!BeginRetrieve(doc, file, start, askedFor)) return;

    std::array<uint32_t, kRetrieveHeaderWords> header{};
    const bool headerWhole = ReadWords(doc, header.data() + 8, header.size() - 8);
    const RetrieveRecordForm form = RetrieveRecordFormFor(start.technique, header.data());
    std::vector<uint32_t> block;
    size_t points = 0;
    std::array<uint32_t, kRetrieveSegmentCounts> counts{};
    std::vector<float> holds;
    bool auxGivesWay = false;
    if (headerWhole && ReadParamBlock(doc, header, block) &&
        !LayoutContradicts(doc, start.technique, header, form, block, auxGivesWay)) {
        size_t records = SIZE_MAX;
        holds = ReadHoldCurrents(doc, start.technique, header, form, block.size(), records);
        if (!form.segmentCounts || ReadWords(doc, counts.data(), counts.size())) {
            // The parameter block after the records is none of them.
            const size_t left = size_t(BytesLeft(doc.m_retrieveFile) / 4);
            if (records == SIZE_MAX && !block.empty() && form.values > 0)
                records = (left > block.size() ? left - block.size() : 0) / size_t(form.values);
            points = ReadRunRecords(doc, form, records);
        }
        if (start.technique == TECH_TPA) PlaceSteppedPotentials(doc, header, form.values - 1, points);
    }
    file.Close();

    if (points == 0) {
        if (askedFor && start.technique != TECH_SWG) doc.ShowError(kErrorNoData);
        return;
    }

    AcceptTechnique(doc, start, form.values - 1, points);
    ParamSet& p = doc.m_presentParams;
    const std::vector<uint32_t> none;
    RestoreParameters(p, header, form, none);
    PlaceHoldCurrents(doc, holds, points);
    if (form.integerSegmentCount) p.m_nLastSegment = platform::TruncInt(p.m_fSegments);
    if (form.segmentCounts) StoreSegmentEnds(doc, counts, points);

    // The sensitivity snaps to its decade, as a parameter record of the technique does it.
    CParamSmC snap;
    snap.m_nTechnique = start.technique;
    snap.m_fSensitivity = p.m_fSensitivity;
    snap.SetSensitivityIndex();
    p.m_fSensitivity = snap.m_fSensitivity;
    p.m_nSensIndex = snap.m_nSensIndex;

    // The run's own parameters, where the file has them, over everything derived above, and
    // the settings the run used beside them.
    StoreParamBlock(p, block);
    if (auxGivesWay) p.m_bAuxSignal = 0;
    TakeRunSettingsFromSet(doc, p);
    FinishRetrieve(doc, points, SaysStepPoints(header, block));
}

} // namespace

void CLbDoc::OnRetrieve() { RetrieveLastRun(*this, true); }

void CLbDoc::RetrieveMultiElectrode()
{
    RetrieveFileScope file(*this);
    RetrieveStart start;
    if (!BeginRetrieve(*this, file, start)) return;

    std::array<uint32_t, kMultiElectrodeHeaderWords> header{};
    const bool headerWhole = ReadWords(*this, header.data() + 8, header.size() - 8);
    const RetrieveRecordForm form = MultiElectrodeFormFor(start.technique);
    std::array<uint32_t, kRetrieveSegmentCounts> counts{};
    const bool countsWhole = !form.segmentCounts || (headerWhole && ReadWords(*this, counts.data(), counts.size()));
    const int32_t layout = std::bit_cast<int32_t>(header[65]);
    const bool blocks = layout == 1;

    // The active electrodes and their arrays: electrode 1 in the raw Y array, electrode k in
    // the Y array of channel k.
    const size_t n = DataLength(*this);
    std::vector<float*> arrays;
    bool arraysHeld = true;
    for (int e = 1; e <= kMultiElectrodeCount; ++e) {
        const bool active = header[size_t(22 + e)] != 0 || (e >= 2 && header[size_t(29 + e)] != 0);
        if (!active) continue;
        if (e == 1) {
            arrays.push_back(m_pYRaw.data());
        } else {
            ZeroedFloatArray& y = m_channels[e - 1].m_pY;
            arraysHeld = arraysHeld && EnsureLength(y, n);
            arrays.push_back(y.data());
        }
    }

    const int values = form.values;
    size_t at[3] = {};
    for (int v = 0; v < values; ++v) at[v] = MultiElectrodeCurveOffset(values, v, n);
    RetrieveReadPlan plan;
    plan.kind = form.kind;
    plan.x = m_pXRaw.data();
    plan.capacity = MultiElectrodeCapacity(values, n);
    std::vector<RetrieveCurve> curves;
    std::vector<size_t> pointsOf(arrays.size(), 0);
    size_t points = 0;
    if (headerWhole && countsWhole && arraysHeld && !arrays.empty() && n > 0) {
        if (!blocks) {
            for (float* y : arrays)
                for (int v = 0; v < values; ++v) curves.push_back(RetrieveCurve{y, at[v]});
            plan.curves = curves.data();
            plan.curveCount = int(curves.size());
            points = ReadRetrieveRecords(*this, plan).points;
            std::fill(pointsOf.begin(), pointsOf.end(), points);
        } else {
            // One block per electrode, each ended by a record of zeros; the first block sets
            // the point count.
            plan.zeroRecordEnds = true;
            for (size_t e = 0; e < arrays.size(); ++e) {
                curves.clear();
                for (int v = 0; v < values; ++v) curves.push_back(RetrieveCurve{arrays[e], at[v]});
                plan.curves = curves.data();
                plan.curveCount = values;
                pointsOf[e] = ReadRetrieveRecords(*this, plan).points;
                if (e == 0) points = pointsOf[e];
            }
        }
    }
    file.Close();
    if (values > 1)
        for (size_t e = 0; e < arrays.size(); ++e)
            PackRetrieveCurves(e == 0 ? m_pXRaw.data() : nullptr, arrays[e], at, values, pointsOf[e]);

    if (points == 0) {
        if (start.technique != TECH_SWG) ShowError(kErrorNoData);
        return;
    }

    AcceptTechnique(*this, start, values, points);
    ParamSet& p = m_presentParams;
    const auto& slots = MultiElectrodeHeaderSlots();
    for (size_t k = 8; k < slots.size(); ++k) StoreRetrieveSlot(p, slots[k], header[k]);
    // The file holds no run record: its data are an experiment's on no named instrument, as a
    // run's file written before the record existed, and nothing of the data shown before says
    // where they came from.
    RestoreRunRecord(p, {});
    p.m_bSequential = layout;
    if (form.integerSegmentCount) p.m_nLastSegment = platform::TruncInt(p.m_fSegments);
    if (form.segmentCounts) StoreSegmentEnds(*this, counts, points);
    FinishRetrieve(*this, points);
}

void CLbDoc::RetrieveChannels()
{
    for (int c = 1; c <= kChannelCount; ++c) {
        const std::string path = platform::ModuleStem() + "_" + std::to_string(c) + ".tmp";
        if (!FileExists(path)) continue;
        RetrieveFileScope file(*this);
        if (!file.Open(path)) {
            ShowError(kErrorNoData);
            continue;
        }
        RetrieveChannelFile(c - 1);
    }
    OnChannel1();
}

void CLbDoc::RetrieveChannelFile(int channel)
{
    if (channel < 0 || channel >= kChannelCount || !m_retrieveFile) return;
    RetrieveFileScope file(*this); // closes the file however this ends
    ChannelSlot& s = m_channels[channel];
    ParamSet& p = m_presentParams;

    // The text: a length, then that many bytes of UTF-16. The field keeps 198 of them (room
    // for a terminator) and whole characters only; the rest is skipped.
    int32_t length = 0;
    ReadInt(*this, length);
    if (length < 0 || length > BytesLeft(m_retrieveFile)) {
        ShowError(kErrorNoData);
        return;
    }
    if (length > 0) {
        char field[kChannelTextField] = {};
        const size_t take = size_t(std::min(length, kChannelTextMax)) & ~size_t(1);
        if (fread_unlocked(field, 1, take, m_retrieveFile) != take) return;
        std::fseek(m_retrieveFile, long(length) - long(take), SEEK_CUR);
        size_t chars = 0;
        while (2 * chars < take && (field[2 * chars] != 0 || field[2 * chars + 1] != 0)) ++chars;
        p.m_strSerialNumber = platform::Utf16LeToUtf8(std::string_view(field, 2 * chars));
    }

    SkipWords(*this, 1);
    int32_t* date[6] = {&s.m_nRunYear, &s.m_nRunMonth, &s.m_nRunDay, &s.m_nRunHour, &s.m_nRunMinute, &s.m_nRunSecond};
    for (int32_t* v : date) ReadInt(*this, *v);
    ReadInt(*this, p.m_nRomVersion);
    ReadInt(*this, p.m_nProgramVersion);
    SkipWords(*this, 11);
    ReadInt(*this, s.m_nTechnique);
    ReadInt(*this, s.m_nSensIndex);
    ReadInt(*this, s.m_nSwitchBy);
    SkipWords(*this, 11);
    for (int k = 0; k < kChannelParamCount; ++k) {
        float value = 0.0f;
        if (ReadRetrieveValue(&value) == 4)
            if (float* to = ChannelParam(s, k)) *to = value;
    }
    SkipWords(*this, 10);

    if (!IsSelectableTechnique(s.m_nTechnique)) {
        ShowError(kErrorTechnique);
        return;
    }
    CTechName name;
    name.m_nId = s.m_nTechnique;
    name.Describe();
    s.m_strTechAbbrev = name.m_strAbbrev;
    s.m_strTechName = name.m_strName;
    s.m_strTitleText = kRetrievedTitle;
    s.m_nPointCount = 0;

    const size_t n = DataLength(*this);
    ZeroedFloatArray& y = s.m_pY;
    if (EnsureLength(s.m_pX, n) && EnsureLength(y, n)) {
        const RetrieveCurve curve{y.data(), 0};
        RetrieveReadPlan plan;
        plan.kind = RetrieveReadKind::Thinning;
        plan.x = s.m_pX.data();
        plan.curves = &curve;
        plan.curveCount = 1;
        plan.capacity = n;
        const RetrieveReadResult read = ReadRetrieveRecords(*this, plan);
        s.m_nPointCount = int32_t(read.points);
        // Every halving doubled the spacing of the points kept.
        s.m_fSampleInterval = std::ldexp(s.m_fSampleInterval, read.compactions);
    }
    p.m_bSourceExperiment = 1;
}

void RegisterDocumentRetrieveCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_RETRIEVE, [d] { d->OnRetrieve(); });
}

void InstallRetrieveReader()
{
    static class : public RetrieveRestorer {
        // A new document: nothing is said when there is nothing to retrieve.
        void Restore(CLbDoc& doc) override { RetrieveLastRun(doc, false); }
    } reader;
    SetRetrieveRestorer(&reader);
}

} // namespace qrx

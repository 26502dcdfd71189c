// A well-formed run's retrieve file built around the fuzzed words, so that every input reaches
// the parts a plain mutation of the bytes rarely keeps intact: the run record, the width words
// that choose the record form, the second interval and the hold currents behind the last
// record, and the run's parameter block behind everything. Each input is retrieved into a
// document made for it alone, and the oracle judges the file by its own words (not by the
// sketch it was built from, whose words the fuzzed ones may contradict): the retrieve stores
// no more points than the arrays take and leaves the file closed; an accepted file that
// counts a parameter block holds that block at its end and no more of it; an accepted
// chronopotentiometry run that ended with its holds counted gives back bit for bit the words
// its header counts before the block, at (q + 1) times the second interval; and a file that
// says how its records look, once accepted, holds every value it shows and shows every value
// it holds: no curve beyond the ones its records have (a second channel or an auxiliary signal
// of zeros), no record wider than its curves and its technique's records, each value of a
// curve one of that curve's record values (or, where the run averaged, within their range), no
// more points than its records, no hold currents read as records.
//
// The input, read front to back (missing bytes read as 0): the technique pick, the run record
// word, the width flags, the second interval, the number of further header words and each as a
// slot byte and a word, the number of record words and the words, the number of holds and the
// holds, then a byte that, when odd, replaces the hold count word by a fuzzed word, then a byte
// that, when odd, makes the header say how the run logs its records (and the words it takes),
// then a byte that picks a further technique (bit 2, then bits 3 and 4) and adds a parameter
// block (bit 0; bit 1: its count word fuzzed), then the block's entries: their number, and
// each as a kind byte, an index byte and a value word.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "document/retrieve_format.h"
#include "files/data_curves.h"
#include "fuzz/byte_reader.h"
#include "fuzz/retrieve_document.h"
#include "platform/paths/paths.h"
#include "techniques/technique_id.h"

namespace {

// Small arrays, so that holds and records often overrun them.
constexpr int32_t kFuzzDataLength = 64;

// The run a retrieve file describes. A word the run record gains is one member here and one
// line in BuildHeader.
struct RetrieveSketch {
    int32_t technique = qrx::TECH_CP;
    int32_t runRecord = qrx::kRunRecordEnd;
    uint32_t widthWords[6] = {}; // header words 13, 14, 16, 17, 20 and 24
    float secondInterval = 0.5f;
    std::vector<std::pair<int, uint32_t>> otherWords; // further header words, slot 8 and on
    std::vector<uint32_t> records;                    // the point records, word after word
    std::vector<float> holds;                         // behind the last record
    bool holdCountGiven = false;                      // the hold count word is `holdCount`,
    int32_t holdCount = 0;                            // not the number of holds
    // How the run says it logs its records; recordValues 0: the file does not say, as an older
    // one (the fuzzed further words may still fill those slots).
    int32_t recordValues = 0;
    int32_t recordKeep = 0;
    int32_t compactAt = 0;
    int32_t recordGroup = 0;
    int32_t twoChannel = 0;
    // The run's parameter block behind the holds: its entries (kind << 16 | index, value) and,
    // when given, a count word other than the number of entries.
    bool block = false;
    std::vector<std::pair<uint32_t, uint32_t>> blockEntries;
    bool blockCountGiven = false;
    uint32_t blockCount = 0;
};

constexpr int kWidthWordSlots[6] = {13, 14, 16, 17, 20, 24};

std::vector<uint32_t> BuildHeader(const RetrieveSketch& s)
{
    std::vector<uint32_t> header(qrx::kRetrieveHeaderWords, 0);
    const int32_t fixed[8] = {qrx::kRetrieveVersionMark, 2026, 3, 7, 14, 5, 9, s.technique};
    for (int k = 0; k < 8; ++k) header[size_t(k)] = uint32_t(fixed[k]);
    for (const auto& [slot, word] : s.otherWords) header[size_t(slot)] = word;
    for (int k = 0; k < 6; ++k) header[size_t(kWidthWordSlots[k])] = s.widthWords[k];
    header[qrx::kRetrieveRunRecordWord] = uint32_t(s.runRecord);
    header[qrx::kRetrieveSecondIntervalWord] = std::bit_cast<uint32_t>(s.secondInterval);
    header[qrx::kRetrieveHoldCountWord] = uint32_t(s.holdCountGiven ? s.holdCount : int32_t(s.holds.size()));
    if (s.recordValues != 0) {
        header[qrx::kRetrieveRecordValuesWord] = uint32_t(s.recordValues);
        header[qrx::kRetrieveRecordKeepWord] = uint32_t(s.recordKeep);
        header[qrx::kRetrieveCompactAtWord] = uint32_t(s.compactAt);
        header[qrx::kRetrieveRecordGroupWord] = uint32_t(s.recordGroup);
        header[qrx::kRetrieveTwoChannelWord] = uint32_t(s.twoChannel);
    }
    if (s.block)
        header[qrx::kRetrieveParamBlockWord] = s.blockCountGiven ? s.blockCount : uint32_t(s.blockEntries.size());
    return header;
}

std::string BuildRetrieveFile(const RetrieveSketch& s, const std::vector<uint32_t>& header)
{
    std::string bytes;
    const auto put = [&](uint32_t w) {
        for (int k = 0; k < 4; ++k) bytes.push_back(char(w >> (8 * k) & 0xFF));
    };
    for (uint32_t w : header) put(w);
    for (uint32_t w : s.records) put(w);
    for (float h : s.holds) put(std::bit_cast<uint32_t>(h));
    if (s.block)
        for (const auto& [entry, value] : s.blockEntries) {
            put(entry);
            put(value);
        }
    return bytes;
}

using Input = qrx::fuzz::ByteReader;

RetrieveSketch SketchFrom(Input& in)
{
    // Mostly chronopotentiometry, whose holds this target is about; the others read the run
    // record, the width words and the segment counts.
    constexpr qrx::TechniqueId kTechniques[] = {qrx::TECH_CP,  qrx::TECH_CP,  qrx::TECH_CP,  qrx::TECH_CP,
                                                qrx::TECH_CV,  qrx::TECH_IT,  qrx::TECH_IMP, qrx::TECH_SSF,
                                                qrx::TECH_TPA, qrx::TECH_DDPA};
    RetrieveSketch s;
    const uint8_t pick = in.Byte();
    s.technique = pick < 240 ? kTechniques[pick % std::size(kTechniques)] : int32_t(pick % 48);
    const uint8_t record = in.Byte();
    s.runRecord = record < 200 ? int32_t(record % 4) : int32_t(in.Word());
    const uint8_t widths = in.Byte();
    for (int k = 0; k < 6; ++k) s.widthWords[k] = (widths >> k & 1) ? (widths & 0x80 ? in.Word() : 1u) : 0u;
    s.secondInterval = std::bit_cast<float>(in.Word());
    for (int k = in.Byte() % 16; k > 0; --k) {
        const int slot = 8 + in.Byte() % (qrx::kRetrieveHeaderWords - 8);
        s.otherWords.emplace_back(slot, in.Word());
    }
    const int recordWords = in.Byte() | (in.Byte() & 1) << 8;
    for (int k = 0; k < recordWords; ++k) s.records.push_back(in.Word());
    for (int k = in.Byte() % 100; k > 0; --k) s.holds.push_back(std::bit_cast<float>(in.Word()));
    if (in.Byte() & 1) {
        s.holdCountGiven = true;
        s.holdCount = int32_t(in.Word());
    }
    const uint8_t described = in.Byte();
    if (described & 1) {
        s.recordValues = described & 2 ? int32_t(in.Word()) : 2 + (described >> 2) % 6;
        s.recordKeep = described & 0x20 ? int32_t(in.Word()) : 1 + (described >> 6) % 3;
        s.compactAt = int32_t(in.Word());
        s.recordGroup = int32_t(in.Word());
        s.twoChannel = described & 0x10 ? 1 : 0;
    }
    // Techniques whose options the records may not hold: the multi-current steps (no
    // auxiliary signal), the steps of chronoamperometry, impedance bands, pulse amperometry.
    constexpr qrx::TechniqueId kMore[] = {qrx::TECH_ISTEP, qrx::TECH_CA, qrx::TECH_IMP, qrx::TECH_DPA};
    const uint8_t more = in.Byte();
    if (more & 4) s.technique = kMore[(more >> 3) % std::size(kMore)];
    if (more & 1) {
        s.block = true;
        if (more & 2) {
            s.blockCountGiven = true;
            s.blockCount = in.Word();
        }
        for (int k = in.Byte(); k > 0; --k) {
            const uint32_t kind = in.Byte() % 12;
            const uint32_t index = in.Byte();
            s.blockEntries.emplace_back(kind << qrx::kRetrieveParamKindShift | index, in.Word());
        }
    }
    return s;
}

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0)
{
    std::fprintf(stderr, "accepted file: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

// The file as its own words lay it out, read apart from the reader under test: the words
// behind the header, and the hold currents and the parameter block that the header of a run
// that ended counts at the file's end (0 for a file of a run that did not end).
struct FileWords {
    std::vector<uint32_t> data; // every word behind the header
    bool runEnded = false;
    int64_t holdCount = 0;      // word 33
    int64_t blockEntries = 0;   // word 66
};

FileWords WordsOfFile(const std::string& bytes, const std::vector<uint32_t>& header)
{
    FileWords f;
    for (size_t at = 4 * size_t(qrx::kRetrieveHeaderWords); at + 4 <= bytes.size(); at += 4) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w |= uint32_t(uint8_t(bytes[at + size_t(k)])) << (8 * k);
        f.data.push_back(w);
    }
    const auto I = [&](int k) { return std::bit_cast<int32_t>(header[size_t(k)]); };
    f.runEnded = I(qrx::kRetrieveRunRecordWord) == qrx::kRunRecordEnd;
    if (f.runEnded) {
        f.holdCount = I(qrx::kRetrieveHoldCountWord);
        f.blockEntries = I(qrx::kRetrieveParamBlockWord);
    }
    return f;
}

// Whether `key` is an entry of a parameter block as the run writes them: a kind it writes
// (option words, header words, parameters, step potentials, step times, sweep starts, ends
// and further values, segment ends, the E2 difference flag) and an index within that field
// of a data-file record (88 option words, 81 header words, 102 parameters, 20 step
// potentials, 6 of each step and sweep value, 12 segment ends, one flag).
bool IsWrittenEntry(uint32_t key)
{
    constexpr uint32_t kEntries[] = {0, 88, 81, 102, 20, 6, 6, 6, 6, 12, 1};
    const uint32_t kind = key >> 16, index = key & 0xFFFF;
    return kind >= 1 && kind < std::size(kEntries) && index < kEntries[kind];
}

// A file whose header counts a parameter block holds that block at its end, and no more of
// it: every counted entry one the run writes, and the pair before it none (else the count
// reaches into the records, or leaves entries of the block to be read as records). An
// accepted file that counts its block otherwise is a file the reader should have refused.
void CheckBlock(const FileWords& f)
{
    if (f.blockEntries == 0) return;
    if (f.blockEntries < 0 || f.blockEntries > qrx::kRetrieveParamBlockMax) Fail("a block count no run writes");
    const size_t words = 2 * size_t(f.blockEntries);
    if (words > f.data.size()) Fail("a block beyond the file", f.blockEntries);
    const size_t first = f.data.size() - words;
    for (size_t k = first; k < f.data.size(); k += 2)
        if (!IsWrittenEntry(f.data[k])) Fail("a block entry no run writes", (long long)(k - first) / 2);
    if (first >= 2 && IsWrittenEntry(f.data[first - 2])) Fail("a block entry before the counted block");
}

// Whether the run's holds must come back: the file of a chronopotentiometry run that ended
// counts holds behind records of one current: its header says records of two values kept in a
// form it names, or, where it does not say, no auxiliary, QCM or current-control signal widens
// them.
bool HoldsExpected(int32_t technique, const FileWords& f, const std::vector<uint32_t>& header)
{
    if (technique != qrx::TECH_CP || !f.runEnded || f.holdCount <= 0) return false;
    const auto word = [&](int k) { return header[size_t(k)]; };
    if (word(qrx::kRetrieveRecordValuesWord) != 0) {
        const uint32_t kind = word(qrx::kRetrieveRecordKeepWord) & 0xFFu;
        return word(qrx::kRetrieveRecordValuesWord) == 2 && kind >= uint32_t(qrx::kRetrieveKeepFixed) &&
               kind <= uint32_t(qrx::kRetrieveKeepAveraging);
    }
    return word(20) == 0 && word(24) == 0 && word(qrx::kRetrieveTwoChannelWord) == 0;
}

// The holds of an accepted file come back bit for bit behind its points, as many as the arrays
// take, at (q + 1) times the second interval: the words the header counts just before the
// parameter block.
void CheckHolds(const qrx::CLbDoc& doc, const FileWords& f, const std::vector<uint32_t>& header)
{
    const qrx::ParamSet& p = doc.m_presentParams;
    const int64_t n = p.m_nPointCount;
    if (n <= 0) return; // no whole record: nothing retrieved
    const size_t tail = 2 * size_t(std::max<int64_t>(f.blockEntries, 0));
    if (tail + size_t(f.holdCount) > f.data.size()) Fail("holds beyond the file", f.holdCount);
    const size_t first = f.data.size() - tail - size_t(f.holdCount);
    const int64_t want = std::min<int64_t>(f.holdCount, kFuzzDataLength - n);
    if (p.m_nExtraPoints != want) {
        std::fprintf(stderr, "%lld points and %lld holds kept, not %lld\n", (long long)n, (long long)p.m_nExtraPoints,
                     (long long)want);
        std::abort();
    }
    const float interval = std::bit_cast<float>(header[qrx::kRetrieveSecondIntervalWord]);
    for (int64_t q = 0; q < want; ++q) {
        const float x = float(q + 1) * interval;
        if (std::bit_cast<uint32_t>(doc.m_pXRaw[size_t(n + q)]) != std::bit_cast<uint32_t>(x)) {
            std::fprintf(stderr, "hold %lld: X %.9g, not %.9g\n", (long long)q, double(doc.m_pXRaw[size_t(n + q)]),
                         double(x));
            std::abort();
        }
        if (std::bit_cast<uint32_t>(doc.m_pYRaw[size_t(n + q)]) != f.data[first + size_t(q)])
            Fail("a hold that is not the file's", q);
    }
}

// The fewest values a record of `technique` holds, X included, with any options: what every
// loop of the technique logs (the pulse amperometries both or all four pulse currents, the
// square wave and A.C. voltammetries three currents, electrolysis the charge and the current,
// impedance two parts, LVDT the distance and V0), else X and one value.
int NarrowestRecord(int32_t technique)
{
    switch (technique) {
    case qrx::TECH_DPA:
    case qrx::TECH_BE:
    case qrx::TECH_IMP:
    case qrx::TECH_IMPT:
    case qrx::TECH_IMPE:
    case qrx::TECH_LVDT: return 3;
    case qrx::TECH_SWV:
    case qrx::TECH_ACV:
    case qrx::TECH_SHACV: return 4;
    case qrx::TECH_DDPA: return 5;
    default: return 2;
    }
}

// The words of the file that are records, as the file itself lays them out: behind the header
// (and the segment counts of a step-sweep run), before the hold currents and the parameter
// block that the header of a run that ended counts. Empty when the file cannot hold what its
// header counts.
std::vector<uint32_t> RecordWords(int32_t technique, const FileWords& f)
{
    const size_t prefix = technique == qrx::TECH_SSF ? 12 : 0;
    const size_t tail = size_t(std::max<int64_t>(f.holdCount, 0)) + 2 * size_t(std::max<int64_t>(f.blockEntries, 0));
    if (prefix + tail > f.data.size()) return {};
    return std::vector<uint32_t>(f.data.begin() + std::ptrdiff_t(prefix), f.data.end() - std::ptrdiff_t(tail));
}

// A file that says how its records look holds every value the accepted data show.
void CheckShownValues(const qrx::CLbDoc& doc, int32_t technique, const FileWords& f,
                      const std::vector<uint32_t>& header)
{
    const qrx::ParamSet& p = doc.m_presentParams;
    const int64_t n = p.m_nPointCount;
    if (n <= 0) return;
    const auto I = [&](int k) { return std::bit_cast<int32_t>(header[size_t(k)]); };
    if (!qrx::IsRunRecordStart(I(qrx::kRetrieveRunRecordWord)) || I(qrx::kRetrieveRecordValuesWord) == 0) return;
    const int32_t width = I(qrx::kRetrieveRecordValuesWord);
    const int32_t kind = I(qrx::kRetrieveRecordKeepWord) & 0xFF;
    if (width < 2 || width > qrx::kRetrieveRecordMaxValues) Fail("record width none", width);
    if (kind < qrx::kRetrieveKeepFixed || kind > qrx::kRetrieveKeepAveraging) Fail("keeping none", kind);
    const int curves = width - 1;
    if (I(qrx::kRetrieveTwoChannelWord) != 0 && curves < 2) Fail("two channels in records of one curve", width);
    const qrx::DataCurves shown = qrx::CurvesOfDataSet(p);
    if (shown.y > curves || shown.z > 0 || shown.w > 0) Fail("a curve the records do not hold", shown.y, curves);
    if (curves > std::max(shown.y, NarrowestRecord(technique) - 1)) Fail("values no curve shows", curves, shown.y);

    // The records the file holds are the words between the header (and the segment counts)
    // and the holds the header counts: each point is one of them, or more.
    const std::vector<uint32_t> words = RecordWords(technique, f);
    const size_t records = words.size() / size_t(width);
    if (size_t(n) > records) Fail("more points than records", n, (long long)records);
    const uint32_t negated = uint32_t(I(qrx::kRetrieveRecordKeepWord)) >> qrx::kRetrieveKeepNegatedShift & 0xFFu;
    for (int c = 0; c < std::min(shown.y, curves); ++c) {
        std::vector<float> values;
        bool finite = true;
        for (size_t r = 0; r < records; ++r) {
            float v = std::bit_cast<float>(words[r * size_t(width) + 1 + size_t(c)]);
            if (negated >> c & 1) v = -v;
            finite = finite && std::isfinite(v) && std::fabs(v) < 1e30f;
            values.push_back(v);
        }
        if (!finite) continue; // sums of such values are no values to compare
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        for (int64_t i = 0; i < n; ++i) {
            const float v = doc.m_pYRaw[size_t(c * n + i)];
            if (kind == qrx::kRetrieveKeepAveraging) {
                const double slack = 1e-5 * std::max(std::fabs(double(*lo)), std::fabs(double(*hi)));
                if (!(double(v) >= double(*lo) - slack && double(v) <= double(*hi) + slack))
                    Fail("a mean outside the curve's values", c, i);
            } else if (std::find_if(values.begin(), values.end(), [&](float w) {
                           return std::bit_cast<uint32_t>(w) == std::bit_cast<uint32_t>(v);
                       }) == values.end()) {
                Fail("a value the curve's records do not hold", c, i);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrx::fuzz::RetrieveInput input(kFuzzDataLength);
    qrx::CLbDoc* doc = &input.Doc();

    Input in(data, size);
    const RetrieveSketch sketch = SketchFrom(in);
    const std::string path = qrx::platform::RetrievePath();
    const std::vector<uint32_t> header = BuildHeader(sketch);
    const std::string bytes = BuildRetrieveFile(sketch, header);
    qrx::fuzz::WriteWholeFile(path, bytes.data(), bytes.size());
    doc->OnRetrieve();
    std::remove(path.c_str());
    // Everything below is judged on the file's own words, not on the sketch it was built from.
    const int32_t n = doc->m_presentParams.m_nPointCount;
    if (doc->m_retrieveFile || n < 0 || n > kFuzzDataLength) std::abort();
    if (n + int64_t(doc->m_presentParams.m_nExtraPoints) > kFuzzDataLength) std::abort();
    if (n == 0) return 0; // refused, or no whole record: nothing shown to judge
    const int32_t technique = std::bit_cast<int32_t>(header[7]);
    const FileWords words = WordsOfFile(bytes, header);
    CheckBlock(words);
    if (HoldsExpected(technique, words, header)) CheckHolds(*doc, words, header);
    CheckShownValues(*doc, technique, words, header);
    return 0;
}

// The retrieve file of a run: its header and the value stream.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

bool RetrieveFile::Create(const std::string& path, size_t publishAfter)
{
    Close();
    if (path.empty()) return false;
    // The file the name stands for: a link to it is followed (the link stays). Something other
    // than a file where the retrieve file goes (a folder), or a file this user may not write,
    // is never replaced.
    const std::string target = platform::SaveTarget(path);
    if (target.empty()) return false;
    const std::string at = publishAfter > 0 ? PendingPath(target) : target;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return false;
    file_ = std::fopen(at.c_str(), "wb");
    if (!file_) return false;
    std::remove(ReplacedPath(path).c_str());
    replaced_ = false;
    published_ = false;
    // The buffer is our own, so that Flush puts every logged value into the file.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    used_ = 0;
    words_ = 0;
    target_ = target;
    pending_ = publishAfter > 0 ? at : std::string();
    publishAfter_ = publishAfter;
    return true;
}

bool RetrieveFile::Publish()
{
    // The file before stays beside it (a second name for it, or moved there) until the run's
    // end says whether this run's words take its place for good.
    const std::string old = ReplacedPath(target_);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0)
        replaced_ = ::link(target_.c_str(), old.c_str()) == 0 || std::rename(target_.c_str(), old.c_str()) == 0;
    // The open file keeps its place under the new name: the words that follow go on into it.
    if (std::rename(pending_.c_str(), target_.c_str()) != 0) {
        if (replaced_ && ::stat(target_.c_str(), &st) != 0) std::rename(old.c_str(), target_.c_str());
        else if (replaced_) std::remove(old.c_str());
        replaced_ = false;
        return false;
    }
    pending_.clear();
    published_ = true;
    return true;
}

bool RetrieveFile::WriteWord(uint32_t word)
{
    if (!file_) return false;
    if (used_ + 4 > sizeof buffer_ && !Flush()) return false;
    buffer_[used_++] = static_cast<unsigned char>(word & 0xFF);
    buffer_[used_++] = static_cast<unsigned char>((word >> 8) & 0xFF);
    buffer_[used_++] = static_cast<unsigned char>((word >> 16) & 0xFF);
    buffer_[used_++] = static_cast<unsigned char>((word >> 24) & 0xFF);
    ++words_;
    if (!pending_.empty() && words_ > publishAfter_) return Publish();
    return true;
}

bool RetrieveFile::Flush()
{
    if (!file_) return false;
    if (used_ == 0) return true;
    const size_t n = used_;
    used_ = 0;
    return std::fwrite(buffer_, 1, n, file_) == n;
}

bool RetrieveFile::WriteWordsAt(size_t first, const uint32_t* words, size_t count)
{
    if (!Flush()) return false;
    if (std::fseek(file_, long(4 * first), SEEK_SET) != 0) return false;
    const size_t held = words_; // words written over are no new words
    words_ = first;             // nor do they make the file the retrieve file
    for (size_t k = 0; k < count; ++k)
        if (!WriteWord(words[k])) break;
    const bool written = Flush();
    words_ = std::max(held, first + count);
    return std::fseek(file_, 0, SEEK_END) == 0 && written;
}

void RetrieveFile::Close(bool keep)
{
    if (file_) {
        Flush();
        std::fclose(file_);
        // No word beyond the header: the file at the path stays as it was.
        if (!pending_.empty()) std::remove(pending_.c_str());
        const std::string old = ReplacedPath(target_);
        if (published_ && !keep) {
            // The file before takes its place again; with none before, none is left.
            if (replaced_) std::rename(old.c_str(), target_.c_str());
            else std::remove(target_.c_str());
        } else if (replaced_) {
            std::remove(old.c_str());
        }
    }
    file_ = nullptr;
    used_ = 0;
    pending_.clear();
    replaced_ = false;
    published_ = false;
}

std::array<uint32_t, kRetrieveHeaderWords> CRunEngine::RetrieveHeaderWords(const platform::LocalDateTime& now,
                                                                           bool runEnded) const
{
    std::array<uint32_t, kRetrieveHeaderWords> words{};
    size_t n = 0;
    auto I = [&](int32_t v) { words[n++] = static_cast<uint32_t>(v); };
    auto F = [&](float v) { words[n++] = std::bit_cast<uint32_t>(v); };
    auto Zeros = [&](int count) {
        for (int k = 0; k < count; ++k) I(0);
    };
    const ParamBlock& b = m_block;

    I(kRetrieveVersionMark);
    for (int v : {now.year, now.month, now.day, now.hour, now.minute, now.second}) I(v);
    I(m_nTechnique); // 7
    I(m_bPolarographic);
    I(m_bUseDepositionE);
    I(m_bPrecondition);
    I(m_bAutoSens);
    I(0); // 12
    I(m_bSecondChannel);
    I(m_bSecondElectrode);
    I(m_bScanReversed); // 15: the loop sets it later
    I(m_bE2Scan);
    I(m_bE2Offset);
    I(m_bOpenCircuit);
    I(m_bOpenCircuit2);
    // 20: the auxiliary signal as the run's records hold it: only a loop that logs it gives
    // the data a place for it.
    I(m_retrievePlan.auxSignal);
    I(m_nCarriedOption);
    I(m_bEnableFinalE);
    Zeros(2); // 23, 24
    I(m_bOcpStart);
    I(m_bUseQuietE);
    // 27..36: the run record, its instrument from the start, its end once it ended.
    I(runEnded ? kRunRecordEnd : kRunRecordStart);
    I(m_nModel);
    I(g_nInstrumentModelExt);
    I(g_nInstrumentProgramVersion);
    I((m_bDummyCell ? kRetrieveSourceDummyCell : 0) | (m_bFourElectrode ? kRetrieveSourceFourElectrode : 0));
    const RetrieveRecordPlan& plan = m_retrievePlan;
    I(plan.twoChannel); // 32
    I(runEnded ? RetrieveHoldCount() : 0);
    I(plan.values); // 34
    I(plan.keep);
    I(plan.compactAt);
    I(m_nSensIndex); // 37
    for (int v : {m_nPotentialFilter, m_nIeFilter, m_nSignalFilter, m_nIeFilter2, m_nSignalFilter2}) I(v);
    I(m_nPointCount); // 43: the loop counts later
    I(m_nSensIndex2);
    I(m_nCpMode);
    I(m_nSegmentPoints);
    I(m_nTechOption);
    I(m_nLongMoveAxis); // 48
    I(m_nProbeScanKind);
    I(m_nProbeOptionWord);
    I(m_nSiSubstrateMode);
    I(0);                                          // 52
    for (int k = 0; k < 4; ++k) I(m_nImpWords[k]); // 53..56
    // 57..60: File > Retrieve reads these four back into the present set, so they carry the
    // run's values rather than zeros; 61..66 stay reserved.
    for (int k = 0; k < 4; ++k) I(m_nRunOptionExtra[k]);
    F(runEnded ? m_block.F(72) : 0.0f); // 61: the deposition charge
    F(runEnded ? m_fSampleInterval2 : 0.0f);
    I(plan.group); // 63
    I(m_nNoiseMode);
    I(m_nImpMode);
    Zeros(1);
    for (float v : {m_fInitE, m_fE2, m_fE2Offset, m_fFinalE, m_fHighE, m_fLowE}) F(v); // 67
    for (float v : {m_fScanRate, m_fIncrE, m_fInitPN, m_fSegments}) F(v);
    for (float v : {m_fSampleInterval, m_fSampleIntervalParam, m_fSens}) F(v);
    for (float v : {m_fQuietTime, m_fPulseWidth, m_fSampleWidth}) F(v);
    for (float v : {m_fRunTimeParam, m_fPeriod, m_fAmplitude, m_fFrequency, m_fPhase}) F(v);
    F(m_fDepositionE); // 88
    F(m_fDepositionTime);
    for (float v : m_fImpFrequency) F(v); // 90..93
    F(m_fImpCycles1);                     // 94
    F(m_fSegments2);
    for (int k = 0; k < 3; ++k) F(m_fImpCycles[k]);
    F(b.F(60)); // 99
    F(m_fRdeRate);
    F(m_fCurrent1);
    F(m_fEndCurrentRatio); // 102
    for (float v : m_fPrecondE) F(v);
    for (float v : m_fPrecondTime) F(v);
    F(m_fPreelectrolysisE); // 109
    F(m_fHoldTime);
    F(m_fPreelectrolysisCurrent);
    F(m_fSegmentsParam); // 112
    F(m_fCurrent2);
    F(b.F(1)); // 114
    F(m_fSens2);
    F(b.F(12));
    F(b.F(13));
    F(m_fQuietE); // 118
    F(b.F(0));
    for (int k = 2; k <= 5; ++k) F(b.F(k));   // 120..123
    for (int k = 14; k <= 17; ++k) F(b.F(k)); // 124..127
    F(m_fPulseWidth2);                        // 128
    F(m_fProbeE);
    F(m_fSubstrateE);
    for (float v : {m_fIncrDistance, m_fIncrTime, m_fXDistance, m_fYDistance}) F(v); // 131
    F(m_fMaxIncr);                                                                   // 135
    F(m_fProbeParam);
    F(0.0f); // 137
    F(0.01f);
    for (int k = 24; k <= 29; ++k) F(b.F(k)); // 139..144
    for (int k = 36; k <= 41; ++k) F(b.F(k)); // 145..150
    for (int k = 48; k <= 53; ++k) F(b.F(k)); // 151..156
    F(m_fEoc);                                // 157
    F(0.0f);
    // 159..162: read back as two run parameters and the hold times at High E and Low E; a
    // retrieved run keeps them. 163..168 stay reserved.
    F(m_fRunParamExtra[0]);
    F(m_fRunParamExtra[1]);
    F(m_fHighEHoldTime);
    F(m_fLowEHoldTime);
    // 163..168: the date and time the run ended.
    if (runEnded)
        for (int v : {now.year, now.month, now.day, now.hour, now.minute, now.second}) I(v);
    else Zeros(6);
    assert(n == words.size());
    return words;
}

namespace {

// The record of the loop `choice` names, as `e` will run it.
RetrieveRecordPlan PlanRecords(const CRunEngine& e, const DispatchChoice& choice)
{
    RetrieveRecordPlan plan;
    const LoopRecord& r = RecordOfLoop(choice.loop);
    const bool probeTwo = choice.probeFlags && e.m_bSecondElectrode;
    // The run entry keeps the two-channel word of chronopotentiometry only (its current
    // control); the dispatch sets it for the loops of two channels.
    plan.twoChannel = ((e.m_nTechnique == TECH_CP && e.m_bTwoChannel) || choice.twoChannel || probeTwo) ? 1 : 0;
    plan.auxSignal = choice.auxSignal && e.m_block.I(175) != 0 ? 1 : 0;
    if (r.values < 2 || r.values > kRetrieveRecordMaxValues) return plan;
    plan.values = r.values;
    plan.prefixWords = size_t(r.prefixWords);
    int32_t keep = r.keep | (int32_t(r.latestCurves) << kRetrieveKeepLatestShift);
    if (r.laterOfPair) keep |= kRetrieveKeepLaterOfPair;
    // Electrochemical noise stores a current negated under the anodic-positive convention; the
    // file holds it as measured.
    const bool noise = choice.loop == RunLoop::Ecn || choice.loop == RunLoop::EcnDual;
    if (noise && e.m_nNoiseMode != 1 && !e.m_bCathodicPositive) keep |= 1 << kRetrieveKeepNegatedShift;
    plan.keep = keep;
    if (r.keep == kRetrieveKeepAveraging) {
        // Each curve has its share of the buffer; a full share halves the points.
        plan.compactAt = std::max(e.m_nMaxPoints, 0) / (r.values - 1);
        plan.group =
            choice.loop == RunLoop::Be ? CRunEngine::ElectrolysisReadingsPerPoint(e.m_fSampleIntervalParam) : 1;
    }
    return plan;
}

} // namespace

int CRunEngine::OpenRetrieveFile()
{
    if (!g_appSettings.g_bSaveRetrieveData) return 0;
    m_retrievePlan = PlanRecords(*this, PlannedRunLoop(*this));
    // The file of the run before stays until this run has logged its first value.
    if (!m_retrieveFile.Create(platform::RetrievePath(), size_t(kRetrieveHeaderWords) + m_retrievePlan.prefixWords))
        return 0;
    m_bRetrieveOpen = 1;
    for (uint32_t w : RetrieveHeaderWords(platform::LocalNow())) LogValue(&w);
    m_retrieveFile.Flush();
    return 1;
}

void CRunEngine::SetRetrieveCompaction(int32_t pointsPerCurve)
{
    m_retrievePlan.compactAt = std::max(pointsPerCurve, 0);
    if (!m_bRetrieveOpen) return;
    const uint32_t word = static_cast<uint32_t>(m_retrievePlan.compactAt);
    m_retrieveFile.WriteWordsAt(size_t(kRetrieveCompactAtWord), &word, 1);
}

void CRunEngine::LogValue(const void* value)
{
    if (!m_bRetrieveOpen || !value) return;
    uint32_t word = 0;
    std::memcpy(&word, value, sizeof word);
    m_retrieveFile.WriteWord(word);
}

void CRunEngine::LogImpedancePoint(int n, int half)
{
    if (!m_bRetrieveOpen || n < 0) return;
    const float* X = XBuffer();
    const float* Y = YBuffer();
    if (!X || !Y) return;
    if (n == 0) m_nImpedanceRecordWord = m_retrieveFile.Words();
    // The tail smoothing of point n changed the points before it for the last time: their
    // records take the values the data keep.
    for (int k = std::max(0, n - (kImpedanceSmoothPoints / 2 - 1)); k < n; ++k) {
        const uint32_t words[kImpedanceRecordWords] = {std::bit_cast<uint32_t>(X[k]), std::bit_cast<uint32_t>(Y[k]),
                                                       std::bit_cast<uint32_t>(Y[half + k])};
        m_retrieveFile.WriteWordsAt(m_nImpedanceRecordWord + size_t(kImpedanceRecordWords) * size_t(k), words,
                                    kImpedanceRecordWords);
    }
    LogValue(&X[n]);
    LogValue(&Y[n]);
    LogValue(&Y[half + n]);
}

int CRunEngine::RetrieveHoldCount() const
{
    if (m_nTechnique != TECH_CP || !m_bCpCurrentPane || m_nPointCount < 0) return 0;
    const size_t held = std::min(BufferSize(kBufY), size_t(std::max(m_nMaxPoints, 0)));
    const size_t room = held > size_t(m_nPointCount) ? held - size_t(m_nPointCount) : 0;
    return int(std::min(size_t(std::max(m_nSegmentCount, 0)), room));
}

bool CRunEngine::KeepsItsData() const
{
    if (m_nPointCount > 0) return true;
    return !m_bLinkLost && (m_nTechnique == TECH_SSTEP || m_nTechnique == TECH_SPC || m_nTechnique == TECH_SWG);
}

void CRunEngine::CloseRetrieveFile(bool keep)
{
    if (m_bRetrieveOpen && keep) {
        // The hold currents of a chronopotentiometry run stand behind its potentials in the
        // data; they follow its last record, and the header counts them.
        if (const float* Y = YBuffer())
            for (int q = 0; q < RetrieveHoldCount(); ++q) LogValue(&Y[m_nPointCount + q]);
        // The run ended: what it chose or measured on the way goes over the values of its
        // start, and its end becomes the data's time, as the run's own data have it.
        m_runEnd = platform::LocalNow();
        m_bRunEndStamped = 1;
        const auto words = RetrieveHeaderWords(m_runEnd, true);
        for (const RetrieveWordRange& r : kRetrieveRunEndRanges)
            m_retrieveFile.WriteWordsAt(size_t(r.first), &words[size_t(r.first)], size_t(r.last - r.first + 1));
    }
    // The file holds this run's values, not the run before's, once it was published and the
    // run kept them.
    m_bRetrieveWritten = keep && m_retrieveFile.IsOpen() && m_retrieveFile.Published() ? 1 : 0;
    m_retrieveFile.Close(keep);
    m_bRetrieveOpen = 0;
}

namespace {

void PutWord(std::vector<uint32_t>& block, uint32_t kind, size_t index, uint32_t value)
{
    block.push_back(kind << kRetrieveParamKindShift | uint32_t(index));
    block.push_back(value);
}

template <typename T, size_t N>
void PutArray(std::vector<uint32_t>& block, uint32_t kind, const T (&values)[N])
{
    for (size_t k = 0; k < N; ++k) PutWord(block, kind, k, std::bit_cast<uint32_t>(values[k]));
}

// The block's words: every field of `set` that a data-file record stores, entry by entry.
std::vector<uint32_t> RunParameterBlock(const ParamSet& set)
{
    ParamSet& p = const_cast<ParamSet&>(set); // the twin look-ups only read through it
    std::vector<uint32_t> block;
    for (int k = 0; k < kDataOptCount; ++k)
        if (const int32_t* v = OptTwin(p, k)) PutWord(block, kRetrieveParamOpt, size_t(k), uint32_t(*v));
    for (int k = 0; k < kDataHdrCount; ++k)
        if (const int32_t* v = HdrTwin(p, k)) PutWord(block, kRetrieveParamHdr, size_t(k), uint32_t(*v));
    for (int k = 0; k < kDataParCount; ++k)
        if (const float* v = ParTwin(p, k)) PutWord(block, kRetrieveParamPar, size_t(k), std::bit_cast<uint32_t>(*v));
    PutArray(block, kRetrieveParamStepE, set.m_fStepE);
    PutArray(block, kRetrieveParamStepT, set.m_fStepT);
    PutArray(block, kRetrieveParamSweepFrom, set.m_fSegInitE);
    PutArray(block, kRetrieveParamSweepTo, set.m_fSegFinalE);
    PutArray(block, kRetrieveParamSweepAux, set.m_fSegScanRate);
    PutArray(block, kRetrieveParamSegEnd, set.m_nPartEnd);
    PutWord(block, kRetrieveParamE2Diff, 0, uint32_t(set.m_bE2DiffScan));
    return block;
}

bool WriteLittleEndian(std::FILE* f, const uint32_t* words, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const unsigned char b[4] = {static_cast<unsigned char>(words[k] & 0xFF),
                                    static_cast<unsigned char>(words[k] >> 8 & 0xFF),
                                    static_cast<unsigned char>(words[k] >> 16 & 0xFF),
                                    static_cast<unsigned char>(words[k] >> 24 & 0xFF)};
        if (std::fwrite(b, 1, 4, f) != 4) return false;
    }
    return true;
}

bool ReadLittleEndian(std::FILE* f, size_t word, int32_t& value)
{
    unsigned char b[4];
    if (std::fseek(f, long(4 * word), SEEK_SET) != 0 || std::fread(b, 1, 4, f) != 4) return false;
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

} // namespace

bool AppendRunParameters(const std::string& path, const ParamSet& set)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    const auto size = st.st_size;
    int32_t mark = 0, record = 0, entries = -1;
    bool written = ReadLittleEndian(f, 0, mark) && mark == kRetrieveVersionMark &&
                   ReadLittleEndian(f, size_t(kRetrieveRunRecordWord), record) && IsRunRecordEnd(record) &&
                   ReadLittleEndian(f, size_t(kRetrieveParamBlockWord), entries) && entries == 0;
    if (written) {
        const std::vector<uint32_t> block = RunParameterBlock(set);
        const auto count = uint32_t(block.size() / 2);
        // The entries first, then the count that makes a reader look for them.
        written = std::fseek(f, 0, SEEK_END) == 0 && WriteLittleEndian(f, block.data(), block.size()) &&
                  std::fflush(f) == 0 && std::fseek(f, long(4 * kRetrieveParamBlockWord), SEEK_SET) == 0 &&
                  WriteLittleEndian(f, &count, 1);
    }
    written = std::fclose(f) == 0 && written;
    // A block cut short would read as further records: the file goes back to its run's end.
    if (!written) ::truncate(path.c_str(), size);
    return written;
}

} // namespace qrx

// Reads arbitrary bytes as the run's retrieve file, as a multi-electrode retrieve file and as
// a per-channel retrieve file, each in a document of its own made for the input. Whatever
// they hold, the readers store no more points than the arrays take and leave the file closed.
//
// The run's retrieve file is read into two windows: a new one, and one that shows the saved
// data of a run of another technique and another point count. A retrieve judges the file on
// the data set the file makes by itself, so one file gets one answer in every window: both
// windows refuse it, each keeping its data and present set as they were, or both take it and
// show the same data set (the same present-set words, bit for bit, and the same bits in the
// raw arrays).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "fuzz/retrieve_document.h"
#include "link/protocol_constants.h"
#include "platform/paths/paths.h"
#include "techniques/technique_id.h"

namespace {

// Small arrays, so that thinning and averaging halve their points often.
constexpr int32_t kFuzzDataLength = 96;

void Check(const qrx::CLbDoc& doc)
{
    const int32_t n = doc.m_presentParams.m_nPointCount;
    if (doc.m_retrieveFile || n < 0 || n > kFuzzDataLength) std::abort();
    for (const qrx::ChannelSlot& s : doc.m_channels)
        if (s.m_nPointCount > kFuzzDataLength) std::abort();
}

// What a retrieve of the run's file may change in a window: the data's title and saved state,
// the present set, and the raw and display arrays.
struct WindowState {
    std::string title;
    int32_t dataSaved = 0;
    qrx::ParamSet present;
    std::vector<float> x, y, y2, xDisp, yDisp;
};

WindowState StateOf(const qrx::CLbDoc& doc)
{
    const auto copy = [](const qrx::ZeroedFloatArray& a) { return std::vector<float>(a.data(), a.data() + a.size()); };
    return WindowState{doc.m_strTitleText, doc.m_bDataSaved,   doc.m_presentParams, copy(doc.m_pXRaw),
                       copy(doc.m_pYRaw),  copy(doc.m_pY2Raw), copy(doc.m_pXDisp),  copy(doc.m_pYDisp)};
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

template <typename T, size_t N>
bool SameBits(const T (&a)[N], const T (&b)[N])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

// The words of two present sets, bit for bit: every word a data file of the set stores (its
// option, header and float entries, the part ends and the step and sweep tables) and the
// words only the present set keeps. The texts are not compared: the technique's names follow
// the flags the window had (equal in the windows here), the others the user's.
bool SameWords(qrx::ParamSet a, qrx::ParamSet b) // copies: the twin lookups take a set to write
{
    using namespace qrx;
    for (int k = 0; k < kDataOptCount; ++k)
        if (const int32_t* u = OptTwin(a, k), *v = OptTwin(b, k); u && *u != *v) return false;
    for (int k = 0; k < kDataHdrCount; ++k)
        if (const int32_t* u = HdrTwin(a, k), *v = HdrTwin(b, k); u && *u != *v) return false;
    for (int k = 0; k < kDataParCount; ++k)
        if (const float* u = ParTwin(a, k), *v = ParTwin(b, k);
            u && std::bit_cast<uint32_t>(*u) != std::bit_cast<uint32_t>(*v))
            return false;
    return SameBits(a.m_nPartEnd, b.m_nPartEnd) && SameBits(a.m_fStepE, b.m_fStepE) &&
           SameBits(a.m_fStepT, b.m_fStepT) && SameBits(a.m_fSegInitE, b.m_fSegInitE) &&
           SameBits(a.m_fSegFinalE, b.m_fSegFinalE) && SameBits(a.m_fSegScanRate, b.m_fSegScanRate) &&
           a.m_nTechnique == b.m_nTechnique && a.m_nPointCount == b.m_nPointCount &&
           a.m_bE2DiffScan == b.m_bE2DiffScan && a.m_bSequential == b.m_bSequential &&
           a.m_nRomVersion == b.m_nRomVersion && a.m_nProgramVersion == b.m_nProgramVersion &&
           a.m_nCorrosionOpt == b.m_nCorrosionOpt && a.m_nPeakThresholdIndex == b.m_nPeakThresholdIndex &&
           std::bit_cast<uint32_t>(a.m_fIrCompTestR) == std::bit_cast<uint32_t>(b.m_fIrCompTestR);
}

// Two windows took the file alike: the same words of the data set and the same raw arrays. The
// step of the hold currents (m_fRunResult1, which a new experiment keeps and only a
// chronopotentiometry run sets) says something only of data that hold them.
bool SameDataSet(const WindowState& a, WindowState b)
{
    if (!a.present.m_bExtraData && !b.present.m_bExtraData) b.present.m_fRunResult1 = a.present.m_fRunResult1;
    return SameWords(a.present, b.present) && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.y2, b.y2);
}

// A refusal left the window as it was.
bool Unchanged(const WindowState& before, const WindowState& after)
{
    return after.title == before.title && after.dataSaved == before.dataSaved &&
           SameWords(before.present, after.present) && SameBits(before.x, after.x) && SameBits(before.y, after.y) &&
           SameBits(before.y2, after.y2) && SameBits(before.xDisp, after.xDisp) && SameBits(before.yDisp, after.yDisp);
}

// A window that shows the saved data of a run of another technique than the file's (word 7 of
// `data`): a cyclic voltammogram of two curves of three points (a differential pulse one where
// the file is of cyclic voltammetry), with the words its run left in the present set (the
// deposition charge it measured among them) and the hold-current step of a chronopotentiometry
// run before it, which a new experiment keeps.
void ShowSavedRun(qrx::CLbDoc& doc, const uint8_t* data, size_t size)
{
    using namespace qrx;
    uint32_t fileTechnique = UINT32_MAX;
    if (size >= 32)
        fileTechnique =
            uint32_t(data[28]) | uint32_t(data[29]) << 8 | uint32_t(data[30]) << 16 | uint32_t(data[31]) << 24;
    const TechniqueId technique = fileTechnique == uint32_t(TECH_CV) ? TECH_DPV : TECH_CV;
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = technique;
    g_nCurrentTechnique = technique;
    doc.TakeTechniqueNames(technique, 0, 0);
    doc.ResetData();
    p.m_bSourceExperiment = p.m_bSourceDummy = p.m_bFourElectrode = 1;
    p.m_nDataModel = qrx::kModelNumberSm00;
    p.m_nModelSuffix = 2;
    p.m_nRomVersion = 7;
    p.m_nRunYear = 2025;
    p.m_nRunMonth = 11;
    p.m_nRunDay = 3;
    p.m_bSecondChannel = p.m_bSecondI = p.m_bAuxSignal = p.m_bUnsegmented = p.m_bDpaDual = 1;
    p.m_bProcessed[0] = 1; // smoothed since
    p.m_nPointCount = 3;
    p.m_nPointsPerSegment = 3;
    p.m_nLastIndex = 3;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    p.m_nDisplayMode = 1;
    p.m_nChannelShown = 1;
    p.m_nSensIndex = 4;
    p.m_fSensitivity = 1e-5f;
    p.m_fInitE = p.m_fLowE = -0.4f;
    p.m_fHighE = p.m_fFinalE = 0.6f;
    p.m_fCenterE = 0.11f;
    p.m_fScanRate = 0.05f;
    p.m_fSampleInterval = 0.5f;
    p.m_fSegments = 2.0f;
    p.m_fCurrent = 1e-3f;
    p.m_fIrCompR = 12.0f;
    p.m_fRunResult1 = 0.25f;
    p.m_fRunResult2 = 4e-6f;
    p.m_fDepositionCharge = 2e-6f;
    for (int k = 0; k < 6; ++k) {
        p.m_fStepE[k] = p.m_fSegInitE[k] = -0.4f;
        p.m_fStepT[k] = 2.0f;
        p.m_fSegFinalE[k] = 0.6f;
        p.m_fSegScanRate[k] = 0.05f;
    }
    std::fill(std::begin(p.m_nPartEnd), std::end(p.m_nPartEnd), 3);
    const float x[6] = {-0.4f, 0.1f, 0.6f, -0.4f, 0.1f, 0.6f};
    const float y[6] = {1e-6f, 2e-6f, 4e-6f, -1e-6f, -2e-6f, -3e-6f};
    std::copy(std::begin(x), std::end(x), doc.m_pXRaw.data());
    std::copy(std::begin(y), std::end(y), doc.m_pYRaw.data());
    doc.CommitSetupToData();
    doc.m_strTitleText = "CV run.bin";
    doc.m_bDataSaved = 1; // no question before the retrieve replaces them
}

// The run's retrieve file read into `doc`: the window before and after.
struct Retrieval {
    WindowState before, after;
    // A retrieve that takes the file names the data after it.
    bool Took() const { return after.title != before.title; }
};

Retrieval RetrieveInto(qrx::CLbDoc& doc)
{
    Retrieval r;
    r.before = StateOf(doc);
    doc.OnRetrieve();
    Check(doc);
    r.after = StateOf(doc);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each reader reads the bytes into a document of its own, so that what one reader left
    // plays no part in what the next one does.
    qrx::fuzz::UsePrivateProgramBase();
    const std::string retrievePath = qrx::platform::RetrievePath();
    const std::string channelPath = qrx::platform::ModuleStem() + "_1.tmp";
    qrx::fuzz::WriteWholeFile(retrievePath, data, size);
    Retrieval fresh, used;
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        fresh = RetrieveInto(input.Doc());
    }
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        ShowSavedRun(input.Doc(), data, size);
        used = RetrieveInto(input.Doc());
    }
    if (fresh.Took() != used.Took()) std::abort();
    if (fresh.Took() ? !SameDataSet(fresh.after, used.after)
                     : !Unchanged(fresh.before, fresh.after) || !Unchanged(used.before, used.after))
        std::abort();
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        input.Doc().RetrieveMultiElectrode();
        Check(input.Doc());
    }
    std::remove(retrievePath.c_str());
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        qrx::fuzz::WriteWholeFile(channelPath, data, size);
        input.Doc().RetrieveChannels();
        Check(input.Doc());
    }
    std::remove(channelPath.c_str());
    return 0;
}

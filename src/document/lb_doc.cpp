/*
 * Keeps a document's measurement as two parameter sets with matching arrays: the present set,
 * which new experiments and channel selections fill, and the displayed set, which describes the
 * data on show. Commit copies present to displayed and restore copies back, while a few fields
 * stay with their own set or pass through the program-wide settings. Replacing the data follows an
 * order: name it, clear arrays and layout words, fill, set the layout words, commit, then redraw.
 * The channel store stands apart, and selecting a channel copies its slot into the present data.
 * The configuration is read from one of two paths, and the destructor writes it back to the file
 * in use.
 */
#include "document/lb_doc.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <type_traits>

#include "document/doc_messages.h"
#include "document/file_io.h"
#include "document/idle_update.h"
#include "document/new_data_set.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "techniques/param_check_environment.h"
#include "techniques/technique_id.h"

namespace qrx {

std::string g_strCurrentDataFile;
// The starting length is not one that DataLengthForIndex yields, since those begin at 262144. It
// survives an index out of range when it is passed there as the current length.
int32_t g_nDataLength = 256000;
// Channel numbers count from 1, while m_channels counts from 0, so each lookup subtracts one.
int32_t g_nCurrentChannel = 1;
// OnChannelAll sets this to 1 and OnChannel back to 0. Showing all channels leaves
// g_nCurrentChannel at the channel last selected.
int32_t g_bAllChannels = 0;

namespace {

// The parameter checks read the data length, the serial speed and the text format's point
// interval as they stand at the moment of the check, whoever changed them last.
void ReadParamCheckSettings(ParamCheckEnvironment& env)
{
    env.dataLength = g_nDataLength;
    env.fastComPort = g_bFastComPort ? 1 : 0;
    env.dataPointInterval = g_appSettings.g_nTextPointInterval;
}

// The function is installed as a side effect of initialising this constant; the comma operator
// drops the call's result and yields true. It runs during static initialisation, whose order
// across source files is not fixed, so the installer must not rely on another file's dynamically
// initialised globals.
[[maybe_unused]] const bool g_liveEnvironmentInstalled = (SetParamCheckEnvironmentSource(ReadParamCheckSettings), true);

// Both arrays share N, so arrays of different length do not compile. Plain assignment is no
// substitute, because built-in arrays cannot be assigned.
template <class T, size_t N>
void CopyFixed(const T (&from)[N], T (&to)[N])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

// T is deduced from the array and from the value, and the two must agree: a float array needs
// 0.0f, as a plain 0 does not compile.
template <class T, size_t N>
void Fill(T (&a)[N], T v)
{
    std::fill(std::begin(a), std::end(a), v);
}

// The fields only the present set uses: commit and restore leave them alone, and restore
// also leaves the present set's unused copies of the two program-wide values.
struct PresentOnly {
    int32_t corrosionOpt, peakThresholdIndex, sequential, romVersion, programVersion;
    float irCompTestR;
    int32_t rotateDuringRun;
    std::string refElectrode;

    // Build this from the set that is about to be overwritten, before the whole-set assignment;
    // afterwards the values to be kept are gone.
    explicit PresentOnly(const ParamSet& p)
        : corrosionOpt(p.m_nCorrosionOpt), peakThresholdIndex(p.m_nPeakThresholdIndex), sequential(p.m_bSequential),
          romVersion(p.m_nRomVersion), programVersion(p.m_nProgramVersion), irCompTestR(p.m_fIrCompTestR),
          rotateDuringRun(p.m_bRotateDuringRun), refElectrode(p.m_strRefElectrode)
    {}
    // Commit passes false because it takes the two program-wide values from the settings straight
    // afterwards. Restore passes true, so the present set keeps its own copies while the settings
    // receive the displayed ones.
    void PutBack(ParamSet& p, bool withProgramWide) const
    {
        p.m_nCorrosionOpt = corrosionOpt;
        p.m_nPeakThresholdIndex = peakThresholdIndex;
        p.m_bSequential = sequential;
        p.m_nRomVersion = romVersion;
        p.m_nProgramVersion = programVersion;
        p.m_fIrCompTestR = irCompTestR;
        if (withProgramWide) {
            p.m_bRotateDuringRun = rotateDuringRun;
            p.m_strRefElectrode = refElectrode;
        }
    }
};

// The values of a new experiment common to every technique.
void StoreNewValues(ParamSet& p, bool lineIs60)
{
    // A field not assigned in this function keeps its value from the experiment before. The
    // technique id is one of these, and ResetData chooses its case by it afterwards.
    p.m_bStripping = 0;
    p.m_bDepositionE = 0;
    p.m_bQuietE = 0;
    p.m_bPrecondition = 0;
    p.m_bPrecondition2 = 0;
    p.m_bImpedanceFt = 0;
    p.m_bSecondE = 0;
    p.m_bSecondI = 0;
    Fill(p.m_bElectrodeOn, 0);
    p.m_bElectrodeOn[0] = 1;
    Fill(p.m_bElectrodeScan, 0);
    p.m_bE2DiffScan = 0;
    p.m_bSwapElectrodes = 0;
    p.m_bAuxSignal = 0;
    p.m_nReserved1 = 0;
    p.m_bQcm = 0;
    p.m_bQcmResistance = 0;
    p.m_bAutoSensitivity = 0;
    p.m_nTechOption1 = 0;
    p.m_nTechOption2 = 0;
    p.m_bIndependentCell = 0;
    p.m_bFullCycle = 0;
    p.m_bFinalE = 0;
    p.m_bCenterAtOcp = 0;
    p.m_bProbePulse = 0;

    p.m_nSensIndex = 5;
    p.m_nSensIndex2 = 5;
    p.m_nEcnMode = 0;
    p.m_nImpedanceMode = 1;
    Fill(p.m_nReservedB, 0);
    p.m_nRunOption = 1;
    Fill(p.m_nFilter, 0);
    p.m_nReservedC = 0;
    p.m_nIBias = 0;
    // Zero counts make the new experiment empty. The data arrays themselves are not touched by
    // ResetData.
    p.m_nPointCount = 0;
    p.m_nExtraPoints = 0;
    p.m_nPointCount2 = 0;
    p.m_nPointCount3 = 0;
    p.m_nPointsPerSegment = 0;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = 0;
    Fill(p.m_nSpectrumOpt, 0);
    p.m_nDisplayMode = 0;
    p.m_nLongDivX = p.m_nShortTicksX = p.m_nLongDivY = p.m_nShortTicksY = 0;
    p.m_nLongDiv3 = p.m_nShortTicks3 = 0;
    p.m_nChannelShown = 0;
    p.m_bEndCurrentAbs = 0;
    p.m_nScanDirection = 0;
    p.m_nPositioner = 0;
    // Segments count from 1, so first and last both being 1 select the single default segment.
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 1;
    p.m_nCorrosionOpt = 0;
    p.m_nPeakShape = 0;
    p.m_nSwitchBy = 0;
    p.m_nLongMove = 0;
    p.m_nSecmMode = 0;
    p.m_nSecmOption = 0;
    p.m_nReservedD[0] = 0;
    p.m_nReservedD[1] = 0;
    p.m_nReservedD[2] = 7;
    p.m_nReservedD[3] = 7;
    // The first six of the eleven entries become 1 and the last five 0; the TECH_IMP case later
    // replaces all of them with 12.
    for (int i = 0; i < 11; ++i) p.m_nImpPointsPerDecade[i] = i < 6 ? 1 : 0;
    p.m_nHeaderOption = 1;
    p.m_bSequential = 0;

    p.m_fInitE = 0;
    p.m_fE2 = 0;
    p.m_fE2Diff = 0;
    p.m_fFinalE = 0;
    p.m_fHighE = 0;
    p.m_fLowE = 0;
    p.m_fCenterE = 0;
    p.m_fScanRate = 0.1f;
    p.m_fIncrE = 0.004f;
    p.m_fInitPN = 0;
    p.m_fSegments = 1;
    p.m_fSegments2 = 1;
    p.m_fSampleInterval = 0.001f;
    p.m_fSweepSampleInterval = 0.001f;
    p.m_fSensitivity = 1e-6f;
    p.m_fSensitivity2 = 1e-6f;
    Fill(p.m_fSensitivityE, 1e-6f);
    p.m_fQuietTime = 2;
    p.m_fPulseWidth = 0.25f;
    p.m_fPulseWidth2 = 0.05f;
    p.m_fAmplitude = 0.025f;
    // One mains period: 1/60 is about 0.0167 and 1/50 is 0.02. Sampling over whole periods
    // averages out mains hum, so a changed value should stay a multiple of the period.
    p.m_fSampleWidth = lineIs60 ? 0.0167f : 0.02f;
    p.m_fRunTime = 400;
    p.m_fPulsePeriod = 0.2f;
    p.m_fFrequency = 100;
    p.m_fPhase = 0;
    p.m_fEndCurrentRatio = 0;
    p.m_fPreelecE = 0;
    p.m_fHoldTime = 0;
    p.m_fRunResult2 = 0;
    p.m_fDepositionE = 0;
    p.m_fQuietE = 0;
    p.m_fDepositionTime = 15;
    p.m_fIrCompR = 0;
    p.m_fIrCompTestR = 0;
    p.m_fIrCompDiffR = 0;
    p.m_fRdeRate = 0;
    p.m_fCurrent = 0;
    p.m_fCurrent2 = 0;
    p.m_fHighEHoldTime = 0;
    p.m_fLowEHoldTime = 0;
    p.m_fTechValue = 100000;
    p.m_fGraphValue1 = 0;
    p.m_fGraphValue2 = 0;
    Fill(p.m_fPrecondE, 0.0f);
    Fill(p.m_fPrecondT, 0.0f);
    p.m_fProbeE = p.m_fProbeEOn = 0;
    p.m_fSubtE = p.m_fSubtEOn = 0;
    p.m_fPulseE = p.m_fPulse2E = 0;
    p.m_fPulseDuration = p.m_fPulse2Duration = 0;
    p.m_fDelayTime = 0.1f;
    p.m_fIncrDist = 1;
    // Two mains periods: 2/60 is 0.0333333 and 2/50 is 0.04.
    p.m_fIncrTime = lineIs60 ? 0.0333333f : 0.04f;
    p.m_fXDistance = 100;
    p.m_fYDistance = 100;
    p.m_fMaxIncr = 1;
    p.m_fTipRadius = 5;
    p.m_fReservedF = 0;
    p.m_fWithdrawDist = 50;
    p.m_fEndCurrentLevel = 0;
    p.m_fEndCurrentLevelHigh = 0.01f;
    p.m_fTolerance = 1;
    p.m_fReservedG = 1;
    p.m_fListValue = 1;

    Fill(p.m_nPartEnd, 0);
    Fill(p.m_fStepE, 0.0f);
    // The six entries must match the length of m_fStepT, or the CopyFixed call below does not
    // compile. Several techniques overwrite only the first entries and so keep the rest of this
    // pattern.
    const float stepT[6] = {0, 0.1f, 0.1f, 0, 0.1f, 0.1f};
    CopyFixed(stepT, p.m_fStepT);
    Fill(p.m_fSegInitE, 0.0f);
    Fill(p.m_fSegFinalE, 0.0f);
    Fill(p.m_fSegScanRate, 0.1f);
}

// The two intervals are separate fields, and a technique may set just one: TECH_ZCCC stores 0.1 in
// the first and leaves the sweep interval at 0.001. Only the sweep interval has a row in
// kResetFields.
void SetBothSampleIntervals(ParamSet& p, float value)
{
    p.m_fSampleInterval = value;
    p.m_fSweepSampleInterval = value;
}

// As with the intervals, some techniques write only the first count: TECH_SSTEP stores 100 there
// and the second stays at 1. Only the first has a row in kResetFields.
void SetBothSegmentCounts(ParamSet& p, float value)
{
    p.m_fSegments = value;
    p.m_fSegments2 = value;
}

// The present fields a new experiment hands on to the displayed set, one row each: a field
// added to ParamSet that a new experiment must show is one more row here.
constexpr auto kResetFields = std::make_tuple(
    &ParamSet::m_nSensIndex, &ParamSet::m_nSensIndex2, &ParamSet::m_nTechOption3, &ParamSet::m_nTechOption4,
    &ParamSet::m_nGainE, &ParamSet::m_nEcnMode, &ParamSet::m_nImpedanceMode, &ParamSet::m_nReservedB,
    &ParamSet::m_nRunOption, &ParamSet::m_nFilter, &ParamSet::m_nReservedC, &ParamSet::m_nPointCount,
    &ParamSet::m_nExtraPoints, &ParamSet::m_nPointCount2, &ParamSet::m_nPointCount3, &ParamSet::m_nPointsPerSegment,
    &ParamSet::m_nFirstIndex, &ParamSet::m_nLastIndex, &ParamSet::m_nSpectrumOpt, &ParamSet::m_nDisplayMode,
    &ParamSet::m_nLongDivX, &ParamSet::m_nShortTicksX, &ParamSet::m_nLongDivY, &ParamSet::m_nShortTicksY,
    &ParamSet::m_nLongDiv3, &ParamSet::m_nShortTicks3, &ParamSet::m_nChannelShown, &ParamSet::m_bEndCurrentAbs,
    &ParamSet::m_nScanDirection, &ParamSet::m_nPositioner, &ParamSet::m_nFirstSegment, &ParamSet::m_nLastSegment,
    &ParamSet::m_nPeakShape, &ParamSet::m_nSwitchBy, &ParamSet::m_nLongMove, &ParamSet::m_nSecmMode,
    &ParamSet::m_nSecmOption, &ParamSet::m_nReservedD, &ParamSet::m_nImpPointsPerDecade, &ParamSet::m_nHeaderOption,

    // m_fInitE .. m_fSegments
    &ParamSet::m_fInitE, &ParamSet::m_fE2, &ParamSet::m_fE2Diff, &ParamSet::m_fFinalE, &ParamSet::m_fHighE,
    &ParamSet::m_fLowE, &ParamSet::m_fCenterE, &ParamSet::m_fScanRate, &ParamSet::m_fIncrE, &ParamSet::m_fInitPN,
    &ParamSet::m_fSegments, &ParamSet::m_fSweepSampleInterval, &ParamSet::m_fSensitivity, &ParamSet::m_fSensitivity2,
    &ParamSet::m_fSensitivityE,
    // m_fQuietTime .. m_fFrequency
    &ParamSet::m_fQuietTime, &ParamSet::m_fPulseWidth, &ParamSet::m_fPulseWidth2, &ParamSet::m_fAmplitude,
    &ParamSet::m_fSampleWidth, &ParamSet::m_fRunTime, &ParamSet::m_fPulsePeriod, &ParamSet::m_fFrequency,
    // m_fEndCurrentRatio .. m_fRunResult2
    &ParamSet::m_fEndCurrentRatio, &ParamSet::m_fPreelecE, &ParamSet::m_fHoldTime, &ParamSet::m_fRunResult2,
    // m_fLowFreq .. m_fCycles
    &ParamSet::m_fLowFreq, &ParamSet::m_fHighFreq, &ParamSet::m_fImpValue, &ParamSet::m_fMeasTime, &ParamSet::m_fCycles,
    // m_fDepositionE .. m_fIrCompR
    &ParamSet::m_fDepositionE, &ParamSet::m_fQuietE, &ParamSet::m_fDepositionTime, &ParamSet::m_fIrCompR,
    &ParamSet::m_fIrCompDiffR,
    // m_fRdeRate .. m_fGraphValue2
    &ParamSet::m_fRdeRate, &ParamSet::m_fCurrent, &ParamSet::m_fCurrent2, &ParamSet::m_fHighEHoldTime,
    &ParamSet::m_fLowEHoldTime, &ParamSet::m_fTechValue, &ParamSet::m_fGraphValue1, &ParamSet::m_fGraphValue2,
    &ParamSet::m_fPrecondE, &ParamSet::m_fPrecondT,
    // m_fProbeE .. m_fReservedF
    &ParamSet::m_fProbeE, &ParamSet::m_fProbeEOn, &ParamSet::m_fSubtE, &ParamSet::m_fSubtEOn, &ParamSet::m_fPulseE,
    &ParamSet::m_fPulse2E, &ParamSet::m_fPulseDuration, &ParamSet::m_fPulse2Duration, &ParamSet::m_fDelayTime,
    &ParamSet::m_fIncrDist, &ParamSet::m_fIncrTime, &ParamSet::m_fXDistance, &ParamSet::m_fYDistance,
    &ParamSet::m_fMaxIncr, &ParamSet::m_fTipRadius, &ParamSet::m_fReservedF, &ParamSet::m_fReservedG,
    &ParamSet::m_fListValue,

    &ParamSet::m_nPartEnd, &ParamSet::m_fStepE, &ParamSet::m_fStepT, &ParamSet::m_fSegInitE, &ParamSet::m_fSegFinalE,
    &ParamSet::m_fSegScanRate);

// Copies one row: a value, or a fixed-size array element by element.
template <class T>
void CopyField(const ParamSet& s, ParamSet& d, T ParamSet::*member)
{
    // For an array member T is the array type itself, and the unused branch is discarded at
    // compile time; an ordinary if would fail to compile because it would also hold an array
    // assignment.
    if constexpr (std::is_array_v<T>) CopyFixed(s.*member, d.*member);
    else d.*member = s.*member;
}

// Fields with neither a row in the table nor a line below, such as m_bQcm, keep the value the
// displayed set had. Call this after the technique's values are stored, or the displayed set
// receives the common ones only.
void CopyResetFieldsToDisplayed(const ParamSet& s, ParamSet& d)
{
    // The tuple is unpacked into member pointers and the comma fold calls CopyField once for each,
    // in table order. Value and array members can therefore share one table.
    std::apply([&](auto... member) { (CopyField(s, d, member), ...); }, kResetFields);

    // A new experiment shows the common defaults of these, whatever the technique stored.
    d.m_fPhase = 0;
    d.m_fWithdrawDist = 50;
    d.m_fEndCurrentLevel = 0;
    d.m_fEndCurrentLevelHigh = 0.01f;
    // TECH_FTACV, for example, stores a tolerance of 32768 in the present set, yet the displayed
    // set gets 1 here; the next commit brings the 32768 across.
    d.m_fTolerance = 1;
}

} // namespace

// Each step of the index doubles the length, so index 0 gives 262144, index 2 gives 1048576 and
// index 6 gives 16777216.
int32_t DataLengthForIndex(int32_t index, int32_t current)
{
    // An index outside 0 to 6 keeps the length in use. The check also keeps the shift within
    // int32_t and free of negative counts.
    if (index < 0 || index > 6) return current;
    return 262144 << index;
}

// Overwrites only the fields a channel slot carries; everything else in the target stays. An array
// fills as many target elements as the source has, so the target array must be at least as long.
void CopyChannelFields(const ChannelSlot& from, ParamSet& to)
{
    const auto copy = [](const auto& field, auto& into) {
        // The parameter is a reference, and is_array is false for a reference type; without
        // remove_reference_t arrays would fall into the assignment branch and fail to compile.
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>)
            std::copy(std::begin(field), std::end(field), std::begin(into));
        else into = field;
    };
// The field list expands to one copy per name, so every name in it has to exist in both
// ChannelSlot and ParamSet.
#define QRX_CHANNEL_COPY(name) copy(from.name, to.name);
    QRX_CHANNEL_PRESENT_FIELDS(QRX_CHANNEL_COPY)
#undef QRX_CHANNEL_COPY
    copy(from.m_fStepE, to.m_fStepE); // the first six
}

// Index 0 is 5 and index 1 is 1, and from there each step is a factor of ten down to 1e-9 at index
// 10. An index outside the table gives 0.001, the same as index 4.
float ChannelSensIndexToAmpsPerVolt(int32_t index)
{
    static constexpr float table[11] = {5.0f, 1.0f, 0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f};
    if (index < 0 || index > 10) return 0.001f;
    return table[index];
}

CLbDoc::CLbDoc() = default;

// The configuration is written from g_appSettings, so a document must be destroyed while that
// global still exists.
CLbDoc::~CLbDoc()
{
    // The data blocks go first, then the settings are written back.
    ReleaseDataArrays();
    vtk_deleteSource_Zplot();
    // The settings go back into the file in use; a document without a configuration path
    // (tests, tools) writes nothing.
    if (!m_strCfgPath.empty() || !m_cfgStatus.m_szFullName.empty()) SaveConfiguration(0);
}

// All arrays get the same length or none is kept. A second call replaces every array, and with it
// the data they held. At a length of 262144 each float array spans 1 MiB, counted once per array
// and again for each channel.
bool CLbDoc::AllocateDataArrays(size_t length)
{
    // Made at their length, the arrays are zero pages: nothing is written, and a page takes
    // memory only when a value on it is.
    try {
        for (ZeroedFloatArray* a : {&m_pXRaw, &m_pYRaw, &m_pY2Raw, &m_pXDisp, &m_pYDisp, &m_pY2Disp})
            *a = ZeroedFloatArray(length);
        for (ZeroedIntArray* a : {&m_pPointStateRaw, &m_pPointStateDisp}) *a = ZeroedIntArray(length);
        // The channel store: every channel has X, Y and point-state arrays of its own, which
        // no file, run or processing command of the present data writes.
        for (int k = 0; k < kChannelCount; ++k) {
            ChannelSlot& slot = m_channels[k];
            slot.m_pX = ZeroedFloatArray(length);
            slot.m_pY = ZeroedFloatArray(length);
            slot.m_pPointState = ZeroedIntArray(length);
        }
    } catch (const std::bad_alloc&) {
        // Some arrays may already exist when a later one fails, so all are released and the caller
        // never meets a half-allocated document.
        ReleaseDataArrays();
        return false;
    }
    return true;
}

// Set m_nTechnique in the present set before calling. The order carries the result: common values
// first, the technique's own values over them, then the copy to the displayed set, and the redraw
// last.
void CLbDoc::ResetData()
{
    CAppSettings& settings = g_appSettings;
    // Any line frequency other than 60 is treated as 50 in the timing values below.
    const bool lineIs60 = settings.g_nLineFrequency == 60;
    ParamSet& p = m_presentParams;

    // 1. the values of a new experiment
    StoreNewValues(p, lineIs60);

    // 2. other document values
    for (int i = 0; i < 8; ++i)
        if (i != 6) m_bOcpOption[i] = 0;
    m_bStabCapAuto = 1;
    m_bStabCapOn = 0;
    m_bIrTested = 0;
    m_nIrNextRun = 0;
    m_nIrRange = 0;
    m_bImpCorrectionValid = 0;
    m_nPacSubstrate = 0;
    m_fPacRg = 5.0f;
    m_fPacIo = 1e-9f;
    m_nPlotKind = 0;
    m_nPlotKind2 = 0;
    m_nPeakDisplayOption = 0;
    m_nViewOption = 0;
    for (int i = 1; i <= 9; ++i) m_nImpBandSens[i] = 0;

    // 3. the technique's own values
    switch (p.m_nTechnique) {
    case TECH_CV:
        p.m_nPeakShape = 1;
        SetBothSegmentCounts(p, 2);
        m_nPeakDisplayOption = 1;
        m_nModifyOption = 1;
        break;
    case TECH_LSV:
        p.m_nPeakShape = 1;
        m_nPlotKind = 1;
        m_nPeakDisplayOption = 1;
        m_nModifyOption = 1;
        break;
    // The common values do not reset m_bPolarographic, so the shape follows the mode chosen before
    // the reset.
    case TECH_SCV: p.m_nPeakShape = p.m_bPolarographic ? 2 : 1; break;
    case TECH_TAFEL:
        p.m_fScanRate = 0.01f;
        m_nModifyOption = 1;
        break;
    case TECH_CA: SetBothSegmentCounts(p, 2); break;
    case TECH_CC:
        SetBothSampleIntervals(p, 0.00025f);
        SetBothSegmentCounts(p, 2);
        break;
    case TECH_DPV:
        p.m_fAmplitude = 0.05f;
        // Three mains periods: 3/60 is 0.05 and 3/50 is 0.06. TECH_NPV uses the same width, and
        // TECH_DNPV uses it for its second pulse.
        p.m_fPulseWidth = lineIs60 ? 0.05f : 0.06f;
        p.m_fPulsePeriod = 0.5f;
        break;
    case TECH_NPV:
        p.m_nPeakShape = 2;
        p.m_fPulseWidth = lineIs60 ? 0.05f : 0.06f;
        break;
    case TECH_SWV: p.m_fFrequency = 15; break;
    case TECH_ACV:
    case TECH_SHACV:
        p.m_fPulsePeriod = 1;
        p.m_nIBias = 1;
        break;
    case TECH_IT:
        p.m_fEndCurrentRatio = 0;
        SetBothSampleIntervals(p, 0.1f);
        p.m_fQuietTime = 0;
        break;
    case TECH_BE:
        SetBothSampleIntervals(p, 1);
        p.m_bAutoSensitivity = 1;
        p.m_fRunTime = 40000;
        m_bStabCapOn = 1;
        break;
    case TECH_HMV:
        p.m_nPeakShape = 2;
        p.m_fFrequency = 2;
        p.m_fRdeRate = 3000;
        p.m_fAmplitude = 100;
        m_bStabCapOn = 1;
        break;
    case TECH_IMP:
        // The common values leave both frequency limits alone, so other techniques carry along
        // whatever was last stored in them.
        p.m_fLowFreq = 1;
        p.m_fHighFreq = 100000;
        p.m_fAmplitude = 0.005f;
        p.m_fQuietTime = 2;
        p.m_fImpValue = 10;
        p.m_fMeasTime = 1;
        Fill(p.m_fCycles, 1.0f);
        Fill(p.m_nImpPointsPerDecade, 12);
        p.m_nIBias = 2;
        break;
    case TECH_CP:
        p.m_fLowE = -1;
        p.m_fHighE = 1;
        // Only entries 0 to 3 are replaced; entries 4 and 5 keep the common 0.1.
        p.m_fStepT[0] = 10;
        p.m_fStepT[1] = 10;
        p.m_fStepT[2] = 0;
        p.m_fStepT[3] = 0;
        SetBothSampleIntervals(p, 0.1f);
        p.m_bSecondChannel = 0;
        m_bStabCapOn = 1;
        break;
    case TECH_PSA:
        p.m_fQuietTime = 0;
        p.m_bStripping = 1;
        p.m_bDepositionE = 1;
        SetBothSampleIntervals(p, 0.01f);
        m_bStabCapOn = 1;
        break;
    case TECH_IMPT:
        p.m_fAmplitude = 0.005f;
        SetBothSampleIntervals(p, 1);
        p.m_fFrequency = 1000;
        p.m_fRunTime = 1500;
        // One entry alone is set. The common values skip m_fCycles, so its other entries keep what
        // they held before.
        p.m_fCycles[5] = 1;
        p.m_nIBias = 2;
        break;
    case TECH_DPA:
    case TECH_DDPA:
        p.m_fRunTime = 1500;
        SetBothSegmentCounts(p, 400);
        p.m_fQuietTime = 0;
        break;
    case TECH_TPA:
        p.m_fIncrE = 0;
        p.m_fStepT[0] = 0.1f;
        p.m_fRunTime = 1500;
        SetBothSegmentCounts(p, 400);
        p.m_fAmplitude = 0.05f;
        p.m_fQuietTime = 0;
        break;
    case TECH_CPCR:
        p.m_fLowE = -1;
        p.m_fHighE = 1;
        SetBothSampleIntervals(p, 0.1f);
        p.m_fScanRate = 1e-10f;
        m_bStabCapOn = 1;
        break;
    case TECH_DNPV:
        p.m_fAmplitude = 0.05f;
        p.m_fPulseWidth = 0.2f;
        p.m_fPulseWidth2 = lineIs60 ? 0.05f : 0.06f;
        p.m_fPulsePeriod = 0.5f;
        break;
    case TECH_SECM:
        p.m_fXDistance = 80;
        p.m_fYDistance = 80;
        p.m_fEndCurrentRatio = 75;
        // This is a program-wide setting, not a document value, so it stays in force after a
        // change of technique until something else sets it.
        settings.g_nProbeOption = 1;
        break;
    case TECH_PAC:
        p.m_fEndCurrentRatio = 75;
        settings.g_nProbeOption = 1;
        break;
    case TECH_PSC:
        p.m_fIncrDist = 0.5f;
        p.m_fCurrent = 1e-9f;
        break;
    case TECH_OCPT:
        p.m_fLowE = -1;
        p.m_fHighE = 1;
        SetBothSampleIntervals(p, 0.1f);
        p.m_fQuietTime = 0;
        break;
    case TECH_SSF:
        p.m_nPeakShape = 1;
        Fill(p.m_fStepT, 0.0f);
        p.m_fSweepSampleInterval = 0.001f;
        p.m_fRunTime = 0.002f;
        break;
    case TECH_IMPE:
        p.m_fAmplitude = 0.005f;
        p.m_fIncrE = 0.05f;
        p.m_fFrequency = 1000;
        p.m_fCycles[5] = 5;
        p.m_nIBias = 2;
        break;
    case TECH_STEP:
        Fill(p.m_fStepT, 0.0f);
        p.m_fStepT[0] = 0.2f;
        SetBothSampleIntervals(p, 0.002f);
        // Also program-wide: the choice outlives this technique, and no case of this switch turns
        // it on again.
        settings.g_bSmoothAfterRun = 0;
        break;
    case TECH_QCM:
        SetBothSampleIntervals(p, 0.1f);
        p.m_bQcm = 1;
        break;
    // The 0.2 fills all six step times, replacing the common pattern with its zero entries.
    case TECH_SSTEP:
        Fill(p.m_fSegScanRate, 0.1f);
        Fill(p.m_fStepT, 0.2f);
        p.m_fSegments = 100;
        break;
    case TECH_ISTEP:
        p.m_fLowE = -1;
        p.m_fHighE = 1;
        Fill(p.m_fStepT, 0.0f);
        p.m_fStepT[0] = 10;
        SetBothSampleIntervals(p, 0.002f);
        settings.g_bSmoothAfterRun = 0;
        m_bStabCapOn = 1;
        break;
    case TECH_IPAD:
        Fill(p.m_fStepT, 0.2f);
        SetBothSegmentCounts(p, 400);
        settings.g_bSmoothAfterRun = 0;
        break;
    case TECH_SPC:
        p.m_fEndCurrentRatio = 75;
        settings.g_nProbeOption = 0;
        break;
    case TECH_SONIC:
        p.m_fCurrent = 0.02f;
        p.m_fStepT[0] = 1.5f;
        p.m_fStepT[1] = 0.5f;
        p.m_fStepT[2] = 0.5f;
        p.m_fAmplitude = 30;
        p.m_fSweepSampleInterval = 0.1f;
        p.m_fSegments = 1000;
        break;
    case TECH_ECN:
        SetBothSampleIntervals(p, 0.1f);
        p.m_nSensIndex2 = 2;
        break;
    case TECH_SMPL:
        m_nSamplingOption = 1;
        m_bDummyCell = 1;
        p.m_nTechOption3 = 0;
        p.m_nTechOption4 = 0;
        p.m_nGainE[0] = 0;
        p.m_nGainE[1] = 0;
        p.m_nChannelShown = 0;
        // The sweep interval is left at the common 0.001, so the two intervals differ for this
        // technique.
        p.m_fSampleInterval = 1e-6f;
        p.m_fFrequency = 976562.5f;
        p.m_fPhase = 0;
        p.m_nPointsPerSegment = 4096;
        break;
    case TECH_SISECM:
        p.m_fSegments = 2;
        p.m_fCycles[6] = 2;
        p.m_fRunTime = 2;
        p.m_fSampleWidth = 0.001f;
        p.m_fPulseWidth = 1;
        p.m_fPulseWidth2 = 1;
        p.m_fStepT[0] = 0.002f;
        p.m_fStepT[1] = 0.002f;
        p.m_fDelayTime = 0;
        p.m_fTolerance = 0;
        p.m_nScanDirection = 0;
        p.m_nChannelShown = 0;
        p.m_nPositioner = 0;
        break;
    case TECH_LVDT:
        p.m_fAmplitude = 3;
        p.m_fPulsePeriod = 0.1f;
        p.m_fFrequency = 5000;
        p.m_fRunTime = 400;
        break;
    case TECH_FTACV:
        p.m_fAmplitude = 0.06f;
        p.m_fFrequency = 30;
        p.m_fRunTime = 64;
        p.m_fTolerance = 32768;
        p.m_fSegments = 1;
        break;
    case TECH_ZCCC:
        p.m_fCurrent = 1e-9f;
        p.m_fSampleInterval = 0.1f;
        p.m_fRunTime = 30;
        // The index and the sensitivity value are independent fields; changing one does not update
        // the other, so both are written together.
        p.m_nSensIndex = 8;
        p.m_fSensitivity = 1e-9f;
        p.m_nScanDirection = 1;
        break;
    case TECH_ICHRG:
        p.m_fLowE = 0;
        p.m_fHighE = 1;
        p.m_fInitPN = 1;
        p.m_fStepT[0] = 10;
        p.m_fStepT[1] = 10;
        p.m_fStepT[2] = 0;
        p.m_fStepT[3] = 0;
        SetBothSampleIntervals(p, 0.2f);
        break;
    case TECH_ACTB:
        // The run time divided by this interval is 51.2 / 0.000390625 = 131072, exactly 2 to the
        // power 17. To keep that count, change the two values together.
        SetBothSampleIntervals(p, 0.000390625f);
        p.m_fRunTime = 51.2f;
        p.m_fAmplitude = 0.005f;
        p.m_fFrequency = 10;
        break;
    default: // 35 and ids outside 0..44: only the common values
        break;
    }

    // 4. the displayed set follows in part
    CopyResetFieldsToDisplayed(p, m_displayedParams);

    // 5. plot words and title
    m_nPlotOption[0] = 2;
    m_nPlotOption[1] = 0;
    m_nPlotOption[2] = 1;
    m_strTitleText = kEmptyTitle;

    // The data set is empty now: the window says so at once, no file stands for it, nothing
    // of it is unsaved, and the plot of the data before goes.
    NameUnsavedDataSet(*this, m_strTitleText);
    // NameUnsavedDataSet leaves this flag alone, so it is set here. With it at 1, DataNeedQuestion
    // lets the next operation go on without asking.
    m_bDataSaved = 1;
    UpdateAllViews();
}

// Makes the present setup the description of the displayed data. Nothing flows back, so later
// edits of the present set leave the displayed one alone until the next commit.
void CLbDoc::CommitSetupToData()
{
    // Must come before the assignment, which overwrites the displayed set's own values.
    const PresentOnly keep(m_displayedParams);
    m_displayedParams = m_presentParams;
    keep.PutBack(m_displayedParams, false);
    // The data record the settings in force at the moment of the commit, not the present set's
    // copies of them.
    m_displayedParams.m_bRotateDuringRun = g_appSettings.g_bRotateDuringRun;
    m_displayedParams.m_strRefElectrode = g_appSettings.g_strRefElectrode;
    // Only X and Y are copied; the second Y array and the point states are not part of a commit.
    CopyHeldValues(m_pXRaw, m_pXDisp);
    CopyHeldValues(m_pYRaw, m_pYDisp);
}

// The reverse of the commit: edits made to the present set since then are lost, except for the
// fields PresentOnly holds.
void CLbDoc::RestoreSetupFromData()
{
    const PresentOnly keep(m_presentParams);
    m_presentParams = m_displayedParams;
    keep.PutBack(m_presentParams, true);
    // Restoring also changes program-wide settings, so the next commit takes these values up
    // again.
    g_appSettings.g_bRotateDuringRun = m_displayedParams.m_bRotateDuringRun;
    g_appSettings.g_strRefElectrode = m_displayedParams.m_strRefElectrode;
    CopyHeldValues(m_pXDisp, m_pXRaw);
    CopyHeldValues(m_pYDisp, m_pYRaw);
}

// Limits the present rate for two techniques to 1e-6 through 1e4: a rate of 0 becomes 1e-6 and
// 20000 becomes 10000. Other techniques keep their rate whatever it is, and the displayed set is
// not changed.
void CLbDoc::ClampScanRate()
{
    ParamSet& p = m_presentParams;
    if (p.m_nTechnique != TECH_CV && p.m_nTechnique != TECH_LSV) return;
    if (p.m_fScanRate < 1e-6f) p.m_fScanRate = 1e-6f;
    else if (p.m_fScanRate > 1e4f) p.m_fScanRate = 1e4f;
}

// The argument says how many leading X and Y values already belong to the new data and must
// survive. An array no longer than that is skipped, which also keeps the unsigned subtraction from
// wrapping around.
void BeginNewDataSet(CLbDoc& doc, size_t written)
{
    doc.m_extraApart = CLbDoc::ExtraPoints{};
    doc.m_pWRaw.clear();

    // The arrays: what lies past the values a path already wrote is zero again (pages handed
    // back, so a long array costs nothing here).
    for (ZeroedFloatArray* a : {&doc.m_pXRaw, &doc.m_pYRaw})
        if (a->size() > written) ZeroFloats(a->data() + written, a->size() - written);
    // The second Y array and the point states are cleared from the start, whatever was written, so
    // a caller that fills them has to do so after this call, as OnChannel does.
    ZeroFloats(doc.m_pY2Raw.data(), doc.m_pY2Raw.size());
    ZeroInts(doc.m_pPointStateRaw.data(), doc.m_pPointStateRaw.size());

    // The layout words: none of the data before describes the new data.
    ParamSet& p = doc.m_presentParams;
    // This also zeroes the extra point count, so callers set the layout words afterwards. The main
    // point counts are not touched, which is why EmptyDataSet zeroes them itself.
    ClearLayoutWords(p);
    std::fill(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), 0);
}

// Copies the defaults of a fresh ParamSet, so the list of layout words exists only once, in
// CopyLayoutWords.
void ClearLayoutWords(ParamSet& p) { CopyLayoutWords(ParamSet{}, p); }

// A field that describes how the data are laid out belongs in this list; left out, it would
// survive BeginNewDataSet and describe data that are gone.
void CopyLayoutWords(const ParamSet& from, ParamSet& to)
{
    to.m_bSecondChannel = from.m_bSecondChannel;
    to.m_bAuxSignal = from.m_bAuxSignal;
    to.m_bExtraData = from.m_bExtraData;
    to.m_bQcm = from.m_bQcm;
    to.m_bQcmResistance = from.m_bQcmResistance;
    to.m_bUnsegmented = from.m_bUnsegmented;
    to.m_bSourceFit = from.m_bSourceFit;
    to.m_nExtraPoints = from.m_nExtraPoints;
}

// The three are cleared together so that none still points to the former file. The error texts are
// built with m_strFilePath, so they get an empty path afterwards.
void ForgetDataFile(CLbDoc& doc)
{
    doc.m_strDataFileName.clear();
    doc.m_strLastDataPath.clear();
    doc.m_strFilePath.clear();
}

// Does not change m_bDataSaved, so each caller states it: ResetData and EmptyDataSet set 1,
// OnChannel sets 0.
void NameUnsavedDataSet(CLbDoc& doc, const std::string& title)
{
    // The title may be a reference to doc.m_strTitleText itself, as ResetData passes it. Nothing
    // may alter that string before the assignment below, which is harmless when both are the same
    // object.
    ForgetDataFile(doc);
    doc.m_strTitleText = title;
    // Shown now: no title of the data before waits for an idle pass to come back over it.
    doc.m_bTitlePending = 0;
    doc.m_bTitleRefresh = 0;
    doc.SetTitle(title);
    // Without a frame link only the document's own title is set.
    if (doc.m_pFrameLink) doc.m_pFrameLink->SetDocumentTitle(title);
}

// Call this only once the data and the file agree. It marks the data as saved, and from then on
// they can be replaced without a question.
void NameDataAfterFile(CLbDoc& doc, const std::string& path, const std::string& name)
{
    doc.m_strDataFileName = name;
    doc.m_strLastDataPath = path;
    doc.m_strFilePath = path;
    doc.m_bDataSaved = 1;
    doc.m_strTitleText = name;
    // Shown now: no title of the data before waits for an idle pass to come back over it.
    doc.m_bTitlePending = 0;
    doc.m_bTitleRefresh = 0;
    doc.SetTitle(name);
    if (doc.m_pFrameLink) doc.m_pFrameLink->SetDocumentTitle(name);
}

// Unsaved data are asked for in every case. An unsaved but empty document is asked for only when
// the override warning is on.
bool DataNeedQuestion(const CLbDoc& doc)
{
    if (doc.m_bDataSaved) return false;
    // Data measured or processed and never saved exist nowhere else: they are asked for
    // whatever the override warning says; the warning adds the question without data.
    return g_appSettings.g_bOverrideWarning || !doc.HasNoData();
}

// True means the caller may go on, either because no question was needed or because the user chose
// OK. Nothing is dropped here; that is left to the caller.
bool MayDropPresentData(CLbDoc& doc, const std::string& question)
{
    if (!DataNeedQuestion(doc)) return true;
    // The window comes forward before the box opens, so the user sees which data the question is
    // about.
    if (doc.m_pFrameLink) doc.m_pFrameLink->ShowForQuestion();
    platform::Beep();
    return platform::MessageBox(question, "Warning", platform::MbButtons::OkCancel, platform::MbIcon::Warning) ==
           platform::MbResult::Ok;
}

// Removes the data but keeps the technique and its parameters, unlike ResetData, which puts the
// defaults back.
void EmptyDataSet(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nPointCount = p.m_nPointCount2 = p.m_nPointCount3 = 0;
    p.m_nFirstIndex = p.m_nLastIndex = 0;
    BeginNewDataSet(doc);
    doc.ResetPlotModes();
    // Commit after clearing, so that the displayed set takes over the zero counts and the cleared
    // layout words instead of the former ones.
    doc.CommitSetupToData();
    NameUnsavedDataSet(doc, kEmptyTitle);
    doc.m_bDataSaved = 1;
    doc.UpdateAllViews();
}

void CLbDoc::ResetPlotModes()
{
    // The plain plot of the present data is the one mode left on; every special plot and editing
    // mode below goes off.
    m_bPresentDataPlot = 1;
    m_nPlotMode = 0;
    m_bZoomed = 0;
    m_bBaselineMode = 0;
    m_bPointModifyMode = 0;
    m_bManualResultsMode = 0;
    m_bResultsShown = 0;
    m_bXyPlot = 0;
    m_bCalibrationPlot = 0;
    m_bStdAdditionPlot = 0;
    m_bTimeDepPlot = 0;
    m_bPeakParamPlot = 0;
    m_bSemilogPlot = 0;
    m_bSpecialPlot = 0;
    m_bCorrosionShown = 0;
    m_bCalibOrigin = 0;
}

// ---------------------------------------------------------------- channel selection

void CLbDoc::OnChannel1() { OnChannel(1); }
void CLbDoc::OnChannel2() { OnChannel(2); }
void CLbDoc::OnChannel3() { OnChannel(3); }
void CLbDoc::OnChannel4() { OnChannel(4); }
void CLbDoc::OnChannel5() { OnChannel(5); }
void CLbDoc::OnChannel6() { OnChannel(6); }
void CLbDoc::OnChannel7() { OnChannel(7); }
void CLbDoc::OnChannel8() { OnChannel(8); }

// The number must lie between 1 and kChannelCount, as it is used as an index without a check. The
// slot is only read, so a channel can be selected again later with its stored data unchanged.
void CLbDoc::OnChannel(int channel)
{
    const ChannelSlot& slot = m_channels[channel - 1];
    g_bAllChannels = 0;
    m_nPlotMode = 0;
    g_nCurrentChannel = channel;
    // The current channel number has already changed at this point, even though no data are
    // replaced.
    if (slot.m_nPointCount <= 0) {
        // The store holds no data for this channel (a one-channel instrument has none): the
        // present data, their parameters and their name stay as they are, drawn plainly.
        UpdateAllViews();
        return;
    }
    NameUnsavedDataSet(*this, slot.m_strTitleText.empty() ? std::string(kRunUnsavedTitle) : slot.m_strTitleText);
    // The slot's data come without a file name, so they count as unsaved, and replacing them later
    // brings up the question.
    m_bDataSaved = 0;
    RunIdlePass();
    m_bRunning = 0;

    // The slot's points (main and extra part) become the present data, and nothing of the
    // data before stays behind them. Counts are bounded by every array involved.
    BeginNewDataSet(*this);
    const ZeroedFloatArray& slotY = slot.m_pY;
    // The sum is formed in 64 bits because two large int32_t counts could overflow, and a negative
    // count adds nothing. With 1000 main and 200 extra points, 1200 values are wanted; if an array
    // holds only 1100, 1100 are copied.
    const int64_t wanted = int64_t(std::max(slot.m_nPointCount, 0)) + std::max(slot.m_nExtraPoints, 0);
    const size_t count = static_cast<size_t>(wanted);
    const size_t nx = std::min({count, slot.m_pX.size(), m_pXRaw.size()});
    std::copy_n(slot.m_pX.begin(), nx, m_pXRaw.begin());
    const size_t ny = std::min({count, slotY.size(), m_pYRaw.size()});
    std::copy_n(slotY.begin(), ny, m_pYRaw.begin());
    const size_t ns = std::min({count, slot.m_pPointState.size(), m_pPointStateRaw.size()});
    std::copy_n(slot.m_pPointState.begin(), ns, m_pPointStateRaw.begin());

    // Has to follow BeginNewDataSet, which would otherwise wipe the layout words and processed
    // flags set here. It takes the index from 0, not the channel number.
    SelectChannelData(channel - 1);
    // The channel's extra points lie behind its curve, where the layout word places them.
    m_presentParams.m_bExtraData = m_presentParams.m_nExtraPoints > 0 ? 1 : 0;
    // The commit comes before PrepareDisplayData so that the displayed set and arrays already
    // belong to this channel.
    CommitSetupToData();
    PrepareDisplayData();
    UpdateAllViews();
}

void CLbDoc::OnChannelAll()
{
    // Every channel the store holds data for is shown: a multi-channel run, a retrieve of the
    // channel files or an opened channel set fill the slots.
    m_nChannelPlotCount = 0;
    for (int n = 1; n <= kChannelCount; ++n) {
        const ChannelSlot& s = m_channels[n - 1];
        // Both a point count and a Y array are required, since a count can be left in a slot whose
        // array is empty.
        const bool holds = s.m_nPointCount > 0 && !s.m_pY.empty();
        m_bChannelShown[n - 1] = holds ? 1 : 0;
        if (holds) ++m_nChannelPlotCount;
    }
    g_bAllChannels = 1;
    // The mode is set even when no slot holds data; the plot count is then 0.
    m_nPlotMode = 4;
    UpdateAllViews();
}

// Loads a slot's parameters and plot state but not its points, which OnChannel copies itself. An
// index outside the store changes nothing.
void CLbDoc::SelectChannelData(int k)
{
    if (k < 0 || k >= kChannelCount) return;
    const ChannelSlot& s = m_channels[k];
    ParamSet& p = m_presentParams;
    CopyChannelFields(s, p);
    // BeginNewDataSet clears all processed flags, so the spectrum flag is put back from the slot.
    p.m_bProcessed[15] = s.m_bFourierSpectrum;
    m_nPlotKind = s.m_nPlotKind;
    m_nPlotKind2 = s.m_nPlotKind2;
    m_bInvertX = s.m_bInvertX;
    m_bInvertY = s.m_bInvertY;
    // A slot without a title leaves the one already set, which in OnChannel is the title for an
    // unsaved run.
    if (!s.m_strTitleText.empty()) m_strTitleText = s.m_strTitleText;
    m_strTechAbbrev = s.m_strTechAbbrev;
    m_strTechName = s.m_strTechName;
    // The value goes into the settings because CommitSetupToData reads it from there; this is how
    // the channel's electrode reaches the displayed set.
    g_appSettings.g_strRefElectrode = s.m_strRefElectrode;

    // This and the sensitivity are set after CopyChannelFields so that they win over anything the
    // copy brought.
    p.m_nDisplayMode = m_nPlotKind;
    m_bZoomMode = 0;
    m_bZoomed = 0;
    // Derived from the slot's index, so index 6 gives 1e-5. Both sets receive it, and they agree
    // even before a commit.
    const float sensitivity = ChannelSensIndexToAmpsPerVolt(s.m_nSensIndex);
    p.m_fSensitivity = sensitivity;
    m_displayedParams.m_fSensitivity = sensitivity;
}

void CLbDoc::UpdateAllViews()
{
    // The hook is optional; without one, as in a document with no window, the call does nothing.
    if (m_hooks.updateAllViews) m_hooks.updateAllViews();
}

void CLbDoc::RunIdlePass()
{
    if (m_hooks.runIdlePass) m_hooks.runIdlePass();
}

// ---------------------------------------------------------------- messages

void CLbDoc::ShowError(uint32_t code)
{
    // Suppressed errors give neither a beep nor a box, and the caller is not told.
    if (m_bShowErrors == 0) return;
    // These four codes stay silent until the application is initialised; other codes are shown at
    // any time.
    const bool comPortFailure = code == 1 || code == 2 || code == 21 || code == 22;
    if (comPortFailure && !IsAppInitialized()) return;
    platform::Beep();
    platform::MessageBox(DocErrorText(code, m_strFilePath), "Error", platform::MbButtons::Ok,
                         platform::MbIcon::Warning);
}

// Uses the text of error 32 as its base and adds the path and the platform's error number. It
// obeys the same switch as ShowError.
void CLbDoc::ShowSaveRefusal(const std::string& path, int error)
{
    if (m_bShowErrors == 0) return;
    platform::Beep();
    platform::MessageBox(platform::SaveRefusalText(DocErrorText(32, m_strFilePath), path, error), "Error",
                         platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Unlike errors, warnings are shown even when m_bShowErrors is 0.
void CLbDoc::ShowWarning(int32_t code)
{
    platform::Beep();
    platform::MessageBox(DocWarningText(code), "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// ---------------------------------------------------------------- display defaults

void CLbDoc::SetDefaultColors()
{
    // The qrx:: prefix is needed because inside the class the member function hides the free
    // function of the same name. The same holds for the fonts below.
    qrx::SetDefaultColors(g_appSettings);
    // The curve intervals live in the document, not in the settings, so the free function cannot
    // reset them.
    Fill(m_nCurveInterval, 1);
}

void CLbDoc::SetDefaultFonts() { qrx::SetDefaultFonts(g_appSettings); }

// ---------------------------------------------------------------- configuration file

namespace {
// More than any configuration this program writes (about 2.6 MB at the longest texts).
constexpr size_t kCfgReadLimit = 4u << 20;
} // namespace

// Only stores the paths. Call it before OpenConfiguration or LoadConfiguration, which look for the
// files.
void CLbDoc::SetConfigPaths(const std::string& primary, const std::string& alternate)
{
    m_strCfgPath = primary;
    m_strCfgAltPath = alternate;
}

// False means that no file could be read or that the contents were found Foreign.
bool CLbDoc::LoadConfiguration()
{
    std::optional<std::string> bytes;
    std::string used;
    // The alternate path is tried first. The first file that can be read ends the search, so the
    // primary one is not tried even if those contents turn out Foreign.
    for (const std::string* path : {&m_strCfgAltPath, &m_strCfgPath}) {
        bytes = ReadFileBytes(*path, kCfgReadLimit);
        if (bytes) {
            used = *path;
            break;
        }
    }
    if (!bytes) {
        // Nothing could be opened: the settings stay as they are, and later saves go to the
        // program base's file.
        m_cfgStatus.m_szFullName = m_strCfgPath;
        return false;
    }
    // Remembered so that SaveConfiguration(0) writes to the same file the settings came from.
    m_cfgStatus.m_szFullName = used;
    return ReadConfigBytes(*bytes, g_appSettings, *this) != CfgReadResult::Foreign;
}

// A nonzero argument picks the alternate path when there is one; zero picks the file in use. The
// primary path is the choice when the preferred name is empty.
bool CLbDoc::SaveConfiguration(int bChoosePath)
{
    std::string target;
    if (bChoosePath) target = !m_strCfgAltPath.empty() ? m_strCfgAltPath : m_strCfgPath;
    else target = !m_cfgStatus.m_szFullName.empty() ? m_cfgStatus.m_szFullName : m_strCfgPath;

    // The bytes are made once, so the second attempt writes exactly what the first one tried to
    // write.
    const std::string bytes = WriteConfigBytes(g_appSettings, *this);
    if (WriteFileAtomically(target, bytes)) {
        // The file in use changes only after a successful write; when both attempts fail, the
        // former name stays.
        m_cfgStatus.m_szFullName = target;
        return true;
    }
    // If the alternate file cannot be written, the primary one takes the settings and becomes the
    // file in use. No second attempt is made when the target already was the primary path.
    if (target != m_strCfgPath && WriteFileAtomically(m_strCfgPath, bytes)) {
        m_cfgStatus.m_szFullName = m_strCfgPath;
        return true;
    }
    return false;
}

void CLbDoc::OpenConfiguration()
{
    // With neither file present, the current settings are written out as a first configuration, to
    // the alternate path if one is set.
    if (FileExists(m_strCfgAltPath) || FileExists(m_strCfgPath)) LoadConfiguration();
    else SaveConfiguration(1);
}

} // namespace qrx

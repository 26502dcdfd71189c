#include "files/data_file_doc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "platform/text/checked_number.h"
#include "techniques/technique_id.h"

namespace qrx {

// Twin tables: record index -> parameter-set member. Entries that the document keeps once
// (instrument information words) or not at all are left out.
// Option words 0..87.
int32_t* OptTwin(ParamSet& p, int k)
{
    if (k >= 8 && k <= 25) return &p.m_bProcessed[k - 8];
    if (k >= 37 && k <= 44) return &p.m_bElectrodeOn[k - 37];
    if (k >= 45 && k <= 51) return &p.m_bElectrodeScan[k - 45];
    if (k >= 74 && k <= 84) return &p.m_nReserved[k - 74];
    switch (k) {
    case 0: return &p.m_bPolarographic;
    case 1: return &p.m_bFourElectrode;
    case 2: return &p.m_bSourceExperiment;
    case 3: return &p.m_bSourceDummy;
    case 4: return &p.m_bSourceSimulation;
    case 5: return &p.m_bSourceFit;
    case 6: return &p.m_bUserTitleX;
    case 7: return &p.m_bUserTitleY;
    case 26: return &p.m_bRefElectrodeGiven;
    case 27: return &p.m_bStripping;
    case 28: return &p.m_bDepositionE;
    case 29: return &p.m_bQuietE;
    case 30: return &p.m_bRotateDuringRun;
    case 31: return &p.m_bPrecondition;
    case 32: return &p.m_bPrecondition2;
    case 33: return &p.m_bImpedanceFt;
    case 34: return &p.m_bSecondE;
    case 35: return &p.m_bSecondI;
    case 36: return &p.m_bSecondChannel;
    case 52: return &p.m_nReserved52;
    case 53: return &p.m_bSwapElectrodes;
    case 54: return &p.m_bAuxSignal;
    case 55: return &p.m_bExtraData;
    case 56: return &p.m_nReserved1;
    case 57: return &p.m_bQcm;
    case 58: return &p.m_bQcmResistance;
    case 59: return &p.m_bAutoSensitivity;
    case 60: return &p.m_bCurrentDensity;
    case 61: return &p.m_bUnsegmented;
    case 62: return &p.m_nTechOption1;
    case 63: return &p.m_nTechOption2;
    case 64: return &p.m_bIndependentCell;
    case 65: return &p.m_bFreezeX;
    case 66: return &p.m_bFreezeY;
    case 67: return &p.m_bFreeze3;
    case 68: return &p.m_bFullCycle;
    case 69: return &p.m_bFinalE;
    case 70: return &p.m_bCenterAtOcp;
    case 71: return &p.m_bProbePulse;
    case 72: return &p.m_bDpaDual;
    case 73: return &p.m_bDdpaFull;
    case 85: return &p.m_bFlipY1;
    case 86: return &p.m_bFlipY2;
    case 87: return &p.m_bTextInputEnd;
    default: return nullptr;
    }
}

// Header words 0..80 (1, 4 and the instrument information words 74..76 are not per set).
int32_t* HdrTwin(ParamSet& p, int k)
{
    if (k >= 7 && k <= 12) {
        int32_t* axis[] = {&p.m_nLongDivX,    &p.m_nShortTicksX, &p.m_nLongDivY,
                           &p.m_nShortTicksY, &p.m_nLongDiv3,    &p.m_nShortTicks3};
        return axis[k - 7];
    }
    if (k >= 25 && k <= 28) return &p.m_nGainE[k - 25];
    if (k >= 31 && k <= 35) return &p.m_nFilter[k - 31];
    if (k >= 51 && k <= 53) return &p.m_nSpectrumOpt[k - 51];
    if (k >= 58 && k <= 61) return &p.m_nReservedD[k - 58];
    if (k >= 62 && k <= 72) return &p.m_nImpPointsPerDecade[k - 62];
    if (k >= 78 && k <= 80) return &p.m_nReservedB[k - 78];
    switch (k) {
    case 0: return &p.m_nTechnique;
    case 2: return &p.m_nDataModel;
    case 3: return &p.m_nModelSuffix;
    case 5: return &p.m_nDataVersion;
    case 6: return &p.m_nDisplayMode;
    case 13: return &p.m_nChannelShown;
    case 14: return &p.m_nScanDirection;
    case 15: return &p.m_nPositioner;
    case 16: return &p.m_bEndCurrentAbs;
    case 17: return &p.m_nFirstSegment;
    case 18: return &p.m_nLastSegment;
    case 19: return &p.m_nPeakShape; // the curve kind: 1 diffusive, 2 sigmoidal
    case 20: return &p.m_nPeakPolarity;
    case 21: return &p.m_nSensIndex;
    case 22: return &p.m_nSensIndex2;
    case 23: return &p.m_nTechOption3;
    case 24: return &p.m_nTechOption4;
    case 29: return &p.m_nEcnMode;
    case 30: return &p.m_nRunOption;
    case 36: return &p.m_nReservedC;
    case 37: return &p.m_nIBias;
    case 38: return &p.m_nPointCount;
    case 39: return &p.m_nExtraPoints;
    case 40: return &p.m_nPointCount2;
    case 41: return &p.m_nPointCount3;
    case 42: return &p.m_nPointsPerSegment;
    case 43: return &p.m_nFirstIndex;
    case 44: return &p.m_nLastIndex;
    case 45: return &p.m_nRunYear;
    case 46: return &p.m_nRunMonth;
    case 47: return &p.m_nRunDay;
    case 48: return &p.m_nRunHour;
    case 49: return &p.m_nRunMinute;
    case 50: return &p.m_nRunSecond;
    case 54: return &p.m_nSwitchBy;
    case 55: return &p.m_nLongMove;
    case 56: return &p.m_nSecmMode;
    case 57: return &p.m_nSecmOption;
    case 73: return &p.m_nHeaderOption;
    case 77: return &p.m_nImpedanceMode;
    default: return nullptr;
    }
}

// Float parameters 0..101.
float* ParTwin(ParamSet& p, int k)
{
    if (k >= 17 && k <= 22) return &p.m_fSensitivityE[k - 17];
    if (k >= 40 && k <= 50) return &p.m_fCycles[k - 40];
    if (k >= 62 && k <= 64) return &p.m_fPrecondE[k - 62];
    if (k >= 65 && k <= 67) return &p.m_fPrecondT[k - 65];
    if (k >= 90 && k <= 91) return &p.m_fFreezeX[k - 90];
    if (k >= 92 && k <= 93) return &p.m_fFreezeY[k - 92];
    if (k >= 94 && k <= 95) return &p.m_fFreeze3[k - 94];
    float* plain[] = {
        &p.m_fInitE,
        &p.m_fE2,
        &p.m_fE2Diff,
        &p.m_fFinalE,
        &p.m_fHighE,
        &p.m_fLowE, // 0..5
        &p.m_fCenterE,
        &p.m_fScanRate,
        &p.m_fIncrE,
        &p.m_fInitPN,
        &p.m_fSegments, // 6..10
        &p.m_fSegments2,
        &p.m_fSampleInterval,
        &p.m_fRunResult1, // 11..13
        &p.m_fSweepSampleInterval,
        &p.m_fSensitivity,
        &p.m_fSensitivity2, // 14..16
    };
    if (k >= 0 && k <= 16) return plain[k];
    switch (k) {
    case 23: return &p.m_fQuietTime;
    case 24: return &p.m_fPulseWidth;
    case 25: return &p.m_fPulseWidth2;
    case 26: return &p.m_fSampleWidth;
    case 27: return &p.m_fRunTime;
    case 28: return &p.m_fPulsePeriod;
    case 29: return &p.m_fAmplitude;
    case 30: return &p.m_fFrequency;
    case 31: return &p.m_fPhase;
    case 32: return &p.m_fEndCurrentRatio;
    case 33: return &p.m_fPreelecE;
    case 34: return &p.m_fHoldTime;
    case 35: return &p.m_fRunResult2;
    case 36: return &p.m_fLowFreq;
    case 37: return &p.m_fHighFreq;
    case 38: return &p.m_fImpValue;
    case 39: return &p.m_fMeasTime;
    case 51: return &p.m_fDepositionE;
    case 52: return &p.m_fQuietE;
    case 53: return &p.m_fDepositionTime;
    case 54: return &p.m_fIrCompR;
    case 55: return &p.m_fIrCompDiffR;
    case 56: return &p.m_fRdeRate;
    case 57: return &p.m_fCurrent;
    case 58: return &p.m_fCurrent2;
    case 59: return &p.m_fHighEHoldTime;
    case 60: return &p.m_fLowEHoldTime;
    case 61: return &p.m_fTechValue;
    case 68: return &p.m_fProbeE;
    case 69: return &p.m_fProbeEOn;
    case 70: return &p.m_fSubtE;
    case 71: return &p.m_fSubtEOn;
    case 72: return &p.m_fPulseE;
    case 73: return &p.m_fPulse2E;
    case 74: return &p.m_fPulseDuration;
    case 75: return &p.m_fPulse2Duration;
    case 76: return &p.m_fDelayTime;
    case 77: return &p.m_fIncrDist;
    case 78: return &p.m_fIncrTime;
    case 79: return &p.m_fXDistance;
    case 80: return &p.m_fYDistance;
    case 81: return &p.m_fMaxIncr;
    case 82: return &p.m_fTipRadius;
    case 83: return &p.m_fReservedF;
    case 84: return &p.m_fWithdrawDist;
    case 85: return &p.m_fEndCurrentLevel;
    case 86: return &p.m_fEndCurrentLevelHigh;
    case 87: return &p.m_fTolerance;
    case 88: return &p.m_fReservedG;
    case 89: return &p.m_fListValue;
    case 96: return &p.m_fQcmFreq;
    case 97: return &p.m_fQcmInitFreq;
    case 98: return &p.m_fDepositionCharge;
    // The peak definition kept with the data: search range (or minimum half width), maximum
    // half width and current threshold.
    case 99: return &p.m_fPeakRange;
    case 100: return &p.m_fPeakWidthMax;
    case 101: return &p.m_fPeakThreshold;
    default: return nullptr;
    }
}

namespace {

template <class T, size_t N, size_t M>
void CopyInto(const std::array<T, N>& from, T (&to)[M])
{
    static_assert(N == M);
    std::copy(from.begin(), from.end(), to);
}

template <class T, size_t N, size_t M>
void CopyInto(const T (&from)[M], std::array<T, N>& to)
{
    static_assert(N == M);
    std::copy(from, from + M, to.begin());
}

} // namespace

bool OptHasTwin(int index)
{
    ParamSet p;
    return OptTwin(p, index) != nullptr;
}

bool HdrHasTwin(int index)
{
    ParamSet p;
    return HdrTwin(p, index) != nullptr;
}

bool ParHasTwin(int index)
{
    ParamSet p;
    return ParTwin(p, index) != nullptr;
}

void FillRecordFromParamSet(CDataFileRec& rec, const ParamSet& set)
{
    ParamSet& p = const_cast<ParamSet&>(set); // the twin lookups only read through it
    for (int k = 0; k < kDataOptCount; ++k)
        if (const int32_t* v = OptTwin(p, k)) rec.m_opt[k] = *v;
    // Option word 37 tells a reader that the primary signal is stored. The set shares it with
    // its first working electrode's flag, which a two-electrode run may have off; a data set
    // always holds its primary signal, so the file says so and keeps the values.
    rec.m_opt[kOptPrimaryStored] = 1;
    for (int k = 0; k < kDataHdrCount; ++k)
        if (const int32_t* v = HdrTwin(p, k)) rec.m_hdr[k] = *v;
    for (int k = 0; k < kDataParCount; ++k)
        if (const float* v = ParTwin(p, k)) rec.m_par[k] = *v;
    CopyInto(set.m_nPartEnd, rec.m_segEnd);
    CopyInto(set.m_fStepE, rec.m_stepE);
    CopyInto(set.m_fStepT, rec.m_stepT);
    CopyInto(set.m_fSegInitE, rec.m_sweepFrom);
    CopyInto(set.m_fSegFinalE, rec.m_sweepTo);
    CopyInto(set.m_fSegScanRate, rec.m_sweepAux);
    rec.m_mechArea = set.m_fElectrodeArea;
    rec.m_strTechAbbrev = set.m_strTechAbbrev;
    rec.m_strTechName = set.m_strTechName;
    rec.m_strHeader = set.m_strHeader;
    rec.m_strNote = set.m_strNote;
    rec.m_strText1 = set.m_strTitleX;
    rec.m_strText2 = set.m_strUnitX;
    rec.m_strText3 = set.m_strTitleY;
    rec.m_strText4 = set.m_strUnitY;
    rec.m_strRefElectrode = set.m_strRefElectrode;
    rec.m_strText5 = set.m_strSerialNumber;
}

void CopyRecordToParamSet(const CDataFileRec& rec, ParamSet& p)
{
    for (int k = 0; k < kDataOptCount; ++k)
        if (int32_t* v = OptTwin(p, k)) *v = rec.m_opt[k];
    for (int k = 0; k < kDataHdrCount; ++k)
        if (int32_t* v = HdrTwin(p, k)) *v = rec.m_hdr[k];
    for (int k = 0; k < kDataParCount; ++k)
        if (float* v = ParTwin(p, k)) *v = rec.m_par[k];
    CopyInto(rec.m_segEnd, p.m_nPartEnd);
    CopyInto(rec.m_stepE, p.m_fStepE);
    CopyInto(rec.m_stepT, p.m_fStepT);
    CopyInto(rec.m_sweepFrom, p.m_fSegInitE);
    CopyInto(rec.m_sweepTo, p.m_fSegFinalE);
    CopyInto(rec.m_sweepAux, p.m_fSegScanRate);
    p.m_fElectrodeArea = rec.m_mechArea;
    p.m_strTechAbbrev = rec.m_strTechAbbrev;
    p.m_strTechName = rec.m_strTechName;
    p.m_strHeader = rec.m_strHeader;
    p.m_strNote = rec.m_strNote;
    p.m_strTitleX = rec.m_strText1;
    p.m_strUnitX = rec.m_strText2;
    p.m_strTitleY = rec.m_strText3;
    p.m_strUnitY = rec.m_strText4;
    p.m_strRefElectrode = rec.m_strRefElectrode;
    p.m_strSerialNumber = rec.m_strText5;
}

namespace {

// A setting of the document and the word of a parameter set that holds it, for the techniques
// listed (kEndOfTechniques ends the list). A word the run writes itself, from what it really
// recorded, is only taken back.
constexpr TechniqueId kEndOfTechniques = -1;
struct RunSettingWord {
    int32_t CLbDoc::*doc;
    int32_t ParamSet::*set;
    TechniqueId techniques[5];
    bool runWritesWord = false;
};

constexpr RunSettingWord kRunSettingWords[] = {
    {&CLbDoc::m_bOpenCircuit, &ParamSet::m_nTechOption1, {TECH_DPA, TECH_TPA, TECH_DDPA, TECH_DNPV, kEndOfTechniques}},
    {&CLbDoc::m_bOpenCircuit2, &ParamSet::m_nTechOption2, {TECH_DDPA, kEndOfTechniques}},
    {&CLbDoc::m_nSmplPoints, &ParamSet::m_nPointsPerSegment, {TECH_SMPL, kEndOfTechniques}},
    {&CLbDoc::m_nSmplChannel, &ParamSet::m_nChannelShown, {TECH_SMPL, TECH_SISECM, kEndOfTechniques}},
    {&CLbDoc::m_bDummyCell, &ParamSet::m_bSourceDummy, {TECH_SMPL, kEndOfTechniques}},
    {&CLbDoc::m_bSimulation, &ParamSet::m_bSourceSimulation, {TECH_SMPL, kEndOfTechniques}},
    // Chronopotentiometry's "Current Control" records the current as the data's second channel.
    {&CLbDoc::m_bAuxCurrentControl, &ParamSet::m_bSecondChannel, {TECH_CP, kEndOfTechniques}, true},
};

bool UsedBy(const RunSettingWord& w, TechniqueId technique)
{
    for (TechniqueId t : w.techniques) {
        if (t == kEndOfTechniques) return false;
        if (t == technique) return true;
    }
    return false;
}

} // namespace

void PutRunSettingsInSet(const CLbDoc& doc, ParamSet& set)
{
    for (const RunSettingWord& w : kRunSettingWords)
        if (!w.runWritesWord && UsedBy(w, set.m_nTechnique)) set.*w.set = doc.*w.doc;
}

void TakeRunSettingsFromSet(CLbDoc& doc, const ParamSet& set)
{
    for (const RunSettingWord& w : kRunSettingWords)
        if (UsedBy(w, set.m_nTechnique)) doc.*w.doc = set.*w.set;
}

void FillRecordFromDocument(CDataFileRec& rec, const CLbDoc& doc, const std::string& refElectrode, int32_t model)
{
    FillRecordFromParamSet(rec, doc.m_presentParams);
    // The present "Rotate during Run" option is the program-wide setting, not the set's field.
    rec.m_opt[30] = g_appSettings.g_bRotateDuringRun;
    rec.m_hdr[1] = model;
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_hdr[5] = DATA_VERSION;
    rec.m_hdr[74] = doc.m_presentParams.m_bSequential;
    rec.m_hdr[75] = doc.m_presentParams.m_nRomVersion;
    rec.m_hdr[76] = doc.m_presentParams.m_nProgramVersion;
    rec.m_strRefElectrode = refElectrode;
    CopyHeldValues(doc.m_pXRaw, rec.m_pDataX);
    CopyHeldValues(doc.m_pYRaw, rec.m_pDataY);
    CopyHeldValues(doc.m_pY2Raw, rec.m_pDataZ);

    const CLbDoc::TextLabels& labels = doc.m_textLabels;
    rec.m_nRows = std::clamp(labels.count, 0, kDataMaxRows);
    for (int i = 0; i < kDataMaxRows; ++i) {
        rec.m_rowA[size_t(i)] = labels.a[i];
        rec.m_rowB[size_t(i)] = labels.b[i];
        rec.m_rowC[size_t(i)] = labels.c[i];
        rec.m_rowD[size_t(i)] = labels.d[i];
        rec.m_rowText[size_t(i)] = labels.text[i];
    }
    rec.m_strListA = doc.m_overlayFiles;
    rec.m_strListB = doc.m_parallelFiles;

    // The fourth signal (technique 43) and the extra points kept apart from the arrays.
    if (rec.m_hdr[0] == 43) CopyHeldValues(doc.m_pWRaw, rec.m_pDataW);
    rec.m_extraX = doc.m_extraApart.x;
    rec.m_extraY = doc.m_extraApart.y;
    rec.m_extraW = doc.m_extraApart.w;
    // A data set without a primary signal (opened from a file that stores none) keeps option
    // word 37 clear, so that the file stores what it stored before and the extra points keep
    // their place; data with any value where the word would store one keep it set.
    if (doc.m_presentParams.m_bElectrodeOn[0] == 0 && rec.m_opt[kOptPrimaryStored] != 0) {
        rec.m_opt[kOptPrimaryStored] = 0;
        if (PrimarySignalHoldsValues(rec)) rec.m_opt[kOptPrimaryStored] = 1;
    }

    FillRecordMechanism(rec, doc);
    if (doc.m_simFileBlocks.fillCircuit) doc.m_simFileBlocks.fillCircuit(rec);
}

void SettleDataSetX(CLbDoc& doc, bool placeOnAxis)
{
    ParamSet& p = doc.m_presentParams;
    const int64_t n = std::max(p.m_nPointCount, 0);
    if (n < 1) return;
    const int64_t e = std::max(p.m_nExtraPoints, 0);
    const ReaderXValues reader = ReaderXOf(p, n, e);
    ZeroedFloatArray& x = doc.m_pXRaw;
    const CLbDoc::ExtraPoints& apart = doc.m_extraApart;
    const bool behind = e > 0 && apart.x.empty() && apart.y.empty() && apart.w.empty();
    // The extra points keep the X they have: Open gives those a reader computes.
    if (!reader.points.empty() && int64_t(x.size()) >= n) {
        if (!LiesOnAxis(x.data(), reader.points, n)) {
            p.m_bProcessed[kHistoryXStored] = 1;
        } else if (placeOnAxis) {
            // Every X curve the reader computes; the first alone where the extra points lie
            // behind it.
            const size_t count = behind ? size_t(n) : std::min(reader.points.size(), x.size());
            std::copy_n(reader.points.begin(), count, x.begin());
        }
    }
    // Opening the file fits the range to the frequencies it stores (a spectrum keeps its own).
    if (p.m_nTechnique == TECH_IMP && !p.m_bProcessed[kHistorySpectrum])
        FitImpedanceRangeToFrequencies(x.data(), std::min<int64_t>(n, int64_t(x.size())), p.m_fLowFreq, p.m_fHighFreq,
                                       p.m_fImpValue);
}

ListDataSource RecordListingSource(const CLbDoc& doc, const CDataFileRec& rec, const ParamSet& set,
                                   const std::string& path)
{
    ListDataSource src;
    src.data = &set;
    src.peaks = &doc.m_presentParams;
    src.setupModel = doc.m_nModel;
    // The header names the present instrument model and its letter, not the record's.
    src.model = doc.m_nModel;
    src.modelSuffix = g_nInstrumentModelExt;
    src.e2Mode = doc.m_presentParams.m_bE2DiffScan;
    src.endCurrentMode = doc.m_nStopMode;
    src.probeMode = doc.m_nSmplChannel;
    src.header = rec.m_strHeader;
    src.note = rec.m_strNote;
    src.dataFile = path;
    src.outFile = path;
    src.x = rec.m_pDataX;
    src.y = rec.m_pDataY;
    src.z = rec.m_pDataZ;
    src.w = rec.m_pDataW;
    src.extraX = rec.m_extraX;
    src.extraY = rec.m_extraY;
    return src;
}

void CopyRecordToDocument(const CDataFileRec& rec, CLbDoc& doc)
{
    CopyRecordToParamSet(rec, doc.m_displayedParams);
    doc.m_presentParams.m_bSequential = rec.m_hdr[74];
    doc.m_presentParams.m_nRomVersion = rec.m_hdr[75];
    doc.m_presentParams.m_nProgramVersion = rec.m_hdr[76];
    CopyHeldValues(rec.m_pDataX, doc.m_pXDisp);
    CopyHeldValues(rec.m_pDataY, doc.m_pYDisp);
    CopyHeldValues(rec.m_pDataZ, doc.m_pY2Disp);

    CLbDoc::TextLabels& labels = doc.m_textLabels;
    labels = CLbDoc::TextLabels{};
    labels.count = std::clamp(rec.m_nRows, 0, kDataMaxRows);
    for (int i = 0; i < labels.count; ++i) {
        labels.a[i] = rec.m_rowA[size_t(i)];
        labels.b[i] = rec.m_rowB[size_t(i)];
        labels.c[i] = rec.m_rowC[size_t(i)];
        labels.d[i] = rec.m_rowD[size_t(i)];
        labels.text[i] = rec.m_rowText[size_t(i)];
    }
    doc.m_overlayFiles = rec.m_strListA;
    doc.m_parallelFiles = rec.m_strListB;

    BeginNewDataSet(doc);
    doc.m_extraApart.x = rec.m_extraX;
    doc.m_extraApart.y = rec.m_extraY;
    doc.m_extraApart.w = rec.m_extraW;
    if (rec.m_hdr[0] == 43) {
        const int64_t used = int64_t(std::max(rec.m_hdr[38], 0)) + std::max(rec.m_hdr[39], 0);
        const size_t n = size_t(std::min<int64_t>(used, int64_t(rec.m_pDataW.size())));
        doc.m_pWRaw.assign(rec.m_pDataW.begin(), rec.m_pDataW.begin() + std::ptrdiff_t(n));
    }

    // Simulated or fitted CV data bring their mechanism, simulated or fitted impedance data
    // their circuit; other data leave what the document holds. The file stores the block with
    // either flag, and a save writes the document's block: taking it with either flag keeps
    // an opened file's block through Save.
    const int technique = rec.m_hdr[0];
    if ((technique == TECH_CV || technique == TECH_LSV) && (rec.m_opt[4] != 0 || rec.m_opt[5] != 0))
        TakeRecordMechanism(rec, doc);
    if (technique == TECH_IMP && (rec.m_opt[4] != 0 || rec.m_opt[5] != 0) && doc.m_simFileBlocks.takeCircuit)
        doc.m_simFileBlocks.takeCircuit(rec);
}

namespace {

// The six mechanism words of the record are these simulation settings of the document.
std::array<int32_t*, 6> MechanismWords(CLbDoc& doc)
{
    return {&doc.m_bSimShowProfile,     &doc.m_bSimEquilibriumInit, &doc.m_bSimDimensionless,
            &doc.m_nSimMechanismPreset, &doc.m_nSimSpeciesCount,    &doc.m_nSimReactionCount};
}

} // namespace

void FillRecordMechanism(CDataFileRec& rec, const CLbDoc& cdoc)
{
    CLbDoc& doc = const_cast<CLbDoc&>(cdoc); // the word table only reads through it
    const auto words = MechanismWords(doc);
    for (size_t k = 0; k < words.size(); ++k) rec.m_mechWord[k] = *words[k];
    rec.m_mechTemp = doc.m_fSimTemperature;
    rec.m_mechR = doc.m_fSimResistance;
    rec.m_mechC = doc.m_fSimCapacitance;
    for (int r = 0; r < kMechReactionRows; ++r) {
        rec.m_mechE0[size_t(r)] = doc.m_fSimE0K[r];
        rec.m_mechK[size_t(r)] = doc.m_fSimRateConst[r];
        rec.m_mechAlpha[size_t(r)] = doc.m_fSimAlpha[r];
    }
    for (int s = 0; s < kMechSpeciesRows; ++s) {
        rec.m_mechConc[size_t(s)] = doc.m_fSimConc[s];
        rec.m_mechD[size_t(s)] = doc.m_fSimDiffCoef[s];
    }
    // The file keeps the first 5 species and 56 reaction entries as UTF-16LE units.
    for (size_t k = 0; k < rec.m_mechSpecies.size() / 2; ++k) {
        rec.m_mechSpecies[2 * k] = uint8_t(doc.m_simSpeciesTable[k] & 0xFF);
        rec.m_mechSpecies[2 * k + 1] = uint8_t(doc.m_simSpeciesTable[k] >> 8);
    }
    for (size_t k = 0; k < rec.m_mechReactions.size() / 2; ++k) {
        rec.m_mechReactions[2 * k] = uint8_t(doc.m_simReactionTable[k] & 0xFF);
        rec.m_mechReactions[2 * k + 1] = uint8_t(doc.m_simReactionTable[k] >> 8);
    }
    rec.m_strMechanism = doc.m_strMechanism;
}

void TakeRecordMechanism(const CDataFileRec& rec, CLbDoc& doc)
{
    const auto words = MechanismWords(doc);
    for (size_t k = 0; k < words.size(); ++k) *words[k] = rec.m_mechWord[k];
    doc.m_fSimTemperature = rec.m_mechTemp;
    doc.m_fElectrodeArea = rec.m_mechArea;
    doc.m_fSimResistance = rec.m_mechR;
    doc.m_fSimCapacitance = rec.m_mechC;
    for (int r = 0; r < kMechReactionRows; ++r) {
        doc.m_fSimE0K[r] = rec.m_mechE0[size_t(r)];
        doc.m_fSimRateConst[r] = rec.m_mechK[size_t(r)];
        doc.m_fSimAlpha[r] = rec.m_mechAlpha[size_t(r)];
    }
    for (int s = 0; s < kMechSpeciesRows; ++s) {
        doc.m_fSimConc[s] = rec.m_mechConc[size_t(s)];
        doc.m_fSimDiffCoef[s] = rec.m_mechD[size_t(s)];
    }
    doc.m_strMechanism = rec.m_strMechanism;

    // The whole tables from the text; the stored entries when it does not parse.
    std::fill(std::begin(doc.m_simSpeciesTable), std::end(doc.m_simSpeciesTable), uint16_t(0));
    std::fill(std::begin(doc.m_simReactionTable), std::end(doc.m_simReactionTable), uint16_t(0));
    // A text that does not parse is kept as it is and shows no message: the file is being
    // opened, not the mechanism edited.
    const auto& compile = doc.m_simFileBlocks.compileMechanism;
    if (!rec.m_strMechanism.empty() && compile &&
        compile(rec.m_strMechanism, doc.m_simSpeciesTable, std::size(doc.m_simSpeciesTable), doc.m_simReactionTable,
                std::size(doc.m_simReactionTable)))
        return;
    for (size_t k = 0; k < rec.m_mechSpecies.size() / 2; ++k)
        doc.m_simSpeciesTable[k] = uint16_t(rec.m_mechSpecies[2 * k] | rec.m_mechSpecies[2 * k + 1] << 8);
    for (size_t k = 0; k < rec.m_mechReactions.size() / 2; ++k)
        doc.m_simReactionTable[k] = uint16_t(rec.m_mechReactions[2 * k] | rec.m_mechReactions[2 * k + 1] << 8);
}

void FitImpedanceRangeToFrequencies(const float* x, int64_t n, float& low, float& high, float& perDecade)
{
    if (n < 1) return;
    const float first = x[0];
    const float last = x[n - 1];
    if (first == last) return;
    // The distance in points of the first decade; an index outside the data, or a value that is
    // no index at all (not a number, an infinity, beyond any integer), counts as no decade there.
    const int64_t k = platform::TruncOr<int64_t>(perDecade, 0);
    const bool falling = first > last;
    auto isDecade = [&](int64_t i) {
        return falling ? std::fabs(first - 10.0f * x[i]) < x[i] * 1e-5f : std::fabs(x[i] - 10.0f * first) < first * 1e-5f;
    };
    if (falling) {
        if (first > high) high = first;
        if (last < low) low = last;
    } else {
        if (first < low) low = first;
        if (last > high) high = last;
    }
    if (k >= 1 && k < n && isDecade(k)) return;
    for (int64_t i = 1; i < n; ++i)
        if (isDecade(i)) {
            perDecade = float(i);
            return;
        }
}

void FitRecordImpedanceRange(CDataFileRec& rec)
{
    const int64_t n = std::min<int64_t>(rec.m_hdr[38], int64_t(rec.m_pDataX.size()));
    FitImpedanceRangeToFrequencies(rec.m_pDataX.data(), n, rec.m_par[36], rec.m_par[37], rec.m_par[38]);
}

int ReadDataFileIntoDocument(CLbDoc& doc, const std::string& path, int32_t model)
{
    auto rec = std::make_unique<CDataFileRec>(CDataFileRec::ForReading{});
    rec->m_bLoading = 1;
    rec->m_hdr[1] = model;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strPath = path;
    if (!rec->OpenByName() || rec->m_hdr[38] == 0) return 0;
    CopyRecordToDocument(*rec, doc);
    // The document holds the points now: the record keeps no arrays for a later open.
    rec->ReleaseArrays();
    return 1;
}

} // namespace qrx

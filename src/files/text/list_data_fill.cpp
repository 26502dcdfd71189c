// Filling a listing, and the document's listing of the data on display: View > Data Listing
// and the text copy beside a save.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>

#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/result_engine.h"
#include "document/secm_image.h"
#include "document/ui_mode_flags.h"
#include "files/text/list_data.h"
#include "files/text/present_data_name.h"
#include "platform/text/checked_number.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using L = CListData;
using S = CAppSettings;

// The text format options and the program-wide settings a listing copies, one row each.
struct OptionRow {
    int32_t L::*member;
    int32_t S::*setting;
};
constexpr OptionRow kOptionRows[] = {
    {&L::m_bMemo, &S::g_bTextMemo},
    {&L::m_bParameters, &S::g_bTextParameters},
    {&L::m_bResults, &S::g_bTextResults},
    {&L::m_bNumericData, &S::g_bTextNumericData},
    {&L::m_bSpmHeader, &S::g_bTextSpmHeader},
    {&L::m_bDigiSim, &S::g_bTextDigiSim},
    {&L::m_bExcel3D, &S::g_bTextExcel3D},
    {&L::m_b3ColumnImpedance, &S::g_bText3ColumnImpedance},
    {&L::m_bCharge, &S::g_bTextCharge},
    {&L::m_bChargeResetEverySegment, &S::g_bTextChargeResetEverySegment},
    {&L::m_bTime, &S::g_bTextTime},
    {&L::m_bBatteryCp, &S::g_bTextBatteryCp},
    {&L::m_bSegmentSeparator, &S::g_bTextSegmentSeparator},
    {&L::m_iSeparator, &S::g_nTextSeparator},
    {&L::m_iSigFigures, &S::g_nTextSigFigures},
    {&L::m_iTextInt, &S::g_nTextPointInterval},
    {&L::m_iCompareWithPrevious, &S::g_nTextCompareWithPrevious},
    {&L::m_iSegmentFrom, &S::g_nTextSegmentFrom},
    {&L::m_iSegmentTo, &S::g_nTextSegmentTo},
    {&L::m_bRefElectrode, &S::g_bEvsRefElectrode},
    {&L::m_bCathodicPositive, &S::g_bCathodicPositive},
    {&L::m_bReportPeakArea, &S::g_bReportPeakArea},
    {&L::m_bReportPeakPotential, &S::g_bReportPeakPotential},
    {&L::m_bReportHalfPeak, &S::g_bReportHalfPeak},
    {&L::m_bReportPeakCurrent, &S::g_bReportPeakCurrent},
};

// Header words and run date of the data set.
struct WordRow {
    int32_t L::*member;
    int32_t ParamSet::*field;
};
constexpr WordRow kWordRows[] = {
    {&L::m_bPolarographic, &ParamSet::m_bPolarographic},
    {&L::m_bFourElectrode, &ParamSet::m_bFourElectrode},
    {&L::m_bSrcExperiment, &ParamSet::m_bSourceExperiment},
    {&L::m_bSrcIntDummy, &ParamSet::m_bSourceDummy},
    {&L::m_bSrcSimulation, &ParamSet::m_bSourceSimulation},
    {&L::m_bSrcFit, &ParamSet::m_bSourceFit},
    {&L::m_bStripping, &ParamSet::m_bStripping},
    {&L::m_iTechnique, &ParamSet::m_nTechnique},
    {&L::m_iPointCount, &ParamSet::m_nPointCount},
    {&L::m_iYear, &ParamSet::m_nRunYear},
    {&L::m_iMonth, &ParamSet::m_nRunMonth},
    {&L::m_iDay, &ParamSet::m_nRunDay},
    {&L::m_iHour, &ParamSet::m_nRunHour},
    {&L::m_iMinute, &ParamSet::m_nRunMinute},
    {&L::m_iSecond, &ParamSet::m_nRunSecond},
};

// What the document side takes from the present set rather than from the data on display:
// the centre (open-circuit) potential, the long-move axis, the image kind and its option,
// the image point counts and the switch words behind them.
constexpr int32_t ParamSet::*kPresentWords[] = {
    &ParamSet::m_nLongMove,    &ParamSet::m_nSecmMode,    &ParamSet::m_nSecmOption,
    &ParamSet::m_nPointCount2, &ParamSet::m_nPointCount3, &ParamSet::m_bCenterAtOcp,
};

// The whole segment count of a data set as the From/To rule takes it: at least 1.
int32_t WholeSegments(float segments)
{
    if (!(segments >= 1.0f) || segments >= 2.0e9f) return 1;
    return platform::TruncHeld<int32_t>(segments);
}

// Copies as much of `from` as fits into the block `to`, at the cost of the values `from`
// holds: the block's cells past them stay zero pages, and the never-written pages of `from`
// are not read.
void CopyPrefix(std::span<const float> from, ZeroedFloatArray& to)
{
    CopyHeldValues(from.data(), to.data(), std::min(from.size(), to.size()));
}

// A probe image kept as data (an imaging run's cells, or the conditioning pattern of the third
// array) becomes the listing's image, so that its rows carry the values, not the positions
// alone.
void ImageFromData(CListData& l, const ParamSet& d, const ListDataSource& src)
{
    const size_t side = CListData::kImageLine;
    if (d.m_nTechnique == TECH_SECM) {
        // The image reads no further than its two channels of the largest image.
        const size_t most = 2 * size_t(kSecmImageSide) * size_t(kSecmImageSide);
        const std::vector<float> y(src.y.begin(), src.y.begin() + std::ptrdiff_t(std::min(src.y.size(), most)));
        SecmImageGrids(d, y, d.m_nPointCount, l.m_pImage1, l.m_pImage2);
    } else if (d.m_nTechnique == TECH_SPC && !src.z.empty()) {
        l.m_pImage1.assign(src.z.begin(), src.z.begin() + std::ptrdiff_t(std::min(src.z.size(), side * side)));
    }
}

// The parameters that say where a data set's points lie (the sample interval, the potential
// increment, the pulse period, the sweep sample interval, the first step time, the extra
// points' own step and the frequency range of impedance data): copied from the set that
// describes the arrays to the one listed.
void CopyXDescription(const ParamSet& from, ParamSet& to)
{
    to.m_fSampleInterval = from.m_fSampleInterval;
    to.m_fIncrE = from.m_fIncrE;
    to.m_fPulsePeriod = from.m_fPulsePeriod;
    to.m_fSweepSampleInterval = from.m_fSweepSampleInterval;
    to.m_fStepT[0] = from.m_fStepT[0];
    to.m_fRunResult1 = from.m_fRunResult1;
    // The frequency range of impedance data, fitted to their frequencies.
    to.m_fLowFreq = from.m_fLowFreq;
    to.m_fHighFreq = from.m_fHighFreq;
    to.m_fImpValue = from.m_fImpValue;
}

// Whether the display holds the real and imaginary parts of the present spectrum behind its n
// magnitudes, as a spectrum taken with override leaves them: the display shows the present
// magnitudes, each the length of its two parts, and not every part is 0.
bool DisplayHoldsSpectrumParts(const CLbDoc& doc)
{
    const ParamSet& p = doc.m_presentParams;
    const int64_t n = p.m_nPointCount;
    if (!p.m_bProcessed[15] || p.m_nSpectrumOpt[1] != 0 || p.m_nSpectrumOpt[2] != 0) return false;
    if (n < 1 || n > CResultEngine::kSpectrumPartsLimit) return false;
    const ZeroedFloatArray& y = doc.m_pYDisp;
    const ZeroedFloatArray& raw = doc.m_pYRaw;
    if (int64_t(y.size()) < 3 * n || int64_t(raw.size()) < n) return false;
    bool any = false;
    for (int64_t k = 0; k < n; ++k) {
        const double magnitude = y[size_t(k)], re = y[size_t(n + k)], im = y[size_t(2 * n + k)];
        if (magnitude != double(raw[size_t(k)])) return false;
        if (!(std::fabs(std::hypot(re, im) - magnitude) <= 1e-5 * magnitude + 1e-30)) return false;
        any = any || re != 0.0 || im != 0.0;
    }
    return any;
}

} // namespace

void FillListData(CListData& l, CAppSettings& s, const ListDataSource& src)
{
    const ParamSet& d = *src.data;
    if (!s.g_bTextSelectedSegments) {
        // The whole data set, and the options say so afterwards.
        s.g_nTextSegmentFrom = 1;
        s.g_nTextSegmentTo = WholeSegments(d.m_fSegments);
    }
    for (const OptionRow& r : kOptionRows) l.*r.member = s.*r.setting;
    l.m_strRefElectrode = s.g_strRefElectrode;

    l.m_set = d;
    if (src.present) {
        l.m_set.m_fCenterE = src.present->m_fCenterE;
        for (int32_t ParamSet::*w : kPresentWords) l.m_set.*w = src.present->*w;
        std::copy(std::begin(src.present->m_nReservedD), std::end(src.present->m_nReservedD),
                  std::begin(l.m_set.m_nReservedD));
    }
    for (const WordRow& r : kWordRows) l.*r.member = d.*r.field;
    std::copy(std::begin(d.m_bProcessed), std::end(d.m_bProcessed), std::begin(l.m_bProc));
    l.m_iSetupModel = src.setupModel;
    l.m_iModel = src.model;
    l.m_iModelSuffix = src.modelSuffix;
    l.m_iE2Mode = src.e2Mode;
    l.m_iEndCurrentMode = src.endCurrentMode;
    l.m_iProbeMode = src.probeMode;

    const ParamSet& peaks = src.peaks ? *src.peaks : d;
    l.m_iPlotKind = peaks.m_nDisplayMode;
    l.m_iPeakShape = peaks.m_nPeakShape;
    l.m_iPeakPolarity = peaks.m_nPeakPolarity;
    l.m_fMinHalfWidth = peaks.m_fPeakRange;
    l.m_fMaxHalfWidth = peaks.m_fPeakWidthMax;
    l.m_fPeakThreshold = peaks.m_fPeakThreshold;

    std::copy(std::begin(d.m_nPartEnd), std::end(d.m_nPartEnd), std::begin(l.m_iSsfSegmentEnd));
    std::copy(std::begin(d.m_fStepE), std::end(d.m_fStepE), std::begin(l.m_fStepE));
    std::copy(std::begin(d.m_fStepT), std::end(d.m_fStepT), std::begin(l.m_fStepTime));
    std::copy(std::begin(d.m_fSegInitE), std::end(d.m_fSegInitE), std::begin(l.m_fStepE2));
    std::copy(std::begin(d.m_fSegFinalE), std::end(d.m_fSegFinalE), std::begin(l.m_fStepTime2));
    std::copy(std::begin(d.m_fSegScanRate), std::end(d.m_fSegScanRate), std::begin(l.m_fStepRate));

    // Chronopotentiometry keeps the hold currents as an appended record. A spectrum's data set
    // keeps its X and Y alone, as its data file does (the real and imaginary parts of a
    // magnitude spectrum are shown, not kept): the listing names no part it does not hold.
    l.m_bCpHold = d.m_bExtraData;
    l.m_bFtSpectrumOnly = src.spectrumParts ? 0 : 1;
    l.m_extraX.assign(src.extraX.begin(), src.extraX.end());
    l.m_extraY.assign(src.extraY.begin(), src.extraY.end());

    l.m_strHeader = src.header;
    l.m_strNote = src.note;
    l.m_strDataFile = src.dataFile;
    l.m_strOutFile = src.outFile;

    // The blocks hold what the listing reads of this data set, not the whole data length.
    l.SizeBlocksToData();
    if (!l.HasBlocks()) return;
    // The data set is read where it lies, or copied into the blocks of a listing that has them.
    if (!l.ReadDataSetAt(src.x, src.y)) {
        CopyPrefix(src.x, l.m_pX);
        CopyPrefix(src.y, l.m_pY);
    }
    // QCM resistance values travel in the data set's second signal array.
    if (d.m_bQcmResistance) CopyPrefix(src.z, l.m_pQcmResistance);
    try {
        l.m_pImage1.assign(src.image1.begin(), src.image1.end());
        l.m_pImage2.assign(src.image2.begin(), src.image2.end());
        if (src.image1.empty()) ImageFromData(l, d, src);
    } catch (const std::bad_alloc&) {
        l.DropBlocks();
    }
}

int CLbDoc::WriteDataListing(int target, const std::string& writtenBeside)
{
    auto list = std::make_unique<CListData>();
    // The arrays listed are the present data's, as Save writes them: the words that say what
    // they hold (the point and extra counts, the layout words, the words that index points,
    // the spectrum options and the processing history) are the present set's, so the listing
    // of a data set is the listing of its file opened again. The rest describes the data on
    // display.
    auto listed = std::make_unique<ParamSet>(m_displayedParams);
    const ParamSet& p = m_presentParams;
    listed->m_nTechnique = p.m_nTechnique;
    listed->m_nPointCount = p.m_nPointCount;
    CopyLayoutWords(p, *listed);
    std::copy(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), std::begin(listed->m_bProcessed));
    std::copy(std::begin(p.m_nPartEnd), std::end(p.m_nPartEnd), std::begin(listed->m_nPartEnd));
    // Where the data come from (measured, simulated, fitted) is the present data's as well, as
    // their file says it: a simulation over measured data lists as a simulation.
    listed->m_bSourceExperiment = p.m_bSourceExperiment;
    listed->m_bSourceDummy = p.m_bSourceDummy;
    listed->m_bSourceSimulation = p.m_bSourceSimulation;
    listed->m_bSourceFit = p.m_bSourceFit;
    std::copy(std::begin(p.m_nSpectrumOpt), std::end(p.m_nSpectrumOpt), std::begin(listed->m_nSpectrumOpt));
    listed->m_nPointsPerSegment = p.m_nPointsPerSegment;
    // Where the listed points lie is the present data's too (a command without override
    // changes the interval of the display alone).
    CopyXDescription(p, *listed);
    ListDataSource src;
    src.data = listed.get();
    src.present = &m_presentParams;
    src.peaks = &m_displayedParams;
    src.setupModel = m_nModel;
    src.model = m_displayedParams.m_nDataModel;
    src.modelSuffix = m_displayedParams.m_nModelSuffix;
    src.e2Mode = m_presentParams.m_bE2DiffScan;
    src.endCurrentMode = m_nStopMode;
    src.probeMode = m_nSmplChannel;
    src.header = m_presentParams.m_strHeader;
    src.note = m_presentParams.m_strNote;
    src.dataFile = PresentDataName(*this, m_strFilePath);
    src.outFile = m_strListingPath;
    src.x = m_pXRaw;
    src.y = m_pYRaw;
    src.z = m_pY2Raw;
    src.w = m_pWRaw;
    src.extraX = m_extraApart.x;
    src.extraY = m_extraApart.y;
    // A spectrum whose real and imaginary parts the window holds behind it lists them too.
    if (DisplayHoldsSpectrumParts(*this)) {
        src.y = m_pYDisp;
        src.spectrumParts = true;
    }
    FillListData(*list, g_appSettings, src);
    list->m_strWrittenBeside = writtenBeside;
    if (target == 0) return list->ShowOnScreen();
    return list->WriteToFile();
}

void CLbDoc::OnDataListing()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    WriteDataListing(0);
}

} // namespace qrx

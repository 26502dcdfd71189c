/*
 * Gathers what a text listing needs and hands it to installable callbacks. The fill step copies
 * the record's texts, a snapshot of the program-wide text options and the document's present model
 * and peak settings into the list object, but only points at the record itself. Filling comes
 * first, since the callbacks receive just that object.
 */
#include "files/list_data.h"

#include "document/lb_doc.h"

namespace qrx {

std::function<int(const CListData&)> CListData::s_writeToFile;
std::function<int(const CListData&)> CListData::s_showOnScreen;

TextFormatOptions TextFormatOptions::FromSettings(const CAppSettings& s)
{
    TextFormatOptions o;
    o.memo = s.g_bTextMemo;
    o.parameters = s.g_bTextParams;
    o.results = s.g_bTextResults;
    o.numericData = s.g_bTextData;
    o.digits = s.g_nTextDigits;
    o.spmHeader = s.g_bTextSpmHeader;
    o.excel3D = s.g_bTextExcel3D;
    o.pointInterval = s.g_nTextPointInterval;
    o.separator = s.g_nTextSeparator;
    o.digiSim = s.g_bTextDigiSim;
    o.impedance3Col = s.g_bTextImpedance3Col;
    o.charge = s.g_bTextCharge;
    o.segmentSeparator = s.g_bTextSegmentSeparator;
    o.time = s.g_bTextTime;
    o.batteryCp = s.g_bTextBatteryCp;
    o.chargeReset = s.g_bTextChargeReset;
    o.compare = s.g_nTextCompare;
    o.cvSegments = s.g_bTextCvSegments;
    o.segmentFrom = s.g_nTextSegmentFrom;
    o.segmentTo = s.g_nTextSegmentTo;
    return o;
}

int CListData::WriteToFile()
{
    // Calling an empty std::function throws std::bad_function_call, so a missing writer gives 0
    // instead.
    if (!s_writeToFile) return 0;
    return s_writeToFile(*this);
}

int CListData::ShowOnScreen()
{
    // m_bToFile is not consulted here; the method called decides the target.
    if (!s_showOnScreen) return 0;
    return s_showOnScreen(*this);
}

void FillListDataFromRecord(CListData& list, const CLbDoc& doc, const CDataFileRec& rec, const std::string& path)
{
    CAppSettings& o = g_appSettings;
    if (!o.g_bTextCvSegments) {
        // All segments of the data set.
        o.g_nTextSegmentFrom = 1;
        const float segments = rec.m_par[10];
        // The cast truncates, so 3.7 gives 3; 0.5 or NaN fails the first test and gives 1. The
        // upper bound keeps the conversion within int32_t, beyond which it is undefined.
        o.g_nTextSegmentTo = segments >= 1 && segments < 2.0e9f ? int32_t(segments) : 1;
    }
    list.m_strPath = path;
    list.m_strFileName = path;
    list.m_strTechAbbrev = rec.m_strTechAbbrev;
    list.m_strTechName = rec.m_strTechName;
    list.m_strHeader = rec.m_strHeader;
    list.m_strNote = rec.m_strNote;
    list.m_strRefElectrode = o.g_strRefElectrode;
    // Must follow the range update above: a 6-segment record then lists 1 to 6 rather than the
    // previous range.
    list.m_options = TextFormatOptions::FromSettings(o);
    // The model and the peak settings are the document's present ones, not the record's.
    const ParamSet& p = doc.m_presentParams;
    list.m_nModel = doc.m_nModel;
    list.m_nDataModel = p.m_nDataModel;
    list.m_nModelSuffix = p.m_nModelSuffix;
    list.m_nDisplayMode = p.m_nDisplayMode;
    list.m_nCurveKind = p.m_nPeakShape;
    list.m_nPeakPolarity = p.m_nPeakPolarity;
    list.m_fPeakDefinition = {p.m_fPeakRange, p.m_fPeakWidthMax, p.m_fPeakThreshold};
    list.m_pData = &rec;
}

} // namespace qrx

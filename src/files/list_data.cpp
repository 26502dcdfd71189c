#include "files/list_data.h"

namespace qrx {

std::function<int(const CListData&)> CListData::s_writeToFile;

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
    if (!s_writeToFile) return 0;
    return s_writeToFile(*this);
}

} // namespace qrx

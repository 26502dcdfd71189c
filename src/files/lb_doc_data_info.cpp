// View > Data Information: the "Data Information" dialog filled from the present data and
// shown modally. Nothing the user does in it changes the document.
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/dialogs/data_file_dialogs.h"
#include "files/text/present_data_name.h"

namespace qrx {

namespace {

// The dialog's members from a parameter set, the option and header words by their places in
// the data file (source flags: option words 2 .. 5; run date and time: header words 45 .. 50).
void FillDataInfo(CDataInfo& dlg, ParamSet p)
{
    auto opt = [&p](int k) {
        const int32_t* v = OptTwin(p, k);
        return v ? *v : 0;
    };
    auto hdr = [&p](int k) {
        const int32_t* v = HdrTwin(p, k);
        return v ? *v : 0;
    };
    dlg.m_strHeader = p.m_strHeader;
    dlg.m_strNote = p.m_strNote;
    dlg.m_strSerialNumber = p.m_strSerialNumber;
    dlg.m_bExperiment = opt(2);
    dlg.m_bInternalDummy = opt(3);
    dlg.m_bSimulation = opt(4);
    dlg.m_bFit = opt(5);
    for (int i = 0; i < kHistoryItemCount; ++i) dlg.m_bProcessed[i] = opt(8 + i);
    int32_t* date[6] = {&dlg.m_nYear, &dlg.m_nMonth, &dlg.m_nDay, &dlg.m_nHour, &dlg.m_nMinute, &dlg.m_nSecond};
    for (int i = 0; i < 6; ++i) *date[i] = hdr(45 + i);
    dlg.m_nRomVersion = p.m_nRomVersion;
    dlg.m_nProgramVersion = p.m_nProgramVersion;
    dlg.m_nModel = p.m_nDataModel;
    dlg.m_nModelSuffix = p.m_nModelSuffix;
}

} // namespace

void CLbDoc::OnDataInformation()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CDataInfo dlg;
    dlg.m_strFileName = PresentDataName(*this, m_strDataFileName);
    FillDataInfo(dlg, m_presentParams);
    dlg.DoModal();
}

} // namespace qrx

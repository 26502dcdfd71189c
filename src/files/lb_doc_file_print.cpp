// File > Print Multiple Files: several ".bin" files chosen in one dialog, printed one job per
// file through the active plot view's own print command. Each file is read into the
// displayed set and arrays only; the present data stay and are put back on display at the
// end.
//
// Every file gets a record of its own: a record that had read an older file would refuse a
// newer one (its version word is lowered by the read) and would hand the fields the older
// file does not store over to the next file.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

constexpr int kErrorNoDataAvailable = 37;

// Header words a printed file brings into the displayed set: the technique and the words
// 6 .. 20 and 37 .. 54. The model and file words (1 .. 5), the instrument and
// configuration words 21 .. 36 and the words from 55 on keep their displayed values.
bool PrintedHeaderWord(int k) { return k == 0 || (k >= 6 && k <= 20) || (k >= 37 && k <= 54); }

// The displayed set from a record read for printing: the texts, every option word, the
// header words above, every float parameter and the step and sweep tables. The electrode
// area (it travels in the mechanism block), the text labels, the mechanism, the circuit and
// the file lists are not taken.
void TakePrintedFileFields(const CDataFileRec& rec, ParamSet& d)
{
    ParamSet read = d;
    CopyRecordToParamSet(rec, read);
    read.m_fElectrodeArea = d.m_fElectrodeArea;
    for (int k = 0; k < kDataHdrCount; ++k) {
        if (PrintedHeaderWord(k)) continue;
        int32_t* to = HdrTwin(read, k);
        const int32_t* from = HdrTwin(d, k);
        if (to && from) *to = *from;
    }
    d = read;
}

// The name a printed file is headed with: the part of the path after its last separator
// (when that is not the first character), then up to its first '.' (when that is not the
// first character): "/data/a.b.bin" is "a".
std::string PrintFileTitle(const std::string& path)
{
    return platform::CutAtFirstDotOfName(platform::FileNamePart(path));
}

} // namespace

int CLbDoc::LoadPrintFile(const std::string& path)
{
    m_strPrintFileName = PrintFileTitle(path);
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    // A file gone or unreadable since it was chosen is named once, and the others are printed.
    if (!rec->ReadNamedFile(path)) return 0;
    TakePrintedFileFields(*rec, m_displayedParams);
    CopyHeldValues(rec->m_pDataX, m_pXDisp);
    CopyHeldValues(rec->m_pDataY, m_pYDisp);
    PrepareOverlayDisplayData();
    return 1;
}

void CLbDoc::OnPrintMultipleFiles()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    m_strFileDlgFilter = "Data Files (*.bin) |*.bin||";
    m_strFileDlgInitialName = "*.bin";
    m_strFileDlgTitle = "Multiple File Print";
    // The files to print are this command's own: the plot selection stays as it was.
    std::vector<std::string> files;
    if (!BrowseDataFiles(files)) return;

    ResetPlotModes();
    m_bPrintingFiles = 1;
    m_printSeriesOutputs.clear();
    for (const std::string& path : files) {
        if (!LoadPrintFile(path)) continue;
        // The view sets it again when it paints the page; a print that never reaches the
        // page does not end the series.
        m_bPrintContinue = 1;
        if (m_sendToMainFrame) m_sendToMainFrame(ID_FILE_PRINT);
        if (!m_bPrintContinue) break;
    }
    m_bPrintingFiles = 0;
    m_printSeriesOutputs.clear();

    CommitSetupToData();
    PrepareDisplayData();
    if (m_displayedParams.m_nLastIndex - 1 - m_displayedParams.m_nFirstIndex < 1) {
        ShowError(kErrorNoDataAvailable);
        return;
    }
    UpdateAllViews();
}

} // namespace qrx

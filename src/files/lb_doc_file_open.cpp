// File > Open into the document: a ".bin" data file is read into the displayed set and
// arrays through a data-file record built on the stack, then becomes the present data, whose
// display is prepared and drawn. Save writes the present data, so what was opened is what a
// save writes back.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The file-name part of a path (after its last folder separator).
std::string NameOf(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The last four characters when the path has a '.' and at least four characters.
std::string OpenExtension(const std::string& path)
{
    if (path.find('.') == std::string::npos || path.size() < 4) return "";
    return Lower(path.substr(path.size() - 4));
}

} // namespace

bool CLbDoc::OnOpenDocument(const std::string& path)
{
    // The file must open for reading at all; otherwise the document is not made.
    if (!FileExists(path)) {
        platform::MessageBox("Cannot open the file\n" + path, "QRX", platform::MbButtons::Ok,
                             platform::MbIcon::Warning);
        return false;
    }
    if (m_bRunning || g_bCircuitEditorMode) return false;

    const std::string ext = OpenExtension(path);
    if (ext != ".txt" && ext != ".csv") {
        m_strOpenPath = path;
        g_strCurrentDataFile = m_strOpenPath;
        LoadDataFile();
    } else {
        // The text reader is not part of this version: the file names the document, the
        // data stay as they were and the user is told why.
        platform::MessageBox("Open Document: error reading " + path +
                                 "\n\nText files cannot be imported by this version of the program.",
                             "QRX", platform::MbButtons::Ok);
        m_strDataFileName = NameOf(path);
        SetTitle(m_strDataFileName);
        m_strOpenPath = path;
        g_strCurrentDataFile = path;
    }
    m_strLastDataPath = path;
    return true;
}

void CLbDoc::LoadDataFile()
{
    if (g_appSettings.g_bOverrideWarning && m_bDataSaved == 0) {
        platform::Beep();
        if (platform::MessageBox("Present data will be overridden!", "Warning", platform::MbButtons::OkCancel,
                                 platform::MbIcon::Warning) == platform::MbResult::Cancel)
            return;
    }

    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[1] = m_nModel;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strFolder = g_appSettings.g_strDataFolder;
    rec->m_strPath = g_strCurrentDataFile;
    // The record shows its own failures; a file it could not read has no points.
    if (!rec->OpenByName()) return;
    if (rec->m_hdr[38] == 0) return;

    m_strDataFileName = NameOf(g_strCurrentDataFile);
    g_appSettings.g_strDataFolder = rec->m_strFolder;

    if (rec->m_hdr[0] == 14) FixImpedanceFrequencyRange(*rec);
    CopyRecordToDocument(*rec, *this);

    const ParamSet& d = m_displayedParams;
    m_nDisplayMode = m_nDisplayModeAlt = d.m_nDisplayMode;
    const int technique = d.m_nTechnique;
    m_bSweepTechnique = technique >= TECH_CV && technique <= TECH_TAFEL ? 1 : 0;
    if (technique == TECH_CP || technique == TECH_PSA || technique == TECH_CPCR || technique == TECH_ISTEP) m_bCurrentControlledData = 1;
    g_nCurrentTechnique = technique;

    ResetPlotModes();
    RestoreSetupFromData();
    // The second curve of the file is present data as well.
    std::copy(m_pY2Disp.begin(), m_pY2Disp.begin() + std::ptrdiff_t(std::min(m_pY2Disp.size(), m_pY2Raw.size())),
              m_pY2Raw.begin());
    PrepareDisplayData();

    if (m_displayedParams.m_nLastIndex - 1 - m_displayedParams.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    m_bDataSaved = 1;
    m_bImpRunCarryOver = 0;
    // Only the flags of the three-dimensional impedance plot exist so far: its source is
    // "built" and "removed" with them.
    m_bVtkZplotActive = m_presentParams.m_nTechnique == TECH_IMP && m_nDisplayMode == 4 ? 1 : 0;
    m_bVtkZplotBuilt = m_bVtkZplotActive;
    UpdateAllViews();
}

} // namespace qrx

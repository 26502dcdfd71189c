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
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/secm_image.h"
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
    const size_t sep = path.find_last_of('/');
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
    // A file opened into a window that holds data (the first file of an overlay or parallel
    // plot) takes their place: unsaved ones are asked for first.
    if (!MayDropPresentData(*this, kDataOverriddenText)) return false;

    const std::string ext = OpenExtension(path);
    bool loaded = false;
    if (ext != ".txt" && ext != ".csv") {
        m_strOpenPath = path;
        g_strCurrentDataFile = m_strOpenPath;
        loaded = LoadDataFile();
    } else {
        auto rec = std::make_unique<CDataFileRec>();
        rec->m_bLoading = 1;
        rec->m_hdr[1] = m_nModel;
        rec->m_hdr[4] = DATA_FILE_ID;
        // The data folder stays as it is unless the reader names another.
        rec->m_strFolder = g_appSettings.g_strDataFolder;
        if (rec->ImportTextFile(path)) {
            ApplyImportedData(*rec);
            // The data are in; the window is named after the text file.
            m_strDataFileName = NameOf(path);
            SetTitle(m_strDataFileName);
            if (m_pFrameLink) m_pFrameLink->SetDocumentTitle(m_strDataFileName);
            m_strOpenPath = path;
            g_strCurrentDataFile = path;
            loaded = true;
        } else {
            // Nothing was read: the document keeps its data, name and title.
            platform::MessageBox("Open Document: error reading " + path, "QRX", platform::MbButtons::Ok);
        }
    }
    if (!loaded) return false;
    // The window stands for the file it now shows.
    m_strLastDataPath = path;
    m_strFilePath = path;
    return true;
}

bool CLbDoc::LoadDataFile()
{
    auto rec = std::make_unique<CDataFileRec>(CDataFileRec::ForReading{});
    rec->m_bLoading = 1;
    rec->m_hdr[1] = m_nModel;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strFolder = g_appSettings.g_strDataFolder;
    rec->m_strPath = g_strCurrentDataFile;
    // The record shows its own failures; a file it could not read has no points. What it read
    // is not kept for a later open either.
    if (!rec->OpenByName()) {
        rec->ReleaseArrays();
        return false;
    }
    if (rec->m_hdr[38] == 0) {
        rec->ReleaseArrays();
        // Read whole but without a point: nothing opens, and the user learns why.
        platform::MessageBox(g_strCurrentDataFile + "\nholds no data points: there is nothing to open.", "Error",
                             platform::MbButtons::Ok, platform::MbIcon::Warning);
        return false;
    }

    g_appSettings.g_strDataFolder = rec->m_strFolder;

    // A spectrum of impedance data holds frequencies of the spectrum, not of the measurement:
    // the measurement's frequency range stays as stored.
    if (rec->m_hdr[0] == 14 && !rec->m_opt[23]) FitRecordImpedanceRange(*rec);
    CopyRecordToDocument(*rec, *this);
    // The record is done with: its memory goes before the present arrays take the points, and
    // none of it stays for a later open (the document holds the points twice already).
    rec->ReleaseArrays();
    rec.reset();
    if (m_displayedParams.m_nTechnique == TECH_SECM)
        SecmImageDistances(m_displayedParams, m_pXDisp, m_displayedParams.m_nPointCount);

    const ParamSet& d = m_displayedParams;
    m_nDisplayMode = m_nDisplayModeAlt = d.m_nDisplayMode;
    const int technique = d.m_nTechnique;
    m_bSweepTechnique = technique >= TECH_CV && technique <= TECH_TAFEL ? 1 : 0;
    if (technique == TECH_CP || technique == TECH_PSA || technique == TECH_CPCR || technique == TECH_ISTEP)
        m_bCurrentControlledData = 1;
    g_nCurrentTechnique = technique;

    ResetPlotModes();
    RestoreSetupFromData();
    // The settings the file's run used beside the set are the document's again.
    TakeRunSettingsFromSet(*this, m_presentParams);
    // The status bar names the technique of the present data.
    m_strTechAbbrev = m_presentParams.m_strTechAbbrev;
    m_strTechName = m_presentParams.m_strTechName;
    // The second curve of the file is present data as well.
    CopyHeldValues(m_pY2Disp, m_pY2Raw);
    PrepareDisplayData();
    // The present data are the file's: the window stands for it, also when they cannot be drawn.
    NameDataAfterFile(*this, g_strCurrentDataFile, NameOf(g_strCurrentDataFile));

    if (m_displayedParams.m_nLastIndex - 1 - m_displayedParams.m_nFirstIndex < 1) {
        // The data are present but not drawn.
        ShowError(37);
        return true;
    }
    m_bImpRunCarryOver = 0;
    // The file's display word decides whether the interactive 3-D impedance plot is shown;
    // a source built for the data before is made anew from these.
    ApplyVtkZplotWish(m_nDisplayMode, true);
    return true;
}

void CLbDoc::ApplyImportedData(CDataFileRec& rec)
{
    m_strTechAbbrev = rec.m_strTechAbbrev;
    g_appSettings.g_strDataFolder = rec.m_strFolder;
    // The text is the file the data came from: Save As offers its name, none of the file
    // the window held before.
    ForgetDataFile(*this);
    m_strDataFileName = rec.m_strTitle;
    m_strLastDataPath = rec.m_strPath;
    m_bTitleRefresh = 1;

    // The present values of the peak definition and the peak polarity stay.
    const ParamSet& p = m_presentParams;
    rec.m_hdr[20] = p.m_nPeakPolarity;
    rec.m_par[99] = p.m_fPeakRange;
    rec.m_par[100] = p.m_fPeakWidthMax;
    rec.m_par[101] = p.m_fPeakThreshold;
    // Every header field but the version, with the axis divisions cleared; the instrument
    // words, the mechanism, the circuit, the labels and the file lists are not taken.
    const int32_t version = m_displayedParams.m_nDataVersion;
    CopyRecordToParamSet(rec, m_displayedParams);
    m_displayedParams.m_nDataVersion = version;
    // The listing says whether the second electrode scanned at a difference from the first.
    m_displayedParams.m_bE2DiffScan = rec.m_textImport.e2DiffScan;
    for (int k = 7; k <= 10; ++k)
        if (int32_t* v = HdrTwin(m_displayedParams, k)) *v = 0;
    CopyHeldValues(rec.m_pDataX, m_pXDisp);
    CopyHeldValues(rec.m_pDataY, m_pYDisp);
    m_nDisplayMode = m_nDisplayModeAlt = m_displayedParams.m_nDisplayMode;
    // A text carries no extra points kept apart and no fourth signal.
    BeginNewDataSet(*this);

    const int technique = m_displayedParams.m_nTechnique;
    m_bSweepTechnique = technique >= 0 && technique <= 3 ? 1 : 0;
    g_nCurrentTechnique = technique;
    ResetPlotModes();
    RestoreSetupFromData();
    // The rows' X as the data's file gives them back.
    SettleDataSetX(*this);
    PrepareDisplayData();

    if (m_displayedParams.m_nLastIndex - 1 - m_displayedParams.m_nFirstIndex < 1) {
        ShowError(37);
        return;
    }
    // The data exist only as text.
    m_bDataSaved = 0;
    m_bImpRunCarryOver = 0;
    UpdateAllViews();
}

void CLbDoc::OnImportTextFile()
{
    if (!MayDropPresentData(*this,
                            "Present data will be lost. \nTo avoid the data lost, please click File New before import."))
        return;
    auto rec = std::make_unique<CDataFileRec>(CDataFileRec::ForReading{});
    rec->m_bLoading = 1;
    rec->m_hdr[1] = m_nModel;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strFolder = g_appSettings.g_strDataFolder;
    rec->m_strPath = g_strCurrentDataFile;
    if (rec->ImportTextFileDialog()) ApplyImportedData(*rec);
    // The document holds the rows now: the record keeps no arrays for a later open.
    rec->ReleaseArrays();
}

} // namespace qrx

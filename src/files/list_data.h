// The listing object of the text listing service as the data-file commands fill it: the
// texts, the output path, the text format options and the data set. Writing the listing and
// showing it in the "Data List" dialog belong to that service; until it is installed
// WriteToFile writes nothing and ShowOnScreen shows nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "document/app_settings.h"
#include "files/data_file_rec.h"

namespace qrx {

// The text format options of the program-wide settings, as one listing uses them.
struct TextFormatOptions {
    int32_t memo = 1, parameters = 1, results = 1, numericData = 1;
    int32_t digits = 4;
    int32_t spmHeader = 0, excel3D = 0;
    int32_t pointInterval = 1;
    int32_t separator = 0; // 0 comma, 1 tab, 2 space, 3 line feed
    int32_t digiSim = 0, impedance3Col = 0, charge = 0, segmentSeparator = 0, time = 0;
    int32_t batteryCp = 0, chargeReset = 0;
    int32_t compare = 0;
    int32_t cvSegments = 0, segmentFrom = 1, segmentTo = 1;

    static TextFormatOptions FromSettings(const CAppSettings& s);
    bool operator==(const TextFormatOptions&) const = default;
};

class CLbDoc;

class CListData {
public:
    // Texts printed in the listing.
    std::string m_strTechAbbrev, m_strTechName, m_strHeader, m_strNote, m_strRefElectrode;
    // Where the listing goes and the file name it prints.
    std::string m_strPath, m_strFileName;
    int32_t m_bToFile = 1; // 1: written to m_strPath; 0: shown on screen
    TextFormatOptions m_options;
    // From the document: the configured model, the instrument model and suffix of the
    // present data ("Instrument Model:"), the present display mode, curve kind, peak
    // polarity and peak definition.
    int32_t m_nModel = 0, m_nDataModel = 0, m_nModelSuffix = 0;
    int32_t m_nDisplayMode = 0, m_nCurveKind = 0, m_nPeakPolarity = 0;
    std::array<float, 3> m_fPeakDefinition{};
    // The data set: technique, header words, parameters, tables, processing flags, point
    // count and all X and Y values. Valid during WriteToFile and ShowOnScreen only.
    const CDataFileRec* m_pData = nullptr;

    // Writes the listing to m_strPath; 1 when written. A file that cannot be created shows
    // "Can not open file for write" (caption "Error") and writes nothing.
    int WriteToFile();

    // Shows the listing in the modal "Data List" dialog (m_bToFile 0); 1 when shown.
    int ShowOnScreen();

    // The listing writer of the text listing service (none in this build).
    static std::function<int(const CListData&)> s_writeToFile;
    static bool HasWriter() { return bool(s_writeToFile); }
    // Its screen target, the "Data List" dialog (none in this build).
    static std::function<int(const CListData&)> s_showOnScreen;
    static bool HasScreenLister() { return bool(s_showOnScreen); }
};

// Fills `list` with the data set of `rec` as the data-file commands list it: the record's
// texts and data, the text format options, the document's present model and peak settings,
// and `path` as the file name printed (and the output path). With "CV Selected Segments" off
// the program-wide From and To first become 1 and the record's segment count, and stay so.
// `rec` must outlive the listing.
void FillListDataFromRecord(CListData& list, const CLbDoc& doc, const CDataFileRec& rec, const std::string& path);

} // namespace qrx

// The listing object of the text listing service as the data-file commands fill it: the
// texts, the output path, the text format options and the data set. Writing the listing
// belongs to that service; until it is installed WriteToFile writes nothing.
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
    // count and all X and Y values. Valid during WriteToFile only.
    const CDataFileRec* m_pData = nullptr;

    // Writes the listing to m_strPath; 1 when written. A file that cannot be created shows
    // "Can not open file for write" (caption "Error") and writes nothing.
    int WriteToFile();

    // The listing writer of the text listing service (none in this build).
    static std::function<int(const CListData&)> s_writeToFile;
    static bool HasWriter() { return bool(s_writeToFile); }
};

} // namespace qrx

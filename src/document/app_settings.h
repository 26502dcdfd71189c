// The program-wide settings kept in the configuration file: display, polarity and axis
// conventions, COM port and speed, data length, save and warning options, graph, colour and
// font settings, text format options, run, cell, rotating-disk, fan and multiplexer options.
// One process-wide instance, g_appSettings; the member names are the settings' own names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

// A 32-bit colour value: red in the low byte, then green, then blue, 0 in the high byte.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b)
{
    return ColorRef(r & 0xFF) | ColorRef(g & 0xFF) << 8 | ColorRef(b & 0xFF) << 16;
}

// A font description with the layout of the system's logical font record (92 bytes).
// The configuration file keeps its first 18 bytes (height, width, escapement, orientation
// and the low 16 bits of the weight) and the face name.
struct LogFontRecord {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {}; // at most 31 characters and a terminator

    static constexpr size_t kMaxFaceChars = 31;

    std::string FaceName() const;            // UTF-8
    void SetFaceName(std::string_view utf8); // cut to 31 UTF-16 units
    size_t FaceNameLength() const;           // UTF-16 units before the terminator

    bool operator==(const LogFontRecord&) const = default;
};
static_assert(sizeof(LogFontRecord) == 92, "logical font record layout");

// The welcome text of the Macro Command dialog (lines end with CR LF).
const std::string& DefaultMacroText();

struct CAppSettings {
    CAppSettings(); // every setting at its default (colours and fonts included)

    int32_t g_bPrintBaseline = 1;
    int32_t g_bPrintHeader = 1;
    int32_t g_bPrintAxis = 1;
    int32_t g_bPrintParams = 1;
    int32_t g_bPrintResults = 1;
    int32_t g_bShowAxis = 1;
    int32_t g_bShowBaseline = 1;
    int32_t g_bShowHeader = 1;
    int32_t g_bShowParams = 1;
    int32_t g_bShowResults = 1;
    int32_t g_bTextMemo = 1;
    int32_t g_bTextParameters = 1;
    int32_t g_bTextResults = 1;
    int32_t g_bTextNumericData = 1;
    int32_t g_bTextSpmHeader = 0;
    int32_t g_bTextDigiSim = 0;
    int32_t g_bTextExcel3D = 0;
    int32_t g_bText3ColumnImpedance = 0;
    int32_t g_bTextCharge = 0;
    int32_t g_bTextTime = 0;
    int32_t g_bCathodicPositive = 1;
    int32_t g_bPotentialAxisLeft = 1;
    int32_t g_bCurrentAxisUp = 1;
    int32_t g_bOverrideWarning = 0;
    int32_t g_bSaveRetrieveData = 0;
    int32_t g_bSaveTextAsWell = 0;
    int32_t g_bXGrid = 1;
    int32_t g_bYGrid = 1;
    int32_t g_bYFreezeDuringRun = 0;
    int32_t g_bReportPeakArea = 1;
    int32_t g_bReportPeakPotential = 1;
    int32_t g_bReportHalfPeak = 0;
    int32_t g_bReportPeakCurrent = 1;
    int32_t g_bCursorLocked = 0;
    int32_t g_bSmoothAfterRun = 0;
    int32_t g_bReturnToOrigin = 1;
    int32_t g_nProbeOption = 1;
    int32_t g_bRotateDuringDeposition = 1;
    int32_t g_bRotateDuringQuiet = 0;
    int32_t g_bRotateDuringRun = 0;
    int32_t g_bRotateBetweenRuns = 0;
    int32_t g_bEvsRefElectrode = 0;
    int32_t g_bPurgeBetweenRuns = 1;
    int32_t g_bStirBetweenRuns = 1;
    int32_t g_bStirPurgeTogether = 1;
    int32_t g_bStirLineActiveHigh = 1;
    // (offsets 188..196 are document values, see DocConfigValues)
    int32_t g_nCfgReservedWord = 0; // stored and read back, used by nothing
    int32_t g_bCheckConnection = 0;
    int32_t g_bExternalTrigger = 0;
    int32_t g_bCellOnBetweenRuns = 0;
    int32_t g_bReturnToInitE = 1;
    int32_t g_bFourElectrode = 0;
    int32_t g_bMuxChannelSelected[64] = {};
    int32_t g_bFanDuringRun = 1;
    int32_t g_bFanBetweenRuns = 1;
    int32_t g_bTextSegmentSeparator = 0;
    int32_t g_bCheckComWhenIdle = 0;
    int32_t g_bTextBatteryCp = 0;
    int32_t g_bTextChargeResetEverySegment = 0;
    int32_t g_bTextSelectedSegments = 0;
    int32_t g_bAutoSaveAfterRun = 0;
    int32_t g_nXAxisLabelStyle = 0;
    int32_t g_nYAxisLabelStyle = 0;
    int32_t g_nComPort = 1;
    int32_t g_nLineFrequency = 60;
    int32_t g_nDataLengthIndex = 0;
    int32_t g_nTextSeparator = 0;
    int32_t g_nTextSigFigures = 4;
    int32_t g_nTextPointInterval = 1;
    int32_t g_nCurveLegend[10] = {};
    int32_t g_nCurveSize[10] = {};
    int32_t g_nGridLine = 0;
    int32_t g_nAxisThickness = 1;
    int32_t g_nFontSize[7] = {};
    int32_t g_nYTitleRotation = 1;
    int32_t g_nScalesDuringRun = 1;
    int32_t g_nColorBar = 1;
    int32_t g_nQuietCurrentDisplay = 0;
    int32_t g_bFastComPort = 1;
    int32_t g_nStaticDischarge = 0;
    int32_t g_nTriggerTiming = 1;
    int32_t g_bOrientalWindows = 0;
    int32_t g_nTextCompareWithPrevious = 0;
    int32_t g_nTextSegmentFrom = 1;
    int32_t g_nTextSegmentTo = 1;
    // Graph Options "Apply to Overlay": an overlay file is shown with the present segment
    // range. Program-wide but not kept in the configuration file, like the Y freeze during
    // run (0 at every start).
    int32_t g_bApplyToOverlay = 0;
    float g_fXScale = 1.0f;
    float g_fYScale = 1.0f;

    ColorRef g_clrCurve[10] = {};
    ColorRef g_clrBackground = 0;
    ColorRef g_clrGrid = 0;
    ColorRef g_clrAxis = 0;
    // axis labels, axis titles, header, parameter, results, numerical and inserted text
    ColorRef g_clrFont[7] = {};
    // The 16 custom colours of the colour dialogs.
    ColorRef g_clrCustom[16] = {};

    // axis labels, axis titles, header, parameter text, results text, run and simulation
    // texts, numerical text, inserted text
    LogFontRecord g_fontGraph[8];

    std::string g_strDataFolder;
    std::string g_strMacroText;
    std::string g_strRefElectrode;
    std::string g_strUploadFilePath;

    bool operator==(const CAppSettings&) const = default;
};

// Default colours and legend choices of the graph.
void SetDefaultColors(CAppSettings& settings);
// Default fonts and font point sizes.
void SetDefaultFonts(CAppSettings& settings);

// The process-wide settings.
extern CAppSettings g_appSettings;

} // namespace qrx

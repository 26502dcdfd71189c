// The program's one data document: both parameter sets, the data arrays, the channel
// store, the configuration file and the document's reporters. Later work adds the
// construction sequence, the engines, the menus and the views.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/channel_slot.h"
#include "document/config_file.h"
#include "document/param_set.h"

namespace qrx {

// Process-wide values the document sets and reads.
extern int32_t g_nDataLength;       // points of every data array (initially 256,000)
extern int32_t g_nCurrentChannel;   // the channel last selected, 1..8
extern int32_t g_bAllChannels;      // the all-channel display is on
extern int32_t g_bCvTimeDisplay;    // Graph Options "CV Time Display": sweeps against time
extern float g_fAnalysisResult;     // the last analysis result (standard addition: the
                                    // extrapolated concentration)

// Points per data array for the data-length setting: 262,144 shifted left by 0..6; any other
// setting leaves `current` as it is.
int32_t DataLengthForIndex(int32_t index, int32_t current);

// The file-system status of the configuration file in use: where later saves go.
struct CfgFileStatus {
    std::string m_szFullName;
};

class CLbDoc : public DocConfigValues {
public:
    CLbDoc();
    ~CLbDoc();
    CLbDoc(const CLbDoc&) = delete;
    CLbDoc& operator=(const CLbDoc&) = delete;

    // --- parameter sets ---
    void ResetData();
    void CommitSetupToData();
    void RestoreSetupFromData();
    void ClampScanRate();
    void ResetPlotModes();

    // --- data arrays: six arrays of `length` points, all 0; false when memory is short
    // (the document then holds no arrays and every copy skips them) ---
    bool AllocateDataArrays(size_t length);

    // --- channel selection ---
    void OnChannel1();
    void OnChannel2();
    void OnChannel3();
    void OnChannel4();
    void OnChannel5();
    void OnChannel6();
    void OnChannel7();
    void OnChannel8();
    void OnChannelAll();
    void SelectChannelData(int channelIndex);

    // --- configuration file ---
    // Primary path (the program base's .cfg) and an alternate tried first (may be empty).
    void SetConfigPaths(const std::string& primary, const std::string& alternate);
    // Reads the alternate file, else the primary one; false when neither could be opened
    // or neither held a configuration of this version.
    bool LoadConfiguration();
    // Writes every setting: with the choose-path flag to the alternate path (the primary
    // when there is none), else to the file in use; falls back to the primary path when
    // that write fails. False when nothing could be written.
    bool SaveConfiguration(int bChoosePath);
    // The constructor's configuration step: read the alternate or the primary file when
    // one exists, else create the primary file with the current settings.
    void OpenConfiguration();

    // --- messages ---
    void ShowError(uint32_t code);
    void ShowWarning(int32_t code);

    // --- display defaults ---
    void SetDefaultColors();
    void SetDefaultFonts();

    // --- the framework's title and view services; the application fills the hooks ---
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }
    void UpdateAllViews();
    void RunIdlePass();
    // Turns the present data (raw arrays, present set) into what the plot shows: the
    // display arrays, the displayed header, the drawn index range and the plot layout.
    // The raw arrays are never changed. The hook below is told afterwards.
    void PrepareDisplayData();
    // The same forms applied in place to an overlay or parallel file that the loader has
    // put into the displayed set and the display arrays.
    void PrepareOverlayDisplayData();

    // --- display ranges ---
    // Segments (counted from 1) of a sweep into the present index range, with the forms of
    // the CV family that depend on the range.
    void ComputeDisplayRange(int firstSegment, int lastSegment);
    // The same on the displayed set and in place on the display arrays.
    void ComputeOverlayDisplayRange(int firstSegment, int lastSegment);
    // Axis limits of the display arrays over [begin, end) into the present (overlay:
    // displayed) set's m_fFreezeX / m_fFreezeY, unless the axis is frozen.
    void ComputeYRange(int begin, int end);
    void ComputeOverlayYRange(int begin, int end);

    // --- segment smoothing ---
    void SmoothSegments();
    // Steps a..b (from 1) of a step technique into the present index range.
    void ComputeStepRange(int firstStep, int lastStep);

    struct Hooks {
        std::function<void()> updateAllViews;
        std::function<void()> runIdlePass;
        std::function<void()> prepareDisplayData;   // told after every preparation
    };
    Hooks m_hooks;

    // ===== members, by group =====

    // CV simulation settings (the rest live in DocConfigValues)
    int32_t m_bShowErrors = 1;          // 0: ShowError is silent
    int32_t m_bCircuitEditorOn = 0;
    std::string m_strOld = "old";
    int32_t m_nPlotOption[3] = {};

    // the two parameter sets
    ParamSet m_presentParams;
    ParamSet m_displayedParams;

    // the multi-channel store, slot n-1 for channel n
    ChannelSlot m_channels[kChannelCount];

    // document texts
    std::string m_strTechAbbrev;
    std::string m_strTechName;

    // link and run
    int32_t m_nLinkResult = 0;
    int32_t m_bRunning = 0;
    int32_t m_bRunStarted = 0;
    int32_t m_bCvSimRequested = 0;
    int32_t m_nSamplingOption = 0;
    int32_t m_bOcpOption[8] = {};
    int32_t m_bHasGalvanostat = 1;
    int32_t m_bHasSecondChannel = 1;

    // plot
    int32_t m_bPresentDataPlot = 1;
    int32_t m_bZoomMode = 0;
    int32_t m_bZoomed = 0;
    int32_t m_bInvertX = 0;
    int32_t m_bInvertY = 0;
    int32_t m_bInvert3 = 0;
    int32_t m_bBaselineMode = 0;
    int32_t m_bPointModifyMode = 0;
    int32_t m_bManualResultsMode = 0;
    int32_t m_bResultsShown = 0;
    int32_t m_bXyPlot = 0;
    int32_t m_bCalibrationPlot = 0;
    int32_t m_bStdAdditionPlot = 0;
    int32_t m_bTimeDepPlot = 0;
    int32_t m_bPeakParamPlot = 0;
    int32_t m_bSemilogPlot = 0;
    int32_t m_bSpecialPlot = 0;
    int32_t m_bCorrosionShown = 0;
    int32_t m_nPlotMode = 0;   // 0 present data, 1 overlay, 2 parallel, 3 display form, 4 all channels
    int32_t m_bMainTitleSet = 0;
    int32_t m_bTitlePending = 0;
    int32_t m_nCurveInterval[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t m_nPlotKind = 0;
    int32_t m_nPlotKind2 = 0;
    int32_t m_nPeakDisplayOption = 0;
    int32_t m_nViewOption = 0;
    int32_t m_nModifyOption = 0;
    int32_t m_nPeakParamKind = 1;      // kind of the peak-parameter plot
    float m_fZeroCurrentE = 0.0f;      // LSV polarization resistance: E at zero current

    // smoothing (Data Proc > Smooth)
    int32_t m_nSmoothMethod = 0;       // 0 least squares, 1 Fourier transform
    int32_t m_nSmoothPoints = 7;
    float m_fSmoothCutoff = 30.0f;
    int32_t m_bSmoothOverride = 1;     // the result replaces the present data as well

    // document
    int32_t m_bDataSaved = 1;
    int32_t m_bImpCorrectionValid = 0;

    // cell control
    int32_t m_bStabCapAuto = 1;
    int32_t m_bStabCapOn = 0;
    int32_t m_bInternalDummyTest = 0;

    // iR compensation state
    int32_t m_bIrCompTested = 0;
    int32_t m_bIrCompNextRun = 0;
    int32_t m_nIrCompTestState = 0;
    int32_t m_bIrCompLevelFlag = 0;

    // instrument outputs, approach-curve simulation
    int32_t m_nImpBandSens[11] = {};
    int32_t m_nPacSubstrate = 0;
    float m_fPacRg = 5.0f;
    float m_fPacIo = 1e-9f;

    // data arrays (g_nDataLength points each once allocated)
    std::vector<float> m_pXRaw, m_pYRaw, m_pY2Raw;
    std::vector<float> m_pXDisp, m_pYDisp, m_pY2Disp;
    // per-point state arrays; allocated by the code that uses them
    std::vector<int32_t> m_pPointStateRaw, m_pPointStateDisp;

    // more texts
    std::string m_strTitleText;
    std::string m_strFilePath;
    std::string m_strMacroLine;

    // configuration file
    CfgFileStatus m_cfgStatus;
    std::string m_strCfgPath;
    std::string m_strCfgAltPath;

private:
    void OnChannel(int channel);

    std::string m_strTitle;   // the framework's document title
};

} // namespace qrx

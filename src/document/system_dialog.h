// Setup > System: the "System Setup" dialog (template 701) over the program-wide settings of
// the instrument link and the display conventions: COM port and speed, automatic detection,
// line frequency, the potential-axis, current-axis and polarity conventions, the Windows
// language choice, the data length and five save and warning options. "&Set Com Port" applies
// the port at once (with detection when that is on); "ADC Calibration" runs the converter
// check and writes the calibration. The document's OnSystem fills it, runs it and writes the
// settings back (document/lb_doc_system.cpp).
#pragma once

#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

class CLbDoc;

// What the dialog needs of the application: its automatic-detection option and the two port
// operations on the active document. The application installs its own; without one the
// document's own operations serve (DocumentPortServices).
class SystemPortServices {
public:
    virtual ~SystemPortServices() = default;
    virtual bool IsAutoScanEnabled() = 0;
    // Sets the option and writes the profile at once.
    virtual void SetAutoScanEnabled(bool enabled) = 0;
    // A search that runs even when one has run before (force) with the document's error
    // boxes on or off; the detection option is on while it runs and put back afterwards.
    virtual void DetectInstrumentNow(int force, int showErrors) = 0;
    // Opens g_nComPort for the active document; 1 when it opened.
    virtual int ReopenComPort() = 0;
};
void SetSystemPortServices(SystemPortServices* services);
SystemPortServices* GetSystemPortServices();

// The document's own operations, through the link's automatic-search option.
class DocumentPortServices final : public SystemPortServices {
public:
    explicit DocumentPortServices(CLbDoc& doc) : doc_(doc) {}
    bool IsAutoScanEnabled() override;
    void SetAutoScanEnabled(bool enabled) override;
    void DetectInstrumentNow(int force, int showErrors) override;
    int ReopenComPort() override;

private:
    CLbDoc& doc_;
};

// Template and control ids.
inline constexpr int kSystemDialogId = 701;
inline constexpr int kIdComPort1 = 1222; // .. 1233: Com 1 .. Com 12
inline constexpr int kIdSpeedStandard = 211;
inline constexpr int kIdSpeedFast = 1198;
inline constexpr int kIdAutoDetect = 1724;
inline constexpr int kIdLine60Hz = 209;
inline constexpr int kIdLine50Hz = 210;
inline constexpr int kIdPotentialLeft = 205;
inline constexpr int kIdPotentialRight = 206;
inline constexpr int kIdCurrentUp = 207;
inline constexpr int kIdCurrentDown = 208;
inline constexpr int kIdCathodicPositive = 203;
inline constexpr int kIdAnodicPositive = 204;
inline constexpr int kIdWindowsEnglish = 201;
inline constexpr int kIdWindowsOriental = 202;
inline constexpr int kIdDataLength = 1248;
inline constexpr int kIdSaveRetrieve = 452;
inline constexpr int kIdAutoSave = 1761;
inline constexpr int kIdOverrideWarning = 450;
inline constexpr int kIdSaveText = 1262;
inline constexpr int kIdCheckComIdle = 1630;
inline constexpr int kIdSetComPort = 1598;
inline constexpr int kIdAdcCalibration = 1373;

inline constexpr const char* kCannotOpenComPort =
    "Cannot open com port.\n\nMake sure the instrument is connected and powered on.";
inline constexpr const char* kAdcCalibrationWarning =
    "ADC calibration is not recommended, unless you think you have large offset and gain errors. \n"
    "Do you want to proceed?";
inline constexpr const char* kDataLengthChanged =
    "System data length has been changed, Please quit and restart the program.";
inline constexpr const char* kPortChangeSuccessful = "Serial port change successful.";

platform::DialogTemplate SystemDialogTemplate();

class CSystem2 : public platform::Dialog {
public:
    // `services`: the application's port operations (not owned; must outlive the dialog).
    explicit CSystem2(SystemPortServices& services);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnCathodicPositive();
    void OnAnodicPositive();
    void OnPotentialPositiveLeft();
    void OnPotentialPositiveRight();
    void OnCurrentPositiveUp();
    void OnCurrentPositiveDown();
    void OnLineFrequency60();
    void OnLineFrequency50();
    void OnSetComPort();
    void OnAdcCalibration();
    void OnAutoDetect();

    void EnablePortButtons();
    // Detection, then the link check on the port it kept or found; the link result.
    int DetectPortNow();
    void ReadPortButtons();
    void ApplyPortSettings();
    void RestorePortSettings();
    int ReopenPort();

    // The dialog's own command sender: the link check with the model ("Link failed." on
    // failure), then the code word and, for 111 and 112, the count 2, the address and the
    // length words. No control uses it.
    int SendCommand(int code);
    bool SendWord(int word);
    bool SendByte(uint8_t byte);
    void ShowError(int code);

    // ===== members =====
    int m_bOverrideWarning = 0;
    int m_bSaveRetrieveData = 0;
    int m_nComPortIndex = -1;
    int m_nWindowsIndex = -1;
    int m_nDataLengthIndex = -1;
    int m_bSaveTextAsWell = 0;
    int m_nSpeedIndex = -1;
    int m_bCheckComWhenIdle = 0;
    int m_bAutoDetect = 1;
    int m_bAutoSaveAfterRun = 0;
    CSerialLink m_link;
    int m_bCathodicPositive = 1;
    int m_bPotentialAxisLeft = 1;
    int m_bCurrentAxisUp = 1;
    int m_nLinkResult = 0;
    int m_bSetComPortPressed = 0;
    int m_nModel = 0;
    int m_nPolarityIndex = 0;
    int m_nPotentialAxisIndex = 0;
    int m_nCurrentAxisIndex = 0;
    int m_nLineFrequency = 0;
    int m_nLengthWord = 1;
    int m_nAddressWord = 240;
    int m_nDetectResult = 0;
    int m_nInitialComPort = 1; // g_nComPort and g_bFastComPort at construction
    int m_bInitialFastComPort = 1;

private:
    SystemPortServices& services_;
};

} // namespace qrx

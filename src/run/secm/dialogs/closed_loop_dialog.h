// The closed-loop piezo controller's service dialog ("Closed Loop Controller"): presence
// query, X/Y/Z position tracking, the piezo DACs set directly, the three position sensors read
// through the controller's converter, and the converter's data rate and gain and the
// high-voltage filter. Every exchange is one piezo control frame (code 90) with a sub-code.
#pragma once

#include <array>
#include <cstdint>

#include "link/serial_link.h"
#include "platform/ui/dialog.h"
#include "run/secm/dialogs/piezo_control_frame.h"

namespace qrx {

inline constexpr int kClosedLoopDialogId = 588;

// Sub-codes of the piezo control frame sent by the dialog.
enum PiezoControlSubCode : int {
    kPiezoQueryController = 0,
    kPiezoTrackX = 1, // 2, 3: Y, Z
    kPiezoDacX = 4,   // 5, 6: Y, Z
    kPiezoReadX = 7,  // 8, 9: Y, Z
    kPiezoStartTracking = 10,
    kPiezoStopTracking = 11,
    kPiezoDataRate = 12,
    kPiezoGain = 13,
    kPiezoHvFilter = 14,
};

// Converter data-rate register code of the "Data Rate (Hz):" index 0..15.
int PiezoDataRateCode(int index);
// Pause after a data-rate change: the slower rates settle longer.
uint32_t PiezoDataRatePauseMs(int index);
// A sensor reading in V from the three answer bytes, lowest first.
double PiezoSensorVolts(int a, int b, int c);

enum ClosedLoopControlId : int {
    kIdLoopTrackX = 349,
    kIdLoopTrackY = 350,
    kIdLoopTrackZ = 353,
    kIdLoopDacX = 362,
    kIdLoopDacY = 363,
    kIdLoopDacZ = 364,
    kIdLoopDacU = 365,
    kIdLoopReadX = 387,
    kIdLoopReadY = 361,
    kIdLoopReadZ = 366,
    kIdLoopHvFilter = 1370,
    kIdLoopDataRate = 1377,
    kIdLoopGain = 1378,
    kIdLoopTrack = 1375,
    kIdLoopStop = 1376,
    kIdLoopSetDacs = 462,
    kIdLoopRead = 460,
    kIdLoopSetRate = 1379,
};

platform::DialogTemplate ClosedLoopDialogTemplate();

class CCloseLp : public platform::Dialog {
public:
    CCloseLp();

    int m_nModel = kModelNumberSm00;
    CSerialLink m_link;
    int m_bLinkOk = 0;
    int m_bControllerPresent = 0;
    std::array<float, 3> m_fTrack{};
    std::array<float, 4> m_fDac{};
    std::array<float, 3> m_fReading{};
    int m_bHvFilter = 0;
    int m_nDataRate = 5;
    int m_nGain = 4;
    float m_fReadingScale = 2.0f;
    PiezoControlFrame m_frame;
    std::array<int, 3> m_nRaw{};

    void OnOK() override { EndDialog(platform::IDOK); }
    void OnTrack();
    void OnStop();
    void OnSetDacs();
    void OnReadSensors();
    void OnSetRateAndGain();

    // Link check, then the frame; 1 when sent.
    int SendCommand(int code);
    // Presence query (only until the controller has answered once); true when the link and
    // the controller are both there.
    bool CheckController();
    void ShowError(int code);

private:
    // One frame of a handler; false (after "Link failed.") when its link check failed.
    bool Send(int subCode, int flag, int value);
    bool Send(int subCode) { return Send(subCode, 0, m_frame.values[0]); }
};

} // namespace qrx

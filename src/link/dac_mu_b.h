// The "DAC Calibration" dialog (template 765) of the multi-channel series: the user drives the
// eight potential outputs to +10 V, -10 V and 0 V, types the voltages measured at the outputs,
// and "Calibrate" derives one gain and one offset per output, checks them and keeps them in
// g_fDacGain and g_fDacOffset; "&Write" also stores the 24 readings in the instrument's
// calibration memory behind the memory-programming handshake, "&Read" loads them back. "+9V",
// "-9V" and the second "0V" drive the outputs through the correction. No command opens it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int kDacCalibrationDialogId = 765;
inline constexpr int kDacOutputs = 8;

// One gain factor per output (1.0 until calibrated) and one offset in volts (0.0). Storage of
// their own: a DAC calibration never touches the fine potential ranges' scales.
extern float g_fDacGain[kDacOutputs];
extern float g_fDacOffset[kDacOutputs];
void ResetDacCalibration();

// The calibration record in the instrument's calibration memory.
inline constexpr int kDacRecordAddress = 244;
inline constexpr int kDacRecordBytes = 48;

// Control ids.
namespace dac_ids {
inline constexpr int kPlus10[kDacOutputs] = {1555, 1556, 351, 352, 353, 354, 355, 356};
inline constexpr int kMinus10First = 1557; // .. 1564
inline constexpr int kZeroFirst = 1565;    // .. 1572
inline constexpr int kGainFirst = 1573;    // .. 1580
inline constexpr int kOffsetFirst = 1581;  // .. 1588
inline constexpr int kCalibrate = 1589, kOutPlus10 = 1590, kOutMinus10 = 1591, kOutZero = 1592;
inline constexpr int kOutPlus9 = 1593, kOutCorrectedZero = 1594, kOutMinus9 = 1595;
inline constexpr int kWrite = 1597, kRead = 380;
} // namespace dac_ids

platform::DialogTemplate DacCalibrationTemplate();

class CDacMuB : public platform::Dialog {
public:
    CDacMuB();

    void OnPlus10V();
    void OnMinus10V();
    void OnZeroV();
    void OnCalibrate();
    void OnPlus9V();
    void OnMinus9V();
    void OnCorrectedZeroV();
    void OnWrite();
    void OnRead();

    // The same DAC word on all eight outputs, then code 5.
    void SetAllOutputs(float volts);
    // Link check with the model, then the code and its payload (5: the eight DAC words; 111
    // and 112: address and length); 1 when everything went out.
    int SendCommand(int code);
    bool SendWord(int word);
    bool SendByte(uint8_t byte);
    void ShowError(int code);
    static const char* ErrorText(int code);

    // V / 10 x 32767 + 32768 + 0.1, truncated (10 V: 65535, 0 V: 32768, -10 V: 1).
    static int DacWord(float volts);
    // The 48 bytes of the record from the three reading columns.
    std::array<uint8_t, kDacRecordBytes> RecordBytes() const;

    std::array<float, kDacOutputs> m_fPlus10{}, m_fMinus10{}, m_fZero{};
    std::array<float, kDacOutputs> m_fGain{}, m_fOffset{};
    CSerialLink m_link;
    int m_nLinkResult = 0;
    int m_nModel = kModelNumberMu40;
    int m_nCalLength = 0;
    std::array<int, kDacOutputs> m_nDacWord{};
    int m_nCalAddress = 0;

private:
    // Checks of the readings (errors 4..6), gains and offsets, the display, the checks of the
    // results (errors 2, 3); the tables change only when everything passed. `exchange`: take
    // the readings from the fields first.
    bool Calibrate(bool exchange);
    void SendCorrected(float volts);
};

} // namespace qrx

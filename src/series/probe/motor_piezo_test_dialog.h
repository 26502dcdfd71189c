// "Motor and Piezo Test" of the scanning-probe generation B (template 699): one of the three
// chained stepper stages reset, homed and moved in um with a travel limit, its position read
// back; the three piezo high voltages set by the commands of the instrument model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "link/stage_instruction.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

inline constexpr int kIdMptestMotor1 = 201, kIdMptestReset = 1344, kIdMptestRelative = 1456,
                     kIdMptestMoveRelative = 1451, kIdMptestAbsolute = 1457, kIdMptestMoveAbsolute = 1452,
                     kIdMptestPosition = 1453, kIdMptestSetPiezo = 1455;
inline constexpr int kIdMptestPiezo[3] = {1243, 1239, 1454}; // X, Y, Z

// The dialog's motor error texts 1..13 ("" for any other index and for 6).
std::string MotorTestErrorText(int index);
// The piezo DAC word of a high voltage: trunc((V / 150 x 10) x 65535 / 10); 150 V is 65535.
int PiezoHighVoltageWord(float volts);

platform::DialogTemplate MotorPiezoTestTemplate();

class CMptestSmB : public platform::Dialog {
public:
    CMptestSmB();

    float m_fAbsolute = 15000.0f;     // um, 0..28000
    float m_fRelative = 1000.0f;      // um, -28000..28000
    std::array<float, 3> m_fPiezoV{}; // V, 0..150
    int m_nMotor = 0;                 // 0..2: device 1..3
    CSerialLink m_link;
    int m_bLinkOk = 0;
    int m_bReplyReceived = 0;
    int m_nModel = kModelNumberSm00;
    int m_nCommand = 0;
    int m_nStageLength = 0; // 0: 25 mm stages, 1: 50 mm
    std::array<uint8_t, 6> m_sent{};
    std::array<uint8_t, 6> m_reply{};
    std::array<int, 3> m_nPiezoWord{};
    float m_fData = 0;
    float m_fPosition = 0; // um, from the last position reply
    float m_fTravelLimit = 28000.0f;

    bool OnInitDialog() override;
    // One stage instruction with its reply: 100 ms before and after; false when it was refused,
    // the link failed or no whole reply came (its error box shown).
    bool StageCommand(int device, uint8_t command, float data);
    void OnAbsoluteMove();
    void OnRelativeMove();
    void OnReset();
    void OnSetPiezo();
    void ShowMotorError(int index);
    // Model Sm00's code 63, 64 or 65 with one word, model Sm10's code 90 with five: link check,
    // then the frame; the link's result.
    int SendCommand(uint16_t code, std::initializer_list<int64_t> words = {});

private:
    void ShowPosition();
    uint32_t ReplyWaitMs() const { return m_nStageLength == 1 ? kLongStageReplyWaitMs : kStageReplyWaitMs; }
};

} // namespace qrx

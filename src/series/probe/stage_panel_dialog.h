// "Zaber Motor Test Panel" (template 540): one stage instruction at a time to the motorized
// stages chained behind the instrument, with the six bytes sent, the six bytes of the reply
// and, for a position reply, the position in microsteps and in um.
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

inline constexpr int kIdStageCommand = 441, kIdStageSend = 1001, kIdStageMotorAll = 203, kIdStageData = 353,
                     kIdStageUnitUm = 201, kIdStageReplySteps = 1201, kIdStageReplyUm = 361;
inline constexpr int kIdStageSent[6] = {354, 355, 356, 357, 358, 359};
inline constexpr int kIdStageReceived[6] = {360, 362, 363, 364, 365, 1200};

// One entry of the command list: its text, the stage command, how many reply bytes are shown
// (0: no reply is read) and whether the reply's data is shown as a position.
struct StagePanelCommand {
    const char* text;
    uint8_t command;
    int replyBoxes;
    bool showsPosition;
};
inline constexpr int kStagePanelCommands = 20;
extern const std::array<StagePanelCommand, kStagePanelCommands> kStagePanelCommandList;

// The panel's error texts 1..4 ("" for any other).
std::string StagePanelErrorText(int index);

platform::DialogTemplate StagePanelTemplate();

class CZaber : public platform::Dialog {
public:
    CZaber();

    int m_nDataUnit = 0;               // 0 um, 1 microsteps
    std::array<std::string, 14> m_str; // 0..5 sent, 6..11 received, 12 microsteps, 13 um
    double m_dData = 0;                // edit 353
    int m_nCommandIndex = 4;           // "21: Move Relative"
    int m_nMotor = 1;                  // 0 all, 1..3 one stage
    CSerialLink m_link;
    int m_bLinkOk = 0;
    int m_nModel = kModelNumberDt00;
    int m_nCommand = 0;
    std::array<uint8_t, 6> m_sent{};
    std::array<uint8_t, 6> m_reply{};

    void OnSendInstruction();
    void ShowError(int index);

private:
    void ReadReply(int boxes, bool showsPosition);
};

} // namespace qrx

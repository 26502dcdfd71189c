// The multi-channel series: code 5 with eight words sets its eight potential outputs (DAC 1
// first); with any other count the code keeps its meaning (E2 and its mode). The DAC
// calibration record lives in the calibration memory like every other record.
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

void RegisterMultiChannelHandlers(CommandRegistry& r)
{
    const CommandHandler* found = r.Find(CMD_SET_E2);
    CommandHandler previous = found ? *found : CommandHandler();
    r.Register(CMD_SET_E2, [previous](Instrument& i, const ReceivedFrame& f) {
        if (f.hasCount && f.words.size() == 8) {
            for (size_t k = 0; k < 8; ++k) i.State().dacOutputs[k] = f.words[k];
            return;
        }
        if (previous) previous(i, f);
    });
}

} // namespace qrx::emulator

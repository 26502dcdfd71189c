// The program upload: the upload command puts the instrument into its download mode at
// 19200 baud; it echoes the four memory-programming handshake bytes, sends the ready code and
// keeps every program byte that follows. A program file holds only bytes up to 128, so the
// first byte above 128 (the next link check's sync byte) ends the download mode: the
// instrument returns to its own line speed and reads that byte as the start of an exchange.
#include <memory>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

constexpr int kDownloadBaud = 19200;
constexpr uint8_t kHighestProgramByte = 128;

void EndDownload(Instrument& ins)
{
    ins.State().downloadMode = false;
    ins.SetLineBaud(0);
}

void EnterDownload(Instrument& ins)
{
    auto& st = ins.State();
    st.downloadMode = true;
    st.uploadedProgram.clear();
    ++st.uploadsStarted;
    ins.SetLineBaud(kDownloadBaud);
    auto step = std::make_shared<int>(0);
    ins.SetRawConsumer([&ins, step](uint8_t b) {
        auto& s = ins.State();
        if (b > kHighestProgramByte) {
            EndDownload(ins);
            ins.Refeed(b);
            return true;
        }
        if (*step < 4) {
            if (b != kMemoryHandshakeBytes[*step]) return false; // not the handshake: ignored
            ins.Send(s.uploadWrongEchoAt == *step ? static_cast<uint8_t>(b ^ 0x01) : b);
            if (s.uploadWrongEchoAt == *step) {
                EndDownload(ins);
                return true;
            }
            if (++*step == 4 && !s.uploadNoReadyCode) ins.Send(kMemoryReadyByte);
            return false;
        }
        s.uploadedProgram.push_back(b);
        return false;
    });
}

} // namespace

void RegisterProgramUploadHandlers(CommandRegistry& r)
{
    r.Register(CMD_FIRMWARE_UPLOAD, [](Instrument& i, const ReceivedFrame&) { EnterDownload(i); });
}

} // namespace qrx::emulator

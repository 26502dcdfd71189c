#include "link/program_upload.h"

#include "link/instr_command_code.h"
#include "link/memory_handshake.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

// A busy pause without pumping events; fractions of a millisecond add up over successive
// calls, so 0.5 ms per byte is one millisecond every second byte.
class CarryDelay {
public:
    void operator()(float ms)
    {
        if (!(ms > 0.0f)) return;
        carryMs_ += ms;
        const uint32_t whole = platform::TruncHeld<uint32_t>(carryMs_);
        if (whole == 0) return;
        carryMs_ -= static_cast<float>(whole);
        platform::GetClock().Sleep(whole);
    }

private:
    float carryMs_ = 0.0f;
};

// Only the speed of the open port changes (8N1, no flow control stay); it is not reopened.
bool SetPortSpeed(int rate)
{
    platform::SerialDevice& port = ComPortDevice();
    return port.IsOpen() && platform::IsSupportedBaud(rate) && port.SetBaud(rate);
}

// The link check with the model, then the upload command and its one parameter word 0.
bool SendUploadCommand(CSerialLink& link, int model)
{
    link.m_nModel = model;
    if (!link.Link()) return false;
    return link.WriteWord(CMD_FIRMWARE_UPLOAD) && link.WriteWord(0);
}

} // namespace

ProgramUploadResult UploadProgram(CSerialLink& link, int model, std::span<const uint8_t> image, bool fastPort,
                                  UploadProgress* progress)
{
    ProgramUploadResult result;
    if (!SendUploadCommand(link, model)) {
        result.code = kUploadLinkFailed;
        return result;
    }

    if (fastPort && !SetPortSpeed(kUploadBaud)) {
        result.code = kUploadSpeedChangeFailed;
        // Whatever the failed change left, the open port goes back to its own speed.
        platform::SerialDevice& port = ComPortDevice();
        if (port.IsOpen() && port.Baud() != kUploadFastBaud) port.SetBaud(kUploadFastBaud);
        return result;
    }

    if (progress) progress->Started();
    CarryDelay delay;
    delay(kUploadHandshakeDelayMs);
    const int step = RunMemoryHandshake(link);
    if (step != kMemoryWriteOk) {
        result.code = kUploadHandshakeFailed;
        result.handshakeStep = step;
    } else {
        const size_t size = image.size();
        for (size_t p = 0; p < size; ++p) {
            if (!link.WriteByte(image[p])) {
                result.code = kUploadSendFailed;
                break;
            }
            if (progress) progress->SetProgress(static_cast<int>(p * 100 / size + 1));
            delay(kUploadByteDelayMs);
        }
        if (result.code == kUploadOk && progress) progress->SetProgress(100);
    }
    if (fastPort && !SetPortSpeed(kUploadFastBaud)) result.speedRestoreFailed = true;
    return result;
}

} // namespace qrx

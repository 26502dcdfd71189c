#include "link/memory_handshake.h"

#include "link/protocol_constants.h"

namespace qrx {

int RunMemoryHandshake(CSerialLink& link)
{
    for (int k = 0; k < 4; ++k) {
        const uint8_t b = kMemoryHandshakeBytes[k];
        if (!link.WriteByte(b)) return k + 1;
        // A time-out reads as kTimedReadFailed, which never equals a byte.
        if (link.ReadByteTimed(k == 0 ? kFirstEchoWaitMs : kEchoWaitMs) != b) return k + 1;
    }
    if (link.ReadByteTimed(kReadyCodeWaitMs) != kMemoryReadyByte) return kMemoryStepReady;
    return kMemoryWriteOk;
}

int SendMemoryData(CSerialLink& link, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes)
        if (!link.WriteByte(b)) return kMemoryStepCompletion;
    if (link.ReadByteTimed(kCompletionWaitMs) != kMemoryDoneByte) return kMemoryStepCompletion;
    return kMemoryWriteOk;
}

} // namespace qrx

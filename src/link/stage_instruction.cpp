/*
 * Turns stage positions into the words the instrument passes on, and turns the stage's answer back
 * into a number. Outgoing, micrometres become clamped microsteps, then four data bytes, then three
 * 16-bit words behind a repeat count. Incoming, bytes gather in a StageReply whose count tells a
 * whole reply from a cut or absent one. Draining the line before an instruction keeps a late reply
 * from being read as the next answer.
 */
#include "link/stage_instruction.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrx {

bool StageReplyHasPosition(uint8_t command)
{
    switch (command) {
    case STAGE_MOVE_ABSOLUTE:
    case STAGE_MOVE_RELATIVE:
    case STAGE_STOP:
    case STAGE_RESTORE_DEFAULTS:
    case STAGE_SET_POSITION:
    case STAGE_RETURN_POSITION: return true;
    default: return false;
    }
}

int64_t StageMicrostepsOf(double um)
{
    const double steps = std::trunc(um / kStageMicrostepUm);
    // Only NaN differs from itself. std::clamp would let it through, so it becomes 0 microsteps
    // here; infinities are left to the clamp.
    if (!(steps == steps)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return platform::TruncHeld<int64_t>(std::clamp(steps, lo, hi));
}

std::array<uint8_t, 4> StageDataBytes(uint64_t magnitude, bool negative)
{
    std::array<uint8_t, 4> b{};
    for (size_t k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>((magnitude >> (8 * k)) & 0xFF);
    if (!negative) return b;
    for (uint8_t& x : b) x = static_cast<uint8_t>(255 - x);
    // The added 1 carries on only while a byte wraps to 0: magnitude 256 is 00 01 00 00, inverted
    // FF FE FF FF, and ends as 00 FF FF FF.
    for (uint8_t& x : b) {
        x = static_cast<uint8_t>(x + 1);
        if (x != 0) break;
    }
    return b;
}

std::array<uint8_t, 4> StageDataBytes(int64_t value)
{
    const bool negative = value < 0;
    // Negating after the cast to unsigned stays defined even for the smallest int64_t, where
    // -value would overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return StageDataBytes(magnitude, negative);
}

std::array<int64_t, 3> StageInstruction::Words() const
{
    const auto b = Bytes();
    return {b[0] + 256 * b[1], b[2] + 256 * b[3], b[4] + 256 * b[5]};
}

InstrCommandFrame StageRepeatFrame(uint16_t repeatCount, const StageInstruction& instruction)
{
    InstrCommandFrame f;
    f.code = kStageRepeatCode;
    f.hasCount = true;
    const auto w = instruction.Words();
    f.words = {repeatCount, WireWord(w[0]), WireWord(w[1]), WireWord(w[2])};
    return f;
}

int32_t StageReply::Data() const
{
    const uint32_t u = bytes[2] | (uint32_t{bytes[3]} << 8) | (uint32_t{bytes[4]} << 16) | (uint32_t{bytes[5]} << 24);
    return static_cast<int32_t>(u);
}

StageReply DecodeStageReply(std::span<const uint8_t> bytes)
{
    StageReply r;
    r.count = static_cast<int>(std::min<size_t>(bytes.size(), 6));
    std::copy_n(bytes.begin(), r.count, r.bytes.begin());
    return r;
}

void DropStaleStageBytes(CSerialLink& link)
{
    for (int k = 0; k < 64; ++k)
        if (link.ReadByteTimed(kStageQuietMs) == kTimedReadFailed) break;
    // The drain normally ends on a time-out, which is no failure here, so the flag it raised is
    // cleared.
    link.m_bTimedOut = 0;
}

StageReply ReadStageReply(CSerialLink& link, uint32_t firstByteWaitMs)
{
    StageReply r;
    for (int k = 0; k < 6; ++k) {
        const int b = link.ReadByteTimed(k == 0 ? firstByteWaitMs : kStageReplyByteMs);
        if (b == kTimedReadFailed) break;
        r.bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(b);
        r.count = k + 1;
    }
    return r;
}

} // namespace qrx

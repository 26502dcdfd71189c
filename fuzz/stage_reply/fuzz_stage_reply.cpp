// The reply of a motorized stage read from arbitrary bytes, six at a time and cut anywhere:
// the decoder must take at most six bytes, call a short reply incomplete, and give back a
// number whose two's complement bytes are the reply's data bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/stage_instruction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qrx;
    const std::span<const uint8_t> all(data, size);
    for (size_t at = 0; at < size; at += 6) {
        const auto piece = all.subspan(at, std::min<size_t>(6, size - at));
        const StageReply r = DecodeStageReply(piece);
        if (r.count != static_cast<int>(piece.size()) || r.Complete() != (piece.size() == 6)) std::abort();
        if (!r.Complete()) continue;
        const std::array<uint8_t, 4> back = StageDataBytes(static_cast<int64_t>(r.Data()));
        for (size_t k = 0; k < 4; ++k)
            if (back[k] != r.bytes[2 + k]) std::abort();
        const double um = r.PositionUm();
        if (!(um >= -2147483648.0 * kStageMicrostepUm && um <= 2147483647.0 * kStageMicrostepUm)) std::abort();
    }
    return 0;
}

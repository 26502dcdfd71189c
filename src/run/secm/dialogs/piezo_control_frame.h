// The piezo control frame (code 90) of the closed-loop piezo controller: five payload words,
// a sub-code, a second word (flag or mode) and three value words. The controller's service
// dialog and the probe control of the piezo stage both send it; the probe control keeps the
// five words as one set, so the words an operation leaves repeat those of the previous frame.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

inline constexpr uint16_t kCmdPiezoControl = 90;
// The presence query (sub-code 0): a controller answers 2 within this time.
inline constexpr uint32_t kPiezoPresenceAnswerMs = 1000;
inline constexpr int kPiezoControllerPresent = 2;

struct PiezoControlFrame {
    int subCode = 0;
    int flag = 0;
    std::array<int, 3> values{};

    std::array<int64_t, 5> Words() const { return {subCode, flag, values[0], values[1], values[2]}; }
};

} // namespace qrx

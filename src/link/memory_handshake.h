// The memory-programming exchange that opens every write into the instrument's memories (the
// program upload and the calibration memory). After the command frame that announces the
// write, the program sends the four handshake bytes one at a time and the instrument echoes
// each; then the instrument sends its ready byte. The calibration write then sends its data
// bytes and awaits the completion byte.
//
// Results are step numbers, as the boxes "Error 1." .. "Error 6." show them: 0 when every
// step passed, 1..4 when handshake byte n did not come back unchanged (or could not be sent),
// 5 when the ready byte did not come, 6 when a data byte could not be sent or the completion
// byte did not come. Every wait has its deadline; nothing here shows anything.
#pragma once

#include <cstdint>
#include <span>

#include "link/serial_link.h"

namespace qrx {

inline constexpr uint32_t kFirstEchoWaitMs = 10000;
inline constexpr uint32_t kEchoWaitMs = 1000;
inline constexpr uint32_t kReadyCodeWaitMs = 10000;
inline constexpr uint32_t kCompletionWaitMs = 10000;

inline constexpr int kMemoryWriteOk = 0;
inline constexpr int kMemoryStepReady = 5;
inline constexpr int kMemoryStepCompletion = 6;

// The four echoes and the ready byte: 0, or the failing step 1..5.
int RunMemoryHandshake(CSerialLink& link);
// After RunMemoryHandshake passed: `bytes` in order, then the completion byte; 0 or 6.
int SendMemoryData(CSerialLink& link, std::span<const uint8_t> bytes);

} // namespace qrx

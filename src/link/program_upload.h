// The instrument program upload on the wire, apart from any window: the link check and the
// upload command, the drop to 19200 baud when the port runs fast, the memory-programming
// handshake and the program's bytes exactly as stored, each followed by a short pause. The
// caller checks the file first (link/program_file_check.h) and turns the result into its boxes.
//
// Every exit after a speed change puts the port back to 115200 baud. Nothing here shows
// anything; progress goes to an UploadProgress.
#pragma once

#include <cstdint>
#include <span>

#include "link/serial_link.h"

namespace qrx {

// What the upload reports while it runs.
class UploadProgress {
public:
    virtual ~UploadProgress() = default;
    // The instrument took the upload command and the port runs at the upload speed: the
    // bytes are about to go out (the progress starts at 0).
    virtual void Started() = 0;
    // Percent sent so far: byte p of n gives p * 100 / n + 1; 100 when every byte went out.
    virtual void SetProgress(int percent) = 0;
};

// Result codes.
inline constexpr int kUploadOk = 0;
inline constexpr int kUploadLinkFailed = 1;        // no link, or the upload command did not go out
inline constexpr int kUploadSpeedChangeFailed = 2; // the port refused 19200 baud; nothing was sent
inline constexpr int kUploadHandshakeFailed = 3;   // the memory handshake stopped at a step
inline constexpr int kUploadSendFailed = 4;        // a program byte did not go out

struct ProgramUploadResult {
    int code = kUploadOk;
    int handshakeStep = 0;           // 1..5 (link/memory_handshake.h) with kUploadHandshakeFailed
    bool speedRestoreFailed = false; // the port did not go back to 115200 baud at the end
};

// The standard and the fast port speed; the upload itself always runs at the standard one.
inline constexpr int kUploadBaud = 19200;
inline constexpr int kUploadFastBaud = 115200;
inline constexpr float kUploadByteDelayMs = 0.5f;
inline constexpr float kUploadHandshakeDelayMs = 100.0f;

// Uploads `image` to the instrument of `model` through `link` (the open port g_hComPort).
// `fastPort`: the port runs at 115200 baud and must drop to 19200 for the upload and come
// back afterwards. `progress` may be null.
ProgramUploadResult UploadProgram(CSerialLink& link, int model, std::span<const uint8_t> image, bool fastPort,
                                  UploadProgress* progress);

} // namespace qrx

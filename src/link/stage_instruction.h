// The motorized stages chained behind the scanning-probe instrument of generation B: the
// 6-byte stage instruction the instrument passes on (code 73, or code 79 repeated until the
// probe touches) and the stage's 6-byte reply, read through the instrument link.
//
// Instruction and reply: byte 1 the device (0 every stage, 1..3 one stage), byte 2 the stage
// command, bytes 3..6 a 32-bit two's complement number, least significant byte first.
// Positions go out and come back in microsteps of 0.09921875 um.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/command_frame.h"
#include "link/serial_link.h"

namespace qrx {

inline constexpr double kStageMicrostepUm = 0.09921875;
inline constexpr uint16_t kStageRepeatCode = 79;
// The wait for a reply's first byte: the 25 mm stages, the 50 mm stages.
inline constexpr uint32_t kStageReplyWaitMs = 16000;
inline constexpr uint32_t kLongStageReplyWaitMs = 32000;
// Each byte of a reply after its first must follow within this time.
inline constexpr uint32_t kStageReplyByteMs = 1000;
// Before an instruction, what is left on the line (a late reply, the extra answers of an
// instruction to every stage) is dropped once the line has been quiet this long.
inline constexpr uint32_t kStageQuietMs = 50;

// Stage command numbers.
enum StageCommand : uint8_t {
    STAGE_RESET = 0,
    STAGE_HOME = 1,
    STAGE_RENUMBER = 2,
    STAGE_MOVE_ABSOLUTE = 20,
    STAGE_MOVE_RELATIVE = 21,
    STAGE_CONSTANT_SPEED = 22,
    STAGE_STOP = 23,
    STAGE_RESTORE_DEFAULTS = 36,
    STAGE_SET_MODE = 40,
    STAGE_SET_MAX_STEP_TIME = 41,
    STAGE_SET_MIN_STEP_TIME = 42,
    STAGE_SET_ACCELERATION = 43,
    STAGE_SET_MAX_EXTENSION = 44,
    STAGE_SET_POSITION = 45,
    STAGE_SET_ALIAS = 48,
    STAGE_RETURN_DEVICE_ID = 50,
    STAGE_RETURN_FIRMWARE = 51,
    STAGE_RETURN_SUPPLY = 52,
    STAGE_RETURN_SETTING = 53,
    STAGE_RETURN_POSITION = 60,
};

// True for the commands whose reply carries the stage's position.
bool StageReplyHasPosition(uint8_t command);

// trunc(um / microstep), held to the 32-bit range.
int64_t StageMicrostepsOf(double um);

// The data bytes 3..6 of `magnitude` (its low 32 bits) for a value of sign `negative`: the
// bytes of the magnitude, least significant first; when negative each is replaced by 255 minus
// itself and 1 is added to the first with the carry passed on (two's complement).
std::array<uint8_t, 4> StageDataBytes(uint64_t magnitude, bool negative);
// The same for a signed number.
std::array<uint8_t, 4> StageDataBytes(int64_t value);

struct StageInstruction {
    uint8_t device = 0;
    uint8_t command = 0;
    std::array<uint8_t, 4> data{};

    std::array<uint8_t, 6> Bytes() const { return {device, command, data[0], data[1], data[2], data[3]}; }
    // The three words of code 73: command x 256 + device, byte 4 x 256 + byte 3, byte 6 x 256 + byte 5.
    std::array<int64_t, 3> Words() const;
};

// Code 79: the repeat count, then the instruction's three words.
InstrCommandFrame StageRepeatFrame(uint16_t repeatCount, const StageInstruction& instruction);

struct StageReply {
    std::array<uint8_t, 6> bytes{};
    int count = 0; // bytes received
    bool Complete() const { return count == 6; }
    // Bytes 3..6 as a signed 32-bit number.
    int32_t Data() const;
    double PositionUm() const { return Data() * kStageMicrostepUm; }
};

// The reply in `bytes` (at most six taken; fewer: an incomplete reply).
StageReply DecodeStageReply(std::span<const uint8_t> bytes);

// Drops what is queued on the line until it has been quiet for kStageQuietMs (at most 64
// bytes, so a babbling line cannot hold the caller).
void DropStaleStageBytes(CSerialLink& link);

// Reads one reply: its first byte within `firstByteWaitMs`, each further byte within
// kStageReplyByteMs. count 0: the stage did not respond; 1..5: the reply was cut.
StageReply ReadStageReply(CSerialLink& link, uint32_t firstByteWaitMs);

} // namespace qrx

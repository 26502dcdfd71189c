// Wire values of the instrument link that this program chooses itself: the bytes of
// the link-check handshake, the identification byte of each instrument model, the model
// numbers themselves and the model lists that behaviour is keyed on. The program and the
// emulator both take them from here, so the two sides always agree.
//
// EVERY VALUE MARKED "stand-in" IS A STAND-IN VALUE. A real workstation's firmware defines
// its own bytes; connecting real hardware means replacing these numbers, nothing else. The
// few values not marked so (the hardware-option results) are the program's own.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace qrx {

// Link check: the program writes the sync byte, the instrument echoes it; the program writes
// its model's identification byte, the instrument answers with the acknowledge byte when the
// identification names it.
inline constexpr uint8_t kLinkSyncByte = 0xA5; // stand-in value
inline constexpr uint8_t kLinkAckByte = 0x5A;  // stand-in value
// Identification byte sent for a model that is not in the model table.
inline constexpr uint8_t kDefaultIdentByte = 0x3C; // stand-in value

// Memory-programming handshake of the program upload and the calibration write: the program
// sends the four bytes one at a time and the instrument echoes each; then the instrument sends
// the ready byte; after the data, the completion byte.
inline constexpr uint8_t kMemoryHandshakeBytes[4] = {0x4D, 0x45, 0x4D, 0x21}; // stand-in values
inline constexpr uint8_t kMemoryReadyByte = 0x52;                             // stand-in value
inline constexpr uint8_t kMemoryDoneByte = 0x44;                              // stand-in value

// Guarded block transfer of the stepper controller (waveform table, DAC calibration): the
// program sends the four guard bytes one at a time and the controller echoes each; the
// controller then sends the ready byte 1, takes the block and answers 1. A move that ends
// without a limit or a fault is answered with the normal-end byte (any byte but 1, 2 and 33).
inline constexpr uint8_t kStepperGuardBytes[4] = {0x53, 0x54, 0x45, 0x50}; // stand-in values
inline constexpr uint8_t kStepperMoveEndByte = 0x45;                       // stand-in value

// Answers the emulated instrument gives where the program only needs "some" value.
inline constexpr uint8_t kNoHardwareOptionByte = 255; // stand-in value: no option module fitted
// What the motorized stages behind code 73 answer to Return Device ID (50), Return Firmware
// Version (51) and Return Power Sup Volt (52, tenths of a volt): the program only shows them.
inline constexpr int32_t kStageDeviceId = 101;        // stand-in value
inline constexpr int32_t kStageFirmwareVersion = 102; // stand-in value
inline constexpr int32_t kStageSupplyDecivolts = 120; // stand-in value
// The byte the instrument answers when it has set up a fast sweep (code 14).
inline constexpr uint8_t kFastSweepReadyByte = 0x0D; // stand-in value

// The hardware-option query (CMD_QUERY_HARDWARE_OPTION) answers one byte b within 200 ms; the
// senders report b + 2, 1 when nothing (or kNoHardwareOptionByte) came and 0 when the link
// check failed. Results that name a front-end accessory:
inline constexpr uint32_t kHardwareOptionAnswerWaitMs = 200;
inline constexpr int kHardwareOptionLinkFailed = 0;
inline constexpr int kHardwareOptionNone = 1;
inline constexpr int kHardwareOptionBooster = 5;         // answer byte 3: current booster
inline constexpr int kHardwareOptionLiquidInterface = 6; // answer byte 4: liquid interface adapter
// The result of an answer: `answer` is the byte read, or any value outside 0..255 when none
// came in time.
constexpr int HardwareOptionResult(int answer)
{
    return (answer < 0 || answer > 255 || answer == kNoHardwareOptionByte) ? kHardwareOptionNone : answer + 2;
}

// One instrument model: its number (what the instrument reports and the document keeps), its
// name (series tag and digits, as the program names models) and its identification byte.
struct InstrumentModel {
    int number;
    std::string_view name;
    uint8_t identByte;
};

// Model numbers. These are made-up values, one per entry of the model table in table order
// (101, 102, ...); a real instrument's firmware reports its own numbers, and connecting real
// hardware means replacing them here. Nothing derives a number from a model name's digits:
// every layer names a model through these constants or by its name ("Sm00").
inline constexpr int kModelNumberWk00 = 101;
inline constexpr int kModelNumberWk60 = 102;
inline constexpr int kModelNumberHh90 = 103;
inline constexpr int kModelNumberSm00 = 104;
inline constexpr int kModelNumberSm10 = 105;
inline constexpr int kModelNumberSm20 = 106;
inline constexpr int kModelNumberBp10 = 107;
inline constexpr int kModelNumberBp20 = 108;
// The multi-channel series with eight potential outputs (its DAC calibration's link checks).
inline constexpr int kModelNumberMu40 = 109;
// The series whose stir line is not driven between runs.
inline constexpr int kModelNumberLx00 = 110;
// The series whose cell dialogs drive the cell switches themselves, and the hand-held series.
inline constexpr int kModelNumberDt00 = 111;
inline constexpr int kModelNumberHh32 = 112;
// The bipotentiostat series: its first model, and the two whose stripping analysis takes a
// stripping current.
inline constexpr int kModelNumberBp00 = 113;
inline constexpr int kModelNumberBp33 = 114;
inline constexpr int kModelNumberBp60 = 115;

// The model table (stand-in values). Identification bytes avoid the sync and acknowledge
// bytes and the run-control bytes, so no handshake byte can be mistaken for another.
inline constexpr InstrumentModel kInstrumentModels[] = {
    {kModelNumberWk00, "Wk00", 0x40}, {kModelNumberWk60, "Wk60", 0x46}, {kModelNumberHh90, "Hh90", 0x63},
    {kModelNumberSm00, "Sm00", 0x70}, {kModelNumberSm10, "Sm10", 0x71}, {kModelNumberSm20, "Sm20", 0x72},
    {kModelNumberBp10, "Bp10", 0x50}, {kModelNumberBp20, "Bp20", 0x51}, {kModelNumberMu40, "Mu40", 0x54},
    {kModelNumberLx00, "Lx00", 0x74}, {kModelNumberDt00, "Dt00", 0x30}, {kModelNumberHh32, "Hh32", 0x62},
    {kModelNumberBp00, "Bp00", 0x56}, {kModelNumberBp33, "Bp33", 0x57}, {kModelNumberBp60, "Bp60", 0x58},
};

// The models whose hardware test includes the galvanostat test (stand-in list).
inline constexpr int kGalvanostatTestModels[] = {kModelNumberBp20};

// The identification byte of a model number (kDefaultIdentByte for a model not in the table).
uint8_t IdentByteForModel(int model);
// The table entry of a model number or a model name ("Wk60", case-insensitive); nullptr when
// unknown.
const InstrumentModel* FindModelByNumber(int model);
const InstrumentModel* FindModelByName(std::string_view name);

} // namespace qrx

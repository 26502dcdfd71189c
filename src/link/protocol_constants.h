// Wire values of the instrument link that this program chooses itself: the bytes of
// the link-check handshake, the identification byte of each instrument model and the model
// numbers themselves. The program and the emulator both take them from here, so the two
// sides always agree.
//
// EVERY VALUE IN THIS FILE IS A STAND-IN VALUE. A real workstation's firmware defines its own
// bytes; connecting real hardware means replacing these numbers, nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace qrx {

// Link check: the program writes the sync byte, the instrument echoes it; the program writes
// its model's identification byte, the instrument answers with the acknowledge byte when the
// identification names it.
inline constexpr uint8_t kLinkSyncByte = 0xA5;        // stand-in value
inline constexpr uint8_t kLinkAckByte = 0x5A;         // stand-in value
// Identification byte sent for a model that is not in the model table.
inline constexpr uint8_t kDefaultIdentByte = 0x3C;    // stand-in value

// Memory-programming handshake of the program upload and the calibration write: the program
// sends the four bytes one at a time and the instrument echoes each; then the instrument sends
// the ready byte; after the data, the completion byte.
inline constexpr uint8_t kMemoryHandshakeBytes[4] = {0x4D, 0x45, 0x4D, 0x21};  // stand-in values
inline constexpr uint8_t kMemoryReadyByte = 0x52;                            // stand-in value
inline constexpr uint8_t kMemoryDoneByte = 0x44;                             // stand-in value

// Answers the emulated instrument gives where the program only needs "some" value.
inline constexpr uint8_t kNoHardwareOptionByte = 255; // stand-in value: no option module fitted

// One instrument model: its number (what the instrument reports and the document keeps), its
// name (series tag and digits, as the program names models) and its identification byte.
struct InstrumentModel {
    int number;
    std::string_view name;
    uint8_t identByte;
};

// Model numbers (stand-in values; they agree with techniques/instrument_model.h).
inline constexpr int kModelNumberSm00 = 900;   // stand-in value
inline constexpr int kModelNumberSm10 = 910;   // stand-in value
inline constexpr int kModelNumberSm20 = 920;   // stand-in value
inline constexpr int kModelNumberWk00 = 600;   // stand-in value
inline constexpr int kModelNumberWk60 = 660;   // stand-in value
inline constexpr int kModelNumberHh90 = 790;   // stand-in value

// The model table (stand-in values). Identification bytes avoid the sync and acknowledge
// bytes and the run-control bytes, so no handshake byte can be mistaken for another.
inline constexpr InstrumentModel kInstrumentModels[] = {
    {kModelNumberWk00, "Wk00", 0x40},
    {kModelNumberWk60, "Wk60", 0x46},
    {kModelNumberHh90, "Hh90", 0x63},
    {kModelNumberSm00, "Sm00", 0x70},
    {kModelNumberSm10, "Sm10", 0x71},
    {kModelNumberSm20, "Sm20", 0x72},
};

// The identification byte of a model number (kDefaultIdentByte for a model not in the table).
uint8_t IdentByteForModel(int model);
// The table entry of a model number or a model name ("Wk60", case-insensitive); nullptr when
// unknown.
const InstrumentModel* FindModelByNumber(int model);
const InstrumentModel* FindModelByName(std::string_view name);

} // namespace qrx

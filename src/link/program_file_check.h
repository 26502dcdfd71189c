// The check of an instrument program file (Intel HEX text) before it is uploaded. The file is
// not parsed: its bytes go to the instrument exactly as stored, so the check only makes sure
// that it is a text of the right size that starts with a record mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrx {

// The instrument's program memory buffer: no file may be longer.
inline constexpr size_t kProgramImageCapacity = 196608; // 0x30000
inline constexpr size_t kProgramImageMinimum = 50;

// Outcomes, by the upload dialog's error codes.
enum ProgramFileStatus {
    kProgramFileOk = -1,
    kProgramFileMissing = 4,    // no such file
    kProgramFileUnreadable = 5, // cannot be opened
    kProgramFileImproper = 6,   // under 50 bytes, a byte above 128, or no ":" first
    kProgramFileExtension = 7,  // the path does not end in ".hex" (lower case)
    kProgramFileTooLarge = 12,  // more than the program buffer holds
};

// The bytes of a file already read: kProgramFileOk, kProgramFileImproper or
// kProgramFileTooLarge.
int CheckProgramImage(std::span<const uint8_t> bytes);

// The whole check of a path: extension, existence, opening, reading (never more than one
// byte over the capacity is read), then CheckProgramImage. `image` receives the file's bytes
// when the result is kProgramFileOk.
int CheckProgramFile(const std::string& path, std::vector<uint8_t>& image);

} // namespace qrx

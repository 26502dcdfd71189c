// The ".cal" file of Analysis > Calibration Curve and the ".sa" file of Analysis > Standard
// Addition: one layout, told apart by the signature (100 and 101).
//
// Layout (little-endian):
//   0    int32  signature
//   4    int32  reserved word A (1 in a new file)
//   8    5 x int32  reserved word B, the same value five times (a reader keeps the last)
//   28   5 x int32  reserved word C
//   48   10 x (float32 x, float32 y)  the ten point slots
//   128  5 x int32  reserved word D
//   148  six text records: X axis title, X axis unit, Y axis title, Y axis unit, header, note
//        then five spare records (written as copies of the note, read and dropped)
// Slots of a ".cal" file: 0..5 the standards (concentration, peak height), 9 the unknown
// (its concentration as last computed, its peak height). Of a ".sa" file: 0 the unknown
// (0, its peak height), 1..4 the additions. The other slots are carried as they were read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "processing/analysis/definition_file.h"

namespace qrx {

inline constexpr int kCalibSlots = 10;
inline constexpr size_t kCalibFixedBytes = 148;

enum CalibText : int {
    kCalibXTitle,
    kCalibXUnit,
    kCalibYTitle,
    kCalibYUnit,
    kCalibHeader,
    kCalibNote,
    kCalibTextCount
};

struct CalibFileContent {
    int32_t fileId = kCalibrationFileId;
    int32_t reserved[4] = {1, 0, 0, 0}; // words A, B, C, D
    std::array<float, kCalibSlots> x{}, y{};
    std::array<std::string, kCalibTextCount> texts; // UTF-8, at most 255 characters stored
};

// The one routine that moves every field of the layout by the transfer's direction.
// Returns t.Ok().
bool TransferCalibFile(DefinitionTransfer& t, CalibFileContent& c);

std::string BuildCalibFile(const CalibFileContent& c);

enum class CalibReadStatus {
    Ok,
    WrongId, // the signature is not the one expected
    Damaged, // ends early, or a text record is negative or longer than 510 bytes
};

// Reads a whole file. `out` changes only when the result is Ok.
CalibReadStatus ParseCalibFile(std::string_view bytes, int32_t expectedId, CalibFileContent& out);

} // namespace qrx

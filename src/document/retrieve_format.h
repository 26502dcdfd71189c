// The retrieve file's fixed numbers, shared by the run engine that writes it and the readers
// that restore the last run from it.
//
// A flat sequence of 4-byte little-endian words: a header of kRetrieveHeaderWords words whose
// first word is kRetrieveVersionMark, then the run's records until the file ends.
#pragma once

#include <cstdint>

namespace qrx {

inline constexpr int kRetrieveHeaderWords = 169;
inline constexpr int32_t kRetrieveVersionMark = 105;

} // namespace qrx

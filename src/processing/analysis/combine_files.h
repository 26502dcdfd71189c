// Combine of Analysis > Time Dependence: numbered time-based data files base1.bin ..
// baseN.bin joined into base.bin, whose points carry the seconds since the first file's run,
// either every point of every file or one averaged point per file.
#pragma once

#include <string>

namespace qrx {

// Most points a combined file holds.
inline constexpr int kMaxCombinedPoints = 65534;

// base + k + ".bin".
std::string NumberedFileName(const std::string& base, int k);

// Whether at least four of base0.bin .. base<count>.bin can be opened for reading (file 0
// counts here but is never combined).
bool EnoughNumberedFiles(const std::string& base, int count);

struct CombineOutcome {
    enum class Status {
        Written,     // base.bin holds `points` points
        LoadFailed,  // a numbered file did not load (its message was shown); nothing written
        CannotWrite, // base.bin could not be written
        NoPoints,    // no numbered file could be opened
    };
    Status status = Status::NoPoints;
    int points = 0;
    bool limitReached = false; // the points stopped at the limit (error 4); those before were kept
    std::string path;          // base.bin
    int error = 0;             // the errno of CannotWrite
};

// Joins base1.bin .. base<count>.bin (files that cannot be opened are skipped) into
// base.bin. The result keeps the header and parameters of the last file loaded, the first
// file's run date and time, the run time of its last point and the "X Math Operation" mark.
CombineOutcome CombineNumberedFiles(const std::string& base, int count, bool onePointPerFile);

} // namespace qrx

// The calibration of the piezo stage: one 8-byte image per axis, the same in the instrument's
// calibration memory and in ".pz" files, and the ".pz" file itself (32 bytes, little-endian):
//   int32 112, int32 122, then the X, Y and Z images.
// An image holds the sensor reading P1 with the piezo at 0.5 V (3 bytes), the reading P2 at
// 9.5 V (3 bytes) and the full range in um x 100 (2 bytes); all bytes 255: not calibrated.
//
// Nothing here talks to the instrument or shows anything: the probe controls read and program
// the images at their own addresses (PiezoCalibrationAddresses) and turn the results into
// boxes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrx {

inline constexpr int32_t kPiezoFileId = 112, kPiezoFileVersion = 122;
// Readings closer than this cannot be told apart from noise: no usable calibration.
inline constexpr double kPiezoMinSpanCounts = 10000.0;

struct PiezoCalibrationImage {
    std::array<uint8_t, 8> bytes{255, 255, 255, 255, 255, 255, 255, 255};

    static PiezoCalibrationImage Make(uint32_t p1, uint32_t p2, double rangeUm);
    uint32_t P1() const { return bytes[0] | (bytes[1] << 8) | (static_cast<uint32_t>(bytes[2]) << 16); }
    uint32_t P2() const { return bytes[3] | (bytes[4] << 8) | (static_cast<uint32_t>(bytes[5]) << 16); }
    double RangeUm() const { return (bytes[6] | (bytes[7] << 8)) / 100.0; }
    // The full range bytes: low and high byte of (int)(um x 100).
    void SetRangeUm(double um);
    // The first three bytes all 255: the memory holds no calibration of the axis.
    bool Erased() const { return bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255; }
    // P1 and P2 far enough apart to compute a gain and a target count from.
    bool Usable() const;
    // The full range to work with: the stored one when it lies in lowUm..highUm, else `fallbackUm`.
    float RangeOr(double lowUm, double highUm, float fallbackUm) const;
};

// Loop gain of an axis: 58982.3984375 / (P2 - P1) x 65536 truncated (58982.3984375 is
// 0.9 x 65536 in single precision); 0 when the readings are equal.
int64_t PiezoLoopGain(double p1, double p2);

// Where the three images lie in the instrument's calibration memory.
struct PiezoCalibrationAddresses {
    std::array<uint16_t, 3> at;
};
inline constexpr PiezoCalibrationAddresses kPiezoAddressesGenerationC{{80, 88, 96}};
inline constexpr PiezoCalibrationAddresses kPiezoAddressesGenerationB{{244, 246, 248}};

class PiezoCalibrationFile {
public:
    static constexpr size_t kSize = 32;
    // Loading keeps full ranges of 50..150 um, anything else becomes 85 um.
    static constexpr double kLowestRangeUm = 50.0, kHighestRangeUm = 150.0;
    static constexpr float kFallbackRangeUm = 85.0f;

    explicit PiezoCalibrationFile(PiezoCalibrationAddresses addresses) : addresses_(addresses) {}
    const PiezoCalibrationAddresses& Addresses() const { return addresses_; }

    std::array<PiezoCalibrationImage, 3> images;

    // The file's bytes: header, then X, Y, Z.
    std::vector<uint8_t> Bytes() const;
    // Takes `bytes` as a file: at least 32 bytes (more are ignored), the header 112 and 122,
    // and readings at least kPiezoMinSpanCounts apart on every axis. False leaves the images
    // as they were.
    bool Parse(std::span<const uint8_t> bytes);
    // Reads at most 4096 bytes of `path` and parses them; false when it cannot be read or is
    // not a piezo file (`unreadable` tells which).
    bool Load(const std::string& path, bool* unreadable = nullptr);
    // Writes a new file next to `path` and renames it over `path`: a failed save leaves the
    // old file as it was, and a longer old file is not left with its tail. False on failure
    // (`error`, when given, then holds the errno).
    bool Save(const std::string& path, int* error = nullptr) const;
    // The full range a loaded image gives an axis.
    float RangeUm(int axis) const
    {
        return images[static_cast<size_t>(axis)].RangeOr(kLowestRangeUm, kHighestRangeUm, kFallbackRangeUm);
    }

private:
    PiezoCalibrationAddresses addresses_;
};

} // namespace qrx

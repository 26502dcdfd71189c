// Piezo calibration images and ".pz" files (piezo_calibration_file.h).
#include "series/probe/piezo_calibration_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "document/file_io.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

// Packs and unpacks the 8-byte axis images and the 32-byte file built from three of them. Make and
// SetRangeUm fill an image, Usable decides whether its readings can serve, and Bytes and Parse
// turn the set into a file and back. Load hands Parse what it read and Save writes what Bytes
// returns, so both directions share one layout. Numbers are stored low byte first throughout.
int32_t Int32At(std::span<const uint8_t> b, size_t at)
{
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

void PutInt32(std::vector<uint8_t>& out, int32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
}

} // namespace

PiezoCalibrationImage PiezoCalibrationImage::Make(uint32_t p1, uint32_t p2, double rangeUm)
{
    PiezoCalibrationImage im;
    for (int k = 0; k < 3; ++k) {
        im.bytes[static_cast<size_t>(k)] = static_cast<uint8_t>((p1 >> (8 * k)) & 0xFF);
        im.bytes[static_cast<size_t>(3 + k)] = static_cast<uint8_t>((p2 >> (8 * k)) & 0xFF);
    }
    im.SetRangeUm(rangeUm);
    return im;
}

void PiezoCalibrationImage::SetRangeUm(double um)
{
    // Two bytes hold 0..655.35 um; the edits allow 50..200.
    const double hundredths = std::clamp(std::trunc(um * 100.0), 0.0, 65535.0);
    // 85.0 um becomes 8500, which is 0x2134: byte 6 holds 0x34 and byte 7 holds 0x21.
    const auto v = platform::TruncHeld<uint32_t>(hundredths);
    bytes[6] = static_cast<uint8_t>(v & 0xFF);
    bytes[7] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

bool PiezoCalibrationImage::Usable() const
{
    // The distance is taken without its sign, so a P2 below P1 passes as well. 100000 and 109999
    // are refused, 100000 and 110000 accepted.
    return !Erased() && std::fabs(static_cast<double>(P2()) - static_cast<double>(P1())) >= kPiezoMinSpanCounts;
}

float PiezoCalibrationImage::RangeOr(double lowUm, double highUm, float fallbackUm) const
{
    const double r = RangeUm();
    return r >= lowUm && r <= highUm ? static_cast<float>(r) : fallbackUm;
}

int64_t PiezoLoopGain(double p1, double p2)
{
    // Keeps a zero span out of the division. A span of 65536 counts gives 58982; a span of 1 count
    // would exceed 32 bits, which is why the result is clamped.
    if (p2 == p1) return 0;
    const double g = 58982.3984375 / (p2 - p1) * 65536.0;
    return platform::TruncHeld<int64_t>(std::clamp(std::trunc(g), -2147483648.0, 2147483647.0));
}

std::vector<uint8_t> PiezoCalibrationFile::Bytes() const
{
    std::vector<uint8_t> out;
    out.reserve(kSize);
    PutInt32(out, kPiezoFileId);
    PutInt32(out, kPiezoFileVersion);
    for (const PiezoCalibrationImage& im : images) out.insert(out.end(), im.bytes.begin(), im.bytes.end());
    return out;
}

bool PiezoCalibrationFile::Parse(std::span<const uint8_t> b)
{
    if (b.size() < kSize) return false;
    if (Int32At(b, 0) != kPiezoFileId || Int32At(b, 4) != kPiezoFileVersion) return false;
    // Collected aside, because a bad Z image is found only after X and Y have been copied. Axis 2
    // starts at byte 24 and ends at byte 31.
    std::array<PiezoCalibrationImage, 3> read;
    for (size_t a = 0; a < 3; ++a) {
        for (size_t k = 0; k < 8; ++k) read[a].bytes[k] = b[8 + 8 * a + k];
        if (!read[a].Usable()) return false;
    }
    images = read;
    return true;
}

bool PiezoCalibrationFile::Load(const std::string& path, bool* unreadable)
{
    if (unreadable) *unreadable = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (unreadable) *unreadable = true;
        return false;
    }
    // A piezo file is 32 bytes; a little more is read only to tell a longer file apart.
    std::vector<uint8_t> bytes(4096);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short file leaves fewer bytes here, and Parse then refuses it by its size.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return Parse(bytes);
}

bool PiezoCalibrationFile::Save(const std::string& path, int* error) const
{
    // Written as every save is: a temporary beside the file, renamed over it, with the old
    // file's permissions.
    const std::vector<uint8_t> bytes = Bytes();
    return WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()), error);
}

} // namespace qrx

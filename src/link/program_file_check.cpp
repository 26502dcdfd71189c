#include "link/program_file_check.h"

#include <sys/stat.h>

#include <cstdio>

namespace qrx {

namespace {

bool EndsWithHex(const std::string& path) { return path.size() >= 4 && path.compare(path.size() - 4, 4, ".hex") == 0; }

} // namespace

int CheckProgramImage(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kProgramImageCapacity) return kProgramFileTooLarge;
    if (bytes.size() < kProgramImageMinimum) return kProgramFileImproper;
    for (uint8_t b : bytes)
        if (b > 128) return kProgramFileImproper;
    if (bytes[0] != ':') return kProgramFileImproper;
    return kProgramFileOk;
}

int CheckProgramFile(const std::string& path, std::vector<uint8_t>& image)
{
    image.clear();
    if (!EndsWithHex(path)) return kProgramFileExtension;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return kProgramFileMissing;
    if (S_ISDIR(st.st_mode)) return kProgramFileUnreadable;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return kProgramFileUnreadable;
    // One byte more than the buffer holds tells an oversized file apart from a full one.
    std::vector<uint8_t> bytes(kProgramImageCapacity + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return kProgramFileUnreadable;
    bytes.resize(n);
    const int status = CheckProgramImage(bytes);
    if (status == kProgramFileOk) image = std::move(bytes);
    return status;
}

} // namespace qrx

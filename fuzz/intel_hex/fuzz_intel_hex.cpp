// The check of an instrument program file (Intel HEX text) on arbitrary bytes: it must give
// one of its outcomes for any input, and accept nothing it should refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/program_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const int status = qrx::CheckProgramImage(bytes);
    if (status == qrx::kProgramFileOk) {
        // An accepted image is a text of the right size that starts with a record mark.
        if (size < qrx::kProgramImageMinimum || size > qrx::kProgramImageCapacity || data[0] != ':') std::abort();
        for (uint8_t b : bytes)
            if (b > 128) std::abort();
    } else if (status != qrx::kProgramFileImproper && status != qrx::kProgramFileTooLarge) {
        std::abort();
    }
    return 0;
}

// The start-up macro file: a 16-bit count and that many bytes of text. Whatever the bytes,
// parsing must stay inside the buffer and never claim more text than the count allows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/startup_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    const auto status = qrx::ParseStartupMacro(std::string_view(reinterpret_cast<const char*>(data), size), text);
    if (status == qrx::StartupFileStatus::Ok && size >= 2) {
        const size_t count = data[0] | (size_t(data[1]) << 8);
        // cp1252 -> UTF-8 at most triples a byte.
        if (count >= qrx::kStartupMacroBufferSize || text.size() > 3 * count) std::abort();
    }
    return 0;
}

// Macro files, ".mcr" (a 32-bit count and that many bytes of text) and ".txt" (the text).
// The first byte chooses the form (even: ".mcr"), the rest is the file. Whatever the bytes,
// the reader must stay inside them, never take more text than the stored limit, and a text
// it accepts must save and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "macro/macro_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool mcr = data[0] % 2 == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text = "unchanged";
    const auto status = qrx::DecodeMacroFile(bytes, mcr, text);
    if (status != qrx::MacroFileStatus::Ok) {
        if (text != "unchanged") std::abort();
        return 0;
    }
    // Windows-1252 -> UTF-8 at most triples a byte.
    if (text.size() > 3 * qrx::kMacroFileTextLimit) std::abort();
    if (text.find('\0') != std::string::npos) std::abort();
    if (mcr) {
        const uint32_t count = uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 |
                               uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
        if (count > qrx::kMacroFileTextLimit || count > bytes.size() - 4) std::abort();
    }
    // Saving the text and reading it again gives the same text.
    bool lossy = false;
    const std::string ansi = qrx::MacroTextToAnsi(text, lossy);
    if (lossy || ansi.size() > qrx::kMacroFileTextLimit) return 0;
    std::string again;
    if (qrx::DecodeMacroFile(qrx::EncodeMacroFile(ansi, mcr), mcr, again) != qrx::MacroFileStatus::Ok && !ansi.empty())
        std::abort();
    std::string ansiAgain;
    bool lossyAgain = false;
    ansiAgain = qrx::MacroTextToAnsi(again, lossyAgain);
    if (!ansi.empty() && ansiAgain != ansi) std::abort();
    return 0;
}

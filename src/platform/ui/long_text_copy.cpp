#include "platform/ui/long_text_copy.h"

#include "platform/text/format.h"

namespace qrx::platform {

namespace {
std::string& Advice()
{
    static std::string advice;
    return advice;
}
// Sizes in megabytes of 1,048,576 bytes, rounded up: a selection over the limit never reads
// as the limit itself.
size_t Megabytes(size_t bytes) { return (bytes + (size_t(1) << 20) - 1) >> 20; }
} // namespace

bool CopyFitsClipboard(size_t lines, size_t bytes) { return lines <= kMaxCopyLines && bytes <= kMaxCopyBytes; }

std::string LongCopyRefusal(size_t lines, size_t bytes)
{
    std::string text = Format("The selection is too large to copy: %zu lines, %zu MB. The clipboard takes at most "
                              "%zu lines and %zu MB; select a smaller part to copy.",
                              lines, Megabytes(bytes), kMaxCopyLines, Megabytes(kMaxCopyBytes));
    if (!Advice().empty()) text += "\n\n" + Advice();
    return text;
}

void SetLongCopyAdvice(std::string advice) { Advice() = std::move(advice); }
const std::string& LongCopyAdvice() { return Advice(); }

} // namespace qrx::platform

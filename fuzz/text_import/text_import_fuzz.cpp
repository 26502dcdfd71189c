// Reads arbitrary bytes as a text data file, in the program's own listing layout or the
// legacy layout (a first line with "Date:"). Whatever the reader accepts must hold its
// points and curves inside the record's arrays.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/data_file_rec.h"

namespace {

constexpr int32_t kFuzzDataLength = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrx::CDataFileRec rec(kFuzzDataLength);
    rec.m_bLoading = 1;
    rec.m_file.bytes.assign(reinterpret_cast<const char*>(data), data ? size : 0);
    rec.m_file.pos = 0;
    rec.ParseTextFile();
    if (rec.m_bTextParsed) {
        const int64_t n = rec.m_hdr[38], hold = rec.m_hdr[39];
        if (n < 0 || n > kFuzzDataLength || hold < 0 || n + hold > kFuzzDataLength) std::abort();
        for (const int32_t end : rec.m_segEnd)
            if (end < 0 || end > kFuzzDataLength) std::abort();
    } else if (rec.m_hdr[38] != 0 && rec.m_hdr[0] == 0) {
        std::abort(); // a refused technique leaves no points
    }
    return 0;
}

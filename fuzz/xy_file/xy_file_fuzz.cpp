// Reads arbitrary bytes as an ".xy" file, as the X-Y Plot dialog's Read and the overlay
// loader do. Whatever the reader accepts must write back as version 100 and read again to
// the same pairs, texts and line-fit flag.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "files/data_file_rec.h"
#include "files/xy_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);

    qrx::XyFileContent c;
    if (qrx::ParseXyFile(bytes, c) == qrx::XyReadStatus::Ok) {
        if (c.x.size() != c.y.size() || c.x.size() > size_t(qrx::kXyMaxPairs)) std::abort();
        std::string written;
        if (!qrx::BuildXyFile(c, written)) std::abort();
        qrx::XyFileContent again;
        if (qrx::ParseXyFile(written, again) != qrx::XyReadStatus::Ok) std::abort();
        if (again.version != qrx::kXyFileVersion || again.lineFit != c.lineFit || again.x.size() != c.x.size())
            std::abort();
        if (!c.x.empty() && (std::memcmp(again.x.data(), c.x.data(), c.x.size() * 4) != 0 ||
                             std::memcmp(again.y.data(), c.y.data(), c.y.size() * 4) != 0))
            std::abort();
        // Texts read from ANSI come back unchanged through the writer's ANSI form.
        if (again.texts != c.texts) std::abort();
    }

    qrx::CDataFileRec rec(2048);
    rec.m_bLoading = 1;
    rec.m_file.bytes = std::string(bytes);
    rec.TransferXYFile();
    return 0;
}

// Reads arbitrary bytes as a ".bin" data file and as the compact X-Y layout. Whatever the
// reader accepts must write back, and the written file must read again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/data_file_rec.h"
#include "link/protocol_constants.h"

namespace {

constexpr int32_t kFuzzDataLength = 4096;

int ReadBin(qrx::CDataFileRec& rec, std::string bytes, int32_t model)
{
    rec.m_bLoading = 1;
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[1] = model;
    rec.m_file.bytes = std::move(bytes);
    rec.m_file.pos = 0;
    return rec.TransferFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Odd sizes read with a configured model, so the technique check runs too.
    const int32_t model = size % 2 ? qrx::kModelNumberWk60 : 0;
    qrx::CDataFileRec rec(kFuzzDataLength);
    if (ReadBin(rec, bytes, model) == 1) {
        rec.m_bLoading = 0;
        rec.m_hdr[4] = qrx::DATA_FILE_ID;
        if (rec.TransferFile() != 1) std::abort();
        qrx::CDataFileRec again(kFuzzDataLength);
        if (ReadBin(again, rec.m_file.bytes, 0) != 1) std::abort();
    }

    qrx::CDataFileRec xy(kFuzzDataLength);
    xy.m_bLoading = 1;
    xy.m_file.bytes = bytes;
    xy.TransferXYFile();

    qrx::CDataFileRec text(kFuzzDataLength);
    text.m_file.bytes = bytes;
    for (int k = 0; k < 4 && !text.m_opt[87]; ++k) text.ReadTextLine();
    return 0;
}

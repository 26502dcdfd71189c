// Reads arbitrary bytes as a ".bin" data file and as the compact X-Y layout. Whatever the
// reader accepts must write back, and the written file must read again. The same bytes read
// from a file, through a window of a size the input picks, into a record made for reading
// (arrays not zeroed beforehand), must give the same record as the read from memory. An
// impedance record then takes the frequency range of its data, as File > Open gives it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "fuzz/memory_file.h"
#include "link/protocol_constants.h"

namespace {

int ReadBin(qrx::CDataFileRec& rec, std::string bytes, int32_t model)
{
    rec.m_bLoading = 1;
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[1] = model;
    rec.m_file.bytes = std::move(bytes);
    rec.m_file.pos = 0;
    return rec.TransferFile();
}

template <class A>
bool SameBits(const A& a, const A& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// The file read must leave what the read from memory leaves: the same answer, fields and
// values, and zeros wherever the file put nothing.
void CompareWithFileRead(const qrx::CDataFileRec& inMemory, int result, const std::string& bytes, size_t window,
                         int32_t dataLength, int32_t model)
{
    qrx::fuzz::MemoryFile file(bytes.data(), bytes.size());
    if (!file.Ok()) return;
    qrx::CDataFileRec rec(dataLength, qrx::CDataFileRec::ForReading{});
    rec.m_bLoading = 1;
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[1] = model;
    if (!rec.OpenForRead(file.Path(), window)) return;
    if (rec.TransferFile() != result) std::abort();
    if (!SameBits(rec.m_hdr, inMemory.m_hdr) || !SameBits(rec.m_opt, inMemory.m_opt) ||
        !SameBits(rec.m_par, inMemory.m_par))
        std::abort();
    for (auto a : {&qrx::CDataFileRec::m_pDataX, &qrx::CDataFileRec::m_pDataY, &qrx::CDataFileRec::m_pDataZ,
                   &qrx::CDataFileRec::m_pDataW})
        if (!SameBits(rec.*a, inMemory.*a)) std::abort();
    if (!SameBits(rec.m_extraX, inMemory.m_extraX) || !SameBits(rec.m_extraY, inMemory.m_extraY) ||
        !SameBits(rec.m_extraW, inMemory.m_extraW))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Odd sizes read with a configured model, so the technique check runs too. The last byte
    // picks the window of the file read.
    const int32_t model = size % 2 ? qrx::kModelNumberWk60 : 0;
    const unsigned char pick = size > 0 ? data[size - 1] : 0;
    const int32_t dataLength = qrx::fuzz::DataLength(data, size);
    qrx::CDataFileRec rec(dataLength);
    const int result = ReadBin(rec, bytes, model);
    CompareWithFileRead(rec, result, bytes, qrx::fuzz::WindowBytes(pick), dataLength, model);
    if (result == 1) {
        // File > Open fits an impedance record's frequency range to the frequencies it stores.
        if (rec.m_hdr[0] == 14 && !rec.m_opt[23]) qrx::FitRecordImpedanceRange(rec);
        rec.m_bLoading = 0;
        rec.m_hdr[4] = qrx::DATA_FILE_ID;
        if (rec.TransferFile() != 1) std::abort();
        qrx::CDataFileRec again(dataLength);
        if (ReadBin(again, rec.m_file.bytes, 0) != 1) std::abort();
    }

    qrx::CDataFileRec xy(qrx::fuzz::kShortDataLength);
    xy.m_bLoading = 1;
    xy.m_file.bytes = bytes;
    xy.TransferXYFile();

    qrx::CDataFileRec text(qrx::fuzz::kShortDataLength);
    text.m_file.bytes = bytes;
    for (int k = 0; k < 4 && !text.m_opt[87]; ++k) text.ReadTextLine();
    return 0;
}

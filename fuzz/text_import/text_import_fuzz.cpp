// Reads arbitrary bytes as a text data file, in the program's own listing layout or the
// legacy layout (a first line with "Date:"). Whatever the reader accepts must hold its
// points and curves inside the record's arrays. The same bytes imported from a file,
// through a window of a size the input picks, into a record made for reading, must give
// the same record as the read from memory. A listing of a column title the writer prints must
// give back its rows: every value where the title's layout keeps it (listed_rows.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/data_file_rec.h"
#include "fuzz/memory_file.h"
#include "fuzz/text_import/listed_rows.h"

namespace {

template <class A>
bool SameBits(const A& a, const A& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void CompareWithFileImport(const qrx::CDataFileRec& inMemory, const uint8_t* data, size_t size, size_t window,
                           int32_t dataLength)
{
    qrx::fuzz::MemoryFile file(data, size);
    if (!file.Ok()) return;
    qrx::CDataFileRec rec(dataLength, qrx::CDataFileRec::ForReading{});
    rec.m_bLoading = 1;
    if (rec.ImportTextFile(file.Path(), window) != inMemory.m_bTextParsed) std::abort();
    if (!SameBits(rec.m_hdr, inMemory.m_hdr) || !SameBits(rec.m_opt, inMemory.m_opt) ||
        !SameBits(rec.m_par, inMemory.m_par) || rec.m_segEnd != inMemory.m_segEnd)
        std::abort();
    for (auto a : {&qrx::CDataFileRec::m_pDataX, &qrx::CDataFileRec::m_pDataY, &qrx::CDataFileRec::m_pDataZ,
                   &qrx::CDataFileRec::m_pDataW})
        if (!SameBits(rec.*a, inMemory.*a)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) size = 0;
    // The last byte picks the window of the file import.
    const unsigned char pick = size > 0 ? data[size - 1] : 0;
    const int32_t dataLength = qrx::fuzz::DataLength(data, size);
    qrx::CDataFileRec rec(dataLength);
    rec.m_bLoading = 1;
    rec.m_file.bytes.assign(reinterpret_cast<const char*>(data), size);
    rec.m_file.pos = 0;
    rec.ParseTextFile();
    if (rec.m_bTextParsed) {
        const int64_t n = rec.m_hdr[38], hold = rec.m_hdr[39];
        if (n < 0 || n > dataLength || hold < 0 || n + hold > dataLength) std::abort();
        for (const int32_t end : rec.m_segEnd)
            if (end < 0 || end > dataLength) std::abort();
        qrx::fuzz::CheckListedRows(rec, std::string_view(reinterpret_cast<const char*>(data), size));
    } else if (rec.m_hdr[38] != 0 && rec.m_hdr[0] == 0) {
        std::abort(); // a refused technique leaves no points
    }
    CompareWithFileImport(rec, data, size, qrx::fuzz::WindowBytes(pick), dataLength);
    return 0;
}

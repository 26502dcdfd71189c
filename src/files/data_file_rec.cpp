#include "files/data_file_rec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "document/byte_io.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Largest file read into memory; a longer file reads short and is refused.
constexpr size_t kMaxFileBytes = size_t(1) << 31;
constexpr int32_t kMaxTextLineBytes = 65536;

// A text cut at its first NUL, as the stored C strings end there.
std::string UpToNul(std::string_view s)
{
    const size_t nul = s.find('\0');
    return std::string(nul == std::string_view::npos ? s : s.substr(0, nul));
}

} // namespace

std::string ToAnsiLossy(std::string_view utf8)
{
    if (auto exact = platform::Utf8ToCp1252(utf8)) return *exact;
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        len = std::min(len, utf8.size() - i);
        if (auto one = platform::Utf8ToCp1252(utf8.substr(i, len))) out += *one;
        else out += '?';
        i += len;
    }
    return out;
}

namespace {

const char* const kFileErrorTexts[] = {
    "Not a binary file.",
    "File must have a .bin extension.",
    "Not a proper data file.",
    "Different data version.",
    "File exists, please select from list directory.",
    "This file belongs to a non-valid technique.\nData can not be read.",
    "This file was generated with a newer software version.\nPlease update your software.",
    "File must have a .txt extension.",
    "Text file does not exist.",
    "Not a proper text file.",
};

} // namespace

void KeepSecondCurrentOfDpa(CDataFileRec& rec)
{
    // A differential pulse amperometry run with a second channel keeps that channel's current
    // as its second curve; option word 72 is the word that makes the file store the second
    // curve, so it is set with the second channel.
    if (rec.m_hdr[0] == TECH_DPA && rec.m_opt[kOptSecondChannelData]) rec.m_opt[kOptDpaSecondCurve] = 1;
}

// ---------------------------------------------------------------------------------------
// Construction

CDataFileRec::CDataFileRec() { Init(g_nDataLength); }

CDataFileRec::CDataFileRec(int32_t dataLength) { Init(dataLength); }

CDataFileRec::CDataFileRec(ForReading) { Init(g_nDataLength, false); }

CDataFileRec::CDataFileRec(int32_t dataLength, ForReading) { Init(dataLength, false); }

namespace {

// The data arrays of the last record made for reading that was destroyed on this thread, kept
// for the next one of the same length: a file opened after another is decoded into pages that
// are in memory already, instead of each page being faulted in again (a 2 MB file decoded into
// fresh arrays takes twenty times as long as its raw read). They still cost memory only where
// a value was written: a read writes the points its file stores and hands the pages of the rest back
// (ZeroFloats). Arrays of more than 16 MiB each (4 Mi points) are not kept, nor those of a
// length that the next record does not have.
struct KeptArrays {
    ZeroedFloatArray x, y, z, w;
};
constexpr size_t kMaxKeptArrayBytes = size_t(16) << 20;
thread_local KeptArrays t_keptArrays;

} // namespace

void CDataFileRec::Init(int32_t dataLength, bool zeroArrays)
{
    m_nDataLength = std::max<int32_t>(dataLength, 0);
    m_bMadeForReading = !zeroArrays;
    ZeroedFloatArray* arrays[] = {&m_pDataX, &m_pDataY, &m_pDataZ, &m_pDataW};
    try {
        if (!zeroArrays) {
            KeptArrays& kept = t_keptArrays;
            if (m_nDataLength > 0 && kept.x.size() == static_cast<size_t>(m_nDataLength)) {
                m_pDataX = std::move(kept.x);
                m_pDataY = std::move(kept.y);
                m_pDataZ = std::move(kept.z);
                m_pDataW = std::move(kept.w);
            }
            // Arrays of another length go back to the system.
            kept = KeptArrays{};
        }
        for (ZeroedFloatArray* a : arrays) {
            if (!zeroArrays && a->empty()) *a = ZeroedFloatArray(ZeroedAllocator<float>(false));
            a->resize(static_cast<size_t>(m_nDataLength));
        }
        m_bArraysOk = true;
        m_bArraysUndefined = !zeroArrays && m_nDataLength > 0;
    } catch (const std::bad_alloc&) {
        for (ZeroedFloatArray* a : arrays) a->clear();
        m_nDataLength = 0;
        m_bArraysOk = false;
        m_bArraysUndefined = false;
    }

    m_opt[37] = 1;
    m_opt[82] = 1;

    m_hdr[2] = kModelNumberWk60;
    m_hdr[5] = DATA_VERSION;
    m_hdr[18] = 1;
    m_hdr[21] = 15;
    m_hdr[22] = 5;
    for (int k = 23; k <= 28; ++k) m_hdr[k] = 3;
    m_hdr[30] = 1;
    for (int k = 67; k <= 72; ++k) m_hdr[k] = 1;
    m_hdr[73] = 1;

    m_par[7] = 0.1f;
    m_par[8] = 0.004f;
    m_par[10] = 1;
    m_par[11] = 1;
    m_par[12] = 0.001f;
    m_par[13] = 0.001f;
    m_par[14] = 0.001f;
    for (int k = 15; k <= 22; ++k) m_par[k] = 1e-6f;
    m_par[23] = 2;
    m_par[24] = 0.25f;
    m_par[25] = 0.25f;
    m_par[26] = 0.0167f;
    m_par[27] = 400;
    m_par[28] = 0.2f;
    m_par[29] = 0.005f;
    m_par[30] = 100;
    m_par[36] = 10;
    m_par[37] = 1000;
    m_par[38] = 10;
    m_par[39] = 1;
    for (int k = 40; k <= 50; ++k) m_par[k] = 1;
    m_par[53] = 15;
    m_par[61] = 1e5f;
    m_par[81] = 0.5f;
    m_par[82] = 5;
    m_par[84] = 50;
    m_par[86] = 0.01f;
    m_par[87] = 5;
    m_par[91] = 0.1f;
    m_par[92] = -1e-6f;
    m_par[93] = 1e-6f;
    m_par[94] = -1e-6f;
    m_par[95] = 1e-6f;
    m_par[96] = 8e6f;
    m_par[99] = 0.5f;
    m_par[100] = 100;
    m_par[101] = 1e-9f;

    m_mechAlpha.fill(0.5f);
    m_mechD.fill(1e-5f);
    m_elements[1] = MakeTerminalElement(true);
    m_elements[2] = MakeTerminalElement(false);
}

void CDataFileRec::DefineArrays()
{
    if (!m_bArraysUndefined) return;
    for (ZeroedFloatArray* a : {&m_pDataX, &m_pDataY, &m_pDataZ, &m_pDataW}) ZeroFloats(a->data(), a->size());
    m_bArraysUndefined = false;
}

void CDataFileRec::ReleaseArrays()
{
    for (ZeroedFloatArray* a : {&m_pDataX, &m_pDataY, &m_pDataZ, &m_pDataW}) ZeroedFloatArray().swap(*a);
    m_bArraysOk = false;
    m_bArraysUndefined = false;
}

void CDataFileRec::SetWidthsFromVersion()
{
    m_nWidth1 = m_hdr[5] < 10 ? 2 : 4;
    m_nWidth2 = m_hdr[5] < 13 ? 2 : 4;
}

// ---------------------------------------------------------------------------------------
// The file window

namespace {

// Where a read puts a byte of the file: at the same place within a 4 KiB page of memory as it
// has within a page of the file, so the system copies whole pages into whole pages. The
// window's buffer starts wherever the heap had room for it (16-byte aligned; a block mapped
// apart starts 16 bytes into a page), and on some processors the system's copy into memory
// placed otherwise than the file runs six to eight times slower.
constexpr size_t kReadAlignment = 4096;

} // namespace

bool DataFileBuffer::Have(size_t n)
{
    const size_t held = pos < bytes.size() ? bytes.size() - pos : 0;
    if (held >= n) return true;
    if (n - held > unread || !source) return false;
    const size_t want = std::min(unread, std::max(n - held, chunk));
    // The file offset of the first byte held; unread counts down from the readable size.
    const size_t first = std::min(source->Size(), kMaxFileBytes) - unread - held;
    const auto leadIn = [&first](const std::string& s) {
        return (first - reinterpret_cast<uintptr_t>(s.data())) & (kReadAlignment - 1);
    };
    // What lies before the position is read: the window starts again with the bytes held,
    // after as many unused bytes as put them at their place in a page. The buffer is made
    // anew only when it cannot take the read (the first one, or a longer one than before);
    // otherwise only the bytes held move, and the unused bytes before them are what the
    // window held there already, not written again.
    if (bytes.capacity() < kReadAlignment + held + want) {
        std::string larger;
        try {
            larger.reserve(kReadAlignment + held + want);
        } catch (const std::bad_alloc&) {
            return false;
        }
        larger.assign(leadIn(larger), '\0');
        larger.append(bytes, pos, held);
        bytes.swap(larger);
    } else {
        const size_t lead = leadIn(bytes);
        if (lead <= pos) {
            std::memmove(bytes.data() + lead, bytes.data() + pos, held);
            bytes.resize(lead + held);
        } else {
            // A window shorter than its lead (the first read into a kept buffer).
            bytes.insert(0, lead - pos, '\0');
        }
    }
    pos = bytes.size() - held;
    const size_t got = source->AppendTo(bytes, want);
    unread -= got;
    // A file that ends early (or cannot be read on) has nothing more to give.
    if (got < want) unread = 0;
    if (unread == 0) source.reset();
    return bytes.size() - pos >= n;
}

bool DataFileBuffer::Skip(size_t n)
{
    const size_t held = pos < bytes.size() ? bytes.size() - pos : 0;
    if (n <= held) {
        pos += n;
        return true;
    }
    if (n - held > unread || !source) return false;
    // Everything in the window is passed; its bytes stay as room for the next read.
    pos = bytes.size();
    if (!source->Skip(n - held)) {
        unread = 0;
        source.reset();
        return false;
    }
    unread -= n - held;
    if (unread == 0) source.reset();
    return true;
}

bool DataFileBuffer::LoadRest() { return Have(Remaining()); }

// ---------------------------------------------------------------------------------------
// Primitives

void CDataFileRec::TransferBytes(void* buffer, size_t n)
{
    if (m_bLoading) {
        if (m_bReadFailed) return;
        if (!m_file.Have(n)) {
            Fail();
            return;
        }
        if (n > 0) std::memcpy(buffer, m_file.bytes.data() + m_file.pos, n);
        m_file.pos += n;
    } else {
        m_file.bytes.append(static_cast<const char*>(buffer), n);
    }
}

void CDataFileRec::Int(int32_t& value, int width)
{
    uint8_t b[4] = {};
    if (m_bLoading) {
        TransferBytes(b, static_cast<size_t>(width));
        if (m_bReadFailed) return;
        if (width == 2) {
            // Only the low half is stored; the upper half keeps its value.
            const uint32_t low = uint32_t(b[0]) | uint32_t(b[1]) << 8;
            value = static_cast<int32_t>((static_cast<uint32_t>(value) & 0xFFFF0000u) | low);
        } else {
            value = static_cast<int32_t>(LoadLe32(b));
        }
    } else {
        StoreLe32(b, static_cast<uint32_t>(value));
        TransferBytes(b, static_cast<size_t>(width));
    }
}

void CDataFileRec::Float(float& value)
{
    uint8_t b[4] = {};
    if (m_bLoading) {
        TransferBytes(b, 4);
        if (m_bReadFailed) return;
        const uint32_t bits = LoadLe32(b);
        std::memcpy(&value, &bits, 4);
    } else {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        StoreLe32(b, bits);
        TransferBytes(b, 4);
    }
}

void CDataFileRec::ScratchInt(int width)
{
    m_scratchInt = 0;
    Int(m_scratchInt, width);
    m_scratchInt = 0;
}

void CDataFileRec::ScratchFloat()
{
    m_scratchFloat = 0;
    Float(m_scratchFloat);
    m_scratchFloat = 0;
}

bool CDataFileRec::ReadCount(int32_t& count, int width)
{
    count = 0;
    Int(count, width);
    return !m_bReadFailed;
}

void CDataFileRec::WriteString(const std::string& text)
{
    const std::string s = UpToNul(text);
    int32_t count = 0;
    if (s.empty()) {
        Int(count, m_nWidth1);
        return;
    }
    if (auto ansi = platform::Utf8ToCp1252(s)) {
        if (ansi->size() > static_cast<size_t>(kMaxAnsiStringBytes)) ansi->resize(kMaxAnsiStringBytes);
        count = static_cast<int32_t>(ansi->size());
        Int(count, m_nWidth1);
        TransferBytes(ansi->data(), ansi->size());
        return;
    }
    // Characters outside the ANSI code page: a zero unit, then UTF-16LE.
    std::string wide = CutUtf16Le(platform::Utf8ToUtf16Le(s), 2 * kMaxWideStringUnits);
    count = static_cast<int32_t>(2 + wide.size());
    Int(count, m_nWidth1);
    char marker[2] = {0, 0};
    TransferBytes(marker, 2);
    TransferBytes(wide.data(), wide.size());
}

void CDataFileRec::ReadString(std::string& text)
{
    int32_t count;
    if (!ReadCount(count, m_nWidth1)) return;
    if (count <= 0) return; // an empty stored string leaves the target as it was
    if (count > kMaxStoredStringBytes || static_cast<size_t>(count) > m_file.Remaining()) {
        Fail();
        return;
    }
    std::string raw(static_cast<size_t>(count), '\0');
    TransferBytes(raw.data(), raw.size());
    if (m_bReadFailed) return;
    if (raw[0] != '\0') {
        // The ANSI form holds at most 4,095 bytes: a longer one is not a stored text (and
        // could not be saved again whole).
        const std::string ansi = UpToNul(raw);
        if (ansi.size() > static_cast<size_t>(kMaxAnsiStringBytes)) {
            Fail();
            return;
        }
        text = platform::Cp1252ToUtf8(ansi);
        return;
    }
    // Wide form: UTF-16LE from the third byte up to the first zero unit (a form too short
    // to hold its marker is an empty text).
    if (raw.size() <= 2) {
        text.clear();
        return;
    }
    size_t end = 2;
    while (end + 1 < raw.size() && !(raw[end] == '\0' && raw[end + 1] == '\0')) end += 2;
    text = platform::Utf16LeToUtf8(std::string_view(raw).substr(2, end - 2));
}

void CDataFileRec::TransferString(std::string& text)
{
    if (m_bLoading) ReadString(text);
    else WriteString(text);
}

void CDataFileRec::TransferStringArray(std::vector<std::string>& list)
{
    if (m_bLoading) {
        int32_t count;
        if (!ReadCount(count, m_nWidth1)) return;
        // Every element takes at least its count word.
        if (count < 0 || static_cast<size_t>(count) > m_file.Remaining() / static_cast<size_t>(m_nWidth1)) {
            Fail();
            return;
        }
        for (int32_t k = 0; k < count && !m_bReadFailed; ++k) {
            std::string s;
            ReadString(s);
            list.push_back(std::move(s));
        }
    } else {
        int32_t count = static_cast<int32_t>(list.size());
        Int(count, m_nWidth1);
        for (const std::string& s : list) WriteString(s);
    }
}

void CDataFileRec::AnsiText(std::string& text, int32_t maxBytes, bool keepOnEmpty)
{
    if (m_bLoading) {
        int32_t count;
        if (!ReadCount(count, m_nWidth1)) return;
        if (count <= 0) {
            if (!keepOnEmpty) text.clear();
            return;
        }
        if (count > maxBytes || static_cast<size_t>(count) > m_file.Remaining()) {
            Fail();
            return;
        }
        std::string raw(static_cast<size_t>(count), '\0');
        TransferBytes(raw.data(), raw.size());
        if (!m_bReadFailed) text = platform::Cp1252ToUtf8(UpToNul(raw));
    } else {
        std::string ansi = ToAnsiLossy(UpToNul(text));
        if (ansi.size() > static_cast<size_t>(maxBytes)) ansi.resize(static_cast<size_t>(maxBytes));
        int32_t count = static_cast<int32_t>(ansi.size());
        Int(count, m_nWidth1);
        TransferBytes(ansi.data(), ansi.size());
    }
}

void CDataFileRec::ReservedBlock()
{
    if (m_bLoading) {
        int32_t count;
        if (!ReadCount(count, m_nWidth1)) return;
        if (count < 0 || count > kMaxReservedBlockBytes || static_cast<size_t>(count) > m_file.Remaining()) {
            Fail();
            return;
        }
        if (!m_file.Skip(static_cast<size_t>(count))) Fail();
    } else {
        ScratchInt(m_nWidth1);
    }
}

void CDataFileRec::ReadTextLine()
{
    // One line: the bytes up to the next line feed (which is taken but not kept), at most
    // kMaxTextLineBytes of them; running out of bytes or of the limit ends the file.
    m_file.Have(std::min(m_file.Remaining(), static_cast<size_t>(kMaxTextLineBytes)));
    const std::string& bytes = m_file.bytes;
    const size_t pos = std::min(m_file.pos, bytes.size());
    const size_t avail = std::min(bytes.size() - pos, static_cast<size_t>(kMaxTextLineBytes));
    const char* from = bytes.data() + pos;
    const void* feed = avail ? std::memchr(from, '\n', avail) : nullptr;
    size_t length = avail;
    if (feed) {
        length = static_cast<size_t>(static_cast<const char*>(feed) - from);
        m_file.pos = pos + length + 1;
    } else {
        m_file.pos = pos + avail;
        m_opt[87] = 1;
    }
    // A line of plain ASCII (every data row) is the same in UTF-8: it goes into the line's
    // buffer as it is, without a new string per line.
    const std::string_view raw(from, length);
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) m_strLine.assign(raw);
    else m_strLine = platform::Cp1252ToUtf8(raw);
}

void CDataFileRec::ReportFileError(int code) const { ReportFileError(FileErrorText(code)); }

void CDataFileRec::ReportFileError(const std::string& text) const
{
    if (!m_bReportErrors) return;
    platform::Beep();
    const std::string shown = m_bNameFileInErrors && !m_strPath.empty() ? text + "\n" + m_strPath : text;
    platform::MessageBox(shown, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

const char* CDataFileRec::FileErrorText(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kFileErrorTexts)) ? kFileErrorTexts[code] : "";
}

void CDataFileRec::ShowFileError(int code)
{
    platform::Beep();
    platform::MessageBox(FileErrorText(code), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// ---------------------------------------------------------------------------------------
// File access

namespace {

// The file buffer of the last record destroyed on this thread, kept for the next file read:
// a data file of the full length is megabytes, and reading it into memory that exists
// already spares zeroing it first (and fresh pages), as reading into the same buffer again
// does. Only buffers from 1 MB to 64 MB are kept.
constexpr size_t kKeptBufferBytes = size_t(1) << 20;
constexpr size_t kMaxKeptBufferBytes = size_t(64) << 20;
thread_local std::string t_keptBuffer;

} // namespace

CDataFileRec::~CDataFileRec()
{
    const size_t capacity = m_file.bytes.capacity();
    if (capacity >= kKeptBufferBytes && capacity <= kMaxKeptBufferBytes && capacity > t_keptBuffer.capacity())
        t_keptBuffer = std::move(m_file.bytes);
    const size_t length = static_cast<size_t>(m_nDataLength);
    const bool whole = m_pDataX.size() == length && m_pDataY.size() == length && m_pDataZ.size() == length &&
                       m_pDataW.size() == length;
    if (m_bMadeForReading && m_bArraysOk && whole && length > 0 && length * sizeof(float) <= kMaxKeptArrayBytes)
        t_keptArrays = KeptArrays{std::move(m_pDataX), std::move(m_pDataY), std::move(m_pDataZ), std::move(m_pDataW)};
}

bool CDataFileRec::OpenForRead(const std::string& path, size_t chunkBytes)
{
    auto source = std::make_unique<FileChunkReader>();
    if (!source->Open(path)) return false;
    m_file = DataFileBuffer{};
    // The window reads into the kept buffer's memory.
    m_file.bytes = std::move(t_keptBuffer);
    t_keptBuffer = std::string();
    m_file.bytes.clear();
    m_file.unread = std::min(source->Size(), kMaxFileBytes);
    m_file.source = std::move(source);
    m_file.chunk = std::max<size_t>(chunkBytes, 1);
    m_file.open = true;
    return true;
}

void CDataFileRec::SetFolderFromPath()
{
    const size_t cut = m_strPath.find_last_of('/');
    if (cut != std::string::npos && cut > 0) m_strFolder = m_strPath.substr(0, cut);
}

int CDataFileRec::OpenByName()
{
    SetFolderFromPath();
    if (!OpenForRead(m_strPath)) {
        DefineArrays();
        platform::MessageBox("Can not open file for read.", "Error");
        return 0;
    }
    return TransferFile() ? 1 : 0;
}

int CDataFileRec::ReadNamedFile(const std::string& path)
{
    m_strPath = path;
    m_bNameFileInErrors = true;
    if (!OpenForRead(path)) {
        // Chosen a moment ago, gone or unreadable now.
        DefineArrays();
        if (m_bReportErrors) platform::MessageBox("Can not open file for read.\n" + path, "Error");
        return 0;
    }
    platform::WaitCursor wait;
    return TransferFile() ? 1 : 0;
}

int CDataFileRec::SaveByName(const std::string& path)
{
    switch (WriteByName(path)) {
    case WriteResult::Written: return 1;
    case WriteResult::CannotWrite:
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", path, m_nWriteError), "Error");
        return 0;
    case WriteResult::Refused: return 0;
    }
    return 0;
}

CDataFileRec::WriteResult CDataFileRec::WriteByName(const std::string& path)
{
    m_bLoading = 0;
    if (!TransferFile()) return WriteResult::Refused;
    m_nWriteError = 0;
    return WriteFileAtomically(path, m_file.bytes, &m_nWriteError) ? WriteResult::Written : WriteResult::CannotWrite;
}

bool CDataFileRec::TextsFitTheFormat() const
{
    // A counted string holds 4,095 ANSI bytes or 4,094 UTF-16 units; the ANSI texts (labels
    // and the mechanism) 4,095 bytes.
    auto fits = [](const std::string& text) {
        const std::string s = UpToNul(text);
        if (auto ansi = platform::Utf8ToCp1252(s)) return ansi->size() <= size_t(kMaxAnsiStringBytes);
        return platform::Utf8ToUtf16Le(s).size() <= size_t(2 * kMaxWideStringUnits);
    };
    auto fitsAnsi = [](const std::string& text) {
        return ToAnsiLossy(UpToNul(text)).size() <= size_t(kMaxAnsiStringBytes);
    };
    for (const std::string* t : {&m_strTechAbbrev, &m_strTechName, &m_strHeader, &m_strNote, &m_strText1, &m_strText2,
                                 &m_strText3, &m_strText4, &m_strRefElectrode, &m_strText5})
        if (!fits(*t)) return false;
    for (const auto* list : {&m_strListA, &m_strListB})
        for (const std::string& t : *list)
            if (!fits(t)) return false;
    for (int32_t r = 0; r < std::clamp(m_nRows, 0, kDataMaxRows); ++r)
        if (!fitsAnsi(m_rowText[size_t(r)])) return false;
    return fitsAnsi(m_strMechanism);
}

// ---------------------------------------------------------------------------------------
// The ".bin" layout

int CDataFileRec::TransferFile()
{
    // Writing reads the arrays; a read that fails before the points leaves them unread.
    if (!m_bLoading) DefineArrays();
    const int result = TransferWholeFile();
    DefineArrays();
    return result;
}

int CDataFileRec::TransferWholeFile()
{
    m_bReadFailed = false;
    if (!m_bArraysOk) {
        ReportFileError(2);
        return 0;
    }
    if (!m_bLoading) {
        // A record always goes out in the current layout; reading converted older data.
        m_hdr[5] = DATA_VERSION;
        SetWidthsFromVersion();
        // Nothing is cut on the way out: a text too long for the format refuses the save.
        if (!TextsFitTheFormat()) {
            platform::MessageBox("A text of this data set is longer than a data file can hold "
                                 "(4,095 characters).\nThe data were not saved.",
                                 "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
            return 0;
        }
        if (const std::string why = CheckWritable(); !why.empty()) {
            ReportFileError(why);
            return 0;
        }
        m_file.bytes.clear();
        m_file.pos = 0;
        RaiseValuesForWriting();
    }

    const int header = TransferHeader();
    if (header != 1) return 0;

    TransferTexts();
    if (m_hdr[5] >= 27) {
        TransferStringArray(m_strListA);
        TransferStringArray(m_strListB);
    }
    TransferOptions();
    TransferHeaderWords();
    TransferFloats();
    if (!m_bReadFailed) {
        Normalise();
        if (TransferPoints()) {
            if (m_bLoading) FixOldVersion();
            if (m_opt[4] || m_opt[5]) {
                if (m_hdr[0] == 0 || m_hdr[0] == 1) TransferMechanism();
                else if (m_hdr[0] == 14) TransferCircuit();
            }
        }
    }
    if (m_bReadFailed) {
        m_hdr[38] = 0;
        ReportFileError(2);
        return 0;
    }
    if (m_bLoading) {
        CheckTechnique();
        ComputeXValues();
    }
    return 1;
}

int CDataFileRec::TransferHeader()
{
    if (m_bLoading) {
        int32_t id = 0, version = 0;
        Int(id, 2);
        if (m_bReadFailed || id != m_hdr[4]) {
            ReportFileError(2);
            return 0;
        }
        Int(version, 2);
        if (m_bReadFailed) {
            ReportFileError(2);
            return 0;
        }
        if (version > m_hdr[5]) {
            ReportFileError(6);
            return 0;
        }
        m_hdr[5] = version;
    } else {
        int32_t id = m_hdr[4], version = m_hdr[5];
        Int(id, 2);
        Int(version, 2);
    }
    SetWidthsFromVersion();
    return 1;
}

void CDataFileRec::TransferTexts()
{
    const bool all = !m_bLoading || m_hdr[5] >= 2;
    TransferString(m_strTechAbbrev);
    TransferString(m_strTechName);
    TransferString(m_strHeader);
    TransferString(m_strNote);
    TransferString(m_strText1);
    TransferString(m_strText3);
    if (!all) return;
    TransferString(m_strRefElectrode);
    TransferString(m_strText2);
    TransferString(m_strText4);
    TransferString(m_strText5);
    for (int k = 0; k < 7; ++k) ReservedBlock();
}

void CDataFileRec::TransferOptions()
{
    const int w = m_nWidth2;
    static constexpr int kFirst[] = {0,  2,  4,  6,  7,  8,  9,  10, 11, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25,
                                     27, 28, 30, 12, 13, 19, 20, 31, 36, 59, 34, 35, 60, 61, 45, 62, 63, 65, 66};
    for (int k : kFirst) Int(m_opt[k], w);
    for (int k = 0; k < 3; ++k) ScratchInt(w);
    if (m_bLoading && m_hdr[5] < 13) m_opt[60] = 0;

    if (m_hdr[5] < 12) return;
    static constexpr int kV12[] = {67, 54, 68, 32, 57, 70, 29, 72, 73, 38};
    for (int k : kV12) Int(m_opt[k], w);

    if (m_hdr[5] < 18) return;
    static constexpr int kV18[] = {39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 74, 75, 76, 77, 78, 79, 80,
                                   81, 82, 71, 37, 56, 52, 84, 5,  1,  85, 86, 64, 69, 55, 33, 83, 58, 53, 3};
    for (int k : kV18) {
        // Files before version 20 always carry 1 here.
        if (k == 37 && m_hdr[5] < 20) {
            m_opt[37] = 1;
            Int(m_opt[37], w);
            m_opt[37] = 1;
        } else {
            Int(m_opt[k], w);
        }
    }
    for (int k = 0; k < 2; ++k) ScratchInt(w);
}

void CDataFileRec::TransferHeaderWords()
{
    const int w = m_nWidth1;
    static constexpr int kFirst[] = {0, 21, 31, 32, 33, 38, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 2,
                                     6, 17, 18, 19, 22, 54, 42, 20, 13, 55, 56, 40, 41, 57, 14, 16, 62};
    for (int k : kFirst) Int(m_hdr[k], w);

    if (m_hdr[5] < 14) return;
    Int(m_hdr[63], w);
    Int(m_hdr[64], w);
    Int(m_hdr[65], w);
    for (int32_t& e : m_segEnd) Int(e, w);
    Int(m_hdr[11], w);
    ScratchInt(w);
    Int(m_hdr[23], w);
    Int(m_hdr[24], w);
    Int(m_hdr[25], w);

    if (m_hdr[5] < 18) return;
    static constexpr int kV18a[] = {26, 27, 28, 73, 7, 8, 9, 10};
    for (int k : kV18a) Int(m_hdr[k], w);
    Int(m_nRows, w);
    if (m_bLoading && !m_bReadFailed && (m_nRows < 0 || m_nRows > kDataMaxRows)) {
        Fail();
        return;
    }
    static constexpr int kV18b[] = {74, 34, 35, 3,  12, 37, 15, 66, 36, 30, 29,
                                    67, 68, 69, 70, 71, 72, 53, 39, 75, 76, 77};
    for (int k : kV18b) Int(m_hdr[k], w);
    // The impedance mode is what the run measured in (single frequency or galvanostatic
    // included), whatever instrument opens the file.
    if (m_bLoading && m_hdr[5] < 26) m_hdr[77] = 0;
    static constexpr int kV18c[] = {58, 59, 60, 61, 78, 79, 80};
    for (int k : kV18c) Int(m_hdr[k], w);
    for (int k = 0; k < 2; ++k) ScratchInt(w);
}

void CDataFileRec::TransferFloats()
{
    static constexpr int kFirst[] = {0,  3,  4,  5,  7,  8,  9,  10, 12, 14, 15, 23, 24, 26, 27,
                                     28, 29, 30, 31, 51, 53, 36, 37, 38, 39, 45, 46, 47, 48, 49,
                                     54, 55, 56, 57, 32, 62, 63, 64, 65, 66, 67, 33, 34, 35, 11};
    for (int k : kFirst) Float(m_par[k]);
    if (m_par[10] > m_par[11]) m_par[11] = m_par[10];
    Float(m_par[58]);
    Float(m_stepE[1]);
    Float(m_par[16]);
    Float(m_stepT[0]);
    Float(m_stepT[1]);

    if (m_hdr[5] < 4) return;
    static constexpr int kV4[] = {99, 100, 101, 52, 1, 2, 98, 50, 40, 41};
    for (int k : kV4) {
        Float(m_par[k]);
        if (k == 99 && m_par[99] == 0) m_par[99] = 0.5f;
        if (k == 100 && m_par[100] == 0) m_par[100] = 100;
    }

    if (m_hdr[5] < 5) return;
    for (int k : {0, 2, 3, 4, 5}) Float(m_stepE[k]);
    for (int k : {2, 3, 4, 5}) Float(m_stepT[k]);
    for (int k : {25, 90, 91, 92, 93}) Float(m_par[k]);
    if (m_mechArea <= 0) m_mechArea = 1;
    Float(m_mechArea);
    if (m_mechArea <= 0) m_mechArea = 1;
    for (int k : {68, 70, 77, 78, 79}) Float(m_par[k]);

    if (m_hdr[5] < 12) return;
    for (int k : {80, 81, 82, 83, 94, 95, 84, 85}) Float(m_par[k]);
    Float(m_sweepFrom[0]);
    Float(m_sweepFrom[1]);

    if (m_hdr[5] < 15) return;
    for (int k = 2; k < 6; ++k) Float(m_sweepFrom[k]);
    for (float& v : m_sweepTo) Float(v);
    for (float& v : m_sweepAux) Float(v);
    Float(m_par[87]);
    if (m_hdr[0] != 39 && m_par[87] == 0) m_par[87] = 5;
    Float(m_par[6]);
    Float(m_par[96]);
    if (m_par[96] == 0) m_par[96] = 8e6f;
    Float(m_par[97]);

    if (m_hdr[5] < 17) return;
    for (int k = 6; k <= 13; ++k) Float(m_stepE[k]);
    for (int k : {86, 72, 74, 76, 69, 71, 42, 43, 44}) Float(m_par[k]);
    for (int k = 14; k <= 16; ++k) Float(m_stepE[k]);

    if (m_hdr[5] < 19) return;
    for (int32_t r = 0; r < m_nRows && !m_bReadFailed; ++r) {
        Float(m_rowB[r]);
        Float(m_rowA[r]);
        Float(m_rowC[r]);
        Float(m_rowD[r]);
        AnsiText(m_rowText[r], kMaxAnsiStringBytes, false);
    }

    if (m_hdr[5] < 23) return;
    for (int k = 17; k <= 19; ++k) Float(m_stepE[k]);
    for (int k : {13, 73, 75, 61, 88, 89, 59, 60}) Float(m_par[k]);
    for (int k = 0; k < 9; ++k) ScratchFloat();
}

void CDataFileRec::RaiseValuesForWriting()
{
    // Values that a reader would change after reading them are written changed, so that a
    // file read and saved again is the same file.
    for (int k = 62; k <= 72; ++k)
        if (m_hdr[k] < 2) m_hdr[k] = 12;
    if (m_par[40] < 0.1f) m_par[40] = 1;
    if (m_par[41] < 0.1f) m_par[41] = 1;
    if (m_par[50] < 1) m_par[50] = 1;
    if (m_par[10] > m_par[11]) m_par[11] = m_par[10];
    if (m_par[99] == 0) m_par[99] = 0.5f;
    if (m_par[100] == 0) m_par[100] = 100;
    if (m_hdr[0] != 39 && m_par[87] == 0) m_par[87] = 5;
    if (m_par[96] == 0) m_par[96] = 8e6f;
    if (m_mechArea <= 0) m_mechArea = 1;
    KeepSecondCurrentOfDpa(*this);
    NormaliseSensitivities();
}

void CDataFileRec::NormaliseSensitivities()
{
    CParamSmD sens;
    sens.m_nTechnique = m_hdr[0];
    sens.m_fSensitivity = m_par[15];
    sens.m_nSensIndex = m_hdr[21];
    sens.SetSensitivityIndex();
    m_par[15] = sens.m_fSensitivity;
    m_hdr[21] = sens.m_nSensIndex;
    sens.m_fSensitivity2 = m_par[16];
    sens.m_nSensIndex2 = m_hdr[22];
    sens.SetSensitivityIndex2();
    m_par[16] = sens.m_fSensitivity2;
    m_hdr[22] = sens.m_nSensIndex2;
}

void CDataFileRec::Normalise()
{
    if (m_bLoading) {
        for (int k = 62; k <= 72; ++k)
            if (m_hdr[k] < 2) m_hdr[k] = 12;
        if (m_par[40] < 0.1f) m_par[40] = 1;
        if (m_par[41] < 0.1f) m_par[41] = 1;
        if (m_par[50] < 1) m_par[50] = 1;
        if (m_hdr[0] == 15 && m_hdr[5] < 25) m_stepT[2] = 0;
        // A differential pulse amperometry file that names a second channel but does not
        // store its curve holds the first current alone: it is read as one channel, so that
        // no current is shown that the file does not hold.
        if (m_hdr[0] == TECH_DPA && m_opt[kOptSecondChannelData] && !m_opt[kOptDpaSecondCurve])
            m_opt[kOptSecondChannelData] = 0;
    }

    NormaliseSensitivities();

    if (m_bLoading && m_hdr[0] == 2 && m_hdr[5] < 15) {
        m_par[10] = m_par[11] = 1;
        m_hdr[6] = m_hdr[17] = m_hdr[18] = 1;
    }
}

} // namespace qrx

// The listing object: its blocks, the two targets, the line and separator primitives, the
// number formatters and the technique titles.
#include "files/text/list_data.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "document/file_io.h"
#include "document/lb_doc.h"
#include "files/text/text_chunks.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::MakeControl;

// Bytes the file target gathers before it writes them.
constexpr size_t kFileChunk = size_t(1) << 20;

// Appends `utf8` as Windows-1252: each character that code page holds as its byte, any other
// (and a broken sequence) as "?".
void AppendAnsi(std::string& out, const std::string& utf8)
{
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        // Plain ASCII runs straight through: data rows are nothing else.
        size_t j = i;
        while (j < n && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
        out.append(utf8, i, j - i);
        i = j;
        if (i >= n) break;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + len > n) len = n - i;
        const std::optional<std::string> ansi = platform::Utf8ToCp1252(std::string_view(utf8).substr(i, len));
        if (ansi && ansi->size() == 1) out += *ansi;
        else out += '?';
        i += len;
    }
}

// Removes the leading zeros of the exponent after 'e' and its sign, at most two, so that one
// digit always stays ("1.230e-005" -> "1.230e-5", "1e+010" -> "1e+10").
void TrimExponentZeros(std::string& s)
{
    const size_t e = s.find_first_of("eE");
    if (e == std::string::npos) return;
    size_t d = e + 1;
    if (d < s.size() && (s[d] == '+' || s[d] == '-')) ++d;
    for (int k = 0; k < 2 && d + 1 < s.size() && s[d] == '0'; ++k) s.erase(d, 1);
}

struct TitleRow {
    int32_t id;
    const char* polarographic; // nullptr: the plain title
    const char* stripping;     // nullptr: the plain title
    const char* plain;
};

constexpr TitleRow kTitles[] = {
    {0, nullptr, "Cyclic Stripping Voltammetry", "Cyclic Voltammetry"},
    {1, nullptr, "Linear Sweep Stripping Voltammetry", "Linear Sweep Voltammetry"},
    {2, "Sampled Current Polarography", "Staircase Stripping Voltammetry", "Staircase Voltammetry"},
    {3, nullptr, nullptr, "Tafel Plot"},
    {4, nullptr, nullptr, "Chronoamperometry"},
    {5, nullptr, nullptr, "Chronocoulometry"},
    {6, "Differential Pulse Polarography", "Differential Pulse Stripping Voltammetry",
     "Differential Pulse Voltammetry"},
    {7, "Normal Pulse Polarography", "Normal Pulse Stripping Voltammetry", "Normal Pulse Voltammetry"},
    {8, nullptr, "Square Wave Stripping Voltammetry", "Square Wave Voltammetry"},
    {9, "A.C. Polarography", "A.C. Stripping Voltammetry", "A.C. Voltammetry"},
    {10, "2nd Harmonic A.C. Polarography", "2nd Harmonic A.C. Stripping Voltammetry", "2nd Harmonic A.C. Voltammetry"},
    {11, nullptr, nullptr, "Amperometric i-t Curve"},
    {12, nullptr, nullptr, "Bulk Electrolysis with Coulometry"},
    {13, nullptr, nullptr, "Hydrodynamic Modulation Voltammetry"},
    {14, nullptr, nullptr, "A.C. Impedance"},
    {15, nullptr, nullptr, "Chronopotentiometry"},
    {16, nullptr, nullptr, "Potentiometric Stripping Analysis"},
    {17, nullptr, nullptr, "Impedance - Time"},
    {18, nullptr, nullptr, "Differential Pulse Amperometry"},
    {19, nullptr, nullptr, "Triple Pulse Amperometry"},
    {20, nullptr, nullptr, "Double Differential Pulse Amperometry"},
    {21, nullptr, nullptr, "Chronopotentiometry with Current Ramp"},
    {22, "Differential Normal Pulse Polarography", "Differential Normal Pulse Stripping Voltammetry",
     "Differential Normal Pulse Voltammetry"},
    {23, nullptr, nullptr, "Scanning Electrochemical Microscope"},
    {24, nullptr, nullptr, "Probe Approach Curve"},
    {25, nullptr, nullptr, "Probe Scan Curve"},
    {26, nullptr, nullptr, "Open Circuit Potential - Time"},
    {27, nullptr, nullptr, "Sweep-Step Functions"},
    {28, nullptr, nullptr, "Impedance - Potential"},
    {29, nullptr, nullptr, "Multi-Potential Steps"},
    {30, nullptr, nullptr, "Quartz Crystal Microbalance"},
    {31, nullptr, nullptr, "Special Step Functions"},
    {32, nullptr, nullptr, "Multi-Current Steps"},
    {33, nullptr, nullptr, "Integrated Pulse Amperometric Detection"},
    {34, nullptr, nullptr, "Surface Patterned Conditioning"},
    {35, nullptr, nullptr, "Square Wave Generator"},
    {36, nullptr, nullptr, "CP with Sonic"},
    {37, nullptr, nullptr, "Electrochemical Noise Measurement"},
    {38, nullptr, nullptr, "Sample Scheme"},
    {39, nullptr, nullptr, "Surface Interrogation SECM"},
    {40, nullptr, nullptr, "LVDT"},
    {41, nullptr, nullptr, "Fourier Transform AC Voltammetry"},
    {42, nullptr, nullptr, "Z Probe Constant Current Control"},
    {43, nullptr, nullptr, "Chronopotentiometry"},
    {44, nullptr, nullptr, "AC Amperometry"},
};

} // namespace

const char* ListingTechniqueTitle(int32_t technique, bool polarographic, bool stripping)
{
    for (const TitleRow& r : kTitles) {
        if (r.id != technique) continue;
        // The polarographic title comes before the stripping one where a technique has both.
        if (polarographic && r.polarographic) return r.polarographic;
        if (stripping && r.stripping) return r.stripping;
        return r.plain;
    }
    return nullptr;
}

platform::DialogTemplate DataListDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kDataListDialogId;
    t.caption = "Data List";
    t.width = 400;
    t.height = 280;
    t.controls.push_back(MakeControl(kIdDataListText, ControlKind::Edit, "", {6, 6, 388, 246},
                                     platform::kStyleTabStop | platform::kStyleMultiline | platform::kStyleReadOnly |
                                         platform::kStyleVScroll | platform::kStyleHScroll));
    t.controls.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {173, 258, 54, 14},
                                     platform::kStyleTabStop | platform::kStyleGroup | platform::kStyleDefault));
    return t;
}

CListData::CListData() : CListData(size_t(g_nDataLength > 0 ? g_nDataLength : 0), Blocks::DataSet) {}

CListData::CListData(size_t dataLength, Blocks blocks)
    : platform::Dialog(DataListDialogTemplate()), m_nDataLength(dataLength), m_blocks(blocks)
{
    if (blocks == Blocks::Full) AllocateBlocks(dataLength, dataLength, dataLength);
    else m_bBlocksOk = true; // nothing asked for yet
}

CListData::~CListData()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_strTempFile.c_str());
    }
}

size_t CListData::ListedCells(const ParamSet& data)
{
    const uint64_t n = uint64_t(std::max(data.m_nPointCount, 0));
    const uint64_t extra = uint64_t(std::max(data.m_nExtraPoints, 0));
    return size_t(std::max(4 * n, n + extra));
}

void CListData::SizeBlocksToData()
{
    if (m_blocks != Blocks::DataSet || !m_bBlocksOk) return;
    const size_t n = std::min(size_t(std::max(m_set.m_nPointCount, 0)), m_nDataLength);
    const size_t cells = std::min(ListedCells(m_set), m_nDataLength);
    const bool ftacv = m_set.m_nTechnique == TECH_FTACV;
    AllocateBlocks(ftacv ? cells : 0, m_set.m_bQcmResistance ? n : 0, ftacv ? n : 0);
}

bool CListData::ReadDataSetAt(std::span<const float> x, std::span<const float> y)
{
    if (m_blocks != Blocks::DataSet || !m_bBlocksOk || !m_pX.empty() || !m_pY.empty()) return false;
    const size_t cells = std::min(ListedCells(m_set), m_nDataLength);
    m_xDataSet = x.first(std::min(x.size(), cells));
    m_yDataSet = y.first(std::min(y.size(), cells));
    m_bReadsDataSet = true;
    return true;
}

void CListData::AllocateBlocks(size_t xy, size_t qcm, size_t periods)
{
    try {
        // Made at their length the blocks read as zeros without a page being written.
        m_pX = ZeroedFloatArray(xy);
        m_pY = ZeroedFloatArray(xy);
        m_pQcmResistance = ZeroedFloatArray(qcm);
        m_pPeriodX = ZeroedFloatArray(periods);
        m_pPeriodY = ZeroedFloatArray(periods);
        m_bBlocksOk = true;
    } catch (const std::bad_alloc&) {
        FreeDataBlocks(true);
        ZeroedFloatArray().swap(m_pQcmResistance);
        m_bBlocksOk = false;
    }
}

void CListData::FreeDataBlocks(bool periodsToo)
{
    ZeroedFloatArray().swap(m_pX);
    ZeroedFloatArray().swap(m_pY);
    if (periodsToo) {
        ZeroedFloatArray().swap(m_pPeriodX);
        ZeroedFloatArray().swap(m_pPeriodY);
    }
}

// ---- targets ----------------------------------------------------------------------------

bool CListData::SwvHoldsForwardReverse() const
{
    if (m_iTechnique != 8 || !m_set.m_bSecondChannel) return true;
    const int64_t n = m_iPointCount;
    for (int64_t k = n; k < 3 * n; ++k)
        if (YAt(k) != 0.0f) return true;
    return false;
}

bool CListData::WriteSections()
{
    m_bSwvForRev = SwvHoldsForwardReverse() ? 1 : 0;
    try {
        if (m_bMemo) WriteHeader();
        if (m_bParameters) WriteParameters();
        if (m_bResults) WriteResults();
        if (m_bNumericData) WriteData();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CListData::ShowOnScreen()
{
    if (!m_bBlocksOk) {
        platform::Beep();
        platform::MessageBox(kListMemoryError, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return 0;
    }
    m_bToScreen = 1;
    DoModal();
    return 1;
}

bool CListData::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    m_bToScreen = 1;
    m_strScreen.clear();
    // The listing is gathered in chunks and joined once at its size: a text that grew by
    // doubling would be held twice while it moves, at every step.
    m_bScreenChunks = true;
    bool written = WriteSections();
    FreeDataBlocks(true);
    try {
        JoinScreenChunks();
    } catch (const std::bad_alloc&) {
        written = false;
    }
    m_bScreenChunks = false;
    std::vector<std::string>().swap(m_screenChunks);
    if (!written) {
        // What fitted stays on the screen; the user is told the rest is missing.
        std::string().swap(m_szLine);
        platform::MessageBox(kListMemoryError, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
    }
    // The edit takes the listing over: a long one is not held twice.
    SetItemText(kIdDataListText, std::move(m_strScreen));
    m_strScreen.clear();
    return true;
}

void CListData::JoinScreenChunks()
{
    // The joined text is made at its full size and each chunk is freed once it is copied, but
    // the allocator keeps the memory of the freed chunks for the process: at its peak the join
    // holds about twice the listing. Short of memory for all of it, the beginning stays, as in
    // a listing that ran out of memory while it grew, and the caller is told as for that.
    if (!JoinTextChunks(m_screenChunks, m_strScreen)) throw std::bad_alloc();
}

int CListData::WriteToFile()
{
    m_bToScreen = 0;
    auto fail = [this](const std::string& message) {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            ::unlink(m_strTempFile.c_str());
        }
        std::string().swap(m_fileBuffer);
        // The data file written with the listing is safe whatever became of the listing.
        const std::string written =
            m_strWrittenBeside.empty() ? std::string() : "\nThe data file was written: " + m_strWrittenBeside;
        platform::MessageBox(message + written, "Error");
        return 0;
    };
    // The file refused and the system's reason.
    auto refused = [this](int error) { return platform::SaveRefusalText(kListFileWriteError, m_strOutFile, error); };
    if (!m_bBlocksOk) return fail(kListMemoryError);
    if (m_strOutFile.empty()) return fail(refused(ENOENT));
    // The file the name stands for (a link is followed); one that may not be written is not
    // replaced behind the user's back.
    platform::SaveTemp save = platform::BeginSave(m_strOutFile);
    m_fd = save.fd;
    m_strTempFile = save.name;
    if (m_fd < 0) return fail(refused(save.error));
    m_bWriteFailed = false;
    m_nWriteError = 0;
    m_fileBuffer.clear();

    const bool written = WriteSections();
    FreeDataBlocks(false);
    if (!written) return fail(kListMemoryError);
    FlushFile();
    if (m_bWriteFailed) return fail(refused(m_nWriteError));
    // The temporary has the owner, group and permissions of the file it replaces, else those
    // of a new file.
    m_fd = -1;
    if (!platform::CommitSave(save)) return fail(refused(save.error));
    TellOwnershipNotKept(save.target, save.ownerKept, save.groupKept);
    return 1;
}

void CListData::FlushFile()
{
    if (m_fd < 0 || m_bWriteFailed) {
        m_fileBuffer.clear();
        return;
    }
    size_t done = 0;
    while (done < m_fileBuffer.size()) {
        const ssize_t n = ::write(m_fd, m_fileBuffer.data() + done, m_fileBuffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_bWriteFailed = true;
            m_nWriteError = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    m_fileBuffer.clear();
}

// ---- lines and separators ---------------------------------------------------------------

int CListData::EmitLine()
{
    if (m_bToScreen) {
        m_strScreen += m_szLine;
        m_strScreen += "\r\n";
        if (m_bScreenChunks && m_strScreen.size() >= kFileChunk) {
            m_screenChunks.push_back(std::move(m_strScreen));
            m_strScreen = std::string();
            m_strScreen.reserve(kFileChunk + kFileChunk / 8);
        }
        return 1;
    }
    AppendAnsi(m_fileBuffer, m_szLine);
    m_fileBuffer += "\r\n";
    if (m_fileBuffer.size() >= kFileChunk) FlushFile();
    return 1;
}

void CListData::WriteRawText(const std::string& text)
{
    if (m_bToScreen) return;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        AppendAnsi(m_fileBuffer, text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        m_fileBuffer += "\r\n";
        at = end + 1;
    }
    if (m_fileBuffer.size() >= kFileChunk) FlushFile();
}

const char* CListData::GetSeparator(int separator)
{
    switch (separator) {
    case 1: return "\t";
    case 2: return " ";
    default: return ", ";
    }
}

void CListData::AppendSeparator()
{
    if (m_bToScreen) {
        m_szLine += ",   ";
        return;
    }
    if (m_iSeparator == 3) {
        EmitLine();
        m_szLine.clear();
        return;
    }
    m_szLine += GetSeparator(m_iSeparator);
}

// ---- numbers ----------------------------------------------------------------------------

std::string ListedParameterValue(float x)
{
    std::string text;
    // The thresholds compare the float's own magnitude with the decimal constants.
    const double a = std::fabs(double(x));
    const double v = double(x);
    if (a == 0.0) {
        return "0";
    }
    if (a < 0.001 || a > 1000.0) {
        text = platform::Format("%.3e", v);
        const size_t e = text.find('e');
        if (e != std::string::npos) {
            size_t end = e;
            int removed = 0;
            while (removed < 3 && end > 0 && text[end - 1] == '0') {
                --end;
                ++removed;
            }
            if (removed == 3 && end > 0 && text[end - 1] == '.') --end;
            text.erase(end, e - end);
        }
        TrimExponentZeros(text);
    } else if (std::fabs(v - std::trunc(v)) < 0.001) {
        text = platform::Format("%.0f", v);
    } else if (a >= 100.0) {
        text = platform::Format("%.0f", v);
    } else {
        const int decimals = a < 0.01 ? 6 : a < 0.1 ? 5 : a < 1.0 ? 4 : a < 10.0 ? 3 : 1;
        text = platform::Format("%.*f", decimals, v);
        // Trailing zeros go; the decimal point stays ("10.").
        while (!text.empty() && text.back() == '0') text.pop_back();
    }
    // A value that prints as zero ("0.", "-0") is written "0": no digit but 0 before the
    // exponent.
    bool nonZero = false;
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') nonZero = true;
    }
    if (!nonZero) text = "0";
    return text;
}

const std::string& CListData::FormatValue(float x)
{
    m_szValue = ListedParameterValue(x);
    return m_szValue;
}

const std::string& CListData::FormatFixedDigits(float x, int n)
{
    const int decimals = n >= 0 && n <= 5 ? n : 6;
    m_szValue.clear();
    platform::AppendFormat(m_szValue, "%.*f", decimals, double(x));
    return m_szValue;
}

const std::string& CListData::FormatExpDigits(float x, int n)
{
    const int decimals = n >= 0 && n <= 8 ? n : 9;
    m_szValue.clear();
    platform::AppendFormat(m_szValue, "%.*e", decimals, double(x));
    TrimExponentZeros(m_szValue);
    return m_szValue;
}

// ---- titles and paths -------------------------------------------------------------------

void CListData::GetTechniqueTitle()
{
    if (const char* title = ListingTechniqueTitle(m_iTechnique, m_bPolarographic != 0, m_bStripping != 0))
        m_strTitle = title;
}

int CListData::IsAnsiPath(const std::string& text) { return platform::AnsiLosesNothing(text) ? 1 : 0; }

} // namespace qrx

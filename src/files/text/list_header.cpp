// The listing's header section (date, title, file, source, model, processing history, header and note).
#include <cctype>

#include "files/text/list_data.h"
#include "platform/text/format.h"

namespace qrx {

namespace {

constexpr const char* kMonths[12] = {"Jan. ", "Feb. ", "Mar. ",  "Apr. ", "May ",  "June ",
                                     "July ", "Aug. ", "Sept. ", "Oct. ", "Nov. ", "Dec. "};

constexpr const char* kModelLetters[7] = {"", "A", "B", "C", "D", "E", "F"};

// The processing lines in the order they are written, each with the flag it shows;
// Semi-Derivative (flag 8) comes before Semi-Integral (flag 7).
struct ProcLine {
    int flag;
    const char* text;
};
constexpr ProcLine kProcLines[18] = {
    {0, "Data Proc:  Smoothing"},
    {1, "Data Proc:  1st Derivative"},
    {2, "Data Proc:  2nd Derivative"},
    {3, "Data Proc:  3rd Derivative"},
    {4, "Data Proc:  4th Derivative"},
    {5, "Data Proc:  5th Derivative"},
    {6, "Data Proc:  Integration"},
    {8, "Data Proc:  Semi-Derivative"},
    {7, "Data Proc:  Semi-Integral"},
    {9, "Data Proc:  Interpolation"},
    {10, "Data Proc:  Baseline"},
    {11, "Data Proc:  Data Point Removing"},
    {12, "Data Proc:  Data Point Modifying"},
    {13, "Data Proc:  Background Subtraction"},
    {14, "Data Proc:  Signal Averaging"},
    {15, "Data Proc:  Fourier Spectra"},
    {16, "Data Proc:  X Math Operation"},
    {17, "Data Proc:  Y Math Operation"},
};

bool IsAnyOf(int32_t t, std::initializer_list<int32_t> ids)
{
    for (const int32_t id : ids)
        if (t == id) return true;
    return false;
}

// The path in capitals: ASCII letters and the accented small letters of Latin-1
// (U+00E0..U+00FE but the division sign), which the code page holds in both cases.
std::string UpperPath(const std::string& utf8)
{
    std::string out = utf8;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = char(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const unsigned char t = static_cast<unsigned char>(out[i + 1]);
            if (t >= 0xA0 && t <= 0xBE && t != 0xB7) out[i + 1] = char(t - 0x20);
            ++i;
        }
    }
    return out;
}

} // namespace

// Whether the data set goes to a file in one of the layouts for other programs, which carry
// no header and no parameters.
bool CListData::IsExchangeLayout() const
{
    if (m_bToScreen) return false;
    const int32_t t = m_iTechnique;
    return (m_bSpmHeader && IsAnyOf(t, {23, 34})) || (m_bDigiSim && IsAnyOf(t, {0, 1})) ||
           (m_bExcel3D && IsAnyOf(t, {23, 34})) || (m_b3ColumnImpedance && IsAnyOf(t, {14, 17, 28}));
}

void CListData::WriteHeader()
{
    if (IsExchangeLayout()) return;

    // Date and time; a month outside 1 to 12 has no name.
    // Data that never had a date leave the line empty rather than list a date of zeros.
    m_szLine.clear();
    if (m_iYear != 0 || m_iMonth != 0 || m_iDay != 0) {
        if (m_iMonth >= 1 && m_iMonth <= 12) m_szLine = kMonths[m_iMonth - 1];
        platform::AppendFormat(m_szLine, "%i, %i   %2.2d:%2.2d:%2.2d", m_iDay, m_iYear, m_iHour, m_iMinute, m_iSecond);
    }
    EmitLine();

    GetTechniqueTitle();
    m_szLine = m_strTitle;
    EmitLine();

    const std::string path = UpperPath(m_strDataFile);
    m_szLine = "File: ";
    if (m_bToScreen || IsAnsiPath(path)) m_szLine += path;
    EmitLine();

    // Data source: a later rule that holds replaces an earlier one. The fit flag alone names
    // no source, so it writes no line.
    const char* source = nullptr;
    if (m_bSrcExperiment) source = "Data Source:  Experiment";
    if (m_bSrcExperiment && m_bSrcIntDummy) source = "Data Source:  Int Dummy";
    if (m_bSrcSimulation) source = "Data Source:  Simulation";
    if (m_bSrcExperiment && m_bSrcFit) source = "Data Source:  Exp_Fit";
    if (m_bSrcSimulation && m_bSrcFit) source = "Data Source:  Sim_Fit";
    if (source) {
        m_szLine = source;
        EmitLine();
    }

    // Model 0 is no instrument: data that do not record their model (an older retrieve file,
    // a file that stored none) say so rather than name a model that measured nothing.
    m_szLine.clear();
    if (m_iModel == 0)
        m_szLine = "Instrument Model:  not known";
    else
        platform::AppendFormat(m_szLine, "Instrument Model:  QRX%d%s", m_iModel,
                               m_iModelSuffix >= 0 && m_iModelSuffix <= 6 ? kModelLetters[m_iModelSuffix] : "");
    EmitLine();

    if (m_bFourElectrode) {
        m_szLine = "4-electrode";
        EmitLine();
    }
    for (const ProcLine& p : kProcLines) {
        if (!m_bProc[p.flag]) continue;
        m_szLine = p.text;
        EmitLine();
    }
    if (m_bRefElectrode) {
        m_szLine = "Ref. Electrode: " + m_strRefElectrode;
        EmitLine();
    }
    m_szLine = "Header: ";
    if (m_bToScreen || IsAnsiPath(m_strHeader)) m_szLine += m_strHeader;
    EmitLine();
    m_szLine = "Note: ";
    if (m_bToScreen || IsAnsiPath(m_strNote)) m_szLine += m_strNote;
    EmitLine();
    m_szLine.clear();
    EmitLine();
}

} // namespace qrx

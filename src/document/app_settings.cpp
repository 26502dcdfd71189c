#include "document/app_settings.h"

#include "platform/text/codec.h"

namespace qrx {

CAppSettings g_appSettings;

std::string LogFontRecord::FaceName() const
{
    std::string bytes;
    for (size_t i = 0; i < FaceNameLength(); ++i) {
        bytes += char(lfFaceName[i] & 0xFF);
        bytes += char(lfFaceName[i] >> 8);
    }
    return platform::Utf16LeToUtf8(bytes);
}

size_t LogFontRecord::FaceNameLength() const
{
    size_t n = 0;
    while (n < kMaxFaceChars && lfFaceName[n] != 0) ++n;
    return n;
}

void LogFontRecord::SetFaceName(std::string_view utf8)
{
    const std::string wide = platform::Utf8ToUtf16Le(utf8);
    size_t n = wide.size() / 2;
    if (n > kMaxFaceChars) {
        n = kMaxFaceChars;
        // Do not keep half of a surrogate pair.
        const char16_t last = char16_t(uint8_t(wide[2 * n - 2]) | uint8_t(wide[2 * n - 1]) << 8);
        if (last >= 0xD800 && last <= 0xDBFF) --n;
    }
    for (size_t i = 0; i < 32; ++i)
        lfFaceName[i] = i < n ? char16_t(uint8_t(wide[2 * i]) | uint8_t(wide[2 * i + 1]) << 8) : 0;
}

const std::string& DefaultMacroText()
{
    static const std::string text = "# Welcome to Macro Command!\r\n"
                                    "#\r\n"
                                    "# Use this dialog box to execute a series of commands.\r\n"
                                    "# This is analogous to batch files in Windows or shell scripts in Unix/Linux.\r\n"
                                    "# Click the 'Help' button for more information.\r\n"
                                    "# -------------------------\r\n"
                                    "\r\n"
                                    "# Beep three times.\r\n"
                                    "for: 3       ; comments following ';' are also ignored\r\n"
                                    "  beep\r\n"
                                    "  delay: 1\r\n"
                                    "next         # end of 'for...next' loop\r\n"
                                    "\r\n"
                                    "# Run a CV with internal dummy cell (resistor).\r\n"
                                    "dummyon      # Control > Cell > Test with Internal Dummy Cell\r\n"
                                    "tech: cv\r\n"
                                    "ei: 0.1\r\n"
                                    "eh: 0.1\r\n"
                                    "el: -0.1\r\n"
                                    "qt: 0        # Quiet Time\r\n"
                                    "run\r\n"
                                    "dummyoff\r\n";
    return text;
}

CAppSettings::CAppSettings()
{
    SetDefaultColors(*this);
    SetDefaultFonts(*this);
    g_strMacroText = DefaultMacroText();
}

void SetDefaultColors(CAppSettings& s)
{
    s.g_clrBackground = Rgb(255, 255, 255);
    s.g_clrGrid = Rgb(64, 128, 0);
    s.g_clrAxis = Rgb(0, 0, 128);
    static constexpr ColorRef fonts[7] = {Rgb(0, 0, 128), Rgb(0, 128, 0),   Rgb(0, 128, 128), Rgb(128, 0, 0),
                                          Rgb(0, 0, 255), Rgb(128, 0, 128), Rgb(128, 0, 128)};
    static constexpr ColorRef curves[10] = {Rgb(255, 0, 0),   Rgb(0, 0, 255),  Rgb(128, 0, 0),   Rgb(0, 128, 0),
                                            Rgb(0, 0, 128),   Rgb(0, 255, 0),  Rgb(128, 128, 0), Rgb(128, 0, 128),
                                            Rgb(0, 128, 128), Rgb(0, 192, 192)};
    for (int i = 0; i < 7; ++i) s.g_clrFont[i] = fonts[i];
    for (int i = 0; i < 10; ++i) {
        s.g_clrCurve[i] = curves[i];
        s.g_nCurveLegend[i] = 0;
        s.g_nCurveSize[i] = 1;
    }
    for (ColorRef& c : s.g_clrCustom) c = Rgb(255, 255, 255);
    s.g_nGridLine = 0;
    s.g_nAxisThickness = 1;
}

void SetDefaultFonts(CAppSettings& s)
{
    LogFontRecord base;
    base.lfHeight = -15;
    base.lfWeight = 400;
    base.lfCharSet = 0;
    base.lfOutPrecision = 3;
    base.lfClipPrecision = 2;
    base.lfQuality = 1;
    base.lfPitchAndFamily = 0x22;
    base.SetFaceName("Arial Narrow");

    struct Own {
        int32_t height;
        int32_t weight;
        uint8_t pitch;
        const char* face;
    };
    static constexpr Own own[8] = {
        {-15, 400, 0x22, "Arial Narrow"}, {-21, 700, 0x12, "Times New Roman"}, {-16, 700, 0x22, "Arial"},
        {-11, 400, 0x22, "Arial"},        {-11, 400, 0x22, "Arial"},           {-11, 400, 0x32, "Arial Narrow"},
        {-16, 700, 0x32, "Courier New"},  {-10, 400, 0x32, "Arial Narrow"},
    };
    for (int i = 0; i < 8; ++i) {
        LogFontRecord f = base;
        f.lfHeight = own[i].height;
        f.lfWeight = own[i].weight;
        f.lfPitchAndFamily = own[i].pitch;
        f.SetFaceName(own[i].face);
        s.g_fontGraph[i] = f;
    }
    static constexpr int32_t sizes[7] = {11, 16, 12, 8, 8, 12, 6};
    for (int i = 0; i < 7; ++i) s.g_nFontSize[i] = sizes[i];
}

} // namespace qrx

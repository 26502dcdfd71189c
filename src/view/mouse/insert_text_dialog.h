// The Insert Text dialog (501): the text of one annotation, its anchor and rotation, and the
// font, size and colour that every annotation shares. The view fills the members, runs the
// dialog and reads the members back (InsertTextAt).
#pragma once

#include <cstdint>
#include <string>

#include "document/app_settings.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_INSERT_TEXT = 501;
inline constexpr int IDC_INSTEXT_FACE = 1234;
inline constexpr int IDC_INSTEXT_STYLE = 1235;
inline constexpr int IDC_INSTEXT_SIZE = 1236;
inline constexpr int IDC_INSTEXT_SWATCH = 1237;
inline constexpr int IDC_INSTEXT_CHANGE = 1238;
inline constexpr int IDC_INSTEXT_Y = 1239;
inline constexpr int IDC_INSTEXT_ROTATION = 1240;
inline constexpr int IDC_INSTEXT_TEXT = 1241;
inline constexpr int IDC_INSTEXT_ERASE = 1242;
inline constexpr int IDC_INSTEXT_X = 1243;
inline constexpr int IDC_INSTEXT_SHOWN = 1244;
inline constexpr int IDC_INSTEXT_MONOCHROME = 1193;
inline constexpr int IDC_INSTEXT_DEFAULT = 207;

platform::DialogTemplate InsertTextDialogTemplate();

class CInstext : public platform::Dialog {
public:
    CInstext();

    std::string m_strText; // at most 100 characters
    float m_fY = 0.0f, m_fX = 0.0f;
    int m_nRotation = 0; // 0..360 degrees
    int m_bDisplayEnabled = 1;
    int m_bSwatchPainted = 0;
    std::string m_strFace, m_strSize, m_strStyle;
    int m_nSize = 6; // points
    ColorRef m_crColor = 0;
    ColorRef m_crCustom[16] = {};
    LogFontRecord m_lf;

    // The font dialog's set-up (as the Change button hands it over): structure size, no
    // owner, the font edited in place, the flags (screen and printer fonts, start from the
    // font, effects, scalable only), the colour and the screen font type.
    struct FontDialogSetup {
        int structSize = 60;
        LogFontRecord* font = nullptr;
        uint32_t flags = 0x20143;
        ColorRef color = 0;
        int fontType = 0x2000;
    } m_cf;

    bool OnInitDialog() override;
    // Face, style and size texts from the font and the size, into their controls.
    void UpdateFontTexts();
    // "Regular", "Italic", "Demibold", "Demibold Italic", "Bold" or "Bold Italic".
    static std::string StyleText(const LogFontRecord& lf);
    static std::string SizeText(int size);
    void PaintColorSwatch();
    void OnDefault();
    void OnMonochrome();
    void OnErase();
    void OnChange();
};

} // namespace qrx

#include "view/renderer/settings_font.h"

namespace qrx {

platform::LogFont ToLogFont(const LogFontRecord& rec)
{
    platform::LogFont lf;
    lf.height = rec.lfHeight;
    lf.width = rec.lfWidth;
    lf.escapement = rec.lfEscapement;
    lf.orientation = rec.lfOrientation;
    lf.weight = rec.lfWeight;
    lf.italic = rec.lfItalic != 0;
    lf.underline = rec.lfUnderline != 0;
    lf.strikeOut = rec.lfStrikeOut != 0;
    lf.charSet = rec.lfCharSet;
    lf.outPrecision = rec.lfOutPrecision;
    lf.clipPrecision = rec.lfClipPrecision;
    lf.quality = rec.lfQuality;
    lf.pitchAndFamily = rec.lfPitchAndFamily;
    lf.faceName = rec.FaceName();
    return lf;
}

} // namespace qrx

#include "view/mouse/font_chooser.h"

#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "platform/ui/ui_host.h"

namespace qrx {

std::string FontStyleName(const LogFontRecord& lf)
{
    const bool italic = lf.lfItalic != 0;
    if (lf.lfWeight < 500) return italic ? "Italic" : "Regular";
    if (lf.lfWeight < 700) return italic ? "Demibold Italic" : "Demibold";
    return italic ? "Bold Italic" : "Bold";
}

bool ChooseSettingsFont(LogFontRecord& lf, ColorRef& color, int& points)
{
    platform::FontChoice f;
    f.face = lf.FaceName();
    f.pointSize = std::max(points, 1);
    f.pointTenths = f.pointSize * 10;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.color = color;
    if (!platform::ChooseFont(f)) return false;
    color = f.color & 0x00FFFFFFu;
    lf.SetFaceName(f.face);
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic ? 1 : 0;
    lf.lfUnderline = f.underline ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut ? 1 : 0;
    const int tenths = f.pointTenths > 0 ? f.pointTenths : f.pointSize * 10;
    // The height a font chooser gives a screen font of that size (96 pixels per inch).
    lf.lfHeight = -platform::RoundHeld<int>(double(tenths) * 96.0 / 720.0);
    points = tenths / 10;
    return true;
}

} // namespace qrx

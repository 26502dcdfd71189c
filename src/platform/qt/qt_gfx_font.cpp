#include "platform/qt/qt_gfx_font.h"
#include "platform/text/checked_number.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrx::platform {

namespace {
constexpr int kDefaultPixelSize = 16;
constexpr int kReferencePixelSize = 1000;

QFont BaseFont(const DeviceFont& font)
{
    InstallFontSubstitutes();
    const LogFont& lf = font.desc;
    QFont f;
    if (!lf.faceName.empty()) f.setFamily(QString::fromStdString(lf.faceName));
    const int weight = lf.weight <= 0 ? FW_NORMAL : std::clamp(lf.weight, 100, 900);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    f.setKerning(false);
    return f;
}
} // namespace

void InstallFontSubstitutes()
{
    static const bool installed = [] {
        QFont::insertSubstitution("Arial", "Liberation Sans");
        QFont::insertSubstitution("Arial Narrow", "Liberation Sans Narrow");
        QFont::insertSubstitution("Times New Roman", "Liberation Serif");
        QFont::insertSubstitution("Courier New", "Liberation Mono");
        return true;
    }();
    (void)installed;
}

QFont MakeQFont(const DeviceFont& font)
{
    QFont f = BaseFont(font);
    int pixelSize = kDefaultPixelSize;
    if (font.height < 0) {
        pixelSize = -font.height;
    } else if (font.height > 0) {
        // A cell height: find the em size whose ascent + descent gives it.
        QFont probe = f;
        probe.setPixelSize(kReferencePixelSize);
        const double cell = QFontMetricsF(probe).height();
        pixelSize = cell > 0 ? platform::RoundHeld<int>(font.height * kReferencePixelSize / cell) : font.height;
    }
    pixelSize = std::clamp(pixelSize, 1, 100000);
    f.setPixelSize(pixelSize);
    if (font.width > 0) {
        const double natural = QFontMetricsF(f).averageCharWidth();
        if (natural > 0) {
            const int stretch = platform::RoundHeld<int>(100.0 * font.width / natural);
            f.setStretch(std::clamp(stretch, 1, 4000));
        }
    }
    return f;
}

TextMetrics QtFontMetrics::Metrics(const DeviceFont& font)
{
    const QFont f = MakeQFont(font);
    const QFontMetricsF fm(f);
    TextMetrics tm;
    tm.tmAscent = platform::RoundHeld<int>(fm.ascent());
    tm.tmDescent = platform::RoundHeld<int>(fm.descent());
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    tm.tmExternalLeading = std::max(0, platform::RoundHeld<int>(fm.leading()));
    tm.tmAveCharWidth = std::max(1, platform::RoundHeld<int>(fm.averageCharWidth()));
    tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, platform::RoundHeld<int>(fm.maxWidth()));
    tm.tmWeight = font.desc.weight <= 0 ? FW_NORMAL : font.desc.weight;
    return tm;
}

int QtFontMetrics::TextWidth(const DeviceFont& font, const std::string& text)
{
    const QFontMetricsF fm(MakeQFont(font));
    return static_cast<int>(
        platform::RoundHeld<long>(fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())))));
}

} // namespace qrx::platform

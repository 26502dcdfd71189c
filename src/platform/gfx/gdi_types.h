// Value types and constants of the drawing layer: colours, points, rectangles,
// pen, brush and font descriptions, text metrics and the mode constants that program code
// passes to DeviceContext. Numeric values are fixed, so values kept in settings and files (colours, pen styles, font descriptions) keep their meaning.
#pragma once

#include <cstdint>
#include <string>

namespace qrx::platform {

// 0x00BBGGRR.
using COLORREF = uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// left/top inclusive, right/bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // The same rectangle with left <= right and top <= bottom.
    Rect Normalized() const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Mapping modes.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Pen styles.
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
};

// Brush styles (solid and hollow are the ones the program uses).
enum : int {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HOLLOW = BS_NULL,
};

// Binary raster operations (SetROP2).
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };

// Text alignment flags (SetTextAlign).
enum : unsigned {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
constexpr unsigned TA_HORZ_MASK = 6;
constexpr unsigned TA_VERT_MASK = 24;

// Font weights and the few other LOGFONT constants the program uses.
enum : int {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_HEAVY = 900,
};
enum : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };

// GetDeviceCaps indexes.
enum : int {
    HORZSIZE = 4, // width in millimetres
    VERTSIZE = 6, // height in millimetres
    HORZRES = 8,  // width in device units
    VERTRES = 10, // height in device units
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};

// Stock objects (GetStockPen / GetStockBrush).
enum class StockObject { WhiteBrush, BlackBrush, NullBrush, WhitePen, BlackPen, NullPen };

struct LogPen {
    int style = PS_SOLID;
    int width = 0; // logical units; 0 and 1 mean one device pixel
    COLORREF color = 0;
    friend bool operator==(const LogPen&, const LogPen&) = default;
};

struct LogBrush {
    int style = BS_SOLID;
    COLORREF color = 0;
    friend bool operator==(const LogBrush&, const LogBrush&) = default;
};

// A font description (height, width, weight, italic, face name, ...). The face name is kept exactly as
// given; the backend picks the nearest installed face.
struct LogFont {
    int height = 0;     // < 0: character height; > 0: cell height; 0: default size
    int width = 0;      // average character width; 0: natural for the height
    int escapement = 0; // tenths of degrees, counterclockwise
    int orientation = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = ANSI_CHARSET;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;
    std::string faceName;
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

struct TextMetrics {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// Pen, brush and font objects. They are values: selecting one into a DC copies it, and
// SelectObject hands back the object that was selected before, so a caller can restore it
// later without worrying about lifetimes. An object that was never created (or whose
// creation failed) is invalid; selecting it changes nothing and returns an invalid object,
// as selecting a null handle does.
class Pen {
public:
    Pen() = default;
    Pen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    explicit Pen(const LogPen& lp) { CreatePenIndirect(lp); }
    bool CreatePen(int style, int width, COLORREF color);
    bool CreatePenIndirect(const LogPen& lp);
    void DeleteObject() { valid_ = false; }
    bool IsValid() const { return valid_; }
    const LogPen& Desc() const { return desc_; }
    friend bool operator==(const Pen&, const Pen&) = default;

private:
    LogPen desc_;
    bool valid_ = false;
};

class Brush {
public:
    Brush() = default;
    explicit Brush(COLORREF color) { CreateSolidBrush(color); }
    bool CreateSolidBrush(COLORREF color);
    bool CreateBrushIndirect(const LogBrush& lb);
    void DeleteObject() { valid_ = false; }
    bool IsValid() const { return valid_; }
    const LogBrush& Desc() const { return desc_; }
    friend bool operator==(const Brush&, const Brush&) = default;

private:
    LogBrush desc_;
    bool valid_ = false;
};

class Font {
public:
    Font() = default;
    explicit Font(const LogFont& lf) { CreateFontIndirect(lf); }
    bool CreateFontIndirect(const LogFont& lf);
    // The classic argument-list form (height, width, escapement, orientation, weight,
    // italic, underline, strike-out, ..., face name).
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                    bool strikeOut, const std::string& faceName);
    void DeleteObject() { valid_ = false; }
    bool IsValid() const { return valid_; }
    const LogFont& Desc() const { return desc_; }
    friend bool operator==(const Font&, const Font&) = default;

private:
    LogFont desc_;
    bool valid_ = false;
};

Pen GetStockPen(StockObject which);
Brush GetStockBrush(StockObject which);
// The DC's initial font: the system font description (height 0, normal weight).
Font GetDefaultFont();

} // namespace qrx::platform

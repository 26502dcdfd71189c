#include "app/toolbar_images.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "document/file_io.h"

namespace qrx {

namespace {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;

// A 3 x 5 pixel font: five rows of three bits, the top row first, the left pixel the high bit.
uint16_t Glyph(char c)
{
    static const uint16_t letters[26] = {
        0b010'101'111'101'101, 0b110'101'110'101'110, 0b011'100'100'100'011, 0b110'101'101'101'110,
        0b111'100'110'100'111, 0b111'100'110'100'100, 0b011'100'101'101'011, 0b101'101'111'101'101,
        0b111'010'010'010'111, 0b001'001'001'101'010, 0b101'101'110'101'101, 0b100'100'100'100'111,
        0b101'111'111'101'101, 0b110'101'101'101'101, 0b010'101'101'101'010, 0b110'101'110'100'100,
        0b010'101'101'110'011, 0b110'101'110'101'101, 0b011'100'010'001'110, 0b111'010'010'010'010,
        0b101'101'101'101'111, 0b101'101'101'101'010, 0b101'101'111'111'101, 0b101'101'010'101'101,
        0b101'101'010'010'010, 0b111'001'010'100'111,
    };
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c == '.') return 0b000'000'000'000'010;
    return 0b110'001'010'000'010; // "?"
}

struct Rgb {
    uint8_t r, g, b;
};

// Colours by button group, so that neighbouring groups are told apart at a glance.
Rgb GroupColour(int group)
{
    static const Rgb colours[] = {{0, 0, 128}, {0, 96, 0}, {160, 0, 0}, {96, 0, 128}, {0, 96, 128}, {128, 64, 0}};
    return colours[group % 6];
}

} // namespace

std::pair<std::string, std::string> ButtonImageLabel(const std::string& tooltip)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : tooltip) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += char(std::toupper(static_cast<unsigned char>(c)));
        } else if (c == '.' && word.empty()) {
            word += '.';
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    std::pair<std::string, std::string> label;
    if (!words.empty()) label.first = words[0].substr(0, 3);
    if (words.size() > 1) label.second = words[1].substr(0, 3);
    return label;
}

bool WriteToolbarImageStrip(const platform::Toolbar& layout, const std::string& path)
{
    int cells = 0;
    for (const platform::ToolbarButton& b : layout.buttons)
        if (b.id != 0) cells = std::max(cells, b.image + 1);
    if (cells <= 0) return false;
    const int width = cells * kCellWidth;
    std::vector<Rgb> pixels(size_t(width) * kCellHeight, Rgb{240, 240, 240});
    auto put = [&](int x, int y, Rgb c) {
        if (x >= 0 && x < width && y >= 0 && y < kCellHeight) pixels[size_t(y) * width + x] = c;
    };
    auto text = [&](int x0, int y0, const std::string& s, Rgb c) {
        for (size_t k = 0; k < s.size(); ++k) {
            const uint16_t g = Glyph(s[k]);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g & (1u << (14 - (row * 3 + col)))) put(x0 + int(k) * 4 + col, y0 + row, c);
        }
    };
    int group = 0;
    for (const platform::ToolbarButton& b : layout.buttons) {
        if (b.id == 0) {
            ++group;
            continue;
        }
        if (b.image < 0) continue;
        const int x0 = b.image * kCellWidth;
        const Rgb colour = GroupColour(group);
        // A thin frame, then the two label rows.
        for (int x = 0; x < kCellWidth - 1; ++x) {
            put(x0 + x, 0, colour);
            put(x0 + x, kCellHeight - 1, colour);
        }
        for (int y = 0; y < kCellHeight; ++y) {
            put(x0, y, colour);
            put(x0 + kCellWidth - 2, y, colour);
        }
        const auto [top, bottom] = ButtonImageLabel(b.tooltip);
        if (bottom.empty()) {
            text(x0 + 2, 5, top, colour);
        } else {
            text(x0 + 2, 2, top, colour);
            text(x0 + 2, 8, bottom, colour);
        }
    }

    // A 24-bit BMP, rows bottom-up, each padded to four bytes.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = uint32_t(rowBytes) * kCellHeight;
    std::string bmp;
    auto u16 = [&](uint16_t v) {
        bmp += char(v & 0xFF);
        bmp += char(v >> 8);
    };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    };
    bmp += "BM";
    u32(54 + imageBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(kCellHeight));
    u16(1);
    u16(24);
    u32(0);
    u32(imageBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = kCellHeight - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[size_t(y) * width + x];
            bmp += char(p.b);
            bmp += char(p.g);
            bmp += char(p.r);
        }
        bmp.append(size_t(rowBytes - width * 3), '\0');
    }
    return WriteFileAtomically(path, bmp);
}

} // namespace qrx

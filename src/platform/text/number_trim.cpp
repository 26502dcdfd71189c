// Shortening of formatted numbers (see number_trim.h).
#include "platform/text/number_trim.h"

namespace qrx::platform {

int TrimTrailingZeros(std::string& text)
{
    if (text.size() < 2) return static_cast<int>(text.size()) + 1;
    if (text.find('.') < 30) {
        if (text.back() == '.' || text.back() == '0') text.pop_back();
    }
    return static_cast<int>(text.size());
}

int TrimExponent(std::string& text)
{
    if (text.size() < 2) return static_cast<int>(text.size()) + 1;
    size_t i = 2;
    while (i < 100 && i < text.size()) {
        const char c = text[i];
        const bool afterMinus = c == '0' && text[i - 1] == '-' && text[i - 2] == 'e';
        const bool afterE = (c == '+' || c == '0') && text[i - 1] == 'e';
        if (afterMinus || afterE) {
            text.erase(i, 1); // the next character moves into place i and is looked at next
            continue;
        }
        ++i;
    }
    const char last = text.back();
    if (last == 'e' || last == '-' || last == '+') text.pop_back();
    return static_cast<int>(text.size());
}

std::string& DropNegativeZeroSign(std::string& text)
{
    if (text.size() < 2 || text[0] != '-') return text;
    bool digit = false;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '0') digit = true;
        else if (c != '.') return text; // another digit, an exponent or a marker
    }
    if (digit) text.erase(0, 1);
    return text;
}

} // namespace qrx::platform

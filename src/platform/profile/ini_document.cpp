#include "platform/profile/ini_document.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/text/codec.h"

namespace qrx::platform {

namespace {

// The blanks that the profile functions skip around names and values (0x1A is the old
// end-of-file mark that editors sometimes leave behind).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else return false;
        if (n - i < static_cast<size_t>(len)) return false;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// UTF-16LE without a byte-order mark: the profile is created starting with a blank, so the
// second byte is zero; a file edited elsewhere is recognised by zero high bytes in the
// first characters.
bool LooksLikeUtf16Le(std::string_view b)
{
    if (b.size() < 2) return false;
    if (b[1] == 0 && b[0] != 0) return true;
    const size_t pairs = std::min<size_t>(b.size() / 2, 256);
    size_t oddZeros = 0, evenZeros = 0;
    for (size_t i = 0; i < pairs; ++i) {
        if (b[2 * i] == 0) ++evenZeros;
        if (b[2 * i + 1] == 0) ++oddZeros;
    }
    return oddZeros * 2 >= pairs && evenZeros * 4 < pairs;
}

std::string Decode(std::string_view bytes, IniEncoding& encoding, bool& bom)
{
    const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    bom = false;
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        bom = true;
        encoding = IniEncoding::Utf16Le;
        return Utf16LeToUtf8(bytes.substr(2));
    }
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        bom = true;
        encoding = IniEncoding::Utf16Be;
        std::string swapped(bytes.substr(2));
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return Utf16LeToUtf8(swapped);
    }
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        bom = true;
        bytes.remove_prefix(3);
        if (IsValidUtf8(bytes)) {
            encoding = IniEncoding::Utf8;
            return std::string(bytes);
        }
        encoding = IniEncoding::Ansi;
        return Cp1252ToUtf8(bytes);
    }
    if (LooksLikeUtf16Le(bytes)) {
        encoding = IniEncoding::Utf16Le;
        return Utf16LeToUtf8(bytes);
    }
    if (IsValidUtf8(bytes)) {
        encoding = IniEncoding::Utf8;
        return std::string(bytes);
    }
    encoding = IniEncoding::Ansi;
    return Cp1252ToUtf8(bytes);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

} // namespace

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniEncoding encoding = IniEncoding::Utf16Le;
    bool bom = false;
    const std::string text = Decode(bytes, encoding, bom);
    IniDocument doc = ParseText(text);
    doc.encoding_ = encoding;
    doc.bom_ = bom;
    return doc;
}

IniDocument IniDocument::ParseText(std::string_view text)
{
    IniDocument doc;
    doc.encoding_ = IniEncoding::Utf8;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        doc.AddLine(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) doc.AddLine(text.substr(start));
    return doc;
}

void IniDocument::AddLine(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
        std::string_view name = trimmed.substr(1);
        const size_t close = name.find(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        Section s;
        s.name = std::string(Trim(name));
        s.header = std::string(line);
        sections_.push_back(std::move(s));
        return;
    }
    Line l;
    l.raw = std::string(line);
    if (!sections_.empty() && !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            l.isEntry = true;
            l.key = std::string(Trim(line.substr(0, eq)));
            l.value = std::string(line.substr(eq + 1));
        }
    }
    (sections_.empty() ? preamble_ : sections_.back().lines).push_back(std::move(l));
}

std::string IniDocument::SerializeText() const
{
    std::string out;
    for (const Line& l : preamble_) out.append(l.raw).append("\r\n");
    for (const Section& s : sections_) {
        out.append(s.header).append("\r\n");
        for (const Line& l : s.lines) out.append(l.raw).append("\r\n");
    }
    return out;
}

std::string IniDocument::Serialize() const
{
    const std::string text = SerializeText();
    const bool needsBom = bom_ || (!text.empty() && (static_cast<uint8_t>(text[0]) >= 0x80 || text[0] == 0));
    std::string out = needsBom ? std::string("\xFF\xFE", 2) : std::string();
    out += Utf8ToUtf16Le(text);
    return out;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    name = Trim(name);
    for (const Section& s : sections_)
        if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name)
{
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const
{
    section = Trim(section);
    key = Trim(key);
    for (const Section& s : sections_) {
        if (!EqualsNoCase(s.name, section)) continue;
        for (const Line& l : s.lines) {
            if (!l.isEntry || !EqualsNoCase(l.key, key)) continue;
            std::string_view v = Trim(l.value);
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

bool IniDocument::IsValidSectionName(std::string_view name)
{
    return !HasLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool IniDocument::IsValidKeyName(std::string_view key)
{
    key = Trim(key);
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

bool IniDocument::IsValidValue(std::string_view value) { return !HasLineBreak(value); }

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value, bool* changed)
{
    if (changed) *changed = false;
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || !IsValidValue(value)) return false;
    section = Trim(section);
    key = Trim(key);

    for (Section& s : sections_) {
        if (!EqualsNoCase(s.name, section)) continue;
        for (Line& l : s.lines) {
            if (!l.isEntry || !EqualsNoCase(l.key, key)) continue;
            std::string raw = l.key + "=" + std::string(value);
            if (raw != l.raw) {
                l.raw = std::move(raw);
                l.value = std::string(value);
                if (changed) *changed = true;
            }
            return true;
        }
    }

    Line l;
    l.isEntry = true;
    l.key = std::string(key);
    l.value = std::string(value);
    l.raw = l.key + "=" + l.value;
    if (Section* s = FindSection(section)) {
        // New entries go after the last entry, before blank lines that separate sections.
        size_t pos = 0;
        for (size_t i = 0; i < s->lines.size(); ++i)
            if (s->lines[i].isEntry) pos = i + 1;
        s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(l));
    } else {
        Section added;
        added.name = std::string(section);
        added.header = "[" + added.name + "]";
        added.lines.push_back(std::move(l));
        sections_.push_back(std::move(added));
    }
    if (changed) *changed = true;
    return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key)
{
    section = Trim(section);
    key = Trim(key);
    bool removed = false;
    for (Section& s : sections_) {
        if (!EqualsNoCase(s.name, section)) continue;
        std::erase_if(s.lines, [&](const Line& l) {
            const bool hit = l.isEntry && EqualsNoCase(l.key, key);
            removed = removed || hit;
            return hit;
        });
    }
    return removed;
}

bool IniDocument::RemoveSection(std::string_view section)
{
    section = Trim(section);
    return std::erase_if(sections_, [&](const Section& s) { return EqualsNoCase(s.name, section); }) > 0;
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const
{
    section = Trim(section);
    std::vector<std::string> keys;
    for (const Section& s : sections_) {
        if (!EqualsNoCase(s.name, section)) continue;
        for (const Line& l : s.lines)
            if (l.isEntry) keys.push_back(l.key);
    }
    return keys;
}

} // namespace qrx::platform

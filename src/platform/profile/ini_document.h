// An INI file held in memory, parsed and written by the profile rules: sections and keys compare without case and keep the spelling of
// their first write, blanks around names and values are ignored, a value wrapped in a pair
// of matching quotes reads without them, order and unknown lines survive a rewrite.
//
// The parser works on a byte buffer (no disk access) so readers of outside bytes can be
// fuzzed. It never fails: whatever the bytes are, they become some document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrx::platform {

enum class IniEncoding {
    Utf16Le, // with or without a byte-order mark
    Utf16Be, // only with a byte-order mark
    Utf8,    // with or without a byte-order mark
    Ansi,    // Windows-1252 (bytes that are not valid UTF-8)
};

class IniDocument {
public:
    // Decides the encoding from the first bytes, decodes, splits lines at CR LF, LF or CR.
    static IniDocument Parse(std::string_view bytes);
    // Parses text that is already UTF-8 (no encoding detection).
    static IniDocument ParseText(std::string_view utf8);

    // The file's bytes: UTF-16LE, CR LF after every line. A byte-order mark is written when
    // the file had one, or when the first character is not ASCII (so that the encoding is
    // still recognised on the next read).
    std::string Serialize() const;
    // The same lines as UTF-8 text with CR LF.
    std::string SerializeText() const;

    // The value as the profile reader returns it, or none when the entry is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;

    // Sets the entry, creating the section and the entry (at the end) when missing. Returns
    // false and changes nothing when the names or the value could not be read back as
    // written (line breaks anywhere, "=" in a key, a key or section that would read as
    // something else). `changed` tells whether the document differs afterwards.
    bool Set(std::string_view section, std::string_view key, std::string_view value, bool* changed = nullptr);
    // Remove every occurrence; the result tells whether anything was removed.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

    // Names in file order (first spelling), for listings and tests.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    IniEncoding SourceEncoding() const { return encoding_; }
    bool HadByteOrderMark() const { return bom_; }

    static bool IsValidSectionName(std::string_view name);
    static bool IsValidKeyName(std::string_view key);
    static bool IsValidValue(std::string_view value);

private:
    struct Line {
        std::string raw; // the text written back
        bool isEntry = false;
        std::string key;   // trimmed key of an entry line
        std::string value; // text after the first "=" (untrimmed) of an entry line
    };
    struct Section {
        std::string name;   // trimmed name between the brackets
        std::string header; // the header line as written back
        std::vector<Line> lines;
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    void AddLine(std::string_view line);

    std::vector<Line> preamble_; // lines before the first section header
    std::vector<Section> sections_;
    IniEncoding encoding_ = IniEncoding::Utf16Le;
    bool bom_ = false;
};

} // namespace qrx::platform

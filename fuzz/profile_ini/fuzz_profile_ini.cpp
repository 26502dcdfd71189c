// The INI reader on arbitrary bytes: it must never crash, and what it writes back must read
// back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"

using qrx::platform::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);

    for (const std::string& section : doc.SectionNames())
        for (const std::string& key : doc.KeyNames(section)) {
            const auto value = doc.Get(section, key);
            if (!value) std::abort(); // every listed key can be read
            qrx::platform::ParseProfileInt(*value);
            qrx::platform::DecodeProfileBinary(*value);
        }

    // Writing and reading back keep every line.
    const std::string text = doc.SerializeText();
    if (IniDocument::ParseText(text).SerializeText() != text) std::abort();
    if (IniDocument::Parse(doc.Serialize()).SerializeText() != text) std::abort();

    // Edits on whatever was read: what is set reads back, what is removed is gone.
    const std::string_view half = bytes.substr(0, size / 2);
    if (doc.Set("Fuzz", "Key", half) && doc.Get("Fuzz", "Key") == std::nullopt) std::abort();
    if (!doc.SectionNames().empty()) {
        const std::string first = doc.SectionNames().front();
        doc.RemoveSection(first);
        if (doc.HasSection(first)) std::abort();
    }
    doc.Serialize();
    return 0;
}

// A long text gathered in chunks (the Data List's listing) and joined once at its size, so
// that it never grows by doubling. When the memory for the whole text is not there, the text
// keeps its beginning, as a listing that ran out of memory while it grew does.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace qrx {

// Joins `chunks`, then `text`, into `text`, freeing each chunk once it is copied; `chunks`
// ends empty. When `reserve(joined, size)` (std::string::reserve unless a test says otherwise)
// throws std::bad_alloc, the end goes first: the text after the chunks, then one chunk after
// another from the last, until the rest fits; the first chunk alone is kept without a copy.
// True when the text is whole, false when only its beginning was kept.
template <class Reserve>
bool JoinTextChunks(std::vector<std::string>& chunks, std::string& text, Reserve reserve)
{
    if (chunks.empty()) return true;
    bool withText = true;
    size_t keep = chunks.size();
    std::string joined;
    for (;;) {
        if (keep == 1 && !withText) {
            text = std::move(chunks[0]);
            chunks.clear();
            return false;
        }
        size_t size = withText ? text.size() : 0;
        for (size_t i = 0; i < keep; ++i) size += chunks[i].size();
        try {
            reserve(joined, size);
            break;
        } catch (const std::bad_alloc&) {}
        if (withText) {
            withText = false;
            std::string().swap(text);
        } else {
            std::string().swap(chunks[--keep]);
        }
    }
    for (size_t i = 0; i < keep; ++i) {
        joined += chunks[i];
        std::string().swap(chunks[i]);
    }
    if (withText) joined += text;
    text = std::move(joined);
    chunks.clear();
    return withText;
}

inline bool JoinTextChunks(std::vector<std::string>& chunks, std::string& text)
{
    return JoinTextChunks(chunks, text, [](std::string& s, size_t n) { s.reserve(n); });
}

} // namespace qrx

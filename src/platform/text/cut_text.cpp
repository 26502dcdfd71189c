#include "platform/text/cut_text.h"

#include "platform/text/codec.h"

namespace qrx::platform {

namespace {

// The fewest characters a cut keeps: a head, "..." and a tail that still read.
constexpr size_t kShortestCut = 8;

} // namespace

std::string CutInTheMiddle(const std::string& text, size_t limit)
{
    const size_t length = Utf8Length(text);
    if (length <= limit || limit < kShortestCut) return text;
    const size_t keep = limit - 3;
    const size_t front = keep / 2, back = keep - front;
    // The back part: the characters after the first length - back ones.
    const std::string lead = Utf8Prefix(text, length - back);
    return Utf8Prefix(text, front) + "..." + text.substr(lead.size());
}

std::string CutInTheMiddleToWidth(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& widthOf)
{
    const size_t length = Utf8Length(text);
    // A text no longer than the shortest cut is its own shortest cut: nothing to measure.
    if (length <= kShortestCut || widthOf(text) <= width) return text;
    // The width grows with the characters kept: the longest cut that fits, by halving.
    size_t fits = kShortestCut, tooLong = length;
    while (tooLong - fits > 1) {
        const size_t mid = fits + (tooLong - fits) / 2;
        if (widthOf(CutInTheMiddle(text, mid)) <= width) fits = mid;
        else tooLong = mid;
    }
    return CutInTheMiddle(text, fits);
}

} // namespace qrx::platform

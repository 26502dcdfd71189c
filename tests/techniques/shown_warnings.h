// The correction warnings a recorded parameter check showed, by number.
#pragma once

#include <vector>

#include "support/recording_message_box_host.h"
#include "techniques/adjust_messages.h"
#include "warning_texts.h"

namespace qrx::test {

using testing_support::RecordingHost;
using testing_support::ShownBox;

// The warning numbers shown, in order (0 for a box that is not a correction warning).
inline std::vector<int> ShownWarnings(const RecordingHost& host)
{
    std::vector<int> out;
    for (const ShownBox& b : host.Boxes()) {
        int n = 0;
        for (int i = 1; i < int(kExpectedWarnings.size()); ++i)
            if (b.caption == "Warning" && b.text == kExpectedWarnings[std::size_t(i)]) n = i;
        out.push_back(n);
    }
    return out;
}

} // namespace qrx::test

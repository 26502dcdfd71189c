// A message box host that records every beep and box, for the parameter check tests.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "techniques/adjust_messages.h"
#include "warning_texts.h"

namespace qrx::test {

struct ShownBox {
    bool beeped;   // a beep came right before the box
    std::string caption;
    std::string text;
    platform::MbIcon icon;
    bool operator==(const ShownBox&) const = default;
};

class RecordingHost : public platform::MessageBoxHost {
public:
    RecordingHost() { platform::SetMessageBoxHost(this); }
    ~RecordingHost() override { platform::SetMessageBoxHost(nullptr); }

    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back({pendingBeep, r.caption, r.text, r.icon});
        pendingBeep = false;
        return platform::MbResult::Ok;
    }
    void Beep() override
    {
        ++beeps;
        pendingBeep = true;
    }

    // The warning numbers shown, in order (0 for a box that is not a correction warning).
    std::vector<int> Warnings() const
    {
        std::vector<int> out;
        for (const ShownBox& b : boxes) {
            int n = 0;
            for (int i = 1; i < int(kExpectedWarnings.size()); ++i)
                if (b.caption == "Warning" && b.text == kExpectedWarnings[std::size_t(i)]) n = i;
            out.push_back(n);
        }
        return out;
    }

    std::vector<ShownBox> boxes;
    int beeps = 0;
    bool pendingBeep = false;
};

} // namespace qrx::test

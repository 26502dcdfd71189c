// Records the message boxes and beeps of the code under test. Installed for its lifetime;
// the host that was installed before comes back afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace qrx::testing_support {

// A box as the user met it: whether a beep came right before it, its caption, text and icon.
struct ShownBox {
    bool beeped;
    std::string caption;
    std::string text;
    platform::MbIcon icon;
    bool operator==(const ShownBox&) const = default;
};

class RecordingHost : public platform::MessageBoxHost {
public:
    RecordingHost() : previous_(platform::GetMessageBoxHost()) { platform::SetMessageBoxHost(this); }
    ~RecordingHost() override { platform::SetMessageBoxHost(previous_); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        shown.push_back(r);
        events.push_back('B');
        return platform::MbResult::Ok;
    }
    void Beep() override
    {
        ++beeps;
        events.push_back('b');
    }
    std::string LastText() const { return shown.empty() ? std::string() : shown.back().text; }
    std::string LastCaption() const { return shown.empty() ? std::string() : shown.back().caption; }

    // The boxes shown, each with whether a beep came right before it.
    std::vector<ShownBox> Boxes() const
    {
        std::vector<ShownBox> out;
        char previous = 0;
        std::size_t next = 0;
        for (char e : events) {
            if (e == 'B' && next < shown.size()) {
                const platform::MessageBoxRequest& r = shown[next++];
                out.push_back({previous == 'b', r.caption, r.text, r.icon});
            }
            previous = e;
        }
        return out;
    }
    void Clear()
    {
        shown.clear();
        events.clear();
        beeps = 0;
    }

    std::vector<platform::MessageBoxRequest> shown;
    std::string events; // 'b' a beep, 'B' a box, in order
    int beeps = 0;

private:
    platform::MessageBoxHost* previous_;
};

} // namespace qrx::testing_support

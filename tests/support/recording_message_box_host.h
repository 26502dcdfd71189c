// Records the message boxes and beeps of the code under test. Installed for its lifetime;
// the host that was installed before comes back afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace qrx::testing_support {

class RecordingHost : public platform::MessageBoxHost {
public:
    RecordingHost() : previous_(platform::GetMessageBoxHost()) { platform::SetMessageBoxHost(this); }
    ~RecordingHost() override { platform::SetMessageBoxHost(previous_); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        shown.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::string LastText() const { return shown.empty() ? std::string() : shown.back().text; }
    std::string LastCaption() const { return shown.empty() ? std::string() : shown.back().caption; }

    std::vector<platform::MessageBoxRequest> shown;
    int beeps = 0;

private:
    platform::MessageBoxHost* previous_;
};

} // namespace qrx::testing_support

// Shared set-up of the link tests: the process-wide port state reset, COM1 mapped to a
// device path, a recording message-box host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/serial_link.h"
#include "platform/ui/message_box.h"

namespace qrx::test {

class RecordingBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    std::vector<platform::MessageBoxRequest> boxes;
    int beeps = 0;
};

class LinkStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPortState();
        platform::SetMessageBoxHost(&boxes_);
    }
    void TearDown() override
    {
        platform::SetMessageBoxHost(nullptr);
        ResetPortState();
        g_hComPort.reset();
    }
    static void ResetPortState()
    {
        if (g_hComPort) g_hComPort->Close();
        g_nComPort = 1;
        g_bFastComPort = 1;
        g_bLinkOk = 0;
        g_bSkipNextPortOpen = 0;
        g_bFirstPortOpen = 1;
        SetComPortLookup({});
    }
    // COM1 (and only COM1) is `path`.
    static void MapCom1(const std::string& path)
    {
        SetComPortLookup([path](int port) { return port == 1 ? path : std::string("/nonexistent/qrx-port"); });
    }
    RecordingBoxes boxes_;
};

} // namespace qrx::test

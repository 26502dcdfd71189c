// The cell tests' fixture: the scripted host, a document, the fake clock of the emulator
// ports and the frames the emulated instrument received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "platform/scripted/scripted_host.h"

namespace qrx::test {

class CellTest : public EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        savedSettings_ = g_appSettings;
        host_.Install();
        doc_ = std::make_unique<CLbDoc>();
        doc_->m_nModel = kModelNumberWk00;
        RegisterDocumentCellCommands(target_, *doc_);
    }
    void TearDown() override
    {
        doc_.reset();
        g_appSettings = savedSettings_;
        EmulatorPortsTest::TearDown();
    }
    void Start(const char* model = "Wk00")
    {
        emulator::EmulatorOptions options;
        options.model = model;
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    std::vector<emulator::ReceivedFrame> AllFrames()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    // The frames once the emulator has read at least `n` of them.
    std::vector<emulator::ReceivedFrame> FramesAfter(size_t n)
    {
        EXPECT_TRUE(Eventually([&] { return AllFrames().size() >= n; })) << "waiting for " << n << " frames";
        return AllFrames();
    }
    std::vector<int> Codes(const std::vector<emulator::ReceivedFrame>& frames)
    {
        std::vector<int> codes;
        for (const auto& f : frames) codes.push_back(f.code);
        return codes;
    }
    emulator::InstrumentState State()
    {
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
    // Lets `ms` pass on the fake clock, then the prompt's timer fires.
    static platform::DialogScript& Tick(platform::DialogScript& s, uint32_t ms, test::PeerClock& clock)
    {
        return s.Do([&clock, ms](platform::Dialog&) { clock.Advance(ms); }).Timer(2);
    }

    CAppSettings savedSettings_;
    platform::ScriptedHost host_;
    platform::CommandTarget target_;
    std::unique_ptr<CLbDoc> doc_;
};

} // namespace qrx::test

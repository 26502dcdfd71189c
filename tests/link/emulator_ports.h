// Emulated instruments on pseudo-terminals mapped to COM numbers, a fake clock for the
// program side, and a port device that records speed changes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "link/link_fixture.h"
#include "link/protocol_constants.h"
#include "platform/clock/fake_clock.h"
#include "platform/serial/serial_device.h"

namespace qrx::test {

// Waits for the emulator thread to have done something; a bounded hand-over between threads,
// not a timed wait of the behaviour under test.
inline bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A port device that passes everything on and records the speed changes and the path opened.
class RecordingDevice final : public platform::SerialDevice {
public:
    explicit RecordingDevice(std::unique_ptr<platform::SerialDevice> inner) : inner_(std::move(inner)) {}
    bool Open(const std::string& path) override {
        const bool ok = inner_->Open(path);
        openPath = ok ? path : std::string();
        return ok;
    }
    bool Configure(int baud) override { return inner_->Configure(baud); }
    bool SetBaud(int baud) override {
        speedChanges.push_back(baud);
        return inner_->SetBaud(baud);
    }
    bool Purge() override { return inner_->Purge(); }
    int BytesQueued() override { return inner_->BytesQueued(); }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override { return inner_->ReadByte(byte, timeout_ms); }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override {
        return inner_->Read(buffer, capacity, count, timeout_ms);
    }
    bool Write(const uint8_t* data, size_t size, uint32_t timeout_ms, size_t* written = nullptr) override {
        return inner_->Write(data, size, timeout_ms, written);
    }
    void Close() override {
        inner_->Close();
        openPath.clear();
    }
    bool IsOpen() const override { return inner_->IsOpen(); }
    int Baud() const override { return inner_->Baud(); }
    const std::string& LastError() const override { return inner_->LastError(); }

    std::vector<int> speedChanges;
    std::string openPath;

private:
    std::unique_ptr<platform::SerialDevice> inner_;
};

// Link state reset, a fake clock, emulators on chosen COM numbers (every other number maps to
// a path that does not exist), and the recording port device.
class EmulatorPortsTest : public LinkStateTest {
protected:
    void SetUp() override {
        LinkStateTest::SetUp();
        clock_.SetRealPollMs(50);  // room for a loaded machine to schedule the emulator threads
        auto device = std::make_unique<RecordingDevice>(platform::CreateSerialDevice());
        device_ = device.get();
        g_hComPort = std::move(device);
        MapPorts();
    }
    void TearDown() override {
        for (auto& [port, emu] : emus_) emu->Stop();
        LinkStateTest::TearDown();
    }
    emulator::Emulator& StartEmulatorOn(int port, emulator::EmulatorOptions options = {}) {
        if (options.model == "Wk60") options.model = "Sm00";
        auto emu = std::make_unique<emulator::Emulator>(options);
        EXPECT_TRUE(emu->Start()) << emu->LastError();
        emulator::Emulator& ref = *emu;
        emus_[port] = std::move(emu);
        MapPorts();
        return ref;
    }
    void MapPorts() {
        std::map<int, std::string> paths;
        for (auto& [port, emu] : emus_) paths[port] = emu->DevicePath();
        SetComPortLookup([paths](int port) {
            const auto it = paths.find(port);
            return it != paths.end() ? it->second : std::string("/nonexistent/qrx-com") + std::to_string(port);
        });
    }
    std::string PathOf(int port) const { return emus_.at(port)->DevicePath(); }
    emulator::Emulator& Emu(int port) { return *emus_.at(port); }
    std::vector<uint8_t> Received(int port, size_t n) {
        EXPECT_TRUE(Eventually([&] { return Emu(port).BytesReceived() >= n; })) << "COM" << port;
        return Emu(port).ReceivedBytes();
    }
    template <typename F>
    auto OnInstrument(int port, F&& f) {
        return Emu(port).WithInstrument(std::forward<F>(f));
    }
    std::vector<uint8_t> Handshake(int model = kModelNumberSm00) const { return {kLinkSyncByte, IdentByteForModel(model)}; }

    platform::FakeClock clock_;
    platform::ScopedClock useClock_{clock_};
    RecordingDevice* device_ = nullptr;
    std::map<int, std::unique_ptr<emulator::Emulator>> emus_;
};

} // namespace qrx::test

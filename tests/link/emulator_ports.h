// Emulated instruments on pseudo-terminals mapped to COM numbers, a fake clock for the
// program side that lets the emulators settle before a wait runs out, and a port device that
// records speed changes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/loop_passes.h"
#include "link/link_fixture.h"
#include "link/peer_clock.h"
#include "link/protocol_constants.h"
#include "platform/serial/serial_device.h"

namespace qrx::test {

// What lets the stepped emulators catch up to the present fake time (set by the fixture
// while it has any): a hand-over that does not wait for a thread.
inline std::function<void()>& SettleSteppedPeers()
{
    static std::function<void()> settle;
    return settle;
}

// Waits for the emulator to have done something: a stepped one is run up to the present
// fake time; a threaded one is followed pass by pass of its loop (each pass reads, answers and
// sends what is due), so the wait keeps the emulator's pace, not a duration. A condition that
// has not come after kEventuallyPasses passes of a running emulator ends a broken test; with no
// loop thread running nothing more can happen, and the condition is taken as it stands.
inline constexpr uint64_t kEventuallyPasses = 5000;
inline bool Eventually(const std::function<bool()>& done)
{
    uint64_t seen = emulator::LoopPassCount();
    for (uint64_t pass = 0; pass < kEventuallyPasses; ++pass) {
        if (SettleSteppedPeers()) SettleSteppedPeers()();
        if (done()) return true;
        if (!emulator::WaitForLoopPass(seen)) break;
    }
    if (SettleSteppedPeers()) SettleSteppedPeers()();
    return done();
}

// A port device that passes everything on and records the speed changes, the path opened and,
// for every path, the bytes written and the bytes taken in (read, or dropped by a purge or a
// close), so that a test clock can tell when the peer on that path has nothing more to say.
class RecordingDevice final : public platform::SerialDevice {
public:
    explicit RecordingDevice(std::unique_ptr<platform::SerialDevice> inner) : inner_(std::move(inner)) {}
    bool Open(const std::string& path) override
    {
        const bool ok = inner_->Open(path);
        openPath = ok ? path : std::string();
        return ok;
    }
    bool Configure(int baud) override { return inner_->Configure(baud); }
    bool SetBaud(int baud) override
    {
        speedChanges.push_back(baud);
        return inner_->SetBaud(baud);
    }
    bool Purge() override
    {
        if (beforeDrop) beforeDrop();
        Drain();
        return inner_->Purge();
    }
    int BytesQueued() override { return inner_->BytesQueued(); }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        const platform::ReadResult r = inner_->ReadByte(byte, timeout_ms);
        if (r == platform::ReadResult::Ok) ++taken_[openPath];
        return r;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        const platform::ReadResult r = inner_->Read(buffer, capacity, count, timeout_ms);
        taken_[openPath] += count;
        return r;
    }
    bool Write(const uint8_t* data, size_t size, uint32_t timeout_ms, size_t* written = nullptr) override
    {
        size_t done = 0;
        const bool ok = inner_->Write(data, size, timeout_ms, &done);
        written_[openPath] += done;
        if (written) *written = done;
        if (onWrite) onWrite();
        return ok;
    }
    void Close() override
    {
        if (beforeDrop) beforeDrop();
        Drain();
        inner_->Close();
        openPath.clear();
    }
    uint64_t WrittenTo(const std::string& path) const
    {
        const auto it = written_.find(path);
        return it == written_.end() ? 0 : it->second;
    }
    uint64_t TakenFrom(const std::string& path) const
    {
        const auto it = taken_.find(path);
        return it == taken_.end() ? 0 : it->second;
    }
    // A new peer on `path` (a pseudo-terminal's name is reused): its counts start afresh.
    void Forget(const std::string& path)
    {
        written_.erase(path);
        taken_.erase(path);
    }
    bool IsOpen() const override { return inner_->IsOpen(); }
    int Baud() const override { return inner_->Baud(); }
    const std::string& LastError() const override { return inner_->LastError(); }

    std::vector<int> speedChanges;
    std::string openPath;
    // Called after every write (a test clock can let the instrument's time pass with it).
    std::function<void()> onWrite;
    // Called before a purge or a close drops what has come in (a test can let bytes still
    // crossing the line arrive first, so that the counts hold what was dropped).
    std::function<void()> beforeDrop;

    // Takes and drops what has come in on the open path, as a purge would.
    void DropWaiting() { Drain(); }

private:
    // Counts what a purge or a close is about to drop.
    void Drain()
    {
        if (!inner_->IsOpen()) return;
        uint8_t b = 0;
        while (inner_->ReadByte(b, 0) == platform::ReadResult::Ok) ++taken_[openPath];
    }

    std::unique_ptr<platform::SerialDevice> inner_;
    std::map<std::string, uint64_t> written_, taken_;
};

// True when the emulator has read every byte the program wrote to it, owes no answer and the
// program has taken every byte it sent.
inline bool EmulatorSettled(const emulator::Emulator& emu, const RecordingDevice& device)
{
    if (emu.HungUp()) return true; // nothing will ever answer again
    const emulator::Emulator::WireCounts c = emu.Counts();
    const std::string& path = emu.DevicePath();
    return !c.busy && c.received >= device.WrittenTo(path) && c.sent <= device.TakenFrom(path);
}

// Link state reset, a fake clock, emulators on chosen COM numbers (every other number maps to
// a path that does not exist), and the recording port device.
class EmulatorPortsTest : public LinkStateTest {
protected:
    void SetUp() override
    {
        LinkStateTest::SetUp();
        auto device = std::make_unique<RecordingDevice>(platform::CreateSerialDevice());
        device_ = device.get();
        g_hComPort = std::move(device);
        clock_.SetSettled([this] {
            for (auto& [port, emu] : emus_)
                if (emu->DevicePath() == device_->openPath) return EmulatorSettled(*emu, *device_);
            return true; // no emulator on the open port: nothing will answer
        });
        MapPorts();
    }
    void TearDown() override
    {
        SettleSteppedPeers() = nullptr;
        clock_.SetCrossing(nullptr);
        device_->beforeDrop = nullptr;
        for (auto& [port, emu] : emus_) emu->Stop();
        LinkStateTest::TearDown();
    }
    emulator::Emulator& StartEmulatorOn(int port, emulator::EmulatorOptions options = {})
    {
        return StartOn(port, std::move(options), false);
    }
    // An emulator without its own thread, run in step with the fake clock: its time is the
    // program's, so a stream of values and the program's waits keep one pace on any machine.
    // Its bytes move only while the program waits or sleeps on the clock (or Settle runs it).
    emulator::Emulator& StartSteppedEmulatorOn(int port, emulator::EmulatorOptions options = {})
    {
        return StartOn(port, std::move(options), true);
    }
    // Lets the stepped emulators catch up to the present fake time.
    void Settle()
    {
        for (auto& [p, e] : emus_)
            if (stepped_.count(e.get())) e->StepTo(clock_.Now());
    }
    emulator::Emulator& StartOn(int port, emulator::EmulatorOptions options, bool stepped)
    {
        auto emu = std::make_unique<emulator::Emulator>(options);
        EXPECT_TRUE(stepped ? emu->StartStepped() : emu->Start()) << emu->LastError();
        if (stepped) stepped_.insert(emu.get());
        else stepped_.erase(emu.get());
        device_->Forget(emu->DevicePath());
        emulator::Emulator& ref = *emu;
        emus_[port] = std::move(emu);
        // The clock steps the instruments while any runs in step; threaded ones alone are
        // waited for until they settle.
        bool anyStepped = false;
        for (auto& [p, e] : emus_) anyStepped = anyStepped || stepped_.count(e.get()) > 0;
        if (anyStepped) {
            clock_.SetPeerStep([this](uint32_t now) {
                for (auto& [p, e] : emus_)
                    if (stepped_.count(e.get())) e->StepTo(now);
            });
            SettleSteppedPeers() = [this] { Settle(); };
            clock_.SetCrossing([this] { return Crossing(); });
            device_->beforeDrop = [this] { LetDroppedBytesArrive(); };
        } else {
            clock_.SetPeerStep(nullptr);
            SettleSteppedPeers() = nullptr;
            clock_.SetCrossing(nullptr);
            device_->beforeDrop = nullptr;
        }
        MapPorts();
        return ref;
    }
    // The stepped emulator on the open port, or null.
    emulator::Emulator* SteppedOnOpenPort()
    {
        for (auto& [p, e] : emus_)
            if (stepped_.count(e.get()) && e->DevicePath() == device_->openPath && !e->HungUp() &&
                !e->StopRequested())
                return e.get();
        return nullptr;
    }
    // True while bytes are on their way across the pseudo-terminal between the program and the
    // stepped emulator on the open port: the program wrote more than the emulator has read, or
    // the emulator wrote what the program has neither taken nor can yet read.
    bool Crossing()
    {
        emulator::Emulator* e = SteppedOnOpenPort();
        if (!e) return false;
        const emulator::Emulator::WireCounts c = e->Counts();
        const std::string& path = device_->openPath;
        if (c.received < device_->WrittenTo(path)) return true;
        return c.sent > device_->TakenFrom(path) && device_->IsOpen() && device_->BytesQueued() <= 0;
    }
    // Before a purge or a close: every byte the stepped emulator has written arrives and is
    // counted as dropped, so none is left crossing to be lost by the kernel's flush.
    void LetDroppedBytesArrive()
    {
        emulator::Emulator* e = SteppedOnOpenPort();
        if (!e || !device_->IsOpen()) return;
        const std::string path = device_->openPath;
        PeerClock::Await([&] { return device_->TakenFrom(path) >= e->Counts().sent || e->HungUp() || e->StopRequested(); },
                         [&] {
                             std::this_thread::yield();
                             device_->DropWaiting();
                         });
    }
    void MapPorts()
    {
        std::map<int, std::string> paths;
        for (auto& [port, emu] : emus_) paths[port] = emu->DevicePath();
        SetComPortLookup([paths](int port) {
            const auto it = paths.find(port);
            return it != paths.end() ? it->second : std::string("/nonexistent/qrx-com") + std::to_string(port);
        });
    }
    std::string PathOf(int port) const { return emus_.at(port)->DevicePath(); }
    // Waits until the emulator on `port` has read and handled every byte the program wrote
    // to it.
    bool CaughtUp(int port)
    {
        return Eventually([&] { return Emu(port).Counts().received >= device_->WrittenTo(PathOf(port)); });
    }
    emulator::Emulator& Emu(int port) { return *emus_.at(port); }
    std::vector<uint8_t> Received(int port, size_t n)
    {
        EXPECT_TRUE(Eventually([&] { return Emu(port).BytesReceived() >= n; })) << "COM" << port;
        return Emu(port).ReceivedBytes();
    }
    template <typename F>
    auto OnInstrument(int port, F&& f)
    {
        return Emu(port).WithInstrument(std::forward<F>(f));
    }
    std::vector<uint8_t> Handshake(int model = kModelNumberSm00) const
    {
        return {kLinkSyncByte, IdentByteForModel(model)};
    }

    PeerClock clock_;
    platform::ScopedClock useClock_{clock_};
    RecordingDevice* device_ = nullptr;
    std::map<int, std::unique_ptr<emulator::Emulator>> emus_;
    std::set<const emulator::Emulator*> stepped_;
};

} // namespace qrx::test

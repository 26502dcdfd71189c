// A scripted client of the emulator's probe stage over the pseudo-terminal: it starts the
// emulator with the given options, opens its terminal and builds every byte of the link check
// and the frames by hand (nothing of the program), reads the answers and looks into the stage.
//
// The emulator runs in step with the client's fake clock: one fake millisecond is `timeScale`
// milliseconds of the instrument's time, and time moves only while the client waits on the
// line. Every wait, a time-out and a stretch of silence included, is fake time, so a loaded
// machine changes nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/probe_stage.h"
#include "link/emulator_ports.h"
#include "link/peer_clock.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/serial/serial_device.h"

namespace qrx::emulator {

using Bytes = std::vector<uint8_t>;

class ProbeClient {
public:
    // The link checks announce the model of `o`; Quiet() waits `quietMs` of fake time for
    // silence.
    ProbeClient(EmulatorOptions o, uint32_t quietMs) : quietMs_(quietMs)
    {
        ident_ = IdentByteForModel(FindModelByName(o.model)->number);
        emu_ = std::make_unique<Emulator>(std::move(o));
        started_ = emu_->StartStepped();
        auto device = std::make_unique<test::RecordingDevice>(platform::CreateSerialDevice());
        device_ = device.get();
        port_ = std::move(device);
        clock_.SetPeerStep([this](uint32_t now) { StepTo(now); });
        opened_ = started_ && port_->Open(emu_->DevicePath()) && port_->Configure(115200);
    }
    bool Ready() const { return opened_; }
    Emulator& Emu() { return *emu_; }
    // The stage and the instrument's time, once it has caught up with what the client wrote.
    template <typename F>
    auto Stage(F&& f)
    {
        StepTo(clock_.Now());
        return emu_->WithInstrument([&](Instrument& i) { return f(ProbeStageOf(i)); });
    }
    double NowMs()
    {
        StepTo(clock_.Now());
        return emu_->WithInstrument([](Instrument& i) { return i.NowMs(); });
    }

    void Write(const Bytes& b) { ASSERT_TRUE(port_->Write(b.data(), b.size(), 5000)); }
    // Link check, then the code, the count and the words, low bytes first (count -1: a bare
    // code; -2: the number of words).
    void Frame(uint16_t code, const std::vector<uint16_t>& words, int count = -2)
    {
        Write({kLinkSyncByte});
        EXPECT_EQ(Read(1), Bytes{kLinkSyncByte});
        Write({ident_});
        EXPECT_EQ(Read(1), Bytes{kLinkAckByte});
        if (count == -2) count = static_cast<int>(words.size());
        Bytes b{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
        if (count >= 0) {
            b.push_back(static_cast<uint8_t>(count & 0xFF));
            b.push_back(static_cast<uint8_t>(count >> 8));
        }
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        Write(b);
    }
    Bytes Read(size_t n, uint32_t timeoutMs = 3000)
    {
        Bytes out;
        while (out.size() < n) {
            uint8_t b = 0;
            if (port_->ReadByte(b, timeoutMs) != platform::ReadResult::Ok) break;
            out.push_back(b);
        }
        return out;
    }
    // Nothing arrives within `ms`.
    bool Quiet(uint32_t ms)
    {
        uint8_t b = 0;
        return port_->ReadByte(b, ms) == platform::ReadResult::TimedOut;
    }
    bool Quiet() { return Quiet(quietMs_); }
    uint32_t Word()
    {
        const Bytes b = Read(2);
        return b.size() == 2 ? static_cast<uint32_t>(b[0] | (b[1] << 8)) : 0xFFFFFFFFu;
    }
    // A little-endian answer of `bytes` bytes.
    uint64_t UInt(int bytes)
    {
        const Bytes b = Read(static_cast<size_t>(bytes));
        uint64_t v = 0;
        for (size_t k = b.size(); k-- > 0;) v = v * 256 + b[k];
        return v;
    }
    // The two words of 134 on `axis`.
    std::pair<uint32_t, uint32_t> Position(uint16_t axis)
    {
        Frame(134, {axis});
        const uint32_t a = Word();
        return {a, Word()};
    }

private:
    // The instrument does what is due at fake time `now`. The pseudo-terminal hands bytes over
    // on the kernel's time, so before the client looks at the line the instrument has read
    // every byte the client wrote and the client's end holds every byte the instrument sent.
    void StepTo(uint32_t now)
    {
        emu_->StepTo(now);
        test::PeerClock::Await([this] { return LineCaughtUp(); }, [this, now] {
            std::this_thread::yield();
            emu_->StepTo(now);
        });
    }
    bool LineCaughtUp()
    {
        if (emu_->HungUp() || !port_->IsOpen()) return true;
        const Emulator::WireCounts c = emu_->Counts();
        const std::string& path = emu_->DevicePath();
        const int queued = port_->BytesQueued();
        return c.received >= device_->WrittenTo(path) &&
               c.sent <= device_->TakenFrom(path) + static_cast<uint64_t>(queued > 0 ? queued : 0);
    }

    test::PeerClock clock_;
    platform::ScopedClock useClock_{clock_};
    std::unique_ptr<Emulator> emu_;
    std::unique_ptr<platform::SerialDevice> port_;
    test::RecordingDevice* device_ = nullptr;
    uint8_t ident_ = 0;
    uint32_t quietMs_;
    bool started_ = false, opened_ = false;
};

// Position in um of the 134 words A, N with the period P (nm): ((A - 32768) / 2 + N' P) / 1000,
// N' the signed N; halved for stepper type 2.
inline double PositionUm(uint32_t a, uint32_t n, double period = 16000, int type = 0)
{
    const double periods = n > 32767 ? static_cast<double>(n) - 65536.0 : static_cast<double>(n);
    const double um = ((static_cast<double>(a) - 32768.0) / 2.0 + periods * period) / 1000.0;
    return type == 2 ? um / 2.0 : um;
}
inline double PositionUm(std::pair<uint32_t, uint32_t> w, double period, int type)
{
    return PositionUm(w.first, w.second, period, type);
}

} // namespace qrx::emulator

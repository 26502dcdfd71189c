// The run engine's data readers fed an arbitrary instrument: whatever the line delivers -
// bytes, pauses of any length, a hang-up - every read must end within its deadline, return a
// value its width can hold, and a lost link must be reported once.
//
// Input: byte 0 picks the widths of the reads (3 bits per read, cycled) and the data interval;
// the rest is the line: 0xFE n is a silence of n x 100 ms, 0xFD a hang-up, any other byte
// arrives as it is (0xFC b delivers b itself, so every value can arrive).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "document/lb_doc.h"
#include "link/serial_link.h"
#include "platform/clock/fake_clock.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"

namespace {

using namespace qrx;

class ScriptPort final : public platform::SerialDevice {
public:
    struct Item {
        int byte; // -1 a silence of `ms`, -2 a hang-up
        uint32_t ms;
    };
    std::deque<Item> script;
    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return !script.empty() && script.front().byte >= 0 ? 1 : 0; }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        platform::Clock& clock = platform::GetClock();
        if (script.empty()) {
            clock.Sleep(timeout_ms);
            return platform::ReadResult::TimedOut;
        }
        Item& it = script.front();
        if (it.byte == -2) return platform::ReadResult::HungUp;
        if (it.byte == -1) {
            const uint32_t step = it.ms < timeout_ms ? it.ms : timeout_ms;
            clock.Sleep(step);
            it.ms -= step;
            if (it.ms == 0) script.pop_front();
            return platform::ReadResult::TimedOut;
        }
        byte = static_cast<uint8_t>(it.byte);
        script.pop_front();
        return platform::ReadResult::Ok;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        count = 0;
        if (capacity == 0) return platform::ReadResult::Ok;
        const platform::ReadResult r = ReadByte(buffer[0], timeout_ms);
        if (r == platform::ReadResult::Ok) count = 1;
        return r;
    }
    bool Write(const uint8_t*, size_t size, uint32_t, size_t* written) override
    {
        if (written) *written = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    std::string error_;
};

class CountingBoxes final : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest&) override
    {
        ++shown;
        return platform::MbResult::Ok;
    }
    void Beep() override {}
    int shown = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    CountingBoxes boxes;
    platform::SetMessageBoxHost(&boxes);
    ClearRunControlFlags();

    auto port = std::make_unique<ScriptPort>();
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            port->script.push_back({-1, static_cast<uint32_t>(data[++i]) * 100u});
        } else if (data[i] == 0xFD) {
            port->script.push_back({-2, 0});
        } else if (data[i] == 0xFC && i + 1 < size) {
            port->script.push_back({data[++i], 0});
        } else {
            port->script.push_back({data[i], 0});
        }
    }
    g_hComPort = std::move(port);

    {
        CRunEngine e;
        e.ExpectDataEvery(static_cast<float>(data[0] & 7)); // 0..7 s between values
        const uint32_t perByte = e.m_nDataSilenceMs;
        for (int k = 0; k < 64 && !e.m_block.I(172); ++k) {
            const uint32_t t0 = clock.Now();
            const int kind = ((data[0] >> 3) + k) % 6;
            float v = 0;
            float limit = 0;
            int bytes = 1;
            switch (kind) {
            case 0:
                v = static_cast<float>(e.ReadByte());
                limit = 255.0f;
                break;
            case 1:
                v = e.ReadUInt16();
                limit = 65535.0f;
                bytes = 2;
                break;
            case 2:
                v = e.ReadUInt24();
                limit = 16777215.0f;
                bytes = 3;
                break;
            case 3:
                v = e.ReadUInt32();
                limit = 4294967296.0f;
                bytes = 4;
                break;
            case 4:
                v = e.ReadUInt40();
                limit = 1099511627776.0f;
                bytes = 5;
                break;
            default:
                v = e.ReadUInt48();
                limit = 281474976710656.0f;
                bytes = 6;
                break;
            }
            if (!(v >= 0.0f && v <= limit)) std::abort();
            if (clock.Now() - t0 > static_cast<uint32_t>(bytes) * perByte + 250u) std::abort();
        }
        if (boxes.shown > 1) std::abort();
        if (e.m_bLinkLost && boxes.shown != 1) std::abort();
    }
    g_hComPort.reset();
    platform::SetMessageBoxHost(nullptr);
    return 0;
}

#include "emulator/wire_parser.h"

#include <algorithm>

#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

void WireParser::Reset()
{
    state_ = State::Idle;
    raw_ = nullptr;
    pending_.clear();
    counts_.clear();
    codeBytes_ = 0;
    wordsLeft_ = 0;
    haveLowByte_ = false;
    frame_ = {};
}

void WireParser::Feed(uint8_t byte, uint64_t now_ms)
{
    // A byte that is here settles an open count window by its value, however late it is read
    // (the reader may have been held up while the byte waited in the queue): only silence,
    // seen by Tick, makes the code a bare one.
    if (state_ != State::Count) Tick(now_ms);
    lastByteMs_ = now_ms;
    Route(byte, now_ms);
}

void WireParser::Route(uint8_t byte, uint64_t now_ms)
{
    if (raw_) {
        // The consumer may install a successor; keep it only when it installed none.
        auto consumer = std::move(raw_);
        raw_ = nullptr;
        if (!consumer(byte) && !raw_) raw_ = std::move(consumer);
        return;
    }
    Parse(byte, now_ms);
}

void WireParser::Tick(uint64_t now_ms)
{
    if (state_ == State::Count && now_ms - codeDoneMs_ >= kCountWindowMs) {
        // Nothing (or no valid count) followed in time: the code came alone.
        std::vector<uint8_t> again;
        again.swap(pending_);
        Dispatch();
        for (uint8_t b : again) Route(b, now_ms);
        return;
    }
    if ((state_ == State::Code || state_ == State::Words) && now_ms - lastByteMs_ >= kFrameGapMs) {
        // A link check that no frame followed (the program only asked whether the instrument
        // is there) was whole: nothing of a frame has come, so nothing is dropped.
        const bool frameBegun = state_ == State::Words || codeBytes_ > 0;
        Reset();
        if (frameBegun) events_.OnDropped("the sender fell silent inside a frame");
    }
}

void WireParser::Dispatch()
{
    const ReceivedFrame frame = std::move(frame_);
    state_ = State::Idle;
    frame_ = {};
    pending_.clear();
    events_.OnFrame(frame);
}

void WireParser::Parse(uint8_t byte, uint64_t now_ms)
{
    switch (state_) {
    case State::Idle:
        if (byte == kLinkSyncByte) {
            state_ = State::Ident;
            events_.OnSync();
        } else if (IsControlByte(byte)) {
            events_.OnControl(byte);
        } else {
            events_.OnStray(byte);
        }
        return;
    case State::Ident:
        if (byte == kLinkSyncByte) { // the program started the check afresh
            events_.OnSync();
            return;
        }
        if (events_.OnIdent(byte)) {
            state_ = State::Code;
            codeBytes_ = 0;
        } else {
            state_ = State::Idle;
        }
        return;
    case State::Code:
        if (codeBytes_ == 0) {
            // No command code has the sync byte as its low byte (every code is below it), so a
            // sync here means the program gave up on the acknowledge and checks again.
            if (byte == kLinkSyncByte) {
                state_ = State::Ident;
                events_.OnSync();
                return;
            }
            codeLow_ = byte;
            codeBytes_ = 1;
            return;
        }
        frame_ = {};
        frame_.code = static_cast<uint16_t>(codeLow_ | (byte << 8));
        counts_ = PayloadCountsOfAnySender(frame_.code);
        events_.AddCounts(frame_.code, counts_);
        // The piezo DAC words: 63, 64 and 65 followed by one word.
        if (frame_.code >= CMD_QUERY_HARDWARE_OPTION && frame_.code <= CMD_OPTION_MODULE_OFF &&
            std::find(counts_.begin(), counts_.end(), 1) == counts_.end())
            counts_.insert(std::upper_bound(counts_.begin(), counts_.end(), 1), 1);
        if (counts_.empty()) {
            Dispatch();
            return;
        }
        state_ = State::Count;
        codeDoneMs_ = now_ms;
        pending_.clear();
        return;
    case State::Count: {
        pending_.push_back(byte);
        if (pending_.size() < 2) return;
        const uint16_t n = static_cast<uint16_t>(pending_[0] | (pending_[1] << 8));
        if (std::find(counts_.begin(), counts_.end(), n) == counts_.end()) {
            std::vector<uint8_t> again;
            again.swap(pending_);
            Dispatch();
            for (uint8_t b : again) Route(b, now_ms);
            return;
        }
        pending_.clear();
        frame_.hasCount = true;
        frame_.words.reserve(n);
        wordsLeft_ = n;
        haveLowByte_ = false;
        if (n == 0) Dispatch();
        else state_ = State::Words;
        return;
    }
    case State::Words:
        if (!haveLowByte_) {
            lowByte_ = byte;
            haveLowByte_ = true;
            return;
        }
        haveLowByte_ = false;
        frame_.words.push_back(static_cast<uint16_t>(lowByte_ | (byte << 8)));
        if (--wordsLeft_ == 0) Dispatch();
        return;
    }
}

} // namespace qrx::emulator

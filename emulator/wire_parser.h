// The instrument's reading of the wire: a byte-at-a-time state machine with no I/O of its own.
//
// Idle, it takes the link check's sync byte (and reports it, so the instrument can echo it),
// the run-control bytes, or stray bytes. After a sync it takes one identification byte; when
// the instrument accepts it, a command frame follows: the code word and, when any sender gives
// the code a payload, the count word and the words. The wire does not say which sender wrote a
// frame, so for a code that some sender sends with a count the parser waits up to
// kCountWindowMs for the next two bytes: when they form one of the code's counts the frame has
// a payload, otherwise the code came alone and those bytes are read afresh.
//
// Every time is a caller's millisecond count; Tick() lets the windows run out between bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qrx::emulator {

struct ReceivedFrame {
    uint16_t code = 0;
    bool hasCount = false;
    std::vector<uint16_t> words;
};

class WireEvents {
public:
    virtual ~WireEvents() = default;
    virtual void OnSync() = 0;
    // True when the identification names this instrument (a frame follows).
    virtual bool OnIdent(uint8_t ident) = 0;
    virtual void OnFrame(const ReceivedFrame& frame) = 0;
    virtual void OnControl(uint8_t byte) = 0;
    virtual void OnStray(uint8_t byte) = 0;
    // A partial frame was given up (the sender fell silent in the middle of it). A link check
    // that no code byte followed is no partial frame: the parser goes back to idle silently.
    virtual void OnDropped(const char* why) = 0;
    // Further counts to read after `code` beyond every sender's table (none by default).
    virtual void AddCounts(uint16_t, std::vector<uint16_t>&) {}
};

class WireParser {
public:
    static constexpr uint64_t kCountWindowMs = 30;
    static constexpr uint64_t kFrameGapMs = 2000;

    explicit WireParser(WireEvents& events) : events_(events) {}

    void Feed(uint8_t byte, uint64_t now_ms);
    void Tick(uint64_t now_ms);
    // Bytes go to `consumer` (before any parsing) until it returns true. For data that follows
    // a frame or a control byte outside any count: sine tables, program bytes, a bias word.
    void SetRawConsumer(std::function<bool(uint8_t)> consumer) { raw_ = std::move(consumer); }
    bool HasRawConsumer() const { return static_cast<bool>(raw_); }
    // Back to idle, dropping any partial frame and raw consumer.
    void Reset();
    bool Idle() const { return state_ == State::Idle && !raw_; }
    // A code came that some sender follows with a count: the next bytes, or silence, decide.
    bool AwaitingCount() const { return state_ == State::Count; }
    // Inside an acknowledged frame or raw data: past the link check of an exchange.
    bool InsideFrame() const
    {
        return raw_ || state_ == State::Code || state_ == State::Count || state_ == State::Words;
    }

private:
    enum class State { Idle, Ident, Code, Count, Words };

    void Route(uint8_t byte, uint64_t now_ms);
    void Parse(uint8_t byte, uint64_t now_ms);
    void Dispatch();

    WireEvents& events_;
    State state_ = State::Idle;
    std::function<bool(uint8_t)> raw_;
    uint64_t lastByteMs_ = 0;
    uint64_t codeDoneMs_ = 0;
    uint8_t codeLow_ = 0;
    int codeBytes_ = 0;
    std::vector<uint16_t> counts_;
    std::vector<uint8_t> pending_; // bytes of a count word not yet decided
    size_t wordsLeft_ = 0;
    bool haveLowByte_ = false;
    uint8_t lowByte_ = 0;
    ReceivedFrame frame_;
};

} // namespace qrx::emulator

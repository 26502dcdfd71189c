// The instrument command frame and its senders.
//
// On the wire, after a successful link check: the 16-bit command code, then, for the codes in
// the sending component's own payload table, a 16-bit word count and that many 16-bit words;
// all words low byte first, no checksum, no terminator. Each sender has its own payload table
// (data, below) and its own link-check policy: the command object and the run engine retry a
// failed check up to 10 times, 200 ms apart, pumping events; the others check once.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "link/instr_command_code.h"
#include "link/serial_link.h"

namespace qrx {

// The components that send command frames, each with its own payload table.
enum class CommandSender {
    CommandObject,    // CInstrCommand::SendCommand
    RunEngine,        // CRunEngine::SendCommand
    HardwareTest,     // CTestSmD::SendCommand
    Document,         // CLbDoc::SendInstrumentCommand
    Download,         // CDownld::SendCommand
    Stepper,          // CStepper::SendCommand and CStepper2's twin
    Stage,            // CZaber::SendInstruction
    DacMultiChannel,  // CDacMuB::SendCommand
    CellDialog,       // the own sender of the cell dialogs that drive the switches themselves
    IrDialog,         // CIrComp::SendCommand, the iR compensation test
    ProbeControl,     // CProbeSm2C::SendCommand, the generation-C probe control with the piezo stage
    ProbeControlSm00, // CProbeSmC::SendCommand, the generation-C stepper-only probe control
    ProbeControlB,    // CProbeSmB::SendCommand, the generation-B probe control (stage chain behind 73)
    MotorTest,        // CMptestSmB::SendCommand, the generation-B motor and piezo test
    ProbeControlA,    // CProbe::SendCommand, the first-generation probe control (inchworm motors)
};

struct PayloadEntry {
    uint16_t code;
    uint16_t count;
};

inline constexpr int kBareCode = -1;
inline constexpr int kLinkCheckRetries = 10;
inline constexpr uint32_t kLinkRetryWaitMs = 200;

// The sender's payload table, in ascending code order.
std::span<const PayloadEntry> PayloadTable(CommandSender sender);
// The count word the sender sends after `code`, or kBareCode when the code goes out alone.
int PayloadCount(CommandSender sender, uint16_t code);
// How many further link checks the sender makes after a failed one (10 or 0).
int LinkCheckRetries(CommandSender sender);
// Every count any sender puts after `code`, ascending, without repeats; empty when no sender
// gives the code a payload. The emulator reads frames with this.
std::vector<uint16_t> PayloadCountsOfAnySender(uint16_t code);

// A sender's 32-bit value as a wire word: its low 16 bits (65536 goes out as 0).
inline uint16_t WireWord(int64_t value) { return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF); }

struct InstrCommandFrame {
    uint16_t code = 0;
    bool hasCount = false;       // false: the code word alone
    std::vector<uint16_t> words; // the payload (its size is the count word)

    // The bytes after the link check: code, count, words, each low byte first.
    std::vector<uint8_t> Bytes() const;

    // The frame `sender` sends for `code`, with `values` as the payload in the sender's order.
    // The count is the table's constant: missing values go out as 0, extra ones are dropped.
    static InstrCommandFrame Build(CommandSender sender, uint16_t code, std::span<const int64_t> values);
};

// The motorized-stage instruction: code 73 with the count 3 and the words b1 + 256*b2,
// b3 + 256*b4, b5 + 256*b6, so the six bytes go out in their own order; any other code alone.
InstrCommandFrame StageInstructionFrame(uint16_t code, const std::array<uint8_t, 6>& bytes);

// The link check with the sender's retry policy (one check alone when `retry` is false); 1
// when a check succeeded.
int LinkCheckForSender(CSerialLink& link, CommandSender sender, bool retry = true);
// Link check (with the sender's retries unless `retry` is false) then the frame's bytes. 1
// when the check succeeded and every byte went out; 0 when every check failed (nothing
// written) or a write failed.
int SendFrame(CSerialLink& link, CommandSender sender, const InstrCommandFrame& frame, bool retry = true);
int SendCommand(CSerialLink& link, CommandSender sender, uint16_t code, std::span<const int64_t> values = {},
                bool retry = true);
inline int SendCommand(CSerialLink& link, CommandSender sender, uint16_t code, std::initializer_list<int64_t> values)
{
    return SendCommand(link, sender, code, std::span<const int64_t>(values.begin(), values.size()));
}
// CZaber::SendInstruction: one check without retry, then StageInstructionFrame(code, bytes).
int SendStageInstruction(CSerialLink& link, uint16_t code, const std::array<uint8_t, 6>& bytes);

} // namespace qrx

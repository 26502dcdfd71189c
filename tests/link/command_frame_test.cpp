// Framing of every sender's payload table, without a port.
#include <gtest/gtest.h>

#include <vector>

#include "link/command_frame.h"

namespace qrx {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks how a sender and a command code decide the shape of a frame, and the exact bytes that
// result. PayloadTable gives a sender's entries and PayloadCount looks up one code in them;
// InstrCommandFrame::Build then uses that count, not the number of values passed in, to lay out
// the code, the count word and the payload. The tests follow that order: the tables first, then
// the lookups, then the serialized bytes, with the stage instruction and the union over senders at
// the end. They share no state and can run in any order.
TEST(PayloadTables, AreStrictlyAscendingSoLookupsFindEveryEntry)
{
    // The list is written by hand, so a sender missing from it gets no order check here.
    for (CommandSender s :
         {CommandSender::CommandObject, CommandSender::RunEngine, CommandSender::HardwareTest, CommandSender::Document,
          CommandSender::Download, CommandSender::Stepper, CommandSender::Stage, CommandSender::DacMultiChannel,
          CommandSender::CellDialog, CommandSender::IrDialog, CommandSender::ProbeControl,
          CommandSender::ProbeControlSm00, CommandSender::ProbeControlB, CommandSender::MotorTest}) {
        const auto t = PayloadTable(s);
        // Comparing neighbours with a strict less-than rejects a duplicate code as well as a
        // misplaced one. Starting at 1 lets a table of one entry pass without a comparison.
        for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].code, t[i].code) << "sender " << int(s);
        for (const auto& e : t) EXPECT_EQ(PayloadCount(s, e.code), e.count);
    }
}

// A count of 0 and kBareCode are different results: with 0 the count word is still sent, as in 01
// 00 00 00 for code 1, while a bare code is two bytes only, as in 24 00 for code 36.
struct CountCase {
    CommandSender sender;
    uint16_t code;
    int count;
};

// A code has no length of its own: code 10 takes 12 words from CommandObject but 1 from RunEngine,
// so a lookup under the wrong sender would give a frame of the wrong length.
TEST(PayloadTables, CountsPerSenderDiffer)
{
    const CountCase cases[] = {
        {CommandSender::CommandObject, 10, 12},
        {CommandSender::RunEngine, 10, 1},
        {CommandSender::HardwareTest, 10, 1},
        {CommandSender::RunEngine, 66, kBareCode},
        {CommandSender::CommandObject, 66, 20},
        {CommandSender::CommandObject, 59, 0},
        {CommandSender::RunEngine, 59, 12},
        {CommandSender::HardwareTest, 59, kBareCode},
        {CommandSender::CommandObject, 84, 1},
        {CommandSender::CommandObject, 85, kBareCode},
        {CommandSender::HardwareTest, 126, 2},
        {CommandSender::HardwareTest, 127, kBareCode},
        {CommandSender::RunEngine, 145, 1},
        {CommandSender::RunEngine, 146, kBareCode},
        {CommandSender::RunEngine, 36, kBareCode},
        {CommandSender::RunEngine, 82, 152},
        {CommandSender::Document, 114, 2},
        {CommandSender::Download, 110, 0},
        {CommandSender::Document, 0, kBareCode},
        // The probe controls: 79 carries six stepper words in generation C, a repeat count and
        // an instruction in generation B; the stepper-only dialog sends only the stepper's.
        {CommandSender::ProbeControl, 79, 6},
        {CommandSender::ProbeControlB, 79, 4},
        {CommandSender::ProbeControl, 137, 0},
        {CommandSender::ProbeControl, 138, kBareCode},
        {CommandSender::ProbeControlSm00, 4, kBareCode},
        {CommandSender::ProbeControlSm00, 133, 6},
        {CommandSender::ProbeControlB, 73, 3},
        {CommandSender::ProbeControlB, 43, 0},
        {CommandSender::MotorTest, 90, 5},
        {CommandSender::MotorTest, 0, kBareCode},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PayloadCount(c.sender, c.code), c.count) << "sender " << int(c.sender) << " code " << c.code;
    EXPECT_EQ(LinkCheckRetries(CommandSender::CommandObject), 10);
    EXPECT_EQ(LinkCheckRetries(CommandSender::RunEngine), 10);
    EXPECT_EQ(LinkCheckRetries(CommandSender::HardwareTest), 0);
    EXPECT_EQ(LinkCheckRetries(CommandSender::Stage), 0);
}

// The values are 64 bits wide so that a case can pass numbers that don't fit a 16-bit word.
struct FrameCase {
    const char* what;
    CommandSender sender;
    uint16_t code;
    std::vector<int64_t> values;
    Bytes bytes;
};

// Build pads or cuts the values to the table's count, keeps the low 16 bits of each and sends the
// low byte first. For example, 0x12345 becomes 0x2345 and goes out as 45 23.
TEST(InstrCommandFrame, BytesOfWorkedExamples)
{
    const FrameCase cases[] = {
        {"code 7 with channel 9 and 100 conversions",
         CommandSender::RunEngine,
         7,
         {9, 100},
         {0x07, 0x00, 0x02, 0x00, 0x09, 0x00, 0x64, 0x00}},
        {"count 0", CommandSender::RunEngine, 1, {}, {0x01, 0x00, 0x00, 0x00}},
        {"no table entry", CommandSender::RunEngine, 36, {5}, {0x24, 0x00}},
        {"above the run engine's table", CommandSender::RunEngine, 146, {1}, {0x92, 0x00}},
        {"above the command object's table", CommandSender::CommandObject, 145, {1}, {0x91, 0x00}},
        {"65536 goes out as 0", CommandSender::CommandObject, 0, {65536}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"low 16 bits of a large value", CommandSender::RunEngine, 3, {0x12345}, {0x03, 0x00, 0x01, 0x00, 0x45, 0x23}},
        {"negative value", CommandSender::RunEngine, 3, {-1}, {0x03, 0x00, 0x01, 0x00, 0xFF, 0xFF}},
        {"missing words go out as 0",
         CommandSender::RunEngine,
         5,
         {7},
         {0x05, 0x00, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00}},
        {"extra words are dropped", CommandSender::Document, 109, {3, 4}, {0x6D, 0x00, 0x01, 0x00, 0x03, 0x00}},
        {"DAC record write: address and length",
         CommandSender::DacMultiChannel,
         111,
         {244, 48},
         {0x6F, 0x00, 0x02, 0x00, 0xF4, 0x00, 0x30, 0x00}},
        {"DAC record read: address and length",
         CommandSender::DacMultiChannel,
         112,
         {244, 48},
         {0x70, 0x00, 0x02, 0x00, 0xF4, 0x00, 0x30, 0x00}},
        {"eight DAC words", CommandSender::DacMultiChannel, 5, {1, 2, 3, 4, 5, 6, 7, 8}, {0x05, 0x00, 0x08, 0x00, 1,
                                                                                          0,    2,    0,    3,    0,
                                                                                          4,    0,    5,    0,    6,
                                                                                          0,    7,    0,    8,    0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstrCommandFrame::Build(c.sender, c.code, c.values).Bytes(), c.bytes) << c.what;
}

TEST(InstrCommandFrame, LongPayloadCarriesItsTableCount)
{
    std::vector<int64_t> values(152, 1);
    values[114] = 37;
    const auto f = InstrCommandFrame::Build(CommandSender::RunEngine, 82, values);
    const Bytes b = f.Bytes();
    // This must stop the test on a wrong size, since the next line indexes into the bytes. The
    // size is 308: code, count and 152 payload words at two bytes each.
    ASSERT_EQ(b.size(), 2u * (1 + 1 + 152));
    EXPECT_EQ(b[2] | (b[3] << 8), 152);
    // The index is the same as in the input, so words holds the payload without the code and count
    // in front.
    EXPECT_EQ(f.words[114], 37);
}

// The count is 3 because six bytes fill three words, yet the pairs are not swapped: 1, 2 stays 1,
// 2. Code 74 goes out bare even though it is given the same six bytes.
TEST(StageInstruction, SixBytesGoOutInTheirOwnOrder)
{
    const std::array<uint8_t, 6> in{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(StageInstructionFrame(73, in).Bytes(), (Bytes{73, 0, 3, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(StageInstructionFrame(74, in).Bytes(), (Bytes{74, 0}));
}

// Equal counts merge: code 10 has 1 from both RunEngine and HardwareTest and 12 from
// CommandObject, giving {1, 12}. A code that is bare adds no count, so 146 gives an empty list.
TEST(PayloadCountsOfAnySender, UnionOfTables)
{
    EXPECT_EQ(PayloadCountsOfAnySender(10), (std::vector<uint16_t>{1, 12}));
    EXPECT_EQ(PayloadCountsOfAnySender(73), (std::vector<uint16_t>{3, 9}));
    EXPECT_EQ(PayloadCountsOfAnySender(5), (std::vector<uint16_t>{2, 8}));
    EXPECT_TRUE(PayloadCountsOfAnySender(146).empty());
}

} // namespace
} // namespace qrx

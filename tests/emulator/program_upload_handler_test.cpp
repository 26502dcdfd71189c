// The emulated instrument's download mode, fed byte by byte: the handshake echoes, the ready
// code, the kept program bytes, the line speed, and the sync byte that ends the mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {
namespace {

using Bytes = std::vector<uint8_t>;

class DownloadModeTest : public ::testing::Test {
protected:
    DownloadModeTest() : ins_(*FindModelByNumber(kModelNumberSm00)) {}
    Bytes Feed(const Bytes& bytes)
    {
        for (uint8_t b : bytes) ins_.Feed(b, now_, static_cast<double>(now_));
        return ins_.TakeOutput();
    }
    Bytes Handshake() const { return {kLinkSyncByte, IdentByteForModel(kModelNumberSm00)}; }
    void EnterDownload()
    {
        Bytes b = Handshake();
        for (uint8_t x : InstrCommandFrame::Build(CommandSender::Download, CMD_FIRMWARE_UPLOAD, {}).Bytes())
            b.push_back(x);
        Feed(b);
    }

    Instrument ins_;
    uint64_t now_ = 1000;
};

TEST_F(DownloadModeTest, HandshakeReadyCodeProgramBytesAndTheWayOut)
{
    EnterDownload();
    EXPECT_TRUE(ins_.State().downloadMode);
    EXPECT_EQ(ins_.LineBaud(), 19200);
    EXPECT_FALSE(ins_.BetweenExchanges());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Feed({kMemoryHandshakeBytes[k]}), Bytes{kMemoryHandshakeBytes[k]});
    EXPECT_EQ(Feed({kMemoryHandshakeBytes[3]}), (Bytes{kMemoryHandshakeBytes[3], kMemoryReadyByte}));
    const std::string program = ":00000001FF\r\n";
    EXPECT_TRUE(Feed(Bytes(program.begin(), program.end())).empty());
    EXPECT_EQ(ins_.State().uploadedProgram, Bytes(program.begin(), program.end()));

    // The next link check's sync byte (no program byte is above 128) ends the mode and is
    // answered as a sync.
    EXPECT_EQ(Feed({kLinkSyncByte}), Bytes{kLinkSyncByte});
    EXPECT_FALSE(ins_.State().downloadMode);
    EXPECT_EQ(ins_.LineBaud(), 0);
    EXPECT_EQ(Feed({IdentByteForModel(kModelNumberSm00)}), Bytes{kLinkAckByte});
    Feed({CMD_PURGE_ON, 0, 0, 0});
    EXPECT_TRUE(ins_.State().purging);
}

TEST_F(DownloadModeTest, Faults)
{
    ins_.State().uploadWrongEchoAt = 1;
    EnterDownload();
    EXPECT_EQ(Feed({kMemoryHandshakeBytes[0]}), Bytes{kMemoryHandshakeBytes[0]});
    const Bytes wrong = Feed({kMemoryHandshakeBytes[1]});
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_NE(wrong[0], kMemoryHandshakeBytes[1]);
    EXPECT_FALSE(ins_.State().downloadMode);

    ins_.State().uploadWrongEchoAt = -1;
    ins_.State().uploadNoReadyCode = true;
    EnterDownload();
    EXPECT_EQ(ins_.State().uploadsStarted, 2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Feed({kMemoryHandshakeBytes[k]}), Bytes{kMemoryHandshakeBytes[k]});
}

TEST_F(DownloadModeTest, CellControlCommandsOfTheCommandObject)
{
    auto frame = [&](uint16_t code, std::initializer_list<int64_t> v) {
        Bytes b = Handshake();
        for (uint8_t x :
             InstrCommandFrame::Build(CommandSender::CommandObject, code, std::span<const int64_t>(v.begin(), v.size()))
                 .Bytes())
            b.push_back(x);
        return Feed(b);
    };
    frame(CMD_CELL_ON_TIMED, {40000, 7});
    EXPECT_TRUE(ins_.State().cellOn);
    EXPECT_EQ(ins_.State().eBiasCode, 40000);
    EXPECT_EQ(ins_.State().cellOnTimeWord, 7);
    frame(CMD_STIR_ON, {1});
    EXPECT_EQ(ins_.State().stirLevel, 1);
    frame(CMD_MERCURY_DROP, {});
    frame(CMD_MERCURY_DROP, {});
    EXPECT_EQ(ins_.State().mercuryDrops, 2);
    frame(CMD_START_STEP_FUNCTIONS, {30000, 31000, 32000, 1});
    EXPECT_EQ(ins_.State().stepBlock[1], 31000);
    EXPECT_TRUE(ins_.Running());
    Feed({CTL_ABORT});
    EXPECT_FALSE(ins_.Running());
}

} // namespace
} // namespace qrx::emulator

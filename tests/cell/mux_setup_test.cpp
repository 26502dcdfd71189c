// The multi-channel multiplexer setup: the ".mpl" file read back byte by byte from its layout,
// the extension rules, files refused as a whole, the group boxes, the group parameters and the
// immediate group switch against the emulated instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "cell/cell_fixture.h"
#include "cell/delay_prompt.h"
#include "cell/multiplexer.h"
#include "cell/mux_setup.h"
#include "link/instr_command_code.h"
#include "link/template_layout.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace mux_mu_ids;
using platform::DialogScript;

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A little-endian 32-bit field of a file image, decoded here independently of the reader.
uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
float LeFloat(const std::string& b, size_t at)
{
    const uint32_t v = Le32(b, at);
    float f = 0;
    std::memcpy(&f, &v, 4);
    return f;
}
void PutLe32(std::string& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xFF);
}

class MuxSetupTest : public test::CellTest {
protected:
    void SetUp() override
    {
        CellTest::SetUp();
        dir_ = fs::path(std::getenv("QRX_TEST_TMP") ? std::getenv("QRX_TEST_TMP") : "/tmp") /
               ("mpl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // A setup with something in every kind of field.
    static void Fill(CMplxrMu& d)
    {
        d.m_bChannel[0] = d.m_bChannel[17] = d.m_bChannel[63] = 1;
        d.m_bElectrodeOn[17] = 1;
        d.m_bElectrodeScan[18] = 1;
        d.m_nSensitivity[17] = 6;
        d.m_nSensitivity[40] = 3;
        d.m_fPotential[16] = -3.25f; // electrode 1 of group 3
        d.m_fPotential[17] = 1.5f;
        d.m_bGroupParam = 1;
    }
    std::string LastBox() const
    {
        return host_.MessageBoxes().empty() ? std::string() : host_.MessageBoxes().back().request.text;
    }
    fs::path dir_;
};

TEST(MultiplexerTemplates, ControlsLieApartInsideTheirDialogs)
{
    for (const platform::DialogTemplate& t :
         {MultiplexerTemplate(), MuxSetupTemplate(), MuxGroupParamTemplate(), DelayPromptTemplate()}) {
        SCOPED_TRACE(t.id);
        test::ExpectControlsApartInside(t);
    }
}

TEST_F(MuxSetupTest, SaveWritesTheLayoutAndReadRestoresEverything)
{
    CMplxrMu out;
    Fill(out);
    host_.AnswerSaveFile((dir_ / "setup").string());
    host_.QueueDialog(DialogScript(kTemplate).Click(kSave).Cancel());
    out.DoModal();
    const std::string b = ReadAll(dir_ / "setup.mpl");
    ASSERT_EQ(b.size(), 1284u);
    EXPECT_EQ(Le32(b, 20 * 17 + 0), 1u);
    EXPECT_EQ(Le32(b, 20 * 17 + 4), 1u);
    EXPECT_EQ(Le32(b, 20 * 18 + 8), 1u);
    EXPECT_EQ(Le32(b, 20 * 17 + 12), 6u);
    EXPECT_EQ(LeFloat(b, 20 * 16 + 16), -3.25f);
    EXPECT_EQ(LeFloat(b, 20 * 17 + 16), 1.5f);
    EXPECT_EQ(Le32(b, 20 * 63), 1u);
    EXPECT_EQ(Le32(b, 20 * 1), 0u);
    EXPECT_EQ(Le32(b, 1280), 1u);

    CMplxrMu in;
    host_.AnswerOpenFile({(dir_ / "setup.mpl").string()});
    host_.QueueDialog(DialogScript(kTemplate).Click(kRead).Ok());
    ASSERT_EQ(in.DoModal(), platform::IDOK);
    for (int c = 0; c < 64; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(in.m_bChannel[c], out.m_bChannel[c]);
        EXPECT_EQ(in.m_bElectrodeOn[c], out.m_bElectrodeOn[c]);
        EXPECT_EQ(in.m_bElectrodeScan[c], out.m_bElectrodeScan[c]);
        EXPECT_EQ(in.m_nSensitivity[c], out.m_nSensitivity[c]);
        EXPECT_EQ(in.m_fPotential[c], out.m_fPotential[c]);
    }
    EXPECT_EQ(in.m_bGroupParam, 1);
    // Groups 1, 3 and 8 hold selected channels.
    EXPECT_EQ(std::vector<int>(in.m_bGroup, in.m_bGroup + 8), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(MuxSetupTest, ExtensionRulesOfSaveAndRead)
{
    CMplxrMu d;
    Fill(d);
    std::ofstream(dir_ / "setup.mpl") << "old";
    struct Case {
        const char* chosen;
        bool save;
        const char* error; // "" none
        const char* written;
        bool oldKept = false; // setup.mpl still holds what was there before
    };
    for (const Case c :
         {Case{"setup", true, kMplFileExists, "", true}, Case{"setup.txt", true, kMplExtensionNeeded, ""},
          Case{"setup.txt", false, kNotMuxFile, ""}, Case{"SETUP.MPL", true, "", "SETUP.MPL"},
          Case{"SETUP.MPL", false, "", ""}, Case{"setup.mpl", true, "", "setup.mpl"}}) {
        SCOPED_TRACE(std::string(c.chosen) + (c.save ? " save" : " read"));
        host_.ClearRecords();
        const std::string path = (dir_ / c.chosen).string();
        if (c.save) host_.AnswerSaveFile(path);
        else host_.AnswerOpenFile({path});
        host_.QueueDialog(DialogScript(kTemplate).Click(c.save ? kSave : kRead).Cancel());
        d.DoModal();
        EXPECT_EQ(LastBox(), c.error);
        if (*c.written) { EXPECT_EQ(ReadAll(dir_ / c.written).size(), 1284u); }
        if (c.oldKept) { EXPECT_EQ(ReadAll(dir_ / "setup.mpl"), "old"); }
    }
}

TEST_F(MuxSetupTest, ReadRefusesAnyFileThatIsNotAWholeValidSetup)
{
    CMplxrMu good;
    Fill(good);
    const std::string valid = EncodeMuxSetup(good);
    ASSERT_EQ(valid.size(), 1284u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 4);
    uint32_t tooHigh = 0;
    const float two5 = 2.5f; // within electrode 1's range, outside electrode 2's
    std::memcpy(&tooHigh, &two5, 4);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {{"short", valid.substr(0, 1283)}, {"long", valid + '\0'}};
    auto with = [&](const char* name, size_t at, uint32_t v) {
        std::string b = valid;
        PutLe32(b, at, v);
        cases.push_back({name, b});
    };
    with("selected flag 2", 20 * 5, 2);
    with("on flag -1", 20 * 5 + 4, 0xFFFFFFFFu);
    with("scan flag 7", 20 * 5 + 8, 7);
    with("sensitivity 7", 20 * 5 + 12, 7);
    with("sensitivity -1", 20 * 5 + 12, 0xFFFFFFFFu);
    with("electrode 2 at 2.5 V", 20 * 1 + 16, tooHigh);
    with("potential NaN", 20 * 8 + 16, nanBits);
    with("group param 3", 1280, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ / "bad.mpl", std::ios::binary) << c.bytes;
        CMplxrMu d;
        d.m_nSensitivity[5] = 4;
        host_.ClearRecords();
        host_.AnswerOpenFile({(dir_ / "bad.mpl").string()});
        host_.QueueDialog(DialogScript(kTemplate).Click(kRead).Cancel());
        d.DoModal();
        EXPECT_EQ(LastBox(), kNotMuxFile);
        EXPECT_EQ(d.m_nSensitivity[5], 4); // nothing taken from the file
        EXPECT_EQ(d.m_bChannel[0], 0);
    }
    // Electrode 1 may go to 3.276 V: the same value there is taken.
    std::string b = valid;
    PutLe32(b, 20 * 8 + 16, tooHigh);
    MuxSetupValues v;
    EXPECT_TRUE(DecodeMuxSetup({reinterpret_cast<const uint8_t*>(b.data()), b.size()}, v));
    EXPECT_EQ(v.m_fPotential[8], 2.5f);
}

TEST_F(MuxSetupTest, GroupBoxesSetAndClearTheirEightChannels)
{
    CMplxrMu d;
    std::vector<int> afterSet, afterClear;
    auto boxes = [](platform::Dialog& dlg, std::vector<int>& into) {
        for (int n = 1; n <= 64; ++n)
            if (dlg.Item(mux_ids::kFirstChannel + n - 1).GetCheck()) into.push_back(n);
    };
    host_.QueueDialog(DialogScript(kTemplate)
                          .SetText(kImmediateGroup, "1")
                          .Click(kFirstGroupBox + 2)
                          .Do([&](platform::Dialog& dlg) { boxes(dlg, afterSet); })
                          .Click(kFirstGroupBox + 2)
                          .Do([&](platform::Dialog& dlg) { boxes(dlg, afterClear); })
                          .Click(kFirstGroupBox + 2)
                          .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(afterSet, (std::vector<int>{17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_TRUE(afterClear.empty());
    for (int c = 0; c < 64; ++c) EXPECT_EQ(d.m_bChannel[c], c >= 16 && c < 24 ? 1 : 0) << c;
}

TEST_F(MuxSetupTest, GroupParametersEditOneGroupAndCancelKeepsThem)
{
    CMplxrMu d;
    host_.QueueDialog(DialogScript(kTemplate).Click(kGroupParamButtons[2]).Click(kGroupParamButtons[3]).Ok());
    // Group 3: electrode 1 on at -3 V, electrode 2 scanned at 1e-7 A/V.
    host_.QueueDialog(DialogScript(kParamTemplate)
                          .Check(kOn[0], 1)
                          .SetText(kPotential[0], "-3")
                          .Check(kFirstScan, 1)
                          .Select(kFirstSensitivity + 1, 4)
                          .Ok());
    host_.QueueDialog(DialogScript(kParamTemplate).Check(kOn[0], 1).Cancel()); // group 4
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_bElectrodeOn[16], 1);
    EXPECT_EQ(d.m_fPotential[16], -3.0f);
    EXPECT_EQ(d.m_bElectrodeScan[17], 1);
    EXPECT_EQ(d.m_nSensitivity[17], 4);
    EXPECT_EQ(d.m_bElectrodeOn[24], 0);
}

TEST_F(MuxSetupTest, ImmediateGroupSendsItsIndexAsTheChannelWord)
{
    Start();
    CMplxrMu d;
    d.m_nModel = kModelNumberWk00;
    host_.QueueDialog(DialogScript(kTemplate).SetText(kImmediateGroup, "5").Click(kSetGroup).Cancel());
    d.DoModal();
    const auto f = FramesAfter(1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].code, CMD_SELECT_MUX_CHANNEL);
    EXPECT_EQ(f[0].words, std::vector<uint16_t>{4});
    EXPECT_EQ(d.m_nAnswer, 1);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

} // namespace
} // namespace qrx

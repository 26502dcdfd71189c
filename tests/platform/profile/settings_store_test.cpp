#include "platform/profile/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/temp_folder.h"

namespace qrx::platform {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::ClearCache();
        dir_ = qrx::testing::FreshTestFolder("settings_store");
        profile_.SetPath((dir_ / "qrx.ini").string());
        ASSERT_EQ(profile_.CreateIfMissing(), 1);
    }
    std::string Raw(const char* section, const char* entry)
    {
        return profile_.GetProfileString(section, entry, "<missing>");
    }

    fs::path dir_;
    Profile profile_;
};

// A toolbar-like object: a count and that many 16-bit ids; it refuses counts it cannot hold.
struct ButtonList : Serializable {
    std::vector<uint16_t> ids;
    int calls = 0;
    void Serialize(ByteArchive& ar) override
    {
        ++calls;
        if (ar.IsStoring()) {
            ar.WriteUInt32(static_cast<uint32_t>(ids.size()));
            for (uint16_t id : ids) ar.WriteUInt16(id);
            return;
        }
        const uint32_t count = ar.ReadUInt32();
        if (count > ar.Remaining() / 2) {
            ar.SetFailed();
            return;
        }
        ids.resize(count);
        for (auto& id : ids) id = ar.ReadUInt16();
    }
};

TEST_F(SettingsStoreTest, EmptyPathSelectsDefaultAndCreateKeyDeletesItsProbe)
{
    CSettingsStore_QRX store(profile_);
    EXPECT_EQ(store.Open(""), 1);
    EXPECT_EQ(store.Section(), "Default");

    profile_.WriteProfileString("Default", "CSettingsStore_QRX::CreateKey", "left over");
    profile_.WriteProfileString("Bars", "CSettingsStore_QRX::CreateKey", "left over");
    EXPECT_EQ(store.CreateKey(""), 1);
    EXPECT_EQ(store.Section(), "Default");
    EXPECT_EQ(Raw("Default", "CSettingsStore_QRX::CreateKey"), "<missing>");

    EXPECT_NE(store.CreateKey("Bars"), 0);
    EXPECT_EQ(store.Section(), "Bars");
    EXPECT_EQ(Raw("Bars", "CSettingsStore_QRX::CreateKey"), "<missing>");
    EXPECT_EQ(store.IsReadOnly(), 0);
    EXPECT_EQ(store.Section(), "Bars");
}

TEST_F(SettingsStoreTest, SentinelReadsTellMissingFromPresent)
{
    CSettingsStore_QRX store(profile_);
    store.CreateKey("S");
    store.WriteInt("a", -30359);
    store.WriteInt("b", -30360);
    store.WriteInt("c", 5);
    store.WriteString("empty", "");
    store.WriteString("word", "nonempty");

    const struct {
        const char* entry;
        int result;
        int value;
    } ints[] = {
        {"a", 1, -30359},    {"b", 1, -30360},  {"c", 1, 5},
        {"missing", 0, 777}, {"empty", 0, 777}, // an empty value reads as the default both times, like a missing one
    };
    for (const auto& c : ints) {
        int value = 777;
        EXPECT_EQ(store.ReadInt(c.entry, value), c.result) << c.entry;
        EXPECT_EQ(value, c.value) << c.entry;
    }

    const struct {
        const char* entry;
        int result;
        const char* text;
    } strings[] = {
        {"empty", 1, ""},
        {"word", 1, "nonempty"},
        {"c", 1, "5"},
        {"missing", 0, ""},
    };
    for (const auto& c : strings) {
        std::string text = "old";
        EXPECT_EQ(store.ReadString(c.entry, text), c.result) << c.entry;
        EXPECT_EQ(text, c.text) << c.entry;
    }
}

TEST_F(SettingsStoreTest, DwordNeedsExactlyFourBytes)
{
    CSettingsStore_QRX store(profile_);
    store.CreateKey("S");
    ASSERT_EQ(store.WriteDword("d", 0x12345678u), 1);
    EXPECT_EQ(Raw("S", "d"), "IHGFEDCB");
    const struct {
        const char* text;
        int result;
        uint32_t value;
    } cases[] = {
        {"IHGFEDCB", 1, 0x12345678u},
        {"AAAAAA", 0, 99},
        {"AAAAAAAAAA", 0, 99},
        {"IHGFEDC", 0, 99},
    };
    for (const auto& c : cases) {
        profile_.WriteProfileString("S", "d", c.text);
        uint32_t value = 99;
        EXPECT_EQ(store.ReadDword("d", value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    uint32_t value = 99;
    EXPECT_EQ(store.ReadDword("missing", value), 0);
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(store.ReadBinary("missing", bytes), 0);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(SettingsStoreTest, RectangleIsSixteenLittleEndianBytes)
{
    CSettingsStore_QRX store(profile_);
    store.CreateKey("Bar-1");
    store.WriteInt("Before", 1);
    ASSERT_EQ(store.WriteRect("Rect", WindowRect{1, 2, 3, 4}), 1);
    store.WriteInt("After", 2);
    EXPECT_EQ(Raw("Bar-1", "Rect"), "BAAAAAAACAAAAAAADAAAAAAAEAAAAAAA");
    EXPECT_EQ(profile_.KeyNames("Bar-1"), (std::vector<std::string>{"Before", "Rect", "After"}));

    CSettingsStore_QRX reader(profile_);
    reader.Open("Bar-1");
    WindowRect r;
    ASSERT_EQ(reader.ReadRect("Rect", r), 1);
    EXPECT_EQ(r, (WindowRect{1, 2, 3, 4}));

    ASSERT_EQ(reader.WriteRect("Neg", WindowRect{-1, -200, 70000, INT32_MIN}), 1);
    ASSERT_EQ(reader.ReadRect("Neg", r), 1);
    EXPECT_EQ(r, (WindowRect{-1, -200, 70000, INT32_MIN}));

    // 15 bytes: refused, output unchanged; 20 bytes: the first 16 count.
    const WindowRect keep{9, 9, 9, 9};
    std::vector<uint8_t> bytes(15, 0);
    reader.WriteBinary("Short", bytes);
    r = keep;
    EXPECT_EQ(reader.ReadRect("Short", r), 0);
    EXPECT_EQ(r, keep);
    bytes = {5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    reader.WriteBinary("Long", bytes);
    EXPECT_EQ(reader.ReadRect("Long", r), 1);
    EXPECT_EQ(r, (WindowRect{5, 6, 7, 8}));
    r = keep;
    EXPECT_EQ(reader.ReadRect("Missing", r), 0);
    EXPECT_EQ(r, keep);
}

TEST_F(SettingsStoreTest, ObjectsRoundTripAndDamagedOnesAreRefused)
{
    CSettingsStore_QRX store(profile_);
    store.CreateKey("Toolbar");
    ButtonList out;
    out.ids = {57600, 57601, 0, 32807};
    ASSERT_EQ(store.WriteObject("Buttons", out), 1);

    ButtonList in;
    ASSERT_EQ(store.ReadObject("Buttons", in), 1);
    EXPECT_EQ(in.ids, out.ids);

    // A count that promises more than the block holds, and a block cut short.
    std::vector<uint8_t> bad = {200, 0, 0, 0, 1, 2};
    store.WriteBinary("Bad", bad);
    EXPECT_EQ(store.ReadObject("Bad", in), 0);
    store.WriteBinary("Short", std::vector<uint8_t>{1, 0});
    EXPECT_EQ(store.ReadObject("Short", in), 0);
    EXPECT_EQ(store.ReadObject("Missing", in), 0);

    // An object that writes nothing stores nothing.
    struct Nothing : Serializable {
        void Serialize(ByteArchive&) override {}
    } nothing;
    EXPECT_EQ(store.WriteObject("Nothing", nothing), 0);
    EXPECT_EQ(Raw("Toolbar", "Nothing"), "<missing>");
}

TEST_F(SettingsStoreTest, ReadOnlyProfileWritesNothing)
{
    Profile unwritable((dir_ / "missing-folder" / "qrx.ini").string());
    CSettingsStore_QRX store(unwritable);
    EXPECT_EQ(store.IsReadOnly(), 1);
    EXPECT_EQ(store.CreateKey("Bars"), 0);
    EXPECT_EQ(store.Section(), "Bars");
    EXPECT_EQ(store.WriteRect("Rect", WindowRect{1, 2, 3, 4}), 0);
    ButtonList list;
    list.ids = {1};
    EXPECT_EQ(store.WriteObject("Buttons", list), 0);
    EXPECT_EQ(list.calls, 0);
    EXPECT_EQ(store.WriteInt("i", 1), 0);
    EXPECT_EQ(store.WriteDword("d", 1), 0);
    EXPECT_FALSE(fs::exists(dir_ / "missing-folder"));
}

} // namespace
} // namespace qrx::platform

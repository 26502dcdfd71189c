#include <gtest/gtest.h>

#include "document/byte_io.h"

namespace qrx {
namespace {

std::string Le32(int32_t v)
{
    ByteWriter w;
    w.WriteInt32(v);
    return w.Take();
}

TEST(ByteIo, ReadsPastTheEndFailWithoutMoving)
{
    const std::string bytes = Le32(-2) + std::string("\x01\x02", 2);
    ByteReader r(bytes);
    int32_t v = 7;
    ASSERT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, -2);
    EXPECT_FALSE(r.ReadInt32(v));
    EXPECT_EQ(v, -2);
    EXPECT_EQ(r.Position(), 4u);
    uint16_t u = 0;
    EXPECT_TRUE(r.ReadUInt16(u));
    EXPECT_EQ(u, 0x0201);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Skip(1));
}

TEST(ByteIo, FloatsAreLittleEndianIeee)
{
    ByteWriter w;
    w.WriteFloat(1.0f);
    EXPECT_EQ(w.Bytes(), std::string("\x00\x00\x80\x3f", 4));
    ByteReader r(w.Bytes());
    float f = 0;
    ASSERT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, 1.0f);
}

TEST(ByteIo, CountedTextLengthsAreChecked)
{
    struct Case {
        const char* name;
        std::string bytes;
        ByteReader::TextResult result;
        std::string text; // text after the call (starts as "keep")
        size_t position;
    };
    const std::string ab("A\0B\0", 4);
    const Case cases[] = {
        {"ok", Le32(4) + ab, ByteReader::TextResult::Ok, "AB", 8},
        {"empty", Le32(0), ByteReader::TextResult::Ok, "", 4},
        {"odd", Le32(3) + ab, ByteReader::TextResult::Refused, "keep", 7},
        {"over limit", Le32(4) + ab, ByteReader::TextResult::Refused, "keep", 8},
        {"negative", Le32(-4) + ab, ByteReader::TextResult::Broken, "keep", 0},
        {"past end", Le32(6) + ab, ByteReader::TextResult::Broken, "keep", 0},
        {"huge", Le32(0x7FFFFFFF) + ab, ByteReader::TextResult::Broken, "keep", 0},
        {"no length", std::string("\x04\x00", 2), ByteReader::TextResult::Short, "keep", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.bytes);
        std::string text = "keep";
        const size_t limit = std::string(c.name) == "over limit" ? 2 : 100;
        EXPECT_EQ(r.ReadCountedUtf16(text, limit), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(r.Position(), c.position);
    }
}

TEST(ByteIo, WriterCutsLongTextsWithoutSplittingAPair)
{
    ByteWriter w;
    // "ab" then U+1F600 (a surrogate pair): a limit of 6 bytes would end inside the pair.
    w.WriteCountedUtf16("ab\xF0\x9F\x98\x80", 6);
    EXPECT_EQ(w.Bytes(), Le32(4) + std::string("a\0b\0", 4));
    ByteWriter whole;
    whole.WriteCountedUtf16("ab\xF0\x9F\x98\x80", 8);
    EXPECT_EQ(whole.Bytes().size(), 4u + 8u);
}

} // namespace
} // namespace qrx

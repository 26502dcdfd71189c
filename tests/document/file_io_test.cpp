// Whole-file reads: the size the file has, a limit below it, a buffer kept from before, an
// empty file, a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "document/file_io.h"

namespace qrx {
namespace {

std::string Scratch(const char* name) { return std::string(std::getenv("QRX_TEST_TMP")) + "/" + name; }

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReadFileBytes, ReadsTheWholeFileOrUpToTheLimit)
{
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = Scratch("read_file_bytes.bin");
    Write(path, bytes);

    struct Case {
        size_t limit;
        size_t expected;
    };
    for (const Case c : {Case{size_t(1) << 31, 200000}, Case{200000, 200000}, Case{199999, 199999}, Case{65536, 65536},
                         Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.limit);
        const auto got = ReadFileBytes(path, c.limit);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->size(), c.expected);
        EXPECT_EQ(*got, bytes.substr(0, c.expected));
        // Into a buffer kept from before, longer or shorter than the file: its old bytes
        // are read over and none of them stays behind the file's.
        for (size_t kept : {size_t(300000), size_t(1000), size_t(0)}) {
            std::string buffer(kept, 'x');
            ASSERT_TRUE(ReadFileBytesInto(path, c.limit, buffer)) << kept;
            EXPECT_EQ(buffer, bytes.substr(0, c.expected)) << kept;
        }
    }

    Write(path, "");
    const auto empty = ReadFileBytes(path, 100);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(ReadFileBytes(std::getenv("QRX_TEST_TMP"), 100).has_value()); // a folder
    EXPECT_FALSE(ReadFileBytes(Scratch("no_such_file.bin"), 100).has_value());
    EXPECT_FALSE(ReadFileBytes("", 100).has_value());
}

} // namespace
} // namespace qrx

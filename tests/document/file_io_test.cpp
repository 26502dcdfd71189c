// Whole-file reads: the size the file has, a limit below it, a buffer kept from before, an
// empty file, a folder. Saves that replace a file at once, whatever the length of its name, and
// write the file the name stands for with its owner's rights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "document/file_io.h"
#include "platform/scripted/scripted_host.h"
#include "support/save_rights.h"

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

// A name as long as the folder allows, and the names just below it, are saved and replaced
// as any other: the temporary file the save writes first has a short name of its own (a
// temporary name made by adding to the file's name would be too long for the folder). Nothing
// but the file stays in the folder.
TEST(WriteFileAtomically, ANameAsLongAsTheFolderAllowsIsSavedAndReplaced)
{
    namespace fs = std::filesystem;
    const fs::path folder = Scratch("long-names");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 16);
    for (const long length : {nameMax, nameMax - 1, nameMax - 7, 5L}) {
        SCOPED_TRACE(length);
        const std::string path = (folder / (std::string(size_t(length) - 4, 'n') + ".bin")).string();
        ASSERT_TRUE(WriteFileAtomically(path, "first"));
        ASSERT_TRUE(WriteFileAtomically(path, "second"));
        EXPECT_EQ(ReadFileBytes(path, 100).value_or(""), "second");
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(folder)) files += e.path() == fs::path(path) ? 0 : 1;
        EXPECT_EQ(files, 0u) << "a temporary file stayed";
        fs::remove(path);
    }
}

// The save of every file written whole (".bin", ".cfg", ".xy", ".cal", ".sa", ".rep", ".td",
// ".sim", ".imp", ".mcr", the multiplexer and probe files, reports): through a link to the file
// it points at, never over a file the user may not write (the caller gives its own message),
// with the owner and group kept where they may be, and a box when they may not.
TEST(WriteFileAtomically, WritesTheFileTheNameStandsForWithItsRights)
{
    platform::ScriptedHost host;
    host.Install();
    qrx::testing::ExpectSaveWritesTheNamedFileWithItsRights(
        Scratch("save-rights"),
        [&](const std::string& path) {
            host.ClearRecords();
            const bool saved = WriteFileAtomically(path, "new data");
            return qrx::testing::SaveReport{saved, host.LastMessageText()};
        },
        [](const std::string&) { return std::string(); }, true, "whole file", ".bin");
}

} // namespace
} // namespace qrx

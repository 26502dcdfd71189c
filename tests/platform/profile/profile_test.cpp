/*
 * Checks the INI profile from both sides: what the profile calls return, and the exact bytes they
 * leave on disk. Most tests share a fixture that gives each one an empty folder and a profile path
 * in it. They write through the profile, then read back either through the cache or, once it is
 * cleared, from the file. The expected bytes fix the stored form: UTF-16LE text with CR LF line
 * ends. The last tests drive the parser and serializer directly on text, without a profile file.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/ini_document.h"
#include "platform/profile/temp_folder.h"
#include "support/save_modes.h"
#include "support/save_rights.h"

namespace qrx::platform {
namespace {

namespace fs = std::filesystem;
using qrx::testing::ReadBytes;
using qrx::testing::Wide;
using qrx::testing::WriteBytes;

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache belongs to the class and not to one Profile object, so without this call
        // entries read by an earlier test could still be there.
        Profile::ClearCache();
        dir_ = qrx::testing::FreshTestFolder("profile");
        path_ = dir_ / "qrx.ini";
        // Setting the path creates no file. Each test starts without a profile until it writes
        // one.
        profile_.SetPath(path_.string());
    }
    // Replaces the file behind the profile's back, as a user's editor would.
    void EditByHand(const std::string& bytes)
    {
        WriteBytes(path_, bytes);
        // Cleared after the write, so that the next read has to parse the new bytes, even if the
        // file's size happens to be the same.
        Profile::ClearCache();
    }

    fs::path dir_;
    fs::path path_;
    Profile profile_;
};

TEST_F(ProfileTest, NewProfileIsTwoWideBlanksAndFirstWriteStaysWide)
{
    ASSERT_FALSE(profile_.Exists());
    ASSERT_EQ(profile_.CreateIfMissing(), 1);
    // The explicit length of 4 is needed: the bytes include zeros, and a string built from the
    // literal alone would end after the first blank.
    EXPECT_EQ(ReadBytes(path_), std::string("\x20\x00\x20\x00", 4));
    EXPECT_EQ(profile_.GetProfileInt("CLbApp", "ProgramVersion", 0), 0);

    ASSERT_EQ(profile_.WriteProfileInt("CLbApp", "ProgramVersion", 1804), 1);
    // The two blanks stay as a line of their own before the first section. They are not
    // overwritten, only ended with CR LF.
    EXPECT_EQ(ReadBytes(path_), Wide("  \r\n[CLbApp]\r\nProgramVersion=1804\r\n"));

    // An existing profile is left alone.
    ASSERT_EQ(profile_.CreateIfMissing(), 1);
    EXPECT_EQ(profile_.GetProfileInt("CLbApp", "ProgramVersion", 0), 1804);

    // A missing parent folder is not created, so creating the profile fails with 0.
    Profile nowhere((dir_ / "missing-folder" / "qrx.ini").string());
    EXPECT_EQ(nowhere.CreateIfMissing(), 0);
}

// A value of any length reads back whole: 500,000 characters, past a 409,600-character
// buffer, also after the cache is dropped and the file read again.
TEST_F(ProfileTest, VeryLongStringValueReadsBackWhole)
{
    std::string value(500000, 'x');
    // Puts a position-dependent letter at every 997th place, such as 'j' at 997 (997 % 26 = 9), so
    // that a lost or shifted piece shows up and not only a wrong length.
    for (size_t i = 0; i < value.size(); i += 997) value[i] = char('a' + i % 26);
    // The only capital in the value. A value cut short anywhere loses it.
    value.back() = 'Z';
    ASSERT_EQ(profile_.WriteProfileString("Macro", "Text", value), 1);
    // An entry behind the long line shows that reading goes on correctly after it.
    ASSERT_EQ(profile_.WriteProfileString("Macro", "After", "tail"), 1);
    EXPECT_EQ(profile_.GetProfileString("Macro", "Text"), value);
    Profile::ClearCache();
    Profile again(path_.string());
    EXPECT_EQ(again.GetProfileString("Macro", "Text"), value);
    EXPECT_EQ(again.GetProfileString("Macro", "After"), "tail");
}

TEST_F(ProfileTest, WriteThenReadIntStringAndDefaults)
{
    EXPECT_EQ(profile_.GetProfileString("S", "missing", "dflt"), "dflt");
    EXPECT_EQ(profile_.GetProfileString("S", "missing"), ""); // null default reads as ""
    EXPECT_EQ(profile_.GetProfileInt("S", "missing", -7), -7);

    ASSERT_EQ(profile_.WriteProfileInt("S", "neg", -30359), 1);
    ASSERT_EQ(profile_.WriteProfileString("S", "text", "hello world"), 1);
    ASSERT_EQ(profile_.WriteProfileString("S", "empty", ""), 1);
    // The literal is split because a hex escape takes every hex digit that follows: "\xb5A" would
    // be read as one escape. The euro sign (U+20AC) does not fit in one byte of UTF-16, so both
    // halves of a unit are tested.
    ASSERT_EQ(profile_.WriteProfileString("S", "wide",
                                          "\xc2\xb5"
                                          "A \xe2\x82\xac"),
              1);

    Profile::ClearCache(); // read back from the disk, not the cache
    EXPECT_EQ(profile_.GetProfileInt("S", "neg", 0), -30359);
    EXPECT_EQ(profile_.GetProfileString("S", "text"), "hello world");
    EXPECT_EQ(profile_.GetProfileString("S", "empty", "dflt"), "");
    EXPECT_EQ(profile_.GetProfileInt("S", "empty", 42), 42); // empty value: default
    EXPECT_EQ(profile_.GetProfileString("S", "wide"), "\xc2\xb5"
                                                      "A \xe2\x82\xac");

    ASSERT_EQ(profile_.WriteProfileString("S", "text", "second"), 1);
    EXPECT_EQ(profile_.GetProfileString("S", "text"), "second");
    // Keys are listed in the order they were first written. Writing "text" a second time replaced
    // its value in place and did not move it to the end.
    EXPECT_EQ(profile_.KeyNames("S"), (std::vector<std::string>{"neg", "text", "empty", "wide"}));
}

// A profile write keeps the permissions of the profile it replaces, and a new profile gets
// those the umask gives any new file.
TEST_F(ProfileTest, WriteKeepsTheProfilesPermissions)
{
    // The helper picks the path and sets up the file's mode, so each save starts with a cleared
    // cache and a new Profile instead of the fixture's.
    qrx::testing::ExpectSaveKeepsModes(
        dir_,
        [](const std::string& path) {
            Profile::ClearCache();
            Profile p;
            p.SetPath(path);
            return p.WriteProfileString("S", "text", "value") == 1;
        },
        "profile");
}

// A profile write goes through a link to the profile it points at, leaves a profile this user
// may not write as it is (the write gives 0), and keeps the owner and group where it may.
TEST_F(ProfileTest, WriteGoesToTheProfileTheNameStandsForWithItsRights)
{
    qrx::testing::ExpectSaveWritesTheNamedFileWithItsRights(
        dir_ / "rights",
        [](const std::string& path) {
            Profile::ClearCache();
            Profile p;
            p.SetPath(path);
            return qrx::testing::SaveReport{p.WriteProfileString("S", "text", "value") == 1, ""};
        },
        [](const std::string&) { return std::string(); }, false, "profile", ".ini");
}

// Leading blanks and one sign are taken, then digits up to the first other character; without
// digits the result is 0. So "- 5" gives 0 because a blank follows the sign, "0x10" stops at the
// x, and 4294967297 (2^32 + 1) wraps to 1.
TEST(ProfileIntParse, ParsesLikeTheWindowsReader)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {"  12", 12},
        {"+7", 7},
        {"-30359", -30359},
        {"12abc", 12},
        {"12.7", 12},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"4294967297", 1},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"0x10", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.value) << c.text;
}

// Each byte becomes two letters from A (0) to P (15), the low four bits first: 1 is "BA", and 0xF0
// is "AP".
TEST_F(ProfileTest, BinaryUsesLettersLowNibbleFirst)
{
    const std::vector<uint8_t> rect = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    ASSERT_EQ(profile_.WriteProfileBinary("Bars", "Rect", rect), 1);
    EXPECT_EQ(profile_.GetProfileString("Bars", "Rect"), "BAAAAAAACAAAAAAADAAAAAAAEAAAAAAA");
    EXPECT_EQ(profile_.GetProfileBinary("Bars", "Rect"), rect);

    // All 256 byte values cover every pair of letters. The first three, 0, 1 and 2, give "AA",
    // "BA" and "CA".
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(profile_.WriteProfileBinary("Bars", "All", all), 1);
    EXPECT_EQ(profile_.GetProfileString("Bars", "All").substr(0, 6), "AABACA");
    EXPECT_EQ(profile_.GetProfileBinary("Bars", "All"), all);
    EXPECT_EQ(EncodeProfileBinary(std::vector<uint8_t>{0xF0}), "AP");
}

TEST_F(ProfileTest, MalformedOrEmptyBinaryIsRefused)
{
    // Refused are the empty value, odd lengths, letters past P, small letters, '@' (the character
    // just before 'A') and blanks. One bad letter at the very end refuses the whole value, so no
    // partly decoded block is returned.
    const char* bad[] = {"", "A", "ABC", "AQ", "ab", "A@", "AA BB", "AAAAAAAAAAAAAAAAAAAZ"};
    for (const char* text : bad) {
        ASSERT_EQ(profile_.WriteProfileString("Bars", "X", text), 1);
        EXPECT_FALSE(profile_.GetProfileBinary("Bars", "X").has_value()) << '"' << text << '"';
    }
    EXPECT_FALSE(profile_.GetProfileBinary("Bars", "missing").has_value());
}

TEST_F(ProfileTest, NullEntryRemovesSectionNullValueRemovesEntry)
{
    profile_.WriteProfileInt("A", "one", 1);
    profile_.WriteProfileInt("A", "two", 2);
    profile_.WriteProfileInt("B", "three", 3);

    // The entry is found although both names are spelled in another case, and only that entry
    // goes: "two" stays.
    ASSERT_EQ(profile_.WriteProfileString("a", "ONE", std::nullopt), 1);
    EXPECT_EQ(profile_.GetProfileInt("A", "one", -1), -1);
    EXPECT_EQ(profile_.GetProfileInt("A", "two", -1), 2);

    // Without an entry name the whole section goes, its header line included, so the file then
    // begins with [B].
    ASSERT_EQ(profile_.WriteProfileString("A", std::nullopt, std::nullopt), 1);
    EXPECT_EQ(profile_.SectionNames(), std::vector<std::string>{"B"});
    EXPECT_EQ(ReadBytes(path_), Wide("[B]\r\nthree=3\r\n"));

    // Removing what is not there succeeds on a writable profile and does not touch it.
    EXPECT_EQ(profile_.WriteProfileString("B", "nothing", std::nullopt), 1);
    EXPECT_EQ(profile_.WriteProfileString("Nowhere", std::nullopt, std::nullopt), 1);
    EXPECT_EQ(ReadBytes(path_), Wide("[B]\r\nthree=3\r\n"));

    // Even a removal with nothing to remove reports 0 when the profile cannot be written, so the
    // result tells whether the profile is writable.
    Profile unwritable((dir_ / "missing-folder" / "qrx.ini").string());
    EXPECT_EQ(unwritable.WriteProfileString("B", "nothing", std::nullopt), 0);
    EXPECT_EQ(unwritable.WriteProfileInt("B", "x", 1), 0);
}

TEST_F(ProfileTest, NamesCompareWithoutCaseAndKeepFirstSpelling)
{
    // The second write changes the existing line and the third adds its key to the existing
    // section. Neither adds a second spelling of a name to the file.
    profile_.WriteProfileInt("CMWk60", "ShowOnStartup", 1);
    profile_.WriteProfileInt("cmwk60", "SHOWONSTARTUP", 0);
    profile_.WriteProfileInt("CMWK60", "ViewAsTree", 1);
    EXPECT_EQ(profile_.GetProfileInt("Cmwk60", "showonstartup", -1), 0);
    EXPECT_EQ(ReadBytes(path_), Wide("[CMWk60]\r\nShowOnStartup=0\r\nViewAsTree=1\r\n"));
}

TEST_F(ProfileTest, LongValuesHaveNoLengthLimit)
{
    std::string value(300000, 'x');
    for (size_t i = 0; i < value.size(); i += 7) value[i] = static_cast<char>('A' + i % 26);
    ASSERT_EQ(profile_.WriteProfileString("Big", "Value", value), 1);
    Profile::ClearCache();
    EXPECT_EQ(profile_.GetProfileString("Big", "Value"), value);

    // 250,000 bytes are stored as 500,000 letters. Since 31 is odd, i * 31 runs through all 256
    // byte values in each stretch of 256 bytes.
    std::vector<uint8_t> block(250000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31);
    ASSERT_EQ(profile_.WriteProfileBinary("Big", "Block", block), 1);
    Profile::ClearCache();
    EXPECT_EQ(profile_.GetProfileBinary("Big", "Block"), block);
}

TEST_F(ProfileTest, LineBreaksAndSeparatorsThatWouldCreateOtherEntriesAreRefused)
{
    profile_.WriteProfileString("S", "k", "v");
    // Each refused write must leave these bytes as they are, so a refusal has to come before the
    // file is changed.
    const std::string before = ReadBytes(path_);
    // Written as it stands, this value would end its line early and add a section [Other] with an
    // entry of its own.
    EXPECT_EQ(profile_.WriteProfileString("S", "k", "x\r\n[Other]\r\nk=1"), 0);
    EXPECT_EQ(profile_.WriteProfileString("S", "k", "line\nbreak"), 0);
    // The line would be "a=b=v", which reads back as key "a" with the value "b=v".
    EXPECT_EQ(profile_.WriteProfileString("S", "a=b", "v"), 0);
    // A key starting with "[" would look like a section header, and one starting with ";" like a
    // comment.
    EXPECT_EQ(profile_.WriteProfileString("S", "[x", "v"), 0);
    EXPECT_EQ(profile_.WriteProfileString("S", ";x", "v"), 0);
    EXPECT_EQ(profile_.WriteProfileString("S", "", "v"), 0);
    EXPECT_EQ(profile_.WriteProfileString("S]x", "k", "v"), 0);
    EXPECT_EQ(profile_.WriteProfileString("S\nT", "k", "v"), 0);
    EXPECT_EQ(ReadBytes(path_), before);
    EXPECT_EQ(profile_.GetProfileString("S", "k"), "v");
    // "=" inside a value is fine: only the first "=" of a line separates.
    ASSERT_EQ(profile_.WriteProfileString("S", "k", "a=b"), 1);
    EXPECT_EQ(profile_.GetProfileString("S", "k"), "a=b");
}

// Files edited by hand in other encodings read the same; the first write turns them into
// UTF-16LE with CR LF and keeps every other line.
struct HandEdited {
    const char* name;
    // The whole file as it lies on disk, with its byte-order mark if it has one.
    std::string bytes;
};

class HandEditedProfile : public ProfileTest, public ::testing::WithParamInterface<HandEdited> {};

TEST_P(HandEditedProfile, ReadsTheSameAndRewritesAsWide)
{
    EditByHand(GetParam().bytes);
    EXPECT_EQ(profile_.GetProfileInt("CLbApp", "ProgramVersion", 0), 1804);
    // The accented letter comes back as UTF-8 whether the file held it as one Latin-1 byte, as
    // UTF-8 or as UTF-16.
    EXPECT_EQ(profile_.GetProfileString("clbapp", "Name"), "caf\xc3\xa9");
    // The quotes are removed, but the blanks they protect stay part of the value.
    EXPECT_EQ(profile_.GetProfileString("CLbApp", "Quoted"), " padded ");
    EXPECT_EQ(profile_.GetProfileString("CMacro", "RunOnOK", "none"), "1");
    EXPECT_EQ(profile_.GetProfileString("CLbApp", "; comment", "none"), "none");

    ASSERT_EQ(profile_.WriteProfileInt("CMacro", "RunOnOK", 0), 1);
    // Only the value written changes. The comment, the blanks around "=", the quotes and the empty
    // line stay, and the last line, which had no line end, gets one.
    std::string expected = "; comment=1\r\n[CLbApp]\r\n  ProgramVersion = 1804  \r\n"
                           "Name=caf\xc3\xa9\r\nQuoted=\" padded \"\r\n\r\n[CMacro]\r\nRunOnOK=0\r\n";
    // The expected text as UTF-16LE (only one non-ASCII letter, U+00E9).
    std::string wide;
    // An ASCII byte becomes one unit with a zero high byte. The pair C3 A9 becomes the single unit
    // E9 00, and the extra step skips its second byte.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (static_cast<uint8_t>(expected[i]) == 0xC3) {
            wide += std::string("\xE9\x00", 2);
            ++i;
        } else {
            wide += expected[i];
            wide += '\0';
        }
    }
    const std::string bytes = ReadBytes(path_);
    // A file that came with a byte-order mark keeps one (now the UTF-16LE mark).
    const auto& src = GetParam().bytes;
    const bool bom = src.rfind("\xFF\xFE", 0) == 0 || src.rfind("\xEF\xBB\xBF", 0) == 0;
    EXPECT_EQ(bytes, (bom ? std::string("\xFF\xFE") : std::string()) + wide);
}

// The last line has no line end, as in a file whose editor did not add one. Without utf8 the
// accented letter is the single Latin-1 byte E9.
std::string Lines(const std::string& eol, bool utf8)
{
    const std::string e = utf8 ? "caf\xc3\xa9" : "caf\xe9";
    return "; comment=1" + eol + "[CLbApp]" + eol + "  ProgramVersion = 1804  " + eol + "Name=" + e + eol +
           "Quoted=\" padded \"" + eol + eol + "[CMacro]" + eol + "RunOnOK=1";
}

// Adding a zero byte is enough because Latin-1 codes equal the first 256 Unicode code points.
// UTF-8 text must not be passed: its two-byte letters would become two characters each.
std::string WideOf(const std::string& latin1)
{
    std::string out;
    for (char c : latin1) {
        out += c;
        out += '\0';
    }
    return out;
}

// Four of the six files have no byte-order mark, so their encoding has to be told from the bytes.
// In the Ansi files E9 is followed by a line end, which is not valid UTF-8. The names become part
// of the test names, where googletest allows no blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Encodings, HandEditedProfile,
                         ::testing::Values(HandEdited{"Utf16LeBomCrLf", "\xFF\xFE" + WideOf(Lines("\r\n", false))},
                                           HandEdited{"Utf16LeNoBomLf", WideOf(Lines("\n", false))},
                                           HandEdited{"AnsiLf", Lines("\n", false)},
                                           HandEdited{"AnsiCrLf", Lines("\r\n", false)},
                                           HandEdited{"Utf8BomLf", "\xEF\xBB\xBF" + Lines("\n", true)},
                                           HandEdited{"Utf8CrLf", Lines("\r\n", true)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, OrderOfSectionsAndKeysIsKept)
{
    EditByHand("[Z]\nb=1\na=2\n\n[Y]\nc=3\n");
    profile_.WriteProfileInt("Z", "a", 5);
    profile_.WriteProfileInt("Z", "new", 6);
    profile_.WriteProfileInt("X", "d", 7);
    EXPECT_EQ(profile_.SectionNames(), (std::vector<std::string>{"Z", "Y", "X"}));
    // A new key goes right after the section's last entry, before the empty line that ends the
    // section. A new section goes to the end of the file, with no empty line put before it.
    EXPECT_EQ(ReadBytes(path_), Wide("[Z]\r\nb=1\r\na=5\r\nnew=6\r\n\r\n[Y]\r\nc=3\r\n[X]\r\nd=7\r\n"));
}

TEST_F(ProfileTest, ReReadsAFileChangedOnDisk)
{
    profile_.WriteProfileInt("S", "k", 1);
    EXPECT_EQ(profile_.GetProfileInt("S", "k", 0), 1);
    // A different size, written without telling the cache.
    WriteBytes(path_, Wide("[S]\r\nk=22\r\n"));
    // The new file is one UTF-16 unit longer than the cached one. The size matters because two
    // quick writes may carry the same file time.
    EXPECT_EQ(profile_.GetProfileInt("S", "k", 0), 22);
    fs::remove(path_);
    // Once the file is gone the cached entries are not used any more, and the default is returned.
    EXPECT_EQ(profile_.GetProfileInt("S", "k", 0), 0);
}

TEST_F(ProfileTest, WritesLeaveNoTemporaryFilesAndFollowSymlinks)
{
    const fs::path real = dir_ / "real.ini";
    // The link's target does not exist yet, so the first write has to create it through the link.
    fs::create_symlink(real, path_);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(profile_.WriteProfileInt("S", "k", i), 1);
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadBytes(real), Wide("[S]\r\nk=4\r\n"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    // The link and real.ini. A temporary left by any of the five writes would raise the count.
    EXPECT_EQ(files, 2);
}

TEST_F(ProfileTest, ProfileSectionForwardsToItsSection)
{
    CProfileSection macro(profile_, "CMacro");
    EXPECT_EQ(macro.GetInt("RunOnOK", 3), 3);
    EXPECT_EQ(macro.WriteInt("RunOnOK", 1), 1);
    EXPECT_EQ(macro.WriteString("Text", "abc"), 1);
    EXPECT_EQ(macro.GetInt("RunOnOK", 3), 1);
    EXPECT_EQ(macro.GetString("Text"), "abc");
    EXPECT_EQ(macro.GetString("None", "d"), "d");
    EXPECT_EQ(profile_.GetProfileInt("CMacro", "RunOnOK", 0), 1);
    // As with the profile itself, a null value removes the entry, so the next read gives the
    // default.
    EXPECT_EQ(macro.WriteString("Text", std::nullopt), 1);
    EXPECT_EQ(macro.GetString("Text", "gone"), "gone");
}

TEST(IniDocumentParse, OddLinesAreKeptButNotEntries)
{
    // The text mixes all three line ends: CR, CR LF and LF. It also has an entry before any
    // section, a line without "=", one with an empty key, and a header with blanks inside and text
    // behind it.
    const IniDocument doc = IniDocument::ParseText(
        "preamble=1\r[A]\rno separator\r\n=empty key\n  [ B ] trailing\nk = 'q' \nk=second\n[A]\nlate=1");
    // A line before the first header belongs to no section, and an empty section name does not
    // reach it.
    EXPECT_FALSE(doc.Get("", "preamble"));
    EXPECT_EQ(doc.Get("A", "no separator"), std::nullopt);
    EXPECT_EQ(doc.Get("b", "K"), "q");    // first occurrence, quotes removed
    EXPECT_EQ(doc.Get("A", "late"), "1"); // a repeated section is searched too
    // Serialized text parses back to the same text, so saving repeatedly does not change a file
    // further.
    EXPECT_EQ(IniDocument::ParseText(doc.SerializeText()).SerializeText(), doc.SerializeText());
    // Odd lines and quotes are kept as written. Only the line ends are made uniform, and the last
    // line gains one.
    EXPECT_EQ(doc.SerializeText(), "preamble=1\r\n[A]\r\nno separator\r\n=empty key\r\n  [ B ] trailing\r\n"
                                   "k = 'q' \r\nk=second\r\n[A]\r\nlate=1\r\n");
}

TEST(IniDocumentParse, NonAsciiFirstCharacterGetsAByteOrderMark)
{
    // A hand-written line before the first section that starts with a non-ASCII letter.
    IniDocument doc = IniDocument::ParseText("\xc3\xa9t\xc3\xa9\n");
    // The line without "=" is not a section, so this adds a real section of the same name behind
    // it, and the file still begins with the accented letter.
    ASSERT_TRUE(doc.Set("\xc3\xa9t\xc3\xa9", "k", "v"));
    const std::string bytes = doc.Serialize();
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The lookup uses the capital letter (C3 89) for the small one (C3 A9), so folding case has to
    // work on characters and not on ASCII bytes alone.
    EXPECT_EQ(IniDocument::Parse(bytes).Get("\xc3\x89T\xc3\x89", "K"), "v"); // Latin-1 folds
}

} // namespace
} // namespace qrx::platform

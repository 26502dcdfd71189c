#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/byte_io.h"
#include "document/config_file.h"
#include "document/lb_doc.h"
#include "platform/text/codec.h"
#include "test_support.h"

namespace qrx {
namespace {

using test::FloatAt;
using test::IntAt;
using test::PutInt;
namespace fs = std::filesystem;

std::string DefaultImage() { return WriteConfigBytes(CAppSettings(), DocConfigValues()); }

std::string Utf16(const std::string& utf8) { return platform::Utf8ToUtf16Le(utf8); }

// Offset where the counted texts start in an image with the default face names.
size_t DefaultTextsOffset()
{
    size_t off = kCfgFixedPartSize;
    for (const char* face :
         {"Arial Narrow", "Times New Roman", "Arial", "Arial", "Arial", "Arial Narrow", "Courier New", "Arial Narrow"})
        off += 18 + 4 + 2 * std::string(face).size();
    return off + 122;
}

// The fixed part of a file written with the defaults, field by field as the file's table
// lists them: (offset, number of ints, value).
TEST(ConfigFile, FreshFixedPartMatchesTheLayout)
{
    const std::string b = DefaultImage();
    ASSERT_GE(b.size(), kCfgFixedPartSize);
    struct Ints {
        size_t offset;
        int count;
        int32_t value;
    };
    const Ints ints[] = {
        {0, 1, 62080}, {4, 1, 39},   {8, 14, 1},                // print and screen options, text sections memo..data
        {64, 6, 0},                                             // SPM header .. time
        {88, 3, 1},                                             // polarity, potential axis, current axis
        {100, 3, 0},                                            // override warning, retrieve data, text as well
        {112, 4, 1},                                            // X grid, Y grid, peak area, peak potential
        {128, 1, 0},   {132, 1, 1},  {136, 2, 0},  {144, 3, 1}, // return to origin, probe option, rotate during deposition
        {156, 4, 0},                                            // rotate quiet/run/between, E vs ref
        {172, 4, 1},                                            // purge, stir, together, stir line level
        {188, 1, 1},   {192, 2, 0},                             // simulation flags
        {200, 4, 0},   {216, 1, 1},  {220, 1, 0},  {224, 1, 0},  {228, 64, 0}, // multiplexer channels
        {484, 2, 1},   {492, 8, 0},  {516, 2, 0},  {524, 2, 0},  {532, 1, 1},  {536, 1, 60}, {540, 1, 0},
        {544, 1, 0},   {548, 1, 4},  {552, 1, 1},  {556, 10, 0}, {596, 10, 1}, {636, 1, 0},  {640, 1, 1},
        {644, 1, 11},  {648, 1, 16}, {652, 1, 12}, {656, 2, 8},  {664, 1, 12}, {668, 1, 6},  {672, 1, 1},
        {676, 2, 0},   {684, 1, 2},  {688, 1, 1},  {692, 2, 1},  {700, 1, 0},  {704, 1, 1},  {708, 1, 0},
        {712, 1, 1},   {716, 2, 0},  {724, 2, 1},  {732, 3, 0},  {772, 10, 0},
    };
    for (const Ints& f : ints)
        for (int i = 0; i < f.count; ++i)
            EXPECT_EQ(IntAt(b, f.offset + 4 * i), f.value) << "offset " << f.offset + 4 * i;

    struct Floats {
        size_t offset;
        float value;
    };
    const Floats floats[] = {{744, 1.0f}, {748, 1.0f}, {752, 25.0f},     {756, 1.0f},
                             {760, 0.0f}, {764, 1.0f}, {768, 8000000.0f}};
    for (const Floats& f : floats) EXPECT_EQ(FloatAt(b, f.offset), f.value) << "offset " << f.offset;
    for (int r = 0; r < 14; ++r) {
        EXPECT_EQ(FloatAt(b, 812 + 12 * r), 0.0f);
        EXPECT_EQ(FloatAt(b, 816 + 12 * r), 0.0f);
        EXPECT_EQ(FloatAt(b, 820 + 12 * r), 0.5f);
    }
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(FloatAt(b, 980 + 8 * s), 0.0f);
        EXPECT_EQ(FloatAt(b, 984 + 8 * s), 1e-5f);
    }
    // colours as 0x00BBGGRR
    const uint32_t curves[10] = {0x0000FF, 0xFF0000, 0x000080, 0x008000, 0x800000,
                                 0x00FF00, 0x008080, 0x800080, 0x808000, 0xC0C000};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(uint32_t(IntAt(b, 1060 + 4 * i)), curves[i]) << i;
    EXPECT_EQ(uint32_t(IntAt(b, 1100)), 0xFFFFFFu);
    EXPECT_EQ(uint32_t(IntAt(b, 1104)), 0x008040u);
    const uint32_t axisAndFonts[8] = {0x800000, 0x800000, 0x008000, 0x808000, 0x000080, 0xFF0000, 0x800080, 0x800080};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(uint32_t(IntAt(b, 1108 + 4 * i)), axisAndFonts[i]) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(uint32_t(IntAt(b, 1140 + 4 * i)), 0xFFFFFFu) << i;
}

TEST(ConfigFile, FreshFontRecordsTablesAndTexts)
{
    const std::string b = DefaultImage();
    struct Font {
        int32_t height;
        int32_t weight;
        const char* face;
    };
    const Font fonts[8] = {{-15, 400, "Arial Narrow"}, {-21, 700, "Times New Roman"}, {-16, 700, "Arial"},
                           {-11, 400, "Arial"},        {-11, 400, "Arial"},           {-11, 400, "Arial Narrow"},
                           {-16, 700, "Courier New"},  {-10, 400, "Arial Narrow"}};
    size_t off = kCfgFixedPartSize;
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.face);
        EXPECT_EQ(IntAt(b, off), f.height);
        EXPECT_EQ(IntAt(b, off + 4), 0);
        EXPECT_EQ(IntAt(b, off + 8), 0);
        EXPECT_EQ(IntAt(b, off + 12), 0);
        EXPECT_EQ(uint8_t(b[off + 16]) | uint8_t(b[off + 17]) << 8, f.weight);
        const std::string face = Utf16(f.face);
        EXPECT_EQ(IntAt(b, off + 18), int32_t(face.size()));
        EXPECT_EQ(b.substr(off + 22, face.size()), face);
        off += 22 + face.size();
    }
    EXPECT_EQ(b.substr(off, 122), std::string(122, '\0'));
    off += 122;
    ASSERT_EQ(off, DefaultTextsOffset());
    // An empty text is its length 0 and no characters; only the macro text has any.
    const std::string macro = Utf16(DefaultMacroText());
    const std::string empty(4, '\0');
    EXPECT_EQ(b.substr(off, 4), empty);
    off += 4;
    EXPECT_EQ(IntAt(b, off), int32_t(macro.size()));
    EXPECT_EQ(b.substr(off + 4, macro.size()), macro);
    off += 4 + macro.size();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.substr(off + 4 * size_t(i), 4), empty) << i;
    off += 12;
    // The font styles the records leave out: italic .. pitch-and-family of each record.
    EXPECT_EQ(b.substr(off, 4), "FNTS");
    const uint8_t pitch[8] = {0x22, 0x12, 0x22, 0x22, 0x22, 0x32, 0x32, 0x32};
    for (int i = 0; i < 8; ++i) {
        const std::string styles = b.substr(off + 4 + 8 * size_t(i), 8);
        EXPECT_EQ(styles, std::string("\0\0\0\0\x03\x02\x01", 7) + char(pitch[i])) << i;
    }
    EXPECT_EQ(b.size(), off + 4 + 64);
}

TEST(ConfigFile, WelcomeTextIsTheMacroDefault)
{
    const std::string& t = DefaultMacroText();
    EXPECT_EQ(t.rfind("# Welcome to Macro Command!\r\n#\r\n", 0), 0u);
    EXPECT_NE(t.find("for: 3       ; comments following ';' are also ignored\r\n"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 15), "run\r\ndummyoff\r\n");
}

CAppSettings ChangedSettings()
{
    CAppSettings a;
    a.g_bPrintBaseline = 0;
    a.g_nComPort = 7;
    a.g_nLineFrequency = 50;
    a.g_nDataLengthIndex = 3;
    a.g_bMuxChannelSelected[63] = 1;
    a.g_nFontSize[6] = 9;
    a.g_fXScale = 2.5f;
    a.g_clrCurve[9] = Rgb(1, 2, 3);
    a.g_clrCustom[15] = Rgb(9, 8, 7);
    a.g_fontGraph[3].lfHeight = -40;
    a.g_fontGraph[3].lfWeight = 900;
    a.g_fontGraph[3].SetFaceName("Ünïcödé Font"); // 12 characters
    a.g_fontGraph[3].lfItalic = 1;
    a.g_strDataFolder = "/data/ü";
    a.g_strMacroText = "tech: cv\r\nrun\r\n";
    a.g_strRefElectrode = "Ag/AgCl";
    a.g_strUploadFilePath = "/x/prog.hex";
    a.g_nCfgReservedWord = 42;
    return a;
}

DocConfigValues ChangedDocValues()
{
    DocConfigValues d;
    d.m_bSimShowProfile = 0;
    d.m_nSimReactionCount = 9;
    d.m_fSimTemperature = 30.5f;
    d.m_fQcmFreq = 5e6f;
    d.m_fSimAlpha[13] = 0.25f;
    d.m_fSimDiffCoef[9] = 2e-6f;
    d.m_strMechanism = "A + e = B\nB -> C";
    return d;
}

TEST(ConfigFile, SettingsRoundTrip)
{
    const CAppSettings a = ChangedSettings();
    const DocConfigValues d = ChangedDocValues();
    CAppSettings a2;
    DocConfigValues d2;
    ASSERT_EQ(ReadConfigBytes(WriteConfigBytes(a, d), a2, d2), CfgReadResult::Read);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(d2, d);
}

TEST(ConfigFile, TwelveCharacterFaceNameIsStoredAs24Bytes)
{
    const CAppSettings a = ChangedSettings();
    const std::string b = WriteConfigBytes(a, DocConfigValues());
    size_t off = kCfgFixedPartSize;
    for (int i = 0; i < 3; ++i) off += 22 + size_t(IntAt(b, off + 18));
    EXPECT_EQ(IntAt(b, off), -40);
    EXPECT_EQ(IntAt(b, off + 18), 24);
    EXPECT_EQ(b.substr(off + 22, 24), Utf16("Ünïcödé Font"));
    EXPECT_EQ(IntAt(b, off + 46), -11); // the next record follows right after
    CAppSettings back;
    DocConfigValues d;
    ReadConfigBytes(b, back, d);
    EXPECT_EQ(back.g_fontGraph[3].FaceName(), "Ünïcödé Font");
    EXPECT_EQ(back.g_fontGraph[3].FaceNameLength(), 12u);
}

// The font records keep the height, width, escapement, orientation, the weight's low 16 bits
// and the face; the styles (italic .. pitch-and-family) follow the texts. A file that ends
// after its texts, or holds something else there, leaves the styles as they were.
TEST(ConfigFile, FontStylesFollowTheTextsAndAFileWithoutThemKeepsThem)
{
    CAppSettings a;
    a.g_fontGraph[0].lfWeight = 0x00010190; // the file keeps only the low 16 bits
    a.g_fontGraph[0].lfItalic = 1;
    a.g_fontGraph[6].lfUnderline = 1;
    a.g_fontGraph[7].lfStrikeOut = 1;
    CAppSettings b;
    b.g_fontGraph[0].lfWeight = 0x00020000;
    b.g_fontGraph[0].lfQuality = 5;
    DocConfigValues d;
    const std::string bytes = WriteConfigBytes(a, d);
    ASSERT_EQ(ReadConfigBytes(bytes, b, d), CfgReadResult::Read);
    EXPECT_EQ(b.g_fontGraph[0].lfWeight, 0x00020190);
    EXPECT_EQ(b.g_fontGraph[0].lfItalic, 1);
    EXPECT_EQ(b.g_fontGraph[0].lfQuality, 1);
    EXPECT_EQ(b.g_fontGraph[6].lfUnderline, 1);
    EXPECT_EQ(b.g_fontGraph[7].lfStrikeOut, 1);

    const std::string withoutStyles = bytes.substr(0, bytes.size() - kCfgFontStyleBytes);
    std::string otherTag = bytes;
    otherTag[withoutStyles.size()] = 'X';
    for (const std::string& file : {withoutStyles, otherTag, bytes.substr(0, bytes.size() - 1)}) {
        CAppSettings c;
        c.g_fontGraph[0].lfQuality = 5;
        EXPECT_EQ(ReadConfigBytes(file, c, d), CfgReadResult::Read);
        EXPECT_EQ(c.g_fontGraph[0].lfItalic, 0);
        EXPECT_EQ(c.g_fontGraph[0].lfQuality, 5);
        EXPECT_EQ(c.g_strUploadFilePath, a.g_strUploadFilePath);
    }
}

TEST(ConfigFile, MechanismTablesKeepOnlyTheirFirstBytes)
{
    DocConfigValues d;
    for (int i = 0; i < 10; ++i) d.m_simSpeciesTable[i] = uint16_t(100 + i);
    for (int i = 0; i < 112; ++i) d.m_simReactionTable[i] = uint16_t(1000 + i);
    const std::string b = WriteConfigBytes(CAppSettings(), d);
    CAppSettings a;
    DocConfigValues back;
    back.m_simSpeciesTable[9] = 7;
    back.m_simReactionTable[100] = 7;
    ASSERT_EQ(ReadConfigBytes(b, a, back), CfgReadResult::Read);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(back.m_simSpeciesTable[i], i < 5 ? 100 + i : (i == 9 ? 7 : 0));
    for (int i = 0; i < 112; ++i) EXPECT_EQ(back.m_simReactionTable[i], i < 56 ? 1000 + i : (i == 100 ? 7 : 0)) << i;
}

TEST(ConfigFile, ForeignHeadersChangeNothing)
{
    const std::string good = WriteConfigBytes(ChangedSettings(), ChangedDocValues());
    std::string v38 = good, id = good;
    PutInt(v38, 4, 38);
    PutInt(id, 0, 62081);
    for (const std::string& bytes : {v38, id, good.substr(0, 6), std::string()}) {
        CAppSettings a;
        DocConfigValues d;
        EXPECT_EQ(ReadConfigBytes(bytes, a, d), CfgReadResult::Foreign);
        EXPECT_EQ(a, CAppSettings());
        EXPECT_EQ(d, DocConfigValues());
    }
}

TEST(ConfigFile, PostReadFixes)
{
    struct Case {
        int32_t fourElectrode, interval, fast;
        int32_t wantInterval, wantFast;
    };
    const Case cases[] = {{1, 5000, 2, 1, 0}, {1, 1000, 1, 1000, 1}, {0, 1001, 0, 1, 0}};
    for (const Case& c : cases) {
        CAppSettings stored;
        stored.g_bFourElectrode = c.fourElectrode;
        stored.g_nTextPointInterval = c.interval;
        stored.g_bFastComPort = c.fast;
        const std::string b = WriteConfigBytes(stored, DocConfigValues());
        EXPECT_EQ(IntAt(b, 220), c.fourElectrode);
        CAppSettings a;
        a.g_bFourElectrode = 1;
        DocConfigValues d;
        ReadConfigBytes(b, a, d);
        EXPECT_EQ(a.g_bFourElectrode, 0);
        EXPECT_EQ(a.g_nTextPointInterval, c.wantInterval);
        EXPECT_EQ(a.g_bFastComPort, c.wantFast);
    }
}

TEST(ConfigFile, EmptyStoredTextKeepsTheSetting)
{
    // A file whose macro text is stored with no characters (the empty data folder before it
    // is its length alone, 4 bytes).
    CAppSettings stored;
    stored.g_strMacroText = "x";
    std::string b = WriteConfigBytes(stored, DocConfigValues());
    const size_t macro = DefaultTextsOffset() + 4;
    ASSERT_EQ(IntAt(b, macro), 2);
    b.replace(macro, 6, std::string(4, '\0'));
    CAppSettings a;
    DocConfigValues d;
    ASSERT_EQ(ReadConfigBytes(b, a, d), CfgReadResult::Read);
    EXPECT_EQ(a.g_strMacroText, DefaultMacroText());
}

// Emptied texts are stored with no characters, which a reader takes as "keep the setting":
// the macro text comes back as the welcome text, the others as the reader holds them; what
// was read then writes back and reads again the same.
TEST(ConfigFile, EmptiedTextsAreStoredWithNoCharacters)
{
    CAppSettings stored;
    stored.g_strMacroText.clear();
    stored.g_strRefElectrode.clear();
    DocConfigValues storedDoc;
    storedDoc.m_strMechanism.clear();
    const std::string b = WriteConfigBytes(stored, storedDoc);
    // The five texts are the last part before the font styles: five lengths of 0.
    ASSERT_GE(b.size(), kCfgFontStyleBytes + 20);
    EXPECT_EQ(b.substr(b.size() - kCfgFontStyleBytes - 20, 20), std::string(20, '\0'));
    CAppSettings a;
    a.g_strRefElectrode = "Ag/AgCl";
    DocConfigValues d;
    d.m_strMechanism = "A+e=B";
    ASSERT_EQ(ReadConfigBytes(b, a, d), CfgReadResult::Read);
    EXPECT_EQ(a.g_strMacroText, DefaultMacroText());
    EXPECT_EQ(a.g_strRefElectrode, "Ag/AgCl");
    EXPECT_EQ(d.m_strMechanism, "A+e=B");

    CAppSettings fresh;
    DocConfigValues freshDoc;
    ASSERT_EQ(ReadConfigBytes(b, fresh, freshDoc), CfgReadResult::Read);
    const std::string again = WriteConfigBytes(fresh, freshDoc);
    CAppSettings third;
    DocConfigValues thirdDoc;
    ASSERT_EQ(ReadConfigBytes(again, third, thirdDoc), CfgReadResult::Read);
    EXPECT_EQ(WriteConfigBytes(third, thirdDoc), again);
}

// A file found by the config_file fuzz target: read, written, read and written again, the
// two writes differed (its macro text starts with a zero character). Every file the reader
// takes must write back stably.
TEST(ConfigFile, AFileReadAndWrittenTwiceWritesTheSameBytes)
{
    const fs::path source = fs::path(std::getenv("QRX_SOURCE_DIR")) / "fuzz/config_file/corpus";
    ASSERT_TRUE(fs::is_directory(source)) << source;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(source)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CAppSettings a;
        DocConfigValues d;
        ReadConfigBytes(bytes, a, d);
        const std::string first = WriteConfigBytes(a, d);
        CAppSettings a2;
        DocConfigValues d2;
        ASSERT_EQ(ReadConfigBytes(first, a2, d2), CfgReadResult::Read);
        EXPECT_EQ(WriteConfigBytes(a2, d2), first);
        ++files;
    }
    EXPECT_GE(files, 10);
}

// A stored text that ends at its first character is the empty text: like one of no
// characters, it keeps the setting.
TEST(ConfigFile, StoredTextStartingWithAZeroCharacterKeepsTheSetting)
{
    CAppSettings stored;
    stored.g_strMacroText = std::string("\0rest", 5);
    stored.g_strRefElectrode = std::string("\0", 1);
    stored.g_strUploadFilePath = "after";
    const std::string b = WriteConfigBytes(stored, DocConfigValues());
    CAppSettings a;
    a.g_strRefElectrode = "SCE";
    DocConfigValues d;
    ASSERT_EQ(ReadConfigBytes(b, a, d), CfgReadResult::Read);
    EXPECT_EQ(a.g_strMacroText, DefaultMacroText());
    EXPECT_EQ(a.g_strRefElectrode, "SCE");
    EXPECT_EQ(a.g_strUploadFilePath, "after");
}

TEST(ConfigFile, TextsAreBoundedByWhatTheMacroEditorAccepts)
{
    CAppSettings stored;
    stored.g_strMacroText = std::string(262144, 'm');
    stored.g_strRefElectrode = std::string(262150, 'r'); // longer than anything the file keeps
    const std::string b = WriteConfigBytes(stored, DocConfigValues());
    CAppSettings a;
    DocConfigValues d;
    ASSERT_EQ(ReadConfigBytes(b, a, d), CfgReadResult::Read);
    EXPECT_EQ(a.g_strMacroText, stored.g_strMacroText);
    EXPECT_EQ(a.g_strRefElectrode, std::string(262144, 'r'));
}

TEST(ConfigFile, TruncatedFileLeavesTheUnreadFieldsAtTheirValues)
{
    const CAppSettings changed = ChangedSettings();
    const DocConfigValues changedDoc = ChangedDocValues();
    const std::string full = WriteConfigBytes(changed, changedDoc);
    struct Case {
        const char* name;
        size_t size;
    };
    const size_t fonts = kCfgFixedPartSize;
    const Case cases[] = {{"inside the fixed part", 534},
                          {"inside an int", 538},
                          {"after the fixed part", fonts},
                          {"inside a font record", fonts + 10},
                          {"inside a face name", fonts + 30},
                          {"in the tables", full.size() - 200},
                          {"one byte short of the texts", full.size() - kCfgFontStyleBytes - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAppSettings a;
        DocConfigValues d;
        EXPECT_EQ(ReadConfigBytes(full.substr(0, c.size), a, d), CfgReadResult::Incomplete);
        // read: everything before the cut
        EXPECT_EQ(a.g_bPrintBaseline, 0);
        EXPECT_EQ(a.g_nComPort, c.size >= 536 ? 7 : 1);
        // unread: defaults
        EXPECT_EQ(a.g_nLineFrequency, c.size >= 540 ? 50 : 60);
        EXPECT_EQ(a.g_clrCurve[9], c.size >= fonts ? Rgb(1, 2, 3) : Rgb(0, 192, 192));
        EXPECT_EQ(a.g_fontGraph[7], CAppSettings().g_fontGraph[7]);
        EXPECT_EQ(a.g_strUploadFilePath, "");
    }
}

// Lengths that cannot be right: the setting keeps its value. A length whose bytes are in
// the file keeps the rest of the file readable; one that cannot be (negative, past the end)
// ends the reading.
TEST(ConfigFile, BadFaceAndTextLengthsKeepTheSetting)
{
    CAppSettings stored;
    stored.g_strUploadFilePath = "after"; // the last field: shows whether reading got there
    const std::string good = WriteConfigBytes(stored, DocConfigValues());
    const size_t face0 = kCfgFixedPartSize + 18; // length word of the first face name
    const size_t texts = DefaultTextsOffset();   // length word of the data folder
    struct Case {
        const char* name;
        size_t offset;
        int32_t length;
        std::string payload; // bytes put in place of the old ones (face or text)
        size_t replaced;     // bytes of the old field after the length word
        bool restReadable;
    };
    const std::string face64 = Utf16(std::string(32, 'W'));
    const Case cases[] = {
        {"face negative", face0, -2, "", 24, false},
        {"face odd", face0, 3, "XYZ", 24, true},
        {"face longer than 31 characters", face0, 64, face64, 24, true},
        {"face past the end", face0, 0x7FFFFFF0, "", 24, false},
        {"text negative: that text is skipped", texts, -8, "", 0, true},
        {"text odd", texts, 5, "abcde", 0, true},
        {"text past the end", texts, 1 << 30, "", 0, false},
        {"text longer than the limit", texts, int32_t(kCfgMaxTextBytes + 2), std::string(kCfgMaxTextBytes + 2, 'q'), 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string b = good.substr(0, c.offset);
        ByteWriter w;
        w.WriteInt32(c.length);
        b += w.Bytes() + c.payload + good.substr(c.offset + 4 + c.replaced);
        CAppSettings a;
        a.g_strUploadFilePath = "before";
        DocConfigValues d;
        const CfgReadResult r = ReadConfigBytes(b, a, d);
        EXPECT_EQ(a.g_fontGraph[0].FaceName(), "Arial Narrow");
        EXPECT_EQ(a.g_strDataFolder, "");
        EXPECT_EQ(a.g_strMacroText, DefaultMacroText());
        EXPECT_EQ(r, c.restReadable ? CfgReadResult::Read : CfgReadResult::Incomplete);
        EXPECT_EQ(a.g_strUploadFilePath, c.restReadable ? "after" : "before");
        EXPECT_EQ(a.g_fontGraph[1].FaceName(), "Times New Roman");
    }
}

// ----------------------------------------------------------------- the file itself

class ConfigFileOnDisk : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        dir_ = test::FreshTempDir();
        primary_ = (dir_ / "qrx.cfg").string();
    }
    fs::path dir_;
    std::string primary_;
};

TEST_F(ConfigFileOnDisk, FirstStartCreatesTheFileAndSettingsChangesReachIt)
{
    {
        CLbDoc doc;
        doc.SetConfigPaths(primary_, "");
        doc.OpenConfiguration();
        ASSERT_TRUE(fs::exists(primary_));
        EXPECT_EQ(test::ReadAll(primary_), DefaultImage());
        g_appSettings.g_nComPort = 4; // as Setup > System does
        ASSERT_TRUE(doc.SaveConfiguration(0));
        EXPECT_EQ(IntAt(test::ReadAll(primary_), 532), 4);
        g_appSettings.g_nComPort = 5;
    } // the document writes its settings back when it goes away
    EXPECT_EQ(IntAt(test::ReadAll(primary_), 532), 5);

    g_appSettings = CAppSettings();
    CLbDoc next;
    next.SetConfigPaths(primary_, "");
    next.OpenConfiguration();
    EXPECT_EQ(g_appSettings.g_nComPort, 5);
    // Only the file remains: the writes went through temporary files renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileOnDisk, AlternateFileIsReadFirstAndReceivesTheSaves)
{
    const std::string alt = (dir_ / "alt.cfg").string();
    CAppSettings altSettings;
    altSettings.g_nComPort = 9;
    test::WriteAll(alt, WriteConfigBytes(altSettings, DocConfigValues()));
    test::WriteAll(primary_, DefaultImage());
    CLbDoc doc;
    doc.SetConfigPaths(primary_, alt);
    doc.OpenConfiguration();
    EXPECT_EQ(g_appSettings.g_nComPort, 9);
    EXPECT_EQ(doc.m_cfgStatus.m_szFullName, alt);
    g_appSettings.g_nComPort = 10;
    ASSERT_TRUE(doc.SaveConfiguration(0));
    EXPECT_EQ(IntAt(test::ReadAll(alt), 532), 10);
    EXPECT_EQ(IntAt(test::ReadAll(primary_), 532), 1);
}

TEST_F(ConfigFileOnDisk, UnreadableFileKeepsSettingsAndSavesGoToThePrimaryPath)
{
    // The alternate path exists but cannot be read as a file.
    const std::string alt = (dir_ / "alt.cfg").string();
    fs::create_directory(alt);
    g_appSettings.g_nComPort = 3;
    CLbDoc doc;
    doc.SetConfigPaths(primary_, alt);
    EXPECT_FALSE(doc.LoadConfiguration());
    EXPECT_EQ(g_appSettings.g_nComPort, 3);
    ASSERT_TRUE(doc.SaveConfiguration(0));
    EXPECT_EQ(IntAt(test::ReadAll(primary_), 532), 3);
    // With the choose-path flag the alternate is tried first and the primary path is the
    // fallback.
    g_appSettings.g_nComPort = 6;
    ASSERT_TRUE(doc.SaveConfiguration(1));
    EXPECT_EQ(IntAt(test::ReadAll(primary_), 532), 6);
    EXPECT_TRUE(fs::is_directory(alt));
    EXPECT_TRUE(fs::is_empty(alt));
    // The failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(ConfigFileOnDisk, NothingIsWrittenWithoutAWritablePath)
{
    {
        CLbDoc doc; // no paths at all: nothing to write, nothing to fail loudly
        EXPECT_FALSE(doc.SaveConfiguration(0));
        EXPECT_FALSE(doc.SaveConfiguration(1));
        EXPECT_FALSE(doc.LoadConfiguration());
    }
    CLbDoc doc;
    doc.SetConfigPaths((dir_ / "missing" / "qrx.cfg").string(), "");
    doc.OpenConfiguration(); // cannot create the file: the document still works
    EXPECT_FALSE(doc.SaveConfiguration(0));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(g_appSettings, CAppSettings());
}

TEST_F(ConfigFileOnDisk, ForeignFileIsOverwrittenAtTheNextSave)
{
    std::string v38 = DefaultImage();
    PutInt(v38, 4, 38);
    PutInt(v38, 532, 11);
    test::WriteAll(primary_, v38);
    CLbDoc doc;
    doc.SetConfigPaths(primary_, "");
    doc.OpenConfiguration();
    EXPECT_EQ(g_appSettings.g_nComPort, 1);
    ASSERT_TRUE(doc.SaveConfiguration(0));
    EXPECT_EQ(test::ReadAll(primary_), DefaultImage());
}

TEST_F(ConfigFileOnDisk, DocumentValuesTravelWithTheFile)
{
    {
        CLbDoc doc;
        doc.SetConfigPaths(primary_, "");
        doc.m_fSimTemperature = 40.0f;
        doc.m_strMechanism = "A + e = B";
        doc.m_simReactionTable[3] = 77;
        ASSERT_TRUE(doc.SaveConfiguration(1));
    }
    CLbDoc doc;
    doc.SetConfigPaths(primary_, "");
    doc.OpenConfiguration();
    EXPECT_EQ(doc.m_fSimTemperature, 40.0f);
    EXPECT_EQ(doc.m_strMechanism, "A + e = B");
    EXPECT_EQ(doc.m_simReactionTable[3], 77);
}

} // namespace
} // namespace qrx

// ".sim" files: a square-scheme file against bytes placed by the offset table, reading back
// every value, the text beyond the stored reaction texts, refused files that change nothing,
// and the name rules of saving.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "document/file_io.h"
#include "sim/cv/mechanism_editor.h"
#include "sim/cv/sim_file.h"

namespace qrx {
namespace {

// The reaction texts come out without the blanks, "A + e = B" as "A+e=B". The five lines with
// their CR LF ends make 51 bytes, the text length the file states.
const char* const kSquareScheme = "A + e = B\r\nC + e = D\r\nA = C\r\nB = D\r\nA + D = C + B\r\n";

// Low byte first, negative values in two's complement: -1 gives FF FF. The string must already
// reach at + 1, as it is not grown here.
void SetI16(std::string& b, size_t at, int v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Shifting the copied bits out low byte first makes the expected bytes independent of the byte
// order of the machine running the test.
void SetF32(std::string& b, size_t at, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void SetWide(std::string& b, size_t at, const char* ascii)
{
    for (size_t i = 0; ascii[i]; ++i) SetI16(b, at + 2 * i, static_cast<unsigned char>(ascii[i]));
}

// The thirteen floats all differ, so two of them swapped in the file would show. Selection 10 and
// system 1 are accepted; the refusal test uses the next values, 11 and 2.
SimDlgValues DistinctValues()
{
    SimDlgValues v;
    v.m_bDisplayProfile = 1;
    v.m_bDimensionless = 1;
    v.m_nMechanismSel = 10;
    v.m_nSystem = 1;
    v.m_nSensIndex = 7;
    v.m_fTemperature = 31.5f;
    v.m_fArea = 0.07f;
    v.m_fResistance = 12.0f;
    v.m_fCapacitance = 3.25f;
    v.m_fInitE = 0.4f;
    v.m_fHighE = 0.6f;
    v.m_fLowE = -0.3f;
    v.m_fSegments = 4.0f;
    v.m_fPolarity = 1.0f;
    v.m_fScanRate = 0.25f;
    v.m_fRunSetting = 3.0f;
    v.m_fSensitivity = 1e-5f;
    v.m_fSampleInterval = 0.002f;
    return v;
}

// A square scheme as the dialog holds it after its parse, with distinct constants.
CSimMechanism SquareScheme()
{
    CSimMechanismEditor ed;
    ed.m_bQuiet = true;
    ed.m_mech.m_strText = kSquareScheme;
    EXPECT_EQ(ed.ParseMechanism(), 1);
    CSimMechanism m = ed.m_mech;
    // Slot 0 and the slots past the five parsed reactions get values too, because the file stores
    // them and the test compares each one.
    for (int r = 0; r <= kMaxReactions; ++r) {
        m.m_fRate[r] = 1.0f + r;
        m.m_fSecond[r] = 0.01f * r;
        m.m_fAlpha[r] = 0.3f + 0.01f * r;
    }
    for (int s = 0; s <= kMaxSpecies; ++s) {
        m.m_fConc[s] = 0.001f * s;
        m.m_fDiff[s] = 1e-5f + 1e-6f * s;
    }
    return m;
}

TEST(SimFile, SquareSchemeMatchesTheOffsetTableAndReadsBack)
{
    const SimDlgValues v = DistinctValues();
    const CSimMechanism m = SquareScheme();
    const std::string text = kSquareScheme;

    // 438 is where the text starts: 66 bytes of settings, 14 x 12 of reaction constants, 10 x 8 of
    // species constants (up to 314), 10 of species names, 7 x 16 of reaction texts (324 up to 436)
    // and the 2-byte text length.
    std::string want(438 + text.size(), '\0');
    SetI16(want, 0, 1);  // display profile
    SetI16(want, 2, 1);  // dimensionless
    SetI16(want, 4, 10); // selection
    SetI16(want, 6, 1);  // system
    SetI16(want, 8, 4);  // species A B C D
    SetI16(want, 10, 5); // reactions
    SetI16(want, 12, 7); // sensitivity scale index
    SetF32(want, 14, 31.5f);
    SetF32(want, 18, 0.07f);
    SetF32(want, 22, 12.0f);
    SetF32(want, 26, 3.25f);
    SetF32(want, 30, 0.4f);
    SetF32(want, 34, 0.6f);
    SetF32(want, 38, -0.3f);
    SetF32(want, 42, 4.0f);
    SetF32(want, 46, 1.0f);
    SetF32(want, 50, 0.25f);
    SetF32(want, 54, 3.0f);
    SetF32(want, 58, 1e-5f);
    SetF32(want, 62, 0.002f);
    for (int r = 0; r <= 13; ++r) {
        SetF32(want, 66 + 12 * r, 1.0f + r);
        SetF32(want, 70 + 12 * r, 0.01f * r);
        SetF32(want, 74 + 12 * r, 0.3f + 0.01f * r);
    }
    for (int s = 0; s <= 9; ++s) {
        SetF32(want, 234 + 8 * s, 0.001f * s);
        SetF32(want, 238 + 8 * s, 1e-5f + 1e-6f * s);
    }
    SetWide(want, 316, "ABCD"); // slot 0 stays 0
    const char* reactions[] = {"A+e=B", "C+e=D", "A=C", "B=D", "A+D=C+B"};
    for (int r = 0; r < 5; ++r) SetWide(want, 324 + 16 * r, reactions[r]);
    SetI16(want, 436, static_cast<int>(text.size()));
    std::memcpy(want.data() + 438, text.data(), text.size());

    // Comparing whole strings also checks that the unused text slots of reactions 6 and 7, bytes
    // 404 to 435, are written as zeros.
    EXPECT_EQ(EncodeSimFile(v, m), want);

    SimDlgValues back;
    CSimMechanism mb;
    ASSERT_TRUE(DecodeSimFile(want, back, mb));
    EXPECT_EQ(back.m_bDisplayProfile, 1);
    EXPECT_EQ(back.m_bDimensionless, 1);
    EXPECT_EQ(back.m_nMechanismSel, 10);
    EXPECT_EQ(back.m_nSystem, 1);
    EXPECT_EQ(back.m_nSensIndex, 7);
    const float got[] = {back.m_fTemperature,   back.m_fArea,     back.m_fResistance, back.m_fCapacitance,
                         back.m_fInitE,         back.m_fHighE,    back.m_fLowE,       back.m_fSegments,
                         back.m_fPolarity,      back.m_fScanRate, back.m_fRunSetting, back.m_fSensitivity,
                         back.m_fSampleInterval};
    const float expected[] = {31.5f, 0.07f, 12.0f, 3.25f, 0.4f, 0.6f, -0.3f, 4.0f, 1.0f, 0.25f, 3.0f, 1e-5f, 0.002f};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(mb.m_strText, text);
    EXPECT_EQ(mb.m_nSpecies, 4);
    EXPECT_EQ(mb.m_nReactions, 5);
    EXPECT_EQ(std::string(mb.m_szSpecies + 1), "ABCD");
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(mb.ReactionText(r), reactions[r - 1]);
    // The byte layout above has no place for the reaction table, so a match means that decoding
    // rebuilt it.
    EXPECT_EQ(std::memcmp(mb.m_reactionTable, m.m_reactionTable, sizeof m.m_reactionTable), 0);
    for (int r = 0; r <= 13; ++r) {
        EXPECT_EQ(mb.m_fRate[r], 1.0f + r);
        EXPECT_EQ(mb.m_fSecond[r], 0.01f * r);
        EXPECT_EQ(mb.m_fAlpha[r], 0.3f + 0.01f * r);
    }
    for (int s = 0; s <= 9; ++s) {
        EXPECT_EQ(mb.m_fConc[s], 0.001f * s);
        EXPECT_EQ(mb.m_fDiff[s], 1e-5f + 1e-6f * s);
    }
}

TEST(SimFile, EightReactionsKeepTheirTextWhileTheFileHoldsSeven)
{
    // "é" is one byte (0xE9) in Windows-1252; the parser drops it.
    const std::string text = "A + e = B \xC3\xA9\r\nB = C\r\nC + e = D\r\nD = F\r\nF + e = G\r\nG = H\r\n"
                             "H + e = I\r\nI = A";
    CSimMechanismEditor ed;
    ed.m_bQuiet = true;
    ed.m_mech.m_strText = text;
    ASSERT_EQ(ed.ParseMechanism(), 1);
    const std::string file = EncodeSimFile(SimDlgValues(), ed.m_mech);
    // The é takes two bytes in the UTF-8 text and one in the file, hence the 1 taken off. It
    // follows the ten characters of "A + e = B ", so it lands at 438 + 10.
    ASSERT_EQ(file.size(), 438 + text.size() - 1);
    EXPECT_EQ(static_cast<unsigned char>(file[438 + 10]), 0xE9);
    // Reaction 7 "H+e=I" ends the stored texts; nothing of reaction 8 is there.
    EXPECT_EQ(file[324 + 16 * 6], 'H');
    // At two bytes a character, the fifth character of "H+e=I" sits 8 bytes into its slot.
    EXPECT_EQ(file[324 + 16 * 6 + 8], 'I');
    EXPECT_EQ(file.find("I=A"), std::string::npos);

    SimDlgValues v;
    CSimMechanism m;
    ASSERT_TRUE(DecodeSimFile(file, v, m));
    EXPECT_EQ(m.m_strText, text);
    // With seven text slots in the file, the eighth reaction can come only from the full text.
    EXPECT_EQ(m.m_nReactions, 8);
    EXPECT_EQ(m.ReactionText(8), "I=A");
    EXPECT_EQ(m.m_szSpecies[8], 'I');
}

TEST(SimFile, RefusedFilesChangeNothing)
{
    SimDlgValues v0 = DistinctValues();
    CSimMechanism m0 = SquareScheme();
    const std::string good = EncodeSimFile(v0, m0);
    // Each call patches a fresh copy of the good file, so changes do not add up from case to case.
    const auto with16 = [&](size_t at, int value) {
        std::string b = good;
        SetI16(b, at, value);
        return b;
    };
    // The case of length 212 carries 212 more bytes, so it is not short of text and has to be
    // refused for its length. The counts 10 and 14 are one past the last species slot, 9, and the
    // last reaction slot, 13.
    const std::string cases[] = {
        std::string(),                            // empty
        good.substr(0, 437),                      // short of the fixed fields
        good.substr(0, good.size() - 1),          // short of the stated text
        with16(436, -1),                          // negative text length
        with16(436, 212) + std::string(212, 'A'), // longer than a text may be
        with16(4, 11),                            // no such predefined mechanism
        with16(6, 2),                             // no such system
        with16(8, 10),                            // species beyond the record
        with16(10, -1),                           // negative reaction count
        with16(10, 14),                           // reactions beyond the record
    };
    // These marks are set once and must survive all ten cases. A decoder that stored fields before
    // it had checked the later ones would replace them with the scan rate 0.25 or the scheme's
    // text.
    SimDlgValues v;
    v.m_fScanRate = 7.0f;
    CSimMechanism m;
    m.m_strText = "keep";
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(DecodeSimFile(cases[i], v, m)) << i;
        EXPECT_EQ(v.m_fScanRate, 7.0f) << i;
        EXPECT_EQ(m.m_strText, "keep") << i;
        EXPECT_EQ(m.m_nSpecies, 0) << i;
    }
    // The longest text a file may hold is taken; bytes after the text are ignored.
    std::string longest = with16(436, 211).substr(0, 438) + std::string(211, 'x') + "trailing";
    ASSERT_TRUE(DecodeSimFile(longest, v, m));
    EXPECT_EQ(m.m_strText, std::string(211, 'x'));
}

TEST(SimFile, SaveNameRulesAndReadingMissingFiles)
{
    const std::filesystem::path dir = std::filesystem::path(std::getenv("QRX_TEST_TMP")) / "sim_file_names";
    // A test.sim left by an earlier run would make the first ResolveSimSavePath below return
    // kErrFileExists instead of 0. A failed ASSERT skips the removal at the end, so such leftovers
    // can occur.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "test").string();
    const SimDlgValues v = DistinctValues();
    const CSimMechanism m = SquareScheme();

    std::string path;
    ASSERT_EQ(ResolveSimSavePath(base, path), 0);
    EXPECT_EQ(path, base + ".sim");
    ASSERT_EQ(WriteSimFile(path, v, m), SimFileStatus::Ok);
    // The same bare name is refused now that test.sim exists, so this check depends on the write
    // just before it.
    EXPECT_EQ(ResolveSimSavePath(base, path), kErrFileExists);
    // Chosen with its extension, the file is rewritten.
    ASSERT_EQ(ResolveSimSavePath(base + ".sim", path), 0);
    SimDlgValues changed = v;
    changed.m_fArea = 2.5f;
    ASSERT_EQ(WriteSimFile(path, changed, m), SimFileStatus::Ok);
    SimDlgValues back;
    CSimMechanism mb;
    ASSERT_EQ(ReadSimFile(path, back, mb), SimFileStatus::Ok);
    EXPECT_EQ(back.m_fArea, 2.5f);
    EXPECT_EQ(ResolveSimSavePath(base + ".txt", path), kErrSimExtension);
    EXPECT_EQ(ResolveSimSavePath(base + ".SiM", path), 0);

    // Letter case does not matter, and only the end of the last path part counts: "dir.sim/a" has
    // no extension although its folder does.
    for (const char* name : {"a.sim", "a.SIM", "dir.x/a.Sim"}) EXPECT_TRUE(HasSimExtension(name)) << name;
    for (const char* name : {"a", "a.txt", "a.sim.txt", "dir.sim/a", "a.simx"})
        EXPECT_FALSE(HasSimExtension(name)) << name;

    EXPECT_EQ(ReadSimFile((dir / "missing.sim").string(), back, mb), SimFileStatus::CannotOpen);
    // A directory cannot be read as a file either.
    EXPECT_EQ(ReadSimFile(dir.string(), back, mb), SimFileStatus::CannotOpen);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qrx

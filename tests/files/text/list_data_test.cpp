// The listing engine: the number forms, the technique titles, and the two targets with their
// separators, line ends, code page and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/text/list_data.h"
#include "files/text/text_chunks.h"
#include "platform/scripted/scripted_host.h"
#include "support/save_modes.h"
#include "support/save_rights.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;

// ---- numbers

TEST(ListDataNumbers, FormatValueChoosesDecimalsByMagnitude)
{
    struct Case {
        float x;
        const char* text;
    };
    // The table pins both edges of the plain form: 1000 stays plain while 1500 takes an exponent,
    // and 0.001 stays plain while 0.0005 takes one. Trailing zeros are trimmed, but the point can
    // survive: 2.0004 gives "2", whereas 1.9996, 9.9996 and 50.04 keep it, as in "10.". Negative
    // zero loses its sign.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.0005f, "5e-4"},
        {1500.0f, "1.5e+3"},
        {1000.0f, "1000"},
        {2.0004f, "2"},
        {-2.0004f, "-2"},
        {0.25f, "0.25"},
        {12.34f, "12.3"},
        {9.9996f, "10."},
        {-0.5f, "-0.5"},
        {1.9996f, "2."},
        {50.04f, "50."},
        {2.5f, "2.5"},
        {0.001f, "0.001"}, // the float nearest 0.001 lies above it: six decimals, trimmed
        {123456.0f, "1.235e+5"},
        {2.5e-12f, "2.5e-12"},
        {1.0e4f, "1e+4"},
        {1.23e-5f, "1.23e-5"},
        {-1.0e-20f, "-1e-20"},
        {3.0e38f, "3e+38"},
        {0.012345f, "0.01235"},   // below 0.1: five decimals
        {0.0012345f, "0.001234"}, // below 0.01: six decimals (0.0012345 as a float is below the half)
        {0.5f, "0.5"},
        {123.4f, "123"},
        {999.6f, "1000"},
    };
    CListData l(16);
    for (const Case& c : cases) EXPECT_EQ(l.FormatValue(c.x), c.text) << c.x;
}

TEST(ListDataNumbers, FixedAndExponentDigits)
{
    CListData l(16);
    struct Fixed {
        float x;
        int n;
        const char* text;
    };
    // The ties at 0.25 and 0.125 are exact in binary, so "0.3" and "0.13" show halves rounding
    // away from zero; rounding to even would give "0.2" and "0.12". Counts of 6, 7 and -1 come out
    // alike with six decimals, while 5 is still taken as asked.
    const Fixed fixed[] = {
        {1.5f, 0, "2"},       {0.25f, 1, "0.3"},     {0.125f, 2, "0.13"},   {-3.0f, 3, "-3.000"},
        {0.5f, 5, "0.50000"}, {0.5f, 6, "0.500000"}, {0.5f, 7, "0.500000"}, {0.5f, -1, "0.500000"},
    };
    for (const Fixed& f : fixed) EXPECT_EQ(l.FormatFixedDigits(f.x, f.n), f.text) << f.x << " " << f.n;
    struct Exp {
        float x;
        int n;
        const char* text;
    };
    // A request for 12 decimals is cut to nine, and the digits after 1.2346 are those of the float
    // itself, not of the literal. The exponent has no leading zero, zero is written with e+0, and
    // 1.0e-38f is a subnormal float that must still print correctly.
    const Exp exps[] = {
        {1.2346e-5f, 4, "1.2346e-5"},
        {1.2346e-5f, 12, "1.234600040e-5"}, // nine decimals
        {1.2346e-5f, 9, "1.234600040e-5"},
        {1.2346e-5f, 8, "1.23460004e-5"},
        {1.5e10f, 0, "2e+10"},
        {-2.5e-12f, 2, "-2.50e-12"},
        {0.0f, 3, "0.000e+0"},
        {1.0e-38f, 1, "1.0e-38"},
    };
    for (const Exp& e : exps) EXPECT_EQ(l.FormatExpDigits(e.x, e.n), e.text) << e.x << " " << e.n;
}

// ---- titles: every id, with the polarographic and stripping flags

TEST(ListDataTitles, EveryIdWithBothFlags)
{
    // Transcribed from the listing's title list: plain, polarographic ("" none), stripping
    // ("" none).
    struct Row {
        int id;
        const char* plain;
        const char* p;
        const char* s;
    };
    const Row rows[] = {
        {0, "Cyclic Voltammetry", "", "Cyclic Stripping Voltammetry"},
        {1, "Linear Sweep Voltammetry", "", "Linear Sweep Stripping Voltammetry"},
        {2, "Staircase Voltammetry", "Sampled Current Polarography", "Staircase Stripping Voltammetry"},
        {3, "Tafel Plot", "", ""},
        {4, "Chronoamperometry", "", ""},
        {5, "Chronocoulometry", "", ""},
        {6, "Differential Pulse Voltammetry", "Differential Pulse Polarography",
         "Differential Pulse Stripping Voltammetry"},
        {7, "Normal Pulse Voltammetry", "Normal Pulse Polarography", "Normal Pulse Stripping Voltammetry"},
        {8, "Square Wave Voltammetry", "", "Square Wave Stripping Voltammetry"},
        {9, "A.C. Voltammetry", "A.C. Polarography", "A.C. Stripping Voltammetry"},
        {10, "2nd Harmonic A.C. Voltammetry", "2nd Harmonic A.C. Polarography",
         "2nd Harmonic A.C. Stripping Voltammetry"},
        {11, "Amperometric i-t Curve", "", ""},
        {12, "Bulk Electrolysis with Coulometry", "", ""},
        {13, "Hydrodynamic Modulation Voltammetry", "", ""},
        {14, "A.C. Impedance", "", ""},
        {15, "Chronopotentiometry", "", ""},
        {16, "Potentiometric Stripping Analysis", "", ""},
        {17, "Impedance - Time", "", ""},
        {18, "Differential Pulse Amperometry", "", ""},
        {19, "Triple Pulse Amperometry", "", ""},
        {20, "Double Differential Pulse Amperometry", "", ""},
        {21, "Chronopotentiometry with Current Ramp", "", ""},
        {22, "Differential Normal Pulse Voltammetry", "Differential Normal Pulse Polarography",
         "Differential Normal Pulse Stripping Voltammetry"},
        {23, "Scanning Electrochemical Microscope", "", ""},
        {24, "Probe Approach Curve", "", ""},
        {25, "Probe Scan Curve", "", ""},
        {26, "Open Circuit Potential - Time", "", ""},
        {27, "Sweep-Step Functions", "", ""},
        {28, "Impedance - Potential", "", ""},
        {29, "Multi-Potential Steps", "", ""},
        {30, "Quartz Crystal Microbalance", "", ""},
        {31, "Special Step Functions", "", ""},
        {32, "Multi-Current Steps", "", ""},
        {33, "Integrated Pulse Amperometric Detection", "", ""},
        {34, "Surface Patterned Conditioning", "", ""},
        {35, "Square Wave Generator", "", ""},
        {36, "CP with Sonic", "", ""},
        {37, "Electrochemical Noise Measurement", "", ""},
        {38, "Sample Scheme", "", ""},
        {39, "Surface Interrogation SECM", "", ""},
        {40, "LVDT", "", ""},
        {41, "Fourier Transform AC Voltammetry", "", ""},
        {42, "Z Probe Constant Current Control", "", ""},
        {43, "Chronopotentiometry", "", ""},
        {44, "AC Amperometry", "", ""},
    };
    CListData l(16);
    for (const Row& r : rows) {
        // Bit 0 is the polarographic flag and bit 1 the stripping flag, so the four passes cover
        // each combination, including both at once.
        for (int flags = 0; flags < 4; ++flags) {
            const bool p = flags & 1, s = flags & 2;
            // The polarographic title wins over the stripping one, and a missing form falls
            // through to the next. With both flags set, id 2 gives "Sampled Current Polarography",
            // id 0 has no such form and gives "Cyclic Stripping Voltammetry", and id 3 keeps
            // "Tafel Plot".
            const char* want = (p && *r.p) ? r.p : (s && *r.s) ? r.s : r.plain;
            l.m_iTechnique = r.id;
            l.m_bPolarographic = p;
            l.m_bStripping = s;
            // Reset before each call, so a call that sets nothing shows up as "before" instead of
            // passing on the title left by the previous pass.
            l.m_strTitle = "before";
            l.GetTechniqueTitle();
            EXPECT_EQ(l.m_strTitle, want) << r.id << " P" << p << " S" << s;
        }
    }
    // Ids without a title leave it as it was.
    for (const int id : {-1, 45, 65537}) {
        // 45 is the first id past the table. 65537 is 0x10001, whose low 16 bits are 1, so cutting
        // the id to 16 bits would wrongly produce the title of id 1.
        l.m_iTechnique = id;
        l.m_strTitle = "before";
        l.GetTechniqueTitle();
        EXPECT_EQ(l.m_strTitle, "before") << id;
    }
}

TEST(ListDataTitles, AnsiCheckOfPaths)
{
    EXPECT_EQ(CListData::IsAnsiPath("C:\\DATA\\RUN1.BIN"), 1);
    // The literal is split because a hex escape takes in every hex digit that follows it: without
    // the break, the A would become part of \xB5. The E after \x86 below is split off for the same
    // reason.
    EXPECT_EQ(CListData::IsAnsiPath("/data/caf\xC3\xA9 \xC2\xB5"
                                    "A.bin"),
              1); // café µA
    EXPECT_EQ(CListData::IsAnsiPath("/data/\xE2\x88\x86"
                                    "E.bin"),
              0);                                                              // ∆E
    EXPECT_EQ(CListData::IsAnsiPath("/data/\xE6\x95\xB0\xE6\x8D\xAE.bin"), 0); // CJK
    // An empty path has no character that could fail the check, so it counts as representable.
    EXPECT_EQ(CListData::IsAnsiPath(""), 1);
}

// ---- targets

// A listing whose sections write given lines: a header line, then rows of values joined by
// the separator primitive.
class RowLister : public CListData {
public:
    RowLister() : CListData(64) {}
    std::string header;
    std::vector<std::vector<std::string>> rows;
    // Makes WriteData throw after its last row, when the listing has already been produced. The
    // screen and file targets must then react differently: the first shows what it has, the second
    // gives it up.
    bool runOutOfMemory = false;

    // Builds its text in m_szLine and hands it over with EmitLine, which supplies the line end and
    // the target's encoding; the override itself adds neither.
    void WriteHeader() override
    {
        m_szLine = "Header: ";
        m_szLine += header;
        EmitLine();
    }
    void WriteData() override
    {
        for (const auto& row : rows) {
            // Each row needs at least one value, since front() on an empty vector is undefined.
            // The assignment also discards what the previous line left in m_szLine.
            m_szLine = row.front();
            for (size_t k = 1; k < row.size(); ++k) {
                // The separator goes between values, not after the last one. What it adds depends
                // on the target: for setting 3 in a file it ends the line, so one row becomes
                // several lines.
                AppendSeparator();
                m_szLine += row[k];
            }
            EmitLine();
        }
        // Thrown after the rows are emitted, so the base class has to deal with a partly finished
        // target rather than one that was never started.
        if (runOutOfMemory) throw std::bad_alloc();
    }
};

// Each test gets the scripted host, which answers and records dialogs and message boxes, and an
// emptied folder. The folder is cleared on set-up, not afterwards, so a test's files stay until
// the next one starts. Tests sharing a root must not run at the same time.
class ListDataTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        // An unset and an empty variable both fall back to /tmp; an empty root would otherwise
        // give a path relative to the working directory.
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files_text" / "targets";
        // Leftovers from an earlier test would upset the checks that count the entries of this
        // folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    // The screen listing of `l` as the "Data List" dialog shows it.
    std::string Screen(CListData& l)
    {
        std::string text;
        // The answer has to be queued before ShowOnScreen, which runs the dialog and returns only
        // afterwards. The text is copied out while the dialog is up, through a reference to the
        // local string, which outlives the call.
        host_.QueueDialog(DialogScript(kDataListDialogId)
                              .Do([&](platform::Dialog& d) { text = d.GetItemText(kIdDataListText); })
                              .Ok());
        EXPECT_EQ(l.ShowOnScreen(), 1);
        EXPECT_EQ(host_.Dialogs().back().caption, "Data List");
        return text;
    }
    static std::string Bytes(const fs::path& p)
    {
        // Binary mode keeps the carriage returns and the single code page bytes exactly as
        // written.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Switches on both sections the lister writes. The values are ready-made strings, so the
    // target tests do not depend on the number formatting.
    static void Fill(RowLister& l, int separator)
    {
        l.m_bMemo = 1;
        l.m_bNumericData = 1;
        l.m_iSeparator = separator;
        l.header = "\xC2\xB5"
                   "A \xE2\x88\x86"
                   "E"; // µA ∆E: one in the code page, one not
        l.rows = {{"0.100", "1.2346e-5"}, {"-0.200", "-2.5e-12"}};
    }
    bool OnlyTheFileIn(const fs::path& folder, const std::string& name)
    {
        int count = 0;
        for (const auto& e : fs::directory_iterator(folder)) {
            ++count;
            if (e.path().filename() != name) return false;
        }
        // The count is checked as well as the names, so an empty folder does not pass.
        return count == 1;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
};

TEST_F(ListDataTargets, ScreenAndFileDifferOnlyInSeparatorsAndLineEnds)
{
    struct Case {
        int separator;
        const char* file;
    };
    // In the file the two-byte micro sign becomes the single byte B5 and the increment sign, which
    // the code page lacks, becomes "?". Setting 7 is outside the known ones and behaves as the
    // comma.
    const Case cases[] = {
        {0, "Header: \xB5"
            "A ?E\r\n0.100, 1.2346e-5\r\n-0.200, -2.5e-12\r\n"},
        {1, "Header: \xB5"
            "A ?E\r\n0.100\t1.2346e-5\r\n-0.200\t-2.5e-12\r\n"},
        {2, "Header: \xB5"
            "A ?E\r\n0.100 1.2346e-5\r\n-0.200 -2.5e-12\r\n"},
        // Line feed: every value on a line of its own, in the file only.
        {3, "Header: \xB5"
            "A ?E\r\n0.100\r\n1.2346e-5\r\n-0.200\r\n-2.5e-12\r\n"},
        {7, "Header: \xB5"
            "A ?E\r\n0.100, 1.2346e-5\r\n-0.200, -2.5e-12\r\n"},
    };
    for (const Case& c : cases) {
        RowLister screen;
        Fill(screen, c.separator);
        // The same text is expected for each setting: the screen keeps UTF-8 and its own wide
        // separator, whatever m_iSeparator says.
        EXPECT_EQ(Screen(screen), "Header: \xC2\xB5"
                                  "A \xE2\x88\x86"
                                  "E\r\n0.100,   1.2346e-5\r\n-0.200,   -2.5e-12\r\n")
            << c.separator;
        EXPECT_TRUE(screen.m_pX.empty()); // the data blocks are freed once listed

        RowLister file;
        Fill(file, c.separator);
        file.m_strOutFile = (dir_ / "run1.txt").string();
        // From the second case on, this write replaces the previous case's file, so the folder
        // check below covers both a new file and a replaced one.
        ASSERT_EQ(file.WriteToFile(), 1) << c.separator;
        EXPECT_TRUE(file.m_strScreen.empty());
        EXPECT_EQ(Bytes(dir_ / "run1.txt"), c.file) << c.separator;
        EXPECT_TRUE(OnlyTheFileIn(dir_, "run1.txt")); // no temporary file left behind
    }
    EXPECT_TRUE(host_.MessageBoxes().empty());
    EXPECT_EQ(CListData::GetSeparator(0), std::string(", "));
    EXPECT_EQ(CListData::GetSeparator(1), std::string("\t"));
    EXPECT_EQ(CListData::GetSeparator(2), std::string(" "));
    // Setting 3 still reports a comma here, although a file listing with it breaks the line
    // instead; the line break is not part of this lookup.
    EXPECT_EQ(CListData::GetSeparator(3), std::string(", "));
}

// A listing written to a file keeps the permissions of the file it replaces, and a new one
// gets those the umask gives any new file.
TEST_F(ListDataTargets, AFileListingKeepsTheReplacedFilesPermissions)
{
    testing::ExpectSaveKeepsModes(
        dir_,
        [&](const std::string& path) {
            RowLister l;
            Fill(l, 0);
            l.m_strOutFile = path;
            return l.WriteToFile() == 1;
        },
        "listing");
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

// A listing written to a file goes through a link to the file it points at, is refused with
// its message over a file the user may not write, and keeps the owner and group where it may.
TEST_F(ListDataTargets, AFileListingWritesTheFileTheNameStandsForWithItsRights)
{
    testing::ExpectSaveWritesTheNamedFileWithItsRights(
        dir_ / "rights",
        [&](const std::string& path) {
            // The helper may save more than once. Clearing the records first makes the reported
            // message belong to this save and not to an earlier refused one.
            host_.ClearRecords();
            RowLister l;
            Fill(l, 0);
            l.m_strOutFile = path;
            const bool saved = l.WriteToFile() == 1;
            return testing::SaveReport{saved, host_.LastMessageText()};
        },
        [](const std::string& path) { return "Can not open file for write\nFile: " + path + "\nPermission denied"; },
        true, "listing", ".txt");
}

TEST_F(ListDataTargets, AllSectionsOffGivesAnEmptyListingAndTruncatesAnOldFile)
{
    RowLister screen;
    Fill(screen, 0);
    screen.m_bMemo = screen.m_bNumericData = 0;
    EXPECT_EQ(Screen(screen), "");

    const fs::path path = dir_ / "old.txt";
    // The unnamed stream is destroyed at the end of the statement, so the old text is closed and
    // on disk before the listing runs.
    std::ofstream(path) << "an older listing";
    RowLister file;
    Fill(file, 0);
    file.m_bMemo = file.m_bNumericData = 0;
    file.m_strOutFile = path.string();
    ASSERT_EQ(file.WriteToFile(), 1);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ListDataTargets, LinesAndTextsOfAnyLengthStayWhole)
{
    RowLister l;
    Fill(l, 1);
    // The wide character sits after 5000 others, so its replacement by "?" is checked far into the
    // line. The single row is 300 values of 14 characters with 299 tabs, 4499 characters in all.
    l.header = std::string(5000, 'h') + "\xE2\x88\x86";
    l.rows = {std::vector<std::string>(300, "1.234567890e-5")};
    l.m_strOutFile = (dir_ / "long.txt").string();
    ASSERT_EQ(l.WriteToFile(), 1);
    std::string row = "1.234567890e-5";
    for (int k = 1; k < 300; ++k) row += "\t1.234567890e-5";
    EXPECT_EQ(Bytes(dir_ / "long.txt"), "Header: " + std::string(5000, 'h') + "?\r\n" + row + "\r\n");
}

// A screen listing of many megabytes reaches the dialog whole, in order; when memory runs out
// at its end, what was listed stays on the screen and the user is told.
TEST_F(ListDataTargets, AScreenListingOfManyMegabytesIsWhole)
{
    constexpr int kRows = 300000; // about 8 MB
    for (const bool runOutOfMemory : {false, true}) {
        SCOPED_TRACE(runOutOfMemory ? "memory runs out" : "all listed");
        host_.ClearRecords();
        RowLister l;
        Fill(l, 1);
        l.header = "long";
        l.rows.clear();
        std::string expected = "Header: long\r\n";
        for (int i = 0; i < kRows; ++i) {
            // The running number makes each line unique, so a lost, doubled or swapped stretch
            // changes the text even where the total size would not.
            const std::string x = std::to_string(i) + ".000", y = std::to_string(i % 97) + ".5e-6";
            l.rows.push_back({x, y});
            expected += x + ",   " + y + "\r\n";
        }
        l.runOutOfMemory = runOutOfMemory;
        // Screen also expects ShowOnScreen to return 1, and that holds when memory runs out too: a
        // shortened screen listing counts as shown, whereas WriteToFile returns 0 in the same
        // situation.
        const std::string shown = Screen(l);
        EXPECT_EQ(shown.size(), expected.size());
        // Compared inside EXPECT_TRUE, so that a failure does not print two strings of several
        // megabytes; the size check above gives the first hint.
        EXPECT_TRUE(shown == expected);
        EXPECT_EQ(host_.MessageBoxes().size(), runOutOfMemory ? 1u : 0u);
    }
}

// Short of memory for the joined listing, the Data List keeps its beginning: the text after
// the chunks goes first, then one chunk after another from the last, until the rest fits; the
// first chunk stays without a copy.
TEST(TextChunks, ShortOfMemoryTheJoinKeepsTheBeginning)
{
    // With room for 13, the 14 bytes do not fit, "dd" is dropped and the remaining 12 do. With
    // room for 11, "CCCC" goes as well, leaving 8. With room for 7, only "AAAA" is left, and it
    // survives even a room of 0 because nothing has to be reserved for it.
    struct Case {
        size_t room; // the largest text that can be reserved
        const char* kept;
        bool whole;
    };
    // Chunks "AAAA", "BBBB", "CCCC" and after them "dd": 14 bytes.
    const Case cases[] = {
        {100, "AAAABBBBCCCCdd", true},
        {14, "AAAABBBBCCCCdd", true},
        {13, "AAAABBBBCCCC", false},
        {12, "AAAABBBBCCCC", false},
        {11, "AAAABBBB", false},
        {8, "AAAABBBB", false},
        {7, "AAAA", false},
        {0, "AAAA", false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the join empties the chunks. The string "dd" is both
        // the tail passed in and the place where the joined text comes back.
        std::vector<std::string> chunks = {"AAAA", "BBBB", "CCCC"};
        std::string text = "dd";
        // Stands in for the allocator: a request above the room throws, and the join has to catch
        // that and try a smaller text instead of letting it escape.
        const bool whole = JoinTextChunks(chunks, text, [&c](std::string& s, size_t n) {
            if (n > c.room) throw std::bad_alloc();
            s.reserve(n);
        });
        EXPECT_EQ(text, c.kept) << c.room;
        EXPECT_EQ(whole, c.whole) << c.room;
        EXPECT_TRUE(chunks.empty()) << c.room;
    }
    // Without chunks the text is all there is.
    std::vector<std::string> none;
    std::string text = "dd";
    // The reservation given here throws whenever it is called, yet the result must be whole: text
    // without chunks must not depend on getting more memory.
    EXPECT_TRUE(JoinTextChunks(none, text, [](std::string&, size_t) { throw std::bad_alloc(); }));
    EXPECT_EQ(text, "dd");
}

TEST_F(ListDataTargets, AFailedListingSaysSoAndLeavesTheOldFile)
{
    const fs::path path = dir_ / "keep.txt";
    std::ofstream(path) << "older";
    struct Case {
        const char* what;
        fs::path out;
        bool runOutOfMemory;
        std::string message;
    };
    // Created before the cases run, so that the second one meets a real folder where its file
    // should go.
    fs::create_directories(dir_ / "folder.txt");
    // The open failures put the path on a line of its own and then the system's reason; with an
    // empty path the "File:" line is left out altogether. Running out of memory has a message
    // without path or reason.
    const Case cases[] = {
        {"missing folder", dir_ / "missing" / "run1.txt", false,
         "Can not open file for write\nFile: " + (dir_ / "missing" / "run1.txt").string() +
             "\nNo such file or directory"},
        {"a folder at the path", dir_ / "folder.txt", false,
         "Can not open file for write\nFile: " + (dir_ / "folder.txt").string() + "\nIs a directory"},
        {"no path", fs::path(), false, "Can not open file for write\nNo such file or directory"},
        {"memory runs out half way", path, true, "Not enough memory to list the data."},
    };
    for (const Case& c : cases) {
        host_.ClearRecords();
        RowLister l;
        Fill(l, 0);
        l.runOutOfMemory = c.runOutOfMemory;
        l.m_strOutFile = c.out.string();
        EXPECT_EQ(l.WriteToFile(), 0) << c.what;
        // Exactly one box means the failure is not reported twice. ASSERT is needed because the
        // caption check below reads element 0.
        ASSERT_EQ(host_.MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(host_.LastMessageText(), c.message) << c.what;
        EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "Error") << c.what;
    }
    // The last case wrote its rows before failing, so the old text surviving here shows that the
    // target is replaced only once the listing is complete.
    EXPECT_EQ(Bytes(path), "older");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.txt"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.txt"));
    // Only the old file and the folder: no temporary file stays.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 2);

    // A read-only folder (not for the superuser, whom nothing stops).
    if (::geteuid() != 0) {
        const fs::path locked = dir_ / "locked";
        fs::create_directories(locked);
        std::ofstream(locked / "run1.txt") << "older";
        // Without write permission on the folder no entry can be created or renamed in it, even
        // though run1.txt itself is still writable by its owner.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        host_.ClearRecords();
        RowLister l;
        Fill(l, 0);
        l.m_strOutFile = (locked / "run1.txt").string();
        // EXPECT rather than ASSERT: a fatal failure would leave the test before the folder's
        // rights are restored.
        EXPECT_EQ(l.WriteToFile(), 0);
        EXPECT_EQ(host_.LastMessageText(),
                  "Can not open file for write\nFile: " + (locked / "run1.txt").string() + "\nPermission denied");
        // Restored so that the next SetUp can delete the folder; run1.txt could not be removed
        // from a folder without write permission.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(Bytes(locked / "run1.txt"), "older");
    }
}

TEST_F(ListDataTargets, WithoutItsBlocksTheListingRefusesPlainly)
{
    for (const bool toScreen : {false, true}) {
        host_.ClearRecords();
        RowLister l;
        Fill(l, 0);
        // Takes away the data blocks the constructor set up, which puts the listing in the state
        // of one that could not get its memory.
        l.DropBlocks();
        l.m_strOutFile = (dir_ / "none.txt").string();
        EXPECT_EQ(toScreen ? l.ShowOnScreen() : l.WriteToFile(), 0);
        EXPECT_EQ(host_.LastMessageText(), "Not enough memory to list the data.");
        // No dialog was queued, and none may appear: the refusal has to come before the Data List
        // opens, just as the file must not be created for the other target.
        EXPECT_TRUE(host_.Dialogs().empty());
    }
    EXPECT_FALSE(fs::exists(dir_ / "none.txt"));
}

} // namespace
} // namespace qrx

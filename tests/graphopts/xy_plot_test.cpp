// Graphics > X-Y Plot and the ".xy" file: the pair parser, the file layout against bytes
// written by hand from the format table, the dialog's Read and Save with their errors, and
// the command drawing the pairs alone or with ".xy" files overlaid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "files/xy_file.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Little-endian fields, as the format table lists them.
struct Bytes {
    std::string b;
    // Appends the low `width` bytes of v, lowest first, and returns itself for chaining. For
    // example, I(0xF280, 2) appends 80 F2.
    Bytes& I(int64_t v, int width)
    {
        for (int i = 0; i < width; ++i) b.push_back(char((uint64_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // Copies the bit pattern of the float, so no rounding or text conversion comes in: 1.0f is
    // 3F800000 and is written as 00 00 80 3F.
    Bytes& F(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return I(u, 4);
    }
    // Writes the length in `width` bytes and then the text without a terminator: "E" with width 4
    // gives 01 00 00 00 45.
    Bytes& T(const std::string& s, int width)
    {
        I(int64_t(s.size()), width);
        b += s;
        return *this;
    }
};

// A whole file of `version` with the given pairs and texts, trailer included.
std::string HandMadeXy(int version, const std::vector<std::pair<float, float>>& pairs,
                       const std::vector<std::string>& texts, int lineFit)
{
    // The pair count, the text lengths and ten of the reserved fields take two bytes before
    // version 13 and four from then on. The id, the version and the line fit flag take two bytes
    // in both.
    const int w = version < 13 ? 2 : 4;
    Bytes b;
    b.I(0xF280, 2).I(version, 2).I(int64_t(pairs.size()), w);
    // Each x is followed directly by its y; the file does not hold two separate arrays.
    for (auto [x, y] : pairs) b.F(x).F(y);
    for (const std::string& t : texts) b.T(t, w);
    b.I(lineFit, 2);
    // The reserved trailer is all zero: 10 + 40 + 40 bytes for version 100, but 10 + 20 + 40 for
    // version 12, where the middle group has two-byte fields.
    for (int i = 0; i < 5; ++i) b.I(0, 2);
    for (int i = 0; i < 10; ++i) b.I(0, w);
    for (int i = 0; i < 10; ++i) b.F(0.0f);
    return b.b;
}

// Fixture for the pair parser, the file functions and the X-Y dialog. Its tests queue the dialog
// steps and file answers on the scripted host, run the command, and compare the recorded boxes and
// the document with what the pairs should give. The document is created in the tests that need
// one, since the parser and the file functions work without it.
class XyPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "graphopts" / "xy_plot";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedSettings_ = g_appSettings;
        // Changed after the settings were copied, so TearDown brings back the former folder.
        g_appSettings.g_strDataFolder = dir_.string();
    }
    void TearDown() override { g_appSettings = savedSettings_; }
    // Writes in binary mode, so that line ends and other bytes reach the disk unchanged. The
    // temporary stream closes at the end of its statement, so the file is complete when the path
    // is returned.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Joins the boxes recorded since the last ClearRecords, one line each and in order. A single
    // comparison thus checks their number, order, captions and wording.
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += "[" + m.request.caption + "] " + m.request.text + "\n";
        return all;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings savedSettings_;
};

TEST_F(XyPlot, LinesParseByTheirFirstSeparator)
{
    struct Case {
        const char* line;
        XyLineKind kind;
        float x, y;
    } cases[] = {
        {"1,2", XyLineKind::Pair, 1, 2},   {"1 ,2", XyLineKind::Pair, 1, 2},
        {" 1,2", XyLineKind::Pair, 1, 2},  {"1\t2", XyLineKind::Pair, 1, 2},
        {"1 2", XyLineKind::Pair, 1, 2},   {"-1.5e-3, +2E2\r", XyLineKind::Pair, -1.5e-3f, 200},
        {",1 2", XyLineKind::Pair, 1, 2},  // leading comma: the blank separates
        {"1,2,3", XyLineKind::Pair, 1, 2}, // the Y part ends with its first number
        {"1;2", XyLineKind::Error, 0, 0},  {"\r", XyLineKind::Error, 0, 0},
        {"1,", XyLineKind::Error, 0, 0},   {"1,1e99", XyLineKind::Error, 0, 0}, // beyond a float
        {"", XyLineKind::Empty, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a parser that reports a pair without storing both numbers fails
        // the comparisons. For the other kinds the values are not checked.
        float x = -7, y = -7;
        EXPECT_EQ(ParseXyLine(c.line, x, y), c.kind) << c.line;
        if (c.kind == XyLineKind::Pair) {
            EXPECT_FLOAT_EQ(x, c.x) << c.line;
            EXPECT_FLOAT_EQ(y, c.y) << c.line;
        }
    }

    CXYPlot dlg;
    // Split at the newlines, this text ends with an empty third line, which is accepted. In the
    // next text the second line is a lone carriage return, which counts as an error and not as
    // empty, so parsing stops there with one pair stored. The line number in the message counts
    // from 1.
    EXPECT_EQ(dlg.ParseDataText("1,2\r\n3,4\r\n"), 1) << "an empty last line is accepted";
    EXPECT_EQ(dlg.m_nPointCount, 2);
    EXPECT_EQ(dlg.ParseDataText("1,2\n\r\n3,4"), 0);
    EXPECT_EQ(dlg.m_nPointCount, 1) << "the pairs before the failing line stay";
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.caption, "XY Plot Error");
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "Error in line 2: \r\nBoth X and Y data should appear in the line.");
}

TEST_F(XyPlot, FileLayoutMatchesTheFormatTable)
{
    const std::vector<std::string> texts = {"1,2\r\n3,4", "E", "(V)", "i", "(A)", "head", "caf\xc3\xa9"};
    XyFileContent c;
    c.x = {1, 3};
    c.y = {2, 4};
    for (size_t k = 0; k < 7; ++k) c.texts[k] = texts[k];
    c.lineFit = 1;
    std::string built;
    ASSERT_TRUE(BuildXyFile(c, built));
    // Texts are UTF-8 in memory and one byte per character in the file: the two bytes C3 A9 become
    // E9. The version 12 check below covers the way back.
    std::vector<std::string> ansi = texts;
    ansi[6] = "caf\xe9";
    // The expected bytes come from the writer above and not from the parser, so a mistake made
    // alike in BuildXyFile and ParseXyFile cannot hide. BuildXyFile is expected to write version
    // 100.
    const std::string hand = HandMadeXy(100, {{1, 2}, {3, 4}}, ansi, 1);
    EXPECT_EQ(built, hand);

    // Version 12: two-byte counts and lengths.
    XyFileContent old;
    ASSERT_EQ(ParseXyFile(HandMadeXy(12, {{5, 6}}, ansi, 0), old), XyReadStatus::Ok);
    EXPECT_EQ(old.version, 12);
    ASSERT_EQ(old.x.size(), 1u);
    EXPECT_EQ(old.y[0], 6.0f);
    EXPECT_EQ(old.texts[6], "caf\xc3\xa9");

    // Refused: another file id, more than 1024 pairs, a text of 4096 bytes, a short file.
    XyFileContent r;
    std::string other = hand;
    // The id is stored low byte first as 80 F2, so clearing the second byte turns it into 0x0080
    // while the rest of the file stays valid.
    other[1] = 0;
    EXPECT_EQ(ParseXyFile(other, r), XyReadStatus::NotXyFile);
    // The file is complete and consistent apart from its 1025 pairs, one over the limit, so the
    // refusal comes from the count and not from missing bytes.
    EXPECT_EQ(ParseXyFile(HandMadeXy(100, std::vector<std::pair<float, float>>(1025), ansi, 0), r),
              XyReadStatus::Damaged);
    std::vector<std::string> big = ansi;
    big[0] = std::string(4096, '1');
    EXPECT_EQ(ParseXyFile(HandMadeXy(100, {{1, 2}}, big, 0), r), XyReadStatus::Damaged);
    // Eight header bytes, eight for the first pair and four more: the file ends after the x of the
    // second pair.
    EXPECT_EQ(ParseXyFile(hand.substr(0, 20), r), XyReadStatus::Damaged);
    // And never written: a text over 4095 bytes, more than 1024 pairs, or x and y of
    // different lengths; exactly 1024 pairs and a 4095-byte text are written whole.
    struct Case {
        const char* what;
        size_t xs, ys, textBytes;
        bool written;
    };
    const Case cases[] = {
        {"a text of 4096 bytes", 2, 2, 4096, false},     {"1025 pairs", 1025, 1025, 3, false},
        {"1024 x against 1023 y", 1024, 1023, 3, false}, {"1024 pairs", 1024, 1024, 3, true},
        {"a text of 4095 bytes", 2, 2, 4095, true},
    };
    for (const Case& k : cases) {
        XyFileContent w;
        w.x.assign(k.xs, 0.5f);
        w.y.assign(k.ys, -0.5f);
        // The other six texts stay empty and add just their four-byte lengths. With 1024 pairs and
        // 3 text bytes the file has 8 + 8192 + 28 + 3 + 92 = 8323 bytes.
        w.texts[0] = std::string(k.textBytes, '1');
        // A known content shows that a refused build leaves the caller's string untouched.
        std::string out = "x";
        EXPECT_EQ(BuildXyFile(w, out), k.written) << k.what;
        if (!k.written) {
            EXPECT_EQ(out, "x") << k.what;
            continue;
        }
        // Header 8 bytes, 8 per pair, seven lengths, the texts, flag and reserved 2 + 10 + 40 + 40.
        EXPECT_EQ(out.size(), 8 + 8 * k.xs + 7 * 4 + k.textBytes + 2 + 10 + 40 + 40) << k.what;
        XyFileContent back;
        ASSERT_EQ(ParseXyFile(out, back), XyReadStatus::Ok) << k.what;
        EXPECT_EQ(back.x.size(), k.xs) << k.what;
    }
}

TEST_F(XyPlot, SaveAndReadThroughTheDialog)
{
    // Longer than the 255 characters of the note that reach the file, so the check below sees the
    // cut.
    const std::string note(266, 'n');
    const std::string saved = (dir_ / "pairs").string(); // ".xy" is added
    host_.AnswerSaveFile(saved);
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(2048));
    // Queuing only records the steps; they run inside OnXyPlot. That is why the second file answer
    // can still be queued after this script.
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT)
                          .SetText(IDC_XY_DATA, "0.1,1e-6\r\n0.2,2e-6\r\n0.3,3.5e-6")
                          .SetText(IDC_XY_XTITLE, "Potential")
                          .SetText(IDC_XY_XUNIT, "V")
                          .SetText(IDC_XY_YTITLE, "Current")
                          .SetText(IDC_XY_YUNIT, "A")
                          .SetText(IDC_XY_HEADER, "my pairs")
                          .Do([&](platform::Dialog& d) { d.SetItemText(IDC_XY_NOTE, note); })
                          .Check(IDC_XY_LINE_FIT)
                          .Click(IDC_XY_SAVE)
                          .Click(IDC_XY_SAVE) // the same name again: the file exists now
                          .Cancel());
    // The answer for the second Save click. Each click takes one answer, in the order they were
    // queued.
    host_.AnswerSaveFile(saved);
    doc.OnXyPlot();
    // The first Save added the extension and wrote pairs.xy without a message. The second finds
    // that file and refuses to replace it, which gives the single error.
    EXPECT_EQ(Errors(), "[XY Plot Error] File exists, please select from list directory.\n");
    const std::optional<std::string> bytes = ReadFileBytes(saved + ".xy", 1 << 20);
    ASSERT_TRUE(bytes);
    XyFileContent c;
    ASSERT_EQ(ParseXyFile(*bytes, c), XyReadStatus::Ok);
    EXPECT_EQ(c.version, 100);
    EXPECT_EQ(c.texts[kXyNote], note.substr(0, 255));
    EXPECT_EQ(c.lineFit, 1);

    // The overlay loader reads the same file: the same pairs and texts.
    doc.m_bXyPlot = 1;
    // Sets by hand what the loader reads: X-Y plotting on, one selected file, and 0 as the entry
    // to load next.
    doc.m_selFiles = {saved + ".xy"};
    doc.m_nSelFileCount = 1;
    doc.m_nSelNext = 0;
    ASSERT_EQ(doc.LoadOverlayFile(), 1);
    const ParamSet& d = doc.m_displayedParams;
    EXPECT_EQ(d.m_nPointCount, 3);
    // The display arrays count from 0, so index 2 holds the third and last pair.
    EXPECT_EQ(doc.m_pXDisp[2], 0.3f);
    EXPECT_EQ(doc.m_pYDisp[2], 3.5e-6f);
    EXPECT_EQ(d.m_strTitleX, "Potential");
    EXPECT_EQ(d.m_strUnitY, "A");
    EXPECT_EQ(d.m_strHeader, "my pairs");

    // Another extension is error 8; reading a file that is not an ".xy" file is error 7; a
    // version 12 file reads and ticks the line fit box from its flag.
    host_.ClearRecords();
    const std::string v12 =
        Write("old.xy", HandMadeXy(12, {{1, 2}, {2, 5}}, {"1,2\n2,5", "a", "b", "c", "d", "h", "n"}, 1));
    // The first two bytes are 7A 7A and not 80 F2, so the file is refused by its id.
    const std::string bad = Write("bad.xy", std::string(40, 'z'));
    // Answers follow the order of the clicks below: Save gets the wrong extension, the first Read
    // the bad file and the second Read the version 12 file. Both errors leave the dialog open, so
    // one script can go through all three.
    host_.AnswerSaveFile((dir_ / "pairs.txt").string());
    host_.AnswerOpenFile({bad});
    host_.AnswerOpenFile({v12});
    // Filled inside the script while the dialog is open and checked after the command has
    // returned.
    int version = 0, checked = 0;
    std::string header;
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT)
                          .SetText(IDC_XY_DATA, "1,2\n2,3")
                          .Click(IDC_XY_SAVE)
                          .Click(IDC_XY_READ)
                          .Click(IDC_XY_READ)
                          .Do([&](platform::Dialog& dl) {
                              auto& x = static_cast<CXYPlot&>(dl);
                              version = x.m_nVersion;
                              checked = x.Item(IDC_XY_LINE_FIT).GetCheck();
                              header = x.GetItemText(IDC_XY_HEADER);
                          })
                          .Cancel());
    doc.OnXyPlot();
    EXPECT_EQ(Errors(), "[XY Plot Error] File must have a .xy extension.\n[XY Plot Error] Not a xy data file.\n");
    EXPECT_EQ(version, 12);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(header, "h");
}

TEST_F(XyPlot, PlotButtonsDrawThePairsAloneOrWithFiles)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(2048));
    doc.m_bShowErrors = 1;
    std::string data;
    // The points lie on y = 2x + 1, so the last one is (10, 21). The text ends with a line break,
    // which the parser accepts as an empty last line.
    for (int i = 1; i <= 10; ++i) data += std::to_string(i) + ", " + std::to_string(2 * i + 1) + "\r\n";
    // The script ends with the Plot click and has no Ok or Cancel, because a successful Plot
    // closes the dialog itself.
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT)
                          .SetText(IDC_XY_DATA, data)
                          .SetText(IDC_XY_XTITLE, "t")
                          .Check(IDC_XY_LINE_FIT)
                          .Click(IDC_XY_PLOT));
    doc.OnXyPlot();
    EXPECT_EQ(doc.m_bXyPlot, 1);
    EXPECT_EQ(doc.m_bXyLineFit, 1);
    EXPECT_EQ(doc.m_nPlotMode, 0);
    EXPECT_EQ(doc.m_displayedParams.m_nPointCount, 10);
    // This index equals the count, 10, while the tenth value is found at m_pYDisp[9], since the
    // array counts from 0.
    EXPECT_EQ(doc.m_displayedParams.m_nLastIndex, 10);
    EXPECT_EQ(doc.m_pYDisp[9], 21.0f);
    EXPECT_EQ(doc.m_displayedParams.m_strTitleX, "t");
    EXPECT_EQ(doc.m_strXyTexts[0], data) << "kept for the next use";

    // Overlay Plot: the files chosen become the selection; Cancel there changes nothing.
    const std::string other = Write("o.xy", HandMadeXy(100, {{1, 1}, {2, 4}}, {"", "", "", "", "", "", ""}, 0));
    // The script types no data, so the pairs drawn are the ones the document kept from the plot
    // before.
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT).Click(IDC_XY_OVERLAY));
    host_.AnswerOpenFile({other});
    doc.OnXyPlot();
    EXPECT_EQ(doc.m_nPlotMode, 1);
    EXPECT_EQ(doc.m_selFiles, std::vector<std::string>{other});
    EXPECT_EQ(host_.FileDialogs().back().request.title, "Overlay Data Display");

    // All Y equal: error 15; Plot with nothing parsed: error 3 and the dialog stays open.
    host_.ClearRecords();
    // The pairs parse, so the dialog closes without a Cancel step. The caption "Error" instead of
    // "XY Plot Error" shows that this message comes from the drawing and not from the dialog.
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT).SetText(IDC_XY_DATA, "1,5\n2,5").Click(IDC_XY_PLOT));
    doc.OnXyPlot();
    EXPECT_EQ(Errors(), "[Error] Plot will not work if all the Y points are equal.\n");
    host_.ClearRecords();
    // The text is cleared explicitly because the dialog would otherwise start with the kept pairs.
    // Plot then leaves the dialog open, so the script needs Cancel to end it.
    host_.QueueDialog(platform::DialogScript(IDD_XY_PLOT).SetText(IDC_XY_DATA, "").Click(IDC_XY_PLOT).Cancel());
    doc.OnXyPlot();
    EXPECT_EQ(Errors(), "[XY Plot Error] Present data not available.\n");
}

} // namespace
} // namespace qrx

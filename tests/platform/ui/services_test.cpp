// File dialogs, cursors, help, clipboard, printing and dialog units through the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/scripted/scripted_host.h"

using namespace qrx::platform;

namespace {

std::string TempDir(const char* name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "ui" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// The name box's text as paths: one name with its '"' in a dialog of one file; in a dialog of
// several the quoted list, unless the whole text names a file. The suffix goes to a name
// without a '.' that is no folder.
TEST(FileDialogs, TypedTextIsOneNameUnlessAListOfSeveral)
{
    const std::string dir = TempDir("typed");
    std::ofstream(dir + "/\"a\" \"b\".bin") << "x"; // a file whose name reads as a list
    std::filesystem::create_directories(dir + "/sub");
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    struct Case {
        std::string text;
        bool several;
        std::string suffix;
        std::vector<std::string> paths;
    } const cases[] = {
        {"Probe \"A\" 5%", false, "bin", {dir + "/Probe \"A\" 5%.bin"}},
        {"Probe \"A\" 5%", true, "bin", {dir + "/Probe \"A\" 5%.bin"}},
        {"ln/Probe \"A\" 5%.txt", false, "bin", {dir + "/ln/Probe \"A\" 5%.txt"}},
        {"\"x\" \"y.csv\"", false, "bin", {dir + "/\"x\" \"y.csv\""}},
        {"\"x\" \"y.csv\"", true, "bin", {dir + "/x.bin", dir + "/y.csv"}},
        {"\"a\" \"b\"", true, "bin", {dir + "/\"a\" \"b\".bin"}}, // names a file
        {"\"unclosed", true, "", {dir + "/\"unclosed"}},
        {"/abs/run", false, "bin", {"/abs/run.bin"}},
        {"sub", false, "bin", {dir + "/sub"}}, // a folder takes no suffix
        {"~/run", false, "", {h + "/run"}},
        {"", false, "bin", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.several ? " (several)" : ""));
        EXPECT_EQ(TypedFilePaths(dir, c.text, c.several, c.suffix), c.paths);
    }
}

// A name or path beyond what the file system holds is refused with the limit; the limit of a
// folder that does not exist yet is that of the nearest one that does.
TEST(FileDialogs, NamesBeyondTheLimitsSayTheLimit)
{
    const std::string dir = TempDir("limits");
    const long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
    const long pathMax = pathconf(dir.c_str(), _PC_PATH_MAX);
    ASSERT_GT(nameMax, 8);
    ASSERT_GT(pathMax, 64);
    const std::string longest(size_t(nameMax), 'n');
    EXPECT_EQ(FileNameLimitText(dir + "/" + longest), "");
    EXPECT_EQ(FileNameLimitText(dir + "/missing/" + longest), "");
    EXPECT_EQ(FileNameLimitText(dir + "/" + longest + "n"),
              "The file name is too long: it has " + std::to_string(nameMax + 1) +
                  " characters, and a name in this folder may have at most " + std::to_string(nameMax) +
                  ".\nChoose a shorter name.");
    // "ä" takes two bytes.
    const std::string wide(size_t(nameMax / 2) + 1, 'x');
    std::string umlauts;
    for (size_t i = 0; i < wide.size(); ++i) umlauts += "\xc3\xa4";
    EXPECT_NE(FileNameLimitText(dir + "/" + umlauts).find("it has " + std::to_string(umlauts.size()) + " bytes"),
              std::string::npos);
    // The longest path fits with its closing zero byte; one byte more does not.
    const auto pathOf = [&](size_t bytes) {
        std::string p = dir;
        while (p.size() + 1 + 64 < bytes) p += "/" + std::string(63, 'd');
        return p + "/" + std::string(bytes - p.size() - 1, 'f');
    };
    const std::string longestPath = pathOf(size_t(pathMax - 1));
    ASSERT_EQ(longestPath.size(), size_t(pathMax - 1));
    EXPECT_EQ(FileNameLimitText(longestPath), "");
    const std::string oneMore = pathOf(size_t(pathMax));
    ASSERT_EQ(oneMore.size(), size_t(pathMax));
    EXPECT_EQ(FileNameLimitText(oneMore), "The path is too long: it has " + std::to_string(pathMax) +
                                              " characters, and the system takes paths of at most " +
                                              std::to_string(pathMax - 1) +
                                              ".\nChoose a shorter name or a folder nearer the top.");
    // Folders of names that each fit, in all longer than a path may be.
    std::string path = dir;
    while (path.size() < size_t(pathMax)) path += "/" + std::string(64, 'd');
    EXPECT_EQ(FileNameLimitText(path), "The path is too long: it has " + std::to_string(path.size()) +
                                           " characters, and the system takes paths of at most " +
                                           std::to_string(pathMax - 1) +
                                           ".\nChoose a shorter name or a folder nearer the top.");
}

TEST(FileDialogs, FiltersAnswersAndDefaultExtension)
{
    auto filters = ParseFilterString("Data Files (*.bin)|*.bin|Text (*.txt;*.csv)|*.txt;*.csv|All Files (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1].name, "Text (*.txt;*.csv)");
    EXPECT_EQ(filters[1].patterns, "*.txt;*.csv");
    EXPECT_TRUE(ParseFilterString("").empty());
    EXPECT_TRUE(ParseFilterString("|||").empty());
    EXPECT_EQ(ParseFilterString("Odd (*.x)").size(), 0u); // a name without patterns

    EXPECT_EQ(ApplyDefaultExtension("/d/run1", "bin"), "/d/run1.bin");
    EXPECT_EQ(ApplyDefaultExtension("/d/run1.txt", "bin"), "/d/run1.txt");
    EXPECT_EQ(ApplyDefaultExtension("/d.x/run1", ".bin"), "/d.x/run1.bin");
    EXPECT_EQ(ApplyDefaultExtension("", "bin"), "");

    ScriptedHost host;
    host.Install();
    FileDialogRequest save;
    save.save = true;
    save.filters = filters;
    save.defaultExtension = "bin";
    host.AnswerSaveFile("/d/run1", 0);
    FileDialogResult r = RunFileDialog(save);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Path(), "/d/run1.bin");

    FileDialogRequest open;
    open.multiSelect = false;
    host.AnswerOpenFile({"/d/a.bin", "/d/b.bin"}, 2);
    r = RunFileDialog(open);
    EXPECT_EQ(r.paths.size(), 1u);
    EXPECT_EQ(r.filterIndex, 2);
    host.CancelFileDialog();
    EXPECT_FALSE(RunFileDialog(open).ok);
    r = RunFileDialog(open); // nothing queued
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.Path(), "");
    ASSERT_EQ(host.FileDialogs().size(), 4u);
    EXPECT_FALSE(host.FileDialogs()[3].answered);
    EXPECT_TRUE(host.FileDialogs()[0].request.save);
}

// What a file dialog shows of each type, and which type a name handed back means.
TEST(FileDialogs, TypeNamesAsShownAndMatchedBack)
{
    const std::vector<FileFilter> types = {
        {"Data Files (*.bin) ", "*.bin", "bin"}, {"  Text   Files (*.txt)", "*.txt", ""},
        {"All Files(*.*) ", "*.*", ""},          {"Data", "*.bin;*.dat", ""},
        {"Text (plain)", "*.txt", ""},
    };
    const std::vector<std::string> shown = FilterDisplayNames(types);
    EXPECT_EQ(shown, (std::vector<std::string>{"Data Files (*.bin)", "Text Files (*.txt)", "All Files(*.*)",
                                               "Data (*.bin *.dat)", "Text (plain) (*.txt)"}));
    const struct {
        const char* handedBack;
        int type;
    } cases[] = {
        {"Data Files (*.bin) ", 0},
        {"Data Files (*.bin)", 0},
        {"data files  (*.BIN)", 0},
        {"Text Files (*.txt)", 1},
        {"Text Files", 1},
        {"All Files (*.*)", 2},
        {"Data (*.bin *.dat)", 3},
        {"Data", 3},
        {"Text (plain) (*.txt)", 4},
        {"Excel Comma (*.csv)", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchFilterName(shown, c.handedBack), c.type) << c.handedBack;

    FileDialogRequest request;
    request.filters = types;
    request.defaultExtension = "dat";
    EXPECT_EQ(DefaultExtensionFor(request, 0), "bin");
    EXPECT_EQ(DefaultExtensionFor(request, 1), "dat");
    EXPECT_EQ(DefaultExtensionFor(request, 9), "dat");

    // A save takes the chosen type's extension.
    ScriptedHost host;
    host.Install();
    request.save = true;
    request.filters[2].extension = "txt";
    host.AnswerSaveFile("/d/run1", 2);
    EXPECT_EQ(RunFileDialog(request).Path(), "/d/run1.txt");
    host.AnswerSaveFile("/d/run1", 1);
    EXPECT_EQ(RunFileDialog(request).Path(), "/d/run1.dat");
}

TEST(Services, CursorsNestAndHelpOpensPagesByContextId)
{
    ScriptedHost host;
    host.Install();
    {
        WaitCursor outer;
        {
            WaitCursor inner;
            EXPECT_EQ(CurrentCursor(), CursorShape::Wait);
        }
        EXPECT_EQ(CurrentCursor(), CursorShape::Wait);
    }
    EXPECT_EQ(CurrentCursor(), CursorShape::Arrow);
    SetCursor(CursorShape::Cross);
    EXPECT_EQ(host.CursorChanges(),
              (std::vector<CursorShape>{CursorShape::Wait, CursorShape::Arrow, CursorShape::Cross}));

    std::string dir = TempDir("help");
    SetHelpFolder("");
    EXPECT_FALSE(ShowHelpTopic(0x20000 + 130));
    SetHelpFolder(dir);
    EXPECT_FALSE(ShowHelpTopic(0x20000 + 130)); // no page and no index
    std::ofstream(dir + "/131202.html") << "<html></html>";
    EXPECT_TRUE(ShowHelpTopic(0x20000 + 130));
    std::ofstream(dir + "/index.html") << "<html></html>";
    EXPECT_TRUE(ShowHelpTopic(5));
    EXPECT_EQ(host.HelpTopics(), (std::vector<uint32_t>{131202u, 5u}));
    EXPECT_EQ(host.HelpPages()[1], dir + "/index.html");
    SetHelpFolder("");
}

class SolidImage : public ClipboardImage {
public:
    SolidImage(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    bool ReadPixels(std::vector<uint32_t>& argb) const override
    {
        argb.assign(size_t(w_) * size_t(h_), 0xFF00FF00u);
        return true;
    }

private:
    int w_, h_;
};

TEST(Services, ClipboardAndPrinting)
{
    ScriptedHost host;
    host.Install();
    EXPECT_TRUE(CopyImageToClipboard(SolidImage(30, 20)));
    EXPECT_FALSE(CopyImageToClipboard(SolidImage(0, 20))); // an empty image is refused
    EXPECT_EQ(host.ClipboardImages().size(), 1u);

    PrintSettings ps;
    EXPECT_FALSE(ShowPrintDialog(ps)); // unanswered: cancelled
    PrintSettings chosen;
    chosen.copies = 2;
    host.AnswerPrintDialog(true, chosen);
    EXPECT_TRUE(ShowPrintDialog(ps));
    EXPECT_EQ(ps.copies, 2);
    int pagesDrawn = 0;
    EXPECT_TRUE(PrintDocument(ps, [&](PrintTarget& t, const PrintSettings&) {
        EXPECT_EQ(t.DotsPerInchX(), 600);
        ++pagesDrawn;
        t.NewPage();
        ++pagesDrawn;
        return true;
    }));
    EXPECT_EQ(pagesDrawn, 2);
    EXPECT_EQ(host.PagesPrinted(), 2);
    EXPECT_FALSE(PrintDocument(ps, nullptr));
}

TEST(Services, PopupMenusColoursAndFonts)
{
    ScriptedHost host;
    host.Install();
    CommandTarget doc;
    doc.OnCommand(33120, [] {});
    doc.OnCommand(33121, [] {});
    doc.OnUpdate(33121, [](CmdUI& ui) { ui.Enable(false); });
    CommandRouter router;
    router.SetChain({&doc});
    Menu menu = {MenuItem::Command(33120, "Zoom &In"), MenuItem::Separator(),
                 MenuItem::Popup("&More", {MenuItem::Command(33121, "Axis &Options")})};

    host.AnswerPopupMenu(33120);
    EXPECT_EQ(TrackPopupMenu(menu, 10, 20, &router), 33120);
    host.AnswerPopupMenu(33121); // disabled: cannot be chosen
    EXPECT_EQ(TrackPopupMenu(menu, 10, 20, &router), 0);
    host.AnswerPopupMenu(4711); // not in this menu
    EXPECT_EQ(TrackPopupMenu(menu, 10, 20), 0);
    EXPECT_EQ(TrackPopupMenu(menu, 10, 20), 0); // dismissed
    EXPECT_EQ(TrackPopupMenu({}, 0, 0), 0);     // an empty menu is not shown
    ASSERT_EQ(host.PopupMenus().size(), 4u);
    EXPECT_EQ(host.PopupMenus()[0], (std::vector<int>{33120, 33121}));

    uint32_t colour = 0x000000FFu;
    EXPECT_FALSE(ChooseColor(colour));
    EXPECT_EQ(colour, 0x000000FFu);
    host.AnswerColor(true, 0xFF00FF00u); // the high byte is not part of a colour
    EXPECT_TRUE(ChooseColor(colour));
    EXPECT_EQ(colour, 0x0000FF00u);

    // With the caller's custom colours: opened in full, the table goes in and comes back as
    // the user left it on OK; Cancel keeps colour and table.
    uint32_t custom[16];
    for (uint32_t i = 0; i < 16; ++i) custom[i] = 0xAA000000u | i;
    host.AnswerColorEditingCustom(true, 0x00123456u, 3, 0xFF654321u);
    EXPECT_TRUE(ChooseColor(colour, custom));
    EXPECT_EQ(colour, 0x00123456u);
    EXPECT_EQ(custom[3], 0x00654321u);
    EXPECT_EQ(custom[15], 15u);
    ASSERT_FALSE(host.ColorDialogs().empty());
    EXPECT_TRUE(host.ColorDialogs().back().full);
    EXPECT_EQ(host.ColorDialogs().back().customIn[5], 5u); // high bytes cleared going in
    host.AnswerColorEditingCustom(false, 0x00000001u, 4, 0x00FFFFFFu);
    EXPECT_FALSE(ChooseColor(colour, custom));
    EXPECT_EQ(colour, 0x00123456u);
    EXPECT_EQ(custom[4], 4u);

    FontChoice font;
    host.AnswerFont(true, {"Courier New", 0, 700, true, false, false});
    EXPECT_TRUE(ChooseFont(font));
    EXPECT_EQ(font.face, "Courier New");
    EXPECT_EQ(font.pointSize, 10); // a size of 0 keeps the previous one
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(ChooseFont(font));
}

TEST(DialogUnits, MapLikeTheOriginalPlatform)
{
    // 8-point dialog font: average width 6, height 13 (the usual base units).
    EXPECT_EQ(DluToPixelsX(4, 6), 6);
    EXPECT_EQ(DluToPixelsX(50, 6), 75);
    EXPECT_EQ(DluToPixelsX(7, 6), 11); // 10.5 rounds up
    EXPECT_EQ(DluToPixelsY(8, 13), 13);
    EXPECT_EQ(DluToPixelsY(12, 13), 20); // 19.5 rounds up
    EXPECT_EQ(DluToPixelsY(-12, 13), -20);
    EXPECT_EQ(DluToPixelsX(10, 0), 0);
    EXPECT_EQ(StripMnemonic("&Help"), "Help");
    EXPECT_EQ(StripMnemonic("Save && &Quit"), "Save & Quit");
    EXPECT_EQ(StripMnemonic("&"), "");
}

} // namespace

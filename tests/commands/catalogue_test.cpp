#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/command_ids.h"

namespace qrx {
namespace {

TEST(CommandCatalogue, IdsAndNamesAreUniqueAndEntriesComplete)
{
    std::set<int> ids;
    std::set<std::string> names;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const CommandInfo& c = kCommandCatalogue[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        EXPECT_TRUE(names.insert(c.name).second);
        EXPECT_GT(c.id, 0);
        EXPECT_EQ(std::string(c.name).rfind("ID_", 0), 0u);
        EXPECT_GE(c.subsystem, 1);
        EXPECT_LE(c.subsystem, 22);
        EXPECT_STRNE(c.path, "");
        EXPECT_STRNE(c.text, "");
        EXPECT_EQ(FindCommand(c.id), &c);
    }
    EXPECT_EQ(FindCommand(12345), nullptr);
}

// The framework's standard ids, as the program's commands and saved layouts use them.
TEST(CommandCatalogue, FrameworkIdsHaveTheirStandardValues)
{
    struct Case {
        int id;
        int value;
    };
    const Case cases[] = {
        {ID_FILE_NEW, 57600},
        {ID_FILE_OPEN, 57601},
        {ID_FILE_CLOSE, 57602},
        {ID_FILE_SAVE, 57603},
        {ID_FILE_SAVE_AS, 57604},
        {ID_FILE_PRINT_SETUP, 57606},
        {ID_FILE_PRINT, 57607},
        {ID_FILE_PRINT_DIRECT, 57608},
        {ID_FILE_PRINT_PREVIEW, 57609},
        {ID_FILE_SEND_MAIL, 57612},
        {ID_FILE_MRU_FILE1, 57616},
        {ID_WINDOW_NEW, 57648},
        {ID_APP_ABOUT, 57664},
        {ID_APP_EXIT, 57665},
        {ID_HELP_FINDER, 57667},
        {ID_CONTEXT_HELP, 57669},
        {ID_HELP, 57670},
        {ID_DEFAULT_HELP, 57671},
        {ID_VIEW_TOOLBAR, 59392},
        {ID_VIEW_STATUS_BAR, 59393},
    };
    for (const Case& c : cases) EXPECT_EQ(c.id, c.value);
}

// Every command of the command-state table, with the menu path that table gives it.
TEST(CommandCatalogue, CommandStateTableIdsHaveTheirMenuPaths)
{
    struct Case {
        int id;
        const char* path;
    };
    const Case cases[] = {
        {57604, "File > Save As"},
        {57607, "File > Print"},
        {57602, "File > Close"},
        {57609, "File > Print Preview"},
        {57648, "Window > New Window"},
        {57665, "File > Exit"},
        {32841, "File > List Data File"},
        {32842, "File > Convert to Text"},
        {32843, "File > Text File Format"},
        {32847, "File > Delete"},
        {32848, "File > Print Multiple Files"},
        {32968, "File > Retrieve"},
        {32970, "File > Update Instrument Program"},
        {32971, "File > Import Text File"},
        {32789, "Setup > Technique"},
        {32790, "Setup > Parameters"},
        {32791, "Setup > System"},
        {32792, "Setup > Hardware Test"},
        {32793, "Control > Run Experiment"},
        {32794, "Control > Pause / Resume"},
        {32795, "Control > Stop Run"},
        {32796, "Control > Reverse Scan"},
        {32981, "Control > Zero Current"},
        {32984, "Control > Zero Time"},
        {32797, "Control > Repetitive Runs"},
        {32798, "Control > Run Status"},
        {32799, "Control > Macro Command"},
        {32800, "Control > Open Circuit Potential"},
        {32803, "Control > Cell"},
        {32844, "Control > Step Functions"},
        {32972, "Control > Multiplexer"},
        {32801, "Control > iR Compensation"},
        {32846, "Control > Filter Setting"},
        {32804, "Control > Preconditioning"},
        {32805, "Control > Rotating Disk Electrode"},
        {32987, "Control > Other"},
        {32806, "Control > Stripping Mode"},
        {32807, "Graphics > Present Data Plot"},
        {32808, "Graphics > New Overlay Plots"},
        {32812, "Graphics > Add Data to Overlay"},
        {33114, "Graphics > Replot Overlay"},
        {33117, "Graphics > Manage Overlay"},
        {32809, "Graphics > New Parallel Plots"},
        {32810, "Graphics > Add Data to Parallel"},
        {33115, "Graphics > Replot Parallel"},
        {33119, "Graphics > Manage Parallel"},
        {32813, "Graphics > Zoom In"},
        {32814, "Graphics > Manual Results"},
        {32815, "Graphics > Peak Definition"},
        {32816, "Graphics > X-Y Plot"},
        {32817, "Graphics > Peak Parameter Plot"},
        {32818, "Graphics > Semilog Plot"},
        {32930, "Graphics > Special Plots"},
        {32819, "Graphics > Graph Options"},
        {32820, "Graphics > Color and Legend"},
        {32821, "Graphics > Font"},
        {32822, "Graphics > Copy to Clipboard"},
        {32823, "DataProc > Smooth"},
        {32824, "DataProc > Derivatives"},
        {32825, "DataProc > Integration"},
        {32826, "DataProc > Semiinteg and Semideriv"},
        {32827, "DataProc > Interpolation"},
        {32974, "DataProc > Baseline Fitting & Subtraction"},
        {32828, "DataProc > Linear Baseline Correction"},
        {32829, "DataProc > Data Point Removing"},
        {32830, "DataProc > Data Point Modifying"},
        {32831, "DataProc > Background Subtraction"},
        {32832, "DataProc > Signal Averaging"},
        {32833, "DataProc > Mathematical Operation"},
        {32834, "DataProc > Fourier Spectrum"},
        {32931, "Analysis > Calibration Curve"},
        {32932, "Analysis > Standard Addition"},
        {32933, "Analysis > Data File Report"},
        {32934, "Analysis > Time Dependence"},
        {32935, "Analysis > Special Analysis"},
        {32835, "Sim > Mechanism"},
        {32836, "Sim > CV Simulate"},
        {32998, "Sim > CV Fitting"},
        {32837, "View > Data Information"},
        {32838, "View > Data Listing"},
        {32839, "View > Equations"},
        {32840, "View > Clock"},
        {59392, "View > Toolbar"},
        {59393, "View > Status Bar"},
        {33044, "Channel > Ch 1"},
        {33051, "Channel > Ch 8"},
        {33125, "Channel > All Ch"},
        {32924, "View > SECM Probe Status"},
        {32929, "Control > SECM Probe"},
        {57600, "File > New"},
        {57601, "File > Open"},
        {32999, "Help > Old Help"},
        {57664, "Help > About QRX"},
        {57606, "File > Print Setup"},
        {57667, "Help > Help Topics"},
        {57603, "File > Save"},
        {57612, "File > Send"},
    };
    for (const Case& c : cases) {
        const CommandInfo* info = FindCommand(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_STREQ(info->path, c.path) << c.id;
    }
}

TEST(CommandCatalogue, HandlersAndSubsystemsOfWorkedExamples)
{
    struct Case {
        int id;
        const char* handler;
        int subsystem;
    };
    const Case cases[] = {
        {ID_RUN_EXPERIMENT, "CLbDoc::OnRunExperiment", 5},
        {ID_FILE_NEW, "CLbApp::OnFileNew", 1},
        {ID_FILE_SAVE_AS, "CLbDoc::OnSave", 7},
        {ID_FILE_SAVE, "CLbDoc::OnSave", 7},
        {ID_ENTER_SIMULATION_MODE, "CMainFrame::OnEnterSimulationMode", 1},
        {ID_SWITCH_TOOLBARS, "CMainFrame::SwitchToolbars", 1},
        {ID_CUSTOMIZE_TOOLBAR, "CMainFrame::OnCustomizeToolbar", 1},
        {ID_HARDWARE_TEST, "CLbDoc::OnHardwareTest", 2},
        {ID_MACRO_COMMAND, "CLbDoc::OnMacroCommand", 15},
        {ID_CV_FITTING, "CLbDoc::OnCvFitting", 13},
        {ID_CHANNEL8, "CLbDoc::OnChannel8", 1},
        {ID_INSERT_TEXT, "CLbView::OnInsertText", 4},
        {ID_GRAPHICS_TESTVTK, "CLbDoc::OnGraphicsTestvtk", 17},
    };
    for (const Case& c : cases) {
        const CommandInfo* info = FindCommand(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_STREQ(info->handler, c.handler);
        EXPECT_EQ(info->subsystem, c.subsystem) << c.handler;
    }
}

TEST(CommandCatalogue, NoCommandUsesTheAllocatedRangeOrItsNeighbours)
{
    // Nothing had to be invented; the range is kept clear of resource and framework ids.
    EXPECT_LT(ID_EXIT_CURSOR_LOCK, kAllocatedIdFirst);
    EXPECT_LT(kAllocatedIdLast, ID_FILE_NEW);
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        int id = kCommandCatalogue[i].id;
        EXPECT_FALSE(id >= kAllocatedIdFirst && id <= kAllocatedIdLast) << id;
    }
}

TEST(PlainMenuText, DropsMnemonicsAcceleratorAndDots)
{
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {
        {"Save &As...", "Save As"},
        {"&Open...\tCtrl+O", "Open"},
        {"Baseline Fi&tting && Subtraction...", "Baseline Fitting & Subtraction"},
        {"SECM Probe ...", "SECM Probe"},
        {"Ch 1", "Ch 1"},
        {"", ""},
        {"&", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainMenuText(c.text), c.plain) << c.text;
}

} // namespace
} // namespace qrx

#include "commands/menus.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "commands/command_ids.h"

namespace qrx {

using platform::Accelerator;
using platform::Menu;
using platform::MenuItem;

std::vector<Accelerator> FrameAccelerators()
{
    return {
        {"Ctrl+N", ID_FILE_NEW},         {"Ctrl+O", ID_FILE_OPEN},          {"Ctrl+S", ID_FILE_SAVE},
        {"Ctrl+PgDown", ID_NEXT_WINDOW}, {"Ctrl+PgUp", ID_PREVIOUS_WINDOW}, {"F1", ID_HELP},
        {"Shift+F1", ID_CONTEXT_HELP},
    };
}

MenuItem CatalogueItem(int id)
{
    const CommandInfo* info = FindCommand(id);
    if (!info) return MenuItem::Command(id, "");
    std::string accelerator;
    for (const Accelerator& a : FrameAccelerators()) {
        if (a.command == id) {
            accelerator = a.key;
            break;
        }
    }
    return MenuItem::Command(id, info->text, accelerator, info->prompt);
}

namespace {

// A separator in an id list.
constexpr int kSep = 0;

Menu Items(std::initializer_list<int> ids)
{
    Menu items;
    for (int id : ids) items.push_back(id == kSep ? MenuItem::Separator() : CatalogueItem(id));
    return items;
}

MenuItem ViewPopup() { return MenuItem::Popup("&View", Items({ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})); }

MenuItem HelpPopup() { return MenuItem::Popup("&Help", Items({ID_HELP_FINDER, ID_OLD_HELP, kSep, ID_APP_ABOUT})); }

} // namespace

Menu MainFrameMenu()
{
    return {
        MenuItem::Popup("&File", Items({ID_FILE_NEW, ID_FILE_OPEN, kSep, ID_FILE_PRINT_SETUP, kSep, ID_FILE_MRU_FILE1,
                                        kSep, ID_APP_EXIT})),
        ViewPopup(),
        HelpPopup(),
    };
}

Menu DocumentMenu()
{
    Menu view = Items({ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, kSep, ID_DATA_INFORMATION, ID_DATA_LISTING, kSep,
                       ID_EQUATIONS, ID_CLOCK, kSep, ID_SECM_PROBE_STATUS});
    return {
        MenuItem::Popup("&File", Items({ID_FILE_NEW,
                                        ID_FILE_OPEN,
                                        ID_FILE_CLOSE,
                                        ID_FILE_SAVE,
                                        ID_FILE_SAVE_AS,
                                        kSep,
                                        ID_FILE_PRINT,
                                        ID_FILE_PRINT_PREVIEW,
                                        ID_FILE_PRINT_SETUP,
                                        kSep,
                                        ID_LIST_DATA_FILE,
                                        ID_CONVERT_TO_TEXT,
                                        ID_TEXT_FILE_FORMAT,
                                        ID_DELETE,
                                        ID_PRINT_MULTIPLE_FILES,
                                        kSep,
                                        ID_RETRIEVE,
                                        ID_UPDATE_INSTRUMENT_PROGRAM,
                                        ID_IMPORT_TEXT_FILE,
                                        kSep,
                                        ID_FILE_SEND_MAIL,
                                        kSep,
                                        ID_FILE_MRU_FILE1,
                                        kSep,
                                        ID_APP_EXIT})),
        MenuItem::Popup("&Setup", Items({ID_TECHNIQUE, ID_PARAMETERS, ID_SYSTEM, ID_HARDWARE_TEST})),
        MenuItem::Popup("&Control", Items({ID_RUN_EXPERIMENT,
                                           ID_PAUSE_RESUME,
                                           ID_STOP_RUN,
                                           ID_REVERSE_SCAN,
                                           ID_ZERO_CURRENT,
                                           ID_ZERO_TIME,
                                           kSep,
                                           ID_REPETITIVE_RUNS,
                                           ID_RUN_STATUS,
                                           ID_MACRO_COMMAND,
                                           ID_OPEN_CIRCUIT_POTENTIAL,
                                           kSep,
                                           ID_CELL,
                                           ID_STEP_FUNCTIONS,
                                           ID_MULTIPLEXER,
                                           ID_IR_COMPENSATION,
                                           ID_FILTER_SETTING,
                                           ID_PRECONDITIONING,
                                           ID_ROTATING_DISK_ELECTRODE,
                                           ID_OTHER_CONTROLS,
                                           ID_STRIPPING_MODE,
                                           kSep,
                                           ID_SECM_PROBE})),
        MenuItem::Popup("&Graphics", Items({ID_PRESENT_DATA_PLOT,
                                            kSep,
                                            ID_OVERLAY_PLOTS,
                                            ID_ADD_DATA_TO_OVERLAY,
                                            ID_REPLOT_OVERLAY,
                                            ID_MANAGE_OVERLAY,
                                            kSep,
                                            ID_PARALLEL_PLOTS,
                                            ID_ADD_DATA_TO_PARALLEL,
                                            ID_REPLOT_PARALLEL,
                                            ID_MANAGE_PARALLEL,
                                            kSep,
                                            ID_ZOOM_IN,
                                            ID_MANUAL_RESULTS,
                                            ID_PEAK_DEFINITION,
                                            kSep,
                                            ID_XY_PLOT,
                                            ID_PEAK_PARAMETER_PLOT,
                                            ID_SEMILOG_PLOT,
                                            ID_SPECIAL_PLOTS,
                                            kSep,
                                            ID_GRAPH_OPTIONS,
                                            ID_COLOR_AND_LEGEND,
                                            ID_FONT,
                                            kSep,
                                            ID_COPY_TO_CLIPBOARD})),
        MenuItem::Popup("&DataProc", Items({ID_SMOOTH, ID_DERIVATIVES, ID_INTEGRATION, ID_SEMIINTEG_SEMIDERIV,
                                            ID_INTERPOLATION, kSep, ID_BASELINE_FITTING, ID_LINEAR_BASELINE_CORRECTION,
                                            ID_DATA_POINT_REMOVING, ID_DATA_POINT_MODIFYING, ID_BACKGROUND_SUBTRACTION,
                                            kSep, ID_SIGNAL_AVERAGING, ID_MATH_OPERATION, ID_FOURIER_SPECTRUM})),
        MenuItem::Popup("&Analysis", Items({ID_CALIBRATION_CURVE, ID_STANDARD_ADDITION, ID_DATA_FILE_REPORT,
                                            ID_TIME_DEPENDENCE, ID_SPECIAL_ANALYSIS})),
        MenuItem::Popup("S&im", Items({ID_MECHANISM, ID_CV_SIMULATE, ID_CV_FITTING})),
        MenuItem::Popup("&View", std::move(view)),
        MenuItem::Popup("Cha&nnel", Items({ID_CHANNEL1, ID_CHANNEL2, ID_CHANNEL3, ID_CHANNEL4, ID_CHANNEL5, ID_CHANNEL6,
                                           ID_CHANNEL7, ID_CHANNEL8, kSep, ID_CHANNEL_ALL})),
        MenuItem::Popup("&Window", Items({ID_WINDOW_NEW, ID_WINDOW_LIST})),
        HelpPopup(),
    };
}

namespace {

// A context-menu item; the text may carry its accelerator after a tab ("Help\tF1").
MenuItem PlotItem(int id, std::string_view text)
{
    std::size_t tab = text.find('\t');
    std::string accelerator = tab == std::string_view::npos ? std::string() : std::string(text.substr(tab + 1));
    const CommandInfo* info = FindCommand(id);
    return MenuItem::Command(id, std::string(text.substr(0, tab)), accelerator, info ? info->prompt : "");
}

} // namespace

Menu PlotContextMenus()
{
    const MenuItem help = PlotItem(ID_PLOT_CONTEXT_HELP, "Help\tF1");
    return {
        MenuItem::Popup("default", {MenuItem::Popup("File", {PlotItem(ID_FILE_NEW, "New...\tCtrl+N"),
                                                             PlotItem(ID_FILE_OPEN, "Open...\tCtrl+O"),
                                                             PlotItem(ID_FILE_SAVE_AS, "Save As...\tCtrl+S")}),
                                    MenuItem::Separator(), PlotItem(ID_GRAPH_OPTIONS, "Graph Options..."), help}),
        MenuItem::Popup("before run",
                        {PlotItem(ID_FILE_OPEN, "Open...\tCtrl+O"), PlotItem(ID_MACRO_COMMAND, "Macro Command..."),
                         MenuItem::Separator(), PlotItem(ID_TECHNIQUE, "Technique..."),
                         PlotItem(ID_PARAMETERS, "Parameters..."), PlotItem(ID_HARDWARE_TEST, "Hardware Test"),
                         MenuItem::Separator(), PlotItem(ID_RUN_EXPERIMENT, "Run Experiment")}),
        MenuItem::Popup("during run", {PlotItem(ID_RUN_EXPERIMENT, "Skip Quiet/Precond/Deposit Time"),
                                       PlotItem(ID_PAUSE_RESUME, "Pause / Resume"),
                                       PlotItem(ID_STOP_RUN, "Stop Run (use toolbar for real-time)"), help}),
        MenuItem::Popup("after run", {PlotItem(ID_PRESENT_DATA_PLOT, "Finish Experiment")}),
        MenuItem::Popup("parallel",
                        {PlotItem(ID_GRAPH_OPTIONS, "Graph Options..."),
                         PlotItem(ID_MANAGE_PARALLEL, "Manage Data Series..."),
                         PlotItem(ID_PRESENT_DATA_PLOT, "Exit Parallel Mode"), MenuItem::Separator(), help}),
        MenuItem::Popup("exit only", {PlotItem(ID_PRESENT_DATA_PLOT, "Exit"), help}),
    };
}

Menu PlotContextMenu(PlotMenu which)
{
    Menu all = PlotContextMenus();
    std::size_t index = std::size_t(which);
    return index < all.size() ? all[index].items : Menu();
}

int CommandHelpContext(int commandId) { return 0x10000 + commandId; }

bool IsMainMenuHelpContext(unsigned long data)
{
    static constexpr unsigned kMenuResources[] = {284, 285, 286, 287, 288, 421, 434, 473, 511, 539, 707, 737, 738, 884};
    unsigned low = unsigned(data & 0xFFFFu);
    return std::find(std::begin(kMenuResources), std::end(kMenuResources), low) != std::end(kMenuResources);
}

} // namespace qrx

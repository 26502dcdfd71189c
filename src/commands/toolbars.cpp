#include "commands/toolbars.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "commands/command_ids.h"
#include "commands/menus.h"

namespace qrx {

using platform::Menu;
using platform::MenuItem;
using platform::Toolbar;
using platform::ToolbarButton;

namespace {

constexpr int kSep = 0;

constexpr int kRemovedOnReset[] = {
    ID_HARDWARE_TEST,
    ID_REPETITIVE_RUNS,
    ID_RUN_STATUS,
    ID_MACRO_COMMAND,
    ID_OPEN_CIRCUIT_POTENTIAL,
    ID_PRECONDITIONING,
    ID_ROTATING_DISK_ELECTRODE,
    ID_OVERLAY_PLOTS,
    ID_PARALLEL_PLOTS,
    ID_INTEGRATION,
    ID_INTERPOLATION,
    ID_LINEAR_BASELINE_CORRECTION,
    ID_DATA_POINT_REMOVING,
    ID_DATA_POINT_MODIFYING,
    ID_BACKGROUND_SUBTRACTION,
    ID_SIGNAL_AVERAGING,
    ID_MATH_OPERATION,
    ID_FOURIER_SPECTRUM,
    ID_MECHANISM,
    ID_CV_SIMULATE,
    ID_DATA_INFORMATION,
    ID_EQUATIONS,
    ID_CLOCK,
    ID_CONVERT_TO_TEXT,
    ID_TEXT_FILE_FORMAT,
    ID_STEP_FUNCTIONS,
    ID_OTHER_CONTROLS,
    ID_CV_FITTING,
    ID_CUSTOMIZE_TOOLBAR,
    ID_APP_ABOUT,
};
static_assert(std::size(kRemovedOnReset) == 30);

constexpr int kLockedOnReset[] = {ID_PRESENT_DATA_PLOT, ID_SECM_PROBE};

struct TextButton {
    int id;
    const char* text;
};
// Every one of them is also on the removal list: a text button appears only when the user
// drags the command onto a toolbar, and the next reset takes it away again.
constexpr TextButton kTextButtons[] = {
    {ID_HARDWARE_TEST, "Hardware Test"},
    {ID_RUN_STATUS, "Run Status"},
    {ID_MACRO_COMMAND, "Macro"},
    {ID_OPEN_CIRCUIT_POTENTIAL, "Open Circuit Potential"},
    {ID_PRECONDITIONING, "Preconditioning"},
    {ID_BACKGROUND_SUBTRACTION, "Background Subtraction"},
    {ID_SIGNAL_AVERAGING, "Signal Averaging"},
    {ID_MECHANISM, "Mechanism"},
    {ID_CV_SIMULATE, "CV Simulation"},
    {ID_DATA_INFORMATION, "Data Info"},
    {ID_TEXT_FILE_FORMAT, "Text File Format"},
    {ID_STEP_FUNCTIONS, "Step Functions"},
    {ID_OTHER_CONTROLS, "Other Controls"},
    {ID_CV_FITTING, "CV Fitting"},
    {ID_CUSTOMIZE_TOOLBAR, "Customize toolbar"},
};
static_assert(std::size(kTextButtons) == 15);

// Buttons of a built-in layout; images are numbered along the layout's image strip.
Toolbar Layout(int id, const char* title, const char* imageStrip, std::initializer_list<int> ids)
{
    Toolbar toolbar;
    toolbar.id = id;
    toolbar.title = title;
    toolbar.imageStrip = imageStrip;
    int image = 0;
    for (int command : ids)
        toolbar.buttons.push_back(command == kSep ? ToolbarButton::Separator() : CommandButton(command, image++));
    return toolbar;
}

template <std::size_t N>
bool Contains(const int (&list)[N], int id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

} // namespace

ToolbarButton CommandButton(int commandId, int image)
{
    ToolbarButton button;
    button.id = commandId;
    button.image = image;
    if (const CommandInfo* info = FindCommand(commandId)) {
        button.tooltip = info->tooltip;
        button.prompt = info->prompt;
        button.text = info->tooltip;
    }
    return button;
}

Toolbar MainToolbarLayout()
{
    return Layout(kMainToolbarId, kMainToolbarTitle, "toolbar_main.png",
                  {ID_FILE_NEW,
                   ID_FILE_OPEN,
                   ID_FILE_SAVE_AS,
                   ID_FILE_PRINT,
                   kSep,
                   ID_SYSTEM,
                   ID_TECHNIQUE,
                   ID_PARAMETERS,
                   kSep,
                   ID_RUN_EXPERIMENT,
                   ID_PAUSE_RESUME,
                   ID_STOP_RUN,
                   ID_REVERSE_SCAN,
                   ID_ZERO_CURRENT,
                   ID_MACRO_COMMAND,
                   ID_IR_COMPENSATION,
                   ID_FILTER_SETTING,
                   ID_CELL,
                   kSep,
                   ID_PRESENT_DATA_PLOT,
                   ID_ZOOM_IN,
                   ID_MANUAL_RESULTS,
                   ID_PEAK_DEFINITION,
                   ID_GRAPH_OPTIONS,
                   ID_COLOR_AND_LEGEND,
                   ID_FONT,
                   ID_COPY_TO_CLIPBOARD,
                   kSep,
                   ID_SMOOTH,
                   ID_DERIVATIVES,
                   ID_SEMIINTEG_SEMIDERIV,
                   ID_BASELINE_FITTING,
                   kSep,
                   ID_DATA_LISTING,
                   kSep,
                   ID_CONTEXT_HELP,
                   ID_APP_ABOUT,
                   kSep,
                   ID_CUSTOMIZE_TOOLBAR});
}

Toolbar SimulationToolbarLayout()
{
    Toolbar toolbar = Layout(kSimulationToolbarId, kSimulationToolbarTitle, "toolbar_simulation.png",
                             {ID_CIRCUIT_UNDO,
                              ID_CIRCUIT_REDO,
                              kSep,
                              ID_CIRCUIT_RANK,
                              kSep,
                              ID_CIRCUIT_MOVE,
                              kSep,
                              ID_CIRCUIT_CLEAR,
                              ID_CIRCUIT_CUT,
                              kSep,
                              ID_CIRCUIT_RESISTANCE,
                              ID_CIRCUIT_CAPACITANCE,
                              ID_CIRCUIT_INDUCTANCE,
                              ID_CIRCUIT_WARBURG,
                              ID_CIRCUIT_CPE,
                              ID_CIRCUIT_COLE_COLE,
                              ID_CIRCUIT_COLE_DAVIDSON,
                              ID_CIRCUIT_FLD,
                              ID_CIRCUIT_OPEN_FLD,
                              ID_CIRCUIT_GERISCHER,
                              kSep,
                              ID_CIRCUIT_READ_FILE,
                              ID_CIRCUIT_SAVE_FILE,
                              kSep,
                              ID_CIRCUIT_PARAM,
                              kSep,
                              ID_CIRCUIT_SIMULATE,
                              kSep,
                              ID_CIRCUIT_FITTING,
                              ID_CIRCUIT_FITTING_STOP,
                              kSep,
                              ID_CIRCUIT_EXIT,
                              ID_SWITCH_TOOLBARS,
                              kSep,
                              ID_CONTEXT_HELP});
    toolbar.visible = false;
    return toolbar;
}

Toolbar MainToolbar()
{
    Toolbar toolbar = MainToolbarLayout();
    ResetToolbar(toolbar);
    return toolbar;
}

Toolbar SimulationToolbar()
{
    Toolbar toolbar = SimulationToolbarLayout();
    ResetToolbar(toolbar);
    return toolbar;
}

Menu RankDropDown()
{
    return {CatalogueItem(ID_CIRCUIT_RANK_MODE1), CatalogueItem(ID_CIRCUIT_RANK_MODE2),
            CatalogueItem(ID_CIRCUIT_RANK_MODE3), CatalogueItem(ID_CIRCUIT_RANK_MODE4)};
}

Menu MoveDropDown()
{
    return {CatalogueItem(ID_CIRCUIT_MOVE_RIGHT), CatalogueItem(ID_CIRCUIT_MOVE_LEFT),
            CatalogueItem(ID_CIRCUIT_MOVE_UP), CatalogueItem(ID_CIRCUIT_MOVE_DOWN)};
}

bool IsRemovedOnReset(int commandId) { return Contains(kRemovedOnReset, commandId); }

bool IsLockedOnReset(int commandId) { return Contains(kLockedOnReset, commandId); }

std::string TextButtonText(int commandId)
{
    for (const TextButton& b : kTextButtons)
        if (b.id == commandId) return b.text;
    return {};
}

std::string TextButtonLabel(std::string_view resourceString)
{
    std::size_t brk = resourceString.rfind('\n');
    if (brk == std::string_view::npos) return std::string(resourceString);
    std::string_view before = resourceString.substr(0, brk);
    std::string_view after = resourceString.substr(brk + 1);
    return std::string(before.size() < after.size() ? before : after);
}

void ResetToolbar(Toolbar& toolbar)
{
    std::vector<int> locked = toolbar.lockedCommands;
    for (int i = int(toolbar.buttons.size()) - 1; i >= 0; --i) {
        int id = toolbar.buttons[std::size_t(i)].id;
        if (id == 0) continue; // separators stay
        if (IsRemovedOnReset(id)) toolbar.buttons.erase(toolbar.buttons.begin() + i);
        else if (IsLockedOnReset(id)) locked.push_back(id);
    }
    toolbar.lockedCommands = std::move(locked);
    ApplyButtonStyles(toolbar);
}

void ApplyButtonStyles(Toolbar& toolbar)
{
    for (auto it = toolbar.buttons.rbegin(); it != toolbar.buttons.rend(); ++it) {
        ToolbarButton& button = *it;
        std::string text = TextButtonText(button.id);
        if (!text.empty()) {
            button.textButton = true;
            button.text = std::move(text);
        } else if (button.id == ID_CIRCUIT_RANK) {
            button.dropDown = RankDropDown();
        } else if (button.id == ID_CIRCUIT_MOVE) {
            button.dropDown = MoveDropDown();
        }
    }
}

ToolbarMode ToolbarModeFor(bool simulationToolbarShown)
{
    return {!simulationToolbarShown, simulationToolbarShown, !simulationToolbarShown, !simulationToolbarShown};
}

} // namespace qrx

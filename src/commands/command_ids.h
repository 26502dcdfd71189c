// Numeric ids of every command of the program, and the catalogue that says for each one
// where it lives in the menus, what it is called, which subsystem's handler runs it and
// what that handler is called. Menus, toolbars and accelerators are built from these ids;
// the ids themselves are fixed because saved toolbar layouts and help contexts store them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ui/command.h"

namespace qrx {

// ---- Standard commands (fixed ids that saved toolbars and help contexts store) -------------
inline constexpr int ID_FILE_NEW = 0xE100;           // 57600
inline constexpr int ID_FILE_OPEN = 0xE101;          // 57601
inline constexpr int ID_FILE_CLOSE = 0xE102;         // 57602
inline constexpr int ID_FILE_SAVE = 0xE103;          // 57603
inline constexpr int ID_FILE_SAVE_AS = 0xE104;       // 57604
inline constexpr int ID_FILE_PRINT_SETUP = 0xE106;   // 57606
inline constexpr int ID_FILE_PRINT = 0xE107;         // 57607
inline constexpr int ID_FILE_PRINT_DIRECT = 0xE108;  // 57608
inline constexpr int ID_FILE_PRINT_PREVIEW = 0xE109; // 57609
inline constexpr int ID_FILE_SEND_MAIL = 0xE10C;     // 57612
inline constexpr int ID_FILE_MRU_FILE1 = 0xE110;     // 57616; the list holds eight files
inline constexpr int kMruFileCount = 8;
inline constexpr int ID_FILE_MRU_FILE8 = ID_FILE_MRU_FILE1 + kMruFileCount - 1; // 57623
inline constexpr int ID_WINDOW_NEW = 0xE130;                                    // 57648
inline constexpr int ID_APP_ABOUT = 0xE140;                                     // 57664
inline constexpr int ID_APP_EXIT = 0xE141;                                      // 57665
// The platform already names the three help commands; the program uses the same entities.
using platform::ID_CONTEXT_HELP;                  // 57669, Shift+F1
using platform::ID_HELP;                          // the Help button and F1
using platform::ID_HELP_FINDER;                   // 57667, Help > Help Topics
inline constexpr int ID_DEFAULT_HELP = 0xE147;    // 57671
inline constexpr int ID_VIEW_TOOLBAR = 0xE800;    // 59392 (also the main toolbar's control id)
inline constexpr int ID_VIEW_STATUS_BAR = 0xE801; // 59393 (also the status bar's control id)
static_assert(ID_CONTEXT_HELP == 0xE145 && ID_HELP == 0xE146 && ID_HELP_FINDER == 0xE143);

// ---- Main frame ---------------------------------------------------------------------------
inline constexpr int ID_WINDOW_LIST = 216;       // Window > "&Windows..."
inline constexpr int ID_SWITCH_TOOLBARS = 32992; // re-apply the main/simulation toolbar
inline constexpr int ID_CUSTOMIZE_TOOLBAR = 33000;
inline constexpr int ID_NEXT_WINDOW = 33038;     // Ctrl+PgDown
inline constexpr int ID_PREVIOUS_WINDOW = 33039; // Ctrl+PgUp
inline constexpr int ID_ENTER_SIMULATION_MODE = 60002;
inline constexpr int ID_LEAVE_SIMULATION_MODE = 60003;

// ---- Application --------------------------------------------------------------------------
inline constexpr int ID_OLD_HELP = 32999;

// ---- File ---------------------------------------------------------------------------------
inline constexpr int ID_LIST_DATA_FILE = 32841;
inline constexpr int ID_CONVERT_TO_TEXT = 32842;
inline constexpr int ID_TEXT_FILE_FORMAT = 32843;
inline constexpr int ID_DELETE = 32847;
inline constexpr int ID_PRINT_MULTIPLE_FILES = 32848;
inline constexpr int ID_RETRIEVE = 32968;
inline constexpr int ID_UPDATE_INSTRUMENT_PROGRAM = 32970;
inline constexpr int ID_IMPORT_TEXT_FILE = 32971;
inline constexpr int ID_ALT_FILE_OPEN = 33112; // "Open..." of an alternative menu bar; does nothing

// ---- Setup --------------------------------------------------------------------------------
inline constexpr int ID_TECHNIQUE = 32789;
inline constexpr int ID_PARAMETERS = 32790;
inline constexpr int ID_SYSTEM = 32791;
inline constexpr int ID_HARDWARE_TEST = 32792;

// ---- Control ------------------------------------------------------------------------------
inline constexpr int ID_RUN_EXPERIMENT = 32793;
inline constexpr int ID_PAUSE_RESUME = 32794;
inline constexpr int ID_STOP_RUN = 32795;
inline constexpr int ID_REVERSE_SCAN = 32796;
inline constexpr int ID_REPETITIVE_RUNS = 32797;
inline constexpr int ID_RUN_STATUS = 32798;
inline constexpr int ID_MACRO_COMMAND = 32799;
inline constexpr int ID_OPEN_CIRCUIT_POTENTIAL = 32800;
inline constexpr int ID_IR_COMPENSATION = 32801;
inline constexpr int ID_CELL = 32803;
inline constexpr int ID_PRECONDITIONING = 32804;
inline constexpr int ID_ROTATING_DISK_ELECTRODE = 32805;
inline constexpr int ID_STRIPPING_MODE = 32806;
inline constexpr int ID_STEP_FUNCTIONS = 32844;
inline constexpr int ID_FILTER_SETTING = 32846;
inline constexpr int ID_SECM_PROBE = 32929;
inline constexpr int ID_MULTIPLEXER = 32972;
inline constexpr int ID_ZERO_CURRENT = 32981;
inline constexpr int ID_ZERO_TIME = 32984;
inline constexpr int ID_OTHER_CONTROLS = 32987;

// ---- Graphics -----------------------------------------------------------------------------
inline constexpr int ID_PRESENT_DATA_PLOT = 32807; // its update rule is the idle hook
inline constexpr int ID_OVERLAY_PLOTS = 32808;
inline constexpr int ID_PARALLEL_PLOTS = 32809;
inline constexpr int ID_ADD_DATA_TO_PARALLEL = 32810;
inline constexpr int ID_ADD_DATA_TO_OVERLAY = 32812;
inline constexpr int ID_ZOOM_IN = 32813;
inline constexpr int ID_MANUAL_RESULTS = 32814;
inline constexpr int ID_PEAK_DEFINITION = 32815;
inline constexpr int ID_XY_PLOT = 32816;
inline constexpr int ID_PEAK_PARAMETER_PLOT = 32817;
inline constexpr int ID_SEMILOG_PLOT = 32818;
inline constexpr int ID_GRAPH_OPTIONS = 32819;
inline constexpr int ID_COLOR_AND_LEGEND = 32820;
inline constexpr int ID_FONT = 32821;
inline constexpr int ID_COPY_TO_CLIPBOARD = 32822;
inline constexpr int ID_SPECIAL_PLOTS = 32930;
inline constexpr int ID_GRAPHICS_TESTVTK = 32997; // on no menu; its handlers only complain
inline constexpr int ID_REPLOT_OVERLAY = 33114;
inline constexpr int ID_REPLOT_PARALLEL = 33115;
inline constexpr int ID_MANAGE_OVERLAY = 33117;
inline constexpr int ID_MANAGE_PARALLEL = 33119;

// ---- DataProc -----------------------------------------------------------------------------
inline constexpr int ID_SMOOTH = 32823;
inline constexpr int ID_DERIVATIVES = 32824;
inline constexpr int ID_INTEGRATION = 32825;
inline constexpr int ID_SEMIINTEG_SEMIDERIV = 32826;
inline constexpr int ID_INTERPOLATION = 32827;
inline constexpr int ID_LINEAR_BASELINE_CORRECTION = 32828;
inline constexpr int ID_DATA_POINT_REMOVING = 32829;
inline constexpr int ID_DATA_POINT_MODIFYING = 32830;
inline constexpr int ID_BACKGROUND_SUBTRACTION = 32831;
inline constexpr int ID_SIGNAL_AVERAGING = 32832;
inline constexpr int ID_MATH_OPERATION = 32833;
inline constexpr int ID_FOURIER_SPECTRUM = 32834;
inline constexpr int ID_BASELINE_FITTING = 32974;

// ---- Analysis -----------------------------------------------------------------------------
inline constexpr int ID_CALIBRATION_CURVE = 32931;
inline constexpr int ID_STANDARD_ADDITION = 32932;
inline constexpr int ID_DATA_FILE_REPORT = 32933;
inline constexpr int ID_TIME_DEPENDENCE = 32934;
inline constexpr int ID_SPECIAL_ANALYSIS = 32935;

// ---- Sim ----------------------------------------------------------------------------------
inline constexpr int ID_MECHANISM = 32835;
inline constexpr int ID_CV_SIMULATE = 32836;
inline constexpr int ID_CV_FITTING = 32998;

// ---- View ---------------------------------------------------------------------------------
inline constexpr int ID_DATA_INFORMATION = 32837;
inline constexpr int ID_DATA_LISTING = 32838;
inline constexpr int ID_EQUATIONS = 32839;
inline constexpr int ID_CLOCK = 32840;
inline constexpr int ID_SECM_PROBE_STATUS = 32924;

// ---- Channel ------------------------------------------------------------------------------
inline constexpr int ID_CHANNEL1 = 33044; // .. ID_CHANNEL8 = 33051
inline constexpr int ID_CHANNEL2 = 33045;
inline constexpr int ID_CHANNEL3 = 33046;
inline constexpr int ID_CHANNEL4 = 33047;
inline constexpr int ID_CHANNEL5 = 33048;
inline constexpr int ID_CHANNEL6 = 33049;
inline constexpr int ID_CHANNEL7 = 33050;
inline constexpr int ID_CHANNEL8 = 33051;
inline constexpr int ID_CHANNEL_ALL = 33125;

// ---- Impedance circuit editor (simulation toolbar and its drop-downs) ---------------------
inline constexpr int ID_CIRCUIT_UNDO = 32942;
inline constexpr int ID_CIRCUIT_REDO = 32943;
inline constexpr int ID_CIRCUIT_RANK = 32944;
inline constexpr int ID_CIRCUIT_MOVE = 32945;
inline constexpr int ID_CIRCUIT_CLEAR = 32946;
inline constexpr int ID_CIRCUIT_CUT = 32947;
inline constexpr int ID_CIRCUIT_RESISTANCE = 32948;
inline constexpr int ID_CIRCUIT_CAPACITANCE = 32949;
inline constexpr int ID_CIRCUIT_INDUCTANCE = 32950;
inline constexpr int ID_CIRCUIT_WARBURG = 32951;
inline constexpr int ID_CIRCUIT_CPE = 32952;
inline constexpr int ID_CIRCUIT_READ_FILE = 32953;
inline constexpr int ID_CIRCUIT_SAVE_FILE = 32954;
inline constexpr int ID_CIRCUIT_PARAM = 32955;
inline constexpr int ID_CIRCUIT_SIMULATE = 32956;
inline constexpr int ID_CIRCUIT_FITTING = 32957;
inline constexpr int ID_CIRCUIT_FITTING_STOP = 32958;
inline constexpr int ID_CIRCUIT_EXIT = 32959;
inline constexpr int ID_CIRCUIT_MOVE_RIGHT = 32960;
inline constexpr int ID_CIRCUIT_MOVE_LEFT = 32961;
inline constexpr int ID_CIRCUIT_MOVE_UP = 32962;
inline constexpr int ID_CIRCUIT_MOVE_DOWN = 32963;
inline constexpr int ID_CIRCUIT_RANK_MODE1 = 32964;
inline constexpr int ID_CIRCUIT_RANK_MODE2 = 32965;
inline constexpr int ID_CIRCUIT_RANK_MODE3 = 32966;
inline constexpr int ID_CIRCUIT_RANK_MODE4 = 32967;
inline constexpr int ID_CIRCUIT_COLE_COLE = 32993;
inline constexpr int ID_CIRCUIT_COLE_DAVIDSON = 32994;
inline constexpr int ID_CIRCUIT_OPEN_FLD = 33040; // open finite-length diffusion
inline constexpr int ID_CIRCUIT_FLD = 33041;      // finite-length diffusion
inline constexpr int ID_CIRCUIT_GERISCHER = 33042;

// ---- Plot view's context menu -------------------------------------------------------------
inline constexpr int ID_PLOT_CONTEXT_HELP = 33120; // "Help\tF1" of the context menu
inline constexpr int ID_AXIS_OPTIONS = 33121;
inline constexpr int ID_RESCALE_AXIS = 33122;
inline constexpr int ID_INSERT_TEXT = 33123;
inline constexpr int ID_EXIT_CURSOR_LOCK = 33124;

// Every command id above is given by the program's resources; none had to be invented.
// Should a command ever need a new id, it is taken from this range, kept clear of the
// resource ids (below 0xE000) and the framework's (0xE000 and up).
inline constexpr int kAllocatedIdFirst = 0xDF00; // 57088
inline constexpr int kAllocatedIdLast = 0xDFFF;

// One command of the program.
struct CommandInfo {
    int id;
    const char* name;    // the constant's name above ("ID_RUN_EXPERIMENT")
    const char* path;    // menu path with plain texts ("Control > Run Experiment"); for a
                         // command on no menu, where it is found ("Simulation toolbar > Undo")
    const char* text;    // menu text with "&" mnemonics, without the accelerator; for a
                         // command on no menu, its name
    int subsystem;       // 1..22: the subsystem whose handler runs the command
    const char* handler; // the handler as the program names it; "" for the framework's own
                         // handler and where the program gives its handler no name
    const char* prompt;  // status-bar prompt, "" when none is known
    const char* tooltip; // tooltip of its toolbar button, "" when none is known
};

// The catalogue: one entry per command id, ordered by menu and then by id.
extern const CommandInfo kCommandCatalogue[];
extern const std::size_t kCommandCount;

// The catalogue entry of an id; nullptr for an unknown id.
const CommandInfo* FindCommand(int id);
// The menu text without mnemonic marks, accelerator and trailing dots: "Save &As..." gives
// "Save As", "Fi&tting && Subtraction" gives "Fitting & Subtraction".
std::string PlainMenuText(std::string_view text);

} // namespace qrx

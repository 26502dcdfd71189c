// Instrument command codes and the single control bytes of a run.
#pragma once

#include <cstdint>

namespace qrx {

// The 16-bit command codes that carry a name; every other code 0..145 is sent by number.
enum InstrCommandCode : uint16_t {
    CMD_SET_SENSITIVITY = 0,
    CMD_CELL_OFF = 1,
    CMD_CELL_ON = 2,
    CMD_SET_E1 = 3,
    CMD_SET_E_BIAS = 4,
    CMD_SET_E2 = 5,
    CMD_SET_FILTERS = 6,
    CMD_READ_ADC_SUM = 7,
    CMD_SET_GAIN_STAGES = 8,
    CMD_SET_RANGES = 9,
    CMD_SELECT_ADC_CHANNEL = 10,
    CMD_SET_I_BIAS = 11,
    CMD_CHECK_CONNECTION = 12,
    CMD_RUN_SWEEP = 13,
    CMD_RUN_SWEEP_FAST = 14,
    CMD_RUN_CA = 16,
    CMD_RUN_CC = 17,
    CMD_RUN_PULSE = 19,
    CMD_RUN_SCV = 20,
    CMD_RUN_FTACV = 21,
    CMD_RUN_SWV = 22,
    CMD_LOAD_SINE_TABLE = 23,
    CMD_RUN_ACV = 24,
    CMD_RUN_IT = 26,
    CMD_RUN_BE = 27,
    CMD_RUN_CP = 28,
    CMD_RUN_ECN = 30,
    CMD_PURGE_ON = 31,
    CMD_PURGE_OFF = 32,
    CMD_STIR_ON = 33,
    CMD_STIR_OFF = 34,
    CMD_MERCURY_DROP = 35,
    CMD_CELL_ON_TIMED = 36,
    CMD_CELL_ON_TIMED_END = 37,
    CMD_STAB_CAP_ON = 38, // the stabilizing capacitor
    CMD_STAB_CAP_OFF = 39,
    CMD_GALVANOSTAT_ON = 40,
    CMD_GALVANOSTAT_OFF = 41,
    CMD_STEP_RESPONSE = 44, // the iR test's step capture
    CMD_STEP_CHECK = 45,    // the iR test's stability check
    CMD_SET_IR_RANGE = 46,
    CMD_SET_IR_COMP = 57,
    CMD_READ_INSTRUMENT_INFO = 62,
    CMD_QUERY_HARDWARE_OPTION = 63,
    CMD_OPTION_MODULE_ON = 64,
    CMD_OPTION_MODULE_OFF = 65,
    CMD_START_STEP_FUNCTIONS = 66,
    CMD_RUN_CPCR = 68,
    CMD_RUN_DPA = 69,
    CMD_RUN_DDPA = 70,
    CMD_RUN_TPA = 71,
    CMD_RUN_DNPV = 72,
    CMD_RUN_SWG = 73,
    CMD_STAGE_INSTRUCTION = 73, // the same code from the motorized-stage dialog
    CMD_SET_E_RANGE = 74,
    CMD_RUN_SSF = 81,
    CMD_RUN_STEP = 82,
    CMD_SET_RDE = 84,
    CMD_RUN_IPAD = 85,
    CMD_SET_E2_SCAN = 86,
    CMD_SET_E2_OFFSET = 87,
    CMD_RUN_ISTEP = 88,
    CMD_PIEZO_CONTROL = 90,
    CMD_SET_SWITCH_1 = 91,
    CMD_SET_SWITCH_2 = 92,
    CMD_SET_SWITCH_3 = 93,
    CMD_SET_SWITCH_4 = 94,
    CMD_SET_SWITCH_5 = 95,
    CMD_SET_SINE_WAVE = 98,
    CMD_WAIT_TRIGGER = 101,
    CMD_CC_TEST = 103,
    CMD_MUX_SWITCH = 108,
    CMD_SELECT_MUX_CHANNEL = 109,
    CMD_FIRMWARE_UPLOAD = 110,
    CMD_WRITE_CALIBRATION = 111,
    CMD_READ_CALIBRATION = 112,
    CMD_DAC_ADJUST = 113,
    CMD_SET_OUTPUT_LINES = 114,
    CMD_MONOSTABLE = 115,
    CMD_SET_POTENTIAL_FILTER = 116,
    CMD_SET_RC_FILTER = 117,
    CMD_SET_SIGNAL_FILTER = 118,
    CMD_SET_CELL_CONFIG = 120,
    CMD_SET_SENSITIVITY2 = 121,
    CMD_SET_GAIN_STAGES2 = 122,
    CMD_SET_E_GAIN_STAGES = 123,
    CMD_SET_FILTERS2 = 126,
    CMD_RUN_END = 145,
};

// Single bytes written during a run, outside any frame and without a link check.
enum ControlByte : uint8_t {
    CTL_ZERO_CURRENT = 2, // zero the current; the instrument answers 254, 254
    CTL_RESUME = 17,      // DC1: resume after a pause, or go on without waiting for the trigger
    CTL_REVERSE = 18,     // DC2: reverse the running sweep
    CTL_PAUSE = 19,       // DC3
    CTL_ABORT = 27,       // ESC: abort the running experiment
};

// The instrument's answer to CTL_ZERO_CURRENT, twice in a row; the program then writes the new
// current-bias word as a bare 16-bit word.
inline constexpr uint8_t kZeroCurrentAnswerByte = 254;

inline bool IsControlByte(uint8_t b)
{
    return b == CTL_ZERO_CURRENT || b == CTL_RESUME || b == CTL_REVERSE || b == CTL_PAUSE || b == CTL_ABORT;
}

} // namespace qrx

// The 25 correction warnings of the parameter checks, written out again for the tests (not
// taken from the program's table), so that a wrong or missing text fails a test. A word
// misspelt on screen is spelt correctly ("Increment").
#pragma once

#include <array>

namespace qrx::test {

inline constexpr std::array<const char*, 26> kExpectedWarnings{{
    "",
    /* 1 */ "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.",
    /* 2 */ "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    /* 3 */ "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    /* 4 */ "Distance can not be zero.\nPlease readjust distance.",
    /* 5 */ "Scan rate must be less than 0.25V/s for electrodes swap.",
    /* 6 */ "No electrodes swap if both electrode potentials scan.",
    /* 7 */ "No electrodes swap if auxiliary channel is turned on.",
    /* 8 */ "No constant current mode for Z scan. Automatically change to Amperometric mode.",
    /* 9 */ "No auxiliary channel when two current channels are turned on.",
    /* 10 */ "No 2nd channel available for potentiometric mode.",
    /* 11 */ "No 2nd channel available for constant current mode.",
    /* 12 */ "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec.",
    /* 13 */ "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.",
    /* 14 */ "No 2nd channel available for impedance mode.",
    /* 15 */ "The max freq for galvanostatic impedance is 10000 Hz. Automatically changed to 10000 Hz.",
    /* 16 */
    "No galvanostatic impedance mode is available. \nAutomatically changed to single frequency potentiostat mode.",
    /* 17 */ "The max freq for FT impedance is 100000 Hz. Automatically changed to 100000 Hz.",
    /* 18 */ "Electrode swap works if scan rate is less than 6.25V/s for single channel measurements.",
    /* 19 */
    "(Increment distance / increment time) should not exceed maximum motor moving speed (1500um/s). "
    "Automatically increase the increment time.",
    /* 20 */ "Too many data points. Automatically increase the sample interval.",
    /* 21 */ "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.",
    /* 22 */
    "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is adjusted to 0.001V",
    /* 23 */
    "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V",
    /* 24 */ "Minimum sample interval 0.001V, if automatic sensitivity or two electrodes swapped.",
    /* 25 */ "Swap two electrodes is not allowed for the given parameters.",
}};

} // namespace qrx::test

// The text panel beside the interactive 3-D impedance plot: the run date, the technique, the
// file and the impedance parameters of the data on display, one line each.
#pragma once

#include <string>

namespace qrx {

class CLbDoc;

// What the panel shows, taken from the document.
struct ZplotAnnotationInput {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string techText;
    std::string fileName;
    float initE = 0;     // V
    float highFreq = 0;  // Hz
    float lowFreq = 0;   // Hz
    float amplitude = 0; // V
    float quietTime = 0; // s
    float measTime = 0;  // s
    // Cycle counts of the bands 1-10, 0.1-1, 0.01-0.1, 0.001-0.01 and 0.0001-0.001 Hz.
    float cycles[5] = {};
    float ruCorr = 0; // ohm
    float cdCorr = 0;
    float rdeRate = 0;      // rpm
    int rdeOn = 0;          // the rotating electrode was under control
    int ftFlag = 0;         // the impedance was measured by FT
    int impMode = 0;        // 0 FT, 1 SF, 2 GS
    bool modelLx00 = false; // the instrument of the Lx00 model, which measures by time
};

// The displayed data's values; the technique and file texts of the file being printed during
// Print Multiple Files, else those of the present data.
ZplotAnnotationInput ZplotAnnotationOf(const CLbDoc& doc);

// The panel text, lines separated by "\n", numbers in "%g". It has no length limit: a long
// file name or technique text arrives whole.
std::string ZplotAnnotationText(const ZplotAnnotationInput& in);

} // namespace qrx

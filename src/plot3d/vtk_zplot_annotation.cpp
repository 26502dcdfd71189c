/*
 * Builds the text panel of the 3-D impedance plot in two steps. ZplotAnnotationOf copies the run's
 * values out of the document into a plain struct, and ZplotAnnotationText formats that struct
 * without needing the document. The optional lines come from two constant tables whose rows carry
 * a label, the value to print and a test on the same struct; a row prints only when its test
 * passes, and row order is panel order.
 */
#include "plot3d/vtk_zplot_annotation.h"

#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/text/format.h"

namespace qrx {

namespace {

using In = ZplotAnnotationInput;

// One line of numbers: its text before the value, the value and when it is shown.
struct ValueLine {
    // Starts with its own newline, so a line that is not shown leaves no blank row.
    const char* label;
    // A pointer to member: the row names a field, and the value is read from whichever input is
    // being formatted.
    float In::*value;
    bool (*shown)(const In&);
};

bool Always(const In&) { return true; }

// The lines after the measurement mode, in their order.
const ValueLine kLinesAfterMode[] = {
    {"\nAmplitude (V) = ", &In::amplitude, Always},
    {"\nRDE Rate (rpm) = ", &In::rdeRate, [](const In& a) { return a.rdeOn != 0 && a.rdeRate >= 10; }},
    {"\nRu Corr (ohm) = ", &In::ruCorr, [](const In& a) { return a.ruCorr != 0; }},
    {"\nCd Corr (ohm) = ", &In::cdCorr, [](const In& a) { return a.cdCorr != 0; }},
    {"\nQuiet Time (s) = ", &In::quietTime, Always},
    {"\nMeas Time (sec) = ", &In::measTime, [](const In& a) { return a.modelLx00 && a.highFreq > 10; }},
};

// The cycle counts of the frequency bands that the sweep crosses.
struct CycleLine {
    const char* label;
    // Index into cycles, 0 for the highest band to 4 for the lowest.
    int band;
    bool (*shown)(const In&);
};

// A band shows when the sweep overlaps it. From 100 Hz down to 0.05 Hz, bands 1 and 2 show, band 0
// too on the Lx00 model, but not band 3, as 0.05 is not below 0.01.
const CycleLine kCycleLines[] = {
    {"\nCycles (1-10Hz) = ", 0, [](const In& a) { return a.modelLx00 && a.lowFreq < 10 && a.highFreq > 1; }},
    {"\nCycles (.1-1Hz) = ", 1, [](const In& a) { return a.lowFreq < 1 && a.highFreq > 0.1f; }},
    {"\nCycles (.01-.1Hz) = ", 2, [](const In& a) { return a.lowFreq < 0.1f && a.highFreq > 0.01f; }},
    {"\nCycles (.001-.01Hz) = ", 3, [](const In& a) { return a.lowFreq < 0.01f && a.highFreq > 0.001f; }},
    {"\nCycles (.0001-.001Hz) = ", 4, [](const In& a) { return a.lowFreq < 0.001f; }},
};

const char* const kMonths[12] = {"Jan.", "Feb.", "Mar.",  "Apr.", "May",  "June",
                                 "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};

// "%g" keeps six significant digits: 100000 stays as it is, 1000000 becomes 1e+06.
std::string G(float v) { return platform::Format("%g", double(v)); }

} // namespace

ZplotAnnotationInput ZplotAnnotationOf(const CLbDoc& doc)
{
    const ParamSet& d = doc.m_displayedParams;
    In a;
    a.year = d.m_nRunYear;
    a.month = d.m_nRunMonth;
    a.day = d.m_nRunDay;
    a.hour = d.m_nRunHour;
    a.minute = d.m_nRunMinute;
    a.second = d.m_nRunSecond;
    // The same texts as the plot's own "Tech: " and "File: " lines.
    if (doc.m_bPrintingFiles) {
        a.techText = d.m_strTechAbbrev;
        a.fileName = doc.m_strPrintFileName;
    } else {
        a.techText = doc.m_presentParams.m_strTechAbbrev;
        a.fileName = doc.GetTitle();
    }
    a.initE = d.m_fInitE;
    a.highFreq = d.m_fHighFreq;
    a.lowFreq = d.m_fLowFreq;
    a.amplitude = d.m_fAmplitude;
    a.quietTime = d.m_fQuietTime;
    a.measTime = d.m_fMeasTime;
    // The panel's bands 0 to 4 are entries 5 to 9 of the data set's cycle array.
    for (int k = 0; k < 5; ++k) a.cycles[k] = d.m_fCycles[5 + k];
    // The data set keeps no Ru and Cd corrections: both stay 0 and their lines hidden.
    a.rdeRate = d.m_fRdeRate;
    a.rdeOn = d.m_bRotateDuringRun;
    a.ftFlag = d.m_bImpedanceFt;
    a.impMode = d.m_nImpedanceMode;
    a.modelLx00 = doc.m_nModel == kModelNumberLx00;
    return a;
}

std::string ZplotAnnotationText(const ZplotAnnotationInput& a)
{
    // The range test guards the table index; a month outside 1 to 12 prints as "month?".
    std::string s = a.month >= 1 && a.month <= 12 ? kMonths[a.month - 1] : "month?";
    s += platform::Format(" %d, %d", a.day, a.year);
    s += platform::Format("   %2.2d:%2.2d:%2.2d", a.hour, a.minute, a.second);
    s += "\nTech: " + a.techText;
    s += "\nFile: " + a.fileName;
    s += "\nInit E (V) = " + G(a.initE);
    s += "\nHigh Freq (Hz) = " + G(a.highFreq);
    s += "\nLow Freq (Hz) = " + G(a.lowFreq);
    if (!a.modelLx00) {
        // Modes 0 to 2 decide by themselves; with another value the FT flag chooses between FT and
        // SF.
        switch (a.impMode) {
        case 0: s += "\nImp FT"; break;
        case 1: s += "\nImp SF"; break;
        case 2: s += "\nImp GS"; break;
        default: s += a.ftFlag ? "\nImp FT" : "\nImp SF"; break;
        }
    }
    for (const ValueLine& line : kLinesAfterMode)
        if (line.shown(a)) s += line.label + G(a.*line.value);
    for (const CycleLine& line : kCycleLines)
        if (line.shown(a)) s += line.label + G(a.cycles[line.band]);
    return s;
}

} // namespace qrx

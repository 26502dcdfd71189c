/*
 * Turns run error and limit codes into text and decides where a broken run is reported. A failure
 * enters through ReportBrokenRun, directly or by way of NoteLostLinkOnce, and is either held back
 * as a code, shown in an error box, or, while a macro runs, written to the plot, the status text
 * and g_strRunFailure. The two globals connect this code with the macro side: one selects the
 * quiet path, the other carries the full message out.
 */
#include "run/run_messages.h"

#include <string>

#include "document/idle_update.h"
#include "link/serial_link.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"

namespace qrx {

// Nonzero makes ReportBrokenRun report without opening a box that would wait for the user.
int32_t g_bMacroRunning = 0;
// Written only on the macro path of ReportBrokenRun and not cleared in this code, so a text found
// here may belong to an earlier run.
std::string g_strRunFailure;

namespace {

// Indexed by code; "\n" breaks the line in the box.
constexpr const char* kRunErrorTexts[kRunErrorLast + 1] = {
    "",
    "Link failed.",
    "High E and Low E should be at least 0.010V apart.",
    "High E - Low E should be less than 13.1 V.",
    "Final E - Init E should be less than 13.1 V.",
    "Not enough memory for data.",
    "Init E and Final E should be at least 0.010V apart.",
    "Not enough client size, please resize the window.",
    "Rotation rate exceeds maximum.\nPlease check rotation rate and modulation amplitude.",
    "High E Limit and Low E Limit should be at least 0.02V apart.",
    "Deposition E and Final E should be at least 0.010V apart.",
    "Init Current and Final Current should be at least 1e-9A apart.",
    "Less than 10 points will be sampled. Reduce the current scan rate.",
    "The difference between all potentials should be less than 13.1 V.",
    "E3 and Final E should be at least 0.010V apart when potential increment is non-zero.",
    "Output overflowed. Check the bias circuitry for IMP.",
    "High E Limit and Low E Limit should be at least 0.001V apart.",
    "All steps are empty (contain no sampling points). Please reduce the sampling interval or "
    "number of cycles.",
    "The difference between all potentials (Init E, Final E, and Step E) should be less than 13.1 V.",
    "All steps are zero time.",
    "All sample width are zero.",
    "Final E - Init E should be less than 13.1 V.",
    "Sample width should be at least 0.001 sec for dual channel measurements.",
    "Step period should be at least 0.005 sec for dual channel measurements.",
    "Step period - sample width should be at least 0.001 sec for dual channel measurements.",
    "Frequency should be lower than 60 Hz for dual channel measurements.",
    "",
    "",
    "",
    "",
    "",
    "",
    "", // 26..32
    "Piezo stage would exceed its position limit.",
    "Stepper motor would exceed its position limit.",
    "Improper communication with the motor controller, please check if the motor controller is on.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Piezo hit its limit of +/-40 um.\nConstant current mode SECM ends.",
    "Closed loop controller does not exist.",
    "X piezo is not calibrated, please calibrate.",
    "Y piezo is not calibrated, please calibrate.",
    "Z piezo is not calibrated, please calibrate.",
    "Piezo can not be controlled Properly. Please check if high power supply is turned on and the "
    "sensor plug is connected.",
    "No time for data transfer. Please select fast Com Port speed.",
    "Insulator is assumed but conductor is observed.\nPlease check the constant current setting.",
    "Conductor is assumed but insulator is observed.\nPlease check the constant current setting.",
    "No constant current probe scan mode for Z axis.",
    "No constant impedance probe scan mode for Z axis.",
    "High E and Low E should be at least 0.001V apart.",
    "Close loop controller does not exist. Experiment terminates.",
    "The instrument stopped sending data.",
    "Frequency should be above 0 and at most 10000 Hz for A.C. voltammetry.",
};

constexpr const char* kLimitTexts[] = {"", "Forward limit hit.", "Reverse limit hit.", "Zero position reached."};

} // namespace

namespace {

void ShowRunErrorBox(const std::string& text)
{
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

} // namespace

// The range test comes before the index, so an unknown code gives an empty text. Codes 26 to 32
// are in range and empty too. If kRunErrorLast is raised without a new text, the last entry
// becomes a null pointer, from which std::string must not be built.
const char* RunErrorText(int code)
{
    return (code >= kRunErrorFirst && code <= kRunErrorLast) ? kRunErrorTexts[code] : "";
}

const char* LimitMessageText(int code) { return (code >= 1 && code <= 3) ? kLimitTexts[code] : ""; }

void CRunEngine::NoteLostLinkOnce(platform::DeviceContext* dc)
{
    // A nonzero m_block.I(171) or a link already marked lost ends the call without a report. The
    // flag is not set here, so reporting just once depends on LoseLink.
    if (m_block.I(171) || m_bLinkLost) return;
    LoseLink();
    ReportBrokenRun(dc, kRunErrorLinkFailed);
}

void CRunEngine::ReportBrokenRun(platform::DeviceContext* dc, int code, const std::string& more)
{
    // While messages are held, only the first nonzero code is kept: if code 1 arrives and then 51,
    // 1 stays. The extra text is dropped, and neither the status nor g_strRunFailure changes.
    if (m_bHoldBrokenRunMessage) {
        if (!m_nHeldRunError) m_nHeldRunError = code;
        return;
    }
    std::string message = RunErrorMessage(code, m_nModel);
    if (!more.empty()) message += "\n\n" + more;
    if (!g_bMacroRunning) {
        ShowRunErrorBox(message);
        return;
    }
    // A macro goes on: the message goes to the live plot's message line, and the macro
    // learns of the failed run from the document.
    if (dc) {
        // The plot and status get the short table text, while g_strRunFailure gets the full
        // message with any extra text. Without a drawing context only the plot line is skipped.
        std::string text = RunErrorText(code);
        text += "     ";
        DrawRunText(dc, 100, m_block.I(181), text);
    }
    m_szStatus = RunErrorText(code);
    g_strRunFailure = message;
}

std::string EmptyFrequencyRangeText(float low, float high)
{
    // Equal limits count as empty: 100 and 100 give the message, 1 and 100 give an empty string,
    // which means the range is usable.
    if (low < high) return "";
    return "Low Frequency (" + platform::FormatG(low) + " Hz) is not below High Frequency (" + platform::FormatG(high) +
           " Hz): the frequency range holds no frequency to measure.";
}

std::string RunErrorMessage(int code, int32_t model)
{
    // A lost link names the port, its device and what to look at.
    return code == kRunErrorLinkFailed ? LinkFailedText(MainTitleText(model)) : std::string(RunErrorText(code));
}

// Opens the box at once, whether or not a macro is running or messages are being held.
void CRunEngine::ShowRunError(int code) { ShowRunErrorBox(RunErrorMessage(code, m_nModel)); }

void CRunEngine::ShowLimitMessage(int code)
{
    platform::Beep();
    platform::MessageBox(LimitMessageText(code), "Info", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace qrx

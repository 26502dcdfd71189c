/*
 * Turns numeric error and warning codes into the sentences a user reads, asks yes/no questions in
 * a warning box, and keeps one flag for the whole process. The two lookups only index constant
 * tables and return a new string, so putting the text on screen is left to the caller. An empty
 * result stands both for a code outside the table and for a blank entry. The flag starts false and
 * changes only through its setter, without any locking.
 */
#include "document/doc_messages.h"

#include "platform/ui/message_box.h"

namespace qrx {

namespace {

bool g_bAppInitialized = false;

// The position in the array is the code, so a new text goes at the end and the blank entries 26,
// 27 and 33 must stay to hold their places. If the declared size grows without a matching text,
// the spare entry is a null pointer, and building a std::string from that is undefined behaviour.
const char* const kErrorTexts[42] = {
    /* 0 */ "Cannot divide by zero.",
    /* 1 */ "Cannot open com port.\n\nMake sure the instrument is connected and powered on.",
    /* 2 */ "Cannot open com1. It may be in use.",
    /* 3 */ "Cannot open the specified com port. It may be in use.",
    /* 4 */ "Cannot copy to the clipboard.",
    /* 5 */ "Too many data points for interpolation.",
    /* 6 */ "Not a binary file.",
    /* 7 */ "Not the same type of experiment.",
    /* 8 */ "Different data length.",
    /* 9 */ "Different X data array.",
    /* 10 */ ": different type of experiment.",
    /* 11 */ ": different data length.",
    /* 12 */ "lbdoc: Link failed.",
    /* 13 */ "No more than 1/2 data points can be removed at a time.",
    /* 14 */ "Plot will not work if all the X points are equal.",
    /* 15 */ "Plot will not work if all the Y points are equal.",
    /* 16 */ "Plot will not work if the potential window is zero.",
    /* 17 */ "At least three CV or LSV data files are needed to make a plot.",
    /* 18 */ "At least three CV or LSV peaks are needed to make a plot.",
    /* 19 */ "Sigmoidal wave is not found in the given potential window.",
    /* 20 */
    "Zero correction file does not exist.\nPlease run impendance with three cell leads "
    "shorted.\nSave the data as impzero.bin in the QRX directory.\nQuit and restart the "
    "program again.",
    /* 21 */ "SetupComm function failed. The system may still work.",
    /* 22 */ "SetCommState function failed. The system may still work.",
    /* 23 */ "Invalid potential window.",
    /* 24 */ "At least three points are needed in the given potential window.",
    /* 25 */ "Potential at zero current not found.",
    /* 26 */ "",
    /* 27 */ "",
    /* 28 */ "Only one layer of For...Next loop is allowed.\nMacro command is terminated.",
    /* 29 */ "No experimental data retrieved.",
    /* 30 */ "Invalid technique for this model.",
    /* 31 */ "No multiplexer found.",
    /* 32 */ "Can not open file for write.",
    /* 33 */ "",
    /* 34 */ "No data available for this channel.",
    /* 35 */ "Channel number is not assigned. Please assign channel number.",
    /* 36 */ "This channel is running. Please change to an unused channel number.",
    /* 37 */ "No data available.",
    /* 38 */ "Can not fit fitted data.",
    /* 39 */ "Can not fit non-Z direction data.",
    /* 40 */ "Can not run CP with internal dummy cell. Please use external dummy cell.",
    /* 41 */
    ("When CP for Battery Test is selected, the Data Point Interval can not be greater "
     "than 1."),
};

// Entries 1 to 9 run by axis X, Y, Z and within each axis by limit 115V, 75V, 45V. With both
// counted from 0 the code is 1 + 3 * axis + limit: Y at 75V gives 1 + 3 + 1 = 5.
const char* const kWarningTexts[11] = {
    /* 0 */ "",
    /* 1 */ "X piezo voltage is greater than 115V for 10 minutes. Please move X piezo to lower position.",
    /* 2 */ "X piezo voltage is greater than 75V for 20 minutes. Please move X piezo to lower position.",
    /* 3 */ "X piezo voltage is greater than 45V for 40 minutes. Please move X piezo to lower position.",
    /* 4 */ "Y piezo voltage is greater than 115V for 10 minutes. Please move Y piezo to lower position.",
    /* 5 */ "Y piezo voltage is greater than 75V for 20 minutes. Please move Y piezo to lower position.",
    /* 6 */ "Y piezo voltage is greater than 45V for 40 minutes. Please move Y piezo to lower position.",
    /* 7 */ "Z piezo voltage is greater than 115V for 10 minutes. Please move Z piezo to lower position.",
    /* 8 */ "Z piezo voltage is greater than 75V for 20 minutes. Please move Z piezo to lower position.",
    /* 9 */ "Z piezo voltage is greater than 45V for 40 minutes. Please move Z piezo to lower position.",
    /* 10 */ "Current can not exceed 0.25A without Current Booster.",
};

} // namespace

std::string DocErrorText(uint32_t code, const std::string& filePath)
{
    // The code is unsigned, so this one comparison also stops a negative number converted by a
    // caller: -1 arrives as 4294967295.
    if (code >= sizeof kErrorTexts / sizeof kErrorTexts[0]) return {};
    // These two texts begin with a colon, so path "a.bin" with code 11 reads "a.bin: different
    // data length." Other codes ignore the path.
    if (code == 10 || code == 11) return filePath + kErrorTexts[code];
    return kErrorTexts[code];
}

std::string DocWarningText(int32_t code)
{
    // Here the code is signed and needs both bounds. Code 0 passes the test and yields its blank
    // entry; 11 is the first one refused at the top.
    if (code < 0 || code >= int32_t(sizeof kWarningTexts / sizeof kWarningTexts[0])) return {};
    return kWarningTexts[code];
}

bool AskWarningYesNo(const std::string& text)
{
    // The beep has to come first, because the box call returns only with the user's answer. Every
    // result other than Yes counts as a refusal.
    platform::Beep();
    return platform::MessageBox(text, "Warning", platform::MbButtons::YesNo, platform::MbIcon::Warning) ==
           platform::MbResult::Yes;
}

bool IsAppInitialized() { return g_bAppInitialized; }
void SetAppInitialized(bool initialized) { g_bAppInitialized = initialized; }

} // namespace qrx

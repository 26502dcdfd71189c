// The "Hardware Test Results" dialog (template 235) of the analog self test, the results it
// shows and the limits every value is judged by.
//
// The self test fills a SelfTestResults, copies it into a CSelftest and shows the dialog; when
// the dialog starts it writes the report line by line into its read-only text box, judges every
// value, ends with the verdict and beeps once for a pass and twice for a failure. The brief
// layout (the Hardware Test command) lists only what is out of range and confirms each group
// that passed; the detailed layout (the Hardware Test dialog's "Se&lf Test") lists every value
// with its marker. A repetition of the test judges with the same limits (SelfTestPasses).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int kSelfTestReportDialogId = 235;
inline constexpr int kSelfTestReportEditId = 349;

// What one self test measured (volts or ratios) and what it read of the instrument.
struct SelfTestResults {
    int bSecondChannel = 0;
    int bGalvanostatTest = 0;
    int bDetailed = 0;
    int nModel = kModelNumberWk00; // handed over, not shown
    int nRomYear = 1980;
    int nRomMonth = 1;
    int nRomDay = 1;
    int nRomVersion = 0;            // shown divided by 100
    std::array<int, 2> nInfo{0, 0}; // the two trailing information bytes, not shown
    float fEOffset = 0.0f;
    std::array<float, 6> fSensRatio{1, 1, 1, 1, 1, 1}; // sensitivity words 1..6
    std::array<float, 3> fGainRatio{1, 1, 1};          // gain stages 1..3
    float fGalvanostat = 0.0f;                         // second minus first reading
    std::array<float, 6> fI1Offset{};                  // sensitivity words 1..6
    std::array<float, 6> fI2Offset{};
};

// The limits of the report and of the repetition.
struct SelfTestLimits {
    static constexpr float kOffsetVolts = 0.01f; // E, i1, i2
    static constexpr std::array<float, 6> kSensPercent{10.0f, 4.0f, 2.0f, 2.0f, 4.0f, 10.0f};
    static constexpr float kGainPercent = 3.0f;
    static constexpr float kGalvanostatLow = 0.9f; // |difference| / 2
    static constexpr float kGalvanostatHigh = 1.1f;
};

// Percent error of a ratio: (ratio - 1) x 100.
float PercentError(float ratio);
// True when the galvanostat difference (nominally 2 V) is within its band.
bool GalvanostatInBand(float difference);
// The repetition's judgement: every value within its limit (a value at its limit passes); the
// i2 offsets only with a second channel, the galvanostat only when its difference is not 0.
bool SelfTestPasses(const SelfTestResults& r);

// The report's lines and verdict (what the dialog writes), without the beeps.
struct SelfTestReport {
    std::vector<std::string> lines;
    bool passed = true;
};
// The three lines of the digital part.
std::vector<std::string> SelfTestDigitalLines(const SelfTestResults& r);
// The analog part from its leading empty line to the verdict.
SelfTestReport SelfTestAnalogLines(const SelfTestResults& r);
// Both parts.
SelfTestReport WriteSelfTestReport(const SelfTestResults& r);

platform::DialogTemplate SelfTestReportTemplate();

class CSelftest : public platform::Dialog {
public:
    CSelftest();

    // Writes the report into the text box, the verdict and the beeps.
    bool OnInitDialog() override;
    // The analog part, the verdict and the beeps.
    void WriteAnalogResults();
    // Appends m_strLine and "\r\n" to the text of the box.
    void AppendLine();
    static void Wait(int ms);

    SelfTestResults m_results;
    int m_bPassed = 1;
    std::string m_strLine;
};

} // namespace qrx

// Control > iR Compensation: the dialog (161) in which the user either enters a compensation
// resistance (Manual) or lets a test measure the uncompensated resistance Ru and the cell's RC
// constant and find the highest compensation level at which the potentiostat stays stable
// (Automatic), and chooses whether the next run or every run is compensated.
//
// The test talks to the instrument through the dialog's own link (CommandSender::IrDialog):
// it steps the potential by the step amplitude and captures the current's decay (code 44),
// searching the converter stage whose reading is large enough, fits ln|i| against time for Ru
// and RC, then raises the compensation level by level and checks each with a step check (code
// 45), switching the stabilizing capacitor in once before it gives a level up. Every read has
// a deadline; a lost link ends the test with compensation 0, range 0 and the cell off, and
// "Link failed.".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace ir_ids {
inline constexpr int kTemplateId = 161;
inline constexpr int kResistance = 370, kRcConstant = 371, kCompLevelReached = 353, kUncompR = 354;
inline constexpr int kTestE = 368, kStepAmplitude = 154, kCompLevel = 369, kOvershoot = 351;
inline constexpr int kTest = 367;
inline constexpr int kNextRun = 372;
inline constexpr int kOnce = 203, kAlways = 204;
inline constexpr int kAutomatic = 201, kManual = 202;
inline constexpr int kManualR = 373;
} // namespace ir_ids

inline constexpr const char* kIrLinkFailed = "Link failed.";
inline constexpr const char* kIrMaxCompLimited = "Maximum compensation is limited due to Ru > Rf";
inline constexpr const char* kIrManualAdjusted =
    "Manual compensation resistance can not be greater than the current sensing resistance. It is adjusted.";
// The manual resistance's range (ohm), as the macro's "mir" takes it.
inline constexpr float kIrManualRMax = 1e9f;
// How long one byte of a capture may take beyond the capture's own time.
inline constexpr uint32_t kIrReadSlackMs = 500;

platform::DialogTemplate IrCompTemplate();

// Least-squares line through (t, ln y) over the points given: slope, intercept and the
// correlation coefficient; y at or below 0 is taken as 1e-9. Fewer than two points, or all
// at one time, give slope 0 and intercept ln of the first y (or 0).
struct LogDecayFit {
    double slope = 0.0;
    double intercept = 0.0;
    double correlation = 0.0;
};
LogDecayFit FitLogDecay(std::span<const double> t, std::span<const double> y);

class CIrComp : public platform::Dialog {
public:
    CIrComp();

    bool OnInitDialog() override;
    void OnTest();

    // Exchanged settings.
    float m_fTestE = 0.0f;
    float m_fStepAmplitude = 0.05f;
    float m_fCompLevel = 100.0f;
    float m_fOvershoot = 2.0f;
    float m_fManualR = 0.0f;
    // The document's flags and words.
    int m_bIrTested = 0;
    int m_nIrNextRun = 0;
    int m_bIrAlways = 0;
    int m_bIrAutomatic = 1;
    int m_nTechnique = 0;
    int m_nModel = 0;
    int m_nIrStage = 0;
    int m_nIrRange = 0;
    int m_nGainMode = 0;
    // Results of the test (also shown when the dialog opens on a tested setup).
    float m_fIrRu = 0.0f;
    float m_fIrRc = 0.0f; // us
    float m_fIrLevelReached = 0.0f;
    float m_fIrCompR = 0.0f;
    float m_fIrUncompR = 0.0f;
    float m_fIrRsense = 0.0f;

    // Conversions.
    static int PotentialToCode(float volts);  // the step DAC: 0.1 mV a step
    static int HighBiasWord(float volts);     // high 16 bits of the 16.16 bias code
    static int CompToCode(float x);           // x in 0..10 (clamped)
    float StageToSensitivity(int code) const; // A/V of converter code 0..8, else 0

private:
    // One command with the dialog's own table; false when the link check or a write failed.
    bool SendCommand(int code, std::initializer_list<int64_t> words = {});
    bool Send(int code, std::initializer_list<int64_t> words, uint32_t waitMs);
    // Reads `count` values of `bytes` bytes each with a deadline; false on a time-out or hang-up.
    bool ReadValues(int count, int bytes, uint32_t perByteMs, double* out);
    // A step capture: `before` + `after` readings (sums of `conversions`), each averaged.
    bool Capture(int reload, int clock, int conversions, int before, int after, double* out);
    // The filter words for converter code `code` (relation 5 - code, 1 on the Pw models).
    int RelationFor(int code, bool modelException) const;
    // The capture's readings as currents at `h` A/V.
    static double ReadingVolts(double v) { return (v - 32768.0) / 32768.0 * 10.0; }
    void ShowNextRunBox();
    void ShowResults(bool levelWithSpaces);
    void Fail();
    bool RunTest();

    CSerialLink m_link;
    int m_bStabCapOn = 0;
    int m_bOverRange = 0;
    int m_nLowStep = 32768, m_nHighStep = 32768;
    int m_nSensCode = 3, m_nGainC = 0;
    double m_fTimeBaseUs = 1.0;
    int m_nReload = 65536 - 100;
    std::array<double, 1200> m_values{};
};

} // namespace qrx

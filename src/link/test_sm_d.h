// The hardware test object: everything the program needs to drive the instrument's analog
// hardware directly. It carries its own link object and its own command sender (one link check
// without retry, then the frame with the object's payload table), one setter for every DAC,
// range, gain, filter and switch, calibrated ADC readings, the calibration-memory operations
// (read the DAC factor and the ADC calibration, the converter check, the calibration write),
// an error reporter and the model-dependent option flags.
//
// Callers build it on the stack, set what they need (the model number, the cursors) and call
// one operation:
//   - the run engine's calibration check: ReadAdcCalibration, then takes m_bLinkOk;
//   - Setup > System's "ADC Calibration": SetModelOptions, CalibrateAdc, then m_bLinkOk;
//   - the Hardware Test command: the self test.
// The object is also the "Hardware Test" dialog (template 814); no command shows it, its
// handlers run only when a caller does.
//
// Waits are plain sleeps on the platform clock; every answer read has a deadline (the sums
// of N conversions get one that grows with N), and a silent instrument ends an operation
// with one "Link failed." box.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "link/self_test_report.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_host.h"

namespace qrx {

// The positioner dialogs the Hardware Test dialog opens ("Closed Loop", "Motor 8.5V",
// "Motor 5.6V"); the positioner library installs them. None installed: the buttons say so.
class PositionerDialogs {
public:
    virtual ~PositionerDialogs() = default;
    // Shows the dialog modally for the instrument `model` with the given cursors.
    virtual void ShowClosedLoop(int model) = 0;
    virtual void ShowStepper85(int model) = 0;
    virtual void ShowStepper56(int model) = 0;
};
void SetPositionerDialogs(PositionerDialogs* dialogs);
PositionerDialogs* GetPositionerDialogs();

// Template and control ids of the Hardware Test dialog.
inline constexpr int kHardwareTestDialogId = 814;
platform::DialogTemplate HardwareTestDialogTemplate();

// ADC conversions of one calibrated reading and of the converter check.
inline constexpr int kAdcConversions = 50000;
// Deadline of the first answer byte of a sum of `conversions` readings: the link's bound of
// one byte plus the conversions at 100 us each.
uint32_t AdcSumDeadlineMs(int conversions);

// Layout of the 72-byte ADC calibration block at address 0 of the calibration memory.
inline constexpr int kAdcBlockAddress = 0;
inline constexpr int kAdcBlockBytes = 72;
inline constexpr int kAdcBlockEntries = 18;
inline constexpr int kDacFactorAddress = 136;

// The converted values of an ADC calibration block (what the globals of
// link/calibration_values.h receive), and the block's conversion. Values outside their
// acceptance band are replaced as the read does it: offsets beyond 0.12 V by 0.0, scales
// outside 0.95..1.05 by 1.0, the capacitor factor outside 0.85..1.15 by 1.0, fine-range DAC
// scales outside 0.5..1.5 by 1.0.
struct AdcCalibration {
    std::array<float, 4> offset{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> scale{1.0f, 1.0f, 1.0f, 1.0f};
    float ccCapFactor = 1.0f;
    std::array<float, 4> eRangeDacScale{1.0f, 1.0f, 1.0f, 1.0f};
};
// `adc1FullScale`: the full scale of ADC 1 in volts the capacitor and fine-range entries are
// converted with.
AdcCalibration ConvertAdcBlock(std::span<const uint8_t, kAdcBlockBytes> block, float adc1FullScale = 10.0f);

class CTestSmD : public platform::Dialog {
public:
    CTestSmD();
    ~CTestSmD() override;

    // --- command sender ---
    // Copies the model into the link, runs the link check once and keeps its result in
    // m_bLinkOk; on failure nothing is sent. Then the code word and, for the codes of the
    // object's payload table, the count and the payload words. 1 when everything went out.
    int SendCommand(int code);
    // The payload words the sender puts after `code` (without the count word).
    std::vector<int64_t> PayloadWords(int code) const;
    bool SendWord(int word);
    bool SendByte(uint8_t byte);

    // --- setters (each stores its word, sends, waits) ---
    void SetE1(float volts);
    void SetEBias(float volts);
    void SetE2(float volts);
    void SetIBias(float volts);
    void SetRde(float volts);
    void SetIrComp(float volts);
    void SetERange(int code);
    void SetSensitivity(int index);
    void SetSensitivity2(int index);
    void SetGainStages(int a, int b, int c);
    void SetGainStages2(int a, int b, int c);
    void SetAdcRanges(int adc1, int adc2);
    void SetSwitch1(int on);
    void SetSwitch2(int on);
    void SetSwitch3(int on);
    void SetSwitch4(int on);
    void SetSwitch5(int on);
    void ZeroDacs();
    void CellOffAll();

    // --- calibrated readings: 1 when a value was stored; a failed link check or a silent
    // instrument reports "Link failed." and returns 0 ---
    int MeasureCurrent1();
    int MeasurePotential();
    int MeasureCurrent2();
    int MeasureChannel10();
    int MeasureChannel4();

    // --- raw readers: 2, 3 or 4 answer bytes, each within the link's deadline, kept in
    // m_nAnswer; the little-endian value, or -1 when a byte did not come ---
    int64_t ReadRawUInt16();
    int64_t ReadRawUInt24();
    int64_t ReadRawUInt32();

    // --- conversions ---
    // The DAC word of the E bias, E2, i bias and rotating-disk setters.
    static int DacWord(float volts);
    // The E1 word for the potential range last set (reads the calibration first when none
    // is loaded and the range is a fine one).
    int PotentialToE1Code(float volts);
    // The CC test's timer words (m_nCcReload, m_nCcPrescale, m_nCcCount).
    void SetCcTimerWords(float seconds);
    // The sine-wave words from an amplitude 0..1 and a frequency in Hz.
    void SetSineWaveWords(float amplitude, float hertz);

    // --- other operations ---
    // The first CC test answer: polls (1 ms sleeps, pumping events) until a byte comes, the
    // stop flag is set (ESC is sent, result 0) or the test's time plus 10 s has passed
    // (result 0, link flag cleared); then one more byte, b1 * 256 + b0.
    int WaitCcAnswer();
    // 0: link check failed; 1: no option reported; else the answer byte + 2
    // (kHardwareOptionBooster, kHardwareOptionLiquidInterface).
    int QueryHardwareOption();
    // The second-channel flag for every model, the galvanostat test for kGalvanostatTestModels.
    void SetModelOptions();
    // Beep and the code's text in a box captioned "Error" (codes without a text: empty).
    void ShowError(int code);
    static const char* ErrorText(int code);
    static void Sleep(int ms);
    static void Sleep(float ms);
    static void PumpMessages();

    // --- calibration memory ---
    // Reads the DAC reference factor into g_fDacScale, only while it is exactly 1.0.
    void ReadDacScaleFactor();
    // Re-reads the DAC factor and loads the ADC calibration block into the globals; offers
    // the calibration when none is stored. A failed link check or a silent instrument leaves
    // every value as it was.
    void ReadAdcCalibration();
    // The converter check: measures all 18 entries into the object's block, checks them and,
    // on a pass, puts them into the globals. m_bConvertersPassed tells the result.
    void TestConverters();
    // Link check, sine generator off, the converter check and, on a pass, the block written
    // to address 0 and read back.
    void CalibrateAdc();
    // Writes `bytes` into the calibration memory at `address` behind the handshake and reads
    // them back. 0 when the memory holds them; else the failing step 1..6, or 7 when the
    // read-back differs (the boxes are the caller's).
    int WriteCalibrationMemory(int address, std::span<const uint8_t> bytes);
    // Reads `length` bytes at `address` into `out`; false when the link check failed or a
    // byte did not come within the link's deadline.
    bool ReadCalibrationMemory(int address, int length, std::vector<uint8_t>& out);

    // --- analog self test (link/self_test.cpp) ---
    // Offsets, E offset, sensitivities, gain stages and galvanostat, then the results dialog
    // (none in a passing repetition). Stops at the first lost link with one "Link failed.".
    void RunSelfTest();
    // The dialog's "Se&lf Test", "Repetitive Test" and "Test CH 2".
    void OnSelfTest();
    void OnRepetitiveTest();
    void OnTestChannel2();
    // What the last self test measured.
    SelfTestResults m_selfTest;
    // Failed link checks and missing answers since the object was built.
    int m_nLinkFailures = 0;

    // --- dialog (template 814) ---
    bool OnInitDialog() override;
    void OnSetDacs();
    void OnSetPiezo();
    void OnReadAdcs();
    void OnSetFilters();
    void OnSetSens1();
    void OnSetSens2();
    void OnSetESens();
    void OnSetCell();
    void OnCellOn();
    void OnCellOff();
    void OnSetComPort();
    void OnReadOffset();
    void OnAdjustOffset();
    void OnReadFs();
    void OnAdjustFs();
    void OnCcTest();
    void OnStop();
    void OnSetSineWave();
    void OnAdcOffset();
    void OnMonostable();
    void OnFindModel();
    void OnClosedLoop();
    void OnMotor85();
    void OnMotor56();
    void OnModelChange();
    // Texts shown by the readings of "&Read" (i 1, i 2, REF, EXT).
    std::array<std::string, 4> m_readingTexts;

    // ===== dialog values =====
    float m_fE1 = 0.0f, m_fEBias = 0.0f, m_fE2 = 0.0f, m_fIBias = 0.0f, m_fIrComp = 0.0f, m_fRde = 0.0f;
    float m_fPiezoX = 0.0f, m_fPiezoY = 0.0f, m_fPiezoZ = 0.0f, m_fPiezoU = 0.0f;
    int m_nModel = kModelNumberWk60;
    int m_nCellMode = 0; // 0 potentiostat, 1 bipotentiostat, 2 galvanostat
    int m_bOffset = 0;
    int m_bVolt = 1;
    float m_fCcPotential = 1.0f; // V
    float m_fCcTime = 0.001f;    // s
    int m_bExternalCell = 0;
    int m_nWord102 = 0;
    int m_bDiagnose = 0;
    int m_nPotentialFilterSel = 0, m_nRc1Sel = 0, m_nSignal1Sel = 0, m_nRc2Sel = 0, m_nSignal2Sel = 0;
    int m_nSens1Sel = 3;
    int m_nSens2Sel = 2;
    std::array<int, 3> m_nGain1Sel{0, 0, 0};
    std::array<int, 3> m_nGain2Sel{0, 0, 0};
    int m_nERangeSel = 1;
    float m_fSineAmplitude = 0.0f;
    float m_fSineFrequency = 1000.0f;
    int m_nComPortSel = 0; // set from g_nComPort - 1 at construction
    float m_fDacFullScale = 10.0f;
    float m_fDacOffset = 0.0f;
    int m_nDacSel = 0; // 0 i bias, 1 E2, 2 E bias, 3 rotating disk
    float m_fRef = 5.0f;
    std::array<int, 3> m_nEGainSel{0, 0, 0};
    int m_bScanModel = 0;
    int m_nTimes = 10;
    float m_fDelay = 10.0f;

    // Cursors given by the creator; unset ones are not shown.
    std::optional<platform::CursorShape> m_hNormalCursor;
    std::optional<platform::CursorShape> m_hWaitCursor;

    CSerialLink m_link;

    // ===== flags =====
    int m_bLinkOk = 0;
    int m_bGalvanostatTest = 0;
    int m_bSecondChannel = 0;
    int m_bDetailedReport = 0;
    int m_bBusy = 0;
    int m_bStopRequested = 0;
    int m_bConvertersPassed = 0;
    int m_bClosedLoopPresent = 0;
    int m_bClosedLoopChecked = 0;
    int m_bRepeatPassing = 0;
    int m_nLineFrequency = 60;

    // ===== payload words =====
    int m_nSens1Word = 1;
    int m_nE1Word = 32768;
    int m_nEBiasWord = 0;
    int m_nE2Word = 0;
    int m_nE2Mode = 0;
    std::array<int, 3> m_nFilterWord{0, 0, 0}; // potential filter, first RC, first signal
    int m_nAdcChannel = 0;
    int m_nConversions = 0;
    std::array<int, 3> m_nGainWord{0, 0, 0};
    std::array<int, 2> m_nAdcRangeWord{1, 1}; // 1 = 10 V, 0 = 2.5 V
    int m_nIBiasWord = 0;
    int m_nWord42 = 0;
    int m_nIrCompWord = 0;
    int m_nWord58 = 0;
    int m_nERangeCode = 0;
    int m_nMemoryAddress = 1; // also the DAC index of CMD_DAC_ADJUST
    int m_nMemoryLength = 0;
    int m_nRdeWord = 0;
    std::array<int, 3> m_nPiezoWord{0, 0, 0}; // sub-code, second sub-code, value
    std::array<int, 5> m_nSwitchWord{0, 0, 0, 0, 0};
    // Sine wave: divider code, low-frequency flag, prescale, frequency low 14 bits, high part,
    // amplitude code, amplitude range flag.
    std::array<int, 7> m_nSineWord{0, 0, 1, 0, 0, 0, 0};
    int m_nCcReload = 0;
    int m_nCcPrescale = 0;
    int64_t m_nCcCount = 0;
    int m_nDacAction = 0;
    int m_nDacValue = 0;
    int m_nSens2Word = 1;
    std::array<int, 3> m_nGain2Word{0, 0, 0};
    std::array<int, 3> m_nEGainWord{0, 0, 0};
    std::array<int, 2> m_nFilter2Word{0, 0};

    // Last answer bytes of the raw readers.
    std::array<int, 4> m_nAnswer{0, 0, 0, 0};
    // The object's copy of the ADC calibration block (255 each as built).
    std::array<uint8_t, kAdcBlockBytes> m_adcBlock{};
    // DAC adjustment values per DAC (i bias, E2, E bias, rotating disk).
    std::array<int, 4> m_nDacOffsetByte{0, 0, 0, 0};
    std::array<int, 4> m_nDacFullScaleValue{0, 0, 0, 0};
    // Calibrated readings (V).
    float m_fCurrent1 = 0.0f, m_fPotential = 0.0f, m_fCurrent2 = 0.0f, m_fChannel10 = 0.0f, m_fChannel4 = 0.0f;
    // Full scales of ADC 1 and ADC 2 (10 or 2.5 V as last set).
    float m_fAdc1FullScale = 10.0f;
    float m_fAdc2FullScale = 10.0f;
    // Converter-check limits.
    float m_fOffsetLimit = 0.12f;
    float m_fScaleUpperLimit = 1.05f;
    float m_fScaleLowerLimit = 0.95f;
    std::string m_strMessage;

private:
    // The dialog's data exchange and message map (test_sm_d_dialog.cpp).
    void BindDialog();
    void ShowCursor(const std::optional<platform::CursorShape>& cursor) const;
    // One calibrated reading of `channel`; false after the "Link failed." box.
    bool Measure(int channel, float fullScale, int calibration, float& out);
    // CMD_READ_ADC_SUM of `channel` with `conversions`; the four-byte sum, or -1 when the link
    // check failed or the answer did not come (nothing shown).
    int64_t ReadAdcSum(int channel, int conversions);
    void SendAndWait(int code, int ms);
    void SetSwitch(int index, int on, int ms);
    // A button handler's common start: the dialog's values taken (false when they do not
    // validate or the object is busy).
    bool TakeValues(bool checkBusy = true);
};

} // namespace qrx

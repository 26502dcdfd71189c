/*
 * Builds the stepper motor control dialog from a table of voltages and limits for one supply
 * variant, and runs it: DAC levels, DAC calibration, waveform table, moves and the cycle test. The
 * template is laid out first, the constructor then ties edits and buttons to members and handlers,
 * and the handlers send their frames through m_link. Most handlers start with Begin, which takes
 * over the fields and refuses while m_bMoving is set. A move or cycle test holds that flag until
 * its last exit and ends early through m_bStopRequest. The calibration in m_cal is shared by the
 * read, write and computed gain and offset paths, and WriteCalibration checks its ranges before
 * sending it.
 */
#include "run/secm/dialogs/stepper_dialog.h"

#include <cmath>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

// The table is filled by position, so its values must keep the order of the fields of
// StepperVariant. It is a function-local static, built on the first call, so the returned
// reference stays valid for the rest of the run.
const StepperVariant& Stepper85Variant()
{
    // The groups of three hold a start value followed by the lower and upper limit of the edit:
    // with {7.5, 3.7, 7.7} the constructor puts 7.5 in M1 and BuildBindings accepts 3.7 to 7.7.
    static const StepperVariant v{702,
                                  "8.5V Stepper Motor Control",
                                  8.5f,
                                  5.0f,
                                  {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 3.375f, 1.75f},
                                  4.7f,
                                  5.0f,
                                  0,
                                  2,
                                  {7.5f, 3.7f, 7.7f},
                                  {3.5f, 1.7f, 7.0f},
                                  {7.5f, 1.7f, 7.8f},
                                  {6.25f, 6.0f, 6.5f},
                                  {2.25f, 2.0f, 2.5f},
                                  {4.25f, 4.0f, 4.5f},
                                  {4.25f, 4.0f, 4.5f},
                                  {{{"3.75V", 3.75f, 3.75f},
                                    {"1.75V", 1.75f, 1.75f},
                                    {"3.75/1.75", 3.75f, 1.75f},
                                    {"6.75V or 1.75V", 3.375f, 1.75f}}},
                                  4.0f,
                                  2.0f,
                                  7.5f,
                                  1.75f,
                                  {{{"4.5V", 4.5f}, {"0.5V", 0.5f}, {"2.5V", 2.5f}, {"2.5V", 2.5f}}},
                                  4.0f,
                                  4.25f,
                                  false};
    return v;
}

// Besides its voltages this variant differs in two rules: its waveform number stops at 1, which
// leaves out the triangle, and its last value makes GenerateAtSpeed insist on an increment of
// 0.014.
const StepperVariant& Stepper56Variant()
{
    static const StepperVariant v{
        822,
        "5.6V Stepper Motor Control",
        5.8f,
        3.0f,
        {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 2.2f, 1.4f},
        2.8f,
        3.0f,
        1,
        1,
        {4.4f, 1.1f, 4.5f},
        {1.4f, 1.1f, 4.5f},
        {4.4f, 1.28f, 4.5f},
        {4.25f, 4.0f, 4.3f},
        {1.55f, 1.2f, 1.7f},
        {2.9f, 2.6f, 3.0f},
        {2.9f, 2.6f, 3.0f},
        {{{"4.4V", 2.2f, 4.4f}, {"1.4V", 0.7f, 1.4f}, {"4.4/1.4", 2.2f, 1.4f}, {"4.4V or 1.4V", 2.2f, 1.4f}}},
        3.0f,
        3.0f,
        4.4f,
        1.4f,
        {{{"4.25V", 2.85f}, {"1.55V", 0.15f}, {"2.9V", 1.5f}, {"2.9V", 1.5f}}},
        2.7f,
        2.9f,
        true};
    return v;
}

namespace {

// Columns of labelled rows inside group boxes.
class Layout {
public:
    // Keeps a reference to the template and appends controls to it, so the template must outlive
    // the layout. Box opens a group, the row methods move y_ down, and Close fixes the height of
    // the group.
    explicit Layout(platform::DialogTemplate& t) : t_(t) {}
    // Closes the box before it, then adds the new one with height 0, because its height is known
    // once its rows are in. A width of 110 leaves rows 100 wide, 5 in from each side.
    void Box(const std::string& caption, int x, int y, int width)
    {
        Close();
        box_ = t_.controls.size();
        t_.controls.push_back(MakeControl(-1, ControlKind::GroupBox, caption, {x, y, width, 0}));
        x_ = x + 5;
        y_ = y + 11;
        w_ = width - 10;
    }
    // The edit is 36 wide at the right end of the row and the label gets the rest less a gap of 2:
    // in a row 100 wide, the label takes 62 and the edit starts at 64.
    void Field(int id, const std::string& label, unsigned style = platform::kStyleTabStop)
    {
        constexpr int fw = 36;
        t_.controls.push_back(MakeControl(-1, ControlKind::Static, label, {x_, y_ + 2, w_ - fw - 2, 8}));
        t_.controls.push_back(MakeControl(id, ControlKind::Edit, "", {x_ + w_ - fw, y_, fw, 12}, style));
        y_ += 14;
    }
    // A button with an edit beside it.
    void ButtonField(int button, const std::string& caption, int edit)
    {
        constexpr int fw = 36;
        t_.controls.push_back(
            MakeControl(button, ControlKind::PushButton, caption, {x_, y_, w_ - fw - 3, 13}, platform::kStyleTabStop));
        // An edit id of 0 leaves the place beside the button empty; the button keeps its shorter
        // width, so it lines up with the rows that have an edit.
        if (edit)
            t_.controls.push_back(
                MakeControl(edit, ControlKind::Edit, "", {x_ + w_ - fw, y_, fw, 12}, platform::kStyleTabStop));
        y_ += 15;
    }
    void Button(int id, const std::string& caption)
    {
        t_.controls.push_back(
            MakeControl(id, ControlKind::PushButton, caption, {x_, y_, w_, 13}, platform::kStyleTabStop));
        y_ += 15;
    }
    // Two buttons side by side.
    void Buttons(int a, const std::string& ca, int b, const std::string& cb)
    {
        // A row 100 wide gives two buttons of 48 with a gap of 3; the integer division drops the
        // odd unit.
        const int half = (w_ - 3) / 2;
        t_.controls.push_back(MakeControl(a, ControlKind::PushButton, ca, {x_, y_, half, 13}, platform::kStyleTabStop));
        t_.controls.push_back(
            MakeControl(b, ControlKind::PushButton, cb, {x_ + half + 3, y_, half, 13}, platform::kStyleTabStop));
        y_ += 15;
    }
    void Radio(int id, const std::string& caption, bool first)
    {
        // The group style marks where a set of exclusive radio buttons begins, so just the first
        // of a set may carry it.
        const unsigned style = platform::kStyleTabStop | (first ? platform::kStyleGroup : platform::kStyleNone);
        t_.controls.push_back(MakeControl(id, ControlKind::RadioButton, caption, {x_, y_, w_, 10}, style));
        y_ += 12;
    }
    // Radios in a row.
    void RadioRow(const std::vector<std::pair<int, std::string>>& radios)
    {
        // The list must not be empty, since the row width is divided by its size. Three radios in
        // a row 100 wide get 33 each, 31 of them for the button.
        const int each = w_ / static_cast<int>(radios.size());
        for (size_t k = 0; k < radios.size(); ++k) {
            const unsigned style = platform::kStyleTabStop | (k == 0 ? platform::kStyleGroup : platform::kStyleNone);
            t_.controls.push_back(MakeControl(radios[k].first, ControlKind::RadioButton, radios[k].second,
                                              {x_ + static_cast<int>(k) * each, y_, each - 2, 10}, style));
        }
        y_ += 12;
    }
    // Does nothing when no box is open, so Box can call it every time. A box at y 7 with two
    // fields and a button ends its rows at 7 + 11 + 14 + 14 + 15 = 61 and becomes 56 high. The
    // largest bottom edge over the columns is kept for placing OK and Cancel.
    void Close()
    {
        if (box_ == npos) return;
        t_.controls[box_].rect.height = y_ + 2 - t_.controls[box_].rect.y;
        bottom_ = std::max(bottom_, y_ + 2);
        box_ = npos;
    }
    int Bottom() const { return bottom_; }
    // The y after the last row, which Close leaves unchanged. A new box at Y() + 8 therefore
    // starts 6 below the bottom edge of the one above it.
    int Y() const { return y_; }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    platform::DialogTemplate& t_;
    // An index rather than a pointer, because adding a control can move the vector's storage.
    size_t box_ = npos;
    int x_ = 0, y_ = 0, w_ = 0, bottom_ = 0;
};

} // namespace

// Lays out three columns of width 110 at x 7, 123 and 239, which makes the dialog 356 wide. Each
// column ends with Close, so that its last box has its height before the next column starts and
// before Bottom is read.
platform::DialogTemplate StepperDialogTemplate(const StepperVariant& v)
{
    platform::DialogTemplate t;
    t.id = v.templateId;
    t.caption = v.caption;
    Layout l(t);
    const int w = 110;
    int x = 7;
    l.Box("DAC", x, 7, w);
    const char* dacLabels[8] = {"&DAC1:", "DAC&2:", "DAC3:", "DAC4:", "DAC5:", "DAC6:", "DAC7:", "DAC8:"};
    // The DAC and gain edits are numbered upwards from their first id, so those ids must stay
    // consecutive; the offset edits take theirs from a table.
    for (int k = 0; k < 8; ++k) l.Field(kIdStepperDac1 + k, dacLabels[k]);
    l.Button(kIdStepperSet, "Se&t");
    l.Box("DAC Calibration", x, l.Y() + 8, w);
    for (int k = 0; k < 8; ++k) l.Field(kIdStepperGain1 + k, "Gain " + std::to_string(k + 1) + ":");
    for (int k = 0; k < 8; ++k) l.Field(kStepperOffsetIds[k], "Offset " + std::to_string(k + 1) + ":");
    l.Buttons(kIdStepperReadCal, "Read", kIdStepperWriteCal, "Write");
    l.Close();

    x += w + 6;
    l.Box("Waveform", x, 7, w);
    l.Field(kIdStepperAmplitude, "Amplitude (V) ........");
    l.Field(kIdStepperWaveform, "Waveform:");
    l.Button(kIdStepperGenerate, "Generate");
    l.Box("Motor", x, l.Y() + 8, w);
    l.Field(kIdStepperIncrement, "Increment (um) .....");
    l.Field(kIdStepperFrequency, "Frequency (Hz) .....");
    l.Field(kIdStepperSpeed, "Speed (um/sec) ...");
    l.RadioRow({{kIdStepperUseIncrement, "Use Increment"}, {kIdStepperUseSpeed, "Use Speed"}});
    l.RadioRow({{kIdStepperMotorX, "X Motor"}, {kIdStepperMotorY, "Y Motor"}, {kIdStepperMotorZ, "Z Motor"}});
    l.Field(kIdStepperTravel, "Travel (um) ...........");
    l.Button(kIdStepperHome, "Home");
    l.Buttons(kIdStepperMove, "Move", kIdStepperStop, "Stop");
    // Passing the read-only style replaces the default tab stop, so the Tab key skips this
    // read-out.
    l.Field(kIdStepperPosition, "Position (um) ........", platform::kStyleReadOnly);
    l.Button(kIdStepperReadPosition, "Read");
    l.Box("Motor Type", x, l.Y() + 8, w);
    // The doubled ampersand shows as a single one; a lone ampersand would mark the next character
    // as the shortcut key.
    l.Radio(kIdStepperType0, "800 um && 1.8 deg", true);
    l.Radio(kIdStepperType1, "500 um && 1.8 deg", false);
    l.Radio(kIdStepperType2, "500 um && 0.9 deg", false);
    l.Box("Cycle Test", x, l.Y() + 8, w);
    l.Field(kIdStepperCycles, "Cycles:");
    l.Field(kIdStepperCycleSpeed, "Speed:");
    l.Buttons(kIdStepperCycle, "Cycle", kIdStepperCycleStop, "Stop");
    l.Close();

    x += w + 6;
    l.Box("DAC7 - DAC8 Setting", x, 7, w);
    l.RadioRow({{kIdStepperPickDac7, "DAC7"}, {kIdStepperPickDac8, "DAC8"}});
    l.ButtonField(kIdStepper78High, v.levels78[0].caption, kIdStepperM1);
    l.ButtonField(kIdStepper78Low, v.levels78[1].caption, kIdStepperM2);
    l.Button(kIdStepper78WriteGain, "Write Gain");
    l.ButtonField(kIdStepper78Both, v.levels78[2].caption, kIdStepperM3);
    l.Button(kIdStepper78WriteOffset, "Write Offset");
    l.Button(kIdStepper78Drive, v.levels78[3].caption);
    l.Box("DAC1 - DAC6 Setting", x, l.Y() + 8, w);
    l.RadioRow(
        {{kStepperDac16PickIds[0], "DAC1"}, {kStepperDac16PickIds[1], "DAC2"}, {kStepperDac16PickIds[2], "DAC3"}});
    // RadioRow starts a group with its first button, which would let one DAC be picked in each
    // row. The style is cleared right after, counting back three controls, so nothing may be added
    // between this row and that statement.
    l.RadioRow(
        {{kStepperDac16PickIds[3], "DAC4"}, {kStepperDac16PickIds[4], "DAC5"}, {kStepperDac16PickIds[5], "DAC6"}});
    // The second row continues the group of the first.
    t.controls[t.controls.size() - 3].style &= ~platform::kStyleGroup;
    l.ButtonField(kIdStepper16High, v.levels16[0].caption, kIdStepperM4);
    l.ButtonField(kIdStepper16Low, v.levels16[1].caption, kIdStepperM5);
    l.Button(kIdStepper16WriteGain, "Write Gain");
    l.ButtonField(kIdStepper16Mid, v.levels16[2].caption, kIdStepperM6);
    l.Button(kIdStepper16WriteOffset, "Write Offset");
    l.ButtonField(kIdStepper16Mid2, v.levels16[3].caption, 0);
    l.Field(kIdStepperAmp1, "Amp 1:");
    l.Field(kIdStepperAmp2, "Amp 2:");
    l.Button(kIdStepperAdjustOffset, "Adjust Offset");
    l.Close();
    // Read after the last Close, since a box still open is not yet counted in the bottom edge.
    const int bottom = l.Bottom();
    t.controls.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {x, bottom + 6, 52, 14},
                                     platform::kStyleTabStop | platform::kStyleDefault));
    t.controls.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel",
                                     {x + 58, bottom + 6, 52, 14}, platform::kStyleTabStop));
    t.width = x + w + 7;
    t.height = bottom + 27;
    return t;
}

// Fills the members from the variant and the process-wide motor type, then binds them. The maximum
// speed must be set before BuildBindings, which uses it as the upper limit of two speed fields.
CStepper::CStepper(const StepperVariant& variant) : platform::Dialog(StepperDialogTemplate(variant)), v_(variant)
{
    m_nMotorType = g_nStepperMotorType;
    m_fMaxSpeed = StepperMaxSpeedForType(m_nMotorType);
    m_fCycleSpeed = m_fMaxSpeed;
    m_fTravel = m_nMotorType == 0 ? 800.0f : 500.0f;
    m_fDac = v_.dacDefaults;
    m_fAmplitude = v_.amplitude;
    m_nWaveform = v_.waveform;
    m_fM1 = v_.m1[0];
    m_fM2 = v_.m2[0];
    m_fM3 = v_.m3[0];
    m_fM4 = v_.m4[0];
    m_fM5 = v_.m5[0];
    m_fM6 = v_.m6[0];
    m_fAmp1 = m_fAmp2 = v_.amp[0];
    BuildBindings();

    OnCommand(kIdStepperSet, [this] { OnSetDacs(); });
    OnCommand(kIdStepperReadCal, [this] { OnReadDacCalibration(); });
    OnCommand(kIdStepperWriteCal, [this] { OnWriteDacCalibration(); });
    OnCommand(kIdStepperGenerate, [this] { OnGenerateWaveform(); });
    OnCommand(kIdStepperHome, [this] { OnHome(); });
    OnCommand(kIdStepperMove, [this] { OnMove(); });
    OnCommand(kIdStepperStop, [this] { OnStop(); });
    OnCommand(kIdStepperReadPosition, [this] { OnReadPosition(); });
    OnCommand(kIdStepperCycle, [this] { OnCycle(); });
    OnCommand(kIdStepperCycleStop, [this] { OnCycleStop(); });
    OnCommand(kIdStepperType0, [this] { OnMotorType(0); });
    OnCommand(kIdStepperType1, [this] { OnMotorType(1); });
    OnCommand(kIdStepperType2, [this] { OnMotorType(2); });
    const int b78[6] = {kIdStepper78High, kIdStepper78Low,         kIdStepper78WriteGain,
                        kIdStepper78Both, kIdStepper78WriteOffset, kIdStepper78Drive};
    // The id is copied into the handler because the array and the loop counter are gone by the
    // time a button is pressed.
    for (int k = 0; k < 6; ++k) OnCommand(b78[k], [this, id = b78[k]] { OnDac78(id); });
    const int b16[7] = {kIdStepper16High,        kIdStepper16Low,  kIdStepper16WriteGain, kIdStepper16Mid,
                        kIdStepper16WriteOffset, kIdStepper16Mid2, kIdStepperAdjustOffset};
    for (int k = 0; k < 7; ++k) OnCommand(b16[k], [this, id = b16[k]] { OnDac16(id); });
}

// Runs in the constructor and again after a change of motor type, hence the Clear: otherwise each
// field would be bound twice, once with the old speed limit.
void CStepper::BuildBindings()
{
    platform::Bindings& b = Bind();
    b.Clear();
    for (size_t k = 0; k < 8; ++k) b.Float(kIdStepperDac1 + static_cast<int>(k), &m_fDac[k], 0.0f, 5.0f);
    // The first gain has its range checked at the field. The other gains and the offsets are bound
    // without limits, and WriteCalibration tests them before anything is sent.
    b.Float(kIdStepperGain1, &m_cal.gain[0], 0.9f, 1.1f);
    for (size_t k = 1; k < 8; ++k) b.Float(kIdStepperGain1 + static_cast<int>(k), &m_cal.gain[k]);
    for (size_t k = 0; k < 8; ++k) b.Float(kStepperOffsetIds[k], &m_cal.offset[k]);
    b.Float(kIdStepperAmplitude, &m_fAmplitude, 0.1f, v_.amplitudeMax);
    b.Int(kIdStepperWaveform, &m_nWaveform, 0, v_.waveformMax);
    b.Float(kIdStepperIncrement, &m_fIncrement, 0.001f, 0.255f);
    b.Float(kIdStepperFrequency, &m_fFrequency, 1.0f, 32767.0f);
    b.Float(kIdStepperSpeed, &m_fSpeed, 1.0f, m_fMaxSpeed);
    // A radio set is bound by its first id and the member holds the index of the chosen button: 0
    // is Use Increment, 1 is Use Speed, the value OnMove tests for.
    b.Radio(kIdStepperUseIncrement, &m_nUseSpeed);
    b.Radio(kIdStepperMotorX, &m_nMotor);
    b.Float(kIdStepperTravel, &m_fTravel, -28000.0f, 28000.0f);
    b.Float(kIdStepperPosition, &m_fPosition);
    b.Radio(kIdStepperPickDac7, &m_nPick78);
    b.Float(kIdStepperM1, &m_fM1, v_.m1[1], v_.m1[2]);
    b.Float(kIdStepperM2, &m_fM2, v_.m2[1], v_.m2[2]);
    b.Float(kIdStepperM3, &m_fM3, v_.m3[1], v_.m3[2]);
    b.Radio(kStepperDac16PickIds[0], &m_nPick16);
    b.Float(kIdStepperM4, &m_fM4, v_.m4[1], v_.m4[2]);
    b.Float(kIdStepperM5, &m_fM5, v_.m5[1], v_.m5[2]);
    b.Float(kIdStepperM6, &m_fM6, v_.m6[1], v_.m6[2]);
    b.Float(kIdStepperAmp1, &m_fAmp1, v_.amp[1], v_.amp[2]);
    b.Float(kIdStepperAmp2, &m_fAmp2, v_.amp[1], v_.amp[2]);
    b.Radio(kIdStepperType0, &m_nMotorType);
    b.Int(kIdStepperCycles, &m_nCycles, 1, 1000);
    b.Float(kIdStepperCycleSpeed, &m_fCycleSpeed, 200.0f, m_fMaxSpeed);
}

bool CStepper::OnInitDialog()
{
    m_nMotorType = g_nStepperMotorType;
    return platform::Dialog::OnInitDialog();
}

// Codes without a text of their own, such as 10 to 13, give an empty string.
std::string CStepper::ErrorText(int code)
{
    switch (code) {
    case 1: return "Link failed.";
    case 2: return "No position data is available. Please reset the motor.";
    case 3: return "Gain should not be greater than 1.1 or smaller than 0.9.";
    case 4: return "Offset should not be greater than 0.1V.";
    case 5: return "No DAC calibration data is stored.";
    case 6: return "Can not change baud rate to 115200.";
    case 7: return "Can not change baud rate to 19200.";
    case 8: return "Can not open the specified com port. It may be in use.";
    case 9: return "Motor is moving, execution of command is prohibited.";
    case 14: return "Improper communication with the motor controller, please check if the motor controller is on.";
    case 15: return "Improper adjusting factor.";
    default: return "";
    }
}

void CStepper::ShowError(int code)
{
    platform::Beep();
    platform::MessageBox(ErrorText(code), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Takes 1 for the forward limit, 2 for the reverse limit and 3 for the zero position. Any other
// code returns before the array is indexed, without a box.
void CStepper::ShowLimitMessage(int code)
{
    static const char* const kTexts[3] = {"Forward limit hit.", "Reverse limit hit.", "Zero position reached."};
    if (code < 1 || code > 3) return;
    platform::Beep();
    platform::MessageBox(kTexts[code - 1], "Info", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Common entry check of the handlers: takes over the fields if asked, refuses with error 9 during
// a move, and passes the model number to m_link. On false the caller must return without sending,
// as the members may not match the fields.
bool CStepper::Begin(bool takeFields)
{
    if (takeFields && !UpdateData(true)) return false;
    if (m_bMoving) {
        ShowError(9);
        return false;
    }
    m_link.m_nModel = m_nModel;
    return true;
}

// Reads the fields again through Begin, so a caller that has changed m_fDac must first write it to
// the edits with UpdateData(false), or the old text would replace the new value.
void CStepper::OnSetDacs()
{
    if (!Begin()) return;
    std::vector<int64_t> words;
    for (float v : m_fDac) words.push_back(StepperDacWord(v));
    if (!m_link.SendCommand(STEPPER_SET_DACS, words)) ShowError(1);
}

// Makes the checks of Begin itself but leaves the fields unread, so an edit with an unacceptable
// value does not prevent reading the stored calibration.
void CStepper::OnReadDacCalibration()
{
    if (m_bMoving) {
        ShowError(9);
        return;
    }
    m_link.m_nModel = m_nModel;
    if (!m_link.SendCommand(STEPPER_READ_DAC_CALIBRATION, {kStepperCalibrationBytes})) {
        ShowError(1);
        return;
    }
    // The answer is read into a copy, so that m_cal keeps its old values when nothing is stored or
    // the answer does not come in time.
    StepperDacCalibration cal = m_cal;
    switch (m_link.ReadDacCalibration(cal)) {
    case StepperLink::CalibrationRead::NotStored: ShowError(5); return;
    case StepperLink::CalibrationRead::TimedOut: ShowError(1); return;
    case StepperLink::CalibrationRead::Read: break;
    }
    m_cal = cal;
    for (int k = 0; k < 8; ++k) {
        // Just the gain and offset edits are rewritten; a full UpdateData(false) would also
        // replace what has been typed in the other fields but not yet taken over.
        SetItemText(kIdStepperGain1 + k, platform::Format("%.6f", m_cal.gain[static_cast<size_t>(k)]));
        SetItemText(kStepperOffsetIds[k], platform::Format("%.5f", m_cal.offset[static_cast<size_t>(k)]));
    }
}

void CStepper::OnWriteDacCalibration()
{
    if (!Begin()) return;
    WriteCalibration();
}

// Result 6 gets a second box, the one about the com port that cannot be opened.
void CStepper::ShowTransferError(int result)
{
    platform::MessageBox(StepperTransferErrorText(result), "Information");
    if (result == 6) ShowError(8);
}

// Sends m_cal in a fixed order: range checks, link, a short pause, the command with the byte
// count, then the words. Nothing goes out when a gain lies outside 0.9 to 1.1 or an offset outside
// -0.1 to 0.1, and each failure ends the sequence with its own box.
void CStepper::WriteCalibration()
{
    for (float g : m_cal.gain)
        if (g < 0.9f || g > 1.1f) {
            ShowError(3);
            return;
        }
    for (float o : m_cal.offset)
        if (o < -0.1f || o > 0.1f) {
            ShowError(4);
            return;
        }
    m_link.link.m_nModel = m_nModel;
    m_bLinkOk = m_link.link.Link();
    if (!m_bLinkOk) {
        ShowError(1);
        return;
    }
    platform::SleepPumping(100);
    if (!m_link.SendCommand(STEPPER_WRITE_DAC_CALIBRATION, {kStepperCalibrationBytes})) {
        ShowError(1);
        return;
    }
    const std::array<uint16_t, 24> words = m_cal.Words();
    const int result = m_link.GuardedTransfer(words);
    if (result != 0) {
        ShowTransferError(result);
        return;
    }
    platform::MessageBox("DAC gain and offset coefficients saved successfully.", "Information");
}

// Returns 1 when the rate was set. A port that is missing, closed or refuses the rate gives error
// 8 and 0; the order of the tests keeps a null port from being used.
int CStepper::SetComPortBaud(int baud)
{
    if (!g_hComPort || !g_hComPort->IsOpen() || !g_hComPort->SetBaud(baud)) {
        ShowError(8);
        return 0;
    }
    return 1;
}

// One period of the waveform around c / 2 with a swing of a / 2 to either side, followed by two
// fixed levels. With P = 16000 the table has 16002 entries, which matches the 2 * P + 4 bytes that
// GenerateAtSpeed announces, so the two must change together.
std::vector<uint16_t> CStepper::WaveformTable() const
{
    const int p = platform::TruncHeld<int>(std::trunc(g_dStepperPeriodNm));
    const float pi = 3.1415927f;
    const float c = v_.span, a = m_fAmplitude, k = m_fIncrement;
    const int n = p / 4;
    std::vector<uint16_t> table;
    table.reserve(static_cast<size_t>(p) + 2);
    auto put = [&](float volts) { table.push_back(StepperTableEntry(volts)); };
    // Triangle: up for a quarter, down for a half, up for the last quarter. With span 5 and
    // amplitude 4.7 it starts at 2.5 V, peaks at 4.85 V and bottoms at 0.15 V. Since n is rounded
    // down, up to three entries can be left over.
    if (m_nWaveform == 2) {
        for (int i = 0; i < n; ++i) put(c / 2 + (a / 2) * (static_cast<float>(i) / static_cast<float>(n)));
        for (int i = 0; i < 2 * n; ++i) put(c / 2 + a / 2 - (a / 2) * (static_cast<float>(i) / static_cast<float>(n)));
        for (int i = 0; i < n; ++i) put(c / 2 - a / 2 + (a / 2) * (static_cast<float>(i) / static_cast<float>(n)));
        while (static_cast<int>(table.size()) < p) put(c / 2); // P not a multiple of 4
    } else {
        for (int i = 0; i < p; ++i) {
            const float fi = static_cast<float>(i), fp = static_cast<float>(p);
            float phase = 2 * pi * fi / fp;
            // Waveform 1 shifts the phase of the sine by a second sine with four cycles per
            // period. The increment is its size as a part of a turn: 0.014 shifts by up to about 5
            // degrees. The test for n avoids a division by zero when P is below 4.
            if (m_nWaveform == 1 && n > 0)
                phase = 2 * pi * (fi / fp + k * std::sin(2 * pi * fi / static_cast<float>(n)));
            put(c / 2 + (a / 2) * std::sin(phase));
        }
    }
    // The two closing levels equal the DAC7 and DAC8 start values: supply 8.5 and span 5 give
    // (4.25 + 2.5) / 2 = 3.375 V and 4.25 - 2.5 = 1.75 V.
    put((v_.supply / 2 + c / 2) / 2);
    put(v_.supply / 2 - c / 2);
    return table;
}

// Raises the port to 115200 for the transfer unless it is already fast. GenerateAtSpeed reports
// its own errors and returns nothing, so the lower rate is restored after a failure as well.
void CStepper::OnGenerateWaveform()
{
    if (!Begin()) return;
    const bool raise = g_bFastComPort == 0;
    if (raise && !SetComPortBaud(115200)) {
        ShowError(6);
        return;
    }
    GenerateAtSpeed();
    platform::SetCursor(m_normalCursor);
    // The port goes back to the speed the program uses, whatever happened at 115200.
    if (raise && !SetComPortBaud(19200)) ShowError(7);
}

void CStepper::GenerateAtSpeed()
{
    // The tolerance is needed because the field is a float and 0.014 has no exact binary form. The
    // test comes before the load command, so a refused value sends nothing.
    if (v_.checksIncrement && (m_fIncrement < 0.013999f || m_fIncrement > 0.014001f)) {
        ShowError(15);
        return;
    }
    const int p = platform::TruncHeld<int>(std::trunc(g_dStepperPeriodNm));
    if (!m_link.SendCommand(STEPPER_LOAD_WAVEFORM, {2 * p + 4})) {
        ShowError(1);
        return;
    }
    platform::GetClock().Sleep(kStepperWaveformPauseMs);
    const std::vector<uint16_t> table = WaveformTable();
    const int result = m_link.GuardedTransfer(table, [this] { platform::SetCursor(m_busyCursor); });
    if (result != 0) {
        platform::SetCursor(m_normalCursor);
        ShowTransferError(result);
        return;
    }
    platform::SetCursor(m_normalCursor);
    platform::Beep();
    platform::MessageBox("Waveform table generated successfully.", "Information");
}

// Sends one move and waits for its end. A time-out also clears linkOk, so the caller tests linkOk
// first and looks at the result after that.
MoveWaitResult CStepper::MoveAndWait(uint16_t code, const std::vector<int64_t>& words, double distanceNm,
                                     double speedNmPerS, bool& linkOk)
{
    // Cleared before sending, so that a stop request left from an earlier move does not end this
    // one.
    m_bStopRequest = 0;
    linkOk = m_link.SendCommand(code, words) != 0;
    m_bLinkOk = linkOk ? 1 : 0;
    if (!linkOk) return {};
    MoveWaitResult r = m_link.WaitMoveEnd(StepperMoveDeadlineMs(distanceNm, speedNmPerS), m_bStopRequest);
    if (r.end == MoveWaitEnd::TimedOut) linkOk = false;
    return r;
}

// Homes the chosen axis at the maximum speed of the motor type. The words count axes from 1 while
// the radio index starts at 0, hence the + 1.
void CStepper::OnHome()
{
    if (!Begin()) return;
    m_bMoving = 1;
    const std::vector<int64_t> w = StepperHomeWords(m_nMotor + 1, m_fMaxSpeed, m_nMotorType);
    bool ok = false;
    // Distance and speed are put together again from their low and high 16-bit words to work out
    // the deadline: low 34464 and high 1 make 34464 + 65536 = 100000.
    const MoveWaitResult r = MoveAndWait(STEPPER_HOME, w, static_cast<double>(w[1] + (w[2] << 16)),
                                         static_cast<double>(w[3] + (w[4] << 16)), ok);
    if (!ok) ShowError(1);
    else if (r.end == MoveWaitEnd::Answered && r.answer == kStepperZeroReached) ShowLimitMessage(3);
    m_bMoving = 0;
    platform::Beep();
}

// Sends the travel either at a speed or as a number of increments at a frequency. Both ways end in
// MoveAndWait, which needs a total distance and a speed for its deadline.
void CStepper::OnMove()
{
    if (!Begin()) return;
    m_bMoving = 1;
    std::vector<int64_t> w;
    uint16_t code = STEPPER_MOVE_BY_SPEED;
    double distance = 0, speed = 0;
    if (m_nUseSpeed == 1) {
        w = StepperMoveBySpeedWords(m_nMotor + 1, m_fTravel, m_fSpeed, m_nMotorType);
        distance = static_cast<double>(w[1] + (w[2] << 16));
        speed = static_cast<double>(w[3] + (w[4] << 16));
    } else {
        code = STEPPER_MOVE_BY_INCREMENT;
        w = StepperMoveByIncrementWords(m_nMotor + 1, m_fTravel, m_fIncrement, m_fFrequency, m_nMotorType, m_timer);
        // Words 5 and 6 hold the number of increments and word 7 the size of one, so their product
        // is the distance. Size times frequency is the speed: 14 at 1000 Hz gives 14000 per
        // second.
        distance = static_cast<double>(w[5] + (w[6] << 16)) * static_cast<double>(w[7]);
        speed = static_cast<double>(w[7]) * m_fFrequency;
    }
    bool ok = false;
    const MoveWaitResult r = MoveAndWait(code, w, distance, speed, ok);
    if (!ok) ShowError(1);
    else if (r.end == MoveWaitEnd::Answered) {
        if (r.answer == kStepperForwardLimit) ShowLimitMessage(1);
        else if (r.answer == kStepperReverseLimit) ShowLimitMessage(2);
        else if (r.answer == kStepperImproperCommunication) ShowError(14);
    }
    m_bMoving = 0;
    platform::Beep();
}

// Tells two failures apart: error 1 when the request or its answer is lost, error 2 when the
// controller answers but has no position to give.
void CStepper::OnReadPosition()
{
    if (!Begin()) return;
    if (!m_link.SendCommand(STEPPER_READ_POSITION, {m_nMotor + 1})) {
        ShowError(1);
        return;
    }
    StepperPosition p;
    if (!m_link.ReadPosition(p)) {
        ShowError(1);
        return;
    }
    if (!p.HasPosition()) {
        ShowError(2);
        return;
    }
    platform::MessageBox(platform::Format("address = %.0f,  (address-starting address) / 2 = %.0f,  number of period "
                                          "(16000nm) = %.0f  Position (um) = %.3f ",
                                          static_cast<double>(p.address), p.EntryIndex(), p.SignedPeriods(),
                                          p.Um(g_dStepperPeriodNm, m_nMotorType)),
                         "Info", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// One move of the cycle test. False means that the frame was not sent or the wait timed out. An
// improper answer returns true but clears m_bCycleOk, so the caller must test both. Moves of zero
// or too short to turn the motor count as done.
bool CStepper::CycleMove(int axis, double um)
{
    if (std::fabs(um) < 9.999e-10) return true;
    const StepperSpeedWords c = ComputeStepperSpeedWords(um, m_fCycleSpeed, m_nMotorType, kCycleStepperWords);
    if (!c.turns) return true; // shorter than the speed's scale: skipped
    const int64_t dist = c.distanceCount, speed = c.speedCount;
    // The count is split into 16-bit words, low first: 50000000 becomes 61568 and 762. The
    // direction travels in the flags, taken from the sign of um.
    const std::vector<int64_t> w = {
        axis,           dist & 0xFFFF,          (dist >> 16) & 0xFFFF,
        speed & 0xFFFF, (speed >> 16) & 0xFFFF, ComputeMoveFlags(um >= 0, true, false, true)};
    m_link.m_nModel = m_nModel;
    m_bLinkOk = m_link.SendCommand(STEPPER_MOVE_BY_SPEED, w);
    if (!m_bLinkOk) {
        ShowError(1);
        return false;
    }
    const MoveWaitResult r = m_link.WaitMoveEnd(
        StepperMoveDeadlineMs(static_cast<double>(dist), static_cast<double>(speed)), m_bStopRequest);
    if (r.end == MoveWaitEnd::TimedOut) {
        ShowError(1);
        return false;
    }
    if (r.end == MoveWaitEnd::Answered) m_bCycleOk = r.answer == kStepperImproperCommunication ? 0 : 1;
    return true;
}

void CStepper::OnCycle()
{
    if (!Begin()) return;
    m_bStopRequest = 0;
    m_bCycleOk = 1;
    // Set before the question, so other handlers that check it refuse while the box is open. Both
    // ways out, Cancel and the end of the test, must clear it again.
    m_bMoving = 1;
    int n = m_nCycles;
    if (platform::MessageBox("Stepper motor will cycle. Please make sure there are no electrodes and tip on the "
                             "cell/sample holder.",
                             "Warning", platform::MbButtons::OkCancel,
                             platform::MbIcon::Question) != platform::MbResult::Ok) {
        m_bMoving = 0;
        return;
    }
    // One pass of X, Y and Z by `um`; false when the test ends.
    auto pass = [&](double um, bool pauses) {
        for (int axis = 1; axis <= 3; ++axis) {
            // A failed move, an improper answer and a stop request each end the whole test, not
            // just this axis.
            if (!CycleMove(axis, um) || !m_bCycleOk || m_bStopRequest) return false;
            if (pauses) platform::SleepPumping(500);
        }
        return true;
    };
    // Called on the spot, so that a return from any depth still reaches the closing box and the
    // reset of m_bMoving. Each pass uses up one cycle: 1 runs -50000 alone, 2 adds +48000, 3 adds
    // -46000. After that the passes alternate between +46000 and -46000, so the net travel swings
    // between -2000 and -48000 um.
    [&] {
        if (!pass(-50000, true)) return;
        if (--n <= 0 || !pass(48000, false)) return;
        for (;;) {
            if (--n <= 0 || !pass(-46000, false)) return;
            if (--n <= 0 || !pass(46000, false)) return;
        }
    }();
    platform::MessageBox("Cycle ends.", "Info", platform::MbButtons::Ok, platform::MbIcon::Warning);
    m_bMoving = 0;
}

// Sets the process-wide type, then reads it back so that the dialog follows the value actually
// held there. The bindings are rebuilt before the fields are refreshed because the speed limits
// depend on the type.
void CStepper::OnMotorType(int type)
{
    SetStepperMotorType(type);
    m_nMotorType = g_nStepperMotorType;
    m_fMaxSpeed = StepperMaxSpeedForType(m_nMotorType);
    m_fCycleSpeed = m_fMaxSpeed;
    m_fTravel = m_nMotorType == 0 ? 800.0f : 500.0f;
    BuildBindings();
    UpdateData(false);
}

// The pick decides which entry is used: DAC7 is index 6, DAC8 is index 7. Level buttons set and
// send a DAC value; the write buttons work out a gain or offset from the measured M fields and
// store the calibration.
void CStepper::OnDac78(int button)
{
    if (!Begin()) return;
    const bool dac7 = m_nPick78 == 0;
    float& level = m_fDac[dac7 ? 6 : 7];
    auto set = [&](const StepperVariant::Level78& l) {
        level = dac7 ? l.dac7 : l.dac8;
        // Must come before OnSetDacs, which reads the edits back into m_fDac and would otherwise
        // send the old level.
        UpdateData(false);
        OnSetDacs();
    };
    switch (button) {
    case kIdStepper78High: set(v_.levels78[0]); break;
    case kIdStepper78Low: set(v_.levels78[1]); break;
    case kIdStepper78Both: set(v_.levels78[2]); break;
    case kIdStepper78Drive: set(v_.levels78[3]); break;
    case kIdStepper78WriteGain:
        // Gain is the expected difference of two levels over the measured one: for DAC7 at 8.5 V,
        // 4.0 / (7.4 - 3.5) = 1.026. Equal M1 and M2 give infinity, which the range check in
        // WriteCalibration refuses.
        m_cal.gain[dac7 ? 6 : 7] = (dac7 ? v_.gain7Numerator : v_.gain8Numerator) / (m_fM1 - m_fM2);
        UpdateData(false);
        WriteCalibration();
        break;
    case kIdStepper78WriteOffset:
        // For DAC7 half the error is taken: a reference of 7.5 and a measured 7.4 give 0.05. The
        // DAC8 error is used in full.
        m_cal.offset[dac7 ? 6 : 7] = dac7 ? (v_.offset7Reference - m_fM3) / 2 : v_.offset8Reference - m_fM3;
        UpdateData(false);
        WriteCalibration();
        break;
    default: break;
    }
}

void CStepper::OnDac16(int button)
{
    if (!Begin()) return;
    // The clamp keeps the index within the first six DACs whatever the radio member holds.
    const auto k = static_cast<size_t>(std::clamp(m_nPick16, 0, 5));
    auto set = [&](float volts) {
        m_fDac[k] = volts;
        UpdateData(false);
        OnSetDacs();
    };
    switch (button) {
    case kIdStepper16High: set(v_.levels16[0].volts); break;
    case kIdStepper16Low: set(v_.levels16[1].volts); break;
    case kIdStepper16Mid: set(v_.levels16[2].volts); break;
    case kIdStepper16Mid2: set(v_.levels16[3].volts); break;
    case kIdStepper16WriteGain:
        // Same rule as for DAC7 and DAC8, with one numerator for the six DACs: at 8.5 V, 4.0 /
        // (6.25 - 2.25) gives a gain of exactly 1.
        m_cal.gain[k] = v_.gain16Numerator / (m_fM4 - m_fM5);
        UpdateData(false);
        WriteCalibration();
        break;
    case kIdStepper16WriteOffset:
        m_cal.offset[k] = v_.offset16Reference - m_fM6;
        UpdateData(false);
        WriteCalibration();
        break;
    case kIdStepperAdjustOffset:
        // Corrects the present offset instead of replacing it: from 0, an Amp 1 of 4.3 and an Amp
        // 2 of 4.2 give -0.05. Pressing again with the same readings shifts it once more.
        m_cal.offset[k] = m_cal.offset[k] - (m_fAmp1 - m_fAmp2) / 2;
        UpdateData(false);
        WriteCalibration();
        // The DAC values are sent again after the calibration step, whether or not the write
        // succeeded, since WriteCalibration returns no result.
        OnSetDacs();
        break;
    default: break;
    }
}

} // namespace qrx

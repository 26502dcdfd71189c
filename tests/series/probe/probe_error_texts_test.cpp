// The error boxes of the probe and stage controls, index by index: every text typed out here
// a second time, so that a slip in a message (or a text under the wrong index) shows. An
// index without a text, and every index beyond a table, gives an empty box.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/inchworm_probe_dialog.h"
#include "series/probe/motor_piezo_test_dialog.h"
#include "series/probe/piezo_stage_control.h"
#include "series/probe/stage_panel_dialog.h"
#include "series/probe/stage_probe_control.h"

namespace qrx {
namespace {

using Table = std::map<int, std::string>;

// Every index from -1 to two beyond `last`: the table's text, or an empty one.
void ExpectTexts(std::string (*text)(int), int last, const Table& table)
{
    for (int index = -1; index <= last + 2; ++index) {
        const auto it = table.find(index);
        EXPECT_EQ(text(index), it == table.end() ? std::string() : it->second) << "index " << index;
    }
}

const std::string kNoResponse = "Stepper motor does not respond.\nPlease check if the stepper motor is powered and "
                                "connected properly.\nIf so, you may need to reset the motor. ";
const std::string kUncontrolled = "Piezo can not be controlled Properly. Please check if high power supply is turned "
                                  "on and the sensor plug is connected.";

// The generation-C probe control of the piezo stage (model Sm20): 25 texts, 6 empty.
const Table kPiezoStageC = {
    {1, "Link failed."},
    {2, "No position data is available. Please reset the motor."},
    {3, "Piezo stage reaches its position limit."},
    {4, kNoResponse},
    {5, "Stepper motor would exceed its position limit.\nPlease enter a new value."},
    {7, "Stepper motor would exceed its position limit."},
    {8, "Travel exceeds 5 mm but not hit the boundary."},
    {9, "Closed loop controller does not exist."},
    {10, "X piezo is not calibrated, please calibrate."},
    {11, "Y piezo is not calibrated, please calibrate."},
    {12, "Z piezo is not calibrated, please calibrate."},
    {13, kUncontrolled},
    {14, "Improper communication with the motor controller, please check if the motor controller is on."},
    {15, "No response for 60 seconds."},
    {16, "Stepper back 100 um and forward 200 um but can not hit the boundary."},
    {17, "Piezo back and stepper forward 200 um but can not hit the boundary."},
    {18, "File exists, please select from list directory."},
    {19, "File must have a .pz extension."},
    {20, "Not a piezo file."},
    {21, "Closed Loop Controller ADC does not work properly."},
    {22, "X ADS1256 does not work properly."},
    {23, "Y ADS1256 does not work properly."},
    {24, "Z ADS1256 does not work properly."},
    {25, "Motor is moving. Please stop the motor before execute new action."},
};

TEST(ProbeErrorTexts, PiezoStageControlOfGenerationC) { ExpectTexts(&ProbeSm2CErrorText, 25, kPiezoStageC); }

TEST(ProbeErrorTexts, StepperOnlyControlSharesTheFirstFourteenAndHasItsOwnBusyIndex)
{
    // Indexes 1 to 5 and 7 to 14 as the piezo stage control's, 22 its busy refusal.
    Table stepperOnly;
    for (int index = 1; index <= 14; ++index)
        if (index != 6) stepperOnly[index] = kPiezoStageC.at(index);
    stepperOnly[22] = "Motor is moving. Please stop the motor before execute new action.";
    ExpectTexts(&StepperControlErrorText, 25, stepperOnly);
}

// The motor and piezo test of generation B: 13 texts, 6 empty.
const Table kMotorTestB = {
    {1, "Link failed."},
    {2, "Not a valid Command."},
    {3, "Piezo stage reaches its position limit."},
    {4, kNoResponse},
    {5, "Stepper motor would exceed its position limit.\nPlease enter a new value."},
    {7, "Stepper motor would exceed its position limit."},
    {8, "Travel exceeds 5 mm but not hit the boundary."},
    {9, "Closed loop controller does not exist."},
    {10, "X piezo is not calibrated, please calibrate."},
    {11, "Y piezo is not calibrated, please calibrate."},
    {12, "Z piezo is not calibrated, please calibrate."},
    {13, kUncontrolled},
};

TEST(ProbeErrorTexts, MotorAndPiezoTest) { ExpectTexts(&MotorTestErrorText, 13, kMotorTestB); }

TEST(ProbeErrorTexts, ProbeControlOfGenerationBAddsTheFileAndConverterTexts)
{
    // The motor test's thirteen, then 18 to 24. 18 is raised when a calibration is saved under
    // a name that exists: it says so rather than showing an empty box.
    Table probeB = kMotorTestB;
    probeB.insert({
        {18, "File exists, please select from list directory."},
        {19, "File must have a .pz extension."},
        {20, "Not a piezo file."},
        {21, "ADC does not work properly."},
        {22, "X ADC does not work properly."},
        {23, "Y ADC does not work properly."},
        {24, "Z ADC does not work properly."},
    });
    ExpectTexts(&ProbeSmBErrorText, 24, probeB);
}

TEST(ProbeErrorTexts, InchwormProbeAndStagePanel)
{
    ExpectTexts(&InchwormProbeErrorText, 6,
                {
                    {1, "Link failed."},
                    {2, "There is an error in calibration.\nPlease check if motor moves back."},
                    {3, "There is an error in calibration.\nMotor should not move forward."},
                    {4, "There is an error in calibration.\nReverse limit hit."},
                    {5, "There is an error in calibration.\nforward limit hit."},
                    {6, "The previous move is not finished. Please wait."},
                });
    ExpectTexts(&StagePanelErrorText, 4,
                {
                    {1, "Link failed."},
                    {2, "Not a valid Command."},
                    {3, "Change maximum extension limit is not allowed."},
                    {4, "Stepper motor does not respond.\nPlease check if the stepper motor is powered and connected "
                        "properly"},
                });
}

} // namespace
} // namespace qrx

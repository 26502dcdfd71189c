// The probe controls of generation C as the Qt host builds them on an X server: every
// position box shows any position of the stage's travel whole, in the font the host
// resolved for the dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_dialog_measure.h"
#include "series/probe/probe_control_dialog.h"
#include "series/probe/probe_control_sm2c_dialog.h"

namespace qrx {
namespace {

TEST(ProbePanelBoxes, StoredAndShownPositionsFitTheirBoxes)
{
    // The stage goes from -1000 um to 50000 um; relative read-outs reach -51000 um.
    const std::vector<std::string> stored = {"1500.000", "-1000.000", "50000.000"};
    const std::vector<std::string> shown = {"50000.000", "-51000.000"};
    struct Panel {
        const char* name;
        std::unique_ptr<platform::Dialog> dialog;
        std::vector<int> readOuts;
    };
    Panel panels[2] = {
        {"CProbeSmC",
         std::make_unique<CProbeSmC>(),
         {kIdProbeAbsolute[0], kIdProbeAbsolute[1], kIdProbeAbsolute[2], kIdProbeRelative[0], kIdProbeRelative[1],
          kIdProbeRelative[2]}},
        {"CProbeSm2C",
         std::make_unique<CProbeSm2C>(),
         {kIdSm2CStepperAbsolute[0], kIdSm2CStepperAbsolute[1], kIdSm2CStepperAbsolute[2], kIdSm2CStepperRelative[0],
          kIdSm2CStepperRelative[1], kIdSm2CStepperRelative[2]}},
    };
    for (Panel& p : panels) {
        for (int box = kIdProbeStoredFirst; box < kIdProbeStoredFirst + 12; ++box)
            for (const std::string& text : stored) {
                const platform::CaptionFit fit = platform::MeasureEditText(*p.dialog, box, text);
                ASSERT_GT(fit.needed, 0) << p.name << " box " << box;
                EXPECT_LE(fit.needed, fit.given) << p.name << " stored position box " << box << " cuts " << text;
            }
        for (int box : p.readOuts)
            for (const std::string& text : shown) {
                const platform::CaptionFit fit = platform::MeasureEditText(*p.dialog, box, text);
                ASSERT_GT(fit.needed, 0) << p.name << " box " << box;
                EXPECT_LE(fit.needed, fit.given) << p.name << " read-out " << box << " cuts " << text;
            }
    }
}

} // namespace
} // namespace qrx

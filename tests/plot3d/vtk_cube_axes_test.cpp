// The cube-axes prop without rendering: accessors and their clamps, the description, the
// copy, tick spacing and labels, composed titles, label formats, and the two numeric helpers.
#include <gtest/gtest.h>

#include <vtkCamera.h>
#include <vtkIndent.h>

#include <sstream>
#include <string>
#include <vector>

#include "cube_axes_probe.h"

namespace qrx {
namespace {

using test::CubeAxesProbe;

// The prop's own lines of its description (those after the actor part).
std::vector<std::string> OwnLines(vtkCubeAxesActorQRX* a)
{
    // The whole description is printed to a string and split into lines. Each "Bounds: " line
    // throws away what was gathered before it, so the result runs from the last such line to the
    // end.
    std::ostringstream os;
    a->PrintSelf(os, vtkIndent(0));
    std::istringstream in(os.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The prop part writes a "Bounds: " line of its own as well: the last one starts ours.
        if (line == "Bounds: ") lines.clear();
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

TEST(CubeAxesActor, ClampedSettersStoreTheirLimits)
{
    vtkCubeAxesActorQRX* a = vtkCubeAxesActorQRX::New();
    EXPECT_STREQ(a->GetClassName(), "vtkCubeAxesActorQRX");
    EXPECT_TRUE(a->IsA("vtkActor"));
    // Pointers to member functions let one loop drive different setter and getter pairs; each row
    // gives the value passed in and the value that must come back.
    struct Case {
        void (vtkCubeAxesActorQRX::*set)(int);
        int (vtkCubeAxesActorQRX::*get)();
        int given, stored;
    };
    using A = vtkCubeAxesActorQRX;
    // Fly modes are held to 0..4, so 7 and 9 become 4 and -1 becomes 0. Inertia has a lower limit
    // of 1, and a tick location of 5 becomes 2.
    for (const Case c : {Case{&A::SetFlyMode, &A::GetFlyMode, 7, 4}, Case{&A::SetFlyMode, &A::GetFlyMode, -1, 0},
                         Case{&A::SetFlyMode, &A::GetFlyMode, 9, 4}, Case{&A::SetInertia, &A::GetInertia, 0, 1},
                         Case{&A::SetTickLocation, &A::GetTickLocation, 5, 2}}) {
        (a->*c.set)(c.given);
        EXPECT_EQ((a->*c.get)(), c.stored) << c.given;
    }
    EXPECT_EQ(a->GetFlyModeMaxValue(), 4);
    EXPECT_EQ(a->GetInertiaMaxValue(), 2147483647);
    EXPECT_EQ(a->GetTickLocationMinValue(), 0);
    a->XAxisVisibilityOff();
    EXPECT_EQ(a->GetXAxisVisibility(), 0);
    a->DrawZGridlinesOn();
    EXPECT_EQ(a->GetDrawZGridlines(), 1);
    a->Delete();
}

TEST(CubeAxesActor, OnlyRealChangesMarkTheActorModified)
{
    vtkCubeAxesActorQRX* a = vtkCubeAxesActorQRX::New();
    // Taken before setters that repeat the defaults: title "X-Axis", bounds of -1..1 through both
    // overloads, fly mode 1. None of them may move the time, which tells VTK that the prop has
    // changed.
    vtkMTimeType t = a->GetMTime();
    a->SetXTitle("X-Axis");
    a->SetBounds(-1, 1, -1, 1, -1, 1);
    const double same[6] = {-1, 1, -1, 1, -1, 1};
    a->SetBounds(same);
    a->SetFlyMode(1);
    EXPECT_EQ(a->GetMTime(), t);
    a->SetXTitle("Z'");
    EXPECT_GT(a->GetMTime(), t);
    t = a->GetMTime();
    // Only xmin differs from the stored bounds, 0 instead of -1; one changed value of the six must
    // be enough.
    a->SetBounds(0, 1, -1, 1, -1, 1);
    EXPECT_GT(a->GetMTime(), t);
    double xmin, xmax, ymin, ymax, zmin, zmax;
    a->GetBounds(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(zmax, 1);
    // The camera is counted while it is held.
    vtkCamera* camera = vtkCamera::New();
    // New gave the test one reference and the actor adds its own, hence 2. Setting null gives that
    // one back, and Delete below releases the last.
    a->SetCamera(camera);
    EXPECT_EQ(camera->GetReferenceCount(), 2);
    a->SetCamera(nullptr);
    EXPECT_EQ(camera->GetReferenceCount(), 1);
    camera->Delete();
    a->SetXTitle(nullptr);
    EXPECT_EQ(a->GetXTitle(), nullptr);
    a->Delete();
}

TEST(CubeAxesActor, TheDescriptionNamesCameraFlyModeAndUnits)
{
    vtkCubeAxesActorQRX* a = vtkCubeAxesActorQRX::New();
    const auto lines = OwnLines(a);
    const std::vector<std::string> head = {
        "Bounds: ",       "  Xmin,Xmax: (-1, 1)",    "  Ymin,Ymax: (-1, 1)", "  Zmin,Zmax: (-1, 1)",
        "Camera: (none)", "Fly Mode: CLOSEST_TRIAD", "X Axis Title: X-Axis"};
    // Fatal on failure, because the next line builds a range of head.size() lines and would run
    // past the end of a shorter list.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(head.size())), head);
    for (const char* line : {"X Axis Visibility: On", "Z Axis Label Format: %-6.4g", "Inertia: 1", "Corner Offset: 0",
                             "XAxisTickVisibility: On", "ZAxisLabelVisibility: On", "XUnits: (none)", "ZUnits: (none)",
                             "TickLocation: 0", "DrawZGridlines: 0"})
        EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_EQ(lines.back(), "DrawZGridlines: 0");
    a->SetFlyMode(0);
    a->SetXUnits("ohm");
    a->XAxisVisibilityOff();
    const auto changed = OwnLines(a);
    EXPECT_TRUE(Has(changed, "Fly Mode: OUTER_EDGES"));
    EXPECT_TRUE(Has(changed, "XUnits: ohm"));
    EXPECT_TRUE(Has(changed, "X Axis Visibility: Off"));
    a->Delete();
}

TEST(CubeAxesActor, ACopyTakesTitlesFormatsModeCameraAndBoundsButNotUnitsOrFlags)
{
    vtkCubeAxesActorQRX* from = vtkCubeAxesActorQRX::New();
    vtkCubeAxesActorQRX* to = vtkCubeAxesActorQRX::New();
    vtkCamera* camera = vtkCamera::New();
    // The source gets values other than the defaults, so that a default left in the target cannot
    // pass for a copied value.
    from->SetXUnits("ohm");
    from->SetXTitle("Z'");
    from->SetYLabelFormat("%.2f");
    from->SetInertia(4);
    from->SetCornerOffset(0.25);
    from->SetFlyMode(4);
    from->SetCamera(camera);
    from->SetBounds(0, 50, 1, 5, 0, 50);
    from->SetTickLocation(2);
    from->DrawXGridlinesOn();
    // The target has units of its own beforehand: finding "Hz" after the copy shows that units are
    // neither taken over nor cleared.
    to->SetXUnits("Hz");
    to->ShallowCopy(from);
    EXPECT_STREQ(to->GetXUnits(), "Hz");
    EXPECT_STREQ(to->GetXTitle(), "Z'");
    EXPECT_STREQ(to->GetYLabelFormat(), "%.2f");
    EXPECT_EQ(to->GetInertia(), 4);
    EXPECT_EQ(to->GetCornerOffset(), 0.25);
    EXPECT_EQ(to->GetFlyMode(), 4);
    EXPECT_EQ(to->GetCamera(), camera);
    EXPECT_EQ(to->GetBounds()[1], 50);
    EXPECT_EQ(to->GetTickLocation(), 0);
    EXPECT_EQ(to->GetDrawXGridlines(), 0);
    // Both actors refer to the camera; each gives up its reference as it goes, and the test's own
    // is released last.
    from->Delete();
    to->Delete();
    camera->Delete();
}

TEST(CubeAxesActor, DigitsAndLabelExponentSayTheyWereCalled)
{
    vtkCubeAxesActorQRX* a = vtkCubeAxesActorQRX::New();
    struct Case {
        double min, max;
        int digits, exponent;
    };
    // Digits: 0.05 -> 3, 5 -> 1, 50 -> 0; exponents: 5000 -> 3, 0.001 -> -3, 50 -> 0.
    const Case digitCases[] = {{0, 0.05, 3, 0}, {0, 5, 1, 0}, {0, 50, 0, 0}};
    // Standard output is captured afresh for each call and compared whole, so the message must
    // appear exactly once per call, whatever the range.
    for (const Case& c : digitCases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a->Digits(c.min, c.max), c.digits) << c.max;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "vtkCubeAxesActorQRX::Digits called - should never happen...\n");
    }
    const Case exponentCases[] = {{0, 5000, 0, 3}, {0, 0.001, 0, -3}, {0, 50, 0, 0}, {2, 2, 0, 0}};
    for (const Case& c : exponentCases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a->LabelExponent(c.min, c.max), c.exponent) << c.max;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "vtkCubeAxesActorQRX::LabelExponent called - should never happen...\n");
    }
    a->Delete();
}

TEST(CubeAxesActor, OnlyAFormatOfOneFloatingValueIsUsed)
{
    struct Case {
        const char* given;
        const char* used;
    };
    // One floating value is formatted. A second %g or a * width would read an argument that is not
    // passed, %d, %s and %Lg expect another type, and %n writes through a pointer; these fall back
    // to the default, as do texts without a complete conversion. "%%" takes no argument, so it may
    // stand beside the one conversion.
    for (const Case c :
         {Case{"%-6.4g", "%-6.4g"}, Case{"%.2f Hz", "%.2f Hz"}, Case{"100%% %e", "100%% %e"}, Case{"%lf", "%lf"},
          Case{"%d", "%-6.4g"}, Case{"%s", "%-6.4g"}, Case{"%g %g", "%-6.4g"}, Case{"plain", "%-6.4g"},
          Case{"%*g", "%-6.4g"}, Case{"%n", "%-6.4g"}, Case{"%Lg", "%-6.4g"}, Case{"%", "%-6.4g"}})
        EXPECT_STREQ(UsableLabelFormat(c.given), c.used) << c.given;
    EXPECT_STREQ(UsableLabelFormat(nullptr), "%-6.4g");
}

// Spacing, first tick and labels, worked out by hand from the decade rule.
TEST(CubeAxesActor, TickSpacingAndLabelsFollowTheRange)
{
    struct Case {
        double lo, hi;
        double major, minor, start;
        std::vector<std::string> labels; // empty: not checked
    };
    // In each row the minor spacing is a tenth of the major one. For 0..3.7 the step is 0.5, so
    // the ticks run up to 3.5, as 4 would lie outside. The default format %-6.4g pads on the right
    // to six characters, hence "0.5" with three blanks.
    const Case cases[] = {
        {0, 3.7, 0.5, 0.05, 0, {"0     ", "0.5   ", "1     ", "1.5   ", "2     ", "2.5   ", "3     ", "3.5   "}},
        {0, 10, 2, 0.2, 0, {}},
        {0, 99, 10, 1, 0, {}},
        {0, 35, 5, 0.5, 0, {}},
        {0, 100, 20, 2, 0, {}},
        {1, 2, 0.2, 0.02, 1.2, {}},
        {-1, 1, 0.5, 0.05, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hi);
        // A new prop for each row, since a prop can keep ticks from an earlier range.
        CubeAxesProbe* a = CubeAxesProbe::New();
        a->SetBounds(c.lo, c.hi, 0, 1, 0, 1);
        a->Rebuild();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(a->Axis(0, i)->GetDeltaMajor(0), c.major, 1e-12);
            EXPECT_NEAR(a->Axis(0, i)->GetDeltaMinor(), c.minor, 1e-12);
            EXPECT_NEAR(a->Axis(0, i)->GetMajorStart(0), c.start, 1e-12);
        }
        if (!c.labels.empty()) { EXPECT_EQ(a->Axis(0, 2)->Labels(), c.labels); }
        a->Delete();
    }
}

TEST(CubeAxesActor, LabelsShowValuesDividedByTheScaleAndTitlesCarryUnits)
{
    CubeAxesProbe* a = CubeAxesProbe::New();
    a->SetScale(2, 1, 1);
    a->SetBounds(0, 10, 0, 1, 0, 1);
    a->SetXLabelFormat("%g");
    a->SetXTitle("Z'");
    a->SetXUnits("ohm");
    a->Rebuild();
    // The bounds are in scaled coordinates: 0..10 gets ticks every 2, and dividing by the scale of
    // 2 gives the labels 0 to 5. With %g there is no padding to compare.
    EXPECT_EQ(a->Axis(0, 0)->Labels(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_STREQ(a->ActualX(), "Z' / ohm");
    EXPECT_STREQ(a->Axis(0, 3)->GetTitle(), "Z' / ohm");
    a->SetXUnits("");
    a->Rebuild();
    EXPECT_STREQ(a->ActualX(), "Z'");
    a->SetXTitle(nullptr);
    a->Rebuild();
    EXPECT_STREQ(a->ActualX(), "");
    a->Delete();
}

TEST(CubeAxesActor, ASpanWithoutADecadeKeepsThePreviousTicksAndLabels)
{
    CubeAxesProbe* a = CubeAxesProbe::New();
    a->SetXLabelFormat("%g");
    a->SetBounds(0, 10, 0, 1, 0, 1);
    a->Rebuild();
    const auto labels = a->Axis(0, 0)->Labels();
    // A zero, an infinite and an undefined span have no power of ten to take a spacing from. The
    // step of 2 and the labels from 0..10 must survive each of them.
    for (double hi : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        a->SetBounds(0, hi, 0, 1, 0, 1);
        a->Rebuild();
        EXPECT_EQ(a->Axis(0, 0)->GetDeltaMajor(0), 2) << hi;
        EXPECT_EQ(a->Axis(0, 0)->Labels(), labels) << hi;
    }
    // A long format is not cut.
    a->SetXLabelFormat("%.40f");
    a->SetBounds(0, 3.7, 0, 1, 0, 1);
    a->Rebuild();
    ASSERT_FALSE(a->Axis(0, 0)->Labels().empty());
    // The second tick is at 0.5; with 40 decimals that is "0." and 40 digits, 42 characters in
    // all.
    EXPECT_EQ(a->Axis(0, 0)->Labels()[1].size(), 42u);
    a->Delete();
}

} // namespace
} // namespace qrx

// Once-off check that the sweep dialogs made from their field tables have exactly the
// templates the hand-written builder calls gave them: the builder calls are kept here as they
// were, and every control of every template must match.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "techniques/dialogs/sweep_dialogs.h"

namespace qrx {
namespace {

constexpr const char* kInitE = "&Init E (V) ........................";
constexpr const char* kFinalE = "&Final E (V) .....................";
constexpr const char* kQuiet = "&Quiet Time (sec) ............";
constexpr const char* kSens = "&Sensitivity (A/V) ............";
constexpr const char* kAutoSens = "&Auto Sens if Scan Rate <= 0.01 V/s";
constexpr const char* kSwap = "Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s ";
constexpr const char* kOcpCenter = "&Open Circuit Potential as the Center Potential";
constexpr const char* kSegments = "S&weep Segments ..........";

const std::vector<std::pair<int, std::string>> kE2Radios = {
    {201, "Off"}, {202, "Constant E"}, {203, "Scan"}, {204, "Diff Scan"}};

// The rows the two cyclic voltammetry templates share, up to the sensitivity list.
TechniqueTemplateBuilder& CvRows(TechniqueTemplateBuilder& b, const char* lowLabel)
{
    return b.Edit(134, kInitE)
        .Edit(149, "&High E (V) .....................")
        .Edit(150, lowLabel)
        .Edit(135, "Final E (V) ....................")
        .List(436, "Initial Scan &Polarity........")
        .Edit(137, "Scan &Rate (V/s) ...........")
        .Edit(128, kSegments)
        .Edit(138, "Sa&mple Interval (V) .......")
        .Edit(139, kQuiet)
        .List(321, kSens);
}

platform::DialogTemplate CvSm00dTemplate()
{
    TechniqueTemplateBuilder b(820, "Cyclic Voltammetry Parameters", 229, 198);
    CvRows(b, "&Low E (V) .....................")
        .Check(523, kAutoSens)
        .Check(1461, "Enable Final E")
        .Check(1062, "Auxiliary Signal Recording")
        .Buttons();
    return b.Build();
}

platform::DialogTemplate CvSm02DTemplate()
{
    TechniqueTemplateBuilder b(821, "Cyclic Voltammetry Parameters", 229, 286);
    CvRows(b, "&Low E (V) ......................")
        .Group("Electrode 2")
        .Edit(522, "Potential (V) ...........")
        .Edit(1257, "Differential E (V) ...")
        .List(510, "Sensitivity (A/V) .....")
        .Radios(kE2Radios)
        .EndGroup()
        .Check(523, kAutoSens)
        .Check(1461, "Enable Final E")
        .Check(1062, "Auxiliary Signal Recording")
        .Buttons()
        .Check(1063, kSwap);
    return b.Build();
}

TechniqueTemplateBuilder& LsvRows(TechniqueTemplateBuilder& b)
{
    return b.Edit(134, kInitE)
        .Edit(135, kFinalE)
        .Edit(137, "Scan &Rate (V/s) ............")
        .Edit(138, "Sa&mple Interval (V) ........")
        .Edit(139, kQuiet)
        .List(321, kSens);
}

platform::DialogTemplate LsvWkCTemplate()
{
    TechniqueTemplateBuilder b(646, "Linear Sweep Voltammetry Parameters", 216, 143);
    LsvRows(b)
        .Check(1114, kOcpCenter)
        .Check(523, kAutoSens)
        .Check(1062, "Auxiliary Signal Recording if Scan Rate <= 0.25 V/s")
        .Buttons();
    return b.Build();
}

platform::DialogTemplate LsvSm02CTemplate()
{
    TechniqueTemplateBuilder b(720, "Linear Sweep Voltammetry Parameters", 221, 235);
    LsvRows(b)
        .Group("Electrode 2")
        .Edit(522, "Potential (V) ...........")
        .Edit(1257, "Differential E (V) ...")
        .List(510, "Sensitivity (A/V) .....")
        .Radios(kE2Radios)
        .EndGroup()
        .Check(523, "&Auto Sens if Scan Rate <= 0.005 V/s")
        .Check(1114, kOcpCenter)
        .Check(1062, "Auxiliary Signal Recording if Scan Rate <= 0.1 V/s")
        .Buttons()
        .Check(1063, kSwap);
    return b.Build();
}

platform::DialogTemplate ScvTemplate(int id, bool electrode2)
{
    TechniqueTemplateBuilder b(id, "Staircase Voltammetry Parameters", 216, electrode2 ? 180 : 127);
    b.Edit(134, kInitE)
        .Edit(135, kFinalE)
        .Edit(153, "Incr &E (V) ......................")
        .Edit(128, kSegments)
        .Edit(155, "&Sampling Width (sec) ....")
        .Edit(156, "Step &Period (sec) ..........")
        .Edit(139, kQuiet)
        .List(321, kSens);
    if (electrode2)
        b.Group("Electrode 2")
            .Edit(522, "Potential (V) ...........")
            .List(510, "Sensitivity (A/V) ......")
            .Check(521, "On")
            .Check(538, "Scan");
    b.Buttons();
    return b.Build();
}

platform::DialogTemplate TafelTemplate()
{
    TechniqueTemplateBuilder b(654, "Tafel Plot Parameters", 215, 130);
    b.Edit(134, "&Init E (V) ....................................")
        .Edit(135, "&Final E (V) ................................")
        .Edit(128, "&Sweep Segment ...................")
        .Edit(278, "&Hold Time at Final E (s) .....")
        .Edit(137, "Scan &Rate (V/s) ....................")
        .Edit(139, "&Quiet Time (sec) ...................")
        .List(321, "&Sensitivity (A/V) ....................")
        .Check(523, "&Auto Sens")
        .Buttons();
    return b.Build();
}

struct Pair {
    const char* name;
    platform::DialogTemplate before;
    std::function<std::unique_ptr<platform::Dialog>()> make;
};

void ExpectSame(const platform::DialogTemplate& a, const platform::DialogTemplate& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    ASSERT_EQ(a.controls.size(), b.controls.size());
    for (size_t i = 0; i < a.controls.size(); ++i) {
        const platform::ControlTemplate& x = a.controls[i];
        const platform::ControlTemplate& y = b.controls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.caption, y.caption);
        EXPECT_EQ(x.rect.x, y.rect.x);
        EXPECT_EQ(x.rect.y, y.rect.y);
        EXPECT_EQ(x.rect.width, y.rect.width);
        EXPECT_EQ(x.rect.height, y.rect.height);
        EXPECT_EQ(x.style, y.style);
        EXPECT_EQ(x.items, y.items);
        EXPECT_EQ(x.enabled, y.enabled);
    }
}

TEST(SweepTableTemplates, EqualTheHandWrittenOnes)
{
    const Pair pairs[] = {
        {"CCvSm00d", CvSm00dTemplate(), [] { return std::make_unique<CCvSm00d>(); }},
        {"CCvSm02D", CvSm02DTemplate(), [] { return std::make_unique<CCvSm02D>(); }},
        {"CLsvWkC", LsvWkCTemplate(), [] { return std::make_unique<CLsvWkC>(); }},
        {"CLsvSm02C", LsvSm02CTemplate(), [] { return std::make_unique<CLsvSm02C>(); }},
        {"CScvWkC", ScvTemplate(649, false), [] { return std::make_unique<CScvWkC>(); }},
        {"CScvBpC", ScvTemplate(658, true), [] { return std::make_unique<CScvBpC>(); }},
        {"CTafelWkC", TafelTemplate(), [] { return std::make_unique<CTafelWkC>(); }},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        ExpectSame(p.before, p.make()->Template());
    }
}

} // namespace
} // namespace qrx

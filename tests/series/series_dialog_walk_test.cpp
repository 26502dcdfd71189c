// The generic walker over the other series' dialogs and the manual sensitivity dialog they
// share with the technique dialogs, and their templates' layout.
#include <gtest/gtest.h>

#include "platform/qt/qt_dialog_measure.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "techniques/dialog_walker.h"

namespace qrx {
namespace {

TEST(SeriesDialogWalk, CatalogueNamesEveryClassOnceWithItsTemplateAndButtons)
{
    const auto& all = SeriesDialogCatalogue();
    std::set<std::string> names;
    for (size_t i = 0; i < all.size(); ++i) {
        auto d = all[i].make();
        if (i > 0) { EXPECT_LE(all[i - 1].templateId, all[i].templateId); }
        EXPECT_TRUE(names.insert(all[i].className).second) << all[i].className;
        EXPECT_EQ(FindSeriesDialog(all[i].className), &all[i]);
        EXPECT_EQ(d->TemplateId(), all[i].templateId) << all[i].className;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << all[i].className;
        // The sonication dialog of the analyzer series has OK and Cancel only.
        const bool help = std::string(all[i].className) != "CSonicWkB";
        for (int id : {1, 2}) EXPECT_TRUE(d->HasControl(id)) << all[i].className << " " << id;
        EXPECT_EQ(d->HasControl(platform::ID_HELP), help) << all[i].className;
        // Every exchanged field is named for the records.
        for (const FieldFacts& f : d->Fields()) EXPECT_FALSE(f.name.empty()) << all[i].className << " " << f.id;
    }
    // The manual sensitivity dialog of the technique dialogs serves the series records too.
    const TechniqueDialogEntry* manual = FindSeriesDialog("CImpSnsLxA");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->templateId, 674);
    EXPECT_EQ(FindSeriesDialog("CNoSuchDialog"), nullptr);
}

// Lists that open on another row than the first: the "All" sensitivity of the electrodes 2 to
// 8 opens on its fourth row, the impedance band tables start with their counts, points and
// bias (the cyclic voltammetry, chronoamperometry, chronocoulometry and
// impedance classes named whole are held by their family's test).
const std::set<std::string> kOtherDefaults = {
    "CLsvMu:517", "CLsvMuA:517", "CSwvMu:517", "CSwvMuA:517", "CCvMu",   "CCvMuA",    "CCaMu",   "CCaMuA",
    "CCcMu",      "CCcMuA",      "CItMu:517",  "CItMuA:517",  "CAcvMuA", "CFtacvMuB", "CImpLxA", "CImpWkC"};

// Controls whose state the dialog sets at open from other members: the channel boxes of the
// "Also apply to" group (the current channel pinned, the others chosen or not), the "All"
// boxes of the electrodes 2 to 8 (set when every electrode's box is). CCvBt is held whole by
// its family's test.
const std::set<std::string> kSetAtOpen = {
    "CLsvBt:1744",  "CLsvBt:1745",  "CLsvBt:1746",  "CLsvBt:1747",  "CLsvBt:1748",  "CLsvBt:1749",  "CLsvBt:1750",
    "CLsvBt:1751",  "CLsvMu:531",   "CLsvMu:1206",  "CLsvMuA:531",  "CLsvMuA:1206", "CItBt:1744",   "CItBt:1745",
    "CItBt:1746",   "CItBt:1747",   "CItBt:1748",   "CItBt:1749",   "CItBt:1750",   "CItBt:1751",   "COcptBt:1744",
    "COcptBt:1745", "COcptBt:1746", "COcptBt:1747", "COcptBt:1748", "COcptBt:1749", "COcptBt:1750", "COcptBt:1751",
    "CItMu:531",    "CItMuA:531",   "CCvBt",
};

// The same in the differential pulse and normal pulse dialogs.
const std::set<std::string> kOtherDefaultsPulse = {"CDpvMu:517", "CDpvMuA:517", "CNpvMu:517", "CNpvMuA:517"};

// The same in the pulse amperometry and multi-potential step dialogs.
const std::set<std::string> kOtherDefaultsPulseAmp = {"CDpaMu:517",  "CDpaMuA:517", "CTpaMu:517",
                                                      "CTpaMuA:517", "CStepMu:517", "CStepMuA:517"};

// The same in the sweep-step functions dialogs.
const std::set<std::string> kOtherDefaultsSsf = {"CSsfMu:517", "CSsfMuA:517"};

TEST(SeriesDialogWalk, Defaults)
{
    std::set<std::string> skip = kOtherDefaults;
    skip.insert(kOtherDefaultsPulse.begin(), kOtherDefaultsPulse.end());
    skip.insert(kOtherDefaultsPulseAmp.begin(), kOtherDefaultsPulseAmp.end());
    skip.insert(kOtherDefaultsSsf.begin(), kOtherDefaultsSsf.end());
    test::WalkDefaults(SeriesDialogCatalogue(), skip);
}
// The probe exchanges every control of every dialog, which takes minutes: the catalogue goes
// in slices, each a case of its own, so the program's ctest shards take them side by side.
constexpr size_t kProbeSlices = 4;
class SeriesDialogProbe : public ::testing::TestWithParam<size_t> {};
TEST_P(SeriesDialogProbe, Probe) { test::WalkProbe(SeriesDialogCatalogue(), GetParam(), kProbeSlices); }
INSTANTIATE_TEST_SUITE_P(Slices, SeriesDialogProbe, ::testing::Range(size_t(0), kProbeSlices));
// The same in the chronopotentiometry, multi-current steps and square wave dialogs.
const std::set<std::string> kSetAtOpenCpSwv = {
    "CCpBt:1744",   "CCpBt:1745",   "CCpBt:1746",   "CCpBt:1747",   "CCpBt:1748",   "CCpBt:1749",   "CCpBt:1750",
    "CCpBt:1751",   "CCpcsBt:1744", "CCpcsBt:1745", "CCpcsBt:1746", "CCpcsBt:1747", "CCpcsBt:1748", "CCpcsBt:1749",
    "CCpcsBt:1750", "CCpcsBt:1751", "CSwvMu:531",   "CSwvMu:1206",  "CSwvMuA:531",  "CSwvMuA:1206",
};

// The same in the differential pulse and normal pulse dialogs.
const std::set<std::string> kSetAtOpenPulse = {"CDpvMu:531", "CDpvMu:1206", "CDpvMuA:531", "CDpvMuA:1206",
                                               "CNpvMu:531", "CNpvMu:1206", "CNpvMuA:531", "CNpvMuA:1206"};

// The same in the multi-potential step dialog of the battery tester.
const std::set<std::string> kSetAtOpenPulseAmp = {"CStepBt:1744", "CStepBt:1745", "CStepBt:1746", "CStepBt:1747",
                                                  "CStepBt:1748", "CStepBt:1749", "CStepBt:1750", "CStepBt:1751"};

TEST(SeriesDialogWalk, OutOfRangeMembers)
{
    std::set<std::string> skip = kSetAtOpen;
    skip.insert(kSetAtOpenPulseAmp.begin(), kSetAtOpenPulseAmp.end());
    skip.insert(kSetAtOpenCpSwv.begin(), kSetAtOpenCpSwv.end());
    skip.insert(kSetAtOpenPulse.begin(), kSetAtOpenPulse.end());
    test::WalkOutOfRangeMembers(SeriesDialogCatalogue(), skip);
}
TEST(SeriesDialogWalk, CancelAndCloseBoxValidateNothing) { test::WalkCancelValidatesNothing(SeriesDialogCatalogue()); }
TEST(SeriesDialogWalk, StatesAtOpen) { test::WalkStatesAtOpen(SeriesDialogCatalogue()); }
TEST(SeriesDialogWalk, ListsAgainstTheListCatalogue) { test::WalkListsAgainstCatalogue(SeriesDialogCatalogue()); }

bool Overlap(const platform::DluRect& a, const platform::DluRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(SeriesDialogWalk, TemplatesKeepControlsApartAndCaptionsFit)
{
    for (const TechniqueDialogEntry& e : SeriesDialogCatalogue()) {
        auto d = e.make();
        const platform::DialogTemplate& t = d->Template();
        for (size_t i = 0; i < t.controls.size(); ++i) {
            const auto& a = t.controls[i];
            EXPECT_LE(a.rect.x + a.rect.width, t.width) << e.className << " " << a.id;
            EXPECT_LE(a.rect.y + a.rect.height, t.height) << e.className << " " << a.id;
            for (size_t j = i + 1; j < t.controls.size(); ++j) {
                const auto& b = t.controls[j];
                if (a.kind == platform::ControlKind::GroupBox || b.kind == platform::ControlKind::GroupBox) continue;
                EXPECT_FALSE(Overlap(a.rect, b.rect))
                    << e.className << " " << a.id << " '" << a.caption << "' and " << b.id << " '" << b.caption << "'";
            }
        }
        for (const platform::CaptionFit& f : platform::MeasureDialogCaptions(*d))
            EXPECT_LE(f.needed, f.given) << e.className << " control " << f.controlId << " '" << f.caption << "'";
    }
}

} // namespace
} // namespace qrx

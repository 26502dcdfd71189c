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
        if (i > 0) EXPECT_LE(all[i - 1].templateId, all[i].templateId);
        EXPECT_TRUE(names.insert(all[i].className).second) << all[i].className;
        EXPECT_EQ(FindSeriesDialog(all[i].className), &all[i]);
        EXPECT_EQ(d->TemplateId(), all[i].templateId) << all[i].className;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << all[i].className;
        for (int id : {1, 2, platform::ID_HELP}) EXPECT_TRUE(d->HasControl(id)) << all[i].className << " " << id;
        // Every exchanged field is named for the records.
        for (const FieldFacts& f : d->Fields()) EXPECT_FALSE(f.name.empty()) << all[i].className << " " << f.id;
    }
    // The manual sensitivity dialog of the technique dialogs serves the series records too.
    const TechniqueDialogEntry* manual = FindSeriesDialog("CImpSnsLxA");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->templateId, 674);
    EXPECT_EQ(FindSeriesDialog("CNoSuchDialog"), nullptr);
}

// The multi-channel dialogs start their All sensitivity 517 at its fourth row, "1.e-006".
TEST(SeriesDialogWalk, Defaults) { test::WalkDefaults(SeriesDialogCatalogue(), {}, {{517, 3}}); }
TEST(SeriesDialogWalk, Probe) { test::WalkProbe(SeriesDialogCatalogue()); }
TEST(SeriesDialogWalk, OutOfRangeMembers) { test::WalkOutOfRangeMembers(SeriesDialogCatalogue()); }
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

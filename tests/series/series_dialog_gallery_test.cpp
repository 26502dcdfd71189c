// Every dialog of the other series and every technique dialog shown as the user sees them
// (under an X server), checked as pictures and saved in $QRX_TEST_TMP/series-dialog-gallery, with one
// index page of all of them.
#include <gtest/gtest.h>

#include <fstream>

#include "series/dialogs/series_dialog_catalogue.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

TEST(SeriesDialogGallery, EveryDialogOfBothCataloguesShowsClean)
{
    const std::string folder = "series-dialog-gallery";
    const std::filesystem::path dir = std::filesystem::path(std::getenv("QRX_TEST_TMP")) / folder;
    std::filesystem::create_directories(dir);
    std::ofstream index(dir / "index.html");
    index << "<html><body>\n";
    for (const auto* catalogue : {&SeriesDialogCatalogue(), &TechniqueDialogCatalogue()}) {
        for (const TechniqueDialogEntry& e : *catalogue) {
            auto d = e.make();
            const std::string name = std::to_string(e.templateId) + "-" + e.className;
            test::CheckDialogPicture(*d, folder, name);
            index << "<h3>" << name << "</h3><img src=\"" << name << ".png\">\n";
        }
    }
    index << "</body></html>\n";
}

} // namespace
} // namespace qrx

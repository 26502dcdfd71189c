// The name under which View > Data Information and Data Listing show the data on display:
// the file last saved while the data are that file's, the window's title ("Smooth Unsaved")
// once new data replaced them, and the new file after the next save.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/command.h"

#include "files/dialogs/data_file_dialogs.h"
#include "files/text/list_data.h"
#include "processing/commands/proc_fixture.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

using platform::DialogScript;

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

class PresentDataName : public test::ProcFixture {
protected:
    std::string InfoFileName()
    {
        std::string shown = "(not shown)";
        host_.QueueDialog(DialogScript(kDataInfoDialogId)
                              .Do([&](platform::Dialog& d) { shown = d.GetItemText(kIdInfoFileName); })
                              .Ok());
        doc_->OnDataInformation();
        return shown;
    }
    // The "File: " line of the on-screen listing.
    std::string ListingFileLine()
    {
        std::string text;
        host_.QueueDialog(DialogScript(kDataListDialogId)
                              .Do([&](platform::Dialog& d) { text = d.GetItemText(kIdDataListText); })
                              .Ok());
        doc_->OnDataListing();
        const size_t at = text.find("File: ");
        if (at == std::string::npos) return "(no file line)";
        return text.substr(at, text.find_first_of("\r\n", at) - at);
    }
    void SaveAs(const std::string& name)
    {
        host_.AnswerSaveFile((dir_ / name).string());
        doc_->OnSave();
    }
    void Smooth()
    {
        host_.QueueDialog(DialogScript(kSmoothDialogId).Check(kIdProcOverride, 1).Ok());
        doc_->OnSmooth();
    }
};

TEST_F(PresentDataName, NewDataAreNamedAsTheWindowNamesThem)
{
    test::FillSmallCv(*doc_, 200, -0.2f, 0.6f, [](float t, float) { return 1e-6f * t; });
    doc_->PrepareDisplayData();
    SaveAs("sim1.bin");
    const std::string sim1 = (dir_ / "sim1.bin").string();
    ASSERT_EQ(doc_->GetTitle(), "SIM1");
    EXPECT_EQ(InfoFileName(), "SIM1");
    EXPECT_EQ(ListingFileLine(), "File: " + UpperAscii(sim1));

    // New data: the window's title says so before and after the idle pass puts it up.
    Smooth();
    ASSERT_EQ(doc_->m_strTitleText, "Smooth Unsaved");
    EXPECT_EQ(InfoFileName(), "Smooth Unsaved");
    EXPECT_EQ(ListingFileLine(), "File: SMOOTH UNSAVED");
    platform::CmdUI ui(0);
    doc_->IdleUpdate(ui);
    ASSERT_EQ(doc_->GetTitle(), "Smooth Unsaved");
    EXPECT_EQ(InfoFileName(), "Smooth Unsaved");

    // Saved again: the new file.
    SaveAs("sim2.bin");
    EXPECT_EQ(InfoFileName(), "SIM2");
    EXPECT_EQ(ListingFileLine(), "File: " + UpperAscii((dir_ / "sim2.bin").string()));
}

} // namespace
} // namespace qrx

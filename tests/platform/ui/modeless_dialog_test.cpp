// Modeless dialogs on the scripted host: shown without blocking, recorded at every event
// pump while shown, and gone with DestroyWindow, the dialog or the host.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock/clock.h"
#include "platform/scripted/scripted_host.h"

using namespace qrx::platform;

namespace {

constexpr int kLabel = 20;
constexpr int kBar = 21;

DialogTemplate StatusTemplate()
{
    DialogTemplate t;
    t.id = 900;
    t.caption = "Working";
    ControlTemplate label;
    label.id = kLabel;
    label.caption = "start";
    ControlTemplate bar;
    bar.id = kBar;
    bar.kind = ControlKind::Progress;
    t.controls = {label, bar};
    return t;
}

class StatusDialog : public Dialog {
public:
    StatusDialog() : Dialog(StatusTemplate()) {}
    bool OnInitDialog() override
    {
        ++inits;
        Item(kBar).SetRange(0, 10);
        return Dialog::OnInitDialog();
    }
    int inits = 0;
};

class ModelessDialogTest : public ::testing::Test {
protected:
    void SetUp() override { host->Install(); }
    std::unique_ptr<ScriptedHost> host = std::make_unique<ScriptedHost>();
};

TEST_F(ModelessDialogTest, ShownAtOnceUpdatedAtEveryPumpAndDestroyed)
{
    StatusDialog d;
    ASSERT_TRUE(d.Create());
    EXPECT_TRUE(d.IsModeless());
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.inits, 1);
    EXPECT_TRUE(d.Create()) << "shown already";
    EXPECT_EQ(d.inits, 1);
    EXPECT_EQ(d.DoModal(), IDCANCEL) << "no modal run of a shown window";
    EXPECT_TRUE(host->Dialogs().empty());

    const std::pair<const char*, int> steps[] = {{"one", 3}, {"two", 7}, {"three", 12}};
    for (const auto& [text, pos] : steps) {
        d.SetItemText(kLabel, text);
        d.Item(kBar).SetPos(pos);
        PumpEvents();
    }
    ASSERT_EQ(host->ModelessDialogs().size(), 1u);
    const ModelessRecord& rec = host->ModelessDialogs()[0];
    EXPECT_EQ(rec.templateId, 900);
    EXPECT_EQ(rec.caption, "Working");
    EXPECT_FALSE(rec.destroyed);
    ASSERT_EQ(rec.frames.size(), 3u);
    const std::pair<const char*, int> shown[] = {{"one", 3}, {"two", 7}, {"three", 10}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(rec.frames[i].Find(kLabel), nullptr);
        EXPECT_EQ(rec.frames[i].Find(kLabel)->text, shown[i].first);
        EXPECT_EQ(rec.frames[i].Find(kBar)->pos, shown[i].second);
    }
    EXPECT_EQ(rec.frames[0].Find(999), nullptr);

    EXPECT_TRUE(d.DestroyWindow());
    EXPECT_FALSE(d.DestroyWindow());
    EXPECT_FALSE(d.IsModeless());
    EXPECT_FALSE(d.IsOpen());
    PumpEvents();
    EXPECT_TRUE(host->ModelessDialogs()[0].destroyed);
    EXPECT_EQ(host->ModelessDialogs()[0].frames.size(), 3u) << "no frame after destruction";

    // Shown again: a new record, the state starts from the template.
    ASSERT_TRUE(d.Create());
    EXPECT_EQ(d.GetItemText(kLabel), "start");
    EXPECT_EQ(d.inits, 2);
    EXPECT_EQ(host->ModelessDialogs().size(), 2u);
}

TEST_F(ModelessDialogTest, ModalDialogsAndBoxesRunWhileAWindowIsShown)
{
    StatusDialog status;
    ASSERT_TRUE(status.Create());
    Dialog modal(DialogTemplate{});
    host->QueueDialog(DialogScript().Ok());
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_TRUE(status.IsOpen());
    MessageBox("still here", "");
    ASSERT_EQ(host->MessageBoxes().size(), 1u);
    EXPECT_EQ(host->MessageBoxes()[0].dialogId, 0) << "a modeless window owns no box";
    // Clearing the records keeps recording the window that is still shown.
    host->ClearRecords();
    PumpEvents();
    ASSERT_EQ(host->ModelessDialogs().size(), 1u);
    EXPECT_EQ(host->ModelessDialogs()[0].frames.size(), 1u);
}

TEST_F(ModelessDialogTest, WindowGoesWithTheDialogOrTheHost)
{
    {
        StatusDialog d;
        ASSERT_TRUE(d.Create());
    }
    ASSERT_EQ(host->ModelessDialogs().size(), 1u);
    EXPECT_TRUE(host->ModelessDialogs()[0].destroyed);
    PumpEvents(); // nothing left to record

    StatusDialog d;
    ASSERT_TRUE(d.Create());
    host.reset();
    EXPECT_FALSE(d.IsModeless());
    EXPECT_FALSE(d.IsOpen());
    // No host now: nothing can be shown.
    EXPECT_FALSE(d.Create());
    EXPECT_FALSE(d.IsOpen());
    EXPECT_FALSE(d.DestroyWindow());
    PumpEvents();
}

} // namespace

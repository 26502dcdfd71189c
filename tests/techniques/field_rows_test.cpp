// Adding a field to a technique dialog is one row: a test-only table gets one more row, and
// the control, its label, its range check, its place in the exchange and the copy of its
// record field all follow from that row alone.
#include <gtest/gtest.h>

#include "platform/scripted/scripted_host.h"
#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx {
namespace {

using platform::DialogScript;

struct DemoFields {
    float m_fInitE = 0;
    int m_nSens = -1;
    float m_fHoldTime = 0;
};

using R = Rows<DemoFields>;
using P = CParamSmD;

constexpr int kDemoTemplateId = 990;

DialogTable<DemoFields> DemoTable(bool withHoldTime)
{
    DialogTable<DemoFields> t{
        kDemoTemplateId,
        "Demo Parameters",
        200,
        80,
        {
            R::Real(kIdInitE, "&Init E (V) ......", -10, 10, 1, &DemoFields::m_fInitE).Record(&P::m_fInitE),
            R::List(kIdSens, "&Sensitivity (A/V) ......", 2, &DemoFields::m_nSens).Record(&P::m_nSensIndex),
        }};
    if (withHoldTime) // the one row the new field takes
        t.rows.push_back(
            R::Real(kIdHoldTime, "&Hold Time (s) ......", 0, 100, 3, &DemoFields::m_fHoldTime).Record(&P::m_fHoldTime));
    t.rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

class DemoDialog : public CTableDialog<DemoFields> {
public:
    explicit DemoDialog(const DialogTable<DemoFields>& t) : CTableDialog<DemoFields>(t) {}
};

TEST(FieldRows, OneMoreRowIsOneMoreControlExchangeAndRecordCopy)
{
    const DialogTable<DemoFields> before = DemoTable(false);
    const DialogTable<DemoFields> after = DemoTable(true);
    DemoDialog without(before);
    DemoDialog with(after);

    // The template gains exactly the field and its label.
    const platform::DialogTemplate& a = without.Template();
    const platform::DialogTemplate& b = with.Template();
    EXPECT_EQ(b.controls.size(), a.controls.size() + 2);
    EXPECT_EQ(a.Find(kIdHoldTime), nullptr);
    ASSERT_NE(b.Find(kIdHoldTime), nullptr);
    EXPECT_EQ(b.Find(kIdHoldTime)->kind, platform::ControlKind::Edit);
    bool labelled = false;
    for (const platform::ControlTemplate& c : b.controls) labelled |= c.caption == "&Hold Time (s) ......";
    EXPECT_TRUE(labelled);

    // The exchange gains it, last, with its range.
    const auto& list = with.GetBindings().List();
    ASSERT_EQ(list.size(), without.GetBindings().List().size() + 1);
    EXPECT_EQ(list.back().controlId, kIdHoldTime);
    EXPECT_EQ(list.back().min, 0.0);
    EXPECT_EQ(list.back().max, 100.0);

    // The record field is copied in and, after OK, back out.
    CParamSmD record;
    record.m_fHoldTime = 2.5f;
    SyncRows(record, with, after, true);
    EXPECT_EQ(with.m_fHoldTime, 2.5f);

    platform::ScriptedHost host;
    host.Install();
    host.QueueDialog(DialogScript(kDemoTemplateId).SetText(kIdHoldTime, "101").Ok().SetText(kIdHoldTime, "7").Ok());
    ASSERT_EQ(with.DoModal(), platform::IDOK);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0 and 100.");
    SyncRows(record, with, after, false);
    EXPECT_EQ(record.m_fHoldTime, 7.0f);

    // The table without the row leaves the record field alone.
    record.m_fHoldTime = 1.0f;
    without.m_fHoldTime = 9.0f;
    SyncRows(record, without, before, false);
    EXPECT_EQ(record.m_fHoldTime, 1.0f);
}

} // namespace
} // namespace qrx

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted/exchange_probe.h"
#include "platform/scripted/scripted_host.h"
#include "sim/impedance/element_dialogs.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;

TEST(ElementDialogs, EveryRowBindsEveryFieldOfItsTemplate)
{
    std::set<int> dialogIds;
    for (const ImpElementDialogRow& row : ElementDialogTable()) {
        CSimElementDialog d(row.type);
        EXPECT_EQ(d.TemplateId(), row.dialogId);
        EXPECT_EQ(d.Template().caption, row.caption);
        EXPECT_TRUE(dialogIds.insert(row.dialogId).second);
        d.ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(d, d.GetBindings()).empty()) << row.className;
        const ImpElementTypeInfo* info = FindElementType(row.type);
        ASSERT_NE(info, nullptr);
        int fields = 0;
        for (const ImpValueField& f : row.fields) {
            if (!f.controlId) continue;
            ++fields;
            EXPECT_TRUE(d.HasControl(f.controlId)) << row.className;
            EXPECT_TRUE(d.HasControl(f.fixControlId)) << row.className;
        }
        EXPECT_EQ(fields, info->paramCount) << row.className;
        for (int id : {kIdElementName, 1, 2, platform::ID_HELP}) EXPECT_TRUE(d.HasControl(id));
        EXPECT_EQ(d.GetBindings().Size(), static_cast<size_t>(1 + 2 * fields));
    }
}

// The tests' own transcription of the ten element dialogs: template, caption and every value
// field with its range (single-precision reals, shown with 6 significant digits).
TEST(ElementDialogs, FieldsMatchTheTestsOwnTranscription)
{
    struct Field {
        int id;
        float min, max;
    };
    struct Expected {
        const char* className;
        int templateId;
        const char* caption;
        std::vector<Field> fields;
    };
    const std::vector<Expected> expected = {
        {"CSimR", 392, "Resistor", {{350, -1e12f, 1e12f}}},
        {"CSimC", 393, "Capacitor", {{350, 1e-12f, 1.0f}}},
        {"CSimL", 394, "Inductor", {{350, 1e-12f, 1.0f}}},
        {"CSimW", 395, "Warburg", {{350, 1e-12f, 1e12f}}},
        {"CSimQ", 396, "Constant Phase Component", {{353, 1e-12f, 1000.0f}, {350, 0.0f, 1.0f}}},
        {"CSimCC", 766, "Cole-Cole", {{350, 0.001f, 1e12f}, {353, 0.0f, 1.0f}, {354, 0.0001f, 10.0f}}},
        {"CSimCD", 767, "Cole-Davidson", {{350, 0.001f, 1e12f}, {353, 0.0f, 1.0f}, {354, 0.0001f, 10.0f}}},
        {"CSimO", 398, "Open Finite Length Diffusion", {{350, 1e-12f, 1e12f}, {353, 1e-6f, 1000.0f}}},
        {"CSimT", 397, "Finite Length Diffusion", {{353, 1e-12f, 1e12f}, {350, 1e-6f, 1000.0f}}},
        {"CSimG", 792, "Gerischer Impedance", {{353, 1e-12f, 1e12f}, {350, 1e-12f, 1e12f}}},
    };
    ASSERT_EQ(ElementDialogTable().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const ImpElementDialogRow& row = ElementDialogTable()[i];
        SCOPED_TRACE(e.className);
        EXPECT_EQ(std::string(row.className), e.className);
        CSimElementDialog d(row.type);
        EXPECT_EQ(d.TemplateId(), e.templateId);
        EXPECT_EQ(d.Template().caption, e.caption);
        std::vector<Field> bound;
        for (const platform::Binding& b : d.GetBindings().List())
            if (b.HasRange()) {
                EXPECT_EQ(b.kind, platform::BindKind::Float) << b.controlId;
                bound.push_back({b.controlId, float(*b.min), float(*b.max)});
            }
        ASSERT_EQ(bound.size(), e.fields.size());
        for (std::size_t f = 0; f < bound.size(); ++f) {
            EXPECT_EQ(bound[f].id, e.fields[f].id);
            EXPECT_EQ(bound[f].min, e.fields[f].min) << bound[f].id;
            EXPECT_EQ(bound[f].max, e.fields[f].max) << bound[f].id;
        }
    }
}

TEST(ElementDialogs, RangesRefuseTheNearestValuesOutside)
{
    ScriptedHost host;
    host.Install();
    for (const ImpElementDialogRow& row : ElementDialogTable()) {
        const auto mismatches =
            platform::ProbeExchangeTable([&] { return std::make_unique<CSimElementDialog>(row.type); }, host);
        for (const auto& m : mismatches)
            ADD_FAILURE() << row.className << " control " << m.controlId << " typed " << m.typed << ": expected "
                          << m.expected << ", got " << m.got;
    }
}

TEST(ElementDialogs, EditingCopiesBackOnlyAfterOk)
{
    ScriptedHost host;
    host.Install();
    CImpElement q;
    ClearElement(q);
    PlaceElement(q, IMP_Q);

    CSimQ d;
    d.LoadFromElement(q);
    host.QueueDialog(DialogScript(396)
                         .Do([](platform::Dialog& dlg) {
                             EXPECT_EQ(dlg.GetItemText(kIdElementName), "Q");
                             EXPECT_EQ(dlg.GetItemText(353), "0.0001");
                             EXPECT_EQ(dlg.GetItemText(350), "0.5");
                             EXPECT_EQ(dlg.Item(1463).GetCheck(), 1);
                         })
                         .SetText(350, "1.5")
                         .Ok()
                         .SetText(350, "0.8")
                         .SetText(kIdElementName, "Qdl_electrode")
                         .Check(1463, 0)
                         .Ok());
    ASSERT_EQ(d.DoModal(), 1);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0 and 1.");
    d.StoreToElement(q);
    EXPECT_EQ(q.Name(), "Qdl_elect"); // nine characters for the types 1..5
    EXPECT_EQ(q.m_fValue[1], 0.8f);
    EXPECT_EQ(q.m_bFixed[1], 0);
    EXPECT_EQ(q.m_nFree, 2);

    CImpElement c;
    ClearElement(c);
    PlaceElement(c, IMP_CC);
    CSimCC cc;
    cc.LoadFromElement(c);
    cc.m_strName = "Cole_Cole_12";
    host.QueueDialog(DialogScript(766).Ok());
    ASSERT_EQ(cc.DoModal(), 1);
    EXPECT_EQ(cc.m_strName, "Cole_Cole_1"); // eleven for the types 6..10
}

TEST(ImpFileDialog, ChosenPathBecomesTheCircuitFile)
{
    ScriptedHost host;
    host.Install();
    auto sim = std::make_unique<CImpSim>();
    host.AnswerSaveFile("/data/circuit.imp");
    ASSERT_EQ(sim->ChooseImpFile(0), 1);
    EXPECT_EQ(sim->m_strFileName, "/data/circuit.imp");
    const auto& request = host.FileDialogs().back().request;
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, "imp");
    EXPECT_EQ(request.initialName, ".imp");
    ASSERT_EQ(request.filters.size(), 1u);

    host.CancelFileDialog();
    EXPECT_EQ(sim->ChooseImpFile(1), 0);
    EXPECT_FALSE(host.FileDialogs().back().request.save);
    EXPECT_EQ(sim->m_strFileName, "/data/circuit.imp");
}

} // namespace
} // namespace qrx

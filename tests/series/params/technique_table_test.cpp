// The technique table of the toy record against its second transcription (toy_table.csv),
// and every binding carried both ways with sentinels through a stand-in dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "record_table_checks.h"
#include "series/params/table_makers.h"
#include "series/params/toy_record.h"
#include "techniques/technique_id.h"
#include "toy_snapshot.h"

namespace qrx {
namespace {

TEST(ToyTable, MatchesItsSecondTranscription) { test::ExpectTableMatchesCsv(CParamToy::Table(), QRX_TOY_TABLE_CSV); }

TEST(ToyTable, SharedExchangeCheckCarriesEveryBinding) { test::ExpectEveryBindingCarriesBothWays<CParamToy>(); }

// A stand-in for the dialogs: keeps what it was given, answers with `result` and, after
// OK, leaves each member at the sentinel set for it.
struct StandIn {
    static inline MemberBag given;
    static inline MemberBag answer;
    static inline std::string cls;
    static inline int result = platform::IDOK;
    static int Run(const std::string& className, MemberBag& bag, std::vector<std::string>&)
    {
        cls = className;
        given = bag;
        for (const auto& [name, value] : answer) bag[name] = value;
        return result;
    }
};

// Sentinel values: each field a distinct number, far from every rule's threshold.
void FillSentinels(CParamToy& r)
{
    int k = 0;
    const FieldList fields = r.Fields();
    for (const FieldSlot& s : fields.Slots()) {
        ++k;
        if (s.name == "m_iTechnique" || s.name == "m_bTwoChannel" || s.name == "m_bAutoSens" ||
            s.name == "m_bAuxRecording")
            continue;
        if (s.real) *s.real = 3.25f + float(k);
        else *s.whole = 40 + k;
    }
}

TEST(ToyTable, EveryBindingCarriesItsValueBothWays)
{
    for (const TechniqueCase& c : CParamToy::Table().cases) {
        SCOPED_TRACE(c.className);
        CParamToy r;
        FillSentinels(r);
        r.m_fFrequency = 100.0f; // on the value list
        r.m_iTechnique = c.id;
        const FieldList fields = r.Fields();
        const auto before = test::Snapshot(r);
        // In: every member as its kind says, computed here from the field.
        StandIn::answer.clear();
        StandIn::result = platform::IDCANCEL;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(CParamToy::Table(), c.id, fields, StandIn::Run, notes), EditOutcome::Cancelled);
        for (const MemberBinding& b : c.bindings) {
            SCOPED_TRACE(b.member);
            const double f = b.field.empty() ? 0 : fields.Get(b.field);
            if (b.kind == BindKind::BackOnly) {
                EXPECT_EQ(StandIn::given.count(b.member), 0u);
                continue;
            }
            ASSERT_EQ(StandIn::given.count(b.member), 1u);
            ASSERT_EQ(StandIn::given.at(b.member).size(), 1u);
            const double m = StandIn::given.at(b.member)[0];
            switch (b.kind) {
            case BindKind::Same: EXPECT_EQ(m, f); break;
            case BindKind::Whole: EXPECT_EQ(m, std::trunc(f)); break;
            case BindKind::MinusOne: EXPECT_EQ(m, f - 1); break;
            case BindKind::TenthUp: EXPECT_EQ(m, std::trunc(f + 0.1)); break;
            case BindKind::ValueList: EXPECT_EQ(m, 1); break;
            case BindKind::ConstantIn: EXPECT_EQ(m, b.constant); break;
            case BindKind::BackOnly: break;
            }
        }
        // Cancel changed nothing (no rule of these cases holds for the sentinels).
        EXPECT_EQ(test::Snapshot(r), before);

        // Back: new sentinels after OK.
        StandIn::answer.clear();
        int k = 0;
        for (const MemberBinding& b : c.bindings) {
            ++k;
            const bool whole = b.kind != BindKind::Same || !fields.Find(b.field) || !fields.Find(b.field)->real;
            StandIn::answer[b.member] = {whole ? double(k % 3) : 7.5 + k};
        }
        StandIn::result = platform::IDOK;
        EXPECT_EQ(RunTechniqueTable(CParamToy::Table(), c.id, fields, StandIn::Run, notes), EditOutcome::Edited);
        k = 0;
        for (const MemberBinding& b : c.bindings) {
            ++k;
            SCOPED_TRACE(b.member);
            const double sent = StandIn::answer.at(b.member)[0];
            switch (b.kind) {
            case BindKind::ConstantIn: break;
            case BindKind::MinusOne: EXPECT_EQ(fields.Get(b.field), sent + 1); break;
            case BindKind::ValueList: {
                const double listed[] = {10, 100, 1000};
                EXPECT_EQ(fields.Get(b.field), listed[int(sent)]);
                break;
            }
            default: EXPECT_EQ(fields.Get(b.field), sent); break;
            }
        }
        EXPECT_TRUE(notes.empty());
    }
}

TEST(ToyTable, OnlyOkCopiesBack)
{
    for (int result : {platform::IDCANCEL, -1, 0, 3, 7}) {
        SCOPED_TRACE(result);
        CParamToy r;
        r.m_iTechnique = 0;
        r.m_fInitE = 0.25f;
        const auto before = test::Snapshot(r);
        StandIn::answer = {{"m_fInitE", {0.75}}};
        StandIn::result = result;
        SetRecordDialogRunner(StandIn::Run);
        EXPECT_EQ(r.EditParameters(), 0);
        SetRecordDialogRunner(nullptr);
        EXPECT_EQ(test::Snapshot(r), before);
    }
}

TEST(ToyTable, PairChosenByItsFlag)
{
    CParamToy r;
    const TechniqueCase& cv = *CParamToy::Table().Find(0);
    EXPECT_EQ(cv.ClassFor(r.Fields()), "CCvSm00d");
    r.m_bTwoChannel = 1;
    EXPECT_EQ(cv.ClassFor(r.Fields()), "CCvSm02D");
    TechniqueCase byModel = cv;
    byModel.selector = "m_iModel";
    // Any numbers serve as the selector's values here; they name no instrument.
    constexpr int listed = 103, unlisted = 101;
    byModel.selectorValues = {102, listed};
    r.m_iModel = listed;
    EXPECT_EQ(byModel.ClassFor(r.Fields()), "CCvSm02D");
    r.m_iModel = unlisted;
    EXPECT_EQ(byModel.ClassFor(r.Fields()), "CCvSm00d");
}

TEST(ToyTable, RulesSeeEachOthersValues)
{
    // The worked case: 0.1 V/s over 0.001 V clears automatic sensitivity; 0.1 V/s keeps
    // auxiliary recording, which then holds the interval at 0.001 V or more.
    CParamToy r;
    r.m_bAutoSens = 1;
    r.m_bAuxRecording = 1;
    r.m_fSampleInterval = 0.0005f;
    r.m_fScanRate = 0.001f;
    const TechniqueCase& cv = *CParamToy::Table().Find(0);
    ApplyFieldRules(cv.rules, RulePhase::Before, r.Fields());
    EXPECT_EQ(r.m_bAutoSens, 1); // 2 points per second
    EXPECT_EQ(r.m_bAuxRecording, 1);
    EXPECT_FLOAT_EQ(r.m_fSampleInterval, 0.001f);
    r.m_fScanRate = 0.6f;
    ApplyFieldRules(cv.rules, RulePhase::Before, r.Fields());
    EXPECT_EQ(r.m_bAutoSens, 0);
    EXPECT_EQ(r.m_bAuxRecording, 0);
}

TEST(ToyTable, MagnitudeRuleBeforeTheDialogStaysAfterCancel)
{
    // A case of its own on the toy's fields: the dialog is handed the magnitude, and a Cancel
    // keeps it; a rule of the other phase leaves the field alone.
    TechniqueTable table;
    table.cases.push_back(table_makers::Case(TECH_PSA, "CStandIn", {table_makers::Same("m_fMember", "m_fInitE")},
                                             {table_makers::Magnitude(RulePhase::Before, "m_fInitE"),
                                              table_makers::Magnitude(RulePhase::After, "m_fFinalE")}));
    const struct {
        float initE, finalE;
        int result;
        float initAfter, finalAfter, handed;
    } cases[] = {
        {-0.25f, -0.5f, platform::IDCANCEL, 0.25f, -0.5f, 0.25f}, // made positive, kept on Cancel
        {0.75f, -0.5f, platform::IDCANCEL, 0.75f, -0.5f, 0.75f},  // positive stays
        {0.0f, -0.5f, platform::IDCANCEL, 0.0f, -0.5f, 0.0f},
        {-1.5f, -0.5f, platform::IDOK, 1.5f, 0.5f, 1.5f}, // after OK the After rule acts too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initE);
        CParamToy r;
        r.m_fInitE = c.initE;
        r.m_fFinalE = c.finalE;
        StandIn::answer = {};
        StandIn::result = c.result;
        std::vector<std::string> notes;
        RunTechniqueTable(table, TECH_PSA, r.Fields(), StandIn::Run, notes);
        EXPECT_FLOAT_EQ(r.m_fInitE, c.initAfter);
        EXPECT_FLOAT_EQ(r.m_fFinalE, c.finalAfter);
        ASSERT_EQ(StandIn::given.count("m_fMember"), 1u);
        EXPECT_FLOAT_EQ(static_cast<float>(StandIn::given["m_fMember"][0]), c.handed);
    }
    // A value that is no number stays as it is.
    CParamToy r;
    r.m_fInitE = std::nanf("");
    ApplyFieldRules(table.cases[0].rules, RulePhase::Before, r.Fields());
    EXPECT_TRUE(std::isnan(r.m_fInitE));
}

} // namespace
} // namespace qrx

// The generic check of exchange tables finds a field whose range or message is wrong.
#include <gtest/gtest.h>

#include <map>

#include "platform/scripted/exchange_probe.h"
#include "platform/ui/sample_dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

TEST(ExchangeProbe, SampleDialogBehaves)
{
    ScriptedHost host;
    host.Install();
    auto make = [] {
        auto d = std::make_unique<SampleDialog>();
        d->m_fInitE = 1.0f;
        d->m_nSegments = 2;
        return std::unique_ptr<Dialog>(std::move(d));
    };
    auto mismatches = ProbeExchangeTable(make, host);
    for (const auto& m : mismatches)
        ADD_FAILURE() << m.controlId << " '" << m.typed << "': expected " << m.expected << ", got " << m.got;
}

TEST(ExchangeProbe, ReportsAFieldThatAcceptsTooMuch)
{
    ScriptedHost host;
    host.Install();
    // A dialog whose own OK swallows failures of the integer field: the probe must notice.
    class Sloppy : public Dialog {
    public:
        Sloppy() : Dialog(SampleTemplate()) { Bind().Int(kIdSegments, &n, 1, 100); }
        void OnOK() override { EndDialog(IDOK); }
        int n = 5;
    };
    auto mismatches = ProbeExchangeTable([] { return std::unique_ptr<Dialog>(new Sloppy); }, host);
    // Every refusal the field owes was missed: empty (enabled and disabled), the digits
    // beyond 32 bits either way, and both neighbours of the range.
    std::map<std::string, ProbeMismatch> byText;
    for (const auto& m : mismatches) byText[m.typed] = m;
    // An integer field holds no value that its text cannot stand for, so the probe fills it
    // with nothing of a file's: no mismatch of that kind.
    std::map<std::string, ProbeMismatch> fills;
    for (auto it = byText.begin(); it != byText.end();) {
        if (it->first.starts_with("(filled with ")) {
            fills.insert(*it);
            it = byText.erase(it);
        } else {
            ++it;
        }
    }
    EXPECT_TRUE(fills.empty());
    EXPECT_EQ(byText.size(), 6u);
    ASSERT_EQ(byText.count("0"), 1u);
    EXPECT_EQ(byText["0"].expected, "Enter an integer between 1 and 100.");
    EXPECT_EQ(byText["0"].got, "accepted");
    ASSERT_EQ(byText.count("99999999999"), 1u);
    EXPECT_EQ(byText["99999999999"].expected, "Enter an integer between 1 and 100.");
    EXPECT_EQ(byText.count("(empty, disabled)"), 1u);
}

} // namespace

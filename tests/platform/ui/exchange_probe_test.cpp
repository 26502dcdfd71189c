// The generic check of exchange tables finds a field whose range or message is wrong.
#include <gtest/gtest.h>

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
    ASSERT_EQ(mismatches.size(), 3u);  // empty, 0 and 101 were all accepted
    EXPECT_EQ(mismatches[1].typed, "0");
    EXPECT_EQ(mismatches[1].expected, "Enter an integer between 1 and 100.");
    EXPECT_EQ(mismatches[1].got, "accepted");
}

} // namespace

// The instrument's record of the potentials it applied (State().appliedRuns): what the run
// tests read of it stays, and its own memory stays that of about one long run however many
// runs the instrument takes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {
namespace {

// A run that takes `count` readings in its first tick, each at a potential that names the run
// and the reading: `base` + the reading's index in microvolts.
class ReadingsRun final : public Activity {
public:
    ReadingsRun(size_t count, double base) : count_(count), base_(base) {}
    bool Tick(Instrument& ins, double) override
    {
        for (size_t k = 0; k < count_; ++k) ins.NoteAppliedBiasReading(base_ + 1e-6 * double(k));
        return false;
    }

private:
    size_t count_;
    double base_;
};

constexpr uint16_t kRunCode = CMD_RUN_SWEEP;
constexpr uint16_t kHoldCode = CMD_CELL_ON;

class AppliedRecordTest : public ::testing::Test {
protected:
    AppliedRecordTest() : ins_(*FindModelByNumber(kModelNumberSm10), Registry()) {}

    // The run code starts a run of the readings its first word asks for (in thousands, plus
    // its second word) at the potential of its third word (in volts); the hold code starts an
    // activity that reads nothing, as a hold or a link check does.
    static CommandRegistry Registry()
    {
        CommandRegistry r;
        r.Register(kRunCode, [](Instrument& ins, const ReceivedFrame& f) {
            ins.StartActivity(
                std::make_unique<ReadingsRun>(size_t(f.words[0]) * 1000 + f.words[1], double(f.words[2])));
        });
        r.Register(kHoldCode, [](Instrument& ins, const ReceivedFrame&) {
            ins.StartActivity(std::make_unique<ReadingsRun>(0, 0.0));
        });
        return r;
    }
    void Run(size_t readings, uint16_t volts)
    {
        ins_.OnFrame({kRunCode, true, {uint16_t(readings / 1000), uint16_t(readings % 1000), volts}});
        now_ += 1.0;
        ins_.Tick(uint64_t(now_), now_);
        ASSERT_FALSE(ins_.Running());
    }
    void Hold()
    {
        ins_.OnFrame({kHoldCode, true, {}});
        now_ += 1.0;
        ins_.Tick(uint64_t(now_), now_);
    }
    const std::vector<AppliedRun>& Runs() const { return ins_.State().appliedRuns; }

    Instrument ins_;
    double now_ = 0.0;
};

// Ten runs as long as a CV of 100,001 points, each followed by a hold: after each the record
// holds that run whole, and its memory is that of one such run (plus the runs' own entries),
// the same after the tenth as after the second.
TEST_F(AppliedRecordTest, TenLongRunsKeepTheLatestWholeAndTheMemoryFlat)
{
    constexpr size_t kReadings = 100001;
    const size_t oneRun = kReadings * sizeof(AppliedReading) + kAppliedRunHistory * sizeof(AppliedRun);
    std::vector<size_t> bytes;
    for (uint16_t k = 1; k <= 10; ++k) {
        Run(kReadings, k);
        Hold();
        // The latest run that read, whole, with its own values.
        const AppliedRun* latest = nullptr;
        for (const AppliedRun& r : Runs())
            if (!r.readings.empty()) latest = &r;
        ASSERT_NE(latest, nullptr);
        EXPECT_EQ(latest->code, kRunCode);
        ASSERT_EQ(latest->readings.size(), kReadings) << "run " << k;
        EXPECT_DOUBLE_EQ(latest->readings.front().volts, double(k));
        EXPECT_DOUBLE_EQ(latest->readings.back().volts, double(k) + 1e-6 * double(kReadings - 1));
        bytes.push_back(AppliedRecordBytes(Runs()));
        EXPECT_LE(bytes.back(), oneRun) << "after run " << k;
    }
    // From the second run on (a hold and a run before it), each run leaves the same record.
    EXPECT_LE(bytes.back(), bytes[1]) << "the record grew from the second run to the tenth";
}

// What the run tests read: every run since they cleared the record, when those are short ones
// (A.C. impedance answers one reading a run), and a run's readings once holds and link checks
// that read nothing follow it.
TEST_F(AppliedRecordTest, ShortRunsSinceTheRecordWasClearedAreKept)
{
    Run(100001, 1);
    ins_.State().appliedRuns.clear();
    for (uint16_t k = 0; k < 300; ++k) Run(1, k);
    ASSERT_EQ(Runs().size(), 300u);
    for (uint16_t k = 0; k < 300; ++k) {
        ASSERT_EQ(Runs()[k].readings.size(), 1u);
        EXPECT_EQ(Runs()[k].readings[0].volts, double(k));
    }

    ins_.State().appliedRuns.clear();
    Hold();
    Run(5000, 7);
    for (int k = 0; k < 5; ++k) Hold();
    ASSERT_EQ(Runs().size(), 7u);
    EXPECT_EQ(Runs()[1].readings.size(), 5000u);
    EXPECT_DOUBLE_EQ(Runs()[1].readings.back().volts, 7.0 + 1e-6 * 4999.0);
}

} // namespace
} // namespace qrx::emulator

// The emulator's stream of a run's points: when each point falls due, the groups of a point,
// the post-run transfer and the end status of a status stream.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "emulator/data_encoder.h"
#include "emulator/emulator.h"
#include "emulator/instrument.h"

namespace qrx::emulator {
namespace {

class DataStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstrumentState& s = ins_.State();
        s.cellOn = true;
        s.sensitivity = 5;       // 1e-5 A/V
        s.e1Code = 32768 - 2500; // -0.5 V in steps of 0.2 mV
        ins_.Tick(0, 0.0);
        ins_.Tick(0, 50.0); // the double layer has long charged
        ins_.TakeOutput();
    }
    DataModeLayout Layout(DataLoop loop, int mode)
    {
        DataModeLayout l;
        EXPECT_TRUE(DataModeLayoutOf(loop, mode, &l));
        return l;
    }
    std::vector<uint8_t> At(double ms)
    {
        ins_.Tick(0, ms);
        return ins_.TakeOutput();
    }

    Instrument ins_{*FindModelByNumber(kModelNumberSm10)};
};

// The resistor cell at -0.5 V on 1e-5 A/V as one conversion on the 10 V scale.
uint16_t CellCode()
{
    const double volts = -0.5 / 100100.0 / 1e-5;
    return static_cast<uint16_t>(std::lround(32768.0 + volts / 10.0 * 32768.0));
}

TEST_F(DataStreamTest, PointsFallDueOneIntervalApartWithTheirGroups)
{
    std::vector<int> moved;
    ins_.StartActivity(std::make_unique<DataStreamActivity>(Layout(DataLoop::CvLsv, 2), PointFeed{}, 4, 10.0, 50.0, 3,
                                                            [&](Instrument&, int k) { moved.push_back(k); }));
    EXPECT_TRUE(At(59.0).empty());
    const std::vector<uint8_t> first = At(60.0);
    ASSERT_EQ(first.size(), 6u); // one point: three 2-byte conversions
    for (size_t k = 0; k < first.size(); k += 2) EXPECT_EQ(first[k] | (first[k + 1] << 8), CellCode());
    EXPECT_TRUE(ins_.Running());
    EXPECT_EQ(At(95.0).size(), 18u); // the three points due by then
    EXPECT_FALSE(ins_.Running());
    EXPECT_EQ(moved, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DataStreamTest, EachPointIsTakenAtThePotentialItsHookSet)
{
    // Each potential is set at the start of the point's interval; by its end the double layer
    // (0.1 ms) has charged and the current is the resistive one.
    PointFeed feed;
    ins_.StartActivity(std::make_unique<DataStreamActivity>(
        Layout(DataLoop::CvLsv, 3), feed, 2, 10.0, 50.0, 1,
        [](Instrument& i, int k) { i.State().e1Code = static_cast<uint16_t>(32768 + 2500 * (k + 1)); }));
    std::vector<uint8_t> out;
    for (double t = 51.0; t <= 70.0; t += 1.0) {
        const std::vector<uint8_t> got = At(t);
        out.insert(out.end(), got.begin(), got.end());
    }
    ASSERT_EQ(out.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        const double volts = 0.5 * (k + 1) / 100100.0 / 1e-5; // +0.5 V, then +1.0 V
        EXPECT_NEAR(out[2 * k] | (out[2 * k + 1] << 8), 32768.0 + volts / 10.0 * 32768.0, 1.0) << k;
    }
}

TEST_F(DataStreamTest, PostRunValuesComeAfterTheLastPoint)
{
    ins_.StartActivity(
        std::make_unique<DataStreamActivity>(Layout(DataLoop::CvTwoChannelSwapped, 60), PointFeed{}, 3, 10.0, 50.0));
    EXPECT_TRUE(At(75.0).empty());
    const std::vector<uint8_t> all = At(80.0);
    EXPECT_EQ(all.size(), 12u); // three pairs of 2-byte values
    EXPECT_FALSE(ins_.Running());
}

TEST_F(DataStreamTest, AStatusStreamEndsWithTheEndStatus)
{
    PointFeed feed;
    feed.channel1 = ChannelSignal::Potential;
    feed.counts[0] = 200;
    feed.status = 1;
    ins_.State().adcRanges = {1, 1};
    ins_.StartActivity(std::make_unique<DataStreamActivity>(Layout(DataLoop::Cp, 3), feed, 2, 10.0, 50.0));
    const std::vector<uint8_t> out = At(70.0);
    ASSERT_EQ(out.size(), 9u); // two records of a status and a 3-byte sum, then the end
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(out[8], kDataEndStatus);
    // -0.5 V is read negated: 0.5 V on the 10 V range, 200 times.
    const uint32_t sum = out[1] | (out[2] << 8) | (out[3] << 16);
    EXPECT_NEAR(sum / 200.0, 32768.0 + 0.5 / 10.0 * 32768.0, 0.5);
}

TEST_F(DataStreamTest, APauseDelaysThePointsAfterIt)
{
    ins_.StartActivity(std::make_unique<DataStreamActivity>(Layout(DataLoop::It, 4), PointFeed{}, 3, 10.0, 50.0));
    EXPECT_EQ(At(60.0).size(), 4u);
    ins_.OnControl(19); // DC3 at 60 ms
    EXPECT_TRUE(At(100.0).empty());
    ins_.OnControl(17); // DC1 at 100 ms: the second point falls due at 110 ms, not at once
    EXPECT_TRUE(At(105.0).empty());
    EXPECT_EQ(At(110.0).size(), 4u);
    EXPECT_EQ(At(120.0).size(), 4u);
    EXPECT_FALSE(ins_.Running());
}

TEST_F(DataStreamTest, EscEndsTheStream)
{
    ins_.StartActivity(std::make_unique<DataStreamActivity>(Layout(DataLoop::It, 4), PointFeed{}, 100, 10.0, 50.0));
    EXPECT_EQ(At(60.0).size(), 4u);
    ins_.OnControl(27);
    EXPECT_FALSE(ins_.Running());
    EXPECT_TRUE(At(200.0).empty());
}

} // namespace
} // namespace qrx::emulator

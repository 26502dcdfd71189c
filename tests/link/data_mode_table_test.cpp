// The data modes of every loop against a transcription of the protocol's own table, written in
// a short notation so that each row reads like the table's line:
//   v<n>  a value of n bytes on channel 1, w<n> on channel 2 (3 bytes and more: a sum);
//         ":p<k>" after it: divided by the count of pulse pair k
//   s, t  the sensitivity byte of channel 1, of channel 2
//   st    the status byte; ig a byte to drop; ov the overflow byte
// Flags: R the group repeats K times per point, A the values come after the run, N the loop
// does not poll Stop and Pause after a point.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/data_mode.h"

namespace qrx {
namespace {

struct Row {
    DataLoop loop;
    std::vector<int> modes;
    const char* values;
    const char* flags;
};

const Row kTable[] = {
    // Cyclic and linear sweep.
    {DataLoop::CvLsv, {0, 1}, "v2", "AN"},
    {DataLoop::CvLsv, {2}, "v2", "R"},
    {DataLoop::CvLsv, {3}, "v2", ""},
    {DataLoop::CvLsv, {4}, "v4", "R"},
    {DataLoop::CvLsv, {5}, "v5", "R"},
    {DataLoop::CvLsv, {6}, "v5", "R"},
    {DataLoop::CvLsv, {14}, "s v2", "R"},
    // Two channels: each channel-1 value followed by the channel-2 value.
    {DataLoop::CvTwoChannel, {40, 41}, "v2 w2", "AN"},
    {DataLoop::CvTwoChannel, {42}, "v2 w2", "R"},
    {DataLoop::CvTwoChannel, {44}, "v4 w4", "R"},
    {DataLoop::CvTwoChannel, {45}, "v5 w5", "R"},
    {DataLoop::CvTwoChannel, {46}, "v5 w5", "R"},
    {DataLoop::CvTwoChannel, {54}, "s v4 t w4", "R"},
    // Swapped electrodes: one pair per point, no K-fold averaging.
    {DataLoop::CvTwoChannelSwapped, {60, 61}, "v2 w2", "AN"},
    {DataLoop::CvTwoChannelSwapped, {62}, "v2 w2", ""},
    {DataLoop::CvTwoChannelSwapped, {64}, "v4 w4", ""},
    {DataLoop::CvTwoChannelSwapped, {65}, "v5 w5", ""},
    {DataLoop::CvTwoChannelSwapped, {74}, "s v4 t w4", ""},
    {DataLoop::Tafel, {4}, "v4", ""},
    {DataLoop::Tafel, {5}, "v5", ""},
    {DataLoop::Tafel, {14}, "s v2", ""},
    // Pulse, staircase and square wave.
    {DataLoop::Dpv, {3}, "v3 v3", ""},
    {DataLoop::Dpv, {4}, "v4 v4", ""},
    {DataLoop::Dpv, {5}, "v5 v5", ""},
    {DataLoop::Npv, {3}, "v3", ""},
    {DataLoop::Npv, {4}, "v4", ""},
    {DataLoop::Npv, {5}, "v5", ""},
    {DataLoop::DpvTwoChannel, {23}, "v3 w3 v3 w3", ""},
    {DataLoop::DpvTwoChannel, {24}, "v4 w4 v4 w4", ""},
    {DataLoop::DpvTwoChannel, {25}, "v5 w5 v5 w5", ""},
    {DataLoop::NpvTwoChannel, {23}, "v3 w3", ""},
    {DataLoop::NpvTwoChannel, {24}, "v4 w4", ""},
    {DataLoop::NpvTwoChannel, {25}, "v5 w5", ""},
    {DataLoop::Scv, {1}, "v2", ""},
    {DataLoop::Scv, {3}, "v3", ""},
    {DataLoop::Scv, {4}, "v4", ""},
    {DataLoop::Scv, {5}, "v5", ""},
    {DataLoop::ScvTwoChannel, {21}, "v2 w2", ""},
    {DataLoop::ScvTwoChannel, {23}, "v3 w3", ""},
    {DataLoop::ScvTwoChannel, {24}, "v4 w4", ""},
    {DataLoop::ScvTwoChannel, {25}, "v5 w5", ""},
    {DataLoop::Swv, {0, 1}, "v2 v2", ""},
    {DataLoop::Swv, {3}, "v3 v3", ""},
    {DataLoop::Swv, {4}, "v4 v4", ""},
    {DataLoop::Swv, {5}, "v5 v5", ""},
    // Channel-1 forward, channel-2 forward, channel-1 reverse, channel-2 reverse.
    {DataLoop::SwvTwoChannel, {20, 21}, "v2 w2 v2 w2", ""},
    {DataLoop::SwvTwoChannel, {23}, "v3 w3 v3 w3", ""},
    {DataLoop::SwvTwoChannel, {24}, "v4 w4 v4 w4", ""},
    {DataLoop::SwvTwoChannel, {25}, "v5 w5 v5 w5", ""},
    // Chronoamperometry and chronocoulometry; the fast modes do not poll.
    {DataLoop::Ca, {0, 1}, "v2", "N"},
    {DataLoop::Ca, {3}, "v3", ""},
    {DataLoop::Ca, {4}, "v4", ""},
    {DataLoop::Ca, {5}, "v5", ""},
    {DataLoop::Ca, {10, 11}, "v2", "N"},
    {DataLoop::Ca, {12}, "v2", ""},
    {DataLoop::CaTwoChannel, {20, 21}, "v2 w2", "N"},
    {DataLoop::CaTwoChannel, {23}, "v3 w3", ""},
    {DataLoop::CaTwoChannel, {24}, "v4 w4", ""},
    {DataLoop::CaTwoChannel, {25}, "v5 w5", ""},
    // AC voltammetry: four window sums, then the highest and the lowest reading.
    {DataLoop::Acv, {0, 1}, "v5 v5 v5 v5 v2 v2", ""},
    {DataLoop::Ftacv, {0, 1}, "v2", ""},
    // i-t and AC amperometry.
    {DataLoop::It, {0, 1}, "v2", "N"},
    {DataLoop::It, {2}, "v2", ""},
    {DataLoop::It, {4}, "v4", ""},
    {DataLoop::It, {5}, "v5", ""},
    // Open circuit potential - time reads as i-t but polls after every value.
    {DataLoop::Ocpt, {0, 1, 2}, "v2", ""},
    {DataLoop::Ocpt, {4}, "v4", ""},
    {DataLoop::Ocpt, {5}, "v5", ""},
    {DataLoop::ItTwoChannel, {20, 21}, "v2 w2", "N"},
    {DataLoop::ItTwoChannel, {22}, "v2 w2", ""},
    {DataLoop::ItTwoChannel, {23}, "v3 w3", ""},
    {DataLoop::ItTwoChannel, {24}, "v4 w4", ""},
    {DataLoop::ItTwoChannel, {25}, "v5 w5", ""},
    // Pulse amperometry: the mode is an option, the values 5-byte sums with their own counts.
    {DataLoop::Dpa, {0, 1}, "v5:p1 v5:p2", ""},
    {DataLoop::DpaTwoChannel, {0, 1}, "v5:p1 w5:p1 v5:p2 w5:p2", ""},
    {DataLoop::Ddpa, {0, 1}, "v5:p1 v5:p2 v5:p3 v5:p4", ""},
    {DataLoop::Tpa, {0, 1}, "v5:p2", ""},
    {DataLoop::TpaTwoChannel, {0, 1}, "w5:p2 v5:p2", ""},
    // Sweep-step functions: 14 records the auxiliary signal beside the current.
    {DataLoop::SsfSweep, {1}, "v2", "AN"},
    {DataLoop::SsfSweep, {2}, "v2", "R"},
    {DataLoop::SsfSweep, {4}, "v4", "R"},
    {DataLoop::SsfSweep, {14}, "v4 w4", "R"},
    {DataLoop::SsfStep, {1}, "v2", "AN"},
    {DataLoop::SsfStep, {3}, "v3", ""},
    {DataLoop::SsfStep, {4}, "v4", ""},
    {DataLoop::SsfStep, {14}, "v4 w4", ""},
    {DataLoop::Step, {1}, "v2", "N"},
    {DataLoop::Step, {3}, "v3", "N"},
    {DataLoop::Step, {4}, "v4", "N"},
    // Chronopotentiometry and stripping: a status byte before each record.
    {DataLoop::Cp, {1}, "st ig v2", "N"},
    {DataLoop::Cp, {2}, "st v2", "N"},
    {DataLoop::Cp, {3}, "st v3", "N"},
    {DataLoop::Cp, {4}, "st v4", "N"},
    {DataLoop::CpTwoChannel, {11, 16}, "st ig v2 w2", "N"},
    {DataLoop::CpTwoChannel, {13, 18}, "st v3 w3", "N"},
    {DataLoop::CpTwoChannel, {14, 19}, "st v4 w4", "N"},
    // Current ramp and current steps: one value, no status byte.
    {DataLoop::Cpcr, {1, 2}, "v2", ""},
    {DataLoop::Cpcr, {3}, "v3", ""},
    {DataLoop::Cpcr, {4}, "v4", ""},
    {DataLoop::Istep, {1, 2}, "v2", "N"},
    {DataLoop::Istep, {3}, "v3", "N"},
    {DataLoop::Istep, {4}, "v4", "N"},
    {DataLoop::Ecn, {5}, "v5", ""},
    {DataLoop::EcnTwoChannel, {5}, "v5 w5", ""},
    {DataLoop::Be, {3}, "v3", ""},
    {DataLoop::Be, {4}, "v4", ""},
    {DataLoop::Be, {5}, "v5", ""},
    {DataLoop::BeAutoSensitivity, {3}, "s v3", ""},
    {DataLoop::BeAutoSensitivity, {4}, "s v4", ""},
    {DataLoop::BeAutoSensitivity, {5}, "s v5", ""},
    // Surface interrogation: the sweep as CV, the transient as CA.
    {DataLoop::SisecmSweep, {2}, "v2", "R"},
    {DataLoop::SisecmSweep, {4}, "v4", "R"},
    {DataLoop::SisecmSweep, {5}, "v5", "R"},
    {DataLoop::SisecmStep, {3}, "v3", "N"},
    {DataLoop::SisecmStep, {4}, "v4", "N"},
    {DataLoop::SisecmStep, {5}, "v5", "N"},
    {DataLoop::Smpl, {2}, "v3", "N"},
    {DataLoop::LvdtSine, {0}, "v5 v5 v5 v5 v2 v2", ""},
};

// The loops that send no mode: one layout whatever the mode word holds.
const Row kFixed[] = {
    {DataLoop::Hmv, {}, "v5 v5 ov", ""},
    {DataLoop::Ipad, {}, "v2 v2 v4", "N"},
    {DataLoop::Lvdt, {}, "v5 v5", ""},
};

std::string Describe(const DataModeLayout& l)
{
    std::string s;
    for (int k = 0; k < l.count; ++k) {
        const DataValue& v = l.values[static_cast<size_t>(k)];
        if (!s.empty()) s += ' ';
        switch (v.kind) {
        case DataValueKind::Value:
            s += (v.channel == 2 ? 'w' : 'v') + std::to_string(v.bytes);
            if (v.divisor) s += ":p" + std::to_string(v.divisor);
            break;
        case DataValueKind::Sensitivity: s += v.channel == 2 ? "t" : "s"; break;
        case DataValueKind::Status: s += "st"; break;
        case DataValueKind::Ignored: s += "ig"; break;
        case DataValueKind::Overflow: s += "ov"; break;
        }
        if (v.kind != DataValueKind::Value && v.bytes != 1) s += "(" + std::to_string(v.bytes) + " bytes)";
    }
    return s;
}

void ExpectRow(const Row& row, int mode)
{
    SCOPED_TRACE("loop " + std::to_string(static_cast<int>(row.loop)) + " mode " + std::to_string(mode));
    DataModeLayout l;
    ASSERT_TRUE(DataModeLayoutOf(row.loop, mode, &l));
    EXPECT_EQ(Describe(l), row.values);
    const std::string flags = row.flags;
    EXPECT_EQ(l.repeated, flags.find('R') != std::string::npos);
    EXPECT_EQ(l.afterSweep, flags.find('A') != std::string::npos);
    EXPECT_EQ(l.polls, flags.find('N') == std::string::npos);
    // Values of 3 bytes and more are sums of conversions.
    const std::string v = row.values;
    const bool sums = v.find("v3") != std::string::npos || v.find("v4") != std::string::npos ||
                      v.find("v5") != std::string::npos || v.find("w3") != std::string::npos ||
                      v.find("w4") != std::string::npos || v.find("w5") != std::string::npos;
    EXPECT_EQ(l.sums, sums);
    // The group's length on the wire: the digits of the notation, one byte for every other token.
    size_t bytes = 0;
    std::istringstream tokens(v);
    for (std::string t; tokens >> t;) bytes += (t[0] == 'v' || t[0] == 'w') ? static_cast<size_t>(t[1] - '0') : 1;
    EXPECT_EQ(DataGroupBytes(l), bytes);
}

TEST(DataModeTable, EveryRowAsTheProtocolGivesIt)
{
    for (const Row& row : kTable)
        for (int mode : row.modes) ExpectRow(row, mode);
}

TEST(DataModeTable, ModesOutsideTheTableAreRefused)
{
    std::set<std::pair<int, int>> listed;
    std::set<int> loops;
    for (const Row& row : kTable) {
        loops.insert(static_cast<int>(row.loop));
        for (int mode : row.modes) listed.insert({static_cast<int>(row.loop), mode});
    }
    for (int loop : loops)
        for (int mode = -1; mode <= 100; ++mode) {
            if (listed.count({loop, mode})) continue;
            EXPECT_FALSE(DataModeLayoutOf(static_cast<DataLoop>(loop), mode, nullptr))
                << "loop " << loop << " mode " << mode;
        }
}

TEST(DataModeTable, LoopsWithoutAModeReadOneFormat)
{
    for (const Row& row : kFixed)
        for (int mode : {0, 1, 5, 14, 99}) ExpectRow(row, mode);
}

TEST(DataModeTable, EveryLoopIsInTheTable)
{
    // A loop added to the enumeration without a row here would go untested.
    std::set<int> seen;
    for (const Row& row : kTable) seen.insert(static_cast<int>(row.loop));
    for (const Row& row : kFixed) seen.insert(static_cast<int>(row.loop));
    for (int loop = 0; loop <= static_cast<int>(DataLoop::Smpl); ++loop) EXPECT_TRUE(seen.count(loop)) << loop;
}

} // namespace
} // namespace qrx

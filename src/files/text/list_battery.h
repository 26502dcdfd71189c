// The battery test listing of a chronopotentiometry record ("CP for Battery Test"): one row
// per listed point with the running time, the potential, the step and cycle numbers, the
// applied current and the charge and discharge capacities (Ah) and energies (Wh); the ends of
// the charge and discharge steps ("turns") found from the potential curve, or from the sign
// of the recorded current with a second channel; after the rows a summary per turn and a
// summary per cycle.
//
// The data section owns one for the whole section: SetUp when the head is written (without
// a head the pass starts from zeros: step 0, cycle 0, discharge), Row for each listed point,
// Summaries after the row loop. The turn tables grow with the turns found.
#pragma once

#include <cstdint>
#include <vector>

namespace qrx {

class CListData;

class CBatteryListing {
public:
    explicit CBatteryListing(CListData& list) : l_(list) {}

    // The state the head sets: step 1, cycle 1, the state and current of the initial
    // direction, the hold point counts when the holds were recorded.
    void SetUp();
    // The row of point i into the listing's line; hold rows found at a turn are emitted here.
    // false: this point gets no row (hold rows were written in its place).
    bool Row(int i);
    // The two summary tables.
    void Summaries();

    struct Turn {
        int step = 0, cycle = 0;
        float time = 0, current = 0, slope = 0;
        float qc = 0, qd = 0, wc = 0, wd = 0, potential = 0;
    };
    const std::vector<Turn>& Turns() const { return turns_; }

private:
    bool TurnTest(int i) const;
    void HoldRows(int count, bool high);
    void Record(bool fromDischarge);
    void FormatRow();

    CListData& l_;
    std::vector<Turn> turns_;
    int step_ = 0, cycle_ = 0, state_ = 0;
    int holdHigh_ = 0, holdLow_ = 0;
    int64_t hold_ = 0; // next hold current, behind the n points
    double u_ = 0, time_ = 0, qc_ = 0, qd_ = 0, wc_ = 0, wd_ = 0, p_ = 0, v_ = 0;
};

} // namespace qrx

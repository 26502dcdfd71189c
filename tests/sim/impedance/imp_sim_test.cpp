#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sim/impedance/imp_element.h"
#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

class ImpSimTest : public ::testing::Test {
protected:
    testing_support::RecordingHost host;
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();

    int Add(int command)
    {
        sim->m_nPendingCommand = command;
        return sim->AddElement();
    }
};

TEST_F(ImpSimTest, ConstructionGivesAnEmptyCircuitWithDefaults)
{
    EXPECT_EQ(sim->m_nElements, 2);
    EXPECT_EQ(sim->m_nWires, 0);
    EXPECT_EQ(sim->m_elements[1].m_nX, 300);
    EXPECT_EQ(sim->m_elements[2].m_nX, 9600);
    EXPECT_EQ(sim->m_elements[2].m_nY, 5000);
    EXPECT_EQ(sim->m_elements[7].m_fLower[0], 1e20f);
    EXPECT_EQ(sim->m_elements[7].m_fUpper[0], 1e-20f);
    EXPECT_EQ(sim->m_elements[7].m_fValue[1], 0.5f);
    EXPECT_EQ(sim->m_fLowFreq, 0.01f);
    EXPECT_EQ(sim->m_fHighFreq, 1000.0f);
    EXPECT_EQ(sim->m_fPerDecade, 12.0f);
    EXPECT_EQ(sim->m_fBestError, 1e20f);
}

TEST_F(ImpSimTest, PlacedElementsTakeTheirTypeDefaults)
{
    struct Want {
        int command;
        const char* name;
        int type, params, free;
        float p0, p1;
        bool p1Fixed;
    };
    const Want wants[] = {
        {6, "R", 1, 1, 1, 1.0f, 0, false},       {7, "C", 2, 1, 1, 1e-6f, 0, false},
        {8, "L", 3, 1, 1, 0.001f, 0, false},     {9, "W", 4, 1, 1, 1e-4f, 0, false},
        {10, "Q", 5, 2, 1, 1e-4f, 0.5f, true},   {31, "CC", 6, 3, 2, 1000, 0.5f, true},
        {32, "CD", 7, 3, 2, 1000, 0.5f, true},   {33, "OFD", 8, 2, 2, 1e-4f, 0.5f, false},
        {34, "FD", 9, 2, 2, 1e-4f, 0.5f, false}, {35, "GI", 10, 2, 2, 1e-4f, 0.5f, false},
    };
    for (const Want& w : wants) {
        sim->ClearCircuit();
        ASSERT_EQ(Add(w.command), 1) << w.name;
        const CImpElement& e = sim->m_elements[3];
        EXPECT_EQ(e.Name(), w.name);
        EXPECT_EQ(e.m_nType, w.type);
        EXPECT_EQ(e.m_nParams, w.params) << w.name;
        EXPECT_EQ(e.m_nFree, w.free) << w.name;
        EXPECT_EQ(e.m_fValue[0], w.p0) << w.name;
        EXPECT_EQ(e.m_fValue[1], w.p1) << w.name;
        EXPECT_EQ(e.m_bFixed[1], w.p1Fixed ? 1 : 0) << w.name;
        if (w.p1Fixed) {
            EXPECT_EQ(e.m_fLower[1], w.p1);
            EXPECT_EQ(e.m_fUpper[1], w.p1);
            EXPECT_EQ(sim->m_fSavedValue[3][1], w.p1);
        }
        EXPECT_EQ(e.m_nLeftCount + e.m_nRightCount, 0);
    }
}

TEST_F(ImpSimTest, AddingRefusesOtherCommandsAndAFullCircuit)
{
    EXPECT_EQ(Add(11), 0);
    EXPECT_EQ(sim->m_nPendingCommand, 0);
    EXPECT_EQ(sim->m_nElements, 2);
    for (int k = 0; k < 17; ++k) ASSERT_EQ(Add(6), 1);
    EXPECT_EQ(sim->m_nElements, 19);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(Add(6), 0);
    EXPECT_EQ(sim->m_nElements, 19);
    EXPECT_EQ(host.LastCaption(), "Inform");
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(ImpSimTest, ResetBoundsFollowsTheTypeTable)
{
    struct Want {
        int type, params;
        float lo[3], hi[3];
    };
    const Want wants[] = {
        {IMP_R, 1, {0.001f}, {1e12f}},
        {IMP_C, 1, {1e-12f}, {1.0f}},
        {IMP_Q, 2, {1e-12f, 1e-4f}, {1e12f, 0.9999f}},
        {IMP_CD, 3, {0.001f, 1e-4f, 1e-4f}, {1e12f, 0.9999f, 9.9999f}},
        {IMP_FD, 2, {1e-12f, 1e-6f}, {1e12f, 1000.0f}},
        {IMP_GI, 2, {1e-12f, 1e-12f}, {1e12f, 1e12f}},
    };
    for (const Want& w : wants) {
        sim->m_elements[5].m_nType = w.type;
        sim->m_elements[5].m_nParams = 0;
        sim->ResetBounds(5);
        EXPECT_EQ(sim->m_elements[5].m_nParams, w.params);
        for (int p = 0; p < w.params; ++p) {
            EXPECT_EQ(sim->m_elements[5].m_fLower[p], w.lo[p]) << w.type << " p" << p;
            EXPECT_EQ(sim->m_elements[5].m_fUpper[p], w.hi[p]) << w.type << " p" << p;
        }
    }
    sim->m_elements[5].m_nType = IMP_TERMINAL_LEFT;
    sim->m_elements[5].m_nParams = 4;
    sim->ResetBounds(5);
    EXPECT_EQ(sim->m_elements[5].m_nParams, 4);
}

TEST_F(ImpSimTest, UndoRing)
{
    // Only the terminals: nothing is pushed.
    sim->PushUndo();
    EXPECT_EQ(sim->m_undo[0].circuit.m_nElements, 2);

    Add(6);
    sim->m_strFileName = "one.imp";
    sim->PushUndo();
    Add(7);
    sim->m_strFileName = "two.imp";
    sim->PushUndo();
    EXPECT_EQ(sim->m_nUndoPos, 0);
    EXPECT_EQ(sim->m_nUndoType, IMP_R);

    // Undo from P = 0 restores snapshot 1, Redo then snapshot 0.
    ASSERT_EQ(sim->UndoRedo(1), 1);
    EXPECT_EQ(sim->m_nElements, 3);
    EXPECT_EQ(sim->m_strFileName, "one.imp");
    ASSERT_EQ(sim->UndoRedo(0), 1);
    EXPECT_EQ(sim->m_nElements, 4);
    EXPECT_EQ(sim->m_strFileName, "two.imp");
    EXPECT_EQ(sim->UndoRedo(0), 0);
    EXPECT_EQ(host.beeps, 1);

    // Back through both snapshots to the emptied one, and no further.
    ASSERT_EQ(sim->UndoRedo(1), 1);
    ASSERT_EQ(sim->UndoRedo(1), 1);
    EXPECT_EQ(sim->m_nElements, 2);
    EXPECT_EQ(sim->UndoRedo(1), 0);
    EXPECT_EQ(host.beeps, 2);
}

TEST_F(ImpSimTest, UndoRingDropsTheOldestAndRepairsZeroSecondValues)
{
    Add(9); // Warburg, type 4
    for (int k = 0; k < 52; ++k) {
        sim->m_elements[3].m_nX = k;
        sim->m_elements[3].m_fValue[1] = 0;
        sim->PushUndo();
    }
    EXPECT_EQ(sim->m_undo[50].circuit.m_elements[3].m_nX, 1); // push 0 dropped
    for (int k = 0; k < 50; ++k) ASSERT_EQ(sim->UndoRedo(1), 1);
    EXPECT_EQ(sim->m_nUndoPos, 50);
    EXPECT_EQ(sim->m_elements[3].m_nX, 1);
    EXPECT_EQ(sim->m_elements[3].m_fValue[1], 0.5f);
    EXPECT_EQ(sim->UndoRedo(1), 0);

    sim->ClearUndo();
    EXPECT_EQ(sim->m_nUndoPos, 0);
    EXPECT_EQ(sim->m_undo[3].circuit.m_nElements, 2);
    EXPECT_EQ(sim->m_undo[3].circuit.m_elements[3].m_nType, 0);
}

TEST_F(ImpSimTest, DataFileCircuitIsRepairedAndStartsTheUndoRing)
{
    ImpCircuit c;
    c.Clear();
    c.m_nElements = 4;
    PlaceElement(c.m_elements[3], IMP_R);
    c.m_elements[3].m_nParams = 0;
    c.m_elements[3].m_szName[10] = 'T';
    PlaceElement(c.m_elements[4], IMP_CC);
    c.m_elements[4].m_nParams = 0;
    c.m_elements[4].m_fValue[0] = 250;
    sim->m_bOwnSettings = 1;
    sim->m_nPendingCommand = 7;
    ASSERT_EQ(sim->TakeDataFileCircuit(c), 1);
    EXPECT_EQ(sim->m_elements[3].m_nParams, 1);
    EXPECT_EQ(sim->m_elements[3].m_nFree, 0);
    EXPECT_EQ(sim->m_elements[3].m_bFixed[0], 1);
    EXPECT_EQ(sim->m_elements[3].m_szName[10], 0);
    EXPECT_EQ(sim->m_elements[4].m_nParams, 3);
    EXPECT_EQ(sim->m_elements[4].m_nFree, 3);
    EXPECT_EQ(sim->m_fSavedValue[4][0], 250.0f);
    EXPECT_EQ(sim->m_bOwnSettings, 0);
    EXPECT_EQ(sim->m_nPendingCommand, 0);
    EXPECT_EQ(sim->m_undo[0].circuit.m_nElements, 4);

    c.m_nElements = 21;
    EXPECT_EQ(sim->TakeDataFileCircuit(c), 0);
    EXPECT_EQ(sim->m_nElements, 4);
}

TEST(ImpRecords, SlotsKeepTheFirst216Bytes)
{
    CImpElement e;
    ClearElement(e);
    PlaceElement(e, IMP_GI);
    e.m_nRightCount = 7;
    for (int k = 1; k <= 7; ++k) e.m_nRight[k] = -k;
    e.m_nLeftCount = 1;
    e.m_nLeft[1] = 9;
    uint8_t full[kImpElementBytes] = {};
    uint8_t slot[kImpOldElementBytes] = {};
    StoreElementRecord(e, full);
    StoreElementSlot(e, slot);
    EXPECT_EQ(std::memcmp(full, slot, kImpOldElementBytes), 0);

    CImpElement back;
    LoadElementRecord(full, back);
    EXPECT_EQ(back, e);
    CImpElement fromSlot;
    LoadElementSlot(slot, fromSlot);
    EXPECT_EQ(fromSlot.m_nRightCount, 7);
    EXPECT_EQ(fromSlot.m_nRight[4], -4);
    EXPECT_EQ(fromSlot.m_nRight[5], 0); // only slots 0..4 travel

    CImpWire w;
    w.m_nFrom = 5;
    w.m_nTo = -2;
    w.m_nPoints = 3;
    for (int k = 0; k < kImpWirePoints; ++k) {
        w.m_nPx[k] = 10 * k;
        w.m_nPy[k] = -k;
    }
    uint8_t wire[kImpWireBytes];
    StoreWireRecord(w, wire);
    CImpWire wb;
    LoadWireRecord(wire, wb);
    EXPECT_EQ(wb, w);
}

} // namespace
} // namespace qrx

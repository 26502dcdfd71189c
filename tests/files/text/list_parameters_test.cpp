// The listing's parameter section: the lines of every technique, checked against lists
// written by hand, and the conditions of single lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "files/text/list_data.h"
#include "link/protocol_constants.h"

namespace qrx {
namespace {

// Renders the parameter section of a listing and compares it line by line with expected text. A
// fixture derived from the listing class fills in the parameters and captures the section as a
// string, which is cut at each CR LF into lines. Expected lines come either from a table of texts
// by line kind, picked by a hand-written list of kinds, or from literal lists. Tests adjust fields
// after construction and before rendering, so the order matters. A closing CR LF adds no extra
// entry, while a blank line does, so the final empty string in the expected lists stands for a
// real blank line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        // The search starts at the current position, so two CR LF pairs in a row give an empty
        // string for the blank line between them: "a\r\n\r\n" becomes "a" and "".
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // Text after the last CR LF is kept as a line of its own, so an unterminated line
            // still shows up in a comparison.
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A data set whose every parameter has a value of its own, so that each line shows which
// parameter it printed.
struct ParamListing : CListData {
    // Gives the parameters values that make most line conditions hold, and leaves the rest as the
    // base class set them. A test for another condition overrides single fields afterwards, and
    // the next call of Screen() picks them up.
    explicit ParamListing(int technique) : CListData(8)
    {
        ParamSet& d = m_set;
        // The technique number is held both in the listing and in its parameter set. Both are set
        // together so that the two cannot disagree, whichever one a line condition reads.
        m_iTechnique = d.m_nTechnique = technique;
        d.m_fInitE = -0.2f, d.m_fHighE = 0.8f, d.m_fLowE = -0.6f, d.m_fFinalE = 0.5f, d.m_bFinalE = 1;
        d.m_fScanRate = 0.1f, d.m_fIncrE = 0.004f, d.m_fInitPN = 1, d.m_fSegments = 2;
        d.m_fSampleInterval = 0.001f, d.m_fQuietTime = 2, d.m_fSensitivity = 1e-6f;
        d.m_fPulseWidth = 0.05f, d.m_fPulseWidth2 = 0.06f, d.m_fSampleWidth = 0.0167f, d.m_fPulsePeriod = 0.2f;
        d.m_fRunTime = 40, d.m_fAmplitude = 0.025f, d.m_fFrequency = 15, d.m_fPhase = 45;
        d.m_fHoldTime = 3, d.m_fPreelecE = -0.1f, d.m_bRotateDuringRun = 1, d.m_fRdeRate = 1000;
        d.m_fProbeE = 0.35f, d.m_fProbeEOn = 0.45f, d.m_bElectrodeOn[1] = 1, d.m_fSubtE = 0.15f, d.m_fSubtEOn = 0.25f;
        d.m_bCenterAtOcp = 1, d.m_fCenterE = 0.1234f, d.m_fTolerance = 1024;
        d.m_fCurrent = 1e-5f, d.m_fCurrent2 = -2e-5f, d.m_fEndCurrentRatio = 50;
        d.m_fHighFreq = 100000, d.m_fLowFreq = 0.1f, d.m_fMeasTime = 2;
        // The six counts go to indices 5 to 10 with values 1 to 6. The impedance lines show the
        // offset: "Cycles (1-10Hz)" prints 1 and "Cycles (.1-1Hz)" prints 2.
        for (int k = 0; k < 6; ++k) d.m_fCycles[5 + k] = float(k + 1);
        d.m_fMaxIncr = 5, d.m_fXDistance = 100, d.m_fYDistance = 200, d.m_fIncrDist = 10, d.m_fIncrTime = 0.1f;
        d.m_fWithdrawDist = 50, d.m_nSwitchBy = 1, d.m_nScanDirection = 1, d.m_nLongMove = 0;
        d.m_nImpedanceMode = 1, d.m_nSensIndex = 5, d.m_nSensIndex2 = 3;
        const float e[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        // The zero at index 2, here and in t2, makes steps 3 and 9 untimed, which is what the step
        // lists need to show that such a pair is skipped without renumbering those after it.
        const float t[6] = {1, 2, 0, 4, 5, 6};
        const float e2[6] = {-0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f};
        const float t2[6] = {7, 8, 0, 10, 11, 12};
        const float r[6] = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
        // The second set of six continues the numbering of the first in the multi-step listing:
        // index 0 of m_fStepE2 is E7 = -0.1 and index 5 is E12 = -0.6. The sweep-step and
        // interrogation listings use the same arrays differently, taking initial potentials from
        // m_fStepE2 and final ones from m_fStepTime2.
        for (int k = 0; k < 6; ++k)
            m_fStepE[k] = e[k], m_fStepTime[k] = t[k], m_fStepE2[k] = e2[k], m_fStepTime2[k] = t2[k],
            m_fStepRate[k] = r[k];
        // The entries are running totals, so a segment's size is the difference from the entry
        // before. Segment 2 has 13 - 10 = 3 points and segment 3 has 30 - 13 = 17. Segment 4 has 1
        // and the later ones have none, so the sweep-step listing ends after segment 3.
        const int ends[12] = {10, 13, 30, 31, 31, 31, 31, 31, 31, 31, 31, 31};
        for (int k = 0; k < 12; ++k) m_iSsfSegmentEnd[k] = ends[k];
    }
    // Renders the section in memory and returns its lines. It can be called repeatedly on one
    // fixture, with fields changed in between.
    std::vector<std::string> Screen()
    {
        m_bToScreen = 1;
        // Text from an earlier call must go first, because several tests render the same fixture
        // twice and then look up lines by index.
        m_strScreen.clear();
        WriteParameters();
        return Lines(m_strScreen);
    }
};

// The lines of the fixture by line kind, as the line table states them (kinds whose
// condition fails in the fixture are absent).
const std::map<int, std::string> kFixtureLines = {
    {1, "Init E (V) = -0.2"},
    {2, "High E (V) = 0.8"},
    {3, "High E Limit (V) = 0.8"},
    {5, "Low E Hold Time (s) = 4"},
    {6, "Cathodic Time (s) = 1"},
    {7, "Anodic Time (s) = 2"},
    {8, "Current Switching Polarity = Time"},
    {9, "Low E (V) = -0.6"},
    {10, "Final E (V) = 0.5"},
    {13, "Probe E (V) = 0.35"},
    {14, "Probe E On (V) = 0.45"},
    {15, "Subt. E (V) = 0.15"},
    {16, "Subt. E On (V) = 0.25"},
    {17, "Low E Limit (V) = -0.6"},
    {18, "Final E (V) = 0.5"},
    {19, "Center E (V) = 0.1234"},
    {21, "E1 (V) = 0.1"},
    {22, "t1 (s) = 1"},
    {23, "E2 (V) = 0.2"},
    {24, "t2 (s) = 2"},
    {25, "E3 (V) = 0.3"},
    {26, "t3 (s) = 0"},
    {27, "Te On (s) = 1"},
    {28, "Te Off (s) = 2"},
    {29, "T Sonic (s) = 0"},
    {30, "Incr E (V) = 0.004"},
    {31, "Init P/N = P"},
    {32, "Scan Rate (V/s) = 0.1"},
    {33, "Scan Rate (A/s) = 0.1"},
    {34, "Total Data Points = 1024"},
    {35, "Data Points per Sine = 40"},
    {36, "Segment = 2"},
    {37, "Cycle = 2"},
    {38, "Step = 2"},
    {39, "Sample Interval (V) = 0.001"},
    {40, "Sample Interval (s) = 0.001"},
    {41, "Data Storage Interval (s) = 0.001"},
    {42, "RDE Rate (rpm) = 1000"},
    {43, "RDE Rate (rpm) = 1000"},
    {45, "Hold Time at Ef (sec) = 3"},
    {46, "Quiet Time (sec) = 2"},
    {47, "Sample Width (sec) = 0.0167"},
    {48, "Pulse Width (sec) = 0.05"},
    {49, "1st Pulse Width (sec) = 0.05"},
    {50, "2nd Pulse Width (sec) = 0.06"},
    {51, "Pulse Period (sec) = 0.2"},
    {52, "Step Period (sec) = 0.2"},
    {53, "Sample Period (sec) = 0.2"},
    {54, "Imp SF"},
    {55, "Amplitude (V) = 0.025"},
    {56, "Modul Amplitude (rpm) = 0.025"},
    {57, "Frequency (Hz) = 15"},
    {58, "Modul Frequency (Hz) = 15"},
    {59, "Phase (deg) = 45"},
    {60, "Clean E (V) = 0.1"},
    {61, "Clean T (sec) = 1"},
    {62, "Clean E1 (V) = 0.1"},
    {63, "Clean T1 (s) = 1"},
    {64, "Clean E2 (V) = 0.4"},
    {65, "Clean T2 (s) = 4"},
    {66, "Pulse E1 (V) = 0.2"},
    {67, "Pulse T1 (s) = 2"},
    {68, "Pulse E2 (V) = 0.3"},
    {69, "Pulse T2 (s) = 0"},
    {70, "Pulse E3 (V) = 0.5"},
    {71, "Pulse T3 (s) = 5"},
    {72, "Pulse E4 (V) = 0.6"},
    {73, "Pulse T4 (s) = 6"},
    {74, "Run Time (sec) = 40"},
    {75, "End Current Ratio (%) = 50"},
    {76, "End Current Ratio (%) = 50"},
    {77, "Preelectrolysis E (V) = -0.1"},
    {78, "Preelectrolysis Time (s) = 3"},
    {79, "Current (A) = 1e-5"},
    {80, "Cathodic Current (A) = 1e-5"},
    {81, "Anodic Current (A) = -2e-5"},
    {82, "Initial Current (A) = 1e-5"},
    {83, "Final Current (A) = -2e-5"},
    {86, "High Frequency (Hz) = 1e+5"},
    {87, "Low Frequency (Hz) = 0.1"},
    {88, "Meas Time (sec) = 2"},
    {89, "Cycles (1-10Hz) = 1"},
    {90, "Cycles (.1-1Hz) = 2"},
    {95, "Sensitivity (A/V) = 1e-6"},
    {96, "Sensitivity (A/V) = 1e-6"},
    {98, "Max Incr (um) = 5"},
    {99, "X Distance (um) = 100"},
    {100, "Y Distance (um) = 200"},
    {101, "Incr. Dist. (um) = 10"},
    {102, "Incr. Time (s) = 0.1"},
    {103, "Scan Direction = Y"},
    {104, "Withdraw Dist (um) = 50"},
    {105, "Long Move = X"},
};

// Looks up the kinds in the given order, so the order of lines is checked along with their text,
// and a kind may appear twice. at() throws for a kind that is not in the table, so a mistyped
// number fails the test instead of passing as an empty line.
std::vector<std::string> Expand(std::initializer_list<int> kinds)
{
    std::vector<std::string> out;
    for (const int k : kinds) out.push_back(kFixtureLines.at(k));
    // The section ends with a blank line even when no parameter is listed, so an empty list of
    // kinds expands to one empty string.
    out.push_back("");
    return out;
}

TEST(ListParameters, EveryTechniqueWithSequence)
{
    // The technique's line kinds in order, with those whose condition fails in the fixture
    // (second channel, stripping, preconditioning, zero hold times) left out by hand.
    struct Row {
        int id;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as the rows array they initialize, so a Row must not be copied somewhere that
        // outlives it.
        std::initializer_list<int> kinds;
    };
    // Techniques 27, 29, 31, 32, 33 and 39 have no row, since their numbered or grouped lines do
    // not map to fixed kinds; the next test compares them with literal lists. Technique 42 names
    // kind 46 twice because its quiet time is listed in two places.
    const Row rows[] = {
        {0, {1, 2, 9, 10, 31, 32, 36, 39, 42, 46, 95}},
        {1, {1, 18, 19, 32, 39, 42, 46, 95}},
        {2, {1, 18, 30, 36, 47, 52, 42, 46, 95}},
        {3, {1, 18, 36, 45, 32, 42, 46}},
        {4, {1, 2, 9, 31, 38, 48, 40, 42, 46, 95}},
        {5, {1, 18, 38, 48, 40, 42, 46, 96}},
        {6, {1, 18, 30, 55, 48, 47, 51, 42, 46, 95}},
        {7, {1, 18, 30, 48, 47, 51, 42, 46, 95}},
        {8, {1, 18, 30, 55, 57, 42, 46, 95}},
        {9, {1, 18, 30, 55, 57, 53, 42, 46, 95}},
        {10, {1, 18, 30, 55, 57, 53, 42, 46, 95}},
        {11, {1, 40, 74, 42, 46, 95}},
        {12, {1, 75, 41, 77, 78}},
        {13, {1, 18, 30, 43, 58, 56, 37, 46, 95}},
        {14, {1, 86, 87, 54, 55, 42, 46, 90}},
        {15, {80, 81, 31, 41, 3, 17, 5, 6, 7, 8, 36, 42}},
        {16, {18, 42, 46}},
        {17, {1, 55, 57, 40, 74, 46}},
        {18, {60, 61, 66, 67, 68, 69, 74, 1, 46, 95}},
        {19, {21, 22, 23, 24, 25, 26, 30, 1, 18, 74, 46, 95}},
        {20, {62, 63, 66, 67, 68, 69, 64, 65, 70, 71, 72, 73, 74, 1, 46, 95}},
        {21, {82, 83, 33, 41, 3, 17, 42}},
        {22, {1, 18, 30, 55, 49, 50, 47, 51, 42, 46, 95}},
        {23, {13, 95, 15, 99, 100, 101, 102, 105, 76, 98, 46}},
        {24, {13, 95, 15, 76, 98, 104, 46}},
        {25, {13, 15, 95, 99, 101, 102, 103, 46}},
        {26, {74}},
        {28, {1, 18, 30, 57, 55, 46}},
        {30, {40, 74}},
        {34, {13, 14, 95, 15, 16, 99, 100, 101, 102, 105, 76, 98, 104, 46}},
        {35, {}},
        {36, {79, 27, 28, 29, 37}},
        {37, {40, 74, 95}},
        {38, {39, 57, 59, 95}},
        {40, {55, 57, 40, 53, 95}},
        {41, {1, 18, 57, 55, 34, 35, 36, 42, 46, 95}},
        {42, {13, 15, 46, 39, 46, 79, 98, 95}},
        {43, {80, 81, 31, 41, 3, 17, 5, 6, 7, 8, 36, 42}},
        {44, {1, 40, 74, 57, 55, 46, 95}},
    };
    for (const Row& r : rows) {
        // A new fixture for each row keeps one technique's state out of the next. The message
        // after the comparison names the technique, which the bare line lists would not tell.
        ParamListing l(r.id);
        EXPECT_EQ(l.Screen(), Expand(r.kinds)) << "technique " << r.id;
    }
}

TEST(ListParameters, StepListsSweepStepAndInterrogationBlocks)
{
    // Steps 1 to 6 as techniques 29 and 33 both list them. There is no E3 or T3, because the time
    // at index 2 is 0.
    const std::vector<std::string> e1to6 = {"E1 (V) = 0.1", "T1 (s) = 1", "E2 (V) = 0.2", "T2 (s) = 2",
                                            "E4 (V) = 0.4", "T4 (s) = 4", "E5 (V) = 0.5", "T5 (s) = 5",
                                            "E6 (V) = 0.6", "T6 (s) = 6"};
    // Takes the first list by value, so appending changes a copy and e1to6 can be used again for
    // technique 33.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Multi-potential steps: step 3 (time 0) and step 9 left out, steps 4 and 10 still listed.
    std::vector<std::string> want =
        join(e1to6, {"E7 (V) = -0.1", "T7 (s) = 7", "E8 (V) = -0.2", "T8 (s) = 8", "E10 (V) = -0.4", "T10 (s) = 10",
                     "E11 (V) = -0.5", "T11 (s) = 11", "E12 (V) = -0.6", "T12 (s) = 12", "Cycle = 2",
                     "Sample Interval (s) = 0.001", "RDE Rate (rpm) = 1000", "Quiet Time (sec) = 2",
                     "Sensitivity (A/V) = 1e-6", ""});
    EXPECT_EQ(ParamListing(29).Screen(), want);

    want = {"E1 (V) = 0.1",
            "T1 (s) = 1",
            "E2 (V) = 0.2",
            "T2 (s) = 2",
            "Smpl Width 2 (s) = 0.02",
            "E4 (V) = 0.4",
            "T4 (s) = 4",
            "Smpl Width 4 (s) = 0.04",
            "E5 (V) = 0.5",
            "T5 (s) = 5",
            "E6 (V) = 0.6",
            "T6 (s) = 6",
            "Smpl Width 6 (s) = 0.06",
            "Cycle = 2",
            "RDE Rate (rpm) = 1000",
            "Quiet Time (sec) = 2",
            "Sensitivity (A/V) = 1e-6",
            ""};
    // Technique 31 adds a sample width after the even steps, taken from the rate array at the
    // step's own index: step 2 prints m_fStepRate[1] = 0.02 and step 6 prints m_fStepRate[5] =
    // 0.06. The second set of six steps is not listed.
    EXPECT_EQ(ParamListing(31).Screen(), want);

    want = {"i1 (V) = 0.1",
            "T1 (s) = 1",
            "i2 (V) = 0.2",
            "T2 (s) = 2",
            "i4 (V) = 0.4",
            "T4 (s) = 4",
            "i5 (V) = 0.5",
            "T5 (s) = 5",
            "i6 (V) = 0.6",
            "T6 (s) = 6",
            "Cycle = 2",
            "Sample Interval (s) = 0.001",
            "RDE Rate (rpm) = 1000",
            ""};
    // Technique 32 prints the same step values under "i" labels and ends after the rotation rate,
    // with no quiet time or sensitivity line.
    EXPECT_EQ(ParamListing(32).Screen(), want);

    EXPECT_EQ(ParamListing(33).Screen(),
              join(e1to6, {"Cycle = 2", "Quiet Time (sec) = 2", "Sensitivity (A/V) = 1e-6", ""}));

    // Sweep-step functions: segment 2 holds 3 points and is left out.
    want = {"",
            "Segment = 1",
            "Init E (V) = -0.1",
            "Final E (V) = 7",
            "Scan Rate (V/s) = 0.01",
            "",
            "Segment = 3",
            "Init E (V) = -0.2",
            "Final E (V) = 8",
            "Scan Rate (V/s) = 0.02",
            "",
            "Sweep Smpl Int (V) = 0.001",
            "Step Smpl Int (s) = 40",
            "RDE Rate (rpm) = 1000",
            "Quiet Time (sec) = 2",
            "Sensitivity (A/V) = 1e-6",
            ""};
    // Sweeps are the odd segments and take their values by pair: segment 1 uses index 0 (-0.1, 7,
    // 0.01) and segment 3 uses index 1 (-0.2, 8, 0.02). The step sample interval of 40 comes from
    // the run time field.
    EXPECT_EQ(ParamListing(27).Screen(), want);
    // A step segment of more than 3 points lists its step lines.
    ParamListing ssf(27);
    // Moving the end of segment 2 from 13 to 20 gives it 20 - 10 = 10 points, enough for its lines
    // to appear.
    ssf.m_iSsfSegmentEnd[1] = 20;
    const std::vector<std::string> lines = ssf.Screen();
    const std::vector<std::string> step = {"", "Segment = 2", "Step E (V) = 0.1", "Step Time (s) = 1"};
    // Segment 1 fills indices 0 to 4, counting its leading blank line, so the block for segment 2
    // starts at index 5 with a blank line of its own. Its potential and time come from index 0 of
    // the first step arrays.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 9), step);

    // Surface interrogation: substrate step (direction 1), probe sweep (mode 0).
    want = {"Substrate Step:",        "Init E (V) = -0.1",        "Final E (V) = 7",
            "Pulse Width (s) = 0.05", "Smpl Interval = 1",        "Segment = 2",
            "Quiet Time (s) = 2",     "Sensitivity (A/V) = 1e-6", " ",
            "Probe Sweep:",           "Init E (V) = -0.2",        "Final E (V) = 8",
            "Scan Rate (V/s) = 0.02", "Smpl Interval = 0.0167",   "Segment = 2",
            "Quiet Time (s) = 40",    "Sensitivity (A/V) = 1e-4", ""};
    // The substrate block reads index 0 of the second step arrays and the probe block index 1. The
    // line between them is a single space, not an empty string, so it must be compared as such.
    EXPECT_EQ(ParamListing(39).Screen(), want);
    ParamListing other(39);
    // With direction 2 the substrate block and its separator line both go, and the probe block
    // comes first. Mode 1 turns the sweep into a step: the potentials stay the same, but the
    // second pulse width, 0.06, replaces the scan rate.
    other.m_set.m_nScanDirection = 2;
    other.m_iProbeMode = 1;
    want = {"Probe Step:",
            "Init E (V) = -0.2",
            "Final E (V) = 8",
            "Pulse Width (s) = 0.06",
            "Smpl Interval = 2",
            "Segment = 2",
            "Quiet Time (s) = 40",
            "Sensitivity (A/V) = 1e-4",
            ""};
    EXPECT_EQ(other.Screen(), want);
}

TEST(ListParameters, ModelDependentLines)
{
    // Impedance on model Lx00: measuring time and the cycles from 1-10 Hz on.
    ParamListing lx(14);
    lx.m_iSetupModel = kModelNumberLx00;
    // Compared with the technique 14 row of the main table, kind 54 is gone and kinds 88 and 89
    // come in before 90.
    EXPECT_EQ(lx.Screen(), Expand({1, 86, 87, 55, 42, 46, 88, 89, 90}));
    // Potentiometric stripping on a Wk model lists the current.
    ParamListing wk(16);
    wk.m_iSetupModel = kModelNumberWk60;
    EXPECT_EQ(wk.Screen(), Expand({18, 79, 42, 46}));
}

TEST(ListParameters, EdgeCases)
{
    // Sensitivity of a cyclic voltammogram with automatic sensitivity: none when slow.
    ParamListing slow(0);
    slow.m_set.m_bAutoSensitivity = 1;
    slow.m_set.m_fScanRate = 0.005f;
    std::vector<std::string> lines = slow.Screen();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Auto Sens"), 0);
    // The full listing has 11 kinds and the closing blank line, 12 entries in all. A size of 11
    // shows that the ordinary sensitivity line is missing too, not just "Auto Sens".
    EXPECT_EQ(lines.size(), 11u);
    ParamListing fast(0);
    fast.m_set.m_bAutoSensitivity = 1;
    lines = fast.Screen();
    // At the fixture's scan rate of 0.1 the automatic entry takes the place of the sensitivity
    // line, at index 10.
    EXPECT_EQ(lines.at(10), "Auto Sens");

    // Staircase with one segment: no segment line.
    ParamListing scv(2);
    scv.m_set.m_fSegments = 1;
    EXPECT_EQ(scv.Screen(), Expand({1, 18, 30, 47, 52, 42, 46, 95}));

    // Chronocoulometry with a charge range.
    ParamListing cc(5);
    cc.m_set.m_nSensIndex = 13;
    // The sensitivity is the eighth line of technique 5, hence index 7. The fixture's index 5
    // prints it in A/V, while the indices 13 and 20 used here switch the unit to C/V.
    EXPECT_EQ(cc.Screen().at(7), "Sensitivity (C/V) = 1e-7");
    cc.m_set.m_nSensIndex = 20;
    EXPECT_EQ(cc.Screen().at(7), "Sensitivity (C/V) = 1e-6");

    // iR compensation closes the section; without compensation the uncompensated value is
    // not listed.
    ParamListing ir(35);
    // Technique 35 lists no parameters of its own, so the compensation lines stand alone before
    // the closing blank line. They keep one decimal, as in 10.0, where other lines print whole
    // numbers without one.
    ir.m_set.m_fIrCompR = 95.5f;
    ir.m_set.m_fIrCompDiffR = 10.0f;
    EXPECT_EQ(ir.Screen(), (std::vector<std::string>{"Comp R (ohm) = 95.5", "UC R (ohm) = 10.0", ""}));
    // The uncompensated value is still 10 here, so its line disappears because of the zero
    // compensation alone.
    ir.m_set.m_fIrCompR = 0;
    EXPECT_EQ(ir.Screen(), (std::vector<std::string>{""}));

    // Second channel: the second potential and its sensitivity.
    ParamListing ca(4);
    ca.m_set.m_bSecondChannel = 1;
    ca.m_set.m_fSensitivity2 = 1e-7f;
    lines = ca.Screen();
    // Technique 4 has ten lines of its own, at indices 0 to 9, so the second channel starts at 10.
    EXPECT_EQ(lines.at(10), "2nd E (V) = 0.2");
    EXPECT_EQ(lines.at(11), "Sens 2 (A/V) = 1e-7");
    // In this mode the second potential is not listed, and the sensitivity moves up from index 11
    // to 10.
    ca.m_iE2Mode = 3;
    EXPECT_EQ(ca.Screen().at(10), "Sens 2 (A/V) = 1e-7");

    // Stripping: deposition lines, the charge only when above 0.
    ParamListing lsv(1);
    lsv.m_bStripping = 1;
    lsv.m_set.m_bDepositionE = 1;
    lsv.m_set.m_fDepositionE = -1.2f;
    lsv.m_set.m_fDepositionTime = 60;
    lines = lsv.Screen();
    // The deposition lines go in just before the quiet time, which moves from index 6 to 8. A
    // charge above 0 then takes index 8 itself.
    EXPECT_EQ(lines.at(6), "Deposition E (V) = -1.2");
    EXPECT_EQ(lines.at(7), "Deposition Time (sec) = 60");
    EXPECT_EQ(lines.at(8), "Quiet Time (sec) = 2");
    lsv.m_set.m_fDepositionCharge = 0.002f;
    EXPECT_EQ(lsv.Screen().at(8), "Deposition Charge (C) = 0.002");

    // Preconditioning pairs with a time above 0 only.
    ParamListing pre(3);
    pre.m_set.m_bPrecondition = 1;
    // The printed number is the array index plus one, so the pair at index 2 stays "E3" although
    // pair 2 is absent. The block starts at index 6, where the quiet time would otherwise stand.
    pre.m_set.m_fPrecondE[0] = 0.3f, pre.m_set.m_fPrecondT[0] = 5;
    pre.m_set.m_fPrecondE[2] = -0.3f, pre.m_set.m_fPrecondT[2] = 6;
    lines = pre.Screen();
    const std::vector<std::string> block = {"Precond E1 (V) = 0.3", "Precond T1 (sec) = 5", "Precond E3 (V) = -0.3",
                                            "Precond T3 (sec) = 6"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 10), block);

    // Selectors outside their values write no line.
    ParamListing cp(15);
    cp.m_set.m_nSwitchBy = 2;
    // Kind 8 alone drops out of the technique 15 list; the lines around it keep their order.
    EXPECT_EQ(cp.Screen(), Expand({80, 81, 31, 41, 3, 17, 5, 6, 7, 36, 42}));

    // A linear sweep listed to a file with DigiSim on has no parameter section, not even
    // the empty line; the screen keeps it.
    ParamListing digi(1);
    digi.m_bDigiSim = 1;
    // The eight lines of technique 1 and the closing blank line give 9 entries, so DigiSim leaves
    // the screen listing at full length.
    EXPECT_EQ(digi.Screen().size(), 9u);
    const std::string path = ::testing::TempDir() + "qrx_list_parameters_digisim.txt";
    digi.m_strOutFile = path;
    // The section is switched on explicitly, so an empty file can be put down to the DigiSim
    // condition and not to a section that was never requested.
    digi.m_bParameters = 1;
    ASSERT_EQ(digi.WriteToFile(), 1);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The first read must already hit the end of the file; a lone blank line would return a
    // carriage return instead.
    EXPECT_EQ(std::fgetc(f), EOF);
    // The file is closed before it is removed, because Windows does not delete a file that is
    // still open this way.
    std::fclose(f);
    std::remove(path.c_str());
}

} // namespace
} // namespace qrx

// The filter and gain model: the worked cases as one table (expected values worked out by hand
// from the rules), and a sweep over every technique id and decades of every timing input that
// holds the clamps and the stage bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cell/filter_calc.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// Checks how CFilterCalc turns technique, timing and sensitivity inputs into gain stages and
// filter codes. A table pairs a setup function with the results it should give, shorter tests pin
// manual choices, the second channel and the logarithm helpers, and a sweep holds general rules
// over many inputs. ChooseGainStages runs before stages, gain flags or automatic filters are read,
// because it writes the first two into the object. The i/E choosers also leave a relation in the
// object beside the code they return, so that member is read after the call.
struct Expect {
    // A value of -1 leaves the result unchecked, and since the checks ask for >= 0, an expected 0
    // is still compared, as for a cleared gain flag.
    int stage1 = -1, a1 = -1, b1 = -1, c1 = -1;
    int stage2 = -1;
    int module2 = -1;
    int potential = -1, signal = -1;
    // The relation is compared only when ie is given, so a case sets the two together.
    int ie = -1, relation = -1;   // automatic i/E of channel 1 (or manual with sel1)
    // This pair is filled by ManualIeFilter2, so a case using it must also set m_nIeFilterSel2.
    int ie2 = -1, relation2 = -1; // channel 2
    // Exponents may be negative (-1 and -2 occur below), so the unchecked mark has to lie outside
    // that range.
    int exponent = 999;
};

struct Case {
    const char* name;
    // Setups that start from Cv replace the whole object, so their other inputs must be assigned
    // after that call or they would be lost.
    std::function<void(CFilterCalc&)> in;
    Expect out;
};

// Inputs not set here keep the defaults of CFilterCalc. With the gain mode untouched, channel 1
// starts one stage above its index: index 6 gives stage 7.
CFilterCalc Cv(float rate, int index)
{
    CFilterCalc f;
    f.m_nTechnique = TECH_CV;
    f.m_fScanRate = rate;
    f.m_nSensIndex1 = index;
    return f;
}

TEST(FilterCalc, WorkedCasesAndTimeScales)
{
    // Designated initialisers must follow the member order of Expect, and members left out keep
    // their unchecked marks.
    const std::vector<Case> cases = {
        // e = 0 misses the thresholds -3 and -4; U(1000) = 5, U(200) = 5; relation 5 + 5 - 7.
        {"cv 0.1 V/s index 6",
         [](CFilterCalc& f) { f = Cv(0.1f, 6); },
         {.stage1 = 7,
          .a1 = 0,
          .b1 = 0,
          .c1 = 0,
          .module2 = 1,
          .potential = 5,
          .signal = 5,
          .ie = 5,
          .relation = 3,
          .exponent = 0}},
        {"cv 0.005 V/s automatic",
         [](CFilterCalc& f) {
             f = Cv(0.005f, 6);
             // Automatic sensitivity overrides both indices: 6 and 7 would otherwise put each
             // channel on stage 7, but stage 3 is expected.
             f.m_bAutoSens = 1;
             f.m_nSensIndex2 = 7;
         },
         {.stage1 = 3, .a1 = 0, .b1 = 0, .c1 = 0, .stage2 = 3, .signal = 4, .ie = 1, .relation = 0}},
        {"gain mode 2 index 10",
         [](CFilterCalc& f) {
             f = Cv(1000.0f, 10);
             f.m_nGainMode = 2;
         },
         {.stage1 = 3, .a1 = 1, .b1 = 0, .c1 = 1, .module2 = 1}},
        {"gain mode 2 index 7 takes the module's second word away",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 7);
             f.m_nGainMode = 2;
         },
         {.stage1 = 3, .a1 = 0, .b1 = 0, .c1 = 0, .module2 = 0}},
        {"gain mode 3: one stage lower, the tail sees it",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             // Without the extra stage of the other modes, index 6 stays at 6, and the relation
             // rises by one: 5 + 5 - 6 = 4.
             f.m_nGainMode = 3;
         },
         {.stage1 = 6, .ie = 5, .relation = 4}},
        {"index 11: C1 and B1 by time, A1 by the loop",
         [](CFilterCalc& f) { f = Cv(0.1f, 11); },
         {.stage1 = 9, .a1 = 1, .b1 = 1, .c1 = 1}},
        {"cv 1 V/s index 9",
         [](CFilterCalc& f) { f = Cv(1.0f, 9); },
         {.stage1 = 8, .a1 = 0, .b1 = 1, .c1 = 1, .potential = 4, .exponent = -1}},
        {"cv 0.1 V/s index 9", [](CFilterCalc& f) { f = Cv(0.1f, 9); }, {.stage1 = 9, .a1 = 0, .b1 = 0, .c1 = 1}},
        {"cv 0.01 V/s", [](CFilterCalc& f) { f = Cv(0.01f, 3); }, {.exponent = 0}},
        {"cv 0.001 V/s", [](CFilterCalc& f) { f = Cv(0.001f, 3); }, {.exponent = 1}},
        // Channel 2 (index 5, stage 5): 8 + 4 - 5 = 7 is too many: relation 6, index 5 + 2.
        {"second channel too slow a filter",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             // Channel 2 starts at its index with nothing added, so 5 means stage 5, where channel
             // 1 would start at 6.
             f.m_nSensIndex2 = 5;
             f.m_nIeFilterSel2 = 8;
         },
         {.stage2 = 5, .ie2 = 7, .relation2 = 6}},
        {"technique 40: default rows",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             // The scan rate from Cv is still 0.1, which gives exponent 0 for CV; the expected 1
             // shows that this id does not use it.
             f.m_nTechnique = 40;
         },
         {.potential = 1, .signal = 1, .ie = 1, .relation = 0, .exponent = 1}},
        // Step time 4 is read; without it (0) the default row, never minus infinity.
        {"ipad without step time 4",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 9);
             // Index 9 starts at stage 10; stage 9 is the highest, so C1 carries the one left
             // over.
             f.m_nTechnique = TECH_IPAD;
         },
         {.stage1 = 10 - 1, .c1 = 1, .exponent = 1}},
        {"ipad with its step times",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             f.m_nTechnique = TECH_IPAD;
             f.m_fStepTime[2] = 0.05f;
             // The array counts from 0, so element 3 is step time 4.
             f.m_fStepTime[3] = 0.1f;
         },
         {.exponent = -2}},
        {"square wave at 0 Hz",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             f.m_nTechnique = TECH_SWV;
             // The frequency is a divisor in the signal rule, so zero must lead to the default
             // code 1 and not to an infinite quotient.
             f.m_fFrequency = 0.0f;
         },
         {.signal = 1, .exponent = 1}},
        // SWV at 100 Hz: 0.25 / 100 / 3e-7 = 8333 -> 3.
        {"square wave at 100 Hz",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 6);
             f.m_nTechnique = TECH_SWV;
             f.m_fFrequency = 100.0f;
         },
         {.signal = 3}},
        // CA: T(0.001 / 1e-7) = 4; i-t: T(0.001 / 3e-7) = 3 with relation 3 + 5 - 6 = 2.
        {"chronoamperometry at 1 ms",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 5);
             f.m_nTechnique = TECH_CA;
             // Index 5 means stage 6, so the relation is 4 + 5 - 6 = 3.
             f.m_fSampleTime = 0.001f;
         },
         {.signal = 4, .ie = 4, .relation = 3}},
        {"i-t at 1 ms",
         [](CFilterCalc& f) {
             f = Cv(0.1f, 5);
             f.m_nTechnique = TECH_IT;
             f.m_fSampleTime = 0.001f;
         },
         {.signal = 4, .ie = 3, .relation = 2}},
        {"impedance resets channel 1",
         [](CFilterCalc& f) {
             f = Cv(1000.0f, 11);
             // Index 11 would start at stage 12, carried as 9 plus all three gain flags; impedance
             // drops that to stage 3 with the flags cleared.
             f.m_nTechnique = TECH_IMP;
         },
         {.stage1 = 3, .a1 = 0, .b1 = 0, .c1 = 0, .ie = 1, .relation = 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFilterCalc f;
        c.in(f);
        const Expect& x = c.out;
        // Read before ChooseGainStages, so the exponent is shown to depend on the inputs alone.
        if (x.exponent != 999) {
            EXPECT_EQ(f.TimeScaleExponent(), x.exponent);
        }
        f.ChooseGainStages();
        if (x.stage1 >= 0) {
            EXPECT_EQ(f.m_nStage1, x.stage1);
        }
        if (x.a1 >= 0) {
            EXPECT_EQ(f.m_nGainA1, x.a1);
        }
        if (x.b1 >= 0) {
            EXPECT_EQ(f.m_nGainB1, x.b1);
        }
        if (x.c1 >= 0) {
            EXPECT_EQ(f.m_nGainC1, x.c1);
        }
        if (x.stage2 >= 0) {
            EXPECT_EQ(f.m_nStage2, x.stage2);
        }
        if (x.module2 >= 0) {
            EXPECT_EQ(f.m_nModuleWord2, x.module2);
        }
        if (x.potential >= 0) {
            EXPECT_EQ(f.AutoPotentialFilter(), x.potential);
        }
        if (x.signal >= 0) {
            EXPECT_EQ(f.AutoSignalFilter(), x.signal);
        }
        if (x.ie >= 0) {
            EXPECT_EQ(f.AutoIeFilter(), x.ie);
            EXPECT_EQ(f.m_nIeRelation1, x.relation);
        }
        if (x.ie2 >= 0) {
            EXPECT_EQ(f.ManualIeFilter2(), x.ie2);
            EXPECT_EQ(f.m_nIeRelation2, x.relation2);
        }
    }
}

TEST(FilterCalc, ManualChoicesTheConverterCannotCarry)
{
    // 0.032 Hz (8) behind stage 3: 8 + 5 - 3 = 10, capped at 6 with index 3 + 1.
    CFilterCalc f = Cv(0.1f, 2);
    // ChooseGainStages is not called in this test; the stage follows from the index, 2 + 1 = 3.
    // The returned code is the one that fits the capped relation: 6 + 3 - 5 = 4.
    f.m_nIeFilterSel1 = 8;
    EXPECT_EQ(f.ManualIeFilter(), 4);
    EXPECT_EQ(f.m_nIeRelation1, 6);
    // 32 kHz (2) behind stage 7: 2 + 5 - 7 = 0, no filter.
    f = Cv(0.1f, 6);
    f.m_nIeFilterSel1 = 2;
    EXPECT_EQ(f.ManualIeFilter(), 1);
    EXPECT_EQ(f.m_nIeRelation1, 0);
    // "None" and the gain modes with a range module: no filter.
    f.m_nIeFilterSel1 = 1;
    EXPECT_EQ(f.ManualIeFilter(), 1);
    f.m_nIeFilterSel1 = 5;
    // Choice 5 behind stage 7 would give relation 5 + 5 - 7 = 3, so the missing filter here comes
    // from the gain mode alone.
    f.m_nGainMode = 1;
    EXPECT_EQ(f.ManualIeFilter(), 1);
    EXPECT_EQ(f.m_nIeRelation1, 0);
}

TEST(FilterCalc, EcnLeavesTheSecondChannelAlone)
{
    CFilterCalc f = Cv(0.1f, 4);
    f.m_nTechnique = TECH_ECN;
    // Neither 77 nor 5 is a value the stage choice could produce, so finding them afterwards
    // proves that channel 2 was not written.
    f.m_nStage2 = 77;
    f.m_nGainB2 = 5;
    f.ChooseGainStages();
    EXPECT_EQ(f.m_nStage1, 5);
    EXPECT_EQ(f.m_nStage2, 77);
    EXPECT_EQ(f.m_nGainB2, 5);
}

TEST(FilterCalc, TheLogHelpersMixSingleAndDoublePrecision)
{
    EXPECT_EQ(CFilterCalc::T(1000.0f), 3);
    // T rounds the logarithm down: log 999 is 2.9996, which gives 2.
    EXPECT_EQ(CFilterCalc::T(999.0f), 2);
    EXPECT_EQ(CFilterCalc::U(1000.0f), 5);
    // U falls as its argument grows, but a value a hair above a decade still counts with it: the
    // step lies between 1002 (log 3.0009) and 1003 (log 3.0013).
    EXPECT_EQ(CFilterCalc::U(1002.0f), 5);
    EXPECT_EQ(CFilterCalc::U(1003.0f), 4);
    // Zero and negative arguments have no finite logarithm, and both helpers answer with the
    // default code 1.
    EXPECT_EQ(CFilterCalc::T(0.0f), 1);
    EXPECT_EQ(CFilterCalc::U(-3.0f), 1);
}

// Every id 0..45, every decade of every timing input, every index and the gain modes: codes
// stay in their ranges, and on channel 1 a stage above 9 is carried by the gain stages.
TEST(FilterCalc, SweepHoldsTheClampsAndTheStageBookkeeping)
{
    const std::vector<float> decades = {0.0f, 1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 0.1f, 1.0f, 10.0f, 100.0f, 1e3f, 1e4f};
    const std::vector<int> resetAlways = {TECH_IMP,  TECH_CP,   TECH_PSA, TECH_IMPT,
                                          TECH_CPCR, TECH_IMPE, TECH_QCM, TECH_ISTEP};
    auto isIn = [](int t, const std::vector<int>& set) { return std::find(set.begin(), set.end(), t) != set.end(); };
    for (int t = 0; t <= 45; ++t) {
        // Mode 2 is left out because the stage sum below does not hold there: in the table, index
        // 10 ends at stage 3 with two flags, 5 in all and not 11.
        for (int gainMode : {0, 1, 3}) {
            for (int index = 0; index <= 11; ++index) {
                for (size_t d = 0; d < decades.size(); ++d) {
                    for (int autoSens : {0, 1}) {
                        CFilterCalc f;
                        f.m_nTechnique = t;
                        f.m_nGainMode = gainMode;
                        f.m_bAutoSens = autoSens;
                        f.m_nSensIndex1 = index;
                        // The mirrored index takes channel 2 through 0 to 11 as well, without
                        // another loop.
                        f.m_nSensIndex2 = 11 - index;
                        const float v = decades[d];
                        // Five places further round the list, so v and w differ in every pass: v =
                        // 0 meets w = 0.01, and v = 1 meets w = 0.
                        const float w = decades[(d + 5) % decades.size()];
                        f.m_fScanRate = f.m_fScanRateCh1 = v;
                        f.m_fPulseWidth = v;
                        f.m_fSampleWidth = w;
                        f.m_fPeriod = v;
                        f.m_fFrequency = w;
                        f.m_fSampleInterval = f.m_fSampleIntervalCh1 = v;
                        f.m_fSampleTime = v;
                        f.m_fIncrTime = w;
                        for (int k = 0; k < 6; ++k) f.m_fStepTime[k] = k % 2 ? v : w;
                        f.m_nIeFilterSel1 = static_cast<int>(d % 9);
                        f.m_nIeFilterSel2 = static_cast<int>((d + 3) % 9);
                        SCOPED_TRACE(testing::Message() << "id " << t << " mode " << gainMode << " index " << index
                                                        << " value " << v << " auto " << autoSens);
                        f.ChooseGainStages();
                        const int start = gainMode == 3 ? index : index + 1;
                        const int flags1 = f.m_nGainA1 + f.m_nGainB1 + f.m_nGainC1;
                        // A reset is recognised by its outcome, stage 3 with no flags. When the
                        // start is itself 3 that outcome is regular, so the sum is still checked.
                        const bool reset = (f.m_nStage1 == 3 && flags1 == 0 && start != 3) || isIn(t, resetAlways);
                        if (t != TECH_ECN && !reset) {
                            EXPECT_LE(f.m_nStage1, 9);
                            // Stages above 9 move into the flags without loss: a start of 12 ends
                            // as 9 + 3.
                            EXPECT_EQ(f.m_nStage1 + flags1, start);
                        }
                        const int flags2 = f.m_nGainA2 + f.m_nGainB2 + f.m_nGainC2;
                        if (t != TECH_ECN && !(f.m_nStage2 == 3 && flags2 == 0)) {
                            EXPECT_LE(f.m_nStage2, 9);
                            EXPECT_EQ(f.m_nStage2 + flags2, 11 - index);
                        }
                        const int pot = f.AutoPotentialFilter(), sig = f.AutoSignalFilter(),
                                  sig2 = f.AutoSignalFilter2();
                        EXPECT_TRUE(pot >= 0 && pot <= 8 && sig >= 0 && sig <= 8 && sig2 >= 0 && sig2 <= 8);
                        for (int ie :
                             {f.AutoIeFilter(), f.ManualIeFilter(), f.AutoIeFilterUnstaged(), f.AutoIeFilterCoarse()}) {
                            // Code 1 already means no filter, so i/E codes start at 1, while the
                            // potential and signal codes above may be 0.
                            EXPECT_TRUE(ie >= 1 && ie <= 8) << ie;
                            EXPECT_TRUE(f.m_nIeRelation1 >= 0 && f.m_nIeRelation1 <= 6);
                        }
                        for (int ie : {f.AutoIeFilter2(), f.ManualIeFilter2()}) {
                            EXPECT_TRUE(ie >= 1 && ie <= 8) << ie;
                            EXPECT_TRUE(f.m_nIeRelation2 >= 0 && f.m_nIeRelation2 <= 6);
                        }
                        const int sm = f.AutoSignalFilterSm();
                        EXPECT_TRUE(sm >= 1 && sm <= 4);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qrx

// The retrieve file as one contract: runs written through the run engine's LogValue come back
// through File > Retrieve with their settings and every record form.
#include <gtest/gtest.h>

#include <functional>

#include "files/retrieve_fixture.h"
#include "platform/clock/local_time.h"
#include "run/run_engine.h"

namespace qrx::test {
namespace {

// Round trip through the retrieve file: a run engine opens it, logs its records one float at a
// time and closes it, then the document's OnRetrieve reads it back and the tests compare settings,
// run date, points and curves. The fixture sets the local time the run is dated with; the base
// fixture supplies the document and the scripted host and restores the global settings afterwards.
class RetrieveContract : public RetrieveTest {
protected:
    platform::ScopedLocalTime time_{platform::LocalDateTime{2027, 11, 28, 23, 59, 30}};
};

TEST_F(RetrieveContract, EveryRecordFormComesBackAsWritten)
{
    struct Case {
        const char* name;
        int32_t technique;
        std::function<void(CRunEngine&)> setup;
        // Values logged behind X in each record, so a record is 1 + curves floats: 2 for a plain
        // CV, 7 for SWV with E2 scan.
        int curves;
        float sign = 1.0f; // of the first curve as the run stores it
    };
    const Case cases[] = {
        {"CV", TECH_CV, [](CRunEngine&) {}, 1},
        {"CV with an auxiliary signal", TECH_CV, [](CRunEngine& e) { e.m_block.I(175) = 1; }, 2},
        {"DPV with i2", TECH_DPV, [](CRunEngine& e) { e.m_bSecondChannel = 1; }, 2},
        {"IMP", TECH_IMP, [](CRunEngine&) {}, 2},
        {"i-t", TECH_IT, [](CRunEngine&) {}, 1},
        {"i-t with i2", TECH_IT, [](CRunEngine& e) { e.m_bSecondElectrode = 1; }, 2},
        {"BE", TECH_BE, [](CRunEngine&) {}, 2},
        {"DDPA", TECH_DDPA, [](CRunEngine&) {}, 4},
        {"DPA: both pulse currents", TECH_DPA, [](CRunEngine&) {}, 2},
        {"ECN", TECH_ECN, [](CRunEngine& e) { e.m_bCathodicPositive = 1; }, 1},
        // The noise loop logs the current as measured and stores it negated under the
        // anodic-positive convention.
        {"ECN, anodic positive", TECH_ECN, [](CRunEngine& e) { e.m_bCathodicPositive = 0; }, 1, -1.0f},
        {"ECN potential, anodic positive", TECH_ECN,
         [](CRunEngine& e) {
             // Same flag as the row before, but with noise mode 1 the first curve is expected back
             // unnegated, so sign keeps its default of 1.
             e.m_bCathodicPositive = 0;
             e.m_nNoiseMode = 1;
         },
         1},
        {"SWV", TECH_SWV, [](CRunEngine&) {}, 3},
        {"SWV with E2 scan", TECH_SWV, [](CRunEngine& e) { e.m_bE2Scan = 1; }, 6},
        {"SSF", TECH_SSF, [](CRunEngine&) {}, 1},
    };
    g_appSettings.g_bSaveRetrieveData = 1;
    constexpr int kRecords = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the recorded message boxes, so the check at the end of the loop sees this
        // case's boxes alone.
        FreshDocument();
        {
            // The block ends the engine's life before the document reads the file.
            CRunEngine engine;
            engine.m_nTechnique = c.technique;
            engine.m_fInitE = -0.125f;
            engine.m_fScanRate = 0.05f;
            c.setup(engine);
            ASSERT_EQ(engine.OpenRetrieveFile(), 1);
            // SSF puts twelve integer part counts ahead of its records; 4 + 6 add up to the ten
            // records logged below.
            if (c.technique == TECH_SSF)
                for (int32_t count : {4, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) engine.LogValue(&count);
            for (int k = 1; k <= kRecords; ++k) {
                const float x = float(k);
                engine.LogValue(&x);
                for (int v = 1; v <= c.curves; ++v) {
                    // X is whole and Y ends in .5, so a value read into the wrong array cannot
                    // match: curve 2 of record 3 is 6.5. These floats are exact, which allows
                    // comparison with EXPECT_EQ.
                    const float y = float(v * k) + 0.5f;
                    engine.LogValue(&y);
                }
            }
            engine.CloseRetrieveFile();
        }
        doc_->OnRetrieve();
        const ParamSet& p = doc_->m_presentParams;
        ASSERT_EQ(p.m_nPointCount, kRecords);
        EXPECT_EQ(p.m_nTechnique, c.technique);
        EXPECT_EQ(p.m_fInitE, -0.125f);
        EXPECT_EQ(p.m_fScanRate, 0.05f);
        EXPECT_EQ(p.m_nRunYear, 2027);
        EXPECT_EQ(p.m_nRunSecond, 30);
        for (int v = 0; v < c.curves; ++v)
            for (int i : {0, kRecords - 1}) {
                // Curves lie one after another, each with its own copy of X: for v = 1, i = 9 the
                // index is 19, X is 10 and Y is 20.5.
                EXPECT_EQ(doc_->m_pXRaw[size_t(v * kRecords + i)], float(i + 1)) << "curve " << v;
                EXPECT_EQ(doc_->m_pYRaw[size_t(v * kRecords + i)],
                          (v == 0 ? c.sign : 1.0f) * (float((v + 1) * (i + 1)) + 0.5f))
                    << "curve " << v;
            }
        // The counts come back as running ends: 4, then 4 + 6 = 10.
        if (c.technique == TECH_SSF) {
            EXPECT_EQ(p.m_nPartEnd[0], 4);
            EXPECT_EQ(p.m_nPartEnd[1], 10);
        }
        EXPECT_TRUE(host_.MessageBoxes().empty());
    }
}

TEST_F(RetrieveContract, TheFurtherRunOptionsParametersAndHoldTimesComeBack)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    {
        CRunEngine engine;
        engine.m_nTechnique = TECH_CV;
        // Every slot gets a different value, 51 to 54, so swapped slots would show.
        for (int k = 0; k < 4; ++k) engine.m_nRunOptionExtra[k] = 51 + k;
        engine.m_fRunParamExtra[0] = 1.25f;
        engine.m_fRunParamExtra[1] = -2.5f;
        engine.m_fHighEHoldTime = 3.0f;
        engine.m_fLowEHoldTime = 4.5f;
        ASSERT_EQ(engine.OpenRetrieveFile(), 1);
        for (int k = 1; k <= 4; ++k) {
            const float v = float(k);
            // The same value serves as X and as the one current, so eight floats make four points.
            engine.LogValue(&v);
            engine.LogValue(&v);
        }
        engine.CloseRetrieveFile();
    }
    doc_->OnRetrieve();
    const ParamSet& p = doc_->m_presentParams;
    ASSERT_EQ(p.m_nPointCount, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.m_nReservedD[k], 51 + k); // run options 58..61
    EXPECT_EQ(p.m_fReservedG, 1.25f);                                 // parameter 88
    EXPECT_EQ(p.m_fListValue, -2.5f);                                 // parameter 89
    EXPECT_EQ(p.m_fHighEHoldTime, 3.0f);
    EXPECT_EQ(p.m_fLowEHoldTime, 4.5f);
}

} // namespace
} // namespace qrx::test

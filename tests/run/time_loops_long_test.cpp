// Long runs of the time loops of a quiet cell (electrochemical noise, open circuit potential
// and bulk electrolysis), started by Run Experiment against the emulated instrument in step with
// the program's fake clock: over thousands of samples each point keeps its own time, in the
// data and in the retrieve file, as a product of its sample number and the interval. Times
// added up sample by sample in single precision drift by hundreds of their last digits over such
// a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "run/document_run_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

class LongTimeRunTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        g_appSettings.g_bSaveRetrieveData = 1;
        g_appSettings.g_bSmoothAfterRun = 0;
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = 0.1;
        StartSteppedEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    ParamSet& P() { return doc_->m_presentParams; }
    std::string LastBox() const { return boxes_.boxes.empty() ? "" : boxes_.boxes.back().text; }

    // The run's `points` points lie `interval` apart from the first interval on, and the
    // retrieve file logs `samples` samples of `perSample` values, each led by its time,
    // `sampleInterval` apart.
    void ExpectOwnTimes(int points, float interval, int samples, float sampleInterval, size_t perSample)
    {
        ASSERT_EQ(P().m_nPointCount, points);
        const float* x = doc_->m_pXRaw.data();
        for (int k = 0; k < points; k += 37)
            EXPECT_FLOAT_EQ(x[k], float(double(k + 1) * double(interval))) << "point " << k;
        EXPECT_FLOAT_EQ(x[points - 1], float(double(points) * double(interval)));
        const std::vector<float> log = test::RetrievedValues();
        ASSERT_EQ(log.size(), size_t(samples) * perSample);
        for (int j = 0; j < samples; j += 41)
            EXPECT_FLOAT_EQ(log[size_t(j) * perSample], float(double(j + 1) * double(sampleInterval)))
                << "sample " << j;
        EXPECT_FLOAT_EQ(log[size_t(samples - 1) * perSample], float(double(samples) * double(sampleInterval)));
    }
};

TEST_F(LongTimeRunTest, ANoiseRunOf2000SamplesKeepsEachSampleAtItsOwnTime)
{
    P().m_nTechnique = TECH_ECN;
    P().m_nEcnMode = 0; // the current: a time and a value a sample
    P().m_fSampleInterval = 0.05f;
    P().m_fRunTime = 100.0f;
    P().m_nSensIndex = 5; // 1 uA/V
    P().m_fSensitivity = 1e-6f;
    P().m_nSensIndex2 = 0;
    P().m_fQuietTime = 0.0f;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    ExpectOwnTimes(2000, 0.05f, 2000, 0.05f, 2);
}

TEST_F(LongTimeRunTest, AnOpenCircuitPotentialRunOf2000SamplesKeepsEachSampleAtItsOwnTime)
{
    P().m_nTechnique = TECH_OCPT;
    P().m_fHighE = 0.5f;
    P().m_fLowE = -0.5f;
    P().m_fSampleInterval = 0.01f;
    P().m_fRunTime = 20.0f;
    P().m_fQuietTime = 0.0f;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    ExpectOwnTimes(2000, 0.01f, 2000, 0.01f, 2);
}

TEST_F(LongTimeRunTest, ABulkElectrolysisOf2000ReadingsKeepsEachReadingAtItsOwnTime)
{
    // Points 0.05 s apart of five readings each, 10 ms apart; a reading logs its time, the
    // charge and the current. No preelectrolysis.
    P().m_nTechnique = TECH_BE;
    P().m_fInitE = 0.2f;
    P().m_fPreelecE = -0.1f;
    P().m_fHoldTime = 0.0f;
    P().m_fSampleInterval = 0.05f;
    P().m_fRunTime = 20.0f;
    P().m_fEndCurrentRatio = 0.0f;
    P().m_nSensIndex = 2; // 1 mA/V
    P().m_fSensitivity = 1e-3f;
    P().m_bAutoSensitivity = 0;
    ASSERT_EQ(RunOnce(), 1) << LastBox();
    ExpectOwnTimes(400, 0.05f, 2000, 0.01f, 3);
}

} // namespace
} // namespace qrx

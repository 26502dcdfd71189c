// A run that loses its link keeps only what it measured itself: each loop with a stage before its
// own measurements, with the instrument hanging up (or falling silent) a number of bytes into
// each stage, run by Run Experiment against the emulated instrument. Afterwards the document
// holds the run's own points on the run's own time grid, or - when the run measured nothing of
// its own - the data set it held before; the set-up stays the user's, the user is told once and
// the run counts as failed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/document_run_fixture.h"
#include "run/stage_setups.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr int kFormerPoints = 10;

enum class Fault { HangUp, Silence };

// What the loop left in the engine when it returned: the stage it was in (bulk
// electrolysis: block word 296, 0 the preelectrolysis) and the preelectrolysis's end current.
struct LoopEnd {
    bool seen = false;
    int32_t stage = -1;
    float preelectrolysisCurrent = 0.0f;
};

struct StageCase {
    const char* name;
    const char* marker; // a text the stage writes as it begins
    long bytesInto;     // bytes the instrument still sends after the marker
    Fault fault;
    bool ownPoints; // the stage is the run's own measurement
    std::function<void(ParamSet&)> setUp;
    // What else the row holds of the run once it has returned (none when empty).
    std::function<void(const CLbDoc&, const LoopEnd&)> check = {};
};

class LostLinkStageTest : public test::DocumentRunTest<> {
protected:
    // Run Experiment; once `marker` is drawn, the instrument sends `bytes` more and then hangs
    // up or falls silent. True when the marker was seen.
    bool RunBrokenOffIn(const StageCase& c)
    {
        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        size_t seen = 0;
        bool armed = false;
        platform::SetEventPump([&] {
            if (armed) return;
            const auto& records = rec.Records();
            for (; seen < records.size(); ++seen) {
                if (records[seen].kind != platform::GfxRecord::Kind::Text) continue;
                if (records[seen].text.text.find(c.marker) == std::string::npos) continue;
                armed = true;
                const long at = static_cast<long>(Emu(1).Counts().sent) + c.bytesInto;
                if (c.fault == Fault::HangUp) Emu(1).SetStreamHangupAfter(at);
                else Emu(1).SetStreamSilentAfter(at);
                break;
            }
        });
        OnRunExperiment(*doc_);
        doc_->m_bRunStarted = 1;
        ExecuteRun(*doc_, &dc);
        platform::SetEventPump({});
        return armed;
    }
    void TearDown() override
    {
        RegisterBuiltInRunLoops(); // no loop may keep this test's record
        DocumentRunTest::TearDown();
    }
    // The built-in loops, each noting in `end_` what it left in the engine.
    void WatchLoopEnds()
    {
        end_ = LoopEnd{};
        RegisterRunLoop(RunLoop::Be, [this](CRunEngine& e, platform::DeviceContext* dc) {
            e.RunBe(dc);
            end_ = LoopEnd{true, e.m_block.I(296), e.m_fPreelectrolysisCurrent};
        });
    }
    int BoxesSaying(const std::string& text) const
    {
        int n = 0;
        for (const auto& b : boxes_.boxes) n += b.text.find(text) != std::string::npos;
        return n;
    }
    LoopEnd end_;
};

// The bulk electrolysis ended in its preelectrolysis: no electrolysis, and no end current of a
// preelectrolysis that did not end.
void EndedInThePreelectrolysis(const CLbDoc&, const LoopEnd& end)
{
    ASSERT_TRUE(end.seen);
    EXPECT_EQ(end.stage, 0);
    EXPECT_EQ(end.preelectrolysisCurrent, 0.0f);
}

TEST_F(LostLinkStageTest, ARunKeepsOnlyWhatItsOwnStageMeasured)
{
    const StageCase cases[] = {
        // Broken off in the preelectrolysis, the run ends there.
        {"bulk electrolysis, preelectrolysis", "Preelectrolysis", 67, Fault::HangUp, false,
         [](ParamSet& p) { test::Electrolysis(p); }, EndedInThePreelectrolysis},
        {"bulk electrolysis, preelectrolysis, silent", "Preelectrolysis", 67, Fault::Silence, false,
         [](ParamSet& p) { test::Electrolysis(p); }, EndedInThePreelectrolysis},
        {"bulk electrolysis, electrolysis", "i%=", 20, Fault::HangUp, true, [](ParamSet& p) { test::Electrolysis(p); }},
        {"i-t, preconditioning", "Precond 1:", 0, Fault::HangUp, false,
         [](ParamSet& p) {
             test::Amperometry(p);
             p.m_bPrecondition = 1;
             p.m_fPrecondE[0] = -0.2f;
             p.m_fPrecondT[0] = 1.0f;
         }},
        {"differential pulse stripping, deposition", "Deposition Time", 40, Fault::HangUp, false,
         [](ParamSet& p) {
             p.m_nTechnique = TECH_DPV;
             p.m_fInitE = 0.0f;
             p.m_fFinalE = 0.5f;
             p.m_fIncrE = 0.004f;
             p.m_fAmplitude = 0.05f;
             p.m_fPulseWidth = 0.05f;
             p.m_fSampleWidth = 0.0167f;
             p.m_fPulsePeriod = 0.5f;
             p.m_fQuietTime = 0.0f;
             p.m_nSensIndex = 3;
             p.m_fSensitivity = 1e-4f;
             p.m_bStripping = 1;
             p.m_bDepositionE = 1;
             p.m_fDepositionE = -0.3f;
             p.m_fDepositionTime = 2.0f;
         }},
        {"i-t, quiet time drawn", "Quiet Time =", 40, Fault::HangUp, false,
         [](ParamSet& p) {
             test::Amperometry(p);
             p.m_fQuietTime = 2.0f;
             g_appSettings.g_nQuietCurrentDisplay = 2;
         }},
        {"i-t, its own points after a drawn quiet time", "t = +", 20, Fault::HangUp, true,
         [](ParamSet& p) {
             test::Amperometry(p);
             p.m_fQuietTime = 1.0f;
             g_appSettings.g_nQuietCurrentDisplay = 2;
         }},
        // Broken off in the substrate run: its points so far, no probe run.
        {"surface interrogation, substrate run", "Seg = ", 40, Fault::HangUp, true, test::SurfaceInterrogation,
         [](const CLbDoc& doc, const LoopEnd&) {
             const ParamSet& p = doc.m_presentParams;
             EXPECT_GT(p.m_nPointCount, 0);
             EXPECT_LT(p.m_nPointCount, 50);
             EXPECT_EQ(p.m_nExtraPoints, 0);
             for (int k = 0; k < p.m_nPointCount; ++k)
                 EXPECT_NEAR(doc.m_pXRaw[size_t(k)], 0.001f * float(k), 1e-5f) << k;
         }},
        // Broken off in the probe run: both runs laid out as a finished run lays them out,
        // the substrate's 50 points from 0 V up, then the probe's from 0.099 V down.
        {"surface interrogation, probe run", "Delay Time", 60, Fault::HangUp, true, test::SurfaceInterrogation,
         [](const CLbDoc& doc, const LoopEnd&) {
             const ParamSet& p = doc.m_presentParams;
             ASSERT_EQ(p.m_nPointCount, 50);
             EXPECT_GT(p.m_nExtraPoints, 0);
             EXPECT_LT(p.m_nExtraPoints, 50);
             for (int k = 0; k < 50; ++k) EXPECT_NEAR(doc.m_pXRaw[size_t(k)], 0.001f * float(k), 1e-5f) << k;
             for (int k = 0; k < p.m_nExtraPoints; ++k)
                 EXPECT_NEAR(doc.m_pXRaw[size_t(50 + k)], 0.099f - 0.002f * float(k), 1e-5f) << k;
         }},
    };
    const ParamSet initial = doc_->m_presentParams;
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RestartSteppedInstrument();
        if (HasFatalFailure()) return;
        boxes_.boxes.clear();
        g_appSettings.g_nQuietCurrentDisplay = 0;
        doc_->m_presentParams = initial;
        c.setUp(doc_->m_presentParams);
        HoldSavedData(kFormerPoints);
        const ParamSet user = doc_->m_presentParams;

        WatchLoopEnds();
        ASSERT_TRUE(RunBrokenOffIn(c));
        if (c.check) c.check(*doc_, end_);
        EXPECT_EQ(doc_->m_bRunFailed, 1);
        EXPECT_EQ(BoxesSaying(c.fault == Fault::HangUp ? "Link failed." : ""), 1);
        EXPECT_EQ(boxes_.boxes.size(), 1u);
        // A row with points laid out its own way checks them itself.
        if (c.ownPoints && c.check) continue;
        const ParamSet& p = doc_->m_presentParams;
        // The set-up the user gave.
        EXPECT_FLOAT_EQ(p.m_fSampleInterval, user.m_fSampleInterval);
        EXPECT_FLOAT_EQ(p.m_fRunTime, user.m_fRunTime);
        EXPECT_FLOAT_EQ(p.m_fHoldTime, user.m_fHoldTime);
        EXPECT_FLOAT_EQ(p.m_fInitE, user.m_fInitE);
        if (!c.ownPoints) {
            // Nothing of the run's own: the former data set, as after a failed run.
            EXPECT_EQ(p.m_nPointCount, kFormerPoints);
            EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, kFormerPoints);
            EXPECT_EQ(doc_->m_bDataSaved, 1);
            for (int k = 0; k < kFormerPoints; ++k) EXPECT_FLOAT_EQ(doc_->m_pXRaw[size_t(k)], 100.0f + float(k)) << k;
            continue;
        }
        // The run's own points, on its own time grid, and no more than it planned.
        const int planned = static_cast<int>(std::lround(user.m_fRunTime / user.m_fSampleInterval));
        EXPECT_GT(p.m_nPointCount, 0);
        EXPECT_LT(p.m_nPointCount, planned);
        EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, p.m_nPointCount);
        for (int k = 0; k < p.m_nPointCount; ++k)
            EXPECT_NEAR(doc_->m_pXRaw[size_t(k)], float(k + 1) * user.m_fSampleInterval, 1e-4f) << k;
    }
}

// Runs that drive the cell and measure no point of their own: SSTEP (the instrument hangs up
// once the run entry has set it up, so that the closing commands find nobody) and the
// square-wave generator (it hangs up while the generator runs). Their ordinary end puts
// their empty set in place of the data before; broken off, they keep the data before, the
// user is told once and the run counts as failed.
TEST_F(LostLinkStageTest, ARunWithoutPointsOfItsOwnThatLostItsLinkKeepsTheDataBefore)
{
    struct Case {
        const char* name;
        RunLoop loop;
        std::function<void(ParamSet&)> setUp;
    };
    const Case cases[] = {
        {"SSTEP", RunLoop::Sstep,
         [](ParamSet& p) {
             p.m_nTechnique = TECH_SSTEP;
             p.m_fInitE = 0.0f;
             p.m_fFinalE = 0.5f;
         }},
        {"square-wave generator", RunLoop::Swg,
         [](ParamSet& p) {
             p.m_nTechnique = TECH_SWG;
             p.m_fInitE = -0.2f;
             p.m_fFinalE = 0.2f;
             p.m_fSegments = 70000.0f;
             p.m_fFrequency = 1000.0f;
         }},
    };
    const ParamSet initial = doc_->m_presentParams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartSteppedInstrument();
        if (HasFatalFailure()) return;
        boxes_.boxes.clear();
        doc_->m_presentParams = initial;
        c.setUp(doc_->m_presentParams);
        HoldSavedData(kFormerPoints);

        // The instrument hangs up a few event pumps into the loop, or as the loop returns.
        bool inLoop = false, armed = false;
        int pumps = 0;
        auto hangUp = [&] {
            armed = true;
            Emu(1).SetStreamHangupAfter(static_cast<long>(Emu(1).Counts().sent));
        };
        const RunLoopFn builtIn = *FindRunLoop(c.loop);
        RegisterRunLoop(c.loop, [&](CRunEngine& e, platform::DeviceContext* dc) {
            inLoop = true;
            builtIn(e, dc);
            if (!armed) hangUp();
        });
        platform::SetEventPump([&] {
            if (inLoop && !armed && ++pumps >= 3) hangUp();
        });
        EXPECT_EQ(RunOnce(), 0);
        platform::SetEventPump({});
        EXPECT_TRUE(armed);

        EXPECT_EQ(doc_->m_bRunFailed, 1);
        EXPECT_EQ(BoxesSaying("Link failed."), 1);
        EXPECT_EQ(boxes_.boxes.size(), 1u);
        const ParamSet& p = doc_->m_presentParams;
        EXPECT_EQ(p.m_nTechnique, c.loop == RunLoop::Sstep ? TECH_SSTEP : TECH_SWG);
        EXPECT_EQ(p.m_nPointCount, kFormerPoints);
        EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, kFormerPoints);
        EXPECT_EQ(doc_->m_bDataSaved, 1);
        for (int k = 0; k < kFormerPoints; ++k) EXPECT_FLOAT_EQ(doc_->m_pXRaw[size_t(k)], 100.0f + float(k)) << k;
    }
}

} // namespace
} // namespace qrx

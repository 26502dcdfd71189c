// What the run shows and keeps through the stages of a loop, run by Run Experiment against the
// emulated instrument in step with the fake clock:
// - an abort level of Run Status reached in any stage whose readings are checked ends the whole
//   run there: one message, no later stage started, and the data a run stopped at that point
//   keeps (a user's Stop in the bulk electrolysis's preelectrolysis ends only that stage, which
//   is its own rule and not an abort's);
// - the remaining-time text counts down from the run's own start and estimate in every stage,
//   the deposition and quiet time before the acquisition included, and never shows a negative
//   figure.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "run/document_run_fixture.h"
#include "run/stage_setups.h"
#include "run/run_executor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr int kFormerPoints = 10;

class StageRunTest : public test::DocumentRunTest<> {
protected:
    // Run Experiment and the paint that runs it, drawn into `rec`.
    void Run(platform::RecordingBackend& rec)
    {
        platform::DeviceContext dc(rec);
        OnRunExperiment(*doc_);
        doc_->m_bRunStarted = 1;
        ExecuteRun(*doc_, &dc);
    }
    int Frames(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    static bool Drew(const platform::RecordingBackend& rec, const std::string& text)
    {
        for (const auto& r : rec.Records())
            if (r.kind == platform::GfxRecord::Kind::Text && r.text.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// The abort levels of Run Status.
struct AbortLevel {
    int mode;
    const char* text;
};
constexpr AbortLevel kCurrentAbove{2, "Current reached the high limit level. Abort experiment."};
constexpr AbortLevel kCurrentBelow{3, "Current reached the low limit level. Abort experiment."};
constexpr AbortLevel kCharge{4, "Charge reached the protection level. Abort experiment."};

struct AbortCase {
    const char* name;
    AbortLevel level;
    float at; // the level (A or C)
    std::function<void(ParamSet&)> setUp;
    uint16_t startCode; // the start command of the loop's stages
    int starts;         // how many of them go out: the stage the abort ended is the last
    const char* later;  // a text only a later stage writes
    int points;         // the run's points (-1: some; 0: none, and the data before stay)
};

TEST_F(StageRunTest, AnAbortLevelEndsTheWholeRunInTheStageItIsReachedIn)
{
    const AbortCase cases[] = {
        // The preelectrolysis prepares the electrode: ended there, at its first reading, the run
        // has no point of its own, as a run stopped before its first point: the data before stay.
        {"bulk electrolysis, preelectrolysis, current above", kCurrentAbove, 1e-15f,
         [](ParamSet& p) { test::Electrolysis(p, 2.0f); }, CMD_RUN_BE, 1, "i%=", 0},
        {"bulk electrolysis, preelectrolysis, current below", kCurrentBelow, 1.0f,
         [](ParamSet& p) { test::Electrolysis(p, 2.0f); }, CMD_RUN_BE, 1, "i%=", 0},
        {"bulk electrolysis, preelectrolysis, charge", kCharge, 1e-18f,
         [](ParamSet& p) { test::Electrolysis(p, 2.0f); }, CMD_RUN_BE, 1, "i%=", 0},
        // The electrolysis stores its first point before the check.
        {"bulk electrolysis, electrolysis", kCurrentBelow, 1.0f, [](ParamSet& p) { test::Electrolysis(p, 0.0f); },
         CMD_RUN_BE, 1, nullptr, 1},
        // The substrate run is the run's own: its first point (about 0 A at 0 V) stays, the
        // second (0.15 uA) ends the run, and the probe run never starts.
        {"surface interrogation, substrate run", kCurrentAbove, 1e-9f, test::SurfaceInterrogation, CMD_RUN_SWEEP, 1,
         "Delay Time", 1},
        // 5 uA a point of 0.1 s: 0.5 uC a point, the level between the second and the third.
        {"i-t after its quiet time", kCharge, 1.2e-6f, [](ParamSet& p) { test::Amperometry(p, 1.0f); }, CMD_RUN_IT, 1,
         nullptr, -1},
    };
    const ParamSet initial = doc_->m_presentParams;
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        RestartSteppedInstrument();
        if (HasFatalFailure()) return;
        boxes_.boxes.clear();
        doc_->m_presentParams = initial;
        c.setUp(doc_->m_presentParams);
        HoldSavedData(kFormerPoints);
        doc_->m_nAbortMode = c.level.mode;
        doc_->m_fAbortCurrentAbove = c.level.mode == kCurrentAbove.mode ? c.at : 1.0f;
        doc_->m_fAbortCurrentBelow = c.level.mode == kCurrentBelow.mode ? c.at : 0.0f;
        doc_->m_fAbortCharge = c.level.mode == kCharge.mode ? c.at : 1.0f;
        const ParamSet user = doc_->m_presentParams;

        platform::RecordingBackend rec;
        Run(rec);
        // One message, the abort's.
        EXPECT_EQ(boxes_.boxes.size(), 1u);
        if (!boxes_.boxes.empty()) { EXPECT_EQ(boxes_.boxes[0].text, c.level.text); }
        // No later stage.
        EXPECT_EQ(Frames(c.startCode), c.starts);
        if (c.later) { EXPECT_FALSE(Drew(rec, c.later)); }
        // The data a run stopped there keeps, with the set-up the user gave; a run without a
        // point of its own leaves the data before, saved as they were, and is no success.
        const ParamSet& p = doc_->m_presentParams;
        EXPECT_EQ(doc_->m_bRunFailed, c.points == 0 ? 1 : 0);
        if (c.points < 0) EXPECT_GT(p.m_nPointCount, 0);
        else EXPECT_EQ(p.m_nPointCount, c.points == 0 ? kFormerPoints : c.points);
        if (c.points == 0) { EXPECT_EQ(doc_->m_bDataSaved, 1); }
        if (p.m_nTechnique == TECH_BE) {
            EXPECT_FLOAT_EQ(p.m_fSampleInterval, user.m_fSampleInterval);
            EXPECT_FLOAT_EQ(p.m_fHoldTime, user.m_fHoldTime);
        }
        if (p.m_nTechnique == TECH_SISECM) { EXPECT_EQ(p.m_nExtraPoints, 0); }
    }
    doc_->m_nAbortMode = 0;
}

// The figure of every "...s remaining" text drawn, in order.
std::vector<double> RemainingFigures(const platform::RecordingBackend& rec)
{
    std::vector<double> figures;
    for (const auto& r : rec.Records()) {
        if (r.kind != platform::GfxRecord::Kind::Text) continue;
        double v = 0.0;
        char unit = 0;
        if (r.text.text.find("s remaining") != std::string::npos &&
            std::sscanf(r.text.text.c_str(), "%lf%c", &v, &unit) == 2)
            figures.push_back(v);
    }
    return figures;
}

TEST_F(StageRunTest, TheRemainingTimeCountsDownThroughTheDepositionAndNeverBelowZero)
{
    // The machine has been up an hour: the clock's count is far from the run's start.
    clock_.Advance(3600u * 1000u);
    RestartSteppedInstrument();
    if (HasFatalFailure()) return;
    // Square wave stripping: 3 s of deposition, 1 s of quiet time, then 0 to 0.4 V in 4 mV steps
    // at 25 Hz, 4 s.
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_SWV;
    p.m_fInitE = 0.0f;
    p.m_fFinalE = 0.4f;
    p.m_fIncrE = 0.004f;
    p.m_fAmplitude = 0.025f;
    p.m_fFrequency = 25.0f;
    p.m_fQuietTime = 1.0f;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
    p.m_bStripping = 1;
    p.m_bDepositionE = 1;
    p.m_fDepositionE = -0.3f;
    p.m_fDepositionTime = 3.0f;
    g_appSettings.g_nQuietCurrentDisplay = 1; // the quiet time measures, so it reads the line
    platform::RecordingBackend rec;
    Run(rec);
    g_appSettings.g_nQuietCurrentDisplay = 0;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;

    const std::vector<double> figures = RemainingFigures(rec);
    ASSERT_GE(figures.size(), 10u);
    // From the whole run's 8 s (3 + 1 + 100 steps at 25 Hz) down, never up, never below 0.
    EXPECT_LE(figures.front(), 8.0);
    EXPECT_GE(figures.front(), 7.5);
    for (size_t k = 1; k < figures.size(); ++k) EXPECT_LE(figures[k], figures[k - 1]) << k;
    EXPECT_GE(figures.back(), 0.0);
    // The deposition counted down the stages' part: figures above the scan's 4 s.
    int during = 0;
    for (double f : figures) during += f > 4.5;
    EXPECT_GE(during, 5);
}

} // namespace
} // namespace qrx

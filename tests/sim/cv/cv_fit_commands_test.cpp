// Sim > CV Fitting on a document with the plot view: the request the view's paint takes up,
// what the fit run loads into the engine (the curve once, the plot mapping every run, the
// mechanism after its dialog), the stop by Esc, Stop Run and the closed window through the
// event pump, a second fit meanwhile, the messages of fits that cannot be made, the
// parameter dialog on the engine's hook, and what the document keeps of a result.
//
// The engine's own fit is replaced by a small stand-in where a result is needed: it pumps
// before every "evaluation" as the engine does, and stops when the engine's stop flag is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/recording_backend.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/keys.h"
#include "run/run_executor.h"
#include "sim/cv/cv_fit_commands.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/cv/dialogs/sim_cv_fit_k.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;

constexpr size_t kDataLength = 262144;
constexpr int kPoints = 400;

// The mechanism dialog answered with OK and nothing changed.
class OkMechanismDialog : public CvMechanismDialog {
public:
    explicit OkMechanismDialog(int& count) : count_(count) {}
    int DoModal(CvSimSettings&) override
    {
        ++count_;
        return platform::IDOK;
    }

private:
    int& count_;
};

// A + e = B at 1 mM, diffusive, from +0.5 V down to -0.3 V and back in 1 mV steps.
void SetMechanism(CLbDoc& doc)
{
    doc.m_strMechanism = "A+e=B";
    doc.m_fSimRateConst[1] = 0.01f;
    doc.m_fSimE0K[1] = 0.1f;
    doc.m_fSimAlpha[1] = 0.5f;
    std::fill(std::begin(doc.m_fSimConc), std::end(doc.m_fSimConc), 0.0f);
    doc.m_fSimConc[1] = 1e-3f;
    doc.m_fSimDiffCoef[1] = doc.m_fSimDiffCoef[2] = 1e-5f;
    doc.m_fSimTemperature = 25.0f;
    doc.m_fSimCapacitance = 10.0f;
    doc.m_bSimDimensionless = 0;
    doc.m_bSimEquilibriumInit = 0;
    doc.m_nSimSystem = 0;
}

class CvFitCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appSettings = CAppSettings();
        ClearRunControlFlags();
        g_nCvFitDepth = 0;
        g_strCvFitDocTitle.clear();
        host_.Install();
        ASSERT_TRUE(doc_.AllocateDataArrays(kDataLength));
        doc_.m_hooks.updateAllViews = [this] { view_.Invalidate(); };
        doc_.SetTitle("cv1.bin");
        view_.Attach(&surface_);
        SetMechanism(doc_);
        InstallCvSimulation(doc_);
        SetCvMechanismDialogFactory([this] { return std::make_unique<OkMechanismDialog>(mechanismDialogs_); });
        session_ = InstallCvFitting(doc_);
        SetCurve(TECH_CV, Voltammogram);
        // The event pump of the window system: a pending paint, then the operations queued.
        platform::SetEventPump([this] {
            ++pumps_;
            if (onPump_) onPump_(pumps_);
            if (surface_.Invalidations() != seenInvalidations_) {
                seenInvalidations_ = surface_.Invalidations();
                surface_.Paint();
            }
            surface_.RunDeferred();
        });
    }
    void TearDown() override
    {
        platform::SetEventPump(nullptr);
        SetCvMechanismDialogFactory({});
        g_nCvFitDepth = 0;
        g_strCvFitDocTitle.clear();
        ClearRunControlFlags();
        g_appSettings = CAppSettings();
    }
    // A reduction peak at 0.08 V on the way down, the oxidation peak at 0.14 V on the way
    // back.
    static float Voltammogram(double E, bool down)
    {
        const double c = down ? 0.08 : 0.14;
        return float((down ? -1e-6 : 1e-6) * std::exp(-(E - c) * (E - c) / 0.0025));
    }
    // kPoints points down from +0.5 V to -0.3 V and back, the current current(E, down).
    void SetCurve(int technique, std::function<float(double, bool)> current)
    {
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = technique;
        p.m_fInitE = 0.5f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.3f;
        p.m_fInitPN = 0.0f;
        p.m_fSegments = p.m_fSegments2 = 2.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.004f;
        p.m_nPointCount = kPoints;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = kPoints;
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = 2;
        for (int i = 0; i < kPoints; ++i) {
            const int k = i < kPoints / 2 ? i : kPoints - 1 - i;
            const double E = 0.5 - 0.004 * k;
            doc_.m_pXRaw[size_t(i)] = float(E);
            doc_.m_pYRaw[size_t(i)] = current(E, i < kPoints / 2);
        }
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
    }
    // A stand-in for the engine's fit: `evaluations` rounds, each after a pump; the stop flag
    // ends it early. Its "best vector" is the number of rounds made; its curve 1e-6 A.
    void FakeFit(int evaluations, std::function<void(int)> before = {})
    {
        session_->runFit = [this, evaluations, before](CCvFitEngine& e, platform::DeviceContext&) {
            ++fits_;
            loaded_.points = e.m_nPoints;
            loaded_.reactions = e.m_nReactions;
            loaded_.firstReaction = std::string(e.m_szReactions[0]);
            loaded_.plotX0 = e.m_pPlotX.at(0);
            loaded_.plotY0 = e.m_pPlotYMeasured.at(0);
            loaded_.invert = e.m_bInvert;
            loaded_.newData = e.m_bNewData;
            loaded_.conc1 = e.m_fInitConc[1];
            loaded_.tempK = e.m_dTempK;
            int made = 0;
            while (made < evaluations) {
                if (before) before(made + 1);
                e.m_pumpEvents();
                if (e.m_bStop) break;
                ++made;
            }
            rounds_ = made;
            e.m_nReactionType[1] = 1;
            e.m_dRateConst[1] = 0.001 * made;
            e.m_dE0OrKb[1] = 0.12;
            e.m_dAlpha[1] = 0.45;
            e.m_dCdl = 12.0;
            e.m_dFitErr = 1e-3;
            std::fill(e.m_pSimulated.begin(), e.m_pSimulated.end(), 1e-6f);
            return 1;
        };
    }
    bool Fit()
    {
        doc_.OnCvFitting();
        return fits_ > 0;
    }

    struct LoadedEngine {
        int points = 0, reactions = 0;
        std::string firstReaction;
        int plotX0 = 0, plotY0 = 0, invert = 0, newData = 0;
        float conc1 = 0;
        double tempK = 0;
    };

    platform::FakeClock clock_;
    platform::ScopedClock useClock_{clock_};
    ScriptedHost host_;
    CLbDoc doc_;
    platform::RecordingViewSurface surface_{{640, 480}};
    CLbView view_{doc_};
    std::shared_ptr<CvFitSession> session_;
    std::function<void(int)> onPump_;
    int pumps_ = 0;
    int seenInvalidations_ = -1;
    int mechanismDialogs_ = 0;
    int fits_ = 0;
    int rounds_ = 0;
    int shows_ = 0;
    std::vector<int> showsBefore_;
    LoadedEngine loaded_;
};

TEST_F(CvFitCommands, FitRunsAfterThePaintLoadsTheEngineAndStoresTheResult)
{
    FakeFit(3, [this](int) { showsBefore_.push_back(shows_); });
    int& shows = shows_;
    doc_.m_hooks.showDrawing = [&shows] { ++shows; };
    doc_.m_bCvFitCurve = 1;
    const int beeps = host_.Beeps();
    ASSERT_TRUE(Fit());
    EXPECT_EQ(fits_, 1);
    // What the fit draws is put on screen while it runs (the clock stands still here, so
    // only the first pump shows it).
    EXPECT_EQ(showsBefore_, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(mechanismDialogs_, 1) << "the mechanism is reviewed before the fit";
    EXPECT_EQ(host_.Beeps() - beeps, 2) << "one beep as the fit starts, one as it ends";

    // What the engine was given.
    EXPECT_EQ(loaded_.points, kPoints);
    EXPECT_EQ(loaded_.reactions, 1);
    EXPECT_EQ(loaded_.firstReaction, "A+e=B");
    EXPECT_FLOAT_EQ(loaded_.conc1, 1e-3f);
    EXPECT_DOUBLE_EQ(loaded_.tempK, 298.15);
    // The smallest current (0.08 V) lies at a lower potential than the largest (0.14 V).
    EXPECT_EQ(loaded_.invert, 1);
    // The plot mapping: the potential of point 0 where the view draws it.
    EXPECT_NEAR(loaded_.plotX0, view_.XValueToPixel(doc_.m_pXRaw[0]), 1);
    EXPECT_NEAR(loaded_.plotY0, view_.YValueToPixel(doc_.m_pYRaw[0]), 1);
    const CCvFitEngine& e = session_->engine;
    EXPECT_EQ(e.m_fScanRate, 0.1f);
    EXPECT_EQ(e.m_fSampleInterval, 0.004f);
    EXPECT_EQ(e.m_fLowE, -0.3f);
    EXPECT_EQ(e.m_fHighE, 0.5f);
    EXPECT_EQ(doc_.m_bSimEquilibriumInit, 1);

    // The result and the state after it.
    EXPECT_EQ(doc_.m_bCvFitCurve, 1);
    EXPECT_EQ(doc_.m_dCvFitError, 1e-3);
    EXPECT_FLOAT_EQ(doc_.m_fSimRateConst[1], 0.003f);
    EXPECT_FLOAT_EQ(doc_.m_fSimE0K[1], 0.12f);
    EXPECT_FLOAT_EQ(doc_.m_fSimAlpha[1], 0.45f);
    EXPECT_FLOAT_EQ(doc_.m_fSimCapacitance, 12.0f);
    EXPECT_EQ(doc_.m_pYRaw[kPoints + 5], 1e-6f);
    EXPECT_EQ(doc_.m_presentParams.m_nPointCount, kPoints);
    EXPECT_EQ(g_nCvFitDepth, 0);
    EXPECT_EQ(g_strCvFitDocTitle, "");
    EXPECT_EQ(doc_.m_bCvFitRunning, 0);
    EXPECT_EQ(doc_.m_cvFit.m_bRequest, 0);
    EXPECT_EQ(e.m_bFitting, 0);
    EXPECT_EQ(e.m_bStop, 1);
    EXPECT_EQ(e.m_bFitRequested, 0);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(CvFitCommands, DuringTheFitTheWindowIsMarkedAndEscStopRunOrCloseEndIt)
{
    // Each way of stopping, at the third round; the fit ends before the next round and its
    // result (what it found in two rounds) is stored.
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"Esc", [this] { view_.OnKeyDown(platform::KeyEvent{platform::kScanEsc}); }},
        {"Stop Run", [this] { OnStopRun(doc_); }},
        // Closing the fitted window: the child frame sends Stop Run when a CV fit runs and
        // the window's title is the fitted one.
        {"close",
         [this] {
             ASSERT_TRUE(g_nCvFitDepth > 0 && g_strCvFitDocTitle == doc_.GetTitle());
             OnStopRun(doc_);
         }},
        // File > Close of the fitted document stops the fit and leaves the document.
        {"File > Close", [this] { doc_.OnCloseDocument(); }},
    };
    int closes = 0;
    doc_.m_stateHooks.closeDocument = [&closes] { ++closes; };
    for (const auto& [what, stop] : stops) {
        fits_ = 0;
        FakeFit(1000, [&, what = what, stop = stop](int round) {
            EXPECT_EQ(doc_.m_bCvFitRunning, 1) << what;
            EXPECT_EQ(g_nCvFitDepth, 1) << what;
            if (round == 3) stop();
        });
        ASSERT_TRUE(Fit()) << what;
        EXPECT_EQ(rounds_, 2) << what;
        EXPECT_EQ(doc_.m_bCvFitCurve, 1) << what;
        EXPECT_FLOAT_EQ(doc_.m_fSimRateConst[1], 0.002f) << what;
        EXPECT_EQ(g_nCvFitDepth, 0) << what;
        EXPECT_EQ(doc_.m_bCvFitRunning, 0) << what;
    }
    EXPECT_EQ(closes, 0);
    // After the fit the close closes.
    doc_.m_bDataSaved = 1;
    doc_.OnCloseDocument();
    EXPECT_EQ(closes, 1);
}

TEST_F(CvFitCommands, ASecondFitMeanwhileChangesNothing)
{
    int nested = 0;
    FakeFit(3, [&](int round) {
        if (round != 2) return;
        // The paint's executor again, and the command again.
        platform::RecordingBackend backend;
        platform::DeviceContext dc(backend);
        doc_.RunCvFit(dc);
        doc_.OnCvFitting();
        nested = fits_;
        EXPECT_EQ(doc_.m_bCvFitRunning, 1);
        EXPECT_EQ(doc_.m_cvFit.m_bStopRequest, 0);
        EXPECT_EQ(doc_.m_cvFit.m_bRequest, 0);
        EXPECT_EQ(g_nCvFitDepth, 1);
    });
    ASSERT_TRUE(Fit());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(fits_, 1);
    EXPECT_EQ(rounds_, 3);
}

TEST_F(CvFitCommands, FitsThatCannotBeMadeSaySoOrEndQuietly)
{
    // No data: error 37.
    FakeFit(1);
    doc_.m_presentParams.m_nPointCount = 0;
    Fit();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "No data available.");
    EXPECT_EQ(fits_, 0);

    // LSV data: a message, and the fit shown so far goes.
    host_.ClearRecords();
    SetCurve(TECH_LSV, [](double E, bool) { return float(1e-6 * E); });
    doc_.m_bCvFitCurve = 1;
    Fit();
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kCvFitLsvText);
    EXPECT_EQ(doc_.m_bCvFitCurve, 0);
    EXPECT_EQ(fits_, 0);

    // A flat current: nothing to fit, back to idle without a dialog.
    host_.ClearRecords();
    SetCurve(TECH_CV, [](double, bool) { return 1e-6f; });
    Fit();
    EXPECT_EQ(fits_, 0);
    EXPECT_EQ(mechanismDialogs_, 0);
    EXPECT_EQ(g_nCvFitDepth, 0);
    EXPECT_EQ(doc_.m_bCvFitRunning, 0);

    // 13 or more dependent reactions: the engine gives up, and the user is told.
    SetCurve(TECH_CV, Voltammogram);
    session_->runFit = [this](CCvFitEngine& e, platform::DeviceContext&) {
        ++fits_;
        e.m_bTooManyDependent = 1;
        return 0;
    };
    doc_.m_bCvFitCurve = 1;
    Fit();
    EXPECT_EQ(fits_, 1);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, kCvFitDependentText);
    EXPECT_EQ(doc_.m_bCvFitCurve, 0);
    EXPECT_EQ(doc_.m_dCvFitError, 1e40);

    // A mechanism without reactions after its dialog: no fit.
    host_.ClearRecords();
    fits_ = 0;
    doc_.m_nSimReactionCount = 0;
    session_->runFit = [this](CCvFitEngine&, platform::DeviceContext&) { return ++fits_, 0; };
    doc_.m_paintOps.editCvMechanism = nullptr; // the dialog would compile the text again
    Fit();
    EXPECT_EQ(fits_, 0);
    EXPECT_EQ(g_nCvFitDepth, 0);
}

// Data that keep a second curve where the fitted curve would go (a second channel, an
// auxiliary signal, a QCM frequency curve) are not fitted: the command says why, and the
// curve keeps its values.
TEST_F(CvFitCommands, TheFitNeverTakesThePlaceOfACurveOfTheData)
{
    int32_t ParamSet::*const words[] = {&ParamSet::m_bSecondChannel, &ParamSet::m_bAuxSignal, &ParamSet::m_bQcm};
    for (int32_t ParamSet::*word : words) {
        SetCurve(TECH_CV, Voltammogram);
        doc_.m_presentParams.*word = 1;
        for (int i = 0; i < kPoints; ++i) doc_.m_pYRaw[size_t(kPoints + i)] = 3000.25f + float(i);
        FakeFit(1);
        host_.ClearRecords();
        fits_ = 0;
        Fit();
        EXPECT_EQ(fits_, 0);
        ASSERT_EQ(host_.MessageBoxes().size(), 1u);
        EXPECT_EQ(host_.MessageBoxes()[0].request.text, kCvFitSecondCurveText);
        for (int i = 0; i < kPoints; ++i) ASSERT_EQ(doc_.m_pYRaw[size_t(kPoints + i)], 3000.25f + float(i)) << i;
        EXPECT_EQ(g_nCvFitDepth, 0);
        EXPECT_EQ(doc_.m_bCvFitRunning, 0);
        doc_.m_presentParams.*word = 0;
    }
}

TEST_F(CvFitCommands, EveryFitTakesThePlotAndTheMechanismAsTheyAreNow)
{
    FakeFit(1);
    ASSERT_TRUE(Fit());
    EXPECT_EQ(loaded_.newData, 1);
    const int firstX = loaded_.plotX0;
    // The potential axis turned round and the mechanism changed between the fits of the
    // same data.
    doc_.m_fSimRateConst[1] = 0.5f;
    doc_.m_fSimE0K[1] = -0.2f;
    doc_.m_bInvertX = doc_.m_bInvertX ? 0 : 1;
    doc_.UpdateAllViews();
    platform::PumpEvents();
    Fit();
    EXPECT_EQ(fits_, 2);
    EXPECT_NEAR(loaded_.plotX0, view_.XValueToPixel(doc_.m_pXRaw[0]), 1);
    EXPECT_GT(std::abs(loaded_.plotX0 - firstX), 1000) << "the new axis, not the old one";
    EXPECT_EQ(loaded_.newData, 0) << "the same data are not loaded again";
    EXPECT_EQ(session_->engine.m_fMechRateConst[1], 0.5f);
    EXPECT_EQ(session_->engine.m_fMechE0OrKb[1], -0.2f);
}

// The whole command on a curve of the document's own CV Simulate (A + e = B, 1 mM,
// 1e-5 cm2/s, 1 cm2, 0.1 V/s, 25 C; k_s 0.01 cm/s, E0 0.1 V, alpha 0.5, Cdl 10 uF) with 1 %
// seeded noise: Sim > CV Fitting from the automatic guesses, the mechanism and parameter
// dialogs answered by scripts.
class CvFitEndToEnd : public CvFitCommands {
protected:
    void SimulateNoisyCurve()
    {
        ParamSet& p = doc_.m_presentParams;
        p.m_nTechnique = TECH_CV;
        p.m_fInitE = 0.35f;
        p.m_fHighE = 0.35f;
        p.m_fLowE = -0.15f;
        p.m_fFinalE = 0.35f;
        p.m_fInitPN = 0.0f;
        p.m_fSegments = p.m_fSegments2 = 2.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.002f;
        doc_.m_fElectrodeArea = 1.0f;
        doc_.m_bSimShowProfile = 0;
        OnCvSimulate(doc_);
        for (int k = 0; k < 5 && doc_.m_bCvSimRequested; ++k) platform::PumpEvents();
        ASSERT_EQ(p.m_nPointCount, 500);
        std::mt19937 gen(75u);
        const float peak = *std::max_element(doc_.m_pYRaw.begin(), doc_.m_pYRaw.begin() + 500,
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        std::normal_distribution<double> noise(0.0, 0.01 * std::fabs(peak));
        for (int i = 0; i < 500; ++i) doc_.m_pYRaw[size_t(i)] += float(noise(gen));
        doc_.CommitSetupToData();
        doc_.PrepareDisplayData();
        // The fit starts from its own guesses.
        doc_.m_fSimRateConst[1] = 0.0f;
        doc_.m_fSimE0K[1] = 0.0f;
    }
    // The parameter dialog: the window 10 mV inside the scan, the error goal `tolerance`.
    void AnswerParameters(const char* tolerance)
    {
        host_.QueueDialog(DialogScript(sim_cv_fit_ids::kTemplate)
                              .SetText(sim_cv_fit_ids::kError, tolerance)
                              .SetText(sim_cv_fit_ids::kFitLow, "-0.14")
                              .SetText(sim_cv_fit_ids::kFitHigh, "0.34")
                              .Ok());
    }
};

TEST_F(CvFitEndToEnd, NoisySimulatedCurveIsFittedAndStored)
{
    SimulateNoisyCurve();
    AnswerParameters("0.012");
    doc_.OnCvFitting();
    ASSERT_EQ(host_.PendingDialogScripts(), 0) << "the parameter dialog was not shown";
    ASSERT_EQ(doc_.m_bCvFitCurve, 1);
    EXPECT_NEAR(doc_.m_fSimE0K[1], 0.1, 0.003);
    EXPECT_NEAR(std::log10(doc_.m_fSimRateConst[1]), -2.0, 0.15);
    EXPECT_NEAR(doc_.m_fSimAlpha[1], 0.5, 0.05);
    EXPECT_LT(doc_.m_dCvFitError, 0.012);
    ASSERT_EQ(doc_.m_cvFit.m_fittedSteps.size(), 1u);
    EXPECT_EQ(doc_.m_cvFit.m_fittedSteps[0].m_fRate, doc_.m_fSimRateConst[1]);
    // The fitted curve behind the data, in amperes like them: near the noisy current.
    double worst = 0.0, top = 0.0;
    for (int i = 20; i < 480; ++i) {
        worst = std::max(worst, double(std::fabs(doc_.m_pYDisp[size_t(500 + i)] - doc_.m_pYRaw[size_t(i)])));
        top = std::max(top, double(std::fabs(doc_.m_pYRaw[size_t(i)])));
    }
    EXPECT_LT(worst, 0.06 * top);
    EXPECT_EQ(doc_.m_pXDisp[500 + 7], doc_.m_pXRaw[7]);
    // The plot shows it: the fitted points in the fit pen and the error line.
    surface_.Recorder().Clear();
    surface_.Paint();
    bool fitPen = false;
    for (const platform::GfxRecord& r : surface_.Recorder().Records())
        fitPen =
            fitPen || (r.kind == platform::GfxRecord::Kind::Polyline && r.state.pen.color == platform::RGB(0, 63, 63));
    EXPECT_TRUE(fitPen);
}

TEST_F(CvFitEndToEnd, AStopRightAfterTheStartKeepsTheBestStartVector)
{
    SimulateNoisyCurve();
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"Esc", [this] { view_.OnKeyDown(platform::KeyEvent{platform::kScanEsc}); }},
        {"Stop Run", [this] { OnStopRun(doc_); }},
        // The child frame turns the close of the fitted window into Stop Run.
        {"close",
         [this] {
             EXPECT_TRUE(g_nCvFitDepth > 0 && g_strCvFitDocTitle == doc_.GetTitle());
             OnStopRun(doc_);
         }},
    };
    for (const auto& [what, stop] : stops) {
        AnswerParameters("1e-7");
        // The first pump once the dialog was answered is the simplex's, before its first
        // evaluation: the stop comes there.
        bool sent = false;
        int evaluationsAtStop = 0;
        onPump_ = [&, stop = stop](int) {
            if (host_.PendingDialogScripts() == 0 && doc_.m_bCvFitRunning && !sent) {
                sent = true;
                evaluationsAtStop = session_->engine.m_nEvaluations;
                stop();
            }
        };
        doc_.OnCvFitting();
        ASSERT_TRUE(sent) << what << ": the fit never ran";
        const CCvFitEngine& e = session_->engine;
        // Only the closing evaluations of the best vector follow the stop.
        EXPECT_LE(e.m_nEvaluations - evaluationsAtStop, 3) << what;
        ASSERT_EQ(doc_.m_bCvFitCurve, 1) << what;
        EXPECT_EQ(doc_.m_fSimRateConst[1], float(e.m_dFitX[1])) << what;
        EXPECT_EQ(doc_.m_dCvFitError, e.m_dFitErr) << what;
        EXPECT_EQ(g_nCvFitDepth, 0) << what;
        // The next fit starts from what this one stored.
        EXPECT_GT(doc_.m_fSimRateConst[1], 0.0f) << what;
    }
}

TEST(CvFitResult, StoredConstantsAndCurve)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(4096));
    const int n = 100;
    doc.m_presentParams.m_nPointCount = n;
    for (int i = 0; i < n; ++i) doc.m_pXRaw[size_t(i)] = 0.5f - 0.001f * float(i);
    doc.m_fSimAlpha[2] = 0.77f;

    CCvFitEngine e;
    std::vector<float> measured(size_t(n), 1e-6f);
    e.LoadMeasured(measured.data(), n);
    for (int i = 0; i < n; ++i) e.m_pSimulated[size_t(i)] = 1e-7f * float(i);
    e.m_nReactions = 3;
    // 1: an electron transfer, slow and with E0 close to 0; 2: a slow chemical step;
    // 3: an electron transfer whose E0 follows from the others.
    e.m_nReactionType[1] = 1;
    e.m_nReactionType[2] = 3;
    e.m_nReactionType[3] = 2;
    e.m_dRateConst[1] = 4e-6;
    e.m_dE0OrKb[1] = 5e-6;
    e.m_dAlpha[1] = 0.4;
    e.m_dRateConst[2] = 2e-6;
    e.m_dE0OrKb[2] = 3e-6;
    e.m_dAlpha[2] = 0.1; // a chemical step has none
    e.m_dRateConst[3] = 5.0;
    e.m_dE0OrKb[3] = 0.3;
    e.m_dAlpha[3] = 0.6;
    e.m_nDependentCount = 1;
    e.m_nDependent[1] = 3;
    e.m_bFixAlpha[1] = 1;
    e.m_dCdl = 7.5;
    e.m_dFitErr = 2.5e-4;
    e.m_fShownFitLow = -0.2f;
    e.m_fShownFitHigh = 0.4f;
    StoreCvFitResult(doc, e);

    struct Row {
        const char* what;
        float got, want;
    };
    const Row rows[] = {
        {"k1 slow, kept", doc.m_fSimRateConst[1], 4e-6f},
        {"E0 1 below 1e-5 V", doc.m_fSimE0K[1], 0.0f},
        {"alpha 1", doc.m_fSimAlpha[1], 0.4f},
        {"kf 2 slow, kept", doc.m_fSimRateConst[2], 2e-6f},
        {"kb 2 slow, kept", doc.m_fSimE0K[2], 3e-6f},
        {"alpha 2 untouched", doc.m_fSimAlpha[2], 0.77f},
        {"k3", doc.m_fSimRateConst[3], 5.0f},
        {"E0 3 dependent", doc.m_fSimE0K[3], 1e-8f},
        {"Cdl", doc.m_fSimCapacitance, 7.5f},
        {"window low", doc.m_cvFit.m_fFitLimit[0], -0.2f},
        {"window high", doc.m_cvFit.m_fFitLimit[1], 0.4f},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    ASSERT_EQ(doc.m_cvFit.m_fittedSteps.size(), 3u);
    EXPECT_EQ(doc.m_cvFit.m_fittedSteps[0].m_fRate, 4e-6f);
    EXPECT_EQ(doc.m_cvFit.m_fittedSteps[0].m_bFixAlpha, 1);
    EXPECT_EQ(doc.m_cvFit.m_fittedSteps[1].m_nKind, 3);
    EXPECT_EQ(doc.m_cvFit.m_fittedSteps[2].m_fSecond, 1e-8f);
    EXPECT_EQ(doc.m_cvFit.m_fCapacitance, 7.5f);
    EXPECT_EQ(doc.m_dCvFitError, 2.5e-4);
    EXPECT_EQ(doc.m_bCvFitCurve, 1);
    // The fitted curve in points n..2n-1, at the measured potentials; the data unchanged.
    for (int i : {0, 1, 57, n - 1}) {
        EXPECT_EQ(doc.m_pXDisp[size_t(n + i)], doc.m_pXRaw[size_t(i)]) << i;
        EXPECT_EQ(doc.m_pYDisp[size_t(n + i)], 1e-7f * float(i)) << i;
        EXPECT_EQ(doc.m_pYRaw[size_t(n + i)], 1e-7f * float(i)) << i;
    }
    EXPECT_EQ(doc.m_pXRaw[0], 0.5f);
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, n);
}

TEST(CvFitParameterDialog, ValuesGoInAndComeBackOnOk)
{
    ScriptedHost host;
    host.Install();
    namespace fids = sim_cv_fit_ids;
    namespace pids = sim_param_ids;
    CvFitParameterValues v;
    v.reactions = 1;
    std::memcpy(v.reactionTexts[1], "A+e=B", 5);
    v.speciesLetters[1] = 'A';
    v.speciesLetters[2] = 'B';
    v.rate[1] = 0.01f;
    v.second[1] = 0.1f;
    v.alpha[1] = 0.5f;
    v.tolerance = 1e-7f;
    v.lowBound = -0.3f;
    v.highBound = 0.5f;
    v.fitLow = -0.2f;
    v.fitHigh = 0.4f;
    v.capacitance = 10.0f;
    v.skipChoices = 3;
    v.skipIndex = 1;

    host.QueueDialog(DialogScript(fids::kTemplate)
                         .Do([](platform::Dialog& d) {
                             EXPECT_EQ(std::stof(d.GetItemText(pids::kFirstEdit[0])), 0.01f);
                             EXPECT_EQ(std::stof(d.GetItemText(fids::kFitLow)), -0.2f);
                             EXPECT_EQ(d.Item(fids::kSkipList).GetCurSel(), 1);
                         })
                         .SetText(pids::kFirstEdit[0], "0.02")
                         .Check(fids::kFixThird[0])
                         .SetText(fids::kFitHigh, "0.3")
                         .SetText(fids::kCapacitance, "20")
                         .Select(fids::kSkipList, 2)
                         .Ok());
    EXPECT_EQ(AskCvFitParameters(v), 1);
    EXPECT_EQ(v.rate[1], 0.02f);
    EXPECT_EQ(v.fix[1][2], 1);
    EXPECT_EQ(v.fitHigh, 0.3f);
    EXPECT_EQ(v.capacitance, 20.0f);
    EXPECT_EQ(v.skipIndex, 2);

    // Cancel leaves everything.
    host.QueueDialog(DialogScript(fids::kTemplate).SetText(pids::kFirstEdit[0], "0.5").Cancel());
    EXPECT_EQ(AskCvFitParameters(v), 0);
    EXPECT_EQ(v.rate[1], 0.02f);
}

} // namespace
} // namespace qrx

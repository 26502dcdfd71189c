// The processing commands on a document: Cancel, override and history, the interpolated
// sweep, the refusals, the spectrum's parts and the sweep-step integration intervals.
#include <cmath>
#include <complex>
#include <tuple>

#include "commands/command_ids.h"
#include "platform/gfx/recording_view_surface.h"
#include "processing/commands/proc_fixture.h"
#include "support/small_cv.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

class ProcCommands : public ProcFixture {};

// Every option the commands keep, to see that Cancel leaves them.
auto Options(const CLbDoc& d)
{
    return std::make_tuple(d.m_nSmoothMethod, d.m_nSmoothPoints, d.m_fSmoothCutoff, d.m_bSmoothOverride,
                           d.m_nDerivOrder, d.m_nDerivPoints, d.m_bDerivOverride, d.m_bIntegOverride, d.m_nSemiMode,
                           d.m_bSemiOverride, d.m_nInterpFactor, d.m_bInterpOverride, d.m_nMathOperation,
                           d.m_nMathArray, d.m_fMathOperand, d.m_bMathOverride, d.m_bFtOverride,
                           d.m_presentParams.m_nSpectrumOpt[0], d.m_presentParams.m_nSpectrumOpt[2],
                           d.m_bBaselineOverride, d.m_bRemoveOverride, d.m_bModifyOverride, d.m_nModifyOption,
                           d.m_nBaselineOrder, d.m_nBaselineMethod, d.m_nBaselineAction, d.m_fBaselineRange[0]);
}

TEST_F(ProcCommands, CancelKeepsEveryOptionAndTheData)
{
    struct Case {
        const char* name;
        int dialogId;
        int control; // a control changed before Cancel
        void (CLbDoc::*command)();
    };
    const Case cases[] = {
        {"smooth", kSmoothDialogId, kIdProcOverride, &CLbDoc::OnSmooth},
        {"derivative", kDerivDialogId, kIdProcOverride, &CLbDoc::OnDerivatives},
        {"integration", kIntegDialogId, kIdProcOverride, &CLbDoc::OnIntegration},
        {"semi", kConvoDialogId, kIdProcOverride, &CLbDoc::OnSemiintegSemideriv},
        {"interpolation", kInsertDialogId, kIdProcOverride, &CLbDoc::OnInterpolation},
        {"math", kMathOpDialogId, kIdProcOverride, &CLbDoc::OnMathOperation},
        {"spectrum", kFtDialogId, kIdProcOverride, &CLbDoc::OnFourierSpectrum},
        {"linear baseline", kBaselineDialogId, kIdProcOverride, &CLbDoc::OnLinearBaselineCorrection},
        {"removing", kRemoveDialogId, kIdProcOverride, &CLbDoc::OnDataPointRemoving},
        {"modifying", kModifyGeDialogId, kIdProcOverride, &CLbDoc::OnDataPointModifying},
        {"baseline fit", kBaseCorrDialogId, kIdBaseOrder, &CLbDoc::OnBaselineFitting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(TECH_IT, 64, 1, 0.0f, 0.01f, [](int, int i) { return float(i * i); });
        const auto before = Options(*doc_);
        const ZeroedFloatArray raw = doc_->m_pYRaw, disp = doc_->m_pYDisp;
        DialogScript s(c.dialogId);
        if (c.control == kIdProcOverride) s.Check(kIdProcOverride, 0);
        else s.SetText(c.control, "3");
        host_.QueueDialog(s.Cancel());
        (doc_.get()->*c.command)();
        EXPECT_EQ(Options(*doc_), before);
        EXPECT_EQ(doc_->m_pYRaw, raw);
        EXPECT_EQ(doc_->m_pYDisp, disp);
        EXPECT_EQ(host_.PendingDialogScripts(), 0u);
    }
}

TEST_F(ProcCommands, DerivativeWithoutOverrideChangesOnlyTheDisplayAndSavesTheSameFile)
{
    Fill(TECH_IT, 100, 1, 0.0f, 0.01f, [](int, int i) { return 3.0f * float(i) * 0.01f; });
    const std::string before = SavedBytes(*doc_, (dir_ / "before.bin").string());
    const ZeroedFloatArray raw = doc_->m_pYRaw;
    host_.QueueDialog(DialogScript(kDerivDialogId).Check(kIdProcOverride, 0).Ok());
    doc_->OnDerivatives();
    EXPECT_EQ(doc_->m_pYRaw, raw);
    for (int f = 0; f < 18; ++f) EXPECT_EQ(doc_->m_presentParams.m_bProcessed[f], 0) << f;
    EXPECT_NEAR(doc_->m_pYDisp[50], 3.0f, 1e-3f); // the slope of the line
    // What is shown is a derivative: the displayed set says so (its Y title), the present
    // set does not.
    EXPECT_EQ(doc_->m_displayedParams.m_bProcessed[1], 1);
    EXPECT_EQ(SavedBytes(*doc_, (dir_ / "after.bin").string()), before);
    // The display made again from the present data is the data again.
    doc_->PrepareDisplayData();
    EXPECT_EQ(doc_->m_displayedParams.m_bProcessed[1], 0);
}

TEST_F(ProcCommands, SecondDerivativeWithOverrideFlagsBothHistoriesAndNamesTheData)
{
    Fill(TECH_IT, 100, 1, 0.0f, 0.1f, [](int, int i) { return 0.5f * float(i) * float(i) * 0.01f; });
    host_.QueueDialog(DialogScript(kDerivDialogId).Select(kIdDerivOrder, 1).Check(kIdProcOverride, 1).Ok());
    doc_->OnDerivatives();
    EXPECT_EQ(doc_->m_nDerivOrder, 2);
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[2], 1);
    EXPECT_EQ(doc_->m_displayedParams.m_bProcessed[2], 1);
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[1], 0);
    EXPECT_EQ(doc_->m_strTitleText, "Derivative Unsaved");
    EXPECT_NEAR(doc_->m_pYRaw[50], 1.0f, 1e-3f); // y = t^2 / 2: y'' = 1
}

// A triangle sweep low -> high -> low -> high of 150 points: interpolated by 2 it turns at
// both potentials where a recorded sweep of half the step would.
TEST_F(ProcCommands, InterpolatedSweepReversesAtHighAndLowPotential)
{
    const float low = -0.2f, high = 0.6f, dx = 0.016f;
    Fill(TECH_CV, 150, 1, 0.0f, dx, [](int, int i) { return std::sin(0.1f * float(i)); });
    ParamSet& p = doc_->m_presentParams;
    p.m_fLowE = p.m_fInitE = low;
    p.m_fHighE = high;
    p.m_fInitPN = 1.0f;
    p.m_fSegments = 3;
    for (int i = 0; i < 150; ++i) {
        const int u = i % 100;
        doc_->m_pXRaw[size_t(i)] = u <= 50 ? low + dx * float(u) : high - dx * float(u - 50);
    }
    doc_->m_displayedParams = p;
    host_.QueueDialog(DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0).Check(kIdProcOverride, 0).Ok());
    doc_->OnInterpolation();
    const ParamSet& d = doc_->m_displayedParams;
    EXPECT_EQ(d.m_nPointCount, 300);
    EXPECT_FLOAT_EQ(d.m_fSampleInterval, dx / 2);
    for (int j = 0; j < 300; ++j) {
        const int u = j % 200;
        const double want = u <= 100 ? low + 0.008 * u : high - 0.008 * (u - 100);
        ASSERT_NEAR(doc_->m_pXDisp[size_t(j)], want, 2e-5) << j;
    }
}

// Three curves of 100000 points doubled need 600000 places: more than a data length of 524288.
TEST_F(ProcCommands, InterpolationBeyondTheDataLengthIsRefusedBeforeAnythingChanges)
{
    MakeDoc(524288);
    Fill(TECH_SWV, 100000, 3, 0.0f, 1e-5f, [](int c, int i) { return float(c + i % 7); });
    const ZeroedFloatArray disp = doc_->m_pYDisp;
    host_.QueueDialog(DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0).Ok());
    doc_->OnInterpolation();
    EXPECT_EQ(LastMessage(), "Too many data points for interpolation.");
    EXPECT_EQ(doc_->m_pYDisp, disp);
    EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 100000);
}

// 650 points pad to 1024: the magnitude shows 1024 points and the real and imaginary parts
// stand at 1024..2047 and 2048..3071, each the DFT of the padded data divided by 1024.
TEST_F(ProcCommands, SpectrumOf650PointsKeepsItsPartsBehindTheMagnitude)
{
    auto y = [](int, int i) { return std::cos(0.3f * float(i)) + 0.01f * float(i); };
    Fill(TECH_IT, 650, 1, 0.0f, 0.001f, y);
    host_.QueueDialog(DialogScript(kFtDialogId).Check(kIdFtMagnitude).Check(kIdProcOverride, 0).Ok());
    doc_->OnFourierSpectrum();
    const ParamSet& d = doc_->m_displayedParams;
    EXPECT_EQ(d.m_nPointCount, 1024);
    EXPECT_EQ(d.m_nFirstIndex, 0);
    EXPECT_EQ(d.m_nLastIndex, 1024);
    const double pi = 3.14159265358979323846;
    for (int k : {0, 1, 50, 511, 1023}) {
        std::complex<double> sum = 0;
        for (int j = 0; j < 650; ++j) sum += double(y(0, j)) * std::polar(1.0, -2.0 * pi * j * k / 1024.0);
        sum /= 1024.0;
        EXPECT_NEAR(doc_->m_pYDisp[size_t(1024 + k)], sum.real(), 1e-4) << k;
        EXPECT_NEAR(doc_->m_pYDisp[size_t(2048 + k)], sum.imag(), 1e-4) << k;
        EXPECT_NEAR(doc_->m_pYDisp[size_t(k)], std::abs(sum), 1e-4) << k;
    }
    // Without override the present data keep their history.
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[15], 0);
    EXPECT_EQ(d.m_bProcessed[15], 1);
}

// Data Proc > Fourier Spectrum without Override shows the spectrum for one paint; the paint
// after it draws the present data again. With Override the spectrum is the data and stays.
TEST_F(ProcCommands, ASpectrumWithoutOverrideIsShownForOnePaint)
{
    for (int override : {0, 1}) {
        SCOPED_TRACE(override);
        MakeDoc(4096);
        auto y = [](int, int i) { return std::sin(0.2f * float(i)); };
        Fill(TECH_IT, 200, 1, 0.0f, 0.01f, y);
        platform::CommandTarget target;
        RegisterDocumentDataProcCommands(target, *doc_);
        platform::RecordingViewSurface surface({640, 480});
        CLbView view(*doc_);
        view.Attach(&surface);
        surface.Paint();
        host_.QueueDialog(DialogScript(kFtDialogId).Check(kIdFtMagnitude).Check(kIdProcOverride, override).Ok());
        ASSERT_TRUE(target.ExecuteCommand(ID_FOURIER_SPECTRUM));
        ASSERT_EQ(doc_->m_displayedParams.m_nPointCount, 256);

        surface.Paint(); // the spectrum
        EXPECT_TRUE(view.m_lastPaint.drewPlot);
        const ParamSet& d = doc_->m_displayedParams;
        if (override) {
            EXPECT_EQ(d.m_bProcessed[15], 1);
            EXPECT_EQ(d.m_nPointCount, 256);
        } else {
            // Back to the present data: 200 points of the sine.
            EXPECT_EQ(d.m_bProcessed[15], 0);
            EXPECT_EQ(d.m_nPointCount, 200);
            for (int i : {0, 17, 199}) EXPECT_FLOAT_EQ(doc_->m_pYDisp[size_t(i)], y(0, i)) << i;
        }
        surface.Paint();
        EXPECT_TRUE(view.m_lastPaint.drewPlot);
        if (!override) { EXPECT_EQ(view.m_lastPaint.curvePoints, 200); }
        view.Attach(nullptr);
    }
}

TEST_F(ProcCommands, MathOperationRefusesOnlyDivisionByZero)
{
    struct Case {
        int operation;
        bool refused;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Fill(TECH_IT, 20, 1, 0.0f, 0.1f, [](int, int i) { return float(i + 1); });
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(kMathOpDialogId)
                              .Check(kIdMathAddition + c.operation)
                              .Check(kIdMathArrayY)
                              .SetText(kIdMathOperand, "0")
                              .Check(kIdProcOverride, 1)
                              .Ok());
        doc_->OnMathOperation();
        if (c.refused) {
            EXPECT_EQ(LastMessage(), "Cannot divide by zero.");
            EXPECT_EQ(doc_->m_fMathOperand, 1.0f);
            EXPECT_EQ(doc_->m_pYRaw[4], 5.0f);
        } else {
            EXPECT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
            EXPECT_EQ(doc_->m_presentParams.m_bProcessed[17], 1);
        }
    }
}

// Sweep-step data integrate their sweeps over the sample interval and their steps over the
// step interval, segment by segment, even segments after a step going back.
TEST_F(ProcCommands, SweepStepIntegrationUsesEachSegmentsOwnInterval)
{
    Fill(TECH_SSF, 30, 1, 0.0f, 0.1f, [](int, int) { return 1.0f; });
    ParamSet& p = doc_->m_presentParams;
    p.m_fSampleInterval = 0.1f;
    p.m_fSweepSampleInterval = 0.5f;
    p.m_nPartEnd[0] = 10;
    p.m_nPartEnd[1] = 20;
    p.m_nPartEnd[2] = 30;
    host_.QueueDialog(DialogScript(kIntegDialogId).Check(kIdProcOverride, 0).Ok());
    doc_->OnIntegration();
    const auto& y = doc_->m_pYDisp;
    EXPECT_NEAR(y[9] - y[0], 0.9, 1e-5);
    EXPECT_NEAR(y[19] - y[10], 4.5, 1e-5);
    EXPECT_NEAR(y[29] - y[20], 0.9, 1e-5);
}

TEST_F(ProcCommands, BusyDocumentIgnoresEveryCommand)
{
    Fill(TECH_IT, 64, 1, 0.0f, 0.01f, [](int, int i) { return float(i); });
    doc_->m_bRunning = 1;
    for (auto command :
         {&CLbDoc::OnSmooth, &CLbDoc::OnDerivatives, &CLbDoc::OnIntegration, &CLbDoc::OnSemiintegSemideriv,
          &CLbDoc::OnInterpolation, &CLbDoc::OnMathOperation, &CLbDoc::OnFourierSpectrum,
          &CLbDoc::OnLinearBaselineCorrection, &CLbDoc::OnDataPointRemoving, &CLbDoc::OnDataPointModifying,
          &CLbDoc::OnBackgroundSubtraction, &CLbDoc::OnSignalAveraging, &CLbDoc::OnBaselineFitting})
        (doc_.get()->*command)();
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_TRUE(host_.FileDialogs().empty());
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// A noisy CV saved and opened again as the program does it: smoothing with override works on
// the opened data (both sweeps, segment by segment), takes most of the noise and names the
// data; the file stays in the test folder as "cv_fixture.bin" for trying the commands by hand.
TEST_F(ProcCommands, SmoothingAnOpenedCvFile)
{
    const int n = 400;
    auto clean = [](float t) {
        return 1e-6f * std::sin(7.0f * t) + 2e-6f * std::exp(-(t - 0.3f) * (t - 0.3f) / 0.002f);
    };
    auto noise = [](int i) { return 5e-8f * float((i * 7919) % 13 - 6) / 6.0f; };
    const std::string path = WriteFile("cv_fixture.bin", [&](ProcFixture& f) {
        test::FillSmallCv(*f.doc_, n, -0.2f, 0.6f,
                          [&](float t, float) { return clean(t) + noise(int(std::lround(t * float(n)))); });
        ParamSet& p = f.doc_->m_presentParams;
        p.m_fSegments = 2;
        p.m_strTechAbbrev = "CV";
        p.m_strTechName = "Cyclic Voltammetry";
        f.doc_->PrepareDisplayData();
    });
    ASSERT_EQ(ReadDataFileIntoDocument(*doc_, path, doc_->m_nModel), 1);
    doc_->RestoreSetupFromData();
    doc_->PrepareDisplayData();
    host_.QueueDialog(DialogScript(kSmoothDialogId).Select(kIdLeastSquarePoints, 5).Check(kIdProcOverride, 1).Ok());
    doc_->OnSmooth();
    EXPECT_EQ(doc_->m_nSmoothPoints, 15);
    EXPECT_EQ(doc_->m_strTitleText, "Smooth Unsaved");
    EXPECT_EQ(doc_->m_presentParams.m_bProcessed[0], 1);
    double before = 0, after = 0;
    for (int i = 20; i < n - 20; ++i) {
        const float t = float(i) / float(n);
        before += std::fabs(double(noise(i)));
        after += std::fabs(double(doc_->m_pYRaw[size_t(i)]) - double(clean(t)));
    }
    EXPECT_LT(after, 0.5 * before);
    EXPECT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
}

} // namespace
} // namespace qrx

// Peak Parameter Plot, Semilog Plot and Special Plots on data whose answers are known in
// closed form: simulated reversible linear sweeps (Randles-Sevcik: ip = 0.4463 F A C
// sqrt(F v D / R T)), sigmoidal waves i = id / (1 + exp(F (E - E1/2) / R T)) and currents
// that change sign at a chosen potential.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "graphopts/derived_plots.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/scripted/scripted_host.h"
#include "processing/line_fit.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// Volts, coulombs and kelvins throughout, so RT/F is 0.02569 V and RT ln 10 / F is 0.05916 V, the
// slope per decade that the semilog test expects.
constexpr double kF = 96485.33, kR = 8.314462, kT = 298.15;

// One sweep as a data set.
struct Sweep {
    // A plain Sweep is a linear sweep at 0.1 V/s without rotation. Tests override single fields to
    // make a file that one plot type must leave out.
    int technique = TECH_LSV;
    // Potentials in volts and currents in amperes, index for index. Fill needs at least two
    // points, because it takes the sample interval from the first pair.
    std::vector<float> x, y;
    float scanRate = 0.1f;
    float rpm = 0;
    // Goes to m_nPeakShape unchanged: Wave sets 2 for its sigmoidal curve, while the simulated
    // sweeps, which have a real peak, keep 1.
    int peakShape = 1;
};

// A sigmoidal reduction wave from +0.3 V down to -0.3 V in 1 mV steps.
Sweep Wave(float id, float eHalf)
{
    Sweep s;
    s.peakShape = 2;
    // 601 points, both ends included. Each potential is computed from k in double instead of by
    // repeated subtraction, so rounding does not build up along the sweep.
    for (int k = 0; k <= 600; ++k) {
        const double e = 0.3 - 0.001 * k;
        s.x.push_back(float(e));
        // Far above eHalf the exponential is huge and the current is near 0. At eHalf it is id/2,
        // and far below it levels off at id. At 0.2 V past eHalf it has reached 0.9996 id, so a
        // window of that width sees the plateau.
        s.y.push_back(float(id / (1.0 + std::exp(kF * (e - eHalf) / (kR * kT)))));
    }
    return s;
}

// Fixture for the three plot commands. Save writes synthetic sweeps to real data files, PeakPlot
// scripts the file choice and the dialog and then runs the command, and Line and Errors read back
// what the user would see. Semilog and polarization tests put their data straight into doc_ with
// Fill. The scripted host answers dialogs from a queue, so each answer has to be queued before the
// command that opens the dialog.
class DerivedPlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        // An empty QRX_TEST_TMP counts as unset. The directory is wiped before each test, so a
        // file left by an earlier one cannot be read in place of a missing file.
        dir_ = fs::path(root && *root ? root : "/tmp") / "graphopts" / "derived_plots";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The settings are program-wide, so the copy is taken before the first change. It also
        // comes before the assertion below: TearDown runs even when SetUp fails, and then still
        // restores the right values.
        savedSettings_ = g_appSettings;
        g_appSettings.g_bCathodicPositive = 1;
        ASSERT_TRUE(doc_.AllocateDataArrays(4096));
        doc_.m_bShowErrors = 1;
    }
    void TearDown() override { g_appSettings = savedSettings_; }

    // The sweep into a set (present data of `doc`).
    static void Fill(CLbDoc& doc, const Sweep& s)
    {
        ParamSet& p = doc.m_presentParams;
        const int n = int(s.x.size());
        p.m_nTechnique = s.technique;
        p.m_bElectrodeOn[0] = 1;
        p.m_nPointCount = n;
        p.m_nFirstIndex = 0;
        // The last index is one past the final point: 601 points give the range 0 to 601.
        p.m_nLastIndex = n;
        // Assumes a falling sweep: the first potential is both start and upper limit, the last one
        // both end and lower limit. A rising sweep would get its limits reversed.
        p.m_fInitE = p.m_fHighE = s.x.front();
        p.m_fFinalE = p.m_fLowE = s.x.back();
        p.m_fInitPN = 0.0f;
        p.m_fSegments = 1.0f;
        p.m_fScanRate = s.scanRate;
        // The step between the first two points, 0.001 V for a Wave. The absolute value is needed
        // because the potentials fall.
        p.m_fSampleInterval = std::fabs(s.x[1] - s.x[0]);
        p.m_fRdeRate = s.rpm;
        p.m_nPeakShape = s.peakShape;
        for (int i = 0; i < n; ++i) doc.m_pXRaw[size_t(i)] = s.x[size_t(i)], doc.m_pYRaw[size_t(i)] = s.y[size_t(i)];
    }
    // Uses a document of its own, so saving files never disturbs what doc_ shows. The checks are
    // EXPECT because an ASSERT cannot be used in a function that returns a value. A failed save is
    // reported here, and the path is still returned.
    std::string Save(const std::string& name, const Sweep& s)
    {
        CLbDoc doc;
        EXPECT_TRUE(doc.AllocateDataArrays(4096));
        Fill(doc, s);
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(rec.SaveByName(path), 1);
        return path;
    }
    // Runs Peak Parameter Plot on `files` with plot type `type` and window [from, to].
    void PeakPlot(const std::vector<std::string>& files, int type, float from, float to)
    {
        // The file choice is queued first because the Select Files click inside the dialog script
        // uses it up. The plot type buttons have consecutive identifiers, so type is an offset
        // from the first: 1 plots peak current against the root of scan rate, 2 peak potential,
        // and 3 the rotation rate plot.
        host_.AnswerOpenFile(files);
        host_.QueueDialog(platform::DialogScript(IDD_PEAK_PARAMETERS)
                              .SetText(IDC_DP_FROM, std::to_string(from))
                              .SetText(IDC_DP_TO, std::to_string(to))
                              .Click(IDC_DP_TYPE + type)
                              .Click(IDC_DP_SELECT_FILES)
                              .Ok());
        doc_.OnPeakParameterPlot();
    }
    // Fits whatever the display arrays hold at the moment, so it means something only after a plot
    // has succeeded. Tests check Errors and the point count first.
    LineFit Line() const
    {
        return LinearRegression(doc_.m_pXDisp.data(), doc_.m_pYDisp.data(), 0, doc_.m_displayedParams.m_nPointCount);
    }
    // Message texts in the order shown, each ended by a newline. An empty result means that no box
    // appeared. The host keeps its records until ClearRecords, so a second check in the same test
    // covers the earlier commands too.
    std::string Errors() const
    {
        std::string all;
        for (const auto& m : host_.MessageBoxes()) all += m.request.text + "\n";
        return all;
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings savedSettings_;
    CLbDoc doc_;
};

// A reversible one-electron reduction, 1 mM, D 1e-5 cm2/s, 1 cm2, from +0.5 V down to -0.5 V
// (the start shifted by `shift` so the peaks do not share one potential grid).
Sweep SimulatedSweep(float scanRate, float shift)
{
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    EXPECT_EQ(ed.ParseMechanism(), 1);
    // The fast rate constant keeps the electron transfer reversible up to the fastest sweep, 1
    // V/s, which the closed-form peak current requires.
    ed.m_mech.m_fRate[1] = 1e4f;
    ed.m_mech.m_fSecond[1] = 0.0f;
    // 1e-3 mol/L, which is the 1e-6 mol/cm3 of the expected slope. Diffusion coefficient and area
    // are not set here, so that slope also relies on the defaults being 1e-5 cm2/s and 1 cm2.
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    // Currents must come out in amperes to be compared with the formula.
    in.dimensionless = 0;
    in.initE = in.highE = 0.5f + shift;
    in.lowE = -0.5f;
    in.initPolarity = 0.0f;
    in.segments = in.segmentsReq = 1.0f;
    in.scanRate = scanRate;
    CCvSimulator sim;
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 1);
    Sweep s;
    s.scanRate = scanRate;
    // Only the first m_nPoints entries belong to this run, so the copy goes by that count and not
    // by the vectors' sizes.
    s.x.assign(sim.m_pE.begin(), sim.m_pE.begin() + sim.m_nPoints);
    s.y.assign(sim.m_pI.begin(), sim.m_pI.begin() + sim.m_nPoints);
    return s;
}

TEST_F(DerivedPlots, RandlesSevcikFromFiveSimulatedSweeps)
{
    std::vector<std::string> files;
    // Two decades in half-decade steps, so that both the square root and the logarithmic axis are
    // well spread.
    const float rates[5] = {0.01f, 0.0316f, 0.1f, 0.316f, 1.0f};
    for (int k = 0; k < 5; ++k)
        files.push_back(Save("lsv" + std::to_string(k) + ".bin", SimulatedSweep(rates[k], 0.0002f * float(k))));

    PeakPlot(files, 1, -0.3f, 0.3f);
    ASSERT_EQ(Errors(), "");
    ASSERT_EQ(doc_.m_bPeakParamPlot, 1);
    ASSERT_EQ(doc_.m_displayedParams.m_nPointCount, 5);
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "Sqrt (Scan Rate)");
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleY, "Peak Current");
    // About 8.50e-4 A per root of V/s, so the peak at 0.1 V/s is near 2.7e-4 A. The scan rate is
    // left out of the root because it is the x axis.
    const double expected = 0.4463 * kF * 1.0 * 1e-6 * std::sqrt(kF * 1e-5 / (kR * kT));
    EXPECT_NEAR(Line().slope / expected, 1.0, 0.01);

    PeakPlot(files, 2, -0.3f, 0.3f);
    ASSERT_EQ(Errors(), "");
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleY, "Peak Potential");
    // The peak of a reversible couple does not move with scan rate. One millivolt per decade is
    // left for the potential grid and the simulation.
    EXPECT_LT(std::fabs(Line().slope), 0.001) << "V per decade";
}

// A file among those chosen that does not read, and one gone since it was chosen: each is
// named once with its path, and the plot is drawn from the others. The overlay selection,
// which every paint reads, is not this plot's: it stays as it was.
TEST_F(DerivedPlots, PeakParameterPlotNamesTheFilesItCannotReadAndPlotsTheOthers)
{
    std::vector<std::string> files;
    for (float rpm : {400.0f, 900.0f, 1600.0f}) {
        // A limiting current of 2e-6 times the root of the angular speed: 400 rpm is 41.9 rad/s,
        // whose root is 6.47, giving 1.29e-5 A.
        Sweep s = Wave(float(2e-6 * std::sqrt(rpm / 60.0 * 2 * 3.14159265)), 0.0f);
        s.rpm = rpm;
        files.push_back(Save("rde" + std::to_string(int(rpm)) + ".bin", s));
    }
    const std::string broken = (dir_ / "broken.bin").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // plot reads it.
    std::ofstream(broken, std::ios::binary) << "not a data file at all, but long enough to be read as one";
    const std::string gone = (dir_ / "gone.bin").string();
    // After both insertions the order is 400 rpm, broken, 900 rpm, gone, 1600 rpm. Each failure is
    // followed by a good file, so a loop that stopped at the first one would lose points.
    files.insert(files.begin() + 1, broken);
    files.insert(files.begin() + 3, gone);
    const std::string overlay = files.back();
    doc_.SetPlotSelection({overlay});

    PeakPlot(files, 3, -0.2f, 0.2f);
    ASSERT_EQ(host_.MessageBoxes().size(), 2u) << Errors();
    const std::string& first = host_.MessageBoxes()[0].request.text;
    // Only the end of this message is fixed: a newline and the path. The wording before it is left
    // open.
    EXPECT_EQ(first.substr(first.size() - broken.size() - 1), "\n" + broken);
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "Can not open file for read.\n" + gone);
    ASSERT_EQ(doc_.m_bPeakParamPlot, 1);
    // Three good files are just enough, since the plot refuses fewer than three.
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 3);
    EXPECT_EQ(doc_.m_selFiles, std::vector<std::string>{overlay});
}

TEST_F(DerivedPlots, LevichLineThroughZeroWithoutStillOrStepFiles)
{
    std::vector<std::string> files;
    for (float rpm : {400.0f, 900.0f, 1600.0f, 2500.0f}) {
        Sweep s = Wave(float(2e-6 * std::sqrt(rpm / 60.0 * 2 * 3.14159265)), 0.0f);
        s.rpm = rpm;
        files.push_back(Save("rde" + std::to_string(int(rpm)) + ".bin", s));
    }
    // Without rotation this file would add a point at x = 0 with 1e-5 A and pull the line away
    // from the origin.
    files.push_back(Save("still.bin", Wave(1e-5f, 0.0f))); // 0 rpm
    Sweep step = Wave(1e-5f, 0.0f);
    step.technique = TECH_CA;
    // A valid rotation rate, so only the technique can be the reason for leaving this file out.
    step.rpm = 900;
    files.push_back(Save("step.bin", step));

    PeakPlot(files, 3, -0.2f, 0.2f);
    ASSERT_EQ(Errors(), "");
    ASSERT_EQ(doc_.m_displayedParams.m_nPointCount, 4);
    const LineFit f = Line();
    EXPECT_NEAR(f.slope, 2e-6, 2e-8);
    // The intercept may be at most 1 percent of the current at 2500 rpm: the last x is 16.18, so
    // the limit is about 3.2e-7 A.
    EXPECT_LT(std::fabs(f.intercept), 0.01 * f.slope * doc_.m_pXDisp[3]);
    EXPECT_GT(f.correlation, 0.9999f);
}

TEST_F(DerivedPlots, PeakParameterErrors)
{
    const std::string a = Save("a.bin", Wave(1e-5f, 0)), b = Save("b.bin", Wave(2e-5f, 0));
    Sweep step = Wave(1e-5f, 0);
    step.technique = TECH_CA;
    const std::string c1 = Save("c1.bin", step), c2 = Save("c2.bin", step), c3 = Save("c3.bin", step);
    // Each call fails one check. This one also has just two usable sweeps, yet only the window is
    // reported, so that check comes first. The next has too few files, and the last has enough
    // files but no peak in them.
    PeakPlot({a, b, c1}, 0, 0.1f, 0.1f);
    PeakPlot({a, b}, 0, -0.2f, 0.2f);
    PeakPlot({c1, c2, c3}, 0, -0.2f, 0.2f);
    EXPECT_EQ(Errors(), "Plot will not work if the potential window is zero.\n"
                        "At least three CV or LSV data files are needed to make a plot.\n"
                        "At least three CV or LSV peaks are needed to make a plot.\n");
    EXPECT_EQ(doc_.m_bPeakParamPlot, 0);

    // An invalid value keeps the dialog open: the check's message, then Cancel.
    host_.ClearRecords();
    // OK is refused for 11, so the script needs the Cancel to end the dialog.
    host_.QueueDialog(platform::DialogScript(IDD_PEAK_PARAMETERS).SetText(IDC_DP_FROM, "11").Ok().Cancel());
    doc_.OnPeakParameterPlot();
    EXPECT_EQ(Errors(), "Enter a number between -10 and 10.\n");
}

TEST_F(DerivedPlots, SemilogOfAWaveFollowsTheNernstLine)
{
    Fill(doc_, Wave(1e-5f, 0.05f));
    // The plot works on the displayed set, so the filled data must be committed first and then
    // prepared for display.
    doc_.CommitSetupToData();
    doc_.PrepareDisplayData();
    host_.QueueDialog(platform::DialogScript(IDD_SEMILOG)
                          .SetText(IDC_DP_FROM, "-0.25")
                          .SetText(IDC_DP_TO, "0.25")
                          .Check(IDC_DP_LINE_FIT)
                          .Ok());
    doc_.OnSemilogPlot();
    ASSERT_EQ(Errors(), "");
    ASSERT_EQ(doc_.m_bSemilogPlot, 1);
    EXPECT_EQ(doc_.m_bSemilogLineFit, 1);
    EXPECT_EQ(doc_.m_displayedParams.m_strTitleX, "log (id-i)/i");
    int checked = 0;
    for (int k = 0; k < doc_.m_displayedParams.m_nPointCount; ++k) {
        const double logr = doc_.m_pXDisp[size_t(k)], e = doc_.m_pYDisp[size_t(k)];
        // Near the foot and the plateau either i or id - i is close to zero, and a small error in
        // id moves the logarithm a lot. Within one decade of E1/2 the line is exact enough for the
        // 1 mV limit.
        if (logr <= -1 || logr >= 1) continue;
        EXPECT_NEAR(e, 0.05 + 0.05916 * logr, 0.001) << k;
        ++checked;
    }
    // Keeps the loop from passing by skipping every point. One decade each way spans about 118 mV,
    // or some 118 points at 1 mV.
    EXPECT_GT(checked, 50);

    // No wave in the window: error 19, the plot stays.
    host_.ClearRecords();
    // Here the current is only about 1e-9 A of the 1e-5 A wave: the flat foot, with no rise to
    // find.
    host_.QueueDialog(platform::DialogScript(IDD_SEMILOG).SetText(IDC_DP_FROM, "0.28").SetText(IDC_DP_TO, "0.29").Ok());
    doc_.OnSemilogPlot();
    EXPECT_EQ(Errors(), "Sigmoidal wave is not found in the given potential window.\n");
    EXPECT_EQ(doc_.m_bSemilogPlot, 1);
}

TEST_F(DerivedPlots, ZeroCurrentPotentialAndPolarizationWindow)
{
    EXPECT_FLOAT_EQ(RoundToMillivolts(0.1234f), 0.123f);
    // With the line above, this pins rounding to the nearest millivolt: cutting off the digits
    // would give -0.123.
    EXPECT_FLOAT_EQ(RoundToMillivolts(-0.1236f), -0.124f);
    EXPECT_FLOAT_EQ(RoundToMillivolts(0.0f), 0.0f);

    // A linear sweep from 0.3 V down to 0 V whose current changes sign between 0.124 and
    // 0.123 V, nearer the latter.
    Sweep s;
    for (int k = 0; k <= 300; ++k) {
        const float e = 0.3f - 0.001f * float(k);
        s.x.push_back(e);
        s.y.push_back((e - 0.1234f) * 1e-3f);
    }
    Fill(doc_, s);
    std::string offered;
    // The Do step runs before any text is typed, so it captures the potential that the command
    // itself put in the box. The From box is then left as offered.
    host_.QueueDialog(platform::DialogScript(IDD_POLARIZATION)
                          .Do([&](platform::Dialog& d) { offered = d.GetItemText(IDC_DP_FROM); })
                          .SetText(IDC_DP_TO, "0.02")
                          .Ok());
    platform::CommandTarget target;
    RegisterDocumentPlotListCommands(target, doc_);
    // Goes through the registered command instead of calling the document, so the registration is
    // tested as well. The result stays true further down, where the command ends in an error
    // message.
    ASSERT_TRUE(target.ExecuteCommand(ID_SPECIAL_PLOTS));
    ASSERT_EQ(Errors(), "");
    EXPECT_EQ(offered, "0.123");
    ASSERT_EQ(doc_.m_bSpecialPlot, 1);
    // The second box is a total width centred on the first: 0.123 V with 0.02 V runs from 0.133 to
    // 0.113 V, which is 21 points at 1 mV.
    EXPECT_EQ(doc_.m_displayedParams.m_nPointCount, 21);
    EXPECT_NEAR(doc_.m_pXDisp[0], 0.133f, 1e-5);
    EXPECT_NEAR(doc_.m_pXDisp[20], 0.113f, 1e-5);

    // No sign change: error 25, the dialog at 0; a window beyond the data: error 23.
    for (float& y : s.y) y = std::fabs(y) + 1e-9f;
    Fill(doc_, s);
    host_.ClearRecords();
    host_.QueueDialog(platform::DialogScript(IDD_POLARIZATION)
                          .Do([&](platform::Dialog& d) { offered = d.GetItemText(IDC_DP_FROM); })
                          .SetText(IDC_DP_TO, "1")
                          .Ok());
    ASSERT_TRUE(target.ExecuteCommand(ID_SPECIAL_PLOTS));
    EXPECT_EQ(offered, "0.000");
    // The first message does not end the command: the dialog still opens, at 0. A width of 1 V
    // then reaches from -0.5 to 0.5 V, while the data cover only 0 to 0.3 V.
    EXPECT_EQ(Errors(), "Potential at zero current not found.\nInvalid potential window.\n");
}

} // namespace
} // namespace qrx

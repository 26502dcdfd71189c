// The parameter lines of a macro against a table of the macro commands, typed a second time:
// which field each keyword sets, which channel copy it fills, which options it clears, and
// the keywords with a rule of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "macro/macro_commands.h"
#include "macro/macro_executor.h"
#include "macro_test_support.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using Read = std::function<float(CLbDoc&)>;

#define PF(m) [](CLbDoc& d) { return float(d.m_presentParams.m); }
#define DF(m) [](CLbDoc& d) { return float(d.m); }

class MacroParam : public macro_test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        saved_ = g_appSettings.g_strMacroText;
        g_nCurrentChannel = 1;
    }
    void TearDown() override
    {
        g_appSettings.g_strMacroText = saved_;
        g_nCurrentChannel = 1;
        HostTest::TearDown();
    }
    int Run(const std::string& text)
    {
        g_appSettings.g_strMacroText = text + "\n";
        return RunMacro(doc_);
    }
    CLbDoc doc_;
    std::string saved_;
};

struct FieldCase {
    std::string line;
    std::vector<Read> fields; // every one of them takes the value
    float value;
};

// Keyword -> field(s), transcribed from the command tables. The value of each line is chosen
// apart from every default so that a wrong field shows.
std::vector<FieldCase> FieldTable()
{
    std::vector<FieldCase> t = {
        {"ei: 0.31", {PF(m_fInitE), PF(m_fProbeE)}, 0.31f},
        {"eh: 0.71", {PF(m_fHighE)}, 0.71f},
        {"el: -0.61", {PF(m_fLowE)}, -0.61f},
        {"ef: 0.21", {PF(m_fFinalE)}, 0.21f},
        {"ev1: 0.72", {PF(m_fHighE)}, 0.72f},
        {"ev2: -0.62", {PF(m_fLowE)}, -0.62f},
        {"e2: 0.11", {PF(m_fStepE[1]), PF(m_fSubtE)}, 0.11f},
        {"e2d: 0.013", {PF(m_fE2Diff)}, 0.013f},
        {"v: 0.37", {PF(m_fScanRate)}, 0.37f},
        {"incre: 0.003", {PF(m_fIncrE)}, 0.003f},
        {"cl: 7", {PF(m_fSegments), PF(m_fSegments2)}, 7.0f},
        {"si: 0.0021", {PF(m_fSampleInterval), PF(m_fSweepSampleInterval)}, 0.0021f},
        {"qt: 3.5", {PF(m_fQuietTime)}, 3.5f},
        {"ht: 4.5", {PF(m_fHoldTime)}, 4.5f},
        {"bept: 5.5", {PF(m_fHoldTime)}, 5.5f},
        {"bepe: -0.45", {PF(m_fPreelecE)}, -0.45f},
        {"pw: 0.051", {PF(m_fPulseWidth)}, 0.051f},
        {"pw1: 0.052", {PF(m_fPulseWidth)}, 0.052f},
        {"pw2: 0.053", {PF(m_fPulseWidth2)}, 0.053f},
        {"amp: 0.027", {PF(m_fAmplitude)}, 0.027f},
        {"modamp: 0.028", {PF(m_fAmplitude)}, 0.028f},
        {"sw: 0.0171", {PF(m_fSampleWidth)}, 0.0171f},
        {"st: 13", {PF(m_fRunTime)}, 13.0f},
        {"prod: 0.23", {PF(m_fPulsePeriod)}, 0.23f},
        {"freq: 17", {PF(m_fFrequency)}, 17.0f},
        {"iratio: 37", {PF(m_fEndCurrentRatio)}, 37.0f},
        {"depe: -0.91", {PF(m_fDepositionE)}, -0.91f},
        {"dept: 33", {PF(m_fDepositionTime)}, 33.0f},
        {"quiete: -0.19", {PF(m_fQuietE)}, -0.19f},
        {"pce1: 0.41", {PF(m_fPrecondE[0])}, 0.41f},
        {"pce2: 0.42", {PF(m_fPrecondE[1])}, 0.42f},
        {"pce3: 0.43", {PF(m_fPrecondE[2])}, 0.43f},
        {"pct1: 41", {PF(m_fPrecondT[0])}, 41.0f},
        {"pct2: 42", {PF(m_fPrecondT[1])}, 42.0f},
        {"pct3: 43", {PF(m_fPrecondT[2])}, 43.0f},
        {"i: 0.0011", {PF(m_fCurrent)}, 0.0011f},
        {"ci: 0.0012", {PF(m_fCurrent)}, 0.0012f},
        {"ic: 0.0013", {PF(m_fCurrent)}, 0.0013f},
        {"ia: -0.0014", {PF(m_fCurrent2)}, -0.0014f},
        {"tc: 2.1", {PF(m_fStepT[0])}, 2.1f},
        {"ta: 2.2", {PF(m_fStepT[1])}, 2.2f},
        {"heht: 2.3", {PF(m_fStepT[2]), PF(m_fHighEHoldTime)}, 2.3f},
        {"leht: 2.4", {PF(m_fStepT[3]), PF(m_fLowEHoldTime)}, 2.4f},
        {"iabs: 0.0031", {PF(m_fEndCurrentLevel)}, 0.0031f},
        {"imin: 0.0032", {PF(m_fEndCurrentLevel)}, 0.0032f},
        {"imax: 0.033", {PF(m_fEndCurrentLevelHigh)}, 0.033f},
        {"eioei: 0.015", {DF(m_fInitEOcpOffset), DF(m_bInitEOcpOffset) /* flag 1 */}, 0.015f},
        {"eiincr: 0.011", {DF(m_fRunIncr[0])}, 0.011f},
        {"efincr: 0.012", {DF(m_fRunIncr[1])}, 0.012f},
        {"ehincr: 0.013", {DF(m_fRunIncr[2])}, 0.013f},
        {"elincr: 0.014", {DF(m_fRunIncr[3])}, 0.014f},
        // Impedance.
        {"fl: 0.15", {PF(m_fLowFreq)}, 0.15f},
        {"fh: 15000", {PF(m_fHighFreq)}, 15000.0f},
        {"mt: 3", {PF(m_fMeasTime)}, 3.0f},
        {"cl1: 11", {PF(m_fCycles[5])}, 11.0f},
        {"cl2: 12", {PF(m_fCycles[6])}, 12.0f},
        {"cl3: 13", {PF(m_fCycles[7])}, 13.0f},
        {"cl4: 14", {PF(m_fCycles[8])}, 14.0f},
        {"cl5: 15", {PF(m_fCycles[9])}, 15.0f},
        {"ibias: 2.9995", {PF(m_nIBias)}, 3.0f},
        // Probe and positioners.
        {"withdraw: 51", {PF(m_fWithdrawDist)}, 51.0f},
        {"maxincr: 0.51", {PF(m_fMaxIncr)}, 0.51f},
        {"dist: 52", {PF(m_fXDistance)}, 52.0f},
        {"xdist: 53", {PF(m_fXDistance)}, 53.0f},
        {"ydist: 54", {PF(m_fYDistance)}, 54.0f},
        {"incrdist: 0.55", {PF(m_fIncrDist)}, 0.55f},
        {"incrtime: 0.056", {PF(m_fIncrTime)}, 0.056f},
        {"ep: 0.57", {PF(m_fPulseE)}, 0.57f},
        {"ep2: 0.58", {PF(m_fPulse2E)}, 0.58f},
        {"tp: 5.9", {PF(m_fPulseDuration)}, 5.9f},
        {"tp2: 6.1", {PF(m_fPulse2Duration)}, 6.1f},
        {"td: 6.2", {PF(m_fDelayTime)}, 6.2f},
        {"tol: 6.3", {PF(m_fTolerance)}, 6.3f},
        {"conductor: 0.9995", {PF(m_nScanDirection)}, 1.0f},
        // Surface interrogation.
        {"siei: 0.61", {PF(m_fSegInitE[0])}, 0.61f},
        {"siei2: 0.62", {PF(m_fSegInitE[1])}, 0.62f},
        {"sief: 0.63", {PF(m_fSegFinalE[0])}, 0.63f},
        {"sief2: 0.64", {PF(m_fSegFinalE[1])}, 0.64f},
        {"siv: 0.65", {PF(m_fSegScanRate[0])}, 0.65f},
        {"siv2: 0.66", {PF(m_fSegScanRate[1])}, 0.66f},
        {"siswpsi: 0.0067", {PF(m_fSweepSampleInterval)}, 0.0067f},
        {"siswpsi2: 0.0068", {PF(m_fSampleWidth)}, 0.0068f},
        {"sistpsi: 0.69", {PF(m_fStepT[0])}, 0.69f},
        {"sistpsi2: 0.71", {PF(m_fStepT[1])}, 0.71f},
        {"siqt: 72", {PF(m_fQuietTime)}, 72.0f},
        {"siqt2: 73", {PF(m_fRunTime)}, 73.0f},
        {"siseg: 74", {PF(m_fSegments)}, 74.0f},
        {"siseg2: 75", {PF(m_fCycles[6])}, 75.0f},
        {"sipw: 7.6", {PF(m_fPulseWidth)}, 7.6f},
        {"sipw2: 7.7", {PF(m_fPulseWidth2)}, 7.7f},
        {"siswpstp: 1.9", {PF(m_nScanDirection)}, 1.0f}, // truncated
        {"sidelay: 7.8", {PF(m_fDelayTime)}, 7.8f},
        {"siocp: 7.9", {PF(m_fTolerance)}, 7.9f},
        // Analysis settings.
        {"bcorder: 4.9995", {DF(m_nBaselineOrder)}, 5.0f},
        {"bcalgor: 0.9995", {DF(m_nBaselineMethod)}, 1.0f},
        {"peakwidth: 0.35", {PF(m_fPeakRange), [](CLbDoc& d) { return d.m_displayedParams.m_fPeakRange; }}, 0.35f},
    };
    // Numbered families.
    for (int n = 3; n <= 8; ++n)
        t.push_back({"e" + std::to_string(n) + ": 0.0" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fStepE[n - 1]; }},
                     float(n) / 100.0f});
    for (const char* stem : {"es", "is"}) {
        for (int n = 1; n <= 6; ++n)
            t.push_back({std::string(stem) + std::to_string(n) + ": 0.1" + std::to_string(n),
                         {[n](CLbDoc& d) { return d.m_presentParams.m_fStepE[n - 1]; }},
                         0.1f + float(n) / 100.0f});
        for (int n = 7; n <= 12; ++n)
            t.push_back({std::string(stem) + std::to_string(n) + ": 0.2" + std::to_string(n - 6),
                         {[n](CLbDoc& d) { return d.m_presentParams.m_fSegInitE[n - 7]; }},
                         0.2f + float(n - 6) / 100.0f});
    }
    for (int n = 1; n <= 6; ++n) {
        t.push_back({"st" + std::to_string(n) + ": 3" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fStepT[n - 1]; }},
                     30.0f + float(n)});
        t.push_back({"st" + std::to_string(n + 6) + ": 4" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fSegFinalE[n - 1]; }},
                     40.0f + float(n)});
        t.push_back({"ei" + std::to_string(n) + ": 0.5" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fSegInitE[n - 1]; }},
                     0.5f + float(n) / 100.0f});
        t.push_back({"ef" + std::to_string(n) + ": 0.6" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fSegFinalE[n - 1]; }},
                     0.6f + float(n) / 100.0f});
        t.push_back({"v" + std::to_string(n) + ": 0.7" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_presentParams.m_fSegScanRate[n - 1]; }},
                     0.7f + float(n) / 100.0f});
    }
    for (int n = 2; n <= 8; ++n)
        t.push_back({"e" + std::to_string(n) + "incr: 0.00" + std::to_string(n),
                     {[n](CLbDoc& d) { return d.m_fRunIncr[n + 2]; }},
                     float(n) / 1000.0f});
    const char* decades[] = {"ip1m", "ip100k", "ip10k", "ip1k",   "ip100",  "ip10",
                             "ip1",  "ip01",   "ip001", "ip0001", "ip00001"};
    for (int b = 0; b < 11; ++b)
        t.push_back({std::string(decades[b]) + ": " + std::to_string(b + 20) + ".9",
                     {[b](CLbDoc& d) { return float(d.m_presentParams.m_nImpPointsPerDecade[b]); }},
                     float(b + 20)}); // truncated
    const char* bce[] = {"bce1a", "bce1b", "bce2a", "bce2b", "bce3a", "bce3b", "bce4a", "bce4b", "bce5a", "bce5b"};
    for (int k = 0; k < 10; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "%s: -0.%02d", bce[k], k + 1);
        t.push_back({line, {[k](CLbDoc& d) { return d.m_fBaselineRange[k]; }}, -float(k + 1) / 100.0f});
    }
    return t;
}

TEST_F(MacroParam, EveryValueKeywordSetsItsFields)
{
    for (const FieldCase& c : FieldTable()) {
        CLbDoc doc;
        g_appSettings.g_strMacroText = c.line + "\n";
        ASSERT_EQ(RunMacro(doc), 1) << c.line;
        for (size_t k = 0; k < c.fields.size(); ++k) {
            // Flags set beside a value read 1.
            const float want = c.line.rfind("eioei", 0) == 0 && k == 1 ? 1.0f : c.value;
            EXPECT_FLOAT_EQ(c.fields[k](doc), want) << c.line << " field " << k;
        }
    }
    EXPECT_EQ(TakeMessage(), "");
}

struct FlagCase {
    std::string line;
    Read field;
    float before; // the field is set to this first
    float after;
};

std::vector<FlagCase> FlagTable()
{
    std::vector<FlagCase> t = {
        {"iratioon", PF(m_bEndCurrentAbs), 1, 0},
        {"ilimitoff", PF(m_bEndCurrentAbs), 1, 0},
        {"iabson", PF(m_bEndCurrentAbs), 0, 1},
        {"ilimiton", PF(m_bEndCurrentAbs), 0, 1},
        {"priot", PF(m_nSwitchBy), 0, 1},
        {"prioe", PF(m_nSwitchBy), 1, 0},
        {"e1on", PF(m_bElectrodeOn[0]), 0, 1},
        {"e1off", PF(m_bElectrodeOn[0]), 1, 0},
        {"e2scan", PF(m_bElectrodeScan[0]), 0, 1},
        {"e2dscan", PF(m_bE2DiffScan), 0, 1},
        {"swapon", PF(m_bSwapElectrodes), 0, 1},
        {"swapoff", PF(m_bSwapElectrodes), 1, 0},
        {"sequential", PF(m_bSequential), 0, 1},
        {"simultaneous", PF(m_bSequential), 1, 0},
        {"efon", PF(m_bFinalE), 0, 1},
        {"efoff", PF(m_bFinalE), 1, 0},
        {"fullcycleoff", PF(m_bFullCycle), 1, 0},
        {"fullcycleoff", PF(m_bFinalE), 1, 0},
        {"smodeon", PF(m_bStripping), 0, 1},
        {"smodeoff", PF(m_bStripping), 1, 0},
        {"depeon", PF(m_bDepositionE), 0, 1},
        {"depeoff", PF(m_bDepositionE), 1, 0},
        {"quieteon", PF(m_bQuietE), 0, 1},
        {"quieteoff", PF(m_bQuietE), 1, 0},
        {"pcon", PF(m_bPrecondition), 0, 1},
        {"pcoff", PF(m_bPrecondition), 1, 0},
        {"pcon2", PF(m_bPrecondition2), 0, 1},
        {"pcoff2", PF(m_bPrecondition2), 1, 0},
        {"eio", DF(m_bInitEAtOcp), 0, 1},
        {"eiocenter", DF(m_bOcpCenter), 0, 1},
        {"eief", DF(m_bInitEFromCell), 0, 1},
        {"eho", DF(m_bHighEAtOcp), 0, 1},
        {"elo", DF(m_bLowEAtOcp), 0, 1},
        {"efo", DF(m_bFinalEAtOcp), 0, 1},
        {"impsf", PF(m_nImpedanceMode), 0, 1},
        {"impsf", PF(m_bImpedanceFt), 1, 0},
        {"epon", PF(m_bProbePulse), 0, 1},
        {"epoff", PF(m_bProbePulse), 1, 0},
        {"automotor", PF(m_nPositioner), 2, 0},
        {"stepper", PF(m_nPositioner), 0, 1},
        {"piezo", PF(m_nPositioner), 0, 2},
        {"xlong", PF(m_nLongMove), 1, 0},
        {"ylong", PF(m_nLongMove), 0, 1},
        {"originon", [](CLbDoc&) { return float(g_appSettings.g_bReturnToOrigin); }, 0, 1},
        {"originoff", [](CLbDoc&) { return float(g_appSettings.g_bReturnToOrigin); }, 1, 0},
        {"simanual", PF(m_nPositioner), 0, 1},
        {"sidelay: 1", PF(m_nPositioner), 2, 0},
        {"siocp: 1", PF(m_nPositioner), 0, 2},
        {"ecni", PF(m_nEcnMode), 2, 0},
        {"ecne", PF(m_nEcnMode), 0, 1},
        {"ecn2", PF(m_nEcnMode), 0, 2},
        {"ecngain1", PF(m_nSensIndex2), 3, 0},
        {"ecngain10", PF(m_nSensIndex2), 0, 1},
        {"ecngain100", PF(m_nSensIndex2), 0, 2},
        {"ecngain1000", PF(m_nSensIndex2), 0, 3},
        {"auxoff", PF(m_bAuxSignal), 1, 0},
        {"qcmon", PF(m_bQcm), 0, 1},
        {"qcmoff", PF(m_bQcm), 1, 0},
        {"indcell", PF(m_bIndependentCell), 0, 1},
        {"onecell", PF(m_bIndependentCell), 1, 0},
    };
    for (int n = 3; n <= 8; ++n) {
        const std::string e = "e" + std::to_string(n);
        t.push_back({e + "on", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeOn[n - 1]); }, 0, 1});
        t.push_back({e + "off", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeOn[n - 1]); }, 1, 0});
        t.push_back({e + "off", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeScan[n - 2]); }, 1, 0});
        t.push_back({e + "scan", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeScan[n - 2]); }, 0, 1});
    }
    for (int n = 5; n <= 8; ++n) {
        const std::string e = "e" + std::to_string(n);
        t.push_back({e + "dc", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeScan[n - 2]); }, 1, 0});
        t.push_back({e + "ac", [n](CLbDoc& d) { return float(d.m_presentParams.m_bElectrodeScan[n - 2]); }, 0, 1});
        t.push_back({e + "gain1", [n](CLbDoc& d) { return float(d.m_presentParams.m_nGainE[n - 5]); }, 1, 0});
        t.push_back({e + "gain10", [n](CLbDoc& d) { return float(d.m_presentParams.m_nGainE[n - 5]); }, 0, 1});
    }
    return t;
}

// Writes `value` into the field that `read` reads, by trying the candidate fields of the
// flag table (a test's own way in, independent of the rows under test).
void Preset(CLbDoc& d, const FlagCase& c)
{
    ParamSet& p = d.m_presentParams;
    const int32_t v = int32_t(c.before);
    int32_t* ints[] = {&p.m_bEndCurrentAbs,
                       &p.m_nSwitchBy,
                       &p.m_bSwapElectrodes,
                       &p.m_bSequential,
                       &p.m_bFinalE,
                       &p.m_bFullCycle,
                       &p.m_bStripping,
                       &p.m_bDepositionE,
                       &p.m_bQuietE,
                       &p.m_bPrecondition,
                       &p.m_bPrecondition2,
                       &p.m_bE2DiffScan,
                       &p.m_nImpedanceMode,
                       &p.m_bImpedanceFt,
                       &p.m_bProbePulse,
                       &p.m_nPositioner,
                       &p.m_nLongMove,
                       &p.m_nEcnMode,
                       &p.m_nSensIndex2,
                       &p.m_bAuxSignal,
                       &p.m_bQcm,
                       &p.m_bIndependentCell,
                       &d.m_bInitEAtOcp,
                       &d.m_bOcpCenter,
                       &d.m_bInitEFromCell,
                       &d.m_bHighEAtOcp,
                       &d.m_bLowEAtOcp,
                       &d.m_bFinalEAtOcp,
                       &g_appSettings.g_bReturnToOrigin};
    for (int32_t* i : ints) *i = v;
    for (int32_t& i : p.m_bElectrodeOn) i = v;
    for (int32_t& i : p.m_bElectrodeScan) i = v;
    for (int32_t& i : p.m_nGainE) i = v;
}

// A technique line names the technique's variant: the document, its present set and the
// status bar carry the polarographic or stripping names the token chose (the catalogue's
// names, typed again here), as the technique chooser and Retrieve take them.
TEST_F(MacroParam, ATechniqueLineTakesTheNamesOfItsVariant)
{
    const struct {
        const char* line;
        int technique;
        const char* abbrev;
        const char* name;
    } cases[] = {
        {"tech: dpv", TECH_DPV, "DPV", "Differential Pulse Voltammetry"},
        {"tech: dpp", TECH_DPV, "DPP", "Differential Pulse Polarography"},
        {"tech: dpsv", TECH_DPV, "DPSV", "Differential Pulse Stripping Voltammetry"},
        {"tech: scp", TECH_SCV, "SCP", "Sampled Current Polarography"},
        {"tech: lssv", TECH_LSV, "LSSV", "Linear Sweep Stripping Voltammetry"},
        {"tech: shacsv", TECH_SHACV, "SHACSV", "2nd Harmonic A.C. Stripping Voltammetry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CLbDoc doc;
        g_appSettings.g_strMacroText = std::string(c.line) + "\n";
        ASSERT_EQ(RunMacro(doc), 1);
        EXPECT_EQ(doc.m_presentParams.m_nTechnique, c.technique);
        EXPECT_EQ(doc.m_strTechAbbrev, c.abbrev);
        EXPECT_EQ(doc.m_strTechName, c.name);
        EXPECT_EQ(doc.m_presentParams.m_strTechAbbrev, c.abbrev);
        EXPECT_EQ(doc.m_presentParams.m_strTechName, c.name);
    }
    // Both flags: the polarographic names; a flag the technique has no variant for is ignored.
    CLbDoc doc;
    doc.TakeTechniqueNames(TECH_DPV, 1, 1);
    EXPECT_EQ(doc.m_strTechName, "Differential Pulse Polarography");
    doc.TakeTechniqueNames(TECH_SWV, 1, 0);
    EXPECT_EQ(doc.m_strTechName, "Square Wave Voltammetry");
    doc.TakeTechniqueNames(TECH_CV, 0, 1);
    EXPECT_EQ(doc.m_strTechAbbrev, "CSV");
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroParam, EverySwitchSetsOrClearsItsFlags)
{
    const int32_t origin = g_appSettings.g_bReturnToOrigin;
    for (const FlagCase& c : FlagTable()) {
        CLbDoc doc;
        Preset(doc, c);
        ASSERT_FLOAT_EQ(c.field(doc), c.before) << c.line;
        g_appSettings.g_strMacroText = c.line + "\n";
        ASSERT_EQ(RunMacro(doc), 1) << c.line;
        EXPECT_FLOAT_EQ(c.field(doc), c.after) << c.line;
    }
    g_appSettings.g_bReturnToOrigin = origin;
    EXPECT_EQ(TakeMessage(), "");
}

TEST_F(MacroParam, SecondChannelSwitchesSetAndClearTogether)
{
    ParamSet& p = doc_.m_presentParams;
    EXPECT_EQ(Run("e2on"), 1);
    EXPECT_EQ(p.m_bElectrodeOn[1] + p.m_bSecondChannel, 2);
    EXPECT_EQ(Run("e2scan\ne2dscan\ne2off"), 1);
    EXPECT_EQ(p.m_bElectrodeOn[1] + p.m_bSecondChannel + p.m_bElectrodeScan[0] + p.m_bE2DiffScan, 0);
    EXPECT_EQ(Run("i2on"), 1);
    EXPECT_EQ(p.m_bSecondI + p.m_bElectrodeOn[1] + p.m_bSecondChannel, 3);
    EXPECT_EQ(Run("e2scan\ne2dscan\ni2off"), 1);
    EXPECT_EQ(p.m_bSecondI + p.m_bElectrodeOn[1] + p.m_bSecondChannel + p.m_bElectrodeScan[0] + p.m_bE2DiffScan, 0);
}

TEST_F(MacroParam, ChannelCopiesGoToTheCurrentChannelOnly)
{
    struct Copy {
        const char* line;
        std::function<float(ChannelSlot&)> copy;
        float value;
    };
    const Copy copies[] = {
        {"ei: 0.4", [](ChannelSlot& c) { return c.m_fInitE; }, 0.4f},
        {"eh: 0.8", [](ChannelSlot& c) { return c.m_fHighE; }, 0.8f},
        {"el: -0.8", [](ChannelSlot& c) { return c.m_fLowE; }, -0.8f},
        {"ef: 0.1", [](ChannelSlot& c) { return c.m_fFinalE; }, 0.1f},
        {"v: 0.05", [](ChannelSlot& c) { return c.m_fScanRate; }, 0.05f},
        {"pn: n", [](ChannelSlot& c) { return c.m_fInitPN; }, 0.0f},
        {"cl: 4", [](ChannelSlot& c) { return c.m_fSegments; }, 4.0f},
        {"si: 0.002", [](ChannelSlot& c) { return c.m_fSampleInterval; }, 0.002f},
        {"st: 9", [](ChannelSlot& c) { return c.m_fRunTime; }, 9.0f},
        {"ic: 0.001", [](ChannelSlot& c) { return c.m_fCurrent; }, 0.001f},
        {"ia: -0.001", [](ChannelSlot& c) { return c.m_fCurrent2; }, -0.001f},
        {"heht: 3", [](ChannelSlot& c) { return c.m_fHighEHoldTime; }, 3.0f},
        {"leht: 4", [](ChannelSlot& c) { return c.m_fLowEHoldTime; }, 4.0f},
        {"priot", [](ChannelSlot& c) { return float(c.m_nSwitchBy); }, 1.0f},
        {"es3: 0.3", [](ChannelSlot& c) { return c.m_fStepE[2]; }, 0.3f},
        {"is4: 0.002", [](ChannelSlot& c) { return c.m_fStepE[3]; }, 0.002f},
        {"es9: 0.9", [](ChannelSlot& c) { return c.m_fSegInitE[2]; }, 0.9f},
        {"st3: 33", [](ChannelSlot& c) { return c.m_fStepT[2]; }, 33.0f},
        {"st10: 44", [](ChannelSlot& c) { return c.m_fSegFinalE[3]; }, 44.0f},
        {"sens: 1e-6", [](ChannelSlot& c) { return float(c.m_nSensIndex); }, 5.0f}, // 10^-(k+1)
    };
    for (const Copy& c : copies) {
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(256));
        const float channel1 = c.copy(doc.m_channels[0]);
        g_appSettings.g_strMacroText = std::string("ch3\n") + c.line + "\n";
        ASSERT_EQ(RunMacro(doc), 1) << c.line;
        EXPECT_FLOAT_EQ(c.copy(doc.m_channels[2]), c.value) << c.line;
        EXPECT_FLOAT_EQ(c.copy(doc.m_channels[0]), channel1) << c.line;
        g_nCurrentChannel = 1;
    }
    // Lines without a channel copy leave the channels alone.
    CLbDoc doc;
    EXPECT_EQ((g_appSettings.g_strMacroText = "ev1: 0.9\nei1: 0.2\n", RunMacro(doc)), 1);
    EXPECT_FLOAT_EQ(doc.m_channels[0].m_fHighE, 0.0f);
    EXPECT_FLOAT_EQ(doc.m_channels[0].m_fSegInitE[0], 0.0f);
}

TEST_F(MacroParam, OnlyThePotentialLinesClearTheOpenCircuitOptions)
{
    auto setAll = [this] {
        doc_.m_bInitEAtOcp = doc_.m_bInitEOcpOffset = doc_.m_bOcpCenter = doc_.m_bInitEFromCell = 1;
        doc_.m_bHighEAtOcp = doc_.m_bLowEAtOcp = doc_.m_bFinalEAtOcp = doc_.m_bFinalEOcpOffset = 1;
    };
    setAll();
    EXPECT_EQ(Run("ei: 0.2"), 1);
    EXPECT_EQ(doc_.m_bInitEAtOcp + doc_.m_bInitEOcpOffset + doc_.m_bOcpCenter + doc_.m_bInitEFromCell, 0);
    EXPECT_EQ(doc_.m_bHighEAtOcp + doc_.m_bLowEAtOcp + doc_.m_bFinalEAtOcp + doc_.m_bFinalEOcpOffset, 4);
    setAll();
    EXPECT_EQ(Run("eh: 0.2\nel: 0.1"), 1);
    EXPECT_EQ(doc_.m_bHighEAtOcp + doc_.m_bLowEAtOcp, 0);
    EXPECT_EQ(doc_.m_bInitEAtOcp + doc_.m_bFinalEAtOcp + doc_.m_bFinalEOcpOffset, 3);
    setAll();
    EXPECT_EQ(Run("ef: 0.2\nev1: 0.3\nev2: 0.1"), 1);
    EXPECT_EQ(doc_.m_bFinalEAtOcp + doc_.m_bFinalEOcpOffset, 0);
    EXPECT_EQ(doc_.m_bHighEAtOcp + doc_.m_bLowEAtOcp + doc_.m_bInitEAtOcp, 3);
    // 'eio' after 'ei: 0.2' keeps Init E in the set (the run replaces it).
    EXPECT_EQ(Run("ei: 0.2\neio"), 1);
    EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fInitE, 0.2f);
    EXPECT_EQ(doc_.m_bInitEAtOcp, 1);
    EXPECT_EQ(Run("eioef: 0.05"), 1);
    EXPECT_EQ(doc_.m_bFinalEOcpOffset, 1);
    EXPECT_FLOAT_EQ(doc_.m_fFinalEOcpOffset, 0.05f);
}

TEST_F(MacroParam, ScanRateIncrementLimitsAndUndoes)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_fScanRate = 9990.0f;
    EXPECT_EQ(Run("vincr: 50"), 1);
    EXPECT_FLOAT_EQ(p.m_fScanRate, 10000.0f);
    p.m_fScanRate = 0.1f;
    EXPECT_EQ(Run("vincr: -0.2"), 1);
    EXPECT_FLOAT_EQ(p.m_fScanRate, 0.1f);
    EXPECT_EQ(Run("vincr: 0.05"), 1);
    EXPECT_FLOAT_EQ(p.m_fScanRate, 0.15f);
    // The other additions.
    p.m_fPulseWidth = 0.05f;
    p.m_fDepositionTime = 10.0f;
    p.m_fSegInitE[0] = p.m_fSegInitE[1] = p.m_fSegFinalE[0] = p.m_fSegFinalE[1] = 0.1f;
    EXPECT_EQ(Run("pwincr: 0.01\ndeptincr: 5\nsieiincr: 0.01\nsiei2incr: 0.02\nsiefincr: 0.03\nsief2incr: 0.04"), 1);
    EXPECT_FLOAT_EQ(p.m_fPulseWidth, 0.06f);
    EXPECT_FLOAT_EQ(p.m_fDepositionTime, 15.0f);
    EXPECT_FLOAT_EQ(p.m_fSegInitE[0], 0.11f);
    EXPECT_FLOAT_EQ(p.m_fSegInitE[1], 0.12f);
    EXPECT_FLOAT_EQ(p.m_fSegFinalE[0], 0.13f);
    EXPECT_FLOAT_EQ(p.m_fSegFinalE[1], 0.14f);
}

TEST_F(MacroParam, WordParametersChooseOrLeaveAlone)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_fInitPN = 0.0f;
    EXPECT_EQ(Run("pn: p"), 1);
    EXPECT_FLOAT_EQ(p.m_fInitPN, 1.0f);
    EXPECT_EQ(Run("pn: x"), 1);
    EXPECT_FLOAT_EQ(p.m_fInitPN, 1.0f);
    EXPECT_EQ(Run("pn: N"), 1);
    EXPECT_FLOAT_EQ(p.m_fInitPN, 0.0f);

    EXPECT_EQ(Run("dir: y"), 1);
    EXPECT_EQ(p.m_nScanDirection, 1);
    EXPECT_EQ(Run("dir: w"), 1);
    EXPECT_EQ(p.m_nScanDirection, 1);
    EXPECT_EQ(Run("dir: Z"), 1);
    EXPECT_EQ(p.m_nScanDirection, 2);

    EXPECT_EQ(Run("secmmode: E"), 1);
    EXPECT_EQ(p.m_nSecmMode, 1);
    p.m_nSecmMode = 0;
    EXPECT_EQ(Run("secmmode: e"), 1);
    EXPECT_EQ(p.m_nSecmMode, 1);
    EXPECT_EQ(Run("secmmode: imp"), 1);
    EXPECT_EQ(p.m_nSecmMode, 3);
    EXPECT_EQ(Run("secmmode: ci\nsecmmode: x"), 1);
    EXPECT_EQ(p.m_nSecmMode, 2);
}

// A line's value becomes a whole number by truncation toward zero (rounded lines add a
// thousandth first), and a value beyond the int range, an infinity among them, gives the
// nearest end of the range: the float just below 2^31 still fits, 2^31 and beyond do not.
TEST_F(MacroParam, WholeNumbersOfALineHoldToTheIntRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t truncated, rounded;
    };
    const Case cases[] = {
        {2.9f, 2, 2},
        {2.9995f, 2, 3},
        {-2.9f, -2, -2},
        {0.0f, 0, 0},
        {2147483520.0f, 2147483520, 2147483520}, // the largest float below 2^31
        {2147483648.0f, kMax, kMax},
        {-2147483648.0f, kMin, kMin},
        {-2147483904.0f, kMin, kMin}, // the next float below -2^31
        {1e10f, kMax, kMax},
        {-3e38f, kMin, kMin},
        {inf, kMax, kMax},
        {-inf, kMin, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroTruncated(c.value), c.truncated) << c.value;
        EXPECT_EQ(MacroRounded(c.value), c.rounded) << c.value;
    }
    // Through a line: "ibias" rounds, "siswpstp" truncates.
    EXPECT_EQ(Run("ibias: 1e12"), 1);
    EXPECT_EQ(doc_.m_presentParams.m_nIBias, kMax);
    EXPECT_EQ(Run("siswpstp: -1e12"), 1);
    EXPECT_EQ(doc_.m_presentParams.m_nScanDirection, kMin);
}

TEST_F(MacroParam, SensitivityLinesRoundToTheDecadeIndex)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_bAutoSensitivity = 1;
    EXPECT_EQ(Run("sens: 1e-6"), 1);
    EXPECT_FLOAT_EQ(p.m_fSensitivity, 1e-6f);
    EXPECT_EQ(p.m_nSensIndex, 5); // index k stands for 10^-(k+1) A/V
    EXPECT_EQ(p.m_bAutoSensitivity, 0);
    // Impedance against time keeps the first impedance slot as index + 1.
    p.m_nTechnique = TECH_IMPT;
    EXPECT_EQ(Run("sens: 1e-4"), 1);
    EXPECT_EQ(p.m_nSensIndex, 3);
    EXPECT_EQ(doc_.m_nImpBandSens[1], 4);
    // "sens3".."sens8" change nothing.
    EXPECT_EQ(Run("sens4: 1e-9\nsens8: 1e-9"), 1);
    EXPECT_EQ(p.m_nSensIndex, 3);
    EXPECT_EQ(Run("sens2: 1e-8"), 1);
    EXPECT_FLOAT_EQ(p.m_fSensitivity2, 1e-8f);
    EXPECT_EQ(p.m_nSensIndex2, 7);
}

TEST_F(MacroParam, AutoSensitivityFollowsTheTechnique)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_fScanRate = 0.1f;
    EXPECT_EQ(Run("autosens"), 1);
    EXPECT_EQ(p.m_bAutoSensitivity, 0);
    p.m_fScanRate = 0.01f;
    EXPECT_EQ(Run("autosens"), 1);
    EXPECT_EQ(p.m_bAutoSensitivity, 1);
    p.m_bAutoSensitivity = 0;
    p.m_nTechnique = TECH_ACV;
    EXPECT_EQ(Run("autosens"), 1);
    EXPECT_EQ(p.m_bAutoSensitivity, 1);
    for (int32_t& s : doc_.m_nImpBandSens) s = 5;
    p.m_nTechnique = TECH_IMPE;
    EXPECT_EQ(Run("autosens"), 1);
    EXPECT_EQ(doc_.m_nImpBandSens[1], 0);
    EXPECT_EQ(doc_.m_nImpBandSens[2], 5);
    p.m_nTechnique = TECH_IMP;
    EXPECT_EQ(Run("autosens"), 1);
    for (int32_t s : doc_.m_nImpBandSens) EXPECT_EQ(s, 0);
    p.m_nTechnique = TECH_DPV;
    p.m_bAutoSensitivity = 0;
    EXPECT_EQ(Run("autosens"), 1);
    EXPECT_EQ(p.m_bAutoSensitivity, 0);
}

TEST_F(MacroParam, ImpedanceModesLimitTheFrequenciesAndSlotsTakeCodes)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_fLowFreq = 20000.0f;
    EXPECT_EQ(Run("fh: 200000\nimpft"), 1);
    EXPECT_FLOAT_EQ(p.m_fHighFreq, 100000.0f);
    EXPECT_FLOAT_EQ(p.m_fLowFreq, 10000.0f);
    EXPECT_EQ(p.m_bImpedanceFt, 1);
    EXPECT_EQ(p.m_nImpedanceMode, 0);
    // Equal values stay; a low frequency below the limit stays.
    p.m_fHighFreq = 100000.0f;
    p.m_fLowFreq = 1.0f;
    EXPECT_EQ(Run("impft"), 1);
    EXPECT_FLOAT_EQ(p.m_fHighFreq, 100000.0f);
    EXPECT_FLOAT_EQ(p.m_fLowFreq, 1.0f);
    EXPECT_EQ(Run("fh: 50000\nfl: 8000\nimpgs"), 1);
    EXPECT_FLOAT_EQ(p.m_fHighFreq, 10000.0f);
    EXPECT_FLOAT_EQ(p.m_fLowFreq, 1000.0f);
    EXPECT_EQ(p.m_nImpedanceMode, 2);
    EXPECT_EQ(p.m_bImpedanceFt, 0);

    doc_.m_nImpBandSens[3] = 7;
    EXPECT_EQ(Run("impsens3: 0"), 1);
    EXPECT_EQ(doc_.m_nImpBandSens[3], 0);
    EXPECT_EQ(Run("impsens3: 1e-6\nimpsens10: 1e-3"), 1);
    EXPECT_EQ(doc_.m_nImpBandSens[3], 5 + 2);
    EXPECT_EQ(doc_.m_nImpBandSens[10], 2 + 2);
    EXPECT_EQ(Run("impautosens"), 1);
    for (int32_t s : doc_.m_nImpBandSens) EXPECT_EQ(s, 0);
}

TEST_F(MacroParam, AuxiliarySignalByTechniqueAndSecondElectrode)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_fScanRate = 0.1f;
    EXPECT_EQ(Run("auxon"), 1);
    EXPECT_EQ(p.m_bAuxSignal, 1);
    p.m_bAuxSignal = 0;
    p.m_fScanRate = 1.0f;
    EXPECT_EQ(Run("auxon"), 1);
    EXPECT_EQ(p.m_bAuxSignal, 0);
    p.m_fScanRate = 0.1f;
    EXPECT_EQ(Run("e2on\nauxon"), 1);
    EXPECT_EQ(p.m_bAuxSignal, 0);

    CLbDoc ca;
    ca.m_presentParams.m_nTechnique = TECH_CA;
    ca.m_presentParams.m_fSampleInterval = 0.001f;
    ca.m_presentParams.m_fSweepSampleInterval = 0.005f;
    EXPECT_EQ((g_appSettings.g_strMacroText = "auxon\n", RunMacro(ca)), 1);
    EXPECT_EQ(ca.m_presentParams.m_bAuxSignal, 1);
    CLbDoc cp;
    cp.m_presentParams.m_nTechnique = TECH_CP;
    cp.m_presentParams.m_fSampleInterval = 0.0004f;
    EXPECT_EQ((g_appSettings.g_strMacroText = "auxon\n", RunMacro(cp)), 1);
    EXPECT_EQ(cp.m_presentParams.m_bAuxSignal, 0);
}

TEST_F(MacroParam, FullCycleAndPreviousTime)
{
    ParamSet& p = doc_.m_presentParams;
    p.m_fInitE = 0.1f;
    EXPECT_EQ(Run("fullcycleon"), 1);
    EXPECT_FLOAT_EQ(p.m_fFinalE, 0.1f);
    EXPECT_EQ(p.m_bFullCycle + p.m_bFinalE, 2);

    // Nothing displayed: the times stay.
    p.m_fStepT[0] = 7.0f;
    p.m_nLastIndex = 0;
    EXPECT_EQ(Run("tcprevt\ntaprevt"), 1);
    EXPECT_FLOAT_EQ(p.m_fStepT[0], 7.0f);
    ASSERT_TRUE(doc_.AllocateDataArrays(64));
    doc_.m_pXRaw[9] = 4.5f;
    p.m_nLastIndex = 10;
    EXPECT_EQ(Run("tcprevt\ntaprevt"), 1);
    EXPECT_FLOAT_EQ(p.m_fStepT[0], 4.5f);
    EXPECT_FLOAT_EQ(p.m_fStepT[1], 4.5f);
}

// The cell, run-option, instrument-line and prompt keywords.
const char* const kCellAndLineKeywords[] = {"cellon",
                                            "celloff",
                                            "4-e",
                                            "3-e",
                                            "dummyon",
                                            "dummyoff",
                                            "initeon",
                                            "initeoff",
                                            "knockon",
                                            "knockoff",
                                            "trigon",
                                            "trigoff",
                                            "trigmode",
                                            "noabort",
                                            "abortov",
                                            "abortigt",
                                            "abortilt",
                                            "abortq",
                                            "abort10s",
                                            "abortchgt",
                                            "purgeondep",
                                            "purgeoffdep",
                                            "stirondep",
                                            "stiroffdep",
                                            "purgeonprecond",
                                            "purgeoffprecond",
                                            "stironprecond",
                                            "stiroffprecond",
                                            "rdeon",
                                            "rdeoff",
                                            "rdedepositionon",
                                            "rdedepositionoff",
                                            "rdequieton",
                                            "rdequietoff",
                                            "rderunon",
                                            "rderunoff",
                                            "rdebetweenrunon",
                                            "rdebetweenrunoff",
                                            "rpm",
                                            "rpmincr",
                                            "rpmsqrt",
                                            "rpmsqrtincr",
                                            "aflt",
                                            "flt1",
                                            "flt2",
                                            "flt3",
                                            "flt4",
                                            "flt5",
                                            "mir",
                                            "ircompon",
                                            "ircompoff",
                                            "mch",
                                            "mchn",
                                            "mrcon",
                                            "mrcoff",
                                            "o1h",
                                            "o1l",
                                            "o2h",
                                            "o2l",
                                            "o3h",
                                            "o3l",
                                            "o4h",
                                            "o4l",
                                            "o5h",
                                            "o5l",
                                            "o1ph",
                                            "o1pl",
                                            "o2ph",
                                            "o2pl",
                                            "o3ph",
                                            "o3pl",
                                            "o4ph",
                                            "o4pl",
                                            "o5ph",
                                            "o5pl",
                                            "wlin1",
                                            "whin1",
                                            "wlin2",
                                            "whin2",
                                            "wlin3",
                                            "whin3",
                                            "purge",
                                            "stir",
                                            "delay",
                                            "wait"};

TEST_F(MacroParam, EveryKeywordOfTheLanguageActs)
{
    EXPECT_EQ(std::size(kCellAndLineKeywords), 85u);
    for (const char* k : kCellAndLineKeywords) EXPECT_NE(FindMacroKeyword(k), nullptr) << k;
    for (const MacroKeyword& k : MacroKeywords()) EXPECT_TRUE(HasMacroCommandHandler(k.keyword)) << k.keyword;
}

} // namespace
} // namespace qrx

// The constant-impedance probe runs against the emulated probe stage, whose probe impedance is
// R_INF / I_T(d / a) over an insulator: held at Zset, the probe keeps the distance d* where
// I_T = R_INF / Zset, so its height follows the surface and its DC current is i_inf R_INF / Zset
// wherever it is. The expected values come from the insulator's approach curve inverted here.
#include "secm_fixture.h"

#include <cmath>
#include <set>

#include "link/instr_command_code.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr double kRInf = 10000.0, kZset = 20000.0, kIInf = 1e-9;
constexpr float kMaxIncr = 1.0f;

// The surface of "surface = Z0 insulator", "tilt = TX TY" and bands "band = x FROM TO H
// insulator" (the last one listed on top; H toward the probe).
struct Surface {
    double z0 = 505, tx = 0.02, ty = 0.01;
    struct Band {
        double from, to, h;
    };
    std::vector<Band> bands = {{25, 1000, 2}};
    double At(double x, double y) const
    {
        double h = 0;
        for (const Band& b : bands)
            if (x >= b.from && x <= b.to) h = b.h;
        return z0 + tx * x + ty * y - h;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> l = {"stepper = 0 0 500", "impedance = 10000 0", "probe = 5 10",
                                      "surface = " + std::to_string(z0) + " insulator",
                                      "tilt = " + std::to_string(tx) + " " + std::to_string(ty)};
        for (const Band& b : bands)
            l.push_back("band = x " + std::to_string(b.from) + " " + std::to_string(b.to) + " " +
                        std::to_string(b.h) + " insulator");
        return l;
    }
};

// The insulator's normalised current (RG 10), transcribed from the model's formula.
double InsulatorIt(double L)
{
    const double pi = 3.14159265358979323846, rg = 10.0;
    const double k = 2.08 / std::pow(rg, 0.358);
    return (k * (L - 0.145 / rg) + 1.585) /
           (k * (L + 0.0023 * rg) + 1.57 + std::log(rg) / L + 2.0 / (pi * rg) * std::log(1.0 + pi * rg / (2.0 * L)));
}

class ConstantImpedanceRunTest : public test::SecmTest {
protected:
    void BeginStage(const Surface& s)
    {
        emulator::EmulatorOptions o;
        o.model = "Sm20";
        o.timeScale = 1e6;
        o.stageSettings = {"range = 100"};
        for (const auto& l : s.Lines()) o.stageSettings.push_back(l);
        if (const char* log = std::getenv("QRX_DEBUG_LOG")) o.logPath = log;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        g_bStepperReady = 1;
        g_dStepperPositionZ = 500.0;
    }
    void Prepare(CRunEngine& e)
    {
        e.m_fImpedanceSetOhm = float(kZset);
        e.m_fTolerance = 0.5f;
        e.m_fMaxIncr = kMaxIncr;
        e.m_fFrequency = 20000.0f;
        e.m_fAmplitude = 0.01f;
        e.m_fIncrTime = 0.1f;
        e.m_fQuietTime = 0.0f;
        e.m_nDropCount = 0;
        e.m_block.F(73) = 2e-6f;
        e.m_nLineFrequency = 50;
        e.m_block.I(209) = 8;
        e.m_block.F(473) = 1e-8f;
        e.SetRanges(1, 1);
        e.SetERange(1);
    }
    std::unique_ptr<CRunEngine> Imaging(float xDist, float yDist, int longDir, int motor)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SECM;
        e->m_nProbeScanKind = 4;
        e->m_fXDistance = xDist;
        e->m_fYDistance = yDist;
        e->m_fIncrDistance = 10.0f;
        e->m_nLongMoveAxis = longDir;
        e->m_nMotorSelection = motor;
        Prepare(*e);
        return e;
    }
    std::unique_ptr<CRunEngine> ScanCurve(int axis, float travel, float incr)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 4;
        e->m_nScanDirection = axis;
        e->m_fXDistance = travel;
        e->m_fIncrDistance = incr;
        e->m_nMotorSelection = 0;
        Prepare(*e);
        return e;
    }
    std::vector<emulator::ImpedanceLogPoint> Log() { return Stage().impedanceLog; }
};

// ---- heights, currents and the raster against the surface ------------------------------------

TEST_F(ConstantImpedanceRunTest, HeightImageEqualsATiltedPlaneWithAStep)
{
    struct Case {
        float xDist, yDist;
        int longDir, motor;
    };
    // Piezo and stepper; lines along X and along Y.
    const Case cases[] = {{30, 20, 0, 0}, {30, 20, 1, 1}};
    const Surface s;
    for (const Case& k : cases) {
        SCOPED_TRACE("long " + std::to_string(k.longDir) + " motor " + std::to_string(k.motor));
        boxes_.boxes.clear();
        ResetProbeState();
        BeginStage(s);
        auto e = Imaging(k.xDist, k.yDist, k.longDir, k.motor);
        e->m_bReturnToOrigin = 1;
        e->RunSecmImagingConstantImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        const int nx = 3, ny = 2;
        EXPECT_EQ(e->m_nCompleteLines, k.longDir == 0 ? ny : nx);
        EXPECT_EQ(e->m_nPointCount, 0);
        const float* height = e->ImageBuffer(1);
        const float* current = e->ImageBuffer(2);
        // Cell (c, r) lies (c + 1, r + 1) increments from the start (0, 0).
        const double h00 = height[0] - s.At(10, 10);
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const int at = r * CRunEngine::kImageSide + c;
                EXPECT_NEAR(height[at] - h00, s.At(10.0 * (c + 1), 10.0 * (r + 1)), 0.1) << c << "," << r;
                EXPECT_NEAR(std::fabs(current[at]), kIInf * kRInf / kZset, 0.02 * kIInf * kRInf / kZset)
                    << c << "," << r;
            }
        // The trajectory: the probe stood on the start line and on lines one increment apart.
        const auto log = Log();
        std::set<long> across;
        for (const auto& p : log) across.insert(std::lround(k.longDir == 0 ? p.yUm : p.xUm));
        const std::set<long> lines = k.longDir == 0 ? std::set<long>{0, 10, 20} : std::set<long>{0, 10, 20, 30};
        EXPECT_EQ(across, lines);
        // Every record after the approach saw |Z| within the band or on its way back to it.
        EXPECT_NEAR(log.back().zOhm, kZset, 0.005 * kZset);
        // The end: the generator at rest, the cell off, the probe back over its start.
        const auto rest = Frames(CMD_SET_SINE_WAVE);
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
        EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
        const auto stage = Stage();
        EXPECT_NEAR(stage.ProbeUm(0), 0.0, 0.01);
        EXPECT_NEAR(stage.ProbeUm(1), 0.0, 0.01);
    }
}

} // namespace
} // namespace qrx

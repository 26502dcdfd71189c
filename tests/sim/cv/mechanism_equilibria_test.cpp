#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using testing_support::RecordingHost;

constexpr double kFRT = 96485.3 / (8.31451 * 298.15);

CSimMechanismEditor Editor(const std::string& text)
{
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = text;
    ed.m_fInitE = 0.2f;
    ed.m_fTemperature = 25.0f;
    EXPECT_EQ(ed.ParseMechanism(), 1) << text;
    return ed;
}

TEST(MechanismEquilibria, SingleReactionHasNoDependent)
{
    RecordingHost host;
    CSimMechanismEditor ed = Editor("A+e=B");
    ed.m_mech.m_nDependent = 1; // left over from an earlier mechanism
    ed.m_mech.m_dependent[1] = 1;
    ed.m_mech.m_fConc[1] = 1e-3f;
    ed.m_mech.m_fSecond[1] = -0.1f;
    EXPECT_EQ(ed.CheckKinetics(), 1);
    EXPECT_EQ(ed.m_mech.m_nDependent, 0);
    EXPECT_NEAR(std::log(ed.m_mech.m_dEqConst[1]), -kFRT * (double(0.2f) - double(-0.1f)), 1e-9);
    EXPECT_TRUE(host.shown.empty());
}

TEST(MechanismEquilibria, SquareSchemeRewritesBackwardConstants)
{
    CSimMechanismEditor ed = Editor("A+e=B\r\nC+e=D\r\nA=C\r\nB=D\r\nA+D=C+B");
    CSimMechanism& m = ed.m_mech;
    m.m_fConc[1] = 1e-3f;
    m.m_fSecond[1] = -0.1f;
    m.m_fSecond[2] = 0.15f;
    m.m_fRate[3] = 2.0f;
    m.m_fSecond[3] = 5.0f;
    m.m_fRate[4] = 3.0f;
    m.m_fSecond[4] = 7.0f;
    m.m_fRate[5] = 11.0f;
    m.m_fSecond[5] = 13.0f;
    ed.ComputeEquilibria();
    ASSERT_EQ(m.m_nDependent, 2);
    EXPECT_EQ(m.m_dependent[1], 4);
    EXPECT_EQ(m.m_dependent[2], 5);
    EXPECT_FLOAT_EQ(m.m_fSecond[1], -0.1f);
    EXPECT_FLOAT_EQ(m.m_fSecond[2], 0.15f);
    const double* k = m.m_dEqConst;
    EXPECT_NEAR(k[4], k[2] * k[3] / k[1], 1e-9 * k[4]);
    EXPECT_NEAR(k[5], k[1] / k[2], 1e-9 * k[5]);
    EXPECT_NEAR(m.m_fSecond[4], 3.0 / k[4], 1e-5 * m.m_fSecond[4]);
    EXPECT_NEAR(m.m_fSecond[5], 11.0 / k[5], 1e-5 * m.m_fSecond[5]);
}

TEST(MechanismEquilibria, CatalyticCycleAndSpecialValues)
{
    CSimMechanismEditor ed = Editor("A+e=B\r\nB=A");
    ed.m_mech.m_fConc[1] = 1e-3f;
    ed.m_mech.m_fSecond[1] = 0.0f;
    ed.m_mech.m_fRate[2] = -4.0f; // made positive without a message
    ed.m_mech.m_fSecond[2] = 1.0f;
    RecordingHost host;
    EXPECT_EQ(ed.CheckKinetics(), 1);
    EXPECT_TRUE(host.shown.empty());
    ASSERT_EQ(ed.m_mech.m_nDependent, 1);
    EXPECT_EQ(ed.m_mech.m_dependent[1], 2);
    EXPECT_FLOAT_EQ(ed.m_mech.m_fRate[2], 4.0f);
    EXPECT_NEAR(ed.m_mech.m_dEqConst[2] * ed.m_mech.m_dEqConst[1], 1.0, 1e-9);

    // kb = 0 gives K = 1e20; a formal potential of 12 V is set to 0 silently.
    CSimMechanismEditor e2 = Editor("A+e=B\r\nB=C");
    e2.m_mech.m_fConc[1] = 1.0f;
    e2.m_mech.m_fSecond[1] = 12.0f;
    e2.m_mech.m_fRate[2] = 3.0f;
    EXPECT_EQ(e2.CheckKinetics(), 1);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(e2.m_mech.m_fSecond[1], 0.0f);
    EXPECT_EQ(e2.m_mech.m_dEqConst[2], 1e20);
}

TEST(MechanismEquilibria, ZeroTotalConcentrationMessages)
{
    RecordingHost host;
    CSimMechanismEditor ed = Editor("A+e=B");
    ed.m_mech.m_fSecond[1] = 12.0f;
    EXPECT_EQ(ed.CheckKinetics(), 0);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].text, "Total concentration is zero, please check the concentration.");
    EXPECT_EQ(host.shown[1].text,
              "Potential is beyond the -10V to +10V range in equation 1.\nPlease check the kinetic parameters.");
    EXPECT_EQ(host.shown[1].caption, "Edit Error");
    EXPECT_EQ(ed.ComputeEquilibriumConcentrations(), 0);
}

TEST(MechanismEquilibria, EquilibriumConcentrations)
{
    RecordingHost host;
    // E_init far positive of E0 with only A (the reduced form's partner) present: A stays.
    CSimMechanismEditor ed = Editor("A+e=B");
    ed.m_fInitE = 0.5f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    EXPECT_EQ(ed.ComputeEquilibriumConcentrations(), 1);
    EXPECT_FLOAT_EQ(ed.m_mech.m_fEqConc[1], 1e-3f);
    EXPECT_NEAR(ed.m_mech.m_fEqConc[2] / (1e-3 * std::exp(-kFRT * 0.5)), 1.0, 1e-5);

    // A chemical step splits B and C by its constant; the total is kept.
    CSimMechanismEditor e2 = Editor("A+e=B\r\nB=C");
    e2.m_fInitE = -0.5f; // A is reduced to B at equilibrium
    e2.m_mech.m_fConc[1] = 1e-3f;
    e2.m_mech.m_fRate[2] = 3.0f;
    e2.m_mech.m_fSecond[2] = 1.0f;
    EXPECT_EQ(e2.ComputeEquilibriumConcentrations(), 1);
    const float* c = e2.m_mech.m_fEqConc;
    EXPECT_NEAR(c[1] + c[2] + c[3], 1e-3, 1e-9);
    EXPECT_NEAR(c[3] / c[2], 3.0, 1e-4);
    EXPECT_TRUE(host.shown.empty());
}

// Random mechanisms with cycles: after the equilibria every reaction's ln K must be the
// stoichiometric combination of species terms, i.e. ln K lies in the row space of the
// stoichiometric matrix; checked by projecting out that space.
TEST(MechanismEquilibria, RandomCyclesAreThermodynamicallyConsistent)
{
    RecordingHost host;
    std::mt19937 rng(12345);
    const char letters[] = "ABCDFGH";
    int cyclic = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int nSpecies = 2 + static_cast<int>(rng() % 5);
        std::uniform_int_distribution<int> pick(0, nSpecies - 1);
        std::string text = "A+e=B";
        const int extra = 2 + static_cast<int>(rng() % 8);
        for (int r = 0; r < extra; ++r) {
            const int kind = static_cast<int>(rng() % 4);
            char a = letters[pick(rng)], b = letters[pick(rng)], c = letters[pick(rng)];
            if (a == b || (kind == 2 && (c == a || c == b))) continue;
            std::string line;
            if (kind == 0) line = std::string(1, a) + "+e=" + b;
            else if (kind == 1) line = std::string(1, a) + "=" + b;
            else if (kind == 2) line = std::string(1, a) + "+" + c + "=" + b;
            else line = std::string(1, a) + "-e=" + b;
            text += "\r\n" + line;
        }
        CSimMechanismEditor ed;
        ed.m_mech.m_strText = text;
        ed.m_fInitE = 0.1f;
        host.shown.clear();
        if (ed.ParseMechanism() != 1) continue; // repeated pairs are refused; fine
        CSimMechanism& m = ed.m_mech;
        std::uniform_real_distribution<double> u(0.1, 10.0);
        for (int s = 1; s <= m.m_nSpecies; ++s) m.m_fConc[s] = 1e-3f;
        for (int r = 1; r <= m.m_nReactions; ++r) {
            if (m.IsElectronTransfer(r)) m.m_fSecond[r] = static_cast<float>(u(rng) / 20.0 - 0.25);
            else {
                m.m_fRate[r] = static_cast<float>(u(rng));
                m.m_fSecond[r] = static_cast<float>(u(rng));
            }
        }
        ASSERT_EQ(ed.CheckKinetics(), 1) << text;
        cyclic += m.m_nDependent > 0;
        // Recompute every K from the rewritten values (as the simulator sees them).
        const int n = m.m_nSpecies, R = m.m_nReactions;
        std::vector<std::vector<double>> a(R, std::vector<double>(n, 0.0));
        std::vector<double> lnK(R);
        for (int r = 1; r <= R; ++r) {
            for (int col = 1; col <= 4; ++col) {
                const int s = m.m_reactionTable[r][col];
                if (s >= 1 && s <= n) a[r - 1][s - 1] += col <= 2 ? 1.0 : -1.0;
            }
            lnK[r - 1] = std::log(ed.ReactionConstant(r));
        }
        // Least squares: residual of lnK against the column space of a (R x n).
        std::vector<std::vector<double>> q; // orthonormal basis of the columns
        for (int j = 0; j < n; ++j) {
            std::vector<double> v(R);
            for (int i = 0; i < R; ++i) v[i] = a[i][j];
            for (const auto& b : q) {
                double d = 0;
                for (int i = 0; i < R; ++i) d += v[i] * b[i];
                for (int i = 0; i < R; ++i) v[i] -= d * b[i];
            }
            double norm = 0;
            for (double x : v) norm += x * x;
            if (norm < 1e-12) continue;
            for (double& x : v) x /= std::sqrt(norm);
            q.push_back(v);
        }
        std::vector<double> res = lnK;
        for (const auto& b : q) {
            double d = 0;
            for (int i = 0; i < R; ++i) d += res[i] * b[i];
            for (int i = 0; i < R; ++i) res[i] -= d * b[i];
        }
        double worst = 0, scale = 1;
        for (int i = 0; i < R; ++i) {
            worst = std::max(worst, std::fabs(res[i]));
            scale = std::max(scale, std::fabs(lnK[i]));
        }
        // Formal potentials are stored as floats: allow their rounding.
        EXPECT_LT(worst, 1e-4 * scale) << text;
    }
    EXPECT_GT(cyclic, 50);
}

} // namespace
} // namespace qrx

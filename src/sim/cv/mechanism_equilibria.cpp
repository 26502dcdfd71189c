// Equilibrium constants at the initial potential, dependent reactions and the equilibrium
// concentrations of a parsed mechanism.
//
// Around a closed cycle of reactions the equilibrium constants are tied together. A reaction
// is dependent when its stoichiometric row (species on the left +1, on the right -1, the
// electron left out because its activity is fixed by the initial potential) is a combination
// of the rows of earlier independent reactions; ln K of a dependent reaction is then the same
// combination of their ln K. Working on the rows directly finds every cycle of the network,
// including cycles through second-order steps, and has no search capacities to overrun.
#include <cmath>

#include "sim/cv/mechanism_editor.h"

namespace qrx {

namespace {

constexpr double kF = 96485.3;
constexpr double kR = 8.31451;
constexpr double kLnLimit = 700.0; // keeps exp() finite when a constant is 0 or 1e20-like

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

double CSimMechanismEditor::ReactionConstant(int r) const
{
    const CSimMechanism& m = m_mech;
    const double t = m_fTemperature + 273.15;
    if (m.IsElectronTransfer(r)) {
        const double e0 = m.m_fSecond[r];
        const double alpha = m.m_fAlpha[r];
        const double x = kF * (m_fInitE - e0) / (kR * t);
        double k = std::exp(-alpha * x) / std::exp((1.0 - alpha) * x);
        if (m.m_reactionTable[r][2] == kElectronGiven) k = 1.0 / k;
        return k;
    }
    const double kf = m.m_fRate[r];
    const double kb = m.m_fSecond[r];
    if (kf == kb) return 1.0;
    if (kb != 0.0) return kf / kb;
    return 1e20;
}

bool CSimMechanismEditor::IsDependent(int r) const
{
    for (int i = 1; i <= m_mech.m_nDependent && i <= kMaxReactions; ++i)
        if (m_mech.m_dependent[i] == r) return true;
    return false;
}

void CSimMechanismEditor::ComputeEquilibria()
{
    CSimMechanism& m = m_mech;
    const int n = m.m_nSpecies < kMaxSpecies ? m.m_nSpecies : kMaxSpecies;
    const int count = m.m_nReactions < kMaxReactions ? m.m_nReactions : kMaxReactions;

    double total = 0.0;
    for (int s = 1; s <= n; ++s) total += m.m_fConc[s];
    if (total == 0.0) {
        ShowEditError(kErrZeroTotal);
        for (int s = 0; s <= kMaxSpecies; ++s) m.m_fEqConc[s] = m.m_fConc[s];
        return;
    }

    // Normalise the values in place, then the constants.
    for (int r = 1; r <= count; ++r) {
        if (m.IsElectronTransfer(r)) {
            m.m_fRate[r] = std::fabs(m.m_fRate[r]);
            if (m.m_fSecond[r] < -10.0f || m.m_fSecond[r] > 10.0f) m.m_fSecond[r] = 0.0f;
        } else {
            m.m_fRate[r] = std::fabs(m.m_fRate[r]);
            m.m_fSecond[r] = std::fabs(m.m_fSecond[r]);
        }
        m.m_dEqConst[r] = ReactionConstant(r);
    }

    // A single reaction closes no cycle; otherwise the dependent list is rebuilt from scratch.
    m.m_nDependent = 0;
    for (int& d : m.m_dependent) d = 0;
    if (count <= 1) return;

    struct Row {
        double w[kMaxSpecies + 1];
        double c[kMaxReactions + 1];
        int pivot;
    };
    Row basis[kMaxSpecies + 1];
    int nBasis = 0;
    double lnK[kMaxReactions + 1] = {};
    for (int r = 1; r <= count; ++r) lnK[r] = Clamp(std::log(m.m_dEqConst[r]), -kLnLimit, kLnLimit);

    for (int r = 1; r <= count; ++r) {
        Row cur{};
        const int* row = m.m_reactionTable[r];
        for (int col = 1; col <= 4; ++col) {
            const int s = row[col];
            if (s < 1 || s > n) continue; // empty or the electron
            cur.w[s] += col <= 2 ? 1.0 : -1.0;
        }
        cur.c[r] = 1.0;
        for (int b = 0; b < nBasis; ++b) {
            const double f = cur.w[basis[b].pivot] / basis[b].w[basis[b].pivot];
            if (f == 0.0) continue;
            for (int s = 1; s <= n; ++s) cur.w[s] -= f * basis[b].w[s];
            for (int j = 1; j <= count; ++j) cur.c[j] -= f * basis[b].c[j];
        }
        int pivot = 0;
        for (int s = 1; s <= n; ++s)
            if (std::fabs(cur.w[s]) > 1e-9) {
                pivot = s;
                break;
            }
        if (pivot != 0 && nBasis < kMaxSpecies) {
            cur.pivot = pivot;
            basis[nBasis++] = cur;
            continue;
        }
        // Row r = -sum over j != r of c_j x row j: the same combination of ln K.
        double sum = 0.0;
        for (int j = 1; j <= count; ++j)
            if (j != r) sum -= cur.c[j] * lnK[j];
        lnK[r] = Clamp(sum, -kLnLimit, kLnLimit);
        if (m.m_nDependent < kMaxReactions) m.m_dependent[++m.m_nDependent] = r;
        const double k = std::exp(sum < -kLnLimit ? -kLnLimit : (sum > kLnLimit ? kLnLimit : sum));
        m.m_dEqConst[r] = sum <= -kLnLimit ? 0.0 : k;
        const double rtf = kR * (m_fTemperature + 273.15) / kF;
        if (m.IsElectronTransfer(r)) {
            const double e0 =
                m.m_reactionTable[r][2] == kElectronTaken ? m_fInitE + rtf * lnK[r] : m_fInitE - rtf * lnK[r];
            m.m_fSecond[r] = static_cast<float>(e0);
        } else {
            const double kf = m.m_fRate[r];
            m.m_fSecond[r] = static_cast<float>(m.m_dEqConst[r] == 0.0 ? kf * 1e20 : kf / m.m_dEqConst[r]);
        }
    }
}

int CSimMechanismEditor::CheckKinetics()
{
    BuildReactionTable();
    ComputeEquilibria();
    CSimMechanism& m = m_mech;
    const int count = m.m_nReactions < kMaxReactions ? m.m_nReactions : kMaxReactions;
    for (int r = 1; r <= count; ++r) {
        if (m.m_fRate[r] < 0.0f) {
            m.m_nErrorLine = r;
            ShowEditError(kErrNegativeRate);
            return 0;
        }
        if (IsDependent(r)) continue;
        if (m.IsElectronTransfer(r)) {
            if (m.m_fSecond[r] > 10.0f || m.m_fSecond[r] < -10.0f) {
                m.m_nErrorLine = r;
                ShowEditError(kErrPotentialRange);
                return 0;
            }
        } else if (m.m_fSecond[r] < 0.0f) {
            m.m_nErrorLine = r;
            ShowEditError(kErrNegativeRate);
            return 0;
        }
    }
    for (int s = 0; s <= kMaxSpecies; ++s)
        if (m.m_fDiff[s] <= 0.0f) m.m_fDiff[s] = 1e-20f;
    return 1;
}

int CSimMechanismEditor::ComputeEquilibriumConcentrations()
{
    BuildReactionTable();
    ComputeEquilibria();
    return SolveEquilibriumConcentrations();
}

int CSimMechanismEditor::SolveEquilibriumConcentrations()
{
    CSimMechanism& m = m_mech;
    const int n = m.m_nSpecies < kMaxSpecies ? m.m_nSpecies : kMaxSpecies;
    const int count = m.m_nReactions < kMaxReactions ? m.m_nReactions : kMaxReactions;
    double c0[kMaxSpecies + 1] = {};
    double total = 0.0;
    for (int s = 1; s <= n; ++s) {
        c0[s] = m.m_fConc[s];
        total += c0[s];
    }
    if (total == 0.0 || n < 1) {
        ShowEditError(kErrZeroTotal);
        for (int s = 0; s <= kMaxSpecies; ++s) m.m_fEqConc[s] = m.m_fConc[s];
        return 0;
    }

    Mat10 a = {};
    Vec10 rhs = {};
    int rows = 0;
    auto valid = [n](int s) { return s >= 1 && s <= n; };
    // One row per independent reaction: K c(first left) - c(first right) = 0. Only n rows fit.
    for (int r = 1; r <= count && rows < n; ++r) {
        if (IsDependent(r)) continue;
        const int l = m.m_reactionTable[r][1];
        const int rr = m.m_reactionTable[r][3];
        if (!valid(l) || !valid(rr)) continue;
        ++rows;
        a[rows][l] += ReactionConstant(r);
        a[rows][rr] -= 1.0;
    }
    // Mass balances over the groups of species joined by those reactions.
    int group[kMaxSpecies + 1] = {};
    int nGroups = 0;
    auto grow = [&](int g) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int r = 1; r <= count; ++r) {
                if (IsDependent(r)) continue;
                const int l = m.m_reactionTable[r][1];
                const int rr = m.m_reactionTable[r][3];
                if (!valid(l) || !valid(rr)) continue;
                if (group[l] == g && group[rr] == 0) {
                    group[rr] = g;
                    changed = true;
                }
                if (group[rr] == g && group[l] == 0) {
                    group[l] = g;
                    changed = true;
                }
            }
        }
    };
    int first = valid(m.m_reactionTable[1][1]) ? m.m_reactionTable[1][1] : 0;
    for (;;) {
        int start = 0;
        if (first != 0) {
            start = first;
            first = 0;
        } else {
            for (int s = 1; s <= n; ++s)
                if (group[s] == 0) {
                    start = s;
                    break;
                }
        }
        if (start == 0) break;
        group[start] = ++nGroups;
        grow(nGroups);
        if (rows >= n) continue; // rows beyond the order of the matrix are not written
        ++rows;
        for (int s = 1; s <= n; ++s)
            if (group[s] == nGroups) {
                a[rows][s] = 1.0;
                rhs[rows] += c0[s];
            }
    }

    Mat10 inv = {};
    InvertMatrix(n, a, inv);
    Vec10 x = {};
    MultiplyMatrixVector(n, inv, rhs, x);
    for (int s = 1; s <= n; ++s) m.m_fEqConc[s] = static_cast<float>(x[s]);
    return 1;
}

} // namespace qrx

// Typed mechanism text through the parser, the kinetic checks and the equilibria. The first
// byte picks the concentrations and constants; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/cv/mechanism_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const uint8_t mode = size > 0 ? data[0] : 0;
    qrx::CSimMechanismEditor ed;
    ed.m_mech.m_strText.assign(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    ed.m_fInitE = static_cast<float>(mode % 7) * 0.3f - 1.0f;
    if (!ed.ParseMechanism()) return 0;
    for (int s = 1; s <= qrx::kMaxSpecies; ++s) ed.m_mech.m_fConc[s] = (mode & 1) ? 1e-3f : (s == 1 ? 1e-3f : 0.0f);
    for (int r = 1; r <= qrx::kMaxReactions; ++r) {
        ed.m_mech.m_fRate[r] = (mode & 2) ? 0.0f : 10.0f * r;
        ed.m_mech.m_fSecond[r] = (mode & 4) ? 0.0f : 0.05f * r;
    }
    if (ed.CheckKinetics()) ed.ComputeEquilibriumConcentrations();
    return 0;
}

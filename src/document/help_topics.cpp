// The equations topic of each technique and View > Equations.
#include "document/help_topics.h"

#include "document/command_states.h"
#include "document/lb_doc.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

constexpr uint32_t kEquationsCommandTopic = 0x10000 + 32839;   // 98375

std::function<void(uint32_t)>& HelpHandler()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}

} // namespace

uint32_t EquationsTopicForTechnique(int32_t technique)
{
    switch (technique) {
    case 0:   // CV
    case 1:   // LSV
        return 139266;
    case 2: return 139270;   // SCV
    case 3: return 139272;   // TAFEL
    case 4: return 139280;   // CA
    case 5: return 139282;   // CC
    case 6: return 139284;   // DPV
    case 7: return 139286;   // NPV
    case 8: return 139288;   // SWV
    case 9: return 139296;   // ACV
    case 10: return 139298;  // SHACV
    case 11: return 139300;  // i-t
    case 12: return 139304;  // BE
    case 13: return 139314;  // HMV
    case 14:  // IMP
    case 17:  // IMPT
    case 28:  // IMPE
        return 139312;
    case 15:  // CP
    case 21:  // CPCR
    case 32:  // ISTEP
    case 43:  // second CP id
        return 139302;
    case 16: return 139316;  // PSA
    default: return kEquationsCommandTopic;
    }
}

void SetHelpTopicHandler(std::function<void(uint32_t)> handler) { HelpHandler() = std::move(handler); }

void CTechniqueHelp::ShowTopic(uint32_t contextId)
{
    if (HelpHandler())
        HelpHandler()(contextId);
    else
        platform::ShowHelpTopic(contextId);
}

void CTechniqueHelp::ShowEquations() { ShowTopic(EquationsTopicForTechnique(m_nTechnique)); }

void CLbDoc::OnEquations()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CTechniqueHelp help;
    help.m_nTechnique = m_presentParams.m_nTechnique;
    help.ShowEquations();
}

} // namespace qrx

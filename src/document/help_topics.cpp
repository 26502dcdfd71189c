// The equations topic of each technique and View > Equations.
#include "document/help_topics.h"

#include "document/command_states.h"
#include "document/lb_doc.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr uint32_t kEquationsCommandTopic = 0x10000 + 32839; // 98375

// The handler is built on first use, so it can be set even during static initialisation of another
// source file. Returning a reference lets the setter and ShowTopic work on the same object.
std::function<void(uint32_t)>& HelpHandler()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}

} // namespace

uint32_t EquationsTopicForTechnique(int32_t technique)
{
    // Techniques that share an equations page share a case. An id not listed gets the command's
    // own topic, so the caller always has a topic to show.
    switch (technique) {
    case TECH_CV:
    case TECH_LSV: return 139266;
    case TECH_SCV: return 139270;
    case TECH_TAFEL: return 139272;
    case TECH_CA: return 139280;
    case TECH_CC: return 139282;
    case TECH_DPV: return 139284;
    case TECH_NPV: return 139286;
    case TECH_SWV: return 139288;
    case TECH_ACV: return 139296;
    case TECH_SHACV: return 139298;
    case TECH_IT: return 139300;
    case TECH_BE: return 139304;
    case TECH_HMV: return 139314;
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_IMPE: return 139312;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_ISTEP:
    case TECH_ICHRG: // second CP id
        return 139302;
    case TECH_PSA: return 139316;
    default: return kEquationsCommandTopic;
    }
}

// Setting an empty function brings back the platform's help pages, because ShowTopic tests the
// handler at each call.
void SetHelpTopicHandler(std::function<void(uint32_t)> handler) { HelpHandler() = std::move(handler); }

void CTechniqueHelp::ShowTopic(uint32_t contextId)
{
    // Through the program's help request, which says so when no help file is installed.
    if (HelpHandler()) HelpHandler()(contextId);
    else platform::RequestHelp(contextId);
}

void CTechniqueHelp::ShowEquations() { ShowTopic(EquationsTopicForTechnique(m_nTechnique)); }

void CLbDoc::OnEquations()
{
    // The command does nothing during a run or in circuit editor mode.
    if (m_bRunning || g_bCircuitEditorMode) return;
    CTechniqueHelp help;
    // The technique is copied at each command, so the topic follows the present parameters.
    help.m_nTechnique = m_presentParams.m_nTechnique;
    help.ShowEquations();
}

} // namespace qrx

// Help topics by technique: View > Equations opens the help page with the equations behind
// the present technique.
#pragma once

#include <cstdint>
#include <functional>

namespace qrx {

// The equations topic of a technique id; 98375 (the Equations command's own topic) for a
// technique without one.
uint32_t EquationsTopicForTechnique(int32_t technique);

// The routine that opens a help topic: the main frame's, which chooses between the help
// files. Until one is set, the platform's help pages are opened.
void SetHelpTopicHandler(std::function<void(uint32_t contextId)> handler);

class CTechniqueHelp {
public:
    CTechniqueHelp() = default;
    ~CTechniqueHelp() = default;

    // Looks the technique up and shows its topic.
    void ShowEquations();
    static void ShowTopic(uint32_t contextId);

    int32_t m_nTechnique = 0;
};

} // namespace qrx

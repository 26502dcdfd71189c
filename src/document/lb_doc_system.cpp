// Setup > System: the document fills the "System Setup" dialog from the program-wide settings,
// runs it and writes the settings back.
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/system_dialog.h"
#include "document/ui_mode_flags.h"
#include "platform/ui/message_box.h"

namespace qrx {

void CLbDoc::OnSystem()
{
    if (g_bRunning || m_bRunning || g_bCircuitEditorMode) return;
    CAppSettings& a = g_appSettings;
    DocumentPortServices ownServices(*this);
    SystemPortServices* services = GetSystemPortServices();
    if (!services) services = &ownServices;

    CSystem2 dialog(*services);
    const int port = g_nComPort;
    const int fast = g_bFastComPort;
    const int dataLength = a.g_nDataLengthIndex;
    const int cathodic = a.g_bCathodicPositive;
    const int potentialLeft = a.g_bPotentialAxisLeft;
    const int currentUp = a.g_bCurrentAxisUp;

    dialog.m_nSpeedIndex = g_bFastComPort;
    dialog.m_nModel = m_nModel;
    dialog.m_nComPortIndex = g_nComPort - 1;
    dialog.m_nLineFrequency = a.g_nLineFrequency;
    dialog.m_nDataLengthIndex = a.g_nDataLengthIndex;
    dialog.m_nWindowsIndex = a.g_bOrientalWindows;
    dialog.m_bCathodicPositive = a.g_bCathodicPositive;
    dialog.m_bPotentialAxisLeft = a.g_bPotentialAxisLeft;
    dialog.m_bCurrentAxisUp = a.g_bCurrentAxisUp;
    dialog.m_bOverrideWarning = a.g_bOverrideWarning;
    dialog.m_bAutoSaveAfterRun = a.g_bAutoSaveAfterRun;
    dialog.m_bSaveRetrieveData = a.g_bSaveRetrieveData;
    dialog.m_bSaveTextAsWell = a.g_bSaveTextAsWell;
    dialog.m_bCheckComWhenIdle = a.g_bCheckComWhenIdle;
    dialog.m_bAutoDetect = services->IsAutoScanEnabled() ? 1 : 0;
    if (dialog.DoModal() != platform::IDOK) return;

    // The settings, in their write-back order; the detection option, then the speed, come last.
    // No port button checked (a stored port outside 1..12) keeps the port in use.
    if (dialog.m_nComPortIndex >= 0 && dialog.m_nComPortIndex < 12) g_nComPort = dialog.m_nComPortIndex + 1;
    a.g_nComPort = g_nComPort;
    a.g_nLineFrequency = dialog.m_nLineFrequency;
    a.g_nDataLengthIndex = dialog.m_nDataLengthIndex;
    a.g_bOrientalWindows = dialog.m_nWindowsIndex;
    a.g_bCathodicPositive = dialog.m_bCathodicPositive;
    a.g_bPotentialAxisLeft = dialog.m_bPotentialAxisLeft;
    a.g_bCurrentAxisUp = dialog.m_bCurrentAxisUp;
    a.g_bOverrideWarning = dialog.m_bOverrideWarning;
    a.g_bAutoSaveAfterRun = dialog.m_bAutoSaveAfterRun;
    a.g_bSaveRetrieveData = dialog.m_bSaveRetrieveData;
    a.g_bSaveTextAsWell = dialog.m_bSaveTextAsWell;
    a.g_bCheckComWhenIdle = dialog.m_bCheckComWhenIdle;
    services->SetAutoScanEnabled(dialog.m_bAutoDetect != 0);
    g_bFastComPort = dialog.m_nSpeedIndex == 1 ? 1 : 0;
    a.g_bFastComPort = g_bFastComPort;

    if (a.g_nDataLengthIndex != dataLength)
        platform::MessageBox(kDataLengthChanged, "Inform", platform::MbButtons::Ok, platform::MbIcon::None);

    if (g_nComPort != port || g_bFastComPort != fast || dialog.m_bSetComPortPressed) {
        g_bLinkOk = 0;
        if (OpenComPort())
            platform::MessageBox(kPortChangeSuccessful, "Inform", platform::MbButtons::Ok, platform::MbIcon::None);
    }

    if (a.g_bCathodicPositive != cathodic || a.g_bPotentialAxisLeft != potentialLeft ||
        a.g_bCurrentAxisUp != currentUp) {
        m_bBaselineMode = 0;
        m_bPresentDataPlot = 1;
        UpdateAllViews();
    }
    SaveConfiguration(0);
}

void RegisterDocumentSystemCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_SYSTEM, [d] { d->OnSystem(); });
}

} // namespace qrx

// Setup > Hardware Test: the document hands its model, its test flags and the line frequency to
// a hardware test object, makes sure the instrument is found and runs the analog self test.
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/test_sm_d.h"

namespace qrx {

void CLbDoc::OnHardwareTest()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CTestSmD test;
    test.m_nModel = m_nModel;
    test.m_bGalvanostatTest = m_bHasGalvanostat;
    test.m_bSecondChannel = m_bHasSecondChannel;
    test.m_nLineFrequency = g_appSettings.g_nLineFrequency;
    test.m_hNormalCursor = platform::CursorShape::Arrow;
    test.m_hWaitCursor = platform::CursorShape::Wait;
    AutoDetectInstrument(1, 1);
    test.RunSelfTest();
}

void RegisterDocumentHardwareTestCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_HARDWARE_TEST, [d] { d->OnHardwareTest(); });
}

} // namespace qrx

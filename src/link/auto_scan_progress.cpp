#include "link/auto_scan_progress.h"

#include "platform/clock/clock.h"

namespace qrx {

platform::DialogTemplate AutoScanProgressTemplate()
{
    platform::DialogTemplate t;
    t.id = kAutoScanProgressDialogId;
    t.caption = "Connecting to instrument...";
    t.width = 186;
    t.height = 38;
    platform::ControlTemplate bar;
    bar.id = kAutoScanProgressBarId;
    bar.kind = platform::ControlKind::Progress;
    bar.rect = {7, 12, 172, 14};
    t.controls.push_back(bar);
    return t;
}

CAutoScanProgress::CAutoScanProgress() : platform::Dialog(AutoScanProgressTemplate()) {}

bool CAutoScanProgress::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    m_bCloseEnabled = false;
    return true;
}

void CAutoScanProgress::ShowModeless()
{
    Create();
    platform::PumpEvents();
}

void CAutoScanProgress::SetProgress(int n, int count)
{
    platform::Control bar = Item(kAutoScanProgressBarId);
    bar.SetRange(1, count);
    bar.SetPos(n);
    platform::PumpEvents();
}

void CAutoScanProgress::Destroy() { DestroyWindow(); }

} // namespace qrx

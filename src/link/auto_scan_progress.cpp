#include "link/auto_scan_progress.h"

#include <string>
#include <utility>

#include "platform/clock/clock.h"

namespace qrx {

namespace {

CAutoScanProgress::Presenter& PresenterSlot() {
    static CAutoScanProgress::Presenter presenter;
    return presenter;
}

} // namespace

platform::DialogTemplate AutoScanProgressTemplate() {
    platform::DialogTemplate t;
    t.id = kAutoScanProgressDialogId;
    t.caption = "Connecting to instrument...";
    t.width = 186;
    t.height = 38;
    platform::ControlTemplate bar;
    bar.id = kAutoScanProgressBarId;
    bar.kind = platform::ControlKind::Static;  // shown as a progress bar by the host
    bar.rect = {7, 12, 172, 14};
    t.controls.push_back(bar);
    return t;
}

CAutoScanProgress::CAutoScanProgress() : platform::Dialog(AutoScanProgressTemplate()) {}

void CAutoScanProgress::SetPresenter(Presenter presenter) { PresenterSlot() = std::move(presenter); }

bool CAutoScanProgress::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    m_bCloseEnabled = false;
    return true;
}

void CAutoScanProgress::ShowModeless() {
    // A modeless window has no modal loop to initialise it: the state is built here.
    ResetControls();
    SetCaption(Template().caption);
    OnInitDialog();
    m_bShown = true;
    if (PresenterSlot()) PresenterSlot()(*this, true);
    platform::PumpEvents();
}

void CAutoScanProgress::SetProgress(int n, int count) {
    m_nRangeLow = 1;
    m_nRangeHigh = count;
    m_nPosition = n;
    SetItemText(kAutoScanProgressBarId, std::to_string(n) + "/" + std::to_string(count));
    platform::PumpEvents();
}

void CAutoScanProgress::Destroy() {
    if (!m_bShown) return;
    m_bShown = false;
    if (PresenterSlot()) PresenterSlot()(*this, false);
}

} // namespace qrx

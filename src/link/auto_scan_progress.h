// The progress window of the search for the instrument: dialog 860 "Connecting to
// instrument..." with one progress bar (control 1229), shown modeless while the COM ports are
// tried. The user cannot close it (its Close item is greyed); the search pumps events after
// every port so the window repaints.
#pragma once

#include "platform/ui/dialog.h"

namespace qrx {

// What the search reports its progress to.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void ShowModeless() = 0;
    // Progress range 1..count, position n.
    virtual void SetProgress(int n, int count) = 0;
    virtual void Destroy() = 0;
};

inline constexpr int kAutoScanProgressDialogId = 860;
inline constexpr int kAutoScanProgressBarId = 1229;

class CAutoScanProgress final : public platform::Dialog, public ScanProgress {
public:
    CAutoScanProgress();

    // Creates the window without a parent and shows it; the search goes on at once.
    void ShowModeless() override;
    // Sets the bar and pumps events so the window repaints.
    void SetProgress(int n, int count) override;
    void Destroy() override;

    bool OnInitDialog() override;
    // The close box and Escape do nothing: the window goes away with the search.
    void OnCancel() override {}

    bool CloseItemEnabled() const { return m_bCloseEnabled; }

private:
    bool m_bCloseEnabled = true;
};

// The template of dialog 860.
platform::DialogTemplate AutoScanProgressTemplate();

} // namespace qrx

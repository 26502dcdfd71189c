// The progress window of the search for the instrument: dialog 860 "Connecting to
// instrument..." with one progress bar (control 1229), shown modeless while the COM ports are
// tried. The user cannot close it (its Close item is greyed); the search pumps events after
// every port so the window repaints.
#pragma once

#include <functional>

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

    void ShowModeless() override;
    void SetProgress(int n, int count) override;
    void Destroy() override;

    bool OnInitDialog() override;
    // The close box and Escape do nothing: the window goes away with the search.
    void OnCancel() override {}

    bool Shown() const { return m_bShown; }
    bool CloseItemEnabled() const { return m_bCloseEnabled; }
    int RangeLow() const { return m_nRangeLow; }
    int RangeHigh() const { return m_nRangeHigh; }
    int Position() const { return m_nPosition; }

    // Where modeless windows are shown: the application installs the host's presenter
    // (open = true when the window appears, false when it goes); none: kept as state only.
    using Presenter = std::function<void(platform::Dialog& dialog, bool open)>;
    static void SetPresenter(Presenter presenter);

private:
    bool m_bShown = false;
    bool m_bCloseEnabled = true;
    int m_nRangeLow = 0;
    int m_nRangeHigh = 100;
    int m_nPosition = 0;
};

// The template of dialog 860.
platform::DialogTemplate AutoScanProgressTemplate();

} // namespace qrx

// Keys as the program sees them: the PC scan codes its key handlers compare against.
// Hosts translate their own key events into these.
#pragma once

namespace qrx::platform {

inline constexpr int kScanEsc = 1;
inline constexpr int kScanBackspace = 14;
inline constexpr int kScanTab = 15;
inline constexpr int kScanEnter = 28;
inline constexpr int kScanSpace = 57;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanInsert = 82;
inline constexpr int kScanDel = 83;

struct KeyEvent {
    int scanCode = 0; // 0 for keys the program does not know
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool autoRepeat = false;
};

} // namespace qrx::platform

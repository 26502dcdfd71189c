// Help > About QRX: the program's version line and its ownership and contact lines.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_VERSION = 1685;
inline constexpr int IDC_ABOUT_OWNER = 1686;

platform::DialogTemplate AboutDialogTemplate();
// "QRX Version 18.04 revised on 4/19/2018".
std::string AboutVersionLine();

class CAboutDlg : public platform::Dialog {
public:
    CAboutDlg();
    bool OnInitDialog() override;
};

} // namespace qrx

// qrx-probe-bench: opens one probe-control dialog of the earlier scanning-probe generations
// against the instrument on COM1 (the emulator: QRX_COM1=<its pseudo-terminal>), so a
// developer can try it without a configuration that offers it.
//   qrx-probe-bench CProbeSmC    the probe control of model Sm00
//   qrx-probe-bench CProbeSm2C   the probe control of model Sm20 (piezo stage)
//   qrx-probe-bench CMotmacro    the motor macros
//   qrx-probe-bench CZaber       the motorized stage panel
//   qrx-probe-bench CMptestSmB   the motor and piezo test of generation B
//   qrx-probe-bench CProbe       the first generation's probe control, its status window beside
//   qrx-probe-bench CXyz         the first generation's status window alone
//   qrx-probe-bench CProbeSmB [Sm10]  generation B's probe control (model Sm00 unless Sm10 is
//                                given), its status window beside
//   qrx-probe-bench CXyzSmB      generation B's status window alone
#include <cstdio>
#include <string>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/qt/qt_app_main.h"
#include "series/probe/inchworm_probe_dialog.h"
#include "series/probe/inchworm_status_dialog.h"
#include "series/probe/motor_macro_dialog.h"
#include "series/probe/motor_piezo_test_dialog.h"
#include "series/probe/probe_control_dialog.h"
#include "series/probe/probe_control_sm2c_dialog.h"
#include "series/probe/probe_control_smb_dialog.h"
#include "series/probe/stage_panel_dialog.h"
#include "series/probe/xyz_smb_dialog.h"

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    if (which != "CProbeSmC" && which != "CProbeSm2C" && which != "CMotmacro" && which != "CZaber" &&
        which != "CMptestSmB" && which != "CProbe" && which != "CXyz" && which != "CProbeSmB" && which != "CXyzSmB") {
        std::fprintf(stderr, "Usage: qrx-probe-bench "
                             "CProbeSmC|CProbeSm2C|CMotmacro|CZaber|CMptestSmB|CProbe|CXyz|CProbeSmB [Sm10]|CXyzSmB\n"
                             "Opens the dialog against COM1; set QRX_COM1 to the emulator's pseudo-terminal.\n");
        return 2;
    }
    const bool sm10 = argc > 2 && std::string(argv[2]) == "Sm10";
    return qrx::platform::RunQtApplication(argc, argv, [&which, sm10] {
        qrx::CSerialLink().OpenPort();
        if (which == "CProbeSmC") {
            qrx::CProbeSmC d;
            d.DoModal();
        } else if (which == "CProbe") {
            qrx::CXyz status;
            status.CreateModeless();
            qrx::CProbe d;
            d.DoModal();
            status.DestroyWindow();
        } else if (which == "CProbeSmB") {
            qrx::CXyzSmB status;
            status.CreateModeless();
            qrx::CProbeSmB d(sm10 ? qrx::kModelNumberSm10 : qrx::kModelNumberSm00);
            d.DoModal();
            status.DestroyWindow();
        } else if (which == "CXyzSmB") {
            qrx::CXyzSmB d;
            d.DoModal();
        } else if (which == "CXyz") {
            qrx::CXyz d;
            d.DoModal();
        } else if (which == "CProbeSm2C") {
            qrx::CProbeSm2C d;
            d.DoModal();
        } else if (which == "CMotmacro") {
            qrx::CMotmacro d;
            d.DoModal();
        } else if (which == "CZaber") {
            qrx::CZaber d;
            d.DoModal();
        } else {
            qrx::CMptestSmB d;
            d.DoModal();
        }
        return 0;
    });
}

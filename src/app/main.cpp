// The program: the Qt host around the application object.
#include <string>
#include <vector>

#include "app/lb_app.h"
#include "platform/qt/qt_app_main.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return qrx::platform::RunQtApplication(argc, argv, [&args] {
        qrx::CLbApp app;
        return app.Run(args);
    });
}

// qrx-record-cli: one operation of a series parameter record (record_cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/qt/qt_app_main.h"
#include "series/record_cli/record_cli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!qrx::RecordCliWantsShow(args)) return qrx::RunRecordCli(args, std::cout, std::cerr);
    // The real dialog needs the windowing host around it.
    return qrx::platform::RunQtApplication(argc, argv,
                                           [&args] { return qrx::RunRecordCli(args, std::cout, std::cerr); });
}

#include "app/command_line_info.h"

namespace qrx {

bool CCommandLineInfoQRX::IsSwitch(const std::string& arg, std::string& name)
{
    if (arg.size() < 2) return false;
    if (arg[0] == '-') {
        name = arg.substr(1);
        return true;
    }
    if (arg[0] == '/') {
        // "/runmacro:/home/m/a.mcr" is a switch, "/home/m/a.bin" a file: on this system a
        // leading "/" also starts every absolute path.
        const std::string rest = arg.substr(1);
        const size_t colon = rest.find(':');
        const std::string head = rest.substr(0, colon);
        if (head.empty() || head.find('/') != std::string::npos) return false;
        name = rest;
        return true;
    }
    return false;
}

void CCommandLineInfoQRX::ParseParam(const std::string& param, bool isSwitch, bool /*isLast*/)
{
    if (isSwitch) {
        if (param.compare(0, 9, "runmacro:") == 0 && param.size() >= 9) {
            m_strMacroPath = param.substr(9);
            m_bRunMacro = 1;
        }
        // Other switches have no further effect.
        return;
    }
    // The first plain parameter is the file to open.
    if (m_strFileName.empty()) {
        m_strFileName = param;
        m_nShellCommand = ShellCommand::FileOpen;
    }
}

void CCommandLineInfoQRX::ParseCommandLine(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name;
        const bool isSwitch = IsSwitch(args[i], name);
        ParseParam(isSwitch ? name : args[i], isSwitch, i + 1 == args.size());
    }
}

} // namespace qrx

// The command line: a plain parameter is a data file to open; a switch ("-name", or "/name"
// whose text up to its first ":" holds no further "/", so that absolute paths stay file names)
// whose text begins with "runmacro:" (case-sensitive) names a macro file to run after start-up.
#pragma once

#include <string>
#include <vector>

namespace qrx {

class CCommandLineInfoQRX {
public:
    enum class ShellCommand { FileNew, FileOpen };

    // Called for every parameter, switches without their leading "/" or "-".
    void ParseParam(const std::string& param, bool isSwitch, bool isLast);
    // Parses a whole argument list (without the program name).
    void ParseCommandLine(const std::vector<std::string>& args);

    // True when `arg` is written as a switch; `name` receives it without the switch character.
    static bool IsSwitch(const std::string& arg, std::string& name);

    int m_bRunMacro = 0;
    std::string m_strMacroPath;
    ShellCommand m_nShellCommand = ShellCommand::FileNew;
    std::string m_strFileName;
};

} // namespace qrx

// The motor macros of the stepper-only probe control: a short text program of stepper moves,
// homes, resets, a speed, delays, one For...Next level and an end, checked line by line and
// run with a window-less stepper control per motor line (run/secm/dialogs/stepper_control.h).
//
// Lines are split as every macro line is (macro/macro_line.h): the comment after "#" or ";"
// is cut from every line, the last one too. The run shows "Line %d: %s" (bounded to 100
// characters) and the loops left through the dialog's hooks; a motor line that fails, also an
// absolute move after a good position read, stops the macro after its own error box.
//
// Files: ".mcr" (a 32-bit byte count, then the cp1252 text) and ".txt" (the text); the text
// buffer holds 4095 bytes, and a count above it (or negative) is "Not a macro file.". Saving
// writes a new file and renames it over the old one.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "link/protocol_constants.h"

namespace qrx {

inline constexpr size_t kMotorMacroTextLimit = 4095;
// The speed of the macro moves before a "speed" line (um/s).
inline constexpr float kMotorMacroDefaultSpeed = 200.0f;

// The texts of the macro errors this program raises (1, 3, 7, 8, 9, 25, 28 and the others of
// the table), with the line number, the line and the range of code 1.
std::string MotorMacroErrorText(int code, int line, const std::string& text, double low, double high);

class MotorMacro {
public:
    int m_nModel = kModelNumberSm00;
    int m_bRunning = 0;
    int m_bInLoop = 0;
    int m_bStopRequested = 0;
    std::array<int, 3> m_bHomeEnable{1, 1, 1};
    int m_nLoopsLeft = 0;
    int m_nLine = 0;
    float m_fSpeed = kMotorMacroDefaultSpeed;
    std::string m_status; // "Line %d: %s" of the line being run, at most 100 characters

    // The dialog's status edit and "Loop Left:" edit.
    std::function<void(const std::string&)> onStatus;
    std::function<void(const std::string&)> onLoopLeft;

    // Checks every line; false after the error box of the first faulty line.
    bool CheckAllLines(const std::string& program);
    // Checks, then runs (refused with macro error 25 while a run is under way). Ends with the
    // box "Macro command ends." when the check passed.
    void Run(const std::string& program);
    void Stop()
    {
        if (m_bRunning) m_bStopRequested = 1;
    }
    void ReportError(int code, double low = 0, double high = 0) const;

    // Files. Read: "mcr" or "txt" in any case, else macro error 7; a file that cannot be read
    // gets "Can not open file for read."; false leaves `text` as it was.
    bool ReadMacroFile(const std::string& path, std::string& text) const;
    // Save: no extension appends ".mcr" (macro error 9 when that file exists), another
    // extension than "mcr" is macro error 8; an existing ".mcr" is replaced only after the
    // user agrees. False when nothing was written.
    bool SaveMacroFile(std::string path, const std::string& text) const;

private:
    bool CheckLine(const std::string& line);
    // 0 ends the run.
    int RunCommand(const std::string& line);
    void MoveBy(int axis, float um);
    void MoveTo(int axis, float um);
    void HomeAxis(int axis);
    void ResetAxis(int axis);
    void SetLoopLeft(int n) const;

    std::string checkedLine_;
    // The run's place: the loop's first line.
    size_t loopStart_ = 0;
};

} // namespace qrx

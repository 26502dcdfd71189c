// The start-up replay of the instrument model that has one (Hh90): on the first idle pass
// it runs a fixed macro file line by line and then repeats square-wave runs.
//
// It is a state machine stepped once per idle pass (CLbDoc::IdleUpdate), never a loop
// inside the pass: the event loop goes on between its steps, so Stop Run, closing the
// document and leaving the program end it (CLbDoc::EndStartupReplay). A pass that arrives
// while a step is under way (a macro line that pushes a command-state refresh) does
// nothing, and a step waits while a run is busy.
//
// The macro file: a 16-bit little-endian byte count n, then n bytes of Windows-1252 text,
// lines separated by line feeds. The text must fit a 1,024-byte buffer with its end mark,
// so a count above 1,023 is refused before any text is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

class CLbDoc;

inline constexpr const char* kStartupMacroFileName = "qrxHh90.mcr";
inline constexpr size_t kStartupMacroBufferSize = 1024;
inline constexpr int32_t kStartupTechnique = 8; // SWV

// The start-up macro file: in the program base.
std::string StartupMacroPath();

enum class StartupFileStatus { Ok, Missing, TooLong, Truncated };

// The text of the file's bytes, converted to UTF-8. A count above 1,023 gives TooLong
// before any text is looked at; fewer bytes than the count give Truncated.
StartupFileStatus ParseStartupMacro(std::string_view bytes, std::string& text);
// Reads at most the count and 1,023 bytes of the file and parses them.
StartupFileStatus ReadStartupMacroFile(const std::string& path, std::string& text);

// What the replay needs of the macro interpreter and the run commands.
class StartupMacroHost {
public:
    virtual ~StartupMacroHost() = default;
    // Clears the plain For...Next loop's active flag and the macro line counter.
    virtual void ResetPlainLoop() = 0;
    virtual bool PlainLoopRecording() const = 0;
    // The replay flag and the active flag are both set.
    virtual bool PlainLoopReplaying() const = 0;
    virtual void CountLine() = 0;
    // Executes the document's m_strMacroLine; nonzero to go on, 0 to stop the macro.
    virtual int ExecuteMacroLine() = 0;
    // Run Experiment.
    virtual void RunExperiment() = 0;
};

class StartupReplay {
public:
    enum class Phase { NotStarted, Macro, Runs, Finished };

    explicit StartupReplay(std::string path) : path_(std::move(path)) {}

    Phase CurrentPhase() const { return phase_; }
    bool Active() const { return phase_ == Phase::Macro || phase_ == Phase::Runs; }
    // One step; nothing while another step is under way.
    void Step(CLbDoc& doc, StartupMacroHost& host);
    void End() { phase_ = Phase::Finished; }

private:
    void Begin(CLbDoc& doc, StartupMacroHost& host);
    void MacroStep(CLbDoc& doc, StartupMacroHost& host);
    void EnterRuns(CLbDoc& doc);
    void RunStep(CLbDoc& doc, StartupMacroHost& host);

    std::string path_;
    Phase phase_ = Phase::NotStarted;
    std::string rest_; // text not yet executed
    std::string body_; // the recorded body of the plain loop
    bool stepping_ = false;
};

// Set once a document has begun the start-up replay: it runs once per process.
extern int32_t g_bStartupReplayClaimed;

// The idle pass's step: starts the replay when the document's model has one, it has not
// been claimed and no start-up run has been made; else steps the running one.
void StepStartupReplay(CLbDoc& doc);

} // namespace qrx

// The start-up replay: the macro file of model Hh90, then square-wave runs, one step per
// idle pass.
#include "document/startup_replay.h"

#include "document/command_states.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/paths/paths.h"
#include "platform/text/codec.h"
#include "platform/ui/message_box.h"

namespace qrx {

int32_t g_bStartupReplayClaimed = 0;

std::string StartupMacroPath() { return platform::ProgramBase() + "/" + kStartupMacroFileName; }

StartupFileStatus ParseStartupMacro(std::string_view bytes, std::string& text)
{
    text.clear();
    if (bytes.size() < 2) return StartupFileStatus::Truncated;
    const size_t count = size_t(uint8_t(bytes[0])) | size_t(uint8_t(bytes[1])) << 8;
    // The text and its end mark must fit the buffer; the count is checked before any text
    // is taken.
    if (count > kStartupMacroBufferSize - 1) return StartupFileStatus::TooLong;
    if (bytes.size() - 2 < count) return StartupFileStatus::Truncated;
    text = platform::Cp1252ToUtf8(bytes.substr(2, count));
    return StartupFileStatus::Ok;
}

StartupFileStatus ReadStartupMacroFile(const std::string& path, std::string& text)
{
    text.clear();
    // Never more than the count and the largest text that fits.
    const std::optional<std::string> bytes = ReadFileBytes(path, 2 + kStartupMacroBufferSize - 1);
    if (!bytes) return StartupFileStatus::Missing;
    return ParseStartupMacro(*bytes, text);
}

namespace {

// Stop Run, or the macro's own stop.
bool StopRequested(const CLbDoc& doc) { return g_bStopRequest != 0 || doc.m_bStopRequested != 0; }

void ReportBadFile(const std::string& path, StartupFileStatus status)
{
    std::string text = "The start-up macro file " + path;
    text += status == StartupFileStatus::TooLong ? " is longer than 1023 bytes and was not run."
                                                 : " is shorter than its byte count and was not run.";
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace

void StartupReplay::Step(CLbDoc& doc, StartupMacroHost& host)
{
    if (stepping_ || phase_ == Phase::Finished) return;
    stepping_ = true;
    switch (phase_) {
    case Phase::NotStarted: Begin(doc, host); break;
    case Phase::Macro: MacroStep(doc, host); break;
    case Phase::Runs: RunStep(doc, host); break;
    case Phase::Finished: break;
    }
    stepping_ = false;
}

void StartupReplay::Begin(CLbDoc&, StartupMacroHost& host)
{
    std::string text;
    const StartupFileStatus status = ReadStartupMacroFile(path_, text);
    if (status != StartupFileStatus::Ok) {
        // Without a start-up file the program simply starts as any other model.
        if (status != StartupFileStatus::Missing) ReportBadFile(path_, status);
        phase_ = Phase::Finished;
        return;
    }
    host.ResetPlainLoop();
    rest_ = std::move(text);
    body_.clear();
    phase_ = Phase::Macro;
}

void StartupReplay::MacroStep(CLbDoc& doc, StartupMacroHost& host)
{
    // Stop Run or the macro's stop ends the whole start-up.
    if (StopRequested(doc)) {
        phase_ = Phase::Finished;
        return;
    }
    // A run that a macro line asked for executes first.
    if (doc.IsRunBusy()) return;

    if (host.PlainLoopRecording()) body_ = rest_;
    if (host.PlainLoopReplaying()) rest_ = body_;
    const size_t lf = rest_.find('\n');
    host.CountLine();
    if (lf != std::string::npos) {
        doc.m_strMacroLine = rest_.substr(0, lf);
        rest_.erase(0, lf + 1);
        const int goOn = host.ExecuteMacroLine();
        if (StopRequested(doc)) {
            phase_ = Phase::Finished;
            return;
        }
        if (goOn == 0) EnterRuns(doc);
        return;
    }
    // The last line, without a line feed.
    doc.m_strMacroLine = rest_;
    host.ExecuteMacroLine();
    if (StopRequested(doc)) {
        phase_ = Phase::Finished;
        return;
    }
    if (host.PlainLoopReplaying()) rest_ = body_;
    else EnterRuns(doc);
}

void StartupReplay::EnterRuns(CLbDoc& doc)
{
    doc.m_presentParams.m_nTechnique = kStartupTechnique;
    doc.m_nBaselineMethod = 1;
    phase_ = Phase::Runs;
}

void StartupReplay::RunStep(CLbDoc& doc, StartupMacroHost& host)
{
    if (StopRequested(doc)) {
        phase_ = Phase::Finished;
        return;
    }
    // The next run follows once the last one is over.
    if (doc.IsRunBusy()) return;
    ++g_nStartupRunCount;
    host.RunExperiment();
}

void StepStartupReplay(CLbDoc& doc)
{
    if (!doc.m_pStartupHost) return;
    if (!doc.m_startupReplay) {
        if (doc.m_nModel != kModelNumberHh90 || g_nStartupRunCount > 0 || g_bStartupReplayClaimed) return;
        g_bStartupReplayClaimed = 1;
        doc.m_startupReplay = std::make_shared<StartupReplay>(StartupMacroPath());
    }
    // Keep the object alive should a step end the document's replay.
    std::shared_ptr<StartupReplay> replay = doc.m_startupReplay;
    replay->Step(doc, *doc.m_pStartupHost);
}

void CLbDoc::EndStartupReplay()
{
    if (m_startupReplay) m_startupReplay->End();
}

bool CLbDoc::IsStartupReplayActive() const { return m_startupReplay && m_startupReplay->Active(); }

} // namespace qrx

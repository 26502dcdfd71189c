// The engine's command sender: the link check with its retries, then the command code and
// the payload words that the engine's table names, each as one 16-bit word.
#include <cassert>

#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/test_sm_d.h"
#include "platform/clock/clock.h"
#include "run/command_payloads.h"
#include "run/run_engine.h"

namespace qrx {

namespace {
constexpr uint16_t kHighestTableCode = 145;
}

void CRunEngine::Wait(uint32_t ms)
{
    platform::PumpEvents();
    platform::GetClock().Sleep(ms);
    platform::PumpEvents();
}

void CRunEngine::SendWord(int32_t value)
{
    // Bits above 16 are dropped; the instrument takes the low byte first.
    const uint32_t v = static_cast<uint32_t>(value);
    m_nEagerBytes = kEagerBytes;
    m_link.WriteByte(static_cast<uint8_t>(v % 256));
    m_link.WriteByte(static_cast<uint8_t>((v >> 8) % 256));
}

int CRunEngine::CheckLinkForCommand()
{
    // The link check; a failed one is retried up to 10 times, 200 ms apart, pumping events so
    // that Stop and Pause may be chosen meanwhile. Block word 171 always holds the last result.
    // Once the instrument was lost during the run, or a command of the run found it deaf to
    // every check, the commands that follow (the teardown's) check the link once each instead
    // of waiting through the retries, for as long as it stays so: the first check answered
    // gives the later commands their retries back (an instrument that came back may still
    // miss an echo). A babbling instrument answers no check and stays on one.
    int ok = m_link.Link();
    m_block.I(171) = ok;
    const int retries = m_bLinkChecksFailed ? 0 : kLinkCheckRetries;
    for (int retry = 0; !ok && retry < retries; ++retry) {
        Wait(kLinkRetryWaitMs);
        ok = m_link.Link();
        m_block.I(171) = ok;
    }
    m_bLinkChecksFailed = ok ? 0 : 1;
    if (!ok) m_bLinkNoisy = LinkCheckHeardNoise() ? 1 : 0;
    return ok;
}

void CRunEngine::SendCommand(uint16_t code)
{
    if (!CheckLinkForCommand()) {
        if (m_pUnsentCodes) m_pUnsentCodes->push_back(code);
        return;
    }

    SendWord(code);
    if (code > kHighestTableCode) return;
    const std::vector<int64_t> values = PayloadWords(*this, code);
    const InstrCommandFrame frame = InstrCommandFrame::Build(CommandSender::RunEngine, code, values);
    assert((!frame.hasCount || frame.words.size() == values.size()) && "payload table and sources disagree");
    if (!frame.hasCount) return;
    SendWord(static_cast<int32_t>(frame.words.size()));
    for (uint16_t w : frame.words) SendWord(w);
}

void CRunEngine::CheckAdcCalibration(bool always)
{
    if (!always && g_fAdcOffset[0] != 0.0f) return;
    CTestSmD test;
    test.m_nModel = m_nModel;
    test.m_hNormalCursor = m_hCursor;
    test.m_hWaitCursor = m_hWaitCursor;
    test.ReadAdcCalibration();
    m_block.I(171) = test.m_bLinkOk;
}

} // namespace qrx

// The DC acquisition loops fed an arbitrary instrument. The port answers the link check of
// every command as the instrument would; everything else the loop reads - the quiet-time
// currents, the trigger, the data stream - comes from the input, with pauses and a hang-up
// where the input says. Whatever arrives, a loop must end (the user presses Stop once 20 s of
// run time have passed, and a loop must then return), store no more points than it
// asked for, store only finite values and show at most one message.
//
// Input: byte 0 picks the loop (low 2 bits; with the top two bits of byte 2 one of the next four), the
// abort mode (next 3 bits, 6 and 7 mean none),
// the current sign (bit 5) and the quiet-time display (top 2 bits; 3 means no quiet time).
// Byte 1: the trigger (low 2 bits: none, before, after the quiet time) and the point count
// (top 6 bits). Byte 2: the sampling window of a sum (5 widths). Byte 3: the live plot's
// first current range (10^-n A, n = 0..11, or 0). The rest is the line: 0xFE n is a silence
// of n x 100 ms, 0xFD a hang-up, any other byte arrives as it is (0xFC b delivers b itself).
//
// A loop of the program joins the table of loops below with the same harness. The second
// entry runs the pulse loops, the third the staircase, square wave and Tafel loops, the fourth
// the time-based loops (byte 2 / 5 picks the loop and its interval); with the top bits of
// byte 2 the entries after it run the sweeps, one and two channels, and the eleventh the
// pulse amperometries (byte 2 / 5 picks the loop), the twelfth surface interrogation, LVDT and
// the sampling scheme (byte 2 / 5 modulo 3 picks the loop), the fourteenth AC and FT AC
// voltammetry (byte 2 / 5 picks the loop and its options), the fifteenth noise, bulk
// electrolysis and hydrodynamic modulation (byte 2 / 5 modulo 4). With the top bit of byte 3 the
// current-controlled runs (chronopotentiometry and stripping) take the line. Byte 3 at 0xF0 or
// above runs SECM imaging on a scanning-probe workstation instead (its positioners' answers
// come from the line as well): bit 0 of byte 0 the mode, bit 1 two channels, bits 2..3 and
// 4..5 of byte 1 the columns and lines less one, bit 6 of byte 0 the piezo instead of the
// stepper. Byte 3 at 0xF4..0xF7 runs the probe scan curve instead (bit 0 of byte 0 the mode,
// bit 1 two channels, bits 2..3 of byte 1 the axis, 4..5 the points less one, bit 6 of byte 1
// a negative travel), 0xF8..0xFB the probe approach curve (bit 0 of byte 0 the piezo, bit 1
// two channels, bit 2 the Absolute stop, bits 2..7 of byte 1 the ratio in 10 % steps, bit 6 of
// byte 0 a data length of 8 points).
// With byte 3 at 0xF0..0xF3 or 0xFC..0xFF and the top bit of byte 2, the impedance-mode
// probe scan curve runs: the low 2 bits of byte 2 the axis, bits 2..3 of byte 1 the steps less
// one (negative travel with bit 0 of byte 0), bit 1 of byte 0 automatic sensitivity, the top 2
// bits of byte 1 the frequency (one of each band, or one no band measures).
// With byte 3 at 0xFC..0xFF, bit 6 of byte 2 set and its top bit clear, a constant-current
// run: byte 2 modulo 3 picks height imaging, the scan curve or the Z control; bit 0 of byte 0
// the conductor-like set current, bit 1 the workstation without a piezo stage (Sm00).
// With byte 3 at 0xFC..0xFF and the top two bits of byte 2 clear, a raster of its own: bit 0 of
// byte 2 picks patterned conditioning (bit 0 of byte 0 negative distances, bit 1 two channels,
// bit 6 the piezo) or impedance imaging (bit 0 of byte 0 negative distances, bit 1 automatic
// sensitivity, bit 6 the piezo, the top 2 bits of byte 1 the frequency as above).
// With byte 3 at 0xFC..0xFF and the top three bits of byte 2 set, a constant-impedance run: bit 0
// of byte 2 picks imaging over 2 x 2 cells or the scan curve of 2 points (bit 1 of byte 0 along
// Z, which is refused), bit 0 of byte 0 negative distances, bit 6 the piezo, the top 2 bits of
// byte 1 the frequency as above.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_voltammetry.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_positioners.h"
#include "techniques/technique_id.h"

namespace {

using namespace qrx;

// The instrument's side of the line: link checks answered, the rest from the script.
class ScriptedInstrumentPort final : public platform::SerialDevice {
public:
    struct Item {
        int byte; // -1 a silence of `ms`, -2 a hang-up (for good)
        uint32_t ms;
    };
    std::deque<Item> script;
    uint8_t ident = 0;

    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override
    {
        answers_.clear();
        return true;
    }
    int BytesQueued() override
    {
        Elapse();
        if (HungUp()) return -1;
        return !answers_.empty() || (!script.empty() && script.front().byte >= 0) ? 1 : 0;
    }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override
    {
        Elapse();
        if (HungUp()) return platform::ReadResult::HungUp;
        if (!answers_.empty()) {
            byte = answers_.front();
            answers_.pop_front();
            return platform::ReadResult::Ok;
        }
        platform::Clock& clock = platform::GetClock();
        if (script.empty()) {
            clock.Sleep(timeout_ms);
            Elapse();
            return platform::ReadResult::TimedOut;
        }
        if (script.front().byte == -1) {
            clock.Sleep(std::min(script.front().ms, timeout_ms));
            Elapse();
            if (!script.empty() && script.front().byte >= 0 && timeout_ms > 0) return ReadByte(byte, 0);
            return platform::ReadResult::TimedOut;
        }
        byte = static_cast<uint8_t>(script.front().byte);
        script.pop_front();
        return platform::ReadResult::Ok;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        count = 0;
        if (capacity == 0) return platform::ReadResult::Ok;
        const platform::ReadResult r = ReadByte(buffer[0], timeout_ms);
        if (r == platform::ReadResult::Ok) count = 1;
        return r;
    }
    bool Write(const uint8_t* data, size_t size, uint32_t, size_t* written) override
    {
        if (written) *written = 0;
        Elapse();
        if (HungUp()) return false;
        for (size_t k = 0; k < size; ++k) Hear(data[k]);
        if (written) *written = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    bool HungUp() const { return !script.empty() && script.front().byte == -2; }
    // Silences pass with the clock, whether or not anybody reads.
    void Elapse()
    {
        const uint32_t now = platform::GetClock().TickCount();
        uint32_t passed = now - seen_;
        seen_ = now;
        while (passed > 0 && !script.empty() && script.front().byte == -1) {
            Item& it = script.front();
            const uint32_t step = std::min(it.ms, passed);
            it.ms -= step;
            passed -= step;
            if (it.ms == 0) script.pop_front();
        }
    }
    // The link check: the sync byte comes back, the model byte right after it is
    // acknowledged. A sync byte inside a command's words is followed by another write before
    // anybody reads its echo: then it was no check.
    void Hear(uint8_t b)
    {
        if (echoPending_ && !answers_.empty()) answers_.clear();
        echoPending_ = false;
        if (b == kLinkSyncByte) {
            answers_.push_back(kLinkSyncByte);
            echoPending_ = true;
        } else if (b == ident && lastHeard_ == kLinkSyncByte) {
            answers_.push_back(kLinkAckByte);
        }
        lastHeard_ = b;
    }

    std::deque<uint8_t> answers_;
    bool echoPending_ = false;
    uint8_t lastHeard_ = 0;
    uint32_t seen_ = platform::GetClock().TickCount();
    std::string error_;
};

class CountingBoxes final : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        // The run broken off by the line (a hang-up or a silence) is one message of its own.
        const bool lostLink = r.text.rfind(RunErrorText(kRunErrorLinkFailed), 0) == 0 ||
                              r.text == RunErrorText(kRunErrorNoData);
        ++(lostLink ? lost : shown);
        return platform::MbResult::Ok;
    }
    void Beep() override {}
    int shown = 0; // every other message
    int lost = 0;  // "Link failed." or the silence's message
};

struct LoopInput {
    int points;   // points the loop asks for
    float window; // sampling window of a sum (s)
    int pick;     // the time-based loop and its interval (byte 2 / 5)
};

// The plainest loop: one 2-byte conversion per point against time.
void RunConversionLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    e.m_block.I(292) = in.points;
    e.m_block.I(295) = 0;
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
    if (e.RunPrologue(dc, false)) return;
    e.StartAcquisition(CMD_RUN_IT);
    e.ExpectDataEvery(0.1f);
    for (int k = 0; k < in.points; ++k) {
        const float x = 0.1f * static_cast<float>(k + 1);
        const float s = e.ReadValue(dc, 2);
        if (e.m_block.I(172)) return;
        const float v = e.ValueToVolts(s, 1, 1.0f);
        e.CheckOverflow(dc, v, 1);
        const float y = e.CurrentOfVolts(v, 1);
        const std::string status =
            platform::Format("t = %.1fs  i = %+.3eA ", static_cast<double>(x), static_cast<double>(y));
        if (e.FinishPoint(dc, k, x, y, status)) return;
    }
}

// The pulse loops (byte 2 / 5 picks NPV, DPV, either on two channels, or DNPV) over `points`
// steps of 10 mV with the sampling window of the input.
void RunPulseLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    e.m_fInitE = e.m_fLowE = 0.0f;
    e.m_fFinalE = e.m_fHighE = 0.01f * static_cast<float>(in.points);
    e.m_fIncrE = 0.01f;
    e.m_fSampleWidth = in.window;
    e.m_fPeriod = in.window + 0.1f;
    e.m_fPulseWidth = e.m_fPulseWidth2 = in.window + 0.01f;
    e.m_fAmplitude = (in.pick & 8) ? -0.05f : 0.05f;
    switch (in.pick & 7) {
    case 0: e.RunPulse(dc); break;
    case 1:
        e.m_nTechnique = TECH_DPV;
        e.RunPulse(dc);
        break;
    case 2: e.RunPulseDual(dc); break;
    case 3:
        e.m_nTechnique = TECH_DPV;
        e.RunPulseDual(dc);
        break;
    default:
        e.m_nTechnique = TECH_DNPV;
        e.RunDnpv(dc);
        break;
    }
}

// The staircase loops (byte 2 / 5 picks SCV, SCV on two channels, SWV, SWV on two channels or
// the Tafel plot) over `points` steps (millivolts for Tafel).
void RunStaircaseLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    const int which = in.pick % 5;
    const float step = which == 4 ? 0.001f : 0.01f;
    e.m_fInitE = e.m_fLowE = 0.0f;
    e.m_fFinalE = e.m_fHighE = step * static_cast<float>(in.points);
    e.m_fInitPN = 1.0f;
    e.m_fIncrE = step;
    e.m_fSegments = e.m_fSegmentsParam = 1.0f;
    e.m_fSampleWidth = in.window;
    e.m_fPeriod = in.window + 0.01f;
    e.m_fFrequency = 1.0f / (4.0f * in.window + 0.001f);
    e.m_fScanRate = 0.1f;
    e.m_fHoldTime = (in.pick & 8) ? 0.5f : 0.0f;
    e.m_block.F(468) = 0.0019999f;
    switch (which) {
    case 0: e.RunScv(dc); break;
    case 1: e.RunScvDual(dc); break;
    case 2: e.RunSwv(dc); break;
    case 3: e.RunSwvDual(dc); break;
    default: e.RunTafel(dc); break;
    }
}

// The time-based loops of the program (chronoamperometry, chronocoulometry, i-t, AC
// amperometry, open circuit potential): a run of about `points` samples of 0.1 s, or of
// shorter intervals for the fast modes, picked by the sampling window's byte.
void RunTimeLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in, int which)
{
    static const float kIntervals[] = {0.1f, 0.001f, 0.00001f, 0.02f};
    const float interval = kIntervals[(which >> 3) & 3];
    e.m_fSampleIntervalParam = interval;
    e.m_fRunTimeParam = interval * static_cast<float>(in.points);
    e.m_fPulseWidth = interval * static_cast<float>(in.points) / 3.0f;
    e.m_fSegments = 3;
    e.m_block.F(466) = 0.0006f;
    e.m_block.F(468) = 0.0019999f;
    e.m_block.F(106) = 10.0f;
    e.m_nMaxPoints = 64; // small buffers: the long runs compact
    switch (which & 7) {
    case 0: e.RunCa(dc); break;
    case 1: e.RunCc(dc); break;
    case 2:
        e.m_nSensIndex = 12 + (in.points & 3);
        e.RunCc(dc);
        break;
    case 3:
        e.m_block.I(175) = in.points & 1;
        e.RunCaDual(dc);
        break;
    case 4: e.RunAmperometry(dc); break;
    case 5:
        e.m_block.I(175) = in.points & 1;
        e.RunAmperometryDual(dc);
        break;
    case 6: e.RunActb(dc); break;
    default: e.RunOcpt(dc); break;
    }
}

// Cyclic and linear sweep voltammetry in one of its regimes: a sweep of `points` millivolts
// (one segment up from 0 V, or two of half that for CV), so that the loop asks for at most
// as many points as the input says; one channel, two, or two with the electrodes swapped.
enum class Channels { One, Two, Swapped };
void RunSweep(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in, float rate, bool autoSens,
              Channels channels = Channels::One)
{
    const bool cv = e.m_nTechnique == TECH_CV;
    const float span = 0.001f * static_cast<float>(cv ? in.points / 2 : in.points);
    e.m_fInitE = e.m_fLowE = 0.0f;
    e.m_fHighE = e.m_fFinalE = span;
    e.m_fInitPN = 1.0f;
    e.m_fSegments = e.m_fSegmentsParam = cv ? 2.0f : 1.0f;
    e.m_fSampleInterval = e.m_fSampleIntervalParam = 0.001f;
    e.m_fScanRate = rate;
    e.m_bAutoSens = autoSens ? 1 : 0;
    e.m_bSecondChannel = channels != Channels::One ? 1 : 0;
    e.m_bSwapElectrodes = channels == Channels::Swapped ? 1 : 0;
    switch (channels) {
    case Channels::One: e.RunCv(dc); break;
    case Channels::Two: e.RunCvDual(dc); break;
    case Channels::Swapped: e.RunCvDualSwapped(dc); break;
    }
}

// The pulse amperometries (DPA, two-channel DPA, DDPA, TPA, two-channel TPA, IPAD, picked by
// byte 2 / 5): `points` cycles of steps of about the sampling window, so that the loop reads
// at most as many points as the input says.
void RunPulseAmperometry(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    static const int kTechniques[] = {TECH_DPA, TECH_DPA, TECH_DDPA, TECH_TPA, TECH_TPA, TECH_IPAD};
    const int which = in.pick % 6;
    e.m_nTechnique = kTechniques[which];
    const float step = std::min(in.window, 0.5f);
    for (int k = 0; k < 6; ++k) {
        e.m_block.F(k) = 0.05f * static_cast<float>(k);
        e.m_block.F(12 + k) = k == 1 || k == 2 ? step : 0.02f;
    }
    e.m_fSegments = static_cast<float>(in.points);
    e.m_fIncrE = 0.0f;
    e.m_fSens2 = e.m_fSens;
    e.m_block.F(474) = 1e-6f;
    e.m_bTwoChannel = which == 1 || which == 4 ? 1 : 0;
    e.m_nMaxPoints = 64; // small buffers: the long runs compress
    switch (which) {
    case 0: e.RunDpa(dc); break;
    case 1: e.RunDpaDual(dc); break;
    case 2: e.RunDdpa(dc); break;
    case 3: e.RunTpa(dc); break;
    case 4: e.RunTpaDual(dc); break;
    default: e.RunIpad(dc); break;
    }
}

// Chronopotentiometry (one pane, with hold currents, or a second signal) and potentiometric
// stripping on the status-byte stream, picked by the point count's low bits; small buffers,
// so that a long stream compacts.
void RunCurrentControlled(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    e.m_fSampleIntervalParam = (in.pick & 1) ? 0.001f : 0.1f;
    e.m_block.F(466) = 0.0006f;
    e.m_block.F(468) = 0.0019999f;
    e.m_block.F(106) = 10.0f;
    e.m_nMaxPoints = 64;
    e.m_fCurrent1 = 1e-6f;
    e.m_fCurrent2 = 2e-6f;
    e.m_fLowE = -0.5f;
    e.m_fHighE = 0.5f;
    e.m_fSegments = 3;
    e.m_fInitPN = static_cast<float>(in.points & 1);
    e.m_nCpMode = (in.points >> 1) & 1;
    e.m_block.F(12) = e.m_block.F(13) = 1.0f;
    switch ((in.points >> 2) & 3) {
    case 0: e.RunCp(dc); break;
    case 1:
        e.m_block.F(14) = e.m_block.F(15) = 0.5f;
        e.RunCp(dc);
        break;
    case 2:
        e.m_bTwoChannel = in.pick & 2 ? 1 : 0;
        e.m_block.I(175) = e.m_bTwoChannel ? 0 : 1;
        e.RunCpDual(dc);
        break;
    default:
        e.m_nTechnique = TECH_PSA;
        e.m_fDepositionE = -0.2f;
        e.m_fFinalE = 0.3f;
        e.m_fDepositionTime = 0.0f;
        e.RunPsa(dc);
        break;
    }
}

// Surface interrogation (a sweep or steps in each run, by the pick's low bits), LVDT and the
// sampling scheme: byte 2 / 5 modulo 3 picks the loop.
void RunUnlistedLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    switch (in.pick % 3) {
    case 0: {
        e.m_nTechnique = TECH_SISECM;
        ParamBlock& b = e.m_block;
        b.F(24) = 0.0f;
        b.F(36) = 0.05f;
        b.F(25) = 0.05f;
        b.F(37) = 0.0f;
        b.F(48) = b.F(49) = 0.1f;
        b.F(12) = b.F(13) = 0.01f;
        b.F(466) = 0.0006f;
        b.F(467) = 0.5001f;
        b.F(468) = 0.0019999f;
        e.m_fSegments = e.m_fSegmentsParam = 1.0f;
        e.m_fSegments2 = 2.0f;
        e.m_fSampleIntervalParam = e.m_fSampleWidth = 0.001f + 0.001f * static_cast<float>(in.points % 3);
        e.m_fPulseWidth = e.m_fPulseWidth2 = 0.05f;
        e.m_nSiSubstrateMode = (in.pick / 3) & 1;
        e.m_nTechOption = (in.pick / 6) & 1;
        e.m_nSiBetweenRuns = (in.pick / 12) % 3;
        e.m_fSiDelay = 0.2f;
        e.m_fTotalPoints = 0.3f;
        e.RunSisecm(dc);
        break;
    }
    case 1:
        e.m_nTechnique = TECH_LVDT;
        e.m_fPeriod = 0.1f;
        e.m_fRunTimeParam = 0.1f * static_cast<float>(in.points);
        e.RunLvdt(dc);
        break;
    default:
        e.m_nTechnique = TECH_SMPL;
        e.m_fSampleInterval = 1e-5f;
        e.m_fFrequency = 1000.0f;
        e.m_fAmplitude = 0.01f;
        e.m_nSegmentPoints = in.points;
        e.RunSmpl(dc);
        break;
    }
}

// The table-driven runs and the current ramp, picked by the pick bits: sweep-step functions
// (a sweep live or recorded for the post-run transfer, then a live step), their two-signal
// loop, multi-potential and multi-current steps, the current ramp. The tables hold at most the
// input's point count of samples.
void RunStepTables(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    const int half = in.points / 2;
    const float rest = static_cast<float>(in.points - half) * 0.01f;
    e.m_block.F(466) = 0.0006f;
    e.m_block.F(467) = 0.5001f;
    e.m_block.F(468) = 0.0019999f;
    e.m_block.F(102) = 0.0001f;
    e.m_block.F(103) = 0.0001f * 32767.0f;
    e.m_block.F(105) = 6.552f;
    e.m_block.F(106) = 10.0f;
    e.m_fSegments = 1;
    e.m_fLowE = -1.0f;
    e.m_fHighE = 1.0f;
    switch (in.pick % 5) {
    case 0:
    case 1:
        e.m_nTechnique = TECH_SSF;
        e.m_block.I(175) = in.pick % 5;
        e.m_fSampleIntervalParam = 0.001f;
        e.m_fRunTimeParam = 0.01f;
        e.m_block.F(24) = 0.0f;
        e.m_block.F(36) = static_cast<float>(half) * 0.001f;
        e.m_block.F(48) = (in.pick & 8) ? 1.0f : 0.1f;
        e.m_block.F(0) = 0.05f;
        e.m_block.F(12) = rest;
        if (in.pick % 5 == 0) e.RunSsf(dc);
        else e.RunSsfDual(dc);
        break;
    case 2:
    case 3:
        e.m_nTechnique = in.pick % 5 == 2 ? TECH_STEP : TECH_ISTEP;
        e.m_fSampleIntervalParam = (in.pick & 8) ? 0.01f : 0.001f;
        e.m_block.F(0) = in.pick % 5 == 2 ? 0.1f : 1e-6f;
        e.m_block.F(1) = in.pick % 5 == 2 ? -0.1f : -2e-6f;
        e.m_block.F(12) = static_cast<float>(half) * e.m_fSampleIntervalParam;
        e.m_block.F(13) = static_cast<float>(in.points - half) * e.m_fSampleIntervalParam;
        if (in.pick % 5 == 2) e.RunStep(dc);
        else e.RunIstep(dc);
        break;
    default:
        e.m_nTechnique = TECH_CPCR;
        e.m_fSampleIntervalParam = 0.01f;
        e.m_fCurrent1 = 1e-6f;
        e.m_fCurrent2 = 2e-6f;
        // Fewer than ten samples would halve the interval: no ramp then.
        e.m_fScanRate = in.points >= 10 ? 1e-6f / (static_cast<float>(in.points) * 0.01f) : 0.0f;
        e.RunCpcr(dc);
        break;
    }
}

// AC voltammetry (even picks; bit 1 DC tracking, bit 2 automatic sensitivity, bit 3 the second
// harmonic) over `points` steps of 10 mV, or FT AC voltammetry (odd picks; bit 1 two segments)
// over `points` conversions. The table check, the table answers, the option byte and every
// point's values come from the line.
void RunAcVoltammetry(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    e.m_fInitE = e.m_fLowE = 0.0f;
    e.m_fFinalE = e.m_fHighE = 0.01f * static_cast<float>(in.points);
    e.m_fIncrE = 0.01f;
    e.m_fAmplitude = 0.005f;
    e.m_fFrequency = (in.pick & 16) ? 2.0f : 100.0f;
    e.m_fPeriod = 0.2f;
    if (in.pick & 1) {
        e.m_nTechnique = TECH_FTACV;
        e.m_fRunTimeParam = 128.0f;
        e.m_fTotalPoints = static_cast<float>(in.points);
        e.m_fSegments = (in.pick & 2) ? 2.0f : 1.0f;
        RunFtacv(e, dc);
        return;
    }
    e.m_nTechnique = (in.pick & 8) ? TECH_SHACV : TECH_ACV;
    e.m_nBiasDcMode = (in.pick & 2) ? 3 : 0;
    e.m_bAutoSens = (in.pick & 4) ? 1 : 0;
    RunAcv(e, dc);
}

// Electrochemical noise (current, potential, both), bulk electrolysis (with a preelectrolysis
// and the instrument's own sensitivity by the pick bits) and hydrodynamic modulation
// voltammetry, picked by byte 2 / 5 modulo 4, over about `points` values; small buffers, so
// that the long runs compact.
void RunQuietCellLoop(CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in)
{
    e.m_block.F(466) = 0.0006f;
    e.m_block.F(106) = 10.0f;
    e.m_nMaxPoints = 64;
    e.m_fSampleIntervalParam = (in.pick & 4) ? 0.05f : 0.1f;
    // At least one storage interval: the dialogs allow no shorter run.
    e.m_fRunTimeParam = e.m_fSampleIntervalParam * static_cast<float>(std::max(in.points, 1));
    switch (in.pick % 4) {
    case 0:
    case 1:
        e.m_nTechnique = TECH_ECN;
        e.m_nNoiseMode = in.pick % 4 == 0 ? (in.pick >> 3) & 1 : 2;
        e.m_nPotentialGainIndex = (in.pick >> 4) & 3;
        if (e.m_nNoiseMode == 2) e.RunEcnDual(dc);
        else e.RunEcn(dc);
        break;
    case 2:
        e.m_nTechnique = TECH_BE;
        e.m_bAutoSens = (in.pick >> 3) & 1;
        e.m_fHoldTime = (in.pick & 16) ? 0.3f : 0.0f;
        e.m_fEndCurrentRatio = (in.pick & 32) ? 10.0f : 0.0f;
        e.m_block.I(209) = 6;
        e.RunBe(dc);
        break;
    default:
        e.m_nTechnique = TECH_HMV;
        e.m_fInitE = 0.0f;
        e.m_fFinalE = 0.01f * static_cast<float>(in.points);
        e.m_fIncrE = 0.01f;
        e.m_fFrequency = 5.0f;
        e.m_fSegments = 1.0f;
        e.m_fRdeRate = 1000.0f;
        e.m_fAmplitude = 100.0f;
        e.RunHmv(dc);
        break;
    }
}

struct LoopEntry {
    int technique;
    void (*run)(CRunEngine&, platform::DeviceContext*, const LoopInput&);
};

const LoopEntry kLoops[] = {
    {TECH_IT, RunConversionLoop},
    {TECH_NPV, RunPulseLoop},
    {TECH_SCV, RunStaircaseLoop},
    {TECH_CA, [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) { RunTimeLoop(e, dc, in, in.pick); }},
    // The sweeps: sums in real time, the post-run transfer, the fast sweep with its answer
    // byte, the instrument's own sensitivity.
    {TECH_CV,
     [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) { RunSweep(e, dc, in, 0.1f, false); }},
    {TECH_LSV,
     [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) { RunSweep(e, dc, in, 10.0f, false); }},
    {TECH_CV,
     [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) { RunSweep(e, dc, in, 1000.0f, false); }},
    {TECH_LSV,
     [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) { RunSweep(e, dc, in, 0.1f, true); }},
    {TECH_CV, [](CRunEngine& e, platform::DeviceContext* dc,
                 const LoopInput& in) { RunSweep(e, dc, in, 0.1f, (in.pick & 1) != 0, Channels::Two); }},
    {TECH_LSV,
     [](CRunEngine& e, platform::DeviceContext* dc, const LoopInput& in) {
         RunSweep(e, dc, in, (in.pick & 1) ? 10.0f : 0.05f, (in.pick & 2) != 0, Channels::Swapped);
     }},
    {TECH_DPA, RunPulseAmperometry},
    {TECH_SISECM, RunUnlistedLoop},
    {TECH_SSF, RunStepTables},
    {TECH_ACV, RunAcVoltammetry},
    // Noise, bulk electrolysis and hydrodynamic modulation.
    {TECH_ECN, RunQuietCellLoop},
    // The current-controlled runs, with the top bit of byte 3 (the last entry).
    {TECH_CP, RunCurrentControlled},
};

// SECM imaging of at most 4 x 4 points of 10 um, 0.01 s each.
void RunImaging(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    e.m_nModel = kModelNumberSm20;
    e.m_link.m_nModel = kModelNumberSm20;
    e.m_nTechnique = TECH_SECM;
    e.m_nProbeScanKind = data[0] & 1;
    e.m_bSecondChannel = (data[0] >> 1) & 1;
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = 10.0f * static_cast<float>(1 + ((data[1] >> 2) & 3));
    e.m_fYDistance = 10.0f * static_cast<float>(1 + ((data[1] >> 4) & 3));
    e.m_fIncrTime = 0.01f;
    e.m_nMotorSelection = (data[0] & 0x40) ? 2 : 1;
    e.m_bReturnToOrigin = 1;
    e.m_block.I(84) = 3000;
    e.m_block.I(85) = 50000;
    e.m_block.F(466) = 0.0001f;
    g_fPiezoPositionX = g_fPiezoPositionY = g_fPiezoPositionZ = 0.0f;
    g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 0.0;
    g_bStepperReady = 1;
    e.RunSecmImaging(dc);
}

void PrepareProbeRun(CRunEngine& e)
{
    e.m_nModel = kModelNumberSm20;
    e.m_link.m_nModel = kModelNumberSm20;
    e.m_block.I(84) = 3000;
    e.m_block.I(85) = 50000;
    e.m_block.F(466) = 0.0001f;
    g_fPiezoPositionX = g_fPiezoPositionY = g_fPiezoPositionZ = 0.0f;
    g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 0.0;
    g_bStepperReady = 1;
}

// A probe scan curve of at most 4 points of 10 um, 0.01 s each.
void RunScanCurve(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    PrepareProbeRun(e);
    e.m_nTechnique = TECH_PSC;
    e.m_nProbeScanKind = data[0] & 1;
    e.m_bTwoChannel = (data[0] >> 1) & 1;
    e.m_nScanAxis = ((data[1] >> 2) & 3) % 3;
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = 10.0f * static_cast<float>(1 + ((data[1] >> 4) & 3)) * ((data[1] & 0x40) ? -1.0f : 1.0f);
    e.m_fIncrTime = 0.01f;
    e.m_nMotorSelection = 1;
    e.m_nProbeStopMode = (data[0] >> 6) & 1;
    e.m_fStopLevelLow = 1e-12f;
    e.m_fStopLevelHigh = 1e-7f;
    g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 100.0;
    e.RunProbeScanCurve(dc);
}

// A probe approach curve: steps of at most 1 um, as long as the line lets it run.
void RunApproachCurve(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    PrepareProbeRun(e);
    e.m_nTechnique = TECH_PAC;
    e.m_nApproachMotor = data[0] & 1;
    e.m_bTwoChannel = (data[0] >> 1) & 1;
    e.m_nProbeStopMode = (data[0] >> 2) & 1;
    e.m_fStopRatio = 10.0f * static_cast<float>(1 + (data[1] >> 2));
    e.m_fStopLevelLow = 2e-9f;
    e.m_fMaxIncr = 1.0f;
    e.m_fWithdrawDistance = 5.0f;
    e.m_fIncrTime = 0.01f;
    e.m_fQuietTime = 0.0f;
    if (data[0] & 0x40) e.m_nMaxPoints = 8;
    g_dStepperPositionZ = 100.0;
    e.RunProbeApproachCurve(dc);
}

// The impedance-mode probe scan curve of at most 4 steps of 10 um.
void RunScanCurveImpedance(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    e.m_nModel = kModelNumberSm20;
    e.m_link.m_nModel = kModelNumberSm20;
    e.m_nTechnique = TECH_PSC;
    e.m_nProbeScanKind = 3;
    e.m_nImpMode = 1;
    e.m_nScanDirection = std::min(data[2] & 3, 2);
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = ((data[0] & 1) ? -10.0f : 10.0f) * static_cast<float>(1 + ((data[1] >> 2) & 3));
    e.m_bAutoSens = (data[0] >> 1) & 1;
    static const float kFrequencies[4] = {1500.0f, 50000.0f, 150000.0f, 500.0f};
    e.m_fFrequency = kFrequencies[data[1] >> 6];
    e.m_fAmplitude = 0.01f;
    e.m_nMotorSelection = (data[0] & 0x40) ? 2 : 1;
    e.m_block.I(84) = 3000;
    e.m_block.I(85) = 50000;
    g_fPiezoPositionX = g_fPiezoPositionY = g_fPiezoPositionZ = 50.0f;
    g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 1000.0;
    g_bStepperReady = 1;
    e.RunProbeScanCurveImpedance(dc);
}

// The constant-current runs: a 2 x 2 image of 10 um, a scan curve of 2 points, a Z control of
// at most 1 s, within a data length of 32 points (the Z control keeps 16 at most).
void RunConstantCurrent(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    PrepareProbeRun(e);
    e.m_nMaxPoints = 32;
    if (data[0] & 2) e.m_nModel = e.m_link.m_nModel = kModelNumberSm00;
    e.m_fCurrent1 = (data[0] & 1) ? 2e-9f : 0.5e-9f;
    e.m_fTolerance = 1.0f;
    e.m_fMaxIncr = 1.0f;
    e.m_fIncrTime = 0.01f;
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = 20.0f;
    e.m_fYDistance = 20.0f;
    e.m_fQuietTime = 0.0f;
    e.m_fRunTimeParam = 1.0f;
    e.m_fSampleInterval = 0.1f;
    e.m_nScanAxis = 0;
    e.m_nScanDirection = data[0] & 1;
    e.m_nProbeScanKind = 2;
    g_fPiezoPositionZ = 50.0f;
    g_dStepperPositionZ = 500.0;
    switch (data[2] % 3) {
    case 0:
        e.m_nTechnique = TECH_SECM;
        e.RunSecmImagingConstantCurrent(dc);
        break;
    case 1:
        e.m_nTechnique = TECH_PSC;
        e.RunProbeScanCurveConstantCurrent(dc);
        break;
    default:
        e.m_nTechnique = TECH_ZCCC;
        e.RunZProbeConstantCurrent(dc);
        break;
    }
}

// Patterned conditioning or impedance imaging over 2 x 2 cells of 10 um.
void RunProbeRaster(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    PrepareProbeRun(e);
    const float sign = (data[0] & 1) ? -1.0f : 1.0f;
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = 20.0f * sign;
    e.m_fYDistance = 20.0f * sign;
    e.m_fIncrTime = 0.01f;
    e.m_fQuietTime = 0.0f;
    e.m_nMotorSelection = (data[0] & 0x40) ? 2 : 1;
    e.m_nLongMoveAxis = (data[1] >> 1) & 1;
    e.m_bReturnToOrigin = 1;
    g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
    g_dStepperPositionX = g_dStepperPositionY = 1000.0;
    if (data[2] & 1) {
        e.m_nTechnique = TECH_SPC;
        e.m_bSecondElectrode = (data[0] >> 1) & 1;
        e.m_block.F(12) = 0.01f;
        e.m_block.F(13) = 0.02f;
        if (float* pattern = e.ImageBuffer(1))
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) pattern[r * CRunEngine::kImageSide + c] = float((r + c) % 2);
        e.RunSurfacePatternedConditioning(dc);
        return;
    }
    e.m_nTechnique = TECH_SECM;
    e.m_nProbeScanKind = 3;
    e.m_nImpMode = 1;
    e.m_bAutoSens = (data[0] >> 1) & 1;
    static const float kFrequencies[4] = {1500.0f, 50000.0f, 150000.0f, 500.0f};
    e.m_fFrequency = kFrequencies[data[1] >> 6];
    e.m_fAmplitude = 0.01f;
    e.RunSecmImagingImpedance(dc);
}

// The constant-impedance runs: the stepper approach to the set |Z|, then the Z piezo holds it
// at every point of a 2 x 2 image or a 2-point scan curve.
void RunConstantImpedance(CRunEngine& e, platform::DeviceContext* dc, const uint8_t* data)
{
    PrepareProbeRun(e);
    const float sign = (data[0] & 1) ? -1.0f : 1.0f;
    e.m_nProbeScanKind = 4;
    e.m_fImpedanceSetOhm = 20000.0f;
    e.m_fTolerance = 0.5f;
    e.m_fMaxIncr = 1.0f;
    e.m_fIncrDistance = 10.0f;
    e.m_fXDistance = 20.0f * sign;
    e.m_fYDistance = 20.0f * sign;
    e.m_fIncrTime = 0.01f;
    e.m_fQuietTime = 0.0f;
    e.m_nMotorSelection = (data[0] & 0x40) ? 2 : 1;
    e.m_nLongMoveAxis = (data[1] >> 1) & 1;
    e.m_bReturnToOrigin = 1;
    static const float kFrequencies[4] = {1500.0f, 50000.0f, 150000.0f, 500.0f};
    e.m_fFrequency = kFrequencies[data[1] >> 6];
    e.m_fAmplitude = 0.01f;
    g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
    g_fPiezoPositionZ = 46.0f;
    g_dStepperPositionX = g_dStepperPositionY = 1000.0;
    g_dStepperPositionZ = 500.0;
    if (data[2] & 1) {
        e.m_nTechnique = TECH_SECM;
        e.RunSecmImagingConstantImpedance(dc);
        return;
    }
    e.m_nTechnique = TECH_PSC;
    e.m_nScanDirection = (data[0] & 2) ? 2 : 0;
    e.RunProbeScanCurveConstantImpedance(dc);
}

// After a lost link the engine holds only what the run measured in its own stage, with the
// set-up that measured it: the point count is what the document keeps (none: it keeps its
// former data set), so points a preparatory stage stored must not be counted.
void CheckOwnStageKept(const CRunEngine& e, bool electrolysis)
{
    const float* X = e.XBuffer();
    // An image broken off before its first cell holds nothing of the run's own.
    if (e.m_nTechnique == TECH_SECM && e.m_nImageCellsStored == 0 && e.m_nPointCount != 0) std::abort();
    if (!electrolysis) return;
    const float set = e.m_fSampleIntervalParam;
    if (e.m_block.I(296) == 0) {
        // Lost in the preelectrolysis: no point, no end current, the storage interval set.
        if (e.m_nPointCount != 0 || e.m_fSampleInterval != set || e.m_fPreelectrolysisCurrent != 0.0f) std::abort();
        return;
    }
    // Lost in the electrolysis: its points on its own time grid - the storage interval set
    // (whole 10 ms readings below a tenth of a second), doubled at each compaction.
    const float base = set < 0.099999f ? std::max(std::trunc(set / 0.01f + 0.1f), 1.0f) * 0.01f : set;
    float step = base;
    while (step < e.m_fSampleInterval * 0.999f) step *= 2.0f;
    if (std::fabs(step - e.m_fSampleInterval) > 1e-6f * step) std::abort();
    for (int j = 0; j < e.m_nPointCount; ++j)
        if (std::fabs(X[j] - static_cast<float>(j + 1) * step) > 1e-4f * X[j]) std::abort();
}

constexpr uint32_t kStopAfterMs = 20000;  // the user presses Stop
constexpr uint32_t kMustEndByMs = 120000; // ... and the loop has long returned by then

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    CountingBoxes boxes;
    platform::SetMessageBoxHost(&boxes);
    ClearRunControlFlags();
    const int32_t savedLength = g_nDataLength;
    const CAppSettings savedSettings = g_appSettings;
    g_nDataLength = 1024;

    auto port = std::make_unique<ScriptedInstrumentPort>();
    const bool imaging = data[3] >= 0xF0;
    port->ident = IdentByteForModel(imaging ? kModelNumberSm20 : kModelNumberSm00);
    for (size_t i = 4; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            // A silence of no length is none: a read that times out has waited.
            const uint32_t ms = static_cast<uint32_t>(data[++i]) * 100u;
            if (ms > 0) port->script.push_back({-1, ms});
        } else if (data[i] == 0xFD) {
            port->script.push_back({-2, 0});
        } else if (data[i] == 0xFC && i + 1 < size) {
            port->script.push_back({data[++i], 0});
        } else {
            port->script.push_back({data[i], 0});
        }
    }
    g_hComPort = std::move(port);

    const uint32_t start = clock.Now();
    platform::SetEventPump([&clock, start] {
        const uint32_t t = clock.Now() - start;
        if (t >= kMustEndByMs) std::abort(); // Stop was not served: a hang
        if (t >= kStopAfterMs) g_bStopRequest = 1;
    });

    {
        // Four loops for each of the top two bits of byte 2 (past the last but one entry it
        // wraps); the top bit of byte 3 picks the current-controlled runs.
        constexpr size_t kCurrentControlled = std::size(kLoops) - 1;
        size_t index = (static_cast<size_t>(data[0] & 3) | ((data[2] >> 4) & 0xCu)) % kCurrentControlled;
        if (data[3] & 0x80) index = kCurrentControlled;
        const LoopEntry& loop = kLoops[index];
        CRunEngine e;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nTechnique = loop.technique;
        e.m_nDropCount = 0;
        e.m_nAbortMode = (data[0] >> 2) & 7;
        if (e.m_nAbortMode > 5) e.m_nAbortMode = 0;
        e.m_block.F(62) = 1e-5f;
        e.m_block.F(63) = 1e-9f;
        e.m_block.F(64) = 1e-3f;
        e.m_block.F(65) = 1e-9f;
        e.m_block.F(66) = 0.5f;
        e.m_bCathodicPositive = (data[0] >> 5) & 1;
        const int display = data[0] >> 6;
        e.m_fQuietTime = display == 3 ? 0.0f : 0.5f;
        e.m_nLiveMode = display == 3 ? 0 : display;
        e.m_bExternalTrigger = (data[1] & 3) != 0;
        g_appSettings.g_nTriggerTiming = (data[1] & 3) == 2 ? 1 : 0;
        static const float kWindows[] = {0.001f, 0.0255f, 0.0256f, 7.0f, 2000.0f};
        e.m_block.F(73) = 1e-4f;
        e.m_block.F(473) = 1e-6f;
        const LoopInput in{data[1] >> 2, kWindows[data[2] % 5], data[2] / 5};
        const int rangeExponent = data[3] % 13;
        e.m_fSens = rangeExponent == 12 ? 0.0f : std::pow(10.0f, -static_cast<float>(rangeExponent));
        e.m_fLowE = 0.0f;
        e.m_fHighE = 1.0f;
        e.m_nClientWidth = 640;
        e.m_nClientHeight = 480;
        e.m_block.I(180) = 9600;
        e.m_block.I(181) = 9300;

        platform::RecordingBackend rec;
        platform::DeviceContext dc(rec);
        e.PrepareLivePlot(&dc);
        const int probeRun = imaging ? (data[3] >> 2) & 3 : 0; // 1 scan curve, 2 approach curve
        const bool constantImpedance = imaging && probeRun == 3 && (data[2] & 0xE0) == 0xE0;
        const bool scanCurve =
            imaging && probeRun != 1 && probeRun != 2 && (data[2] & 0x80) != 0 && !constantImpedance;
        const bool constantCurrent = imaging && probeRun == 3 && (data[2] & 0xC0) == 0x40;
        const bool raster = imaging && probeRun == 3 && (data[2] & 0xC0) == 0;
        if (constantImpedance) RunConstantImpedance(e, &dc, data);
        else if (constantCurrent) RunConstantCurrent(e, &dc, data);
        else if (raster) RunProbeRaster(e, &dc, data);
        else if (imaging && probeRun == 1) RunScanCurve(e, &dc, data);
        else if (imaging && probeRun == 2) RunApproachCurve(e, &dc, data);
        else if (scanCurve) RunScanCurveImpedance(e, &dc, data);
        else if (imaging) RunImaging(e, &dc, data);
        else loop.run(e, &dc, in);

        // The time-based loops plan their own counts; every loop stays within its buffers.
        const bool planned = loop.technique == TECH_CA || loop.technique == TECH_CP || loop.technique == TECH_SISECM;
        const int most = probeRun == 2 ? std::max(e.m_nMaxPoints, 0)
                         : scanCurve   ? 4
                         : imaging     ? 16
                         : planned     ? std::max(e.m_nMaxPoints, 0)
                         // The quiet-cell loops run at least one storage interval.
                         : loop.run == RunQuietCellLoop ? std::max(in.points, 1)
                                                        : in.points;
        if (e.m_nPointCount < 0 || e.m_nPointCount > most) std::abort();
        // The hold currents of chronopotentiometry follow its potentials within the buffers.
        const bool segmentsFollow = loop.technique == TECH_CP || loop.technique == TECH_SISECM;
        if (e.m_nSegmentCount < 0 || (segmentsFollow && e.m_nPointCount + e.m_nSegmentCount > most)) std::abort();
        // Whatever a loop planned, its points (and the holds behind them) lie in the buffers the
        // run was given (the probe runs keep theirs apart).
        const size_t held = std::min(e.BufferSize(kBufX), e.BufferSize(kBufY));
        if (!imaging && size_t(e.m_nPointCount) + (segmentsFollow ? size_t(e.m_nSegmentCount) : 0) > held)
            std::abort();
        for (int k = e.m_nPointCount; segmentsFollow && k < e.m_nPointCount + e.m_nSegmentCount; ++k)
            if (!std::isfinite(e.XBuffer()[k]) || !std::isfinite(e.YBuffer()[k])) std::abort();
        for (int k = 0; k < e.m_nPointCount; ++k)
            if (!std::isfinite(e.XBuffer()[k]) || !std::isfinite(e.YBuffer()[k])) std::abort();
        // The positioners may report a limit at each move (and the calibration read its own
        // lost link); the other loops say one thing - and, when the line broke off the run
        // (also after an abort: a sweep-step run still takes the sequences its instrument
        // recorded), that once.
        if (imaging ? boxes.shown + boxes.lost > 64 : boxes.shown > 1 || boxes.lost > 1) std::abort();
        if (e.m_bLinkLost) CheckOwnStageKept(e, loop.run == RunQuietCellLoop && e.m_nTechnique == TECH_BE);
    }
    platform::SetEventPump({});
    g_hComPort.reset();
    g_nDataLength = savedLength;
    g_appSettings = savedSettings;
    ClearRunControlFlags();
    platform::SetMessageBoxHost(nullptr);
    return 0;
}

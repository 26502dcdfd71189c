// The AC voltammetry loops: the set-up arithmetic, the table check and upload, the per-point
// negotiation of DC tracking and automatic sensitivity, and FT AC voltammetry's raw stream.
#include "run/ac/ac_voltammetry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "techniques/ftacv_scan.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Block words of these loops.
constexpr int kLinkOk = 171, kStopped = 172, kOverflowSeen = 173;
constexpr int kStatusRow = 180, kMessageRow = 181;
constexpr int kEDacStep = 102, kFullScale1 = 106, kOverflowLevel = 108;
constexpr int kBiasCode = 189;
constexpr int kSensCode = 209, kStage1 = 213, kStage2 = 214, kStage3 = 215, kGainByte = 222;
constexpr int kTableCode = 236, kTracking = 286, kPoints = 292, kTableCount = 293, kTableAddress = 294;
constexpr int kDataMode = 295, kDropFirst = 296;
constexpr int kBiasVolts = 462, kYRange = 463, kSumDivisor = 465, kAmpsPerVolt = 473;

constexpr uint16_t kCodeTableCheck = 67;
constexpr int kTextX = 100;
constexpr int kTransmittingDy = 100;
constexpr int kPaintPumps = 600;
constexpr int kBlanks = 56;
// The instrument answers a table once its words have crossed the line: 10 bits a byte at the
// slowest speed the link runs.
constexpr double kSlowestBaud = 19200.0;

constexpr float kTrackInner = 1.0f, kTrackOuter = 9.5f;

int TruncToInt(double x) { return SaturatingTrunc(x); }

// Entries of the sine this program last sent for an AC voltammetry run: the instrument's check
// code tells the amplitude only, and a table of another length plays another frequency.
int g_heldTableLength = -1;

// The tables the instrument plays for one run: `count` entries from `address`, entry j made by
// `entry`. Returns false when the run must end (stopped, link lost or silent).
template <typename Entry>
bool SendTable(CRunEngine& e, platform::DeviceContext* dc, int count, int address, Entry entry)
{
    ParamBlock& b = e.m_block;
    b.I(kTableCount) = count;
    b.I(kTableAddress) = address;
    e.SendCommand(CMD_LOAD_SINE_TABLE);
    if (!b.I(kLinkOk)) return false;
    for (int j = 0; j < count; ++j) e.SendWord(entry(j));
    // Counts four bytes besides the entries: 600 entries make 1204 bytes, or 0.63 s at 19200 baud.
    e.ExpectDataAfter(static_cast<float>((4.0 + 2.0 * count) * 10.0 / kSlowestBaud));
    e.ReadByte(dc); // its value tells nothing
    return !b.I(kStopped) && !e.m_bLinkLost;
}

// The table check (code 67) and, when the instrument does not hold this run's table, its
// upload: the sine of `count` entries at address 0 and the flat table of `flatCount` entries of
// 32768 at `flatAddress`. The instrument reports the code as a 16-bit word, so a negative code
// is compared in that form; and only a set this program sent for the same kind of run and of the
// same length counts (another run's set can carry an equal code). False when the run must end.
template <typename Entry>
bool EnsureTable(CRunEngine& e, platform::DeviceContext* dc, SineTableKind kind, int count, Entry entry, int flatCount,
                 int flatAddress)
{
    ParamBlock& b = e.m_block;
    const int code = b.I(kTableCode);
    e.SendCommand(kCodeTableCheck);
    if (!b.I(kLinkOk)) return false;
    e.ExpectDataAfter(0.0f);
    const float answer = e.ReadUInt16(dc);
    if (b.I(kStopped) || e.m_bLinkLost) return false;
    const int held = TruncToInt(static_cast<double>(answer + 0.1f));
    const SineTableRecord last = LastSineTableSet();
    // Masking both sides matches a negative code with its 16-bit report: -249 arrives as 65287.
    // The record is compared unmasked, so it still tells the two signs apart.
    if ((held & 0xFFFF) == (code & 0xFFFF) && last.code == code && last.kind == kind && g_heldTableLength == count)
        return true;

    const int y = b.I(kStatusRow) + kTransmittingDy;
    e.DrawRunText(dc, kTextX, y, "Transmitting...  ");
    for (int k = 0; k < kPaintPumps; ++k) e.PumpMessages();
    // Until the last table is answered the instrument holds neither the old set nor the new.
    ForgetSineTableSet();
    // The sine goes first, then the flat table. If either fails the function returns with the
    // record cleared, and g_heldTableLength changes only after both are answered.
    if (!SendTable(e, dc, count, 0, entry)) return false;
    if (!SendTable(e, dc, flatCount, flatAddress, [](int) { return 32768; })) return false;
    e.DrawRunText(dc, kTextX, y, std::string(kBlanks, ' '));
    RememberSineTableSet(code, kind);
    g_heldTableLength = count;
    return true;
}

// Drops, pre-run stages, cell, quiet time and rotator: false when the run must end.
bool Prologue(CRunEngine& e, platform::DeviceContext* dc) { return e.RunPrologue(dc, true) == 0 && !e.m_bLinkLost; }

// The sensitivity before the start: index 3 with automatic sensitivity, else the chosen one.
// The hardware option byte is asked for as the instrument's answer requires, but kept apart
// from the gain mode the run was set up with. Returns the present index, or -1 when the link
// failed.
int StartSensitivity(CRunEngine& e, float hz, int* optionByte)
{
    int n;
    if (e.m_bAutoSens) {
        e.m_block.I(kSensCode) = 3;
        n = 3;
    } else {
        // The setting is shifted up by one and held to 0..12, so a setting of -1 selects index 0.
        // With automatic sensitivity the option byte is not asked for and keeps the caller's
        // value.
        n = std::clamp(e.m_nSensIndex + 1, 0, 12);
        *optionByte = e.QueryHardwareOption();
        if (!e.m_block.I(kLinkOk)) return -1;
    }
    e.SetSensitivityForFrequency(n, hz);
    return e.m_block.I(kLinkOk) ? n : -1;
}

void DrawAxes(CRunEngine& e, platform::DeviceContext* dc)
{
    // The limits are symmetric about zero and are set even without a device context; only the
    // drawing needs one.
    const float range = e.m_block.F(kYRange);
    e.m_plot.m_fYMin = -range;
    e.m_plot.m_fYMax = range;
    if (!dc) return;
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
}

// The points the buffers hold for this run.
int32_t Capacity(const CRunEngine& e)
{
    // The smallest of the X buffer, the Y buffer and the configured maximum counts; a negative
    // maximum gives 0, so a run with any points is then refused.
    const size_t room = std::min(e.BufferSize(kBufX), e.BufferSize(kBufY));
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(std::max(e.m_nMaxPoints, 0)), room));
}

// Waits for the pacing deadline, keeping the window alive; a Stop ends the wait at once (the
// loop's poll after the point serves it).
void PaceTo(CRunEngine& e, platform::DeviceContext* dc, uint32_t deadline)
{
    platform::Clock& clock = platform::GetClock();
    // The signed difference survives the wrap of the 32-bit tick count: deadline 5 seen from tick
    // 0xFFFFFFF0 is 21 ms ahead, where a plain comparison would call it past.
    while (static_cast<int32_t>(deadline - clock.TickCount()) > 0) {
        e.UpdateRunDisplay(dc);
        e.PumpMessages();
        if (g_bStopRequest) return;
        clock.Sleep(1);
    }
}

// The gain of the switched-on stages, ten for each: two stages on give 100. RunAcv divides the
// bias correction by it.
float StageFactor(const ParamBlock& b)
{
    float f = 1.0f;
    for (int w : {kStage1, kStage2, kStage3})
        if (b.I(w) == 1) f *= 10.0f;
    return f;
}

// Moves the bias against the offset d (V), held within 10 V either way, and keeps the new value in
// the block, so corrections add up from point to point. The 5 ms pause comes before whatever byte
// the caller sends next.
void SendBias(CRunEngine& e, float d)
{
    ParamBlock& b = e.m_block;
    b.F(kBiasVolts) = std::clamp(b.F(kBiasVolts) - d, -10.0f, 10.0f);
    b.I(kBiasCode) = e.IBiasToCode(b.F(kBiasVolts));
    e.SendWord(b.I(kBiasCode));
    e.SleepMs(5);
}

} // namespace

// ---- arithmetic ---------------------------------------------------------------------------------

int AcvTablePoints(int technique, float hz)
{
    const bool low = hz <= 10.0f;
    if (technique == TECH_SHACV) return low ? 10000 : 1000;
    return low ? 5000 : 500;
}

// The sign survives, so the two scan directions have different codes: 0.025 V gives 250, while
// -0.025 V gives -249.9, truncated to -249.
int AcvTableCode(float a) { return TruncToInt(static_cast<double>(a * 10000.0f + 0.1f)); }

// Twice the scale of AcvTableCode, so 0.025 V here and 0.05 V there share code 500; EnsureTable
// needs the table kind to tell them apart.
int FtacvTableCode(float a) { return TruncToInt(static_cast<double>(a * 20000.0f + 0.1f)); }

// j may run past the period, as the callers' 100 extra entries do; the sine simply continues. With
// 0.025 V and 0.0001 V a count the quarter-period entry is 32768 + 250 = 33018. The negated test
// also turns a NaN into 0.
uint16_t AcvTableEntry(float a, int j, int period, float step)
{
    const float arg = 2.0f * 3.1415927f * static_cast<float>(j) / static_cast<float>(period);
    const double code = static_cast<double>(std::sin(arg) * a / step) + 32768.0 + 0.001;
    if (!(code > 0.0)) return 0;
    if (code >= 65535.0) return 65535;
    return platform::TruncHeld<uint16_t>(code);
}

// Works from the frequency down to the counts the instrument needs. Asked for 100 Hz and 1 s a
// point, technique 9 gets 500 entries, 100 conversions a period and 95 periods, of which 94 are
// summed: 9400 conversions.
AcvTiming PlanAcvTiming(int technique, float hz, float samplePeriod)
{
    AcvTiming t;
    t.points = AcvTablePoints(technique, hz);
    t.window = technique == TECH_SHACV ? t.points / 8 : t.points / 4;
    // Written as negations so that a NaN frequency is refused along with zero, negative and too
    // high ones. A refused plan has only points and window filled in.
    if (!(hz > 0.0f) || !(hz < kAcvHighestHz)) {
        t.refused = true;
        return t;
    }
    t.word322 = hz < 5.001f ? 258 : 517;
    // Only the low byte divides: 517 leaves 5, so 500 entries give 100 conversions; 258 leaves 2,
    // so 5000 entries give 2500.
    t.perPeriod = t.points / (t.word322 & 0xFF);
    t.tableStep = 1.0f / hz / static_cast<float>(t.points);
    // The entry time is cut to whole units of 10 ns, with at least one so that the next division
    // has no zero.
    const int ticks = std::max(TruncToInt(static_cast<double>(t.tableStep * 1e8f)), 1);
    t.achievableHz = 1e8f / static_cast<float>(ticks) / static_cast<float>(t.points);
    // At 7000 Hz an entry takes 28.57 units, cut to 28, which plays 7142.86 Hz; that is more than
    // 105 Hz away, so the run uses 7142. At 3000 Hz the 30 Hz error is within 1.5 % and 3000
    // stays.
    t.hz = std::fabs(t.achievableHz - hz) > 0.015f * hz ? std::trunc(t.achievableHz) : hz;
    if (!(t.hz > 0.0f)) t.hz = t.achievableHz; // below 1 Hz its whole number would be 0
    // Caps a point at 65536 conversions: at 100 conversions a period no more than 655 periods are
    // taken.
    const int most = 65536 / t.perPeriod;
    t.cycles = std::clamp(TruncToInt(static_cast<double>((samplePeriod - 0.05f) * t.hz)), 1, most);
    t.period = samplePeriod;
    // At least one period is measured, so a slow sine can need more time than was asked: 1 Hz with
    // a 0.5 s point gives one period and stretches the point to 1.05 s.
    const float least = static_cast<float>(t.cycles) / t.hz + 0.05f;
    if (t.period < least) t.period = least;
    t.dropFirst = t.cycles > 20 ? 1 : 0;
    t.summed = t.cycles - t.dropFirst;
    t.conversions = t.perPeriod * t.summed;
    return t;
}

// The limits are strict: a signal of exactly 1 V already falls to the outer test. A NaN fails both
// tests and gives 2.
int AcvTrackingAnswer(float fMax, float fMin, bool autoSens)
{
    if (fMax < kTrackInner && fMin > -kTrackInner) return 0;
    if (fMax < kTrackOuter && fMin > -kTrackOuter) return autoSens ? 1 : 0;
    return 2;
}

int AcvAutoSensStep(float fMax, float fMin, int n, float overflow, bool tenVoltRange, bool lowered, int changes)
{
    const float scale = n == 0 ? 40.0f : n == 1 ? 2.0f : 1.0f;
    const float high = overflow / scale;
    const float low = (tenVoltRange ? 0.6f : 0.15f) / scale;
    // At index 0 there is nothing lower to go to, so the overflow is accepted and RunAcv reports
    // it.
    if (fMax > high || fMin < -high) return n == 0 ? 0 : -1;
    // Once an overflow has lowered the index, a weak signal no longer raises it, which stops a
    // signal near a limit from swinging between two indices. The limit on changes bounds the climb
    // within one point.
    if (fMax <= low && fMin >= -low) return (!lowered && changes < 6 && n < 9) ? 1 : 0;
    return 0;
}

FtacvDecimation FtacvDecimationOf(float pointsPerSine)
{
    FtacvDecimation d;
    for (int log2 = 1; log2 <= 7; ++log2) {
        const int dd = 1 << log2;
        // Exact float comparison works because the candidates are whole numbers: 64 points a sine
        // matches 512 / 8, giving D = 8 and words 4 and 3, while 63.5 matches nothing and leaves D
        // at 0.
        if (pointsPerSine == static_cast<float>(kFtacvPeriod / dd)) {
            d.d = dd;
            d.word318 = dd / 2;
            d.word319 = log2;
        }
    }
    return d;
}

// ---- AC voltammetry ---------------------------------------------------------------------------

void RunAcv(CRunEngine& e, platform::DeviceContext* dc)
{
    ParamBlock& b = e.m_block;
    const int technique = e.m_nTechnique;
    const float asked = e.m_fFrequency;

    // Refusals before anything goes out.
    const AcvTiming plan = PlanAcvTiming(technique, asked, e.m_fPeriod);
    if (plan.refused) {
        e.ShowRunError(kRunErrorAcvFrequency);
        return;
    }
    const bool down = e.m_fFinalE < e.m_fInitE;
    // m_fIncrE and m_fAmplitude are taken as magnitudes. A downward scan negates both, so the sine
    // is inverted along with the staircase and its table gets a negative code.
    const float step = down ? -e.m_fIncrE : e.m_fIncrE;
    const float a = down ? -e.m_fAmplitude : e.m_fAmplitude;
    // The 0.001 saves a quotient that rounds just below a whole number: 1 V in 4 mV steps gives
    // 250.001, hence 250 points. A zero increment gives infinity or NaN, which isfinite refuses
    // below before the truncation.
    const double span = std::fabs(static_cast<double>((e.m_fFinalE - e.m_fInitE) / step)) + 0.001;
    const int32_t capacity = Capacity(e);
    // Three curves share the Y buffer, so a run may fill only a third of it.
    const int32_t third = capacity / 3;
    if (!std::isfinite(span) || span > static_cast<double>(third)) {
        e.ShowRunError(kRunErrorNoMemory);
        return;
    }
    const int32_t points = TruncToInt(span);

    // The mode picks a frequency limit for DC tracking: below 1 Hz, below 100 Hz, at any
    // frequency, or off. The asked frequency decides, not the one the plan settled on.
    switch (e.m_nBiasDcMode) {
    case 1: e.m_bBiasDcTrack = asked < 1.0f ? 1 : 0; break;
    case 2: e.m_bBiasDcTrack = asked < 100.0f ? 1 : 0; break;
    case 3: e.m_bBiasDcTrack = 1; break;
    default: e.m_bBiasDcTrack = 0; break;
    }
    const int period = plan.points;

    // Zeroes the current bias on every return from here on; the refusals above come before
    // anything was sent and do not need it.
    auto leave = [&] { e.SetIBias(0.0f); };

    e.SelectPotentialRange(e.m_fAmplitude);
    e.SleepMs(3);
    e.m_fSampleInterval = step;
    b.I(kTableCode) = AcvTableCode(a);
    const float dacStep = b.F(kEDacStep);
    // The sine is sent with 100 entries beyond its period, and the length passed here is also what
    // EnsureTable compares, so changing the 100 forces a new upload.
    if (!EnsureTable(
            e, dc, SineTableKind::Acv, period + 100, [&](int j) { return AcvTableEntry(a, j, period, dacStep); }, 4,
            32766)) {
        leave();
        return;
    }

    e.SetTimerWords(plan.tableStep);
    // From here m_fFrequency holds the frequency really played; the asked one survives only in the
    // local.
    e.m_fFrequency = plan.hz;
    const float hz = plan.hz;
    b.I(322) = plan.word322;
    // Ends of the four windows in table entries. They are 125, 250, 375 and 500 for both 500 and
    // 1000 entries; in the second case they span half the sine, which is one full period of its
    // second harmonic.
    for (int k = 0; k < 4; ++k) b.I(318 + k) = plan.window * (k + 1);
    // EnsureTable used this word and kTableAddress for the upload, so both must be set after it.
    // They now carry the entries of one period and the conversions of one point.
    b.I(kTableCount) = period;
    b.I(324) = plan.perPeriod;
    e.m_fSegments = static_cast<float>(plan.cycles);
    e.m_fPeriod = plan.period;
    b.I(317) = 0;
    b.I(323) = 1;
    b.I(kDropFirst) = plan.dropFirst;
    b.I(kTableAddress) = plan.conversions;
    b.I(288) = 1;
    b.I(289) = 0;
    b.F(kSumDivisor) = static_cast<float>(plan.summed);
    b.I(kPoints) = points;
    e.EncodeBiasIncrement(step);
    b.I(kDataMode) = e.m_bAutoSens ? 1 : 0;
    if (e.m_bAutoSens) b.F(kYRange) = 1e-10f;
    b.I(kTracking) = e.m_bBiasDcTrack ? 1 : 0;
    if (technique == TECH_SHACV) b.F(kYRange) /= 10.0f;
    DrawAxes(e, dc);

    // The block words and timer are set before the prologue, and the sensitivity after it; the run
    // command goes out last.
    if (!Prologue(e, dc)) {
        leave();
        return;
    }
    int optionByte = -1;
    int n = StartSensitivity(e, hz, &optionByte);
    if (n < 0) {
        leave();
        return;
    }

    e.SendCommand(CMD_RUN_ACV);
    if (!b.I(kLinkOk)) {
        leave();
        return;
    }
    e.WaitForFirstData(dc);
    platform::Clock& clock = platform::GetClock();
    e.StartAcquisitionClock();
    const uint32_t pace = static_cast<uint32_t>(TruncToInt(static_cast<double>(e.m_fPeriod * 1000.0f)));
    uint32_t deadline = e.m_dwStartTick + pace;
    e.ExpectDataEvery(e.m_fPeriod);

    float* X = e.XBuffer();
    float* Y = e.YBuffer();
    // While the run lasts, the total current sits at the start of Y, in-phase at one third and
    // out-of-phase at two thirds. The refusal above keeps the points within a third, so the curves
    // cannot overlap.
    const int32_t inPhaseAt = capacity / 3, quadratureAt = 2 * capacity / 3;
    bool lowered = false;
    int changes = 0;
    e.m_nPointCount = 0;
    bool ended = false;
    for (int32_t i = 0; i < points && !ended; ++i) {
        // The first point lies one step past the initial potential, so the last one lands on the
        // final potential when the steps divide the span evenly.
        X[i] = e.m_fInitE + static_cast<float>(i + 1) * step;
        float I = 0, Q = 0, fMax = 0, fMin = 0;
        int fullGainRereads = 0, rereads = 0;
        // One pass reads and answers one measurement of the point; a gain change sends the loop
        // round again. The values of the last pass are the ones stored.
        for (;;) {
            float s[4];
            for (float& v : s) {
                // The reads follow the order on the wire: four 5-byte sums, then the largest and
                // the least conversion. The break leaves only the inner loop, hence the second
                // test of kStopped.
                v = e.ReadUInt40(dc);
                if (b.I(kStopped)) break;
            }
            if (b.I(kStopped)) {
                ended = true;
                break;
            }
            const float hi = e.ReadUInt16(dc);
            const float lowest = e.ReadUInt16(dc);
            if (b.I(kStopped)) {
                ended = true;
                break;
            }
            const float fs = b.F(kFullScale1);
            // Turns a sum into a mean conversion: with 94 summed periods and 100 conversions a
            // period the divisor is 94 x 25 = 2350.
            const float divisor = b.F(kSumDivisor) * static_cast<float>(b.I(324) >> 2);
            float q[4];
            // Takes off the mid-scale 32768, scales to volts and keeps a quarter. With a full
            // scale of 10 V a mean of 49152 is 5 V and gives 1.25.
            for (int k = 0; k < 4; ++k) q[k] = ((s[k] / divisor) - 32768.0f) * fs / 32768.0f / 4.0f;
            const float aPerV = b.F(kAmpsPerVolt);
            I = -aPerV * (q[0] + q[1] - q[2] - q[3]);
            Q = -aPerV * (q[0] - q[1] - q[2] + q[3]);
            fMax = (hi - 32768.0f) * fs / 32768.0f;
            fMin = (lowest - 32768.0f) * fs / 32768.0f;
            const bool exhausted = rereads >= kAcvMaxRereads;

            bool again = false;
            if (e.m_bBiasDcTrack) {
                int answer = AcvTrackingAnswer(fMax, fMin, e.m_bAutoSens != 0);
                // Past either limit the request to measure again becomes 0, and that byte still
                // goes out, because the instrument expects an answer for the point.
                if (answer == 2 && (exhausted || fullGainRereads >= kAcvMaxFullGainRereads)) answer = 0;
                if (answer == 2) {
                    // With stages 2 and 3 both on, or the sensitivity code at 0, no gain can be
                    // added; answer 2 then repeats the point with a corrected bias and the same
                    // gain byte.
                    const bool full = (b.I(kStage3) != 0 && b.I(kStage2) != 0) || b.I(kSensCode) <= 0;
                    if (full) {
                        ++fullGainRereads;
                    } else {
                        // Stage 3 is switched on before stage 2. The code drops by one and the
                        // stored bias is divided by ten along with it, before SendBias works from
                        // that value.
                        if (b.I(kStage3) == 0) b.I(kStage3) = 1;
                        else b.I(kStage2) = 1;
                        b.I(kSensCode) -= 1;
                        b.F(kBiasVolts) /= 10.0f;
                    }
                }
                e.m_link.WriteByte(static_cast<uint8_t>(answer));
                // The middle of the signal is the offset to remove. StageFactor already counts a
                // stage added just above: extremes of 8 V and 2 V give 5 V with no stage on, 0.5 V
                // with one.
                if (answer != 0) SendBias(e, (fMax + fMin) / 2.0f / StageFactor(b));
                if (answer == 2) {
                    // Packs the stages into bits 4 to 6 above the sensitivity code: stage 3 alone
                    // with code 4 gives 68. It must follow the bias word on the wire.
                    b.I(kGainByte) = 64 * b.I(kStage3) + 32 * b.I(kStage2) + 16 * b.I(kStage1) + b.I(kSensCode);
                    e.m_link.WriteByte(static_cast<uint8_t>(b.I(kGainByte) & 0xFF));
                    e.SleepMs(5);
                    again = true;
                }
            }
            // Skipped when tracking has already asked for another measurement, since the
            // instrument then measures again without this answer.
            if (!again && e.m_bAutoSens) {
                int stepN = AcvAutoSensStep(fMax, fMin, n, b.F(kOverflowLevel), e.m_nRange1 == 1, lowered, changes);
                if (exhausted) stepN = 0;
                if (stepN == 0) {
                    e.m_link.WriteByte(0);
                    // The count belongs to one point and restarts when the point is accepted,
                    // while lowered holds for the rest of the run.
                    changes = 0;
                } else {
                    n += stepN;
                    if (stepN < 0) lowered = true;
                    ++changes;
                    // The stages are chosen before the gain byte is read from the block and sent
                    // after the byte 1.
                    e.ChooseGainStages(n, hz);
                    e.m_link.WriteByte(1);
                    e.m_link.WriteByte(static_cast<uint8_t>(b.I(kGainByte) & 0xFF));
                    again = true;
                }
            }
            if (!again) break;
            ++rereads;
        }
        if (ended) break;

        PaceTo(e, dc, deadline);
        // Counted from now rather than from the old deadline, so a late point does not make the
        // following ones hurry to catch up.
        deadline = clock.TickCount() + pace;
        e.m_link.WriteByte(0);

        // Flips the sign of both components for the other current convention; the total current, a
        // magnitude, is the same either way.
        if (!e.m_bCathodicPositive) {
            I = -I;
            Q = -Q;
        }
        Y[inPhaseAt + i] = I;
        Y[quadratureAt + i] = Q;
        Y[i] = std::sqrt(I * I + Q * Q);
        e.LogValue(&X[i]);
        e.LogValue(&Y[i]);
        e.LogValue(&Y[inPhaseAt + i]);
        e.LogValue(&Y[quadratureAt + i]);
        e.ScaleLivePlot(dc, Y[i]);
        const float overflow = b.F(kOverflowLevel);
        if (fMax > overflow || fMin < -overflow) {
            const std::string text =
                platform::Format("Point %d Overflow!  fMax=%.3f  fMin=%.3f  adcov=%.3f ", i, static_cast<double>(fMax),
                                 static_cast<double>(fMin), static_cast<double>(overflow));
            e.DrawRunText(dc, kTextX, b.I(kMessageRow), text);
            // Beeps at the first overflow only; the text is drawn for each overflowing point.
            if (!b.I(kOverflowSeen)) platform::Beep();
            b.I(kOverflowSeen) = 1;
        }
        e.m_szStatus =
            e.m_bAutoSens ? platform::Format("E = %+.3fV  i = %+.3eA  AutoSens = %4.0e     ", static_cast<double>(X[i]),
                                             static_cast<double>(Y[i]), static_cast<double>(b.F(kAmpsPerVolt)))
                          : platform::Format("E = %+.3fV  i = %+.3eA      ", static_cast<double>(X[i]),
                                             static_cast<double>(Y[i]));
        e.QueueRunText(dc, kTextX, b.I(kStatusRow), e.m_szStatus);
        if (dc) {
            e.m_fWrapSpan = e.m_plot.m_fYMax - e.m_plot.m_fYMin;
            e.PlotWrapped(dc, X[i], Y[i]);
            e.ShowLivePlot();
        }
        // Raised only after the point is stored and shown, so a stop during a read leaves no
        // half-filled point in the count.
        e.m_nPointCount = i + 1;
        if (e.CheckStopPause(dc)) break;
        if (g_bRedrawRequest) e.RedrawLivePlot(dc);
        if (e.CheckAbortLevel(dc, fMax * b.F(kAmpsPerVolt))) break;
    }
    e.PutOutRunOutput(dc, true);
    // Skipped when the run is already marked stopped or the link is gone.
    if (!b.I(kStopped) && !e.m_bLinkLost) e.SendStopSequence();

    const int32_t count = e.m_nPointCount;
    if (count > 0) {
        float& last = X[count - 1];
        // Rounding in the steps can carry the last potential slightly past the final one; it is
        // pulled back onto it.
        if (down ? last < e.m_fFinalE : last > e.m_fFinalE) last = e.m_fFinalE;
    }
    // Closes the gaps so that the three curves lie end to end. The count is at most a third of the
    // capacity, so the in-phase values move down, or stay, and none is overwritten before it is
    // read.
    for (int32_t k = 0; k < count; ++k) {
        X[count + k] = X[k];
        X[2 * count + k] = X[k];
        Y[count + k] = Y[inPhaseAt + k];
    }
    // Must follow the loop above: with room for 30000 and 8000 points, out-of-phase lands at 16000
    // to 23999, over in-phase values that start out at 10000 to 17999.
    for (int32_t k = 0; k < count; ++k) Y[2 * count + k] = Y[quadratureAt + k];
    (void)optionByte;
    e.ShowLivePlot(true);
    leave();
}

// ---- FT AC voltammetry ------------------------------------------------------------------------

void RunFtacv(CRunEngine& e, platform::DeviceContext* dc)
{
    ParamBlock& b = e.m_block;
    const FtacvDecimation dec = FtacvDecimationOf(e.m_fRunTimeParam);
    const int d = dec.d;
    if (d > 0) {
        b.I(318) = dec.word318;
        b.I(319) = dec.word319;
    }
    // One curve only, so the whole capacity may be used, not a third of it as in RunAcv.
    const int32_t n = TruncToInt(static_cast<double>(e.m_fTotalPoints));
    if (n > Capacity(e)) {
        e.ShowRunError(kRunErrorNoMemory);
        return;
    }
    const float step = FtacvPotentialStep(e.m_fInitE, e.m_fFinalE, e.m_fSegments, e.m_fTotalPoints);
    e.m_fSampleInterval = step;
    e.m_fScanRate = std::fabs(step) * 512.0f * e.m_fFrequency;
    // The instrument ramps its bias DAC by this 16.16 count a point: on the DAC's own scale,
    // with its reference factor, as A.C. voltammetry's staircase, so that the potential it
    // applies is the X each point lists.
    e.EncodeBiasIncrement(step);

    const float amplitude = e.m_fAmplitude;
    e.SelectPotentialRange(amplitude);
    e.SleepMs(3);
    b.I(kTableCode) = FtacvTableCode(amplitude);
    const float dacStep = b.F(kEDacStep);
    if (!EnsureTable(
            e, dc, SineTableKind::Ftacv, kFtacvPeriod + 100,
            [&](int j) { return AcvTableEntry(amplitude, j, kFtacvPeriod, dacStep); }, 2, 65535))
        return;

    // Time of one table entry: 195.3 us for a 10 Hz sine.
    const float t = 1.0f / (static_cast<float>(kFtacvPeriod) * e.m_fFrequency);
    e.SetTimerWords(t);
    b.I(kTableCount) = kFtacvPeriod;
    const int segments = std::max(TruncToInt(static_cast<double>(e.m_fSegments)), 1);
    // Whole sine periods in one segment: 65536 points in 2 segments with D = 8 give 32768 / 512 x
    // 8 = 512. The divisions come first and drop remainders. Like kTableCount, the word was used
    // by the upload and is set again here.
    b.I(kTableAddress) = (n / segments / kFtacvPeriod) * d;
    b.I(kPoints) = n;
    // Time between two conversions: D = 8 at 10 Hz gives 1.56 ms, well above the 0.333 ms at which
    // the data mode becomes 1.
    const float spacing = static_cast<float>(d) * t;
    b.I(kDataMode) = spacing >= 0.000333f ? 1 : 0;
    e.ChooseSampleCount(t - 1e-5f);
    // Conversions arrive singly, not summed, so nothing is divided out.
    b.F(kSumDivisor) = 1.0f;
    DrawAxes(e, dc);
    e.SetPotentials(0.0f, e.m_fInitE);
    if (!Prologue(e, dc)) return;
    int optionByte = -1;
    if (StartSensitivity(e, e.m_fFrequency, &optionByte) < 0) return;
    (void)optionByte;

    e.m_fRunTime = static_cast<float>(n) * t * static_cast<float>(d);
    e.SendCommand(CMD_RUN_FTACV);
    if (!b.I(kLinkOk)) return;
    e.WaitForFirstData(dc);
    e.StartAcquisitionClock();
    // The expected interval is kept at 1 ms or more, however fast the conversions come.
    e.ExpectDataEvery(std::max(spacing, 0.001f));

    const bool twoSegments = segments == 2;
    const int32_t half = n / 2;
    e.m_nPointCount = 0;
    // Unlike RunAcv, this loop writes no answer to a point and has no pacing wait; the
    // instrument's stream sets the speed.
    for (int32_t i = 0; i < n; ++i) {
        float x = e.m_fInitE + static_cast<float>(i) * step;
        // With exactly two segments the potential turns round after the middle point: of 1000
        // points, number 500 still follows the first ramp and 501 lies one step back from the
        // final potential.
        if (twoSegments && i > half) x = e.m_fFinalE - static_cast<float>(i - half) * step;
        const float r = e.ReadUInt16(dc);
        if (b.I(kStopped)) break;
        const float v = e.ValueToVolts(r, 1, b.F(kSumDivisor));
        const float overflow = b.F(kOverflowLevel);
        if (v > overflow || v < -overflow) {
            const std::string text = platform::Format("Point %d Overflow!  f1=%.3f   adcov=%.3f ", i + 1,
                                                      static_cast<double>(v), static_cast<double>(overflow));
            e.DrawRunText(dc, kTextX, b.I(kMessageRow), text);
            if (!b.I(kOverflowSeen)) platform::Beep();
            b.I(kOverflowSeen) = 1;
        }
        const float y = -v * b.F(kAmpsPerVolt);
        const double seconds = platform::TicksSince(e.m_dwStartTick) / 1000.0;
        const std::string status = platform::Format("time=%.4e  E = %+.3fV  i = %+.3eA      ", seconds,
                                                    static_cast<double>(x), static_cast<double>(y));
        // A true result ends the loop, and the shutdown below runs as it does after the last
        // point.
        if (e.FinishPoint(dc, i, x, y, status)) break;
    }
    e.PutOutRunOutput(dc, true);
    if (!b.I(kStopped) && !e.m_bLinkLost) e.SendStopSequence();
    e.ShowLivePlot(true);
}

} // namespace qrx

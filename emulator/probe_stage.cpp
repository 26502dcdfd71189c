// The probe stage's profile, geometry and substrate (see probe_stage.h).
#include "emulator/probe_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "emulator/instrument.h"

namespace qrx::emulator {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Closer than this (in probe radii) the probe touches the substrate: the current stays at the
// value of this distance instead of growing without bound.
constexpr double kContactL = 0.02;
// Calibration memory addresses of the X, Y and Z sensor counts (lo, hi, two spare bytes).
constexpr size_t kPiezoCalAddress[3] = {80, 88, 96};

// Strips spaces, tabs and line ends from both sides. Because \r counts as blank, lines of a file
// with CRLF endings parse the same as others. Text that is all blank gives an empty string.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits at whitespace and accepts a token if strtod consumes it whole and the result is finite,
// so "12um", "nan" and "inf" fail. Empty text succeeds with an empty list, so callers must check
// the count as well. After a failure, out still holds the numbers read before the bad token.
bool ParseNumbers(const std::string& text, std::vector<double>& out)
{
    std::istringstream in(text);
    std::string tok;
    out.clear();
    while (in >> tok) {
        char* end = nullptr;
        const double v = std::strtod(tok.c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

// An unknown word returns false and leaves conducting as it was.
bool ParseKind(const std::string& word, bool& conducting)
{
    if (word == "conductor" || word == "conducting") {
        conducting = true;
        return true;
    }
    if (word == "insulator" || word == "insulating") {
        conducting = false;
        return true;
    }
    return false;
}

// Turns a key such as "range_y" into an axis index, here 1. The key must be the stem, an
// underscore and one letter x, y or z. Anything else gives -1, including the bare stem and longer
// keys such as "sensor_unplugged".
int AxisOfSuffix(const std::string& key, const std::string& stem)
{
    if (key.size() != stem.size() + 2 || key.compare(0, stem.size(), stem) != 0 || key[stem.size()] != '_') return -1;
    switch (key.back()) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
    }
}

} // namespace

// Applies one profile line to p, and leaves error untouched unless it returns false. Settings with
// a single value are overwritten by a later line with the same key, while disk and band lines are
// appended, so their order in the profile matters to FeatureAt.
bool ApplyProbeProfileLine(ProbeProfile& p, const std::string& rawLine, std::string& error)
{
    std::string line = rawLine;
    // The comment is cut before trimming, so a line holding nothing but a comment becomes empty
    // and is accepted.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) return true;
    std::string key, value;
    // Both "key = value" and "key value" are understood; an equals sign anywhere in the line
    // selects the first form. A key standing alone gets an empty value, which the count or word
    // checks of most keys then reject.
    if (const size_t eq = line.find('='); eq != std::string::npos) {
        key = Trim(line.substr(0, eq));
        value = Trim(line.substr(eq + 1));
    } else {
        const size_t sp = line.find_first_of(" \t");
        key = line.substr(0, sp);
        value = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
    }
    std::istringstream words(value);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    std::vector<double> n;
    // Parsed once for all keys. A false result is no error yet, because keys such as controller or
    // surface take words; the numeric keys test it through needNumbers.
    const bool numeric = ParseNumbers(value, n);
    // Always returns false, so a branch can set the message and leave in one statement.
    auto bad = [&](const char* what) {
        error = "\"" + key + "\": " + what + ".";
        return false;
    };
    auto needNumbers = [&](size_t count) { return numeric && n.size() == count; };
    if (key == "stepper") {
        if (!needNumbers(3)) return bad("three positions in um expected");
        for (size_t a = 0; a < 3; ++a) p.stepperUm[a] = n[a];
    } else if (key == "limits") {
        // One pair of limits serves all three axes. Equal limits are refused too.
        if (!needNumbers(2) || !(n[0] < n[1])) return bad("a lower and a higher limit in um expected");
        p.limitLowUm.fill(n[0]);
        p.limitHighUm.fill(n[1]);
    } else if (key == "homed") {
        if (!needNumbers(1)) return bad("0 or 1 expected");
        p.homed = n[0] != 0;
    } else if (key == "stepper_controller") {
        if (value != "present" && value != "silent") return bad("present or silent expected");
        p.stepperSilent = value == "silent";
    } else if (key == "range" || AxisOfSuffix(key, "range") >= 0) {
        // Plain "range" sets all three axes, "range_x" just one. The range must be above 0 because
        // SensorCount divides by it.
        if (!needNumbers(1) || !(n[0] > 0)) return bad("a positive range in um expected");
        const int axis = AxisOfSuffix(key, "range");
        for (size_t a = 0; a < 3; ++a)
            if (axis < 0 || static_cast<size_t>(axis) == a) p.rangeUm[a] = n[0];
    } else if (key == "controller") {
        if (value == "present") p.controller = ProbeProfile::Controller::Present;
        else if (value == "absent") p.controller = ProbeProfile::Controller::Absent;
        else if (value == "silent") p.controller = ProbeProfile::Controller::Silent;
        else return bad("present, absent or silent expected");
    } else if (AxisOfSuffix(key, "sensor") >= 0) {
        // 16777215 is the largest value three bytes can hold, and AttachProbeStage stores each
        // count in exactly three. Fractions are dropped by the casts below.
        if (!needNumbers(2) || n[0] < 0 || n[1] < 0 || n[0] > 16777215 || n[1] > 16777215)
            return bad("two 24-bit counts expected");
        const auto a = static_cast<size_t>(AxisOfSuffix(key, "sensor"));
        p.sensorLow[a] = static_cast<int32_t>(n[0]);
        p.sensorHigh[a] = static_cast<int32_t>(n[1]);
    } else if (key == "sensor_unplugged") {
        p.sensorUnplugged = value == "1" || value == "yes";
    } else if (key == "calibration") {
        if (value == "stored") p.calMemory = ProbeProfile::CalMemory::Stored;
        else if (value == "erased") p.calMemory = ProbeProfile::CalMemory::Erased;
        else if (value == "inverted") p.calMemory = ProbeProfile::CalMemory::Inverted;
        else return bad("stored, erased or inverted expected");
    } else if (key == "surface") {
        if (w.size() != 2 || !ParseKind(w[1], p.surfaceConducting))
            return bad("a height in um and conductor or insulator expected");
        std::vector<double> z;
        if (!ParseNumbers(w[0], z) || z.size() != 1) return bad("a height in um expected");
        p.surfaceZUm = z[0];
    } else if (key == "tilt") {
        if (!needNumbers(2)) return bad("two slopes (um per um) expected");
        p.tiltX = n[0];
        p.tiltY = n[1];
    } else if (key == "disk" || key == "band") {
        // disk = X Y RADIUS HEIGHT KIND [POTENTIAL];  band = x|y FROM TO HEIGHT KIND [POTENTIAL]
        SubstrateFeature f;
        const bool disk = key == "disk";
        const size_t kindAt = 4;
        // Five words mean no potential was given, six mean the last one is it. The kind is the
        // fifth word for both shapes.
        if (w.size() != 5 && w.size() != 6) return bad("four numbers, a kind and an optional potential expected");
        if (!ParseKind(w[kindAt], f.conducting)) return bad("conductor or insulator expected");
        std::vector<double> v;
        std::string nums;
        // Gathers the numeric words into one string for ParseNumbers. A band's first word is its
        // axis letter and is left out, so its values start one word later: "band = x 10 20 5
        // conductor 0.3" gives "10 20 5 0.3", hence v[3] is the potential, where a disk has it in
        // v[4]. Each word is one token, so a successful parse yields 4 or 5 values for a disk and
        // 3 or 4 for a band, which makes the fixed indices below valid.
        for (size_t k = disk ? 0 : 1; k < kindAt; ++k) nums += w[k] + " ";
        if (w.size() == 6) nums += w[5];
        if (!ParseNumbers(nums, v)) return bad("numbers expected");
        if (disk) {
            f.shape = SubstrateFeature::Shape::Disk;
            f.x = v[0];
            f.y = v[1];
            f.radius = v[2];
            f.height = v[3];
            if (!(f.radius > 0)) return bad("a positive radius expected");
            if (v.size() > 4) f.potential = v[4];
        } else {
            if (w[0] != "x" && w[0] != "y") return bad("x or y expected first");
            f.shape = SubstrateFeature::Shape::Band;
            f.bandAxis = w[0] == "x" ? 0 : 1;
            f.from = v[0];
            f.to = v[1];
            f.height = v[2];
            // FeatureAt looks for a coordinate between from and to, so reversed limits would give
            // a band that covers nothing.
            if (!(f.from < f.to)) return bad("FROM below TO expected");
            if (v.size() > 3) f.potential = v[3];
        }
        p.features.push_back(f);
    } else if (key == "probe") {
        // Distances are divided by the radius, and InsulatorApproachCurrent takes the logarithm of
        // RG, which has to be positive for the current to fall near the surface.
        if (!needNumbers(2) || !(n[0] > 0) || !(n[1] > 1)) return bad("a radius in um and an RG above 1 expected");
        p.probeRadiusUm = n[0];
        p.rg = n[1];
    } else if (key == "i_inf") {
        if (!needNumbers(1)) return bad("a current in A expected");
        p.iInf = n[0];
    } else if (key == "potential") {
        if (!needNumbers(1)) return bad("a potential in V expected");
        p.bulkPotential = n[0];
    } else if (key == "noise") {
        // The deviation is relative to the current: 0.01 means a standard deviation of 1 %. The
        // seed makes a noisy run repeatable; without one the seed already in the profile stays.
        if (!numeric || n.empty() || n.size() > 2 || n[0] < 0)
            return bad("a relative deviation and an optional seed expected");
        p.noise = n[0];
        if (n.size() == 2) p.noiseSeed = static_cast<uint32_t>(n[1]);
    } else if (key == "drift") {
        if (!needNumbers(1)) return bad("a speed in um/s expected");
        p.driftUmPerS = n[0];
    } else if (key == "impedance") {
        if (!needNumbers(2) || !(n[0] > 0) || n[1] < 0)
            return bad("a resistance in ohm above 0 and a capacitance in F expected");
        p.rInfOhm = n[0];
        p.cdlFarad = n[1];
    } else if (key == "fault_answer33" || key == "fault_transient_position") {
        if (!needNumbers(1) || n[0] < 0) return bad("a count expected");
        (key == "fault_answer33" ? p.answer33 : p.transientPosition) = static_cast<int>(n[0]);
    } else if (key == "fault_silent_boundary") {
        if (!needNumbers(1) || n[0] < 0) return bad("a count of moves expected");
        p.silentBoundaryAt = static_cast<int>(n[0]);
    } else if (key == "fault_guard_echo") {
        if (!needNumbers(1) || n[0] < 0 || n[0] > 4) return bad("a guard byte 1..4 (0: none) expected");
        p.guardWrongEchoAt = static_cast<int>(n[0]);
    } else if (key == "fault_no_ready" || key == "fault_no_completion") {
        if (!needNumbers(1)) return bad("0 or 1 expected");
        (key == "fault_no_ready" ? p.guardNoReady : p.guardNoCompletion) = n[0] != 0;
    } else if (key == "fault_flat_sensor" || key == "fault_stage_silent" || key == "fault_stage_cut") {
        if (!needNumbers(1)) return bad("0 or 1 expected");
        (key == "fault_flat_sensor"    ? p.flatSensor
         : key == "fault_stage_silent" ? p.stageSilent
                                       : p.stageReplyCut) = n[0] != 0;
    } else if (key == "fault_sensor_drift") {
        if (!needNumbers(1) || n[0] < 0 || n[0] > 100) return bad("a drift in % of the sensor span expected");
        p.sensorDriftPercent = n[0];
    } else if (key == "generation") {
        // The test leaves a single letter, so taking value[0] loses nothing.
        if (value != "B" && value != "C") return bad("B or C expected");
        p.generation = value[0];
    } else if (key == "stepper_type") {
        if (!needNumbers(1) || (n[0] != 0 && n[0] != 1 && n[0] != 2)) return bad("0, 1 or 2 expected");
        p.stepperType = static_cast<int>(n[0]);
    } else if (key == "stage_length") {
        if (!needNumbers(1) || (n[0] != 25 && n[0] != 50)) return bad("25 or 50 (mm) expected");
        p.stageLengthMm = static_cast<int>(n[0]);
    } else if (key == "contact") {
        if (!needNumbers(2)) return bad("the X and Y of the contact blocks in um expected");
        p.contactUm = {n[0], n[1]};
    } else {
        error = "Unknown key \"" + key + "\".";
        return false;
    }
    return true;
}

// Applies the file on top of whatever the profile already holds, so features add to those present.
// Reading stops at the first bad line, with its number counted from 1 in the error; the settings
// of the lines before it remain in profile.
bool LoadProbeProfile(const std::string& path, ProbeProfile& profile, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "Cannot read the stage profile " + path + ".";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string why;
        if (!ApplyProbeProfileLine(profile, line, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// Current over a conductor as a multiple of the bulk current, with L the distance in probe radii.
// L must be above 0, which the callers ensure with kContactL. It rises as the probe comes closer:
// about 1.01 far away, 1.58 at L = 1 and 39.9 at L = 0.02.
double ConductorApproachCurrent(double L) { return 0.68 + 0.78377 / L + 0.3315 * std::exp(-1.0672 / L); }

// The same ratio over an insulator, which instead falls as the probe comes closer. The log(rg) / L
// term in the denominator dominates at small L and drives the result towards 0; far away it tends
// to 1. For rg = 10 and L = 1 it is about 0.50. Needs L above 0 and rg above 1.
double InsulatorApproachCurrent(double L, double rg)
{
    const double k = 2.08 / std::pow(rg, 0.358);
    return (k * (L - 0.145 / rg) + 1.585) /
           (k * (L + 0.0023 * rg) + 1.57 + std::log(rg) / L + 2.0 / (kPi * rg) * std::log(1.0 + kPi * rg / (2.0 * L)));
}

double ProbeStage::ProbeUm(int axis) const { return StepperUm(axis) + piezoUm[static_cast<size_t>(axis)]; }

// Rims and band edges count as covered. The pointer refers into profile.features, so it must not
// be kept across a change of the profile; nullptr means the bare surface.
const SubstrateFeature* ProbeStage::FeatureAt(double x, double y) const
{
    // The last feature listed that covers the point lies on top.
    for (auto it = profile.features.rbegin(); it != profile.features.rend(); ++it) {
        const SubstrateFeature& f = *it;
        if (f.shape == SubstrateFeature::Shape::Disk) {
            if (std::hypot(x - f.x, y - f.y) <= f.radius) return &f;
        } else {
            const double c = f.bandAxis == 0 ? x : y;
            if (c >= f.from && c <= f.to) return &f;
        }
    }
    return nullptr;
}

// Z grows from the probe towards the substrate, so a raised feature has its height subtracted: a
// surface at 100 um with a feature 5 um high lies at 95. The tilt is counted from x = y = 0. The
// drift depends on clockMs, which ProbeStageOf refreshes, so a stage reference held over time sees
// the surface where it was at the last such call.
double ProbeStage::SurfaceZ(double x, double y) const
{
    const SubstrateFeature* f = FeatureAt(x, y);
    return profile.surfaceZUm + profile.tiltX * x + profile.tiltY * y - (f ? f->height : 0.0) +
           profile.driftUmPerS * clockMs / 1000.0;
}

bool ProbeStage::ConductingAt(double x, double y) const
{
    const SubstrateFeature* f = FeatureAt(x, y);
    return f ? f->conducting : profile.surfaceConducting;
}

// Measured along Z under the probe's present X and Y. It turns negative once the probe is past the
// surface, so the current methods apply a lower bound before using it.
double ProbeStage::DistanceUm() const { return SurfaceZ(ProbeUm(0), ProbeUm(1)) - ProbeUm(2); }

// Scales the approach curve of the material under the probe by iInf. With noise on, each call
// draws from the stage's generator and so changes the values later calls return; an additional
// call just for display would alter a seeded run.
double ProbeStage::ProbeCurrent()
{
    // The lower bound also covers negative distances and keeps the divisions by L in both curves
    // defined.
    const double L = std::max(DistanceUm() / profile.probeRadiusUm, kContactL);
    const double it =
        ConductingAt(ProbeUm(0), ProbeUm(1)) ? ConductorApproachCurrent(L) : InsulatorApproachCurrent(L, profile.rg);
    double i = profile.iInf * it;
    if (profile.noise > 0) {
        std::normal_distribution<double> gauss(0.0, profile.noise);
        i *= 1.0 + gauss(noise);
    }
    return i;
}

// Carries no noise, so it can be called freely. At L = 1 over a conductor it gives about -0.58 of
// iInf.
double ProbeStage::SubstrateCurrent() const
{
    // Over a conductor the substrate regenerates what the probe collects beyond its bulk
    // current, with the opposite sign; an insulator carries none.
    if (!ConductingAt(ProbeUm(0), ProbeUm(1))) return 0.0;
    const double L = std::max(DistanceUm() / profile.probeRadiusUm, kContactL);
    return -profile.iInf * std::max(ConductorApproachCurrent(L) - 1.0, 0.0);
}

// The contributions of all features add up, unlike FeatureAt, where the topmost one wins. As a
// check, a probe over the centre of a disk at a height equal to its radius sees half the disk's
// step: r1 = r2 = R * sqrt(2), and asin(1 / sqrt(2)) is pi / 4.
double ProbeStage::OpenCircuitPotential() const
{
    // Each feature with a potential step is a steady source in an insulating plane: a disk
    // gives (2/pi) asin(2R / (r1 + r2)) of its step, r1 and r2 the distances to the nearest
    // and farthest rim points in the probe's meridian plane; a band gives the angle it
    // subtends over pi.
    const double x = ProbeUm(0), y = ProbeUm(1), z = ProbeUm(2);
    double e = profile.bulkPotential;
    for (const SubstrateFeature& f : profile.features) {
        if (f.potential == 0.0) continue;
        // Height of the probe above this feature's own plane. The floor of 1e-6 um keeps the
        // band's divisions by h defined when the probe touches or passes the plane.
        const double h = std::max(profile.surfaceZUm + profile.tiltX * x + profile.tiltY * y - f.height - z, 1e-6);
        if (f.shape == SubstrateFeature::Shape::Disk) {
            const double rho = std::hypot(x - f.x, y - f.y);
            const double r1 = std::hypot(rho - f.radius, h), r2 = std::hypot(rho + f.radius, h);
            // Rounding could push the ratio just above 1 when the probe is almost on the disk, and
            // asin would then return NaN; hence the min.
            e += f.potential * 2.0 / kPi * std::asin(std::min(1.0, 2.0 * f.radius / (r1 + r2)));
        } else {
            const double c = f.bandAxis == 0 ? x : y;
            e += f.potential / kPi * (std::atan((f.to - c) / h) - std::atan((f.from - c) / h));
        }
    }
    return e;
}

// Maps the piezo's position linearly from 0..range to the low and high end counts, then rounds and
// clamps to 24 bits. With ends 1000000 and 9000000, a range of 100 um, the piezo at 25 um and a
// drift of 2 %, it returns 3000000 + 160000 = 3160000. On a flat sensor the drift is a share of
// the 5000 counts.
int64_t ProbeStage::SensorCount(int axis) const
{
    // An unplugged sensor reads 0 whatever the piezo does.
    if (profile.sensorUnplugged) return 0;
    const auto a = static_cast<size_t>(axis);
    // A flat sensor spans only 5000 counts over the whole range; a drifting one reads a share
    // of its span too high.
    const double lo = profile.sensorLow[a], hi = profile.flatSensor ? lo + 5000.0 : profile.sensorHigh[a];
    const double c = lo + (hi - lo) * piezoUm[a] / profile.rangeUm[a] + (hi - lo) * profile.sensorDriftPercent / 100.0;
    return static_cast<int64_t>(std::clamp(std::round(c), 0.0, 16777215.0));
}

// Splits the stepper position into whole waveform periods and an address within the period, two
// address units per nm from 32768. With a period of 16000, 20000 nm gives address 40768 and
// periods 1.
void ProbeStage::PositionWords(int axis, uint16_t& address, uint16_t& periods) const
{
    const int64_t nm = stepperNm[static_cast<size_t>(axis)];
    const int64_t p = periodNm > 0 ? periodNm : 16000;
    int64_t n = nm / p, within = nm % p;
    // Division in C++ rounds towards zero, so a negative position needs this step to get a
    // remainder within 0..p-1. For -5000 nm and a period of 16000, within becomes 11000 and n
    // becomes -1: address 54768, periods 65535 (-1 in 16 bits).
    if (within < 0) {
        within += p;
        --n;
    }
    address = static_cast<uint16_t>(32768 + 2 * within);
    periods = static_cast<uint16_t>(static_cast<uint64_t>(n) & 0xFFFF);
}

// Recomputes stepperNm from the chained stage, with the sign turned for Z because the two count in
// opposite directions there: 500 um at 1000 units per um gives 500000 for X but -500000 for Z.
// unitsPerUm must be set beforehand.
void ProbeStage::SyncChainToStepper(int axis)
{
    const auto a = static_cast<size_t>(axis);
    const double nm = ChainUm(axis) * unitsPerUm;
    stepperNm[a] = static_cast<int64_t>(std::llround(axis == 2 ? -nm : nm));
}

// Way left until contact: to the substrate for Z, to the contact block for X and Y. Zero or less
// means contact is reached. contactUm is indexed for X and Y alone, so Z has to be handled first.
double ProbeStage::ContactGapUm(int axis) const
{
    if (axis == 2) return DistanceUm();
    return profile.contactUm[static_cast<size_t>(axis)] - ProbeUm(axis);
}

// Appends the axis's present stepperNm, so it must be called after the move has been applied.
void ProbeStage::Record(double ms, int axis)
{
    constexpr size_t kMaxTrajectory = 200000;
    // When full, the older half goes at once, so the costly shift happens once per 100000 records
    // rather than at each one. Positions in the list are therefore not stable.
    if (trajectory.size() >= kMaxTrajectory)
        trajectory.erase(trajectory.begin(), trajectory.begin() + kMaxTrajectory / 2);
    trajectory.push_back({ms, axis, stepperNm[static_cast<size_t>(axis)]});
}

namespace {

// Resets what follows from the profile: homed flag, units, period, stepper positions and noise
// generator. Piezo positions, targets and the trajectory are not touched, so they outlast a second
// attach.
void Install(ProbeStage& s, const ProbeProfile& profile)
{
    // ProbeStageOf passes the stage's own profile, so this may be a self-assignment; the code
    // below works with either.
    s.profile = profile;
    s.homed = profile.homed;
    // The controller counts the program's words: type 2 doubles them, and the period of its
    // position answer before a waveform table comes is 16000 nm for type 0, 10000 otherwise.
    s.unitsPerUm = profile.stepperType == 2 ? 2000 : 1000;
    s.periodNm = profile.stepperType == 0 ? 16000 : 10000;
    // Uses unitsPerUm, so it has to follow the lines above: 1.5 um becomes 1500 for types 0 and 1,
    // and 3000 for type 2.
    for (size_t a = 0; a < 3; ++a)
        s.stepperNm[a] = static_cast<int64_t>(std::llround(profile.stepperUm[a] * s.unitsPerUm));
    if (profile.generation == 'B') {
        // The chained stages stand where the profile puts the stepper; they give the probe its
        // position.
        for (size_t a = 0; a < 3; ++a) {
            // Whole microsteps that fit in the travel. The start position is cut to whole
            // microsteps and held within 0..top, so a negative one starts at 0.
            const double top = std::floor(s.ChainTravelUm() / kChainMicrostepUm);
            s.chain[a].microsteps =
                static_cast<int32_t>(std::clamp(std::trunc(profile.stepperUm[a] / kChainMicrostepUm), 0.0, top));
            // Replaces the stepperNm set from the profile above by the position the chain really
            // has after truncation and clamping.
            s.SyncChainToStepper(static_cast<int>(a));
        }
    }
    s.noise.seed(profile.noiseSeed);
}

} // namespace

void RegisterProbeStageHandlers(CommandRegistry& registry)
{
    RegisterProbeStepperHandlers(registry);
    RegisterProbePiezoHandlers(registry);
    RegisterProbeScanHandler(registry);
    RegisterProbeApproachHandler(registry);
    RegisterProbeConstantCurrentHandler(registry);
    RegisterProbeImpedanceHandlers(registry);
    RegisterProbeConditioningHandler(registry);
}

// Every access also sets the stage's clock, which SurfaceZ needs for the drift, so callers should
// fetch the stage anew at each step. A stage made here is not marked as attached; that is left to
// AttachProbeStage, and the scan handler refuses to run without it.
ProbeStage& ProbeStageOf(Instrument& instrument)
{
    // Made on first use with the defaults; the calibration memory is left as it is.
    auto& slot = instrument.State().probeStage;
    if (!slot) {
        slot = std::make_shared<ProbeStage>();
        Install(*slot, slot->profile);
    }
    slot->clockMs = instrument.NowMs();
    return *slot;
}

// Reuses an existing stage object, so holders of its shared pointer see the new profile. A silent
// controller still gets its calibration written; with an absent one the memory keeps its earlier
// content.
void AttachProbeStage(Instrument& instrument, const ProbeProfile& profile)
{
    auto& slot = instrument.State().probeStage;
    if (!slot) slot = std::make_shared<ProbeStage>();
    Install(*slot, profile);
    slot->attached = true;
    // Drops images left by an earlier generation B profile, before any return below.
    slot->images.clear();
    // The closed-loop controller keeps the sensors' end counts in the calibration memory.
    if (profile.controller == ProbeProfile::Controller::Absent) return;
    auto& mem = instrument.State().calibration;
    for (size_t a = 0; a < 3; ++a) {
        // Generation B keeps one image per address (244, 246, 248) beside the memory.
        if (profile.generation == 'B') {
            uint32_t lo = static_cast<uint32_t>(profile.sensorLow[a]),
                     hi = static_cast<uint32_t>(profile.sensorHigh[a]);
            // Swaps the stored copy only. SensorCount keeps using the profile's order, so the
            // memory and the sensor then disagree on direction.
            if (profile.calMemory == ProbeProfile::CalMemory::Inverted) std::swap(lo, hi);
            std::array<uint8_t, 8> img{};
            // The range is stored in hundredths of a um: 100 um is 10000 = 0x2710, giving img[6] =
            // 0x10 and img[7] = 0x27. Two bytes reach up to 655.35 um.
            const auto range = static_cast<uint32_t>(std::llround(profile.rangeUm[a] * 100.0));
            for (size_t k = 0; k < 3; ++k) {
                img[k] = static_cast<uint8_t>((lo >> (8 * k)) & 0xFF);
                img[3 + k] = static_cast<uint8_t>((hi >> (8 * k)) & 0xFF);
            }
            img[6] = static_cast<uint8_t>(range & 0xFF);
            img[7] = static_cast<uint8_t>((range >> 8) & 0xFF);
            // Comes after the bytes are filled in, so that it overrides all eight.
            if (profile.calMemory == ProbeProfile::CalMemory::Erased) img.fill(0xFF);
            slot->images[static_cast<uint16_t>(244 + 2 * a)] = img;
            continue;
        }
        const size_t at = kPiezoCalAddress[a];
        // All eight bytes must fit, otherwise the axis is skipped and nothing is written past the
        // end.
        if (at + 8 > mem.size()) continue;
        uint32_t lo = static_cast<uint32_t>(profile.sensorLow[a]), hi = static_cast<uint32_t>(profile.sensorHigh[a]);
        if (profile.calMemory == ProbeProfile::CalMemory::Inverted) std::swap(lo, hi);
        // Lowest byte first, the low count in bytes 0 to 2 and the high count in bytes 3 to 5:
        // 0x123456 is stored as 56 34 12.
        for (size_t k = 0; k < 3; ++k) {
            mem[at + k] = static_cast<uint8_t>((lo >> (8 * k)) & 0xFF);
            mem[at + 3 + k] = static_cast<uint8_t>((hi >> (8 * k)) & 0xFF);
        }
        mem[at + 6] = 0;
        mem[at + 7] = 0;
        // Has to stay after the writes above, since an erased memory reads 0xFF in the two spare
        // bytes as well.
        if (profile.calMemory == ProbeProfile::CalMemory::Erased)
            std::fill(mem.begin() + at, mem.begin() + at + 8, 0xFF);
    }
}

} // namespace qrx::emulator

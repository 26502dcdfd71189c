// The potential a run lists is the potential the instrument applied. Every technique of the
// chooser whose data stand against potential is run against the emulated instrument, in each
// of its variants (plain, polarographic, stripping) and both scan directions, and with a second
// channel where the dispatcher then takes another loop: the listed X of each point is the
// potential the instrument applied for the point's reading (the base of the pulse families),
// as the instrument's own record of the run has it, within one code of the DAC that set it.
// A differential pulse run then lists its peak where the closed form for the emulated couple
// puts it. An FT A.C. voltammetry run applies, lists, saves and imports the ramp its parameters
// give in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/test_support.h"
#include "emulator/instrument.h"
#include "files/format_x_reader.h"
#include "files/text/list_data.h"
#include "link/instr_command_code.h"
#include "platform/scripted/scripted_host.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_executor.h"
#include "run/run_listing_support.h"
#include "run/short_runs.h"
#include "support/listing_options.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

enum class Variant { Plain, Polarographic, Stripping };

// The options that take another loop for some techniques.
enum class Option { None, SecondChannel, SwappedElectrodes, AuxiliarySignal };

struct Row {
    int technique = 0;
    Variant variant = Variant::Plain;
    bool falling = false;
    Option option = Option::None;
};

// Whether the data of `technique` stand against potential: the first column of its listing.
bool ListsPotential(int technique)
{
    CListData l;
    l.m_iTechnique = technique;
    l.m_set.m_nTechnique = technique;
    l.m_set.m_fIncrE = 0.004f; // as the short runs have it
    return l.WriteDataColumns().rfind("Potential/V", 0) == 0;
}

// The chooser techniques whose listing stands against potential but that the table passes
// over, and why: the square wave generator makes no data.
const char* PassedOverWhy(int technique)
{
    switch (technique) {
    case TECH_SWG: return "makes no data";
    default: return nullptr;
    }
}
bool PassedOver(int technique) { return PassedOverWhy(technique) != nullptr; }

// The present set of `row`'s run: the short run of its technique, turned round for a falling
// scan, in its variant, with a second channel where the row asks for one.
void SetUpRow(CLbDoc& doc, const Row& row)
{
    test::SetUpShortRun(doc, row.technique);
    ParamSet& p = doc.m_presentParams;
    if (row.technique != TECH_SSF) {
        // 30 points of 4 mV: steps told apart, a short run.
        p.m_fFinalE = 0.02f;
        p.m_fHighE = 0.02f;
    }
    if (row.falling) {
        std::swap(p.m_fInitE, p.m_fFinalE);
        p.m_fInitPN = 0.0f;
    } else {
        p.m_fInitPN = 1.0f;
    }
    p.m_bPolarographic = row.variant == Variant::Polarographic ? 1 : 0;
    p.m_bStripping = row.variant == Variant::Stripping ? 1 : 0;
    p.m_bSecondI = row.option == Option::SecondChannel || row.option == Option::SwappedElectrodes ? 1 : 0;
    p.m_bSwapElectrodes = row.option == Option::SwappedElectrodes ? 1 : 0;
    p.m_bAuxSignal = row.option == Option::AuxiliarySignal ? 1 : 0;
    // The cell is held at the initial potential before the scan, as a run usually has it (the
    // stages set the potentials the start command then follows), and a stripping run deposits.
    p.m_fQuietTime = 0.1f;
    if (row.variant == Variant::Stripping) p.m_fDepositionTime = 0.1f;
}

RunLoop PlannedLoop(CLbDoc& doc)
{
    CRunEngine e;
    FillEngineFromDocument(doc, e);
    return PlannedRunLoop(e).loop;
}

// Every row: each chooser technique that lists potential, in each variant its catalogue entry
// has, both ways, and with each option that takes the plain run to another loop.
std::vector<Row> Rows()
{
    std::vector<Row> rows;
    CLbDoc doc;
    for (int t : test::ChooserTechniques()) {
        if (!ListsPotential(t) || PassedOver(t)) continue;
        const TechniqueEntry* entry = FindTechnique(t);
        std::vector<Variant> variants = {Variant::Plain};
        if (entry && entry->polarographic.abbrev) variants.push_back(Variant::Polarographic);
        if (entry && entry->stripping.abbrev) variants.push_back(Variant::Stripping);
        for (Variant v : variants)
            for (bool falling : {false, true}) {
                Row r{t, v, falling, Option::None};
                rows.push_back(r);
                if (v != Variant::Plain) continue;
                SetUpRow(doc, r);
                std::set<RunLoop> seen = {PlannedLoop(doc)};
                for (Option o : {Option::SecondChannel, Option::SwappedElectrodes, Option::AuxiliarySignal}) {
                    r.option = o;
                    SetUpRow(doc, r);
                    if (seen.insert(PlannedLoop(doc)).second) rows.push_back(r);
                }
            }
    }
    return rows;
}

std::string RowName(const Row& r)
{
    static const char* kVariant[] = {"plain", "polarographic", "stripping"};
    static const char* kOption[] = {"", "_second_channel", "_swapped_electrodes", "_auxiliary_signal"};
    return "technique" + std::to_string(r.technique) + "_" + kVariant[int(r.variant)] +
           (r.falling ? "_falling" : "_rising") + kOption[int(r.option)];
}

// Half a unit of the last digit of the number that `text` starts with ("-0.100": 0.0005,
// "1.25e-2": 0.00005): how far the listed value may lie from the one it names.
double HalfLastDigit(const std::string& text)
{
    const size_t end = text.find_first_of(", \t");
    const std::string number = text.substr(0, end);
    const size_t e = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, e);
    const size_t dot = mantissa.find('.');
    const int decimals = dot == std::string::npos ? 0 : int(mantissa.size() - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(number.c_str() + e + 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// The listed X of every point: the first column of the Data Listing's numeric rows, segment
// after segment, and half a unit of each one's last digit. A sweep-step run lists its sweep
// first: the steps after it stand against time, so only its first segment is taken.
struct ListedPoint {
    double x = 0.0;
    double halfDigit = 0.0;
};
std::vector<ListedPoint> ListedX(CLbDoc& doc, int technique)
{
    std::string fileRow;
    const std::string path = (test::FreshTempDir() / "listing.txt").string();
    const std::vector<std::string> rows = test::ListingRows(doc, path, fileRow);
    std::vector<ListedPoint> xs;
    bool inData = false;
    for (const std::string& row : rows) {
        if (row.rfind("Potential/V", 0) == 0) {
            inData = true;
            continue;
        }
        if (!inData || row.empty()) continue;
        if (row.rfind("Segment ", 0) == 0) {
            if (technique == TECH_SSF && !xs.empty()) break;
            continue;
        }
        char* end = nullptr;
        const double x = std::strtod(row.c_str(), &end);
        if (end == row.c_str()) break;
        xs.push_back({x, HalfLastDigit(row)});
    }
    return xs;
}

// What the instrument applied for each point, as its record of the run says: the readings of
// a point are those of rising levels (a new point starts at a level no higher than the last
// one); the potential its X names is that of its first reading (the base of a differential
// pulse, the pulse of a normal pulse, the first pulse of a differential normal pulse), for a
// square wave the mean of its two half periods (the staircase). A run of one reading a point
// that averages `perPoint` readings to a point names their mean.
struct AppliedPoint {
    double volts = 0.0;
    double codeVolts = 0.0;
    bool biasDac = false;
};

std::vector<AppliedPoint> AppliedPoints(const emulator::AppliedRun& run, size_t listed)
{
    std::vector<std::vector<emulator::AppliedReading>> points;
    int last = -1;
    for (const emulator::AppliedReading& r : run.readings) {
        if (points.empty() || r.level <= last) points.emplace_back();
        points.back().push_back(r);
        last = r.level;
    }
    std::vector<AppliedPoint> out;
    const bool squareWave = run.code == CMD_RUN_SWV;
    size_t perPoint = 1;
    if (listed > 0 && points.size() > listed && points.size() % listed == 0) perPoint = points.size() / listed;
    for (size_t k = 0; k + perPoint <= points.size(); k += perPoint) {
        AppliedPoint a;
        for (size_t j = 0; j < perPoint; ++j) {
            const std::vector<emulator::AppliedReading>& pt = points[k + j];
            double v = pt.front().volts;
            if (squareWave && pt.size() == 2) v = (pt[0].volts + pt[1].volts) / 2.0;
            a.volts += v / double(perPoint);
            a.codeVolts = std::max(a.codeVolts, pt.front().codeVolts);
            a.biasDac = a.biasDac || pt.front().biasDac;
        }
        out.push_back(a);
    }
    return out;
}

// Impedance against potential measures each point in A.C. measurements at one potential, each
// answer a run of one reading in the instrument's record: the measurements in turn, those at
// one potential one point (a point measured again after an overload stays at its potential).
std::vector<AppliedPoint> ImpedancePoints(const std::vector<emulator::AppliedRun>& runs)
{
    std::vector<AppliedPoint> out;
    bool first = true;
    for (const emulator::AppliedRun& run : runs)
        for (const emulator::AppliedReading& r : run.readings) {
            if (first || r.volts != out.back().volts) out.push_back({r.volts, r.codeVolts, r.biasDac});
            first = false;
        }
    return out;
}

// Runs against the emulated instrument `options` describe (told `prepare` before the link
// opens), with no retrieve file and no smoothing after the run.
class InstrumentRunTest : public test::DocumentRunTest<> {
protected:
    void StartInstrument(const emulator::EmulatorOptions& options,
                         const std::function<void(emulator::Instrument&)>& prepare = {})
    {
        g_appSettings.g_bSaveRetrieveData = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        StartSteppedEmulatorOn(1, options);
        if (prepare) OnInstrument(1, prepare);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
};

class AppliedPotentialTest : public InstrumentRunTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        InstrumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        test::ListWholeDataSet(false);
        g_appSettings.g_nTextSigFigures = 6;
        g_appSettings.g_bTextSegmentSeparator = 1;
        const int t = GetParam().technique;
        StartInstrument(test::ShortRunInstrument(),
                        [t](emulator::Instrument& i) { test::PrepareShortRunInstrument(i, t); });
    }
};

TEST_P(AppliedPotentialTest, TheListedPotentialIsTheAppliedOne)
{
    const Row& row = GetParam();
    SetUpRow(*doc_, row);
    OnInstrument(1, [](emulator::Instrument& i) { i.State().appliedRuns.clear(); });
    ASSERT_EQ(RunOnce(), 1);
    const int n = doc_->m_presentParams.m_nPointCount;
    ASSERT_GE(n, 4) << "the run made no data" << (boxes_.boxes.empty() ? "" : ": " + boxes_.boxes.back().text);
    const std::vector<ListedPoint> xs = ListedX(*doc_, row.technique);
    ASSERT_GE(xs.size(), 4u);
    const std::vector<emulator::AppliedRun> runs =
        OnInstrument(1, [](emulator::Instrument& i) { return i.State().appliedRuns; });
    // The run's own readings: those of the run that read most (a hold or a link check reads none).
    const emulator::AppliedRun* run = nullptr;
    for (const emulator::AppliedRun& r : runs)
        if (!run || r.readings.size() > run->readings.size()) run = &r;
    ASSERT_TRUE(run && !run->readings.empty()) << "the instrument recorded no reading";
    const std::vector<AppliedPoint> applied =
        row.technique == TECH_IMPE ? ImpedancePoints(runs) : AppliedPoints(*run, xs.size());
    // A point is listed for each reading the instrument took (the last may be clamped to Final E).
    ASSERT_GE(applied.size(), xs.size()) << "command " << run->code;
    int misses = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        // One code of the DAC; a staircase on the bias DAC starts from the whole code the bias
        // holds (the high half of its 16.16 word, cut) and rounds each step: half a code more.
        // The listing rounds to its last digit besides.
        const double codes = applied[k].biasDac ? 1.5 : 1.0;
        const double tolerance = applied[k].codeVolts * codes * 1.01 + xs[k].halfDigit + 1e-6;
        if (std::fabs(xs[k].x - applied[k].volts) > tolerance && misses++ < 5)
            ADD_FAILURE() << "point " << k << " lists " << xs[k].x << " V, the instrument applied " << applied[k].volts
                          << " V (command " << run->code << ")";
    }
    EXPECT_EQ(misses, 0) << "of " << xs.size() << " points";
}

INSTANTIATE_TEST_SUITE_P(Chooser, AppliedPotentialTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return RowName(i.param); });

// The table runs every loop the dispatcher has for a chooser technique that lists potential,
// and every such technique has rows.
TEST(AppliedPotentialCoverage, EveryLoopOfEveryPotentialTechniqueIsRun)
{
    CLbDoc doc;
    std::map<int, std::set<RunLoop>> reached;
    for (const Row& r : Rows()) {
        SetUpRow(doc, r);
        reached[r.technique].insert(PlannedLoop(doc));
    }
    int potential = 0;
    for (int t : test::ChooserTechniques()) {
        if (!ListsPotential(t) || PassedOver(t)) continue;
        ++potential;
        for (RunLoop loop : RunLoopsOf(t))
            EXPECT_TRUE(reached[t].count(loop)) << "technique " << t << ": " << RunLoopName(loop) << " is not run";
    }
    // Sweeps, staircase, the pulse families and A.C. voltammetry at least.
    for (int t : {TECH_CV, TECH_LSV, TECH_SCV, TECH_DPV, TECH_NPV, TECH_SWV, TECH_ACV, TECH_SHACV, TECH_DNPV, TECH_SSF})
        EXPECT_TRUE(reached.count(t)) << "technique " << t << " has no row";
    EXPECT_EQ(int(reached.size()), potential);
}

// ---- FT A.C. voltammetry's ramp against the scan's closed form -----------------------------------

// An FT A.C. voltammetry run of `points` total points ramps from Init E to Final E over them,
// once or, with two segments, up to Final E at the middle point and back: point i at Init E +
// i (Final E - Init E) segments / points, worked out here from the parameters alone. The
// potential the instrument applied for each point's reading is that, within its DAC's codes;
// the run lists it, keeps that interval, and its saved file reads it back (a second reader of
// the layout); the import of its listing takes the same interval and lists the same points.
class FtacvRampTest : public InstrumentRunTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        InstrumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        test::ListWholeDataSet(false);
        g_appSettings.g_nTextSigFigures = 6;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSaveTextAsWell = 0;
        StartInstrument(test::ShortRunInstrument());
    }
};

TEST_P(FtacvRampTest, TheAppliedRampIsTheScansClosedForm)
{
    const int segments = GetParam();
    constexpr int kPoints = 256;
    const double initE = -0.1, finalE = 0.3;
    test::SetUpShortRun(*doc_, TECH_FTACV);
    ParamSet& p = doc_->m_presentParams;
    p.m_fInitE = float(initE);
    p.m_fFinalE = float(finalE);
    p.m_fAmplitude = 0.01f;
    p.m_fFrequency = 100.0f;
    p.m_fRunTime = 64.0f;            // points a sine
    p.m_fTolerance = float(kPoints); // total points
    p.m_fSegments = float(segments);
    OnInstrument(1, [](emulator::Instrument& i) { i.State().appliedRuns.clear(); });
    ASSERT_EQ(RunOnce(), 1);
    ASSERT_EQ(p.m_nPointCount, kPoints) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);

    const double step = (double(float(finalE)) - double(float(initE))) * segments / kPoints;
    const auto closedForm = [&](int i) {
        const int net = segments == 2 && i > kPoints / 2 ? kPoints - i : i;
        return double(float(initE)) + net * step;
    };
    EXPECT_NEAR(p.m_fSampleInterval, step, 1e-6 * std::fabs(step)) << "the run's interval";

    const std::vector<emulator::AppliedRun> runs =
        OnInstrument(1, [](emulator::Instrument& i) { return i.State().appliedRuns; });
    const emulator::AppliedRun* run = nullptr;
    for (const emulator::AppliedRun& r : runs)
        if (r.code == CMD_RUN_FTACV) run = &r;
    ASSERT_TRUE(run) << "the instrument recorded no FT A.C. voltammetry run";
    ASSERT_EQ(run->readings.size(), size_t(kPoints));
    // Saved as a text file: the data file and the listing beside it.
    const std::filesystem::path dir = test::FreshTempDir();
    const std::string bin = (dir / "ftacv.bin").string(), text = (dir / "ftacv.txt").string();
    platform::ScriptedHost host;
    host.Install();
    host.AnswerSaveFile(text, 1); // type Text
    doc_->OnSave();
    std::ifstream in(bin, std::ios::binary);
    const test::FormatX file = test::ReadFormatX(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(file.ok) << file.why;
    ASSERT_EQ(file.points, kPoints);
    int misses = 0;
    for (int i = 0; i < kPoints; ++i) {
        const emulator::AppliedReading& a = run->readings[size_t(i)];
        const double tolerance = 1.5 * a.codeVolts * 1.01 + 1e-6;
        const double e = closedForm(i);
        if (std::fabs(a.volts - e) > tolerance && misses++ < 5)
            ADD_FAILURE() << "point " << i << ": the instrument applied " << a.volts << " V, the scan's " << e << " V";
        if (std::fabs(double(doc_->m_pXRaw[size_t(i)]) - e) > 1e-6 && misses++ < 5)
            ADD_FAILURE() << "point " << i << ": the run lists " << doc_->m_pXRaw[size_t(i)] << " V, the scan's " << e
                          << " V";
        if (std::fabs(double(file.x[size_t(i)]) - e) > 1e-6 && misses++ < 5)
            ADD_FAILURE() << "point " << i << ": the saved file reads " << file.x[size_t(i)] << " V, the scan's " << e
                          << " V";
    }
    EXPECT_EQ(misses, 0) << "of " << kPoints << " points";

    // The listing imported into a window of its own.
    CLbDoc imported;
    ASSERT_TRUE(imported.AllocateDataArrays(size_t(g_nDataLength)));
    imported.m_nModel = doc_->m_nModel;
    host.AnswerOpenFile({text});
    imported.OnImportTextFile();
    const ParamSet& q = imported.m_presentParams;
    ASSERT_EQ(q.m_nPointCount, kPoints);
    EXPECT_NEAR(q.m_fSampleInterval, step, 1e-6 * std::fabs(step)) << "the imported interval";
    for (int i = 0; i < kPoints; ++i)
        ASSERT_NEAR(imported.m_pXRaw[size_t(i)], closedForm(i), 0.0005 + 1e-6) << "the imported point " << i;
}

INSTANTIATE_TEST_SUITE_P(Segments, FtacvRampTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 1 ? std::string("one_segment") : std::string("two_segments");
                         });

// ---- a differential pulse peak against the closed form ------------------------------------------

// The couple of the peak runs: A + e = B at E0, A at 1 mM and both at D = 1e-5 cm2/s on 0.01 cm2
// (emulator::NernstCouple), fast; E1/2 = E0 for equal diffusion coefficients. Ru 100 Ohm and
// 10 nF charge within microseconds, and no leak.
constexpr double kE0 = 0.2;
constexpr double kFaraday = 96485.33212;
constexpr double kFOverRT = kFaraday / (8.314462618 * 298.15);
constexpr double kBulkMolPerCm3 = 1e-6;
constexpr double kDiffusion = 1e-5;
constexpr double kArea = 0.01;

emulator::EmulatorOptions PeakInstrument()
{
    emulator::EmulatorOptions o;
    o.timeScale = 200.0;
    o.cell.resistorOnly = false;
    o.cell.ru = 100.0;
    o.cell.r = 1e12;
    o.cell.c = 1e-8;
    o.cell.chemistry = emulator::NernstCouple(kE0);
    return o;
}

// The surface concentration of A held by a reversible couple at `e` (equal diffusion
// coefficients: A and B at the surface add up to the bulk).
double SurfaceA(double e)
{
    const double theta = std::exp(kFOverRT * (e - kE0));
    return kBulkMolPerCm3 * theta / (1.0 + theta);
}

// The reduction current of semi-infinite planar diffusion to a sequence of held potentials
// (`levels`, each `ms` long from time 0, A at its bulk before), as the mean over the last
// `windowS` of each level: the superposition of the Cottrell responses of every change of the
// surface concentration, i = F A sqrt(D / pi) sum dC / sqrt(t - tj), averaged exactly over the
// window.
struct HeldLevel {
    double volts, seconds;
};
std::vector<double> MeanCurrents(const std::vector<HeldLevel>& levels, double windowS)
{
    std::vector<double> out;
    std::vector<std::pair<double, double>> changes; // (time, drop of the surface concentration)
    double t = 0.0, last = kBulkMolPerCm3;
    for (const HeldLevel& l : levels) {
        const double c = SurfaceA(l.volts);
        changes.push_back({t, last - c});
        last = c;
        t += l.seconds;
        const double a = t - windowS;
        double sum = 0.0;
        for (const auto& [tj, dc] : changes) {
            const double lo = std::max(a - tj, 0.0), hi = t - tj;
            sum += dc * 2.0 * (std::sqrt(hi) - std::sqrt(lo)) / windowS;
        }
        out.push_back(kFaraday * kArea * std::sqrt(kDiffusion / M_PI) * sum);
    }
    return out;
}

// The difference currents of a differential pulse run whose point k has its base at bases[k]
// and its pulse `pulse` (signed) beyond it: pulse minus base, each over the sample width.
std::vector<double> DifferenceCurrents(const std::vector<double>& bases, double pulse, double period, double width,
                                       double sample)
{
    std::vector<HeldLevel> levels;
    for (double b : bases) {
        levels.push_back({b, period - width});
        levels.push_back({b + pulse, width});
    }
    const std::vector<double> i = MeanCurrents(levels, sample);
    std::vector<double> d;
    for (size_t k = 0; k + 1 < i.size(); k += 2) d.push_back(i[k + 1] - i[k]);
    return d;
}

class DpvPeakTest : public InstrumentRunTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override
    {
        InstrumentRunTest::SetUp();
        if (HasFatalFailure()) return;
        StartInstrument(PeakInstrument());
    }
};

// A differential pulse run from 0.4 V down to 0.05 V (pulses of 50 mV downwards, 50 ms wide,
// sampled over the last 16.7 ms, every 0.5 s) across the couple at 0.2 V: its peak lies at
// E1/2 + 25 mV (half the amplitude against the pulse direction), and each listed point's current
// is the closed form's at its listed base within 1 % of the peak. A base one increment away from
// the listed one misses both.
TEST_P(DpvPeakTest, ThePeakLiesWhereTheClosedFormPutsIt)
{
    const float incr = GetParam();
    ParamSet& p = Params(TECH_DPV);
    doc_->ResetData();
    doc_->TakeTechniqueNames(TECH_DPV, 0, 0);
    p.m_nSensIndex = 4; // 1e-5 A/V
    p.m_fSensitivity = 1e-5f;
    p.m_fInitE = 0.4f;
    p.m_fFinalE = 0.05f;
    p.m_fIncrE = incr;
    p.m_fAmplitude = 0.05f;
    p.m_fPulseWidth = 0.05f;
    p.m_fSampleWidth = 0.0167f;
    p.m_fPulsePeriod = 0.5f;
    p.m_fQuietTime = 2.0f;
    p.m_bPolarographic = 0;
    p.m_bStripping = 0;
    OnInstrument(1, [](emulator::Instrument& i) { i.State().appliedRuns.clear(); });
    ASSERT_EQ(RunOnce(), 1);
    const int n = doc_->m_presentParams.m_nPointCount;
    ASSERT_GE(n, 10) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);

    // The instrument's own record: the base it applied for each point, and the window of its sums.
    const auto [runs, frames] =
        OnInstrument(1, [](emulator::Instrument& i) { return std::make_pair(i.State().appliedRuns, i.Frames()); });
    ASSERT_FALSE(runs.empty());
    const emulator::AppliedRun& run = runs.back();
    ASSERT_EQ(run.code, CMD_RUN_PULSE);
    std::vector<double> appliedBases;
    for (size_t k = 0; k + 1 < run.readings.size(); k += 2) {
        EXPECT_EQ(run.readings[k].level, 0);
        appliedBases.push_back(run.readings[k].volts);
    }
    ASSERT_GE(appliedBases.size(), size_t(n));
    double conversions = 0.0;
    for (const auto& f : frames)
        if (f.code == CMD_RUN_PULSE && f.words.size() > 22) conversions = f.words[21] + 65536.0 * f.words[22];
    const double sample = conversions * emulator::kConversionSeconds;
    ASSERT_NEAR(sample, 0.0167, 0.0005);

    const double pulse = -0.05; // downwards with the scan
    const double closedFormPeak = kE0 - pulse / 2.0;
    std::vector<double> listedBases;
    for (int k = 0; k < n; ++k) listedBases.push_back(doc_->m_pXRaw[size_t(k)]);
    const std::vector<double> theory = DifferenceCurrents(listedBases, pulse, 0.5, 0.05, sample);
    const double ip = *std::max_element(theory.begin(), theory.end());
    ASSERT_GT(ip, 1e-6);

    // The listed peak and the base the instrument applied there.
    int peak = 0;
    for (int k = 1; k < n; ++k)
        if (std::fabs(doc_->m_pYRaw[size_t(k)]) > std::fabs(doc_->m_pYRaw[size_t(peak)])) peak = k;
    EXPECT_NEAR(doc_->m_pXRaw[size_t(peak)], closedFormPeak, incr / 2.0) << "the listed Ep";
    EXPECT_NEAR(appliedBases[size_t(peak)], closedFormPeak, incr / 2.0) << "the base applied at the listed peak";

    // Every point but the last (clamped to Final E) against the closed form at its listed base.
    int misses = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const double y = std::fabs(doc_->m_pYRaw[size_t(k)]);
        if (std::fabs(y - theory[size_t(k)]) > 0.01 * ip && misses++ < 5)
            ADD_FAILURE() << "point " << k << " at " << listedBases[size_t(k)] << " V: " << y << " A, the closed form "
                          << theory[size_t(k)] << " A";
    }
    EXPECT_EQ(misses, 0) << "of " << n << " points";
}

INSTANTIATE_TEST_SUITE_P(Increments, DpvPeakTest, ::testing::Values(0.004f, 0.02f),
                         [](const ::testing::TestParamInfo<float>& i) {
                             return "incr_" + std::to_string(int(std::lround(i.param * 1000.0f))) + "mV";
                         });

} // namespace
} // namespace qrx

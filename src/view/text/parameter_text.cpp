// The text column beside the plot: the text-line frame shared by every text block of the
// column, the three header lines and the parameter lines of the displayed technique.
//
// Each parameter line is one row of kLines (label, value, number text, condition); the order
// of the rows per technique is kOrders. Rows whose text is more than a label and a number
// (sensitivity, impedance method, end condition, ...) are built in PrintSpecialLine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/text/checked_number.h"
#include "platform/text/cut_text.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"
#include "view/renderer/settings_font.h"

namespace qrx {

namespace {

using platform::DeviceContext;

// What a line's condition and value read: the displayed set, the present set and the document.
struct LineContext {
    // The members are references, so a context copies no parameter set. PrintLine builds one for
    // each line it prints, and it must not outlive the document it points into.
    const CLbDoc& doc;
    const ParamSet& d; // displayed
    const ParamSet& p; // present
};

// Picks the number format of a row that has a value reader: Fixed0 and Fixed4 go through
// FormatFixed with 0 or 4 decimals, and Value goes through FormatValue. Special marks rows that
// have no such number, but PrintLine recognises those by their null value pointer and not by this
// member.
enum class NumberText { Value, Fixed0, Fixed4, Special };

// One field of the data set can serve several rows under different labels, because techniques
// reuse the same storage. m_fStepT[2], for example, is the high E hold time in row 4, t3 in row
// 24, the sonic time in row 27 and Pulse T2 in row 85. A change to what a field holds therefore
// has to be checked against every row that reads it.
struct ParamLine {
    // Ends in " = " because the number is appended directly. It is null in rows whose whole text
    // is built in PrintLine's switch.
    const char* label;
    // Also null in rows 42 to 48, which do have a label but get their number from the caller. The
    // index selects an entry of the step or segment arrays and is ignored by rows that read a
    // single field.
    float (*value)(const ParamSet& d, int index); // nullptr: special row
    NumberText text;
    // Read only for rows with a value reader. The special rows make their own decision inside
    // PrintLine, so a condition added to one of them here would have no effect.
    bool (*shown)(const LineContext& c, int index); // nullptr: always
};

// The lambda captures nothing, so the leading + turns it into the plain function pointer that
// ParamLine stores. The expression can use only d, i and names of namespace scope. The void casts
// keep rows that ignore a parameter from raising unused-parameter warnings.
#define V(expr)                                                                                                        \
    +[](const ParamSet& d, int i) -> float {                                                                           \
        (void)d, (void)i;                                                                                              \
        return (expr);                                                                                                 \
    }
// The same construction for conditions; here the expression reaches the sets through c, as c.d or
// c.p.
#define C(expr)                                                                                                        \
    +[](const LineContext& c, int i) -> bool {                                                                         \
        (void)c, (void)i;                                                                                              \
        return (expr);                                                                                                 \
    }

// Rows 102 and 103 need a value reader even though they have no data: with a null pointer they
// would be handled as special rows, and their condition would not be consulted.
constexpr float kNoValue = 0.0f;

// Rows 1..125 of the parameter lines; index 0 is unused. Step arrays hold six entries; the
// callers pass indexes 0..5 only.
const ParamLine kLines[126] = {
    {nullptr, nullptr, NumberText::Special, nullptr},
    /*1*/ {"Init E (V) = ", V(d.m_fInitE), NumberText::Value, nullptr},
    /*2*/ {"High E (V) = ", V(d.m_fHighE), NumberText::Value, nullptr},
    /*3*/ {"High E Limit (V) = ", V(d.m_fHighE), NumberText::Value, nullptr},
    /*4*/ {"High E Hold Time (s) = ", V(d.m_fStepT[2]), NumberText::Value, C(c.d.m_fStepT[2] != 0)},
    /*5*/ {"Low E Hold Time (s) = ", V(d.m_fStepT[3]), NumberText::Value, C(c.d.m_fStepT[3] != 0)},
    /*6*/ {"Cathodic Time (s) = ", V(d.m_fStepT[0]), NumberText::Value, C(c.d.m_nSwitchBy != 0)},
    /*7*/ {"Anodic Time (s) = ", V(d.m_fStepT[1]), NumberText::Value, C(c.d.m_nSwitchBy != 0)},
    /*8*/ {"Low E (V) = ", V(d.m_fLowE), NumberText::Value, nullptr},
    /*9*/ {"Final E (V) = ", V(d.m_fFinalE), NumberText::Value, C(c.d.m_bFinalE != 0)},
    /*10*/ {"Low E Limit (V) = ", V(d.m_fLowE), NumberText::Value, nullptr},
    /*11*/ {"Final E (V) = ", V(d.m_fFinalE), NumberText::Value, nullptr},
    /*12*/ {"Center E (V) = ", V(d.m_fCenterE), NumberText::Fixed4, C(c.d.m_bCenterAtOcp != 0)},
    /*13*/ {"OC E (V) = ", V(d.m_fCenterE), NumberText::Fixed4, C(c.d.m_nEcnMode != 0)},
    /*14*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*15*/ {"Probe E (V) = ", V(d.m_fProbeE), NumberText::Value, nullptr},
    /*16*/ {"Probe E On (V) = ", V(d.m_fProbeEOn), NumberText::Value, nullptr},
    /*17*/ {"Subt. E (V) = ", V(d.m_fSubtE), NumberText::Value, C(c.d.m_bElectrodeOn[1] != 0)},
    /*18*/ {"Subt. E (V) = ", V(d.m_fSubtEOn), NumberText::Value, C(c.d.m_bElectrodeOn[1] != 0)},
    /*19*/ {"E1 (V) = ", V(d.m_fStepE[0]), NumberText::Value, C(c.d.m_fStepT[0] >= 0.0099f)},
    /*20*/ {"t1 (s) = ", V(d.m_fStepT[0]), NumberText::Value, C(c.d.m_fStepT[0] >= 0.0099f)},
    /*21*/ {"E2 (V) = ", V(d.m_fStepE[1]), NumberText::Value, C(c.d.m_fStepT[1] >= 0.0099f)},
    /*22*/ {"t2 (s) = ", V(d.m_fStepT[1]), NumberText::Value, C(c.d.m_fStepT[1] >= 0.0099f)},
    /*23*/ {"E3 (V) = ", V(d.m_fStepE[2]), NumberText::Value, nullptr},
    /*24*/ {"t3 (s) = ", V(d.m_fStepT[2]), NumberText::Value, nullptr},
    /*25*/ {"Te On (s) = ", V(d.m_fStepT[0]), NumberText::Value, nullptr},
    /*26*/ {"Te Off (s) = ", V(d.m_fStepT[1]), NumberText::Value, nullptr},
    /*27*/ {"T Sonic (s) = ", V(d.m_fStepT[2]), NumberText::Value, nullptr},
    /*28*/ {"Incr E (V) = ", V(d.m_fIncrE), NumberText::Value, nullptr},
    /*29*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*30*/ {"Scan Rate (V/s) = ", V(d.m_fScanRate), NumberText::Value, nullptr},
    /*31*/ {"Scan Rate (A/s) = ", V(d.m_fScanRate), NumberText::Value, nullptr},
    /*32*/ {"Total Data Points = ", V(d.m_fTolerance), NumberText::Fixed0, nullptr},
    /*33*/ {"Data Points per Sine = ", V(d.m_fRunTime), NumberText::Fixed0, nullptr},
    /*34*/ {"Segment = ", V(d.m_fSegments), NumberText::Value, nullptr},
    /*35*/ {"Init E (V) = ", V(d.m_fSegInitE[i]), NumberText::Value, nullptr},
    /*36*/ {"Final E (V) = ", V(d.m_fSegFinalE[i]), NumberText::Value, nullptr},
    /*37*/ {"Scan Rate (V/s) = ", V(d.m_fSegScanRate[i]), NumberText::Value, nullptr},
    /*38*/ {"Step E (V) = ", V(d.m_fStepE[i]), NumberText::Value, nullptr},
    /*39*/ {"Step Time (s) = ", V(d.m_fStepT[i]), NumberText::Value, nullptr},
    /*40*/ {"Smpl Interval (s) = ", V(d.m_fRunTime), NumberText::Value, nullptr},
    /*41*/ {nullptr, nullptr, NumberText::Special, nullptr},
    // 42..49 print the value the substrate and probe sections pass (PrintArgumentLine).
    /*42*/ {"Init E (V) = ", nullptr, NumberText::Value, nullptr},
    /*43*/ {"Final E (V) = ", nullptr, NumberText::Value, nullptr},
    /*44*/ {"Scan Rate (V/s) = ", nullptr, NumberText::Value, nullptr},
    /*45*/ {"Smpl Interval = ", nullptr, NumberText::Value, nullptr},
    /*46*/ {"Segment = ", nullptr, NumberText::Value, nullptr},
    /*47*/ {"Pulse Width (s) = ", nullptr, NumberText::Value, nullptr},
    /*48*/ {"Quiet Time (s) = ", nullptr, NumberText::Value, nullptr},
    /*49*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*50*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*51*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*52*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*53*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*54*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*55*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*56*/ {"Cycle = ", V(d.m_fSegments), NumberText::Value, nullptr},
    /*57*/ {"Step = ", V(d.m_fSegments), NumberText::Value, nullptr},
    /*58*/ {"Smpl Interval (V) = ", V(d.m_fSampleInterval), NumberText::Value, nullptr},
    /*59*/ {"Smpl Intvl (s) = ", V(d.m_fSampleInterval), NumberText::Value, nullptr},
    /*60*/ {"Data Interval (s) = ", V(d.m_fSampleInterval), NumberText::Value, nullptr},
    /*61*/
    {"RDE Rate (rpm) = ", V(d.m_fRdeRate), NumberText::Value, C(c.d.m_bRotateDuringRun != 0 && c.d.m_fRdeRate >= 10)},
    /*62*/ {"RDE Rate (rpm) = ", V(d.m_fRdeRate), NumberText::Value, nullptr},
    /*63*/ {"Hold Time at Ef (s) = ", V(d.m_fHoldTime), NumberText::Value, nullptr},
    /*64*/ {"Quiet Time (s) = ", V(d.m_fQuietTime), NumberText::Value, nullptr},
    /*65*/ {"Sample Width (s) = ", V(d.m_fSampleWidth), NumberText::Value, nullptr},
    /*66*/ {"Pulse Width (s) = ", V(d.m_fPulseWidth), NumberText::Value, nullptr},
    /*67*/ {"1st Pulse Width (s) = ", V(d.m_fPulseWidth), NumberText::Value, nullptr},
    /*68*/ {"2nd Pulse Width (s) = ", V(d.m_fPulseWidth2), NumberText::Value, nullptr},
    /*69*/ {"Pulse Period (s) = ", V(d.m_fPulsePeriod), NumberText::Value, nullptr},
    /*70*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*71*/ {"Amplitude (V) = ", V(d.m_fAmplitude), NumberText::Value, nullptr},
    /*72*/ {"Modul Amp (rpm) = ", V(d.m_fAmplitude), NumberText::Value, nullptr},
    /*73*/ {"Frequency (Hz) = ", V(d.m_fFrequency), NumberText::Value, nullptr},
    /*74*/ {"Modul Freq (Hz) = ", V(d.m_fFrequency), NumberText::Value, nullptr},
    /*75*/ {"Phase (Deg) = ", V(d.m_fPhase), NumberText::Value, nullptr},
    /*76*/ {"Clean E (V) = ", V(d.m_fStepE[0]), NumberText::Value, nullptr},
    /*77*/ {"Clean T (s) = ", V(d.m_fStepT[0]), NumberText::Value, nullptr},
    /*78*/ {"Clean E1 (V) = ", V(d.m_fStepE[0]), NumberText::Value, nullptr},
    /*79*/ {"Clean T1 (s) = ", V(d.m_fStepT[0]), NumberText::Value, nullptr},
    /*80*/ {"Clean E2 (V) = ", V(d.m_fStepE[3]), NumberText::Value, nullptr},
    /*81*/ {"Clean T2 (s) = ", V(d.m_fStepT[3]), NumberText::Value, nullptr},
    /*82*/ {"Pulse E1 (V) = ", V(d.m_fStepE[1]), NumberText::Value, nullptr},
    /*83*/ {"Pulse T1 (s) = ", V(d.m_fStepT[1]), NumberText::Value, nullptr},
    /*84*/ {"Pulse E2 (V) = ", V(d.m_fStepE[2]), NumberText::Value, nullptr},
    /*85*/ {"Pulse T2 (s) = ", V(d.m_fStepT[2]), NumberText::Value, nullptr},
    /*86*/ {"Pulse E3 (V) = ", V(d.m_fStepE[4]), NumberText::Value, nullptr},
    /*87*/ {"Pulse T3 (s) = ", V(d.m_fStepT[4]), NumberText::Value, nullptr},
    /*88*/ {"Pulse E4 (V) = ", V(d.m_fStepE[5]), NumberText::Value, nullptr},
    /*89*/ {"Pulse T4 (s) = ", V(d.m_fStepT[5]), NumberText::Value, nullptr},
    /*90*/ {"Run Time (s) = ", V(d.m_fRunTime), NumberText::Value, nullptr},
    /*91*/ {"Step Period (s) = ", V(d.m_fPulsePeriod), NumberText::Value, nullptr},
    /*92*/ {"Sample Period (s) = ", V(d.m_fPulsePeriod), NumberText::Value, nullptr},
    /*93*/ {"End i Ratio (%) = ", V(d.m_fEndCurrentRatio), NumberText::Value, nullptr},
    /*94*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*95*/ {"Preelectrolysis E (V) = ", V(d.m_fPreelecE), NumberText::Value, C(c.d.m_fHoldTime >= 0.001f)},
    /*96*/ {"Preelectrolysis T (s) = ", V(d.m_fHoldTime), NumberText::Value, C(c.d.m_fHoldTime >= 0.001f)},
    /*97*/ {"Current (A) = ", V(d.m_fCurrent), NumberText::Value, nullptr},
    /*98*/ {"Cathodic i (A) = ", V(d.m_fCurrent), NumberText::Value, nullptr},
    /*99*/ {"Anodic i (A) = ", V(d.m_fCurrent2), NumberText::Value, nullptr},
    /*100*/ {"Initial i (A) = ", V(d.m_fCurrent), NumberText::Value, nullptr},
    /*101*/ {"Final i (A) = ", V(d.m_fCurrent2), NumberText::Value, nullptr},
    // The data set keeps no Ru and Cd correction values yet: both read 0 and stay hidden.
    /*102*/ {"Ru Corr (ohm) = ", V(kNoValue), NumberText::Value, C(false)},
    /*103*/ {"Cd Corr (F) = ", V(kNoValue), NumberText::Value, C(false)},
    /*104*/
    {"Deposition E (V) = ", V(d.m_fDepositionE), NumberText::Value,
     C(c.d.m_bStripping != 0 && c.d.m_bDepositionE != 0 && c.d.m_fDepositionTime >= 1e-6f)},
    /*105*/
    {"Deposition T (s) = ", V(d.m_fDepositionTime), NumberText::Value,
     C(c.d.m_bStripping != 0 && c.d.m_fDepositionTime >= 1e-6f)},
    /*106*/ {"High Freq (Hz) = ", V(d.m_fHighFreq), NumberText::Value, nullptr},
    /*107*/ {"Low Freq (Hz) = ", V(d.m_fLowFreq), NumberText::Value, nullptr},
    /*108*/ {"Meas Time (sec) = ", V(d.m_fMeasTime), NumberText::Value, C(c.d.m_fHighFreq > 10)},
    /*109*/
    {"Cycles (1-10Hz) = ", V(d.m_fCycles[5]), NumberText::Value, C(c.d.m_fLowFreq<10 && c.d.m_fHighFreq> 1)},
    /*110*/
    {"Cycles (.1-1Hz) = ", V(d.m_fCycles[6]), NumberText::Value, C(c.d.m_fLowFreq<1 && c.d.m_fHighFreq> 0.1f)},
    /*111*/
    {"Cycles (.01-.1Hz) = ", V(d.m_fCycles[7]), NumberText::Value, C(c.d.m_fLowFreq<0.1f && c.d.m_fHighFreq> 0.01f)},
    /*112*/
    {"Cycles (.001-.01Hz) = ", V(d.m_fCycles[8]), NumberText::Value,
     C(c.d.m_fLowFreq<0.01f && c.d.m_fHighFreq> 0.001f)},
    /*113*/ {"Cycles (.0001-.001Hz) = ", V(d.m_fCycles[9]), NumberText::Value, C(c.d.m_fLowFreq < 0.001f)},
    /*114*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*115*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*116*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*117*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*118*/ {"Max Incr (um) = ", V(d.m_fMaxIncr), NumberText::Value, nullptr},
    /*119*/ {"X Distance (um) = ", V(d.m_fXDistance), NumberText::Value, nullptr},
    /*120*/ {"Y Distance (um) = ", V(d.m_fYDistance), NumberText::Value, nullptr},
    /*121*/ {"Incr. Dist. (um) = ", V(d.m_fIncrDist), NumberText::Value, nullptr},
    /*122*/ {"Incr. Time (s) = ", V(d.m_fIncrTime), NumberText::Value, nullptr},
    /*123*/ {nullptr, nullptr, NumberText::Special, nullptr},
    /*124*/ {"Withdraw Dist (um) = ", V(d.m_fWithdrawDist), NumberText::Value, nullptr},
    /*125*/ {nullptr, nullptr, NumberText::Special, nullptr},
};

#undef V
#undef C

// Conditions that the order of a technique adds to a line.
enum class OrderRule { None, SensUnlessSlowAuto, MoreThanOneCycle, NotDtSeries, PlotKind1, WkSeries, NoiseModeNot1 };

// The rule comes on top of the row's own condition, and both must hold for the line to appear. Use
// a rule when only one technique's listing needs the restriction, and the row's condition when it
// belongs to the row wherever it is listed.
struct OrderEntry {
    // Row number in kLines, 1 to 125. PrintLine ignores numbers outside that range.
    int line;
    // The default lets an unconditional entry be written as just {1}.
    OrderRule rule = OrderRule::None;
};

using R = OrderRule;

// The lines of each technique with a fixed order; techniques built in code are absent.
struct TechniqueOrder {
    // Should be unique within kOrders, since FindOrder stops at the first match and a second entry
    // for the same technique would not be reached.
    TechniqueId technique;
    // An initializer_list does not own its elements. This works because the entries are
    // initialised in place in a namespace-scope array, which keeps the backing arrays alive for
    // the whole program; a TechniqueOrder filled inside a function and returned would be left
    // pointing at dead storage.
    std::initializer_list<OrderEntry> lines;
};

// Lines appear on screen in the sequence written here. Rows with the same label are not
// interchangeable: CV lists row 9, which shows the final potential only when m_bFinalE is set,
// while LSV lists row 11, which shows it unconditionally. As an example of a rule, DPV on a model
// whose name starts with "Dt" prints everything listed except row 65.
const TechniqueOrder kOrders[] = {
    {TECH_CV,
     {{1}, {2}, {8}, {9}, {29}, {30}, {34}, {58}, {61}, {64}, {114, R::SensUnlessSlowAuto}, {14}, {115}, {117}}},
    {TECH_LSV,
     {{1}, {11}, {12}, {30}, {58}, {61}, {104}, {105}, {64}, {114, R::SensUnlessSlowAuto}, {14}, {115}, {117}}},
    {TECH_SCV, {{1}, {11}, {28}, {34, R::MoreThanOneCycle}, {65}, {91}, {61}, {104}, {105}, {64}, {114}}},
    {TECH_TAFEL, {{1}, {11}, {34}, {63}, {30}, {61}, {64}}},
    {TECH_CA, {{1}, {2}, {8}, {29}, {57}, {66}, {59}, {61}, {64}, {114}, {14}, {115}, {117}}},
    {TECH_CC, {{1}, {11}, {57}, {66}, {59}, {61}, {64}, {116}}},
    {TECH_DPV, {{1}, {11}, {28}, {71}, {66}, {65, R::NotDtSeries}, {69}, {61}, {104}, {105}, {64}, {114}, {14}, {115}}},
    {TECH_NPV, {{1}, {11}, {28}, {66}, {65, R::NotDtSeries}, {69}, {61}, {64}, {114}}},
    {TECH_SWV, {{1}, {11}, {28}, {71}, {73}, {61}, {104}, {105}, {64}, {114}, {14}, {115}}},
    {TECH_ACV, {{1}, {11}, {28}, {71}, {73}, {75, R::PlotKind1}, {92}, {61}, {104}, {105}, {64}, {114}}},
    {TECH_SHACV, {{1}, {11}, {28}, {71}, {73}, {75, R::PlotKind1}, {92}, {61}, {104}, {105}, {64}, {114}}},
    {TECH_IT, {{1}, {59}, {90}, {61}, {64}, {114}, {14}, {115}, {117}}},
    {TECH_BE, {{1}, {93}, {60}, {95}, {96}}},
    {TECH_HMV, {{1}, {11}, {28}, {62}, {74}, {72}, {56}, {64}, {114}}},
    {TECH_CP, {{98}, {99}, {29}, {60}, {3}, {4}, {10}, {5}, {6}, {7}, {34}, {61}, {117}}},
    {TECH_PSA, {{104}, {105}, {11}, {97, R::WkSeries}, {61}, {64}}},
    {TECH_IMPT, {{1}, {71}, {73}, {59}, {90}, {61}, {64}}},
    {TECH_DPA, {{76}, {77}, {82}, {83}, {84}, {85}, {90}, {1}, {64}, {114}, {14}, {115}}},
    {TECH_TPA, {{19}, {20}, {21}, {22}, {23}, {24}, {28}, {1}, {11}, {90}, {64}, {114}, {14}, {115}}},
    {TECH_DDPA, {{78}, {79}, {82}, {83}, {84}, {85}, {80}, {81}, {86}, {87}, {88}, {89}, {90}, {1}, {64}, {114}}},
    {TECH_CPCR, {{100}, {101}, {31}, {60}, {3}, {10}, {61}}},
    {TECH_DNPV,
     {{1}, {11}, {28}, {71}, {67}, {68}, {65, R::NotDtSeries}, {69}, {61}, {104}, {105}, {64}, {114}, {14}, {115}}},
    {TECH_SECM, {{15}, {17}, {114}, {119}, {120}, {121}, {122}, {125}, {94}, {118}, {64}}},
    {TECH_PAC, {{15}, {17}, {114}, {94}, {118}, {124}, {64}}},
    {TECH_PSC, {{15}, {17}, {114}, {119}, {121}, {122}, {123}, {64}}},
    {TECH_OCPT, {{59}, {90}, {117}}},
    {TECH_IMPE, {{1}, {11}, {28}, {73}, {71}, {64}}},
    {TECH_QCM, {{59}, {90}, {117}}},
    {TECH_SPC, {{15}, {16}, {17}, {18}, {114}, {119}, {120}, {121}, {122}, {125}, {94}, {118}, {124}, {64}}},
    {TECH_SONIC, {{97}, {25}, {26}, {27}, {56}}},
    {TECH_ECN, {{13}, {59}, {90}, {114, R::NoiseModeNot1}}},
    {TECH_SMPL, {{58}, {73}, {75}, {114}}},
    {TECH_FTACV, {{1}, {11}, {73}, {71}, {32}, {33}, {34}, {61}, {104}, {105}, {64}, {114}}},
    {TECH_ZCCC, {{15}, {17}, {64}, {58}, {64}, {97}, {118}, {114}}},
    {TECH_ICHRG, {{99}, {98}, {29}, {60}, {3}, {4}, {10}, {5}, {6}, {7}, {34}, {61}, {117}}},
    {TECH_ACTB, {{1}, {58}, {73}, {71}, {90}, {64}, {114}}},
};

// A null result is a normal outcome, not an error: DrawParameters then tries the techniques whose
// lines it assembles in code.
const TechniqueOrder* FindOrder(TechniqueId technique)
{
    // Iterates by reference and returns the address of the table entry itself, so the pointer
    // stays valid after the call.
    for (const TechniqueOrder& o : kOrders)
        if (o.technique == technique) return &o;
    return nullptr;
}

// The series tag a model name starts with ("Wk" for "Wk60"); false for an unknown model.
bool ModelOfSeries(int model, std::string_view series)
{
    const InstrumentModel* m = FindModelByNumber(model);
    // substr shortens to what is there, so a name shorter than the tag compares unequal instead of
    // failing. The null test comes first because the lookup may find no model.
    return m && m->name.substr(0, series.size()) == series;
}

// Compares the whole name, unlike ModelOfSeries: "Lx00" does not match a longer name that merely
// begins with it.
bool ModelNamed(int model, std::string_view name)
{
    const InstrumentModel* m = FindModelByNumber(model);
    return m && m->name == name;
}

// Each name carries its trailing space, so the day number can follow directly. The array starts at
// January, hence the month - 1 where it is read.
const char* const kMonthNames[12] = {"Jan. ", "Feb. ", "Mar. ",  "Apr. ", "May ",  "June ",
                                     "July ", "Aug. ", "Sept. ", "Oct. ", "Nov. ", "Dec. "};

} // namespace

// Builds, for example, "Mar. 7, 2024   09:05:02" from month 3, day 7, year 2024 and time 9:05:02.
// The result is empty when year, month and day are all zero.
std::string CLbView::HeaderDateText(const ParamSet& d)
{
    std::string line;
    // Data that never had a date (an import, a simulation) show none rather than a date of
    // zeros.
    if (d.m_nRunYear == 0 && d.m_nRunMonth == 0 && d.m_nRunDay == 0) return line;
    const int month = d.m_nRunMonth;
    // Guards the array access below: month 0 or 13 would read outside kMonthNames.
    const bool named = month >= 1 && month <= 12;
    if (named) line += kMonthNames[month - 1];
    line += platform::Format("%i", d.m_nRunDay);
    if (named) line += ", ";
    line += platform::Format("%d", d.m_nRunYear);
    // The hour, minute and second are padded to two digits, so 9:05:02 keeps its zeros and the
    // time has a constant width.
    line += platform::Format("   %2.2d:%2.2d:%2.2d", d.m_nRunHour, d.m_nRunMinute, d.m_nRunSecond);
    return line;
}

// Turns the running line counter into a y position. The column starts at 9500 and y decreases with
// each line, so with a line height of 200 and m_fTextLine at 3.5 the result is 9500 - 700 = 8800.
int CLbView::TextLineY() const
{
    return platform::TruncHeld<int>(9500.0 - std::trunc(double(m_nLineHeight) * double(m_fTextLine)));
}

// Gives the width in the text mapping's logical units, the same units GetTextExtent must report
// for the comparison in PrintParamLine to mean anything.
int CLbView::ParamColumnWidth() const
{
    // The column runs from x 8000 to the text area's right end or the window's, whichever
    // comes first.
    const int extent = std::max(m_szTextExt.cx, 1);
    // Converts the window's right edge from device pixels to logical x, where 10000 units span the
    // text extent. The 64-bit product avoids overflow for large widths, and the extent was raised
    // to at least 1 so this cannot divide by zero.
    const int windowEnd = int((int64_t(m_nClientWidth) - m_ptTextOrg.x) * 10000 / extent);
    // Takes off the column's start at 8000 and a margin of 50. When the window does not cut the
    // text area the result is 1950; with an extent of 1000, origin 0 and a client width of 950,
    // the window ends at 9500 and 1450 is left.
    return std::min(10000, windowEnd) - 8000 - 50;
}

// Prints whatever m_szTextLine holds at the current line and moves the counter on by one. Callers
// fill that member first, and the font and text mapping must already be selected, since both the
// measuring and the position depend on them.
void CLbView::PrintParamLine(DeviceContext& dc)
{
    // A line of the text column wider than the column (a long file name, a parameter line in a
    // narrow window) loses characters from its middle, as the recent-file names do, rather
    // than running off the window.
    if (m_bFitToColumn) {
        // The measuring callback asks the device context itself, so the cut follows the font
        // selected at that moment. Only the local copy is shortened; m_szTextLine keeps the full
        // text.
        const std::string shown = platform::CutInTheMiddleToWidth(
            m_szTextLine, ParamColumnWidth(), [&dc](const std::string& t) { return dc.GetTextExtent(t).cx; });
        dc.TextOut(8000, TextLineY(), shown);
    } else {
        dc.TextOut(8000, TextLineY(), m_szTextLine);
    }
    // Advances even when the text is empty or blank, which is how an undated header still takes up
    // its line.
    m_fTextLine += 1.0f;
}

// Sets up font, mapping, colour and alignment for the column and then prints the header and the
// parameters. It does not reset m_fTextLine, so the text begins at whatever line the counter holds
// on entry.
void CLbView::DrawParameterText(DeviceContext& dc)
{
    // An XY plot gets no text column, and leaving here also means m_nLineHeight is not updated.
    if (doc_.m_bXyPlot) return;
    platform::LogFont lf = ToLogFont(g_appSettings.g_fontGraph[3]);
    // Height and width are scaled by the same factor, so the letters keep their proportions at a
    // larger scale.
    lf.height *= m_nFontScale;
    lf.width *= m_nFontScale;
    platform::Font font(lf);
    const platform::Font old = dc.SelectObject(font);
    // Must come before the metrics are read: TextLineY subtracts m_nLineHeight from logical
    // coordinates, so the height has to be measured under this mapping and with the new font
    // selected.
    SelectTextMapping(dc);
    dc.SetTextColor(g_appSettings.g_clrFont[3]);
    dc.SetTextAlign(platform::TA_LEFT);
    platform::TextMetrics tm;
    // If the metrics cannot be read, the previous line height stays in use. This runs before the
    // test of m_bShowParams, so the height is refreshed even when the parameters are hidden.
    if (dc.GetTextMetrics(&tm)) m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (m_bShowParams) {
        // Cutting to the column is switched on only around these two calls. The flag is a member
        // that PrintParamLine reads, so leaving it set would also shorten lines printed later by
        // other callers.
        m_bFitToColumn = true;
        DrawHeader(dc);
        DrawParameters(dc);
        m_bFitToColumn = false;
    }
    // Gives the context its former font back before the local one goes out of scope.
    dc.SelectObject(old);
}

// Prints the date, technique and file name, and must run before DrawParameters because both share
// the running line counter.
void CLbView::DrawHeader(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    // An empty date is still printed as a line, so the technique and file name keep their places
    // whether or not the data are dated.
    m_szTextLine = HeaderDateText(d);
    PrintParamLine(dc);
    // When files are being printed, the technique comes from the displayed set; otherwise it comes
    // from the present set, even though the date above is always that of the displayed set.
    m_szTextLine = "Tech: " + (doc.m_bPrintingFiles ? d.m_strTechAbbrev : doc.m_presentParams.m_strTechAbbrev);
    PrintParamLine(dc);
    // Follows the same switch as the technique line, so that a printed page names the file being
    // printed and not the document's title.
    m_szTextLine = "File: " + (doc.m_bPrintingFiles ? doc.m_strPrintFileName : doc.GetTitle());
    PrintParamLine(dc);
    // Leaves half a line of space between the header and the parameters.
    m_fTextLine += 0.5f;
}

// Prints row `line` of kLines, or nothing if its condition fails. A row with a value reader is
// handled completely by the first branch; the others are built in the switch, where a case either
// fills m_szTextLine and breaks to the shared print at the end, or returns and takes up no line. A
// new special row therefore needs a case here as well as a table entry.
void CLbView::PrintLine(DeviceContext& dc, int line, int index)
{
    // Row 0 is only a placeholder, so it is refused together with numbers past the table.
    if (line < 1 || line > 125) return;
    const CLbDoc& doc = doc_;
    const LineContext c{doc, doc.m_displayedParams, doc.m_presentParams};
    const ParamSet& d = c.d;
    const ParamLine& row = kLines[line];
    if (row.value) {
        // A hidden row returns before the counter moves, so the next line closes up without a gap.
        if (row.shown && !row.shown(c, index)) return;
        // The index is passed on as given; the clamp below protects only the special rows.
        const float v = row.value(d, index);
        m_szTextLine = row.label;
        m_szTextLine += row.text == NumberText::Fixed0   ? FormatFixed(v, 0)
                        : row.text == NumberText::Fixed4 ? FormatFixed(v, 4)
                                                         : FormatValue(v);
        PrintParamLine(dc);
        return;
    }
    // Keeps the array reads of the special rows within the six entries. Case 49 uses the unclamped
    // index, because there it is an exponent and not an array position.
    const int i = std::clamp(index, 0, 5);
    switch (line) {
    case 14: // second-electrode potential
        // Nothing is shown without auxiliary current control, or when the first electrode scan
        // flag is set.
        if (!doc.m_bAuxCurrentControl || d.m_bElectrodeScan[0]) return;
        if (c.p.m_bE2DiffScan) {
            m_szTextLine = "E2 Diff Scan E (V) = " + FormatValue(d.m_fE2Diff);
        } else {
            // DPA and TPA already use m_fStepE[1] for a step of their own, shown by row 82 as
            // Pulse E1 and by row 21 as E2, so their second-electrode potential is taken from
            // m_fSubtEOn instead.
            const bool probePotential = d.m_nTechnique == TECH_DPA || d.m_nTechnique == TECH_TPA;
            m_szTextLine = "2nd E (V) = " + FormatValue(probePotential ? d.m_fSubtEOn : d.m_fStepE[1]);
        }
        break;
    case 29: m_szTextLine = std::string("Init P/N = ") + (d.m_fInitPN != 0 ? "P" : "N"); break;
    case 41: {
        // Values 0 to 11 select a single segment and are shown counting from 1, so 7 prints
        // "Segment = 8". The values 12, 13 and 14 stand for the combined displays.
        const int k = d.m_nDisplayMode;
        if (k == 12) m_szTextLine = "All Sweep Segments";
        else if (k == 13) m_szTextLine = "All Step Segments";
        else if (k == 14) m_szTextLine = "All Segments";
        else m_szTextLine = "Segment = " + FormatValue(float(k + 1));
        break;
    }
    // The index is the negative power of ten: 6 prints 1e-6.
    case 49: m_szTextLine = platform::Format("Sensitivity (A/V) = 1e-%d", index); break;
    case 50: m_szTextLine = platform::Format("i%d (V) = ", i + 1) + FormatValue(d.m_fStepE[i]); break;
    case 51: m_szTextLine = platform::Format("E%d (V) = ", i + 1) + FormatValue(d.m_fStepE[i]); break;
    case 52: m_szTextLine = platform::Format("T%d (s) = ", i + 1) + FormatValue(d.m_fStepT[i]); break;
    // Steps 7 to 12 are kept in the segment arrays, with potentials in m_fSegInitE and times in
    // m_fSegFinalE. Index 0 is therefore labelled E7 here and T7 in the next case.
    case 53: m_szTextLine = platform::Format("E%d (V) = ", i + 7) + FormatValue(d.m_fSegInitE[i]); break;
    case 54: m_szTextLine = platform::Format("T%d (s) = ", i + 7) + FormatValue(d.m_fSegFinalE[i]); break;
    case 55: m_szTextLine = platform::Format("Smpl Width %d (s) = ", i + 1) + FormatValue(d.m_fSegScanRate[i]); break;
    case 70: {
        // The flag only supplies the fallback: modes 0, 1 and 2 each override it, and any other
        // mode leaves the choice to m_bImpedanceFt.
        std::string method = d.m_bImpedanceFt ? "Imp FT" : "Imp SF";
        if (d.m_nImpedanceMode == 0) method = "Imp FT";
        else if (d.m_nImpedanceMode == 1) method = "Imp SF";
        else if (d.m_nImpedanceMode == 2) method = "Imp GS";
        m_szTextLine = method;
        break;
    }
    case 94:
        // Which limit is shown depends on the document's stop mode, not on the parameter set; a
        // mode other than 0 or 1 prints no line.
        if (doc.m_nStopMode == 0) m_szTextLine = "End i Ratio (%) = " + FormatValue(d.m_fEndCurrentRatio);
        else if (doc.m_nStopMode == 1) m_szTextLine = "End i Level (A) = " + FormatValue(d.m_fEndCurrentLevel);
        else return;
        break;
    case 114:
        // Whether the sensitivity is automatic is read from the present set, while the number
        // printed otherwise is the displayed set's.
        if (c.p.m_bAutoSensitivity) m_szTextLine = "Auto Sens";
        else m_szTextLine = "Sensitivity (A/V) = " + FormatValue(d.m_fSensitivity);
        break;
    case 115:
        if (!doc.m_bAuxCurrentControl) return;
        // The same slow-scan limit as the SensUnlessSlowAuto rule, so for CV and LSV an automatic
        // run at 0.01 V/s or below shows neither sensitivity line.
        if (d.m_fScanRate < 0.0100001f && d.m_bAutoSensitivity) return;
        m_szTextLine = "Sens 2 (A/V) = " + FormatValue(d.m_fSensitivity2);
        break;
    case 116:
        // Indexes up to 11 are current ranges in A/V; from 12 on they are charge ranges in C/V.
        if (d.m_nSensIndex <= 11) {
            m_szTextLine = "Sensitivity (A/V) = " + FormatValue(d.m_fSensitivity);
        } else {
            static const float kChargeSens[] = {1e-6f, 1e-7f, 1e-8f, 1e-9f};
            const int k = d.m_nSensIndex - 12;
            // Index 12 gives 1e-6 and index 13 gives k = 1, hence 1e-7. Past index 15 the table
            // ends and 1e-6 is printed.
            m_szTextLine = "Sensitivity (C/V) = " + FormatValue(k < 4 ? kChargeSens[k] : 1e-6f);
        }
        break;
    case 117:
        if (!ModelOfSeries(doc.m_nModel, "Qz") || !d.m_bQcm) return;
        // Shows the change from the initial frequency, rounded to whole hertz, not the absolute
        // frequency.
        m_szTextLine = platform::Format("QCM f0 (Hz) = %.0f", double(d.m_fQcmFreq - d.m_fQcmInitFreq));
        break;
    case 123:
        // The value indexes the three letters of "XYZ", so anything outside 0 to 2 has to be
        // refused first.
        if (d.m_nScanDirection < 0 || d.m_nScanDirection > 2) return;
        m_szTextLine = std::string("Scan Direction = ") + "XYZ"[d.m_nScanDirection];
        break;
    case 125: m_szTextLine = c.p.m_nLongMove ? "Long Move = Y" : "Long Move = X"; break;
    // Rows 42 to 48 end up here if they are requested without a value; they are printed through
    // PrintArgumentLine.
    default: return;
    }
    PrintParamLine(dc);
}

// For rows whose label is shared by the substrate and probe sections while the number comes from a
// different field in each, so no single reader in the table could serve them.
void CLbView::PrintArgumentLine(DeviceContext& dc, int line, float value)
{
    // The upper limit matters: row 49 has no label, and building a std::string from a null pointer
    // is undefined.
    if (line < 42 || line > 48) return;
    m_szTextLine = std::string(kLines[line].label) + FormatValue(value);
    PrintParamLine(dc);
}

// Prints up to two independent sections for TECH_SISECM. The present set's m_nScanDirection
// chooses sweep or step for the substrate, and the document's m_nSmplChannel does so for the
// probe; any other value omits that section. The numbers come from the displayed set, with entry 0
// of the segment arrays for the substrate and entry 1 for the probe.
void CLbView::DrawSubstrateAndProbe(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const auto text = [&](const char* t) {
        m_szTextLine = t;
        PrintParamLine(dc);
    };
    // Row 49 prints its index as a negative power of ten, so the stored index is raised by one:
    // index 5 becomes 1e-6.
    const auto sens = [&](int index) { PrintLine(dc, 49, index + 1); };
    switch (doc.m_presentParams.m_nScanDirection) {
    case 0:
        text("Substrate Sweep:");
        PrintArgumentLine(dc, 42, d.m_fSegInitE[0]);
        PrintArgumentLine(dc, 43, d.m_fSegFinalE[0]);
        PrintArgumentLine(dc, 44, d.m_fSegScanRate[0]);
        PrintArgumentLine(dc, 45, d.m_fSampleInterval);
        PrintArgumentLine(dc, 46, d.m_fSegments);
        PrintArgumentLine(dc, 48, d.m_fQuietTime);
        sens(d.m_nSensIndex);
        break;
    case 1:
        text("Substrate Step:");
        PrintArgumentLine(dc, 42, d.m_fSegInitE[0]);
        PrintArgumentLine(dc, 43, d.m_fSegFinalE[0]);
        PrintArgumentLine(dc, 47, d.m_fPulseWidth);
        // A step takes its sampling interval from m_fStepT[0], whereas the sweep above uses
        // m_fSampleInterval under the same label.
        PrintArgumentLine(dc, 45, d.m_fStepT[0]);
        PrintArgumentLine(dc, 46, d.m_fSegments);
        PrintArgumentLine(dc, 48, d.m_fQuietTime);
        sens(d.m_nSensIndex);
        break;
    default: break;
    }
    switch (doc.m_nSmplChannel) {
    case 0:
        // A single space shows nothing but still advances the counter, which sets the probe sweep
        // apart from the substrate lines.
        text(" ");
        text("Probe Sweep:");
        PrintArgumentLine(dc, 42, d.m_fSegInitE[1]);
        PrintArgumentLine(dc, 43, d.m_fSegFinalE[1]);
        PrintArgumentLine(dc, 44, d.m_fSegScanRate[1]);
        PrintArgumentLine(dc, 45, d.m_fSampleWidth);
        // The probe has its segment count in m_fCycles[6] and its quiet time in m_fRunTime, fields
        // that other techniques show as impedance cycles and run time.
        PrintArgumentLine(dc, 46, d.m_fCycles[6]);
        PrintArgumentLine(dc, 48, d.m_fRunTime);
        sens(d.m_nSensIndex2);
        break;
    case 1:
        text("Probe Step:");
        PrintArgumentLine(dc, 42, d.m_fSegInitE[1]);
        PrintArgumentLine(dc, 43, d.m_fSegFinalE[1]);
        PrintArgumentLine(dc, 47, d.m_fPulseWidth2);
        PrintArgumentLine(dc, 45, d.m_fStepT[1]);
        PrintArgumentLine(dc, 46, d.m_fCycles[6]);
        PrintArgumentLine(dc, 48, d.m_fRunTime);
        sens(d.m_nSensIndex2);
        break;
    default: break;
    }
}

// Chooses the lines for the displayed technique: a fixed list from kOrders if there is one,
// otherwise one of the branches for techniques whose lines depend on the model, the display mode
// or the number of steps in use. A technique matching none of them gets only the resistance lines
// at the end.
void CLbView::DrawParameters(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    const TechniqueId tech = d.m_nTechnique;
    const auto ruleHolds = [&](OrderRule rule) {
        switch (rule) {
        case R::None: return true;
        // The limit lies just above 0.01 so that a rate of exactly 0.01 V/s, as stored in a float,
        // counts as slow. At that rate an automatic sensitivity is left out, while at 0.05 the
        // line is shown.
        case R::SensUnlessSlowAuto: return d.m_fScanRate > 0.0100001f || d.m_bAutoSensitivity == 0;
        // The count is kept as a float, so the limit sits between 1 and 2: a single cycle is
        // hidden and two are shown.
        case R::MoreThanOneCycle: return d.m_fSegments > 1.1f;
        case R::NotDtSeries: return !ModelOfSeries(doc.m_nModel, "Dt");
        case R::PlotKind1: return d.m_nDisplayMode == 1;
        case R::WkSeries: return ModelOfSeries(doc.m_nModel, "Wk");
        case R::NoiseModeNot1: return d.m_nEcnMode != 1;
        }
        return true;
    };
    // Prints several rows with one index, which is how a group of rows is repeated for each step
    // or segment.
    const auto lines = [&](std::initializer_list<int> list, int index = 0) {
        for (int line : list) PrintLine(dc, line, index);
    };

    if (const TechniqueOrder* order = FindOrder(tech)) {
        for (const OrderEntry& e : order->lines)
            if (ruleHolds(e.rule)) PrintLine(dc, e.line, 0);
        // SECM mode 3, read from the present set, adds the frequency and amplitude after the
        // regular list.
        if ((tech == TECH_SECM || tech == TECH_PSC) && p.m_nSecmMode == 3) lines({73, 71});
    } else if (tech == TECH_IMP) {
        // The rows' own conditions still trim this list. With a low frequency of 0.05 Hz and a
        // high one of 100000 Hz, rows 110 and 111 appear because 0.05 is below 1 and 0.1, but row
        // 112 does not because 0.05 is not below 0.01.
        if (ModelNamed(doc.m_nModel, "Lx00")) lines({1, 106, 107, 71, 61, 102, 103, 64, 108, 109, 110, 111, 112, 113});
        else lines({1, 106, 107, 70, 71, 61, 102, 103, 64, 110, 111, 112, 113});
    } else if (tech == TECH_SSF) {
        const int k = d.m_nDisplayMode;
        // Sweep and step segments alternate: mode 6 shows sweep entry 6 / 2 = 3, and mode 7 shows
        // step entry (7 - 1) / 2 = 3. The combined displays from 12 up skip these details and
        // print only the common lines below.
        if (k >= 0 && k < 12) {
            if (k % 2 == 0) lines({35, 36, 37, 58}, k / 2);
            else lines({38, 39, 40}, (k - 1) / 2);
        }
        lines({61, 64, 114, 41});
    } else if (tech == TECH_STEP || tech == TECH_SSTEP || tech == TECH_ISTEP || tech == TECH_IPAD) {
        for (int i = 0; i < 6; ++i) {
            // A step without a positive time is unused and skipped. The remaining steps keep their
            // own numbers, so if the second is unused the list goes from E1 to E3. Written as a
            // negation, the test also skips a time that is not a number.
            if (!(d.m_fStepT[i] > 0)) continue;
            // ISTEP keeps currents in the same array that holds potentials for the others, so only
            // the label changes, from E to i.
            lines({tech == TECH_ISTEP ? 50 : 51, 52}, i);
            // The sample width follows every second step, at i = 1, 3 and 5, and is labelled with
            // that step's number: 2, 4 or 6.
            if (tech == TECH_SSTEP && i % 2 == 1) PrintLine(dc, 55, i);
        }
        // Only STEP continues with steps 7 to 12. Their times are in m_fSegFinalE, so that array
        // decides here which steps are in use.
        if (tech == TECH_STEP)
            for (int i = 0; i < 6; ++i)
                if (d.m_fSegFinalE[i] > 0) lines({53, 54}, i);
        if (tech == TECH_STEP) lines({56, 59, 61, 64, 114});
        else if (tech == TECH_ISTEP) lines({56, 3, 10, 59, 61});
        else lines({56, 61, 64, 114});
    } else if (tech == TECH_SISECM) {
        DrawSubstrateAndProbe(dc);
    }

    // A compensation of 1 ohm or less is treated as none. The uncompensated resistance depends on
    // this test too, so it appears only beneath a printed Comp R line and only when the
    // compensation is automatic.
    if (d.m_fIrCompR > 1.0f) {
        m_szTextLine = "Comp R (ohm) = " + FormatValue(d.m_fIrCompR);
        PrintParamLine(dc);
        if (doc.m_bIrAutomatic) {
            m_szTextLine = "UC R (ohm) = " + FormatValue(d.m_fIrCompDiffR);
            PrintParamLine(dc);
        }
    }
    // The half-line gap is added even when no line was printed, so text that continues from this
    // counter starts a little lower.
    m_fTextLine += 0.5f;
}

} // namespace qrx

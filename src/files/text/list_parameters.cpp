// The listing's parameter section: one line per parameter of the technique, in the order of
// the technique's sequence, then the iR compensation lines and an empty line.
//
// Every plain line kind is one row of kLines (label, value, number form, condition); the
// sequences of line kinds per technique are kSequences. The kinds whose text is chosen by a
// switch, and the blocks of the step techniques, are built in code.
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "files/text/list_data.h"
#include "link/protocol_constants.h"
#include "platform/text/format.h"

namespace qrx {

namespace {

using L = CListData;

// Selects how WriteParamKind turns a value into text: Value goes through FormatValue, while Fixed0
// and Fixed4 go through FormatFixedDigits with 0 or 4 digits. The forms are tested one by one
// there and everything else falls to FormatValue, so a new form needs its own test.
enum class Form { Value, Fixed0, Fixed4 };

// One row of kLines. The value and condition are plain function pointers that take the listing as
// an argument, so a row keeps no state and the same table serves every listing.
struct LineKind {
    const char* label; // nullptr: a kind built in code
    // Null in kSpecial rows, so it may be called only after label has been found non-null, which
    // is the order WriteParamKind keeps.
    float (*value)(const L& l);
    Form form;
    bool (*shown)(const L& l); // nullptr: always
};

// The second electrode's potential the run applied, where the technique keeps it.
float SecondElectrodeE(const L& l)
{
    // The choice of field is left to SecondElectrodeEField, so the printed value and that public
    // answer cannot drift apart. Technique 18 gives m_fSubtEOn, 27 gives m_fE2, and 0 gives
    // m_fStepE[1].
    switch (SecondElectrodeEField(l.m_iTechnique)) {
    case SecondEField::SubtEOn: return l.m_set.m_fSubtEOn;
    case SecondEField::E2: return l.m_set.m_fE2;
    // Leaves the switch for the final return, which also gives the function a result for a value
    // outside the three enumerators.
    case SecondEField::StepE2: break;
    }
    // StepE2 means the second element of m_fStepE, not the separate array m_fStepE2 that the step
    // blocks read.
    return l.m_fStepE[1];
}

// Builds the value function of a row. The unary plus converts the captureless lambda to a function
// pointer, so expr may use just l, d and names visible at namespace scope. The void cast keeps
// rows that read l alone from raising an unused-variable warning. A comma outside parentheses in
// expr would split the macro argument.
#define V(expr)                                                                                                        \
    +[](const L& l) -> float {                                                                                         \
        const ParamSet& d = l.m_set;                                                                                   \
        (void)d;                                                                                                       \
        return (expr);                                                                                                 \
    }
// The same construction as V with a bool result, used for the condition of a row.
#define C(expr)                                                                                                        \
    +[](const L& l) -> bool {                                                                                          \
        const ParamSet& d = l.m_set;                                                                                   \
        (void)d;                                                                                                       \
        return (expr);                                                                                                 \
    }

// Fills the slots of kinds built in code, so that a kind number stays equal to its index in
// kLines. The null label sends WriteParamKind to its switch.
constexpr LineKind kSpecial{nullptr, nullptr, Form::Value, nullptr};

// Line kinds 1 to 105; entry 0 is unused.
const LineKind kLines[106] = {
    kSpecial,
    /*1*/ {"Init E (V) = ", V(d.m_fInitE), Form::Value, nullptr},
    /*2*/ {"High E (V) = ", V(d.m_fHighE), Form::Value, nullptr},
    /*3*/ {"High E Limit (V) = ", V(d.m_fHighE), Form::Value, nullptr},
    /*4*/ {"High E Hold Time (s) = ", V(l.m_fStepTime[2]), Form::Value, C(l.m_fStepTime[2] != 0.0f)},
    /*5*/ {"Low E Hold Time (s) = ", V(l.m_fStepTime[3]), Form::Value, C(l.m_fStepTime[3] != 0.0f)},
    /*6*/ {"Cathodic Time (s) = ", V(l.m_fStepTime[0]), Form::Value, nullptr},
    /*7*/ {"Anodic Time (s) = ", V(l.m_fStepTime[1]), Form::Value, nullptr},
    /*8*/ kSpecial, // current switching polarity
    /*9*/ {"Low E (V) = ", V(d.m_fLowE), Form::Value, nullptr},
    /*10*/ {"Final E (V) = ", V(d.m_fFinalE), Form::Value, C(d.m_bFinalE != 0)},
    /*11*/ {"2nd E (V) = ", V(SecondElectrodeE(l)), Form::Value, C(d.m_bSecondChannel != 0 && l.m_iE2Mode == 0)},
    /*12*/ {"2nd E (V) = ", V(SecondElectrodeE(l)), Form::Value, C(d.m_bSecondChannel != 0 && l.m_iE2Mode == 0)},
    /*13*/ {"Probe E (V) = ", V(d.m_fProbeE), Form::Value, nullptr},
    /*14*/ {"Probe E On (V) = ", V(d.m_fProbeEOn), Form::Value, nullptr},
    /*15*/ {"Subt. E (V) = ", V(d.m_fSubtE), Form::Value, C(d.m_bElectrodeOn[1] != 0)},
    /*16*/ {"Subt. E On (V) = ", V(d.m_fSubtEOn), Form::Value, C(d.m_bElectrodeOn[1] != 0)},
    /*17*/ {"Low E Limit (V) = ", V(d.m_fLowE), Form::Value, nullptr},
    /*18*/ {"Final E (V) = ", V(d.m_fFinalE), Form::Value, nullptr},
    /*19*/ {"Center E (V) = ", V(d.m_fCenterE), Form::Fixed4, C(d.m_bCenterAtOcp != 0)},
    /*20*/ {"Open Circuit E (V) = ", V(d.m_fCenterE), Form::Fixed4, C(d.m_nEcnMode != 0)},
    /*21*/ {"E1 (V) = ", V(l.m_fStepE[0]), Form::Value, C(l.m_fStepTime[0] >= 0.0099f)},
    /*22*/ {"t1 (s) = ", V(l.m_fStepTime[0]), Form::Value, C(l.m_fStepTime[0] >= 0.0099f)},
    /*23*/ {"E2 (V) = ", V(l.m_fStepE[1]), Form::Value, C(l.m_fStepTime[1] >= 0.0099f)},
    /*24*/ {"t2 (s) = ", V(l.m_fStepTime[1]), Form::Value, C(l.m_fStepTime[1] >= 0.0099f)},
    /*25*/ {"E3 (V) = ", V(l.m_fStepE[2]), Form::Value, nullptr},
    /*26*/ {"t3 (s) = ", V(l.m_fStepTime[2]), Form::Value, nullptr},
    /*27*/ {"Te On (s) = ", V(l.m_fStepTime[0]), Form::Value, nullptr},
    /*28*/ {"Te Off (s) = ", V(l.m_fStepTime[1]), Form::Value, nullptr},
    /*29*/ {"T Sonic (s) = ", V(l.m_fStepTime[2]), Form::Value, nullptr},
    /*30*/ {"Incr E (V) = ", V(d.m_fIncrE), Form::Value, nullptr},
    /*31*/ kSpecial, // initial polarity
    /*32*/ {"Scan Rate (V/s) = ", V(d.m_fScanRate), Form::Value, nullptr},
    /*33*/ {"Scan Rate (A/s) = ", V(d.m_fScanRate), Form::Value, nullptr},
    /*34*/ {"Total Data Points = ", V(d.m_fTolerance), Form::Fixed0, nullptr},
    /*35*/ {"Data Points per Sine = ", V(d.m_fRunTime), Form::Fixed0, nullptr},
    /*36*/ {"Segment = ", V(d.m_fSegments), Form::Value, nullptr},
    /*37*/ {"Cycle = ", V(d.m_fSegments), Form::Value, nullptr},
    /*38*/ {"Step = ", V(d.m_fSegments), Form::Value, nullptr},
    /*39*/ {"Sample Interval (V) = ", V(d.m_fSampleInterval), Form::Value, nullptr},
    /*40*/ {"Sample Interval (s) = ", V(d.m_fSampleInterval), Form::Value, nullptr},
    /*41*/ {"Data Storage Interval (s) = ", V(d.m_fSampleInterval), Form::Value, nullptr},
    /*42*/ {"RDE Rate (rpm) = ", V(d.m_fRdeRate), Form::Value, C(d.m_bRotateDuringRun != 0 && d.m_fRdeRate >= 10.0f)},
    /*43*/ {"RDE Rate (rpm) = ", V(d.m_fRdeRate), Form::Value, nullptr},
    /*44*/ kSpecial, // preconditioning block
    /*45*/ {"Hold Time at Ef (sec) = ", V(d.m_fHoldTime), Form::Value, nullptr},
    /*46*/ {"Quiet Time (sec) = ", V(d.m_fQuietTime), Form::Value, nullptr},
    /*47*/ {"Sample Width (sec) = ", V(d.m_fSampleWidth), Form::Value, nullptr},
    /*48*/ {"Pulse Width (sec) = ", V(d.m_fPulseWidth), Form::Value, nullptr},
    /*49*/ {"1st Pulse Width (sec) = ", V(d.m_fPulseWidth), Form::Value, nullptr},
    /*50*/ {"2nd Pulse Width (sec) = ", V(d.m_fPulseWidth2), Form::Value, nullptr},
    /*51*/ {"Pulse Period (sec) = ", V(d.m_fPulsePeriod), Form::Value, nullptr},
    /*52*/ {"Step Period (sec) = ", V(d.m_fPulsePeriod), Form::Value, nullptr},
    /*53*/ {"Sample Period (sec) = ", V(d.m_fPulsePeriod), Form::Value, nullptr},
    /*54*/ kSpecial, // impedance method
    /*55*/ {"Amplitude (V) = ", V(d.m_fAmplitude), Form::Value, nullptr},
    /*56*/ {"Modul Amplitude (rpm) = ", V(d.m_fAmplitude), Form::Value, nullptr},
    /*57*/ {"Frequency (Hz) = ", V(d.m_fFrequency), Form::Value, nullptr},
    /*58*/ {"Modul Frequency (Hz) = ", V(d.m_fFrequency), Form::Value, nullptr},
    /*59*/ {"Phase (deg) = ", V(d.m_fPhase), Form::Value, nullptr},
    /*60*/ {"Clean E (V) = ", V(l.m_fStepE[0]), Form::Value, nullptr},
    /*61*/ {"Clean T (sec) = ", V(l.m_fStepTime[0]), Form::Value, nullptr},
    /*62*/ {"Clean E1 (V) = ", V(l.m_fStepE[0]), Form::Value, nullptr},
    /*63*/ {"Clean T1 (s) = ", V(l.m_fStepTime[0]), Form::Value, nullptr},
    /*64*/ {"Clean E2 (V) = ", V(l.m_fStepE[3]), Form::Value, nullptr},
    /*65*/ {"Clean T2 (s) = ", V(l.m_fStepTime[3]), Form::Value, nullptr},
    /*66*/ {"Pulse E1 (V) = ", V(l.m_fStepE[1]), Form::Value, nullptr},
    /*67*/ {"Pulse T1 (s) = ", V(l.m_fStepTime[1]), Form::Value, nullptr},
    /*68*/ {"Pulse E2 (V) = ", V(l.m_fStepE[2]), Form::Value, nullptr},
    /*69*/ {"Pulse T2 (s) = ", V(l.m_fStepTime[2]), Form::Value, nullptr},
    /*70*/ {"Pulse E3 (V) = ", V(l.m_fStepE[4]), Form::Value, nullptr},
    /*71*/ {"Pulse T3 (s) = ", V(l.m_fStepTime[4]), Form::Value, nullptr},
    /*72*/ {"Pulse E4 (V) = ", V(l.m_fStepE[5]), Form::Value, nullptr},
    /*73*/ {"Pulse T4 (s) = ", V(l.m_fStepTime[5]), Form::Value, nullptr},
    /*74*/ {"Run Time (sec) = ", V(d.m_fRunTime), Form::Value, nullptr},
    /*75*/ {"End Current Ratio (%) = ", V(d.m_fEndCurrentRatio), Form::Value, nullptr},
    /*76*/ kSpecial, // end condition
    /*77*/ {"Preelectrolysis E (V) = ", V(d.m_fPreelecE), Form::Value, C(d.m_fHoldTime >= 0.00001f)},
    /*78*/ {"Preelectrolysis Time (s) = ", V(d.m_fHoldTime), Form::Value, C(d.m_fHoldTime >= 0.00001f)},
    /*79*/ {"Current (A) = ", V(d.m_fCurrent), Form::Value, nullptr},
    /*80*/ {"Cathodic Current (A) = ", V(d.m_fCurrent), Form::Value, nullptr},
    /*81*/ {"Anodic Current (A) = ", V(d.m_fCurrent2), Form::Value, nullptr},
    /*82*/ {"Initial Current (A) = ", V(d.m_fCurrent), Form::Value, nullptr},
    /*83*/ {"Final Current (A) = ", V(d.m_fCurrent2), Form::Value, nullptr},
    /*84*/
    {"Deposition E (V) = ", V(d.m_fDepositionE), Form::Value,
     C(l.m_bStripping != 0 && d.m_bDepositionE != 0 && d.m_fDepositionTime >= 0.000001f)},
    /*85*/ kSpecial, // deposition time and charge
    /*86*/ {"High Frequency (Hz) = ", V(d.m_fHighFreq), Form::Value, nullptr},
    /*87*/ {"Low Frequency (Hz) = ", V(d.m_fLowFreq), Form::Value, nullptr},
    /*88*/ {"Meas Time (sec) = ", V(d.m_fMeasTime), Form::Value, C(d.m_fHighFreq > 10.0f)},
    /*89*/ {"Cycles (1-10Hz) = ", V(d.m_fCycles[5]), Form::Value, C(d.m_fLowFreq<10.0f && d.m_fHighFreq> 1.0f)},
    /*90*/ {"Cycles (.1-1Hz) = ", V(d.m_fCycles[6]), Form::Value, C(d.m_fLowFreq<1.0f && d.m_fHighFreq> 0.1f)},
    /*91*/
    {"Cycles (.01-.1Hz) = ", V(d.m_fCycles[7]), Form::Value, C(d.m_fLowFreq<0.1f && d.m_fHighFreq> 0.01f)},
    /*92*/
    {"Cycles (.001-.01Hz) = ", V(d.m_fCycles[8]), Form::Value, C(d.m_fLowFreq<0.01f && d.m_fHighFreq> 0.001f)},
    /*93*/ {"Cycles (.0001-.001Hz) = ", V(d.m_fCycles[9]), Form::Value, C(d.m_fLowFreq < 0.001f)},
    /*94*/ {"Cycles (.00001-.0001Hz) = ", V(d.m_fCycles[10]), Form::Value, C(d.m_fLowFreq < 0.0001f)},
    /*95*/ kSpecial, // sensitivity or auto sensitivity
    /*96*/ kSpecial, // sensitivity with the charge ranges
    /*97*/ kSpecial, // second sensitivity
    /*98*/ {"Max Incr (um) = ", V(d.m_fMaxIncr), Form::Value, nullptr},
    /*99*/ {"X Distance (um) = ", V(d.m_fXDistance), Form::Value, nullptr},
    /*100*/ {"Y Distance (um) = ", V(d.m_fYDistance), Form::Value, nullptr},
    /*101*/ {"Incr. Dist. (um) = ", V(d.m_fIncrDist), Form::Value, nullptr},
    /*102*/ {"Incr. Time (s) = ", V(d.m_fIncrTime), Form::Value, nullptr},
    /*103*/ kSpecial, // scan direction
    /*104*/ {"Withdraw Dist (um) = ", V(d.m_fWithdrawDist), Form::Value, nullptr},
    /*105*/ kSpecial, // long move
};

#undef V
#undef C

// Conditions a technique's sequence adds to one of its lines.
enum class Rule {
    None,
    // Drops the sensitivity line when auto sensitivity is on and the scan rate is at most
    // 0.0100001. The small excess over 0.01 makes a float that holds 0.01 count as slow.
    SensUnlessSlowAuto,
    MoreThanOneSegment,
    // Holds for an unknown model too, since ModelInSeries answers false for it.
    NotDtSeries,
    // This and QzSeries also require a model number of at most 98. A name has one prefix, so at
    // most one of the two entries for kind 79 in technique 16 writes its line.
    WkSeries,
    QzSeries,
    NoiseNot1,
    ImageKind3
};

// One line of a sequence. The rule is tested first by WriteParameters; the kind's own condition in
// kLines is tested afterwards by WriteParamKind, and both must pass for the line to appear.
struct Entry {
    int kind;
    // The default lets an entry such as {1} stand for a line without an added rule.
    Rule rule = Rule::None;
};

// The list member refers to an array it does not own. For kSequences that array lives as long as
// the table, which has static storage; a Sequence copied out of a local one would be left pointing
// at a dead array.
struct Sequence {
    int32_t technique;
    std::initializer_list<Entry> lines;
};

using R = Rule;

// The techniques whose lines are a fixed sequence; the step techniques, impedance and the
// surface interrogation are built in code.
const Sequence kSequences[] = {
    {0, {{1}, {2}, {9}, {10}, {31}, {32}, {36}, {39}, {42}, {44}, {46}, {95, R::SensUnlessSlowAuto}, {11}, {97}}},
    {1, {{1}, {18}, {19}, {32}, {39}, {42}, {84}, {85}, {44}, {46}, {95, R::SensUnlessSlowAuto}, {11}, {97}}},
    {2, {{1}, {18}, {30}, {36, R::MoreThanOneSegment}, {47}, {52}, {42}, {84}, {85}, {44}, {46}, {95}, {11}, {97}}},
    {3, {{1}, {18}, {36}, {45}, {32}, {42}, {44}, {46}}},
    {4, {{1}, {2}, {9}, {31}, {38}, {48}, {40}, {42}, {44}, {46}, {95}, {11}, {97}}},
    {5, {{1}, {18}, {38}, {48}, {40}, {42}, {44}, {46}, {96}}},
    {6, {{1}, {18}, {30}, {55}, {48}, {47, R::NotDtSeries}, {51}, {42}, {84}, {85}, {44}, {46}, {95}, {11}, {97}}},
    {7, {{1}, {18}, {30}, {48}, {47, R::NotDtSeries}, {51}, {42}, {44}, {46}, {95}, {11}, {97}}},
    {8, {{1}, {18}, {30}, {55}, {57}, {42}, {84}, {85}, {44}, {46}, {95}, {11}, {97}}},
    {9, {{1}, {18}, {30}, {55}, {57}, {53}, {42}, {84}, {85}, {44}, {46}, {95}}},
    {10, {{1}, {18}, {30}, {55}, {57}, {53}, {42}, {84}, {85}, {44}, {46}, {95}}},
    {11, {{1}, {40}, {74}, {42}, {44}, {46}, {95}, {11}, {97}}},
    {12, {{1}, {75}, {41}, {77}, {78}, {44}}},
    {13, {{1}, {18}, {30}, {43}, {58}, {56}, {37}, {44}, {46}, {95}}},
    {15, {{80}, {81}, {31}, {41}, {3}, {4}, {17}, {5}, {6}, {7}, {8}, {36}, {42}}},
    {16, {{84}, {85}, {18}, {79, R::WkSeries}, {79, R::QzSeries}, {42}, {44}, {46}}},
    {17, {{1}, {55}, {57}, {40}, {74}, {44}, {46}}},
    {18, {{60}, {61}, {66}, {67}, {68}, {69}, {74}, {1}, {46}, {95}, {12}, {97}}},
    {19, {{21}, {22}, {23}, {24}, {25}, {26}, {30}, {1}, {18}, {74}, {46}, {95}, {12}, {97}}},
    {20, {{62}, {63}, {66}, {67}, {68}, {69}, {64}, {65}, {70}, {71}, {72}, {73}, {74}, {1}, {46}, {95}}},
    {21, {{82}, {83}, {33}, {41}, {3}, {17}, {42}}},
    {22,
     {{1}, {18}, {30}, {55}, {49}, {50}, {47, R::NotDtSeries}, {51}, {42}, {84}, {85}, {44}, {46}, {95}, {11}, {97}}},
    {23,
     {{13},
      {95},
      {15},
      {97},
      {99},
      {100},
      {101},
      {102},
      {105},
      {76},
      {98},
      {46},
      {57, R::ImageKind3},
      {55, R::ImageKind3}}},
    {24, {{13}, {95}, {15}, {76}, {98}, {104}, {46}}},
    {25, {{13}, {15}, {95}, {99}, {101}, {102}, {103}, {46}, {57, R::ImageKind3}, {55, R::ImageKind3}}},
    {26, {{74}}},
    {28, {{1}, {18}, {30}, {57}, {55}, {44}, {46}}},
    {30, {{40}, {74}}},
    {34, {{13}, {14}, {95}, {15}, {16}, {99}, {100}, {101}, {102}, {105}, {76}, {98}, {104}, {46}}},
    {35, {}},
    {36, {{79}, {27}, {28}, {29}, {37}}},
    {37, {{20}, {40}, {74}, {95, R::NoiseNot1}}},
    {38, {{39}, {57}, {59}, {95}}},
    {40, {{55}, {57}, {40}, {53}, {95}}},
    {41, {{1}, {18}, {57}, {55}, {34}, {35}, {36}, {42}, {84}, {85}, {46}, {95}}},
    {42, {{13}, {15}, {46}, {39}, {46}, {79}, {98}, {95}}},
    {43, {{80}, {81}, {31}, {41}, {3}, {4}, {17}, {5}, {6}, {7}, {8}, {36}, {42}}},
    {44, {{1}, {40}, {74}, {57}, {55}, {46}, {95}}},
};

// Returns a pointer into the static table, so the caller does not own it. A null result means
// there is no row: techniques 14, 27, 29, 31, 32, 33 and 39, and unknown numbers. Technique 35
// differs, as it has a row with no lines and therefore gives a non-null result.
const Sequence* FindSequence(int32_t technique)
{
    for (const Sequence& s : kSequences)
        if (s.technique == technique) return &s;
    return nullptr;
}

// The lines that follow the blocks of sweep-step functions and of multi-potential steps.
constexpr std::initializer_list<int> kSweepStepTail = {42, 46, 95, 12, 97};
// Read both by WriteParameters, which prints these lines, and by SequenceHolds, which answers
// questions about them. Changing the list here changes both together.
constexpr std::initializer_list<int> kMultiStepTail = {37, 40, 42, 46, 95, 12, 97};

// Whether a technique's listing may hold line kind `kind`: in its fixed sequence, or in the
// lines after the blocks built in code.
bool SequenceHolds(int32_t technique, int kind)
{
    const auto holds = [kind](std::initializer_list<int> kinds) {
        for (const int k : kinds)
            if (k == kind) return true;
        return false;
    };
    // Techniques 27 and 29 have no row in kSequences, so without these two tests the search below
    // would answer false although both tails hold kind 12.
    if (technique == 27) return holds(kSweepStepTail);
    if (technique == 29) return holds(kMultiStepTail);
    const Sequence* s = FindSequence(technique);
    // Techniques 14, 31, 32, 33 and 39 end here as well. None of the lines written for them in
    // code is of kind 11 or 12, the kinds that ListsSecondElectrodeE asks about.
    if (!s) return false;
    // Rules and row conditions are ignored: the answer concerns the technique, not whether the
    // present data set prints the line.
    for (const Entry& e : s->lines)
        if (e.kind == kind) return true;
    return false;
}

// The model's name when it is one of series `series` ("Dt", "Wk", "Qz", "Lx"), with its
// two-digit number in `number`; false for another series or an unknown model.
bool ModelInSeries(int model, std::string_view series, int* number = nullptr)
{
    const InstrumentModel* m = FindModelByNumber(model);
    // substr shortens its count to the name's length, so a name shorter than the prefix simply
    // compares unequal. On this path number is left untouched.
    if (!m || m->name.substr(0, series.size()) != series) return false;
    // The matched prefix guarantees that the name is long enough for this substr. The copy into a
    // std::string supplies the terminator atoi needs. A suffix that does not start with a number
    // gives 0.
    if (number) *number = std::atoi(std::string(m->name.substr(series.size())).c_str());
    return true;
}

// Compares the whole name, unlike ModelInSeries, which compares a prefix. An unknown model gives
// false.
bool ModelNamed(int model, std::string_view name)
{
    const InstrumentModel* m = FindModelByNumber(model);
    return m && m->name == name;
}

} // namespace

// The default also covers techniques that list no second potential at all, so the result alone
// does not tell whether such a line exists; ListsSecondElectrodeE answers that.
SecondEField SecondElectrodeEField(int32_t technique)
{
    switch (technique) {
    case 18:
    case 19: return SecondEField::SubtEOn;
    case 27:
    case 29: return SecondEField::E2;
    default: return SecondEField::StepE2;
    }
}

// Kinds 11 and 12 have the same label, value and condition, and sequences use one or the other:
// technique 0 has 11, technique 18 has 12. A true result still leaves the line subject to
// m_bSecondChannel and m_iE2Mode == 0 when it is printed.
bool ListsSecondElectrodeE(int32_t technique) { return SequenceHolds(technique, 11) || SequenceHolds(technique, 12); }

// Assembles the line in the member m_szLine, which EmitLine takes no argument for, so earlier
// contents are overwritten. The label is copied at once, which is why callers may pass the c_str()
// of a temporary. It must not be null.
void CListData::ParamLine(const char* label, float value)
{
    m_szLine = label;
    m_szLine += FormatValue(value);
    EmitLine();
}

// For lines without a formatted value. An empty text produces the empty lines that separate blocks
// and end the section.
void CListData::ParamText(const std::string& text)
{
    m_szLine = text;
    EmitLine();
}

// Writes the line or lines of one kind, or nothing when a condition fails. Rows with a label are
// handled wholly from kLines; the others go to the switch, where one kind may give several lines,
// as 44 does with up to six.
void CListData::WriteParamKind(int kind)
{
    // Keeps the index within the 106 entries of kLines and off the unused entry 0.
    if (kind < 1 || kind > 105) return;
    const ParamSet& d = m_set;
    const LineKind& k = kLines[kind];
    if (k.label) {
        // A failed condition drops the whole line, label included. Kind 42 with m_bRotateDuringRun
        // set and a rate of 5 writes nothing, because the rate must be at least 10.
        if (k.shown && !k.shown(*this)) return;
        const float v = k.value(*this);
        m_szLine = k.label;
        m_szLine += k.form == Form::Fixed0   ? FormatFixedDigits(v, 0)
                    : k.form == Form::Fixed4 ? FormatFixedDigits(v, 4)
                                             : FormatValue(v);
        EmitLine();
        return;
    }
    switch (kind) {
    case 8:
        // Values of m_nSwitchBy other than 0 and 1 write no line.
        if (d.m_nSwitchBy == 0) ParamText("Current Switching Polarity = Potential");
        else if (d.m_nSwitchBy == 1) ParamText("Current Switching Polarity = Time");
        break;
    case 31: ParamText(std::string("Init P/N = ") + (d.m_fInitPN != 0.0f ? "P" : "N")); break;
    case 44:
        if (!d.m_bPrecondition) break;
        for (int n = 0; n < 3; ++n) {
            // Slots without a positive time are skipped; the negated comparison skips a NaN as
            // well. The printed number stays that of the slot, so if just the second time is
            // positive, the lines are E2 and T2, not E1 and T1.
            if (!(d.m_fPrecondT[n] > 0.0f)) continue;
            ParamLine(platform::Format("Precond E%d (V) = ", n + 1).c_str(), d.m_fPrecondE[n]);
            ParamLine(platform::Format("Precond T%d (sec) = ", n + 1).c_str(), d.m_fPrecondT[n]);
        }
        break;
    case 54:
        // Modes 0 to 2 decide the text directly. For any other mode m_bImpedanceFt decides between
        // FT and SF, so this kind always gives one line.
        if (d.m_nImpedanceMode == 0) ParamText("Imp FT");
        else if (d.m_nImpedanceMode == 1) ParamText("Imp SF");
        else if (d.m_nImpedanceMode == 2) ParamText("Imp GS");
        else ParamText(d.m_bImpedanceFt ? "Imp FT" : "Imp SF");
        break;
    case 76:
        if (m_iEndCurrentMode == 0) ParamLine("End Current Ratio (%) = ", d.m_fEndCurrentRatio);
        else if (m_iEndCurrentMode == 1) ParamLine("End Current Level (A) = ", d.m_fEndCurrentLevel);
        break;
    case 85:
        // Uses the same time limit as kind 84 but does not ask for m_bDepositionE, so the time can
        // be listed without a deposition potential. Leaving here also suppresses the charge.
        if (!m_bStripping || !(d.m_fDepositionTime >= 0.000001f)) break;
        ParamLine("Deposition Time (sec) = ", d.m_fDepositionTime);
        if (d.m_fDepositionCharge > 0.0f) ParamLine("Deposition Charge (C) = ", d.m_fDepositionCharge);
        break;
    case 95:
        if (d.m_bAutoSensitivity) ParamText("Auto Sens");
        else ParamLine("Sensitivity (A/V) = ", d.m_fSensitivity);
        break;
    case 96:
        // Indices up to 11 are current ranges, and the stored sensitivity is printed. From 12 on,
        // the index picks a charge range and the unit becomes C/V: index 14 gives r = 2 and so
        // 1e-8. Indices above 15 fall back to 1e-6.
        if (d.m_nSensIndex <= 11) {
            ParamLine("Sensitivity (A/V) = ", d.m_fSensitivity);
        } else {
            static const float kChargeRanges[4] = {1e-6f, 1e-7f, 1e-8f, 1e-9f};
            // Cannot be negative, since this branch starts at index 12, so the test against 4
            // below is the one bound the array needs.
            const int r = d.m_nSensIndex - 12;
            ParamLine("Sensitivity (C/V) = ", r < 4 ? kChargeRanges[r] : 1e-6f);
        }
        break;
    case 97:
        // Needs the second channel, and then leaves the line out when the scan rate is below
        // 0.0100001 with auto sensitivity on. With auto on, 0.005 gives no line and 0.1 gives one;
        // with auto off the rate does not matter.
        if (d.m_bSecondChannel && (!(d.m_fScanRate < 0.0100001f) || !d.m_bAutoSensitivity))
            ParamLine("Sens 2 (A/V) = ", d.m_fSensitivity2);
        break;
    case 103:
        // Guards the index into "XYZ". The subscript binds before the plus, so a single character
        // is appended: direction 1 gives "Scan Direction = Y".
        if (d.m_nScanDirection >= 0 && d.m_nScanDirection <= 2)
            ParamText(std::string("Scan Direction = ") + "XYZ"[d.m_nScanDirection]);
        break;
    case 105: ParamText(d.m_nLongMove == 0 ? "Long Move = X" : "Long Move = Y"); break;
    default: break;
    }
}

// Writes the section in a fixed order: the technique's lines, the resistance lines, then the empty
// line. A technique number that no branch knows still gets the last two parts.
void CListData::WriteParameters()
{
    const ParamSet& d = m_set;
    const int32_t t = m_iTechnique;
    // These file layouts leave out the entire section, the closing empty line included. Output to
    // the screen never takes this exit.
    if (!m_bToScreen &&
        ((m_bDigiSim && (t == 0 || t == 1)) || (m_b3ColumnImpedance && (t == 14 || t == 17 || t == 28))))
        return;
    // Suppresses the technique's lines alone; the resistance lines and the closing empty line are
    // still written for these files.
    const bool imageLayout = !m_bToScreen && (t == 23 || t == 34) && (m_bSpmHeader || m_bExcel3D);

    // Evaluates the rule of a sequence entry against this data set. It decides about the entry
    // only, so a true result can still end without a line if the kind's own condition fails.
    auto holds = [&](Rule rule) {
        int number = 0;
        switch (rule) {
        case R::None: return true;
        case R::SensUnlessSlowAuto: return d.m_fScanRate > 0.0100001f || !d.m_bAutoSensitivity;
        // The segment count is a float, so the limit lies between whole counts: 1 fails and 2
        // passes.
        case R::MoreThanOneSegment: return d.m_fSegments > 1.1f;
        case R::NotDtSeries: return !ModelInSeries(m_iSetupModel, "Dt");
        // The order of the operands matters: number is filled in only when the series matches, so
        // it is compared after that.
        case R::WkSeries: return ModelInSeries(m_iSetupModel, "Wk", &number) && number <= 98;
        case R::QzSeries: return ModelInSeries(m_iSetupModel, "Qz", &number) && number <= 98;
        case R::NoiseNot1: return d.m_nEcnMode != 1;
        case R::ImageKind3: return d.m_nSecmMode == 3;
        }
        // Reached only for a value outside the enumerators; it gives the lambda a result on that
        // path too and treats such a value as no rule.
        return true;
    };
    // For the lists that carry no rules. Each kind still passes through WriteParamKind, so its row
    // condition applies here as well.
    auto kinds = [&](std::initializer_list<int> list) {
        for (const int k : list) WriteParamKind(k);
    };

    // Must come first in the chain, because techniques 23 and 34 have rows in kSequences and would
    // otherwise be listed a second time.
    if (imageLayout) {
        // The image layout carries the technique's lines itself.
    } else if (const Sequence* s = FindSequence(t)) {
        for (const Entry& e : s->lines)
            if (holds(e.rule)) WriteParamKind(e.kind);
    } else if (t == 14) {
        // The model "Lx00" gets the measuring time and the 1-10Hz cycles (88 and 89) in place of
        // the method line and the lowest decade (54 and 94). The frequency conditions in kLines
        // then thin out the cycle lines.
        if (ModelNamed(m_iSetupModel, "Lx00")) kinds({1, 86, 87, 55, 42, 46, 88, 89, 90, 91, 92, 93});
        else kinds({1, 86, 87, 54, 55, 42, 46, 90, 91, 92, 93, 94});
    } else if (t == 27) {
        WriteSweepStepBlock();
        kinds(kSweepStepTail);
    } else if (t == 29 || t == 31 || t == 32 || t == 33) {
        // Six slots shared by four techniques, which differ in label and in the lines that follow.
        // A slot without a positive time is skipped but keeps its number, so slots 1 and 3 alone
        // are listed as 1 and 3.
        for (int k = 0; k < 6; ++k) {
            if (!(m_fStepTime[k] > 0.0f)) continue;
            ParamLine(platform::Format(t == 32 ? "i%d (V) = " : "E%d (V) = ", k + 1).c_str(), m_fStepE[k]);
            ParamLine(platform::Format("T%d (s) = ", k + 1).c_str(), m_fStepTime[k]);
            // The index k counts from 0, so odd values are the steps numbered 2, 4 and 6. The
            // width is read from m_fStepRate, which technique 27 uses for scan rates.
            if (t == 31 && k % 2 == 1)
                ParamLine(platform::Format("Smpl Width %d (s) = ", k + 1).c_str(), m_fStepRate[k]);
        }
        if (t == 29) {
            // Continues the numbering with the second pair of arrays: k = 0 is step 7 and k = 5 is
            // step 12, however many of the first six were skipped.
            for (int k = 0; k < 6; ++k) {
                if (!(m_fStepTime2[k] > 0.0f)) continue;
                ParamLine(platform::Format("E%d (V) = ", k + 7).c_str(), m_fStepE2[k]);
                ParamLine(platform::Format("T%d (s) = ", k + 7).c_str(), m_fStepTime2[k]);
            }
            kinds(kMultiStepTail);
        } else if (t == 31) {
            kinds({37, 42, 46, 95});
        } else if (t == 32) {
            kinds({37, 40, 42});
        } else {
            kinds({37, 46, 95});
        }
    } else if (t == 39) {
        WriteInterrogationBlocks();
    }

    // Applies to every technique. The second resistance is nested, so it never appears without the
    // first. A value of exactly 1 counts as no compensation and gives no line.
    if (d.m_fIrCompR > 1.0f) {
        ParamText(platform::Format("Comp R (ohm) = %.1f", double(d.m_fIrCompR)));
        if (d.m_fIrCompDiffR > 1.0f) ParamText(platform::Format("UC R (ohm) = %.1f", double(d.m_fIrCompDiffR)));
    }
    ParamText("");
}

// Lists up to twelve alternating segments, sweeps at odd numbers and steps at even ones, then the
// two sampling intervals. WriteParameters adds kSweepStepTail afterwards.
void CListData::WriteSweepStepBlock()
{
    // For this technique m_fStepE2 holds the start potential and m_fStepTime2 the final potential
    // of sweep k, despite the name of the second array.
    auto sweep = [&](int k) {
        ParamLine("Init E (V) = ", m_fStepE2[k]);
        ParamLine("Final E (V) = ", m_fStepTime2[k]);
        ParamLine("Scan Rate (V/s) = ", m_fStepRate[k]);
    };
    auto step = [&](int k) {
        ParamLine("Step E (V) = ", m_fStepE[k]);
        ParamLine("Step Time (s) = ", m_fStepTime[k]);
    };
    // The first segment has no predecessor, so its end index is itself the length to test. The
    // loop below starts at 1 because it looks back at i - 1.
    if (m_iSsfSegmentEnd[0] > 3) {
        ParamText("");
        ParamLine("Segment = ", 1.0f);
        sweep(0);
    }
    for (int i = 1; i < 12; ++i) {
        // The ends are cumulative, so the difference is the segment's length, and lengths of 3 or
        // less are left out. With ends 100, 102 and 300, segment 1 is listed, segment 2 (length 2)
        // is skipped, and segment 3 (length 198) is listed under its own number.
        if (!(m_iSsfSegmentEnd[i] - m_iSsfSegmentEnd[i - 1] > 3)) continue;
        ParamText("");
        ParamLine("Segment = ", float(i + 1));
        // Sweeps and steps each have their own index from 0 to 5. i = 1 is step 0, i = 2 is sweep
        // 1 and i = 11 is step 5; sweep 0 was written before the loop.
        if (i % 2 == 1) step(i / 2);
        else sweep(i / 2);
    }
    ParamText("");
    ParamLine("Sweep Smpl Int (V) = ", m_set.m_fSampleInterval);
    // Here m_fRunTime carries the sampling interval of the steps, not a duration of the run.
    ParamLine("Step Smpl Int (s) = ", m_set.m_fRunTime);
}

// Writes a substrate block and a probe block, each chosen by its own mode and left out when that
// mode is neither 0 nor 1. Several fields have another meaning here than in kLines, so a change to
// how they are stored for this technique must be matched in this method.
void CListData::WriteInterrogationBlocks()
{
    const ParamSet& d = m_set;
    // The exponent is the index plus one: index 0 prints 1e-1 and index 5 prints 1e-6.
    auto sens = [&](int index) { ParamText(platform::Format("Sensitivity (A/V) = 1e-%d", index + 1)); };
    // For this technique m_nScanDirection selects the substrate's waveform, 0 for a sweep and 1
    // for a step, while kind 103 reads it as an axis.
    if (d.m_nScanDirection == 0 || d.m_nScanDirection == 1) {
        const bool sweep = d.m_nScanDirection == 0;
        ParamText(sweep ? "Substrate Sweep:" : "Substrate Step:");
        ParamLine("Init E (V) = ", m_fStepE2[0]);
        ParamLine("Final E (V) = ", m_fStepTime2[0]);
        if (sweep) ParamLine("Scan Rate (V/s) = ", m_fStepRate[0]);
        else ParamLine("Pulse Width (s) = ", d.m_fPulseWidth);
        // The interval has a separate source for each waveform: a sweep reads
        // m_fSweepSampleInterval, a step the first element of m_fStepTime.
        ParamLine("Smpl Interval = ", sweep ? d.m_fSweepSampleInterval : m_fStepTime[0]);
        ParamLine("Segment = ", d.m_fSegments);
        ParamLine("Quiet Time (s) = ", d.m_fQuietTime);
        sens(d.m_nSensIndex);
    }
    if (m_iProbeMode == 0 || m_iProbeMode == 1) {
        const bool sweep = m_iProbeMode == 0;
        if (sweep) {
            ParamText(" ");
            ParamText("Probe Sweep:");
        } else {
            ParamText("Probe Step:");
        }
        // Element 1 of the step arrays belongs to the probe, element 0 to the substrate block
        // above.
        ParamLine("Init E (V) = ", m_fStepE2[1]);
        ParamLine("Final E (V) = ", m_fStepTime2[1]);
        if (sweep) ParamLine("Scan Rate (V/s) = ", m_fStepRate[1]);
        else ParamLine("Pulse Width (s) = ", d.m_fPulseWidth2);
        ParamLine("Smpl Interval = ", sweep ? d.m_fSampleWidth : m_fStepTime[1]);
        // The probe's segment count is kept in m_fCycles[6], the element that kind 90 prints as
        // impedance cycles. Its quiet time likewise comes from m_fRunTime, since m_fQuietTime
        // belongs to the substrate.
        ParamLine("Segment = ", d.m_fCycles[6]);
        ParamLine("Quiet Time (s) = ", d.m_fRunTime);
        sens(d.m_nSensIndex2);
    }
}

} // namespace qrx

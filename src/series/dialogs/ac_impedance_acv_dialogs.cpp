/*
 * Builds the dialog tables of eleven single-electrode A.C. and second-harmonic A.C. voltammetry
 * classes with one builder. Each table function passes an AcvClass record to AcvTable, which first
 * numbers the exchanged fields and then lays out the rows, so the order of exchange is independent
 * of the order on screen. The result sits in a function-local static, built on the first call and
 * shared by reference afterwards. The constructors hand that reference to CTableDialog and add
 * nothing of their own. Classes that choose their sensitivity list by a selector also get a member
 * row for it.
 */
#include "series/dialogs/ac_impedance_acv_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<AcvFields>;
using Row = FieldRow<AcvFields>;

#define M(m) QRX_MEMBER(AcvFields, m)

constexpr int kIdAmplitude = 154;
constexpr int kIdFrequency = 157;
constexpr int kIdQcmOn = 1113;

// How a class chooses its sensitivity list.
enum class SensList { Fixed, ByAltLadder, ByLadder, ByDtLadder };

// What sets one class apart from the typical member CAcvWkB.
struct AcvClass {
    // The table functions fill this struct by position, so a field added or moved here shifts the
    // values in all eleven initialisers. Neighbours of one type, such as the four flags, would
    // swap without a compile error.
    int templateId;
    const char* caption;
    int width, height;
    double e; // Init E and Final E -e..e
    double frequencyLow, frequencyHigh;
    double periodLow; // Sample Period periodLow..50
    // A false flag drops the row and its exchange position together, and later fields move up: by
    // one for each of the first three flags, by four for e2.
    bool autoSens, bias, qcm, e2;
    SensList sensList;
    // nullptr in the classes that choose by a selector.
    const char* list;          // SensList::Fixed: the list
    bool autoSensAfterButtons; // CAcvBp: Auto Sensitivity Scale after OK, Cancel and Help
    const char* periodLabel;
};

constexpr const char* kAcvCaption = "A.C. Voltammetry Parameters";
constexpr const char* kAcvShortCaption = "AC Voltammetry Parameters";
constexpr const char* kShacvCaption = "2nd Harmonic A.C. Voltammetry Parameters";
constexpr const char* kPeriod = "&Sample Period (sec) ......";
constexpr const char* kShacvPeriod = "Sample &Period (sec) ......";

DialogTable<AcvFields> AcvTable(const AcvClass& c)
{
    // Exchange positions in declaration order; a field the class lacks takes none.
    int next = 1;
    // Hands out 1, 2, 3 and so on to the fields present. With Auto Sensitivity Scale, Amplitude
    // gets 2 and Init E 4; without it, as in ShacvWkTable, they get 1 and 3.
    auto position = [&next](bool present) { return present ? next++ : 0; };
    const int autoSens = position(c.autoSens);
    const int amplitude = position(true), finalE = position(true), initE = position(true);
    const int frequency = position(true), incrE = position(true), quiet = position(true);
    const int sens = position(true), period = position(true), bias = position(c.bias);
    const int qcm = position(c.qcm);
    // In CAcvDt2d, with bias at 10 and no QCM, these take 11 to 14: On, Scan, potential,
    // sensitivity. The rows below come in another order.
    const int e2On = position(c.e2), e2Scan = position(c.e2), e2 = position(c.e2), sens2 = position(c.e2);

    DialogTable<AcvFields> t{c.templateId, c.caption, c.width, c.height, {}};
    auto& rows = t.rows;
    // From here on the push order is the layout, while the position argument carries the exchange
    // order: Init E is the first row, yet it is exchanged third or fourth.
    rows.push_back(R::Real(kIdInitE, "&Init E (V) ........................", -c.e, c.e, initE, M(m_fInitE)));
    rows.push_back(R::Real(kIdFinalE, "&Final E (V) .....................", -c.e, c.e, finalE, M(m_fFinalE)));
    rows.push_back(R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.05, incrE, M(m_fIncrE)));
    rows.push_back(R::Real(kIdAmplitude, "&Amplitude (V) .................", 0.001, 0.5, amplitude, M(m_fAmplitude)));
    rows.push_back(R::Real(kIdFrequency, "&Frequency (Hz) .............", c.frequencyLow, c.frequencyHigh, frequency,
                           M(m_fFrequency)));
    rows.push_back(R::Real(kIdPeriod, c.periodLabel, c.periodLow, 50, period, M(m_fSamplePeriod)));
    rows.push_back(R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, quiet, M(m_fQuietTime)));
    if (c.bias)
        rows.push_back(
            R::List(kIdBiasCurrent, "Bias DC Current .........", bias, M(m_nBiasIndex)).Loads("A.C. bias current"));
    Row sensRow = R::List(kIdSens, "&Sensitivity (A/V) ............", sens, M(m_nSensIndex));
    switch (c.sensList) {
    case SensList::Fixed: sensRow = sensRow.Loads(c.list); break;
    case SensList::ByAltLadder:
        sensRow = sensRow.LoadsBy(M(m_bAltSensLadder), {{0, "1-2-5 ladder"}}, "0.2 ladder");
        break;
    case SensList::ByLadder:
        sensRow = sensRow.LoadsBy(M(m_nSensLadder), {{1, "decade ladder"}, {2, "1-2-5 ladder"}}, "");
        break;
    case SensList::ByDtLadder:
        sensRow =
            sensRow.LoadsBy(M(m_nSensLadder), {{0, "1e-3 decades"}, {1, "decade ladder"}, {2, "0.2 decades"}}, "");
        break;
    }
    rows.push_back(sensRow);
    // Built once, then placed in one of two spots. Its position was fixed above, so it is
    // exchanged first in either place.
    const Row autoRow = R::Check(kIdAutoSens, "&Auto Sensitivity Scale", autoSens, M(m_bAutoSens));
    if (c.autoSens && !c.autoSensAfterButtons) rows.push_back(autoRow);
    if (c.qcm) rows.push_back(R::Check(kIdQcmOn, "QCM On", qcm, M(m_bQcmOn)));
    if (c.e2) {
        rows.push_back(R::Group("Electrode 2"));
        rows.push_back(R::Real(kIdE2Potential, "Potential (V) ..........", -10, 10, e2, M(m_fE2)));
        // The three selector values are spelled out, though they share one list, so that any other
        // value falls to the default just as it does for the first list.
        rows.push_back(
            R::List(kIdSens2, "Sensitivity (A/V) ......", sens2, M(m_nSensIndex2))
                .LoadsBy(M(m_nSensLadder), {{0, "1e-3 decades"}, {1, "1e-3 decades"}, {2, "1e-3 decades"}}, ""));
        rows.push_back(R::Check(kIdE2On, "On", e2On, M(m_bE2On)));
        // A scanning second electrode has no potential of its own.
        rows.push_back(R::Check(kIdE2ScanBox, "Scan", e2Scan, M(m_bE2Scan)).Toggles(kIdE2Potential));
        rows.push_back(R::EndGroup());
    }
    rows.push_back(R::Buttons(platform::IDOK));
    if (c.autoSens && c.autoSensAfterButtons) rows.push_back(autoRow);
    // The selector has no control, so its row carries neither an id nor a position. These tests
    // mirror the switch above: a new selector kind needs its member row here too.
    if (c.sensList == SensList::ByAltLadder) rows.push_back(R::Member(M(m_bAltSensLadder)));
    if (c.sensList == SensList::ByLadder || c.sensList == SensList::ByDtLadder)
        rows.push_back(R::Member(M(m_nSensLadder)));
    return t;
}

} // namespace

// clang-format off
const DialogTable<AcvFields>& AcvHhATable()
{
    // Potentials are held to -2.4..2.4 V, a limit shared with ShacvHhATable; the other tables
    // allow -10..10.
    static const auto t = AcvTable({622, kAcvCaption, 218, 144, 2.4, 0.1, 2000, 0.1, true, false, false, false,
                                    SensList::Fixed, "Hh decades", false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvQzaTable()
{
    // Bias and QCM On are both present, so they are exchanged tenth and eleventh.
    static const auto t = AcvTable({834, kAcvShortCaption, 216, 172, 10, 0.1, 10000, 0.1, true, true, true, false,
                                    SensList::Fixed, "1-2-5 ladder", false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvQzBTable()
{
    // Fields, ranges and positions equal those of AcvQzaTable; the list, the template number and
    // the size differ.
    static const auto t = AcvTable({835, kAcvShortCaption, 212, 173, 10, 0.1, 10000, 0.1, true, true, true, false,
                                    SensList::Fixed, "decade ladder", false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvWkTable()
{
    // Sample Period starts at 1 s here, against 0.1 s in AcvWkBTable.
    static const auto t = AcvTable({134, kAcvCaption, 216, 141, 10, 0.1, 10000, 1, true, false, false, false,
                                    SensList::Fixed, "1-2-5 ladder", false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvWkBTable()
{
    static const auto t = AcvTable({543, kAcvCaption, 222, 158, 10, 0.1, 10000, 0.1, true, true, false, false,
                                    SensList::ByAltLadder, nullptr, false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvBpTable()
{
    // The one table that puts Auto Sensitivity Scale after the buttons.
    static const auto t = AcvTable({180, kAcvCaption, 216, 138, 10, 0.1, 10000, 1, true, false, false, false,
                                    SensList::ByLadder, nullptr, true, kPeriod});
    return t;
}
const DialogTable<AcvFields>& AcvDt2dTable()
{
    static const auto t = AcvTable({887, kAcvShortCaption, 200, 212, 10, 0.1, 10000, 0.1, true, true, false, true,
                                    SensList::ByDtLadder, nullptr, false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& ShacvHhATable()
{
    static const auto t = AcvTable({623, kShacvCaption, 215, 142, 2.4, 0.1, 1000, 1, true, false, false, false,
                                    SensList::Fixed, "Hh decades to 1e-10", false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& ShacvWkTable()
{
    // Without Auto Sensitivity Scale, bias, QCM and Electrode 2, eight fields are exchanged,
    // Amplitude first and Sample Period last.
    static const auto t = AcvTable({237, kShacvCaption, 216, 124, 10, 1, 1000, 1, false, false, false, false,
                                    SensList::Fixed, "1-2-5 ladder", false, kShacvPeriod});
    return t;
}
const DialogTable<AcvFields>& ShacvWkBTable()
{
    static const auto t = AcvTable({529, kShacvCaption, 219, 155, 10, 0.1, 5000, 1, true, true, false, false,
                                    SensList::ByAltLadder, nullptr, false, kPeriod});
    return t;
}
const DialogTable<AcvFields>& ShacvBpTable()
{
    // Size, ranges and fields match ShacvWkTable, but the list follows m_nSensLadder.
    static const auto t = AcvTable({213, kShacvCaption, 216, 124, 10, 1, 1000, 1, false, false, false, false,
                                    SensList::ByLadder, nullptr, false, kShacvPeriod});
    return t;
}
// clang-format on

CAcvHhA::CAcvHhA() : CTableDialog<AcvFields>(AcvHhATable()) {}
CAcvQza::CAcvQza() : CTableDialog<AcvFields>(AcvQzaTable()) {}
CAcvQzB::CAcvQzB() : CTableDialog<AcvFields>(AcvQzBTable()) {}
CAcvWk::CAcvWk() : CTableDialog<AcvFields>(AcvWkTable()) {}
// The selector defaults to 0, so a caller that leaves it alone gets the 1-2-5 ladder.
CAcvWkB::CAcvWkB() : CTableDialog<AcvFields>(AcvWkBTable()) {}
// m_nSensLadder defaults to 1, which gives the decade ladder here.
CAcvBp::CAcvBp() : CTableDialog<AcvFields>(AcvBpTable()) {}
CAcvDt2d::CAcvDt2d() : CTableDialog<AcvFields>(AcvDt2dTable()) {}
CShacvHhA::CShacvHhA() : CTableDialog<AcvFields>(ShacvHhATable()) {}
CShacvWk::CShacvWk() : CTableDialog<AcvFields>(ShacvWkTable()) {}
CShacvWkB::CShacvWkB() : CTableDialog<AcvFields>(ShacvWkBTable()) {}
CShacvBp::CShacvBp() : CTableDialog<AcvFields>(ShacvBpTable()) {}

} // namespace qrx

/*
 * Builds the parameter tables of two multi-electrode AC voltammetry dialogs, one for seven
 * electrodes and one for three. AcvParameters makes the column of rows both share, and
 * MultiAcvLayout puts it into the full table. A joined list of keys gives the exchange order, so
 * the same list goes to both. When a dialog opens, its caption may be replaced according to a
 * member the caller has set.
 */
#include "series/dialogs/ac_impedance_multi_acv_dialogs.h"

#include "series/dialogs/ac_impedance_electrode_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr const char* kCaption = "AC Voltammetry Parameters";

// The parameter column of both classes; `frequencyHigh` is the class's frequency limit.
template <size_t N>
std::vector<FieldRow<MultiAcvFields<N>>> AcvParameters(const ExchangeKeys& keys, double frequencyHigh)
{
    using F = MultiAcvFields<N>;
    using R = Rows<F>;
    auto at = [&keys](const char* key) { return KeyOrder(keys, key); };
    return {
        R::Real(kIdInitE, "&Init E (V) ......................", -10, 10, at("InitE"), QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) ...................", -10, 10, at("FinalE"), QRX_MEMBER(F, m_fFinalE)),
        R::Real(kIdIncrE, "Incr &E (V) .....................", 0.001, 0.05, at("IncrE"), QRX_MEMBER(F, m_fIncrE)),
        R::Real(154, "&Amplitude (V) ...............", 0.001, 0.5, at("Amplitude"), QRX_MEMBER(F, m_fAmplitude)),
        R::Real(157, "&Frequency (Hz) ............", 0.1, frequencyHigh, at("Frequency"), QRX_MEMBER(F, m_fFrequency)),
        R::Real(kIdPeriod, "&Sample Period (sec) .....", 0.1, 50, at("SamplePeriod"), QRX_MEMBER(F, m_fSamplePeriod)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ...........", 0, 100000, at("QuietTime"), QRX_MEMBER(F, m_fQuietTime)),
        R::List(kIdSens, "&Sensitivity (A/V) ..........", at("Sens"), QRX_MEMBER(F, m_nSensIndex))
            .Loads(MultiAcvLayout<N>::kList),
    };
}

// Exchange order, not screen order: Amplitude comes before Init E here although its row is fourth.
const ExchangeKeys kParameterKeys = {"Amplitude", "FinalE", "InitE", "Frequency", "IncrE", "QuietTime"};
// SamplePeriod sits with the mode keys, so it is exchanged after Quiet Time although its row
// stands before it.
const ExchangeKeys kModeKeys = {"E1On", "ScanMode", "IndependentCell", "SamplePeriod"};

} // namespace

const char* MultiAcvCaption(int shacvCaption)
{
    // Only 1 selects another caption; for any other value the null result tells the caller to keep
    // the one from the table.
    return shacvCaption == 1 ? "2nd Harmonic AC Voltammetry Parameters" : nullptr;
}

const DialogTable<MultiAcv7Fields>& AcvMuATable()
{
    // The lambda runs once, on the first call, and lets rows be appended before the table becomes
    // const.
    static const DialogTable<MultiAcv7Fields> t = [] {
        // The order of the joined parts is the exchange order, so a key added in the middle moves
        // all those after it.
        const ExchangeKeys keys = ElectrodeKeys(7) + ExchangeKeys{"AllE"} + kParameterKeys + kModeKeys +
                                  ExchangeKeys{"AllScan", "AllSens", "AllOn"};
        auto d = MultiAcvLayout<7>::Table(723, kCaption, 368, 346, AcvParameters<7>(keys, 8000), keys, 534);
        d.rows.push_back(Rows<MultiAcv7Fields>::Member(QRX_MEMBER(MultiAcv7Fields, m_bShacvCaption)));
        return d;
    }();
    return t;
}

const DialogTable<MultiAcv3Fields>& AcvFyTable()
{
    static const DialogTable<MultiAcv3Fields> t = [] {
        const ExchangeKeys keys = ElectrodeKeys(3) + kParameterKeys + kModeKeys + CouplingKeys();
        auto d = MultiAcvLayout<3>::Table(840, kCaption, 367, 307, AcvParameters<3>(keys, 10000), keys, 0);
        // The caption selector is a member without a control; it must be set before the dialog
        // opens, since OnInitDialog reads it.
        d.rows.push_back(Rows<MultiAcv3Fields>::Member(QRX_MEMBER(MultiAcv3Fields, m_bShacvCaption)));
        return d;
    }();
    return t;
}

CAcvMuA::CAcvMuA() : CTableDialog<MultiAcv7Fields>(AcvMuATable()) {}

bool CAcvMuA::OnInitDialog()
{
    // The base initialises first, so the caption set below is the last one applied.
    CTableDialog<MultiAcv7Fields>::OnInitDialog();
    if (const char* caption = MultiAcvCaption(m_bShacvCaption)) SetCaption(caption);
    return true;
}

CAcvFy::CAcvFy() : CTableDialog<MultiAcv3Fields>(AcvFyTable()) {}

bool CAcvFy::OnInitDialog()
{
    CTableDialog<MultiAcv3Fields>::OnInitDialog();
    if (const char* caption = MultiAcvCaption(m_bShacvCaption)) SetCaption(caption);
    return true;
}

} // namespace qrx

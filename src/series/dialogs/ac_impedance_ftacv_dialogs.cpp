/*
 * Builds the tables of the two FT A.C. voltammetry dialogs on the shared multi-electrode layout.
 * Each table function joins key lists into one exchange order, FtParameters turns the keys into
 * positions for the parameter rows, and MultiAcvLayout adds the electrode boxes from the same
 * keys. Both steps must get the same list, or positions would clash.
 */
#include "series/dialogs/ac_impedance_ftacv_dialogs.h"

#include "series/dialogs/ac_impedance_electrode_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdTotalPoints = 1629;
constexpr int kIdPointsPerSine = 1630;
constexpr int kIdAllEFt = 541;

template <size_t N>
std::vector<FieldRow<MultiAcvFields<N>>> FtParameters(const ExchangeKeys& keys)
{
    using F = MultiAcvFields<N>;
    using R = Rows<F>;
    // A key that is missing or misspelt gives position 0, so the field silently drops out of the
    // exchange.
    auto at = [&keys](const char* key) { return KeyOrder(keys, key); };
    return {
        R::Real(kIdInitE, "&Init E (V) ......................", -10, 10, at("InitE"), QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) ...................", -10, 10, at("FinalE"), QRX_MEMBER(F, m_fFinalE)),
        R::Real(157, "&Frequency (Hz) ............", 0.1, 50, at("Frequency"), QRX_MEMBER(F, m_fFrequency)),
        R::Real(154, "&Amplitude (V) ...............", 0.001, 0.5, at("Amplitude"), QRX_MEMBER(F, m_fAmplitude)),
        R::List(kIdTotalPoints, "&Total Data Points .......", at("TotalPoints"), QRX_MEMBER(F, m_nTotalPointsIndex))
            .Loads("total data points"),
        R::List(kIdPointsPerSine, "&Data Points Per Sine ..", at("PointsPerSine"), QRX_MEMBER(F, m_nPointsPerSineIndex))
            .Loads("data points per sine"),
        R::Whole(kIdSegments, "S&weep Segments .........", 1, 2, at("Segments"), QRX_MEMBER(F, m_nSegments)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ...........", 0, 100000, at("QuietTime"), QRX_MEMBER(F, m_fQuietTime)),
        R::List(kIdSens, "&Sensitivity (A/V) ..........", at("Sens"), QRX_MEMBER(F, m_nSensIndex))
            .Loads(MultiAcvLayout<N>::kList),
    };
}

// These follow the electrode keys, which already hold "Sens". With seven full electrodes those
// number 29, so PointsPerSine is 30; with three they number 17, and it is 18.
const ExchangeKeys kParameterKeys = {"PointsPerSine", "TotalPoints", "Amplitude", "Segments", "FinalE",         "InitE",
                                     "Frequency",     "QuietTime",   "E1On",      "ScanMode", "IndependentCell"};

} // namespace

const DialogTable<MultiAcv7Fields>& FtacvMuBTable()
{
    static const DialogTable<MultiAcv7Fields> t = [] {
        // The All row's keys come last, at positions 41 to 44.
        const ExchangeKeys keys =
            ElectrodeKeys(7) + kParameterKeys + ExchangeKeys{"AllOn", "AllScan", "AllSens", "AllE"};
        return MultiAcvLayout<7>::Table(786, "FT AC Voltammetry Parameters", 345, 362, FtParameters<7>(keys), keys,
                                        kIdAllEFt);
    }();
    return t;
}

const DialogTable<MultiAcv3Fields>& FtacvFyTable()
{
    static const DialogTable<MultiAcv3Fields> t = [] {
        const ExchangeKeys keys = ElectrodeKeys(3) + kParameterKeys + CouplingKeys();
        // The final 0 leaves out the All row. On still has keys for all seven electrodes, while
        // electrodes 5 to 8 take AC Coupling and Gain 10 from positions 29 to 36.
        return MultiAcvLayout<3>::Table(846, "Fourier Transform AC Voltammetry Parameters", 345, 322,
                                        FtParameters<3>(keys), keys, 0);
    }();
    return t;
}

CFtacvMuB::CFtacvMuB() : CTableDialog<MultiAcv7Fields>(FtacvMuBTable()) {}
CFtacvFy::CFtacvFy() : CTableDialog<MultiAcv3Fields>(FtacvFyTable()) {}

} // namespace qrx

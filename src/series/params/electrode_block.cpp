/*
 * Turns a dialog class name and a record layout into the member bindings that carry electrode
 * values between the two. Small builders fill rows of naming data, MakeBlocks gathers them into
 * one list, and the lookup builds that list on first use and hands out pointers into it.
 * AppendElectrodeBlock reads c.className, so the case needs its class name before the call, and it
 * adds to the bindings already there. A potential, sensitivity or follow slot is bound to a record
 * field where both dialog and layout reach it, and to a constant 0 otherwise. The sensitivity
 * scale and the electrode 1 fallback stand apart from this path.
 */
#include "series/params/electrode_block.h"

#include <algorithm>
#include <string>

namespace qrx {

namespace {

using namespace electrode_table;

// The two ways the dialogs name the block: the sweep, A.C. and sweep-step dialogs spell
// "Electrode" out, the chrono, pulse, amperometric and step dialogs shorten it to "Elec".
ElectrodeDialogBlock Spelled(std::string_view cls, const char* follow, const char* scanMode, int electrodes,
                             int arrayLength, int onLength)
{
    // The block stores the view and the pointers as given, so the arguments must outlive it; the
    // string literals passed in MakeBlocks do. swapSens67 keeps its default, so these dialogs fill
    // their sensitivity slots in electrode order.
    ElectrodeDialogBlock b;
    b.className = cls;
    b.e1On = "m_bE1On";
    b.e1Sens = "m_nSensIndex";
    b.potential = "m_fElectrodeE";
    b.sensitivity = "m_nElectrodeSensIndex";
    b.on = "m_bElectrodeOn";
    b.follow = follow;
    b.scanMode = scanMode;
    b.electrodes = electrodes;
    b.arrayLength = arrayLength;
    b.onLength = onLength;
    return b;
}

// Takes swapSens67 as an argument because the dialogs named this way do not agree on it: CCaMu
// crosses the slots of electrodes 6 and 7, CItMu does not.
ElectrodeDialogBlock Short(std::string_view cls, const char* follow, const char* scanMode, int electrodes,
                           int arrayLength, int onLength, bool swapSens67)
{
    ElectrodeDialogBlock b;
    b.className = cls;
    b.e1On = "m_bE1On";
    b.e1Sens = "m_nSensitivity";
    b.potential = "m_fElecE";
    b.sensitivity = "m_nElecSens";
    b.on = "m_bElecOn";
    b.follow = follow;
    b.scanMode = scanMode;
    b.electrodes = electrodes;
    b.arrayLength = arrayLength;
    b.onLength = onLength;
    b.swapSens67 = swapSens67;
    return b;
}

// Generation A of series Mu and series Fy add "Independent Cell"; series Fy adds the AC
// coupling and gain 10 switches of electrodes 5..8.
ElectrodeDialogBlock WithCell(ElectrodeDialogBlock b)
{
    b.independentCell = "m_bIndependentCell";
    return b;
}

ElectrodeDialogBlock Fy(ElectrodeDialogBlock b)
{
    // WithCell is applied here already, so a row wrapped in Fy needs no second wrapper.
    b.couplingGain = true;
    return WithCell(b);
}

constexpr const char* kScan = "m_bElectrodeScan";
constexpr const char* kElecScan = "m_bElecScan";
constexpr const char* kElecStep = "m_bElecStep";
constexpr const char* kScanMode = "m_nScanMode";
constexpr const char* kStepMode = "m_nStepMode";

// The three numbers of a row are electrodes, arrayLength and onLength. With 3, 7, 7 (CCvFy) the
// potential array has seven slots, of which three can carry record values and four go in as 0;
// with 3, 3, 7 (CCaFy) there are no spare slots, yet the switches still run to electrode 8.
std::vector<ElectrodeDialogBlock> MakeBlocks()
{
    std::vector<ElectrodeDialogBlock> b{
        // Series Mu.
        Spelled("CCvMu", kScan, kScanMode, 7, 7, 7),
        Spelled("CLsvMu", kScan, kScanMode, 7, 7, 7),
        Short("CCaMu", kElecStep, kStepMode, 7, 7, 7, true),
        Short("CCcMu", kElecStep, kScanMode, 7, 7, 7, true),
        Short("CDpvMu", kElecScan, nullptr, 7, 7, 7, true),
        Short("CNpvMu", kElecScan, nullptr, 7, 7, 7, true),
        Short("CSwvMu", kElecScan, kScanMode, 7, 7, 7, true),
        Short("CItMu", nullptr, nullptr, 7, 7, 7, false),
        Short("CDpaMu", kElecStep, nullptr, 7, 7, 7, true),
        Short("CTpaMu", kElecStep, nullptr, 7, 7, 7, true),
        Spelled("CSsfMu", kScan, nullptr, 7, 7, 7),
        Short("CStepMu", kElecStep, nullptr, 7, 7, 7, true),
        // Series Mu, generation A (and the FT A.C. dialog of generation B it uses).
        WithCell(Spelled("CCvMuA", kScan, kScanMode, 7, 7, 7)),
        WithCell(Spelled("CLsvMuA", kScan, kScanMode, 7, 7, 7)),
        WithCell(Short("CCaMuA", kElecStep, kStepMode, 7, 7, 7, true)),
        WithCell(Short("CCcMuA", kElecStep, kScanMode, 7, 7, 7, true)),
        WithCell(Short("CDpvMuA", kElecScan, kScanMode, 7, 7, 7, true)),
        WithCell(Short("CNpvMuA", kElecScan, kScanMode, 7, 7, 7, true)),
        WithCell(Short("CSwvMuA", kElecScan, kScanMode, 7, 7, 7, true)),
        WithCell(Spelled("CAcvMuA", kScan, kScanMode, 7, 7, 7)),
        WithCell(Short("CItMuA", nullptr, kScanMode, 7, 7, 7, false)),
        WithCell(Short("CDpaMuA", kElecStep, kStepMode, 7, 7, 7, true)),
        WithCell(Short("CTpaMuA", kElecStep, kScanMode, 7, 7, 7, true)),
        WithCell(Spelled("CSsfMuA", kScan, kScanMode, 7, 7, 7)),
        WithCell(Short("CStepMuA", kElecStep, kScanMode, 7, 7, 7, true)),
        WithCell(Spelled("CFtacvMuB", kScan, kScanMode, 7, 7, 7)),
        // Series Fy: electrodes 2..4 with potential and combo, 5..8 with switches only.
        Fy(Spelled("CCvFy", kScan, kScanMode, 3, 7, 7)),
        Fy(Spelled("CLsvFy", kScan, kScanMode, 3, 7, 7)),
        Fy(Short("CCaFy", kElecStep, kStepMode, 3, 3, 7, false)),
        Fy(Short("CCcFy", kElecStep, kScanMode, 3, 3, 7, false)),
        Fy(Short("CDpvFy", kElecScan, kScanMode, 3, 3, 7, false)),
        Fy(Short("CNpvFy", kElecScan, kScanMode, 3, 3, 7, false)),
        Fy(Short("CSwvFy", kElecScan, kScanMode, 3, 3, 7, false)),
        Fy(Spelled("CAcvFy", kScan, kScanMode, 3, 3, 7)),
        Fy(Short("CItFy", nullptr, kScanMode, 3, 3, 7, false)),
        Fy(Short("CDpaFy", kElecStep, kStepMode, 3, 3, 7, false)),
        Fy(Short("CTpaFy", kElecStep, kScanMode, 3, 3, 3, false)),
        Fy(Spelled("CSsfFy", kScan, kScanMode, 3, 7, 7)),
        Fy(Short("CStepFy", kElecStep, kScanMode, 3, 7, 7, false)),
        Fy(Spelled("CFtacvFy", kScan, kScanMode, 3, 3, 7)),
    };
    // The `on` array of this class has length 3 and ends at electrode 4. Without the second array
    // the switches of electrodes 5 to 8 would get no binding.
    for (ElectrodeDialogBlock& x : b)
        if (x.className == "CTpaFy") x.outerOn = "m_bElecOn5to8";
    // The open circuit potential dialog of series Fy: E1 On and the switches of 5..8 only.
    ElectrodeDialogBlock ocpt;
    // The lengths stay 0 and the other names null, so this block yields 13 bindings: E1 On, four
    // switches, four couplings and four gains.
    ocpt.className = "COcptFy";
    ocpt.e1On = "m_bE1On";
    ocpt.outerOn = "m_bElecOn5to8";
    ocpt.couplingGain = true;
    b.push_back(ocpt);
    return b;
}

// Puts the number straight after the name, as in m_bScan2, which is how the record names its
// per-electrode fields; At puts it in brackets for array elements.
std::string Numbered(const char* field, int n) { return std::string(field) + std::to_string(n); }

// A slot no control shows: the array goes over whole, this element as 0 and back to nothing.
MemberBinding Unshown(const char* member, int i) { return Constant(At(member, i), 0); }

// Element k here and row k of the ladder below must keep the same index and value, or a value and
// its list position would disagree.
constexpr std::array<float, 7> kSevenDecades{1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f};
// Each threshold lies 0.02 % above half its own row's value.
constexpr std::array<SensLadderRow, 7> kSevenDecadeLadder{{
    {0.0005001, 0, 1e-3f},
    {0.00005001, 1, 1e-4f},
    {5.001e-6, 2, 1e-5f},
    {5.001e-7, 3, 1e-6f},
    {5.001e-8, 4, 1e-7f},
    {5.001e-9, 5, 1e-8f},
    {5.001e-10, 6, 1e-9f},
}};

} // namespace

const ElectrodeDialogBlock* FindElectrodeDialogBlock(std::string_view className)
{
    // Built once and not changed afterwards, so the returned pointers stay valid for the rest of
    // the program.
    static const std::vector<ElectrodeDialogBlock> blocks = MakeBlocks();
    for (const ElectrodeDialogBlock& b : blocks)
        if (b.className == className) return &b;
    return nullptr;
}

void AppendElectrodeBlock(TechniqueCase& c, const ElectrodeRecordLayout& layout)
{
    const ElectrodeDialogBlock* d = FindElectrodeDialogBlock(c.className);
    if (!d) return;
    std::vector<MemberBinding>& out = c.bindings;
    if (d->e1On) out.push_back(Same(d->e1On, "m_bElectrodeOn"));
    if (d->e1Sens) out.push_back(Same(d->e1Sens, "m_iSensIndex"));

    // The smaller count wins: a dialog with 7 electrodes on a record with 3 followers binds three,
    // and the remaining slots get 0.
    const int followers = std::min(d->electrodes, layout.followers);
    if (d->sensitivity) {
        // Slot by slot, each filled from the electrode whose combo shows it.
        const int channels = std::min(followers, layout.channels - 1);
        // Electrode 1 takes one of the record's channels, hence channels - 1 above. With 4
        // channels, k runs from 0 to 2 and reaches m_iSensIndex2 to m_iSensIndex4.
        for (int slot = 0; slot < d->arrayLength; ++slot) {
            int k = slot;
            // Slot 4 gives k = 5 and so m_iSensIndex7; slot 5 gives k = 4 and so m_iSensIndex6.
            // The channel test below uses the swapped k, because it asks whether the record has
            // that electrode.
            if (d->swapSens67 && (slot == 4 || slot == 5)) k = 9 - slot;
            if (k < channels) out.push_back(Same(At(d->sensitivity, slot), Numbered("m_iSensIndex", k + 2)));
            else out.push_back(Unshown(d->sensitivity, slot));
        }
    }
    if (d->potential)
        for (int k = 0; k < d->arrayLength; ++k) {
            // The element comes from the layout, since m_fStepE need not start with electrode 2:
            // by default k = 0 goes to m_fStepE[1]. The table has seven entries, so followers must
            // not exceed 7.
            if (k < followers) out.push_back(Same(At(d->potential, k), At("m_fStepE", layout.potentialElement[k])));
            else out.push_back(Unshown(d->potential, k));
        }
    // Bounded by onLength alone, because electrodes without a potential of their own can still be
    // switched: k = 6 binds m_bElectrodeOn8 even with 3 followers.
    if (d->on)
        for (int k = 0; k < d->onLength; ++k) out.push_back(Same(At(d->on, k), Numbered("m_bElectrodeOn", k + 2)));
    if (d->follow)
        for (int k = 0; k < d->arrayLength; ++k) {
            if (k < followers) out.push_back(Same(At(d->follow, k), Numbered("m_bScan", k + 2)));
            else out.push_back(Unshown(d->follow, k));
        }
    if (d->outerOn)
        for (int k = 0; k < 4; ++k) out.push_back(Same(At(d->outerOn, k), Numbered("m_bElectrodeOn", k + 5)));
    if (d->couplingGain) {
        for (int k = 0; k < 4; ++k) out.push_back(Same(At("m_bAcCoupling", k), Numbered("m_bAcCoupling", k + 5)));
        // Member and field are spelt differently here, unlike the coupling names above; element 0
        // goes with m_bGainTen5.
        for (int k = 0; k < 4; ++k) out.push_back(Same(At("m_bGain10", k), Numbered("m_bGainTen", k + 5)));
    }
    if (d->independentCell) out.push_back(Same(d->independentCell, "m_bIndependentCell"));
    // Whether the dialog calls it m_nScanMode or m_nStepMode, the value lands in the same record
    // field.
    if (d->scanMode) out.push_back(Same(d->scanMode, "m_iScanMode"));
}

const SensitivityScale& ElectrodeSensitivityScale()
{
    // Exactly 0.0005 is not above the first threshold of 0.0005001, so it takes index 1 and
    // becomes 1e-4.
    static const SensitivityScale scale{
        kSevenDecades, kSevenDecadeLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

} // namespace qrx

namespace qrx {

int SwitchOnElectrodeOneIfNone(int active, int& electrodeOn, const std::function<void()>& warn)
{
    if (active != 0) return active;
    // Set before the warning, so a callback that looks at the record finds electrode 1 already on.
    // An empty callback is allowed.
    electrodeOn = 1;
    if (warn) warn();
    return 1;
}

} // namespace qrx

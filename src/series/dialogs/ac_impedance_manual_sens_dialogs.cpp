/*
 * Builds the tables of two dialogs that choose a sensitivity for each frequency band.
 * ManualSensTable lays out the same bands for both, which differ only in template, size and the
 * list they load. Each class passes its table to the CTableDialog base.
 */
#include "series/dialogs/ac_impedance_manual_sens_dialogs.h"

namespace qrx {

namespace {

using F = ManualSensFields;
using R = Rows<ManualSensFields>;

constexpr int kIdAutomaticButton = 519;

constexpr const char* kBandLabels[kManualSensBands] = {
    "10&K - 100K Hz .................",      "1K - 10K &Hz .....................",
    "100 - 1000 H&z ..................",     "1&0 - 100 Hz ......................",
    "&1 - 10 Hz ..........................", "0.1 - 1 Hz .........................",
    "0.01 - 0.1 Hz ....................",    "0.001 - 0.01 Hz ................",
    "0.0001 - 0.001 Hz ............",        "0.00001 - 0.0001 Hz .......",
};

DialogTable<ManualSensFields> ManualSensTable(int templateId, int width, int height, const char* list)
{
    DialogTable<F> t{templateId, "Manual Sensitivity Setting", width, height, {}};
    t.rows.push_back(R::Heads("Frequency Range", {"Sensitivity (A/V)"}));
    // One index drives control id, label, exchange position and array element, so the ids must
    // stay consecutive. Band 3 is list 512, "10 - 100 Hz", exchanged fourth.
    for (int b = 0; b < kManualSensBands; ++b)
        t.rows.push_back(R::List(509 + b, kBandLabels[b], b + 1, QRX_ELEMENT(F, m_nBandSens, b)).Loads(list));
    // The array is named here as text, so the compiler does not notice if the member is renamed.
    t.rows.push_back(R::ZeroAll(kIdAutomaticButton, "&Automatic", "m_nBandSens"));
    t.rows.push_back(R::Member(QRX_MEMBER(F, m_bAutoSens)));
    t.rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

} // namespace

const DialogTable<ManualSensFields>& ImpsnsWkTable()
{
    static const auto t = ManualSensTable(157, 224, 177, "automatic 1-2-5 list");
    return t;
}

const DialogTable<ManualSensFields>& ImpSnsWkCTable()
{
    static const auto t = ManualSensTable(665, 228, 176, "band sensitivity");
    return t;
}

CImpsnsWk::CImpsnsWk() : CTableDialog<ManualSensFields>(ImpsnsWkTable()) {}
CImpSnsWkC::CImpSnsWkC() : CTableDialog<ManualSensFields>(ImpSnsWkCTable()) {}

} // namespace qrx

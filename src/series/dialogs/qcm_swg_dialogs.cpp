/*
 * Defines the tables of two small dialogs, each built once in a function-local static on first use
 * and passed by reference to the dialog's base.
 */
#include "series/dialogs/qcm_swg_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

constexpr int kIdRunTime = 158;
constexpr int kIdStepEi = 531;
constexpr int kIdStepEf = 522;
constexpr int kIdFrequency = 157;
constexpr int kIdCycles = 465;

} // namespace

const DialogTable<QcmFields>& QcmTable()
{
    using R = Rows<QcmFields>;
    // The number after each range follows the order of the struct's fields, not of the rows: the
    // sample interval has 1 and the run time, shown first, has 2.
    static const DialogTable<QcmFields> t{
        376,
        "Quartz Crystal Microbalance Parameters",
        216,
        63,
        {
            R::Real(kIdRunTime, "Run &Time (sec) ..............", 0.001, 500000, 2, QRX_MEMBER(QcmFields, m_fRunTime)),
            R::Real(kIdSampleInterval, "S&ample Interval (sec) .....", 0.0002f, 50, 1,
                    QRX_MEMBER(QcmFields, m_fSampleInterval)),
            R::Buttons(0),
        }};
    return t;
}

const DialogTable<SwgFields>& SwgTable()
{
    using R = Rows<SwgFields>;
    // The numbers after the ranges again differ from the row order: cycles 1, frequency 2, Ei 3,
    // Ef 4. The cycle limit of 1e14 is far beyond a 32-bit int, but a real field can take it.
    static const DialogTable<SwgFields> t{
        587,
        "Parameters for Square Wave Generator",
        236,
        75,
        {
            R::Real(kIdStepEi, "Step E&i (V) ................", -10, 10, 3, QRX_MEMBER(SwgFields, m_fStepEi)),
            R::Real(kIdStepEf, "Step E&f (V).................", -10, 10, 4, QRX_MEMBER(SwgFields, m_fStepEf)),
            R::Real(kIdFrequency, "&Frequency (Hz) ..........", 0.001f, 100000, 2, QRX_MEMBER(SwgFields, m_fFrequency)),
            R::Real(kIdCycles, "Number of &Cycles........", 1, 1e14, 1, QRX_MEMBER(SwgFields, m_fCycles)),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

CQcm::CQcm() : CTableDialog<QcmFields>(QcmTable()) {}
CSwg::CSwg() : CTableDialog<SwgFields>(SwgTable()) {}

} // namespace qrx

/*
 * Builds the tables of three hydrodynamic modulation voltammetry dialogs that show the same fields
 * with the same ranges. Each constructor passes TableFor its template id, size, sensitivity row,
 * selector member and exchange order; TableFor lists the rows and hsp::Ordered numbers them. The
 * finished table is a static inside the constructor's lambda, so it is built once and shared by
 * all dialogs of that class.
 */
#include "series/dialogs/hmv_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<HmvFields>;
using Row = FieldRow<HmvFields>;
using HmvTable = DialogTable<HmvFields>;

#define M(m) QRX_MEMBER(HmvFields, m)

constexpr int kIdRotationRate = 155;
constexpr int kIdModFrequency = 157;
constexpr int kIdModAmplitude = 154;
constexpr int kIdCycles = 465;

// The rows in template order; `sens` is the sensitivity row with its list, `extra` the members
// no control shows.
HmvTable TableFor(int templateId, int width, int height, Row sens, std::vector<Row> extra,
                  const std::vector<int>& exchange)
{
    // Every order is left at 0 here because hsp::Ordered overwrites it with the place of the
    // control id in `exchange`.
    std::vector<Row> rows{
        R::Real(kIdInitE, "&Init E (V) .............................", -10, 10, 0, M(m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) ...........................", -10, 10, 0, M(m_fFinalE)),
        R::Real(kIdIncrE, "Incr &E (V) ............................", 0.001, 0.02, 0, M(m_fIncrE)),
        R::Real(kIdRotationRate, "&Rotation Rate (rpm).............", 0, 10000, 0, M(m_fRotationRate)),
        R::Whole(kIdModFrequency, "Modul &Frequency (Hz) ........", 1, 5, 0, M(m_nModFrequency)),
        R::Real(kIdModAmplitude, "Modul &Amplitude (rpm) ........", 0, 3600, 0, M(m_fModAmplitude)),
        R::Whole(kIdCycles, "&Number of cycles ...............", 1, 10, 0, M(m_nCycles)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) .................", 0, 100000, 0, M(m_fQuietTime)),
        std::move(sens),
        R::Buttons(platform::IDOK),
    };
    // The extra rows go behind the buttons. They are Member rows without an exchange number, so
    // hsp::Ordered leaves them as they are.
    rows.insert(rows.end(), extra.begin(), extra.end());
    return hsp::Ordered(templateId, "Hydrodynamic Modulation Voltammetry Parameters", width, height, std::move(rows),
                        exchange);
}

// Carries no list yet; each constructor adds one with Loads or LoadsBy.
Row Sens() { return R::List(kIdSens, "&Sensitivity (A/V) ..................", 0, M(m_nSensIndex)); }

// Shared by CHmvWk and CHmvSmB. It differs from the template order: Quiet Time is the last edit
// field of the rows but sixth in the exchange.
const std::vector<int> kWkExchange{kIdModAmplitude, kIdCycles,       kIdFinalE,       kIdInitE, kIdIncrE,
                                   kIdQuietTime,    kIdRotationRate, kIdModFrequency, kIdSens};

} // namespace

CHmvWk::CHmvWk()
    : CHmvDialog([]() -> const HmvTable& {
          // A selector of 0 takes the 1-2-5 ladder; any other value falls to the last argument,
          // the 0.2 ladder.
          static const HmvTable t =
              TableFor(155, 225, 137, Sens().LoadsBy(M(m_bAltSensLadder), {{0, "1-2-5 ladder"}}, "0.2 ladder"),
                       {R::Member(M(m_bAltSensLadder))}, kWkExchange);
          return t;
      }())
{}

CHmvBp::CHmvBp()
    : CHmvDialog([]() -> const HmvTable& {
          // The exchange order is written out because Modulation Frequency comes fifth here, where
          // kWkExchange has it eighth.
          static const HmvTable t =
              TableFor(199, 226, 138, Sens().LoadsBy(M(m_nSensLadder), {{1, "decade ladder"}, {2, "1-2-5 ladder"}}, ""),
                       {R::Member(M(m_nSensLadder))},
                       {kIdModAmplitude, kIdCycles, kIdFinalE, kIdInitE, kIdModFrequency, kIdIncrE, kIdQuietTime,
                        kIdRotationRate, kIdSens});
          return t;
      }())
{}

CHmvSmB::CHmvSmB()
    : CHmvDialog([]() -> const HmvTable& {
          // The list is fixed, so there is no selector member to add.
          static const HmvTable t = TableFor(700, 225, 141, Sens().Loads("low decades"), {}, kWkExchange);
          return t;
      }())
{}

} // namespace qrx

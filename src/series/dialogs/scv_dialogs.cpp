/*
 * Builds seven staircase voltammetry dialogs from one row builder. Each constructor describes its
 * class with a Shape, picks the sensitivity list through Sens, and lets TableFor turn both into
 * rows and a list of exchanged ids for hsp::Ordered. The result is kept in a function-local
 * static, so it is built for the first dialog of a class and reused by the later ones.
 */
#include "series/dialogs/scv_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<ScvFields>;
using Row = FieldRow<ScvFields>;
using ScvTable = DialogTable<ScvFields>;

#define M(m) QRX_MEMBER(ScvFields, m)

constexpr const char* kLadder125 = "1-2-5 ladder";
constexpr const char* kHhDecades = "Hh decades";

// What sets one class apart.
struct Shape {
    // The constructors fill this by position, so the field order matters and a new field belongs
    // at the end. For example {234, 216, 111, 10, false, 50} means template 234, 216 by 111,
    // potentials from -10 to 10 V, no segments and a step period up to 50 s.
    int templateId, width, height;
    double e = 10;           // Init E and Final E -e..e
    bool segments = true;    // Sweep Segments present
    double periodMax = 2500; // Step Period 0.001..periodMax
    double e2 = 0;           // Electrode 2 potential -e2..e2; 0: no Electrode 2
    const char* incrLabel = "Incr &E (V) ......................";
};

ScvTable TableFor(const Shape& s, const Row& sens, std::vector<Row> extra = {})
{
    std::vector<Row> rows{
        R::Real(kIdInitE, "&Init E (V) ........................", -s.e, s.e, 0, M(m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) .....................", -s.e, s.e, 0, M(m_fFinalE)),
        R::Real(kIdIncrE, s.incrLabel, 0.001, 0.05, 0, M(m_fIncrE)),
    };
    if (s.segments) rows.push_back(R::Whole(kIdSegments, "S&weep Segments ..........", 1, 1000, 0, M(m_nSegments)));
    rows.push_back(R::Real(kIdSampleWidth, "&Sampling Width (sec) ....", 0.0001, 50, 0, M(m_fSamplingWidth)));
    rows.push_back(R::Real(kIdPeriod, "Step &Period (sec) ..........", 0.001, s.periodMax, 0, M(m_fStepPeriod)));
    rows.push_back(R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, 0, M(m_fQuietTime)));
    rows.push_back(sens);
    std::vector<int> exchange{kIdSegments, kIdFinalE,    kIdInitE,       kIdIncrE,
                              kIdPeriod,   kIdQuietTime, kIdSampleWidth, kIdSens};
    if (s.e2 > 0) {
        Row sens2 = R::List(kIdSens2, "Sensitivity (A/V) ......", 0, M(m_nSensIndex2));
        // Electrode 2 offers the same list as the first sensitivity row, whichever one the
        // constructor loaded there.
        sens2.list = sens.list;
        rows.insert(rows.end(), {
                                    R::Group("Electrode 2"),
                                    R::Real(kIdE2Potential, "Potential (V) ...........", -s.e2, s.e2, 0, M(m_fE2)),
                                    sens2,
                                    R::Check(kIdE2On, "On", 0, M(m_bE2On)),
                                    R::Check(kIdE2ScanBox, "Scan", 0, M(m_bE2Scan)).Toggles(kIdE2Potential, 0),
                                    R::EndGroup(),
                                });
        exchange.insert(exchange.end(), {kIdE2On, kIdE2ScanBox, kIdE2Potential, kIdSens2});
    }
    rows.push_back(R::Buttons(platform::IDOK));
    // The extra rows are the R::Member selectors that the LoadsBy rules of CScvWkA and CScvBp
    // depend on. Their ids are not in the exchange list, so OK does not change the selectors.
    rows.insert(rows.end(), extra.begin(), extra.end());
    return hsp::Ordered(s.templateId, "Staircase Voltammetry Parameters", s.width, s.height, std::move(rows), exchange);
}

// Without a name the row comes back with no list, for the constructors that add a LoadsBy rule
// instead.
Row Sens(const char* list = nullptr)
{
    Row r = R::List(kIdSens, "&Sensitivity (A/V) ............", 0, M(m_nSensIndex));
    return list ? r.Loads(list) : r;
}

} // namespace

CScvPw::CScvPw()
    : CScvDialog([]() -> const ScvTable& {
          static const ScvTable t = TableFor({464, 216, 126}, Sens("Pw decades"));
          return t;
      }())
{}

CScvHhA::CScvHhA()
    : CScvDialog([]() -> const ScvTable& {
          static const ScvTable t = TableFor({610, 220, 127, 2.4}, Sens(kHhDecades));
          return t;
      }())
{}

CScvHh02A::CScvHh02A()
    : CScvDialog([]() -> const ScvTable& {
          // Here true and 2500 only repeat the defaults to reach e2 by position; the last 2.4 is
          // what brings in the Electrode 2 group.
          static const ScvTable t = TableFor({611, 219, 181, 2.4, true, 2500, 2.4}, Sens(kHhDecades));
          return t;
      }())
{}

CScvWk::CScvWk()
    : CScvDialog([]() -> const ScvTable& {
          static const ScvTable t = TableFor({234, 216, 111, 10, false, 50}, Sens(kLadder125));
          return t;
      }())
{}

CScvWkA::CScvWkA()
    : CScvDialog([]() -> const ScvTable& {
          // The table is shared by all dialogs of the class, so it holds the rule for choosing the
          // list and not the list one caller chose.
          static const ScvTable t =
              TableFor({342, 216, 127}, Sens().LoadsBy(M(m_bAltSensLadder), {{0, kLadder125}}, "0.2 ladder"),
                       {R::Member(M(m_bAltSensLadder))});
          return t;
      }())
{}

CScvBp::CScvBp()
    : CScvDialog([]() -> const ScvTable& {
          // m_nSensLadder starts at 1, so a caller that leaves it alone gets the decade ladder.
          // The 0 before the label keeps Electrode 2 out.
          static const ScvTable t =
              TableFor({212, 216, 110, 10, false, 50, 0, "Incr &E (V) ......................."},
                       Sens().LoadsBy(M(m_nSensLadder), {{1, "decade ladder"}, {2, kLadder125}}, ""),
                       {R::Member(M(m_nSensLadder))});
          return t;
      }())
{}

CScvBpB::CScvBpB()
    : CScvDialog([]() -> const ScvTable& {
          static const ScvTable t = TableFor({532, 216, 181, 10, true, 2500, 10}, Sens(kLadder125));
          return t;
      }())
{}

} // namespace qrx

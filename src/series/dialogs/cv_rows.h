// The rows the cyclic voltammetry dialogs of the other series share: the parameter column, the
// check boxes with their scan-rate thresholds, and a class's exchange order given as the list of
// its control ids. Used only by cv_single_dialogs.cpp and cv_electrode_dialogs.cpp.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "series/dialogs/cv_single_dialogs.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx::cv {

using R = Rows<CvFields>;
using Row = FieldRow<CvFields>;

#define CV_M(m) QRX_MEMBER(CvFields, m)
#define CV_E(m, i) QRX_ELEMENT(CvFields, m, i)

inline constexpr int kIdCompleteCycles = 1069;
inline constexpr int kIdHighResAdc = 1111;
inline constexpr int kIdQcmOn = 1113;
inline constexpr int kIdE1On = 1012;
inline constexpr int kIdIndependentCell = 1449;
inline constexpr int kIdAllE = 534;
inline constexpr int kIdAllSens = 517;
inline constexpr int kIdAllOn = 531;
inline constexpr int kIdAllScan = 1206;
inline constexpr int kIdCopyAllE = 1760;
inline constexpr int kIdFirstChannel = 1744; // CH1; CH8 is 1751
inline constexpr int kIdAllChannels = 1752;

// A class's exchange order: the control ids in the order OK reads them. A field whose id is not
// in the order is not in the class.
class Order {
public:
    Order(std::vector<int> ids) : ids_(std::move(ids)) {}
    // 1-based exchange position of control `id`; 0 when the class has no such control.
    int operator()(int id) const
    {
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? 0 : int(it - ids_.begin()) + 1;
    }
    bool Has(int id) const { return (*this)(id) > 0; }

private:
    std::vector<int> ids_;
};

// The ranges a class checks on OK; every potential of a class shares one range.
struct Ranges {
    double e = 10; // potentials -e..e
    double rateLo = 1e-6, rateHi = 20000;
    double siLo = 0.001, siHi = 0.064;
    int segMax = 1000000;
};

inline std::string ThresholdLabel(const std::string& head, const std::string& threshold)
{
    return head + " if Scan Rate <= " + threshold + " V/s";
}
inline std::string AuxLabel(const std::string& threshold)
{
    return ThresholdLabel("Auxiliary Signal Recording", threshold);
}
inline std::string HighResLabel(const std::string& threshold)
{
    return ThresholdLabel("High Resolution ADC", threshold);
}
inline constexpr const char* kAutoSensLabel = "&Auto Sens if Scan Rate <= 0.01 V/s";
inline constexpr const char* kBpAutoSensLabel = "&Auto Sens if Scan Rate <= 0.005 V/s";
inline constexpr const char* kSwapLabel = "Swap Electrode 1 and 2";

// The sensitivity row of box 321 loading list `list`.
inline Row SensRow(const Order& o, const std::string& list)
{
    Row r = R::List(kIdSens, "&Sensitivity (A/V) ............", o(kIdSens), CV_M(m_nSensIndex));
    return list.empty() ? r : r.Loads(list);
}

// The parameter column in template order, from Init E down to the row before Sensitivity; the
// class's order decides which of Final E and Quiet Time it has.
inline std::vector<Row> ParameterRows(const Order& o, const Ranges& g)
{
    std::vector<Row> rows{
        R::Real(kIdInitE, "&Init E (V) ........................", -g.e, g.e, o(kIdInitE), CV_M(m_fInitE)),
        R::Real(kIdHighE, "&High E (V) .....................", -g.e, g.e, o(kIdHighE), CV_M(m_fHighE)),
        R::Real(kIdLowE, "&Low E (V) ......................", -g.e, g.e, o(kIdLowE), CV_M(m_fLowE)),
    };
    // Final E is disabled at open when an Enable Final E box governs it (its member starts 0).
    if (o.Has(kIdFinalE))
        rows.push_back(
            R::Real(kIdFinalE, "Final E (V) ....................", -g.e, g.e, o(kIdFinalE), CV_M(m_fFinalE)));
    rows.push_back(R::List(kIdPolarity, "Initial Scan &Polarity........", o(kIdPolarity), CV_M(m_nPolarity))
                       .Sorted()
                       .Loads("step polarity"));
    rows.push_back(
        R::Real(kIdScanRate, "Scan &Rate (V/s) ...........", g.rateLo, g.rateHi, o(kIdScanRate), CV_M(m_fScanRate)));
    rows.push_back(R::Whole(kIdSegments, "S&weep Segments ..........", 1, g.segMax, o(kIdSegments), CV_M(m_nSegments)));
    rows.push_back(R::Real(kIdSampleInterval, "Sa&mple Interval (V) ........", g.siLo, g.siHi, o(kIdSampleInterval),
                           CV_M(m_fSampleInterval)));
    if (o.Has(kIdQuietTime))
        rows.push_back(
            R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, o(kIdQuietTime), CV_M(m_fQuietTime)));
    return rows;
}

inline void Append(std::vector<Row>& rows, const std::vector<Row>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

} // namespace qrx::cv

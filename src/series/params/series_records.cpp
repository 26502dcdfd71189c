/*
 * Pairs the name of each series record with a factory for its handle, so that a record can be
 * created from a string. A caller finds an entry by name or walks the table, calls its make, and
 * then works through the handle it now owns. The table is built once and shared as constant data.
 */
#include "series/params/series_records.h"

#include "series/params/param_dt.h"
#include "series/params/param_dt_c.h"
#include "series/params/param_dt_d.h"
#include "series/params/param_bt.h"
#include "series/params/param_hh.h"
#include "series/params/param_hh_a.h"
#include "series/params/param_bp.h"
#include "series/params/param_bp_a.h"
#include "series/params/param_bp_b.h"
#include "series/params/param_bp_c.h"
#include "series/params/param_lx_a.h"
#include "series/params/param_pw.h"
#include "series/params/param_pw_a.h"
#include "series/params/param_pw_b.h"
#include "series/params/param_qz.h"
#include "series/params/param_qz_a.h"
#include "series/params/param_qz_b.h"
#include "series/params/param_sm.h"
#include "series/params/param_sm_b.h"
#include "series/params/electrode_block.h"
#include "series/params/param_fy.h"
#include "series/params/param_mu.h"
#include "series/params/param_mu_a.h"
#include "series/params/param_sm_c_cases.h"
#include "series/params/param_wk.h"
#include "series/params/param_wk_a.h"
#include "series/params/param_wk_b.h"
#include "series/params/param_wk_c.h"
#include "series/params/toy_record.h"

namespace qrx {

namespace {

// A record that needs more than the plain RecordHandle names its own handle as the second
// argument. The lambda captures nothing and allocates on each call, so handles made from one entry
// are separate objects.
template <class R, class Handle = RecordHandle<R>>
SeriesRecordKind Kind(const char* name)
{
    return {name, [] { return std::make_unique<Handle>(); }};
}

} // namespace

// The local static is built on the first call, so callers don't depend on initialization order
// between source files. It isn't changed afterwards, which keeps pointers to its entries valid.
const std::vector<SeriesRecordKind>& SeriesRecords()
{
    static const std::vector<SeriesRecordKind> records{
        Kind<CParamToy>("Toy"),
        Kind<CParamWk>("Wk"),
        Kind<CParamWkA>("WkA"),
        Kind<CParamWkB>("WkB"),
        Kind<CParamWkC>("WkC"),
        Kind<CParamQzB>("QzB"),
        Kind<CParamPwB>("PwB"),
        Kind<CParamLxA>("LxA"),
        Kind<CParamSm>("Sm"),
        Kind<CParamSmB>("SmB"),
        Kind<CParamMu, ChannelRecordHandle<CParamMu>>("Mu"),
        Kind<CParamMuA, ChannelRecordHandle<CParamMuA>>("MuA"),
        Kind<CParamFy, ChannelRecordHandle<CParamFy>>("Fy"),
        Kind<CParamQz>("Qz"),
        Kind<CParamQzA>("QzA"),
        Kind<CParamPw>("Pw"),
        Kind<CParamPwA>("PwA"),
        Kind<CParamDt>("Dt"),
        Kind<CParamDtC>("DtC"),
        Kind<CParamDtD>("DtD"),
        Kind<CParamHh>("Hh"),
        Kind<CParamHhA>("HhA"),
        Kind<CParamBt, BtRecordHandle>("Bt"),
        Kind<CParamBp>("Bp"),
        Kind<CParamBpA>("BpA"),
        Kind<CParamBpB>("BpB"),
        Kind<CParamBpC>("BpC"),
        {"SmC", MakeParamSmCHandle},
    };
    return records;
}

// The match is exact and case-sensitive, without the class prefix: "Wk" is found, "CParamWk" and
// "wk" give nullptr. The result points into the shared table, so the caller must not delete it.
const SeriesRecordKind* FindSeriesRecord(const std::string& name)
{
    for (const SeriesRecordKind& k : SeriesRecords())
        if (k.name == name) return &k;
    return nullptr;
}

} // namespace qrx

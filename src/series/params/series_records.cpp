#include "series/params/series_records.h"

#include "series/params/param_bp.h"
#include "series/params/param_bp_a.h"
#include "series/params/param_bp_b.h"
#include "series/params/param_bp_c.h"
#include "series/params/param_lx_a.h"
#include "series/params/param_pw_b.h"
#include "series/params/param_qz_b.h"
#include "series/params/param_sm.h"
#include "series/params/param_sm_b.h"
#include "series/params/param_wk.h"
#include "series/params/param_wk_a.h"
#include "series/params/param_wk_b.h"
#include "series/params/param_wk_c.h"
#include "series/params/toy_record.h"

namespace qrx {

namespace {

template <class R>
SeriesRecordKind Kind(const char* name)
{
    return {name, [] { return std::make_unique<RecordHandle<R>>(); }};
}

} // namespace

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
        Kind<CParamBp>("Bp"),
        Kind<CParamBpA>("BpA"),
        Kind<CParamBpB>("BpB"),
        Kind<CParamBpC>("BpC"),
    };
    return records;
}

const SeriesRecordKind* FindSeriesRecord(const std::string& name)
{
    for (const SeriesRecordKind& k : SeriesRecords())
        if (k.name == name) return &k;
    return nullptr;
}

} // namespace qrx

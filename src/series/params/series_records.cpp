#include "series/params/series_records.h"

#include "series/params/param_sm_c_cases.h"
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
        Kind<CParamToy>("Toy"), Kind<CParamWk>("Wk"),   Kind<CParamWkA>("WkA"),
        Kind<CParamWkB>("WkB"), Kind<CParamWkC>("WkC"), {"SmC", MakeParamSmCHandle},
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

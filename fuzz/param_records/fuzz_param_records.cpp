// Parameter records filled from raw bytes (any field may be NaN, infinite, huge or negative,
// the settings may be nonsense): the checks and the sensitivity conversions of the record in
// use and of every series record, for every technique id 0..44 and an unknown one,
// must end without a crash or a hang, whatever they show.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/message_box.h"
#include "series/params/series_records.h"
#include "techniques/param_sm_d.h"

namespace {

class SilentBoxes : public qrx::platform::MessageBoxHost {
public:
    qrx::platform::MbResult Show(const qrx::platform::MessageBoxRequest&) override
    {
        return qrx::platform::MbResult::Ok;
    }
    void Beep() override {}
};

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T>
    T Take()
    {
        T v{};
        if (at + sizeof v <= size) {
            std::memcpy(&v, data + at, sizeof v);
            at += sizeof v;
        } else {
            at = size;
        }
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentBoxes boxes;
    qrx::platform::SetMessageBoxHost(&boxes);
    Bytes in{data, size};
    const uint8_t which = in.Take<uint8_t>();
    const uint8_t idByte = in.Take<uint8_t>();
    const int id = idByte % 46 == 45 ? 100 : idByte % 46;
    qrx::ParamCheckEnvironment env;
    env.dataLength = in.Take<int32_t>();
    env.fastComPort = in.Take<int32_t>();
    env.dataPointInterval = in.Take<int32_t>();

    const std::vector<qrx::SeriesRecordKind>& records = qrx::SeriesRecords();
    if (which % (records.size() + 1) < records.size()) {
        std::unique_ptr<qrx::SeriesRecordHandle> r = records[which % (records.size() + 1)].make();
        const qrx::FieldList fields = r->Fields();
        for (const qrx::FieldSlot& s : fields.Slots()) {
            if (s.real) *s.real = in.Take<float>();
            else *s.whole = in.Take<int32_t>();
        }
        r->SetTechnique(id);
        qrx::SetParamCheckEnvironment(env);
        r->Check();
        for (int channel = 1; channel <= 8; ++channel) r->SetSensitivityIndex(channel);
        r->ApplySensitivityIndexes();
    } else {
        qrx::ParamSmFields f;
        const size_t n = size - in.at < sizeof f ? size - in.at : sizeof f;
        if (n > 0) std::memcpy(&f, data + in.at, n);
        qrx::CParamSmD r;
        static_cast<qrx::ParamSmFields&>(r) = f;
        r.m_nTechnique = id;
        r.CheckParameters(env);
        r.SetSensitivityIndex();
        r.SetSensitivityIndex2();
        r.ApplySensitivityIndexes();
    }
    qrx::platform::SetMessageBoxHost(nullptr);
    return 0;
}

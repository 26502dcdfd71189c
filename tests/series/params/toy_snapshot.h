// Every field of a toy record, as bits, to compare two states of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "series/params/toy_record.h"

namespace qrx::test {

inline std::vector<uint32_t> Snapshot(CParamToy r)
{
    std::vector<uint32_t> out;
    const FieldList fields = r.Fields();
    for (const FieldSlot& s : fields.Slots()) {
        uint32_t bits = 0;
        if (s.real) std::memcpy(&bits, s.real, sizeof bits);
        else std::memcpy(&bits, s.whole, sizeof bits);
        out.push_back(bits);
    }
    return out;
}

} // namespace qrx::test

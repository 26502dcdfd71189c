#include "link/protocol_constants.h"

#include <cctype>

namespace qrx {

const InstrumentModel* FindModelByNumber(int model)
{
    for (const auto& m : kInstrumentModels)
        if (m.number == model) return &m;
    return nullptr;
}

const InstrumentModel* FindModelByName(std::string_view name)
{
    for (const auto& m : kInstrumentModels) {
        if (m.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(m.name[i]));
        if (same) return &m;
    }
    return nullptr;
}

uint8_t IdentByteForModel(int model)
{
    const InstrumentModel* m = FindModelByNumber(model);
    return m ? m->identByte : kDefaultIdentByte;
}

} // namespace qrx

// ".sim" file bytes through the reader; an accepted file must write back to a file the reader
// takes again with the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/cv/sim_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qrx::SimDlgValues values;
    qrx::CSimMechanism mech;
    if (!qrx::DecodeSimFile(bytes, values, mech)) return 0;
    const std::string again = qrx::EncodeSimFile(values, mech);
    qrx::SimDlgValues values2;
    qrx::CSimMechanism mech2;
    if (!qrx::DecodeSimFile(again, values2, mech2)) std::abort();
    if (mech2.m_strText != mech.m_strText) std::abort();
    return 0;
}

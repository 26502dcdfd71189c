// Multiplexer setup files (".mpl") through the reader; a file it takes is written back byte for
// byte the same and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cell/mux_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrx::MuxSetupValues v;
    if (!qrx::DecodeMuxSetup({data, size}, v)) return 0;
    const std::string again = qrx::EncodeMuxSetup(v);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    qrx::MuxSetupValues w;
    if (!qrx::DecodeMuxSetup({reinterpret_cast<const uint8_t*>(again.data()), again.size()}, w)) std::abort();
    return 0;
}

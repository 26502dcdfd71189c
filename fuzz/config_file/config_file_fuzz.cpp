// Reads arbitrary bytes as a configuration file; whatever was read must write back and
// read again to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrx::CAppSettings app;
    qrx::DocConfigValues doc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qrx::ReadConfigBytes(bytes, app, doc);

    const std::string written = qrx::WriteConfigBytes(app, doc);
    qrx::CAppSettings app2;
    qrx::DocConfigValues doc2;
    if (qrx::ReadConfigBytes(written, app2, doc2) != qrx::CfgReadResult::Read) std::abort();
    // NaN floats never compare equal; the rewrite must at least be stable byte for byte.
    if (qrx::WriteConfigBytes(app2, doc2) != written) std::abort();
    return 0;
}

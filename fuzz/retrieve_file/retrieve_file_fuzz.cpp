// Reads arbitrary bytes as the run's retrieve file, as a multi-electrode retrieve file and as
// a per-channel retrieve file. Whatever they hold, the readers store no more points than the
// arrays take and leave the file closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/lb_doc.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"

namespace {

// Small arrays, so that thinning and averaging halve their points often.
constexpr int32_t kFuzzDataLength = 96;

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void Check(const qrx::CLbDoc& doc)
{
    const int32_t n = doc.m_presentParams.m_nPointCount;
    if (doc.m_retrieveFile || n < 0 || n > kFuzzDataLength) std::abort();
    for (const qrx::ChannelSlot& s : doc.m_channels)
        if (s.m_nPointCount > kFuzzDataLength) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qrx::platform::ScriptedHost host;
    static qrx::CLbDoc* doc = [] {
        host.Install();
        qrx::g_nDataLength = kFuzzDataLength;
        auto* d = new qrx::CLbDoc;
        if (!d->AllocateDataArrays(size_t(kFuzzDataLength))) std::abort();
        return d;
    }();
    host.ClearRecords();
    // A present technique of SWG would turn Retrieve off for every later input.
    doc->m_presentParams.m_nTechnique = 0;
    doc->m_presentParams.m_nPointCount = 0;
    doc->m_bDataSaved = 1;

    const std::string retrievePath = qrx::platform::RetrievePath();
    const std::string channelPath = qrx::platform::ModuleStem() + "_1.tmp";
    WriteFile(retrievePath, data, size);
    doc->OnRetrieve();
    Check(*doc);
    doc->m_presentParams.m_nTechnique = 0;
    doc->m_bDataSaved = 1;
    doc->RetrieveMultiElectrode();
    Check(*doc);
    std::remove(retrievePath.c_str());

    WriteFile(channelPath, data, size);
    doc->RetrieveChannels();
    Check(*doc);
    std::remove(channelPath.c_str());
    return 0;
}

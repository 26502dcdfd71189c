// Reads arbitrary bytes as the run's retrieve file, as a multi-electrode retrieve file and as
// a per-channel retrieve file. Whatever they hold, the readers store no more points than the
// arrays take and leave the file closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/lb_doc.h"
#include "fuzz/retrieve_document.h"
#include "platform/paths/paths.h"

namespace {

// Small arrays, so that thinning and averaging halve their points often.
constexpr int32_t kFuzzDataLength = 96;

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
    qrx::CLbDoc* doc = &qrx::fuzz::FreshRetrieveDocument(kFuzzDataLength);

    const std::string retrievePath = qrx::platform::RetrievePath();
    const std::string channelPath = qrx::platform::ModuleStem() + "_1.tmp";
    qrx::fuzz::WriteWholeFile(retrievePath, data, size);
    doc->OnRetrieve();
    Check(*doc);
    doc->m_presentParams.m_nTechnique = 0;
    doc->m_bDataSaved = 1;
    doc->RetrieveMultiElectrode();
    Check(*doc);
    std::remove(retrievePath.c_str());

    qrx::fuzz::WriteWholeFile(channelPath, data, size);
    doc->RetrieveChannels();
    Check(*doc);
    std::remove(channelPath.c_str());
    return 0;
}

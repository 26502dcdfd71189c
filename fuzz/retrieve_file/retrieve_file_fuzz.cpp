// Reads arbitrary bytes as the run's retrieve file, as a multi-electrode retrieve file and as
// a per-channel retrieve file, each in a document of its own made for the input. Whatever
// they hold, the readers store no more points than the arrays take and leave the file closed.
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
    // Each reader reads the bytes into a document of its own, so that what one reader left
    // plays no part in what the next one does.
    qrx::fuzz::UsePrivateProgramBase();
    const std::string retrievePath = qrx::platform::RetrievePath();
    const std::string channelPath = qrx::platform::ModuleStem() + "_1.tmp";
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        qrx::fuzz::WriteWholeFile(retrievePath, data, size);
        input.Doc().OnRetrieve();
        Check(input.Doc());
    }
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        input.Doc().RetrieveMultiElectrode();
        Check(input.Doc());
    }
    std::remove(retrievePath.c_str());
    {
        qrx::fuzz::RetrieveInput input(kFuzzDataLength);
        qrx::fuzz::WriteWholeFile(channelPath, data, size);
        input.Doc().RetrieveChannels();
        Check(input.Doc());
    }
    std::remove(channelPath.c_str());
    return 0;
}

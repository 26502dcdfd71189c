// What the retrieve targets share: the document they retrieve into, made once with arrays of
// the given length and put back before each input, and the file the retrieve reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"

namespace qrx::fuzz {

// The document, before each input a window of no technique (a present technique of SWG would
// turn Retrieve off for every later input), no points and its data saved (no question).
inline CLbDoc& FreshRetrieveDocument(int32_t dataLength)
{
    static platform::ScriptedHost host;
    static CLbDoc* doc = [dataLength] {
        host.Install();
        g_nDataLength = dataLength;
        auto* d = new CLbDoc;
        if (!d->AllocateDataArrays(size_t(dataLength))) std::abort();
        return d;
    }();
    host.ClearRecords();
    doc->m_presentParams.m_nTechnique = 0;
    doc->m_presentParams.m_nPointCount = 0;
    doc->m_presentParams.m_nExtraPoints = 0;
    doc->m_bDataSaved = 1;
    return *doc;
}

inline void WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

} // namespace qrx::fuzz

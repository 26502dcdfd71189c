// What the retrieve targets share: the document they retrieve into, made once with arrays of
// the given length and put back before each input, and the file the retrieve reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"

namespace qrx::fuzz {

// A program base of this process's own, made in the one given (QRX_HOME) or in the system's
// temporary folder and removed at exit: the retrieve file lies in the program base, and the
// targets run side by side (ctest, libFuzzer's jobs) must not write over each other's file,
// nor over the retrieve file of a user's own program base.
inline void UsePrivateProgramBase()
{
    namespace fs = std::filesystem;
    static fs::path base;
    if (!base.empty()) return;
    const char* given = std::getenv("QRX_HOME");
    std::error_code ec;
    const fs::path parent = given && *given ? fs::path(given) : fs::temp_directory_path(ec);
    fs::create_directories(parent, ec);
    std::string folder = (parent / "retrieve-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    base = folder;
    setenv("QRX_HOME", base.c_str(), 1);
    std::atexit([] {
        std::error_code e;
        fs::remove_all(base, e);
    });
}

// The document, before each input a window of no technique (a present technique of SWG would
// turn Retrieve off for every later input), no points and its data saved (no question).
inline CLbDoc& FreshRetrieveDocument(int32_t dataLength)
{
    static platform::ScriptedHost host;
    static CLbDoc* doc = [dataLength] {
        UsePrivateProgramBase();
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

// What the retrieve targets share: the document each input retrieves into, made afresh for it
// with arrays of the given length, and the file the retrieve reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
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

// One input's document, made for that input alone and gone with it: a window of no
// technique, no points and its data saved (no question), with arrays of `dataLength` points.
// Nothing of one input (its data, its present set, the technique and the settings a retrieve
// of it changes) reaches the next: the program-wide values are put back when the input ends.
class RetrieveInput {
public:
    explicit RetrieveInput(int32_t dataLength)
        : savedLength_(g_nDataLength), savedTechnique_(g_nCurrentTechnique), savedSettings_(g_appSettings)
    {
        static platform::ScriptedHost host;
        static const bool installed = [] {
            UsePrivateProgramBase();
            host.Install();
            return true;
        }();
        (void)installed;
        host.ClearRecords();
        g_nDataLength = dataLength;
        doc_ = std::make_unique<CLbDoc>();
        if (!doc_->AllocateDataArrays(size_t(dataLength))) std::abort();
        doc_->m_presentParams.m_nTechnique = 0;
        doc_->m_bDataSaved = 1;
    }
    ~RetrieveInput()
    {
        doc_.reset();
        g_nDataLength = savedLength_;
        g_nCurrentTechnique = savedTechnique_;
        g_appSettings = savedSettings_;
    }
    RetrieveInput(const RetrieveInput&) = delete;
    RetrieveInput& operator=(const RetrieveInput&) = delete;

    CLbDoc& Doc() { return *doc_; }

private:
    int32_t savedLength_;
    int32_t savedTechnique_;
    CAppSettings savedSettings_;
    std::unique_ptr<CLbDoc> doc_;
};

inline void WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

} // namespace qrx::fuzz

// The toolbar and menu-bar state is read entry by entry at start-up: every read checks the
// file on disk and looks the entry up in the cached document, and a changed file is parsed
// whole. These show what one read and one parse of a large profile cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"

namespace {

using qrx::platform::IniDocument;
using qrx::platform::Profile;

// 40 sections of 25 entries, one of them a 20,000-letter binary block: a large window state.
IniDocument LargeDocument()
{
    IniDocument doc;
    for (int s = 0; s < 40; ++s)
        for (int k = 0; k < 25; ++k)
            doc.Set("MFCToolBar-" + std::to_string(s), "Entry" + std::to_string(k),
                    k == 24 ? std::string(20000, 'B') : std::to_string(s * 100 + k));
    return doc;
}

void BM_CachedProfileRead(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / "qrx-bench-profile";
    std::filesystem::create_directories(dir);
    Profile profile((dir / "qrx.ini").string());
    profile.WriteProfileInt("warm", "up", 1);
    const std::string bytes = LargeDocument().Serialize();
    if (FILE* f = std::fopen(profile.Path().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    profile.GetProfileInt("MFCToolBar-0", "Entry0", 0); // parse once, outside the loop
    for (auto _ : state) benchmark::DoNotOptimize(profile.GetProfileInt("MFCToolBar-39", "Entry23", 0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedProfileRead);

void BM_ParseLargeProfile(benchmark::State& state)
{
    const std::string bytes = LargeDocument().Serialize();
    for (auto _ : state) benchmark::DoNotOptimize(IniDocument::Parse(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseLargeProfile);

} // namespace

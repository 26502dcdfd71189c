// Shared helpers of the document tests: a fresh temporary folder, process-wide state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"

namespace qrx::test {

inline std::filesystem::path FreshTempDir()
{
    const char* root = std::getenv("QRX_TEST_TMP");
    std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = base / "document" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline int32_t IntAt(const std::string& b, size_t off)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = u << 8 | uint8_t(b.at(off + i));
    return int32_t(u);
}

inline float FloatAt(const std::string& b, size_t off)
{
    const int32_t i = IntAt(b, off);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

inline void PutInt(std::string& b, size_t off, int32_t v)
{
    for (int i = 0; i < 4; ++i) b.at(off + i) = char(uint32_t(v) >> (8 * i) & 0xFF);
}

// Resets the process-wide values the document touches, before and after each test.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
    static void ResetGlobals()
    {
        g_appSettings = CAppSettings();
        g_nCurrentChannel = 1;
        g_bAllChannels = 0;
        g_nDataLength = 256000;
    }
};

} // namespace qrx::test

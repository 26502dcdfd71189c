// A fresh folder per test under $QRX_TEST_TMP (or the system's temporary folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qrx::testing {

inline std::filesystem::path FreshTestFolder(const std::string& group)
{
    namespace fs = std::filesystem;
    const char* root = std::getenv("QRX_TEST_TMP");
    const fs::path base = root && *root ? fs::path(root) : fs::temp_directory_path() / "qrx-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = base / group / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ASCII text -> UTF-16LE bytes (test fixtures only hold ASCII or explicit escapes).
inline std::string Wide(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace qrx::testing

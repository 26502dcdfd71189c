// Shared pieces of the macro tests: a scripted host that records every box, a fresh scratch
// folder, and a checker run that tells what it said.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "macro/macro_checker.h"
#include "platform/scripted/scripted_host.h"

namespace qrx::macro_test {

inline std::filesystem::path FreshDir(const std::string& name)
{
    const char* root = std::getenv("QRX_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(root ? root : "/tmp") / ("macro-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }

    // The text of the one box shown since the last call ("" when none; a failure when more).
    std::string TakeMessage()
    {
        const auto& boxes = host_.MessageBoxes();
        EXPECT_LE(boxes.size(), 1u);
        std::string text = boxes.empty() ? std::string() : boxes.back().request.text;
        host_.ClearRecords();
        return text;
    }

    // The text of the one "Macro Error" box (warning icon) shown since the last call; a
    // failure when none, more, or another caption was shown.
    std::string TakeMacroError()
    {
        const auto& boxes = host_.MessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.empty()) return std::string();
        EXPECT_EQ(boxes.back().request.caption, "Macro Error");
        EXPECT_EQ(boxes.back().request.icon, platform::MbIcon::Warning);
        return TakeMessage();
    }

    platform::ScriptedHost host_;
};

} // namespace qrx::macro_test

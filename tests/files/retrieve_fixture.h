// Shared pieces of the retrieve tests: a document with arrays of 256 K points (made afresh
// for each case of a table), the scripted host, and builders of retrieve files made from the
// byte layouts.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"

namespace qrx::test {

inline constexpr int32_t kTestLength = 262144; // N: the data arrays of the default setting

// Little-endian words, as the retrieve files hold them.
class WordFile {
public:
    WordFile& I(int32_t v)
    {
        const auto u = uint32_t(v);
        for (int k = 0; k < 4; ++k) bytes_.push_back(char(u >> (8 * k) & 0xFF));
        return *this;
    }
    WordFile& F(float v) { return I(std::bit_cast<int32_t>(v)); }
    WordFile& Raw(const std::string& b)
    {
        bytes_ += b;
        return *this;
    }
    // The header of a run's (169 slots) or multi-electrode (185 slots) retrieve file: mark 105,
    // the run date 2026-03-07 14:05:09, `technique`, then `slots` (slot -> word), else 0.
    WordFile& Header(int32_t technique, const std::map<int, uint32_t>& slots = {}, int count = 169)
    {
        const int32_t fixed[8] = {105, 2026, 3, 7, 14, 5, 9, technique};
        for (int k = 0; k < count; ++k) {
            const auto it = slots.find(k);
            if (it != slots.end()) I(int32_t(it->second));
            else I(k < 8 ? fixed[k] : 0);
        }
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    void Cut(size_t bytes) { bytes_.resize(bytes_.size() - bytes); }
    void WriteTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), std::streamsize(bytes_.size()));
    }

private:
    std::string bytes_;
};

inline uint32_t FloatWord(float v) { return std::bit_cast<uint32_t>(v); }

class RetrieveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        savedLength_ = g_nDataLength;
        savedSettings_ = g_appSettings;
        g_nDataLength = kTestLength;
        g_bCircuitEditorMode = 0;
        std::filesystem::remove(platform::RetrievePath());
        for (int c = 1; c <= 8; ++c) std::filesystem::remove(ChannelPath(c));
        FreshDocument();
    }
    // A new window for the next case of a table: a document of no technique, no points and
    // its data saved, made afresh, so that nothing a case before left in the document (its
    // data, its present set) plays a part in this one; the boxes shown so far are forgotten.
    void FreshDocument()
    {
        host_.ClearRecords();
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(kTestLength)));
    }
    void TearDown() override
    {
        g_nDataLength = savedLength_;
        g_appSettings = savedSettings_;
        g_bCircuitEditorMode = 0;
        std::filesystem::remove_all(platform::RetrievePath());
        for (int c = 1; c <= 8; ++c) std::filesystem::remove(ChannelPath(c));
    }
    static std::string ChannelPath(int c) { return platform::ModuleStem() + "_" + std::to_string(c) + ".tmp"; }
    void RetrieveFrom(const WordFile& f)
    {
        f.WriteTo(platform::RetrievePath());
        doc_->OnRetrieve();
    }
    // Texts of the boxes shown so far.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : host_.MessageBoxes()) texts.push_back(b.request.text);
        return texts;
    }

    platform::ScriptedHost host_;
    std::unique_ptr<CLbDoc> doc_;
    int32_t savedLength_ = 0;
    CAppSettings savedSettings_;
};

} // namespace qrx::test

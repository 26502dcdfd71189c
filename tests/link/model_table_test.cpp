// The model numbers are made-up stand-ins with one home: the model table takes 101, 102, ... in
// table order. These tests hold that range and check that no other source or test table
// writes a model number into a model member as a literal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/protocol_constants.h"

namespace qrx {
namespace {

TEST(ModelTable, NumbersAreMadeUpAndUnique)
{
    std::set<int> numbers;
    std::set<std::string_view> names;
    std::set<uint8_t> idents;
    int expected = 101;
    for (const InstrumentModel& m : kInstrumentModels) {
        EXPECT_EQ(m.number, expected) << m.name;
        ++expected;
        EXPECT_TRUE(numbers.insert(m.number).second) << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(idents.insert(m.identByte).second) << m.name;
        // Every entry is found again by number and by name, whatever the letter case.
        EXPECT_EQ(FindModelByNumber(m.number), &m);
        std::string lower(m.name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindModelByName(lower), &m);
    }
    EXPECT_EQ(expected, 116);

    // A number outside the table is unknown and gets the default identification byte.
    EXPECT_EQ(FindModelByNumber(201), nullptr);
    EXPECT_EQ(FindModelByName("Xx99"), nullptr);
    EXPECT_EQ(IdentByteForModel(0), kDefaultIdentByte);
}

// The members and fields that hold a model number, with a number set or compared in code
// ("m_nModel = n") or given as a value in a test table ("m_nModel,n"); the last group is
// the number.
const std::regex& ModelLiteral(bool table)
{
    static const std::regex code(R"(\b(m_nModel|m_nDataModel|m_iModel)\s*(=|==|!=)\s*(-?[0-9]+)\b)");
    static const std::regex csv(R"(\b(m_nModel|m_nDataModel|m_iModel)\s*,\s*(-?[0-9]+)\b)");
    return table ? csv : code;
}

TEST(ModelTable, NoModelNumberLiteralOutsideTheTable)
{
    const char* root = std::getenv("QRX_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path base(root);
    std::vector<std::string> hits;
    for (const char* dir : {"src", "emulator", "tests", "fuzz", "bench"}) {
        if (!std::filesystem::exists(base / dir)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base / dir)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            const bool table = ext == ".csv";
            if (ext != ".cpp" && ext != ".h" && ext != ".inc" && !table) continue;
            if (entry.path().filename() == "protocol_constants.h") continue;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                if (line.find("Model") == std::string::npos) continue;
                std::smatch m;
                if (!std::regex_search(line, m, ModelLiteral(table))) continue;
                // 0 means "no model" and is not a model number.
                if (std::atoi(m.str(m.size() - 1).c_str()) == 0) continue;
                hits.push_back(std::filesystem::relative(entry.path(), base).string() + ":" + std::to_string(number) +
                               ": " + line);
            }
        }
    }
    std::ostringstream all;
    for (const std::string& h : hits) all << h << '\n';
    EXPECT_TRUE(hits.empty()) << "model numbers written as literals:\n" << all.str();
}

} // namespace
} // namespace qrx

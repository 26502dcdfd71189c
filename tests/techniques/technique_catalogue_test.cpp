#include <gtest/gtest.h>

#include <set>
#include <string>

#include "techniques/technique_catalogue.h"

namespace qrx {
namespace {

struct TokenCase {
    const char* token;
    int result;
    int id; // expected id afterwards (start id is 99 when not recognised)
    int polarographic;
    int stripping;
};

TEST(CodeFromAbbreviation, ParsesTokensIgnoringCase)
{
    const TokenCase cases[] = {
        {"CV", 1, 0, 0, 0},
        {"Cv", 1, 0, 0, 0},
        {"cv", 1, 0, 0, 0},
        {"DPP", 1, 6, 1, 0},
        {"lssv", 1, 1, 0, 1},
        {"echrg", 1, 11, 0, 0},
        {"i-t", 1, 11, 0, 0},
        {"ichrg", 1, 43, 0, 0},
        {"cp", 1, 15, 0, 0},
        {"SHACSV", 1, 10, 0, 1},
        {"dnpp", 1, 22, 1, 0},
        {"actb", 1, 44, 0, 0},
        {"sstep", 1, 31, 0, 0},
        {"swg", 1, 35, 0, 0},
        {"smpl", 1, 38, 0, 0},
        // Not tokens: the id stays, both flags are cleared.
        {"csv", 0, 99, 0, 0},
        {"spc", 0, 99, 0, 0},
        {"lvdt", 0, 99, 0, 0},
        {"ftacv", 0, 99, 0, 0},
        {" cv", 0, 99, 0, 0},
        {"", 0, 99, 0, 0},
        {"cvx", 0, 99, 0, 0},
        {"c", 0, 99, 0, 0},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.token);
        CTechName name;
        name.m_nId = 99;
        name.m_bPolarographic = 1;
        name.m_bStripping = 1;
        name.m_strAbbrev = c.token;
        EXPECT_EQ(name.CodeFromAbbreviation(), c.result);
        EXPECT_EQ(name.m_nId, c.id);
        EXPECT_EQ(name.m_bPolarographic, c.polarographic);
        EXPECT_EQ(name.m_bStripping, c.stripping);
    }
}

TEST(CodeFromAbbreviation, EveryTokenIsDistinctAndNamesItsVariant)
{
    EXPECT_EQ(TechniqueTokens().size(), 57u);
    std::set<std::string> seen;
    for (const TechniqueToken& t : TechniqueTokens()) {
        EXPECT_TRUE(seen.insert(t.token).second) << t.token;
        CTechName name;
        name.m_strAbbrev = t.token;
        ASSERT_EQ(name.CodeFromAbbreviation(), 1) << t.token;
        EXPECT_EQ(name.m_nId, t.id);
        // The described variant gives the token back (upper case), except i-t/echrg and ichrg.
        name.Describe();
        if (t.id != TECH_IT && t.id != TECH_ICHRG) {
            std::string upper = t.token;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
            EXPECT_EQ(name.m_strAbbrev, upper);
        }
    }
}

struct DescribeCase {
    int id;
    int polarographic;
    int stripping;
    const char* abbrev;
    const char* name;
};

TEST(Describe, PicksVariantByFlags)
{
    const DescribeCase cases[] = {
        {6, 1, 1, "DPP", "Differential Pulse Polarography"},
        {6, 0, 1, "DPSV", "Differential Pulse Stripping Voltammetry"},
        {8, 1, 0, "SWV", "Square Wave Voltammetry"},
        {0, 0, 1, "CSV", "Cyclic Stripping Voltammetry"},
        {43, 0, 0, "CP", "Chronopotentiometry"},
        {39, 0, 0, "SISECM", "Surface Interrogration SECM"},
        {11, 1, 1, "i-t", "Amperometric i-t Curve"},
        {44, 0, 0, "ACTB", "AC Amperometry"},
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.id);
        CTechName name;
        name.m_nId = c.id;
        name.m_bPolarographic = c.polarographic;
        name.m_bStripping = c.stripping;
        name.Describe();
        EXPECT_EQ(name.m_strAbbrev, c.abbrev);
        EXPECT_EQ(name.m_strName, c.name);
    }
}

TEST(Describe, InvalidIdLeavesStrings)
{
    for (int id : {45, -1, 65537}) {
        CTechName name;
        name.m_nId = id;
        name.m_strAbbrev = "old";
        name.m_strName = "old name";
        name.Describe();
        EXPECT_EQ(name.m_strAbbrev, "old");
        EXPECT_EQ(name.m_strName, "old name");
    }
}

TEST(IsSelectableTechnique, OffersThirtySixIds)
{
    const std::set<int> refused = {23, 24, 25, 30, 34, 36, 39, 42, 43};
    int offered = 0;
    for (int id = 0; id <= 44; ++id) {
        EXPECT_EQ(IsSelectableTechnique(id), refused.count(id) ? 0 : 1) << id;
        offered += IsSelectableTechnique(id);
    }
    EXPECT_EQ(offered, 36);
    for (int id : {45, -1, 65537, TECH_NONE, -2147483647 - 1}) EXPECT_EQ(IsSelectableTechnique(id), 0) << id;
}

TEST(Catalogue, RowsAreInIdOrder)
{
    ASSERT_EQ(TechniqueCatalogue().size(), 45u);
    for (int id = 0; id < 45; ++id) EXPECT_EQ(TechniqueCatalogue()[id].id, id);
    EXPECT_EQ(FindTechnique(45), nullptr);
    EXPECT_EQ(FindTechnique(-1), nullptr);
}

} // namespace
} // namespace qrx

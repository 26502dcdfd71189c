#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using testing_support::RecordingHost;

struct Parsed {
    int ok;
    std::string message;
    CSimMechanism mech;
};

Parsed Parse(const std::string& text)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = text;
    Parsed p;
    p.ok = ed.ParseMechanism();
    p.message = host.LastText();
    if (!host.shown.empty()) {
        EXPECT_EQ(host.shown.back().caption, "Edit Error");
        EXPECT_EQ(host.shown.back().icon, platform::MbIcon::Warning);
        EXPECT_EQ(host.beeps, static_cast<int>(host.shown.size()));
    }
    EXPECT_LE(host.shown.size(), 1u);
    p.mech = ed.m_mech;
    return p;
}

struct LineCase {
    const char* text;
    int ok;
    const char* message; // full text, or nullptr when valid
};

TEST(MechanismParser, LinesPerShape)
{
    const LineCase cases[] = {
        {"A+e=B", 1, nullptr},
        {"A - e = B", 1, nullptr},
        {"a+E=b", 1, nullptr},
        {"2A + e = B", 1, nullptr},
        {"A+e=B\r\nB=C", 1, nullptr},
        {"A+e=B\r\nA+B=C", 1, nullptr},
        {"A+e=B\r\nB=C+D", 1, nullptr},
        {"A+e=B\r\nB+C=D+F", 1, nullptr},
        {"A+e=B\r\nB-C=D", 1, nullptr},
        {"A+e=B\r\nA+A=C", 1, nullptr},
        {"A+e=B\r\n", 1, nullptr},
        {"A+e=B\r\n\r\n", 1, nullptr},
        {"A+e=B\n", 1, nullptr},
        {"e+A=B", 0, "Error in line 1: e+A=B\nSyntex error."},
        {"A+e=B+C", 0, "Error in line 1: A+e=B+C\nSyntex error."},
        {"A=e", 0, "Error in line 1: A=e\nSyntex error."},
        {"A=e+B", 0, "Error in line 1: A=e+B\nSyntex error."},
        {"A+e=B\r\nA=A+B", 0, "Error in line 2: A=A+B\nThe same species can not appear at both sides."},
        {"A+e=B\r\nA+B=C+A", 0, "Error in line 2: A+B=C+A\nThe same species can not appear at both sides."},
        {"A+e=B\r\nA+B=a", 0, "Error in line 2: A+B=a\nThe same species can not appear at both sides."},
        {"A+e=B\r\nAB=C", 0, "Error in line 2: AB=C\nSpecies should be represented by one letter."},
        {"A+e=B\r\nA+B+C=D", 0, "Error in line 2: A+B+C=D\nNo higher than 2nd order reactions."},
        {"A+e=B\r\nA=B+C+D", 0, "Error in line 2: A=B+C+D\nNo higher than 2nd order reactions."},
        {"A+e=B\r\nA+B=", 0, "Error in line 2: A+B=\nIncomplete equation."},
        {"A+e=B\r\nA+B=C+", 0, "Error in line 2: A+B=C+\nIncomplete equation."},
        {"  \r\nA+e=B", 0, "Error in line 1:   \nThis line is empty."},
        {"A+e=B\r\n\r\nB=C", 0, "Error in line 2: \nSyntex error."},
        {"A+e=B\r\n\r\n\r\n", 0, "Error in line 2: \nSyntex error."},
        {"", 0, "At least one electron transfer is required."},
        {"A=B", 0, "At least one electron transfer is required."},
        {"A+e=B\r\nB=C\r\nC=D\r\nD=F\r\nF=G\r\nG=H\r\nH=I\r\nI=J\r\nJ=K", 0, "No more than 9 species are allowed."},
        {"A+e=B\r\nB+C=D\r\nD=B+C", 0, "Error in line 3.\nSame two species can not appear more than once."},
        {"A+e=B\r\nB+C=D\r\nC+B=F", 0, "Error in line 3.\nSame two species can not appear more than once."},
        // Nine kept characters: checked whole, never written into the next reaction's slot.
        {"A+e=B\r\nA+B=C+D+F", 0, "Error in line 2: A+B=C+D+F\nNo higher than 2nd order reactions."},
        {"A+e=B\r\nA+B=C+DFG", 0, "Error in line 2: A+B=C+DFG\nSpecies should be represented by one letter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.message, c.message ? c.message : "");
    }
}

TEST(MechanismParser, SpeciesTextsAndTable)
{
    Parsed p = Parse("A + e = b\r\na=B"); // case-insensitive: line 2 adds no species
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.mech.m_nSpecies, 2);
    EXPECT_EQ(p.mech.m_szSpecies[1], 'A');
    EXPECT_EQ(p.mech.m_szSpecies[2], 'b');
    EXPECT_EQ(p.mech.m_nReactions, 2);
    EXPECT_EQ(p.mech.m_nEtCount, 1);
    EXPECT_EQ(p.mech.ReactionText(1), "A+e=b");
    EXPECT_EQ(p.mech.ReactionText(2), "a=B");
    const int row1[5] = {0, 1, 99, 2, 0};
    const int row2[5] = {0, 1, 0, 2, 0};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(p.mech.m_reactionTable[1][c], row1[c]);
        EXPECT_EQ(p.mech.m_reactionTable[2][c], row2[c]);
    }

    p = Parse("A-e=B\r\nB+C=D+F\r\nD=A+C");
    ASSERT_EQ(p.ok, 1);
    const int r1[5] = {0, 1, -99, 2, 0};
    const int r2[5] = {0, 2, 3, 4, 5};
    const int r3[5] = {0, 4, 0, 1, 3};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(p.mech.m_reactionTable[1][c], r1[c]);
        EXPECT_EQ(p.mech.m_reactionTable[2][c], r2[c]);
        EXPECT_EQ(p.mech.m_reactionTable[3][c], r3[c]);
    }
}

TEST(MechanismParser, SquareScheme)
{
    const Parsed p = Parse("A+e=B\r\nC+e=D\r\nA=C\r\nB=D\r\nA+D=C+B");
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.mech.m_nReactions, 5);
    EXPECT_EQ(p.mech.m_nSpecies, 4);
    EXPECT_EQ(std::string(p.mech.m_szSpecies + 1), "ABCD");
    EXPECT_EQ(p.mech.m_nEtCount, 2);
}

TEST(MechanismParser, FourteenthReactionRefusedBeforeStoring)
{
    std::string text = "A+e=B";
    for (int i = 0; i < 12; ++i) text += "\r\nA=B";
    Parsed p = Parse(text); // thirteen reactions fit
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.mech.m_nReactions, 13);

    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = text + "\r\nB=A";
    const CSimMechanism before = ed.m_mech;
    EXPECT_EQ(ed.ParseMechanism(), 0);
    EXPECT_EQ(host.LastText(), "No more than 13 reactions are allowed.");
    EXPECT_EQ(ed.m_mech.m_nErrorLine, 14);
    // The record holds 14 text slots; nothing past the thirteenth reaction was touched.
    EXPECT_EQ(ed.m_mech.ReactionText(13), "A=B");
    EXPECT_EQ(ed.m_mech.m_nReactions, before.m_nReactions);
}

// The shapes the language accepts, written independently of the rule cascade.
bool IsListedShape(const std::string& s)
{
    auto species = [](char c) { return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'e' && c != 'E'; };
    auto pm = [](char c) { return c == '+' || c == '-'; };
    auto same = [](char a, char b) { return (a | 0x20) == (b | 0x20); };
    const size_t n = s.size();
    std::string left, right;
    if (n == 3 && species(s[0]) && s[1] == '=' && species(s[2])) {
        left = s.substr(0, 1);
        right = s.substr(2, 1);
    } else if (n == 5 && species(s[0]) && pm(s[1]) && (s[2] == 'e' || s[2] == 'E') && s[3] == '=' && species(s[4])) {
        left = s.substr(0, 1);
        right = s.substr(4, 1);
    } else if (n == 5 && species(s[0]) && pm(s[1]) && species(s[2]) && s[3] == '=' && species(s[4])) {
        left = {s[0], s[2]};
        right = s.substr(4, 1);
    } else if (n == 5 && species(s[0]) && s[1] == '=' && species(s[2]) && s[3] == '+' && species(s[4])) {
        left = s.substr(0, 1);
        right = {s[2], s[4]};
    } else if (n == 7 && species(s[0]) && pm(s[1]) && species(s[2]) && s[3] == '=' && species(s[4]) && s[5] == '+' &&
               species(s[6])) {
        left = {s[0], s[2]};
        right = {s[4], s[6]};
    } else {
        return false;
    }
    for (char l : left)
        for (char r : right)
            if (same(l, r)) return false;
    return true;
}

TEST(MechanismParser, BruteForceAgreesWithListedShapes)
{
    const std::string alphabet = "AaBCe+-=";
    int accepted = 0;
    std::string s;
    for (int len = 0; len <= 7; ++len) {
        std::vector<int> idx(len, 0);
        for (;;) {
            s.assign(len, ' ');
            for (int i = 0; i < len; ++i) s[i] = alphabet[idx[i]];
            const bool valid = ClassifyKeptLine(s, 2) == 0;
            if (valid != IsListedShape(s)) ADD_FAILURE() << "kept text \"" << s << "\"";
            accepted += valid;
            int k = len - 1;
            while (k >= 0 && ++idx[k] == static_cast<int>(alphabet.size())) idx[k--] = 0;
            if (k < 0) break;
        }
    }
    EXPECT_GT(accepted, 0);
    // Longer texts are never valid, whatever they hold.
    for (const char* t : {"A+B=C+DF", "A+B=C+D+", "A+B=C+D=F", "A=B+C+D+F"}) EXPECT_NE(ClassifyKeptLine(t, 2), 0) << t;
    EXPECT_EQ(ClassifyKeptLine("", 1), kErrEmptyLine);
    EXPECT_EQ(ClassifyKeptLine("", 2), kErrSyntax);
}

} // namespace
} // namespace qrx

#include "ecu/definition/files/ProgramFileCandidates.h"

#include "framework/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vorncom::Candidate;

TEST(ProgramFileCandidatesTest, EditDistance) {
    EXPECT_EQ(vorncom::editDistance("flaw", "lawn"), 2u);
    EXPECT_EQ(vorncom::editDistance("", "abc"), 3u);
    EXPECT_EQ(vorncom::editDistance("abc", ""), 3u);
    EXPECT_EQ(vorncom::editDistance("same", "same"), 0u);
    EXPECT_EQ(vorncom::editDistance("kitten", "sitting"), 3u);
}

TEST(ProgramFileCandidatesTest, SimilarityOrdersByDistanceThenText) {
    const vorncom::SimilarityRanker ranker("/fw/ABCD1234.bin");
    EXPECT_EQ(ranker.reference(), "abcd1234");
    EXPECT_EQ(ranker.distanceTo("ABCD123401.05"), 5u);
    EXPECT_EQ(ranker.distanceTo("ABCE123401.05"), 6u);
    EXPECT_TRUE(ranker.less({"ABCD123401.05", 9}, {"ABCE123401.05", 1}));
    EXPECT_TRUE(ranker.less({"ABCD123401.05", 9}, {"ABCD123401.06", 1}));
    EXPECT_FALSE(ranker.less({"ABCD123401.06", 1}, {"ABCD123401.05", 9}));
    EXPECT_TRUE(vorncom::lessByStandardOffset({"", 0x200}, {"", 0x4000}));
    EXPECT_TRUE(vorncom::lessByStandardOffset({"", 0x5000}, {"", 0x1234}));
    EXPECT_FALSE(vorncom::lessByStandardOffset({"", 0x1234}, {"", 0x99}));
}

TEST(ProgramFileCandidatesTest, ChoiceTable) {
    const std::vector<Candidate> found = {
        {"ZZZZZZZZ99.99", 0x1234}, {"ABCD123401.05", 0x2000}, {"ABCD123401.07", 0x4000}, {"ABCE123401.05", 0x3000}};
    struct Case {
        std::set<std::string> installed;
        std::string chosen;
    };
    const std::vector<Case> cases = {
        // Nothing installed: the most similar, since it is appended anyway.
        {{}, "ABCD123401.05"},
        // An installed candidate at a standard offset beats the most similar.
        {{"ABCD123401.07"}, "ABCD123401.07"},
        // Elsewhere, the installed one comes before the appended most similar
        // only by order: both sit at non-standard offsets, installed first.
        {{"ABCE123401.05"}, "ABCE123401.05"},
        {{"ZZZZZZZZ99.99", "ABCE123401.05"}, "ABCE123401.05"},
    };
    for (const Case& c : cases) {
        const auto chosen = vorncom::chooseCandidate(found, "/fw/ABCD1234.bin",
                                                     [&](const Candidate& k) { return c.installed.count(k.text) > 0; });
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->text, c.chosen);
    }
    EXPECT_FALSE(vorncom::chooseCandidate({}, "x.bin", [](const Candidate&) { return true; }).has_value());
}

TEST(ProgramFileCandidatesTest, DefinitionHeaders) {
    const std::pair<std::string, bool> cases[] = {
        {"CORVANE and more", true}, {"VORN INI File\x01", true}, {"VORN INI", false},
        {"VORN INI Filf", false},  {"", false},                  {"CORVAN", false}, {"\x7f" "ELF", false},
    };
    for (const auto& [text, expected] : cases) {
        vorn::TConstMemRefStream stream(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(vorncom::startsWithDefinitionHeader(stream), expected) << text;
    }
}

}  // namespace

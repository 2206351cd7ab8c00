/*
 * Checks how one identity text is picked from those found in a firmware file, from the edit
 * distance underneath, through the ranking against the file's name, to the final choice. In a
 * choice the installed texts go first by distance, the nearest text follows once more behind them,
 * and the place of the offset then decides. The fast distance and the one-pass choice are compared
 * with the slow table and the sorted choice, over hand-made cases and seeded random ones. The last
 * test covers the header that marks a definition file.
 */
#include "ecu/definition/files/ProgramFileCandidates.h"

#include "ecu/definition/files/tests/SortedCandidateChoice.h"

#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using vorncom::Candidate;
using vorncom::testing_support::sortedChoice;
using vorncom::testing_support::tableDistance;

// Insertions, deletions and substitutions cost one each: "flaw" becomes "lawn" by dropping the f
// and adding an n, so 2.
TEST(ProgramFileCandidatesTest, EditDistance) {
    EXPECT_EQ(vorncom::editDistance("flaw", "lawn"), 2u);
    EXPECT_EQ(vorncom::editDistance("", "abc"), 3u);
    EXPECT_EQ(vorncom::editDistance("abc", ""), 3u);
    EXPECT_EQ(vorncom::editDistance("same", "same"), 0u);
    EXPECT_EQ(vorncom::editDistance("kitten", "sitting"), 3u);
}

TEST(ProgramFileCandidatesTest, SimilarityOrdersByDistanceThenText) {
    // The reference is the stem in lower case, and case does not count in the distance:
    // "ABCD123401.05" adds the five characters "01.05", so 5, and the E in "ABCE123401.05" costs
    // one substitution more, so 6.
    const vorncom::SimilarityRanker ranker("/fw/ABCD1234.bin");
    EXPECT_EQ(ranker.reference(), "abcd1234");
    EXPECT_EQ(ranker.distanceTo("ABCD123401.05"), 5u);
    EXPECT_EQ(ranker.distanceTo("ABCE123401.05"), 6u);
    // The offsets 9 and 1 work against the expected order, to show that the ranking ignores them.
    // The .05 and .06 texts are both 5 away, so their text decides.
    EXPECT_TRUE(ranker.less({"ABCD123401.05", 9}, {"ABCE123401.05", 1}));
    EXPECT_TRUE(ranker.less({"ABCD123401.05", 9}, {"ABCD123401.06", 1}));
    EXPECT_FALSE(ranker.less({"ABCD123401.06", 1}, {"ABCD123401.05", 9}));
    // The order is not that of the numbers: 0x5000 comes before the smaller 0x1234. Offsets of
    // equal place stay in the order given when they are sorted stably.
    EXPECT_TRUE(vorncom::lessByStandardOffset({"", 0x200}, {"", 0x4000}));
    EXPECT_TRUE(vorncom::lessByStandardOffset({"", 0x5000}, {"", 0x1234}));
    EXPECT_FALSE(vorncom::lessByStandardOffset({"", 0x1234}, {"", 0x99}));
}

TEST(ProgramFileCandidatesTest, ChoiceTable) {
    // Both ABCD texts are 5 from the reference and .05 wins by its text; ABCE is 6 away. With
    // ABCE123401.05 installed, the list is that text at 0x3000 and then the nearest at 0x2000;
    // neither offset moves ahead, so the installed one stays first.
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

// Every length up to past a machine word, on both sides, of few and of all
// byte values.
TEST(ProgramFileCandidatesTest, EditDistanceIsTheTables) {
    // A fixed seed, so that a failing pair comes up again in the next run.
    std::mt19937 random(7);
    for (const std::size_t lengthA : {0u, 1u, 2u, 12u, 13u, 63u, 64u, 65u, 130u})
        for (const std::size_t lengthB : {0u, 1u, 13u, 64u, 65u, 200u})
            for (const int alphabet : {2, 256})
                for (int round = 0; round < 4; ++round) {
                    std::string a(lengthA, '\0'), b(lengthB, '\0');
                    for (char& c : a) c = static_cast<char>(random() % alphabet);
                    for (char& c : b) c = static_cast<char>(random() % alphabet);
                    // The last round tries close pairs: with lengths 13 and 64, b starts with the
                    // 13 bytes of a and 51 random ones follow, so the distance is 51. Cutting at
                    // the shorter length keeps substr() in range.
                    if (round == 3) b = a.substr(0, std::min(a.size(), b.size())) + b.substr(std::min(a.size(), b.size()));
                    EXPECT_EQ(vorncom::editDistance(a, b), tableDistance(a, b)) << lengthA << " " << lengthB;
                    EXPECT_EQ(vorncom::editDistance(b, a), tableDistance(a, b)) << lengthA << " " << lengthB;
                }
}

TEST(ProgramFileCandidatesTest, TheOnePassChoiceIsTheSortedOnes) {
    struct Case {
        const char* what;
        std::string path;
        std::vector<Candidate> candidates;
        std::set<std::string> installed;
    };
    // In "the same text twice: the first found" the stable order keeps the copy at 0x4000 in front
    // and nothing is installed, so that copy wins although others follow at 0x200 and 0.
    std::vector<Case> cases = {
        {"none", "/fw/ABCD1234.fin", {}, {}},
        {"one", "/fw/ABCD1234.fin", {{"QQQQQQQQ00.00", 7}}, {}},
        {"one installed", "/fw/ABCD1234.fin", {{"QQQQQQQQ00.00", 0x200}}, {"QQQQQQQQ00.00"}},
        {"equal distances by text", "/fw/ab.fin", {{"ZZ00000000.00", 1}, {"AZ00000000.00", 2}, {"MZ00000000.00", 3}}, {}},
        {"the same text twice: the first found",
         "/fw/ab.fin",
         {{"AB00000000.00", 0x4000}, {"AB00000000.00", 0x200}, {"AB00000000.00", 0}},
         {}},
        {"the same installed text twice: the earlier place",
         "/fw/ab.fin",
         {{"AB00000000.00", 0x5000}, {"AB00000000.00", 0x200}, {"ZZ00000000.00", 0x4000}},
         {"AB00000000.00", "ZZ00000000.00"}},
        {"the nearest at an earlier place than the installed",
         "/fw/ABCD1234.fin",
         {{"ZZZZZZZZ99.99", 0x5000}, {"ABCD123401.05", 0x200}},
         {"ZZZZZZZZ99.99"}},
        {"the nearest at the installed one's place",
         "/fw/ABCD1234.fin",
         {{"ZZZZZZZZ99.99", 0x1234}, {"ABCD123401.05", 0x2000}},
         {"ZZZZZZZZ99.99"}},
        {"near matches, upper and lower case",
         "/fw/Abcd1234 01.05.fin",
         {{"abcd123401.05", 9}, {"ABCD123401.05", 10}, {"ABCD1234 1.05", 11}, {"aBcD123401.06", 12}},
         {"ABCD123401.06"}},
        {"installed ones by their distance",
         "/fw/RX36 3.10.fin",
         {{"RX36XXXX03.10", 40}, {"RX36    03.10", 50}, {"RX36    3.100", 60}},
         {"RX36XXXX03.10", "RX36    3.100"}},
        {"bytes past 127", "/fw/eteXXXXX.fin", {{"\xc9T\xc9XXXXX01.00", 5}, {"\xe9t\xe9XXXXX01.00", 6}, {"eTeXXXXX01.00", 7}}, {}},
        {"an empty name", "/fw/.fin", {{"BBBBBBBB01.00", 5}, {"AAAAAAAA01.00", 6}}, {}},
        {"a name longer than a word",
         "/fw/" + std::string(80, 'a') + "0101.fin",
         {{"AAAAAAAA01.01", 5}, {"aaaaaaaa01.00", 6}, {"BBBBBBBB01.01", 0x200}},
         {"aaaaaaaa01.00"}},
    };
    // Many texts: near and far ones, repeats, installed ones everywhere.
    std::mt19937 random(11);
    // The stem of 70 letters makes the reference longer than a word of 64 bits has places.
    for (const std::string& path : {std::string("/fw/RX36 3.10.fin"), "/fw/" + std::string(70, 'r') + ".fin"}) {
        Case many{"many", path, {}, {}};
        for (int i = 0; i < 20000; ++i) {
            std::string text = "RX36XXXX03.10";
            // Up to four places are overwritten with characters from '0' to 'Z'; about one text in
            // five stays as it was, which gives many repeats.
            for (int k = random() % 5; k > 0; --k) text[random() % 13] = static_cast<char>('0' + random() % 43);
            const int32_t offsets[] = {0, 0x200, 0x4000, 0x5000, static_cast<int32_t>(0x6000 + i)};
            // About one candidate in eight takes a fixed offset. The others take 0x6000 + i, which
            // no other candidate has, so the offset tells which copy of a repeated text was
            // chosen.
            many.candidates.push_back({text, offsets[random() % 8 < 1 ? random() % 4 : 4]});
            if (random() % 500 == 0) many.installed.insert(text);
        }
        cases.push_back(many);
        // The case just added is a copy, so clearing the set here makes a second one with nothing
        // installed.
        many.installed.clear();
        cases.push_back(many);
    }
    for (const Case& c : cases) {
        // As many questions as different texts means that no text was asked about twice; a text
        // may also go unasked.
        std::set<std::string> asked;
        std::size_t questions = 0;
        const auto chosen = vorncom::chooseCandidate(c.candidates, vorn::fromAnsi(c.path), [&](const Candidate& k) {
            ++questions;
            asked.insert(k.text);
            return c.installed.count(k.text) > 0;
        });
        const auto expected = sortedChoice(c.candidates, vorn::fromAnsi(c.path),
                                           [&](const std::string& text) { return c.installed.count(text) > 0; });
        ASSERT_EQ(chosen.has_value(), expected.has_value()) << c.what;
        if (!expected) continue;
        EXPECT_EQ(chosen->text, expected->text) << c.what;
        EXPECT_EQ(chosen->offset, expected->offset) << c.what;
        EXPECT_EQ(questions, asked.size()) << c.what << ": each text asked once";

        // The same in one pass, the texts offered one by one.
        vorncom::CandidateChooser chooser(vorn::fromAnsi(c.path));
        // The offers keep the order of finding, since among copies of one text the first found can
        // be the answer.
        for (const Candidate& k : c.candidates)
            chooser.offer(k.text, k.offset, [&](std::string_view text) { return c.installed.count(std::string(text)) > 0; });
        ASSERT_TRUE(chooser.choice().has_value()) << c.what;
        EXPECT_EQ(chooser.choice()->text, expected->text) << c.what;
        EXPECT_EQ(chooser.choice()->offset, expected->offset) << c.what;
    }
}

TEST(ProgramFileCandidatesTest, DefinitionHeaders) {
    // "VORN INI" ends too early and "VORN INI Filf" differs in its last letter. The ELF literal is
    // split because the E is a hexadecimal digit and would otherwise be read as part of the \x7f
    // escape.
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

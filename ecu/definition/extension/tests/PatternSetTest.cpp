/*
 * Pins down the "$" pattern language in the classes that read it. PatternSet and NarrowPatternSet
 * turn patterns into ids and match whole names regardless of case, while NamePattern matches with
 * case and yields captures that formatMatch() puts into a replacement text.
 */
#include "ecu/definition/extension/PatternSet.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorncom;

namespace {

vorn::String w(const char* s) { return vorn::String(s); }

// Returns a fixed text when nothing is thrown, so a missing exception shows up as a readable
// mismatch. Exceptions of other types pass through and fail the test.
std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const vorn::Exception& e) {
        return vorn::toUtf8(e.message());
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(PatternSet, WildcardsMatchWholeNamesWithoutRegardToCase) {
    // The rows cover each form: "$*" takes any run, even an empty one, "$+" at least one
    // character, "$?" exactly one, "$N" one or more digits, and "$$" stands for a single dollar
    // sign.
    const struct {
        const char* pattern;
        std::vector<const char*> matching;
        std::vector<const char*> notMatching;
    } cases[] = {
        {"Idle$*", {"idle", "IDLE", "Idle Valve 2"}, {"Idl", "An Idle"}},
        {"Idle$+", {"Idle Valve 2"}, {"Idle"}},
        {"Inj$N Trim", {"Inj12 Trim", "inj1 trim"}, {"Inj Trim", "InjA Trim"}},
        {"Out$?", {"Out1", "OutA"}, {"Out", "Out12"}},
        {"Cost $$", {"Cost $"}, {"Cost ", "Cost $$", "Cost x"}},
        {"$*Pump$*", {"Fuel Pump", "Pump", "Pump Relay"}, {"Pum"}},
        {"A$*$+B", {"AxB", "AxyzB"}, {"AB"}},
        {"", {""}, {"a"}},
    };
    for (const auto& c : cases) {
        PatternSet set;
        const uint32_t id = set.add(w(c.pattern));
        // Zero is what match() returns for no match, so a valid id must differ from it.
        EXPECT_NE(id, 0u);
        for (const char* name : c.matching) EXPECT_EQ(set.match(w(name)), id) << c.pattern << " / " << name;
        for (const char* name : c.notMatching) EXPECT_EQ(set.match(w(name)), 0u) << c.pattern << " / " << name;
        NarrowPatternSet narrow;
        const uint32_t narrowId = narrow.add(c.pattern);
        for (const char* name : c.matching) EXPECT_EQ(narrow.match(name), narrowId) << c.pattern << " / " << name;
    }
}

TEST(PatternSet, SamePatternGetsItsFirstIdAndPreferenceDecidesBetweenPatterns) {
    PatternSet set;
    const uint32_t boost = set.add(w("Boost$N"));
    EXPECT_EQ(set.add(w("Boost$N")), boost);
    EXPECT_EQ(set.add(w("BOOST$N")), boost);
    const uint32_t literal = set.add(w("Boost1"));
    const uint32_t any = set.add(w("Boost$*"));
    EXPECT_NE(literal, boost);
    // The ordinary character is preferred to "$*", "$*" to "$N".
    EXPECT_EQ(set.match(w("boost1")), literal);
    // Both remaining patterns fit "boost2". "$*" wins although "$N" was added before it, so the
    // order of adding does not decide.
    EXPECT_EQ(set.match(w("boost2")), any);
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.match(w("boost1")), 0u);
}

TEST(PatternSet, MalformedDollarThrowsAndShowsTheCharacterPerForm) {
    PatternSet wide;
    NarrowPatternSet narrow;
    // The wide set reports the offending character as its number, the narrow set as the character
    // itself: 'X' is 88. A pattern that ends after '$' reports the number 0 or an empty text.
    EXPECT_EQ(thrownText([&] { wide.add(w("Temp$X")); }), "Unexpected character after '$' (88)");
    EXPECT_EQ(thrownText([&] { narrow.add("Temp$X"); }), "Unexpected character after '$' (X)");
    EXPECT_EQ(thrownText([&] { wide.add(w("${")); }), "Unexpected character after '$' (123)");
    EXPECT_EQ(thrownText([&] { wide.add(w("Temp$")); }), "Unexpected character after '$' (0)");
    EXPECT_EQ(thrownText([&] { narrow.add("Temp$"); }), "Unexpected character after '$' ()");
    EXPECT_EQ(thrownText([&] { wide.add(w("boost$n")); }), "Unexpected character after '$' (110)");
}

TEST(PatternSet, ControlCharactersInNamesAreNotWildcards) {
    NarrowPatternSet set;
    // Character 1 in a pattern stands for itself. If the set used low codes as its own wildcard
    // marks without keeping them apart, "a7" could match here.
    set.add("a\x01");
    EXPECT_EQ(set.match("a7"), 0u);
    EXPECT_NE(set.match("a\x01"), 0u);
}

TEST(PatternSet, ManyWildcardsOnALongNameStayFast) {
    // Without remembering failed positions this is exponential.
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "$*a";
    pattern += "b";
    NarrowPatternSet set;
    set.add(pattern);
    // The name has no "b", so the match must fail, but only after the many ways of spreading 2000
    // characters over 30 wildcards have been ruled out.
    EXPECT_EQ(set.match(std::string(2000, 'a')), 0u);
    const NamePattern named(pattern);
    EXPECT_FALSE(named.match(std::string(500, 'a')));
    EXPECT_TRUE(named.match(std::string(40, 'a') + "b"));
}

TEST(NamePattern, RegexTextCapturesAndSubstitution) {
    EXPECT_EQ(patternToRegex("Map$N$*"), "Map(\\d+)(.*)");
    EXPECT_EQ(patternToRegex("A.B$N"), "A\\.B(\\d+)");
    EXPECT_EQ(patternToRegex("x$$y$+$?(^)"), "x\\$y(.+)(.)\\(\\^\\)");

    const NamePattern map = compileNamePattern("Map$N$*");
    std::vector<std::string> captures;
    ASSERT_TRUE(map.match("Map2 High", &captures));
    // Entry 0 is the whole match, entries 1 and 2 are the "$N" and "$*" groups.
    ASSERT_EQ(captures.size(), 3u);
    EXPECT_EQ(formatMatch(captures, "$1"), "2");
    EXPECT_EQ(formatMatch(captures, "$2"), " High");
    // A number past the last group gives empty text, while "$0" and "$00" are no references and
    // stay as written.
    EXPECT_EQ(formatMatch(captures, "$3"), "");
    EXPECT_EQ(formatMatch(captures, "$0"), "$0");
    EXPECT_EQ(formatMatch(captures, "$00"), "$00");
    // The match covers the whole name, so the text before it and after it is empty, which leaves
    // three spaces in a row. An unknown "$x" and a final "$" are kept.
    EXPECT_EQ(formatMatch(captures, "[$&] $$ $` $' $x $"), "[Map2 High] $   $x $");
    // Two digits are read as one number: "$01" is group 1, giving "2", and "$12" is group 12,
    // which does not exist and adds nothing. Reading "$12" as "$1" and a "2" would give "222".
    EXPECT_EQ(formatMatch(captures, "$01$12"), "2");

    const NamePattern dotted = compileNamePattern("A.B$N");
    EXPECT_TRUE(dotted.match("A.B7"));
    EXPECT_FALSE(dotted.match("AxB7"));

    // Greedy groups: the first takes all it can.
    const NamePattern two = compileNamePattern("$*-$*");
    ASSERT_TRUE(two.match("a-b-c", &captures));
    EXPECT_EQ(captures[1], "a-b");
    EXPECT_EQ(captures[2], "c");

    // Case-sensitive, unlike the pattern set.
    const NamePattern boost = compileNamePattern("Boost$N");
    EXPECT_FALSE(boost.match("boost3"));
    ASSERT_TRUE(boost.match("Boost3", &captures));
    EXPECT_EQ(formatMatch(captures, "Boost Control $1"), "Boost Control 3");
    // "." takes no line terminator.
    EXPECT_FALSE(compileNamePattern("a$?b").match("a\nb"));
}

/*
 * Reads bracketed value lists into a CalibrationAspectItem with CalibrationAspectValueParser and
 * turns the item back into text with writeAspectValues. The helpers parsed, placesOf and written
 * reduce an item to plain strings, so most tests are tables of a shape, a text and the string
 * expected from them. The item's dims must be set before the parser is constructed, because the
 * constructor already judges the shape; parse() then fills values and valueTexts, two lists that
 * run in step. The last tests cover the splitting and joining of alternative names and the item
 * map that is searched by name.
 */
#include "ecu/definition/AspectValueList.h"

#include "framework/core/TextConversion.h"
#include "framework/services/parsers/DefinitionLexer.h"
#include "framework/services/parsers/ParseError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorncom;

namespace {

using SyntaxError = vorn::parsers::ExpectedSymbolError<vorn::parsers::lang_c::Symbol>;

// Sizes go in index order with the fastest index first, so {3, 2} means rows of three places and
// one semicolon between the two rows.
Dimensions dimsOf(std::initializer_list<uint32_t> sizes) { return Dimensions(sizes); }

// The parser works on the characters of text, which must stay alive until parse() returns. A
// syntax error leaves this helper as an exception and the item is lost with it, which is why the
// error test builds its own parser.
CalibrationAspectItem parsed(const Dimensions& dims, const std::string& text) {
    CalibrationAspectItem item;
    item.dims = dims;
    CalibrationAspectValueParser parser(item, text.data(), text.data() + text.size());
    parser.parse();
    return item;
}

// The texts of every place, "-" for one never written.
std::string placesOf(const CalibrationAspectItem& item) {
    // The check is for an empty text, so the helper cannot tell a place given an empty text from
    // one never written; the canonical form test tells them apart through the written text.
    std::string out;
    for (std::size_t i = 0; i < item.valueTexts.size(); ++i) {
        if (i) out += ",";
        out += item.valueTexts[i].isEmpty() ? std::string("-") : vorn::toUtf8(item.valueTexts[i]);
    }
    return out;
}

std::string written(const CalibrationAspectItem& item) {
    const auto text = writeAspectValues(item);
    return text ? vorn::toUtf8(*text) : std::string("<none>");
}

}  // namespace

// A literal advances the first index, a semicolon the second and a new bracket group the third. In
// {3, 2}, "[ 1 2 3 4; 5 6 ]" has no fourth place in its row: 4 is dropped and 5 lands at place 3.
// In {4} there is no second index to advance, so the semicolon in "[ 1 2; 3 ]" goes back to place
// 0 and 3 overwrites 1.
TEST(AspectValueList, FillsPlacesFirstIndexFastestAndDropsWhatHasNoPlace) {
    struct Case {
        Dimensions dims;
        const char* text;
        const char* places;
    } cases[] = {
        {dimsOf({3, 2}), "[ 1 2 3; 4 5 6 ]", "1,2,3,4,5,6"},
        // Places never written stay empty.
        {dimsOf({3, 2}), "[ 1 2; 3 ]", "1,2,-,3,-,-"},
        {dimsOf({3, 2}), "[ 1 2 3 4; 5 6 ]", "1,2,3,5,6,-"},
        {dimsOf({4}), "[ 1 2 3 4 5 ]", "1,2,3,4"},
        {dimsOf({4}), "[ 1 2; 3 ]", "3,2,-,-"},
        {dimsOf({2, 2, 2}), "[ 1 2; 3 4 ] [ 5 6; 7 8 ]", "1,2,3,4,5,6,7,8"},
        {dimsOf({2, 2, 2}), "[ 1 2; 3 4 ]\n[ 5 ]", "1,2,3,4,5,-,-,-"},
        {Dimensions(), "[ 1 2 ]", "2"},
        {dimsOf({3}), "", "-,-,-"},
        {dimsOf({3}), "[ 1 2 ] junk", "1,2,-"},
        {dimsOf({3}), "junk [ 1 ]", "-,-,-"},
        {dimsOf({3}), "[ 1 /* c */ 2 // d\n 3 ]", "1,2,3"},
        {dimsOf({2}), "[ 0x1F 1.5e3 ]", "0x1F,1.5e3"},
        // A literal alone is the single value, whatever the shape says.
        {dimsOf({3, 2}), "42", "42"},
        {dimsOf({3}), "\"hello\" [ 1 ]", "hello"},
        // Negative numbers, as the writer writes them.
        {dimsOf({3}), "[ -5 2 -0.25 ]", "-5,2,-0.25"},
        {dimsOf({2}), "-7", "-7"},
        {dimsOf({2}), "- 7", "-,-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Junk raises no error outside the brackets: after a list it ends the reading, and before
        // one it keeps the list from being read at all, though the places are still laid out. A
        // minus counts as a sign only when it touches the digits, so "- 7" stores nothing.
        const CalibrationAspectItem item = parsed(c.dims, c.text);
        EXPECT_EQ(placesOf(item), c.places);
        EXPECT_EQ(item.values.size(), item.valueTexts.size());
        // In these cases a place has a value exactly when it has a text, so the two lists can be
        // checked against each other index by index.
        for (std::size_t i = 0; i < item.values.size(); ++i)
            EXPECT_EQ(item.holdsValue(i), !item.valueTexts[i].isEmpty()) << i;
    }
}

// A shape claimed far beyond the text's literals is as large as it says,
// but only the places the literals reach take room, and the list is written
// back without the places never given a value.
TEST(AspectValueList, AShapeBeyondTheTextsLiteralsTakesRoomOnlyForThem) {
    // 5592405 x 3 is 16777215 places and 256 x 256 x 256 is 16777216, sizes that are still
    // accepted. In "[ 1;; 2 ]" the 2 lands at place 2 x 5592405 = 11184810, yet two entries are
    // kept. The empty row between them must be written as a lone semicolon, or the 2 would move up
    // a row when read back.
    struct Case {
        Dimensions dims;
        const char* text;
        std::size_t kept;
        const char* written;
    } cases[] = {
        {dimsOf({5592405, 3}), "1", 1, "1"},
        {dimsOf({5592405, 3}), "[ 1 2 3 ]", 3, "[ 1 2 3 ]"},
        {dimsOf({5592405, 3}), "[ 1;; 2 ]", 2, "\n[ 1;\n  ;\n  2 ]\n"},
        {dimsOf({16777215}), "[ 4 5 ]", 2, "[ 4 5 ]"},
        {dimsOf({256, 256, 256}), "[ 1 ] [ ] [ ; 2 ]", 2, "\n[ 1 ]\n[  ]\n[ ;\n  2 ]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CalibrationAspectItem item = parsed(c.dims, c.text);
        const std::size_t places = c.dims.total();
        // A literal alone is the single value; a list keeps the shape's size.
        EXPECT_EQ(item.values.size(), std::string(c.text) == "1" ? 1u : places);
        // size() answers for the whole shape, while keptCount() counts the entries that really
        // take room.
        EXPECT_EQ(item.values.keptCount(), c.kept);
        EXPECT_EQ(item.valueTexts.keptCount(), c.kept);
        EXPECT_EQ(written(item), c.written);
        // What is written reads back to the same places.
        const std::string again = written(item);
        EXPECT_TRUE(parsed(c.dims, again).values == item.values);
    }
}

TEST(AspectValueList, ValuesAreTheTextsReadAsVars) {
    // After C++ unescaping the last literal is still quoted and escaped for the lexer: it holds a
    // backslash before the inner quote and a backslash before the n.
    const CalibrationAspectItem item = parsed(dimsOf({4}), "[ 42 -3 \"hello\" \"a\\\"b\\n\" ]");
    EXPECT_EQ(item.values[0], Var::parse(vorn::String(L"42")));
    EXPECT_TRUE(item.values[0].isDefined());
    EXPECT_EQ(item.values[1], Var::parse(vorn::String(L"-3")));
    EXPECT_TRUE(item.values[1].isDefined());
    // A text that is no number leaves its Var undefined, but the text itself is kept. Code that
    // needs the content of such a place has to read valueTexts.
    EXPECT_TRUE(item.values[2].isUndefined());
    // The stored text has its escapes resolved, so it contains a real quote and a real line break.
    EXPECT_EQ(vorn::toUtf8(item.valueTexts[3]), "a\"b\n");
    EXPECT_TRUE(item.values[3].isUndefined());
}

// After a literal the parser accepts another literal, a semicolon or the closing bracket, and
// reports the semicolon as what it expected. The message names the offending symbol for a comma, a
// minus or an identifier; when the text just ends, or at a character literal, it gives the
// expected symbol alone.
TEST(AspectValueList, SyntaxErrorsNameTheSymbolsAndKeepWhatWasStored) {
    struct Case {
        const char* text;
        const char* message;
        const char* places;
    } cases[] = {
        {"[ 1, 2 ]", "Unexpected symbol: Comma \",\". Expected Semicolon", "1,-,-"},
        {"[ 1 2", "Expected Semicolon", "1,2,-"},
        {"[ 1 - 2 ]", "Unexpected symbol: Minus \"-\". Expected Semicolon", "1,-,-"},
        {"[ 1 x ]", "Unexpected symbol: Identifier \"x\". Expected Semicolon", "1,-,-"},
        {"[ 'c' ]", "Expected Semicolon", "-,-,-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The item is declared outside the try block so that it outlives the exception and can be
        // inspected afterwards.
        CalibrationAspectItem item;
        item.dims = dimsOf({3});
        const std::string text = c.text;
        CalibrationAspectValueParser parser(item, text.data(), text.data() + text.size());
        try {
            parser.parse();
            ADD_FAILURE() << "no error";
        } catch (const SyntaxError& e) {
            EXPECT_EQ(e.code(), 1001);
            EXPECT_EQ(e.expected(), vorn::parsers::lang_c::Semicolon);
            EXPECT_EQ(e.record().message, c.message);
        }
        // Nothing is rolled back on an error: "[ 1 2" leaves 1 and 2 in place and the third place
        // empty.
        EXPECT_EQ(placesOf(item), c.places);
    }
}

// The shape asks for 65536 x 65536 x 65536 = 2^48 places. The constructor throws before parse()
// could run and leaves the item without any places, even though the text holds a single literal.
TEST(AspectValueList, RefusesAShapeTooLargeToHold) {
    CalibrationAspectItem item;
    item.dims = dimsOf({65536, 65536, 65536});
    const std::string text = "[ 1 ]";
    EXPECT_THROW(CalibrationAspectValueParser(item, text.data(), text.data() + text.size()), vorn::Exception);
    EXPECT_TRUE(item.values.empty());
}

// A single row is written on one line with nothing around it. As soon as there is a second row or
// plane, line breaks enclose the text and further rows are indented by two spaces. Trailing places
// never given a value are left out, while an explicit "" is written again. Number texts keep their
// spelling, so 0x10 stays hexadecimal.
TEST(AspectValueList, WritesTheCanonicalForm) {
    struct Case {
        Dimensions dims;
        const char* text;
        const char* canonical;
    } cases[] = {
        {dimsOf({3, 2}), "[1 2 3;4 5 6]", "\n[ 1 2 3;\n  4 5 6 ]\n"},
        {dimsOf({3}), "[1 2 3]", "[ 1 2 3 ]"},
        {dimsOf({2, 2, 2}), "[1 2;3 4][5 6;7 8]", "\n[ 1 2;\n  3 4 ]\n[ 5 6;\n  7 8 ]\n"},
        {dimsOf({2}), "[ \"on\" -5 ]", "[ \"on\" -5 ]"},
        {dimsOf({3}), "[ 1 \"\" \"\" ]", "[ 1 \"\" \"\" ]"},
        {dimsOf({3}), "[ 1 ]", "[ 1 ]"},
        {dimsOf({3}), "[ \"\" 2 ]", "[ \"\" 2 ]"},
        {dimsOf({3, 2}), "[ 1 2; 3 ]", "\n[ 1 2;\n  3 ]\n"},
        {dimsOf({2}), "[ \"a\\\"b\\\\\" 0x10 ]", "[ \"a\\\"b\\\\\" 0x10 ]"},
        {dimsOf({2}), "[ \"tab\\there\" 1 ]", "[ \"tab\\there\" 1 ]"},
        {dimsOf({3, 2}), "7", "7"},
        {Dimensions(), "\"x\"", "\"x\""},
        // A quoted number is a number: written bare. A typed text that would
        // not lex back as that number stays quoted.
        {dimsOf({2}), "[ \"42\" \" 42\" ]", "[ 42 \" 42\" ]"},
        {dimsOf({2}), "[ \"@4i:5\" 1 ]", "[ \"@4i:5\" 1 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CalibrationAspectItem first = parsed(c.dims, c.text);
        const std::string canonical = written(first);
        EXPECT_EQ(canonical, c.canonical);
        // What the writer writes reads back into the same places and writes
        // the same text again.
        const CalibrationAspectItem again = parsed(c.dims, canonical);
        EXPECT_EQ(placesOf(again), placesOf(first));
        // The types are compared as well because a quoted number is written bare: it must still
        // come back as the same kind of value, not just as the same text.
        for (std::size_t i = 0; i < first.values.size() && i < again.values.size(); ++i)
            EXPECT_EQ(again.values[i].type(), first.values[i].type()) << i;
        EXPECT_EQ(written(again), canonical);
    }
}

// The parser never ran on this item, so it has no places, and the writer answers with an empty
// optional instead of an empty list.
TEST(AspectValueList, WritesNothingForAnItemWithoutValues) {
    CalibrationAspectItem item;
    EXPECT_FALSE(writeAspectValues(item).has_value());
}

// Empty pieces are dropped, both between two semicolons and after the last one. Joining is
// therefore no exact inverse of splitting: the joined text has lost the doubled and the trailing
// semicolon.
TEST(AspectValueList, AltNamesSplitAndJoinAtSemicolons) {
    const std::vector<vorn::String> names = splitAltNames(vorn::String(L"Idle RPM;idle_rpm;;Idle speed;"));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], vorn::String(L"Idle RPM"));
    EXPECT_EQ(names[2], vorn::String(L"Idle speed"));
    EXPECT_EQ(joinTexts(names, L';'), vorn::String(L"Idle RPM;idle_rpm;Idle speed"));
    EXPECT_TRUE(splitAltNames(vorn::String()).empty());
    EXPECT_EQ(joinTexts({}, L';'), vorn::String());
    EXPECT_EQ(joinTexts({vorn::String(L"one")}, L';'), vorn::String(L"one"));
    EXPECT_TRUE(containsChar(vorn::String(L"a\nb"), L'\n'));
    EXPECT_FALSE(containsChar(vorn::String(L"ab"), L'\n'));
}

// The search takes the whole name literally, so a mere beginning of the name and a different case
// both find nothing.
TEST(AspectValueList, FindsItemsByTheirNarrowName) {
    CalibrationAspectItemMap map;
    auto item = std::make_shared<CalibrationAspectItem>();
    item->name = vorn::String(L"Fuel trim \u00e9");
    map.add(item);
    EXPECT_EQ(map.findItem(vorn::String(L"Fuel trim \u00e9")), item);
    EXPECT_EQ(map.findItem(vorn::String(L"Fuel trim")), nullptr);
    EXPECT_EQ(map.findItem(vorn::String(L"fuel trim \u00e9")), nullptr);

    // Adding a second item under a name already present replaces the first one, so the size stays
    // 1 and the search returns the new object.
    auto replacement = std::make_shared<CalibrationAspectItem>();
    replacement->name = item->name;
    map.add(replacement);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.findItem(item->name), replacement);
    EXPECT_TRUE(map.remove(item->name));
    EXPECT_EQ(map.findItem(item->name), nullptr);
}

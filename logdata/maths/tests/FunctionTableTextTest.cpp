// Function tables as spreadsheet text: what a copy writes and which pasted
// texts read back, with the header lines they may carry.

#include "logdata/maths/FunctionTableText.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace yev {
namespace {

using Pairs = std::vector<std::pair<int32_t, double>>;

// Flattens a parsed table into pairs of an int and a double, so that a test compares a whole table
// at once, and checks on the way that keys are 32-bit integers and values doubles. One test writes
// a table and reads the text back; the other parses pasted texts.
Pairs pairsOf(const vorncom::FunctionTable& table) {
    Pairs out;
    for (const auto& e : table.entries) {
        EXPECT_EQ(e.key.type(), vorncom::kTypeInt32);
        EXPECT_EQ(e.value.type(), vorncom::kTypeDouble);
        out.emplace_back(e.key.toInt(), e.value.toDouble());
    }
    return out;
}

TEST(FunctionTableText, ACopyIsAHeaderAndOneLinePerEntryAndReadsBack) {
    vorncom::FunctionTable table;
    // Keys of two integer types go in and come back as one. The order stays as given, with -20
    // last, not sorted.
    table.entries = {{vorncom::Var(uint16_t(0)), vorncom::Var(0.5)},
                     {vorncom::Var(uint16_t(100)), vorncom::Var(3.390625)},
                     {vorncom::Var(int32_t(-20)), vorncom::Var(1.0 / 3.0)}};
    const vorn::String text = functionTableText(table);
    // Reals are written with ten significant digits, so a third comes back as 0.3333333333 and not
    // as the double that went in.
    EXPECT_EQ(vorn::toUtf8(text), "Raw\tReal\n0\t0.5\n100\t3.390625\n-20\t0.3333333333\n");
    EXPECT_EQ(pairsOf(*parseFunctionTable(text)), (Pairs{{0, 0.5}, {100, 3.390625}, {-20, 0.3333333333}}));
}

TEST(FunctionTableText, PastedTextsReadOrGiveAnEmptyTable) {
    // A text is read whole or not at all: in "1\t2\n3" the second line fails and the good first
    // pair is dropped too. Up to four leading lines may be headers; a fifth gives an empty table.
    const struct {
        const char* what;
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"CR LF lines, commas and blanks", "1, 2.5\r\n2 ,3\r\n\r\n3\t\t-4e1", {{1, 2.5}, {2, 3}, {3, -40}}},
        {"four header lines", "a\nb\nc\nd\n5\t6", {{5, 6}}},
        {"five header lines", "a\nb\nc\nd\ne\n5\t6", {}},
        // A leading minus sign does not begin with a digit: a header.
        {"a negative first line is a header", "-1\t2\n3\t4", {{3, 4}}},
        {"a negative raw value after the first", "1\t2\n-3\t4", {{1, 2}, {-3, 4}}},
        {"a semicolon is no separator", "Raw;Real\n1;2", {}},
        {"one number alone", "1\t2\n3", {}},
        {"a raw value that is no integer", "1.5\t2", {}},
        {"a raw value beyond 32 bits", "4294967296\t2", {}},
        {"a real that does not read", "1\tx", {}},
        {"extra columns are ignored", "1\t2\tnote", {{1, 2}}},
        {"nothing but headers", "Raw\tReal", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pairsOf(*parseFunctionTable(c.text)), c.pairs) << c.what;
}

}  // namespace
}  // namespace yev

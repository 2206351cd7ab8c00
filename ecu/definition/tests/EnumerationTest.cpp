#include "ecu/definition/Enumeration.h"
#include "ecu/definition/FunctionString.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/ArchiveXml.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string enumText(const vorn::String& s) { return s.ToStdString(); }

std::string textOf(const Enumeration& e, const Var& raw) {
    vorn::String out;
    e.rawToText(out, raw, SiteIndex::empty(), -1, nullptr);
    return enumText(out);
}

vorn::String wide(const char* s) { return vorn::String(s); }

}  // namespace

TEST(Enumeration, TextsAndValuesMatchExactly) {
    Enumeration e;
    e.addEntry(wide("Off"), Var(int32_t(0)));
    e.addEntry(wide("On"), Var(int32_t(1)));
    EXPECT_EQ(textOf(e, Var(int32_t(1))), "On");
    EXPECT_EQ(textOf(e, Var(int32_t(5))), "-");
    EXPECT_EQ(textOf(e, Var(1.0)), "On") << "values compare with promotion";

    bool ok = false;
    EXPECT_EQ(e.textToRaw(wide("On"), SiteIndex::empty(), &ok, nullptr), Var(int32_t(1)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.textToRaw(wide("on"), SiteIndex::empty(), &ok, nullptr), Var(int32_t(0)));
    EXPECT_FALSE(ok) << "the text match is case-sensitive";

    EXPECT_EQ(enumText(e.textAt(-1)), "-");
    EXPECT_EQ(enumText(e.textAt(2)), "-");
    EXPECT_EQ(e.valueAt(7), Var(int32_t(0))) << "an invalid index gives the first value";
    EXPECT_TRUE(Enumeration().valueAt(0).isUndefined());

    e.setInvalidText(wide("?"));
    EXPECT_EQ(textOf(e, Var(int32_t(9))), "?");
    EXPECT_EQ(e.realFromRaw(Var(int32_t(3)), SiteIndex::empty(), nullptr), Var(int32_t(3)));
}

TEST(Enumeration, RangesAreHalfOpenAndTheFirstMatchWins) {
    Enumeration e;
    e.addRange(wide("low"), Var(0.0), Var(10.0));
    e.addEntry(wide("ten"), Var(10.0));
    e.addEntry(wide("shadowed"), Var(5.0));
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0, "low"}, {9.5, "low"}, {10.0, "ten"}, {5.0, "low"}, {-0.5, "-"}, {11.0, "-"}};
    for (const auto& c : cases) EXPECT_EQ(textOf(e, Var(c.value)), c.text) << c.value;
}

TEST(Enumeration, StepsClampToTheEntries) {
    Enumeration e;
    e.addEntry(wide("a"), Var(int32_t(1)));
    e.addEntry(wide("b"), Var(int32_t(2)));
    e.addEntry(wide("c"), Var(int32_t(4)));
    const struct {
        int32_t raw;
        int steps;
        int32_t result;
    } cases[] = {{1, 5, 4}, {1, 1, 2}, {4, -1, 2}, {2, -9, 1}, {3, 1, 1}, {1, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(e.stepRaw(Var(c.raw), c.steps, SiteIndex::empty(), nullptr), Var(c.result))
            << c.raw << " by " << c.steps;
}

TEST(Enumeration, LimitsAndType) {
    Enumeration empty;
    EXPECT_TRUE(empty.minimum().isUndefined());
    EXPECT_TRUE(empty.maximum().isUndefined());
    EXPECT_EQ(empty.dataType(), kTypeInt32);

    Enumeration e;
    e.addEntry(wide("zero"), Var(int16_t(0)));
    e.addRange(wide("range"), Var(int16_t(5)), Var(int16_t(8)));
    EXPECT_EQ(e.minimum(), Var(int16_t(0)));
    EXPECT_EQ(e.maximum(), Var(int16_t(8))) << "the greatest entry's range end";
    EXPECT_EQ(e.dataType(), kTypeInt16);
    Var lower, upper;
    e.realLimits(&lower, nullptr, SiteIndex::empty(), 1, nullptr);
    e.rawLimits(nullptr, &upper, SiteIndex::empty(), nullptr);
    EXPECT_EQ(lower, Var(int16_t(0)));
    EXPECT_EQ(upper, Var(int16_t(8)));
}

TEST(Enumeration, UnnamedEnumerationGetsAGeneratedName) {
    TestDefinition def;
    for (int i = 0; i < 5; ++i) def.add(new Enumeration(def.vyn.get()));
    Enumeration* fifth = def.vyn->enumeration(4);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(enumText(fifth->name()), "Enumeration 5");
    EXPECT_EQ(enumText(fifth->plainName()), "Enumeration 5") << "the generated name is stored";
    EXPECT_EQ(enumText(Enumeration().name()), "") << "outside a definition the stored name stays";
    EXPECT_EQ(enumText(fifth->text(2)), "Enumeration");
}

TEST(Enumeration, LongestTextAndTexts) {
    Enumeration e;
    e.addEntry(wide("ab"), Var(int32_t(0)));
    e.addEntry(wide("abcd"), Var(int32_t(1)));
    e.addEntry(wide("abc"), Var(int32_t(2)));
    vorn::String text;
    e.longestText(text);
    EXPECT_EQ(enumText(text), "abcd");
    text = wide("longer text");
    e.longestText(text);
    EXPECT_EQ(enumText(text), "-");
    text.clear();
    Enumeration().longestText(text);
    EXPECT_EQ(enumText(text), "-");
    std::vector<vorn::String> all{wide("old")};
    e.texts(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(enumText(all[2]), "abc");
}

TEST(Enumeration, ScaledObjectShowsAndAcceptsEntryTexts) {
    TestDefinition def;
    auto* e = def.add(new Enumeration(def.vyn.get()));
    e->addEntry(wide("Off"), Var(int32_t(0)));
    e->addEntry(wide("On"), Var(int32_t(2)));
    auto* option = def.add(new TestValue(def.vyn.get(), wide("mode"), {0x1000, 1, 0}, kObjOption));
    option->setMultiplier(Var(2.0));
    option->setEnumerationIndex(0);
    def.attach();
    ASSERT_TRUE(option->setText(wide("On")));
    EXPECT_EQ(def.bytes()[0], 1) << "the real key 2 is the raw value 1";
    EXPECT_EQ(enumText(option->getText()), "On");
    EXPECT_EQ(option->enumeration(), e);
    EXPECT_FALSE(option->setText(wide("Maybe")));
    EXPECT_EQ(def.bytes()[0], 1) << "an unknown text leaves the bytes";
}

TEST(FunctionString, NearestPointAndRanges) {
    FunctionString points;
    points.setErrorText(wide("err"));
    EXPECT_EQ(enumText(points.textFor(Var(1.0))), "err") << "no entries";
    points.setEntries({{Var(1.0), Var(), wide("On")}, {Var(0.0), Var(), wide("Off")}});
    const struct {
        double x;
        const char* text;
    } nearest[] = {{0.4, "Off"}, {0.5, "Off"}, {0.6, "On"}, {-3.0, "Off"}, {1.2, "err"}, {1.0, "On"}, {0.0, "Off"}};
    for (const auto& c : nearest) EXPECT_EQ(enumText(points.textFor(Var(c.x))), c.text) << c.x;

    FunctionString single;
    single.setEntries({{Var(int32_t(5)), Var(), wide("five")}});
    EXPECT_EQ(enumText(single.textFor(Var(int32_t(5)))), "five");
    EXPECT_EQ(enumText(single.textFor(Var(int32_t(4)))), "") << "a single point matches only itself";

    FunctionString ranges;
    ranges.setRangeMode(true);
    ranges.setErrorText(wide("none"));
    ranges.setEntries({{Var(10.0), Var(20.0), wide("band")}, {Var(3.0), Var(3.0), wide("three")}});
    const struct {
        double x;
        const char* text;
    } ranged[] = {{10.0, "band"}, {19.99, "band"}, {20.0, "none"}, {2.6, "three"}, {3.4, "three"}, {3.6, "none"}};
    for (const auto& c : ranged) EXPECT_EQ(enumText(ranges.textFor(Var(c.x))), c.text) << c.x;
}

TEST(Enumeration, BuildsAnEquivalentFunctionString) {
    Enumeration e;
    e.addEntry(wide("On"), Var(int32_t(1)));
    e.addEntry(wide("Off"), Var(int32_t(0)));
    e.addRange(wide("High"), Var(int32_t(10)), Var(int32_t(20)));
    const vorn::RCPtr<FunctionString> f = e.toFunctionString();
    ASSERT_EQ(f->entries().size(), 3u);
    EXPECT_EQ(enumText(f->entries()[0].text), "Off") << "sorted by value";
    EXPECT_EQ(f->entries()[2].b, Var(int32_t(20)));
    EXPECT_EQ(enumText(f->errorText()), "-");
    EXPECT_EQ(enumText(f->textFor(Var(int32_t(1)))), "On");
}

TEST(FunctionString, StoreFormRoundTrip) {
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(20);
    FunctionString f;
    f.setEntries({{Var(2.0), Var(4.0), wide("two")}, {Var(int32_t(1)), Var(), wide("one")}});
    f.writeStore(item);
    EXPECT_FALSE(item.hasValue(1027)) << "an empty error text leaves no value";
    ASSERT_EQ(item.childCount(108), 2);
    EXPECT_EQ(item.child(108, 0).getValue<uint16_t>(1025, uint16_t(0)), 1);
    EXPECT_FALSE(item.child(108, 0).hasValue(1031));

    f.setErrorText(wide("bad"));
    f.writeStore(item);
    ASSERT_EQ(item.childCount(108), 2) << "earlier entries are replaced";
    FunctionString back;
    back.readStore(item);
    EXPECT_EQ(enumText(back.errorText()), "bad");
    ASSERT_EQ(back.entries().size(), 2u);
    EXPECT_EQ(back.entries()[0].a, Var(1.0));
    EXPECT_TRUE(back.entries()[0].b.isUndefined());
    EXPECT_EQ(back.entries()[1].b, Var(4.0));
    EXPECT_EQ(enumText(back.entries()[1].text), "two");
}

TEST(FunctionString, ArchiveFormRoundTripsAndReadsInFileOrder) {
    const auto save = [](FunctionString& f) {
        vorn::String xml;
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            vorn::ArchiveElement root(archive, L"fs");
            f.serialize(archive);
        }
        archive.toString(xml, false);
        return xml;
    };
    const auto load = [](FunctionString& f, const vorn::String& xml) {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(xml);
        vorn::ArchiveElement root(archive, L"fs");
        f.serialize(archive);
    };

    FunctionString f;
    f.setErrorText(wide("out of range"));
    f.setEntries({{Var(int32_t(-3)), Var(), wide("minus three")}, {Var(2.5), Var(4.0), wide("two to four")}});
    FunctionString back;
    back.setEntries({{Var(9.0), Var(), wide("stale")}});
    load(back, save(f));
    EXPECT_EQ(enumText(back.errorText()), "out of range");
    ASSERT_EQ(back.entries().size(), 2u) << "loading replaces the entries";
    EXPECT_EQ(back.entries()[0].a.type(), kTypeInt32);
    EXPECT_EQ(back.entries()[0].a, Var(int32_t(-3)));
    EXPECT_TRUE(back.entries()[0].b.isUndefined());
    EXPECT_EQ(enumText(back.entries()[0].text), "minus three");
    EXPECT_EQ(back.entries()[1].a, Var(2.5));
    EXPECT_EQ(back.entries()[1].b, Var(4.0));
    EXPECT_EQ(back.textFor(Var(3.0)), f.textFor(Var(3.0)));

    // A hand-written file keeps its order; a missing "b" is a single point
    // and a value without its type element reads as a double.
    FunctionString ordered;
    load(ordered, vorn::String(L"<fs><error_text>?</error_text>"
                               L"<map><a>7</a><text>seven</text></map>"
                               L"<map><a_t>132</a_t><a>1</a><b_t>132</b_t><b>3</b><text>one</text></map></fs>"));
    ASSERT_EQ(ordered.entries().size(), 2u);
    EXPECT_EQ(ordered.entries()[0].a, Var(7.0));
    EXPECT_EQ(ordered.entries()[0].a.type(), kTypeDouble);
    EXPECT_TRUE(ordered.entries()[0].b.isUndefined());
    EXPECT_EQ(enumText(ordered.entries()[1].text), "one");
    EXPECT_EQ(ordered.entries()[1].b, Var(int32_t(3)));
}

TEST(Enumeration, ValueTableSortsByUnsignedPayload) {
    Enumeration e;
    e.addEntry(vorn::String(L"A"), Var(int32_t(1)));
    e.addEntry(vorn::String(L"B"), Var(int32_t(3)));
    e.addRange(vorn::String(L"C"), Var(int32_t(2)), Var(int32_t(9)));
    LogValueTable table = e.valueTable();
    EXPECT_EQ(table.rows, (std::vector<LogValueTable::Row>{{0, 3, vorn::String(L"B")},
                                                           {1, 2, vorn::String(L"C")},
                                                           {2, 1, vorn::String(L"A")}}));
    EXPECT_TRUE(table.flag);
    EXPECT_TRUE(table.secondRows.empty());
    e.addEntry(vorn::String(L"none"), Var(int32_t(-1)));
    table = e.valueTable();
    EXPECT_EQ(table.rows.front().text, vorn::String(L"none")) << "-1 sorts as the largest unsigned value";
    EXPECT_EQ(table.rows.front().value, Var(int32_t(-1)).payload());
    Enumeration f;
    f.addEntry(vorn::String(L"half"), Var(2.75));
    EXPECT_EQ(f.valueTable().rows.front().value, 2u) << "floating values are truncated";
    EXPECT_TRUE(Enumeration().valueTable().rows.empty());
}

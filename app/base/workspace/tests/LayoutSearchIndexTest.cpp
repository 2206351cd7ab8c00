// The layout search index on a real in-memory database: what a search text
// finds, the limit and order of hits, records that never move, and clearing.
#include "app/base/workspace/LayoutSearchIndex.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// 65001 is the Windows code page number of UTF-8, so the two bytes \xC3\xBC in the titles below
// become the single letter u with an umlaut.
vorn::String S(const std::string& utf8) { return vorn::DecodeString(utf8, 65001); }
std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

// A set drops the order of the hits and merges equal titles, so a check through it says nothing
// about ranking or about a record found twice.
std::set<std::string> titles(const std::vector<vorn::IndexRecord*>& hits) {
    std::set<std::string> out;
    for (const vorn::IndexRecord* hit : hits) out.insert(u(hit->title));
    return out;
}

TEST(LayoutSearchExpression, WordsAreQuotedWithTheirQuotesDoubledAndJoinedByOr) {
    EXPECT_EQ(vorn::layoutSearchExpression(S("boost")), "\"boost\"");
    EXPECT_EQ(vorn::layoutSearchExpression(S("  fuel   map ")), "\"fuel\" OR \"map\"");
    // The quotes that belong to the word are doubled and the enclosing pair is added, which makes
    // three at either end.
    EXPECT_EQ(vorn::layoutSearchExpression(S("say \"hi\"")), "\"say\" OR \"\"\"hi\"\"\"");
    // Bound, not spliced into SQL: apostrophes stay as they are.
    EXPECT_EQ(vorn::layoutSearchExpression(S("O'Brien")), "\"O'Brien\"");
    EXPECT_EQ(vorn::layoutSearchExpression(S("   ")), "");
}

TEST(LayoutSearchIndex, SearchTextsFindTheTitlesThatHoldThem) {
    vorn::LayoutSearchIndex index;
    vorn::IndexRecord* page = index.addRecord(S("Engine Page"), nullptr);
    // The two Kuhlmittel titles differ in the umlaut and in their second word, so one result set
    // can show whether both spellings were found.
    for (const char* title : {"Boost Pressure", "Fuel Map", "O'Brien Sensor", "Say \"Hi\" Gauge",
                              "K\xC3\xBChlmittel Temperatur", "Kuhlmittel Druck", "Ignition Table"})
        index.addRecord(S(title), page);
    struct Case {
        const char* text;
        std::set<std::string> found;
    };
    // Words are alternatives: "fuel ignition" finds two titles that hold one of the words each.
    // Either spelling of Kuhlmittel finds both titles, so the umlaut makes no difference in the
    // text or in the title.
    const Case cases[] = {
        {"pressure", {"Boost Pressure"}},
        {"pre", {"Boost Pressure"}},
        {"pr", {}},  // under three characters: no trigram
        {"fuel ignition", {"Fuel Map", "Ignition Table"}},
        {"O'Brien", {"O'Brien Sensor"}},
        {"\"Hi\"", {"Say \"Hi\" Gauge"}},
        {"K\xC3\xBChlmittel", {"K\xC3\xBChlmittel Temperatur", "Kuhlmittel Druck"}},
        {"kuhl", {"K\xC3\xBChlmittel Temperatur", "Kuhlmittel Druck"}},
        {"nothing here", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(titles(index.search(S(c.text))), c.found) << c.text;
    // The lower-case text finds "Fuel Map", and the hit leads back to its page through the parent
    // pointer given to addRecord.
    const std::vector<vorn::IndexRecord*> hits = index.search(S("map"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->parent, page);
}

TEST(LayoutSearchIndex, AtMost128HitsBestFirstAndRecordsNeverMove) {
    vorn::LayoutSearchIndex index;
    vorn::IndexRecord* first = index.addRecord(S("Sensor"), nullptr);
    // Enough records for three blocks; every one holds "sensor".
    const std::size_t count = 2 * vorn::LayoutSearchIndex::kBlockSize + 10;
    {
        // One transaction, searchable once it ends.
        vorn::LayoutSearchIndex::Batch batch(index);
        // Starts at 1 because "Sensor" is already record 0; the total is then exactly count.
        for (std::size_t i = 1; i < count; ++i) index.addRecord(S("Sensor " + std::to_string(i)), first);
    }
    EXPECT_EQ(index.recordCount(), count);
    // The pointer from before the batch is compared with the one the index gives now. The first
    // record of the second block still points to it as well, so growing by further blocks has left
    // it in place.
    EXPECT_EQ(index.record(0), first);
    EXPECT_EQ(u(first->title), "Sensor");
    EXPECT_EQ(index.record(vorn::LayoutSearchIndex::kBlockSize)->parent, first);
    const std::vector<vorn::IndexRecord*> hits = index.search(S("sensor"));
    // All records match, so with more than 128 of them the size shows the limit. The assertion
    // also keeps front() from being called on an empty list.
    ASSERT_EQ(hits.size(), 128u);
    // The shortest title ranks best.
    EXPECT_EQ(hits.front(), first);

    // The record pointers taken above are not used past this point. The index itself stays usable:
    // a record added afterwards, without a batch, is found at once.
    index.clear();
    EXPECT_EQ(index.recordCount(), 0u);
    EXPECT_TRUE(index.search(S("sensor")).empty());
    index.addRecord(S("Again"), nullptr);
    EXPECT_EQ(titles(index.search(S("again"))), std::set<std::string>{"Again"});
}

}  // namespace

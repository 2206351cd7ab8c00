/*
 * Checks a proxy that gathers the rows of a flat source into groups by the leading word of their
 * text. Each test fills a TableModel, hands its raw pointer to a proxy and then compares the
 * proxy's top rows, child rows and index mapping with literal lists. A SignalLog, attached after
 * the source is set, records what the proxy announces when the source changes. The source is
 * declared before the proxy in each case, so it is destroyed after it.
 */
#include "framework/core/ModelProxyFold.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TableModel;
using proxy_test::texts;
using proxy_test::topTexts;

// Collects the child texts of one top row in proxy order. A plain row has no children and gives an
// empty list, so a wrong grouping shows up as a list mismatch.
std::vector<String> foldChildren(const ModelProxyFold& proxy, int groupRow) {
    std::vector<String> out;
    const ModelIndex header = proxy.index(groupRow, 0, rootIndex());
    for (int r = 0; r < proxy.rowCount(header); ++r)
        out.push_back(proxy.text(proxy.index(r, 0, header), DisplayRole));
    return out;
}

TEST(ModelProxyFold, KeyIsTheTextUpToTheFirstSpaceOrDigit) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Fan1", L"Fan"}, {L"Fan 2", L"Fan"}, {L"fan speed", L"fan"}, {L"Idle", L"Idle"},
        {L"1 bar", L""},   {L" lead", L""},    {L"", L""},
    };
    // The key keeps its letter case, so "Fan" and "fan" are different keys here although the
    // grouping treats them as equal. A text that begins with a space or digit yields an empty key.
    for (auto [text, key] : cases) {
        SCOPED_TRACE(String(text).ToStdString());
        EXPECT_EQ(ModelProxyFold::foldKey(String(text)), String(key));
    }
}

TEST(ModelProxyFold, GroupsRowsSharingTheirFirstWord) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"Fan1", L"Idle", L"Fan 2", L"fan speed"}));
    ModelProxyFold proxy;
    proxy.setSourceModel(source.get());

    // Keys are matched without regard to case, and the header takes the spelling of the first
    // member: "Fan1" comes first, so "fan speed" also lands under "Fan".
    EXPECT_EQ(topTexts(proxy), texts({L"Fan", L"Idle"}));
    EXPECT_EQ(foldChildren(proxy, 0), texts({L"Fan1", L"Fan 2", L"fan speed"}));
    const ModelIndex header = proxy.index(0, 0, rootIndex());
    // A header stands for several rows and has no source row of its own, so it maps to an invalid
    // index and gets its flags from the proxy.
    EXPECT_TRUE(proxy.mapToSource(header).isInvalid());
    EXPECT_EQ(proxy.flags(header), ItemSelectable | ItemEnabled);
    EXPECT_EQ(proxy.text(proxy.index(0, 1, rootIndex()), DisplayRole), String());
    uint32_t colour = 0;
    EXPECT_TRUE(proxy.colour(header, TextColourRole, colour));
    EXPECT_EQ(colour, themeColourOf(18));
    EXPECT_TRUE(proxy.colour(header, BackgroundColourRole, colour));
    EXPECT_EQ(colour, themeColourOf(15));
    EXPECT_FALSE(proxy.colour(header, UserTextRole, colour));

    // The plain row is the source row.
    const ModelIndex idle = proxy.index(1, 0, rootIndex());
    EXPECT_EQ(proxy.mapToSource(idle), ModelIndex(1, 0));
    EXPECT_EQ(proxy.flags(idle), source->flags(ModelIndex(1, 0)));
    EXPECT_EQ(proxy.rowCount(idle), 0);
    EXPECT_FALSE(proxy.hasChildren(idle));
    // mayHaveChildren stays true for a plain row even though hasChildren is false, so the two
    // answers must not be used interchangeably.
    EXPECT_TRUE(proxy.mayHaveChildren(idle));

    // Children map both ways and know their fold.
    const ModelIndex child = proxy.index(1, 0, header);
    // Child 1 of the fold is source row 2, because "Idle" at source row 1 lies between the two
    // members.
    EXPECT_EQ(proxy.mapToSource(child), ModelIndex(2, 0));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(2, 0)), child);
    EXPECT_EQ(proxy.parent(child).row(), 0);
    EXPECT_EQ(proxy.parent(header), rootIndex());
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(1, 0)), idle);
    EXPECT_TRUE(proxy.mapFromSource(ModelIndex(9, 0)).isInvalid());
}

TEST(ModelProxyFold, RowsWithoutWordShareTheEmptyFold) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"1 bar", L"2 bar"}));
    ModelProxyFold proxy;
    proxy.setSourceModel(source.get());
    EXPECT_EQ(topTexts(proxy), texts({L""}));
    EXPECT_EQ(foldChildren(proxy, 0), texts({L"1 bar", L"2 bar"}));
}

TEST(ModelProxyFold, ChangedRowsRegroupOnTheNextChange) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"Boost 1", L"Idle", L"Boost 2"}));
    ModelProxyFold proxy;
    proxy.setSourceModel(source.get());
    SignalLog log(proxy);
    source->setText(2, String("Idle hi"));
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    // With "Boost 2" gone, "Boost 1" is the sole member of its group and turns into a plain row
    // with its full text. "Idle" gains a second member and becomes a header.
    EXPECT_EQ(topTexts(proxy), texts({L"Boost 1", L"Idle"}));
    EXPECT_EQ(foldChildren(proxy, 1), texts({L"Idle", L"Idle hi"}));
    EXPECT_EQ(proxy.mapToSource(proxy.index(0, 0, rootIndex())), ModelIndex(0, 0));

    // Insertions are not announced as rows: the change after them regroups.
    source->insertTexts(0, texts({L"Boost 0"}));
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    EXPECT_EQ(foldChildren(proxy, 0), texts({L"Boost 0", L"Boost 1"}));
}

TEST(ModelProxyFold, FoldingOffPassesEverythingThrough) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"Fan 1", L"Fan 2"}));
    ModelProxyFold proxy;
    proxy.setSourceModel(source.get());
    proxy.setFoldingEnabled(false);
    SignalLog log(proxy);
    EXPECT_EQ(topTexts(proxy), texts({L"Fan 1", L"Fan 2"}));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(1, 0)), ModelIndex(1, 0));
    EXPECT_EQ(proxy.index(1, 0, rootIndex()), ModelIndex(1, 0));
    source->insertTexts(2, texts({L"Fan 3"}));
    // With folding off the insertion is announced as rows, followed by the general change. With
    // folding on, the same kind of insertion gives just "all".
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 2-2", "all"}));
}

TEST(ModelProxyFold, InstalledThemeLookupColoursTheHeaders) {
    setThemeColourLookup([](int id) { return static_cast<uint32_t>(0x010000 * id); });
    EXPECT_EQ(themeColourOf(15), 0x0F0000u);
    // The lookup is set through a free function, not on a proxy, so it would outlive this test.
    // Clearing it makes colour 18 read 0 instead of 0x120000.
    setThemeColourLookup(nullptr);
    EXPECT_EQ(themeColourOf(18), 0u);
}

}  // namespace
}  // namespace vorn

// The comms monitor's row and scroll arithmetic, its columns, filter texts
// and the progress of a capture export.
#include "app/base/pclog/CommsMonitorModel.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Display position and identifier differ: the column with identifier 6 is shown third, so
// columnOf(6) is 2, and an identifier no column has gives -1.
TEST(CommsMonitorModelTest, ColumnsInDisplayOrderWithTheirIdentifiers) {
    CommsMonitorColumnsModel model;
    const char* titles[] = {"Time", "I/O", "ID", "Data", "Protocol", "Command", "Details"};
    const int ids[] = {0, 1, 6, 3, 2, 4, 5};
    const double widths[] = {14, 7, 10, 32, 12, 12, 32};
    ASSERT_EQ(model.columnCount(invalidIndex()), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(toUtf8(model.columnHeaderText(i, invalidIndex())), titles[i]);
        EXPECT_EQ(model.headerData(ModelIndex(0, i), CommsMonitorColumnsModel::kIdentifierRole).toInt64(), ids[i]);
        EXPECT_EQ(model.entries()[size_t(i)].width, widths[i]);
    }
    EXPECT_EQ(model.columnOf(6), 2);
    EXPECT_EQ(model.columnOf(9), -1);
    // The sum of the widths above: 14 + 7 + 10 + 32 + 12 + 12 + 32.
    EXPECT_EQ(model.totalWidth(), 119.0);
}

TEST(CommsMonitorModelTest, FirstRowAndWindowOfTheRecordList) {
    // A height of 100 holds six whole rows of 16 and part of a seventh, hence 6 and 7 below.
    const CommsListRows rows = CommsListRows::of(14, 100);  // 14 * 7 / 6 = 16
    EXPECT_EQ(rows.rowHeight, 16);
    EXPECT_EQ(rows.fullRows, 6);
    EXPECT_EQ(rows.partialRows, 7);
    struct Case {
        int64_t top, count, first, end;
    } cases[] = {
        {-1, 50, 44, 52},  // following the newest records
        {-1, 3, 0, 8},     // fewer records than rows
        {2, 3, 0, 8},      // whatever the top row
        {10, 50, 10, 18},
        {49, 50, 45, 53},  // beyond the end: count + 1 - full rows
        {0, 0, 0, 8},
    };
    // A top of -1 follows the tail: 50 records less 6 full rows start at 44. The window ends 8
    // rows after its first, one more than the partial count, and is not cut to the record count,
    // so 3 records still give 8.
    for (const Case& c : cases) {
        const int64_t first = rows.firstRow(c.top, c.count);
        EXPECT_EQ(first, c.first) << c.top << " of " << c.count;
        EXPECT_EQ(rows.windowEnd(first), c.end) << c.top << " of " << c.count;
    }
    // With no height there are no full rows, so following 5 records starts at 5, just past the
    // last.
    const CommsListRows empty = CommsListRows::of(14, 0);
    EXPECT_EQ(empty.fullRows, 0);
    EXPECT_EQ(empty.firstRow(-1, 5), 5);
}

// The last top position is count + 1 - rows per page, here 100 + 1 - 10 = 91. Following is
// reported as top row -1. Standing exactly on 91 without the at-end flag keeps 91 as a fixed top,
// while 95 is pulled back to 91 and follows. The range is never below the page size in these
// cases: 4 records give 10.
TEST(CommsMonitorModelTest, TheScrollBarFollowsTheTailUntilMovedAway) {
    struct Case {
        int rowsPerPage;
        int64_t count;
        int position;
        bool atEnd;
        int expectPosition, range, top;
    } cases[] = {
        {10, 4, 0, false, 0, 10, 0},     // fewer records than rows
        {10, 100, 0, true, 91, 100, -1}, // at its end: follows
        {10, 100, 40, false, 40, 100, 40},
        {10, 100, 95, false, 91, 100, -1}, // past the last top: follows
        {10, 100, 91, false, 91, 100, 91},
    };
    for (const Case& c : cases) {
        const CommsScrollState s = commsVerticalScroll(c.rowsPerPage, c.count, c.position, c.atEnd);
        EXPECT_EQ(s.position, c.expectPosition) << c.count << "/" << c.position;
        EXPECT_EQ(s.range, c.range);
        EXPECT_EQ(s.topRow(), c.top);
    }
}

TEST(CommsMonitorModelTest, FilterTextsParseIntoBytePatterns) {
    using P = std::vector<uint16_t>;
    // A semicolon separates patterns and white space separates bytes. The star becomes 0xFFFF, a
    // value no byte can have.
    EXPECT_EQ(parseCommsFilter(String("12 * 34;ff")), (CommsFilter{P{0x12, 0xFFFF, 0x34}, P{0xFF}}));
    EXPECT_EQ(parseCommsFilter(String(" 0A\t 7e ; x1 ;")), (CommsFilter{P{0x0A, 0x7E}, P{0xFFFF}}));
    // A token that is not wholly hexadecimal also becomes 0xFFFF, and a longer number is kept as
    // it is, not cut to a byte.
    EXPECT_EQ(parseCommsFilter(String("1G 123")), (CommsFilter{P{0xFFFF, 0x123}}));
    EXPECT_TRUE(parseCommsFilter(String()).empty());
    // Patterns without any token are dropped, so separators alone give the same empty filter as no
    // text.
    EXPECT_TRUE(parseCommsFilter(String(" ; ;")).empty());
}

// The gauge runs to 256: 1 of 3 is 256 / 3 = 85, and 2 of 6 gives 85 again, so it is not posted
// twice. A total of 0 must neither divide nor post. The return value tells the exporter whether to
// go on, and turns false after cancel().
TEST(CommsMonitorModelTest, ExportProgressPostsOnlyChangedGaugeValues) {
    std::vector<int> posted;
    CaptureExportProgress progress([&](int v) { posted.push_back(v); });
    EXPECT_TRUE(progress.report(0, 0));
    EXPECT_TRUE(progress.report(0, 10));  // 0 is never posted
    EXPECT_TRUE(progress.report(1, 3));
    EXPECT_TRUE(progress.report(2, 6));
    EXPECT_TRUE(progress.report(1, 3));
    EXPECT_EQ(posted, std::vector<int>{85});
    progress.report(3, 3);
    EXPECT_EQ(posted, (std::vector<int>{85, 256}));
    progress.cancel();
    EXPECT_FALSE(progress.report(0, 0));
    EXPECT_FALSE(progress.report(3, 3));

    // However many records, at most 256 posts.
    std::vector<int> many;
    CaptureExportProgress big([&](int v) { many.push_back(v); });
    for (uint32_t i = 0; i <= 100000; ++i) big.report(i, 100000);
    // The values 1 to 256 are posted once each; the 0 at the start is not.
    EXPECT_EQ(many.size(), 256u);
}

}  // namespace
}  // namespace vorn

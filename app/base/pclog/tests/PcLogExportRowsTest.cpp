// The channel rows of the PC-log export: selection by click, Ctrl and Shift,
// shared rates, and what an export is handed, over a fake log and exporter.
#include "app/base/pclog/PcLogExportRows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using vorn::PcLogExportRows;
using vorn::String;

namespace {

// The log the rows read their channels from. Setting readable to false makes open fail, and the
// path is noted before that answer, so a failed opening can still be checked for the path it used.
class FakeLog : public vorn::IPcLogExportSource {
public:
    bool readable = true;
    std::vector<String> channels{String("RPM"), String("MAP"), String("TPS"), String("ECT"), String("IAT")};
    String opened;
    bool open(const String& path) override {
        opened = path;
        return readable;
    }
    std::vector<String> channelNames() const override { return channels; }
};

class FakeExporter : public vorn::IPcLogExportTarget {
public:
    String output;
    // Starts at a value no test passes, so an application that was never handed over differs from
    // both -1 and a real choice.
    int openIn = -2;
    // Keyed by channel, so a comparison with a whole map finds a missing channel, an extra one and
    // a wrong rate alike.
    std::map<int, int> rates;
    int started = 0;
    void setOutputPath(const String& path) override { output = path; }
    void setOpenIn(int application) override { openIn = application; }
    void setChannelRate(int channel, int rate) override { rates[channel] = rate; }
    void start() override { ++started; }
};

// Draws the rows as one character each, x for selected, so ".x..." means that row 1 of five is
// selected and a mismatch is readable in the test output.
std::string selection(const PcLogExportRows& rows) {
    std::string out;
    for (const auto& row : rows.rows()) out += row.selected ? 'x' : '.';
    return out;
}

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value; a failed opening
// is reported and the rows are still returned.
PcLogExportRows opened(FakeLog& log) {
    PcLogExportRows rows;
    EXPECT_TRUE(rows.openLog(log, String("/logs/run.ZolPcLog")));
    return rows;
}

TEST(PcLogExportRows, ClicksSelectToggleAndExtendFromTheLastToggledRow) {
    struct Click {
        int row;
        bool ctrl, shift;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        const char* selected;
        int anchor;
    };
    // Plain and Ctrl clicks move the anchor to the clicked row, even when Ctrl deselects it, while
    // Shift leaves it alone. With 4 clicked and 2 added by Ctrl, a Shift click on 0 selects 0 to
    // 2, drops 4 and keeps anchor 2.
    const Case cases[] = {
        {"a plain click selects one row", {{1, false, false}}, ".x...", 1},
        {"a second plain click keeps it: all are cleared, then it toggles", {{1, false, false}, {1, false, false}}, ".x...", 1},
        {"another plain click moves the selection", {{1, false, false}, {3, false, false}}, "...x.", 3},
        {"ctrl adds", {{0, false, false}, {2, true, false}}, "x.x..", 2},
        {"ctrl toggles off", {{0, false, false}, {2, true, false}, {0, true, false}}, "..x..", 0},
        {"shift after ctrl-clicks extends from the last toggled row, upwards too",
         {{4, false, false}, {2, true, false}, {0, false, true}}, "xxx..", 2},
        {"shift alone replaces the selection by the range", {{1, false, false}, {3, false, true}}, ".xxx.", 1},
        {"ctrl and shift add the range", {{0, false, false}, {3, false, false}, {4, true, true}}, "...xx", 3},
        {"shift without an anchor runs to the last row", {{2, false, true}}, "..xxx", -1},
        {"a row outside the list changes nothing", {{1, false, false}, {9, false, false}}, ".x...", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh log and fresh rows, since an anchor left over from the
        // case before would change what Shift selects.
        FakeLog log;
        PcLogExportRows rows = opened(log);
        // The result is true even for row 9 of five, so it does not tell whether the selection
        // changed.
        for (const Click& k : c.clicks) EXPECT_TRUE(rows.click(k.row, k.ctrl, k.shift, false));
        EXPECT_EQ(selection(rows), c.selected);
        EXPECT_EQ(rows.anchor(), c.anchor);
    }
}

TEST(PcLogExportRows, TheRowFlagKeepsAMultiSelectionAndIsNotConsumed) {
    FakeLog log;
    PcLogExportRows rows = opened(log);
    rows.click(0, false, false, false);
    // One selected row: the flagged click still selects.
    EXPECT_FALSE(rows.click(2, false, false, true));
    EXPECT_EQ(selection(rows), "..x..");
    // Ctrl adds row 3 to row 2 and makes it the anchor. With two rows selected, the flagged click
    // below must leave both the selection and the anchor as they are.
    rows.click(3, true, false, false);
    ASSERT_TRUE(rows.hasMultipleSelected());
    EXPECT_FALSE(rows.click(0, false, false, true));
    EXPECT_EQ(selection(rows), "..xx.");
    EXPECT_EQ(rows.anchor(), 3);
}

TEST(PcLogExportRows, ARateIsSharedByTheOtherSelectedRowsOnly) {
    FakeLog log;
    PcLogExportRows rows = opened(log);
    // Row 4 stays unselected and gets a rate other than the default 4, so a rate spread to every
    // row would show here as well as in row 2.
    rows.rows()[4].rateChoice = 1;
    rows.click(0, false, false, false);
    rows.click(1, true, false, false);
    rows.click(3, true, false, false);
    // The row the user changed holds its own choice already.
    rows.rows()[1].rateChoice = 7;
    // Rows 0 and 3 take the 7 because they are selected with row 1. Row 2 keeps the default 4 and
    // row 4 its own 1.
    rows.rateChanged(1, 7);
    std::vector<int> rates;
    for (const auto& row : rows.rows()) rates.push_back(row.rate());
    EXPECT_EQ(rates, (std::vector<int>{7, 7, 4, 7, 1}));
}

TEST(PcLogExportRows, OpeningMakesOneRowPerChannelAndAFailureLeavesNone) {
    FakeLog log;
    PcLogExportRows rows = opened(log);
    // Sets the anchor to 1, so that the -1 expected after the failed opening proves a reset and
    // not just an untouched start value.
    rows.click(1, false, false, false);
    ASSERT_EQ(rows.rows().size(), 5u);
    EXPECT_EQ(rows.rows()[2].name, String("TPS"));
    log.readable = false;
    EXPECT_FALSE(rows.openLog(log, String("/logs/bad.ZolPcLog")));
    EXPECT_TRUE(rows.rows().empty());
    EXPECT_EQ(rows.anchor(), -1);
    EXPECT_EQ(log.opened, String("/logs/bad.ZolPcLog"));
    EXPECT_EQ(vorn::pcLogOpenFailedText(String("/logs/bad.ZolPcLog")), String("Failed to open \"/logs/bad.ZolPcLog\""));
}

TEST(PcLogExportRows, OutputNamesAndWhereTheyLand) {
    // The last extension is replaced whether the new one comes with its dot or without it, and the
    // blank in the name stays.
    EXPECT_EQ(vorn::proposedPcLogOutputName(String("/logs/run 3.ZolPcLog"), String("csv")), String("/logs/run 3.csv"));
    EXPECT_EQ(vorn::proposedPcLogOutputName(String("/logs/run.ZolPcLog"), String(".ZolLog")), String("/logs/run.ZolLog"));
    struct Case {
        const char* name;
        const char* folder;
        const char* expected;
    };
    // An absolute name ignores the folder, an absolute folder ignores the last one used, and an
    // empty or relative folder is taken from the last one: "out.csv" in "relative" gives
    // "/last/relative/out.csv".
    const Case cases[] = {
        {"out.csv", "/exports", "/exports/out.csv"},
        {"sub/out.csv", "/exports", "/exports/sub/out.csv"},
        {"/elsewhere/out.csv", "/exports", "/elsewhere/out.csv"},
        {"out.csv", "", "/last/out.csv"},
        {"out.csv", "relative", "/last/relative/out.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.folder);
        EXPECT_EQ(vorn::resolvePcLogOutputPath(String(c.name), String(c.folder), String("/last")), String(c.expected));
    }
}

TEST(PcLogExportRows, StartingHandsOverOutputApplicationAndEveryRate) {
    FakeLog log;
    PcLogExportRows rows = opened(log);
    rows.rows()[2].rateChoice = 0;
    rows.rows()[3].rateChoice = 6;
    FakeExporter exporter;
    String error;
    // An empty output name is refused before anything reaches the exporter, so neither a rate nor
    // a start may have been recorded.
    EXPECT_FALSE(rows.startExport(exporter, String(), String("/exports"), String("/last"), -1, error));
    EXPECT_EQ(error, String("No output file selected, cannot export the log"));
    EXPECT_EQ(exporter.started, 0);
    EXPECT_TRUE(exporter.rates.empty());

    // Emptied so that the check after the second call sees only what that call wrote.
    error.clear();
    EXPECT_TRUE(rows.startExport(exporter, String("run.csv"), String("/exports"), String("/last"), 2, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(exporter.output, String("/exports/run.csv"));
    EXPECT_EQ(exporter.openIn, 2);
    // Rows 0, 1 and 4 were not touched and still hand over the default 4; a choice of 0 is a real
    // rate and is passed on like the others.
    EXPECT_EQ(exporter.rates, (std::map<int, int>{{0, 4}, {1, 4}, {2, 0}, {3, 6}, {4, 4}}));
    EXPECT_EQ(exporter.started, 1);
}

}  // namespace

// Run time and sample rates of the internal log, over the worked examples.

#include "app/base/intlog/LogRates.h"

#include <gtest/gtest.h>

namespace {

// Expands runs into one size per slot: {{7, 2}, {10, 2}} gives seventeen slots of 2 bytes.
// Position matters later, because the first slots of the list are the fast ones.
std::vector<uint32_t> sizes(std::initializer_list<std::pair<int, uint32_t>> runs) {
    std::vector<uint32_t> out;
    for (const auto& [count, size] : runs) out.insert(out.end(), std::size_t(count), size);
    return out;
}

// Builds an input with its three presence flags set; tests that need one absent clear it
// afterwards. A memory of 0 stands for an unstated size, for which the expected figures below
// reckon with 524288 bytes.
LogRateInputs setup(int type, double rate, std::vector<uint32_t> itemSizes, unsigned fast, uint64_t memory = 0) {
    LogRateInputs in;
    in.hasSetup = in.hasDefinition = in.hasLogRateObject = true;
    in.logType = type;
    in.rate = rate;
    in.itemSizes = std::move(itemSizes);
    in.fastCount = fast;
    // Counts the slots with a size other than 0. The loop has to read in.itemSizes, because the
    // parameter was moved from two lines earlier.
    for (uint32_t size : in.itemSizes) in.usedCount += size != 0 ? 1 : 0;
    in.logMemory = memory;
    return in;
}

struct RateCase {
    const char* name;
    LogRateInputs inputs;
    int64_t runTimeMs;
    const char* runTime;
    const char* fast;
    const char* medium;
    const char* slow;
};

TEST(LogRates, WorkedExamplesGiveTheirFiguresAndTexts) {
    // The rate texts are 1000 divided by a period in ms. For the normal type that is 1000 / 41 =
    // 24.39 fast and 1000 / (41 x 8) = 3.05 slow, and 1302488 ms reads as 21 min 42.5 sec. For the
    // negative v0.06 rate, -41 / 10 truncates towards zero to -4, so the time is -4 x 1024 x 8 =
    // -32768 ms; the minutes stay 0 and the seconds carry the sign.
    const RateCase cases[] = {
        // 8 x 14 + 20 = 132 bytes a cycle, 524288 / 132 = 3971 cycles, h = 41.
        {"normal", setup(0, 10, sizes({{7, 2}, {10, 2}}), 7), 41LL * 3971 * 8, "21 min 42.5 sec", "24.39 samples/sec",
         "-", "3.05 samples/sec"},
        // The list does not matter: (M >> 4) x f.
        {"v0.06", setup(2, 4, sizes({{3, 1}}), 6, 0x100000), (0x100000 >> 4) * 4, "4 min 22.1 sec",
         "250.00 samples/sec", "62.50 samples/sec", "7.81 samples/sec"},
        // b = 16 x 48, F = 256 x 2044 / 768 = 681, R = 681 x 2 x 16.
        {"RX36_00v01", setup(3, 2, sizes({{24, 4}}), 24), 21792, "0 min 21.8 sec", "500.00 samples/sec", "-",
         "31.25 samples/sec"},
        {"linear without used slots", setup(1, 5, sizes({{4, 0}}), 4), 0, "0 min 0.0 sec", "1000.00 samples/sec",
         "-", "-"},
        // d = 2 x 5 = 10; (524288 / 4) x 5.
        {"linear", setup(1, 5, sizes({{2, 4}, {2, 0}}), 4), 131072LL * 5, "10 min 55.4 sec", "100.00 samples/sec",
         "-", "-"},
        {"v0.06 negative rate", setup(2, -1, sizes({{3, 1}}), 6), int64_t(-1 * 41 / 10) * (524288 / 512) * 8,
         "0 min -32.8 sec", "-", "-", "-"},
        {"RX36_00v01 negative rate", setup(3, -2, sizes({{2, 4}}), 24), 0, "0 min 0.0 sec", "-", "-", "-"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Figures and texts are worked out from the same inputs, so a wrong text beside a right
        // run time points to the formatting.
        const LogRateFigures figures = computeLogRates(c.inputs);
        EXPECT_TRUE(figures.valid);
        EXPECT_EQ(figures.runTimeMs, c.runTimeMs);
        const LogRateTexts texts = logRateTexts(c.inputs);
        EXPECT_EQ(texts.runTime, c.runTime);
        EXPECT_EQ(texts.fast, c.fast);
        EXPECT_EQ(texts.medium, c.medium);
        EXPECT_EQ(texts.slow, c.slow);
    }
}

TEST(LogRates, FrameSizeCountsFastSlotsEightTimesAndRxPagesCarry2044Bytes) {
    // Normal: 8 x (1 + 2) fast + 4 slow bytes; an empty slot adds nothing.
    LogRateFigures normal = computeLogRates(setup(0, 1, {1, 2, 0, 4}, 3, 1000));
    // Three fast positions are counted, the empty one among them, so the size of 4 is the only
    // slow one. 1000 / 28 gives 35 whole cycles, and the remaining 20 bytes are not used.
    EXPECT_EQ(normal.frameBytes, 28u);
    EXPECT_EQ(normal.cycles, 1000u / 28u);
    // RX36: slots count 2 bytes whatever their size, fast ones 16 times.
    LogRateFigures rx = computeLogRates(setup(3, 1, {4, 0, 1, 2}, 2, 4096));
    // Slot 0 and the empty slot 1 both count as fast here. The frame is 32 + 4 = 36 bytes, and
    // 4096 bytes of memory make two pages of 2044, so 4088 / 36 leaves 113 whole cycles.
    EXPECT_EQ(rx.frameBytes, 16u * 2u + 2u * 2u);
    EXPECT_EQ(rx.cycles, (2u * 2044u) / 36u);
    // An empty list fills nothing: no cycles, no division by zero.
    LogRateFigures empty = computeLogRates(setup(0, 10, {0, 0}, 7));
    EXPECT_EQ(empty.frameBytes, 0u);
    EXPECT_EQ(empty.cycles, 0u);
    EXPECT_EQ(empty.runTimeMs, 0);
}

TEST(LogRates, NoRateOrNoSetupShowsInvalidRateAndTheRowsFollowTheType) {
    // Default inputs still show the panel, with the captions of the normal type and the error text
    // in place of values.
    LogRateInputs none;
    LogRateTexts texts = logRateTexts(none);
    EXPECT_TRUE(texts.panelShown);
    EXPECT_EQ(texts.fastCaption, "Fast:");
    EXPECT_TRUE(texts.slowShown);
    EXPECT_FALSE(texts.mediumShown);
    // The medium text is filled in as well, although its row is hidden.
    for (const vorn::String& value : {texts.runTime, texts.fast, texts.medium, texts.slow})
        EXPECT_EQ(value, "Invalid Rate");

    // One missing part is enough for the error text, even with a usable rate of 10. The rate of 0
    // further down gives the same text with nothing missing.
    LogRateInputs noDefinition = setup(0, 10, {2}, 7);
    noDefinition.hasDefinition = false;
    EXPECT_EQ(logRateTexts(noDefinition).fast, "Invalid Rate");
    EXPECT_EQ(logRateTexts(setup(0, 0, {2}, 7)).runTime, "Invalid Rate");

    // The linear type has a single rate, so its caption changes to "Rate:" and the medium and slow
    // rows disappear. Of the types checked here, type 2 is the one that shows the medium row.
    const LogRateTexts linear = logRateTexts(setup(1, 5, {2}, 1));
    EXPECT_EQ(linear.fastCaption, "Rate:");
    EXPECT_FALSE(linear.mediumShown);
    EXPECT_FALSE(linear.slowShown);
    EXPECT_TRUE(logRateTexts(setup(2, 5, {2}, 6)).mediumShown);

    // Without the log rate object the panel goes away as a whole instead of showing the error
    // text.
    LogRateInputs withoutRateObject = setup(0, 0, {2}, 7);
    withoutRateObject.hasLogRateObject = false;
    EXPECT_FALSE(logRateTexts(withoutRateObject).panelShown);
}

}  // namespace

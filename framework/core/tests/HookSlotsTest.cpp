#include "framework/core/HookSlots.h"
#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::String;

// The test's own slots, filled and emptied by the cases.
bool g_firstFilled = false;
bool g_secondFilled = false;

// Each write of the logger is one entry, header and text.
class LineCapture : public vorn::logging::LoggerPolicy {
public:
    explicit LineCapture(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

bool contains(const std::vector<String>& names, const char* name) {
    return std::find(names.begin(), names.end(), String(name)) != names.end();
}

class HookSlotsTest : public testing::Test {
protected:
    void SetUp() override { g_firstFilled = g_secondFilled = false; }
    void TearDown() override { vorn::logging::Logger::install(nullptr); }
};

TEST_F(HookSlotsTest, AnEmptySlotIsListedUntilItHoldsSomething) {
    const vorn::HookSlot first("TestSlotFirst", [] { return g_firstFilled; });
    const vorn::HookSlot second("TestSlotSecond", [] { return g_secondFilled; });
    EXPECT_TRUE(contains(vorn::emptyHookSlots(), "TestSlotFirst"));
    EXPECT_TRUE(contains(vorn::emptyHookSlots(), "TestSlotSecond"));
    g_firstFilled = true;
    const std::vector<String> empty = vorn::emptyHookSlots();
    EXPECT_FALSE(contains(empty, "TestSlotFirst"));
    EXPECT_TRUE(contains(empty, "TestSlotSecond"));
    EXPECT_TRUE(std::is_sorted(empty.begin(), empty.end()));
    g_firstFilled = false;
    EXPECT_TRUE(contains(vorn::emptyHookSlots(), "TestSlotFirst"));
}

TEST_F(HookSlotsTest, ASlotThatIsGoneIsNoLongerListed) {
    {
        const vorn::HookSlot passing("TestSlotPassing", [] { return false; });
        ASSERT_TRUE(contains(vorn::emptyHookSlots(), "TestSlotPassing"));
    }
    EXPECT_FALSE(contains(vorn::emptyHookSlots(), "TestSlotPassing"));
    for (const vorn::HookSlot* slot : vorn::hookSlots()) EXPECT_STRNE(slot->name(), "TestSlotPassing");
}

TEST_F(HookSlotsTest, TheLogHasOneDebugLinePerEmptySlotByName) {
    std::vector<std::string> lines;
    vorn::logging::Logger::install(
        std::make_unique<vorn::logging::Logger>(std::make_unique<LineCapture>(lines)));
    const vorn::HookSlot first("TestSlotFirst", [] { return g_firstFilled; });
    const vorn::HookSlot second("TestSlotSecond", [] { return g_secondFilled; });
    g_secondFilled = true;
    const int logged = vorn::logEmptyHookSlots();
    vorn::logging::flush();
    EXPECT_EQ(logged, int(vorn::emptyHookSlots().size()));
    const auto count = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(count("Hook slot empty: TestSlotFirst"), 1);
    EXPECT_EQ(count("Hook slot empty: TestSlotSecond"), 0);
    EXPECT_EQ(count("Hook slot empty: "), logged);
    for (const std::string& line : lines) {
        if (line.find("Hook slot empty: ") != std::string::npos) {
            EXPECT_NE(line.find("<Debug>"), std::string::npos) << line;
        }
    }
}

}  // namespace

#include "framework/core/SplitterState.h"

#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

// Stands in for the splitter window: its two extents and the calls made.
struct FakeSplitter {
    int first = -1;
    int second = -1;
    std::vector<std::pair<int, int>> calls;

    std::shared_ptr<SettingsProperty> setting() {
        return splitterStateSetting(
            String(L"Dialog/splitter"), [this] { return std::make_pair(first, second); },
            [this](int a, int b) {
                calls.emplace_back(a, b);
                first = a;
                second = b;
            });
    }
};

TEST(SplitterStateTest, StoredTextRestoresTheExtents) {
    const struct {
        const wchar_t* text;
        bool applies;
        int first, second;
    } cases[] = {
        {L"240,-1", true, 240, -1},
        {L"-1,180", true, -1, 180},
        {L"300", true, 300, -1},      // one number: the second side is free
        {L"120,80", true, 120, 80},
        {L"-1,-1", false, -1, -1},    // both free: nothing to do
        {L"", false, -1, -1},
        {L"abc,200", true, 0, 200},  // a piece that is no number reads as 0
        {L"abc,-1", true, 0, -1},
        {L",200", true, -1, 200},     // an empty piece is free
        {L"0x20,-1", true, 32, -1},   // the text tells the base
        {L"-1,0x1F", true, -1, 31},
        {L"$10,b101", true, 16, 5},
        {L" 240, -1", true, 240, -1},  // white space around a number
        {L"10,20,30", true, 10, 20},  // pieces past the second are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        FakeSplitter splitter;
        auto setting = splitter.setting();
        setting->set(Variant(String(c.text)));
        if (c.applies) {
            ASSERT_EQ(splitter.calls.size(), 1u);
            EXPECT_EQ(splitter.calls[0], std::make_pair(c.first, c.second));
        } else {
            EXPECT_TRUE(splitter.calls.empty());
        }
    }
}

TEST(SplitterStateTest, GetterWritesBothExtentsAndReadsBack) {
    FakeSplitter source;
    source.first = 240;
    auto getter = source.setting();
    EXPECT_EQ(getter->key, String(L"Dialog/splitter"));
    const Variant stored = getter->get();
    EXPECT_EQ(stored.toString(), String(L"240,-1"));

    FakeSplitter target;
    target.setting()->set(stored);
    EXPECT_EQ(target.first, 240);
    EXPECT_EQ(target.second, -1);

    source.first = 17;
    source.second = 330;
    target.setting()->set(source.setting()->get());
    EXPECT_EQ(std::make_pair(target.first, target.second), std::make_pair(17, 330));
    EXPECT_EQ(splitterStateText(-1, -1), String(L"-1,-1"));
}

}  // namespace
}  // namespace vorn

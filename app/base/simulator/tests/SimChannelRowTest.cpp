/*
 * Checks that a channel row gets its raw values by passing the argument to its script, and yields
 * 0 without one.
 */
#include "app/base/simulator/SimChannelRow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorncom {
namespace {

class RecordingScript : public ISimRawScript {
public:
    double calculateRaw(int32_t argument) override {
        arguments.push_back(argument);
        return argument * 2.5;
    }
    std::vector<int32_t> arguments;
};

TEST(SimChannelRow, RawValuesComeFromTheScriptOnly) {
    SimChannelRow bare;
    EXPECT_FALSE(bare.hasRawScript());
    EXPECT_EQ(bare.rawFromScript(42), 0.0);

    auto script = std::make_shared<RecordingScript>();
    SimChannelRow scripted;
    scripted.rawScript = script;
    EXPECT_TRUE(scripted.hasRawScript());
    EXPECT_EQ(scripted.rawFromScript(4), 10.0);
    EXPECT_EQ(scripted.rawFromScript(0), 0.0);
    EXPECT_EQ(script->arguments, (std::vector<int32_t>{4, 0}));

    // A row copied without its script runs nothing.
    SimChannelRow copy = scripted;
    // Clears the copy's pointer alone; the script lives on through script, whose two recorded
    // arguments then show that the call with 7 never reached it.
    copy.rawScript.reset();
    EXPECT_EQ(copy.rawFromScript(7), 0.0);
    EXPECT_EQ(script->arguments.size(), 2u);
}

}  // namespace
}  // namespace vorncom

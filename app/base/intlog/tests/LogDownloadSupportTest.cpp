/*
 * Checks the helpers behind a log download: the message list with its red error rows, the rates
 * remembered by name, and signals posted from a worker thread to the GUI thread. The signal test
 * waits with drainPosted, which posts a marker and runs the loop until the marker has run, so that
 * posts made before it have been handled by then. Remembered rates last beyond a single test, so a
 * test has to forget what it stores.
 */
#include "app/base/intlog/LogDownloadSupport.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Model.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/SmartColour.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace qvcore;
using vorn::String;

namespace {

// Runs the GUI thread's queue up to a delegate posted now.
bool drainPosted() {
    // The delegate shares ownership of the flag, so it can still write to it if the wait ends
    // first.
    auto done = std::make_shared<bool>(false);
    vorn::postDelegate([done] { *done = true; });
    return vorn::testing_support::runLoopUntil([done] { return *done; });
}

TEST(LogDownloadMessages, ErrorsAreRedInTheOrderGiven) {
    LogDownloadMessageModel model;
    model.append(String(L"Receiving Log..."));
    model.append(String(L"Block 1 of 2..."), 1);
    model.insertBefore(0, String(L"Connecting"));
    // A position past the end is taken as the end, so 99 puts this message last. Codes 1 and -1
    // both mark an error.
    model.insertBefore(99, String(L"Failed"), -1);
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 4);
    const wchar_t* texts[] = {L"Connecting", L"Receiving Log...", L"Block 1 of 2...", L"Failed"};
    const bool red[] = {false, false, true, true};
    for (int row = 0; row < 4; ++row) {
        vorn::ModelIndex index(row, 0);
        EXPECT_EQ(model.text(index, vorn::DisplayRole), String(texts[row]));
        uint32_t colour = 0;
        // The return value tells whether a colour applies; rows without an error give false, and
        // their colour is not looked at.
        EXPECT_EQ(model.colour(index, vorn::BackgroundColourRole, colour), red[row]) << row;
        if (red[row]) {
            EXPECT_EQ(colour, vorn::packRgba(vorn::ColourRgba{255, 0, 0, 255}));
        }
        EXPECT_FALSE(model.colour(index, vorn::TextColourRole, colour));
    }
}

TEST(RememberedRates, LastForTheRunPerExactName) {
    const String ecu(L"RX36 test ECU");
    EXPECT_FALSE(findRememberedRate(ecu).has_value());
    rememberRate(ecu, 500000);
    rememberRate(ecu, 1000000);
    rememberRate(String(L"Other"), 250000);
    ASSERT_TRUE(findRememberedRate(ecu).has_value());
    EXPECT_EQ(*findRememberedRate(ecu), 1000000);
    // Upper and lower case count as different names, so this lookup finds nothing.
    EXPECT_FALSE(findRememberedRate(String(L"rx36 test ecu")).has_value());
    forgetRate(ecu);
    forgetRate(String(L"never remembered"));
    EXPECT_FALSE(findRememberedRate(ecu).has_value());
    EXPECT_EQ(*findRememberedRate(String(L"Other")), 250000);
    forgetRate(String(L"Other"));
}

TEST(SignalProxies, EmitOnTheGuiThreadAndDropWhenTheSignalIsGone) {
    auto progress = std::make_shared<vorn::Signal<double>>();
    auto finished = std::make_shared<vorn::Signal<bool, uint32_t>>();
    std::vector<double> seen;
    std::vector<std::pair<bool, uint32_t>> results;
    progress->connect([&](double value) { seen.push_back(value); });
    finished->connect([&](bool ok, uint32_t count) { results.emplace_back(ok, count); });

    std::thread worker([&] {
        EXPECT_TRUE(postSignal(progress, 0.25));
        EXPECT_TRUE(postSignal(finished, true, 42u));
    });
    worker.join();
    EXPECT_TRUE(seen.empty());  // nothing runs before the GUI thread does
    ASSERT_TRUE(drainPosted());
    EXPECT_EQ(seen, std::vector<double>{0.25});
    EXPECT_EQ(results, (std::vector<std::pair<bool, uint32_t>>{{true, 42u}}));

    // A report that arrives after its receiver closed is dropped.
    EXPECT_TRUE(postSignal(progress, 1.0));
    // The waiting post must not keep the signal alive. It was accepted while the signal still
    // existed, but finds it gone when the queue runs, so 1.0 never reaches seen.
    progress.reset();
    ASSERT_TRUE(drainPosted());
    EXPECT_EQ(seen, std::vector<double>{0.25});
}

}  // namespace

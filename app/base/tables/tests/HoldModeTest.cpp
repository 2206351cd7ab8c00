/*
 * Drives the one process-wide hold mode through its changes and checks both the signals it sends
 * and the value a channel grid then shows. The first test counts mode and reset signals on the
 * handler alone. The second feeds values into a grid entry and reads the cell text back, so it
 * follows the path from handler to entry to display. Both tests share the singleton, so each
 * begins by saving the mode and setting Off.
 */
#include "app/base/tables/HoldMode.h"
#include "app/base/tables/ParameterGridModel.h"

#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

#include <vector>

using vorn::String;
using vorn::ModelIndex;

namespace {

// Leaves the process-wide mode as it found it.
struct HoldModeRestore {
    // Read when the guard is constructed, so the guard must be declared before the first setMode.
    // As the first local it is also destroyed last, after the model and the connections.
    HoldMode before = HoldModeHandler::instance().mode();
    ~HoldModeRestore() { HoldModeHandler::instance().setMode(before); }
};

}  // namespace

TEST(HoldModeHandler, AnUnchangedModeDoesNothingAndOnlyMinAndMaxReset) {
    HoldModeRestore restore;
    HoldModeHandler& hold = HoldModeHandler::instance();
    EXPECT_EQ(&hold, &HoldModeHandler::instance());
    // Set before the signals are connected, so a change from whatever mode was active is not
    // counted.
    hold.setMode(HoldMode::Off);
    std::vector<HoldMode> told;
    int resets = 0;
    vorn::SignalConnection a = hold.holdModeChanged.connect([&](HoldMode m) { told.push_back(m); });
    vorn::SignalConnection b = hold.minMaxReset.connect([&] { ++resets; });
    struct Step {
        HoldMode mode;
        int resetsAfter;
        std::size_t toldAfter;
    } const steps[] = {
        {HoldMode::Off, 0, 0},  // unchanged
        {HoldMode::Min, 1, 1},
        {HoldMode::Min, 1, 1},  // unchanged
        {HoldMode::Max, 2, 2},
        {HoldMode::Off, 2, 3},  // Off does not reset
    };
    for (const Step& s : steps) {
        hold.setMode(s.mode);
        EXPECT_EQ(hold.mode(), s.mode);
        EXPECT_EQ(resets, s.resetsAfter) << int(s.mode);
        EXPECT_EQ(told.size(), s.toldAfter) << int(s.mode);
    }
    EXPECT_EQ(told, (std::vector<HoldMode>{HoldMode::Min, HoldMode::Max, HoldMode::Off}));
    EXPECT_EQ(holdModeButtonText(HoldMode::Off), String(L"Off / Normal"));
    EXPECT_EQ(holdModeButtonText(HoldMode::Min), String(L"Min / Low"));
    EXPECT_EQ(holdModeButtonText(HoldMode::Max), String(L"Max / High"));
    // A value outside the enumerators gives an empty text.
    EXPECT_EQ(holdModeButtonText(HoldMode(7)), String());
}

TEST(HoldModeHandler, ChannelGridsShowTheHeldExtremeAndStartAgainOnAReset) {
    HoldModeRestore restore;
    HoldModeHandler& hold = HoldModeHandler::instance();
    hold.setMode(HoldMode::Off);
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.rpm});
    model.setLiveWatch(true);
    int redraws = 0;
    vorn::SignalConnection c =
        model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++redraws; });
    ParamEntry& e = *model.entry(0);
    // A first value sets both extremes; they follow in real units.
    ASSERT_TRUE(e.takeValue(vorncom::Var(300.0)));
    EXPECT_DOUBLE_EQ(e.observedMinimum.toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(e.observedMaximum.toDouble(), 300.0);
    EXPECT_FALSE(e.takeValue(vorncom::Var(300.0))) << "the same value changes nothing";
    e.takeValue(vorncom::Var(100.0));
    e.takeValue(vorncom::Var(200.0));
    // Reads the cell anew on each call, because the same cell shows the live value, the maximum or
    // the minimum depending on the mode.
    auto shown = [&] { return model.text(vorn::ModelIndex(0, model.columnOfId(kItemColumnValue)), vorn::DisplayRole); };
    const String live = shown();
    hold.setMode(HoldMode::Max);
    EXPECT_GT(redraws, 0) << "the grid redraws for the new mode";
    // Entering a hold mode starts the extremes again from the live value.
    EXPECT_DOUBLE_EQ(e.observedMinimum.toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(e.observedMaximum.toDouble(), 200.0);
    // 250 raises the maximum from 200, then 150 becomes the live value, so the maximum and the
    // live value differ when the cell is read.
    e.takeValue(vorncom::Var(250.0));
    e.takeValue(vorncom::Var(150.0));
    EXPECT_EQ(shown(), e.format(vorncom::Var(250.0), nullptr)) << "the maximum";
    hold.setMode(HoldMode::Min);
    // Entering Min started again from the live 150.
    e.takeValue(vorncom::Var(180.0));
    EXPECT_EQ(shown(), e.format(vorncom::Var(150.0), nullptr)) << "the minimum since the reset";
    // 140 lowers the held 150; 160 then moves the live value away, so showing 140 proves the cell
    // holds the minimum.
    e.takeValue(vorncom::Var(140.0));
    e.takeValue(vorncom::Var(160.0));
    EXPECT_EQ(shown(), e.format(vorncom::Var(140.0), nullptr));
    hold.setMode(HoldMode::Off);
    EXPECT_DOUBLE_EQ(e.observedMinimum.toDouble(), 140.0) << "Off keeps the extremes";
    EXPECT_EQ(shown(), e.format(vorncom::Var(160.0), nullptr)) << "the live value";
    e.takeValue(vorncom::Var(190.0));
    EXPECT_EQ(shown(), e.format(vorncom::Var(190.0), nullptr));
    // The live text was taken at 200 and the cell now shows 190.
    EXPECT_NE(live, shown());
}

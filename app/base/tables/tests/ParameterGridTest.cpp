// The channel grid's model: entries, rates, layout, live data and waveforms.

#include "app/base/tables/ParameterGridModel.h"

#include "app/base/tables/ChannelWaveform.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

// Reads entries from a layout text. The entries read replace those already in the model, so row
// numbers after a load follow the text alone, even when channels were added before.
void load(ParameterGridModel& model, const String& xml) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"objects");
    model.serializeObjects(reader);
}

// The counterpart of load: what it returns can be given to load on another model. The root element
// lives in an inner block so that it is closed before the text is fetched.
String save(ParameterGridModel& model) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"objects");
        model.serializeObjects(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Finds the column by its id, so a test does not depend on the column order. An id that is not
// among the shown columns gives the empty text, which the rate test below relies on.
String cell(const ParameterGridModel& model, int row, int id) {
    return model.text(ModelIndex(row, model.columnOfId(id)), vorn::DisplayRole);
}

}  // namespace

TEST(ChannelGrid, RateTextsAndCommonValues) {
    EXPECT_EQ(channelRateText(0), String(L"0 (Fastest)"));
    EXPECT_EQ(channelRateText(1), String(L"1 (Half Speed)"));
    EXPECT_EQ(channelRateText(2), String(L"2 (Quarter Speed)"));
    EXPECT_EQ(channelRateText(3), String(L"3 (Default)"));
    EXPECT_EQ(channelRateText(5), String(L"5"));
    EXPECT_EQ(channelRateText(7), String(L"7 (Slowest)"));
    // Rates run from 0 to 7, and a number beyond them has no text.
    EXPECT_EQ(channelRateText(8), String());
    // The result -1 stands for "no common value". It covers differing values such as 2 and 3 as
    // well as an empty list.
    EXPECT_EQ(commonValueOf({2, 3}), -1);
    EXPECT_EQ(commonValueOf({4, 4}), 4);
    EXPECT_EQ(commonValueOf({}), -1);
    // Only the exact title "Parameters" is replaced, and only when the flag is set. A title chosen
    // by the user stays as it is.
    EXPECT_EQ(upgradedChannelGridTitle(String(L"Parameters"), true), String(L"Channels"));
    EXPECT_EQ(upgradedChannelGridTitle(String(L"Parameters"), false), String(L"Parameters"));
    EXPECT_EQ(upgradedChannelGridTitle(String(L"My list"), true), String(L"My list"));
}

// The watch is switched on first because a subscription carries the rate. A change of rate that
// did not subscribe again would leave the listener on the old level.
TEST(ChannelGrid, RowRateChangesOnlyForANewRateAndResubscribes) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.rpm, w.load});
    model.setLiveWatch(true);
    int modified = 0;
    model.layoutModified = [&] { ++modified; };
    // A freshly added channel already has rate 3, so this call must neither report a change nor
    // touch the subscription.
    model.setRowRate(0, 3);
    EXPECT_EQ(modified, 0) << "the present rate again changes nothing";
    model.setRowRate(0, 7);
    model.setRowRate(1, 7);
    // There is no row 5, and -2 is no valid rate. Both calls are ignored, so the count below stays
    // at the two real changes.
    model.setRowRate(5, 1);
    model.setRowRate(1, -2);
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(model.entry(0)->rate, 7);
    EXPECT_EQ(model.entry(0)->listener.level, 7) << "subscribed again with the new rate";
    // The rate column is not shown yet, hence the empty text although the rate is 7. After the
    // column ids are set, the same kind of query gives a text.
    EXPECT_EQ(cell(model, 0, kItemColumnRate), String());
    model.setColumnIds({0, 1, 5, 6});
    EXPECT_EQ(cell(model, 1, kItemColumnRate), String(L"7"));
    EXPECT_EQ(cell(model, 1, kItemColumnRef), String(L"00008002, 2"));
}

// Covers both directions of the layout: reading out-of-range or unresolved entries, then saving
// and reading again, first without and then with the wave column.
TEST(ChannelGrid, LayoutClampsDecimalPlacesAndKeepsMissingChannels) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    load(model, String(L"<objects><entry name=\"RPM\" rate=\"1\" dp=\"12\" expanded=\"true\"/>"
                       L"<entry name=\"Boost Pressure\" dp=\"-5\" view_center_zero=\"false\"/>"
                       L"<entry name=\"Coolant\" rate=\"99\"><alarm><min value=\"10\" enabled=\"true\"/></alarm>"
                       L"<wave shape=\"2\" min=\"1\" max=\"9\" step=\"2\" rate_ms=\"50\"/></entry></objects>"));
    ASSERT_EQ(model.entryCount(), 3);
    // Decimal places are held within -1 to 8: 12 comes down to 8, and -5 on the next entry comes
    // up to -1. A rate is treated differently, as 99 falls back to the default and is not moved to
    // the nearest bound.
    EXPECT_EQ(model.entry(0)->decimalPlaces, 8);
    EXPECT_EQ(model.entry(0)->rate, 1);
    EXPECT_TRUE(model.entry(0)->expanded);
    EXPECT_EQ(model.entry(1)->decimalPlaces, -1);
    // No channel of this name exists in the session. The entry is kept with a null parameter, its
    // name still fills the name column, and its value stays blank.
    EXPECT_EQ(model.entry(1)->parameter(), nullptr);
    EXPECT_EQ(cell(model, 1, kItemColumnName), String(L"Boost Pressure"));
    EXPECT_EQ(cell(model, 1, kItemColumnValue), String());
    EXPECT_FALSE(model.entry(1)->limits.zeroAtCenter);
    EXPECT_TRUE(model.entry(0)->limits.zeroAtCenter) << "true unless the layout says otherwise";
    EXPECT_EQ(model.entry(2)->parameter(), w.coolant);
    EXPECT_EQ(model.entry(2)->rate, kDefaultChannelRate) << "a rate out of range reads as the default";
    EXPECT_TRUE(model.entry(2)->limits.alarmMinimum.enabled);
    EXPECT_DOUBLE_EQ(model.entry(2)->limits.alarmMinimum.value.toDouble(), 10.0);
    // The shape was given as the number 2, which is still accepted beside the names.
    EXPECT_EQ(model.entry(2)->wave.shape, kWaveSawUp);

    // Saved again without the wave column, read back: the same entries.
    const String text = save(model);
    EXPECT_EQ(text.Find(L"wave"), wxNOT_FOUND) << "waves are written only with their column";
    ParameterGridModel again;
    again.setSession(w.session.get());
    load(again, text);
    ASSERT_EQ(again.entryCount(), 3);
    EXPECT_EQ(again.entry(0)->decimalPlaces, 8);
    // The name of the missing channel must survive the save, or the entry could not be matched to
    // its channel when the layout is later used with a session that has it.
    EXPECT_EQ(again.rememberedName(1), String(L"Boost Pressure"));
    EXPECT_TRUE(again.entry(2)->limits.alarmMinimum.enabled);

    model.setColumnIds({0, 1, 7, 8, 9, 10, 11, 12});
    model.entry(2)->setScript(String(L"function calculateRaw() { return 1; }"));
    const String withWave = save(model);
    // This model gets no session, so no name can be resolved to a channel. Waveform and script
    // must load all the same, since they belong to the entry and not to the channel.
    ParameterGridModel third;
    load(third, withWave);
    // The period comes from the rate_ms attribute, which was read into the first model and written
    // again once the wave column was shown.
    EXPECT_EQ(third.entry(2)->wave.periodMs, 50.0);
    EXPECT_EQ(third.entry(2)->script(), String(L"function calculateRaw() { return 1; }"));
}

// Subscriptions are counted in two places: nodeCount gives the listeners now attached, and an
// entry's own counter gives how often it was attached. A double subscription would show in one or
// the other.
TEST(ChannelGrid, WatchingTwiceSubscribesEachEntryOnce) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.rpm, w.coolant});
    // The load replaces the two added channels, so entry 2 is "Nothing", for which the session has
    // no channel.
    load(model, String(L"<objects><entry name=\"RPM\"/><entry name=\"Coolant\"/><entry name=\"Nothing\"/></objects>"));
    for (int round = 0; round < 2; ++round) {
        // In the first round the watch is already off, which shows that switching it off without a
        // subscription does no harm. In the second round it has to detach two listeners.
        model.setLiveWatch(false);
        EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
        model.setLiveWatch(true);
        // A repeated request must not attach again. Two rounds with two requests each leave the
        // entry's counter at 2, not 4.
        model.setLiveWatch(true);
    }
    EXPECT_EQ(w.comms.listeners().nodeCount(), 2);
    EXPECT_EQ(model.entry(0)->subscriptions, 2) << "once per showing";
    EXPECT_FALSE(model.entry(2)->subscribed) << "a missing channel has nothing to listen to";
    {
        // The inner scope ends this model while its watch is still on. Its destructor has to
        // detach the listener, or the communication object would keep a node belonging to a
        // destroyed entry.
        ParameterGridModel other;
        other.setSession(w.session.get());
        other.addChannels({w.load});
        other.setLiveWatch(true);
        EXPECT_EQ(w.comms.listeners().nodeCount(), 3);
    }
    EXPECT_EQ(w.comms.listeners().nodeCount(), 2) << "a model that goes unsubscribes";
}

TEST(ChannelGrid, LiveDataSetsValueAndExtremesAndFollowsHoldAndFreeze) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.coolant});
    model.setLiveWatch(true);
    w.deliver(0x8004, {0xC8, 0x00});  // 200 x 0.5, low byte first
    EXPECT_TRUE(model.isDirty());
    ParamEntry& e = *model.entry(0);
    EXPECT_DOUBLE_EQ(e.value.toDouble(), 100.0);
    // Bytes 64 00 are raw 100 and give 50.0. The next delivery, 2C 01, is raw 300 and gives 150.0.
    // Together with the first value of 100.0, this puts the minimum and the maximum on different
    // deliveries.
    w.deliver(0x8004, {0x64, 0x00});
    w.deliver(0x8004, {0x2C, 0x01});
    EXPECT_DOUBLE_EQ(e.value.toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(e.observedMinimum.toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(e.observedMaximum.toDouble(), 150.0);
    model.entry(0)->decimalPlaces = 1;
    EXPECT_EQ(cell(model, 0, kItemColumnValue), String(L"150.0"));
    EXPECT_EQ(cell(model, 0, kItemColumnMin), String(L"50.0"));
    int hold = 1;
    // The callback captures the variable by reference, so later assignments to hold take effect at
    // the next cell text without setting the callback again. Mode 1 shows the observed minimum, 2
    // the observed maximum and 0 the current value.
    model.holdMode = [&] { return hold; };
    EXPECT_EQ(cell(model, 0, kItemColumnValue), String(L"50.0"));
    hold = 2;
    EXPECT_EQ(cell(model, 0, kItemColumnValue), String(L"150.0"));
    hold = 0;
    w.ecu.freeze = true;
    // Raw 2 would give 1.0. While the freeze is on, the delivery leaves the value at 150.0. The
    // same bytes are sent again after the model is made unfreezable, and then they are taken
    // although the ECU still has its freeze flag set.
    w.deliver(0x8004, {0x02, 0x00});
    EXPECT_DOUBLE_EQ(e.value.toDouble(), 150.0) << "frozen";
    model.setFreezable(false);
    w.deliver(0x8004, {0x02, 0x00});
    EXPECT_DOUBLE_EQ(e.value.toDouble(), 1.0);
    w.ecu.freeze = false;
}

// The load leaves one row with a channel and one without, because only the former may get child
// rows for its extremes.
TEST(ChannelGrid, ExpandableMinMaxGivesEachChannelTwoChildRows) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.rpm});
    load(model, String(L"<objects><entry name=\"RPM\"/><entry name=\"Gone\"/></objects>"));
    int removed = -1, inserted = -1;
    vorn::SignalConnection a = model.rowsRemoved->connect([&](const ModelIndex&, int, int last) { removed = last; });
    vorn::SignalConnection b = model.rowsInserted->connect([&](const ModelIndex&, int, int last) { inserted = last; });
    EXPECT_EQ(model.rowCount(ModelIndex(0, 0)), 0);
    // Changing the setting changes the tree below existing rows, so the model reports rows removed
    // and then inserted to make views read it anew. Both signals give 2 as their last row here.
    model.setExpandableMinMax(true);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(model.rowCount(ModelIndex(0, 0)), 2);
    EXPECT_EQ(model.rowCount(ModelIndex(1, 0)), 0) << "a row without channel has no children";
    // Child row 0 is the minimum and child row 1 the maximum. The parent lookup must lead back to
    // the row the child was made from.
    const ModelIndex child = model.index(1, 0, ModelIndex(0, 0));
    EXPECT_EQ(model.parent(child), ModelIndex(0, 0));
    EXPECT_EQ(model.text(child, vorn::DisplayRole), String(L"maximum"));
    EXPECT_EQ(model.text(model.index(0, 0, ModelIndex(0, 0)), vorn::DisplayRole), String(L"minimum"));
    // Resetting both to -1, which is no row number, makes a further signal visible.
    removed = inserted = -1;
    model.setExpandableMinMax(true);
    EXPECT_EQ(removed, -1) << "an unchanged value does nothing";
}

TEST(ChannelWaveforms, ShapesAdvanceOncePerPeriod) {
    ChannelWaveform sine;
    sine.shape = kWaveSine;
    sine.minimum = 0;
    sine.maximum = 10;
    sine.step = 1;
    sine.periodMs = 100;
    // With a period of 100 ms, 250 ms hold two whole periods. The phase moves by two steps of 1,
    // and the remaining 50 ms wait in elapsedMs for the next call, so uneven calls lose no time.
    sine.advance(250);
    EXPECT_DOUBLE_EQ(sine.phase, 2.0);
    // Phase 2 in a range of 10 is a fifth of a turn, or 0.4 pi. The sine swings around the middle,
    // 5, by half the range.
    EXPECT_NEAR(sine.output(), 5.0 + 5.0 * std::sin(0.4 * std::numbers::pi), 1e-12);
    EXPECT_DOUBLE_EQ(sine.elapsedMs, 50.0);

    ChannelWaveform square;
    square.shape = kWaveSquare;
    square.minimum = 0;
    square.maximum = 5;
    square.periodMs = 10;
    EXPECT_EQ(square.output(), 0.0);
    // A square wave changes sides once for each whole period, from minimum to maximum and back. No
    // step is set here because none of the expected values depends on it.
    square.advance(10);
    EXPECT_EQ(square.output(), 5.0);
    square.advance(10);
    EXPECT_EQ(square.output(), 0.0);
    square.advance(5);
    EXPECT_EQ(square.output(), 0.0) << "half a period changes nothing";

    const struct {
        int shape;
        double phase, step;
        double output;
    } cases[] = {
        {kWaveSawUp, 8, 3, 1},      // 11 wraps to 0 + 1
        {kWaveSawDown, 2, 3, 9},    // below the minimum it carries on from the maximum
        {kWaveSawDown, 5, 3, 2},
        {kWaveTriangle, 8, 4, 8},   // 12 on the way down: 2 x 10 - 12
        {kWaveTriangle, 2, 3, 5},
        {kWaveNone, 4, 3, 0},
    };
    // The elapsed time equals the period, so each case advances exactly one step from its starting
    // phase. The rows without wrapping are plain sums: a falling saw goes from 5 to 2, and a
    // triangle rises from 2 to 5.
    for (const auto& c : cases) {
        ChannelWaveform wave;
        wave.shape = c.shape;
        wave.minimum = 0;
        wave.maximum = 10;
        wave.phase = c.phase;
        wave.step = c.step;
        wave.periodMs = 20;
        wave.advance(20);
        EXPECT_DOUBLE_EQ(wave.output(), c.output) << waveShapeName(c.shape) << " from " << c.phase;
    }
    ChannelWaveform random;
    random.shape = kWaveRandom;
    random.minimum = 10;
    random.maximum = 20;
    random.periodMs = 1;
    // The random source is passed in, which makes the result repeatable. Its 32767 maps to the
    // very top of the range, so the maximum itself can be reached.
    random.advance(1, [] { return 32767; });
    EXPECT_DOUBLE_EQ(random.output(), 20.0);
    ChannelWaveform stuck;
    stuck.shape = kWaveSine;
    stuck.minimum = stuck.maximum = 3;
    // A period of zero must not be divided by or looped over. The output stays at its initial 0.0,
    // which is even outside the range of 3 to 3, until a first step is made with a real period.
    stuck.periodMs = 0;
    stuck.advance(1000);
    EXPECT_EQ(stuck.output(), 0.0) << "no period: nothing advances";
    stuck.periodMs = 10;
    stuck.advance(10);
    EXPECT_EQ(stuck.output(), 3.0) << "an empty range stays at its one value";
    // Wrapping differs at the two ends. Below the range the result is the minimum, so -1 gives 0
    // and not 9. Above it, whole spans are taken off, so 25 gives 5. The maximum belongs to the
    // range and stays 10.
    EXPECT_EQ(wrapWave(-1, 0, 10), 0.0);
    EXPECT_EQ(wrapWave(25, 0, 10), 5.0);
    EXPECT_EQ(wrapWave(10, 0, 10), 10.0);
}

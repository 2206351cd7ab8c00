// The limits of channel rows: the dialog's common settings and apply rule,
// alarms, and the bar cell's scale.

#include "app/base/tables/ParameterGridModel.h"
#include "app/base/tables/ParameterLimits.h"
#include "framework/core/ArchiveXml.h"

#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

using vorn::String;
using vorncom::Var;

namespace {

// Switches both view bounds on and leaves every other limit at its default; the bounds are not put
// in order, which the bar scale test relies on.
ParamLimits withView(double lo, double hi) {
    ParamLimits l;
    l.viewMinimum = {Var(lo), true};
    l.viewMaximum = {Var(hi), true};
    return l;
}

}  // namespace

TEST(ChannelLimits, MixedFieldsLeftAloneKeepEveryRowsValue) {
    tables_test::ItemGridWorld w;
    ParamLimits a = withView(0, 100), b = withView(10, 100);
    b.zeroAtCenter = false;
    // The third row has no limits of its own. Loading must not count it as a differing value, or
    // the common maximum of 100 would come out empty, and applying has to pass over it.
    std::vector<LimitsRow> rows{{&a, w.rpm, &w.ecu}, {&b, w.load, &w.ecu}, {nullptr, w.load, &w.ecu}};
    LimitsForm form;
    form.load(rows);
    EXPECT_TRUE(form.coversSeveralRows());
    EXPECT_EQ(form.viewMinimum.text, String()) << "the minima differ";
    EXPECT_EQ(form.viewMaximum.text, String(L"100"));
    EXPECT_EQ(form.viewMinimum.enabled, 1);
    // The boxes have three states: 0 off, 1 on and 2 for rows that disagree, as here, where one
    // row centres zero and the other does not.
    EXPECT_EQ(form.zeroAtCenter, 2);
    // Nothing was typed, so this apply must not write the empty minimum text into the rows, which
    // would wipe out two different values.
    form.apply(rows);
    EXPECT_DOUBLE_EQ(a.viewMinimum.value.toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(b.viewMinimum.value.toDouble(), 10.0);
    EXPECT_FALSE(b.zeroAtCenter) << "an undetermined box changes nothing";
    EXPECT_TRUE(a.zeroAtCenter);

    // "Set on all" writes the maximum into every row, typed or not.
    form.viewMaximum.text = String(L"250");
    form.viewMaximum.setOnAll = true;
    form.alarmMaximum.type(String(L"not a number"));
    form.apply(rows);
    EXPECT_DOUBLE_EQ(a.viewMaximum.value.toDouble(), 250.0);
    EXPECT_DOUBLE_EQ(b.viewMaximum.value.toDouble(), 250.0);
    EXPECT_TRUE(a.alarmMaximum.value.isUndefined()) << "a text that does not convert keeps the value";

    // Switching the alarm on without typing still takes effect.
    form.alarmMinimum.type(String(L"5"));
    form.alarmMinimum.check(true);
    form.apply(rows);
    EXPECT_TRUE(b.alarmMinimum.enabled);
    // The limit itself is still fine: with a minimum of 5, the value 4 is in alarm and 5 is not.
    EXPECT_TRUE(b.isInAlarm(Var(4.0)));
    EXPECT_FALSE(b.isInAlarm(Var(5.0)));
    // A fresh field drops the typed 5 and its flags, so the next apply carries nothing but the
    // switch to off.
    form.alarmMinimum = LimitField();
    form.alarmMinimum.check(false);
    form.apply(rows);
    EXPECT_FALSE(a.alarmMinimum.enabled);
    EXPECT_FALSE(a.isInAlarm(Var(-1000.0)));
}

TEST(ChannelLimits, OneRowFillsTheFormFromTheObjectWhereTheRowHasNoBound) {
    tables_test::ItemGridWorld w;
    ParamLimits row;
    std::vector<LimitsRow> rows{{&row, w.coolant, &w.ecu}};
    LimitsForm form(kLimitsViewRange | kLimitsViewEnableFixed);
    form.load(rows);
    EXPECT_FALSE(form.coversSeveralRows());
    Var lo, hi;
    // The expected text is taken from the object's own limits, so the test does not depend on the
    // numbers of the fixture.
    w.coolant->realLimits(&lo, &hi, vorncom::SiteIndex::empty(), 0, &w.ecu);
    EXPECT_EQ(form.viewMaximum.text, hi.toString());
    form.viewMaximum.type(String(L"80"));
    // Set on purpose although the form was built with the enable boxes fixed: apply must take the
    // typed 80 and ignore this flag.
    form.viewMaximum.enabled = 1;
    form.apply(rows);
    EXPECT_DOUBLE_EQ(row.viewMaximum.value.toDouble(), 80.0);
    EXPECT_FALSE(row.viewMaximum.enabled) << "with the enable boxes fixed the flag stays";
}

TEST(ChannelLimits, BarScaleAndLayout) {
    ParamLimits centred;
    centred.zeroAtCenter = true;
    // The range crosses zero, so the larger magnitude, 50, is used on both sides and zero lands in
    // the middle.
    BarScale s = barScale(Var(-20.0), Var(50.0), Var(), Var(), centred);
    EXPECT_DOUBLE_EQ(s.minimum.toDouble(), -50.0);
    EXPECT_DOUBLE_EQ(s.maximum.toDouble(), 50.0);
    // This range does not cross zero, so centring leaves it alone instead of stretching it to -50.
    s = barScale(Var(10.0), Var(50.0), Var(), Var(), centred);
    EXPECT_DOUBLE_EQ(s.minimum.toDouble(), 10.0);
    // Enabled view bounds win over the defaults of -1 and 3. They arrive as 60 and 20 and are
    // exchanged, so that the minimum is the smaller one.
    s = barScale(Var(), Var(), Var(-1.0), Var(3.0), withView(60, 20));
    EXPECT_DOUBLE_EQ(s.minimum.toDouble(), 20.0) << "view bounds, swapped into order";
    EXPECT_DOUBLE_EQ(s.maximum.toDouble(), 60.0);
    ParamLimits off;
    // With centring on, the range of -1 to 7 in the next step would cross zero and be widened to
    // -7.
    off.zeroAtCenter = false;
    // Each end falls back on its own: the missing minimum takes the default -1, while the given
    // maximum of 7 is kept over the default 3.
    s = barScale(Var(), Var(7.0), Var(-1.0), Var(3.0), off);
    EXPECT_DOUBLE_EQ(s.minimum.toDouble(), -1.0) << "missing limits from the defaults";
    EXPECT_DOUBLE_EQ(s.maximum.toDouble(), 7.0);

    // Equal ends leave no span to divide by, so the fraction is fixed at 1.
    EXPECT_DOUBLE_EQ(barFraction(Var(5.0), BarScale{Var(5.0), Var(5.0)}), 1.0) << "equal ends: a full bar";
    ParamLimits alarms = off;
    alarms.alarmMinimum = {Var(25.0), true};
    alarms.alarmMaximum = {Var(75.0), false};
    // The cell starts at 10 and is 200 wide. The value 50 is half the scale and fills 100; the
    // alarm at 25 is a quarter, 50 from the left edge, and its mark sits one pixel before that.
    // The alarm that is off gets the position -1.
    const BarLayout bar = barLayout(10, 200, Var(50.0), BarScale{Var(0.0), Var(100.0)}, alarms);
    EXPECT_EQ(bar.barWidth, 100);
    EXPECT_EQ(bar.alarmMinimumX, 10 + 50 - 1);
    EXPECT_EQ(bar.alarmMaximumX, -1);
    EXPECT_EQ(barLayout(0, 100, Var(500.0), BarScale{Var(0.0), Var(100.0)}, off).barWidth, 100)
        << "a value past the scale fills the cell, no more";
}

// ---- the limits a gauge keeps in its entry ----

TEST(GaugeLimits, AlarmStateOnlyPastAnEnabledEnd) {
    ParamEntry entry;
    entry.limits.alarmMinimum = {Var(10.0), true};
    entry.limits.alarmMaximum = {Var(20.0), false};
    const struct {
        double value;
        int state;
    } cases[] = {{9.9, 1}, {10.0, 0}, {15.0, 0}, {20.0, 0}, {1e300, 0}};
    // State 0 is no alarm, 1 below the minimum and 2 above the maximum. Even 1e300 gives 0 here,
    // because the maximum of 20 is switched off.
    for (const auto& c : cases) EXPECT_EQ(entry.alarmState(Var(c.value)), c.state) << c.value;
    // The same maximum counts once it is on, but only for values above it: 20 is still 0 and 20.5
    // gives 2.
    entry.limits.alarmMaximum.enabled = true;
    EXPECT_EQ(entry.alarmState(Var(20.0)), 0) << "on the limit";
    EXPECT_EQ(entry.alarmState(Var(20.5)), 2);
    EXPECT_EQ(entry.alarmState(Var()), 0) << "no value";
}

TEST(GaugeLimits, RebindingRefillsTheEndsThatAreOff) {
    // RPM spans its two raw bytes, 0 to 65535; Coolant half of that.
    tables_test::ItemGridWorld w;
    ParamEntry entry;
    // A new entry has its ends off, so binding fills them from the limits of the object.
    entry.setObject(w.rpm, &w.ecu);
    EXPECT_EQ(entry.limits.alarmMaximum.value.toDouble(), 65535.0);
    EXPECT_EQ(entry.limits.viewMaximum.value.toDouble(), 65535.0);
    EXPECT_EQ(entry.limits.viewMinimum.value.toDouble(), 0.0);
    // Switching one alarm end and one view end on makes them the user's; their partners stay off,
    // so the second binding shows both outcomes side by side.
    entry.limits.alarmMaximum = {Var(6500.0), true};
    entry.limits.viewMinimum = {Var(-10.0), true};
    entry.setObject(w.coolant, &w.ecu);
    EXPECT_EQ(entry.limits.alarmMaximum.value.toDouble(), 6500.0) << "an end that is on keeps the user's value";
    EXPECT_EQ(entry.limits.viewMinimum.value.toDouble(), -10.0);
    EXPECT_EQ(entry.limits.viewMaximum.value.toDouble(), 32768.0);
    EXPECT_EQ(entry.limits.alarmMinimum.value.toDouble(), 0.0);
    EXPECT_EQ(entry.parameter(), w.coolant);
}

namespace {

// Writes just the limits under a root element and returns the text. The inner block closes the
// root before the text is taken, so the document is complete.
String limitsXml(ParamEntry& entry) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        entry.serializeLimits(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// The counterpart of limitsXml and tied to its root name. It changes the entry in place, so the
// caller sets the capabilities before calling it.
void readLimits(ParamEntry& entry, const String& text) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    vorn::ArchiveElement root(reader, L"view");
    entry.serializeLimits(reader);
}

}  // namespace

TEST(GaugeLimits, TheLimitsElementFollowsTheCapabilities) {
    ParamEntry number;
    number.capabilities = kLimitsAlarmRange;
    number.limits.alarmMinimum = {Var(1.5), true};
    number.limits.alarmMaximum = {Var(int32_t(90)), false};
    const String numberText = limitsXml(number);
    EXPECT_NE(numberText.Find(L"alarm_range"), wxNOT_FOUND) << numberText;
    EXPECT_EQ(numberText.Find(L"view_range"), wxNOT_FOUND) << numberText;
    // Each end carries the type of its own value: 1.5 is written as a double and 90 as an int32_t.
    // The end that is off is written too, and comes back with its value below.
    EXPECT_NE(numberText.Find(L"value_t=\"double\""), wxNOT_FOUND) << numberText;
    EXPECT_NE(numberText.Find(L"value_t=\"int32_t\""), wxNOT_FOUND) << numberText;

    ParamEntry back;
    // Set by hand to match the writing entry; the element is read under the same capabilities it
    // was written with.
    back.capabilities = kLimitsAlarmRange;
    readLimits(back, numberText);
    EXPECT_EQ(back.limits.alarmMinimum, number.limits.alarmMinimum);
    EXPECT_EQ(back.limits.alarmMaximum, number.limits.alarmMaximum);
    // Checked apart from the value, since a 90 that came back as a double would show that the type
    // name was ignored.
    EXPECT_EQ(back.limits.alarmMaximum.value.type(), vorncom::kTypeInt32);

    ParamEntry bar;
    bar.capabilities = kLimitsAlarmRange | kLimitsViewRange | kLimitsViewEnableFixed;
    bar.limits.viewMinimum = {Var(-50.0), true};
    bar.limits.viewMaximum = {Var(150.0), true};
    const String barText = limitsXml(bar);
    EXPECT_NE(barText.Find(L"alarm_range"), wxNOT_FOUND) << barText;
    EXPECT_NE(barText.Find(L"view_range"), wxNOT_FOUND) << barText;
    // The view range alone does not bring in the centring flag, which is still at its default
    // here.
    EXPECT_EQ(barText.Find(L"center_zero"), wxNOT_FOUND) << barText;
    ParamEntry barBack;
    barBack.capabilities = bar.capabilities;
    readLimits(barBack, barText);
    EXPECT_EQ(barBack.limits.viewMinimum, bar.limits.viewMinimum);
    EXPECT_EQ(barBack.limits.viewMaximum, bar.limits.viewMaximum);
}

TEST(GaugeLimits, AnEndWithoutItsTypeReadsA64BitReal) {
    ParamEntry entry;
    entry.capabilities = kLimitsAlarmRange;
    // Given a type other than double and a value the text does not mention, so that any write to
    // this end during reading would be noticed.
    entry.limits.alarmMaximum = {Var(int16_t(7)), false};
    readLimits(entry, String(L"<view><limits><alarm_range><min enabled=\"1\" value=\"3.5\"/></alarm_range>"
                             L"</limits></view>"));
    EXPECT_TRUE(entry.limits.alarmMinimum.enabled);
    EXPECT_EQ(entry.limits.alarmMinimum.value.type(), vorncom::kTypeDouble);
    EXPECT_DOUBLE_EQ(entry.limits.alarmMinimum.value.toDouble(), 3.5);
    EXPECT_EQ(entry.limits.alarmMaximum.value.type(), vorncom::kTypeInt16) << "an absent end is left as it was";
}

// Object listeners and the parameter handler over comms that are never
// connected.

#include "app/base/tables/EcuObjectWatch.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "app/testsupport/tables/ParameterHandlerCases.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using vorn::String;

// onIdle returns whether the callback was called, not what it answered; the answer decides whether
// the changed flag is cleared. The three counted calls are for the newly set object, the first
// delivery and the enabling.
TEST(ObjectListener, ReportsLiveChangesOnlyWhileEnabledAndOnlyNewValues) {
    tables_test::ItemGridWorld w;
    MetaObjectListener listener;
    listener.setSession(w.session.get());
    listener.setObject(w.rpm);
    int used = 0;
    const auto consume = [&] {
        ++used;
        return true;
    };
    EXPECT_TRUE(listener.onIdle(consume));
    w.deliver(0x8000, {0, 5});
    EXPECT_TRUE(listener.onIdle(consume));
    w.deliver(0x8000, {0, 5});
    EXPECT_FALSE(listener.onIdle(consume)) << "the same value again";
    listener.setEnabled(false);
    w.deliver(0x8000, {0, 6});
    // isChanged comes first, so onIdle runs here only if the delivery had marked the disabled
    // listener, and even then it must not call the callback.
    EXPECT_FALSE(listener.isChanged() && listener.onIdle(consume));
    listener.setEnabled(true);
    EXPECT_TRUE(listener.onIdle(consume)) << "enabling marks it changed once";
    EXPECT_FALSE(listener.onIdle(consume));
    // One byte at 0x8001 is the second byte of the channel at 0x8000: a change that touches part
    // of the channel's range is enough to mark it.
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8001, 1, 0)});
    EXPECT_TRUE(listener.onIdle([] { return false; }));
    EXPECT_TRUE(listener.isChanged()) << "kept until the view uses it";
    EXPECT_EQ(used, 3);
}

// What a view bound to the object shows: the live value heard last, until
// a change of the session's calibration makes the session's value current.
TEST(ObjectListener, ItsValueIsTheLastLiveValueUntilTheSessionsValueChanges) {
    tables_test::ItemGridWorld w;
    MetaObjectListener listener;
    EXPECT_FALSE(listener.value().isDefined()) << "no object";
    listener.setSession(w.session.get());
    listener.setObject(w.rpm);
    const auto setSession = [&](double raw) {
        w.rpm->setRaw(vorncom::Var(raw), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    };
    const auto shown = [&] { return listener.value().toDouble(); };
    setSession(7);
    EXPECT_EQ(shown(), 7.0) << "the session's value before live data";
    // The bytes come low byte first, so {5, 0} is shown as 5. The session still holds 7, which
    // lets the two sources be told apart.
    w.deliver(0x8000, {5, 0});
    EXPECT_EQ(shown(), 5.0) << "live data";
    String sessionText;
    w.rpm->getText(sessionText, vorncom::SiteIndex::empty(), nullptr, &w.ecu);
    EXPECT_NE(listener.valueText(), sessionText) << "the text of the live value, not of the session's 7";
    EXPECT_FALSE(listener.valueText().isEmpty());
    setSession(9);
    EXPECT_EQ(shown(), 9.0) << "a calibration change: the session's value again";
    w.deliver(0x8000, {6, 0});
    EXPECT_EQ(shown(), 6.0);
    // The live value belongs to the object it was heard for. Setting another object drops it, so
    // the new one shows its session value, here 0, instead of the 6.
    listener.setObject(w.coolant);
    EXPECT_EQ(shown(), 0.0) << "another object: its own value, not the old live one";
}

namespace {

// A facade whose write cache holds the ranges a test names.
class PendingWrites : public vorncom::CommsApi {
public:
    // Two half-open ranges overlap when each starts before the other ends, so a partial overlap is
    // pending and mere contact is not. With {0x8000, 2} pending, one byte at 0x8001 is pending,
    // since 0x8001 < 0x8002 and 0x8000 < 0x8002; a read at 0x8002 is not, since 0x8002 < 0x8002
    // fails. With an empty list nothing is pending.
    bool isWritePending(const vorncom::EcuDataRef& ref) override {
        return std::any_of(pending.begin(), pending.end(), [&](const vorncom::EcuDataRef& p) {
            return ref.address < p.address + p.size && p.address < ref.address + ref.size;
        });
    }
    std::vector<vorncom::EcuDataRef> pending;
};

}  // namespace

// Live bytes read before an edit reached the ECU carry the value from
// before it: while the edit waits, the listener keeps the session's value;
// once the ECU has it, live data counts again.
TEST(ObjectListener, LiveBytesHeardWhileAnEditWaitsForTheEcuDoNotOverrideIt) {
    auto owned = std::make_unique<PendingWrites>();
    // Taken before the move, because the facade then belongs to the world while the test still has
    // to change its pending ranges. The pointer must not be used once the world is gone.
    PendingWrites* facade = owned.get();
    tables_test::ItemGridWorld w(std::move(owned));
    MetaObjectListener listener;
    listener.setSession(w.session.get());
    listener.setObject(w.rpm);
    const auto shown = [&] { return listener.value().toDouble(); };
    w.deliver(0x8000, {5, 0});
    ASSERT_EQ(shown(), 5.0) << "live data";
    // Edited twice; the first edit's value is read back before the second
    // one reaches the ECU.
    facade->pending.push_back({0x8000, 2, 0});
    w.rpm->setRaw(vorncom::Var(90.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    w.rpm->setRaw(vorncom::Var(25.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    // Uses up the flag the edits set, so that isChanged below speaks for the delivery of 90 alone.
    listener.onIdle([] { return true; });
    w.deliver(0x8000, {90, 0});
    EXPECT_EQ(shown(), 25.0) << "a read from before the edit";
    EXPECT_FALSE(listener.isChanged());
    facade->pending.clear();
    // 25 is now both the session's value and the live one, so this step cannot tell the sources
    // apart; the 40 after it can, because the session still holds 25.
    w.deliver(0x8000, {25, 0});
    EXPECT_EQ(shown(), 25.0) << "the ECU has the edit";
    w.deliver(0x8000, {40, 0});
    EXPECT_EQ(shown(), 40.0) << "the ECU's own change is live data again";
    EXPECT_TRUE(listener.isChanged());
}

// Changes are gathered in one flag, not counted or queued: the next onIdle makes one call for all
// ten, and an accepting answer clears the flag, so the one after makes none.
TEST(ObjectListener, ChangesBetweenTwoTicksGiveOneCallAndADeclinedOneIsOfferedAgain) {
    tables_test::ItemGridWorld w;
    MetaObjectListener listener;
    listener.setSession(w.session.get());
    listener.setObject(w.rpm);
    int calls = 0;
    bool accept = true;
    const auto consume = [&] {
        ++calls;
        return accept;
    };
    listener.onIdle(consume);  // the object itself is news once
    calls = 0;
    for (int i = 0; i < 10; ++i)
        w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x9000, 2, 0)});
    EXPECT_TRUE(listener.onIdle(consume));
    EXPECT_FALSE(listener.onIdle(consume));
    EXPECT_EQ(calls, 1);
    // A change elsewhere marks nothing.
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x9000, 2, 0)});
    EXPECT_FALSE(listener.isChanged());
    accept = false;
    // Both onIdle calls below return true although the callback declines, because it was called
    // each time; that brings calls from 1 to 3.
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 1, 0)});
    EXPECT_TRUE(listener.onIdle(consume));
    EXPECT_TRUE(listener.onIdle(consume)) << "declined: offered again at the next tick";
    EXPECT_EQ(calls, 3);
}

// A delivery is compared with the last live value, so three equal ones give one callback. The
// total of 3 is made of the binding, the first value and the change of the memory.
TEST(ParameterHandler, UnchangedLiveValuesAreNotReportedAgain) {
    tables_test::ItemGridWorld w;
    int calls = 0;
    ParameterHandler handler([&](ParameterHandler&) {
        ++calls;
        return true;
    });
    int replaced = 0;
    handler.setNotification([&] { ++replaced; });
    handler.setSession(w.session.get());
    handler.setObject(w.coolant);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(handler.onIdle());
    for (int i = 0; i < 3; ++i) {
        // The raw 40 comes back from lastLiveValue as 20.0: the handler keeps the converted value,
        // not the raw number.
        w.deliver(0x8004, {40, 0});
        handler.onIdle();
    }
    EXPECT_EQ(calls, 2) << "bound, then the first value";
    EXPECT_DOUBLE_EQ(handler.lastLiveValue().toDouble(), 20.0);
    // The channel's second byte, reported without any new live value, so the extra call shows that
    // a memory change marks the handler by itself.
    w.ecu.dataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8005, 1, 0)});
    handler.onIdle();
    EXPECT_EQ(calls, 3) << "an edit of the channel's memory";
    // Disabling also takes the handler out of the comms' listeners, as the node count of 0 shows,
    // so the different value 41 makes no call.
    handler.setEnabled(false);
    w.deliver(0x8004, {41, 0});
    EXPECT_FALSE(handler.onIdle());
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
}

// Without an object the out parameters are overwritten, not left alone: the text x becomes empty
// and the limits 1 and 2 become 0. They start with other values so that an untouched one would
// show.
TEST(ParameterHandler, WithoutObjectAndChannelScripts) {
    ParameterHandler handler;
    EXPECT_TRUE(handler.isFloatingPoint());
    String units(L"x");
    handler.units(units);
    EXPECT_EQ(units, String());
    vorncom::Var lo(1.0), hi(2.0);
    handler.limits(lo, hi);
    EXPECT_EQ(lo.toDouble(), 0.0);
    EXPECT_EQ(hi.toDouble(), 0.0);
    EXPECT_FALSE(handler.isLive());

    vorn::RefCountedGuardedPtr<ParamEntryBase> entry(new ParamEntryBase);
    int told = 0;
    entry->scriptsChanged = [&] { ++told; };
    entry->setScript(String(L"function calculateRaw(v) { return v; }"));
    EXPECT_TRUE(entry->hasScriptData());
    entry->setScript(String());
    EXPECT_FALSE(entry->hasScriptData());
    EXPECT_EQ(entry->script(), String());
    EXPECT_EQ(entry->title(), String(L"Channel script"));
    EXPECT_EQ(told, 2);
}

TEST(ParameterHandler, ChangeTrackingOnItsOwn) {
    tables_test::ItemGridWorld w;
    ParameterHandler handler([](ParameterHandler&) { return true; });
    handler.setSession(w.session.get());
    tables_test::runParameterHandlerChangeTracking(w, handler);
}

// The first offer is declined and leaves the handler dirty, the second is accepted and clears it,
// and the third tick makes no offer, so offered ends at 2.
TEST(ParameterHandler, ADeclinedRepaintKeepsTheFlagForTheNextTick) {
    tables_test::ItemGridWorld w;
    bool accept = false;
    int offered = 0;
    ParameterHandler handler([&](ParameterHandler&) {
        ++offered;
        return accept;
    });
    handler.setSession(w.session.get());
    handler.setObjectId(ParameterHandler::ObjectId(w.rpm));
    handler.onTick();
    EXPECT_TRUE(handler.isDirty());
    accept = true;
    handler.onTick();
    EXPECT_FALSE(handler.isDirty());
    handler.onTick();
    EXPECT_EQ(offered, 2) << "nothing is offered while clean";
}

TEST(ParameterHandler, ListensOnlyWhileActiveAndAtItsRate) {
    tables_test::ItemGridWorld w;
    ParameterHandler handler([](ParameterHandler&) { return true; });
    // Switched off before binding, so that the session and the object arrive while it is hidden;
    // registration then waits for setActive(true).
    handler.setActive(false);
    handler.setSession(w.session.get());
    handler.setObjectId(ParameterHandler::ObjectId(w.rpm));
    EXPECT_FALSE(handler.isListening()) << "bound while hidden";
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
    handler.setActive(true);
    EXPECT_TRUE(handler.isListening());
    EXPECT_EQ(handler.updateRate(), 3);
    EXPECT_GT(w.comms.listeners().nodeCount(), 0);
    // 0 is a valid rate, the fastest in the list, and does not turn listening off.
    handler.setUpdateRate(0);
    EXPECT_TRUE(handler.isListening()) << "registered again at the new rate";
    EXPECT_EQ(handler.updateRate(), 0);
    handler.setActive(false);
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
}

TEST(ParameterHandler, TheRateListAndTheTwoProperties) {
    const std::vector<std::pair<String, int>> rates = gaugeUpdateRateChoices();
    // Has to stop the test on failure: the loop runs to the size of rates, and a tenth entry would
    // read past the nine in expected.
    ASSERT_EQ(rates.size(), 9u);
    const std::pair<const wchar_t*, int> expected[] = {
        {L"0 (Fastest)", 0}, {L"1 (Half Speed)", 1}, {L"2 (Quarter Speed)", 2}, {L"3 (Default)", 3}, {L"4", 4},
        {L"5", 5},           {L"6", 6},              {L"7 (Slowest)", 7},       {L"", -1}};
    for (size_t i = 0; i < rates.size(); ++i) {
        EXPECT_EQ(rates[i].first, String(expected[i].first));
        EXPECT_EQ(rates[i].second, expected[i].second);
    }

    tables_test::ItemGridWorld w;
    ParameterHandler handler([](ParameterHandler&) { return true; });
    handler.setSession(w.session.get());
    vorn::PropertyModel model;
    handler.defineParameterProperty(model, "parameter", String(L"Input Value"), String(L"help"));
    handler.defineUpdateRateProperty(model, "update_rate", String(L"Update Rate"), String(L"help"));
    vorn::Property* parameter = model.findProperty(String(L"parameter"));
    vorn::Property* rate = model.findProperty(String(L"update_rate"));
    ASSERT_NE(parameter, nullptr);
    ASSERT_NE(rate, nullptr);
    parameter->setValue(String(L"Load"));
    EXPECT_EQ(handler.object(), w.load);
    EXPECT_EQ(rate->valueText(), String(L"3 (Default)"));
    rate->setValue(String(L"7 (Slowest)"));
    EXPECT_EQ(handler.updateRate(), 7);
    // The empty text is the list's last entry, whose rate is -1, and it reads back as empty.
    rate->setValue(String());
    EXPECT_EQ(handler.updateRate(), -1);
    EXPECT_EQ(rate->valueText(), String());
    parameter->setValue(String(L"Gone"));
    EXPECT_EQ(handler.object(), nullptr);
    EXPECT_EQ(parameter->valueText(), String(L"Gone")) << "a name the definition lacks is kept";
}

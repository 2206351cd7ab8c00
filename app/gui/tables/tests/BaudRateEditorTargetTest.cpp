// The transfer-rate knob target over a small definition: the range it
// offers from the current rate, the texts, and how steps run for a rate
// channel that is a divisor option and for a plain channel.
#include "app/gui/tables/BaudRateEditorTarget.h"

#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"

#include <gtest/gtest.h>

using tables_gui_test::TableWindowsWorld;
using vorn::String;
using vorncom::EcuDataRef;
using vorncom::Var;

namespace {

// The option is appended to the definition's list, while the parameter is only constructed with
// the definition and never appended, so this struct has to delete it. The destructor body runs
// before the members go, so the definition still exists at that point.
struct RateWorld {
    TableWindowsWorld world;
    vorncom::Option* divisor = nullptr;
    vorncom::Parameter* rate = nullptr;

    RateWorld() {
        vorncom::Vyn* d = world.definition.get();
        divisor = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String(L"Log Rate"), EcuDataRef{0x13A0, 1, 0})));
        rate = new vorncom::Parameter(d, String(L"Log Baud"), EcuDataRef{0x13A4, 2, 0});
        rate->setLimits(Var(uint16_t(100)), Var(uint16_t(1000)));
    }
    ~RateWorld() { delete rate; }
};

}  // namespace

TEST(BaudRateEditorTarget, APlainRateChannelOffersTheCurrentRateUpToItsLimit) {
    RateWorld w;
    struct Case {
        double current;
        double low;
    };
    // Only a rate strictly inside the limits raises the low end.
    for (const Case c : {Case{400, 400}, Case{100, 100}, Case{1000, 100}, Case{50, 100}, Case{2000, 100}}) {
        // With limits 100 to 1000, a current rate of 400 gives the range 400 to 1000. A current
        // rate of 1000 sits on the limit, so the low end falls back to 100 instead of leaving a
        // range without width.
        vorn::RCPtr<BaudRateEditorTarget> t(new BaudRateEditorTarget(w.rate, Var(c.current)));
        EXPECT_DOUBLE_EQ(t->low(), c.low) << c.current;
        EXPECT_DOUBLE_EQ(t->high(), 1000) << c.current;
        EXPECT_DOUBLE_EQ(t->range().step, 1.0);
    }

    vorn::RCPtr<BaudRateEditorTarget> t(new BaudRateEditorTarget(w.rate, Var(400.0)));
    EXPECT_EQ(t->rawRate().toDouble(), 0.0) << "nothing is chosen until set";
    // Position 0.5 of the range 400 to 1000 is 400 + 0.5 * 600 = 700.
    t->setNormalized(0.5);
    EXPECT_DOUBLE_EQ(t->value(), 700);
    EXPECT_DOUBLE_EQ(t->normalized(), 0.5);
    t->step(3);
    EXPECT_DOUBLE_EQ(t->value(), 703);
    // 250 lies below the low end of 400 and is still kept: typed text is not clamped to the range.
    t->setText(String(L"250"));
    EXPECT_DOUBLE_EQ(t->value(), 250);
    t->setText(String(L"fast"));
    EXPECT_DOUBLE_EQ(t->value(), 250) << "text that does not convert changes nothing";
    // Empty text counts as a value, 0, unlike text that cannot be converted.
    t->setText(String());
    EXPECT_DOUBLE_EQ(t->value(), 0);
    t->setValue(512);
    EXPECT_EQ(t->text(), String(L"512"));
    EXPECT_EQ(w.rate->getRaw().toInt(), 0) << "the target never writes the channel";
}

TEST(BaudRateEditorTarget, ADivisorOptionStepsBackwardsNeverToZeroAndShowsZeroAsEmpty) {
    RateWorld w;
    vorn::RCPtr<BaudRateEditorTarget> t(new BaudRateEditorTarget(w.divisor, Var(uint32_t(8))));
    // The range runs downwards, from the current divisor 8 to 1, because a larger divisor means a
    // slower rate.
    EXPECT_DOUBLE_EQ(t->low(), 8);
    EXPECT_DOUBLE_EQ(t->high(), 1) << "raw 1 is the fastest rate";
    EXPECT_EQ(t->text(), String()) << "no rate chosen shows empty";
    t->setText(String(L"4"));
    EXPECT_EQ(t->text(), String(L"4"));
    t->step(1);
    EXPECT_EQ(t->rawRate().toInt(), 3) << "a step up divides less";
    t->step(-2);
    EXPECT_EQ(t->rawRate().toInt(), 5);
    t->setText(String(L"1"));
    t->step(1);
    EXPECT_EQ(t->rawRate().toInt(), 1) << "a step never reaches the divisor 0";

    // Here both ends are 1, so a position computed from the width would divide by zero.
    vorn::RCPtr<BaudRateEditorTarget> flat(new BaudRateEditorTarget(w.divisor, Var(uint32_t(1))));
    EXPECT_DOUBLE_EQ(flat->normalized(), 0.0) << "equal ends give position 0";
}

/*
 * Checks the integer and floating-point spin boxes: clamping, stepping, typed input and the exact
 * order of their announcements. The record helper connects a box's three signals to one log, and
 * the tests compare that log with the expected sequence. A change of value is announced before the
 * step that caused it, and a step is announced even when the value could not move. The last test
 * drives a box with the real pointer and keyboard and waits in the event loop after its actions.
 */
#include "framework/gui/controls/SpinBox.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using Log = std::vector<std::string>;

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("spin", wxSize(360, 200)) {}
};

// Works for both box types because the slots take auto: std::to_string formats an int or a double
// as it comes. The log is held by reference and must outlive the announcements.
template <class Box>
void record(Box* box, Log& log) {
    box->valueChanged.connect([&log](auto v) { log.push_back("value " + std::to_string(v)); });
    box->valueEntered.connect([&log](auto v) { log.push_back("entered " + std::to_string(v)); });
    box->stepped.connect([&log](int d) { log.push_back("stepped " + std::to_string(d)); });
}

void typeAndCommit(TextEdit* edit, const char* text) {
    edit->ChangeValue(text);
    edit->setModifiedByUser(true);
    edit->commit();
}

TEST(SpinBox, ClampsStepsAndAnnouncesOnlyChanges) {
    Frame f;
    auto* box = new SpinBox(f.frame, 0, 10, 15);
    EXPECT_EQ(box->intValue(), 15);  // kept until the next change
    Log log;
    record(box, log);
    // Setting the range is what brings 15 down to 10, and it counts as a value change.
    box->setRange(0, 10);
    EXPECT_EQ(box->intValue(), 10);
    EXPECT_EQ(box->edit()->text(), "10");
    box->step(+1);  // at the limit: no value change, still stepped
    box->step(-1);
    box->setIntValue(9);
    box->setValue(9.7);  // buddy: truncated, heard back once
    box->setValue(3);
    // In order: setRange gives "value 10", the blocked step only "stepped 1", and the step down
    // "value 9" and "stepped -1". setIntValue(9) is silent because 9 is already held.
    // setValue(9.7) gives one "value 9", and setValue(3) gives two: the change itself and the echo
    // to the buddy.
    EXPECT_EQ(log, (Log{"value 10", "stepped 1", "value 9", "stepped -1", "value 9", "value 3", "value 3"}));

    log.clear();
    typeAndCommit(box->edit(), "5");
    EXPECT_EQ(box->intValue(), 5);
    typeAndCommit(box->edit(), "40");  // clamped
    EXPECT_EQ(box->edit()->text(), "10");
    typeAndCommit(box->edit(), "abc");
    EXPECT_EQ(box->edit()->text(), "10");
    // "abc" is dropped and the old text restored, without an announcement. A commit reports a
    // value but no "entered"; that one comes with Return.
    EXPECT_EQ(log, (Log{"value 5", "value 10"}));
    const Buddyable::Range r = box->range();
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 10);
    EXPECT_EQ(r.step, 1);
}

TEST(SpinBox, DoubleStepsByIncrementOrLogarithmically) {
    // The value counts as a whole power of ten, which then moves by one: 250 counts as 10^2 and
    // goes to 1000 or 10, and 0.5 counts as 10^0 and goes to 10 or 0.1. Zero has no logarithm, so
    // it needs its own result, 1.
    EXPECT_DOUBLE_EQ(logarithmicStep(250, +1), 1000);
    EXPECT_DOUBLE_EQ(logarithmicStep(250, -1), 10);
    EXPECT_DOUBLE_EQ(logarithmicStep(0, -1), 1);
    EXPECT_DOUBLE_EQ(logarithmicStep(0.5, +1), 10);
    EXPECT_DOUBLE_EQ(logarithmicStep(0.5, -1), 0.1);

    Frame f;
    auto* box = new SpinBoxDouble(f.frame, 0, 500, 250, 0.5);
    Log log;
    record(box, log);
    box->step(+1);
    EXPECT_DOUBLE_EQ(box->doubleValue(), 250.5);
    box->setLogarithmic();
    box->step(+1);  // 1000, clamped to 500
    EXPECT_DOUBLE_EQ(box->doubleValue(), 500);
    EXPECT_EQ(box->edit()->text(), "500");
    box->step(+1);
    EXPECT_EQ(log.back(), "stepped 1");
    // Two steps that changed the value gave two entries each; the third, already at 500, added
    // only "stepped 1".
    EXPECT_EQ(log.size(), 5u);
    typeAndCommit(box->edit(), "12.25");
    EXPECT_DOUBLE_EQ(box->doubleValue(), 12.25);
    // In logarithmic mode the step reported for a buddy is 0.1 here, not the increment of 0.5
    // given at creation.
    EXPECT_DOUBLE_EQ(box->range().step, 0.1);
}

TEST(SpinBox, SlotThatDestroysTheBoxEndsTheStep) {
    Frame f;
    auto* box = new SpinBox(f.frame, 0, 10, 5);
    bool stepped = false;
    // The box is deleted while step is still running. step must notice this after the first signal
    // and return without touching the box or sending the second.
    box->valueChanged.connect([box](int) { delete box; });
    box->stepped.connect([&](int) { stepped = true; });
    box->step(+1);
    EXPECT_FALSE(stepped);
}

// Keys and arrow clicks through the X server.
TEST(SpinBoxInput, ArrowsKeysAndEnter) {
    Frame f;
    auto* box = new SpinBox(f.frame, 0, 100, 50);
    box->SetSize(10, 10, 120, 30);
    f.frame->Raise();
    runLoopFor(200ms);
    Log log;
    record(box, log);
    wxUIActionSimulator sim;
    const wxRect up = box->arrows()->upButton()->GetScreenRect();
    sim.MouseMove(up.x + up.width / 2, up.y + up.height / 2);
    // Gives the pointer time to arrive before the click, which would otherwise land at its old
    // place.
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return box->intValue() == 51; }, 30s));
    const wxRect down = box->arrows()->downButton()->GetScreenRect();
    sim.MouseMove(down.x + down.width / 2, down.y + down.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return box->intValue() == 50; }, 30s));

    const wxRect text = box->edit()->GetScreenRect();
    sim.MouseMove(text.x + 10, text.y + text.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    // Keys go to whichever window has the focus, so none is sent before the field really has it.
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(box->edit()); }, 30s));
    sim.Char(WXK_UP);
    ASSERT_TRUE(runLoopUntil([&] { return box->intValue() == 51; }, 30s));
    box->edit()->SelectAll();
    sim.Text("77");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return box->intValue() == 77; }, 30s));
    // "value 77" comes before "entered 77", so the wait on the value above can end before the log
    // is complete.
    EXPECT_TRUE(runLoopUntil([&] { return log.size() >= 8; }, 30s)) << "the entry is announced";
    EXPECT_EQ(log, (Log{"value 51", "stepped 1", "value 50", "stepped -1", "value 51", "stepped 1", "value 77",
                        "entered 77"}));
}

}  // namespace
}  // namespace vorn::gui::wx

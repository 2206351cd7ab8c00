/*
 * Creates and closes property editors for a colour and a gradient, and checks that a picker writes
 * into the edited value for as long as it is lent out. The process keeps one shared picker of each
 * kind: closing hides it and frees it for the next createEditor call, while an extra colour picker
 * is destroyed. The fixture installs the editor host before a test asks for an editor and removes
 * it afterwards.
 */
#include "framework/gui/colour/ColourPropertyEditor.h"

#include "framework/core/SmartColourProperty.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/colour/GradientPicker.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

struct ColourPropertyEditorTest : ::testing::Test {
    ColourPropertyEditorTest() {
        installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "colour property", wxPoint(40, 40), wxSize(300, 200));
        frame->Show();
        recentColours().clear();
    }
    ~ColourPropertyEditorTest() override {
        delete frame;
        setPropertyEditorHost(nullptr);
        recentColours().clear();
    }
    wxFrame* frame;
};

// One picker serves the process while it is free; an editor opened beside it
// gets its own, which goes when it is closed.
TEST_F(ColourPropertyEditorTest, SharedPickerIsLentOneAtATime) {
    SmartColour colour(ColourRgba{10, 20, 30, 255});
    // The property works on colour through its address, so colour is declared first and outlives
    // it.
    RCPtr<SmartColourProperty> property(new SmartColourProperty(String(L"Back"), String(L"Back"), &colour));
    wxWindow* first = property->createEditor(nullptr, frame);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, sharedColourPicker());
    EXPECT_EQ(static_cast<ColourPicker*>(first)->colour(), colour);
    wxWindow* second = property->createEditor(nullptr, frame);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // The guarded pointer turns null when the window dies. That may have to wait for the event
    // loop, so the test runs the loop for up to two seconds and lets the check after it decide.
    GuardedPtr<ColourPicker> secondAlive(static_cast<ColourPicker*>(second));
    property->destroyEditor(nullptr, second);
    testing_support::runLoopUntil([&] { return !secondAlive; }, 2000ms);
    EXPECT_FALSE(secondAlive);

    property->destroyEditor(nullptr, first);
    // The shared picker is hidden, not destroyed, so first stays a valid pointer that can be
    // compared and lent again.
    EXPECT_FALSE(first->IsShown());
    EXPECT_EQ(property->createEditor(nullptr, frame), first);  // free again
    property->destroyEditor(nullptr, first);
}

TEST_F(ColourPropertyEditorTest, ChangesReachTheColourAndCircularOnesRevert) {
    SmartColour colour(ColourRgba{10, 20, 30, 255});
    RCPtr<SmartColourProperty> property(new SmartColourProperty(String(L"Back"), String(L"Back"), &colour));
    auto* picker = static_cast<ColourPicker*>(property->createEditor(nullptr, frame));
    ASSERT_NE(picker, nullptr);

    picker->setColour(SmartColour(ColourRgba{1, 2, 3, 255}));
    EXPECT_EQ(colour.value().blue, 3);
    EXPECT_FALSE(property->isDefault());

    // Following itself: refused, and the picker shows the colour again.
    SmartColour self(static_cast<IColourSource*>(&colour));
    picker->setColour(self);
    EXPECT_TRUE(colour.isFixed());
    EXPECT_EQ(picker->colour(), colour);
    property->destroyEditor(nullptr, picker);

    // A closed editor no longer writes.
    picker->setColour(SmartColour(ColourRgba{7, 7, 7, 255}));
    // The shared picker outlives its editor, so setting a colour on it still works, but blue stays
    // at 3 and does not become 7.
    EXPECT_EQ(colour.value().blue, 3);
}

TEST_F(ColourPropertyEditorTest, GradientPropertiesGetTheSharedGradientPicker) {
    SmartGradient gradient(Gradient(SmartColour(ColourRgba{0, 0, 0, 255}), SmartColour(ColourRgba{9, 9, 9, 255})));
    RCPtr<SmartGradientProperty> property(new SmartGradientProperty(String(L"Map"), String(L"Map"), &gradient));
    auto* picker = dynamic_cast<GradientPicker*>(property->createEditor(nullptr, frame));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker, sharedGradientPicker());
    EXPECT_EQ(picker->gradient(), gradient);
    const Gradient redBlue(SmartColour(ColourRgba{255, 0, 0, 255}), SmartColour(ColourRgba{0, 0, 255, 255}));
    picker->setGradient(SmartGradient(redBlue));
    EXPECT_EQ(gradient.gradient(), redBlue);
    property->destroyEditor(nullptr, picker);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(property->createEditor(nullptr, frame), picker);
    property->destroyEditor(nullptr, picker);
}

}  // namespace
}  // namespace vorn::gui::wx

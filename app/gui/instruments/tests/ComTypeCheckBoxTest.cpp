// The option editor's check box over the item grids' options under Xvfb:
// which objects the object model calls two-state, and the box ticked for
// any value that is not zero, writing 1 or 0 when clicked and following
// changes of the object's memory.

#include "app/gui/instruments/ComTypeCheckBox.h"

#include "app/base/instruments/ViewPropertySets.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

using vorn::ComTypeCheckBox;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

// Asks the option itself, not the box, so a test compares what a click really wrote with the state
// the box shows.
double valueOf(vorncom::Option* option, vorncom::ICalibration* calibration) {
    Var value;
    option->getReal(value, vorncom::SiteIndex::empty(), nullptr, calibration);
    return value.toDouble();
}

// Each row sets a mask, reads the traits and lets the chooser decide. Mask 0x04 leaves one bit,
// hence two states and a check box; 0x03 leaves four possible values and 0 the whole byte, so both
// stay with the factory editor. A single bit that is read-only becomes text.
TEST(ComTypeCheckBox, OnlyATwoStateWritableObjectGetsTheCheckBox) {
    tables_test::ItemGridWorld world;
    OptionEditorSettings settings;
    settings.showCheckbox = true;
    struct Case {
        const char* name;
        vorncom::Option* option;
        uint64_t mask;
        OptionEditorChoice choice;
    };
    for (const Case& c : {Case{"a whole byte", world.idle, 0, OptionEditorChoice::FactoryEditor},
                          Case{"one bit", world.boost, 0x04, OptionEditorChoice::CheckBox},
                          Case{"a read-only bit", world.launch, 0x01, OptionEditorChoice::ReadOnlyText},
                          Case{"two bits", world.idle, 0x03, OptionEditorChoice::FactoryEditor}}) {
        SCOPED_TRACE(c.name);
        // The mask goes in before the traits are taken from the option. idle comes up twice, so
        // each row sets its own mask, 0 included.
        c.option->setMask(c.mask);
        const OptionEditorObjectTraits traits = optionEditorObjectTraits(c.option, &world.ecu);
        EXPECT_TRUE(traits.inDefinitionItem);
        EXPECT_EQ(chooseOptionEditor(settings, traits), c.choice);
    }
    EXPECT_FALSE(optionEditorObjectTraits(nullptr, &world.ecu).suitedToCheckBox);
}

TEST(ComTypeCheckBox, AnyNonZeroValueTicksTheBoxAndClicksWriteOneOrZero) {
    tables_test::ItemGridWorld world;
    vorn::testing_support::TestFrame frame{"check box", wxSize(240, 120)};
    vorncom::ICalibration* calibration = &world.ecu;
    // 2.0 is neither 0 nor 1, so a ticked box shows that the test is for non-zero and not for
    // equality with 1.
    ASSERT_TRUE(world.idle->setReal(Var(2.0), vorncom::SiteIndex::empty(), 2, calibration));
    auto* box = new ComTypeCheckBox(frame.frame, world.idle, calibration,
                                    optionCheckBoxLabel(OptionEditorSettings(), world.idle->name()));
    box->SetSize(wxSize(200, 30));
    EXPECT_EQ(box->GetLabel(), wxString("Idle Control"));
    EXPECT_TRUE(box->GetValue());
    // The clicks below use screen coordinates, which mean nothing until the box is on screen.
    ASSERT_TRUE(runLoopUntil([&] { return box->IsShownOnScreen(); }));

    // The box starts ticked at 2.0: the first click clears it and writes 0, the second ticks it
    // and writes 1, not the former 2.0.
    for (const double expected : {0.0, 1.0}) {
        SCOPED_TRACE(expected);
        const wxPoint at = box->ClientToScreen(wxPoint(8, box->GetClientSize().y / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        // The simulated move reaches the window system with a delay; a click sent too early would
        // land at the old position.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
        mouse.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return valueOf(world.idle, calibration) == expected; }));
        EXPECT_EQ(box->GetValue(), expected != 0.0);
    }

    // A change of the object's memory from elsewhere shows at once.
    ASSERT_TRUE(world.idle->setReal(Var(0.0), vorncom::SiteIndex::empty(), 2, calibration));
    EXPECT_TRUE(runLoopUntil([&] { return !box->GetValue(); }));
    ASSERT_TRUE(world.idle->setReal(Var(7.0), vorncom::SiteIndex::empty(), 2, calibration));
    EXPECT_TRUE(runLoopUntil([&] { return box->GetValue(); }));
}

}  // namespace

// The live trim window over a small definition: one column per trim, the
// label and the smallest frame without any, three columns shown of five,
// the columns' buttons, knob and field writing the trim, the wheel linked to
// one column stepping it from anywhere in the program and the middle button
// programming it, and the link question's answers.

#include "app/gui/controllers/LiveTrimControl.h"

#include "app/base/controllers/ControllerManager.h"
#include "app/base/session/Session.h"
#include "app/gui/controllers/LinkToControllerDialog.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "app/gui/tables/ProgramModifierMap.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using vorncom::SiteIndex;
using vorncom::Var;

// A definition named name with the given trims (modifier channels) and one
// plain channel, all 16-bit in the calibration region, each trim at 100 of
// 0..2000.
struct TrimDefinition {
    // Holds the definition for as long as the fixture lives; the bare Parameter pointers below
    // point into its channel list and must not be used after it.
    RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    std::vector<vorncom::Parameter*> trims;
    vorncom::Parameter* plain = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;

    // The channels don't overlap: each value takes two bytes, the plain channel sits at 0x1000 and
    // trim i at 0x1010 + 2 * i, so five trims start at 0x1010, 0x1012, 0x1014, 0x1016 and 0x1018.
    // The calibration is created last, from a definition that already has its region and channels.
    TrimDefinition(const wchar_t* name, int count) {
        vorncom::Vyn* d = vyn.get();
        d->setName(String(name));
        d->regions().append(new vorncom::Region(d, 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                                vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        // Modifier index 0 is what makes this a plain channel. The trims count from 1, and the
        // tests expect no column for this one, even in the definition that has nothing else.
        plain = add(L"Plain", 0x1000, 0);
        for (int i = 0; i < count; ++i)
            trims.push_back(add((std::wstring(L"Trim ") + std::to_wstring(i + 1)).c_str(), uint32_t(0x1010 + 2 * i), i + 1));
        calibration = vorncom::Calibration::create(d);
    }
    vorncom::Parameter* add(const wchar_t* name, uint32_t address, int modifier) {
        vorncom::Vyn* d = vyn.get();
        auto* p = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(name), vorncom::EcuDataRef{address, 2, 0})));
        // These limits decide several expected values: stepping far below stops at 0, and stepping
        // far above stops at 2000, the knob's end position.
        p->setLimits(Var(uint16_t(0)), Var(uint16_t(2000)));
        p->setModifierMapIndex(modifier);
        return p;
    }
};

class LiveTrimTest : public ::testing::Test {
protected:
    // The settings and the program runner are in place before a window is opened, and the ECU has
    // its definition before the session is built on it.
    void SetUp() override {
        gui::wx::setAppSettings(&settings);
        // Records the channel and reports success instead of programming anything, so a test can
        // check which trim was asked for and how often. The lambda captures the fixture, which is
        // why TearDown replaces it.
        setProgramMapRunner([this](vorncom::Parameter* channel) {
            programmed.push_back(channel);
            return true;
        });
        use(five);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        owner = new wxFrame(nullptr, wxID_ANY, wxT("owner"));
        owner->Show();
    }
    // Takes things down in the reverse direction: windows first, then the session they were opened
    // with, then the definition. The dialogs are looked up rather than remembered, so one left
    // open by a failed assertion is closed too.
    void TearDown() override {
        if (LinkToControllerDialog* open = openLinkToControllerDialog()) open->Destroy();
        if (LiveTrimControlFrame* open = openLiveTrimControl()) open->Destroy();
        owner->Destroy();
        // Destroy() on a top-level window only schedules the deletion, so the loop has to turn
        // until both windows are really gone. Resetting the session earlier would leave a living
        // window with a dangling pointer.
        runLoopUntil([] { return !openLiveTrimControl() && !openLinkToControllerDialog(); });
        session.reset();
        use(nullptr);
        setProgramMapRunner({});
        gui::wx::setAppSettings(nullptr);
    }
    // Swaps the ECU's definition, also while a window is open. The old definition is unlinked and
    // the ECU's calibration cleared before the new definition goes in, so a calibration is never
    // paired with another definition. Null stops after the unlinking and leaves the ECU without
    // one.
    void use(TrimDefinition* definition) {
        if (current) current->vyn->setCalibration(nullptr);
        current = definition;
        ecu.setCalibration(nullptr);
        ecu.setVyn(definition ? definition->vyn.get() : nullptr);
        if (!definition) return;
        ecu.setCalibration(definition->calibration.get());
        definition->vyn->setCalibration(&ecu);
        // Written through the ECU, hence only after both links are made. Each trim returns to 100
        // whenever its definition is put in use, and the tests count from that value.
        for (vorncom::Parameter* trim : definition->trims) trim->setRaw(Var(uint16_t(100)), SiteIndex::empty(), 2, &ecu);
    }
    void use(TrimDefinition& definition) { use(&definition); }
    // Uses EXPECT because the ASSERT macros can't be used in a function that returns a value; a
    // window that fails to appear is reported and still returned.
    LiveTrimControlFrame* open() {
        LiveTrimControlFrame* frame = showLiveTrimControl(owner, session.get());
        EXPECT_TRUE(runLoopUntil([frame] { return frame->IsShownOnScreen(); }));
        return frame;
    }
    // Reads the value the ECU holds, not what a control displays, so a test can tell a written
    // trim from one that is merely shown.
    double raw(vorncom::Parameter* p) { return p->getRaw(SiteIndex::empty(), nullptr, &ecu).toDouble(); }
    // A wheel turn as the toolkit delivers it to a window of the program.
    static void turnWheel(wxWindow* window, int rotation) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = rotation;
        // One notch is 120, so a rotation of 60 is half a notch and 250 is two notches with 10
        // left over.
        wheel.m_wheelDelta = 120;
        wheel.SetEventObject(window);
        // ProcessEvent runs event filters before the window's own handlers and returns when they
        // are done. The filter therefore sees the turn, and the result can be checked on the next
        // line.
        window->GetEventHandler()->ProcessEvent(wheel);
    }
    static bool press(wxWindow* window, wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        return window->GetEventHandler()->ProcessEvent(event);
    }
    // Calls the handler directly, so these tests depend neither on the pointer's position nor on
    // the focus.
    static void click(gui::wx::Button* button) { button->clicked(); }

    Settings settings;
    TrimDefinition five{L"Five", 5};
    TrimDefinition none{L"None", 0};
    // The definition last passed to use(), kept so that the next call can unlink it.
    TrimDefinition* current = nullptr;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    // Channels passed to the program runner, oldest first.
    std::vector<vorncom::Parameter*> programmed;
    // Not deleted here: wxWidgets frees a top-level window after Destroy().
    wxFrame* owner = nullptr;
};

TEST_F(LiveTrimTest, WithoutTrimsOnlyTheLabelShowsAndTheFrameMayShrinkTo100By200) {
    // Chosen before opening, so the panel is built without trims from the start.
    use(none);
    LiveTrimControlFrame* frame = open();
    EXPECT_EQ(frame->GetTitle(), "Live Trim Control");
    EXPECT_EQ(frame->GetParent(), owner);
    ASSERT_TRUE(frame->panel());
    EXPECT_TRUE(frame->panel()->channels().empty());
    ASSERT_TRUE(frame->panel()->emptyLabel());
    EXPECT_EQ(frame->panel()->emptyLabel()->GetLabel(), "No modifiers available\nfor this ECU.");
    EXPECT_EQ(frame->GetMinSize(), wxSize(100, 200));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    // The info line is shown whole, wrapped to the window, also when narrow.
    for (int width : {400, 250}) {
        frame->SetSize(wxSize(width, 400));
        frame->Layout();
        gui::wx::Label* info = frame->infoLabel()->label();
        // Measures the label's text as it stands at each call, because wrapping changes the line
        // breaks while the loop runs.
        auto textSize = [info] {
            wxClientDC dc(info);
            dc.SetFont(info->GetFont());
            return dc.GetMultiLineTextExtent(info->GetLabel());
        };
        // The wrap lays the frame out again on the next turn of the loop.
        runLoopUntil([&] { return textSize().x <= info->GetSize().x && textSize().y <= info->GetSize().y; });
        // The wait above ignores its result; these checks repeat the condition so that a failure
        // names the width and the text.
        EXPECT_LE(textSize().x, info->GetSize().x) << width << ": " << info->GetLabel().ToStdString();
        EXPECT_LE(textSize().y, info->GetSize().y) << width;
        EXPECT_LE(frame->infoLabel()->GetRect().GetRight(), frame->GetClientSize().x) << width;
    }

    // Replacing the definition rebuilds the window with the new one's trims.
    wxWeakRef<LiveTrimControlPanel> before = frame->panel();
    // The frame stays open and only its panel is exchanged. The weak reference turns null when the
    // old panel is destroyed; comparing addresses would prove less, as a new panel could reuse the
    // old one's memory.
    use(five);
    ASSERT_NE(frame->panel(), nullptr);
    EXPECT_FALSE(before) << "the old panel is gone";
    ASSERT_EQ(frame->panel()->channels().size(), 5u);
    EXPECT_EQ(frame->panel()->channels()[0]->channel(), five.trims[0]);
    EXPECT_EQ(frame->panel()->emptyLabel(), nullptr);

    // Without a definition there is no panel; a session without its ECU
    // object cannot make one.
    use(nullptr);
    EXPECT_EQ(frame->panel(), nullptr);
    // The frame outlives its panel, so it can still serve as the parent here.
    Session empty(nullptr, nullptr, Session::kPrivate);
    EXPECT_THROW(LiveTrimControlPanel(frame, &empty), Exception);
}

TEST_F(LiveTrimTest, FiveTrimsShowThreeColumnsAndScrollToTheRest) {
    LiveTrimControlFrame* frame = open();
    LiveTrimControlPanel* panel = frame->panel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->channels().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(panel->channels()[i]->channel(), five.trims[i]) << i;
    const wxSize column = panel->channels()[0]->GetBestSize();
    // GetRight() is the last pixel inside the rectangle, hence the extra 1: a column at 0 with
    // width 80 ends at 79, and a neighbour at 85 gives 85 - 79 - 1 = 5.
    const int gap = panel->channels()[1]->GetPosition().x - panel->channels()[0]->GetRect().GetRight() - 1;
    EXPECT_EQ(panel->minimumSize().x, 3 * (column.x + gap));
    EXPECT_GT(panel->minimumSize().y, column.y) << "room for the horizontal bar";
    // Only three fit; the fourth is reached by scrolling.
    int virtualWidth = 0, virtualHeight = 0;
    panel->GetVirtualSize(&virtualWidth, &virtualHeight);
    EXPECT_GT(virtualWidth, panel->GetClientSize().x);
    EXPECT_EQ(panel->channels()[0]->valueField()->text(), String("100"));

    // Opening again replaces the window.
    LiveTrimControlFrame* again = open();
    // The first frame may be deleted by now, so its pointer is only compared and not followed.
    EXPECT_NE(again, frame);
    EXPECT_EQ(openLiveTrimControl(), again);
}

TEST_F(LiveTrimTest, TheColumnsControlsWriteTheTrimAndShowWhatItHolds) {
    LiveTrimControlFrame* frame = open();
    VirtualPotBoxChannel* column = frame->panel()->channels()[1];
    vorncom::Parameter* trim = five.trims[1];
    struct Case {
        int button;
        double raw;
    };
    // The clicks add up from 100, so the order matters: button 1 adds 1, button 3 adds 10, button
    // 0 takes 1 away and button 2 takes 10, which ends at 100 again.
    for (const Case& c : {Case{1, 101}, Case{3, 111}, Case{0, 110}, Case{2, 100}}) {
        click(column->stepButton(c.button));
        EXPECT_EQ(raw(trim), c.raw) << c.button;
        EXPECT_DOUBLE_EQ(column->knob()->knobValue(), c.raw);
    }
    // The raw limits hold.
    column->step(-1000);
    // 100 - 1000 would be -900; the step stops at the lower limit instead of wrapping round in the
    // unsigned 16-bit value.
    EXPECT_EQ(raw(trim), 0);
    EXPECT_EQ(column->valueField()->text(), String("0")) << "the change is shown in the field too";

    // The remaining two ways in, typed text and the knob. Each has to write the trim and also
    // bring the other control up to date.
    column->onEnter(String("250"));
    EXPECT_EQ(raw(trim), 250);
    EXPECT_DOUBLE_EQ(column->knob()->knobValue(), 250);
    column->knob()->setValue(400);
    EXPECT_EQ(raw(trim), 400);
    EXPECT_EQ(column->valueField()->text(), String("400"));

    // A change made elsewhere is shown; the neighbours stay as they were.
    trim->setRaw(Var(uint16_t(321)), SiteIndex::empty(), 2, &ecu);
    // The loop isn't run after the write, so the column has to follow the change at once and not
    // on a later refresh.
    EXPECT_EQ(column->valueField()->text(), String("321"));
    EXPECT_DOUBLE_EQ(column->knob()->knobValue(), 321);
    EXPECT_EQ(frame->panel()->channels()[0]->valueField()->text(), String("100"));

    click(column->programButton());
    ASSERT_EQ(programmed.size(), 1u);
    EXPECT_EQ(programmed[0], trim);
}

TEST_F(LiveTrimTest, TheKnobShowsTheTrimOnScreen) {
    LiveTrimControlFrame* frame = open();
    VirtualPotBoxChannel* column = frame->panel()->channels()[0];
    gui::wx::Knob* knob = column->knob();
    // Update() paints what is pending before the screen is read; otherwise the picture could still
    // show the previous value.
    const auto picture = [knob] {
        knob->Update();
        return testing_support::ScreenPixels(knob).image();
    };
    column->step(-1000);
    ASSERT_TRUE(runLoopUntil([knob] { return knob->position() == 0.0; }));
    wxImage low;
    // Repeated until the screen yields a usable image, since this is the reference the second
    // picture is compared with.
    ASSERT_TRUE(runLoopUntil([&] {
        low = picture();
        return low.IsOk() && low.GetWidth() > 0;
    }));
    // From 0, a step of 5000 is held at 2000, the upper limit, which puts the knob at its far end.
    column->step(5000);
    EXPECT_EQ(knob->position(), 1.0);
    int differing = 0;
    ASSERT_TRUE(runLoopUntil([&] {
        const wxImage high = picture();
        // Pictures of different sizes can't be compared pixel by pixel: reading past the smaller
        // one would be out of range. Such a try is dropped and made again.
        if (!high.IsOk() || high.GetSize() != low.GetSize()) return false;
        differing = 0;
        for (int y = 0; y < high.GetHeight(); ++y)
            for (int x = 0; x < high.GetWidth(); ++x)
                if (high.GetRed(x, y) != low.GetRed(x, y) || high.GetGreen(x, y) != low.GetGreen(x, y) ||
                    high.GetBlue(x, y) != low.GetBlue(x, y))
                    ++differing;
        // Asks for more than 20 changed pixels, so a few stray differences don't pass as a moved
        // arc.
        return differing > 20;
    })) << "the ring's value arc moves: " << differing << " pixels differ";
}

TEST_F(LiveTrimTest, TheWheelLinkedToAColumnStepsItFromAnyWindowInWholeNotches) {
    LiveTrimControlFrame* frame = open();
    LiveTrimControlPanel* panel = frame->panel();
    VirtualPotBoxChannel* column = panel->channels()[2];
    vorncom::Parameter* trim = five.trims[2];
    // Not linked yet: the wheel is the windows' own.
    turnWheel(owner, 120);
    EXPECT_EQ(raw(trim), 100);

    // Gives the answer straight to the panel; wxID_OK stands for the wheel. The dialog that
    // normally asks is driven in the last test.
    panel->applyLinkChoice(column, wxID_OK);
    ASSERT_EQ(panel->wheelChannel(), column);
    EXPECT_EQ(column->linkButton()->GetLabel(), "Unlink");
    struct Case {
        int rotation;
        double raw;
        int left;
    };
    // Rotation is collected and only whole notches step the trim. 60 waits, another 60 makes 120
    // and one step to 101. -360 is three steps down to 98. -130 is one step to 97 with -10 kept,
    // and 250 - 10 = 240 gives two steps up to 99.
    const Case cases[] = {{60, 100, 60}, {60, 101, 0}, {-360, 98, 0}, {-130, 97, -10}, {250, 99, 0}};
    for (const Case& c : cases) {
        turnWheel(owner, c.rotation);
        EXPECT_EQ(raw(trim), c.raw) << c.rotation;
        EXPECT_EQ(panel->wheelAccumulator(), c.left) << c.rotation;
    }

    // The middle button anywhere programs the linked trim; neither press
    // reaches the window under the pointer.
    int reached = 0;
    // Counts the presses that get through to the owner. The handlers stay bound for the rest of
    // the test, so the later counts build on this one.
    owner->Bind(wxEVT_MIDDLE_DOWN, [&](wxMouseEvent&) { ++reached; });
    owner->Bind(wxEVT_MIDDLE_UP, [&](wxMouseEvent&) { ++reached; });
    press(owner, wxEVT_MIDDLE_DOWN);
    EXPECT_TRUE(programmed.empty()) << "programmed on release";
    press(owner, wxEVT_MIDDLE_UP);
    ASSERT_EQ(programmed.size(), 1u);
    EXPECT_EQ(programmed[0], trim);
    EXPECT_EQ(reached, 0);

    // Another column takes the wheel over; the first is relabelled.
    VirtualPotBoxChannel* other = panel->channels()[4];
    panel->applyLinkChoice(other, wxID_OK);
    EXPECT_EQ(column->linkButton()->GetLabel(), "Link...");
    EXPECT_EQ(other->linkButton()->GetLabel(), "Unlink");
    turnWheel(owner, 120);
    // The notch moves only the newly linked trim, from 100 to 101, while the former one keeps its
    // 99.
    EXPECT_EQ(raw(trim), 99);
    EXPECT_EQ(raw(five.trims[4]), 101);

    // Unlinked by its button, the wheel and the middle button are the
    // windows' own again.
    click(other->linkButton());
    // On a linked column the button removes the link directly; no question is opened that would
    // need an answer.
    EXPECT_EQ(panel->wheelChannel(), nullptr);
    EXPECT_EQ(other->linkButton()->GetLabel(), "Link...");
    turnWheel(owner, 120);
    EXPECT_EQ(raw(five.trims[4]), 101);
    press(owner, wxEVT_MIDDLE_UP);
    // Only the release was sent this time, so the count rises by one, and nothing further is
    // programmed.
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(programmed.size(), 1u);

    // A panel that goes takes its filter with it.
    panel->applyLinkChoice(other, wxID_OK);
    // Removes the panel while its column is still linked. A filter left behind would now work on a
    // deleted panel; instead the release below reaches the owner.
    use(none);
    turnWheel(owner, 120);
    press(owner, wxEVT_MIDDLE_UP);
    EXPECT_EQ(reached, 2);
}

TEST_F(LiveTrimTest, TheLinkQuestionLinksTheWheelOrOpensTheControllerLink) {
    LiveTrimControlFrame* frame = open();
    LiveTrimControlPanel* panel = frame->panel();
    VirtualPotBoxChannel* column = panel->channels()[0];

    // Asked by the column's button, answered by its real buttons.
    using Driver = testing_support::ModalDriver<VirtualPotBoxLinkDialog>;
    // Names the button by its getter, because the dialog exists only while the question is open.
    struct Case {
        gui::wx::Button* (VirtualPotBoxLinkDialog::*button)() const;
        bool wheel;
    };
    // Cancel goes first: a wheel link made in the first pass would still be there in the second
    // and spoil its check.
    for (const Case& c : {Case{&VirtualPotBoxLinkDialog::cancelButton, false},
                          Case{&VirtualPotBoxLinkDialog::wheelButton, true}}) {
        // Moving and clicking are separate steps, so the move is handled before the button is
        // pressed. The driver must exist before onLink(), which doesn't return until the dialog is
        // closed.
        Driver driver({[&c](VirtualPotBoxLinkDialog* dialog) {
                           EXPECT_EQ(dialog->GetTitle(), "Link");
                           const wxRect r = (dialog->*c.button)()->GetScreenRect();
                           wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                       },
                       [](VirtualPotBoxLinkDialog*) { wxUIActionSimulator().MouseClick(); }});
        column->onLink();
        EXPECT_EQ(panel->wheelChannel() == column, c.wheel);
    }

    // To a controller: the controller link dialog opens for the trim.
    ControllerManager& manager = ControllerManager::instance();
    // The manager is shared by the whole program, so whatever is set on it here is undone at the
    // end of the test.
    manager.setSession(session.get());
    installControllerLinkDialogs(manager);
    // wxID_YES is the answer for a controller. The dialog it opens is not modal: the call returns
    // and the dialog is found open afterwards.
    panel->applyLinkChoice(panel->channels()[3], wxID_YES);
    LinkToControllerDialog* link = openLinkToControllerDialog();
    ASSERT_NE(link, nullptr);
    ControllerTarget expected;
    expected.setObject(five.trims[3]);
    EXPECT_EQ(link->target(), expected);
    EXPECT_EQ(panel->wheelChannel(), column) << "the wheel link stays";
    link->Destroy();
    // Waits for the delayed deletion before the links and the session are taken away from under
    // the dialog.
    runLoopUntil([] { return !openLinkToControllerDialog(); });
    setControllerLinks(nullptr);
    manager.closeAll();
    // TearDown deletes the session, and the manager must not keep a pointer to it for later tests.
    manager.setSession(nullptr);
}

}  // namespace
}  // namespace vorn

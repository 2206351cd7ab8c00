// The notes view on a real window over a session with its ECU mediator:
// bound, it shows the open calibration's notes, writes typed text back
// (marking the calibration modified once, never for the same text) and a
// second bound view follows; unbound it empties and stops following; the
// font size rules; and the view through layout files.
#include "app/gui/controls/NotesView.h"
#include "app/testsupport/ScriptedView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/settings.h>

#include <cmath>
#include <string>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TestFrame;

// Members are built in the order they are declared and destroyed in the reverse order. The
// mediator must stand before ecu, which refers to the calibration object the mediator hands out,
// and the session comes last because it takes the addresses of both.
struct NotesWorld {
    NotesWorld() : frame("notes view", wxSize(500, 300)), ecu(*mediator.calibration()) {
        definition->setName(String(L"Bench ECU"));
        ecu.setVyn(definition.get());
    }
    // A destructor's body runs before its members are destroyed, so the ecu, the definition and
    // the session are still alive while the views are torn down here.
    ~NotesWorld() {
        // The views go before the session they follow.
        for (wxWindow* child : frame.frame->GetChildren()) child->Hide();
        // The frame is the first member and so the last to be destroyed. Views left to go with it
        // would outlive the session they were given.
        frame.frame->DestroyChildren();
    }

    // Creating by registered name tests the registration as well. A failed expectation does not
    // stop a test, so null is returned and callers assert on it. The x argument places a second
    // view beside the first: 10 + 200 ends at 210, clear of one at 250.
    NotesView* make(int x = 10) {
        auto* view = dynamic_cast<NotesView*>(ViewRegistry::instance().create(String("NotesView"), frame.frame));
        EXPECT_NE(view, nullptr) << "registered as NotesView";
        if (!view) return nullptr;
        view->SetSize(wxRect(wxPoint(x, 10), wxSize(200, 120)));
        view->setSession(&session);
        return view;
    }

    TestFrame frame;
    EcuMediator mediator{nullptr};
    vorncom::Ecu& ecu;
    RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn};
    Session session{&ecu, &mediator, Session::kPrivate};
};

// No open calibration and empty notes both give an empty string, so tests that must tell them
// apart ask for the calibration itself.
String notesOf(vorncom::Ecu& ecu) { return ecu.currentCalibration() ? ecu.currentCalibration()->notes() : String(); }

TEST(NotesView, BoundItFollowsTheCalibrationsNotesBothWaysAndASecondViewFollows) {
    NotesWorld w;
    NotesView* first = w.make(10);
    ASSERT_NE(first, nullptr);
    // The view gets a text of its own first, so that the empty text expected after binding proves
    // the binding cleared it.
    first->setText(String(L"kept with the layout"));
    first->propertyModel()->findProperty(String(L"edit_calibration_notes"))->setValue(String(L"1"));
    EXPECT_TRUE(first->editsCalibrationNotes());
    EXPECT_EQ(first->text(), String()) << "no calibration open: empty";

    w.ecu.newCalibration();
    ASSERT_NE(first->boundCalibration(), nullptr) << "an opened calibration is picked up";
    w.ecu.currentCalibration()->setNotes(String(L"Cold start runs rich"));
    EXPECT_EQ(first->text(), String(L"Cold start runs rich"));
    // Notes loaded from the calibration leave the caret at the start, not after the last
    // character.
    EXPECT_EQ(first->editor()->GetInsertionPoint(), 0);

    NotesView* second = w.make(250);
    // This time the calibration is already open when the view is bound, so its notes must show at
    // once without any further change.
    second->setEditCalibrationNotes(true);
    EXPECT_EQ(second->text(), String(L"Cold start runs rich"));

    // Typing into the first view.
    w.mediator.setModified(false);
    // The caret stands at 0 after loading. Without this move the new words would go in front of
    // "Cold start".
    first->editor()->SetInsertionPointEnd();
    // WriteText goes through the control's own text change, not the view's setText, so it takes
    // the path of typed input. The modified flag was cleared just before, so a set flag afterwards
    // comes from this write.
    first->editor()->WriteText(wxString(L" below 10 C"));
    ASSERT_TRUE(runLoopUntil([&] { return notesOf(w.ecu) == String(L"Cold start runs rich below 10 C"); }));
    EXPECT_TRUE(w.mediator.isModified()) << "the calibration is marked modified";
    EXPECT_EQ(second->text(), String(L"Cold start runs rich below 10 C")) << "the second view follows";

    // The same text again marks nothing.
    w.mediator.setModified(false);
    // The second view is still bound here, so this runs the write-back path with a text equal to
    // the notes already stored.
    second->setText(second->text());
    EXPECT_FALSE(w.mediator.isModified());

    // Unbound: empty, and no longer following.
    second->setEditCalibrationNotes(false);
    EXPECT_EQ(second->text(), String());
    w.ecu.currentCalibration()->setNotes(String(L"Lean at idle"));
    EXPECT_EQ(first->text(), String(L"Lean at idle"));
    EXPECT_EQ(second->text(), String());
    // Once unbound, the text belongs to the view alone, and the notes set a moment ago must
    // survive this call.
    second->setText(String(L"my own note"));
    EXPECT_EQ(notesOf(w.ecu), String(L"Lean at idle")) << "an unbound view writes nothing back";

    // A script's text goes to the calibration as typed text does.
    {
        // The casts go through Panel to name one GuardedObject base of the view, and the wrapper
        // is given that pointer. The block ends the script side before the calibration is closed
        // below.
        testing_support::ScriptedView s(first, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(first)), "notes");
        EXPECT_EQ(s.text("notes.text"), "Lean at idle");
        s.text("notes.text = 'Rich at idle'");
    }
    EXPECT_EQ(notesOf(w.ecu), String(L"Rich at idle"));

    // The calibration closed, then another opened.
    w.ecu.setCalibration(nullptr);
    EXPECT_EQ(first->text(), String());
    EXPECT_EQ(first->boundCalibration(), nullptr);
    w.ecu.newCalibration();
    w.ecu.currentCalibration()->setNotes(String(L"fresh"));
    EXPECT_EQ(first->text(), String(L"fresh"));
}

TEST(NotesView, TheViewsSelectAndDeleteCommandsActOnTheEditor) {
    NotesWorld w;
    NotesView* view = w.make();
    ASSERT_NE(view, nullptr);
    view->setText(String(L"Check the idle valve"));
    view->selectAll();
    EXPECT_EQ(String(view->editor()->GetStringSelection()), String(L"Check the idle valve"));
    // The caret is put inside the text, so that selectNone is also tried with the caret away from
    // both ends.
    view->editor()->SetInsertionPoint(5);
    view->selectNone();
    EXPECT_FALSE(view->editor()->HasSelection());
    EXPECT_TRUE(view->deleteSelection()) << "handled even with nothing selected";
    EXPECT_EQ(view->text(), String(L"Check the idle valve"));
    // Positions 0 to 6 cover "Check " with its space, so what is left begins at "the".
    view->editor()->SetSelection(0, 6);
    EXPECT_TRUE(view->deleteSelection());
    EXPECT_EQ(view->text(), String(L"the idle valve"));
}

TEST(NotesView, TheFontIsTheSettingsSizeOrTheGuiFontsAndNeverBelowTheUsersMinimum) {
    NotesWorld w;
    NotesView* view = w.make();
    ASSERT_NE(view, nullptr);
    // The default size depends on the desktop the test runs on, so the expected value is read from
    // the system instead of being written as a number.
    const double gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    UserSettings& user = ::appSettings().user;
    // The user settings outlive this test, so the old minimum is kept and put back on the last
    // line. Nothing in between uses ASSERT, so a failed check still reaches that line.
    const double saved = user.minFontPointSize();
    struct Case {
        double fontSize;
        double minimum;
        double shown;
    };
    // A size of 0 means the GUI font's size, and the larger of size and minimum is shown: 14 with
    // a minimum of 18 gives 18, while 12.5 with 9 stays 12.5. A size of 30 comes out as 24, the
    // upper limit.
    const Case cases[] = {
        {0.0, 0.0, gui},        {14.0, 0.0, 14.0},      {14.0, 18.0, 18.0},
        {0.0, gui + 6, gui + 6}, {30.0, 0.0, 24.0},     {12.5, 9.0, 12.5},
    };
    for (const Case& c : cases) {
        user.setMinFontPointSize(c.minimum);
        gui::wx::SettingsChangedEvent changed;
        // The event is sent by hand and handled before ProcessEvent returns, so the new minimum is
        // in force when the size is set on the next line.
        view->GetEventHandler()->ProcessEvent(changed);
        view->propertyModel()->findProperty(String(L"font_size"))->setValue(String::Format(L"%g", c.fontSize));
        EXPECT_DOUBLE_EQ(view->editor()->GetFont().GetFractionalPointSize(), c.shown)
            << c.fontSize << " with a minimum of " << c.minimum;
    }
    // A larger minimum set later reaches the view through the settings event.
    view->setFontSize(10.0);
    user.setMinFontPointSize(20.0);
    gui::wx::SettingsChangedEvent changed;
    view->GetEventHandler()->ProcessEvent(changed);
    EXPECT_DOUBLE_EQ(view->editor()->GetFont().GetFractionalPointSize(), 20.0);
    user.setMinFontPointSize(saved);
}

TEST(NotesView, ALayoutFileKeepsTheTextOrTheBindingWithoutTheCalibrationsNotes) {
    NotesWorld w;
    testing_support::TempFolder folder("notes-layout");
    // Saves a view to a file in the temporary folder and reads that file into a newly made second
    // view, which it returns. The caller compares the copy with the original, and both stay on the
    // frame.
    const auto roundTrip = [&](NotesView* from, const char* name) {
        const std::string path = folder.file(name);
        {
            // The block ends the element and then the archive before the same file is opened for
            // reading.
            ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
            ArchiveElement root(out, L"view");
            from->serialize(out);
        }
        NotesView* copy = w.make(250);
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        // The reader has to stand inside the "view" element before serialize looks for the view's
        // own entries.
        EXPECT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
        // The layout reader's session, as the program hands it over.
        copy->setSession(&w.session);
        return copy;
    };
    NotesView* plain = w.make();
    // The line break is there on purpose: it must come through the XML file unchanged.
    plain->setText(String(L"Bleed the brakes\nbefore the run"));
    plain->setFontSize(14.0);
    NotesView* copy = roundTrip(plain, "plain.ZolLayout");
    EXPECT_EQ(copy->text(), String(L"Bleed the brakes\nbefore the run"));
    EXPECT_DOUBLE_EQ(copy->fontSize(), 14.0);
    EXPECT_FALSE(copy->editsCalibrationNotes());

    w.ecu.newCalibration();
    w.ecu.currentCalibration()->setNotes(String(L"the calibration's"));
    // Binding replaces the view's own text with the calibration's notes, so the second file is
    // written from a view in the bound state.
    plain->setEditCalibrationNotes(true);
    NotesView* bound = roundTrip(plain, "bound.ZolLayout");
    EXPECT_TRUE(bound->editsCalibrationNotes());
    EXPECT_EQ(bound->text(), String(L"the calibration's"));
    // A change made after loading tells a live binding apart from a text that was merely read from
    // the file.
    w.ecu.currentCalibration()->setNotes(String(L"changed"));
    EXPECT_EQ(bound->text(), String(L"changed")) << "read from a layout it follows too";
}

}  // namespace
}  // namespace vorn

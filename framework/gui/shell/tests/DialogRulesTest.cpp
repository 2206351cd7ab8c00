// The rules every dialog keeps: it opens at least at the size its content
// needs, a kept geometry smaller than that is raised, a dialog of a class
// that is not the framework's is raised as it shows; and a box answers
// Return with its default button, Escape with its Cancel (or its only OK)
// and Space with the focused button, typed through the X server.
#include "framework/gui/shell/DialogRules.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/Frame.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; keys go through the X server.
namespace vorn::gui::wx {
namespace {

using testing_support::runLoopUntil;

// A column of tall content over a row of two buttons, as the program's
// dialogs are built: far more than the size the constructor gives it.
template <class Base>
void fill(Base* dialog, int lines) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < lines; ++i)
        column->Add(new wxStaticText(dialog, wxID_ANY, "A line of the dialog's content, " + std::to_string(i)), 0,
                    wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(dialog, wxID_OK, "OK"), 0, wxALL, 3);
    row->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    column->Add(row, 0, wxEXPAND | wxALL, 3);
    dialog->SetSizer(column);
    dialog->SetSize(wxSize(200, 150));
}

// Whether the client area shows what the sizer needs, every button within it.
std::string contentFault(wxTopLevelWindow* dialog) {
    const wxSize needed = dialog->GetSizer()->GetMinSize();
    const wxSize client = dialog->GetClientSize();
    if (client.x < needed.x || client.y < needed.y)
        return "client " + std::to_string(client.x) + "x" + std::to_string(client.y) + " below the content's " +
               std::to_string(needed.x) + "x" + std::to_string(needed.y);
    for (int id : {wxID_OK, wxID_CANCEL}) {
        const wxRect button = dialog->FindWindow(id)->GetRect();
        if (!wxRect(client).Contains(button)) return "button " + std::to_string(id) + " outside the client area";
    }
    return std::string();
}

class ContentDialog : public Dialog {
public:
    ContentDialog(wxWindow* owner, int lines) : Dialog(owner, "content", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        fill(this, lines);
    }
};

class PlainDialog : public wxDialog {
public:
    PlainDialog(wxWindow* owner, int lines)
        : wxDialog(owner, wxID_ANY, "plain", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        fill(this, lines);
    }
};

struct Owner {
    Frame* frame = new Frame(nullptr, "owner");
    Owner() {
        frame->SetSize(wxRect(40, 40, 700, 500));
        frame->Show();
    }
    ~Owner() { frame->Destroy(); }
};

TEST(DialogRules, EveryDialogOpensAtTheSizeItsContentNeedsAndTheSameAtEachOpening) {
    Owner owner;
    // Maximized, as the program's main frame opens: the dialogs are then
    // the first windows a manager frames at a size of their own.
    owner.frame->Maximize();
    if (testing_support::windowManagerRuns()) {
        ASSERT_TRUE(runLoopUntil([&] { return owner.frame->IsMaximized() && owner.frame->IsShownOnScreen(); }));
    }
    const wxRect area = displayClientArea(owner.frame);
    const String key("DialogRulesTest/geometry");
    struct Case {
        const char* name;
        int lines;
        String kept;  // a geometry kept from an earlier run
    };
    const std::vector<Case> cases = {
        {"framework dialog", 12, String()},
        {"kept geometry smaller than the content", 12, String("60,60,180,120,0,0,0,-1,0")},
        {"content taller than the screen", 90, String()},
    };
    for (const Case& c : cases) {
        testing_support::MemorySettings settings;
        if (!c.kept.empty()) settings.setValue(key, Variant(c.kept));
        wxSize first;
        for (int opening = 0; opening < 2; ++opening) {
            auto* dialog = new ContentDialog(owner.frame, c.lines);
            dialog->setGeometryKey(key, &settings);
            dialog->Show();
            ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); })) << c.name;
            // A manager maps and frames the dialog on its own time.
            ASSERT_TRUE(testing_support::waitUntilPlaced(dialog)) << c.name;
            const wxRect shown = dialog->GetScreenRect();
            if (c.lines < 50) {
                EXPECT_EQ(contentFault(dialog), "") << c.name << ", opening " << opening + 1;
            } else {
                // As much as the screen holds: the whole work area high.
                EXPECT_LE(shown.height, area.height) << c.name;
                EXPECT_GE(shown.height, area.height * 9 / 10) << c.name;
            }
            EXPECT_TRUE(area.Contains(shown)) << c.name << ": " << shown.x << "," << shown.y << " " << shown.width
                                              << "x" << shown.height;
            if (opening == 0)
                first = dialog->GetSize();
            else
                EXPECT_EQ(dialog->GetSize(), first) << c.name << ": the second opening";
            dialog->Destroy();
            ASSERT_TRUE(runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); }));
        }
    }
    // A dialog of the toolkit's own class is raised as it shows.
    auto* plain = new PlainDialog(owner.frame, 12);
    plain->Show();
    ASSERT_TRUE(runLoopUntil([&] { return plain->IsShownOnScreen(); }));
    ASSERT_TRUE(testing_support::waitUntilPlaced(plain));
    EXPECT_EQ(contentFault(plain), "") << "plain dialog";
    plain->Destroy();
}

using BoxDriver = testing_support::ModalDriver<CustomDialog>;

// Steps that wait until the box holds the keyboard where it put it as it
// opened (no test's focus of its own), then type the key.
std::vector<BoxDriver::Step> typeInBox(int key) {
    return {[](CustomDialog* box) {
                if (testing_support::focusSettledIn(box)) return;
                // Without a window manager the box takes the keyboard once raised.
                box->Raise();
                BoxDriver::stayOnThisStep();
            },
            [key](CustomDialog*) { wxUIActionSimulator().Char(key); }};
}

TEST(DialogRulesInput, EveryBoxTakesReturnForItsDefaultEscapeForItsCancelAndSpaceForTheFocusedButton) {
    testing_support::ColourThemeMode dark(App::DarkColourTheme);
    Owner owner;
    const struct {
        const char* name;
        long style;
        int key;
        int answer;
    } cases[] = {
        {"OK alone, Return", wxOK | wxICON_ERROR, WXK_RETURN, wxID_OK},
        {"OK alone, Space", wxOK | wxICON_ERROR, WXK_SPACE, wxID_OK},
        {"OK alone, Escape", wxOK | wxICON_ERROR, WXK_ESCAPE, wxID_OK},
        {"Yes and No, Return", wxYES | wxNO | wxICON_QUESTION, WXK_RETURN, wxID_YES},
        {"Yes and No with No the default, Return", wxYES | wxNO | wxNO_DEFAULT | wxICON_QUESTION, WXK_RETURN, wxID_NO},
        {"OK and Cancel, Return", wxOK | wxCANCEL | wxICON_EXCLAMATION, WXK_RETURN, wxID_OK},
        {"OK and Cancel, Escape", wxOK | wxCANCEL | wxICON_EXCLAMATION, WXK_ESCAPE, wxID_CANCEL},
        {"OK and Cancel with Cancel the default, Return", wxOK | wxCANCEL | long(wxCANCEL_DEFAULT), WXK_RETURN,
         wxID_CANCEL},
    };
    for (const auto& c : cases) {
        BoxDriver driver(typeInBox(c.key));
        EXPECT_EQ(AppMessageBox(String("Could not load the file."), c.style, owner.frame), c.answer) << c.name;
    }
    // A box with details: the keyboard may be in the read-only text, and
    // Return and Escape still answer the box.
    for (int key : {WXK_RETURN, WXK_ESCAPE}) {
        BoxDriver driver(typeInBox(key));
        CustomDialogButton ok;
        ok.id = wxID_OK;
        EXPECT_EQ(AppDetailedMessageBox(String("The file has faults."), String("line 1: no header\nline 2: no data"),
                                        long(wxICON_ERROR), {ok}),
                  wxID_OK)
            << "detailed box, key " << key;
    }
}

}  // namespace
}  // namespace vorn::gui::wx

// The new-tab dialog with its icon pick, and the tab information whose
// formula enables and disables a tab as the calibration's values change.
#include "app/gui/workspace/AppTabInfo.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/NewTabDialog.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;

// The static local runs its lambda once per process, so each test can call this first, in any
// order or alone, and the resources are still registered a single time.
void registerPictures() {
    static const bool done = [] {
        gw::registerGuiResources(gw::resourceCollection());
        return true;
    }();
    (void)done;
}

// An icon without a source gives an empty string, so a missing picture shows up as a failed
// comparison instead of a call through a null source.
String iconName(const gw::Icon& icon) { return icon.hasSource() ? icon.source()->name() : String(); }

TEST(NewTabDialog, EnterAtOnceGivesAnUntitledTabWithTheWindowsIconAfterTheSelectedOne) {
    registerPictures();
    NewTabDialog dialog(nullptr);
    // ShowModal does not return until the dialog ends, so the steps are handed over beforehand and
    // run while it is open. The key goes to whichever window has the focus, which is why the focus
    // step comes first.
    ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) { d->nameEdit->SetFocus(); },
                                      [](NewTabDialog*) { wxUIActionSimulator().Char(WXK_RETURN); }});
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.name(), "Untitled");
    EXPECT_EQ(iconName(dialog.icon()), "windows.png");
    EXPECT_FALSE(dialog.insertBefore());
    EXPECT_EQ(iconName(dialog.label->image()->icon()), "tab.48x48.png") << "the large tab picture is shipped";
}

TEST(NewTabDialog, TheNameIsSelectedForTypingAndCancelEndsWithoutATab) {
    registerPictures();
    NewTabDialog dialog(nullptr);
    // Neither expectation accepts -1, so the test passes only if GetSelection writes both ends.
    long from = -1, to = -1;
    dialog.nameEdit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 8) << "all of \"Untitled\" is selected, so typing replaces it";
    ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) {
                                          // The rectangle is read inside the step, when the dialog
                                          // is on the screen, and in screen coordinates because
                                          // the simulator moves the real pointer.
                                          const wxRect r = d->cancelButton->GetScreenRect();
                                          wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                      },
                                      [](NewTabDialog*) { wxUIActionSimulator().MouseClick(); }});
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

TEST(NewTabDialog, APickedIconIsShownAndACancelledPickKeepsTheIcon) {
    registerPictures();
    NewTabDialog dialog(nullptr);
    // The dialog itself is shown without a modal loop; the drivers below act on the icon dialog
    // that pickIcon opens.
    dialog.Show();
    {
        // Each driver lives in its own block, so the cancelling steps are gone before the second
        // pick begins.
        ModalDriver<IconDialog> cancel({[](IconDialog* d) {
                                            const wxRect r = d->cancelButton()->GetScreenRect();
                                            wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                        },
                                        [](IconDialog*) { wxUIActionSimulator().MouseClick(); }});
        dialog.pickIcon();
    }
    EXPECT_EQ(iconName(dialog.icon()), "windows.png");
    {
        ModalDriver<IconDialog> pick({[](IconDialog* d) {
                                          d->select(IconDialogItem(IconDialogItem::Themed, String("lock")));
                                      },
                                      [](IconDialog* d) { d->accept(); }});
        dialog.pickIcon();
    }
    EXPECT_EQ(iconName(dialog.icon()), "lock.png");
    // The picked picture can differ in size from the earlier one, so the widget must take the size
    // of the new bitmap as rendered for that widget.
    EXPECT_EQ(dialog.iconWidget->GetMinSize(), dialog.icon().bitmap(dialog.iconWidget).GetSize());
}

// A tab control with one page in a frame.
struct Tabs {
    Tabs() {
        frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxDefaultPosition, wxSize(400, 300));
        control = new gw::TabControl(frame);
        pageWindow = new gw::Panel(control);
        control->addPage(pageWindow, gw::TabBarPage(String("Boost"), gw::Icon()));
        // The page handle is looked up from its window, which works only once addPage has made the
        // window a page.
        page = gw::TabPage::ofWindow(pageWindow);
        frame->Show();
    }
    // A top-level window is ended with Destroy rather than delete, so that events still queued for
    // it can finish. Its children, the control and the page window, go with it.
    ~Tabs() { frame->Destroy(); }
    wxFrame* frame;
    gw::TabControl* control;
    gw::Panel* pageWindow;
    gw::TabPage page;
};

// It adds nothing to its base; only its being a different type matters to the lookup.
class ForeignInfo : public gw::ClientTabInfo {};

TEST(AppTabInfo, RequireFindsTheSameInformationOrReplacesAnotherKind) {
    Tabs tabs;
    EXPECT_EQ(findAppTabInfo(tabs.control, tabs.page), nullptr);
    // The record is a local copy, so the foreign information reaches the tab only through
    // setPageInfo.
    gw::TabBarPage record = tabs.control->pageInfo(tabs.page);
    record.clientInfo = std::make_shared<ForeignInfo>();
    tabs.control->setPageInfo(tabs.page, record);
    EXPECT_EQ(findAppTabInfo(tabs.control, tabs.page), nullptr) << "another kind of information is not found";

    const auto first = RequireAppTabInfo(tabs.page, tabs.control);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tabs.control->pageInfo(tabs.page).clientInfo, first);
    EXPECT_EQ(tabs.control->pageInfo(tabs.page).label, "Boost") << "the rest of the record stays";
    // A second request must return the same object, since a replacement would lose a formula
    // already set on it.
    EXPECT_EQ(RequireAppTabInfo(tabs.page, tabs.control), first);
    EXPECT_EQ(findAppTabInfo(tabs.control, tabs.page), first);
}

// A definition with one option, switched off, its calibration and a session
// over them.
struct OptionSession : testing_support::OptionSession {
    // The name must match the one quoted in the test's formula, or the formula would not refer to
    // this option.
    OptionSession() : testing_support::OptionSession("Boost Enable", 0.0) {}
};

TEST(AppTabInfo, TheFormulaDisablesAndEnablesTheTabAsTheValueChanges) {
    OptionSession values;
    WorkPageHooks hooks;
    // The hook refers to the local session, so it has to be replaced before that goes out of
    // scope; the test ends by setting empty hooks.
    hooks.currentSession = [&values] { return values.session.get(); };
    setWorkPageHooks(hooks);
    Tabs tabs;
    // Setting a formula also gives the page its information, which is why the plain find below
    // succeeds without RequireAppTabInfo.
    setTabEnableFormula(tabs.control, tabs.page, String("option('Boost Enable')"));
    const auto info = findAppTabInfo(tabs.control, tabs.page);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->session(), values.session.get());
    EXPECT_FALSE(info->enabled()) << "the option is off";
    EXPECT_FALSE(tabs.pageWindow->IsEnabled());

    values.option->setReal(vorncom::Var(1.0));
    EXPECT_TRUE(info->enabled());
    EXPECT_TRUE(tabs.pageWindow->IsEnabled());
    values.option->setReal(vorncom::Var(0.0));
    EXPECT_FALSE(info->enabled());

    // Without a session the tab is enabled; the next session's values count.
    viewSessionSignal()(nullptr);
    EXPECT_TRUE(info->enabled());
    // The option is still 0 here, so attaching the session must evaluate the formula at once,
    // without waiting for a value to change.
    viewSessionSignal()(values.session.get());
    EXPECT_FALSE(info->enabled());
    // The session stays attached and the option stays off, so only the removal of the formula can
    // enable the tab.
    setTabEnableFormula(tabs.control, tabs.page, String());
    EXPECT_TRUE(info->enabled()) << "no formula: always enabled";
    setWorkPageHooks(WorkPageHooks());
}

}  // namespace
}  // namespace vorn

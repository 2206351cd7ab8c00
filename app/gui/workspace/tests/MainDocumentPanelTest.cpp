// The document area with a calibration open: tabs added through the new-tab
// dialog, renamed, locked, numbered, closed after the question, found by key,
// written, cleared and read back; and the tabs view it keeps them in, with
// nested views, enabling formulas and the archive's failures.
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppTabInfo.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/NewTabDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;

// A definition with one option, switched on, its calibration and a session
// over them.
struct OpenCalibration : testing_support::OptionSession {
    // The formulas in the tests name this option literally, as option('Boost Enable'), so the text
    // here and in those formulas must stay the same. The start value 1.0 makes such a formula
    // hold; tests set 0.0 later to see a tab disabled.
    OpenCalibration() : OptionSession("Boost Enable", 1.0) {}
};

// The main frame's share: a frame holding the panel, the page hooks with the
// session, and the status messages the panel shows.
struct Document {
    // The hooks are process-wide and their lambdas capture this, so only one Document may exist at
    // a time and it must not be copied. With withCalibration false the session hook still answers
    // a session; it is the panel alone that is given none.
    explicit Document(bool withCalibration = true) {
        WorkPageHooks hooks;
        hooks.currentSession = [this] { return values.session.get(); };
        setWorkPageHooks(hooks);
        MainDocumentHooks documentHooks;
        documentHooks.statusMessage = [this](const String& text) { statusMessages.push_back(text); };
        setMainDocumentHooks(documentHooks);
        frame = new wxFrame(nullptr, wxID_ANY, "document", wxPoint(40, 40), wxSize(900, 640));
        panel = new MainDocumentPanel(frame);
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(panel, 1, wxEXPAND);
        frame->SetSizer(fill);
        if (withCalibration) panel->setSession(values.session.get());
        // Connected after setSession, so changes counts what happens from here on and not what
        // opening the calibration caused. Tests that check it take the value before a step and
        // expect a difference.
        panel->tabsChanged.connect([this] { ++changes; }, panel);
        frame->Show();
        frame->Layout();
    }
    // The frame goes first, while the hooks and the session still exist, because the panel and its
    // pages may ask for them as they are destroyed. The layout lock and the hooks are reset
    // afterwards, since they would otherwise reach into the next test with a dangling this.
    ~Document() {
        testing_support::destroyAndWait(frame);
        setApplicationLayoutLocked(false);
        setWorkPageHooks(WorkPageHooks());
        setMainDocumentHooks(MainDocumentHooks());
        setTabsViewHooks(TabsViewHooks());
    }
    // Asks the panel for the plain titles in tab order. The sidebar's numbering such as "1: " is
    // not part of them; shownText gives that form.
    std::vector<String> titles() const {
        std::vector<String> out;
        for (int i = 0; i < panel->tabCount(); ++i) out.push_back(panel->tabTitle(panel->tabAt(i)));
        return out;
    }
    // Gives null when the tab's window is not a WorkPage, for example for a scripted view. The
    // tests use the result directly only at indexes where they put a work page.
    WorkPage* page(int index) const { return dynamic_cast<WorkPage*>(panel->tabAt(index).window()); }
    // Reads the sidebar's model, so the result is what the user sees for that role: DisplayRole
    // gives the numbered label and ToolTipRole the text with its shortcut.
    String shownText(int index, int role) const {
        gw::TabSidebarItemModel* model = panel->tabsView()->model();
        return model->text(model->index(index, 0, ModelIndex()), role);
    }

    // Members are destroyed after the destructor's body has run, so the session in values outlives
    // the frame and the panel that use it.
    OpenCalibration values;
    wxFrame* frame;
    MainDocumentPanel* panel;
    std::vector<String> statusMessages;
    int changes = 0;
};

// A view class of the layouts; it notes whether the document area showed
// its loading overlay while the view was made.
class ScriptedView : public AppViewPanel {
public:
    // The check is made in the constructor because the overlay is already gone when readTabs
    // returns; a test looking afterwards could not tell whether it had been up.
    explicit ScriptedView(wxWindow* parent) : AppViewPanel(parent, "ScriptedView") {
        if (MainDocumentPanel* panel = MainDocumentPanel::instance())
            madeUnderOverlay = panel->isLoadingOverlayShown() && !panel->IsShown();
    }
    bool madeUnderOverlay = false;
};

}  // namespace
// Without this registration a written layout holding a ScriptedView could not be read back:
// creating the view by its class name would fail as it does for "NoSuchView" in the test of
// unknown classes.
CALVIX_REGISTER(registerView(typeid(ScriptedView), "DocumentTestView", [](wxWindow* p) { return new ScriptedView(p); }))
namespace {

// An icon without a source gives an empty string, so a missing icon fails a comparison with a file
// name instead of dereferencing null.
String iconName(const gw::Icon& icon) { return icon.hasSource() ? icon.source()->name() : String(); }

// Steps that click the button of that id in the running dialog.
template <class D>
std::vector<typename ModalDriver<D>::Step> clickButton(int id) {
    return ModalDriver<D>::clickId(id);
}

// The text edit of a text prompt.
gw::TextEdit* promptEdit(wxWindow* dialog) {
    // Looks at direct children only and takes the first text edit, which is enough for a prompt
    // with one field. Null means none was found, and the callers use the result without asking.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* edit = dynamic_cast<gw::TextEdit*>(child)) return edit;
    return nullptr;
}

class LogLines : public logging::LoggerPolicy {
public:
    explicit LogLines(std::vector<std::string>& lines) : m_lines(lines) {}
    // Lines are stored at once, which is why flush has nothing to do.
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    // A reference, not a copy: the vector must outlive the installed logger. The test that uses it
    // therefore uninstalls the logger before the vector goes out of scope.
    std::vector<std::string>& m_lines;
};

// ---- adding ----

TEST(MainDocumentPanel, NothingIsAddedWithoutACalibrationAndEnsureTabMakesOneUntitledPage) {
    {
        // Kept in its own block so that this fixture is destroyed, and its hooks are cleared,
        // before the second one installs its own.
        Document closed(false);
        EXPECT_FALSE(closed.panel->hasCalibration());
        EXPECT_EQ(closed.panel->addWorkPage(String("Fuel")), nullptr);
        EXPECT_EQ(closed.panel->newTab(true), nullptr) << "no dialog is shown without a calibration";
        // ensureTab returns the number of tabs there were before the call, not the number after
        // it. Here the 0 goes with no tab being made; below, the first call also returns 0 but
        // leaves one tab, and the second returns 1.
        EXPECT_EQ(closed.panel->ensureTab(), 0);
        EXPECT_EQ(closed.panel->tabCount(), 0);
    }

    Document open;
    EXPECT_TRUE(open.panel->hasCalibration());
    EXPECT_EQ(open.panel->ensureTab(), 0) << "the count before";
    ASSERT_EQ(open.titles(), std::vector<String>{String("Untitled")});
    EXPECT_EQ(iconName(open.panel->tabIcon(open.panel->tabAt(0))), "windows.png");
    EXPECT_EQ(open.panel->ensureTab(), 1);
    EXPECT_EQ(open.panel->tabCount(), 1) << "a second call adds nothing";
    // The sidebar's height is 200 pixels at 100 percent scaling, so 300 at 150 percent. The next
    // check finds the maximum equal to the minimum, which fixes the height whatever room the frame
    // has.
    EXPECT_EQ(open.panel->bottomSidebar()->GetMinSize().y, 200 * gw::dpiScalePercent(open.panel) / 100);
    EXPECT_EQ(open.panel->bottomSidebar()->GetMaxSize().y, open.panel->bottomSidebar()->GetMinSize().y);
}

// The focus decides which page the page commands (View > Add, paste) reach:
// a sidebar holding it takes them. The bottom sidebar is made before any
// page, so it is the first window of the area that takes the focus.
TEST(MainDocumentPanel, TheShownPageTakesTheFocusAndTheAreaGivesItsFocusToTheCurrentPage) {
    Document doc;
    doc.frame->Raise();
    WorkPage* first = doc.panel->addWorkPage(String("First"));
    ASSERT_NE(first, nullptr);
    // A window has to be on the screen before it can take the keyboard focus, so the loop runs
    // until the page is really shown. Without the wait the focus checks would depend on timing.
    testing_support::runLoopUntil([&] { return first->IsShownOnScreen(); });

    // A page added while the focus is in the bottom sidebar.
    doc.panel->bottomSidebar()->SetFocus();
    // Fixes the starting point: while the sidebar holds the focus, currentWorkPage answers the
    // sidebar. If that did not hold, the check after adding the second page would prove nothing.
    ASSERT_EQ(doc.panel->currentWorkPage(), doc.panel->bottomSidebar()) << "the sidebar had the focus";
    WorkPage* second = doc.panel->addWorkPage(String("Second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(doc.panel->currentWorkPage(), second) << "the new page is where the commands go";
    // IsDescendant asks whether its argument lies inside second, so the focus may be on the page
    // itself or on a control within it. A null focus gives false.
    EXPECT_TRUE(second->IsDescendant(wxWindow::FindFocus()) || wxWindow::FindFocus() == second);
    EXPECT_TRUE(doc.panel->selectTab(MainDocumentPanel::TabPage::ofWindow(first)));
    EXPECT_EQ(doc.panel->currentWorkPage(), first) << "a tab selected again takes the focus too";

    // The focused window goes, leaving the focus nowhere, and the area is
    // given the focus as a whole, as a frame's restoration does.
    auto* passing = new gw::TextEdit(doc.frame, String());
    passing->SetFocus();
    // The edit must really have the focus before it is destroyed, otherwise destroying it would
    // not leave the focus nowhere and the next step would test another case.
    ASSERT_EQ(wxWindow::FindFocus(), passing);
    testing_support::destroyAndWait(passing);
    doc.panel->SetFocus();
    EXPECT_EQ(doc.panel->currentWorkPage(), first) << "the current page, not the sidebar, has the focus";
    wxWindow* focus = wxWindow::FindFocus();
    // Here a control inside the page is accepted as well as the page itself. The following check
    // excludes the bottom sidebar separately, as it is the window the focus would reach first by
    // creation order.
    EXPECT_TRUE(focus == first || first->IsDescendant(focus));
    EXPECT_FALSE(focus && doc.panel->bottomSidebar()->IsDescendant(focus));

    // The keys of another window stay where they are.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(60, 60), wxSize(300, 200));
    auto* edit = new gw::TextEdit(other, String());
    other->Show();
    edit->SetFocus();
    // A precondition again: the focus must be in the other frame before the page is added, so that
    // finding it there afterwards means it was left alone.
    ASSERT_EQ(wxWindow::FindFocus(), edit);
    WorkPage* third = doc.panel->addWorkPage(String("Third"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(wxWindow::FindFocus(), edit) << "a page added from a script leaves another window's keys alone";
    testing_support::destroyAndWait(other);
}

TEST(MainDocumentPanel, NewTabThroughTheDialogIsTrimmedAndGoesBeforeTheSelectedTab) {
    Document doc;
    for (const char* title : {"A", "B", "C"}) doc.panel->addWorkPage(String(title));
    // With C selected at index 2, "insert before" has to put the new tab at 2 and push C to 3. The
    // last tab is chosen so that inserting before it and appending give different orders.
    ASSERT_TRUE(doc.panel->selectTabIndex(2));
    std::vector<std::string> lines;
    logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<LogLines>(lines)));
    WorkPage* added = nullptr;
    {
        // newTab runs the dialog modally and returns only when it has closed, so the driver must
        // exist before the call. The first step fills the fields and moves the pointer to the
        // middle of the OK button; the click is a step of its own, so that the toolkit can handle
        // the move before the press arrives.
        ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) {
                                              d->nameEdit->SetValue("  Spark  ");
                                              d->insertBeforeCheck->SetValue(true);
                                              const wxRect r = d->okButton->GetScreenRect();
                                              wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                          },
                                          [](NewTabDialog*) { wxUIActionSimulator().MouseClick(); }});
        added = doc.panel->newTab(true);
    }
    // The logger writes into the local vector, so it is taken out as soon as the dialog's work is
    // done, before the lines are read and long before the vector ends.
    logging::Logger::install(nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(doc.titles(), (std::vector<String>{String("A"), String("B"), String("Spark"), String("C")}));
    EXPECT_EQ(doc.panel->currentTabIndex(), 2);
    EXPECT_EQ(doc.panel->currentTab().window(), added);
    EXPECT_EQ(String(added->GetLabel()), "Spark") << "the page carries its title";
    ASSERT_FALSE(doc.statusMessages.empty());
    EXPECT_EQ(doc.statusMessages.back(), "Tab Selected: Spark");
    bool logged = false;
    // A substring is looked for, since a log line may carry more than the message itself.
    for (const std::string& line : lines) logged = logged || line.find("Tab Selected: Spark") != std::string::npos;
    EXPECT_TRUE(logged);

    // Cancel adds nothing; blanks only make "Untitled" at the end.
    {
        ModalDriver<NewTabDialog> driver(clickButton<NewTabDialog>(wxID_CANCEL));
        EXPECT_EQ(doc.panel->newTab(true), nullptr);
    }
    EXPECT_EQ(doc.panel->tabCount(), 4);
    {
        ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) {
                                              d->nameEdit->SetValue("   ");
                                              const wxRect r = d->okButton->GetScreenRect();
                                              wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                          },
                                          [](NewTabDialog*) { wxUIActionSimulator().MouseClick(); }});
        // The argument decides whether the new tab becomes the current one. With false the
        // selection stays at index 2, although the page is made and returned. The name of three
        // blanks is empty once trimmed, and an empty name becomes "Untitled".
        ASSERT_NE(doc.panel->newTab(false), nullptr);
    }
    EXPECT_EQ(doc.titles().back(), "Untitled");
    EXPECT_EQ(doc.panel->currentTabIndex(), 2) << "not selected";
}

// ---- renaming, locking, numbering ----

TEST(MainDocumentPanel, RenameKeepsTheTextAsEnteredAndAnEmptyTextChangesNothing) {
    Document doc;
    doc.panel->addWorkPage(String("Fuel"));
    // The handle names the page and not its position or title, so it stays usable through both
    // renames below.
    const gw::TabPage page = doc.panel->tabAt(0);
    // Adding the page may have counted as a change already, so the test compares with the count at
    // this point.
    const int before = doc.changes;
    {
        // Text, pointer move and click are three steps for the same reason as in the new-tab
        // dialog: each is handled by the event loop before the next one starts.
        ModalDriver<gw::Dialog> driver({[](gw::Dialog* d) { promptEdit(d)->SetValue("  Boost  "); },
                                        [](gw::Dialog* d) {
                                            const wxRect r = d->FindWindow(wxID_OK)->GetScreenRect();
                                            wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                        },
                                        [](gw::Dialog*) { wxUIActionSimulator().MouseClick(); }});
        doc.panel->renameTab(page);
    }
    EXPECT_EQ(doc.panel->tabTitle(page), "  Boost  ") << "not trimmed";
    EXPECT_EQ(String(page.window()->GetLabel()), "  Boost  ");
    EXPECT_EQ(doc.changes, before + 1);
    {
        ModalDriver<gw::Dialog> driver({[](gw::Dialog* d) { promptEdit(d)->SetValue(""); },
                                        [](gw::Dialog* d) {
                                            const wxRect r = d->FindWindow(wxID_OK)->GetScreenRect();
                                            wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                        },
                                        [](gw::Dialog*) { wxUIActionSimulator().MouseClick(); }});
        doc.panel->renameTab(page);
    }
    EXPECT_EQ(doc.panel->tabTitle(page), "  Boost  ");
    EXPECT_EQ(doc.changes, before + 1) << "an empty text is no edit";
}

// The labels of a menu's entries, "-" for separators, "Label>" for submenus
// followed by the submenu's entries in brackets; disabled entries end in "~".
std::string menuText(wxMenu& menu) {
    // A "~" comes before the bracket, so a disabled submenu reads "Label~>[...]". For example, an
    // entry, a separator and a submenu with one entry give "New Tab|-|Current Tab>[Lock layout
    // (this tab)]". Labels are taken without mnemonics and shortcuts.
    std::string out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (!out.empty()) out += "|";
        if (item->IsSeparator()) {
            out += "-";
            continue;
        }
        out += std::string(item->GetItemLabelText().utf8_str());
        if (!item->IsEnabled()) out += "~";
        // The submenu is rendered by the same function, so deeper levels are written in brackets
        // within brackets.
        if (wxMenu* sub = item->GetSubMenu()) out += ">[" + menuText(*sub) + "]";
    }
    return out;
}

// Searches depth first. Within one menu the first entry with the label decides, so the answer is
// false both when the label is missing and when its state is not the one asked for. Asking with
// enabled false therefore demands that the entry is there and greyed out.
bool menuHas(wxMenu& menu, const std::string& label, bool enabled) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (std::string(item->GetItemLabelText().utf8_str()) == label) return item->IsEnabled() == enabled;
        if (wxMenu* sub = item->GetSubMenu(); sub && menuHas(*sub, label, enabled)) return true;
    }
    return false;
}

TEST(MainDocumentPanel, LockingReachesEveryPageNestedAndBottomAndKeepsEachPagesOwnLock) {
    Document doc;
    WorkPage* plain = doc.panel->addWorkPage(String("Plain"));
    WorkPage* ownLock = doc.panel->addWorkPage(String("Own lock"));
    ownLock->setLayoutLocked(true);
    // A nested tabs view is a sizer and not a window, hence ofSizer for its tab. A sizer cannot be
    // a window's parent, so the inner page is made a child of the view's containing window and
    // then put in with insertTab, where -1 means at the end.
    TabsView* nested = TabsView::createNested(doc.panel->tabsView());
    doc.panel->showPage(gw::TabPage::ofSizer(nested), String("Nested"), gw::Icon());
    auto* inner = new WorkPage(nested->containingWindow());
    nested->insertTab(gw::TabSidebarItem(String("Inner"), gw::Icon()), -1, gw::TabPage::ofWindow(inner));
    WorkPage* bottom = doc.panel->bottomSidebar();

    doc.panel->setLocked(true);
    EXPECT_TRUE(doc.panel->isLocked());
    for (WorkPage* page : {plain, ownLock, inner, bottom}) {
        EXPECT_TRUE(page->isLayoutLocked());
        EXPECT_FALSE(page->dockArea().dragDockingAllowed()) << "the area follows the lock";
        EXPECT_FALSE(page->dockArea().resizeAllowed());
        gw::MenuPopup menu;
        page->addPageMenuItems(menu, MenuStyleOwn, nullptr);
        // Which of the two labels appears depends on the page's state, and that is not the point
        // here. What matters is that the entry is present and disabled.
        EXPECT_TRUE(menuHas(menu, "Enable stretchable layout", false) || menuHas(menu, "Disable stretchable layout", false))
            << menuText(menu);
        EXPECT_TRUE(menuHas(menu, "Lock layout (this tab)", false) || menuHas(menu, "Unlock layout (this tab)", false))
            << "a page's own lock cannot be changed under the lock of all tabs: " << menuText(menu);
    }
    // Lifting the lock of all tabs must give back each page's earlier state. That works only if
    // the two locks are kept apart: ownLock was locked before and stays so, the others become
    // free.
    doc.panel->setLocked(false);
    EXPECT_FALSE(plain->isLayoutLocked());
    EXPECT_TRUE(plain->dockArea().dragDockingAllowed());
    EXPECT_FALSE(inner->isLayoutLocked());
    EXPECT_TRUE(ownLock->isLayoutLocked()) << "its own lock stays";
    EXPECT_FALSE(ownLock->dockArea().dragDockingAllowed());
}

TEST(MainDocumentPanel, TheFirstTenTabsShowTheirNumberTheTenthZero) {
    Document doc;
    // Eleven tabs, so that index 10 is the first one beyond the ten keys.
    for (int i = 1; i <= 11; ++i) doc.panel->addWorkPage(String(String::Format("P%d", i)));
    struct Case {
        int index;
        const char* label;
        const char* toolTip;
    };
    // The digit is the position counted from one, modulo ten: index 8 gives 9, index 9 gives 10
    // and so 0, and index 10 gets no digit and no shortcut.
    const Case cases[] = {{0, "1: P1", "P1 (Ctrl-1)"}, {8, "9: P9", "P9 (Ctrl-9)"}, {9, "0: P10", "P10 (Ctrl-0)"},
                          {10, "P11", "P11"}};
    for (const Case& c : cases) {
        EXPECT_EQ(doc.shownText(c.index, DisplayRole), c.label);
        EXPECT_EQ(doc.shownText(c.index, ToolTipRole), c.toolTip);
        // Takes the title back out of the label: "0: P10" gives "P10". A label without a blank,
        // such as "P11", comes back whole.
        EXPECT_EQ(doc.panel->tabTitle(doc.panel->tabAt(c.index)), String(c.label).AfterLast(' '))
            << "the title itself has no number";
    }
    // A page's own tool tip stands in for the title; numbers follow moves.
    doc.page(0)->SetToolTip("Fuel tables");
    EXPECT_EQ(doc.shownText(0, ToolTipRole), "Fuel tables (Ctrl-1)");
    int before = doc.changes;
    // Puts P11 before the first tab, so every other tab moves down by one. P10 lands at index 10
    // and loses its number, as numbers belong to positions and not to tabs.
    doc.panel->tabsView()->moveTabs({doc.panel->tabAt(10)}, doc.panel->tabAt(0));
    EXPECT_EQ(doc.shownText(0, DisplayRole), "1: P11");
    EXPECT_EQ(doc.shownText(10, DisplayRole), "P10");
    EXPECT_EQ(doc.changes, before + 1) << "a move is one change";
    // The sidebar's drag moves the model's rows itself.
    before = doc.changes;
    gw::TabSidebarItemModel* model = doc.panel->tabsView()->model();
    // The target row counts in the order before the move. Row 0 moved to 3 goes between the old
    // rows 2 and 3, and once it has left its own place that is index 2: P11, P1, P2 becomes P1,
    // P2, P11.
    model->moveRows(ModelSelection(model->index(0, 0, ModelIndex())), 3);
    EXPECT_EQ(doc.titles()[2], "P11");
    EXPECT_EQ(doc.changes, before + 1) << "a dragged tab changes the layout";
    before = doc.changes;
    model->notifyAllChanged();
    // The model sends notices of several kinds, and counting this one would mark a layout as
    // edited when its rows are merely drawn again.
    EXPECT_EQ(doc.changes, before) << "a repaint notice is no change";
}

TEST(MainDocumentPanel, TheIconComesFromTheIconDialogAndTheFormulaFromTheFormulaEditor) {
    Document doc;
    doc.panel->addWorkPage(String("Fuel"));
    const gw::TabPage page = doc.panel->tabAt(0);
    int before = doc.changes;
    {
        ModalDriver<IconDialog> cancel({[](IconDialog* d) {
                                            const wxRect r = d->cancelButton()->GetScreenRect();
                                            wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                        },
                                        [](IconDialog*) { wxUIActionSimulator().MouseClick(); }});
        doc.panel->selectTabIcon(page);
    }
    EXPECT_EQ(iconName(doc.panel->tabIcon(page)), "windows.png");
    EXPECT_EQ(doc.changes, before) << "a cancelled pick is no edit";
    {
        // The item is chosen and the dialog accepted by direct calls, as this part is about what
        // the panel does with the result. The cancelled case above goes through the real button.
        ModalDriver<IconDialog> pick({[](IconDialog* d) {
                                          d->select(IconDialogItem(IconDialogItem::Themed, String("lock")));
                                      },
                                      [](IconDialog* d) { d->accept(); }});
        doc.panel->selectTabIcon(page);
    }
    EXPECT_EQ(iconName(doc.panel->tabIcon(page)), "lock.png");
    EXPECT_EQ(doc.changes, before + 1);

    // The formula editor is the application's; here one that answers at once.
    std::vector<String> shown;
    // The return value tells whether the text was accepted. On the first call the text is empty,
    // so the stub fills in the formula and accepts. On the second it finds that formula and
    // returns false, which stands for Cancel.
    setTabsViewHooks({[&shown](wxWindow*, const String& title, Session* session, String& text) {
                          shown.push_back(title + "|" + text + "|" + (session ? "session" : "none"));
                          if (text.empty()) {
                              text = String("option('Boost Enable')");
                              return true;
                          }
                          return false;
                      },
                      nullptr});
    before = doc.changes;
    doc.panel->selectTabEnableIf(page);
    doc.panel->selectTabEnableIf(page);
    // Each entry is title, text and session joined by "|". The empty middle of the first one shows
    // that a tab without a formula starts the editor with an empty text.
    EXPECT_EQ(shown, (std::vector<String>{String("Enable If...||session"),
                                          String("Enable If...|option('Boost Enable')|session")}))
        << "the second edit starts from the first one's text";
    EXPECT_EQ(doc.changes, before + 1) << "a cancelled edit is no edit";
    EXPECT_TRUE(page.window()->IsEnabled());
    // No call to the panel follows: changing the option's value is enough for the formula to be
    // worked out again and the page disabled.
    doc.values.option->setReal(vorncom::Var(0.0));
    EXPECT_FALSE(page.window()->IsEnabled()) << "the accepted formula runs on the calibration's values";
}

// The window's pixels on the screen as an image.
wxImage screenImage(wxWindow* window) {
    testing_support::ScreenPixels pixels(window);
    const wxImage image = pixels.image();
    return image;
}

TEST(MainDocumentPanel, TenTabsOnTheScreen) {
    using namespace std::chrono_literals;
    Document doc;
    for (int i = 1; i <= 10; ++i) doc.panel->addWorkPage(String(String::Format("Page %d", i)));
    doc.panel->selectTabIndex(9);
    gw::TabSidebar* bar = doc.panel->tabsView()->sidebar();
    // The sidebar is expanded and laid out first and the frame after it, so that the frame
    // arranges its content around the wider sidebar.
    bar->setExpanded(true);
    bar->updateLayout();
    doc.frame->Layout();
    // Wait until the sidebar's rows are drawn: more than one colour in its
    // column. The toolkit's events run between reads, which come at most
    // every 50 ms, so that GTK gets to its redraw.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Set one second back so that the first read need not wait for the 50 ms interval.
    auto last = std::chrono::steady_clock::now() - 1s;
    bool drawn = false;
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        // With true a yield within a yield returns quietly instead of raising an assertion.
        wxTheApp->Yield(true);
        if (std::chrono::steady_clock::now() - last < 50ms) continue;
        // The strip is 60 by 300 pixels from the sidebar's top left corner. Every second pixel in
        // both directions is compared with the one at (2, 2), which makes 150 rows of 30 points,
        // 4500 in all. More than 200 differing points count as drawn rows; an evenly filled strip
        // gives none.
        testing_support::ScreenPixels column(wxRect(bar->GetScreenPosition(), wxSize(60, 300)));
        const wxColour first = column.at(2, 2);
        int differing = 0;
        for (int y = 0; y < 300 && differing <= 200; y += 2)
            for (int x = 0; x < 60; x += 2)
                if (column.at(x, y) != first) ++differing;
        // Taken after the comparison, so that a slow read does not use up the pause in which the
        // toolkit can redraw.
        last = std::chrono::steady_clock::now();
        drawn = differing > 200;
    }
    // The picture is saved before the check on drawn, so a run that timed out still leaves an
    // image showing what was on the screen.
    const wxImage shot = screenImage(doc.frame);
    std::filesystem::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);
    shot.SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/document-panel-ten-tabs.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(drawn) << "the sidebar shows its tabs";
    EXPECT_EQ(doc.shownText(9, DisplayRole), "0: Page 10");
}

// ---- the menu, closing, finding ----

TEST(MainDocumentPanel, TheTabBarMenuHasTheTabCommandsThenTheCurrentTabsOwnEntries) {
    Document doc;
    {
        gw::MenuPopup menu;
        doc.panel->fillTabBarContextMenu(menu, nullptr);
        EXPECT_EQ(menuText(menu),
                  "New Tab|New Tabs View|Rename Tab~|Select Tab Icon~|Enable If...~|-|Close Tab~|-")
            << "no current tab: no submenu and the tab entries disabled";
    }
    doc.panel->addWorkPage(String("Fuel"));
    // The editor is installed before the menu is filled, so that "Enable If..." has something to
    // open. Its answer does not matter, because no entry is chosen here.
    setTabsViewHooks({[](wxWindow*, const String&, Session*, String&) { return false; }, nullptr});
    gw::MenuPopup menu;
    doc.panel->fillTabBarContextMenu(menu, nullptr);
    const std::string text = menuText(menu);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. What follows the open bracket are the page's own entries, which may grow without
    // breaking it.
    EXPECT_EQ(text.rfind("New Tab|New Tabs View|Rename Tab|Select Tab Icon|Enable If...|-|Close Tab|-|Current Tab>[", 0),
              0u)
        << text;
    EXPECT_NE(text.find("Lock layout (this tab)"), std::string::npos) << "the page's own entries: " << text;
}

TEST(MainDocumentPanel, CloseAsksFirstAndTheLastTabClosedLeavesAnUntitledOne) {
    Document doc;
    doc.panel->addWorkPage(String("Fuel"));
    doc.panel->addWorkPage(String("Spark"));
    {
        // closeCurrentTab asks through a modal dialog, so a driver has to be ready to answer it.
        // Spark is current, being the page added last.
        ModalDriver<wxDialog> driver(clickButton<wxDialog>(wxID_CANCEL));
        doc.panel->closeCurrentTab();
    }
    EXPECT_EQ(doc.titles(), (std::vector<String>{String("Fuel"), String("Spark")}));
    {
        ModalDriver<wxDialog> driver(clickButton<wxDialog>(wxID_OK));
        doc.panel->closeCurrentTab();
    }
    EXPECT_EQ(doc.titles(), std::vector<String>{String("Fuel")});
    EXPECT_EQ(doc.panel->currentTabIndex(), 0) << "the tab before the closed last one is current";
    // closeTab does not ask: no driver is running here, and a question would leave the test
    // waiting for an answer. The untitled page comes after the last real one has gone, so the
    // document area is not left empty.
    doc.panel->closeTab(doc.panel->tabAt(0));
    EXPECT_EQ(doc.titles(), std::vector<String>{String("Untitled")});
}

TEST(MainDocumentPanel, FindTabTakesANumberThenAViewsScriptIdBeforeATitle) {
    Document doc;
    doc.panel->addWorkPage(String("boost"));
    auto* view = new ScriptedView(doc.panel);
    // The script id is deliberately the same as the other tab's title. That tab comes first, so a
    // search by title, or one going tab by tab, would find it instead of the view.
    view->setScriptId("boost");
    doc.panel->showPage(gw::TabPage::ofWindow(view), String("Boost View"), gw::Icon());
    EXPECT_EQ(doc.panel->findTab(Variant(String("boost"))).window(), view);
    // An integer is taken as a position counted from zero, and an empty Variant, as below, stands
    // for the current tab.
    EXPECT_EQ(doc.panel->findTab(Variant(int32_t(0))), doc.panel->tabAt(0));
    EXPECT_EQ(doc.panel->findTab(Variant()), doc.panel->currentTab());
    EXPECT_EQ(doc.panel->currentTab().window(), view) << "a shown page is selected";
    // The title passed here is not applied: for a page already held, showPage does no more than
    // select it.
    doc.panel->showPage(doc.panel->tabAt(0), String("ignored"), gw::Icon());
    EXPECT_EQ(doc.panel->currentTabIndex(), 0) << "a page already held is selected, not added";
    EXPECT_EQ(doc.panel->tabCount(), 2);
}

TEST(MainDocumentPanel, LayoutsNamingTheDocumentAreaGetTheOnePanelMovedUnderTheirParent) {
    Document doc;
    EXPECT_EQ(MainDocumentPanel::instance(), doc.panel);
    auto* other = new wxPanel(doc.frame);
    // Asking the registry for the class by name does not construct anything here but gives the
    // existing panel a new parent. A layout can therefore place the document area anywhere and
    // keep its tabs.
    wxWindow* made = ViewRegistry::instance().create(String("MainDocumentPanel"), static_cast<wxWindow*>(other));
    EXPECT_EQ(made, doc.panel) << "never a second panel";
    EXPECT_EQ(doc.panel->GetParent(), other);
    // The old sizer belongs to the frame. If it still listed the panel, it would go on positioning
    // a window that is no longer the frame's child.
    EXPECT_EQ(doc.panel->GetContainingSizer(), nullptr) << "taken out of the sizer that held it";
    EXPECT_EQ(ViewRegistry::instance().create(String("MainDocumentPanel"), static_cast<wxWindow*>(other)), doc.panel);
    EXPECT_EQ(ViewRegistry::instance().classNameForWriting(*doc.panel), "MainDocumentPanel");
}

// ---- layouts ----

String writeLayout(MainDocumentPanel& panel) {
    ArchiveXmlDoc doc(Archive::Save);
    {
        // The element lasts as long as this object, so the block must end before the text is
        // taken; otherwise the layout element would still be open in toString.
        ArchiveElement layout(doc, L"layout");
        panel.writeTabs(doc);
    }
    String text;
    doc.toString(text);
    return text;
}

void readLayout(MainDocumentPanel& panel, const String& xml) {
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(xml.utf8_str()));
    // ASSERT_TRUE needs a function returning void and leaves only this helper, so a caller goes on
    // after a failure with whatever tabs the panel has. Exceptions from readTabs pass through to
    // the caller.
    ASSERT_TRUE(doc.openChild(L"layout"));
    panel.readTabs(doc);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after each hit, so overlapping hits count: "aa" occurs
    // twice in "aaa". The callers pass an opening such as "<workpage" without its end, which
    // matches with or without attributes and does not match closing tags.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(MainDocumentPanel, WrittenTabsClearedAndReadBackWriteTheSameLayout) {
    Document doc;
    WorkPage* fuel = doc.panel->addWorkPage(String("Fuel"));
    fuel->setScript(String("kept();"));
    fuel->setLayoutLocked(true);
    doc.panel->addWorkPage(String("Spark"), gw::findThemedPng(String("lock.png")), false, false);
    TabsView* nested = TabsView::createNested(doc.panel->tabsView());
    doc.panel->showPage(gw::TabPage::ofSizer(nested), String("Nested"), gw::Icon());
    for (const char* title : {"Inner A", "Inner B"}) {
        auto* inner = new WorkPage(nested->containingWindow());
        nested->insertTab(gw::TabSidebarItem(String(title), gw::Icon()), -1, gw::TabPage::ofWindow(inner));
    }
    // The nested view gets a current tab other than its first, so that the read shows whether the
    // selection was restored or is merely a default.
    nested->selectIndex(1);
    auto* panelView = new ScriptedView(doc.panel);
    panelView->setScriptId("compare");
    doc.panel->showPage(gw::TabPage::ofWindow(panelView), String("Compare"), gw::Icon());
    // One tab gets a real formula and another an empty one, so the count of one enable_if element
    // below shows that the empty one was left out.
    setTabEnableFormula(doc.panel->tabsView(), doc.panel->tabAt(1), String("option('Boost Enable')"));
    setTabEnableFormula(doc.panel->tabsView(), doc.panel->tabAt(0), String());
    doc.panel->selectTabIndex(1);

    const String first = writeLayout(*doc.panel);
    const std::string xml(first.utf8_str());
    EXPECT_EQ(occurrences(xml, "<current_tab"), 2u) << "one in the document, one in the nested view: " << xml;
    EXPECT_EQ(occurrences(xml, "<enable_if"), 1u) << "an empty formula writes nothing: " << xml;
    // The four are Fuel, Spark, Inner A and Inner B. The nested view, the scripted view and the
    // bottom sidebar are written under other elements.
    EXPECT_EQ(occurrences(xml, "<workpage"), 4u) << xml;
    EXPECT_NE(xml.find("sidebar-bottom"), std::string::npos);
    EXPECT_NE(xml.find("<tabs"), std::string::npos);

    // Unlike closing the last tab, clearing puts no untitled page in, so the read starts from
    // nothing. From here on the pages are fetched anew from the panel, because the pointers taken
    // above belong to the cleared tabs.
    doc.panel->clearTabs();
    EXPECT_EQ(doc.panel->tabCount(), 0);
    readLayout(*doc.panel, first);
    ASSERT_EQ(doc.titles(),
              (std::vector<String>{String("Fuel"), String("Spark"), String("Nested"), String("Compare")}));
    auto* readView = dynamic_cast<ScriptedView*>(doc.panel->tabAt(3).window());
    ASSERT_NE(readView, nullptr) << "a view page comes back by its class name";
    EXPECT_EQ(readView->scriptId(), "compare");
    EXPECT_TRUE(readView->madeUnderOverlay) << "the overlay covers the read";
    EXPECT_FALSE(doc.panel->isLoadingOverlayShown());
    EXPECT_TRUE(doc.panel->IsShown());
    EXPECT_EQ(doc.panel->findTab(Variant(String("compare"))).window(), readView);

    EXPECT_EQ(doc.panel->currentTabIndex(), 1) << "the tab written as current";
    EXPECT_FALSE(doc.page(0)->IsShown()) << "every other page is hidden";
    // This asks for the page's own lock, which the layout stores, and not for the lock of all
    // tabs.
    EXPECT_TRUE(doc.page(0)->isTabLayoutLocked());
    EXPECT_EQ(doc.page(0)->script(), "kept();");
    EXPECT_EQ(iconName(doc.panel->tabIcon(doc.panel->tabAt(1))), "lock.png");
    auto* readNested = dynamic_cast<TabsView*>(doc.panel->tabAt(2).sizer());
    ASSERT_NE(readNested, nullptr);
    EXPECT_EQ(readNested->currentIndex(), 1);
    const auto info = findAppTabInfo(doc.panel->tabsView(), doc.panel->tabAt(1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->formulaText(), "option('Boost Enable')");
    // Writing again must give the same text to the letter. This catches what the single checks
    // above do not name, such as an element left out on reading or a changed order.
    EXPECT_EQ(std::string(writeLayout(*doc.panel).utf8_str()), xml);

    // A view docked on a page comes back on it.
    auto* gauge = new ScriptedView(doc.page(0));
    gauge->setTitle(String("Gauge"));
    // The view is wrapped in a DockedWindow and placed at a given rectangle, after the first
    // comparison so that the counts above are not affected.
    doc.page(0)->addWindowAt(new DockedWindow(gauge, String("Gauge"), gw::Icon(), 0), wxRect(20, 30, 160, 120));
    const String withView = writeLayout(*doc.panel);
    doc.panel->clearTabs();
    readLayout(*doc.panel, withView);
    std::vector<DockComponent*> windows;
    doc.page(0)->dockArea().getChildren(windows);
    // Asserted, not merely expected, because the next line takes the first entry.
    ASSERT_EQ(windows.size(), 1u) << "the page's view is read with it";
    EXPECT_EQ(AppView::viewOfComponent(windows[0])->title(), "Gauge");
}

TEST(MainDocumentPanel, ArchiveModeAndPageErrorsAreSpelledAsStoredLayoutsExpect) {
    Document doc;
    doc.panel->addWorkPage(String("Fuel"));
    // Runs the call and gives the exception's text, or "no error" when nothing is thrown, so a
    // missing failure shows as a readable difference. Other exception types are not caught.
    const auto message = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const Exception& error) {
            return std::string(error.message().utf8_str());
        }
        return std::string("no error");
    };
    ArchiveXmlDoc reading(Archive::Load);
    ArchiveXmlDoc writing(Archive::Save);
    EXPECT_EQ(message([&] { doc.panel->writeTabs(reading); }), "Invalid archive mode (write expected)");
    EXPECT_EQ(message([&] { doc.panel->serializeTab(reading, doc.panel->tabAt(0)); }),
              "Inavlid archive mode (write expected)");
    EXPECT_EQ(message([&] { doc.panel->readTabs(writing); }), "Inavlid archive mode (read expected)");
    EXPECT_EQ(message([&] { doc.panel->serializeTab(writing, gw::TabPage()); }), "Cannot save invalid tab");
    EXPECT_EQ(message([&] { doc.panel->tabsView()->readTab(writing); }), "Invalid archive mode (read expected)");
    // A plain panel is neither a work page nor a view of the layouts. It may be shown as a tab,
    // but there is no form in which to write it, so serializeTab throws.
    auto* foreign = new gw::Panel(doc.panel);
    doc.panel->showPage(gw::TabPage::ofWindow(foreign), String("Foreign"), gw::Icon());
    EXPECT_EQ(message([&] { doc.panel->serializeTab(writing, gw::TabPage::ofWindow(foreign)); }),
              "Unserializable window type");
    EXPECT_EQ(doc.panel->tabCount(), 2) << "nothing lost";
}

TEST(MainDocumentPanel, ATabElementWithoutContentAddsNoTabAndAPanelOfAnUnknownClassFails) {
    Document doc;
    // The failing tab comes last on purpose: the tab without content is skipped silently, the work
    // page is added, and then the unknown class throws. One kept tab proves both that skipping
    // does not stop the read and that failing does not undo it.
    const String xml(
        "<layout><tabs locked=\"0\">"
        "<tab><name>Empty</name></tab>"
        "<tab><name>Kept</name><workpage/></tab>"
        "<tab><name>Lost</name><panel><window class=\"NoSuchView\"/></panel></tab>"
        "</tabs></layout>");
    std::string error;
    try {
        readLayout(*doc.panel, xml);
    } catch (const Exception& e) {
        error = std::string(e.message().utf8_str());
    }
    EXPECT_EQ(error, "Failed to create tab \"Lost\"");
    EXPECT_EQ(doc.titles(), std::vector<String>{String("Kept")}) << "the tabs read before the failure stay";
    EXPECT_FALSE(doc.panel->isLoadingOverlayShown()) << "the overlay goes also on failure";
    EXPECT_TRUE(doc.panel->IsShown());
}

// ---- the tabs view's own commands ----

std::vector<std::string> itemLabels(wxMenu& menu) {
    // Flattens a menu into its labels. Separators are left out and each submenu level is indented
    // by two more blanks, so "Current Tab" is followed by "  Lock layout (this tab)". Enabled
    // states are not kept; menuText shows those.
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        labels.push_back(std::string(item->GetItemLabelText().utf8_str()));
        if (wxMenu* sub = item->GetSubMenu())
            for (const std::string& inner : itemLabels(*sub)) labels.push_back("  " + inner);
    }
    return labels;
}

TEST(MainDocumentPanel, AViewsOwnMenuCarriesTheCurrentTabsEntriesInACurrentTabSubmenu) {
    Document doc;
    WorkPage* fuel = doc.panel->addWorkPage(String("Fuel"));
    WorkPage* spark = doc.panel->addWorkPage(String("Spark"));
    ASSERT_NE(fuel, nullptr);
    ASSERT_NE(spark, nullptr);
    // The view sits on Fuel while Spark is current. With the two apart, the checks can tell the
    // current tab's entries from those of the page that holds the view.
    doc.panel->selectTab(gw::TabPage::ofWindow(spark));
    auto* view = new ScriptedView(fuel);
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Lambda"), gw::Icon(), 0));
    fuel->addWindow(docked.get());
    // Looks at the top level only and gives null both for a missing label and for an entry without
    // a submenu.
    const auto submenuOf = [](wxMenu& menu, const char* label) -> wxMenu* {
        for (wxMenuItem* item : menu.GetMenuItems())
            if (item->GetItemLabelText() == label) return item->GetSubMenu();
        return nullptr;
    };

    gw::MenuPopup own;
    view->addContextMenuItems(own, MenuStyleOwn, nullptr);
    wxMenu* current = submenuOf(own, "Current Tab");
    ASSERT_NE(current, nullptr);
    gw::MenuPopup expected;
    spark->addPageMenuItems(expected, MenuStyleOwn, nullptr);
    // Two empty lists would compare equal, so the expected one must have entries before the
    // comparison means anything.
    ASSERT_FALSE(itemLabels(expected).empty());
    EXPECT_EQ(itemLabels(*current), itemLabels(expected)) << "the current tab's own entries, not the view's page";
    const std::vector<std::string> top = itemLabels(own);
    // Gives the index in the flattened list, and the list's length for a label that is not there.
    const auto at = [&top](const char* label) { return std::find(top.begin(), top.end(), label) - top.begin(); };
    EXPECT_LT(at("Window"), at("Current Tab"));
    EXPECT_LT(at("Current Tab"), at("Properties"));

    EXPECT_EQ(view->pageTitle(), String("Fuel")) << "the tab that holds the view, not the current one";
    // A window on the stack is allowed here because it is destroyed before doc, which was declared
    // earlier. It removes itself from the frame then, and the frame does not delete it a second
    // time.
    ScriptedView outside(doc.frame);
    EXPECT_EQ(outside.pageTitle(), String());

    // Style 1 leaves the submenu out.
    gw::MenuPopup noTab;
    view->addContextMenuItems(noTab, MenuStyleNoCurrentTab, nullptr);
    EXPECT_EQ(submenuOf(noTab, "Current Tab"), nullptr);
    EXPECT_NE(submenuOf(noTab, "Window"), nullptr);
}

TEST(MainDocumentPanel, ATabEditMarksTheLayoutModified) {
    Document doc;
    WorkPage* fuel = doc.panel->addWorkPage(String("Fuel"));
    ASSERT_NE(fuel, nullptr);
    int modified = 0;
    // Connected after the page was added, so that adding does not count and the one edit below
    // gives exactly 1.
    viewLayoutModifiedSignal().connect([&modified] { ++modified; }, doc.panel);
    TabsViewHooks hooks;
    hooks.editFormula = [](wxWindow*, const String&, Session*, String& text) {
        text = String("1");
        return true;
    };
    setTabsViewHooks(hooks);
    doc.panel->selectTabEnableIf(gw::TabPage::ofWindow(fuel));
    EXPECT_EQ(modified, 1);
    hooks.editFormula = [](wxWindow*, const String&, Session*, String&) { return false; };
    setTabsViewHooks(hooks);
    doc.panel->selectTabEnableIf(gw::TabPage::ofWindow(fuel));
    EXPECT_EQ(modified, 1) << "a cancelled edit changes nothing";
}

TEST(TabsView, ChangesInANestedWorkPageReachEveryEnclosingViewAndAFormulaDisablesItsTab) {
    Document doc;
    TabsView* outer = doc.panel->tabsView();
    // Three levels are built, outer holding middle and middle holding inner, and the work page
    // goes into the innermost. One level less could not show whether a change is passed on beyond
    // the direct parent.
    TabsView* middle = TabsView::createNested(outer);
    doc.panel->showPage(gw::TabPage::ofSizer(middle), String("Middle"), gw::Icon());
    TabsView* inner = TabsView::createNested(middle);
    middle->insertTab(gw::TabSidebarItem(String("Inner"), gw::Icon()), -1, gw::TabPage::ofSizer(inner));
    int outerChanges = 0, middleChanges = 0;
    outer->changed.connect([&] { ++outerChanges; }, doc.panel);
    middle->changed.connect([&] { ++middleChanges; }, doc.panel);
    gw::TabPage page;
    {
        ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) {
                                              d->nameEdit->SetValue("Deep");
                                              const wxRect r = d->okButton->GetScreenRect();
                                              wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                          },
                                          [](NewTabDialog*) { wxUIActionSimulator().MouseClick(); }});
        inner->addTab();
    }
    ASSERT_EQ(inner->tabCount(), 1);
    page = inner->tabAt(0);
    EXPECT_EQ(inner->tabItem(page).label, "Deep");
    EXPECT_EQ(inner->currentTab(), page);
    // Adding the tab has sent changes of its own, so both counters restart. The single emitChanged
    // that follows must then arrive once in each view, neither lost nor doubled on the way.
    outerChanges = middleChanges = 0;
    dynamic_cast<WorkPage*>(page.window())->dockArea().emitChanged();
    EXPECT_EQ(middleChanges, 1);
    EXPECT_EQ(outerChanges, 1);
    EXPECT_EQ(inner, middle->tabAt(0).sizer());
    // The page is found by following the current tab from view to view. insertTab selects nothing,
    // so middle has no current tab yet and the way down ends there with null.
    EXPECT_EQ(outer->currentWorkPage(), nullptr) << "the middle view's current tab is none yet";
    middle->selectIndex(0);
    EXPECT_EQ(outer->currentWorkPage(), page.window()) << "found through both nested views";

    // The formula follows the option; the disabled tab keeps its place.
    gw::TabSidebarItemModel* model = inner->model();
    setTabEnableFormula(inner, page, String("option('Boost Enable')"));
    EXPECT_EQ(model->flags(model->index(0, 0, ModelIndex())), 0x05u);
    // Switching the option off changes the row's flags and disables the page, but the tab stays in
    // the list. Setting it back to 1.0 below enables the page with no further call.
    doc.values.option->setReal(vorncom::Var(0.0));
    EXPECT_EQ(model->flags(model->index(0, 0, ModelIndex())), 0x41u);
    EXPECT_FALSE(page.window()->IsEnabled());
    EXPECT_EQ(inner->tabCount(), 1);
    doc.values.option->setReal(vorncom::Var(1.0));
    EXPECT_TRUE(page.window()->IsEnabled());

    // Closing the middle tab takes the nested views with their pages.
    doc.panel->closeTab(doc.panel->tabAt(0));
    EXPECT_EQ(doc.titles(), std::vector<String>{String("Untitled")});
}

TEST(TabsView, PropertiesShowTheCurrentTabsFormulaAndCollapsedAndLockedReadAlike) {
    Document doc;
    TabsView* view = doc.panel->tabsView();
    std::shared_ptr<PropertyModel> properties = view->propertyModel();
    // Fetched once, before there is any tab, and used to the end of the test: the property looks
    // up the current tab each time it is read or set. Without a current tab it reads as empty.
    Property* enableIf = properties->findProperty(String("enable_if"));
    ASSERT_NE(enableIf, nullptr);
    EXPECT_EQ(enableIf->valueText(), "") << "no current tab";
    doc.panel->addWorkPage(String("Fuel"));
    enableIf->setValue(String("option('Boost Enable')"));
    EXPECT_EQ(findAppTabInfo(view, view->currentTab())->formulaText(), "option('Boost Enable')");
    EXPECT_EQ(enableIf->valueText(), "option('Boost Enable')");
    Property* collapsed = properties->findProperty(String("collapsed"));
    Property* locked = properties->findProperty(String("locked"));
    ASSERT_TRUE(collapsed && locked);
    const String before = collapsed->valueText();
    // "locked" is set to the opposite of the present collapsed state. If that was "Yes", it
    // becomes "No" and the sidebar must be expanded, so isExpanded equals whether the value was
    // "Yes" before. The test thus works from either starting state.
    locked->setValue(before == "Yes" ? String("No") : String("Yes"));
    EXPECT_NE(collapsed->valueText(), before) << "setting \"locked\" sets the collapsed state";
    EXPECT_EQ(view->sidebar()->isExpanded(), before == "Yes");
    EXPECT_EQ(properties->findProperty(String("collapsible"))->valueText(), "No") << "made without the buttons";

    // The menu's "Properties" shows the tabs view in the properties panel
    // (the formula editor installed, as the program installs it at start).
    String edited;
    setTabsViewHooks({[&edited](wxWindow*, const String& title, Session*, String& text) {
                          edited = text;
                          EXPECT_EQ(title, String("Enable If..."));
                          text = String("option('Boost Enable') * 2");
                          return true;
                      },
                      nullptr});
    gw::MenuPopup menu;
    view->addContextMenuItems(menu);
    wxMenuItem* entry = menu.FindItemByPosition(0);
    ASSERT_EQ(entry->GetItemLabelText(), "Properties");
    EXPECT_TRUE(entry->IsEnabled());
    // The menu event is sent straight to the menu, since popping it up would wait for a user. The
    // handler has finished when ProcessEvent returns, so the panel can be checked at once.
    wxCommandEvent click(wxEVT_MENU, entry->GetId());
    menu.ProcessEvent(click);
    PropertiesPanel* panel = PropertiesPanel::existing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentProvider(), static_cast<IPropertyProvider*>(view));

    // The "Enable If" row's "..." opens the formula editor on the tab's
    // formula; what it accepts is the tab's formula and the row's text.
    gw::ButtonEdit* row = nullptr;
    // The row is found by its property's name and not by position, so added properties do not
    // disturb it. An editor of another kind gives null from the cast and fails the assertion
    // below.
    for (const auto& group : panel->form()->groups())
        for (const auto& formRow : group->rows)
            if (formRow->property && formRow->property->name() == String("enable_if"))
                row = dynamic_cast<gw::ButtonEdit*>(formRow->editor.get());
    ASSERT_NE(row, nullptr) << "the row has a button for the formula editor";
    EXPECT_EQ(String(row->textField()->GetValue()), String("option('Boost Enable')"));
    EXPECT_TRUE(row->button()->IsEnabled());
    // The press is sent as an event and handled before the call returns, so the text seen by the
    // stub and the new formula can be checked right after it.
    wxCommandEvent press(wxEVT_BUTTON, row->button()->GetId());
    press.SetEventObject(row->button());
    row->button()->ProcessWindowEvent(press);
    EXPECT_EQ(edited, String("option('Boost Enable')")) << "the editor starts from the tab's formula";
    EXPECT_EQ(findAppTabInfo(view, view->currentTab())->formulaText(), "option('Boost Enable') * 2");
    EXPECT_EQ(enableIf->valueText(), "option('Boost Enable') * 2");
    // The fixture's destructor does not name this panel, so the test takes it down itself and the
    // next test does not find it still showing a destroyed tabs view.
    panel->Destroy();
}

// A tabs view of its own in a frame, outside any document area.
struct LoneTabs {
    LoneTabs() {
        frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(0, 0), wxSize(600, 400));
        view = new TabsView(frame);
        // The view is a sizer and SetSizer hands it to the frame, which deletes it. The destructor
        // therefore destroys only the frame.
        frame->SetSizer(view);
        frame->Show();
        view->changed.connect([this] { ++changes; }, view);
    }
    ~LoneTabs() { testing_support::destroyAndWait(frame); }
    // The new page becomes a child of the containing window and the tab goes to the end. It is not
    // selected: after any number of calls the current index is still -1 until a test selects a
    // tab.
    gw::TabPage add(const char* title) {
        auto* page = new WorkPage(view->containingWindow());
        const gw::TabPage tab = gw::TabPage::ofWindow(page);
        view->insertTab(gw::TabSidebarItem(String(title), gw::Icon()), -1, tab);
        return tab;
    }
    wxFrame* frame;
    TabsView* view;
    int changes = 0;
};

TEST(TabsView, ClosingTheLastTabSelectsTheOneBeforeAndClosingTheOnlyOneShowsThePlaceholder) {
    LoneTabs tabs;
    const gw::TabPage a = tabs.add("A");
    const gw::TabPage b = tabs.add("B");
    tabs.view->selectTab(b);
    // B is the last tab, so no tab moves up into its place and the selection has to go back to A.
    tabs.view->closeTab(b);
    EXPECT_EQ(tabs.view->currentTab(), a);
    EXPECT_TRUE(a.window()->IsShown());
    // The context menu's close is an edit of the layout.
    gw::MenuPopup menu;
    tabs.view->addContextMenuItems(menu);
    const int before = tabs.changes;
    wxMenuItem* close = nullptr;
    // The entry is found by its label, so the order of the menu may change. It must be looked up
    // after the menu was filled, and null means that it is missing.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabelText() == "Close Tab") close = item;
    ASSERT_NE(close, nullptr);
    wxCommandEvent click(wxEVT_MENU, close->GetId());
    menu.ProcessEvent(click);
    EXPECT_EQ(tabs.view->tabCount(), 0);
    // A tabs view of its own stays empty after its last tab, without the untitled page that the
    // document area adds. The handle is null, the index -1, and the placeholder fills the space.
    EXPECT_TRUE(tabs.view->currentTab().isNull());
    EXPECT_EQ(tabs.view->currentIndex(), -1);
    EXPECT_TRUE(tabs.view->blankPanel()->IsShown()) << "the placeholder stands in";
    EXPECT_EQ(tabs.changes, before + 1);
}

TEST(TabsView, InsertBeforeWithoutACurrentTabAppendsAndTheNewTabIsCurrent) {
    LoneTabs tabs;
    tabs.add("A");
    tabs.add("B");
    // There are two tabs but none is current, so "insert before" has nothing to refer to. The new
    // tab must then go to the end, index 2, and not to the front.
    ASSERT_EQ(tabs.view->currentIndex(), -1);
    {
        ModalDriver<NewTabDialog> driver({[](NewTabDialog* d) {
                                              d->nameEdit->SetValue("C");
                                              d->insertBeforeCheck->SetValue(true);
                                              const wxRect r = d->okButton->GetScreenRect();
                                              wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                          },
                                          [](NewTabDialog*) { wxUIActionSimulator().MouseClick(); }});
        // Adding a nested view uses the same dialog as adding a page; only the content differs, a
        // tabs view held as a sizer instead of a WorkPage.
        tabs.view->addNestedTab();
    }
    ASSERT_EQ(tabs.view->tabCount(), 3);
    EXPECT_EQ(tabs.view->tabItem(tabs.view->tabAt(2)).label, "C");
    EXPECT_EQ(tabs.view->currentIndex(), 2);
    EXPECT_NE(dynamic_cast<TabsView*>(tabs.view->tabAt(2).sizer()), nullptr) << "a nested tabs view";
}

}  // namespace
}  // namespace vorn

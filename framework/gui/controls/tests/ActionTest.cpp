#include "framework/gui/controls/Action.h"

#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

ActionHandler& handler() { return ActionHandler::instance(); }

// Lets every posted update run.
void settle() {
    runLoopUntil([] { return !handler().updatePending() && !handler().structureChanged(); });
}

Icon squareIcon(int size, const wxColour& colour) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();  // the effects colour in the shape its alpha gives
    return makeScaledIcon(wxBitmap(image));
}

// A frame that detaches from the handler before it goes.
struct TestFrame {
    TestFrame() : frame(new wxFrame(nullptr, wxID_ANY, "actions")) { attachActionHandler(frame); }
    ~TestFrame() {
        while (handler().attachCount(frame) > 0) detachActionHandler(frame);
        frame->Destroy();
    }
    wxFrame* frame;
};

struct LabelCase {
    const wchar_t* label;
    const wchar_t* plain;
    const wchar_t* decorated;
    const wchar_t* suffix;
    int keyCode;
    int modifiers;
};

TEST(Action, SetParsesLabelAndShortcut) {
    const LabelCase cases[] = {
        {L"&Open\tCtrl+O", L"Open", L"Open (Ctrl+O)", L"\tCtrl+O", 'O', wxACCEL_CTRL},
        {L"Save && Close", L"Save & Close", L"Save & Close", L"", 0, 0},
        {L"&File", L"File", L"File", L"", 0, 0},
        {L"Re&fresh\tF5", L"Refresh", L"Refresh (F5)", L"\tF5", WXK_F5, 0},
        {L"Save &As...\tCtrl+Shift+S", L"Save As...", L"Save As... (Ctrl+Shift+S)", L"\tCtrl+Shift+S", 'S',
         wxACCEL_CTRL | wxACCEL_SHIFT},
        {L"A&&&B", L"A&B", L"A&B", L"", 0, 0},
        // An unreadable shortcut leaves the accelerator unset.
        {L"&Odd\tCtrl+Nonsense", L"Odd", L"Odd", L"", 0, 0},
        {L"\tCtrl+K", L"", L"", L"\tCtrl+K", 'K', wxACCEL_CTRL},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.label).ToStdString());
        Action action;
        action.set(nullptr, c.label, L"status", Icon());
        EXPECT_EQ(action.plainLabel(), String(c.plain));
        EXPECT_EQ(action.decoratedLabel(), String(c.decorated));
        EXPECT_EQ(action.acceleratorSuffix(), String(c.suffix));
        EXPECT_EQ(action.accelerator().GetKeyCode(), c.keyCode);
        EXPECT_EQ(action.accelerator().GetFlags(), c.modifiers);
        EXPECT_EQ(action.accelerator().GetCommand(), action.id());
        EXPECT_EQ(action.defaultAccelerator().GetKeyCode(), c.keyCode);
        EXPECT_EQ(action.defaultAccelerator().GetFlags(), c.modifiers);
        EXPECT_EQ(action.label(), String(c.label));
    }
}

// The shortcut texts put together from the toolkit's words read as the
// toolkit writes them, for every key and modifier combination they take;
// other keys are the toolkit's own writing.
TEST(Action, ShortcutTextIsTheToolkitsText) {
    std::vector<int> keys;
    for (int c = 'A'; c <= 'Z'; ++c) keys.push_back(c);
    for (int c = '0'; c <= '9'; ++c) keys.push_back(c);
    for (int f = WXK_F1; f <= WXK_F12; ++f) keys.push_back(f);
    // Not put together: named, keypad and lower-case keys, F13 and up.
    for (int other : {int(WXK_RETURN), int(WXK_DELETE), int(WXK_SPACE), int(WXK_NUMPAD3), int(WXK_F13), int(WXK_F24),
                      int(WXK_PAGEUP), int('a'), int('-')})
        keys.push_back(other);
    int compared = 0;
    for (int flags = 0; flags <= (wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT); ++flags) {
        for (int key : keys) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " key " << key);
            EXPECT_EQ(shortcutText(flags, key), String(wxAcceleratorEntry(flags, key).ToString()));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 8 * 57);
    EXPECT_EQ(shortcutText(wxACCEL_CTRL | wxACCEL_SHIFT, 'W'), L"Ctrl+Shift+W");
    EXPECT_EQ(shortcutText(wxACCEL_ALT, WXK_F5), L"Alt+F5");
    EXPECT_EQ(shortcutText(wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, '7'), L"Alt+Ctrl+Shift+7");
    EXPECT_EQ(shortcutText(0, WXK_F12), L"F12");
    EXPECT_EQ(shortcutText(wxACCEL_CTRL, WXK_RETURN), L"Ctrl+Enter");
}

TEST(Action, NewActionState) {
    Action action;
    EXPECT_TRUE(action.isEnabled());
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(action.isCheckable());
    EXPECT_FALSE(action.hasDropDown());
    EXPECT_EQ(action.flags() & (Action::AppearanceChanged | Action::StateChanged),
              uint32_t(Action::AppearanceChanged | Action::StateChanged));
    EXPECT_EQ(action.owner(), nullptr);
    EXPECT_EQ(handler().findAction(action.id()), &action);
    Action other;
    EXPECT_NE(other.id(), action.id());
}

TEST(Action, LabelCachesFollowChanges) {
    Action action;
    action.set(nullptr, L"&Open\tCtrl+O", L"", Icon());
    EXPECT_EQ(action.decoratedLabel(), L"Open (Ctrl+O)");
    action.setAccelerator(0, 0);
    EXPECT_EQ(action.decoratedLabel(), L"Open");
    EXPECT_EQ(action.acceleratorSuffix(), L"");
    // The default is kept for the shortcut schemes.
    EXPECT_EQ(action.defaultAccelerator().GetKeyCode(), 'O');
    // A new label does not read a shortcut.
    action.setLabel(L"&Close\tCtrl+W");
    EXPECT_EQ(action.plainLabel(), L"Close");
    EXPECT_EQ(action.accelerator().GetKeyCode(), 0);
    action.setAccelerator(wxACCEL_ALT, WXK_RETURN);
    EXPECT_EQ(action.decoratedLabel(), L"Close (Alt+Enter)");
    EXPECT_EQ(action.toolTip(), L"Close (Alt+Enter)");
    action.setToolTipOverride(L"Closes it");
    EXPECT_EQ(action.toolTip(), L"Closes it");
}

TEST(Action, TriggerAndSetCheckedRaiseTheSignal) {
    Action action;
    std::vector<std::pair<bool, bool>> raised;  // checked, handled
    ActionEventArgs* seen = nullptr;
    action.triggered.connect([&](bool checked, ActionEventArgs& args) {
        raised.emplace_back(checked, args.handled);
        seen = &args;
        EXPECT_EQ(args.event, nullptr);
        EXPECT_EQ(args.toolbarEvent, nullptr);
        EXPECT_EQ(args.action, &action);
    });
    ActionEventArgs args;
    args.action = &action;
    args.handled = true;
    action.trigger(args);  // not checkable: checked stays false
    EXPECT_EQ(seen, &args);
    action.setCheckable();
    action.trigger(args);
    EXPECT_TRUE(action.isChecked());
    action.setChecked(true);  // unchanged: nothing
    action.setChecked(false);
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[0], std::make_pair(false, true));
    EXPECT_EQ(raised[1], std::make_pair(true, true));
    EXPECT_EQ(raised[2], std::make_pair(false, false));
}

TEST(Action, UnchangedSettersRequestNothing) {
    Action action;
    action.setLabel(L"x");
    settle();
    const int posted = handler().updatesPosted();
    action.setEnabled(true);
    action.setChecked(false);
    action.setLabel(L"x");
    action.setCheckable();
    action.setCheckable();
    settle();
    EXPECT_EQ(handler().updatesPosted(), posted + 1);  // setCheckable once
    bool raised = false;
    action.triggered.connect([&] { raised = true; });
    action.setChecked(false);
    EXPECT_FALSE(raised);
}

TEST(ActionHandler, ManyChangesCostOnePostedUpdate) {
    std::vector<std::unique_ptr<Action>> actions;
    for (int i = 0; i < 10; ++i) actions.push_back(std::make_unique<Action>());
    settle();
    int posted = handler().updatesPosted();
    for (auto& a : actions) a->setLabel(L"changed");
    EXPECT_EQ(handler().updatesPosted(), posted + 1);
    settle();
    for (auto& a : actions) EXPECT_EQ(a->flags() & (Action::AppearanceChanged | Action::StateChanged), 0u);

    posted = handler().updatesPosted();
    for (auto& a : actions) a->setEnabled(false);
    EXPECT_EQ(handler().updatesPosted(), posted + 1);
    EXPECT_FALSE(handler().structureChanged());
    settle();
    for (auto& a : actions) EXPECT_EQ(a->flags() & Action::StateChanged, 0u);
}

TEST(ActionHandler, FindsActionsById) {
    std::vector<std::unique_ptr<Action>> actions;
    for (int i = 0; i < 50; ++i) actions.push_back(std::make_unique<Action>());
    for (auto& a : actions) EXPECT_EQ(handler().findAction(a->id()), a.get());
    const int gone = actions[7]->id();
    actions[7].reset();
    EXPECT_EQ(handler().findAction(gone), nullptr);
    EXPECT_EQ(handler().findAction(actions[8]->id()), actions[8].get());
}

// A view's entry of a command: the command's texts and the shortcut the user
// gave it while the command is registered, the stand-in texts otherwise; the
// help id and the view's own handler either way.
TEST(ActionHandler, ACommandEntryTakesTheRegisteredCommandsTextsAndRunsTheViewsHandler) {
    TestFrame frame;
    int ran = 0;
    const CommandEntryTexts standIn{"Re&name", "Stand-in help", "Ctrl+R", ""};
    auto entry = [&](MenuPopup& menu) {
        MenuItem* item = appendCommandEntry(menu, "tests/commandEntry", standIn, [&ran] { ++ran; });
        EXPECT_EQ(item->helpId(), "tests/commandEntry");
        return item;
    };
    {
        MenuPopup menu;
        MenuItem* item = entry(menu);
        EXPECT_EQ(String(item->GetItemLabelText()), String("Rename"));
        EXPECT_EQ(String(shownShortcutText(*item)), String("Ctrl+R"));
        EXPECT_EQ(String(item->GetHelp()), String("Stand-in help"));
    }
    {
        Action command;
        command.set(frame.frame, String("&Rename View...\tCtrl+Shift+N"), String("Rename the view."), Icon());
        command.setHelpId("tests/commandEntry");
        MenuPopup menu;
        MenuItem* item = entry(menu);
        EXPECT_EQ(String(item->GetItemLabelText()), String("Rename View..."));
        EXPECT_EQ(String(shownShortcutText(*item)), String("Shift+Ctrl+N"));
        EXPECT_EQ(String(item->GetHelp()), String("Rename the view."));
        // A shortcut the user changed is the one shown.
        command.setAccelerator(wxACCEL_ALT, 'R');
        MenuPopup again;
        EXPECT_EQ(String(shownShortcutText(*entry(again))), String("Alt+R"));
        // A plain letter would be taken by the menu from every key typed.
        command.setAccelerator(0, 'N');
        MenuPopup plain;
        EXPECT_EQ(String(shownShortcutText(*entry(plain))), String());
        wxCommandEvent click(wxEVT_MENU, item->GetId());
        menu.ProcessEvent(click);
        EXPECT_EQ(ran, 1);
    }
}

TEST(ActionHandler, AttachIsCounted) {
    TestFrame f;
    Action action;
    action.set(f.frame, L"Go", L"", Icon());
    int calls = 0;
    action.triggered.connect([&] { ++calls; });
    attachActionHandler(f.frame);  // second attachment
    EXPECT_EQ(handler().attachCount(f.frame), 2u);
    wxCommandEvent event(wxEVT_MENU, action.id());
    f.frame->ProcessWindowEvent(event);
    EXPECT_EQ(calls, 1);
    detachActionHandler(f.frame);
    f.frame->ProcessWindowEvent(event);
    EXPECT_EQ(calls, 2);
    detachActionHandler(f.frame);
    f.frame->ProcessWindowEvent(event);
    EXPECT_EQ(calls, 2);
}

// Counts the menu events that reach the window.
struct SkipProbe {
    explicit SkipProbe(wxWindow* window) {
        window->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++reached; });
    }
    int reached = 0;
};

TEST(ActionHandler, MenuEventsRouteByHandledFlag) {
    // The handler on a panel; what it skips goes on to the frame.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "routing");
    auto* panel = new wxPanel(frame);
    SkipProbe probe(frame);
    attachActionHandler(panel);
    struct Detach {
        wxFrame* frame;
        wxPanel* panel;
        ~Detach() {
            detachActionHandler(panel);
            frame->Destroy();
        }
    } detach{frame, panel};
    Action consumer, decliner, dropDown;
    consumer.set(frame, L"A", L"", Icon());
    decliner.set(frame, L"B", L"", Icon());
    dropDown.set(frame, L"C", L"", Icon());
    dropDown.setDropDown();
    int consumed = 0, declined = 0, dropped = 0;
    consumer.triggered.connect([&](bool, ActionEventArgs& args) {
        ++consumed;
        EXPECT_NE(args.event, nullptr);
        EXPECT_EQ(args.flags, 0);
    });
    decliner.triggered.connect([&](bool, ActionEventArgs& args) {
        ++declined;
        args.handled = false;
    });
    dropDown.triggered.connect([&] { ++dropped; });

    struct Case {
        int id;
        int probeAfter;
    } cases[] = {{consumer.id(), 0}, {decliner.id(), 1}, {dropDown.id(), 1}, {wxNewId(), 2}};
    for (const Case& c : cases) {
        wxCommandEvent event(wxEVT_MENU, c.id);
        panel->ProcessWindowEvent(event);
        EXPECT_EQ(probe.reached, c.probeAfter);
    }
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(dropped, 0);  // consumed without invoking
    EXPECT_EQ(handler().lastCommandId(), decliner.id());
    EXPECT_FALSE(handler().lastResult());
}

TEST(ActionHandler, ToolPressInvokesWithDropDownFlag) {
    TestFrame f;
    auto* bar = new wxAuiToolBar(f.frame, wxID_ANY);
    Action action;
    action.set(f.frame, L"Tool", L"", Icon());
    action.setDropDown();
    action.addTo(*bar);
    std::vector<int> flags;
    bool decline = false;
    action.triggered.connect([&](bool, ActionEventArgs& args) {
        flags.push_back(args.flags);
        EXPECT_NE(args.toolbarEvent, nullptr);
        if (decline) args.handled = false;
    });
    for (bool arrow : {false, true}) {
        wxAuiToolBarEvent event(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, action.id());
        event.SetDropDownClicked(arrow);
        event.SetEventObject(bar);
        bar->ProcessWindowEvent(event);
        EXPECT_FALSE(event.GetSkipped());
    }
    decline = true;
    wxAuiToolBarEvent event(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, action.id());
    bar->ProcessWindowEvent(event);
    EXPECT_TRUE(event.GetSkipped());
    EXPECT_EQ(flags, (std::vector<int>{0, ActionEventArgs::kDropDownPart, 0}));
    handler().unregisterAuiToolBar(bar);
}

TEST(ActionHandler, UpdateAppliesToMenusToolbarsAndAccelerators) {
    TestFrame f;
    auto* bar = new wxAuiToolBar(f.frame, wxID_ANY);
    MenuPopup menu;
    Action open, toggle;
    open.set(f.frame, L"&Open\tCtrl+O", L"Opens", squareIcon(16, *wxRED));
    toggle.set(f.frame, L"&Lock", L"Locks", squareIcon(16, *wxBLUE));
    toggle.setCheckable();
    open.appendTo(menu);
    toggle.appendTo(menu);
    open.addTo(*bar);
    toggle.addTo(*bar);
    settle();
    const auto* list = handler().acceleratorList(f.frame);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].GetKeyCode(), 'O');

    wxMenuItem* openItem = menu.FindItem(open.id());
    ASSERT_NE(openItem, nullptr);
    EXPECT_EQ(openItem->GetHelp(), L"Opens");
    EXPECT_TRUE(openItem->GetAccel() != nullptr);
    auto* lockItem = dynamic_cast<MenuItem*>(menu.FindItem(toggle.id()));
    ASSERT_NE(lockItem, nullptr);
    EXPECT_TRUE(lockItem->IsCheckable());
    // Without a checked icon: the icon on the highlight colour.
    EXPECT_TRUE(lockItem->checkedIcon().hasSource());

    // A changed shortcut, state or check leaves the items' native widgets:
    // only a new kind or icon makes GTK build an item anew.
    GtkWidget* openNative = openItem->GetMenuItem();
    GtkWidget* lockNative = lockItem->GetMenuItem();
    open.setAccelerator(wxACCEL_CTRL, 'P');
    settle();
    EXPECT_EQ(openItem->GetItemLabel(), L"&Open\tCtrl+P");
    ASSERT_TRUE(openItem->GetAccel() != nullptr);
    EXPECT_EQ(openItem->GetAccel()->GetKeyCode(), 'P');
    EXPECT_EQ(openItem->GetMenuItem(), openNative);

    toggle.setChecked(true);
    open.setEnabled(false);
    open.setAccelerator(0, 0);
    settle();
    EXPECT_EQ(openItem->GetMenuItem(), openNative);
    EXPECT_EQ(lockItem->GetMenuItem(), lockNative);
    EXPECT_TRUE(lockItem->IsChecked());
    EXPECT_EQ(menu.FindItemByPosition(1), lockItem);  // back at its place
    EXPECT_FALSE(openItem->IsEnabled());
    EXPECT_TRUE(openItem->GetAccel() == nullptr);
    EXPECT_EQ(bar->FindTool(open.id())->GetState() & wxAUI_BUTTON_STATE_DISABLED, wxAUI_BUTTON_STATE_DISABLED);
    EXPECT_EQ(bar->FindTool(toggle.id())->GetState() & wxAUI_BUTTON_STATE_CHECKED, wxAUI_BUTTON_STATE_CHECKED);
    EXPECT_EQ(bar->FindTool(open.id())->GetLabel(), L"Open");
    // The last shortcut went: the list is dropped, the table stays.
    EXPECT_EQ(handler().acceleratorList(f.frame), nullptr);
    EXPECT_TRUE(f.frame->GetAcceleratorTable()->IsOk());

    open.setEnabled(true);
    settle();
    EXPECT_TRUE(openItem->IsEnabled());
    EXPECT_EQ(bar->FindTool(open.id())->GetState() & wxAUI_BUTTON_STATE_DISABLED, 0);
    open.removeFrom(menu);
    EXPECT_EQ(menu.FindItem(open.id()), nullptr);
    handler().unregisterMenu(&menu);
    handler().unregisterAuiToolBar(bar);
}

// Every registered menu's item of a command follows it: in a submenu, in
// two menus at once, and in a submenu registered besides its parent.
TEST(ActionHandler, UpdateReachesEveryItemOfTheCommand) {
    TestFrame f;
    MenuPopup top, other;
    auto* sub = new MenuPopup;
    auto* registeredSub = new MenuPopup;
    Action first, nested, twice, deep;
    first.set(f.frame, L"&First\tCtrl+1", L"", Icon());
    nested.set(f.frame, L"&Nested\tCtrl+2", L"", Icon());
    twice.set(f.frame, L"&Twice\tCtrl+3", L"", Icon());
    deep.set(f.frame, L"&Deep\tCtrl+4", L"", Icon());
    first.appendTo(top);
    nested.appendTo(*sub, {});
    top.AppendSubMenu(sub, L"Sub");
    twice.appendTo(top);
    twice.appendTo(other);
    deep.appendTo(*registeredSub);
    other.AppendSubMenu(registeredSub, L"More");
    settle();

    struct Case {
        Action* action;
        std::vector<wxMenu*> menus;  // where its items are
    };
    const std::vector<Case> cases = {
        {&first, {&top}}, {&nested, {sub}}, {&twice, {&top, &other}}, {&deep, {registeredSub}}};
    int key = 'A';
    for (const Case& c : cases) c.action->setAccelerator(wxACCEL_CTRL | wxACCEL_ALT, key++);
    handler().updateAccelerators();
    key = 'A';
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action->label().ToStdString());
        const String shown = String(c.action->label().BeforeFirst(L'\t')) + L"\tAlt+Ctrl+" + wchar_t(key);
        for (wxMenu* menu : c.menus) {
            wxMenuItem* item = nullptr;
            for (wxMenuItem* entry : menu->GetMenuItems())
                if (entry->GetId() == c.action->id()) item = entry;
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetItemLabel(), shown);
        }
        ++key;
    }
    // A state of its own reaches each item as well.
    for (const Case& c : cases) c.action->setEnabled(false);
    settle();
    for (const Case& c : cases) {
        for (wxMenu* menu : c.menus) {
            for (wxMenuItem* entry : menu->GetMenuItems()) {
                if (entry->GetId() == c.action->id()) {
                    EXPECT_FALSE(entry->IsEnabled()) << c.action->label().ToStdString();
                }
            }
        }
    }
    const auto* list = handler().acceleratorList(f.frame);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), cases.size());
    handler().unregisterMenu(&top);
    handler().unregisterMenu(&other);
}

// An update lays a tool bar out anew only when its layout changed: a new
// shortcut changes a tool's tip, which a bar without text does not show;
// on a bar with text it changes the label, and a tool added, a new icon or
// a new kind take a new layout too. A new state alone is painted.
TEST(ActionHandler, ToolBarsAreLaidOutAnewOnlyWhenTheirLayoutChanged) {
    TestFrame f;
    auto* plain = new wxAuiToolBar(f.frame, wxID_ANY);
    auto* texts = new wxAuiToolBar(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_TEXT);
    Action open, lock;
    open.set(f.frame, L"&Open\tCtrl+O", L"Opens", squareIcon(16, *wxRED));
    lock.set(f.frame, L"&Lock", L"Locks", squareIcon(16, *wxBLUE));
    lock.setCheckable();
    for (wxAuiToolBar* bar : {plain, texts}) {
        open.addTo(*bar);
        lock.addTo(*bar);
    }
    settle();
    struct Case {
        const char* what;
        std::function<void()> change;
        int plainRealized;  // how many times each bar is laid out anew
        int textsRealized;
    };
    int nextKey = 'A';
    const std::vector<Case> cases = {
        {"a new shortcut", [&] { open.setAccelerator(wxACCEL_CTRL | wxACCEL_ALT, nextKey++); }, 0, 1},
        {"a new check", [&] { lock.setChecked(!lock.isChecked()); }, 0, 0},
        {"a new icon", [&] { lock.setIcon(squareIcon(16, *wxGREEN)); }, 1, 1},
        {"a tool added", [&] { plain->AddTool(wxID_ANY, L"Bare", squareIcon(16, *wxRED).bundle()); }, 1, 0},
        {"nothing", [] {}, 0, 0},
    };
    // A bar's own count: both bars count in the handler's.
    const auto realizedWhile = [&](const std::function<void()>& change) {
        const int before = handler().toolbarsRealized();
        change();
        handler().updateAccelerators();
        return handler().toolbarsRealized() - before;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(realizedWhile(c.change), c.plainRealized + c.textsRealized);
    }
    // Each bar took every change, laid out anew or not.
    const String shortcut = open.acceleratorText();
    for (wxAuiToolBar* bar : {plain, texts}) {
        EXPECT_EQ(bar->FindTool(open.id())->GetShortHelp(), L"Open (" + shortcut + L")");
        EXPECT_EQ(bar->FindTool(open.id())->GetLabel(), L"Open (" + shortcut + L")");
        EXPECT_EQ(bar->FindTool(lock.id())->GetState() & wxAUI_BUTTON_STATE_CHECKED, wxAUI_BUTTON_STATE_CHECKED);
    }
    // The bar with text made room for the longer label.
    const wxSizerItem* sized = texts->FindTool(open.id())->GetSizerItem();
    ASSERT_NE(sized, nullptr);
    EXPECT_GE(sized->GetSize().x, texts->GetTextExtent(L"Open (" + shortcut + L")").x);
    handler().unregisterAuiToolBar(plain);
    handler().unregisterAuiToolBar(texts);
}

TEST(ActionHandler, FloatingFramesMergeTheMainShortcuts) {
    TestFrame main, floating, bare;
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(main.frame);
    Action save, find, localFind;
    save.set(main.frame, L"Save\tCtrl+S", L"", Icon());
    find.set(main.frame, L"Find\tCtrl+F", L"", Icon());
    localFind.set(floating.frame, L"Find here\tCtrl+F", L"", Icon());
    handler().registerFloatingFrame(floating.frame);
    handler().registerFloatingFrame(bare.frame);
    settle();
    const auto* own = handler().acceleratorList(floating.frame);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->size(), 2u);
    EXPECT_EQ((*own)[0].GetCommand(), localFind.id());  // its own Ctrl+F stays
    EXPECT_EQ((*own)[1].GetCommand(), save.id());
    const auto* copied = handler().acceleratorList(bare.frame);
    ASSERT_NE(copied, nullptr);
    const auto* mainList = handler().acceleratorList(main.frame);
    ASSERT_NE(mainList, nullptr);
    ASSERT_EQ(copied->size(), mainList->size());
    for (size_t i = 0; i < copied->size(); ++i) EXPECT_EQ((*copied)[i].GetCommand(), (*mainList)[i].GetCommand());
    wxTheApp->SetTopWindow(previousTop);
}

TEST(ActionHandler, DetachedOwnerForgetsItsMenusAndToolbars) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    attachActionHandler(owner);
    auto* bar = new wxAuiToolBar(owner, wxID_ANY);
    MenuPopup menu;
    Action action;
    action.set(owner, L"Item", L"", Icon());
    action.appendTo(menu);
    action.addTo(*bar);
    settle();
    EXPECT_EQ(handler().attachCount(bar), 1u);
    detachActionHandler(owner);
    action.setLabel(L"Renamed");
    settle();
    EXPECT_EQ(menu.FindItem(action.id())->GetItemLabel(), L"Item");
    EXPECT_EQ(bar->FindTool(action.id())->GetLabel(), L"Item");
    handler().unregisterAuiToolBar(bar);
    owner->Destroy();
}

TEST(Action, AddToWithoutOwnerAddsNothing) {
    TestFrame f;
    auto* bar = new wxAuiToolBar(f.frame, wxID_ANY);
    Action action;
    action.addTo(*bar);
    EXPECT_EQ(bar->GetToolCount(), 0);
}

TEST(Action, MenuItemCallbackInvokesTheAction) {
    MenuPopup menu;
    Action action;
    action.set(nullptr, L"Run", L"", Icon());
    int calls = 0;
    action.triggered.connect([&] { ++calls; });
    action.appendTo(menu);
    wxCommandEvent event(wxEVT_MENU, action.id());
    event.SetEventObject(&menu);
    EXPECT_TRUE(menu.ProcessEvent(event));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menu.selectedId(), action.id());
    EXPECT_EQ(handler().lastCommandId(), action.id());
}

}  // namespace
}  // namespace vorn::gui::wx

namespace vorn::gui::wx {
namespace {

// GTK offers a key to the focused control's handlers, then to the
// accelerator tables up the parent chain, then to the control itself: a
// shortcut whose action declines it reaches the control.
TEST(ActionHandler, DeclinedShortcutReachesTheFocusedControl) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(50, 50), wxSize(300, 120));
    auto* text = new wxTextCtrl(frame, wxID_ANY);
    attachActionHandler(frame);
    Action action;
    action.set(frame, L"Type\tShift+Q", L"", Icon());
    bool decline = false;
    int calls = 0;
    action.triggered.connect([&](bool, ActionEventArgs& args) {
        ++calls;
        if (decline) args.handled = false;
    });
    // The key's release comes after its press has been dealt with whole:
    // the shortcut and, where it declines, the field's character.
    int releases = 0;
    text->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'Q') ++releases;
        event.Skip();
    });
    ActionHandler::instance().update();
    frame->Show();
    frame->Raise();
    text->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == text; }));

    wxUIActionSimulator sim;
    for (bool declining : {false, true}) {
        decline = declining;
        text->Clear();
        handler().resetLastResult();
        const int before = calls;
        const int released = releases;
        sim.Char('q', wxMOD_SHIFT);
        ASSERT_TRUE(runLoopUntil([&] { return releases > released; })) << "the key never reached the field";
        EXPECT_EQ(calls, before + 1);
        EXPECT_EQ(handler().lastCommandId(), action.id());
        EXPECT_EQ(handler().lastResult(), !declining);
        EXPECT_EQ(text->GetValue(), declining ? L"Q" : L"");
    }
    detachActionHandler(frame);
    frame->Destroy();
}


// A shortcut that types a character stays out of the accelerator table and
// the menu's own shortcuts: pressed in a text field the letter is typed,
// pressed anywhere else in the frame (or in a floating frame of it) the
// action runs; a declined, disabled or unknown key goes on to the window.
TEST(ActionHandler, PlainCharacterShortcutsRunOutsideTextFieldsOnly) {
    struct Frame {
        explicit Frame(const wxPoint& at) : frame(new wxFrame(nullptr, wxID_ANY, "letters", at, wxSize(320, 140))) {
            text = new wxTextCtrl(frame, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(150, -1));
            button = new wxButton(frame, wxID_ANY, "B", wxPoint(0, 60));
            button->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
                if (e.GetKeyCode() == 'M' || e.GetKeyCode() == 'K') ++keysReached;
                e.Skip();
            });
            attachActionHandler(frame);
        }
        ~Frame() {
            detachActionHandler(frame);
            frame->Destroy();
        }
        wxFrame* frame;
        wxTextCtrl* text;
        wxButton* button;
        int keysReached = 0;
    };
    Frame main(wxPoint(40, 40));
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(main.frame);
    Action quick, ctrlQuick;
    quick.set(main.frame, L"&Quick Keys\tM", L"", Icon());
    ctrlQuick.set(main.frame, L"Other\tCtrl+M", L"", Icon());
    EXPECT_TRUE(quick.hasPlainCharacterShortcut());
    EXPECT_FALSE(ctrlQuick.hasPlainCharacterShortcut());
    bool decline = false;
    int calls = 0;
    quick.triggered.connect([&](bool, ActionEventArgs& args) {
        ++calls;
        if (decline) args.handled = false;
    });
    MenuPopup menu;
    quick.appendTo(menu);
    handler().requestFullUpdate();
    settle();

    // Only the Ctrl shortcut is a window accelerator; the menu item carries
    // no accelerator of its own but still shows the letter.
    const auto* list = handler().acceleratorList(main.frame);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].GetFlags(), wxACCEL_CTRL);
    wxMenuItem* item = menu.FindItem(quick.id());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetAccel(), nullptr);
    EXPECT_EQ(item->GetItemLabel(), L"&Quick Keys");
    GtkWidget* label = item->GetMenuItem() ? gtk_bin_get_child(GTK_BIN(item->GetMenuItem())) : nullptr;
    ASSERT_TRUE(label && GTK_IS_ACCEL_LABEL(label));
    guint key = 0;
    GdkModifierType modifiers = GDK_SHIFT_MASK;
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
    EXPECT_EQ(key, guint(GDK_KEY_M));
    EXPECT_EQ(modifiers, GdkModifierType(0));

    // A new shortcut changes the shown letter in place; a shortcut taken
    // away leaves none shown.
    GtkWidget* native = item->GetMenuItem();
    for (const auto& [shortcut, shown] : std::vector<std::pair<int, guint>>{{'N', GDK_KEY_N}, {0, 0}, {'M', GDK_KEY_M}}) {
        quick.setAccelerator(0, shortcut);
        settle();
        EXPECT_EQ(item->GetMenuItem(), native) << "the item keeps its place and native widget";
        ASSERT_TRUE(GTK_IS_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item->GetMenuItem()))));
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item->GetMenuItem()))), &key, &modifiers);
        EXPECT_EQ(key, shown) << "shortcut " << shortcut;
        EXPECT_EQ(item->GetItemLabel(), L"&Quick Keys");
    }

    main.frame->Show();
    main.frame->Raise();
    wxUIActionSimulator sim;
    auto press = [&](int code) {
        const int before = calls;
        const int reached = main.keysReached;
        sim.Char(code);
        // The key has been dealt with once the action ran or the window saw it.
        runLoopUntil([&] { return calls > before || main.keysReached > reached; }, std::chrono::seconds(3));
    };

    ASSERT_TRUE(testing_support::focusAndWait(main.button));
    press('m');
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(main.keysReached, 0) << "a handled letter stops at the action";

    ASSERT_TRUE(testing_support::focusAndWait(main.text));
    sim.Char('m');
    EXPECT_TRUE(runLoopUntil([&] { return main.text->GetValue() == L"m"; }, std::chrono::seconds(30)));
    EXPECT_EQ(calls, 1) << "typed into the field, not run";

    ASSERT_TRUE(testing_support::focusAndWait(main.button));
    decline = true;
    press('m');
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(runLoopUntil([&] { return main.keysReached == 1; })) << "a declined letter goes on to the window";
    decline = false;

    quick.setEnabled(false);
    settle();
    press('m');
    EXPECT_EQ(calls, 2) << "a disabled action does not run";
    EXPECT_TRUE(runLoopUntil([&] { return main.keysReached == 2; }));
    quick.setEnabled(true);
    settle();
    press('k');
    EXPECT_EQ(calls, 2) << "no action has K";

    // A floating frame takes the main frame's letters.
    Frame floating(wxPoint(400, 40));
    handler().registerFloatingFrame(floating.frame);
    floating.frame->Show();
    floating.frame->Raise();
    ASSERT_TRUE(testing_support::focusAndWait(floating.button));
    const int before = calls;
    sim.Char('m');
    EXPECT_TRUE(runLoopUntil([&] { return calls == before + 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(floating.keysReached, 0);

    handler().unregisterMenu(&menu);
    wxTheApp->SetTopWindow(previousTop);
}


// The keys GTK has registered for the item's native widget, as
// (upper-case key value, modifiers).
std::vector<std::pair<guint, GdkModifierType>> nativeKeys(wxMenuItem& item) {
    std::vector<std::pair<guint, GdkModifierType>> keys;
    GtkWidget* widget = item.GetMenuItem();
    if (!widget) return keys;
    GList* closures = gtk_widget_list_accel_closures(widget);
    for (GList* at = closures; at; at = at->next) {
        auto* closure = static_cast<GClosure*>(at->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        if (!group) continue;
        GtkAccelKey* key = gtk_accel_group_find(
            group, [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; }, closure);
        if (key) keys.emplace_back(gdk_keyval_to_upper(key->accel_key), GdkModifierType(key->accel_mods & ~GDK_RELEASE_MASK));
    }
    g_list_free(closures);
    return keys;
}

// New shortcuts of items in a closed menu: the keys work at once, the old
// ones no longer (even where two commands swap their keys), and the menu
// shows the new keys when it opens, with GTK's own keys then matching them.
TEST(ActionHandler, NewShortcutsWorkAtOnceAndTheMenuShowsThemWhenItOpens) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menus", wxPoint(60, 60), wxSize(360, 160));
    auto* button = new wxButton(frame, wxID_ANY, "B", wxPoint(10, 40));
    attachActionHandler(frame);
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(frame);
    auto* file = new MenuPopup;
    Action save, other;
    save.set(frame, L"&Save\tCtrl+S", L"", Icon());
    other.set(frame, L"&Other\tCtrl+Shift+W", L"", Icon());
    int saves = 0, others = 0;
    save.triggered.connect([&](bool, ActionEventArgs&) { ++saves; });
    other.triggered.connect([&](bool, ActionEventArgs&) { ++others; });
    save.appendTo(*file);
    other.appendTo(*file);
    auto* bar = new wxMenuBar;
    bar->Append(file, L"&File");
    frame->SetMenuBar(bar);
    handler().requestFullUpdate();
    settle();
    wxMenuItem* saveItem = file->FindItem(save.id());
    wxMenuItem* otherItem = file->FindItem(other.id());
    ASSERT_TRUE(saveItem && otherItem);
    using Keys = std::vector<std::pair<guint, GdkModifierType>>;
    const auto ctrl = GDK_CONTROL_MASK;
    const auto ctrlShift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(nativeKeys(*saveItem), (Keys{{GDK_KEY_S, ctrl}}));

    frame->Show();
    frame->Raise();
    ASSERT_TRUE(testing_support::focusAndWait(button));
    wxUIActionSimulator sim;
    const auto press = [&](int key, int modifiers) {
        const int before = saves + others;
        sim.Char(key, modifiers);
        runLoopUntil([&] { return saves + others > before; }, std::chrono::seconds(2));
        runLoopFor(std::chrono::milliseconds(50));
    };

    // The two swap their keys, as a shortcut file read at start-up may
    // have them.
    save.setAccelerator(wxACCEL_CTRL | wxACCEL_SHIFT, 'W');
    other.setAccelerator(wxACCEL_CTRL, 'S');
    handler().updateAccelerators();
    EXPECT_EQ(saveItem->GetItemLabel(), L"&Save\tCtrl+Shift+W");
    EXPECT_EQ(otherItem->GetItemLabel(), L"&Other\tCtrl+S");
    EXPECT_TRUE(handler().labelsPending()) << "the menu is closed";
    EXPECT_EQ(nativeKeys(*saveItem), Keys()) << "the old key left the native item at once";
    EXPECT_EQ(nativeKeys(*otherItem), Keys());
    // Each shows its new key, so the menu measures as it will look.
    const auto shown = [](wxMenuItem& item) {
        guint key = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item.GetMenuItem()))), &key, &modifiers);
        return std::make_pair(gdk_keyval_to_upper(key), modifiers);
    };
    EXPECT_EQ(shown(*saveItem), std::make_pair(guint(GDK_KEY_W), ctrlShift));
    EXPECT_EQ(shown(*otherItem), std::make_pair(guint(GDK_KEY_S), ctrl));

    press('w', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(others, 0);
    press('s', wxMOD_CONTROL);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(others, 1);

    // Opened from its mnemonic, the menu writes the labels as it shows.
    sim.Char('f', wxMOD_ALT);
    EXPECT_TRUE(runLoopUntil([&] { return !handler().labelsPending(); }, std::chrono::seconds(30)));
    EXPECT_EQ(nativeKeys(*saveItem), (Keys{{GDK_KEY_W, ctrlShift}}));
    EXPECT_EQ(nativeKeys(*otherItem), (Keys{{GDK_KEY_S, ctrl}}));
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(saveItem->GetMenuItem()));
    ASSERT_TRUE(label && GTK_IS_LABEL(label));
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label)), "_Save");
    EXPECT_EQ(shown(*saveItem).first, 0u) << "the registered key is shown, no other";
    // In the shown menu a new key is written at once.
    ASSERT_TRUE(gtk_widget_get_mapped(file->m_menu));
    save.setAccelerator(wxACCEL_CTRL | wxACCEL_ALT, 'W');
    handler().updateAccelerators();
    EXPECT_FALSE(handler().labelsPending());
    EXPECT_EQ(nativeKeys(*saveItem), (Keys{{GDK_KEY_W, GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK)}}));
    save.setAccelerator(wxACCEL_CTRL | wxACCEL_SHIFT, 'W');
    handler().updateAccelerators();
    EXPECT_EQ(nativeKeys(*saveItem), (Keys{{GDK_KEY_W, ctrlShift}}));
    sim.Char(WXK_ESCAPE);
    runLoopFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(testing_support::focusAndWait(button));

    // Afterwards each key still runs its command once.
    press('w', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(others, 1);
    press('s', wxMOD_CONTROL);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(others, 2);

    handler().unregisterMenu(file);
    detachActionHandler(frame);
    wxTheApp->SetTopWindow(previousTop);
    frame->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx

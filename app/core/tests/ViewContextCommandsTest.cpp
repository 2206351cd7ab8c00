// The command table's view context commands on the main frame: each goes
// to the view that holds the keyboard focus, searched up from the focused
// control; a view that does not take it, or no view at all, leaves it
// unhandled, and a letter shared by several commands reaches the one the
// focused view takes.

#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/graphs/TableGraphView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/LogMap.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// A plain view with a button inside a panel inside it; it records what it
// was asked and takes only the commands it is told to.
class RecordingView : public vorn::AppViewPanel {
public:
    explicit RecordingView(wxWindow* parent) : vorn::AppViewPanel(parent, "RecordingView") {
        auto* inner = new wxPanel(this);
        button = new wxButton(inner, wxID_ANY, "Inner", wxPoint(4, 4));
        SetSize(200, 120);
    }
    void configure() override { ++configured; }
    bool onContextAction(const std::string& actionId, bool checked, gw::ActionEventArgs& args) override {
        asked.push_back(actionId);
        lastChecked = checked;
        for (const std::string& id : takes)
            if (id == actionId) return true;
        return vorn::AppViewPanel::onContextAction(actionId, checked, args);
    }

    wxButton* button = nullptr;
    int configured = 0;
    bool lastChecked = false;
    std::vector<std::string> takes;
    std::vector<std::string> asked;
};

class ViewContextCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        m_frame->Raise();
        vorncom::Vyn* d = m_definition.get();
        d->setName(String("CTXCMDS"));
        editors_test::addMainAndRam(*d);
        m_inputs = editors_test::addRpmAndLoad(*d);
        m_map = editors_test::addSizedMap(*d, m_inputs, L"Trim", 0x1300, 4, 3);
        m_calibration = vorncom::Calibration::create(d);
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        if (m_frame) {
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        runLoopFor(20ms);
        m_settings.reset();
    }

    AppActions& actions() { return *m_frame->actions(); }

    vorn::WorkPage* page() {
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        if (area->tabCount() == 0) area->addWorkPage(String("Page"));
        return area->currentWorkPage();
    }
    template <class View>
    View* place(View* view) {
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, String("View"), gw::Icon(), 0));
        page()->addWindow(docked.get());
        m_frame->Layout();
        return view;
    }

    static bool focusInside(wxWindow* window, wxWindow* target = nullptr) {
        (target ? target : window)->SetFocus();
        return runLoopUntil(
            [window] {
                for (wxWindow* w = gw::App::instance().focusWindow(); w; w = w->GetParent())
                    if (w == window) return true;
                return false;
            },
            5s);
    }
    static bool trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        event.action = &action;
        event.handled = true;
        action.trigger(event);
        return event.handled;
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition{new vorncom::Vyn()};
    editors_test::RpmAndLoad m_inputs;
    vorncom::Map* m_map = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
};

TEST_F(ViewContextCommands, TheRowsAreBoundUnderTheirIdsWithNamesShortcutsAndCheckMarks) {
    struct Case {
        const char* helpId;
        const char* name;
        const char* label;
        int modifiers;
        int key;
        bool checkable;
    };
    const Case cases[] = {
        {"actions/context/configure", "actions/context/configure", "Configure", 0, 0, false},
        {"actions/context/rename", "object_rename_", "Rename...", wxACCEL_CTRL, 'R', false},
        {"actions/context/interpolateRows", "object_interpolate_rows_", "Interpolate Rows", 0, 'X', false},
        {"actions/context/zoomInCoarse", "object_zoom_in_coarse_", "Zoom In (coarse)", wxACCEL_SHIFT, 'Z', false},
        {"actions/context/percentChange", "object_percent_change_", "&Percent Change...",
         wxACCEL_CTRL | wxACCEL_SHIFT, 'P', false},
        {"actions/context/insert", "object_insert_", "Insert", 0, WXK_INSERT, false},
        {"actions/context/selectSiteAtCursor", "object_select_site_at_cursor_", "Select Site at Cursor", 0, WXK_SPACE,
         false},
        {"actions/context/setStatePasted", "object_set_state_pasted_", "Set State to Pasted", 0, 0, false},
        {"actions/context/colourModeStateText", "object_colour_mode_state_text_", "State Text", 0, 0, true},
        {"actions/context/verticalUnExpandAll", "actions/context/verticalUnExpandAll", "Un-Expand All", 0, 'U', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpId);
        gw::Action* action = actions().findAction(c.helpId);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(String(action->label()).BeforeFirst('\t'), String(c.label));
        EXPECT_EQ(actions().nameOf(*action), String(c.name));
        EXPECT_EQ(action->defaultAccelerator().GetKeyCode(), c.key);
        EXPECT_EQ(action->accelerator().GetKeyCode(), c.key);
        if (c.key) {
            EXPECT_EQ(action->accelerator().GetFlags(), c.modifiers);
        }
        EXPECT_EQ(action->isCheckable(), c.checkable);
    }
    // Both view commands on U share it.
    EXPECT_EQ(actions().contextSiteUnlock.accelerator().GetKeyCode(), 'U');
}

TEST_F(ViewContextCommands, ACommandReachesTheViewUpFromTheFocusedControlOrStaysUnhandled) {
    // No view has the focus: nothing is handled.
    auto* field = new wxTextCtrl(m_frame.get(), wxID_ANY, wxString(), wxPoint(0, 0), wxSize(120, -1));
    ASSERT_TRUE(focusInside(field));
    EXPECT_FALSE(trigger(actions().contextConfigure));
    EXPECT_FALSE(trigger(actions().contextInterpolate));

    // The focus on a button two levels inside a plain view: configure runs
    // the view's own and is handled; a grid command it does not take is
    // asked of it and left unhandled; one it takes is handled.
    RecordingView* view = place(new RecordingView(page()));
    ASSERT_TRUE(focusInside(view, view->button));
    EXPECT_TRUE(trigger(actions().contextConfigure));
    EXPECT_EQ(view->configured, 1);
    EXPECT_FALSE(trigger(actions().contextInterpolate));
    ASSERT_EQ(view->asked.size(), 1u);
    EXPECT_EQ(view->asked.back(), "actions/context/interpolate");
    view->takes = {"actions/context/setStateCalculated"};
    EXPECT_TRUE(trigger(actions().contextSetStateCalculated));
    EXPECT_EQ(view->asked.back(), "actions/context/setStateCalculated");

    // A checkable colour mode flips before the view sees it.
    view->takes = {"actions/context/colourModeGradient"};
    EXPECT_TRUE(trigger(actions().contextColourModeGradient));
    EXPECT_TRUE(view->lastChecked);
    EXPECT_TRUE(actions().contextColourModeGradient.isChecked());

    // The focus inside a map grid: its grid commands reach the map view,
    // not the plain view docked beside it.
    auto* grid = new MapGridPanel(page());
    grid->setSession(m_frame->session());
    grid->setMetaObjectModel(m_frame->session()->metaObjectModel(m_map));
    place(grid);
    ASSERT_TRUE(focusInside(grid, grid->grid()));
    const std::size_t askedBefore = view->asked.size();
    EXPECT_TRUE(trigger(actions().contextSiteUnlock));
    EXPECT_TRUE(trigger(actions().contextInterpolate));
    EXPECT_EQ(view->asked.size(), askedBefore);
    // A graph command the grid does not take stays unhandled.
    EXPECT_FALSE(trigger(actions().contextZoomInFine));
    field->Destroy();
}

TEST_F(ViewContextCommands, ALetterSharedByTwoViewCommandsReachesTheOneTheFocusedViewTakes) {
    // U is "Unlock all sites" first and "Un-Expand All" second; a view that
    // takes only the second gets it from the key.
    RecordingView* view = place(new RecordingView(page()));
    view->takes = {"actions/context/verticalUnExpandAll"};
    wxUIActionSimulator keys;
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        ASSERT_TRUE(focusInside(view, view->button));
        keys.Char('u');
        arrived = runLoopUntil(
            [&] {
                for (const std::string& id : view->asked)
                    if (id == "actions/context/verticalUnExpandAll") return true;
                return false;
            },
            2s);
    }
    ASSERT_TRUE(arrived);
    // The unlock was offered first and declined.
    ASSERT_GE(view->asked.size(), 2u);
    EXPECT_EQ(view->asked[view->asked.size() - 2], "actions/context/siteUnlock");
}

// The map graph's commands come from the command table once the frame is
// made: their labels and shortcuts as the table has them now (a shortcut
// the user changed included), and a command the graph passes on runs on
// the focused view.
TEST_F(ViewContextCommands, TheMapGraphsCommandsAreTheTablesAndRunOnTheFocusedView) {
    IObjectActionTable* table = objectActionTable();
    ASSERT_NE(table, nullptr);
    const ObjectActionRecord* trails = table->findObjectAction("object_reset_trails_");
    ASSERT_NE(trails, nullptr);
    EXPECT_STREQ(trails->helpId, "actions/context/resetTrails");
    EXPECT_EQ(std::string(trails->label), "Reset Trails");
    int modifiers = 0, key = 0;
    ASSERT_TRUE(parseActionShortcut(trails->shortcut, modifiers, key)) << trails->shortcut;
    EXPECT_EQ(modifiers, wxMOD_ALT);
    EXPECT_EQ(key, 'T');
    actions().contextResetTrails.setAccelerator(wxACCEL_CTRL | wxACCEL_SHIFT, 'K');
    trails = table->findObjectAction("object_reset_trails_");
    ASSERT_TRUE(parseActionShortcut(trails->shortcut, modifiers, key)) << trails->shortcut;
    EXPECT_EQ(modifiers, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(key, 'K');
    EXPECT_EQ(table->findObjectAction("object_no_such_"), nullptr);

    RecordingView* view = place(new RecordingView(page()));
    ASSERT_TRUE(focusInside(view, view->button));
    view->takes = {"actions/context/resetTrails"};
    EXPECT_TRUE(table->routeObjectAction("object_reset_trails_"));
    ASSERT_FALSE(view->asked.empty());
    EXPECT_EQ(view->asked.back(), "actions/context/resetTrails");
    EXPECT_FALSE(table->routeObjectAction("object_zoom_in_fine_")) << "a command the view does not take";
}

// A page's Layout sub-menu leads with the command table's "Layout
// Hierarchy..." command.
TEST_F(ViewContextCommands, TheLayoutMenuLeadsWithTheLayoutHierarchyCommand) {
    gw::MenuPopup menu;
    vorn::AppendComponentLayoutMenu(menu, nullptr, nullptr);
    ASSERT_GT(menu.GetMenuItemCount(), 1u);
    wxMenuItem* first = menu.FindItemByPosition(0);
    EXPECT_EQ(first->GetItemLabelText(), "Layout Hierarchy...");
    EXPECT_EQ(first->GetId(), actions().layoutHierarchy.id());
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
}

// A table graph's "..." (choose another object) opens the browser's table
// picker over the frame's session: the table picked there is the one the
// graph shows, a cancelled pick leaves it.
TEST_F(ViewContextCommands, ATableGraphsChooseButtonPicksTheTableInTheBrowsersPicker) {
    vorncom::Table* first = editors_test::addCurveTable(*m_definition, m_inputs, L"First", 0x1400, {1, 2, 3});
    vorncom::Table* second = editors_test::addCurveTable(*m_definition, m_inputs, L"Second", 0x1410, {1, 2, 3});
    m_definition->finishLoad();
    auto* view = new TableGraphView(page());
    view->setSession(m_frame->session());
    view->setModel(m_frame->session()->metaObjectModel(first));
    place(view);
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    wxString title;
    {
        Picker picker({[&](VynObjectSelectDialog* d) {
                           title = d->GetTitle();
                           d->selectObject(second);
                       },
                       [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
        view->chooseObject();
    }
    EXPECT_EQ(title, "Pick Table");
    ASSERT_NE(view->model(), nullptr);
    EXPECT_EQ(view->model()->object(), second);
    {
        Picker picker({[](VynObjectSelectDialog* d) { d->EndModal(wxID_CANCEL); }});
        view->chooseObject();
    }
    EXPECT_EQ(view->model()->object(), second) << "cancelled: the graph keeps its table";
}

// A log map's "Target Grid" and "Target Slice" are views of the log map
// showing its targets, made from the target object as the catalogue and the
// add-view commands give it.
TEST_F(ViewContextCommands, ALogMapsTargetViewsShowTheLogMapsTargets) {
    const editors_test::LambdaLogMap lambda = editors_test::addLambdaLogMap(*m_definition, *m_map);
    vorncom::MetaObject* target = lambda.logMap->target();
    ASSERT_NE(target, nullptr);
    for (const char* kind : {"grid", "slice"}) {
        SCOPED_TRACE(kind);
        const vorn::DockedViewPtr docked =
            std::string(kind) == "grid" ? vorn::createGridViewForObject(m_frame->session(), page(), target)
                                        : vorn::createSliceViewForObject(m_frame->session(), page(), target, -1, 0);
        ASSERT_TRUE(docked);
        vorn::AppView* shown = vorn::AppView::lastConstructedView();
        auto* view = shown ? dynamic_cast<MetaModelView*>(shown->viewWindow()) : nullptr;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->model(), nullptr);
        EXPECT_EQ(view->model()->object(), lambda.logMap) << "the log map's cells";
        ASSERT_NE(view->valueModel(), nullptr);
        EXPECT_EQ(view->valueModel()->valueMode(), ValueMode::Target);
        page()->addWindow(docked.get());
    }
    // A plain log map's grid shows its own values.
    const vorn::DockedViewPtr plain = vorn::createGridViewForObject(m_frame->session(), page(), lambda.logMap);
    ASSERT_TRUE(plain);
    vorn::AppView* shown = vorn::AppView::lastConstructedView();
    auto* view = shown ? dynamic_cast<MetaModelView*>(shown->viewWindow()) : nullptr;
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->valueModel()->valueMode(), ValueMode::Target);
    page()->addWindow(plain.get());
}

// Every registered view kind's own context menu, docked on a page: its base
// and edit entries are the commands' own, with the label and the shortcut the
// menu bar shows for the same command and the command's help id.
TEST_F(ViewContextCommands, EveryViewKindsMenuShowsTheCommandsOwnEntriesWithTheMenuBarsShortcuts) {
    const std::set<std::string> commands{"actions/viewProperties", "actions/context/rename",
                                         "actions/context/floatWindow", "actions/context/screenshot",
                                         "actions/editCut", "actions/editCopy", "actions/editPaste",
                                         "actions/editDelete", "actions/selectAll", "actions/selectNone"};
    std::map<std::string, const gw::Action*> table;
    for (const std::string& id : commands) {
        const gw::Action* action = gw::ActionHandler::instance().findActionByHelpId(id);
        ASSERT_NE(action, nullptr) << id << " is a command of the program";
        table[id] = action;
    }
    std::vector<std::string> wrong;
    std::map<std::string, std::set<std::string>> shownBy;
    int kinds = 0;
    std::string placed;
    // The panels the program keeps one of, docked where the frame put them:
    // moved onto a test page they would leave their own dock behind. The
    // Log Transport, docked by the frame only for its logging services (none
    // here), is made on the page as a layout makes it.
    const std::set<std::string> single{"MainDocumentPanel", "CommsTracePane",
                                       "PCLoggingPanel",    "LayoutHierarchy",   "UndoHistoryPanel",
                                       "DescriptionsPanel", "PropertiesPanel",   "ViewsPanel",
                                       "A2LMessagesPanel"};
    for (const String& name : vorn::ViewRegistry::instance().names()) {
        if (single.count(name.utf8_string())) continue;
        wxWindow* window = vorn::ViewRegistry::instance().create(name, page());
        auto* view = dynamic_cast<vorn::AppView*>(window);
        if (!view) {
            if (window) window->Destroy();
            continue;
        }
        if (!view->viewWindow() || view->viewWindow()->GetParent() != page()) continue;
        place(view->viewWindow());
        ++kinds;
        placed += " " + name.utf8_string();
        gw::MenuPopup menu;
        view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        const std::string kind = name.utf8_string();
        std::function<void(wxMenu&)> walk = [&](wxMenu& m) {
            for (wxMenuItem* item : m.GetMenuItems()) {
                if (item->GetSubMenu()) {
                    walk(*item->GetSubMenu());
                    continue;
                }
                auto* own = dynamic_cast<gw::MenuItem*>(item);
                const std::string label = wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string();
                if (!own || !commands.count(own->helpId())) {
                    // An entry that spells a base command without being it (a
                    // page's own Paste pastes a view, and is not the edit command).
                    for (const char* id : {"actions/context/rename", "actions/context/floatWindow",
                                           "actions/context/screenshot", "actions/viewProperties"})
                        if (label == gw::Action::stripMnemonics(table[id]->label()).utf8_string())
                            wrong.push_back(kind + ": \"" + label + "\" is not the entry of " + id);
                    continue;
                }
                const gw::Action& action = *table[own->helpId()];
                shownBy[own->helpId()].insert(kind);
                const std::string want = gw::Action::stripMnemonics(action.label()).utf8_string();
                if (label != want) wrong.push_back(kind + ": " + own->helpId() + " shows \"" + label + "\"");
                const wxAcceleratorEntry& key = action.accelerator();
                const std::string shortcut =
                        key.GetKeyCode() ? gw::toolkitShortcutText(key.GetFlags(), key.GetKeyCode()).utf8_string()
                                         : std::string();
                const std::string shown = gw::shownShortcutText(*item).utf8_string();
                if (shown != shortcut)
                    wrong.push_back(kind + ": " + own->helpId() + " shows the shortcut \"" + shown +
                                    "\" where the menu bar shows \"" + shortcut + "\"");
            }
        };
        walk(menu);
    }
    EXPECT_GE(kinds, 25) << "view kinds placed";
    // The document area holds the page: asked for on it, it stays where it is.
    EXPECT_EQ(vorn::ViewRegistry::instance().create(String("MainDocumentPanel"), page()), nullptr);
    // Every view placed on a page offers its rename, float and screen shot.
    for (const char* id : {"actions/context/rename", "actions/context/floatWindow", "actions/context/screenshot"})
        EXPECT_EQ(int(shownBy[id].size()), kinds) << id;
    for (const char* id : {"actions/editCut", "actions/editCopy", "actions/editPaste", "actions/editDelete",
                           "actions/selectAll", "actions/selectNone"})
        EXPECT_FALSE(shownBy[id].empty()) << "a view kind's menu holds " << id << "; placed:" << placed;
    EXPECT_EQ(table["actions/context/rename"]->acceleratorText(), String("Ctrl+R"));
    std::string named;
    for (const std::string& w : wrong) named += "\n" + w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " entries differ from their commands:" << named;
}

}  // namespace

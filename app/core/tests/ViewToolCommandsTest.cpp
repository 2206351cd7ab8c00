// The command table's quick-key and fuel-map commands on the main frame:
// each opens its tool for the map or table view that has the focus, and
// leaves the command unhandled where no such view takes it or the focus is
// in a text field.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/HelpPages.h"
#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/core/tests/MenuEntryPages.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaQuickKeys.h"
#include "app/gui/tables/ResizeInjectorsDialog.h"
#include "app/gui/tables/ViewToolDialogs.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Settings.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

class ViewToolCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        m_frame->Raise();

        vorncom::Vyn* d = m_definition.get();
        d->setName(String("TOOLCMDS"));
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        m_fuel = editors_test::addFuelMap(*d, inputs);
        m_trim = editors_test::addSizedMap(*d, inputs, L"Trim", 0x1300, 4, 3);
        m_calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*m_fuel, *m_calibration);
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
        ASSERT_NE(m_frame->session(), nullptr);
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

    // A grid view of the object docked on the frame's current page.
    MapGridPanel* dock(vorncom::MetaObject* object) {
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        if (area->tabCount() == 0) area->addWorkPage(String("Page"));
        vorn::WorkPage* page = area->currentWorkPage();
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        auto* view = new MapGridPanel(page);
        view->setSession(m_frame->session());
        view->setMetaObjectModel(m_frame->session()->metaObjectModel(object));
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), gw::Icon(), 0));
        page->addWindow(docked.get());
        m_frame->Layout();
        return view;
    }

    // Gives the window the focus and waits until the application has seen
    // it land inside.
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
    vorncom::Map* m_fuel = nullptr;
    vorncom::Map* m_trim = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
};

TEST_F(ViewToolCommands, TheQuickKeysAndTheFuelCommandsAreBoundUnderTheirIds) {
    struct Case {
        const char* helpId;
        const char* name;
        const char* label;
        int key;
        bool checkable;
    };
    const Case cases[] = {
        {"actions/mathsQuickKeys", "tools_maths_quick_keys_", "&Maths Quick Keys", 'M', false},
        {"actions/optionsQuickKeys", "tools_options_quick_keys_", "&Options Quick Keys", 'O', false},
        {"actions/selectionQuickKeys", "tools_selection_quick_keys_", "&Selection Quick Keys", 'S', false},
        {"actions/context/fuel/viewRaw", "actions/context/fuel/viewRaw", "View default", 0, true},
        {"actions/context/fuel/viewDutyCycle", "actions/context/fuel/viewDutyCycle", "View duty cycle", 0, true},
        {"actions/context/fuel/changeInjectors", "actions/context/fuel/changeInjectors", "Change Injectors/Pressure", 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpId);
        gw::Action* action = actions().findAction(c.helpId);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(String(action->label()).BeforeFirst('\t'), String(c.label));
        EXPECT_EQ(actions().nameOf(*action), String(c.name));
        EXPECT_EQ(action->accelerator().GetKeyCode(), c.key);
        EXPECT_EQ(action->defaultAccelerator().GetKeyCode(), c.key);
        EXPECT_EQ(action->isCheckable(), c.checkable);
        const vorn::HelpIdData& record = vorn::HelpIds::instance().get(c.helpId);
        EXPECT_FALSE(record.tip.empty());
        EXPECT_EQ(action->tip(), record.tip);
        EXPECT_EQ(action->statusText(), record.status);
    }
    EXPECT_EQ(actions().findAction("actions/mathsQuickKeys"), &actions().mathsQuickKeys);
    EXPECT_EQ(actions().findAction("actions/context/fuel/viewRaw"), &actions().fuelViewRaw);
}

// The commands of a fuel grid's context menu, as the menu is built, read as
// their help pages give them: the label and the shortcut the user sees.
TEST_F(ViewToolCommands, AFuelGridsContextCommandsAreNamedAsTheirHelpPagesNameThem) {
    MapGridPanel* view = dock(m_fuel);
    ASSERT_NE(view, nullptr);
    gw::MenuPopup menu;
    view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    const std::filesystem::path help = std::filesystem::path(CALVIX_EXECUTABLE).parent_path() / "help";
    std::vector<menu_entry_pages::Entry> entries;
    const std::vector<std::string> wrong = menu_entry_pages::faults(menu, help, &entries);
    std::set<std::string> seen;
    for (const menu_entry_pages::Entry& e : entries) seen.insert(e.id);
    // Among them the entries that keep labels of their own: the state
    // entries of "Assign State" and "Select" and the grid's raw values.
    for (const char* id :
         {"actions/context/fuel/changeInjectors", "actions/context/siteLock", "actions/context/siteUnlock",
          "actions/context/colourModeStateAndGradient", "actions/context/fuel/viewRaw", "actions/mathsQuickKeys",
          "actions/selectRow", "actions/context/function", "actions/context/defaultsReset",
          "actions/context/setStateUnchanged", "actions/context/setStateOptimized",
          "actions/context/selectStateCalibrated", "actions/context/showRawValues"})
        EXPECT_TRUE(seen.count(id)) << id << " is in the fuel grid's menu";
    std::string named;
    for (const std::string& w : wrong) named += "\n" + w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << entries.size()
                               << " commands differ from their pages:" << named;
    // The page beside its own title: how the menu shows the entry, and the
    // shortcut that works though the entry does not show it.
    const std::string raw = menu_entry_pages::pageEntry(help, "actions/context/showRawValues");
    EXPECT_NE(raw.find("<p class=\"title\">Show Raw Values</p>"), std::string::npos) << raw;
    EXPECT_NE(raw.find(":</b> Show Raw Values (no shortcut shown there; Shift+Ctrl+R works)</p>"), std::string::npos)
        << raw;
    const std::string state = menu_entry_pages::pageEntry(help, "actions/context/setStateOptimized");
    EXPECT_NE(state.find("<p class=\"title\">Set State to Optimized</p>"), std::string::npos) << state;
    EXPECT_NE(state.find(":</b> Assign State &gt; Optimised</p>"), std::string::npos) << state;
}

TEST_F(ViewToolCommands, TheQuickKeysOpenOverTheFrameForTheFocusedViewAndLeaveTypingAlone) {
    // No view at all: nothing opens and the key goes on.
    EXPECT_FALSE(trigger(actions().mathsQuickKeys));

    MapGridPanel* view = dock(m_fuel);
    ASSERT_NE(view, nullptr);
    auto* field = new wxTextCtrl(m_frame.get(), wxID_ANY, wxString(), wxPoint(0, 0), wxSize(120, -1));
    m_frame->Raise();
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    ASSERT_TRUE(focusInside(view, view->grid()));

    // The focus in a text field: nothing opens, although a map view had the
    // focus last.
    bool opened = false;
    ModalDriver<QuickKeysMaths> unwanted({[&](QuickKeysMaths* d) {
        opened = true;
        d->pressKey(WXK_ESCAPE, 0);
    }});
    ASSERT_TRUE(focusInside(field));
    EXPECT_FALSE(trigger(actions().mathsQuickKeys));
    runLoopFor(100ms);
    EXPECT_FALSE(opened);
    unwanted.Stop();

    // In the view, the maths keys open over the main frame.
    ASSERT_TRUE(focusInside(view, view->grid()));
    wxWindow* parent = nullptr;
    std::vector<String> texts;
    ModalDriver<QuickKeysMaths> maths({[&](QuickKeysMaths* d) {
        parent = d->GetParent();
        for (const QuickKeyDialog::Key& k : d->keys()) texts.push_back(k.text);
        d->pressKey(WXK_ESCAPE, 0);
    }});
    EXPECT_TRUE(trigger(actions().mathsQuickKeys));
    EXPECT_EQ(parent, m_frame.get()) << "over the main frame";
    EXPECT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.empty() ? String() : texts.front(), String("Absolute Change"));

    // The selection keys act on the view: S then A selects every site.
    bool selectionShown = false;
    ModalDriver<QuickKeysSelection> selection({[&](QuickKeysSelection* d) {
        selectionShown = true;
        d->pressKey('A', 0);
    }});
    EXPECT_TRUE(trigger(actions().selectionQuickKeys));
    EXPECT_TRUE(selectionShown);
    const int rows = view->valueModel()->rowCount(vorn::ModelIndex());
    const int columns = view->valueModel()->columnCount(vorn::ModelIndex());
    EXPECT_TRUE(view->selection().isInside(vorn::ModelIndex(0, 0)));
    EXPECT_TRUE(view->selection().isInside(vorn::ModelIndex(rows - 1, columns - 1)));
    field->Destroy();
}

TEST_F(ViewToolCommands, TheQuickKeyLettersOpenTheirDialogFromAGridAndTypeIntoAField) {
    MapGridPanel* view = dock(m_fuel);
    ASSERT_NE(view, nullptr);
    auto* field = new wxTextCtrl(m_frame.get(), wxID_ANY, wxString(), wxPoint(0, 0), wxSize(120, -1));
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    // The letters are no window accelerators of the frame.
    if (const auto* list = gw::ActionHandler::instance().acceleratorList(m_frame.get()))
        for (const wxAcceleratorEntry& entry : *list) {
            EXPECT_NE(entry.GetCommand(), actions().mathsQuickKeys.id());
            EXPECT_NE(entry.GetCommand(), actions().selectionQuickKeys.id());
        }

    int mathsShown = 0;
    ModalDriver<QuickKeysMaths> maths({[&](QuickKeysMaths* d) {
        ++mathsShown;
        d->pressKey(WXK_ESCAPE, 0);
    }});
    wxUIActionSimulator keys;
    // A placed view brought to the front by the focus is moved between
    // parents, and GTK loses its focused widget on the way: the keys go
    // nowhere until another window has had the focus, and on a busy X server
    // the moved window may not be realised yet when the key comes. The grid
    // is focused again (it is on top by then, so nothing moves) until the
    // letter arrives.
    const auto pressInGrid = [&](char letter, const std::function<bool()>& arrived) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!focusInside(view, view->grid()) || !focusInside(field) || !focusInside(view, view->grid()))
                return false;
            keys.Char(letter);
            if (runLoopUntil(arrived, 2s)) return true;
        }
        return false;
    };
    EXPECT_TRUE(pressInGrid('m', [&] { return mathsShown > 0; })) << "M in the grid opens the maths quick keys";
    // S then A on the grid selects every site.
    bool selectionShown = false;
    ModalDriver<QuickKeysSelection> selection({[&](QuickKeysSelection* d) {
        selectionShown = true;
        d->pressKey('A', 0);
    }});
    EXPECT_TRUE(pressInGrid('s', [&] { return selectionShown; }));
    const int rows = view->valueModel()->rowCount(vorn::ModelIndex());
    const int columns = view->valueModel()->columnCount(vorn::ModelIndex());
    EXPECT_TRUE(runLoopUntil([&] { return view->selection().isInside(vorn::ModelIndex(rows - 1, columns - 1)); }));

    // In a text field the letter is typed and nothing opens.
    const int shownBefore = mathsShown;
    ASSERT_TRUE(focusInside(field));
    keys.Char('m');
    EXPECT_TRUE(runLoopUntil([&] { return field->GetValue().EndsWith("m"); }, 30s));
    runLoopFor(100ms);
    EXPECT_EQ(mathsShown, shownBefore);
    field->Destroy();
}

TEST_F(ViewToolCommands, TheFuelCommandsRunOnAFocusedFuelMapViewOnly) {
    MapGridPanel* fuel = dock(m_fuel);
    MapGridPanel* trim = dock(m_trim);
    ASSERT_NE(fuel, nullptr);
    ASSERT_NE(trim, nullptr);
    IMetaObjectModel* fuelModel = m_frame->session()->metaObjectModel(m_fuel);

    // The duty cycle: the preselected half gives quantity 3.
    ASSERT_TRUE(focusInside(fuel, fuel->grid()));
    ModalDriver<DutyCycleDialog> duty({[&](DutyCycleDialog* d) { d->accept(); }});
    EXPECT_TRUE(trigger(actions().fuelViewDutyCycle));
    EXPECT_EQ(fuelModel->scalingMode(), kScalingDutyHalf);
    // Cancel changes nothing.
    ModalDriver<DutyCycleDialog> cancel({[&](DutyCycleDialog* d) { d->reject(); }});
    EXPECT_TRUE(trigger(actions().fuelViewDutyCycle));
    EXPECT_EQ(fuelModel->scalingMode(), kScalingDutyHalf);
    // Default units.
    EXPECT_TRUE(trigger(actions().fuelViewRaw));
    EXPECT_EQ(fuelModel->scalingMode(), kScalingNormal);
    // The injector change opens its dialog for the fuel map.
    bool resizing = false;
    ModalDriver<ResizeInjectorsDialog> injectors({[&](ResizeInjectorsDialog* d) {
        resizing = true;
        d->reject();
    }});
    EXPECT_TRUE(trigger(actions().fuelChangeInjectors));
    EXPECT_TRUE(resizing);

    // Another map's view takes none of them.
    ASSERT_TRUE(focusInside(trim, trim->grid()));
    fuelModel->setScalingMode(kScalingDutyOne);
    for (gw::Action* action : {&actions().fuelViewRaw, &actions().fuelChangeInjectors}) {
        SCOPED_TRACE(actions().nameOf(*action));
        EXPECT_FALSE(trigger(*action));
    }
    EXPECT_EQ(fuelModel->scalingMode(), kScalingDutyOne);
}

}  // namespace

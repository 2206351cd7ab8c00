// The step editors of the sequencer's property pane in a real window, driven
// with the pointer and the keyboard as a user drives them: the object step's
// "..." opens the object picker, whose tabs and rows take clicks and whose
// pick the step keeps; the script step's "..." opens the script editor,
// which stays while typed into and is the one a second "..." shows again.
#include "app/base/scripting/JScriptContext.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SeqObjectItems.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/instruments/ViewPropertyEditors.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ScriptEditorButtonEdit.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
namespace gw = gui::wx;
using Driver = testing_support::ModalDriver<VynObjectSelectDialog>;
using testing_support::runLoopUntil;

wxPoint centreOf(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// A point inside the cell, on the screen; the grid's input arrives at its
// viewport.
wxPoint cellOnScreen(gw::AbstractGrid* grid, int row, int column) {
    const wxRect cell = grid->clientCellRect(row, column);
    wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
    return input->ClientToScreen(wxPoint(cell.x + std::min(cell.width / 2, 40), cell.y + cell.height / 2));
}

void moveTo(const wxPoint& p) {
    wxUIActionSimulator().MouseMove(p);
    runLoopUntil([&] { return wxGetMousePosition() == p; }, 2s);
}

void clickAt(const wxPoint& p) {
    moveTo(p);
    wxUIActionSimulator().MouseClick();
}

std::vector<jscript::ScriptEditorFrame*> scriptWindows() {
    std::vector<jscript::ScriptEditorFrame*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<jscript::ScriptEditorFrame*>(w); frame && !wxTheApp->IsScheduledForDestruction(w))
            found.push_back(frame);
    return found;
}

testing_support::MemorySettings* g_settings = nullptr;
ISettings* testSettings() { return g_settings; }

// A sequencer view with its property pane over the item-grid world's
// session, in the program's top window.
class SeqStepEditors : public ::testing::Test {
protected:
    void SetUp() override {
        environment.unset("VISUAL");
        environment.unset("EDITOR");
        g_settings = &settings;
        setAppSettingsAccessor(&testSettings);
        setAppFolderOverride(4, String::FromUTF8(documents.str().c_str()));
        gw::installPropertyEditorHost();
        installViewPropertyEditors();
        installObjectSelector<MetaObjectSelector>();
        jscript::ScriptEditorFrame::install();
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        wxTheApp->SetTopWindow(frame.frame);
        view = new SequencerView(frame.frame);
        view->env().setSession(world.session.get(), world.session.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return view->grid()->IsShownOnScreen(); }));
        pointer.emplace(frame.frame);
    }
    void TearDown() override {
        for (jscript::ScriptEditorFrame* w : scriptWindows()) w->Destroy();
        runLoopUntil([] { return scriptWindows().empty(); });
        wxTheApp->SetTopWindow(nullptr);
        setAppSettingsAccessor(nullptr);
        setAppFolderOverride(4, String());
        g_settings = nullptr;
    }

    gw::PropertyGrid* properties() const { return view->propertyGrid()->grid(); }

    // Places the step and waits until the pane shows its property.
    void place(SeqItem* step, const char* property) {
        held = SeqItemPtr(step);
        ASSERT_TRUE(view->placeStep(held, SequencerView::Placement::End, ModelIndex()));
        ASSERT_TRUE(runLoopUntil([&] { return rowOf(property) >= 0; })) << property;
    }
    int rowOf(const char* property) const {
        gw::PropertyGrid* grid = properties();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (Property* p = grid->propertyOfRow(r); p && p->name() == String(property)) return r;
        return -1;
    }
    // The property's in-place editor of type E, started with a click on its
    // value unless it is open already.
    template <class E>
    E* editorOf(const char* property) {
        if (auto* open = dynamic_cast<E*>(properties()->editor()); open && open->IsShownOnScreen()) return open;
        const int row = rowOf(property);
        EXPECT_GE(row, 0) << property;
        if (row < 0) return nullptr;
        // The first click on another row selects it, the next one edits;
        // apart, so that the two make no double click.
        E* editor = nullptr;
        const auto opened = [&] {
            editor = dynamic_cast<E*>(properties()->editor());
            return editor && editor->IsShownOnScreen();
        };
        for (int click = 0; click < 2 && !opened(); ++click) {
            if (click > 0)
                testing_support::runLoopFor(
                    std::chrono::milliseconds(std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), 500) + 100));
            clickAt(cellOnScreen(properties(), row, 1));
            runLoopUntil(opened, 1s);
        }
        EXPECT_NE(editor, nullptr) << "the click on " << property << " started no editor";
        return editor;
    }

    testing_support::ScopedEnvironment environment;
    testing_support::MemorySettings settings;
    testing_support::TempFolder documents{"seq-step-editors"};
    tables_test::ItemGridWorld world;
    testing_support::TestFrame frame{"sequencer", wxSize(760, 520)};
    SequencerView* view = nullptr;
    SeqItemPtr held;
    std::optional<testing_support::PointerFocus> pointer;
};

// Each round opens the picker from the step's "...", clicks a tab, then a
// row of it, and answers with Ok or Escape. The tab and the row take the
// clicks, Ok leaves the step with the object the dialog showed as picked,
// and Escape closes the dialog and keeps the object the step had.
TEST_F(SeqStepEditors, TheObjectPickerTakesTabAndRowClicksAndTheStepKeepsThePick) {
    auto* set = new SeqItemSetObjectValue(&view->stepModel());
    set->setName(String("Set"));
    place(set, "meta_object");
    ASSERT_EQ(set->object(), nullptr);

    enum Tab { Channel = 0, Option = 1 };
    struct Round {
        const char* name;
        Tab tab;
        bool escape;
    } rounds[] = {
        {"an option, Ok", Option, false},
        {"a channel, Ok", Channel, false},
        {"an option, then Escape", Option, true},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        vorncom::MetaObject* before = set->object();
        auto* selector = editorOf<AbstractMetaObjectSelector>("meta_object");
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(runLoopUntil([&] { return selector->button()->IsShownOnScreen(); }));

        bool shown = false;
        int tabNow = -1;
        vorncom::MetaObject* picked = nullptr;
        Driver driver({[&](VynObjectSelectDialog* d) {
                           shown = true;
                           ASSERT_EQ(d->views().size(), 2u) << "a tab for the channels and one for the options";
                           gw::TabBar* bar = d->tabs()->tabBar();
                           const wxRect tab = bar->tabRect(*bar->allItems()[size_t(r.tab)]);
                           wxUIActionSimulator().MouseMove(
                               bar->ClientToScreen(wxPoint(tab.x + tab.width / 2, tab.y + tab.height / 2)));
                       },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                       [&](VynObjectSelectDialog* d) {
                           if (d->currentTab() != r.tab) return Driver::stayOnThisStep();
                           tabNow = d->currentTab();
                           gw::TreeGrid* list = d->currentView()->grid();
                           ASSERT_GT(list->rowCount(), 0);
                           wxUIActionSimulator().MouseMove(cellOnScreen(list, list->rowCount() - 1, 0));
                       },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                       [&](VynObjectSelectDialog* d) {
                           if (!d->selectedObject()) return Driver::stayOnThisStep();
                           picked = d->selectedObject();
                           if (r.escape)
                               wxUIActionSimulator().Char(WXK_ESCAPE);
                           else
                               wxUIActionSimulator().MouseMove(centreOf(d->okButton()));
                       },
                       [&](VynObjectSelectDialog*) {
                           if (!r.escape) wxUIActionSimulator().MouseClick();
                       }});
        clickAt(centreOf(selector->button()));
        ASSERT_TRUE(runLoopUntil([&] { return shown && !Driver::running(); }, 30s)) << "the dialog still runs";
        EXPECT_EQ(tabNow, int(r.tab)) << "the tab took the click";
        ASSERT_NE(picked, nullptr) << "the row took the click";
        if (r.tab == Option)
            EXPECT_NE(dynamic_cast<vorncom::Option*>(picked), nullptr);
        else
            EXPECT_NE(dynamic_cast<vorncom::Parameter*>(picked), nullptr);
        vorncom::MetaObject* expected = r.escape ? before : picked;
        EXPECT_TRUE(runLoopUntil([&] { return set->object() == expected; }, 30s))
            << "the step names " << (set->object() ? set->object()->name().utf8_string() : std::string("nothing"));
    }
    ASSERT_NE(set->object(), nullptr);

    // The step runs on the object it kept.
    set->setValueText(String("1"));
    view->runAll();
    EXPECT_TRUE(runLoopUntil(
        [&] { return set->state() == SeqItemState::Passed || set->state() == SeqItemState::Failed; }, 5s));
    EXPECT_NE(set->resultMessage(), String("No object selected"));
}

// The script editor that the script step's "..." opens stays open while the
// user clicks into it and types, a second "..." shows that same window with
// the typed text, and its Close button stores the text as the step's script.
TEST_F(SeqStepEditors, TheScriptEditorStaysWhileTypedIntoAndASecondButtonShowsItAgain) {
    auto* step = new SeqItemScript(&view->stepModel());
    step->setName(String("Run"));
    place(step, "script");
    const String original = step->script();

    auto* edit = editorOf<ScriptEditorButtonEdit>("script");
    ASSERT_NE(edit, nullptr);
    clickAt(centreOf(edit->button()));
    ASSERT_TRUE(runLoopUntil([] { return scriptWindows().size() == 1 && scriptWindows()[0]->IsShownOnScreen(); }, 30s))
        << "the button opened no script editor";
    wxWeakRef<jscript::ScriptEditorFrame> window(scriptWindows()[0]);
    EXPECT_EQ(window->GetTitle(), wxString("Script"));
    gw::CodeEditor* code = window->editor()->control();
    EXPECT_EQ(window->editor()->text(), original);
    // Below the sequencer, where a user puts it to see both.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const int top = frame.frame->GetScreenRect().GetBottom() + 30;
    const wxRect below(40, top, window->GetSize().x, screen.GetBottom() - top - 10);
    window->SetSize(below);
    runLoopUntil([&] { return window->GetScreenRect() == below; }, 2s);
    window->Layout();

    // Into the text at its end, as a user clicks and types.
    const wxRect area = code->GetScreenRect();
    clickAt(wxPoint(area.x + area.width / 2, area.y + area.height - 20));
    ASSERT_TRUE(runLoopUntil([&] { return !window || code->HasFocus(); }, 30s));
    ASSERT_TRUE(window) << "the editor went when the user clicked into it";
    wxUIActionSimulator keys;
    keys.Char(WXK_END, wxMOD_CONTROL);
    keys.Text("// 42");
    ASSERT_TRUE(runLoopUntil([&] { return !window || window->editor()->text().Find(wxS("// 42")) != wxNOT_FOUND; }, 30s));
    runLoopUntil([&] { return !window; }, 500ms);
    ASSERT_TRUE(window) << "the editor went while typed into";
    const String typed = window->editor()->text();
    EXPECT_EQ(step->script(), original) << "nothing is stored before Apply or Close";

    // A second "..." shows the same window with what was typed.
    auto* again = editorOf<ScriptEditorButtonEdit>("script");
    ASSERT_NE(again, nullptr);
    clickAt(centreOf(again->button()));
    testing_support::runLoopFor(300ms);
    ASSERT_TRUE(window) << "the second button took the window away";
    EXPECT_EQ(scriptWindows().size(), 1u) << "the second button opened another window";
    EXPECT_TRUE(window->IsShownOnScreen());
    EXPECT_EQ(window->editor()->text(), typed);

    clickAt(centreOf(window->closeButton()));
    ASSERT_TRUE(runLoopUntil([&] { return !window || !window->IsShownOnScreen(); }, 30s)) << "Close closed nothing";
    EXPECT_EQ(step->script(), typed);
    EXPECT_EQ(properties()->propertyOfRow(rowOf("script"))->valueText(), String("{Script}"));
}

}  // namespace
}  // namespace vorn

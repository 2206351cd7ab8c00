// Grid views on a real work page: the header made one queued turn later
// and kept single however "show_header" is toggled in between, scripts on
// the engine filling the grid through "columns", "data" and "refresh",
// and column widths shared per settings key, the view destroyed last
// winning, none kept without a key.
#include "app/gui/controls/GridView.h"
#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <optional>
#include <string>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// Runs a fixed three rounds, so that work queued by one round can run in the next. It serves
// checks that something stays as it is, where runLoopUntil would have no change to wait for.
void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

struct GridPage : PageViewWorld {
    // Made by the page's creator for grid views, as "Add GridView..." does
    // once its prompt gave the script ID.
    GridView* add(const wchar_t* scriptId) {
        // Stays null if the creator makes no view, and a dynamic_cast of null gives null, so a
        // failed creation and a view of another class both end in the nullptr the tests assert
        // against.
        AppView* made = nullptr;
        DockedViewPtr docked = createScriptGridView(session.get(), page, &made, String(scriptId));
        auto* view = dynamic_cast<GridView*>(made);
        if (!docked || !view) return nullptr;
        page->addWindow(docked.get());
        return view;
    }
};

// The live header panels inside the grid.
int headerPanels(GridView* view) {
    int count = 0;
    for (wxWindow* child : view->grid()->GetChildren())
        if (dynamic_cast<gui::wx::HeaderViewGridAdapterPanel*>(child) && !child->IsBeingDeleted()) ++count;
    return count;
}

TEST(GridView, TheHeaderComesOneTurnLaterAndTogglingTwiceInOneTurnLeavesOne) {
    GridPage p;
    GridView* view = p.add(L"grid1");
    ASSERT_NE(view, nullptr) << "the grid view is registered under its class name";
    EXPECT_EQ(view->GetName(), wxString("qvpanel"));
    EXPECT_EQ(view->scriptId(), "grid1");
    EXPECT_EQ(view->grid()->columnHeader(), nullptr) << "not before the queued call";
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->columnHeader() != nullptr; }));
    EXPECT_EQ(headerPanels(view), 1);

    Property* show = view->propertyModel()->findProperty(String(L"show_header"));
    ASSERT_NE(show, nullptr);
    // No event loop turn runs between the two values, so whatever they queue is handled together
    // in settle(). The header exists already, so waiting for it to be non-null would end at once
    // and miss a second panel made late.
    show->setValue(String(L"No"));
    show->setValue(String(L"Yes"));
    settle();
    EXPECT_NE(view->grid()->columnHeader(), nullptr);
    EXPECT_EQ(headerPanels(view), 1);

    show->setValue(String(L"No"));
    EXPECT_NE(view->grid()->columnHeader(), nullptr) << "the header follows a turn later";
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->columnHeader() == nullptr; }));
    // The header pointer is null by now; the extra rounds give any call still queued the chance to
    // add a panel before the count.
    settle();
    EXPECT_EQ(headerPanels(view), 0);
}

// The view's script object in an application context, as page scripts
// meet it, under the global name.
struct ScriptedGrid {
    jscript::JScriptContext context{script_tests::mainIsolate()};
    // Keeps the local handles made by run() valid until the destructor. Handle scopes nest within
    // an isolate, so two ScriptedGrid objects must be destroyed in the reverse order of their
    // making.
    std::optional<v8::HandleScope> scope;

    ScriptedGrid(GridView* view, const char* name) {
        // Drops errors left by earlier scripts, so that they are not taken for this one's.
        jscript::takePendingScriptErrors();
        // Must be open before the first v8::Local below is made, since a local handle needs an
        // enclosing scope.
        scope.emplace(context.isolate());
        context.enter();
        v8::Local<v8::ObjectTemplate> made = context.instanceTemplate(*view->scriptTemplate(context));
        auto* native = static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view));
        EXPECT_FALSE(jscript::newWrappedObject(context, v8::Local<v8::Object>(), native, name, made).IsEmpty());
    }
    ~ScriptedGrid() {
        // Undoes the constructor in reverse: the context is left while the handle scope is still
        // open, and the scope ends before the context member is destroyed.
        context.exit();
        scope.reset();
        jscript::takePendingScriptErrors();
    }
    // Gives the value of the source's last expression as text, or "(threw)" when the run fails.
    // Callers that want just the side effects end their source with 1 and compare with "1".
    // Globals last from one call to the next, because each call runs in the same context.
    std::string run(const char* source) {
        jscript::Script script(&context, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(context.isolate());
        if (!script.run(&result, nullptr)) return "(threw)";
        return jscript::JSValueToStdString(context.localContext(), result);
    }
};

TEST(GridView, ScriptsFillTheGridThroughColumnsDataAndRefresh) {
    GridPage p;
    GridView* view = p.add(L"grid1");
    ASSERT_NE(view, nullptr);
    // Declared after the page, so the script context is gone before the page and its view are.
    ScriptedGrid js(view, "grid");
    ScriptClassTemplatePtr made = view->scriptTemplate(js.context);
    EXPECT_EQ(made->className(), "GridView");
    EXPECT_EQ(made->members(), (std::vector<std::string>{"data", "columns", "refresh"}));
    EXPECT_EQ(view->scriptTemplate(js.context), made) << "made once per context";

    EXPECT_EQ(js.run("grid.data"), "null") << "nothing assigned yet";
    // The closing comparison of grid.data with itself checks that the getter hands back the same
    // array each time and not a fresh copy.
    EXPECT_EQ(js.run("var limit = 7200;"
                     "grid.columns = [{text: 'Name'}, {text: 'Value'}];"
                     "grid.data = [[{text: 'idle'}, {value: 850}],"
                     "             [{text: 'limit'}, {text: function() { return String(limit); }}]];"
                     "grid.data.length + ' ' + grid.columns.length + ' ' + (grid.data === grid.data)"),
              "2 2 true");
    gui::wx::ModelGrid* grid = view->grid();
    ASSERT_EQ(grid->columnCount(), 2);
    struct Cell {
        int row, column;
        const wchar_t* text;
    };
    // The four cells cover the ways a cell gets its text: a plain text, the number 850 under
    // "value", and a function whose result is "7200".
    for (const Cell& c : {Cell{0, 0, L"idle"}, Cell{0, 1, L"850"}, Cell{1, 0, L"limit"}, Cell{1, 1, L"7200"}})
        EXPECT_EQ(grid->cellText(c.row, c.column), String(c.text)) << c.row << "," << c.column;
    EXPECT_EQ(view->model().columnHeaderText(1, ModelIndex()), String(L"Value"));

    // A key that is a function is asked again; refresh redraws.
    EXPECT_EQ(js.run("limit = 6500; grid.refresh(); typeof grid.refresh"), "function");
    EXPECT_EQ(grid->cellText(1, 1), String(L"6500"));

    // The grid sorts through its proxy.
    view->sortProxy().setSort(0, SortDescending);
    EXPECT_EQ(grid->cellText(0, 0), String(L"limit"));

    // Another receiver than a grid view reads null and sets nothing.
    EXPECT_EQ(js.run("var d = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(grid), 'data') ||"
                     "        Object.getOwnPropertyDescriptor(grid, 'data');"
                     "String(d.get.call({}))"),
              "null");
    EXPECT_EQ(js.run("grid.data = 5; grid.data"), "5") << "any script value is the data";
    EXPECT_EQ(view->model().rowCount(ModelIndex()), 0) << "a number gives no rows";
    EXPECT_EQ(grid->columnCount(), 2) << "the columns stay";
}

// The page's own script reaches its grid views through "window": by the
// view's script id as a property, by findViewByID and findViewByTitle; a
// view assigned to a new name takes it as its script id.
TEST(GridView, APageScriptFillsItsGridViewThroughWindow) {
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::installAsyncScriptPauseHost();
    jscript::takePendingScriptErrors();
    // Copied before installPageScripts and the session hook below, so that the end of the test
    // puts back the hooks as they were before both.
    const WorkPageHooks saved = workPageHooks();
    jscript::installPageScripts();
    GridPage p;
    {
        // setWorkPageHooks takes a whole set, so the current one is copied and a single member
        // changed; starting from an empty set would lose the others. The lambda refers to p and is
        // valid only as long as p lives.
        WorkPageHooks hooks = workPageHooks();
        hooks.currentSession = [&p] { return p.session.get(); };
        setWorkPageHooks(std::move(hooks));
    }
    GridView* first = p.add(L"grid1");
    GridView* second = p.add(L"grid2");
    ASSERT_TRUE(first && second);
    second->setTitle(String(L"Limits"));

    p.page->setScript(String(
        L"window.grid1.columns = [{text: 'Name'}, {text: 'Value'}];"
        L"window.grid1.data = [[{text: 'idle'}, {value: 850}], [{text: 'limit'}, {value: 7200}]];"
        L"var limits = window.findViewByTitle('Limits');"
        L"limits.columns = [{text: 'Kind'}];"
        L"limits.data = [[{text: (window.findViewByID('nothing') === null) + ' ' + typeof window.nothing}]];"
        L"window.renamed = window.findViewByID('grid2');"
        L"var refused = '';"
        L"try { window.other = 5; } catch (e) { refused = String(e); }"
        L"window.plain = {a: 1};"
        L"limits.data = [[{text: limits.data[0][0].text}], [{text: refused}], [{text: String(window.plain.a)}]];"));
    // The script first gives this grid one row, and its last statement gives it three. Waiting for
    // three therefore waits for the whole script, including the columns and data of the first grid
    // checked below.
    ASSERT_TRUE(runLoopUntil([&] { return second->grid()->rowCount() == 3; }))
        << jscript::takePendingScriptErrors().size() << " script errors";
    gui::wx::ModelGrid* grid = first->grid();
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->cellText(0, 0), String(L"idle"));
    EXPECT_EQ(grid->cellText(1, 1), String(L"7200"));
    EXPECT_EQ(second->grid()->cellText(0, 0), String(L"true undefined")) << "no view: null, and no property";
    // This is the text of the exception from window.other = 5, caught by the script and shown in a
    // cell. A number is refused, whereas the object {a: 1} is accepted.
    EXPECT_EQ(second->grid()->cellText(1, 0), String(L"JSPrivateCast<class vorn::GuardedObject> failed: Value is not an object."));
    EXPECT_EQ(second->grid()->cellText(2, 0), String(L"1")) << "a plain object is an ordinary property";
    // Assigning the view found as "grid2" to window.renamed changed its script id, and the page's
    // own lookup follows the new name.
    EXPECT_EQ(second->scriptId(), "renamed");
    EXPECT_EQ(p.page->findViewByScriptId("renamed"), second);
    setWorkPageHooks(saved);
    jscript::takePendingScriptErrors();
}

// Sets the grid's two columns by script and then their widths.
void twoColumnsOfWidth(GridView* view, int first, int second) {
    ScriptedGrid js(view, "grid");
    // The columns have to exist before widths can be set on them, hence the script first.
    ASSERT_EQ(js.run("grid.columns = [{text: 'A'}, {text: 'B'}]; grid.data = [[{text: 'x'}, {text: 'y'}]]; 1"), "1");
    view->grid()->setColWidth(0, float(first));
    view->grid()->setColWidth(1, float(second));
}

void closeView(GridView* view) {
    // Turns null when the view is destroyed, which may be some turns after the close. The widths
    // are stored on destruction, so callers can read the settings only after this wait, and must
    // not use the view again.
    GuardedPtr<gui::wx::Panel> alive(view);
    view->dockedWindow()->closeActive();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
}

String stored(const wchar_t* key) {
    // A key with no entry gives the empty default, so "nothing stored" reads as an empty String.
    // With an empty key this looks at the bare prefix, where a view without a key would leave its
    // widths if it wrote them.
    return ::appSettings().user.value(String(GridView::kSettingsPrefix) + String(key), Variant()).toString();
}

TEST(GridView, ColumnWidthsAreSharedPerKeyTheLastDestroyedWinsAndNoKeyKeepsNothing) {
    ::appSettings().user.remove(String(L"GridView/scripted/engine"));
    GridPage p;
    GridView* first = p.add(L"g1");
    GridView* second = p.add(L"g2");
    GridView* unkeyed = p.add(L"g3");
    ASSERT_TRUE(first && second && unkeyed);
    for (GridView* view : {first, second})
        view->propertyModel()->findProperty(String(L"column_widths_settings_key"))->setValue(String(L"engine"));
    EXPECT_EQ(first->columnWidthsPath(), String(L"GridView/scripted/engine"));
    EXPECT_EQ(unkeyed->columnWidthsPath(), String());
    // Six different widths, so that a stored pair tells which view wrote it.
    twoColumnsOfWidth(first, 111, 122);
    twoColumnsOfWidth(second, 133, 144);
    twoColumnsOfWidth(unkeyed, 155, 166);

    // The first view's layout, to be read into a new view later.
    ArchiveXmlDoc out(Archive::Save);
    {
        // The element is closed at the end of this block, before the document is turned into text.
        // The view must be written now, as it is destroyed below.
        ArchiveElement root(out, L"view");
        first->serialize(out);
    }
    String xml;
    out.toString(xml);

    closeView(first);
    EXPECT_EQ(stored(L"engine"), String(L"111,122"));
    closeView(second);
    EXPECT_EQ(stored(L"engine"), String(L"133,144")) << "the view destroyed last wins";
    // Closed last on purpose: if a view without a key wrote to the shared entry, 155,166 would
    // replace the 133,144 expected below.
    closeView(unkeyed);
    EXPECT_EQ(stored(L""), String()) << "no key, nothing kept";
    EXPECT_EQ(stored(L"engine"), String(L"133,144"));

    // A view read with the key takes the kept widths once its script has
    // made the columns.
    GridView* again = p.add(L"g4");
    ASSERT_NE(again, nullptr);
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(std::string(xml.utf8_str()));
    ASSERT_TRUE(in.openChild(L"view"));
    // The new view has no columns yet, so the widths cannot be applied at this point; reading
    // brings in the key.
    again->serialize(in);
    EXPECT_EQ(again->columnWidthsSettingsKey(), String(L"engine"));
    ScriptedGrid js(again, "grid");
    ASSERT_EQ(js.run("grid.columns = [{text: 'A'}, {text: 'B'}]; 1"), "1");
    // The layout came from the first view, which had 111 and 122, yet the columns get the second
    // view's 133 and 144: the widths come from the settings entry and not from the layout.
    EXPECT_EQ(int(again->grid()->columnAxis()->size(0)), 133);
    EXPECT_EQ(int(again->grid()->columnAxis()->size(1)), 144);
    ::appSettings().user.remove(String(L"GridView/scripted/engine"));
}

}  // namespace
}  // namespace vorn

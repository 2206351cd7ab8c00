// The number edit view on a real window: a value from onGetValue, a typed
// and confirmed entry handed to onSetValue, the "value" property, and the
// view through a layout file.
#include "app/gui/controls/NumberEditView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/workspace/ViewArchive.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// The data starts at 5 and holds what onSetValue writes.
const wchar_t* const kRecorder =
    L"var set = [];\n"
    L"var held = 5;\n"
    L"function onGetValue() { return held; }\n"
    L"function onSetValue(v) { set.push(v); held = v; }\n";

// The base class is built first and destroyed last, so the session it holds outlives the script
// objects and the frame. The events context is the last member and so the first to go.
struct EditWorld : tables_test::ItemGridWorld {
    testing_support::TestFrame frame{"number edit view", wxSize(300, 120)};
    // in_place builds the engine at once, ahead of the two script classes declared after it.
    std::optional<scripting_test::TestScriptEngine> engine{std::in_place};
    scripting_test::TestScriptClass ecuClass{L"Ecu"};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    // Empty until listen() fills it. heard() reads through it, so a test must call listen() first.
    std::optional<script_tests::ScriptTestContext> events;

    // Errors left by an earlier test are thrown away, so a count of zero speaks for this test
    // alone. The destructor does the same for the next one.
    EditWorld() { jscript::takeQueuedScriptErrors(); }
    ~EditWorld() { jscript::takeQueuedScriptErrors(); }

    // The view gets the session before any script is set, and null is returned if the name is not
    // registered, so callers assert on the result.
    NumberEditView* make() {
        auto* view = dynamic_cast<NumberEditView*>(ViewRegistry::instance().create(String("NumberEditView"), frame.frame));
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        view->SetSize(wxRect(10, 10, 200, 40));
        view->setObjectSession(session.get());
        return view;
    }
    // Starts a new context with an empty list, so only changes after this call are heard. Called
    // before setScript it also records the first value the script supplies; called after the
    // deferred work it records only later ones.
    void listen(NumberEditView* view) {
        events.emplace();
        events->run("var heard = []; function record(v) { heard.push(v); }");
        view->setScriptId("edit1");
        events->context->addEventListener(view, events->object(), "change", events->run("record"));
    }
    // The two records live in different script worlds: the change listener's list is in the events
    // context, while the calls to onSetValue are kept by the view's script in the engine.
    std::string heard() { return events->text("heard.join(', ')"); }
    std::string setCalls() { return std::string(engine->evaluate(L"set.join(',')").text.utf8_str()); }
};

TEST(NumberEditView, OnGetValueShowsItsValueAndFiresChangeWithoutCallingOnSetValue) {
    EditWorld w;
    NumberEditView* view = w.make();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ViewRegistry::instance().classNameForWriting(*view), String(L"NumberEditView"));
    EXPECT_EQ(view->GetName(), wxString("NumberEditView"));
    EXPECT_EQ(view->bestSize(), wxSize(120, 30));
    EXPECT_TRUE(view->editor()->HasFlag(wxTE_RIGHT));
    // Listening starts before the script is set, so the first value from onGetValue is recorded
    // too.
    w.listen(view);
    view->setScript(String(kRecorder));
    // The script's value reaches the view through deferred work, so the checks have to wait until
    // it has run.
    w.runDeferred();
    EXPECT_DOUBLE_EQ(view->value(), 5.0);
    EXPECT_EQ(view->editor()->text(), String(L"5"));
    EXPECT_EQ(w.heard(), "5");
    EXPECT_EQ(w.setCalls(), "") << "onSetValue is not called for the script's own value";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
}

TEST(NumberEditView, ATypedAndConfirmedValueGoesToOnSetValueAndFiresChange) {
    EditWorld w;
    NumberEditView* view = w.make();
    ASSERT_NE(view, nullptr);
    view->setScript(String(kRecorder));
    w.runDeferred();
    // The script's first value, 5, is already in place by now, so the list holds only the typed
    // value.
    w.listen(view);
    ASSERT_TRUE(runLoopUntil([&] { return view->editor()->IsShownOnScreen(); }));
    // The simulator's keys go to whichever window has the focus. The editor must therefore be on
    // the screen and really focused before the first key is sent.
    view->editor()->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == view->editor(); }));
    // The "5" is selected so that the typed digit replaces it instead of being added beside it.
    view->editor()->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("7");
    // Key events arrive through the event loop. Waiting for the text makes sure that Return
    // confirms 7 and not the old 5.
    ASSERT_TRUE(runLoopUntil([&] { return view->editor()->text() == String(L"7"); }));
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.heard() == "7"; })) << w.heard();
    EXPECT_EQ(w.setCalls(), "7");
    EXPECT_DOUBLE_EQ(view->value(), 7.0);
}

// Whatever onSetValue does with a typed value, the view then shows what the
// data holds and tells that value as its change.
TEST(NumberEditView, AfterATypedValueTheViewShowsWhatTheDataHolds) {
    struct Case {
        const char* what;
        const wchar_t* script;
        const char* shown;
        const char* heard;
    };
    // The first value heard is the 3.5 shown at the start, and the second is what the data holds
    // after Return, told even when it is 3.5 again. With clamping, 60000 becomes min(60000,
    // 6553.5) = 6553.5, which is both shown and heard.
    const std::vector<Case> cases = {
        {"a handler that throws", L"var held = 3.5; function onGetValue() { return held; }\n"
                                  L"function onSetValue(v) { throw new Error('no'); }\n",
         "3.5", "3.5, 3.5"},
        {"a handler that writes nothing", L"var held = 3.5; function onGetValue() { return held; }\n"
                                          L"function onSetValue(v) {}\n",
         "3.5", "3.5, 3.5"},
        {"data that clamps", L"var held = 3.5; function onGetValue() { return held; }\n"
                             L"function onSetValue(v) { held = Math.min(v, 6553.5); }\n",
         "6553.5", "3.5, 6553.5"},
        {"data that takes it", L"var held = 3.5; function onGetValue() { return held; }\n"
                               L"function onSetValue(v) { held = v; }\n",
         "8.8", "3.5, 8.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool clamps = std::string(c.what) == "data that clamps";
        // A new world for each case gives a new engine and a new listener, so neither "held" nor
        // the heard list carries over.
        EditWorld w;
        NumberEditView* view = w.make();
        ASSERT_NE(view, nullptr);
        w.listen(view);
        view->setScript(String(c.script));
        w.runDeferred();
        ASSERT_EQ(view->editor()->text(), String(L"3.5"));
        ASSERT_TRUE(runLoopUntil([&] { return view->editor()->IsShownOnScreen(); }));
        ASSERT_TRUE(testing_support::focusIntoAndWait(view->editor()));
        view->editor()->SelectAll();
        // Only the clamping case needs a number above 6553.5. The others type 8.8, which differs
        // from the 3.5 already shown, so an entry that was not taken can be recognised.
        const std::string typed = clamps ? "60000" : "8.8";
        wxUIActionSimulator keys;
        keys.Text(typed.c_str());
        ASSERT_TRUE(runLoopUntil([&] { return view->editor()->text().utf8_string() == typed; }))
            << view->editor()->text().utf8_string();
        // In the two cases that keep 3.5, the end state gives nothing certain to wait for.
        // Counting the editor's own Enter signal shows that the key has arrived.
        int enters = 0;
        view->editor()->enterPressed.connect([&enters](const String&) { ++enters; });
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([&] { return enters == 1; }));
        // The view reads the data again in deferred work after the entry, so the text is checked
        // only once that has run.
        w.runDeferred();
        EXPECT_EQ(view->editor()->text().utf8_string(), c.shown);
        EXPECT_EQ(w.heard(), c.heard);
        jscript::takeQueuedScriptErrors();
    }
}

TEST(NumberEditView, TheValuePropertyFiresChangeOnlyForANewValue) {
    EditWorld w;
    NumberEditView* view = w.make();
    ASSERT_NE(view, nullptr);
    w.listen(view);
    Property* value = view->propertyModel()->findProperty(String("value"));
    ASSERT_NE(value, nullptr);
    // The property takes its value as text, so this also covers turning "2.5" into a number.
    value->setValue(String("2.5"));
    EXPECT_DOUBLE_EQ(view->value(), 2.5);
    value->setValue(String("2.5"));
    // The same value comes once through the property and once through the setter, and neither may
    // add a second entry to the list.
    view->setValue(2.5);
    EXPECT_EQ(w.heard(), "2.5") << "the same value fires nothing";
    EXPECT_EQ(view->propertyModel()->findProperty(String("edit"))->label(), String(L"Edit"));
}

TEST(NumberEditView, EditScriptGivesTheDefaultTextAndALayoutFileKeepsTheScriptAndValue) {
    EditWorld w;
    NumberEditView* view = w.make();
    ASSERT_NE(view, nullptr);
    view->setTitle(String(L"Target"));
    std::vector<std::string> opened;
    // The opener stands in for the real editor and records the title it is given. It captures a
    // local list by reference, so it is taken out again once the menu entry has been tried.
    setScriptEditorOpener([&](IScriptable& target) {
        opened.push_back(std::string(target.title().utf8_str()));
        // No script has been set on this view yet, so the editor must be offered the default text.
        EXPECT_EQ(target.script(), NumberEditView::defaultScriptText());
    });
    gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    // The view's own entry is expected at the end of the menu. Its callback is called directly, so
    // no menu has to be opened on the screen.
    auto* last = dynamic_cast<gui::wx::MenuItem*>(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
    ASSERT_TRUE(last && last->callback());
    EXPECT_EQ(std::string(last->GetItemLabelText().utf8_str()), "Edit Script...");
    last->callback()();
    setScriptEditorOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"Target - Script"});

    view->setScript(String(L"function onSetValue(v) {}\n"));
    view->setValue(3.25);
    testing_support::TempFolder folder;
    const String path = String::FromUTF8((folder.path() / "edit.layout").string());
    {
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"layout");
        // serialize takes the window pointer as a variable it can also fill: here it names the
        // view to write, and on loading it starts as null and receives the view that was created.
        wxWindow* window = view;
        ViewArchive::serialize(out, window, w.frame.frame);
    }
    ArchiveXmlDoc in(path, Archive::Load);
    ASSERT_TRUE(in.openChild(L"layout"));
    wxWindow* read = nullptr;
    ViewArchive::serialize(in, read, w.frame.frame);
    auto* copy = dynamic_cast<NumberEditView*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->script(), String(L"function onSetValue(v) {}\n"));
    EXPECT_DOUBLE_EQ(copy->value(), 3.25);
    std::string xml;
    // The document that was read is turned back into text to check the names in the file itself:
    // the class the view is created by and the element that holds the script.
    in.toUtf8(xml);
    EXPECT_NE(xml.find("class=\"NumberEditView\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<edit script="), std::string::npos) << xml;
}

}  // namespace
}  // namespace vorn

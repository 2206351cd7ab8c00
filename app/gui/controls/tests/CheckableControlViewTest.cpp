// Checkable views on real work pages: a click on one member of a group
// unchecks the others on its page, nested ones included, and none on
// another page; an empty group unchecks nothing; the script events in
// order; the "control" element; and the script classes built once per
// engine instance.
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/gui/controls/CheckableControlView.h"
#include "app/gui/controls/CheckableViews.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TestFrame;

using CheckBoxView = CheckableControlViewT<gui::wx::CheckBox>;
using RadioView = CheckableControlViewT<gui::wx::RadioButton>;
using ToggleView = CheckableControlViewT<gui::wx::ToggleButton>;

// Runs a fixed three rounds, since handling one posted or idle event can queue another. It waits
// for no particular state; where a test depends on one, it calls runLoopUntil with that condition.
void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

// Puts two work pages side by side in one frame, both on screen at once, so a test can compare
// members of the same group name on different pages. The pages are children of the frame, which
// destroys them, so the plain pointers here own nothing.
struct TwoPages {
    TwoPages() : frame("checkable views", wxSize(900, 500)) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // Iterates by reference so that each new page is written back into the array slot.
        for (WorkPage*& page : pages) {
            page = new WorkPage(frame.frame);
            sizer->Add(page, 1, wxEXPAND);
        }
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        settle();
    }

    // Makes a view whose label and group are the same text, checks it, and only then puts it on
    // the page in a docked window. Each added view therefore arrives checked, and a test that
    // needs it off has to uncheck it. An empty group gives a view that belongs to no group.
    template <class View>
    View* add(int page, const char* group, const wxRect& rect) {
        auto* view = new View(pages[page], "CheckableView");
        view->setLabel(String(group));
        view->setExclusionGroup(String(group));
        view->setChecked(true);
        // The counted pointer holds the window until the page has taken it. After this method
        // returns, only the plain pointer in dockedOf is left here, so it is good for as long as
        // the page keeps the window.
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(group), gui::wx::Icon(), 0));
        pages[page]->addWindow(docked.get());
        docked->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
        pages[page]->dockArea().applyGeometry();
        dockedOf[view] = docked.get();
        return view;
    }

    TestFrame frame;
    WorkPage* pages[2] = {nullptr, nullptr};
    // Keyed by the wxWindow base so that views of all three kinds fit in one map. Looking up a
    // view that add() did not make inserts and returns a null pointer.
    std::map<wxWindow*, DockedWindow*> dockedOf;
};

// The view's docked window is made active first: activating a placed
// window restacks its panel, which would end a press that started it.
void click(DockedWindow* docked, wxWindow* control) {
    // A failed ASSERT returns from this helper only, not from the calling test. The callers
    // therefore wait for the resulting state themselves.
    ASSERT_TRUE(runLoopUntil([&] { return control->IsShownOnScreen(); }));
    docked->activate();
    // Lets the restacking finish before the pointer moves, so that it cannot fall between press
    // and release.
    settle();
    wxUIActionSimulator mouse;
    // Read after the activation has settled, because the position on screen is what the simulated
    // mouse needs. A control at x 110 that is 140 wide gives a centre of 110 + 70 = 180.
    const wxRect r = control->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    mouse.MouseMove(centre);
    // The pointer move goes through the window system and may arrive later; a click sent before
    // that would land at the old position.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    settle();
    // This only sends the input. The control changes state when the event loop handles it, which
    // is why each caller runs the loop afterwards.
    mouse.MouseClick();
}

TEST(CheckableGroups, AClickUnchecksTheGroupOnItsPageOnly) {
    TwoPages f;
    // Written with setChecked(true) one after another, each join of a
    // checked view already left only the last of its group checked.
    auto* radio = f.add<RadioView>(0, "A", {10, 10, 140, 60});
    auto* box = f.add<CheckBoxView>(0, "A", {10, 90, 140, 60});
    auto* toggle = f.add<ToggleView>(0, "A", {10, 170, 140, 60});
    // The next three are the views that must stay checked: one in a different group, one with no
    // group, and one with the same group name on the second page.
    auto* other = f.add<CheckBoxView>(0, "B", {200, 10, 140, 60});
    auto* free1 = f.add<CheckBoxView>(0, "", {200, 90, 140, 60});
    auto* elsewhere = f.add<ToggleView>(1, "A", {10, 10, 140, 60});
    EXPECT_FALSE(radio->isChecked());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(elsewhere->isChecked()) << "another page's member is not a peer";

    // Checks the setter's path before the mouse is used. Afterwards the toggle button is checked
    // again, so the click on the radio button has a checked peer to turn off.
    box->setChecked(true);
    EXPECT_FALSE(toggle->isChecked()) << "checking through the setter unchecks the peers too";
    toggle->setChecked(true);
    settle();

    // A script listening to the radio button's events.
    script_tests::ScriptTestContext scripts;
    // record(name) returns a new handler that appends its name to one shared array, so the order
    // of different events can be read as a single string.
    scripts.run("var events = []; function record(name) { return function() { events.push(name); }; }");
    radio->setScriptId("radio1");
    // Each handler is the function value that evaluating record('...') yields. "unchecked" is
    // listened to as well, so its absence from the expected text shows that it did not fire for
    // the clicked button.
    for (const char* event : {"change", "checked", "unchecked", "click"})
        scripts.context->addEventListener(radio, scripts.object(), event,
                                          scripts.run(("record('" + std::string(event) + "')").c_str()));
    click(f.dockedOf[radio], radio->control());
    ASSERT_TRUE(runLoopUntil([&] { return radio->isChecked(); }));
    // Gives events that come after the state change time to reach the script before the list is
    // read.
    settle();

    // The rows hold the common base class because the three kinds of view are separate template
    // instances with no closer shared type.
    struct Expect {
        const char* name;
        CheckableControlView* view;
        bool checked;
    };
    const Expect expected[] = {
        {"the clicked radio button", radio, true},
        {"the check box of its group", box, false},
        {"the toggle button of its group", toggle, false},
        {"another group", other, true},
        {"no group", free1, true},
        {"the same group on the second page", elsewhere, true},
    };
    for (const Expect& e : expected) EXPECT_EQ(e.view->isChecked(), e.checked) << e.name;
    EXPECT_EQ(scripts.text("events.join(' ')"), "change checked click");
    // The script context is declared after the pages and so is destroyed before the views. The
    // listeners are taken off while both still exist.
    scripts.context->removeAllEventListeners(radio);

    // A view without a group unchecks nothing when it is clicked.
    free1->setChecked(false);
    click(f.dockedOf[free1], free1->control());
    ASSERT_TRUE(runLoopUntil([&] { return free1->isChecked(); }));
    // Both are checked members of named groups on the same page, so they would show it if an empty
    // group were matched against other views.
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(other->isChecked());

    // The toggle button clicked: the radio button goes off.
    click(f.dockedOf[toggle], toggle->control());
    // The radio button's click had turned the toggle button off, so this click turns it on.
    ASSERT_TRUE(runLoopUntil([&] { return toggle->isChecked(); }));
    EXPECT_FALSE(radio->isChecked());
    EXPECT_TRUE(elsewhere->isChecked());
}

TEST(CheckableGroups, EachUncheckedPeerTellsChangeFalseThenUncheckedAndTheSameStateTellsNothing) {
    TwoPages f;
    // Elements of a braced list are evaluated from left to right, so the boxes join the page in
    // order and the last one ends up checked.
    CheckBoxView* boxes[] = {f.add<CheckBoxView>(0, "A", {10, 10, 140, 60}), f.add<CheckBoxView>(0, "A", {10, 90, 140, 60}),
                             f.add<CheckBoxView>(0, "A", {10, 170, 140, 60})};
    auto* elsewhere = f.add<CheckBoxView>(1, "A", {10, 10, 140, 60});
    // Moves the check to the first box before any listener exists. The recorded events then start
    // from a known state: b0 on, b1 and b2 off.
    boxes[0]->setChecked(true);
    ASSERT_TRUE(elsewhere->isChecked());

    script_tests::ScriptTestContext scripts;
    // The handler also writes down its argument. An event sent without one shows as "undefined",
    // which tells change(state) apart from the plain checked and unchecked events.
    scripts.run("var events = [];"
                "function record(who, name) { return function(state) { events.push(who + ' ' + name + '(' + state + ')'); }; }");
    const char* ids[] = {"b0", "b1", "b2"};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setScriptId(ids[i]);
        for (const char* event : {"change", "checked", "unchecked"})
            scripts.context->addEventListener(
                boxes[i], scripts.object(), event,
                scripts.run(("record('" + std::string(ids[i]) + "', '" + event + "')").c_str()));
    }
    // Only b0 was on, so it is the one peer that reports, and it does so before b2 reports its own
    // change. b1 was already off and adds nothing to the list.
    boxes[2]->setChecked(true);
    EXPECT_EQ(scripts.text("events.join(', ')"),
              "b0 change(false), b0 unchecked(undefined), b2 change(true), b2 checked(undefined)");
    EXPECT_TRUE(elsewhere->isChecked()) << "another page";

    // The handlers look up the global "events" when they are called, so they append to this new
    // array without being registered again.
    scripts.run("events = []");
    // At this point b2 is on and b1 is off, so both calls set the state the box already has.
    boxes[2]->setChecked(true);
    boxes[1]->setChecked(false);
    EXPECT_EQ(scripts.text("events.length"), "0") << "the state it has already";
    for (CheckBoxView* box : boxes) scripts.context->removeAllEventListeners(box);
}

TEST(CheckableGroups, MembersInsideNestedSizersAreReached) {
    TwoPages f;
    auto* outside = f.add<CheckBoxView>(0, "G", {10, 10, 140, 60});
    auto* inner1 = f.add<ToggleView>(0, "G", {10, 100, 140, 60});
    auto* inner2 = f.add<RadioView>(0, "G", {200, 100, 140, 60});
    PlacedDockArea& area = f.pages[0]->dockArea();
    // Builds the shared list of counted pointers that the grouping function takes from a few plain
    // component pointers.
    auto only = [](std::initializer_list<DockComponent*> components) {
        auto list = std::make_shared<std::list<RefCountedGuardedPtr<DockComponent>>>();
        for (DockComponent* c : components) list->emplace_back(c);
        return list;
    };
    // The first call puts the two inner windows into one sizer; the second wraps that sizer,
    // alone, in another. The windows end up two sizers below the dock area, while "outside" stays
    // directly in it.
    DockComponent* row = groupComponentsInBoxSizer(&area, only({f.dockedOf[inner1], f.dockedOf[inner2]}), true);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(groupComponentsInBoxSizer(&area, only({row}), false), nullptr);
    // Guards the setup: if a sizer with a single member were folded away, the grandparent would be
    // the area itself and the checks below would cover one level only.
    ASSERT_NE(f.dockedOf[inner1]->parent()->parent(), &area) << "two levels down";

    inner2->setChecked(false);
    inner1->setChecked(true);
    EXPECT_FALSE(outside->isChecked());
    // Goes from the area downwards: inner1 is on, and the search for peers has to enter both
    // sizers to find it.
    outside->setChecked(true);
    EXPECT_FALSE(inner1->isChecked());
    // Goes the other way: a member two levels down has to find "outside", which lies above its own
    // sizers.
    inner2->setChecked(true);
    EXPECT_FALSE(outside->isChecked());
    EXPECT_FALSE(inner1->isChecked());
}

TEST(CheckableArchive, TheControlElementCarriesCheckedAndScript) {
    TwoPages f;
    auto* box = f.add<CheckBoxView>(0, "", {10, 10, 140, 60});
    // The same call writes or reads depending on the archive's mode: when saving, the script
    // passed in becomes the attribute; when loading, the string passed in is filled.
    String script(L"onClick(f)");
    ArchiveXmlDoc out(Archive::Save);
    {
        // The element is closed by its destructor, so the inner block has to end before the
        // document is turned into text.
        ArchiveElement root(out, L"view");
        box->serializeControl(out, script);
    }
    String text;
    out.toString(text);
    const std::string xml(text.utf8_str());
    // The text searched for stops after the script attribute, so whatever follows inside the
    // element does not matter to this test.
    EXPECT_NE(xml.find("<control checked=\"1\" script=\"onClick(f)\""), std::string::npos) << xml;

    // Turned off so that a checked box after loading can only come from the archive.
    box->setChecked(false);
    String read;
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(xml);
    ASSERT_TRUE(in.openChild(L"view"));
    box->serializeControl(in, read);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(read, script);
}

// The script context view classes are made in, and what an object of a
// class shows: its fields and the class name it was made under.
struct ClassContexts {
    // Both contexts are on the same isolate. A class that differs between them is therefore kept
    // per context, not per isolate.
    jscript::JScriptContext first{script_tests::mainIsolate()};
    jscript::JScriptContext second{script_tests::mainIsolate()};

    // Makes a bare object from the class's template and describes it as its internal field count
    // and constructor name, for example "2 CheckBox". The V8 handles end with the scopes opened
    // here, so the answer is returned as an ordinary string.
    std::string objectOf(jscript::JScriptContext& context, const ScriptClassTemplatePtr& made) {
        v8::Isolate* isolate = context.isolate();
        v8::Isolate::Scope isolateScope(isolate);
        v8::HandleScope scope(isolate);
        v8::Local<v8::Context> local = context.localContext();
        v8::Context::Scope entered(local);
        // ToLocalChecked ends the process if no object could be made, so a broken template stops
        // the run here instead of failing one expectation.
        v8::Local<v8::Object> object = context.instanceTemplate(*made)->NewInstance(local).ToLocalChecked();
        return std::to_string(object->InternalFieldCount()) + " " +
               jscript::JSValueToStdString(local, object->GetConstructorName());
    }
};

TEST(CheckableScriptClasses, EachKindMakesItsClassOncePerContext) {
    TwoPages f;
    // All three have an empty group, and they are held through the base class so that one loop can
    // ask each for its class.
    CheckableControlView* views[] = {f.add<CheckBoxView>(0, "", {10, 10, 100, 40}),
                                     f.add<RadioView>(0, "", {10, 60, 100, 40}),
                                     f.add<ToggleView>(0, "", {10, 110, 100, 40})};
    const char* names[] = {"CheckBox", "RadioButton", "ToggleButton"};
    ClassContexts contexts;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        ScriptClassTemplatePtr first = views[i]->scriptClassTemplate(contexts.first);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->className(), names[i]);
        EXPECT_EQ(first->internalFieldCount(), 2);
        // Vectors are compared element by element, so the order of the member names counts too.
        EXPECT_EQ(first->members(), (std::vector<std::string>{"text", "checked", "value"}));
        EXPECT_EQ(contexts.objectOf(contexts.first, first), std::string("2 ") + names[i]);
        // Compares the pointers: the second request has to return the very same template, not an
        // equal one.
        EXPECT_EQ(views[i]->scriptClassTemplate(contexts.first), first) << "reused";
        EXPECT_NE(views[i]->scriptClassTemplate(contexts.second), first) << "another context makes its own";
    }
}

// A view's script object in an application context, as scripts meet it.
struct WrappedView {
    jscript::JScriptContext context{script_tests::mainIsolate()};
    // Optional so that the handle scope can be opened in the constructor body, after the context
    // exists, and closed at a chosen point in the destructor.
    std::optional<v8::HandleScope> scope;

    WrappedView(CheckableControlView* view, const char* name) {
        // Takes and drops errors left pending by earlier scripts, so that they do not mix with
        // those of this context.
        jscript::takePendingScriptErrors();
        scope.emplace(context.isolate());
        context.enter();
        v8::Local<v8::ObjectTemplate> made = context.instanceTemplate(*view->scriptClassTemplate(context));
        // The cast goes through Panel to name the GuardedObject base that is meant. With several
        // base classes, the address of a base can differ from that of the view itself.
        auto* native = static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view));
        // Scripts run in this context find the object under the given name, as "toggle.text" does
        // below. EXPECT is used because a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_FALSE(jscript::newWrappedObject(context, v8::Local<v8::Object>(), native, name, made).IsEmpty());
    }
    ~WrappedView() {
        // Leaves the context first and then closes the handle scope, the reverse of the
        // constructor; the context member is still alive during both.
        context.exit();
        scope.reset();
        jscript::takePendingScriptErrors();
    }
    // Returns the value of the last expression as text, so "toggle.checked = 1; toggle.value" sets
    // first and gives what is read afterwards. A script that ends in an exception gives "(threw)"
    // instead of a value.
    std::string text(const char* source) {
        jscript::Script script(&context, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(context.isolate());
        if (!script.run(&result, nullptr)) return "(threw)";
        return jscript::JSValueToStdString(context.localContext(), result);
    }
};

TEST(CheckableScriptClasses, TheMembersReadAndSetTheViewAndAGoneViewReportsTheCastsFailure) {
    TwoPages f;
    auto* toggle = f.add<ToggleView>(0, "", {10, 10, 100, 40});
    toggle->setLabel(String(L"Boost"));
    toggle->setChecked(false);
    WrappedView w(toggle, "toggle");
    struct Case {
        const char* source;
        const char* result;
    };
    // The rows run in order on one view, and later ones build on earlier ones. 1 is taken as true,
    // the empty string then turns the view off again, and the number 12 becomes the label "12".
    const Case cases[] = {
        {"toggle.text", "Boost"},
        {"typeof toggle.checked", "boolean"},
        {"toggle.checked", "false"},
        {"toggle.checked = 1; toggle.value", "true"},
        {"toggle.value = ''; toggle.checked", "false"},
        {"toggle.text = 12; toggle.text", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(w.text(c.source), c.result) << c.source;
    // Looks at the view from the C++ side, to show that the scripts changed the view itself and
    // not just properties of the script object.
    EXPECT_EQ(toggle->label(), String(L"12"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->control()->scriptTitle(), String(L"12 : Script")) << "the editor's caption follows the label";

    // The guarded pointer becomes null once the view is destroyed. Closing the window may destroy
    // the view only later, so the loop runs until that has happened.
    GuardedPtr<gui::wx::Panel> alive(toggle);
    f.dockedOf[toggle]->closeActive();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
    // A view that is gone: the cast's failure reaches the script, nothing is set.
    EXPECT_EQ(w.text("try { toggle.text; 'read' } catch (e) { String(e) }"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type.");
    // The setter has to fail in the same way as the getter; 'set' would come back if the
    // assignment passed silently.
    EXPECT_EQ(w.text("try { toggle.checked = true; 'set' } catch (e) { String(e) }"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type.");
}

// The three views as a layout makes them: by class name, with their label,
// and with state and script through a save and a load.
TEST(CheckableViews, TheRegistryMakesEachKindAndALayoutKeepsItsStateAndScript) {
    TwoPages f;
    const struct {
        const char* className;
        CheckableKind kind;
    } kinds[] = {{"CheckBoxView", CheckableKind::CheckBox},
                 {"RadioButtonView", CheckableKind::RadioButton},
                 {"ToggleButtonView", CheckableKind::ToggleButton}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.className);
        // The registry returns a general view; the cast gives null if the name made something
        // other than a checkable view, and the assertion then stops before it is used.
        auto* view = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String(k.className), f.pages[0]));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->kind(), k.kind);
        // The opposite direction: the name written for a view has to be the one that creates it,
        // or a saved layout would not load as the same kind.
        EXPECT_EQ(ViewRegistry::instance().classNameForWriting(*view), String(k.className));
        EXPECT_EQ(view->label(), String(L"Label"));
        EXPECT_FALSE(view->isChecked());
        EXPECT_TRUE(view->script().isEmpty());

        view->setChecked(true);
        // The line break at the end is part of the check, as it has to survive being written to
        // XML and read back.
        view->setScript(String(L"function onClick(checked) {}\n"));
        ArchiveXmlDoc out(Archive::Save);
        {
            ArchiveElement root(out, L"view");
            view->serialize(out);
        }
        String text;
        out.toString(text);
        const std::string xml(text.utf8_str());

        // A new view starts unchecked and without a script, as checked above, so both values found
        // after loading come from the archive.
        auto* copy = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String(k.className), f.pages[0]));
        ASSERT_NE(copy, nullptr);
        ArchiveXmlDoc in(Archive::Load);
        in.fromUtf8(xml);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
        EXPECT_TRUE(copy->isChecked()) << xml;
        EXPECT_EQ(copy->script(), String(L"function onClick(checked) {}\n")) << xml;
        // These views were never docked, so they are removed by hand before the next kind is made
        // on the same page.
        view->Destroy();
        copy->Destroy();
    }
}

// "Edit Script..." hands the view to the page's script editor under the
// label's caption, and what the editor gives back is the view's script.
TEST(CheckableViews, EditScriptOpensTheEditorOnTheViewsScript) {
    TwoPages f;
    auto* view = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String("CheckBoxView"), f.pages[0]));
    ASSERT_NE(view, nullptr);
    view->setLabel(String(L"Idle"));
    std::vector<std::string> opened;
    int changes = 0;
    // Counts the notifications, so that the single setScript call made by the opener can be
    // matched with exactly one change.
    view->scriptChanged.connect([&] { ++changes; });
    // The program's editor window stands in: it reads the view and writes a
    // new text through it.
    setScriptEditorOpener([&](IScriptable& target) {
        opened.push_back(std::string(target.title().utf8_str()));
        // The view has no script yet, and the default text is offered separately, so opening the
        // editor does not by itself give the view a script.
        EXPECT_TRUE(target.script().isEmpty());
        EXPECT_EQ(target.defaultScript(), ScriptCheckable::defaultScript());
        target.setScript(String(L"function onSetValue(checked) {}\n"));
    });
    gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    // The script entry is expected to be the last one the view adds, so it is found by position
    // and then confirmed by its label.
    wxMenuItem* last = menu.FindItemByPosition(menu.GetMenuItemCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->GetItemLabelText().utf8_str()), "Edit Script...");
    auto* item = dynamic_cast<gui::wx::MenuItem*>(last);
    ASSERT_TRUE(item && item->callback());
    // The first pair of parentheses fetches the stored callback and the second runs it, so the
    // menu never has to be shown.
    item->callback()();
    // The opener refers to local variables of this test, so it has to be cleared before they go
    // out of scope.
    setScriptEditorOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"Idle : Script"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->script(), String(L"function onSetValue(checked) {}\n"));
    view->Destroy();
}

// The properties panel's rows of a checkable view write through to it.
TEST(CheckableViews, ThePropertyRowsReadAndSetTheView) {
    TwoPages f;
    auto* view = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String("RadioButtonView"), f.pages[0]));
    ASSERT_NE(view, nullptr);
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    ASSERT_TRUE(model);
    for (const char* key : {"button", "checkable", "appearance"}) {
        Property* category = model->findProperty(String(key));
        ASSERT_NE(category, nullptr) << key;
        EXPECT_TRUE(category->isCategory()) << key;
    }
    EXPECT_EQ(model->findProperty(String("button"))->label(), String(L"Radio Button"));
    EXPECT_EQ(model->findProperty(String("checkable"))->label(), String(L"Checkable Control"));
    struct Row {
        const char* key;
        const char* text;
    };
    // Every value goes in as text, as a panel would pass it on; the font size "12" has to arrive
    // in the view as the number 12.0.
    const Row rows[] = {{"exclusion_group", "Speed"}, {"label", "Launch"}, {"script", "function onClick(c) {}"},
                        {"font_size", "12"}};
    for (const Row& r : rows) {
        Property* p = model->findProperty(String(r.key));
        ASSERT_NE(p, nullptr) << r.key;
        p->setValue(String(r.text));
    }
    EXPECT_EQ(view->exclusionGroup(), String(L"Speed"));
    EXPECT_EQ(view->label(), String(L"Launch"));
    EXPECT_EQ(view->script(), String(L"function onClick(c) {}"));
    EXPECT_DOUBLE_EQ(view->fontSize(), 12.0);
    EXPECT_FALSE(model->findProperty(String("script"))->needsSaving()) << "saved in the view's own element";
    // 40 is not cut down to the nearest allowed size: the whole change is dropped and the earlier
    // 12 stays.
    model->findProperty(String("font_size"))->setValue(String("40"));
    EXPECT_DOUBLE_EQ(view->fontSize(), 12.0) << "past the limits: refused";
    view->Destroy();
}

// The docking's size hints follow the control's label and font; the tip
// reaches the control, which covers the view.
TEST(CheckableViews, TheLayoutHintsFollowTheControlAndTheTipReachesIt) {
    TwoPages f;
    for (const char* className : {"CheckBoxView", "RadioButtonView", "ToggleButtonView"}) {
        SCOPED_TRACE(className);
        auto* view = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String(className), f.pages[0]));
        ASSERT_NE(view, nullptr);
        wxWindow* control = nullptr;
        // The view is known only by its base class here, so the control is found as the shown
        // child window; hidden children are passed over.
        for (wxWindow* child : view->GetChildren())
            if (child->IsShown()) control = child;
        ASSERT_NE(control, nullptr);
        const gui::wx::StyleSheet* styles = view->defaultStyleSheet();
        // Looks the value up again on each call, so it shows what the sheet holds at that moment.
        // A missing entry gives "(none)", which can never equal a pixel text.
        auto hint = [styles](const char* name) {
            const gui::wx::StyleValue* v = styles->lookupOwn(name);
            return v ? v->text : std::string("(none)");
        };
        auto px = [](int n) { return std::to_string(n) + "px"; };
        // Compares the hints with the control's best size at the time of the call: a control
        // measuring 85 by 25 has to give "85px" and "25px". The two zeros keep the height from
        // shrinking or growing.
        auto expectFollows = [&](const char* when) {
            EXPECT_EQ(hint("layout_shrink_y"), "0") << when;
            EXPECT_EQ(hint("layout_grow_y"), "0") << when;
            EXPECT_EQ(hint("best_width"), px(control->GetBestSize().x)) << when;
            EXPECT_EQ(hint("best_height"), px(control->GetBestSize().y)) << when;
        };
        expectFollows("new");
        const std::string before = hint("best_width");
        view->setLabel(String(L"A much longer label than the first one"));
        expectFollows("longer label");
        EXPECT_NE(hint("best_width"), before);
        // Keeps width and height together, so that a change in either one counts as the effect of
        // the larger font.
        const std::string smaller = hint("best_width") + " " + hint("best_height");
        view->setFontSize(22.0);
        // The toolkit may measure a native control's new font only later.
        EXPECT_TRUE(runLoopUntil([&] {
            return hint("best_width") + " " + hint("best_height") != smaller;
        })) << smaller;
        expectFollows("larger font");
        EXPECT_NE(hint("best_width") + " " + hint("best_height"), smaller);

        view->setToolTip(String(L"Boost on"));
        EXPECT_EQ(std::string(control->GetToolTipText().utf8_str()), "Boost on");
        EXPECT_EQ(std::string(view->GetToolTipText().utf8_str()), "Boost on");
        view->Destroy();
    }
}

// A check box and a radio button fill their view inside the default margin.
TEST(CheckableViews, TheControlFillsTheViewInsideTheDefaultMargin) {
    TwoPages f;
    for (const char* className : {"CheckBoxView", "RadioButtonView"}) {
        SCOPED_TRACE(className);
        auto* view = dynamic_cast<CheckableControlView*>(ViewRegistry::instance().create(String(className), f.pages[0]));
        ASSERT_NE(view, nullptr);
        // The view is not docked, so nothing else gives it a size; it is set here, and Layout()
        // then places the control at once.
        view->SetSize(wxSize(220, 90));
        view->Layout();
        wxWindow* control = nullptr;
        for (wxWindow* child : view->GetChildren())
            if (child->IsShown()) control = child;
        ASSERT_NE(control, nullptr);
        const int m = gui::wx::defaultSpacing();
        // The margin is taken off on both sides. With a client area of 220 by 90 and a margin of
        // 5, the control would sit at (5, 5) and measure 210 by 80.
        EXPECT_EQ(control->GetRect(), wxRect(m, m, view->GetClientSize().x - 2 * m, view->GetClientSize().y - 2 * m));
        view->Destroy();
    }
}

TEST(ViewScriptClasses, EveryViewHasTheGenericClassUnlessItsKindBringsItsOwn) {
    TwoPages f;
    // Two plain views with different names, to show that the generic class is shared between them
    // and not made for each name.
    auto* plain = new AppViewPanel(f.pages[0], "PlainView");
    auto* other = new AppViewPanel(f.pages[0], "OtherView");
    // Held as AppView so that the request at the end goes through the base class and still has to
    // reach the check box's own class.
    AppView* box = f.add<CheckBoxView>(0, "", {10, 10, 100, 40});
    ClassContexts contexts;
    ScriptClassTemplatePtr generic = static_cast<AppView*>(plain)->scriptTemplate(contexts.first);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->className(), kGenericViewScriptClass);
    // The class name kept in the template and the constructor name seen by scripts are checked
    // separately; for the generic class the scripts see "AppView".
    EXPECT_EQ(contexts.objectOf(contexts.first, generic), "2 AppView");
    EXPECT_EQ(static_cast<AppView*>(other)->scriptTemplate(contexts.first), generic) << "one class per context";
    EXPECT_NE(static_cast<AppView*>(plain)->scriptTemplate(contexts.second), generic);
    ScriptClassTemplatePtr own = box->scriptTemplate(contexts.first);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->className(), "CheckBox") << "asked through the view base";
}

}  // namespace
}  // namespace vorn

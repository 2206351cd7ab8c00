// The script-fed grid model over script values of the engine whose
// functions call back into the tests: rows and columns from arrays and objects,
// function-valued keys, roles, flags cached until refresh, setters, the
// isolate check, cells bound to an option of a definition, and the editors
// it makes (under a virtual display).
#include "app/gui/workspace/GridViewModel.h"

#include "app/base/scripting/ScriptEngine.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "ecu/definition/Option.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/SmartColour.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Callback = std::function<ScriptValuePtr(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>&)>;

// Script values of one isolate on the engine, built from C++: each in a
// context of the helper's own; functions call back into the test, and a
// callback answering null throws in the script.
class Js {
public:
    // Context::New hands back a local handle, so the isolate and a handle scope must be entered
    // first. The Global keeps the context alive after both scopes end.
    explicit Js(jscript::JSIsolate* isolate) : m_isolate(isolate->isolate()) {
        v8::Isolate::Scope isolateScope(m_isolate);
        v8::HandleScope scope(m_isolate);
        m_context.Reset(m_isolate, v8::Context::New(m_isolate));
    }
    // The context handle has to be reset while the isolate still exists. Errors still pending from
    // callbacks that threw on purpose are taken and dropped here, so a later test does not meet
    // them.
    ~Js() {
        m_context.Reset();
        jscript::takePendingScriptErrors();
    }

    ScriptValuePtr num(double v) {
        return make([&] { return v8::Number::New(m_isolate, v).As<v8::Value>(); });
    }
    // A whole number goes through num() and reaches the model as a script double: integer(2) is
    // 2.0. It still shows as "2", but it also decides the editor, since integer(4) gets a
    // DoubleEdit in the editor test below.
    ScriptValuePtr integer(int64_t v) { return num(double(v)); }
    ScriptValuePtr str(const char* v) {
        return make([&] { return jscript::toV8String(m_isolate, v).As<v8::Value>(); });
    }
    ScriptValuePtr boolean(bool v) {
        return make([&] { return v8::Boolean::New(m_isolate, v).As<v8::Value>(); });
    }
    ScriptValuePtr undefined() {
        return make([&] { return v8::Undefined(m_isolate).As<v8::Value>(); });
    }
    // The elements must not be null, as each is dereferenced. Their local() handles live in the
    // handle scope that make() opens, so the filling has to happen inside the lambda.
    ScriptValuePtr arr(const std::vector<ScriptValuePtr>& elements) {
        return make([&] {
            v8::Local<v8::Context> context = m_context.Get(m_isolate);
            // The array gets its full length at once and holds holes until the loop fills them.
            // Set answers a Maybe that is empty when the engine throws; FromMaybe(false) turns
            // that into a failed expectation.
            v8::Local<v8::Array> array = v8::Array::New(m_isolate, int(elements.size()));
            for (size_t i = 0; i < elements.size(); ++i)
                EXPECT_TRUE(array->Set(context, uint32_t(i), elements[i]->local()).FromMaybe(false));
            return array.As<v8::Value>();
        });
    }
    // The map hands over its keys in sorted order, not in the order the test wrote them. A key
    // whose value is undefined() is still created on the object, which the roles test uses to tell
    // "undefined" from "absent".
    ScriptValuePtr obj(const std::map<std::string, ScriptValuePtr>& members) {
        ScriptValuePtr made = make([&] { return v8::Object::New(m_isolate).As<v8::Value>(); });
        for (const auto& [key, value] : members) set(made, key.c_str(), value);
        return made;
    }
    // Changes a key of an object behind the model's back.
    void set(const ScriptValuePtr& object, const char* key, const ScriptValuePtr& value) {
        // make() is borrowed here for its scopes and entered context. It needs some value to wrap,
        // so the lambda answers undefined and the wrapper is dropped. The object passed in must
        // really be a script object, because the cast is not a conversion.
        make([&] {
            v8::Local<v8::Context> context = m_context.Get(m_isolate);
            EXPECT_TRUE(object->local()
                            .As<v8::Object>()
                            ->Set(context, jscript::toV8String(m_isolate, key), value->local())
                            .FromMaybe(false));
            return v8::Undefined(m_isolate).As<v8::Value>();
        });
    }
    ScriptValuePtr fn(Callback f) {
        // The script function holds a bare pointer to its callback, so the callback's address must
        // not move. A std::list keeps its elements in place when more are added; a vector could
        // reallocate and leave earlier functions pointing at freed memory. The Js object must also
        // outlive every call of the function.
        m_callbacks.push_back(std::move(f));
        Callback* kept = &m_callbacks.back();
        return make([&] {
            // The engine takes a plain function pointer, so this lambda cannot capture anything.
            // The callback to run travels in the External given to Function::New and comes back
            // through info.Data().
            auto call = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
                v8::Isolate* isolate = info.GetIsolate();
                auto* callback = static_cast<Callback*>(info.Data().As<v8::External>()->Value());
                std::vector<ScriptValuePtr> args;
                for (int i = 0; i < info.Length(); ++i) args.push_back(ScriptValue::of(isolate, info[i]));
                // The receiver is passed on as well as the arguments, so tests can check which
                // object the model called a function on.
                ScriptValuePtr result = (*callback)(ScriptValue::of(isolate, info.This()), args);
                // ThrowException merely schedules the exception; the script sees it once this
                // function returns. No return value is set on that path.
                if (!result)
                    isolate->ThrowException(jscript::toV8String(isolate, "the callback threw"));
                else
                    info.GetReturnValue().Set(result->local());
            };
            return v8::Function::New(m_context.Get(m_isolate), call, v8::External::New(m_isolate, kept))
                .ToLocalChecked()
                .As<v8::Value>();
        });
    }

private:
    // Runs makeValue inside the isolate, a handle scope and the helper's context, then wraps the
    // result before the handle scope closes and its locals die. Entering the context matters for
    // calls such as Object::New, which take the current context rather than a parameter.
    template <class Make>
    ScriptValuePtr make(Make makeValue) {
        v8::Isolate::Scope isolateScope(m_isolate);
        v8::HandleScope scope(m_isolate);
        v8::Local<v8::Context> context = m_context.Get(m_isolate);
        v8::Context::Scope entered(context);
        return ScriptValue::of(m_isolate, makeValue(), context);
    }

    v8::Isolate* m_isolate;
    v8::Global<v8::Context> m_context;
    std::list<Callback> m_callbacks;
};

// Two null pointers do not count as the same, so a receiver that was never recorded fails the
// check instead of passing it.
bool same(const ScriptValuePtr& a, const ScriptValuePtr& b) { return a && b && a->sameAs(*b); }

// The fixture must stay where it was built, since the connected lambda holds its this pointer.
// Tests compare the change counter before and after a step rather than with a fixed total, because
// assigning data may raise it too.
struct GridFixture {
    GridFixture() : model(new GridViewModel), view(js.obj({})) {
        model->dataChanged->connect([this](const ModelSelection&, const Model*) { ++changes; });
    }
    // Positions outside the grid may be passed on purpose; the tests rely on such an index giving
    // an empty text and no flags.
    String cellText(int row, int column) { return model->text(model->index(row, column, ModelIndex()), DisplayRole); }
    ModelIndex at(int row, int column) { return model->index(row, column, ModelIndex()); }

    // Declared first because the view is built from it, and members are initialised in declaration
    // order. It is also destroyed last, so the context and the callbacks are still there when the
    // fixture releases its model and view.
    Js js{script_tests::mainIsolate()};
    RefCountedGuardedPtr<GridViewModel> model;
    ScriptValuePtr view;
    int changes = 0;
};

TEST(GridViewModel, RowsOfCellObjectsShowTheirTextOrValueAndPlainCellsShowNothing) {
    GridFixture f;
    // One row with three kinds of cell: one with "text", one with just "value", which then serves
    // as the text, and a bare number, which is no object and so has no keys to read.
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"text", f.js.str("a")}}), f.js.obj({{"value", f.js.integer(2)}}),
                                                    f.js.num(7)})}));
    ASSERT_EQ(f.model->rowCount(ModelIndex()), 1);
    EXPECT_EQ(f.cellText(0, 0), "a");
    EXPECT_EQ(f.cellText(0, 1), "2");
    EXPECT_EQ(f.cellText(0, 2), "");
    // 7 is what a cell has when no key changes it: the bits 1, 2 and 4, which the flags test below
    // clears one at a time.
    EXPECT_EQ(f.model->flags(f.at(0, 2)), 7u) << "a plain value is a cell without keys";
    // Out of range: nothing.
    EXPECT_EQ(f.cellText(0, 3), "");
    EXPECT_EQ(f.model->flags(f.at(1, 0)), 0u);
    // No columns were given.
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 0);

    // New data of the same isolate replaces the rows.
    f.model->assignData(f.view, f.js.arr({}));
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 0);
}

TEST(GridViewModel, ADataObjectGivesRowsAndColumnsAndFunctionKeysAreCalled) {
    GridFixture f;
    ScriptValuePtr receiver;
    int calls = 0;
    // The cell is made empty and given its function afterwards, so the test holds the very object
    // that the receiver is compared with later.
    auto computed = f.js.obj({});
    f.js.set(computed, "text", f.js.fn([&](const ScriptValuePtr& self, const std::vector<ScriptValuePtr>& args) {
        ++calls;
        receiver = self;
        EXPECT_TRUE(args.empty());
        return f.js.str("computed");
    }));
    // The three rows are an object with "cells", an object without them and a string. All three
    // count towards rowCount, but the last two have no cells at any column.
    f.model->assignData(f.view, f.js.obj({
        {"columns", f.js.arr({f.js.obj({{"text", f.js.str("Name")}}), f.js.obj({{"text", f.js.str("Value")}})})},
        {"data", f.js.arr({f.js.obj({{"cells", f.js.arr({computed, f.js.obj({{"value", f.js.num(1.5)}})})}}),
                           f.js.obj({{"other", f.js.num(1)}}), f.js.str("not a row")})},
    }));
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 2);
    EXPECT_EQ(f.model->columnHeaderText(1, ModelIndex()), "Value");
    // Row -1 stands for the header. Both headerData and data answer the column's text there, so a
    // view may ask either way.
    EXPECT_EQ(f.model->headerData(f.at(-1, 0), DisplayRole).toString(), "Name");
    EXPECT_EQ(f.model->data(f.at(-1, 0), DisplayRole).toString(), "Name");
    ASSERT_EQ(f.model->rowCount(ModelIndex()), 3);
    EXPECT_EQ(f.cellText(0, 0), "computed");
    EXPECT_TRUE(same(receiver, computed)) << "a function key is called on its cell";
    // A lower bound, as the model may call the function more than once for a single read.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(f.cellText(0, 1), "1.5");
    // A row object without "cells", and a row of another kind, have none.
    EXPECT_EQ(f.model->flags(f.at(1, 0)), 0u);
    EXPECT_EQ(f.model->flags(f.at(2, 0)), 0u);
    EXPECT_EQ(f.model->dataValue()->kind(), ScriptValue::Object);
    EXPECT_EQ(f.model->columnsValue()->kind(), ScriptValue::Array);

    // Columns alone replace only the columns.
    f.model->assignColumns(f.view, f.js.str("no array"));
    EXPECT_EQ(f.model->columnCount(ModelIndex()), 0);
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 3);
}

TEST(GridViewModel, RolesReadTheirKeysWithFallbacks) {
    GridFixture f;
    // The values are picked so that a wrong fallback shows. "value" is 0 while "checked" is true,
    // so a check state read from the value would come out false, and "text" differs from what the
    // value would show.
    auto full = f.js.obj({{"text", f.js.str("shown")},   {"value", f.js.integer(0)},       {"toolTip", f.js.str("tip")},
                          {"statusTip", f.js.str("st")}, {"description", f.js.str("desc")}, {"userText", f.js.str("ut")},
                          {"tag", f.js.integer(42)},     {"sortKey", f.js.str("k")},       {"userValue", f.js.num(2.5)},
                          {"checked", f.js.boolean(true)}, {"colSpan", f.js.integer(3)},   {"color", f.js.str("#FF0000")},
                          {"backgroundColor", f.js.str("not a colour")}});
    auto bare = f.js.obj({{"value", f.js.integer(5)}, {"text", f.js.undefined()}});
    f.model->assignData(f.view, f.js.arr({f.js.arr({full, bare})}));
    const ModelIndex a = f.at(0, 0);
    const ModelIndex b = f.at(0, 1);
    struct Case {
        int role;
        const char* text;
    } cases[] = {{DisplayRole, "shown"}, {ToolTipRole, "tip"}, {StatusTipRole, "st"}, {DescriptionRole, "desc"},
                 {UserTextRole, "ut"},  {TagRole, "42"},      {SortRole, "k"},      {UserValueRole, "2.5"}};
    for (const Case& c : cases) EXPECT_EQ(f.model->data(a, c.role).toString(), c.text) << c.role;
    // 99 is a role the model has no key for; it answers a null variant rather than falling back to
    // the text.
    EXPECT_EQ(f.model->data(a, 99).type(), Variant::Null);
    // "checked" wins over "value"; without it the value decides.
    EXPECT_TRUE(f.model->data(a, CheckStateRole).toBool());
    // This cell has no "checked", so its value 5 counts as true.
    EXPECT_TRUE(f.model->data(b, CheckStateRole).toBool());
    // An undefined "text" is not set: the value shows.
    EXPECT_EQ(f.model->text(b, DisplayRole), "5");
    // The span comes from "colSpan". A cell without the key, and a row span that was not given,
    // both answer 1.
    EXPECT_EQ(f.model->columnSpan(a), 3);
    EXPECT_EQ(f.model->columnSpan(b), 1);
    EXPECT_EQ(f.model->rowSpan(a), 1);
    uint32_t colour = 0;
    EXPECT_TRUE(f.model->colour(a, TextColourRole, colour));
    EXPECT_EQ(colour, packRgba(ColourRgba{255, 0, 0, 255}));
    // A colour text that cannot be parsed is treated like a missing key: the call answers false,
    // just as it does for the cell without any colour below.
    EXPECT_FALSE(f.model->colour(a, BackgroundColourRole, colour));
    EXPECT_FALSE(f.model->colour(b, TextColourRole, colour));
}

TEST(GridViewModel, FlagKeysSetAndClearBitsAndAreCachedUntilRefresh) {
    // The expected numbers start from the default 7. Clearing a bit subtracts it: isEditable false
    // gives 7 - 2 = 5, isSelectable false 7 - 1 = 6, isEnabled false 7 - 4 = 3. Setting one adds
    // it: isDefault gives 7 + 8 = 15, isDisabled 7 + 64 = 71 and isUserCheckDisabled 7 + 128 =
    // 135. isDisabled has a bit of its own and leaves the isEnabled bit set; isEditable true
    // changes nothing, as that bit is already on.
    struct Case {
        const char* key;
        bool on;
        uint32_t flags;
    } cases[] = {
        {"isEditable", false, 5},   {"isSelectable", false, 6},        {"isEnabled", false, 3},
        {"isDefault", true, 15},    {"isNotIndented", true, 7 | 16},   {"isCheckable", true, 7 | 32},
        {"isDisabled", true, 71},   {"isUserCheckDisabled", true, 135}, {"isEditable", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new model for each case, so that no flags cached for the previous cell can answer for
        // this one.
        GridFixture f;
        auto cell = f.js.obj({{c.key, f.js.boolean(c.on)}});
        f.model->assignData(f.view, f.js.arr({f.js.arr({cell})}));
        EXPECT_EQ(f.model->flags(f.at(0, 0)), c.flags);
    }
    GridFixture f;
    auto cell = f.js.obj({{"isEditable", f.js.boolean(false)}});
    f.model->assignData(f.view, f.js.arr({f.js.arr({cell})}));
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 5u);
    // The script object changes without the model being told. The flags stay at 5 until refresh()
    // drops the cached value and notifies the views.
    f.js.set(cell, "isEditable", f.js.boolean(true));
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 5u) << "cached";
    const int before = f.changes;
    f.model->refresh();
    EXPECT_GT(f.changes, before);
    EXPECT_EQ(f.model->flags(f.at(0, 0)), 7u);
}

TEST(GridViewModel, EditsGoThroughTheSetterWhoseResultDecides) {
    GridFixture f;
    std::vector<Variant> received;
    ScriptValuePtr receiver;
    // The setter captures this variable by reference, so one script function can give a different
    // answer in each case. A null answer makes the script call throw.
    ScriptValuePtr answer = f.js.boolean(true);
    auto setter = f.js.fn([&](const ScriptValuePtr& self, const std::vector<ScriptValuePtr>& args) {
        receiver = self;
        received.push_back(args.at(0)->toVariant());
        return answer;
    });
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"setter", setter}}), f.js.obj({{"value", f.js.num(1)}})})}));
    const ModelIndex a = f.at(0, 0);
    // In the last case the setter would answer true, so the role alone makes the edit fail.
    // ValueRole and CheckStateRole are the two roles used here that reach the setter.
    struct Case {
        const char* name;
        ScriptValuePtr answer;
        int role;
        bool ok;
    } cases[] = {
        {"true", f.js.boolean(true), ValueRole, true},
        {"false", f.js.boolean(false), ValueRole, false},
        {"a non-boolean counts as success", f.js.str("whatever"), CheckStateRole, true},
        {"a call that threw", nullptr, ValueRole, false},
        {"another role", f.js.boolean(true), DisplayRole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        received.clear();
        const int before = f.changes;
        EXPECT_EQ(f.model->setData(a, c.role, Variant(int64_t(9))), c.ok);
        // Views are notified when the edit succeeded and not when it was turned down, so a refused
        // value causes no repaint.
        EXPECT_EQ(f.changes > before, c.ok);
        if (c.role != DisplayRole) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].toInt64(), 9);
            // A setter is called on the view that was given to assignData, unlike a
            // function-valued key, which is called on its cell.
            EXPECT_TRUE(same(receiver, f.view));
        }
    }
    // Neither setter nor binding: the edit fails.
    EXPECT_FALSE(f.model->setData(f.at(0, 1), ValueRole, Variant(2.0)));
}

TEST(GridViewModel, AValueOfAnotherIsolateIsRefusedAndChangesNothing) {
    GridFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"text", f.js.str("kept")}})})}));
    // A second engine isolate on this thread.
    jscript::JSIsolate otherIsolate;
    // Declared after its isolate, so its context is reset before that isolate is destroyed.
    Js other(&otherIsolate);
    int aboutToChange = 0;
    // Counts the announcement that comes before a layout change. It must stay at 0, which means
    // the isolate check has to run before the model tells its views anything or touches its rows.
    f.model->layoutAboutToChange->connect([&] { ++aboutToChange; });
    // Caught by hand rather than with EXPECT_THROW because the message is compared as well.
    try {
        f.model->assignData(f.view, other.arr({}));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "GridViewModel::updateIsolate: isolate mismatch");
    }
    // Here the view and the columns agree with each other but not with the model, whose isolate
    // was settled by the first assignData. That is refused too.
    EXPECT_THROW(f.model->assignColumns(other.obj({}), other.arr({})), Exception);
    EXPECT_EQ(aboutToChange, 0) << "the views hear of no change";
    EXPECT_EQ(f.model->rowCount(ModelIndex()), 1);
    EXPECT_EQ(f.cellText(0, 0), "kept");
}

// Adds a definition with a single option to the grid. Byte 0 of the definition's data is the
// option's storage, so the 3 written here is the "3" that the bound cell shows.
struct BoundFixture : GridFixture {
    BoundFixture() {
        option = def.add(new vorncom::Option(def.vyn.get(), String("mode"), {0x1000, 1, 0}));
        def.attach();
        def.bytes()[0] = 3;
        model->setDefinition(def.vyn.get());
    }
    vorncom::test::TestDefinition def;
    vorncom::Option* option = nullptr;
};

TEST(GridViewModel, ACellBoundToAnOptionShowsAndWritesItAndItsChangesRefresh) {
    BoundFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"option", f.js.str("mode")}}),
                                                    f.js.obj({{"option", f.js.str("no such option")}})})}));
    // One watched object for two bound cells: a name that resolves is watched, and an unknown name
    // adds nothing.
    EXPECT_EQ(f.model->watchedObjects().size(), 1u);
    EXPECT_EQ(f.cellText(0, 0), "3");
    EXPECT_EQ(f.cellText(0, 1), "") << "an unknown name leaves the cell unbound";
    // The bound value decides the check state when the cell has no "checked" key: 3 is not zero,
    // so it is checked.
    EXPECT_TRUE(f.model->data(f.at(0, 0), CheckStateRole).toBool());

    const int before = f.changes;
    // The cell has no setter, so the edit takes the path through the option, which parses the text
    // "5" and stores the byte 5.
    EXPECT_TRUE(f.model->setData(f.at(0, 0), ValueRole, Variant(String("5"))));
    EXPECT_EQ(f.def.bytes()[0], 5);
    EXPECT_EQ(f.cellText(0, 0), "5");
    // The cell's own notice and the refresh the calibration's change made.
    EXPECT_GE(f.changes - before, 2);

    // A change of the calibration elsewhere refreshes the grid.
    const int again = f.changes;
    // Writes through the option itself, bypassing the model. The grid can learn of it solely by
    // watching the option or its calibration.
    EXPECT_TRUE(f.option->setText(String("7"), vorncom::SiteIndex::empty(), 0, f.def.calibration.get()));
    EXPECT_GT(f.changes, again);
    EXPECT_EQ(f.cellText(0, 0), "7");
}

TEST(GridViewModel, ACellBoundToAnObjectWithACommunicationTypeTakesTheInstalledEditor) {
    testing_support::TestFrame frame("comm-type editor");
    BoundFixture f;
    f.model->assignData(f.view, f.js.arr({f.js.arr({f.js.obj({{"option", f.js.str("mode")}})})}));
    // A precondition for the second half: the installed editor is meant for objects that have a
    // communication type.
    ASSERT_NE(f.option->asComType(), nullptr);
    // Without the grids' editor the cell edits the object's text.
    std::unique_ptr<wxWindow> plain(f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr));
    EXPECT_NE(dynamic_cast<gui::wx::TextEdit*>(plain.get()), nullptr);

    vorncom::MetaObject* asked = nullptr;
    // The factory is set for the whole program, not for this model, so it also applies to grids
    // made by other tests until it is cleared.
    setComTypeEditorFactory([&](wxWindow* parent, vorncom::MetaObject& object) -> wxWindow* {
        asked = &object;
        return new wxPanel(parent);
    });
    std::unique_ptr<wxWindow> installed(f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr));
    // Cleared before the checks, because the lambda refers to a local of this test and must not be
    // called after the test ends.
    setComTypeEditorFactory({});
    EXPECT_NE(dynamic_cast<wxPanel*>(installed.get()), nullptr);
    EXPECT_EQ(asked, f.option);
}

TEST(GridViewModel, EditorsFollowTheCellsKeys) {
    testing_support::TestFrame frame("grid editors");
    GridFixture f;
    auto noop = f.js.fn([&](const ScriptValuePtr&, const std::vector<ScriptValuePtr>&) { return f.js.boolean(true); });
    // Collects what the drop-down writes. The other cells use a setter that accepts everything,
    // since having a setter is what makes them editable.
    std::vector<Variant> written;
    auto record = f.js.fn([&](const ScriptValuePtr&, const std::vector<ScriptValuePtr>& args) {
        written.push_back(args.at(0)->toVariant());
        return f.js.boolean(true);
    });
    // The choices cover the fallbacks of an entry: with no "text" the value is shown ("3"), with
    // no "value" the text serves as the value too, an empty object shows "ERROR", and an entry
    // that is no object stands for itself.
    auto choices = f.js.arr({f.js.obj({{"value", f.js.integer(1)}, {"text", f.js.str("Low")}}),
                             f.js.obj({{"value", f.js.integer(2)}, {"text", f.js.str("High")}}),
                             f.js.obj({{"value", f.js.integer(3)}}), f.js.obj({{"text", f.js.str("Only text")}}),
                             f.js.obj({}), f.js.str("plain")});
    f.model->assignData(f.view, f.js.arr({f.js.arr({
        f.js.obj({{"editorOptions", choices}, {"value", f.js.integer(2)}, {"setter", record}}),
        f.js.obj({{"setter", noop}, {"value", f.js.num(2.5)}}),
        // Script numbers are doubles; a boolean is the integer kind.
        f.js.obj({{"setter", noop}, {"value", f.js.boolean(true)}}),
        f.js.obj({{"setter", noop}, {"text", f.js.str("words")}}),
        f.js.obj({{"setter", noop}, {"value", f.js.integer(4)}}),
        f.js.obj({{"value", f.js.num(1)}}),
    })}));

    // Held as a plain pointer since the drop-down is used again after the data is replaced; it is
    // removed with Destroy() at the end.
    wxWindow* dropDown = f.model->createEditor(frame.frame, *f.model, f.at(0, 0), {}, nullptr);
    auto* combo = dynamic_cast<gui::wx::StandardModelComboBox*>(dropDown);
    ASSERT_NE(combo, nullptr);
    StandardItemModel& items = combo->standardModel();
    std::vector<std::string> texts;
    for (int i = 0; i < items.count(); ++i) texts.push_back(items.itemAt(i)->text().utf8_string());
    EXPECT_EQ(texts, (std::vector<std::string>{"Low", "High", "3", "Only text", "ERROR", "plain"}));
    EXPECT_EQ(items.itemAt(3)->value(ValueRole).toString(), "Only text");
    // The cell's value 2 equals the value of the second choice, so the drop-down opens on row 1.
    EXPECT_EQ(combo->currentIndex().row(), 1);
    // Choosing row 0 writes that choice's value, 1, through the setter, not its text "Low".
    combo->setCurrentIndex(items.index(0, 0, ModelIndex()));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back().toInt64(), 1);

    // The array is declared after the frame, so these editors are deleted first and take
    // themselves off their parent before the frame goes.
    std::unique_ptr<wxWindow> editors[] = {
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 1), {}, nullptr)),
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 2), {}, nullptr)),
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 3), {}, nullptr)),
        std::unique_ptr<wxWindow>(f.model->createEditor(frame.frame, *f.model, f.at(0, 4), {}, nullptr)),
    };
    EXPECT_NE(dynamic_cast<gui::wx::DoubleEdit*>(editors[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<gui::wx::IntEdit*>(editors[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<gui::wx::TextEdit*>(editors[2].get()), nullptr);
    // A number editor derived from TextEdit would pass the cast above as well, so this rules out
    // that the text cell got one.
    EXPECT_EQ(dynamic_cast<gui::wx::IntEdit*>(editors[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<gui::wx::DoubleEdit*>(editors[3].get()), nullptr) << "a whole script number";
    EXPECT_EQ(f.model->createEditor(frame.frame, *f.model, f.at(0, 5), {}, nullptr), nullptr) << "no setter";
    // Row 3 lies outside the single row of data; asking for an editor there answers null instead
    // of failing.
    EXPECT_EQ(f.model->createEditor(frame.frame, *f.model, f.at(3, 0), {}, nullptr), nullptr) << "no cell";

    // An editor still open when the script replaces the data writes to the
    // cell it was made for.
    f.model->assignData(f.view, f.js.arr({}));
    // Cleared after the data was replaced, so the one entry expected below can come from nothing
    // but the old drop-down. It stood on row 0, so choosing row 1 is a real change and writes 2.
    written.clear();
    combo->setCurrentIndex(items.index(1, 0, ModelIndex()));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].toInt64(), 2);
    dropDown->Destroy();
}

}  // namespace
}  // namespace vorn

// Function scripts over the Fuel map's model, run on the script engine.

#include "app/base/tables/FunctionScript.h"

#include "app/base/browser/MetaObjectModel.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using jscript::ScriptValue;
using scripting_test::TestScriptClass;
using scripting_test::TestScriptEngine;
using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

// Addresses the fuel map by x and y, column first, as the scripts do. ModelIndex wants the row
// first, so state swaps the two, and its mask keeps the low five bits of the cell status.
struct FunctionWorld : tables_test::ItemGridWorld {
    IMetaObjectModel* model = session->modelManager()->model(fuel);
    double at(int x, int y) const { return editors_test::realAt(*fuel, x, y, &ecu); }
    int state(int x, int y) const { return model->cellStatus(ModelIndex(y, x)) & 0x1f; }
    // The value every site starts with.
    static double initial(int x, int y) { return (100 + x + 16 * y) * 0.1; }
};

// What the scripts hand to app.call, one list per call.
struct Calls {
    std::vector<std::vector<ScriptValue>> made;
    // The returned function refers to this object, so Calls must stay in place and outlive the
    // script class that uses it. The tests therefore declare it before that class.
    TestScriptClass::Method method() {
        return [this](const std::vector<ScriptValue>& arguments) {
            made.push_back(arguments);
            return ScriptValue::undefined();
        };
    }
};

void selectSite(WeightedSelection& selection, const ModelIndex& site) {
    // Acts out a drag that begins and ends on the same site. The pointer has to be set first,
    // because the drag start and the cursor are both taken from it.
    selection.setPointer(site);
    selection.dragStartFromPointer();
    selection.cursorFromPointer();
    selection.selectDragRange();
}

}  // namespace

TEST(FunctionScript, TheVariablesListHasItsSixteenRowsInOrder) {
    const std::vector<VariableInfo> rows = functionScriptVariables();
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].name, String(L"completed"));
    EXPECT_EQ(rows[1].description,
              String(L"[out] Can be set as the result of the function.  If not specified, the last value is used."));
    EXPECT_EQ(rows[7].name, String(L"object"));
    EXPECT_EQ(rows[11].name, String(L"print(\"message\")"));
    EXPECT_EQ(rows[15].name, String(L"include(\"file.js\")"));
    EXPECT_EQ(rows[15].description, String(L"Includes additional script files"));
}

TEST(FunctionScript, PlainValueScriptRewritesEverySiteAsCalculatedWithTheRunGlobals) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    // The value of the last expression is what gets written, so a closing v puts back the value
    // each site already had. The call is limited to one site, which captures the run-wide globals
    // once.
    EXPECT_TRUE(runFunctionScript(w.model, String(L"if (x == 0 && y == 0) app.call(range, xcount, ycount); v"), nullptr));
    ASSERT_EQ(calls.made.size(), 1u);
    ASSERT_EQ(calls.made[0].size(), 3u);
    EXPECT_GT(calls.made[0][0].number, 0.0);
    EXPECT_EQ(calls.made[0][1].number, 16);
    EXPECT_EQ(calls.made[0][2].number, 12);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 12; ++y) {
            EXPECT_NEAR(w.at(x, y), FunctionWorld::initial(x, y), 1e-9);
            // Every site is marked as state 3 although no value changed, so the state follows from
            // the write and not from a difference in value.
            EXPECT_EQ(w.state(x, y), 3) << x << "," << y;
        }
    EXPECT_EQ(engine.contextsMade(), 1);
    EXPECT_EQ(engine.contextsAlive(), 0) << "the context lives only for the run";
}

TEST(FunctionScript, ApplicationObjectsAreDefinedForTheClassesThatAreRegistered) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    // In JavaScript, typeof of an undeclared name gives 'undefined' without throwing, and && keeps
    // ecu.hasNative from being evaluated in that case. The script can thus run with and without
    // the class. Setting completed ends each run after one site, so there is one call per run.
    const String script(L"app.call(typeof ecu, typeof vyn, typeof ecu == 'object' && ecu.hasNative); completed = true; v");
    ASSERT_TRUE(runFunctionScript(w.model, script, nullptr));
    {
        TestScriptClass definition(L"EcuDefinition");
        // The same script runs again while the definition class is registered. Both runs together
        // leave two calls to compare, in that order.
        ASSERT_TRUE(runFunctionScript(w.model, script, nullptr));
        EXPECT_EQ(definition.made(), 2) << "ecu and vyn";
    }
    ASSERT_EQ(calls.made.size(), 2u);
    const auto texts = [](const std::vector<ScriptValue>& call) {
        return std::vector<String>{call[0].text, call[1].text};
    };
    EXPECT_EQ(texts(calls.made[0]), (std::vector<String>{String(L"undefined"), String(L"undefined")}))
        << "a class no layer registered leaves its global out; the script runs";
    EXPECT_EQ(texts(calls.made[1]), (std::vector<String>{String(L"object"), String(L"object")}));
    EXPECT_TRUE(calls.made[1][2].boolean) << "the calibration's definition is handed over";
}

TEST(FunctionScript, ResultDoesNotLeakIntoTheNextSiteAndColumnsComeFirst) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    ASSERT_TRUE(runFunctionScript(w.model, String(L"app.call(x, y); if (x == 0 && y == 0) result = 42; v + 1"), nullptr));
    EXPECT_NEAR(w.at(0, 0), 42.0, 1e-9);
    // The first site assigned result. If that assignment were still there at the next site, it too
    // would be 42 instead of its own value plus 1.
    EXPECT_NEAR(w.at(0, 1), FunctionWorld::initial(0, 1) + 1.0, 1e-9);
    EXPECT_NEAR(w.at(5, 7), FunctionWorld::initial(5, 7) + 1.0, 1e-9);
    ASSERT_EQ(calls.made.size(), 16u * 12u);
    // Calls arrive in loop order, so call i belongs to column i / 12 and row i % 12. Call 12 is
    // therefore the first row of column 1.
    const auto site = [&](size_t i) { return std::make_pair(calls.made[i][0].number, calls.made[i][1].number); };
    EXPECT_EQ(site(1), std::make_pair(0.0, 1.0)) << "rows inside, columns outside";
    EXPECT_EQ(site(12), std::make_pair(1.0, 0.0));
}

TEST(FunctionScript, CompletionValuesNullAndCompletedStopTheLoop) {
    struct Case {
        const char* name;
        const wchar_t* script;
        // Sites written with the script's value, and sites left alone.
        std::vector<std::pair<int, int>> written, kept;
        double value;
    };
    // A null or undefined value at column 0, row 2 leaves rows 2 to 11 of that column untouched,
    // while column 1 starts again from row 0. An if without an else yields undefined when its
    // condition is false. Setting completed differs in that the current site is still written and
    // no later column is visited.
    const Case cases[] = {
        {"null skips the rest of the column and the next column starts again",
         L"(x == 0 && y == 2) ? null : 1", {{0, 1}, {1, 0}, {1, 11}}, {{0, 2}, {0, 11}}, 1.0},
        {"undefined does the same", L"if (!(x == 0 && y == 2)) 1", {{0, 1}, {1, 0}}, {{0, 2}, {0, 11}}, 1.0},
        {"completed stops after the current site is written", L"if (x == 1 && y == 3) completed = true; 2",
         {{1, 3}, {0, 11}}, {{1, 4}, {2, 0}}, 2.0},
        {"a text that reads as a number is written", L"'2.5'", {{0, 0}, {15, 11}}, {}, 2.5},
        {"true is written as 1", L"true", {{3, 3}}, {}, 1.0},
    };
    // Every case gets a new world, because the sites expected to be left alone are compared with
    // their starting values.
    for (const Case& c : cases) {
        FunctionWorld w;
        TestScriptEngine engine;
        ASSERT_TRUE(runFunctionScript(w.model, String(c.script), nullptr)) << c.name;
        for (const auto& [x, y] : c.written) EXPECT_NEAR(w.at(x, y), c.value, 1e-9) << c.name << " " << x << "," << y;
        for (const auto& [x, y] : c.kept)
            EXPECT_NEAR(w.at(x, y), FunctionWorld::initial(x, y), 1e-9) << c.name << " " << x << "," << y;
    }
}

TEST(FunctionScript, WeightsMoveSitesPartWayAndLeaveUnselectedSitesAlone) {
    FunctionWorld w;
    TestScriptEngine engine;
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setSoftRange(0.0);
    // The index is row 2, column 3, which is the site read below as w.at(3, 2).
    selectSite(selection, ModelIndex(2, 3));
    ASSERT_FLOAT_EQ(selection.weightAt(2, 3), 1.0f);
    ASSERT_TRUE(runFunctionScript(w.model, String(L"50"), &selection));
    EXPECT_NEAR(w.at(3, 2), 50.0, 1e-3);
    EXPECT_NEAR(w.at(4, 2), FunctionWorld::initial(4, 2), 1e-9) << "weight 0: not written";
    // State 1 is what a site shows when the run did not write it, in contrast to the 3 of a
    // calculated one.
    EXPECT_EQ(w.state(4, 2), 1);
}

TEST(FunctionScript, SoftWeightMovesTheSitePartWay) {
    // A soft selection whose neighbour weight is exactly one half.
    FunctionWorld w;
    TestScriptEngine engine;
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setSoftRange(1.0);
    selectSite(selection, ModelIndex(5, 5));
    // The expectation is built from the weight the selection reports, not from a fixed number. At
    // a weight of 0.5, for example, the site would go from 18.6 to 18.6 + 31.4 * 0.5 = 34.3.
    const double w1 = selection.weightAt(5, 6);
    ASSERT_GT(w1, 0.0);
    ASSERT_LT(w1, 1.0);
    const double old = FunctionWorld::initial(6, 5);
    ASSERT_TRUE(runFunctionScript(w.model, String(L"50"), &selection));
    // Values of this map lie 0.1 apart, so rounding to the nearest one can shift the result by up
    // to 0.05.
    EXPECT_NEAR(w.at(6, 5), old + (50.0 - old) * w1, 0.051) << "within the cell's resolution";
}

TEST(FunctionScript, SetRealFromTheScriptMarksTheSiteChanged) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    // The script-side methods take the value first, then column and row. The closing null ends
    // every column at its first row without writing, so the condition on x holds at a single site
    // and the call is made once.
    ASSERT_TRUE(runFunctionScript(
        w.model, String(L"if (x == 0) app.call(object.setReal(77, 3, 4), object.getReal(3, 4)); null"), nullptr));
    ASSERT_EQ(calls.made.size(), 1u);
    EXPECT_TRUE(calls.made[0][0].boolean);
    EXPECT_NEAR(calls.made[0][1].number, 77.0, 1e-9);
    EXPECT_NEAR(w.at(3, 4), 77.0, 1e-9);
    // State 2 marks a write made through the object, as opposed to the 3 that the loop gives to
    // the values it writes.
    EXPECT_EQ(w.state(3, 4), 2);
}

TEST(FunctionScript, TheObjectsCellsIgnoreTheColumnsTopBit) {
    FunctionWorld w;
    TestScriptEngine engine;
    ScriptedMetaObject scripted(w.model);
    // Column 3 with the grid tools' flag bit set is column 3.
    const int flagged = int(uint32_t(3) | 0x80000000u);
    EXPECT_TRUE(scripted.write(vorncom::Var(61.0), 4, flagged));
    EXPECT_NEAR(w.at(3, 4), 61.0, 1e-9);
    EXPECT_EQ(w.state(3, 4), 2) << "written as the user's change";
    EXPECT_NEAR(scripted.read(4, flagged).toDouble(), 61.0, 1e-9);
    EXPECT_NEAR(scripted.read(4, 3).toDouble(), 61.0, 1e-9);
    EXPECT_ANY_THROW(scripted.read(400, 3)) << "outside the object: the script gets the error";
    // The script's methods go through the same cells.
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    // The bitwise or in JavaScript yields a signed 32-bit number, so the script passes the same
    // negative column as the direct calls above.
    ASSERT_TRUE(runFunctionScript(
        w.model, String(L"if (x == 0 && y == 0) app.call(object.setReal(62, 3 | 0x80000000, 5), object.getReal(3, 5)); null"),
        nullptr));
    ASSERT_EQ(calls.made.size(), 1u);
    EXPECT_TRUE(calls.made[0][0].boolean);
    EXPECT_NEAR(calls.made[0][1].number, 62.0, 1e-9);
    EXPECT_NEAR(w.at(3, 5), 62.0, 1e-9);
    // Without a model nothing throws: a write reports false and a read gives an undefined value.
    ScriptedMetaObject none(nullptr);
    EXPECT_FALSE(none.write(vorncom::Var(1.0), 0, 0));
    EXPECT_FALSE(none.read(0, 0).isDefined());
}

TEST(FunctionScript, ScriptStateGlobalChoosesTheStateWritten) {
    FunctionWorld w;
    TestScriptEngine engine;
    // Assigning the global replaces the state 3 that sites get when the script leaves it alone.
    // The value is still written as usual.
    ASSERT_TRUE(runFunctionScript(w.model, String(L"state = 5; v + 1"), nullptr));
    EXPECT_EQ(w.state(0, 0), 5);
    EXPECT_NEAR(w.at(0, 0), FunctionWorld::initial(0, 0) + 1.0, 1e-9);
}

TEST(FunctionScript, ErrorsOfTheScriptAndOfTheRunner) {
    FunctionWorld w;
    std::vector<String> boxes;
    // The reporter refers to the local list, so it has to be replaced at the end of the test,
    // before that list is gone.
    setFunctionScriptErrorReporter([&](const String& text) { boxes.push_back(text); });
    // Empties the queue first, so that errors left by earlier work do not enter the counts below.
    jscript::takePendingScriptErrors();
    {
        // No engine: the run cannot start.
        EXPECT_FALSE(runFunctionScript(w.model, String(L"v"), nullptr));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], String(L"A script error occurred:\nNo script engine"));
    }
    TestScriptEngine engine;
    // A script that does not compile changes nothing and counts as run.
    EXPECT_TRUE(runFunctionScript(w.model, String(L"v +* 2"), nullptr));
    EXPECT_NEAR(w.at(0, 0), FunctionWorld::initial(0, 0), 1e-9);
    std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].message.StartsWith(L"SyntaxError")) << errors[0].message;

    // A script that throws at a site stops there; earlier sites keep theirs.
    EXPECT_TRUE(runFunctionScript(w.model, String(L"if (y == 2)\n  throw 'boom'; 9"), nullptr));
    EXPECT_NEAR(w.at(0, 1), 9.0, 1e-9);
    EXPECT_NEAR(w.at(0, 2), FunctionWorld::initial(0, 2), 1e-9);
    // A null would have let column 1 start, but an exception ends the whole run, so this site
    // keeps its starting value.
    EXPECT_NEAR(w.at(1, 0), FunctionWorld::initial(1, 0), 1e-9);
    errors = jscript::takePendingScriptErrors();
    ASSERT_EQ(errors.size(), 1u) << "one error for the failed run";
    EXPECT_EQ(errors[0].message, String(L"boom\n\n"));
    EXPECT_EQ(errors[0].line, 2);

    // Too few arguments become a script exception with the binding's text,
    // which the script can catch.
    EXPECT_TRUE(runFunctionScript(w.model, String(L"object.getReal(1)"), nullptr));
    errors = jscript::takePendingScriptErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, String(L"Invalid number of arguments. got 1, expected at least 2\n\n"));
    // The caught exception is a plain string, so its length can be written as a number, 55 for
    // this text. The assigned result takes precedence over the value of the last expression, which
    // is true.
    EXPECT_TRUE(runFunctionScript(
        w.model, String(L"try { object.getReal(); } catch (e) { result = e.length; } completed = true;"), nullptr));
    EXPECT_NEAR(w.at(0, 0), double(String(L"Invalid number of arguments. got 0, expected at least 2").size()), 1e-9);
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    EXPECT_EQ(boxes.size(), 1u) << "script errors are the context's to report";
    setFunctionScriptErrorReporter({});
}

namespace {

// A model of an object that has no columns.
class EmptyGridModel : public IMetaObjectModel {
public:
    explicit EmptyGridModel(vorncom::MetaObject* object) : m_object(object) {}
    vorncom::MetaObject* object() const override { return m_object; }
    int rowCount(const vorn::ModelIndex&) const override { return 12; }
    // Columns form the outer loop, so a count of 0 leaves no site to visit despite the 12 rows.
    int columnCount(const vorn::ModelIndex&) const override { return 0; }

private:
    vorncom::MetaObject* m_object;
};

}  // namespace

TEST(FunctionScript, ModelsRunInTurnUntilOneFails) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    const String script(L"app.call(); v");
    const auto runs = [&] { return int(calls.made.size()); };
    vorn::RefCountedGuardedPtr<EmptyGridModel> empty(new EmptyGridModel(w.fuel));
    EXPECT_TRUE(runFunctionScript(empty.get(), script, nullptr)) << "no site, still a run";
    EXPECT_EQ(runs(), 0);

    // This model has no object, which makes the run fail, unlike an object without any columns.
    vorn::RefCountedGuardedPtr<MetaObjectModel> detached(new MetaObjectModel());
    EXPECT_FALSE(runFunctionScript(detached.get(), script, nullptr));
    IMetaObjectModel* rpmModel = w.session->modelManager()->model(w.rpm);
    // Null entries are passed over, while a failing model ends the sequence and makes the whole
    // result false. The 192 calls all come from the fuel map. The rpm model has a single site and
    // would have added one more, as the second list shows.
    EXPECT_FALSE(runFunctionScriptOnModels({w.model, nullptr, detached.get(), rpmModel}, script));
    EXPECT_EQ(runs(), 16 * 12) << "the model after the failing one is not run";
    calls.made.clear();
    EXPECT_TRUE(runFunctionScriptOnModels({nullptr, rpmModel}, script));
    EXPECT_EQ(runs(), 1);
}

TEST(FunctionScript, TheLoopGlobalsReadWhatTheScriptLeft) {
    TestScriptEngine engine;
    std::unique_ptr<jscript::Context> made = jscript::makeContext();
    jscript::JScriptContext* context = made->applicationContext();
    ASSERT_NE(context, nullptr);
    // The context has to be entered before the script values below can be created or read.
    jscript::ContextScope scope(*context);
    // Left empty on purpose: the getters and setters then work on the script's global object
    // instead of a given one.
    const v8::Local<v8::Object> global;
    struct Case {
        const wchar_t* script;
        bool read;
        Var expected;
    };
    // Null and a global that was never assigned count as absent, and the caller's variable keeps
    // its -1. An assigned undefined does count as read and replaces it with an undefined value.
    // Numeric text is converted.
    const Case cases[] = {
        {L"result = 5", true, Var(5.0)},
        {L"result = null", false, Var(-1.0)},
        {L"result = undefined", true, Var()},
        {L"var other = 1", false, Var(-1.0)},
        {L"result = '2.5'", true, Var(2.5)},
    };
    for (const Case& c : cases) {
        // Without this the case that assigns a different name would still find the result left by
        // the case before it.
        context->deleteGlobal(String(L"result"));
        std::unique_ptr<jscript::Script> script = context->compile(String(c.script), String(L"case"), nullptr);
        ASSERT_TRUE(script) << String(c.script);
        ScriptValue completion;
        ASSERT_TRUE(script->run(completion, nullptr));
        Var result(-1.0);
        EXPECT_EQ(context->getResult(global, result), c.read) << String(c.script);
        EXPECT_EQ(result.isDefined(), c.expected.isDefined()) << String(c.script);
        if (c.expected.isDefined()) {
            EXPECT_DOUBLE_EQ(result.toDouble(), c.expected.toDouble()) << String(c.script);
        }
    }

    // The setters and the other two getters, on the global object and on
    // an object of the script's.
    int32_t state = -7;
    bool completed = true;
    EXPECT_FALSE(context->getState(global, state)) << "never assigned";
    EXPECT_EQ(state, -7);
    ASSERT_TRUE(context->setGlobalInt(global, "state", 3));
    ASSERT_TRUE(context->setCompleted(global, false));
    ASSERT_TRUE(context->setGlobalValue(global, "v", Var(1.25)));
    EXPECT_EQ(engine.evaluate(L"state + ':' + completed + ':' + v").text, String(L"3:false:1.25"));
    // Picks values that need converting: 4.9 is cut to 4, non-empty text counts as true, and 2**32
    // + 6 goes beyond 32 bits and keeps the 6. The null in box stands for a value that is present
    // but treated as missing.
    engine.evaluate(L"state = 4.9; completed = 'yes'; var box = { state: 2**32 + 6, completed: null }");
    EXPECT_TRUE(context->getState(global, state));
    EXPECT_EQ(state, 4);
    EXPECT_TRUE(context->getCompleted(global, completed));
    EXPECT_TRUE(completed);
    // The local handle for box needs an open handle scope, which must last as long as the handle
    // is used.
    v8::HandleScope handles(context->isolate());
    v8::Local<v8::Object> box =
        context->globalProperty("box")->ToObject(context->localContext()).ToLocalChecked();
    EXPECT_TRUE(context->getState(box, state));
    EXPECT_EQ(state, 6) << "the engine's 32-bit conversion wraps";
    // Starts from true because converting null to a boolean would give false, so an unchanged
    // value shows that no conversion took place.
    completed = true;
    EXPECT_FALSE(context->getCompleted(box, completed)) << "null is absent";
    EXPECT_TRUE(completed);
    ASSERT_TRUE(context->setGlobalInt(box, "x", 12));
    EXPECT_EQ(engine.evaluate(L"box.x").number, 12.0);
}

TEST(FunctionScript, SiteAccessChecksItsArgumentsAndWritesThroughTheModel) {
    FunctionWorld w;
    TestScriptEngine engine;
    Calls calls;
    TestScriptClass app(L"App", calls.method());
    // Each step inside the script hands its outcome to app.call, so the recorded calls appear in
    // the order of these lines. The last line ends the run at the first site, and its null keeps
    // the loop from writing there.
    ASSERT_TRUE(runFunctionScript(w.model,
                                  String(L"if (x == 0 && y == 0) {\n"
                                         L"  try { object.getReal(2); } catch (e) { app.call(e); }\n"
                                         L"  try { object.setReal(1, 2); } catch (e) { app.call(e); }\n"
                                         L"  try { object.getReal.call({}, 1); } catch (e) { app.call(e); }\n"
                                         L"  app.call(typeof object.getReal.call({}, 1, 2));\n"
                                         L"  app.call(object.setReal(1.5, 0, 0), object.getReal(0, 0), typeof object.getReal(1, 0));\n"
                                         L"  app.call(object.getReal(1, 2**32));\n"
                                         L"  try { object.getReal({ valueOf() { throw 'own'; } }, 0); } catch (e) { app.call(e); }\n"
                                         L"  try { object.getReal(0, 400); } catch (e) { app.call(typeof e); }\n"
                                         L"}\n"
                                         L"completed = true; null"),
                                  nullptr));
    ASSERT_EQ(calls.made.size(), 8u);
    EXPECT_EQ(calls.made[0][0].text, String(L"Invalid number of arguments. got 1, expected at least 2"));
    EXPECT_EQ(calls.made[1][0].text, String(L"Invalid number of arguments. got 2, expected at least 3"));
    // An empty object is the receiver and one argument is missing. The argument count is checked
    // whatever the receiver is, so that message is the one caught.
    EXPECT_EQ(calls.made[2][0].text, String(L"Invalid number of arguments. got 1, expected at least 2"))
        << "with a bad receiver as well, the count is what the script catches";
    EXPECT_EQ(calls.made[3][0].text, String(L"undefined")) << "no object of ours: no value";
    EXPECT_TRUE(calls.made[4][0].boolean) << "the write's answer";
    EXPECT_DOUBLE_EQ(calls.made[4][1].number, 1.5) << "the value the object holds there";
    EXPECT_EQ(calls.made[4][2].text, String(L"number"));
    // Row 2**32 wraps to 0 in the 32-bit conversion, so the call reads column 1, row 0, which
    // holds 10.1.
    EXPECT_NEAR(calls.made[5][0].number, FunctionWorld::initial(1, 0), 1e-9) << "2**32 converts to row 0";
    EXPECT_EQ(calls.made[6][0].text, String(L"own")) << "a throwing conversion ends the call with its exception";
    // Row 400 is far beyond the 12 rows of the map. The error arrives in the script as a string
    // that it can catch.
    EXPECT_EQ(calls.made[7][0].text, String(L"string")) << "the model's error reaches the script";
    EXPECT_NEAR(w.at(0, 0), 1.5, 1e-9);
    // The 1.5 and its state come from setReal inside the script. Had the loop written this site as
    // well, the state would be 3.
    EXPECT_EQ(w.state(0, 0), 2);
}

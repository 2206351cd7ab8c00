// Function scripts over the Fuel map's model, run on the fake script context.

#include "app/editors/tables/base/FunctionScript.h"

#include "app/editors/browser/base/MetaObjectModel.h"
#include "app/editors/tables/base/WeightedSelection.h"
#include "app/editors/testsupport/tables/FakeScriptContext.h"
#include "app/editors/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using jscript::ScriptValue;
using tables_test::FakeContext;
using tables_test::FakeScriptEngine;
using tables_test::FakeScriptThrow;
using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

struct FunctionWorld : tables_test::ItemGridWorld {
    IMetaObjectModel* model = session->modelManager()->model(fuel);
    double at(int x, int y) const { return editors_test::realAt(*fuel, x, y, &ecu); }
    int state(int x, int y) const { return model->cellStatus(ModelIndex(y, x)) & 0x1f; }
    // The value every site starts with.
    static double initial(int x, int y) { return (100 + x + 16 * y) * 0.1; }
};

void selectSite(WeightedSelection& selection, const ModelIndex& site) {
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
    FakeScriptEngine engine;
    double seenRange = -1, seenX = -1, seenY = -1;
    engine.define(L"v", [&](FakeContext& c) {
        seenRange = c.number(L"range");
        seenX = c.number(L"xcount");
        seenY = c.number(L"ycount");
        return c.globals[L"v"];
    });
    EXPECT_TRUE(runFunctionScript(w.model, String(L"v"), nullptr));
    EXPECT_EQ(seenX, 16);
    EXPECT_EQ(seenY, 12);
    EXPECT_GT(seenRange, 0.0);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 12; ++y) {
            EXPECT_NEAR(w.at(x, y), FunctionWorld::initial(x, y), 1e-9);
            EXPECT_EQ(w.state(x, y), 3) << x << "," << y;
        }
    EXPECT_EQ(engine.contextsAlive(), 0) << "the context lives only for the run";
}

TEST(FunctionScript, ResultDoesNotLeakIntoTheNextSiteAndColumnsComeFirst) {
    FunctionWorld w;
    FakeScriptEngine engine;
    std::vector<std::pair<int, int>> order;
    engine.define(L"f", [&](FakeContext& c) {
        const int x = int(c.number(L"x")), y = int(c.number(L"y"));
        order.emplace_back(x, y);
        if (x == 0 && y == 0) c.setGlobal(String(L"result"), ScriptValue::of(42.0));
        return ScriptValue::of(c.number(L"v") + 1.0);
    });
    ASSERT_TRUE(runFunctionScript(w.model, String(L"f"), nullptr));
    EXPECT_NEAR(w.at(0, 0), 42.0, 1e-9);
    EXPECT_NEAR(w.at(0, 1), FunctionWorld::initial(0, 1) + 1.0, 1e-9);
    EXPECT_NEAR(w.at(5, 7), FunctionWorld::initial(5, 7) + 1.0, 1e-9);
    ASSERT_GE(order.size(), 13u);
    EXPECT_EQ(order[1], std::make_pair(0, 1)) << "rows inside, columns outside";
    EXPECT_EQ(order[12], std::make_pair(1, 0));
}

TEST(FunctionScript, NullSkipsTheRestOfTheColumnAndTheNextColumnStartsAgain) {
    FunctionWorld w;
    FakeScriptEngine engine;
    engine.define(L"n", [&](FakeContext& c) {
        if (c.number(L"x") == 0 && c.number(L"y") == 2) return ScriptValue::null();
        return ScriptValue::of(1.0);
    });
    ASSERT_TRUE(runFunctionScript(w.model, String(L"n"), nullptr));
    EXPECT_NEAR(w.at(0, 1), 1.0, 1e-9);
    EXPECT_NEAR(w.at(0, 2), FunctionWorld::initial(0, 2), 1e-9);
    EXPECT_NEAR(w.at(0, 11), FunctionWorld::initial(0, 11), 1e-9);
    EXPECT_NEAR(w.at(1, 0), 1.0, 1e-9);
    EXPECT_NEAR(w.at(1, 11), 1.0, 1e-9);
}

TEST(FunctionScript, CompletedStopsAfterTheCurrentSiteIsWritten) {
    FunctionWorld w;
    FakeScriptEngine engine;
    engine.define(L"c", [&](FakeContext& c) {
        if (c.number(L"x") == 1 && c.number(L"y") == 3) c.setGlobal(String(L"completed"), true);
        return ScriptValue::of(2.0);
    });
    ASSERT_TRUE(runFunctionScript(w.model, String(L"c"), nullptr));
    EXPECT_NEAR(w.at(1, 3), 2.0, 1e-9);
    EXPECT_NEAR(w.at(1, 4), FunctionWorld::initial(1, 4), 1e-9);
    EXPECT_NEAR(w.at(2, 0), FunctionWorld::initial(2, 0), 1e-9);
}

TEST(FunctionScript, WeightsMoveSitesPartWayAndLeaveUnselectedSitesAlone) {
    FunctionWorld w;
    FakeScriptEngine engine;
    engine.define(L"w", [](FakeContext&) { return ScriptValue::of(50.0); });
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setSoftRange(0.0);
    selectSite(selection, ModelIndex(2, 3));
    ASSERT_FLOAT_EQ(selection.weightAt(2, 3), 1.0f);
    ASSERT_TRUE(runFunctionScript(w.model, String(L"w"), &selection));
    EXPECT_NEAR(w.at(3, 2), 50.0, 1e-3);
    EXPECT_NEAR(w.at(4, 2), FunctionWorld::initial(4, 2), 1e-9) << "weight 0: not written";
    EXPECT_EQ(w.state(4, 2), 1);
}

TEST(FunctionScript, SoftWeightMovesTheSitePartWay) {
    // A soft selection whose neighbour weight is exactly one half.
    FunctionWorld w;
    FakeScriptEngine engine;
    engine.define(L"w", [](FakeContext&) { return ScriptValue::of(50.0); });
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setSoftRange(1.0);
    selectSite(selection, ModelIndex(5, 5));
    const double w1 = selection.weightAt(5, 6);
    ASSERT_GT(w1, 0.0);
    ASSERT_LT(w1, 1.0);
    const double old = FunctionWorld::initial(6, 5);
    ASSERT_TRUE(runFunctionScript(w.model, String(L"w"), &selection));
    EXPECT_NEAR(w.at(6, 5), old + (50.0 - old) * w1, 0.051) << "within the cell's resolution";
}

TEST(FunctionScript, SetRealFromTheScriptMarksTheSiteChanged) {
    FunctionWorld w;
    FakeScriptEngine engine;
    bool written = false;
    engine.define(L"s", [&](FakeContext& c) {
        written = c.callMethod(L"object", L"setReal",
                               {ScriptValue::of(77.0), ScriptValue::of(3.0), ScriptValue::of(4.0)})
                      .toBoolean();
        const ScriptValue read = c.callMethod(L"object", L"getReal", {ScriptValue::of(3.0), ScriptValue::of(4.0)});
        EXPECT_NEAR(read.number, 77.0, 1e-9);
        c.setGlobal(String(L"completed"), true);
        return ScriptValue::null();
    });
    ASSERT_TRUE(runFunctionScript(w.model, String(L"s"), nullptr));
    EXPECT_TRUE(written);
    EXPECT_NEAR(w.at(3, 4), 77.0, 1e-9);
    EXPECT_EQ(w.state(3, 4), 2);
}

TEST(FunctionScript, ScriptStateGlobalChoosesTheStateWritten) {
    FunctionWorld w;
    FakeScriptEngine engine;
    engine.define(L"st", [](FakeContext& c) {
        c.setGlobal(String(L"state"), 5);
        return ScriptValue::of(c.number(L"v") + 1);
    });
    ASSERT_TRUE(runFunctionScript(w.model, String(L"st"), nullptr));
    EXPECT_EQ(w.state(0, 0), 5);
}

TEST(FunctionScript, ErrorsOfTheScriptAndOfTheRunner) {
    FunctionWorld w;
    std::vector<String> boxes;
    setFunctionScriptErrorReporter([&](const String& text) { boxes.push_back(text); });
    {
        // No engine: the run cannot start.
        EXPECT_FALSE(runFunctionScript(w.model, String(L"v"), nullptr));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], String(L"A script error occurred:\nNo script engine"));
    }
    FakeScriptEngine engine;
    // A script that does not compile changes nothing and counts as run.
    EXPECT_TRUE(runFunctionScript(w.model, String(L"v +* 2"), nullptr));
    EXPECT_NEAR(w.at(0, 0), FunctionWorld::initial(0, 0), 1e-9);

    // A script that throws at a site stops there; earlier sites keep theirs.
    FakeContext* used = nullptr;
    engine.define(L"t", [&](FakeContext& c) {
        used = &c;
        if (c.number(L"y") == 2) throw FakeScriptThrow{String(L"boom")};
        return ScriptValue::of(9.0);
    });
    EXPECT_TRUE(runFunctionScript(w.model, String(L"t"), nullptr));
    EXPECT_NEAR(w.at(0, 1), 9.0, 1e-9);
    EXPECT_NEAR(w.at(0, 2), FunctionWorld::initial(0, 2), 1e-9);
    EXPECT_NEAR(w.at(1, 0), FunctionWorld::initial(1, 0), 1e-9);

    // Too few arguments become a script exception with the binding's text.
    String message;
    engine.define(L"g", [&](FakeContext& c) {
        try {
            c.callMethod(L"object", L"getReal", {ScriptValue::of(1.0)});
        } catch (const FakeScriptThrow& t) {
            message = t.message;
            throw;
        }
        return ScriptValue::of(0.0);
    });
    EXPECT_TRUE(runFunctionScript(w.model, String(L"g"), nullptr));
    EXPECT_EQ(message, String(L"Invalid number of arguments. got 1, expected at least 2"));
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
    int columnCount(const vorn::ModelIndex&) const override { return 0; }

private:
    vorncom::MetaObject* m_object;
};

}  // namespace

TEST(FunctionScript, ModelsRunInTurnUntilOneFails) {
    FunctionWorld w;
    FakeScriptEngine engine;
    int runs = 0;
    engine.define(L"v", [&](FakeContext& c) {
        ++runs;
        return c.globals[L"v"];
    });
    vorn::RefCountedGuardedPtr<EmptyGridModel> empty(new EmptyGridModel(w.fuel));
    EXPECT_TRUE(runFunctionScript(empty.get(), String(L"v"), nullptr)) << "no site, still a run";
    EXPECT_EQ(runs, 0);

    vorn::RefCountedGuardedPtr<MetaObjectModel> detached(new MetaObjectModel());
    EXPECT_FALSE(runFunctionScript(detached.get(), String(L"v"), nullptr));
    IMetaObjectModel* rpmModel = w.session->modelManager()->model(w.rpm);
    EXPECT_FALSE(runFunctionScriptOnModels({w.model, nullptr, detached.get(), rpmModel}, String(L"v")));
    EXPECT_EQ(runs, 16 * 12) << "the model after the failing one is not run";
    runs = 0;
    EXPECT_TRUE(runFunctionScriptOnModels({nullptr, rpmModel}, String(L"v")));
    EXPECT_EQ(runs, 1);
}

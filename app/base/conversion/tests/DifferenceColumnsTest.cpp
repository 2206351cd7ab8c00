// Difference columns on V8: the predefined expressions, custom ones, the
// compile, run-time and bad-column texts, a cancelled endless column, the
// sort order of cell texts and the columns' archive form.
#include "app/base/conversion/DifferenceColumns.h"

#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vorn::String;
using vorncom::ColumnArgument;
using vorncom::ColumnScriptEntry;
using vorncom::DifferencesContext;

namespace {

constexpr uint32_t kBase = 0x1000;

// One side of a comparison: a definition of one option over a calibration
// that holds its byte.
struct Side {
    explicit Side(uint8_t value) : vyn(makeDefinition()), calibration(vyn.get()) {
        vyn->setCalibration(&calibration);
        set(value);
    }
    ~Side() { vyn->setCalibration(nullptr); }
    void set(uint8_t value) {
        calibration.data(0)[0] = value;
        calibration.stored(0)[0] = value;
    }
    static vorncom::Vyn* makeDefinition() {
        auto* vyn = new vorncom::Vyn();
        vyn->regions().append(new vorncom::Region(vyn, 16, vorncom::EcuDataRef{kBase, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        vyn->options().append(new vorncom::Option(vyn, String(L"Idle"), vorncom::EcuDataRef{kBase, 1, 0}));
        return vyn;
    }
    ColumnArgument argument() const { return ColumnArgument{vyn->options().at(0), vorncom::SiteIndex::empty()}; }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    vorncom::test::MemoryCalibration calibration;
};

std::string cell(DifferencesContext& context, int column, const Side& src, const Side& dst, bool* ok = nullptr) {
    String text;
    const bool good = context.columnText(column, src.argument(), dst.argument(), text);
    if (ok) *ok = good;
    return vorn::toUtf8(text);
}

const String& predefined(const char* name) {
    for (const vorncom::PredefinedScriptEntry& e : vorncom::predefinedColumnScripts())
        if (e.name == String(name)) return e.script;
    static const String none;
    ADD_FAILURE() << name;
    return none;
}

class DifferenceColumns : public ::testing::Test {
protected:
    void SetUp() override { jscript::takePendingScriptErrors(); }
    void TearDown() override { jscript::takePendingScriptErrors(); }
    scripting_test::TestScriptEngine engine;
};

}  // namespace

TEST_F(DifferenceColumns, ThePredefinedAndCustomExpressionsGiveTheEnginesTextOfTheirValue) {
    EXPECT_EQ(vorncom::predefinedColumnScripts().size(), 4u);
    EXPECT_EQ(vorncom::predefinedColumnScripts()[0].name, String(L"{custom}"));
    EXPECT_EQ(predefined("Difference"), String(L"(src.real - dst.real)"));
    struct Case {
        uint8_t src, dst;
        String script;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {7, 5, predefined("Difference"), true, "2"},
        {5, 7, predefined("Difference"), true, "-2"},
        {8, 6, predefined("Percentage Difference"), true, "25"},
        {0, 5, predefined("Percentage Difference"), true, "-Infinity"},
        {0, 0, predefined("Percentage Difference"), true, "NaN"},
        {7, 5, predefined("Raw Values"), true, "7, 5"},
        {7, 5, String(L"typeof src.string + ' ' + (src.real > dst.real)"), true, "string true"},
        {7, 5, String(L"src.real = 1; src.real"), true, "7"},
        {7, 5, String(L"var x; x"), true, "undefined"},
        {7, 5, String(L"[typeof app, typeof ecu, typeof vyn].join()"), true, "undefined,undefined,undefined"},
        {7, 5, String(L"noSuchName + 1"), false, "Runtime Error"},
        {7, 5, String(L"throw new Error('x')"), false, "Runtime Error"},
        {7, 5, String(L"(src.real"), false, "Compile Error"},
        {7, 5, String(), false, "Compile Error"},
    };
    DifferencesContext context;
    std::vector<ColumnScriptEntry> columns;
    for (const Case& c : cases) columns.push_back({String(L"c"), String(), c.script});
    context.setColumns(columns);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Side src(c.src), dst(c.dst);
        bool ok = !c.ok;
        EXPECT_EQ(cell(context, static_cast<int>(i), src, dst, &ok), c.text) << vorn::toUtf8(c.script);
        EXPECT_EQ(ok, c.ok) << vorn::toUtf8(c.script);
    }
    Side src(1), dst(1);
    bool ok = true;
    EXPECT_EQ(cell(context, static_cast<int>(std::size(cases)), src, dst, &ok), "Bad column");
    EXPECT_FALSE(ok);
    EXPECT_EQ(cell(context, -1, src, dst), "Bad column");
    EXPECT_EQ(context.columnTitle(99), String());
}

TEST_F(DifferenceColumns, EachColumnHasItsOwnContextAndAColumnThatDoesNotCompileIsReportedOnce) {
    DifferencesContext context;
    context.setColumns({{String(L"a"), String(), String(L"var kept = (kept || 0) + 1; kept")},
                        {String(L"b"), String(), String(L"typeof kept")},
                        {String(L"broken"), String(), String(L"1 +")}});
    Side src(3), dst(4);
    EXPECT_EQ(cell(context, 0, src, dst), "1");
    EXPECT_EQ(cell(context, 0, src, dst), "2") << "the column's globals stay between cells";
    EXPECT_EQ(cell(context, 1, src, dst), "undefined") << "another column sees none of them";
    jscript::takePendingScriptErrors();
    EXPECT_EQ(cell(context, 2, src, dst), "Compile Error");
    EXPECT_EQ(cell(context, 2, src, dst), "Compile Error");
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 1u) << "one report per compilation";
    // The values are read per cell from the calibrations.
    src.set(10);
    EXPECT_EQ(cell(context, 1, src, dst), "undefined");
    context.setColumns({{String(L"d"), String(), predefined("Difference")}});
    EXPECT_EQ(cell(context, 0, src, dst), "6");
    EXPECT_EQ(context.columnTitle(0), String(L"d"));
}

TEST_F(DifferenceColumns, AnEndlessColumnIsCancelledThroughItsPauseAndItsOtherCellsShowRuntimeError) {
    jscript::AsyncScriptPauseHost host;
    int pauses = 0;
    host.yield = [&](jscript::AsyncScript& script) {
        ++pauses;
        script.requestCancel();
    };
    jscript::setAsyncScriptPauseHost(host);
    DifferencesContext context;
    context.setColumns({{String(L"endless"), String(), String(L"while (true) {}")},
                        {String(L"difference"), String(), predefined("Difference")}});
    Side src(9), dst(4);
    bool ok = true;
    EXPECT_EQ(cell(context, 0, src, dst, &ok), "Runtime Error");
    EXPECT_FALSE(ok);
    EXPECT_GE(pauses, 1) << "the run paused, and the pause cancelled it";
    EXPECT_TRUE(context.columnCancelled(0));
    const int pausesAfterCancel = pauses;
    EXPECT_EQ(cell(context, 0, src, dst), "Runtime Error") << "the cells not yet evaluated";
    EXPECT_EQ(pauses, pausesAfterCancel) << "without running again";
    EXPECT_EQ(cell(context, 1, src, dst), "5") << "the other column goes on";
    jscript::setAsyncScriptPauseHost({});

    context.setColumns({{String(L"endless"), String(), String(L"src.raw")}, context.columns()[1]});
    EXPECT_FALSE(context.columnCancelled(0)) << "a new expression runs again";
    EXPECT_EQ(cell(context, 0, src, dst), "9");
}

TEST_F(DifferenceColumns, ErrorTextsSortBeforeNumbersAndNumbersByValue) {
    std::vector<String> texts = {String(L"12"),  String(L"Runtime Error"), String(L"-3"),  String(L"compile error"),
                                 String(L"Infinity"), String(L"2.5"),     String(L"NaN"), String(L"-Infinity")};
    std::stable_sort(texts.begin(), texts.end(),
                     [](const String& a, const String& b) { return vorncom::compareColumnTexts(a, b) < 0; });
    std::vector<std::string> order;
    for (const String& t : texts) order.push_back(vorn::toUtf8(t));
    EXPECT_EQ(order, (std::vector<std::string>{"compile error", "Runtime Error", "-Infinity", "-3", "2.5", "12",
                                               "Infinity", "NaN"}));
    EXPECT_EQ(vorncom::compareColumnTexts(String(L"2"), String(L"2.0")), 0);
    EXPECT_GT(vorncom::compareColumnTexts(String(L"1"), String(L"zzz")), 0);
}

TEST_F(DifferenceColumns, TheColumnsTravelAsColumnElementsAndLoadingReplacesThem) {
    DifferencesContext context;
    context.setColumns({{String(L"Delta"), String(L"Difference"), predefined("Difference")},
                        {String(L"Both <raw>"), String(L"Raw Values"), predefined("Raw Values")}});
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"columns");
        context.serializeColumns(writer);
    }
    String xml;
    writer.toString(xml, false);
    EXPECT_NE(xml.Find(wxT("<column name=\"Delta\" predefined=\"Difference\">")), wxNOT_FOUND) << vorn::toUtf8(xml);

    DifferencesContext loaded;
    loaded.setColumns({{String(L"old"), String(), String(L"1")}});
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    {
        vorn::ArchiveElement root(reader, L"columns");
        loaded.serializeColumns(reader);
    }
    EXPECT_EQ(loaded.columns(), context.columns());
    Side src(200), dst(100);
    EXPECT_EQ(cell(loaded, 1, src, dst), "200, 100") << "the loaded columns run";
}

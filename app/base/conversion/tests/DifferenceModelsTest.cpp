// The difference models over real comparisons of two small calibrations
// built in code: the texts and headers, the rows of differing sites, the
// dimension mismatch, breakpoints that differ, sorting, copying (a
// read-only item refused once) and the checksum texts.
#include "app/base/conversion/DifferenceModels.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/conversion/CalibrationConverter.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using vorn::String;
using vorncom::MetaObject;

namespace {

constexpr uint32_t kBase = 0x1000;

class ReadOnlyOption : public vorncom::Option {
public:
    using Option::Option;
    MetaObject* clone() const override { return new ReadOnlyOption(*this); }
    bool isReadOnly(vorncom::ICalibration* = nullptr) const override { return true; }
};

// Three options (the last read-only) and a table of four over fixed
// breakpoints; the breakpoints and the table's size can differ per side.
struct Side {
    Side(std::vector<double> breakpoints = {10, 20, 30, 40}) : vyn(makeDefinition(breakpoints)), calibration(vyn.get()) {
        vyn->setCalibration(&calibration);
    }
    ~Side() { vyn->setCalibration(nullptr); }
    static vorncom::Vyn* makeDefinition(const std::vector<double>& breakpoints) {
        auto* vyn = new vorncom::Vyn();
        vyn->setName(String(L"RX36"));
        vyn->regions().append(new vorncom::Region(vyn, 64, vorncom::EcuDataRef{kBase, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        vyn->options().append(new vorncom::Option(vyn, String(L"Idle"), vorncom::EcuDataRef{kBase, 1, 0}));
        vyn->options().append(new vorncom::Option(vyn, String(L"Limiter"), vorncom::EcuDataRef{kBase + 1, 1, 0}));
        vyn->options().append(new ReadOnlyOption(vyn, String(L"Launch"), vorncom::EcuDataRef{kBase + 2, 1, 0}));
        auto* table = new vorncom::Table(vyn, String(L"Warmup"), vorncom::EcuDataRef{kBase + 0x10, 1, 0});
        table->xAxis().setVyn(vyn);
        table->xAxis().setCount(int32_t(breakpoints.size()));
        std::vector<vorncom::Var> points;
        for (double b : breakpoints) points.emplace_back(b);
        table->xAxis().setBreakpoints(points);
        vyn->tables().append(table);
        return vyn;
    }
    void set(uint32_t offset, uint8_t value) {
        calibration.data(0)[offset] = value;
        calibration.stored(0)[offset] = value;
    }
    uint8_t at(uint32_t offset) { return calibration.data(0)[offset]; }
    MetaObject* option(int i) const { return vyn->options().at(i); }
    MetaObject* table() const { return vyn->tables().at(0); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    vorncom::test::MemoryCalibration calibration;
};

std::vector<std::string> rowTexts(const vorncom::DifferencesModel& model) {
    std::vector<std::string> rows;
    const int columns = model.columnCount(vorn::rootIndex());
    for (int r = 0; r < model.rowCount(vorn::rootIndex()); ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c) row += (c ? "|" : "") + vorn::toUtf8(model.text(vorn::ModelIndex(r, c), vorn::DisplayRole));
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> headers(const vorncom::DifferencesModel& model) {
    std::vector<std::string> out;
    for (int c = 0; c < model.columnCount(vorn::rootIndex()); ++c)
        out.push_back(vorn::toUtf8(model.columnHeaderText(c, vorn::rootIndex())));
    return out;
}

std::vector<int> sorted(const vorncom::DifferencesModel& model, int column, vorn::ModelSortMode mode) {
    std::vector<int> order(std::size_t(model.rowCount(vorn::rootIndex())));
    std::iota(order.begin(), order.end(), 0);
    model.sort(&model, order, column, mode);
    return order;
}

struct Comparison {
    Comparison(Side& current, Side& source) {
        context.current = &current.calibration;
        context.source = &source.calibration;
        vorncom::CalibrationComparer comparer;
        comparer.compare(&current.calibration, &source.calibration, &result, false);
    }
    vorncom::DifferencesContext context;
    vorncom::CompareResult result;
};

class DifferenceModels : public ::testing::Test {
protected:
    void SetUp() override { jscript::takePendingScriptErrors(); }
    void TearDown() override { jscript::takePendingScriptErrors(); }
    scripting_test::TestScriptEngine engine;
};

}  // namespace

TEST_F(DifferenceModels, TheSingleModelShowsNameSourceCurrentAndTheColumnsAndSortsByValueOrColumnText) {
    Side current, source;
    current.set(0, 5);
    source.set(0, 7);
    current.set(1, 9);
    source.set(1, 3);
    Comparison cmp(current, source);
    cmp.context.setColumns({{String(L"Delta"), String(), String(L"(src.real - dst.real)")},
                            {String(L"Odd"), String(), String(L"if (src.real > 5) throw 1; src.real")}});
    vorncom::SingleDifferencesModel model(String(L"Options"), &cmp.context);
    for (const auto& [a, b] : cmp.result.differences)
        if (a->axisCount() == 0) model.append(a, b);
    EXPECT_EQ(headers(model), (std::vector<std::string>{"Name", "Source", "Current ECU", "Delta", "Odd"}));
    EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"Idle|7 |5 |2|Runtime Error", "Limiter|3 |9 |-6|3"}));
    EXPECT_EQ(model.flags(vorn::ModelIndex(0, 2)), 7u) << "the current value is edited";
    EXPECT_EQ(model.flags(vorn::ModelIndex(0, 1)), 5u);
    EXPECT_EQ(model.rowItems(1).second, source.option(1));

    struct Case {
        int column;
        vorn::ModelSortMode mode;
        std::vector<int> order;
    };
    for (const Case& c : {Case{1, vorn::SortAscending, {1, 0}}, Case{2, vorn::SortAscending, {0, 1}},
                          Case{3, vorn::SortAscending, {1, 0}}, Case{4, vorn::SortAscending, {0, 1}},
                          Case{4, vorn::SortDescending, {1, 0}}, Case{0, vorn::SortDescending, {1, 0}}})
        EXPECT_EQ(sorted(model, c.column, c.mode), c.order) << c.column << " " << int(c.mode);
    model.clear();
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 0);
}

TEST_F(DifferenceModels, ATablesModelListsItsDifferingSitesAndBreakpointsThatDifferReadSourceVsCurrent) {
    Side current({10, 20, 30, 40}), source({10, 25, 30, 40});
    current.set(0x10 + 1, 4);
    current.set(0x10 + 3, 6);
    Comparison cmp(current, source);
    vorncom::MultiDifferencesModel model(String(L"Warmup"), &cmp.context, current.table(), source.table());
    EXPECT_FALSE(model.dimensionsDiffer());
    EXPECT_EQ(headers(model), (std::vector<std::string>{"X", "Source", "Current ECU"}));
    EXPECT_EQ(rowTexts(model), (std::vector<std::string>{"25  vs 20 |0 |4 ", "40 |0 |6 "}));
    EXPECT_EQ(model.flags(vorn::ModelIndex(0, 2)), 7u);
    EXPECT_EQ(sorted(model, 2, vorn::SortDescending), (std::vector<int>{1, 0}));

    // Copying every site leaves nothing that differs.
    vorncom::CalibrationConverter converter;
    std::vector<std::string> messages;
    converter.messages.connect([&](const String& m) { messages.push_back(vorn::toUtf8(m)); });
    model.convertSelection({1}, converter, true);
    EXPECT_EQ(current.at(0x10 + 3), 0);
    EXPECT_EQ(current.at(0x10 + 1), 4) << "only the selected site";
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 1);
    model.convertAll(converter, true);
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 0);
}

// A source file of the session's own definition version: both calibrations
// share the definition, which holds the current one. The columns read each
// side's own values, as the value columns do.
TEST_F(DifferenceModels, TheColumnsReadEachSidesOwnCalibrationWhenBothShareTheDefinition) {
    Side current;
    vorncom::test::MemoryCalibration source(current.vyn.get());
    source.data(0)[0] = source.stored(0)[0] = 7;
    current.set(0, 5);
    source.data(0)[0x10 + 2] = source.stored(0)[0x10 + 2] = 9;
    vorncom::DifferencesContext context;
    context.current = &current.calibration;
    context.source = &source;
    vorncom::CompareResult result;
    vorncom::CalibrationComparer().compare(&current.calibration, &source, &result, false);
    ASSERT_EQ(result.differences.size(), 2u);
    context.setColumns({{String(L"Delta"), String(), String(L"(src.real - dst.real)")},
                        {String(L"Raw"), String(), String(L"src.raw + '/' + dst.string")}});
    vorncom::SingleDifferencesModel single(String(L"Options"), &context);
    single.append(current.option(0), current.option(0));
    EXPECT_EQ(rowTexts(single), (std::vector<std::string>{"Idle|7 |5 |2|7/5"}));
    vorncom::MultiDifferencesModel table(String(L"Warmup"), &context, current.table(), current.table());
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"30 |9 |0 |9|9/0"}));
}

TEST_F(DifferenceModels, ATableOfAnotherSizeShowsDifferentDimensionsAcrossTheGrid) {
    Side current({10, 20, 30, 40}), source({10, 20, 30});
    Comparison cmp(current, source);
    cmp.context.setColumns({{String(L"Delta"), String(), String(L"(src.real - dst.real)")}});
    vorncom::MultiDifferencesModel model(String(L"Warmup"), &cmp.context, current.table(), source.table());
    EXPECT_TRUE(model.dimensionsDiffer());
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 1);
    EXPECT_EQ(model.columnCount(vorn::rootIndex()), 4);
    EXPECT_EQ(vorn::toUtf8(model.text(vorn::ModelIndex(0, 0), vorn::DisplayRole)), "Different Dimensions");
    EXPECT_EQ(model.columnSpan(vorn::ModelIndex(0, 0)), 4);
    EXPECT_EQ(model.columnSpan(vorn::ModelIndex(0, 1)), 0);
    EXPECT_EQ(model.flags(vorn::ModelIndex(0, 2)), 5u) << "nothing to edit";

    model.reset(String(L"none"), &cmp.context, nullptr, nullptr);
    EXPECT_EQ(headers(model), (std::vector<std::string>{"-", "-", "-"}));
}

TEST_F(DifferenceModels, CopyingAReadOnlyItemNamesItOnceAndWritesNothing) {
    Side current, source;
    current.set(0, 1);
    source.set(0, 2);
    current.set(2, 1);
    source.set(2, 3);
    Comparison cmp(current, source);
    vorncom::SingleDifferencesModel model(String(L"Options"), &cmp.context);
    model.append(current.option(2), source.option(2));
    model.append(current.option(0), source.option(0));
    model.append(current.option(2), source.option(2));
    vorncom::CalibrationConverter converter;
    std::vector<std::string> messages;
    converter.messages.connect([&](const String& m) { messages.push_back(vorn::toUtf8(m)); });
    model.convertSelection({0, 1}, converter, false);
    // The kind as every remark names it.
    const std::string kind = vorn::toUtf8(vorncom::typeDisplayName(*current.option(2)));
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot convert read only " + kind + ": \"Launch\""}));
    EXPECT_EQ(current.at(2), 1) << "the read-only item keeps its value";
    EXPECT_EQ(current.at(0), 2) << "the next pair is copied";
    messages.clear();
    model.convertAll(converter, true);
    EXPECT_EQ(messages.size(), 2u) << "one message per read-only pair";
    EXPECT_EQ(current.at(2), 1);
}

TEST_F(DifferenceModels, ThePlaceholderSpansItsThreeColumnsGreyedAndChecksumsReadInHexadecimal) {
    vorncom::EmptyDifferencesModel empty(String(L"No Selection"));
    EXPECT_EQ(rowTexts(empty), std::vector<std::string>{"No Selection||"});
    EXPECT_EQ(empty.columnSpan(vorn::ModelIndex(0, 0)), 3);
    uint32_t colour = 0;
    EXPECT_TRUE(empty.colour(vorn::ModelIndex(0, 0), vorn::TextColourRole, colour));
    EXPECT_EQ(empty.flags(vorn::ModelIndex(0, 0)), 5u);

    struct Case {
        uint64_t value;
        int bytes;
        const char* text;
    };
    for (const Case& c : {Case{18, 2, "0x0012"}, Case{0xAB, 1, "0xAB"}, Case{0x12345678, 4, "0x12345678"},
                          Case{0x1FF, 1, "0xFF"}, Case{0, 4, "0x00000000"}})
        EXPECT_EQ(vorn::toUtf8(vorncom::checksumText(c.value, c.bytes)), c.text) << c.value;

    Side current, source;
    Comparison cmp(current, source);
    std::vector<std::pair<vorncom::Region*, vorncom::Region*>> regions;
    vorncom::ChecksumDifferencesModel checksums(String(L"Region Checksums"), &cmp.context, &regions);
    EXPECT_EQ(headers(checksums), (std::vector<std::string>{"Name", "Source", "Current ECU"}));
    EXPECT_EQ(checksums.rowCount(vorn::rootIndex()), 0);
    checksums.clear();
    EXPECT_EQ(checksums.rowCount(vorn::rootIndex()), 0);
}

/*
 * Feeds PinoutModel with pins from a TestPinSource and checks its rows, headers, cells and
 * colours, then tests the functions that split a wire's insulation into coloured stripes. The
 * fixture installs the pin source before each model test and clears the hooks afterwards, so one
 * test's pins do not reach the next. Setting a calibration builds the rows; a row's usage is
 * resolved later, by the first cell that needs it. A calibration change makes usages stale, while
 * extensionChanged() rebuilds the rows themselves.
 */
#include "ecu/definition/PinoutModel.h"

#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/PinoutTestPins.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string u8(const vorn::String& s) { return vorn::toUtf8(s); }

std::string cell(const vorn::Model& model, int row, int column, int role = vorn::DisplayRole) {
    return u8(model.text(model.index(row, column, vorn::ModelIndex()), role));
}

class PinoutModelTest : public ::testing::Test {
protected:
    PinoutModelTest() : vyn(new Vyn), cal(new ExtensionCalibration(vyn.get())) {}
    void SetUp() override { pins.install(); }
    // The hooks are global but the pin source is a member of the fixture, so they are cleared
    // before it is destroyed.
    void TearDown() override { setPinoutHooks(nullptr, nullptr); }

    // Declared before the calibration because members are initialised in declaration order and the
    // calibration is constructed from this object.
    vorn::RefCountedGuardedPtr<Vyn> vyn;
    vorn::RefCountedGuardedPtr<ExtensionCalibration> cal;
    TestPinSource pins;
};

}  // namespace

TEST_F(PinoutModelTest, RowsFollowTheExtensionsPinsInOrder) {
    // Two connectors with two sections of three pins make 12 rows, the pin number running fastest.
    // C2-S1-P1 follows the six pins of C1 and is row 6; C2-S2-P3 is 6 + 3 + 2 = 11.
    pins.setConnectors(2, 2, 3);
    PinoutModel model;
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 0);
    model.setCalibration(cal.get());
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 12);
    EXPECT_EQ(model.columnCount(vorn::ModelIndex()), 7);
    EXPECT_EQ(cell(model, 0, PinoutModel::Pin), "C1-S1-P1");
    EXPECT_EQ(cell(model, 5, PinoutModel::Pin), "C1-S2-P3");
    EXPECT_EQ(cell(model, 11, PinoutModel::Pin), "C2-S2-P3");
    EXPECT_EQ(model.pinIdOf(model.rowAt(6)), "C2-S1-P1");
    // A row past the end is null, and pinIdOf() accepts null with an empty id, so the two calls
    // can be chained without a check.
    EXPECT_EQ(model.rowAt(12), nullptr);
    EXPECT_EQ(model.pinIdOf(nullptr), "");

    // No extension, no calibration: no rows.
    cal->hasExtension = false;
    // Setting the same calibration again is not skipped: the rows are rebuilt, and the 12 rows
    // drop to none.
    model.setCalibration(cal.get());
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 0);
    cal->hasExtension = true;
    model.setCalibration(nullptr);
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 0);
}

TEST_F(PinoutModelTest, HeadersNameTheColumnKinds) {
    PinoutModel model;
    const char* titles[] = {"Pin", "Wire", "Function", "Used By", "Internal Pin(s)", "PU / PD", "Comment", ""};
    // The loop goes one past the seven columns to show that an unknown column has an empty title.
    // The tag, which equals the column number, is checked for real columns only.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(u8(model.columnHeaderText(c, vorn::ModelIndex())), titles[c]);
        if (c < 7) {
            EXPECT_EQ(model.headerData(vorn::ModelIndex(-1, c), vorn::TagRole).toInt(), c);
        }
    }
    EXPECT_EQ(u8(model.headerData(vorn::ModelIndex(-1, PinoutModel::PullUpDown), vorn::ToolTipRole).toString()),
              "Pull-Up / Pull-Down Resistor");
    EXPECT_EQ(u8(model.headerData(vorn::ModelIndex(-1, PinoutModel::Wire), vorn::DisplayRole).toString()), "Wire");
    // The table is read-only: cells lack the editable flag and no editor is created for them.
    EXPECT_EQ(model.flags(model.index(0, 0, vorn::ModelIndex())) & vorn::ItemEditable, 0u);
    EXPECT_EQ(model.createEditor(nullptr, model, model.index(0, 0, vorn::ModelIndex()), {}, nullptr), nullptr);
}

TEST_F(PinoutModelTest, CellsShowThePinAndItsResolvedUsage) {
    pins.setConnectors(1, 1, 2);
    TestPin& first = *pins.pins[0];
    first.func = "Injector 1";
    first.comm = "Low side";
    first.wireValue.text = "BK/WH";
    first.shortText = vorn::String(L"A05");
    first.longText = vorn::String(L"A2D A05, Switch S3");
    pins.usage = [](PinUsage& usage, const TestPin& pin) {
        usage.usedBy = vorn::String(L"Idle valve, Fan");
        usage.pullUpText = PinUsage::pullUpTextFor(4700, false);
        usage.errorText = pin.id() == "C1-S1-P2" ? vorn::String(L"ERROR: x in script: y") : vorn::String();
        usage.shared = true;
        usage.colour = pin.id() == "C1-S1-P2" ? kPinColourError : kPinColourSharedInput;
    };
    PinoutModel model;
    model.setCalibration(cal.get());
    // Building the rows resolves nothing yet. The counter then shows which cells trigger the work.
    EXPECT_EQ(pins.resolveCount, 0);

    EXPECT_EQ(cell(model, 0, PinoutModel::Wire), "BK/WH");
    EXPECT_EQ(cell(model, 0, PinoutModel::Function), "Injector 1");
    EXPECT_EQ(cell(model, 0, PinoutModel::InternalPins), "A05");
    EXPECT_EQ(cell(model, 0, PinoutModel::InternalPins, vorn::ToolTipRole), "A2D A05, Switch S3");
    EXPECT_EQ(pins.resolveCount, 0);  // only users, pull-up and comment need the usage
    // The first cell that needs the usage resolves row 0, and the next two cells reuse it. Reading
    // row 1's comment resolves that row as well, which makes two.
    EXPECT_EQ(cell(model, 0, PinoutModel::UsedBy), "Idle valve, Fan");
    EXPECT_EQ(cell(model, 0, PinoutModel::PullUpDown), "4k7\u2126 \u2191PU");
    EXPECT_EQ(cell(model, 0, PinoutModel::Comment), "Low side");
    // An error text replaces the pin's own comment; row 0 has an empty error and keeps "Low side".
    EXPECT_EQ(cell(model, 1, PinoutModel::Comment), "ERROR: x in script: y");
    EXPECT_EQ(pins.resolveCount, 2);
    EXPECT_EQ(cell(model, 0, PinoutModel::Pin, vorn::StatusTipRole), "");
    EXPECT_EQ(cell(model, 2, PinoutModel::Pin), "");
    EXPECT_EQ(cell(model, 0, 7), "");

    uint32_t colour = 0;
    // The colour applies beyond the "Used By" column: column 0 of the error row gets its
    // contrasting white text too. A role that is not a colour role gives false.
    ASSERT_TRUE(model.colour(model.index(0, 3, vorn::ModelIndex()), vorn::BackgroundColourRole, colour));
    EXPECT_EQ(colour, kPinColourSharedInput);
    ASSERT_TRUE(model.colour(model.index(1, 0, vorn::ModelIndex()), vorn::TextColourRole, colour));
    EXPECT_EQ(colour, kColourWhite);
    EXPECT_FALSE(model.colour(model.index(0, 0, vorn::ModelIndex()), vorn::DisplayRole, colour));

    EXPECT_NE(model.wireAt(model.index(0, PinoutModel::Wire, vorn::ModelIndex())), nullptr);
    EXPECT_EQ(model.wireAt(model.index(0, PinoutModel::Pin, vorn::ModelIndex())), nullptr);

    // A calibration change makes every usage stale; the next read resolves.
    cal->calibrationDataChanged(std::vector<ChangeDetail>{ChangeDetail(0x1000, 1, 0)});
    // rowAt() returns the row without resolving it, so the stale state is visible. Only row 0 is
    // read afterwards, which adds one call to the earlier two.
    EXPECT_FALSE(model.rowAt(0)->usage.resolved);
    EXPECT_EQ(cell(model, 0, PinoutModel::UsedBy), "Idle valve, Fan");
    EXPECT_EQ(pins.resolveCount, 3);
}

TEST_F(PinoutModelTest, OldRowsKeepTheirPinsUntilTheExtensionIsRebuilt) {
    pins.setConnectors(1, 1, 2);
    PinoutModel model;
    model.setCalibration(cal.get());
    pins.setConnectors(1, 1, 3);  // the extension reloaded: the old pins are gone from it
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 2);
    // The pin source has already replaced its pins, yet the old row still reads its own. A row
    // therefore has to keep its pin alive by itself until the rebuild.
    EXPECT_EQ(cell(model, 1, PinoutModel::Pin), "C1-S1-P2");
    cal->extensionChanged();
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 3);
}

TEST(WireStripes, WeightsFollowTheWidthsList) {
    // A stripe starts at 256 times the weights before it, divided by the total and truncated.
    // Widths {1, 2} become weights 1, 2, 2 with total 5: 256 / 5 gives 51, and 256 * 3 / 5 gives
    // 153.
    struct Case {
        std::vector<int32_t> widths;
        std::vector<int> starts;
    } cases[] = {
        {{}, {0, 85, 170}},           // no widths: weight 1 each
        {{1, 2}, {0, 51, 153}},       // the last width read counts again
        {{2, 1, 1}, {0, 128, 192}},   //
        {{0, 0, 0}, {0, 85, 170}},    // no positive total: equal shares
        {{3}, {0, 85, 170}},          //
    };
    for (const Case& c : cases) {
        PinWire wire;
        wire.colours = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
        wire.widths = c.widths;
        const std::vector<WireStripe> table = wireStripeTable(wire);
        ASSERT_EQ(table.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(table[i].start, c.starts[i]) << i;
            EXPECT_EQ(table[i].colour, wire.colours[i]);
        }
    }
    PinWire wire;
    wire.colours = {1 | 0xFF000000u, 2 | 0xFF000000u};
    const auto table = wireStripeTable(wire);
    // Two equal stripes meet at 128, which already belongs to the second. A position past the end
    // keeps the last colour, and an empty table gives 0.
    EXPECT_EQ(wireStripeColour(table, 0), wire.colours[0]);
    EXPECT_EQ(wireStripeColour(table, 127), wire.colours[0]);
    EXPECT_EQ(wireStripeColour(table, 128), wire.colours[1]);
    EXPECT_EQ(wireStripeColour(table, 256), wire.colours[1]);
    EXPECT_TRUE(wireStripeTable(PinWire()).empty());
    EXPECT_EQ(wireStripeColour({}, 10), 0u);
}

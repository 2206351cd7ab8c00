/*
 * Checks how the pins of a definition extension are matched with the options and formulas that use
 * them, and how the result appears in the pin models, the pin-out table and its drawing. The
 * fixture places option bytes in a memory calibration and loads five pins. Tests resolve a pin
 * directly or go through the models after installPinHooks. Several swap the calibration's
 * extension, which the models notice only after extensionChanged.
 */
#include "ecu/definition/gui/PinResolution.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string u8(const vorn::String& s) { return vorn::toUtf8(s); }

// A memory calibration that answers a definition extension.
class ExtendedCalibration : public MemoryCalibration {
public:
    using MemoryCalibration::MemoryCalibration;
    // The pointer is public so that a test can replace or drop the extension while models are
    // using the calibration.
    EcuDefExtension* extension() override { return ext.get(); }
    std::shared_ptr<EcuDefExtension> ext;
};

// The pins keep their source order, which the tests use as index: 0 is A2, 1 is O5, 2 is A3, 3 is
// BAD and 4 is O7.
class PinResolutionTest : public ::testing::Test {
protected:
    PinResolutionTest() : cal(new ExtendedCalibration(def.vyn.get())) {}

    void SetUp() override {
        // An option selects a pin when its role matches the pin's kind and its byte equals the
        // pin's number: the first two both hold 2 under a2d_in, so they share A2. Options without
        // a role are reached by name, from used_if or from the PWM model.
        option("Idle valve", 0x1000, L"a2d_in", 2);
        option("Fan input", 0x1001, L"a2d_in", 2);
        option("Injector sel", 0x1002, L"out_pin", 5);
        option("Enable X", 0x1003, nullptr, 1);
        option("Dup A", 0x1004, L"a2d_in", 3);
        option("Dup B", 0x1004, L"a2d_in", 3);
        option("Disabled thing", 0x1005, nullptr, 0);
        option("PWM1", 0x1006, nullptr, 0);
        option("Out PWM1", 0x1007, nullptr, 7);
        option("Switch sel", 0x1008, L"swt_in", 4);
        for (const wchar_t* name : {L"Analog 00", L"Analog 01", L"Analog 02"})
            def.add(new TestValue(def.vyn.get(), vorn::String(name), {0x1010, 1, 0}, kObjChannel));
        def.vyn->setCalibration(cal.get());
        cal->ext = EcuDefExtension::create(def.vyn.get());
        cal->ext->loadSource(R"J({connectors: {id: "C", sections: {id: "S", pins: [
            {id: "A2", a2d: 2, pullup: 4700, wire: {colour: ["#FF0000", "#0000FF"], pattern: "t", text: "RD/BU"}},
            {id: "O5", out_pin: 5, pullup: "0", used_if: [{option: "Enable X"}, {func: "Boost", expr: "1"},
                                                        {func: "Never", expr: "0"}]},
            {id: "A3", a2d: 3, used_if: {option: "Disabled thing", func: "Nope"}},
            {id: "BAD", swt: 4, used_if: [{expr: "1 +"}, {option: "Enable X", func: "X on"}]},
            {id: "O7", out_pin: 7}
        ]}}})J",
                             "pins.edx");
        // A fatal failure in SetUp keeps the test body from running on half-loaded pins.
        ASSERT_TRUE(cal->ext->reporter.ok());
    }
    // The hooks are global and would otherwise stay in place for later tests.
    void TearDown() override {
        setPinRowResolver(nullptr);
        setPinoutHooks(nullptr, nullptr);
        setPinoutDiagramBuilder(nullptr);
    }

    void option(const char* name, uint32_t address, const wchar_t* role, uint8_t value) {
        auto* o = def.add(new TestValue(def.vyn.get(), vorn::String(name), {address, 1, 0}, kObjOption));
        if (role) o->setAttribute(vorn::String(role), vorn::String(L"1"));
        // The calibration's data starts at address 0x1000, so the option at 0x1007 is byte 7.
        cal->data(0)[address - 0x1000] = value;
    }
    const EcuDefExtension::Pin& pin(int i) const { return *cal->ext->connectors[0]->sections[0]->pins[std::size_t(i)]; }
    // Starts from a fresh usage, because one already marked resolved is not worked out again.
    PinUsage usageOf(int i) {
        PinUsage usage;
        resolvePinUsage(usage, cal.get(), pin(i));
        return usage;
    }

    // Declared before cal, whose construction needs the definition; it is also destroyed after it.
    TestDefinition def;
    vorn::RefCountedGuardedPtr<ExtendedCalibration> cal;
};

}  // namespace

TEST_F(PinResolutionTest, SelectingOptionsAndUsedIfEntriesMakeTheUsers) {
    const PinUsage a2 = usageOf(0);
    EXPECT_TRUE(a2.resolved);
    EXPECT_EQ(u8(a2.usedBy), "Idle valve, Fan input");
    EXPECT_TRUE(a2.shared);
    EXPECT_EQ(a2.colour, kPinColourSharedInput);
    // The source gives 4700, shown with the k in place of the decimal point.
    EXPECT_EQ(u8(a2.pullUpText), "4k7\u2126 \u2191PU");

    // An option user, a true formula and a false one: the formula's name
    // first, then the objects; driven by two users it is an output in use twice.
    const PinUsage o5 = usageOf(1);
    // "Never" is absent because its expression is 0. "Enable X" holds 1, so its entry counts under
    // the option's own name.
    EXPECT_EQ(u8(o5.usedBy), "Boost, Injector sel, Enable X");
    EXPECT_TRUE(o5.shared);
    EXPECT_EQ(o5.colour, kPinColourSharedOutput);
    EXPECT_EQ(u8(o5.pullUpText), "Disabled");
    EXPECT_TRUE(o5.errorText.isEmpty());

    // Two options at one address count once; the later one is named. An
    // option whose value is 0 adds nothing.
    const PinUsage a3 = usageOf(2);
    EXPECT_EQ(u8(a3.usedBy), "Dup B");
    EXPECT_FALSE(a3.shared);
    EXPECT_EQ(a3.colour, 0u);

    // A formula that fails is listed and turns the pin red whatever the count.
    const PinUsage bad = usageOf(3);
    // Here the used_if entry for "Enable X" also has a func, and that name replaces the option's.
    EXPECT_EQ(u8(bad.usedBy), "X on, Switch sel");
    EXPECT_EQ(bad.colour, kPinColourError);
    // A search that may only match at position 0 tests for a prefix.
    EXPECT_EQ(u8(bad.errorText).rfind("ERROR: ", 0), 0u) << u8(bad.errorText);
    EXPECT_NE(u8(bad.errorText).find(" in script: 1 +"), std::string::npos) << u8(bad.errorText);

    // A resolved usage is left alone; no extension leaves it unresolved.
    PinUsage done;
    done.resolved = true;
    resolvePinUsage(done, cal.get(), pin(0));
    EXPECT_TRUE(done.usedBy.isEmpty());
    // Keeps the extension alive after the calibration drops it, since the pin passed below belongs
    // to it.
    auto ext = cal->ext;
    cal->ext.reset();
    PinUsage none;
    resolvePinUsage(none, cal.get(), *ext->connectors[0]->sections[0]->pins[0]);
    EXPECT_FALSE(none.resolved);
}

TEST_F(PinResolutionTest, PinModelRowsFindTheirPins) {
    installPinHooks();
    A2DPinModel analogue(cal.get());
    // The row number is the analogue input's number, so row 2 is the pin with a2d 2.
    const PinModel::Row* row = analogue.rowAt(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(u8(row->pinText), "A2");
    EXPECT_EQ(u8(analogue.text(analogue.index(2, 1, vorn::ModelIndex()), vorn::DisplayRole)), "Idle valve, Fan input");
    EXPECT_EQ(u8(analogue.text(analogue.index(2, 3, vorn::ModelIndex()), vorn::DisplayRole)),
              u8(vorn::String(L"Pin A2 [") + pin(0).shortLabel() + L"]"));

    OutPinModel outputs(cal.get());
    EXPECT_TRUE(outputs.rowAt(0)->usage.resolved);
    EXPECT_TRUE(outputs.rowAt(0)->pinText.isEmpty());
    EXPECT_EQ(u8(outputs.rowAt(5)->pinText), "O5");
    EXPECT_EQ(u8(outputs.rowAt(5)->usage.usedBy), "Boost, Injector sel, Enable X");
    // An output without a pin still finds the options that select it.
    EXPECT_TRUE(outputs.rowAt(9)->pinText.isEmpty());
    EXPECT_TRUE(outputs.rowAt(9)->usage.resolved);

    // PWM 1 has no pin of its own; its route option names output 7.
    PwmPinModel pwm(cal.get());
    ASSERT_EQ(pwm.rowCount(vorn::ModelIndex()), 2);
    EXPECT_EQ(u8(pwm.rowAt(1)->pinText), "O7 (O7)");
    // Writing the byte directly tells nobody, so the change of address 0x1007 is announced by
    // hand. No pin has output 9, which leaves only the output in brackets.
    cal->data(0)[7] = 9;
    cal->calibrationDataChanged(std::vector<ChangeDetail>{ChangeDetail(0x1007, 1, 0)});
    EXPECT_EQ(u8(pwm.rowAt(1)->pinText), "(O9)");

    SwitchModel switches(cal.get());
    // The pin with swt 4 is found in row 5, one beyond its number, while the output model has
    // out_pin 5 in row 5.
    EXPECT_EQ(u8(switches.rowAt(5)->pinText), "BAD");
    EXPECT_EQ(switches.rowAt(5)->usage.colour, kPinColourError);
}

TEST_F(PinResolutionTest, PinoutRowsShowTheExtensionsPins) {
    installPinHooks();
    PinoutModel model;
    model.setCalibration(cal.get());
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 5);
    auto text = [&](int r, int c) { return u8(model.text(model.index(r, c, vorn::ModelIndex()), vorn::DisplayRole)); };
    EXPECT_EQ(text(0, PinoutModel::Pin), "A2");
    EXPECT_EQ(text(0, PinoutModel::Wire), "RD/BU");
    EXPECT_EQ(text(0, PinoutModel::UsedBy), "Idle valve, Fan input");
    EXPECT_EQ(text(0, PinoutModel::PullUpDown), "4k7\u2126 \u2191PU");
    EXPECT_EQ(text(0, PinoutModel::InternalPins), u8(pin(0).shortLabel()));
    EXPECT_EQ(text(3, PinoutModel::Comment).rfind("ERROR: ", 0), 0u);
    const PinWire* wire = model.wireAt(model.index(0, PinoutModel::Wire, vorn::ModelIndex()));
    ASSERT_NE(wire, nullptr);
    // Framework colours: red in the low byte.
    EXPECT_EQ(wire->colours, (std::vector<uint32_t>{0xFF0000FFu, 0xFFFF0000u}));
    EXPECT_EQ(wire->pattern, PinWire::Transverse);
    uint32_t colour = 0;
    ASSERT_TRUE(model.colour(model.index(1, 0, vorn::ModelIndex()), vorn::BackgroundColourRole, colour));
    EXPECT_EQ(colour, kPinColourSharedOutput);

    // The rows keep their pins when the calibration lets go of the extension.
    cal->ext = EcuDefExtension::create(def.vyn.get());
    EXPECT_EQ(text(4, PinoutModel::Pin), "O7");
    cal->extensionChanged();
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 0);
}

TEST_F(PinResolutionTest, ThePinoutDrawingHoldsEachConnectorsSectionsWithTheirShapesAndPins) {
    // This extension is never attached to the calibration; the drawing is built straight from it.
    auto drawn = EcuDefExtension::create(def.vyn.get());
    drawn->loadSource(R"J({default_pin: {size: [3, 4], shape: "rect"},
        connectors: [{id: "J1", pos: [10, 20], size: [100, 50], sections: [
            {id: "S1", pos: [1, 2], pin_offset: [3, 4],
             diagram: [{shape: "round_rect", pos: [0, 0], size: [30, 10], radius: 2, stroke_width: 0, fill: true},
                       {shape: "circle", pos: [5, 6], size: [7, 8]}],
             pins: [{id: "P1", pos: [1, 1], shape: "circle", size: [2, 2]}, {id: "P2", pos: [4, 1]}]},
            {id: "S2", pins: {id: "P3"}}]},
          {id: "J2", size: [5, 5]}]})J",
                      "drawing.edx");
    ASSERT_TRUE(drawn->reporter.ok());
    const std::shared_ptr<const PinoutDiagram> diagram = pinoutDiagramOf(*drawn);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->defaultPinKind, PinoutDiagram::Rect);
    EXPECT_EQ(diagram->defaultPinSize.width, 3.0);
    EXPECT_EQ(diagram->defaultPinSize.height, 4.0);
    ASSERT_EQ(diagram->entries.size(), 2u);
    const PinoutDiagram::Entry& j1 = diagram->entries[0];
    EXPECT_EQ(j1.pos.x, 10.0);
    EXPECT_EQ(j1.size.height, 50.0);
    ASSERT_EQ(j1.elements.size(), 2u);
    const PinoutDiagram::Element& s1 = j1.elements[0];
    EXPECT_EQ(s1.pos.y, 2.0);
    EXPECT_EQ(s1.pinOffset.x, 3.0);
    ASSERT_EQ(s1.shapes.size(), 2u);
    EXPECT_EQ(s1.shapes[0].kind, PinoutDiagram::RoundRect);
    EXPECT_EQ(s1.shapes[0].radius, 2.0);
    // A width of 0 given in the source is kept; the default of 1 applies only where none is given,
    // as in the circle below.
    EXPECT_EQ(s1.shapes[0].strokeWidth, 0.0);
    EXPECT_TRUE(s1.shapes[0].fill);
    EXPECT_EQ(s1.shapes[1].kind, PinoutDiagram::Circle);
    EXPECT_EQ(s1.shapes[1].strokeWidth, 1.0) << "the stroke's default";
    EXPECT_FALSE(s1.shapes[1].fill);
    ASSERT_EQ(s1.pins.size(), 2u);
    EXPECT_EQ(s1.pins[0].name, "P1");
    EXPECT_EQ(s1.pins[0].kind, PinoutDiagram::Circle);
    EXPECT_EQ(s1.pins[1].kind, PinoutDiagram::NoShape) << "a pin without a shape takes the default";
    // The default size of 3 by 4 is not copied into the pin; a width of 0 stands for none given.
    EXPECT_EQ(s1.pins[1].size.width, 0.0);
    // A single object is accepted where a list of pins could stand.
    EXPECT_EQ(j1.elements[1].pins.at(0).name, "P3");
    // A connector without sections still gets its entry, so entries match the connectors one to
    // one.
    EXPECT_TRUE(diagram->entries[1].elements.empty());

    // The model hands the drawing out with the rows, and none without
    // connectors.
    installPinHooks();
    PinoutModel model;
    model.setCalibration(cal.get());
    ASSERT_NE(model.diagram(), nullptr);
    // These are the five pins of the fixture's extension, not those of the one drawn above.
    EXPECT_EQ(model.diagram()->entries.at(0).elements.at(0).pins.size(), 5u);
    EXPECT_EQ(model.rowOfPin("O5"), 1);
    EXPECT_EQ(model.rowOfPin("nope"), -1);
    cal->ext = EcuDefExtension::create(def.vyn.get());
    cal->extensionChanged();
    EXPECT_EQ(model.diagram(), nullptr);
    // Without connectors there is no drawing at all, not an empty one, so callers have to test for
    // null.
    EXPECT_EQ(pinoutDiagramOf(*cal->ext), nullptr);
}

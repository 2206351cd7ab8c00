/*
 * Builds small definitions in memory and checks the rows, texts, limits and colours that the
 * analogue, output, PWM and switch models derive from them. Channels and options go into a
 * TestDefinition first, attach() follows, and the model is then constructed from the definition's
 * calibration. The resolver test also installs a callback through setPinRowResolver() that fills
 * in pin labels and usage, and it follows how those results are kept and go stale. The last two
 * tests call PinUsage and the colour helpers directly, without a model.
 */
#include "ecu/definition/PinModel.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String w(const char* s) { return vorn::String(s); }
std::string u8(const vorn::String& s) { return vorn::toUtf8(s); }

// The size is in bytes, so the default of 1 gives a switch group eight bits. The returned pointer
// lets a test compare it with the object a row refers to.
TestValue* channel(TestDefinition& def, const char* name, uint32_t address, uint32_t size = 1) {
    return def.add(new TestValue(def.vyn.get(), w(name), {address, size, 0}, kObjChannel));
}

// A mask of 0 means "no mask": setMask() is not called and the option stands for its whole byte.
// The switch tests depend on this difference, because a whole-byte option is named bit by bit.
TestValue* option(TestDefinition& def, const char* name, uint32_t address, uint64_t mask = 0) {
    TestValue* o = def.add(new TestValue(def.vyn.get(), w(name), {address, 1, 0}, kObjOption));
    if (mask) o->setMask(mask);
    return o;
}

// Reads a top-level cell as UTF-8. A row past the end is allowed and is expected to give an empty
// string.
std::string cell(const vorn::Model& model, int row, int column, int role = vorn::DisplayRole) {
    return u8(model.text(model.index(row, column, vorn::ModelIndex()), role));
}

// A calibration that answers a definition extension, so that rows reach the
// installed resolver. The resolver never looks inside it.
class ExtensionCalibration : public MemoryCalibration {
public:
    using MemoryCalibration::MemoryCalibration;
    // Just the non-null address matters. No EcuDefExtension exists behind this pointer, so a
    // resolver used with this class must leave its extension argument alone.
    EcuDefExtension* extension() override { return reinterpret_cast<EcuDefExtension*>(&m_marker); }

private:
    int m_marker = 0;
};

}  // namespace

TEST(PinModel, AnalogRowsStopAtTheFirstMissingChannel) {
    TestDefinition def;
    // The six channels share one address, so rows can be told apart by name alone. Number 05 is
    // missing, which ends the list after 00 to 04 and leaves 06 without a row.
    for (const char* name : {"Analog 00", "Analog 01", "Analog 02", "Analog 03", "Analog 04", "Analog 06"})
        channel(def, name, 0x1000);
    // The attribute is set before the model is built. Row 2 then shows "Coolant temp" after its
    // "A2: " prefix, while row 3 has no such attribute and falls back to the object's name.
    def.vyn->findObject(kObjChannel, w("Analog 02"))->setAttribute(w("input_name"), w("Coolant temp"));
    def.attach();

    A2DPinModel model(def.calibration.get());
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 5);
    EXPECT_EQ(model.columnCount(vorn::ModelIndex()), 4);
    EXPECT_EQ(u8(model.valueText(2)), "A2: Coolant temp");
    EXPECT_EQ(u8(model.valueText(3)), "A3: Analog 03");
    EXPECT_EQ(u8(model.rows()[3].name), "Analog 03");
    EXPECT_EQ(model.rows()[3].object, static_cast<MetaObject*>(def.vyn->findObject(kObjChannel, w("Analog 03"))));
    // Negated values are not analogue inputs.
    EXPECT_EQ(u8(model.valueText(-3)), "-3");
    // Text lookup ignores case: this is the lower-case form of row 3's text.
    EXPECT_EQ(model.valueOf(w("a3: analog 03")), 3);
    // The limits do not follow the row count: five rows still give 0 to 127.
    EXPECT_EQ(model.minimum(), 0);
    EXPECT_EQ(model.maximum(), 127);
    EXPECT_EQ(u8(model.columnHeaderText(0, vorn::ModelIndex())), "Analog Channel");
}

TEST(PinModel, OutputPinsConvertValuesAndInvertedTexts) {
    TestDefinition def;
    def.attach();
    OutPinModel model(def.calibration.get());
    // The definition holds no objects, so these rows are generated: "Unassigned" for 0, then O1 to
    // O126, with the value equal to the row number.
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 127);
    // A negative value is looked up by its magnitude, so -5 finds row 5 and gains the inversion
    // marks. 126 is the last value with a row; 200 and -127 find none and appear as plain numbers.
    struct Case {
        int value;
        const char* text;
    } texts[] = {{0, "Unassigned"}, {5, "O5"}, {-5, "!O5 (Inverted)"}, {126, "O126"}, {200, "200"}, {-127, "-127"}};
    for (const Case& c : texts) EXPECT_EQ(u8(model.valueText(c.value)), c.text) << c.value;
    // The way back ignores case and takes "!O5" with or without the suffix. Unknown text gives 0,
    // the same value as "unassigned", so the result alone does not tell the two apart.
    struct Back {
        const char* text;
        int value;
    } values[] = {{"O5", 5}, {"o5", 5}, {"!o5 (inverted)", -5}, {"!O5", -5}, {"unassigned", 0}, {"nonsense", 0}};
    for (const Back& c : values) EXPECT_EQ(model.valueOf(w(c.text)), c.value) << c.text;
    // The sign is dropped for the row search, so 5 and -5 share a row. A value without a row gives
    // -1, whereas valueAt() answers 0 for a row that does not exist.
    EXPECT_EQ(model.rowIndexOf(5), 5);
    EXPECT_EQ(model.rowIndexOf(-5), 5);
    EXPECT_EQ(model.rowIndexOf(200), -1);
    EXPECT_EQ(model.valueAt(7), 7);
    EXPECT_EQ(model.valueAt(500), 0);
    EXPECT_EQ(model.minimum(), -128);
    EXPECT_EQ(model.maximum(), 127);
    const char* headers[] = {"Output Pin", "Routing", "PU / PD", "Connector Pin", ""};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(u8(model.columnHeaderText(c, vorn::ModelIndex())), headers[c]);
}

TEST(PinModel, PwmChannelsComeFromTheirOptions) {
    TestDefinition def;
    option(def, "PWM1", 0x1000);
    TestValue* route = option(def, "Out PWM1", 0x1001);
    option(def, "PWM2", 0x1002);
    option(def, "PWM4", 0x1003);
    def.attach();
    PwmPinModel model(def.calibration.get());
    // PWM3 is missing, so the count stops after PWM2 and PWM4 is not reached: "Unassigned" plus
    // two channels.
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 3);
    EXPECT_EQ(u8(model.valueText(0)), "Unassigned");
    EXPECT_EQ(u8(model.valueText(1)), "PWM 1");
    EXPECT_EQ(u8(model.valueText(-2)), "!PWM 2 (Inverted)");
    // The route is the option named "Out PWM1". PWM2 has no such partner, and its row keeps a null
    // route object.
    EXPECT_EQ(model.rows()[1].routeObject, static_cast<MetaObject*>(route));
    EXPECT_EQ(model.rows()[2].routeObject, nullptr);
    // Unlike the output pins, the limits here follow the channels found: two channels allow -2 to
    // 2, the negative half being the inverted ones.
    EXPECT_EQ(model.minimum(), -2);
    EXPECT_EQ(model.maximum(), 2);
}

TEST(PinModel, SwitchesTakeTheirNamesFromGroupBits) {
    TestDefinition def;
    TestValue* group1 = channel(def, "Switches#1", 0x1010);
    channel(def, "Switches#2", 0x1020);
    // Bits count from 0 and switches from 1, so mask 0x04 (bit 2) belongs to S3 and 0x08 to S4.
    // Mask 0x30 spans two bits and names no single switch, which is why S5 stays plain below.
    option(def, "Switch 3", 0x1010, 0x04);
    option(def, "Launch", 0x1010, 0x04);
    option(def, "Switches spare", 0x1010, 0x08);
    option(def, "Other bit", 0x1010, 0x30);
    def.attach();

    SwitchModel model(def.calibration.get());
    // Always OFF, Always ON, then S1 .. S127.
    ASSERT_EQ(model.rowCount(vorn::ModelIndex()), 129);
    EXPECT_EQ(u8(model.valueText(0)), "Always OFF");
    EXPECT_EQ(u8(model.rows()[0].stateText), "OFF");
    // -128 is a value of its own, not an inverted switch. The two fixed rows shift the rest, so
    // switch Sn sits in row n + 1.
    EXPECT_EQ(u8(model.valueText(-128)), "Always ON");
    EXPECT_EQ(u8(model.rows()[1].stateText), "ON");
    EXPECT_EQ(model.valueOf(w("always on")), -128);
    EXPECT_EQ(u8(model.valueText(1)), "S1");
    // The bit object's own name beats a "Switch..." name on the same bit.
    EXPECT_EQ(u8(model.valueText(3)), "S3: Launch");
    EXPECT_EQ(model.rows()[4].bitMask, 0x04u);
    EXPECT_EQ(u8(model.valueText(-3)), "!S3: Launch (Inverted)");
    // A "Switch..." name is still used when nothing else claims the bit.
    EXPECT_EQ(u8(model.valueText(4)), "S4: Switches spare");
    EXPECT_EQ(u8(model.valueText(5)), "S5");
    EXPECT_EQ(u8(model.valueText(-7)), "!S7 (Inverted)");
    EXPECT_EQ(model.rows()[3].object, static_cast<MetaObject*>(group1));
    // Row 3 is S2, bit 1 of its group. No option covers that bit, so the mask comes from the
    // switch's position in the group.
    EXPECT_EQ(model.rows()[3].groupBitMask, 0x02u);
    // A one-byte group gives eight switches; the next group continues at S9.
    EXPECT_NE(model.rows()[10].object, nullptr);
    EXPECT_EQ(model.rows()[10].object, static_cast<MetaObject*>(def.vyn->findObject(kObjChannel, w("Switches#2"))));
    EXPECT_EQ(model.rows()[10].groupBitMask, 0x01u);
    // Row 17 is S16, the last bit of the second one-byte group. Row 18 is S17, for which no group
    // is left, so its object is null.
    EXPECT_NE(model.rows()[17].object, nullptr);
    EXPECT_EQ(model.rows()[18].object, nullptr);
    EXPECT_EQ(model.minimum(), -128);
    EXPECT_EQ(model.maximum(), 127);
}

TEST(PinModel, SecondGroupPatternReplacesTheFirstAndNamesWholeObjectsByBit) {
    TestDefinition def;
    channel(def, "Switches#1", 0x1010);
    option(def, "Launch", 0x1010, 0x04);
    channel(def, "Switches group 1", 0x1030);
    // Without a mask this option covers the whole byte, and its name gets a bit number counted
    // from 0: S3 is bit 2, S8 is bit 7. "Launch" does not appear on S3 because its group is no
    // longer used.
    option(def, "Inputs", 0x1030);
    def.attach();
    SwitchModel model(def.calibration.get());
    EXPECT_EQ(u8(model.valueText(3)), "S3: Inputs, Bit 2");
    EXPECT_EQ(u8(model.valueText(8)), "S8: Inputs, Bit 7");
    EXPECT_EQ(u8(model.valueText(9)), "S9");
}

TEST(PinModel, RowsResolveThroughTheExtensionAndGoStaleOnChanges) {
    TestDefinition def;
    channel(def, "Analog 00", 0x1000);
    channel(def, "Analog 01", 0x1001);
    def.attach();

    int resolved = 0;
    // The callback captures the local counter by reference, so it has to be removed again before
    // this test returns.
    setPinRowResolver([&](const PinModel& model, PinModel::Row& row, ICalibration&, EcuDefExtension&) {
        ++resolved;
        EXPECT_NE(dynamic_cast<const A2DPinModel*>(&model), nullptr);
        row.pinText = w("J1-") + vorn::String::number(unsigned(row.value + 4));
        row.pinShortLabel = w("A0") + vorn::String::number(unsigned(row.value));
        row.pinLongLabel = w("A2D A0") + vorn::String::number(unsigned(row.value));
        row.usage.resolved = true;
        row.usage.usedBy = w("Idle valve, Fan");
        // Row 1 alone is shared, coloured and in error, which leaves row 0 to show the plain case.
        row.usage.shared = row.value == 1;
        row.usage.colour = row.value == 1 ? kPinColourSharedInput : 0;
        row.usage.errorText = row.value == 1 ? w("ERROR: bad") : vorn::String();
    });

    {
        // Without an extension nothing resolves: empty pin and usage columns.
        A2DPinModel plain(def.calibration.get());
        EXPECT_EQ(cell(plain, 0, 3), "");
        EXPECT_EQ(cell(plain, 0, 1), "");
        EXPECT_EQ(resolved, 0);
    }

    vorn::RefCountedGuardedPtr<ExtensionCalibration> cal(new ExtensionCalibration(def.vyn.get()));
    A2DPinModel model(cal.get());
    // Both rows are resolved during construction. The reads that follow must reuse those results,
    // so the counter has to stand still until something changes.
    const int afterBuild = resolved;
    EXPECT_EQ(afterBuild, 2);
    EXPECT_EQ(cell(model, 0, 0), "A0: Analog 00");
    EXPECT_EQ(cell(model, 0, 1), "Idle valve, Fan");
    // The pin column joins two resolver fields, the pin text and the short label in brackets; its
    // tooltip takes the long label instead.
    EXPECT_EQ(cell(model, 0, 3), "Pin J1-4 [A00]");
    EXPECT_EQ(cell(model, 0, 3, vorn::ToolTipRole), "Pin J1-4 [A2D A00]");
    // An error text takes the place of the user list in the tooltip. Row 0 has no error and shows
    // its users.
    EXPECT_EQ(cell(model, 1, 0, vorn::ToolTipRole), "ERROR: bad");
    EXPECT_EQ(cell(model, 0, 0, vorn::ToolTipRole), "Idle valve, Fan");
    EXPECT_EQ(cell(model, 0, 0, vorn::StatusTipRole), "");
    EXPECT_EQ(cell(model, 2, 0), "");
    EXPECT_EQ(resolved, afterBuild);

    uint32_t colour = 0;
    // A row colour of 0 means "none", so the call reports false. Row 1 has a colour, and its text
    // colour is chosen to contrast with it.
    EXPECT_FALSE(model.colour(model.index(0, 0, vorn::ModelIndex()), vorn::BackgroundColourRole, colour));
    ASSERT_TRUE(model.colour(model.index(1, 2, vorn::ModelIndex()), vorn::BackgroundColourRole, colour));
    EXPECT_EQ(colour, kPinColourSharedInput);
    ASSERT_TRUE(model.colour(model.index(1, 2, vorn::ModelIndex()), vorn::TextColourRole, colour));
    EXPECT_EQ(colour, kColourBlack);

    // A burst of changes marks the usages stale once; the next read resolves
    // the row again.
    cal->calibrationDataChanged(std::vector<ChangeDetail>{ChangeDetail(0x1000, 1, 0)});
    EXPECT_TRUE(model.isDirty());
    // rows() hands out the rows as they are, without resolving them, so the cleared flag and the
    // emptied pin text can be seen here.
    EXPECT_FALSE(model.rows()[0].usage.resolved);
    EXPECT_TRUE(model.rows()[0].pinText.isEmpty());
    model.rows();
    cal->calibrationDataChanged(std::vector<ChangeDetail>{});
    EXPECT_EQ(cell(model, 0, 3), "Pin J1-4 [A00]");
    EXPECT_FALSE(model.isDirty());
    // Just one more call, because rows are resolved one at a time on reading and only row 0 was
    // read. The second notification came before that read and added nothing.
    EXPECT_EQ(resolved, afterBuild + 1);

    // A rebuilt extension rebuilds the rows.
    channel(def, "Analog 02", 0x1002);
    int notified = 0;
    model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++notified; });
    // The model reads the definition again and finds the third channel. Listeners hear of the
    // rebuild once, not once per row.
    cal->extensionChanged();
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 3);
    EXPECT_EQ(notified, 1);

    setPinRowResolver(nullptr);
}

TEST(PinUsage, PullUpTexts) {
    // The sign picks pull-up or pull-down. The text has the thousands, "k", then the hundreds
    // digit unless it is 0: 4700 gives 4k7 and 10000 gives 10k. Further digits are cut, so 1500.7
    // gives 1k5. Magnitudes under 1000 give no text, and -999.9 is not rounded up to 1k. Zero ohms
    // reads "Disabled" only when a formula is present.
    struct Case {
        double ohms;
        bool formula;
        const char* text;
    } cases[] = {
        {4700, false, "4k7\u2126 \u2191PU"}, {-10000, false, "10k\u2126 \u2193PD"}, {4000, false, "4k\u2126 \u2191PU"},
        {0, true, "Disabled"},           {0, false, ""},                   {470, false, ""},
        {-999.9, false, ""},             {1500.7, false, "1k5\u2126 \u2191PU"},
    };
    for (const Case& c : cases) EXPECT_EQ(u8(PinUsage::pullUpTextFor(c.ohms, c.formula)), c.text) << c.ohms;
}

TEST(PinUsage, ColoursAndReset) {
    // An error decides the colour before the users are counted. Otherwise it takes two users to
    // get a colour; input-output pins count as outputs, and pins without a direction count as
    // inputs.
    EXPECT_EQ(PinUsage::colourFor(true, 0, kPinInput), kPinColourError);
    EXPECT_EQ(PinUsage::colourFor(false, 1, kPinOutput), 0u);
    EXPECT_EQ(PinUsage::colourFor(false, 2, kPinOutput), kPinColourSharedOutput);
    EXPECT_EQ(PinUsage::colourFor(false, 2, kPinInputOutput), kPinColourSharedOutput);
    EXPECT_EQ(PinUsage::colourFor(false, 3, kPinInput), kPinColourSharedInput);
    EXPECT_EQ(PinUsage::colourFor(false, 2, kPinDirectionNotGiven), kPinColourSharedInput);
    EXPECT_EQ(contrastingTextColour(kPinColourSharedInput), kColourBlack);
    EXPECT_EQ(contrastingTextColour(kPinColourSharedOutput), kColourBlack);
    EXPECT_EQ(contrastingTextColour(kPinColourError), kColourWhite);
    // The top byte decides whether a colour is set: white with a zero top byte is no colour, black
    // with a top byte of 1 is one.
    EXPECT_FALSE(hasColour(0x00FFFFFFu));
    EXPECT_TRUE(hasColour(0x01000000u));

    PinUsage usage;
    // The fields get non-default values first, since reset() on a fresh object would prove
    // nothing.
    usage.resolved = usage.shared = true;
    usage.pullUpOhms = 4700;
    usage.usedBy = usage.pullUpText = usage.errorText = w("x");
    usage.colour = kPinColourError;
    usage.reset();
    EXPECT_FALSE(usage.resolved);
    EXPECT_EQ(usage.pullUpOhms, 0);
    EXPECT_TRUE(usage.usedBy.isEmpty() && usage.pullUpText.isEmpty() && usage.errorText.isEmpty());
    EXPECT_EQ(usage.colour, 0u);
}

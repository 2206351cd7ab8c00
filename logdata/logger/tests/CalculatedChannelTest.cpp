/*
 * Checks how a calculated channel is read from document items into a description and written from
 * there into a channel information. The fixture builds the items: a channel, a formula that the
 * channel refers to, token children below the formula and input children below the channel.
 * Reading turns these into a value range, a token list and input names, and writing turns the
 * tokens and names into the maths text. A test calls addFormula() before it adds tokens, because
 * they hang on the formula item.
 */
#include "logdata/logger/CalculatedChannel.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/String.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/maths/MathProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace yev {
namespace {

constexpr uint16_t kChannelType = 120;
constexpr uint16_t kFormulaType = 121;

// The session must stay the first member: members are initialised in the order of their
// declaration, and the channel is made from the session's root.
struct Doc {
    Corvane5::Session session;
    Corvane5::Item channel = session.root().appendChild(kChannelType);
    Corvane5::Item formula;

    Doc() { channel.setUtf16(1002, vorn::String(L"Lambda avg")); }

    // The reference from the channel is what lets a read that is given only the channel item find
    // the formula. The returned item is the member itself, so range values set through it and
    // tokens added later reach the same formula.
    Corvane5::Item& addFormula() {
        formula = session.root().appendChild(kFormulaType);
        formula.setUtf16(1002, vorn::String(L"f"));
        EXPECT_FALSE(channel.createReference(65, 1002, formula).isNull());
        return formula;
    }
    // Each call appends a child of its own, so the order of the calls is the order of the tokens.
    // An operator or input code goes into a 16-bit value and a constant into a double under
    // another number, which is how the two are told apart.
    void code(int16_t c) { formula.appendChild(110).setValue<int16_t>(1055, c); }
    void number(double v) { formula.appendChild(110).setValue<double>(1056, v); }
    // Inputs carry their number with them, so they may be added in any order and with gaps.
    void input(uint16_t n, const wchar_t* name) {
        Corvane5::Item in = channel.appendChild(112);
        in.setValue<uint16_t>(1052, n);
        in.setUtf16(1002, vorn::String(name));
    }
};

TEST(CalculatedChannelTest, ChannelWithoutFormulaKeepsTheDefaults) {
    Doc doc;
    CalculatedChannelDescription d;
    d.read(doc.channel);
    EXPECT_EQ(d.name, vorn::String(L"Lambda avg"));
    EXPECT_TRUE(d.rangeFromData);
    EXPECT_EQ(d.minimum, 0.0);
    EXPECT_EQ(d.maximum, 65535.0);
    EXPECT_TRUE(d.tokens.empty());

    LogChannelInfo info;
    d.writeTo(info);
    EXPECT_EQ(info.name, vorn::String(L"Lambda avg"));
    EXPECT_TRUE(info.script.empty());
    EXPECT_TRUE(info.flag(LogChannelInfo::AutoRange));
    EXPECT_EQ(info.range.low, 0.0);
    EXPECT_EQ(info.range.high, 65535.0);
}

TEST(CalculatedChannelTest, RangeValuesChooseTheDeclaredOrTheFallbackPair) {
    // A complete declared pair wins over everything and turns rangeFromData off. Without it the
    // flag decides, and a missing flag counts as set. The minimum then comes from the fallback,
    // else from a lone declared minimum, else it is 0; the maximum comes from the fallback or is
    // 65535. So a lone declared maximum of 8 is dropped, while a lone minimum of 7 stays until a
    // fallback of 3 replaces it.
    struct Case {
        const char* what;
        // An empty optional leaves the value out of the formula altogether, which is not the same
        // as writing 0.
        std::optional<double> min, max, fallbackMin, fallbackMax;
        std::optional<uint8_t> fromData;
        bool rangeFromData;
        double minimum, maximum;
    } cases[] = {
        {"declared pair", 1.0, 9.0, 5.0, 6.0, std::nullopt, false, 1.0, 9.0},
        {"declared pair beats the flag", 1.0, 9.0, {}, {}, uint8_t(1), false, 1.0, 9.0},
        {"fallback pair", {}, {}, -4.0, 4.0, uint8_t(0), false, -4.0, 4.0},
        {"flag set, fallback pair", {}, {}, -4.0, 4.0, uint8_t(3), true, -4.0, 4.0},
        {"half a declared pair stays", 7.0, {}, {}, 20.0, std::nullopt, true, 7.0, 20.0},
        {"half a declared pair replaced", 7.0, {}, 3.0, {}, std::nullopt, true, 3.0, 65535.0},
        {"only a maximum", {}, 8.0, {}, {}, std::nullopt, true, 0.0, 65535.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        Corvane5::Item& f = doc.addFormula();
        if (c.min) f.setValue<double>(1005, *c.min);
        if (c.max) f.setValue<double>(1006, *c.max);
        if (c.fallbackMin) f.setValue<double>(1087, *c.fallbackMin);
        if (c.fallbackMax) f.setValue<double>(1088, *c.fallbackMax);
        if (c.fromData) f.setValue<uint8_t>(1082, *c.fromData);
        CalculatedChannelDescription d;
        d.read(doc.channel);
        EXPECT_EQ(d.rangeFromData, c.rangeFromData);
        EXPECT_EQ(d.minimum, c.minimum);
        EXPECT_EQ(d.maximum, c.maximum);
    }
}

TEST(CalculatedChannelTest, ReversedDeclaredRangeIsSortedForTheInfoButNotTheSensor) {
    Doc doc;
    Corvane5::Item& f = doc.addFormula();
    f.setValue<double>(1005, 10.0);
    f.setValue<double>(1006, 2.0);
    doc.number(1.0);

    LogChannelInfo info;
    // Set beforehand so that the later check shows the flag being cleared and not merely never
    // set.
    info.setFlag(LogChannelInfo::FieldDecode, true);
    describeCalculatedChannel(doc.channel, info);
    EXPECT_FALSE(info.flag(LogChannelInfo::AutoRange));
    EXPECT_TRUE(info.flag(LogChannelInfo::OwnData));
    EXPECT_FALSE(info.flag(LogChannelInfo::FieldDecode));
    EXPECT_EQ(info.layout.rawType, 72);
    EXPECT_EQ(info.layout.rawSize, 8);
    EXPECT_EQ(info.range.low, 2.0);
    EXPECT_EQ(info.range.high, 10.0);
    // The cast gives null for any other kind of sensor information, so the assertion has to stop
    // the test before the fields are read.
    auto* sensor = dynamic_cast<LogSensorInformation*>(info.sensorInfoRef().get());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->dataType, 72);
    EXPECT_EQ(sensor->size, 8);
    EXPECT_EQ(sensor->min, 10.0);
    EXPECT_EQ(sensor->max, 2.0);
}

TEST(CalculatedChannelTest, TokensAndInputsBecomeTheMathsText) {
    Doc doc;
    doc.addFormula();
    doc.code(0);
    doc.code(1);  // +
    doc.code(-5);  // any code up to 0 is the next input
    doc.code(1);
    // The third input code has no third name, so it appears as $3 in the text.
    doc.code(0);
    doc.code(3);  // *
    doc.number(2.5);
    doc.formula.appendChild(110);  // neither value: nothing
    doc.input(1, L"RPM");
    doc.input(2, L"Throttle");
    doc.input(0, L"zero");  // out of range: ignored
    doc.input(65, L"too far");

    CalculatedChannelDescription d;
    d.read(doc.channel);
    ASSERT_EQ(d.tokens.size(), 7u);
    EXPECT_EQ(d.tokens[0].kind, 0);
    EXPECT_EQ(d.tokens[2].kind, -1);
    EXPECT_EQ(d.tokens[4].kind, -2);
    EXPECT_EQ(d.tokens[6].kind, 255);
    EXPECT_EQ(d.tokens[6].value, 2.5);
    ASSERT_EQ(d.inputNames.size(), 2u);
    EXPECT_EQ(d.inputNames[1], vorn::String(L"Throttle"));

    LogChannelInfo info;
    d.writeTo(info);
    // The brackets show that operators apply from left to right as entered: the sum is finished
    // before it is multiplied by 2.5, against the usual precedence.
    EXPECT_EQ(vorn::toUtf8(info.script), "('RPM' + 'Throttle' + $3) * 2.5");
}

TEST(CalculatedChannelTest, SparseInputNumbersLeaveGapsAndBadFormulasThrow) {
    Doc doc;
    doc.addFormula();
    doc.code(1);  // a formula that starts with "+" followed by nothing
    doc.input(3, L"Third");
    CalculatedChannelDescription d;
    d.read(doc.channel);
    // The highest input number sets the length of the list, and the numbers skipped below it keep
    // empty names.
    ASSERT_EQ(d.inputNames.size(), 3u);
    EXPECT_TRUE(d.inputNames[0].empty());
    EXPECT_EQ(d.inputNames[2], vorn::String(L"Third"));
    LogChannelInfo info;
    // Reading accepts the broken formula; the fault comes out only when the maths text is made.
    EXPECT_THROW(d.writeTo(info), MathVMException);
}

}  // namespace
}  // namespace yev

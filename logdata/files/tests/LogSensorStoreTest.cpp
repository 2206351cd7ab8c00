/*
 * Checks that a LogSensorInformation can be written to an item of a Corvane5 session and read back
 * with the same meaning. The first test makes the full round trip for three kinds of conversion
 * and compares both fields and behaviour. The others build items by hand, tag by tag, to fix which
 * ones are refused and how the kind is found. The sessions are made in the tests themselves, and
 * items hang below the session's root.
 */
#include "logdata/files/LogSensorInformation.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yev {
namespace {

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }

// The raw values a sensor decodes, for comparing two sensors by behaviour.
std::vector<int64_t> decoded(const LogSensorInformation& sensor) {
    // Two samples have the top bit set, so a lost sign shows up, and 0x1234 becomes 0x3412 when
    // its bytes are swapped, so a lost swap does too. Each sensor decodes at its own size, which
    // makes a wrong size visible as well.
    std::vector<int64_t> out;
    for (uint64_t raw : {0x0000ull, 0x0FF0ull, 0x8012ull, 0x7FFFull, 0xFFFFull, 0x1234ull})
        out.push_back(sensor.decodeInteger(raw, sensor.size));
    return out;
}

TEST(LogSensorStoreTest, SensorsComeBackFromTheStoreAsTheyWereWritten) {
    // The tag of the store item is the same number as the sensor's kind, and the kind read back is
    // checked against it.
    struct Case {
        const char* label;
        uint16_t tid;
        LogSensorInformation sensor;
    };
    std::vector<Case> cases;
    {
        LogSensorInformation s;
        s.kind = 101;
        // The flags are added to those the default constructor has set, not put in their place.
        s.flags |= LogSensorInfoMixin::LinearScaling | LogSensorInfoMixin::EndianSettingPresent |
                   LogSensorInfoMixin::EndianSwap;
        s.name = vorn::String("Boost");
        s.comment = vorn::String("manifold");
        s.units = vorn::units::UnitID(vorn::String("kPa"), vorn::String("pressure"));
        s.dataType = vorncom::kTypeInt16;
        s.size = 2;
        s.narrowing = 0;
        s.setSigned(true);
        s.bitmask = 0x0FF0;
        s.min = -40;
        s.max = 250.5;
        s.scaling = vorncom::RationalFunction(0.5, -40.0);
        cases.push_back({"linear, masked, swapped", 101, s});
    }
    {
        LogSensorInformation s;
        s.kind = 288;
        s.flags |= LogSensorInfoMixin::RationalScaling;
        s.name = vorn::String("Lambda");
        s.dataType = vorncom::kTypeUInt16;
        s.narrowing = 0;
        s.scaling = vorncom::RationalFunction(vorncom::Var(2.0), vorncom::Var(1.0), vorncom::Var(1.0), vorncom::Var(4.0));
        cases.push_back({"rational", 288, s});
    }
    {
        LogSensorInformation s;
        s.kind = 102;
        s.flags |= LogSensorInfoMixin::HasFunctionTable;
        s.name = vorn::String("Temperature");
        s.dataType = vorncom::kTypeUInt16;
        s.narrowing = 0;
        s.functionTable.entries = {{vorncom::Var(0.0), vorncom::Var(-40.0)}, {vorncom::Var(100.0), vorncom::Var(60.0)},
                                   {vorncom::Var(200.0), vorncom::Var(120.0)}};
        // The round trip compares whether an error text is present, not its wording.
        s.functionTable.errorText = vorn::String("open circuit");
        s.functionTable.updateRanges();
        cases.push_back({"function table", 102, s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new session per case keeps the items of one case out of the next.
        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(c.tid);
        ASSERT_FALSE(item.isNull());
        c.sensor.writeToStore(item);
        LogSensorInformation back;
        // The session is passed along because the bookmark comes from it; a read without one
        // leaves -1, as the next test shows.
        ASSERT_TRUE(back.readFromStore(item, &session));
        EXPECT_EQ(back.kind, c.tid);
        EXPECT_GT(back.bookmark, 0);
        EXPECT_EQ(utf8(back.name), utf8(c.sensor.name));
        EXPECT_EQ(utf8(back.comment), utf8(c.sensor.comment));
        EXPECT_EQ(back.units, c.sensor.units);
        EXPECT_EQ(back.dataType, c.sensor.dataType);
        // All three sensors hold 16-bit data, so two bytes are expected even where the case didn't
        // set a size itself.
        EXPECT_EQ(back.size, 2);
        EXPECT_EQ(back.isSigned(), c.sensor.isSigned());
        EXPECT_EQ(back.bitmask, c.sensor.bitmask);
        EXPECT_EQ(back.swapsBytes(), c.sensor.swapsBytes());
        EXPECT_EQ(back.min, c.sensor.min);
        EXPECT_EQ(back.max, c.sensor.max);
        // Comparing decoded numbers covers sign, mask and byte swap working together, which equal
        // single fields alone wouldn't prove.
        EXPECT_EQ(decoded(back), decoded(c.sensor));
        // For the table case, 50 and 150 fall between entries and give 10 and 90, while 250 lies
        // past the last entry at 200, so behaviour outside the table has to match too.
        for (double x : {0.0, 3.0, 50.0, 150.0, 250.0})
            EXPECT_DOUBLE_EQ(back.scaleValue(x), c.sensor.scaleValue(x)) << x;
        EXPECT_EQ(back.hasTableErrorText(), c.sensor.hasTableErrorText());
    }
}

TEST(LogSensorStoreTest, ItemsOfNoSensorKindAndUnloadableMathsAreRefused) {
    Corvane5::Session session;
    LogSensorInformation sensor;
    // Tag 50 is not a sensor kind, so the read reports false.
    EXPECT_FALSE(sensor.readFromStore(session.root().appendChild(50)));

    Corvane5::Item maths = session.root().appendChild(130);
    maths.setUtf16(4007, vorn::String("Rpm * 2"));
    LogSensorInformation readable;
    ASSERT_TRUE(readable.readFromStore(maths));
    EXPECT_EQ(utf8(readable.mathFunction), "Rpm * 2");
    EXPECT_EQ(readable.bookmark, -1) << "no session, no bookmark";
    // This one value is all that differs from the item read successfully above, so it alone causes
    // the refusal.
    maths.setValue<uint8_t>(1135, 1);
    // A fresh sensor is used so that nothing from the successful read can affect the second.
    LogSensorInformation refused;
    EXPECT_FALSE(refused.readFromStore(maths));
}

TEST(LogSensorStoreTest, AStoredKindReadsItsTableFromTheChildOfThatKind) {
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(20);
    // The stored kind takes precedence over the item's own tag: the item is a 20 but must read as
    // a 102.
    item.setValue<uint16_t>(8064, 102);
    Corvane5::Item table = item.appendChild(102);
    // This sensor serves just to hold a table; the table is stored into the child alone, and the
    // parent gets nothing but the kind.
    LogSensorInformation source;
    source.functionTable.entries = {{vorncom::Var(0.0), vorncom::Var(1.0)}, {vorncom::Var(10.0), vorncom::Var(2.0)}};
    source.functionTable.storeInto(table);
    LogSensorInformation sensor;
    ASSERT_TRUE(sensor.readFromStore(item));
    EXPECT_EQ(sensor.kind, 102);
    ASSERT_EQ(sensor.functionTable.entries.size(), 2u);
    // 5 is halfway between the inputs 0 and 10, so the result is halfway between 1 and 2. That
    // shows the child's entries are really in use.
    EXPECT_DOUBLE_EQ(sensor.scaleValue(5.0), 1.5);

    // 252 stands for no stored kind: the item's own kind decides.
    Corvane5::Item plain = session.root().appendChild(144);
    plain.setValue<uint16_t>(8064, 252);
    LogSensorInformation value;
    ASSERT_TRUE(value.readFromStore(plain));
    EXPECT_EQ(value.kind, 144);
    // An item of kind 144 is marked as a plain value on reading, without any flag having been
    // stored.
    EXPECT_TRUE(value.flags & LogSensorInfoMixin::PlainValue);
    // No narrowing stored and no data type: a 2-byte element kept whole.
    EXPECT_EQ(value.size, 2);
}

}  // namespace
}  // namespace yev

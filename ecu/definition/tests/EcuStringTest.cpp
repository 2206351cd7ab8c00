#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/LegacyComString.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String es(const char* s) { return vorn::String(s); }

std::string storedBytes(TestDefinition& def, std::size_t offset, std::size_t n) {
    return std::string(def.bytes().begin() + long(offset), def.bytes().begin() + long(offset + n));
}

}  // namespace

TEST(EcuString, EightBitTextsAreCutOrPadded) {
    TestDefinition def;
    auto* title = def.add(new EcuString(def.vyn.get(), es("title"), {0x1010, 1, 0}, 8));
    def.attach();
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {{"ABC", "ABC     "}, {"0123456789", "01234567"}, {"", "        "}};
    for (const auto& c : cases) {
        ASSERT_TRUE(title->setText(es(c.text)));
        EXPECT_EQ(storedBytes(def, 0x10, 8), c.stored);
        vorn::String back;
        ASSERT_TRUE(title->readText(back));
        EXPECT_EQ(back.ToStdString(), c.stored);
    }
    def.calibration->fill(3);
    ASSERT_TRUE(title->setText(es("state")));
    uint8_t status = 0;
    vorn::String back;
    title->readText(back, &status);
    EXPECT_EQ(status, 3) << "a string write keeps the bytes' state";
    EXPECT_EQ(title->rawBytes().size(), 8u);
    EXPECT_EQ(def.bytes()[0x18], 0) << "nothing past the string is written";

    ASSERT_TRUE(title->setTextUtf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(storedBytes(def, 0x10, 8), "\xC3\xA9t\xC3\xA9   ");
}

TEST(EcuString, SixteenBitTextsFollowTheByteOrder) {
    for (int order : {kByteOrderBig, kByteOrderLittle}) {
        TestDefinition def(order);
        auto* s = def.add(new EcuString(def.vyn.get(), es("wide"), {0x1020, 2, 0}, 3));
        def.attach();
        ASSERT_TRUE(s->setText(es("Hi")));
        const std::string expected = order == kByteOrderBig ? std::string("\0H\0i\0 ", 6) : std::string("H\0i\0 \0", 6);
        EXPECT_EQ(storedBytes(def, 0x20, 6), expected) << order;
        vorn::String back;
        ASSERT_TRUE(s->readText(back));
        EXPECT_EQ(back.ToStdString(), "Hi ");
    }
}

TEST(EcuString, InvalidStringsTouchNothing) {
    TestDefinition def;
    auto* noAddress = def.add(new EcuString(def.vyn.get(), es("none"), {kNoEcuAddress, 1, 0}, 8));
    auto* empty = def.add(new EcuString(def.vyn.get(), es("empty"), {0x1030, 1, 0}, 0));
    auto* odd = def.add(new EcuString(def.vyn.get(), es("odd"), {0x1030, 4, 0}, 2));
    EXPECT_FALSE(noAddress->setText(es("x"))) << "no calibration";
    def.attach();
    for (const EcuString* s : {noAddress, empty, odd}) {
        vorn::String out = es("kept");
        EXPECT_FALSE(s->readText(out));
        EXPECT_EQ(out.ToStdString(), "kept");
        EXPECT_FALSE(s->setText(es("x")));
    }
    EXPECT_EQ(def.bytes()[0x30], 0);

    auto* number = def.add(new EcuString(def.vyn.get(), es("n"), {0x1040, 1, 0}, 4));
    EXPECT_EQ(number->bytesOfNumber(0x1234), (std::vector<uint8_t>{0, 0, 0x12, 0x34}));
    std::unique_ptr<MetaObject> copy(number->clone());
    EXPECT_EQ(copy->asEcuString()->length(), 4);
    std::unique_ptr<EcuString> legacy(EcuString::create(def.vyn.get(), "a name longer than twenty", {0x1040, 1, 0}, true, 6));
    EXPECT_EQ(legacy->plainName().ToStdString(), "a name longer than t");
    EXPECT_TRUE(legacy->isReadOnly());
}

TEST(EcuMemoryObjects, RegistersLogBuffersSecurityAndStreams) {
    TestDefinition def;
    EcuRegister reg(def.vyn.get(), es("PID"), {0x1000, 2, 0});
    EXPECT_EQ(reg.objectId(), 0);
    EXPECT_EQ(reg.dependencyCount(), 0);
    EXPECT_EQ(reg.text(2).ToStdString(), "ECU Register");

    EcuLogBuffer log(def.vyn.get());
    log.setCount(12);
    EXPECT_EQ(log.entryCount(), 0) << "no address, no entries";
    log.setDataRef({0x1050, 1, 0});
    std::unique_ptr<MetaObject> logCopy(log.clone());
    EXPECT_EQ(logCopy->asEcuLogBuffer()->entryCount(), 12);

    Security security(def.vyn.get());
    EXPECT_EQ(security.characterCount(), 6);
    EXPECT_EQ(typeDisplayName(typeid(Security)).ToStdString(), "Security");
    EXPECT_EQ(security.character(5)->plainName().ToStdString(), "Security5");
    EXPECT_EQ(security.character(6), nullptr);

    DataStream stream(def.vyn.get());
    stream.setSampleCount(40);
    EXPECT_EQ(stream.axisCount(), 1);
    EXPECT_EQ(stream.axis(0)->siteCount(), 40);
    EXPECT_EQ(stream.plainName().ToStdString(), "Data Stream");
    EXPECT_TRUE(stream.isCommCode());
    EXPECT_THROW(stream.dependency(3), std::out_of_range);
}

TEST(EcuString, LegacyRecordCarriesTheStringFields) {
    Vyn vyn;
    EcuString original(&vyn, vorn::String(L"Title"), {0x1234, 1, 2}, 12);
    original.setReadOnly(true);
    original.setSigned(true);
    legacy::ComString record(&vyn);
    record.takeFrom(original);
    EXPECT_EQ(record.length(), 12);
    EXPECT_EQ(record.plainName(), vorn::String(L"Title"));
    EXPECT_EQ(record.baseDataRef(), (EcuDataRef{0x1234, 1, 2}));
    EcuString read(&vyn);
    record.giveTo(read);
    EXPECT_EQ(read.plainName(), vorn::String(L"Title"));
    EXPECT_EQ(read.baseDataRef(), original.baseDataRef());
    EXPECT_EQ(read.length(), 12);
    EXPECT_TRUE(read.isReadOnly());
    EXPECT_TRUE(read.isSigned());
    record.setLength(0);
    record.setReadOnly(false);
    record.giveTo(read);
    EXPECT_FALSE(read.isValid());
    EXPECT_FALSE(read.isReadOnly());
}

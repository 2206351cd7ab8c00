#include "logdata/formats/StfLayout.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace {

namespace ids = vorncom::stf;
using vorn::Rational;
using vorn::String;
using yev::SampleRate;

TEST(StfLayoutTest, TheLoggerItemIsTheFirstAttachedOfKindsOneToThirtyTwo) {
    struct Case {
        std::vector<uint16_t> kinds;
        int logger;  // 0: none
    } cases[] = {{{5, 1}, 1}, {{9, 33}, 0}, {{32, 9}, 32}, {{}, 0}, {{9, 12}, 12}};
    for (const Case& c : cases) {
        Corvane5::Session session;
        for (uint16_t kind : c.kinds) session.root().appendChild(kind);
        const Corvane5::Item logger = yev::stf::findLoggerItem(session.root());
        EXPECT_EQ(logger ? int(logger.tid()) : 0, c.logger) << c.kinds.size();
    }
}

TEST(StfLayoutTest, RatesAreWrittenAndReadBack) {
    struct Case {
        const char* what;
        SampleRate rate;
        Rational base;
        int index;  // -1: 1050 absent
        std::optional<int32_t> micros;
        std::optional<int64_t> ticks;
    } cases[] = {
        {"10 ms", SampleRate::fromMilliseconds(10), Rational(1, 1000), 3, 10000, std::nullopt},
        {"10 ms, base 1/1024", SampleRate::fromMilliseconds(10), Rational(1, 1024), 3, 10000, 10},
        {"1.5 ms", SampleRate::fromPeriod(Rational(15, 10000)), Rational(1, 1000), -1, 1500, std::nullopt},
        {"0.4 s", SampleRate::fromPeriod(Rational(4, 10)), Rational(1, 1000), -1, 400000, std::nullopt},
        {"300 s", SampleRate::fromMilliseconds(300000), Rational(1, 1000), 16, 300000000, std::nullopt},
        {"variable", SampleRate(SampleRate::Variable), Rational(1, 1024), -1, -1, std::nullopt},
        {"constant", SampleRate(SampleRate::Constant), Rational(1, 1000), -1, -3, std::nullopt},
        {"undefined", SampleRate(SampleRate::Undefined), Rational(1, 1000), -1, -2, std::nullopt},
        {"off", SampleRate(SampleRate::Off), Rational(1, 1000), -1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(ids::TID_OUTPUT);
        // A stale tick count must not outlive a rate without one.
        item.setValue<int64_t>(ids::VID_TICKS, 77);
        if (c.rate.kind() == SampleRate::Fixed && !c.ticks) item.deleteValue(ids::VID_TICKS);
        yev::stf::writeRate(item, c.rate, c.base);
        bool found = false;
        const uint8_t index = item.getValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(0), &found);
        EXPECT_EQ(found ? int(index) : -1, c.index);
        const int32_t us = item.getValue<int32_t>(ids::VID_RATE_US, 0, &found);
        EXPECT_EQ(found ? std::optional<int32_t>(us) : std::nullopt, c.micros);
        const int64_t ticks = item.getValue<int64_t>(ids::VID_TICKS, int64_t(0), &found);
        EXPECT_EQ(found ? std::optional<int64_t>(ticks) : std::nullopt, c.ticks);
        const SampleRate back = yev::stf::readRate(item, c.base);
        EXPECT_EQ(back.kind(), c.rate.kind());
        if (!c.ticks) {
            EXPECT_EQ(back.period(), c.rate.period());
        }
    }
    // 10 ticks of 1/1024 s read back as exactly that.
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(ids::TID_OUTPUT);
    yev::stf::writeRate(item, SampleRate::fromMilliseconds(10), Rational(1, 1024));
    EXPECT_EQ(yev::stf::readRate(item, Rational(1, 1024)).periodSeconds(), Rational(10, 1024));

    for (SampleRate odd : {SampleRate(SampleRate::Burst, Rational(1, 100)), SampleRate(SampleRate::Periodic, Rational(1, 10))}) {
        try {
            yev::stf::writeRate(item, odd, Rational(1, 1000));
            ADD_FAILURE();
        } catch (const vorn::Exception& e) {
            EXPECT_STREQ(e.what(), "stf::File::writeRate: Log rate type not handled.");
        }
    }
    // An hour does not fit the stored microseconds: refused, not wrapped.
    EXPECT_THROW(yev::stf::writeRate(item, SampleRate::fromMilliseconds(3'600'000), Rational(1, 1000)), vorn::Exception);
}

TEST(StfLayoutTest, StoredRatesAreReadByTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        std::function<void(Corvane5::Item&)> store;
        uint8_t kind;
        yev::TimeValue period;
        const char* error;
    } cases[] = {
        {"1050 = 16", [](Corvane5::Item& i) { i.setValue<uint8_t>(ids::VID_RATE_INDEX, 16); }, SampleRate::Fixed,
         yev::TimeValue(300'000'000'000), nullptr},
        {"1050 = 17", [](Corvane5::Item& i) { i.setValue<uint8_t>(ids::VID_RATE_INDEX, 17); }, SampleRate::Off,
         yev::TimeValue(0), nullptr},
        {"10015 = 0 falls through",
         [](Corvane5::Item& i) {
             i.setValue<int32_t>(ids::VID_RATE_US, 0);
             i.setValue<uint8_t>(ids::VID_RATE_INDEX, 0);
         },
         SampleRate::Fixed, yev::TimeValue(1'000'000), nullptr},
        {"ticks first",
         [](Corvane5::Item& i) {
             i.setValue<int64_t>(ids::VID_TICKS, 5);
             i.setValue<int32_t>(ids::VID_RATE_US, -1);
         },
         SampleRate::Fixed, yev::TimeValue(5'000'000), nullptr},
        {"zero ticks", [](Corvane5::Item& i) { i.setValue<int64_t>(ids::VID_TICKS, 0); }, SampleRate::Off, yev::TimeValue(0),
         nullptr},
        {"nothing", [](Corvane5::Item&) {}, SampleRate::Off, yev::TimeValue(0), nullptr},
        {"-4", [](Corvane5::Item& i) { i.setValue<int32_t>(ids::VID_RATE_US, -4); }, 0, yev::TimeValue(0),
         "Unknown log rate -4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(ids::TID_SOURCE);
        c.store(item);
        if (c.error) {
            try {
                yev::stf::readRate(item, yev::stf::kDefaultTimeBase);
                ADD_FAILURE();
            } catch (const vorn::Exception& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        const SampleRate rate = yev::stf::readRate(item, yev::stf::kDefaultTimeBase);
        EXPECT_EQ(rate.kind(), c.kind);
        EXPECT_EQ(rate.period(), c.period);
    }
}

TEST(StfLayoutTest, CanIdentifiersInShortAndLongForm) {
    struct Case {
        uint32_t id;
        std::optional<uint16_t> shortForm;
        std::optional<uint32_t> longForm;
    } cases[] = {
        {0x7E8, 0xFD00, std::nullopt},
        {0x000, 0x0000, std::nullopt},
        {0x18DAF110 | vorn::CanId::kExtended, std::nullopt, 0x18DAF110u << 3},
        {0x1FFFFFFF | vorn::CanId::kExtended, std::nullopt, 0xFFFFFFF8u},
    };
    for (const Case& c : cases) {
        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(ids::TID_SOURCE);
        item.setValue<uint16_t>(ids::VID_CAN_ID, 1);
        item.setValue<uint32_t>(ids::VID_CAN_ID_EXT, 1);
        yev::stf::writeCanId(item, vorn::CanId(c.id), ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
        bool found = false;
        const uint16_t s = item.getValue<uint16_t>(ids::VID_CAN_ID, uint16_t(0), &found);
        EXPECT_EQ(found ? std::optional<uint16_t>(s) : std::nullopt, c.shortForm) << std::hex << c.id;
        const uint32_t l = item.getValue<uint32_t>(ids::VID_CAN_ID_EXT, 0u, &found);
        EXPECT_EQ(found ? std::optional<uint32_t>(l) : std::nullopt, c.longForm) << std::hex << c.id;
        const std::optional<vorn::CanId> back = yev::stf::readCanId(item, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->value(), c.id);
    }
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(ids::TID_SOURCE);
    EXPECT_FALSE(yev::stf::readCanId(item, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT).has_value());
    item.setValue<uint16_t>(ids::VID_CAN_ID, 0xFD00);
    item.setValue<uint32_t>(ids::VID_CAN_ID_EXT, 0x800);
    EXPECT_EQ(yev::stf::readCanId(item, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT)->value(), 0x100u | vorn::CanId::kExtended)
        << "the long form wins";
    yev::stf::writeCanId(item, vorn::CanId(), ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
    EXPECT_FALSE(yev::stf::readCanId(item, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT).has_value());
}

TEST(StfLayoutTest, RunRecordsNormaliseTheirKindsAndKeepTheirDates) {
    struct Kind {
        std::optional<uint8_t> stored;
        std::optional<uint8_t> override;
        std::optional<uint8_t> enabledStored;
        uint8_t kind;
        bool enabled;
    } kinds[] = {
        {20, std::nullopt, std::nullopt, 32, true}, {45, std::nullopt, std::nullopt, 42, true},
        {39, std::nullopt, std::nullopt, 39, true}, {1, std::nullopt, std::nullopt, 1, false},
        {3, std::nullopt, std::nullopt, 3, true},   {20, 7, std::nullopt, 7, true},
        {20, 255, 0, 32, false},                    {std::nullopt, std::nullopt, std::nullopt, 0, false},
        {233, std::nullopt, 1, 233, true},          {236, std::nullopt, 1, 233, true},
    };
    for (const Kind& k : kinds) {
        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(ids::TID_RUN_RECORD);
        if (k.stored) item.setValue<uint8_t>(ids::VID_MARKER_KIND, *k.stored);
        if (k.override) item.setValue<uint8_t>(ids::VID_MARKER_KIND_OVERRIDE, *k.override);
        if (k.enabledStored) item.setValue<uint8_t>(ids::VID_MARKER_ENABLED, *k.enabledStored);
        const yev::stf::RunRecord r = yev::stf::readRunRecord(item);
        EXPECT_EQ(r.kind, k.kind) << int(k.stored.value_or(0));
        EXPECT_EQ(r.enabled, k.enabled) << int(k.stored.value_or(0));
    }

    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(1);
    yev::stf::RunRecord dated;
    dated.timeMs = 5000;
    dated.kind = 42;
    dated.enabled = true;
    dated.name = String("Pit");
    dated.year = 2024, dated.month = 5, dated.day = 6, dated.hour = 7, dated.minute = 8, dated.second = 9;
    dated.millisecond = 10;
    yev::stf::RunRecord undated;
    undated.timeMs = 100;
    undated.kind = 7;
    undated.overridden = true;
    undated.hour = 1;
    for (const yev::stf::RunRecord& r : {dated, undated}) {
        Corvane5::Item item = logger.appendChild(ids::TID_RUN_RECORD);
        yev::stf::writeRunRecord(item, r);
    }
    const std::vector<yev::stf::RunRecord> back = yev::stf::readRunRecords(logger);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].timeMs, 100u) << "sorted by time";
    EXPECT_EQ(back[0].year, 2000);
    EXPECT_EQ(back[0].month, 1);
    EXPECT_EQ(back[0].day, 1);
    EXPECT_EQ(back[0].hour, 1);
    EXPECT_EQ(back[0].kind, 7);
    EXPECT_TRUE(back[0].overridden);
    EXPECT_FALSE(logger.child(ids::TID_RUN_RECORD, 1).hasValue(ids::VID_NAME)) << "an empty name is not stored";
    EXPECT_EQ(back[1].name, String("Pit"));
    EXPECT_EQ(back[1].year, 2024);
    EXPECT_EQ(back[1].millisecond, 10);
    EXPECT_EQ(back[1].kind, 42);
    // The lap kind is the first in time order above 2 without an override.
    EXPECT_EQ(yev::stf::lapMarkerKind(logger, back), 42);
    EXPECT_EQ(yev::stf::lapMarkerKind(logger, {}), 32);
    logger.setValue<uint8_t>(ids::VID_LAP_MARKER_KIND, 99);
    EXPECT_EQ(yev::stf::lapMarkerKind(logger, back), 99);
}

TEST(StfLayoutTest, IdentifierTexts) {
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(ids::TID_OUTPUT);
    const vorn::Uuid id(vorn::Uuid::Create);
    yev::stf::writeUuid(item, id);
    const std::string stored = item.getUtf8(ids::VID_UUID);
    EXPECT_EQ(stored.substr(0, 32), id.toPacked());
    EXPECT_EQ(stored.find_first_of("abcdef"), std::string::npos) << "upper-case digits";
    EXPECT_EQ(yev::stf::readUuid(item), id);
    item.setUtf8(ids::VID_UUID, id.toStdString());
    EXPECT_EQ(yev::stf::readUuid(item), id) << "the dashed form";
    for (const char* bad : {"", "12", "zz345678901234567890123456789012", "{not-a-guid-at-all-but-long-enough-xx}"}) {
        item.setUtf8(ids::VID_UUID, bad);
        EXPECT_TRUE(yev::stf::readUuid(item).isNull()) << bad;
    }
}

}  // namespace

// The working copy against the session's calibration: differences, Apply's
// writes, outside changes and the log reset, with bit fields sharing a byte;
// once over the test bench's set-up on a working ECU and once over a
// definition's own channel with wider slots laid out the same way.

#include "app/base/intlog/InternalLoggingChannel.h"
#include "app/base/intlog/LogSetupComparison.h"
#include "app/testsupport/intlog/LoggingSetupFixture.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using intlog::test::LoggingSetupFixture;

// Byte access that works on either kind of calibration, so the typed tests can set up and inspect
// raw memory without going through the set-up objects they check.
struct PairBase {
    uint8_t byte(vorncom::ICalibration& c, uint32_t address) {
        // Starts at 0, so if peek leaves the byte alone the result is 0 and not an indeterminate
        // value.
        uint8_t b = 0;
        c.peek({address, 1, 0}, &b, nullptr);
        return b;
    }
    void poke(vorncom::ICalibration& c, uint32_t address, uint8_t value) {
        c.write({address, 1, 0}, vorncom::EcuRaw(value, 1), 2, 1);
    }
};

struct BenchPair : PairBase {
    // The working side is the fixture's own calibration, held by reference, so bench has to stay
    // declared before working: members are initialised in declaration order. The session is a
    // separate memory without a definition.
    BenchPair() : bench(2, 0, true), working(bench.working), session(nullptr) { bench.addChannel("RPM", 0x100, 2); }
    void bindRpm(int index) { bench.bind(index, "RPM"); }
    IInternalLoggingChannel& setupOf() { return bench.setup(); }
    LoggingSetupFixture bench;
    vorncom::ICalibration& working;
    vorncom::test::MemoryCalibration session;
};

// The bench's memory as a definition's options: two 8-byte log codes, two
// rates, the log rate and the three bit fields of one byte.
struct DefinitionPair : PairBase {
    // Has to stay the first member. The calibrations and the channel take its pointer while they
    // are initialised, and as members are destroyed in reverse order the definition also outlives
    // them.
    std::unique_ptr<vorncom::Vyn> vyn = make();
    vorncom::test::MemoryCalibration working{vyn.get()};
    vorncom::test::MemoryCalibration session{vyn.get()};
    InternalLoggingChannel channel{0, vyn.get(), &working};

    // Puts the options at the fixture's own addresses, so a typed test can poke the same constants
    // whichever pair it runs with.
    static std::unique_ptr<vorncom::Vyn> make() {
        auto vyn = std::make_unique<vorncom::Vyn>();
        vorncom::Vyn* d = vyn.get();
        const auto add = [d](const char* name, uint32_t address, uint32_t size, uint64_t mask = 0) {
            auto* o = new vorncom::Option(d, vorn::String(name), {address, size, 0});
            // A mask of 0 means the option covers its whole size; only the three options that
            // share the flags byte get a mask.
            if (mask) o->setBitMask(mask);
            d->options().append(o);
        };
        add("log code 1", LoggingSetupFixture::kSlots, 8);
        add("log code 2", LoggingSetupFixture::kSlots + 8, 8);
        add("lograte1", LoggingSetupFixture::kRates, 1);
        add("lograte2", LoggingSetupFixture::kRates + 1, 1);
        add("log rate", LoggingSetupFixture::kLogRate, 1);
        // Together the three masks take 0x83 of the byte. The remaining bits, 0x7C, belong to no
        // option, and the tests use them as foreign bits.
        add("log wrap", LoggingSetupFixture::kFlags, 1, 0x01);
        add("log always", LoggingSetupFixture::kFlags, 1, 0x02);
        add("log reset", LoggingSetupFixture::kFlags, 1, 0x80);
        d->channels().append(new vorncom::Parameter(d, vorn::String("RPM"), {0x100, 2, 0}));
        return vyn;
    }
    // Binds by code and by name. Address and size repeat those of the RPM channel added in make(),
    // so the code and the reference mean the same channel.
    void bindRpm(int index) {
        channel.setSlotCode(index, vorncom::EcuComCode::fromDataRef({0x100, 2, 0}));
        channel.setSlotReference(index, "RPM");
    }
    IInternalLoggingChannel& setupOf() { return channel; }
};

// The fixture is empty on purpose: a test builds its own TypeParam, and so can start again from
// fresh memory as often as it needs.
template <class P>
class LogSetupComparison : public ::testing::Test {};
using Pairs = ::testing::Types<BenchPair, DefinitionPair>;
TYPED_TEST_SUITE(LogSetupComparison, Pairs);

TYPED_TEST(LogSetupComparison, BitFieldsCountOnlyTheirOwnBits) {
    struct Case {
        const char* what;
        uint8_t workingFlags, sessionFlags;
        bool all, erasing;
    } cases[] = {
        {"same", 0x00, 0x00, false, false},
        {"log always only (bit 1): a condition that keeps the log", 0x02, 0x00, true, false},
        {"log wrap (bit 0) erases", 0x01, 0x00, true, true},
        {"other bits of the shared byte", 0x7C, 0x00, false, false},
        {"the reset bit is no set-up value", 0x80, 0x00, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pair for each case, so that flags poked by an earlier case cannot count as a
        // difference.
        TypeParam p;
        p.poke(p.working, LoggingSetupFixture::kFlags, c.workingFlags);
        p.poke(p.session, LoggingSetupFixture::kFlags, c.sessionFlags);
        // The wider list also holds conditions that keep the log, the narrower one only what
        // erases it. Working flags of 0x02 against 0x00 therefore differ in the first and not in
        // the second.
        EXPECT_EQ(intlog::changesDiffer(&p.working, &p.session, p.setupOf().allObjects()), c.all);
        EXPECT_EQ(intlog::changesDiffer(&p.working, &p.session, p.setupOf().erasingObjects()), c.erasing);
    }
    TypeParam p;
    // The log rate counts among the erasing objects. This difference stays in place for the two
    // checks with a null side, so their false comes from the missing calibration and not from
    // equal contents.
    p.poke(p.working, LoggingSetupFixture::kLogRate, 5);
    EXPECT_TRUE(intlog::changesDiffer(&p.working, &p.session, p.setupOf().erasingObjects()));
    EXPECT_FALSE(intlog::changesDiffer(nullptr, &p.session, p.setupOf().erasingObjects()));
    EXPECT_FALSE(intlog::changesDiffer(&p.working, nullptr, p.setupOf().erasingObjects()));
}

TYPED_TEST(LogSetupComparison, ApplyWritesOnlyDifferingObjectsInOneBatchKeepingForeignBits) {
    TypeParam p;
    // Gives the first of two differences, the slot's code; log always is the second. That makes
    // the 2 expected from copyDifferences a number of objects, not of bytes.
    p.bindRpm(1);
    p.poke(p.working, LoggingSetupFixture::kFlags, 0x02);   // log always on
    p.poke(p.session, LoggingSetupFixture::kFlags, 0x40);   // a bit that belongs to no set-up object
    int notifications = 0;
    std::size_t changedRanges = 0;
    // Counts signals and reported ranges apart: two objects are written, yet listeners are to be
    // told once, with what changed in that one signal.
    p.session.dataChanged.connect([&](const vorncom::ICalibration::Changes& changes) {
        ++notifications;
        changedRanges += changes.size();
    });
    EXPECT_EQ(intlog::copyDifferences(p.working, p.session, p.setupOf().allObjects()), 2);
    EXPECT_EQ(notifications, 1);
    EXPECT_GE(changedRanges, 1u);
    // The session's own 0x40 stays and log always adds 0x02. Writing the working byte as a whole
    // would have left 0x02 and lost the foreign bit.
    EXPECT_EQ(p.byte(p.session, LoggingSetupFixture::kFlags), 0x42);
    EXPECT_FALSE(intlog::changesDiffer(&p.working, &p.session, p.setupOf().allObjects()));
    // A second copy finds nothing left to do, so applying again writes no object.
    EXPECT_EQ(intlog::copyDifferences(p.working, p.session, p.setupOf().allObjects()), 0);
}

// The flags byte yields two objects, log wrap and log always. Log reset shares the byte but is not
// in allObjects(); it is reached through resetObject() alone.
TYPED_TEST(LogSetupComparison, OutsideChangesPickTheObjectsTheyTouch) {
    TypeParam p;
    // The first change is one byte inside the second slot, which starts at kSlots + 8, so touching
    // part of an object is enough to pick it. The second change lies away from the set-up and must
    // add nothing.
    const std::vector<vorncom::ChangeDetail> changes{{int32_t(LoggingSetupFixture::kSlots + 9), 1, 0},
                                                     {0x5000, 4, 0}};
    const auto touched = intlog::objectsTouched(p.setupOf().allObjects(), changes);
    // Has to stop the test on failure, since touched[0] is read next.
    ASSERT_EQ(touched.size(), 1u);
    // The second channel slot's object (after the log rate and log wrap).
    EXPECT_EQ(touched[0].name, p.setupOf().erasingObjects()[3].name);
    // Another address space touches nothing.
    EXPECT_TRUE(intlog::objectsTouched(p.setupOf().allObjects(), {{int32_t(LoggingSetupFixture::kSlots), 8, 1}}).empty());
    // The flags byte holds three objects.
    EXPECT_EQ(intlog::objectsTouched(p.setupOf().allObjects(), {{int32_t(LoggingSetupFixture::kFlags), 1, 0}}).size(), 2u);
}

TYPED_TEST(LogSetupComparison, LogResetSetsOnlyTheResetBits) {
    TypeParam p;
    // Both neighbouring bits are set beforehand, so 0x03 has to become 0x83; a write of the reset
    // value alone would leave 0x80.
    p.poke(p.session, LoggingSetupFixture::kFlags, 0x03);
    ASSERT_TRUE(p.setupOf().resetObject());
    EXPECT_TRUE(intlog::writeLogReset(p.session, *p.setupOf().resetObject(), p.setupOf().resetValue()));
    EXPECT_EQ(p.byte(p.session, LoggingSetupFixture::kFlags), 0x83);
    // An empty raw value is refused: the call returns false.
    EXPECT_FALSE(intlog::writeLogReset(p.session, *p.setupOf().resetObject(), vorncom::EcuRaw()));
}

}  // namespace

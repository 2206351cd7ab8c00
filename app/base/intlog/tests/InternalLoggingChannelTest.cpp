/*
 * Builds small ECU definitions in memory and checks how an InternalLoggingChannel is derived from
 * them, and how a setup survives being saved and loaded. Definition adds options and channels to a
 * Vyn; read() then turns the finished set into a channel, so options must be added before it is
 * called. The first tests cover slot and rate names, log types, list order and validation. The
 * store tests export from one definition and import into a second, so that pointers and codes are
 * compared with the loading side's own objects.
 */
#include "app/base/intlog/InternalLoggingChannel.h"
#include "app/base/intlog/InternalLoggingSetupStore.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Parameter;

namespace {

// A definition built in code, its values in a memory calibration.
struct Definition {
    // Members are destroyed in reverse order, so the calibration goes before the Vyn that points
    // to it. That is why the destructor detaches it first.
    std::unique_ptr<vorncom::Vyn> vyn = std::make_unique<vorncom::Vyn>();
    std::unique_ptr<vorncom::test::MemoryCalibration> cal;
    // Each option takes the next 8-byte step, 0x4000, 0x4008 and so on, so options of up to 8
    // bytes do not overlap. The tests place channels far below this range.
    uint32_t nextOption = 0x4000;

    explicit Definition(const char* name = "TESTDEF1", const char* version = "1.00") {
        vyn->setName(String(name));
        vyn->setVersion(String(version));
        vyn->updateIdentity();
        cal = std::make_unique<vorncom::test::MemoryCalibration>(vyn.get());
        vyn->setCalibration(cal.get());
    }
    ~Definition() { vyn->setCalibration(nullptr); }

    Option* option(const char* name, uint32_t size = 4) {
        auto* o = new Option(vyn.get(), String(name), EcuDataRef{nextOption, size, 0});
        nextOption += 8;
        return static_cast<Option*>(vyn->options().append(o));
    }
    Parameter* channel(const char* name, uint32_t address, uint32_t size) {
        return static_cast<Parameter*>(vyn->channels().append(new Parameter(vyn.get(), String(name), {address, size, 0})));
    }
    // The channel hands out pointers to this definition's options and parameters, so the
    // definition must stay alive as long as the result is used.
    std::unique_ptr<InternalLoggingChannel> read() { return std::make_unique<InternalLoggingChannel>(0, vyn.get()); }
};

// Only the setup exception is turned into text; a different exception escapes and fails the test.
// The fallback text matches none of the expected messages, so a missing exception shows up as a
// plain mismatch.
std::string what(const std::function<void()>& f) {
    try {
        f();
    } catch (const InvalidInternalLoggingSetup& e) {
        return vorn::toStdString(e.message());
    }
    return "(no exception)";
}

// A null entry is a gap in the numbering and is written as "-", which lets the tables below show
// the position of each hole.
std::vector<std::string> names(const std::vector<Option*>& options) {
    std::vector<std::string> out;
    for (const Option* o : options) out.push_back(o ? vorn::toStdString(o->name()) : "-");
    return out;
}

}  // namespace

TEST(InternalLoggingChannel, SlotAndRateNamesAreMatchedWithoutRegardToCase) {
    struct Case {
        std::vector<const char*> options;
        std::vector<std::string> codes, rates;
    };
    // The number in a name counts from 1 and the list index from 0. With "log code 1" and "log
    // code 3" the list has three entries, the middle one null. A lone "LogRate2" likewise gives a
    // null followed by the option.
    const Case cases[] = {
        {{"log code 1", "log code 3"}, {"log code 1", "-", "log code 3"}, {}},
        {{"LOG CODE 2", "Log Code 1", "LogRate2"}, {"Log Code 1", "LOG CODE 2"}, {"-", "LogRate2"}},
        // Slot 0, a missing number, extra text and a space before the rate
        // number are no slots.
        {{"log code 0", "log code ", "log code 2a", "xlog code 1", "lograte 1", "lograte0", "lograte1"},
         {},
         {"lograte1"}},
    };
    for (const Case& c : cases) {
        Definition d;
        for (const char* name : c.options) d.option(name);
        const auto channel = d.read();
        EXPECT_EQ(names(channel->logCodes()), c.codes) << c.options.front();
        EXPECT_EQ(names(channel->logRates()), c.rates) << c.options.front();
        // The count follows the highest code slot, gaps included, and ignores rates: the last case
        // has one rate but no slots.
        EXPECT_EQ(channel->slotCount(), int(c.codes.size()));
    }
}

TEST(InternalLoggingChannel, TwoOptionsForOneSlotAreAConflictNamingBoth) {
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    };
    // The messages give the zero-based offset, so "log code 2" is reported at offset 1 and
    // "lograte5" at offset 4. The two spellings differ only in case, which is enough to collide.
    const Case cases[] = {
        {"log code 2", "LOG CODE 2", "Internal logging channel 0, offset 1 already occupied by 'log code 2' when adding 'LOG CODE 2'."},
        {"lograte5", "LOGRATE5", "Internal logging rate 0, offset 4 already occupied by 'lograte5' when adding 'LOGRATE5'."},
    };
    for (const Case& c : cases) {
        Definition d;
        d.option(c.first);
        d.option(c.second);
        EXPECT_EQ(what([&] { d.read(); }), c.message);
    }
}

TEST(InternalLoggingChannel, ASlotNumberTooLargeToIndexIsRejectedNotAllocated) {
    struct Case {
        const char* name;
        const char* message;
    };
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; the twenty-digit number does not even fit
    // in 64 bits. The message must still show the digits as written, so the number cannot simply
    // be converted and printed back.
    const Case cases[] = {
        {"log code 4097", "Internal logging option 'log code 4097' names slot 4097; slots go up to 4096."},
        {"log code 4294967296",
         "Internal logging option 'log code 4294967296' names slot 4294967296; slots go up to 4096."},
        {"LOGRATE99999999999999999999",
         "Internal logging option 'LOGRATE99999999999999999999' names slot 99999999999999999999; slots go up to 4096."},
    };
    for (const Case& c : cases) {
        Definition d;
        d.option(c.name);
        EXPECT_EQ(what([&] { d.read(); }), c.message) << c.name;
    }
    // The limit itself is allowed. One option numbered 4096 is enough to make 4096 slots, the
    // other 4095 being gaps.
    Definition largest;
    largest.option("log code 4096");
    EXPECT_EQ(largest.read()->slotCount(), 4096);
}

TEST(InternalLoggingChannel, LogTypeAndSlotGroupsFollowTheDefinitionFlags) {
    struct Case {
        std::vector<std::vector<const char*>> constants;
        int type, fast, medium;
    };
    // LOG_TYPE takes precedence over linear_log: with both present and the value "Normal" the type
    // is 0, not 1. Names and values match in either case. An unknown value such as "v9" gives type
    // -1 but keeps the 7 fast slots of type 0, and a LOG_TYPE without a value counts as type 0.
    const Case cases[] = {
        {{}, 0, 7, 0},
        {{{"linear_log"}}, 1, 30, 0},
        {{{"LINEAR_LOG"}, {"log_type", "Normal"}}, 0, 7, 0},
        {{{"LOG_TYPE", "v0.06"}}, 2, 6, 8},
        {{{"LOG_TYPE", "rx36_00V01"}}, 3, 24, 0},
        {{{"LOG_TYPE", "LINEAR"}}, 1, 30, 0},
        {{{"LOG_TYPE", "v9"}}, -1, 7, 0},
        {{{"LOG_TYPE"}}, 0, 7, 0},
    };
    for (const Case& c : cases) {
        Definition d;
        for (const auto& constant : c.constants) {
            // A constant is a list of texts, its name first and then its value if it has one.
            vorncom::Vyn::Constant k;
            for (const char* text : constant) k.push_back(String(text));
            d.vyn->systemConstants().push_back(k);
        }
        // Thirty slots are enough for the largest group in the table, so a smaller count comes
        // from the log type and not from a shortage of options.
        for (int i = 1; i <= 30; ++i) d.option(("log code " + std::to_string(i)).c_str());
        const auto channel = d.read();
        EXPECT_EQ(channel->logType(), c.type);
        EXPECT_EQ(channel->fastSlotCount(), c.fast);
        EXPECT_EQ(channel->mediumSlotCount(), c.medium);
    }
}

TEST(InternalLoggingChannel, SettingsAndListsKeepTheTableAndDefinitionOrder) {
    Definition d;
    d.option("log code 2");
    d.option("LOG WRAP", 1);
    d.option("lograte1", 1);
    d.option("log rate", 1);
    d.option("log always", 1);
    d.option("log code 1");
    d.option("log switch input", 1);
    d.channel("Log Reset", 0x100, 1);
    const auto channel = d.read();
    // Settings come in a fixed order of their own, not the order they were added in: "LOG WRAP"
    // was added before "log always" but is listed last. Names keep the spelling of the definition.
    EXPECT_EQ(names(channel->settingsList()),
              (std::vector<std::string>{"log always", "log rate", "log switch input", "LOG WRAP"}));
    // Slots and rates, by contrast, stay in definition order, so "log code 2" precedes "log code
    // 1". Of the four settings only "log rate" and "LOG WRAP" lead this list.
    EXPECT_EQ(names(channel->rateAndSlotList()),
              (std::vector<std::string>{"log rate", "LOG WRAP", "log code 2", "lograte1", "log code 1"}));
    EXPECT_EQ(names(channel->allOptionsList()), (std::vector<std::string>{"log always", "log rate", "log switch input",
                                                                          "LOG WRAP", "log code 2", "lograte1", "log code 1"}));
    ASSERT_NE(channel->logReset(), nullptr);
    EXPECT_EQ(channel->logReset()->name(), "Log Reset");
    // It takes a code slot to make a channel. A definition with nothing but a setting gives an
    // empty list, as does a null definition.
    EXPECT_EQ(buildInternalLoggingChannels(d.vyn.get()).size(), 1u);
    Definition none;
    none.option("log rate", 1);
    EXPECT_TRUE(buildInternalLoggingChannels(none.vyn.get()).empty());
    EXPECT_TRUE(buildInternalLoggingChannels(nullptr).empty());
}

TEST(InternalLoggingChannel, ValidateChecksEverySlotAndFillGivesEmptyOnesTheChannelsInOrder) {
    Definition d;
    Parameter* rpm = d.channel("RPM", 0x100, 2);
    Parameter* tps = d.channel("TPS", 0x102, 1);
    d.channel("MAP", 0x104, 2);
    d.option("log code 1");
    d.option("log code 3");
    const auto channel = d.read();
    ASSERT_EQ(channel->slotCount(), 3);
    EXPECT_EQ(channel->logCode(1), nullptr);
    // TPS, the second channel, is chosen on purpose: fill later hands channels out by position,
    // and the result shows whether it starts from the first channel or skips used ones.
    ASSERT_TRUE(channel->setSlotCode(0, EcuComCode::fromDataRef(tps->dataRef())));
    EXPECT_EQ(channel->loggedObject(0), tps);
    EXPECT_EQ(channel->loggedCount(), 1);

    // Slot 2 (no option) and slot 3 (code 0) make it invalid without fill.
    EXPECT_FALSE(channel->validate(false));
    // Validating without fill only reports; the empty slot must still be empty afterwards.
    EXPECT_EQ(channel->loggedObject(2), nullptr);

    // Fill: the first slot without an object gets channel 0; slot 2 has no
    // option, so channel 1 is used up on it without being written.
    EXPECT_FALSE(channel->validate(true));
    EXPECT_EQ(channel->loggedObject(0), tps);
    // Channel 1 is TPS, which slot 0 already logs. Fill does not look for channels in use, so the
    // same channel ends up in two slots.
    EXPECT_EQ(channel->loggedObject(2), d.vyn->channel(1));
    EXPECT_EQ(channel->code(2), EcuComCode::fromDataRef(tps->dataRef()));
    (void)rpm;
    // Now only the missing option's slot is left.
    EXPECT_FALSE(channel->validate(false));

    Definition full;
    Parameter* one = full.channel("RPM", 0x100, 2);
    full.option("log code 1");
    const auto complete = full.read();
    complete->setSlotCode(0, EcuComCode::fromDataRef(one->dataRef()));
    EXPECT_TRUE(complete->validate(false));
    EXPECT_TRUE(complete->validate(true));
}

TEST(InternalLoggingChannel, TypeThreeAndNoSlotsAreAlwaysValid) {
    Definition rx;
    rx.vyn->systemConstants().push_back({String("LOG_TYPE"), String("RX36_00v01")});
    rx.option("log code 1");
    // The only slot still has code 0, which would fail validation under the other types tested
    // here. Type 3 skips that check.
    EXPECT_TRUE(rx.read()->validate(false));
    Definition empty;
    EXPECT_TRUE(empty.read()->validate(false));
}

namespace {

// Two slots with rates, two settings and the channels they log.
struct SetupWorld : Definition {
    Parameter* rpm;
    Parameter* tps;
    explicit SetupWorld(const char* name = "TESTDEF1", uint32_t rpmAddress = 0x100, uint32_t rpmSize = 2,
                        bool withTps = true)
        : Definition(name) {
        rpm = channel("RPM", rpmAddress, rpmSize);
        tps = withTps ? channel("TPS", 0x110, 1) : nullptr;
        option("log code 1");
        option("log code 2");
        option("lograte1", 1);
        option("lograte2", 1);
        option("log always", 1);
        option("log rate", 1);
    }
};

// The process id keeps parallel test runs apart. Removing a leftover file means the returned path
// does not exist yet, which the missing-file test relies on.
std::string tempFile(const char* name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("intlog_" + std::to_string(::getpid()) + "_" + name + ".cal");
    std::filesystem::remove(path);
    return path.string();
}

// Flattens each error to "row name error", for example "1 TPS Missing". Rows are zero-based slot
// numbers, so this one concerns the option "log code 2".
std::vector<std::string> rows(const LogSetupChannelErrorList& report) {
    std::vector<std::string> out;
    for (const LogSetupChannelError& e : report.items) {
        out.push_back(std::to_string(e.row) + " " + vorn::toStdString(e.name) + " " + vorn::toStdString(e.error));
    }
    return out;
}

}  // namespace

TEST(InternalLoggingSetupStore, ASavedSetupLoadsBackIntoItsDefinition) {
    const std::string path = tempFile("same");
    SetupWorld made;
    {
        auto channel = made.read();
        channel->setSlotCode(0, EcuComCode::fromDataRef(made.rpm->dataRef()));
        channel->setSlotCode(1, EcuComCode::fromDataRef(made.tps->dataRef()));
        channel->setRateRaw(0, 3);
        channel->setRateRaw(1, 9);
        // Setting 0 is "log always", because settings are listed in their fixed order and it comes
        // before "log rate".
        channel->setting(0)->setRaw(vorncom::Var(uint8_t(1)));
        channel->exportSetup(vorn::fromNativePath(path));
    }
    SetupWorld loaded;
    auto channel = loaded.read();
    LogSetupChannelErrorList report;
    channel->importSetup(vorn::fromNativePath(path), report);
    EXPECT_TRUE(rows(report).empty());
    // The pointers belong to the second world, so a match shows that the stored codes were
    // resolved against the loading definition.
    EXPECT_EQ(channel->loggedObject(0), loaded.rpm);
    EXPECT_EQ(channel->loggedObject(1), loaded.tps);
    EXPECT_EQ(channel->rateRaw(0), 3u);
    EXPECT_EQ(channel->rateRaw(1), 9u);
    EXPECT_EQ(channel->setting(0)->getRaw().toInt(), 1);
    EXPECT_TRUE(channel->validate(false));
}

TEST(InternalLoggingSetupStore, TheStoredItemsHoldIdentitySettingsAndSlots) {
    SetupWorld made;
    auto channel = made.read();
    channel->setSlotCode(0, EcuComCode::fromDataRef(made.rpm->dataRef()));
    Corvane5::LegacySession session;
    const Corvane5::Item setup = writeInternalLoggingSetup(*channel, session.root());
    EXPECT_EQ(setup.tid(), 170);
    EXPECT_TRUE(readInternalLoggingIdentity(setup).matches(internalLoggingIdentityOf(*made.vyn)));
    EXPECT_EQ(setup.firstChild(176).getUtf16(1002), "TESTDEF1");
    EXPECT_EQ(setup.childCount(179), 2);
    ASSERT_EQ(setup.childCount(181), 2);
    const Corvane5::Item first = setup.child(181, 0);
    // The text joins the channel's name with its data reference, here address 0x100, size 2 and a
    // final 0.
    EXPECT_EQ(first.getUtf16(1002), "RPM[0x100,2,0]");
    // The fallback differs from the expected value, so a missing entry fails here. The empty slot
    // below uses 7 for the same reason, since there the expected code is 0.
    EXPECT_EQ(first.getValue<uint32_t>(10031, uint32_t(0)), EcuComCode::fromDataRef(made.rpm->dataRef()).toCc32());
    ASSERT_EQ(first.childCount(100), 1);
    EXPECT_EQ(first.child(100, 0).getUtf16(1002), "RPM");
    // An empty slot has its code and rate but no text.
    const Corvane5::Item second = setup.child(181, 1);
    EXPECT_EQ(second.getValue<uint32_t>(10031, uint32_t(7)), 0u);
    EXPECT_FALSE(second.hasValue(1002));
    EXPECT_TRUE(second.hasValue(1050));
    // Without value 1135 the name stands for the identity.
    Corvane5::Item identity = setup.firstChild(176);
    identity.deleteValue(1135);
    EXPECT_TRUE(readInternalLoggingIdentity(setup).matches(vorncom::EcuIdentity::fromNameAndVersion(String("TESTDEF1"), String("1.00"))));
}

TEST(InternalLoggingSetupStore, LoadingIntoAnotherDefinitionReportsWhatItCannotTakeOver) {
    struct Case {
        const char* name;
        // The other definition: where its RPM lies, and whether it has TPS.
        uint32_t rpmAddress, rpmSize;
        bool withTps;
        std::vector<std::string> report;
        bool rpmKept;
    };
    // Every setup is saved with RPM at 0x100, size 2, and TPS at 0x110. The name decides the path,
    // as the version is 1.00 throughout: an equal name means an equal identity and an empty
    // report, even with TPS gone. Under another name each slot is matched to a channel of the new
    // definition. In the last row the two-byte code no longer fits the one-byte RPM, so row 0 is
    // reported and its slot cleared.
    const Case cases[] = {
        {"TESTDEF1", 0x200, 2, false, {}, true},                                  // same definition: codes kept
        {"OTHERDEF", 0x200, 2, true, {}, true},                                   // moved: mapped to the new place
        {"OTHERDEF", 0x200, 2, false, {"1 TPS Missing"}, true},                   // channel missing
        {"OTHERDEF", 0x200, 1, true, {"0 RPM Address + Size Mismatch"}, false},  // shrunk below the code
    };
    for (const Case& c : cases) {
        const std::string path = tempFile("other");
        SetupWorld made;
        {
            auto channel = made.read();
            channel->setSlotCode(0, EcuComCode::fromDataRef(made.rpm->dataRef()));
            channel->setSlotCode(1, EcuComCode::fromDataRef(made.tps->dataRef()));
            channel->exportSetup(vorn::fromNativePath(path));
        }
        SetupWorld other(c.name, c.rpmAddress, c.rpmSize, c.withTps);
        auto channel = other.read();
        LogSetupChannelErrorList report;
        channel->importSetup(vorn::fromNativePath(path), report);
        EXPECT_EQ(rows(report), c.report) << c.name << " " << c.rpmSize << " " << c.withTps;
        // Finding the channel is not enough here: the code itself must have been rewritten from
        // 0x100 to the new address.
        if (c.rpmKept && std::string(c.name) != "TESTDEF1") {
            EXPECT_EQ(channel->loggedObject(0), other.rpm) << c.name;
            EXPECT_EQ(channel->code(0).address(), c.rpmAddress);
        }
        if (!c.rpmKept) {
            EXPECT_EQ(channel->code(0), EcuComCode());
        }
        if (std::string(c.name) == "TESTDEF1") {
            // Made for this definition: the missing channel's code stays.
            EXPECT_EQ(channel->code(1), EcuComCode::fromDataRef(made.tps->dataRef()));
            EXPECT_EQ(channel->loggedObject(0), other.rpm);
        }
        // With a foreign setup, a slot whose channel is missing is cleared as well as reported, so
        // no code for the old memory layout stays behind.
        if (!c.withTps && std::string(c.name) != "TESTDEF1") {
            EXPECT_EQ(channel->code(1), EcuComCode());
        }
    }
}

TEST(InternalLoggingSetupStore, FileErrorsEndTheLoadBeforeAnythingIsWritten) {
    SetupWorld world;
    auto channel = world.read();
    // A non-zero rate serves as a marker: if a failing import wrote or reset the rates before
    // throwing, the 5 would be gone.
    channel->setRateRaw(0, 5);
    LogSetupChannelErrorList report;
    const std::string missing = tempFile("missing");
    try {
        channel->importSetup(vorn::fromNativePath(missing), report);
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), "Failed to open file");
    }
    const std::string empty = tempFile("empty");
    Corvane5::LegacySession session;
    // The file saves and opens normally, but its only item is 99, whereas a setup is stored under
    // 170. This reaches the second error rather than the open failure.
    session.root().appendChild(99);
    ASSERT_EQ(session.save(vorn::fromNativePath(empty)), 0);
    try {
        channel->importSetup(vorn::fromNativePath(empty), report);
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), "Failed to locate data in the file");
    }
    EXPECT_EQ(channel->rateRaw(0), 5u);
    EXPECT_TRUE(rows(report).empty());
}

// Each setting comes back with the raw value it was saved with, whatever
// its scaling, in a definition finished as the definition reader finishes
// it.
TEST(InternalLoggingSetupStore, EverySettingLoadsBackWithItsRawValue) {
    // The values are picked to break a round trip through the scaled number: 200 / 3 and 1000003 /
    // 7 have no exact decimal or binary form. Others test the width and sign: 40001 would turn
    // negative as a signed 16-bit value, 201 as a signed byte, while -12345 and -3 need the sign
    // kept.
    const struct {
        const char* option;
        uint32_t size;
        double multiplier;
        double divisor;
        bool isSigned;
        int64_t raw;
    } cases[] = {
        {"log load", 2, 0.1, 0, false, 12345},
        {"log speed", 2, 1, 3, false, 200},
        {"log throttle", 2, 0.001, 0, false, 40001},
        {"log vss", 4, 1, 7, false, 1000003},
        {"log pbw", 2, 0.1, 0, true, -12345},
        {"log switch", 1, 0.5, 0, true, -3},
        {"log running", 1, 1, 0, false, 201},
    };
    // Both sides use the same builder, so identity, layout and scaling agree and a difference can
    // only come from saving and loading.
    const auto build = [&](Definition& d) {
        for (const auto& c : cases) {
            Option* o = d.option(c.option, c.size);
            o->setMultiplier(vorncom::Var(c.multiplier));
            // A divisor of 0 in the table means that none is set; it is never passed to the
            // option.
            if (c.divisor != 0) o->setDivisor(vorncom::Var(c.divisor));
            o->setSigned(c.isSigned);
        }
        d.option("log code 1");
        d.vyn->finishLoad();
    };
    const std::string path = tempFile("scaled");
    {
        Definition made;
        build(made);
        auto channel = made.read();
        for (const auto& c : cases) {
            // Options are looked up by name because the channel's settings list has its own order,
            // which need not be that of the table.
            Option* o = made.vyn->findOption(String(c.option));
            ASSERT_TRUE(o->setRaw(vorncom::Var(c.raw))) << c.option;
            // Confirms that the option holds the raw value before the export, so a later mismatch
            // points to the store and not to setRaw.
            ASSERT_EQ(o->getRaw().toDouble(), double(c.raw)) << c.option;
        }
        channel->exportSetup(vorn::fromNativePath(path));
    }
    Definition loaded;
    build(loaded);
    auto channel = loaded.read();
    LogSetupChannelErrorList report;
    channel->importSetup(vorn::fromNativePath(path), report);
    for (const auto& c : cases)
        EXPECT_EQ(loaded.vyn->findOption(String(c.option))->getRaw().toDouble(), double(c.raw)) << c.option;
}

// A slot whose code lies on a channel keeps the flags that say how its
// value is read when the set-up is loaded back.
TEST(InternalLoggingSetupStore, ASlotOnAChannelKeepsItsCodesFlags) {
    // Each flag is tried alone, and float with signed together, to show that a combination is not
    // reduced to one of its bits.
    const uint8_t flags[] = {EcuComCode::kFloat, EcuComCode::kSigned, EcuComCode::kSwapped,
                             uint8_t(EcuComCode::kFloat | EcuComCode::kSigned)};
    for (const uint8_t flag : flags) {
        // The cast makes the trace print a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(flag));
        const std::string path = tempFile("flags");
        SetupWorld made;
        EcuComCode code = EcuComCode::fromDataRef(made.rpm->dataRef());
        code.setFlag(flag, true);
        {
            auto channel = made.read();
            channel->setSlotCode(0, code);
            channel->exportSetup(vorn::fromNativePath(path));
        }
        SetupWorld loaded;
        auto channel = loaded.read();
        LogSetupChannelErrorList report;
        channel->importSetup(vorn::fromNativePath(path), report);
        EXPECT_TRUE(rows(report).empty());
        // The packed form covers the flags along with the address, so a code rebuilt from the
        // channel's plain data reference would differ here. The lookup that follows must still
        // find RPM despite the extra flag.
        EXPECT_EQ(channel->code(0).toCc32(), code.toCc32());
        EXPECT_EQ(channel->loggedObject(0), loaded.rpm);
    }
}

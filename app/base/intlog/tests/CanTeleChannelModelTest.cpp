/*
 * Checks how a CAN telemetry channel model is put together from the option names of a definition
 * and how its messages then read and write values. Most tests build a Definition in memory, add
 * options whose names follow the "ctele<channel> m<message>..." pattern, and construct either one
 * CanTeleChannelModel or the whole list through buildCanTeleChannels. Names are read when the
 * model is built, so options, old names and name settings have to be in place first; values are
 * read live, so a later write shows in an existing model. Results are compared with fixed
 * expectations, with the definition's own findOption, or with the raw values in the calibration.
 */
#include "app/base/intlog/CanTeleChannelModel.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Parameter;
using vorncom::Var;

namespace {

// A definition built in code, its values in a memory calibration; options
// get consecutive addresses from 0x4000.
struct Definition {
    // Reference counted, as a session holds its definition.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    // Declared after vyn, so it is released first when the fixture goes away; the destructor
    // detaches it from the definition before that happens.
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    // Address for the next option. Tests that create an Option by hand take it from here and have
    // to advance it themselves if more options follow.
    uint32_t nextOption = 0x4000;

    // The calibration is made for an existing definition and then attached to it, so vyn has to be
    // there first.
    Definition() {
        vyn->setName(String("TELEDEF"));
        vyn->setVersion(String("1.00"));
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
    }
    // Runs before any member is destroyed, so the definition no longer refers to the calibration
    // when cal drops its reference.
    ~Definition() { vyn->setCalibration(nullptr); }

    // Appends the option before writing a value. A raw of 0 is not written at all, so such an
    // option keeps what a fresh calibration holds. Addresses advance by 8 whatever the size: the
    // first option is at 0x4000, the second at 0x4008, and options of up to 8 bytes cannot
    // overlap.
    Option* option(const char* name, uint32_t size = 2, uint64_t raw = 0) {
        auto* o = new Option(vyn.get(), String(name), EcuDataRef{nextOption, size, 0});
        nextOption += 8;
        vyn->options().append(o);
        if (raw != 0) set(o, raw);
        return o;
    }
    // The caller picks the address, unlike with option(), so two channels can be put at one
    // address on purpose.
    Parameter* channel(const char* name, uint32_t address, uint32_t size) {
        return static_cast<Parameter*>(vyn->channels().append(new Parameter(vyn.get(), String(name), {address, size, 0})));
    }
    // The fixture's own calibration, named: a session the definition is
    // given to becomes its attached calibration.
    void set(const Option* o, uint64_t raw) {
        // ASSERT_TRUE needs a function returning void, and a failure leaves just this function:
        // the test itself goes on. The value is cut to 32 bits before it is written.
        ASSERT_TRUE(o->setRaw(Var(uint32_t(raw)), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, cal.get()))
            << o->name();
    }
    // Names the calibration for the same reason as set(): the value read is the fixture's, even
    // while a session has attached another one.
    uint64_t raw(const Option* o) const { return o->getRaw(vorncom::SiteIndex::empty(), nullptr, cal.get()).payload(); }
};

// A 2-byte option's code for an address and a size of 1 or 2 bytes.
uint16_t code16(uint32_t address, int size) { return EcuComCode::fromDataRef({address, uint32_t(size), 0}).toCc16(); }

// Turns the setup error into its text, so that a missing exception shows up as a readable
// mismatch. Exceptions of another type pass through and fail the test.
std::string what(const std::function<void()>& f) {
    try {
        f();
    } catch (const InvalidCTeleSetup& e) {
        return vorn::toStdString(e.message());
    }
    return "(no exception)";
}

// The names of a message's slots, "-" for an empty one.
std::vector<std::string> slotNames(const CanTeleMessage& m) {
    // The result is as long as the message, so comparing it also checks the slot count and not
    // just the names.
    std::vector<std::string> out;
    for (int i = 0; i < m.size(); ++i) out.push_back(m.item(i) ? vorn::toStdString(m.item(i)->name()) : "-");
    return out;
}

}  // namespace

// A byte option bN lands at offset N-1 and a word option wN at 2*(N-1). The message ends at the
// highest offset taken by an option, not at the last byte a word would cover.
TEST(CanTeleChannelModel, SlotOptionsLandAtTheirOffsetsWhateverTheirCase) {
    struct Case {
        std::vector<const char*> options;
        int message;
        std::vector<std::string> slots;
    };
    // In the first case w2 gives offset 2*(2-1) = 2 and b2 gives offset 1, so offset 0 stays empty
    // and there are three slots, although a word at 2 would reach into byte 3. The order in which
    // the options are listed plays no part. In the last case b3 alone survives, and b65 and w33
    // show the bound: both would start at offset 64.
    const Case cases[] = {
        {{"ctele1 m01w2", "ctele1 m01b2"}, 1, {"-", "ctele1 m01b2", "ctele1 m01w2"}},
        {{"CTELE1 M02W1", "Ctele1 m02B4"}, 2, {"CTELE1 M02W1", "-", "-", "Ctele1 m02B4"}},
        // Position 0, message 0, another channel, a position past any frame
        // and a name without a position are no slots.
        {{"ctele1 m01b0", "ctele1 m00b1", "ctele12 m01b1", "ctele1 m01b65", "ctele1 m01w33", "ctele1 m01b", "ctele1 m01b3"},
         1, {"-", "-", "ctele1 m01b3"}},
    };
    for (const Case& c : cases) {
        Definition d;
        for (const char* name : c.options) d.option(name);
        CanTeleChannelModel channel(1, *d.vyn);
        CanTeleMessage* m = channel.message(c.message);
        // Stops here on a null message, since the next lines dereference it.
        ASSERT_TRUE(m) << c.options.front();
        EXPECT_EQ(slotNames(*m), c.slots) << c.options.front();
        EXPECT_EQ(m->number(), c.message);
    }
}

// b1 and w1 both start at offset 0, as (1-1) and 2*(1-1) agree. The option that comes first in the
// definition is named as the occupant, the later one as the one being added.
TEST(CanTeleChannelModel, TwoOptionsAtOneOffsetNameBothInTheError) {
    Definition d;
    d.option("ctele1 m01b1");
    d.option("ctele1 m01w1");
    // The error leaves the constructor itself, so no half-built channel is ever available.
    EXPECT_EQ(what([&] { CanTeleChannelModel(1, *d.vyn); }),
              "CAN message 1 offset 0 already occupied by 'ctele1 m01b1' when adding 'ctele1 m01w1'.");
    // Building the list passes the same error on instead of dropping the channel or ending the
    // list there.
    EXPECT_EQ(what([&] { buildCanTeleChannels(*d.vyn); }),
              "CAN message 1 offset 0 already occupied by 'ctele1 m01b1' when adding 'ctele1 m01w1'.");
}

// Two kinds of gap are treated differently: an unused message number inside a channel keeps its
// place as null, while an unused channel number ends the list.
TEST(CanTeleChannelModel, UnusedMessageNumbersAreNullAndTheListEndsAtTheFirstEmptyChannel) {
    Definition d;
    d.option("ctele1 m01b1");
    d.option("ctele1 m03b1");
    d.option("ctele1 speed", 4);
    d.option("ctele3 m01b1");
    const auto channels = buildCanTeleChannels(*d.vyn);
    ASSERT_EQ(channels.size(), 1u) << "channel 2 has no message, so channel 3 is not reached";
    const auto& messages = channels[0]->messages();
    // Message n sits at index n-1 and the vector reaches up to the highest number used. With
    // messages 1 and 3 that makes three entries, the middle one null, so code walking the vector
    // has to test each entry.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0] && messages[2]);
    EXPECT_FALSE(messages[1]);
    EXPECT_EQ(channels[0]->speedObject(), d.vyn->findOption(String("ctele1 speed")));
    EXPECT_EQ(channels[0]->rateObject(), nullptr);

    // A channel without messages has no settings either.
    Definition empty;
    // The speed option alone does not make a channel: with no slot option there is no message, and
    // the lookup of the channel's settings gives null although the name matches.
    empty.option("ctele1 speed", 4);
    EXPECT_EQ(CanTeleChannelModel(1, *empty.vyn).speedObject(), nullptr);
    EXPECT_TRUE(buildCanTeleChannels(*empty.vyn).empty());

    // Channels follow one another up to the first without a message, even
    // when a later one's names begin the same way.
    struct Case {
        std::vector<const char*> names;
        std::size_t channels;
    };
    // Counting starts at channel 1, so a definition with just channel 2 yields nothing. A name
    // like "ctele2 mystery" begins as channel 2 but holds no slot, so channel 3 behind it is not
    // reached. "ctele01", "ctele2m01b1" without the space and "ctele12" do not stand for channel 1
    // or 2. Listing channel 255 first changes nothing.
    const Case cases[] = {
        {{"ctele1 m01b1", "CTELE2 M02W1"}, 2},
        {{"ctele1 m01b1", "ctele2 mystery", "ctele3 m01b1"}, 1},
        {{"ctele2 m01b1"}, 0},
        {{"ctele1 m01b1", "ctele01 m01b1", "ctele2m01b1", "ctele12 m01b1"}, 1},
        {{"ctele255 m01b1", "ctele1 m01b1"}, 1},
    };
    for (const Case& c : cases) {
        Definition many;
        for (const char* name : c.names) many.option(name, 2);
        const auto channels = buildCanTeleChannels(*many.vyn);
        EXPECT_EQ(channels.size(), c.channels) << c.names.front() << " " << c.names.back();
        // As the list has no gaps, a channel's number is its index plus one.
        for (std::size_t i = 0; i < channels.size(); ++i) EXPECT_EQ(channels[i]->number(), int(i + 1));
    }
}

// The channels read together from one walk over the options are the ones
// each read alone: the same slots and message options, whether an option
// is the channel's by its name or an old name, in any case, and an option
// whose name and old name name two channels in both.
TEST(CanTeleChannelModel, ChannelsReadTogetherAreTheChannelsReadAlone) {
    // Mixes names in several cases with near misses such as "ctele01 m01b3" and "ctele3m01b1",
    // which must not slip into a channel through the shared walk.
    Definition d;
    for (const char* name : {"ctele1 m01b1", "CTELE2 M01B2", "ctele2 m01b1", "ctele01 m01b3", "ctele12 m01b4",
                             "ctele1 m01 bytes", "Ctele2 m01 RATE", "ctele3m01b1", "ctele2 m02w1"})
        d.option(name, 2);
    // Its stored name says nothing about telemetry; the old name alone makes it the byte count of
    // message 2 in channel 2.
    Option* plainOne = d.option("plain one", 2);
    plainOne->addAlias(String("ctele2 m02 bytes"));
    // Belongs to two channels at once: by its name it is slot 0 of message 2 in channel 1, by its
    // old name the byte count of message 1 in channel 2. A walk that stopped at the first match
    // would lose the second role.
    Option* twoChannels = d.option("ctele1 m02b1", 2);
    twoChannels->addAlias(String("ctele2 m01 bytes"));
    d.option("ctele3 m01b1", 2);
    // One option with two roles in the same message: the rate by its name and the byte count by
    // its old name.
    Option* rate = d.option("ctele3 m01 rate", 1);
    rate->setAliases({String("CTELE3 M01 BYTES")});
    const auto channels = buildCanTeleChannels(*d.vyn);
    ASSERT_EQ(channels.size(), 3u);
    for (const auto& together : channels) {
        // The constructor reads one channel by its number, so it serves as the reference for the
        // channel of that number from the shared walk.
        const CanTeleChannelModel alone(together->number(), *d.vyn);
        ASSERT_EQ(together->messages().size(), alone.messages().size()) << together->number();
        for (int n = 1; n <= int(alone.messages().size()); ++n) {
            const CanTeleMessage* a = alone.message(n);
            const CanTeleMessage* t = together->message(n);
            // Either both are null or neither is. With that settled, testing one of the two
            // pointers is enough before both are dereferenced.
            ASSERT_EQ(a == nullptr, t == nullptr) << together->number() << "/" << n;
            if (!a) continue;
            EXPECT_EQ(slotNames(*t), slotNames(*a)) << together->number() << "/" << n;
            EXPECT_EQ(t->byteCountObject(), a->byteCountObject()) << together->number() << "/" << n;
            EXPECT_EQ(t->rateObject(), a->rateObject()) << together->number() << "/" << n;
        }
    }
    // The loop shows just that the two ways agree. These fixed expectations also catch a mistake
    // that both would share.
    EXPECT_EQ(slotNames(*channels[0]->message(1)), (std::vector<std::string>{"ctele1 m01b1"}));
    EXPECT_EQ(slotNames(*channels[0]->message(2)), (std::vector<std::string>{"ctele1 m02b1"}));
    EXPECT_EQ(slotNames(*channels[1]->message(1)), (std::vector<std::string>{"ctele2 m01b1", "CTELE2 M01B2"}));
    EXPECT_EQ(channels[1]->message(1)->byteCountObject(), twoChannels);
    EXPECT_EQ(channels[1]->message(2)->byteCountObject(), plainOne);
    EXPECT_EQ(channels[2]->message(1)->byteCountObject(), rate);
    EXPECT_EQ(channels[2]->message(1)->rateObject(), rate);
}

// Several options can answer to one name, so the order of preference matters: a stored name beats
// an old name, and among equals the last in the definition wins.
TEST(CanTeleChannelModel, TheChannelsOwnOptionsAreThoseTheDefinitionFindsByName) {
    // Each case: the options after a slot option (name, old name or none),
    // and which of them the channel's speed, rate, bit rate and enable are
    // (-1 for none), as the definition's lookup by name answers.
    struct Made {
        // Name and old name are UTF-8 text; a null old name means that no alias is added.
        const char* name;
        const char* oldName;
    };
    // The numbers are indexes into the case's own options, not counting the slot option added
    // before them. With "ctele1 speed" and "CTELE1 SPEED" the speed is 1, the later one. In the
    // stored-name case it is 1 as well, although option 2 carries the same text as an old name
    // further on.
    const struct {
        const char* what;
        std::vector<Made> options;
        int speed, rate, bitRate, enable;
    } cases[] = {
        {"exact names", {{"ctele1 speed", nullptr}, {"ctele1 rate", nullptr}, {"ctele1 bit rate", nullptr},
                         {"ctele1 enable", nullptr}}, 0, 1, 2, 3},
        {"any case", {{"CTELE1 Speed", nullptr}, {"Ctele1 RATE", nullptr}}, 0, 1, -1, -1},
        {"the last of two names", {{"ctele1 speed", nullptr}, {"CTELE1 SPEED", nullptr}}, 1, -1, -1, -1},
        {"a stored name before an old name", {{"x", "ctele1 speed"}, {"ctele1 speed", nullptr}, {"y", "ctele1 speed"}},
         1, -1, -1, -1},
        {"the last old name", {{"a", "ctele1 enable"}, {"b", "CTELE1 ENABLE"}}, -1, -1, -1, 1},
        {"old names that begin as the channel's", {{"ctele1 z", "ctele1 rate"}}, -1, 0, -1, -1},
        {"other channels and near names", {{"ctele2 speed", nullptr}, {"ctele1 speed2", nullptr},
                                           {"ctele1 spe\u00E9d", nullptr}, {"ctele1  rate", nullptr}}, -1, -1, -1, -1},
        {"a name beyond ASCII", {{"ctele1 bit rate\u00C9", nullptr}, {"ctele1 bit rate", "\u00C9"}}, -1, -1, 1, -1},
    };
    for (const auto& c : cases) {
        Definition d;
        // Without a slot option the channel would have no message and would not be built, so there
        // would be nothing to ask for its settings.
        d.option("ctele1 m01b1");
        std::vector<Option*> made;
        for (const Made& m : c.options) {
            // Made by hand instead of through d.option() because the names go through FromUTF8,
            // which the cases with letters beyond ASCII rely on.
            auto* o = new Option(d.vyn.get(), String(wxString::FromUTF8(m.name)), EcuDataRef{d.nextOption, 2, 0});
            d.nextOption += 8;
            d.vyn->options().append(o);
            if (m.oldName) o->addAlias(String(wxString::FromUTF8(m.oldName)));
            made.push_back(o);
        }
        const auto channels = buildCanTeleChannels(*d.vyn, d.cal.get());
        ASSERT_EQ(channels.size(), 1u) << c.what;
        const CanTeleChannelModel& channel = *channels.front();
        // Maps -1 to null and any other number to the option made at that position.
        auto expected = [&](int i) -> vorncom::MetaObject* { return i < 0 ? nullptr : made[std::size_t(i)]; };
        EXPECT_EQ(channel.speedObject(), expected(c.speed)) << c.what;
        EXPECT_EQ(channel.rateObject(), expected(c.rate)) << c.what;
        EXPECT_EQ(channel.bitRateObject(), expected(c.bitRate)) << c.what;
        EXPECT_EQ(channel.enableObject(), expected(c.enable)) << c.what;
        // The definition's own lookup answers the same.
        EXPECT_EQ(channel.speedObject(), d.vyn->findOption(String("ctele1 speed"))) << c.what;
        EXPECT_EQ(channel.rateObject(), d.vyn->findOption(String("ctele1 rate"))) << c.what;
        EXPECT_EQ(channel.bitRateObject(), d.vyn->findOption(String("ctele1 bit rate"))) << c.what;
        EXPECT_EQ(channel.enableObject(), d.vyn->findOption(String("ctele1 enable"))) << c.what;
    }
    // Names with NULs, at the end and inside, answer as the definition does.
    Definition d;
    d.option("ctele1 m01b1");
    // The length is given explicitly so that the NUL becomes part of the name: "ctele1 rate" has
    // 11 characters, the NUL is the twelfth. The other name has its NUL after "ctele1 sp", 13
    // characters in all.
    auto* trailing = new Option(d.vyn.get(), String(L"ctele1 rate\0", 12), EcuDataRef{d.nextOption, 2, 0});
    d.vyn->options().append(trailing);
    d.vyn->options().append(new Option(d.vyn.get(), String(L"ctele1 sp\0eed", 13), EcuDataRef{d.nextOption + 8, 2, 0}));
    const auto channels = buildCanTeleChannels(*d.vyn, d.cal.get());
    ASSERT_EQ(channels.size(), 1u);
    // For the trailing NUL the test demands agreement with the definition's lookup, without fixing
    // which answer that is.
    EXPECT_EQ(channels.front()->rateObject(), d.vyn->findOption(String("ctele1 rate")));
    EXPECT_EQ(channels.front()->speedObject(), d.vyn->findOption(String("ctele1 speed")));
    // A NUL inside the word is not skipped: "sp", NUL, "eed" does not count as "speed".
    EXPECT_EQ(channels.front()->speedObject(), nullptr);
}

// A slot is two bytes wide when it holds the code of a 2-byte channel, starts at an even offset
// and is not followed by another real channel code. The computed count is the furthest end, offset
// plus width, among the slots that hold something.
TEST(CanTeleChannelModel, WidthsAndComputedByteCountsFollowTheCodes) {
    Definition d;
    d.channel("rpm", 0x100, 2);
    d.channel("tps", 0x110, 1);
    struct Case {
        const char* name;
        std::vector<uint64_t> raws;  // slots 0.. as byte options
        std::vector<int> widths;
        int bytes;
    };
    // Two codes that refer to the channels of the definition, by address and size, and one literal
    // byte whose upper half is 0x7F.
    const uint64_t word = code16(0x100, 2), byte = code16(0x110, 1), fixed = 0x7F05;
    // A word in slot 0 ends at 0+2 = 2, even if slot 1 is empty or has a fixed byte. With a real
    // code in slot 1 both shrink to one byte, and the count is still 2. At slot 1 the word is cut
    // to one byte, 1+1 = 2; at slot 2 it keeps its width, 2+2 = 4. Empty slots before the last
    // used one count, so a lone byte in slot 3 gives 4.
    const Case cases[] = {
        {"word then empty", {word, 0}, {2, 1}, 2},
        {"word alone", {word}, {2}, 2},
        {"word then a real code", {word, byte}, {1, 1}, 2},
        {"word then a fixed byte", {word, fixed}, {2, 1}, 2},
        {"word at an odd slot", {0, word}, {1, 1}, 2},
        {"only slot 3", {0, 0, 0, byte}, {1, 1, 1, 1}, 4},
        {"byte at slot 2", {0, 0, byte}, {1, 1, 1}, 3},
        {"word at slot 2", {0, 0, word}, {1, 1, 2}, 4},
        {"nothing", {0, 0}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        Definition d2;
        d2.channel("rpm", 0x100, 2);
        d2.channel("tps", 0x110, 1);
        // Value i goes to option b(i+1), which is slot i. A value of 0 leaves the option unwritten
        // and reads as an empty slot.
        for (std::size_t i = 0; i < c.raws.size(); ++i)
            d2.option(("ctele1 m01b" + std::to_string(i + 1)).c_str(), 2, c.raws[i]);
        CanTeleChannelModel channel(1, *d2.vyn);
        const CanTeleMessage& m = *channel.message(1);
        std::vector<int> widths;
        for (int i = 0; i < m.size(); ++i) widths.push_back(m.itemWidth(i));
        EXPECT_EQ(widths, c.widths) << c.name;
        // An index past the last slot gives width 1 instead of failing, so a caller may ask about
        // the slot after the end.
        EXPECT_EQ(m.itemWidth(m.size()), 1) << c.name << ": past the end";
        EXPECT_EQ(m.byteCount(), c.bytes) << c.name << ": without a bytes option the computed count";
    }
}

// The stored count wins over the computed one when a bytes option exists. Here the option says 8,
// while the word at offset 2 ends at 2+2 = 4.
TEST(CanTeleChannelModel, TheBytesOptionIsTheCountAndAutoCountWritesOnlyAChange) {
    Definition d;
    d.channel("rpm", 0x100, 2);
    d.option("ctele1 m01w2", 2, code16(0x100, 2));
    Option* bytes = d.option("ctele1 m01 bytes", 1, 8);
    CanTeleChannelModel channel(1, *d.vyn);
    CanTeleMessage& m = *channel.message(1);
    EXPECT_EQ(m.byteCount(), 8);
    EXPECT_EQ(m.computedByteCount(), 4);
    // Brings the option in line with the computed count. From here on byteCount() gives 4 because
    // the option itself now holds 4.
    m.updateAutoByteCount();
    EXPECT_EQ(d.raw(bytes), 4u);
    EXPECT_EQ(m.byteCount(), 4);
    EXPECT_EQ(m.byteCountObject(), bytes);
}

// A fixed byte is a 2-byte code with 0x7F in its upper half; the lower half is the byte sent.
// 0x7F0A gives 10 and 0x7FFF gives 255, while 0x7EFF and the code of a real channel give none.
TEST(CanTeleChannelModel, FixedBytesAreLiteralTwoByteCodesUnlessTheDefinitionForbidsThem) {
    Definition d;
    d.channel("rpm", 0x100, 2);
    d.option("ctele1 m01b1", 2, 0x7F0A);
    d.option("ctele1 m01b2", 2, 0x7FFF);
    d.option("ctele1 m01b3", 2, 0x7EFF);
    d.option("ctele1 m01b4", 4, 0x7F0A);  // a 4-byte element holds no fixed byte
    d.option("ctele1 m01b5", 2, code16(0x100, 2));
    CanTeleChannelModel channel(1, *d.vyn);
    const CanTeleMessage& m = *channel.message(1);
    // One entry for each slot, with -1 for a slot that holds no fixed byte. That keeps it apart
    // from a fixed byte of value 0.
    const std::vector<int> expected = {10, 255, -1, -1, -1};
    for (int i = 0; i < m.size(); ++i) {
        uint8_t byte = 0;
        uint64_t wide = 0;
        const bool fixed = m.fixedByte(i, byte);
        EXPECT_EQ(fixed ? int(byte) : -1, expected[std::size_t(i)]) << "slot " << i;
        // The wide and the byte accessor have to agree on whether a slot is fixed, not just on the
        // value.
        EXPECT_EQ(m.fixedValue(i, wide), fixed);
        if (fixed) {
            EXPECT_EQ(wide, byte);
        }
    }
    EXPECT_TRUE(m.fixedValuesAllowed());

    // The constant is added after the first model was built, so a new model is made to see it.
    // That temporary lives to the end of the full expression, long enough for the message pointer
    // taken from it.
    d.vyn->systemConstants().push_back({String("disable_can_tele_fixed_vals")});
    EXPECT_FALSE(CanTeleChannelModel(1, *d.vyn).message(1)->fixedValuesAllowed());
}

// A 2-byte identifier option without a bit range keeps the 11-bit identifier in its upper bits,
// shifted left by 5: 0x2460 >> 5 = 0x123. A name with a range such as "b28-16" says which
// identifier bits the option holds, and several such options together form one identifier.
TEST(CanTeleChannelModel, IdentifierPartsComeFromBitRangesOrTheRegisterLayout) {
    Definition d;
    d.option("ctele1 m01b1");
    d.option("ctele1 m02b1");
    Option* plain = d.option("ctele1 id01", 2, 0x2460);
    // Message 2: the extended identifier in two options, bits 16-28 in the
    // upper half of a masked 4-byte option, bits 0-15 in another.
    Option* high = d.option("ctele1 id02x b28-16", 4);
    // The option mask places the bits inside the option and is separate from the identifier range
    // in the name. Bits 16 to 28 end up in the upper half of the 4-byte value.
    high->setMaskValue(0xFFFF0000u);
    Option* low = d.option("ctele1 id02x b15-0", 4);
    low->setMaskValue(0x0000FFFFu);
    // The flag starts at 1, so message 2 uses the extended field although a standard one exists as
    // well.
    Option* extended = d.option("ctele1 id2 ext", 1, 1);
    Option* standard2 = d.option("ctele1 id02", 2, 0x2000);
    d.option("ctele1 id03 b40-0", 4, 5);  // a bit past 31: no field

    CanTeleChannelModel channel(1, *d.vyn);
    const CanIdTable& ids = channel.ids();
    ASSERT_TRUE(ids.plain(1));
    EXPECT_EQ(ids.plain(1)->id(), 0x123u);
    EXPECT_EQ(ids.plain(1)->mask(), 0x7FFu);
    EXPECT_EQ(ids.plain(3), nullptr);
    ASSERT_TRUE(ids.extended(2));
    ASSERT_EQ(ids.extended(2)->parts().size(), 2u);
    // The range 28-16 covers 13 bits, which makes the mask 0x1FFF0000 with shift 16. Together with
    // bits 0 to 15 the whole field has the 29-bit mask 0x1FFFFFFF.
    EXPECT_EQ(ids.extended(2)->parts()[0].mask, 0x1FFF0000u);
    EXPECT_EQ(ids.extended(2)->parts()[0].shift, 16);
    EXPECT_EQ(ids.extended(2)->mask(), 0x1FFFFFFFu);
    EXPECT_EQ(ids.extended(2)->parts()[0].optionMask, 0xFFFF0000u);

    CanTeleMessage& m2 = *channel.message(2);
    EXPECT_TRUE(m2.isExtended());
    EXPECT_EQ(m2.extendedObject(), extended);
    EXPECT_EQ(m2.canIdField(), ids.extended(2));
    // One write is spread over both options: 0x1ABCDEF1 leaves 0x1ABC in the upper half of the
    // first and 0xDEF1 in the lower half of the second. Reading joins them again.
    ASSERT_TRUE(m2.setIdentifier(0x1ABCDEF1u));
    EXPECT_EQ(d.raw(high), 0x1ABC0000u);
    EXPECT_EQ(d.raw(low), 0xDEF1u);
    EXPECT_EQ(m2.identifier(), 0x1ABCDEF1u);
    EXPECT_EQ(formatCanId(m2.canIdField(), true, 16), String("0x1ABCDEF1"));

    // The model is not rebuilt: the message looks at the flag's current value each time and
    // changes to the standard field, where 0x2000 >> 5 = 0x100.
    d.set(extended, 0);
    EXPECT_EQ(m2.canIdField(), ids.plain(2)) << "not extended: the standard field";
    EXPECT_EQ(m2.identifier(), 0x100u);

    CanTeleMessage& m1 = *channel.message(1);
    // In base 16 the second argument picks the width, three digits or eight, whatever field is
    // passed. Base 10 gives plain digits: 0x123 is 291.
    EXPECT_EQ(formatCanId(m1.canIdField(), false, 16), String("0x123"));
    EXPECT_EQ(formatCanId(m1.canIdField(), true, 16), String("0x00000123"));
    EXPECT_EQ(formatCanId(m1.canIdField(), false, 10), String("291"));
    // Parsing also stores the result, through the same shift as reading: 0x7FF << 5 = 0xFFE0.
    EXPECT_TRUE(parseCanId(m1.canIdField(), String("0x7FF"), 16));
    EXPECT_EQ(d.raw(plain), 0xFFE0u);
    EXPECT_FALSE(parseCanId(m1.canIdField(), String("12G"), 16));
    EXPECT_EQ(d.raw(plain), 0xFFE0u) << "text that does not parse writes nothing";
    // A message may have no identifier field, so a null field is refused with false instead of
    // being dereferenced.
    EXPECT_FALSE(parseCanId(nullptr, String("1"), 10));
    (void)standard2;
}

TEST(CanTeleChannelModel, MessageOptionsAreFoundInAnyCaseAndByTheirOldNames) {
    // Each case: the option's current name, an old name, and which message
    // role it must take. The message must find what the definition's own
    // lookup finds.
    struct Case {
        // When an old name is given, the role hangs on that name alone, as the current names
        // beside it match no role.
        const char *name, *oldName;
        std::function<vorncom::MetaObject*(const CanTeleMessage&)> role;
    };
    // The byte number in a name counts from 1 and the argument of byteOrderOption from 0, so
    // "m01.2" is asked for as 1.
    const Case cases[] = {
        {"CTELE1 M01 RATE", nullptr, [](const CanTeleMessage& m) { return m.rateObject(); }},
        {"renamed bytes", "ctele1 m01 bytes", [](const CanTeleMessage& m) { return m.byteCountObject(); }},
        {"Ctele1 M01 Disable", nullptr, [](const CanTeleMessage& m) { return m.disableObject(); }},
        {"extended flag", "CTELE1 ID1 EXT", [](const CanTeleMessage& m) { return m.extendedObject(); }},
        {"order", "ctele1 m01.2 LSB", [](const CanTeleMessage& m) { return m.byteOrderOption(1); }},
    };
    for (const Case& c : cases) {
        Definition d;
        d.option("ctele1 m01b1");
        Option* o = d.option(c.name, 1);
        if (c.oldName) o->addAlias(String(c.oldName));
        const vorn::String looked = c.oldName ? String(c.oldName) : String(c.name);
        // Makes sure first that the definition resolves the name to this option, so a failure
        // below points at the message and not at the lookup.
        ASSERT_EQ(d.vyn->findOption(looked), o) << c.name;
        CanTeleChannelModel channel(1, *d.vyn);
        EXPECT_EQ(c.role(*channel.message(1)), o) << c.name;
    }

    // Two options answering to one name: the message takes the one the
    // definition's lookup gives, for its rate and for a byte's order (whose
    // name holds the byte's number).
    struct Shared {
        const char* name;   // the first option's, when it is not the alias
        const char* other;  // the second option's, when it is not the alias
        const char* alias;
        std::function<const vorncom::MetaObject*(const CanTeleMessage&)> role;
    };
    const Shared shared[] = {
        {"ctele1 m01 rate", "ctele1 M01 Rate", "CTELE1 m01 RATE",
         [](const CanTeleMessage& m) { return m.rateObject(); }},
        {"ctele1 m01.3 lsb", "CTELE1 M01.3 LSB", "ctele1 m01.3 LSB",
         [](const CanTeleMessage& m) { return m.byteOrderOption(2); }},
    };
    for (const Shared& c : shared) {
        // Runs each pair in both orders, as the position in the definition can decide which option
        // wins. One option carries the name itself, the other an unrelated name plus the alias.
        for (bool aliasFirst : {false, true}) {
            Definition d;
            d.option("ctele1 m01b1");
            Option* first = d.option(aliasFirst ? "first" : c.name, 1);
            Option* second = d.option(aliasFirst ? c.other : "second", 1);
            (aliasFirst ? first : second)->addAlias(String(c.alias));
            // The winner is taken from the lookup instead of being written down here, so the test
            // holds the two to the same rule without repeating it.
            Option* expected = d.vyn->findOption(String(c.name));
            ASSERT_TRUE(expected == first || expected == second) << c.name;
            CanTeleChannelModel channel(1, *d.vyn);
            EXPECT_EQ(c.role(*channel.message(1)), expected) << c.name << ' ' << aliasFirst;
            // The names in question are the message's rate and byte 3's order; neither may turn up
            // as the order of byte 2.
            EXPECT_EQ(channel.message(1)->byteOrderOption(1), nullptr) << c.name << ' ' << aliasFirst;
        }
    }
}

TEST(CanTeleChannelModel, OptionsWhoseNamesComeFromAValueAreReadByTheNamesTheyShow) {
    // A name source without texts leaves each option its stored name, but
    // the names are then asked of the options (and roles of the
    // definition's lookup), with dynamic names on or off alike.
    for (bool dynamic : {true, false}) {
        Definition d;
        Option* source = d.option("source", 1);
        (void)source;
        Option* slot = d.option("ctele1 m01b2", 2);
        Option* wide = d.option("CTELE1 M01W2", 2);
        // Differs from a slot name by one letter, "x" in place of "m", so slot 0 has to stay empty
        // even when names are asked of the options.
        Option* near = d.option("ctele1 x01b1", 2);
        Option* rate = d.option("ctele1 m01 rate", 1);
        // Name sources and the dynamic setting are both made before the model exists, because its
        // constructor is what reads the names.
        for (Option* o : {slot, wide, near, rate}) o->setNameSource(0);
        d.vyn->setDynamicNames(dynamic);
        CanTeleChannelModel channel(1, *d.vyn);
        ASSERT_NE(channel.message(1), nullptr) << dynamic;
        const CanTeleMessage& m = *channel.message(1);
        EXPECT_EQ(m.item(1), slot) << dynamic;
        EXPECT_EQ(m.item(2), wide) << dynamic;
        EXPECT_EQ(m.item(0), nullptr) << dynamic;
        EXPECT_EQ(m.rateObject(), rate) << dynamic;
    }
}

TEST(CanTeleChannelModel, OnlyTheExactNamesOfAMessageTakeItsRoles) {
    // Each case: a message number, one option name, and the role it must
    // take in that message ("" for none: a near miss takes no role).
    struct Case {
        int message;
        const char* name;
        const char* role;
    };
    // The spellings differ by role. The identifier flag accepts "id1 ext" and "id01 ext" but not
    // "id001 ext"; "extended" takes the two-digit number, so "extended1" is refused; "rate1" takes
    // the number without a leading zero, while "m01 rate" needs it. Byte orders run from 1 to 8,
    // and trailing characters, even a space, spoil a match.
    const Case cases[] = {
        {1, "ctele1 id1 ext", "extended"},     {1, "ctele1 ID01 EXT", "extended"},
        {1, "ctele1 extended01", "extended"},  {12, "ctele1 id12 ext", "extended"},
        {12, "ctele1 Extended12", "extended"}, {1, "ctele1 id001 ext", ""},
        {1, "ctele1 id1 ext2", ""},            {1, "ctele1 extended1", ""},
        {1, "ctele1 extended001", ""},         {1, "ctele1 id1ext", ""},
        {1, "ctele1 rate1", "rate"},           {1, "ctele1 rate01", ""},
        {12, "ctele1 Rate12", "rate"},         {1, "ctele1 m01 rate", "rate"},
        {1, "ctele1 m01 rate2", ""},           {1, "ctele1 m1 rate", ""},
        {1, "ctele1 m01 bytes", "bytes"},      {1, "ctele1 m01 bytes ", ""},
        {1, "ctele1 m01 disable", "disable"},  {1, "ctele1 m01disable", ""},
        {1, "ctele1 m01.8 bigend", "order8"},  {1, "ctele1 m01.9 bigend", ""},
        {1, "ctele1 m01.0 lsb", ""},           {1, "ctele1 m01.4 LSB", "order4"},
        {1, "ctele1 m01.4 lsb1", ""},          {1, "ctele1 m02 rate", ""},
        {1, "ctele2 m01 rate", ""},            {2, "ctele1 m01 rate", ""},
    };
    for (const Case& c : cases) {
        Definition d;
        // Pads the number to two digits as slot names need, "m01" or "m12". The slot makes the
        // message exist, so the pointer taken below is not null.
        const std::string slot = "ctele1 m" + std::string(c.message < 10 ? "0" : "") + std::to_string(c.message) + "b1";
        d.option(slot.c_str());
        Option* o = d.option(c.name, 1);
        CanTeleChannelModel channel(1, *d.vyn);
        const CanTeleMessage& m = *channel.message(c.message);
        // Copied into a string so that == compares the text; on the plain pointers it would
        // compare addresses.
        const std::string role = c.role;
        // All roles are checked for each name, not just the expected one, so an option that takes
        // a second role by mistake is caught too.
        EXPECT_EQ(m.extendedObject(), role == "extended" ? o : nullptr) << c.name;
        EXPECT_EQ(m.rateObject(), role == "rate" ? o : nullptr) << c.name;
        EXPECT_EQ(m.byteCountObject(), role == "bytes" ? o : nullptr) << c.name;
        EXPECT_EQ(m.disableObject(), role == "disable" ? o : nullptr) << c.name;
        for (int b = 1; b <= CanTeleMessage::kByteOrderBytes; ++b)
            EXPECT_EQ(m.byteOrderOption(b - 1), role == "order" + std::to_string(b) ? o : nullptr)
                << c.name << " " << b;
    }
}

TEST(CanTeleChannelModel, TheExtendedRateAndByteOrderOptionsAreFoundByTheirNames) {
    struct Case {
        std::vector<const char*> extra;
        const char *extended, *rate;
    };
    // When several spellings are present, "id1 ext" comes before "extended01", and that before
    // "id01 ext". For the rate, "m01 rate" comes before "rate1". The options are listed in another
    // order than the preference, which shows that the spelling decides and not the position.
    const Case cases[] = {
        {{"ctele1 id01 ext", "ctele1 Extended01", "ctele1 id1 ext"}, "ctele1 id1 ext", nullptr},
        {{"ctele1 id01 ext", "ctele1 extended01", "ctele1 rate1"}, "ctele1 extended01", "ctele1 rate1"},
        {{"ctele1 id01 ext", "ctele1 rate1", "ctele1 m01 rate"}, "ctele1 id01 ext", "ctele1 m01 rate"},
    };
    for (const Case& c : cases) {
        Definition d;
        d.option("ctele1 m01b1");
        for (const char* name : c.extra) d.option(name, 1);
        CanTeleChannelModel channel(1, *d.vyn);
        const CanTeleMessage& m = *channel.message(1);
        EXPECT_EQ(m.extendedObject() ? vorn::toStdString(m.extendedObject()->name()) : "", c.extended ? c.extended : "");
        EXPECT_EQ(m.rateObject() ? vorn::toStdString(m.rateObject()->name()) : "", c.rate ? c.rate : "");
        EXPECT_FALSE(m.hasByteOrder());
    }

    Definition d;
    d.option("ctele1 m01b1");
    Option* lsb3 = d.option("ctele1 m01.3 lsb", 1);
    // Byte 3 has both spellings, with 1 in this option and 0 in the lsb one. isLsb(2) therefore
    // comes out true just because this option is the one being read.
    Option* big3 = d.option("ctele1 m01.3 bigend", 1, 1);
    Option* lsb5 = d.option("ctele1 m01.5 lsb", 1);
    CanTeleChannelModel channel(1, *d.vyn);
    CanTeleMessage& m = *channel.message(1);
    ASSERT_TRUE(m.hasByteOrder());
    EXPECT_EQ(m.byteOrderOption(2), big3) << "bigend is looked up first";
    EXPECT_EQ(m.byteOrderOption(4), lsb5);
    EXPECT_EQ(m.byteOrderOption(0), nullptr);
    EXPECT_TRUE(m.isLsb(2));
    // Writes 1 to the option of byte 5, the single one it has, and the message reads it back at
    // once.
    m.setLsb(4, true);
    EXPECT_EQ(d.raw(lsb5), 1u);
    EXPECT_TRUE(m.isLsb(4));
    EXPECT_FALSE(m.isLsb(0));
    m.setLsb(0, true);  // no option: nothing to write
    EXPECT_FALSE(m.isLsb(0));
    // The lsb option of byte 3 stays untouched, since the bigend option took its place.
    EXPECT_EQ(d.raw(lsb3), 0u);
}

TEST(CanTeleChannelModel, AMessageCopiedAsXmlPastesIntoAnotherWithItsIdentifierSlotsAndSettings) {
    Definition d;
    // Two channels share an address and size, so one slot code stands for both, and the copied
    // text has to list both names.
    d.channel("rpm", 0x100, 2);
    d.channel("rpm copy", 0x100, 2);
    // Gives a message its identifier, slots 0 and 2, byte count, rate and the order of byte 3.
    // Numbers stay below 10, as the leading zero is part of the text.
    auto message = [&](int n, uint64_t id, uint64_t w1, uint64_t b3, uint64_t bytes, uint64_t rate, uint64_t lsb3) {
        const std::string m = "ctele1 m0" + std::to_string(n);
        d.option(("ctele1 id0" + std::to_string(n)).c_str(), 2, id);
        d.option((m + "w1").c_str(), 2, w1);
        d.option((m + "b3").c_str(), 2, b3);
        d.option((m + " bytes").c_str(), 1, bytes);
        d.option((m + " rate").c_str(), 2, rate);
        d.option((m + ".3 lsb").c_str(), 1, lsb3);
    };
    message(1, 0x123u << 5, code16(0x100, 2), 0x7F42, 3, 50, 1);
    // Each value differs from the source message, so none can look right after the paste without
    // having been written.
    message(2, 0x055u << 5, 0, 0, 8, 10, 0);
    CanTeleChannelModel channel(1, *d.vyn);
    CanTeleMessage& source = *channel.message(1);
    CanTeleMessage& target = *channel.message(2);

    const String xml = source.toXml();
    const std::string text = vorn::toStdString(xml);
    EXPECT_NE(text.find("<ctele_msg"), std::string::npos) << text;
    // The text holds the identifier, 0x123 = 291, and not the shifted register value 0x2460.
    EXPECT_NE(text.find("canid=\"291\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"rpm\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"rpm copy\""), std::string::npos) << text;
    // 0x7F42 is 32578 in decimal; raw codes are written in base 10.
    EXPECT_NE(text.find("raw=\"32578\""), std::string::npos) << "the fixed byte 0x7F42: " << text;

    ASSERT_TRUE(target.fromXml(xml));
    EXPECT_EQ(target.identifier(), 0x123u);
    EXPECT_EQ(target.byteCount(), 3);
    EXPECT_EQ(target.rawAt(0), code16(0x100, 2));
    EXPECT_EQ(target.rawAt(2), 0x7F42u);
    EXPECT_TRUE(target.isLsb(2));
    EXPECT_EQ(d.raw(static_cast<Option*>(target.rateObject())), 50u);
    // Holds across message numbers 1 and 2, so the text must not contain the number of the message
    // it came from.
    EXPECT_EQ(target.toXml(), xml) << "the copy reads back as the original";
}

// A refused paste must leave no partial result: the text is judged as a whole before anything is
// written. Comparing the XML before and after covers identifier, slots and settings at once.
TEST(CanTeleChannelModel, APasteWithoutAMessageOrThatDoesNotParseChangesNothing) {
    Definition d;
    d.option("ctele1 id01", 2, 0x2460);
    d.option("ctele1 m01b1", 2, 0x7F01);
    d.option("ctele1 m01 bytes", 1, 8);
    CanTeleChannelModel channel(1, *d.vyn);
    CanTeleMessage& m = *channel.message(1);
    const String before = m.toXml();
    // Nested past the reader's depth limit.
    std::string deep;
    for (int i = 0; i < 1200; ++i) deep += "<ctele_msg>";
    for (int i = 0; i < 1200; ++i) deep += "</ctele_msg>";
    // The cut-off text contains a complete slot element, so code that applied slots while still
    // reading would change the message before noticing the missing end tag. The count "two" is
    // well-formed XML but not a number, and it refuses the paste as well.
    const char* const pastes[] = {
        "",
        "plain words",
        "<other bytes=\"2\"><slot idx=\"0\" raw=\"1\"/></other>",
        "<ctele_msg bytes=\"2\"><slot idx=\"0\" raw=\"1\"/>",  // cut short
        "<ctele_msg bytes=\"two\"/>",
        deep.c_str(),
    };
    for (const char* paste : pastes) {
        EXPECT_FALSE(m.fromXml(String::FromUTF8(paste))) << paste;
        EXPECT_EQ(m.toXml(), before) << paste;
    }
    // A negative slot index is passed over.
    EXPECT_TRUE(m.fromXml(String("<ctele_msg><slot idx=\"-1\" raw=\"5\"/></ctele_msg>")));
    // Returning true means that a message was read, not that something changed: this one has a
    // single slot, which is skipped, and gives neither byte count nor identifier.
    EXPECT_EQ(m.toXml(), before);
}

TEST(CanTeleChannelModel, TheSetupOfASessionReadsTheDefinitionsChannels) {
    Definition d;
    vorncom::Ecu ecu;
    // A session without a definition is a valid question and answers false.
    EXPECT_FALSE(HasCanTelemetry(&ecu));
    d.option("ctele1 m01b1");
    d.option("ctele2 m01b1");
    ecu.setVyn(d.vyn.get());
    // Takes the definition from the session, so setVyn has to come before it.
    const TelemetrySetup setup = TelemetrySetup::build(&ecu);
    ASSERT_EQ(setup.channels.size(), 2u);
    EXPECT_EQ(setup.channels[1]->number(), 2);
    EXPECT_TRUE(HasCanTelemetry(&ecu));

    // Edits go through the session's calibration, not the definition's.
    Option* id = d.option("ctele1 id01", 2, 0);
    // A second calibration for the same definition, so a write that goes to the wrong one shows up
    // as a difference between the two.
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> session(new vorncom::test::MemoryCalibration(d.vyn.get()));
    ecu.setCalibration(session.get());
    const TelemetrySetup bound = TelemetrySetup::build(&ecu);
    ASSERT_TRUE(bound.channels[0]->messages()[0]->setIdentifier(0x123));
    // The identifier is stored shifted, 0x123 << 5 = 0x2460, in the session's calibration.
    EXPECT_EQ(id->getRaw(vorncom::SiteIndex::empty(), nullptr, session.get()).payload(), 0x123u << 5);
    EXPECT_EQ(d.raw(id), 0u) << "the definition's own calibration is left alone";
    EXPECT_EQ(bound.channels[0]->messages()[0]->identifier(), 0x123u);
    // Detaches calibration and definition while both still exist. The session was declared before
    // the calibration pointer and so outlives it at the end of the test.
    ecu.setCalibration(nullptr);
    ecu.setVyn(nullptr);
}

TEST(CanTeleChannelModel, DetailRowsNameTheBytesGainsAndMasksOfTheirValues) {
    Definition d;
    auto* rpm = d.channel("rpm", 0x100, 2);
    // The mask appears as text in the row and has no part in the width or the gain.
    rpm->setMask(0x0FF0);
    d.channel("rpm alias", 0x100, 2);
    auto* tps = d.channel("tps", 0x110, 1);
    d.option("ctele1 m01b1");
    CanTeleChannelModel channel(1, *d.vyn);

    struct Case {
        const vorncom::MetaObject* object;
        int width, slot;
        TeleInfoRow::Kind kind;
        int shown;
        const char* gain;
        bool star;
        const char* mask;
    };
    // For a one-byte value the even slots are the upper half of a word and the odd ones the lower:
    // slot 4 is shown as byte 5 with gain 256, slot 3 as byte 4 with gain 1. A full word is
    // numbered in words, so slot 4 becomes 4/2+1 = 3. The star marks rpm at width 1, a 2-byte
    // value of which one byte fits.
    const Case cases[] = {
        {tps, 1, 4, TeleInfoRow::Byte, 5, "8 x 256 (msb)", false, "-"},
        {tps, 1, 3, TeleInfoRow::Byte, 4, "8 x 1 (lsb)", false, "-"},
        {rpm, 2, 4, TeleInfoRow::Word, 3, "16 Bit", false, "0x0FF0"},
        {rpm, 1, 2, TeleInfoRow::Byte, 3, "8 x 256 (msb)", true, "0x0FF0"},
    };
    for (const Case& c : cases) {
        const TeleInfoRow row = channel.channelRow(*c.object, c.width, c.slot);
        const std::string what = vorn::toStdString(c.object->name()) + " at " + std::to_string(c.slot);
        EXPECT_EQ(row.kind, c.kind) << what;
        EXPECT_EQ(row.byteIndex, c.shown) << what;
        // Checked with ASSERT because cells up to index 8 are read right after it.
        ASSERT_EQ(row.cells.size(), 10u) << what;
        EXPECT_EQ(row.cells[0], c.object->name()) << what;
        EXPECT_EQ(row.cells[2], String(c.gain)) << what;
        EXPECT_EQ(row.cells[7], String("No")) << what;
        EXPECT_EQ(row.cells[8], String(c.mask)) << what;
        EXPECT_EQ(row.mostSignificant, c.star) << what << ": a value cut to the slot";
    }
    // The other channel at rpm's address follows as a further row.
    const TeleInfoRow word = channel.channelRow(*rpm, 2, 0);
    // The further row carries no rows of its own. Otherwise two channels at one address would list
    // each other without end.
    ASSERT_EQ(word.subRows.size(), 1u);
    EXPECT_EQ(word.subRows[0].cells[0], String("rpm alias"));
    EXPECT_TRUE(word.subRows[0].subRows.empty());

    // The upper half 0x7F makes the value a fixed byte, shown by its lower half 0x0A. Another code
    // is shown in full as a channel address.
    EXPECT_EQ(channel.fixedValueRow(0x7F0A, 1, 0).cells[0], String("Fixed 0x0A"));
    EXPECT_EQ(channel.fixedValueRow(0x2180, 2, 2).cells[0], String("Channel 0x2180"));
    EXPECT_EQ(channel.emptyRow(6).cells[0], String("EMPTY"));
    // Shown positions count from 1, so slot 6 is byte 7.
    EXPECT_EQ(channel.emptyRow(6).byteIndex, 7);
}

TEST(CanTeleChannelModel, AnEnumeratedValuesEquationIsFollowedByItsTableWithTextsEscaped) {
    Definition d;
    auto* gear = d.channel("gear", 0x120, 1);
    auto* list = new vorncom::Enumeration(d.vyn.get());
    list->addEntry(String("Park"), Var(int32_t(0)));
    list->addEntry(String("<Drive>"), Var(int32_t(1)));
    // The list joins the definition before its index is read, as the channel refers to its
    // enumeration by that index and not by pointer.
    d.vyn->enumerations().append(list);
    gear->setEnumerationIndex(list->vynIndex());
    d.channel("speed", 0x122, 1);
    d.option("ctele1 m01b1");
    CanTeleChannelModel channel(1, *d.vyn);

    // Cell 9 holds the equation, and for an enumerated channel the value table follows it in the
    // same cell.
    const String equation = channel.channelRow(*gear, 1, 0).cells[9];
    // One row for each entry, value first, in the order the entries were added. "<Drive>" has to
    // arrive escaped, or it would be taken for a tag inside the table.
    const String table = "<br/><table>\r\n<tr>\r\n<td>0</td><td>Park</td></tr>\r\n"
                         "<tr>\r\n<td>1</td><td>&lt;Drive&gt;</td></tr>\r\n</table>\r\n";
    ASSERT_TRUE(equation.EndsWith(table)) << vorn::toStdString(equation);
    EXPECT_FALSE(equation.StartsWith("<br/>")) << "the equation comes first";
    // Without an enumeration the cell is the equation alone.
    EXPECT_EQ(channel.channelRow(*d.vyn->channel(1), 1, 0).cells[9].Find("<table>"), wxNOT_FOUND);
}

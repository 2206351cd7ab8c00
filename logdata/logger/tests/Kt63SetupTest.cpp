/*
 * Checks how Kt63Setup turns a base fragment into a finished device document, and the static
 * helpers that compute gear points, sequence words, output names and screen keys. The fixture
 * tests write small fragments into a temporary data folder, let create() list and read them,
 * change public members of the setup, and then call build(), which fills an empty session that the
 * test reads back by item type and value number. The order matters: fragments must be on disk
 * before create(), and choices such as thresholds or screens are made between create() and
 * build(). Problems in a build arrive through errorSignal, so a test connects to it before calling
 * create().
 */
#include "logdata/logger/Kt63Setup.h"
#include "logdata/logger/LoggerSetup.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace yev {
namespace {

using Corvane5::Item;
using vorn::String;

using Entries = std::array<std::vector<Kt63Setup::SequenceEntry>, 7>;

// Kind and index are what reach the sequence word, as kind << 8 | (index & 0xFF): kind 5 with
// index 0x104 gives 0x0504. The name only tells entries apart for the reader.
Kt63Setup::SequenceEntry entry(const char* name, uint8_t kind, uint32_t index) { return {String(name), kind, index}; }

// Each gear holds its value up to the midpoint to the next raw reading, and the next gear starts
// one count later. With 100 and 200 the midpoint is 150, giving {150, 1} and {151, 2}, so no
// in-between gear spans more than a single count. The first point is stretched down to 0 and the
// last up to 65535, which covers the full 16-bit range.
TEST(Kt63SetupTest, GearFunctionPoints) {
    // The index is the gear number, with neutral at 0. Entries 7 and 8 stay unused here, and their
    // zero readings must not add points.
    std::array<uint32_t, 9> raw{};
    std::array<bool, 9> used{};
    for (int gear = 1; gear <= 6; ++gear) {
        raw[size_t(gear)] = uint32_t(gear) * 100;
        used[size_t(gear)] = true;
    }
    using Points = std::vector<std::pair<uint32_t, double>>;
    EXPECT_EQ(Kt63Setup::gearPoints(raw, used),
              (Points{{0, 1}, {150, 1}, {151, 2}, {250, 2}, {251, 3}, {350, 3}, {351, 4}, {450, 4}, {451, 5},
                      {550, 5}, {551, 6}, {65535, 6}}));
    // Neutral above sixth gear: first and last gears differ by one.
    raw[0] = 700;
    used[0] = true;
    const Points withNeutral = Kt63Setup::gearPoints(raw, used);
    // Guards the size() - 2 index below, which would wrap around on a shorter list.
    ASSERT_GE(withNeutral.size(), 2u);
    EXPECT_EQ(withNeutral[withNeutral.size() - 2], (std::pair<uint32_t, double>{750, 1}));
    EXPECT_EQ(withNeutral.back(), (std::pair<uint32_t, double>{65535, 1}));
    // The raw readings are still filled in here; with no gear marked used, they yield no points at
    // all.
    EXPECT_TRUE(Kt63Setup::gearPoints(raw, std::array<bool, 9>{}).empty());
}

TEST(Kt63SetupTest, SequenceFillsTenSlots) {
    // Without entries each of the ten slots still writes its end word 0x00FF, and 0xFFFF closes
    // the table, so the shortest sequence is eleven words.
    Entries none;
    std::vector<uint16_t> empty;
    for (int i = 0; i < 10; ++i) empty.push_back(0x00FF);
    empty.push_back(0xFFFF);
    EXPECT_EQ(Kt63Setup::sequenceWords(none), empty);

    // One entry per group shows how often each group comes round: group 3 is in all ten slots,
    // group 4 in the first, third, fifth, seventh and ninth, group 5 in the first and sixth, and
    // group 6 in the first only. Within a slot the groups keep their ascending order.
    Entries one;
    one[0].push_back(entry("fast", 1, 9));  // groups 0 to 2 take no slot
    one[3].push_back(entry("a", 0, 1));
    one[4].push_back(entry("b", 0, 2));
    one[5].push_back(entry("c", 0, 3));
    one[6].push_back(entry("d", 5, 0x104));  // the index keeps its low byte
    const uint16_t a = 1, b = 2, c = 3, d = 0x0504, end = 0x00FF;
    EXPECT_EQ(Kt63Setup::sequenceWords(one),
              (std::vector<uint16_t>{a, b, c, d, end, a, end, a, b, end, a, end, a, b, end, a, c, end, a, b, end, a, end,
                                     a, b, end, a, end, 0xFFFF}));

    // Group 4 splits first n/2 + 1 even, the rest odd; group 5 in five
    // parts, the first longer.
    Entries many;
    // Three entries in group 4 split as 3/2 + 1 = 2 and 1, so slot one takes 0x400 and 0x401 and
    // slot two takes 0x402. Six entries in group 5 split as 2, 1, 1, 1, 1, so slot one takes 0x500
    // and 0x501 and slot two takes 0x502. The nine words compared reach just into slot three,
    // where group 4 starts over with 0x400.
    for (uint32_t i = 0; i < 3; ++i) many[4].push_back(entry("g4", 4, i));
    for (uint32_t i = 0; i < 6; ++i) many[5].push_back(entry("g5", 5, i));
    const std::vector<uint16_t> words = Kt63Setup::sequenceWords(many);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 9),
              (std::vector<uint16_t>{0x400, 0x401, 0x500, 0x501, end, 0x402, 0x502, end, 0x400}));
}

// The qualifier is the trimmed text in the parentheses, and a missing closing parenthesis is
// tolerated. A leading "min" or "max" in either case is cut from the base name but kept in the
// display name, and sets minMax to 1 or 2. An output is logged exactly when its qualifier is not
// empty, so plain "rpm" is not.
TEST(Kt63SetupTest, UserOutputNamesSplitIntoTheirParts) {
    const struct {
        const char* name;
        const char* display;
        const char* base;
        const char* qualifier;
        int minMax;
    } cases[] = {
        {"max oil temp (ecu)", "max oil temp", "oil temp", "ecu", 2},
        {"Min Boost ( kt63 )", "Min Boost", "Boost", "kt63", 1},
        {"rpm", "rpm", "rpm", "", 0},
        {"speed (front", "speed", "speed", "front", 0},
    };
    for (const auto& c : cases) {
        const Kt63UserOutput user = Kt63UserOutput::fromName(String(c.name), 2);
        EXPECT_EQ(user.displayName, String(c.display)) << c.name;
        EXPECT_EQ(user.baseName, String(c.base)) << c.name;
        EXPECT_EQ(user.qualifier, String(c.qualifier)) << c.name;
        EXPECT_EQ(user.minMax, c.minMax) << c.name;
        EXPECT_EQ(user.logged, c.qualifier[0] != '\0') << c.name;
    }
}

// Fragments written into a temporary data folder.
class Kt63FragmentTest : public ::testing::Test {
protected:
    // The variable has to be set before appFolder() is asked, since baseFolder is derived from its
    // answer; the other way round the fragments would be written outside the temporary folder.
    void SetUp() override {
        environment.set("XDG_DATA_HOME", data.str());
        baseFolder = vorn::toFsPath(vorn::appFolder(3, false)) / "setup/kt63frags/kt63";
        std::filesystem::create_directories(baseFolder);
    }

    static Item named(const Item& parent, uint16_t tid, const char* name) {
        Item item = parent.appendChild(tid);
        item.setUtf16(1002, String(name));
        return item;
    }
    // The link item and the reference carry the same number, ref, which is what ties them
    // together. An output with two inputs therefore needs two different numbers, as the rungs in
    // OutputsThatFeedEachOtherStillBuild use 1 and 2.
    static void input(Item& output, uint16_t ref, const Item& target) {
        Item link = output.appendChild(112);
        link.setValue<uint16_t>(1052, ref);
        output.createReference(ref, 1002, target);
    }

    // A base fragment: screen 0 with "LOGGER", two optional screens, an
    // alarm, a shared CAN source and a serial source behind three outputs.
    std::filesystem::path writeBase(const char* file, bool serialNumbered = true) {
        // Items are handles into the document, so values set through a copy or through the
        // temporary returned by appendChild() still end up in the saved file.
        Corvane5::LegacySession document;
        Item device = document.root().appendChild(23);
        Item screen0 = device.appendChild(105);
        screen0.setValue<uint16_t>(1029, 0);
        named(screen0, 109, "LOGGER");
        Item lap = named(device, 105, "Lap");
        lap.setValue<uint16_t>(1029, 130);
        device.appendChild(105).setValue<uint16_t>(1029, 140);
        Item alarm = named(device, 131, "oil temp alarm");
        Item detail = alarm.appendChild(110);
        detail.setValue<uint8_t>(1057, 2);
        detail.setValue<double>(1056, 120.0);
        Item can = named(device, 100, "RPM src");
        can.setValue<uint16_t>(1124, uint16_t(0x123 << 5));
        Item serial = named(device, 100, "Oil src");
        // Left out when serialNumbered is false, which gives build() a serial source it has no
        // identifier for.
        if (serialNumbered) serial.setValue<uint16_t>(1029, 7);
        const auto output = [&](const char* name, const Item& source) {
            Item o = named(device, 107, name);
            o.setValue<uint16_t>(1040, 1);
            input(o, 1, source);
        };
        // Two outputs share one CAN source on purpose: the build has to settle on one rate and one
        // log index for it. They are also written out of alphabetical order, since the listed
        // outputs are expected sorted by name.
        output("rpm (ecu)", can);
        output("water temp (ecu)", can);
        output("oil temp (logger)", serial);
        named(device, 107, "oil temp alarm");
        Item hidden = named(device, 107, "not offered");
        hidden.setValue<uint16_t>(1040, 0);
        Item scalar = named(device, 101, "RPM Scalar (KT63)");
        scalar.setValue<double>(1011, 1.0);
        named(device, 102, "Gear Pos Function");
        const std::filesystem::path path = baseFolder / file;
        EXPECT_EQ(document.save(vorn::fromFsPath(path)), 0);
        return path;
    }

    static Item deviceOf(const Corvane5::LegacySession& session) { return session.root().childAt(23, 0); }
    // Looks at direct children only and returns the first match. A miss gives an empty Item, which
    // tests as false and equals Item(), so a test can also use it to show that something is gone.
    static Item find(const Item& parent, uint16_t tid, const char* name) {
        for (const Item& child : parent.children(tid))
            if (child.getUtf16(1002) == String(name)) return child;
        return Item();
    }

    // Declared before environment, so it is destroyed after it: the folder still exists while the
    // environment object is being torn down.
    vorn::testing_support::TempFolder data{"calvix-kt63"};
    vorn::testing_support::ScopedEnvironment environment;
    std::filesystem::path baseFolder;
};

TEST_F(Kt63FragmentTest, WithoutABaseFragmentTheBuildFails) {
    // Files that do not open or lack the device item are not fragments.
    std::ofstream(baseFolder / "garbage.kt63df") << "not a document";
    {
        // A document that opens properly but holds item 9 at its root instead of the device item
        // 23.
        Corvane5::LegacySession document;
        document.root().appendChild(9);
        ASSERT_EQ(document.save(vorn::fromFsPath(baseFolder / "nodevice.kt63df")), 0);
    }
    Kt63Setup setup;
    std::vector<String> errors;
    vorn::SignalConnection c = setup.errorSignal.connect([&](const String& e) { errors.push_back(e); });
    setup.create();
    EXPECT_TRUE(setup.baseFragments.empty());
    Corvane5::LegacySession session;
    // Finding no fragment raises nothing by itself; the single message comes from build(), which
    // also returns false.
    EXPECT_FALSE(setup.build(session));
    EXPECT_EQ(errors, std::vector<String>{String("No base KT63 fragment")});

    // A type 23 set-up reports it on save.
    LoggerSetupStu logger;
    logger.createForType(23);
    ASSERT_NE(logger.kt63Setup(), nullptr);
    EXPECT_FALSE(logger.save(vorn::fromNativePath(data.file("device.kt63"))));
}

TEST_F(Kt63FragmentTest, TheNewestBaseIsTheFirstOfEqualTimes) {
    const auto a = writeBase("a.kt63df");
    const auto b = writeBase("b.kt63df");
    const auto when = std::filesystem::last_write_time(a);
    // b was written after a and could carry a later time, so the times are made equal to leave
    // list order as the only difference. A later fragment wins only with a strictly newer time.
    std::filesystem::last_write_time(b, when);
    Kt63Setup setup;
    setup.create();
    ASSERT_EQ(setup.baseFragments.size(), 2u);
    EXPECT_EQ(setup.base().name, String("a"));
    std::filesystem::last_write_time(b, when + std::chrono::seconds(10));
    // A fresh setup is needed to list the folder again, as the first one took its times before b
    // was changed.
    Kt63Setup newer;
    newer.create();
    EXPECT_EQ(newer.base().name, String("b"));
}

TEST_F(Kt63FragmentTest, BuildsTheDeviceDocument) {
    writeBase("base.kt63df");
    // A comms fragment is listed by the name its item 9 carries.
    const auto serialFolder = baseFolder.parent_path() / "comms/serial";
    std::filesystem::create_directories(serialFolder);
    {
        Corvane5::LegacySession comms;
        named(comms.root(), 9, "RS232 GPS");
        ASSERT_EQ(comms.save(vorn::fromFsPath(serialFolder / "gps.kt63cf")), 0);
        Corvane5::LegacySession unnamed;
        // An item 9 with no name: this file opens, yet it is not listed, which is why one serial
        // fragment is expected.
        unnamed.root().appendChild(9);
        ASSERT_EQ(unnamed.save(vorn::fromFsPath(serialFolder / "unnamed.kt63cf")), 0);
    }

    Kt63Setup setup;
    std::vector<String> errors;
    vorn::SignalConnection c = setup.errorSignal.connect([&](const String& e) { errors.push_back(e); });
    setup.create();
    ASSERT_TRUE(setup.hasBaseDocument());
    ASSERT_EQ(setup.serialFragments.size(), 1u);
    EXPECT_EQ(setup.serialFragments[0].name, String("RS232 GPS"));
    ASSERT_EQ(setup.templateScreens.size(), 2u);
    EXPECT_EQ(setup.templateScreens[0].name, String("Lap"));
    // This screen has no name in the fragment, so its number 140 supplies one.
    EXPECT_EQ(setup.templateScreens[1].name, String("Screen 140"));
    ASSERT_EQ(setup.alarms.size(), 1u);
    EXPECT_EQ(setup.alarms[0].kind, 2);
    EXPECT_EQ(setup.alarmThresholds[String("oil temp alarm")], 120.0);
    ASSERT_EQ(setup.outputs.size(), 3u);
    EXPECT_EQ(setup.outputs[0].name, String("oil temp (logger)"));
    ASSERT_EQ(setup.outputs[1].inputs.size(), 1u);
    EXPECT_EQ(setup.outputs[1].inputs[0].name, String("RPM src"));
    EXPECT_EQ(setup.outputs[1].inputs[0].serialId, -1);
    ASSERT_EQ(setup.userOutputs.size(), 3u);
    EXPECT_TRUE(setup.userOutputs[1].primary);

    setup.setAlarmThreshold(String("oil temp alarm"), 130.0);
    // Selecting 140 drops the "Lap" screen with number 130, and the kept screen is renumbered from
    // 140 to 1.
    setup.selectedScreens = {140};
    setup.gearRaw = {0, 100, 200, 300, 400, 500, 600, 0, 0};
    setup.userText = String("car 7");
    Corvane5::LegacySession session;
    ASSERT_TRUE(setup.build(session));
    EXPECT_TRUE(errors.empty());
    const Item device = deviceOf(session);
    ASSERT_TRUE(device);

    // The chosen optional screen is screen 1, the other is gone; the
    // Diagnostics page of the three logged outputs follows as screen 2.
    std::vector<int> numbers;
    for (const Item& screen : device.children(105)) numbers.push_back(screen.getValue<uint16_t>(1029, uint16_t(0)));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));

    // The shared CAN source takes the faster rate and one log index.
    const Item can = find(device, 100, "RPM src");
    // The fallback 99 keeps a missing value from passing as a real one, above all where 0 is
    // expected. A lower number is a faster rate: "rpm" asks for 4 and "water temp" for 6, so their
    // shared source gets 4 while the output keeps its own 6. Both logged outputs point at log
    // index 0, the source's one place in the log.
    EXPECT_EQ(can.getValue<uint8_t>(1050, uint8_t(99)), 4);
    EXPECT_EQ(can.getValue<uint8_t>(6006, uint8_t(99)), 0);
    EXPECT_EQ(find(device, 107, "water temp (ecu)").getValue<uint8_t>(1050, uint8_t(99)), 6);
    EXPECT_EQ(find(device, 107, "water temp (ecu)").getValue<uint8_t>(6006, uint8_t(99)), 0);
    EXPECT_EQ(find(device, 107, "rpm (ecu)").getValue<uint8_t>(1104, uint8_t(99)), 1);
    EXPECT_EQ(find(device, 107, "not offered").getValue<uint8_t>(1104, uint8_t(99)), 0);

    // The logging sequence on the LOGGER element: the CAN source in group 4
    // and 6, the serial source (identifier 7) in group 6.
    const Item logger = find(device.childAt(105, 0), 109, "LOGGER");
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger.getValue<uint16_t>(1019, uint16_t(0)), 30);
    EXPECT_EQ(logger.getValue<uint8_t>(6013, uint8_t(0)), 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(logger.getData(bytes));
    std::vector<uint16_t> words;
    // The words are stored low byte first.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
    const uint16_t end = 0x00FF;
    // 0x300 is the CAN source with kind 3 and index 0, 0x507 the serial source with kind 5 and
    // identifier 7. Group 4 puts 0x300 in slots one, three, five, seven and nine. Group 6 spreads
    // its two entries over successive slots, so slot one holds 0x300 a second time and slot two
    // holds 0x507. The remaining slots are bare end words.
    EXPECT_EQ(words, (std::vector<uint16_t>{0x300, 0x300, end, 0x507, end, 0x300, end, end, 0x300, end, end, 0x300,
                                            end, end, 0x300, end, end, 0xFFFF}));

    // Thresholds, scalars, gear points, the summary and the free text.
    const Item alarm = find(device, 131, "oil temp alarm");
    EXPECT_EQ(alarm.childAt(110, 0).getValue<double>(1056, 0.0), 130.0);
    // The alarm's output reads the primary output of the name before "alarm".
    const Item alarmOutput = find(device, 107, "oil temp alarm");
    // The fragment gives this output no input, so both the reference and its link item come from
    // build().
    EXPECT_EQ(alarmOutput.reference(1).getUtf16(1002), String("oil temp (logger)"));
    EXPECT_EQ(alarmOutput.childAt(112, 0).getValue<uint16_t>(1052, uint16_t(0)), 1);
    EXPECT_EQ(find(device, 105, "Lap"), Item());
    EXPECT_EQ(find(device, 101, "RPM Scalar (KT63)").getValue<double>(1011, 0.0), 30.0);
    // Each gear position takes two points. The six gears in GearFunctionPoints give 12, and the 14
    // here fit seven positions, with the neutral reading of 0 at index 0 included.
    EXPECT_EQ(find(device, 102, "Gear Pos Function").childCount(108), 14);
    // The summary item names the base fragment used and carries packed data beside it.
    const Item record = session.root().childAt(226, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record.childAt(226, 0).getUtf16(1002), String("base"));
    std::vector<uint8_t> packed;
    EXPECT_TRUE(record.childAt(226, 0).getData(packed));
    EXPECT_FALSE(packed.empty());
    EXPECT_TRUE(record.childAt(178, 0));
    EXPECT_EQ(session.root().childAt(138, 0).getUtf16(1135), String("car 7"));
}

TEST_F(Kt63FragmentTest, ASerialSourceWithoutItsNumberIsReported) {
    writeBase("base.kt63df", false);
    Kt63Setup setup;
    std::vector<String> errors;
    vorn::SignalConnection c = setup.errorSignal.connect([&](const String& e) { errors.push_back(e); });
    setup.create();
    Corvane5::LegacySession session;
    // The missing number is reported but does not stop the build, unlike a missing base fragment.
    ASSERT_TRUE(setup.build(session));
    EXPECT_EQ(errors, std::vector<String>{String("Failed to get serial IDNUM")});
}

TEST_F(Kt63FragmentTest, OutputsThatFeedEachOtherStillBuild) {
    // Two outputs inputs of each other, and a ladder of outputs that each
    // take the next one twice: the walks end and every source is placed.
    Corvane5::LegacySession document;
    Item device = document.root().appendChild(23);
    Item screen0 = device.appendChild(105);
    screen0.setValue<uint16_t>(1029, 0);
    named(screen0, 109, "LOGGER");
    Item a = named(device, 107, "loop a (x)");
    Item b = named(device, 107, "loop b (x)");
    a.setValue<uint16_t>(1040, 1);
    b.setValue<uint16_t>(1040, 1);
    input(a, 1, b);
    input(b, 1, a);
    Item source = named(device, 100, "src");
    source.setValue<uint16_t>(1124, uint16_t(0x10 << 5));
    Item next = source;
    // Each rung takes the one before it twice, so there are 2^40 paths from the last rung down to
    // the source. A walk that followed each path would not finish in practice; the build has to
    // remember which items it has already visited. The rungs have no value 1040, so they are not
    // among the three listed outputs.
    for (int i = 0; i < 40; ++i) {
        Item rung = named(device, 107, ("rung " + std::to_string(i)).c_str());
        input(rung, 1, next);
        input(rung, 2, next);
        next = rung;
    }
    Item top = named(device, 107, "top (x)");
    top.setValue<uint16_t>(1040, 1);
    input(top, 1, next);
    ASSERT_EQ(document.save(vorn::fromFsPath(baseFolder / "loops.kt63df")), 0);

    Kt63Setup setup;
    setup.create();
    // Each output of the loop lists the other, which does not list it back.
    ASSERT_EQ(setup.outputs.size(), 3u);
    EXPECT_EQ(setup.outputs[0].name, String("loop a (x)"));
    ASSERT_EQ(setup.outputs[0].inputs.size(), 1u);
    EXPECT_EQ(setup.outputs[0].inputs[0].name, String("loop b (x)"));
    EXPECT_TRUE(setup.outputs[0].inputs[0].inputs.empty());
    Corvane5::LegacySession session;
    ASSERT_TRUE(setup.build(session));
    const Item built = deviceOf(session);
    // The rate reaches the source through all 40 rungs, and the many paths still give it one log
    // index.
    EXPECT_EQ(find(built, 100, "src").getValue<uint8_t>(1050, uint8_t(99)), 5);
    EXPECT_EQ(find(built, 100, "src").getValue<uint8_t>(6006, uint8_t(99)), 0);
}

TEST(Kt63ScreenKeysTest, ShownScreensStepInARingAndNewOnesSkipTheMenuRange) {
    struct Case {
        std::vector<int> screens;
        std::vector<int> next, previous;
        int nextNumber;
    };
    // Targets go by screen number: 3 leads on to 4 and 20 back to 19, while the highest shown
    // screen wraps to 1 and screen 1 wraps back to the highest. A new number is one above the
    // highest in use, except that 10 to 19 are passed over, so 9 is followed by 20. Screen 130 is
    // left out of both: it gets no keys, and the next number is still 1.
    const Case cases[] = {
        {{1, 2, 3, 20}, {2, 3, 4, 1}, {20, 1, 2, 19}, 21},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9, 1}, {9, 1, 2, 3, 4, 5, 6, 7, 8}, 20},
        {{9, 20}, {10, 1}, {8, 19}, 21},
        {{0, 1}, {0, 1}, {0, 1}, 2},  // screen 0 keeps no keys
        {{0, 130}, {0, 0}, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.screens));
        Corvane5::Session session;
        Item device = session.root().appendChild(23);
        for (int number : c.screens) device.appendChild(105).setValue<uint16_t>(1029, uint16_t(number));
        EXPECT_EQ(Kt63Setup::nextScreenNumber(device), c.nextNumber);
        Kt63Setup::chainScreenKeys(device);
        std::vector<int> next, previous;
        for (const Item& screen : device.children(105)) {
            int n = 0, p = 0;
            for (const Item& key : screen.children(152)) {
                const int target = key.getValue<uint16_t>(1041, uint16_t(0));
                // Value 1139 tells the keys apart, 5 for the next screen and 4 for the previous
                // one. A screen without such a key leaves 0, as the tables expect for screens 0
                // and 130.
                if (key.getValue<uint8_t>(1139, uint8_t(0)) == 5) n = target;
                if (key.getValue<uint8_t>(1139, uint8_t(0)) == 4) p = target;
            }
            next.push_back(n);
            previous.push_back(p);
        }
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(previous, c.previous);
        // Chaining again finds the keys instead of adding more.
        Kt63Setup::chainScreenKeys(device);
        for (const Item& screen : device.children(105)) EXPECT_LE(screen.childCount(152), 2);
    }
}

// Adds a second kind of base fragment to the inherited folder and helpers. Its outputs have no
// inputs and there are no sources, so these tests are about screens, elements and keys rather than
// the logging sequence.
class Kt63ScreensTest : public Kt63FragmentTest {
protected:
    // A base fragment with screen 0, screen 1 holding an "RPM2" dial, shift
    // lights, a "gear1" and an "rpm1" element, and offered outputs of the given names;
    // "rpm (ecu)" has a sensor of maximum 8000.
    void writeScreensBase(const std::vector<std::string>& names) {
        Corvane5::LegacySession document;
        Item device = document.root().appendChild(23);
        device.appendChild(105).setValue<uint16_t>(1029, 0);
        Item screen1 = named(device, 105, "Main");
        screen1.setValue<uint16_t>(1029, 1);
        named(screen1, 109, "RPM2").setValue<uint16_t>(1019, 5);
        Item lights = named(screen1, 109, "RPM");
        lights.setValue<uint16_t>(1019, 8);
        lights.setValue<uint16_t>(1041, 5);
        named(screen1, 109, "gear1");
        named(screen1, 109, "rpm1");
        Item sensor = named(device, 101, "rpm sensor");
        sensor.setValue<double>(1006, 8000.0);
        for (const std::string& name : names) {
            Item o = named(device, 107, name.c_str());
            o.setValue<uint16_t>(1040, 1);
            if (name == "rpm (ecu)") o.createReference(65, 1002, sensor);
        }
        // Not offered, so it stays out of the listed outputs, yet the toggle key on the Min / Max
        // page must still find it by name.
        named(device, 107, "min max toggle").setValue<uint16_t>(1040, 0);
        ASSERT_EQ(document.save(vorn::fromFsPath(baseFolder / "screens.kt63df")), 0);
    }

    static std::vector<std::string> screenNames(const Item& device) {
        std::vector<std::string> names;
        for (const Item& screen : device.children(105))
            names.push_back(vorn::toUtf8(screen.getUtf16(1002)) + "#" +
                            std::to_string(screen.getValue<uint16_t>(1029, uint16_t(0))));
        return names;
    }
    // Kind is the element's value 1019; an element without one counts as kind 0.
    static int countKind(const Item& screen, int kind) {
        int n = 0;
        for (const Item& element : screen.children(109)) n += element.getValue<uint16_t>(1019, uint16_t(0)) == kind;
        return n;
    }
};

TEST_F(Kt63ScreensTest, LoggedOutputsFillDiagnosticsPagesOfTwentyFour) {
    struct Case {
        int outputs;
        std::vector<std::string> screens;
        std::vector<int> values;
    };
    const Case cases[] = {
        {30, {"#0", "Main#1", "Diagnostics 1#2", "Diagnostics 2#3"}, {24, 6}},
        {24, {"#0", "Main#1", "Diagnostics#2"}, {24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        std::vector<std::string> names;
        // A letter and one digit keep alphabetical order equal to numeric order: number 23 becomes
        // "chan c3 (ecu)" and stays the 24th. The "(ecu)" qualifier is what makes each output
        // logged and so shown on a page.
        for (int i = 0; i < c.outputs; ++i) names.push_back("chan " + std::string(1, char('a' + i / 10)) +
                                                             std::to_string(i % 10) + " (ecu)");
        writeScreensBase(names);
        Kt63Setup setup;
        setup.create();
        ASSERT_TRUE(setup.hasBaseDocument());
        Corvane5::LegacySession session;
        ASSERT_TRUE(setup.build(session));
        const Item device = deviceOf(session);
        EXPECT_EQ(screenNames(device), c.screens);
        for (size_t p = 0; p < c.values.size(); ++p) {
            // The generated pages follow the fragment's own two screens, so page p is at position
            // 2 + p. Thirty outputs make pages of 24 and 6; exactly 24 fit on one page, whose
            // title then carries no number.
            const Item page = device.childAt(105, uint32_t(2 + p));
            EXPECT_EQ(countKind(page, 6), c.values[p]);
            // Title, legend, three key letters and a name per value.
            EXPECT_EQ(countKind(page, 7), 2 + 3 + c.values[p]);
            EXPECT_EQ(countKind(page, 14), 2);
            EXPECT_EQ(page.getValue<uint32_t>(10002, 0u), 0x808000u);
        }
        // The last value of a full page sits at the foot of the second column.
        const Item full = device.childAt(105, 2);
        const Item last = find(full, 109, "Value23");
        ASSERT_TRUE(last);
        EXPECT_EQ(last.getValue<uint16_t>(1022, uint16_t(0)), 456);
        EXPECT_EQ(last.getValue<uint16_t>(1023, uint16_t(0)), 248);
        EXPECT_EQ(last.reference(1).getUtf16(1002), String("chan c3 (ecu)"));
        EXPECT_EQ(last.getValue<uint32_t>(10001, 0u), 0x00FF00u);
        // Generated pages chain like the fragment's own.
        const Item keyNext = [&] {
            for (const Item& key : full.children(152))
                if (key.getValue<uint8_t>(1139, uint8_t(0)) == 5) return key;
            return Item();
        }();
        ASSERT_TRUE(keyNext);
        // The first page is screen 2. When it is the only page it is also the highest screen and
        // leads back to 1; otherwise it leads to screen 3, the second page.
        EXPECT_EQ(keyNext.getValue<uint16_t>(1041, uint16_t(0)), c.values.size() == 1 ? 1 : 3);
        std::filesystem::remove(baseFolder / "screens.kt63df");
    }
}

TEST_F(Kt63ScreensTest, ElementsLinkToOutputsAndMinMaxPagesFollow) {
    writeScreensBase({"rpm (ecu)", "max rpm (ecu)", "min rpm (ecu)", "max oil (ecu)"});
    Kt63Setup setup;
    setup.create();
    // These limits are set after create() and before build(), which writes them into the elements:
    // 9000 becomes the dial's maximum and 6000 its value 1045.
    setup.rpmMax = 9000.0;
    setup.shiftStart = 6000.0;
    setup.shiftEnd = 8000.0;
    Corvane5::LegacySession session;
    ASSERT_TRUE(setup.build(session));
    const Item device = deviceOf(session);
    EXPECT_EQ(screenNames(device), (std::vector<std::string>{"#0", "Main#1", "Diagnostics#2", "Min / Max#3"}));

    const Item main = find(device, 105, "Main");
    // The gear indication is off: its element goes.
    EXPECT_FALSE(find(main, 109, "gear1"));
    const Item dial = find(main, 109, "RPM2");
    EXPECT_EQ(dial.getValue<double>(1006, 0.0), 9000.0);
    EXPECT_EQ(dial.getValue<double>(1045, 0.0), 6000.0);
    // Display names are matched exactly: "rpm1" shows rpm, "RPM2" does not.
    EXPECT_FALSE(dial.reference(66));
    EXPECT_EQ(find(main, 109, "rpm1").reference(66).getUtf16(1002), String("rpm (ecu)"));
    const Item lights = find(main, 109, "RPM");
    // The result 500 fits (8000 - 6000) / (5 - 1), the shift range divided over the gaps between
    // the five steps that value 1041 gives these lights.
    EXPECT_EQ(lights.getValue<double>(1046, 0.0), 500.0);

    // The rpm sensor's maximum of 8000 shows whole numbers.
    const Item diagnostics = device.childAt(105, 2);
    EXPECT_EQ(find(diagnostics, 109, "Value0").getUtf16(1016), String("#"));

    // Min and max of rpm have their primary; "max oil" has none.
    const Item minMax = device.childAt(105, 3);
    // "max rpm" and "min rpm" both lead to the base name "rpm", which "rpm (ecu)" provides. "max
    // oil" would need an output with the base name "oil", so it is left off the page.
    EXPECT_EQ(countKind(minMax, 6), 2);
    EXPECT_TRUE(find(minMax, 109, "KeyReset"));
    Item toggle;
    for (const Item& key : minMax.children(152))
        if (key.getValue<uint8_t>(1139, uint8_t(0)) == 2) toggle = key;
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle.getValue<uint8_t>(1138, uint8_t(0)), 17);
    EXPECT_EQ(toggle.reference(66).getUtf16(1002), String("min max toggle"));
    // Screen 0 gets a marker per listed output.
    EXPECT_EQ(countKind(device.childAt(105, 0), 10), 2);
}

}  // namespace
}  // namespace yev

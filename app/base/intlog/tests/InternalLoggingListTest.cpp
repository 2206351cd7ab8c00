// The log list's rows, its clipboard form both ways, clearing duplicates and
// the sort by rate, over the channel of a small definition built in code.

#include "app/base/intlog/InternalLoggingList.h"
#include "app/testsupport/intlog/LoggingSetupFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using intlog::test::LoggingSetupFixture;
using vorncom::EcuComCode;

// Each test gets a fresh bench with three channels whose places the expected codes below rely on:
// RPM is two bytes at 0x100, Load one byte at 0x104 and Lambda four bytes at 0x108. Moving or
// resizing one of them changes the numbers in the clipboard, insert and sort tests.
struct Fixture {
    explicit Fixture(int slots, int type = 0, bool rates = false, const std::vector<uint32_t>& widths = {})
        : bench(slots, type, rates, {}, widths), setup(bench.setup()) {
        bench.addChannel("RPM", 0x100, 2);
        bench.addChannel("Load", 0x104, 1);
        bench.addChannel("Lambda", 0x108, 4);
    }
    void bind(int index, const vorn::String& channel) { bench.bind(index, channel); }
    // Copies the codes out by value, so a list taken before an operation can be compared with one
    // taken after it.
    std::vector<EcuComCode> codes() const {
        std::vector<EcuComCode> out;
        for (int i = 0; i < setup.slotCount(); ++i) out.push_back(*setup.slot(i));
        return out;
    }
    // Has to stay declared before setup: members are initialised in declaration order, and the
    // reference is taken from the bench.
    LoggingSetupFixture bench;
    InternalLoggingChannel& setup;
};

TEST(LogListRows, LabelsFollowTheSlotClasses) {
    struct Case {
        int type;
        int row;
        const char* label;
    } cases[] = {
        {0, 0, "Fast 1"},   {0, 6, "Fast 7"},   {0, 7, "Slow 1"},   {0, 9, "Slow 3"},    {1, 9, "Channel 10"},
        {2, 5, "Fast 6"},   {2, 6, "Medium 1"}, {2, 13, "Medium 8"}, {2, 14, "Slow 1"}, {3, 23, "Fast 24"},
        {3, 24, "Slow 1"},
    };
    // Numbering starts again at 1 in each class, and the type sets where a class begins. Type 2
    // has six fast rows, then eight medium, then slow ones, so row 13 is Medium 8 (13 - 6 + 1) and
    // row 14 is Slow 1. Type 1 counts straight through, row 9 being Channel 10. Thirty slots keep
    // even row 24 inside the list.
    for (const Case& c : cases) {
        Fixture f(30, c.type);
        EXPECT_EQ(intlog::rowLabel(f.setup, c.row), c.label) << "type " << c.type << " row " << c.row;
    }
}

TEST(LogListRows, RateColumnColoursTintWindowTextByClass) {
    Fixture plain(16, 2);
    EXPECT_EQ(intlog::rateColumnTint(plain.setup, 0), intlog::RateColumnTint::Fast);
    EXPECT_EQ(intlog::rateColumnTint(plain.setup, 6), intlog::RateColumnTint::Medium);
    EXPECT_EQ(intlog::rateColumnTint(plain.setup, 14), intlog::RateColumnTint::Slow);
    Fixture linear(4, 1);
    EXPECT_EQ(intlog::rateColumnTint(linear.setup, 3), intlog::RateColumnTint::Rate);
    // With rates switched on, the slot's own rate picks the tint and not its class. Row 0 is
    // labelled Fast 1 in a list of type 0, yet it shows DefaultRate while it holds kDefaultRate,
    // and row 1 shows Rate with its 3.
    Fixture rated(4, 0, true);
    rated.setup.setRateRaw(0, LoggingSetupFixture::kDefaultRate);
    rated.setup.setRateRaw(1, 3);
    EXPECT_EQ(intlog::rateColumnTint(rated.setup, 0), intlog::RateColumnTint::DefaultRate);
    EXPECT_EQ(intlog::rateColumnTint(rated.setup, 1), intlog::RateColumnTint::Rate);

    // 20 % of (10, 20, 30, 255) and 80 % of the tint, truncated.
    const intlog::Rgba text{10, 20, 30, 255};
    // For red this is 0.2 * 10 + 0.8 * 255 = 2 + 204 = 206. The tint adds no green or blue, so a
    // fifth of the text's own is left there, 4 and 6.
    EXPECT_EQ(intlog::tintedColour(text, intlog::RateColumnTint::Fast), (intlog::Rgba{206, 4, 6, 255}));
    EXPECT_EQ(intlog::tintedColour(text, intlog::RateColumnTint::Medium), (intlog::Rgba{190, 74, 6, 255}));
    EXPECT_EQ(intlog::tintedColour(text, intlog::RateColumnTint::Slow), (intlog::Rgba{2, 4, 210, 255}));
    EXPECT_EQ(intlog::tintedColour(text, intlog::RateColumnTint::Rate), (intlog::Rgba{206, 105, 6, 255}));
}

TEST(LogListClipboard, CopyWritesTheLoggedFormInRowOrder) {
    // Slot 2 is two bytes wide, the one form that holds a literal (one
    // byte, without sign).
    Fixture f(6, 0, true, {4, 4, 2});
    f.bind(0, "RPM");
    f.setup.setRateRaw(0, 5);
    // In the second argument the low bits hold the size code, 0x40 marks a literal, 0x20 swapped
    // bytes, 0x10 signed and 0x08 float. The codes in the later tests are put together from the
    // same bits.
    f.setup.setSlotCode(2, EcuComCode(7, 0x40 | 1));                 // a one-byte literal 7
    f.setup.setSlotCode(3, EcuComCode(0x4000, 0x20 | 0x08 | 4));     // unnamed swapped float
    f.setup.setRateRaw(3, 2);
    // The rows are given out of order and row 3 twice; the copy still lists each row once, in
    // ascending order. Row 1 is empty and becomes null, which keeps the rows after it at their
    // distance when they are pasted.
    const intlog::LogListCopy copy = intlog::copyRows(f.setup, {3, 1, 0, 2, 3});
    // Row 3 has no name key because no channel is bound to it. Addresses are written as decimal
    // numbers (0x4000 is 16384), rates as text.
    EXPECT_EQ(copy.json,
              "{\"logged\":["
              "{\"addr\":256,\"name\":\"RPM\",\"size\":2,\"float\":false,\"swap\":false,\"signed\":false,\"rate\":\"5\"},"
              "null,"
              "{\"literal\":true,\"size\":1,\"float\":false,\"swap\":false,\"signed\":false,\"rate\":\"0\"},"
              "{\"addr\":16384,\"size\":4,\"float\":true,\"swap\":true,\"signed\":false,\"rate\":\"2\"}]}");
    // Only row 0 is bound, so the literal and the unnamed float add nothing to the names.
    EXPECT_EQ(copy.names, std::vector<vorn::String>{"RPM"});
}

TEST(LogListClipboard, CopiedRowsPasteBackOntoAnotherList) {
    Fixture from(4, 0, true, {4, 2});
    from.bind(0, "Lambda");
    from.setup.setRateRaw(0, 2);
    from.setup.setSlotCode(1, EcuComCode(7, 0x40 | 1));  // literal 7
    from.setup.setSlotCode(3, EcuComCode(0x4000, 0x20 | 2));
    const intlog::LogListCopy copy = intlog::copyRows(from.setup, {0, 1, 2, 3});

    // The target has the same widths as the source, so slot 1 can hold the literal here too.
    Fixture to(4, 0, true, {4, 2});
    // Filling the target first makes the paste prove that it replaces codes and bindings. On an
    // empty list the checks of row 2 would pass even if the null entry were ignored.
    for (int i = 0; i < 4; ++i) to.bind(i, "Load");
    const intlog::LoggedPaste paste = intlog::readLoggedPaste(vorn::toStdString(copy.json));
    ASSERT_TRUE(paste.recognised);
    ASSERT_TRUE(paste.error.empty()) << paste.error;
    // The null entry counts as pasted too, since it acts on its row; hence 4 and not 3.
    EXPECT_EQ(intlog::pasteSlots(to.setup, paste.slots, 0), 4);

    EXPECT_EQ(to.setup.referencedName(0), "Lambda");
    EXPECT_EQ(*to.setup.slot(0), EcuComCode(0x108, 4));
    EXPECT_EQ(to.setup.rateRaw(0), 2u);
    // A literal keeps only whether it was non-zero.
    EXPECT_EQ(*to.setup.slot(1), EcuComCode(1, 0x40 | 1));
    // The empty row empties its target, binding and all.
    EXPECT_EQ(to.setup.slot(2)->sizeCode(), 0);
    EXPECT_TRUE(to.setup.referencedName(2).empty());
    EXPECT_EQ(*to.setup.slot(3), EcuComCode(0x4000, 0x20 | 2));
}

TEST(LogListClipboard, PastedNameBindsWithThePastedByteOrderUnlessTheCodeAlreadyCoversIt) {
    Fixture f(3);
    // The pasted place lies elsewhere: the slot takes the channel's place,
    // keeping the pasted swap bit.
    const auto moved = intlog::readLoggedPaste(
        R"({"logged":[{"addr":61440,"name":"RPM","size":1,"swap":true},)"
        R"({"addr":257,"name":"RPM","size":1,"signed":true},{"addr":1,"name":"nothing","size":2}]})");
    ASSERT_TRUE(moved.recognised);
    intlog::pasteSlots(f.setup, moved.slots, 0);
    // Address 0x100 and size code 2 come from the definition. Of the pasted code only the swap bit
    // 0x20 is left; address 61440 and size 1 are dropped.
    EXPECT_EQ(*f.setup.slot(0), EcuComCode(0x100, 0x20 | 2));
    EXPECT_EQ(f.setup.referencedName(0), "RPM");
    // Overlapping: the code stays as pasted and only the binding changes.
    EXPECT_EQ(*f.setup.slot(1), EcuComCode(257, 0x10 | 1));
    // RPM spans addresses 256 and 257, so the pasted byte at 257 lies inside it and the signed
    // one-byte code may stand.
    EXPECT_EQ(f.setup.referencedName(1), "RPM");
    // A name the definition lacks leaves the plain code.
    EXPECT_EQ(*f.setup.slot(2), EcuComCode(1, 2));
    EXPECT_TRUE(f.setup.referencedName(2).empty());
}

TEST(LogListClipboard, PasteStartsAtItsRowAndDropsWhatPassesTheEnd) {
    Fixture f(8);
    const auto paste = intlog::readLoggedPaste(
        R"({"logged":[{"addr":1,"size":1},{"addr":2,"size":1},{"addr":3,"size":1},)"
        R"({"addr":4,"size":1},{"addr":5,"size":1},{"addr":6,"size":1}]})");
    // From row 5 of eight there is room for three rows, so entries 1 to 3 land in rows 5 to 7. The
    // result counts the rows written, not the six entries given.
    EXPECT_EQ(intlog::pasteSlots(f.setup, paste.slots, 5), 3);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(f.setup.slot(row)->sizeCode(), 0) << row;
    EXPECT_EQ(f.setup.slot(5)->address(), 1u);
    EXPECT_EQ(f.setup.slot(7)->address(), 3u);
    EXPECT_EQ(intlog::firstEmptyRow(f.setup), 0);
}

TEST(LogListClipboard, KeysReadAsTheirTypesWithNumbersInTextAndWordsForFlags) {
    struct Case {
        const char* element;
        EcuComCode code;
    } cases[] = {
        {R"({"addr":"0x1F","size":"2"})", EcuComCode(0x1F, 2)},
        {R"({"addr":4294967297,"size":8})", EcuComCode(1, 5)},  // the address keeps its low 32 bits
        {R"({"addr":1,"size":16,"float":"yes","signed":1})", EcuComCode(1, 6 | 0x08 | 0x10)},
        {R"({"addr":1,"size":32,"swap":"no"})", EcuComCode(1, 7)},
        {R"({"addr":1,"size":5})", EcuComCode(1, 0)},             // no such size: empty
        {R"({"addr":1,"size":"many"})", EcuComCode(1, 0)},        // unreadable text: absent
        {R"({"addr":[1],"size":{"a":1}})", EcuComCode(0, 0)},     // containers: absent
        {R"({"literal":false,"addr":9,"size":true})", EcuComCode(0, 0x40 | 1)},
        {R"({"literal":"12","size":2})", EcuComCode(12, 0x40 | 2)},
        {R"({"addr":null,"size":2.0})", EcuComCode(0, 2)},
    };
    // Sizes are given in bytes and turned into size codes: 1, 2 and 4 keep their number, while 8,
    // 16 and 32 become 5, 6 and 7. A literal key makes the entry a literal whatever its value, so
    // with false the address 9 is ignored and the value is 0. None of these entries may raise an
    // error, not even those whose values are treated as absent.
    for (const Case& c : cases) {
        const std::string text = std::string("{\"logged\":[") + c.element + "]}";
        const intlog::LoggedPaste paste = intlog::readLoggedPaste(text);
        ASSERT_TRUE(paste.recognised) << c.element;
        ASSERT_TRUE(paste.error.empty()) << c.element << ": " << paste.error;
        ASSERT_EQ(paste.slots.size(), 1u);
        EXPECT_EQ(paste.slots[0].code, c.code) << c.element;
    }
}

TEST(LogListClipboard, DamagedOrHostileTextPastesNothingAndSaysWhy) {
    struct Case {
        const char* text;
        bool recognised;
    } cases[] = {
        {"not json at all", false},
        {R"({"logged":[{"addr":1,"size":2}])", false},   // cut short
        {R"({"other":[]})", false},
        {R"({"logged":{"addr":1}})", false},
        {R"([{"addr":1}])", false},
        {R"({"logged":[{"addr":1,"size":2},{"size":4294967296}]})", true},
        {R"({"logged":[{"addr":-1,"size":1}]})", true},
        {R"({"logged":[{"addr":1,"size":1.5}]})", true},
        {R"({"logged":[{"addr":18446744073709551616,"size":1}]})", true},
        {R"({"logged":[{"addr":1,"size":1,"float":2}]})", true},
        {R"({"logged":[{"literal":-3,"size":1}]})", true},
    };
    // recognised only tells that the text parses and has a logged array at its top level. Past
    // that point one bad value rejects the whole paste: in the sixth case the sound first entry is
    // dropped along with the second, whose size is 2^32. A negative or fractional number, an
    // address of 2^64 and a flag of 2 are errors, unlike unreadable text, which counts as absent.
    for (const Case& c : cases) {
        Fixture f(4);
        f.bind(0, "RPM");
        // Row 0 is bound so that a stray write or an unwanted clearing would show against this
        // snapshot.
        const std::vector<EcuComCode> before = f.codes();
        const intlog::LoggedPaste paste = intlog::readLoggedPaste(c.text);
        EXPECT_EQ(paste.recognised, c.recognised) << c.text;
        EXPECT_TRUE(paste.slots.empty()) << c.text;
        if (c.recognised) {
            EXPECT_TRUE(paste.error.EndsWith(" failed")) << c.text << ": " << paste.error;
        }
        // The paste goes ahead without looking at the error: an empty list of entries changes no
        // row.
        intlog::pasteSlots(f.setup, paste.slots, 0);
        EXPECT_EQ(f.codes(), before) << c.text;
        EXPECT_EQ(f.setup.referencedName(0), "RPM");
    }
}

TEST(LogListEditing, InsertBindsParametersAndTakesOnlyThePlaceOfOtherObjects) {
    Fixture f(3);
    EXPECT_TRUE(intlog::insertChannel(f.setup, 0, "RPM"));
    EXPECT_EQ(*f.setup.slot(0), EcuComCode(0x100, 2));
    EXPECT_EQ(f.setup.referencedName(0), "RPM");
    // Row 3 is one past the last of the three slots. A row outside the list or an unknown name
    // gives false, and the unknown name leaves slot 2 empty.
    EXPECT_FALSE(intlog::insertChannel(f.setup, 3, "RPM"));
    EXPECT_FALSE(intlog::insertChannel(f.setup, -1, "RPM"));
    EXPECT_FALSE(intlog::insertChannel(f.setup, 2, "unknown"));
    EXPECT_EQ(f.setup.slot(2)->sizeCode(), 0);

    // Row 5 lies beyond the list and is passed over, while row 0 loses both its code and its
    // binding.
    intlog::clearRows(f.setup, {0, 5});
    EXPECT_EQ(f.setup.slot(0)->sizeCode(), 0);
    EXPECT_TRUE(f.setup.referencedName(0).empty());
    EXPECT_EQ(intlog::firstEmptyRow(f.setup), 0);
}

TEST(LogListEditing, ClearDuplicatesKeepsTheFirstOfEachPlaceWhateverItsFlags) {
    Fixture f(6);
    // The last argument is the address extension: this channel shares address and size with RPM
    // but lies in another space.
    f.bench.addChannel("RPM other space", 0x100, 2, 1);
    f.bind(0, "RPM");
    f.setup.setSlotCode(1, EcuComCode(0x100, 0x10 | 2));  // same place, signed
    f.bind(2, "RPM other space");                         // same address, other extension
    f.setup.setSlotCode(3, EcuComCode(0x100, 1));         // same address, other size
    f.bind(4, "RPM");
    // Address, extension and size together make up a place. Row 1 repeats row 0 because the sign
    // flag is not compared, and row 4 repeats it outright; row 2 differs in extension and row 3 in
    // size. Cleared rows stay behind as gaps, and the rows below them do not move up.
    intlog::clearDuplicates(f.setup);
    EXPECT_EQ(f.setup.referencedName(0), "RPM");
    EXPECT_EQ(*f.setup.slot(0), EcuComCode(0x100, 2));
    EXPECT_EQ(f.setup.slot(1)->sizeCode(), 0);
    EXPECT_EQ(f.setup.referencedName(2), "RPM other space");
    EXPECT_EQ(*f.setup.slot(3), EcuComCode(0x100, 1));
    EXPECT_EQ(f.setup.slot(4)->sizeCode(), 0);
    EXPECT_TRUE(f.setup.referencedName(4).empty());
}

TEST(LogListEditing, SortByRateIsStableAndResetsTheRatesOfEmptySlots) {
    Fixture f(5, 0, true);
    const char* names[] = {"RPM", "Load", "Lambda", "RPM"};
    const uint64_t rates[] = {3, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        f.bind(i, names[i]);
        f.setup.setRateRaw(i, rates[i]);
    }
    // Writing a new code leaves the binding alone, so this row still carries the name RPM after
    // the sort.
    f.setup.setSlotCode(3, EcuComCode(0x300, 0x10 | 1));  // the second RPM row, told apart by its code
    f.setup.setRateRaw(4, 0);                              // empty slot: its rate goes back to the default
    // Rates 3, 1, 3, 2 come out as 1, 2, 3, 3. RPM stood above Lambda and has to stay there, as
    // both have rate 3. The empty slot goes last although its raw rate 0 is the smallest.
    intlog::sortByRate(f.setup);
    const uint64_t sortedRates[] = {1, 2, 3, 3, LoggingSetupFixture::kDefaultRate};
    const char* sortedNames[] = {"Load", "RPM", "RPM", "Lambda", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.setup.rateRaw(i), sortedRates[i]) << i;
        EXPECT_EQ(f.setup.referencedName(i), sortedNames[i]) << i;
    }
    EXPECT_EQ(*f.setup.slot(1), EcuComCode(0x300, 0x10 | 1));
    EXPECT_EQ(*f.setup.slot(2), EcuComCode(0x100, 2));

    // Sorted already: only the empty slot's rate is written again. The
    // calibration announces changed bytes only, so that rate is moved off
    // its default first; nothing else may change.
    f.bench.poke(LoggingSetupFixture::kRates + 4, 0);
    std::vector<vorncom::ChangeDetail> rateWrites;
    // Passed as the receiver so that disconnect can find the connection by it. The bench outlives
    // both this object and rateWrites, which the lambda holds by reference, so the connection is
    // removed before the test ends.
    vorn::GuardedObject listener;
    f.bench.working.dataChanged.connect(
        [&](const vorncom::ICalibration::Changes& changes) {
            for (const vorncom::ChangeDetail& c : changes)
                rateWrites.push_back(c);
        },
        &listener);
    intlog::sortByRate(f.setup);
    f.bench.working.dataChanged.disconnect(&listener);
    // The one change expected is the single rate byte of slot 4. A sort that swapped the two rows
    // with rate 3 would announce more.
    ASSERT_EQ(rateWrites.size(), 1u);
    EXPECT_EQ(uint32_t(rateWrites[0].address), LoggingSetupFixture::kRates + 4);
    EXPECT_EQ(rateWrites[0].size, 1);

    // Without rates there is nothing to sort by, so the first row keeps its channel.
    Fixture unrated(3);
    unrated.bind(0, "Lambda");
    unrated.bind(1, "Load");
    intlog::sortByRate(unrated.setup);
    EXPECT_EQ(unrated.setup.referencedName(0), "Lambda");
}

TEST(LogListEditing, SettingTheRateOfRowsSkipsRowsWithoutRateSlot) {
    Fixture f(3, 0, true);
    // The list ends at row 2, so 9 is skipped without keeping the other rows from being set. Row 1
    // is not asked for and stays at 0.
    intlog::setRateOfRows(f.setup, {0, 2, 9}, "5");
    EXPECT_EQ(f.setup.rateRaw(0), 5u);
    EXPECT_EQ(f.setup.rateRaw(1), 0u);
    EXPECT_EQ(f.setup.rateRaw(2), 5u);
}

}  // namespace

namespace {

// A call may touch several slots, bindings and rates, yet listeners must hear of it as one
// combined change. An operation that announced its writes slot by slot would push the count above
// 1.
TEST(LogListEditing, EachOperationAnnouncesItsChangesOnce) {
    struct Case {
        const char* name;
        std::function<void(IInternalLoggingChannel&)> run;
    } cases[] = {
        {"paste",
         [](IInternalLoggingChannel& s) {
             // Mixes an entry with a rate, an empty one and one without a rate, so the single
             // notification has to cover code, clearing and rate writes alike.
             intlog::pasteSlots(
                 s, intlog::readLoggedPaste(R"({"logged":[{"addr":1,"size":1,"rate":"4"},null,{"addr":3,"size":2}]})").slots,
                 0);
         }},
        {"clear duplicates", [](IInternalLoggingChannel& s) { intlog::clearDuplicates(s); }},
        {"sort by rate", [](IInternalLoggingChannel& s) { intlog::sortByRate(s); }},
        {"rate of rows", [](IInternalLoggingChannel& s) { intlog::setRateOfRows(s, {0, 1, 2}, "7"); }},
        {"clear rows", [](IInternalLoggingChannel& s) { intlog::clearRows(s, {0, 1, 2}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting rows give each operation something to change, since unchanged bytes are not
        // announced and the count would stay 0. Row 2 repeats row 0 for the duplicates, and the
        // raw rates 5, 2 and 0 are out of order for the sort.
        Fixture f(4, 0, true);
        f.bind(0, "RPM");
        f.bind(1, "Load");
        f.bind(2, "RPM");
        f.setup.setRateRaw(0, 5);
        f.setup.setRateRaw(1, 2);
        int notifications = 0;
        // Connected only after the rows are set up, so that those writes are not counted.
        f.bench.working.dataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++notifications; });
        c.run(f.setup);
        EXPECT_EQ(notifications, 1);
    }
}

}  // namespace

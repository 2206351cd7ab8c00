// The aspect selector's window-free pieces over the item grids' world: byte
// patterns that follow calibration writes (only touched patterns are
// compared again), the validation messages and names taken from files.

#include "app/base/instruments/AspectRequirement.h"
#include "app/base/instruments/DataMatcher.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

using vorn::AspectRequirement;
using vorn::String;
using vorncom::DataMatcher;
using vorncom::Var;

namespace {

// The assertion inside this helper ends only the helper, so a refused write marks the test as
// failed but the lines after the call still run. A write changes the calibration alone: the
// matcher hears of it only through the update or recheckAll that the test calls next.
void set(vorncom::Option* option, double value, vorncom::ICalibration* calibration) {
    ASSERT_TRUE(option->setReal(Var(value), vorncom::SiteIndex::empty(), 2, calibration));
}

// Builds a pattern of one range whose length is the number of bytes given. Braced initialisers are
// evaluated from left to right, so the size is read before the vector is moved from; with the two
// in the other order the range would have length 0.
DataMatcher::Pattern bytesAt(uint32_t address, std::vector<uint8_t> bytes) {
    return {DataMatcher::Range{vorncom::EcuDataRef{address, uint32_t(bytes.size()), 0}, std::move(bytes)}};
}

}  // namespace

// The matcher keeps a matched state for each named pattern, and isMatched reads that state without
// comparing bytes. The test therefore separates three moments: the write, the notice that tells
// the matcher where it happened, and the answer afterwards.
TEST(DataMatcher, APatternFollowsWritesToItsBytesAndReportsOnlyFlips) {
    tables_test::ItemGridWorld world;
    vorncom::ICalibration* calibration = &world.ecu;
    set(world.idle, 1, calibration);
    set(world.boost, 0, calibration);
    DataMatcher matcher;
    // Bound before the patterns are added, so each addPattern can compare at once: the states
    // below are right without a first update.
    matcher.bind(calibration);
    // Two ranges make one pattern, and both must hold: the byte at 0x1010 must be 1 and the one at
    // 0x1011 must be 0. One wrong byte is enough to lose the match.
    DataMatcher::Pattern both = bytesAt(0x1010, {1});
    both.push_back(bytesAt(0x1011, {0}).front());
    matcher.addPattern("both", both);
    matcher.addPattern("idle off", bytesAt(0x1010, {0}));
    matcher.addPattern("nothing", {});
    EXPECT_TRUE(matcher.isMatched("both"));
    EXPECT_FALSE(matcher.isMatched("idle off"));
    EXPECT_FALSE(matcher.isMatched("nothing")) << "an empty pattern says nothing about the calibration";

    using Flips = std::vector<DataMatcher::StateChange>;
    set(world.idle, 0, calibration);
    // Both patterns cover 0x1010, so one change flips them in opposite directions, and the flips
    // come in the order the patterns were added. The empty pattern has no byte to touch and is not
    // reported.
    EXPECT_EQ(matcher.update({vorncom::ChangeDetail(0x1010, 1, 0)}), (Flips{{"both", false}, {"idle off", true}}));
    // A change elsewhere compares nothing, even when the bytes differ now.
    set(world.idle, 1, calibration);
    // 0x1012 lies just past both ranges. The byte at 0x1010 is 1 again by now, but the matcher was
    // not told of it, so the next line still reads the old state.
    EXPECT_TRUE(matcher.update({vorncom::ChangeDetail(0x1012, 1, 0)}).empty());
    EXPECT_TRUE(matcher.isMatched("idle off"));
    // A full recheck needs no change list and catches up with the write that was missed. It too
    // returns only the patterns whose state flipped.
    EXPECT_EQ(matcher.recheckAll(), (Flips{{"both", true}, {"idle off", false}}));
    matcher.bind(nullptr);
    EXPECT_FALSE(matcher.isMatched("both")) << "without a calibration nothing matches";
}

TEST(AspectValidation, MessagesForMissingObjectsMissingEntriesAndEntriesNoRequirementCovers) {
    tables_test::ItemGridWorld world;
    const int option = vorncom::kObjOption;
    // The three requirements take different ways through the check. Idle Control is found under
    // its own name, Old Name brings an alternative name and draws no message, and Gone has no
    // alternative and is reported twice: once for the definition and once for the aspect.
    const std::vector<AspectRequirement> requirements = {
        AspectRequirement::make(option, String(L"Idle Control")),
        AspectRequirement::make(option, String(L"Old Name"), false, {String(L"boost control")}),
        AspectRequirement::make(option, String(L"Gone"))};
    vorn::AspectSelectorItem item{String(L"Cold"), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
    // The aspect holds two of the required names and one, Launch, that no requirement covers, so
    // both directions of the comparison have something to report.
    item.aspect->add(option, String(L"Idle Control"));
    item.aspect->add(option, String(L"Old Name"));
    item.aspect->add(option, String(L"Launch"));
    // The order is part of the result: the definition's gaps come first, then what the aspect
    // lacks, then what it holds beyond the requirements.
    const std::vector<String> expected = {
        String(L"ECU Definition File is missing required item: Option: Gone"),
        String(L"Aspect 'Cold' is missing required item 'Option: Gone'"),
        String(L"Aspect 'Cold' contains item 'Launch' which is not in the specified requirements")};
    EXPECT_EQ(vorn::validateAspects(requirements, {item}, world.definition.get()), expected);
    EXPECT_TRUE(vorn::validateAspects({}, {item}, world.definition.get()).empty())
        << "without requirements there is nothing to check";
    // The key joins the object type's number and the name, so objects of different types may share
    // a name. Alternative names do not enter it.
    EXPECT_EQ(requirements[1].key, "7:Old Name");
    EXPECT_EQ(requirements[0], AspectRequirement::make(option, String(L"Idle Control"), false, {String(L"x")}))
        << "alternative names take no part in equality";
}

TEST(AspectValidation, NamesFromFilesDropTheExtensionAndTwiceAfterXml) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // Only a final .xml, in either case, lets a second extension go. Cold.aspect.xml loses .xml
    // and then .aspect, while v1.2.cal loses .cal alone and keeps its .2, which would otherwise be
    // cut as an extension too.
    for (const Case& c : {Case{L"/data/Cold Start.aspect", L"Cold Start"}, Case{L"/data/Cold.aspect.xml", L"Cold"},
                          Case{L"/data/Warm.XML", L"Warm"}, Case{L"/data/v1.2.cal", L"v1.2"}}) {
        SCOPED_TRACE(String(c.path));
        EXPECT_EQ(vorn::aspectNameFromFile(String(c.path)), String(c.name));
    }
}

TEST(AspectValidation, NamesFromFilesBeyondAsciiKeepEveryCharacter) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The folder, the name or both go beyond ASCII, and the last path has no folder at all. A
    // conversion through a narrow character set on the way would lose characters here.
    for (const Case& c : {Case{L"/home/hömé ü/Übung ø/kalibrierung-é.aspect", L"kalibrierung-é"},
                          Case{L"/data/zweite-ß日本.aspect.xml", L"zweite-ß日本"},
                          Case{L"café 日本.fin", L"café 日本"}}) {
        SCOPED_TRACE(vorn::toUtf8(String(c.path)));
        EXPECT_EQ(vorn::aspectNameFromFile(String(c.path)), String(c.name));
    }
}

TEST(AspectLists, RequirementRowsShowTheLabelReadOnlyAndFlexibleAsACheckTheUserSets) {
    vorn::AspectRequirementModel model;
    model.insert(0, AspectRequirement::make(vorncom::kObjOption, String(L"Idle Control")));
    model.insert(1, AspectRequirement::make(vorncom::kObjMap, String(L"Fuel"), true));
    using Traits = vorn::AspectRequirementTraits;
    // Short for an index below the root. Row -1 addresses the header, which is how headerData is
    // asked for a column's title.
    const auto at = [&](int row, int column) { return model.index(row, column, vorn::rootIndex()); };
    EXPECT_EQ(model.columnCount(vorn::rootIndex()), 2);
    EXPECT_EQ(model.headerData(at(-1, Traits::nameColumn), vorn::DisplayRole).toString(), String(L"Name"));
    EXPECT_EQ(model.headerData(at(-1, Traits::flexibleColumn), vorn::DisplayRole).toString(), String(L"Flexible?"));
    struct Row {
        int row;
        const wchar_t* name;
        const wchar_t* flexible;
    };
    for (const Row& r : {Row{0, L"Option: Idle Control", L"No"}, Row{1, L"Map: Fuel", L"Yes"}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(model.text(at(r.row, Traits::nameColumn), vorn::DisplayRole), String(r.name));
        EXPECT_EQ(model.text(at(r.row, Traits::flexibleColumn), vorn::DisplayRole), String(r.flexible));
        // Both bits must be clear: an editable label would let the user rename the requirement,
        // and a checkable one would show a second check box in the row.
        EXPECT_EQ(model.flags(at(r.row, Traits::nameColumn)) & (vorn::ItemEditable | vorn::ItemCheckable), 0u)
            << "the label is read-only";
        EXPECT_NE(model.flags(at(r.row, Traits::flexibleColumn)) & vorn::ItemCheckable, 0u);
    }
    EXPECT_EQ(model.text(at(0, Traits::flexibleColumn), vorn::ToolTipRole),
              String(L"If flexible, the aspect selector will match aspects that do not exactly match on this item."));

    // The user ticks the first row's check: the requirement is flexible.
    EXPECT_TRUE(model.setData(at(0, Traits::flexibleColumn), vorn::CheckStateRole, vorn::Variant(int32_t(2))));
    // The tick reaches the stored requirement, not just the display, and the text on the next line
    // is derived from it.
    EXPECT_TRUE(model.items[0].flexible);
    EXPECT_EQ(model.text(at(0, Traits::flexibleColumn), vorn::DisplayRole), String(L"Yes"));
    // The same role and value are refused in the name column, so setData decides by column and not
    // by role alone.
    EXPECT_FALSE(model.setData(at(0, Traits::nameColumn), vorn::CheckStateRole, vorn::Variant(int32_t(2))));

    vorn::AspectSelectorItemModel items;
    // A null aspect is enough here because the list shows only the item's name; the validation
    // above needs a real one.
    items.insert(0, vorn::AspectSelectorItem{String(L"Street"), std::string(), nullptr});
    EXPECT_EQ(items.columnCount(vorn::rootIndex()), 1);
    EXPECT_EQ(items.text(items.index(0, 0, vorn::rootIndex()), vorn::DisplayRole), String(L"Street"));
}

/*
 * Compares pairs of small in-memory calibrations and checks what the comparer reports, skips and
 * restores, then checks the archive text of profile selections. Definition builds the objects over
 * one byte region, and a ShapedCalibration on top of it supplies the bytes, the aspects and, at a
 * chosen address, a change signal or an exception in the middle of a read. Tests adjust the
 * definitions first, create the calibrations from them, set single bytes and then run the
 * comparer. Its lists of objects are flattened to name strings, so an expectation covers both the
 * content and the order. The archive tests write a selection to XML and read XML back, collecting
 * the warnings on the way.
 */
#include "app/base/conversion/CalibrationComparer.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vorncom::CalibrationComparer;
using vorncom::CompareResult;
using vorncom::EcuDataRef;
using vorncom::MetaObject;
using vorncom::Vyn;
using vorncom::kNoEcuAddress;

// Start address of the first region. Objects are placed relative to it, while
// ShapedCalibration::set takes the bare offset, so kBase + 0x20 and set(0x20, ...) mean the same
// byte.
constexpr uint32_t kBase = 0x1000;

// An axis that is nothing but a site count. It belongs to no definition and ignores the
// calibration passed to siteCount, so its length stays fixed whatever the data holds.
class SizedAxis : public vorncom::VynItem {
public:
    explicit SizedAxis(int sites) : VynItem(nullptr, vorn::String(L"axis")), m_sites(sites) {}
    MetaObject* clone() const override { return new SizedAxis(*this); }
    int objectId() const override { return 0; }
    int64_t siteCount(vorncom::ICalibration* = nullptr) const override { return m_sites; }

private:
    int m_sites;
};

// A map over two fixed axes (or one, to stand for an object of another
// shape in the maps' list).
class FixedMap : public vorncom::Map {
public:
    // The axes are borrowed: the map stores the pointers only, and a clone points at the same
    // axes. A null y makes axisCount return 1 and axis(1) return null, which gives the one-axis
    // shape.
    FixedMap(Vyn* definition, const wchar_t* name, uint32_t address, const MetaObject* x, const MetaObject* y)
        : Map(definition, vorn::String(name), EcuDataRef{address, 1, 0}), m_x(x), m_y(y) {}
    MetaObject* clone() const override { return new FixedMap(*this); }
    int axisCount(vorncom::ICalibration* = nullptr) const override { return m_y ? 2 : 1; }
    MetaObject* axis(int index, vorncom::ICalibration* = nullptr) const override {
        // The interface hands out non-const axes while the map holds const ones, hence the cast.
        // An index past 1 gives null.
        return const_cast<MetaObject*>(index == 0 ? m_x : index == 1 ? m_y : nullptr);
    }

private:
    const MetaObject* m_x;
    const MetaObject* m_y;
};

// The one-axis counterpart of FixedMap. The axis is borrowed here too, and an index other than 0
// gives null.
class FixedTable : public vorncom::Table {
public:
    FixedTable(Vyn* definition, const wchar_t* name, uint32_t address, const MetaObject* x)
        : Table(definition, vorn::String(name), EcuDataRef{address, 1, 0}), m_x(x) {}
    MetaObject* clone() const override { return new FixedTable(*this); }
    MetaObject* axis(int index, vorncom::ICalibration* = nullptr) const override {
        return const_cast<MetaObject*>(index == 0 ? m_x : nullptr);
    }

private:
    const MetaObject* m_x;
};

// A calibration whose aspects and reads a test can shape: the read of one
// element (a single byte, as the objects here read them; the region check
// reads eight at a time) can announce a change, another can throw.
class ShapedCalibration : public vorncom::test::MemoryCalibration {
public:
    using MemoryCalibration::MemoryCalibration;
    // Hands out the member set, so a test can edit aspectSet between two comparisons and the next
    // one sees the edit.
    vorncom::CalibrationAspectSet* aspects() override { return &aspectSet; }
    // Both triggers need a read of exactly one byte at exactly the given address, so an eight-byte
    // read starting at kBase sets off neither. The throw is tested first: an address used for both
    // would throw without announcing a change.
    vorncom::EcuRaw readBytes(vorncom::EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override {
        if (ref.size == 1 && ref.address == throwAt) throw vorn::Exception(vorn::String(L"read failed"));
        // The signal goes out before the bytes are fetched, so its listeners run while the
        // comparer is still in the middle of a pair.
        if (ref.size == 1 && ref.address == changeAt) dataChanged(Changes{});
        return MemoryCalibration::readBytes(out, ref, status);
    }
    // A byte of the first region, as the objects read it.
    void set(uint32_t offset, uint8_t value) {
        // The same byte goes into both buffers so that they agree at this offset. The offset
        // counts from the region's start: set(0x20 + 11, 5) changes address 0x102B, the last of
        // the map's 12 cells.
        data(0)[offset] = value;
        stored(0)[offset] = value;
    }
    vorncom::CalibrationAspectSet aspectSet;
    // kNoEcuAddress leaves a trigger off, as the fixture places no object there.
    uint32_t changeAt = kNoEcuAddress;
    uint32_t throwAt = kNoEcuAddress;
};

// A definition with one region over the objects, three options, two tables
// of four and a 4 x 3 map; the axis sizes can differ per definition.
struct Definition {
    // The option count may be at most 3, the length of the name list below. Both tables share
    // tableAxis, so another tableSites changes the shape of the two together.
    explicit Definition(const char* name = "RX36", int tableSites = 4, int options = 3)
        : vyn(new Vyn()), tableAxis(tableSites) {
        vyn->setName(vorn::String(name));
        // The 64 bytes cover 0x1000 to 0x103F. The objects lie apart inside them: options at
        // offsets 0 to 2, tables from 0x08 and 0x10, the map from 0x20 to 0x2B. A new object or a
        // longer axis must keep clear of its neighbours, or a single set() would change two
        // objects.
        vyn->regions().append(new vorncom::Region(vyn.get(), 64, EcuDataRef{kBase, 1, 0},
                                                  EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
        const wchar_t* optionNames[] = {L"Idle", L"Limiter", L"Launch"};
        for (int i = 0; i < options; ++i)
            vyn->options().append(
                new vorncom::Option(vyn.get(), vorn::String(optionNames[i]), EcuDataRef{kBase + uint32_t(i), 1, 0}));
        vyn->tables().append(new FixedTable(vyn.get(), L"Warmup", kBase + 0x08, &tableAxis));
        vyn->tables().append(new FixedTable(vyn.get(), L"Cranking", kBase + 0x10, &tableAxis));
        vyn->maps().append(new FixedMap(vyn.get(), L"Fuel", kBase + 0x20, &x, &y));
        // The identity is built from the same name with a fixed version, so two definitions made
        // with the default name count as binary compatible.
        setDefinitionIdentity(vyn.get(), vorncom::EcuIdentity::fromNameAndVersion(vorn::String(name), vorn::String("3.10")));
    }
    vorncom::VynItem* option(int i) const { return vyn->options().at(i); }
    vorncom::VynItem* table(int i) const { return vyn->tables().at(i); }
    vorncom::VynItem* map() const { return vyn->maps().at(0); }

    vorn::RefCountedGuardedPtr<Vyn> vyn;
    SizedAxis tableAxis;
    SizedAxis x{4}, y{3};
};

std::vector<std::string> names(const std::vector<MetaObject*>& list) {
    std::vector<std::string> out;
    for (const MetaObject* o : list) out.push_back(vorn::toUtf8(o->name()));
    return out;
}

// Joins both names of a pair, as in "Fuel=Fuel", so a wrong pairing shows up as well as a missing
// one.
std::vector<std::string> pairs(const CompareResult& result) {
    std::vector<std::string> out;
    for (const auto& [a, b] : result.differences) out.push_back(vorn::toUtf8(a->name()) + "=" + vorn::toUtf8(b->name()));
    return out;
}

}  // namespace

// The first calibration is the destination side and the second the source side: the third option,
// which only a has, lands in unassignedDest here and in unusedSource once the arguments are
// swapped.
TEST(CalibrationComparer, FindsTheDifferingObjectsByIndexAndListsWhatHadNoCounterpart) {
    Definition a, b("RX36", 4, 2);
    ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
    // A different value in the second option, the table and the map's last
    // cell; the first option and the second table are equal.
    first.set(1, 7);
    first.set(0x08 + 3, 9);
    // This byte is set in the second calibration, the others in the first, so a difference has to
    // be found whichever side holds the changed value.
    second.set(0x20 + 11, 5);
    CalibrationComparer comparer;
    CompareResult result;
    EXPECT_TRUE(comparer.compareByIndex(&first, &second, &result));
    EXPECT_EQ(pairs(result), (std::vector<std::string>{"Limiter=Limiter", "Warmup=Warmup", "Fuel=Fuel"}));
    EXPECT_EQ(names(comparer.unassignedDest), std::vector<std::string>{"Launch"}) << "no third option to match";
    EXPECT_TRUE(comparer.unusedSource.empty());
    // Idle and Cranking are equal and still listed: convertedDest holds the pairs that were
    // compared, result.differences only those that differed.
    EXPECT_EQ(names(comparer.convertedDest),
              (std::vector<std::string>{"Idle", "Limiter", "Warmup", "Cranking", "Fuel"}));
    EXPECT_EQ(comparer.usedSource.size(), 5u);
    // Three bytes of the region differ, yet it gives one entry: differences are counted per
    // region, not per byte.
    EXPECT_EQ(result.checksumDifferences.size(), 1u) << "the region's bytes differ";

    // The other way round the extra option is a target nothing matched.
    CalibrationComparer reverse;
    CompareResult back;
    reverse.compareByIndex(&second, &first, &back);
    EXPECT_EQ(names(reverse.unusedSource), std::vector<std::string>{"Launch"});
    EXPECT_TRUE(reverse.unassignedDest.empty());
}

// Each case builds fresh definitions, because the flat-map case replaces an object in b.
TEST(CalibrationComparer, ObjectsOfAnotherShapeOrOtherAxisLengthsDifferWithoutAValueRead) {
    struct Case {
        const char* what;
        int secondTableSites;
        bool secondMapFlat;
        std::vector<std::string> differing;
    };
    const Case cases[] = {
        {"same shapes", 4, false, {}},
        {"table axis of 5 against 4", 5, false, {"Warmup=Warmup", "Cranking=Cranking"}},
        {"a map of one axis against two", 4, true, {"Fuel=Fuel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition a, b("RX36", c.secondTableSites);
        if (c.secondMapFlat) {
            b.vyn->maps().removeAt(0);
            // The replacement keeps the name, the address and the first axis, so the missing
            // second axis is the only thing that can make the pair differ.
            b.vyn->maps().append(new FixedMap(b.vyn.get(), L"Fuel", kBase + 0x20, &b.x, nullptr));
        }
        // The trap sits on the first cell of the first object whose shape differs. The case with
        // equal shapes gets none, since there the values have to be read to find them equal.
        ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
        // A read of any cell would throw: shapes alone must decide.
        if (!c.differing.empty()) second.throwAt = c.secondMapFlat ? kBase + 0x20 : kBase + 0x08;
        CalibrationComparer comparer;
        CompareResult result;
        EXPECT_NO_THROW(comparer.compareByIndex(&first, &second, &result));
        EXPECT_EQ(pairs(result), c.differing);
    }
}

// The aspect belongs to the second calibration and names Idle, Cranking and Fuel. Idle is flagged
// in the first definition and Cranking in the second, so a flag on either side must be enough to
// skip a pair, which leaves Fuel.
TEST(CalibrationComparer, PairsOutsideAnAspectOrIgnoredInConversionAreSkipped) {
    Definition a, b;
    static_cast<vorncom::EcuObject*>(a.option(0))->setFlag(vorncom::EcuObject::kFlagIgnoreInCompare, true);
    static_cast<vorncom::EcuObject*>(b.table(1))->setFlag(vorncom::EcuObject::kFlagIgnoreInCompare, true);
    ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
    for (uint32_t offset : {0u, 0x10u, 0x20u}) first.set(offset, 1);  // would differ if compared
    vorncom::CalibrationAspect aspect;
    aspect.add(b.map()->objectId(), b.map()->name());
    aspect.add(b.option(0)->objectId(), b.option(0)->name());
    aspect.add(b.table(1)->objectId(), b.table(1)->name());
    second.aspectSet.aspects().push_back(aspect);

    CalibrationComparer comparer;
    CompareResult result;
    comparer.compareByIndex(&first, &second, &result);
    EXPECT_EQ(pairs(result), std::vector<std::string>{"Fuel=Fuel"}) << "only the map is in the aspect and not ignored";
    // Skipped objects come in the order of the definition, options before tables, and not in the
    // order they were added to the aspect. Both sides of a skipped pair are recorded.
    EXPECT_EQ(names(comparer.skippedDest), (std::vector<std::string>{"Idle", "Limiter", "Launch", "Warmup", "Cranking"}));
    EXPECT_EQ(names(comparer.skippedSource), (std::vector<std::string>{"Idle", "Limiter", "Launch", "Warmup", "Cranking"}));
    EXPECT_TRUE(comparer.unassignedDest.empty());
    EXPECT_TRUE(comparer.unusedSource.empty());

    // Without honouring the flags only the aspect decides; an empty aspect
    // selects nothing and restricts nothing.
    second.aspectSet.aspects().clear();
    second.aspectSet.aspects().push_back(vorncom::CalibrationAspect());
    CalibrationComparer plain;
    // With the flags disregarded, the three objects changed above are reported again. Limiter,
    // Launch and Warmup are compared as well but hold equal bytes.
    plain.skipIgnoredItems = false;
    CompareResult all;
    plain.compareByIndex(&first, &second, &all);
    EXPECT_EQ(pairs(all), (std::vector<std::string>{"Idle=Idle", "Cranking=Cranking", "Fuel=Fuel"}));
    EXPECT_TRUE(plain.skippedDest.empty());
}

TEST(CalibrationComparer, OnlyComparableRegionsOfBinaryCompatibleCalibrationsAreReported) {
    struct Case {
        const char* what;
        int kind;
        uint32_t length;
        uint32_t start;
        bool reported;
    };
    const Case cases[] = {
        {"a plain region", 0, 64, kBase, true},  {"kind 2", 2, 64, kBase, false},
        {"kind 3", 3, 64, kBase, false},         {"size 0", 0, 0, kBase, false},
        {"an all-ones address", 0, 64, kNoEcuAddress, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition a, b;
        // Both definitions get the same change, so they remain compatible and only the region's
        // own properties decide whether it is reported. This has to happen before the calibrations
        // are created from them.
        for (Definition* d : {&a, &b}) {
            auto* region = static_cast<vorncom::Region*>(d->vyn->regions().at(0));
            region->setKind(c.kind);
            region->setLength(c.length);
            region->setStart(EcuDataRef{c.start, 1, 0});
        }
        ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
        // Regions of length 0 or without an address get no byte written, as set() indexes the
        // first region's buffer directly.
        if (c.length && c.start != kNoEcuAddress) first.set(40, 3);
        CompareResult result;
        // The result is true in the unreported cases too: it tells that the calibrations could be
        // compared, not that a difference was found.
        EXPECT_TRUE(CalibrationComparer::compareRegions(&first, &second, &result));
        EXPECT_EQ(result.checksumDifferences.size(), c.reported ? 1u : 0u);
    }

    // Another name with the same identity text is not binary compatible.
    Definition a, b("RX37");
    setDefinitionIdentity(b.vyn.get(), vorncom::definitionIdentity(a.vyn.get()));
    ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
    // A differing byte is put in place so that the empty list below shows that nothing was
    // compared, rather than that nothing differed.
    first.set(40, 3);
    CompareResult result;
    EXPECT_FALSE(CalibrationComparer::compareRegions(&first, &second, &result));
    EXPECT_TRUE(result.checksumDifferences.empty());
    // A second region makes the counts differ.
    Definition c;
    c.vyn->regions().append(new vorncom::Region(c.vyn.get(), 16, EcuDataRef{0x3000, 1, 0},
                                                EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"More"), 0));
    ShapedCalibration third(c.vyn.get());
    EXPECT_FALSE(CalibrationComparer::compareRegions(&first, &third, &result));
}

// Options are compared in index order, so Idle is done before Launch. With changeAt at their
// shared byte, the read for Launch signals a change while an overlapping object has already been
// compared, and that produces the message.
TEST(CalibrationComparer, AnAliasConflictIsToldOnlyWhenTheFirstCalibrationChangedDuringThePair) {
    Definition a, b;
    // "Launch" overlaps "Idle"'s byte; "Limiter" overlaps nothing.
    static_cast<vorncom::EcuObject*>(a.option(2))->setDataRef(EcuDataRef{kBase, 1, 0});
    static_cast<vorncom::EcuObject*>(b.option(2))->setDataRef(EcuDataRef{kBase, 1, 0});
    struct Case {
        const char* what;
        uint32_t changeAt;
        bool aliasCheck;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"no change while comparing", kNoEcuAddress, true, {}},
        {"a change while comparing Launch", kBase, true,
         {"Alias conflict: Option \"Launch\" is aliased with Option \"Idle\", which had different conversion results."}},
        {"the check switched off", kBase, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
        first.changeAt = c.changeAt;
        CalibrationComparer comparer;
        comparer.optionB = c.aliasCheck;
        std::vector<std::string> told;
        comparer.messages.connect([&](const vorn::String& text) { told.push_back(vorn::toUtf8(text)); });
        // A null result is allowed: the comparison still runs and sends its messages.
        comparer.compareByIndex(&first, &second, nullptr);
        // Idle's own read changes the calibration too, but nothing compared
        // before it aliases it, and it is never its own alias.
        EXPECT_EQ(told, c.messages);
    }
    EXPECT_FALSE(CalibrationComparer::isAliasedWith(a.option(0), a.option(0), nullptr));
    // Limiter at 0x1001 and Idle at 0x1000 are neighbours of one byte each; touching is not
    // overlapping.
    EXPECT_FALSE(CalibrationComparer::isAliasedWith(a.option(1), a.option(0), nullptr));
    // Overlapping objects of disjoint profiles are no aliases.
    auto* idle = static_cast<vorncom::EcuObject*>(a.option(0));
    auto* launch = static_cast<vorncom::EcuObject*>(a.option(2));
    // From here on the two options overlap and only their profile lists vary: {1} and {2} share
    // nothing, {1} and {2, 1} share profile 1.
    idle->profileList() = {1};
    launch->profileList() = {2};
    EXPECT_FALSE(CalibrationComparer::isAliasedWith(launch, idle, nullptr));
    launch->profileList() = {2, 1};
    EXPECT_TRUE(CalibrationComparer::isAliasedWith(launch, idle, nullptr));
    launch->profileList().clear();
    EXPECT_TRUE(CalibrationComparer::isAliasedWith(launch, idle, nullptr)) << "no profiles: aliased with any overlap";
    // Sharing a byte through masks is aliasing only where the masks share a bit.
    struct Masks {
        uint64_t idle, launch;
        bool aliased;
    };
    // 0x0F and 0x18 share bit 0x08 and alias, 0x0F and 0xF0 share none. A mask of 0 stands for the
    // whole byte and so meets any other mask. Launch's profile list is still empty from above, so
    // profiles cannot hide an alias here.
    for (const Masks& m : {Masks{0x0F, 0xF0, false}, Masks{0x0F, 0x18, true}, Masks{0x0F, 0, true},
                           Masks{0, 0xF0, true}, Masks{0x80, 0x01, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << m.idle << " / " << m.launch);
        idle->setBitMask(m.idle);
        launch->setBitMask(m.launch);
        EXPECT_EQ(CalibrationComparer::isAliasedWith(launch, idle, nullptr), m.aliased);
        EXPECT_EQ(CalibrationComparer::isAliasedWith(idle, launch, nullptr), m.aliased);
    }
}

// The first calibration signals a change at Warmup's first cell and the second throws at the map's
// first cell. The tables come before the map, so the listener sees the state during the comparison
// and the exception then ends it part-way.
TEST(CalibrationComparer, AFailedReadEndsTheComparisonWithTheDefinitionsRestored) {
    Definition a, b;
    auto* scalar = new vorncom::UserScalar(a.vyn.get());
    a.vyn->userScalars().append(scalar);
    scalar->setEnabled(true);
    ASSERT_TRUE(a.vyn->dynamicNames());
    // The two definitions start with opposite settings, so a comparer that simply switched names
    // on at the end, instead of restoring each earlier value, would fail for b.
    b.vyn->setDynamicNames(false);
    ShapedCalibration first(a.vyn.get()), second(b.vyn.get());
    bool namesOffWhileComparing = false;
    first.changeAt = kBase + 0x08;
    first.dataChanged.connect([&](const vorncom::ICalibration::Changes&) { namesOffWhileComparing = !a.vyn->dynamicNames(); });
    second.throwAt = kBase + 0x20;
    CalibrationComparer comparer;
    EXPECT_THROW(comparer.compareByIndex(&first, &second, nullptr), vorn::Exception);
    EXPECT_TRUE(namesOffWhileComparing);
    EXPECT_TRUE(a.vyn->dynamicNames()) << "switched on again";
    EXPECT_FALSE(b.vyn->dynamicNames()) << "left as it was";
    EXPECT_TRUE(scalar->isEnabled());
    // One change was signalled before the throw, and the count of it stays readable after the
    // exception.
    EXPECT_EQ(comparer.changeCount, 1u);
}

TEST(CalibrationComparer, MatchersPairObjectsByIndexOrByNameAndOldNames) {
    Definition a, b;
    // Renaming only b's second option separates the two matchers: the index still agrees while the
    // name no longer does.
    auto* renamed = static_cast<vorncom::VynItem*>(b.option(1));
    renamed->setName(vorn::String(L"RevLimit"));
    const vorncom::VynIndexMatcher byIndex;
    const vorncom::VynNameMatcher byName;
    EXPECT_TRUE(byIndex.matches(a.option(1), renamed)) << "the same index, another name";
    EXPECT_FALSE(byIndex.matches(a.option(1), b.option(2)));
    EXPECT_FALSE(byName.matches(a.option(1), renamed));
    renamed->addAlias(vorn::String(L"Limiter"));
    EXPECT_TRUE(byName.matches(a.option(1), renamed)) << "the first's name is the second's old name";
    EXPECT_TRUE(byName.matches(renamed, a.option(1))) << "and the other way round";
    EXPECT_TRUE(byName.matches(a.option(0), b.option(0)));
    EXPECT_FALSE(byName.matches(a.option(0), nullptr));
}

namespace {

// The selection's "profiles" element inside a "side" element, as text.
std::string writeSelection(vorncom::ProfileSelection selection) {
    vorn::ArchiveXmlDoc doc(vorn::Archive::Save);
    {
        // The inner block ends the lifetime of side before the document is turned into text.
        vorn::ArchiveElement side(doc, L"side");
        vorncom::serializeProfileSelection(doc, selection);
    }
    std::string xml;
    doc.toUtf8(xml);
    return xml;
}

// The numbers read from the text, and the warnings of the read.
std::pair<std::vector<int32_t>, std::vector<std::string>> readSelection(const std::string& xml, Vyn* definition,
                                                                        std::vector<int32_t> before = {}) {
    // The selection starts with the numbers in before, which lets a caller tell a read that
    // replaced them from one that left them alone.
    vorn::ArchiveXmlDoc doc(vorn::Archive::Load);
    doc.fromUtf8(xml);
    std::vector<std::string> warnings;
    // The listener is connected before the element is read, since warnings sent earlier would be
    // missed.
    vorn::SignalConnection heard =
        doc.warnings().connect([&](const vorn::String& text) { warnings.push_back(vorn::toUtf8(text)); });
    vorncom::ProfileSelection selection{definition, std::move(before)};
    if (doc.openChild(L"side")) {
        vorncom::serializeProfileSelection(doc, selection);
        doc.closeChild();
    }
    return {selection.profiles, warnings};
}

}  // namespace

// A profile's number is its place in the list: Economy is 0 and Race is 1, while -1 is written as
// __GLOBAL_PROFILE__. Of {1, -1, 7, -2, 0, -3} three entries have a name, so reading back gives
// {1, -1, 0} in the same order.
TEST(ProfileSelectionArchive, NamesTheProfilesInOrderAndReadsThemBackDroppingTheMissingOnes) {
    Definition a;
    a.vyn->profiles().append(new vorncom::Profile(a.vyn.get(), vorn::String(L"Economy")));
    a.vyn->profiles().append(new vorncom::Profile(a.vyn.get(), vorn::String(L"Race")));
    // -2 (every item), -3 and a number past the list have no name to write.
    const std::string xml = writeSelection({a.vyn.get(), {1, -1, 7, -2, 0, -3}});
    EXPECT_NE(xml.find("names=\"Race;__GLOBAL_PROFILE__;Economy\""), std::string::npos) << xml;
    EXPECT_EQ(readSelection(xml, a.vyn.get()).first, (std::vector<int32_t>{1, -1, 0}));
    EXPECT_NE(writeSelection({a.vyn.get(), {}}).find("names=\"\""), std::string::npos) << "no profiles: an empty text";

    struct Case {
        const char* names;
        std::vector<int32_t> numbers;
        std::vector<std::string> warnings;
    };
    // Each case starts from {5}, which must be gone afterwards: a names attribute replaces the
    // selection instead of adding to it. An unknown name is dropped with a warning and the names
    // after it are still read; the gap in "Economy;;Race" is passed over silently.
    const Case cases[] = {
        {"Race;Track;__GLOBAL_PROFILE__", {1, -1}, {"Missing profile: \"Track\""}},
        // Names are exact: another case is another name.
        {"race;__global_profile__", {}, {"Missing profile: \"race\"", "Missing profile: \"__global_profile__\""}},
        {"", {}, {}},
        {"Economy;;Race", {0, 1}, {}},
    };
    for (const Case& c : cases) {
        const auto [numbers, warnings] =
            readSelection(std::string("<side><profiles names=\"") + c.names + "\"/></side>", a.vyn.get(), {5});
        EXPECT_EQ(numbers, c.numbers) << c.names;
        EXPECT_EQ(warnings, c.warnings) << c.names;
    }
    EXPECT_EQ(readSelection("<side/>", a.vyn.get(), {1}).first, (std::vector<int32_t>{1})) << "no element, no change";
}

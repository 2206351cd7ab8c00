#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

std::string exceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const vorn::Exception& e) {
        return text(e.message());
    }
    return "no exception";
}

}  // namespace

TEST(Dimensions, OffsetsAndIndices) {
    const Dimensions dims{2, 3};
    uint32_t out[3] = {9, 9, 9};
    dims.offsetToAxes(4, out, 3, kIndexFirstFastest);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 2u);
    dims.offsetToAxes(4, out, 3, kIndexLastFastest);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 1u);
    dims.offsetToAxes(7, out, 3, kIndexLastFastest);
    EXPECT_EQ(out[0], 0u) << "past the end wraps on the slowest axis";
    out[0] = 9;
    dims.offsetToAxes(uint32_t(-1), out, 3, kIndexLastFastest);
    EXPECT_EQ(out[0], 9u) << "a negative offset leaves the output alone";

    EXPECT_EQ(dims.toOffset(SiteIndex{1, 2}, kIndexLastFastest), 5u);
    EXPECT_EQ(dims.toOffset(SiteIndex{1, 2}, kIndexFirstFastest), 5u);
    EXPECT_EQ(dims.toOffset(SiteIndex{1, 0}, kIndexFirstFastest), 1u);
    EXPECT_EQ(dims.toOffset(SiteIndex{2, 0}), Dimensions::kInvalidOffset);
    EXPECT_EQ(Dimensions().toOffset(SiteIndex{5}), 0u) << "no axes, whatever the site";
    EXPECT_EQ(Dimensions().total(), 1u);
    EXPECT_TRUE((Dimensions{1, 1}).isSingleSite());
    EXPECT_FALSE(dims.isSingleSite());

    EXPECT_EQ(exceptionText([&] { (Dimensions{2, 3, 4}).toOffset(SiteIndex{1, 1}); }),
              "Dimensions::toOffset axis count mismatch");
    EXPECT_EQ(exceptionText([&] { dims.toOffset(SiteIndex{1, 1}, 2); }), "Dimensions::toOffset IndexMode not supported");
    EXPECT_EQ(exceptionText([&] { dims.offsetToAxes(1, out, 1, kIndexLastFastest); }),
              "Dimensions::offsetToAxes output size too small");
    EXPECT_EQ(exceptionText([&] { dims.offsetToAxes(1, out, 3, 5); }),
              "Dimensions::offsetToAxes IndexMode not supported");
}

TEST(SiteIndex, TextForms) {
    EXPECT_EQ(text(SiteIndex().toString()), "[]");
    EXPECT_EQ(text(SiteIndex({3, 4}).toString()), "[3, 4]");
    struct Case {
        const wchar_t* text;
        int count;
        uint32_t first;
    } cases[] = {
        {L"[1, 2]", 2, 1}, {L"1,2]", 2, 1}, {L"[1,2", 1, 1}, {L" [0x1F] ", 1, 31}, {L"[7]", 1, 7},
    };
    for (const Case& c : cases) {
        SiteIndex site;
        site.fromString(vorn::String(c.text));
        EXPECT_EQ(site.count(), c.count) << text(vorn::String(c.text));
        EXPECT_EQ(site[0], c.first) << text(vorn::String(c.text));
    }
    SiteIndex unchanged{5};
    unchanged.fromString(vorn::String(L"   "));
    EXPECT_EQ(unchanged, SiteIndex{5});
    SiteIndex partial;
    EXPECT_EQ(exceptionText([&] { partial.fromString(vorn::String(L"[a]")); }), "Invalid axis text");
    EXPECT_EQ(exceptionText([&] { partial.fromString(vorn::String(L"[1,2,3,4]")); }), "Invalid axis dimension");
    EXPECT_EQ(partial.count(), 3) << "the indices read before the fourth stay";
}

TEST(VynObjectId, DisplayNames) {
    EXPECT_EQ(text(vynObjectTypeName(kObjChannel)), "Channel");
    EXPECT_EQ(text(vynObjectTypeName(kObjLogMapTarget)), "Log Map Target");
    EXPECT_EQ(text(vynObjectTypeName(22)), "Virtual Object");
    EXPECT_EQ(text(vynObjectTypeName(23)), "Undefined");
    EXPECT_EQ(text(vynObjectTypeName(-1)), "Undefined");
    for (int id = 0; id <= 22; ++id) EXPECT_EQ(vynObjectIdFromName(vynObjectTypeName(id)), id);
    EXPECT_EQ(vynObjectIdFromName(vorn::String(L"Parameter")), kObjChannel);
    EXPECT_EQ(vynObjectIdFromName(vorn::String(L"Parameter Table")), kObjChannelTable);
    EXPECT_EQ(vynObjectIdFromName(vorn::String(L"channel")), kObjUndefined);
    EXPECT_EQ(text(vynObjectNotUsedText()), "(Not Used)");
}

TEST(VynObjectId, TheNameTableAndItsLookupsInBothDirections) {
    const char* const names[] = {"ECU Register", "Log Buffer", "Title", "Calibration Name", "Author",
                                 "Serial Number", "Security", "Option", "Channel", "Table", "Map", "String",
                                 "Data Stream", "User Scalar", "Enumeration", "Channel Table", "Profile", "Log Map",
                                 "Category", "Log Map Target", "Feature Stat", "Feature Ctrl", "Virtual Object"};
    for (uint32_t id = 0; id < 23; ++id) {
        EXPECT_EQ(text(vynObjectTypeName(id)), names[id]) << id;
        EXPECT_EQ(vynObjectIdFromName(vorn::String(names[id])), VynObjectId(id)) << names[id];
    }
    for (uint32_t id : {23u, 0xFFFFFFFFu}) EXPECT_EQ(text(vynObjectTypeName(id)), "Undefined") << id;
    EXPECT_EQ(&vynObjectTypeName(7), &vynObjectTypeName(7)) << "one text per kind for the whole run";
    // Accepted on the way in only; wrong case and the fallback name are no kind.
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case& c : {Case{"Parameter", 8}, Case{"Parameter Table", 15}, Case{"Undefined", 23},
                          Case{"option", 23}, Case{"OPTION", 23}, Case{"Channel Table ", 23}, Case{"", 23}})
        EXPECT_EQ(vynObjectIdFromName(vorn::String(c.name)), c.kind) << c.name;
}

TEST(VynObjectId, ATranslationInstalledAfterStartReachesNeitherLookup) {
    vorn::Translator::instance().setCallback(nullptr, [](void*, vorn::String& out, const vorn::String& source) {
        out = vorn::String("X-") + source;
    });
    EXPECT_EQ(text(vorn::tr("Option")), "X-Option") << "the hook is active";
    EXPECT_EQ(text(vynObjectTypeName(kObjOption)), "Option");
    EXPECT_EQ(vynObjectIdFromName(vorn::String("Option")), kObjOption);
    EXPECT_EQ(vynObjectIdFromName(vorn::String("X-Option")), kObjUndefined);
    vorn::Translator::instance().setCallback(nullptr, nullptr);
}

namespace {

struct Registered : TestValue {
    using TestValue::TestValue;
    MetaObject* clone() const override { return new Registered(*this); }
};
struct DerivedFromRegistered : Registered {
    using Registered::Registered;
    MetaObject* clone() const override { return new DerivedFromRegistered(*this); }
};
const TypeDisplayNameRegistrar<Registered> registered("Registered Kind");

}  // namespace

TEST(TypeDisplayName, ExactDynamicClass) {
    const Registered object(nullptr, vorn::String(L"r"), {0, 1, 0});
    const DerivedFromRegistered derived(nullptr, vorn::String(L"d"), {0, 1, 0});
    EXPECT_EQ(text(typeDisplayName(object)), "Registered Kind");
    EXPECT_EQ(text(object.text(2)), "Registered Kind");
    EXPECT_NE(text(typeDisplayName(derived)), "Registered Kind") << "derived classes are not found";
    EXPECT_NE(text(typeDisplayName(derived)).find("DerivedFromRegistered"), std::string::npos);
    registerTypeDisplayName(typeid(Registered), "Second");
    EXPECT_EQ(text(typeDisplayName(object)), "Registered Kind") << "the first registration stays";
}

namespace {

struct MetaVisitor : vorn::Visitor, vorn::VTarget<MetaObject> {
    int visit(MetaObject&) override { return 1; }
};
struct ComTypeVisitor : vorn::Visitor, vorn::VTarget<MetaObject>, vorn::VTarget<ComType> {
    int visit(MetaObject&) override { return 1; }
    int visit(ComType&) override { return 2; }
};
struct RegionVisitor : vorn::Visitor, vorn::VTarget<Region>, vorn::VTarget<VynItem> {
    int visit(Region&) override { return 3; }
    int visit(VynItem&) override { return 4; }
};
struct NoVisitor : vorn::Visitor {};

}  // namespace

TEST(MetaObject, VisitorSeesTheMostDerivedClassItHandles) {
    TestValue value(nullptr, vorn::String(L"v"), {0, 1, 0});
    Region region;
    TestEnumeration enumeration(nullptr);
    MetaVisitor meta;
    ComTypeVisitor comType;
    RegionVisitor regions;
    NoVisitor none;
    EXPECT_EQ(value.accept(meta), 1);
    EXPECT_EQ(value.accept(comType), 2);
    EXPECT_EQ(region.accept(comType), 1);
    EXPECT_EQ(region.accept(regions), 3);
    EXPECT_EQ(value.accept(regions), 4);
    EXPECT_EQ(enumeration.accept(regions), 4);
    EXPECT_THROW(value.accept(none), std::bad_cast);
}

TEST(MetaObject, AxisPositionAndInterpolation) {
    TestDefinition def;
    auto* input = def.add(new TestValue(def.vyn.get(), vorn::String(L"input"), {0x1000, 2, 0}));
    input->setFloatingPoint(true);
    input->setSigned(true);
    TestAxis rising({0, 10, 20}, input), falling({20, 10, 0}, input), flat({5, 5, 5}, input), single({3}, input);
    TestAxis noChannel({0, 10, 20});
    auto* table = def.add(new TestMap(def.vyn.get(), vorn::String(L"t"), {0x1010, 1, 0}, {&rising}));
    auto* decreasing = def.add(new TestMap(def.vyn.get(), vorn::String(L"d"), {0x1010, 1, 0}, {&falling}));
    auto* flatTable = def.add(new TestMap(def.vyn.get(), vorn::String(L"f"), {0x1010, 1, 0}, {&flat}));
    auto* tiny = def.add(new TestMap(def.vyn.get(), vorn::String(L"s"), {0x1010, 1, 0}, {&single}));
    auto* unbound = def.add(new TestMap(def.vyn.get(), vorn::String(L"u"), {0x1010, 1, 0}, {&noChannel}));
    def.attach();

    struct Case {
        const MetaObject* object;
        double input;
        double position;
    } cases[] = {
        {table, 15, 1.5},     {table, -1, 0},    {table, 0, 0},        {table, 25, 2},  {table, 20, 2},
        {decreasing, 18, 0.2}, {decreasing, 25, 0}, {decreasing, -3, 2}, {flatTable, 7, 0}, {tiny, 9, 0},
        {unbound, 15, 0},
    };
    for (const Case& c : cases) {
        input->setReal(Var(c.input));
        EXPECT_DOUBLE_EQ(c.object->axisPosition(0), c.position) << text(c.object->name()) << " " << c.input;
    }

    // The table holds 3, 7, 11 at its sites.
    for (uint32_t i = 0; i < 3; ++i) table->setRaw(Var(uint8_t(3 + 4 * i)), SiteIndex{i});
    EXPECT_DOUBLE_EQ(table->interpolatedValue(1.0).toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(table->interpolatedValue(0.25).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(table->interpolatedValue(2.0).toDouble(), 11.0) << "the last site holds";
    input->setReal(Var(15.0));
    EXPECT_DOUBLE_EQ(table->outputValue().toDouble(), 9.0);

    // Two axes: sites [x0, y0] and [x0, y0 + 1] average at y0 + 0.5.
    TestAxis xs({0, 1}, input), ys({0, 1, 2}, input);
    auto* map = def.add(new TestMap(def.vyn.get(), vorn::String(L"m"), {0x1020, 1, 0}, {&xs, &ys}));
    def.attach();
    uint8_t cell = 10;
    for (uint32_t x = 0; x < 2; ++x)
        for (uint32_t y = 0; y < 3; ++y) map->setRaw(Var(uint8_t(cell++ * 2)), SiteIndex{x, y});
    EXPECT_DOUBLE_EQ(map->interpolatedValue(1.0, 1.5).toDouble(), (map->getReal(SiteIndex{1, 1}).toDouble() +
                                                                     map->getReal(SiteIndex{1, 2}).toDouble()) /
                                                                        2);
    EXPECT_DOUBLE_EQ(map->interpolatedValue(0.0, 2.0).toDouble(), map->getReal(SiteIndex{0, 2}).toDouble());
    EXPECT_DOUBLE_EQ(map->interpolatedValue(0.5, 0.5).toDouble(), (20 + 22 + 26 + 28) / 4.0);
    EXPECT_DOUBLE_EQ(map->interpolatedValue(9.0, 9.0).toDouble(), map->getReal(SiteIndex{1, 2}).toDouble())
        << "held at the last sites";
    input->setReal(Var(1.0));
    EXPECT_DOUBLE_EQ(map->outputValue().toDouble(), map->getReal(SiteIndex{1, 1}).toDouble());
    TestAxis zs({0, 1});
    auto* cube = def.add(new TestMap(def.vyn.get(), vorn::String(L"c"), {0x1030, 1, 0}, {&xs, &ys, &zs}));
    EXPECT_TRUE(cube->outputValue().isUndefined());
}

TEST(MetaObject, WidestTextPicksTheWiderLimit) {
    struct Limited : TestValue {
        Var lower, upper;
        Limited(Vyn* vyn, double lo, double hi)
            : TestValue(vyn, vorn::String(L"limited"), {0x1000, 2, 0}), lower(lo), upper(hi) {}
        MetaObject* clone() const override { return new Limited(*this); }
        void realLimits(Var* lo, Var* hi, const SiteIndex&, int, ICalibration*) const override {
            if (lo) *lo = lower;
            if (hi) *hi = upper;
        }
    };
    TestDefinition def;
    auto* a = def.add(new Limited(def.vyn.get(), -200, 100));
    auto* b = def.add(new Limited(def.vyn.get(), -5, 100));
    a->setSigned(true);
    b->setSigned(true);
    def.attach();
    vorn::String out;
    a->MetaObject::widestText(out, -1, nullptr);
    EXPECT_EQ(text(out), "-200");
    b->MetaObject::widestText(out, -1, nullptr);
    EXPECT_EQ(text(out), "100");
}

// The ECU objects of a loaded definition through the application's
// GetObject and late-bound calls: sites from every form of "axes", values,
// identity, flags, limits and the axis wrappers.
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComEcuObject.h"
#include "app/gui/automation/ComOptionsMap.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;

namespace {

// The Fuel map (16 x 12, cell raw 100 + column + 16 row, x 0.1), a ten-cell
// curve table, the RPM and Load channels, the Lambda log map and a bit
// option at 0x1234 in address space 2.
struct DefinitionWorld : ::testing::Test {
    // The order follows what each step uses: the channels come before the tables that take them as
    // axes, the Fuel map before the log map built on it, and the calibration after the objects and
    // before the cells that are filled through it. The host is given the definition last, once it
    // is complete.
    DefinitionWorld() {
        // The last error outlives a single test, so it is cleared before anything can compare it.
        setLastError(String());
        vorncom::Vyn* d = definition.get();
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        curve = editors_test::addCurveTable(*d, inputs, L"Curve", 0x1200,
                                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        lambda = editors_test::addLambdaLogMap(*d, *fuel).logMap;
        auto* enable = new vorncom::Option(d, String("Enable"), {0x1234, 1, 2});
        enable->setMaskValue(0x04);
        d->options().append(enable);
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        // The cells run 1, 2.5, 4 and so on up to 14.5. Neighbours differ by 1.5, far more than
        // the 1e-9 tolerance, so an index that is off by one is noticed.
        for (uint32_t i = 0; i < 10; ++i)
            curve->setReal(vorncom::Var(1.5 * i + 1), vorncom::SiteIndex{i}, 1, calibration.get());
        d->setCalibration(calibration.get());
        host.definition = d;
    }
    // The definition lets go of the calibration explicitly because the calibration's guard,
    // declared later, is destroyed before the definition's.
    ~DefinitionWorld() override {
        application->Release();
        definition->setCalibration(nullptr);
    }

    // This reads the cell through the calibration directly, without a wrapper, so that tests can
    // compare the automation calls with an independent path.
    double cell(const vorncom::MetaObject& table, uint32_t i) {
        vorncom::Var v;
        table.getReal(v, vorncom::SiteIndex{i}, nullptr, calibration.get());
        return v.toDouble();
    }

    // GetObject's wrapper (the caller's reference is the test's).
    com::IDispatch* object(const char* type, const char* name) {
        Answer a = method(application, "GetObject", {text(type), text(name)});
        EXPECT_EQ(a.hr, hresult::S_OK) << type << " " << name;
        com::IDispatch* o = a.result.objectValue();
        // The answer drops its hold on the object when this function returns, so the pointer needs
        // a reference of its own, which the test must release. A name that is not found gives null
        // here.
        if (o) o->AddRef();
        return o;
    }

    // Members are built in this order, so the host is in place before the application is created,
    // and it is still there when the destructor releases the application.
    FakeHost host;
    RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    // These are plain pointers to objects of the definition; they hold no reference and are valid
    // only while the definition lives.
    vorncom::Map* fuel = nullptr;
    vorncom::Table* curve = nullptr;
    vorncom::MetaObject* lambda = nullptr;
    // The application starts with one reference, owned by the fixture and released in its
    // destructor. A test that releases it early must put a new one here.
    ComApplication* application = new ComApplication;
};


// The map's first reference passes to the value returned, so there is no Release here. Names are
// stored as given, which lets a test build a site with only "z".
AutomationValue xy(std::initializer_list<std::pair<const char*, AutomationValue>> properties) {
    auto* map = new ComOptionsMap;
    for (const auto& [name, value] : properties) map->SetProperty(String(name), value);
    return AutomationValue::adoptObject(map);
}

}  // namespace

using DefinitionObjects = DefinitionWorld;

TEST_F(DefinitionObjects, EveryFormOfAxesNamesTheSameCell) {
    com::IDispatch* map = object("Map", "Fuel");
    com::IDispatch* table = object("Table", "Curve");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(table, nullptr);
    // Column 3, row 5 has the raw value 100 + 3 + 16 * 5 = 183, which is 18.3. With the indices
    // swapped it would be 100 + 5 + 16 * 3 = 153, or 15.3.
    const double mapCell = editors_test::realAt(*fuel, 3, 5, calibration.get());
    auto tableCell = [&](uint32_t i) { return cell(*curve, i); };
    struct Case {
        const char* what;
        com::IDispatch* object;
        AutomationValue axes;
        double expected;
    };
    // Lists, named properties, whole reals, numeric texts and a boolean must all end at the same
    // cell. An object with one axis also takes a bare value without a list around it.
    const Case cases[] = {
        {"array (3, 5)", map, list({i4(3), i4(5)}), mapCell},
        {"array of texts", map, list({text("3"), text("5")}), mapCell},
        {"object x 3, y 5", map, xy({{"x", i4(3)}, {"y", i4(5)}}), mapCell},
        {"object x only", table, xy({{"x", i4(4)}}), tableCell(4)},
        {"real 6.0 is a whole number", table, r8(6.0), tableCell(6)},
        {"text 7", table, text("7"), tableCell(7)},
        {"true is 1", table, AutomationValue::boolean(true), tableCell(1)},
        {"a text with white space around it", table, text(" 7 "), tableCell(7)},
    };
    for (const Case& c : cases) {
        // The site is the only argument of a getter, whereas a setter takes the value first and
        // the site second.
        Answer a = method(c.object, "GetReal", {c.axes});
        ASSERT_EQ(a.hr, hresult::S_OK) << c.what;
        EXPECT_NEAR(number(a.result), c.expected, 1e-9) << c.what;
    }
    // The cells differ, so a wrong index would show.
    EXPECT_NE(tableCell(6), tableCell(7));
    // This guards the test itself: if the swapped cell held the same value, exchanged axes would
    // pass unnoticed.
    EXPECT_NE(mapCell, editors_test::realAt(*fuel, 5, 3, calibration.get()));
    map->Release();
    table->Release();
}

TEST_F(DefinitionObjects, AScalarWithoutAxesReadsItsOneValue) {
    com::IDispatch* enable = object("Option", "Enable");
    ASSERT_NE(enable, nullptr);
    // No site is passed at all, which is accepted because the option has no axes.
    Answer a = method(enable, "GetRaw");
    EXPECT_EQ(a.hr, hresult::S_OK);
    enable->Release();
}

// On an object with axes a site is one whole number per axis, each within
// its axis; what is not is refused with what the site needs, and nothing of
// it is kept. An object without axes takes the empty site.
TEST_F(DefinitionObjects, ASiteIsOneWholeNumberPerAxisWithinItsAxis) {
    auto xyz = xy({{"x", i4(1)}, {"y", i4(2)}, {"z", i4(3)}});
    auto zOnly = xy({{"z", i4(9)}});
    // This error code is how a late-bound call passes an optional argument that was left out. It
    // therefore means "no site", while another error value, such as the 5 further down, is an
    // argument that cannot be a site.
    const AutomationValue leftOut = AutomationValue::error(hresult::DISP_E_PARAMNOTFOUND);
    const AutomationValue nan = r8(std::nan(""));
    struct Case {
        const char* what;
        vorncom::MetaObject* object;
        AutomationValue axes;
        std::vector<uint32_t> site;  // empty with a reason: refused
        const char* reason;
    };
    vorncom::MetaObject* enable = definition->findObject(int(vorncom::kObjOption), String("Enable"));
    ASSERT_NE(enable, nullptr);
    // Range is judged on the full number before it is narrowed: 4294967297 cut to 32 bits would be
    // 1, a valid RPM index. The names x, y and z stand for positions, so z alone makes a site of
    // three indices with the first two unfilled. Upper limits are the axis length less one, 15 for
    // RPM and 11 for Load, and indices in the messages count from 0.
    const Case cases[] = {
        {"map (3, 5)", fuel, list({i4(3), i4(5)}), {3, 5}, nullptr},
        {"map at its last cell", fuel, list({i4(15), i4(11)}), {15, 11}, nullptr},
        {"table 9", curve, i4(9), {9}, nullptr},
        {"scalar, left out", enable, leftOut, {}, nullptr},
        {"scalar, empty", enable, AutomationValue(), {}, nullptr},
        {"map, left out", fuel, leftOut, {}, "no site was given"},
        {"map, empty", fuel, AutomationValue(), {}, "no site was given"},
        {"map, []", fuel, list({}), {}, "no site was given"},
        {"map, one index", fuel, list({i4(1)}), {}, "the site has 1 index"},
        {"map, a list in the list", fuel, list({list({i4(1)})}), {}, "an index that is itself a list is no index"},
        {"map, three indices", fuel, xyz, {}, "the site has 3 indices"},
        {"map, four indices", fuel, list({i4(1), i4(2), i4(3), i4(4)}), {}, "the site has 4 indices"},
        {"map, z alone", fuel, zOnly, {}, "the site has 3 indices"},
        {"table, z alone", curve, zOnly, {}, "the site has 3 indices"},
        {"map, 2^32 + 1", fuel, list({AutomationValue::integer(com::VT_I8, 4294967297LL), i4(1)}), {},
         "index 0 of the site, 4294967297, is outside RPM's 0 to 15"},
        {"map, 2^32", fuel, list({AutomationValue::integer(com::VT_I8, 4294967296LL), i4(0)}), {},
         "index 0 of the site, 4294967296, is outside RPM's 0 to 15"},
        {"map, -1", fuel, list({i4(-1), i4(0)}), {}, "index 0 of the site, -1, is outside RPM's 0 to 15"},
        {"map, 16", fuel, list({i4(16), i4(0)}), {}, "index 0 of the site, 16, is outside RPM's 0 to 15"},
        {"map, row 12", fuel, list({i4(0), i4(12)}), {}, "index 1 of the site, 12, is outside Load's 0 to 11"},
        {"map, 6.5", fuel, list({r8(6.5), i4(1)}), {}, "index 0 of the site, 6.5, is not a whole number"},
        {"map, '1x'", fuel, list({text("1x"), i4(1)}), {}, "index 0 of the site, \"1x\", is not a whole number"},
        {"map, NaN", fuel, list({nan, i4(1)}), {}, "index 0 of the site, NaN, is not a whole number"},
        {"map, a hole", fuel, list({AutomationValue(), i4(1)}), {}, "index 0 of the site, an empty value, is not a whole number"},
        {"table, a text", curve, text("seven"), {}, "index 0 of the site, \"seven\", is not a whole number"},
        {"table, a 2 x 2 table", curve, AutomationValue::array({2, 2}, {i4(1), i4(2), i4(3), i4(4)}), {},
         "a table of 2 dimensions is no site"},
        {"table, an error value", curve, AutomationValue::error(5), {}, "the value given is no site"},
    };
    for (const Case& c : cases) {
        // The site starts with an index in it, so a refusal that left the old content in place
        // would be caught by the check for an empty site.
        vorncom::SiteIndex site{7u};
        String why;
        const bool ok = siteFor(*c.object, &c.axes, site, why);
        EXPECT_EQ(ok, c.reason == nullptr) << c.what << ": " << why.utf8_string();
        if (c.reason) {
            // Only a part of the reason is compared, since the text goes on to describe what a
            // site of the object looks like.
            EXPECT_NE(why.utf8_string().find(c.reason), std::string::npos) << c.what << ": " << why.utf8_string();
            EXPECT_TRUE(site.isEmpty()) << c.what;
            continue;
        }
        // The count is checked first and ends the test on a mismatch, because the loop below
        // indexes the expected list by the site's own count.
        ASSERT_EQ(site.count(), int(c.site.size())) << c.what;
        for (int i = 0; i < site.count(); ++i) EXPECT_EQ(site[i], c.site[std::size_t(i)]) << c.what;
    }
    // The reason says what a site of the object is.
    vorncom::SiteIndex site;
    String why;
    // The list needs a name because siteFor takes a pointer to the value.
    const AutomationValue one = list({i4(1)});
    EXPECT_FALSE(siteFor(*fuel, &one, site, why));
    EXPECT_EQ(why.utf8_string(),
              "the site has 1 index; a site of \"Fuel\" is 2 whole numbers, one per axis: RPM 0 to 15, Load 0 to 11");
    // A conversion may leave it out; a null pointer is left out too.
    EXPECT_TRUE(siteFor(*fuel, nullptr, site, why, true));
    // The same null pointer was accepted just above with the last argument true; without that
    // argument a site is required.
    EXPECT_FALSE(siteFor(*fuel, nullptr, site, why));
}

// Only a text that is a number all through is one.
TEST(AutomationNumberText, ATextIsANumberOnlyWhenAllOfItIsOne) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Hexadecimal may be written with 0x, $ or a trailing small h: 1F is 1 * 16 + 15 = 31. A
    // capital H is refused. A leading b means binary, so "b11" is 3. White space is allowed around
    // the number but not inside it or after its sign. "1e999" is too large for a double and is
    // refused instead of becoming infinity.
    const Case cases[] = {
        {"12", true, 12},       {" -2.5 ", true, -2.5},  {"+3", true, 3},     {"1e3", true, 1000},
        {".5", true, 0.5},      {"0x10", true, 16},      {"$1F", true, 31},   {"1Fh", true, 31},
        {"0b101", true, 5},     {"b11", true, 3},        {"12abc", false, 0}, {"1,5", false, 0},
        {"7x", false, 0},       {"", false, 0},          {"  ", false, 0},    {"inf", false, 0},
        {"nan", false, 0},      {"1FH", false, 0},       {"+-1", false, 0},   {"0x", false, 0},
        {"1e999", false, 0},    {"abc", false, 0},       {"- 1", false, 0},   {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        // None of the expected values is -99, so a call that reported success without storing a
        // number would fail the comparison.
        double value = -99;
        EXPECT_EQ(numberText(String(c.text), value), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(DefinitionObjects, WritesThroughTheWrapperLandInTheCalibration) {
    com::IDispatch* table = object("Table", "Curve");
    ASSERT_NE(table, nullptr);
    // The site is the text "7" here and the number 7 in the reads below; both must reach the same
    // cell.
    EXPECT_EQ(method(table, "SetReal", {r8(12.5), text("7")}).hr, hresult::S_OK);
    EXPECT_NEAR(cell(*curve, 7), 12.5, 1e-9);
    Answer back = method(table, "GetReal", {list({i4(7)})});
    EXPECT_NEAR(number(back.result), 12.5, 1e-9);
    // A raw value and its text agree with the conversions.
    Answer raw = method(table, "GetRaw", {i4(7)});
    // The raw value read from cell 7 goes back through the conversion for that site and has to
    // give the 12.5 that was written.
    Answer real = method(table, "RealFromRaw", {raw.result, i4(7)});
    EXPECT_NEAR(number(real.result), 12.5, 1e-9);
    Answer text7 = method(table, "GetString", {i4(7)});
    Answer textOfRaw = method(table, "StringFromRaw", {raw.result, i4(7)});
    EXPECT_EQ(text7.result, textOfRaw.result);
    table->Release();
}

// The Fuel map's axes are computed: their breakpoints take no write. Each
// setter that the object refuses fails with the reason, and the breakpoint
// stays as it was.
TEST_F(DefinitionObjects, AWriteTheObjectRefusesFailsWithTheReason) {
    com::IDispatch* map = object("Map", "Fuel");
    ASSERT_NE(map, nullptr);
    Answer axis = method(map, "GetAxis", {i4(0)});
    // This pointer is borrowed from the answer above and is not released here, so the answer must
    // stay in scope as long as the axis is used.
    com::IDispatch* x = axis.result.objectValue();
    ASSERT_NE(x, nullptr);
    const String axisName = fuel->xAxis().name();
    // The breakpoint is read before any attempt, since the test compares against what was there
    // and not against a fixed number.
    const double before = number(method(x, "GetReal", {list({i4(3)})}).result);
    struct Case {
        const char* member;
        AutomationValue value;
        const char* shown;
    } cases[] = {
        {"SetReal", i4(1234), "The value 1234"},
        {"SetReal", r8(2.5), "The value 2.5"},
        {"SetRaw", i4(7), "The value 7"},
        {"SetString", text("1234"), "\"1234\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Clearing the text in each round proves that the reason found afterwards comes from this
        // call and not from the round before.
        setLastError(String());
        const Answer refused = method(x, c.member, {c.value, list({i4(3)})});
        EXPECT_EQ(refused.member(), hresult::E_FAIL);
        // For SetReal of 1234 the text is: SetReal of "name": The value 1234 was not written. A
        // text value appears in quotes instead of after "The value".
        const std::string reason =
            std::string(c.member) + " of \"" + axisName.utf8_string() + "\": " + c.shown + " was not written.";
        EXPECT_EQ(refused.description.utf8_string(), reason);
        // The reason travels two ways, as the failure's description and as the last error, and
        // both must hold the same words.
        EXPECT_EQ(lastError().utf8_string(), reason);
        EXPECT_NEAR(number(method(x, "GetReal", {list({i4(3)})}).result), before, 1e-9);
    }
    // The map's own cells take the same writes.
    EXPECT_EQ(method(map, "SetReal", {r8(12.5), list({i4(3), i4(2)})}).hr, hresult::S_OK);
    // The map itself accepts both writes, so the refusals above belong to the axis and not to the
    // setters.
    EXPECT_EQ(method(map, "SetRaw", {i4(7), list({i4(3), i4(2)})}).hr, hresult::S_OK);
    map->Release();
}

TEST_F(DefinitionObjects, AnUnreadableSiteOrAValueThatIsNoNumberIsRefusedAndWritesNothing) {
    com::IDispatch* table = object("Table", "Curve");
    ASSERT_NE(table, nullptr);
    // The whole memory block is copied, not one cell, so a write that lands at the wrong site is
    // noticed too.
    const std::vector<uint8_t> before = calibration->data(0);
    struct Case {
        const char* what;
        const char* member;
        AutomationValue value, axes;
    };
    const AutomationValue twoByOne = AutomationValue::array({2, 1}, {i4(1), i4(2)});
    const AutomationValue leftOut = AutomationValue::error(hresult::DISP_E_PARAMNOTFOUND);
    // Several sites here would hit a real cell if they were converted carelessly: 4294967303 cut
    // to 32 bits is 7, 6.9 truncates to 6, and "3x" read up to its first odd character is 3. The
    // same goes for values: "12abc" must not be written as 12, nor "1,5" as 1.
    const Case cases[] = {
        {"SetReal with its site left out", "SetReal", r8(5), leftOut},
        {"SetReal at an empty site", "SetReal", r8(5), list({})},
        {"SetReal at 2^32 + 7", "SetReal", r8(5), AutomationValue::integer(com::VT_I8, 4294967303LL)},
        {"SetReal at 6.9", "SetReal", r8(5), r8(6.9)},
        {"SetReal at a text site", "SetReal", r8(5), text("abc")},
        {"SetReal at x 'left'", "SetReal", r8(5), xy({{"x", text("left")}})},
        {"SetReal at a 2 x 1 array", "SetReal", r8(5), twoByOne},
        {"SetRaw at a text site", "SetRaw", i4(5), text("abc")},
        {"SetRaw at x 'left'", "SetRaw", i4(5), xy({{"x", text("left")}})},
        {"SetString at a 2 x 1 array", "SetString", text("5"), twoByOne},
        {"SetString at a text site", "SetString", text("5"), text("abc")},
        {"SetReal of a text that is no number", "SetReal", text("not a number"), i4(3)},
        {"SetRaw of a text that is no number", "SetRaw", text("not a number"), i4(3)},
        {"SetReal of nothing", "SetReal", AutomationValue(), i4(3)},
        {"SetReal of '12abc'", "SetReal", text("12abc"), i4(3)},
        {"SetRaw of '1,5'", "SetRaw", text("1,5"), i4(3)},
        {"SetString of '12abc'", "SetString", text("12abc"), i4(3)},
        {"SetString of '1,5'", "SetString", text("1,5"), i4(3)},
        {"SetString of '7x'", "SetString", text("7x"), i4(3)},
        {"SetString of a word", "SetString", text("many"), i4(3)},
        {"SetString with its site left out", "SetString", text("5"), leftOut},
        {"SetRaw of 7x", "SetRaw", text("7x"), i4(3)},
        {"SetReal at a site 3x", "SetReal", r8(5), text("3x")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(method(table, c.member, {c.value, c.axes}).member(), hresult::E_INVALIDARG) << c.what;
        // The comparison runs after each case, so the label printed names the call that changed
        // the memory.
        EXPECT_EQ(calibration->data(0), before) << c.what;
    }
    // The getters refuse the same sites as the setters and do not fall back to some default cell.
    for (const char* member : {"GetReal", "GetRaw", "GetString"}) {
        EXPECT_EQ(method(table, member, {text("abc")}).member(), hresult::E_INVALIDARG) << member;
        EXPECT_EQ(method(table, member, {leftOut}).member(), hresult::E_INVALIDARG) << member;
    }
    // The reason names the member, the item and what was wrong.
    Answer refused = method(table, "SetString", {text("12abc"), i4(3)});
    EXPECT_EQ(refused.description.utf8_string(), "SetString of \"Curve\": \"12abc\" is not a number.");
    EXPECT_EQ(lastError(), refused.description);
    EXPECT_EQ(method(table, "SetReal", {text("2.5"), i4(3)}).hr, hresult::S_OK) << "a text that reads as a number";
    EXPECT_NEAR(cell(*curve, 3), 2.5, 1e-9);
    // White space around the number is accepted here, so SetString is strict about what the text
    // contains and not about its padding.
    EXPECT_EQ(method(table, "SetString", {text(" 4.5 "), i4(4)}).hr, hresult::S_OK) << lastError().utf8_string();
    EXPECT_NEAR(cell(*curve, 4), 4.5, 1e-9);
    // A conversion reads no cell: its site may be left out.
    EXPECT_EQ(method(table, "RealFromRaw", {i4(10), leftOut}).hr, hresult::S_OK);
    // A site may be missing in a conversion, but one that is given is still checked: 99 lies
    // outside the curve's 0 to 9.
    EXPECT_EQ(method(table, "RealFromRaw", {i4(10), i4(99)}).member(), hresult::E_INVALIDARG);
    table->Release();
}

TEST_F(DefinitionObjects, FlagsAddressAndAttributesKeepTheirAutomationForms) {
    com::IDispatch* enable = object("Option", "Enable");
    ASSERT_NE(enable, nullptr);
    Answer bit = get(enable, "IsBit");
    EXPECT_EQ(bit.result.type(), com::VT_BOOL);
    // An automation boolean is true as -1, all bits set, and not as 1.
    EXPECT_EQ(bit.result.boolValue(), -1);
    Answer address = get(enable, "Address");
    ASSERT_EQ(address.result.type(), com::VT_UI8);
    // The address packs the address space into the top 16 bits and the offset into the low 32: 2
    // << 48 plus 0x1234 is 0x0002000000001234. The cast to unsigned comes first so that the shift
    // brings in zeros.
    const uint64_t a = uint64_t(address.result.integerValue());
    EXPECT_EQ(a >> 48, 2u);
    EXPECT_EQ(a & 0xFFFFFFFFu, 0x1234u);
    EXPECT_EQ((a >> 32) & 0xFFFF, 0u);
    Answer has = method(enable, "HasAttribute", {text("nothing")});
    // This answer is a number, 0 for absent, and not an automation boolean as IsBit is; clients
    // see the difference in the type.
    EXPECT_EQ(has.result.type(), com::VT_I4);
    EXPECT_EQ(has.result.integerValue(), 0);
    enable->Release();

    com::IDispatch* map = object("Map", "Fuel");
    EXPECT_EQ(get(map, "IsBit").result.boolValue(), 0);
    EXPECT_EQ(get(map, "AxisCount").result.integerValue(), 2);
    EXPECT_EQ(get(map, "SiteCount").result.integerValue(), 16 * 12);
    EXPECT_EQ(stringFromBstr(get(map, "name").result.textValue()), String("Fuel"));
    map->Release();
}

TEST_F(DefinitionObjects, LimitsOfAnObjectOutsideEcuMemoryAreNotImplemented) {
    com::IDispatch* log = object("Log Map", "Lambda");
    ASSERT_NE(log, nullptr);
    // The limits fail for this one object while the Fuel map below answers, so the refusal depends
    // on the object and not on the member.
    EXPECT_EQ(get(log, "MinRaw").member(), hresult::E_NOTIMPL);
    log->Release();
    com::IDispatch* map = object("Map", "Fuel");
    EXPECT_EQ(get(map, "MinRaw").hr, hresult::S_OK);
    map->Release();
}

TEST_F(DefinitionObjects, OneWrapperPerObjectAndPerAxisAndTheAxisOutlivesItsParent) {
    com::IDispatch* first = object("Map", "Fuel");
    com::IDispatch* second = object("Map", "Fuel");
    // Clients may compare pointers to tell whether two objects are the same, so the second request
    // has to give the existing wrapper with one more reference.
    EXPECT_EQ(first, second);
    second->Release();

    Answer axis0 = method(first, "GetAxis", {i4(0)});
    Answer again = method(first, "GetAxis", {i4(0)});
    ASSERT_NE(axis0.result.objectValue(), nullptr);
    EXPECT_EQ(axis0.result.objectValue(), again.result.objectValue());
    // The map has two axes, so 5 is past the end and is an error, not an empty answer.
    EXPECT_EQ(method(first, "GetAxis", {i4(5)}).member(), hresult::E_INVALIDARG);
    first->Release();
    // The application's cache and the test let go of the map.
    application->Release();
    // The release above gave up the fixture's reference, and its destructor will release this
    // pointer again, so a new application has to take the place.
    application = new ComApplication;
    // Only the two answers still refer to the axis wrapper now. A correct breakpoint shows that
    // the axis keeps alive what it needs without the map's wrapper or the application.
    Answer breakpoint = method(axis0.result.objectValue(), "GetReal", {i4(1)});
    EXPECT_EQ(breakpoint.hr, hresult::S_OK);
    EXPECT_NEAR(number(breakpoint.result), 1000, 1e-9);
}

TEST_F(DefinitionObjects, GetObjectFindsByKindOrSaysWhatItDidNotFind) {
    struct Case {
        const char* type;
        const char* name;
        HRESULT hr;
        bool found;
        const char* text;  // the last error after the call
    };
    // A missing name is no failure: the call succeeds with no object, and only the last error
    // tells what was looked for. A kind that does not exist is a failure. "Security" is a known
    // kind, so it belongs to the first group.
    const Case cases[] = {
        {"Map", "Fuel", hresult::S_OK, true, ""},
        {"Channel", "RPM", hresult::S_OK, true, ""},
        {"Parameter", "Load", hresult::S_OK, true, ""},
        {"Map", "fuel", hresult::S_OK, true, ""},  // the definition's lookup ignores case
        // No such object, or a kind without a lookup: no object, and the
        // last error says what was looked for.
        {"Map", "Fuell", hresult::S_OK, false, "GetObject: the loaded definition has no Map named \"Fuell\"."},
        {"Security", "Key", hresult::S_OK, false, "GetObject: the loaded definition has no Security named \"Key\"."},
        {"Maps", "Fuel", hresult::E_INVALIDARG, false, "GetObject: no kind of object is called \"Maps\"."},
    };
    for (const Case& c : cases) {
        Answer a = method(application, "GetObject", {text(c.type), text(c.name)});
        EXPECT_EQ(a.member(), c.hr) << c.type << " " << c.name;
        EXPECT_EQ(a.result.objectValue() != nullptr, c.found) << c.type << " " << c.name;
        // A late-bound caller gets the text as the failure's description.
        if (c.hr != hresult::S_OK) {
            // On success with no object there is no failure to carry a description, so only the
            // last error is checked for those rows.
            EXPECT_EQ(a.description.utf8_string(), c.text) << c.type << " " << c.name;
        }
        EXPECT_EQ(lastError().utf8_string(), c.text) << c.type << " " << c.name;
    }
    // Without a loaded definition the call fails with a code of its own, which keeps "nothing
    // loaded" apart from "not found".
    host.definition = nullptr;
    EXPECT_EQ(method(application, "GetObject", {text("Map"), text("Fuel")}).member(), hresult::E_POINTER);
}

TEST_F(DefinitionObjects, ARefusedSitesReasonIsTheFailuresText) {
    com::IDispatch* map = object("Map", "Fuel");
    ASSERT_NE(map, nullptr);
    // The map is 16 x 12: a site beyond it is refused, saying so.
    for (int round = 0; round < 2; ++round) {
        // The first index, 30, is over RPM's 15 while the second is valid, so the reason names
        // index 0 only. Running it twice shows that the text is made afresh and does not grow from
        // the first failure.
        Answer a = method(map, "GetReal", {list({i4(30), i4(2)})});
        EXPECT_EQ(a.member(), hresult::E_INVALIDARG);
        EXPECT_EQ(a.description.utf8_string(),
                  "GetReal of \"Fuel\": index 0 of the site, 30, is outside RPM's 0 to 15; a site of \"Fuel\" is 2 "
                  "whole numbers, one per axis: RPM 0 to 15, Load 0 to 11.")
            << round;
        EXPECT_EQ(lastError(), a.description);
    }
    // The next call that works starts again from no text.
    EXPECT_EQ(method(map, "GetReal", {list({i4(3), i4(2)})}).hr, hresult::S_OK);
    // A client can thus read the last error after a call without mistaking an old reason for a new
    // one.
    EXPECT_TRUE(lastError().empty());
    map->Release();
}

TEST_F(DefinitionObjects, AnotherDefinitionGivesNewWrappers) {
    com::IDispatch* before = object("Channel", "RPM");
    RefCountedGuardedPtr<vorncom::Vyn> other(new vorncom::Vyn());
    editors_test::addMainAndRam(*other);
    editors_test::addRpmAndLoad(*other);
    // The host changes its definition while the application lives on, so a wrapper remembered by
    // kind and name alone would be the wrong one from here.
    host.definition = other.get();
    com::IDispatch* after = object("Channel", "RPM");
    // The first wrapper is still held, so its memory cannot have been reused and different
    // pointers do mean different wrappers.
    EXPECT_NE(before, after);
    // The first wrapper still reads its own definition.
    EXPECT_EQ(get(before, "name").hr, hresult::S_OK);
    before->Release();
    after->Release();
}

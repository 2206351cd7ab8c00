/*
 * Each test builds units as XML text, a model or both, passes them through loading or saving, and
 * checks what arrives on the other side. Two load a user's file into a UnitSystem and query
 * system.current(), where the file's units work beside the built-in ones. The others use a bare
 * UnitsModel with fromXml, toXml or archive. Conversions are checked by numbers, so a factor
 * applied the wrong way round shows up. No state is shared between the tests.
 */
#include "framework/core/ArchiveXml.h"
#include "framework/core/XmlReader.h"
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace vorn::units {
namespace {

String S(const wchar_t* text) { return String(text); }

// A user's units file: a quantity without id, legacy attribute names, a unit
// without absolute factors defined against another, and a unit that only
// names its base in the legacy attribute.
const wchar_t* const kUserFile =
    LR"xml(<?xml version="1.0" encoding="UTF-8"?>
<units>
  <quantity name="Nameless"><unit id="x:y" name="Y" unit="y" m="1" c="0"/></quantity>
  <quantity id="pressure" name="Pressure">
    <unit id="pressure:kPa(a)" long_name="Kilopascal (absolute)" display_unit="kPa(a)" rel_m="1" rel_c="100" rel="pressure:kPa">
      <description><![CDATA[Absolute <kPa>]]></description>
      <aliases><item>kpaa</item></aliases>
    </unit>
  </quantity>
  <quantity id="" name="Empty"/>
  <quantity id="beans" name="Beans" override="true">
    <attributes><item><key>origin</key><value>garden</value></item></attributes>
    <unit id="beans:bean" name="Bean" unit="bean" m="1" c="0"/>
    <unit id="beans:dozen" name="Dozen" unit="dz" rel_m="0.0833333333333" rel_c="0" user_src="bean"/>
  </quantity>
</units>)xml";

TEST(UnitsXmlTest, LoadsAUserFileSkippingQuantitiesWithoutId) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(S(kUserFile));
    std::vector<String> warnings;
    // Connected before anything is read, because the warnings checked below are raised while the
    // quantities load.
    archive.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });

    UnitSystem system;
    {
        // Reading takes place inside the units element, which is open only for the lifetime of
        // this object.
        ArchiveElement root(archive, L"units");
        system.loadUserUnits(archive);
    }
    // One warning comes from the quantity with no id attribute and one from the quantity with
    // id="", so both cases count as empty. Their units are dropped with them, which leaves
    // pressure and beans.
    EXPECT_EQ(warnings, (std::vector<String>(2, S(L"Loading units: Ignored 'quantity' with empty 'id' attribute"))));

    const UnitsModel& user = system.user();
    ASSERT_EQ(user.quantityCount(), 2);
    const Unit& absolute = user.quantity(0).units().front();
    // The file's "pressure:kPa(a)" is split at the colon; UnitID takes the unit part first and the
    // quantity second.
    EXPECT_EQ(absolute.id, UnitID(S(L"kPa(a)"), S(L"pressure")));
    EXPECT_EQ(absolute.name, S(L"Kilopascal (absolute)"));
    EXPECT_EQ(absolute.unitText, S(L"kPa(a)"));
    // The quantity prefix of rel="pressure:kPa" is gone after loading; only the unit part is kept.
    EXPECT_EQ(absolute.rel, S(L"kPa"));
    EXPECT_EQ(absolute.description, S(L"Absolute <kPa>"));
    EXPECT_EQ(absolute.aliases, std::vector<String>{S(L"kpaa")});
    EXPECT_TRUE(absolute.userDefined);
    EXPECT_TRUE(absolute.isResolved());  // computed from its base when applied
    EXPECT_EQ(user.quantity(1).data().override, 1);
    EXPECT_EQ(user.quantity(1).data().attributes, (AttributeMap{{S(L"origin"), S(L"garden")}}));
    EXPECT_EQ(user.quantity(1).units()[1].rel, S(L"bean"));

    LinearTransform out;
    ASSERT_TRUE(system.current().convert(UnitID(S(L"Pa"), S(L"pressure")), UnitID(S(L"kPa(a)"), S(L"pressure")), out));
    // Pa and kPa are not in the file, so this also proves that the user's unit is linked to the
    // built-in ones. 1000 Pa is 1 kPa, and rel_m 1 with rel_c 100 gives 1 * 1 + 100 = 101.
    EXPECT_DOUBLE_EQ(out.apply(1000.0), 101.0);
    // An alias with no quantity given is enough to find the unit.
    ASSERT_NE(system.current().findUnitByText(UnitID(S(L"kpaa"), String())), nullptr);
    ASSERT_TRUE(system.current().convert(UnitID(S(L"dz"), S(L"beans")), UnitID(S(L"bean"), S(L"beans")), out));
    // rel_m counts dozens per bean, so going from dozens to beans divides: 2 / 0.0833333333333 is
    // 24 to within about 1e-11, hence the tolerance.
    EXPECT_NEAR(out.apply(2.0), 24.0, 1e-9);
}

TEST(UnitsXmlTest, RejectsARelativeUnitOfAnotherQuantityAndAddsNothing) {
    UnitsModel model;
    model.addQuantity(S(L"kept"), S(L"Kept"));
    // The good quantity stands before the bad one, so a loader that added quantities as it read
    // them would leave two in the model instead of one.
    const String file = S(LR"xml(<units>
  <quantity id="good" name="Good"><unit id="good:a" name="A" unit="a" m="1" c="0"/></quantity>
  <quantity id="pressure" name="Pressure">
    <unit id="pressure:bad" name="Bad" unit="bad" rel_m="1" rel_c="0" rel="speed:kph"/>
  </quantity>
</units>)xml");
    // Caught by hand because the message is checked as well as the type.
    try {
        model.fromXml(file);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), S(L"relative unit quanitity does not match unit ID"));
    }
    ASSERT_EQ(model.quantityCount(), 1);
    EXPECT_EQ(model.quantity(0).id(), S(L"kept"));

    // The text breaks off inside a tag, so this fails in the XML parser rather than in the unit
    // checks. The model must again stay as it was.
    EXPECT_THROW(model.fromXml(S(L"<units><quantity id=\"a\"")), DomXmlException);
    EXPECT_EQ(model.quantityCount(), 1);
}

TEST(UnitsXmlTest, WrittenQuantitiesReadBackUnchanged) {
    UnitsModel model;
    // The ampersand and quotes here, and the line break and angle brackets in the description,
    // come back unchanged only if writing escapes them and reading undoes it. The reference q is
    // not used after the second addQuantity below.
    UnitQuantity& q = model.addQuantity(S(L"flow"), S(L"Flow & \"Rate\""));
    q.data().description = S(L"Line one\nline <two>");
    q.data().attributes = {{S(L"b"), S(L"2")}, {S(L"a"), S(L"1")}};
    Unit root(S(L"Litre / Second"), S(L"L/s"), S(L"L/s"), 1.0);
    root.aliases = {S(L"lps"), S(L"LPS")};
    q.addUnit(root);
    Unit third(S(L"Third"), S(L"⅓"), S(L"third"), 1.0 / 3.0, -0.1);
    third.attributes = {{S(L"k"), S(L"v")}};
    q.addUnit(third);
    // The absolute and relative sides describe the same unit: half of (x / 3 - 0.1) is x / 6 -
    // 0.05, which is factor 0.5 / 3 and offset -0.05.
    Unit relative(S(L"Half third"), S(L"h"), S(L"half"), 0.5 / 3.0, -0.05);
    relative.rel = S(L"third");
    relative.relTransform = LinearTransform(0.5, 0.0);
    q.addUnit(relative);
    model.addQuantity(S(L"unitless"), S(L"-")).addUnit(Unit(S(L"Unitless"), String(), String(), 1.0));

    String xml;
    model.toXml(xml);
    // The attribute map is written as items in key order.
    EXPECT_NE(xml.Find(S(L"<attributes><item><key>a</key><value>1</value></item><item><key>b</key>")), wxNOT_FOUND)
        << xml;
    // Neither quantity sets override, so the attribute must be left out altogether.
    EXPECT_EQ(xml.Find(S(L"override")), wxNOT_FOUND);

    UnitsModel loaded;
    loaded.fromXml(xml);
    ASSERT_EQ(loaded.quantityCount(), 2);
    const UnitQuantityData& a = model.quantity(0).data();
    const UnitQuantityData& b = loaded.quantity(0).data();
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.description, a.description);
    EXPECT_EQ(b.attributes, a.attributes);
    // Fatal on a mismatch, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(b.units.size(), a.units.size());
    for (std::size_t i = 0; i < a.units.size(); ++i) {
        SCOPED_TRACE(testing::Message() << a.units[i].id.toString());
        const Unit& x = a.units[i];
        const Unit& y = b.units[i];
        EXPECT_EQ(y.id, x.id);
        EXPECT_EQ(y.name, x.name);
        EXPECT_EQ(y.unitText, x.unitText);
        // Numbers take the archive's number form.
        EXPECT_NEAR(y.transform.factor, x.transform.factor, 1e-9 * std::fabs(x.transform.factor));
        EXPECT_NEAR(y.transform.offset, x.transform.offset, 1e-9);
        EXPECT_EQ(y.rel, x.rel);
        EXPECT_EQ(y.aliases, x.aliases);
        EXPECT_EQ(y.attributes, x.attributes);
        // Compared with true and not with x: reading through fromXml is what marks a unit as the
        // user's.
        EXPECT_TRUE(y.userDefined);
        if (x.isRelative()) {
            EXPECT_NEAR(y.relTransform.factor, x.relTransform.factor, 1e-9);
            EXPECT_NEAR(y.relTransform.offset, x.relTransform.offset, 1e-9);
        } else {
            // Absolute units are written without their relative side.
            EXPECT_EQ(y.relTransform.factor, 0.0);
        }
    }
    // The unit with empty text and empty id compares equal to a default UnitID, although its
    // quantity has the id "unitless".
    EXPECT_EQ(loaded.quantity(1).units().front().id, UnitID());
}

// A units file that writes resistance symbols with the ohm sign (U+2126)
// adds to the built-in resistance units, and its symbols name them.
TEST(UnitsXmlTest, AFileWrittenWithTheOhmSignFindsTheBuiltInResistanceUnits) {
    // The bases are named in both forms, "ohm" alone and "resistance:kohm" with its quantity.
    const String file = S(L"<units>\n"
                          L"  <quantity id=\"resistance\" name=\"Resistance\">\n"
                          L"    <unit id=\"resistance:mohm\" name=\"Milliohm\" unit=\"m\u2126\"\n"
                          L"          rel_m=\"1000\" rel_c=\"0\" rel=\"ohm\"/>\n"
                          L"    <unit id=\"resistance:10k\" name=\"Ten Kiloohm\" unit=\"10 k\u2126\"\n"
                          L"          rel_m=\"0.1\" rel_c=\"0\" rel=\"resistance:kohm\"/>\n"
                          L"  </quantity>\n"
                          L"</units>");
    ArchiveXml archive(Archive::Load);
    archive.fromString(file);
    UnitSystem system;
    {
        ArchiveElement root(archive, L"units");
        system.loadUserUnits(archive);
    }
    const UnitsModel& current = system.current();
    struct Case {
        const wchar_t* text;
        const wchar_t* id;
        bool user;
    } cases[] = {
        {L"\u2126", L"resistance:ohm", false},   {L"k\u2126", L"resistance:kohm", false},
        {L"M\u2126", L"resistance:Mohm", false}, {L"k\u03a9", L"resistance:kohm", false},
        {L"m\u2126", L"resistance:mohm", true},  {L"10 k\u2126", L"resistance:10k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        UnitID id(S(c.text), String());
        // The id is passed as a bare symbol and rewritten in place to the full id, which the check
        // on toString relies on. Each row therefore needs a fresh one.
        const Unit* unit = current.resolveUnitId(id);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(id.toString(), S(c.id));
        EXPECT_EQ(unit->userDefined != 0, c.user);
    }

    UnitID from(S(L"k\u2126"), String());
    UnitID to(S(L"m\u2126"), String());
    ASSERT_NE(current.resolveUnitId(from), nullptr);
    ASSERT_NE(current.resolveUnitId(to), nullptr);
    LinearTransform out;
    ASSERT_TRUE(current.convert(from, to, out));
    // 2 kilohm is 2000 ohm, and rel_m 1000 makes that 2,000,000 milliohm.
    EXPECT_NEAR(out.apply(2.0), 2000000.0, 1e-6);
    UnitID tens(S(L"10 k\u2126"), String());
    ASSERT_NE(current.resolveUnitId(tens), nullptr);
    ASSERT_TRUE(current.convert(tens, from, out));
    // rel_m 0.1 counts tens of kilohms per kilohm, so 3 of them are 3 / 0.1 = 30 kilohm.
    EXPECT_NEAR(out.apply(3.0), 30.0, 1e-9);

    // Written back, the symbols keep the ohm sign.
    const UnitQuantity* merged = current.findQuantity(S(L"resistance"));
    ASSERT_NE(merged, nullptr);
    // The merged quantity is copied into a model of its own so that the XML holds nothing else.
    UnitsModel resistance;
    resistance.addQuantity(*merged);
    String xml;
    resistance.toXml(xml);
    UnitsModel loaded;
    loaded.fromXml(xml);
    ASSERT_EQ(loaded.quantityCount(), 1);
    std::vector<String> symbols;
    for (const Unit& unit : loaded.quantity(0).units()) symbols.push_back(unit.unitText);
    // The built-in units come first and the file's two follow in file order.
    EXPECT_EQ(symbols,
              (std::vector<String>{S(L"\u2126"), S(L"k\u2126"), S(L"M\u2126"), S(L"m\u2126"), S(L"10 k\u2126")}));
}

TEST(UnitsXmlTest, CompactArchivesKeepTheSameContent) {
    UnitsModel model;
    UnitQuantity& q = model.addQuantity(S(L"q"), S(L"Q"));
    Unit unit(S(L"Unit"), S(L"u"), S(L"u"), 2.5, 1.0);
    unit.aliases = {S(L"uu")};
    unit.attributes = {{S(L"k"), S(L"v")}};
    q.addUnit(unit);

    std::stringstream stream;
    {
        // The writing archive is destroyed before the stream is read. The stream keeps separate
        // read and write positions, so loading starts at the first byte without a rewind.
        Archive out(static_cast<std::ostream*>(&stream), Archive::Save);
        model.archive(out);
    }
    UnitsModel loaded;
    Archive in(static_cast<std::istream*>(&stream), Archive::Load);
    loaded.archive(in);
    ASSERT_EQ(loaded.quantityCount(), 1);
    const Unit& back = loaded.quantity(0).units().front();
    EXPECT_EQ(back.id, UnitID(S(L"u"), S(L"q")));
    // Compared exactly, unlike in the XML test; 2.5 and 1.0 both have exact binary forms.
    EXPECT_EQ(back.transform, LinearTransform(2.5, 1.0));
    EXPECT_EQ(back.aliases, unit.aliases);
    EXPECT_EQ(back.attributes, unit.attributes);
}

}  // namespace
}  // namespace vorn::units

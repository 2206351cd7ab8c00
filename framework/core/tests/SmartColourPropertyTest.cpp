/*
 * Exercises a property that edits a colour or gradient owned by its caller: own values, reset,
 * inheritance from a master and the XML round trip. The property is given the address of an object
 * on the test's stack, so that object is declared first and outlives it. Edits made through
 * setOwnValue land in the caller's object and come back as valueChanged calls. The save and load
 * helpers run serialize inside an element named after the property, so the XML texts must start
 * with that name.
 */
#include "framework/core/SmartColourProperty.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

ColourRgba rgba(int r, int g, int b) { return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

String save(Property& property) {
    ArchiveXml archive(Archive::Save);
    {
        // The element closes at the end of this scope, before the text is taken from the archive.
        ArchiveElement element(archive, property.name());
        property.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

void load(const String& xml, Property& property) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(xml);
    ArchiveElement element(archive, property.name());
    property.serialize(archive);
}

TEST(SmartColourPropertyTest, EditsTheCallersColourAndResetsToItsDefault) {
    SmartColour colour(15);
    RCPtr<SmartColourProperty> property(new SmartColourProperty(String(L"Background"), String(L"Background"), &colour));
    EXPECT_EQ(property->helpText(), String(L"Background"));
    EXPECT_TRUE(property->isDefault());
    EXPECT_EQ(property->valueText(), String(L"System/ButtonFace"));
    EXPECT_EQ(property->valueVariant().toString(), String(L"System/ButtonFace"));

    int changes = 0;
    property->valueChanged.connect([&changes] { ++changes; });
    property->setOwnValue(SmartColour("Named/Red"));
    EXPECT_EQ(colour.text(), String(L"Named/Red"));
    EXPECT_FALSE(property->isDefault());
    EXPECT_EQ(changes, 1);
    // An equal value raises no notice, so the count stays at 1 and the reset below brings it to 2.
    property->setOwnValue(SmartColour("Named/Red"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(property->resetToDefault());
    EXPECT_EQ(colour.text(), String(L"System/ButtonFace"));
    EXPECT_TRUE(property->isDefault());
    EXPECT_EQ(changes, 2);

    // Both generic setters throw even for text that reads as a colour; edits have to go through
    // setOwnValue. The colour is checked afterwards to be untouched.
    try {
        property->setValue(String(L"#FF0000"));
        FAIL() << "no exception";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String(L"SmartColourProperty::setValue not expected"));
    }
    try {
        property->setValueVariant(Variant(String(L"#FF0000")));
        FAIL() << "no exception";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String(L"SmartColourProperty::setValueVariant not expected"));
    }
    EXPECT_EQ(colour.text(), String(L"System/ButtonFace"));
}

TEST(SmartColourPropertyTest, InheritsFromItsMasterUntilItGetsItsOwnValue) {
    SmartColour scheme(rgba(10, 20, 30));
    SmartColour viewColour(rgba(1, 1, 1));
    RCPtr<SmartColourProperty> master(new SmartColourProperty(String(L"Scheme"), String(L"Scheme"), &scheme));
    RCPtr<SmartColourProperty> slave(new SmartColourProperty(String(L"View"), String(L"View"), &viewColour));
    // Taking a master replaces the slave's own (1, 1, 1): its source and its default source both
    // become the master's colour.
    slave->setMaster(master.get());
    EXPECT_TRUE(slave->isInherited());
    EXPECT_EQ(viewColour.source(), &scheme);
    EXPECT_EQ(viewColour.defaultSource(), &scheme);

    std::vector<ColourRgba> seen;
    slave->valueChanged.connect([&seen](const SmartColour& value) { seen.push_back(value.value()); });
    master->setOwnValue(SmartColour(rgba(40, 50, 60)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], rgba(40, 50, 60));
    EXPECT_EQ(slave->value().value(), rgba(40, 50, 60));

    // A master whose colour follows the slave's would close a circle.
    SmartColour loop(&viewColour);
    RCPtr<SmartColourProperty> looping(new SmartColourProperty(String(L"Loop"), String(L"Loop"), &loop));
    // The chain would run from viewColour to loop and back again. The refusal has to leave the
    // earlier master in force.
    EXPECT_THROW(slave->setMaster(looping.get()), CircularReferenceError);
    EXPECT_EQ(slave->master(), master.get());
}

TEST(SmartColourPropertyTest, ArchivesItsColourAndInheritsWithoutOne) {
    SmartColour scheme(rgba(10, 20, 30));
    SmartColour viewColour(rgba(1, 1, 1));
    RCPtr<SmartColourProperty> master(new SmartColourProperty(String(L"Scheme"), String(L"Scheme"), &scheme));
    RCPtr<SmartColourProperty> slave(new SmartColourProperty(String(L"View"), String(L"View"), &viewColour));
    slave->setMaster(master.get());

    // The outer value element belongs to the property, the inner one to the colour's own
    // serialize. Finding it gives the slave its own value and ends the inheritance, but the master
    // stays set.
    load(String(L"<View><value><value>Named/Tomato</value></value></View>"), *slave);
    EXPECT_FALSE(slave->isInherited());
    EXPECT_EQ(slave->value().text(), String(L"Named/Tomato"));
    EXPECT_NE(save(*slave).Find(L"<View><value><value>Named/Tomato</value></value></View>"), wxNOT_FOUND);

    // The older form keeps the text in an attribute.
    load(String(L"<View><value value=\"#102030\"/></View>"), *slave);
    EXPECT_EQ(viewColour.value(), rgba(0x10, 0x20, 0x30));

    // Without a value element the slave inherits again, so it shows the master's (10, 20, 30) and
    // drops the (16, 32, 48) read just before.
    load(String(L"<View/>"), *slave);
    EXPECT_TRUE(slave->isInherited());
    EXPECT_EQ(slave->value().value(), rgba(10, 20, 30));
}

TEST(SmartGradientPropertyTest, BehavesLikeTheColourProperty) {
    definePredefinedGradients();
    SmartGradient scale{Gradient{SmartColour(rgba(0, 0, 0)), SmartColour(rgba(255, 255, 255))}};
    RCPtr<SmartGradientProperty> property(new SmartGradientProperty(String(L"Scale"), String(L"Scale"), &scale));
    EXPECT_TRUE(property->isDefault());
    // A fixed gradient has no reference to show, so its text is empty; a fixed colour would give
    // digits.
    EXPECT_EQ(property->valueText(), String());

    SmartGradient temperature;
    ASSERT_TRUE(parseSmartGradient(String(L"Predefined/Temperature"), temperature));
    property->setOwnValue(temperature);
    EXPECT_EQ(property->valueText(), String(L"Predefined/Temperature"));
    EXPECT_FALSE(property->isDefault());
    const String xml = save(*property);
    EXPECT_NE(xml.Find(L"<Scale><value><value>Predefined/Temperature</value></value></Scale>"), wxNOT_FOUND) << xml;
    // Resetting first makes sure that the text checked below comes from the load, not from the
    // earlier edit.
    property->resetToDefault();
    EXPECT_TRUE(property->isDefault());
    load(xml, *property);
    EXPECT_EQ(scale.text(), String(L"Predefined/Temperature"));
    EXPECT_THROW(property->setValue(String()), InternalException);
    EXPECT_THROW(property->setValueVariant(Variant()), InternalException);
}

}  // namespace
}  // namespace vorn

/*
 * Drives a property model through its tree view, change signals, XML archive and variant form.
 * Most tests start from Fixture, whose properties are bound to plain double members, so a value
 * can be changed through the property or directly and checked on either side. Categories form the
 * top level, with properties and nested properties below them. Signal tests connect lambdas that
 * record into local variables, then compare what was recorded after a single action.
 */
#include "framework/core/ArchiveXml.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/ValueProperty.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

String S(const wchar_t* text) { return String(text); }

// The property refers to the caller's double and keeps no copy, so the double has to outlive it.
// In the save tests, saveMode 0 is never written, 1 is always written and 2 is written only when
// the value differs from defaultValue.
RCPtr<Property> realField(double& field, const wchar_t* name, double defaultValue, int saveMode) {
    return PropertyFactory::createField(field, makePropertyDescription(S(name), S(L"Label ") + S(name), S(L"Help")),
                                        RealPropertyPolicy(defaultValue, saveMode));
}

using IntValue = ValueProperty<int, int, PropertyPolicyWithDefault<int, IntPolicy>>;

// A view's settings: two categories, one with a nested property.
struct Fixture {
    // These values stand before model, so they are destroyed after it, and the properties bound to
    // them never outlive them within the fixture.
    double rate = 1.0;
    double gain = 0.5;
    double offset = 0.0;
    double fixed = 3.0;
    PropertyModel model;
    // Plain pointers into the tree; the model holds the objects, so they dangle once it is
    // cleared.
    PropertyCategory* playback = nullptr;
    PropertyCategory* display = nullptr;
    Property* rateProperty = nullptr;

    // Builds two top rows: playback with playback_rate and never, display with offset. gain hangs
    // below playback_rate, so it is no row of playback. All values start at their defaults except
    // where a test changes them.
    Fixture() {
        playback = model.findOrAddCategory(S(L"playback"), S(L"Playback"));
        rateProperty = model.addProperty(realField(rate, L"playback_rate", 1.0, 2), playback);
        model.addProperty(realField(gain, L"gain", 0.5, 2), rateProperty);
        model.addProperty(realField(fixed, L"never", 3.0, 0), playback);
        display = model.findOrAddCategory(S(L"display"), S(L"Display"));
        model.addProperty(realField(offset, L"offset", 0.0, 1), display);
    }
};

TEST(PropertyModelTest, PresentsCategoriesAsATwoColumnTree) {
    Fixture f;
    PropertyModel& m = f.model;
    EXPECT_EQ(m.rowCount(rootIndex()), 2);
    EXPECT_EQ(m.columnCount(rootIndex()), 2);
    const ModelIndex playback = m.index(0, 0, rootIndex());
    EXPECT_EQ(m.rowCount(playback), 2);
    const ModelIndex rate = m.index(0, 1, playback);
    EXPECT_EQ(m.text(rate, DisplayRole), S(L"1"));
    EXPECT_EQ(m.text(m.index(0, 0, playback), DisplayRole), S(L"Label playback_rate"));
    EXPECT_EQ(m.text(rate, DescriptionRole), S(L"Help"));
    EXPECT_EQ(m.text(rate, UserTextRole), S(L"playback_rate"));
    EXPECT_EQ(m.text(rate, ToolTipRole), String());
    EXPECT_TRUE(m.hasChildren(rate));
    const ModelIndex gain = m.index(0, 0, rate);
    EXPECT_EQ(m.text(gain, UserTextRole), S(L"gain"));
    // A parent index takes the column of its child: gain was asked for in column 0 and gives
    // column 0, while rate in column 1 gives its category as (0, 1).
    EXPECT_EQ(m.parent(gain), m.index(0, 0, playback));
    EXPECT_EQ(m.parent(rate), ModelIndex(0, 1));
    EXPECT_TRUE(m.parent(playback).isInvalid());

    // Indexes that resolve to nothing give empty answers.
    const ModelIndex beyond = m.index(7, 0, playback);
    EXPECT_EQ(m.text(beyond, DisplayRole), String());
    EXPECT_EQ(m.flags(beyond), 0u);
    // An index that resolves to nothing still reports two rows and counts as expanded, so a row
    // count above zero does not prove that an index is valid.
    EXPECT_EQ(m.rowCount(beyond), 2);
    EXPECT_TRUE(m.isExpanded(beyond));

    EXPECT_EQ(m.findProperty(S(L"gain"))->name(), S(L"gain"));
    EXPECT_EQ(m.findProperty(S(L"absent")), nullptr);
    // Categories are found by name alone. The other title is ignored and no row is added.
    EXPECT_EQ(m.findOrAddCategory(S(L"playback"), S(L"Other")), f.playback);
    EXPECT_EQ(m.rowCount(rootIndex()), 2);
}

TEST(PropertyModelTest, CategoryRowsAndGreyedCellsHaveTheirLook) {
    Fixture f;
    PropertyModel& m = f.model;
    const ModelIndex category(0, 0);
    EXPECT_EQ(m.flags(category), 0x1Du);
    // The first cell of a category covers both columns, so the second covers none and reports 0.
    EXPECT_EQ(m.columnSpan(category), 2);
    EXPECT_EQ(m.columnSpan(ModelIndex(0, 1)), 0);
    uint32_t colour = 0;
    ASSERT_TRUE(m.colour(category, BackgroundColourRole, colour));
    EXPECT_EQ(colour, themeColourOf(15));

    const ModelIndex label = m.index(0, 0, category);
    const ModelIndex value = m.index(0, 1, category);
    EXPECT_EQ(m.flags(value), 0x0Fu);  // editable and at its default
    EXPECT_EQ(m.columnSpan(value), 1);
    // False means no special colour applies, and the caller keeps its own.
    EXPECT_FALSE(m.colour(label, TextColourRole, colour));
    f.rateProperty->setEnabled(false);
    ASSERT_TRUE(m.colour(label, TextColourRole, colour));
    EXPECT_EQ(colour, themeColourOf(17));
    // Disabling greys the label only; the value cell turns grey through inheritance, as shown
    // further down.
    EXPECT_FALSE(m.colour(value, TextColourRole, colour));
    // A disabled property still accepts a value from code. It is now both disabled and away from
    // its default of 1, and the flags lose 0x08 compared with the check above.
    f.rateProperty->setValue(S(L"2"));
    EXPECT_EQ(m.flags(value), 0x07u);

    // The value of an inherited property is greyed.
    RCPtr<IntValue> master(new IntValue(S(L"m"), S(L"M"), String(), {}, 1));
    RCPtr<IntValue> slave(new IntValue(S(L"s"), S(L"S"), String(), {}, 2));
    // From here the slave shows the value of its master, 1, and not its own 2. It is the second
    // row below display, after offset.
    slave->setMaster(master.get());
    m.addProperty(slave, f.display);
    const ModelIndex slaveValue = m.index(1, 1, ModelIndex(1, 0));
    ASSERT_TRUE(m.colour(slaveValue, TextColourRole, colour));
    EXPECT_EQ(m.text(slaveValue, DisplayRole), S(L"1"));

    EXPECT_TRUE(m.isExpanded(category));
    m.setExpanded(category, false);
    EXPECT_FALSE(f.playback->isExpanded());
}

TEST(PropertyModelTest, ClearingAnnouncesTheRemovedRowsOnce) {
    PropertyModel empty;
    int changes = 0;
    empty.dataChanged->connect([&changes] { ++changes; });
    empty.rowsRemoved->connect([&changes] { ++changes; });
    // Nothing is removed from an empty model, so neither signal may fire.
    empty.clear();
    EXPECT_EQ(changes, 0);

    Fixture f;
    double extra = 0;
    // Without a parent the property becomes a top row of its own, the third after the two
    // categories. That is why rows 0 to 2 are announced below.
    f.model.addProperty(realField(extra, L"extra", 0.0, 2));
    std::vector<String> events;
    f.model.rowsRemoved->connect([&events](const ModelIndex& parent, int first, int last) {
        events.push_back(String::Format(L"removed %d-%d%s", first, last, parent.isInvalid() ? L" root" : L""));
    });
    f.model.dataChanged->connect([&events] { events.push_back(S(L"changed")); });
    // A guarded pointer does not keep the property alive and turns null when it dies, which makes
    // the release visible.
    GuardedPtr<Property> rate(f.rateProperty);
    f.model.clear();
    // One event covers the whole range of top rows, nested rows get none of their own, and the
    // removal comes before the general change.
    EXPECT_EQ(events, (std::vector<String>{S(L"removed 0-2 root"), S(L"changed")}));
    EXPECT_EQ(f.model.rowCount(rootIndex()), 0);
    EXPECT_FALSE(rate);  // the model held the last reference
}

TEST(PropertyModelTest, ChangesReachTheModelUntilItIsGone) {
    double value = 1.0;
    // The test holds its own reference, so this property lives on after the model in the inner
    // scope is gone.
    RCPtr<Property> survivor = realField(value, L"x", 0.0, 2);
    bool on = true;
    double other = 0;
    RCPtr<Property> dependent = realField(other, L"dependent", 0.0, 2);
    dependent->enabledPredicate = [&on] { return on; };
    {
        PropertyModel model;
        model.addProperty(survivor);
        model.addProperty(dependent);
        std::vector<Property*> changed;
        model.propertyChanged.connect([&changed](Property* p) { changed.push_back(p); });
        int whole = 0;
        model.dataChanged->connect([&whole] { ++whole; });
        // Flipping the flag notifies nobody. The predicate takes effect when the next property
        // change makes the model evaluate its properties again.
        on = false;
        survivor->setValue(S(L"4"));
        EXPECT_EQ(changed, std::vector<Property*>{survivor.get()});
        // The dependent property becomes disabled in the same pass, yet only one overall change is
        // signalled and only survivor is named as changed.
        EXPECT_EQ(whole, 1);
        EXPECT_FALSE(dependent->isEnabled());  // every property re-evaluated first
    }
    // The destroyed model must have taken its listener off the property; a slot left behind would
    // call into freed memory on the next setValue.
    EXPECT_EQ(survivor->listenerSlots(), 0u);
    survivor->setValue(S(L"5"));  // nobody to call
    EXPECT_EQ(value, 5.0);
}

TEST(PropertyModelTest, SavesWhatDiffersAndLoadsByName) {
    Fixture f;
    String xml;
    {
        ArchiveXml out(Archive::Save);
        {
            // The inner scope closes the root element before toString reads the archive.
            ArchiveElement root(out, L"view");
            f.model.serialize(out);
        }
        out.toString(xml, false);
    }
    // Defaults are left out, categories kept; "never" is never written, "offset" always.
    EXPECT_EQ(xml.Find(S(L"playback_rate")), wxNOT_FOUND) << xml;
    EXPECT_EQ(xml.Find(S(L"never")), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(S(L"<playback value=\"\"")), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(S(L"<offset value=\"0\"")), wxNOT_FOUND) << xml;

    f.rateProperty->setValue(S(L"2.5"));
    // Written straight to the bound double, without the property. Saving still picks it up because
    // the value is read through the reference.
    f.gain = 0.25;
    {
        ArchiveXml out(Archive::Save);
        {
            ArchiveElement root(out, L"view");
            f.model.serialize(out);
        }
        out.toString(xml, false);
    }
    EXPECT_NE(xml.Find(S(L"<playback_rate value=\"2.5\"><gain value=\"0.25\"")), wxNOT_FOUND) << xml;

    Fixture loaded;
    // The file holds 0 for offset, so starting from 9 proves that the value is loaded and not just
    // left alone.
    loaded.offset = 9.0;
    ArchiveXml in(Archive::Load);
    in.fromString(xml);
    {
        ArchiveElement root(in, L"view");
        loaded.model.serialize(in);
    }
    EXPECT_EQ(loaded.rate, 2.5);
    EXPECT_EQ(loaded.gain, 0.25);
    EXPECT_EQ(loaded.offset, 0.0);
    EXPECT_EQ(loaded.fixed, 3.0);

    // A property missing from the file keeps its value.
    Fixture partial;
    // The file has no playback element at all. The value must stay 7 and not fall back to the
    // default of 1.
    partial.rate = 7.0;
    ArchiveXml sparse(Archive::Load);
    sparse.fromString(S(L"<view><display><offset value=\"4\"/></display></view>"));
    {
        ArchiveElement root(sparse, L"view");
        partial.model.serialize(sparse);
    }
    EXPECT_EQ(partial.rate, 7.0);
    EXPECT_EQ(partial.offset, 4.0);
}

TEST(PropertyModelTest, ANodeWithoutPropertyStopsTheArchive) {
    PropertyModel model;
    // Adding an empty reference is accepted; the error only appears when serialize reaches the
    // node.
    model.addProperty(RCPtr<Property>());
    ArchiveXml out(Archive::Save);
    try {
        model.serialize(out);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), S(L"PropertyModel::serializeNode: null property"));
    }
}

TEST(PropertyModelTest, VariantFormNestsChildProperties) {
    Fixture f;
    const Variant tree = f.model.toVariant();
    // These checks use ASSERT so that the test ends before a wrong type or size is accessed
    // further on.
    ASSERT_EQ(tree.type(), Variant::Array);
    const VariantArray& top = tree.asArray();
    ASSERT_EQ(top.size(), 2u);
    const VariantMap& playback = top[0].asMap();
    EXPECT_EQ(playback.at(S(L"id")).toString(), S(L"playback"));
    EXPECT_EQ(playback.at(S(L"name")).toString(), S(L"Playback"));
    const VariantArray& children = playback.at(S(L"properties")).asArray();
    ASSERT_EQ(children.size(), 2u);
    const VariantMap& rate = children[0].asMap();
    EXPECT_EQ(rate.at(S(L"value")).toDouble(), 1.0);
    EXPECT_EQ(rate.at(S(L"hint")).toString(), S(L"Help"));
    EXPECT_EQ(rate.at(S(L"properties")).asArray().size(), 1u);
    // A property without children has no "properties" key at all, so readers must look for the key
    // before using it.
    EXPECT_EQ(children[1].asMap().count(S(L"properties")), 0u);
}

}  // namespace
}  // namespace vorn

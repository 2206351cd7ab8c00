// The object and script property kinds: their text forms, how a text and an
// archive name an object (and keep a missing one), the script's display
// text and archive, editing several views' properties together and a
// failing setter.

#include "app/base/instruments/ObjectProperty.h"
#include "app/base/instruments/ScriptProperty.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using vorn::String;

namespace {

// Turns a wide literal into a String, so both sides of a comparison have the same type and
// non-ASCII text stays possible.
String S(const wchar_t* text) { return String(text); }

// The options and the maps of the item-grid world as two object lists.
struct Lists {
    // The world must stay the first member: both lists are built from its definition, and the
    // policy from the lists' addresses. Members are destroyed in reverse order, so the definition
    // outlasts the lists.
    tables_test::ItemGridWorld w;
    VynObjectModel<vorncom::Option> options{w.definition.get()};
    VynObjectModel<vorncom::Map> maps{w.definition.get()};
    MultiMetaObjectPropertyPolicy policy{{&options, &maps}};
};

String archived(vorn::PropertyModel& model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The inner block ends the root element's lifetime before the archive is turned into text.
        vorn::ArchiveElement root(out, L"view");
        model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    return xml;
}

// Reads what archived() writes: both use the root name "view" and the same serialize call, whose
// direction comes from the archive's mode.
void load(vorn::PropertyModel& model, const String& xml) {
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    vorn::ArchiveElement root(in, L"view");
    model.serialize(in);
}

// A view's object setting with its property.
struct ObjectSetting {
    ModelIdMetaObject value;
    // Counts the setter's calls, which tells a skipped store from one that wrote an equal value
    // again.
    int stored = 0;
    vorn::PropertyModel model;
    vorn::Property* property = nullptr;

    // Both lambdas capture this, so the setting must stay where it was built for as long as its
    // property is in use; a copy's property would still read and write the first one.
    explicit ObjectSetting(const MultiMetaObjectPropertyPolicy& policy) {
        property = model.addProperty(makeObjectProperty(
            "object", S(L"Object"), S(L"The object."), policy, [this] { return value; },
            [this](const ModelIdMetaObject& v) {
                value = v;
                ++stored;
            }));
    }
};

}  // namespace

// An object value carries a list id, an object pointer and a kept reference. This test covers how
// the three become text and which of them count for equality.
TEST(ObjectProperty, TextsSplitAtTheFirstColonAndPrintTheCurrentName) {
    // Only the first colon splits, so "Map:a:b" keeps "a:b" as the name. Text without a colon
    // yields two empty parts and is not taken as a bare name.
    const struct {
        const wchar_t* text;
        const wchar_t* id;
        const wchar_t* name;
    } splits[] = {{L"Option:Idle Control", L"Option", L"Idle Control"},
                  {L"Map:a:b", L"Map", L"a:b"},
                  {L"Idle Control", L"", L""},
                  {L":x", L"", L"x"},
                  {L"Option:", L"Option", L""},
                  {L"", L"", L""}};
    for (const auto& c : splits) {
        const auto [id, name] = ModelIdMetaObject::splitText(S(c.text));
        EXPECT_EQ(id, S(c.id)) << S(c.text);
        EXPECT_EQ(name, S(c.name)) << S(c.text);
    }

    Lists l;
    ModelIdMetaObject bound(S(L"Option"), l.w.idle, MetaObjectRef::fromObject(l.w.idle));
    EXPECT_EQ(bound.ref.name, S(L"Idle Control"));
    EXPECT_EQ(bound.ref.className, S(L"Option"));
    EXPECT_TRUE(bound.ref.uuid.IsEmpty());
    // The rename leaves bound.ref with the old name, so the text below can only come from the live
    // object.
    l.w.idle->setName(S(L"Idle Valve"));
    EXPECT_EQ(bound.toText(), S(L"Option:Idle Valve")) << "the object's name now, not the kept one";
    // With no object the name comes from the reference, which lets a setting for a missing object
    // still show what it meant.
    const ModelIdMetaObject kept(S(L"Option"), nullptr, MetaObjectRef(S(L"Gone"), S(L"Option"), String()));
    EXPECT_EQ(kept.toText(), S(L"Option:Gone"));
    EXPECT_EQ(ModelIdMetaObject().toText(), String());
    // A list id alone gives no text; there must be a name from the object or the reference.
    EXPECT_EQ(ModelIdMetaObject(S(L"Option"), nullptr, MetaObjectRef()).toText(), String());

    // Equality: the id and the object, never the reference.
    EXPECT_EQ(bound, ModelIdMetaObject(S(L"Option"), l.w.idle, MetaObjectRef()));
    EXPECT_FALSE(bound == ModelIdMetaObject(S(L"option"), l.w.idle, bound.ref)) << "ids compare exactly";
    // The reference is the same in both values here, so the difference must come from the object.
    EXPECT_FALSE(bound == ModelIdMetaObject(S(L"Option"), l.w.boost, bound.ref));
}

// Parsing a text picks the list by its exact id and then the object by name regardless of case:
// "BOOST CONTROL" finds the object, but the id "option" finds no list.
TEST(ObjectProperty, ATextNamesAnObjectOfALiveListOrNothing) {
    auto l = std::make_unique<Lists>();
    const struct {
        const wchar_t* text;
        vorncom::MetaObject* object;
        const wchar_t* id;
    } cases[] = {{L"Option:Idle Control", l->w.idle, L"Option"},
                 {L"Option:BOOST CONTROL", l->w.boost, L"Option"},
                 {L"Map:Fuel", l->w.fuel, L"Map"},
                 {L"Map:Idle Control", nullptr, L""},
                 {L"Option:Nothing", nullptr, L""},
                 {L"Channel:RPM", nullptr, L""},
                 {L"Idle Control", nullptr, L""},
                 {L"Option:", nullptr, L""}};
    // A failed lookup clears the id as well, even when the list exists, as in "Option:Nothing".
    // The caller gets an entirely empty value and no half-filled one.
    for (const auto& c : cases) {
        const ModelIdMetaObject value = l->policy.fromText(S(c.text));
        EXPECT_EQ(value.object, c.object) << S(c.text);
        EXPECT_EQ(value.modelId, S(c.id)) << S(c.text);
        EXPECT_EQ(value.ref, MetaObjectRef::fromObject(c.object)) << S(c.text);
    }
    EXPECT_EQ(l->policy.findModel(S(L"Option")), &l->options);
    EXPECT_EQ(l->policy.findModel(S(L"option")), nullptr);

    // A list that went no longer names anything; resolving keeps the
    // reference either way.
    MultiMetaObjectPropertyPolicy policy = l->policy;
    {
        auto gone = std::make_unique<VynObjectModel<vorncom::Option>>(l->w.definition.get());
        MultiMetaObjectPropertyPolicy short_lived({gone.get()});
        // The outer policy takes over the short-lived one and outlives the list it names, because
        // the list is destroyed when this block ends.
        policy = short_lived;
    }
    EXPECT_TRUE(policy.fromText(S(L"Option:Idle Control")).isEmpty());
    const MetaObjectRef ref(S(L"Idle Control"), S(L"Option"), S(L"u-1"));
    // Unlike fromText, resolve returns the id and the reference even when no object is found.
    // Loading depends on this to keep a setting whose object is missing.
    const ModelIdMetaObject resolved = policy.resolve(S(L"Option"), ref);
    EXPECT_EQ(resolved.object, nullptr);
    EXPECT_EQ(resolved.modelId, S(L"Option"));
    EXPECT_EQ(resolved.ref, ref);
    // The reference holds a uuid while this fixture object has none, and the name is still enough
    // to find it.
    EXPECT_EQ(l->policy.resolve(S(L"Option"), ref).object, l->w.idle);
}

// In the archive the value attribute holds the readable text and the id element holds the
// reference. Saving, loading and saving again must not lose a reference, even when the definition
// has no such object.
TEST(ObjectProperty, TheArchiveKeepsTheReferenceOfAMissingObject) {
    Lists l;
    ObjectSetting view(l.policy);
    view.property->setValue(S(L"Option:Idle Control"));
    EXPECT_EQ(view.value.object, l.w.idle);
    EXPECT_EQ(view.property->valueText(), S(L"Option:Idle Control"));
    EXPECT_EQ(view.property->valueVariant().toString(), S(L"Option:Idle Control"));
    const String xml = archived(view.model);
    EXPECT_NE(xml.Find(S(L"<object value=\"Option:Idle Control\"><id name=\"Idle Control\"/></object>")), wxNOT_FOUND)
        << xml << " (no uuid element for an empty uuid)";

    // A second setting over the same lists starts empty, so the object found after loading can
    // only come from the archive.
    ObjectSetting loaded(l.policy);
    load(loaded.model, xml);
    EXPECT_EQ(loaded.value.object, l.w.idle);
    EXPECT_EQ(loaded.value.modelId, S(L"Option"));

    // An object the definition lacks: the id and the reference stay, and
    // writing gives back what was read.
    const String missing =
        S(L"<view><object value=\"Option:Gone\"><id name=\"Gone\" uuid=\"9b1e\"/></object></view>");
    ObjectSetting reader(l.policy);
    load(reader.model, missing);
    EXPECT_EQ(reader.value.object, nullptr);
    EXPECT_EQ(reader.value.modelId, S(L"Option"));
    EXPECT_EQ(reader.value.ref.name, S(L"Gone"));
    EXPECT_EQ(reader.value.ref.uuid, S(L"9b1e"));
    // The text is built from the kept reference here, since there is no object to ask for its
    // name.
    EXPECT_EQ(reader.property->valueText(), S(L"Option:Gone"));
    EXPECT_NE(archived(reader.model).Find(S(L"<object value=\"Option:Gone\"><id name=\"Gone\" uuid=\"9b1e\"/>")),
              wxNOT_FOUND)
        << archived(reader.model);

    // The reference names the object, not the value's text; without one the
    // text does, and a text naming nothing empties the value.
    ObjectSetting renamed(l.policy);
    // The two names disagree on purpose: the text says "Old" and the id element says "Launch", so
    // the result shows which one is followed.
    load(renamed.model, S(L"<view><object value=\"Option:Old\"><id name=\"Launch\"/></object></view>"));
    EXPECT_EQ(renamed.value.object, l.w.launch);
    // The same setting is loaded again without being cleared, so each load has to replace what the
    // one before left behind.
    load(renamed.model, S(L"<view><object value=\"Map:Fuel\"/></view>"));
    EXPECT_EQ(renamed.value.object, l.w.fuel);
    // The archive had no id element this time; the reference was filled from the object that the
    // text found.
    EXPECT_EQ(renamed.value.ref.name, S(L"Fuel"));
    load(renamed.model, S(L"<view><object value=\"Map:Nothing\"/></view>"));
    EXPECT_TRUE(renamed.value.isEmpty());
    EXPECT_EQ(archived(renamed.model).Find(S(L"<object")), wxNOT_FOUND) << "the empty value is the default";
}

// A combined property passes one new value to each member and reports whether the members agree.
// The second half checks that an exception from a setter stays inside setValue and the listeners
// are still told.
TEST(ObjectProperty, SeveralViewsAreSetTogetherAndAFailingSetterStillAnnouncesTheChange) {
    Lists l;
    ObjectSetting a(l.policy), b(l.policy);
    a.property->setValue(S(L"Option:Idle Control"));
    // The two views start with different objects, so the combined property has no single value to
    // show until it is set.
    b.property->setValue(S(L"Option:Launch"));
    vorn::Property* members[] = {a.property, b.property};
    vorn::RCPtr<vorn::Property> both = a.property->createMulti(members, 2);
    ASSERT_TRUE(both);
    EXPECT_FALSE(both->hasUniformValue());
    both->setValue(S(L"Map:Fuel"));
    EXPECT_EQ(a.value.object, l.w.fuel);
    EXPECT_EQ(b.value.object, l.w.fuel);
    EXPECT_TRUE(both->hasUniformValue());
    const int storedBefore = a.stored;
    // Both members already hold this object, so the setter must not run and the counter stays
    // where it was.
    both->setValue(S(L"Map:Fuel"));
    EXPECT_EQ(a.stored, storedBefore) << "an unchanged value is not stored again";

    // A property marked for one view only is not combined.
    vorn::PropertyModel single;
    auto lone = makeObjectProperty(
        "object", S(L"Object"), String(), l.policy, [] { return ModelIdMetaObject(); },
        [](const ModelIdMetaObject&) {});
    // The mark lives on the description, which is reached through the object property's base type.
    // It is set on the property that is asked to combine, and that alone yields no combined
    // property.
    static_cast<ObjectPropertyBase*>(lone.get())->description()->noMultiEdit = true;
    vorn::Property* pair[] = {lone.get(), a.property};
    EXPECT_FALSE(lone->createMulti(pair, 2));

    struct Listener : vorn::PropertyListener {
        int told = 0;
        void propertyChanged(vorn::Property*) override { ++told; }
    } listener;
    vorn::PropertyModel failing;
    // The getter returns an empty value each time, so "Option:Launch" counts as a change and the
    // throwing setter is reached.
    vorn::Property* refusing = failing.addProperty(makeObjectProperty(
        "object", S(L"Object"), String(), l.policy, [] { return ModelIdMetaObject(); },
        [](const ModelIdMetaObject&) { throw std::runtime_error("the view refused"); }));
    refusing->addListener(&listener);
    refusing->setValue(S(L"Option:Launch"));
    EXPECT_EQ(listener.told, 1) << "the change is announced after the failure";
    refusing->removeListener(&listener);
}

TEST(ObjectProperty, WithoutListsOrParentThereIsNoEditorAndAGoneViewRaises) {
    Lists l;
    MultiMetaObjectPropertyPolicy none{std::vector<AbstractMetaObjectListModel*>{}};
    ObjectSetting view(none);
    EXPECT_EQ(view.property->createEditor(&view.model, nullptr), nullptr);
    ObjectSetting listed(l.policy);
    EXPECT_EQ(listed.property->createEditor(&listed.model, nullptr), nullptr) << "no parent window";
    // After expiring, the property object still exists, but reading its text raises an exception
    // instead of returning a stale value.
    listed.property->expire();
    EXPECT_THROW(listed.property->valueText(), vorn::ObjectExpiredException);
}

// The property has two faces: a short display text for a list of settings, and the full script for
// scripts and archives. Mixing them up would save "{Script}" in place of the code.
TEST(ScriptProperty, ShowsOneLineOrAMarkAndArchivesTheScriptItself) {
    // A line break anywhere switches to the mark, even in text as short as "a;" and "b" on two
    // lines. A one-line script is shown as it is.
    const struct {
        const wchar_t* script;
        const wchar_t* shown;
    } cases[] = {{L"", L""},
                 {L"return checked;", L"return checked;"},
                 {L"function onClick() {\n}\n", L"{Script}"},
                 {L"a;\nb", L"{Script}"}};
    for (const auto& c : cases) EXPECT_EQ(ScriptPropertyPolicy::displayText(S(c.script)), S(c.shown)) << S(c.script);

    // Script and counter are captured by reference below and are declared before the model, so
    // they outlive the property that uses them.
    String script;
    int stored = 0;
    vorn::PropertyModel model;
    vorn::Property* property = model.addProperty(
        makeScriptProperty("script", S(L"Script"), S(L"Edit the script."), ScriptPropertyPolicy(S(L"Script"), nullptr),
                           [&] { return script; },
                           [&](const String& text) {
                               script = text;
                               ++stored;
                           }));
    EXPECT_EQ(archived(model).Find(S(L"<script")), wxNOT_FOUND) << "no script, nothing written";
    const String text = S(L"function onGetValue(checked) {\n    return checked;\n}\n");
    property->setValueVariant(vorn::Variant(text));
    EXPECT_EQ(script, text);
    EXPECT_EQ(property->valueText(), S(L"{Script}"));
    // The variant carries the full text with its line breaks, although valueText just gave only
    // the mark.
    EXPECT_EQ(property->valueVariant().toString(), text);
    property->setValueVariant(vorn::Variant(text));
    EXPECT_EQ(stored, 1) << "the same script is not stored again";

    const String xml = archived(model);
    // Clearing the variable directly bypasses the property, so the text compared below must have
    // come back through the archive, line breaks included.
    script.clear();
    load(model, xml);
    EXPECT_EQ(script, text) << xml;
}

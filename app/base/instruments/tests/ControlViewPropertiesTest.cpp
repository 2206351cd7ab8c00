// The pot and notes views' property sets over a record-backed accessor:
// keys, labels, help texts and categories, what a fresh record archives,
// and a setter changing its one field.

#include "app/base/instruments/ControlViewProperties.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

using vorn::String;

namespace {

String S(const wchar_t* text) { return String(text); }

// Stands in for the view: the definitions read and write through the accessor, and the guarded
// base lets them notice when the pot is gone. The counter tells how often a whole settings record
// was handed over, which the value alone never causes.
struct RecordPot : vorn::GuardedObject, PotPropertyAccess {
    PotSettings settings;
    double value = 0.0;
    int stores = 0;
    const PotSettings& potSettings() const override { return settings; }
    void setPotSettings(const PotSettings& s) override {
        settings = s;
        ++stores;
    }
    double potValue() const override { return value; }
    void setPotValue(double v) override { value = v; }
    // No script editor is opened here, so the script property has to do without an owner.
    vorn::IScriptable* potScriptOwner() override { return nullptr; }
    std::vector<AbstractMetaObjectListModel*> potObjectModels() const override { return {}; }
};

struct RecordNotes : vorn::GuardedObject, NotesPropertyAccess {
    NotesSettings settings;
    const NotesSettings& notesSettings() const override { return settings; }
    void setNotesSettings(const NotesSettings& s) override { settings = s; }
};

// Saves the model under a root element and returns the XML as one line, so that a test can search
// for a run of neighbouring elements without caring how the writer breaks lines.
String archived(vorn::PropertyModel& model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The inner block closes the root element before the text is taken; the element ends with
        // its scope.
        vorn::ArchiveElement root(out, L"view");
        model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    xml.Replace(wxT("\n"), wxEmptyString);
    xml.Replace(wxT("\r"), wxEmptyString);
    return xml;
}

struct Row {
    const wchar_t* key;
    const wchar_t* label;
    const wchar_t* help;
};

// A missing property ends this helper at once, since the lines below would use a null pointer. The
// calling test still continues.
void expectRows(vorn::PropertyModel& model, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        vorn::Property* property = model.findProperty(S(row.key));
        ASSERT_NE(property, nullptr) << S(row.key);
        EXPECT_EQ(property->label(), S(row.label)) << S(row.key);
        EXPECT_EQ(property->helpText(), S(row.help)) << S(row.key);
    }
}

}  // namespace

TEST(ControlViewProperties, APotsSetItsDefaultsAndItsArchive) {
    RecordPot pot;
    vorn::PropertyModel model;
    // The pot is passed twice, as the accessor to call and as the owner whose lifetime guards
    // those calls.
    definePotProperties(model, pot, &pot);
    // Two properties, enable_script and object, carry this same help text, so it is written once.
    const wchar_t* const object = L"Enable the script (prevents script overriding direct object connection).";
    expectRows(model, {{L"show_label", L"Show Label", L"Show/hide the label"},
                       {L"show_value", L"Show Value", L"Show/hide the value"},
                       {L"show_selector", L"Show Selector", L"Show/hide the object selector"},
                       {L"show_pgm_button", L"Show Program Button",
                        L"Show/hide the program button for modifier channels."},
                       {L"user_label", L"Label", L"Overrides the default label"},
                       {L"value", L"Value", L"Sets the value."},
                       {L"use_extended_limits", L"Use Extended Limits", L"Allow values to be set for extended limits."},
                       {L"show_extended_limits", L"Show Extended Limits", L"Display extended limit range(s)."},
                       {L"use_custom_limits", L"Use Custom Limits",
                        L"Use custom minimum / maximum for this control only."},
                       {L"custom_minimum", L"Minimum", L"Custom minimum for this control only."},
                       {L"custom_maximum", L"Maximum", L"Custom maximum for this control only."},
                       {L"script", L"Script", L"Edit the button script."},
                       {L"enable_script", L"Enable Script", object},
                       {L"object", L"Object", object}});
    // Each search covers a whole category from its opening to its closing tag. It thus pins the
    // order and the defaults, and also that nothing else is written: an extra element would break
    // the run.
    const String xml = archived(model);
    EXPECT_NE(xml.Find(S(L"<appearance value=\"\"><show_label value=\"1\"/><show_value value=\"1\"/>"
                         L"<show_selector value=\"1\"/><show_pgm_button value=\"1\"/><user_label value=\"\"/>"
                         L"</appearance>")),
              wxNOT_FOUND)
        << xml;
    EXPECT_NE(xml.Find(S(L"<edit value=\"\"><use_extended_limits value=\"0\"/><show_extended_limits value=\"1\"/>"
                         L"<use_custom_limits value=\"0\"/><custom_minimum value=\"0\"/>"
                         L"<custom_maximum value=\"1\"/><enable_script value=\"0\"/></edit>")),
              wxNOT_FOUND)
        << xml << " (no value, no empty script, no empty object)";

    // A setter changes its one field; the value goes to the pot itself.
    model.findProperty(S(L"custom_maximum"))->setValue(S(L"250"));
    model.findProperty(S(L"show_selector"))->setValue(S(L"0"));
    EXPECT_EQ(pot.settings.customMaximum, 250.0);
    EXPECT_FALSE(pot.settings.showSelector);
    EXPECT_TRUE(pot.settings.showLabel);
    // Two properties were set and the record was stored twice, once for each, with the untouched
    // fields carried along from the current settings.
    EXPECT_EQ(pot.stores, 2);
    model.findProperty(S(L"value"))->setValue(S(L"42.5"));
    EXPECT_EQ(pot.value, 42.5);
    // Still two: the value goes through setPotValue and leaves the settings record alone.
    EXPECT_EQ(pot.stores, 2);
    EXPECT_EQ(archived(model).Find(S(L"<value")), wxNOT_FOUND) << "a layout never writes the ECU's value";
}

TEST(ControlViewProperties, TheNotesViewsSetsFollowTheirBase) {
    RecordNotes notes;
    vorn::PropertyModel base;
    // The base definitions run alone first, to show which properties a view has that adds none of
    // its own.
    defineNotesBaseProperties(base, notes, &notes);
    EXPECT_EQ(base.findProperty(S(L"edit_calibration_notes")), nullptr) << "the base view has only the font size";
    vorn::PropertyModel model;
    // The order of these two calls is the order of the categories in the archive below: appearance
    // from the base, then edit.
    defineNotesBaseProperties(model, notes, &notes);
    defineNotesProperties(model, notes, &notes);
    expectRows(model, {{L"font_size", L"Font Size", L"Size of the text."},
                       {L"edit_calibration_notes", L"Edit Calibration Notes",
                        L"If enabled then the view edits the notes of the Calibration file."}});
    const String xml = archived(model);
    EXPECT_NE(xml.Find(S(L"<appearance value=\"\"><font_size value=\"10\"/></appearance>"
                         L"<edit value=\"\"><edit_calibration_notes value=\"0\"/></edit>")),
              wxNOT_FOUND)
        << xml;
}

TEST(ControlViewProperties, AGoneViewsPropertiesReadDefaultsAndStoreNothing) {
    // The pot is on the heap so that it can be destroyed while the model and its properties live
    // on.
    auto pot = std::make_unique<RecordPot>();
    pot->settings.customMaximum = 9.0;
    vorn::PropertyModel model;
    definePotProperties(model, *pot, pot.get());
    // The property belongs to the model, so this pointer stays valid after the pot is gone.
    vorn::Property* maximum = model.findProperty(S(L"custom_maximum"));
    EXPECT_EQ(maximum->valueText(), S(L"9"));
    pot.reset();
    // The 9 went with the pot, and what remains is the default of a fresh settings record, 1.
    // Reading must not go through the accessor, which no longer exists.
    EXPECT_EQ(maximum->valueText(), S(L"1"));
    maximum->setValue(S(L"5"));  // nobody to store it in, nothing to crash
    EXPECT_EQ(model.findProperty(S(L"value"))->valueText(), S(L"0"));
}

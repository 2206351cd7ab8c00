// The button and combo box views' property sets over record-backed
// accessors: keys, labels, help texts and categories, what a fresh record
// archives, the icon kept through a layout, and the label a button takes
// from its action.

#include "app/gui/instruments/ControlViewIconProperties.h"
#include "app/gui/instruments/ViewCatalogues.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/IconResources.h"

#include <gtest/gtest.h>

using vorn::String;

namespace {

String S(const wchar_t* text) { return String(text); }

// A bare settings record behind the button's properties: what a property sets arrives through
// setButtonSettings, so the tests read the outcome straight from settings. It offers no script
// owner.
struct RecordButton : vorn::GuardedObject, ButtonPropertyAccess {
    ButtonSettings settings;
    const ButtonSettings& buttonSettings() const override { return settings; }
    void setButtonSettings(const ButtonSettings& s) override { settings = s; }
    vorn::IScriptable* buttonScriptOwner() override { return nullptr; }
};

struct RecordComboBox : vorn::GuardedObject, ComboBoxPropertyAccess {
    ComboBoxSettings settings;
    const ComboBoxSettings& comboBoxSettings() const override { return settings; }
    void setComboBoxSettings(const ComboBoxSettings& s) override { settings = s; }
};

String archived(vorn::PropertyModel& model) {
    // The inner block ends the root element's life before the text is taken, so the element is
    // complete by then. Line breaks are stripped so that an expected fragment can be searched for
    // as one unbroken string.
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(out, L"view");
        model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    xml.Replace(wxT("\n"), wxEmptyString);
    xml.Replace(wxT("\r"), wxEmptyString);
    return xml;
}

// The same serialize call reads or writes depending on the archive's mode. The root has to carry
// the name that archived() gave it.
void load(vorn::PropertyModel& model, const String& xml) {
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    vorn::ArchiveElement root(in, L"view");
    model.serialize(in);
}

struct Row {
    const wchar_t* key;
    const wchar_t* label;
    const wchar_t* help;
};

// Labels and help texts are compared character for character, double spaces included. A missing
// key ends this helper, since it would leave a null property to read from, but the calling test
// goes on.
void expectRows(vorn::PropertyModel& model, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        vorn::Property* property = model.findProperty(S(row.key));
        ASSERT_NE(property, nullptr) << S(row.key);
        EXPECT_EQ(property->label(), S(row.label)) << S(row.key);
        EXPECT_EQ(property->helpText(), S(row.help)) << S(row.key);
    }
}

// Installs itself as the global action catalogue for as long as it lives and clears the catalogue
// when it goes, so where it is declared decides which expectations see a command table. Two alive
// at once would not nest: the end of either leaves no catalogue at all.
struct OneCommand : ActionCatalogue {
    OneCommand() { setActionCatalogue(this); }
    ~OneCommand() override { setActionCatalogue(nullptr); }
    std::vector<std::string> actionIds() const override { return {"actions/connect"}; }
    bool findAction(const std::string& id, CatalogueEntry& out) const override {
        // An unknown id returns false and leaves the entry untouched.
        if (id != "actions/connect") return false;
        out.label = S(L"Connect");
        out.accelerator = S(L"F5");
        return true;
    }
};

}  // namespace

TEST(ControlViewIconProperties, AButtonsSetItsArchiveAndItsIconThroughALayout) {
    RecordButton button;
    vorn::PropertyModel model;
    defineButtonProperties(model, button, &button);
    expectRows(model,
               {{L"label", L"Label",
                 L"Sets the button label.  Set this to nothing to get action/wizard text, if defined"},
                {L"show_label", L"Show Label", L"Show the label on the button or just the icon."},
                {L"icon", L"Icon", L"Button Icon"},
                {L"stretch", L"Stretch", L"Stretch the button to fill the view contents."},
                {L"script", L"Script", L"Edit the button script."},
                {L"action", L"Action",
                 L"Action to invoke when clicked.  This is more efficient than using a script for the same puropse."}});
    // The fragment runs from the opening to the closing tag, so an icon, script or action element
    // anywhere inside would fail the match: a fresh record writes only its label and the two
    // switches.
    EXPECT_NE(archived(model).Find(S(L"<button1 value=\"\"><label value=\"\"/><show_label value=\"1\"/>"
                                     L"<stretch value=\"1\"/></button1>")),
              wxNOT_FOUND)
        << archived(model);

    button.settings.icon = vorn::gui::wx::findThemedPng(S(L"script.png"));
    // Without a source on this side, the comparison after loading could pass on two empty icons.
    ASSERT_TRUE(button.settings.icon.hasSource());
    model.findProperty(S(L"action"))->setValue(S(L"actions/connect"));
    // A fresh record has stretch at 1, as the archive above shows, so finding it false after
    // loading proves that the value came from the text and not from a default.
    model.findProperty(S(L"stretch"))->setValue(S(L"0"));
    const String xml = archived(model);
    RecordButton loaded;
    vorn::PropertyModel again;
    defineButtonProperties(again, loaded, &loaded);
    load(again, xml);
    EXPECT_TRUE(vorn::gui::wx::sameSource(loaded.settings.icon.source(), button.settings.icon.source())) << xml;
    EXPECT_EQ(loaded.settings.action, "actions/connect");
    EXPECT_FALSE(loaded.settings.stretch);

    // The label is empty and the action id is set, but nothing can resolve the id yet, so the
    // button shows nothing. This has to come before the table is declared.
    EXPECT_EQ(buttonShownLabel(loaded.settings), String()) << "no command table";
    OneCommand table;
    EXPECT_EQ(buttonShownLabel(loaded.settings), S(L"Connect (F5)")) << "an empty label takes the action's";
    // A label of its own wins over the action's text and gets no accelerator added.
    loaded.settings.label = S(L"Go");
    EXPECT_EQ(buttonShownLabel(loaded.settings), S(L"Go"));
}

TEST(ControlViewIconProperties, AComboBoxsFourPropertiesSitAtTheTop) {
    RecordComboBox combo;
    vorn::PropertyModel model;
    defineComboBoxProperties(model, combo, &combo);
    // One help text serves the button switch, the icon and the wizard alike.
    const wchar_t* const wizard = L"Wizard to display if customize button is clicked.";
    expectRows(model, {{L"no_match_text", L"No Match Text", L"Text to display if no match is found."},
                       {L"show_customize_button", L"Show Customize Button", wizard},
                       {L"customize_button_icon", L"Customize Icon", wizard},
                       {L"customize_wizard", L"Customize Wizard", wizard}});
    // Unlike the button's, these properties sit directly under the root with no group element
    // around them. The fragment ends with the root's closing tag, so the unset icon and wizard are
    // not written.
    EXPECT_NE(archived(model).Find(S(L"<view><no_match_text value=\"\"/><show_customize_button value=\"0\"/></view>")),
              wxNOT_FOUND)
        << archived(model);
    // Values set as text through the model must turn up in the record itself, which shows that the
    // properties write through the accessor.
    model.findProperty(S(L"customize_wizard"))->setValue(S(L"setup"));
    model.findProperty(S(L"no_match_text"))->setValue(S(L"(none)"));
    EXPECT_EQ(combo.settings.customizeWizard, "setup");
    EXPECT_EQ(combo.settings.noMatchText, S(L"(none)"));
}

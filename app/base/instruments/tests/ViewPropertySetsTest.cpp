// The name tables of the views' enumerations, and the option editor,
// signal generator, number edit, grid and unit views' property sets over
// record-backed accessors: rows, order around the base definitions, what a
// fresh record archives, refused font sizes and the option editor's choice.

#include "app/base/graphs/DisplayModes.h"
#include "app/base/instruments/ViewNameTables.h"
#include "app/base/instruments/ViewPropertySets.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

using vorn::String;

namespace {

// Wraps a wide literal so that comparisons and concatenations work on String on both sides.
String S(const wchar_t* text) { return String(text); }

String archived(vorn::PropertyModel& model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(out, L"view");
        model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    // Line breaks are removed so that an expected fragment may run across several elements. This
    // would also strip breaks inside values, so it suits only values without them.
    xml.Replace(wxT("\n"), wxEmptyString);
    xml.Replace(wxT("\r"), wxEmptyString);
    return xml;
}

// The keys of the model's nodes, depth first, categories as "[key]".
String layout(const vorn::PropertyNode& node) {
    // Each key is followed by a space and the children stand in parentheses, so one category with
    // one row gives "[edit] ( value ) ". The trailing space is part of every expected layout.
    String out;
    for (const auto& child : node.children) {
        // A node counts as a category when it has children or when its property is of the category
        // type. The second test is needed for an empty category, which would otherwise look like a
        // plain row.
        const bool category = !child->children.empty() || dynamic_cast<vorn::PropertyCategory*>(child->property.get());
        out += category ? S(L"[") + child->property->name() + S(L"]") : child->property->name();
        out += S(L" ");
        if (!child->children.empty()) out += S(L"( ") + layout(*child) + S(L") ");
    }
    return out;
}

// What a view base would add between a set's parts.
void addBaseProperty(vorn::PropertyModel& model) {
    // Reads give an empty text and writes are dropped, because only the position of this row among
    // the others matters.
    model.addProperty(vorn::makeFunctionProperty<String, vorn::StringPropertyPolicy>(
        "script_id", S(L"Script ID"), S(L"The view's name for scripts."), vorn::StringPropertyPolicy(),
        [] { return String(); }, [](const String&) {}));
}

// The key finds the property, while label and help are the texts expected for it.
struct Row {
    const wchar_t* key;
    const wchar_t* label;
    const wchar_t* help;
};

void expectRows(vorn::PropertyModel& model, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        vorn::Property* property = model.findProperty(S(row.key));
        // ASSERT leaves only this helper, not the test that called it: it prevents a null pointer
        // from being used below, but the remaining rows of the call are skipped.
        ASSERT_NE(property, nullptr) << S(row.key);
        EXPECT_EQ(property->label(), S(row.label)) << S(row.key);
        EXPECT_EQ(property->helpText(), S(row.help)) << S(row.key);
    }
}

// Holds one enumeration value and hands out a property bound to it. The lambdas capture this, so
// the holder must outlive the property and must not be moved while it is used.
template <class E>
struct EnumHolder {
    E value{};
    vorn::RCPtr<vorn::Property> property() {
        return vorn::makeFunctionProperty<E, NamedEnumPolicy<E>>(
            "mode", S(L"Mode"), S(L"The mode."), NamedEnumPolicy<E>(), [this] { return value; },
            [this](const E& v) { value = v; });
    }
};

// Keeps the settings in a plain record in place of a real view. A property reads through the
// getter and writes back the whole record, and the counter shows how many writes got through.
struct RecordOptionEditor : vorn::GuardedObject, OptionEditorPropertyAccess {
    OptionEditorSettings settings;
    int stores = 0;
    const OptionEditorSettings& optionEditorSettings() const override { return settings; }
    void setOptionEditorSettings(const OptionEditorSettings& s) override {
        settings = s;
        ++stores;
    }
    // With no object lists the object row is still defined, which the layout test relies on.
    std::vector<AbstractMetaObjectListModel*> optionEditorObjectModels() const override { return {}; }
};

}  // namespace

// Both directions of the four tables are checked: a value outside a table has an empty name, and
// an unknown name gives that table's own fallback. The scaling values begin at 1, so 0 has no name
// there.
TEST(ViewNameTables, NamesAndValuesOfTheViewsEnumerations) {
    struct Case {
        const char* table;
        int value;
        const wchar_t* name;
    };
    // value -> name
    const Case names[] = {
        {"scope", 0, L"Normal"},           {"scope", 1, L"ScrollFromRight"}, {"scope", 2, L""},
        {"scaling", 0, L""},               {"scaling", 1, L"Normal"},        {"scaling", 3, L"Duty Cycle 1/2"},
        {"scaling", 5, L"Duty Cycle 2"},   {"scaling", 6, L""},              {"valign", 0, L"Top"},
        {"valign", 2, L"Bottom"},          {"valign", 3, L""},               {"align", 1, L"Center"},
        {"align", -1, L""},
    };
    // The registry is a template over the enumeration type, so a table name from the data has to
    // be mapped to a type by hand. The last return serves "align", and a new table needs its own
    // branch above it.
    const auto text = [](const std::string& table, int value) {
        if (table == "scope") return vorn::EnumRegistry<ScopeType>::instance().text(ScopeType(value));
        if (table == "scaling") return vorn::EnumRegistry<ScalingMode>::instance().text(ScalingMode(value));
        if (table == "valign") return vorn::EnumRegistry<UserTextVAlign>::instance().text(UserTextVAlign(value));
        return vorn::EnumRegistry<UserTextAlign>::instance().text(UserTextAlign(value));
    };
    for (const Case& c : names) EXPECT_EQ(text(c.table, c.value), S(c.name)) << c.table << " " << c.value;

    // name -> value; unknown names give each table's fallback.
    const Case values[] = {
        {"scope", 1, L"ScrollFromRight"}, {"scope", 0, L"Scroll"},       {"scope", 0, L""},
        {"scaling", 1, L"Duty Cycle"},    {"scaling", 2, L"Pulse Width"}, {"valign", 0, L"Middle"},
        {"valign", 1, L"Center"},         {"align", 1, L"Middle"},        {"align", 2, L"Right"},
        {"align", 1, L"right"},
    };
    // The enumerations have different types, so each result is converted to int to fit the single
    // value column.
    const auto parse = [](const std::string& table, const String& name) {
        if (table == "scope") return int(vorn::EnumRegistry<ScopeType>::instance().parse(name));
        if (table == "scaling") return int(vorn::EnumRegistry<ScalingMode>::instance().parse(name));
        if (table == "valign") return int(vorn::EnumRegistry<UserTextVAlign>::instance().parse(name));
        return int(vorn::EnumRegistry<UserTextAlign>::instance().parse(name));
    };
    // The fallback differs by table and need not be zero: "Middle" gives 0 (Top) for the vertical
    // table but 1 (Center) for the horizontal one. Case matters, so "right" also ends at 1 while
    // "Right" gives 2.
    for (const Case& c : values) EXPECT_EQ(parse(c.table, S(c.name)), c.value) << c.table << " " << S(c.name);
}

// The choices are ordered by their text and not by their number, so "Bottom=2" comes before
// "Top=0".
TEST(ViewNameTables, EditorsListTheNamesSortedByText) {
    const auto listed = [](const std::vector<std::pair<String, int64_t>>& choices) {
        String out;
        // The cast makes the argument match %lld on platforms where int64_t is a plain long.
        for (const auto& choice : choices) out += choice.first + S(L"=") + String::Format(L"%lld", (long long)choice.second) + S(L";");
        return out;
    };
    EXPECT_EQ(listed(vorn::EnumRegistry<ScopeType>::instance().choices()), S(L"Normal=0;ScrollFromRight=1;"));
    // Value 4 precedes 3 here because "Duty Cycle 1" is the beginning of "Duty Cycle 1/2" and the
    // shorter text sorts first.
    EXPECT_EQ(listed(vorn::EnumRegistry<ScalingMode>::instance().choices()),
              S(L"Duty Cycle 1=4;Duty Cycle 1/2=3;Duty Cycle 2=5;Normal=1;Pulse Width=2;"));
    EXPECT_EQ(listed(vorn::EnumRegistry<UserTextVAlign>::instance().choices()), S(L"Bottom=2;Center=1;Top=0;"));
    EXPECT_EQ(listed(vorn::EnumRegistry<UserTextAlign>::instance().choices()), S(L"Center=1;Left=0;Right=2;"));
}

// The variant's type decides how it is read: text goes through the name table with its fallback,
// and a number is taken as the value itself.
TEST(ViewNameTables, AnEnumerationPropertyTakesTextVariantsByNameAndOthersByNumber) {
    EnumHolder<ScopeType> scope;
    const vorn::RCPtr<vorn::Property> type = scope.property();
    type->setValueVariant(vorn::Variant(S(L"ScrollFromRight")));
    EXPECT_EQ(scope.value, kScopeScrollFromRight);
    EXPECT_EQ(type->valueVariant().toString(), S(L"ScrollFromRight")) << "a script reads the name";
    // An unknown name does not leave the old value in place; it replaces ScrollFromRight with the
    // fallback Normal.
    type->setValueVariant(vorn::Variant(S(L"Sideways")));
    EXPECT_EQ(scope.value, kScopeNormal);

    EnumHolder<UserTextVAlign> valign;
    const vorn::RCPtr<vorn::Property> vertical = valign.property();
    vertical->setValueVariant(vorn::Variant(int64_t(2)));
    EXPECT_EQ(valign.value, kTextVAlignBottom);
    EXPECT_EQ(vertical->valueText(), S(L"Bottom"));
    // "Middle" is no name in this table, so the stored Bottom gives way to the fallback Top.
    vertical->setValueVariant(vorn::Variant(S(L"Middle")));
    EXPECT_EQ(valign.value, kTextVAlignTop);
    // A number is not checked against the table: 7 is stored, and only its text comes out empty.
    vertical->setValueVariant(vorn::Variant(int64_t(7)));
    EXPECT_EQ(vertical->valueText(), S(L"")) << "a value outside the table shows no text";
}

TEST(ViewPropertySets, TheOptionEditorsSetStraddlesTheBaseDefinitions) {
    RecordOptionEditor view;
    vorn::PropertyModel model;
    // The view is passed twice, as the accessor and as the guarded object. The last argument is
    // called while the set is being defined, and the property it adds lands after both categories.
    defineOptionEditorProperties(model, view, &view, 11.0, [&model] { addBaseProperty(model); });
    EXPECT_EQ(layout(model.rootNode()),
              S(L"[edit] ( object ) [appearance] ( font_size stretch show_dial show_spin_buttons show_checkbox "
                L"checkbox_label show_units ) script_id "));
    expectRows(model,
               {{L"object", L"Object", L"Enable the script (prevents script overriding direct object connection)."},
                {L"font_size", L"Font Size", L"Size of the text."},
                {L"stretch", L"Stretch", L"Stretch to fill view"},
                {L"show_dial", L"Show Dial", L"Show dial control on applicable views"},
                {L"show_spin_buttons", L"Show Spin Buttons", L"Show spin buttons on applicable views"},
                {L"show_checkbox", L"Show Checkbox",
                 L"Makes the control a checkbox instead of a drop-down for appropriate objects"},
                {L"checkbox_label", L"Checkbox Label", L"Override the checkbox label.  Uses the object name if blank."},
                {L"show_units", L"Show Units", L"Display units next to the editor"}});
    const String xml = archived(model);
    // The fragment begins after font_size, so the archived size is not compared here. The switches
    // are written as Yes or No, and the empty label is written too.
    EXPECT_NE(xml.Find(S(L"<stretch value=\"No\"/><show_dial value=\"Yes\"/><show_spin_buttons value=\"Yes\"/>"
                         L"<show_checkbox value=\"No\"/><checkbox_label value=\"\"/><show_units value=\"Yes\"/>")),
              wxNOT_FOUND)
        << xml;

    // The font size keeps to 8-24 points.
    vorn::Property* font = model.findProperty(S(L"font_size"));
    // The rows build on each other, since a refused text leaves the size from the row before: 7.5
    // and 24.5 keep 12, both limits 8 and 24 are accepted, and "big" keeps 24.
    const struct {
        const wchar_t* text;
        double kept;
    } sizes[] = {{L"12", 12.0}, {L"7.5", 12.0}, {L"24.5", 12.0}, {L"8", 8.0}, {L"24", 24.0}, {L"big", 24.0}};
    for (const auto& size : sizes) {
        font->setValue(S(size.text));
        EXPECT_EQ(view.settings.fontSize, size.kept) << S(size.text);
    }
    // A number given as a variant passes the same limits as typed text, so 30 leaves the size at
    // 24.
    font->setValueVariant(vorn::Variant(30.0));
    EXPECT_EQ(view.settings.fontSize, 24.0);
    // The three stores are those for 12, 8 and 24; the four refused inputs never reached the
    // setter.
    EXPECT_EQ(view.stores, 3) << "a refused size stores nothing";
    EXPECT_EQ(font->valueText(), S(L"24"));
    // Each write stores the whole record, so changing one switch must carry the others along
    // unchanged; the spin buttons below show that it does.
    model.findProperty(S(L"show_dial"))->setValue(S(L"No"));
    EXPECT_FALSE(view.settings.showDial);
    EXPECT_TRUE(view.settings.showSpinButtons);
}

// The check box needs the setting to be on and a suited object. Without both, the factory editor
// is chosen, even for a read-only view. With both, the view must also be in an item and writable,
// or plain text is shown.
TEST(ViewPropertySets, TheOptionEditorPicksItsEditorAndLabel) {
    struct Case {
        bool showCheckbox, suited, inItem, readOnly;
        OptionEditorChoice choice;
    };
    const Case cases[] = {
        {true, true, true, false, OptionEditorChoice::CheckBox},
        {true, true, true, true, OptionEditorChoice::ReadOnlyText},
        {true, true, false, false, OptionEditorChoice::ReadOnlyText},
        {false, true, true, false, OptionEditorChoice::FactoryEditor},
        {true, false, true, false, OptionEditorChoice::FactoryEditor},
        {true, false, true, true, OptionEditorChoice::FactoryEditor},
    };
    for (const Case& c : cases) {
        OptionEditorSettings settings;
        settings.showCheckbox = c.showCheckbox;
        // The braces fill the conditions by position, so their order here must match the
        // structure: suited, in an item, read-only.
        EXPECT_EQ(chooseOptionEditor(settings, {c.suited, c.inItem, c.readOnly}), c.choice)
            << c.showCheckbox << c.suited << c.inItem << c.readOnly;
    }
    // A fresh record has an empty checkbox label, which makes the object's name appear; any text
    // set there takes its place.
    OptionEditorSettings settings;
    EXPECT_EQ(optionCheckBoxLabel(settings, S(L"Launch Control")), S(L"Launch Control"));
    settings.checkboxLabel = S(L"Launch");
    EXPECT_EQ(optionCheckBoxLabel(settings, S(L"Launch Control")), S(L"Launch"));
}

namespace {

// One object serves as accessor for the four small views, so the property sets can be defined over
// a single guarded owner. Each group of overrides reads and writes its own member, and the groups
// do not affect one another.
struct SmallViews : vorn::GuardedObject,
                    SignalGenPropertyAccess,
                    NumberEditPropertyAccess,
                    GridViewPropertyAccess,
                    UnitViewPropertyAccess {
    String script;
    String editText = S(L"0");  // stands for the view's edit control
    GridViewSettings grid;
    UnitViewSettings units;

    String signalGenScript() const override { return script; }
    void setSignalGenScript(const String& s) override { script = s; }
    // The script property has to be definable without an owner to run scripts against.
    vorn::IScriptable* signalGenScriptOwner() override { return nullptr; }
    double numberEditValue() const override {
        double v = 0.0;
        editText.ToDouble(&v);
        return v;
    }
    // %g drops trailing zeros, so -3.5 is written back as "-3.5". It keeps six significant digits,
    // and a value such as 1234567 would come back as 1.23457e+06.
    void setNumberEditValue(double v) override { editText = String::Format(L"%g", v); }
    const GridViewSettings& gridViewSettings() const override { return grid; }
    void setGridViewSettings(const GridViewSettings& s) override { grid = s; }
    const UnitViewSettings& unitViewSettings() const override { return units; }
    void setUnitViewSettings(const UnitViewSettings& s) override { units = s; }
};

}  // namespace

// Each case defines one set in a fresh model and checks its layout, row texts and archived
// defaults. The views object is shared by all cases, which works because none of them sets a
// value.
TEST(ViewPropertySets, TheSmallViewsSetsAndWhereTheySit) {
    SmallViews views;
    const wchar_t* const preference =
        L"Selects which unit preference (User Scalar) this view controls.  This is the name and may refer to a user "
        L"scalar that does not exist so that the layout can be used for multiple ECU types that may differ in terms "
        L"of names";
    // The definition step is a function because the sets take different arguments and stand before
    // or after the base property.
    struct Case {
        const char* view;
        std::function<void(vorn::PropertyModel&)> define;
        const wchar_t* layout;
        std::vector<Row> rows;
        const wchar_t* archive;
    };
    const Case cases[] = {
        {"signal generator",
         [&](vorn::PropertyModel& m) {
             // The base property is added first here, so script_id leads the layout. The
             // appearance category that follows has no rows and still appears as a node.
             addBaseProperty(m);
             defineSignalGenProperties(m, views, &views);
         },
         L"script_id [appearance] [edit] ( script ) ",
         {{L"script", L"Script", L"Edit the signal generator script."}},
         L""},
        {"number edit",
         [&](vorn::PropertyModel& m) {
             // The order is reversed for this view: its own set comes first and script_id ends the
             // layout.
             defineNumberEditProperties(m, views, &views);
             addBaseProperty(m);
         },
         L"[edit] ( value ) script_id ",
         {{L"value", L"Value", L"Sets the value."}},
         L"<edit value=\"\"><value value=\"0\"/></edit>"},
        {"grid",
         [&](vorn::PropertyModel& m) {
             // The grid adds the base property first, as the signal generator does, and swapping
             // the two calls would change the expected layout.
             addBaseProperty(m);
             defineGridViewProperties(m, views, &views);
         },
         L"script_id [appearance] ( show_header column_widths_settings_key ) ",
         {{L"show_header", L"Show Header", L"Controls whether the column header is displayed."},
          {L"column_widths_settings_key", L"Column Widths Settings Key",
           L"If set, user-configured column widths are stored in the application settings for the given key"}},
         L"<appearance value=\"\"><show_header value=\"Yes\"/><column_widths_settings_key value=\"\"/></appearance>"},
        {"unit selector",
         [&](vorn::PropertyModel& m) {
             defineUnitSelectorProperties(m, views, &views);
             addBaseProperty(m);
         },
         L"[edit] ( units ) script_id ",
         {{L"units", L"Units", L"Sets the units script name."}},
         L"<edit value=\"\"><units value=\"\"/></edit>"},
        {"unit preference",
         [&](vorn::PropertyModel& m) {
             // The null definition must not stop the preference row from being defined, since a
             // layout may be edited before any definition is there.
             defineUnitPreferenceProperties(m, views, &views, nullptr);  // no definition loaded
             addBaseProperty(m);
         },
         L"[edit] ( unit_preference_name units ) script_id ",
         {{L"unit_preference_name", L"Unit Preference Name", preference},
          {L"units", L"Units", L"Sets the units script name."}},
         L"<edit value=\"\"><unit_preference_name value=\"\"/><units value=\"\"/></edit>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // The model is new for each case because several sets use the same category and row keys,
        // such as edit and units, and rows left over would alter the layout.
        vorn::PropertyModel model;
        c.define(model);
        EXPECT_EQ(layout(model.rootNode()), S(c.layout));
        // The rows are passed one at a time, so a missing key ends only its own check and the
        // following rows are still compared.
        for (const Row& row : c.rows) expectRows(model, {row});
        const String xml = archived(model);
        EXPECT_NE(xml.Find(S(c.archive)), wxNOT_FOUND) << xml;
    }
}

// The properties keep no copy of their own: reads and writes go to the view's members, so changes
// made outside a property are seen at once.
TEST(ViewPropertySets, ValuesGoThroughTheViewsOwnState) {
    SmallViews views;
    vorn::PropertyModel model;
    // Three sets share this model, and each row used below has a key that occurs in only one of
    // them, so findProperty is unambiguous.
    defineNumberEditProperties(model, views, &views);
    defineUnitPreferenceProperties(model, views, &views, nullptr);
    defineSignalGenProperties(model, views, &views);
    vorn::Property* value = model.findProperty(S(L"value"));
    views.editText = S(L"12.25");  // the user typed into the edit
    // The text changed without the property being told, and reading it still gives the new number
    // because the getter parses the edit each time.
    EXPECT_EQ(value->valueText(), S(L"12.25"));
    // The text is parsed to a number and formatted again by the setter, so what reaches the edit
    // is the number's own form and not the typed characters.
    value->setValue(S(L"-3.5"));
    EXPECT_EQ(views.editText, S(L"-3.5"));

    // A name the loaded definition may lack is kept as it is.
    model.findProperty(S(L"unit_preference_name"))->setValue(S(L"Pressure Units (absent)"));
    // Both names live in one record that is written as a whole, so setting the units must keep the
    // preference name set just before.
    model.findProperty(S(L"units"))->setValue(S(L"kPa"));
    EXPECT_EQ(views.units.unitPreferenceName, S(L"Pressure Units (absent)"));
    EXPECT_EQ(views.units.units, S(L"kPa"));
    model.findProperty(S(L"script"))->setValue(S(L"function onFrequencyChanged(f) {}"));
    EXPECT_EQ(views.script, S(L"function onFrequencyChanged(f) {}"));
}

/*
 * Turns the selected rows of a channel grid into editable properties and supplies the text
 * conversions these need. A policy converts a property's value to and from text or a variant and
 * names its editor; the two property subclasses here build special editors instead. The properties
 * keep no copy of the grid's data: getter and setter lambdas reach the panel through a guarded
 * pointer and ask for the selection on each call. An edit therefore lands on the rows selected at
 * that moment, not on those selected when the properties were built.
 */
#include "app/gui/tables/ParameterGridProperties.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/FromString.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/TextEdit.h"

#include <utility>

using vorn::String;

namespace {

// ---- Update Rate ----

struct UpdateRatePolicy : vorn::PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(int rate) const { return updateRateText(rate); }
    // Reports success for any text, so whatever updateRateFromText makes of the input becomes the
    // rate.
    bool parseText(const String& text, int& out) const {
        out = updateRateFromText(text);
        return true;
    }
    vorn::Variant toVariant(int rate) const { return vorn::Variant(rate); }
    bool fromVariant(const vorn::Variant& value, int& out) const {
        // A variant without a value is refused before the conversion to a number, and out keeps
        // what it had.
        if (value.type() == vorn::Variant::Null || value.type() == vorn::Variant::Empty) return false;
        out = int(value.toInt64());
        return true;
    }
    void describeEditor(vorn::PropertyEditorRequest& request) const {
        request.kind = vorn::PropertyEditorKind::EnumCombo;
        // Each choice pairs the shown text with its rate as the value, so a pick comes back as a
        // number through fromVariant.
        for (const auto& [text, rate] : updateRateChoices()) request.choices.emplace_back(text, rate);
    }
};

// ---- Decimal Places ----

struct DecimalPlacesPolicy : vorn::EnumPolicy<vorn::DecimalPlaces> {
    using EnumPolicy::EnumPolicy;
    String toText(vorn::DecimalPlaces places) const { return decimalPlacesText(places); }
    // Has no failure result either: text that is not a number goes to a lookup by name in
    // decimalPlacesFromText.
    bool parseText(const String& text, vorn::DecimalPlaces& out) const {
        out = decimalPlacesFromText(text);
        return true;
    }
};

// ---- Channel ----

struct ChannelPolicy : vorn::PropertyPolicy {
    // Guarded because the policy is copied into the property, which can still be asked for a value
    // after the panel is gone.
    vorn::GuardedPtr<ParameterGridPanel> panel;

    ChannelPolicy() = default;
    explicit ChannelPolicy(ParameterGridPanel* panel) : PropertyPolicy(SaveNever), panel(panel) {}

    String toText(vorncom::Parameter* channel) const { return channel ? channel->name() : String(); }
    // Names that no channel of the definition has change nothing.
    bool parseText(const String& text, vorncom::Parameter*& out) const {
        // The panel, its model, the ECU and its definition may each be null. Any gap in that chain
        // ends as "not found", which returns false and leaves out untouched.
        vorncom::Ecu* ecu = panel && panel->parameterModel() ? panel->parameterModel()->ecu() : nullptr;
        vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
        vorncom::Parameter* found = definition ? definition->findChannelByName(text.Strip(wxString::both)) : nullptr;
        if (!found) return false;
        out = found;
        return true;
    }
    // The variant carries the channel's name, not its pointer, so fromVariant repeats the lookup
    // by name in the current definition.
    vorn::Variant toVariant(vorncom::Parameter* channel) const { return vorn::Variant(toText(channel)); }
    bool fromVariant(const vorn::Variant& value, vorncom::Parameter*& out) const {
        return parseText(value.toString(), out);
    }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }
};

// The std::function members let properties of one value type share one accessor type, although
// every lambda passed in has a type of its own.
template <class T>
using Accessor = vorn::PropertyAccessor<std::function<T()>, std::function<void(const T&)>>;

class ChannelProperty : public vorn::Property2<Accessor<vorncom::Parameter*>, ChannelPolicy> {
public:
    using Property2::Property2;

    // Both editor entry points try the object selector first; null from makeSelector means falling
    // back to the base class, where the policy asks for a text field.
    wxWindow* createEditor(vorn::Model* model, wxWindow* parent) override {
        if (wxWindow* selector = makeSelector(parent)) return selector;
        return Property2::createEditor(model, parent);
    }
    wxWindow* createEditorEx(const vorn::PropertyEditorOptions& options) override {
        if (wxWindow* selector = makeSelector(options.parent)) return selector;
        return Property2::createEditorEx(options);
    }

private:
    wxWindow* makeSelector(wxWindow* parent) {
        ParameterGridPanel* owner = policy().panel.get();
        if (!owner || !hasObjectSelectorMaker()) return nullptr;
        ObjectSelectorControl* selector = makeObjectSelector(parent);
        if (!selector) return nullptr;
        selector->setLists({vorn::GuardedPtr<AbstractMetaObjectListModel>(owner->grid()->sourceList())});
        selector->setObject(value());
        // The selector's signal may fire after the property is destroyed, so the handler resolves
        // a guarded pointer on each choice instead of capturing this. A chosen object that is not
        // a channel is ignored.
        vorn::GuardedPtr<vorn::Property> self(this);
        selector->objectChosen.connect([self](vorncom::MetaObject* object) {
            auto* property = dynamic_cast<ChannelProperty*>(self.get());
            auto* channel = dynamic_cast<vorncom::Parameter*>(object);
            if (property && channel) property->setTypedValue(channel);
        });
        return selector->window();
    }
};

// ---- Limits ----

class LimitsProperty : public vorn::Property2<Accessor<vorn::GuardedPtr<ParameterGridPanel>>, ParameterGridLimitsPolicy> {
public:
    using Property2::Property2;

    wxWindow* createEditor(vorn::Model*, wxWindow* parent) override { return makeEditor(parent, 0); }
    wxWindow* createEditorEx(const vorn::PropertyEditorOptions& options) override {
        return makeEditor(options.parent, 0);
    }

private:
    // The text field is read-only because the policy parses nothing; only the button acts. Its
    // handler holds its own guarded copy of the panel, so a click after the panel has gone does
    // nothing.
    wxWindow* makeEditor(wxWindow* parent, long style) {
        auto* edit = new vorn::gui::wx::ButtonEdit(parent, vorn::tr("{limits}"), wxT("..."), style);
        edit->textField()->SetEditable(false);
        vorn::GuardedPtr<ParameterGridPanel> panel = value();
        edit->button()->clicked.connect([panel] {
            if (ParameterGridPanel* p = panel.get()) p->openLimits();
        });
        return edit;
    }
};

// P and T must be spelled out by the caller: a lambda converts to std::function<T()> only once T
// is fixed, as it cannot be deduced from the lambda. Policy is deduced from its argument.
template <class P, class T, class Policy>
void addSelectionProperty(vorn::PropertyModel& model, vorn::PropertyCategory* category, const String& label,
                          const String& help, const Policy& policy, std::function<T()> get,
                          std::function<void(const T&)> set) {
    model.addProperty(vorn::RCPtr<vorn::Property>(new P(vorn::makePropertyDescription(String(), label, help), policy,
                                                        Accessor<T>{std::move(get), std::move(set)})),
                      category);
}

}  // namespace

String ParameterGridLimitsPolicy::toText(const vorn::GuardedPtr<ParameterGridPanel>&) const {
    return vorn::tr("{limits}");
}

String decimalPlacesText(vorn::DecimalPlaces places) {
    return vorn::EnumRegistry<vorn::DecimalPlaces>::instance().text(places);
}

// Tries a whole number first, then a name. " 3 " is trimmed to "3" and gives DecimalPlaces(3);
// "auto" is no number and goes to the registry lookup that ignores case.
vorn::DecimalPlaces decimalPlacesFromText(const String& text) {
    const String trimmed = String(text).Strip(wxString::both);
    bool number = false;
    const int value = vorn::fromWholeString<int>(trimmed, &number);
    if (number) return vorn::DecimalPlaces(value);
    return vorn::EnumRegistry<vorn::DecimalPlaces>::instance().parseIgnoringCase(trimmed);
}

void defineParameterGridSelectionProperties(ParameterGridPanel& panel, vorn::PropertyModel& model) {
    const std::size_t selected = panel.grid()->selectedItemRows().size();
    if (selected == 0) return;
    // The key is the same for one row and for several; only the visible title depends on the
    // count.
    vorn::PropertyCategory* category = model.findOrAddCategory(
        String("selected"), selected == 1 ? vorn::tr("Selected Channel") : vorn::tr("Selected Channels"));
    category->setSaved(false);
    // Every lambda below captures this pointer instead of the panel reference, since the model may
    // call them after the panel is destroyed.
    vorn::GuardedPtr<ParameterGridPanel> alive(&panel);

    if (selected == 1) {
        addSelectionProperty<ChannelProperty, vorncom::Parameter*>(
            model, category, vorn::tr("Channel"), vorn::tr("The channel shown in the selected row."),
            ChannelPolicy(&panel),
            [alive]() -> vorncom::Parameter* {
                if (!alive) return nullptr;
                // The selection is read again here and may have become empty since the property
                // was added, so front() needs the check that follows.
                const std::vector<int> rows = alive->grid()->selectedItemRows();
                return rows.empty() ? nullptr : alive->channelOfRow(rows.front());
            },
            [alive](vorncom::Parameter* const& channel) {
                // A null channel is ignored, so this property can replace a row's channel but not
                // clear it.
                if (!alive || !channel) return;
                const std::vector<int> rows = alive->grid()->selectedItemRows();
                if (rows.empty()) return;
                alive->parameterModel()->setChannelAt(rows.front(), channel);
                // Leaves the changed row as the selection, which is where the getter looks for the
                // channel.
                alive->grid()->selectItemRows({rows.front()});
            });
    }
    UpdateRatePolicy rate;
    rate.saveMode = vorn::PropertyPolicy::SaveNever;
    // The getter's -1 for a vanished panel is the same value selectedRate gives when the selected
    // rows differ.
    addSelectionProperty<vorn::Property2<Accessor<int>, UpdateRatePolicy>, int>(
        model, category, vorn::tr("Update Rate"), vorn::tr("How often the selected channels are read from the ECU."),
        rate, [alive] { return alive ? alive->selectedRate() : -1; },
        [alive](const int& value) {
            if (alive) alive->setSelectedRate(value);
        });
    ParameterGridLimitsPolicy limits;
    limits.saveMode = vorn::PropertyPolicy::SaveNever;
    // The setter is empty because the value is the panel itself; limits are changed by openLimits,
    // called from the editor's button.
    addSelectionProperty<LimitsProperty, vorn::GuardedPtr<ParameterGridPanel>>(
        model, category, vorn::tr("Limits"), vorn::tr("Set up limits for the selected channel(s)."), limits,
        [alive] { return alive; }, [](const vorn::GuardedPtr<ParameterGridPanel>&) {});
    DecimalPlacesPolicy places;
    places.saveMode = vorn::PropertyPolicy::SaveNever;
    // When the selected rows differ, selectedDecimalPlaces gives -1, and DecimalPlaces(-1) has no
    // name, so the property shows empty text. A vanished panel reads as Auto instead.
    addSelectionProperty<vorn::Property2<Accessor<vorn::DecimalPlaces>, DecimalPlacesPolicy>, vorn::DecimalPlaces>(
        model, category, vorn::tr("Decimal Places"), vorn::tr("The decimal places the selected channels show."),
        places,
        [alive] { return alive ? vorn::DecimalPlaces(alive->selectedDecimalPlaces()) : vorn::DecimalPlacesAuto; },
        [alive](const vorn::DecimalPlaces& value) {
            if (alive) alive->setSelectedDecimalPlaces(value);
        });
}

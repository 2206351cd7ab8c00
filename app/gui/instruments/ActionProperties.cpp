/*
 * Converts command ids, wizard ids and icons to and from text and variants, and builds the editor
 * windows that change them. Each createEditor casts the requested property to its own kind, fills
 * a control from the current value and connects the control's signals to setTypedValue. The two id
 * editors also listen to the property, so that a change made elsewhere shows in the control. The
 * callbacks hold guarded pointers and test them on each call, since a property and its editor can
 * go away separately. The make functions at the end tie a getter and a setter to the matching
 * policy.
 */
#include "app/gui/instruments/ActionProperties.h"

#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/workspace/IconPicker.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/GridPicker.h"

#include <algorithm>

using vorn::String;
namespace gw = vorn::gui::wx;

// The length is passed along, so the id need not end in a null character. Bytes that are not valid
// UTF-8 give an empty text.
String NarrowIdPolicy::toText(const std::string& id) const { return String(wxString::FromUTF8(id.data(), id.size())); }

// Accepts whatever is typed without looking it up in a catalogue, so an id that is not among the
// choices can be stored too.
bool NarrowIdPolicy::parseText(const String& text, std::string& out) const {
    out = vorn::toUtf8(text);
    return true;
}

bool NarrowIdPolicy::fromVariant(const vorn::Variant& value, std::string& out) const {
    bool ok = false;
    const String text = value.toString(&ok);
    // A variant that cannot be read as text leaves out untouched, so the caller keeps its earlier
    // value.
    if (ok) out = vorn::toUtf8(text);
    return ok;
}

// Wizards come first and are sorted; commands follow in their catalogue's order. With wizards "b"
// and "a" and the command "open" the result is "wizard/a", "wizard/b", "open". A catalogue that is
// not there adds nothing, so the list can be empty.
std::vector<std::string> ActionPropertyPolicy::choices() {
    std::vector<std::string> ids;
    if (UserWizardCatalogue* wizards = userWizardCatalogue()) {
        std::vector<std::string> wizardIds = wizards->topLevelIds();
        std::sort(wizardIds.begin(), wizardIds.end());
        for (const std::string& id : wizardIds) ids.push_back("wizard/" + id);
    }
    if (ActionCatalogue* actions = actionCatalogue())
        for (const std::string& id : actions->actionIds()) ids.push_back(id);
    return ids;
}

namespace {

// Selects the first item whose text matches exactly, including case. Without a match the selection
// stays as it was.
void selectId(gw::ComboBox* combo, const String& text) {
    for (int i = 0, n = int(combo->GetCount()); i < n; ++i)
        if (combo->itemText(i) == text) {
            combo->SetSelection(i);
            return;
        }
}

}  // namespace

wxWindow* ActionPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    auto* property = dynamic_cast<ActionPropertyBase*>(request.property);
    // A property of another kind, or a request without a parent, gets no editor. This comes before
    // the combo is created, so nothing has to be undone.
    if (!property || !request.parent) return nullptr;
    auto* combo = new gw::ComboBox(request.parent, request.style);
    // The choices are copied in once, so later changes to the catalogues do not reach a combo that
    // is already open.
    for (const std::string& id : choices()) combo->Append(toText(id));
    const String current = toText(property->value());
    selectId(combo, current);
    if (!property->isEditable()) combo->Disable();
    vorn::GuardedPtr<gw::ComboBox> alive(combo);
    vorn::GuardedPtr<vorn::Property> target(property);
    // The property's changes show in the combo while both live.
    const NarrowIdPolicy texts = *this;
    // The callback works on a copy of the policy's text conversion rather than on this, as it can
    // run long after createEditor has returned.
    property->valueChanged.connect(
        [alive, target, texts](const std::string& id) {
            if (!alive || !target) return;
            if (target->isEditable())
                selectId(alive.get(), texts.toText(id));
            else
                alive->Disable();
        },
        combo);
    // Shared by typing and picking from the list. It casts the property again on each call, and
    // the cast gives null once the property is gone, so a late signal stores nothing.
    const auto store = [alive, target](const String& text) {
        if (!alive) return;
        if (auto* p = dynamic_cast<ActionPropertyBase*>(target.get())) p->setTypedValue(vorn::toUtf8(text));
    };
    combo->textChanged.connect(store, combo);
    // The second argument is dropped because the item's text is itself the id to store.
    combo->itemChanged.connect([store](const String& text, void*) { store(text); }, combo);
    return combo;
}

wxWindow* UserWizardIdPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    auto* property = dynamic_cast<UserWizardIdPropertyBase*>(request.property);
    if (!property || !request.parent) return nullptr;
    auto* picker = new gw::AbstractModelGridPicker(request.parent, request.style);
    UserWizardCatalogue* wizards = userWizardCatalogue();
    // Without a catalogue the picker is still returned, only with no model and no current row. The
    // model is set first because the index passed to setCurrent belongs to it.
    if (wizards) {
        picker->grid()->setModel(wizards->model());
        picker->setCurrent(wizards->indexOf(property->value()));
    }
    vorn::GuardedPtr<gw::AbstractModelGridPicker> alive(picker);
    vorn::GuardedPtr<vorn::Property> target(property);
    picker->currentChanged.connect(
        [target](const vorn::ModelIndex& index) {
            // The catalogue is asked for anew on each call instead of being captured, so the
            // callback does not hold a pointer from the time the editor was made. If there is
            // none, the stored id is empty, which the policy counts as the default value.
            UserWizardCatalogue* catalogue = userWizardCatalogue();
            if (auto* p = dynamic_cast<UserWizardIdPropertyBase*>(target.get()))
                p->setTypedValue(catalogue ? catalogue->idAt(index) : std::string());
        },
        picker);
    property->valueChanged.connect(
        [alive, target](const std::string& id) {
            UserWizardCatalogue* catalogue = userWizardCatalogue();
            if (!alive || !target || !target->isEditable() || !catalogue) return;
            alive->setCurrent(catalogue->indexOf(id));
        },
        picker);
    return picker;
}

String IconPropertyPolicy::toText(const gw::Icon& icon) const {
    if (!icon.hasSource()) return String();
    return vorn::iconPropertyText(icon, iconSize);
}

bool IconPropertyPolicy::parseText(const String& text, gw::Icon& out) const {
    // Going through a variant gives typed text and variant values the same conversion. The
    // policy's icon size is passed on because names resolve against it.
    out = vorn::iconFromVariant(vorn::Variant(text), iconSize).icon();
    return true;
}

bool IconPropertyPolicy::fromVariant(const vorn::Variant& value, gw::Icon& out) const {
    out = vorn::iconFromVariant(value, iconSize).icon();
    return true;
}

// Compares where the pictures come from, so two separate icon objects with the same source count
// as the same value.
bool IconPropertyPolicy::sameValue(const gw::Icon& a, const gw::Icon& b) { return gw::sameSource(a.source(), b.source()); }

wxWindow* IconPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    auto* property = dynamic_cast<IconPropertyBase*>(request.property);
    if (!property || !request.parent) return nullptr;
    auto* picker = new vorn::IconPicker(request.parent, iconSize, request.style,
                                        vorn::IconDialogItem(property->value(), iconSize));
    vorn::GuardedPtr<vorn::Property> target(property);
    // Copied because the callback needs the policy's icon size after this call has returned.
    const IconPropertyPolicy policy = *this;
    picker->changed.connect(
        [target, policy](const vorn::IconDialogItem& item) {
            auto* p = dynamic_cast<IconPropertyBase*>(target.get());
            if (!p) return;
            gw::Icon icon;
            // Resource and themed items are known by name, so the name is resolved again at the
            // policy's size. The other kinds hand over the picture they carry.
            if (item.kind == vorn::IconDialogItem::Resource || item.kind == vorn::IconDialogItem::Themed)
                policy.parseText(item.name, icon);
            else
                icon = item.icon();
            p->setTypedValue(icon);
        },
        picker);
    return picker;
}

vorn::RCPtr<vorn::Property> makeActionProperty(const char* key, const String& label, const String& help,
                                               std::function<std::string()> getter,
                                               std::function<void(const std::string&)> setter,
                                               const ActionPropertyPolicy& policy) {
    // The value and policy types must be those of ActionPropertyBase. Otherwise the cast in
    // createEditor would give null and the property would have no editor.
    return vorn::makeFunctionProperty<std::string, ActionPropertyPolicy>(key, label, help, policy, std::move(getter),
                                                                         std::move(setter));
}

vorn::RCPtr<vorn::Property> makeUserWizardIdProperty(const char* key, const String& label, const String& help,
                                                     std::function<std::string()> getter,
                                                     std::function<void(const std::string&)> setter,
                                                     const UserWizardIdPropertyPolicy& policy) {
    // Wizard ids and command ids are both plain strings; the policy type alone decides whether the
    // property gets the grid or the combo box.
    return vorn::makeFunctionProperty<std::string, UserWizardIdPropertyPolicy>(key, label, help, policy,
                                                                               std::move(getter), std::move(setter));
}

vorn::RCPtr<vorn::Property> makeIconProperty(const char* key, const String& label, const String& help,
                                             std::function<gw::Icon()> getter,
                                             std::function<void(const gw::Icon&)> setter,
                                             const IconPropertyPolicy& policy) {
    // The value is reached through the getter and setter, so what they capture has to stay valid
    // for as long as the property is used.
    return vorn::makeFunctionProperty<gw::Icon, IconPropertyPolicy>(key, label, help, policy, std::move(getter),
                                                                     std::move(setter));
}

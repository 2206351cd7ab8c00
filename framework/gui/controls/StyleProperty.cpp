/*
 * Shows one style key as an editable text row and writes the user's text back to the sheet.
 * Reading goes through the sheet's parent chain, so an inherited value is displayed, while writing
 * goes to the sheet's own entry. The sheet is held through a guarded pointer that is checked
 * before use: without a sheet, reads give an empty text and writes do nothing. The multi version
 * copies key and sheet from its first member, reads the text from that member and passes writes on
 * to all.
 */
#include "framework/gui/controls/StyleProperty.h"

#include "framework/core/Exception.h"
#include "framework/core/Model.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/WindowLifetime.h"

namespace vorn::gui::wx {

namespace {

// Looks the name up without registering it, so a misspelled or empty name throws here instead of
// becoming a new Text key.
const StyleKey* requireKey(const String& name) {
    const StyleKey* key = StyleSheet::findKey(name.ToStdString(wxConvUTF8));
    if (!key) throw Exception(String("Style not found: %0").arg(name));
    return key;
}

}  // namespace

// m_key is declared before m_description and therefore set first; the description reads the
// registered name through it.
StyleProperty::StyleProperty(const String& name, StyleSheet* sheet, const String& label, const String& description)
    : m_key(requireKey(name)),
      m_sheet(sheet),
      m_description(makePropertyDescription(String::FromUTF8(m_key->name.c_str()), label, description)) {}

StyleProperty::StyleProperty(const StyleProperty& other)
    : Property(), m_key(other.m_key), m_sheet(other.m_sheet), m_description(other.m_description) {}

String StyleProperty::valueText() const {
    const StyleSheet* sheet = m_sheet.get();
    if (!sheet) return String();
    const StyleValue* value = sheet->lookup(m_key);
    return value ? String::FromUTF8(value->text.c_str()) : String();
}

void StyleProperty::setValue(const String& text) {
    // Creates an own entry even for the text already inherited: with 10px from the parent, writing
    // 10px here makes isDefault false.
    if (StyleSheet* sheet = m_sheet.get()) sheet->set(m_key, text.ToStdString(wxConvUTF8));
}

Variant StyleProperty::valueVariant() const { return Variant(valueText()); }

// setValue is virtual, so on a multi-property this reaches all members.
void StyleProperty::setValueVariant(const Variant& value) { setValue(value.toString()); }

wxWindow* StyleProperty::createEditor(Model* model, wxWindow* parent) {
    PropertyEditorOptions options;
    options.model = model;
    options.parent = parent;
    options.inCell = true;
    return createEditorEx(options);
}

wxWindow* StyleProperty::createEditorEx(const PropertyEditorOptions& options) {
    auto* edit = new TextEdit(options.parent, valueText(), options.inCell ? wxBORDER_NONE : wxBORDER_THEME);
    edit->fitBorderlessMargins();
    if (!hasUniformValue()) edit->showMultiple();
    edit->SelectAll();
    // The edit can outlive this property and the model, so the handler captures guards instead of
    // raw pointers.
    GuardedPtr<StyleProperty> self(this);
    GuardedPtr<Model> requester(options.model);
    // A null guard alone cannot tell a model that was never given from one that has gone; only the
    // latter must block the commit.
    const bool hasRequester = options.model != nullptr;
    edit->committed.connect([self, requester, hasRequester](const String& text) {
        StyleProperty* property = self.get();
        if (!property || (hasRequester && !requester.get())) return;
        property->setValue(text);
    });
    return edit;
}

void StyleProperty::destroyEditor(Model*, wxWindow* editor) { destroyLater(editor); }

bool StyleProperty::isDefault() const {
    const StyleSheet* sheet = m_sheet.get();
    return sheet && sheet->isInherited(m_key);
}

// Stores an empty text instead of erasing: lookupOwn skips empty texts, so the parent's value
// shows again while the entry itself remains.
bool StyleProperty::resetToDefault() {
    StyleSheet* sheet = m_sheet.get();
    return sheet && sheet->set(m_key, std::string());
}

// All or nothing: one property of another type gives null. These checks are what make the
// constructor's access to properties[0] and its static_cast valid.
RCPtr<Property> StyleProperty::createMulti(Property* const* properties, int count) {
    if (count <= 0) return RCPtr<Property>();
    for (int i = 0; i < count; ++i)
        if (!dynamic_cast<StyleProperty*>(properties[i])) return RCPtr<Property>();
    return RCPtr<Property>(new MultiProperty<StyleProperty>(properties, count));
}

}  // namespace vorn::gui::wx

namespace vorn {

using gui::wx::StyleProperty;

MultiProperty<StyleProperty>::MultiProperty(Property* const* properties, int count)
    : StyleProperty(*static_cast<StyleProperty*>(properties[0])) {
    for (int i = 0; i < count; ++i) add(properties[i]);
}

// Flattens nested groups, so m_members never holds a multi-property: adding a group of A and B,
// then C, gives A, B, C.
void MultiProperty<StyleProperty>::add(Property* property) {
    if (auto* multi = dynamic_cast<MultiProperty*>(property)) {
        for (const RCPtr<Property>& member : multi->m_members) add(member.get());
        return;
    }
    m_members.emplace_back(property);
}

String MultiProperty<StyleProperty>::valueText() const {
    return m_members.empty() ? String() : m_members.front()->valueText();
}

void MultiProperty<StyleProperty>::setValue(const String& text) {
    for (const RCPtr<Property>& member : m_members) {
        // Checked before each write because a member's write emits changed, and a listener may
        // expire this property in between.
        if (isExpired()) return;
        member->setValue(text);
    }
}

// Compares the displayed texts, not their meaning: an inherited 10px equals an own 10px, but
// "10px" and "10 px" count as different.
bool MultiProperty<StyleProperty>::hasUniformValue() const {
    if (m_members.empty()) return true;
    const String first = m_members.front()->valueText();
    for (const RCPtr<Property>& member : m_members)
        if (member->valueText() != first) return false;
    return true;
}

bool MultiProperty<StyleProperty>::isEnabled() const {
    for (const RCPtr<Property>& member : m_members)
        if (!member->isEnabled()) return false;
    return true;
}

bool MultiProperty<StyleProperty>::isVisible() const {
    for (const RCPtr<Property>& member : m_members)
        if (!member->isVisible()) return false;
    return true;
}

}  // namespace vorn

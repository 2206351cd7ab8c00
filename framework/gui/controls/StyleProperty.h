#pragma once
// The property-grid row through which the user edits one key of a style
// sheet: it shows the value the sheet has or inherits, edits it in a text
// edit, writes what the user commits back into the sheet and turns read-only
// once the sheet is gone. Several of them for one key join into
// MultiProperty<StyleProperty>.
#include "framework/core/Property.h"
#include "framework/core/Property2.h"
#include "framework/gui/controls/StyleSheet.h"

#include <memory>
#include <vector>

namespace vorn::gui::wx {

class StyleProperty : public Property {
public:
    // Throws Exception "Style not found: %0" for a name that is no
    // registered key.
    StyleProperty(const String& name, StyleSheet* sheet, const String& label, const String& description);
    // Shares key, sheet and description.
    StyleProperty(const StyleProperty& other);

    const String& name() const override { return m_description->name; }
    const String& label() const override { return m_description->label; }
    const String& helpText() const override { return m_description->help; }
    String valueText() const override;
    void setValue(const String& text) override;
    Variant valueVariant() const override;
    void setValueVariant(const Variant& value) override;
    wxWindow* createEditor(Model* model, wxWindow* parent) override;
    wxWindow* createEditorEx(const PropertyEditorOptions& options) override;
    void destroyEditor(Model* model, wxWindow* editor) override;
    bool isDefault() const override;
    bool resetToDefault() override;
    // Read-only: the sheet is gone (or was never given).
    bool isExpired() const override { return m_sheet.get() == nullptr; }
    void expire() override { m_sheet.reset(); }
    RCPtr<Property> createMulti(Property* const* properties, int count) override;

    const StyleKey* key() const { return m_key; }
    StyleSheet* sheet() const { return m_sheet.get(); }

private:
    const StyleKey* m_key;
    GuardedPtr<StyleSheet> m_sheet;
    std::shared_ptr<PropertyDescription> m_description;
};

}  // namespace vorn::gui::wx

namespace vorn {

// Edits one key in the sheets of several objects.
template <>
class MultiProperty<gui::wx::StyleProperty> : public gui::wx::StyleProperty {
public:
    // Key, sheet and description of the first; members that are themselves
    // multi-properties contribute their members.
    MultiProperty(Property* const* properties, int count);

    String valueText() const override;
    void setValue(const String& text) override;
    bool hasUniformValue() const override;
    bool isEnabled() const override;
    // Shown only when every member is.
    bool isVisible() const override;
    bool isMulti() const override { return true; }
    const std::vector<RCPtr<Property>>& members() const { return m_members; }

private:
    void add(Property* property);
    std::vector<RCPtr<Property>> m_members;
};

}  // namespace vorn

#pragma once
// The properties an object publishes, as a two-column tree model (label,
// value) grouped under category headings. Property grids show it and edit
// the values in place through the editors the properties create; property
// pages archive it under the properties' names.

#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/Property.h"

#include <vector>

namespace vorn {

class Archive;

// A heading row.
class PropertyCategory : public Property {
public:
    PropertyCategory(const String& name, const String& label, const String& help = String())
        : m_name(name), m_label(label), m_help(help) {}

    PropertyCategory* asCategory() override { return this; }
    const String& name() const override { return m_name; }
    const String& label() const override { return m_label; }
    const String& helpText() const override { return m_help; }
    String valueText() const override { return String(); }
    void setValue(const String&) override {}
    Variant valueVariant() const override { return Variant(); }
    void setValueVariant(const Variant&) override {}
    wxWindow* createEditor(Model*, wxWindow*) override { return nullptr; }
    void destroyEditor(Model*, wxWindow*) override {}
    bool isDefault() const override { return true; }
    bool needsSaving() const override { return m_saved; }
    bool isEditable() const override { return false; }
    bool isExpanded() const override { return m_expanded; }
    void setExpanded(bool expanded) override { m_expanded = expanded; }
    bool isCategory() const override { return true; }
    void notifyChanged() override {}
    void expire() override {}
    bool isExpired() const override { return false; }

    // Whether the category is written when its model saves.
    void setSaved(bool saved) { m_saved = saved; }

private:
    String m_name;
    String m_label;
    String m_help;
    bool m_expanded = true;
    bool m_saved = true;
};

class PropertyNode : public ModelPrivate {
public:
    bool equals(const ModelPrivate* other) const override { return other == this; }

    RCPtr<Property> property;  // null only in the root
    PropertyNode* parent = nullptr;
    std::vector<RCPtr<PropertyNode>> children;
};

class PropertyModel : public Model, public gui::wx::ModelEditorFactory {
public:
    PropertyModel();
    PropertyModel(const PropertyModel&) = delete;
    PropertyModel& operator=(const PropertyModel&) = delete;
    ~PropertyModel() override;

    // Under parent (the top level when null), which must be in the model.
    // Announces no rows: the caller refreshes its views.
    Property* addProperty(RCPtr<Property> property, Property* parent = nullptr);
    Property* addCategory(RCPtr<Property> category) { return addProperty(std::move(category)); }
    PropertyCategory* findOrAddCategory(const String& name, const String& label);
    // Depth-first, in order.
    Property* findProperty(const String& name) const;
    void clear();
    void updateEnabled();

    // The property of an index of this model, or null.
    Property* propertyAt(const ModelIndex& index) const;
    const PropertyNode& rootNode() const { return *m_root; }

    // ---- model ----
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    bool isValid(const ModelIndex& index) const override;
    String text(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool colour(const ModelIndex& index, int role, uint32_t& colour) const override;
    bool hasChildren(const ModelIndex& index) const override;
    bool mayHaveChildren(const ModelIndex& index) const override;
    int columnSpan(const ModelIndex& index) const override;
    bool isExpanded(const ModelIndex& index) const override;
    void setExpanded(const ModelIndex& index, bool expanded) override;

    // ---- editors ----
    // The property builds the editor and takes it back; nothing is written
    // on commit because the editor is bound to the property.
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override;
    void commit(wxWindow* editor, Model& model, const ModelIndex& index, const gui::wx::ModelEditorStyle& style,
                ModelEditorHost* host) override;

    // Elements named after the properties, each with its "value" attribute
    // and the elements of its children inside it.
    void serialize(Archive& archive);
    // An array of {"id", "name", "value", "hint"[, "properties"]} objects.
    Variant toVariant() const;

    // For the model's owners; the model itself never raises it.
    Signal<> changed;
    // After any property of the model changed.
    Signal<Property*> propertyChanged;

private:
    // The model listens to its properties through this member: the model's
    // own name propertyChanged is its signal.
    class Listener : public PropertyListener {
    public:
        explicit Listener(PropertyModel& model) : m_model(model) {}
        void propertyChanged(Property* property) override { m_model.onPropertyChanged(property); }

    private:
        PropertyModel& m_model;
    };

    PropertyNode* nodeOf(const ModelIndex& index) const;
    PropertyNode* findNode(const Property* property) const;
    void onPropertyChanged(Property* property);
    void unlisten(const PropertyNode& node);
    void serializeNode(Archive& archive, PropertyNode& node);

    RCPtr<PropertyNode> m_root;
    Listener m_listener{*this};
};

}  // namespace vorn

#include "framework/core/PropertyModel.h"

#include "framework/core/Archive.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/PropertyEditorHost.h"

namespace vorn {

namespace {

// Theme colour ids of property rows.
constexpr int kPropertyPanelColour = 15;
constexpr int kPropertyGreyedTextColour = 17;

PropertyNode* findChildNode(PropertyNode& node, const Property* property) {
    for (const RCPtr<PropertyNode>& child : node.children)
        if (child->property.get() == property) return child.get();
    for (const RCPtr<PropertyNode>& child : node.children)
        if (PropertyNode* found = findChildNode(*child, property)) return found;
    return nullptr;
}

Property* findNamedProperty(const PropertyNode& node, const String& name) {
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (child->property && child->property->name() == name) return child->property.get();
        if (Property* found = findNamedProperty(*child, name)) return found;
    }
    return nullptr;
}

void updateEnabledBelow(const PropertyNode& node) {
    // By position: a predicate may not change the tree, but it must not
    // crash the walk when it does.
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        RCPtr<PropertyNode> child = node.children[i];
        if (child->property) child->property->updateEnabled();
        updateEnabledBelow(*child);
    }
}

Variant propertyNodeVariant(const PropertyNode& node) {
    VariantMap object;
    const Property& property = *node.property;
    object[String(L"id")] = Variant(property.name());
    object[String(L"name")] = Variant(property.label());
    object[String(L"value")] = property.valueVariant();
    object[String(L"hint")] = Variant(property.helpText());
    if (!node.children.empty()) {
        VariantArray children;
        for (const RCPtr<PropertyNode>& child : node.children) children.push_back(propertyNodeVariant(*child));
        object[String(L"properties")] = Variant(children);
    }
    return Variant(object);
}

}  // namespace

PropertyModel::PropertyModel() : m_root(new PropertyNode) {}

PropertyModel::~PropertyModel() {
    // Properties that outlive the model must never call it.
    unlisten(*m_root);
}

void PropertyModel::unlisten(const PropertyNode& node) {
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (child->property) child->property->removeListener(&m_listener);
        unlisten(*child);
    }
}

PropertyNode* PropertyModel::findNode(const Property* property) const {
    if (!property) return m_root.get();
    return findChildNode(*m_root, property);
}

Property* PropertyModel::addProperty(RCPtr<Property> property, Property* parent) {
    PropertyNode* parentNode = findNode(parent);
    if (!parentNode) throw InternalException(String(L"PropertyModel::addProperty: the parent is not in the model"));
    RCPtr<PropertyNode> node(new PropertyNode);
    node->property = property;
    node->parent = parentNode;
    parentNode->children.push_back(node);
    if (property) property->addListener(&m_listener);
    return property.get();
}

PropertyCategory* PropertyModel::findOrAddCategory(const String& name, const String& label) {
    for (const RCPtr<PropertyNode>& child : m_root->children) {
        if (!child->property || child->property->name() != name) continue;
        if (PropertyCategory* category = child->property->asCategory()) return category;
    }
    auto* category = new PropertyCategory(name, label, String());
    addCategory(RCPtr<Property>(category));
    return category;
}

Property* PropertyModel::findProperty(const String& name) const { return findNamedProperty(*m_root, name); }

void PropertyModel::clear() {
    const int count = static_cast<int>(m_root->children.size());
    if (count == 0) return;
    unlisten(*m_root);
    m_root->children.clear();
    rowsRemoved(rootIndex(), 0, count - 1);
    notifyAllChanged();
}

void PropertyModel::updateEnabled() { updateEnabledBelow(*m_root); }

void PropertyModel::onPropertyChanged(Property* property) {
    GuardedPtr<Model> alive(this);
    updateEnabled();
    if (alive) propertyChanged(property);
    if (alive) notifyAllChanged();
}

// ---- model -------------------------------------------------------------------

PropertyNode* PropertyModel::nodeOf(const ModelIndex& index) const {
    if (index.row() < 0) return nullptr;
    PropertyNode* parent = m_root.get();
    if (ModelPrivate* node = index.privateNode()) {
        parent = dynamic_cast<PropertyNode*>(node);
        if (!parent) return nullptr;
    }
    if (static_cast<std::size_t>(index.row()) >= parent->children.size()) return nullptr;
    return parent->children[static_cast<std::size_t>(index.row())].get();
}

Property* PropertyModel::propertyAt(const ModelIndex& index) const {
    PropertyNode* node = nodeOf(index);
    return node ? node->property.get() : nullptr;
}

int PropertyModel::rowCount(const ModelIndex& parent) const {
    const PropertyNode* node = nodeOf(parent);
    return static_cast<int>((node ? node : m_root.get())->children.size());
}

int PropertyModel::columnCount(const ModelIndex&) const { return 2; }

ModelIndex PropertyModel::index(int row, int column, const ModelIndex& parent) const {
    return ModelIndex(row, column, nodeOf(parent));
}

ModelIndex PropertyModel::parent(const ModelIndex& index) const {
    const PropertyNode* node = nodeOf(index);
    if (!node || !node->parent || node->parent == m_root.get()) return invalidIndex();
    PropertyNode* parentNode = node->parent;
    PropertyNode* grandparent = parentNode->parent;
    int row = 0;
    while (static_cast<std::size_t>(row) < grandparent->children.size() &&
           grandparent->children[static_cast<std::size_t>(row)].get() != parentNode)
        ++row;
    return ModelIndex(row, index.column(), grandparent == m_root.get() ? nullptr : grandparent);
}

bool PropertyModel::isValid(const ModelIndex& index) const {
    return nodeOf(index) && index.column() >= 0 && index.column() < 2;
}

String PropertyModel::text(const ModelIndex& index, int role) const {
    const Property* property = propertyAt(index);
    if (!property) return String();
    switch (role) {
    case DisplayRole:
        if (index.column() == 0) return property->label();
        if (index.column() == 1) return property->valueText();
        return String();
    case DescriptionRole: return property->helpText();
    case UserTextRole: return property->name();
    default: return String();
    }
}

uint32_t PropertyModel::flags(const ModelIndex& index) const {
    const Property* property = propertyAt(index);
    if (!property) return 0;
    uint32_t result = ItemSelectable | ItemEnabled;
    if (property->isEditable()) result |= ItemEditable;
    if (property->isDefault()) result |= ItemDefault;
    if (property->isCategory()) result |= ItemNotIndented;
    return result;
}

bool PropertyModel::colour(const ModelIndex& index, int role, uint32_t& colour) const {
    const Property* property = propertyAt(index);
    if (!property) return false;
    if (role == BackgroundColourRole && property->isCategory()) {
        colour = themeColourOf(kPropertyPanelColour);
        return true;
    }
    if (role != TextColourRole) return false;
    const bool greyed = index.column() == 0 ? !property->isEnabled()
                                            : index.column() == 1 && (property->isInherited() || property->isValueGreyed());
    if (!greyed) return false;
    colour = themeColourOf(kPropertyGreyedTextColour);
    return true;
}

bool PropertyModel::hasChildren(const ModelIndex& index) const {
    const PropertyNode* node = nodeOf(index);
    return node && !node->children.empty();
}

bool PropertyModel::mayHaveChildren(const ModelIndex&) const { return true; }

int PropertyModel::columnSpan(const ModelIndex& index) const {
    const Property* property = propertyAt(index);
    if (!property || !property->isCategory()) return 1;
    return index.column() == 0 ? columnCount(index) : 0;
}

bool PropertyModel::isExpanded(const ModelIndex& index) const {
    const Property* property = propertyAt(index);
    return property ? property->isExpanded() : true;
}

void PropertyModel::setExpanded(const ModelIndex& index, bool expanded) {
    if (Property* property = propertyAt(index)) property->setExpanded(expanded);
}

wxWindow* PropertyModel::createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                      const gui::wx::ModelEditorStyle&, ModelEditorHost*) {
    const ModelIndex mapped = &model == this ? index : model.mapToModel(index, this);
    Property* property = propertyAt(mapped);
    return property ? property->createEditor(this, parent) : nullptr;
}

void PropertyModel::commit(wxWindow* editor, Model& model, const ModelIndex& index, const gui::wx::ModelEditorStyle&,
                           ModelEditorHost*) {
    const ModelIndex mapped = &model == this ? index : model.mapToModel(index, this);
    if (Property* property = propertyAt(mapped))
        property->destroyEditor(this, editor);
    else if (editor && gui::wx::propertyEditorHost())
        gui::wx::propertyEditorHost()->destroyLater(editor);
}

// ---- archive and variant -------------------------------------------------

void PropertyModel::serialize(Archive& archive) { serializeNode(archive, *m_root); }

void PropertyModel::serializeNode(Archive& archive, PropertyNode& node) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        RCPtr<PropertyNode> child = node.children[i];
        if (!child->property) throw Exception(String(L"PropertyModel::serializeNode: null property"));
        RCPtr<Property> property = child->property;
        if (!archive.isLoading() && !property->needsSaving()) continue;
        ArchiveElement element(archive, property->name());
        if (!element.entered()) continue;
        property->serialize(archive);
        serializeNode(archive, *child);
    }
}

Variant PropertyModel::toVariant() const {
    VariantArray entries;
    for (const RCPtr<PropertyNode>& child : m_root->children) entries.push_back(propertyNodeVariant(*child));
    return Variant(entries);
}

}  // namespace vorn

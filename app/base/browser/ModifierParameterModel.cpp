/*
 * Filters the definition's channels down to the modifier channels and serves them as a list by
 * index, name or pointer. rebuild() fills m_channels, and the lookups read that vector, bounded by
 * objectCount(). The list itself is made and cached by ModelManager::modifierModel, at the end.
 */
#include "app/base/browser/ModifierParameterModel.h"

#include "app/base/browser/ModelManager.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

bool isModifierChannel(const vorncom::Parameter& channel) { return channel.modifierMapIndex() != 0; }

ModifierParameterModel::ModifierParameterModel(vorncom::Vyn* definition) : AbstractVynObjectModel(definition) {
    setTypeName(vorn::tr("Modifiers"));
    setKindName(vorn::tr("Modifier Channels"));
    rebuild(definition);
}

// Starts from an empty vector, so a null definition leaves no channels behind. Rows are
// invalidated last, once the new content is complete.
void ModifierParameterModel::rebuild(vorncom::Vyn* definition) {
    m_channels.clear();
    if (definition)
        for (int i = 0, n = definition->channels().count(); i < n; ++i)
            if (vorncom::Parameter* channel = definition->channel(i); channel && isModifierChannel(*channel))
                m_channels.push_back(channel);
    invalidateRows();
}

int ModifierParameterModel::objectCount() const {
    // The stored pointers belong to the definition, so the count falls to 0 once that is gone.
    // Every lookup takes its bound from here and therefore never follows a leftover pointer.
    return definition() ? static_cast<int>(m_channels.size()) : 0;
}

vorncom::MetaObject* ModifierParameterModel::objectAt(int index) const {
    if (index < 0 || index >= objectCount()) return nullptr;
    return m_channels[static_cast<std::size_t>(index)];
}

vorncom::MetaObject* ModifierParameterModel::objectByName(const vorn::String& text) const {
    const int i = indexOfName(text);
    return i < 0 ? nullptr : objectAt(i);
}

int ModifierParameterModel::indexOfName(const vorn::String& text) const {
    for (int i = 0, n = objectCount(); i < n; ++i)
        if (objectHasName(*m_channels[static_cast<std::size_t>(i)], text)) return i;
    return -1;
}

int ModifierParameterModel::indexOf(const vorncom::MetaObject* object) const {
    for (int i = 0, n = objectCount(); i < n; ++i)
        if (m_channels[static_cast<std::size_t>(i)] == object) return i;
    return -1;
}

ModifierParameterModel* ModelManager::modifierModel() {
    KindEntry& entry = m_kindModels[std::type_index(typeid(ModifierParameterModel))];
    if (!entry.model) {
        vorncom::Vyn* d = definition();
        // The entry stays behind with an empty model, so a later call tries again once a
        // definition exists.
        if (!d) return nullptr;
        entry.model = vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel>(new ModifierParameterModel(d));
    }
    return static_cast<ModifierParameterModel*>(entry.model.get());
}

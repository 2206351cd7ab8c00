#pragma once
// The "Modifiers" list: the channels of the loaded definition that modify a
// map, in the definition's channel order. The channels belong to the
// definition; once it is gone the list is empty.
//
// GUI thread only, like the other object lists.

#include "app/base/browser/MetaObjectListModel.h"

#include <vector>

namespace vorncom {
class Parameter;
class Vyn;
}  // namespace vorncom

// Whether the channel is a modifier channel (it names a map it modifies).
bool isModifierChannel(const vorncom::Parameter& channel);

class ModifierParameterModel : public AbstractVynObjectModel {
public:
    explicit ModifierParameterModel(vorncom::Vyn* definition);

    void rebuild(vorncom::Vyn* definition);
    void definitionChanged(vorncom::Vyn* definition) override { rebuild(definition); }

    int objectCount() const override;
    vorncom::MetaObject* objectAt(int index) const override;
    vorncom::MetaObject* objectByName(const vorn::String& text) const override;
    int indexOfName(const vorn::String& text) const override;
    int indexOf(const vorncom::MetaObject* object) const override;

private:
    std::vector<vorncom::Parameter*> m_channels;
};

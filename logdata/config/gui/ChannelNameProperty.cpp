/*
 * Makes the picker that edits a channel name property and joins the two, so that a choice in one
 * shows in the other.
 */
#include "logdata/config/gui/ChannelNameProperty.h"

#include "framework/core/GuardedPtr.h"
#include "logdata/config/gui/ChannelPicker.h"

#include <wx/window.h>

namespace yev {

wxWindow* ChannelPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    auto* property = dynamic_cast<ChannelNameProperty*>(request.property);
    if (!property || !request.parent) return nullptr;
    auto* picker = new ChannelPicker(request.parent, pickerFlags);
    picker->setLogContext(context);
    if (request.showValue)
        picker->selectChannel(property->value());
    else
        picker->setMultiple(true);
    // The picker can outlive the property; a choice made after that finds the guard empty and does
    // nothing.
    vorn::GuardedPtr<vorn::Property> alive(property);
    // The way back uses selectChannel, which raises no signal, so a change does not circle between
    // the two.
    picker->channelChanged.connect(
        [alive](vorn::String name) {
            if (auto* p = dynamic_cast<ChannelNameProperty*>(alive.get())) p->setTypedValue(name);
        },
        picker);
    // Ends with the picker: the connection is tracked by it.
    property->valueChanged.connect([picker](const ChannelName& name) { picker->selectChannel(name); }, picker);
    return picker;
}

}  // namespace yev

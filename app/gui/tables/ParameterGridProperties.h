#pragma once
// The properties of the channel grid's selection: the category "Selected
// Channel" (one row) or "Selected Channels" (several), key "selected",
// holding the row's channel (one row only), its update rate, its limits and
// its decimal places. None of them is written to layouts: they describe
// the selected rows, not the view. With no row selected nothing is added.
//
// GUI thread only.

#include "app/base/graphs/DisplayModes.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"

class ParameterGridPanel;

namespace vorn {
class PropertyModel;
}

// The "Limits" property's value is the panel itself: it always shows
// "{limits}", and two values are equal when they name the same panel.
struct ParameterGridLimitsPolicy : vorn::PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    vorn::String toText(const vorn::GuardedPtr<ParameterGridPanel>& panel) const;
    bool parseText(const vorn::String&, vorn::GuardedPtr<ParameterGridPanel>&) const { return false; }
    vorn::Variant toVariant(const vorn::GuardedPtr<ParameterGridPanel>& panel) const {
        return vorn::Variant(toText(panel));
    }
    bool fromVariant(const vorn::Variant&, vorn::GuardedPtr<ParameterGridPanel>&) const { return false; }
    static bool sameValue(const vorn::GuardedPtr<ParameterGridPanel>& a, const vorn::GuardedPtr<ParameterGridPanel>& b) {
        return a.get() == b.get();
    }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }
};

// "Decimal Places": a value by its name ("Auto", "0" to "8", the empty text
// for any other value); a name read back without regard to case, a number
// as that number, anything else as "Auto".
vorn::String decimalPlacesText(vorn::DecimalPlaces places);
vorn::DecimalPlaces decimalPlacesFromText(const vorn::String& text);

// The "Channel" property edits in the program's object selector once one
// is installed (ObjectSelectorControl.h), else as a channel's name in a
// text field.
void defineParameterGridSelectionProperties(ParameterGridPanel& panel, vorn::PropertyModel& model);

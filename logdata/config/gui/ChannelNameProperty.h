#pragma once
// Properties whose value is a channel name, edited in a property grid with
// the channel picker over the channels of a log context.

#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"
#include "logdata/config/ChannelSettings.h"

class wxWindow;

namespace yev {

class LogContext;

struct ChannelPropertyPolicy : vorn::StringPropertyPolicy {
    ChannelPropertyPolicy() = default;
    ChannelPropertyPolicy(LogContext* context, int pickerFlags) : context(context), pickerFlags(pickerFlags) {}

    // A channel picker on the request's parent, joined both ways to the
    // property; owned by the parent.
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;

    // Not owned; the editors offer its channels.
    LogContext* context = nullptr;
    // The flags the picker is made with (ChannelPicker::Flags).
    int pickerFlags = 0;
};

// The kind that field-bound channel names make (PropertyFactory::createField).
using ChannelNameProperty = vorn::PropertyBase2<vorn::IntToType<1>, const ChannelName&, ChannelPropertyPolicy>;

}  // namespace yev

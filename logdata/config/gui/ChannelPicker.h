#pragma once
// A choice of one channel of a log context: the names of every channel of
// its open logs, sorted, each once.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ComboBox.h"

#include <wx/window.h>

namespace yev {

class LogContext;

class ChannelPicker : public vorn::gui::wx::ComboBox {
public:
    explicit ChannelPicker(wxWindow* parent);

    // Lists the context's channels again, keeping the selected name when
    // it is still there; null empties the list.
    void attach(LogContext* context);
    vorn::String selectedChannel() const;
    // A name no log has is kept as the text, so it is stored back unchanged.
    void selectChannel(const vorn::String& name);

    vorn::Signal<vorn::String> channelSelected;

private:
    LogContext* m_context = nullptr;
};

}  // namespace yev

#pragma once
// The choice of a log channel by name: an edit field that suggests the
// channels of the log context as the user types, a browse button that opens
// the channel selection dialog, and optionally a properties button. Takes
// drops of dragged channel names.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/config/gui/ChannelPickerModel.h"

#include <wx/window.h>

#include <memory>
#include <vector>

class wxButton;
class wxMouseEvent;

namespace vorn::gui::wx {
class AutoCompleteHandler;
class TextEdit;
}  // namespace vorn::gui::wx

namespace yev {

class ChannelSelectionDialog;
class LogContext;

class ChannelPicker : public vorn::gui::wx::Panel {
public:
    enum Flags {
        PropertiesIcon = 1,    // a properties button with the properties image
        PropertiesLabel = 2,   // a properties button labelled "Properties"
        NoNone = 4,            // neither an empty row nor a "none" choice
    };

    explicit ChannelPicker(wxWindow* parent, int flags = 0);
    ~ChannelPicker() override;

    void setLogContext(LogContext* context);
    LogContext* logContext() const { return m_context; }
    // Stores, signals and shows a name that differs from the current one.
    void setChannel(const vorn::String& name);
    const vorn::String& channel() const { return m_channel; }
    // The edit field shows "{Multiple}" while it stands for several values.
    void setMultiple(bool on);
    void setMultipleSelection(bool on) { m_multipleSelection = on; }
    bool multipleSelection() const { return m_multipleSelection; }
    bool allowsNone() const { return m_allowNone; }

    // The older calls of the configuration pages: attach is setLogContext;
    // selectChannel shows a name without raising the signal, as loading a
    // record into a page must not count as an edit.
    void attach(LogContext* context) { setLogContext(context); }
    void selectChannel(const vorn::String& name);
    vorn::String selectedChannel() const { return m_channel; }

    // Opens the selection dialog modally over the picker (the browse button).
    void browse();

    vorn::gui::wx::TextEdit* edit() const { return m_edit; }
    wxButton* browseButton() const { return m_browse; }
    wxButton* propertiesButton() const { return m_properties; }
    vorn::gui::wx::AutoCompleteHandler* completion() const { return m_completion.get(); }
    const ChannelPickerModel& model() const { return m_model; }
    ChannelSelectionDialog* openDialog() const { return m_dialog.get(); }

    // The chosen name; channelSelected is the same signal under the older name.
    vorn::Signal<vorn::String> channelChanged;
    vorn::Signal<vorn::String>& channelSelected = channelChanged;
    vorn::Signal<const std::vector<vorn::String>&> channelsSelected;
    // The properties button: the host opens the channel properties for them.
    vorn::Signal<const std::vector<vorn::String>&> propertiesRequested;

private:
    void onTyped();
    void onChosen(const vorn::ModelIndex& index);
    void onWheel(wxMouseEvent& event);
    void showName(const vorn::String& name);

    vorn::gui::wx::TextEdit* m_edit = nullptr;
    wxButton* m_browse = nullptr;
    wxButton* m_properties = nullptr;
    ChannelPickerModel m_model;
    std::unique_ptr<vorn::gui::wx::AutoCompleteHandler> m_completion;
    bool m_multipleSelection = false;
    bool m_allowNone = true;
    bool m_showing = false;
    int m_wheelRemainder = 0;
    LogContext* m_context = nullptr;
    vorn::String m_channel;
    vorn::GuardedPtr<ChannelSelectionDialog> m_dialog;
};

}  // namespace yev

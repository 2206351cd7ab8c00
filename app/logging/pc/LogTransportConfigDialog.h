#pragma once
// "Configure Log Playback": the modeless dialog in which the user edits the
// channel mappings of the played log. The transport panel opens it, keeps
// only a weak pointer to it and refreshes it while it exists.

#include "app/logging/pc/base/LogChannelMappings.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn {

class LogChannelMappingPanel;
class LogTransportPanel;

namespace gui::wx {
class Button;
class TabControl;
}  // namespace gui::wx

class LogTransportConfigDialog : public gui::wx::CustomDialog {
public:
    explicit LogTransportConfigDialog(LogTransportPanel* transport);
    ~LogTransportConfigDialog() override;

    void setMappings(const LogChannelMappings& mappings);
    // After a close of the log: the mapping rows go.
    void refresh();
    // After a log has loaded: rows for its channels.
    void reloadPages();
    // Checks the mappings (the duplicate warning shown here), acknowledges
    // them and closes.
    void accept() override;

    LogChannelMappingPanel* mappingsPage() const { return m_mappingsPage; }
    gui::wx::TabControl* tabs() const { return m_tabs; }
    gui::wx::Button* paletteButton() const { return m_paletteButton; }
    gui::wx::Button* okButton() const { return m_okButton; }

private:
    LogTransportPanel* m_transport;
    gui::wx::TabControl* m_tabs = nullptr;
    LogChannelMappingPanel* m_mappingsPage = nullptr;
    gui::wx::Button* m_paletteButton = nullptr;
    gui::wx::Button* m_okButton = nullptr;
};

}  // namespace vorn

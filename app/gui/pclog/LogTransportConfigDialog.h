#pragma once
// "Configure Log Playback": the modeless dialog in which the user arranges
// the lanes and traces of the played log, edits its channel mappings and
// sets its log view's options. The transport panel opens it, keeps
// only a weak pointer to it and refreshes it while it exists.

#include "app/base/pclog/LogChannelMappings.h"
#include "framework/gui/shell/Dialog.h"

namespace yev {
class LogLaneConfigPanel;
class LogViewOptionsPanel;
}  // namespace yev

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

    yev::LogLaneConfigPanel* lanesPage() const { return m_lanesPage; }
    LogChannelMappingPanel* mappingsPage() const { return m_mappingsPage; }
    yev::LogViewOptionsPanel* optionsPage() const { return m_optionsPage; }
    gui::wx::TabControl* tabs() const { return m_tabs; }
    gui::wx::Button* paletteButton() const { return m_paletteButton; }
    gui::wx::Button* okButton() const { return m_okButton; }

private:
    // Grows the dialog by what its widest and tallest page lacks.
    void growToShowPages();

    LogTransportPanel* m_transport;
    gui::wx::TabControl* m_tabs = nullptr;
    yev::LogLaneConfigPanel* m_lanesPage = nullptr;
    LogChannelMappingPanel* m_mappingsPage = nullptr;
    yev::LogViewOptionsPanel* m_optionsPage = nullptr;
    gui::wx::Button* m_paletteButton = nullptr;
    gui::wx::Button* m_okButton = nullptr;
    int m_regrowths = 0;
};

}  // namespace vorn

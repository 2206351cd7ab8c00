#pragma once
// The channel mappings page of the playback configuration dialog: one row
// per channel of the played log (repeated names once), with the linked ECU
// channel, the multiplier and the offset, and buttons that set the
// defaults, clear the links and load or save a ".vxcs" mappings file.
// Every edit goes back to the transport panel's playback handler.

#include "app/base/pclog/LogChannelMappings.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <vector>

namespace vorn {

class LogTransportPanel;

namespace gui::wx {
class Button;
class ModelGridAuto;
}  // namespace gui::wx

class LogChannelMappingPanel : public gui::wx::Panel {
public:
    struct Channel {
        String name;
        LogChannelMapping mapping;
    };
    struct ChannelTraits : FieldTraits<ChannelTraits, Channel> {
        ChannelTraits();
    };
    using ChannelModel = DequeModel<Channel, ChannelTraits>;

    LogChannelMappingPanel(wxWindow* parent, LogTransportPanel* transport);
    ~LogChannelMappingPanel() override;

    // Rows for the current log, each with the last mapping of the list
    // whose source is the row's channel.
    void setMappings(const LogChannelMappings& mappings);
    LogChannelMappings mappings() const;
    // Rows for the current log with unlinked mappings.
    void reload();
    void removeRows();

    // ---- edits of a row (the grid's editors end here) ----
    // An empty name unlinks; an unknown one is refused.
    bool setLinked(int row, const String& channelName);
    // False for text that is not a number; the value stays then.
    bool setMultiplier(int row, const String& text);
    bool setOffset(int row, const String& text);

    // ---- the buttons ----
    void setDefaults();
    void clearMappings();
    void loadFile(const String& path);
    void saveFile(const String& path);
    void chooseAndLoad();
    void chooseAndSave();

    ChannelModel& model() { return m_model; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    gui::wx::Button* resetButton() const { return m_reset; }
    gui::wx::Button* clearButton() const { return m_clear; }
    gui::wx::Button* loadButton() const { return m_load; }
    gui::wx::Button* saveButton() const { return m_save; }

private:
    void rowsEdited();
    String dialogFolder() const;

    LogTransportPanel* m_transport;
    ChannelModel m_model;
    LogChannelMappings m_kept;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    gui::wx::Button* m_reset = nullptr;
    gui::wx::Button* m_clear = nullptr;
    gui::wx::Button* m_load = nullptr;
    gui::wx::Button* m_save = nullptr;
};

}  // namespace vorn

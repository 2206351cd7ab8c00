#pragma once
// The channel names of every open log as one list model, with what the user
// set for each name. A setting made for a name reaches every channel of that
// name in every open log: interpolation, zero offset and units are written
// into the channels whenever they change and whenever logs open or close;
// colours, limits, alarms and decimal places are read from here by the
// views. Column 0 is the name with its units; one further column per active
// layer shows the value at that layer's cursor.

#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/services/units/Units.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogEvents.h"

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace yev {

class Layers;
class LogChannel;
class LogChannelInfo;
class LogFileSource;
class Palette;

// No columns of its own: the model answers its cells itself.
struct ChannelTraits : vorn::FieldTraits<ChannelTraits, ChannelName> {};

class ChannelsModel : public vorn::RandomAccessModel<ChannelName, std::deque<ChannelName>, ChannelTraits>,
                      public vorn::EventHandler<events::LogLoaded>,
                      public vorn::EventHandler<events::LogClosed>,
                      public vorn::EventHandler<events::LimitsChanged>,
                      public vorn::EventHandler<events::CursorData>,
                      public vorn::EventHandler<events::LayerConfigChanged>,
                      public vorn::EventHandler<events::LayersChanged>,
                      public vorn::EventHandler<events::ChannelsChanged> {
public:
    // What the model reads of its log context; without the files every
    // operation that needs them does nothing.
    struct Context {
        LogFileSource* files = nullptr;
        Layers* layers = nullptr;
        const Palette* palette = nullptr;
        std::shared_ptr<const vorn::units::UnitsModel> units;
    };

    ChannelsModel();
    explicit ChannelsModel(Context context);
    ~ChannelsModel() override;

    // ---- the model ----
    int columnCount(const vorn::ModelIndex&) const override { return int(m_cursorTables.size()) + 1; }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex&) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    bool setData(const vorn::ModelIndex&, int, const vorn::Variant&) override { return false; }
    uint32_t flags(const vorn::ModelIndex& index) const override {
        return isValid(index) ? uint32_t(vorn::ItemSelectable | vorn::ItemEnabled) : 0u;
    }

    // ---- settings by name ----
    ChannelSettings& settings(const ChannelName& name) { return m_table.settings(name); }
    const ChannelSettingsTable& table() const { return m_table; }
    void setColour(const ChannelName& name, const vorn::SmartColour& colour);
    void setUseGlobalColour(const ChannelName& name, bool on);
    void setGlobalColourOnAll(bool on);
    bool globalColourOnAll() const { return m_table.globalColourOnAll(); }
    // The record, and whether the name is drawn in the global colour.
    std::pair<ChannelSettings*, bool> colourChoice(const ChannelName& name);
    void setAlarmLimits(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum);
    void setViewRange(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum);
    void setDecimalPlaces(const ChannelName& name, int32_t places);
    // -1 automatic; 0 without files.
    int32_t storedDecimalPlaces(const ChannelName& name);
    // The stored places, else the automatic ones of the channel in the first
    // active layer's file; 0 when there is none.
    int32_t decimalPlaces(const ChannelName& name);
    void setInterpolation(const ChannelName& name, Interpolation value);
    void setZeroOffset(const ChannelName& name, bool on);
    void setGlobalZeroOffset(bool on);
    bool globalZeroOffset() const { return m_table.globalZeroOffset(); }
    void setDisplayUnits(LogChannel& channel, const vorn::units::UnitID& units);
    void setBaseUnits(LogChannel& channel, const vorn::units::UnitID& units);
    vorn::String unitsText(const ChannelName& name);
    // The units model the context handed in; null when it gave none.
    const std::shared_ptr<const vorn::units::UnitsModel>& unitsModel() const { return m_context.units; }
    // "name [units]", or the name alone without a units text.
    vorn::String nameWithUnits(const ChannelName& name);

    // ---- rows and values ----
    const ChannelName* findRow(const ChannelName& name) const;
    vorn::ModelIndex indexOf(const ChannelName& name) const;
    const ChannelName* rowName(const vorn::ModelIndex& index) const;
    // The first active layer's file first, then the other layers', then the
    // other open files.
    LogChannelPtr findChannel(const ChannelName& name) const;
    // 0 without a table or an entry, or when the entry is of the channel's
    // earlier data.
    double cursorValue(const ChannelName& name, uint32_t layer) const;
    // Empty without such a layer or its file; "-" without a value, and for
    // a value of the channel's earlier data.
    vorn::String cursorValueText(const ChannelName& name, uint32_t layer);

    // ---- recomputation ----
    void rebuild();
    void recomputeLimits(const std::vector<ChannelName>& names);
    void recomputeAllLimits();
    void reapplyUnits();
    void refreshCursorValues();

    // ---- events ----
    void handle(const events::LogLoaded&) override { rebuild(); }
    void handle(const events::LogClosed&) override { rebuild(); }
    void handle(const events::LimitsChanged&) override { recomputeAllLimits(); }
    void handle(const events::CursorData&) override { refreshCursorValues(); }
    void handle(const events::LayerConfigChanged&) override { rebuild(); }
    void handle(const events::LayersChanged&) override { rebuild(); }
    // A log's channel set changed after its load (a math channel defined,
    // redefined or dropped, a channel found later): rebuilt when the
    // channels, their names or their enabled flags differ from the last
    // rebuild, so the announcement that follows every load costs no rebuild.
    void handle(const events::ChannelsChanged&) override;

    vorn::Signal<> cursorValuesChanged;
    vorn::Signal<> layersChanged;
    vorn::Signal<> unitsChanged;
    vorn::Signal<const ChannelName&, const ChannelName&> channelRenamed;
    // The table's, emitted by the setters.
    vorn::Signal<>& propertiesChanged;
    vorn::Signal<>& alarmsChanged;
    vorn::Signal<const ChannelName&>& interpolationChanged;
    vorn::Signal<bool>& globalColourChanged;

private:
    // By name: a log of tens of thousands of channels looks every one up
    // at each cursor move and each cell drawn.
    using CursorTable = std::unordered_map<ChannelName, LogCursorEntry>;
    // One channel of an open file with its information and its name's
    // record, looked up once per pass.
    struct ChannelEntry {
        LogFile* file;
        LogChannel* channel;
        LogChannelInfoPtr info;
        ChannelSettings* settings;
    };
    std::vector<ChannelEntry> collectChannels();
    // What a rebuild lists from: each channel with its name and enabled flag.
    struct ListedChannel {
        const LogChannel* channel;
        ChannelName name;
        bool enabled;
        friend bool operator==(const ListedChannel&, const ListedChannel&) = default;
    };
    static std::vector<ListedChannel> listedChannels(const std::vector<ChannelEntry>& channels);

    // Every channel of every open, loaded file, in the files' order.
    template <class Visit>
    void forEachChannel(Visit visit) const;
    void applyInterpolation(LogChannel& channel, const LogChannelInfo& info, const ChannelSettings& s);
    void applyZeroOffset(LogChannel& channel, const LogChannelInfo& info, const ChannelSettings& s);
    void applyUnits(LogChannel& channel, const LogChannelInfo& before, ChannelSettings& s);
    void combineUnits(const std::vector<ChannelEntry>& channels);
    vorn::units::UnitID normalised(const vorn::units::UnitID& units) const;
    const LogCursorEntry* cursorEntry(const ChannelName& name, uint32_t layer) const;
    // The entry, unless it holds a value of the channel's earlier data; the
    // file's channel of that name goes into channel.
    const LogCursorEntry* currentCursorEntry(LogFile& file, const ChannelName& name, uint32_t layer,
                                             LogChannelPtr& channel) const;
    LogFile* layerFile(uint32_t layer) const;

    Context m_context;
    ChannelSettingsTable m_table;
    std::vector<CursorTable> m_cursorTables;
    std::map<const LogChannel*, ChannelName> m_knownNames;
    std::vector<ListedChannel> m_listed;
};

}  // namespace yev

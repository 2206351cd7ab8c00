#pragma once
// The model of the channel grid: a list of channel entries, each with its
// channel (or the name it had when the channel is missing), update rate,
// decimal places, live value and observed extremes, limits, waveform and
// formula, and its live-data subscription on the session's ECU comms. With
// expandable min/max every channel row has two child rows, "minimum" and
// "maximum". The rules of the grid's rate and decimal-place choices and of
// its layout (clamping, the old title) are here too. GUI thread only.

#include "app/base/browser/MetaObjectID.h"
#include "app/base/tables/ChannelWaveform.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/base/tables/ParameterLimits.h"
#include "app/base/tables/VynItemGridModel.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Parameter.h"

#include <functional>
#include <memory>
#include <vector>

class ObjectModelSession;

// "0 (Fastest)" ... "7 (Slowest)"; empty outside 0 to 7.
vorn::String channelRateText(int rate);
constexpr int kChannelRateCount = 8;
constexpr int kDefaultChannelRate = 3;
// The one value all share, else -1 (also for none).
int commonValueOf(const std::vector<int>& values);
// Decimal places as a layout may hold them, into -1 .. 8.
int clampDecimalPlaces(int dp);
// The title a loaded channel grid gets: "Channels" for the old default
// "Parameters" when the layout asked for the upgrade, else unchanged.
vorn::String upgradedChannelGridTitle(const vorn::String& title, bool needsUpgrade);

class ParamEntry : public ParamEntryBase {
public:
    TMetaObjectID<vorncom::Parameter> channel;
    int rate = kDefaultChannelRate;
    // -1: the channel's own.
    int decimalPlaces = -1;
    vorncom::Var value, observedMinimum, observedMaximum;
    ParamLimits limits;
    bool expanded = false;
    ChannelWaveform wave;

    // ---- live data ----
    bool watching = false;
    bool subscribed = false;
    vorncom::DataListener listener;
    std::shared_ptr<vorncom::DataListenerCallback> callback;
    int subscriptions = 0;

    vorncom::Parameter* parameter() const { return channel.object(); }
    vorn::String name() const;

    // ---- the limits a gauge keeps ----
    // The parts of the limits the entry has (LimitsSections bits).
    int capabilities = kLimitsAll;
    // Nothing for the same key and object; otherwise takes the identity and
    // refills every end that is off from the object's own limits (ends that
    // are on keep the user's values).
    void setObjectId(const TMetaObjectID<vorncom::Parameter>& id, vorncom::ICalibration* calibration);
    void setObject(vorncom::Parameter* object, vorncom::ICalibration* calibration);
    // 1 below an enabled low alarm end, 2 above an enabled high one, else
    // 0; a value on a limit is not in alarm.
    int alarmState(const vorncom::Var& value) const;
    // The element "limits": "alarm_range" (capability 4) and "view_range"
    // (capability 2, with "center_zero" under capability 1), each with
    // "min" and "max" ends carrying "enabled", "value_t" and "value". An
    // end read without "value_t" holds a 64-bit real.
    void serializeLimits(vorn::Archive& archive);
    // The value formatted with the entry's decimal places (the channel's own
    // conversion at -1); empty for an undefined value.
    vorn::String format(const vorncom::Var& v, vorncom::ICalibration* calibration) const;
    // Takes a new live value; whether anything shown changed.
    bool takeValue(const vorncom::Var& v);
    void clearCachedTexts() {
        cachedValueText.clear();
        cachedExtremesText.clear();
    }

    mutable vorn::String cachedValueText, cachedExtremesText;
};

class ParameterGridModel : public VynItemGridModel {
public:
    explicit ParameterGridModel(bool freezable = true);
    ~ParameterGridModel() override;

    // The session whose definition resolves the entries and whose ECU
    // carries the live data. Resubscribes every watching entry.
    void setSession(ObjectModelSession* session);
    ObjectModelSession* session() const { return m_session; }

    int entryCount() const { return int(m_entries.size()); }
    ParamEntry* entry(int row) const;
    std::vector<ParamEntry*> entries() const;

    // Replaces the channel of a row, appends (row -1 or past the end) or,
    // with null, removes the row.
    void setChannelAt(int row, vorncom::Parameter* channel);
    void addChannels(const std::vector<vorncom::Parameter*>& channels);
    // Every row replaced by one per channel, in order; an unresolved
    // channel keeps its row and its key, and receives nothing.
    void setChannels(const std::vector<TMetaObjectID<vorncom::Parameter>>& channels);
    // The rows listening to the ECU's comms now.
    int subscribedCount() const;
    // Nothing outside the list or for the present rate; otherwise the
    // entry takes it, resubscribes, the row is reported changed and the
    // layout marked modified.
    void setRowRate(int row, int rate);
    void setRowDecimalPlaces(int row, int dp);
    void setFreezable(bool on) { m_freezable = on; }
    bool isFreezable() const { return m_freezable; }
    void setExpandableMinMax(bool on);
    bool isExpandableMinMax() const { return m_expandable; }
    bool isRowExpanded(int row) const;
    void setRowExpanded(int row, bool on);
    // Watches on (subscribes entries not yet watching) or off.
    void setLiveWatch(bool on);
    bool isLoading() const { return m_loading; }

    // Called when a change of the model modifies the layout.
    std::function<void()> layoutModified;
    // The hold mode (1 minimum, 2 maximum, else live); empty: the
    // process-wide one (HoldModeHandler).
    std::function<int()> holdMode;

    // Hands a block of live data to the entries it covers (the comms call
    // this through each entry's listener).
    // timeUs is when the block was read (0: not known).
    void deliver(ParamEntry& entry, const uint8_t* bytes, uint32_t size, uint64_t timeUs = 0);

    // ---- VynItemGridModel ----
    int objectRowCount() const override { return m_loading ? 0 : int(m_entries.size()); }
    vorncom::MetaObject* objectAt(int row) const override;
    void setObjectAt(int row, vorncom::MetaObject* object) override;
    void insertObjectRows(int row, int count) override;
    vorn::String rememberedName(int row) const override;
    void insertItemBefore(int row) override;
    void serializeObjects(vorn::Archive& archive) override;
    void commsStatusChanged() override;
    vorn::String kindText(int row, int columnId) const override;
    void removeObjectRows(std::vector<int> rows) override;
    void setObjectList(const std::vector<vorncom::MetaObject*>& objects) override;

    // ---- vorn::Model (child rows) ----
    int rowCount(const vorn::ModelIndex& parent) const override;
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override;
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override;
    bool hasChildren(const vorn::ModelIndex& index) const override;
    bool mayHaveChildren(const vorn::ModelIndex& index) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    uint32_t flags(const vorn::ModelIndex& index) const override;
    bool isExpanded(const vorn::ModelIndex& index) const override;
    void setExpanded(const vorn::ModelIndex& index, bool expanded) override;

    // The entry row of a child index, -1 for a top-level one.
    static int parentRowOf(const vorn::ModelIndex& index);

protected:
    void onObjectsChanged(const std::vector<vorncom::MetaObject*>& objects) override;
    // Each live value of a row as it arrives, decoded to the channel's real
    // value, with the time it was read (microseconds, never 0).
    virtual void valueReceived(int row, vorncom::Parameter* channel, const vorncom::Var& value, uint64_t timeUs) {}

private:
    std::vector<vorn::SignalConnection> m_holdConnections;
    void subscribe(ParamEntry& entry);
    void unsubscribe(ParamEntry& entry);
    void unsubscribeAll();
    void resubscribeAll();
    vorncom::Ecu* liveEcu() const;
    void resolve(ParamEntry& entry);

    std::vector<vorn::RefCountedGuardedPtr<ParamEntry>> m_entries;
    ObjectModelSession* m_session = nullptr;
    bool m_freezable = true;
    bool m_expandable = false;
    bool m_loading = false;
    bool m_live = false;
};

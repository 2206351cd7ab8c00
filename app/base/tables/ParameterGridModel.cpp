/*
 * Keeps the rows of the channel grid, feeds them live ECU data and answers the view's questions
 * about their text, children and flags. A row that is watching and has a resolved channel
 * registers a listener through subscribe; its callback leads to deliver, which decodes the bytes,
 * tells valueReceived and lets takeValue update the value and the observed extremes that text and
 * kindText later format. Edits of the list share one order: unsubscribeAll, change m_entries,
 * resubscribeAll, listWasChanged. Listeners must go first because removing one needs the entry
 * that holds it and the session whose comms carry it.
 */
#include "app/base/tables/ParameterGridModel.h"

#include "app/base/tables/ParameterGridChoices.h"

#include "app/base/tables/HoldMode.h"

#include "app/base/browser/ObjectModelSession.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <chrono>

using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

// The bare digits 4 to 6 carry no words, so they skip translation.
String channelRateText(int rate) {
    switch (rate) {
    case 0: return vorn::tr("0 (Fastest)");
    case 1: return vorn::tr("1 (Half Speed)");
    case 2: return vorn::tr("2 (Quarter Speed)");
    case 3: return vorn::tr("3 (Default)");
    case 4: return String(L"4");
    case 5: return String(L"5");
    case 6: return String(L"6");
    case 7: return vorn::tr("7 (Slowest)");
    default: return String();
    }
}

// Compares each value with the first: {3, 3} gives 3 and {3, 5} gives -1. Where -1 is itself a
// legal value, as for decimal places, a shared -1 and a mixed set give the same answer.
int commonValueOf(const std::vector<int>& values) {
    if (values.empty()) return -1;
    for (int v : values)
        if (v != values.front()) return -1;
    return values.front();
}

// -1 stays as the mark for the channel's own format, so 0 is the lowest real count of decimals; 12
// becomes 8 and -5 becomes -1.
int clampDecimalPlaces(int dp) { return std::clamp(dp, -1, 8); }

// The old title is compared in its translated form, so a title the user typed stays as it is
// unless it equals that text.
String upgradedChannelGridTitle(const String& title, bool needsUpgrade) {
    if (needsUpgrade && title == vorn::tr("Parameters")) return vorn::tr("Channels");
    return title;
}

// ---- ParamEntry -------------------------------------------------------------------------------------------------

void ParamEntry::setObject(vorncom::Parameter* object, vorncom::ICalibration* calibration) {
    // Builds the identity from the object and leaves the comparison and the refill of the limits
    // to setObjectId.
    setObjectId(TMetaObjectID<vorncom::Parameter>(object), calibration);
}

void ParamEntry::setObjectId(const TMetaObjectID<vorncom::Parameter>& id, vorncom::ICalibration* calibration) {
    if (id == channel && (!channel.object() || channel.object() == id.object())) return;
    channel = id;
    // The cached texts belong to the previous channel and must go even when the new one has no
    // object.
    clearCachedTexts();
    vorncom::Parameter* object = channel.object();
    // Without an object there are no limits to ask for, so every end keeps the value it had.
    if (!object) return;
    Var low, high;
    object->realLimits(&low, &high, vorncom::SiteIndex::empty(), 0, calibration);
    // Both low ends take the same lower limit and both high ends the same upper one. Only the
    // value is filled in; enabled stays off, so alarmState goes on ignoring a disabled alarm end.
    for (LimitValue* end : {&limits.alarmMinimum, &limits.viewMinimum})
        if (!end->enabled) end->value = low;
    for (LimitValue* end : {&limits.alarmMaximum, &limits.viewMaximum})
        if (!end->enabled) end->value = high;
}

// Both comparisons are strict and the low end is tested first. With alarms enabled at 10 and 90, a
// value of 9.9 gives 1, 10 and 90 give 0, and 91 gives 2. An end that is enabled but has no value
// takes no part.
int ParamEntry::alarmState(const Var& value) const {
    if (value.isUndefined()) return 0;
    if (limits.alarmMinimum.enabled && limits.alarmMinimum.value.isDefined() && value < limits.alarmMinimum.value)
        return 1;
    if (limits.alarmMaximum.enabled && limits.alarmMaximum.value.isDefined() && value > limits.alarmMaximum.value)
        return 2;
    return 0;
}

namespace {

// Finds the code by trying all 256 and comparing names, so it follows whatever dataTypeName
// writes. The name "error" is refused even if a code carries it; it and unknown names give
// kTypeUndefined.
vorncom::DataType dataTypeOfName(const String& name) {
    for (int code = 0; code < 256; ++code) {
        const auto type = static_cast<vorncom::DataType>(code);
        if (name == String(vorncom::dataTypeName(type)) && name != String("error")) return type;
    }
    return vorncom::kTypeUndefined;
}

// Reads or writes one end with the same calls, the archive's direction deciding which. The type
// travels beside the text so that loading can rebuild a value of the same type.
void serializeLimitEnd(vorn::Archive& archive, const wchar_t* name, LimitValue& end) {
    vorn::ArchiveElement element(archive, name);
    if (!element) return;
    vorn::archiveBoolAttribute(archive, L"enabled", end.enabled);
    // An undefined value is written as two empty strings, which loading turns back into an
    // undefined value.
    const bool write = !archive.isLoading() && end.value.isDefined();
    String typeName = write ? String(vorncom::dataTypeName(end.value.type())) : String();
    String text = write ? end.value.toString() : String();
    vorn::archiveStringAttribute(archive, L"value_t", typeName);
    vorn::archiveStringAttribute(archive, L"value", text);
    if (!archive.isLoading()) return;
    // Empty text clears the end instead of being parsed; enabled keeps what was just read.
    if (text.isEmpty()) {
        end.value = Var();
        return;
    }
    // A missing type name means a double, while an unknown one gives kTypeUndefined. In that case,
    // or when the text does not parse as its type, ok stays false and Var::parse works from the
    // text alone.
    const vorncom::DataType type = typeName.isEmpty() ? vorncom::kTypeDouble : dataTypeOfName(typeName);
    bool ok = false;
    const Var parsed = type == vorncom::kTypeUndefined ? Var() : Var::parseAs(text, type, &ok);
    end.value = ok ? parsed : Var::parse(text);
}

void serializeLimitRange(vorn::Archive& archive, LimitValue& low, LimitValue& high) {
    serializeLimitEnd(archive, L"min", low);
    serializeLimitEnd(archive, L"max", high);
}

}  // namespace

// A range the entry has no capability for is neither written nor read, so on loading its limits
// keep their present values. The nested elements must stay open while their ends are handled,
// which is why each is a named local.
void ParamEntry::serializeLimits(vorn::Archive& archive) {
    vorn::ArchiveElement element(archive, L"limits");
    if (!element) return;
    if (capabilities & kLimitsAlarmRange) {
        vorn::ArchiveElement alarm(archive, L"alarm_range");
        if (alarm) serializeLimitRange(archive, limits.alarmMinimum, limits.alarmMaximum);
    }
    if (capabilities & kLimitsViewRange) {
        vorn::ArchiveElement view(archive, L"view_range");
        if (view) {
            // Needs both the view-range and the zero-at-center bits, since the attribute sits on
            // the view_range element.
            if (capabilities & kLimitsZeroAtCenter) vorn::archiveBoolAttribute(archive, L"center_zero", limits.zeroAtCenter);
            serializeLimitRange(archive, limits.viewMinimum, limits.viewMaximum);
        }
    }
}

// Falls back to the name in the key, so a row whose channel is not in the definition can still be
// labelled.
String ParamEntry::name() const {
    if (vorncom::Parameter* p = parameter()) return p->name();
    return channel.key().name;
}

String ParamEntry::format(const Var& v, vorncom::ICalibration* calibration) const {
    if (v.isUndefined()) return String();
    // A count of 0 or more formats the number directly and bypasses the channel's own conversion:
    // with 2, 3.14159 shows as 3.14. At -1 the channel converts the value, or the plain text is
    // used when there is no channel.
    if (decimalPlaces >= 0) return v.format('f', decimalPlaces);
    vorncom::Parameter* p = parameter();
    if (!p) return v.toString();
    String out;
    p->realToText(out, v, vorncom::SiteIndex::empty(), 0, calibration);
    return out;
}

// The first defined value sets the value and both extremes. After 5, 3, 4 the value is 4 with
// extremes 3 and 5; a second 4 changes nothing and returns false, which spares the caller a
// redraw. Undefined values are ignored, so they never erase the last reading.
bool ParamEntry::takeValue(const Var& v) {
    if (v.isUndefined()) return false;
    bool changed = false;
    if (value.isUndefined() || value != v) {
        value = v;
        changed = true;
    }
    if (observedMinimum.isUndefined() || v < observedMinimum) {
        observedMinimum = v;
        changed = true;
    }
    if (observedMaximum.isUndefined() || v > observedMaximum) {
        observedMaximum = v;
        changed = true;
    }
    if (changed) clearCachedTexts();
    return changed;
}

// ---- child rows -------------------------------------------------------------------------------------------------

namespace {

// Marks an index as a child row and carries the row of its parent entry. index() creates a new
// node on each call, so equality goes by parentRow and not by address; otherwise two indexes of
// the same child would differ.
class ChildNode : public vorn::ModelPrivate {
public:
    explicit ChildNode(int parentRow) : parentRow(parentRow) {}
    bool equals(const vorn::ModelPrivate* other) const override {
        auto* o = dynamic_cast<const ChildNode*>(other);
        return o && o->parentRow == parentRow;
    }
    int parentRow;
};

}  // namespace

int ParameterGridModel::parentRowOf(const ModelIndex& index) {
    // A top-level index has no node, and the cast of a null pointer is null, so it gives -1.
    auto* node = dynamic_cast<const ChildNode*>(index.privateNode());
    return node ? node->parentRow : -1;
}

// ---- ParameterGridModel -----------------------------------------------------------------------------------------

ParameterGridModel::ParameterGridModel(bool freezable) : m_freezable(freezable) {
    // The starting columns; the rate, wave and formula columns are not among them, and
    // serializeObjects looks at which columns exist when it saves.
    setColumnIds({kItemColumnName, kItemColumnValue, kItemColumnMin, kItemColumnMax, kItemColumnUnits});
    // Every grid redraws when the process-wide hold mode changes, and its
    // extremes start again when they are reset.
    HoldModeHandler& hold = HoldModeHandler::instance();
    // The text of the value column depends on the hold mode although no entry changes, so all rows
    // have to be reported.
    m_holdConnections.push_back(hold.holdModeChanged.connect([this](HoldMode) { notifyAllChanged(); }, this));
    m_holdConnections.push_back(hold.minMaxReset.connect(
        [this] {
            for (auto& e : m_entries) {
                // The extremes restart at the present value, not at undefined: a row that ranged
                // from 2 to 12 and now shows 7 has 7 for both. A row with no value yet stays
                // undefined.
                e->observedMinimum = e->observedMaximum = e->value;
                e->clearCachedTexts();
            }
            notifyAllChanged();
        },
        this));
}

// Removing listeners reads m_session, a plain pointer. While rows are subscribed the session must
// therefore still exist here, or have been replaced through setSession before.
ParameterGridModel::~ParameterGridModel() { unsubscribeAll(); }

vorncom::Ecu* ParameterGridModel::liveEcu() const { return m_session ? m_session->ecu() : nullptr; }

// The listeners are removed while m_session still names the old session, because unsubscribe finds
// the comms through it. The entries are then resolved against the new definition before
// resubscribeAll, since subscribe skips an entry without a channel object.
void ParameterGridModel::setSession(ObjectModelSession* session) {
    unsubscribeAll();
    m_session = session;
    setEcu(liveEcu());
    for (auto& e : m_entries)
        if (e) resolve(*e);
    rebuildObjectSet();
    resubscribeAll();
    notifyReset();
}

void ParameterGridModel::resolve(ParamEntry& entry) {
    vorncom::Ecu* ecu = liveEcu();
    vorncom::Vyn* definition = ecu ? ecu->definition().get() : nullptr;
    // An entry with no name in its key, such as a row just inserted, has nothing to look up.
    // Without a live ECU the definition passed is null.
    if (!entry.channel.key().name.IsEmpty()) entry.channel.resolve(definition);
}

// Gives null for any row outside the list, which the row methods rely on as their range check. The
// pointer is borrowed; m_entries holds the reference.
ParamEntry* ParameterGridModel::entry(int row) const {
    return row >= 0 && row < int(m_entries.size()) ? m_entries[std::size_t(row)].get() : nullptr;
}

std::vector<ParamEntry*> ParameterGridModel::entries() const {
    std::vector<ParamEntry*> out;
    for (const auto& e : m_entries) out.push_back(e.get());
    return out;
}

// Null has three causes here: the model is loading, the row is outside the list, or its channel is
// unresolved.
vorncom::MetaObject* ParameterGridModel::objectAt(int row) const {
    if (m_loading) return nullptr;
    ParamEntry* e = entry(row);
    return e ? e->parameter() : nullptr;
}

// Does nothing without a channel or comms or when already subscribed, so it may be called
// repeatedly. The watching flag is not looked at; callers check or set it first.
void ParameterGridModel::subscribe(ParamEntry& entry) {
    vorncom::Parameter* channel = entry.parameter();
    vorncom::Ecu* ecu = liveEcu();
    vorncom::CommsApi* comms = commsFacadeOf(ecu);
    if (!channel || !comms || entry.subscribed) return;
    const vorncom::EcuDataRef ref = channel->dataRef(vorncom::SiteIndex::empty(), ecu);
    // A channel with no ECU address or no bytes has nothing to listen to, and its row stays
    // unsubscribed.
    if (ref.address == vorncom::kNoEcuAddress || ref.size == 0) return;
    if (!entry.callback) {
        // The callback holds guarded pointers, so a notification that arrives after the entry or
        // the model is gone finds null and is dropped. It is made once per entry and used again by
        // later subscriptions.
        vorn::GuardedPtr<ParamEntry> guarded(&entry);
        vorn::GuardedPtr<ParameterGridModel> model(this);
        entry.callback = std::make_shared<vorncom::DataListenerCallback>([guarded, model](
                                                                             const vorncom::DataNotification& n) {
            ParamEntry* e = guarded.get();
            ParameterGridModel* m = model.get();
            if (e && m) m->deliver(*e, reinterpret_cast<const uint8_t*>(n.u) + n.offset, n.range.size, n.timeUs);
        });
    }
    entry.listener = vorncom::DataListener();
    entry.listener.callback = entry.callback;
    entry.listener.range = ref;
    // The rate is copied into the listener, so a later change of entry.rate takes effect only
    // through a new subscription, as setRowRate makes.
    entry.listener.level = entry.rate;
    try {
        comms->listeners().add(entry.listener);
    } catch (const vorncom::DuplicateDataListenerException&) {
        return;
    }
    entry.subscribed = true;
    ++entry.subscriptions;
    comms->updateListeners();
}

void ParameterGridModel::unsubscribe(ParamEntry& entry) {
    if (!entry.subscribed) return;
    // The flag is cleared before the comms are looked up, so the entry counts as unsubscribed even
    // when the session has no comms left.
    entry.subscribed = false;
    if (vorncom::CommsApi* comms = commsFacadeOf(liveEcu())) {
        comms->listeners().remove(entry.listener);
        comms->updateListeners();
    }
}

// Leaves watching untouched; that flag is what lets resubscribeAll restore the same rows
// afterwards.
void ParameterGridModel::unsubscribeAll() {
    for (auto& e : m_entries)
        if (e) unsubscribe(*e);
}

void ParameterGridModel::resubscribeAll() {
    for (auto& e : m_entries)
        if (e && e->watching) subscribe(*e);
}

void ParameterGridModel::setLiveWatch(bool on) {
    // Remembered for rows made later: setChannels, addChannels, insertObjectRows and loading copy
    // it into each new entry's watching flag.
    m_live = on;
    for (auto& e : m_entries) {
        if (!e) continue;
        if (on && !e->watching) {
            e->watching = true;
            subscribe(*e);
        } else if (!on && e->watching) {
            e->watching = false;
            unsubscribe(*e);
        }
    }
}

// Runs for each block a listener receives. The order matters: decode, valueReceived, then
// takeValue.
void ParameterGridModel::deliver(ParamEntry& entry, const uint8_t* bytes, uint32_t size, uint64_t timeUs) {
    vorncom::Parameter* channel = entry.parameter();
    vorncom::Ecu* ecu = liveEcu();
    if (!channel || !bytes) return;
    // While frozen the block is dropped before decoding, so the value and the extremes stand still
    // and valueReceived hears nothing. A model that is not freezable ignores the ECU's freeze.
    if (m_freezable && ecu && ecu->freeze) return;
    const vorncom::Var value = decodeLiveValue(*channel, bytes, size, ecu);
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].get() != &entry) continue;
        // An unknown time is replaced by the steady clock in microseconds. That clock counts from
        // its own start and is no time of day, so it suits differences only.
        if (timeUs == 0)
            timeUs = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
        // Called for every decoded value of a listed entry, even an unchanged one, and before
        // takeValue, so an override still finds the previous value in the entry.
        valueReceived(int(row), channel, value, timeUs);
        break;
    }
    if (entry.takeValue(value)) setDirty(true);
}

// Builds new entries, so rates, decimals, limits and extremes of the old rows are lost. An
// identity that already holds an object is kept; the others are looked up in the session's
// definition.
void ParameterGridModel::setChannels(const std::vector<TMetaObjectID<vorncom::Parameter>>& channels) {
    unsubscribeAll();
    m_entries.clear();
    for (const TMetaObjectID<vorncom::Parameter>& id : channels) {
        vorn::RefCountedGuardedPtr<ParamEntry> fresh(new ParamEntry);
        fresh->channel = id;
        if (!fresh->parameter()) resolve(*fresh);
        fresh->watching = m_live;
        m_entries.push_back(fresh);
    }
    resubscribeAll();
    listWasChanged();
}

int ParameterGridModel::subscribedCount() const {
    int n = 0;
    for (const auto& e : m_entries)
        if (e && e->subscribed) ++n;
    return n;
}

void ParameterGridModel::setChannelAt(int row, vorncom::Parameter* channel) {
    unsubscribeAll();
    if (!channel) {
        if (row >= 0 && row < int(m_entries.size())) m_entries.erase(m_entries.begin() + row);
    } else {
        vorn::RefCountedGuardedPtr<ParamEntry> fresh(new ParamEntry);
        fresh->channel.set(channel);
        fresh->watching = m_live;
        if (row >= 0 && row < int(m_entries.size())) {
            // The row keeps its settings; only the channel changes.
            ParamEntry& e = *m_entries[std::size_t(row)];
            e.channel.set(channel);
            // Readings of the previous channel must not count towards the new one's extremes, so
            // all three start undefined.
            e.value = e.observedMinimum = e.observedMaximum = Var();
            e.clearCachedTexts();
        } else {
            m_entries.push_back(fresh);
        }
    }
    resubscribeAll();
    listWasChanged();
}

// An object that is no parameter gives null here, and setChannelAt then removes the row.
void ParameterGridModel::setObjectAt(int row, vorncom::MetaObject* object) {
    setChannelAt(row, object ? object->asParameter() : nullptr);
}

void ParameterGridModel::addChannels(const std::vector<vorncom::Parameter*>& channels) {
    unsubscribeAll();
    for (vorncom::Parameter* channel : channels) {
        if (!channel) continue;
        vorn::RefCountedGuardedPtr<ParamEntry> fresh(new ParamEntry);
        fresh->channel.set(channel);
        fresh->watching = m_live;
        m_entries.push_back(fresh);
    }
    resubscribeAll();
    listWasChanged();
}

// Adds empty rows with no channel, all at the same position. The row is clamped into the list, so
// one past the end appends.
void ParameterGridModel::insertObjectRows(int row, int count) {
    if (count <= 0) return;
    unsubscribeAll();
    row = std::clamp(row, 0, int(m_entries.size()));
    for (int i = 0; i < count; ++i) {
        vorn::RefCountedGuardedPtr<ParamEntry> fresh(new ParamEntry);
        fresh->watching = m_live;
        m_entries.insert(m_entries.begin() + row, fresh);
    }
    resubscribeAll();
    listWasChanged();
}

// A negative row stands for the end of the list.
void ParameterGridModel::insertItemBefore(int row) { insertObjectRows(row < 0 ? int(m_entries.size()) : row, 1); }

void ParameterGridModel::removeObjectRows(std::vector<int> rows) {
    // Rows are erased from the highest down, so an erase does not shift those still to come.
    // Duplicates go first: {1, 3, 1} becomes 3, 1; without that, a second erase at 1 would take
    // the row that had moved up.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    unsubscribeAll();
    for (int row : rows)
        if (row >= 0 && row < int(m_entries.size())) m_entries.erase(m_entries.begin() + row);
    resubscribeAll();
    listWasChanged();
}

void ParameterGridModel::setObjectList(const std::vector<vorncom::MetaObject*>& objects) {
    // A new order of the same entries: each object takes the first entry
    // that lists it, missing ones keep their place in the remainder.
    unsubscribeAll();
    // Entries are moved as references from rest to ordered, keeping their settings and readings.
    // With rows A, B, C and the objects C, A the result is C, A, B. An object that appears twice
    // takes a second entry if there is one, and an object without a row is skipped.
    std::vector<vorn::RefCountedGuardedPtr<ParamEntry>> rest = m_entries, ordered;
    for (vorncom::MetaObject* object : objects) {
        auto it = std::find_if(rest.begin(), rest.end(), [&](const auto& e) {
            return e && static_cast<vorncom::MetaObject*>(e->parameter()) == object;
        });
        if (it == rest.end()) continue;
        ordered.push_back(*it);
        rest.erase(it);
    }
    for (auto& e : rest) ordered.push_back(e);
    m_entries = ordered;
    resubscribeAll();
    listWasChanged();
}

String ParameterGridModel::rememberedName(int row) const {
    ParamEntry* e = entry(row);
    return e ? e->name() : String();
}

void ParameterGridModel::setRowRate(int row, int rate) {
    ParamEntry* e = entry(row);
    if (!e || rate < 0 || rate == e->rate) return;
    e->rate = rate;
    e->clearCachedTexts();
    // A live listener keeps the rate it was added with, so it is removed and added again.
    if (e->subscribed) {
        unsubscribe(*e);
        subscribe(*e);
    }
    notifyChanged(vorn::ModelSelection(ModelIndex(row, 0), ModelIndex(row, columnCount(ModelIndex()) - 1)));
    if (layoutModified) layoutModified();
}

// Below -1 is ignored, while above 8 is clamped: 12 sets 8, and does nothing if the row already
// has 8.
void ParameterGridModel::setRowDecimalPlaces(int row, int dp) {
    ParamEntry* e = entry(row);
    if (!e || dp < -1) return;
    dp = clampDecimalPlaces(dp);
    if (dp == e->decimalPlaces) return;
    e->decimalPlaces = dp;
    e->clearCachedTexts();
    notifyChanged(vorn::ModelSelection(ModelIndex(row, 0), ModelIndex(row, columnCount(ModelIndex()) - 1)));
    if (layoutModified) layoutModified();
}

// Reports all rows as removed and then inserted, because the child count of each changes.
// m_loading makes rowCount give 0 during the removal, so the model agrees with the notification;
// the new setting takes effect between the two.
void ParameterGridModel::setExpandableMinMax(bool on) {
    if (on == m_expandable) return;
    const int n = rowCount(ModelIndex());
    m_loading = true;
    if (n > 0) rowsRemoved(ModelIndex(), 0, n - 1);
    m_expandable = on;
    m_loading = false;
    const int now = rowCount(ModelIndex());
    if (now > 0) rowsInserted(ModelIndex(), 0, now - 1);
}

bool ParameterGridModel::isRowExpanded(int row) const {
    ParamEntry* e = entry(row);
    return e && e->expanded;
}

void ParameterGridModel::setRowExpanded(int row, bool on) {
    if (ParamEntry* e = entry(row)) e->expanded = on;
}

// The value texts may depend on the connection state, so the cached ones are dropped before the
// view asks again.
void ParameterGridModel::commsStatusChanged() {
    for (auto& e : m_entries)
        if (e) e->clearCachedTexts();
    notifyReset();
}

void ParameterGridModel::onObjectsChanged(const std::vector<vorncom::MetaObject*>&) { setDirty(true); }

// Texts of the columns beyond name, value and units; the extremes use the same formatting as the
// live value. An unlisted column gives an empty text.
String ParameterGridModel::kindText(int row, int id) const {
    ParamEntry* e = entry(row);
    if (!e) return String();
    vorncom::Ecu* ecu = liveEcu();
    switch (id) {
    case kItemColumnMin: return e->format(e->observedMinimum, ecu);
    case kItemColumnMax: return e->format(e->observedMaximum, ecu);
    case kItemColumnRate: return String::number(unsigned(e->rate));
    case kItemColumnRef: {
        vorncom::Parameter* p = e->parameter();
        if (!p) return String();
        const vorncom::EcuDataRef ref = p->dataRef(vorncom::SiteIndex::empty(), ecu);
        if (ref.address == vorncom::kNoEcuAddress) return String();
        // The address as eight hex digits, then the size in bytes.
        return String(L"%1, %2").argHex8(ref.address).arg(int(ref.size));
    }
    case kItemColumnWave: return waveShapeName(e->wave.shape);
    case kItemColumnWaveMin: return Var(e->wave.minimum).toString();
    case kItemColumnWaveMax: return Var(e->wave.maximum).toString();
    case kItemColumnWaveStep: return Var(e->wave.step).toString();
    case kItemColumnWaveRate: return Var(e->wave.periodMs).toString();
    default: return String();
    }
}

// Answers for two levels. A top-level row has two children only when expansion is on and its
// channel is resolved; a child row has none, which ends the tree.
int ParameterGridModel::rowCount(const ModelIndex& parent) const {
    if (m_loading) return 0;
    if (parent.row() < 0) return VynItemGridModel::rowCount(parent);
    if (parent.privateNode() || !m_expandable) return 0;
    return entry(parent.row()) && entry(parent.row())->parameter() ? 2 : 0;
}

ModelIndex ParameterGridModel::index(int row, int column, const ModelIndex& parent) const {
    if (parent.row() < 0) return ModelIndex(row, column);
    if (parent.privateNode()) return ModelIndex();
    return ModelIndex(row, column, new ChildNode(parent.row()));
}

ModelIndex ParameterGridModel::parent(const ModelIndex& index) const {
    const int row = parentRowOf(index);
    return row < 0 ? ModelIndex() : ModelIndex(row, 0);
}

bool ParameterGridModel::hasChildren(const ModelIndex& index) const {
    // Asks about column 0 whatever column the index has, so all cells of a row agree.
    return index.row() >= 0 && !index.privateNode() && rowCount(ModelIndex(index.row(), 0)) > 0;
}

bool ParameterGridModel::mayHaveChildren(const ModelIndex& index) const { return hasChildren(index); }

// A child index is handled first, because its own row is just 0 for the minimum or 1 for the
// maximum and would otherwise be taken for an entry's row.
String ParameterGridModel::text(const ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole && role != vorn::SortRole) return String();
    const int parentRow = parentRowOf(index);
    const int id = columnIdAt(index.column());
    if (parentRow >= 0) {
        ParamEntry* e = entry(parentRow);
        if (!e) return String();
        if (id == kItemColumnName) return index.row() == 0 ? vorn::tr("minimum") : vorn::tr("maximum");
        if (id == kItemColumnValue)
            return e->format(index.row() == 0 ? e->observedMinimum : e->observedMaximum, liveEcu());
        return String();
    }
    const int row = index.row();
    ParamEntry* e = entry(row);
    if (!e || m_loading) return String();
    if (id == kItemColumnValue && e->parameter()) {
        // The model's own holdMode function wins over the process-wide mode. Mode 1 shows the
        // minimum and 2 the maximum; when the chosen value is undefined, the base class supplies
        // the text.
        const int hold = holdMode ? holdMode() : int(HoldModeHandler::instance().mode());
        const Var shown = hold == 1 ? e->observedMinimum : hold == 2 ? e->observedMaximum : e->value;
        if (shown.isDefined()) return e->format(shown, liveEcu());
    }
    return VynItemGridModel::text(index, role);
}

uint32_t ParameterGridModel::flags(const ModelIndex& index) const {
    // Child rows can be selected but get none of the further flags the base class may give a
    // top-level row.
    if (parentRowOf(index) >= 0) return vorn::ItemSelectable | vorn::ItemEnabled;
    return VynItemGridModel::flags(index);
}

bool ParameterGridModel::isExpanded(const ModelIndex& index) const {
    return parentRowOf(index) < 0 && isRowExpanded(index.row());
}

void ParameterGridModel::setExpanded(const ModelIndex& index, bool expanded) {
    if (parentRowOf(index) < 0) setRowExpanded(index.row(), expanded);
}

namespace {

// The shape by its name in text archives (an unknown name gives "None"),
// as its 32-bit value in binary ones.
void archiveWaveShape(vorn::Archive& archive, int& shape) {
    if (archive.isBinary()) {
        vorn::archiveIntAttribute(archive, L"shape", shape);
    } else {
        // Starts from the present shape, which is what saving writes; the text is turned back into
        // a shape only when loading.
        String name = waveShapeName(shape);
        if (vorn::archiveStringAttribute(archive, L"shape", name) && archive.isLoading()) {
            // Layouts of earlier versions of this program wrote the number.
            const wchar_t first = name.length() == 1 ? wchar_t(name[0].GetValue()) : L'\0';
            if (first >= L'0' && first <= L'9')
                shape = int(first - L'0');
            else
                shape = waveShapeFromName(name);
        }
    }
    // Covers the binary number and the single digit alike: a value outside the known shapes
    // becomes kWaveNone.
    if (shape < 0 || shape >= kWaveShapeCount) shape = kWaveNone;
}

}  // namespace

// Loading replaces the whole list; saving writes one "entry" element per row. The two branches
// must keep the same names and order of items.
void ParameterGridModel::serializeObjects(vorn::Archive& archive) {
    const bool wave = columnOfId(kItemColumnWave) >= 0;
    const bool script = columnOfId(kItemColumnFormula) >= 0;
    if (archive.isLoading()) {
        unsubscribeAll();
        m_entries.clear();
        vorn::ArchiveElementIterator it(archive, String(L"entry"));
        while (it.next()) {
            vorn::RefCountedGuardedPtr<ParamEntry> e(new ParamEntry);
            e->channel.serialize(archive);
            vorn::archiveIntAttribute(archive, L"rate", e->rate);
            // A rate outside 0 to 7 becomes the default: 8 loads as 3.
            if (e->rate < 0 || e->rate >= kChannelRateCount) e->rate = kDefaultChannelRate;
            // Set before reading, so an entry without the attribute ends up centered.
            e->limits.zeroAtCenter = true;
            vorn::archiveBoolAttribute(archive, L"view_center_zero", e->limits.zeroAtCenter);
            vorn::archiveBoolAttribute(archive, L"expanded", e->expanded);
            vorn::archiveIntAttribute(archive, L"dp", e->decimalPlaces);
            e->decimalPlaces = clampDecimalPlaces(e->decimalPlaces);
            if (vorn::ArchiveElement view{archive, L"view"})
                ParamLimits::serializeRange(archive, e->limits.viewMinimum, e->limits.viewMaximum);
            if (vorn::ArchiveElement alarm{archive, L"alarm"})
                ParamLimits::serializeRange(archive, e->limits.alarmMinimum, e->limits.alarmMaximum);
            // Read whenever it is present, whichever columns this grid has, whereas saving writes
            // it only with the wave column.
            if (vorn::ArchiveElement waveElement{archive, L"wave"}) {
                archiveWaveShape(archive, e->wave.shape);
                vorn::archiveDoubleAttribute(archive, L"min", e->wave.minimum);
                vorn::archiveDoubleAttribute(archive, L"max", e->wave.maximum);
                vorn::archiveDoubleAttribute(archive, L"step", e->wave.step);
                vorn::archiveDoubleAttribute(archive, L"rate_ms", e->wave.periodMs);
            }
            String text;
            if (vorn::Archive::serializeNamed(archive, L"script", text)) e->setScript(text);
            e->watching = m_live;
            // The key has just been read, so the channel can be looked up now; an entry that finds
            // none keeps its row and name.
            resolve(*e);
            m_entries.push_back(e);
        }
        resubscribeAll();
        listWasChanged();
        return;
    }
    vorn::ArchiveElementIterator it(archive, String(L"entry"));
    for (auto& e : m_entries) {
        // it.next() opens the element that the calls below write into, so it must run once for
        // each saved entry; a null entry takes none.
        if (!e || !it.next()) continue;
        e->channel.serialize(archive);
        vorn::archiveIntAttribute(archive, L"rate", e->rate);
        vorn::archiveBoolAttribute(archive, L"view_center_zero", e->limits.zeroAtCenter);
        vorn::archiveBoolAttribute(archive, L"expanded", e->expanded);
        vorn::archiveIntAttribute(archive, L"dp", e->decimalPlaces);
        if (vorn::ArchiveElement view{archive, L"view"})
            ParamLimits::serializeRange(archive, e->limits.viewMinimum, e->limits.viewMaximum);
        if (vorn::ArchiveElement alarm{archive, L"alarm"})
            ParamLimits::serializeRange(archive, e->limits.alarmMinimum, e->limits.alarmMaximum);
        if (wave) {
            if (vorn::ArchiveElement waveElement{archive, L"wave"}) {
                archiveWaveShape(archive, e->wave.shape);
                vorn::archiveDoubleAttribute(archive, L"min", e->wave.minimum);
                vorn::archiveDoubleAttribute(archive, L"max", e->wave.maximum);
                vorn::archiveDoubleAttribute(archive, L"step", e->wave.step);
                vorn::archiveDoubleAttribute(archive, L"rate_ms", e->wave.periodMs);
            }
        }
        // The formula is stored only by a grid that has the formula column.
        if (script) {
            String text = e->script();
            vorn::Archive::serializeNamed(archive, L"script", text);
        }
    }
}

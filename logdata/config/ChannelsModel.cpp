/*
 * Presents the channels of the open logs as rows, one per name, with a column of cursor values for
 * each active layer, and carries the settings of a name over to the channels bearing it. A rebuild
 * collects channels with their records, fills the rows, and then applies interpolation, units and
 * zero offsets. A setter stores in the table first, updates the channels it affects, and tells
 * listeners. Cursor values are cached in one table per layer, sized by the rebuild and filled from
 * the files. The shared channel walk skips files that are missing or closed.
 */
#include "logdata/config/ChannelsModel.h"

#include "framework/core/Translator.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogValueTypes.h"

#include <cmath>
#include <algorithm>
#include <set>
#include <unordered_set>

namespace yev {

namespace {

// Marker for a name whose channels show different units. Its quantity is empty, and unitsText
// falls back to its unit text when the unit database has no such unit.
const vorn::units::UnitID kMixed(vorn::String("mixed"), vorn::String());

// One part is enough: a unit without a quantity is still a choice by the user.
bool namesSomething(const vorn::units::UnitID& units) { return !units.unit.empty() || !units.quantity.empty(); }

// Maps the channel's own terms onto those of the merge: declared is the sensor range, raw the type
// range, display the channel's own limits.
ChannelLimits limitsOf(const LogChannelInfo& info) {
    ChannelLimits out;
    out.recordedMinimum = info.rangeMinimum();
    out.recordedMaximum = info.rangeMaximum();
    out.sensorMinimum = info.declaredMinimum();
    out.sensorMaximum = info.declaredMaximum();
    out.typeMinimum = info.rawMinimum();
    out.typeMaximum = info.rawMaximum();
    out.ownMinimum = info.displayMinimum();
    out.ownMaximum = info.displayMaximum();
    return out;
}

// Floating values with the decimal places, everything else as it is.
vorn::String defaultText(const vorncom::Var& value, int32_t decimals) {
    const uint32_t type = uint32_t(value.type());
    // A negative number of places counts as 0, so -1 prints whole numbers; 3.14159 with 2 places
    // gives 3.14.
    if (type == 0x48 || type == 0x44) return vorn::String::Format(L"%.*f", std::max(decimals, 0), value.toDouble());
    return value.toString();
}

}  // namespace

ChannelsModel::ChannelsModel(Context context)
    : propertiesChanged(m_table.propertiesChanged),
      alarmsChanged(m_table.alarmsChanged),
      interpolationChanged(m_table.interpolationChanged),
      globalColourChanged(m_table.globalColourChanged),
      m_context(context),
      m_table(context.palette) {
    // Logs already open in the context get their rows before the constructor returns.
    rebuild();
}

ChannelsModel::ChannelsModel() : ChannelsModel(Context()) {}

ChannelsModel::~ChannelsModel() = default;

// The one walk over channels that the passes share. Each file's channel set is fetched once and
// held in a local while it is walked. Names are not checked here, so a visitor must expect
// channels without information or with an empty name.
template <class Visit>
void ChannelsModel::forEachChannel(Visit visit) const {
    if (!m_context.files) return;
    const uint32_t count = m_context.files->logFileCount();
    for (uint32_t i = 0; i < count; ++i) {
        LogFile* file = m_context.files->logFileAt(i);
        if (!file || !file->isOpen()) continue;
        LogDataSource* source = file->dataSource();
        if (!source) continue;
        const LogDataSource::ChannelsState set = source->channels();
        if (!set) continue;
        for (const LogChannelPtr& channel : set->all)
            if (channel) visit(*file, *channel);
    }
}

// ---- the model ----

vorn::String ChannelsModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    if (column == 0) return vorn::tr("Channel");
    // The heading of the first column needs no logs, so it is answered before this test. Negative
    // columns are refused here because the unsigned cast below would turn them into huge layer
    // numbers.
    if (!m_context.files || !m_context.layers || column < 0) return vorn::String();
    // Column 1 belongs to layer 0, column 2 to layer 1, and so on.
    Layer* layer = m_context.layers->activeLayer(uint32_t(column - 1));
    return layer ? LayerModelTraits::lapName(*layer) : vorn::String();
}

vorn::String ChannelsModel::text(const vorn::ModelIndex& index, int) const {
    if (!isValid(index)) return vorn::String();
    const ChannelName& name = items[size_t(index.row())];
    // The text methods are not const because looking up a name may create its settings record.
    auto* self = const_cast<ChannelsModel*>(this);
    if (index.column() == 0) return self->nameWithUnits(name);
    return self->cursorValueText(name, uint32_t(index.column() - 1));
}

// ---- settings ----

void ChannelsModel::setColour(const ChannelName& name, const vorn::SmartColour& colour) {
    // The table answers false for an unchanged value, so the views are not refreshed for nothing.
    if (m_table.setColour(name, colour)) notifyAllChanged();
}

void ChannelsModel::setUseGlobalColour(const ChannelName& name, bool on) {
    if (m_table.setUseGlobalColour(name, on)) notifyAllChanged();
}

void ChannelsModel::setGlobalColourOnAll(bool on) {
    if (m_table.setGlobalColourOnAll(on)) notifyAllChanged();
}

// Returns the record and the global colour answer from a single lookup. The pointer may be kept,
// since records are not removed. Unlike usesGlobalColour of the table, this makes the record even
// when the global switch is on.
std::pair<ChannelSettings*, bool> ChannelsModel::colourChoice(const ChannelName& name) {
    ChannelSettings& record = m_table.settings(name);
    return {&record, m_table.globalColourOnAll() || record.useGlobalColour};
}

// Stores directly instead of using the table's setter, which signals as soon as it has stored.
// Here the views are told first and alarmsChanged follows.
void ChannelsModel::setAlarmLimits(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum) {
    ChannelSettings& s = m_table.settings(name);
    if (s.alarmMinimum == minimum && s.alarmMaximum == maximum) return;
    s.alarmMinimum = minimum;
    s.alarmMaximum = maximum;
    notifyAllChanged();
    alarmsChanged();
}

void ChannelsModel::setViewRange(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum) {
    ChannelSettings& s = m_table.settings(name);
    if (s.viewMinimum == minimum && s.viewMaximum == maximum) return;
    s.viewMinimum = minimum;
    s.viewMaximum = maximum;
    // The limits are computed before anyone is told, so a listener that reads them on
    // propertiesChanged finds them in line with the new view range. The table's own setter would
    // signal too early for that.
    recomputeLimits({name});
    notifyAllChanged();
    propertiesChanged();
}

void ChannelsModel::setDecimalPlaces(const ChannelName& name, int32_t places) {
    // Without a source of files nothing is stored, and the readers below answer 0.
    if (!m_context.files) return;
    if (m_table.setDecimalPlaces(name, places)) notifyAllChanged();
}

// Gives the raw setting, in which a negative number means automatic; decimalPlaces resolves it to
// a usable count.
int32_t ChannelsModel::storedDecimalPlaces(const ChannelName& name) {
    if (!m_context.files) return 0;
    return m_table.settings(name).decimalPlaces;
}

int32_t ChannelsModel::decimalPlaces(const ChannelName& name) {
    if (!m_context.files) return 0;
    const int32_t stored = m_table.settings(name).decimalPlaces;
    // A stored 0 is a real choice and ends the search here. Only a negative value goes on to the
    // channel in the file of layer 0, so with -1 stored and 2 display decimals there, the answer
    // is 2. No file, no channel or no information gives 0.
    if (stored >= 0) return stored;
    LogFile* file = layerFile(0);
    if (!file || !file->isOpen()) return 0;
    const LogChannelPtr channel = file->findChannel(name);
    const LogChannelInfoPtr info = channel ? channel->info() : LogChannelInfoPtr();
    return info ? info->displayDecimals() : 0;
}

// Compares and stores without the table's setter, because that one raises interpolationChanged
// before the channels have been updated.
void ChannelsModel::setInterpolation(const ChannelName& name, Interpolation value) {
    ChannelSettings& s = m_table.settings(name);
    if (s.interpolation == value) return;
    s.interpolation = value;
    // The setting belongs to the name, so it reaches the channel in each open log and not just in
    // those on a layer.
    forEachChannel([&](LogFile&, LogChannel& channel) {
        const LogChannelInfoPtr info = channel.info();
        if (info && info->name == name) applyInterpolation(channel, *info, s);
    });
    notifyAllChanged();
    // Told once the channels interpolate the new way.
    interpolationChanged(name);
}

void ChannelsModel::setZeroOffset(const ChannelName& name, bool on) {
    // The table's setter can be used here because it raises no signal; the channels are updated
    // before the views hear of it.
    if (!m_table.setZeroOffset(name, on)) return;
    const ChannelSettings& s = m_table.settings(name);
    forEachChannel([&](LogFile&, LogChannel& channel) {
        const LogChannelInfoPtr info = channel.info();
        if (info && info->name == name) applyZeroOffset(channel, *info, s);
    });
    notifyAllChanged();
}

void ChannelsModel::setGlobalZeroOffset(bool on) {
    if (!m_table.setGlobalZeroOffset(on)) return;
    // The global switch is one of two flags on a channel, so every collected channel is visited,
    // and each keeps the per-name flag of its own record.
    for (const ChannelEntry& entry : collectChannels())
        applyZeroOffset(*entry.channel, *entry.info, *entry.settings);
    notifyAllChanged();
}

void ChannelsModel::setDisplayUnits(LogChannel& channel, const vorn::units::UnitID& units) {
    ChannelSettings& s = m_table.settings(channel.name());
    if (s.displayUnits == units) return;
    s.displayUnits = units;
    // The units are stored under the name, so the change also reaches channels of that name in
    // other logs; hence the full pass.
    reapplyUnits();
}

void ChannelsModel::setBaseUnits(LogChannel& channel, const vorn::units::UnitID& units) {
    const LogChannelInfoPtr info = channel.info();
    if (!info) return;
    // A maths channel's units are the user's own.
    if (info->flag(LogChannelInfo::Calculated)) channel.setFileUnits(units);
    // Read from the channel again, since setFileUnits above may have changed what the earlier
    // information says.
    vorn::units::UnitID source = normalised(channel.info()->fileUnits);
    // Unitless files share the key of files that give no units at all.
    if (source.quantity == vorn::String("unitless")) source = vorn::units::UnitID();
    ChannelSettings& s = m_table.settings(channel.name());
    // Base units are kept per unit text of the file, so logs that give the same channel in
    // different units each keep their own choice. The lookup adds an empty entry for a new text,
    // which is then compared and filled through the reference.
    vorn::units::UnitID& bySource = s.baseUnitsBySource[source.toString()];
    if (bySource == units && s.baseUnits == units) return;
    bySource = units;
    s.baseUnits = units;
    reapplyUnits();
}

vorn::units::UnitID ChannelsModel::normalised(const vorn::units::UnitID& units) const {
    // Without a unit database the units pass through unchanged, and comparisons then depend on
    // their exact spelling.
    return m_context.units ? m_context.units->canonicalUnitId(units) : units;
}

// The user's display units win over the units combined from the channels. A unit without a
// quantity is shown as typed, a full one by its symbol; one the database does not know gives an
// empty text and does not fall back to the combined units.
vorn::String ChannelsModel::unitsText(const ChannelName& name) {
    const ChannelSettings& s = m_table.settings(name);
    const vorn::units::UnitID& display = s.displayUnits;
    if (!display.unit.empty() && display.quantity.empty()) return display.unit;
    if (namesSomething(display))
        return m_context.units && m_context.units->findUnit(display) ? m_context.units->unitSymbol(display)
                                                                     : vorn::String();
    if (m_context.units && m_context.units->findUnit(s.combinedUnits))
        return m_context.units->unitSymbol(s.combinedUnits);
    return s.combinedUnits.unit;
}

vorn::String ChannelsModel::nameWithUnits(const ChannelName& name) {
    const vorn::String units = unitsText(name);
    // Without units the brackets are left out: "Speed" with "km/h" reads "Speed [km/h]", and
    // without units just "Speed".
    return units.empty() ? name : name + " [" + units + "]";
}

// ---- rows and values ----

const ChannelName* ChannelsModel::findRow(const ChannelName& name) const {
    // The pointer leads into the row list and is good only until the next rebuild, which clears
    // that list.
    for (const ChannelName& row : items)
        if (row == name) return &row;
    return nullptr;
}

vorn::ModelIndex ChannelsModel::indexOf(const ChannelName& name) const {
    for (size_t row = 0; row < items.size(); ++row)
        if (items[row] == name) return index(int(row), 0, vorn::rootIndex());
    return vorn::invalidIndex();
}

const ChannelName* ChannelsModel::rowName(const vorn::ModelIndex& index) const {
    return isValid(index) ? &items[size_t(index.row())] : nullptr;
}

LogFile* ChannelsModel::layerFile(uint32_t layer) const {
    if (!m_context.files || !m_context.layers) return nullptr;
    Layer* active = m_context.layers->activeLayer(layer);
    return active ? active->file.get() : nullptr;
}

// Files on active layers are asked first, in layer order, so a name found in several logs resolves
// to the one on the lowest layer. The other logs follow in file order.
LogChannelPtr ChannelsModel::findChannel(const ChannelName& name) const {
    if (!m_context.files) return LogChannelPtr();
    std::set<LogFile*> seen;
    const uint32_t layers = m_context.layers ? m_context.layers->activeCount() : 0;
    for (uint32_t i = 0; i < layers; ++i) {
        LogFile* file = layerFile(i);
        // Two layers may show the same file; the set keeps it from being searched twice, here and
        // in the second loop.
        if (!file || !seen.insert(file).second) continue;
        if (LogChannelPtr channel = file->findChannel(name)) return channel;
    }
    const uint32_t count = m_context.files->logFileCount();
    for (uint32_t i = 0; i < count; ++i) {
        LogFile* file = m_context.files->logFileAt(i);
        if (!file || seen.count(file)) continue;
        if (LogChannelPtr channel = file->findChannel(name)) return channel;
    }
    return LogChannelPtr();
}

const LogCursorEntry* ChannelsModel::cursorEntry(const ChannelName& name, uint32_t layer) const {
    // The tables are sized at a rebuild, so a layer added since then has none yet.
    if (layer >= m_cursorTables.size()) return nullptr;
    const CursorTable& table = m_cursorTables[layer];
    const auto found = table.find(name);
    return found != table.end() ? &found->second : nullptr;
}

const LogCursorEntry* ChannelsModel::currentCursorEntry(LogFile& file, const ChannelName& name, uint32_t layer,
                                                        LogChannelPtr& channel) const {
    const LogCursorEntry* entry = cursorEntry(name, layer);
    // The channel is handed back even when the result is null, and it may be empty itself. An
    // entry whose channel is no longer found is still returned, because there is no generation to
    // compare it with.
    channel = file.findChannel(name);
    // A value of the channel's data before its last evaluation (a math
    // channel since redefined) is none until the file reads it again.
    if (entry && channel && entry->generation != channel->evaluationGeneration()) return nullptr;
    return entry;
}

// Returns 0.0 both for a missing value and for a real zero, and passes NaN through. Use
// cursorValueText where the difference matters.
double ChannelsModel::cursorValue(const ChannelName& name, uint32_t layer) const {
    LogFile* file = layerFile(layer);
    if (!file) return 0.0;
    LogChannelPtr channel;
    const LogCursorEntry* entry = currentCursorEntry(*file, name, layer, channel);
    return entry ? entry->value : 0.0;
}

vorn::String ChannelsModel::cursorValueText(const ChannelName& name, uint32_t layer) {
    LogFile* file = layerFile(layer);
    // A layer without a file shows an empty cell, while a file without a value for this name shows
    // a dash.
    if (!file) return vorn::String();
    LogChannelPtr channel;
    const LogCursorEntry* entry = currentCursorEntry(*file, name, layer, channel);
    // On layer 0 an entry is shown even when its hasValue flag is off; other layers need the flag.
    if (!entry || (!entry->hasValue && layer != 0)) return vorn::String("-");
    // NaN is what the readers give where a channel has no sample yet (before
    // its first one, or in a gap): no value, not the number "nan".
    if (std::isnan(entry->value)) return vorn::String("-");
    const int32_t decimals = decimalPlaces(name);
    const vorncom::Var value(entry->value);
    vorn::String out;
    const LogChannelInfoPtr info = channel ? channel->info() : LogChannelInfoPtr();
    // A channel's own formatter replaces the number formatting entirely, so the decimal places
    // have no effect on it.
    if (info && info->formatter())
        out = info->formatter()->format(value);
    else
        out = defaultText(value, decimals);
    return out.empty() ? vorn::String("-") : out;
}

// ---- recomputation ----

// The channels' setters copy the information to compare, so each pass asks
// them only for a real change: a rebuild over many channels then copies
// nothing.
void ChannelsModel::applyInterpolation(LogChannel& channel, const LogChannelInfo& info, const ChannelSettings& s) {
    if (startsWithTilde(info.name)) return;
    // Default stands for the interpolation the file gives, so it is resolved before comparing.
    // With 1 from the file and 0 in use, Default asks for 1 and the channel is reset; with 1
    // already in use nothing is called.
    const int32_t wanted = s.interpolation == Interpolation::Default ? info.fileInterpolation : int32_t(s.interpolation);
    if (info.interpolation == wanted) return;
    if (s.interpolation == Interpolation::Default)
        channel.resetInterpolation();
    else
        channel.setInterpolation(int32_t(s.interpolation));
}

void ChannelsModel::applyZeroOffset(LogChannel& channel, const LogChannelInfo& info, const ChannelSettings& s) {
    const bool second = m_table.globalZeroOffset();
    // The first flag follows the record of the name, the second the global switch; both must match
    // for the call to be skipped.
    if (info.flag(LogChannelInfo::ZeroFlag0) == s.zeroOffset && info.flag(LogChannelInfo::ZeroFlag1) == second) return;
    channel.setZeroFlags(s.zeroOffset, second);
}

void ChannelsModel::applyUnits(LogChannel& channel, const LogChannelInfo& before, ChannelSettings& s) {
    const vorn::units::UnitID display = normalised(s.displayUnits);
    const vorn::units::UnitID source = normalised(before.fileUnits);
    // A file unit text seen for the first time adds an empty entry here, and applying empty user
    // units takes back any the channel had.
    const vorn::units::UnitID& user = s.baseUnitsBySource[source.toString()];
    if (!(before.userUnits == user)) channel.setUserUnits(user);
    // The conversion starts from the units as the user units now make them.
    const LogChannelInfoPtr now = channel.info();
    vorn::LinearTransform conversion;
    // Without display units or a unit database the default transform stays. A failed conversion
    // sets it back to the default, so nothing half-written reaches the channel.
    if (namesSomething(display) && m_context.units &&
        !m_context.units->convert(normalised(now->displayUnits()), display, conversion))
        conversion = vorn::LinearTransform();
    // Comparing the factors exactly is enough, as the same units yield the same numbers on each
    // pass.
    if (now->conversionUnits == display && now->conversionGain == conversion.factor &&
        now->conversionOffset == conversion.offset)
        return;
    channel.setUnitConversion(display, conversion.factor, conversion.offset);
}

// Pairs each channel with its information at this moment and with the record of its name, creating
// missing records on the way. Record pointers survive later insertions, but the information is a
// snapshot: a step that runs after a setter must ask the channel again.
std::vector<ChannelsModel::ChannelEntry> ChannelsModel::collectChannels() {
    std::vector<ChannelEntry> out;
    forEachChannel([&](LogFile& file, LogChannel& channel) {
        LogChannelInfoPtr info = channel.info();
        if (!info) return;
        ChannelSettings* settings = &m_table.settings(info->name);
        out.push_back(ChannelEntry{&file, &channel, std::move(info), settings});
    });
    return out;
}

void ChannelsModel::combineUnits(const std::vector<ChannelEntry>& channels) {
    for (auto& entry : m_table.records()) {
        // Reset for the known names and not just those in the list, so a name whose logs have
        // closed does not keep its old units.
        entry.second.combineFirst = true;
        entry.second.combinedUnits = vorn::units::UnitID();
    }
    if (!m_context.layers) return;
    std::set<LogFile*> files;
    for (uint32_t i = 0; i < m_context.layers->activeCount(); ++i)
        if (LogFile* file = layerFile(i)) files.insert(file);
    for (const ChannelEntry& entry : channels) {
        // Only logs on an active layer take part, so a log that is open but not shown cannot turn
        // a name to mixed.
        if (!files.count(entry.file)) continue;
        ChannelSettings& s = *entry.settings;
        // The units as the units pass left them.
        const vorn::units::UnitID shown = entry.channel->info()->displayUnits();
        if (s.combineFirst) {
            s.combineFirst = false;
            s.combinedUnits = shown;
        } else if (!(s.combinedUnits == shown)) {
            s.combinedUnits = kMixed;
        }
    }
}

// The order matters. All channels are converted before their units are combined, limits are in
// display units and so come after the conversion, and listeners are told last, when rows, limits
// and units agree.
void ChannelsModel::reapplyUnits() {
    const std::vector<ChannelEntry> channels = collectChannels();
    for (const ChannelEntry& entry : channels)
        applyUnits(*entry.channel, *entry.info, *entry.settings);
    combineUnits(channels);
    recomputeAllLimits();
    notifyAllChanged();
    unitsChanged();
}

void ChannelsModel::recomputeLimits(const std::vector<ChannelName>& names) {
    m_table.beginLimits();
    const std::set<ChannelName> wanted(names.begin(), names.end());
    forEachChannel([&](LogFile&, LogChannel& channel) {
        const LogChannelInfoPtr info = channel.info();
        // The table is asked only for wanted names, so this walk makes no records for the others.
        if (!info || info->name.empty() || !wanted.count(info->name)) return;
        m_table.mergeLimits(info->name, limitsOf(*info));
    });
}

void ChannelsModel::recomputeAllLimits() {
    // One reset and one walk for all names: a reset per name would undo
    // every name but the last, and walk the channels once per name.
    recomputeLimits(std::vector<ChannelName>(items.begin(), items.end()));
    refreshCursorValues();
}

void ChannelsModel::refreshCursorValues() {
    const uint32_t layers = m_context.layers ? m_context.layers->activeCount() : 0;
    // Both bounds are needed: the number of active layers can differ from the number of tables
    // until the next rebuild.
    for (uint32_t i = 0; i < layers && i < m_cursorTables.size(); ++i) {
        LogFile* file = layerFile(i);
        if (!file) continue;
        LogCursorValues values;
        file->cursorData(values);
        for (const LogCursorLayer& layer : values.layers) {
            // A file reports the cursor of each layer it is on, so only the part with this
            // position belongs in this table.
            if (layer.position != int32_t(i)) continue;
            CursorTable& table = m_cursorTables[i];
            table.reserve(layer.entries.size());
            // Names that are not reported keep their old entry; the generation check in
            // currentCursorEntry hides those whose channel has since been evaluated again.
            for (const LogCursorEntry& entry : layer.entries) table.insert_or_assign(entry.name, entry);
        }
    }
    cursorValuesChanged();
}

// Keeps the channel order, because handle compares the list element by element and a mere change
// of order also counts as a change.
std::vector<ChannelsModel::ListedChannel> ChannelsModel::listedChannels(const std::vector<ChannelEntry>& channels) {
    std::vector<ListedChannel> out;
    out.reserve(channels.size());
    for (const ChannelEntry& entry : channels)
        out.push_back(ListedChannel{entry.channel, entry.info->name, entry.info->flag(LogChannelInfo::Enabled)});
    return out;
}

// Rebuilds only if the channels, their names, their enabled flags or their order differ, so other
// changes do not make the views drop all their rows. The walk avoids collectChannels, which would
// create records and use up palette colours just for a comparison.
void ChannelsModel::handle(const events::ChannelsChanged&) {
    if (!m_context.files) return;
    std::vector<ListedChannel> now;
    now.reserve(m_listed.size());
    forEachChannel([&](LogFile&, LogChannel& channel) {
        if (const LogChannelInfoPtr info = channel.info())
            now.push_back(ListedChannel{&channel, info->name, info->flag(LogChannelInfo::Enabled)});
    });
    if (now != m_listed) rebuild();
}

void ChannelsModel::rebuild() {
    if (!m_context.files) {
        clear();
        m_cursorTables.clear();
        m_listed.clear();
        return;
    }
    // The old channel pointers serve only as keys to compare and are never followed, since a
    // closed log may have taken its channels with it.
    std::map<const LogChannel*, ChannelName> previous;
    previous.swap(m_knownNames);
    const std::vector<ChannelEntry> channels = collectChannels();
    m_listed = listedChannels(channels);
    std::vector<ChannelName> rows;
    // By record: a name is one record.
    std::unordered_set<const ChannelSettings*> listed;
    std::vector<std::pair<ChannelName, ChannelName>> renames;
    for (const ChannelEntry& entry : channels) {
        const ChannelName& name = entry.info->name;
        m_knownNames.emplace_hint(m_knownNames.end(), entry.channel, name);
        // The first enabled channel of a name makes its row, and later ones are skipped. A
        // disabled channel does not mark the name: if one log has "Boost" disabled and another has
        // it enabled, there is still one row.
        if (!listed.count(entry.settings)) {
            auto known = previous.find(entry.channel);
            if (known != previous.end() && known->second != name) renames.emplace_back(known->second, name);
            if (entry.info->flag(LogChannelInfo::Enabled) && !startsWithTilde(name)) {
                rows.push_back(name);
                listed.insert(entry.settings);
            }
        }
        applyInterpolation(*entry.channel, *entry.info, *entry.settings);
    }
    // A name some open file still has was not renamed away.
    if (!renames.empty()) {
        // If a channel went from "A" to "B" while another log still has "A", the pair is dropped,
        // so listeners do not move what they keep for "A" over to "B".
        std::map<LogFile*, std::set<vorn::String>> names;
        for (const ChannelEntry& entry : channels)
            names[entry.file].insert(entry.info->name);
        for (const auto& file : names) {
            if (renames.empty()) break;
            renames.erase(std::remove_if(renames.begin(), renames.end(),
                                         [&](const auto& pair) { return file.second.count(pair.first) != 0; }),
                          renames.end());
        }
    }

    // The old count is needed for the removal signal, which goes out after the list is empty.
    // Removal and insertion are told separately, so a listener finds a row count that matches each
    // signal.
    const int before = count();
    items.clear();
    if (before > 0) rowsRemoved(vorn::rootIndex(), 0, before - 1);
    if (!rows.empty()) {
        items.assign(rows.begin(), rows.end());
        rowsInserted(vorn::rootIndex(), 0, int(rows.size()) - 1);
    }
    notifyAllChanged();

    m_table.beginLimits();
    for (const ChannelEntry& entry : channels)
        if (!entry.info->name.empty() && listed.count(entry.settings))
            ChannelSettingsTable::mergeLimits(*entry.settings, limitsOf(*entry.info));
    for (const ChannelEntry& entry : channels)
        applyUnits(*entry.channel, *entry.info, *entry.settings);
    combineUnits(channels);
    for (const ChannelEntry& entry : channels)
        applyZeroOffset(*entry.channel, *entry.channel->info(), *entry.settings);

    // Fresh tables drop the values of the former layers. Listeners learn of the new columns before
    // the refresh fills them and raises its own signal.
    m_cursorTables.assign(m_context.layers ? m_context.layers->activeCount() : 0, CursorTable());
    layersChanged();
    refreshCursorValues();

    // A handler of channelRenamed may destroy this model, so the guard is tested after each call
    // and before any member is used again. Renames are told last, when rows, units and limits are
    // already in place.
    const vorn::GuardedPtr<vorn::Model> alive(this);
    for (const auto& [from, to] : renames) {
        channelRenamed(from, to);
        if (!alive) return;
    }
    notifyAllChanged();
}

}  // namespace yev

/*
 * Holds one log's channels, laps and markers as snapshots: a change builds a new record or clones
 * the channel set, alters it and then stores it, so a reader goes on undisturbed with the set it
 * took. open() has the format fill such a clone through load(), and close() cancels the channels
 * and waits for the limits jobs before it unloads the format. A set whose lists have changed must
 * pass through indexChannels() before it is stored, because lookups by name and identifier, the
 * fastest channel and the base period rest on it. Work that takes the write lock again, such as
 * queueing limits, follows after the guarded block.
 */
#include "logdata/files/LogDataSource.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlDoc.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

namespace yev {

namespace {

// The 100-nanosecond steps from the start of 1601, where Windows file times begin, to the Unix
// epoch.
constexpr int64_t kSourceFileTimeOfUnixEpoch = 116444736000000000LL;

void appendAll(std::vector<LogChannelPtr>& to, const std::vector<LogChannelPtr>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Compares objects, not names or identifiers: two channels of the same name are different here.
bool containsChannel(const std::vector<LogChannelPtr>& list, const LogChannel* channel) {
    return std::any_of(list.begin(), list.end(), [channel](const LogChannelPtr& c) { return c.get() == channel; });
}

// The text of the element at a slash-separated path below the document; false
// when an element of the path is missing.
bool xmlTextAt(vorn::XmlDoc& doc, const std::string& path, vorn::String& text) {
    // As a parent 0 is the document itself; as an answer from firstChild or nextSibling it means
    // there is none.
    uint32_t node = 0;
    std::size_t begin = 0;
    // For "notes/main" the first pass takes characters 0 to 4 and sets begin to 6; the second
    // finds no slash, so end is the size, 10, and begin becomes 11, which ends the loop.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        uint32_t child = doc.firstChild(node);
        while (child != 0 && !(doc.kind(child) == vorn::XmlDoc::Element && doc.nameEquals(child, name)))
            child = doc.nextSibling(child);
        // Only the first child of a name is followed. A later sibling of the same name is not
        // tried when the rest of the path is missing below the first.
        if (child == 0) return false;
        node = child;
        begin = end + 1;
    }
    // Joins the element's own text and CDATA pieces in order and leaves out the text of nested
    // elements. An element without text still counts as found, with an empty result.
    text.clear();
    for (uint32_t child = doc.firstChild(node); child != 0; child = doc.nextSibling(child)) {
        if (doc.kind(child) != vorn::XmlDoc::Text && doc.kind(child) != vorn::XmlDoc::CData) continue;
        const vorn::XmlDoc::Range range = doc.textRange(child);
        text += doc.readText(child, 0, range.offset, range.length);
    }
    return true;
}

// The notes' date at path, in the basic ISO form; the null date when the
// notes or the date are missing or do not parse.
vorn::DateTime notesDate(const vorn::String& notes, const std::string& path) {
    if (notes.empty()) return vorn::DateTime();
    std::vector<unsigned char> bytes;
    vorn::toUtf8Bytes(notes, bytes);
    vorn::XmlDoc doc;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    if (!doc.loadBytes(begin, begin + bytes.size()).ok) return vorn::DateTime();
    vorn::String text;
    // Only the presence of notes/main matters here; the next call overwrites its text.
    if (!xmlTextAt(doc, "notes/main", text)) return vorn::DateTime();
    if (!xmlTextAt(doc, path, text)) return vorn::DateTime();
    bool ok = false;
    const vorn::DateTime date = vorn::parseIsoDateTime(text.trimmed(), &ok);
    // The flag decides, not the date: whatever a failed parse returned is dropped for the null
    // date.
    return ok ? date : vorn::DateTime();
}

}  // namespace

// The snapshots start empty but not null, so the channel set can be dereferenced before the first
// load.
LogDataSource::LogDataSource(LogDataSourceHost* host, LogDataSourceServices services)
    : m_host(host),
      m_services(services),
      m_laps(vorn::RCPtr<LogDataLapInfo>(new LogDataLapInfo())),
      m_markers(vorn::RCPtr<LogDataMarkerInfo>(new LogDataMarkerInfo())),
      m_channels(ChannelsState(new ChannelsStateImpl())) {}

LogDataSource::~LogDataSource() {
    // A waiting limits task would keep a channel whose source has gone. The
    // formats close first; this covers a source destroyed without a close.
    finishLimitsWork(*channels());
}

// Withdraws the waiting jobs first, so that the wait is only for those already running. Call it
// without holding m_lock: the workers read under that lock, and a wait that kept them out would
// not end.
void LogDataSource::finishLimitsWork(const ChannelsStateImpl& set) {
    if (!m_services.limits) return;
    for (const LogChannelPtr& channel : set.all)
        m_services.limits->withdraw(*channel);
    m_services.limits->waitUntilIdle(*this);
}

// The clone belongs to the caller until it is stored, and only until then may it be altered. A
// field added to the set must be copied here as well, or the next change of any list loses it.
LogDataSource::ChannelsState LogDataSource::cloneSet(const ChannelsStateImpl& set) {
    ChannelsState copy(new ChannelsStateImpl());
    // The channels are shared between the sets, only the lists are copied.
    copy->nameIndex = set.nameIndex;
    copy->idIndex = set.idIndex;
    copy->all = set.all;
    copy->internal = set.internal;
    copy->data = set.data;
    copy->derived = set.derived;
    copy->fileMaths = set.fileMaths;
    copy->mathsA = set.mathsA;
    copy->mathsB = set.mathsB;
    copy->mathsC = set.mathsC;
    copy->proxies = set.proxies;
    copy->added = set.added;
    copy->distance = set.distance;
    copy->calculatedDistance = set.calculatedDistance;
    copy->fastest = set.fastest;
    copy->basePeriod = set.basePeriod;
    copy->layerSources = set.layerSources;
    copy->layerSourcesMode = set.layerSourcesMode;
    return copy;
}

// ---- notifications and limits ----

void LogDataSource::forEachChannel(void (*step)(LogChannel&, LogChannel&), LogChannel& changed) {
    // The local reference keeps this set and its channels alive through the loop, even when a step
    // leads to another set being published.
    const ChannelsState set = channels();
    for (const LogChannelPtr& channel : set->all)
        step(*channel, changed);
}

void LogDataSource::notifyDataChanged(LogChannel& channel) {
    forEachChannel([](LogChannel& each, LogChannel& changed) { each.onChannelChanged(changed); }, channel);
    if (m_host) m_host->notifyChannelChanged(channel);
}

// The channels hear the same call as for changed data; only the message to the host differs.
void LogDataSource::notifyPropertiesChanged(LogChannel& channel) {
    forEachChannel([](LogChannel& each, LogChannel& changed) { each.onChannelChanged(changed); }, channel);
    if (m_host) m_host->notifyBaseUnitsChanged();
}

// Limits are results, not inputs, so the other channels are not told, unlike in
// notifyDataChanged().
void LogDataSource::notifyLimitsChanged(LogChannel&) {
    if (m_host) m_host->notifyLimitsChanged();
}

void LogDataSource::notifyPeakDataChanged(LogChannel& channel) {
    if (m_host) m_host->notifyPeakDataChanged(channel);
}

void LogDataSource::requestLimits(LogChannel& channel) {
    WriteGuard guard(m_lock);
    // The test and the enqueueing share the lock under which setActivation() changes the flag. A
    // request therefore either comes before a deactivation, whose cancelLimitsOf() then withdraws
    // it, or finds the source inactive and is dropped.
    if (m_open && isActive() && m_services.limits) m_services.limits->enqueue(LogChannelPtr(&channel));
}

void LogDataSource::prioritiseLimits(LogChannel& channel) {
    if (m_services.limits) m_services.limits->prioritise(channel);
}

void LogDataSource::requestLimitsOf(const std::vector<LogChannelPtr>& channels) {
    // Under one hold: the workers the first requests start read under the
    // same lock, and a log of tens of thousands of channels would otherwise
    // take it in turn with them once per channel.
    WriteGuard guard(m_lock);
    if (!m_open || !isActive() || !m_services.limits) return;
    m_services.limits->enqueueAll(channels);
}

void LogDataSource::cancelLimitsOf(const std::vector<LogChannelPtr>& channels) {
    WriteGuard guard(m_lock);
    // Open and active are not tested here, because setActivation() has already made the source
    // inactive when it asks for the withdrawal.
    if (!m_services.limits) return;
    for (const LogChannelPtr& channel : channels)
        if (channel) m_services.limits->withdraw(*channel);
}

void LogDataSource::cancelLimits(LogChannel& channel) {
    WriteGuard guard(m_lock);
    if (m_services.limits) m_services.limits->withdraw(channel);
}

// A range counts as computed only when its low end is below its high end, so equal, reversed or
// NaN ends all make the answer true. Only channels that hold an entry in the name index are asked.
bool LogDataSource::needsLimits() {
    const ChannelsState set = channels();
    for (const auto& entry : set->nameIndex) {
        const LogChannelInfoPtr info = entry.second->info();
        if (!(info->dataRange.low < info->dataRange.high)) return true;
    }
    return false;
}

// ---- dates ----

vorn::DateTime LogDataSource::loggedDate() {
    vorn::String notes;
    notesXml(notes);
    return notesDate(notes, "notes/main/dates/logged");
}

// Tries the logged date, then the created date, then the file's last write time. Each step is
// reached only when the one before gave the null date.
vorn::DateTime LogDataSource::logDate() {
    vorn::String notes;
    notesXml(notes);
    vorn::DateTime date = notesDate(notes, "notes/main/dates/logged");
    if (date.isNull()) date = notesDate(notes, "notes/main/dates/created");
    // Without a path there is no file to ask, so the null date found in the notes is the answer.
    if (!date.isNull() || m_filePath.empty()) return date;
    std::error_code error;
    // The overload with an error code does not throw for a missing or unreadable file; the date is
    // then null.
    const auto written = std::filesystem::last_write_time(vorn::toFsPath(m_filePath), error);
    if (error) return vorn::DateTime();
    const auto system = std::chrono::file_clock::to_sys(written);
    // Nanoseconds become 100-nanosecond steps and move to the file time's origin. One second after
    // the Unix epoch is 1000000000 ns, so 10000000 steps, and gives 116444736010000000.
    const int64_t units =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100 +
        kSourceFileTimeOfUnixEpoch;
    // A time at or before the file time's origin cannot be held in the unsigned value and gives
    // the null date.
    return units > 0 ? vorn::DateTime::fromFileTime(static_cast<uint64_t>(units)) : vorn::DateTime();
}

// ---- opening and state ----

bool LogDataSource::open(const vorn::String& path, vorn::String* error) {
    ChannelsState loaded;
    {
        // Held through the whole read, so a second open() waits here and then finds m_open set.
        // The finished set leaves the block through loaded.
        WriteGuard guard(m_lock);
        if (m_open) {
            if (error) *error = vorn::tr("File is already open.");
            return false;
        }
        m_open = true;
        // The format fills a clone, so a read that fails or throws leaves the published set as it
        // was.
        const ChannelsState next = cloneSet(*channels());
        bool read = false;
        try {
            read = load(path, error, *next);
        } catch (...) {
            // A reader that gave up may be asked again.
            m_open = false;
            throw;
        }
        if (!read) {
            m_open = false;
            return false;
        }
        // The path is in place before any channel of the set can ask for it.
        m_filePath = path;
        m_channels.store(next);
        loaded = next;
    }
    // Links come first, then the proxies' notice, then the limits. The last must stay outside the
    // guarded block, since requestLimitsOf() takes the write lock itself.
    bindSourceChannels(*loaded);
    for (const LogChannelPtr& proxy : loaded->proxies)
        proxy->notifyDataChanged();
    requestLimitsOf(loaded->all);
    return true;
}

void LogDataSource::bindSourceChannels(const ChannelsStateImpl& set) {
    for (const LogChannelPtr& channel : set.all) {
        const LogChannelInfoPtr source = channel->info()->linkedSource();
        if (!source) continue;
        // The identifier can resolve to the channel itself, when it and its source record share
        // one. Such a channel is left unbound instead of becoming its own source.
        const auto found = set.idIndex.find(source->channelId);
        // A description whose source the format did not make a channel of
        // keeps its plain link.
        if (found == set.idIndex.end() || found->second.get() == channel.get()) continue;
        channel->bindSourceChannel(found->second);
    }
}

void LogDataSource::close() {
    // The published clone loses its layer sources but keeps its channel lists, so a lookup after
    // this still finds the channels, though cancelled.
    const ChannelsState next = cloneSet(*channels());
    for (const LogChannelPtr& channel : next->all)
        channel->cancel();
    next->layerSources.clear();
    m_channels.store(next);
    // Before the format goes and before the owner may destroy us: a limits
    // job still running would otherwise store into a closed, freed source.
    finishLimitsWork(*next);
    unload();
    // Dependencies go only after the limits jobs have ended and the format is unloaded, so no job
    // loses a source while it computes.
    for (const LogChannelPtr& channel : next->all)
        channel->clearDependencies();
    setActivation(false);
}

// Stores the sources in the set as well as in the channels, because setMathsChannels() later hands
// them from the set to the channels it makes. The lists do not change, so no new index is needed.
void LogDataSource::setLayerSources(const std::vector<LogLayerSource>& sources, int32_t mode) {
    ChannelsState next;
    {
        WriteGuard guard(m_lock);
        next = cloneSet(*channels());
        next->layerSources = sources;
        next->layerSourcesMode = mode;
        m_channels.store(next);
    }
    for (const LogChannelPtr& channel : next->all)
        channel->setDependencies(sources, mode);
}

// Returns the distance channel in force afterwards, which need not be the one passed in; a caller
// must go on with the returned one.
LogChannelPtr LogDataSource::installDistanceChannel(const LogChannelPtr& distance, const LogChannelPtr& calculated,
                                                   bool keepSameExpression) {
    ChannelsState previous;
    LogChannelPtr replaced;
    {
        WriteGuard guard(m_lock);
        previous = channels();
        // A newly built channel with the same script is dropped for the installed one, which keeps
        // what it has already computed and leaves its readers undisturbed.
        if (keepSameExpression && calculated && previous->distance && previous->calculatedDistance &&
            previous->distance->info()->script == calculated->info()->script)
            return previous->distance;
        // Nothing changes (a log without any distance, asked again): a wide
        // log's lists are not copied and indexed again for it.
        if (distance.get() == previous->distance.get() && calculated.get() == previous->calculatedDistance.get())
            return distance;
        const ChannelsState next = cloneSet(*previous);
        next->distance = distance;
        if (next->calculatedDistance && next->calculatedDistance.get() != calculated.get()) {
            // Cancelled while the lock is held, so it has stopped counting before the new set
            // appears; its dependencies are cleared after the lock is released.
            next->calculatedDistance->cancel();
            replaced = next->calculatedDistance;
        }
        next->calculatedDistance = calculated;
        // The calculated channel is listed in set.all only by indexChannels(), so a new one, or a
        // null that removes the old, takes effect through this call.
        indexChannels(*next);
        m_channels.store(next);
    }
    // A replaced calculated channel lets go of this source, as the channels
    // of a closing source do.
    if (replaced) replaced->clearDependencies();
    // Whatever read the old distance channel reads another one now.
    if (previous->distance)
        for (const LogChannelPtr& channel : previous->all)
            channel->onChannelChanged(*previous->distance);
    return distance;
}

namespace {

// The user's units when they say anything, else the file's.
const vorn::units::UnitID& channelUnits(const LogChannelInfo& info) {
    // Either field is enough: user units that name a quantity but no unit still win over the
    // file's.
    const vorn::units::UnitID& user = info.userUnits;
    return !user.unit.isEmpty() || !user.quantity.isEmpty() ? user : info.fileUnits;
}

// The channel's unit text, else the fallback.
vorn::String unitTextOr(const LogChannel& channel, const vorn::String& fallback) {
    const vorn::units::UnitID& units = channelUnits(*channel.info());
    // The fallback serves only a channel with neither unit nor quantity. One with a quantity alone
    // gives whatever its units print as.
    if (units.unit.isEmpty() && units.quantity.isEmpty()) return fallback;
    return units.toString();
}

// 'name'[unit][rad]: an angle in radians for the haversine step.
vorn::String angleTerm(const LogChannel& channel, const DistanceSettings& settings) {
    // A channel Lat in deg gives 'Lat'[deg][rad]. One in rad gives 'Lat'[rad], without a second
    // bracket, and so does one with no unit when the default is empty.
    const vorn::String unit = unitTextOr(channel, settings.defaultAngleUnit);
    vorn::String term = vorn::String("'") + channel.name() + vorn::String("'");
    if (!unit.isEmpty()) term += vorn::String("[") + unit + vorn::String("]");
    if (!(unit == "rad")) term += vorn::String("[rad]");
    return term;
}

}  // namespace

// A channel Speed in km/h gives integrate('Speed'[km/h][m/s]). With m/s, or with no unit at all,
// it gives integrate('Speed'[m/s]). The same settings and units give the same text, which
// installDistanceChannel() relies on to recognise an unchanged expression.
vorn::String LogDataSource::speedDistanceExpression(const LogChannel& speed, const DistanceSettings& settings) {
    const vorn::String unit = unitTextOr(speed, settings.defaultSpeedUnit);
    vorn::String text = vorn::String("integrate('") + speed.name();
    text += unit.isEmpty() ? vorn::String("'") : vorn::String("'[") + unit + vorn::String("]");
    if (!(unit == "m/s")) text += vorn::String("[m/s]");
    return text + vorn::String(")");
}

// With a gate G and angles in deg the text is
// integrate_sum(if(prev('G'),gps_haversine_delta('Lon'[deg][rad],'Lat'[deg][rad],1000),0)).
// Without a gate, or with a nameless one, the if and its 0 fall away together. Longitude stands
// before latitude.
vorn::String LogDataSource::gpsDistanceExpression(const LogChannel& longitude, const LogChannel& latitude,
                                                  const LogChannel* gate, const DistanceSettings& settings) {
    const bool gated = gate && !gate->name().isEmpty();
    vorn::String text("integrate_sum(");
    if (gated) text += vorn::String("if(prev('") + gate->name() + vorn::String("'),");
    text += vorn::String("gps_haversine_delta(") + angleTerm(longitude, settings) + vorn::String(",") +
            angleTerm(latitude, settings) + vorn::String(",1000)");
    if (gated) text += vorn::String(",0)");
    return text + vorn::String(")");
}

// Prefers a recorded distance, then one integrated from speed, then one from GPS positions; a
// later choice is tried only when the earlier ones gave neither a channel nor an expression.
// Calling it again with nothing changed keeps the channel already installed.
LogChannelPtr LogDataSource::updateDistanceChannel(const DistanceSettings& settings) {
    LogChannelPtr result;
    vorn::String expression;
    if (settings.useRecordedDistance) {
        result = channelByAnyName(settings.distanceChannelNames);
        if (result) {
            // Sets the units only where the user has none, so a unit chosen earlier survives each
            // update.
            result->setUserUnitsIfUnset(vorn::units::UnitID(settings.distanceUnit, vorn::String("distance")));
            result->markSourceFlag();
        }
    }
    if (!result && settings.deriveFromSpeed)
        if (const LogChannelPtr speed = channelByAnyName(settings.speedChannelNames))
            expression = speedDistanceExpression(*speed, settings);
    if (!result && expression.isEmpty() && settings.deriveFromGps) {
        const LogChannelPtr latitude = channelByAnyName(settings.latitudeChannelNames);
        const LogChannelPtr longitude = channelByAnyName(settings.longitudeChannelNames);
        // The gate is optional and may be null, whereas both coordinates are needed for an
        // expression.
        const LogChannelPtr gate = channelByAnyName(settings.gateChannelNames);
        if (latitude && longitude) expression = gpsDistanceExpression(*longitude, *latitude, gate.get(), settings);
    }
    LogChannelPtr built;
    if (!expression.isEmpty() && m_services.channels) {
        LogChannelInfoPtr info(new LogChannelInfo());
        info->name = vorn::String("Calculated Distance");
        info->setFlag(LogChannelInfo::OwnData, true);
        info->setFlag(LogChannelInfo::Calculated, true);
        info->setFlag(LogChannelInfo::SourceMark, true);
        info->setFlag(LogChannelInfo::CalculatedMaths, true);
        info->script = expression;
        // Metres, because the speed expression integrates values converted to m/s.
        info->fileUnits = vorn::units::UnitID(vorn::String("m"), vorn::String("distance"));
        info->interpolation = 1;
        info->fileInterpolation = 1;
        built = m_services.channels->makeMathChannel(*this, info);
        result = built;
    }
    // A channel that can neither be read nor computed is no distance. Math
    // channels evaluate as they are read, so one still to be compiled
    // counts as one to be computed.
    if (result && !result->hasSamples() && !result->needsEvaluation() && !result->needsCompile()) {
        // Both are dropped together. Installing a null pair then also removes a calculated channel
        // left from an earlier update.
        result.reset();
        built.reset();
    }
    result = installDistanceChannel(result, built, true);
    // Works on the channel that installDistanceChannel() returned, which may be the earlier one
    // and not the one just built.
    if (result) result->compile();
    return result;
}

void LogDataSource::detachChannels() {
    const ChannelsState set = channels();
    for (const LogChannelPtr& channel : set->all)
        channel->cancel();
    // From now on setActivation() settles on inactive whatever it is asked, even for a source
    // whose activation is not managed.
    m_closed = true;
}

void LogDataSource::setActivationManaged(bool managed) {
    WriteGuard guard(m_lock);
    // Changes the rule and not the m_active flag. An unmanaged source counts as active in
    // isActive() at once, but its hook and refresh wait for the next setActivation().
    m_activationManaged = managed;
}

void LogDataSource::setStreaming(bool streaming) {
    WriteGuard guard(m_lock);
    m_streamingRequested = streaming;
    // The hook runs with the write lock held.
    streamingChanged(streaming);
}

// Returns whether the kind changed. The laps are not rebuilt here, so the new kind shows in them
// at the next rebuildLaps().
bool LogDataSource::setLapMarkerKind(uint8_t kind) {
    WriteGuard guard(m_lock);
    if (kind == m_lapMarkerKind) return false;
    m_lapMarkerKind = kind;
    return true;
}

bool LogDataSource::isActive() const {
    return m_active.load(std::memory_order_acquire) || !m_activationManaged;
}

void LogDataSource::setActivation(bool requested) {
    bool state = false;
    {
        WriteGuard guard(m_lock);
        // An unmanaged source is on whatever was requested. Only m_closed overrides that.
        state = (m_activationManaged ? requested : true) && !m_closed;
        // A repeated request ends here, so the hook, the refresh and the limits requests run once
        // for each real change.
        if (state == m_active.load()) return;
        m_active.store(state);
    }
    // Called after the lock is released, as is all that follows: requestLimitsOf() and
    // cancelLimitsOf() take it themselves.
    setActive(state);
    const ChannelsState set = channels();
    if (state) {
        // Compiles the channels before their limits are queued, so the jobs meet compiled maths.
        refresh();
        requestLimitsOf(set->all);
    } else {
        cancelLimitsOf(set->all);
        for (const LogChannelPtr& channel : set->all)
            channel->resetMaths();
    }
}

void LogDataSource::refresh() {
    if (!isActive()) return;
    const ChannelsState set = channels();
    for (const LogChannelPtr& channel : set->all) {
        channel->compile();
        channel->needsEvaluation();
    }
    // Only the distance channel gets this further work, after the loop has compiled the channels
    // of the set.
    if (const LogChannelPtr distance = set->distance) {
        distance->requestLimitsPriority();
        distance->computeStatistics();
        // Positions are found by distance through the value index.
        distance->rebuildValueIndex();
    }
}

void LogDataSource::fillInfo(LogDataSourceInfo& out) {
    // The channels a load builds ask too, while the load holds the lock.
    if (m_lock.heldByCurrentThread()) {
        // No guard in this branch: the thread would otherwise wait for a lock that it holds
        // itself.
        presetInfo(out);
        info(out);
        return;
    }
    ReadGuard guard(m_lock);
    // The general values go in first, so the format's info() can replace them.
    presetInfo(out);
    info(out);
}

// ---- markers and laps ----

void LogDataSource::loadMarkers(const std::deque<LogDataMarker>& markers) {
    // Stores the markers as they are given. Unlike setMarkers() it takes no lock, computes no
    // spans and leaves the laps alone.
    vorn::RCPtr<LogDataMarkerInfo> next(new LogDataMarkerInfo());
    next->markers = markers;
    m_markers.store(next);
    m_workingMarkers = markers;
}

void LogDataSource::setMarkers(const std::deque<LogDataMarker>& markers) {
    WriteGuard guard(m_lock);
    LogDataSourceInfo record;
    presetInfo(record);
    info(record);
    vorn::RCPtr<LogDataMarkerInfo> next(new LogDataMarkerInfo());
    next->markers = markers;
    // Spans are written into the new record before it is published; once stored, a record is
    // shared with readers and must not change.
    if (m_services.laps) m_services.laps->computeSpans(next->markers, record.lapMarkerKind);
    m_markers.store(next);
    // Taken from the record and not from the argument, so the working copy that rebuildLaps()
    // reads has the spans too.
    m_workingMarkers = next->markers;
    rebuildLaps();
}

// Takes no lock of its own; setMarkers() calls it under the write lock. Without a laps service the
// new record has a duration but no laps.
void LogDataSource::rebuildLaps() {
    LogDataSourceInfo record;
    presetInfo(record);
    info(record);
    const vorn::RCPtr<LogDataLapInfo> previous = m_laps.load();
    vorn::RCPtr<LogDataLapInfo> next(new LogDataLapInfo());
    // The version rises with each new record, also when the laps come out the same, unlike in
    // setLaps().
    next->version = previous ? previous->version + 1 : 1;
    next->duration = record.duration;
    if (m_services.laps) next->laps = m_services.laps->buildLaps(m_workingMarkers, m_lapMarkerKind, record.duration);
    m_laps.store(next);
}

std::pair<TimeValue, TimeValue> LogDataSource::lap(int index) const {
    const vorn::RCPtr<LogDataLapInfo> info = lapInfo();
    if (!info) return {};
    // -1 stands for the whole log. With laps of 0 to 60 s and 60 to 125 s it gives 0 to 125 s;
    // without laps the end is the duration. Any other index outside the list gives two default
    // times.
    if (index == -1)
        return {TimeValue(0), info->laps.empty() ? info->duration : info->laps.back().end};
    if (index < 0 || size_t(index) >= info->laps.size()) return {};
    return {info->laps[size_t(index)].start, info->laps[size_t(index)].end};
}

void LogDataSource::setLaps(const std::vector<LogDataLap>& laps) {
    {
        WriteGuard guard(m_lock);
        const vorn::RCPtr<LogDataLapInfo> current = m_laps.load();
        // The same laps again leave the version as it is and spare the channels a refresh.
        if (current && current->laps == laps) return;
        vorn::RCPtr<LogDataLapInfo> next(new LogDataLapInfo());
        next->version = current ? current->version + 1 : 1;
        next->duration = current ? current->duration : TimeValue();
        next->laps = laps;
        m_laps.store(next);
    }
    // The channels are refreshed once the lock is released and the new laps are stored, so they
    // read the new ones.
    const ChannelsState set = channels();
    for (const LogChannelPtr& channel : set->all)
        channel->refresh();
}

// ---- building and indexing the channel set ----


void LogDataSource::clearActiveIfManaged() {
    // Changes only the flag: no hook runs and no limits are withdrawn, as setActivation() would
    // do.
    if (m_activationManaged) m_active.store(false);
}

// Builds the lists that come from the file and leaves the three maths lists, the added channels
// and the distance as they are. The indexes are left empty and set.all is not renewed, so
// indexChannels() must follow before the set is used.
void LogDataSource::buildChannels(ChannelsStateImpl& set) {
    set.proxies.clear();
    set.internal.clear();
    set.data.clear();
    set.derived.clear();
    set.fileMaths.clear();
    set.nameIndex.clear();
    set.idIndex.clear();
    set.fastest.reset();
    LogChannelFactory* factory = m_services.channels;
    if (!factory) return;
    // Runs over the enumeration by number, so a new internal kind is made only when its value lies
    // between these two.
    for (uint8_t kind = LogChannelFactory::TimeChannel; kind <= LogChannelFactory::LapChannel; ++kind) {
        LogChannelPtr channel =
            factory->makeInternalChannel(*this, static_cast<LogChannelFactory::InternalKind>(kind), set.basePeriod);
        if (channel) set.internal.push_back(channel);
    }
    LogDataSourceInfo record;
    presetInfo(record);
    info(record);
    for (uint32_t index = 0; index < record.channelCount; ++index) {
        const LogChannelInfoPtr description = channelInfo(index);
        if (!description) continue;
        LogChannelPtr channel;
        // The order of the tests matters: maths and derived channels are recognised first because
        // they need no samples of their own, while a plain channel without samples is left out.
        if (description->flag(LogChannelInfo::OwnData)) {
            channel = factory->makeMathChannel(*this, description);
            if (channel) set.fileMaths.push_back(channel);
        } else if (factory->isDerived(*description)) {
            channel = factory->makeDerivedChannel(*this, description);
            if (channel) set.derived.push_back(channel);
        } else if (description->sampleCount != 0) {
            const SampleRate rate = description->sampleRate();
            // A plain channel also needs a usable rate: a period, or a kind that does without one.
            // Otherwise no channel is made for its description.
            if (rate.hasPeriod() || rate.kind() == SampleRate::Variable || rate.kind() == SampleRate::Constant) {
                channel = factory->makeDataChannel(*this, description, index, rate.kind() == SampleRate::Fixed);
                if (channel) set.data.push_back(channel);
            }
        }
        // The proxy comes in addition to its channel, which stays in its own list. A negative
        // number means that there is none.
        if (channel && description->logger.proxyNumber >= 0) {
            LogChannelPtr proxy = factory->makeProxy(channel);
            if (proxy) set.proxies.push_back(proxy);
        }
    }
    // These follow the maths found among the channel descriptions, so on an equal name the earlier
    // one keeps it.
    for (uint32_t index = 0; index < record.mathsChannelCount; ++index) {
        const LogChannelInfoPtr definition = mathsChannelInfo(index);
        if (!definition) continue;
        LogChannelPtr channel = factory->makeMathChannel(*this, definition);
        if (channel) set.fileMaths.push_back(channel);
    }
}

void LogDataSource::indexChannels(ChannelsStateImpl& set) {
    // The order of these lists decides who wins a shared name. A maths channel Speed in mathsC
    // hides a logged Speed, while one in mathsA or among the added channels does not. For a shared
    // identifier the later list wins instead.
    set.all.clear();
    appendAll(set.all, set.proxies);
    appendAll(set.all, set.mathsC);
    appendAll(set.all, set.mathsB);
    appendAll(set.all, set.internal);
    appendAll(set.all, set.data);
    appendAll(set.all, set.fileMaths);
    appendAll(set.all, set.derived);
    if (set.calculatedDistance) set.all.push_back(set.calculatedDistance);
    appendAll(set.all, set.mathsA);
    appendAll(set.all, set.added);

    set.nameIndex.clear();
    set.idIndex.clear();
    set.fastest.reset();
    // Stays in force when no indexed channel has a fixed period.
    set.basePeriod = TimeValue(kDefaultBasePeriod);
    // The first channel of a name keeps it; an identifier's text names its
    // latest channel, over a channel of that name too. The names are sorted
    // once (the set's order breaking ties) and the identifiers by their
    // bytes, whose order is that of their upper-case hexadecimal texts; the
    // two runs are then merged into the indexes from their ends, so a wide
    // log's keys are neither searched for one by one nor compared as texts
    // more than a sort needs. What the indexes need of a channel (its
    // record, identifier, fixed period and the references the indexes hold)
    // is read in one pass in the set's order: the sorted passes then touch
    // no channel, whose scattered memory bounded a wide log's index.
    const auto count = static_cast<uint32_t>(set.all.size());
    std::vector<LogChannelInfoPtr> infos;
    std::vector<vorn::Uuid> identifiers;
    std::vector<int64_t> periods;  // 0: none
    std::vector<LogChannelPtr> nameRefs, idRefs, textRefs;
    infos.reserve(count);
    identifiers.reserve(count);
    periods.reserve(count);
    nameRefs.reserve(count);
    idRefs.reserve(count);
    textRefs.reserve(count);
    struct NameKey {
        uint64_t head;
        std::wstring_view text;
        uint32_t channel;
    };
    // An identifier as its two order words.
    struct IdKey {
        uint64_t high;
        uint64_t low;
        uint32_t channel;
    };
    std::vector<NameKey> byName;
    std::vector<IdKey> ids;
    byName.reserve(count);
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const LogChannelPtr& channel = set.all[i];
        // Holding the record keeps its name unchanged for the passes below, which read it twice
        // and count on equal lengths, even if the channel is given another record meanwhile.
        infos.push_back(channel->info());
        const LogChannelInfo& info = *infos.back();
        identifiers.push_back(channel->identifier());
        int64_t period = 0;
        // A cancelled or disabled channel is still indexed, but its period does not count towards
        // the base period.
        if (!channel->isCancelled() && info.flag(LogChannelInfo::Enabled)) {
            const SampleRate rate = info.sampleRate();
            if (rate.kind() == SampleRate::Fixed) period = rate.period().count;
        }
        periods.push_back(period);
        // Three references for each channel, one for each entry it can get: its name, its
        // identifier and its identifier's text. Each is moved out at most once below.
        nameRefs.push_back(channel);
        idRefs.push_back(channel);
        textRefs.push_back(channel);
        ids.push_back({identifiers.back().orderWord(0), identifiers.back().orderWord(1), i});
    }
    // The names copied side by side, each with its head: most of the sort's
    // comparisons are of two words, and the rest read neighbouring memory
    // rather than each channel's own text (a wide log's sort of its names
    // was most of its index).
    std::wstring nameChars;
    {
        std::size_t total = 0;
        for (const LogChannelInfoPtr& info : infos) total += keyView(info->name).size();
        nameChars.reserve(total);
        for (const LogChannelInfoPtr& info : infos) nameChars.append(keyView(info->name));
        // The views are made only when every name is in, because an append could move the buffer
        // under them. Speed and RPM become SpeedRPM, with views of 5 characters at 0 and of 3 at
        // 5.
        std::size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t n = keyView(infos[i]->name).size();
            const std::wstring_view text(nameChars.data() + at, n);
            byName.push_back({keyHead(text), text, i});
            at += n;
        }
    }
    // Heads that differ must order as their texts do, or the merge below would meet names out of
    // order. Equal names fall back to the place in the set: std::sort is not stable, and the first
    // of a run has to be the earliest channel.
    auto sortNames = [&byName] {
        std::sort(byName.begin(), byName.end(), [](const NameKey& a, const NameKey& b) {
            if (a.head != b.head) return a.head < b.head;
            const int order = compareKeyText(a.text, b.text);
            return order < 0 || (order == 0 && a.channel < b.channel);
        });
    };
    // A wide log's names are sorted on a thread of their own while this one
    // sorts and indexes the identifiers, which the names' sort never reads.
    struct Joined {
        // Joined on every way out, also by an exception, since destroying a joinable std::thread
        // ends the program. Being declared after byName and nameChars, it is destroyed before
        // them, so the sort cannot outlive its data.
        std::thread thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } names;
    constexpr uint32_t kSortApart = 8192;
    // Until the join further down, byName and nameChars belong to the sorting thread and must not
    // be touched here.
    if (count >= kSortApart) {
        try {
            names.thread = std::thread(sortNames);
        } catch (const std::system_error&) {  // no thread to be had: sorted here
        }
    }
    // Covers both a log below the limit and one whose thread could not be started.
    if (!names.thread.joinable()) sortNames();
    // Equal identifiers end up next to each other, with the latest channel of the set last.
    std::sort(ids.begin(), ids.end(), [](const IdKey& a, const IdKey& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.channel < b.channel;
    });
    // The last channel of each identifier, and the texts of those not null.
    std::vector<uint32_t> idOwners;
    std::vector<vorn::String> idTexts;
    idOwners.reserve(ids.size());
    idTexts.reserve(ids.size());
    set.idIndex.reserve(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Skips all but the last of a run. When channels 2, 5 and 9 share an identifier, only 9
        // gets the entry.
        if (k + 1 < ids.size() && ids[k].high == ids[k + 1].high && ids[k].low == ids[k + 1].low) continue;
        const uint32_t owner = ids[k].channel;
        set.idIndex.append(identifiers[owner], std::move(idRefs[owner]));
        vorn::String text = LogChannel::identifierText(identifiers[owner]);
        // Such an identifier keeps its entry in idIndex but adds nothing to the names.
        if (text.empty()) continue;
        idOwners.push_back(owner);
        idTexts.push_back(std::move(text));
    }
    // Must come before the merge, the first reader of the sorted names.
    if (names.thread.joinable()) names.thread.join();
    // The first channel in name order of the shortest fixed period.
    int64_t best = 0;
    set.nameIndex.reserve(std::size_t(count) + idTexts.size());
    auto claim = [&](vorn::String&& key, LogChannelPtr&& channel, uint32_t owner) {
        const int64_t period = periods[owner];
        // Only a channel that wins an entry can become the fastest. The strict comparison keeps
        // the first on a tie: with A and B both at 10 ms, A stays.
        if (period != 0 && (!set.fastest || period < best)) {
            // Copied before the reference is moved into the index below; the other way round,
            // fastest would be left with a moved-from pointer.
            set.fastest = channel;
            best = period;
        }
        set.nameIndex.append(std::move(key), std::move(channel));
    };
    // Names A, A, C and an identifier text B merge like this: A is claimed for its first channel
    // and n jumps to 2, then B comes before C and is claimed, then C follows as no text is left.
    // The keys thus reach the index in ascending order, each once.
    std::size_t n = 0, d = 0;
    std::size_t next = 0;  // the end of the run of names equal to the nth
    while (n < byName.size() || d < idTexts.size()) {
        if (n < byName.size()) {
            const NameKey& first = byName[n];
            // The later channels of the same name give way to the first.
            if (next <= n) {
                // Worked out once for each run: while identifier texts are claimed in between, n
                // stands still and next stays ahead of it.
                next = n + 1;
                while (next < byName.size() && compareKeyText(byName[next].text, first.text) == 0) ++next;
            }
            const vorn::String* text = d < idTexts.size() ? &idTexts[d] : nullptr;
            // With no text left, -1 lets the remaining names through.
            const int order = text ? compareKeyText(first.text, keyView(*text)) : -1;
            if (order < 0) {
                claim(vorn::String(first.text.data(), first.text.size()), std::move(nameRefs[first.channel]), first.channel);
                n = next;
                continue;
            }
            // An identifier's text of the same spelling takes the name.
            if (order == 0) n = next;
        }
        // Reached when the text sorts before the next name, equals it, or no name is left. On
        // equality the whole run of that name has been passed over, and its channels get no name
        // entry.
        claim(std::move(idTexts[d]), std::move(textRefs[idOwners[d]]), idOwners[d]);
        ++d;
    }
    if (set.fastest) set.basePeriod = TimeValue(best);
}

// ---- maths lists ----

bool LogDataSource::setMathsChannels(MathsList list, const std::vector<LogChannelInfoPtr>& definitions,
                                     vorn::String* error) {
    // Matches the definitions with the channels of one list, publishes the result and compiles it.
    // Returns true only when something changed; a definition that does not compile still stays in
    // the list, and its message goes to error.
    LogChannelFactory* factory = m_services.channels;
    if (!factory) return false;
    const ChannelsState current = channels();
    const std::vector<LogChannelPtr>& old =
        list == MathsList::A ? current->mathsA : list == MathsList::B ? current->mathsB : current->mathsC;
    std::vector<LogChannelPtr> fresh;
    bool changed = false;
    for (const LogChannelInfoPtr& given : definitions) {
        if (!given) continue;
        const LogChannelInfoPtr definition = LogChannelInfo::cloneBare(*given);
        // Divides the definitions between sources: a global one takes only those that refer to
        // other files, any other source only those that do not.
        if (factory->refersToOtherFiles(definition) != m_global) continue;
        LogChannelPtr channel;
        // Found by identifier, so a renamed or rewritten channel stays the same object and
        // references to it remain valid.
        for (const LogChannelPtr& candidate : old) {
            if (candidate->identifier() == definition->channelId) {
                channel = candidate;
                break;
            }
        }
        // Comes before the test for Enabled, so a channel being switched off takes its new
        // definition too. It is then missing from fresh and is cancelled below.
        if (channel && factory->redefine(*channel, definition)) changed = true;
        if (!definition->flag(LogChannelInfo::Enabled)) continue;
        if (!channel) {
            channel = factory->makeMathChannel(*this, definition);
            if (!channel) continue;
            changed = true;
        }
        fresh.push_back(channel);
    }
    for (const LogChannelPtr& channel : old) {
        if (!containsChannel(fresh, channel.get())) {
            channel->cancel();
            changed = true;
        }
    }
    // Nothing is published, compiled or announced without a change. The same definitions in
    // another order do not count as one.
    if (!changed) return false;
    ChannelsState published;
    {
        WriteGuard guard(m_lock);
        // Cloned from the set published now and not from the one read at the start, so a change
        // made to the other lists in between is kept.
        published = cloneSet(*channels());
        (list == MathsList::A ? published->mathsA : list == MathsList::B ? published->mathsB : published->mathsC) = fresh;
        indexChannels(*published);
        m_channels.store(published);
    }
    for (const LogChannelPtr& channel : fresh) {
        // Dependencies are set before compile(), so that an expression is compiled with its layer
        // sources in place.
        channel->setDependencies(published->layerSources, published->layerSourcesMode);
        const CompileStatus status = channel->compile();
        // Messages of several channels are joined by line breaks, after any text that error
        // already held.
        if (!status.ok && error && !status.message.empty()) {
            if (!error->empty()) *error += vorn::String("\n");
            *error += status.message;
        }
    }
    // The file lists its channels again only when it hears of the new set;
    // whoever handed in the list may not be the file itself.
    if (m_host) m_host->notifyChannelsChanged();
    return true;
}

// ---- lookups ----

LogChannelPtr LogDataSource::channelByName(const vorn::String& name) const {
    // The index also holds identifier texts, so a channel can be found by either spelling. When a
    // name equals such a text, the identifier's channel is returned.
    const ChannelsState set = channels();
    const auto found = set->nameIndex.find(name);
    return found == set->nameIndex.end() ? LogChannelPtr() : found->second;
}

LogChannelPtr LogDataSource::channelById(const vorn::Uuid& id) const {
    const ChannelsState set = channels();
    const auto found = set->idIndex.find(id);
    return found == set->idIndex.end() ? LogChannelPtr() : found->second;
}

// The order of the names is an order of preference, and all are looked up in one snapshot. An
// empty list gives null.
LogChannelPtr LogDataSource::channelByAnyName(const std::vector<vorn::String>& names) const {
    const ChannelsState set = channels();
    for (const vorn::String& name : names) {
        const auto found = set->nameIndex.find(name);
        if (found != set->nameIndex.end()) return found->second;
    }
    return LogChannelPtr();
}

// Replaces what out held. Identifier texts are among the names, in the index's order.
void LogDataSource::channelNames(std::vector<vorn::String>& out) const {
    const ChannelsState set = channels();
    out.clear();
    out.reserve(set->nameIndex.size());
    for (const auto& entry : set->nameIndex)
        out.push_back(entry.first);
}

// Appends to what the list holds. A channel with both a name entry and an identifier entry comes
// twice.
void LogDataSource::channelsByName(std::vector<LogChannelPtr>& inOut) const {
    const ChannelsState set = channels();
    inOut.reserve(inOut.size() + set->nameIndex.size());
    for (const auto& entry : set->nameIndex)
        inOut.push_back(entry.second);
}

void LogDataSource::addChannel(const LogChannelPtr& channel) {
    if (!channel) return;
    {
        // The current set is read under the lock, so that two additions at once cannot both start
        // from the same set and lose one channel.
        WriteGuard guard(m_lock);
        const ChannelsState current = channels();
        if (!containsChannel(current->added, channel.get())) {
            const ChannelsState next = cloneSet(*current);
            next->added.push_back(channel);
            indexChannels(*next);
            m_channels.store(next);
        }
    }
    // Sent with the lock released, and also when the channel was already there.
    if (m_host) m_host->notifyChannelsChanged();
}

void LogDataSource::removeChannel(const LogChannelPtr& channel) {
    if (!channel) return;
    // Takes effect for whatever channel is passed, though only the added list is searched below; a
    // channel from another list stays in the set, cancelled.
    channel->cancel();
    {
        WriteGuard guard(m_lock);
        const ChannelsState current = channels();
        if (containsChannel(current->added, channel.get())) {
            const ChannelsState next = cloneSet(*current);
            next->added.erase(std::remove_if(next->added.begin(), next->added.end(),
                                             [&](const LogChannelPtr& c) { return c.get() == channel.get(); }),
                              next->added.end());
            // The removed channel may have held a name, an identifier or the shortest period,
            // which now falls to another one.
            indexChannels(*next);
            m_channels.store(next);
        }
    }
    if (m_host) m_host->notifyChannelsChanged();
}

vorn::RCPtr<MathInfo> LogDataSource::hostMathInfo() const {
    return m_host ? m_host->cachedMathInfo() : vorn::RCPtr<MathInfo>();
}

vorn::String LogDataSource::filePath() const {
    // The host's name for the file, not the m_filePath that open() stores and logDate() reads.
    // Empty without a host.
    return m_host ? m_host->fileName() : vorn::String();
}

// Leaves both outputs untouched when it returns false. Both ends come from the one record held
// here, so they belong together.
bool LogDataSource::channelValueRange(LogChannel& channel, double& minimum, double& maximum) {
    const LogChannelInfoPtr info = channel.info();
    if (!info || !info->dataRange.isValid()) return false;
    minimum = info->dataRange.low;
    maximum = info->dataRange.high;
    return true;
}

}  // namespace yev

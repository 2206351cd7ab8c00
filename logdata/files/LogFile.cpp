/*
 * Loads a log through its data source on a thread of its own, then keeps the channel list,
 * distance maps, cursor values, lap splits and range conversions up to date there. Setters and
 * notifications leave their data and a dirty flag under one mutex and wake the thread, whose
 * service passes turn the flags into work. Results wait in worker-side members until postNotify
 * has the GUI thread run dispatch, which publishes them and tells listeners with the lock
 * released. A name must be set before open, and the thread must have been joined, as close does,
 * before open is called again.
 */
#include "logdata/files/LogFile.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"

#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Mutex.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Thread.h"
#include "framework/services/units/UnitId.h"
#include "framework/services/units/Units.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFormatRegistry.h"

#include <wx/thread.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace yev {

// One request on its way to the file's thread and back; records are pooled
// and outlive neither their file nor their future's last holder.
struct LogFileRequest : LogDataRequest {
    // ConvertRange turns a time range into distances or a distance range into times, chosen by the
    // kind in the range's extra field. DistanceValue ignores the range and gives the distance of
    // the single time in second.
    enum Task : uint8_t { ConvertRange, DistanceValue };
    Task task = ConvertRange;
    // Distances are counted from the distance at this time, both in what is asked and in what is
    // answered.
    TimeValue offset;
    TimeValue second;
    // Makes a cycle with the future, which points back at its record while attached; recycleLocked
    // breaks it from both sides.
    std::shared_ptr<LogDataFuture> future;
    // The worker is running the task; a cancel then leaves the record to it.
    bool running = false;
    // Set by a cancel that came while the task was running. Whoever clears running must then
    // recycle the record, since nobody else will.
    bool orphaned = false;
};

class LogFileImpl : public LogDataFutureOwner {
public:
    // m_isGlobal reads the member m_global, as the parameter has been moved from by then; this
    // relies on m_global being declared before it. The segment cache gets a callback rather than a
    // channel because distanceChannel() goes through the owner's m_impl, which is not set until
    // this constructor has returned.
    LogFileImpl(LogFile* owner, vorn::RefCountedGuardedPtr<LogFile> globalLayerFile)
        : m_owner(owner), m_global(std::move(globalLayerFile)), m_isGlobal(!m_global),
          m_timeSegments([owner] { return owner->distanceChannel(); }) {}

    ~LogFileImpl() override {
        stop();
        join();
        // Taken out under the lock but closed after it, so that closing the source never runs
        // while the file's mutex is held. The thread is joined by now and cannot put a source
        // back.
        LogDataSourcePtr source;
        {
            vorn::Mutex::Lock hold(m_mutex);
            source = std::move(m_source);
            m_active = false;
        }
        if (source) source->close();
    }

    // Called on the GUI thread just before a load result is announced.
    virtual void onLoadFinished() {}

    // ---- thread ----
    void start() {
        // A thread that has run to its end still counts as joinable, so a file whose load failed
        // also needs join before it can be started again.
        if (m_thread.joinable()) throw vorn::Exception(vorn::String("LogFile thread is already running"));
        // Set before the thread exists, because load and the service loop take a zero as an order
        // to stop.
        m_running = 1;
        m_thread = std::thread([this] { threadMain(); });
    }

    // The flag is cleared first and the wake sent under the lock. A waiter that tested its
    // condition before the change still holds the lock until it sleeps, so the wake cannot fall
    // between its test and its sleep. This only asks the thread to end; join waits for it.
    void stop() {
        m_running = 0;
        vorn::Mutex::Lock hold(m_mutex);
        m_wake.notify_all();
    }

    void join() {
        if (m_thread.joinable()) m_thread.join();
    }

    bool running() const { return m_running.load() != 0; }

    // Every wait of the file's thread releases the whole lock: a nested hold
    // would keep other threads out while it sleeps.
    void checkSingleHold() const {
        if (m_mutex.recursion() != 1) std::abort();
    }
    // The condition is tested with the lock held, so it may read guarded members directly.
    // Conditions used here also test running(), otherwise stop followed by join would wait for
    // ever.
    template <class Pred>
    void waitLocked(Pred done) {
        checkSingleHold();
        m_wake.wait(m_mutex, done);
    }
    // Takes no condition, so it may return on a wake, on the timeout or for no reason; the caller
    // has to read its flags again.
    void waitLockedFor(std::chrono::milliseconds time) {
        checkSingleHold();
        m_wake.wait_for(m_mutex, time);
    }

    LogDataSourcePtr sourceRef() const {
        vorn::Mutex::Lock hold(m_mutex);
        return m_source;
    }
    // Gives the source only once its load has succeeded, whereas sourceRef also gives it while
    // load is still preparing it. Readers on other threads use this one to avoid half-prepared
    // channels; the loading steps themselves need sourceRef.
    LogDataSourcePtr openSourceRef() const {
        vorn::Mutex::Lock hold(m_mutex);
        return m_loaded.load() == 1 ? m_source : LogDataSourcePtr();
    }

    // A failed load ends the thread at once, so servicePass can count on a load that succeeded.
    // Each pass either works or waits, and stop is noticed between passes.
    void threadMain() {
        vorn::Thread::setName(vorn::String(m_global ? "LogFile Thread" : "Global Layer Thread"));
        if (!load()) return;
        while (running())
            servicePass();
    }

    static void setPriorityBelowNormal(bool below) {
        // Linux ranks threads by nice value; +5 keeps loads behind the GUI.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), below ? 5 : 0);
    }

    // Opens the source, checks access, publishes it in m_source and prepares markers, distance and
    // channel list before the file counts as loaded. Every failure, exceptions included, ends in
    // the same place: an error text, m_loaded at 0 and m_loadFinished set, so listeners hear of
    // the end of a load whether or not it worked.
    bool load() {
        vorn::String error;
        bool result = false;
        // While this count is above zero postNotify does nothing. The steps below call it several
        // times; their flags stay set and go out together with the load result through the one
        // call at the end.
        ++m_busy;
        LogDataSourcePtr source;
        try {
            setPriorityBelowNormal(m_lowPriority.load());
            bool managed;
            vorn::String name;
            {
                vorn::Mutex::Lock hold(m_mutex);
                managed = m_activationManaged;
                name = m_fileName;
            }
            if (name == vorn::String(kGlobalLayerName)) {
                if (LogDataSourceMaker make = globalLayerMaker()) source = make(m_owner);
            } else {
                vorn::Thread::setName(vorn::String("LogFile Thread: ") + vorn::fileName(name));
                const int code = detectLogType(name);
                if (LogDataSourceMaker make = logDataSourceMaker(code)) source = make(m_owner);
                if (!source) {
                    error = vorn::tr("Unrecognised file type for '%1'");
                    error.Replace("%1", name);
                }
            }
            if (source) {
                // Provisional settings for opening only. The file's own values are read again when
                // the source is published, so a setter called during a long open still counts.
                source->setActivationManaged(managed);
                source->setStreaming(true);
                vorn::String openError;
                if (!source->open(name, &openError)) {
                    error = openError;
                    source.reset();
                } else if (SetupAclInterface* acl = source->setupAcl()) {
                    // Reached only by a source that carries access rules. Without a gate nobody
                    // can judge them and the load is refused; with one, an unprotected source
                    // passes and a protected one needs the view_log right, which may mean asking
                    // the user.
                    LogAccessGate* gate = logAccessGate();
                    if (!gate || (gate->isProtected(*acl) && !grantAccess(acl, name, "view_log"))) {
                        source->close();
                        source.reset();
                        error = vorn::tr("Access denied");
                    }
                }
            }
            // Tested again because opening and the password prompt can take long. A stop in the
            // meantime makes the load fail as aborted, even when the source itself opened well.
            if (source && running()) {
                // -1 means no kind was chosen and leaves the source's own. Otherwise the low eight
                // bits are passed on: 3 stays 3, and 258 would arrive as 2.
                const int32_t lapKind = m_lapMarkerKind.load();
                if (lapKind != -1) source->setLapMarkerKind(static_cast<uint8_t>(lapKind & 0xFF));
                {
                    vorn::Mutex::Lock hold(m_mutex);
                    source->setActivationManaged(m_activationManaged);
                    source->setStreaming(m_streaming);
                    m_source = source;
                    m_active = source->isActive();
                    source->fillInfo(m_info);
                    m_beaconsDirty = true;
                    m_mathsA = m_info.stfByte != 0;
                }
                // The order matters. refreshDistance marks the channel list dirty and
                // rebuildChannelList clears that mark, so the other way round the first service
                // pass would build the list a second time.
                applyPendingMarkers(*source);
                refreshDistance(*source);
                source->refresh();
                rebuildChannelList();
                setPriorityBelowNormal(false);
                {
                    vorn::Mutex::Lock hold(m_mutex);
                    result = bool(m_source);
                }
                if (result) {
                    // Uses the channels of the finished list, the global layer's included, and so
                    // has to come after rebuildChannelList.
                    std::vector<LogChannelPtr> all;
                    collectNamedChannels(all);
                    LogChannel::loadCachedStatistics(all);
                }
            } else {
                if (!running())
                    error = vorn::tr("Aborted loading");
                else if (error.empty())
                    error = vorn::tr("Failed to load file");
                if (source) source->close();
                source.reset();
            }
        } catch (const vorn::Exception& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = vorn::String(e.what());
        }
        // An exception can come after the source was published. It is withdrawn here so that a
        // failed load leaves no source behind in m_source.
        if (!result) {
            vorn::Mutex::Lock hold(m_mutex);
            if (m_source && m_source.get() == source.get()) m_source.reset();
        }
        {
            // Result, error text and finished flag change under one lock, so dispatch cannot see a
            // finished load with the outcome of an earlier one.
            vorn::Mutex::Lock hold(m_mutex);
            m_loaded = result ? 1 : 0;
            m_loadError = error;
            m_loadFinished = true;
        }
        // Must come before postNotify, which would otherwise still see the file as busy and leave
        // the load result unannounced.
        --m_busy;
        postNotify();
        return result;
    }

    // The channels of the name index of this file's source and then the
    // global layer's.
    void collectNamedChannels(std::vector<LogChannelPtr>& out) {
        // The name index lists a channel under its name and its identifier:
        // each channel is kept where it is first listed, and only the
        // channels kept are referenced.
        std::vector<LogDataSource::ChannelsState> sets;
        auto add = [&](const LogDataSourcePtr& source) {
            if (!source) return;
            if (LogDataSource::ChannelsState set = source->channels()) sets.push_back(std::move(set));
        };
        add(sourceRef());
        if (m_global) add(m_global->m_impl->openSourceRef());
        // These point into the name indexes and are valid only while sets holds the channel
        // states, hence the two loops: all states are gathered first, then their entries. The
        // file's own entries come first, so its channels lead the result.
        std::vector<const LogChannelPtr*> listed;
        for (const LogDataSource::ChannelsState& set : sets) {
            listed.reserve(listed.size() + set->nameIndex.size());
            for (const auto& entry : set->nameIndex)
                listed.push_back(&entry.second);
        }
        appendFirstOfEachChannel(listed, out);
    }

    bool grantAccess(SetupAclInterface* acl, const vorn::String& name, const std::string& right);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> openDefinition(const vorncom::EcuIdentity& identity);

    // Lists the source's names, then those of the global layer that the file lacks: with own names
    // a, b and layer names b, c the result is a, b, c. It needs sourceRef because load calls it
    // before the file counts as loaded.
    void rebuildChannelList() {
        LogDataSourcePtr source = sourceRef();
        if (!source) return;
        std::vector<vorn::String> names;
        source->channelNames(names);
        if (m_global) {
            if (LogDataSourcePtr layer = m_global->m_impl->openSourceRef()) {
                std::vector<vorn::String> more;
                layer->channelNames(more);
                std::set<vorn::String> own(names.begin(), names.end());
                for (vorn::String& name : more)
                    if (own.insert(name).second) names.push_back(std::move(name));
            }
        }
        {
            // A new list is put in place instead of changing the old one, which the cursor
            // computation or the GUI thread may still be reading. Maths, readers and cursor values
            // all depend on the list and are marked stale in the same step.
            vorn::Mutex::Lock hold(m_mutex);
            m_working = std::make_shared<const std::vector<vorn::String>>(std::move(names));
            m_mathDirty = true;
            m_channelsDirty = 0;
            m_channelsChanged = 1;
            m_readersInvalid = true;
            m_cursorDirty = true;
        }
        postNotify();
    }

    // One round of the thread: collect the flags under the lock, or wait if there is nothing to
    // do, then work without it. Distance comes before the list, and both before cursor, laps and
    // requests, because each later step reads what the earlier ones made. Flags are cleared before
    // their work starts, or by the step that does it, so a change arriving meanwhile gets another
    // pass.
    void servicePass() {
        LogDataSourcePtr source;
        bool sourceChanged, distanceChanged, distanceDirty, markers, cursor = false, beacons = false;
        bool active;
        LogFileRequest* request = nullptr;
        {
            vorn::Mutex::Lock hold(m_mutex);
            if (!m_source) return;
            // A distance channel evaluated anew keeps its identity, so only its generation shows
            // that the map is out of date.
            if (m_distanceChannel && m_distanceChannel->evaluationGeneration() != m_distanceGeneration)
                m_distanceDirty = true;
            distanceChanged = std::exchange(m_distanceChannelChanged, false);
            active = m_active;
            const bool pending = distanceChanged || m_distanceDirty || m_markersPending || m_sourceChannelsChanged ||
                                 m_cursorDirty || m_beaconsDirty || m_channelsDirty.load() == 1;
            // Pending work of an active file skips the wait and leaves the request queue for a
            // later pass. Requests are therefore taken only when the file had nothing else to do
            // at the start of the pass.
            if (!(pending && active)) {
                // An inactive file waits here even with requests queued, and they stay queued
                // until it is active again.
                if (m_workerQueue.empty() || !active) waitLockedFor(std::chrono::milliseconds(kIdleWakeMs));
                // The wait released the lock, so the source and the active flag may have changed
                // and are read afresh.
                if (!m_source) return;
                active = m_active;
                if (!m_workerQueue.empty()) request = m_workerQueue.front();
            }
            // Only copied, not cleared: refreshDistance and applyPendingMarkers clear their own
            // flags. An inactive file does neither and so keeps them for when it is activated.
            distanceDirty = m_distanceDirty;
            markers = m_markersPending;
            sourceChanged = m_sourceChannelsChanged;
            m_sourceChannelsChanged = false;
            if (active) {
                cursor = m_cursorDirty;
                beacons = m_beaconsDirty;
                // Computing is set in the same locked step that clears dirty. Otherwise
                // isCursorDataReady could find both false while the values are still to be worked
                // out.
                m_cursorComputing = cursor;
                m_cursorDirty = false;
                m_beaconsDirty = false;
            }
            // Set before the lock is released. From here on cancelFuture marks the record orphaned
            // instead of recycling it under the running task.
            if (request) request->running = true;
            source = m_source;
        }
        bool worked = false;
        // Done even for an inactive file, because the flag was already taken above and the change
        // would otherwise be lost.
        if (distanceChanged) {
            clearLayerTimes();
            refreshDistance(*source);
        }
        if (active && running()) {
            if (markers) {
                applyPendingMarkers(*source);
                worked = true;
            }
            if (distanceDirty) {
                // Holds back notifications while the distance and the list mark change; the call
                // at the end of the pass sends what has gathered.
                ++m_busy;
                if (running()) refreshDistance(*source);
                m_channelsDirty = 1;
                --m_busy;
                worked = true;
            }
            if (sourceChanged || m_channelsDirty.load() == 1) {
                source->refresh();
                rebuildChannelList();
                // Changes announced while the list was rebuilt are absorbed
                // here rather than by another trip through the wait.
                for (int round = 0; round < kDrainRounds && running(); ++round) {
                    // The limit of 100 rounds keeps a source that announces a change at every
                    // refresh from holding up the cursor and the requests. A flag still set
                    // afterwards is met by the next pass.
                    bool again;
                    {
                        vorn::Mutex::Lock hold(m_mutex);
                        again = m_sourceChannelsChanged;
                        m_sourceChannelsChanged = false;
                    }
                    if (!again) break;
                    source->refresh();
                    rebuildChannelList();
                }
                worked = true;
            }
            // The list and the distance may have made the cursor stale.
            {
                vorn::Mutex::Lock hold(m_mutex);
                if (m_cursorDirty) {
                    cursor = true;
                    m_cursorComputing = true;
                    m_cursorDirty = false;
                }
                if (m_beaconsDirty) {
                    beacons = true;
                    m_beaconsDirty = false;
                }
            }
            if (cursor && running()) computeCursorData(*source);
            if (beacons) {
                worked = true;
                if (running()) computeBeaconLaps(*source);
            }
        }
        if (cursor) {
            // A pass that could not finish leaves the work for the next one.
            vorn::Mutex::Lock hold(m_mutex);
            if (m_cursorComputing) {
                m_cursorComputing = false;
                m_cursorDirty = true;
            }
        }
        // A request taken in a pass that turned out inactive or stopping goes back to waiting: it
        // was never removed from the queue, so clearing running is enough, unless it was cancelled
        // meanwhile and must be recycled.
        if (request) {
            if (active && running()) {
                runRequest(*request);
                worked = true;
            } else {
                vorn::Mutex::Lock hold(m_mutex);
                request->running = false;
                if (request->orphaned) recycleLocked(request);
            }
        }
        if (active && running()) {
            if (!worked) worked = source->needsLimits();
            if (running()) postNotify();
        }
        // What isProcessing reports. With no work done it still stays at 1 as long as the source
        // needs limits; an inactive file gives 0.
        m_processing = (worked && active) ? 1 : 0;
    }

    // ---- distance ----
    // Rebinds the maps when the source's distance channel or its evaluation
    // has changed since the last refresh.
    void refreshDistance(LogDataSource& source) {
        LogChannelPtr previous;
        int32_t seen;
        {
            vorn::Mutex::Lock hold(m_mutex);
            previous = m_distanceChannel;
            seen = m_distanceGeneration;
        }
        DistanceSettings settings;
        {
            vorn::Mutex::Lock hold(m_mutex);
            settings = m_distanceSettings;
        }
        LogChannelPtr channel = source.updateDistanceChannel(settings);
        const int32_t generation = channel ? channel->evaluationGeneration() : 0;
        // The same channel with the same generation means the map still holds. Stopping here also
        // avoids marking list, cursor and laps dirty, which would start another round of work for
        // nothing.
        if (channel.get() == previous.get() && generation == seen) {
            vorn::Mutex::Lock hold(m_mutex);
            m_distanceDirty = false;
            return;
        }
        clearLayerTimes();
        // Two maps are bound to the same channel: one for this thread, which reads it without a
        // lock, and one for shiftRange, which any thread may call under its own mutex. Both are
        // built before the lock is taken, and after the swap the old ones go away with these
        // locals, outside it.
        DistanceMap map;
        map.setChannel(channel);
        DistanceMap copy;
        copy.setChannel(channel);
        {
            vorn::Mutex::Lock hold(m_mutex);
            m_distanceGeneration = generation;
            m_distanceMap.swap(map);
            {
                // Taken inside m_mutex. Code that needs both must keep this order, or two threads
                // could block each other; shiftRange takes this one alone.
                std::lock_guard<std::mutex> shift(m_shiftMutex);
                m_shiftMap.swap(copy);
            }
            m_distanceChannel = channel;
            m_distanceDirty = false;
            // Everything derived from distance is marked stale together: the list, the cursor
            // values and the splits made from beacons.
            m_channelsDirty = 1;
            m_cursorDirty = true;
            m_beaconsDirty = true;
            m_readers.clear();
            m_distanceScaleChanged = true;
        }
        postNotify();
    }

    void clearLayerTimes() {
        vorn::Mutex::Lock hold(m_mutex);
        m_layerTimes.clear();
    }

    // ---- cursor ----
    double layerStartDistance(TimeValue start) {
        {
            vorn::Mutex::Lock hold(m_mutex);
            // Start times repeat from one cursor move to the next, so their distances are kept.
            // The cache belongs to the current distance channel and is emptied by clearLayerTimes
            // when that changes.
            auto found = m_layerTimes.find(start.count);
            if (found != m_layerTimes.end()) return found->second;
        }
        const double d = m_distanceMap.distanceAtTime(start);
        vorn::Mutex::Lock hold(m_mutex);
        m_layerTimes.emplace(start.count, d);
        return d;
    }

    // A reader keeps the blocks it read: one made before the channel's data
    // changed (a math channel evaluated anew) would give the old values, so
    // it is made again.
    ChannelSampleReader& readerFor(const LogChannelPtr& channel, int32_t generation) {
        CursorReader& slot = m_readers[channel.get()];
        // Read before the reader is made. Data that changes in between leaves the older count in
        // the slot, and the next call makes the reader again.
        const int32_t changes = channel->changeCounter();
        if (!slot.reader || slot.generation != generation || slot.changes != changes) {
            slot.reader = std::make_unique<ChannelSampleReader>();
            slot.generation = generation;
            slot.changes = changes;
        }
        if (slot.reader->channel().get() != channel.get()) slot.reader->setChannel(channel);
        return *slot.reader;
    }

    // Fills one channel's values at time t. The value comes from valueAt and the raw value from a
    // stored sample; when seek finds nothing for t, both come from the last sample, and a channel
    // without samples gives an entry with hasValue false.
    void cursorEntry(LogCursorEntry& entry, const LogChannelPtr& channel, TimeValue t) {
        // Taken before the samples are read: a value read while the channel
        // changes is marked with the older generation and read again.
        entry.generation = channel->evaluationGeneration();
        const LogChannelInfoPtr info = channel->info();
        ChannelSampleReader& reader = readerFor(channel, entry.generation);
        entry.hasValue = false;
        entry.raw = vorncom::Var();
        entry.value = 0.0;
        vorncom::Var value;
        if (reader.seek(t)) {
            value = reader.valueAt(t);
            // The raw value is the last sample's at or before the cursor.
            reader.seek(t);
            entry.raw = reader.currentRawValue();
            // Steps on until a sample lies after t, keeping the last one that does not. With
            // samples at 10, 20 and 30 and t at 25, a reader standing at 10 takes 20, sees 30 and
            // stops, so raw is the sample at 20.
            for (;;) {
                reader.next();
                if (reader.atEnd() || reader.currentTime() > t) break;
                entry.raw = reader.currentRawValue();
            }
            entry.hasValue = true;
        } else if (reader.seekLast()) {
            entry.raw = reader.currentRawValue();
            value = reader.currentValue();
            entry.hasValue = true;
        }
        if (entry.hasValue)
            entry.value = info ? info->scaledValue(value.payload(), uint32_t(value.type())).value : value.toDouble();
        entry.elementBits = info ? info->elementBits() : 4;
        entry.ownData = info && info->flag(LogChannelInfo::OwnData);
        entry.shared = info && (info->flags() & 0x40u) != 0;
    }

    // Works out, for each of this file's layers, where the cursor falls and what each channel
    // reads there. The inputs are copied under the lock and the reading is done without it, so the
    // GUI thread can move the cursor meanwhile; that sets the dirty flag again and leads to
    // another computation.
    void computeCursorData(LogDataSource& source) {
        LogCursorRequest request;
        std::shared_ptr<const std::vector<vorn::String>> namesHeld;
        TimeValue reference;
        bool invalid;
        {
            vorn::Mutex::Lock hold(m_mutex);
            request = m_cursorRequest;
            if (m_layersChanged) {
                m_workingLayers = m_layers;
                m_layersChanged = false;
            }
            reference = m_referenceTime;
            // Shares the list rather than copying it; the names stay valid even if a new list
            // replaces m_working during the work.
            namesHeld = m_working;
            invalid = std::exchange(m_readersInvalid, false);
        }
        // m_readers belongs to this thread, so other code asks for the clearing by flag instead of
        // touching the map.
        if (invalid) m_readers.clear();
        static const std::vector<vorn::String> kNoNames;
        const std::vector<vorn::String>& names = namesHeld ? *namesHeld : kNoNames;
        LogCursorValues values;
        if (!m_workingLayers.empty()) {
            const double referenceDistance = m_distanceMap.distanceAtTime(reference);
            double absolute = 0.0;
            // The cursor's distance counts from the reference time. With the reference at distance
            // 1000, a request for 50 looks up the time at 1050; a request by time whose distance
            // is 1050 gives 50.
            if (request.byDistance) {
                values.distance = request.distance;
                absolute = request.distance + referenceDistance;
                values.time = m_distanceMap.timeAtDistance(absolute);
            } else {
                values.time = request.time;
                values.distance = m_distanceMap.distanceAtTime(request.time) - referenceDistance;
            }
            const vorn::RCPtr<LogDataLapInfo> laps = source.lapInfo();
            values.layers.resize(m_workingLayers.size());
            for (size_t k = 0; k < m_workingLayers.size() && running(); ++k) {
                const LogLayerRecord& layer = m_workingLayers[k];
                LogCursorLayer& out = values.layers[k];
                out.position = layer.position;
                out.file = m_owner;
                out.startTime = layer.start;
                out.startDistance = layerStartDistance(layer.start);
                double at;
                // By time, the layer's offsets are added to the requested time. With request 5000,
                // time offset 200, alignment 30 and no distance offset the cursor stands at 5230.
                if (!request.byDistance) {
                    TimeValue t = request.time + layer.timeOffset;
                    // A distance offset is turned into time at the layer's start: the time taken
                    // to cover that distance from there is added. Without one the map look-up is
                    // skipped.
                    if (layer.distanceOffset != 0.0)
                        t = t + (m_distanceMap.timeAtDistance(out.startDistance + layer.distanceOffset) - layer.start);
                    out.cursorTime = t + layer.alignment;
                    at = m_distanceMap.distanceAtTime(out.cursorTime);
                } else {
                    // By distance, an alignment moves the point from which the layer's distance is
                    // counted. For an unaligned layer starting at 300, with distance offset 20 and
                    // cursor distance 50, the cursor is at 370 and its relative distance is 70.
                    const double base = layer.alignment.count != 0
                                            ? m_distanceMap.distanceAtTime(layer.start + layer.alignment)
                                            : out.startDistance;
                    at = base + layer.distanceOffset + values.distance;
                    out.cursorTime = m_distanceMap.timeAtDistance(at);
                }
                out.relativeTime = out.cursorTime - layer.start;
                out.relativeDistance = at - out.startDistance;
                out.lapDistance = 0.0;
                // A lap includes its start and excludes its end, so with laps 0 to 100 and 100 to
                // 200 a cursor at 100 belongs to the second. Outside every lap the distance stays
                // 0.
                if (laps)
                    for (const LogDataLap& lap : laps->laps)
                        if (lap.start <= out.cursorTime && out.cursorTime < lap.end) {
                            out.lapDistance = at - m_distanceMap.distanceAtTime(lap.start);
                            break;
                        }
                out.entries.resize(names.size());
                for (size_t c = 0; c < names.size(); ++c) {
                    LogCursorEntry& entry = out.entries[c];
                    entry.name = names[c];
                    // Looked up by name each time, in the source first and then in the global
                    // layer, as the name list covers both.
                    const LogChannelPtr channel = m_owner->findChannel(names[c]);
                    if (!channel) {
                        // A name without a channel keeps its place with an empty entry, so index c
                        // means the same channel in every layer.
                        entry = LogCursorEntry();
                        entry.name = names[c];
                        continue;
                    }
                    const LogChannelInfoPtr info = channel->info();
                    // Such a channel is not read again for later layers; they take the first
                    // layer's entry, which was filled earlier in this loop and sits at the same
                    // index.
                    if (k > 0 && info && (info->flags() & 0x40u) != 0) {
                        entry = values.layers[0].entries[c];
                        continue;
                    }
                    cursorEntry(entry, channel, out.cursorTime);
                }
            }
        } else {
            // Without layers an empty result is still stored and announced, which replaces the
            // values of layers that have been removed.
            values.layers.clear();
        }
        vorn::Mutex::Lock hold(m_mutex);
        if (!m_cursorComputing) return;
        // Stays on the worker's side until dispatch copies it to m_cursorPublished, so readers on
        // the GUI thread keep one consistent set of values between two announcements.
        m_cursorWorker = std::move(values);
        m_cursorComputing = false;
        m_cursorReady = true;
    }

    // ---- laps from GPS beacons ----
    void computeBeaconLaps(LogDataSource& source) {
        std::vector<LogLapBeacon> beacons;
        {
            vorn::Mutex::Lock hold(m_mutex);
            beacons = m_beacons;
        }
        const vorn::RCPtr<LogDataLapInfo> table = source.lapInfo();
        // Without beacons the laps keep the splits their markers gave them.
        if (table && !beacons.empty()) {
            // Works on a copy and hands it over through setLaps, so a table already given to a
            // reader is not changed in place.
            std::vector<LogDataLap> laps = table->laps;
            for (LogDataLap& lap : laps) {
                // Beacon distances count from the lap's start. A lap starting at distance 1200
                // with a beacon at 300 gets its split at the time where the distance reaches 1500.
                // Old splits are dropped first, leaving one per beacon in the beacons' order.
                const double start = m_distanceMap.distanceAtTime(lap.start);
                lap.splits.clear();
                for (const LogLapBeacon& beacon : beacons)
                    lap.splits.push_back(m_distanceMap.timeAtDistanceFloor(start + beacon.distance));
            }
            source.setLaps(laps);
        }
        vorn::Mutex::Lock hold(m_mutex);
        m_lapDataReady = true;
        m_mathDirty = true;  // the laps are part of what maths sees
    }

    // ---- markers ----
    void applyPendingMarkers(LogDataSource& source) {
        std::deque<LogDataMarker> pending;
        int32_t count;
        {
            vorn::Mutex::Lock hold(m_mutex);
            if (!m_markersPending) return;
            pending.swap(m_pendingMarkers);
            // Markers and their mode are taken in one step, so a setMarkers call arriving now is
            // kept whole for the next pass.
            count = m_markerCount;
            m_markersPending = false;
        }
        // In flags-only mode the source's own markers stay and just enabled, active and split are
        // copied from the match with the same class, time and kind. A wanted marker without a
        // match is skipped, so this mode neither adds nor removes any. Otherwise the pending list
        // replaces the source's.
        if (count < 1) {
            std::deque<LogDataMarker> current;
            if (vorn::RCPtr<LogDataMarkerInfo> info = source.markerInfo()) current = info->markers;
            for (const LogDataMarker& wanted : pending) {
                auto found = std::find_if(current.begin(), current.end(), [&](const LogDataMarker& m) {
                    return m.markerClass == wanted.markerClass && m.time == wanted.time && m.kind == wanted.kind;
                });
                if (found == current.end()) continue;
                found->enabled = wanted.enabled;
                found->active = wanted.active;
                found->split = wanted.split;
            }
            source.setMarkers(current);
        } else {
            source.setMarkers(pending);
        }
    }

    // ---- requests ----
    LogFileRequest* takeRecordLocked() {
        // The caller holds the lock. The store owns the records for the life of the file and the
        // lists hold plain pointers; a growing store moves its owners but not the records, so
        // those pointers stay valid.
        if (m_freeRequests.empty()) {
            // Records come in batches; the file's pool has no ceiling.
            for (int k = 0; k < kRequestBatch; ++k) {
                m_requestStore.push_back(std::make_unique<LogFileRequest>());
                m_freeRequests.push_back(m_requestStore.back().get());
            }
        }
        LogFileRequest* record = m_freeRequests.back();
        m_freeRequests.pop_back();
        return record;
    }

    // Puts a record back for reuse, with the lock held. It leaves both queues first, as a stale
    // pointer there would run or deliver the next request that gets this record.
    void recycleLocked(LogFileRequest* record) {
        removeFrom(m_workerQueue, record);
        removeFrom(m_guiQueue, record);
        // The future may live on with its holder and must stop pointing at a record that will soon
        // serve another request.
        if (record->future) record->future->detachRequest();
        record->future.reset();
        record->running = false;
        record->orphaned = false;
        m_freeRequests.push_back(record);
    }

    static void removeFrom(std::deque<LogFileRequest*>& queue, LogFileRequest* record) {
        queue.erase(std::remove(queue.begin(), queue.end(), record), queue.end());
    }

    std::shared_ptr<LogDataFuture> queueRequest(LogFileRequest::Task task, const LogDataRangeValue& range,
                                                TimeValue offset, TimeValue second, LogDataFuture::Callback callback) {
        auto future = std::make_shared<LogDataFuture>();
        // Held before the record is queued, because a future without holders is taken as abandoned
        // and its record recycled instead of delivered.
        future->hold();
        vorn::Mutex::Lock hold(m_mutex);
        // All fields are written in the same locked step that queues the record, so the thread
        // never meets a half-filled request or one with values left from its last use.
        LogFileRequest* record = takeRecordLocked();
        future->start(record, this, std::move(callback));
        record->task = task;
        record->results[0] = range;
        record->results[1] = LogDataRangeValue();
        record->offset = offset;
        record->second = second;
        record->future = future;
        record->running = false;
        record->orphaned = false;
        m_workerQueue.push_back(record);
        m_wake.notify_all();
        return future;
    }

    // Puts the ends in rising order whatever order the conversion gave them: 8 and 3 become first
    // 3 and second 8.
    static LogDataRangeValue ordered(double a, double b, int64_t kind) {
        LogDataRangeValue out;
        out.first = std::min(a, b);
        out.second = std::max(a, b);
        out.extra = kind;
        return out;
    }

    // Copies the request under the lock, converts without it and stores the answer under it again.
    // A cancelled request skips the conversion but is still marked done, with an empty result, so
    // its record takes the usual way out.
    void runRequest(LogFileRequest& request) {
        LogDataRangeValue asked;
        LogFileRequest::Task task;
        TimeValue offset, second;
        bool cancelled;
        {
            vorn::Mutex::Lock hold(m_mutex);
            asked = request.results[0];
            task = request.task;
            offset = request.offset;
            second = request.second;
            cancelled = !request.future || request.future->isCancelled();
        }
        LogDataRangeValue result;
        if (!cancelled) {
            const double base = m_distanceMap.distanceAtTime(offset);
            if (task == LogFileRequest::DistanceValue) {
                // A single value is returned as a range whose two ends are equal.
                const double d = m_distanceMap.distanceAtTime(second) - base;
                result = ordered(d, d, kDistanceKind);
            } else if (asked.extra == kTimeKind) {
                // With the offset at distance 100, times lying at distances 150 and 400 give the
                // range 50 to 300.
                result = ordered(m_distanceMap.distanceAtTime(TimeValue(int64_t(asked.first))) - base,
                                 m_distanceMap.distanceAtTime(TimeValue(int64_t(asked.second))) - base, kDistanceKind);
            } else {
                // The way back: 50 to 300 with the offset at distance 100 looks up the times at
                // 150 and 400. The times returned are the log's own and are not reduced by the
                // offset.
                result = ordered(double(m_distanceMap.timeAtDistance(asked.first + base).count),
                                 double(m_distanceMap.timeAtDistance(asked.second + base).count), kTimeKind);
            }
        }
        std::shared_ptr<LogDataFuture> future;
        {
            vorn::Mutex::Lock hold(m_mutex);
            // Stored before markDone, because futureResult reads the results as soon as the future
            // says it is done.
            request.results[1] = result;
            future = request.future;
        }
        if (future) future->markDone();
        {
            vorn::Mutex::Lock hold(m_mutex);
            // From here a cancel may recycle the record itself. One that came earlier left the
            // orphaned mark, which is settled in this same locked step, so the record is recycled
            // once and not also queued for delivery.
            request.running = false;
            removeFrom(m_workerQueue, &request);
            if (request.orphaned)
                recycleLocked(&request);
            else if (std::find(m_guiQueue.begin(), m_guiQueue.end(), &request) == m_guiQueue.end())
                m_guiQueue.push_back(&request);
        }
    }

    // Delivers finished requests one by one and takes the lock anew for each, since the callback
    // runs without it and may queue or cancel requests. A delivered record is not recycled here;
    // it stays attached so that its result can still be read.
    void deliverRequests() {
        for (;;) {
            std::shared_ptr<LogDataFuture> future;
            {
                vorn::Mutex::Lock hold(m_mutex);
                if (m_guiQueue.empty()) return;
                LogFileRequest* record = m_guiQueue.front();
                m_guiQueue.pop_front();
                if (!record->future || record->future->holders() <= 0) {
                    recycleLocked(record);
                    continue;
                }
                future = record->future;
            }
            future->deliver();
        }
    }

    // out[0] gets the range asked for and out[1] the answer. A future that is done but detached
    // from its record gives two empty ranges and still returns true.
    bool futureResult(const LogDataFuture& future, LogDataRangeValue out[2]) override {
        if (!future.isDone()) return false;
        vorn::Mutex::Lock hold(m_mutex);
        const LogDataRequest* request = future.request();
        out[0] = request ? request->results[0] : LogDataRangeValue();
        out[1] = request ? request->results[1] : LogDataRangeValue();
        return true;
    }

    void cancelFuture(LogDataFuture& future) override {
        future.markCancelled();
        vorn::Mutex::Lock hold(m_mutex);
        auto* record = static_cast<LogFileRequest*>(future.request());
        // Other holders still want the answer, so the record stays. The cancelled mark set above
        // remains, and a request that has not started yet will skip its conversion.
        if (future.holders() > 0 || !record) return;
        if (record->running) {
            record->orphaned = true;
            return;
        }
        // The record may hold the last reference to the future.
        std::shared_ptr<LogDataFuture> keep = record->future;
        recycleLocked(record);
    }

    // Posts dispatch to the GUI thread if there is something to tell. At most one post is on its
    // way at a time, so many changes in a row share one dispatch, and a file gone before the post
    // runs is noticed through the guarded pointer.
    void postNotify() {
        if (m_busy.load() != 0) return;
        {
            vorn::Mutex::Lock hold(m_mutex);
            if (m_notifyPosted) return;
            const bool any = m_loadFinished || m_cursorReady || m_lapDataReady || m_baseUnitsChanged ||
                             m_limitsChanged || !m_changedWorker.empty() ||
                             !m_peaksWorker.empty() || m_channelsChanged.load() == 1 || !m_guiQueue.empty();
            if (!any) return;
            m_notifyPosted = true;
        }
        vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(this)] {
            if (LogFileImpl* impl = self.get()) impl->dispatch();
        });
    }

    // Takes all flags and lists in one locked step and then tells listeners without the lock, so
    // that they may call back into the file or let other threads proceed. The load result goes out
    // first, so listeners hear that the file is loaded before any news of its contents.
    void dispatch() {
        bool loadFinished, baseUnits, limits, channels, distanceScale, cursor, laps;
        std::vector<LogChannelPtr> changed, peaks;
        LogFileError result;
        {
            vorn::Mutex::Lock hold(m_mutex);
            // Cleared together with the flags: a change made after this step posts a dispatch of
            // its own instead of relying on this one.
            m_notifyPosted = false;
            loadFinished = std::exchange(m_loadFinished, false);
            baseUnits = std::exchange(m_baseUnitsChanged, false);
            limits = std::exchange(m_limitsChanged, false);
            distanceScale = std::exchange(m_distanceScaleChanged, false);
            cursor = std::exchange(m_cursorReady, false);
            if (cursor) m_cursorPublished = m_cursorWorker;
            laps = std::exchange(m_lapDataReady, false);
            channels = m_channelsChanged.exchange(0) == 1;
            // The public list is switched here, so channels() changes at the same moment as the
            // announcement and not when the thread has built the list.
            if (channels) m_published = m_working;
            changed.swap(m_changedWorker);
            peaks.swap(m_peaksWorker);
            if (loadFinished) {
                // An error noted by openDefinition explains more than the load error that follows
                // from it and is kept; the general text is used when neither is set.
                if (m_reportedError.empty()) m_reportedError = m_loadError;
                result.ok = m_loaded.load() == 1;
                if (!result.ok) result.message = m_reportedError.empty() ? vorn::tr("Failed to load.") : m_reportedError;
            }
        }
        // A listener may drop the last outside reference while it is told.
        vorn::RCPtr<LogFile> keep(m_owner);
        const vorn::GuardedPtr<LogFile> file(m_owner);
        const vorn::GuardedPtr<LogFileImpl> alive(this);
        if (loadFinished) {
            onLoadFinished();
            m_owner->loadFinished(result, keep);
            m_dispatcher.send(events::LogLoaded{result.ok, result.message, file});
        }
        if (distanceScale && alive) {
            m_owner->distanceScaleChanged(m_owner);
            m_dispatcher.send(events::DistanceScaleChanged{file});
        }
        if (cursor && alive) {
            m_owner->cursorDataReady(m_owner);
            m_dispatcher.send(events::CursorData{file});
        }
        if (laps && alive) {
            m_owner->lapDataChanged(m_owner);
            m_dispatcher.send(events::LapDataChanged{file});
        }
        for (const LogChannelPtr& channel : changed) {
            if (!alive) return;
            m_owner->channelChanged(channel.get());
            m_dispatcher.send(events::ChannelChanged{channel});
        }
        for (const LogChannelPtr& channel : peaks) {
            if (!alive) return;
            m_owner->peakDataChanged(channel.get());
            m_dispatcher.send(events::PeakDataChanged{channel});
        }
        if (baseUnits && alive) {
            m_owner->baseUnitsChanged(m_owner);
            m_dispatcher.send(events::BaseUnitsChanged{file});
        }
        if (channels && alive) {
            m_owner->channelsChanged(m_owner);
            m_dispatcher.send(events::ChannelsChanged{file});
        }
        if (alive) deliverRequests();
        if (limits && alive) {
            m_owner->limitsChanged();
            m_dispatcher.send(events::LimitsChanged{file});
        }
    }

    // An idle file also looks around every two seconds without being woken. That is how a new
    // generation of the distance channel is noticed when nothing announced it.
    static constexpr int kIdleWakeMs = 2000;
    static constexpr int kDrainRounds = 100;
    static constexpr int kRequestBatch = 64;
    // Kinds carried in a range's extra field. They tell runRequest which way to convert and tell
    // the receiver what the answer holds.
    static constexpr int64_t kTimeKind = 0;
    static constexpr int64_t kDistanceKind = 1;

    LogFile* m_owner;
    vorn::RefCountedGuardedPtr<LogFile> m_global;
    bool m_isGlobal;

    mutable vorn::Mutex m_mutex;
    std::condition_variable_any m_wake;
    std::atomic<uint8_t> m_running{0};
    // Starts at 1, so a file counts as processing from its creation until a service pass says
    // otherwise.
    std::atomic<uint8_t> m_processing{1};
    // A count and not a flag, because the load and the distance step each raise it around their
    // work.
    std::atomic<int32_t> m_busy{0};
    std::thread m_thread;

    vorn::String m_fileName, m_displayName, m_openedName;

    LogDataSourcePtr m_source;
    std::atomic<int32_t> m_loaded{0};
    vorn::String m_loadError;
    vorn::String m_reportedError;
    LogDataSourceInfo m_info;

    bool m_activationManaged = true;
    bool m_streaming = true;
    std::atomic<int32_t> m_lapMarkerKind{-1};
    std::atomic<bool> m_lowPriority{false};
    bool m_mathsA = true;
    bool m_active = true;

    // The channel names as last listed and as last handed to the GUI
    // thread; a list is never changed once made, so both may hold it.
    std::shared_ptr<const std::vector<vorn::String>> m_working, m_published;
    // Stands for work to be done, a list to rebuild; m_channelsChanged stands for news to be told,
    // a list that dispatch has yet to publish.
    std::atomic<int32_t> m_channelsDirty{0};
    std::atomic<int32_t> m_channelsChanged{0};
    bool m_sourceChannelsChanged = false;
    std::vector<LogChannelPtr> m_changedWorker;
    std::vector<LogChannelPtr> m_peaksWorker;

    bool m_notifyPosted = false;
    bool m_loadFinished = false;
    bool m_baseUnitsChanged = false;
    bool m_limitsChanged = false;

    vorn::EventDispatcher m_dispatcher;

    // ---- distance (the map is the worker's; the shift map any thread's) ----
    DistanceSettings m_distanceSettings;
    LogChannelPtr m_distanceChannel;
    int32_t m_distanceGeneration = 0;
    bool m_distanceDirty = true;
    bool m_distanceChannelChanged = false;
    bool m_distanceScaleChanged = false;
    DistanceMap m_distanceMap;
    mutable std::mutex m_shiftMutex;
    mutable DistanceMap m_shiftMap;
    TimeSegmentCache m_timeSegments;

    // ---- layers, cursor and laps ----
    std::vector<LogLayerRecord> m_layers, m_workingLayers;
    bool m_layersChanged = false;
    TimeValue m_referenceTime;
    LogCursorRequest m_cursorRequest;
    bool m_cursorDirty = false;
    bool m_cursorComputing = false;
    bool m_cursorReady = false;
    LogCursorValues m_cursorWorker, m_cursorPublished;
    // Layer start time to its distance, for the current distance channel.
    std::map<int64_t, double> m_layerTimes;
    // The worker's readers, one per channel.
    struct CursorReader {
        std::unique_ptr<ChannelSampleReader> reader;
        int32_t generation = 0;
        int32_t changes = 0;
    };
    // Used by the file's thread alone and without the lock for reading; other threads ask for it
    // to be emptied through m_readersInvalid.
    std::unordered_map<const LogChannel*, CursorReader> m_readers;
    bool m_readersInvalid = false;
    std::vector<LogLapBeacon> m_beacons;
    bool m_beaconsDirty = false;
    bool m_lapDataReady = false;

    // ---- markers waiting for the source; a count below 1 updates flags ----
    std::deque<LogDataMarker> m_pendingMarkers;
    bool m_markersPending = false;
    int32_t m_markerCount = 1;

    // ---- requests ----
    std::vector<std::unique_ptr<LogFileRequest>> m_requestStore;
    std::vector<LogFileRequest*> m_freeRequests;
    std::deque<LogFileRequest*> m_workerQueue;
    std::deque<LogFileRequest*> m_guiQueue;

    // ---- maths catalogue ----
    MathInfoPtr buildMathInfo();
    void rebindMaths();
    MathInfoProvider* m_mathProvider = nullptr;
    vorn::SignalConnection m_mathProviderConnection;
    MathInfoPtr m_mathInfo;
    bool m_mathDirty = true;
    bool m_mathRequestPosted = false;
};

namespace {

// One question to the GUI thread; the asking thread waits on the file's
// condition for done.
struct LogAccessRequest {
    bool done = false;
    bool granted = false;
};

}  // namespace

// Returns at once if the right is already held. Otherwise the GUI thread asks for the password
// while this thread sleeps, so it must not be called with the file's lock held, which waitLocked
// answers by aborting, nor on the GUI thread, which would wait for itself.
bool LogFileImpl::grantAccess(SetupAclInterface* acl, const vorn::String& name, const std::string& right) {
    LogAccessGate* gate = logAccessGate();
    if (!gate || !acl) return false;
    if (gate->hasRight(*acl, right)) return true;
    // Shared by both sides: the waiting thread may give up on a stop and leave, and the GUI thread
    // can still write its answer to memory that exists.
    auto request = std::make_shared<LogAccessRequest>();
    vorn::String prompt = vorn::tr("A password is required to open %0");
    prompt.Replace("%0", vorn::fileName(name));
    vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(this), request, acl, prompt, right] {
        LogFileImpl* impl = self.get();
        if (!impl) return;
        bool granted = false;
        // A file that is being stopped shows no prompt any more and counts as refused.
        if (impl->running()) {
            if (LogAccessGate* now = logAccessGate()) {
                try {
                    granted = now->requestRight(*acl, right, prompt);
                } catch (const std::exception&) {
                    granted = false;
                }
            }
        }
        // The answer is written under the lock the waiter sleeps on, so it sees granted and done
        // together and cannot miss the wake.
        vorn::Mutex::Lock hold(impl->m_mutex);
        request->granted = granted;
        request->done = true;
        impl->m_wake.notify_all();
    });
    vorn::Mutex::Lock hold(m_mutex);
    // A file closed meanwhile must not leave its thread waiting for an
    // answer the GUI thread, busy joining it, will never give.
    waitLocked([&] { return request->done || !running(); });
    // Woken by a stop without an answer, the right counts as not granted.
    return request->done && request->granted;
}

namespace {

struct LogDefinitionRequest {
    bool done = false;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
};

}  // namespace

// Has the GUI thread open the definition and waits for it, under the same conditions as
// grantAccess. A failure there does not throw here: its text goes to m_reportedError and the
// result is empty. Only a stop of the file throws.
vorn::RefCountedGuardedPtr<vorncom::Vyn> LogFileImpl::openDefinition(const vorncom::EcuIdentity& identity) {
    auto request = std::make_shared<LogDefinitionRequest>();
    // The delegate may run after the caller has left, so it gets a copy instead of a reference to
    // the caller's identity.
    auto wanted = std::make_shared<vorncom::EcuIdentity>(identity);
    vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(this), request, wanted] {
        LogFileImpl* impl = self.get();
        if (!impl) return;
        vorn::RefCountedGuardedPtr<vorncom::Vyn> found;
        if (impl->running()) {
            try {
                if (LogDefinitionOpener open = logDefinitionOpener()) found = open(*wanted);
            } catch (const vorn::Exception& e) {
                vorn::Mutex::Lock hold(impl->m_mutex);
                impl->m_reportedError = e.message();
            } catch (const std::exception& e) {
                vorn::Mutex::Lock hold(impl->m_mutex);
                impl->m_reportedError = vorn::String(e.what());
            }
        }
        vorn::Mutex::Lock hold(impl->m_mutex);
        request->definition = found;
        request->done = true;
        impl->m_wake.notify_all();
    });
    vorn::Mutex::Lock hold(m_mutex);
    waitLocked([&] { return request->done || !running(); });
    if (!running()) throw vorn::OperationAbortedException();
    return request->definition;
}

// ---- LogFile ----

LogFile::LogFile(vorn::RefCountedGuardedPtr<LogFile> globalLayerFile)
    : m_impl(std::make_unique<LogFileImpl>(this, std::move(globalLayerFile))) {}

LogFile::~LogFile() { m_impl.reset(); }

void LogFile::setFileName(const vorn::String& name) {
    vorn::String previous;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        previous = m_impl->m_fileName;
        m_impl->m_fileName = name;
        m_impl->m_displayName = vorn::fileName(name);
    }
    // The first name given is no rename and stays silent, as does setting the same name again. The
    // event goes out after the lock is released, since a listener will probably read the new name.
    if (!previous.empty() && previous != name)
        m_impl->m_dispatcher.send(events::LogFileRenamed{vorn::GuardedPtr<LogFile>(this), previous});
}

vorn::String LogFile::fileName() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_fileName;
}

vorn::String LogFile::displayName() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_displayName;
}

vorn::String LogFile::openedFileName() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_openedName;
}

// Returns at once; the outcome arrives later through dispatch. An old source is moved out under
// the lock but released after it. The file counts as inactive until load has asked the new source.
void LogFile::open() {
    LogDataSourcePtr previous;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        if (m_impl->m_thread.joinable())
            throw vorn::Exception(vorn::String("LogFile::open: thread is already running"));
        if (m_impl->m_fileName.empty()) throw vorn::Exception(vorn::String("LogFile::open: filename not set"));
        m_impl->m_isGlobal = false;
        m_impl->m_loaded = 0;
        m_impl->m_openedName = m_impl->m_fileName;
        m_impl->m_loadError.clear();
        m_impl->m_reportedError.clear();
        previous = std::move(m_impl->m_source);
        m_impl->m_active = false;
    }
    previous.reset();
    m_impl->start();
}

// Unlike open, this ends a running thread itself and may be called again on a file already in use.
// The fixed name it sets is what makes load pick the global layer's source.
void LogFile::openGlobalLayer() {
    m_impl->stop();
    m_impl->join();
    LogDataSourcePtr previous;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_isGlobal = true;
        m_impl->m_loaded = 0;
        m_impl->m_fileName = m_impl->m_displayName = m_impl->m_openedName = vorn::String(kGlobalLayerName);
        m_impl->m_loadError.clear();
        m_impl->m_reportedError.clear();
        previous = std::move(m_impl->m_source);
        m_impl->m_active = true;
    }
    m_impl->m_lowPriority = false;
    previous.reset();
    m_impl->start();
}

// Stops the thread first, then hides the source from openSourceRef before waiting for the thread,
// so other threads stop using it early. m_source keeps its reference until the next open or the
// destructor.
void LogFile::close() {
    m_impl->stop();
    LogDataSourcePtr source;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_active = false;
        source = m_impl->m_source;
        m_impl->m_loaded = 0;
    }
    m_impl->join();
    // A load that ended while we joined may have marked the file loaded.
    m_impl->m_loaded = 0;
    if (source) source->close();
    // Tells listeners at once what the thread left behind, instead of waiting for a posted
    // dispatch.
    m_impl->dispatch();
}

void LogFile::stop() { m_impl->stop(); }
void LogFile::join() { m_impl->join(); }

bool LogFile::isOpen() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_source && m_impl->m_loaded.load() == 1;
}

bool LogFile::isProcessing() const { return m_impl->m_processing.load() != 0; }

bool LogFile::isGlobalLayer() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_isGlobal;
}

// A plain pointer without a reference: it is good only as long as the file keeps this source,
// which the next open ends.
LogDataSource* LogFile::dataSource() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_source.get();
}

// Read by load alone, so a change after loading takes effect with the next load. The same holds
// for setStreaming and setLapMarkerKind.
void LogFile::setActivationManaged(bool managed) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_activationManaged = managed;
}

void LogFile::setStreaming(bool streaming) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_streaming = streaming;
}

void LogFile::setLapMarkerKind(int32_t kind) { m_impl->m_lapMarkerKind = kind; }
void LogFile::setLowPriority(bool low) { m_impl->m_lowPriority = low; }

bool LogFile::isActive() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_active;
}

// The source has the last word: what it reports afterwards is stored, which need not be what was
// asked. It is called before the lock is taken, and the wake lets a thread waiting as inactive
// start on its kept work.
void LogFile::setActive(bool active) {
    LogDataSourcePtr source = m_impl->sourceRef();
    if (source) source->setActivation(active);
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_active = source ? source->isActive() : active;
    m_impl->m_wake.notify_all();
}

void LogFile::addEventHandler(vorn::GuardedObject* listener) { m_impl->m_dispatcher.addListener(listener); }

void LogFile::notifyOffsetsChanged() {
    // Before the event, so that a listener asking for the maths on the GUI thread gets a newly
    // built catalogue.
    markMathInfoStale();
    m_impl->m_dispatcher.send(events::OffsetsChanged{vorn::GuardedPtr<LogFile>(this)});
}

std::vector<vorn::String> LogFile::channels() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_published ? *m_impl->m_published : std::vector<vorn::String>();
}

// The file's own channel hides one of the same name in the global layer. Until the file is loaded
// only the layer is searched.
LogChannelPtr LogFile::findChannel(const vorn::String& name) const {
    if (LogDataSourcePtr source = m_impl->openSourceRef())
        if (LogChannelPtr channel = source->channelByName(name)) return channel;
    if (LogFile* layer = m_impl->m_global.get()) return layer->findChannel(name);
    return LogChannelPtr();
}

LogChannelInfoPtr LogFile::findChannelInfo(const vorn::String& name) const {
    LogChannelPtr channel = findChannel(name);
    return channel ? channel->info() : LogChannelInfoPtr();
}

LogChannelPtr LogFile::fastestChannel() const {
    LogDataSourcePtr source = m_impl->sourceRef();
    return source ? source->fastestChannel() : LogChannelPtr();
}

TimeValue LogFile::basePeriod() const {
    LogDataSourcePtr source = m_impl->sourceRef();
    // Without a source the period is 1 and not 0, which callers could not divide by.
    return source ? source->basePeriod() : TimeValue(1);
}

LogDataSourceInfo LogFile::sourceInfo() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_info;
}

TRange LogFile::duration() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    if (m_impl->m_source && m_impl->m_loaded.load() == 1) return TRange(0.0, double(m_impl->m_info.duration.count));
    return TRange(0.0, 1e9);
}

vorn::RCPtr<LogDataMarkerInfo> LogFile::markerInfo() const {
    LogDataSourcePtr source = m_impl->openSourceRef();
    return source ? source->markerInfo() : vorn::RCPtr<LogDataMarkerInfo>();
}

vorn::RCPtr<LogDataLapInfo> LogFile::lapInfo() const {
    LogDataSourcePtr source = m_impl->openSourceRef();
    return source ? source->lapInfo() : vorn::RCPtr<LogDataLapInfo>();
}

int LogFile::lapCount() const {
    vorn::RCPtr<LogDataLapInfo> laps = lapInfo();
    return laps ? static_cast<int>(laps->laps.size()) : 0;
}

// Several changes of one channel before the next dispatch are told once. A change of the distance
// channel also asks for its map to be checked and for the scale to be announced.
void LogFile::notifyChannelChanged(LogChannel& channel) {
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        auto& pending = m_impl->m_changedWorker;
        if (std::find_if(pending.begin(), pending.end(), [&](const LogChannelPtr& p) { return p.get() == &channel; }) ==
            pending.end())
            pending.emplace_back(&channel);
        if (m_impl->m_distanceChannel.get() == &channel) {
            m_impl->m_distanceChannelChanged = true;
            m_impl->m_distanceScaleChanged = true;
        }
        // The values at the cursor follow the channel's new data.
        m_impl->m_cursorDirty = true;
        m_impl->m_wake.notify_all();
    }
    m_impl->postNotify();
}

void LogFile::notifyBaseUnitsChanged() {
    bool was;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_mathDirty = true;
        // A flag that was already set means an earlier call has asked for the post and no other is
        // needed. The limits and peak data notifications work the same way.
        was = std::exchange(m_impl->m_baseUnitsChanged, true);
    }
    if (!was) m_impl->postNotify();
}

void LogFile::notifyLimitsChanged() {
    bool was;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        was = std::exchange(m_impl->m_limitsChanged, true);
        m_impl->m_wake.notify_all();
    }
    if (!was) m_impl->postNotify();
}

void LogFile::notifyPeakDataChanged(LogChannel& channel) {
    bool added = false;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        auto& pending = m_impl->m_peaksWorker;
        if (std::find_if(pending.begin(), pending.end(), [&](const LogChannelPtr& p) { return p.get() == &channel; }) ==
            pending.end()) {
            pending.emplace_back(&channel);
            added = true;
        }
    }
    if (added) m_impl->postNotify();
}

// Posts nothing itself: the thread must first refresh the source and rebuild the list, and that
// step announces the result.
void LogFile::notifyChannelsChanged() {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_sourceChannelsChanged = true;
    m_impl->m_wake.notify_all();
}

vorn::RefCountedGuardedPtr<vorncom::Vyn> LogFile::threadOpenVyn(const vorncom::EcuIdentity& identity) {
    return m_impl->openDefinition(identity);
}

bool LogFile::syncMainThreadGrantAccess(SetupAclInterface* acl, const vorn::String& name, const std::string& right) {
    return m_impl->grantAccess(acl, name, right);
}

// ---- distance, markers and requests ----

void LogFile::setDistanceSettings(const DistanceSettings& settings) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_distanceSettings = settings;
    m_impl->m_distanceDirty = true;
    m_impl->m_wake.notify_all();
}

DistanceSettings LogFile::distanceSettings() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_distanceSettings;
}

// Empty until the load has succeeded, although the member is already set while load prepares the
// file.
LogChannelPtr LogFile::distanceChannel() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_loaded.load() == 1 && m_impl->m_source ? m_impl->m_distanceChannel : LogChannelPtr();
}

void LogFile::distanceReader(ChannelSampleReader& reader) const {
    reader.setChannel(distanceChannel());
    DistanceMap::prepareDistanceReader(reader);
}

// The display range of the distance channel in metres. For a channel shown in kilometres the
// factor is 1000, so 0 to 5 becomes 0 to 5000; when no conversion is found the numbers stay as
// they are. Without a channel or its info the range is a default one.
TRange LogFile::distanceRange() const {
    const LogChannelPtr channel = distanceChannel();
    if (!channel) return TRange();
    const LogChannelInfoPtr info = channel->info();
    if (!info) return TRange();
    double low = info->rangeMinimum();
    double high = info->rangeMaximum();
    if (const auto units = channel->unitsModel()) {
        vorn::LinearTransform conversion;
        if (units->convert(info->displayUnits(), vorn::units::UnitID(vorn::String("m"), vorn::String("distance")),
                           conversion) &&
            !(conversion.factor == 1.0 && conversion.offset == 0.0)) {
            low = low * conversion.factor + conversion.offset;
            high = high * conversion.factor + conversion.offset;
        }
    }
    return TRange(low, high);
}

// Uses the second map under its own mutex and so does not wait for holders of the file's lock.
// Both ends are shifted separately, after their fractions are cut off.
TRange LogFile::shiftRange(const TRange& range, const LayerReference& reference) const {
    std::lock_guard<std::mutex> hold(m_impl->m_shiftMutex);
    DistanceMap& map = m_impl->m_shiftMap;
    return TRange(double(map.shiftTime(TimeValue(int64_t(range.low)), reference).count),
                  double(map.shiftTime(TimeValue(int64_t(range.high)), reference).count));
}

TimeSegmentCache& LogFile::timeSegmentCache() { return m_impl->m_timeSegments; }

void LogFile::setMarkers(const std::deque<LogDataMarker>& markers, bool flagsOnly) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    // Replaces markers that still wait, together with their mode: of two calls before the next
    // pass, only the second has an effect.
    m_impl->m_pendingMarkers = markers;
    m_impl->m_markerCount = flagsOnly ? 0 : 1;
    m_impl->m_markersPending = true;
    m_impl->m_wake.notify_all();
}

std::shared_ptr<LogDataFuture> LogFile::requestRange(const LogDataRangeValue& range, TimeValue offset,
                                                     LogDataFuture::Callback callback) {
    return m_impl->queueRequest(LogFileRequest::ConvertRange, range, offset, TimeValue(0), std::move(callback));
}

std::shared_ptr<LogDataFuture> LogFile::requestDistance(TimeValue time, TimeValue offset,
                                                        LogDataFuture::Callback callback) {
    return m_impl->queueRequest(LogFileRequest::DistanceValue, LogDataRangeValue(), offset, time, std::move(callback));
}

bool LogFile::requestResult(const LogDataFuture& future, LogDataRangeValue out[2]) const {
    return m_impl->futureResult(future, out);
}

void LogFile::cancelRequest(LogDataFuture& future) { m_impl->cancelFuture(future); }

// ---- layers, cursor and laps ----

void LogFile::setLayers(const std::vector<LogLayerRecord>& layers) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_layers.clear();
    for (const LogLayerRecord& layer : layers) {
        // Only this file's layers are kept, but the layer at position 0 sets the reference time
        // whichever file it belongs to. That gives all files the same reference for the cursor's
        // distance.
        if (layer.file.get() == this) m_impl->m_layers.push_back(layer);
        if (layer.position == 0) m_impl->m_referenceTime = layer.start + layer.timeOffset;
    }
    m_impl->m_layersChanged = true;
    m_impl->m_cursorDirty = true;
    m_impl->m_wake.notify_all();
}

void LogFile::setCursor(const LogCursorRequest& cursor, bool force) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    const bool differs = !(cursor == m_impl->m_cursorRequest);
    m_impl->m_cursorRequest = cursor;
    // An unchanged cursor starts no new computation unless forced.
    if (!differs && !force) return;
    m_impl->m_cursorDirty = true;
    m_impl->m_wake.notify_all();
}

// Gives the values last published, even if older than the cursor; ready tells whether a newer
// computation is waiting or running.
void LogFile::cursorData(LogCursorValues& out, bool* ready) const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    out = m_impl->m_cursorPublished;
    if (ready) *ready = !m_impl->m_cursorDirty && !m_impl->m_cursorComputing;
}

bool LogFile::isCursorDataReady() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return !m_impl->m_cursorDirty && !m_impl->m_cursorComputing;
}

void LogFile::setGpsLapBeacons(const std::vector<LogLapBeacon>& beacons) {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    // The same beacons would give the same splits, so nothing is recomputed or announced.
    if (beacons == m_impl->m_beacons) return;
    m_impl->m_beacons = beacons;
    m_impl->m_beaconsDirty = true;
    m_impl->m_wake.notify_all();
}

LogFile::LapTimes LogFile::lap(int index) const {
    const vorn::RCPtr<LogDataLapInfo> laps = lapInfo();
    if (!laps || index < 0 || size_t(index) >= laps->laps.size()) return LapTimes();
    const LogDataLap& lap = laps->laps[size_t(index)];
    return LapTimes{lap.start, lap.end, lap.end - lap.start};
}

// Meant for the global layer alone; on any other file the call does nothing.
void LogFile::setLayerSources(const std::vector<LogLayerSource>& sources, const int32_t& mode) {
    if (!isGlobalLayer()) return;
    if (const LogDataSourcePtr source = m_impl->sourceRef()) source->setLayerSources(sources, mode);
}

TRange LogFile::lapRange(int index) const {
    const vorn::RCPtr<LogDataLapInfo> laps = lapInfo();
    if (!laps) return TRange(0.0, 0.0);
    // -1 stands for the whole log. Any other index outside the table gives 0 to 0, as does -1 when
    // there is no lap table at all.
    if (index == -1) return duration();
    if (index < 0 || size_t(index) >= laps->laps.size()) return TRange(0.0, 0.0);
    const LogDataLap& lap = laps->laps[size_t(index)];
    return TRange(double(lap.start.count), double(lap.end.count));
}

}  // namespace yev

// ---- maths catalogue ----

namespace yev {

// Takes functions, constants and units from the provider, or the built-in ones without it, and
// adds the info of each channel of this file and the global layer. Units and catalogue come from
// objects that take their own locks, so the file's lock must not be held here.
MathInfoPtr LogFileImpl::buildMathInfo() {
    MathInfoPtr info(new MathInfo());
    MathInfoPtr base;
    if (m_mathProvider) base = m_mathProvider->getMathInfo();
    // The global layer's maths sees every open file: its provider's
    // catalogue is its own.
    if (base && m_isGlobal) return base;
    if (base) {
        info->functions = base->functions;
        info->constants = base->constants;
        info->units = base->units;
    } else {
        info->functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*baseMathFunctionModel()));
        info->addBuiltinConstants();
        info->units = m_owner->unitsModel();
    }
    std::vector<LogDataSource::ChannelsState> sets;
    auto add = [&](const LogDataSourcePtr& source) {
        if (!source) return;
        if (LogDataSource::ChannelsState set = source->channels()) sets.push_back(std::move(set));
    };
    add(openSourceRef());
    if (m_global) add(m_global->m_impl->openSourceRef());
    std::vector<const LogChannelPtr*> listed;
    for (const LogDataSource::ChannelsState& set : sets)
        for (const auto& entry : set->nameIndex)
            listed.push_back(&entry.second);
    std::vector<LogChannelPtr> channels;
    appendFirstOfEachChannel(listed, channels);
    info->channels.reserve(channels.size());
    for (const LogChannelPtr& channel : channels)
        if (channel) info->channels.push_back(channel->info());
    return info;
}

void LogFileImpl::rebindMaths() {
    std::vector<LogChannelPtr> all;
    collectNamedChannels(all);
    for (const LogChannelPtr& channel : all)
        channel->rebindMathsContext();
}

// Only the GUI thread builds the catalogue. Another thread takes the one that exists, even if
// stale, and waits for the GUI thread just when there is none yet; it gets an empty pointer if the
// file is stopped meanwhile.
MathInfoPtr LogFile::getMathInfo() {
    LogFileImpl& impl = *m_impl;
    if (wxThread::IsMain()) {
        bool dirty;
        {
            vorn::Mutex::Lock hold(impl.m_mutex);
            dirty = impl.m_mathDirty || !impl.m_mathInfo;
        }
        // Built outside the lock: the provider and the sources take locks
        // of their own.
        MathInfoPtr fresh = dirty ? impl.buildMathInfo() : MathInfoPtr();
        vorn::Mutex::Lock hold(impl.m_mutex);
        if (fresh) {
            impl.m_mathInfo = fresh;
            impl.m_mathDirty = false;
        }
        // Cleared even when nothing was built, so waiting threads wake, look again and can post a
        // new request.
        impl.m_mathRequestPosted = false;
        impl.m_wake.notify_all();
        return impl.m_mathInfo;
    }
    vorn::Mutex::Lock hold(impl.m_mutex);
    // A caller inside the file's own lock cannot wait (the GUI thread needs
    // the lock to answer): it gets what is cached.
    if (impl.m_mutex.recursion() != 1) return impl.m_mathInfo;
    // A loop, because an answered request may still have left no catalogue; the request is then
    // posted again. The posted flag keeps several waiting threads from each sending one.
    while (impl.running() && !impl.m_mathInfo) {
        if (!impl.m_mathRequestPosted) {
            impl.m_mathRequestPosted = true;
            vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(&impl)] {
                if (LogFileImpl* alive = self.get()) alive->m_owner->getMathInfo();
            });
        }
        impl.waitLocked([&] { return !impl.running() || impl.m_mathInfo || !impl.m_mathRequestPosted; });
    }
    if (!impl.running()) return MathInfoPtr();
    return impl.m_mathInfo;
}

MathInfoPtr LogFile::cachedMathInfo() {
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        // A stale catalogue is good enough off the GUI thread, which saves a wait; on the GUI
        // thread it is rebuilt.
        if (m_impl->m_mathInfo && !(m_impl->m_mathDirty && wxThread::IsMain())) return m_impl->m_mathInfo;
    }
    return getMathInfo();
}

void LogFile::setMathInfoProvider(MathInfoProvider* provider) {
    // Disconnected first, so the old provider cannot report a change while the new one is being
    // put in place.
    m_impl->m_mathProviderConnection = vorn::SignalConnection();
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_mathProvider = provider;
        m_impl->m_mathDirty = true;
    }
    if (!provider) return;
    m_impl->m_mathProviderConnection = provider->mathsChangedSignal().connect(
        [impl = m_impl.get()] {
            // Marked stale before anyone is told, so whoever asks for the maths during the next
            // two calls gets the new catalogue and channels do not bind to the old one.
            impl->m_owner->markMathInfoStale();
            impl->m_owner->mathInfoChanged();
            impl->rebindMaths();
        },
        m_impl.get());
}

void LogFile::markMathInfoStale() {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_mathDirty = true;
}

}  // namespace yev

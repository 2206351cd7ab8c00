#include "logdata/files/LogFile.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"

#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Mutex.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Thread.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFormatRegistry.h"

#include <wx/thread.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>
#include <unordered_set>

namespace yev {

class LogFileImpl : public vorn::GuardedObject {
public:
    LogFileImpl(LogFile* owner, vorn::RefCountedGuardedPtr<LogFile> globalLayerFile)
        : m_owner(owner), m_global(std::move(globalLayerFile)), m_isGlobal(!m_global) {}

    ~LogFileImpl() override {
        stop();
        join();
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
        if (m_thread.joinable()) throw vorn::Exception(vorn::String("LogFile thread is already running"));
        m_running = 1;
        m_thread = std::thread([this] { threadMain(); });
    }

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
    template <class Pred>
    void waitLocked(Pred done) {
        checkSingleHold();
        m_wake.wait(m_mutex, done);
    }
    void waitLockedFor(std::chrono::milliseconds time) {
        checkSingleHold();
        m_wake.wait_for(m_mutex, time);
    }

    LogDataSourcePtr sourceRef() const {
        vorn::Mutex::Lock hold(m_mutex);
        return m_source;
    }
    LogDataSourcePtr openSourceRef() const {
        vorn::Mutex::Lock hold(m_mutex);
        return m_loaded.load() == 1 ? m_source : LogDataSourcePtr();
    }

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

    bool load() {
        vorn::String error;
        bool result = false;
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
                source->setActivationManaged(managed);
                source->setStreaming(true);
                vorn::String openError;
                if (!source->open(name, &openError)) {
                    error = openError;
                    source.reset();
                } else if (SetupAclInterface* acl = source->setupAcl()) {
                    LogAccessGate* gate = logAccessGate();
                    if (!gate || (gate->isProtected(*acl) && !grantAccess(acl, name, "view_log"))) {
                        source->close();
                        source.reset();
                        error = vorn::tr("Access denied");
                    }
                }
            }
            if (source && running()) {
                const int32_t lapKind = m_lapMarkerKind.load();
                if (lapKind != -1) source->setLapMarkerKind(static_cast<uint8_t>(lapKind & 0xFF));
                {
                    vorn::Mutex::Lock hold(m_mutex);
                    source->setActivationManaged(m_activationManaged);
                    source->setStreaming(m_streaming);
                    m_source = source;
                    m_active = source->isActive();
                    source->fillInfo(m_info);
                    m_mathsA = m_info.stfByte != 0;
                }
                source->refresh();
                rebuildChannelList();
                setPriorityBelowNormal(false);
                {
                    vorn::Mutex::Lock hold(m_mutex);
                    result = bool(m_source);
                }
                if (result) {
                    std::vector<LogChannelPtr> all;
                    collectNamedChannels(all);
                    for (const LogChannelPtr& channel : all)
                        channel->loadStatistics();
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
        if (!result) {
            vorn::Mutex::Lock hold(m_mutex);
            if (m_source && m_source.get() == source.get()) m_source.reset();
        }
        {
            vorn::Mutex::Lock hold(m_mutex);
            m_loaded = result ? 1 : 0;
            m_loadError = error;
            m_loadFinished = true;
        }
        --m_busy;
        postNotify();
        return result;
    }

    // The channels of the name index of this file's source and then the
    // global layer's.
    void collectNamedChannels(std::vector<LogChannelPtr>& out) {
        // The name index lists a channel under its name and its identifier.
        std::unordered_set<const LogChannel*> seen;
        auto add = [&](const LogDataSourcePtr& source) {
            if (!source) return;
            const LogDataSource::ChannelsState set = source->channels();
            if (!set) return;
            for (const auto& entry : set->nameIndex)
                if (seen.insert(entry.second.get()).second) out.push_back(entry.second);
        };
        add(sourceRef());
        if (m_global) add(m_global->m_impl->openSourceRef());
    }

    bool grantAccess(SetupAclInterface* acl, const vorn::String& name, const std::string& right);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> openDefinition(const vorncom::EcuIdentity& identity);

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
            vorn::Mutex::Lock hold(m_mutex);
            m_working = std::move(names);
            m_mathDirty = true;
            m_channelsDirty = 0;
            m_channelsChanged = 1;
        }
        postNotify();
    }

    void servicePass() {
        LogDataSourcePtr source;
        bool sourceChanged;
        bool active;
        {
            vorn::Mutex::Lock hold(m_mutex);
            if (!m_source) return;
            active = m_active;
            const bool pending = m_sourceChannelsChanged || m_channelsDirty.load() == 1;
            if (!(pending && active)) {
                waitLockedFor(std::chrono::milliseconds(kIdleWakeMs));
                if (!m_source) return;
                active = m_active;
            }
            sourceChanged = m_sourceChannelsChanged;
            m_sourceChannelsChanged = false;
            source = m_source;
        }
        bool worked = false;
        if (active && running()) {
            if (sourceChanged || m_channelsDirty.load() == 1) {
                source->refresh();
                rebuildChannelList();
                // Changes announced while the list was rebuilt are absorbed
                // here rather than by another trip through the wait.
                for (int round = 0; round < kDrainRounds && running(); ++round) {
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
            if (!worked) worked = source->needsLimits();
            if (running()) postNotify();
        }
        m_processing = (worked && active) ? 1 : 0;
    }

    void postNotify() {
        if (m_busy.load() != 0) return;
        {
            vorn::Mutex::Lock hold(m_mutex);
            if (m_notifyPosted) return;
            const bool any = m_loadFinished || m_baseUnitsChanged || m_limitsChanged || !m_changedWorker.empty() ||
                             !m_peaksWorker.empty() || m_channelsChanged.load() == 1;
            if (!any) return;
            m_notifyPosted = true;
        }
        vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(this)] {
            if (LogFileImpl* impl = self.get()) impl->dispatch();
        });
    }

    void dispatch() {
        bool loadFinished, baseUnits, limits, channels;
        std::vector<LogChannelPtr> changed, peaks;
        LogFileError result;
        {
            vorn::Mutex::Lock hold(m_mutex);
            m_notifyPosted = false;
            loadFinished = std::exchange(m_loadFinished, false);
            baseUnits = std::exchange(m_baseUnitsChanged, false);
            limits = std::exchange(m_limitsChanged, false);
            channels = m_channelsChanged.exchange(0) == 1;
            if (channels) m_published = m_working;
            changed.swap(m_changedWorker);
            peaks.swap(m_peaksWorker);
            if (loadFinished) {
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
        if (limits && alive) {
            m_owner->limitsChanged();
            m_dispatcher.send(events::LimitsChanged{file});
        }
    }

    static constexpr int kIdleWakeMs = 2000;
    static constexpr int kDrainRounds = 100;

    LogFile* m_owner;
    vorn::RefCountedGuardedPtr<LogFile> m_global;
    bool m_isGlobal;

    mutable vorn::Mutex m_mutex;
    std::condition_variable_any m_wake;
    std::atomic<uint8_t> m_running{0};
    std::atomic<uint8_t> m_processing{1};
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

    std::vector<vorn::String> m_working, m_published;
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

bool LogFileImpl::grantAccess(SetupAclInterface* acl, const vorn::String& name, const std::string& right) {
    LogAccessGate* gate = logAccessGate();
    if (!gate || !acl) return false;
    if (gate->hasRight(*acl, right)) return true;
    auto request = std::make_shared<LogAccessRequest>();
    vorn::String prompt = vorn::tr("A password is required to open %0");
    prompt.Replace("%0", vorn::fileName(name));
    vorn::postDelegate([self = vorn::GuardedPtr<LogFileImpl>(this), request, acl, prompt, right] {
        LogFileImpl* impl = self.get();
        if (!impl) return;
        bool granted = false;
        if (impl->running()) {
            if (LogAccessGate* now = logAccessGate()) {
                try {
                    granted = now->requestRight(*acl, right, prompt);
                } catch (const std::exception&) {
                    granted = false;
                }
            }
        }
        vorn::Mutex::Lock hold(impl->m_mutex);
        request->granted = granted;
        request->done = true;
        impl->m_wake.notify_all();
    });
    vorn::Mutex::Lock hold(m_mutex);
    // A file closed meanwhile must not leave its thread waiting for an
    // answer the GUI thread, busy joining it, will never give.
    waitLocked([&] { return request->done || !running(); });
    return request->done && request->granted;
}

namespace {

struct LogDefinitionRequest {
    bool done = false;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
};

}  // namespace

vorn::RefCountedGuardedPtr<vorncom::Vyn> LogFileImpl::openDefinition(const vorncom::EcuIdentity& identity) {
    auto request = std::make_shared<LogDefinitionRequest>();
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

LogDataSource* LogFile::dataSource() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_source.get();
}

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

void LogFile::setActive(bool active) {
    LogDataSourcePtr source = m_impl->sourceRef();
    if (source) source->setActivation(active);
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    m_impl->m_active = source ? source->isActive() : active;
    m_impl->m_wake.notify_all();
}

void LogFile::addEventHandler(vorn::GuardedObject* listener) { m_impl->m_dispatcher.addListener(listener); }

void LogFile::notifyOffsetsChanged() {
    markMathInfoStale();
    m_impl->m_dispatcher.send(events::OffsetsChanged{vorn::GuardedPtr<LogFile>(this)});
}

std::vector<vorn::String> LogFile::channels() const {
    vorn::Mutex::Lock hold(m_impl->m_mutex);
    return m_impl->m_published;
}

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

void LogFile::notifyChannelChanged(LogChannel& channel) {
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        auto& pending = m_impl->m_changedWorker;
        if (std::find_if(pending.begin(), pending.end(), [&](const LogChannelPtr& p) { return p.get() == &channel; }) ==
            pending.end())
            pending.emplace_back(&channel);
        m_impl->m_wake.notify_all();
    }
    m_impl->postNotify();
}

void LogFile::notifyBaseUnitsChanged() {
    bool was;
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_mathDirty = true;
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

}  // namespace yev

// ---- maths catalogue ----

namespace yev {

MathInfoPtr LogFileImpl::buildMathInfo() {
    MathInfoPtr info(new MathInfo());
    MathInfoPtr base;
    if (m_mathProvider) base = m_mathProvider->getMathInfo();
    if (base) {
        info->functions = base->functions;
        info->constants = base->constants;
        info->units = base->units;
    } else {
        info->functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*baseMathFunctionModel()));
        info->addBuiltinConstants();
        info->units = m_owner->unitsModel();
    }
    std::unordered_set<const LogChannel*> seen;
    auto add = [&](const LogDataSourcePtr& source) {
        if (!source) return;
        const LogDataSource::ChannelsState set = source->channels();
        if (!set) return;
        for (const auto& entry : set->nameIndex)
            if (entry.second && seen.insert(entry.second.get()).second) info->channels.push_back(entry.second->info());
    };
    add(openSourceRef());
    if (m_global) add(m_global->m_impl->openSourceRef());
    return info;
}

void LogFileImpl::rebindMaths() {
    std::vector<LogChannelPtr> all;
    collectNamedChannels(all);
    for (const LogChannelPtr& channel : all)
        channel->rebindMathsContext();
}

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
        impl.m_mathRequestPosted = false;
        impl.m_wake.notify_all();
        return impl.m_mathInfo;
    }
    vorn::Mutex::Lock hold(impl.m_mutex);
    // A caller inside the file's own lock cannot wait (the GUI thread needs
    // the lock to answer): it gets what is cached.
    if (impl.m_mutex.recursion() != 1) return impl.m_mathInfo;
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
        if (m_impl->m_mathInfo && !(m_impl->m_mathDirty && wxThread::IsMain())) return m_impl->m_mathInfo;
    }
    return getMathInfo();
}

void LogFile::setMathInfoProvider(MathInfoProvider* provider) {
    m_impl->m_mathProviderConnection = vorn::SignalConnection();
    {
        vorn::Mutex::Lock hold(m_impl->m_mutex);
        m_impl->m_mathProvider = provider;
        m_impl->m_mathDirty = true;
    }
    if (!provider) return;
    m_impl->m_mathProviderConnection = provider->mathsChangedSignal().connect(
        [impl = m_impl.get()] {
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

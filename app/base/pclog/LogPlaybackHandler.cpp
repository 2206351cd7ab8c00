#include "app/base/pclog/LogPlaybackHandler.h"

#include "app/base/session/Session.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "logdata/files/LogDataSource.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vorn {

namespace {

// Every handler alive, made and destroyed on the GUI thread.
std::vector<LogPlaybackHandler*>& allHandlers() {
    static std::vector<LogPlaybackHandler*> handlers;
    return handlers;
}

}  // namespace

LogPlaybackHandler::LogPlaybackHandler(const TickSource& clock)
    : Thread(String("Log playback")), m_tickSource(clock), m_clock(clock) {
    allHandlers().push_back(this);
}

LogPlaybackHandler::~LogPlaybackHandler() {
    std::erase(allHandlers(), this);
    stopThread();
}

bool LogPlaybackHandler::isPlayingInto(const vorncom::Ecu* session) {
    if (!session) return false;
    for (const LogPlaybackHandler* h : allHandlers())
        if (h->isOpen() && h->m_session.get() == session) return true;
    return false;
}

int64_t LogPlaybackHandler::nowUs() { return static_cast<int64_t>(m_clock.now()) * 1000; }

void LogPlaybackHandler::stopThread() {
    if (isRunning()) stopAndJoin();
    else join();
}

void LogPlaybackHandler::stopRequest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wake.notify_all();
    }
    setPaused(false);
}

void LogPlaybackHandler::load(yev::LogDataSource* source, vorncom::Ecu* session) {
    stopThread();
    if (!session || !session->vyn()) return;
    m_session = session;
    m_source = source;
    std::lock_guard<std::mutex> lock(m_lock);
    m_channels.clear();
    if (source) {
        const yev::LogDataSource::ChannelsState state = source->channels();
        uint32_t index = 0;
        for (const yev::LogChannelPtr& c : state->data) {
            auto channel = std::make_unique<PlaybackChannel>();
            channel->channel = c;
            channel->reader.setChannel(c);
            channel->reader.rewind();
            channel->name = c->name();
            channel->index = index++;
            m_channels.push_back(std::move(channel));
        }
    }
    m_routesValid = false;
    m_position = yev::TimeValue(0);
    m_lastEmitted = yev::TimeValue(0);
    m_seekPending.store(false);
    m_rateChanged.store(false);
    const LocalTimeOfDay tod = m_tickSource.localTime();
    const int64_t ms = ((int64_t(tod.hour) * 60 + tod.minute) * 60 + tod.second) * 1000 + tod.millisecond;
    m_timeOfDayOffset = yev::TimeValue(ms * 1000000);
}

void LogPlaybackHandler::open(yev::LogDataSource* source, vorncom::Ecu* session) {
    load(source, session);
    if (!session || !session->vyn()) return;
    m_playing.store(true);
    try {
        start();
    } catch (...) {
        m_playing.store(false);
        throw;
    }
    notifyCommsStatus();
}

void LogPlaybackHandler::setStatusSession(Session* session) { m_statusSession = session; }

void LogPlaybackHandler::notifyCommsStatus() {
    Session* session = m_statusSession.get();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    if (!ecu) return;
    vorncom::CommsStatus status;
    if (vorncom::IEcuComms* comms = ecu->comms()) status.word = comms->statusWord();
    session->commsStatusChanged(status);
}

void LogPlaybackHandler::close() {
    stopThread();
    m_source = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channels.clear();
    }
    m_paused.store(false);
    m_mappings.clear();
    m_routesValid = false;
}

void LogPlaybackHandler::setPaused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused.store(paused);
        m_wake.notify_all();
    }
    notifyCommsStatus();
}

void LogPlaybackHandler::setRate(double rate) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requestedRate = rate > 0.0 ? rate : 1.0;
    m_rateChanged.store(true);
    m_wake.notify_all();
}

double LogPlaybackHandler::rate() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requestedRate;
}

yev::TimeValue LogPlaybackHandler::position() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_position;
}

void LogPlaybackHandler::bindMappings(vorncom::Ecu* session) {
    if (!session) return;
    vorn::bindMappings(m_mappings, session->vyn());
}

void LogPlaybackHandler::seek(yev::TimeValue t) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_seekPending.store(true);
        m_position = t;
        m_wake.notify_all();
    }
    if (!m_source || (m_playing.load() && !m_paused.load())) return;
    // Nobody plays: read the values at t now so that the views show them.
    for (auto& c : m_channels) {
        c->taken.clear();
        yev::ChannelSampleReader reader(c->channel, 16);
        reader.seek(t);
        while ((c->taken.empty() || c->taken.back().time < t) && !reader.atEnd()) {
            c->taken.push_back({reader.currentTime(), reader.currentValue().toDouble()});
            reader.next();
        }
    }
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& c : m_channels) {
            if (c->taken.empty()) continue;
            c->handedOver.swap(c->taken);
            c->taken.clear();
            any = any || !c->handedOver.empty();
        }
    }
    if (any) tick();
}

void LogPlaybackHandler::beginPlayback() {
    m_updatePosted.store(false);
    std::lock_guard<std::mutex> lock(m_lock);
    m_clockBase = nowUs();
}

bool LogPlaybackHandler::playRound() {
    const int64_t now = nowUs();
    int64_t t = static_cast<int64_t>(double(now - m_clockBase) * 1000.0 * m_rate);
    if (m_paused.load()) {
        // Held here; resuming re-bases the clock on the held position.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_seekPending.load()) m_position = yev::TimeValue(t);
        m_seekPending.store(true);
        return true;
    }
    if (m_seekPending.load()) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_seekPending.store(false);
            m_rateChanged.store(false);
            t = m_position.count;
            m_rate = m_requestedRate;
            m_clockBase = now - static_cast<int64_t>(double(t) / m_rate / 1000.0);
        }
        for (auto& c : m_channels) {
            c->reader.seek(yev::TimeValue(t));
            c->dropReadBlock();
            c->readAhead.clear();
        }
    } else if (m_rateChanged.load()) {
        // Re-based so that the position does not jump.
        std::lock_guard<std::mutex> lock(m_lock);
        m_clockBase = now - static_cast<int64_t>(double(t) / m_requestedRate / 1000.0);
        m_rateChanged.store(false);
        m_rate = m_requestedRate;
    }
    const yev::TimeValue at(t);
    for (auto& c : m_channels) c->readUpTo(at);
    bool news = false;
    bool anyLeft = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_seekPending.load()) {
            m_position = at;
            news = true;
        }
        for (auto& c : m_channels) {
            if (c->readAhead.empty()) continue;
            // Samples the GUI has not taken yet are replaced by newer ones.
            c->handedOver.swap(c->readAhead);
            c->readAhead.clear();
            if (c->handedOver.back().time >= at) {
                c->readAhead.push_back(std::move(c->handedOver.back()));
                c->handedOver.pop_back();
            }
            news = news || !c->handedOver.empty();
            anyLeft = anyLeft || !c->readAhead.empty();
        }
    }
    if (news && !m_updatePosted.exchange(true)) postUpdate();
    if (anyLeft) return true;
    if (!m_loop.load()) return false;
    for (auto& c : m_channels) {
        c->reader.rewind();
        c->dropReadBlock();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_clockBase = nowUs();
    return true;
}

void LogPlaybackHandler::PlaybackChannel::readUpTo(yev::TimeValue t) {
    // An update delivers at most the newest kMaxSamplesPerUpdate samples
    // handed over, and the first sample at or after t waits for the next
    // round: older ones would be replaced unseen.
    constexpr std::size_t kKept = kMaxSamplesPerUpdate + 1;
    while (readAhead.empty() || readAhead.back().time < t) {
        if (nextRead == readCount) {
            if (values.size() < kReadBlock) {
                values.resize(kReadBlock);
                times.resize(kReadBlock);
            }
            nextRead = 0;
            readCount = reader.readValues(reader.position(), kReadBlock, values.data(), times.data());
            if (readCount == 0) return;
        }
        // This block's samples up to and with the first one at or after t.
        std::size_t end = nextRead;
        while (end < readCount && times[end] < t) ++end;
        if (end < readCount) ++end;
        std::size_t from = nextRead;
        nextRead = end;
        if (end - from >= kKept) {
            readAhead.clear();
            from = end - kKept;
        } else if (readAhead.size() + (end - from) > kKept) {
            readAhead.erase(readAhead.begin(),
                            readAhead.begin() + std::ptrdiff_t(readAhead.size() + (end - from) - kKept));
        }
        for (std::size_t i = from; i < end; ++i) readAhead.push_back({times[i], values[i]});
    }
}

void LogPlaybackHandler::postUpdate() {
    vorncom::CommsApi::requestPump();
    GuardedPtr<LogPlaybackHandler> self(this);
    postDelegate([self] {
        if (LogPlaybackHandler* h = self.get()) h->onUpdateRequest();
    });
}

void LogPlaybackHandler::onUpdateRequest() {
    m_updatePosted.store(false);
    vorncom::CommsApi::pumpAll();
}

void LogPlaybackHandler::run() {
    GuardedPtr<LogPlaybackHandler> self(this);
    // Announced once the clock is based: a listener may rely on log time 0
    // being now.
    beginPlayback();
    postDelegate([self] {
        if (LogPlaybackHandler* h = self.get()) h->started();
    });
    String error;
    try {
        while (isRunning()) {
            if (!playRound()) break;
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_paused.load()) {
                m_wake.wait(lock, [&] { return !m_paused.load() || !isRunning(); });
                continue;
            }
            if (!isRunning() || m_seekPending.load()) continue;
            m_wake.wait_for(lock, std::chrono::milliseconds(kRoundMs), [&] {
                return !isRunning() || m_seekPending.load() || m_rateChanged.load() || m_paused.load();
            });
        }
    } catch (const Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = String::FromUTF8(e.what());
    } catch (...) {
        error = String("Unspecified Error");
    }
    m_paused.store(false);
    m_playing.store(false);
    postDelegate([self, error] {
        if (LogPlaybackHandler* h = self.get()) h->stopped(error);
    });
}

void LogPlaybackHandler::tick() {
    yev::TimeValue position;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        position = m_position;
        for (auto& c : m_channels) {
            c->taken.swap(c->handedOver);
            c->handedOver.clear();
        }
    }
    if (!m_listeners) return;
    routeMappings();
    for (auto& c : m_channels) {
        if (c->taken.empty()) continue;
        for (const std::size_t m : c->routes) {
            const LogChannelMapping& mapping = m_mappings[m];
            if (mapping.linked) deliver(*c, mapping);
        }
    }
    if (position != m_lastEmitted) {
        m_lastEmitted = position;
        positionChanged(position);
    }
}

void LogPlaybackHandler::routeMappings() {
    if (m_routesValid) return;
    // The channels are replaced only on the GUI thread, as the mappings are.
    for (auto& c : m_channels) {
        c->routes.clear();
        for (std::size_t m = 0; m < m_mappings.size(); ++m)
            if (m_mappings[m].source == c->name) c->routes.push_back(m);
    }
    m_routesValid = true;
}

void LogPlaybackHandler::deliver(PlaybackChannel& channel, const LogChannelMapping& mapping) {
    vorncom::Parameter* parameter = mapping.linked;
    const vorncom::EcuDataRef ref = parameter->dataRef();
    const std::size_t count = channel.taken.size();
    const std::size_t first = count > kMaxSamplesPerUpdate ? count - kMaxSamplesPerUpdate : 0;
    vorncom::EcuRaw bytes;
    m_listeners->deliverEach(ref, count - first, [&](std::size_t k, vorncom::AddressIntervalSet::BlockValue& value) {
        const PlaybackSample& sample = channel.taken[first + k];
        const vorncom::Var raw = parameter->realToRaw(vorncom::Var(mapping.scale(sample.value)));
        bytes = parameter->toEcuRaw(raw);
        // A value the channel's memory cannot hold whole is not delivered.
        if (bytes.size() < ref.size) return false;
        const uint64_t timeUs = static_cast<uint64_t>((sample.time + m_timeOfDayOffset).count / 1000);
        // The same words as the comms engine's blocks carry: views read the
        // bytes through the first and the time stamp from the second.
        value = {reinterpret_cast<uintptr_t>(bytes.data()), uintptr_t(timeUs), bytes.data(), timeUs};
        return true;
    });
}

}  // namespace vorn

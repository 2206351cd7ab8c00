/*
 * Gives a session one replaceable comms engine: connecting by factory or by port ends in
 * createEngine, which tears down the old engine before it builds the next. The listener set, the
 * handlers and the measurement rate stay in the facade, so they carry over from engine to engine.
 * Work reaches the facades through pumpAll, which runs only after a request has raised a
 * process-wide flag. The factory table with the protocol lookup and the list of live facades have
 * a mutex apiece, while the flag and the switches are atomics.
 */
#include "ecu/comms/engine/CommsApi.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vorncom {

namespace {

constexpr EcuError kInvalidPort = 2;  // "Invalid port"

std::atomic<int> g_pumpRequested{0};
std::atomic<int> g_externalPump{0};
std::atomic<int> g_hotplug{1};
std::atomic<int> g_highBaud{1};
std::atomic<int> g_highBaudOnCom{0};
std::atomic<int> g_commsThrottling{1};

// The port factory makers by port kind.
std::mutex g_factoryMutex;
// Built on first call, so registration during static initialisation works in any order. The
// reference is unguarded: callers hold g_factoryMutex while they use it, as with portFactories.
std::function<ConnectionProtocol(const Vyn&, const std::string&)>& protocolLookup() {
    static std::function<ConnectionProtocol(const Vyn&, const std::string&)> lookup;
    return lookup;
}
std::map<int, CommsApi::PortFactoryMaker>& portFactories() {
    static std::map<int, CommsApi::PortFactoryMaker> makers;
    return makers;
}

// The live facades; changed by constructors and destructors on the GUI
// thread, walked by pumpAll.
std::mutex g_liveMutex;
std::vector<CommsApi*>& liveFacades() {
    static std::vector<CommsApi*> facades;
    return facades;
}

}  // namespace

CommsApi::CommsApi() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    // Newest first: after A and then B are constructed, pumpAll visits B before A.
    liveFacades().insert(liveFacades().begin(), this);
}

CommsApi::~CommsApi() {
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        std::erase(liveFacades(), this);
    }
    if (m_engine) {
        try {
            m_engine->disconnect(true);
        } catch (...) {  // destructor: the engine is deleted in any case
        }
        // Reset by hand because the engine was given a pointer to m_listeners, which is declared
        // after m_engine and so would be destroyed before it.
        m_engine.reset();
    }
}

EcuError CommsApi::connect(void*, IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory) {
    createEngine(mediator, std::move(factory));
    const EcuError err = m_engine->connect();
    // A failed start drops the engine, so statusWord reads 0 again and identity returns the empty
    // one.
    if (err != 0) {
        m_engine.reset();
        m_mediator = nullptr;
    }
    return err;
}

std::shared_ptr<CommsFactory> CommsApi::factoryFor(const EcuPortDescription& port) const {
    // The maker is copied under the lock and called after its release, so a maker may itself call
    // setPortFactory without deadlocking.
    PortFactoryMaker maker;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        if (auto it = portFactories().find(port.kind); it != portFactories().end()) maker = it->second;
    }
    return maker ? maker(port) : nullptr;
}

EcuError CommsApi::open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port) {
    std::shared_ptr<CommsFactory> factory = factoryFor(port);
    // Returning here leaves a current engine untouched, whereas a null factory passed to connect
    // tears it down and then throws.
    if (!factory) return kInvalidPort;
    return connect(transaction, mediator, std::move(factory));
}

uint64_t CommsApi::connectForRecovery(IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory,
                                      const vorn::String& path, bool flag) {
    createEngine(mediator, std::move(factory));
    // The engine is started too: only its comms thread opens the port and
    // sends, so an engine left unconnected would never program anything.
    if (m_engine->connect() != 0) return 0;
    return m_engine->programFirmwareFinForRecovery(path, flag);
}

// A port without a factory arrives in createEngine as null, so this throws where open would return
// 2.
uint64_t CommsApi::connectForRecovery(IEcuMediator* mediator, const EcuPortDescription& port,
                                      const vorn::String& path, bool flag) {
    return connectForRecovery(mediator, factoryFor(port), path, flag);
}

void CommsApi::setPortFactory(int kind, PortFactoryMaker maker) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (maker)
        portFactories()[kind] = std::move(maker);
    else
        portFactories().erase(kind);
}

void CommsApi::setProtocolLookup(std::function<ConnectionProtocol(const Vyn&, const std::string&)> lookup) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    protocolLookup() = std::move(lookup);
}

void CommsApi::createEngine(IEcuMediator* mediator, std::shared_ptr<CommsFactory> factory) {
    if (m_engine) {
        m_engine->disconnect(true);
        m_mediator = nullptr;
        m_engine.reset();
    }
    // Checked after the teardown: when this throws, the facade has no engine left.
    if (!factory) throw vorn::Exception(vorn::tr("Could not create comms protocol layer"));
    EngineSettings settings;
    settings.mediator = mediator;
    settings.listeners = &m_listeners;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        settings.protocolFor = protocolLookup();
    }
    if (mediator) settings.traffic = mediator->trafficMonitor();
    m_engine = std::make_unique<comms::VornComms>(settings, std::move(factory));
    // Handed over here because setFastestMeasurementRate may have run while there was no engine,
    // when it only stores the value.
    m_engine->setFastestMeasurementRate(m_fastestMeasurementRate);
    m_mediator = mediator;
}

void CommsApi::disconnect() {
    if (m_engine) m_engine->disconnect(false);
}

void CommsApi::disconnect(bool wait) {
    if (wait)
        disconnectAndWait();
    else
        disconnect();
}

// Only the mediator is cleared; the engine object stays, so its status and identity can still be
// asked for.
void CommsApi::disconnectAndWait() {
    if (!m_engine) return;
    m_engine->disconnect(true);
    m_mediator = nullptr;
}

const EcuIdentity& CommsApi::identity() const {
    static const EcuIdentity empty;
    return m_engine ? m_engine->identity() : empty;
}

void CommsApi::setFastestMeasurementRate(double rate) {
    // The fraction is cut off before comparing: 10.9 becomes 10, equals the initial rate and
    // changes nothing. The rate must fit an unsigned, since converting a negative such as -5 is
    // undefined.
    const unsigned r = unsigned(rate);
    if (r == m_fastestMeasurementRate) return;
    m_fastestMeasurementRate = r;
    if (m_engine) m_engine->setFastestMeasurementRate(r);
}

void CommsApi::updateListeners() {
    if (m_engine) m_engine->refreshDataListeners();
    for (ICommsHandler* h : m_handlers) h->listenersChanged();
}

// A handler added twice is kept once. The facade doesn't own it, so it must be removed before it
// is destroyed. The pump request gets it a tick on the next pumpAll.
void CommsApi::addCommsHandler(ICommsHandler* handler) {
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end()) return;
    m_handlers.push_back(handler);
    handler->attach(&m_listeners);
    g_pumpRequested = 1;
}

void CommsApi::removeCommsHandler(ICommsHandler* handler) {
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it == m_handlers.end()) return;
    handler->attach(nullptr);
    m_handlers.erase(it);
}

bool CommsApi::anyHandlerActive() const {
    return std::any_of(m_handlers.begin(), m_handlers.end(), [](ICommsHandler* h) { return h->isActive(); });
}

uint64_t CommsApi::resumeOpenConnection() {
    return m_engine ? m_engine->resumeOpenConnection() : 0;
}

void CommsApi::requestPump() {
    g_pumpRequested = 1;
}

void CommsApi::markPumpRequested() {
    g_pumpRequested = 1;
}

void CommsApi::pumpAll() {
    // The flag is cleared before the work, so a request raised during the pass survives for the
    // next one. Three requests before a pass still make one pass.
    if (g_pumpRequested.exchange(0) == 0) return;
    std::vector<CommsApi*> facades;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        // Walking a copy keeps the mutex free during callbacks; one that constructs a facade would
        // otherwise deadlock. That facade waits for a later pass.
        facades = liveFacades();
    }
    for (CommsApi* f : facades) {
        if (f->m_engine) f->m_engine->processCompletions();
        // The list is walked in place, so tick must not add or remove handlers on this facade.
        for (ICommsHandler* h : f->m_handlers) h->tick();
    }
}

bool CommsApi::isExternalPump() {
    return g_externalPump.load() != 0;
}
// This setter and the three after it only store the flag; no engine is notified, so a change
// counts from the next time the flag is read.
void CommsApi::setHotplug(bool on) {
    g_hotplug = on ? 1 : 0;
}
void CommsApi::setHighBaud(bool on) {
    g_highBaud = on ? 1 : 0;
}
void CommsApi::setHighBaudOnCom(bool on) {
    g_highBaudOnCom = on ? 1 : 0;
}
void CommsApi::setCommsThrottling(bool on) {
    g_commsThrottling = on ? 1 : 0;
}
bool CommsApi::hotplugEnabled() {
    return g_hotplug.load() != 0;
}
bool CommsApi::commsThrottlingEnabled() {
    return g_commsThrottling.load() != 0;
}
bool CommsApi::highBaudEnabled() {
    return g_highBaud.load() != 0;
}
bool CommsApi::highBaudOnComEnabled() {
    return g_highBaudOnCom.load() != 0;
}

}  // namespace vorncom

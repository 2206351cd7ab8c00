#include "ecu/session/Ecu.h"

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/WriteRawCommand.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/CalibrationExceptions.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vorncom {

namespace {

// Writes made while one lives change the calibration only.
struct Unsent {
    explicit Unsent(int& counter) : depth(counter) { ++depth; }
    ~Unsent() { --depth; }
    Unsent(const Unsent&) = delete;
    Unsent& operator=(const Unsent&) = delete;
    int& depth;
};

// While the session holds a definition and a calibration it is the
// definition's attached calibration, so that the definition's objects read
// and write through it (and so reach the ECU). A definition the session no
// longer serves is detached unless it names another calibration.
void bindDefinition(Ecu& session, Vyn* definition, bool serves) {
    if (!definition) return;
    if (serves)
        definition->setCalibration(&session);
    else if (definition->calibration() == &session)
        definition->setCalibration(nullptr);
}

// The session's pointer to a calibration that is being destroyed, kept until
// its destruction is over: releasing it would give a count back to an object
// that is already going (and delete it twice when it was deleted directly).
// Once dead, the pointer releases nothing.
void setAside(vorn::RefCountedGuardedPtr<ICalibration>&& dying) {
    thread_local std::vector<vorn::RefCountedGuardedPtr<ICalibration>> aside;
    std::erase_if(aside, [](const vorn::RefCountedGuardedPtr<ICalibration>& p) { return !p.isAlive(); });
    aside.push_back(std::move(dying));
}

[[noreturn]] void noCalibration(const wchar_t* operation) {
    throw vorn::Exception(vorn::String(operation) + vorn::String(L": ECU is not associated with a Calibration"));
}

}  // namespace

Ecu::Ecu() = default;

Ecu::Ecu(std::unique_ptr<IEcuComms> comms) : m_comms(std::move(comms)) {}

Ecu::~Ecu() {
    m_connections.clear();
    announceDestruction();
    // The comms (and any engine they hold) go before the calibration and
    // the definition that the engine may still refer to.
    m_comms.reset();
}

// ---- comms ----

IEcuComms& Ecu::checkedComms() const {
    if (!m_comms) throw vorn::InternalException(vorn::String(L"Comms protocol layer not created"));
    return *m_comms;
}

EcuError Ecu::open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port) {
    m_serialNumber.clear();
    m_portDescription = port;
    return checkedComms().open(transaction, mediator, port);
}

EcuCommsSignals* Ecu::attachSignals(uint64_t id, const EcuCommsSignals& signals) {
    return checkedComms().attachSignals(id, signals);
}

void Ecu::cancelRequest(uint64_t id) {
    if (m_comms) m_comms->cancelRequest(id);
}

uint64_t Ecu::readRaw(const EcuDataRef& ref, int32_t chunkLimit) {
    CommsMessage message;
    message.type = CommsMessage::kRead;
    message.dataRef = ref;
    return checkedComms().queueMessage(message, kRawReadRetries, chunkLimit);
}

uint64_t Ecu::readStat1() {
    Vyn* definition = vyn();
    if (!definition || definitionFlagClearByWrite()) return 0;
    const EcuRegister* stat1 = definition->ecuRegister(2);
    if (!stat1) return 0;
    const EcuDataRef ref = stat1->dataRef();
    if (ref.address == kNoEcuAddress) return 0;
    CommsMessage message;
    message.type = CommsMessage::kRead;
    message.dataRef = ref;
    return checkedComms().queueMessage(message, -1, -1);
}

uint64_t Ecu::writeByte(const vorn::String& objectName, uint8_t value) {
    Vyn* definition = vyn();
    if (!definition || definitionFlagClearByWrite()) return 0;
    const MetaObject* object = definition->findChannelByName(objectName);
    if (!object) return 0;
    const EcuDataRef ref = object->dataRef();
    if (ref.address == kNoEcuAddress) return 0;
    CommsMessage message;
    message.type = CommsMessage::kWrite;
    message.dataRef = EcuDataRef{ref.address, 1, ref.extension};
    message.data.assign(&value, 1);
    return checkedComms().queueMessage(message, -1, kSmallWriteChunk);
}

uint64_t Ecu::secure() {
    return writeByte(vorn::String(L"secstat"), 0x80);
}

uint64_t Ecu::writeIspEnable(uint8_t value) {
    return writeByte(vorn::String(L"isp enable code"), value);
}

uint64_t Ecu::writeObjectValue(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) {
    if (!vyn() || !cal()) return 0;
    cal()->write(ref, value, flags, origin);
    CommsMessage message;
    message.type = CommsMessage::kWrite;
    message.dataRef = ref;
    message.data.assign(value.data(), std::min<uint32_t>(ref.size, value.size()));
    return checkedComms().queueMessage(message, -1, -1);
}

uint64_t Ecu::eraseEcuFile(int fileType) {
    return checkedComms().controlCommand(fileType);
}

uint64_t Ecu::readCalibration(ICalibration* calibration) {
    if (!vyn() || !calibration || calibration == this) return 0;
    return checkedComms().readCalibration(calibration);
}

uint64_t Ecu::writeCalibration(ICalibration* calibration, bool afterClear) {
    if (!calibration || calibration == this) return 0;
    if (vyn() && !calibrationMatchesDefinition(vyn(), calibration))
        throw vorn::Exception(vorn::tr("Calibration is not for the same type of ECU as the connected ECU"));
    calibration->updateChecksums();
    // Held across the install: the session may hold the only other reference.
    vorn::RefCountedGuardedPtr<ICalibration> keep(calibration);
    setCalibration(calibration);
    return checkedComms().writeCalibration(calibration, afterClear);
}

uint64_t Ecu::clearCalibration() {
    if (!vyn()) return 0;
    vorn::RefCountedGuardedPtr<Calibration> blank = Calibration::create(vyn());
    return checkedComms().clearCalibration(blank.get());
}

uint64_t Ecu::readUnsecureData() {
    if (!vyn()) return 0;
    if (!cal()) newCalibration();
    return checkedComms().downloadUnsecureData(cal());
}

uint64_t Ecu::recover(const vorn::String& path, IEcuMediator* mediator, const EcuPortDescription& port,
                      const EcuIdentity&) {
    m_serialNumber.clear();
    m_portDescription = port;
    return checkedComms().connectForRecovery(mediator, port, path, false);
}

void Ecu::forward(vorn::Signal<const Changes&>& signal, const Changes& changes) {
    vorn::GuardedPtr<ICalibration> self(this);
    // Objects that cache values against the session see a new state.
    if (&signal == &calibrationDataChanged) bumpGeneration();
    signal(changes);
    if (self && &signal == &dataChanged) changed();
}

void Ecu::connectCalibration() {
    m_connections.clear();
    ICalibration* c = cal();
    if (!c) return;
    m_connections.emplace_back(c->calibrationDataChanged.connect(
        [this](const Changes& changes) { forward(calibrationDataChanged, changes); }));
    m_connections.emplace_back(
        c->volatileDataChanged.connect([this](const Changes& changes) { forward(volatileDataChanged, changes); }));
    m_connections.emplace_back(
        c->dataChanged.connect([this](const Changes& changes) { forward(dataChanged, changes); }));
    m_connections.emplace_back(
        c->logMapChanged.connect([this](LogMap* map, int x, int y) { logMapChanged(map, x, y); }));
    m_connections.emplace_back(c->settingsChanged.connect([this](ICalibration*) { settingsChanged(this); }));
    m_connections.emplace_back(c->extensionChanged.connect([this]() { extensionChanged(); }));
    m_connections.emplace_back(c->aboutToBeDestroyed.connect([this](ICalibration* gone) {
        if (gone != cal()) return;
        m_connections.clear();
        // The calibration is being destroyed: its count is no longer ours
        // to give back.
        setAside(std::move(m_calibration));
        bindDefinition(*this, m_vyn.get(), false);
        bumpGeneration();
        calibrationReset();
    }));
}

void Ecu::setVyn(Vyn* definition, bool rebind) {
    definitionAboutToReset();
    {
        // Held across the change: the session may hold its only reference.
        const vorn::RefCountedGuardedPtr<Vyn> previous = m_vyn;
        m_vyn = definition;
        if (previous.get() != definition) bindDefinition(*this, previous.get(), false);
    }
    if (rebind && cal() && !calibrationMatchesDefinition(definition, cal())) setCalibration(nullptr);
    bindDefinition(*this, m_vyn.get(), cal() != nullptr);
    bumpGeneration();
    definitionReset();
    replaced();
}

void Ecu::setCalibration(ICalibration* calibration) {
    if (calibration == this) return;
    // A batch open on the old calibration is closed there and opened on the
    // new one, so that the brackets stay matched on both.
    for (int i = 0; i < m_batchDepth && cal(); ++i) cal()->endChanges();
    m_calibration = calibration;
    connectCalibration();
    for (int i = 0; i < m_batchDepth && cal(); ++i) cal()->beginChanges();
    bindDefinition(*this, m_vyn.get(), cal() != nullptr);
    bumpGeneration();
    calibrationReset();
    replaced();
}

vorn::RefCountedGuardedPtr<Calibration> Ecu::newCalibration() {
    if (!m_vyn.get()) throw NullVynException(vorn::String(L"Ecu object VYN pointer expired"));
    vorn::RefCountedGuardedPtr<Calibration> calibration = Calibration::create(m_vyn.get());
    setCalibration(calibration.get());
    return calibration;
}

bool Ecu::saveToFile(const vorn::String& path) {
    Calibration* stored = storage();
    return stored && stored->save(path) == kCalibrationOk;
}

bool Ecu::writeWithStateUnrecorded(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states) {
    ICalibration* c = cal();
    if (!c) return false;
    return writeAndSend(ref, [&] { return c->writeWithState(ref, bytes, states, 1); });
}

bool Ecu::isLinkReady() const {
    constexpr uint32_t kConnectedAndBound = 0x03;
    return m_comms && (m_comms->statusWord() & kConnectedAndBound) == kConnectedAndBound;
}

bool Ecu::writeAndSend(const EcuDataRef& ref, const std::function<bool()>& write) {
    if (m_unsent > 0 || ref.size == 0 || ref.address == kNoEcuAddress || !vyn() || !isLinkReady())
        return write();
    std::vector<uint8_t> before(ref.size), after(ref.size);
    peek(ref, before.data(), nullptr);
    const bool written = write();
    // Compared whatever the answer: what changed is what the ECU must get
    // (a locked byte the write skipped, or an equal byte, is not sent).
    peek(ref, after.data(), nullptr);
    bool sent = false;
    for (uint32_t i = 0; i < ref.size;) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        uint32_t end = i + 1;
        while (end < ref.size && before[end] != after[end]) ++end;
        m_comms->writeCached(EcuDataRef{ref.address + i, end - i, ref.extension}, after.data() + i);
        sent = true;
        i = end;
    }
    if (sent) {
        // One write outside a batch is one group of writes; a batch is one
        // group as a whole, ended when it closes.
        if (m_batchDepth > 0)
            m_flushAtBatchEnd = true;
        else
            m_comms->flushWriteCache();
    }
    return written;
}

bool Ecu::storeEcuData(const EcuDataRef& ref, const uint8_t* bytes, int flags, int origin) {
    const Unsent unsent(m_unsent);
    return ICalibration::storeEcuData(ref, bytes, flags, origin);
}

bool Ecu::storeReadBytes(const EcuDataRef& ref, const uint8_t* bytes) {
    ICalibration* c = cal();
    if (!c || !bytes || ref.size == 0) return false;
    std::vector<uint8_t> current(ref.size);
    c->peek(ref, current.data(), nullptr);
    // Bytes of an edit the ECU has not confirmed yet stay as the session
    // has them; the rest takes what was read.
    std::vector<uint8_t> merged(bytes, bytes + ref.size);
    if (m_comms && !m_comms->isWriteCacheEmpty()) {
        for (uint32_t i = 0; i < ref.size; ++i)
            if (m_comms->isWritePending(EcuDataRef{ref.address + i, 1, ref.extension})) merged[i] = current[i];
    }
    if (merged == current) return true;
    // Written into the calibration itself: past the session's sending.
    const std::vector<uint8_t> keep(ref.size, kStateKeep);
    return c->writeWithState(ref, merged.data(), keep.data(), 1);
}

bool Ecu::writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) {
    if (!vyn()) return false;
    // Without states the write keeps them; the undo step is told so.
    std::vector<uint8_t> kept;
    if (!states && m_undo) {
        kept.assign(ref.size, 0);
        peek(ref, nullptr, kept.data());
        states = kept.data();
    }
    return writeRecorded(this, m_undo, ref, bytes, states, origin);
}

// ---- delegation ----

void Ecu::touchAll() {
    if (cal()) cal()->touchAll();
}

int Ecu::loadFile(const vorn::String& path, int flags) {
    return cal() ? cal()->loadFile(path, flags) : kCalibrationNoCalibration;
}

int Ecu::saveToMemory(std::vector<uint8_t>& out, int flags) {
    return cal() ? cal()->saveToMemory(out, flags) : kCalibrationNoCalibration;
}

EcuRaw Ecu::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    return cal() ? cal()->readBytes(out, ref, status) : ICalibration::readBytes(out, ref, status);
}

EcuRaw Ecu::read(EcuRaw& out, const EcuDataRef& ref) {
    return cal() ? cal()->read(out, ref) : ICalibration::read(out, ref);
}

LimitsValidatorResult Ecu::validateLimits(const Var& requested, const EcuObject& object, const SiteIndex& site) {
    if (!m_limitsValidator) return LimitsValidatorResult{requested, false, false};
    return m_limitsValidator(requested, object, site);
}

bool Ecu::writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) {
    if (!cal()) return false;
    if (mask.isEmpty()) return write(ref, value, flags, origin);
    // Combined here rather than in the calibration, so that the write is
    // recorded as one step like any other.
    const int n = value.length();
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    peek(EcuDataRef{ref.address, uint32_t(n), ref.extension}, bytes, nullptr);
    for (int i = 0; i < n; ++i) bytes[i] = uint8_t((value[i] & mask[i]) | (bytes[i] & ~mask[i]));
    return write(ref, EcuRaw::fromBytes(bytes, n), flags, origin);
}

void Ecu::beginChanges() {
    if (!cal()) return;
    ++m_batchDepth;
    cal()->beginChanges();
}

void Ecu::endChanges() {
    if (!cal() || m_batchDepth == 0) return;
    --m_batchDepth;
    cal()->endChanges();
    if (m_batchDepth == 0 && m_flushAtBatchEnd) {
        m_flushAtBatchEnd = false;
        if (m_comms) m_comms->flushWriteCache();
    }
}

void Ecu::updateChecksums() {
    if (cal()) cal()->updateChecksums();
}

bool Ecu::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    return cal() ? cal()->peek(ref, data, state) : ICalibration::peek(ref, data, state);
}

bool Ecu::write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) {
    // Without comms every write changes the calibration only; the flag
    // keeps the state it stores the same either way.
    ICalibration* c = cal();
    if (!c) return false;
    std::optional<Unsent> calibrationOnly;
    if (flags & kWriteCalibrationOnly) calibrationOnly.emplace(m_unsent);
    if (!m_undo || !vyn()) {
        const EcuDataRef written{ref.address, std::min<uint32_t>(ref.size, uint32_t(value.length())), ref.extension};
        return writeAndSend(written, [&] { return c->write(ref, value, flags, origin); });
    }
    // A value write is a raw write whose bytes all take flags as their
    // state, and is recorded as one.
    const uint32_t n = std::min<uint32_t>(ref.size, uint32_t(value.length()));
    const std::vector<uint8_t> states(n, uint8_t(flags));
    return writeRecorded(this, m_undo, EcuDataRef{ref.address, n, ref.extension}, value.data(), states.data(), origin);
}

void Ecu::profiles(std::vector<int>& out) const {
    if (cal())
        cal()->profiles(out);
    else
        out.clear();
}

bool Ecu::getLogMapCell(LogMap* map, int x, int y, float* value, int* count, uint8_t* state) const {
    return cal() && cal()->getLogMapCell(map, x, y, value, count, state);
}
bool Ecu::getLogMapTarget(LogMap* map, int x, int y, Var* out) const {
    return cal() && cal()->getLogMapTarget(map, x, y, out);
}
bool Ecu::getLogMapAux(LogMap* map, int x, int y, float* out) const {
    return cal() && cal()->getLogMapAux(map, x, y, out);
}
bool Ecu::setLogMapCell(LogMap* map, int x, int y, float value, int count, uint8_t state) {
    return cal() && cal()->setLogMapCell(map, x, y, value, count, state);
}
bool Ecu::setLogMapTarget(LogMap* map, int x, int y, const Var& value) {
    return cal() && cal()->setLogMapTarget(map, x, y, value);
}
bool Ecu::setLogMapAux(LogMap* map, int x, int y, float value) {
    return cal() && cal()->setLogMapAux(map, x, y, value);
}

void Ecu::fill(uint8_t state) {
    if (cal()) cal()->fill(state);
}

vorn::String Ecu::userText() const { return cal() ? cal()->userText() : vorn::String(); }
void Ecu::setUserText(const vorn::String& text) {
    if (cal()) cal()->setUserText(text);
}
vorn::String Ecu::textProperty(const vorn::String& key) const {
    return cal() ? cal()->textProperty(key) : vorn::String();
}
vorn::String Ecu::textPropertyKey(int index) const { return cal() ? cal()->textPropertyKey(index) : vorn::String(); }
vorn::String Ecu::textPropertyValue(int index) const {
    return cal() ? cal()->textPropertyValue(index) : vorn::String();
}
int Ecu::textPropertyCount() const { return cal() ? cal()->textPropertyCount() : 0; }
void Ecu::setTextProperty(const vorn::String& key, const vorn::String& value) {
    if (cal()) cal()->setTextProperty(key, value);
}
void Ecu::removeTextProperty(const vorn::String& key) {
    if (cal()) cal()->removeTextProperty(key);
}
void Ecu::clearTextProperties() {
    if (cal()) cal()->clearTextProperties();
}
bool Ecu::setNotes(const vorn::String& notes) { return cal() && cal()->setNotes(notes); }
vorn::String Ecu::notes() const { return cal() ? cal()->notes() : vorn::String(); }
void Ecu::applyUserScalars() {
    if (cal()) cal()->applyUserScalars();
}
bool Ecu::checksumsValid() { return cal() ? cal()->checksumsValid() : true; }
void Ecu::notifyChanged(const EcuDataRef& range) {
    if (cal()) cal()->notifyChanged(range);
}
bool Ecu::computeChecksum(int region, int* out) { return cal() && cal()->computeChecksum(region, out); }
EcuRaw Ecu::readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) {
    return cal() ? cal()->readStored(out, ref, found) : ICalibration::readStored(out, ref, found);
}
void Ecu::addListener(ReadListener* listener) {
    if (cal()) cal()->addListener(listener);
}
void Ecu::removeListener(ReadListener* listener) {
    if (cal()) cal()->removeListener(listener);
}
Calibration* Ecu::storage() { return cal() ? cal()->storage() : nullptr; }
vorn::String Ecu::getCalDataHash() { return cal() ? cal()->getCalDataHash() : vorn::String(); }
EcuDefExtension* Ecu::extension() { return cal() ? cal()->extension() : nullptr; }
const vorn::String* Ecu::systemConstant(const vorn::String& name) const {
    return cal() ? cal()->systemConstant(name) : nullptr;
}
const ICalibration::SystemConstants& Ecu::systemConstants() const {
    return cal() ? cal()->systemConstants() : ICalibration::systemConstants();
}

bool Ecu::setValueForKey(const vorn::String& key, const vorn::Variant& value) {
    if (!cal()) noCalibration(L"setValueForKey");
    return cal()->setValueForKey(key, value);
}

vorn::Variant Ecu::valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const {
    if (!cal()) noCalibration(L"valueForKey");
    return cal()->valueForKey(key, defaultValue);
}

void Ecu::clearValueForKey(const vorn::String& key) {
    if (!cal()) noCalibration(L"clearValueForKey");
    cal()->clearValueForKey(key);
}

}  // namespace vorncom

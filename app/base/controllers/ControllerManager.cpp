/*
 * Connects the controls of hardware devices to objects of the session's definition and keeps both
 * sides in step. An incoming signal is looked up by device and signal id, and the link found
 * writes to its target; a change of calibration data runs the other way, through the links whose
 * ranges overlap it, as feedback to the device. The device table owns the links, while the target
 * table holds weak references to them and feeds the list model. Targets are kept by name and type,
 * and are resolved again whenever the definition changes. Loading and saving turn these tables
 * into file records and back.
 */
#include "app/base/controllers/ControllerManager.h"

#include "app/base/controllers/ControllerConfigFiles.h"
#include "app/base/controllers/MidiController.h"
#include "app/base/controllers/PotBoxController.h"
#include "app/base/controllers/ShuttleXpressController.h"
#include "app/base/session/Session.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Notification.h"
#include "framework/services/ports/VSBPort.h"
#include "framework/services/system/DeviceNotifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace vorn {

namespace {

using vorncom::MetaObject;
using vorncom::Var;

ControllerMapProgrammer& mapProgrammer() {
    // A function-local static exists from its first use on, so the programmer can be set during
    // start-up in any order. Until one is set it is empty and press does nothing.
    static ControllerMapProgrammer programmer;
    return programmer;
}

// A payload as a 32-bit integer: floating values truncated toward zero,
// anything else its low 32 bits.
int32_t toInt32(const Var& v) {
    if (v.isFloating()) return static_cast<int32_t>(std::trunc(v.toDouble()));
    return static_cast<int32_t>(static_cast<uint32_t>(v.payload() & 0xFFFFFFFFu));
}

}  // namespace

void setControllerMapProgrammer(ControllerMapProgrammer programmer) { mapProgrammer() = std::move(programmer); }

bool isValueSignal(ControllerSignalType type) {
    return type == ControllerSignalType::Encoder || type == ControllerSignalType::CC ||
           type == ControllerSignalType::JogWheel;
}

bool isButtonSignal(ControllerSignalType type) {
    return type == ControllerSignalType::EncoderButton || type == ControllerSignalType::Button;
}

int controllerObjectKind(const MetaObject& object) {
    // The first accessor that answers decides, so the order matters for an object that answers
    // more than one. Moving a line can change the kind that is stored with links and used to find
    // the object again.
    auto* o = const_cast<MetaObject*>(&object);
    if (o->asLogMapTarget()) return vorncom::kObjLogMapTarget;
    if (o->logMap()) return vorncom::kObjLogMap;
    if (o->asParameterTable()) return vorncom::kObjChannelTable;
    if (o->asParameter()) return vorncom::kObjChannel;
    if (o->asMap()) return vorncom::kObjMap;
    if (o->asTable()) return vorncom::kObjTable;
    if (o->asProfile()) return vorncom::kObjProfile;
    if (o->asEnumeration()) return vorncom::kObjEnumeration;
    if (o->asUserScalar()) return vorncom::kObjUserScalar;
    if (o->asOption()) return vorncom::kObjOption;
    return vorncom::kObjUndefined;
}

// ---- targets ------------------------------------------------------------------------------------

bool operator<(const ControllerTarget& a, const ControllerTarget& b) {
    // Orders by name, then by type, and leaves the object pointer out. A key in the target table
    // therefore stays valid while its object is resolved, lost or replaced.
    const int c = a.name.compare(b.name);
    if (c != 0) return c < 0;
    return a.type < b.type;
}

void ControllerTarget::setObject(MetaObject* o) {
    // A read-only object counts as none, because a control could not write to it. Name and type
    // then keep their former values.
    if (o && o->isReadOnly()) o = nullptr;
    object = o;
    if (!o) {
        definition = GuardedPtr<vorncom::Vyn>();
        return;
    }
    definition = GuardedPtr<vorncom::Vyn>(o->vyn());
    name = o->name();
    type = controllerObjectKind(*o);
}

void ControllerTarget::bind(vorncom::Vyn* vyn) {
    // Cleared first, so every early return leaves the target unbound. Name and type survive, which
    // lets a later definition with a matching object take the link up again.
    object = nullptr;
    definition = GuardedPtr<vorncom::Vyn>();
    if (!vyn || name.isEmpty()) return;
    MetaObject* found = vyn->findObject(type, name);
    if (!found || found->isReadOnly()) return;
    object = found;
    definition = GuardedPtr<vorncom::Vyn>(vyn);
}

void ControllerTarget::setValue(double x, vorncom::ICalibration* cal) const {
    if (!isBound()) return;
    const vorncom::SiteIndex& site = vorncom::SiteIndex::empty();
    // x is already in raw units; the conversion of 0.0 serves to learn which type the object
    // stores. If that gives no type, the type of the lower raw limit is used.
    vorncom::DataType rawType = object->realToRaw(Var(0.0), site, cal).type();
    if (rawType == vorncom::kTypeUndefined) {
        Var lower;
        object->rawLimits(&lower, nullptr, site, cal);
        rawType = lower.type();
    }
    // An integer object gets the value cut toward zero, 12.7 becoming 12 and -3.9 becoming -3. A
    // floating one keeps the fraction.
    const Var raw = vorncom::isFloatingType(rawType) ? Var(x) : Var(static_cast<int32_t>(std::trunc(x)));
    object->setRaw(raw, site, MetaObject::kSetterMode, cal);
}

void ControllerTarget::step(double steps, vorncom::ICalibration* cal) const {
    if (!isBound() || steps == 0.0) return;
    const vorncom::SiteIndex& site = vorncom::SiteIndex::empty();
    const Var current = object->getRaw(site, nullptr, cal);
    // Floating values move by the amount itself. Others go through stepRaw, which gets a whole
    // number of steps and lets the object decide what a step is.
    const Var next =
        current.isFloating() ? current + Var(steps) : object->stepRaw(current, static_cast<int>(steps), site, cal);
    object->setRaw(next, site, MetaObject::kSetterMode, cal);
}

void ControllerTarget::press(bool pressed) const {
    // Acts on the press and ignores the release, so one push of the button runs the programmer
    // once.
    if (!isBound() || !pressed) return;
    vorncom::Parameter* channel = object->asParameter();
    // Index 0 means the channel modifies no map, which leaves nothing to program.
    if (!channel || channel->modifierMapIndex() == 0) return;
    if (const ControllerMapProgrammer& program = mapProgrammer()) program(channel);
}

bool operator<(const ControllerDeviceKey& a, const ControllerDeviceKey& b) {
    // The shown name takes no part, so a renamed device keeps its entry.
    if (a.type != b.type) return static_cast<int32_t>(a.type) < static_cast<int32_t>(b.type);
    return a.dev.compare(b.dev) < 0;
}

std::size_t ControllerSignalIDHash::operator()(const ControllerSignalID& id) const noexcept {
    // Hashing the raw bytes needs a layout without padding: 1 + 1 + 2 + 4 bytes fill the 8 that
    // the header asserts. With padding, equal ids could hash differently.
    uint8_t bytes[sizeof id];
    std::memcpy(bytes, &id, sizeof id);
    // This is 32-bit FNV-1a, which mixes in a byte before it multiplies.
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x01000193u;
    }
    return h;
}

ControllerFeedback controllerFeedback(double fraction, const ControllerScale& scale) {
    // Feedback undoes the multiplier that signalReceived applies. With multiplier 2, a fraction of
    // 0.75 shows as 0.375, or zero-centred as (0.75 - 0.5) / 2 = 0.125. A multiplier of 0 counts
    // as 1 to avoid the division.
    const double k = scale.multiplier == 0.0 ? 1.0 : 1.0 / scale.multiplier;
    ControllerFeedback feedback;
    if (scale.zeroCenter) {
        feedback.value = (fraction - 0.5) * k;
        feedback.zeroCentred = true;
    } else {
        feedback.value = k * fraction;
    }
    return feedback;
}

// ---- the manager --------------------------------------------------------------------------------

ControllerManager& ControllerManager::instance() {
    // Never destroyed: the program's exit closes the devices, and the
    // devices' own statics (the MIDI poll timer) may be gone by then.
    static ControllerManager* manager = new ControllerManager;
    return *manager;
}

ControllerManager::ControllerManager() : m_linkedModel(std::make_unique<LinkedControllersModel>()) {}

ControllerManager::~ControllerManager() {
    // The connections go first, so no session or device event can call in while the devices are
    // being closed.
    m_sessionConnections.clear();
    m_notifierConnections.clear();
    closeAll();
}

void ControllerManager::availableDevices(std::vector<ControllerDeviceName>& out) const {
    midiControllerNames(out);
    shuttleXpressNames(out);
}

ControllerManager::DevicePtr ControllerManager::device(const ControllerDeviceName& name) {
    const ControllerDeviceKey key = ControllerDeviceKey::of(name);
    if (auto it = m_devices.find(key); it != m_devices.end()) {
        // Three cases: the entry holds the device; it let go of it but someone else still does,
        // and that same object is taken back; or a new one is made. Reusing the live object avoids
        // opening the hardware twice.
        if (it->second.device) return it->second.device;
        if (DevicePtr live = it->second.weakDevice.lock()) {
            it->second.device = live;
            return live;
        }
    }
    DevicePtr made = createDevice(name);
    // The entry is made even when opening failed and the pointer is null. Its name and links then
    // stay in the table and are saved with the rest.
    DeviceEntry& entry = m_devices[key];
    entry.device = made;
    entry.weakDevice = made;
    entry.name = name;
    return made;
}

ControllerManager::DevicePtr ControllerManager::createDevice(const ControllerDeviceName& name) {
    DevicePtr made;
    // A maker that has been set replaces the built-in choice completely, including its answer for
    // types it does not make.
    if (m_maker) {
        made = m_maker(name);
    } else {
        switch (name.type) {
        case ControllerDeviceType::VornPotBox: made = std::make_shared<PotBoxController>(name); break;
        case ControllerDeviceType::Midi: made = std::make_shared<MidiController>(name); break;
        case ControllerDeviceType::ShuttleXpress: made = std::make_shared<ShuttleXpressController>(name); break;
        default: break;
        }
    }
    // A type nobody makes returns quietly; the error is shown for a device that was made but did
    // not open.
    if (!made) return nullptr;
    if (made->open()) {
        // Listening starts after a successful open, so a device that failed never holds a pointer
        // to the manager.
        made->addListener(this);
        return made;
    }
    showOpenError(name);
    return nullptr;
}

std::shared_ptr<Notification> ControllerManager::errorNotification() const {
    std::shared_ptr<Notification> shown = m_error.lock();
    if (!shown) return nullptr;
    // The weak pointer alone is not enough: a dismissed notification may still be held somewhere.
    // It counts as shown while the notification list contains it.
    const auto& list = gui::wx::NotificationController::instance().notifications();
    return std::find(list.begin(), list.end(), shown) != list.end() ? shown : nullptr;
}

void ControllerManager::showOpenError(const ControllerDeviceName& name) {
    // One error at a time: when several devices fail in a row, as on loading, the first is shown
    // and the others add nothing.
    if (errorNotification()) return;
    String text = tr("<b>Controller Error</b><br/>Failed to open controller: %0<br/>This may happen for USB devices "
                     "that do not have a serial number and are plugged into a different port.<br/><i>Unique ID: "
                     "%1</i>");
    text.replaceAll("%0", name.name);
    text.replaceAll("%1", name.dev);
    // The buttons may be clicked long after this call, so they hold a guarded pointer and copies
    // of key and name instead of references.
    GuardedPtr<ControllerManager> self(this);
    const ControllerDeviceKey key = ControllerDeviceKey::of(name);
    std::vector<gui::wx::NotificationAction> actions;
    actions.push_back({tr("Unlink"), tr("Forget this controller's links"),
                       [self, key] {
                           if (ControllerManager* m = self.get()) m->unlinkDevice(key);
                       },
                       true});
    actions.push_back({tr("Retry"), tr("Try to open the controller again"),
                       [self, name] {
                           if (ControllerManager* m = self.get()) m->device(name);
                       },
                       true});
    m_error = gui::wx::notifyError(text, actions);
}

// ---- linking ------------------------------------------------------------------------------------

void ControllerManager::link(const DevicePtr& device, const ControllerSignalID& valueId,
                             const ControllerSignalID& buttonId, const ControllerTarget& target,
                             const ControllerScale& scale) {
    // Both signals are freed before either is linked. linkSignal reuses an occupied slot and
    // overwrites its target, which would leave the old target's entry still pointing at the link.
    if (device) {
        const ControllerDeviceInfo& info = device->deviceInfo();
        const ControllerDeviceKey key = ControllerDeviceKey::of(info.name);
        unlinkSignal(key, valueId);
        unlinkSignal(key, buttonId);
        // An encoder's push button goes with it unless it is the button linked.
        if (valueId.type == ControllerSignalType::Encoder && valueId.index < info.encoderButtons) {
            ControllerSignalID push = valueId;
            push.type = ControllerSignalType::EncoderButton;
            if (!(push == buttonId)) unlinkSignal(key, push);
        }
    }
    // An id of unknown type yields no link and no announcement, so a caller can link a value
    // control without a button, or the reverse.
    if (LinkPtr value = linkSignal(device, valueId, target, &scale)) linked(device, valueId, target, scale);
    if (LinkPtr button = linkSignal(device, buttonId, target, nullptr)) linked(device, buttonId, target, scale);
}

ControllerManager::LinkPtr ControllerManager::linkSignal(const DevicePtr& device, const ControllerSignalID& id,
                                                         const ControllerTarget& target,
                                                         const ControllerScale* scale) {
    // Unknown is the type of a default-constructed id and stands for no signal.
    if (!device || id.type == ControllerSignalType::Unknown) return nullptr;
    const ControllerDeviceKey key = ControllerDeviceKey::of(device->deviceInfo().name);
    DeviceEntry& entry = m_devices[key];
    if (entry.name.dev.isEmpty() && entry.name.name.isEmpty()) entry.name = device->deviceInfo().name;
    // The strong pointer keeps the device open for as long as it has links; unlinkSignal drops it
    // with the last one.
    if (!entry.device) {
        entry.device = device;
        entry.weakDevice = device;
    }
    LinkPtr& slot = entry.links[id];
    if (!slot) {
        slot = std::make_shared<ControllerLink>();
        slot->id = id;
        slot->device = key;
    }
    LinkPtr link = slot;
    link->target = target;
    link->extra[0] = link->extra[1] = 0;
    // Before binding: the feedback sent on binding is shown at this scale.
    if (scale) link->scale = *scale;
    bindLink(target, link);
    return link;
}

void ControllerManager::bindLink(const ControllerTarget& target, const LinkPtr& link) {
    // A target has one place for a value control and one for a button, so linking one kind leaves
    // the other in place.
    if (isButtonSignal(link->id.type)) {
        setTargetReference(m_targets[target].button, link);
    } else if (isValueSignal(link->id.type)) {
        setTargetReference(m_targets[target].value, link);
        auto it = m_devices.find(link->device);
        // Feedback needs an open device and a resolved object. On loading the target has just a
        // name and a type here, so nothing is sent until loadConfiguration does so at its end.
        if (it != m_devices.end() && it->second.device && target.object) sendFeedback(*it->second.device, *link);
    }
    // Resolves the new link against the current definition and adds its data ranges to the watched
    // set, without which changes to its value would go unnoticed.
    rebind();
    rebuildLinkedModel();
}

void ControllerManager::setTargetReference(std::weak_ptr<ControllerLink>& reference, const LinkPtr& link) {
    if (LinkPtr old = reference.lock(); old && old != link) {
        auto entry = m_devices.find(old->device);
        if (entry != m_devices.end()) {
            auto held = entry->second.links.find(old->id);
            if (held != entry->second.links.end() && held->second != old) {
                const ControllerTarget other = held->second->target;
                entry->second.links.erase(held);
                unlinkTarget(other);
            }
        }
    }
    reference = link;
}

void ControllerManager::unlinkTarget(const ControllerTarget& target) {
    auto it = m_targets.find(target);
    if (it == m_targets.end()) return;
    // Both links are locked before the entry goes, since the entry holds the references to them.
    // Erasing it before the calls below means forgetLink finds no entry for this target while they
    // run.
    const LinkPtr value = it->second.value.lock();
    const LinkPtr button = it->second.button.lock();
    m_targets.erase(it);
    if (value) unlinkSignal(value->device, value->id);
    if (button) unlinkSignal(button->device, button->id);
    rebuildLinkedModel();
}

void ControllerManager::unlinkSignal(const ControllerDeviceKey& key, const ControllerSignalID& id) {
    if (id.type == ControllerSignalType::Unknown) return;
    auto entry = m_devices.find(key);
    if (entry == m_devices.end()) return;
    auto found = entry->second.links.find(id);
    if (found == entry->second.links.end()) return;
    // Strong copies: the erase below drops the table's link, and the announcement after it still
    // needs the target and the device.
    const LinkPtr link = found->second;
    const DevicePtr device = entry->second.weakDevice.lock();
    forgetLink(link->target, id);
    entry->second.links.erase(id);
    // Announced after the erase, so a handler that looks at the tables sees the signal as free.
    unlinked(device, id, link->target);
    // The device closes when nobody else holds it.
    if (entry->second.links.empty()) entry->second.device.reset();
}

void ControllerManager::forgetLink(const ControllerTarget& target, const ControllerSignalID& id) {
    auto it = m_targets.find(target);
    if (it != m_targets.end()) {
        // Resets the half whose link has this id and keeps the other. An entry with both halves
        // gone is dropped by the rebuild below.
        for (std::weak_ptr<ControllerLink>* ref : {&it->second.value, &it->second.button}) {
            const LinkPtr live = ref->lock();
            if (live && live->id == id) ref->reset();
        }
    }
    rebuildLinkedModel();
}

void ControllerManager::unlinkDevice(const ControllerDeviceKey& key) {
    auto entry = m_devices.find(key);
    if (entry == m_devices.end()) return;
    // This copy keeps the device alive to the end of the call, so handlers still receive it
    // although the entry has let go.
    const DevicePtr device = entry->second.device ? entry->second.device : entry->second.weakDevice.lock();
    entry->second.device.reset();
    // Id and target are copied out because they are needed again after the links are cleared. The
    // announcements come last, when the device has no links left.
    std::vector<std::pair<ControllerSignalID, ControllerTarget>> records;
    for (const auto& [id, link] : entry->second.links) records.emplace_back(id, link->target);
    for (const auto& [id, target] : records) forgetLink(target, id);
    entry->second.links.clear();
    for (const auto& [id, target] : records) unlinked(device, id, target);
    // Saving follows the removal, so the file no longer contains these links. The entry itself
    // stays in the table, without links.
    if (m_save) m_save();
    if (m_keepsFiles) saveConfiguration();
    rebuildLinkedModel();
}

void ControllerManager::linkObjectToController(const ControllerTarget& target, wxWindow* parent) {
    if (m_linkDialogOpener) m_linkDialogOpener(target, parent);
}

void ControllerManager::clear() {
    // The keys are collected first because unlinkDevice runs handlers and saves, which should not
    // happen during a walk over the table.
    std::vector<ControllerDeviceKey> keys;
    for (const auto& [key, entry] : m_devices) keys.push_back(key);
    for (const ControllerDeviceKey& key : keys) unlinkDevice(key);
    rebuildLinkedModel();
    rebind();
}

void ControllerManager::closeAll() {
    for (auto& [key, entry] : m_devices) {
        const DevicePtr device = entry.device ? entry.device : entry.weakDevice.lock();
        if (!device) continue;
        // Stops listening before closing, so nothing the device reports while it shuts down
        // reaches the manager.
        device->removeListener(this);
        device->close();
    }
    // Unlike unlinkDevice this announces and saves nothing. Destroying the links lets the weak
    // references in the target table expire, and the rebuild then removes those targets and their
    // rows.
    m_devices.clear();
    m_watched.clear();
    rebuildLinkedModel();
}

void ControllerManager::rebuildLinkedModel() {
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it->second.value.expired() && it->second.button.expired())
            it = m_targets.erase(it);
        else
            ++it;
    }
    LinkedControllersModel& model = *m_linkedModel;
    // From the last row up, so a removal does not shift the rows still to be checked.
    for (int row = model.count() - 1; row >= 0; --row)
        if (!m_targets.count(model.items[size_t(row)])) model.removeAt(row);
    int row = 0;
    // Rows and targets share one order, so a single pass fills the gaps and rows already there are
    // not touched. With rows A and C and targets A, B and C, A matches, B goes in at row 1 and C
    // matches at row 2.
    for (const auto& [target, entry] : m_targets) {
        if (row < model.count() && model.items[size_t(row)] == target) {
            ++row;
            continue;
        }
        model.insert(row++, target);
    }
}

LinkedControllersTraits::LinkedControllersTraits() {
    for (int c = 0; c < 2; ++c) {
        auto& column = addColumn(c == 0 ? tr("Name") : tr("Type"));
        column.displayTextFunction = [this, c](const ControllerTarget& t) { return getDisplayText(t, c); };
    }
}

String LinkedControllersTraits::getDisplayText(const ControllerTarget& target, int column) const {
    if (column == 0) return target.name;
    if (column == 1) return vorncom::vynObjectTypeName(static_cast<uint32_t>(target.type));
    return String();
}

// ---- following the session ----------------------------------------------------------------------

void ControllerManager::setSession(Session* session) {
    // The former session's signals are cut before the pointer changes, so they cannot trigger a
    // rebind or a load for the new one.
    m_sessionConnections.clear();
    m_session = GuardedPtr<Session>(session);
    connectSession();
    // With a null session this unbinds all targets by passing no definition. The links stay, and
    // loadConfiguration returns early.
    rebind();
    if (m_keepsFiles) loadConfiguration();
}

void ControllerManager::connectSession() {
    Session* session = m_session.get();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    if (!ecu) return;
    // A replaced ECU needs its targets looked up again, a reset definition needs its own file, and
    // changes of calibration or volatile data need feedback on the controls.
    m_sessionConnections.emplace_back(ecu->replaced.connect(this, &ControllerManager::rebind));
    m_sessionConnections.emplace_back(ecu->definitionReset.connect([this] {
        if (m_keepsFiles) loadConfiguration();
    }, this));
    m_sessionConnections.emplace_back(ecu->calibrationDataChanged.connect(this, &ControllerManager::onCalibrationChanged));
    m_sessionConnections.emplace_back(ecu->volatileDataChanged.connect(this, &ControllerManager::onCalibrationChanged));
}

vorncom::ICalibration* ControllerManager::calibration() const {
    Session* session = m_session.get();
    return session ? session->ecu() : nullptr;
}

void ControllerManager::rebind() {
    Session* session = m_session.get();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    // The watched set is the union of the ranges of all links, built anew here, so ranges of the
    // former definition do not linger.
    m_watched.clear();
    for (auto& [key, entry] : m_devices)
        for (auto& [id, link] : entry.links) {
            link->target.bind(definition);
            // A link whose target is not found keeps an empty range set and so gets no feedback,
            // but it stays in the table for the next definition.
            link->ranges.clear();
            if (link->target.object) link->ranges.addObject(link->target.object);
            m_watched.addAll(link->ranges);
        }
}

void ControllerManager::onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    const auto overlaps = [&](const vorncom::DataRefSet& set) {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const vorncom::ChangeDetail& c) { return set.overlaps(c.dataRef()); });
    };
    // Most changes concern no linked object; one test against the union spares the walk over all
    // links.
    if (!overlaps(m_watched)) return;
    for (auto& [key, entry] : m_devices) {
        if (!entry.device) continue;
        // Holds the device for the length of its feedback calls, whatever happens to the entry.
        const DevicePtr device = entry.device;
        for (auto& [id, link] : entry.links)
            if (link->target.object && overlaps(link->ranges)) sendFeedback(*device, *link);
    }
}

// ---- signals and feedback -----------------------------------------------------------------------

void ControllerManager::signalReceived(ControllerDevice* device, const ControllerSignal& signal) {
    if (!device) return;
    // Looked up by type and dev, not by pointer, so the links belong to the physical device and
    // serve a newly made object for it as well.
    auto entry = m_devices.find(ControllerDeviceKey::of(device->deviceInfo().name));
    if (entry == m_devices.end()) return;
    auto found = entry->second.links.find(signal.id);
    if (found == entry->second.links.end()) return;
    // The write below may change the tables (feedback, a definition switch).
    const LinkPtr link = found->second;
    // Kept before the bound check, so a link without a resolved object remembers the latest values
    // too.
    link->extra[0] = signal.extra[0];
    link->extra[1] = signal.extra[1];
    if (!link->target.isBound()) return;
    if (isButtonSignal(signal.id.type)) {
        // Buttons are settled before the numeric cases, so a delta or value that comes with a
        // button signal is ignored.
        link->target.press(signal.pressed);
    } else if (signal.delta != 0) {
        // Relative movement takes precedence over an absolute value. The product is cut to whole
        // steps: delta 3 at multiplier 0.5 gives 1, and delta 1 gives 0, which step ignores.
        link->target.step(static_cast<int32_t>(signal.delta * link->scale.multiplier), calibration());
    } else if (signal.value.isDefined()) {
        double x = toInt32(signal.value);
        // Zero-centred, the middle of the control means 0: value 100 with centre 64 and multiplier
        // 0.5 writes (100 - 64) * 0.5 = 18. Without it the same position writes 50.
        if (link->scale.zeroCenter) x -= toInt32(signal.centre);
        link->target.setValue(x * link->scale.multiplier, calibration());
    }
}

void ControllerManager::sendFeedback(ControllerDevice& device, const ControllerLink& link) const {
    const MetaObject* object = link.target.object;
    if (!object) return;
    vorncom::ICalibration* cal = calibration();
    Var v;
    // Feedback uses the real value against the object's limits, not the raw one, so the control
    // shows where the value lies in its range whatever the storage type.
    object->getReal(v, vorncom::SiteIndex::empty(), nullptr, cal);
    Var lower, upper;
    object->limits(&lower, &upper, cal);
    const double fraction = Var::interpolationFraction(v, lower, upper);
    device.sendFeedback(link.id, controllerFeedback(fraction, link.scale));
}

// ---- configuration files ----------------------------------------------------------------------

namespace {

String& controllersFolderOverride() {
    static String folder;
    return folder;
}

}  // namespace

String ControllerManager::controllersFolder() {
    String folder = controllersFolderOverride();
    // An empty override means the default folder, so setting an empty string ends an override. The
    // folder is created on every call, also when the caller just wants a path.
    if (folder.isEmpty()) folder = appFolder(1, true) + String(L"/controllers");
    createDirectories(folder);
    return folder;
}

void ControllerManager::setControllersFolder(const String& folder) { controllersFolderOverride() = folder; }

String ControllerManager::definitionFolder(bool create) const {
    Session* session = m_session.get();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    if (!definition) return String();
    // The definition's texts come from outside: reduced, they stay one
    // folder and one file inside the controllers folder.
    const String folder = controllersFolder() + String(L"/") + plainFileNamePart(definition->name());
    if (create) createDirectories(folder);
    return folder;
}

String ControllerManager::configurationPath() const {
    Session* session = m_session.get();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    if (!definition) return String();
    // The folder is not created here, so asking for the path has no effect on the definition's
    // folder; loading and saving create it themselves.
    return controllerConfigurationPath(definitionFolder(false), plainFileNamePart(definition->version()));
}

void ControllerManager::showFileError(const char* what, const String& message) {
    String text = tr(what);
    text.replaceAll("%0", message);
    // Logged as well, because the notification can be dismissed or replaced by the next one.
    logging::error(text);
    // A file error replaces what is shown, unlike showOpenError, which gives way to it. After
    // loading, it therefore takes the place of an error from a device that did not open.
    if (std::shared_ptr<Notification> shown = errorNotification()) gui::wx::closeNotification(shown);
    m_error = gui::wx::notifyError(text);
}

void ControllerManager::loadConfiguration() {
    Session* session = m_session.get();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    if (!definition) return;
    const String folder = definitionFolder(true);
    String path = configurationPath();
    bool borrowed = false;
    if (path.isEmpty() || !fileExists(path)) {
        path = nearestControllerConfiguration(folder, plainFileNamePart(definition->version()));
        if (path.isEmpty() || !fileExists(path)) {
            // Neither an own file nor one to borrow: the links of the former definition must not
            // carry over to this one.
            clear();
            return;
        }
        borrowed = true;
    }
    std::vector<ControllerDeviceRecord> records;
    String failure;
    bool failed = false;
    try {
        // The connected devices are listed before reading, so stored records can take their
        // current names.
        std::vector<ControllerDeviceName> present;
        availableDevices(present);
        readControllerConfiguration(path, present, records);
    } catch (const std::exception& e) {
        failed = true;
        // Reading is finished before the current devices are closed, and its failure is kept for
        // the end, so the links that could be read still come up.
        failure = exceptionText(e);
    }
    // What was read before an error stays.
    closeAll();
    try {
        for (const ControllerDeviceRecord& record : records) {
            const ControllerDeviceKey key = ControllerDeviceKey::of(record.name);
            m_devices[key].name = record.name;
            // The result is not needed: a device that does not open still has its entry, and its
            // links are filled in below, so they are kept until it returns.
            device(record.name);
            DeviceEntry& entry = m_devices[key];
            for (const ControllerLinkRecord& stored : record.links) {
                LinkPtr& slot = entry.links[stored.id];
                if (!slot) {
                    slot = std::make_shared<ControllerLink>();
                    slot->id = stored.id;
                    slot->device = key;
                }
                const LinkPtr link = slot;
                // A link without a stored object still gets its slot and scale. It has no target
                // entry, does nothing on a signal, and is written back without an object.
                link->scale = {stored.multiplier, stored.zeroCenter};
                if (stored.hasObject) {
                    link->target = ControllerTarget();
                    link->target.name = stored.objectName;
                    // The object is left null; the rebind inside bindLink looks it up by this name
                    // and type.
                    link->target.type = static_cast<int>(stored.objectKind);
                    bindLink(link->target, link);
                }
            }
        }
    } catch (const std::exception& e) {
        // The earlier of two failures is shown, since an error in the file comes before any in
        // opening devices.
        if (!failed) failure = exceptionText(e);
        failed = true;
    }
    rebind();
    // Feedback once every link is bound: the devices show the values now.
    for (auto& [key, entry] : m_devices)
        if (entry.device)
            for (auto& [id, link] : entry.links)
                if (link->target.object && isValueSignal(id.type)) sendFeedback(*entry.device, *link);
    changed();
    if (failed) showFileError("<b>Controller Error</b><br/>An error occurred whilst loading controllers:<br/>%0", failure);
    // Writes the borrowed links under this version's own name, so later changes do not touch the
    // lender's file and the next load finds its own.
    if (borrowed) saveConfiguration();
}

void ControllerManager::saveConfiguration() {
    Session* session = m_session.get();
    if (!session || !session->vyn()) return;
    definitionFolder(true);
    const String path = configurationPath();
    const bool anyLinks = std::any_of(m_devices.begin(), m_devices.end(),
                                      [](const auto& e) { return !e.second.links.empty(); });
    // With no links and no file there is nothing to record. If a file exists it is written even
    // when empty, or links that were removed would return on the next load.
    if (!anyLinks && !fileExists(path)) return;
    std::vector<ControllerDeviceRecord> records;
    for (const auto& [key, entry] : m_devices) {
        if (entry.links.empty()) continue;
        ControllerDeviceRecord record{entry.name, {}};
        // An entry whose name was never filled in falls back to its key, so the record can be
        // matched to the device when read again.
        if (record.name.dev.isEmpty()) record.name = ControllerDeviceName{key.dev, key.type, key.dev};
        for (const auto& [id, link] : entry.links) {
            ControllerLinkRecord stored;
            stored.id = id;
            stored.hasObject = !link->target.name.isEmpty();
            stored.objectName = link->target.name;
            stored.objectKind = static_cast<uint32_t>(link->target.type);
            stored.multiplier = link->scale.multiplier;
            stored.zeroCenter = link->scale.zeroCenter;
            record.links.push_back(stored);
        }
        records.push_back(std::move(record));
    }
    try {
        writeControllerConfiguration(path, records);
    } catch (const std::exception& e) {
        showFileError("<b>Controller Error</b><br/>An error occurred whilst saving controllers:<br/>%0", exceptionText(e));
    }
}

// ---- devices coming and going -------------------------------------------------------------------

void ControllerManager::watchDevices(std::function<std::unique_ptr<IDeviceEventSource>()> opener) {
    // Cut before the notifier is replaced, so a second call does not leave handlers connected
    // twice.
    m_notifierConnections.clear();
    try {
        m_notifier = opener ? std::make_unique<DeviceNotifier>(std::move(opener)) : std::make_unique<DeviceNotifier>();
        m_notifier->create();
        m_notifier->registerAllInterfaces();
    } catch (const std::exception& e) {
        logging::warning(String("Controllers will not notice devices plugged in: ") + String(e.what()));
        // Without a notifier the controllers still work, but plugging one in goes unnoticed. That
        // is worth a warning in the log, not an error to the user.
        m_notifier.reset();
        return;
    }
    const auto usb = [this](unsigned short vendor, unsigned short product, const String&) {
        onUsbDeviceChange(vendor, product);
    };
    m_notifierConnections.emplace_back(m_notifier->usbDeviceArrived.connect(usb, this));
    m_notifierConnections.emplace_back(m_notifier->usbDeviceRemoved.connect(usb, this));
    m_notifierConnections.emplace_back(m_notifier->soundDeviceChanged.connect(this, &ControllerManager::onSoundDeviceChange));
}

void ControllerManager::onUsbDeviceChange(uint16_t vendor, uint16_t product) {
    // Announces the change and opens nothing. Other USB devices are ignored here; MIDI devices are
    // handled through the sound device event.
    if ((vendor == kVsbVendorId && product == kVsbProductId) ||
        (vendor == kShuttleXpressVendorId && product == kShuttleXpressProductId))
        changed();
}

void ControllerManager::onSoundDeviceChange() { reopenMidiDevices(); }

void ControllerManager::reopenMidiDevices() {
    // Every MIDI device held here is closed before the rescan. PortMidi reads its device list on
    // initialisation, so new devices appear after the library has been started again, and open
    // streams do not survive that.
    for (auto& [key, entry] : m_devices) {
        if (key.type != ControllerDeviceType::Midi || !entry.device) continue;
        entry.device->removeListener(this);
        entry.device->close();
        entry.device.reset();
    }
    // An older error would keep showOpenError silent, so it is closed to let a renewed failure be
    // seen.
    if (std::shared_ptr<Notification> shown = errorNotification()) gui::wx::closeNotification(shown);
    // Reached from a device notification, with nobody to hand a failure to:
    // it is logged and shown like a device that does not open.
    try {
        if (const int code = rescanMidiDevices(); code != 0)
            throw PortMidiException(String("Failed to initialize MIDI library, code %1").arg(code));
        for (auto& [key, entry] : m_devices)
            if (key.type == ControllerDeviceType::Midi) {
                // A copy, because device() assigns the entry's name while using its argument. The
                // key is already in the table, so the call inserts nothing during this walk.
                const ControllerDeviceName name = entry.name;
                DevicePtr reopened = device(name);
                (void)reopened;
            }
    } catch (const std::exception& e) {
        logging::error(String("Reopening the MIDI controllers failed: ") + String(e.what()));
        // An error already shown by a device that failed to open is left standing; the log has the
        // message either way.
        if (!errorNotification()) {
            String text = tr("<b>Controller Error</b><br/>The MIDI controllers could not be opened again:<br/>%0");
            text.replaceAll("%0", String(e.what()));
            m_error = gui::wx::notifyError(text);
        }
    }
    // Sent on success and on failure alike, since the set of usable devices may have changed in
    // both cases.
    changed();
}

}  // namespace vorn

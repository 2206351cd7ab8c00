#pragma once
// The one owner of open controller devices and of the links from their
// signals to ECU objects. A movement writes the linked object's raw value at
// once; every change of a linked object, whatever made it, goes back to the
// device as feedback. Links are kept by object name and kind, so they outlive
// a change of definition and bind again when the object is back.
//
// GUI thread only: devices deliver their signals there.

#include "app/base/controllers/ControllerDevice.h"
#include "app/base/core/StartUpServices.h"
#include "ecu/definition/DataRefSet.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class Session;
class wxWindow;

namespace vorncom {
class ICalibration;
class MetaObject;
class Parameter;
class Vyn;
struct ChangeDetail;
}  // namespace vorncom

namespace vorn::gui::wx {
class Notification;
}

namespace vorn {

class DeviceNotifier;
class IDeviceEventSource;
using gui::wx::Notification;

// What a linked button does to a modifier channel: folds its trim into its
// map. Installed by the program's windows; nothing happens without one.
using ControllerMapProgrammer = std::function<void(vorncom::Parameter* channel)>;
void setControllerMapProgrammer(ControllerMapProgrammer programmer);

// The ECU object a link drives, by name and kind; bound while its
// definition lives.
struct ControllerTarget {
    String name;
    int type = vorncom::kObjUndefined;
    GuardedPtr<vorncom::Vyn> definition;
    vorncom::MetaObject* object = nullptr;

    // From an object; a read-only object counts as none.
    void setObject(vorncom::MetaObject* object);
    // Finds the object again in the definition (null unbinds).
    void bind(vorncom::Vyn* definition);
    bool isBound() const { return object && definition.get(); }

    // What the three kinds of movement do to the object, in the calibration
    // given (null: the object's own).
    void setValue(double x, vorncom::ICalibration* cal = nullptr) const;
    void step(double steps, vorncom::ICalibration* cal = nullptr) const;
    void press(bool pressed) const;

    friend bool operator==(const ControllerTarget& a, const ControllerTarget& b) {
        return a.name == b.name && a.type == b.type;
    }
    friend bool operator<(const ControllerTarget& a, const ControllerTarget& b);
};

// The kind of an object as stored with its links.
int controllerObjectKind(const vorncom::MetaObject& object);

struct ControllerScale {
    double multiplier = 1.0;
    bool zeroCenter = false;
};

struct ControllerDeviceKey {
    ControllerDeviceType type = ControllerDeviceType::Unknown;
    String dev;

    static ControllerDeviceKey of(const ControllerDeviceName& name) { return {name.type, name.dev}; }
    friend bool operator==(const ControllerDeviceKey&, const ControllerDeviceKey&) = default;
    friend bool operator<(const ControllerDeviceKey& a, const ControllerDeviceKey& b);
};

struct ControllerLink {
    uint32_t extra[2] = {0, 0};
    ControllerTarget target;
    ControllerScale scale;
    vorncom::DataRefSet ranges;
    ControllerSignalID id;
    ControllerDeviceKey device;
};

struct ControllerSignalIDHash {
    std::size_t operator()(const ControllerSignalID& id) const noexcept;
};

// The feedback a device gets for an object's real value v in [min, max].
ControllerFeedback controllerFeedback(double fraction, const ControllerScale& scale);

bool isValueSignal(ControllerSignalType type);
bool isButtonSignal(ControllerSignalType type);

// The linked targets as rows, for the linked-controllers grid: "Name" and
// "Type" (the kind's display name), both read only.
struct LinkedControllersTraits : FieldTraits<LinkedControllersTraits, ControllerTarget> {
    LinkedControllersTraits();
    String getDisplayText(const ControllerTarget& target, int column) const;
};
using LinkedControllersModel = DequeModel<ControllerTarget, LinkedControllersTraits>;

class ControllerManager : public GuardedObject, public ControllerDeviceListener, public ::HardwareControllers {
public:
    using DevicePtr = std::shared_ptr<ControllerDevice>;
    using LinkPtr = std::shared_ptr<ControllerLink>;

    struct DeviceEntry {
        DevicePtr device;
        std::weak_ptr<ControllerDevice> weakDevice;
        ControllerDeviceName name;
        std::unordered_map<ControllerSignalID, LinkPtr, ControllerSignalIDHash> links;
    };
    struct TargetEntry {
        std::weak_ptr<ControllerLink> value;
        std::weak_ptr<ControllerLink> button;
    };

    // The process-wide manager, made on first use.
    static ControllerManager& instance();

    ControllerManager();
    ~ControllerManager() override;
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // MIDI inputs, then jog/shuttle units; pot boxes are not listed.
    void availableDevices(std::vector<ControllerDeviceName>& out) const;
    // The open device, opened when needed; null when it cannot be.
    DevicePtr device(const ControllerDeviceName& name);

    // Links the target to a value signal and a button signal of the device;
    // either id may be of type Unknown.
    void link(const DevicePtr& device, const ControllerSignalID& valueId, const ControllerSignalID& buttonId,
              const ControllerTarget& target, const ControllerScale& scale);
    void unlinkTarget(const ControllerTarget& target);
    void unlinkDevice(const ControllerDeviceKey& key);
    void unlinkSignal(const ControllerDeviceKey& key, const ControllerSignalID& id);
    void clear();
    // Off every device, every device closed, the table emptied.
    void closeAll() override;

    // Follows the session's definition and calibration (null: none).
    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    // Binds every link again in the session's definition.
    void rebind();

    // The links of the followed session's definition: replaces every device
    // and link by the definition's file (a version without one borrows the
    // nearest version's and saves it as its own). Errors are shown, never
    // thrown.
    void loadConfiguration();
    // Writes the links of every device back, present or not.
    void saveConfiguration();
    // The file of the followed session's definition; empty without one.
    String configurationPath() const;
    // "<user data>/controllers", created when missing; tests replace it.
    static String controllersFolder();
    static void setControllersFolder(const String& folder);

    // A USB device came or went.
    void onUsbDeviceChange(uint16_t vendor, uint16_t product);
    // A sound device came or went: MIDI ports come and go with them.
    void onSoundDeviceChange();
    // Closes and opens every MIDI device again after a rescan.
    void reopenMidiDevices();
    // Listens for device arrival and removal: from the system unless an
    // opener of another event source is given.
    void watchDevices(std::function<std::unique_ptr<IDeviceEventSource>()> opener = {});
    DeviceNotifier* deviceNotifier() const { return m_notifier.get(); }

    void deviceOpened(ControllerDevice*) override {}
    void signalReceived(ControllerDevice* device, const ControllerSignal& signal) override;

    const std::map<ControllerDeviceKey, DeviceEntry>& devices() const { return m_devices; }
    const std::map<ControllerTarget, TargetEntry>& targets() const { return m_targets; }
    const vorncom::DataRefSet& watchedRanges() const { return m_watched; }
    // One row per linked target, in the target table's order; kept in step
    // by the manager.
    LinkedControllersModel& linkedModel() { return *m_linkedModel; }

    // How a device is made; the devices of this module unless replaced (an
    // empty maker restores them).
    using DeviceMaker = std::function<DevicePtr(const ControllerDeviceName&)>;
    void setDeviceMaker(DeviceMaker maker) { m_maker = std::move(maker); }
    // What keeps the links when a device's links are dropped (the
    // configuration file's writer); nothing without one.
    void setSaver(std::function<void()> save) { m_save = std::move(save); }
    // Whether the manager keeps its links in the configuration files: it
    // loads the file of each definition the session switches to (and of the
    // one it has when followed) and saves when a device is unlinked. The
    // program's manager does.
    void setKeepsFiles(bool on) { m_keepsFiles = on; }
    // Opens the link dialog for the target over parent, through the opener
    // the program's windows install; nothing happens without one.
    using LinkDialogOpener = std::function<void(const ControllerTarget& target, wxWindow* parent)>;
    void setLinkDialogOpener(LinkDialogOpener opener) { m_linkDialogOpener = std::move(opener); }
    void linkObjectToController(const ControllerTarget& target, wxWindow* parent);
    // The error notification shown for a device that fails to open, while
    // it is on screen.
    std::shared_ptr<Notification> errorNotification() const;

    Signal<> changed;
    Signal<DevicePtr, ControllerSignalID, ControllerTarget, ControllerScale> linked;
    Signal<DevicePtr, ControllerSignalID, ControllerTarget> unlinked;

private:
    DevicePtr createDevice(const ControllerDeviceName& name);
    void showOpenError(const ControllerDeviceName& name);
    LinkPtr linkSignal(const DevicePtr& device, const ControllerSignalID& id, const ControllerTarget& target,
                       const ControllerScale* scale);
    void bindLink(const ControllerTarget& target, const LinkPtr& link);
    void setTargetReference(std::weak_ptr<ControllerLink>& reference, const LinkPtr& link);
    void forgetLink(const ControllerTarget& target, const ControllerSignalID& id);
    // Drops targets without a live link, then brings the rows in step,
    // touching no row that is already right.
    void rebuildLinkedModel();
    void sendFeedback(ControllerDevice& device, const ControllerLink& link) const;
    void onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void connectSession();
    // The session's ECU session object, which writes reach the ECU through.
    vorncom::ICalibration* calibration() const;
    void showFileError(const char* what, const String& message);
    String definitionFolder(bool create) const;

    GuardedPtr<Session> m_session;
    std::map<ControllerDeviceKey, DeviceEntry> m_devices;
    std::map<ControllerTarget, TargetEntry> m_targets;
    std::unique_ptr<DeviceNotifier> m_notifier;
    std::unique_ptr<LinkedControllersModel> m_linkedModel;
    vorncom::DataRefSet m_watched;
    std::weak_ptr<Notification> m_error;
    std::vector<SignalConnection> m_sessionConnections;
    std::vector<SignalConnection> m_notifierConnections;
    DeviceMaker m_maker;
    LinkDialogOpener m_linkDialogOpener;
    std::function<void()> m_save;
    bool m_keepsFiles = false;
};

}  // namespace vorn

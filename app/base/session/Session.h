#pragma once
// The open calibration as the views and tools see it: the ECU session
// object (and through it the current definition and calibration), the
// mediator, the views catalogue, the units, the unit preferences, the
// object the user works on and a base copy of the calibration made on
// first use. The main frame owns one main session and replaces it instead
// of resetting it; panels, simulators and editors make private ones over
// ECU session objects of their own, without a mediator and without views.
//
// GUI thread only, except the ECU session object's calibration-reset
// signal, which may arrive on any thread and only posts work back.

#include "app/base/browser/ObjectModelSession.h"
#include "app/base/session/SessionParts.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class EcuMediator;
class IMetaObjectModel;
class ModelManager;

namespace vorn {
class Archive;
namespace units {
class UnitSystem;
}
}  // namespace vorn

namespace vorncom {
class Calibration;
class Ecu;
class EcuIdentity;
class IEcuMediator;
class MetaObject;
class Vyn;
}  // namespace vorncom

// Enters the child element of that name and, when it is there, lets the
// manager archive itself in it; tells whether the element was there.
bool archiveModelManager(vorn::Archive& archive, const vorn::String& name, ModelManager& manager);

class Session : public vorn::GuardedObject, public ObjectModelSession {
public:
    // Construction flags.
    static constexpr uint32_t kPrivate = 0x01;  // no views catalogue, no views archived

    // ecu and mediator are not owned; either may be null.
    Session(vorncom::Ecu* ecu, SessionMediator* mediator, uint32_t flags);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    vorncom::Ecu* ecu() const override { return m_ecu; }
    // The ECU session mediator; null in a private session.
    EcuMediator* mediator() const;
    // The same mediator as the comms layer sees it, for the window-free
    // users that link no mediator window (its traffic monitor); null
    // without one.
    vorncom::IEcuMediator* commsMediator() const;
    // Null when no factory was registered, and in a private session.
    SessionViewsCatalogue* viewItemModel() const { return m_viewItemModel.get(); }
    // The session's unit system, which the definition's unit selection
    // follows.
    vorn::units::UnitSystem* unitsModel() const { return m_unitsModel.get(); }
    // Null when no factory was registered.
    SessionUnitPreferences* unitPreferences() const { return m_unitPreferences.get(); }
    vorncom::MetaObject* currentObject() const { return m_currentObject; }
    // The model manager: every view of one object shares the object's model.
    ModelManager* modelManager() const override { return m_modelManager.get(); }
    // The object's shared model, made on first use; null for null.
    IMetaObjectModel* metaObjectModel(vorncom::MetaObject* object) const;
    bool isPrivate() const { return (m_flags & kPrivate) != 0; }

    // The current definition; null without an ECU session object or while
    // it has none.
    vorncom::Vyn* vyn() const;
    // The same definition, under the name the layout readers' session
    // scope asks for.
    vorncom::Vyn* calibration() const { return vyn(); }
    // The current definition's identity; without a definition an empty
    // identity shared by the whole process.
    const vorncom::EcuIdentity& identity() const;
    // The ECU session object's calibration when it is a stored (file)
    // calibration; empty otherwise.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> fileCalibration() const;
    // The base copy of the file calibration, made on first use and again
    // once the calibration's definition has another identity; empty
    // without a file calibration. Throws vorn::Exception "Invalid ECU
    // definition pointer" when either calibration has lost its definition.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> baseCalibration();
    // Copies the base copy's data back into the file calibration when both
    // definitions agree (the calibration decides); the outcome is not told.
    void restoreBaseCalibration();

    // Raises currentObjectChanged, unless the object is current already.
    void setCurrentObject(vorncom::MetaObject* object);
    // Bit 0 of the comms status word; false without comms.
    bool isConnected() const;

    // The session's part of a working layout: the model element "models_ex"
    // (an older layout's "models" is read when present) with the model
    // manager's user objects and display ranges, then (unless private) the
    // views element, empty for now.
    void serialize(vorn::Archive& archive);

    // "LastWorkingLayout/" and the definition's name; empty without a
    // definition.
    vorn::String lastWorkingLayoutKey() const;
    // From the application's settings; empty without a key or settings.
    vorn::String lastWorkingLayout() const;
    // Nothing without a key or settings.
    void setLastWorkingLayout(const vorn::String& path);

    // A warning among the mediator's status messages; nothing without a
    // mediator.
    void postStatusMessage(const vorn::String& text);

    vorn::Signal<vorncom::MetaObject*> currentObjectChanged;
    // The comms state of the session's ECU, raised by whoever receives the
    // engine's status reports for it (the status bar follows it).
    vorn::Signal<const vorncom::CommsStatus&> commsStatusChanged;

private:
    void onUnitsChanged();
    void onVynReset();
    void onCalReset();
    // The work onCalReset posts to the GUI thread.
    void reloadUnitPreferences();

    vorncom::Ecu* m_ecu;
    SessionMediator* m_mediator;
    std::unique_ptr<SessionViewsCatalogue> m_viewItemModel;
    std::shared_ptr<vorn::units::UnitSystem> m_unitsModel;
    std::unique_ptr<SessionUnitPreferences> m_unitPreferences;
    // Set while the session itself changes the units, so that the change is
    // not handed back to the definition.
    bool m_syncingUnits = false;
    vorncom::MetaObject* m_currentObject = nullptr;
    uint32_t m_flags;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_baseCalibration;
    // Made last and taken apart first: its models follow the session's ECU
    // session object.
    std::unique_ptr<ModelManager> m_modelManager;
    // Released first: no signal reaches a session being taken apart.
    std::vector<vorn::SignalConnection> m_connections;
};

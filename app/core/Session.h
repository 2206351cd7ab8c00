#pragma once
// What the main frame needs of the session of the open calibration: it is
// made from the mediator's current calibration and the mediator, holds the
// current definition object (two signals the frame follows) and announces
// changes of its own. The session's views and commands come with the
// session mediator.

#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

class wxWindow;

namespace vorncom {
class Ecu;
class IEcuMediator;
class MetaObject;
}  // namespace vorncom

class Session : public vorn::GuardedObject {
public:
    struct CurrentObject {
        // The current definition object changed, and the one the views
        // follow changed.
        vorn::Signal<vorncom::MetaObject*> currentChanged;
        vorn::Signal<vorncom::MetaObject*> followedChanged;
    };

    Session(vorncom::Ecu* calibration, vorncom::IEcuMediator* mediator, wxWindow* parent);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    vorncom::Ecu* calibration() const { return m_calibration; }
    vorncom::IEcuMediator* mediator() const { return m_mediator; }
    wxWindow* parent() const { return m_parent; }

    CurrentObject currentObject;
    // The session itself changed.
    vorn::Signal<> changed;
    // The comms state of the calibration's ECU, raised by whoever receives
    // the engine's status reports for this session (its mediator).
    vorn::Signal<const vorncom::CommsStatus&> commsStatusChanged;

private:
    vorncom::Ecu* m_calibration;
    vorncom::IEcuMediator* m_mediator;
    wxWindow* m_parent;
};

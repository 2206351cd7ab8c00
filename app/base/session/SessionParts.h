#pragma once
// The parts of a session that higher layers supply: the catalogue of views
// (the views layer) and the unit preferences (the user settings). The
// session knows them by these narrow interfaces and makes them through
// factories that those layers register at start-up; while none is
// registered the session goes without the part and its accessor reads null.
// Failures the session cannot hand to a caller go to the error reporter,
// by default the application's error box.
//
// Registration and the parts themselves belong to the GUI thread.

#include "framework/core/String.h"

#include <functional>
#include <memory>

class EcuMediator;
class Session;
class StatusMessageModel;

namespace vorncom {
class Ecu;
class Vyn;
}  // namespace vorncom

// What a session asks of its mediator. The ECU session mediator implements
// it; the session holds it by this window-free interface.
class SessionMediator {
public:
    virtual StatusMessageModel& statusMessages() = 0;
    // The ECU session mediator itself, which only its own library can name
    // completely; null for any other implementation.
    virtual EcuMediator* ecuMediator() { return nullptr; }

protected:
    ~SessionMediator() = default;
};

// The catalogue model of the session's views. A private session has none.
class SessionViewsCatalogue {
public:
    virtual ~SessionViewsCatalogue() = 0;

protected:
    SessionViewsCatalogue() = default;
};

inline SessionViewsCatalogue::~SessionViewsCatalogue() = default;

// The user's choice of display units. Either operation may throw.
class SessionUnitPreferences {
public:
    virtual ~SessionUnitPreferences() = default;
    // Reads the stored unit preferences of the ECU session object again.
    virtual void reloadForEcu(vorncom::Ecu& ecu) = 0;
    // Gives every object of the definition the selected units.
    virtual void applyToDefinition(vorncom::Vyn& definition) = 0;
};

// Each factory is handed the session under construction; it may keep it
// for the part's life, which ends before the session's.
using SessionViewsCatalogueFactory = std::function<std::unique_ptr<SessionViewsCatalogue>(Session&)>;
using SessionUnitPreferencesFactory = std::function<std::unique_ptr<SessionUnitPreferences>(Session&)>;
// An empty factory unregisters; sessions made before keep their parts.
void setSessionViewsCatalogueFactory(SessionViewsCatalogueFactory factory);
void setSessionUnitPreferencesFactory(SessionUnitPreferencesFactory factory);

// Shows the text of a failure to the user; empty restores the error box.
using SessionErrorReporter = std::function<void(const vorn::String& text)>;
void setSessionErrorReporter(SessionErrorReporter reporter);

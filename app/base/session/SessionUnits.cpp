/*
 * Connects sessions to the stored unit preferences: the registered factory makes one SessionUnits
 * for each session constructed, and the two overrides pass that session's requests on.
 */
#include "app/base/session/SessionUnits.h"

#include "app/base/session/Session.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"

// Both callbacks hold a guarded pointer, so after the session's end the first gives null and the
// second drops its text. The unit system is dereferenced here, so the session must have made it
// before calling the factory.
SessionUnits::SessionUnits(Session& session)
    : m_preferences(
          [guard = vorn::GuardedPtr<Session>(&session)] {
              Session* live = guard.get();
              return live ? live->vyn() : nullptr;
          },
          *session.unitsModel(),
          [guard = vorn::GuardedPtr<Session>(&session)](const vorn::String& text, int) {
              if (Session* live = guard.get()) live->postStatusMessage(text);
          }) {}

void SessionUnits::reloadForEcu(vorncom::Ecu& ecu) {
    m_preferences.load(&ecu);
}

void SessionUnits::applyToDefinition(vorncom::Vyn& definition) {
    m_preferences.applyTo(definition);
}

void installSessionUnits() {
    setSessionUnitPreferencesFactory([](Session& session) { return std::make_unique<SessionUnits>(session); });
}

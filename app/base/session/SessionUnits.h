#pragma once
// The session's part that keeps the user's display units: the unit
// preferences over the session's unit system, read again for the session's
// ECU and applied to its definition whenever the session asks.

#include "app/base/session/SessionParts.h"
#include "app/base/settings/UnitPreferences.h"

class Session;

class SessionUnits : public SessionUnitPreferences {
public:
    explicit SessionUnits(Session& session);

    void reloadForEcu(vorncom::Ecu& ecu) override;
    void applyToDefinition(vorncom::Vyn& definition) override;

    vorn::UnitPreferences& preferences() { return m_preferences; }

private:
    vorn::UnitPreferences m_preferences;
};

// Every session made from now on gets its unit preferences.
void installSessionUnits();

#pragma once
// A log map the user makes instead of taking it from the ECU definition: a
// log map over the session's definition, kept by the session's model
// manager as a user object and archived with the session. Its references
// (base map, logged value, the two filter values) are kept as object
// references for the property grid and follow the log map's own links.

#include "app/base/browser/MetaObjectID.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Signal.h"

#include <memory>

class ObjectModelSession;

class UserLogMap : public vorncom::LogMap {
public:
    // Over the session's definition, with the first free default name.
    explicit UserLogMap(ObjectModelSession* session);
    // The same settings, session and references; the copy shares the
    // source's name-changed signal.
    UserLogMap(const UserLogMap& other) = default;
    MetaObject* clone() const override { return new UserLogMap(*this); }

    // Kind 2 is "UserLogMap"; the other kinds as for a log map.
    vorn::String text(int kind, vorncom::ICalibration* cal = nullptr) const override;
    // Raises nameChanged when the name differs.
    void setName(const vorn::String& name) override;

    ObjectModelSession* session() const { return m_session; }
    // Equal settings and names.
    bool equals(const UserLogMap& other) const;

    // The reference properties: each getter refreshes the reference from
    // the log map's current link; each setter links the reference's object.
    const TMetaObjectID<vorncom::Map>& baseMapId() const;
    void setBaseMapId(const TMetaObjectID<vorncom::Map>& id);
    const TMetaObjectID<vorncom::Parameter>& loggedValueId() const;
    void setLoggedValueId(const TMetaObjectID<vorncom::Parameter>& id);
    const TMetaObjectID<vorncom::Parameter>& secondaryFilterId() const;
    void setSecondaryFilterId(const TMetaObjectID<vorncom::Parameter>& id);
    const TMetaObjectID<vorncom::Parameter>& tertiaryFilterId() const;
    void setTertiaryFilterId(const TMetaObjectID<vorncom::Parameter>& id);

    // Raised when the name changes; copies share it.
    vorn::Signal<>& nameChanged() const { return *m_nameChanged; }

private:
    vorncom::Parameter* channelAt(int index) const;

    ObjectModelSession* m_session;
    std::shared_ptr<vorn::Signal<>> m_nameChanged = std::make_shared<vorn::Signal<>>();
    mutable TMetaObjectID<vorncom::Map> m_baseMapId;
    mutable TMetaObjectID<vorncom::Parameter> m_loggedValueId;
    mutable TMetaObjectID<vorncom::Parameter> m_secondaryFilterId;
    mutable TMetaObjectID<vorncom::Parameter> m_tertiaryFilterId;
};

// "LogMap " and the first number from 1 on that no user log map of the
// session's manager has (any case).
vorn::String defaultUserLogMapName(ObjectModelSession* session);
// Enters the kind "UserLogMap" (made, archived and found by uuid among the
// session's user objects); once.
void registerUserLogMapKind();

#pragma once
// The models of the option grids: every option of the open definition
// (OptionFullGridModel, read-only as a list, no insertion row) and a list
// of options the user chose (OptionGridModel, kept in layouts by name and
// uuid, missing options kept under their stored name). Also the set-state
// rule both grids share. Both keep the listed options that live in ECU
// memory being read from the ECU while they list them. GUI thread only.

#include "app/base/browser/MetaObjectID.h"
#include "app/base/tables/EcuObjectDAQ.h"
#include "app/base/tables/VynItemGridModel.h"
#include "ecu/definition/Option.h"

#include <vector>

class AbstractMetaObjectListModel;
class ObjectModelSession;

namespace vorncom {
class Ecu;
}

// The raw value of every option writable at its first site written back
// unchanged with the state as its change flag; how many were written.
int setOptionStates(const std::vector<vorncom::MetaObject*>& objects, int state, vorncom::Ecu* ecu);

class OptionFullGridModel : public VynItemGridModel {
public:
    OptionFullGridModel();
    ~OptionFullGridModel() override;

    // The session's options list; follows its resets.
    void setSession(ObjectModelSession* session);
    AbstractMetaObjectListModel* optionsList() const { return m_list.get(); }

    int objectRowCount() const override;
    vorncom::MetaObject* objectAt(int row) const override;
    void setObjectAt(int, vorncom::MetaObject*) override {}
    void insertObjectRows(int, int) override {}
    vorn::String rememberedName(int row) const override;
    void insertItemBefore(int) override {}
    void serializeObjects(vorn::Archive&) override {}
    void removeObjectRows(std::vector<int>) override {}
    bool supportsInsertion() const override { return false; }
    const EcuObjectDAQ& acquisition() const { return m_acquisition; }

private:
    void updateAcquisition();

    vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel> m_list;
    std::vector<vorn::SignalConnection> m_connections;
    EcuObjectDAQ m_acquisition;
    vorn::SignalConnection m_listConnection;
};

class OptionGridModel : public VynItemGridModel {
public:
    OptionGridModel();
    ~OptionGridModel() override;

    // Resolves every reference against the session's definition.
    void setSession(ObjectModelSession* session);

    void addOptions(const std::vector<vorncom::Option*>& options);
    void clear();
    int referenceCount() const { return int(m_refs.size()); }

    int objectRowCount() const override { return int(m_refs.size()); }
    vorncom::MetaObject* objectAt(int row) const override;
    // Only options count; anything else removes the row.
    void setObjectAt(int row, vorncom::MetaObject* object) override;
    void insertObjectRows(int row, int count) override;
    vorn::String rememberedName(int row) const override;
    void insertItemBefore(int row) override;
    void serializeObjects(vorn::Archive& archive) override;
    void removeObjectRows(std::vector<int> rows) override;
    void setObjectList(const std::vector<vorncom::MetaObject*>& objects) override;
    const EcuObjectDAQ& acquisition() const { return m_acquisition; }

private:
    void resolveAll();
    // Rebuilt from scratch after every change of the list.
    void updateAcquisition();

    std::vector<TMetaObjectID<vorncom::Option>> m_refs;
    ObjectModelSession* m_session = nullptr;
    EcuObjectDAQ m_acquisition;
    vorn::SignalConnection m_listConnection;
};

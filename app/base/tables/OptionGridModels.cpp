/*
 * Supplies the rows of two option lists, one read through from the session's list model and one
 * held as references in m_refs, and writes a change state to a set of options. A change of either
 * list ends in listWasChanged(), and the listChanged signal runs updateAcquisition(), which
 * registers the live options afresh from the current rows. Each setSession() hands the ECU to the
 * base class before it announces the list, because the acquisition and the lookups read ecu(). A
 * chosen row may have no object, so it counts as a row even where objectAt() returns null.
 */
#include "app/base/tables/OptionGridModels.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"

#include <algorithm>
#include <functional>

using vorn::String;

// Null entries, objects that are no options and repeats are passed over, and a failed write is not
// counted. With {A, A, null, B} and B read-only, only A is written and the result is 1 if that
// write succeeds.
int setOptionStates(const std::vector<vorncom::MetaObject*>& objects, int state, vorncom::Ecu* ecu) {
    int written = 0;
    std::vector<vorncom::MetaObject*> seen;
    for (vorncom::MetaObject* object : objects) {
        if (!object || !object->asOption() || std::find(seen.begin(), seen.end(), object) != seen.end()) continue;
        // Noted before the writability test, so a read-only option that comes again is dropped
        // here without a second isWritable() call.
        seen.push_back(object);
        if (!object->isWritable(ecu)) continue;
        const vorncom::SiteIndex& site = vorncom::SiteIndex::empty();
        const vorncom::Var raw = object->getRaw(site, nullptr, ecu);
        if (object->setRaw(raw, site, state, ecu)) ++written;
    }
    return written;
}

// ---- OptionFullGridModel ----------------------------------------------------------------------------------------

namespace {

// Registers the listed options that only a live read shows.
void acquireLiveOptions(EcuObjectDAQ& acquisition, vorncom::Ecu* ecu, int count,
                        const std::function<vorncom::MetaObject*(int)>& objectAt) {
    // The acquisition is emptied before the early return, so a null ECU leaves no option
    // registered from the ECU before it.
    acquisition.setEcu(ecu);
    acquisition.clear();
    if (!ecu) return;
    for (int row = 0; row < count; ++row) {
        vorncom::MetaObject* object = objectAt(row);
        if (object && object->asOption() && hasLiveData(*object)) acquisition.add(object);
    }
}

}  // namespace

OptionFullGridModel::OptionFullGridModel() {
    setInsertable(false);
    m_listConnection = listChanged.connect([this] { updateAcquisition(); });
}

void OptionFullGridModel::updateAcquisition() {
    acquireLiveOptions(m_acquisition, ecu(), objectRowCount(), [this](int row) { return objectAt(row); });
}
OptionFullGridModel::~OptionFullGridModel() = default;

void OptionFullGridModel::setSession(ObjectModelSession* session) {
    // The old connections go first; otherwise a former list could still trigger rebuilds after the
    // session has changed.
    m_connections.clear();
    ModelManager* manager = session ? session->modelManager() : nullptr;
    m_list = manager ? manager->vynObjectModelFor<vorncom::Option>() : nullptr;
    setEcu(session ? session->ecu() : nullptr);
    if (AbstractMetaObjectListModel* list = m_list.get()) {
        // A layout change, an insertion and a removal are handled alike: the row range is ignored
        // and the whole list is announced as changed.
        m_connections.emplace_back(list->layoutChanged->connect([this] { listWasChanged(); }));
        m_connections.emplace_back(
            list->rowsInserted->connect([this](const vorn::ModelIndex&, int, int) { listWasChanged(); }));
        m_connections.emplace_back(
            list->rowsRemoved->connect([this](const vorn::ModelIndex&, int, int) { listWasChanged(); }));
    }
    listWasChanged();
}

int OptionFullGridModel::objectRowCount() const {
    AbstractMetaObjectListModel* list = m_list.get();
    return list ? list->objectCount() : 0;
}

// Null for a row out of range or when the list model is gone, which acquireLiveOptions() and
// rememberedName() both rely on.
vorncom::MetaObject* OptionFullGridModel::objectAt(int row) const {
    AbstractMetaObjectListModel* list = m_list.get();
    return list && row >= 0 && row < list->objectCount() ? list->objectAt(row) : nullptr;
}

String OptionFullGridModel::rememberedName(int row) const {
    vorncom::MetaObject* object = objectAt(row);
    return object ? object->name() : String();
}

// ---- OptionGridModel --------------------------------------------------------------------------------------------

OptionGridModel::OptionGridModel() {
    m_listConnection = listChanged.connect([this] { updateAcquisition(); });
}

void OptionGridModel::updateAcquisition() {
    acquireLiveOptions(m_acquisition, ecu(), objectRowCount(), [this](int row) { return objectAt(row); });
}
OptionGridModel::~OptionGridModel() = default;

void OptionGridModel::setSession(ObjectModelSession* session) {
    m_session = session;
    // The order matters: resolveAll() takes the definition from ecu(), and listWasChanged() must
    // come when the references already point into the new definition.
    setEcu(session ? session->ecu() : nullptr);
    resolveAll();
    listWasChanged();
}

// Without an ECU the references are resolved against a null definition. The entries themselves
// stay, so the number of rows does not depend on the session.
void OptionGridModel::resolveAll() {
    vorncom::Ecu* e = ecu();
    vorncom::Vyn* definition = e ? e->definition().get() : nullptr;
    for (auto& ref : m_refs) ref.resolve(definition);
}

// Without an ECU every row answers null, whatever its reference holds; rememberedName() still
// gives a name then.
vorncom::MetaObject* OptionGridModel::objectAt(int row) const {
    if (!ecu() || row < 0 || row >= int(m_refs.size())) return nullptr;
    return m_refs[std::size_t(row)].object();
}

// An option replaces the entry of an existing row, and for any other row number, negative ones
// included, it is appended. With 3 entries, row 5 adds the option as row 3. A null or a non-option
// for a row out of range changes no entry.
void OptionGridModel::setObjectAt(int row, vorncom::MetaObject* object) {
    vorncom::Option* option = object ? object->asOption() : nullptr;
    if (option) {
        if (row >= 0 && row < int(m_refs.size())) {
            m_refs[std::size_t(row)].set(option);
        } else {
            m_refs.emplace_back(option);
            rowsInserted(vorn::ModelIndex(), int(m_refs.size()) - 1, int(m_refs.size()) - 1);
        }
    } else if (row >= 0 && row < int(m_refs.size())) {
        m_refs.erase(m_refs.begin() + row);
        rowsRemoved(vorn::ModelIndex(), row, row);
    }
    listWasChanged();
}

void OptionGridModel::insertObjectRows(int row, int count) {
    // A negative count must not get further, since the conversion to size_t below would make it a
    // huge number.
    if (count <= 0) return;
    // A row beyond either end is moved to that end: with 2 entries, row 9 and count 3 insert empty
    // references as rows 2 to 4.
    row = std::clamp(row, 0, int(m_refs.size()));
    m_refs.insert(m_refs.begin() + row, std::size_t(count), TMetaObjectID<vorncom::Option>());
    rowsInserted(vorn::ModelIndex(), row, row + count - 1);
    listWasChanged();
}

void OptionGridModel::insertItemBefore(int row) { insertObjectRows(row < 0 ? int(m_refs.size()) : row, 1); }

void OptionGridModel::addOptions(const std::vector<vorncom::Option*>& options) {
    const int first = int(m_refs.size());
    for (vorncom::Option* option : options)
        if (option) m_refs.emplace_back(option);
    // The last row comes from the new size and not from options.size(), because nulls were
    // skipped. If nothing was added, the range would end before it starts, so no signal is sent.
    if (int(m_refs.size()) > first) rowsInserted(vorn::ModelIndex(), first, int(m_refs.size()) - 1);
    listWasChanged();
}

void OptionGridModel::clear() {
    if (!m_refs.empty()) {
        // Taken before the entries go, since the signal names the rows that existed.
        const int last = int(m_refs.size()) - 1;
        m_refs.clear();
        rowsRemoved(vorn::ModelIndex(), 0, last);
    }
    listWasChanged();
}

// A resolved option gives its current name, an unresolved one the name stored in its key, so a
// missing option can still be shown.
String OptionGridModel::rememberedName(int row) const {
    if (row < 0 || row >= int(m_refs.size())) return String();
    const auto& ref = m_refs[std::size_t(row)];
    if (vorncom::Option* option = ref.object()) return option->name();
    return ref.key().name;
}

void OptionGridModel::removeObjectRows(std::vector<int> rows) {
    // Descending order keeps the remaining row numbers valid while entries are erased, and
    // unique() needs equal numbers side by side. {1, 3, 1} becomes {3, 1}; without the second step
    // row 1 would be erased twice and take its neighbour along.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < int(m_refs.size())) m_refs.erase(m_refs.begin() + row);
    listWasChanged();
}

// Only reorders: objects without an entry are ignored, and entries that the list does not name
// follow at the end in their old order, so none is lost. A null matches the first unresolved entry
// left: rows A, M (missing), B with the list {B, null, A} become B, M, A.
void OptionGridModel::setObjectList(const std::vector<vorncom::MetaObject*>& objects) {
    std::vector<TMetaObjectID<vorncom::Option>> rest = m_refs, ordered;
    for (vorncom::MetaObject* object : objects) {
        auto it = std::find_if(rest.begin(), rest.end(), [&](const auto& r) {
            return static_cast<vorncom::MetaObject*>(r.object()) == object;
        });
        if (it == rest.end()) continue;
        ordered.push_back(*it);
        // Each entry is used up by its match, so two entries of the same option need two mentions
        // to be placed and are never copied.
        rest.erase(it);
    }
    for (auto& r : rest) ordered.push_back(r);
    m_refs = ordered;
    listWasChanged();
}

void OptionGridModel::serializeObjects(vorn::Archive& archive) {
    vorn::ArchiveElementIterator it(archive, String(L"entry"));
    if (archive.isLoading()) {
        m_refs.clear();
        while (it.next()) {
            TMetaObjectID<vorncom::Option> ref;
            ref.serialize(archive);
            m_refs.push_back(ref);
        }
        // Resolved once all entries are read and before the change is announced, so that listeners
        // find the objects in place.
        resolveAll();
        listWasChanged();
        return;
    }
    for (auto& ref : m_refs) {
        // The iterator has to step to a new element before each reference is written; if it
        // cannot, saving stops there.
        if (!it.next()) break;
        ref.serialize(archive);
    }
}

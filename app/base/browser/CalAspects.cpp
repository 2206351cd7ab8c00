/*
 * Keeps, for each of three object kinds, two ascending index lists and moves indexes between them,
 * then turns the included side into an aspect stored by name. Undoable changes go through
 * MoveCommand, which drops indexes already on the target side, performs the move and is then
 * handed to the undo handler. The moves all end in one private routine that fires the changed
 * signal, on which the side models reset themselves. A separate walk over object dependencies
 * gathers what a page needs and feeds it back one object at a time inside an undo macro.
 */
#include "app/base/browser/CalAspects.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Translator.h"

#include <algorithm>

using namespace vorncom;

namespace {

// Matches the kinds for which listsOf returns lists; a kind added here needs lists there and a
// place in the loops over the three kinds.
bool isAspectKind(int kind) { return kind == kObjOption || kind == kObjTable || kind == kObjMap; }

// std::unique drops only neighbouring repeats, so the sort has to come first: {b, null, a, b}
// becomes {a, b}. The order is by address and means nothing to the user.
void sortUnique(std::vector<MetaObject*>& list) {
    std::erase(list, nullptr);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// A malformed definition may make objects depend on each other in a ring;
// the walks stop at this depth.
constexpr int kMaxDepth = 64;

// A non-null conversion is not enough: the scalar returned must be the very object asked, not
// another one it leads to.
bool isUserScalar(MetaObject* object) {
    UserScalar* scalar = object->asUserScalar();
    return scalar && static_cast<MetaObject*>(scalar) == object;
}

}  // namespace

// ---- creator ----------------------------------------------------------------

CalAspectCreator::CalAspectCreator(Vyn* definition, vorn::UndoHandler* undo) : m_definition(definition), m_undo(undo) {
    // m_allObjects is still true here, so every object starts on the not-included side.
    rebuild();
}

bool CalAspectCreator::isListKind(int kind) { return isAspectKind(kind); }

void CalAspectCreator::setAspect(const CalibrationAspect* aspect) {
    m_allObjects = aspect == nullptr;
    // The aspect is copied, so the caller's may go away after the call. Flag and copy are both set
    // before rebuild, which reads them.
    m_aspect = aspect ? std::make_unique<CalibrationAspect>(*aspect) : nullptr;
    rebuild();
}

// Indexes are pushed in rising order, which the searches in isIncluded and move depend on. With an
// aspect set, objects outside it land on neither side: for four objects of which the aspect
// contains 1 and 3, included is {1, 3} and notIncluded is empty. If the definition is gone, all
// lists end up empty.
void CalAspectCreator::rebuild() {
    Vyn* definition = m_definition.get();
    for (int kind : {int(kObjOption), int(kObjTable), int(kObjMap)}) {
        Lists& lists = *listsOf(kind);
        lists.sides[kIncluded].clear();
        lists.sides[kNotIncluded].clear();
        const EcuItemCollection* list = definition ? definition->listOfKind(kind) : nullptr;
        const int n = list ? list->count() : 0;
        for (int i = 0; i < n; ++i) {
            if (m_allObjects)
                lists.sides[kNotIncluded].push_back(i);
            else if (m_aspect && m_aspect->contains(list->at(i)))
                lists.sides[kIncluded].push_back(i);
        }
    }
}

// Goes straight to include, so the move leaves no undo step. An unknown name changes nothing and
// fires no signal.
void CalAspectCreator::includeByName(int kind, const vorn::String& name) {
    Vyn* definition = m_definition.get();
    if (!definition || !isAspectKind(kind)) return;
    VynItem* object = definition->findObject(kind, name);
    if (!object) return;
    include(kind, {int32_t(object->vynIndex())});
}

bool CalAspectCreator::loadTemplate(const vorn::String& path, const CalAspectLoader& loader,
                                    const std::function<void(const vorn::String&, const vorn::String&)>& showWarnings) {
    if (!loader) return false;
    // The file is read into a local aspect, so the lists and the undo history stay as they are
    // until the read has succeeded and produced items.
    CalibrationAspect aspect;
    std::vector<vorn::String> warnings;
    const bool read = loader(path, aspect, warnings);
    // Warnings are shown before the result is checked, so they also appear when the load fails.
    if (!warnings.empty() && showWarnings) {
        vorn::String detail;
        // The separator goes in front of every line but the first: "a" and "b" give "a\nb".
        for (const vorn::String& line : warnings) detail += (detail.IsEmpty() ? L"" : L"\n") + line;
        showWarnings(vorn::tr("There were some potential problems when loading."), detail);
    }
    if (!read || aspect.empty()) return false;
    // Recorded moves assume the lists as they stood when each was made, so the history goes before
    // the lists are refilled.
    if (m_undo) m_undo->clear();
    rebuild();
    // Grouped by kind, in the walking order of the lists.
    for (int kind : {int(kObjOption), int(kObjTable), int(kObjMap)})
        for (const CalibrationAspect::Entry& entry : aspect.entries())
            if (entry.kind == kind) includeByName(kind, entry.name);
    return true;
}

// The result is never null. Without a definition the names come back empty, so it holds no items
// and a default identity, but still carries the tab file.
std::unique_ptr<CreatedCalibrationAspect> CalAspectCreator::createAspect() const {
    auto created = std::make_unique<CreatedCalibrationAspect>();
    Vyn* definition = m_definition.get();
    if (definition) created->identity = definition->identity();
    for (int kind : {int(kObjOption), int(kObjTable), int(kObjMap)})
        for (int32_t index : included(kind)) {
            const vorn::String name = objectName(kind, index);
            // An aspect identifies its items by name, so an object without one cannot be stored
            // and is skipped.
            if (!name.IsEmpty()) created->aspect.add(kind, name);
        }
    created->tabFile = m_tabFile;
    return created;
}

CalAspectCreator::Lists* CalAspectCreator::listsOf(int kind) {
    switch (kind) {
    case kObjOption: return &m_options;
    case kObjTable: return &m_tables;
    case kObjMap: return &m_maps;
    default: return nullptr;
    }
}

const CalAspectCreator::Lists* CalAspectCreator::listsOf(int kind) const {
    return const_cast<CalAspectCreator*>(this)->listsOf(kind);
}

// Returns a reference to the live list, whose content shifts with the next move or rebuild. The
// static empty vector gives the fallback a lifetime beyond the call.
const std::vector<int32_t>& CalAspectCreator::indexList(int side, int kind) const {
    static const std::vector<int32_t> none;
    const Lists* lists = listsOf(kind);
    if (!lists || (side != kIncluded && side != kNotIncluded)) return none;
    return lists->sides[side];
}

// Moves indexes from side "from" to the other one; an index not found there is skipped. The
// argument must not be one of the lists themselves, because the loop erases from them while
// reading it; the commands pass their own copy.
void CalAspectCreator::move(int kind, const std::vector<int32_t>& indexes, int from) {
    if (Lists* lists = listsOf(kind)) {
        std::vector<int32_t>& source = lists->sides[from];
        std::vector<int32_t>& target = lists->sides[from == kIncluded ? kNotIncluded : kIncluded];
        for (int32_t index : indexes) {
            auto it = std::find(source.begin(), source.end(), index);
            if (it == source.end()) continue;
            source.erase(it);
            // Inserting at the upper bound keeps the target ascending: 2 moved into {1, 4} gives
            // {1, 2, 4}.
            target.insert(std::upper_bound(target.begin(), target.end(), index), index);
        }
    }
    // Fires once per call, after the whole batch, even if nothing was moved.
    changed();
}

void CalAspectCreator::include(int kind, const std::vector<int32_t>& indexes) { move(kind, indexes, kNotIncluded); }

void CalAspectCreator::exclude(int kind, const std::vector<int32_t>& indexes) { move(kind, indexes, kIncluded); }

// The binary search is valid only because rebuild and move keep the lists ascending.
bool CalAspectCreator::isIncluded(int kind, int32_t index) const {
    const std::vector<int32_t>& list = indexList(kIncluded, kind);
    return std::binary_search(list.begin(), list.end(), index);
}

vorn::String CalAspectCreator::objectName(int kind, int32_t index) const {
    Vyn* vyn = definition();
    // Accepts more kinds than the three with lists; any other kind returns before the definition
    // is asked for a collection.
    switch (kind) {
    case kObjOption:
    case kObjChannel:
    case kObjTable:
    case kObjMap:
    case kObjString:
    case kObjUserScalar:
    case kObjLogMap: break;
    default: return vorn::String();
    }
    const EcuItemCollection* list = vyn ? vyn->listOfKind(kind) : nullptr;
    if (!list || index < 0 || index >= list->count() || !list->at(index)) return vorn::String();
    return list->at(index)->name();
}

void CalAspectCreator::addObject(MetaObject* object) {
    VynItem* item = object ? object->asVynItem() : nullptr;
    // An index has meaning only within its own definition, so items of another definition are
    // turned away.
    if (!item || !isAspectKind(item->objectId()) || item->vyn() != definition()) return;
    auto command = std::make_unique<MoveCommand<1>>(*this, item->objectId(), std::vector<int32_t>{item->vynIndex()});
    if (command->isEmpty()) return;
    // The move is carried out before it is recorded. Without an undo handler the command is simply
    // destroyed at the end and the move stays.
    command->redo();
    if (m_undo) {
        std::unique_ptr<vorn::Command> recorded = std::move(command);
        m_undo->addCommand(recorded);
    }
}

// ---- commands ---------------------------------------------------------------

template <int Direction>
CalAspectCreator::MoveCommand<Direction>::MoveCommand(CalAspectCreator& creator, int kind, std::vector<int32_t> indexes)
    : m_creator(creator), m_kind(kind), m_indexes(std::move(indexes)) {
    // Marks indexes already on the target side with -1, which no list position uses. With 1 and 4
    // included, including {1, 2} keeps just {2}; if 1 stayed, undo would exclude an object that
    // was in before the step.
    for (int32_t& index : m_indexes)
        if (creator.isIncluded(kind, index) == (Direction == 1)) index = -1;
    std::erase(m_indexes, -1);
}

template <int Direction>
void CalAspectCreator::MoveCommand<Direction>::redo() {
    if (Direction == 1)
        m_creator.include(m_kind, m_indexes);
    else
        m_creator.exclude(m_kind, m_indexes);
    // Comes after the changed signal that include or exclude has already fired.
    m_creator.kindChanged(m_kind);
}

// Runs the opposite move with the same indexes. Objects that were on the target side beforehand
// are not disturbed, since the constructor dropped them.
template <int Direction>
void CalAspectCreator::MoveCommand<Direction>::undo() {
    if (Direction == 1)
        m_creator.exclude(m_kind, m_indexes);
    else
        m_creator.include(m_kind, m_indexes);
    m_creator.kindChanged(m_kind);
}

template <int Direction>
vorn::String CalAspectCreator::MoveCommand<Direction>::text() const {
    // Only a step with exactly one index names its object; an empty MoveAllCommand gets the plural
    // text too. The name is looked up at each call, not stored.
    if (m_indexes.size() == 1)
        return vorn::tr(Direction == 1 ? "Added " : "Removed ") + m_creator.objectName(m_kind, m_indexes.front());
    return vorn::tr(Direction == 1 ? "Added Multiple Items" : "Remove Multiple Items");
}

// The member bodies live in this file and the header declares these two instantiations extern, so
// other users link against the ones made here.
template class CalAspectCreator::MoveCommand<0>;
template class CalAspectCreator::MoveCommand<1>;

namespace {

// Takes ownership of the command, runs it, then passes it to the undo handler if there is one.
template <class C>
void record(CalAspectCreator& creator, std::unique_ptr<C> command) {
    command->redo();
    if (vorn::UndoHandler* undo = creator.undoHandler()) {
        std::unique_ptr<vorn::Command> recorded = std::move(command);
        undo->addCommand(recorded);
    }
}

}  // namespace

// The direction is a template argument, so the runtime flag has to choose between two command
// types. Returns false when every given index is already on the wanted side.
bool moveSelection(CalAspectCreator& creator, int kind, const std::vector<int32_t>& indexes, bool include) {
    if (include) {
        auto command = std::make_unique<CalAspectCreator::MoveCommand<1>>(creator, kind, indexes);
        if (command->isEmpty()) return false;
        record(creator, std::move(command));
    } else {
        auto command = std::make_unique<CalAspectCreator::MoveCommand<0>>(creator, kind, indexes);
        if (command->isEmpty()) return false;
        record(creator, std::move(command));
    }
    return true;
}

// The command copies the source list when it is made, so redo does not iterate over the list it is
// emptying.
void moveAll(CalAspectCreator& creator, int kind, bool include) {
    if (include)
        record(creator, std::make_unique<CalAspectCreator::MoveAllCommand<1>>(creator, kind));
    else
        record(creator, std::make_unique<CalAspectCreator::MoveAllCommand<0>>(creator, kind));
}

// ---- side model -------------------------------------------------------------

CalAspectModel::CalAspectModel(CalAspectCreator& creator, int kind, int side)
    : m_creator(creator), m_kind(kind), m_side(side) {
    // The signal carries no kind, so a move in one kind resets the models of the others as well.
    m_connection = creator.changed.connect([this] { notifyReset(); }, this);
}

CalAspectModel::~CalAspectModel() = default;

int CalAspectModel::rowCount(const vorn::ModelIndex& parent) const {
    return static_cast<int>(list().size());
}

vorn::Variant CalAspectModel::headerData(const vorn::ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole && index.column() == 0) return vorn::Variant(vorn::tr("Name"));
    return vorn::Model::headerData(index, role);
}

vorn::String CalAspectModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    return column == 0 ? vorn::tr("Name") : vorn::String();
}

vorn::String CalAspectModel::text(const vorn::ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole || index.column() != 0) return vorn::String();
    // A row is a position in this side's list, not an object index: with {1, 4} listed, row 1
    // shows the name of object 4.
    const int32_t object = objectIndexAt(index.row());
    return object < 0 ? vorn::String() : m_creator.objectName(m_kind, object);
}

vorn::Variant CalAspectModel::data(const vorn::ModelIndex& index, int role) const {
    // No value for other roles: a sort key would override the names.
    if (role != vorn::DisplayRole) return vorn::Variant();
    return vorn::Variant(text(index, role));
}

uint32_t CalAspectModel::flags(const vorn::ModelIndex& index) const {
    // A row beyond the list, such as one kept from before a move, can be neither selected nor
    // enabled.
    return objectIndexAt(index.row()) < 0 ? 0 : uint32_t(vorn::ItemSelectable | vorn::ItemEnabled);
}

int32_t CalAspectModel::objectIndexAt(int row) const {
    const std::vector<int32_t>& entries = list();
    return row < 0 || row >= static_cast<int>(entries.size()) ? -1 : entries[static_cast<std::size_t>(row)];
}

// Translates rows to object indexes up front, because rows shift as soon as objects move while
// object indexes stay put.
void CalAspectModel::selectedObjectIndexes(const vorn::ModelSelection& selection, std::vector<int32_t>& out) const {
    out.clear();
    out.reserve(static_cast<std::size_t>(selection.count()));
    for (const vorn::ModelIndex& index : selection)
        if (const int32_t object = objectIndexAt(index.row()); object >= 0) out.push_back(object);
}

// ---- current tab ------------------------------------------------------------

namespace {

// Lists everything below a user scalar except further user scalars, which are only walked through:
// scalar S using scalar T using table U yields U. Kinds are not filtered here.
void collectUserScalarDependencies(MetaObject* scalar, std::vector<MetaObject*>& scaling, int depth) {
    // In a ring the same objects are pushed repeatedly until the depth runs out; sortUnique
    // removes the repeats later.
    if (depth > kMaxDepth) return;
    for (int i = 0, n = scalar->dependencyCount(); i < n; ++i) {
        MetaObject* dependency = scalar->dependency(i);
        if (!dependency) continue;
        if (!isUserScalar(dependency)) scaling.push_back(dependency);
        collectUserScalarDependencies(dependency, scaling, depth + 1);
    }
}

void collectDependencies(MetaObject* object, std::vector<MetaObject*>& direct, std::vector<MetaObject*>& scaling,
                         int depth) {
    if (depth > kMaxDepth) return;
    for (int i = 0, n = object->dependencyCount(); i < n; ++i) {
        MetaObject* dependency = object->dependency(i);
        if (!dependency) continue;
        if (isUserScalar(dependency)) {
            // The walk below a scalar starts with a full depth allowance and never returns to this
            // function, so nothing under the scalar is added to direct by this branch.
            collectUserScalarDependencies(dependency, scaling, 0);
        } else {
            direct.push_back(dependency);
            collectDependencies(dependency, direct, scaling, depth + 1);
        }
    }
}

bool isAspectObject(MetaObject* object) {
    VynItem* item = object ? object->asVynItem() : nullptr;
    return item && isAspectKind(item->objectId());
}

}  // namespace

std::vector<MetaObject*> gatherAspectObjects(std::vector<MetaObject*> pageObjects,
                                             const UserScalarDependencyChooser& chooseUserScalarDependencies) {
    // Nulls must go before the walk, which dereferences each object.
    sortUnique(pageObjects);
    std::vector<MetaObject*> taken = pageObjects;
    std::vector<MetaObject*> direct, scaling;
    for (MetaObject* object : pageObjects) collectDependencies(object, direct, scaling, 0);
    // Direct dependencies are taken whatever their kind; addObject later ignores those that have
    // no list.
    taken.insert(taken.end(), direct.begin(), direct.end());
    // Filtered and made unique before the chooser is called, so it is offered each option, table
    // or map once, and is not called at all when none remain.
    std::erase_if(scaling, [](MetaObject* object) { return !isAspectObject(object); });
    sortUnique(scaling);
    if (!scaling.empty() && chooseUserScalarDependencies && chooseUserScalarDependencies(scaling))
        taken.insert(taken.end(), scaling.begin(), scaling.end());
    // An object may be on the page, be a direct dependency and scale a scalar at once, so the
    // merged list is cleaned again. Declining the offer does not remove one already taken by
    // another route.
    sortUnique(taken);
    return taken;
}

void addAspectObjects(CalAspectCreator& creator, const std::vector<MetaObject*>& objects) {
    vorn::UndoHandler* undo = creator.undoHandler();
    if (undo) undo->beginUndoMacro(vorn::tr("Add current tab items"));
    // Each successful add records its own command; the surrounding macro joins them into one step.
    for (MetaObject* object : objects) creator.addObject(object);
    if (undo) undo->endUndoMacro();
}

/*
 * Keeps units grouped by quantity in list models, finds them by id, symbol, alias or name, and
 * computes the linear conversion between two units of one quantity. A unit is defined either
 * against the quantity's root, whose transform is the identity, or against another unit; UnitGraph
 * turns these links into a tree and composes the transforms along the path between two units.
 * UnitSystem holds the defaults, the user's units and the current merge of both. setUserUnits does
 * the merging on copies, checks and resolves them, and only then replaces the user and current
 * models and notifies.
 */
#include "framework/services/units/Units.h"

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cstddef>
#include <exception>
#include <iterator>

namespace vorn::units {

// ---- UnitQuantity ----------------------------------------------------------

UnitQuantity::UnitQuantity(const String& id, const String& name) {
    m_data.id = id;
    m_data.name = name;
}

UnitQuantity& UnitQuantity::operator=(const UnitQuantity& other) {
    if (this != &other) m_data = other.m_data;
    return *this;
}

UnitQuantity& UnitQuantity::operator=(UnitQuantity&& other) noexcept {
    // Without the self check, moving m_data into itself could leave its contents unspecified.
    if (this != &other) m_data = std::move(other.m_data);
    return *this;
}

UnitQuantity::~UnitQuantity() = default;

void swap(UnitQuantity& a, UnitQuantity& b) noexcept { a.swapData(b); }

int UnitQuantity::rowCount(const ModelIndex& parent) const {
    // The list is flat: only the invalid root index has rows below it.
    return parent.isInvalid() ? unitCount() : 0;
}

int UnitQuantity::columnCount(const ModelIndex&) const { return 1; }

bool UnitQuantity::isValid(const ModelIndex& index) const {
    return index.row() >= 0 && index.row() < unitCount() && index.column() == 0 && !index.privateNode();
}

String UnitQuantity::text(const ModelIndex& index, int role) const {
    if (!isValid(index)) return String();
    const Unit& unit = m_data.units[static_cast<std::size_t>(index.row())];
    switch (role) {
    // A unit named "metre" with the symbol "m" shows as "metre [m]".
    case DisplayRole: return unit.name + L" [" + unit.unitText + L"]";
    case ToolTipRole: return unit.id.toString();
    case UserTextRole: return unit.id.unit;
    default: return String();
    }
}

uint32_t UnitQuantity::flags(const ModelIndex& index) const {
    return isValid(index) ? (ItemSelectable | ItemEnabled) : 0;
}

// The row must lie between 0 and unitCount(), since it is not checked here. Inserting can move the
// stored units, so pointers from the find methods must not be kept across this call.
void UnitQuantity::insertUnitAt(int row, const Unit& unit) {
    Unit copy = unit;
    // The unit takes on this quantity's id whatever it carried before: "force:ft" added to
    // "length" is stored as "length:ft". An id with neither unit nor quantity stays blank.
    if (!copy.id.unit.isEmpty() || !copy.id.quantity.isEmpty()) copy.id.quantity = m_data.id;
    m_data.units.insert(m_data.units.begin() + row, std::move(copy));
    rowsInserted(rootIndex(), row, row);
    notifyAllChanged();
}

void UnitQuantity::addUnit(const Unit& unit) { insertUnitAt(unitCount(), unit); }

void UnitQuantity::insertUnitFirst(const Unit& unit) { insertUnitAt(0, unit); }

void UnitQuantity::removeUnit(int row) {
    if (row < 0 || row >= unitCount()) return;
    m_data.units.erase(m_data.units.begin() + row);
    rowsRemoved(rootIndex(), row, row);
    notifyAllChanged();
}

bool UnitQuantity::removeUnit(const UnitID& id) {
    for (int row = 0; row < unitCount(); ++row) {
        // Only the unit part is compared, and the search ends at the first match, so a second unit
        // with the same id stays.
        if (m_data.units[static_cast<std::size_t>(row)].id.unit == id.unit) {
            removeUnit(row);
            return true;
        }
    }
    return false;
}

void UnitQuantity::clearUnits() {
    // The count is taken before clearing because the notification needs the old last row; an empty
    // list returns early, as it would otherwise report the range 0 to -1.
    const int n = unitCount();
    if (n == 0) return;
    m_data.units.clear();
    rowsRemoved(rootIndex(), 0, n - 1);
    notifyAllChanged();
}

// Compares the unit part alone; the quantity and variant of the id are ignored. The first match
// wins, and the pointer refers into m_data.units, so it holds only while that list is unchanged.
const Unit* UnitQuantity::findUnitById(const UnitID& id) const {
    for (const Unit& unit : m_data.units)
        if (unit.id.unit == id.unit) return &unit;
    return nullptr;
}

const Unit* UnitQuantity::findUnitBySymbolOrAlias(const UnitID& id) const {
    for (const Unit& unit : m_data.units)
        if (unit.unitText == id.unit) return &unit;
    // Aliases come in a second pass, so a symbol on a late row beats an equal alias on an earlier
    // one.
    for (const Unit& unit : m_data.units)
        for (const String& alias : unit.aliases)
            if (alias == id.unit) return &unit;
    return nullptr;
}

const Unit* UnitQuantity::findUnitByName(const UnitID& id) const {
    for (const Unit& unit : m_data.units)
        if (unit.name == id.unit) return &unit;
    return nullptr;
}

const Unit* UnitQuantity::findUnit(const UnitID& id) const {
    // The order decides ambiguous text: an id beats a symbol, a symbol beats an alias, and the
    // long name is tried last.
    if (const Unit* unit = findUnitById(id)) return unit;
    if (const Unit* unit = findUnitBySymbolOrAlias(id)) return unit;
    return findUnitByName(id);
}

const Unit* UnitQuantity::rootUnit() const {
    // A built-in root wins over a user-defined one wherever they stand; the first user root is
    // remembered and returned only when no built-in one turns up.
    const Unit* userRoot = nullptr;
    for (const Unit& unit : m_data.units) {
        if (unit.isRelative() || !unit.transform.isIdentity()) continue;
        if (!unit.userDefined) return &unit;
        if (!userRoot) userRoot = &unit;
    }
    return userRoot;
}

bool UnitQuantity::convert(const Unit& from, const Unit& to, LinearTransform& out) const {
    if (!from.isRelative() && !to.isRelative()) {
        // Goes from the source back to the root and on to the target. With a metre root, km has
        // factor 0.001 and cm has 100, so km to cm gives 100 * (1 / 0.001) = 100000.
        out = to.transform.composeInverse(from.transform);
        return true;
    }
    // Once either unit is relative, the conversion follows the tree of bases. Building it throws
    // if the quantity has no root or a base is missing.
    UnitGraph graph(*this);
    return graph.pathConversion(from, to, out);
}

// Computes whichever of a unit's two transforms has a zero factor from the other one and the
// base's transform. The result tells whether any unit was waiting at the start, not whether all
// were resolved; without a root it is false and nothing changes.
bool UnitQuantity::resolveRelativeUnits() {
    const Unit* root = rootUnit();
    if (!root) return false;
    const std::size_t rootRow = static_cast<std::size_t>(root - m_data.units.data());
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < m_data.units.size(); ++i)
        if (!m_data.units[i].isResolved()) queue.push_back(i);
    const bool found = !queue.empty();
    // Units waiting for a base that is itself waiting go round again; a
    // base that never resolves (a cycle) ends with the allowance.
    std::size_t allowance = queue.size() * queue.size();
    // The square is enough for any order of a chain. Three units queued so that each waits for the
    // next take 3 + 2 + 1 = 6 steps out of 9.
    std::size_t head = 0;
    while (head < queue.size() && allowance > 0) {
        --allowance;
        const std::size_t row = queue[head++];
        Unit& unit = m_data.units[row];
        const Unit* base = nullptr;
        if (unit.rel.isEmpty()) {
            base = &m_data.units[rootRow];
        } else {
            for (const Unit& candidate : m_data.units)
                if (candidate.id.unit == unit.rel) {
                    base = &candidate;
                    break;
                }
            // A unit whose base is not in this quantity leaves the queue unresolved.
            if (!base) continue;
        }
        if (!base->isResolved()) {
            queue.push_back(row);
            continue;
        }
        // The relative transform runs from the base back to the root and then to this unit: a base
        // factor of 100 and a unit factor of 1000 give 10. The other branch goes the opposite way,
        // 10 * 100 = 1000.
        if (unit.relTransform.factor == 0.0)
            unit.relTransform = unit.transform.composeInverse(base->transform);
        else if (unit.transform.factor == 0.0)
            unit.transform = unit.relTransform.compose(base->transform);
    }
    return found;
}

void UnitQuantity::copyResolvedFrom(const UnitQuantity& other) {
    for (Unit& unit : m_data.units) {
        // Transforms that are already known are kept; only units still waiting take both values
        // from the other quantity.
        if (unit.isResolved()) continue;
        if (const Unit* resolved = other.findUnitById(unit.id)) {
            unit.transform = resolved->transform;
            unit.relTransform = resolved->relTransform;
        }
    }
}

// ---- UnitsModel ----------------------------------------------------------

UnitQuantityFieldTraits::UnitQuantityFieldTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const UnitQuantity& quantity) { return quantity.displayName(); };
}

// Only the quantities are copied; the base class part starts out fresh.
UnitsModel::UnitsModel(const UnitsModel& other) : RandomAccessModel() { assign(other); }

UnitsModel& UnitsModel::operator=(const UnitsModel& other) {
    if (this != &other) assign(other);
    return *this;
}

UnitsModel::~UnitsModel() = default;

Variant UnitsModel::data(const ModelIndex& index, int role) const {
    if (isValid(index)) return Variant();
    return RandomAccessModel::data(index, role);
}

UnitQuantity& UnitsModel::addQuantity(const String& id, const String& name) {
    return addQuantity(UnitQuantity(id, name));
}

UnitQuantity& UnitsModel::addQuantity(const UnitQuantity& quantity) {
    // The count before the append is the new row's index. The returned reference is to the stored
    // copy, not to the argument. An id that is already present is not rejected, and findQuantity
    // then returns the earlier one.
    const int row = count();
    items.push_back(quantity);
    rowsInserted(rootIndex(), row, row);
    notifyAllChanged();
    return items[static_cast<std::size_t>(row)];
}

void UnitsModel::assign(const UnitsModel& quantities) {
    if (this == &quantities) return;
    // The copy is made first, so if it throws, items is untouched. No notification is sent here;
    // callers send it once the whole update has succeeded.
    UniqueVector<UnitQuantity> copy(quantities.items);
    std::swap(items, copy);
}

int UnitsModel::findQuantityIndex(const String& id) const {
    for (int row = 0; row < count(); ++row)
        if (quantity(row).id() == id) return row;
    return -1;
}

UnitQuantity* UnitsModel::findQuantity(const String& id) {
    const int row = findQuantityIndex(id);
    return row < 0 ? nullptr : &quantity(row);
}

const UnitQuantity* UnitsModel::findQuantity(const String& id) const {
    const int row = findQuantityIndex(id);
    return row < 0 ? nullptr : &quantity(row);
}

// With a quantity given, only ids within it count. Without one, ids in all quantities are tried
// before any name, so an id in a later quantity beats an equal name in an earlier one. Symbols and
// aliases are left to findUnitByText.
const Unit* UnitsModel::findUnit(const UnitID& id) const {
    if (!id.quantity.isEmpty()) {
        const UnitQuantity* q = findQuantity(id.quantity);
        return q ? q->findUnitById(id) : nullptr;
    }
    for (const UnitQuantity& q : items)
        if (const Unit* unit = q.findUnitById(id)) return unit;
    for (const UnitQuantity& q : items)
        if (const Unit* unit = q.findUnitByName(id)) return unit;
    return nullptr;
}

namespace {

// The order differs from UnitQuantity::findUnit. Within a named quantity the id comes first and
// long names are not tried. Without a quantity, symbols and aliases come before ids and names
// last, each stage covering all quantities before the next begins.
const Unit* findUnitByExactText(const UnitsModel& model, const UnitID& id) {
    if (!id.quantity.isEmpty()) {
        const UnitQuantity* q = model.findQuantity(id.quantity);
        if (!q) return nullptr;
        if (const Unit* unit = q->findUnitById(id)) return unit;
        return q->findUnitBySymbolOrAlias(id);
    }
    const int count = model.quantityCount();
    for (int row = 0; row < count; ++row)
        if (const Unit* unit = model.quantity(row).findUnitBySymbolOrAlias(id)) return unit;
    for (int row = 0; row < count; ++row)
        if (const Unit* unit = model.quantity(row).findUnitById(id)) return unit;
    for (int row = 0; row < count; ++row)
        if (const Unit* unit = model.quantity(row).findUnitByName(id)) return unit;
    return nullptr;
}

// The resistance symbols are written with the ohm sign (U+2126); files and
// definitions that typed the Greek capital omega (U+03A9), which looks the
// same, still name those units. Empty for any other text.
String ohmSignSpelling(const String& text) {
    // The two arrays are paired by index, so they must keep the same length and order.
    static const wchar_t* const kGreek[] = {L"\u03a9", L"k\u03a9", L"M\u03a9"};
    static const wchar_t* const kOhmSign[] = {L"\u2126", L"k\u2126", L"M\u2126"};
    for (std::size_t i = 0; i < std::size(kGreek); ++i)
        if (text == kGreek[i]) return String(kOhmSign[i]);
    return String();
}

}  // namespace

const Unit* UnitsModel::findUnitByText(const UnitID& id) const {
    if (const Unit* unit = findUnitByExactText(*this, id)) return unit;
    // Only when the text itself names nothing, so a unit whose own symbol is
    // the Greek letter keeps it.
    const String ohmSign = ohmSignSpelling(id.unit);
    if (ohmSign.isEmpty()) return nullptr;
    // The quantity and variant carry over, so the second search stays within the same quantity as
    // the first.
    UnitID spelled = id;
    spelled.unit = ohmSign;
    return findUnitByExactText(*this, spelled);
}

const Unit* UnitsModel::resolveUnitId(UnitID& id) const {
    const Unit* unit = findUnitByText(id);
    if (unit) {
        // The variant of the caller's id is kept, whereas canonicalUnitId returns the found unit's
        // whole id. When nothing is found, id stays as it was.
        id.quantity = unit->id.quantity;
        id.unit = unit->id.unit;
    }
    return unit;
}

UnitID UnitsModel::canonicalUnitId(const UnitID& id) const {
    const Unit* unit = findUnitByText(id);
    return unit ? unit->id : id;
}

String UnitsModel::unitSymbol(const UnitID& id) const {
    const Unit* unit = findUnit(id);
    // An unknown unit shows its own id text, so the caller always has something to print.
    return unit ? unit->unitText : id.unit;
}

void UnitsModel::quantitiesForUnit(const UnitID& id, std::vector<String>& out) const {
    out.clear();
    if (!id.quantity.isEmpty()) {
        // A stated quantity is returned as it is, without checking that it exists or contains the
        // unit.
        out.push_back(id.quantity);
        return;
    }
    for (const UnitQuantity& q : items)
        if (q.findUnit(id)) out.push_back(q.id());
}

// The quantity texts must be equal, so bare units should first go through resolveUnitId. Within
// the quantity, ids, symbols, aliases and names are all accepted. On false, out is not written; an
// exception from UnitGraph passes through.
bool UnitsModel::convert(const UnitID& from, const UnitID& to, LinearTransform& out) const {
    if (from.quantity != to.quantity) return false;
    const UnitQuantity* q = findQuantity(from.quantity);
    if (!q) return false;
    const Unit* source = q->findUnit(from);
    const Unit* target = q->findUnit(to);
    if (!source || !target) return false;
    return q->convert(*source, *target, out);
}

bool UnitsModel::canConvert(const UnitID& from, const UnitID& to) const {
    LinearTransform scratch;
    try {
        return convert(from, to, scratch);
    } catch (const std::exception&) {
        // A quantity whose graph can't be built or walked counts as not convertible.
        return false;
    }
}

void UnitsModel::removeQuantitiesWithoutRoot() {
    // Runs from the last row up, because a removal shifts the rows after it: going down, removing
    // row 2 would move row 3 into its place and the loop would skip it.
    for (int row = count() - 1; row >= 0; --row)
        if (!quantity(row).rootUnit()) removeRow(row, rootIndex());
}

// ---- UnitGraph -------------------------------------------------------------

UnitGraph::UnitGraph(const UnitQuantity& quantity) {
    const std::vector<Unit>& units = quantity.units();
    m_nodes.resize(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Nodes point into the quantity's own unit list, so the quantity must outlive the graph
        // and its list must not change meanwhile.
        m_nodes[i].unit = &units[i];
        if (m_root == kNone && !units[i].isRelative() && units[i].transform.isIdentity())
            m_root = static_cast<int>(i);
    }
    if (m_root == kNone)
        // The chain fills the lowest placeholders first: %1 takes the id.
        throw Exception(tr("UnitGraph: Root (identity scaled) unit not defined for quantity '%1' (\"%2\")")
                            .arg(quantity.id())
                            .arg(quantity.displayName()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        // Units without a base hang below the root. The root becomes its own parent, but is not
        // entered in its own child list.
        int parent = m_root;
        if (unit.isRelative()) {
            const UnitID base(unit.rel, unit.id.quantity);
            parent = kNone;
            for (std::size_t j = 0; j < units.size(); ++j)
                if (units[j].id == base) {
                    parent = static_cast<int>(j);
                    break;
                }
            if (parent == kNone)
                throw Exception(tr("UnitGraph: Relative unit '%0' not found for quantity '%1' (\"%2\")")
                                    .arg(base.toString())
                                    .arg(quantity.id())
                                    .arg(quantity.displayName()));
        }
        m_nodes[i].parent = parent;
        if (static_cast<int>(i) != m_root) {
            // Each child goes to the front of its parent's list. If units 1 and 2 both hang below
            // 0, then firstChild of 0 is 2, whose nextSibling is 1.
            m_nodes[i].nextSibling = m_nodes[static_cast<std::size_t>(parent)].firstChild;
            m_nodes[static_cast<std::size_t>(parent)].firstChild = static_cast<int>(i);
        }
    }
}

int UnitGraph::nodeOf(const Unit& unit) const {
    // The address is tried first, so that units with equal ids stay distinct; the id then serves
    // callers who pass a copy of a unit.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].unit == &unit) return static_cast<int>(i);
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].unit->id == unit.id) return static_cast<int>(i);
    return kNone;
}

// Fills in the number of steps from each node to target, which must already have distance 0 while
// the others hold kUnreached. A node is queued again only when its distance drops, so the loop
// ends even if bases form a cycle.
void UnitGraph::spread(int target, int stop) {
    // A work list rather than recursion: a long chain of relative units
    // must not exhaust the stack.
    std::vector<int> work{target};
    while (!work.empty()) {
        const int n = work.back();
        work.pop_back();
        // The walk starts at stop and heads for target, so nothing beyond stop needs a distance.
        if (n == stop) continue;
        Node& node = m_nodes[static_cast<std::size_t>(n)];
        const uint32_t d = node.distance + 1;
        if (node.parent != kNone) {
            Node& parent = m_nodes[static_cast<std::size_t>(node.parent)];
            if (parent.distance > d) {
                parent.distance = d;
                work.push_back(node.parent);
            }
        }
        for (int child = node.firstChild; child != kNone; child = m_nodes[static_cast<std::size_t>(child)].nextSibling) {
            Node& c = m_nodes[static_cast<std::size_t>(child)];
            if (c.distance > d) {
                c.distance = d;
                work.push_back(child);
            }
        }
    }
}

// Distances are counted from the target, and the walk then moves from the source to the nearest
// neighbour until it arrives. With mm based on cm, and cm and km on the metre root, converting mm
// to km meets the distances 3, 2, 1, 0. Converting a unit to itself skips the loop and gives the
// identity.
bool UnitGraph::pathConversion(const Unit& from, const Unit& to, LinearTransform& out) {
    const int a = nodeOf(from);
    const int b = nodeOf(to);
    if (a == kNone || b == kNone) return false;
    for (Node& node : m_nodes) node.distance = kUnreached;
    m_nodes[static_cast<std::size_t>(b)].distance = 0;
    spread(b, a);

    LinearTransform result;
    int current = a;
    // A path without repeats takes fewer steps than there are nodes. The allowance runs out when
    // the target can't be reached, for instance when two units name each other as base and the
    // target lies outside that pair.
    std::size_t allowance = m_nodes.size() + 1;
    while (current != b) {
        const Node& node = m_nodes[static_cast<std::size_t>(current)];
        // The parent is the first candidate, and a child replaces it only when strictly nearer to
        // the target. At the root this candidate is the root itself, so a child has to win for the
        // walk to go on.
        int next = node.parent != kNone ? node.parent : node.firstChild;
        bool up = node.parent != kNone;
        for (int child = node.firstChild; child != kNone; child = m_nodes[static_cast<std::size_t>(child)].nextSibling) {
            if (m_nodes[static_cast<std::size_t>(child)].distance < m_nodes[static_cast<std::size_t>(next)].distance) {
                next = child;
                up = false;
            }
        }
        // relTransform leads from base to unit, so a step up applies the inverse of this node's
        // transform and a step down applies the child's as it is. From mm to km that is 1/10, then
        // 1/100, then 0.001, or 0.000001 in all.
        if (up)
            result = node.unit->relTransform.inverse().compose(result);
        else
            result = m_nodes[static_cast<std::size_t>(next)].unit->relTransform.compose(result);
        current = next;
        if (allowance == 0)
            throw Exception(tr("UnitGraph::pathConversion: Infinite loop detected converting %0 to %1")
                                .arg(from.id.toString())
                                .arg(to.id.toString()));
        --allowance;
    }
    out = result;
    return true;
}

// ---- UnitSystem ----------------------------------------------------------

UnitSystem::UnitSystem() : m_current(builtinUnits()), m_defaults(builtinUnits()) {}

UnitSystem::~UnitSystem() = default;

// Changes the defaults alone; m_current gets the quantity at the next merge in setUserUnits.
UnitQuantity& UnitSystem::addDefaultQuantity(const UnitQuantity& quantity) {
    if (m_defaults.findQuantity(quantity.id()))
        throw Exception(tr("Can't add predefined quantity (%0) - a default quantity of that type already exists.")
                            .arg(quantity.id()));
    return m_defaults.addQuantity(quantity);
}

// Works on copies throughout, so that a failed check leaves the present units in force.
void UnitSystem::setUserUnits(const UnitsModel& user) {
    UnitsModel merged(m_defaults);
    UnitsModel userCopy(user);
    for (const UnitQuantity& quantity : userCopy.items) {
        // A quantity the defaults lack is added whole, one marked override replaces the default,
        // and otherwise its units are appended. Appended units come after the default ones, so a
        // default wins an id lookup when both have the same id.
        const int row = merged.findQuantityIndex(quantity.id());
        if (row < 0) {
            merged.addQuantity(quantity);
        } else if (quantity.data().override) {
            merged.removeRow(row, rootIndex());
            merged.addQuantity(quantity);
        } else {
            UnitQuantity& present = merged.quantity(row);
            for (const Unit& unit : quantity.units()) present.addUnit(unit);
        }
    }
    // Must run before the graph check, which would throw for a quantity without a root instead of
    // dropping it. The user's copy still keeps such a quantity.
    merged.removeQuantitiesWithoutRoot();
    // Throws for a missing root or base before anything of this system changed.
    for (const UnitQuantity& quantity : merged.items) UnitGraph check(quantity);
    for (UnitQuantity& quantity : merged.items) {
        if (!quantity.resolveRelativeUnits()) continue;
        // Hands the computed transforms back to the user's copy, because merged holds separate
        // units and m_user is what saveUserUnits writes.
        for (UnitQuantity& own : userCopy.items)
            if (own.id() == quantity.id()) own.copyResolvedFrom(quantity);
    }
    m_user.assign(userCopy);
    m_user.notifyAllChanged();
    m_current.assign(merged);
    m_current.notifyAllChanged();
    // Comes last, when both the user model and the merged model are in place.
    changed();
}

void UnitSystem::setDefaults(const UnitsModel& defaults) {
    UnitsModel previous(m_defaults);
    // The new defaults must be in place before setUserUnits, which merges from m_defaults. Their
    // own notification waits until the merge has succeeded, so a rollback is never announced.
    m_defaults.assign(defaults);
    try {
        setUserUnits(UnitsModel(m_user));
    } catch (...) {  // rethrown with the old defaults back
        m_defaults.assign(previous);
        throw;
    }
    m_defaults.notifyAllChanged();
}

void UnitSystem::loadUserUnits(Archive& archive) {
    // Reads into a separate model, so an exception while reading leaves the user units as they
    // were; a successful load replaces them entirely.
    UnitsModel loaded;
    loaded.archive(archive);
    setUserUnits(loaded);
}

// Writes the user's units alone, without the defaults they are merged with.
void UnitSystem::saveUserUnits(Archive& archive) { m_user.archive(archive); }

}  // namespace vorn::units
